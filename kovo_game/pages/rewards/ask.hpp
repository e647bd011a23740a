// The question the reward cards page asks when a card is confirmed. Apart from rewards_view.hpp
// so that the menus' state can hold a pending one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovo_game::look {
struct Look;
}

namespace kovo_game::rewards_view {

struct Ask {
  enum class Kind : std::uint8_t { Buy, NotEnough };
  Kind kind = Kind::Buy;
  std::string text;
  std::uint16_t card = 0;  // the card to buy (Buy)

  // Buy: "Yes", "No" (common lines 2, 3); NotEnough: "Continue" (common line 20).
  [[nodiscard]] std::vector<std::string> rows(const look::Look& look) const;
  friend bool operator==(const Ask&, const Ask&) = default;
};

}  // namespace kovo_game::rewards_view

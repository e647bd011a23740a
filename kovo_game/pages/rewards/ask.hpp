// What the menus' state holds of the reward cards page: its view (the cursor, the tab, the card
// shown full size) and the question it asks when a card is confirmed. Apart from rewards_view.hpp
// so that the menus can hold them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovo_game::look {
struct Look;
}

namespace kovo_game::rewards_view {

// The reward-card page's view.
struct RewardsView {
  bool viewing = false;  // a card is shown full size
  std::uint64_t card = 0;
  std::uint64_t tab = 0;  // 0..5
  std::uint64_t row = 0;  // 0..1
  std::uint64_t column = 0;
  std::uint64_t first_row = 0;
  std::uint64_t info = 0;  // tab 5's info position 0..3
  bool back = false;       // the back side is shown
  friend bool operator==(const RewardsView&, const RewardsView&) = default;
};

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

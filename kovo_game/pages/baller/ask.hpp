// The pending question of the created-baller pages (the wizard, the editor and the premade page),
// shown by the baller question page over them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kovo_game::look {
struct Look;
}

namespace kovo_game::cab_view {

struct CabAsk {
  // Leaving the wizard: backing up to the premade browser (back_up) or leaving Create Baller.
  struct Leave {
    bool back_up = false;
    friend bool operator==(const Leave&, const Leave&) = default;
  };
  // Not enough development points for the current choice.
  struct CannotAfford {
    friend bool operator==(const CannotAfford&, const CannotAfford&) = default;
  };
  // Confirm buying the named item for its price.
  struct Buy {
    std::string item;
    std::uint32_t price = 0;
    friend bool operator==(const Buy&, const Buy&) = default;
  };
  // Not enough points for the named item.
  struct CannotAffordItem {
    std::string item;
    friend bool operator==(const CannotAffordItem&, const CannotAffordItem&) = default;
  };
  // Leaving the baller editor.
  struct LeaveEdit {
    friend bool operator==(const LeaveEdit&, const LeaveEdit&) = default;
  };

  std::variant<Leave, CannotAfford, Buy, CannotAffordItem, LeaveEdit> ask;

  // The yes/no questions; the two notices have the one row "Continue".
  [[nodiscard]] bool two_choices() const {
    return !std::holds_alternative<CannotAfford>(ask) && !std::holds_alternative<CannotAffordItem>(ask);
  }
  friend bool operator==(const CabAsk&, const CabAsk&) = default;

  // The question and the width to wrap it to; 0 keeps its own line breaks.
  [[nodiscard]] std::pair<std::string, float> words(const look::Look& look) const;
  // The answer rows: yes and no, or continue.
  [[nodiscard]] std::vector<std::string> rows(const look::Look& look) const;
};

}  // namespace kovo_game::cab_view

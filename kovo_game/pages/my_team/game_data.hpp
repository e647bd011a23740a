// The game-data page's rows and its delete questions.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "kovo_game/look/look.hpp"

namespace kovo_game::game_data {

// "Save", "Load", "Delete Name", "Delete Created Team", "Delete Created Baller" and "Exit", or
// the disc's texts for them.
[[nodiscard]] std::vector<std::string> rows(const look::Look& look);

// The questions a deletion asks. `kind` (0, 1 or 2) names the kind of record the question is
// about and picks its texts; names are put into the templates in one pass, so a typed name
// holding a marker is shown as typed.
struct Ask {
  // Nothing of that kind to delete.
  struct Refusal {
    std::uint8_t kind = 0;
  };
  // Delete `name`?
  struct Confirmation {
    std::string name;
    std::uint8_t kind = 0;
  };
  // `name` plays for the created teams `teams`, which have to go first.
  struct OnTeam {
    std::string name;
    std::vector<std::string> teams;
  };
  std::variant<Refusal, Confirmation, OnTeam> question;

  // The answers: "OK" for a refusal, else "YES" and "NO".
  [[nodiscard]] std::vector<std::string> rows(const look::Look& look) const;
  // The question's text.
  [[nodiscard]] std::string words(const look::Look& look) const;
};

}  // namespace kovo_game::game_data

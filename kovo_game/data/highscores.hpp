// High scores: a finished match into the records of the story save (each named seat's totals,
// win or loss, the win table and the nine high-score tables), and a typed records name bound to a
// seat. Only the in-memory story changes here.
//
// The tables and what a seat's side offers to them (each value summed over the side's players; a
// player past a statistics column counts 0):
//   0 trick points (the side's own counter)   3 steals   6 long-range baskets
//   1 level-1 special-move baskets             4 blocks   7 dunks
//   2 level-2 special-move baskets             5 alley-oops   8 special passes
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"

namespace kovo_game::highscores {

// Records a finished match for every seat (in seat order) whose name is a records user: the
// side's six totals as a win or a loss, the user's win counters to the win table, then the side's
// values to the tables in the order 0, 1, 2, 5, 4, 3, 6, 7, 8. Nothing for a demo match or one
// without seats; a seat without a name, whose name is no longer a user or whose side is neither 0
// nor 1 is skipped. A name seated twice is recorded twice.
void record_match(story::Story& story, const kovo_sim::World& world, const game::Stats& stats,
                  const setup::MatchSetup& setup, std::uint8_t winner);

// Adds a typed name to the records users and binds it to a seat (the seat names grown to the seat
// count first; a seat past them is left alone). The refusals: "No name entered.", "The name
// already exists.", "Maximum number of names has been reached."; none when it was added.
[[nodiscard]] std::optional<std::string> name_seat(story::Story& story, setup::MatchSetup& setup,
                                                   std::size_t seat, std::string_view name);

}  // namespace kovo_game::highscores

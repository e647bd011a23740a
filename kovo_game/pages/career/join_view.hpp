// The page on which the beaten league team's players ask to join the crew: who asks, and the
// question that confirms a join into one of the crew teams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/pages/play/chooseteam.hpp"

namespace kovo_game::join_view {

// The players of the story's league team (in roster order) who are created players of the
// story (record 234 + slot); empty without a league team or with one past the table.
[[nodiscard]] std::vector<std::size_t> joiners(const std::vector<kovo_assets::db::Team>& teams,
                                               const story::Story& story);

// The question for player record `player` joining crew team `slot` (0 to 28, a disc team): the
// join question ("common_fe.txt" line 20: the player, then the team), or when the team already
// has a sixth man the replacement question (line 21: the team, then the player). Backslash-n
// pairs become line breaks and trailing white space goes. Empty for a slot without a team.
// Names are put in with one pass over the template, so a name holding a marker stays as typed.
[[nodiscard]] std::string question(const look::Look& look, const std::vector<kovo_assets::db::Team>& teams,
                                   const std::vector<kovo_assets::db::Player>& players,
                                   const story::Story& story, std::size_t player, std::uint64_t slot);

// The page's pieces: the crew teams' grid as a team panel on the right with the team in slot
// `cursor`, the joining player's names (his first name alone on the middle line when he has no
// last name), "Joins:" and up to five members of the slot's team. `joiner` is a player record,
// none when nobody joins; `tick` the page's age in sixtieths of a second.
[[nodiscard]] std::vector<look::Piece> pieces(const chooseteam::Context& context,
                                              std::optional<std::size_t> joiner, std::uint64_t cursor,
                                              std::uint64_t tick);

}  // namespace kovo_game::join_view

// The set-up of a career match: a city event of the running career (a single game, or the user's
// next game of the event's tournament) or a League Challenge game; and the small career questions
// the match loader and the results ask: the special-move meter's weight, the match ball's letter,
// the crew leader's nickname, and which records user a league result counts for.
//
// Fixed numbers of the team table: 37 is the user's crew side, 36 the opponent of a single event
// and of a generated tournament crew; a home team of 40 or more is a strong opponent.
//
// A preparation changes only the set-up and the run's dice, never the story. A refusal is a text
// for the menu to show, and the menu then does not start the match; a refusal that comes after
// the rules (and the court) were replaced leaves those changes in the set-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::session {
struct Session;
}

namespace kovo_game::story {

inline constexpr std::size_t kCrewSide = 37;
inline constexpr std::size_t kDefaultOpponent = 36;
inline constexpr std::size_t kFirstStrongTeam = 40;

// --- Match set-up ---

// Sets `setup` up for city event `event` (0..16; above is our bug, kovo_base::Panic) in this
// order: the event's rules, its court ("no such court #3"), the crew's first three as the away
// side, the opponent (a tournament: the other side of the user's next game; "this tournament is
// over", "no opponent yet"), the dice seeded again as a team set for the home side does, the
// opponent's three drawn, and for a tournament the dice seeded again from the clock (or, without
// a boot moment, their seed word put back). A crew of fewer than three refuses first ("pick your
// crew first") with nothing changed.
[[nodiscard]] kovo_base::Result<void> prepare(std::size_t event, const Story& story, const setup::Disc& disc,
                                              setup::MatchSetup& setup, session::Session& dice);

// Sets `setup` up for the League Challenge game `column` of `region` (the column after the
// region's regular games is its legends): the league rules (24-second clock, play to 21), the
// region's court, the chosen league team away and the opponent at home, each with its first three
// players. The caller has made the region the running one. Refusals: "no such league region",
// "no such league opponent", "Beat every league team in this region to play its legends",
// "Choose a team for the League Challenge first", "no such court #", "the league opponent has
// no roster to play".
[[nodiscard]] kovo_base::Result<void> prepare_league(std::size_t region, std::size_t column,
                                                     const Story& story, const setup::Disc& disc,
                                                     setup::MatchSetup& setup);

// --- The league's records user ---

// Records a league result when it counts: one person playing the away side, not online and not a
// computer-only match. It counts for the records user named by the first seat (none without such
// a name or user); when he is not the league's user he becomes it and the league restarts first.
// A result that does not count gives no notices and changes nothing.
[[nodiscard]] std::vector<kovo_sim::career::story::Notice> play_league_for_setup(
    Story& story, const setup::MatchSetup& setup, std::size_t region, std::size_t column,
    const kovo_sim::career::story::Outcome& outcome);

// Makes the records user named by the set-up's first seat the league's user (none without one)
// and restarts the league.
void begin_league_for_setup(Story& story, const setup::MatchSetup& setup);

// --- Loading and results ---

// The special-move meter's weight of the match being loaded: none for an ordinary match, a lesson,
// an event above 16 or a region above 4. A city event weighs the crew leader's reputation level
// (value 15 of his record, when he is a created player), the event's tier and the tournament round;
// a league game goes by how much of its region is won.
[[nodiscard]] std::optional<float> meter_weight(const Running& running, const Story& story,
                                                const setup::Disc& disc, const setup::MatchSetup& setup);

// The letter of the match ball's model: the ball cheat's 1..10 name "aefgkhmija", any other 'a';
// the second ball in the last regular game of a league region whose legends are still unbeaten is
// the plain 'a'.
[[nodiscard]] char match_ball_suffix(const setup::MatchCheats& cheats, const Running& running,
                                     const Story& story);

// The nickname category (0..6) of the crew leader's eight summed ratings.
[[nodiscard]] std::uint8_t nickname_category(const std::array<std::int32_t, 8>& ratings);
// The roll that picks among a category's nicknames: wins, career game counter, losses and
// reputation mixed in 32-bit wrapping arithmetic.
[[nodiscard]] std::uint32_t nickname_roll(const Story& story);
// Gives the crew leader the nickname that `roll` picks among those of his category, and answers the
// text to show; a table without that category gives "You've earned a nickname!" and stores none. An
// empty crew, or a leader past the player table, gives an empty text and changes nothing.
std::string give_nickname_with_roll(Story& story, const setup::Disc& disc, std::uint32_t roll);
// The same with the story's own roll: the same story always earns the same nickname.
std::string give_nickname(Story& story, const setup::Disc& disc);
// The crew leader's nickname, while he has one the table holds.
[[nodiscard]] std::optional<std::string> nickname_of(const Story& story, const setup::Disc& disc);

}  // namespace kovo_game::story

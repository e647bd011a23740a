// The client's side of a lessons match: the running lesson's progress, replaced by a new run on
// every entry to Playing; the match set-up of the School's game; which records user a lesson
// counts for; and a lesson staged inside the running world.
//
// The School's game: the first court of the disc, team 16 at home and team 11 away with the
// first three players of each roster, every seat on the away side, the new set-up's rules played
// to 99 at difficulty 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "kovo_sim/career/lesson_referee.hpp"
#include "kovo_sim/career/story.hpp"
#include "kovo_sim/core/input.hpp"

namespace kovo_sim {
class World;
}

namespace kovo_game::setup {
struct Disc;
struct MatchSetup;
}  // namespace kovo_game::setup

namespace kovo_game::school {

struct LessonRun {
  kovo_sim::career::school::Run run;
};

inline constexpr std::size_t kHomeTeam = 16;
inline constexpr std::size_t kAwayTeam = 11;
inline constexpr std::int32_t kPlayTo = 99;

// --- The set-up ---

// Turns `setup` into the School's game. The rules are replaced first, also when a refusal
// follows; then the court ("the disc has no courts"), then the teams and seats ("the School's
// teams are missing" when the table has 16 teams or fewer, or team 16 or 11 has fewer than three
// players; the court is set by then).
[[nodiscard]] kovo_base::Result<void> prepare(const setup::Disc& disc, setup::MatchSetup& setup);

// --- The records user ---

// Makes the records user named by the set-up's first seat the lessons user; none when that seat
// has no name or no user has it.
void begin_for_setup(kovo_sim::career::story::Story& story, const setup::MatchSetup& setup);

// Whether a lesson played with `setup` counts for a records user: never in a match the computer
// plays alone or online, nor with other than one seat. The user is the records user named by the
// first seat's name (none without one); when he is not already the lessons user he is selected.
[[nodiscard]] bool bind_for_setup(kovo_sim::career::story::Story& story, const setup::MatchSetup& setup);

// The one-time reward for all lessons, when the lesson counts (`bind_for_setup`); else nothing.
[[nodiscard]] std::vector<kovo_sim::career::story::Notice> completion_rewards_for_setup(
    kovo_sim::career::story::Story& story, const setup::MatchSetup& setup);

// The instruction pages the live lesson block has seen: bit k for page 26 + k.
[[nodiscard]] std::uint8_t pages_seen(const kovo_sim::career::story::Story& story);

// --- The world ---

// The side a picked lesson is played for: the first seat's player's side (player 0 without
// seats), the other side for the defence lessons 7 to 11 and for lesson 16. A player past the
// world's list is a broken invariant.
[[nodiscard]] std::size_t lesson_side(std::uint64_t lesson, std::optional<std::size_t> first_seat_player,
                                      const kovo_sim::World& world);

// Starts lesson `lesson` in the running world for the side of world player `player` (the other
// side for the defence lessons 7 to 11 and the dive, 16), with its instruction page when one is
// due by `seen`, the people's flags taken from `inputs`. A player past the world's list is a
// broken invariant.
void stage_world(kovo_sim::World& world, std::uint8_t lesson, std::size_t player, std::uint8_t seen,
                 std::span<const kovo_sim::input::Input> inputs);

}  // namespace kovo_game::school

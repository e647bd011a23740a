// Shot odds: the make percent of a jump shot, lay-in or dunk, the catch-up bonus of a trailing
// team, and the two readings the computer players judge a shot by before taking it (how well a
// defender contests it, and the shot's quality tier).
//
// Everything here is pure and single precision in the order written. Distances are feet on the
// court plane, ratings whole points 0..99, percents whole numbers: a percent test is
// (draw mod 100) < percent, and a special-move shot's percent may pass 100 (203 for a level-1
// shot at rating 99). Conversions to integer truncate toward zero and saturate.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "kovo_sim/ball/ball.hpp"

namespace kovo_sim::ball::shooting {

// What the world decided about a shot the moment it left the hand.
//   kind 0 a clean shot at the middle of the hoop (missed: one that falls short of the rim),
//   1 off the backboard, 2 the near side of the rim, 3 the far side, 4 and 5 the two sides (the
//   shooter's direction to the hoop turned a quarter turn one way or the other).
struct ShotCall {
  std::int32_t percent = 0;
  float angle = 0.0f;  // launch angle above the horizontal, radians
  std::uint8_t kind = 0;
  bool made = false;
  bool operator==(const ShotCall&) const = default;
};

// The shooter's situation the make percent is worked out from.
struct ShotSituation {
  float distance = 0.0f;        // planar, shooter to hoop centre
  std::int32_t rating = 0;      // 0..99, the rating for this kind of shot
  std::int32_t bonus = 0;       // catch-up bonus, percent
  std::int32_t near = 0;        // opponents within 7 ft
  std::int32_t jumping = 0;     // of those, the ones in a jump
  std::uint8_t level = 0;       // special-move level: 0 ordinary, 1, 2 or more
  std::uint8_t person = 0;      // 1 a person plays the shooter's team, 0 only the other, 2 neither
  std::uint8_t difficulty = 1;  // easy 0, medium 1, hard 2
  bool long_range = false;
  bool same_side = true;  // the shooter stands on the hoop's half of the court
};

// The make percent of a jump shot or lay-in: 3 from the other half, 100 (level 2) or
// rating x 3 / 2 + 55 (level 1) for special-move shots, else 3..98.
[[nodiscard]] std::int32_t shot_percent(const ShotSituation& s) noexcept;

// The make percent of a dunk (0..98, 3 from the other half, 100 when forced). Without `use_level`
// the rating is judged against level 2.
[[nodiscard]] std::int32_t dunk_percent(std::int32_t rating, bool use_level, std::int32_t level,
                                        std::int32_t bonus, std::uint8_t person, std::uint8_t difficulty,
                                        bool same_side, bool forced) noexcept;

// --- Catch-up --------------------------------------------------------------------------------
// A team's standing against the other: the difference (-15..15 in the trick-point and
// special-move goals, the difference of scores scaled to a 21-point game in the points goal) and
// the game's phase 0..2 (early, middle, late).
struct CatchUpCell {
  std::int64_t difference = 0;
  std::uint64_t phase = 0;
  bool operator==(const CatchUpCell&) const = default;
};

// What the catch-up cell is read from, team 0 first in every pair.
struct Standing {
  std::uint8_t goal = 0;   // 0 points, 1 trick points, 2 special-move level
  std::uint8_t level = 0;  // the special-move goal's level
  std::int32_t target = 0;
  std::array<std::uint32_t, 2> scores{};
  std::array<std::uint32_t, 2> trick_points{};  // the teams' running trick-point totals
  std::array<std::uint32_t, 2> meters{};
  std::array<bool, 2> level_one_basket{};  // the team has scored a level-1 special-move basket
  std::uint32_t low = 2;                   // the catch-up thresholds of the points goal
  std::uint32_t high = 16;
};

// The cell of `team` (any nonzero value is team 1); none when the goal gives no catch-up.
[[nodiscard]] std::optional<CatchUpCell> catch_up_cell(const Standing& standing, std::uint32_t team) noexcept;
// The bonus percent a cell gives: the catch-up table's entry for a team behind, else 0.
[[nodiscard]] std::int32_t catch_up_bonus(const std::optional<CatchUpCell>& cell) noexcept;

// --- The computer players' readings ------------------------------------------------------------
// What the shooter sees of one defender.
struct ContestView {
  float separation = 0.0f;     // planar, defender to shooter
  float hoop_distance = 0.0f;  // the defender's planar distance to the hoop
  float size = 4.0f;           // reach / 1.5694, at least 4
  std::int32_t block = 0;      // block rating 0..99
  bool operator==(const ContestView&) const = default;
};

// How well a defender contests the shot: 0 not, 1 some, 2 well. 0 whenever he stands more than
// 15 ft farther from the hoop than the shooter.
[[nodiscard]] std::uint8_t evaluate_contest_angle(const ContestView& view, float shooter_size,
                                                  float shooter_hoop_distance) noexcept;

struct ShotQualityInput {
  float distance = 0.0f;  // shooter to hoop
  std::int32_t shot_rating = 0;
  std::int32_t long_rating = 0;
  std::int32_t dunk_rating = 0;
  float size = 4.0f;  // as a contest view's
  bool long_range = false;
  bool sure = false;  // the goal is a special-move level and the shooter's team meter is full
};

// The shot's quality tier 0..7, the nearest defender first, then the next one.
[[nodiscard]] std::uint8_t evaluate_shot_quality_tier(const ShotQualityInput& input,
                                                      const std::optional<ContestView>& first,
                                                      const std::optional<ContestView>& second) noexcept;

namespace detail {

// Which trajectory a shot launch took, for tests and benchmarks: a clean shot at the hoop (made,
// or aimed past the rim for a miss) or a trial of the rim search.
enum class LaunchPath : std::uint8_t { CleanMade, CleanMiss, RimSearch };

struct LaunchTrace {
  LaunchPath path = LaunchPath::CleanMade;
  bool search_failed = false;        // the rim search found nothing; the clean path followed
  bool bank_retried = false;         // a made bank shot that missed on the board was relaunched clean
  bool misses_scored = false;        // every miss trial went in; the last one flies
  std::uint32_t trials = 0;          // every trial launched
  std::uint32_t search_trials = 0;   // of those, the rim search's
  std::uint64_t forecast_ticks = 0;  // the trials' forecast ticks, summed
  Forecast forecast;                 // the chosen trial's
};

}  // namespace detail

}  // namespace kovo_sim::ball::shooting

// The box score of one match: per-player and per-team counters, each player's time in live play
// and the meter marks. Part of the world, so of its checksum: every update is game state.
//
// Counters of a row (player or team), by index:
//   0 points, 1 dunks made, 2 alley-oops made, 3 assists, 4 rebounds, 5 steals, 6 blocks,
//   7 baskets made, 8 long-range baskets made, 9 long-range shots attempted, 10 shots attempted,
//   11 trick points, 12 level-1 special-move baskets, 13 level-2 special-move baskets,
//   14 dunk attempts.
// Team counters 16 to 39 (there is no 15): 16 meter points taken by the opponents' plays,
//   17/19 meter fills (level flag clear/set), 18/20 full meters dropped (clear/set), 21 biggest
//   lead, 22 to 39 trick points by kind of play.
// Every addition wraps at 32 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kovo_sim/core/players.hpp"
#include "kovo_sim/core/short_list.hpp"

namespace kovo_sim::rules::stats {

inline constexpr std::size_t kRowCounters = 15;
inline constexpr std::size_t kTeamExtra = 24;  // team counters 16 to 39

using Row = std::array<std::int32_t, kRowCounters>;

// A team's score at the last two times its special-move meter filled.
struct MeterMarks {
  std::int32_t previous = 0;
  std::int32_t current = 0;
  bool operator==(const MeterMarks&) const = default;
};

struct Stats {
  std::vector<Row> rows;           // one per player, world order
  std::array<Row, 2> team_rows{};  // team 0, team 1
  std::array<std::array<std::int32_t, kTeamExtra>, 2> team_extra{};
  std::vector<std::uint32_t> ticks;  // live-play ticks, one per player
  bool shot_up = false;              // a shot is in the air
  bool change_credited = false;      // this change of possession was already scored
  bool pass_bonus = false;           // this possession's pass bonus was given
  bool fake_pending = false;         // a pump-fake award waits for the ball holder
  std::array<MeterMarks, 2> meter_marks{};
  bool operator==(const Stats&) const = default;

  // n zero rows and tick entries, team counters 0, flags clear, marks 0.
  explicit Stats(std::size_t players = 0);

  // Team counter k of team 0 (side 0) or team 1 (any other side): 0..14 its row, 16..39 its
  // extra counters. Any other k is a broken invariant.
  [[nodiscard]] std::int32_t team(std::size_t side, std::size_t k) const;
  // Adds `amount` (wrapping) to the counter `team` would read; same index rule.
  void add_team(std::size_t side, std::size_t k, std::int32_t amount);

  // Adds to counter k of a player's row (skipped when the index has no row) and of his team's.
  void add_player(std::size_t player, std::size_t side, std::size_t k, std::int32_t amount);

  // Records a made basket: long makes, points and the other side's deduction (never below 0),
  // the biggest leads, baskets, alley-oops (class 3) or dunks (class 4), special-move levels and
  // any extra trick points. `side` 0 is team 0, any other team 1.
  void basket(std::size_t player, std::size_t side, std::int32_t points, std::int32_t take, std::uint8_t cls,
              bool long_range, std::uint8_t level, std::int32_t extra);

  // One weight per (player, weight) pair, as many as the shorter list: the weight's share of the
  // total, scaled by the side's scoring rate over the player's once he has played a minute.
  [[nodiscard]] ShortList<float, kMaxPlayers> star_weights(std::size_t side,
                                                           std::span<const std::size_t> players,
                                                           std::span<const std::int32_t> weights) const;
};

}  // namespace kovo_sim::rules::stats

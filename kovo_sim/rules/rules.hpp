// The match rules: shot clock, goal, the game type's rule flags and the per-team start values.
// How a goal ends a match is decided by basket scoring; this is the record it reads.
#pragma once

#include <array>
#include <cstdint>

namespace kovo_sim::rules {

// Match difficulty as the computer players and the meter weights read it.
enum class Difficulty : std::uint8_t { Easy = 0, Medium = 1, Hard = 2 };

struct Rules {
  std::uint32_t shot_clock_on = 0;  // 0 or 1
  float shot_clock_seconds = 0.0f;  // 0, 12, 24 or 48; above 0 whenever the clock is on
  std::uint8_t goal = 0;            // 0 points, 1 trick points, 2 special-move level
  // Goal 0: the shot-clock option index 0..3; goal 1: 1; goal 2: the deciding special-move level.
  std::uint8_t goal_detail = 0;
  std::int32_t target = 0;                   // points target; never 0 in goals 0 and 1
  std::uint32_t margin = 2;                  // winning margin of goal 0
  std::array<std::uint32_t, 2> start_a{};    // per-team start values of goals 0 and 2, team 0 first
  std::array<std::uint32_t, 2> start_b{};    // per-team start values of goal 1, team 0 first
  std::array<std::uint8_t, 4> game_flags{};  // the game type's rule flags, 0 or 1
  std::uint32_t setup_word = 0;              // first byte non-zero: all turbo pools refill every tick
  std::uint8_t game_mode = 0;
  std::uint8_t setup_byte = 0;
  Difficulty difficulty = Difficulty::Medium;
  bool operator==(const Rules&) const = default;

  // The rules of a story league match: game type (7 and above play as 7), shot-clock option
  // (3 and above play as 3: none, 12, 24 or 48 s), points target and the two teams' start values
  // packed into `start` (team 0 in the high half). Only the set-up word and byte and the difficulty
  // come from `base`.
  [[nodiscard]] static Rules from_setup(std::uint32_t game_type, std::uint32_t clock_option,
                                        std::int32_t target, std::uint64_t start, const Rules& base);
};

}  // namespace kovo_sim::rules

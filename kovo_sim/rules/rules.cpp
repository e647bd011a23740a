/*
 * Turns the set-up choices of a story league match into one Rules record. The game type picks a
 * table row, the clock option picks a shot-clock length, and the goal named by that row decides
 * which start array is filled and what goal_detail holds.
 */
#include "kovo_sim/rules/rules.hpp"

#include <algorithm>

namespace kovo_sim::rules {

namespace {

struct GameType {
  std::uint8_t goal;
  std::array<std::uint8_t, 4> flags;
  std::uint8_t mode;
};

// Game types 0..7: 1 the trick-point game, 6 the special-move game, 7 the plain exhibition.
constexpr std::array<GameType, 8> kGameTypes{{
    {0, {0, 1, 1, 1}, 0},
    {1, {0, 1, 1, 1}, 0},
    {0, {1, 1, 1, 1}, 0},
    {0, {0, 1, 1, 0}, 0},
    {0, {0, 1, 1, 1}, 1},
    {0, {0, 1, 1, 1}, 2},
    {2, {0, 1, 1, 1}, 0},
    {0, {0, 0, 0, 1}, 0},
}};

constexpr std::array<float, 4> kShotClockSeconds{0.0f, 12.0f, 24.0f, 48.0f};

}  // namespace

Rules Rules::from_setup(std::uint32_t game_type, std::uint32_t clock_option, std::int32_t target,
                        std::uint64_t start, const Rules& base) {
  // Both choices are clamped before they index a table: game type 9 reads row 7, clock option 5
  // reads 48 s.
  const std::uint32_t t = std::min<std::uint32_t>(game_type, 7);
  const std::uint32_t k = std::min<std::uint32_t>(clock_option, 3);
  const GameType& type = kGameTypes[t];

  Rules r;
  r.shot_clock_on = k == 0 ? 0 : 1;
  r.shot_clock_seconds = kShotClockSeconds[k];
  r.goal = type.goal;
  r.game_flags = type.flags;
  r.game_mode = type.mode;
  r.margin = 2;
  r.setup_word = base.setup_word;
  r.setup_byte = base.setup_byte;
  r.difficulty = base.difficulty;

  // A start of 0x0000000500000003 gives team 0 a 5 and team 1 a 3; the array the goal doesn't use
  // stays zero.
  const std::array<std::uint32_t, 2> halves{static_cast<std::uint32_t>(start >> 32),
                                            static_cast<std::uint32_t>(start)};
  switch (r.goal) {
    case 0:
      r.start_a = halves;
      r.goal_detail = static_cast<std::uint8_t>(k);
      break;
    case 1:
      r.start_b = halves;
      r.goal_detail = 1;
      break;
    default:
      r.start_a = halves;
      // Only a target of exactly 1 selects level 2; 0 selects level 1.
      r.goal_detail = target == 1 ? 2 : 1;
      break;
  }
  r.target = target;
  return r;
}

}  // namespace kovo_sim::rules

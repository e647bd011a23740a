// Leaps: the dunk moves whose take-off is a leap, and how long the leap lasts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/short_list.hpp"

namespace kovo_sim::body::leap {

// The last tick of the leap of move `move`, none when the move has no leap: the step tables' own
// table, derived for move ids 0..100 whose move row has the leap flag by running each move's
// program until it marks the leap's top. Ids above 100 have no entry.
[[nodiscard]] std::optional<std::uint16_t> leap_end(const steps::StepTables& tables, std::uint8_t move);

// A dunk whose move row leaps (it has a leap end) and whose tick is at most that end. Dunks
// without a move row (138 and above) and moves past 100 never leap.
[[nodiscard]] bool leaping(const steps::StepTables& tables, const body::player::Action& action);

// --- The candidate filters the button handler draws from ---------------------------------------

// The move ids (0..137, in table order) whose rows may be drawn for a leap by a player `distance`
// feet from his hoop, in sector `sector` (0..7) around it, with ball hand `hand`: rows marked for
// the leap draw, open from that sector and distance band (12.5 ft or more far, above 8 middle,
// else near; a NaN distance counts as near), allowed for that hand, and not any one player's own.
using MoveIds = ShortList<std::uint8_t, timing::kMoveRowCount>;
[[nodiscard]] MoveIds leap_candidates(float distance, std::uint8_t sector, std::uint8_t hand);
// The same test for one row's flags and lock field.
[[nodiscard]] bool leap_open(std::uint32_t flags, std::int16_t lock, float distance, std::uint8_t sector,
                             std::uint8_t hand) noexcept;

// What the trick filter needs of the player and the draw.
struct TrickAsk {
  std::uint8_t inputs = 0;    // the trick-input bits (1 << trick slot) pressed
  bool moving = false;        // the player is on the move
  std::uint8_t side = 0;      // bits 0 and 1: the side requirements asked for
  bool only_special = false;  // only the special trick (74) may be drawn
  std::uint8_t last = 0;      // the trick drawn last, never offered again at once
};

// The trick ids of [first, end) in ascending order that pass the filter: the row's mask shares a
// bit with `inputs`; 0x8 rows need a moving player, 0x4 rows a still one; side bit 0 asks for
// flags bit 0 and side bit 1 for flags bit 1; trick 74 only and always alone when `only_special`,
// else never, nor the last drawn trick. Trick 75 (the clear-out) is never offered. An end past 76
// lies outside the table and is a broken invariant.
using TrickIds = ShortList<std::uint8_t, 76>;
[[nodiscard]] TrickIds trick_candidates(const steps::StepTables& tables, std::uint16_t first,
                                        std::uint16_t end, const TrickAsk& ask);

}  // namespace kovo_sim::body::leap

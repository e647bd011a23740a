/*
 * Decides whether a dunk is still in its leap and filters the move and trick tables down to the
 * ids that may be drawn. The candidate functions only list ids in ascending order; the draw itself
 * is left to the caller. Each list has room for its whole table, so adding ids cannot overflow it.
 */
#include "kovo_sim/body/leap.hpp"

#include <cmath>

#include "base/panic.hpp"
#include "kovo_sim/body/timing.hpp"

#include <fmt/format.h>

namespace kovo_sim::body::leap {

std::optional<std::uint16_t> leap_end(const steps::StepTables& tables, std::uint8_t move) {
  return tables.leap_end(move);
}

bool leaping(const steps::StepTables& tables, const body::player::Action& action) {
  const auto* dunk = action.get_if<body::player::Dunking>();
  if (dunk == nullptr || dunk->row > 100) return false;
  const auto end = leap_end(tables, dunk->row);
  return end.has_value() && dunk->tick <= *end;
}

bool leap_open(std::uint32_t flags, std::int16_t lock, float distance, std::uint8_t sector,
               std::uint8_t hand) noexcept {
  using namespace timing_tables;
  const std::uint32_t band = distance >= 12.5f                     ? kFar | kAnyDistance
                             : distance > 8.0f && distance < 12.5f ? kMiddle | kAnyDistance
                                                                   : kNear | kAnyDistance;
  // The remainder keeps the shift below 32 bits for any `sector` value.
  if ((flags & kLeap) == 0 || (flags & (1u << (sector % 32))) == 0 || (flags & band) == 0) return false;
  // Hand values other than 1 and 2 are not restricted.
  if ((hand == 1 && (flags & kNotHandSide1) != 0) || (hand == 2 && (flags & kNotHandSide2) != 0))
    return false;
  return lock <= 0;
}

MoveIds leap_candidates(float distance, std::uint8_t sector, std::uint8_t hand) {
  MoveIds out;
  for (std::uint8_t id = 0; id < timing::kMoveRowCount; ++id) {
    const timing_tables::MoveRow& row = *timing::move_row(id);
    if (leap_open(row.flags, row.lock(), distance, sector, hand)) out.push_back(id);
  }
  return out;
}

TrickIds trick_candidates(const steps::StepTables& tables, std::uint16_t first, std::uint16_t end,
                          const TrickAsk& ask) {
  // Checked before any row is read. A `first` at or past a valid `end` simply gives an empty list.
  if (end > 76)
    throw kovo_base::Panic(fmt::format("trick range {}..{} past the trick table (76 rows)", first, end));
  TrickIds out;
  for (std::uint16_t id = first; id < end; ++id) {
    if (id == 75) continue;
    const steps::TrickColumns& t = tables.trick_columns(id);
    if ((t.mask & ask.inputs) == 0) continue;
    if ((t.flags & 0x8) != 0 && !ask.moving) continue;
    if ((t.flags & 0x4) != 0 && ask.moving) continue;
    // The two side bits add up: side 3 passes only rows with both flags.
    if ((ask.side & 1) != 0 && (t.flags & 1) == 0) continue;
    if ((ask.side & 2) != 0 && (t.flags & 2) == 0) continue;
    // `last` is ignored for the special draw, so 74 can come up twice running.
    if (ask.only_special ? id != 74 : id == 74 || id == ask.last) continue;
    out.push_back(static_cast<std::uint8_t>(id));
  }
  return out;
}

}  // namespace kovo_sim::body::leap

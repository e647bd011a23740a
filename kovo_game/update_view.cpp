/*
 * Moves a cursor over a grid two cells wide: a candidate cell is worked out first, then dropped if
 * it is not filled.
 */
#include "kovo_game/update_view.hpp"

#include <algorithm>

namespace kovo_game::update_view {

std::uint64_t step(std::uint64_t cursor, std::int32_t dx, std::int32_t dy, std::uint64_t count) {
  const std::uint64_t cells = std::min<std::uint64_t>(count, 5);
  std::uint64_t next = cursor;
  if (dy == 0 && dx > 0) {
    next = cursor + 1;
  } else if (dy == 0 && dx < 0) {
    if (cursor > 0) next = cursor - 1;
  } else if (dx == 0 && dy < 0) {
    if (cursor >= 2) next = cursor - 2;
  } else if (dx == 0 && dy > 0) {
    next = cursor + 2;
  }
  // With count 4, down from cell 3 gives 5, so 3 is kept.
  return next < cells ? next : cursor;
}

}  // namespace kovo_game::update_view

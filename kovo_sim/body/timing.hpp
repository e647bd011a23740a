// The compiled move, pass and shot tables as the body step reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kovo_sim::body::timing_tables {
// A row of the compiled move table (dunks, lay-ups, put-backs, tip-ins and the staged finishes).
// Its fields and rows come with the move table itself.
struct MoveRow;
}  // namespace kovo_sim::body::timing_tables

namespace kovo_sim::body::timing {

// Move ids 0..137 have a row of the compiled move table, in five ranges: 0..98 the ordinary moves,
// 99..100 the super dunks, 101..111 lay-ups and tip-ins, 112..129 put-backs and 130..137 the staged
// special-move finishes. 138 and above are no row.
inline constexpr std::uint8_t kMoveRowCount = 138;
[[nodiscard]] constexpr bool has_move_row(std::uint8_t id) noexcept { return id < kMoveRowCount; }
// The row of move id 0..137, none (null) for 138 and above.
[[nodiscard]] const timing_tables::MoveRow* move_row(std::uint8_t id);

// The move row (130..137) of a staged special-move finish, by the native script address of its
// finishing animation; none for any other address.
[[nodiscard]] std::optional<std::uint8_t> finish_row(std::uint32_t script) noexcept;

// The native script address of pass row `row` (0..92). Comes with the pass and catch rows.
[[nodiscard]] std::uint32_t pass_script(std::uint8_t row);

// The timing bytes of a jump-shot script row that starting a shot copies into the action.
struct ShotTiming {
  std::uint8_t release = 0;
  std::uint8_t check = 0;
  std::uint8_t end = 0;
  std::uint8_t gate = 0;
  std::uint8_t latest = 0;
};

// Jump-shot script rows 0..35; a row past the table is a broken invariant.
[[nodiscard]] ShotTiming shot_timing(std::size_t script);

}  // namespace kovo_sim::body::timing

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

// --- The airtime law and the sector word --------------------------------------------------------
// Ticks until a body `h` feet above its landing level, rising at `vy` feet per tick, is down again:
// it falls 0.005625 ft in its first tick and 0.01125 ft per tick squared after. s = vy^2 + 0.0225 h;
// e = sqrt(s) when s >= 0.0001, else 0; t1 = (vy - e) / 0.01125, t2 = (vy + e) / 0.01125; n = 1,
// ceil(t1) when t1 > 1, then ceil(t2) when t2 > 1 and t2 > t1; clamped to 0..255. A NaN gives 1.
[[nodiscard]] std::uint8_t airtime(float vy, float h) noexcept;

// The turned difference behind the sectors around a point: ((facing - theta) XOR 512) in 32-bit
// unsigned arithmetic, theta the rounded, unmasked angle of (p.x - q.x, p.z - q.z). Sector and
// half-turn readings take it from here.
[[nodiscard]] std::uint32_t sector_word(std::uint32_t facing, std::array<float, 2> p, std::array<float, 2> q) noexcept;
// One of eight sectors of 128, centred on multiples of 128: ((sector_word + 64) >> 7) & 7. With p
// a hoop, q the player and facing 256 for the hoop at x >= 0 (768 for the other), 4 is straight out
// from the hoop toward mid-court.
[[nodiscard]] std::uint8_t sector(std::uint32_t facing, std::array<float, 2> p, std::array<float, 2> q) noexcept;

}  // namespace kovo_sim::body::timing

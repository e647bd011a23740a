// The compiled move, pass and shot tables as the body step reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace kovo_sim::body::timing_tables {

// --- The move table ----------------------------------------------------------------------------
// Flag bits of a move row: where around the hoop and for whom the move may be chosen.
//   0xFF      bit k: allowed from sector k (0..7) around the player's hoop (`timing::sector`)
//   0x100     at most 8 ft from the hoop      0x200  more than 8 and less than 12.5 ft
//   0x400     12.5 ft or more                 0x800  any distance
//   0x20000   not for hand side 2             0x40000  not for hand side 1
//   0x80000   lay-up class: the only rows for a player who may not dunk, none for one who must
//   0x100000  leap: an alley-oop or leaping finish, never chosen by a press
//   0x400000  plain lay-up: not for a player whose rating asks for a showier move
inline constexpr std::uint32_t kSectorBits = 0xFF;
inline constexpr std::uint32_t kNear = 0x100;
inline constexpr std::uint32_t kMiddle = 0x200;
inline constexpr std::uint32_t kFar = 0x400;
inline constexpr std::uint32_t kAnyDistance = 0x800;
inline constexpr std::uint32_t kNotHandSide2 = 0x20000;
inline constexpr std::uint32_t kNotHandSide1 = 0x40000;
inline constexpr std::uint32_t kLayupClass = 0x80000;
inline constexpr std::uint32_t kLeap = 0x100000;
inline constexpr std::uint32_t kPlainLayup = 0x400000;

// The form of a move.
inline constexpr std::uint8_t kDunk = 0;
inline constexpr std::uint8_t kLayup = 2;

// A row of the compiled move table. Rows 1..13 (the signature moves) have no name here: their disc
// animation names are the step tables' row names.
struct MoveRow {
  std::string_view name;     // the move's animation name on the disc
  std::uint32_t script = 0;  // its script's address in the disc's executable
  std::uint32_t flags = 0;
  std::int16_t owner = -1;   // -1 any player; 158..181 one player's signature move
  std::uint8_t form = 0;     // kDunk or kLayup
  std::uint8_t style = 0;    // dunks: the unlock and chord key; lay-ups: the lay-up style 0..27
  std::uint8_t release = 0;  // frame at which the ball leaves the hands
  std::uint8_t end = 0;      // frame at which the move ends

  // The same fields under the names the flight and contact code use for them.
  [[nodiscard]] constexpr bool leaps() const noexcept { return (flags & kLeap) != 0; }
  [[nodiscard]] constexpr std::int16_t lock() const noexcept { return owner; }
  // 21 the fast-ball dunk; 30 the dunk left out of the leap mark.
  [[nodiscard]] constexpr std::uint8_t dunk_code() const noexcept { return style; }
  // The staged finish row (130..137) this row's script finishes, none for the others.
  [[nodiscard]] std::optional<std::uint8_t> finish() const noexcept;
};

// --- The jump-shot table -----------------------------------------------------------------------
// A row of the compiled jump-shot table: its animation, its script, whether the world step may
// turn it into the fade-away (row 15) at its gate tick, and the frames a shot copies into its
// action. Rows 11..14 and 23 (signature shots) have no name here; rows 24..26 repeat 8..10.
struct ShotRow {
  std::string_view name;
  std::uint32_t script = 0;
  bool fade = false;
  std::uint8_t release = 0;
  std::uint8_t check = 0;
  std::uint8_t end = 0;
  std::uint8_t gate = 0;
  std::uint8_t latest = 0;
};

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

// The native script address of pass row `row` (0..92); a row past the table is a broken
// invariant.
inline constexpr std::uint8_t kPassRowCount = 93;
[[nodiscard]] std::uint32_t pass_script(std::uint8_t row);

// Jump-shot script rows 0..35; a row past the table is a broken invariant.
inline constexpr std::size_t kShotRowCount = 36;
[[nodiscard]] const timing_tables::ShotRow& shot_row(std::size_t script);
// An ordinary move row 0..98 (the rows a press may start); a row above 98 is a broken invariant.
[[nodiscard]] const timing_tables::MoveRow& ordinary_row(std::size_t id);

// The unlock bit of a dunk style: 1 for styles 3, 5, 10, 13, 22, 32, 34, 38; 2 for 4, 6, 9, 11,
// 12, 16, 41, 42; for the eleven chord styles 1 << the level of the chord's trick slot (16 for
// 48; 8 for 21, 0, 35, 58; 4 for 20, 23, 2, 15, 37, 39); 0 for any other style.
[[nodiscard]] std::uint32_t dunk_unlock(std::uint8_t style) noexcept;

// --- The airtime law and the sector word --------------------------------------------------------
// Ticks until a body `h` feet above its landing level, rising at `vy` feet per tick, is down again:
// it falls 0.005625 ft in its first tick and 0.01125 ft per tick squared after. s = vy^2 + 0.0225 h;
// e = sqrt(s) when s >= 0.0001, else 0; t1 = (vy - e) / 0.01125, t2 = (vy + e) / 0.01125; n = 1,
// ceil(t1) when t1 > 1, then ceil(t2) when t2 > 1 and t2 > t1; clamped to 0..255. A NaN gives 1.
[[nodiscard]] std::uint8_t airtime(float vy, float h) noexcept;

// The turned difference behind the sectors around a point: ((facing - theta) XOR 512) in 32-bit
// unsigned arithmetic, theta the rounded, unmasked angle of (p.x - q.x, p.z - q.z). Sector and
// half-turn readings take it from here.
[[nodiscard]] std::uint32_t sector_word(std::uint32_t facing, std::array<float, 2> p,
                                        std::array<float, 2> q) noexcept;
// One of eight sectors of 128, centred on multiples of 128: ((sector_word + 64) >> 7) & 7. With p
// a hoop, q the player and facing 256 for the hoop at x >= 0 (768 for the other), 4 is straight out
// from the hoop toward mid-court.
[[nodiscard]] std::uint8_t sector(std::uint32_t facing, std::array<float, 2> p,
                                  std::array<float, 2> q) noexcept;
// How far a facing (radians) turns from the direction from q to p: d = (F - theta) & 1023 with F
// the rounded angle of (facing + pi) taken into 0..2pi, theta the rounded angle of (p - q); the
// pair (d, the turn's size min(d, 1024 - d)).
[[nodiscard]] std::pair<std::int32_t, std::int32_t> facing_angle(std::array<float, 2> p,
                                                                 std::array<float, 2> q,
                                                                 float facing) noexcept;

}  // namespace kovo_sim::body::timing

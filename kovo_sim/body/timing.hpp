// The compiled move, pass and shot tables as the body step reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "kovo_sim/core/rng.hpp"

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

// --- The pass table ----------------------------------------------------------------------------
// Condition bits of a pass row.
//   0xFF       bit k: the throw sector k is allowed (4 is straight ahead of the passer)
//   0x100      a running throw          0x200  a standing throw       0x400  a throw from the air
//   0x800      not with the ball in the right hand (gait side 1)
//   0x1000     not with the ball in the left hand (gait side 2)
//   0x8000     an alley-oop throw: exactly when the receiver is in his leap
//   0x10000    a restart throw: exactly while the game restarts
//   0x80000    a long heave from the far half with 9 s or more on the shot clock
//   0x100000, 0x200000, 0x400000  special passes, never an ordinary press's: 0x200000 a pass-out to
//              oneself (rows 83..90), 0x400000 a pass-out to a team-mate (91, 92)
// 0x2000 and 0x4000 occur in the table; nothing reads them.
inline constexpr std::uint32_t kPassSectors = 0xFF;
inline constexpr std::uint32_t kPassRunning = 0x100;
inline constexpr std::uint32_t kPassStanding = 0x200;
inline constexpr std::uint32_t kPassAirborne = 0x400;
inline constexpr std::uint32_t kPassNotRightHand = 0x800;
inline constexpr std::uint32_t kPassNotLeftHand = 0x1000;
inline constexpr std::uint32_t kPassOop = 0x8000;
inline constexpr std::uint32_t kPassRestart = 0x10000;
inline constexpr std::uint32_t kPassHeave = 0x80000;
inline constexpr std::uint32_t kPassSpecial = 0x700000;
inline constexpr std::uint32_t kPassOutToSelf = 0x200000;
inline constexpr std::uint32_t kPassOutToMate = 0x400000;

// A row of the pass table: the passer's throwing move and when it may be used.
struct PassRow {
  std::uint32_t script = 0;  // the throwing move's native script
  std::uint32_t flags = 0;
  float min_distance = -1.0f;  // above 0: refused for a shorter throw
  float max_distance = -1.0f;  // above 0: refused for a longer throw
  std::int16_t legend = -1;    // above 0: never chosen by an ordinary press
  std::int16_t rating = -1;    // the passing rating a kick row needs; -1 for the other rows
  std::uint8_t release = 0;    // tick of the move at which the ball leaves the hand (0: rows 83..90)
};

// --- The catch table ---------------------------------------------------------------------------
// Flag bits of a catch row (0x01, 0x02, 0x04 say which hands catch; no chooser reads them).
inline constexpr std::uint8_t kCatchNeedsMoving = 0x08;
inline constexpr std::uint8_t kCatchRunning = 0x20;
inline constexpr std::uint8_t kCatchStanding = 0x40;
inline constexpr std::uint8_t kCatchPost = 0x80;
// Class bits of a catch row (0x01 is carried, not read here).
inline constexpr std::uint8_t kCatchOpening = 0x02;
inline constexpr std::uint8_t kCatchPassout = 0x04;

// A row of the catch table: the receiver's catching move.
struct CatchRow {
  std::string_view name;
  std::uint32_t script = 0;  // the catching move's native script
  std::uint8_t sectors = 0;  // bit k: the ball may come from catch sector k
  std::uint8_t flags = 0;
  std::uint8_t catch_class = 0;
  std::int16_t min_flight = -1;  // the catch starts this many ticks before the ball arrives
  std::uint16_t clip = 0;
  std::uint8_t hold = 0;         // ticks the catch holds after the ball arrives
  std::uint8_t catch_frame = 0;  // clip frame at which the ball meets the hand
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

// The pass table's 93 rows and the catch table's 39.
inline constexpr std::uint8_t kPassRowCount = 93;
inline constexpr std::uint8_t kCatchRowCount = 39;
[[nodiscard]] std::span<const timing_tables::PassRow, kPassRowCount> pass_rows() noexcept;
[[nodiscard]] std::span<const timing_tables::CatchRow, kCatchRowCount> catch_rows() noexcept;
// Pass row `row` (0..92) and catch row `row` (0..38); a row past its table is a broken invariant.
[[nodiscard]] const timing_tables::PassRow& pass_row_at(std::size_t row);
[[nodiscard]] const timing_tables::CatchRow& catch_row_at(std::size_t row);
// The native script address of pass row `row` (0..92); a row past the table is a broken
// invariant.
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

// --- Lists of candidate rows --------------------------------------------------------------------
// Row indices in ascending order, kept in place so a press allocates nothing.
template <std::size_t N>
struct RowList {
  std::array<std::uint8_t, N> rows{};
  std::size_t size = 0;

  void push(std::uint8_t row) noexcept { rows[size++] = row; }
  [[nodiscard]] bool empty() const noexcept { return size == 0; }
  [[nodiscard]] std::span<const std::uint8_t> view() const noexcept { return {rows.data(), size}; }
  // rows[draw mod size], the remainder taken unsigned; the list must not be empty.
  [[nodiscard]] std::uint8_t pick(std::uint32_t draw) const noexcept {
    return rows[draw % static_cast<std::uint32_t>(size)];
  }
};

// --- Dunk and lay-up presses ---------------------------------------------------------------------
// What a dunk or lay-up press starts: a move row 0..98 (a dunk row starts as an advanced dunk when
// `advanced` is set), or a jump shot with a jump-shot script row.
struct PressMove {
  std::uint8_t row = 0;
  bool advanced = false;
  bool operator==(const PressMove&) const = default;
};
struct PressShot {
  std::size_t script = 0;
  bool operator==(const PressShot&) const = default;
};
using PressChoice = std::variant<PressMove, PressShot>;

// The chord of the button word's modifier bits 0x10, 0x20, 0x40, 0x80: the native trick slot of the
// same bits (0 all four, 1..4 three, 5..10 two), none with fewer than two.
[[nodiscard]] std::optional<std::uint8_t> chord(std::uint16_t buttons) noexcept;
// The dunk style of chord c: 48, 21, 0, 35, 58, 20, 23, 2, 15, 37, 39 for c = 0..10.
[[nodiscard]] std::uint8_t chord_style(std::uint8_t chord);
// The first dunk row (form 0) among the ordinary rows 0..98 with that style, in id order.
[[nodiscard]] std::optional<std::uint8_t> first_dunk_row(std::uint8_t style) noexcept;

// The gate a press's dunk rating sets: lay-ups only, dunks only, or no plain lay-up (showy).
struct PressGate {
  bool layups_only = false;
  bool dunks_only = false;
  bool showy = false;
  bool operator==(const PressGate&) const = default;
};
// From the dunk rating in points (0..99): 0 lay-ups only; 1..20 one draw v = r mod 100, lay-ups
// only when rating < v; 21..59 showy; 60..99 one draw v, showy when v >= 51, else dunks only. During
// a dunk lesson the press must dunk: dunks only, never lay-ups only (showy stays).
[[nodiscard]] PressGate press_gate(std::int32_t rating, bool dunk_lesson, rng::Rng& generator);

// Where and how a press is made, as the candidate rows are filtered.
struct PressSpot {
  std::uint8_t sector = 0;  // around the attacked hoop (`sector`)
  float distance = 0.0f;    // to the hoop, feet
  std::uint8_t hand = 0;    // the gait channel's side
  bool modifier = false;    // any of the four modifier bits held
  PressGate gate;
};
// The ordinary rows 0..98, in id order, that a press from `spot` may start: no leap; a dunk's
// unlock bit (1 without a modifier, 2 with one) for its style; the sector's bit; no row barred for
// the hand side; the gate's class; the distance class (0x900 at 8 ft or less, 0xA00 below 12.5,
// 0xC00 beyond); no owner.
[[nodiscard]] RowList<99> press_candidates(const PressSpot& spot);
// The pick among the kept rows: one draw r1 picks kept[r1 mod n]. With no row kept one more draw
// r2 makes it a jump shot, script [8, 9, 10] when r1 mod 100 < 75, else [18, 19, 20], at r2 mod 3.
[[nodiscard]] PressChoice press_pick(const RowList<99>& kept, bool advanced, rng::Rng& generator);

// --- Pass rows -----------------------------------------------------------------------------------
// A pass press as the pass rows judge it.
struct PassPress {
  bool kick = false;        // the button word's 0x0100
  bool computer = false;    // the button word's 0x8000: a computer player's press
  bool oop = false;         // the receiver is in his leap
  bool restart = false;     // the game is restarting
  bool airborne = false;    // the passer is off the floor
  bool moving = false;      // the passer runs with the stick pushed
  bool standing = false;    // the throw counts as a standing one
  bool heave = false;       // a heave is allowed
  std::uint8_t hand = 0;    // the passer's gait side
  std::int32_t rating = 0;  // the passer's passing rating, 0..99
  std::uint8_t sector = 0;  // the throw sector (4 straight ahead)
  float distance = 0.0f;    // from the release point to the catch point
  bool operator==(const PassPress&) const = default;
};

// Why a pass row may not be used for a press, none when it may: the first of "kick", "rating",
// "special", "heave", "phase6", "hand", "sector", "distance", "airborne", "standing", "running", "oop"
// and "legend" that applies. A kick press reads neither the hand, the distance nor the standing
// and running bits.
[[nodiscard]] std::optional<std::string_view> pass_verdict(const timing_tables::PassRow& row,
                                                           const PassPress& press);
// The verdict of every pass row, in table order.
using PassVerdicts = std::array<std::optional<std::string_view>, kPassRowCount>;
[[nodiscard]] PassVerdicts pass_verdicts(const PassPress& press);
// The rows whose verdict is none, ascending.
[[nodiscard]] RowList<kPassRowCount> pass_candidates(const PassVerdicts& verdicts);

// The pass row of an ordinary pass. Packed: bit 0 ok, bits 8..15 the row, bits 16..23 the release.
struct PassRowChoice {
  bool ok = false;
  std::uint8_t row = 0;
  std::uint8_t release = 0;
  [[nodiscard]] std::uint32_t packed() const noexcept {
    return (ok ? 1u : 0u) | (std::uint32_t{row} << 8) | (std::uint32_t{release} << 16);
  }
  bool operator==(const PassRowChoice&) const = default;
};
// The row of a press without a candidate: the restart row 10, released at tick 18.
inline constexpr PassRowChoice kFallbackPass{true, 10, 18};

// What a pass row choice is judged on: the release point, where the passer's motion carries him
// during the flight, the catch point and the flight ticks.
struct PassReach {
  std::array<float, 2> release{};
  std::array<float, 2> passer{};
  std::array<float, 2> catch_point{};
  float ticks = 0.0f;
  bool operator==(const PassReach&) const = default;
};
// A bounced pass's floor point and the scale of its flight time.
struct Bounce {
  std::array<float, 2> point{};
  float scale = 1.0f;
};
// Flight speeds, feet per tick: a pass, and the second leg of a bounced pass.
inline constexpr float kPassSpeed = 0.75196f;
inline constexpr float kBounceSpeed = 0.56397f;

// --- Catch rows ----------------------------------------------------------------------------------
// A catch as the catch rows judge it.
struct CatchPress {
  std::uint8_t mask = 0;    // the catch sector's bit
  std::int32_t flight = 0;  // the passer's `received_flight`
  bool opening = false;     // the opening toss's pass
  bool moving = false;      // the receiver runs
  bool post = false;        // the receiver's second body flag
  bool passout = false;     // a pass-out of the passer is pending
  bool operator==(const CatchPress&) const = default;
};
// The catch rows, in table order, whose sectors hold the mask, whose minimum flight the flight
// reaches, that are opening-toss catches when `opening` is set, that fit the receiver's motion
// (0x08 needs him moving, 0x40 standing, 0x20 moving), whose post flag is the receiver's and whose
// pass-out class is set exactly when a pass-out is pending.
[[nodiscard]] RowList<kCatchRowCount> catch_candidates(const CatchPress& press);

// --- Sticks --------------------------------------------------------------------------------------
// A stick word's strength: sqrt(x^2 + y^2) x 64 rounded half away from zero, x and y its two
// signed bytes over 127.
[[nodiscard]] std::int32_t stick_magnitude(std::uint16_t word) noexcept;

}  // namespace kovo_sim::body::timing

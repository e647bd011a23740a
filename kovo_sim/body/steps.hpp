// The step tables: every step program a match runs (tricks, reactions, counters, the scoop,
// stands, catches, jump shots and the fade-away fake, pump fakes, passes, moves, dives), with the
// trick table's own columns and the self-toss offsets used without poses.
//
// One immutable value, built with the disc data (kovo_matchdata/disc/steps.hpp) and shared by every
// world that installed it; code reads programs only through the world's tables, never a global.
//
// Tables, their text names and row counts:
//
//   table      name        rows  rows of
//   Trick      "trick"     76    trick ids (ids above 75 read row 75, the clear-out)
//   Reaction   "reaction"  87    reaction kinds 0..86
//   Counter    "counter"   4     counter stance classes
//   Scoop      "scoop"     1     the loose-ball scoop
//   Stand      "stand"     59    stand kinds
//   Catch      "catch"     39    catch rows
//   JumpShot   "jumpshot"  36    jump-shot script rows
//   FadeFake   "fadeaway"  1     the fade-away fake of jump shot 15
//   PumpFake   "pumpfake"  36    pump-fake scripts (only 0, 3..7, 16, 18..21, 23, 31 have steps)
//   Pass       "pass"      93    pass rows
//   Move       "move"      138   move ids 0..137
//   Dive       "dive"      2     dive scripts
//
// What the world reads from a `RunStep`, by table (the kind numbers are step kinds):
//
//   effect                                               part of RunStep
//   flight marks 4, 12, 13 with a 18, 16..26;            `events` by kind: a the sub-kind or
//   reaction marks 18, 24; stand marks 24, 25, 26         flag byte, b the angle, c the first
//                                                         value (f32 bits or word), d the second
//                                                         value (its bytes are bytes 8..11);
//                                                         mark 21's aim request in e
//   step flags (grab 0x40, leap end 0x80, catch hold     `marks`
//   0x200, hands busy 0x800, stand bits 11, 17, 18)
//   release flags (rim release 0x40, catch release 0x2)  `marks2`
//   rim hit                                              `bit10`
//   hang moment; landing-limit request                   `hang_asked`; `synced`
//   a reaction's slide (angle, speed, rise)              `jump` (b, c as f32, d)
//   reaction countdown; the flight's step countdowns     `cue5`; `cue6`, `cue7`
//   face the nearest opponent; face the ball; facing     `flag0`; `flag5`; `flag16`
//   from the pose (follow the root)
//   stop                                                 `flag7`
//   a trick moves by its drift (else walks)              `flag27`
//   a trick's self toss                                  `cue4`
//
// canonical() writes, little-endian:
//   u8 table count (12); per table in the order above: u16 row count, then per row its name
//   (u8 byte count and bytes; 0 for none) and its program (u8 step count, then per step kind u8,
//   a u8, b u16, c i32, d's f32 bits u32, e0..e7 u16: 28 bytes);
//   per trick row: the two offset pairs (four f32), the native script u32, flags u8, mask u8;
//   the three toss tables, 49 f32 each (forward, up, side).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_sim/body/trick.hpp"

namespace kovo_sim::body::steps {

enum class Table : std::uint8_t {
  Trick,
  Reaction,
  Counter,
  Scoop,
  Stand,
  Catch,
  JumpShot,
  FadeFake,
  PumpFake,
  Pass,
  Move,
  Dive
};

inline constexpr std::size_t kTableCount = 12;

struct TableInfo {
  Table table;
  std::string_view name;
  std::uint16_t rows;
};

inline constexpr std::array<TableInfo, kTableCount> kTables{{
    {Table::Trick, "trick", 76},
    {Table::Reaction, "reaction", 87},
    {Table::Counter, "counter", 4},
    {Table::Scoop, "scoop", 1},
    {Table::Stand, "stand", 59},
    {Table::Catch, "catch", 39},
    {Table::JumpShot, "jumpshot", 36},
    {Table::FadeFake, "fadeaway", 1},
    {Table::PumpFake, "pumpfake", 36},
    {Table::Pass, "pass", 93},
    {Table::Move, "move", 138},
    {Table::Dive, "dive", 2},
}};

[[nodiscard]] constexpr const TableInfo& info(Table t) noexcept {
  return kTables[static_cast<std::size_t>(t)];
}
// The table of a text name, none for any other text.
[[nodiscard]] std::optional<Table> table_named(std::string_view name) noexcept;

// The self-toss tricks: ids 21..69 index the toss tables.
inline constexpr std::uint16_t kFirstTossTrick = 21;
inline constexpr std::size_t kTossRows = 49;

// The trick table's columns besides the program.
struct TrickColumns {
  // Root offsets (across, along) spread over the trick's length when there are no poses: [0] for a
  // trick played on the right, [1] mirrored for the left.
  std::array<std::array<float, 2>, 2> offsets{};
  std::uint32_t script = 0;  // the trick's native script, 0 for none
  std::uint8_t flags = 0;    // bits 0, 1 side requirements; 0x4 standing only, 0x8 moving only
  std::uint8_t mask = 0;     // trick-input bits (1 << slot) that may draw the trick
  bool operator==(const TrickColumns&) const = default;
};

// Where a self toss meets the hand without poses: offsets forward, up and to the side of the
// body, by trick id - 21.
struct TossTables {
  std::array<float, kTossRows> forward{};
  std::array<float, kTossRows> up{};
  std::array<float, kTossRows> side{};
  bool operator==(const TossTables&) const = default;
};

// What the tables are built from: per table one program and one optional disc animation name per
// row, in row order.
struct Contents {
  std::array<std::vector<trick::Program>, kTableCount> programs;
  std::array<std::vector<std::optional<std::string>>, kTableCount> names;
  std::array<TrickColumns, 76> tricks{};
  TossTables toss;
  bool operator==(const Contents&) const = default;
};

class StepTables {
 public:
  // Takes the contents over and measures every trick's length, the pump fakes' ends and the
  // leaps' ends once. Every table must hold exactly
  // its rows and every program at most 255 steps: anything else is a broken invariant (a Panic).
  explicit StepTables(Contents contents);

  // The program of a row; a row past its table is a broken invariant naming both.
  [[nodiscard]] std::span<const trick::Step> program(Table table, std::size_t row) const;
  // The disc animation name the row was authored with, none when it names none.
  [[nodiscard]] const std::optional<std::string>& name(Table table, std::size_t row) const;
  // Trick rows: ids above 75 read row 75.
  [[nodiscard]] std::span<const trick::Step> trick_program(std::uint16_t id) const;
  [[nodiscard]] const TrickColumns& trick_columns(std::uint16_t id) const;
  // The tick the trick's program ends at, stepped from a fresh run with the trick's flight at
  // height 0 (4095 for one that does not end).
  [[nodiscard]] std::int16_t trick_length(std::uint16_t id) const;
  // The fallback toss offsets (forward, up, side) of a trick: 2.0, 3.5 and 1.0 outside 21..69.
  [[nodiscard]] std::array<float, 3> toss_offsets(std::uint16_t id) const;

  // Tables derived once with the rest, by stepping fresh runs at height 0 for at most 600 ticks:
  // the tick pump-fake script `script` is done at (none for an empty list, one that runs on, or a
  // script past 35), and the tick at which the program of leaping move `move` (a move row 0..100
  // with the leap flag) first marks its leap's top, 0x80 in `marks` (none for the other moves and
  // for a program that ends or runs 600 ticks without the mark).
  [[nodiscard]] std::optional<std::uint16_t> fake_end(std::size_t script) const;
  [[nodiscard]] std::optional<std::uint16_t> leap_end(std::size_t move) const;

  // The canonical bytes (layout in the header comment): the disc-data fingerprint's "steps".
  [[nodiscard]] std::vector<std::uint8_t> canonical() const;

  [[nodiscard]] const Contents& contents() const { return contents_; }
  bool operator==(const StepTables&) const = default;

 private:
  Contents contents_;
  std::array<std::int16_t, 76> trick_lengths_{};
  std::array<std::optional<std::uint16_t>, 36> fake_ends_{};
  std::array<std::optional<std::uint16_t>, 101> leap_ends_{};
};

}  // namespace kovo_sim::body::steps

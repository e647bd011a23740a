// The combo chain: the last six plays of the side that made them, the combo patterns a run of
// linked plays can match, and what a matched combo pays.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kovo_sim::body::combo {

// --- Play kinds and their points ----------------------------------------------------------------

// Play kinds 0..7 are baskets (0 dunk, 1 alley-oop, 2 lay-up, 3 long jumper, 4 short jumper,
// 5 put-back or special dunk, 6 game-winner, 7 special-move basket); 8..21 are the other plays
// (10 half-value trick, 11 full-value trick, 12 screen, 18 cancel, 19 block, 20 steal, 21 steal
// out of a swipe...).
inline constexpr std::size_t kKinds = 22;

// The points of a play whose own points word is -1, by play kind.
inline constexpr std::array<std::int32_t, kKinds> kDefaultPoints{
    1500, 3000, 1000, 750,  250, 2000, 25000, 25000, 750,  250,  500,
    1000, 500,  500,  1000, 500, 500,  3000,  5000,  2500, 1000, 3000};

// The default points of the trick-point kinds (the second numbering the basket awards and the
// trick-point statistics use), by kind.
inline constexpr std::array<std::int32_t, kKinds> kTrickPoints{
    500, 1000, 750,  250,   1000, 1500, 3000, 2500, 1000, 25000, 500,
    500, 500,  2000, 25000, 500,  3000, 3000, 5000, 0,    0,     0};

// The default points of a play kind; -1 for a kind outside 0..21.
[[nodiscard]] std::int32_t default_points(std::int32_t kind) noexcept;

// --- Patterns and weights -----------------------------------------------------------------------

// A pattern slot: a play kind, kAny (any kind) or kFree (the pattern is shorter).
inline constexpr std::int8_t kAny = -2;
inline constexpr std::int8_t kFree = -1;
inline constexpr std::size_t kPatternCount = 55;
using Pattern = std::array<std::int8_t, 6>;  // slot 5 matches the newest play

// Eleven groups of five, one per final kind (0..7, then 19, 20, 21), lengths 6, 5, 4, 3, 2 in each
// group. The kinds 0..7 take any plays before them; 19, 20 and 21 only blocks (kind 19).
extern const std::array<Pattern, kPatternCount> kPatterns;

// The 47 rows of five weights, read flat at 5 x row + column.
inline constexpr std::size_t kWeightCount = 235;
extern const std::array<float, kWeightCount> kWeights;

// The flat weight at a position; 0 outside the table.
[[nodiscard]] float weight(std::int64_t position) noexcept;

// A play's weight row: its kind, but for six kinds the value picks the row (kind 0 from row 22,
// 1 from 45, 7 from 39, 10 from 27, 11 from 32, 17 from 37).
[[nodiscard]] std::int64_t weight_row(std::int32_t kind, std::int32_t value) noexcept;

// --- The chain ----------------------------------------------------------------------------------

// One play slot. The defaults are an empty slot.
struct Slot {
  std::int32_t kind = -1;            // play kind 0..21, -1 empty
  std::int32_t extra = -1;           // the kind's grade (a dunk's or a trick's value), -1 none
  std::uint32_t tick = 0xFFFFFFFFu;  // the world tick + 1 when entered
  std::int32_t points = -1;          // -1: the kind's default points
  std::int32_t span = 0;             // ticks the play lasted after its tick
  bool operator==(const Slot&) const = default;
};

// A matched combo: the pattern, its weight column, the tick of its oldest play and its points.
struct Combo {
  std::size_t pattern = 0;
  std::int32_t column = 0;
  std::int32_t start_tick = 0;
  std::int32_t points = 0;
  bool operator==(const Combo&) const = default;
};

// Plays link while each starts at most this many ticks after the previous one ended.
inline constexpr std::int64_t kLinkTicks = 120;

struct Chain {
  std::size_t side = 0;         // whose chain it is
  std::array<Slot, 6> slots{};  // 0 oldest .. 5 newest
  // The last combo found: its pattern (-1 none), the tick of its oldest play and its points (the
  // bonus the next awards add).
  std::int32_t pattern = -1;
  std::int32_t first_tick = 0;
  std::int32_t bonus = 0;
  std::uint32_t pass_air = 0;  // 0: the last pass left from the floor; 1 or 2 from the air
  bool pending = false;        // a play was entered; the ball's take-over reads and clears it
  bool clear = false;          // set by basket scoring; the next tick start empties the slots
  bool pump_fake = false;      // set when a shot turns into a pump fake; a bite on it enters play 13

  // Matches the newest linked plays against patterns first .. first + count - 1 at tick `now`
  // (the world tick + 1): the first pattern, in table order, that fits the newest play's kind and
  // the kinds before it, no longer than the run of linked plays. Nothing when the newest play is
  // empty or ended more than 120 ticks ago, or no pattern fits. Reads only the slots.
  [[nodiscard]] std::optional<Combo> evaluate_block(std::int32_t now, std::size_t first,
                                                    std::size_t count) const;
  // Evaluates the group of patterns ending in `kind` (0..7, 19, 20, 21; any other kind finds
  // nothing) and keeps a found combo as the last one (pattern, first tick, bonus); without one
  // the last combo stays.
  std::optional<Combo> evaluate(std::int32_t now, std::uint32_t kind);
  // The number of slots holding a play (0..6).
  [[nodiscard]] std::uint32_t depth() const noexcept;

  bool operator==(const Chain&) const = default;
};

}  // namespace kovo_sim::body::combo

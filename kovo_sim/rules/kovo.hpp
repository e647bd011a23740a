// Scoring and the special-move meter: the kind of a scored basket, which scoring, play points and
// the meter read, and each team's meter and trick-point record.
#pragma once

#include <array>
#include <cstdint>

#include "kovo_sim/core/field_kinds.hpp"
#include "kovo_sim/core/fields.hpp"

namespace kovo_sim::rules::kovo {

// A scored basket in three bytes. Kind: 0 or 1 a special move (`Brevanto`) without or with the
// long flag, 2 `Jumper`, 3 `Dunk`, 4 `Layup`, 5 `AlleyOop`; there are no other kinds. `flags` bit 0
// is the variant's flag: a jumper's long, a dunk's or alley-oop's advanced, a special move's dunk.
// `level` is the special move's level (0 for the other kinds).
struct Basket {
  std::uint8_t kind = 0;
  std::uint8_t flags = 0;
  std::uint8_t level = 0;
  bool operator==(const Basket&) const = default;

  static constexpr std::uint8_t kBrevanto = 0;
  static constexpr std::uint8_t kLongBrevanto = 1;
  static constexpr std::uint8_t kJumper = 2;
  static constexpr std::uint8_t kDunk = 3;
  static constexpr std::uint8_t kLayup = 4;
  static constexpr std::uint8_t kAlleyOop = 5;

  [[nodiscard]] static constexpr Basket jumper(bool long_range) { return {kJumper, flag(long_range), 0}; }
  [[nodiscard]] static constexpr Basket dunk(bool advanced) { return {kDunk, flag(advanced), 0}; }
  [[nodiscard]] static constexpr Basket layup() { return {kLayup, 0, 0}; }
  [[nodiscard]] static constexpr Basket alley_oop(bool advanced) { return {kAlleyOop, flag(advanced), 0}; }
  [[nodiscard]] static constexpr Basket brevanto(std::uint8_t level, bool long_range, bool dunk) {
    return {long_range ? kLongBrevanto : kBrevanto, flag(dunk), level};
  }

  // Each query below treats a kind past 5 as a broken invariant.
  [[nodiscard]] bool is_brevanto() const;
  [[nodiscard]] bool flag_set() const { return (flags & 1) != 0; }
  // A long-range basket: a long jumper or a long special move.
  [[nodiscard]] bool is_long() const;
  // Dunk-like: a dunk, an alley-oop or a special-move dunk.
  [[nodiscard]] bool is_dunk_like() const;
  // The column of the points table: 0 dunk-like, 1 inside (a jumper that is not long, a lay-up,
  // a special move neither dunk nor long), 2 long.
  [[nodiscard]] std::uint8_t column() const;
  // The special-move level clamped to 2; 0 for the other kinds.
  [[nodiscard]] std::uint8_t points_level() const;
  // The box score's class of the basket: 2 a jump shot (a jumper or a special move that is not a
  // dunk), 3 a plain alley-oop, 4 a dunk, an advanced alley-oop or a special-move dunk, 5 a lay-up.
  [[nodiscard]] std::uint8_t stats_kind() const;
  // The trick points the HUD shows for the basket: a jumper 750 long, else 250; a dunk 5000
  // advanced, else 1500; a lay-up 1000; an alley-oop 3000; a special move 25000 at level 0 or 1,
  // 50000 from level 2.
  [[nodiscard]] std::int32_t trick_points() const;

 private:
  static constexpr std::uint8_t flag(bool b) { return b ? 1 : 0; }
};

// The special-move meter is full at this many points.
inline constexpr std::uint32_t kMeterCapacity = 50000;

// One team's record: its special-move meter, its trick-point score and its combo bookkeeping.
struct TeamRecord {
  // The meter: whole points and fraction, 0..50000, with its fill weights and full-meter hold.
  std::uint32_t meter = 0;
  float meter_fraction = 0.0f;
  float fill_weight = 1.0f;
  float second_weight = 1.0f;  // grows by `sequence_weight` on certain baskets
  float sequence_weight = 1.0f;
  std::uint32_t hold = 0;    // full-meter hold ticks; while not 0 the meter does not fill
  std::uint8_t starter = 0;  // this team started the last special move
  std::uint8_t cap = 0;      // the catch-up cap is in effect
  std::uint8_t own = 0;      // this team's configuration flag
  std::uint8_t level = 0;    // 1 after a pocket: the next special move is level 2
  // Trick points and combos.
  std::uint32_t trick_points = 0;                             // the score of trick-point matches
  std::array<std::int32_t, 4> recent_tricks{-1, -1, -1, -1};  // last four trick ids, newest first
  std::uint32_t combo_points = 0;
  std::uint32_t combo_multiplier = 0;
  std::uint32_t combo_count = 0;
  bool changed = false;
  bool defence_flag = false;
  std::int32_t meter_possession = 0;  // -1..1
  bool operator==(const TeamRecord& o) const { return fields::equal(*this, o); }

  // In the console's order: the second fill weight comes before the first.
  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("trick_points", &TeamRecord::trick_points), Uv{});
    v(field("second_weight", &TeamRecord::second_weight), F32{});
    v(field("hold", &TeamRecord::hold), WordZz{});
    v(field("starter", &TeamRecord::starter), Flag{});
    v(field("combo_points", &TeamRecord::combo_points), Uv{});
    v(field("combo_multiplier", &TeamRecord::combo_multiplier), Uv{});
    v(field("combo_count", &TeamRecord::combo_count), Uv{});
    v(field("meter", &TeamRecord::meter), Uv{});
    v(field("level", &TeamRecord::level), Flag{});
    v(field("meter_fraction", &TeamRecord::meter_fraction), F32{});
    v(field("fill_weight", &TeamRecord::fill_weight), F32{});
    v(field("sequence_weight", &TeamRecord::sequence_weight), F32{});
    v(field("cap", &TeamRecord::cap), Flag{});
    v(field("own", &TeamRecord::own), Flag{});
    v(field("recent_tricks", &TeamRecord::recent_tricks), Each<Zz>{});
    v(field("defence_flag", &TeamRecord::defence_flag), Flag{});
    v(field("changed", &TeamRecord::changed), Flag{});
    v(field("meter_possession", &TeamRecord::meter_possession), Zz{});
  }
};

}  // namespace kovo_sim::rules::kovo

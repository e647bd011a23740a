// Scoring and the special-move meter: the kind of a scored basket, which scoring, play points and
// the meter read, and each team's meter and trick-point record.
#pragma once

#include <array>
#include <cstdint>

#include "kovo_sim/fields.hpp"
#include "kovo_sim/snapshot/codec.hpp"

namespace kovo_sim::rules::kovo {

// Three bytes: kind 0..6, flags (bit 0 raises the trick points of kinds 2 and 3) and the
// special-move level. Kinds 0, 1 and 6 are the special-move kinds, whose points go by the level
// (levels below 1 count as 1, above 2 as 2).
struct Basket {
  std::uint8_t kind = 0;
  std::uint8_t flags = 0;
  std::uint8_t level = 0;
  bool operator==(const Basket&) const = default;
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
    using namespace snapshot::code;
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

// The match's gait table: the locomotion records a player's walk and run clips are chosen from,
// each player's gait profile, and the hand tables of the disc-data builder. A world shares one
// read-only configuration; the disc gives the records and hand tables, the match set-up the
// profiles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kovo_sim/core/rng.hpp"

namespace kovo_sim::body::gait_select {

// One gait: a pair of locomotion clips with a speed band and a stride factor. Fields in declared
// order (the canonical bytes number them 1 to 9 in this order).
struct GaitRecord {
  float low = 0.0f;                      // slowest speed, feet per tick
  float high = 0.0f;                     // fastest speed, feet per tick
  std::array<std::uint16_t, 2> clips{};  // each at most 1143
  std::uint32_t category = 0;            // bit set of the body categories it serves
  std::int32_t identity = 0;             // above 0: the one player whose profile has it
  std::int32_t handles = 0;              // lowest handling level allowed; -1 open to all
  float stride = 0.0f;
  std::uint32_t flags = 0;  // situation bits the record offers
  bool operator==(const GaitRecord&) const = default;
};

// One player's profile.
struct GaitProfile {
  std::uint32_t category = 0;
  std::int32_t identity = 0;
  std::int32_t handles = 0;
  bool operator==(const GaitProfile&) const = default;
};

// A hand list keyed by a locomotion hand clip.
struct RecordHands {
  std::uint16_t clip = 0;
  std::vector<std::uint8_t> hands;  // hand byte per frame, each at most 3
  bool operator==(const RecordHands&) const = default;
};

// The two hand lists of a trick row (the second when the trick-follow byte is not 0).
struct RowHands {
  std::uint16_t row = 0;
  std::array<std::vector<std::uint8_t>, 2> hands;
  bool operator==(const RowHands&) const = default;
};

struct GaitConfig {
  std::vector<GaitRecord> records;
  std::vector<GaitProfile> profiles;  // one per match player index
  std::vector<RecordHands> record_hands;
  std::vector<std::uint8_t> flair_hands;
  std::vector<RowHands> row_hands;
  bool operator==(const GaitConfig&) const = default;

  // The bytes the disc-data fingerprint hashes for this table (`snapshot::gait_config_out` into an
  // empty buffer): two configurations hash alike exactly when these bytes are equal.
  [[nodiscard]] std::vector<std::uint8_t> canonical() const;
};

// ---------------------------------------------------------------------------------------------
// Choosing a gait. A record fits a profile when its category shares a bit with the profile's, the
// profile's handling level is at least the record's, and it offers every wanted situation bit
// among 0x7FFB (bit 2 and bits 15 and up are never compared). With `match_current`, the first
// fitting record playing the current clip wins at once. Otherwise the candidates are collected in
// record order: a record of another identity never, a record of the player's own identity always,
// and an open record (identity 0 or below) unless one of the player's own came before it and the
// tie value is below 50 or the record's level is -1. The result is the candidate at the pick value
// (taken modulo the count when not smaller), or 0 when there is none (an empty list included).
// ---------------------------------------------------------------------------------------------

inline constexpr std::uint32_t kComparedFlags = 0x7FFB;

[[nodiscard]] constexpr bool fits(const GaitRecord& r, std::uint32_t wanted, const GaitProfile& profile) {
  return (r.category & profile.category) != 0 && r.handles <= profile.handles &&
         ((wanted & kComparedFlags) & ~r.flags) == 0;
}

// The one scan both selections share: `tie` is the tie value (0..99), `pick(count)` gives the
// pick value and is called once, only when there is at least one candidate. Two passes over the
// records, so nothing is allocated.
template <class Pick>
[[nodiscard]] std::size_t scan(std::span<const GaitRecord> records, bool match_current, std::uint16_t current,
                               std::uint32_t wanted, const GaitProfile& profile, std::uint32_t tie,
                               Pick&& pick) {
  // Calls `take(n)` for each candidate in order; stops early (returning its n) when `take` says so.
  const auto walk = [&](auto&& take) -> std::optional<std::size_t> {
    bool family_seen = false;
    for (std::size_t n = 0; n < records.size(); ++n) {
      const GaitRecord& r = records[n];
      if (!fits(r, wanted, profile)) continue;
      if (r.identity > 0) {
        if (r.identity != profile.identity) continue;
        family_seen = true;
      } else if (family_seen && (tie < 50 || r.handles == -1)) {
        continue;
      }
      if (take(n)) return n;
    }
    return std::nullopt;
  };
  if (match_current) {
    for (std::size_t n = 0; n < records.size(); ++n) {
      if (fits(records[n], wanted, profile) &&
          (records[n].clips[0] == current || records[n].clips[1] == current)) {
        return n;
      }
    }
  }
  std::uint32_t count = 0;
  walk([&](std::size_t) {
    ++count;
    return false;
  });
  if (count == 0) return 0;
  std::uint32_t at = static_cast<std::uint32_t>(pick(count));
  if (at >= count) at %= count;
  std::uint32_t seen = 0;
  return walk([&](std::size_t) { return seen++ == at; }).value_or(0);
}

// The selection without a draw: the roll's low 32 bits modulo 100 are the tie value, its high 32
// bits the pick value.
[[nodiscard]] std::size_t select(std::span<const GaitRecord> records, bool match_current,
                                 std::uint16_t current, std::uint32_t wanted, const GaitProfile& profile,
                                 std::uint64_t roll);

// The world's gait choice for a walking player, drawing from the match generator: one draw always
// comes first (its value modulo 100 is the tie value); a record playing the kept clip is returned
// without another draw; an empty candidate list gives 0 without another draw; otherwise a second
// draw picks the candidate. The number and order of draws are part of the match's determinism.
//
// How the world calls it: `keep` = his gait channel has a record, `current` = the clip of that
// record the channel shows, `need` = the situation flags his locomotion request asks for, `profile`
// = his gait profile (all zero past the profile list). With the chosen record r the world sets the
// channel's record, clips, stride, low and high; when r differs from the previous record his
// clip-704 flag becomes (r.clips[0] = 704) and, when `need` has a bit of 0x102, his hold state 1.
[[nodiscard]] std::size_t select_drawing(std::span<const GaitRecord> records, bool keep,
                                         std::uint16_t current, std::uint32_t need,
                                         const GaitProfile& profile, rng::Rng& rng);

}  // namespace kovo_sim::body::gait_select

// The match's gait table: the locomotion records a player's walk and run clips are chosen from,
// each player's gait profile, and the hand tables of the disc-data builder. A world shares one
// read-only configuration; the disc gives the records and hand tables, the match set-up the
// profiles.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kovo_sim::body::gait_select {

// One gait: a pair of locomotion clips with a speed band and a stride factor. Fields in declared
// order (the canonical bytes number them 1 to 9 in this order).
struct GaitRecord {
  float low = 0.0f;                       // slowest speed, feet per tick
  float high = 0.0f;                      // fastest speed, feet per tick
  std::array<std::uint16_t, 2> clips{};   // each at most 1143
  std::uint32_t category = 0;             // bit set of the body categories it serves
  std::int32_t identity = 0;              // above 0: the one player whose profile has it
  std::int32_t handles = 0;               // lowest handling level allowed; -1 open to all
  float stride = 0.0f;
  std::uint32_t flags = 0;                // situation bits the record offers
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
  std::vector<std::uint8_t> hands;        // hand byte per frame, each at most 3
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
  std::vector<GaitProfile> profiles;      // one per match player index
  std::vector<RecordHands> record_hands;
  std::vector<std::uint8_t> flair_hands;
  std::vector<RowHands> row_hands;
  bool operator==(const GaitConfig&) const = default;

  // The bytes the disc-data fingerprint hashes for this table (`snapshot::gait_config_out` into an
  // empty buffer): two configurations hash alike exactly when these bytes are equal.
  [[nodiscard]] std::vector<std::uint8_t> canonical() const;
};

}  // namespace kovo_sim::body::gait_select

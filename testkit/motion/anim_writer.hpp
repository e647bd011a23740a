// A writer of the console's animation banks for tests and benchmarks: a real relocatable object
// (testkit/models/qwml_writer.hpp) whose .data holds the bank header, the record and name tables, the
// records and their channels, every pointer a relocation.
//
//   kovo_testkit::AnimBankBuilder b("ANIBIG");
//   b.animation("run", {kovo_testkit::raw_pose_quaternions({0}, {{{0, 0, 0, 1}}})},
//               kovo_testkit::still_translation(1), kovo_testkit::constant_states(1, 0));
//   std::vector<std::uint8_t> bank = b.build().bytes;
//
// Layout of .data: 16 zero bytes, the header at 16 (so the bank symbol's value is 16), the
// record-pointer array, the name-pointer array, the names, then each record (16 bytes) directly
// followed by its channels (the first 4-aligned, later ones on the next even offset plus the
// record's `gap`), then the pointed-to streams and maps. Channels are written field by field as
// given, in the bank's byte order (state channels always little-endian): the knobs that make bad
// input are plain fields. The make_* helpers build well-formed channels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "testkit/disc/iso_writer.hpp"
#include "testkit/models/qwml_writer.hpp"

namespace kovo_testkit {

// Type 0: frames of raw floats described by a signature of (count, kinds...) groups.
struct RawPoseChannel {
  std::uint16_t tag = 0;
  std::vector<std::uint32_t> signature;
  // Written as the second copy when set (else the signature again).
  std::optional<std::vector<std::uint32_t>> copy;
  std::uint32_t stride = 0;
  std::uint32_t frames = 0;
  std::vector<float> values;  // frames x stride, row by row
};

// Type 11: per-component offset, scale and initial value behind a stream pointer, then delta rows.
struct DeltaQuatChannel {
  struct Component {
    float offset = 0, scale = 0, initial = 0;
  };
  std::uint16_t tag = 0;
  std::uint16_t frames = 0;
  std::vector<std::uint16_t> slots;  // 4 + 12 x bone, one per quaternion
  std::uint16_t components = 0;      // n
  std::uint16_t bits = 8;
  std::vector<Component> table;
  std::vector<std::uint8_t> rows;  // (frames - 1) rows of n x bits / 8 bytes
  bool stream = true;              // false: no relocation at c + 4
};

// Type 18: 12-bit key quaternions and 6-bit deltas.
struct DeltaQFastChannel {
  std::uint16_t tag = 0;
  std::uint16_t frames = 0;
  std::uint8_t bones = 0;  // m
  std::uint32_t key_times = 0;
  std::vector<std::uint8_t> bone_map;
  bool has_bone_map = true;
  std::uint8_t shift = 0;
  std::vector<std::array<std::uint16_t, 8>> tables;  // per bone: base t0..t3, spread t4..t7
  std::vector<std::uint8_t> blocks;
};

// Type 19: one animated Euler axis per bone.
struct DeltaSingleQChannel {
  std::uint16_t tag = 0;
  std::uint16_t frames = 0;
  std::uint8_t bones = 0;
  std::uint8_t shift = 0;
  std::uint32_t key_times = 0;
  std::vector<std::uint8_t> bone_map;
  bool has_bone_map = true;
  // Per bone: angle 0, angle 1, offset 0, offset 1, scale 0, scale 1, axis.
  std::vector<std::array<std::uint16_t, 7>> records;
  std::vector<std::uint8_t> blocks;
};

// Types 20 (three values per slot) and 21 (one).
struct TranslationChannel {
  struct Component {
    float base = 0, range = 0;
    std::uint16_t p = 0, q = 0;
  };
  std::uint16_t tag = 0;
  std::uint16_t type = 20;
  std::uint32_t key_times = 0;
  std::uint16_t frames = 0;
  std::uint16_t slots = 0;
  std::uint8_t shift = 0;
  std::vector<std::uint16_t> slot_map;
  bool has_slot_map = true;
  std::vector<Component> table;  // slots x n, slot by slot
  std::vector<std::uint8_t> blocks;
};

// Type 16: keyed state records, always little-endian.
struct StateChannel {
  struct Key {
    float time = 0;
    std::vector<std::uint8_t> payload;  // key size - 4 bytes
  };
  std::uint16_t tag = 0;
  std::uint16_t frames = 0;
  std::vector<std::uint16_t> descriptors;
  std::uint8_t key_size = 4;
  std::vector<Key> keys;
  // Written in place of the real counts when set.
  std::optional<std::uint16_t> key_count;
  std::optional<std::uint8_t> descriptor_count;
};

// Any other channel: its type and tag, then `body` as given.
struct OtherChannel {
  std::uint16_t type = 0;
  std::uint16_t tag = 0;
  std::vector<std::uint8_t> body;
};

using AnimChannel = std::variant<RawPoseChannel, DeltaQuatChannel, DeltaQFastChannel, DeltaSingleQChannel,
                                 TranslationChannel, StateChannel, OtherChannel>;

struct AnimRecord {
  std::string name;
  std::uint16_t kind = 15;
  // The rotation channel count at +8; the number of channels when unset.
  std::optional<std::uint16_t> channel_count;
  std::vector<AnimChannel> channels;
  // Extra zero bytes before each follow-on channel.
  std::size_t gap = 0;
  // false: no relocation at +12.
  bool channel_pointer = true;
  // The 16-bit word at +2: in a rotation record, the id of the rig the animation was made for.
  std::uint16_t rig = 0;
};

struct BuiltBank {
  std::vector<std::uint8_t> bytes;
  BuiltObject object;
  // Offsets in .data.
  std::uint32_t header = 0;
  std::map<std::string, std::uint32_t> records;                // by record name (the last of a name)
  std::map<std::string, std::vector<std::uint32_t>> channels;  // each record's channel offsets
};

class AnimBankBuilder {
 public:
  explicit AnimBankBuilder(std::string name = "ANIBIG");

  AnimBankBuilder& big_endian(bool on = true);
  // The header size word (24 unless set; 28 allowed in big-endian banks).
  AnimBankBuilder& header_size(std::uint32_t size);
  // Symbols written before the bank symbol (e.g. near-miss names); their value is the header's.
  AnimBankBuilder& symbol_before(std::string name);
  // Replaces the bank symbol's name (normally "__AnimationBank:::" + name).
  AnimBankBuilder& bank_symbol(std::string name);

  AnimBankBuilder& record(AnimRecord record);
  // The "_r", "_t" and "_X" records of one animation; a missing track writes no record.
  AnimBankBuilder& animation(const std::string& name, std::vector<AnimChannel> rotations,
                             std::optional<AnimChannel> translation, std::optional<AnimChannel> states);

  // Marks the "_r" record of the animation (added earlier) as made for rig `id`.
  AnimBankBuilder& rig(const std::string& animation, std::uint16_t id);

  // A record `name` of kind 15 with no channels of its own whose +12 points at the first channel
  // of the earlier record `of`, and whose channel count is `channels`: records sharing a channel.
  AnimBankBuilder& record_sharing(std::string name, const std::string& of, std::uint16_t channels = 1);
  // A name-table entry `name` whose record pointer leads to the record of the name `record`
  // (written for another entry): names that share one record. Aliases follow the records' own
  // entries in the tables, in the order added.
  AnimBankBuilder& alias(std::string name, std::string record);
  // An alias of the "_r", "_t" and "_X" records of animation `of` as animation `name`.
  AnimBankBuilder& animation_alias(const std::string& name, const std::string& of);
  // `count` entries whose names start inside the name of record `record`, at its bytes 1, 2, ...
  // (each a tail of that name), and whose record pointers lead to that record.
  AnimBankBuilder& name_tails(std::string record, std::size_t count);

  [[nodiscard]] BuiltBank build() const;

 private:
  std::string name_;
  std::optional<std::string> symbol_;
  std::vector<std::string> before_;
  bool big_endian_ = false;
  std::uint32_t header_size_ = 24;
  std::vector<AnimRecord> records_;
  std::vector<std::pair<std::string, std::string>> aliases_;
  std::map<std::size_t, std::string> channel_of_;  // record index -> the record whose channel it shares
  std::vector<std::pair<std::string, std::size_t>> tails_;
};

// ---- well-formed channels ----

// Quaternion entries for `bones`: frames[f][k] is bone k's rotation at frame f.
RawPoseChannel raw_pose_quaternions(std::vector<std::uint8_t> bones,
                                    const std::vector<std::vector<std::array<float, 4>>>& frames);
// Fast deltas over `bones` with pseudo-random tables and blocks (seeded), sized exactly.
DeltaQFastChannel random_delta_q_fast(std::uint16_t frames, std::vector<std::uint8_t> bones,
                                      std::uint8_t shift, std::uint32_t seed, std::uint16_t tag = 0);
// Single-axis deltas likewise.
DeltaSingleQChannel random_delta_single_q(std::uint16_t frames, std::vector<std::uint8_t> bones,
                                          std::uint8_t shift, std::uint32_t seed, std::uint16_t tag = 0);
// Delta quaternions likewise (bits 4, 8 or 16).
DeltaQuatChannel random_delta_quat(std::uint16_t frames, std::vector<std::uint8_t> bones, std::uint16_t bits,
                                   std::uint32_t seed, std::uint16_t tag = 0);
// A type-20 channel holding `path` exactly at every key frame (block shift 0, so every frame is a
// key): base = the minimum, range spanning the values, u16 keys rounded.
TranslationChannel key_translation(const std::vector<std::array<float, 3>>& path);
// `frames` frames of (0, 0, 0).
TranslationChannel still_translation(std::uint16_t frames);
// One key at time 0 whose byte fields fill the state record so that the state word is `word`'s
// low 12 bits plus W1 = bits 12-14, W0 = bits 15-17, W2 = bits 18 up.
StateChannel constant_states(std::uint16_t frames, std::uint32_t word);

// ---- a synthetic disc ----

// Six banks under /ANIM with `per_bank` animations each (names "<bank>_<k>" plus, in the first
// two banks, a shared "shared_<k>"), channels of every rotation encoding, root tracks and states.
struct SyntheticAnimDisc {
  IsoImage image;
  std::vector<std::string> names;  // every animation name, sorted
};
SyntheticAnimDisc synthetic_anim_disc(std::size_t per_bank, std::uint16_t frames, std::uint32_t seed = 1);

}  // namespace kovo_testkit

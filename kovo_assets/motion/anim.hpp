// The console's skeletal animation banks (/ANIM/*.BIN) and the decoders of their tracks.
//
// A bank is a qwml object (kovo_assets/models/qwml/object.hpp) whose `.data` holds a table of named
// records; every pointer inside `.data` is followed through the object's relocations, never by
// reading the stored word. All offsets below are offsets into `.data`.
//
// Bank header, at H = value of the first symbol named "__AnimationBank:::<bank name>":
//
//   H + 0      4  header size S: 24 (little-endian bank) or 24/28 read big-endian (big-endian bank)
//   H + 4      4  record count C
//   H + S - 12 4  pointer: C record pointers
//   H + S - 8  4  pointer: C name pointers (NUL-terminated single-byte names)
//
// Record (one per animation and track; names end in "_r" rotations, "_t" root translation,
// "_X" states; an animation exists when its "_r" record does):
//
//   +0   u16  kind: 15 = has a channel; anything else: no channel
//   +8   u16  rotation channel count ("_r" only)
//   +12  4    pointer: the first channel
//
// Channel: +0 u16 type, +2 u16 tag. Types: 0 raw pose, 11 delta quaternions, 18 fast delta
// quaternions, 19 single-axis deltas (rotations); 16 raw states; 20 and 21 translation (three
// or one value per slot). Further channels of a rotation record follow the previous channel's
// end within 64 bytes; each decoder below gives that end offset.
//
// Fields are in the bank's byte order (`Data`), except the state channel, which is always
// little-endian. Times are frame numbers from 0; the match advances one frame per 60 Hz tick.
//
// Rules for every operation: decoding is on demand and nothing is cached; each call is a pure
// function of the immutable bank (safe from any thread). A malformed channel is an Error; an
// empty optional means "no track of a kind we decode" so the caller can fall back. A failure
// touches only the animation that met it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/vec.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::anim {

// (x, y, z, w), w the scalar part.
using kovo_base::vec::Quat;
using kovo_base::vec::Vec3;

// The six banks, in the order clips are looked up.
inline constexpr std::array<std::string_view, 6> kBankPaths = {
    "/ANIM/ANIBIG.BIN",  "/ANIM/ANIBGB.BIN", "/ANIM/ANIBIN.BIN",
    "/ANIM/ANIBOUT.BIN", "/ANIM/ANIBFE.BIN", "/ANIM/ANIFIG.BIN",
};

inline constexpr std::string_view kBankSymbolPrefix = "__AnimationBank:::";

// Channel types as the console stores them.
inline constexpr std::uint16_t kRawPose = 0;
inline constexpr std::uint16_t kDeltaQuat = 11;
inline constexpr std::uint16_t kRawStates = 16;
inline constexpr std::uint16_t kDeltaQFast = 18;
inline constexpr std::uint16_t kDeltaSingleQ = 19;
inline constexpr std::uint16_t kTranslation3 = 20;
inline constexpr std::uint16_t kTranslation1 = 21;
inline constexpr std::uint16_t kChannelRecord = 15;

// A rotation track: `bones[k]` is the skeleton bone that slot k animates; every frame holds one
// quaternion per slot, in the order of `bones`.
struct Rotations {
  std::vector<std::uint8_t> bones;
  std::vector<std::vector<Quat>> frames;
  friend bool operator==(const Rotations&, const Rotations&) = default;
};

// The reading view of every decoder: the `.data` bytes in the bank's byte order. Reads past the
// end fail with the byte readers' messages.
struct Data {
  bytes::Bytes bytes;
  bool big_endian = false;

  [[nodiscard]] Result<std::uint8_t> u8(std::size_t offset) const;
  [[nodiscard]] Result<std::uint16_t> u16(std::size_t offset) const;
  [[nodiscard]] Result<std::uint32_t> u32(std::size_t offset) const;
  [[nodiscard]] Result<float> f32(std::size_t offset) const;
};

// Where a record's first channel is, and its type.
struct ChannelRef {
  std::uint32_t offset = 0;
  std::uint16_t type = 0;
  friend bool operator==(const ChannelRef&, const ChannelRef&) = default;
};

// The native rotation track and whether its first channel is a raw pose channel (which chooses
// how clips interpolate it).
struct NativeRotations {
  std::optional<Rotations> rotations;
  bool raw = false;
};

class Bank {
 public:
  // Record names are read once per name offset; names that point into one another's bytes may
  // together take at most twice the data's size plus 4 KiB ("animation bank names take more than
  // {} bytes").
  [[nodiscard]] static Result<Bank> parse(bytes::Bytes bytes);

  // ---- the parsed table (immutable) ----
  // The bank symbol's name after "__AnimationBank:::".
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] const std::vector<std::uint8_t>& data() const { return data_; }
  // Pointer slot location -> target, as the object's relocations give them.
  [[nodiscard]] const std::unordered_map<std::uint32_t, std::uint32_t>& relocations() const {
    return relocations_;
  }
  // Record name -> record offset, ordered by the names' bytes.
  [[nodiscard]] const std::map<std::string, std::uint32_t>& records() const { return records_; }
  [[nodiscard]] bool big_endian() const { return big_endian_; }
  [[nodiscard]] Data view() const { return Data{data_, big_endian_}; }

  // Target of the pointer slot at `offset`; "no pointer at {:#x}" when it has no relocation.
  [[nodiscard]] Result<std::uint32_t> pointer(std::uint64_t offset) const;
  [[nodiscard]] bool has_pointer(std::uint64_t offset) const;

  // ---- animations and their tracks ----
  // Every record name ending in "_r", without the suffix, in record order.
  [[nodiscard]] std::vector<std::string> animations() const;
  // The first channel of record animation + suffix (suffix "_r", "_t" or "_X"). NotFound
  // "animation record <key>" when the record is missing; empty when the record has no channel.
  [[nodiscard]] Result<std::optional<ChannelRef>> channel(std::string_view animation,
                                                          std::string_view suffix) const;
  // The 16-bit id of the rig an animation was made for: the word at +2 of its "_r" record, in
  // the bank's byte order. NotFound "animation record <name>_r"; Format "read of 2 bytes at
  // {o + 2:#x} past end ({size:#x})" when fewer than 4 bytes follow the record's offset.
  [[nodiscard]] Result<std::uint16_t> rig(std::string_view animation) const;
  // Normalised rotations (unit quaternions, for drawing).
  [[nodiscard]] Result<std::optional<Rotations>> rotations(std::string_view animation) const;
  // The decoded numbers untouched: the simulation poses players from them bit for bit. Empty
  // when an encoding of the track has no native form.
  [[nodiscard]] Result<NativeRotations> native_rotations(std::string_view animation) const;
  [[nodiscard]] Result<std::optional<Rotations>> rotations_with_normalization(std::string_view animation,
                                                                              bool normalise) const;
  // Root path in model space, one (x, y, z) per frame, in the bank's units. A missing "_t"
  // record is NotFound; a channel of another type gives empty.
  [[nodiscard]] Result<std::optional<std::vector<Vec3>>> root_motion(std::string_view animation) const;
  // One state word per frame. Empty without an "_X" record, in a big-endian bank, or for a
  // channel of another type.
  [[nodiscard]] Result<std::optional<std::vector<std::uint32_t>>> states(std::string_view animation) const;

 private:
  std::string name_;
  std::vector<std::uint8_t> data_;
  std::unordered_map<std::uint32_t, std::uint32_t> relocations_;
  std::map<std::string, std::uint32_t> records_;
  bool big_endian_ = false;
};

// Reads the bank file at `path` from the disc. A parse failure becomes a Format error
// "<path>: <the parse error's shown text>"; a read failure is passed on unchanged.
[[nodiscard]] Result<Bank> load(iso::Iso& disc, std::string_view path);

// ---------------------------------------------------------------------------------------------
// Rotation channel decoders. Each takes the channel at offset c and gives its bones, frames and
// end offset, or empty when the channel has no native form and `normalise` is off. With
// `normalise` off the numbers are the console's own single-precision sums and products, in the
// console's order; with it on every quaternion is brought to unit length.
// ---------------------------------------------------------------------------------------------

struct Decoded {
  std::vector<std::uint8_t> bones;
  std::vector<std::vector<Quat>> frames;
  std::size_t end = 0;
};

// Raw floats per frame, each bone a quaternion or Euler angles in degrees (no native form).
[[nodiscard]] Result<std::optional<Decoded>> raw_pose(const Bank& bank, std::uint32_t c, bool normalise);
// Delta-coded components (4, 8 or 16 bits) behind a stream pointer.
[[nodiscard]] Result<std::optional<Decoded>> delta_quat(const Bank& bank, std::uint32_t c, bool normalise);
// 12-bit key quaternions and 6-bit deltas in blocks of 2^s frames.
[[nodiscard]] Result<std::optional<Decoded>> delta_q_fast(const Bank& bank, std::uint32_t c, bool normalise);
// One animated Euler axis per bone (no native form).
[[nodiscard]] Result<std::optional<Decoded>> delta_single_q(const Bank& bank, std::uint32_t c,
                                                            bool normalise);

// q / |q|; "invalid animation quaternion" when |q| is not finite or below 0.000001.
[[nodiscard]] Result<Quat> unit_quaternion(const Quat& q);
// The rotation of half-angles (a, b, c) in radians: about x by -2a, then y by 2b, then z by -2c.
[[nodiscard]] Quat euler(float a, float b, float c);

// One bone of a single-axis channel: the constant rotations applied before (pre) and after (post)
// the animated axis, and the scaling of its key and delta pairs.
struct DeltaSingleQChannel {
  Quat pre = {0, 0, 0, 1};
  Quat post = {0, 0, 0, 1};
  float offset0 = 0, offset1 = 0, scale0 = 0, scale1 = 0;
  std::uint16_t axis = 0;
};

// ---------------------------------------------------------------------------------------------
// Root translation and state tracks.
// ---------------------------------------------------------------------------------------------

// The translation channel at c (`values_per_slot` 3 or 1), for the animation named in messages.
[[nodiscard]] Result<std::vector<Vec3>> delta_floats(const Bank& bank, std::uint32_t c,
                                                     unsigned values_per_slot, std::string_view animation);
// The raw state channel at c, one state word per frame.
[[nodiscard]] Result<std::vector<std::uint32_t>> raw_states(const Bank& bank, std::uint32_t c);

}  // namespace kovo_assets::anim

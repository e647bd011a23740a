#include "kovo_assets/motion/anim.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_assets/models/qwml/object.hpp"

namespace kovo_assets::anim {

namespace {

namespace math = kovo_base::math;

using error::Error;

constexpr std::size_t round_even(std::size_t n) { return n + (n & 1); }

// Name bytes a bank may read beyond its data's size (see Bank::parse).
constexpr std::uint64_t kNameAllowance = 4096;

// The header of a fast or single-axis channel, checked: what a follow-on channel without bones
// needs to be joined to a track without decoding its frames.
struct BlockHeader {
  std::uint16_t frames = 0;
  std::uint8_t bones = 0;
  std::uint8_t shift = 0;
  bytes::Bytes bone_map;
  std::size_t end = 0;
};
Result<BlockHeader> delta_q_fast_header(const Bank& bank, std::uint32_t c);
Result<BlockHeader> delta_single_q_header(const Bank& bank, std::uint32_t c);

// The bank's bytes as a span for the range checks.
bytes::Bytes span_of(const Bank& bank) { return bank.data(); }

using kovo_base::vec::divide;
using kovo_base::vec::length;
using kovo_base::vec::multiply;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Data
// ---------------------------------------------------------------------------------------------

Result<std::uint8_t> Data::u8(std::size_t offset) const {
  if (offset >= bytes.size()) {
    return fail(Error::format("read of {} bytes at {:#x} past end ({:#x})", 1, offset, bytes.size()));
  }
  return bytes[offset];
}
Result<std::uint16_t> Data::u16(std::size_t offset) const {
  return big_endian ? bytes::u16_be(bytes, offset) : bytes::u16_le(bytes, offset);
}
Result<std::uint32_t> Data::u32(std::size_t offset) const {
  return big_endian ? bytes::u32_be(bytes, offset) : bytes::u32_le(bytes, offset);
}
Result<float> Data::f32(std::size_t offset) const {
  return big_endian ? bytes::f32_be(bytes, offset) : bytes::f32_le(bytes, offset);
}

// ---------------------------------------------------------------------------------------------
// The bank
// ---------------------------------------------------------------------------------------------

Result<Bank> Bank::parse(bytes::Bytes in) {
  KOVO_TRY(const qwml::Object object, qwml::Object::read(in));

  const auto symbol = std::find_if(object.symbols.begin(), object.symbols.end(), [](const qwml::Symbol& s) {
    return s.name.size() >= kBankSymbolPrefix.size() && s.name.starts_with(kBankSymbolPrefix);
  });
  if (symbol == object.symbols.end()) return fail(Error::format("no __AnimationBank symbol"));

  Bank bank;
  bank.name_ = symbol->name.substr(kBankSymbolPrefix.size());
  bank.data_.assign(object.data.begin(), object.data.end());
  bank.relocations_ = object.pointers;
  const std::uint32_t h = symbol->value;

  // The header size word tells the byte order: 24 read little-endian, else 24 or 28 big-endian.
  KOVO_TRY(const std::uint32_t size_le, bytes::u32_le(object.data, h));
  std::uint32_t s = 24;
  if (size_le != 24) {
    bank.big_endian_ = true;
    s = bytes::load_u32_be(reinterpret_cast<const std::uint8_t*>(object.data.data()) + h);
    if (s != 24 && s != 28) return fail(Error::format("animation bank header {:#x}", s));
  }
  const Data data = bank.view();
  KOVO_TRY(const std::uint32_t count, data.u32(std::size_t{h} + 4));
  KOVO_TRY(const std::uint32_t record_array, bank.pointer(std::uint64_t{h} + s - 12));
  KOVO_TRY(const std::uint32_t name_array, bank.pointer(std::uint64_t{h} + s - 8));

  // Each name and record needs a relocation of its own, so a count larger than the object's
  // relocations fails at the first missing slot and never grows the table without bound. Name
  // pointers may share one name (read once) or point into one another's bytes; the names read
  // may together take no more than twice the bank's data (a byte from 0x80 up is two in UTF-8),
  // as names that do not overlap always do.
  std::map<std::uint32_t, std::map<std::string, std::uint32_t>::iterator> by_offset;
  const std::uint64_t names_allowed = 2 * std::uint64_t{bank.data_.size()} + kNameAllowance;
  std::uint64_t names_read = 0;
  for (std::uint64_t k = 0; k < count; ++k) {
    KOVO_TRY(const std::uint32_t name_at, bank.pointer(name_array + 4 * k));
    auto seen = by_offset.find(name_at);
    if (seen == by_offset.end()) {
      KOVO_TRY(std::string name, bytes::cstr(bank.data_, name_at));
      names_read += name.size() + 1;
      if (names_read > names_allowed) {
        return fail(Error::format("animation bank names take more than {} bytes", names_allowed));
      }
      const auto it = bank.records_.try_emplace(std::move(name), 0).first;
      seen = by_offset.emplace(name_at, it).first;
    }
    KOVO_TRY(const std::uint32_t record, bank.pointer(record_array + 4 * k));
    seen->second->second = record;
  }
  return bank;
}

bool Bank::has_pointer(std::uint64_t offset) const {
  return offset <= std::numeric_limits<std::uint32_t>::max() &&
         relocations_.contains(static_cast<std::uint32_t>(offset));
}

Result<std::uint32_t> Bank::pointer(std::uint64_t offset) const {
  if (offset <= std::numeric_limits<std::uint32_t>::max()) {
    const auto it = relocations_.find(static_cast<std::uint32_t>(offset));
    if (it != relocations_.end()) return it->second;
  }
  return fail(Error::format("no pointer at {:#x}", offset));
}

std::vector<std::string> Bank::animations() const {
  std::vector<std::string> names;
  for (const auto& [name, record] : records_) {
    if (name.size() >= 2 && name.ends_with("_r")) names.push_back(name.substr(0, name.size() - 2));
  }
  return names;
}

Result<std::optional<ChannelRef>> Bank::channel(std::string_view animation, std::string_view suffix) const {
  std::string key;
  key.reserve(animation.size() + suffix.size());
  key.append(animation).append(suffix);
  const auto it = records_.find(key);
  if (it == records_.end()) return fail(Error::not_found("animation record " + key));
  const std::uint32_t r = it->second;
  const Data data = view();
  KOVO_TRY(const std::uint16_t kind, data.u16(r));
  if (kind != kChannelRecord) return std::optional<ChannelRef>{};
  if (!has_pointer(std::uint64_t{r} + 12)) return fail(Error::format("{} has no channel", key));
  KOVO_TRY(const std::uint32_t c, pointer(std::uint64_t{r} + 12));
  KOVO_TRY(const std::uint16_t type, data.u16(c));
  return std::optional<ChannelRef>(ChannelRef{c, type});
}

Result<std::uint16_t> Bank::rig(std::string_view animation) const {
  const std::string key = std::string(animation) + "_r";
  const auto it = records_.find(key);
  if (it == records_.end()) return fail(Error::not_found("animation record " + key));
  const std::uint64_t o = it->second;
  if (o + 4 > data_.size()) {
    return fail(Error::format("read of {} bytes at {:#x} past end ({:#x})", 2, o + 2, data_.size()));
  }
  return view().u16(static_cast<std::size_t>(o + 2));
}

Result<std::optional<Rotations>> Bank::rotations(std::string_view animation) const {
  return rotations_with_normalization(animation, true);
}

Result<NativeRotations> Bank::native_rotations(std::string_view animation) const {
  KOVO_TRY(const std::optional<ChannelRef> first, channel(animation, "_r"));
  KOVO_TRY(std::optional<Rotations> track, rotations_with_normalization(animation, false));
  return NativeRotations{std::move(track), first && first->type == kRawPose};
}

Result<std::optional<Rotations>> Bank::rotations_with_normalization(std::string_view animation,
                                                                    bool normalise) const {
  using None = std::optional<Rotations>;
  KOVO_TRY(const std::optional<ChannelRef> first, channel(animation, "_r"));
  if (!first) return None{};
  const Data data = view();
  const std::uint32_t record = records_.find(std::string(animation) + "_r")->second;
  KOVO_TRY(const std::uint16_t channels, data.u16(std::size_t{record} + 8));
  KOVO_TRY(const std::uint16_t tag, data.u16(std::size_t{first->offset} + 2));
  if (channels == 0) return None{};

  Rotations track;
  ChannelRef at = *first;
  std::size_t end = 0;
  for (std::uint16_t i = 0; i < channels; ++i) {
    if (i > 0) {
      // A follow-on channel starts within 64 bytes of the previous one's end, on an even offset:
      // a fast or single-axis channel with the first channel's tag (or the shared tag 0xC016)
      // and a bone-map pointer.
      std::optional<ChannelRef> next;
      for (std::size_t p = round_even(end); p < end + 64 && !next; p += 2) {
        const auto type = data.u16(p);
        const auto next_tag = data.u16(p + 2);
        if (!type || !next_tag) continue;
        if ((*type == kDeltaQFast || *type == kDeltaSingleQ) && (*next_tag == 0xC016 || *next_tag == tag) &&
            has_pointer(p + 12)) {
          next = ChannelRef{static_cast<std::uint32_t>(p), *type};
        }
      }
      if (!next) return fail(Error::format("no second channel after {:#x}", end));
      at = *next;
      // A follow-on channel without bones adds nothing but its length: its header is checked
      // as decoding would check it, and its frames are not built, however many it declares.
      if (at.type == kDeltaQFast || (at.type == kDeltaSingleQ && normalise)) {
        KOVO_TRY(const BlockHeader header, at.type == kDeltaQFast ? delta_q_fast_header(*this, at.offset)
                                                                  : delta_single_q_header(*this, at.offset));
        if (header.bones == 0) {
          if (header.frames != track.frames.size()) {
            return fail(Error::format("{}_r: channels with different lengths", animation));
          }
          end = header.end;
          continue;
        }
      }
    }

    Result<std::optional<Decoded>> (*decoder)(const Bank&, std::uint32_t, bool) = nullptr;
    switch (at.type) {
      case kRawPose:
        decoder = raw_pose;
        break;
      case kDeltaQuat:
        decoder = delta_quat;
        break;
      case kDeltaQFast:
        decoder = delta_q_fast;
        break;
      case kDeltaSingleQ:
        decoder = delta_single_q;
        break;
      default:
        return None{};
    }
    Result<std::optional<Decoded>> decoded = decoder(*this, at.offset, normalise);
    if (!decoded) return fail(std::move(decoded).error());
    if (!*decoded) return None{};
    Decoded& channel = **decoded;
    end = channel.end;

    if (i == 0) {
      track.bones = std::move(channel.bones);
      track.frames = std::move(channel.frames);
      continue;
    }
    if (channel.frames.size() != track.frames.size()) {
      return fail(Error::format("{}_r: channels with different lengths", animation));
    }
    track.bones.insert(track.bones.end(), channel.bones.begin(), channel.bones.end());
    for (std::size_t f = 0; f < track.frames.size(); ++f) {
      track.frames[f].insert(track.frames[f].end(), channel.frames[f].begin(), channel.frames[f].end());
    }
  }
  return std::optional<Rotations>(std::move(track));
}

Result<std::optional<std::vector<Vec3>>> Bank::root_motion(std::string_view animation) const {
  using None = std::optional<std::vector<Vec3>>;
  KOVO_TRY(const std::optional<ChannelRef> at, channel(animation, "_t"));
  if (!at || (at->type != kTranslation3 && at->type != kTranslation1)) return None{};
  KOVO_TRY(std::vector<Vec3> track,
           delta_floats(*this, at->offset, at->type == kTranslation3 ? 3 : 1, animation));
  return None(std::move(track));
}

Result<std::optional<std::vector<std::uint32_t>>> Bank::states(std::string_view animation) const {
  using None = std::optional<std::vector<std::uint32_t>>;
  if (big_endian_) return None{};
  if (!records_.contains(std::string(animation) + "_X")) return None{};
  KOVO_TRY(const std::optional<ChannelRef> at, channel(animation, "_X"));
  if (!at || at->type != kRawStates) return None{};
  KOVO_TRY(std::vector<std::uint32_t> track, raw_states(*this, at->offset));
  return None(std::move(track));
}

Result<Bank> load(iso::Iso& disc, std::string_view path) {
  KOVO_TRY(const std::vector<std::uint8_t> file, disc.read(path));
  auto bank = Bank::parse(file);
  if (!bank) return fail(Error::format("{}: {}", path, bank.error().to_string()));
  return bank;
}

// ---------------------------------------------------------------------------------------------
// Quaternion helpers
// ---------------------------------------------------------------------------------------------

Result<Quat> unit_quaternion(const Quat& q) {
  const float l = length(q);
  if (!std::isfinite(l) || l < 0.000001f) return fail(Error::format("invalid animation quaternion"));
  return divide(q, l);
}

Quat euler(float a, float b, float c) {
  const float sa = math::sin(a), ca = math::cos(a);
  const float sb = math::sin(b), cb = math::cos(b);
  const float sc = math::sin(c), cc = math::cos(c);
  return {
      sc * (sb * ca) - cc * (sa * cb),
      cc * (sb * ca) + sc * (sa * cb),
      cc * (sa * sb) - sc * (cb * ca),
      cc * (cb * ca) + sc * (sa * sb),
  };
}

// ---------------------------------------------------------------------------------------------
// Raw pose channel (type 0)
//
//   c + 4   u32     signature length N (words)
//   c + 8   u32     frame stride W (floats per frame)
//   c + 12  u32     frame count F
//   c + 16  4N      signature: groups of (kind count g, g kinds), one group per bone
//   c+16+4N 4N      the same signature again
//   c+16+8N 4WF     frames
// Kinds: 0 quaternion (4 floats), 1 Euler degrees (3 floats), 2 three skipped floats.
// ---------------------------------------------------------------------------------------------

Result<std::optional<Decoded>> raw_pose(const Bank& bank, std::uint32_t c, bool normalise) {
  const Data data = bank.view();
  const std::size_t base = c;
  KOVO_TRY(const std::uint32_t n, data.u32(base + 4));
  KOVO_TRY(const std::uint32_t w, data.u32(base + 8));
  KOVO_TRY(const std::uint32_t f, data.u32(base + 12));
  if (w > 2560 || n == 0 || n > 1024 || f == 0)
    return fail(Error::format("implausible FnRawPoseChannel header"));

  KOVO_TRY(const bytes::Bytes signature, bytes::range(span_of(bank), base + 16, 4 * std::size_t{n}));
  KOVO_TRY(const bytes::Bytes copy,
           bytes::range(span_of(bank), base + 16 + 4 * std::size_t{n}, 4 * std::size_t{n}));
  if (!std::equal(signature.begin(), signature.end(), copy.begin())) {
    return fail(Error::format("FnRawPoseChannel signatures differ"));
  }

  struct Entry {
    std::size_t offset;
    std::uint8_t bone;
    bool euler;
  };
  std::vector<Entry> entries;
  auto word = [&](std::size_t i) { return data.u32(base + 16 + 4 * i).value(); };  // inside `signature`
  std::size_t floats = 0;
  unsigned bone = 0;
  for (std::size_t i = 0; i < n;) {
    const std::uint32_t g = word(i);
    if (g > n - (i + 1) || bone > 255) return fail(Error::format("invalid FnRawPoseChannel signature"));
    bool rotation = false;
    for (std::size_t j = 0; j < g; ++j) {
      const std::uint32_t kind = word(i + 1 + j);
      if (kind > 2) return fail(Error::format("FnRawPoseChannel signature kind {}", kind));
      if (kind <= 1) {
        if (rotation) return fail(Error::format("duplicate FnRawPoseChannel bone rotation"));
        rotation = true;
        entries.push_back({floats, static_cast<std::uint8_t>(bone), kind == 1});
      }
      floats += kind == 0 ? 4 : 3;
    }
    ++bone;
    i += 1 + g;
  }
  if (floats != w) return fail(Error::format("FnRawPoseChannel frame stride differs from signature"));
  // A signature of bones without kinds gives a stride of 0: frames that hold no number cost
  // nothing in the bank, so a frame count of 2^32 - 1 would stand for as many empty frames. A
  // rotation channel that animates nothing is no channel.
  if (w == 0) return fail(Error::format("implausible FnRawPoseChannel header"));
  const std::size_t frames_at = base + 16 + 8 * std::size_t{n};
  KOVO_TRY(const bytes::Bytes rows, bytes::range(span_of(bank), frames_at, 4 * std::size_t{w} * f));
  const bool any_euler = std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.euler; });
  if (!normalise && any_euler) return std::optional<Decoded>{};

  auto value = [&](std::size_t at) {
    const std::uint8_t* p = rows.data() + at * 4;
    return std::bit_cast<float>(data.big_endian ? bytes::load_u32_be(p) : bytes::load_u32_le(p));
  };
  Decoded out;
  for (const Entry& e : entries) out.bones.push_back(e.bone);
  out.frames.resize(f);
  for (std::size_t frame = 0; frame < f; ++frame) {
    std::vector<Quat>& quats = out.frames[frame];
    quats.reserve(entries.size());
    for (const Entry& e : entries) {
      const std::size_t at = frame * w + e.offset;
      const float x = value(at), y = value(at + 1), z = value(at + 2);
      Quat q;
      if (e.euler) {
        q = euler((x * 0.017453292f) * 0.5f, (y * 0.017453292f) * 0.5f, (z * 0.017453292f) * 0.5f);
      } else {
        q = {x, y, z, value(at + 3)};
      }
      if (normalise) {
        KOVO_TRY(q, unit_quaternion(q));
      }
      quats.push_back(q);
    }
  }
  out.end = frames_at + rows.size();
  return std::optional<Decoded>(std::move(out));
}

// ---------------------------------------------------------------------------------------------
// Delta quaternion channel (type 11)
//
//   c + 4   4        pointer: delta stream S
//   c + 8   u16      frame count F
//   c + 10  2 x n/4  slot words: 4 + 12 x bone (offset of the bone in the console's pose record)
// Stream: S + 0 u16 component count n, S + 2 u16 delta bits b (4, 8, 16), S + 4 n x (f32 offset,
// f32 scale, f32 initial value), then F - 1 rows of n x b / 8 bytes.
// ---------------------------------------------------------------------------------------------

Result<std::optional<Decoded>> delta_quat(const Bank& bank, std::uint32_t c, bool normalise) {
  const Data data = bank.view();
  const std::size_t base = c;
  if (!bank.has_pointer(base + 4)) return fail(Error::format("FnDeltaQuatChan without a delta stream"));
  KOVO_TRY(const std::uint32_t s, bank.pointer(base + 4));
  KOVO_TRY(const std::uint16_t n, data.u16(s));
  KOVO_TRY(const std::uint16_t b, data.u16(std::size_t{s} + 2));
  KOVO_TRY(const std::uint16_t f, data.u16(base + 8));
  if (n == 0 || n > 1024 || n % 4 != 0 || f == 0)
    return fail(Error::format("implausible FnDeltaQuatChan header"));
  if (b != 4 && b != 8 && b != 16) return fail(Error::format("FnDeltaQuatChan delta bits {}", b));

  Decoded out;
  for (std::size_t k = 0; k < n / 4u; ++k) {
    KOVO_TRY(const std::uint16_t v, data.u16(base + 10 + 2 * k));
    if (v < 4 || v - 4 > 3071 || (v - 4) % 12 != 0)
      return fail(Error::format("FnDeltaQuatChan rotation slot {}", v));
    out.bones.push_back(static_cast<std::uint8_t>((v - 4) / 12));
  }

  const std::size_t row_size = std::size_t{n} * b / 8;
  const std::size_t rows_at = std::size_t{s} + 4 + 12 * std::size_t{n};
  KOVO_TRY(const bytes::Bytes rows, bytes::range(span_of(bank), rows_at, (std::size_t{f} - 1) * row_size));
  struct Component {
    float offset, scale, value;
  };
  std::vector<Component> table(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = std::size_t{s} + 4 + 12 * i;
    KOVO_TRY(table[i].offset, data.f32(at));
    KOVO_TRY(table[i].scale, data.f32(at + 4));
    KOVO_TRY(table[i].value, data.f32(at + 8));
    if (!std::isfinite(table[i].offset) || !std::isfinite(table[i].scale) || !std::isfinite(table[i].value)) {
      return fail(Error::format("non-finite FnDeltaQuatChan table"));
    }
  }

  out.frames.resize(f);
  for (std::size_t frame = 0; frame < f; ++frame) {
    if (frame > 0) {
      const std::uint8_t* row = rows.data() + (frame - 1) * row_size;
      for (std::size_t i = 0; i < n; ++i) {
        unsigned d = 0;
        switch (b) {
          case 8:
            d = row[i];
            break;
          case 4:
            d = (i % 2 == 0) ? (row[i / 2] & 15u) : (row[i / 2] >> 4);
            break;
          default:
            d = data.big_endian ? bytes::load_u16_be(row + 2 * i) : bytes::load_u16_le(row + 2 * i);
            break;
        }
        table[i].value = (table[i].offset + table[i].scale * static_cast<float>(d)) + table[i].value;
      }
    }
    std::vector<Quat>& quats = out.frames[frame];
    quats.reserve(n / 4u);
    for (std::size_t k = 0; k < n / 4u; ++k) {
      Quat q = {table[4 * k].value, table[4 * k + 1].value, table[4 * k + 2].value, table[4 * k + 3].value};
      if (normalise) {
        KOVO_TRY(q, unit_quaternion(q));
      }
      quats.push_back(q);
    }
  }
  out.end = base + 10 + n / 2u;
  return std::optional<Decoded>(std::move(out));
}

// ---------------------------------------------------------------------------------------------
// Fast delta quaternion channel (type 18)
//
//   c + 4   u16   frame count F
//   c + 6   u8    bone count m
//   c + 8   u32   key-time table, must be 0
//   c + 12  4     pointer: bone map, m bytes
//   c + 16  u8    block shift s (at most 8)
//   c + 18  16m   per bone eight u16: base (t0..t3) and spread (t4..t7), in 65535ths of 2
//   ...           blocks of 2^s frames: key frame of 3 u16 per bone (12-bit x, y, z and the
//                 low nibbles forming w), then delta frames of 3 bytes per bone (four 6-bit deltas)
// ---------------------------------------------------------------------------------------------

namespace {

Result<BlockHeader> delta_q_fast_header(const Bank& bank, std::uint32_t c) {
  const Data data = bank.view();
  const std::size_t base = c;
  if (base + 6 >= data.bytes.size()) return fail(Error::format("short FnDeltaQFast"));
  KOVO_TRY(const std::uint16_t f, data.u16(base + 4));
  KOVO_TRY(const std::uint8_t m, data.u8(base + 6));
  KOVO_TRY(const std::uint32_t key_times, data.u32(base + 8));
  if (key_times != 0) return fail(Error::format("FnDeltaQFast with a key-time table"));
  if (!bank.has_pointer(base + 12)) return fail(Error::format("FnDeltaQFast without a bone map"));
  KOVO_TRY(const std::uint32_t map_at, bank.pointer(base + 12));
  KOVO_TRY(const bytes::Bytes bone_map, bytes::range(span_of(bank), map_at, m));
  if (base + 16 >= data.bytes.size()) return fail(Error::format("short FnDeltaQFast"));
  KOVO_TRY(const std::uint8_t s, data.u8(base + 16));
  if (s > 8) return fail(Error::format("FnDeltaQFast block shift {}", s));
  const std::size_t per_block = std::size_t{1} << s;
  const std::size_t block_size = round_even(std::size_t{m} * (3 * per_block + 3));
  const std::size_t blocks_at = base + 18 + 16 * std::size_t{m};
  const std::size_t remainder = f & (per_block - 1);
  const std::size_t end =
      blocks_at + (f >> s) * block_size + (remainder != 0 ? 3 * std::size_t{m} * (remainder + 1) : 0);
  return BlockHeader{f, m, s, bone_map, end};
}

Result<BlockHeader> delta_single_q_header(const Bank& bank, std::uint32_t c) {
  const Data data = bank.view();
  const std::size_t base = c;
  KOVO_TRY(const std::uint32_t key_times, data.u32(base + 8));
  KOVO_TRY(const std::uint16_t f, data.u16(base + 4));
  KOVO_TRY(const std::uint8_t m, data.u8(base + 6));
  KOVO_TRY(const std::uint8_t s, data.u8(base + 7));
  if (key_times != 0) return fail(Error::format("FnDeltaSingleQ with a key-time table"));
  if (s > 8) return fail(Error::format("FnDeltaSingleQ block shift {}", s));
  if (!bank.has_pointer(base + 12)) return fail(Error::format("FnDeltaSingleQ without a bone map"));
  KOVO_TRY(const std::uint32_t map_at, bank.pointer(base + 12));
  KOVO_TRY(const bytes::Bytes bone_map, bytes::range(span_of(bank), map_at, m));
  const std::size_t per_block = std::size_t{1} << s;
  const std::size_t block_size = round_even(std::size_t{m} * (per_block + 1));
  const std::size_t blocks_at = base + 16 + 14 * std::size_t{m};
  const std::size_t remainder = f & (per_block - 1);
  const std::size_t end =
      blocks_at + (f >> s) * block_size + (remainder != 0 ? std::size_t{m} * (remainder + 1) : 0);
  return BlockHeader{f, m, s, bone_map, end};
}

}  // namespace

Result<std::optional<Decoded>> delta_q_fast(const Bank& bank, std::uint32_t c, bool normalise) {
  const Data data = bank.view();
  const std::size_t base = c;
  KOVO_TRY(const BlockHeader header, delta_q_fast_header(bank, c));
  const std::uint16_t f = header.frames;
  const std::uint8_t m = header.bones;
  const std::uint8_t s = header.shift;
  const bytes::Bytes bone_map = header.bone_map;

  // 65537 x 2^-31 and the nearest floats to 2/4095 and 1/63.
  constexpr float k16 = 65537.0f / 2147483648.0f;
  constexpr float k12 = 2.0f / 4095.0f;
  constexpr float k63 = 0.015873017f;
  std::vector<Quat> bases(m), spreads(m);
  for (std::size_t j = 0; j < m; ++j) {
    for (std::size_t k = 0; k < 4; ++k) {
      KOVO_TRY(const std::uint16_t t, data.u16(base + 18 + 16 * j + 2 * k));
      KOVO_TRY(const std::uint16_t t2, data.u16(base + 18 + 16 * j + 8 + 2 * k));
      bases[j][k] = static_cast<float>(t) * k16 - 1.0f;
      spreads[j][k] = static_cast<float>(t2) * k16;
    }
  }

  const std::size_t per_block = std::size_t{1} << s;
  const std::size_t block_size = round_even(std::size_t{m} * (3 * per_block + 3));
  const std::size_t blocks_at = base + 18 + 16 * std::size_t{m};

  Decoded out;
  out.bones.assign(bone_map.begin(), bone_map.end());
  out.end = header.end;
  // Each frame takes at least 3m bytes, so a frame count the bytes cannot hold fails at the
  // first read past the end before much is allocated.
  std::vector<Quat> q(m);
  for (std::size_t frame = 0; frame < f; ++frame) {
    const std::size_t block = blocks_at + (frame >> s) * block_size;
    const std::size_t j = frame & (per_block - 1);
    for (std::size_t i = 0; i < m; ++i) {
      if (j == 0) {
        KOVO_TRY(const std::uint16_t u0, data.u16(block + 6 * i));
        KOVO_TRY(const std::uint16_t u1, data.u16(block + 6 * i + 2));
        KOVO_TRY(const std::uint16_t u2, data.u16(block + 6 * i + 4));
        const unsigned w12 = ((u0 & 15u) << 8) | ((u1 & 15u) << 4) | (u2 & 15u);
        q[i] = {static_cast<float>(u0 >> 4) * k12 - 1.0f, static_cast<float>(u1 >> 4) * k12 - 1.0f,
                static_cast<float>(u2 >> 4) * k12 - 1.0f, static_cast<float>(w12) * k12 - 1.0f};
      } else {
        const std::size_t at = block + 3 * std::size_t{m} * (j + 1) + 3 * i;
        KOVO_TRY(const unsigned e0, data.u8(at));
        KOVO_TRY(const unsigned e1, data.u8(at + 1));
        KOVO_TRY(const unsigned e2, data.u8(at + 2));
        const std::array<unsigned, 4> d = {e0 >> 2u, e1 >> 2u, e2 >> 2u,
                                           ((e0 & 3u) << 4) | ((e1 & 3u) << 2) | (e2 & 3u)};
        for (std::size_t k = 0; k < 4; ++k) {
          q[i][k] = ((static_cast<float>(d[k]) * spreads[i][k]) * k63 + bases[i][k]) + q[i][k];
        }
      }
    }
    if (normalise) {
      std::vector<Quat> unit(m);
      for (std::size_t i = 0; i < m; ++i)
        unit[i] = divide(q[i], kovo_base::max_number(length(q[i]), 0.000001f));
      out.frames.push_back(std::move(unit));
    } else {
      out.frames.push_back(q);
    }
  }
  return std::optional<Decoded>(std::move(out));
}

// ---------------------------------------------------------------------------------------------
// Single-axis delta channel (type 19)
//
//   c + 4   u16   frame count F
//   c + 6   u8    bone count m
//   c + 7   u8    block shift s (at most 8)
//   c + 8   u32   key-time table, must be 0
//   c + 12  4     pointer: bone map, m bytes
//   c + 16  14m   per bone seven u16: two constant angles, two offsets, two scales, the axis
//   ...           blocks of 2^s frames: key frame of 2 bytes per bone, delta frames of 1 byte
//                 per bone (two nibbles); each bone's (p, q) pair is the animated axis's
//                 (sine, cosine) direction
// ---------------------------------------------------------------------------------------------

Result<std::optional<Decoded>> delta_single_q(const Bank& bank, std::uint32_t c, bool normalise) {
  // The axis angle comes from a normalised (sine, cosine) pair: there is no native form.
  if (!normalise) return std::optional<Decoded>{};
  const Data data = bank.view();
  const std::size_t base = c;
  KOVO_TRY(const BlockHeader header, delta_single_q_header(bank, c));
  const std::uint16_t f = header.frames;
  const std::uint8_t m = header.bones;
  const std::uint8_t s = header.shift;
  const bytes::Bytes bone_map = header.bone_map;

  constexpr float k15 = 1.0f / 32768.0f;
  constexpr float k16 = 1.0f / 65536.0f;
  std::vector<DeltaSingleQChannel> bones(m);
  for (std::size_t i = 0; i < m; ++i) {
    std::array<std::uint16_t, 7> word{};
    for (std::size_t k = 0; k < 7; ++k) {
      KOVO_TRY(word[k], data.u16(base + 16 + 14 * i + 2 * k));
    }
    DeltaSingleQChannel& ch = bones[i];
    const float angle0 = (static_cast<float>(word[0]) * 6.2831855f) * k16 - 3.1415927f;
    const float angle1 = (static_cast<float>(word[1]) * 6.2831855f) * k16 - 3.1415927f;
    const float h0 = angle0 * 0.5f, h1 = angle1 * 0.5f;
    ch.offset0 = static_cast<float>(word[2]) * k15 - 1.0f;
    ch.offset1 = static_cast<float>(word[3]) * k15 - 1.0f;
    ch.scale0 = static_cast<float>(word[4]) * k15;
    ch.scale1 = static_cast<float>(word[5]) * k15;
    ch.axis = word[6];
    const float s0 = math::sin(h0), c0 = math::cos(h0), s1 = math::sin(h1), c1 = math::cos(h1);
    switch (ch.axis) {
      case 0:
        ch.pre = {0, 0, 0, 1};
        ch.post = {s0 * s1, s0 * c1, -c0 * s1, c0 * c1};
        break;
      case 1:
        ch.pre = {-s0, 0, 0, c0};
        ch.post = {0, 0, -s1, c1};
        break;
      case 2:
        ch.pre = {-s0 * c1, c0 * s1, s0 * s1, c0 * c1};
        ch.post = {0, 0, 0, 1};
        break;
      default:
        return fail(Error::format("FnDeltaSingleQ axis {}", ch.axis));
    }
  }

  const std::size_t per_block = std::size_t{1} << s;
  const std::size_t block_size = round_even(std::size_t{m} * (per_block + 1));
  const std::size_t blocks_at = base + 16 + 14 * std::size_t{m};

  Decoded out;
  out.bones.assign(bone_map.begin(), bone_map.end());
  out.end = header.end;
  std::vector<std::array<float, 2>> pq(m);
  for (std::size_t frame = 0; frame < f; ++frame) {
    const std::size_t block = blocks_at + (frame >> s) * block_size;
    const std::size_t j = frame & (per_block - 1);
    std::vector<Quat> quats(m);
    for (std::size_t i = 0; i < m; ++i) {
      const DeltaSingleQChannel& ch = bones[i];
      if (j == 0) {
        KOVO_TRY(const std::uint8_t k0, data.u8(block + 2 * i));
        KOVO_TRY(const std::uint8_t k1, data.u8(block + 2 * i + 1));
        pq[i][0] = (static_cast<float>(k0) + static_cast<float>(k0)) / 255.0f - 1.0f;
        pq[i][1] = (static_cast<float>(k1) + static_cast<float>(k1)) / 255.0f - 1.0f;
      } else {
        KOVO_TRY(const std::uint8_t e, data.u8(block + std::size_t{m} * (j + 1) + i));
        pq[i][0] = ((static_cast<float>(e >> 4) * ch.scale0) / 15.0f + ch.offset0) + pq[i][0];
        pq[i][1] = ((static_cast<float>(e & 15) * ch.scale1) / 15.0f + ch.offset1) + pq[i][1];
      }
      const float l = kovo_base::max_number(math::hypot(pq[i][0], pq[i][1]), 0.000001f);
      Quat r = {0, 0, 0, pq[i][1] / l};
      r[ch.axis] = pq[i][0] / l;
      quats[i] = multiply(multiply(ch.post, r), ch.pre);
    }
    out.frames.push_back(std::move(quats));
  }
  return std::optional<Decoded>(std::move(out));
}

// ---------------------------------------------------------------------------------------------
// Translation channel (types 20 and 21; n = 3 or 1 values per slot)
//
//   c + 4   4      pointer: slot map, M u16 slot identifiers (8, 9, 10 = x, y, z)
//   c + 8   u32    key-time table, must be 0
//   c + 12  u16    frame count F
//   c + 14  u16    slot count M (at most 64)
//   c + 16  u8     block shift s (at most 8)
//   c + 20  12nM   per slot: n f32 bases, n f32 ranges, n u16 key offsets, n u16 delta steps
//   ...            blocks of 2^s frames: a key frame of nM u16, then delta frames of nM bytes
// ---------------------------------------------------------------------------------------------

Result<std::vector<Vec3>> delta_floats(const Bank& bank, std::uint32_t c, unsigned n,
                                       std::string_view animation) {
  const Data data = bank.view();
  const std::size_t base = c;
  KOVO_TRY(const std::uint32_t key_times, data.u32(base + 8));
  if (key_times != 0) return fail(Error::format("translation channel with a key-time table"));
  if (base + 16 >= data.bytes.size()) return fail(Error::format("short translation channel"));
  KOVO_TRY(const std::uint16_t f, data.u16(base + 12));
  KOVO_TRY(const std::uint16_t slots, data.u16(base + 14));
  KOVO_TRY(const std::uint8_t s, data.u8(base + 16));
  if (slots > 64 || s > 8) return fail(Error::format("implausible translation channel header"));
  if (!bank.has_pointer(base + 4)) return fail(Error::format("translation channel without a slot map"));
  KOVO_TRY(const std::uint32_t map_at, bank.pointer(base + 4));

  const std::size_t v_count = std::size_t{n} * slots;
  // Where each value lands in the output, or the first float slot outside x, y, z.
  std::vector<std::size_t> target(v_count);
  std::optional<std::size_t> bad_slot;
  for (std::size_t m = 0; m < slots; ++m) {
    KOVO_TRY(const std::uint16_t id, data.u16(std::size_t{map_at} + 2 * m));
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t slot = std::size_t{id} + j;
      if ((slot < 8 || slot > 10) && !bad_slot) bad_slot = slot;
      target[n * m + j] = slot - 8;
    }
  }

  struct Scale {
    float base, key, offset, step;
  };
  std::vector<Scale> scales(v_count);
  for (std::size_t m = 0; m < slots; ++m) {
    const std::size_t table = base + 20 + 12 * std::size_t{n} * m;
    for (std::size_t j = 0; j < n; ++j) {
      KOVO_TRY(const float b, data.f32(table + 4 * j));
      KOVO_TRY(const float r, data.f32(table + 4 * n + 4 * j));
      KOVO_TRY(const std::uint16_t p, data.u16(table + 8 * n + 2 * j));
      KOVO_TRY(const std::uint16_t q, data.u16(table + 10 * n + 2 * j));
      Scale& sc = scales[n * m + j];
      sc.base = b;
      sc.key = r / 65535.0f;
      sc.offset = ((static_cast<float>(p) * 2.0f) / 65535.0f - 1.0f) * r;
      sc.step = (((r + r) * static_cast<float>(q)) / 65535.0f) / 255.0f;
    }
  }

  const std::size_t per_block = std::size_t{1} << s;
  const std::size_t block_size = round_even((per_block + 1) * v_count);
  const std::size_t blocks_at = base + 20 + 12 * v_count;
  std::vector<float> values(v_count, 0.0f);
  std::vector<Vec3> track;
  for (std::size_t frame = 0; frame < f; ++frame) {
    const std::size_t block = blocks_at + (frame >> s) * block_size;
    const std::size_t j = frame & (per_block - 1);
    for (std::size_t v = 0; v < v_count; ++v) {
      if (j == 0) {
        KOVO_TRY(const std::uint16_t key, data.u16(block + 2 * v));
        values[v] = scales[v].base + static_cast<float>(key) * scales[v].key;
      } else {
        KOVO_TRY(const std::uint8_t q, data.u8(block + (j + 1) * v_count + v));
        values[v] = (static_cast<float>(q) * scales[v].step + scales[v].offset) + values[v];
      }
    }
    Vec3 out = {0, 0, 0};
    if (!bad_slot) {
      for (std::size_t v = 0; v < v_count; ++v) out[target[v]] = values[v];
    }
    track.push_back(out);
  }
  // Every frame writes the same float slots, so a bad one fails the track once it has frames.
  if (bad_slot && f > 0) return fail(Error::format("{}_t writes float slot {}", animation, *bad_slot));
  return track;
}

// ---------------------------------------------------------------------------------------------
// Raw state channel (type 16, always little-endian)
//
//   c + 4   u16   frame count F
//   c + 6   u16   key count K
//   c + 8   u8    descriptor count D (1..15)
//   c + 9   u8    key size Z (at least 4)
//   c + 10  2D    field descriptors: bits 13-15 source width (1, 2, 4 bits; byte; u16; u32),
//                 bits 11-12 output width - 1 (1, 2 or 4 bytes), bits 0-7 output offset
//   aligned 4     K keys: f32 time, then Z - 4 payload bytes
// Each key fills a 60-byte state record (fifteen words W0..W14) that is folded into one word.
// ---------------------------------------------------------------------------------------------

namespace {

Result<std::uint32_t> state_word(bytes::Bytes payload, bytes::Bytes descriptors) {
  std::array<std::uint8_t, 60> record{};
  std::size_t i = 0;
  unsigned u = 0;
  for (std::size_t k = 0; k < descriptors.size() / 2; ++k) {
    const std::uint16_t r = bytes::load_u16_le(descriptors.data() + 2 * k);
    std::uint32_t value = 0;
    switch (r >> 13) {
      case 0:
      case 1:
      case 2: {
        // Bit fields are taken from the most significant bit of the byte down.
        const unsigned width = 1u << (r >> 13);
        u += width;
        if (u > 8) return fail(Error::format("FnRawStateChan bit field crosses a byte"));
        if (i >= payload.size()) return fail(Error::format("truncated FnRawStateChan bits"));
        value = (payload[i] >> (8 - u)) & ((1u << width) - 1);
        if (u == 8) {
          ++i;
          u = 0;
        }
        break;
      }
      case 3:
        if (i >= payload.size()) return fail(Error::format("truncated FnRawStateChan byte"));
        value = payload[i];
        i += 1;
        break;
      case 4: {
        KOVO_TRY(value, bytes::u16_le(payload, i));
        i += 2;
        break;
      }
      case 5: {
        KOVO_TRY(value, bytes::u32_le(payload, i));
        i += 4;
        break;
      }
      default:
        return fail(Error::format("unsupported FnRawStateChan source width"));
    }
    const std::size_t w = ((r >> 11) & 3u) + 1;
    if (w == 3) return fail(Error::format("invalid FnRawStateChan output width"));
    const std::size_t o = r & 0xFFu;
    if (o + w > record.size()) return fail(Error::format("FnRawStateChan output outside state record"));
    for (std::size_t b = 0; b < w; ++b) record[o + b] = static_cast<std::uint8_t>(value >> (8 * b));
  }

  auto word = [&](std::size_t k) { return bytes::load_u32_le(record.data() + 4 * k); };
  std::uint32_t state = 0;
  for (std::size_t k = 0; k < 12; ++k) {
    if (word(k + 3) != 0) state |= 1u << k;
  }
  return state | (word(1) << 12) | (word(0) << 15) | (word(2) << 18);
}

}  // namespace

Result<std::vector<std::uint32_t>> raw_states(const Bank& bank, std::uint32_t c) {
  const bytes::Bytes data = span_of(bank);
  const std::size_t base = c;
  KOVO_TRY(const std::uint16_t f, bytes::u16_le(data, base + 4));
  KOVO_TRY(const std::uint16_t k, bytes::u16_le(data, base + 6));
  KOVO_TRY(const bytes::Bytes dz, bytes::range(data, base + 8, 2));
  const std::size_t d = dz[0], z = dz[1];
  if (f == 0 || k == 0 || d < 1 || d > 15 || z < 4)
    return fail(Error::format("invalid FnRawStateChan header"));
  KOVO_TRY(const bytes::Bytes descriptors, bytes::range(data, base + 10, 2 * d));
  const std::size_t keys_at = (base + 10 + 2 * d + 3) & ~std::size_t{3};
  KOVO_TRY(const bytes::Bytes keys, bytes::range(data, keys_at, std::size_t{k} * z));

  std::vector<float> times(k);
  std::vector<std::uint32_t> words(k);
  float previous = -std::numeric_limits<float>::infinity();
  for (std::size_t key = 0; key < k; ++key) {
    const bytes::Bytes entry = keys.subspan(key * z, z);
    const float time = std::bit_cast<float>(bytes::load_u32_le(entry.data()));
    if (!std::isfinite(time) || time < previous)
      return fail(Error::format("FnRawStateChan key times are not ordered"));
    previous = time;
    times[key] = time;
    KOVO_TRY(words[key], state_word(entry.subspan(4), descriptors));
  }

  // Frame f takes the last key at or before it; frames before the first key take the first.
  std::vector<std::uint32_t> track(f);
  for (std::size_t frame = 0; frame < f; ++frame) {
    const auto after = std::upper_bound(times.begin(), times.end(), static_cast<float>(frame));
    const std::size_t key = after == times.begin() ? 0 : static_cast<std::size_t>(after - times.begin()) - 1;
    track[frame] = words[key];
  }
  return track;
}

}  // namespace kovo_assets::anim

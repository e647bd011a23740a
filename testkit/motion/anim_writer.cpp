/*
 * Builds test animation banks as the .data section of an ELF object, and makes channels and a disc
 * image to go with them. AnimBankBuilder gathers records, aliases and options; build() lays them
 * out as header, record and name pointer arrays, name strings, records with their channels, then
 * the data that channels point to. Pointers wait as pairs of slot and target until everything is
 * placed, then are stored and relocated through ObjectBuilder. The random generators draw from a
 * seeded sequence, so equal arguments give equal channels.
 */
#include "testkit/motion/anim_writer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <stdexcept>
#include <utility>

namespace kovo_testkit {

namespace {

// Start of the bank within .data and also the value of the bank symbol, so a word relocated
// against that symbol is stored smaller by this much.
constexpr std::uint32_t kHeader = 16;
constexpr std::string_view kPrefix = "__AnimationBank:::";

// A pointer slot whose target is placed later.
struct Fixup {
  std::uint32_t slot;
  std::uint32_t target;
};
// Data that a channel points to, held until all records are written. `slot` is the .data offset of
// the pointer word that will refer to it.
struct Pending {
  std::uint32_t slot;
  std::vector<std::uint8_t> bytes;
};

// Writes fields in one byte order.
struct Out {
  // Shared with the caller, so raw writes to the writer and calls on Out can be mixed and at()
  // stays correct.
  Writer& w;
  bool be;
  void u8(std::uint8_t v) { w.u8(v); }
  void u16(std::uint16_t v) { be ? w.u16_be(v) : w.u16_le(v); }
  void u32(std::uint32_t v) { be ? w.u32_be(v) : w.u32_le(v); }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  std::uint32_t at() const { return static_cast<std::uint32_t>(w.size()); }
};

std::vector<std::uint8_t> u16_bytes(const std::vector<std::uint16_t>& values, bool be) {
  Writer w;
  for (std::uint16_t v : values) be ? w.u16_be(v) : w.u16_le(v);
  return w.bytes();
}

// Writes one channel at the current end of `w`; pointed-to parts go to `pool`.
void write_channel(Writer& w, bool be, const AnimChannel& channel, std::vector<Pending>& pool) {
  Out o{w, be};
  // Pointer slots are counted from here. Their words are written as 0, and stay 0 without a
  // relocation when nothing is pushed to `pool` for them.
  const std::uint32_t c = o.at();
  std::visit(
      [&](const auto& ch) {
        using T = std::decay_t<decltype(ch)>;
        if constexpr (std::is_same_v<T, RawPoseChannel>) {
          o.u16(0);
          o.u16(ch.tag);
          o.u32(static_cast<std::uint32_t>(ch.signature.size()));
          o.u32(ch.stride);
          o.u32(ch.frames);
          for (std::uint32_t v : ch.signature) o.u32(v);
          // The second list repeats the signature unless the channel carries a copy of its own,
          // which may differ.
          for (std::uint32_t v : ch.copy.value_or(ch.signature)) o.u32(v);
          for (float v : ch.values) o.f32(v);
        } else if constexpr (std::is_same_v<T, DeltaQuatChannel>) {
          o.u16(11);
          o.u16(ch.tag);
          o.u32(0);
          o.u16(ch.frames);
          for (std::uint16_t v : ch.slots) o.u16(v);
          // The stream lands behind all records, so it is built in a separate writer. Its slot is
          // the word after type and tag, at c + 4.
          Writer stream;
          Out s{stream, be};
          s.u16(ch.components);
          s.u16(ch.bits);
          for (const auto& t : ch.table) {
            s.f32(t.offset);
            s.f32(t.scale);
            s.f32(t.initial);
          }
          stream.raw(ch.rows);
          if (ch.stream) pool.push_back({c + 4, stream.bytes()});
        } else if constexpr (std::is_same_v<T, DeltaQFastChannel>) {
          o.u16(18);
          o.u16(ch.tag);
          o.u16(ch.frames);
          o.u8(ch.bones);
          o.u8(0);
          o.u32(ch.key_times);
          o.u32(0);
          o.u8(ch.shift);
          o.u8(0);
          for (const auto& t : ch.tables) {
            for (std::uint16_t v : t) o.u16(v);
          }
          w.raw(ch.blocks);
          // Type, tag and frames take six bytes, bones and the zero byte two, key_times four,
          // which puts the slot at c + 12.
          if (ch.has_bone_map) pool.push_back({c + 12, ch.bone_map});
        } else if constexpr (std::is_same_v<T, DeltaSingleQChannel>) {
          o.u16(19);
          o.u16(ch.tag);
          o.u16(ch.frames);
          o.u8(ch.bones);
          o.u8(ch.shift);
          o.u32(ch.key_times);
          o.u32(0);
          for (const auto& r : ch.records) {
            for (std::uint16_t v : r) o.u16(v);
          }
          w.raw(ch.blocks);
          if (ch.has_bone_map) pool.push_back({c + 12, ch.bone_map});
        } else if constexpr (std::is_same_v<T, TranslationChannel>) {
          const std::size_t n = ch.type == 20 ? 3 : 1;
          o.u16(ch.type);
          o.u16(ch.tag);
          o.u32(0);
          o.u32(ch.key_times);
          o.u16(ch.frames);
          o.u16(ch.slots);
          o.u8(ch.shift);
          w.fill(3);
          // Values are grouped by field, not by entry: n bases, n ranges, n p, n q. With n = 3 a
          // group takes 12 + 12 + 6 + 6 = 36 bytes. The table's size must be a multiple of n,
          // because the inner loops read whole groups.
          for (std::size_t m = 0; m * n < ch.table.size(); ++m) {
            for (std::size_t j = 0; j < n; ++j) o.f32(ch.table[m * n + j].base);
            for (std::size_t j = 0; j < n; ++j) o.f32(ch.table[m * n + j].range);
            for (std::size_t j = 0; j < n; ++j) o.u16(ch.table[m * n + j].p);
            for (std::size_t j = 0; j < n; ++j) o.u16(ch.table[m * n + j].q);
          }
          w.raw(ch.blocks);
          if (ch.has_slot_map) pool.push_back({c + 4, u16_bytes(ch.slot_map, be)});
        } else if constexpr (std::is_same_v<T, StateChannel>) {
          // The fields of this channel are little-endian whatever `be` says. Both counts can be
          // overridden, so the header may disagree with the lists that follow.
          w.u16_le(16).u16_le(ch.tag).u16_le(ch.frames);
          w.u16_le(ch.key_count.value_or(static_cast<std::uint16_t>(ch.keys.size())));
          w.u8(ch.descriptor_count.value_or(static_cast<std::uint8_t>(ch.descriptors.size())));
          w.u8(ch.key_size);
          for (std::uint16_t d : ch.descriptors) w.u16_le(d);
          // Pads by position in .data, not from the start of the channel, so the number of bytes
          // depends on where the channel landed.
          w.align(4);
          for (const auto& k : ch.keys) {
            w.f32_le(k.time);
            w.raw(k.payload);
          }
        } else {
          o.u16(ch.type);
          o.u16(ch.tag);
          // The body is copied as it stands, so it must already be in the wanted byte order.
          w.raw(ch.body);
        }
      },
      channel);
}

// A small deterministic generator for the random channels.
struct Lcg {
  std::uint32_t state;
  std::uint32_t next() {
    // Unsigned arithmetic wraps at 32 bits by definition. The low eight bits are dropped because
    // in a generator of this kind they repeat after short periods.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  std::uint8_t byte() { return static_cast<std::uint8_t>(next()); }
  // Both ends are included: word(0, 1500) takes next() modulo 1501. `lo` must not exceed `hi`.
  std::uint16_t word(std::uint32_t lo, std::uint32_t hi) {
    return static_cast<std::uint16_t>(lo + next() % (hi - lo + 1));
  }
};

// Rounds odd sizes up: 165 becomes 166, and 166 stays.
std::size_t even(std::size_t n) { return n + (n & 1); }

}  // namespace

AnimBankBuilder::AnimBankBuilder(std::string name) : name_(std::move(name)) {}

AnimBankBuilder& AnimBankBuilder::big_endian(bool on) {
  big_endian_ = on;
  return *this;
}
AnimBankBuilder& AnimBankBuilder::header_size(std::uint32_t size) {
  header_size_ = size;
  return *this;
}
AnimBankBuilder& AnimBankBuilder::symbol_before(std::string name) {
  before_.push_back(std::move(name));
  return *this;
}
AnimBankBuilder& AnimBankBuilder::bank_symbol(std::string name) {
  symbol_ = std::move(name);
  return *this;
}
AnimBankBuilder& AnimBankBuilder::record(AnimRecord record) {
  records_.push_back(std::move(record));
  return *this;
}

// Adds up to three records in the order _r, _t, _X, the last two just when given. rig() and
// animation_alias() rely on these suffixes.
AnimBankBuilder& AnimBankBuilder::animation(const std::string& name, std::vector<AnimChannel> rotations,
                                            std::optional<AnimChannel> translation,
                                            std::optional<AnimChannel> states) {
  AnimRecord r;
  r.name = name + "_r";
  r.channels = std::move(rotations);
  record(std::move(r));
  if (translation) record(AnimRecord{name + "_t", 15, std::nullopt, {std::move(*translation)}, 0, true});
  if (states) record(AnimRecord{name + "_X", 15, std::nullopt, {std::move(*states)}, 0, true});
  return *this;
}

AnimBankBuilder& AnimBankBuilder::rig(const std::string& animation, std::uint16_t id) {
  // Searches the records added so far, so animation() has to come first. A name without a match
  // changes nothing.
  for (AnimRecord& r : records_) {
    if (r.name == animation + "_r") r.rig = id;
  }
  return *this;
}

AnimBankBuilder& AnimBankBuilder::record_sharing(std::string name, const std::string& of,
                                                 std::uint16_t channels) {
  // The key is the index that the new record is about to get, so this must precede record().
  channel_of_[records_.size()] = of;
  AnimRecord r;
  r.name = std::move(name);
  r.channel_count = channels;
  return record(std::move(r));
}

// Both names are kept as text and looked up in build(), so the record may be added later. The
// target has to be a record, not another alias.
AnimBankBuilder& AnimBankBuilder::alias(std::string name, std::string record) {
  aliases_.emplace_back(std::move(name), std::move(record));
  return *this;
}

AnimBankBuilder& AnimBankBuilder::animation_alias(const std::string& name, const std::string& of) {
  // The three suffixes are aliased unconditionally, so build() throws when `of` lacks a _t or _X
  // record.
  for (const char* suffix : {"_r", "_t", "_X"}) alias(name + suffix, of + suffix);
  return *this;
}

AnimBankBuilder& AnimBankBuilder::name_tails(std::string record, std::size_t count) {
  tails_.emplace_back(std::move(record), count);
  return *this;
}

BuiltBank AnimBankBuilder::build() const {
  ObjectBuilder object;
  // These get the same value as the bank symbol but lower indices, so neither value nor first
  // place singles out the bank.
  for (const std::string& n : before_) object.symbol(n, kHeader);
  const std::uint32_t bank_symbol = object.symbol(symbol_.value_or(std::string(kPrefix) + name_), kHeader);
  // The console's banks also point at run-time code; such relocations name undefined symbols.
  const std::uint32_t runtime = object.undefined("__AnimationRuntime");

  // The name table: every record's own entry, then the aliases and the name tails.
  auto record_index = [&](const std::string& name) {
    // Going from the back makes the last of several records with one name win, which agrees with
    // built.records, where a later record overwrites an earlier one.
    for (std::size_t k = records_.size(); k-- > 0;) {
      if (records_[k].name == name) return k;
    }
    throw std::invalid_argument("anim bank: no record named " + name);
  };
  struct Entry {
    std::size_t record;
    std::optional<std::string> name;  // none: a tail of the record's own name
    std::size_t skip = 0;
  };
  std::vector<Entry> entries;
  // Records come first so that entry k is record k; filling own_name_at below depends on it.
  for (std::size_t k = 0; k < records_.size(); ++k) entries.push_back({k, records_[k].name});
  for (const auto& [name, target] : aliases_) entries.push_back({record_index(target), name});
  for (const auto& [target, count] : tails_) {
    const std::size_t k = record_index(target);
    // Tails drop 1 to `count` leading bytes: for run_r, a count of 2 gives un_r and n_r. The limit
    // leaves at least one character in the last tail.
    if (count >= records_[k].name.size())
      throw std::invalid_argument("anim bank: more tails than name bytes");
    for (std::size_t j = 1; j <= count; ++j) entries.push_back({k, std::nullopt, j});
  }

  Writer& w = object.data();
  Out o{w, big_endian_};
  BuiltBank built;
  built.header = kHeader;
  w.fill(kHeader);
  o.u32(header_size_);
  o.u32(static_cast<std::uint32_t>(entries.size()));
  // Reserves 16 bytes even when the stated size is smaller, so the word relocated next, at offset
  // 24, exists.
  w.pad_to(kHeader + std::max<std::uint32_t>(header_size_, 16));
  object.relocate(kHeader + 8, runtime);

  std::vector<Fixup> fixups;
  const std::uint32_t record_array = o.at();
  // Both arrays hold one slot per entry in the same order. They are reserved here and filled once
  // the targets are placed.
  w.fill(4 * entries.size());
  const std::uint32_t name_array = o.at();
  w.fill(4 * entries.size());
  // These slots are counted back from the header's end: size 32 puts them at 36 and 40. Below 12
  // the first would fall before the header, so neither is written. From 24 on they lie behind the
  // words at 16, 20 and 24.
  if (header_size_ >= 12) {
    fixups.push_back({kHeader + header_size_ - 12, record_array});
    fixups.push_back({kHeader + header_size_ - 8, name_array});
  }
  std::vector<std::uint32_t> own_name_at(records_.size());
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const Entry& entry = entries[e];
    std::uint32_t at = 0;
    if (entry.name) {
      at = o.at();
      w.cstr(*entry.name);
      if (e < records_.size()) own_name_at[e] = at;
    } else {
      // A tail writes no string. It points into the record's own name, which is already placed
      // because tails come after the records in `entries`.
      at = own_name_at[entry.record] + static_cast<std::uint32_t>(entry.skip);
    }
    fixups.push_back({static_cast<std::uint32_t>(name_array + 4 * e), at});
  }

  std::vector<Pending> pool;
  std::vector<std::uint32_t> record_at(records_.size());
  for (std::size_t k = 0; k < records_.size(); ++k) {
    const AnimRecord& r = records_[k];
    w.align(4);
    const std::uint32_t at = o.at();
    record_at[k] = at;
    built.records[r.name] = at;
    o.u16(r.kind);
    o.u16(r.rig);
    o.u32(0);
    // An explicit count wins over the real one. A sharing record needs that, having no channels of
    // its own.
    o.u16(r.channel_count.value_or(static_cast<std::uint16_t>(r.channels.size())));
    o.u16(0);
    o.u32(0);
    std::vector<std::uint32_t>& offsets = built.channels[r.name];
    // A repeated record name finds the earlier record's offsets here, and they must not mix with
    // the new ones.
    offsets.clear();
    for (std::size_t i = 0; i < r.channels.size(); ++i) {
      if (i == 0) {
        w.align(4);
      } else {
        // Later channels are aligned to 2 only and then moved on by the gap, so one may start off
        // a 4-byte boundary.
        w.align(2);
        w.fill(r.gap);
      }
      offsets.push_back(o.at());
      write_channel(w, big_endian_, r.channels[i], pool);
    }
    // The slot is the last word of the 16-byte record. It names just the first channel; the others
    // follow that one in .data.
    if (r.channel_pointer && !offsets.empty()) fixups.push_back({at + 12, offsets.front()});
    if (const auto of = channel_of_.find(k); of != channel_of_.end()) {
      // The named record must be laid out already and have channels of its own. A later record, or
      // one that itself shares, has a missing or empty list here and causes the throw.
      const auto shared = built.channels.find(of->second);
      if (shared == built.channels.end() || shared->second.empty()) {
        throw std::invalid_argument("anim bank: no earlier channel of " + of->second);
      }
      fixups.push_back({at + 12, shared->second.front()});
    }
  }
  // The slots in `pool` are .data offsets already, so they become fixups unchanged as soon as the
  // target's place is known.
  for (const Pending& p : pool) {
    w.align(4);
    fixups.push_back({p.slot, o.at()});
    w.raw(p.bytes);
  }
  w.align(4);

  // pointer() patches words that exist by now, so .data does not grow. It stores them
  // little-endian, in a big-endian bank too.
  for (const Fixup& f : fixups) object.pointer(f.slot, f.target);
  // The record pointers are relocated against the bank symbol: the stored word is relative to it.
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const auto slot = static_cast<std::uint32_t>(record_array + 4 * e);
    // Relocation adds the symbol's value of 16 back: a record at 128 is stored as 112.
    w.patch_u32_le(slot, record_at[entries[e].record] - kHeader);
    object.relocate(slot, bank_symbol);
  }

  built.object = object.build();
  built.bytes = built.object.bytes;
  return built;
}

// ---------------------------------------------------------------------------------------------
// Well-formed channels
// ---------------------------------------------------------------------------------------------

RawPoseChannel raw_pose_quaternions(std::vector<std::uint8_t> bones,
                                    const std::vector<std::vector<std::array<float, 4>>>& frames) {
  // The walk below moves `next` forward only, so a repeated or descending bone would yield a
  // signature that does not match the bones.
  if (!std::is_sorted(bones.begin(), bones.end()) ||
      std::adjacent_find(bones.begin(), bones.end()) != bones.end()) {
    throw std::invalid_argument("raw pose bones must ascend");
  }
  RawPoseChannel ch;
  std::size_t next = 0;
  for (std::uint8_t b : bones) {
    // A bone left out gets a single 0, a present one 1 and 0: bones 0 and 2 give 1 0 0 1 0.
    // Nothing is written for bones after the last one present.
    for (; next < b; ++next) ch.signature.push_back(0);
    ch.signature.push_back(1);
    ch.signature.push_back(0);
    ++next;
  }
  ch.stride = static_cast<std::uint32_t>(4 * bones.size());
  ch.frames = static_cast<std::uint32_t>(frames.size());
  for (const auto& frame : frames) {
    if (frame.size() != bones.size()) throw std::invalid_argument("one quaternion per bone and frame");
    for (const auto& q : frame) ch.values.insert(ch.values.end(), q.begin(), q.end());
  }
  return ch;
}

DeltaQFastChannel random_delta_q_fast(std::uint16_t frames, std::vector<std::uint8_t> bones,
                                      std::uint8_t shift, std::uint32_t seed, std::uint16_t tag) {
  Lcg rng{seed};
  DeltaQFastChannel ch;
  ch.tag = tag;
  ch.frames = frames;
  // The size is read before the vector is moved from on the next line. It has to fit a byte, so
  // 255 bones is the limit.
  ch.bones = static_cast<std::uint8_t>(bones.size());
  ch.bone_map = std::move(bones);
  ch.shift = shift;
  for (std::size_t j = 0; j < ch.bones; ++j) {
    std::array<std::uint16_t, 8> t{};
    for (std::size_t k = 0; k < 4; ++k) t[k] = rng.word(32000, 32767);
    for (std::size_t k = 4; k < 8; ++k) t[k] = rng.word(0, 1500);
    ch.tables.push_back(t);
  }
  const std::size_t m = ch.bones, per = std::size_t{1} << shift;
  // A full block covers `per` frames and is rounded up to an even size; the shorter last block is
  // not. For 10 frames, 11 bones and shift 2, two full blocks of 165, rounded to 166, and 3 * 11 *
  // 3 = 99 bytes for the two frames left make 431.
  const std::size_t size = (frames >> shift) * even(m * (3 * per + 3)) +
                           ((frames & (per - 1)) != 0 ? 3 * m * ((frames & (per - 1)) + 1) : 0);
  for (std::size_t i = 0; i < size; ++i) ch.blocks.push_back(rng.byte());
  return ch;
}

DeltaSingleQChannel random_delta_single_q(std::uint16_t frames, std::vector<std::uint8_t> bones,
                                          std::uint8_t shift, std::uint32_t seed, std::uint16_t tag) {
  Lcg rng{seed};
  DeltaSingleQChannel ch;
  ch.tag = tag;
  ch.frames = frames;
  ch.bones = static_cast<std::uint8_t>(bones.size());
  ch.bone_map = std::move(bones);
  ch.shift = shift;
  for (std::size_t j = 0; j < ch.bones; ++j) {
    // Items in braces are evaluated left to right, so the draws happen in a fixed order and a seed
    // gives the same record with any compiler.
    ch.records.push_back({rng.word(0, 65535), rng.word(0, 65535), rng.word(32000, 33500),
                          rng.word(32000, 33500), rng.word(0, 2000), rng.word(0, 2000),
                          static_cast<std::uint16_t>(rng.next() % 3)});
  }
  const std::size_t m = ch.bones, per = std::size_t{1} << shift;
  // The same scheme with one byte where the fast kind has three: 20 frames, 11 bones and shift 3
  // give 2 * 100 + 11 * 5 = 255.
  const std::size_t size = (frames >> shift) * even(m * (per + 1)) +
                           ((frames & (per - 1)) != 0 ? m * ((frames & (per - 1)) + 1) : 0);
  for (std::size_t i = 0; i < size; ++i) ch.blocks.push_back(rng.byte());
  return ch;
}

DeltaQuatChannel random_delta_quat(std::uint16_t frames, std::vector<std::uint8_t> bones, std::uint16_t bits,
                                   std::uint32_t seed, std::uint16_t tag) {
  Lcg rng{seed};
  DeltaQuatChannel ch;
  ch.tag = tag;
  ch.frames = frames;
  ch.bits = bits;
  ch.components = static_cast<std::uint16_t>(4 * bones.size());
  for (std::uint8_t b : bones) ch.slots.push_back(static_cast<std::uint16_t>(4 + 12 * b));
  const float top = static_cast<float>((1u << bits) - 1);
  for (std::size_t i = 0; i < ch.components; ++i) {
    // The scale shrinks as `bits` grows, so scale * top stays near 0.03 and the offset near
    // -0.015. Four bits give a scale of 0.002, eight bits about 0.000118.
    const float scale = 0.002f / top * 15.0f;
    ch.table.push_back(
        {-scale * top * 0.5f, scale, (i % 4 == 3) ? 0.9f : 0.2f * static_cast<float>(rng.next() % 3)});
  }
  // There is one row fewer than frames, so `frames` must be at least 1, or the subtraction wraps
  // to a huge count. 20 frames of 22 bones at 4 bits take 19 * 88 * 4 / 8 = 836 bytes.
  const std::size_t rows = (std::size_t{frames} - 1) * ch.components * bits / 8;
  for (std::size_t i = 0; i < rows; ++i) ch.rows.push_back(rng.byte());
  return ch;
}

TranslationChannel key_translation(const std::vector<std::array<float, 3>>& path) {
  TranslationChannel ch;
  ch.type = 20;
  ch.frames = static_cast<std::uint16_t>(path.size());
  ch.slots = 1;
  ch.slot_map = {8};
  ch.shift = 0;
  for (std::size_t j = 0; j < 3; ++j) {
    float lo = 0, hi = 0;
    for (std::size_t f = 0; f < path.size(); ++f) {
      // Starting from the first frame's value keeps the initial 0 out of the range when a path
      // never comes near it.
      lo = f == 0 ? path[f][j] : std::min(lo, path[f][j]);
      hi = f == 0 ? path[f][j] : std::max(hi, path[f][j]);
    }
    // An axis that does not move gets range 1, since the division below would otherwise be by
    // zero; its values then all become 0.
    ch.table.push_back({lo, hi > lo ? hi - lo : 1.0f, 0, 0});
  }
  Writer blocks;
  for (const auto& p : path) {
    for (std::size_t j = 0; j < 3; ++j) {
      // Maps the axis range onto 0 to 65535: on an axis from 0 to 10, 2.5 gives 16383.75 and is
      // stored as 16384. The clamp keeps float error from leaving the 16-bit range.
      const float u = (p[j] - ch.table[j].base) / ch.table[j].range * 65535.0f;
      blocks.u16_le(static_cast<std::uint16_t>(std::lround(std::clamp(u, 0.0f, 65535.0f))));
    }
  }
  ch.blocks = blocks.bytes();
  return ch;
}

TranslationChannel still_translation(std::uint16_t frames) {
  TranslationChannel ch;
  ch.type = 20;
  ch.frames = frames;
  return ch;
}

StateChannel constant_states(std::uint16_t frames, std::uint32_t word) {
  StateChannel ch;
  ch.frames = frames;
  StateChannel::Key key;
  for (std::uint16_t k = 0; k < 12; ++k) {
    // The top three bits hold 3 for a byte source, the low ones the byte offset of the target
    // word: k = 0 gives 12, which is W3. Bits 0 to 11 of `word` thus go one each to W3 to W14.
    ch.descriptors.push_back(static_cast<std::uint16_t>((3u << 13) | (12 + 4 * k)));  // byte -> W(k+3)
    key.payload.push_back(static_cast<std::uint8_t>((word >> k) & 1));
  }
  ch.descriptors.push_back((3u << 13) | 4);  // byte -> W1
  key.payload.push_back(static_cast<std::uint8_t>((word >> 12) & 7));
  ch.descriptors.push_back((3u << 13) | 0);  // byte -> W0
  key.payload.push_back(static_cast<std::uint8_t>((word >> 15) & 7));
  ch.descriptors.push_back((4u << 13) | (1u << 11) | 8);  // u16 -> W2
  // The rest of `word` from bit 18 up, low byte first as the u16 descriptor needs.
  key.payload.push_back(static_cast<std::uint8_t>(word >> 18));
  key.payload.push_back(static_cast<std::uint8_t>(word >> 26));
  // The key size counts the 4-byte time as well as the payload: 4 + 12 + 1 + 1 + 2 = 20.
  ch.key_size = static_cast<std::uint8_t>(4 + key.payload.size());
  ch.keys.push_back(std::move(key));
  return ch;
}

// ---------------------------------------------------------------------------------------------
// A synthetic disc
// ---------------------------------------------------------------------------------------------

SyntheticAnimDisc synthetic_anim_disc(std::size_t per_bank, std::uint16_t frames, std::uint32_t seed) {
  static constexpr std::array<const char*, 6> kPaths = {"/ANIM/ANIBIG.BIN", "/ANIM/ANIBGB.BIN",
                                                        "/ANIM/ANIBIN.BIN", "/ANIM/ANIBOUT.BIN",
                                                        "/ANIM/ANIBFE.BIN", "/ANIM/ANIFIG.BIN"};
  static constexpr std::array<const char*, 6> kStems = {"big", "bgb", "bin", "bout", "bfe", "fig"};
  std::vector<std::uint8_t> all_bones(22);
  for (std::uint8_t b = 0; b < 22; ++b) all_bones[b] = b;
  const std::vector<std::uint8_t> lower(all_bones.begin(), all_bones.begin() + 11);
  const std::vector<std::uint8_t> upper(all_bones.begin() + 11, all_bones.end());

  SyntheticAnimDisc disc;
  std::set<std::string> names;
  IsoBuilder iso;
  Lcg rng{seed};
  for (std::size_t b = 0; b < kPaths.size(); ++b) {
    // Cuts the six characters of the directory and the four of the extension: /ANIM/ANIBIG.BIN has
    // 16, which leaves the 6 of ANIBIG.
    AnimBankBuilder bank(std::string(kPaths[b]).substr(6, std::string(kPaths[b]).size() - 10));
    std::vector<std::string> own;
    for (std::size_t k = 0; k < per_bank; ++k)
      own.push_back(std::string(kStems[b]) + "_" + std::to_string(k));
    if (b < 2) {
      // The first two banks get the same extra names, at least one even for a small `per_bank`.
      // With 20 per bank there are 2, so the set ends up with 6 * 20 + 2 = 122 names.
      for (std::size_t k = 0; k < std::max<std::size_t>(per_bank / 10, 1); ++k)
        own.push_back("shared_" + std::to_string(k));
    }
    for (std::size_t k = 0; k < own.size(); ++k) {
      const std::string& name = own[k];
      names.insert(name);
      // Drawn once per animation even where a case ignores it, so the seeds of later animations do
      // not depend on the kind chosen here.
      const std::uint32_t s = rng.next();
      const auto tag = static_cast<std::uint16_t>(0x100 + k % 7);
      std::vector<AnimChannel> rotations;
      switch (k % 4) {
        case 0:
          rotations.push_back(random_delta_q_fast(frames, all_bones, 3, s, tag));
          break;
        case 1: {
          std::vector<std::vector<std::array<float, 4>>> qs(frames);
          for (std::size_t f = 0; f < frames; ++f) {
            for (std::size_t i = 0; i < all_bones.size(); ++i) {
              const float a = 0.01f * static_cast<float>(f + i + k);
              // A unit quaternion for any angle, as 0.36 and 0.64 of the squared sine add up with
              // the squared cosine to 1.
              qs[f].push_back({std::sin(a) * 0.6f, 0.0f, std::sin(a) * 0.8f, std::cos(a)});
            }
          }
          rotations.push_back(raw_pose_quaternions(all_bones, qs));
          break;
        }
        case 2:
          // Alternates the width between successive uses of this case: k = 2 takes 4 bits, k = 6
          // takes 8.
          rotations.push_back(random_delta_quat(frames, all_bones, (k / 4) % 2 ? 8 : 4, s, tag));
          break;
        default:
          rotations.push_back(random_delta_q_fast(frames, lower, 2, s, tag));
          // Splits the skeleton over two channels, bones 0 to 10 and 11 to 21. Changing the seed
          // keeps the second from repeating the first one's draws.
          rotations.push_back(random_delta_single_q(frames, upper, 3, s ^ 0x5555u, 0xC016));
          break;
      }
      std::vector<std::array<float, 3>> path(frames);
      for (std::size_t f = 0; f < frames; ++f) {
        path[f] = {0.5f * static_cast<float>(f), 30.0f + static_cast<float>(f % 5),
                   -2.0f * static_cast<float>(f)};
      }
      // The multiplier scatters small k over many bits: k = 1 gives 0x379B1. The mask keeps 18
      // bits, so constant_states() stores 0 for W2.
      bank.animation(name, std::move(rotations), key_translation(path),
                     constant_states(frames, static_cast<std::uint32_t>(k * 2654435761u) & 0x3FFFFu));
    }
    iso.add_file(kPaths[b], bank.build().bytes);
  }
  disc.image = iso.build();
  // Copied from a set, so the names are sorted and each shared one appears once.
  disc.names.assign(names.begin(), names.end());
  return disc;
}

}  // namespace kovo_testkit

#include "kovo_assets/anim_scripts/bytecode.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace kovo_assets::scripts {

namespace {

constexpr std::uint32_t kLastAnimationIndex = kAnimationRecordCount - 1;  // 1143
// An animation test lists at most this many indices before its target word.
constexpr std::uint32_t kMaxTestedAnimations = 128;
// The optional modifier bytes of a blend, in the only order the console accepts them.
constexpr std::uint8_t kBlendModifiers[] = {0xF2, 0xF8, 0xEC, 0xF5, 0xF4, 0xF3};
// Second operand bytes of 0x93..0x95 that take one byte more.
constexpr std::uint8_t kLongTests[] = {0xEC, 0xF2, 0xF3, 0xF4, 0xF7, 0xF8};

error::Error address_overflow() { return error::Error::format("script address overflow"); }

// Operand fields read at offsets from an instruction's address. A field past address 0xffffffff
// is an overflow rather than a wrapped read.
class Operands {
 public:
  Operands(const Executable& exe, std::uint32_t address) : exe_(exe), address_(address) {}

  [[nodiscard]] Result<std::uint8_t> byte(std::uint64_t offset) const {
    KOVO_TRY(std::uint32_t at, field(offset));
    return exe_.byte(at);
  }
  [[nodiscard]] Result<std::uint32_t> word(std::uint64_t offset) const {
    KOVO_TRY(std::uint32_t at, field(offset));
    return exe_.word(at);
  }

 private:
  [[nodiscard]] Result<std::uint32_t> field(std::uint64_t offset) const {
    const std::uint64_t at = std::uint64_t{address_} + offset;
    if (at > std::numeric_limits<std::uint32_t>::max()) return fail(address_overflow());
    return static_cast<std::uint32_t>(at);
  }

  const Executable& exe_;
  std::uint32_t address_;
};

ClipTarget clip_for(std::span<const AnimationRecord> records, std::uint32_t index) {
  ClipTarget clip;
  clip.index = index;
  if (index < records.size() && index <= kLastAnimationIndex) {
    clip.name = records[index].name;
    clip.linked = records[index].linked;
  }
  return clip;
}

bool signed_is(std::uint32_t word, std::int32_t value) { return word == static_cast<std::uint32_t>(value); }

// ---- The operands whose length or meaning depends on their bytes, one step each; every step
// fills `ins` from its operand and returns the operand's length ----

// 0x82: a jump to the word's address; nothing falls through.
Result<std::uint32_t> jump(const Operands& o, Instruction& ins) {
  KOVO_TRY(std::uint32_t target, o.word(1));
  ins.targets.push_back(target);
  ins.falls_through = false;
  return 4u;
}

// 0x83..0x85: a marker word and a vector of three words; 0x84 and 0x85 add a target word.
Result<std::uint32_t> marker(const Operands& o, Instruction& ins) {
  KOVO_TRY(std::uint32_t marker, o.word(1));
  ins.marker = marker;
  for (std::uint32_t i = 0; i < 3; ++i) {
    KOVO_TRY(std::uint32_t w, o.word(5 + 4 * i));
    ins.vector[i] = w;
  }
  if (ins.opcode == 0x83) return 16u;
  KOVO_TRY(std::uint32_t target, o.word(17));
  ins.targets.push_back(target);
  return 20u;
}

// 0x87: two targets after four words; nothing falls through.
Result<std::uint32_t> fork(const Operands& o, Instruction& ins) {
  KOVO_TRY(std::uint32_t first, o.word(17));
  KOVO_TRY(std::uint32_t second, o.word(21));
  ins.targets = {first, second};
  ins.falls_through = false;
  return 24u;
}

// 0x89: the clip to play, after an optional -7 word; -8 and -14 name two clips instead.
Result<std::uint32_t> play(const Operands& o, std::span<const AnimationRecord> records, Instruction& ins) {
  KOVO_TRY(std::uint32_t w, o.word(1));
  std::uint32_t n = 4;
  if (signed_is(w, -7)) {
    KOVO_TRY(std::uint32_t second, o.word(5));
    w = second;
    n = 8;
  }
  if (signed_is(w, -8) || signed_is(w, -14)) {
    KOVO_TRY(std::uint32_t a, o.word(1 + n));
    KOVO_TRY(std::uint32_t b, o.word(5 + n));
    ins.clips.push_back(clip_for(records, a));
    ins.clips.push_back(clip_for(records, b));
    return n + 8;
  }
  ins.clips.push_back(clip_for(records, w));
  return n;
}

// 0x8D: a frame move, one byte longer in its 0xEE form, with an optional 0xEF trailer.
Result<std::uint32_t> frame_move(const Operands& o) {
  KOVO_TRY(std::uint8_t form, o.byte(1));
  std::uint32_t length = form == 0xEE ? 3 : 2;
  // The optional 0xEF trailer follows the count byte, at A + 1 + L, where the playback
  // compiler and the finisher walk look for it. Testing the count byte itself (A + L) would
  // leave a real trailer to be decoded as an opcode of its own. An unmapped byte there is no
  // trailer, as in the playback compiler.
  auto trailer = o.byte(std::uint64_t{length} + 1);
  if (trailer && *trailer == 0xEF) ++length;
  return length;
}

// 0x8E: a blend: its modifier bytes in their one order, the fade byte, the start frame and one
// clip more than it has modifiers.
Result<std::uint32_t> blend(const Operands& o, std::span<const AnimationRecord> records,
                            std::uint32_t address, Instruction& ins) {
  Blend blend;
  blend.address = address;
  std::uint32_t at = 1;
  for (std::uint8_t modifier : kBlendModifiers) {
    KOVO_TRY(std::uint8_t b, o.byte(at));
    if (b == modifier) {
      blend.modifiers.push_back(modifier);
      ++at;
    }
  }
  const auto m = static_cast<std::uint32_t>(blend.modifiers.size());
  KOVO_TRY(std::uint8_t fade, o.byte(1 + m));
  KOVO_TRY(std::uint32_t frame, o.word(2 + m));
  blend.fade = fade;
  blend.frame = static_cast<std::int32_t>(frame);
  for (std::uint32_t k = 0; k <= m; ++k) {
    KOVO_TRY(std::uint32_t clip, o.word(6 + m + 4 * k));
    blend.clips.push_back(clip_for(records, clip));
  }
  ins.clips = blend.clips;
  ins.blend = std::move(blend);
  return 9 + 5 * m;
}

// 0x93..0x95: a test byte after an optional 0xF1 prefix; the long tests take one byte more.
Result<std::uint32_t> test(const Operands& o) {
  KOVO_TRY(std::uint8_t p, o.byte(1));
  const std::uint32_t prefixed = p == 0xF1 ? 1 : 0;
  KOVO_TRY(std::uint8_t t, o.byte(1 + prefixed));
  const bool long_test = std::find(std::begin(kLongTests), std::end(kLongTests), t) != std::end(kLongTests);
  return 2 + prefixed + (long_test ? 1u : 0u);
}

// 0x98, 0x99: animation indices up to the first word past the last index, which is the target.
Result<std::uint32_t> animation_test(const Operands& o, Instruction& ins) {
  for (std::uint32_t i = 0; i <= kMaxTestedAnimations; ++i) {
    KOVO_TRY(std::uint32_t w, o.word(1 + 4 * i));
    if (w > kLastAnimationIndex) {
      ins.targets.push_back(w);
      return 4 * (i + 1);
    }
  }
  return fail(error::Error::format("unterminated animation-test operand"));
}

// 0x9A: a short jump by a signed byte from the next instruction; nothing falls through.
Result<std::uint32_t> short_jump(const Operands& o, std::uint32_t address, Instruction& ins) {
  KOVO_TRY(std::uint8_t b, o.byte(1));
  const auto delta = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(b)));
  ins.targets.push_back(address + 2 + delta);  // 32-bit, wraps
  ins.falls_through = false;
  return 1u;
}

// 0x9E: a kind byte after optional 0x83 and 0x84 prefixes; a kind of 0x80 or above is shorter.
Result<std::uint32_t> timed_test(const Operands& o) {
  KOVO_TRY(std::uint8_t t, o.byte(1));
  std::uint32_t n = 1;
  if (t == 0x83) {
    KOVO_TRY(std::uint8_t b, o.byte(2));
    t = b;
    n = 2;
  }
  if (t == 0x84) {
    KOVO_TRY(std::uint8_t b, o.byte(1 + n));
    t = b;
    ++n;
  }
  return t >= 0x80 ? n + 9 : n + 16;
}

// 0x8A, 0xA5 and 0xA9: a form byte that chooses among fixed lengths.
Result<std::uint32_t> by_form(const Operands& o, std::uint8_t op) {
  KOVO_TRY(std::uint8_t b, o.byte(1));
  if (op == 0x8A) return b >= 0x80 ? 3u : 1u;
  if (op == 0xA5) return b == 0xEE ? 3u : 2u;
  return b == 0xEF ? 10u : b == 0xEC ? 18u : 17u;  // 0xA9
}

// The opcodes whose operand is always as long, with its length.
struct Fixed {
  std::uint8_t opcode;
  std::uint8_t length;
};
constexpr Fixed kFixed[] = {
    {0x86, 4}, {0x88, 0}, {0x8B, 1}, {0x8C, 4}, {0x8F, 0}, {0x90, 0}, {0x91, 4},  {0x92, 3}, {0x96, 0},
    {0x97, 0}, {0x9B, 4}, {0x9C, 4}, {0x9D, 3}, {0x9F, 4}, {0xA0, 4}, {0xA1, 13}, {0xA2, 4}, {0xA3, 1},
    {0xA4, 4}, {0xA6, 3}, {0xA7, 0}, {0xA8, 9}, {0xAA, 4}, {0xAB, 4}, {0xAC, 13}, {0xAD, 3}, {0xAE, 4},
};
constexpr std::uint8_t kLastOpcode = 0xAE;
// The same by opcode from 0x81 on; kByOperand for the opcodes the steps above read.
constexpr std::uint8_t kByOperand = 0xFF;
constexpr std::array<std::uint8_t, kLastOpcode - 0x80> kFixedLength = [] {
  std::array<std::uint8_t, kLastOpcode - 0x80> out{};
  out.fill(kByOperand);
  for (const Fixed& f : kFixed) out[f.opcode - 0x81] = f.length;
  return out;
}();

// Fills `ins` from the operand of its opcode and returns the operand's length: none up to 0x80,
// the fixed length of most opcodes, the length the operand's own bytes give for the rest, and an
// error past 0xAE.
Result<std::uint32_t> read_operand(const Operands& o, std::span<const AnimationRecord> records,
                                   std::uint32_t address, Instruction& ins) {
  const std::uint8_t op = ins.opcode;
  if (op <= 0x80) return 0u;
  if (op > kLastOpcode)
    return fail(error::Error::format("illegal animation opcode {:#x} at {:#x}", op, address));
  if (const std::uint8_t fixed = kFixedLength[op - 0x81]; fixed != kByOperand) return std::uint32_t{fixed};
  switch (op) {
    case 0x81:  // the end: nothing falls through
      ins.falls_through = false;
      return 0u;
    case 0x82:
      return jump(o, ins);
    case 0x83:
    case 0x84:
    case 0x85:
      return marker(o, ins);
    case 0x87:
      return fork(o, ins);
    case 0x89:
      return play(o, records, ins);
    case 0x8D:
      return frame_move(o);
    case 0x8E:
      return blend(o, records, address, ins);
    case 0x93:
    case 0x94:
    case 0x95:
      return test(o);
    case 0x98:
    case 0x99:
      return animation_test(o, ins);
    case 0x9A:
      return short_jump(o, address, ins);
    case 0x9E:
      return timed_test(o);
    default:  // 0x8A, 0xA5, 0xA9
      return by_form(o, op);
  }
}

}  // namespace

Result<Instruction> decode(const Executable& exe, std::span<const AnimationRecord> records,
                           std::uint32_t address) {
  KOVO_TRY(std::uint8_t opcode, exe.byte(address));
  Instruction ins;
  ins.opcode = opcode;
  const Operands operands(exe, address);
  KOVO_TRY(std::uint32_t length, read_operand(operands, records, address, ins));

  if (address == std::numeric_limits<std::uint32_t>::max()) return fail(address_overflow());
  KOVO_TRY_VOID(exe.range(address + 1, length));
  const std::uint64_t next = std::uint64_t{address} + 1 + length;
  if (next > std::numeric_limits<std::uint32_t>::max()) return fail(address_overflow());
  ins.next = static_cast<std::uint32_t>(next);
  return ins;
}

Result<Registry> read_registry(const Executable& exe, RegistryOrder order) {
  Registry registry;
  for (std::uint32_t i = 0; i < kRegistryCount; ++i) {
    const std::uint32_t entry = kRegistryAddress + 8 * i;
    std::uint32_t address = 0;
    if (order == RegistryOrder::AddressFirst) {
      KOVO_TRY(std::uint32_t a, exe.word(entry));
      address = a;
    }
    KOVO_TRY(std::uint32_t name_at, exe.word(entry + 4));
    KOVO_TRY(std::string name, exe.string(name_at));
    if (order == RegistryOrder::NameFirst) {
      KOVO_TRY(std::uint32_t a, exe.word(entry));
      address = a;
    }
    registry.emplace(address, std::move(name));  // keeps the first entry of an address
  }
  return registry;
}

Result<std::vector<AnimationRecord>> read_animation_records(const Executable& exe) {
  std::vector<AnimationRecord> records;
  records.reserve(kAnimationRecordCount);
  for (std::uint32_t i = 0; i < kAnimationRecordCount; ++i) {
    const std::uint32_t record = kAnimationRecordsAddress + kAnimationRecordSize * i;
    AnimationRecord r;
    KOVO_TRY(std::uint32_t name_at, exe.word(record));
    if (name_at != 0) {
      KOVO_TRY(std::string name, exe.string(name_at));
      r.name = std::move(name);
    }
    KOVO_TRY(std::uint32_t linked, exe.word(record + 24));
    r.linked = linked != 0;
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace kovo_assets::scripts

/*
 * Gathers the bytecode reachable from two fixed roots and the gait programs, together with five
 * idle records and the animation rows they refer to. from_executable first obtains the gait data,
 * then matches the idle initializer's machine code against expected words before it uses the
 * constants in it. A worklist then decodes instructions from the roots, with the registry's
 * addresses marking where each body starts and ends. Rows from the gaits, the idle records and
 * literal clip operands meet in one set, and the touched bodies are copied last.
 */
#include "kovo_assets/motion/ordinary.hpp"

#include <bit>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

#include "kovo_assets/anim_scripts/bytecode.hpp"

namespace kovo_assets::ordinary {

namespace {

constexpr std::uint32_t kFirstFixed = 0x4574FA;
constexpr std::uint32_t kSecondFixed = 0x4574E2;
constexpr std::uint32_t kCallbackTable = 0x3E86D0;
// The largest marker reaches 0x3E86D0 + 4 * 0x3FF05E4B = 0xFFFFFFFC, the last aligned word; one
// more would wrap to address 0.
constexpr std::uint32_t kLargestMarker = 0x3FF05E4B;  // 0x3E86D0 + 4 x marker still fits 32 bits
constexpr std::uint32_t kFrameRateLiteral = 0x178B9C;
constexpr std::uint32_t kSharedRateLiteral = 0x178A64;
constexpr std::uint32_t kTableBaseHigh = 0x178CBC;
constexpr std::uint32_t kTableBaseLow = 0x178CD0;
constexpr std::size_t kInstructionLimit = 16384;

// The code that walks the table pointer through a stack slot 8 bytes at a time; the two words
// that depend on the table base are added in front.
struct Pinned {
  std::uint32_t address;
  std::uint32_t word;
};
// Four load, add 8, store steps advance the pointer. The last four entries reload it into
// registers 3, 7, 7 and 5, the p of records 1 to 4 in kIdleCode, while record 0 uses register 9
// directly. This is what justifies placing record k at base + 8k.
constexpr Pinned kPointerWalk[] = {
    {0x178BD0, 0xAFA50914}, {0x178BF4, 0x8FA60914}, {0x178C04, 0x24C60008}, {0x178C10, 0xAFA60914},
    {0x178D34, 0x8FA30914}, {0x178D40, 0x24630008}, {0x178D48, 0xAFA30914}, {0x178D88, 0x8FA40914},
    {0x178D94, 0x24840008}, {0x178D9C, 0xAFA40914}, {0x178DD4, 0x8FA40914}, {0x178DE0, 0x24840008},
    {0x178DE8, 0xAFA40914}, {0x178D10, 0x8FA30914}, {0x178D64, 0x8FA70914}, {0x178DA8, 0x8FA70914},
    {0x178DF0, 0x8FA50914},
};

// One idle record's instructions: R the row producer, S the row store, C the call, L the
// frame-rate load, D the division, M the multiplication, W the rate store, X the 8-byte load,
// Y and Z the halves of the 8-byte store; f the rate register, t the data register, p the
// pointer register, own the record's own rate literal (0: the shared one).
struct IdleCode {
  std::uint32_t own, r, s, c, l, d, m, w, f, x, y, z, t, p;
};
// Filled by position in the order of the members above, so f, the ninth value, is a register
// number among addresses. Records with own = 0 multiply by register 23, which holds the shared
// literal; the other two load their own literal into register 1.
constexpr IdleCode kIdleCode[5] = {
    {0, 0x178CA8, 0x178CB0, 0x178CAC, 0x178CB4, 0x178CC4, 0x178CC8, 0x178CCC, 23, 0x178CD4, 0x178CDC,
     0x178CE0, 3, 9},
    {0x178D00, 0x178CEC, 0x178CF4, 0x178CF0, 0x178CF8, 0x178D0C, 0x178D18, 0x178D1C, 1, 0x178D20, 0x178D28,
     0x178D30, 7, 3},
    {0x178D54, 0x178D38, 0x178D3C, 0x178D44, 0x178D4C, 0x178D60, 0x178D6C, 0x178D70, 1, 0x178D74, 0x178D7C,
     0x178D84, 8, 7},
    {0, 0x178D8C, 0x178D90, 0x178D98, 0x178DA0, 0x178DB0, 0x178DB8, 0x178DBC, 23, 0x178DC0, 0x178DC8,
     0x178DD0, 8, 7},
    {0, 0x178DD8, 0x178DDC, 0x178DE4, 0x178DEC, 0x178DF4, 0x178DF8, 0x178DFC, 23, 0x178E00, 0x178E08,
     0x178E10, 6, 5},
};

error::Error differs_at(std::uint32_t address) {
  return error::Error::format("ordinary idle initializer differs at {:#x}", address);
}

Result<IdleRecord> idle_record(const scripts::Executable& exe, std::uint32_t base, std::uint32_t k,
                               float shared_rate) {
  const IdleCode& code = kIdleCode[k];
  KOVO_TRY(const std::uint32_t producer, exe.word(code.r));
  // Accepts only ADDIU from register 0, which loads a constant. The mask leaves the destination
  // register and the immediate free.
  if ((producer & 0xFFE00000) != 0x24000000)
    return fail(error::Error::format("ordinary idle row producer differs"));
  const std::uint32_t row = producer & 0xFFFF;
  // ADDIU sign-extends its immediate, but a negative one has bit 15 set, reads here as 32768 or
  // more and is refused.
  if (row >= gait::kAnimationRows) return fail(error::Error::format("ordinary idle row is out of range"));

  // The row's store must use the register the producer wrote: 0x24050010 means row 16 in register
  // 5 and calls for the store 0xAFA50000. The row goes to sp + 0 and the rate to sp + 4, and the
  // unaligned load and store pairs then copy both as one 8-byte record.
  const Pinned words[] = {
      {code.s, 0xAFA00000 | (producer & 0x1F0000)},            // sw rt, 0(sp)
      {code.c, 0x0C0C3E94},                                    // jal 0x30FA50
      {code.l, 0xC4400028},                                    // lwc1 f0, 0x28(v0): the frame rate
      {code.d, 0x46160003},                                    // div.s f0, f0, f22
      {code.m, 0x46000002 | (code.f << 16)},                   // mul.s f0, f0, f<f>
      {code.w, 0xE7A00004},                                    // swc1 f0, 4(sp)
      {code.x, (code.t << 16) | 0x6BA00007},                   // ldl t, 7(sp)
      {code.x + 4, (code.t << 16) | 0x6FA00000},               // ldr t, 0(sp)
      {code.y, (code.t << 16) | (code.p << 21) | 0xB0000007},  // sdl t, 7(p)
      {code.z, (code.t << 16) | (code.p << 21) | 0xB4000000},  // sdr t, 0(p)
  };
  for (const Pinned& w : words) KOVO_TRY_VOID(expect(exe, w.address, w.word));

  // The console computes 60 / 60 x literal, which is the literal itself under either rounding.
  float rate = shared_rate;
  if (code.own != 0) {
    // Passing code.f ties the literal to the register that the checked multiplication uses.
    KOVO_TRY(rate, float_literal(exe, code.own, code.f));
  }
  if (std::isnan(rate))
    return fail(error::Error::format("ordinary idle rate requires an unproved rounding choice"));
  return IdleRecord{base + 8 * k, code.s, code.w, static_cast<std::uint16_t>(row), rate};
}

}  // namespace

// Reads a float built by LUI and MTC1. For register 22 the pair 0x3C014270, 0x4481B000 gives
// 0x4270 << 16 = 0x42700000, which is 60.0. The second word must name the same integer register as
// the first, otherwise the immediate would not be what reaches the float register.
Result<float> float_literal(const scripts::Executable& exe, std::uint32_t address, std::uint32_t reg) {
  KOVO_TRY(const std::uint32_t lui, exe.word(address));
  if ((lui & 0xFFE00000) != 0x3C000000) {
    return fail(error::Error::format("ordinary idle float producer is not a literal LUI"));
  }
  KOVO_TRY(const std::uint32_t move, exe.word(address + 4));
  if (move != ((lui & 0x1F0000) | (reg << 11) | 0x44800000)) return fail(differs_at(address + 4));
  const std::uint32_t imm = lui & 0xFFFF;
  // Keeps the literal positive and finite: 0 would be 0.0, values from 0x7F80 are infinity or NaN,
  // and from 0x8000 the sign bit is set.
  if (imm < 1 || imm > 0x7F7F) return fail(error::Error::format("ordinary idle rate literal is invalid"));
  return std::bit_cast<float>(imm << 16);
}

Result<void> expect(const scripts::Executable& exe, std::uint32_t address, std::uint32_t word) {
  KOVO_TRY(const std::uint32_t actual, exe.word(address));
  if (actual != word) return fail(differs_at(address));
  return {};
}

Result<OrdinaryPrograms> OrdinaryPrograms::from_executable(bytes::Bytes executable,
                                                           const std::optional<gait::Digest>& supported) {
  // Comes first because it performs the digest check and the structural checks on the same bytes;
  // the gait records also supply most of the roots below.
  KOVO_TRY(const gait::GaitData gaits, gait::GaitData::from_executable(executable, supported));
  KOVO_TRY(const scripts::Executable exe, scripts::Executable::make(executable, "idle programs"));
  OrdinaryPrograms out;

  // The idle records.
  KOVO_TRY(const float frame_rate, float_literal(exe, kFrameRateLiteral, 22));
  // idle_record relies on this: only with 60 / 60 = 1 is the stored rate exactly the literal,
  // whatever the rounding.
  if (frame_rate != 60.0F)
    return fail(error::Error::format("ordinary idle requires the recovered 60 Hz time base"));
  KOVO_TRY(const float shared_rate, float_literal(exe, kSharedRateLiteral, 23));
  KOVO_TRY(const std::uint32_t high, exe.word(kTableBaseHigh));
  if ((high & 0xFFFF0000) != 0x3C020000)
    return fail(error::Error::format("ordinary idle table base producer differs"));
  KOVO_TRY(const std::uint32_t low, exe.word(kTableBaseLow));
  if ((low & 0xFFFF0000) != 0x24490000)
    return fail(error::Error::format("ordinary idle table base offset differs"));
  const std::uint32_t hhhh = high & 0xFFFF;
  const std::uint32_t llll = low & 0xFFFF;
  // The low half is sign-extended as ADDIU does it. For halves 0x004C and 0x8790 the base is
  // 0x4C0000 - 0x7870 = 0x4B8790; plain concatenation would be 0x10000 too high.
  const std::uint32_t base =
      (hhhh << 16) + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(llll)));
  // The initializer forms the base a second time in register 5, the value first stored in the
  // stack slot. Both copies must have the same halves, or record 0 and the later records would
  // belong to different tables.
  KOVO_TRY_VOID(expect(exe, 0x178BC0, 0x3C050000 | hhhh));
  KOVO_TRY_VOID(expect(exe, 0x178BC8, 0x24A50000 | llll));
  for (const Pinned& w : kPointerWalk) KOVO_TRY_VOID(expect(exe, w.address, w.word));
  for (std::uint32_t k = 0; k < 5; ++k) {
    KOVO_TRY(out.idle[k], idle_record(exe, base, k, shared_rate));
  }

  // The roots.
  out.entries.push_back({Source::FirstFixed, 0, kFirstFixed});
  out.entries.push_back({Source::SecondFixed, 0, kSecondFixed});
  for (std::size_t n = 0; n < gaits.records.size(); ++n) {
    // Gaits that share a program keep separate entries here, so n still matches the gait record's
    // index; the pending set below merges the equal addresses.
    out.entries.push_back({Source::Gait, static_cast<std::uint16_t>(n), gaits.records[n].program});
  }
  std::set<std::uint16_t> rows;
  for (const gait::GaitRecord& r : gaits.records) {
    rows.insert(r.row_a);
    rows.insert(r.row_b);
  }
  for (const IdleRecord& r : out.idle) rows.insert(r.row);

  KOVO_TRY(const scripts::Registry registry,
           scripts::read_registry(exe, scripts::RegistryOrder::AddressFirst));
  std::set<std::uint32_t> pending;
  for (const Entry& e : out.entries) {
    // A root has to be the start of a registered body. Branch targets met later may lie inside
    // one.
    if (!registry.contains(e.address)) {
      return fail(error::Error::format("ordinary root is absent from the source registry"));
    }
    pending.insert(e.address);
  }

  // The walk, lowest pending address first.
  std::map<std::uint32_t, Instruction> decoded;
  std::set<std::uint32_t> touched;
  scripts::DecodeBudget budget(exe);
  while (!pending.empty()) {
    const std::uint32_t a = *pending.begin();
    pending.erase(pending.begin());
    // An address can be queued again after it was decoded, for instance by a backward branch.
    // Skipping it here is what lets loops in the bytecode end.
    if (decoded.contains(a)) continue;

    auto above = registry.upper_bound(a);
    if (above == registry.begin())
      return fail(error::Error::format("ordinary branch precedes the source registry"));
    // The body holding a starts at the greatest registered address not above it: with entries at
    // 100 and 140, a = 120 gives s = 100 and e = 140.
    const std::uint32_t s = std::prev(above)->first;
    const auto boundary = registry.upper_bound(s);
    // The registry holds no lengths, so the last registered body has no known end and cannot be
    // walked or copied.
    if (boundary == registry.end())
      return fail(error::Error::format("ordinary body has no next registry boundary"));
    const std::uint32_t e = boundary->first;

    KOVO_TRY(const scripts::Instruction ins, scripts::decode(exe, {}, a));
    if (!budget.spend(ins, a)) {
      return fail(
          error::Error::format("ordinary programs decode more than {} instruction bytes", budget.limit()));
    }
    // An instruction may end exactly at e, but its bytes may not reach into the next body.
    if (ins.next > e) return fail(error::Error::format("ordinary operand crosses a source body boundary"));
    // Looking at the two neighbours is enough because the spans already decoded do not overlap.
    // With one at 100 to 105, a branch to 103 fails the first test; an instruction at 98 that ends
    // at 101 fails the second.
    const auto after = decoded.upper_bound(a);
    if ((after != decoded.begin() && std::prev(after)->second.next > a) ||
        (after != decoded.end() && after->first < ins.next)) {
      return fail(error::Error::format("ordinary branch overlaps an instruction operand"));
    }

    Instruction out_ins{ins.targets, a, ins.next, ins.falls_through, ins.opcode, std::nullopt};
    if (ins.opcode == 0x83 || ins.opcode == 0x84 || ins.opcode == 0x85 || ins.opcode == 0x87) {
      Callback cb;
      // The operands follow the one-byte opcode directly: the marker at a + 1, then three words at
      // a + 5, a + 9 and a + 13.
      KOVO_TRY(cb.marker, exe.word(a + 1));
      // Must precede the table read below, whose address would otherwise wrap.
      if (cb.marker > kLargestMarker)
        return fail(error::Error::format("ordinary callback table address overflow"));
      for (std::uint32_t i = 0; i < 3; ++i) {
        KOVO_TRY(cb.words[i], exe.word(a + 5 + 4 * i));
      }
      KOVO_TRY(cb.table_word, exe.word(kCallbackTable + 4 * cb.marker));
      out_ins.callback = cb;
    }
    for (const scripts::ClipTarget& clip : ins.clips) {
      // An index with the top bit set is not a literal row, so it is neither range-checked nor
      // recorded.
      if (static_cast<std::int32_t>(clip.index) < 0) continue;
      if (clip.index >= gait::kAnimationRows) {
        return fail(error::Error::format("ordinary literal animation row is out of range"));
      }
      rows.insert(static_cast<std::uint16_t>(clip.index));
    }

    pending.insert(ins.targets.begin(), ins.targets.end());
    if (ins.falls_through) pending.insert(ins.next);  // also when next is e: on into the next body
    touched.insert(s);
    decoded.emplace(a, std::move(out_ins));
    // Tested after the insertion, so exactly 16384 instructions are allowed and the next one
    // fails.
    if (decoded.size() > kInstructionLimit)
      return fail(error::Error::format("ordinary static instruction limit"));
  }

  // Bodies are copied whole. Registered bodies lie one after another, so in an executable whose
  // segments do not alias one another they hold at most the file's bytes.
  std::size_t copied = 0;
  // The set yields the bodies in ascending address order, each once, even when many instructions
  // touched it.
  for (const std::uint32_t s : touched) {
    const auto boundary = registry.upper_bound(s);  // present: checked during the walk
    const std::uint32_t e = boundary->first;
    KOVO_TRY(const bytes::Bytes body, exe.range(s, e - s));
    copied += body.size();
    if (copied > executable.size())
      return fail(error::Error::format("ordinary bodies hold more bytes than the executable"));
    // The bytes are copied into a vector of their own, so the result does not depend on the
    // executable's buffer.
    out.bodies.push_back({registry.at(s), std::vector<std::uint8_t>(body.begin(), body.end()), s, e});
  }
  out.instructions.reserve(decoded.size());
  // The map is ordered by address, so instructions come out ascending. Its values are moved from,
  // and decoded is not used afterwards.
  for (auto& [address, ins] : decoded) out.instructions.push_back(std::move(ins));
  // Sorted and free of duplicates, since it comes from a set.
  out.rows.assign(rows.begin(), rows.end());
  return out;
}

Result<OrdinaryPrograms> OrdinaryPrograms::read(iso::Iso& image) {
  // Read before the disc is touched, so a malformed setting is reported first.
  KOVO_TRY(const std::optional<gait::Digest> supported, gait::supported_digest_from_env());
  return read(image, supported);
}

Result<OrdinaryPrograms> OrdinaryPrograms::read(iso::Iso& image,
                                                const std::optional<gait::Digest>& supported) {
  KOVO_TRY(const std::vector<std::uint8_t> bytes, image.read("/SKPX_408.73"));
  return from_executable(bytes, supported);
}

}  // namespace kovo_assets::ordinary

/*
 * Recovers the gait table by checking the record constructor's code word for word and then
 * simulating the block that calls it. GaitData::from_executable drives the order: digest,
 * constructor words, two construct runs, then the two row tables. Each run owns one Constructor,
 * whose registers carry values from instruction to instruction; at a call record_at_call turns the
 * argument registers into a GaitRecord. A failure at one step returns through Result, so no partly
 * filled GaitData reaches the caller.
 */
#include "kovo_assets/motion/gait.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/panic.hpp"
#include "base/text.hpp"
#include "kovo_assets/anim_scripts/mips.hpp"
#include "kovo_assets/io/sha256.hpp"

namespace kovo_assets::gait {

namespace {

constexpr std::uint32_t kConstructorAddress = 0x191410;
constexpr std::uint32_t kBlockStart = 0x163E20;
constexpr std::uint32_t kBlockEnd = 0x166F60;  // exclusive
// The block's last word, kBlockEnd - 4. The interpreter accepts a store only here, and construct
// refuses a call here because its delay slot would lie past the block.
constexpr std::uint32_t kClosingStore = 0x166F5C;
constexpr std::uint32_t kFirstRecord = 0x4B8790;
constexpr std::uint32_t kRecordSize = 40;
constexpr std::uint32_t kRateFunction = 0x30FA50;
// What kRateFunction returns. A load at offset 0x28 from it reaches 0x4DA218 + 0x28 = 0x4DA240,
// which is kFrameRate.
constexpr std::uint32_t kRateBlock = 0x4DA218;
constexpr std::uint32_t kFrameRate = 0x4DA240;
constexpr std::uint32_t kReadyFlag = 0x3D78E8;
constexpr std::uint32_t kRowClassTable = 0x43F0E8;
constexpr std::uint32_t kRowTable = 0x3D9290;

// from_executable compares these words before a run starts. That is why record_at_call may take
// the arguments straight from the registers and the constructor's own stores are never
// interpreted.
constexpr std::array<std::uint32_t, 12> kConstructorCode = {
    0xAC850000,  // sw    a1, 0(a0)
    0x0080102D,  // daddu v0, a0, zero
    0xAC860004,  // sw    a2, 4(a0)
    0xAC870008,  // sw    a3, 8(a0)
    0xAC88000C,  // sw    t0, 12(a0)
    0xAC890010,  // sw    t1, 16(a0)
    0xAC8A0014,  // sw    t2, 20(a0)
    0xE48C0018,  // swc1  f12, 24(a0)
    0xE48D001C,  // swc1  f13, 28(a0)
    0xE48E0020,  // swc1  f14, 32(a0)
    0x03E00008,  // jr    ra
    0xAC8B0024,  // sw    t3, 36(a0)   (delay slot)
};

error::Error undefined_register() {
  return error::Error::format("ordinary gait constructor reads an undefined register");
}
error::Error undefined_float() {
  return error::Error::format("ordinary gait constructor reads an undefined float");
}
error::Error row_out_of_range() {
  return error::Error::format("ordinary gait animation row is out of range");
}
error::Error unsupported_at(std::uint32_t address) {
  return error::Error::format("unsupported ordinary gait constructor instruction at {:#x}", address);
}

// The same fields of two runs, floats compared by bit pattern.
bool same_outside_position(const GaitRecord& a, const GaitRecord& b) {
  // address and call are left out because they cannot differ: record_at_call forces address to the
  // n-th slot, and the interpreter accepts no branch, so both runs meet the calls at the same
  // places. Comparing bits also tells 0.0 from -0.0, which operator== on floats would not.
  return a.program == b.program && a.row_a == b.row_a && a.row_b == b.row_b && a.word_a == b.word_a &&
         a.word_b == b.word_b && a.word_c == b.word_c &&
         std::bit_cast<std::uint32_t>(a.distance) == std::bit_cast<std::uint32_t>(b.distance) &&
         std::bit_cast<std::uint32_t>(a.float_b) == std::bit_cast<std::uint32_t>(b.float_b) &&
         std::bit_cast<std::uint32_t>(a.float_c) == std::bit_cast<std::uint32_t>(b.float_c) &&
         a.word_d == b.word_d;
}

// The record constructor's arguments at a call, checked in the order the console's registers
// are read.
Result<GaitRecord> record_at_call(const Constructor& state, std::uint32_t call, std::size_t made) {
  // Stops a call beyond the last slot before its arguments are looked at; too few calls are caught
  // at the end of construct.
  if (made >= kRecords) return fail(error::Error::format("unsupported ordinary gait constructor call"));
  KOVO_TRY(const std::uint32_t a0, state.integer(4));
  // Records must be built in memory order without gaps: the third call (made = 2) needs a0 =
  // 0x4B8790 + 80 = 0x4B87E0. The index in the vector therefore also gives the console address.
  if (a0 != kFirstRecord + kRecordSize * static_cast<std::uint32_t>(made)) {
    return fail(error::Error::format("ordinary gait record address sequence differs"));
  }
  KOVO_TRY(const std::uint32_t a1, state.integer(5));
  KOVO_TRY(const std::uint32_t a2, state.integer(6));
  // The row checks come before the casts to 16 bits below; a wider value would otherwise be cut
  // down and could pass for a valid row.
  if (a2 >= kAnimationRows) return fail(row_out_of_range());
  KOVO_TRY(const std::uint32_t a3, state.integer(7));
  if (a3 >= kAnimationRows) return fail(row_out_of_range());
  KOVO_TRY(const std::uint32_t t0, state.integer(8));
  KOVO_TRY(const std::uint32_t t1, state.integer(9));
  KOVO_TRY(const std::uint32_t t2, state.integer(10));
  std::array<float, 3> floats{};
  for (std::uint32_t i = 0; i < 3; ++i) {
    // Takes the raw register instead of calling floating(), so the bit pattern is kept and an
    // undefined argument gets the record's own message.
    const Register& f = state.float_register(12 + i);
    if (!f.defined) return fail(error::Error::format("ordinary gait record reads an undefined float"));
    floats[i] = std::bit_cast<float>(f.value);
  }
  KOVO_TRY(const std::uint32_t t3, state.integer(11));
  GaitRecord r;
  r.address = a0;
  r.call = call;
  r.program = a1;
  r.row_a = static_cast<std::uint16_t>(a2);
  r.row_b = static_cast<std::uint16_t>(a3);
  r.word_a = t0;
  r.word_b = t1;
  r.word_c = t2;
  r.distance = floats[0];
  r.float_b = floats[1];
  r.float_c = floats[2];
  r.word_d = t3;
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Digest
// ---------------------------------------------------------------------------------------------

Digest sha256(bytes::Bytes data) { return kovo_assets::sha256::digest(data); }

Result<Digest> parse_digest(std::string_view hex) {
  Digest out{};
  // The length is checked first, which keeps the highest index used below, 2 * 31 + 1 = 63, inside
  // the text.
  if (hex.size() != 64) return fail(error::Error::format("KOVO_EXE_SHA256 must be 64 hexadecimal digits"));
  for (std::size_t i = 0; i < 32; ++i) {
    const int hi = kovo_base::hex_digit(hex[2 * i]);
    const int lo = kovo_base::hex_digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return fail(error::Error::format("KOVO_EXE_SHA256 must be 64 hexadecimal digits"));
    // The first digit of a pair is the high half of the byte: "a7" gives 10 * 16 + 7 = 167.
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

Result<std::optional<Digest>> supported_digest_from_env() {
  const char* value = std::getenv("KOVO_EXE_SHA256");
  // Only an unset or empty setting means no digest. A wrong length or a stray character is an
  // error, so a mistyped setting never falls back silently to the structural checks.
  if (value == nullptr || *value == '\0') return std::optional<Digest>{};
  KOVO_TRY(Digest d, parse_digest(value));
  return std::optional<Digest>{d};
}

std::string digest_hex(const Digest& digest) {
  std::string out;
  out.reserve(64);
  // The width of 2 keeps leading zeros: byte 5 becomes "05". Without it the text could be shorter
  // than 64 digits and parse_digest would reject it.
  for (std::uint8_t b : digest) out += fmt::format("{:02x}", b);
  return out;
}

std::string digest_log_line(const GaitData& data) {
  return fmt::format("executable SHA-256 {} ({})", digest_hex(data.executable_digest),
                     data.digest_checked ? "checked against KOVO_EXE_SHA256"
                                         : "KOVO_EXE_SHA256 not set: identified by its code");
}

// ---------------------------------------------------------------------------------------------
// Arithmetic and the interpreter
// ---------------------------------------------------------------------------------------------

Result<std::uint32_t> rounded(Rounding choice, double x) {
  if (!std::isfinite(x)) return fail(error::Error::format("nonfinite ordinary gait arithmetic"));
  const float r = static_cast<float>(x);
  // A finite double can still exceed the range of a single, for example 1e39, so the narrowed
  // value needs its own check. Such an overflow fails under both rounding choices.
  if (!std::isfinite(r)) return fail(error::Error::format("nonfinite ordinary gait arithmetic"));
  std::uint32_t bits = std::bit_cast<std::uint32_t>(r);
  // Relies on the cast rounding to nearest. The sign is a separate bit, so subtracting 1 from the
  // pattern shrinks the magnitude of negative values too. For x = 0.1 the nearest single is
  // 0x3DCCCCCD, slightly too large, and the result is 0x3DCCCCCC. A zero result is never farther
  // from zero than x, so the pattern cannot wrap below 0.
  if (choice == Rounding::TowardZero && std::fabs(static_cast<double>(r)) > std::fabs(x)) --bits;
  return bits;
}

Constructor::Constructor(Rounding division, Rounding multiplication)
    : multiplication_(multiplication), division_(division) {
  ints_[0] = {true, 0};
}

void Constructor::set_integer(std::uint32_t reg, std::uint32_t value) {
  ints_[reg & 31] = {true, value};
  // Must follow the write above: register 0 reads as zero on MIPS even after an instruction names
  // it as its destination.
  ints_[0] = {true, 0};
}

Result<std::uint32_t> Constructor::integer(std::uint32_t reg) const {
  const Register& r = ints_[reg & 31];
  // Reading a register nobody has set is an error rather than a zero, so a record cannot depend on
  // state from before the block.
  if (!r.defined) return fail(undefined_register());
  return r.value;
}

Result<double> Constructor::floating(std::uint32_t reg) const {
  const Register& r = floats_[reg & 31];
  if (!r.defined) return fail(undefined_float());
  return static_cast<double>(std::bit_cast<float>(r.value));
}

// Works as a chain of exact matches on the word's fields, with failure as the last case. Each case
// reads its operands before it writes, so a word may use the same register as source and
// destination, and a failing word leaves the registers unchanged.
Result<void> Constructor::instruction(std::uint32_t address, std::uint32_t word) {
  // A floating-point instruction's fs and fd stand in rd and sa.
  const mips::Fields f = mips::fields(word);

  auto set_float = [&](std::uint32_t reg, std::uint32_t bits) { floats_[reg] = {true, bits}; };

  if (word == 0) {
    // no operation
  } else if (f.op == 0 && (word & 0x7FF) == 0x2D && f.rt == 0) {
    KOVO_TRY(const std::uint32_t v, integer(f.rs));
    ints_[f.rd] = {true, v};
  } else if (f.op == 9) {
    KOVO_TRY(const std::uint32_t v, integer(f.rs));
    ints_[f.rt] = {true, v + f.offset};
  } else if (f.op == 13) {
    KOVO_TRY(const std::uint32_t v, integer(f.rs));
    // The immediate fills only the low half without sign extension, so it can complete a constant
    // whose upper half came from the LUI case below.
    ints_[f.rt] = {true, v | f.immediate};
  } else if (f.op == 15 && f.rs == 0) {
    ints_[f.rt] = {true, f.immediate << 16};
  } else if (f.op == 17 && f.rs == 4 && (word & 0x7FF) == 0) {
    // Moves the integer's bits into the float register unchanged; no numeric conversion takes
    // place.
    KOVO_TRY(const std::uint32_t v, integer(f.rt));
    set_float(f.rd, v);
  } else if (f.op == 17 && f.rs == 16 && f.funct == 6 && f.rt == 0) {
    if (!floats_[f.rd].defined) return fail(undefined_float());
    // Copies the pattern itself, with no trip through double and no rounding.
    floats_[f.sa] = floats_[f.rd];
  } else if (f.op == 17 && f.rs == 16 && f.funct == 2) {
    KOVO_TRY(const double a, floating(f.rd));
    KOVO_TRY(const double b, floating(f.rt));
    KOVO_TRY(const std::uint32_t v, rounded(multiplication_, a * b));  // exact: 24 x 24 bits
    set_float(f.sa, v);
  } else if (f.op == 17 && f.rs == 16 && f.funct == 3) {
    KOVO_TRY(const double a, floating(f.rd));
    KOVO_TRY(const double b, floating(f.rt));
    // True for both signs of zero. Caught here so that the message names the division instead of
    // the nonfinite result it would lead to.
    if (b == 0.0) return fail(error::Error::format("ordinary gait constructor divides by zero"));
    // A double has 53 bits, more than twice the 24 of a single plus two, so for normal results
    // rounding the quotient a second time to a single gives the same answer as rounding it once.
    KOVO_TRY(const std::uint32_t v, rounded(division_, a / b));
    set_float(f.sa, v);
  } else if (f.op == 43 && address == kClosingStore) {
    // The block's last word raises the "gaits ready" flag; it must be exactly that store.
    KOVO_TRY(const std::uint32_t base, integer(f.rs));
    KOVO_TRY(const std::uint32_t value, integer(f.rt));
    if (base + f.offset != kReadyFlag || value != 1) return fail(unsupported_at(address));
  } else if (f.op == 49) {
    KOVO_TRY(const std::uint32_t base, integer(f.rs));
    if (base + f.offset != kFrameRate) return fail(unsupported_at(address));
    // The value is supplied here and not read from the executable, which is why the line above
    // admits no other address.
    set_float(f.rt, std::bit_cast<std::uint32_t>(60.0F));
  } else {
    return fail(unsupported_at(address));
  }
  // The cases write ints_ directly and may have named register 0, so it is put back to zero after
  // each accepted word.
  ints_[0] = {true, 0};
  return {};
}

Result<std::vector<GaitRecord>> construct(const scripts::Executable& executable, Rounding division) {
  Constructor state(division, Rounding::TowardZero);
  // An input the block expects to find already set. Together with an offset of 0x78E8 it gives
  // 0x3D78E8, the ready flag.
  state.set_integer(21, 0x3D0000);
  std::vector<GaitRecord> records;
  records.reserve(kRecords);
  std::uint32_t address = kBlockStart;
  while (address < kBlockEnd) {
    KOVO_TRY(const std::uint32_t word, executable.word(address));
    // Opcode 3 is JAL. Everything else runs in a straight line; the address grows by 4 or 8 on
    // each pass, so the loop must end.
    if (mips::fields(word).op != 3) {
      KOVO_TRY_VOID(state.instruction(address, word));
      address += 4;
      continue;
    }
    if (address >= kClosingStore)
      return fail(error::Error::format("ordinary gait constructor lacks a delay slot"));
    KOVO_TRY(const std::uint32_t slot, executable.word(address + 4));
    // On MIPS the word after a call executes before the callee starts. It has to run before
    // record_at_call, or an argument set in the slot would be read too early. A second call in the
    // slot fails as an unsupported instruction.
    KOVO_TRY_VOID(state.instruction(address + 4, slot));
    // The field counts words: 0x64504 << 2 = 0x191410. The upper four address bits come from the
    // call's own region and are zero for this block.
    const std::uint32_t target = mips::fields(word).target << 2;
    if (target == kConstructorAddress) {
      KOVO_TRY(GaitRecord r, record_at_call(state, address, records.size()));
      // Repeats the constructor's move of a0 into v0 (register 2), the only register it changes.
      state.set_integer(2, r.address);
      records.push_back(r);
    } else if (target == kRateFunction) {
      // The callee is not interpreted; only its return value is modelled, and the other registers
      // keep their contents across the call.
      state.set_integer(2, kRateBlock);
    } else {
      return fail(error::Error::format("unsupported ordinary gait constructor call"));
    }
    address += 8;
  }
  if (records.size() != kRecords)
    return fail(error::Error::format("ordinary gait constructor record count differs"));
  return records;
}

// ---------------------------------------------------------------------------------------------
// The whole read
// ---------------------------------------------------------------------------------------------

Result<GaitData> GaitData::from_executable(bytes::Bytes executable, const std::optional<Digest>& supported) {
  GaitData data;
  data.executable_digest = sha256(executable);
  // Stands before the executable is parsed, so a file of another build gets this message and not a
  // later structural one.
  if (supported && *supported != data.executable_digest) {
    return fail(error::Error::format("ordinary gait data requires the recovered US SKPX_408.73 executable"));
  }
  data.digest_checked = supported.has_value();
  KOVO_TRY(const scripts::Executable exe, scripts::Executable::make(executable, "gait records"));

  for (std::uint32_t i = 0; i < kConstructorCode.size(); ++i) {
    KOVO_TRY(const std::uint32_t word, exe.word(kConstructorAddress + 4 * i));
    if (word != kConstructorCode[i])
      return fail(error::Error::format("ordinary gait record constructor differs"));
  }

  KOVO_TRY(std::vector<GaitRecord> nearest, construct(exe, Rounding::Nearest));
  KOVO_TRY(const std::vector<GaitRecord> toward_zero, construct(exe, Rounding::TowardZero));
  for (std::size_t i = 0; i < std::min(nearest.size(), toward_zero.size()); ++i) {
    // A quotient such as 1/3 is 0x3EAAAAAB to nearest and 0x3EAAAAAA toward zero; if that
    // difference reached a record field, the read would fail here. Once the runs agree it does not
    // matter which one is kept.
    if (!same_outside_position(nearest[i], toward_zero[i])) {
      return fail(
          error::Error::format("ordinary gait division choices differ outside the recovered 60 Hz domain"));
    }
  }
  data.records = std::move(nearest);

  data.row_classes.reserve(kRowClasses);
  for (std::uint32_t i = 0; i < kRowClasses; ++i) {
    // Entries are 8 bytes, row first: entry 1 has its row at 0x43F0F0 and its class at 0x43F0F4.
    // Only the row is range-checked; the class is passed on as found.
    KOVO_TRY(const std::uint32_t row, exe.word(kRowClassTable + 8 * i));
    if (row >= kAnimationRows) return fail(row_out_of_range());
    KOVO_TRY(const std::uint32_t row_class, exe.word(kRowClassTable + 4 + 8 * i));
    data.row_classes.push_back({row, row_class});
  }
  data.rows.reserve(kRows);
  for (std::uint32_t i = 0; i < kRows; ++i) {
    KOVO_TRY(const std::uint32_t row, exe.word(kRowTable + 4 * i));
    // Checked as a full 32-bit word, before the cast below drops the upper half.
    if (row >= kAnimationRows) return fail(row_out_of_range());
    data.rows.push_back(static_cast<std::uint16_t>(row));
  }
  return data;
}

Result<GaitData> GaitData::read(iso::Iso& image) {
  KOVO_TRY(const std::optional<Digest> supported, supported_digest_from_env());
  return read(image, supported);
}

Result<GaitData> GaitData::read(iso::Iso& image, const std::optional<Digest>& supported) {
  // The buffer lives only until this function returns. That is enough, because GaitData holds its
  // own vectors and no view into the bytes.
  KOVO_TRY(const std::vector<std::uint8_t> bytes, image.read("/SKPX_408.73"));
  return from_executable(bytes, supported);
}

}  // namespace kovo_assets::gait

// Gait records of the console executable (/SKPX_408.73), computed by running its constructor code.
//
// The console game builds its table of walking and running gaits at start-up with a block of
// straight-line code that calls one small record constructor 108 times; the numbers exist only as
// immediate operands and single-precision arithmetic in that code. We run the block in a small
// interpreter of exactly the MIPS words it uses, twice (division rounded to nearest, then toward
// zero), and keep the records only when both runs agree.
//
//   address              content
//   0x191410             the record constructor, 12 words, compared word by word
//   0x163E20..0x166F5F   the constructing block, interpreted
//   0x4B8790 + 40n       record n in the console's memory (the constructor's first argument)
//   0x30FA50             a function the block calls; it returns 0x4DA218
//   0x4DA240             the frame-rate constant, 60.0 (the only float the block loads)
//   0x3D78E8             the flag the block's last word sets to 1
//   0x43F0E8             144 x {u32 row, u32 class}
//   0x3D9290             158 x u32 row
//
// The constructor stores its arguments into a 40-byte record:
//
//   +0 a1 program   +4 a2 row A   +8 a3 row B   +12 t0   +16 t1   +20 t2
//   +24 f12 distance   +28 f13   +32 f14   +36 t3 (stored in the return's delay slot)
//
// Identifying the build: with a supported digest given (the SHA-256 of the one supported
// executable, see supported_digest_from_env), the file's digest must equal it. Without one the
// structural checks decide: the constructor pinned word by word, every word of the block on the
// interpreter's short list, exactly 108 records at the expected addresses and both division
// choices agreeing. Either way nothing outside that list runs. The disc readers (read) take the
// supported digest from the setting KOVO_EXE_SHA256. The computed digest is returned in GaitData
// with whether it was checked, and digest_log_line gives the one information-level line the
// program logs once per process (kovo_assets prints nothing).
//
// Messages (Format errors):
//   "ordinary gait data requires the recovered US SKPX_408.73 executable"   digest differs
//   "ordinary gait record constructor differs"
//   "ordinary gait constructor lacks a delay slot"                          call at the block's last word
//   "unsupported ordinary gait constructor call"                            other target, or a 109th record
//   "ordinary gait constructor reads an undefined register"
//   "ordinary gait constructor reads an undefined float"
//   "ordinary gait record reads an undefined float"                         f12..f14 at a record call
//   "ordinary gait record address sequence differs"
//   "ordinary gait animation row is out of range"                           a row of 1144 or more
//   "ordinary gait constructor record count differs"
//   "ordinary gait constructor divides by zero"                             divisor 0.0 or -0.0
//   "nonfinite ordinary gait arithmetic"
//   "ordinary gait division choices differ outside the recovered 60 Hz domain"
//   "unsupported ordinary gait constructor instruction at {:#x}"
//   "KOVO_EXE_SHA256 must be 64 hexadecimal digits"                         a malformed setting
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/anim_scripts/executable.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::gait {

// One constructor call: the eleven arguments and where the call was.
struct GaitRecord {
  std::uint32_t address = 0;  // a0: the record's address in the console's memory
  std::uint32_t call = 0;     // address of the call instruction
  std::uint32_t program = 0;  // a1: the gait's motion program
  std::uint16_t row_a = 0;    // a2: animation row, below 1144
  std::uint16_t row_b = 0;    // a3: animation row, below 1144
  std::uint32_t word_a = 0;   // t0
  std::uint32_t word_b = 0;   // t1
  std::uint32_t word_c = 0;   // t2
  float distance = 0;         // f12: the root distance of the gait's loop
  float float_b = 0;          // f13
  float float_c = 0;          // f14
  std::uint32_t word_d = 0;   // t3

  friend bool operator==(const GaitRecord&, const GaitRecord&) = default;
};

struct RowClass {
  std::uint32_t row = 0;  // below 1144
  std::uint32_t class_ = 0;

  friend bool operator==(const RowClass&, const RowClass&) = default;
};

using Digest = std::array<std::uint8_t, 32>;

inline constexpr std::size_t kRecords = 108;
inline constexpr std::size_t kRowClasses = 144;
inline constexpr std::size_t kRows = 158;
inline constexpr std::uint32_t kAnimationRows = 1144;

struct GaitData {
  std::vector<GaitRecord> records;    // 108, in call order
  std::vector<RowClass> row_classes;  // 144
  std::vector<std::uint16_t> rows;    // 158
  Digest executable_digest{};         // SHA-256 of the whole executable file
  bool digest_checked = false;        // a supported digest was given (and matched)

  // Reads the gait data from the executable's bytes. With `supported` given the file's digest
  // must equal it (checked before anything else); without it the structural checks decide.
  [[nodiscard]] static Result<GaitData> from_executable(
      bytes::Bytes executable, const std::optional<Digest>& supported = std::nullopt);
  // Reads "/SKPX_408.73" from the disc image and calls from_executable with the digest of the
  // setting KOVO_EXE_SHA256 (supported_digest_from_env; a malformed setting fails the read with
  // its message).
  [[nodiscard]] static Result<GaitData> read(iso::Iso& image);
  // The same with the supported digest given by the caller (none: the structural checks decide).
  [[nodiscard]] static Result<GaitData> read(iso::Iso& image, const std::optional<Digest>& supported);
};

// ---------------------------------------------------------------------------------------------
// The digest of the supported build
// ---------------------------------------------------------------------------------------------

[[nodiscard]] Digest sha256(bytes::Bytes data);
// 64 hexadecimal digits (either case) into a digest; anything else fails with
// "KOVO_EXE_SHA256 must be 64 hexadecimal digits".
[[nodiscard]] Result<Digest> parse_digest(std::string_view hex);
// The setting KOVO_EXE_SHA256 from the environment: none when unset or empty, else parse_digest.
[[nodiscard]] Result<std::optional<Digest>> supported_digest_from_env();
// Lower-case hexadecimal, 64 digits, for the caller's log line.
[[nodiscard]] std::string digest_hex(const Digest& digest);
// The line the program logs once, at the information level, after its first successful read:
//   "executable SHA-256 {hex} (checked against KOVO_EXE_SHA256)"
//   "executable SHA-256 {hex} (KOVO_EXE_SHA256 not set: identified by its code)"
[[nodiscard]] std::string digest_log_line(const GaitData& data);

// ---------------------------------------------------------------------------------------------
// The interpreter
// ---------------------------------------------------------------------------------------------

enum class Rounding { Nearest, TowardZero };

// The single nearest to x; toward zero, one step closer to zero when the nearest lies farther
// from zero than x. A non-finite x or an overflow fails with "nonfinite ordinary gait arithmetic".
// Returns the single's bit pattern.
[[nodiscard]] Result<std::uint32_t> rounded(Rounding choice, double x);

struct Register {
  bool defined = false;
  std::uint32_t value = 0;  // a float register holds the single's bit pattern
};

// Register state of one run. Only integer register 0 (and 21, set by construct) start defined.
class Constructor {
 public:
  explicit Constructor(Rounding division, Rounding multiplication = Rounding::TowardZero);

  // Executes one word found at `address` (the address names the word in messages and admits the
  // block's closing store). Every word outside the short list fails.
  [[nodiscard]] Result<void> instruction(std::uint32_t address, std::uint32_t word);

  // A defined register's value, or the undefined-register error.
  [[nodiscard]] Result<std::uint32_t> integer(std::uint32_t reg) const;
  // A defined float register's single, widened exactly.
  [[nodiscard]] Result<double> floating(std::uint32_t reg) const;

  void set_integer(std::uint32_t reg, std::uint32_t value);
  [[nodiscard]] const Register& integer_register(std::uint32_t reg) const { return ints_[reg & 31]; }
  [[nodiscard]] const Register& float_register(std::uint32_t reg) const { return floats_[reg & 31]; }

 private:
  std::array<Register, 32> ints_{};
  std::array<Register, 32> floats_{};
  Rounding multiplication_;
  Rounding division_;
};

// One run of the constructing block with the given division choice (multiplication rounds toward
// zero): the 108 records in call order.
[[nodiscard]] Result<std::vector<GaitRecord>> construct(const scripts::Executable& executable,
                                                        Rounding division);

}  // namespace kovo_assets::gait

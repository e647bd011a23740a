// Ordinary motion programs of the console executable (/SKPX_408.73): the gaits and idles.
//
// The console drives a player's everyday motion with programs in the same bytecode as the move
// scripts: two fixed programs and one program per gait record. This reader walks all the code
// reachable from those roots, checks that it is well formed (every instruction inside one
// registered body, no branch into another instruction's operands), gathers every animation row it
// can play, and reads the five idle records: (animation row, playback rate) pairs that the
// executable builds at start-up in straight-line code, which is checked word by word.
//
//   address     content
//   0x4574FA    the first fixed program
//   0x4574E2    the second fixed program
//   0x3E7240    the script registry, 632 x {u32 address, u32 name address}; first entry wins
//   0x3E86D0    the callback table, u32 per marker (opcodes 0x83, 0x84, 0x85, 0x87)
//   0x178A64    the shared idle rate literal (lui + mtc1 into f23)
//   0x178B9C    the frame-rate literal, 60.0 (lui + mtc1 into f22)
//   0x178BC0..0x178E10   the idle table initialiser (see ordinary.cpp for its pinned words)
//
// Messages (Format errors) besides those of the gait reader, the executable reader and the
// bytecode decoder:
//   "ordinary idle float producer is not a literal LUI", "ordinary idle initializer differs at {:#x}",
//   "ordinary idle rate literal is invalid", "ordinary idle requires the recovered 60 Hz time base",
//   "ordinary idle table base producer differs", "ordinary idle table base offset differs",
//   "ordinary idle row producer differs", "ordinary idle row is out of range",
//   "ordinary idle rate requires an unproved rounding choice",
//   "ordinary root is absent from the source registry", "ordinary branch precedes the source registry",
//   "ordinary body has no next registry boundary", "ordinary operand crosses a source body boundary",
//   "ordinary branch overlaps an instruction operand", "ordinary callback table address overflow",
//   "ordinary literal animation row is out of range", "ordinary static instruction limit",
//   "ordinary programs decode more than {} instruction bytes" and "ordinary bodies hold more bytes
//   than the executable" (code reached through segments that map one stretch of the file many
//   times; see scripts::DecodeBudget)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kovo_assets/anim_scripts/executable.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/motion/gait.hpp"

namespace kovo_assets::ordinary {

// Where a root program comes from (the console's numbers).
enum class Source : std::uint16_t { FirstFixed = 0, SecondFixed = 1, Gait = 2 };

struct Entry {
  Source source = Source::FirstFixed;
  std::uint16_t gait_record = 0;  // the gait record's index, for Source::Gait
  std::uint32_t address = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// One registered script body the programs touch: from its registered address to the next one.
struct Body {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const Body&, const Body&) = default;
};

// The operands of a callback instruction (0x83, 0x84, 0x85, 0x87) and its table entry.
struct Callback {
  std::uint32_t marker = 0;
  std::array<std::uint32_t, 3> words{};
  std::uint32_t table_word = 0;  // the word at 0x3E86D0 + 4 x marker
  friend bool operator==(const Callback&, const Callback&) = default;
};

struct Instruction {
  std::vector<std::uint32_t> targets;  // branch targets
  std::uint32_t address = 0;
  std::uint32_t next = 0;  // address after the operands
  bool falls_through = true;
  std::uint8_t opcode = 0;
  std::optional<Callback> callback;
  friend bool operator==(const Instruction&, const Instruction&) = default;
};

struct IdleRecord {
  std::uint32_t table_address = 0;  // where the console stores the pair
  std::uint32_t row_store = 0;      // address of the instruction that stores the row
  std::uint32_t rate_store = 0;     // address of the instruction that stores the rate
  std::uint16_t row = 0;            // below 1144
  float rate = 0;
  friend bool operator==(const IdleRecord&, const IdleRecord&) = default;
};

struct OrdinaryPrograms {
  std::vector<Entry> entries;             // the two fixed programs, then one per gait record
  std::vector<Body> bodies;               // ascending by start
  std::vector<Instruction> instructions;  // ascending by address
  std::vector<std::uint16_t> rows;        // ascending, distinct
  std::array<IdleRecord, 5> idle{};

  // Reads the programs; the gait data is read first (with the supported digest, when given).
  [[nodiscard]] static Result<OrdinaryPrograms> from_executable(
      bytes::Bytes executable, const std::optional<gait::Digest>& supported = std::nullopt);
  // Reads "/SKPX_408.73" from the disc image and calls from_executable with the digest of the
  // setting KOVO_EXE_SHA256 (gait::supported_digest_from_env; a malformed setting fails the read).
  [[nodiscard]] static Result<OrdinaryPrograms> read(iso::Iso& image);
  // The same with the supported digest given by the caller (none: the structural checks decide).
  [[nodiscard]] static Result<OrdinaryPrograms> read(iso::Iso& image,
                                                     const std::optional<gait::Digest>& supported);
};

// The single that a lui at `address` and the move of its register to float register `reg` at
// address + 4 produce.
[[nodiscard]] Result<float> float_literal(const scripts::Executable& executable, std::uint32_t address,
                                          std::uint32_t reg);
// The word at `address` must be `word`.
[[nodiscard]] Result<void> expect(const scripts::Executable& executable, std::uint32_t address,
                                  std::uint32_t word);

}  // namespace kovo_assets::ordinary

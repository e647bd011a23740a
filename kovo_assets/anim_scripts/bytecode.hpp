// The console game's animation-script bytecode: one decoder shared by the move scripts, the
// finishers, the playback programs and the idle programs, and the two executable tables every
// reader of that bytecode needs (the script registry and the animation records).
//
// Tables (little-endian words at console virtual addresses):
//
//   address   record  count  fields
//   0x3E7240  8       632    registry: +0 script address, +4 address of the script's name
//   0x3DE8A0  28      1144   animation records: +0 address of the animation's name (0: unnamed),
//                            +24 non-zero when the record is linked; the other bytes are not read
//
// An instruction is one opcode byte followed by its operand bytes (see decode() in bytecode.cpp
// for the length of each opcode's operand). Failures are Format errors:
//   "illegal animation opcode {:#x} at {:#x}"   an opcode of 0xAF or above
//   "unterminated animation-test operand"       an animation test of more than 128 indices
//   "script address overflow"                   an operand running past address 0xffffffff
//   "unmapped executable address {:#x}+{}"      the opcode, an operand field or the whole operand
//                                               range outside every segment (one segment only),
//                                               after the name the view was made with, if any
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/anim_scripts/executable.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::scripts {

inline constexpr std::uint32_t kRegistryAddress = 0x3E7240;
inline constexpr std::uint32_t kRegistryCount = 632;
inline constexpr std::uint32_t kAnimationRecordsAddress = 0x3DE8A0;
inline constexpr std::uint32_t kAnimationRecordSize = 28;
inline constexpr std::uint32_t kAnimationRecordCount = 1144;

// The animation index a blend or clip reference uses for "keep the current animation" (-1000).
inline constexpr std::uint32_t kKeepAnimation = static_cast<std::uint32_t>(-1000);

// Script names by start address, in address order. A script's body runs from its address to the
// next address of the registry.
using Registry = std::map<std::uint32_t, std::string>;

// One of the 1144 animation records the bytecode names animations by.
struct AnimationRecord {
  std::optional<std::string> name;  // none when unnamed
  bool linked = false;

  friend bool operator==(const AnimationRecord&, const AnimationRecord&) = default;
};

// One animation reference of an instruction.
struct ClipTarget {
  // The animation record's name; none for an index past the records, an unnamed record, or when
  // decode() was given no records.
  std::optional<std::string> name;
  // The index as written in the bytecode, kKeepAnimation included.
  std::uint32_t index = 0;
  // The record's linked flag; false past the records.
  bool linked = false;

  friend bool operator==(const ClipTarget&, const ClipTarget&) = default;
};

// The operand of a blend instruction (0x8E): cross-fade to a new animation.
struct Blend {
  std::vector<std::uint8_t> modifiers;  // in the fixed order F2 F8 EC F5 F4 F3, each at most once
  std::vector<ClipTarget> clips;        // the main animation, then one per modifier
  std::uint32_t address = 0;            // the instruction's address
  std::int32_t frame = 0;               // the frame the new animation starts at
  std::uint8_t fade = 0;                // cross-fade length in ticks, as stored

  friend bool operator==(const Blend&, const Blend&) = default;
};

// One decoded instruction.
struct Instruction {
  std::uint8_t opcode = 0;
  std::vector<std::uint32_t> targets;  // branch targets
  std::vector<ClipTarget> clips;
  std::optional<Blend> blend;
  std::optional<std::uint32_t> marker;
  std::array<std::uint32_t, 3> vector{};  // bit patterns of three single-precision floats
  std::uint32_t next = 0;                 // address of the following instruction
  bool falls_through = true;              // execution can go on at `next`

  friend bool operator==(const Instruction&, const Instruction&) = default;
};

// Decodes the instruction at `address`. `records` may be empty: clip targets then carry no names.
[[nodiscard]] Result<Instruction> decode(const Executable& exe, std::span<const AnimationRecord> records,
                                         std::uint32_t address);

// The instruction bytes one read of the executable may decode in all: the file's size plus 64 KiB.
// Script bodies that do not overlap hold at most the file's bytes; only bodies that alias one
// another (segments mapping one stretch of the file at many addresses, branches into the middle
// of instructions) reach the limit, which keeps their cost to what the file holds.
class DecodeBudget {
 public:
  explicit DecodeBudget(const Executable& exe) : limit_(exe.file().size() + (std::size_t{64} << 10)) {}
  // Counts the bytes of an instruction decoded at `address`; false once the total passes the limit.
  [[nodiscard]] bool spend(const Instruction& ins, std::uint32_t address) {
    used_ += std::size_t{ins.next - address};
    return used_ <= limit_;
  }
  [[nodiscard]] std::size_t limit() const { return limit_; }

 private:
  std::size_t limit_;
  std::size_t used_ = 0;
};

// The registry; the first entry of an address wins. The move-script reader reads each entry's
// name before its address, the finisher reader the address first: the order only decides which
// unreadable word is reported.
enum class RegistryOrder { NameFirst, AddressFirst };
[[nodiscard]] Result<Registry> read_registry(const Executable& exe, RegistryOrder order);

// The 1144 animation records, in index order.
[[nodiscard]] Result<std::vector<AnimationRecord>> read_animation_records(const Executable& exe);

}  // namespace kovo_assets::scripts

// Motion programs of the console game's main executable (/SKPX_408.73).
//
// Much of the game's motion data lives in the executable rather than in a data file: move-script
// tables and their names, animation records, script bytecode, gait constructor code, idle
// programs, default record tables and the system font. Every reader of that data goes through
// `Executable`, which turns the console's virtual addresses (the ones the executable's own
// pointers and tables hold) into bytes of the file.
//
// The readers built on it: kovo_assets/anim_scripts/bytecode.hpp (the script bytecode decoder, the
// registry and the animation records), kovo_assets/anim_scripts/move_scripts.hpp (layup, dunk and trick
// scripts and their slot tables), kovo_assets/anim_scripts/finishers.hpp, kovo_assets/motion/overlays.hpp
// (move names) and kovo_assets/motion/playback.hpp (playback programs).
//
// The executable is an ELF file for the console's 32-bit little-endian MIPS processor. Fields read
// (little-endian, offsets into the file):
//
//   offset  size  field                          rule
//   0       4     magic 7F 45 4C 46              must match
//   4       1     class                          1 (32-bit)
//   5       1     data                           1 (little-endian)
//   18      2     machine                        8 (MIPS)
//   28      4     program header table offset
//   42      2     program header entry size      at least 32
//   44      2     program header count           at most 128
//
// Each program header (offsets into the entry):
//
//   +0   4  type         1 = loadable; every other type is skipped without reading further
//   +4   4  file offset
//   +8   4  virtual address
//   +16  4  file size    (the memory size is not read: memory-only tails are unmapped)
//
// All failures are Format errors with fixed messages:
//   "expected little-endian ELF32 MIPS executable"  wrong magic, class, data or machine
//   "truncated ELF"                                 a header field past the end of the file
//   "invalid ELF program headers"                   entry size below 32 or more than 128 entries
//   "ELF segment past end of file"                  a loadable segment's bytes leave the file
//   "ELF has no load segments"
//   "unmapped executable address {:#x}+{}"          no one segment holds the bytes read; after
//                                                   "{reading}: " when make() was told what the
//                                                   reader reads ("move names: unmapped ...")
//   "string address overflow"                       a string runs past address 0xffffffff
//   "invalid executable string"                     a string's bytes are not UTF-8
//   "unterminated executable string"                512 bytes without a zero byte
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::scripts {

// ---------------------------------------------------------------------------------------------
// The executable, read by virtual address
// ---------------------------------------------------------------------------------------------

// One loadable segment: `size` bytes of the file from `file_offset` appear at `virtual_address`.
// file_offset + size never exceeds the file length.
struct Segment {
  std::uint64_t file_offset = 0;
  std::uint32_t virtual_address = 0;
  std::uint64_t size = 0;

  friend bool operator==(const Segment&, const Segment&) = default;
};

// A view of the executable by virtual address.
//
// Lifetime: the view borrows the bytes given to make() and copies nothing; the caller keeps them
// alive, unmoved and unchanged, for as long as the view (or any copy of it, or any span returned
// by range()) is used. The view itself is never modified after make().
//
// Address lookup: the segments are scanned in program-header order and the first one that holds
// all n bytes [A, A + n) decides; bytes that straddle two segments are unmapped even when the
// segments are adjacent. Lookups are a linear scan; nothing is cached.
class Executable {
 public:
  // Checks the ELF header and collects the loadable segments (at least one). `reading` names the
  // table or file the caller reads through the view ("move names", "idle programs"), so that a
  // read of a missing part says which; it is kept as given (a literal) and may be empty.
  [[nodiscard]] static Result<Executable> make(bytes::Bytes bytes, std::string_view reading = {});

  // The byte at a virtual address.
  [[nodiscard]] Result<std::uint8_t> byte(std::uint32_t address) const;
  // The little-endian word at a virtual address; all four bytes lie in one segment.
  [[nodiscard]] Result<std::uint32_t> word(std::uint32_t address) const;
  // The NUL-terminated UTF-8 string at a virtual address, without its NUL; at most 511 bytes.
  // Each byte is looked up on its own, so one string may run on from one segment into the next.
  [[nodiscard]] Result<std::string> string(std::uint32_t address) const;
  // The `length` bytes at a virtual address, borrowed from the file; all in one segment. A length
  // of 0 succeeds anywhere from a segment's start to its end address.
  [[nodiscard]] Result<bytes::Bytes> range(std::uint32_t address, std::size_t length) const;

  // The loadable segments in program-header order.
  [[nodiscard]] const std::vector<Segment>& segments() const { return segments_; }
  // The whole file, as given to make().
  [[nodiscard]] bytes::Bytes file() const { return file_; }

 private:
  Executable(bytes::Bytes file, std::vector<Segment> segments, std::string_view reading)
      : file_(file), segments_(std::move(segments)), reading_(reading) {}

  bytes::Bytes file_;
  std::vector<Segment> segments_;
  std::string_view reading_;
};

// One-shot reads: each call parses the executable afresh with Executable::make and fails with
// its error when the header is bad.

// A copy of `length` bytes at a virtual address, all in one segment (the system font, ...);
// `reading` as for Executable::make.
[[nodiscard]] Result<std::vector<std::uint8_t>> executable_bytes(bytes::Bytes bytes, std::uint32_t address,
                                                                 std::size_t length,
                                                                 std::string_view reading = {});
// `count` little-endian words at address, address + 4, ... (the address wraps at 32 bits). The
// first word that cannot be read ends the call with its error.
[[nodiscard]] Result<std::vector<std::uint32_t>> executable_words(bytes::Bytes bytes, std::uint32_t address,
                                                                  std::uint32_t count);

// Little-endian reads at a file offset (not a virtual address), as the header is read; a read
// past the end of the file fails with "truncated ELF".
[[nodiscard]] Result<std::uint16_t> u16_at(bytes::Bytes bytes, std::size_t offset);
[[nodiscard]] Result<std::uint32_t> u32_at(bytes::Bytes bytes, std::size_t offset);

}  // namespace kovo_assets::scripts

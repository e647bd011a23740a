/*
 * Parses just enough of the ELF header and program headers to map virtual addresses to file bytes,
 * then serves bounds-checked reads through that map. Executable::make does all the header checking
 * and builds the segment list; afterwards range() is the one place where an address is translated,
 * with byte() and word() calling it and string() going through byte(). The two one-shot functions
 * build a temporary view, read through it and return vectors that own their data, so their results
 * do not depend on the input buffer.
 */
#include "kovo_assets/anim_scripts/executable.hpp"

#include <algorithm>
#include <string_view>

#include "base/text.hpp"

namespace kovo_assets::scripts {

// ---------------------------------------------------------------------------------------------
// The executable, read by virtual address
// ---------------------------------------------------------------------------------------------

namespace {

constexpr std::uint8_t kElfMagic[4] = {0x7F, 0x45, 0x4C, 0x46};
constexpr std::uint16_t kMachineMips = 8;
constexpr std::uint32_t kLoadable = 1;
constexpr std::uint16_t kMinEntrySize = 32;
constexpr std::uint16_t kMaxEntries = 128;
// A string longer than this is taken for a wrong address rather than read on without bound.
constexpr std::uint32_t kMaxStringBytes = 512;

error::Error not_an_executable() {
  return error::Error::format("expected little-endian ELF32 MIPS executable");
}
error::Error truncated() { return error::Error::format("truncated ELF"); }

// True when `n` bytes at `offset` lie inside a buffer of `size` bytes, without overflow.
bool fits(std::size_t size, std::size_t offset, std::size_t n) {
  // Testing offset first keeps size - offset from wrapping; the plainer offset + n <= size could
  // overflow and accept a bad read.
  return offset <= size && n <= size - offset;
}

}  // namespace

Result<std::uint16_t> u16_at(bytes::Bytes bytes, std::size_t offset) {
  if (!fits(bytes.size(), offset, 2)) return fail(truncated());
  return bytes::load_u16_le(bytes.data() + offset);
}

Result<std::uint32_t> u32_at(bytes::Bytes bytes, std::size_t offset) {
  if (!fits(bytes.size(), offset, 4)) return fail(truncated());
  return bytes::load_u32_le(bytes.data() + offset);
}

Result<Executable> Executable::make(bytes::Bytes bytes, std::string_view reading) {
  // The size test comes first because the later operands read bytes 0 to 5. A file shorter than
  // that is reported as the wrong format, not as truncated.
  if (bytes.size() < 6 || !std::equal(std::begin(kElfMagic), std::end(kElfMagic), bytes.begin()) ||
      bytes[4] != 1 || bytes[5] != 1) {
    return fail(not_an_executable());
  }
  if (bytes.size() < 20) return fail(truncated());
  KOVO_TRY(std::uint16_t machine, u16_at(bytes, 18));
  if (machine != kMachineMips) return fail(not_an_executable());
  // 44 bytes reach the end of the entry size at 42; the count at 44 relies on the check inside
  // u16_at, so a 45-byte file still fails as truncated.
  if (bytes.size() < 44) return fail(truncated());

  KOVO_TRY(std::uint32_t table, u32_at(bytes, 28));
  KOVO_TRY(std::uint16_t entry_size, u16_at(bytes, 42));
  KOVO_TRY(std::uint16_t count, u16_at(bytes, 44));
  if (entry_size < kMinEntrySize || count > kMaxEntries) {
    return fail(error::Error::format("invalid ELF program headers"));
  }

  std::vector<Segment> segments;
  for (std::size_t i = 0; i < count; ++i) {
    // At most 0xffffffff + 127 * 0xffff: no overflow in size_t (64-bit) or in the u64 sums below.
    const std::size_t entry = static_cast<std::size_t>(table) + i * entry_size;
    KOVO_TRY(std::uint32_t type, u32_at(bytes, entry));
    if (type != kLoadable) continue;
    KOVO_TRY(std::uint32_t file_offset, u32_at(bytes, entry + 4));
    KOVO_TRY(std::uint32_t virtual_address, u32_at(bytes, entry + 8));
    KOVO_TRY(std::uint32_t file_size, u32_at(bytes, entry + 16));
    // The sum is taken in 64 bits: offset 0xFFFFFFFF with size 2 would wrap to 1 in 32 bits and
    // pass. range() builds its subspan on the strength of this check.
    if (std::uint64_t{file_offset} + file_size > bytes.size()) {
      return fail(error::Error::format("ELF segment past end of file"));
    }
    segments.push_back(Segment{file_offset, virtual_address, file_size});
  }
  if (segments.empty()) return fail(error::Error::format("ELF has no load segments"));
  return Executable(bytes, std::move(segments), reading);
}

Result<bytes::Bytes> Executable::range(std::uint32_t address, std::size_t length) const {
  for (const Segment& s : segments_) {
    if (s.virtual_address > address) continue;
    const std::uint64_t delta = address - s.virtual_address;
    // For a segment at 0x1000 of size 0x20, address 0x101C gives delta 0x1C, so length 4 fits and
    // length 5 moves on to the next segment. Testing delta first keeps the subtraction from
    // wrapping.
    if (delta <= s.size && length <= s.size - delta) {
      // Inside the file: make() checked file_offset + size against its length.
      return file_.subspan(static_cast<std::size_t>(s.file_offset + delta), length);
    }
  }
  if (reading_.empty())
    return fail(error::Error::format("unmapped executable address {:#x}+{}", address, length));
  return fail(error::Error::format("{}: unmapped executable address {:#x}+{}", reading_, address, length));
}

Result<std::uint8_t> Executable::byte(std::uint32_t address) const {
  KOVO_TRY(bytes::Bytes b, range(address, 1));
  return b[0];
}

Result<std::uint32_t> Executable::word(std::uint32_t address) const {
  KOVO_TRY(bytes::Bytes b, range(address, 4));
  return bytes::load_u32_le(b.data());
}

Result<std::string> Executable::string(std::uint32_t address) const {
  std::string text;
  for (std::uint32_t i = 0; i < kMaxStringBytes; ++i) {
    // Stops before address + i would wrap to 0 and carry on reading at the bottom of the address
    // space.
    if (i > UINT32_MAX - address) return fail(error::Error::format("string address overflow"));
    KOVO_TRY(std::uint8_t b, byte(address + i));
    if (b == 0) {
      // Validity is judged once the whole text is collected, since a multi-byte character is
      // incomplete while its bytes are still arriving.
      if (!kovo_base::utf8_valid(text)) return fail(error::Error::format("invalid executable string"));
      return text;
    }
    text += static_cast<char>(b);
  }
  return fail(error::Error::format("unterminated executable string"));
}

Result<std::vector<std::uint8_t>> executable_bytes(bytes::Bytes bytes, std::uint32_t address,
                                                   std::size_t length, std::string_view reading) {
  KOVO_TRY(Executable exe, Executable::make(bytes, reading));
  KOVO_TRY(bytes::Bytes b, exe.range(address, length));
  return std::vector<std::uint8_t>(b.begin(), b.end());
}

Result<std::vector<std::uint32_t>> executable_words(bytes::Bytes bytes, std::uint32_t address,
                                                    std::uint32_t count) {
  KOVO_TRY(Executable exe, Executable::make(bytes));
  std::vector<std::uint32_t> words;
  // Every word read comes out of the file, so the file bounds how much is worth reserving.
  words.reserve(std::min<std::size_t>(count, bytes.size() / 4));
  for (std::uint32_t i = 0; i < count; ++i) {
    KOVO_TRY(std::uint32_t w, exe.word(address + 4u * i));  // 32-bit arithmetic, wraps
    words.push_back(w);
  }
  return words;
}

}  // namespace kovo_assets::scripts

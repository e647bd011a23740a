#include "kovo_assets/models/qwml/object.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace kovo_assets::qwml {

namespace {

constexpr std::array<std::uint8_t, 6> kIdent = {0x7F, 'E', 'L', 'F', 1, 1};
constexpr std::uint16_t kSectionHeaderSize = 40;
constexpr std::uint16_t kMaxSections = 256;
constexpr std::uint32_t kProgramData = 1;
constexpr std::uint32_t kSymbolTable = 2;
constexpr std::uint32_t kRelocations = 9;
constexpr std::size_t kSymbolSize = 16;
constexpr std::size_t kRelocationSize = 8;
// Symbols may share the bytes of their names (many naming one string, or names that are tails of
// one long string), but each symbol keeps its own copy: more stored name bytes than this in all
// (a compiled object stores each name once) are taken for a crafted object.
constexpr std::size_t kNameBytesPerObjectByte = 2;
constexpr std::size_t kNameBytesFloor = std::size_t{64} << 10;

// The six words of a section header that are read; lives only while the object is read.
struct Sh {
  std::uint32_t name = 0;
  std::uint32_t type = 0;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::uint32_t link = 0;
  std::uint32_t info = 0;
};

Result<Sh> section_header(bytes::Bytes in, std::size_t at) {
  Sh sh;
  KOVO_TRY(sh.name, bytes::u32_le(in, at));
  KOVO_TRY(sh.type, bytes::u32_le(in, at + 4));
  KOVO_TRY(sh.offset, bytes::u32_le(in, at + 16));
  KOVO_TRY(sh.size, bytes::u32_le(in, at + 20));
  KOVO_TRY(sh.link, bytes::u32_le(in, at + 24));
  KOVO_TRY(sh.info, bytes::u32_le(in, at + 28));
  return sh;
}

// Whether the NUL-terminated name at `offset` is exactly `want`; a name that cannot be read
// (past the end, or no NUL before it) is no match.
bool name_is(bytes::Bytes in, std::uint64_t offset, std::string_view want) {
  if (offset >= in.size()) return false;
  const auto rest = in.subspan(static_cast<std::size_t>(offset));
  const auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
  if (nul == rest.end()) return false;
  const auto length = static_cast<std::size_t>(nul - rest.begin());
  return length == want.size() && std::equal(want.begin(), want.end(), rest.begin());
}

}  // namespace

Result<bytes::Bytes> Strings::at(std::size_t offset) {
  const std::size_t size = buffer_.size();
  if (offset > size) return fail(error::Error::format("string at {:#x} past end", offset));
  std::size_t end = size;
  auto next = runs_.upper_bound(offset);
  if (next != runs_.begin() && offset <= std::prev(next)->second) {
    end = std::prev(next)->second;
  } else {
    // Scan up to the next known run; reaching it, this run ends where that one does.
    const std::size_t limit = next == runs_.end() ? size : next->first;
    const auto from = buffer_.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto nul = std::find(from, buffer_.begin() + static_cast<std::ptrdiff_t>(limit), std::uint8_t{0});
    if (nul != buffer_.begin() + static_cast<std::ptrdiff_t>(limit)) {
      end = static_cast<std::size_t>(nul - buffer_.begin());
    } else if (next != runs_.end()) {
      end = next->second;
      runs_.erase(next);
    }
    runs_.emplace(offset, end);
  }
  if (end == size) return fail(error::Error::format("unterminated string at {:#x}", offset));
  return buffer_.subspan(offset, end - offset);
}

Result<Object> Object::read(bytes::Bytes in) {
  KOVO_TRY(auto ident, bytes::range(in, 0, kIdent.size()));
  if (!std::equal(kIdent.begin(), kIdent.end(), ident.begin())) {
    return fail(error::Error::format("not a 32-bit little-endian ELF object"));
  }

  KOVO_TRY(const std::uint32_t table, bytes::u32_le(in, 0x20));
  KOVO_TRY(const std::uint16_t entry_size, bytes::u16_le(in, 0x2E));
  KOVO_TRY(const std::uint16_t count, bytes::u16_le(in, 0x30));
  KOVO_TRY(const std::uint16_t names_index, bytes::u16_le(in, 0x32));
  if (entry_size != kSectionHeaderSize || count > kMaxSections || names_index >= count) {
    return fail(error::Error::format("unexpected ELF section header layout"));
  }

  std::vector<Sh> sections;
  sections.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    KOVO_TRY(Sh sh, section_header(in, std::size_t{table} + kSectionHeaderSize * i));
    sections.push_back(sh);
  }

  Object object;
  const std::uint64_t names_base = sections[names_index].offset;
  const auto data_header = std::find_if(sections.begin(), sections.end(), [&](const Sh& sh) {
    return sh.type == kProgramData && name_is(in, names_base + sh.name, ".data");
  });
  if (data_header == sections.end()) return fail(error::Error::format("ELF object has no .data section"));
  object.data_section = static_cast<std::uint16_t>(data_header - sections.begin());
  KOVO_TRY(object.data, bytes::range(in, data_header->offset, data_header->size));

  // Tables that do not overlap hold at most one entry per 16 bytes of the object, and relocation
  // tables one per 8: headers that list one table many times would have us keep it once per
  // header.
  const std::size_t name_budget = kNameBytesPerObjectByte * in.size() + kNameBytesFloor;
  std::size_t name_bytes = 0;
  Strings texts(in);
  for (const Sh& sh : sections) {
    if (sh.type != kSymbolTable) continue;
    if (sh.link >= count) return fail(error::Error::format("symbol table without strings"));
    const std::uint64_t strings = sections[sh.link].offset;
    for (std::size_t k = 0; k < sh.size / kSymbolSize; ++k) {
      const std::size_t at = std::size_t{sh.offset} + kSymbolSize * k;
      KOVO_TRY(const std::uint32_t name, bytes::u32_le(in, at));
      KOVO_TRY(const bytes::Bytes stored, texts.at(static_cast<std::size_t>(strings + name)));
      name_bytes += stored.size();
      if (name_bytes > name_budget) {
        return fail(error::Error::format("symbol names hold more than {} bytes", name_budget));
      }
      Symbol symbol;
      symbol.name = bytes::latin1(stored);
      KOVO_TRY(symbol.value, bytes::u32_le(in, at + 4));
      KOVO_TRY(symbol.section, bytes::u16_le(in, at + 14));
      object.symbols.push_back(std::move(symbol));
      if (object.symbols.size() > in.size() / kSymbolSize)
        return fail(error::Error::format("symbol tables overlap"));
    }
  }

  std::size_t relocations = 0;
  for (const Sh& sh : sections) {
    if (sh.type != kRelocations || sh.info != object.data_section) continue;
    for (std::size_t k = 0; k < sh.size / kRelocationSize; ++k) {
      const std::size_t at = std::size_t{sh.offset} + kRelocationSize * k;
      KOVO_TRY(const std::uint32_t location, bytes::u32_le(in, at));
      KOVO_TRY(const std::uint32_t info, bytes::u32_le(in, at + 4));
      if (++relocations > in.size() / kRelocationSize)
        return fail(error::Error::format("relocation tables overlap"));
      const std::uint32_t index = info >> 8;
      if (index >= object.symbols.size())
        return fail(error::Error::format("relocation names a missing symbol"));
      const Symbol& symbol = object.symbols[index];
      if (symbol.section == object.data_section) {
        // The stored word is the addend; the pointer's target is addend + symbol value, mod 2^32.
        KOVO_TRY(const std::uint32_t addend, bytes::u32_le(object.data, location));
        object.pointers[location] = addend + symbol.value;
      } else if (symbol.section == 0) {
        object.externals[location] = index;
      }
    }
  }
  return object;
}

}  // namespace kovo_assets::qwml

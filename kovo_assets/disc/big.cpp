/*
 * Reads the member table of a BIG archive and hands out members by name or entry. table() does the
 * parsing and range checking; read_index() feeds it the leading bytes of a file on disc, while
 * Big::parse() feeds it a whole archive in memory. Both pass the full archive length, so members
 * are judged against it even when only the table was read. Big::get() finds an entry and leaves
 * the slicing to bytes().
 */
#include "kovo_assets/disc/big.hpp"

#include <algorithm>
#include <optional>

#include "base/panic.hpp"
#include "base/text.hpp"
#include "kovo_assets/disc/iso.hpp"

namespace kovo_assets::big {

namespace {

constexpr std::size_t kTableStart = 16;
constexpr std::size_t kMinEntry = 9;  // offset, size and the name's NUL

bool is_big_magic(bytes::Bytes m) {
  return m[0] == 'B' && m[1] == 'I' && m[2] == 'G' && (m[3] == '4' || m[3] == 'F' || m[3] == 'H');
}

}  // namespace

Result<std::vector<BigEntry>> table(bytes::Bytes header, std::uint64_t archive_size) {
  KOVO_TRY(auto magic, bytes::range(header, 0, 4));
  if (!is_big_magic(magic)) {
    return fail(error::Error::format("not a BIG archive (magic {})", kovo_base::hex_list(magic)));
  }
  KOVO_TRY(std::uint32_t count, bytes::u32_be(header, 8));
  // Limits the reserve below to what the header could hold: 900 bytes allow at most 100 entries.
  if (count > header.size() / kMinEntry) {
    return fail(error::Error::format("BIG entry count {} too large for {} bytes", count, header.size()));
  }

  std::vector<BigEntry> entries;
  entries.reserve(count);
  std::size_t pos = kTableStart;
  for (std::uint32_t i = 0; i < count; ++i) {
    KOVO_TRY(std::uint32_t offset, bytes::u32_be(header, pos));
    KOVO_TRY(std::uint32_t size, bytes::u32_be(header, pos + 4));
    // The name's length in bytes on the disc, not in UTF-8: find its NUL to step past it.
    const std::size_t name_at = pos + 8;
    KOVO_TRY(std::string name, bytes::cstr(header, name_at));
    const auto nul = std::find(header.begin() + static_cast<std::ptrdiff_t>(name_at), header.end(), 0);
    // For an entry at 16 named "ab.c", the name starts at 24, its NUL is at 28 and the next entry
    // starts at 29.
    pos = static_cast<std::size_t>(nul - header.begin()) + 1;

    // Both fields are 32-bit, so their sum cannot overflow 64 bits.
    if (std::uint64_t{offset} + size > archive_size) {
      return fail(
          error::Error::format("BIG entry {} lies outside the archive", kovo_base::debug_quote(name)));
    }
    entries.push_back(BigEntry{std::move(name), offset, size});
  }
  return entries;
}

Result<std::vector<BigEntry>> read_index(iso::Iso& iso, std::string_view path) {
  const std::optional<iso::IsoFile> file = iso.stat(path);
  if (!file) return fail(error::Error::not_found(std::string(path)));
  // The header length sits in the first 16 bytes; a file too short to hold it fails on that read.
  KOVO_TRY(auto head, iso.read_range(path, 0, std::min<std::uint64_t>(kTableStart, file->size)));
  KOVO_TRY(std::uint32_t header_length, bytes::u32_be(head, 12));
  // A declared length beyond the file is cut to the file's size; one shorter than the table makes
  // table() fail on the missing bytes.
  KOVO_TRY(auto header, iso.read_range(path, 0, std::min<std::uint64_t>(header_length, file->size)));
  return table(header, file->size);
}

Result<Big> Big::parse(bytes::Bytes archive) {
  KOVO_TRY(auto entries, table(archive, archive.size()));
  return Big(archive, std::move(entries));
}

Result<bytes::Bytes> Big::get(std::string_view name) const {
  for (const BigEntry& e : entries_) {
    if (kovo_base::equal_ignoring_ascii_case(e.name, name)) return bytes(e);
  }
  return fail(error::Error::not_found(std::string(name)));
}

bytes::Bytes Big::bytes(const BigEntry& entry) const {
  // BigEntry is a plain struct that anyone can fill in, so the range is checked again, in 64 bits
  // to keep the sum from wrapping.
  kovo_base::ensure(std::uint64_t{entry.offset} + entry.size <= archive_.size(),
                    "BIG entry does not belong to this archive");
  return archive_.subspan(entry.offset, entry.size);
}

}  // namespace kovo_assets::big

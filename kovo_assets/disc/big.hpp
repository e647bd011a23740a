// BIG archives: a table of named members followed by the members' bytes (player and court model
// archives such as /XF/XF000001, front-end art, speech banks). All numbers big-endian:
//
//   0    4   magic "BIG4", "BIGF" or "BIGH"
//   4    4   total archive size (not read)
//   8    4   entry count, u32 BE
//   12   4   header length: the table ends before this offset (read only by read_index)
//   16   ... entries, one after another:
//              0  4  member offset from the start of the archive, u32 BE
//              4  4  member size, u32 BE
//              8  n  member name, NUL-terminated single-byte text
//
// An entry takes 9 bytes plus its name. Duplicate names are kept; lookups find the first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::iso {
class Iso;
}

namespace kovo_assets::big {

struct BigEntry {
  std::string name;
  std::uint32_t offset = 0;  // from the start of the archive
  std::uint32_t size = 0;
  friend bool operator==(const BigEntry&, const BigEntry&) = default;
};

// --- The member table -------------------------------------------------------------------------
// table() parses the table out of `header` (which must hold at least the whole table) and checks
// every member against `archive_size`, the length of the whole archive:
//   fewer than 4 bytes       the range message for 0+4
//   wrong magic              "not a BIG archive (magic [52, 49, 46, 46])"
//   count > header / 9       "BIG entry count {} too large for {} bytes" (before any entry is read)
//   field or name cut short  the byte readers' messages
//   member past the end      "BIG entry \"name\" lies outside the archive"
[[nodiscard]] Result<std::vector<BigEntry>> table(bytes::Bytes header, std::uint64_t archive_size);

// The table of an archive left on the disc: only the first header-length bytes are read. Read
// members afterwards with iso.read_range(path, entry.offset, entry.size). A missing file is
// NotFound with `path` as written; a file shorter than 16 bytes fails on the header length.
[[nodiscard]] Result<std::vector<BigEntry>> read_index(iso::Iso& iso, std::string_view path);

// --- An archive held whole in memory ------------------------------------------------------------
// Big borrows the archive bytes: they must outlive the Big (and every span it hands out). Every
// member was checked against the length of those bytes by parse(), so get() and bytes() always
// return a slice inside the archive.
class Big {
 public:
  [[nodiscard]] static Result<Big> parse(bytes::Bytes archive);

  // The first member, in table order, whose name equals `name` ignoring ASCII letter case.
  // A missing name is NotFound carrying `name` as the caller wrote it.
  [[nodiscard]] Result<bytes::Bytes> get(std::string_view name) const;
  // The member of an entry of this archive's own list; an entry that does not fit this archive
  // is a caller's bug and throws kovo_base::Panic.
  [[nodiscard]] bytes::Bytes bytes(const BigEntry& entry) const;
  // Every entry in table order.
  [[nodiscard]] const std::vector<BigEntry>& entries() const { return entries_; }

 private:
  Big(bytes::Bytes archive, std::vector<BigEntry> entries)
      : archive_(archive), entries_(std::move(entries)) {}

  bytes::Bytes archive_;
  std::vector<BigEntry> entries_;
};

}  // namespace kovo_assets::big

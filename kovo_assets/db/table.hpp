// One database table of the console game (the .ADF files under /DATABASE, and the GameCube
// discs' tables of the same format). The header is checked once at parse; cells, strings and
// pool words are read from the kept bytes on demand.
//
// Every multi-byte number is in the table's byte order, detected from the first word:
//   0       4            field count N (1..4096); little-endian when that reading is in range,
//                        big-endian otherwise
//   4       4            record count R
//   8       4            offset of pool A (32-bit words)
//   12      4            offset of pool B (32-bit words)
//   16      4            offset of the string area
//   20      1            string shift (low three bits; the high five bits are ignored)
//   21      3            not read
//   24      ceil(N/4)    field kinds, 2 bits each, four to a byte, the first field of a byte in
//                        its top two bits
//   ..      0..3         padding to a multiple of 4
//   H       R * N * 2    the records, each N signed 16-bit cells in field order
// The pools and the string area lie anywhere from the end of the records to the end of the file.
//
// Messages (all Format):
//   "ADF field count {}"                              count outside 1..4096
//   "ADF header truncated"                            kind bytes past the end of the file
//   "ADF records end at {:#x}, pools at {:#x}/{:#x}, strings at {:#x}, file {:#x}"
//   "ADF field {} of record {} out of range ({} x {})"
//   "ADF field {} is {:?}, not {:?}"                  string() on a field that is not String
//   "ADF field {} is not a pool index"                pool_word() on a field that is no pool
//   "ADF texts add up to more than {} bytes"          a TextBudget spent (see below)
// plus the byte readers' "read of {} bytes at {:#x} past end ({:#x})", "string at {:#x} past
// end" and "unterminated string at {:#x}".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/io/error.hpp"

namespace kovo_assets::iso {
class Iso;
}

namespace kovo_assets::db {

// What a cell of a field holds. The numbers are the 2-bit codes of the kind bytes.
enum class FieldKind : std::uint8_t {
  Value = 0,   // the number itself
  String = 1,  // index into the string area (see Table::string)
  PoolA = 2,   // index of a 32-bit word in pool A
  PoolB = 3,   // index of a 32-bit word in pool B
};

// "Value", "String", "PoolA", "PoolB".
[[nodiscard]] std::string_view debug_name(FieldKind kind);

class Table;

// The texts that the readers of one table copy out, together. Cells may point anywhere in the
// string area, so records whose cells share one long text would copy it once each; a reader that
// copies the texts of every record takes them through one budget of 4 bytes per byte of the file
// plus 1 MiB. Texts that do not overlap add up to at most the string area, far below it.
class TextBudget {
 public:
  explicit TextBudget(const Table& table);
  // Takes `bytes` from the budget; fails with "ADF texts add up to more than {} bytes" when they
  // are not left.
  [[nodiscard]] Result<void> take(std::size_t bytes);

 private:
  std::size_t total_;
  std::size_t left_;
};

// A parsed table. Immutable after parsing, so any number of threads may read it at once.
class Table {
 public:
  // Reading. `read` takes the file from the disc; a disc-read failure is returned as the disc
  // reported it, a parse failure becomes Format "{path}: {shown parse error}". `parse` takes
  // the file's bytes (a roster mod's loose files, the GameCube tables).
  [[nodiscard]] static Result<Table> read(iso::Iso& iso, std::string_view path);
  [[nodiscard]] static Result<Table> parse(std::vector<std::uint8_t> bytes);

  // Lookups. A cell, string or word outside the file fails only the lookup that touches it.
  // One cell, as stored.
  [[nodiscard]] Result<std::int16_t> raw(std::size_t record, std::size_t field) const;
  // All N cells of one record, in field order.
  [[nodiscard]] Result<std::vector<std::int16_t>> record(std::size_t record) const;
  // The text a String cell points to, single-byte text turned into UTF-8; none for the cell
  // 0xFFFF, and with a string shift of 0 for any cell with its top bit set.
  [[nodiscard]] Result<std::optional<std::string>> string(std::size_t record, std::size_t field) const;
  // The same, its UTF-8 length taken from `budget` before anything is copied.
  [[nodiscard]] Result<std::optional<std::string>> string(std::size_t record, std::size_t field,
                                                          TextBudget& budget) const;
  // The single-byte text a String cell points to, borrowed from the table and not converted (two
  // texts are equal exactly when their converted forms are); none as for string().
  [[nodiscard]] Result<std::optional<std::span<const std::uint8_t>>> string_bytes(std::size_t record,
                                                                                  std::size_t field) const;
  // The word a PoolA or PoolB cell points to; none for a negative cell.
  [[nodiscard]] Result<std::optional<std::uint32_t>> pool_word(std::size_t record, std::size_t field) const;

  // The header as parsed. `kinds().size()` is the field count N.
  [[nodiscard]] const std::vector<FieldKind>& kinds() const { return kinds_; }
  [[nodiscard]] std::size_t fields() const { return kinds_.size(); }
  [[nodiscard]] std::size_t records() const { return records_; }
  [[nodiscard]] std::size_t records_at() const { return records_at_; }
  [[nodiscard]] std::size_t pool_a_at() const { return pool_a_at_; }
  [[nodiscard]] std::size_t pool_b_at() const { return pool_b_at_; }
  [[nodiscard]] std::size_t strings_at() const { return strings_at_; }
  [[nodiscard]] std::uint32_t string_shift() const { return string_shift_; }
  [[nodiscard]] bool big_endian() const { return big_endian_; }
  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  Table() = default;

  std::vector<std::uint8_t> bytes_;
  std::vector<FieldKind> kinds_;
  std::size_t records_ = 0;
  std::size_t records_at_ = 0;
  std::size_t pool_a_at_ = 0;
  std::size_t pool_b_at_ = 0;
  std::size_t strings_at_ = 0;
  std::uint32_t string_shift_ = 0;
  bool big_endian_ = false;
};

}  // namespace kovo_assets::db

/*
 * Turns the bytes of one table file into a Table and decodes its cells on request. Table::parse
 * settles the byte order, field kinds and area offsets once and then hands the bytes to the table;
 * the const lookups work from those stored values. raw() is where a cell is located and
 * range-checked, and record(), string_bytes() and pool_word() go through it. Both string() forms
 * build on string_bytes(), the second also charging a TextBudget that the caller keeps across
 * calls.
 */
#include "kovo_assets/db/table.hpp"

#include <algorithm>
#include <cstdint>

#include "kovo_assets/io/bytes.hpp"

namespace kovo_assets::db {

namespace {

constexpr std::uint32_t kMaxFields = 4096;
constexpr std::size_t kTextFactor = 4;
constexpr std::size_t kTextAllowance = std::size_t{1} << 20;

std::string kind_debug(std::optional<FieldKind> kind) {
  if (!kind) return "None";
  return fmt::format("Some({})", debug_name(*kind));
}

}  // namespace

std::string_view debug_name(FieldKind kind) {
  switch (kind) {
    case FieldKind::Value:
      return "Value";
    case FieldKind::String:
      return "String";
    case FieldKind::PoolA:
      return "PoolA";
    case FieldKind::PoolB:
      return "PoolB";
  }
  // No kind made by parse() gets here: its two-bit mask yields just the four values handled above.
  return "Value";
}

Result<Table> Table::parse(std::vector<std::uint8_t> bytes) {
  const bytes::Bytes b(bytes);
  const std::size_t length = b.size();

  KOVO_TRY(std::uint32_t first_le, bytes::u32_le(b, 0));
  // A big-endian count of 1..4096 has its nonzero bytes in the last two places, so read as
  // little-endian it is at least 65536 and the orders cannot be confused: 00 00 00 05 reads as
  // 0x05000000. A first word valid in neither order is taken as big-endian and fails the count
  // check below.
  const bool big = !(first_le >= 1 && first_le <= kMaxFields);
  auto word = [&](std::size_t at) { return big ? bytes::u32_be(b, at) : bytes::u32_le(b, at); };

  KOVO_TRY(std::uint32_t field_count, word(0));
  KOVO_TRY(std::uint32_t record_count, word(4));
  KOVO_TRY(std::uint32_t pool_a_at, word(8));
  KOVO_TRY(std::uint32_t pool_b_at, word(12));
  KOVO_TRY(std::uint32_t strings_at, word(16));
  if (field_count < 1 || field_count > kMaxFields) {
    return fail(error::Error::format("ADF field count {}", field_count));
  }

  Table t;
  t.kinds_.reserve(field_count);
  for (std::size_t i = 0; i < field_count; ++i) {
    const std::size_t at = 24 + i / 4;
    if (at >= length) return fail(error::Error::format("ADF header truncated"));
    // The first field of a byte sits highest, so the shifts run 6, 4, 2, 0: a byte 0x1B gives
    // Value, String, PoolA, PoolB.
    const unsigned shift = 6 - 2 * static_cast<unsigned>(i % 4);
    t.kinds_.push_back(static_cast<FieldKind>((b[at] >> shift) & 3));
  }

  // N is at most 4096 and R below 2^32, so these sums fit a 64-bit word with room to spare.
  const std::uint64_t kind_bytes = (std::uint64_t{field_count} + 3) / 4;
  // Rounds up to a multiple of 4. With 5 fields the kinds take 2 bytes, 24 + 2 = 26 becomes 28,
  // and 10 records then end at 28 + 10 * 5 * 2 = 128.
  const std::uint64_t records_at = (24 + kind_bytes + 3) / 4 * 4;
  const std::uint64_t records_end = records_at + std::uint64_t{record_count} * field_count * 2;
  // Passing this also proves that the records fit in the file, which raw() relies on. It checks
  // only where an area starts, so an area may begin right at the end of the file, and each lookup
  // must check its own reach.
  auto inside = [&](std::uint64_t at) { return at >= records_end && at <= length; };
  if (!inside(strings_at) || !inside(pool_a_at) || !inside(pool_b_at)) {
    return fail(
        error::Error::format("ADF records end at {:#x}, pools at {:#x}/{:#x}, strings at {:#x}, file {:#x}",
                             records_end, pool_a_at, pool_b_at, strings_at, length));
  }

  // The kind bytes start at 24, so the file reaches past byte 20 here.
  t.string_shift_ = b[20] & 7u;
  t.records_ = record_count;
  t.records_at_ = static_cast<std::size_t>(records_at);
  t.pool_a_at_ = pool_a_at;
  t.pool_b_at_ = pool_b_at;
  t.strings_at_ = strings_at;
  t.big_endian_ = big;
  t.bytes_ = std::move(bytes);
  return t;
}

// With 5 fields and records at 28, field 3 of record 2 lies at 28 + (2 * 5 + 3) * 2 = 54.
Result<std::int16_t> Table::raw(std::size_t record, std::size_t field) const {
  const std::size_t n = kinds_.size();
  if (record >= records_ || field >= n) {
    return fail(
        error::Error::format("ADF field {} of record {} out of range ({} x {})", field, record, records_, n));
  }
  // record < R and field < N, and the records end inside the file, so this cannot overflow.
  const std::size_t at = records_at_ + (record * n + field) * 2;
  auto cell = big_endian_ ? bytes::u16_be(bytes_, at) : bytes::u16_le(bytes_, at);
  return cell.map([](std::uint16_t v) { return static_cast<std::int16_t>(v); });
}

Result<std::vector<std::int16_t>> Table::record(std::size_t record) const {
  std::vector<std::int16_t> cells;
  // Check the record before reserving, so a wild record number costs nothing.
  if (record < records_) cells.reserve(kinds_.size());
  // parse() accepts no table without fields, so raw() runs at least once and reports a record
  // number out of range.
  for (std::size_t f = 0; f < kinds_.size(); ++f) {
    KOVO_TRY(std::int16_t cell, raw(record, f));
    cells.push_back(cell);
  }
  return cells;
}

// A table of 1000 bytes gets 4 * 1000 + 1048576 = 1052576 bytes. left_ starts from total_, so
// total_ must stay declared first.
TextBudget::TextBudget(const Table& table)
    : total_(kTextFactor * table.bytes().size() + kTextAllowance), left_(total_) {}

// Comparing before subtracting keeps left_ from wrapping. A refused request leaves the budget as
// it was, and one for exactly what is left succeeds.
Result<void> TextBudget::take(std::size_t bytes) {
  if (bytes > left_) return fail(error::Error::format("ADF texts add up to more than {} bytes", total_));
  left_ -= bytes;
  return {};
}

Result<std::optional<std::span<const std::uint8_t>>> Table::string_bytes(std::size_t record,
                                                                         std::size_t field) const {
  using Text = std::optional<std::span<const std::uint8_t>>;
  const std::optional<FieldKind> kind = field < kinds_.size() ? std::optional(kinds_[field]) : std::nullopt;
  // An empty kind also differs from String, so a field number past the last one stops here and is
  // reported as None.
  if (kind != FieldKind::String) {
    return fail(error::Error::format("ADF field {} is {}, not {}", field, kind_debug(kind),
                                     debug_name(FieldKind::String)));
  }
  KOVO_TRY(std::int16_t cell, raw(record, field));
  // Back to unsigned: with a nonzero shift, cells 0x8000 to 0xFFFE are large indexes, not negative
  // numbers.
  const auto c = static_cast<std::uint16_t>(cell);
  if (c == 0xFFFF) return Text();
  if (string_shift_ == 0 && c >= 0x8000) return Text();
  // Widened before shifting, so no high bits are lost. With strings at 0x200 and a shift of 2,
  // cell 0x10 points to 0x200 + 0x40 = 0x240.
  const std::size_t at = (std::size_t{c} << string_shift_) + strings_at_;
  // A position equal to the size passes, finds no NUL and is reported as unterminated.
  if (at > bytes_.size()) return fail(error::Error::format("string at {:#x} past end", at));
  const auto nul = std::find(bytes_.begin() + static_cast<std::ptrdiff_t>(at), bytes_.end(), 0);
  if (nul == bytes_.end()) return fail(error::Error::format("unterminated string at {:#x}", at));
  return Text(
      std::span<const std::uint8_t>(bytes_).subspan(at, static_cast<std::size_t>(nul - bytes_.begin()) - at));
}

Result<std::optional<std::string>> Table::string(std::size_t record, std::size_t field) const {
  KOVO_TRY(auto text, string_bytes(record, field));
  if (!text) return std::optional<std::string>();
  return std::optional<std::string>(bytes::latin1(*text));
}

Result<std::optional<std::string>> Table::string(std::size_t record, std::size_t field,
                                                 TextBudget& budget) const {
  KOVO_TRY(auto text, string_bytes(record, field));
  if (!text) return std::optional<std::string>();
  // Bytes from 0x80 up take two bytes of UTF-8.
  const auto high = static_cast<std::size_t>(
      std::count_if(text->begin(), text->end(), [](std::uint8_t b) { return b >= 0x80; }));
  // Ten bytes of which three are 0x80 or above cost 13.
  KOVO_TRY_VOID(budget.take(text->size() + high));
  return std::optional<std::string>(bytes::latin1(*text));
}

Result<std::optional<std::uint32_t>> Table::pool_word(std::size_t record, std::size_t field) const {
  const std::optional<FieldKind> kind = field < kinds_.size() ? std::optional(kinds_[field]) : std::nullopt;
  std::size_t base = 0;
  if (kind == FieldKind::PoolA) {
    base = pool_a_at_;
  } else if (kind == FieldKind::PoolB) {
    base = pool_b_at_;
  } else {
    return fail(error::Error::format("ADF field {} is not a pool index", field));
  }
  KOVO_TRY(std::int16_t cell, raw(record, field));
  if (cell < 0) return std::optional<std::uint32_t>();
  // The cell counts words, not bytes: cell 3 of a pool at 0x400 is read at 0x40C. The read itself
  // catches a word past the end of the file.
  const std::size_t at = base + static_cast<std::size_t>(cell) * 4;
  KOVO_TRY(std::uint32_t w, big_endian_ ? bytes::u32_be(bytes_, at) : bytes::u32_le(bytes_, at));
  return std::optional<std::uint32_t>(w);
}

}  // namespace kovo_assets::db

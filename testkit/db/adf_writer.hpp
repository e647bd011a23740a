// Builds database tables in the console's ADF layout (see kovo_assets/db/table.hpp) in either
// byte order, with any field kinds, a string area at any string shift and both word pools.
//
//   AdfWriter t({FieldKind::Value, FieldKind::String});
//   auto r = t.add_record();
//   t.cell(r, 0, 7).text(r, 1, "Reno");
//   std::vector<std::uint8_t> file = t.bytes();
//
// A new record holds 0 in Value fields, 0xFFFF (no text) in String fields and -1 (no word) in
// pool fields. File layout written: header, kind bytes, padding, records, pool A, pool B, strings.
// Misuse (an index out of range, a string area too big for the cells) throws std::logic_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/db/table.hpp"

namespace kovo_testkit {

class AdfWriter {
 public:
  using FieldKind = kovo_assets::db::FieldKind;

  explicit AdfWriter(std::vector<FieldKind> kinds);

  AdfWriter& big_endian(bool on = true) {
    big_endian_ = on;
    return *this;
  }
  // Strings then start at multiples of 1 << shift in the string area, and a cell holds the
  // string's offset shifted right by `shift`. The byte written at offset 20 is `shift_byte`,
  // whose high five bits the reader ignores (default: `shift` itself).
  AdfWriter& string_shift(std::uint8_t shift, std::optional<std::uint8_t> shift_byte = std::nullopt);

  std::size_t add_record();
  [[nodiscard]] std::size_t records() const { return cells_.size(); }
  [[nodiscard]] std::size_t fields() const { return kinds_.size(); }
  [[nodiscard]] const std::vector<FieldKind>& kinds() const { return kinds_; }

  // Any field: the cell as stored.
  AdfWriter& cell(std::size_t record, std::size_t field, std::int16_t value);
  // A String field: `text` (single-byte text, copied byte for byte) is added to the string area.
  AdfWriter& text(std::size_t record, std::size_t field, std::string_view text);
  // A PoolA or PoolB field: `word` is appended to that pool.
  AdfWriter& word(std::size_t record, std::size_t field, std::uint32_t word);

  // Adds a string to the area and returns the cell value that addresses it.
  std::uint16_t add_string(std::string_view text);
  // Appends a word to pool A (`FieldKind::PoolA`) or pool B and returns its index.
  std::int16_t add_word(FieldKind pool, std::uint32_t word);

  [[nodiscard]] std::vector<std::uint8_t> bytes() const;

 private:
  std::vector<FieldKind> kinds_;
  std::vector<std::vector<std::int16_t>> cells_;
  std::vector<std::uint32_t> pool_a_;
  std::vector<std::uint32_t> pool_b_;
  std::vector<std::uint8_t> strings_;
  std::uint8_t shift_ = 0;
  std::uint8_t shift_byte_ = 0;
  bool big_endian_ = false;
};

}  // namespace kovo_testkit

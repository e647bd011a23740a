/*
 * Gathers a table in memory as rows of 16-bit cells, a string area and two word pools, and lays
 * them out as a file when bytes() is called. A text or pool word is first appended to its area,
 * and the cell then stores the offset or index that came back. Byte order plays no part before
 * bytes(), but the string shift must be set before the first string, because stored offsets depend
 * on it.
 */
#include "testkit/db/adf_writer.hpp"

#include <stdexcept>

#include "testkit/bytes/writer.hpp"

namespace kovo_testkit {

AdfWriter::AdfWriter(std::vector<FieldKind> kinds) : kinds_(std::move(kinds)) {}

AdfWriter& AdfWriter::string_shift(std::uint8_t shift, std::optional<std::uint8_t> shift_byte) {
  if (shift > 7) throw std::logic_error("AdfWriter: string shift above 7");
  if (!strings_.empty()) throw std::logic_error("AdfWriter: string shift set after strings were added");
  shift_ = shift;
  shift_byte_ = shift_byte.value_or(shift);
  return *this;
}

std::size_t AdfWriter::add_record() {
  std::vector<std::int16_t> row;
  row.reserve(kinds_.size());
  // 0 would address the first text or word of its area, so an unset String or pool cell holds -1
  // instead.
  for (FieldKind k : kinds_) row.push_back(k == FieldKind::Value ? std::int16_t{0} : std::int16_t{-1});
  cells_.push_back(std::move(row));
  return cells_.size() - 1;
}

AdfWriter& AdfWriter::cell(std::size_t record, std::size_t field, std::int16_t value) {
  cells_.at(record).at(field) = value;
  return *this;
}

AdfWriter& AdfWriter::text(std::size_t record, std::size_t field, std::string_view text) {
  if (kinds_.at(field) != FieldKind::String)
    throw std::logic_error("AdfWriter: text in a field that is not String");
  // With a shift above 0 the value can pass 0x7FFF; the cast keeps its 16 bits, which bytes()
  // writes unchanged.
  return cell(record, field, static_cast<std::int16_t>(add_string(text)));
}

AdfWriter& AdfWriter::word(std::size_t record, std::size_t field, std::uint32_t word) {
  return cell(record, field, add_word(kinds_.at(field), word));
}

std::uint16_t AdfWriter::add_string(std::string_view text) {
  // The shift drops the low bits of the offset, so they must be zero. With shift 2 and 5 bytes
  // stored, three zeros are added and the string at 8 gets the value 2.
  const std::size_t align = std::size_t{1} << shift_;
  while (strings_.size() % align != 0) strings_.push_back(0);
  const std::size_t value = strings_.size() >> shift_;
  // With shift 0 a cell with its top bit set reads as "no text"; 0xFFFF always does.
  if (value >= (shift_ == 0 ? 0x8000u : 0xFFFFu)) throw std::logic_error("AdfWriter: string area too big");
  strings_.insert(strings_.end(), text.begin(), text.end());
  strings_.push_back(0);
  return static_cast<std::uint16_t>(value);
}

std::int16_t AdfWriter::add_word(FieldKind pool, std::uint32_t word) {
  std::vector<std::uint32_t>* words = pool == FieldKind::PoolA   ? &pool_a_
                                      : pool == FieldKind::PoolB ? &pool_b_
                                                                 : nullptr;
  if (words == nullptr) throw std::logic_error("AdfWriter: word in a field that is not a pool");
  // The last index is 0x7FFF, so no stored index is negative and none can be mistaken for -1.
  if (words->size() >= 0x8000) throw std::logic_error("AdfWriter: pool too big");
  words->push_back(word);
  return static_cast<std::int16_t>(words->size() - 1);
}

std::vector<std::uint8_t> AdfWriter::bytes() const {
  Writer w;
  auto u32 = [&](std::size_t v) {
    if (big_endian_) {
      w.u32_be(static_cast<std::uint32_t>(v));
    } else {
      w.u32_le(static_cast<std::uint32_t>(v));
    }
  };
  const std::size_t n = kinds_.size();
  // 24 header bytes plus the kinds at four per byte, rounded up to a multiple of 4: 101 fields
  // take 26 bytes, so the records start at 52.
  const std::size_t records_at = (24 + (n + 3) / 4 + 3) / 4 * 4;
  const std::size_t pool_a_at = records_at + cells_.size() * n * 2;
  const std::size_t pool_b_at = pool_a_at + pool_a_.size() * 4;
  const std::size_t strings_at = pool_b_at + pool_b_.size() * 4;

  u32(n);
  u32(cells_.size());
  u32(pool_a_at);
  u32(pool_b_at);
  u32(strings_at);
  w.u8(shift_byte_).fill(3);
  for (std::size_t i = 0; i < n; i += 4) {
    std::uint8_t packed = 0;
    for (std::size_t j = 0; j < 4 && i + j < n; ++j) {
      // The first field of a group takes the top two bits and the fourth the lowest two; slots
      // past the last field stay 0.
      packed = static_cast<std::uint8_t>(packed | (static_cast<unsigned>(kinds_[i + j]) << (6 - 2 * j)));
    }
    w.u8(packed);
  }
  w.align(4);
  for (const auto& row : cells_) {
    for (std::int16_t c : row) {
      if (big_endian_) {
        w.u16_be(static_cast<std::uint16_t>(c));
      } else {
        w.u16_le(static_cast<std::uint16_t>(c));
      }
    }
  }
  for (std::uint32_t v : pool_a_) u32(v);
  for (std::uint32_t v : pool_b_) u32(v);
  w.raw(strings_);
  return std::move(w.bytes());
}

}  // namespace kovo_testkit

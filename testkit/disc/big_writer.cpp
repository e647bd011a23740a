/*
 * Collects members and aliases, and lays out the archive in build(). The entry table comes first,
 * because its length decides where the member data starts and so which offsets the entries hold. A
 * raw table replaces the generated one in both build() and offset_of(), so the two agree on where
 * members lie.
 */
#include "testkit/disc/big_writer.hpp"

#include <stdexcept>

#include "testkit/bytes/writer.hpp"

namespace kovo_testkit {

namespace {
constexpr std::size_t kTableStart = 16;
}

// Cuts or zero-pads to four bytes, which keeps the header at the 16 bytes kTableStart counts on.
BigWriter::BigWriter(std::string_view magic) : magic_(magic.substr(0, 4)) { magic_.resize(4, '\0'); }

BigWriter& BigWriter::add(std::string_view name, std::span<const std::uint8_t> data) {
  members_.push_back(Member{std::string(name), {data.begin(), data.end()}});
  return *this;
}

BigWriter& BigWriter::alias(std::string_view name, std::size_t member) {
  if (member >= members_.size()) throw std::out_of_range("BigWriter::alias: no such member");
  aliases_.emplace_back(std::string(name), member);
  return *this;
}

BigWriter& BigWriter::raw_table(std::uint32_t count, std::vector<std::uint8_t> table) {
  raw_.emplace(count, std::move(table));
  return *this;
}

BigWriter& BigWriter::header_length(std::uint32_t length) {
  header_length_ = length;
  return *this;
}

std::vector<std::uint8_t> BigWriter::entry_table() const {
  if (raw_) return raw_->second;
  // The offsets depend only on the table's length, which does not depend on the offsets.
  std::size_t table_bytes = 0;
  // Two 4-byte numbers and the name's ending zero make 9: "A.BIN" takes 14 bytes, and two such
  // entries put the first member at 16 + 28 = 44.
  for (const Member& m : members_) table_bytes += 9 + m.name.size();
  for (const auto& [name, member] : aliases_) table_bytes += 9 + name.size();
  std::size_t offset = kTableStart + table_bytes;
  std::vector<std::size_t> at;
  Writer w;
  for (const Member& m : members_) {
    at.push_back(offset);
    w.u32_be(static_cast<std::uint32_t>(offset))
        .u32_be(static_cast<std::uint32_t>(m.bytes.size()))
        .cstr(m.name);
    offset += m.bytes.size();
  }
  for (const auto& [name, member] : aliases_) {
    // An alias repeats its member's offset and size and adds no data; alias() has already checked
    // the index.
    w.u32_be(static_cast<std::uint32_t>(at[member]))
        .u32_be(static_cast<std::uint32_t>(members_[member].bytes.size()));
    w.cstr(name);
  }
  return std::move(w.bytes());
}

std::uint32_t BigWriter::offset_of(std::size_t i) const {
  if (i >= members_.size()) throw std::out_of_range("BigWriter::offset_of: no such member");
  // Counts the table as it is now, so adding a member or alias later moves the result.
  std::size_t offset = kTableStart + entry_table().size();
  for (std::size_t k = 0; k < i; ++k) offset += members_[k].bytes.size();
  return static_cast<std::uint32_t>(offset);
}

std::vector<std::uint8_t> BigWriter::build() const {
  const std::vector<std::uint8_t> table = entry_table();
  const auto count = raw_ ? raw_->first : static_cast<std::uint32_t>(members_.size() + aliases_.size());
  const auto header = static_cast<std::uint32_t>(kTableStart + table.size());
  Writer w;
  // A header length set by the caller changes just this number; the members stay where they are.
  // The zero holds the place of the total size, patched in once all bytes are written.
  w.text(magic_).u32_be(0).u32_be(count).u32_be(header_length_.value_or(header)).raw(table);
  for (const Member& m : members_) w.raw(m.bytes);
  w.patch_u32_be(4, static_cast<std::uint32_t>(w.size()));
  return std::move(w.bytes());
}

}  // namespace kovo_testkit

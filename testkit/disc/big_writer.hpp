// Builds BIG archives for tests: magic, total size, entry count and header length (byte 12),
// then the entry table, then the members' bytes one after another in the order added.
//
//   auto bytes = BigWriter("BIG4").add("A.BIN", data).add("B.BIN", bytes_of("text")).build();
//
// For bad-input tests, raw_table() replaces the generated entries with bytes of the test's own
// (and the entry count with its own); the header length then covers those bytes, and the members
// added still follow them, at offset_of(i).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testkit/bytes/member.hpp"

namespace kovo_testkit {

class BigWriter {
 public:
  // `magic` is written as its first four bytes: "BIG4", "BIGF", "BIGH", or anything for bad input.
  explicit BigWriter(std::string_view magic = "BIGF");

  BigWriter& add(std::string_view name, std::span<const std::uint8_t> data);
  BigWriter& add(const Member& member) { return add(member.name, member.bytes); }
  // An entry `name` for the bytes of member `member` (added before): entries that share one
  // member. Aliases follow the members' own entries in the table, in the order added.
  BigWriter& alias(std::string_view name, std::size_t member);
  BigWriter& raw_table(std::uint32_t count, std::vector<std::uint8_t> table);
  // Writes `length` at byte 12 in place of the true header length.
  BigWriter& header_length(std::uint32_t length);

  // Where build() puts member `i` (from the start of the archive).
  [[nodiscard]] std::uint32_t offset_of(std::size_t i) const;
  [[nodiscard]] std::vector<std::uint8_t> build() const;

 private:
  [[nodiscard]] std::vector<std::uint8_t> entry_table() const;

  std::string magic_;
  std::vector<Member> members_;
  std::vector<std::pair<std::string, std::size_t>> aliases_;
  std::optional<std::pair<std::uint32_t, std::vector<std::uint8_t>>> raw_;
  std::optional<std::uint32_t> header_length_;
};

}  // namespace kovo_testkit

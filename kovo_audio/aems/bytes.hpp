// Bounded little-endian readers over a whole event-map or ABK file, shared by both parsers. Every
// read names an absolute offset and fails with "read past the end" unless the bytes it needs lie
// wholly inside the file.
//
// List header, 8 bytes:
//   offset  size  content
//   0       4     u32 LE offset of the first item
//   4       2     i16 LE item count; 0 or negative: an empty list
//   6       2     not examined
// The items are u32 LE values 4 bytes apart from the items offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "kovo_assets/io/error.hpp"

namespace kovo_audio::aems {

using kovo_assets::Result;

// What a parse copies out of its file, counted in bytes of the parsed value, against a cap of
// eight 4-byte entries per byte of the file. Lists, tables and records may overlap on the disc;
// the cap keeps a file that points many owners at one range from growing into gigabytes.
class Tally {
 public:
  Tally(std::size_t file_bytes, std::string_view message)
      : left_(32 * std::uint64_t{file_bytes}), message_(message) {}

  // Counts `count` values of `size` bytes; fails with the parser's message once the cap is passed.
  [[nodiscard]] Result<void> take(std::uint64_t count, std::uint64_t size);

 private:
  std::uint64_t left_;
  std::string_view message_;
};

class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}

  [[nodiscard]] std::size_t size() const { return data_.size(); }
  // Whether `count` values of `size` bytes from `at` lie inside the file.
  [[nodiscard]] bool holds(std::uint64_t at, std::uint64_t count, std::uint64_t size) const;
  // "read past the end" unless holds(at, count, size).
  [[nodiscard]] Result<void> need(std::uint64_t at, std::uint64_t count, std::uint64_t size) const;

  [[nodiscard]] Result<std::uint8_t> u8(std::uint64_t at) const;
  [[nodiscard]] Result<std::uint16_t> u16(std::uint64_t at) const;
  [[nodiscard]] Result<std::int16_t> i16(std::uint64_t at) const;
  [[nodiscard]] Result<std::uint32_t> u32(std::uint64_t at) const;
  [[nodiscard]] Result<std::int32_t> i32(std::uint64_t at) const;
  // The items of the list whose header is at `at`; `tally` counts the list and its items.
  [[nodiscard]] Result<std::vector<std::uint32_t>> list(std::uint64_t at, Tally& tally) const;

  // Unchecked loads for callers that checked with need() first.
  [[nodiscard]] std::uint8_t at_u8(std::uint64_t at) const { return data_[at]; }
  [[nodiscard]] std::uint16_t at_u16(std::uint64_t at) const;
  [[nodiscard]] std::uint32_t at_u32(std::uint64_t at) const;

 private:
  std::span<const std::uint8_t> data_;
};

}  // namespace kovo_audio::aems

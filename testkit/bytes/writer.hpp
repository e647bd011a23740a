// A growable byte buffer for building synthetic disc files in tests: fixed-width fields in either
// byte order, strings, padding and back-patching.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kovo_testkit {

class Writer {
 public:
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

  Writer& u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  Writer& u16_le(std::uint16_t v) { return put_le(v, 2); }
  Writer& u16_be(std::uint16_t v) { return put_be(v, 2); }
  Writer& u24_be(std::uint32_t v) { return put_be(v, 3); }
  Writer& u32_le(std::uint32_t v) { return put_le(v, 4); }
  Writer& u32_be(std::uint32_t v) { return put_be(v, 4); }
  Writer& f32_le(float v);
  Writer& f32_be(float v);
  // Both-endian fields of ISO 9660: little-endian then big-endian.
  Writer& u16_both(std::uint16_t v) { return u16_le(v).u16_be(v); }
  Writer& u32_both(std::uint32_t v) { return u32_le(v).u32_be(v); }

  Writer& raw(std::span<const std::uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  Writer& text(std::string_view s) {
    return raw(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
  }
  // The text followed by a NUL byte.
  Writer& cstr(std::string_view s) { return text(s).u8(0); }
  // `s` padded with `fill` (or cut) to exactly `width` bytes.
  Writer& fixed(std::string_view s, std::size_t width, std::uint8_t fill = ' ');
  Writer& fill(std::size_t count, std::uint8_t value = 0) {
    bytes_.insert(bytes_.end(), count, value);
    return *this;
  }
  // Zero bytes up to the next multiple of `alignment`.
  Writer& align(std::size_t alignment, std::uint8_t value = 0);
  // Zero bytes up to absolute size `offset` (no-op when already there or past).
  Writer& pad_to(std::size_t offset, std::uint8_t value = 0);

  // Overwrite previously written fields.
  void patch_u32_le(std::size_t at, std::uint32_t v);
  void patch_u32_be(std::size_t at, std::uint32_t v);
  void patch_u16_le(std::size_t at, std::uint16_t v);
  void patch_u24_be(std::size_t at, std::uint32_t v);

 private:
  Writer& put_le(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Writer& put_be(std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }

  std::vector<std::uint8_t> bytes_;
};

}  // namespace kovo_testkit

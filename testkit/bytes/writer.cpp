/*
 * Holds the Writer methods that are not inline: float fields, padding and back-patching. Appending
 * methods return the writer for chaining; patches return nothing and never grow the buffer.
 */
#include "testkit/bytes/writer.hpp"

#include <bit>

namespace kovo_testkit {

// Writes the float's bit pattern: 1.0f is 0x3F800000, stored as 00 00 80 3F.
Writer& Writer::f32_le(float v) { return u32_le(std::bit_cast<std::uint32_t>(v)); }
Writer& Writer::f32_be(float v) { return u32_be(std::bit_cast<std::uint32_t>(v)); }

Writer& Writer::fixed(std::string_view s, std::size_t width, std::uint8_t fill_byte) {
  // substr stops at the end of a short text, so the subtraction below can't go under zero.
  std::string_view cut = s.substr(0, width);
  text(cut);
  return fill(width - cut.size(), fill_byte);
}

Writer& Writer::align(std::size_t alignment, std::uint8_t value) {
  while (bytes_.size() % alignment != 0) bytes_.push_back(value);
  return *this;
}

Writer& Writer::pad_to(std::size_t offset, std::uint8_t value) {
  if (bytes_.size() < offset) bytes_.resize(offset, value);
  return *this;
}

void Writer::patch_u32_le(std::size_t at, std::uint32_t v) {
  // at() throws when the field was not written before.
  for (int i = 0; i < 4; ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
void Writer::patch_u32_be(std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}
void Writer::patch_u16_le(std::size_t at, std::uint16_t v) {
  bytes_.at(at) = static_cast<std::uint8_t>(v);
  bytes_.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void Writer::patch_u24_be(std::size_t at, std::uint32_t v) {
  // Bits above the low 24 are dropped.
  for (int i = 0; i < 3; ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * (2 - i)));
}

}  // namespace kovo_testkit

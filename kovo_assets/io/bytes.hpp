// Bounds-checked readers of fixed-width fields in a borrowed byte buffer. Each read yields its
// value or a Format error naming what was read, where, and how long the buffer was:
//   numeric   "read of {N} bytes at {offset:#x} past end ({length:#x})"
//   range     "range {offset:#x}+{length:#x} past end ({buffer length:#x})"
//   cstr      "string at {offset:#x} past end" / "unterminated string at {offset:#x}"
// Offsets near the top of size_t fail instead of wrapping. Nothing is copied except strings.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "kovo_assets/io/error.hpp"

namespace kovo_assets::bytes {

using Bytes = std::span<const std::uint8_t>;

// Unchecked little/big-endian loads for callers that have already checked the bounds.
inline std::uint16_t load_u16_le(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint16_t load_u16_be(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t load_u32_le(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint32_t load_u32_be(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

namespace detail {
// The failure of a read of `n` bytes at `offset` from a buffer of `size` bytes.
[[nodiscard]] tl::unexpected<error::Error> past_end(std::size_t n, std::size_t offset, std::size_t size);

// `load` of the `N` bytes at `offset`, when they lie inside `buf` (an offset near the top of
// size_t does not wrap).
template <std::size_t N, class Load>
[[nodiscard]] inline auto read(Bytes buf, std::size_t offset, Load load)
    -> Result<decltype(load(buf.data()))> {
  if (offset > buf.size() || buf.size() - offset < N) [[unlikely]]
    return past_end(N, offset, buf.size());
  return load(buf.data() + offset);
}
}  // namespace detail

// The numeric reads are inline: readers call them for every field, and the test that the field
// lies inside the buffer is all they add to the load.
[[nodiscard]] inline Result<std::uint16_t> u16_le(Bytes buf, std::size_t offset) {
  return detail::read<2>(buf, offset, load_u16_le);
}
[[nodiscard]] inline Result<std::uint16_t> u16_be(Bytes buf, std::size_t offset) {
  return detail::read<2>(buf, offset, load_u16_be);
}
[[nodiscard]] inline Result<std::int16_t> i16_be(Bytes buf, std::size_t offset) {
  return detail::read<2>(buf, offset,
                         [](const std::uint8_t* p) { return static_cast<std::int16_t>(load_u16_be(p)); });
}
[[nodiscard]] inline Result<std::uint32_t> u32_le(Bytes buf, std::size_t offset) {
  return detail::read<4>(buf, offset, load_u32_le);
}
[[nodiscard]] inline Result<std::uint32_t> u32_be(Bytes buf, std::size_t offset) {
  return detail::read<4>(buf, offset, load_u32_be);
}
[[nodiscard]] inline Result<float> f32_le(Bytes buf, std::size_t offset) {
  return detail::read<4>(buf, offset,
                         [](const std::uint8_t* p) { return std::bit_cast<float>(load_u32_le(p)); });
}
[[nodiscard]] inline Result<float> f32_be(Bytes buf, std::size_t offset) {
  return detail::read<4>(buf, offset,
                         [](const std::uint8_t* p) { return std::bit_cast<float>(load_u32_be(p)); });
}

// The `length` bytes at `offset`, borrowed from `buf`.
[[nodiscard]] Result<Bytes> range(Bytes buf, std::size_t offset, std::size_t length);

// The NUL-terminated single-byte string at `offset`, without its NUL; each byte becomes the
// character of the same code point (0x80..0xFF become U+0080..U+00FF, two bytes in UTF-8).
[[nodiscard]] Result<std::string> cstr(Bytes buf, std::size_t offset);

// Single-byte (Latin-1) text to UTF-8, as cstr converts it.
[[nodiscard]] std::string latin1(Bytes text);

}  // namespace kovo_assets::bytes

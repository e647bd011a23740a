// Variable-length integers shared by every byte format that stores them (the world snapshot and
// the netplay datagrams follow the same rules):
//
//   uv   unsigned LEB128 of a 64-bit value: seven bits per byte, least significant group first,
//        bit 7 set on every byte but the last; the shortest form on writing (1 to 10 bytes).
//        Reading accepts over-long forms (0x80 0x00 is zero); of a tenth byte only bit 0 counts
//        (as bit 63), and a tenth byte with bit 7 set is refused.
//   zz   zig-zag of a signed value (0, -1, 1, -2 become 0, 1, 2, 3), then uv.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kovo_base::varint {

[[nodiscard]] constexpr std::uint64_t zigzag(std::int64_t v) noexcept {
  const auto u = static_cast<std::uint64_t>(v);
  return (u << 1) ^ (v < 0 ? ~std::uint64_t{0} : std::uint64_t{0});
}

[[nodiscard]] constexpr std::int64_t unzigzag(std::uint64_t u) noexcept {
  return static_cast<std::int64_t>((u >> 1) ^ (~(u & 1) + 1));
}

// The uv of `v` written at `p`, which has room for 10 bytes; the number of bytes written.
[[nodiscard]] constexpr std::size_t put_uv(std::uint8_t* p, std::uint64_t v) noexcept {
  std::size_t n = 0;
  while (v >= 0x80) {
    p[n++] = static_cast<std::uint8_t>(v | 0x80);
    v >>= 7;
  }
  p[n++] = static_cast<std::uint8_t>(v);
  return n;
}

inline void put_uv(std::vector<std::uint8_t>& out, std::uint64_t v) {
  std::uint8_t bytes[10];
  out.insert(out.end(), bytes, bytes + put_uv(bytes, v));
}

enum class Status { Ok, Short, TooLong };

struct Read {
  Status status = Status::Ok;
  std::uint64_t value = 0;
};

// Reads one uv at `position` and moves it past the bytes read (on failure the position is left
// somewhere inside the varint).
[[nodiscard]] constexpr Read get_uv(std::span<const std::uint8_t> bytes, std::size_t& position) noexcept {
  std::uint64_t v = 0;
  for (unsigned i = 0; i < 10; ++i) {
    if (position >= bytes.size()) return {Status::Short, 0};
    const std::uint8_t b = bytes[position++];
    if (i == 9) {
      if ((b & 0x80) != 0) return {Status::TooLong, 0};
      return {Status::Ok, v | (std::uint64_t{b} & 1) << 63};
    }
    v |= std::uint64_t{b & 0x7Fu} << (7 * i);
    if ((b & 0x80) == 0) return {Status::Ok, v};
  }
  return {Status::Ok, v};  // not reached
}

}  // namespace kovo_base::varint

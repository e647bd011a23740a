/*
 * Reads numbers, sub-ranges and strings out of a byte buffer, returning a failure instead of
 * reading past its end. The integer readers share one bounds check followed by a byte-order load,
 * and the signed and float readers reinterpret the unsigned result, so they pass on its failures.
 */
#include "kovo_assets/bytes.hpp"

#include <bit>

#include "base/text.hpp"

namespace kovo_assets::bytes {

namespace {

Result<const std::uint8_t*> field(Bytes buf, std::size_t offset, std::size_t n) {
  // Comparing the remaining bytes with n avoids offset + n, which could wrap, and the first test
  // keeps the subtraction from wrapping. With 10 bytes, offset 8 and n 4, 2 < 4 fails.
  if (offset > buf.size() || buf.size() - offset < n) {
    return fail(error::Error::format("read of {} bytes at {:#x} past end ({:#x})", n, offset, buf.size()));
  }
  return buf.data() + offset;
}

}  // namespace

Result<std::uint16_t> u16_le(Bytes buf, std::size_t offset) { return field(buf, offset, 2).map(load_u16_le); }
Result<std::uint16_t> u16_be(Bytes buf, std::size_t offset) { return field(buf, offset, 2).map(load_u16_be); }
Result<std::int16_t> i16_be(Bytes buf, std::size_t offset) {
  return u16_be(buf, offset).map([](std::uint16_t v) { return static_cast<std::int16_t>(v); });
}
Result<std::uint32_t> u32_le(Bytes buf, std::size_t offset) { return field(buf, offset, 4).map(load_u32_le); }
Result<std::uint32_t> u32_be(Bytes buf, std::size_t offset) { return field(buf, offset, 4).map(load_u32_be); }
Result<float> f32_le(Bytes buf, std::size_t offset) {
  return u32_le(buf, offset).map([](std::uint32_t v) { return std::bit_cast<float>(v); });
}
Result<float> f32_be(Bytes buf, std::size_t offset) {
  return u32_be(buf, offset).map([](std::uint32_t v) { return std::bit_cast<float>(v); });
}

Result<Bytes> range(Bytes buf, std::size_t offset, std::size_t length) {
  if (offset > buf.size() || buf.size() - offset < length) {
    return fail(error::Error::format("range {:#x}+{:#x} past end ({:#x})", offset, length, buf.size()));
  }
  return buf.subspan(offset, length);
}

std::string latin1(Bytes text) {
  std::string out;
  out.reserve(text.size());
  // Each byte is one code point, so 0x80 and above take two UTF-8 bytes and the result can outgrow
  // the reserve.
  for (std::uint8_t b : text) kovo_base::append_utf8(out, b);
  return out;
}

Result<std::string> cstr(Bytes buf, std::size_t offset) {
  // An offset equal to the size passes here and is reported as unterminated below.
  if (offset > buf.size()) return fail(error::Error::format("string at {:#x} past end", offset));
  for (std::size_t end = offset; end < buf.size(); ++end) {
    if (buf[end] == 0) return latin1(buf.subspan(offset, end - offset));
  }
  return fail(error::Error::format("unterminated string at {:#x}", offset));
}

}  // namespace kovo_assets::bytes

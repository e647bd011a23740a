/*
 * Holds the out-of-line part of the bounds-checked readers: the shared failure message, sub-ranges
 * and text.
 */
#include "kovo_assets/io/bytes.hpp"

#include <bit>

#include "base/text.hpp"

namespace kovo_assets::bytes {

namespace detail {

tl::unexpected<error::Error> past_end(std::size_t n, std::size_t offset, std::size_t size) {
  return fail(error::Error::format("read of {} bytes at {:#x} past end ({:#x})", n, offset, size));
}

}  // namespace detail

Result<Bytes> range(Bytes buf, std::size_t offset, std::size_t length) {
  // The offset is compared first so that the subtraction can't wrap. With 16 bytes, 12+4 fits
  // exactly and 12+5 fails.
  if (offset > buf.size() || buf.size() - offset < length) {
    return fail(error::Error::format("range {:#x}+{:#x} past end ({:#x})", offset, length, buf.size()));
  }
  return buf.subspan(offset, length);
}

std::string latin1(Bytes text) {
  std::string out;
  out.reserve(text.size());
  for (std::uint8_t b : text) kovo_base::append_utf8(out, b);
  return out;
}

Result<std::string> cstr(Bytes buf, std::size_t offset) {
  if (offset > buf.size()) return fail(error::Error::format("string at {:#x} past end", offset));
  // An offset equal to the size gets past the check above, finds nothing to scan and is reported
  // as unterminated.
  for (std::size_t end = offset; end < buf.size(); ++end) {
    if (buf[end] == 0) return latin1(buf.subspan(offset, end - offset));
  }
  return fail(error::Error::format("unterminated string at {:#x}", offset));
}

}  // namespace kovo_assets::bytes

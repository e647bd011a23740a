#include "kovo_sim/ai/words.hpp"

#include <cstring>
#include <string>
#include <utility>

#include "base/varint.hpp"

#include <fmt/format.h>

namespace kovo_sim::ai::words {

void Reader::fail(Error e) {
  if (failure_) return;
  failure_ = std::move(e);
  at_ = end_;
}

void Reader::cut_short() { fail(Error::text(std::string(kCutShort))); }

namespace detail {

void byte_out_of_range(Reader& r) { r.fail(Error::text("AI byte out of range")); }
void bad_flag(Reader& r, std::uint32_t w) { r.fail(Error::text("bad AI flag {}", w)); }
void not_finite(Reader& r) { r.fail(Error::text("AI float not finite")); }

}  // namespace detail

namespace {

// The bytes to_bytes writes for `words`.
std::size_t byte_count(std::span<const std::uint32_t> words) noexcept {
  std::size_t count = 0;
  for (const std::uint32_t w : words) {
    const std::uint32_t z = zigzag(w);
    count += z < (1u << 7) ? 1 : z < (1u << 14) ? 2 : z < (1u << 21) ? 3 : z < (1u << 28) ? 4 : 5;
  }
  return count;
}

}  // namespace

// A fifth byte that carries on is "AI varint too long", unless it is the last byte ("AI state cut
// short"), and bytes that end inside a varint are "AI state cut short".
Result<void> check_varints(std::span<const std::uint8_t> bytes) {
  std::size_t carried = 0;  // bytes of the current varint that carry on
  // One byte's step; false with `failure` set when the bytes are not whole there.
  Result<void> failure;
  const auto step = [&](std::size_t at) {
    if ((bytes[at] & 0x80) == 0) {
      carried = 0;
    } else if (carried == 4) {
      failure = refuse(at + 1 == bytes.size() ? kCutShort : kVarintTooLong);
      return false;
    } else {
      ++carried;
    }
    return true;
  };
  std::size_t at = 0;
  // Eight bytes at a time where no two bytes in a row carry on (most words are one or two bytes):
  // no varint there can be too long.
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, bytes.data() + at, 8);
    const std::uint64_t carry = eight & 0x8080808080808080ull;
    if ((carry & (carry >> 8)) == 0 && (carried == 0 || (carry & 0x80) == 0)) {
      carried = carry >> 63;
      continue;
    }
    for (std::size_t k = at; k < at + 8; ++k) {
      if (!step(k)) return failure;
    }
  }
  for (; at < bytes.size(); ++at) {
    if (!step(at)) return failure;
  }
  if (carried != 0) return refuse(kCutShort);
  return {};
}

void to_bytes(std::span<const std::uint32_t> words, std::vector<std::uint8_t>& out) {
  // The bytes are counted first, so that they are written into room made once.
  const std::size_t start = out.size();
  out.resize(start + byte_count(words));
  std::uint8_t* p = out.data() + start;
  for (const std::uint32_t w : words) p += kovo_base::varint::put_uv(p, zigzag(w));
}

}  // namespace kovo_sim::ai::words

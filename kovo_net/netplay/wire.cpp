/*
 * Turns integers, flags, text and byte blocks into datagram bytes and back. Writer calls append to
 * one buffer, while Reader calls move one position forward through borrowed bytes, so values must
 * be read in the order they were written. Fixed-width integers are built by shifts, which keeps
 * the format independent of the host's byte order. Length-prefixed reads stack up: str uses bytes,
 * which uses len, which uses uv, and the first error is handed up unchanged.
 */
#include "kovo_net/netplay/wire.hpp"

#include <string_view>

#include "base/text.hpp"
#include "base/varint.hpp"

#include <fmt/format.h>

namespace kovo_net::netplay::wire {

std::string DecodeError::to_string() const {
  switch (kind_) {
    case Kind::NotOurs:
      return "not a kovo-net datagram";
    case Kind::Version:
      return fmt::format("protocol version {}", version_);
    case Kind::Short:
      return "datagram cut short";
    case Kind::Bad:
      return fmt::format("bad {}", word_);
  }
  return "datagram cut short";  // not reached
}

namespace {

// `n` little-endian bytes of `v` at the end, made room for once.
void put_le(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t n) {
  // The old size is taken before resize and the pointer after it, because growing may move the
  // storage. With v = 0x1234 and n = 2 the bytes appended are 34 12.
  const std::size_t at = out.size();
  out.resize(at + n);
  std::uint8_t* p = out.data() + at;
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

void Writer::u16(std::uint16_t v) { put_le(bytes_, v, 2); }

void Writer::u32(std::uint32_t v) { put_le(bytes_, v, 4); }

void Writer::u64(std::uint64_t v) { put_le(bytes_, v, 8); }

void Writer::uv(std::uint64_t v) { kovo_base::varint::put_uv(bytes_, v); }

// Zig-zag keeps small negatives short: -1 becomes 1 and takes one byte, not ten.
void Writer::iv(std::int64_t v) { uv(kovo_base::varint::zigzag(v)); }

void Writer::str(std::string_view text) {
  uv(text.size());
  bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void Writer::bytes(std::span<const std::uint8_t> block) {
  uv(block.size());
  raw(block);
}

Result<std::uint8_t> Reader::u8() {
  if (position_ >= bytes_.size()) return fail(DecodeError::short_data());
  return bytes_[position_++];
}

Result<bool> Reader::flag() {
  auto b = u8();
  if (!b) return fail(b.error());
  if (*b > 1) return fail(DecodeError::bad("flag"));
  return *b == 1;
}

Result<std::span<const std::uint8_t>> Reader::raw(std::size_t n) {
  // Compared with what is left, not as position_ + n, which could wrap for a huge n.
  if (n > remaining()) return fail(DecodeError::short_data());
  const auto view = bytes_.subspan(position_, n);
  position_ += n;
  return view;
}

std::span<const std::uint8_t> Reader::rest() noexcept {
  const auto view = bytes_.subspan(position_);
  position_ = bytes_.size();
  return view;
}

namespace {

template <class T>
Result<T> little_endian(Reader& r) {
  auto bytes = r.raw(sizeof(T));
  if (!bytes) return fail(bytes.error());
  T v = 0;
  // T{...} widens the byte before the shift; as a plain int, the upper bytes of a u64 would be
  // shifted too far.
  for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | T{(*bytes)[i]} << (8 * i));
  return v;
}

}  // namespace

Result<std::uint16_t> Reader::u16() { return little_endian<std::uint16_t>(*this); }
Result<std::uint32_t> Reader::u32() { return little_endian<std::uint32_t>(*this); }
Result<std::uint64_t> Reader::u64() { return little_endian<std::uint64_t>(*this); }

Result<std::uint64_t> Reader::uv() {
  const auto read = kovo_base::varint::get_uv(bytes_, position_);
  switch (read.status) {
    case kovo_base::varint::Status::Ok:
      return read.value;
    case kovo_base::varint::Status::Short:
      return fail(DecodeError::short_data());
    case kovo_base::varint::Status::TooLong:
      return fail(DecodeError::bad("varint"));
  }
  return fail(DecodeError::short_data());  // not reached
}

Result<std::int64_t> Reader::iv() {
  auto u = uv();
  if (!u) return fail(u.error());
  return kovo_base::varint::unzigzag(*u);
}

Result<std::uint64_t> Reader::len(std::uint64_t limit) {
  auto n = uv();
  if (!n) return n;
  if (*n > limit) return fail(DecodeError::bad("length"));
  return n;
}

Result<std::span<const std::uint8_t>> Reader::bytes(std::uint64_t limit) {
  auto n = len(limit);
  if (!n) return fail(n.error());
  // Checked in 64 bits before the cast: with a 32-bit size_t, a length of 2^32 + 1 would shrink to
  // 1 and pass raw's own check.
  if (*n > remaining()) return fail(DecodeError::short_data());
  return raw(static_cast<std::size_t>(*n));
}

Result<std::string> Reader::str(std::uint64_t limit) {
  auto block = bytes(limit);
  if (!block) return fail(block.error());
  std::string text(block->begin(), block->end());
  if (!kovo_base::utf8_valid(text)) return fail(DecodeError::bad("text"));
  return text;
}

}  // namespace kovo_net::netplay::wire

/*
 * Tests offsets against the size of the file before little-endian loads, and charges copied data
 * to a budget. The checked readers call need(), which rests on holds(), and then use the unchecked
 * at_ loads. list() does this twice, for the header and for the items, and pays its Tally before
 * it reserves memory.
 */
#include "kovo_audio/aems/bytes.hpp"

#include <string>

#include "kovo_assets/io/bytes.hpp"

namespace kovo_audio::aems {

namespace {

using kovo_assets::fail;
using kovo_assets::error::Error;

}  // namespace

Result<void> Tally::take(std::uint64_t count, std::uint64_t size) {
  // Neither factor exceeds 2^32, so the product cannot wrap.
  const std::uint64_t bytes = count * size;
  if (bytes > left_) {
    // With nothing left, later charges of more than 0 bytes fail too, even those that would have
    // fitted before.
    left_ = 0;
    return fail(Error::format(std::string(message_)));
  }
  left_ -= bytes;
  return {};
}

bool Bytes::holds(std::uint64_t at, std::uint64_t count, std::uint64_t size) const {
  // Without this test the subtraction below would wrap for an offset past the end.
  if (at > data_.size()) return false;
  const std::uint64_t room = data_.size() - at;
  // Dividing the room avoids a product that could wrap: with 10 bytes left, 2 values of 4 bytes
  // fit because 10 / 4 is 2, and 3 do not.
  return size == 0 || count <= room / size;
}

Result<void> Bytes::need(std::uint64_t at, std::uint64_t count, std::uint64_t size) const {
  if (!holds(at, count, size)) return fail(Error::format("read past the end"));
  return {};
}

std::uint16_t Bytes::at_u16(std::uint64_t at) const { return kovo_assets::bytes::load_u16_le(&data_[at]); }
std::uint32_t Bytes::at_u32(std::uint64_t at) const { return kovo_assets::bytes::load_u32_le(&data_[at]); }

Result<std::uint8_t> Bytes::u8(std::uint64_t at) const {
  KOVO_TRY_VOID(need(at, 1, 1));
  return at_u8(at);
}

Result<std::uint16_t> Bytes::u16(std::uint64_t at) const {
  KOVO_TRY_VOID(need(at, 1, 2));
  return at_u16(at);
}

Result<std::int16_t> Bytes::i16(std::uint64_t at) const {
  KOVO_TRY_VOID(need(at, 1, 2));
  return static_cast<std::int16_t>(at_u16(at));
}

Result<std::uint32_t> Bytes::u32(std::uint64_t at) const {
  KOVO_TRY_VOID(need(at, 1, 4));
  return at_u32(at);
}

Result<std::int32_t> Bytes::i32(std::uint64_t at) const {
  KOVO_TRY_VOID(need(at, 1, 4));
  return static_cast<std::int32_t>(at_u32(at));
}

Result<std::vector<std::uint32_t>> Bytes::list(std::uint64_t at, Tally& tally) const {
  KOVO_TRY(const std::uint32_t items, u32(at));
  KOVO_TRY(const std::int16_t count, i16(at + 4));
  std::vector<std::uint32_t> out;
  // Even an empty list costs the vector object, so headers shared by many owners still use up the
  // budget.
  KOVO_TRY_VOID(tally.take(1, sizeof out));
  if (count <= 0) return out;
  KOVO_TRY_VOID(need(items, static_cast<std::uint64_t>(count), 4));
  KOVO_TRY_VOID(tally.take(static_cast<std::uint64_t>(count), 4));
  out.reserve(static_cast<std::size_t>(count));
  for (std::int16_t k = 0; k < count; ++k) out.push_back(at_u32(items + 4 * std::uint64_t(k)));
  return out;
}

}  // namespace kovo_audio::aems

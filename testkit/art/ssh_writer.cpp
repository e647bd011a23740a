/*
 * Builds typed records and joins them into a sheet. A record's body begins right after the 4 bytes
 * of code and distance, so the picture, palette and plain builders put 12 bytes in front of their
 * data to complete a 16-byte header. ssh_sheet writes the directory from computed offsets first,
 * then the records in the same order.
 */
#include "testkit/art/ssh_writer.hpp"

#include "testkit/bytes/writer.hpp"

namespace kovo_testkit {

SshRecord ssh_picture(std::uint8_t code, std::uint16_t width, std::uint16_t height,
                      std::vector<std::uint8_t> pixels) {
  Writer w;
  w.u16_le(width).u16_le(height).fill(8).raw(pixels);
  return SshRecord{code, std::move(w.bytes()), std::nullopt};
}

SshRecord ssh_palette(const std::vector<std::vector<std::uint8_t>>& colours) {
  Writer w;
  // The number of colours goes where a picture has its width, and 1 where it has its height.
  w.u16_le(static_cast<std::uint16_t>(colours.size())).u16_le(1).fill(8);
  for (const auto& c : colours) w.raw(c);
  return SshRecord{0x21, std::move(w.bytes()), std::nullopt};
}

SshRecord ssh_corners(const std::vector<std::pair<std::int32_t, std::int32_t>>& corners,
                      std::optional<std::uint32_t> count) {
  Writer w;
  w.u32_le(count.value_or(static_cast<std::uint32_t>(corners.size())));
  // The casts keep the two's complement bits, so -1 is stored as FF FF FF FF.
  for (const auto& [x, y] : corners)
    w.u32_le(static_cast<std::uint32_t>(x)).u32_le(static_cast<std::uint32_t>(y));
  // Only a record without corners gets padding; one corner already makes 4 + 8 = 12 bytes.
  w.pad_to(12);  // a record is never shorter than its 16-byte header
  return SshRecord{0x7C, std::move(w.bytes()), std::nullopt};
}

SshRecord ssh_record(std::uint8_t code, std::vector<std::uint8_t> data) {
  Writer w;
  w.fill(12).raw(data);
  return SshRecord{code, std::move(w.bytes()), std::nullopt};
}

std::vector<std::uint8_t> ssh_sheet(const std::vector<SshEntry>& entries) {
  Writer w;
  for (char c : {'S', 'H', 'P', 'S'}) w.u8(static_cast<std::uint8_t>(c));
  w.fill(4).u32_le(static_cast<std::uint32_t>(entries.size())).fill(4);
  std::size_t at = 16 + 8 * entries.size();
  for (const SshEntry& e : entries) {
    w.fixed(e.name, 4, 0).u32_le(e.offset.value_or(static_cast<std::uint32_t>(at)));
    for (const SshRecord& r : e.records) at += 4 + r.body.size();
  }
  for (const SshEntry& e : entries) {
    for (std::size_t i = 0; i < e.records.size(); ++i) {
      const SshRecord& r = e.records[i];
      const bool last = i + 1 == e.records.size();
      // A body of 20 bytes gives distance 24. An override changes this field only, not where the
      // next record is written.
      const std::uint32_t distance =
          r.distance.value_or(last ? 0 : static_cast<std::uint32_t>(4 + r.body.size()));
      // Stores the low 24 bits, lowest byte first: 0x010203 becomes 03 02 01.
      w.u8(r.code).u8(distance & 0xFF).u8((distance >> 8) & 0xFF).u8((distance >> 16) & 0xFF).raw(r.body);
    }
  }
  return std::move(w.bytes());
}

}  // namespace kovo_testkit

/*
 * Builds save files in memory for tests, each returned as a byte vector. For the archives,
 * max_body lays out the file records, then max_archive compresses them, writes the header around
 * the stream and has max_fix_crc fill in the checksum last, once every other byte is final. The
 * two game-data builders share the section lengths and a seeded generator, so a seed reproduces
 * the same bytes.
 */
#include "testkit/disc/save_writer.hpp"

#include <random>
#include <utility>

#include "testkit/bytes/writer.hpp"
#include "testkit/disc/lzari_writer.hpp"

#include <zlib.h>

namespace kovo_testkit {

std::vector<std::uint8_t> max_body(std::span<const MaxFileLayout> files) {
  Writer w;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The first record starts at 0 and each later one at 8 modulo 16. A 10-byte file ends at 36 +
    // 10 = 46, so the next record starts at 56.
    if (i != 0) {
      while ((w.size() + 8) % 16 != 0) w.u8(0);
    }
    w.u32_le(static_cast<std::uint32_t>(files[i].data.size())).fixed(files[i].name, 32, 0).raw(files[i].data);
  }
  if (!files.empty()) {
    while ((w.size() + 8) % 16 != 0) w.u8(0);
  }
  return std::move(w.bytes());
}

void max_fix_crc(std::vector<std::uint8_t>& archive) {
  // The checksum covers the whole archive with its own field read as zero, so the old value must
  // be cleared first. The archive must hold at least 16 bytes.
  for (std::size_t i = 12; i < 16; ++i) archive[i] = 0;
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), archive.data(), static_cast<uInt>(archive.size()));
  for (int i = 0; i < 4; ++i) archive[12 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

std::vector<std::uint8_t> max_archive(const MaxHeaderLayout& header, std::span<const std::uint8_t> body) {
  const std::vector<std::uint8_t> stream = lzari_pack(body);
  Writer w;
  for (char c : std::string_view("Ps2PowerSave")) w.u8(static_cast<std::uint8_t>(c));
  w.u32_le(0).fixed(header.folder, 32, 0).fixed(header.title, 32, 0);
  // The file count is written as given, not checked against the body, so a test can make them
  // disagree.
  w.u32_le(static_cast<std::uint32_t>(stream.size() + 4)).u32_le(header.file_count);
  w.u32_le(static_cast<std::uint32_t>(body.size())).raw(stream);
  max_fix_crc(w.bytes());
  return std::move(w.bytes());
}

std::vector<std::uint8_t> max_archive(std::string_view folder, std::span<const MaxFileLayout> files) {
  MaxHeaderLayout header;
  header.folder = std::string(folder);
  header.file_count = static_cast<std::uint32_t>(files.size());
  return max_archive(header, max_body(files));
}

std::vector<std::uint8_t> ps2_game_data(std::uint32_t seed) {
  std::mt19937 rng(seed);
  Writer w;
  for (std::size_t length : kPs2SectionLengths) {
    w.u32_le(static_cast<std::uint32_t>(length));
    // Seed 0 writes zeros without drawing from the generator.
    for (std::size_t k = 0; k < length; ++k) w.u8(seed == 0 ? 0 : static_cast<std::uint8_t>(rng()));
  }
  return std::move(w.bytes());
}

std::vector<std::uint8_t> gci_save(const GciLayout& layout) {
  static constexpr std::array<std::size_t, 6> kOffsets = {12800, 13824, 14336, 17408, 23552, 55808};
  Writer w;
  w.fixed(layout.game_code, 4, 0)
      .fixed(layout.maker_code, 2, 0)
      .u16_be(0xFF00)
      .fixed(layout.file_name, 32, 0);
  w.pad_to(56).u16_be(layout.blocks).pad_to(64);
  std::vector<std::uint8_t> body(std::size_t{layout.blocks} * 8192);
  std::mt19937 rng(layout.seed);
  for (std::size_t n = 0; n < 6; ++n) {
    const std::size_t at = kOffsets[n], length = kPs2SectionLengths[n];
    // Room for the delimiter is required even when none is written. With 6 blocks (49152 bytes)
    // the fifth section would end at 55636, so the last two sections are skipped and stay zero.
    if (at + length + 4 > body.size()) continue;
    for (std::size_t k = 0; k < length; ++k)
      body[at + k] = layout.seed == 0 ? 0 : static_cast<std::uint8_t>(rng());
    if (layout.delimiters) {
      // The delimiter depends on the length and is stored big-endian: 96 gives 0xDEADFB3E.
      const auto d = static_cast<std::uint32_t>(length + 0xDEADFADEu);
      for (int i = 0; i < 4; ++i) body[at + length + i] = static_cast<std::uint8_t>(d >> (8 * (3 - i)));
    }
  }
  w.raw(body);
  return std::move(w.bytes());
}

}  // namespace kovo_testkit

/*
 * Tests the SHPS texture sheet parser on sheets built in memory by the testkit writers and then
 * read with `ssh::parse`. The expected values fix how pixels, palettes and sprite corners decode,
 * and the refusals are matched by their exact error text. An entry's data runs from its own offset
 * to the offset of the next directory entry, or to the end of the sheet for the last one. Several
 * tests set offsets by hand to make entries overlap or come out empty, and check that shared data
 * cannot make the output grow far beyond the input.
 */
#include "kovo_assets/art/ssh.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testkit/art/ssh_writer.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ssh_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::ssh_corners;
using kovo_testkit::ssh_palette;
using kovo_testkit::ssh_picture;
using kovo_testkit::ssh_record;
using kovo_testkit::ssh_sheet;
using kovo_testkit::SshEntry;
using kovo_testkit::SshRecord;
using Bytes = std::vector<std::uint8_t>;
using Colours = std::vector<std::vector<std::uint8_t>>;

// For sheets that must parse. A refusal is recorded as a non-fatal failure with the parser's
// message, and the empty sheet returned then makes the caller's size assertion stop the test
// before it indexes anything.
ssh::Sheet parsed(const Bytes& bytes) {
  auto s = ssh::parse(bytes);
  EXPECT_TRUE(s) << s.error().to_string();
  return s ? *s : ssh::Sheet{};
}

// Stored colour n of a test palette: (n, 255 - n, n / 2) with the opaque stored alpha.
Colours numbered_palette(int count) {
  Colours out;
  for (int n = 0; n < count; ++n) {
    out.push_back({static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(255 - n),
                   static_cast<std::uint8_t>(n / 2), 128});
  }
  return out;
}
// The decoded form of colour n from `numbered_palette`: the same red, green and blue, with the
// stored alpha 128 scaled to 255. Comparing a pixel with `numbered(n)` therefore tells which
// palette slot it was drawn from.
Bytes numbered(int n) {
  return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(255 - n), static_cast<std::uint8_t>(n / 2),
          255};
}
// The colour expected wherever an index has no palette entry.
const Bytes magenta = {255, 0, 255, 255};

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(SshParse, RefusesSheetsCutShortOrMislabelled) {
  // Builds a header with the magic, the count at offset 8 and zero or more bytes of directory, cut
  // at `size`. Written little-endian, the magic number gives the bytes S, H, P, S.
  const auto header = [](std::uint32_t count, std::size_t size) {
    kovo_testkit::Writer w;
    w.u32_le(0x53504853)
        .fill(4)
        .u32_le(count)  // "SHPS"
        .fill(4)
        .pad_to(size);
    return w.bytes();
  };
  struct Case {
    const char* what;
    Bytes data;
    const char* error;
  };
  // The cases follow the order of the reads: magic, count, then the directory, whose entries are a
  // 4-byte name and a 4-byte offset. In 16 bytes a count of 3 is refused outright, while a count
  // of 2 gets as far as the first name at 0x10. With 22 bytes that name fits, but the offset at
  // 0x14 has only two bytes left.
  const Case cases[] = {
      {"two bytes", {'S', 'H'}, "range 0x0+0x4 past end (0x2)"},
      {"wrong magic", {'S', 'H', 'P', 'X', 0, 0, 0, 0, 0, 0, 0, 0}, "not an SHPS texture sheet"},
      {"no count", {'S', 'H', 'P', 'S', 0, 0, 0, 0, 0, 0}, "read of 4 bytes at 0x8 past end (0xa)"},
      {"three entries in 16 bytes", header(3, 16), "SHPS image count 3 too large"},
      {"directory name past the end", header(2, 16), "range 0x10+0x4 past end (0x10)"},
      {"directory offset past the end", header(1, 22), "read of 4 bytes at 0x14 past end (0x16)"},
  };
  for (const Case& c : cases) {
    auto s = ssh::parse(c.data);
    ASSERT_FALSE(s) << c.what;
    // `to_string` puts the kind of error before the text; the later tests compare `message`, which
    // lacks that prefix.
    EXPECT_EQ(s.error().to_string(), std::string("unexpected data: ") + c.error) << c.what;
  }
  EXPECT_EQ(parsed(header(0, 16)), ssh::Sheet{});
}

// Stored alpha is doubled and capped at 255: 127 gives 254, 128 gives 255, 200 also gives 255, and
// 0 stays 0. The frames list has one element for the texture even though it has no corners, so
// frames and textures can be indexed together.
TEST(SshParse, DecodesThirtyTwoBitPicturesWithScaledAlpha) {
  const ssh::Sheet s = parsed(ssh_sheet(
      {{"logo", {ssh_picture(5, 2, 2, {1, 2, 3, 127, 4, 5, 6, 128, 7, 8, 9, 200, 10, 11, 12, 0})}}}));
  ASSERT_EQ(s.textures.size(), 1u);
  const ssh::Texture& t = s.textures[0];
  EXPECT_EQ(t.name, "logo");
  EXPECT_EQ(t.width, 2u);
  EXPECT_EQ(t.height, 2u);
  EXPECT_EQ(t.rgba, (Bytes{1, 2, 3, 254, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 0}));
  EXPECT_FALSE(t.indices);
  EXPECT_TRUE(t.has_alpha());
  EXPECT_EQ(s.frames, (std::vector<std::vector<ssh::SpriteFrame>>{{}}));
}

TEST(SshParse, DecodesTwentyFourBitPicturesOpaque) {
  const ssh::Sheet s =
      parsed(ssh_sheet({{"sky", {ssh_picture(4, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE})}}}));
  ASSERT_EQ(s.textures.size(), 1u);
  EXPECT_EQ(s.textures[0].rgba, (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}));  // surplus byte ignored
  EXPECT_FALSE(s.textures[0].has_alpha());
}

// An 8-bit index has its bits 3 and 4 exchanged before the palette lookup, so pixel 8 takes stored
// colour 16 and pixel 16 takes colour 8. Pixel 24 has both bits set and pixel 7 neither, so these
// two stay put. The indices kept in the texture are the raw ones from the file.
TEST(SshParse, EightBitPalettesAreInBlockOrder) {
  const ssh::Sheet s = parsed(
      ssh_sheet({{"pal8", {ssh_picture(2, 2, 2, {8, 16, 24, 7}), ssh_palette(numbered_palette(256))}}}));
  ASSERT_EQ(s.textures.size(), 1u);
  EXPECT_EQ(s.textures[0].rgba, cat({numbered(16), numbered(8), numbered(24), numbered(7)}));
  EXPECT_EQ(s.textures[0].indices, (Bytes{8, 16, 24, 7}));
}

TEST(SshParse, IndicesWithoutAColourAreMagenta) {
  // Ten colours. 8-bit: index 10 uses colour 18 and index 17 colour 9; 4-bit: indices in plain order.
  const ssh::Sheet s = parsed(ssh_sheet({
      {"p8", {ssh_picture(2, 4, 1, {9, 10, 17, 2}), ssh_palette(numbered_palette(10))}},
      {"p4", {ssh_picture(1, 4, 1, {0xA9, 0xF0}), ssh_palette(numbered_palette(10))}},
  }));
  ASSERT_EQ(s.textures.size(), 2u);
  // Index 9 becomes colour 17, which ten colours do not reach, although a colour 9 exists; index
  // 17 becomes colour 9 and is found.
  EXPECT_EQ(s.textures[0].rgba, cat({magenta, magenta, numbered(9), numbered(2)}));
  // The low half of each byte is the first pixel: 0xA9 gives 9 and then 10, 0xF0 gives 0 and then
  // 15. Of these only 0 and 9 lie within the ten colours.
  EXPECT_EQ(s.textures[1].rgba, cat({numbered(9), magenta, numbered(0), magenta}));
  EXPECT_EQ(s.textures[1].indices, (Bytes{9, 10, 0, 15}));
}

TEST(SshParse, FourBitRowsDoNotStartOnByteBoundaries) {
  const auto pal = ssh_palette(numbered_palette(16));
  const ssh::Sheet s = parsed(ssh_sheet({{"odd", {ssh_picture(1, 3, 1, {0x21, 0x03}), pal}}}));
  ASSERT_EQ(s.textures.size(), 1u);
  EXPECT_EQ(s.textures[0].indices, (Bytes{1, 2, 3}));

  // Three 4-bit pixels need one and a half bytes, rounded up to two, so a single byte is refused.
  auto short_data = ssh::parse(ssh_sheet({{"odd", {ssh_picture(1, 3, 1, {0x21}), pal}}}));
  ASSERT_FALSE(short_data);
  EXPECT_EQ(short_data.error().message(), "range 0x0+0x2 past end (0x1)");
}

TEST(SshParse, RefusesPicturesWithoutTheirData) {
  struct Case {
    const char* what;
    std::vector<SshEntry> entries;
    const char* error;
  };
  // The ranges in these errors are relative to the picture's own data: two pixels need 8 bytes at
  // 32 bits, 6 at 24 bits and 2 at 8 bits.
  const Case cases[] = {
      {"32-bit", {{"a", {ssh_picture(5, 2, 1, {1, 2, 3, 4})}}}, "range 0x0+0x8 past end (0x4)"},
      {"24-bit", {{"a", {ssh_picture(4, 2, 1, {1, 2, 3, 4})}}}, "range 0x0+0x6 past end (0x4)"},
      {"8-bit",
       {{"a", {ssh_picture(2, 2, 1, {1}), ssh_palette(numbered_palette(4))}}},
       "range 0x0+0x2 past end (0x1)"},
      {"8-bit without a palette",
       {{"a", {ssh_picture(2, 2, 1, {1, 2})}}},
       "palettised image without a 32-bit palette"},
      // The palette test comes first.
      {"4-bit cut and without a palette",
       {{"a", {ssh_picture(1, 8, 1, {}), ssh_record(0x70)}}},
       "palettised image without a 32-bit palette"},
  };
  for (const Case& c : cases) {
    auto s = ssh::parse(ssh_sheet(c.entries));
    ASSERT_FALSE(s) << c.what;
    EXPECT_EQ(s.error().message(), c.error) << c.what;
  }
}

// The limit counts the picture as the first record. With 63 fillers the palette is still read;
// with 64 it is the 66th record, and the picture is refused as if it had no palette.
TEST(SshParse, ReadsAtMostSixtyFiveRecordsOfAnEntry) {
  auto entry = [](int fillers) {
    SshEntry e{"deep", {ssh_picture(2, 1, 1, {3})}, std::nullopt};
    for (int i = 0; i < fillers; ++i) e.records.push_back(ssh_record(0x70));
    e.records.push_back(ssh_palette(numbered_palette(4)));
    return std::vector<SshEntry>{e};
  };
  const ssh::Sheet s = parsed(ssh_sheet(entry(63)));  // the palette is the 65th record
  ASSERT_EQ(s.textures.size(), 1u);
  EXPECT_EQ(s.textures[0].rgba, numbered(3));
  auto lost = ssh::parse(ssh_sheet(entry(64)));
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error().message(), "palettised image without a 32-bit palette");
}

// An entry is classed by its first record: a palette there goes to `palettes`, and an unsupported
// type puts the entry in `skipped` with that type, even if a palette follows. An entry without a
// record is skipped with type 0. Names are read as Latin-1 and returned as UTF-8, so the byte E9
// becomes C3 A9.
TEST(SshParse, ListsEntriesWithoutPictures) {
  const ssh::Sheet s = parsed(ssh_sheet({
      {"pal", {ssh_palette(numbered_palette(32))}},
      {"odd", {ssh_record(0x6F), ssh_palette(numbered_palette(2))}},
      {"ab\xE9", {}},  // no bytes at all: too short for a record header
      {"last", {ssh_picture(5, 1, 1, {0, 0, 0, 128})}},
  }));
  EXPECT_EQ(s.skipped, (std::vector<ssh::Skipped>{{"odd", 0x6F}, {"ab\xC3\xA9", 0}}));
  ASSERT_EQ(s.palettes.size(), 1u);
  // Stand-alone palettes are expanded to 256 colours and already put in block order, so slot 8
  // holds stored colour 16, which is (16, 239, 8). Slot 32 lies past the 32 stored colours and is
  // filled with magenta.
  ASSERT_EQ(s.palettes[0].size(), 256u);
  EXPECT_EQ(s.palettes[0][8], (ssh::Colour{16, 239, 8, 255}));
  EXPECT_EQ(s.palettes[0][16], (ssh::Colour{8, 247, 4, 255}));
  EXPECT_EQ(s.palettes[0][31], (ssh::Colour{31, 224, 15, 255}));
  EXPECT_EQ(s.palettes[0][32], ssh::kMagenta);
  ASSERT_EQ(s.textures.size(), 1u);
  EXPECT_EQ(s.textures[0].name, "last");
}

TEST(SshParse, AnEntryBeforeAnEarlierOffsetHasAnEmptySpan) {
  // The second entry points back at the first one's data: the first entry's span is empty.
  const Bytes sheet = ssh_sheet({{"one", {ssh_picture(5, 1, 1, {1, 2, 3, 128})}}, {"two", {}, 16 + 16}});
  const ssh::Sheet s = parsed(sheet);
  EXPECT_EQ(s.skipped, (std::vector<ssh::Skipped>{{"one", 0}}));
  ASSERT_EQ(s.textures.size(), 1u);
  EXPECT_EQ(s.textures[0].name, "two");
  EXPECT_EQ(s.textures[0].rgba, (Bytes{1, 2, 3, 255}));
}

TEST(SshParse, KeepsBothEntriesOfOneName) {
  const ssh::Sheet s = parsed(ssh_sheet({
      {"same", {ssh_picture(5, 1, 1, {1, 1, 1, 128})}},
      {"same", {ssh_picture(5, 1, 1, {2, 2, 2, 128})}},
  }));
  ASSERT_EQ(s.textures.size(), 2u);
  std::map<std::string, const ssh::Texture*> by_name;
  // Textures keep the directory order, so a map filled this way ends with the later of two entries
  // with one name.
  for (const ssh::Texture& t : s.textures) by_name[t.name] = &t;
  EXPECT_EQ(by_name.at("same")->rgba[0], 2);
}

// Corners are taken in groups of four and a remainder is dropped: seven give one frame and three
// give none. Bounds are the least x and y, then width and height, here 9 - 5 = 4 and 4 - (-2) = 6.
// The corner record is found wherever it stands among the entry's records.
TEST(SshSprites, FourCornersMakeOneFrame) {
  const std::vector<std::pair<std::int32_t, std::int32_t>> corners = {{5, -2}, {9, -2}, {9, 4}, {5, 4},
                                                                      {1, 1},  {2, 2},  {3, 3}};
  const SshRecord pic = ssh_picture(5, 1, 1, {0, 0, 0, 128});
  const ssh::Sheet s = parsed(ssh_sheet({
      {"seven", {pic, ssh_corners(corners)}},
      {"three", {pic, ssh_corners({{1, 1}, {2, 2}, {3, 3}})}},
      {"last",
       {pic, ssh_record(0x70), ssh_corners(corners), ssh_record(0x70)}},  // the corner record not last
  }));
  ASSERT_EQ(s.frames.size(), 3u);
  ASSERT_EQ(s.frames[0].size(), 1u);
  EXPECT_EQ(s.frames[0][0].corners[2], (ssh::Corner{9, 4}));
  EXPECT_EQ(s.frames[0][0].bounds(), (ssh::Bounds{5, -2, 4, 6}));
  EXPECT_TRUE(s.frames[1].empty());
  EXPECT_EQ(s.frames[2], s.frames[0]);
}

TEST(SshSprites, RefusesCornersBeyondTheirBlock) {
  const SshRecord pic = ssh_picture(5, 1, 1, {0, 0, 0, 128});
  // The second argument is the count written in the record, whatever the number of corners that
  // follow. At 8 bytes a corner, 0x20000000 corners take exactly 2^32 bytes and overflow a 32-bit
  // size.
  SshRecord over = ssh_corners({{1, 1}, {2, 2}}, 3);
  SshRecord huge = ssh_corners({{1, 1}}, 0x20000000);
  SshRecord fits = ssh_corners({{1, 1}}, 0x1FFFFF00);  // ends below 2^32, but not in the sheet
  for (auto [record, error] : {std::pair{over, "sprite corners outside their metadata block"},
                               std::pair{huge, "sprite corners overflow"},
                               std::pair{fits, "sprite corners outside their metadata block"}}) {
    auto s = ssh::parse(ssh_sheet({{"spr", {pic, record}}}));
    ASSERT_FALSE(s) << error;
    EXPECT_EQ(s.error().message(), error);
  }
}

// The true width, 2^32 - 1, does not fit in 32 signed bits and wraps to -1.
TEST(SshSprites, BoundsWrapForCornersFarApart) {
  const ssh::SpriteFrame f{{ssh::Corner{INT32_MIN, 0}, {INT32_MAX, 0}, {0, 0}, {0, 0}}};
  EXPECT_EQ(f.bounds(), (ssh::Bounds{INT32_MIN, 0, -1, 0}));
}

TEST(SshParse, RefusesEntriesSharingPictureDataBeyondTheSheetSize) {
  // Entries alternate between the picture's offset and the sheet's end, so every second entry
  // spans the one 64-pixel picture again.
  const auto sheet_of = [](std::uint32_t count) {
    // Header and directory come first, then a 16-byte picture header and 256 bytes of pixels. The
    // first entry has no offset of its own and so its data lands at `picture`; the size check on
    // the built sheet confirms this layout.
    const std::uint32_t picture = 16 + 8 * count;
    const std::uint32_t end = picture + 16 + 256;
    std::vector<SshEntry> entries{{"p", {ssh_picture(5, 8, 8, Bytes(256, 128))}, std::nullopt}};
    for (std::uint32_t i = 1; i < count; ++i) entries.push_back({"p", {}, i % 2 == 1 ? end : picture});
    const Bytes sheet = ssh_sheet(entries);
    EXPECT_EQ(sheet.size(), end);
    return sheet;
  };
  // 40 entries, 608 bytes: twice the size is 1216 pixels, and the 20th copy passes it.
  auto s = ssh::parse(sheet_of(40));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "SHPS pixel count 1280 too large for 608 bytes");
  // 36 entries, 576 bytes: 18 copies of 64 pixels are exactly twice the size.
  EXPECT_EQ(parsed(sheet_of(36)).textures.size(), 18u);
}

// The same overlap as with the pixels, but each repeated picture has just one pixel, so the corner
// limit is the one reached. Twelve copies make 48 corners, still within 49.
TEST(SshParse, RefusesEntriesSharingCornersBeyondTheSheetSize) {
  const std::uint32_t count = 40;
  const std::uint32_t picture = 16 + 8 * count;
  std::vector<SshEntry> entries{
      {"s",
       {ssh_picture(5, 1, 1, {0, 0, 0, 128}), ssh_corners({{0, 0}, {1, 0}, {1, 1}, {0, 1}})},
       std::nullopt}};
  // The picture record takes 16 + 4 bytes, and the corner record an 8-byte header and four corners
  // of 8 bytes.
  const std::uint32_t end = picture + 20 + 40;
  for (std::uint32_t i = 1; i < count; ++i) entries.push_back({"s", {}, i % 2 == 1 ? end : picture});
  const Bytes sheet = ssh_sheet(entries);
  ASSERT_EQ(sheet.size(), end);
  auto s = ssh::parse(sheet);
  ASSERT_FALSE(s);
  // An eighth of 396 bytes is 49 corners: the 13th copy passes it.
  EXPECT_EQ(s.error().message(), "SHPS sprite corner count 52 too large for 396 bytes");
}

TEST(SshPalette, ExpandsToTwoHundredFiftySixColours) {
  const Bytes data = {1, 2, 3, 127, 4, 5, 6, 0, 7, 8};  // two colours and a part of a third
  // An incomplete colour at the end is ignored, and its slot becomes magenta like the rest.
  const ssh::Palette p = ssh::palette(data);
  ASSERT_EQ(p.size(), 256u);
  EXPECT_EQ(p[0], (ssh::Colour{1, 2, 3, 254}));
  EXPECT_EQ(p[1], (ssh::Colour{4, 5, 6, 0}));
  EXPECT_EQ(p[2], ssh::kMagenta);
  EXPECT_EQ(ssh::palette({}), ssh::Palette(256, ssh::kMagenta));
  EXPECT_EQ(ssh::detail::block_order(8), 16u);
  EXPECT_EQ(ssh::detail::block_order(16), 8u);
  EXPECT_EQ(ssh::detail::block_order(24), 24u);
  // 0xE9 has bit 3 set and bit 4 clear; exchanging them gives 0xF1 and leaves the other bits
  // alone.
  EXPECT_EQ(ssh::detail::block_order(0xE9), 0xF1u);
}

TEST(SshTexture, RedrawsPalettisedPicturesThroughAnotherPalette) {
  const ssh::Sheet s = parsed(ssh_sheet({
      {"p8", {ssh_picture(2, 3, 1, {0, 15, 16}), ssh_palette(numbered_palette(256))}},
      {"rgb", {ssh_picture(5, 1, 1, {9, 9, 9, 64})}},
  }));
  ASSERT_EQ(s.textures.size(), 2u);
  // The alpha of 4 must come out as 4, because a palette passed here is already decoded and is not
  // scaled again. Index 15 must find a colour: block order would send it to 23, past the sixteen.
  // Index 16 is past the end and gives magenta.
  const ssh::Palette sixteen(16, ssh::Colour{1, 2, 3, 4});
  const ssh::Texture redrawn = s.textures[0].in_palette(sixteen);
  EXPECT_EQ(redrawn.rgba, cat({{1, 2, 3, 4}, {1, 2, 3, 4}, magenta}));  // unchanged colours, no reordering
  EXPECT_EQ(redrawn.indices, s.textures[0].indices);
  EXPECT_EQ(redrawn.name, "p8");
  // A picture without indices has nothing to look up, so it comes back unchanged.
  EXPECT_EQ(s.textures[1].in_palette(sixteen), s.textures[1]);

  ssh::Texture tiny;
  // Fewer than four bytes hold no alpha value, so the answer must be false.
  tiny.rgba = {1, 2, 3};
  EXPECT_FALSE(tiny.has_alpha());
}

TEST(SshParse, RefusesEntriesSharingPalettesBeyondTheSheetSize) {
  // Entries alternate between one stand-alone palette and the sheet's end: every second one is a
  // palette of 256 colours decoded again from 16 bytes.
  const auto sheet_of = [](std::uint32_t count) {
    const std::uint32_t palette = 16 + 8 * count;
    const std::uint32_t end = palette + 16;
    std::vector<SshEntry> entries{{"pal", {ssh_palette({})}, std::nullopt}};
    for (std::uint32_t i = 1; i < count; ++i) entries.push_back({"pal", {}, i % 2 == 1 ? end : palette});
    return ssh_sheet(entries);
  };
  // 100000 entries: 800 KiB that would decode to 51 MiB of palettes.
  const Bytes big = sheet_of(100000);
  // The parse runs inside the measurement so that its peak memory is known as well as its result:
  // refusing the sheet only after decoding all the palettes would not be enough.
  const auto run = kovo_testkit::measure(big.size(), [&] { return ssh::parse(big); });
  kovo_testkit::expect_bounded(run, "palettes shared by every second entry");
  EXPECT_LE(run.peak, kovo_testkit::budget(big.size(), 32, std::size_t{4} << 20));
  // Two layers are unwrapped here: first that the measured call gave a result, then that this
  // result is an error.
  ASSERT_TRUE(run.result);
  ASSERT_FALSE(*run.result);
  EXPECT_EQ(run.result->error().message(),
            fmt::format("SHPS palette count {} too large for {} bytes", big.size() / 64 + 1, big.size()));
  // Palettes of their own bytes are read, even one of sixteen colours alone in its sheet.
  EXPECT_EQ(parsed(ssh_sheet({{"p16", {ssh_palette(Colours(16, {1, 2, 3, 128}))}}})).palettes.size(), 1u);
  const std::vector<SshEntry> many(40, {"pal", {ssh_palette(Colours(256, {1, 2, 3, 128}))}});
  EXPECT_EQ(parsed(ssh_sheet(many)).palettes.size(), 40u);
}

}  // namespace
}  // namespace ssh_test

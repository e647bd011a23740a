/*
 * SHPG sheets are written in memory by the testkit and parsed, and the resulting pixels, names,
 * positions and error texts are checked. The first tests call the colour and tile decoders
 * directly with hand-computed values; the later ones go through gsh::parse, which walks the
 * directory, follows each picture's chain of blocks to a palette if it needs one, and uses those
 * decoders. Decoded textures hold four bytes a pixel in row order, which pixel() relies on. The
 * last tests bound the work when many directory entries share one picture.
 */
#include "kovo_assets/art/gsh.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/art/shpg_writer.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace gsh_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::CmprBlock;
using kovo_testkit::shpg_palette;
using kovo_testkit::shpg_picture;
using kovo_testkit::shpg_sheet;
using kovo_testkit::ShpgBlock;
using kovo_testkit::ShpgPicture;
using Bytes = std::vector<std::uint8_t>;

// A failed parse is recorded here and yields an empty sheet, so callers check the number of
// textures before they index into them.
gsh::Sheet parsed(const Bytes& bytes) {
  auto s = gsh::parse(bytes);
  EXPECT_TRUE(s) << s.error().to_string();
  return s ? *s : gsh::Sheet{};
}

// Returns "no error" when the sheet parses, so an unexpected success shows up as a plain text
// mismatch.
std::string error_of(const Bytes& bytes) {
  auto s = gsh::parse(bytes);
  return s ? std::string("no error") : s.error().to_string();
}

ssh::Colour pixel(const ssh::Texture& t, std::uint32_t x, std::uint32_t y) {
  // Rows are stored one after another: in a picture 8 wide, pixel (2, 1) starts at byte (8 + 2) *
  // 4 = 40. Nothing checks x and y, so they must lie inside the picture.
  const std::size_t at = (std::size_t{y} * t.width + x) * 4;
  return {t.rgba[at], t.rgba[at + 1], t.rgba[at + 2], t.rgba[at + 3]};
}

// Distinct RGBA pixels: pixel k is (k, 2k, 3k, 255 - k).
Bytes numbered_rgba(std::uint32_t count) {
  Bytes out;
  for (std::uint32_t k = 0; k < count; ++k) {
    out.insert(out.end(), {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(2 * k),
                           static_cast<std::uint8_t>(3 * k), static_cast<std::uint8_t>(255 - k)});
  }
  return out;
}

TEST(GshColours, WidenChannelsByRoundingDown) {
  struct Case {
    std::uint16_t value;
    ssh::Colour want;
  };
  // Each channel is v * 255 / max, rounded down. Alpha 6 of 7 gives 218.57, so 218, and 5-bit 4
  // gives 32.9, so 32, where repeating the top bits would give 33.
  const Case rgb5a3[] = {
      {0x6FFF, {255, 255, 255, 218}},  // bit 15 clear: 3-bit alpha 6, 4-bit channels
      {0x7FFF, {255, 255, 255, 255}}, {0x8000, {0, 0, 0, 255}},
      {0x8421, {8, 8, 8, 255}},  // 5-bit 1 widens to 8, not 8.2 rounded or 8 repeated
      {0x0123, {17, 34, 51, 0}},      {0x9084, {32, 32, 32, 255}},  // 5-bit 4 widens to 32, not 33
  };
  for (const Case& c : rgb5a3) EXPECT_EQ(gsh::rgb5a3(c.value), c.want) << std::hex << c.value;
  // Green has six bits here, so its steps differ from those of red and blue: 1 of 63 gives 4 and 4
  // of 63 gives 16.
  EXPECT_EQ(gsh::rgb565(0xF800), (ssh::Colour{255, 0, 0, 255}));
  EXPECT_EQ(gsh::rgb565(0x0820), (ssh::Colour{8, 4, 0, 255}));    // 5-bit 1, 6-bit 1
  EXPECT_EQ(gsh::rgb565(0x2080), (ssh::Colour{32, 16, 0, 255}));  // 5-bit 4, 6-bit 4
}

TEST(GshDecoders, Rgba8FillsPartialTilesAndNeedsEveryTile) {
  const Bytes pixels = numbered_rgba(15);
  const Bytes tiles = kovo_testkit::rgba8_tiles(5, 3, pixels);
  // A tile covers 4 x 4 pixels in 64 bytes, so a picture 5 wide needs a second tile for a single
  // column. The decoder has to drop the unused part.
  ASSERT_EQ(tiles.size(), 128u);  // 2 x 1 tiles
  auto rgba = gsh::rgba8(tiles, 5, 3);
  ASSERT_TRUE(rgba);
  EXPECT_EQ(*rgba, pixels);
  // The missing byte belongs to a tile pixel outside the picture, and the data is still refused:
  // whole tiles are required.
  const Bytes short_by_one(tiles.begin(), tiles.end() - 1);
  EXPECT_EQ(gsh::rgba8(short_by_one, 5, 3).error().to_string(), "unexpected data: SHPG pixels end early");
}

TEST(GshDecoders, CmprPicksFourOrThreeColours) {
  // Top left: four-colour mode; top right: c0 = c1, three colours and transparent black.
  CmprBlock four{0xF800, 0x001F, {0, 1, 2, 3}};
  // The mode follows from the order of the two colours: c0 above c1 gives four colours, anything
  // else three. Equal colours sit right on that limit.
  CmprBlock three{0x001F, 0x001F, {0, 1, 2, 3}};
  const Bytes tiles = kovo_testkit::cmpr_tiles(8, 4, {four, three});
  auto rgba = gsh::cmpr(tiles, 8, 4);
  ASSERT_TRUE(rgba);
  ssh::Texture t{"", *rgba, std::nullopt, 8, 4};
  EXPECT_EQ(pixel(t, 0, 0), (ssh::Colour{255, 0, 0, 255}));
  EXPECT_EQ(pixel(t, 1, 0), (ssh::Colour{0, 0, 255, 255}));
  // Indices 2 and 3 lie a third of the way between the end colours: 2/3 of red 255 is 170 and 1/3
  // of blue 255 is 85, then the reverse.
  EXPECT_EQ(pixel(t, 2, 0), (ssh::Colour{170, 0, 85, 255}));
  EXPECT_EQ(pixel(t, 3, 0), (ssh::Colour{85, 0, 170, 255}));
  EXPECT_EQ(pixel(t, 6, 0), (ssh::Colour{0, 0, 255, 255}));
  EXPECT_EQ(pixel(t, 7, 0), (ssh::Colour{0, 0, 0, 0}));
  EXPECT_EQ(pixel(t, 0, 1), (ssh::Colour{255, 0, 0, 255}));  // index 0 of the second row
  // A CMPR tile is 8 x 8 pixels in 32 bytes, so 31 bytes is one short. message() lacks the
  // "unexpected data: " that to_string() puts in front.
  EXPECT_EQ(gsh::cmpr(Bytes(31), 8, 8).error().message(), "SHPG pixels end early");
}

TEST(GshDecoders, C8PaintsIndicesPastThePaletteMagenta) {
  // The palette has eight colours, so 7 is the last valid index and 8 the first one past it. A bad
  // index spoils its own pixel and does not fail the picture.
  const Bytes indices = {0, 1, 7, 8, 255, 2, 3, 4};
  const ssh::Palette palette = {{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}, {4, 4, 4, 255},
                                {5, 5, 5, 255}, {6, 6, 6, 255}, {7, 7, 7, 255}, {8, 8, 8, 255}};
  auto rgba = gsh::c8(kovo_testkit::c8_tiles(8, 1, indices), 8, 1, palette);
  ASSERT_TRUE(rgba);
  ssh::Texture t{"", *rgba, std::nullopt, 8, 1};
  EXPECT_EQ(pixel(t, 2, 0), palette[7]);
  EXPECT_EQ(pixel(t, 3, 0), ssh::kMagenta);
  EXPECT_EQ(pixel(t, 4, 0), ssh::kMagenta);
  EXPECT_EQ(pixel(t, 5, 0), palette[2]);
}

TEST(GshParse, RefusesSheetsCutShortOrMislabelled) {
  // Makes a sheet head of 16 bytes with any picture count, padded with nothing behind it to back
  // that count up.
  const auto header = [](std::uint32_t count, std::size_t size) {
    kovo_testkit::Writer w;
    w.text("SHPG").fill(4).u32_be(count).fill(4).pad_to(size);
    return w.bytes();
  };
  ShpgPicture pic{"pic", {shpg_picture(0x16, 4, 4, Bytes(64))}};
  Bytes block_cut = shpg_sheet({pic});
  // The directory ends at 16 + 8 = 24 bytes and a block header takes 16, so this leaves the header
  // one byte short at 39 bytes, or 0x27.
  block_cut.resize(24 + 15);
  // This picture and the next carry no pixels, yet the expected error is about their size:
  // dimensions are checked before any pixel data is looked for.
  ShpgPicture wide{"wide", {shpg_picture(0x16, 4097, 1, {})}};
  ShpgPicture empty{"none", {shpg_picture(0x16, 0, 4, {})}};
  ShpgPicture no_palette{"c8pl", {shpg_picture(0x19, 8, 4, Bytes(32))}};
  // The palette declares 4 * 2 = 8 colours and stores three. Its entries start at 0x58, so the
  // fourth would be at 0x5E, where the sheet ends.
  ShpgPicture palette_cut{"c8pl", {shpg_picture(0x19, 8, 4, Bytes(32)), shpg_palette(4, 2, {0, 0, 0})}};
  ShpgPicture short_pixels{"rgba", {shpg_picture(0x16, 5, 3, Bytes(127))}};
  // The offset plus the 16-byte block header is exactly 2^32, which is 0 in 32 bits. The range
  // check must not let that sum wrap.
  ShpgPicture far{"far_", {shpg_picture(0x16, 4, 4, Bytes(64))}, 0xFFFFFFF0u};
  struct Case {
    const char* what;
    Bytes data;
    std::string error;
  };
  // A directory entry takes eight bytes, so 23 bytes have room for at most two and a count of 3 is
  // refused at once. A count of 2 in 16 bytes passes that test and fails on the first entry
  // instead.
  const Case cases[] = {
      {"three bytes", {'S', 'H', 'P'}, "range 0x0+0x4 past end (0x3)"},
      {"wrong magic", {'S', 'H', 'P', 'S', 0, 0, 0, 0, 0, 0, 0, 0}, "not an SHPG sheet"},
      {"no count", {'S', 'H', 'P', 'G', 0, 0, 0, 0, 0, 0, 0}, "read of 4 bytes at 0x8 past end (0xb)"},
      {"count past an eighth", header(3, 23), "SHPG image count 3 too large"},
      {"directory offset cut", header(2, 16), "range 0x10+0x4 past end (0x10)"},
      {"block header cut", block_cut, "range 0x18+0x10 past end (0x27)"},
      {"offset past the end", shpg_sheet({far}), "range 0xfffffff0+0x10 past end (0x68)"},
      {"width 4097", shpg_sheet({wide}), "SHPG image wide is 4097x1"},
      {"width 0", shpg_sheet({empty}), "SHPG image none is 0x4"},
      {"C8 without palette", shpg_sheet({no_palette}), "SHPG image c8pl has no palette"},
      {"palette entry cut", shpg_sheet({palette_cut}), "read of 2 bytes at 0x5e past end (0x5e)"},
      {"pixels short", shpg_sheet({short_pixels}), "SHPG pixels end early"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.data), "unexpected data: " + c.error) << c.what;
  // A sheet without pictures is valid. parsed() also returns an empty sheet on failure, but then
  // it has already recorded the error.
  EXPECT_EQ(parsed(header(0, 16)), gsh::Sheet{});
}

TEST(GshParse, DecodesPicturesWithPositionsAndListsOtherFormats) {
  const Bytes pixels = numbered_rgba(15);
  // Positions keep only their low 12 bits.
  ShpgPicture face{"face",
                   {shpg_picture(0x16, 5, 3, kovo_testkit::rgba8_tiles(5, 3, pixels), 0xF123, 0x0456)}};
  ShpgPicture odd{"i4i4", {shpg_picture(0x0E, 8, 8, Bytes(32))}};
  // The length is passed explicitly because the string would otherwise end at its first NUL and
  // lose the rest of the four-byte name.
  ShpgPicture eyes{std::string("ey\0\0", 4), {shpg_picture(0x1E, 4, 4, Bytes(32), 7, 9)}};
  const gsh::Sheet s = parsed(shpg_sheet({face, odd, eyes}));
  ASSERT_EQ(s.textures.size(), 2u);
  EXPECT_EQ(s.textures[0].name, "face");
  EXPECT_EQ(s.textures[0].rgba, pixels);
  EXPECT_EQ(s.textures[0].width, 5u);
  EXPECT_EQ(s.textures[0].height, 3u);
  EXPECT_FALSE(s.textures[0].indices);
  EXPECT_EQ(s.textures[1].name, std::string("ey\0\0", 4));  // NULs stay in the name
  // There is one position for each decoded texture, in the same order. The skipped picture leaves
  // no gap, so both lists can be indexed together.
  EXPECT_EQ(s.positions, (std::vector<std::array<std::uint16_t, 2>>{{0x123, 0x456}, {7, 9}}));
  EXPECT_EQ(s.skipped, (std::vector<gsh::Skipped>{{"i4i4", 0x0E}}));
}

TEST(GshParse, ReadsPalettesUpToTheirCap) {
  std::vector<std::uint16_t> entries;
  for (std::uint16_t i = 0; i < 300; ++i) entries.push_back(static_cast<std::uint16_t>(0x8000 | i));
  Bytes indices(32);
  // The indices run 0, 8, 16 up to 240 and then 255, so the largest palette is tested at its last
  // entry and the smallest, with eight colours, has only index 0 inside it.
  for (std::size_t i = 0; i < indices.size(); ++i)
    indices[i] = static_cast<std::uint8_t>(i == 31 ? 255 : i * 8);
  const Bytes tiles = kovo_testkit::c8_tiles(8, 4, indices);
  struct Case {
    std::uint16_t width, height;
    std::size_t colours;
  };
  // The middle palette declares 32 * 16 = 512 colours but only 256 are stored. Reading past the
  // cap would run off the end of the sheet and fail the parse.
  const Case cases[] = {{16, 16, 256}, {32, 16, 256}, {4, 2, 8}};
  for (const Case& c : cases) {
    const std::vector<std::uint16_t> stored(entries.begin(), entries.begin() + static_cast<long>(c.colours));
    const gsh::Sheet s = parsed(
        shpg_sheet({{"pal", {shpg_picture(0x19, 8, 4, tiles), shpg_palette(c.width, c.height, stored)}}}));
    ASSERT_EQ(s.textures.size(), 1u);
    for (std::uint32_t k = 0; k < 32; ++k) {
      const std::size_t index = indices[k];
      const ssh::Colour want = index < c.colours ? gsh::rgb5a3(entries[index]) : ssh::kMagenta;
      EXPECT_EQ(pixel(s.textures[0], k % 8, k / 8), want) << c.width << "x" << c.height << " index " << index;
    }
  }
}

TEST(GshParse, LooksForThePaletteInTheFirstSixtyFiveBlocksOnly) {
  const auto chain = [](std::size_t fillers) {
    ShpgPicture p{"long", {shpg_picture(0x19, 8, 4, Bytes(32))}};
    // The distance to the next block counts from the block's start: a 16-byte header and 32 bytes
    // of indices make 48.
    p.blocks[0].distance = 48;  // past its own pixels, to the first filler
    for (std::size_t i = 0; i < fillers; ++i)
      p.blocks.push_back(ShpgBlock{0x00, 1, 1, 0, 0, {}, std::nullopt});
    p.blocks.push_back(shpg_palette(1, 1, {0x8000}));
    return shpg_sheet({p});
  };
  // The picture is block 1 and the fillers are blocks 2 to 64. One more filler pushes the palette
  // to block 66, out of reach; the limit also ends the search however long a chain is.
  EXPECT_EQ(parsed(chain(63)).textures.size(), 1u);  // the palette is block 65
  EXPECT_EQ(error_of(chain(64)), "unexpected data: SHPG image long has no palette");
}

TEST(GshParse, DecodesTheLargestPictureAndNoLarger) {
  // The 8 MiB stored here decode to 64 MiB, eight times as much, so the guard against shared pixel
  // data has to leave room for an honest picture of this size.
  const Bytes pixels(4096 * 4096 / 2, 0);  // CMPR: half a byte a pixel
  const gsh::Sheet s = parsed(shpg_sheet({{"big", {shpg_picture(0x1E, 4096, 4096, pixels)}}}));
  ASSERT_EQ(s.textures.size(), 1u);
  EXPECT_EQ(s.textures[0].rgba.size(), std::size_t{4096} * 4096 * 4);
  EXPECT_EQ(error_of(shpg_sheet({{"big_", {shpg_picture(0x1E, 4097, 4096, pixels)}}})),
            "unexpected data: SHPG image big_ is 4097x4096");
}

// Many pictures pointing at one picture's data would decode it once each.
Bytes shared_data_sheet(std::size_t pictures) {
  kovo_testkit::Writer w;
  // The single block comes right after the directory, and every entry is given this same offset.
  const std::uint32_t block = static_cast<std::uint32_t>(16 + 8 * pictures);
  w.text("SHPG").fill(4).u32_be(static_cast<std::uint32_t>(pictures)).fill(4);
  for (std::size_t i = 0; i < pictures; ++i) w.text("pic_").u32_be(block);
  w.u8(0x1E).u24_be(0).u16_be(64).u16_be(64).fill(8).fill(64 * 64 / 2);
  return w.bytes();
}

TEST(GshParse, RefusesPicturesSharingTheirPixelData) {
  EXPECT_EQ(parsed(shared_data_sheet(1)).textures.size(), 1u);
  // The sheet is 16 + 2 * 8 + 16 + 2048 = 2096 bytes. At half a byte a pixel it could hold at most
  // 4192 pixels of its own, so two pictures of 4096 each must overlap.
  EXPECT_EQ(error_of(shared_data_sheet(2)),
            "unexpected data: SHPG pixel count 8192 too large for 2096 bytes");
}

TEST(GshBoundedWork, SharedPixelDataStaysWithinBudget) {
  struct Case {
    const char* what;
    Bytes sheet;
  };
  // Decoded one by one, the first sheet of 10080 bytes would grow to about 16 MB and the second,
  // under half a megabyte, to about 983 MB.
  const Case cases[] = {
      {"1000 pictures on one 64x64 CMPR picture", shared_data_sheet(1000)},
      {"60000 pictures on one picture", shared_data_sheet(60000)},
  };
  for (const Case& c : cases) {
    const auto run = kovo_testkit::measure(c.sheet.size(), [&] { return gsh::parse(c.sheet); });
    kovo_testkit::expect_bounded_work(run, c.what);
    EXPECT_LE(run.peak, kovo_testkit::budget(c.sheet.size(), 64, 1 << 20)) << c.what;
    // Staying within the budget is not enough: the sheet also has to be refused as a whole, not
    // returned with some of its pictures.
    if (run.result) {
      EXPECT_FALSE(*run.result) << c.what;
    }
  }
}

}  // namespace
}  // namespace gsh_test

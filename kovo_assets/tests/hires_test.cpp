/*
 * Checks how hi-res replacement pictures are found, decoded and chosen. Many cases encode small
 * PNGs in memory, write them to a temporary folder under names that parse as keys, and open a Pack
 * on that folder. They then ask it for a picture by the disc texture's pixel hash, by strip number
 * or by key. Opening a pack does not decode its files, so a bad file shows up as a warning at the
 * first request for it. The closing cases check that oversized joins, pipes, devices and
 * concurrent loads keep the work bounded.
 */
#include "kovo_assets/art/hires.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "testkit/host/temp.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spng.h>

// The cases name only the fields they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace hires_test {
namespace {

using namespace kovo_assets;
using hires::Key;
using Bytes = std::vector<std::uint8_t>;

// The fixed text for a success lets a comparison with an expected message fail readably, where
// calling error() on a result that holds a value would not be valid.
template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().message();
}

// A PNG written by libspng's encoder; `pixels` in the file's own sample layout.
struct Png {
  std::uint32_t width = 1, height = 1;
  std::uint8_t colour_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  std::uint8_t bit_depth = 8;
  // The length must be exactly the height times the bytes of a row, with rows rounded up to whole
  // bytes when samples are narrower than 8 bits.
  Bytes pixels;
  // Left empty, no PLTE chunk is set; an indexed picture needs one.
  std::vector<std::array<std::uint8_t, 3>> palette;
  // May be shorter than the palette: PNG treats the colours without an entry here as opaque.
  std::vector<std::uint8_t> palette_alpha;  // tRNS of a palette picture
  // Optional because 0 is a valid grey level, so a key of 0 has to differ from having no key.
  std::optional<std::uint16_t> grey_key;    // tRNS of a grey picture

  // Chunks are set on the context first, then the image is encoded in one call. A failure is
  // recorded through EXPECT_EQ, which does not stop the function.
  [[nodiscard]] Bytes encode() const {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // Must come before the encode call: with no file or stream set, libspng needs this option to
    // keep the finished PNG in memory.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    // The three closing zeros are the compression, filter and interlace methods: deflate, adaptive
    // filtering and no interlacing.
    spng_ihdr ihdr{width, height, bit_depth, colour_type, 0, 0, 0};
    spng_set_ihdr(ctx, &ihdr);
    if (!palette.empty()) {
      // libspng's entry array has 256 places, so a palette must not be longer than that.
      spng_plte plte{};
      plte.n_entries = static_cast<std::uint32_t>(palette.size());
      for (std::size_t i = 0; i < palette.size(); ++i) {
        // The 255 does not reach the file, since PLTE stores three bytes per colour. Transparency
        // goes through the tRNS chunk below.
        plte.entries[i] = {palette[i][0], palette[i][1], palette[i][2], 255};
      }
      spng_set_plte(ctx, &plte);
    }
    if (!palette_alpha.empty() || grey_key) {
      // One struct serves both kinds of transparency; the picture's colour type decides which of
      // its fields libspng writes.
      spng_trns trns{};
      trns.n_type3_entries = static_cast<std::uint32_t>(palette_alpha.size());
      for (std::size_t i = 0; i < palette_alpha.size(); ++i) trns.type3_alpha[i] = palette_alpha[i];
      if (grey_key) trns.gray = *grey_key;
      spng_set_trns(ctx, &trns);
    }
    // SPNG_FMT_PNG takes the pixels in the file's own layout, with 16-bit samples in host byte
    // order. SPNG_ENCODE_FINALIZE adds the end chunk, without which the PNG would be incomplete.
    const int e = spng_encode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    EXPECT_EQ(e, 0) << spng_strerror(e);
    std::size_t size = 0;
    int err = 0;
    // Ownership of the buffer passes to the caller here. It comes from malloc, as the context has
    // no custom allocator, so it is copied and then released with free.
    auto* buffer = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &size, &err));
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    spng_ctx_free(ctx);
    return out;
  }
};

// Three bytes per pixel and no alpha, so the decoded picture is opaque: {9, 8, 7} comes back as 9,
// 8, 7, 255.
Png solid_rgb(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 3> c) {
  Png p{.width = w, .height = h, .colour_type = SPNG_COLOR_TYPE_TRUECOLOR};
  for (std::uint32_t i = 0; i < w * h; ++i) p.pixels.insert(p.pixels.end(), c.begin(), c.end());
  return p;
}

// The bytes count up from the seed and wrap at 256, so a 4x4 texture with seed 1 holds 1 to 64 and
// one with seed 9 holds 9 to 72. Different seeds therefore stand for different disc pictures.
ssh::Texture texture(std::uint32_t w, std::uint32_t h, std::uint8_t seed) {
  ssh::Texture t;
  t.name = "jers";
  t.width = w;
  t.height = h;
  for (std::uint32_t i = 0; i < 4 * w * h; ++i) t.rgba.push_back(static_cast<std::uint8_t>(seed + i));
  // Present so that a test can see that a replacement does not carry the disc texture's indices
  // over.
  t.indices = Bytes(w * h, 3);
  return t;
}

// Rows are stored top to bottom, four bytes per pixel: (7, 7) in an 8-wide picture starts at 4 *
// (7 * 8 + 7) = 252. The caller must keep x and y inside the picture, as the indexing is
// unchecked. Widening y first keeps the product out of 32 bits.
std::array<std::uint8_t, 4> pixel(const ssh::Texture& t, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = 4 * (std::size_t{y} * t.width + x);
  return {t.rgba[at], t.rgba[at + 1], t.rgba[at + 2], t.rgba[at + 3]};
}

std::string hex16(std::uint64_t v) { return fmt::format("{:016x}", v); }

// A warning sink for packs whose warnings a test does not look at.
void ignore(std::string_view) {}

TEST(HiresKey, ParsesPackFileNames) {
  const auto plain = Key::parse("tex1_128x256_10d1e6d6f99358c3_6.png");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, (Key{std::nullopt, 0x10d1e6d6f99358c3, 128, 256, 6}));
  // With two hashes in the name, the second becomes tlut; with one, tlut stays empty. The
  // extension matches in either case.
  const auto paletted = Key::parse("tex1_128x128_64384e3f2466ddb2_fda93acbf19847b7_9.PNG");
  ASSERT_TRUE(paletted);
  EXPECT_EQ(paletted->tlut, 0xfda93acbf19847b7u);
  EXPECT_EQ(paletted->format, 9u);
  // In order: a hash of 15 digits, no prefix, no height, format 256, no format, a negative height,
  // a hash with a non-hex letter, and one field too many.
  for (const char* bad : {"tex1_64x64_0123456789abcde_14.png", "64x64_0123456789abcdef_14.png",
                          "tex1_64_0123456789abcdef_14.png", "tex1_64x64_0123456789abcdef_256.png",
                          "tex1_64x64_0123456789abcdef.png", "tex1_64x-4_0123456789abcdef_1.png",
                          "tex1_64x64_0123456789abcdeg_14.png", "tex1_1x1_0123456789abcdef_0_0_1.png"}) {
    EXPECT_FALSE(Key::parse(bad)) << bad;
  }
}

TEST(HiresTable, BuiltInTableParsesAndBadLinesAreNamed) {
  const auto rows = hires::parse_table(hires::builtin_table());
  ASSERT_TRUE(rows) << error_of(rows);
  // Pins the size of the built-in table, and the checks below index into it, so adding or moving
  // rows there means updating this case.
  ASSERT_EQ(rows->size(), 7u);
  const auto& last = rows->back();
  EXPECT_EQ(last.ps2_file, "/xldscrn.bin");
  EXPECT_EQ(last.entry, std::nullopt);
  EXPECT_EQ(last.ps2_hash, 0x0a5443675da546c8u);
  EXPECT_EQ((*rows)[5].name, "jers");
  EXPECT_EQ((*rows)[1].name, "");
  EXPECT_EQ((*rows)[1].use, hires::Use::Strip);

  // A complete row has twelve tab-separated columns; the bad rows below each break one thing in
  // this shape.
  const std::string good = "4x4_00000000000000aa_6\timage\t/a\t1\t0\tname\t4x4\tff\t/a\t1\t0\t0.5";
  // Comment lines, empty lines and lines of blanks are skipped.
  EXPECT_TRUE(hires::parse_table("# header\n\n  \n" + good + "\n"));
  // In order: an unknown use, a size without its x, a letter where a number belongs, a score that
  // is not a number, and a row with its last column missing.
  for (const std::string bad : {"4x4_00000000000000aa_6\tpicture\t/a\t1\t0\tn\t4x4\tff\t/a\t1\t0\t0",
                                "4x4_00000000000000aa_6\timage\t/a\t1\t0\tn\t44\tff\t/a\t1\t0\t0",
                                "4x4_00000000000000aa_6\timage\t/a\tx\t0\tn\t4x4\tff\t/a\t1\t0\t0",
                                "4x4_00000000000000aa_6\timage\t/a\t1\t0\tn\t4x4\tff\t/a\t1\t0\tscore",
                                "4x4_00000000000000aa_6\timage\t/a\t1\t0\tn\t4x4\tff\t/a\t1\t0"}) {
    EXPECT_EQ(error_of(hires::parse_table("# header\n" + good + "\n" + bad)), "hires table line 3") << bad;
  }
}

TEST(HiresWalk, FindsKeyedPngsInSortedOrderAndStopsAtLinkLoops) {
  kovo_testkit::TempDir dir;
  const Bytes png = solid_rgb(1, 1, {1, 2, 3}).encode();
  dir.write("b/tex1_64x64_0123456789abcdef_14.png", png);
  // Gives the same key as the file in b, because the extension's case does not matter. The first
  // file found keeps the key, so this one wins.
  dir.write("a/z/tex1_64x64_0123456789abcdef_14.PNG", png);  // first in sorted depth-first order
  // This name has a hash one digit short and the next has the wrong extension, so neither enters
  // the map.
  dir.write("tex1_64x64_0123456789abcde_14.png", png);
  dir.write("tex1_8x8_0123456789abcdef_6.txt", png);
  dir.write("c/tex1_8x8_0123456789abcdef_6.png", png);
  // Leads from c back to the root. A walk that followed it without noticing the loop would keep
  // descending through the same folders.
  std::filesystem::create_directory_symlink(dir.path(), dir.path() / "c" / "loop");
  std::map<Key, std::filesystem::path> files;
  ASSERT_TRUE(hires::walk(dir.path(), files));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files.at(*Key::parse("tex1_64x64_0123456789abcdef_14.png")),
            dir.path() / "a" / "z" / "tex1_64x64_0123456789abcdef_14.PNG");
  EXPECT_EQ(files.at(*Key::parse("tex1_8x8_0123456789abcdef_6.png")),
            dir.path() / "c" / "tex1_8x8_0123456789abcdef_6.png");

  // A folder that is not there is an error, distinct from a folder that holds no pictures.
  std::map<Key, std::filesystem::path> none;
  const auto missing = hires::walk(dir.path() / "nothing", none);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), error::Error::Kind::Io);
}

TEST(HiresPng, ExpandsPalettesGreyAndDeepSamplesToRgba) {
  kovo_testkit::TempDir dir;
  // Three colours but two alphas: the third pixel must come out with alpha 255.
  Png palette{.width = 3,
              .height = 1,
              .colour_type = SPNG_COLOR_TYPE_INDEXED,
              .pixels = {0, 1, 2},
              .palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}},
              .palette_alpha = {0, 128}};
  // The second pixel equals the key, so it becomes fully transparent but keeps its grey value of
  // 200.
  Png grey{
      .width = 2, .height = 1, .colour_type = SPNG_COLOR_TYPE_GRAYSCALE, .pixels = {7, 200}, .grey_key = 200};
  // On a little-endian host the first sample is 0x1234 and decodes to 0x12: the high byte is kept.
  // In the second pixel 0xABCD gives 0xAB and alpha 0x8000 gives 0x80.
  Png deep{.width = 1,
           .height = 2,
           .colour_type = SPNG_COLOR_TYPE_GRAYSCALE_ALPHA,
           .bit_depth = 16,
           .pixels = {0x34, 0x12, 0xFF, 0xFF, 0xCD, 0xAB, 0x00, 0x80}};  // host-order samples for the encoder
  Png rgb = solid_rgb(1, 1, {9, 8, 7});
  const auto a = hires::read_png(dir.write("p.png", palette.encode()));
  const auto b = hires::read_png(dir.write("g.png", grey.encode()));
  const auto c = hires::read_png(dir.write("d.png", deep.encode()));
  const auto d = hires::read_png(dir.write("r.png", rgb.encode()));
  ASSERT_TRUE(a && b && c && d);
  EXPECT_EQ(a->rgba, (Bytes{10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255}));
  // The decoder has no name to give; a pack fills it in from the table row when it replaces a disc
  // texture.
  EXPECT_EQ(a->name, "");
  EXPECT_FALSE(a->indices);
  EXPECT_EQ(b->rgba, (Bytes{7, 7, 7, 255, 200, 200, 200, 0}));
  EXPECT_EQ(c->width, 1u);
  EXPECT_EQ(c->height, 2u);
  EXPECT_EQ(c->rgba, (Bytes{0x12, 0x12, 0x12, 0xFF, 0xAB, 0xAB, 0xAB, 0x80}));
  EXPECT_EQ(d->rgba, (Bytes{9, 8, 7, 255}));
}

TEST(HiresPng, RefusesFilesThatAreNotPicturesTooLargeOrCutShort) {
  kovo_testkit::TempDir dir;
  // One bit per pixel keeps the input small while the RGBA result would exceed 4096 x 4096 pixels.
  // The limit is not a cap of 4096 on a side, since a 2^21 x 1 picture loads in a later case.
  Png huge{.width = 4097, .height = 4097, .colour_type = SPNG_COLOR_TYPE_GRAYSCALE, .bit_depth = 1};
  huge.pixels.assign(std::size_t{513} * 4097, 0);  // rows of 513 bytes
  const auto too_large = dir.write("huge.png", huge.encode());
  EXPECT_EQ(error_of(hires::read_png(too_large)), too_large.string() + ": too large");
  const auto text = dir.write("text.png", Bytes{'h', 'e', 'l', 'l', 'o'});
  EXPECT_THAT(error_of(hires::read_png(text)), ::testing::StartsWith(text.string() + ": "));
  Bytes cut = solid_rgb(16, 16, {1, 2, 3}).encode();
  cut.resize(cut.size() / 2);
  const auto short_file = dir.write("cut.png", cut);
  const auto r = hires::read_png(short_file);
  ASSERT_FALSE(r);
  // Damaged contents are a Format error, while a path that is no regular file gives Io.
  EXPECT_EQ(r.error().kind(), error::Error::Kind::Format);
  EXPECT_THAT(r.error().message(), ::testing::StartsWith(short_file.string() + ": "));
}

TEST(HiresPack, ReplacesDiscTexturesByPixelHashAndLeavesBadFilesPlain) {
  kovo_testkit::TempDir dir;
  const ssh::Texture disc = texture(4, 4, 1);
  const ssh::Texture broken = texture(4, 4, 9);
  // Rows aa and bb share the hash of disc, cc has the hash of broken, and dd belongs to a third
  // texture whose picture is not written to the folder.
  const std::string table = fmt::format(
      "# table\n"
      "4x4_00000000000000aa_6\timage\t/xf/xf000002\t3\t0\tjers\t4x4\t{0}\t/xf/xf000002\t3\t0\t0.0\n"
      "4x4_00000000000000bb_6\timage\t/xf/xf000002\t4\t0\tjers\t4x4\t{0}\t/xf/xf000002\t4\t0\t0.0\n"
      "4x4_00000000000000cc_6\timage\t/xf/xf000002\t5\t0\tjers\t4x4\t{1}\t/xf/xf000002\t5\t0\t0.0\n"
      "4x4_00000000000000dd_6\timage\t/xf/xf000002\t6\t0\tjers\t4x4\t{2}\t/xf/xf000002\t6\t0\t0.0\n",
      hex16(hires::rgba_hash(disc)), hex16(hires::rgba_hash(broken)),
      hex16(hires::rgba_hash(texture(4, 4, 5))));
  dir.write("tex1_4x4_00000000000000aa_6.png", solid_rgb(8, 8, {1, 1, 1}).encode());
  dir.write("tex1_4x4_00000000000000bb_6.png",
            solid_rgb(8, 8, {2, 2, 2}).encode());  // a later row, same hash
  const auto bad = dir.write("tex1_4x4_00000000000000cc_6.png", Bytes{'n', 'o', 'p', 'e'});
  // The sink holds a reference to this vector, so it is declared before the pack and outlives it.
  std::vector<std::string> warnings;
  auto pack =
      hires::Pack::open_with(dir.path(), table, [&](std::string_view line) { warnings.emplace_back(line); });
  ASSERT_TRUE(pack) << error_of(pack);
  // Files are counted by name alone: the undecodable cc is included.
  EXPECT_EQ(pack->files().size(), 3u);
  // Four rows come down to two: dd has no file, and bb repeats the hash that aa already holds.
  EXPECT_EQ(pack->images().size(), 2u);  // the row without a file is left out
  EXPECT_EQ(pack->used().size(), 2u);

  const auto hd = pack->replace(disc);
  ASSERT_TRUE(hd);
  EXPECT_EQ(hd->name, "jers");
  // The replacement keeps its own size of 8x8 and is not shrunk to the disc texture's 4x4.
  EXPECT_EQ(hd->width, 8u);
  EXPECT_FALSE(hd->indices);
  // Colour 1, not 2: the earlier of two rows with the same hash wins.
  EXPECT_EQ(pixel(*hd, 7, 7), (std::array<std::uint8_t, 4>{1, 1, 1, 255}));

  ssh::Texture changed = disc;
  // One flipped bit changes the hash, so the texture no longer matches a row and stays as it is on
  // the disc.
  changed.rgba[5] ^= 1;
  EXPECT_FALSE(pack->replace(changed));
  EXPECT_FALSE(pack->replace(texture(4, 4, 5)));  // its key has no file

  // Still empty although the pack already lists the bad file: its contents are not looked at until
  // a texture asks for it.
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(pack->replace(broken));
  // The line reaches the program's sink as the decode fails, once: a failed file is tried once.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], ::testing::StartsWith("hires: " + bad.string() + ": "));
  EXPECT_FALSE(pack->replace(broken));
  EXPECT_EQ(warnings.size(), 1u);
}

TEST(HiresPack, JoinsLoadingScreenStripsScaledToTheTallest) {
  kovo_testkit::TempDir dir;
  dir.write("tex1_128x256_7649f3499671adac_6.png", solid_rgb(128, 256, {255, 0, 0}).encode());
  Png grey{
      .width = 128, .height = 256, .colour_type = SPNG_COLOR_TYPE_GRAYSCALE, .pixels = Bytes(128 * 256, 99)};
  dir.write("tex1_128x256_5394b8fb66138d20_6.png", grey.encode());
  // Half the height of its neighbours, so it is doubled to 128x256 when joined. The total width is
  // 128 + 128 + 128 = 384.
  Png third{.width = 64,
            .height = 128,
            .colour_type = SPNG_COLOR_TYPE_INDEXED,
            .palette = {{0, 0, 255}, {0, 255, 0}}};
  // Blue fills the left 32 columns and green the right 32, which makes the scaled position of the
  // seam checkable.
  for (std::uint32_t y = 0; y < 128; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) third.pixels.push_back(x < 32 ? 0 : 1);
  }
  // The name says 64x256 but the picture is 64x128: the size in a name identifies the disc texture
  // and does not have to match the file. The subfolder makes no difference either.
  dir.write("sub/tex1_64x256_c1c54a59cd0fd8ba_6.png", third.encode());
  auto pack = hires::Pack::open(dir.path(), ignore);
  ASSERT_TRUE(pack) << error_of(pack);
  ASSERT_EQ(pack->strips().size(), 1u);

  const auto joined = pack->picture(3);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->width, 384u);
  EXPECT_EQ(joined->height, 256u);
  EXPECT_EQ(pixel(*joined, 0, 255), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(*joined, 128, 0), (std::array<std::uint8_t, 4>{99, 99, 99, 255}));
  // After doubling, blue covers columns 0 to 63 of the third piece and green starts at 64, so this
  // column and the next one checked sit on either side of the seam.
  EXPECT_EQ(pixel(*joined, 256 + 63, 10), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixel(*joined, 256 + 64, 255), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_FALSE(pack->picture(5));

  // Against the disc picture: as wide is used; narrower only when clearly different.
  EXPECT_TRUE(pack->picture_over(3, texture(384, 4, 0)));
  ssh::Texture same = *joined;  // the same picture stretched wider: nearly identical thumbnails
  same.width = 768;
  same.rgba.clear();
  for (std::uint32_t y = 0; y < 256; ++y) {
    for (std::uint32_t x = 0; x < 768; ++x) {
      // Halving x repeats each column twice, which turns 384 columns into 768 without changing the
      // look.
      const auto p = pixel(*joined, x / 2, y);
      same.rgba.insert(same.rgba.end(), p.begin(), p.end());
    }
  }
  EXPECT_LT(hires::score(*joined, same), 0.05f);
  EXPECT_FALSE(pack->picture_over(3, same));
  // Same size as the stretched copy, so the joined picture is again the narrower one; this time
  // the difference in content gets it used.
  ssh::Texture white = same;
  std::fill(white.rgba.begin(), white.rgba.end(), 255);
  EXPECT_TRUE(pack->picture_over(3, white));
}

TEST(HiresPack, StripGroupsNeedTheirLeadingPiecesWithoutGaps) {
  kovo_testkit::TempDir leading, gap;
  leading.write("tex1_128x256_7649f3499671adac_6.png", solid_rgb(2, 4, {1, 1, 1}).encode());
  leading.write("tex1_128x256_5394b8fb66138d20_6.png", solid_rgb(2, 4, {2, 2, 2}).encode());
  // The pack is a temporary that ends with this statement, so the returned picture has to own its
  // pixels.
  const auto shorter = hires::Pack::open(leading.path(), ignore).value().picture(3);
  ASSERT_TRUE(shorter);
  // Two leading pieces of width 2 are joined without the missing third.
  EXPECT_EQ(shorter->width, 4u);

  // The first and third pieces without the second: the whole group is dropped, and the first piece
  // is not offered alone.
  gap.write("tex1_128x256_7649f3499671adac_6.png", solid_rgb(2, 4, {1, 1, 1}).encode());
  gap.write("tex1_64x256_c1c54a59cd0fd8ba_6.png", solid_rgb(2, 4, {3, 3, 3}).encode());
  const auto pack = hires::Pack::open(gap.path(), ignore).value();
  EXPECT_TRUE(pack.strips().empty());
  EXPECT_FALSE(pack.picture(3));
}

TEST(HiresThumb, ScoresIdenticalPicturesZeroAndOppositesOne) {
  ssh::Texture black = texture(20, 20, 0), white = texture(20, 20, 0);
  // The fills cover alpha as well as colour, so the two pictures are opposite in all four
  // channels.
  std::fill(black.rgba.begin(), black.rgba.end(), 0);
  std::fill(white.rgba.begin(), white.rgba.end(), 255);
  EXPECT_EQ(hires::score(black, black), 0.0f);
  EXPECT_FLOAT_EQ(hires::score(black, white), 1.0f);
  // An empty picture must give zeros, not a division by its zero size.
  EXPECT_EQ(hires::thumb(ssh::Texture{}), (std::array<float, 1024>{}));
}

TEST(HiresHash, IsXxh64WithSeedZeroOfTheRgbaBytes) {
  // The published XXH64 vector: no bytes, seed 0.
  EXPECT_EQ(hires::rgba_hash(ssh::Texture{}), 0xEF46DB3751D8E999u);
  ssh::Texture t;
  // Width and height stay 0, so the hash can change only through the bytes, and a single zero byte
  // must count.
  t.rgba = {0};
  EXPECT_NE(hires::rgba_hash(t), 0xEF46DB3751D8E999u);
}

// ---- bounded work and hostile packs -------------------------------------------------------------

// Three sound pictures whose joined width times height times four passes 64 bits: 1 x 2^20 sets
// the height, and each 2^21 x 1 piece scaled to it is 2^41 wide. The joined picture is refused.
TEST(HiresBoundedWork, JoinedStripsWhoseSizeWouldWrapAreRefused) {
  kovo_testkit::TempDir dir;
  const Png tall{.width = 1,
                 .height = 1 << 20,
                 .colour_type = SPNG_COLOR_TYPE_GRAYSCALE,
                 .pixels = Bytes(std::size_t{1} << 20, 7)};
  const Png wide{.width = 1 << 21,
                 .height = 1,
                 .colour_type = SPNG_COLOR_TYPE_GRAYSCALE,
                 .pixels = Bytes(std::size_t{1} << 21, 9)};
  dir.write("tex1_128x256_7649f3499671adac_6.png", tall.encode());
  dir.write("tex1_128x256_5394b8fb66138d20_6.png", wide.encode());
  dir.write("tex1_64x256_c1c54a59cd0fd8ba_6.png", wide.encode());
  // The input size on disk, handed to measure along with the work to run.
  std::size_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) bytes += entry.file_size();
  // Opened outside the measured call, so that just the joining and the decodes it triggers are
  // measured.
  const auto pack = hires::Pack::open(dir.path(), ignore).value();
  // The pieces decode to 4 + 8 + 8 MiB, within the budget's constant as any picture within the
  // decode limit is.
  const auto run = kovo_testkit::measure(bytes, [&] { return pack.picture(3); });
  kovo_testkit::expect_bounded(run, "1 x 2^20, 2^21 x 1 and 2^21 x 1 strips");
  // A measured run may come back without a result, so it is tested before being read.
  if (run.result) {
    EXPECT_FALSE(run.result->has_value());
  }
  // Each piece alone is fine.
  EXPECT_TRUE(pack.load(*Key::parse("tex1_64x256_c1c54a59cd0fd8ba_6.png")));
}

// Only regular files are read: a pipe or a link to an endless device named like a picture is
// refused at once, without a byte read, and reported once.
TEST(HiresBoundedWork, PipesAndDevicesNamedLikePicturesAreRefused) {
  kovo_testkit::TempDir dir;
  const auto fifo = dir.path() / "tex1_4x4_00000000000000aa_6.png";
  // Opening a pipe for reading normally blocks until a writer appears, and none does here, so the
  // file type has to be checked without waiting on it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto device = dir.path() / "tex1_4x4_00000000000000bb_6.png";
  // The link itself looks harmless; the check has to judge what it points to, as reading /dev/zero
  // has no end.
  std::filesystem::create_symlink("/dev/zero", device);
  for (const auto& path : {fifo, device}) {
    const auto run = kovo_testkit::measure(0, [&] { return hires::read_png(path); });
    kovo_testkit::expect_bounded(run, path.filename().string());
    if (run.result) {
      ASSERT_FALSE(*run.result);
      EXPECT_EQ(run.result->error().kind(), error::Error::Kind::Io);
      EXPECT_EQ(run.result->error().message(), path.string() + ": not a regular file");
    }
  }
  std::vector<std::string> warnings;
  const auto pack =
      hires::Pack::open(dir.path(), [&](std::string_view line) { warnings.emplace_back(line); }).value();
  EXPECT_FALSE(pack.load(*Key::parse(fifo.filename().string())));
  EXPECT_FALSE(pack.load(*Key::parse(fifo.filename().string())));
  // One line for two loads of the pipe, and none for the device, which was not requested through
  // the pack: reports come from loading, not from opening.
  EXPECT_EQ(warnings, std::vector<std::string>{"hires: " + fifo.string() + ": not a regular file"});
}

// Threads that ask for one picture at once share one decode (and one warning when it fails);
// the decode holds no lock that other pictures need.
TEST(HiresPack, ThreadsShareOneDecodePerPicture) {
  kovo_testkit::TempDir dir;
  dir.write("tex1_4x4_00000000000000aa_6.png", solid_rgb(64, 64, {1, 2, 3}).encode());
  dir.write("tex1_4x4_00000000000000bb_6.png", Bytes{'n', 'o'});
  // The sink runs on whichever thread meets the failed decode, so the vector needs its own lock.
  std::mutex mutex;
  std::vector<std::string> warnings;
  const auto pack = hires::Pack::open(dir.path(), [&](std::string_view line) {
                      std::lock_guard lock(mutex);
                      warnings.emplace_back(line);
                    }).value();
  const Key good = *Key::parse("tex1_4x4_00000000000000aa_6.png"),
            bad = *Key::parse("tex1_4x4_00000000000000bb_6.png");
  // Sized before the threads start, so each thread writes its own element and the vector does not
  // move under them.
  std::vector<std::shared_ptr<const ssh::Texture>> got(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i) {
    // The index is captured by value, because the loop changes it while threads are already
    // running.
    threads.emplace_back([&, i] {
      got[i] = pack.load(good);
      EXPECT_FALSE(pack.load(bad));
    });
  }
  // Joining comes before the checks: until then the threads may still be writing the results and
  // warnings.
  for (auto& t : threads) t.join();
  for (const auto& p : got) {
    ASSERT_TRUE(p);
    // The same address, not just equal pixels, proves that the threads hold one shared decode.
    EXPECT_EQ(p.get(), got[0].get());
  }
  // Eight threads asked for the bad picture, yet its failure is reported once.
  EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace
}  // namespace hires_test

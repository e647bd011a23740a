// Portraits: the archive read at start-up, a portrait made once on its first request and cut to
// its first sprite frame, refusals remembered, and the cut of an HD replacement.
#include "kovo_game/look/portraits.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kovo_game/tests/look_support.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/disc/iso_writer.hpp"

#include <gtest/gtest.h>

namespace kovo_game::portraits {
namespace portraits_test {
namespace {

using kovo_assets::ssh::Corner;
using kovo_assets::ssh::SpriteFrame;
using kovo_assets::ssh::Texture;

// A w x h 32-bit picture whose pixel (x, y) has red x and green y; with a frame of its corners.
kovo_testkit::SshRecord pixels(std::uint16_t w, std::uint16_t h) {
  std::vector<std::uint8_t> rgba;
  for (std::uint16_t y = 0; y < h; ++y) {
    for (std::uint16_t x = 0; x < w; ++x)
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 128});
  }
  return kovo_testkit::ssh_picture(5, w, h, std::move(rgba));
}

kovo_assets::iso::Iso disc(const std::map<std::string, std::vector<std::uint8_t>>& files) {
  kovo_testkit::IsoBuilder b;
  b.add_folder("/FE");
  for (const auto& [path, bytes] : files) b.add_file(path, bytes);
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  EXPECT_TRUE(iso);
  return std::move(*iso);
}

TEST(Portraits, MadeOnceAndCutToTheFirstFrame) {
  const std::vector<std::uint8_t> framed = kovo_testkit::ssh_sheet(
      {{"p0", {pixels(6, 5), kovo_testkit::ssh_corners({{1, 2}, {4, 2}, {4, 4}, {1, 4}})}}});
  const std::vector<std::uint8_t> whole = kovo_testkit::ssh_sheet({{"p1", {pixels(3, 2)}}});
  const std::vector<std::uint8_t> garbage(40, 0x5A);
  auto iso = disc({{"/FE/XAPORTS.BIN", kovo_game_test::archive({framed, whole, garbage})}});
  Portraits p = Portraits::read(iso);
  ASSERT_EQ(p.entries.size(), 3u);

  engine::Assets<engine::Image> images;
  const auto first = p.get(images, 0);
  ASSERT_TRUE(first);
  const engine::Image* image = images.get(*first);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(image->height, 2u);
  EXPECT_EQ(image->rgba[0], 1);  // column 1
  EXPECT_EQ(image->rgba[1], 2);  // row 2
  // A second request is the first answer: no new image.
  EXPECT_EQ(p.get(images, 0), first);
  EXPECT_EQ(images.len(), 1u);

  // No frames: the whole picture.
  const auto second = p.get(images, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(images.get(*second)->width, 3u);
  EXPECT_EQ(images.get(*second)->height, 2u);

  // A bad entry and an index past the archive answer none, and the answers are kept.
  EXPECT_FALSE(p.get(images, 2));
  EXPECT_FALSE(p.get(images, 9));
  EXPECT_FALSE(p.get(images, 9));
  EXPECT_EQ(p.cache.size(), 4u);
  EXPECT_EQ(images.len(), 2u);
}

TEST(Portraits, AMissingOrBadArchiveIsEmpty) {
  for (const auto& files :
       {std::map<std::string, std::vector<std::uint8_t>>{},
        std::map<std::string, std::vector<std::uint8_t>>{{"/FE/XAPORTS.BIN", {1, 2, 3}}}}) {
    auto iso = disc(files);
    Portraits p = Portraits::read(iso);
    EXPECT_TRUE(p.bytes.empty());
    EXPECT_TRUE(p.entries.empty());
    engine::Assets<engine::Image> images;
    EXPECT_FALSE(p.get(images, 0));
  }
}

Texture picture(std::uint32_t w, std::uint32_t h) {
  Texture t;
  t.name = "face";
  t.width = w;
  t.height = h;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x)
      t.rgba.insert(t.rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255});
  }
  return t;
}

SpriteFrame frame(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return SpriteFrame{{Corner{x, y}, Corner{x + w, y}, Corner{x + w, y + h}, Corner{x, y + h}}};
}

TEST(PortraitCut, RectangleAndScale) {
  struct Case {
    const char* name;
    std::uint32_t disc_w, disc_h, source_w, source_h;
    std::vector<SpriteFrame> frames;
    std::uint32_t x, y, w, h;  // the cut expected, in source pixels
  };
  const Case cases[] = {
      {"no frames: whole", 62, 10, 62, 10, {}, 0, 0, 62, 10},
      {"4 + 60 > 62: whole", 62, 10, 62, 10, {frame(4, 0, 60, 10)}, 0, 0, 62, 10},
      {"negative corner: whole", 62, 10, 62, 10, {frame(-1, 0, 10, 10)}, 0, 0, 62, 10},
      {"in bounds", 62, 10, 62, 10, {frame(4, 1, 58, 9)}, 4, 1, 58, 9},
      {"HD twice as wide", 64, 64, 128, 128, {frame(3, 5, 40, 48)}, 6, 10, 80, 96},
      {"width 1 at 0.4", 10, 10, 4, 4, {frame(2, 2, 1, 1)}, 1, 1, 1, 1},
      // 0.75: x0 = round(2.25) = 2, w0 = round(4.5) = 5; 2 + 5 passes the source's 6 columns.
      {"rounding past the edge", 8, 8, 6, 6, {frame(3, 0, 5, 8)}, 2, 0, 4, 6},
  };
  for (const Case& c : cases) {
    const auto cut = detail::cut(picture(c.disc_w, c.disc_h), c.frames, picture(c.source_w, c.source_h));
    ASSERT_TRUE(cut) << c.name;
    EXPECT_EQ(cut->width, c.w) << c.name;
    EXPECT_EQ(cut->height, c.h) << c.name;
    EXPECT_EQ(cut->rgba.size(), std::size_t{c.w} * c.h * 4) << c.name;
    EXPECT_EQ(cut->rgba[0], c.x) << c.name;
    EXPECT_EQ(cut->rgba[1], c.y) << c.name;
  }
  // A picture without a size has no scale; a source whose pixels are short refuses.
  EXPECT_FALSE(detail::cut(picture(0, 4), {}, picture(0, 4)));
  Texture short_source = picture(8, 8);
  short_source.rgba.resize(40);
  EXPECT_FALSE(detail::cut(picture(8, 8), {}, short_source));
}

}  // namespace
}  // namespace portraits_test
}  // namespace kovo_game::portraits

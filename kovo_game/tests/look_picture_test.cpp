/*
 * Checks the picture helpers on small pictures whose bytes can be worked out by hand. The helpers
 * at the top build a texture whose pixels encode their own coordinates and wrap it in a
 * one-picture sheet, so a wrong offset, stride or direction in a crop, turn or flip shows up as a
 * wrong number. Textures carry RGBA bytes and an optional index plane, and the tests require both
 * to move together. The blending tests work on bare byte buffers instead, with widths and offsets
 * passed separately. Malformed input is expected to give no result or to leave the data unchanged.
 */
#include <array>
#include <cstdint>
#include <vector>

#include "kovo_game/look/picture.hpp"

#include <gtest/gtest.h>

namespace look_picture_test {
namespace {

using kovo_assets::ssh::Sheet;
using kovo_assets::ssh::SpriteFrame;
using kovo_assets::ssh::Texture;
using namespace kovo_game::look;

// A picture whose pixel (x, y) is (x, y, x + y, 255) and whose index is x ^ y.
Texture numbered(std::uint32_t w, std::uint32_t h, bool indices = true) {
  Texture t;
  t.name = "pic";
  t.width = w;
  t.height = h;
  // The plane has to exist before the loop pushes into it; without this the optional stays empty,
  // which means a picture with no indices rather than one with an empty plane.
  if (indices) t.indices.emplace();
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      t.rgba.insert(t.rgba.end(), {std::uint8_t(x), std::uint8_t(y), std::uint8_t(x + y), 255});
      if (indices) t.indices->push_back(std::uint8_t(x ^ y));
    }
  }
  return t;
}

// Corners go in the order the crop accepts: top left, top right, bottom right, bottom left.
SpriteFrame frame(std::array<std::array<std::int32_t, 2>, 4> c) {
  SpriteFrame f;
  for (std::size_t k = 0; k < 4; ++k) f.corners[k] = {c[k][0], c[k][1]};
  return f;
}

// The frame lists run parallel to the textures: the list at position 0 belongs to the texture at
// position 0.
Sheet one_picture(Texture t, std::vector<SpriteFrame> frames) {
  Sheet s;
  s.textures.push_back(std::move(t));
  s.frames.push_back(std::move(frames));
  return s;
}

// The far corner is exclusive: corners at x 10 and 30 and y 20 and 50 give 20 x 30 pixels, the
// last one taken from (29, 49).
TEST(SpriteCrop, CutsTheFrameRectangleWithItsIndexPlane) {
  const Sheet s = one_picture(numbered(64, 64), {frame({{{10, 20}, {30, 20}, {30, 50}, {10, 50}}})});
  const auto cut = sprite_crop(s, 0, 0);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->name, "pic");
  EXPECT_EQ(cut->width, 20u);
  EXPECT_EQ(cut->height, 30u);
  ASSERT_EQ(cut->rgba.size(), 20u * 30 * 4);
  EXPECT_EQ((std::array{cut->rgba[0], cut->rgba[1], cut->rgba[2]}),
            (std::array<std::uint8_t, 3>{10, 20, 30}));
  // Last pixel: (29, 49).
  EXPECT_EQ(cut->rgba[cut->rgba.size() - 4], 29);
  EXPECT_EQ(cut->rgba[cut->rgba.size() - 3], 49);
  ASSERT_TRUE(cut->indices.has_value());
  ASSERT_EQ(cut->indices->size(), 20u * 30);
  // The index plane is cut at the same place as the colours: 10 ^ 20 = 30 for the first pixel and
  // 29 ^ 49 = 44 for the last.
  EXPECT_EQ((*cut->indices)[0], 10 ^ 20);
  EXPECT_EQ(cut->indices->back(), 29 ^ 49);
}

TEST(SpriteCrop, RefusesFramesThatAreNotAnUprightRectangleInside) {
  const std::vector<SpriteFrame> frames = {
      frame({{{30, 20}, {10, 20}, {10, 50}, {30, 50}}}),  // mirrored corner order
      frame({{{44, 0}, {65, 0}, {65, 10}, {44, 10}}}),    // ends at x 65 of 64
      frame({{{-1, 0}, {5, 0}, {5, 5}, {-1, 5}}}),        // negative corner
      frame({{{5, 5}, {5, 5}, {5, 9}, {5, 9}}}),          // no width
      frame({{{0, 60}, {4, 60}, {4, 65}, {0, 65}}}),      // ends at y 65
  };
  const Sheet s = one_picture(numbered(64, 64), frames);
  for (std::size_t f = 0; f < frames.size(); ++f)
    EXPECT_FALSE(sprite_crop(s, 0, f).has_value()) << "frame " << f;
  // One past the last frame, then one past the last picture: both give no value instead of reading
  // beyond the lists.
  EXPECT_FALSE(sprite_crop(s, 0, frames.size()).has_value());
  EXPECT_FALSE(sprite_crop(s, 1, 0).has_value());
}

TEST(SpriteCrop, RefusesPixelDataOrIndexPlaneTooShort) {
  const SpriteFrame all = frame({{{0, 0}, {8, 0}, {8, 8}, {0, 8}}});
  Texture short_rgba = numbered(8, 8);
  // One byte under the 8 * 8 * 4 = 256 that the size calls for.
  short_rgba.rgba.resize(short_rgba.rgba.size() - 1);
  Texture short_indices = numbered(8, 8);
  // 63 indices for 64 pixels. A plane that is present but short is refused, while a picture with
  // no plane at all, tried below, is cut normally.
  short_indices.indices->resize(63);
  EXPECT_FALSE(sprite_crop(one_picture(short_rgba, {all}), 0, 0).has_value());
  EXPECT_FALSE(sprite_crop(one_picture(short_indices, {all}), 0, 0).has_value());
  const auto plain = sprite_crop(one_picture(numbered(8, 8, false), {all}), 0, 0);
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->indices.has_value());
  // A picture with no frame list at all has no frames.
  Sheet no_list;
  no_list.textures.push_back(numbered(8, 8));
  EXPECT_FALSE(sprite_crop(no_list, 0, 0).has_value());
}

// The turn is counterclockwise: the right-hand pixel ends on top, and width and height change
// places.
TEST(TurnQuarter, TurnsPixelsAndIndicesAlike) {
  Texture t;
  t.width = 2;
  t.height = 1;
  t.rgba = {1, 1, 1, 255, 2, 2, 2, 255};  // A then B
  t.indices = std::vector<std::uint8_t>{0, 1};
  turn_quarter(t);
  EXPECT_EQ(t.width, 1u);
  EXPECT_EQ(t.height, 2u);
  EXPECT_EQ(t.rgba, (std::vector<std::uint8_t>{2, 2, 2, 255, 1, 1, 1, 255}));  // B on top
  EXPECT_EQ(*t.indices, (std::vector<std::uint8_t>{1, 0}));

  // Recolouring before or after the turn gives the same picture.
  const kovo_assets::ssh::Palette palette = {{9, 0, 0, 255}, {0, 9, 0, 255}, {0, 0, 9, 255}, {9, 9, 9, 255}};
  // The indices x ^ y of a 3 x 2 picture run from 0 to 3 (2 ^ 1 = 3), so the four palette entries
  // cover them.
  Texture a = numbered(3, 2);
  // The recoloured copy is made before either picture is turned, so the two orders of work start
  // from the same pixels.
  Texture b = a.in_palette(palette);
  turn_quarter(a);
  turn_quarter(b);
  EXPECT_EQ(a.in_palette(palette).rgba, b.rgba);
  // (x, y) of the 3 x 2 picture lands at (y, 2 - x) of the 2 x 3 one.
  const Texture src = numbered(3, 2);
  // The turned picture is 2 wide, hence the stride of 2 in its offset: source (2, 0) lands at (0,
  // 0), byte 0. The bytes compared are the red ones, which hold the source x.
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 3; ++x) EXPECT_EQ(a.rgba[((2 - x) * 2 + y) * 4], src.rgba[(y * 3 + x) * 4]);
}

TEST(Flips, ReverseRowsOrPixelsAndLeaveMalformedPicturesAlone) {
  Texture row = numbered(3, 1);  // A B C
  flip_horizontal(row);
  EXPECT_EQ(row.rgba, (std::vector<std::uint8_t>{2, 0, 2, 255, 1, 0, 1, 255, 0, 0, 0, 255}));
  EXPECT_EQ(*row.indices, (std::vector<std::uint8_t>{2, 1, 0}));

  // Each row is 2 pixels of 4 bytes, so rows start 8 bytes apart and row y must equal row 2 - y of
  // an unflipped copy. The first indices of the rows are 0, 1 and 2, which tells the rows apart.
  Texture rows = numbered(2, 3);
  flip_vertical(rows);
  const Texture plain = numbered(2, 3);
  for (std::uint32_t y = 0; y < 3; ++y) {
    EXPECT_TRUE(std::equal(rows.rgba.begin() + y * 8, rows.rgba.begin() + y * 8 + 8,
                           plain.rgba.begin() + (2 - y) * 8));
    EXPECT_EQ((*rows.indices)[y * 2], (*plain.indices)[(2 - y) * 2]);
  }

  Texture bad = numbered(4, 4);
  // One missing byte is enough for all three operations to leave size, pixels and indices as they
  // were.
  bad.rgba.pop_back();
  const Texture before = bad;
  turn_quarter(bad);
  flip_vertical(bad);
  flip_horizontal(bad);
  EXPECT_EQ(bad, before);
  Texture empty;
  flip_horizontal(empty);
  flip_vertical(empty);
  EXPECT_EQ(empty, Texture{});
}

// One pixel blended onto another, as R, G, B, A with colours not multiplied by alpha: a source of
// alpha 77 over a cleared pixel keeps its colours.
struct OverCase {
  const char* name;
  std::array<std::uint8_t, 4> dst, src, out;
};

class Over : public testing::TestWithParam<OverCase> {};

TEST_P(Over, BlendsOnePixel) {
  const OverCase& c = GetParam();
  std::vector<std::uint8_t> dst(c.dst.begin(), c.dst.end());
  // The 1 after the destination is its width in pixels; the source is followed by its width and
  // height, then the x and y it is drawn at.
  over(dst, 1, c.src, 1, 1, 0, 0);
  EXPECT_EQ((std::array{dst[0], dst[1], dst[2], dst[3]}), c.out);
}

// FaintWhite fixes the rounding of small alphas: the destination keeps 2 * 254 = 508, and 508 /
// 255 cut down is 1, so the result is 1 + 1 = 2 where rounding to nearest would give 3.
INSTANTIATE_TEST_SUITE_P(
    Pixels, Over,
    testing::Values(OverCase{"Opaque", {10, 20, 30, 200}, {200, 100, 50, 255}, {200, 100, 50, 255}},
                    OverCase{"Clear", {10, 20, 30, 200}, {200, 100, 50, 0}, {10, 20, 30, 200}},
                    OverCase{"FaintWhite", {255, 255, 255, 2}, {255, 255, 255, 1}, {255, 255, 255, 2}},
                    OverCase{"IntoCleared", {0, 0, 0, 0}, {90, 60, 30, 77}, {90, 60, 30, 77}},
                    // g = 127 * 255, out = 128 + 127: colours (200 * 128 + 0) / 255 = 100.
                    OverCase{"HalfOverBlack", {0, 0, 0, 255}, {200, 200, 200, 128}, {100, 100, 100, 255}}),
    [](const auto& info) { return info.param.name; });

TEST(OverPlacement, DrawsAtTheOffsetAndNothingOutsideTheDestination) {
  // A 4 x 3 destination of zeros, a 3 x 3 opaque source at (2, 1): only (2..3, 1..2) change.
  std::vector<std::uint8_t> dst(4 * 3 * 4, 0);
  std::vector<std::uint8_t> guard = dst;
  // The 64 extra bytes lie directly behind the 48 of the picture. Source row 2 falls on
  // destination row 3, whose first drawn byte would be (3 * 4 + 2) * 4 = 56, inside this guard.
  guard.resize(dst.size() + 64, 0xAB);
  std::vector<std::uint8_t> src(3 * 3 * 4, 255);
  std::span<std::uint8_t> view(guard.data(), dst.size());
  over(view, 4, src, 3, 3, 2, 1);
  // Alpha alone tells drawn pixels from untouched ones. Source column 2 falls on x = 4; if it were
  // not clipped it would wrap to x = 0 of the next row and fail here.
  for (std::size_t y = 0; y < 3; ++y)
    for (std::size_t x = 0; x < 4; ++x)
      EXPECT_EQ(guard[(y * 4 + x) * 4 + 3], (x >= 2 && y >= 1) ? 255 : 0) << x << "," << y;
  for (std::size_t k = dst.size(); k < guard.size(); ++k) ASSERT_EQ(guard[k], 0xAB);

  // A source shorter than it says draws nothing.
  std::vector<std::uint8_t> untouched(16, 0);
  // A 2 x 2 source needs 16 bytes and gets 12, so not even its complete first row is drawn.
  over(untouched, 2, std::vector<std::uint8_t>(12, 255), 2, 2, 0, 0);
  EXPECT_EQ(untouched, std::vector<std::uint8_t>(16, 0));
}

}  // namespace
}  // namespace look_picture_test

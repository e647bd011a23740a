/*
 * Checks the replay and special-move banners from their parts up to the finished list of pieces:
 * the timing of the burst, the wedge pictures, the art cut from a sheet, and what Banner draws for
 * a given frame and kind. ReplayArt::make turns a sheet into image handles in an asset store, and
 * Banner::draw places those images on a 640 by 480 layout. A synthetic sheet whose pixels encode
 * their own coordinates lets a test read from a picture which sheet pixel it came from.
 */
#include "kovo_game/match/hud/banner.hpp"

#include <set>
#include <vector>

#include "kovo_game/look/writer.hpp"

#include <gtest/gtest.h>

namespace banner_test {
namespace {

using kovo_game::banner::Banner;
using kovo_game::banner::burst;
using kovo_game::banner::ReplayArt;
using Slots = std::vector<std::pair<std::uint32_t, float>>;

TEST(BannerBurst, TheScheduleStepByStep) {
  struct Case {
    std::int32_t n;
    std::uint32_t lo, hi;
    Slots slots;
  };
  // lo and hi bound the wedges on show, with hi excluded. A slot's progress grows by 0.05 per step
  // from the step it starts in, so slot 0 has 0 at step 1 and 0.25 at step 6. Slots 1, 3, 5 and 7
  // appear in the step after their left neighbour has passed 0.3, which is step 9.
  const std::vector<Case> cases = {
      {-5, 0, 0, {}},
      {0, 0, 8, {}},  // slots 0, 2, 4 and 6 start with 1
      {1, 0, 8, {{0, 0.0f}, {2, 0.0f}, {4, 0.0f}, {6, 0.0f}}},
      {6, 0, 9, {{0, 0.25f}, {2, 0.25f}, {4, 0.25f}, {6, 0.25f}}},
      // Progress exactly 0.3 at step 7 does not start the partners; slot 8 starts.
      {7, 0, 10, {{0, 0.3f}, {2, 0.3f}, {4, 0.3f}, {6, 0.3f}}},
      {8, 0, 10, {{0, 0.35f}, {2, 0.35f}, {4, 0.35f}, {6, 0.35f}, {8, 0.0f}}},
      {9,
       0,
       10,
       {{0, 0.4f}, {1, 0.0f}, {2, 0.4f}, {3, 0.0f}, {4, 0.4f}, {5, 0.0f}, {6, 0.4f}, {7, 0.0f}, {8, 0.05f}}},
      {63, 12, 12, {}},
      {64, 12, 12, {}},
      {2000000000, 12, 12, {}},
  };
  for (const Case& c : cases) {
    const auto r = burst(c.n);
    EXPECT_EQ(r.lo, c.lo) << c.n;
    EXPECT_EQ(r.hi, c.hi) << c.n;
    // The sizes must match before the loop indexes both lists, so a mismatch ends the test here.
    ASSERT_EQ(r.slots.size(), c.slots.size()) << c.n;
    for (std::size_t i = 0; i < c.slots.size(); ++i) {
      EXPECT_EQ(r.slots[i].first, c.slots[i].first) << c.n;
      EXPECT_FLOAT_EQ(r.slots[i].second, c.slots[i].second) << c.n;
    }
  }
  // From frame 19 the window's lower end climbs one slot every 4 frames.
  EXPECT_EQ(burst(19).lo, 1u);
  EXPECT_EQ(burst(23).lo, 2u);
  // The last wedge, 11, is alone from step 59. Four steps later lo meets hi at 12 and none is
  // left, which also has to hold for a step as large as 2000000000.
  EXPECT_EQ(burst(59).lo, 11u);
}

TEST(BannerWedge, SamplesGiveQuarterAlphasInTheWedgeColour) {
  for (std::uint32_t k = 0; k < 12; ++k) {
    const auto w = kovo_game::banner::wedge(k);
    ASSERT_EQ(w.rgba.size(), std::size_t{w.width} * w.height * 4);
    // Wedge pictures have three pixels per layout unit, so wedge 0 with a box of 170 by 240 is 510
    // by 720 pixels.
    EXPECT_EQ(w.width, 3 * static_cast<std::uint32_t>(w.box.max_x - w.box.min_x));
    EXPECT_EQ(w.height, 3 * static_cast<std::uint32_t>(w.box.max_y - w.box.min_y));
    std::set<int> alphas;
    const std::array<int, 3> colour =
        k % 2 == 0 ? std::array<int, 3>{226, 193, 8} : std::array<int, 3>{228, 148, 22};
    // Clear pixels must carry the wedge colour too; otherwise filtering at the edges would blend
    // in a foreign colour.
    for (std::size_t p = 0; p < w.rgba.size(); p += 4) {
      ASSERT_EQ(w.rgba[p], colour[0]);
      ASSERT_EQ(w.rgba[p + 1], colour[1]);
      ASSERT_EQ(w.rgba[p + 2], colour[2]);
      alphas.insert(w.rgba[p + 3]);
    }
    // Only whole quarters; every wedge has clear, opaque and partly covered pixels.
    for (int a : alphas) EXPECT_TRUE(a == 0 || a == 63 || a == 127 || a == 191 || a == 255) << k << " " << a;
    // Alpha is the number of covered samples out of four times 255 / 4, rounded down: 63, 127,
    // 191, 255. The half value 127 is allowed above but not required here.
    EXPECT_TRUE(alphas.count(0) && alphas.count(255) && alphas.count(63) && alphas.count(191)) << k;
  }
  // Wedge 0: centre, (310, 0) and (480, 0).
  const auto w0 = kovo_game::banner::wedge(0);
  EXPECT_EQ(w0.box, (kovo_game::look::Rect{310, 0, 480, 240}));
  // Wedge 2 reaches (700, 100), cut to the screen's right edge.
  EXPECT_EQ(kovo_game::banner::wedge(2).box, (kovo_game::look::Rect{320, 100, 640, 320}));
  // Well inside the triangle near the centre: opaque; the box's far corner: clear.
  const auto alpha = [&](std::uint32_t x, std::uint32_t y) {
    return w0.rgba[(std::size_t{y} * w0.width + x) * 4 + 3];
  };
  // Pixel (30, 600) is layout point (320, 200). At that height the triangle runs from about x =
  // 318.3 to 346.7, so the point is inside.
  EXPECT_EQ(alpha(3 * 10, 3 * 200), 255);
  EXPECT_EQ(alpha(0, w0.height - 1), 0);
}

// A sheet picture whose pixel (x, y) holds (x mod 256, y, x / 256, 255).
kovo_assets::ssh::Sheet coded_sheet(std::uint32_t width, std::uint32_t height) {
  kovo_assets::ssh::Texture t;
  t.width = width;
  t.height = height;
  t.rgba.resize(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &t.rgba[(std::size_t{y} * width + x) * 4];
      // The sheet is wider than a byte can count, so x is split over red and blue: column 283 is
      // stored as 27 and 1. Rows have green alone and stay distinct up to a height of 256.
      p[0] = static_cast<std::uint8_t>(x % 256);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x / 256);
      p[3] = 255;
    }
  }
  kovo_assets::ssh::Sheet s;
  s.textures.push_back(std::move(t));
  s.frames.emplace_back();
  return s;
}

std::array<int, 2> at(const engine::Image& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.pixel(x, y);
  // Joins the column again from its two bytes, 27 + 256 * 1 = 283, and returns it with the row.
  return {p[0] + 256 * p[2], p[1]};
}

TEST(BannerArt, PicturesSampleTheSheetAndClampToItsLastPixel) {
  engine::Assets<engine::Image> images;
  const auto art = ReplayArt::make(coded_sheet(520, 256), images);
  ASSERT_TRUE(art);
  const engine::Image& top = *images.get(art->bands[0]);
  ASSERT_EQ(top.width, 1u);
  ASSERT_EQ(top.height, 78u);
  EXPECT_EQ(at(top, 0, 5), (std::array<int, 2>{283, 197}));
  EXPECT_EQ(at(*images.get(art->bands[1]), 0, 77), (std::array<int, 2>{355, 205}));
  const engine::Image& alt = *images.get(art->alt_bands[0]);
  EXPECT_EQ(alt.width, 4u);
  EXPECT_EQ(alt.height, 77u);
  EXPECT_EQ(at(alt, 3, 2), (std::array<int, 2>{507, 11}));
  EXPECT_EQ(images.get(art->alt_bands[1])->height, 75u);
  const engine::Image& stripe = *images.get(art->stripe);
  EXPECT_EQ(stripe.width, 118u);
  EXPECT_EQ(stripe.height, 163u);
  EXPECT_EQ(at(stripe, 10, 20), (std::array<int, 2>{148, 16}));
  const engine::Image& flank = *images.get(art->flank);
  EXPECT_EQ(flank.width, 157u);
  EXPECT_EQ(flank.height, 147u);
  EXPECT_EQ(at(flank, 3, 146), (std::array<int, 2>{411, 170}));
  EXPECT_EQ(images.get(art->sheet)->width, 520u);
  // The wedges do not come from the sheet, but make stores them in the same art: 3 * (480 - 310) =
  // 510.
  EXPECT_EQ(images.get(art->wedges[0].image)->width, 510u);

  // A small sheet: every read past it lands on its last column and row.
  const auto small = ReplayArt::make(coded_sheet(10, 10), images);
  ASSERT_TRUE(small);
  EXPECT_EQ(at(*images.get(small->bands[0]), 0, 0), (std::array<int, 2>{9, 9}));
  // Only the column is clamped here. The stripe begins at row 6, which a sheet of ten rows still
  // has.
  EXPECT_EQ(at(*images.get(small->stripe), 0, 0), (std::array<int, 2>{9, 6}));
}

TEST(BannerArt, NoPictureOrAnEmptyOneGivesNoArt) {
  engine::Assets<engine::Image> images;
  EXPECT_FALSE(ReplayArt::make(kovo_assets::ssh::Sheet{}, images));
  EXPECT_FALSE(ReplayArt::make(coded_sheet(0, 0), images));
  // A width without a height must be refused as well, since there is no last row to clamp to.
  EXPECT_FALSE(ReplayArt::make(coded_sheet(300, 0), images));
  auto short_pixels = coded_sheet(4, 4);
  // The size claims 4 * 4 * 4 = 64 bytes but 10 are present, so make has to compare the two before
  // it samples.
  short_pixels.textures[0].rgba.resize(10);
  EXPECT_FALSE(ReplayArt::make(short_pixels, images));
}

class BannerDraw : public testing::Test {
 protected:
  void SetUp() override {
    auto made = ReplayArt::make(coded_sheet(520, 256), images);
    // A fatal failure in SetUp makes the framework skip the test body, so no test draws with empty
    // art.
    ASSERT_TRUE(made);
    art = std::move(*made);
  }
  std::vector<kovo_game::look::Piece> draw(Banner b, bool demo = false) {
    std::vector<kovo_game::look::Piece> pieces;
    b.draw(pieces, art, demo, writer, "caption");
    return pieces;
  }
  engine::Assets<engine::Image> images;
  kovo_game::look::Labels labels;
  kovo_game::look::Look look;
  // The writer is built from the three members above it. Members are initialized in the order of
  // declaration, so it has to stay below them.
  kovo_game::hud::Writer writer{labels, look, images};
  ReplayArt art;
};

TEST_F(BannerDraw, KindTwoSlidesTheBandsOut) {
  // Frame 0 and kind 0 each mean that no banner is running, whatever the other value is.
  EXPECT_TRUE(draw({0, 2, 0}).empty());
  EXPECT_TRUE(draw({5, 0, 0}).empty());
  auto full = draw({1, 2, 0});
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(full[0].image, art.bands[0]);
  EXPECT_EQ(full[0].rect, (kovo_game::look::Rect{0, -5, 640, 79}));
  EXPECT_EQ(full[1].rect, (kovo_game::look::Rect{0, 402, 640, 485}));
  // From frame 12 the bands rest just outside the screen, ending at y = 0 and starting at y = 480.
  // They are still in the list, so the piece count does not change. The last value of the Banner,
  // 1 here, selects the alternative bands.
  for (std::uint32_t frame : {12u, 20u}) {
    auto gone = draw({frame, 2, 1});
    ASSERT_EQ(gone.size(), 2u);
    EXPECT_EQ(gone[0].image, art.alt_bands[0]);
    EXPECT_EQ(gone[0].rect, (kovo_game::look::Rect{0, -84, 640, 0}));
    EXPECT_EQ(gone[1].rect, (kovo_game::look::Rect{0, 480, 640, 563}));
  }
}

TEST_F(BannerDraw, TheReplayLogoLandsAndSettles) {
  // Frame 20: stripes and bands only.
  auto early = draw({20, 1, 0});
  ASSERT_EQ(early.size(), 4u);
  EXPECT_EQ(early[0].image, art.stripe);
  // Seven steps of 1728 / 48 = 36 units have passed by frame 20, so the first stripe is at 638 -
  // 252 = 386 and the second at 623.
  const float x0 = 638.0f - 7.0f / 48.0f * 1728.0f;
  EXPECT_FLOAT_EQ(early[0].rect.min_x, x0);
  EXPECT_FLOAT_EQ(early[1].rect.min_x, x0 + 237.0f);
  // From frame 89 the logo rests at scale 0.475 at (518 - 87 C, 365 - 56.5 C).
  for (std::uint32_t frame : {89u, 200u}) {
    auto late = draw({frame, 1, 0});
    ASSERT_EQ(late.size(), 3u) << "bands and logo; no caption without fonts";
    const auto& logo = late[2];
    EXPECT_EQ(logo.image, art.sheet);
    // The scale is applied about (518, 365), so the left edge rests at 518 - 41.325 = 476.675 and
    // the width is 82.65.
    EXPECT_NEAR(logo.rect.min_x, 518.0f - 87.0f * 0.475f, 1e-3);
    EXPECT_NEAR(logo.rect.min_y, 365.0f - 56.5f * 0.475f, 1e-3);
    EXPECT_NEAR(logo.rect.max_x - logo.rect.min_x, 174.0f * 0.475f, 1e-3);
    ASSERT_TRUE(logo.source);
    EXPECT_FLOAT_EQ(logo.source->min.y, 142.6f);
  }
  EXPECT_EQ(draw({89, 1, 0}, true).size(), 2u) << "the demo shows no logo";
}

TEST_F(BannerDraw, TheSpecialTitleFadesAndTheBurstFans) {
  // Kind 3 at u = 12: the title at scale 6 and alpha 39.
  auto title = draw({13, 3, 0});
  ASSERT_EQ(title.size(), 5u);
  EXPECT_NEAR(title[2].rect.max_x - title[2].rect.min_x, 77.0f * 6.0f, 1e-3);
  EXPECT_NEAR(title[2].tint.a, 39.0f / 255.0f, 1e-6);
  // The title is a cut-out of the sheet chosen by kind: it starts at x = 174.3 for kind 3 and at
  // 277.6 for kind 4.
  EXPECT_FLOAT_EQ(title[2].source->min.x, 174.3f);
  EXPECT_EQ(title[3].image, art.flank);
  // Kind 4 at frame 14 (burst step 1): four logos, then wedges 0 to 7, then bands and title.
  auto b = draw({14, 4, 1});
  // Each group has a fixed place in the list, so the indices follow from the counts: wedges start
  // at 4, bands at 12 and the title at 14.
  ASSERT_EQ(b.size(), 4u + 8u + 2u + 3u);
  EXPECT_EQ(b[4].image, art.wedges[0].image);
  EXPECT_EQ(b[4].rect, art.wedges[0].box);
  EXPECT_FLOAT_EQ(b[14].source->min.x, 277.6f);
  // The logo of slot 0 starts at the midpoint of ring points 1 and 2.
  const float w = 80.0f * 1.65f, h = 73.0f * 1.65f;
  // At progress 0 the logo is centred on (590, 50) and measures 132 by 120.45, so its top edge is
  // at -10.225, slightly above the screen.
  EXPECT_NEAR(b[0].rect.min_x, 590.0f - w / 2.0f, 1e-3);
  EXPECT_NEAR(b[0].rect.min_y, 50.0f - h / 2.0f, 1e-3);
}

}  // namespace
}  // namespace banner_test

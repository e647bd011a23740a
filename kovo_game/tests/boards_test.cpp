/*
 * Checks panel drawing from the pixels up: panel_inked's raster by single points and by
 * whole-image hashes, then the Panels cache that hands out shared images for a box, alpha and ink,
 * and last make, which reads a Gm from a test disc. A raster has two pixels to a screen point and
 * a margin around its box, and the expected sizes and the point helper follow from that. The cache
 * tests depend on the order of requests, because that order decides which panel is dropped.
 */
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "engine/app/log.hpp"
#include "engine/draw/screenshot.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/panels.hpp"
#include "testkit/art/font_writer.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace boards_test {
namespace {

using namespace kovo_game::boards;
using kovo_assets::ssh::Texture;
using Rgba = std::array<std::uint8_t, 4>;

// Rows are stored top to bottom with four bytes a pixel. Nothing checks the range, so i and j must
// lie inside the raster.
Rgba pixel(const Raster& r, std::uint32_t i, std::uint32_t j) {
  const std::size_t k = (std::size_t{j} * r.width + i) * 4;
  return {r.rgba[k], r.rgba[k + 1], r.rgba[k + 2], r.rgba[k + 3]};
}
// The pixel covering the screen point (sx, sy) of a panel whose box is at (x, y).
Rgba at(const Raster& r, float x, float y, float sx, float sy) {
  // The margin is 16 points on the left and 33 above, at two pixels a point. For a box at (100,
  // 100) the point (120, 115) is pixel (2 x 36, 2 x 48) = (72, 96). Points left of or above the
  // margin would be negative and must not be passed.
  return pixel(r, static_cast<std::uint32_t>(2 * (sx - x + 16)),
               static_cast<std::uint32_t>(2 * (sy - y + 33)));
}

Texture solid(std::uint32_t w, std::uint32_t h, Rgba c) {
  Texture t;
  t.width = w;
  t.height = h;
  for (std::uint32_t k = 0; k < w * h; ++k) t.rgba.insert(t.rgba.end(), c.begin(), c.end());
  return t;
}

TEST(PanelInked, SizeBodyAndStrokes) {
  const Box box{100, 100, 60, 30};
  const Raster r = panel_inked(box, 255, kCommonInk, nullptr, nullptr);
  // 2 x (60 + 32) wide and 2 x (30 + 49) high: margins of 16 left, right and below, and 33 above.
  EXPECT_EQ(r.width, 184u);
  EXPECT_EQ(r.height, 158u);
  EXPECT_EQ(r.rgba.size(), 184u * 158 * 4);
  // The last two numbers are the right and bottom edges, 100 + 60 + 16 and 100 + 30 + 16, not a
  // size.
  EXPECT_EQ(r.rect, (kovo_game::look::Rect{84, 67, 176, 146}));
  // Inside the body, clear of every stroke: black at 1 - (1 - 0.86)^2.2.
  EXPECT_EQ(at(r, 100, 100, 120, 115), (Rgba{0, 0, 0, 252}));
  // The header band in the accent, opaque.
  EXPECT_EQ(at(r, 100, 100, 120, 99), (Rgba{0x42, 0x4A, 0x9C, 255}));
  // The frame on the body's left edge, the rim outside it, nothing beyond.
  EXPECT_EQ(at(r, 100, 100, 100, 120), (Rgba{0x08, 0x08, 0x52, 255}));
  // Pixel column 17, 7.5 points outside the box. The next check reads column 8, still inside the
  // raster but past the rim, so it is clear.
  EXPECT_EQ(at(r, 100, 100, 92.5f, 120), (Rgba{0x98, 0xA8, 0xB8, 255}));
  EXPECT_EQ(at(r, 100, 100, 88, 120)[3], 0);
  // The cut corner: the box's top-right corner is left clear.
  EXPECT_EQ(at(r, 100, 100, 158, 80)[3], 0);
}

TEST(PanelInked, TheBodysStrengthFollowsItsAlphaAndTheBodyTexture) {
  Texture body = solid(11, 11, {0, 0, 0, 128});
  const Raster r = panel_inked({100, 100, 60, 30}, 160, kCommonInk, nullptr, &body);
  // The texture's alpha takes the place of 0.86: 160/255 x 128/255 is about 0.315, and 1 - (1 -
  // 0.315)^2.2 is about 0.565, or 144 of 255.
  EXPECT_EQ(at(r, 100, 100, 120, 115)[3], 144);
  // A body texture smaller than 11 x 11 gives the default factor.
  Texture small = solid(10, 20, {0, 0, 0, 128});
  // Ten columns are one too few even though the rows suffice, so the result is the 252 of a panel
  // without a texture.
  EXPECT_EQ(at(panel_inked({100, 100, 60, 30}, 255, kCommonInk, nullptr, &small), 100, 100, 120, 115)[3],
            252);
  // Alpha 0: a clear body, opaque strokes.
  const Raster clear = panel_inked({100, 100, 60, 30}, 0, kCommonInk, nullptr, nullptr);
  EXPECT_EQ(at(clear, 100, 100, 120, 115)[3], 0);
  EXPECT_EQ(at(clear, 100, 100, 120, 99)[3], 255);
}

TEST(PanelInked, OrnamentsOnTheHeaderAtTwiceTheirSize) {
  Texture ornament = solid(64, 24, {250, 10, 10, 255});
  const Raster r = panel_inked({100, 100, 60, 30}, 255, kCommonInk, &ornament, nullptr);
  // These are raster pixels, not screen points. The neighbours to the left and above must differ,
  // which fixes the ornament's top-left corner exactly.
  EXPECT_EQ(pixel(r, 29, 44), (Rgba{250, 10, 10, 255}));
  EXPECT_NE(pixel(r, 28, 44), (Rgba{250, 10, 10, 255}));
  EXPECT_NE(pixel(r, 29, 43), (Rgba{250, 10, 10, 255}));
  EXPECT_EQ(pixel(r, 41 + 41, 44 + 37), (Rgba{250, 10, 10, 255}));  // the third ornament's last pixel
  // A texture too narrow for the columns 40 on adds nothing.
  Texture narrow = solid(40, 24, {250, 10, 10, 255});
  // A width of 40 ends at column 39. Comparing every byte also shows that no part of an ornament
  // was drawn.
  EXPECT_EQ(panel_inked({100, 100, 60, 30}, 255, kCommonInk, &narrow, nullptr).rgba,
            panel_inked({100, 100, 60, 30}, 255, kCommonInk, nullptr, nullptr).rgba);
}

TEST(PanelInked, AnOversizedOrUndefinedBoxIsKeptToTheScreen) {
  // The box is cut to 640 x 480 before the margins are added; at its full size the raster would
  // take tens of gigabytes.
  const Raster huge = panel_inked({0, 0, 65535, 65535}, 255, kCommonInk, nullptr, nullptr);
  EXPECT_EQ(huge.width, 2u * (640 + 32));
  EXPECT_EQ(huge.height, 2u * (480 + 49));
  // An undefined width and a negative height both count as 0, leaving just the margins: 2 x 32 and
  // 2 x 49.
  const Raster nan = panel_inked({0, 0, std::nanf(""), -5}, 255, kCommonInk, nullptr, nullptr);
  EXPECT_EQ(nan.width, 64u);
  EXPECT_EQ(nan.height, 98u);
}

// Whole panels against the bytes they had when they were drawn a pixel at a time, hashed (64-bit
// FNV-1a): boxes at whole, half and odd positions, of the sizes the boards, dialogs and help page
// ask for, with and without the body and ornament textures, and at the screen's edge.
std::uint64_t hash_of(const std::vector<std::uint8_t>& bytes) {
  // The xor comes before the multiply, as the 1a variant requires, and the product is meant to
  // wrap at 64 bits.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// The table below fills these by position, so the field order matters. The textures flag switches
// the body and the ornament together.
struct WholePanel {
  Box box;
  std::uint8_t alpha;
  Ink ink;
  bool textures;
  std::uint64_t hash;
};

class PanelBytes : public testing::TestWithParam<WholePanel> {};

TEST_P(PanelBytes, AreTheSameBytesAsEver) {
  const WholePanel& c = GetParam();
  const Texture body = solid(11, 11, {0, 0, 0, 128});
  Texture ornament = solid(64, 24, {250, 10, 10, 200});
  // k is a byte offset and a row is 64 x 4 = 256 bytes, so after the cast green is four times the
  // column: 0, 4, 8 up to 252. An ornament copied from the wrong column then changes the hash,
  // which a flat colour would hide.
  for (std::size_t k = 0; k < ornament.rgba.size(); k += 4)
    ornament.rgba[k + 1] = static_cast<std::uint8_t>(k);
  const Raster r =
      panel_inked(c.box, c.alpha, c.ink, c.textures ? &ornament : nullptr, c.textures ? &body : nullptr);
  // Covers the pixel bytes alone, not the rect. A failure prints the new hash in hex, the form
  // used in the table.
  EXPECT_EQ(hash_of(r.rgba), c.hash) << fmt::format("{:#x}", hash_of(r.rgba));
}

// At two pixels a point, 220.5 falls on whole pixel 441 while 33.25 falls on 66.5, so both exact
// and split pixel edges are covered.
INSTANTIATE_TEST_SUITE_P(
    Panels, PanelBytes,
    testing::Values(
        WholePanel{{100, 100, 60, 30}, 255, kCommonInk, false, 0x4b7e88fce986cf24ull},
        WholePanel{{72, 67, 496, 346}, 230, kCommonInk, false, 0x3af8413a4c0611c0ull},
        WholePanel{{33.25f, 47.75f, 496, 346}, 230, kCommonInk, true, 0x260964b66f6d927aull},
        WholePanel{
            {220.5f, 190.5f, 200, 100}, 255, {0x803020, 0x102030, 0xF0E0D0}, true, 0x2635a31dbd53bf9aull},
        WholePanel{{17.1f, 3.9f, 41.3f, 7.7f}, 96, kCommonInk, false, 0x544e4dd7f1c0f0c3ull},
        WholePanel{{10, 10, 1, 1}, 255, kCommonInk, true, 0x3f8b466c45425a5full},
        WholePanel{{0, 0, 65535, 65535}, 255, kCommonInk, false, 0x456214929ea3f14full}));

class PanelsTest : public testing::Test {
 protected:
  // Requests in one test share the same cache and image store, so they add up. The Gm has no
  // textures unless the test sets them first.
  kovo_game::look::Piece get(Box box, Ink ink = kCommonInk, std::uint8_t alpha = 255) {
    return panels.get_inked(box, alpha, ink, gm, images);
  }
  Gm gm;
  Panels panels;
  engine::Assets<engine::Image> images;
};

TEST_F(PanelsTest, NearbyRequestsShareAPanelAndOthersDoNot) {
  const auto first = get({100, 100, 160, 80});
  // A shift of 0.3 of a point finds the same panel, and the rect returned is the first request's,
  // not a shifted one.
  const auto again = get({100.3f, 100.2f, 160, 80});
  EXPECT_EQ(again.image, first.image);
  EXPECT_EQ(again.rect, first.rect);
  EXPECT_EQ(first.rect, (kovo_game::look::Rect{84, 67, 276, 196}));
  EXPECT_EQ(first.tint, engine::Color::white());
  EXPECT_EQ(panels.size(), 1u);
  // Negative positions, another alpha, and inks that fold alike are all panels of their own.
  EXPECT_NE(get({-5, 0, 60, 30}).image, get({-100, 0, 60, 30}).image);
  EXPECT_NE(get({100, 100, 160, 80}, kCommonInk, 230).image, first.image);
  // The same three colours with frame and accent exchanged. A cache key that ignored their order
  // would return the first panel here.
  const Ink swapped{kCommonInk.frame, kCommonInk.accent, kCommonInk.rim};
  const auto other = get({100, 100, 160, 80}, swapped);
  EXPECT_NE(other.image, first.image);
  EXPECT_NE(images.get(other.image)->rgba, images.get(first.image)->rgba);
}

TEST_F(PanelsTest, KeepsTheMostRecentlyAskedFor) {
  const auto kept = get({0, 0, 10, 10});
  // With the first panel this makes kKept + 1 different requests, so one has to go. Asking again
  // at 100 makes panel 1 the oldest instead. That needs kKept above 100, or the first panel would
  // be dropped before it is asked for again.
  for (int k = 1; k <= static_cast<int>(Panels::kKept); ++k) {
    (void)get({static_cast<float>(k), 0, 10, 10});
    if (k == 100) (void)get({0, 0, 10, 10});  // asked for again: not the oldest any more
  }
  EXPECT_EQ(panels.size(), Panels::kKept);
  // The same image handle means the panel was still held and not drawn anew.
  EXPECT_EQ(get({0, 0, 10, 10}).image, kept.image);
  EXPECT_EQ(panels.size(), Panels::kKept);
}

TEST_F(PanelsTest, APanelToLookAt) {
  gm.ornament_texture = solid(64, 24, {220, 200, 120, 255});
  const auto piece = get({100, 100, 240, 120});
  const engine::Image* image = images.get(piece.image);
  ASSERT_NE(image, nullptr);
  const kovo_testkit::TempDir dir;
  EXPECT_TRUE(engine::write_png(dir.path() / "boards_panel.png", *image).has_value());
  // An extra copy to look at, written only when shot_path gives a path; its result is dropped so
  // that it cannot fail the test.
  if (const auto file = kovo_testkit::shot_path("boards_panel.png")) (void)engine::write_png(*file, *image);
}

// --- The game side's data ---

class GmStart : public testing::Test {
 protected:
  void SetUp() override {
    // Sends log output to log_, where a test can search it for a warning.
    engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log_));
    disc.files["/FE/XLAY_GM.BIN"] = kovo_testkit::archive({kovo_testkit::layout_member({{{{0, 7u << 12}}}})});
    disc.files["/LOCALE/XLOC_GM.EUS"] =
        kovo_testkit::c0fb_container({{"common_gm.txt", kovo_testkit::locl_table({"FINAL", "SCORE"})},
                                      {"common.txt", kovo_testkit::locl_table({"BACK"})}});
    // Each picture is one flat colour whose red value identifies it, so a check of the first byte
    // tells which picture was picked.
    const auto named = [](std::string name, std::uint8_t red) {
      return kovo_testkit::direct(std::move(name), 12, 12, [red](int, int) { return Rgba{red, 0, 0, 128}; });
    };
    disc.files["/FE/XACOMMON.BIN"] = kovo_testkit::archive(
        {kovo_testkit::ssh_sheet({named("0001", 1), named("0003", 2), named("0003", 3), named("0006", 4)})});
    disc.files["/FE/XAFESCRN.BIN"] =
        kovo_testkit::archive({kovo_testkit::ssh_sheet({named("0004", 5), named("0005", 6)})});
  }
  // The sink writes into log_, a member of the fixture, so it has to be taken out before the
  // fixture is destroyed.
  void TearDown() override { engine::log::set_sink(nullptr); }
  // Opens the disc afresh on each call, so a test can erase files between two calls and see the
  // difference.
  std::optional<Gm> made() {
    auto iso = disc.open();
    return make(iso, images);
  }

  kovo_testkit::FrontEndDisc disc = kovo_testkit::FrontEndDisc::basic();
  engine::Assets<engine::Image> images;
  std::ostringstream log_;
};

TEST_F(GmStart, ReadsTheLayoutsTextsAndPictures) {
  const auto gm = made();
  ASSERT_TRUE(gm.has_value());
  EXPECT_EQ(gm->layouts.size(), 1u);
  ASSERT_TRUE(gm->body_texture.has_value());
  EXPECT_EQ(gm->body_texture->rgba[0], 2);  // the first of two "0003" pictures
  EXPECT_EQ(gm->ornament_texture->rgba[0], 1);
  EXPECT_TRUE(gm->marker && gm->band && gm->portrait_backdrop && gm->portrait_frame);
  const engine::Image* white = images.get(gm->white);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->rgba, (std::vector<std::uint8_t>{255, 255, 255, 255}));
  // The high byte picks the table and the low byte the entry: 0x5701 is entry 1 of common_gm.txt
  // and 0x0000 is entry 0 of common.txt. Ids past a table's end, or with no table here, give empty
  // text.
  for (const auto& [id, text] : std::vector<std::pair<std::uint16_t, std::string>>{{0x5700, "FINAL"},
                                                                                   {0x5701, "SCORE"},
                                                                                   {0x5702, ""},
                                                                                   {0x0000, "BACK"},
                                                                                   {0x0100, ""},
                                                                                   {0x6500, ""},
                                                                                   {0x5800, ""}}) {
    EXPECT_EQ(gm->text(id), text) << std::hex << id;
  }
}

TEST_F(GmStart, WithoutTheScreenSheetsStillReadsAndWithoutTheLayoutsWarns) {
  disc.files.erase("/FE/XAFESCRN.BIN");
  auto gm = made();
  ASSERT_TRUE(gm.has_value());
  // Only the pictures of the erased sheet are absent; the body texture comes from the other one.
  EXPECT_FALSE(gm->portrait_backdrop.has_value());
  EXPECT_TRUE(gm->body_texture.has_value());
  disc.files.erase("/FE/XLAY_GM.BIN");
  // The layouts are the one part make cannot go without: it returns nothing and logs the path it
  // looked for.
  EXPECT_FALSE(made().has_value());
  EXPECT_NE(log_.str().find("in-game layouts: not found: /FE/XLAY_GM.BIN; the results stay text"),
            std::string::npos)
      << log_.str();
}

}  // namespace
}  // namespace boards_test

/*
 * Builds a front-end look from made-up disc files and checks what comes out: which parts exist,
 * which pixels their images hold and what was logged. A test changes the disc's file table first
 * and then builds, because the build reads the files as they stand at that moment. The resulting
 * look holds image handles, so pixel checks go through the image store that the build was given.
 * The last two tests skip the disc and call the edge fading and slider cutting helpers directly on
 * small textures and sheets.
 */
#include "kovo_game/look/look.hpp"

#include <memory>
#include <sstream>
#include <string>

#include "engine/app/log.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace look_test {
namespace {

using namespace kovo_game::look;
using kovo_game_test::LookDisc;

// One sheet of seven 16 by 16 pictures with eight frames each, except that the chosen picture gets
// none. That picture stays in the sheet, so the ones after it keep their index and a test loses
// exactly one source of frames.
std::vector<std::uint8_t> sheet_without(std::size_t picture) {
  std::vector<kovo_testkit::SshEntry> entries;
  for (std::size_t p = 0; p < 7; ++p) {
    entries.push_back(
        kovo_game_test::palettised("p", 16, 16, kovo_game_test::small_frames(p == picture ? 0 : 8)));
  }
  return kovo_game_test::archive({kovo_testkit::ssh_sheet(entries)});
}

// Googletest makes a new fixture object for each test, so disc edits, stored images and logged
// lines never carry over from one test to the next.
class LookStart : public testing::Test {
 protected:
  void SetUp() override { engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log_)); }
  // The sink writes through a reference to log_, which dies with the fixture, so it is replaced
  // before that happens.
  void TearDown() override { engine::log::set_sink(nullptr); }

  // The opened disc lives just for this call, while the images go into the fixture's store and
  // stay there. Tests can therefore read pixels through the look's handles afterwards, and a
  // second build in the same test adds to the same store.
  std::optional<Look> make_from(const LookDisc& disc) {
    auto iso = disc.open();
    return make(iso, images);
  }
  // Everything logged since SetUp, so after two builds in one test the lines of both are in it.
  std::string log() const { return log_.str(); }

  LookDisc disc;
  engine::Assets<engine::Image> images;

 private:
  std::ostringstream log_;
};

TEST_F(LookStart, BuildsEveryPartFromAWholeDisc) {
  const auto look = make_from(disc);
  ASSERT_TRUE(look.has_value()) << log();
  EXPECT_EQ(look->fonts.size(), 3u);
  EXPECT_EQ(look->layouts.size(), 2u);
  EXPECT_NE(log().find("front-end look: 3 fonts, 2 layouts"), std::string::npos) << log();
  // Searching for the level name catches a warning from any part of the build, not just from the
  // parts checked here.
  EXPECT_EQ(log().find("WARN"), std::string::npos) << log();
  EXPECT_EQ(look->bullet_size, glm::vec2(4, 3));
  ASSERT_NE(images.get(look->bullet), nullptr);
  EXPECT_EQ(images.get(look->bullet)->width, 4u);
  ASSERT_TRUE(look->buttons.has_value());
  EXPECT_EQ(look->buttons->icons.size(), 20u);
  EXPECT_EQ(look->buttons->icons[1].min.x, 1.0f);
  EXPECT_EQ(look->buttons->icons[1].max.x, 5.0f);
  EXPECT_TRUE(look->icon_pair.has_value());
  EXPECT_TRUE(look->slider.has_value());
  ASSERT_TRUE(look->bar_parts.has_value());
  EXPECT_EQ(images.get((*look->bar_parts)[0])->width, 175u);
  EXPECT_EQ(images.get((*look->bar_parts)[0])->height, 19u);
  ASSERT_TRUE(look->caps.has_value());
  ASSERT_TRUE(look->tint_shape.has_value());
  // The shape is white, keeping the frame's alpha.
  const auto* shape = images.get(*look->tint_shape);
  // A pixel is four bytes, so p lands on each red byte and p + 2 on each blue one.
  for (std::size_t p = 0; p < shape->rgba.size(); p += 4) {
    EXPECT_EQ(shape->rgba[p], 255);
    EXPECT_EQ(shape->rgba[p + 2], 255);
  }
  ASSERT_TRUE(look->prematch.has_value());
  const PrematchArt& art = *look->prematch;
  EXPECT_EQ(art.screen0_t4_f1.images.size(), 6u);  // one per palette of palette sheet 2
  ASSERT_TRUE(art.replay.has_value());
  EXPECT_EQ(art.replay->size, glm::vec2(156, 95));
  EXPECT_FALSE(look->system_font.has_value());
}

// The mirrored image is not the same turn for both frames: frame 1 is reversed left to right,
// frame 0 top to bottom.
TEST_F(LookStart, MirroredAndTurnedPrematchCuts) {
  const auto look = make_from(disc);
  ASSERT_TRUE(look && look->prematch);
  const PrematchArt& art = *look->prematch;
  // Index (x + y) % 4 at 60 red a step: frame 1, (1, 0, 4, 3), holds 60, 120, 180, 0 on row 0.
  const auto* plain = images.get(art.common0_t0_f1.image);
  const auto* mirrored = images.get(art.common0_t0_f1.mirrored);
  ASSERT_TRUE(plain && mirrored);
  EXPECT_EQ(plain->rgba[0], 60);
  // Byte 12 is pixel 3 of row 0 (3 * 4), which holds 0, so the mirrored row has to start with 0
  // where the plain one starts with 60.
  EXPECT_EQ(mirrored->rgba[0], plain->rgba[12]);
  const auto* flipped = images.get(art.common0_t0_f0.mirrored);
  // 2 * 4 * 4 is row 2 of a picture 4 pixels wide at 4 bytes a pixel: byte 32, the start of the
  // bottom row.
  EXPECT_EQ(flipped->rgba[0], images.get(art.common0_t0_f0.image)->rgba[2 * 4 * 4]);
  // Frame 3 of picture 2 is 4 x 3, turned 3 x 4.
  EXPECT_EQ(art.common0_t2_f3.size, glm::vec2(3, 4));
}

TEST_F(LookStart, TheArrowsAreTheFirstPicturesFramesAndTheirMirrors) {
  const auto look = make_from(disc);
  ASSERT_TRUE(look && look->arrows);
  const Arrows& a = *look->arrows;
  EXPECT_EQ(a.size, glm::vec2(4, 3));
  EXPECT_EQ(a.more_below.size, glm::vec2(4, 3));
  // Frame 1, (1, 0, 4, 3): its row 0 holds 60, 120, 180, 0 red; the right arrow reads it backwards.
  const auto* left = images.get(a.left);
  const auto* right = images.get(a.right);
  ASSERT_TRUE(left && right);
  const std::uint8_t row[4] = {60, 120, 180, 0};
  for (std::size_t x = 0; x < 4; ++x) {
    EXPECT_EQ(left->rgba[4 * x], row[x]) << x;
    EXPECT_EQ(right->rgba[4 * x], row[3 - x]) << x;
  }
  // Frame 0 turned over: the more-below mark's top row is the frame's bottom row.
  const auto* up = images.get(look->prematch->common0_t0_f0.image);
  const auto* more = images.get(a.more_below.image);
  ASSERT_TRUE(up && more);
  // For y = 0 and x = 1 this compares byte 4 of the mark with byte 36 of the frame, 4 * (4 * 2 +
  // 1).
  for (std::size_t y = 0; y < 3; ++y)
    for (std::size_t x = 0; x < 4; ++x)
      EXPECT_EQ(more->rgba[4 * (4 * y + x)], up->rgba[4 * (4 * (2 - y) + x)]) << x << "," << y;

  // Without the arrow frames the rest of the look still stands.
  disc.files["/FE/XACOMMON.BIN"] = sheet_without(0);
  // Picture 0 is still in the sheet but has no frames, so the arrows are absent while the build
  // succeeds. Pictures 1 and 5 are stricter: the failure table below shows that the look is
  // refused without their frames.
  const auto bare = make_from(disc);
  ASSERT_TRUE(bare.has_value());
  EXPECT_FALSE(bare->arrows.has_value());
}

// These checks compare handles rather than pixels: the panel has to share the images already
// stored for the rows, tabs and pre-match bar, not hold copies of them.
TEST_F(LookStart, ThePanelBulletsAndMeterAreTheRowBulletsTheShoulderTabsAndThePrematchBar) {
  const auto look = make_from(disc);
  ASSERT_TRUE(look && look->prematch && look->panel_bullets);
  const PrematchArt& art = *look->prematch;
  const PanelBullets& b = *look->panel_bullets;
  const std::array<ImageHandle, 4> bullets{look->bullet, look->bullet_marked, art.common0_t0_f1.image,
                                           art.common0_t0_f1.mirrored};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(b.bullets[k], bullets[k]) << k;
  EXPECT_EQ(b.small_size, look->bullet_size);
  EXPECT_EQ(b.large_size, art.common0_t0_f1.size);
  EXPECT_EQ(b.meter, art.screen1_t0[0]);
  EXPECT_EQ(b.meter_full, art.screen1_t0[1]);
  // Level 0 the empty fill, 1 to 5 its recolours, the top level frame 11.
  EXPECT_EQ(b.fills[0], art.screen1_t0[2]);
  // The recolours count from 0 and the levels from 1, so level 1 takes recolour 0 and level 5
  // takes recolour 4. Levels 0 and 6 come from the plain frames instead.
  for (std::size_t level = 1; level <= 5; ++level)
    EXPECT_EQ(b.fills[level], art.screen1_t0_f10_recolours[level - 1]) << level;
  EXPECT_EQ(b.fills[6], art.screen1_t0[3]);
  EXPECT_EQ(b.meter_size, art.screen1_t0_f0_size);
  EXPECT_EQ(b.fill_size, art.screen1_t0_f10_size);
}

// This disc comes from a different builder, so the test opens it and calls make itself, with the
// fixture's image store.
TEST_F(LookStart, TheCareerFrontEndsMeterTakesTheBarsSizesAndColours) {
  const auto career = kovo_testkit::FrontEndDisc::career();
  auto iso = career.open();
  const auto look = make(iso, images);
  ASSERT_TRUE(look && look->panel_bullets);
  const PanelBullets& b = *look->panel_bullets;
  EXPECT_EQ(b.meter_size, glm::vec2(120, 20));
  EXPECT_EQ(b.fill_size, glm::vec2(116, 3));
  // The bar sheet's rows: the plain frame blue-grey, the highlighted one gold, the empty fill dark,
  // the top level's orange.
  const std::array<std::pair<ImageHandle, std::array<std::uint8_t, 3>>, 4> rows{
      {{b.meter, {70, 70, 110}},
       {b.meter_full, {250, 200, 40}},
       {b.fills[0], {30, 30, 30}},
       {b.fills[6], {250, 120, 0}}}};
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const auto* image = images.get(rows[k].first);
    ASSERT_NE(image, nullptr) << k;
    // Bytes 0 to 2 are the red, green and blue of the top left pixel.
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(image->rgba[c], rows[k].second[c]) << k << " " << c;
  }
}

TEST_F(LookStart, TextLookupsByFileAndId) {
  const auto look = make_from(disc);
  ASSERT_TRUE(look.has_value());
  EXPECT_EQ(look->text("common.txt", 1), "NO");
  EXPECT_EQ(look->text("common.txt", 2), std::nullopt);
  EXPECT_EQ(look->text("Common.txt", 0), std::nullopt);
  EXPECT_EQ(look->text_id(0x0001), "NO");
  // text_id finds nothing for 0x1E00 although text_full does on the next line, so the two lookups
  // can't be swapped for each other.
  EXPECT_EQ(look->text_id(0x1E00), std::nullopt);
  EXPECT_EQ(look->text_full(0x1E00), "END");
  EXPECT_EQ(look->text_full(0x6500), std::nullopt);
  EXPECT_EQ(look->text_full(0x64FF), std::nullopt);
  EXPECT_EQ(kTextFiles[0x64], "challengercomes.txt");
  EXPECT_EQ(kTextFiles[0x0A], "chooseteam.txt");
  EXPECT_EQ(kTextFiles[0x49], "memcard_ps2.txt");
  // The memory-card lines are already in their PC wording.
  EXPECT_EQ(look->text("memcard_ps2.txt", 20), "Saving to PC...");
  EXPECT_EQ(look->text_full(0x4900), "Do not close the game\nwhile it saves.");
  EXPECT_EQ(look->text("memcard_ps2.txt", 21), "CARD");
}

// The texts are optional: a missing archive gives an empty table without a warning, unlike the
// fonts and layouts, whose absence refuses the look.
TEST_F(LookStart, WithoutTheTextArchiveEveryLookupIsNone) {
  disc.files.erase("/LOCALE/XLOC_FE.EUS");
  const auto look = make_from(disc);
  ASSERT_TRUE(look.has_value());
  EXPECT_TRUE(look->texts.empty());
  EXPECT_EQ(look->text_full(0), std::nullopt);
  EXPECT_EQ(log().find("WARN"), std::string::npos) << log();
}

// An archive that is present but empty is accepted here, whereas a missing font file fails the
// build, as the "Fonts" row of the failure table shows.
TEST_F(LookStart, AnEmptyFontArchiveGivesALookWithoutFonts) {
  disc.files["/FE/XFONTSEN.BIN"] = kovo_testkit::c0fb_container({});
  const auto look = make_from(disc);
  ASSERT_TRUE(look.has_value());
  EXPECT_TRUE(look->fonts.empty());
  EXPECT_NE(log().find("front-end look: 0 fonts, 2 layouts"), std::string::npos) << log();
}

// One way to damage the disc and the warning it has to cause.
struct Failure {
  // Becomes the end of the test's name, so it has to be unique in the table and made of letters
  // and digits.
  const char* name;
  std::string path;
  std::optional<std::vector<std::uint8_t>> bytes;  // none: the file is left out
  std::string warning;
};

// Takes the disc, log and make_from from LookStart and adds the table row through GetParam.
class LookFailure : public LookStart, public testing::WithParamInterface<Failure> {};

TEST_P(LookFailure, WarnsAndInsertsNothing) {
  const Failure& f = GetParam();
  if (f.bytes) {
    disc.files[f.path] = *f.bytes;
  } else {
    disc.files.erase(f.path);
  }
  EXPECT_FALSE(make_from(disc).has_value());
  // A substring search, because the log line carries more around the message, such as its level.
  EXPECT_NE(log().find(f.warning), std::string::npos) << log();
}

// Each row takes away something the look can't do without. A missing common archive and an empty
// one give the same warning. With the sheet present, picture 5 without frames costs the bullet
// frames and picture 1 the row star, each with a warning of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, LookFailure,
    testing::Values(Failure{"Fonts", "/FE/XFONTSEN.BIN", std::nullopt,
                            "front-end fonts: not found: /FE/XFONTSEN.BIN; the plain text stays"},
                    Failure{"Layouts", "/FE/XLAY_FE.BIN", std::nullopt,
                            "front-end layouts: not found: /FE/XLAY_FE.BIN; the plain text stays"},
                    Failure{"Common", "/FE/XACOMMON.BIN", std::nullopt,
                            "front-end bullets missing; the plain text stays"},
                    Failure{"EmptyCommon", "/FE/XACOMMON.BIN", kovo_testkit::c0fb_container({}),
                            "front-end bullets missing; the plain text stays"},
                    Failure{"BulletFrames", "/FE/XACOMMON.BIN", sheet_without(5),
                            "front-end bullet frames missing; the plain text stays"},
                    Failure{"RowStar", "/FE/XACOMMON.BIN", sheet_without(1),
                            "front-end row star missing; the plain text stays"}),
    [](const auto& info) { return info.param.name; });

TEST_F(LookStart, OneCommonSheetLeavesTheOptionalPartsOut) {
  disc.files["/FE/XACOMMON.BIN"] = kovo_game_test::archive({kovo_game_test::sheet(7, 8)});
  const auto look = make_from(disc);
  ASSERT_TRUE(look.has_value());
  // The chain is false just when all six parts are absent, so one part that slips through fails
  // the check.
  EXPECT_FALSE(look->buttons || look->icon_pair || look->slider || look->bar_parts || look->prematch ||
               look->panel_bullets);
  EXPECT_TRUE(look->caps.has_value());
  EXPECT_NE(log().find("pre-match art missing: User Setup and Choose Team keep plain pieces"),
            std::string::npos);
}

TEST_F(LookStart, PrematchNeedsEverySource) {
  for (const char* path : {"/FE/XAFESCRN.BIN", "/FE/XPAL_FE.BIN"}) {
    // A new disc for each path, so one file is missing at a time and each is shown to be needed on
    // its own.
    LookDisc d;
    d.files.erase(path);
    const auto look = make_from(d);
    ASSERT_TRUE(look.has_value());
    EXPECT_FALSE(look->prematch.has_value()) << path;
    EXPECT_FALSE(look->panel_bullets.has_value()) << path;
  }
  // Palette sheet 1 with four palettes is one short.
  LookDisc d;
  // Sheets count from 0. The last one keeps the six palettes that the first test expects from
  // sheet 2, which leaves the middle one as the short sheet.
  d.files["/FE/XPAL_FE.BIN"] = kovo_game_test::archive(
      {kovo_game_test::palette_sheet(4), kovo_game_test::palette_sheet(4), kovo_game_test::palette_sheet(6)});
  EXPECT_FALSE(make_from(d)->prematch.has_value());
}

TEST_F(LookStart, ASmallReplayPictureLeavesOnlyTheReplayOut) {
  // At 161 by 300 the picture is larger than the 156 by 95 replay cut of the first test, and it is
  // still refused.
  disc.files["/FE/REPLAY.SSH"] = kovo_testkit::ssh_sheet({kovo_game_test::palettised("rply", 161, 300, {})});
  const auto look = make_from(disc);
  ASSERT_TRUE(look && look->prematch);
  EXPECT_FALSE(look->prematch->replay.has_value());
  EXPECT_EQ(look->prematch->screen0_t1_f5.size, glm::vec2(4, 3));
}

// One pixel's alpha and red before fading, then the values expected after it.
struct FadeCase {
  std::uint8_t alpha, red, faded_alpha, faded_red;
};

// Between the two ends alpha rises and red falls: alpha 64 with red 255 becomes 120 and 90. Alpha
// 0 and alpha 255 keep both values.
TEST(FadeEdges, SoftensOnlyHalfTransparentPixels) {
  const FadeCase cases[] = {
      {128, 200, 200, 112}, {64, 255, 120, 90}, {1, 255, 2, 9}, {0, 77, 0, 77}, {255, 77, 255, 77}};
  for (const FadeCase& c : cases) {
    kovo_assets::ssh::Texture t;
    t.width = 1;
    t.height = 1;
    t.rgba = {c.red, c.red, 0, c.alpha};
    detail::fade_edges(t);
    // One step either way where the C library's powf may round differently.
    EXPECT_NEAR(t.rgba[0], c.faded_red, 1) << int(c.alpha);
    // The int cast makes a failure print the alpha as a number, since a byte would come out as a
    // character.
    EXPECT_NEAR(t.rgba[3], c.faded_alpha, 1) << int(c.alpha);
    EXPECT_EQ(t.rgba[2], 0);
  }
}

TEST(Slider, NarrowsTheMiddleAndNeedsValidFrames) {
  engine::Assets<engine::Image> images;
  const auto read = [](std::vector<std::uint8_t> bytes) {
    auto sheet = kovo_assets::ssh::parse(bytes);
    // A soft check, because the ASSERT forms return without a value and can't be used in a lambda
    // that returns the sheet.
    EXPECT_TRUE(sheet.has_value());
    return *sheet;
  };
  const auto s = detail::slider(images, read(kovo_game_test::slider_sheet()));
  ASSERT_TRUE(s.has_value());
  // 200 wide: 1 pixel off the left, half a pixel off the right of frame 1 (20..60).
  EXPECT_FLOAT_EQ(s->sprite1.min.x, 21.0f);
  EXPECT_FLOAT_EQ(s->sprite1.max.x, 59.5f);
  EXPECT_FLOAT_EQ(s->sprite0.max.x, 20.0f);
  EXPECT_FLOAT_EQ(s->sprite4.max.y, 46.0f);
  ASSERT_TRUE(s->sprites23.has_value());
  EXPECT_FLOAT_EQ(s->sprites23->first.min.x, 0.0f);
  // The second of the pair is narrowed by the same amounts as frame 1: 10 to 70 becomes 11 to
  // 69.5.
  EXPECT_FLOAT_EQ(s->sprites23->second.min.x, 11.0f);
  EXPECT_FLOAT_EQ(s->sprites23->second.max.x, 69.5f);

  // Frame 3 outside the picture: no pair; frame 1 outside: no slider; four frames: no slider.
  const auto no_pair = detail::slider(
      images, read(kovo_game_test::slider_sheet(
                  {{0, 0, 20, 10}, {20, 0, 40, 10}, {0, 20, 10, 10}, {190, 20, 60, 10}, {0, 30, 100, 16}})));
  // Frame 3 would end at 190 + 60 = 250 in a picture 200 wide. That costs just the optional pair.
  ASSERT_TRUE(no_pair.has_value());
  EXPECT_FALSE(no_pair->sprites23.has_value());
  // Frame 1 would end at 20 + 400 = 420, also past the edge, but the slider can't do without this
  // frame.
  EXPECT_FALSE(
      detail::slider(
          images,
          read(kovo_game_test::slider_sheet(
              {{0, 0, 20, 10}, {20, 0, 400, 10}, {0, 20, 10, 10}, {10, 20, 60, 10}, {0, 30, 100, 16}})))
          .has_value());
  EXPECT_FALSE(
      detail::slider(images, read(kovo_game_test::slider_sheet(
                                 {{0, 0, 20, 10}, {20, 0, 40, 10}, {0, 20, 10, 10}, {10, 20, 60, 10}})))
          .has_value());
}

}  // namespace
}  // namespace look_test

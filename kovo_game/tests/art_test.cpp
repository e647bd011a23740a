/*
 * Builds a small disc in memory, runs make over it, and checks the returned Art, the pictures it
 * stored and the text it logged. Tests start from the same set of files and remove or replace an
 * entry before the disc is opened, so each shows what one file contributes. A second group calls
 * the pixel functions directly on hand-made textures whose results can be worked out. The last
 * test loads the look and the art from the fuller sample disc into one image store.
 */
#include "kovo_game/look/art.hpp"

#include <memory>
#include <sstream>
#include <string>

#include "engine/app/log.hpp"
#include "kovo_game/tests/look_support.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace art_test {
namespace {

using namespace kovo_game::art;
using kovo_assets::ssh::Texture;
using kovo_game_test::archive;
using kovo_game_test::palettised;
using kovo_game_test::sheet;
using kovo_testkit::SshEntry;

using Colour = std::array<std::uint8_t, 4>;
using kovo_game_test::direct;

// Returns the bytes of a single sheet, which serve either as one member of an archive or as a
// whole file, as with the badge strip.
std::vector<std::uint8_t> one_sheet(std::vector<SshEntry> entries) {
  return kovo_testkit::ssh_sheet(entries);
}

// A sheet holding only a palette: no pictures.
std::vector<std::uint8_t> empty_sheet() { return kovo_game_test::palette_sheet(1); }

// Badge n of the strip is red (200, 40, 40) with a light grey number block at rows 10-29,
// columns 12-25 of the badge.
Colour strip_pixel(int x, int y) {
  // Badges start at column 2 and repeat every 41 columns, from row 1. For x = 55, y = 11: n = 53 /
  // 41 = 1, bx = 12, by = 10, which is the top left corner of the second badge's number. The test
  // for x >= 2 is needed because integer division rounds towards zero and would count columns 0
  // and 1 as badge 0.
  const int n = x >= 2 ? (x - 2) / 41 : -1, bx = x - 2 - 41 * n, by = y - 1;
  if (n >= 0 && n < 4 && bx >= 12 && bx <= 25 && by >= 10 && by <= 29) return {200, 200, 200, 128};
  return {200, 40, 40, 128};
}

// Every file the art is read from, each filled so that a particular rule shows in the result. The
// files table stays open to tests, which change it before open() is called.
class ArtDisc : public kovo_game_test::LookDisc {
 public:
  ArtDisc() {
    // Seven sheets make two full groups of three and one left over, so the incomplete group is
    // covered too.
    files["/FE/XAFEBG.BIN"] = archive(std::vector<std::vector<std::uint8_t>>(7, sheet(1, 1)));
    files["/FE/XATEAMS.BIN"] = archive({
        one_sheet({palettised("lg64", 64, 64, {})}),                 // a 64 x 64 logo without frames
        empty_sheet(),                                               // no pictures: no logo
        one_sheet({palettised("wide", 64, 16, {{10, 0, 60, 10}})}),  // 10 + 60 > 64
        sheet(1, 3),                                                 // a piece and a pair
    });
    // The width is 2 + 4 * 41 = 166, room for exactly four badges.
    files["/FE/OFFIND.SSH"] = one_sheet({direct("bdg", 166, 42, strip_pixel)});
    files["/FE/HUD.SSH"] = one_sheet({direct("hud", 2, 1, [](int x, int) -> Colour {
      return x == 0 ? Colour{255, 0, 0, 128} : Colour{128, 128, 128, 128};
    })});
    files["/FE/XAFESCRN.BIN"] = archive({sheet(18, 34), sheet(1, 12), sheet(2, 1)});
    files["/FE/XACOMMON.BIN"] =
        archive({sheet(7, 8), sheet(3, 20), kovo_game_test::slider_sheet(), sheet(3, 1)});
    // The first sheet has a 120-wide frame for the large picture and a 50-wide one for the small.
    // In the second, the frame 101 wide is still too wide to count as small, so that court gets no
    // entry.
    files["/FE/XACOURTS.BIN"] = archive({
        one_sheet({palettised("crt", 128, 16, {{0, 0, 120, 16}, {0, 0, 50, 10}})}),
        one_sheet({palettised("wide", 128, 16, {{0, 0, 120, 16}, {0, 0, 101, 10}})}),
    });
    // The position in the archive decides what a sheet is used for, so all twelve slots are filled
    // with sheets without pictures and only those that matter are replaced: 3 for the panel, 6 for
    // the piece, 9 and 11 for pictures.
    std::vector<std::vector<std::uint8_t>> dialogs(12, empty_sheet());
    dialogs[3] = one_sheet({palettised("pnl", 400, 8, {})});
    // Opaque pixels cover columns 2 to 4 and rows 3 to 7, so trimming has to leave a piece of 3 x
    // 5.
    dialogs[6] = one_sheet({direct("pce", 10, 10, [](int x, int y) -> Colour {
      return x >= 2 && x <= 4 && y >= 3 && y <= 7 ? Colour{9, 9, 9, 128} : Colour{0, 0, 0, 0};
    })});
    dialogs[9] = sheet(1, 0);
    dialogs[11] = sheet(1, 0);
    files["/FE/XAFEBGEX.BIN"] = archive(dialogs);
    // This file is an archive with named members, so the sheet inside has to carry the name
    // onscr2.ssh.
    files["/XF/XF000003"] = kovo_testkit::BigWriter().add("onscr2.ssh", sheet(4, 0)).build();
  }
};

// Captures the log of each test in a string and keeps the store that holds the loaded pictures.
class ArtStart : public testing::Test {
 protected:
  void SetUp() override { engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log_)); }
  // The sink writes to log_ by reference, so it has to be taken out before the fixture and its
  // stream are destroyed.
  void TearDown() override { engine::log::set_sink(nullptr); }

  // The disc is opened anew on each call, so edits to its files made beforehand take effect. The
  // handles in the returned Art refer to the fixture's images and can be resolved for as long as
  // the fixture lives.
  Art make_from(const ArtDisc& d) {
    auto iso = d.open();
    return make(iso, images);
  }
  std::string log() const { return log_.str(); }
  // Resolves a handle. A gtest ASSERT cannot be used in a function that returns a value, so a
  // handle without a picture throws, and gtest reports the exception as a failure of the test.
  const engine::Image& image(const ImageHandle& h) {
    const auto* i = images.get(h);
    if (!i) throw std::runtime_error("no image");
    return *i;
  }

  ArtDisc disc;
  engine::Assets<engine::Image> images;

 private:
  std::ostringstream log_;
};

TEST_F(ArtStart, ReadsEveryPieceAndSaysWhatItLoaded) {
  const Art art = make_from(disc);
  // The team sheet without pictures and the court without a small frame are normal cases and must
  // not produce a warning.
  EXPECT_EQ(log().find("WARN"), std::string::npos) << log();
  EXPECT_NE(log().find("front end art loaded: 3 backdrops, 3 logos, 6 badges, 2 cards, 2 courts"),
            std::string::npos)
      << log();
  ASSERT_EQ(art.backdrops.size(), 3u);  // groups 0-2, 3-5 and 6
  EXPECT_EQ(image(art.backdrops[2]).width, 320u);
  EXPECT_EQ(image(art.backdrops[2]).height, 240u);

  // Team art: the frameless 64 x 64 logo whole, no logo for the sheet without pictures, a frame
  // reaching past its picture refused.
  ASSERT_EQ(art.logos.size(), 3u);
  // logos is packed, while team_piece and team_pair keep one slot per sheet. The third sheet's
  // logo is therefore logos[1], 64 - 10 = 54 wide, but the fourth sheet's piece is still at index
  // 3.
  ASSERT_EQ(art.team_piece.size(), 4u);
  EXPECT_EQ(image(art.logos[0]).width, 64u);
  EXPECT_EQ(image(art.logos[1]).width, 54u);  // the frame cut to the picture
  EXPECT_FALSE(art.team_piece[0] || art.team_piece[1] || art.team_piece[2]);
  ASSERT_TRUE(art.team_piece[3]);
  EXPECT_EQ(art.team_piece[3]->size, glm::vec2(4, 3));
  ASSERT_EQ(art.team_pair.size(), 4u);
  EXPECT_TRUE(art.team_pair[3].has_value());
  EXPECT_FALSE(art.team_pair[2].has_value());

  EXPECT_EQ(art.badges.size(), 6u);
  EXPECT_EQ(image(art.badges[0]).width, kBadgeWidth);
  ASSERT_TRUE(art.hud.has_value());
  ASSERT_EQ(art.hud_tints.size(), 2u);
  EXPECT_EQ(art.cards.size(), 2u);
  ASSERT_EQ(art.card_frames.size(), 2u);
  EXPECT_TRUE(art.card_frames[1].has_value());
  EXPECT_EQ(art.screen_tiles.size(), 4u);
  ASSERT_TRUE(art.reward.has_value());
  EXPECT_EQ(art.reward->pieces[0].size, glm::vec2(4, 3));
  EXPECT_EQ(art.reward->pieces[1].size, glm::vec2(3, 4));  // turned a quarter
  ASSERT_TRUE(art.loading.has_value());
  EXPECT_EQ(art.loading->sheet3.size(), 3u);
  EXPECT_TRUE(art.school.has_value());
  ASSERT_TRUE(art.onscreen.has_value());

  // Courts: large and small, and a sheet of wide frames only has no entry.
  ASSERT_EQ(art.courts.size(), 2u);
  // courts keeps a slot for a sheet that gives nothing, so its index matches the sheet's position
  // in the archive.
  ASSERT_TRUE(art.courts[0].has_value());
  ASSERT_TRUE(art.courts[0]->large.has_value());
  EXPECT_EQ(image(*art.courts[0]->large).width, 120u);
  EXPECT_EQ(image(art.courts[0]->small).width, 50u);
  EXPECT_FALSE(art.courts[1].has_value());

  // Dialogs: the panel cut to 320 wide, the piece trimmed to its opaque pixels, the pictures of
  // the sheets of 8 to 11 that have one.
  ASSERT_TRUE(art.dialog_panel.has_value());
  EXPECT_EQ(image(*art.dialog_panel).width, 320u);
  ASSERT_TRUE(art.dialog_piece.has_value());
  EXPECT_EQ(art.dialog_piece->size, glm::vec2(3, 5));
  EXPECT_EQ(art.dialog_pictures.size(), 2u);
}

// One file to remove and the start of the warning expected for it; name becomes the suffix of the
// test's name.
struct Missing {
  const char* name;
  std::string path;
  std::string warning;  // empty: silent
};

// ArtStart already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ArtMissing : public ArtStart, public testing::WithParamInterface<Missing> {};

// Each file left out logs its own warning (or none) and empties only its own fields.
TEST_P(ArtMissing, WarnsAndLeavesOnlyItsFieldsEmpty) {
  // gtest builds a new fixture for each row, so the removal does not carry over to the next one.
  disc.files.erase(GetParam().path);
  const Art art = make_from(disc);
  const std::string& w = GetParam().warning;
  if (w.empty()) {
    EXPECT_EQ(log().find("WARN"), std::string::npos) << log();
  } else {
    // This is a substring search, so a warning may continue after the path, as the backdrop one
    // does.
    EXPECT_NE(log().find(w + "not found: " + GetParam().path), std::string::npos) << log();
  }
  const auto& p = GetParam().path;
  // Each check compares the state of a field with whether its file is the one removed. Every row
  // thus proves both that the file's own fields are empty and that the others were still loaded.
  EXPECT_EQ(art.backdrops.empty(), p == "/FE/XAFEBG.BIN");
  EXPECT_EQ(art.logos.empty() && art.team_piece.empty(), p == "/FE/XATEAMS.BIN");
  EXPECT_EQ(art.badges.empty(), p == "/FE/OFFIND.SSH");
  EXPECT_EQ(!art.hud && art.hud_tints.empty(), p == "/FE/HUD.SSH");
  EXPECT_EQ(art.cards.empty() && art.card_frames.empty() && art.screen_tiles.empty(),
            p == "/FE/XAFESCRN.BIN");
  // The reward needs two files, so it disappears when either of them is gone.
  EXPECT_EQ(art.reward.has_value(), p != "/FE/XAFESCRN.BIN" && p != "/FE/XACOMMON.BIN");
  EXPECT_EQ(art.loading.has_value() && art.school.has_value(), p != "/FE/XACOMMON.BIN");
  EXPECT_EQ(art.courts.empty(), p == "/FE/XACOURTS.BIN");
  EXPECT_EQ(!art.dialog_panel && !art.dialog_piece && art.dialog_pictures.empty(), p == "/FE/XAFEBGEX.BIN");
  EXPECT_EQ(art.onscreen.has_value(), p != "/XF/XF000003");
}

// The last argument names each test after its row. gtest wants these names to be unique and
// alphanumeric, which is why the paths themselves are not used.
INSTANTIATE_TEST_SUITE_P(Table, ArtMissing,
                         testing::Values(Missing{"Backdrops", "/FE/XAFEBG.BIN", "front-end backdrops: "},
                                         Missing{"Teams", "/FE/XATEAMS.BIN", "team logos: "},
                                         Missing{"Badges", "/FE/OFFIND.SSH", "player badges: "},
                                         Missing{"Hud", "/FE/HUD.SSH", "HUD art: "},
                                         Missing{"Screens", "/FE/XAFESCRN.BIN", "reward cards: "},
                                         Missing{"Courts", "/FE/XACOURTS.BIN", "court pictures: "},
                                         Missing{"Dialogs", "/FE/XAFEBGEX.BIN", "dialog pictures: "},
                                         Missing{"Common", "/FE/XACOMMON.BIN", ""},
                                         Missing{"Onscreen", "/XF/XF000003", ""}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ArtStart, TheBackdropWarningKeepsThePlainLook) {
  disc.files.erase("/FE/XAFEBG.BIN");
  (void)make_from(disc);
  EXPECT_NE(log().find("front-end backdrops: not found: /FE/XAFEBG.BIN; the plain look stays"),
            std::string::npos)
      << log();
}

TEST_F(ArtStart, AFullyTransparentDialogPieceGivesNone) {
  // Seven sheets are enough here, because the piece is read from index 6.
  std::vector<std::vector<std::uint8_t>> dialogs(7, empty_sheet());
  // The colour is not black, only the alpha is 0, so this shows that alpha decides what gets
  // trimmed. With no opaque pixel there is nothing left to cut out.
  dialogs[6] = one_sheet({direct("pce", 4, 4, [](int, int) { return Colour{9, 9, 9, 0}; })});
  disc.files["/FE/XAFEBGEX.BIN"] = archive(dialogs);
  EXPECT_FALSE(make_from(disc).dialog_piece.has_value());
}

// --- Pixel operations ---

Texture picture_of(std::uint32_t w, std::uint32_t h, const std::vector<Colour>& pixels) {
  Texture t;
  t.name = "pict";
  t.width = w;
  t.height = h;
  // The colours are expected row by row, w * h of them, which gives w * h * 4 bytes. The count is
  // not checked here.
  for (const Colour& c : pixels) t.rgba.insert(t.rgba.end(), c.begin(), c.end());
  return t;
}

// Reads one pixel as four bytes without a range check, so x and y must lie inside the picture. In
// a picture 40 wide, (2, 3) starts at byte (3 * 40 + 2) * 4 = 488.
Colour pixel(const Texture& t, std::uint32_t x, std::uint32_t y) {
  const std::size_t k = (std::size_t{y} * t.width + x) * 4;
  return {t.rgba[k], t.rgba[k + 1], t.rgba[k + 2], t.rgba[k + 3]};
}

// The rectangle asked for and the size that remains after it is cut to the picture.
struct CropCase {
  std::uint32_t x, y, w, h;
  std::uint32_t out_w, out_h;
};

TEST(Crop, CutsToThePictureAndStartsWhereAsked) {
  // Each pixel stores its own column in red and its row in green, so the first pixel of a crop
  // tells where the cut began.
  std::vector<Colour> pixels;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) pixels.push_back({std::uint8_t(x), std::uint8_t(y), 0, 255});
  Texture source = picture_of(40, 40, pixels);
  source.indices = std::vector<std::uint8_t>(1600, 1);
  // From column 30 only 10 of the 38 columns asked for exist. Column 50 is beyond the right edge:
  // the width becomes 0 while the height stays 40.
  for (const CropCase& c : {CropCase{30, 30, 38, 40, 10, 10}, CropCase{50, 0, 38, 40, 0, 40},
                            CropCase{0, 39, 5, 5, 5, 1}, CropCase{2, 3, 4, 5, 4, 5}}) {
    const Texture out = crop(source, c.x, c.y, c.w, c.h);
    EXPECT_EQ(out.width, c.out_w) << c.x << "," << c.y;
    EXPECT_EQ(out.height, c.out_h) << c.x << "," << c.y;
    EXPECT_EQ(out.rgba.size(), std::size_t{c.out_w} * c.out_h * 4);
    EXPECT_EQ(out.name, "pict");
    EXPECT_FALSE(out.indices.has_value());
    // A crop with a zero side has no first pixel to read.
    if (out.width > 0 && out.height > 0) {
      EXPECT_EQ(pixel(out, 0, 0), (Colour{std::uint8_t(c.x), std::uint8_t(c.y), 0, 255}));
    }
  }
  // Pixel data shorter than the picture's size gives an empty picture.
  source.rgba.resize(100);
  // At this point 100 bytes are left of the 40 * 40 * 4 = 6400 the size calls for.
  EXPECT_EQ(crop(source, 0, 0, 10, 10).width, 0u);
}

struct HueCase {
  Colour in;
  float degrees;
  Colour out;
};

TEST(HueShift, TurnsColouredPixelsAndKeepsGreys) {
  // For (200, 40, 40) the hue is 0 and the span between channels 160. Turning it by 48 degrees
  // raises green to 40 + 160 * 48 / 60 = 168; by 22 it is 98.67, rounded to 99. The near-grey has
  // a span of 10 / 255, about 0.04, and is kept. Angles wrap round: 480 acts as 120 and takes blue
  // to red. Alpha passes through unchanged.
  for (const HueCase& c :
       {HueCase{{255, 255, 255, 255}, 90.0f, {255, 255, 255, 255}},
        HueCase{{0, 0, 0, 40}, 90.0f, {0, 0, 0, 40}},
        HueCase{{100, 105, 110, 255}, 90.0f, {100, 105, 110, 255}},  // c < 0.08
        HueCase{{255, 0, 0, 7}, 120.0f, {0, 255, 0, 7}}, HueCase{{255, 0, 0, 255}, -120.0f, {0, 0, 255, 255}},
        HueCase{{200, 40, 40, 255}, 48.0f, {200, 168, 40, 255}},
        HueCase{{200, 40, 40, 255}, 22.0f, {200, 99, 40, 255}},
        HueCase{{0, 0, 255, 255}, 480.0f, {255, 0, 0, 255}}}) {
    Texture t = picture_of(1, 1, {c.in});
    t.indices = std::vector<std::uint8_t>{3};
    const Texture out = hue_shift(t, c.degrees);
    EXPECT_EQ(pixel(out, 0, 0), c.out)
        << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]) << " by " << c.degrees;
    EXPECT_FALSE(out.indices.has_value());
  }
}

// A 38 x 40 badge: red with a light grey number block at rows 10-29, columns 12-25.
Texture badge() {
  std::vector<Colour> pixels;
  // The offsets 2 and 1 skip the strip's margin, so badge pixel (0, 0) is strip pixel (2, 1).
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 38; ++x) pixels.push_back(strip_pixel(x + 2, y + 1));
  // strip_pixel gives alpha 128; it is raised to 255 here, the alpha the badge tests expect back.
  for (Colour& c : pixels) c[3] = 255;
  return picture_of(38, 40, pixels);
}

// Without a font the number 5 cannot be drawn, but the old one is cleared all the same. (12, 10)
// and (25, 29) are opposite corners of the box, both inside it, and column 26 is the first one
// past it.
TEST(PeopleBadge, WithoutAFontRecoloursAndClearsTheNumber) {
  const Texture out = people_badge(badge(), nullptr, 5, 48.0f);
  EXPECT_EQ(pixel(out, 3, 3), (Colour{200, 168, 40, 255}));  // recoloured
  EXPECT_EQ(pixel(out, 12, 10), (Colour{12, 12, 12, 255}));  // the number's pixels cleared
  EXPECT_EQ(pixel(out, 25, 29), (Colour{12, 12, 12, 255}));
  EXPECT_EQ(pixel(out, 26, 20), (Colour{200, 168, 40, 255}));
}

TEST(PeopleBadge, DrawsTheNewNumberInTheClearedBox) {
  const auto font = kovo_assets::font::fonts_in(kovo_game_test::archive({kovo_game_test::block_font()}));
  // Ends the test before the first font is taken by index below.
  ASSERT_TRUE(font.has_value());
  const Texture out = people_badge(badge(), &(*font)[0], 5, 48.0f);
  // The digit's block is scaled to the box's 20 rows and centred on its columns: the middle is
  // drawn in the number's light colours, the ring outside the box keeps the badge.
  const Colour middle = pixel(out, 19, 20);
  // A range is checked and not one value, so the exact shade of the digit may vary.
  EXPECT_GE(middle[0], 220);
  EXPECT_LE(middle[0], 246);
  EXPECT_EQ(middle[3], 255);
  // Row 9 is directly above the box and column 10 is two to the left of it; both must show only
  // the recoloured badge.
  EXPECT_EQ(pixel(out, 19, 9), (Colour{200, 168, 40, 255}));
  EXPECT_EQ(pixel(out, 10, 20), (Colour{200, 168, 40, 255}));
}

// The seventh sheet forms a group alone and still gives a backdrop of the full 320 x 240.
TEST(Backdrops, OneForEachGroupOfThreeSheets) {
  std::vector<kovo_assets::ssh::Sheet> sheets;
  for (int k = 0; k < 7; ++k) {
    auto s = kovo_assets::ssh::parse(sheet(1, 0));
    ASSERT_TRUE(s.has_value());
    sheets.push_back(*s);
  }
  const auto out = backdrops(sheets);
  ASSERT_EQ(out.size(), 3u);
  for (const Texture& b : out) {
    EXPECT_EQ(b.width, 320u);
    EXPECT_EQ(b.height, 240u);
  }
}

}  // namespace
}  // namespace art_test

namespace art_test {
namespace {

// The sample primary disc with the full front end: the look and the art read every part of it.
TEST(SampleDiscFrontEnd, GivesEveryPartOfTheLookAndTheArt) {
  auto disc = kovo_testkit::SamplePrimaryDisc::make();
  // Set before open(), so that the disc being opened already has the full front end.
  disc.full_front_end = true;
  auto iso = disc.open();
  engine::Assets<engine::Image> images;
  const auto look = kovo_game::look::make(iso, images);
  ASSERT_TRUE(look.has_value());
  EXPECT_EQ(look->fonts.size(), 12u);
  EXPECT_EQ(look->layouts.size(), 8u);
  // The && chain stops at the first empty part, so replay is read only when prematch is there.
  EXPECT_TRUE(look->buttons && look->slider && look->bar_parts && look->caps && look->prematch &&
              look->prematch->replay);
  // at() throws when the text is not there, which fails the test instead of adding an empty entry.
  EXPECT_EQ(look->texts.at("memcard_ps2.txt").size(), 59u);
  const Art art = make(iso, images);
  ASSERT_EQ(art.backdrops.size(), kovo_testkit::kSampleBackdrops);
  for (std::size_t b = 0; b < art.backdrops.size(); ++b) {
    const engine::Image* picture = images.get(art.backdrops[b]);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width, 320u);
    // The expected colour depends on the index, so two backdrops in the wrong order would fail.
    const auto [r, g, bl] = kovo_testkit::sample_backdrop_colour(b);
    // Two opposite corners and the middle are sampled, to catch a backdrop that is only partly
    // covered.
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{319u, 239u}, std::pair{160u, 120u}}) {
      const std::uint8_t* p = picture->pixel(x, y);
      // Widened to int so that a failure prints numbers and not characters.
      EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{r, g, bl, 255}))
          << "backdrop " << b << " at " << x << "," << y;
    }
  }
  EXPECT_EQ(art.badges.size(), 6u);
  EXPECT_TRUE(art.hud && art.reward && art.loading && art.school && art.dialog_piece && art.dialog_panel);
  EXPECT_EQ(art.courts.size(), 1u);
}

}  // namespace
}  // namespace art_test

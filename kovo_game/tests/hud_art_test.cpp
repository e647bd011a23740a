/*
 * Exercises the cutting of single pictures out of sprite sheets, and the assembly of the HUD art
 * from a made-up disc. The cutting tests use a 20 x 10 picture whose colours give each pixel's
 * position, so the expected pixels follow from the frame's corners. The start-up tests edit a
 * disc's file table, build the art from it, then look at which optional parts are present and at
 * the captured log. A missing file is expected to leave its part empty and not to stop the start.
 */
#include <sstream>
#include <string>

#include "engine/app/log.hpp"
#include "kovo_game/match/hud/art.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace hud_art_test {
namespace {

using kovo_assets::ssh::Corner;
using kovo_assets::ssh::Sheet;
using kovo_assets::ssh::SpriteFrame;

// The corners go top left, top right, bottom left, bottom right. The right and bottom ones are
// exclusive ends: x 15 with width 5 gives 20.
SpriteFrame frame(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return SpriteFrame{{Corner{x, y}, Corner{x + w, y}, Corner{x, y + h}, Corner{x + w, y + h}}};
}

// One 20 x 10 picture whose pixel (x, y) has red x and green y, with `frames`.
Sheet one_picture(std::vector<SpriteFrame> frames) {
  kovo_assets::ssh::Texture t;
  t.width = 20;
  t.height = 10;
  // Rows are the outer loop because the pixels are appended in storage order; swapping the loops
  // would put the colours at the wrong positions.
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 20; ++x)
      t.rgba.insert(t.rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255});
  Sheet s;
  s.textures.push_back(std::move(t));
  s.frames.push_back(std::move(frames));
  return s;
}

TEST(HudCut, FramesInsideThePictureAreCutAndOthersAbsent) {
  struct Case {
    const char* name;
    SpriteFrame f;
    bool present;
  };
  // Ends may equal the picture's size but not pass it: 15 + 5 = 20 and 6 + 4 = 10 fit, while 16 +
  // 5 = 21 and 7 + 4 = 11 do not. In the last case the x corners lie 4294967295 apart, more than a
  // signed 32-bit subtraction can hold.
  const Case cases[] = {
      {"ends at the right and bottom edges", frame(15, 6, 5, 4), true},
      {"one column past the right edge", frame(16, 6, 5, 4), false},
      {"one row past the bottom", frame(15, 7, 5, 4), false},
      {"empty", frame(3, 3, 0, 2), false},
      {"negative corner", frame(-1, 0, 4, 4), false},
      {"near 2^31",
       SpriteFrame{
           {Corner{2147483000, 0}, Corner{2147483647, 4}, Corner{2147483000, 4}, Corner{2147483647, 0}}},
       false},
      {"corners 2^31 apart",
       SpriteFrame{{Corner{-2147483647 - 1, 0}, Corner{2147483647, 4}, Corner{0, 0}, Corner{0, 4}}}, false},
  };
  for (const Case& c : cases) {
    engine::Assets<engine::Image> images;
    const auto cut = kovo_game::hud::cut(one_picture({c.f}), 0, 0, images);
    EXPECT_EQ(cut.has_value(), c.present) << c.name;
  }
  engine::Assets<engine::Image> images;
  const auto cut = kovo_game::hud::cut(one_picture({frame(15, 6, 5, 4)}), 0, 0, images);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size, glm::vec2(5, 4));
  const engine::Image* image = images.get(cut->image);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->width, 5u);
  // The cut starts at (15, 6), so its first pixel has red 15 and its last, (4, 3), has green 6 + 3
  // = 9.
  EXPECT_EQ(image->pixel(0, 0)[0], 15);
  EXPECT_EQ(image->pixel(4, 3)[1], 9);
  // A frame list or picture that is not there.
  EXPECT_FALSE(kovo_game::hud::cut(one_picture({frame(0, 0, 2, 2)}), 0, 1, images));
  EXPECT_FALSE(kovo_game::hud::cut(one_picture({frame(0, 0, 2, 2)}), 1, 0, images));
}

class HudArtStart : public testing::Test {
 protected:
  void SetUp() override { engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log)); }
  // The sink writes into the `log` member by reference, so it has to be taken out before the
  // fixture and its stream are destroyed.
  void TearDown() override { engine::log::set_sink(nullptr); }
  kovo_game::hud::Started make(const kovo_testkit::FrontEndDisc& disc) {
    auto iso = disc.open();
    return kovo_game::hud::make(iso, images);
  }
  std::ostringstream log;
  engine::Assets<engine::Image> images;
};

TEST_F(HudArtStart, TheFullFrontEndGivesOrnamentsTeamsAndReplayArt) {
  auto disc = kovo_testkit::FrontEndDisc::full();
  // Team sheets of 3 and 4 pictures: the first has no second picture.
  disc.files["/FE/XATEAMS.BIN"] =
      kovo_testkit::archive({kovo_testkit::sheet(3, 1), kovo_testkit::sheet(4, 1)});
  const auto s = make(disc);
  ASSERT_TRUE(s.art.panel_back);
  EXPECT_EQ(s.art.panel_back->size, glm::vec2(4, 3));
  ASSERT_TRUE(s.art.ornament);
  // Frame 2 of the common sheet's picture 5 is its blue part.
  EXPECT_EQ(images.get(s.art.ornament->image)->pixel(0, 0)[2], 230);
  ASSERT_EQ(s.art.teams.size(), 2u);
  EXPECT_TRUE(s.art.teams[0][0]);
  EXPECT_FALSE(s.art.teams[0][1]);
  EXPECT_TRUE(s.art.teams[1][1]);
  EXPECT_TRUE(s.art.replay);
  // Without the executable the names are empty and say why.
  EXPECT_TRUE(s.names.names.lists[0].empty());
  EXPECT_NE(log.str().find("pop-up move names: "), std::string::npos) << log.str();
  EXPECT_EQ(log.str().find("replay banner art: "), std::string::npos) << log.str();
}

TEST_F(HudArtStart, MissingFilesLeaveTheArtAbsentWithTwoWarnings) {
  auto disc = kovo_testkit::FrontEndDisc::full();
  disc.files.erase("/FE/REPLAY.SSH");
  disc.files.erase("/FE/XATEAMS.BIN");
  // A first common sheet of five pictures gives no ornaments, whatever the later sheets hold.
  disc.files["/FE/XACOMMON.BIN"] =
      kovo_testkit::archive({kovo_testkit::sheet(5, 3), kovo_testkit::sheet(8, 3)});
  // Pictures count from 0, so a sheet of five ends at picture 4 and has no picture 5 to take the
  // ornament from.
  const auto s = make(disc);
  EXPECT_FALSE(s.art.panel_back);
  EXPECT_FALSE(s.art.ornament);
  EXPECT_TRUE(s.art.teams.empty());
  EXPECT_FALSE(s.art.replay);
  EXPECT_NE(log.str().find("replay banner art: "), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("pop-up move names: "), std::string::npos) << log.str();
}

}  // namespace
}  // namespace hud_art_test

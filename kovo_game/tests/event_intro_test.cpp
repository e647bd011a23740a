// A city event's intro page: the court's picture and name between bullets, the court's line, the
// challenges' extra line, the progress or completion line and the wrapped description.
#include "kovo_game/pages/career/event_intro.hpp"

#include <string>
#include <vector>

#include "kovo_game/tests/choose_support.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace event_intro_test {
namespace {

namespace event_intro = kovo_game::event_intro;
using kovo_game_test::element;
using kovo_game_test::with;
using Strings = std::vector<std::string>;

// Layouts 49, 50 and 51 with elements 0..5 of kind 4 (the title centred, the progress line
// right-aligned and centred downward), eleven courts with pictures, fonts 8 units a glyph.
struct EventIntro : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::art::Art art;
  kovo_game::story::Story story;
  void SetUp() override {
    fonts();
    look.bullet = named("bullet");
    look.bullet_size = {10, 8};
    for (std::int32_t id : {49, 50, 51}) {
      kovo_assets::font::Layout layout;
      layout.class_ = id;
      layout.elements = {element(0, 320, 40, {}, 4, 1), element(1, 100, 300, {{4, 60}}, 4),
                         element(2, 320, 180, {}, 4),   element(3, 600, 400, {{13, 2}}, 4, 2 | 4),
                         element(4, 320, 60, {}, 11),   element(5, 320, 80, {}, 3)};
      look.layouts.push_back(layout);
    }
    disc.courts.resize(11);
    art.courts.resize(11);
    for (std::size_t c = 0; c < 11; ++c) {
      disc.courts[c].name = "COURT" + std::to_string(c);
      disc.courts[c].label = "UNDER" + std::to_string(c);
      kovo_game::art::CourtArt court;
      court.large = named("court" + std::to_string(c));
      art.courts[c] = court;
    }
  }
  Strings drawn(std::size_t event) {
    return dump(event_intro::pieces(look, labels, images, art, disc, story, event));
  }
  // The dump of the progress line (element 3, font 2).
  std::string progress(std::size_t event) {
    const Strings all = drawn(event);
    for (const auto& s : all)
      if (s.find("\" f2 ") != std::string::npos) return s;
    return "";
  }
};

TEST_F(EventIntro, EventZeroShowsItsPictureTitleAndProgressLiteral) {
  story.event_points[0] = 4;
  const Strings all = drawn(0);
  // "COURT0" is 48 wide, centred on 320; the bullets 20 beyond each edge, centred on its middle.
  EXPECT_EQ(all,
            (Strings{"court0 196,93 444,267", "\"COURT0\" f1 FFD7F4F6 296,40 to 344", "bullet 359,44 369,52",
                     "bullet 271,44 281,52", "\"UNDER0\" f1 FFD7F4F6 320,60 to 368",
                     // The font has no ':', so 23 of the 24 characters measure.
                     "\"Progress: 4/15 at COURT0\" f2 FFD7F4F6 416,392 to 600"}));
}

TEST_F(EventIntro, EventTenCountsItsTargetOnceCleared) {
  EXPECT_EQ(progress(10), "\"Progress: 0/50 at COURT10\" f2 FFD7F4F6 408,392 to 600");
  story.special_cleared = 1u << 6;
  EXPECT_EQ(progress(10), "\"Progress: 50/50 at COURT10\" f2 FFD7F4F6 400,392 to 600");
}

TEST_F(EventIntro, TheLaterChallengesShowWhetherTheyAreCompleted) {
  for (std::size_t e = 11; e <= 16; ++e) {
    story.special_cleared = 0;
    EXPECT_NE(progress(e).find("\"You have not completed this Kovo Challenge.\""), std::string::npos) << e;
    story.special_cleared = 1u << (e - 11);
    EXPECT_NE(progress(e).find("\"You have completed this Kovo Challenge.\""), std::string::npos) << e;
  }
  // A disc line reads 0 for both numbers: the later challenges have no target.
  look.texts["kovochallengeintro.txt"] = {"", "", "%1d OF %2d DONE", "%1d OF %2d"};
  story.special_cleared = 1;  // event 11
  EXPECT_EQ(progress(11), "\"0 OF 0 DONE\" f2 FFD7F4F6 512,392 to 600");
  story.special_cleared = 0;
  EXPECT_EQ(progress(11), "\"0 OF 0\" f2 FFD7F4F6 552,392 to 600");
}

TEST_F(EventIntro, NothingPastEventSixteenOrWithoutTheLayout) {
  EXPECT_TRUE(drawn(17).empty());
  look.layouts.pop_back();
  EXPECT_TRUE(drawn(10).empty());
  EXPECT_FALSE(drawn(2).empty());
}

TEST_F(EventIntro, NotApplicableDropsTheExtraLine) {
  // Event 12 is a challenge on court 3: its extra line is line 16 + 3 of "kovochallengeintro.txt".
  auto& lines = look.texts["kovochallengeintro.txt"];
  lines.assign(20, "");
  lines[19] = "THIRD COURT";
  EXPECT_EQ(with(drawn(12), "\"THIRD"), Strings{"\"THIRD COURT\" f1 FFD7F4F6 320,80 to 408"});
  lines[19] = "n/a";
  EXPECT_TRUE(with(drawn(12), "\"n/a").empty());
  // Event 9, a tournament, has no extra line.
  EXPECT_TRUE(with(drawn(9), "\"THIRD").empty());
}

TEST_F(EventIntro, TheBodyIsWrappedToItsElementsWidth) {
  // Event 1 is a pick-up on court 1: its body is line 2 + 1 of "pickupintro.txt".
  look.texts["pickupintro.txt"] = {"", "", "", "ONE TWO THREE\\n\\nFOUR"};
  const Strings all = drawn(1);
  EXPECT_EQ(with(all, "\"ONE"), Strings{"\"ONE TWO\" f1 FFB9A898 100,300 to 156"});
  EXPECT_EQ(with(all, "\"THREE"), Strings{"\"THREE\" f1 FFB9A898 100,320 to 140"});
  EXPECT_EQ(with(all, "\"FOUR"), Strings{"\"FOUR\" f1 FFB9A898 100,360 to 132"});
}

TEST_F(EventIntro, AWideTitleKeepsItsBulletsOutside) {
  disc.courts[0].name = std::string(100, 'W');  // 800 wide about 320: -80 to 720
  const Strings all = drawn(0);
  EXPECT_EQ(with(all, "bullet"), (Strings{"bullet 735,44 745,52", "bullet -105,44 -95,52"}));
}

TEST_F(EventIntro, NoBulletArtNoBullets) {
  look.bullet = {};
  EXPECT_TRUE(with(drawn(0), "bullet").empty());
  EXPECT_EQ(with(drawn(0), "\"COURT0"), Strings{"\"COURT0\" f1 FFD7F4F6 296,40 to 344"});
}

TEST(EventIntroWrap, BreaksWordsAndLines) {
  const auto font = kovo_game_test::eight_wide_font();
  struct Case {
    const char* text;
    std::int32_t width;
    Strings lines;
  };
  const Case cases[] = {
      {"AB CD EF", 40, {"AB CD", "EF"}},  // "AB CD" is exactly 40
      {"ABCDEFGHIJK X", 40, {"ABCDEFGHIJK", "X"}},
      {"ONE\\n\\nTWO", 100, {"ONE", "", "TWO"}},
      {"A\\n", 100, {"A", ""}},
      {"A\nB", 100, {"A", "B"}},
      {"  A   B  ", 100, {"A B"}},
      {"A\u3000B", 8, {"A", "B"}},
      {"", 100, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(event_intro::wrap(font, c.text, c.width), c.lines) << c.text;
}

}  // namespace
}  // namespace event_intro_test

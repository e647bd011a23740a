/*
 * Checks the house-rules editor and the page that draws it. An Edit is read from a Rules value by
 * from_rules, stepped one row at a time by left and right, and written back by apply; the tests
 * run stretches of that loop and compare the ends. Row 0 is the mode, 1 the target or Brevanto
 * level, 2 the head start and 3 the shot clock. The page tests turn drawn pieces back into texts
 * and positions through the label cache that drawing filled.
 */
#include "kovo_game/pages/play/myrules.hpp"

#include <cstdint>
#include <vector>

#include "kovo_game/data/modes.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>

namespace myrules_test {
namespace {

using kovo_game::myrules::Edit;
using kovo_sim::rules::Rules;

// Goes through Rules instead of setting mode on an empty Edit, so the target, clock and head start
// hold what from_rules reads for that mode.
Edit of_mode(std::uint32_t mode) {
  Edit e = Edit::from_rules(kovo_game::with_mode(kovo_game::default_rules(), mode));
  EXPECT_EQ(e.mode, mode);
  return e;
}

TEST(HouseRules, EveryModeReadsBackFromTheRulesItWrites) {
  for (std::uint32_t mode = 0; mode < 8; ++mode) {
    const Rules rules = kovo_game::with_mode(kovo_game::default_rules(), mode);
    EXPECT_EQ(kovo_game::myrules::mode_of(rules), mode);
    // Starts from default rules, not the ones just read, so a field that apply leaves alone can
    // show up as a difference below.
    Rules written = kovo_game::default_rules();
    Edit::from_rules(rules).apply(written);
    EXPECT_EQ(kovo_game::myrules::mode_of(written), mode);
    EXPECT_EQ(Edit::from_rules(written), Edit::from_rules(rules)) << mode;
    EXPECT_EQ(written.game_flags, rules.game_flags) << mode;
    EXPECT_EQ(written.goal, rules.goal) << mode;
  }
}

TEST(HouseRules, ModeAndClockWrapButTargetsStayInTheirLimits) {
  Edit e = of_mode(0);
  e.left(0);
  EXPECT_EQ(e.mode, 7u);
  e.right(0);
  EXPECT_EQ(e.mode, 0u);
  EXPECT_EQ(e.flash_right, 10);
  e.clock = 0;
  e.left(3);
  EXPECT_EQ(e.clock, 3u);
  e.right(3);
  EXPECT_EQ(e.clock, 0u);

  e.play_to = 1;
  e.left(1);
  EXPECT_EQ(e.play_to, 1u);
  e.play_to = 50;
  e.right(1);
  EXPECT_EQ(e.play_to, 50u);

  // League Scoring plays to 2 at least; a head start of 2 then drops to 1.
  Edit league = of_mode(3);
  league.play_to = 1;
  league.spot = 2;
  // The order of the two limits shows here. The target rises from 1 to 2 first, then the head
  // start is held to one below it, giving 1. Limiting it against the old target of 1 would leave
  // 0.
  league.right(0);
  EXPECT_EQ(league.mode, 4u);
  EXPECT_EQ(league.play_to, 2u);
  EXPECT_EQ(league.spot, 1u);
}

TEST(HouseRules, TrickTargetsClimbTheLadderAndComeBackDown) {
  Edit e = of_mode(1);
  std::vector<std::uint32_t> up{e.trick_target};
  // The cap of 120 presses ends the loop if the ladder stalls, and the assert below then fails. 18
  // presses of 50,000 lead from 100,000 to 1,000,000; at 100,000 a press, 90 more reach the top.
  for (int i = 0; i < 120 && e.trick_target < 10000000; ++i) {
    e.right(1);
    up.push_back(e.trick_target);
  }
  ASSERT_EQ(up.back(), 10000000u);
  EXPECT_EQ(up[1], 150000u);
  EXPECT_EQ(up[18], 1000000u);
  EXPECT_EQ(up[19], 1100000u);
  e.right(1);
  EXPECT_EQ(e.trick_target, 10000000u);
  std::vector<std::uint32_t> down{e.trick_target};
  while (e.trick_target > 100000) {
    e.left(1);
    down.push_back(e.trick_target);
  }
  // The way down must hit the same rungs as the way up, also where the step size changes: from
  // 1,000,000 a press up adds 100,000 but a press down takes off 50,000.
  EXPECT_EQ(std::vector<std::uint32_t>(down.rbegin(), down.rend()), up);
}

TEST(HouseRules, AHeadStartOfZeroPassesToTheSidePressedTowards) {
  Edit e = of_mode(0);
  e.spot = 0;
  e.spot_home = true;
  // The row works like a number line with away on the left. Going right from away 1 first gives
  // zero with the side still away; only the next press hands the head start to home.
  e.left(2);
  EXPECT_FALSE(e.spot_home);
  EXPECT_EQ(e.spot, 1u);
  e.right(2);
  EXPECT_EQ(e.spot, 0u);
  EXPECT_FALSE(e.spot_home);
  e.right(2);
  EXPECT_TRUE(e.spot_home);
  EXPECT_EQ(e.spot, 1u);

  // Brevanto Wins: head starts of 10 percent; a level-2 head start of 150 drops to 90 at level 1.
  Edit meter = of_mode(6);
  meter.level_two = true;
  meter.meter_spot = 150;
  // In this mode row 1 is the level. At level 1 the head start must stay under 100, the amount the
  // page shows as BV1, and the highest step of 10 below that is 90.
  meter.left(1);
  EXPECT_FALSE(meter.level_two);
  EXPECT_EQ(meter.meter_spot, 90u);
}

TEST(HouseRules, ApplyWritesOneHeadStartInItsKindsPair) {
  Rules rules = kovo_game::default_rules();
  rules.start_a = {3, 4};
  rules.start_b = {5, 6};
  rules.margin = 7;
  Edit e = Edit::from_rules(rules);
  // Of the four amounts the Edit keeps one, the 4 in start_a. Index 0 of a pair is home and index
  // 1 away, hence spot_home is false.
  EXPECT_EQ(e.spot, 4u);
  EXPECT_FALSE(e.spot_home);
  e.apply(rules);
  EXPECT_EQ(rules.start_a, (std::array<std::uint32_t, 2>{0, 4}));
  EXPECT_EQ(rules.start_b, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(rules.margin, 2u);

  Edit trick = of_mode(1);
  trick.trick_spot = 50000;
  trick.spot_home = true;
  trick.clock = 1;
  // Writes over the rules left by the first apply, where start_a is {0, 4}. Trick points go in
  // start_b, so the other pair has to be cleared or the old head start would remain beside the new
  // one.
  trick.apply(rules);
  EXPECT_EQ(rules.goal, 1);
  EXPECT_EQ(rules.target, 100000);
  EXPECT_EQ(rules.start_a, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(rules.start_b, (std::array<std::uint32_t, 2>{50000, 0}));
  EXPECT_EQ(rules.shot_clock_on, 1u);
  EXPECT_EQ(rules.shot_clock_seconds, 12.0f);
}

TEST(SideNames, ColumnsListTheirSidesSeatsByNameOrNumber) {
  using kovo_game::controls::Person;
  using kovo_game::myrules::SeatName;
  using kovo_game::myrules::side_names;
  kovo_game::look::Look look;
  // A seat's second value and the column asked for run opposite ways: column 1 lists the seats
  // with 0 (0 and 2), column 0 those with 1 (1 and 3). A name that is absent or only blanks
  // becomes the seat number plus one, so seat 2 is Player3.
  const std::vector<Person> seats{{{}, 0}, {{}, 1}, {{}, 0}, {{}, 1}};
  const std::vector<SeatName> people{{0, "Ann"}, {1, std::nullopt}, {2, " \t"}, {3, "Bo"}, {7, "Gone"}};
  EXPECT_EQ(side_names(look, people, 1, seats), "Ann\nPlayer3");
  EXPECT_EQ(side_names(look, people, 0, seats), "Player2\nBo");  // seat 7 is past the table
  EXPECT_EQ(side_names(look, {}, 0, seats), "CPU");
  // The disc's texts when it has them.
  look.texts["setchallenge.txt"] = std::vector<std::string>(53, "");
  look.texts["setchallenge.txt"][51] = "P%1N/%1N";
  look.texts["setchallenge.txt"][52] = "COMPUTER";
  EXPECT_EQ(side_names(look, people, 1, seats), "Ann\nP3/3");
  const std::vector<SeatName> gone{{7, "Gone"}};
  EXPECT_EQ(side_names(look, gone, 1, seats), "COMPUTER");
}

}  // namespace
}  // namespace myrules_test

namespace myrules_test {
namespace {

namespace myrules = kovo_game::myrules;
using kovo_game::look::Piece;

TEST(HouseRules, ApplyWritesOneSpotFieldTheGoalDetailAndMargin) {
  for (std::uint32_t mode = 0; mode < 8; ++mode) {
    for (const bool home : {false, true}) {
      for (std::uint32_t clock = 0; clock < 4; ++clock) {
        // The head starts and the margin begin with values that apply should not leave behind, so
        // the zeros and the 2 found later were written by it.
        Rules rules = kovo_game::default_rules();
        rules.start_a = {1, 2};
        rules.start_b = {3, 4};
        rules.margin = 9;
        Edit e = of_mode(mode);
        e.spot = 3;
        e.trick_spot = 50000;
        e.meter_spot = 40;
        e.spot_home = home;
        e.clock = clock;
        // Tied to the clock so that mode 6 meets both levels without another loop: clocks 1 and 3
        // give level 2.
        e.level_two = clock % 2 == 1;
        e.apply(rules);
        EXPECT_EQ(rules.margin, 2u);
        const auto& pair = mode == 1 ? rules.start_b : rules.start_a;
        const auto& other = mode == 1 ? rules.start_a : rules.start_b;
        EXPECT_EQ(other, (std::array<std::uint32_t, 2>{0, 0})) << mode;
        EXPECT_EQ(pair[home ? 0 : 1], e.head_start()) << mode;
        EXPECT_EQ(pair[home ? 1 : 0], 0u) << mode;
        // The goal's detail agrees with the rest, as the simulation's own rule maker writes it.
        const std::uint8_t detail = mode == 1 ? 1 : mode == 6 ? (e.level_two ? 2 : 1) : clock;
        EXPECT_EQ(rules.goal_detail, detail) << mode << " " << clock;
        EXPECT_EQ(Edit::from_rules(rules).mode, mode);
        // In modes 1 and 6 the goal's detail doesn't carry the clock, so this passes only if
        // from_rules takes it from elsewhere in the rules.
        EXPECT_EQ(Edit::from_rules(rules).clock, clock);
        EXPECT_EQ(Edit::from_rules(rules).spot_home, home);
      }
    }
  }
}

TEST(HouseRules, AModeAboveSevenAndAClockAboveThreeReadTheLastRows) {
  Edit e;
  e.mode = 9;
  e.clock = 6;
  Rules rules = kovo_game::default_rules();
  // Numbers past the end are held to the last entry, not wrapped: mode 9 acts as 7 and clock 6 as
  // 3, where wrapping would give 1 and 2.
  e.apply(rules);
  EXPECT_EQ(myrules::mode_of(rules), 7u);
  EXPECT_EQ(rules.shot_clock_seconds, 48.0f);
  EXPECT_EQ(rules.goal_detail, 3);
  EXPECT_EQ(myrules::mode_name(nullptr, 9), "Back To Basics");
  EXPECT_EQ(e.help_id(0), 14 * 256 + 60);
}

TEST(HouseRules, HelpLinesOfEachRow) {
  struct Case {
    std::uint32_t mode, row;
    std::uint16_t line;
  };
  // In row 0, modes 0, 3 and 6 fit 21 plus the mode, but mode 7 breaks the run with 60. Row 99
  // gets the same line as row 4.
  const Case cases[] = {
      {0, 0, 21}, {3, 0, 24}, {6, 0, 27}, {7, 0, 60}, {0, 1, 29}, {1, 1, 31}, {6, 1, 30},
      {7, 1, 29}, {0, 2, 32}, {1, 2, 33}, {6, 2, 34}, {2, 3, 35}, {1, 4, 37}, {6, 99, 37},
  };
  for (const Case& c : cases) {
    Edit e;
    e.mode = c.mode;
    EXPECT_EQ(e.help_id(c.row), 14 * 256 + c.line) << c.mode << " " << c.row;
  }
}

// The label cache has to outlive the drawing, because placed() finds a piece's text by looking up
// its image there.
class HouseRulesPage : public testing::Test {
 protected:
  kovo_game::look::Look look;
  kovo_game::look::Labels labels;
  engine::Assets<engine::Image> images;

  static constexpr std::uint32_t kHi = 0xFF00ACFB, kPlain = 0xFFBEA088;

  void SetUp() override {
    look.fonts.assign(3, kovo_game_test::eight_wide_font());
    look.fonts[1].line_height = 20;
    std::vector<std::string> words(53, "");
    const std::vector<std::string> modes{"NORMAL",        "TRICK POINT CHALLENGE", "DUNKS ONLY",
                                         "NO BREVANTOS",  "LEAGUE SCORING",        "OLD SCHOOL SCORING",
                                         "BREVANTO WINS", "BACK TO BASICS"};
    // The page finds its words by position, so the indexes matter: mode m is at 6 + m, and the
    // clock settings follow at 14 to 17.
    for (std::size_t m = 0; m < modes.size(); ++m) words[6 + m] = modes[m];
    words[14] = "OFF";
    words[15] = "12 SECONDS";
    words[16] = "24 SECONDS";
    words[17] = "48 SECONDS";
    words[39] = "LEVEL 1 BREVANTO";
    words[40] = "LEVEL 2 BREVANTO";
    words[47] = "BV1";
    words[48] = "PTS";
    words[49] = "POINTS";
    look.texts["setchallenge.txt"] = words;
    kovo_game::look::Arrows arrows;
    arrows.left = images.add(engine::Image::filled(1, 1, 255, 0, 0));
    arrows.right = images.add(engine::Image::filled(1, 1, 0, 255, 0));
    arrows.size = {12, 14};
    look.arrows = arrows;
  }

  // A label where its text starts and ends and its line's top; an arrow: "<" or ">" with its
  // corner and opacity in place of the colour.
  struct Placed {
    std::string text;
    std::uint32_t colour = 0;
    float left = 0, right = 0, top = 0;
    friend bool operator==(const Placed&, const Placed&) = default;
    // The second value prints in hex, so an arrow's opacity of 155 reads 9b in a failure message.
    friend std::ostream& operator<<(std::ostream& os, const Placed& p) {
      return os << "{" << p.text << " " << std::hex << p.colour << std::dec << " " << p.left << ".."
                << p.right << " @" << p.top << "}";
    }
  };
  std::vector<Placed> placed(const std::vector<Piece>& pieces) const {
    std::vector<Placed> out;
    for (const Piece& p : pieces) {
      if (look.arrows && (p.image == look.arrows->left || p.image == look.arrows->right)) {
        EXPECT_EQ(p.rect.max_x - p.rect.min_x, 12.0f);
        EXPECT_EQ(p.rect.max_y - p.rect.min_y, 14.0f);
        out.push_back({p.image == look.arrows->left ? "<" : ">",
                       static_cast<std::uint32_t>(p.tint.a * 255.0f + 0.5f), p.rect.min_x, p.rect.min_x,
                       p.rect.min_y});
        continue;
      }
      // A label's image has a margin of origin around its text, taken off here so that expected
      // positions are those of the glyphs. A piece that is neither an arrow nor in the cache is
      // left out of the result.
      for (const auto& [key, drawn] : labels.cache) {
        if (drawn.image != p.image) continue;
        const float left = p.rect.min_x + drawn.origin.x;
        out.push_back({key.text, key.colour, left, left + drawn.size.x - 2 * drawn.origin.x,
                       p.rect.min_y + drawn.origin.y});
      }
    }
    return out;
  }
  std::vector<Placed> page(const Edit& e, std::string_view away, std::string_view home,
                           std::uint32_t cursor) {
    return placed(myrules::pieces(&look, labels, images, e, away, home, cursor));
  }
  // The width of a text in the test font: 8 a glyph; it has no "%" or "+".
  static float width(const std::string& text) {
    // Spaces count as glyphs: "BV1 + 50 %" has ten characters, two of them without ink, so it is
    // 64 wide.
    const auto inked = std::count_if(text.begin(), text.end(), [](char c) { return c != '%' && c != '+'; });
    return 8.0f * static_cast<float>(inked);
  }
  // A text centred on x.
  static Placed centred(std::string text, std::uint32_t colour, float x, float top) {
    const float w = width(text);
    return {text, colour, x - w / 2, x + w / 2, top};
  }
  static Placed from(std::string text, std::uint32_t colour, float x, float top) {
    const float w = width(text);
    return {text, colour, x, x + w, top};
  }
  static Placed upto(std::string text, std::uint32_t colour, float x, float top) {
    const float w = width(text);
    return {text, colour, x - w, x, top};
  }
  static Placed arrow(bool left, float x, float y, std::uint32_t opacity = 255) {
    return {left ? "<" : ">", opacity, x, x, y};
  }
};

TEST_F(HouseRulesPage, TheValuesOfEachRowAndTheCursorsArrows) {
  // Order counts in the comparison below: mode, target, clock, away names, home names, the two
  // head starts, then the arrows. With one name a side that is seven labels, the base of the
  // counts in later tests.
  const Edit normal = Edit::from_rules(kovo_game::default_rules());
  // The values centre on their points (half of font 2's 16-unit glyph height above).
  EXPECT_EQ(
      page(normal, "CPU", "ANA", 0),
      (std::vector<Placed>{centred("NORMAL", kHi, 408, 102), centred("21 POINTS", kPlain, 408, 166),
                           centred("24 SECONDS", kPlain, 408, 312), upto("CPU", kPlain, 403, 244),
                           from("ANA", kPlain, 418, 244), upto("0 PTS", kPlain, 398, 271),
                           from("0 PTS", kPlain, 418, 271), arrow(true, 254, 110), arrow(false, 554, 113)}));

  Edit trick = of_mode(1);
  trick.trick_target = 1500000;
  trick.trick_spot = 50000;
  trick.spot_home = false;
  // Each count takes 10 off the opacity: 255 - 10 x 10 gives 155 for the left arrow, while the
  // right one stays at 255.
  trick.flash_left = 10;
  // The away names use both a backslash followed by n and a real newline, and each starts a new
  // line. Row 2 lights both head starts, not just the one in use.
  EXPECT_EQ(page(trick, "ANN\\nBO\nCY", "CPU", 2),
            (std::vector<Placed>{
                centred("TRICK POINT CHALLENGE", kPlain, 408, 102),
                centred("1,500,000 POINTS", kPlain, 408, 166), centred("24 SECONDS", kPlain, 408, 312),
                upto("ANN", kPlain, 403, 226), upto("BO", kPlain, 403, 246), upto("CY", kPlain, 403, 266),
                from("CPU", kPlain, 418, 244), upto("50,000 PTS", kHi, 398, 271),
                from("0 PTS", kHi, 418, 271), arrow(true, 254, 255, 155), arrow(false, 554, 258)}));
}

TEST_F(HouseRulesPage, BrevantoHeadStartsAndLevels) {
  Edit meter = of_mode(6);
  meter.level_two = true;
  meter.spot_home = true;
  for (const auto& [spot, text] :
       std::vector<std::pair<std::uint32_t, std::string>>{{50, "50 %"}, {100, "BV1"}, {150, "BV1 + 50 %"}}) {
    meter.meter_spot = spot;
    const auto got = page(meter, "CPU", "ANA", 1);
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got[1].text, "LEVEL 2 BREVANTO");
    EXPECT_EQ(got[5], upto("0 %", kPlain, 398, 271));
    EXPECT_EQ(got[6], from(text, kPlain, 418, 271));
    EXPECT_EQ(got[7], arrow(true, 254, 174));  // the level always has both arrows
    EXPECT_EQ(got[8], arrow(false, 554, 177));
  }
  meter.level_two = false;
  meter.clock = 7;
  const auto got = page(meter, "CPU", "ANA", 9);  // off the value rows: no arrows, nothing lit
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[1].text, "LEVEL 1 BREVANTO");
  EXPECT_EQ(got[2], centred("48 SECONDS", kPlain, 408, 312));
}

TEST_F(HouseRulesPage, ArrowsShowOnlyWhereAStepCanGo) {
  struct Case {
    std::uint32_t mode, row, target, spot;
    bool home;
    std::vector<bool> arrows;  // left shown, right shown
  };
  // A head start stays at least one step below the target. At target 1 none is possible, so
  // neither arrow shows; at target 2 a home head start of 1 can only go left, and the same amount
  // for away only right.
  const Case cases[] = {
      {0, 1, 1, 0, true, {false, true}},          {0, 1, 50, 0, true, {true, false}},
      {0, 1, 21, 0, true, {true, true}},          {4, 1, 2, 0, true, {false, true}},
      {1, 1, 100000, 0, true, {false, true}},     {1, 1, 10000000, 0, true, {true, false}},
      {0, 2, 1, 0, true, {false, false}},         {0, 2, 2, 1, true, {true, false}},
      {0, 2, 2, 1, false, {false, true}},         {0, 2, 3, 1, false, {true, true}},
      {1, 2, 100000, 50000, true, {true, false}}, {0, 3, 21, 0, true, {true, true}},
  };
  for (const Case& c : cases) {
    Edit e = of_mode(c.mode);
    (c.mode == 1 ? e.trick_target : e.play_to) = c.target;
    (c.mode == 1 ? e.trick_spot : e.spot) = c.spot;
    e.spot_home = c.home;
    std::vector<bool> shown{false, false};
    for (const Placed& p : page(e, "CPU", "ANA", c.row)) {
      if (p.text == "<") shown[0] = true;
      if (p.text == ">") shown[1] = true;
    }
    EXPECT_EQ(shown, c.arrows) << c.mode << " row " << c.row << " target " << c.target << " spot " << c.spot;
  }
  // A counter past 25 wraps its darkening: 10 x 127 mod 256 = 246.
  Edit e = of_mode(0);
  e.flash_right = 127;
  // 255 less 246 leaves 9, and back() is the right arrow because it is drawn last.
  EXPECT_EQ(page(e, "CPU", "ANA", 3).back(), arrow(false, 554, 323, 9));
}

TEST_F(HouseRulesPage, NothingWithoutALookAndNoArrowsWithoutTheirPictures) {
  EXPECT_TRUE(myrules::pieces(nullptr, labels, images, Edit{}, "CPU", "CPU", 0).empty());
  look.arrows.reset();
  EXPECT_EQ(page(Edit{}, "CPU", "ANA", 0).size(), 7u);
}

}  // namespace
}  // namespace myrules_test

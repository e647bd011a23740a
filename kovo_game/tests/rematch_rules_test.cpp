/*
 * Drives the house-rules dialog that comes before a rematch, first through its keys and then
 * through the pieces it draws. The dialog is made from a set of rules and keeps an edit of them,
 * with a cursor over three rows: target, head start and accept. The free key function hands it one
 * frame of keys and, once the accept row is confirmed, writes the rules to the set-up, flags the
 * rematch and asks for the loading screen. The drawing tests read labels back through the label
 * cache, so they rest on the fixture's fonts and texts.
 */
#include "kovo_game/match/pause/rematch_rules.hpp"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_game/data/modes.hpp"
#include "kovo_game/look/dialog.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>

namespace rematch_rules_test {
namespace {

namespace rr = kovo_game::rematch_rules;
using kovo_game::look::Piece;
using kovo_game::look::Rect;
using Keys = rr::Keys;

// The five flags stand in the order up, down, left, right, confirm.
constexpr Keys kUp{true, false, false, false, false};
constexpr Keys kDown{false, true, false, false, false};
constexpr Keys kLeft{false, false, true, false, false};
constexpr Keys kRight{false, false, false, true, false};
constexpr Keys kConfirm{false, false, false, false, true};
constexpr Keys kNothing{};

// A dialog past its opening frame.
rr::RulesDialog opened(const kovo_sim::rules::Rules& rules) {
  rr::RulesDialog d = rr::RulesDialog::make(rules);
  // The first key call is swallowed even when it holds confirm, so an empty one is spent here.
  // Without it the first key of a test would do nothing.
  EXPECT_FALSE(d.key(kNothing));
  return d;
}

TEST(RematchRules, TheOpeningPressIsNotSeenAndASecondAcceptsTheRulesUnchanged) {
  kovo_game::setup::MatchSetup setup;
  setup.rules = kovo_game::default_rules();
  setup.rules.start_a = {0, 3};
  // Copied because accepting writes the dialog's rules back over setup.rules.
  const kovo_sim::rules::Rules before = setup.rules;
  rr::RematchRules rules{rr::RulesDialog::make(setup.rules)};
  EXPECT_EQ(rules.dialog->row, 2u);
  EXPECT_TRUE(rules.dialog->edit.fine_steps);
  kovo_game::game::Rematch rematch;
  engine::NextState<kovo_game::Screen> next;

  rr::keys(rules, setup, rematch, next, kConfirm);
  ASSERT_TRUE(rules.dialog.has_value());
  EXPECT_FALSE(next.pending().has_value());
  rr::keys(rules, setup, rematch, next, kConfirm);
  EXPECT_FALSE(rules.dialog.has_value());
  EXPECT_TRUE(rematch.rematch);
  EXPECT_EQ(next.pending(), kovo_game::Screen::Loading);
  // Unchanged but for the points goal's detail, which now carries the 24-second clock's option.
  kovo_sim::rules::Rules expected = before;
  expected.goal_detail = 2;
  EXPECT_EQ(setup.rules, expected);
}

TEST(RematchRules, TheCursorWrapsAndTheFirstPressedKeyActs) {
  struct Case {
    std::size_t from;
    Keys keys;
    std::size_t to;
    bool accepted;
  };
  // The three rows wrap round: up from 0 gives 2 and down from 2 gives 0. In the third case down
  // would have led to 2, so the 0 shows that up is tried first.
  const Case cases[] = {
      {0, kUp, 2, false},
      {2, kDown, 0, false},
      {1, Keys{true, true, false, false, false}, 0, false},  // up with down moves up
      {2, Keys{false, true, false, false, true}, 0, false},  // an arrow with confirm is the arrow
      {0, kConfirm, 0, false},                               // confirm on the target row: nothing
      {1, kConfirm, 1, false},
      {2, kConfirm, 2, true},
      {2, kLeft, 2, false},
  };
  for (const Case& c : cases) {
    rr::RulesDialog d = opened(kovo_game::default_rules());
    d.row = c.from;
    const kovo_game::myrules::Edit edit = d.edit;
    EXPECT_EQ(d.key(c.keys), c.accepted) << c.from;
    EXPECT_EQ(d.row, c.to) << c.from;
    EXPECT_EQ(d.edit, edit) << c.from;
  }
}

TEST(RematchRules, TheHeadStartPassesToTheSidePressedTowardsAtZero) {
  rr::RulesDialog d = opened(kovo_game::default_rules());
  d.row = 1;
  ASSERT_EQ(d.edit.spot, 0u);
  // The side starts as away so that the right press has to turn it: at 0 one press both changes
  // the side and takes the first step. On the way back the first left reaches 0 and the second
  // crosses over to away at 1.
  d.edit.spot_home = false;
  (void)d.key(kRight);
  EXPECT_TRUE(d.edit.spot_home);
  EXPECT_EQ(d.edit.spot, 1u);
  (void)d.key(kLeft);
  EXPECT_EQ(d.edit.spot, 0u);
  (void)d.key(kLeft);
  EXPECT_FALSE(d.edit.spot_home);
  EXPECT_EQ(d.edit.spot, 1u);
}

TEST(RematchRules, ScoreTargetHeadStartsTakeFineSteps) {
  rr::RulesDialog d = opened(kovo_game::with_mode(kovo_game::default_rules(), 1));
  d.edit.trick_target = 2000000;
  d.edit.spot_home = true;
  d.row = 1;
  std::vector<std::uint32_t> seen{d.edit.trick_spot};
  for (int i = 0; i < 6; ++i) {
    (void)d.key(kRight);
    seen.push_back(d.edit.trick_spot);
  }
  // Six presses go up by 25,000 as far as 100,000 and by 50,000 after that.
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 25000, 50000, 75000, 100000, 150000, 200000}));
}

TEST(RematchRules, BrevantoWinsStepsTheHeadStartByTenBelowItsTarget) {
  rr::RulesDialog d = opened(kovo_game::with_mode(kovo_game::default_rules(), 6));
  d.edit.spot_home = true;
  d.row = 1;
  // Nine presses of ten reach 90 and the other six leave it there.
  for (int i = 0; i < 15; ++i) (void)d.key(kRight);
  EXPECT_EQ(d.edit.meter_spot, 90u);
  d.row = 0;
  (void)d.key(kRight);
  EXPECT_TRUE(d.edit.level_two);
  d.row = 1;
  // Fifteen steps from zero would end at 150, so 190 also shows that changing the level did not
  // reset the head start.
  for (int i = 0; i < 15; ++i) (void)d.key(kRight);
  EXPECT_EQ(d.edit.meter_spot, 190u);
}

// Gives the drawing code fonts of a fixed width, a white image and the numbered texts it looks up,
// so that wording, colours and positions can be checked exactly.
class RematchPieces : public testing::Test, protected kovo_game_test::InMatchDrawing {
 protected:
  void SetUp() override {
    look.fonts = {kovo_game_test::eight_wide_font(), kovo_game_test::eight_wide_font(),
                  kovo_game_test::eight_wide_font()};
    gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    // The highest index filled below is 19, so twenty entries are needed; the others stay empty.
    std::vector<std::string> common(20, "");
    common[9] = "ACCEPT";
    common[12] = "TARGET";
    common[13] = "SPOT";
    common[14] = "PTS";
    common[15] = "POINTS";
    common[18] = "LEVEL A";
    common[19] = "LEVEL B";
    gm.texts["common_gm.txt"] = common;
  }
  // Each label's text and colour, in piece order.
  std::vector<std::pair<std::string, std::uint32_t>> labelled(const std::vector<Piece>& pieces) const {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    // A piece holds an image and no text, so its label is found by the cache entry with the same
    // image. Pieces that match no entry, such as the darkened background, are left out.
    for (const Piece& p : pieces)
      for (const auto& [key, drawn] : labels.cache)
        if (drawn.image == p.image) out.emplace_back(key.text, key.colour);
    return out;
  }
};

TEST_F(RematchPieces, TheDialogDrawsItsRowsAndTheHeadStartUnderItsSide) {
  rr::RulesDialog d = rr::RulesDialog::make(kovo_game::with_mode(kovo_game::default_rules(), 1));
  d.edit.trick_target = 1000000;
  d.edit.trick_spot = 150000;
  d.edit.spot_home = true;
  d.row = 1;
  const auto pieces = rr::pieces(look, gm, labels, images, panels, d, "CPU", "ANA");
  ASSERT_GE(pieces.size(), 7u);
  EXPECT_EQ(pieces[0].rect, (Rect{0, 0, 640, 480}));
  // Compared as bits, so a darkening that differs by rounding alone fails too.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(pieces[0].tint.a), rr::kDarkeningBits);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(kovo_game::pause::darkening(0.66f)), rr::kDarkeningBits);
  EXPECT_EQ(pieces[1].rect, (Rect{75 - 16, 130 - 33, 565 + 16, 350 + 16}));
  EXPECT_EQ(pieces[5].rect, (Rect{395, 200, 398, 265}));
  constexpr std::uint32_t hi = 0xFF00ACFB, plain = 0xFFF0D8D4;
  // The cursor is on row 1, so its title and both amounts take the highlight colour. Home is the
  // second name here, so 150,000 stands second and the other side shows 0.
  const std::vector<std::pair<std::string, std::uint32_t>> expected{
      {"TARGET", plain}, {"1,000,000 POINTS", plain}, {"SPOT", hi},           {"CPU", plain}, {"ANA", plain},
      {"0 PTS", hi},     {"150,000 PTS", hi},         {"ACCEPT", 0xFFBEA088},
  };
  EXPECT_EQ(labelled(pieces), expected);
  // "TARGET" is centred on y 163 and starts at x 110.
  EXPECT_FLOAT_EQ(pieces[6].rect.min_y, 155.0f);
}

TEST_F(RematchPieces, BrevantoWinsNamesItsLevelAndMissingTextsDrawNoLabel) {
  rr::RulesDialog d = rr::RulesDialog::make(kovo_game::with_mode(kovo_game::default_rules(), 6));
  d.row = 2;
  d.edit.level_two = true;
  auto t = labelled(rr::pieces(look, gm, labels, images, panels, d, "CPU", "ANA"));
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[1].first, "LEVEL B");
  EXPECT_EQ(t.back(), (std::pair<std::string, std::uint32_t>{"ACCEPT", 0xFF00ACFB}));

  // A missing text counts as empty and an empty label is not drawn, so the titles, the level and
  // ACCEPT vanish. An amount is number, space and unit, which leaves the zero with its space.
  gm.texts.clear();
  t = labelled(rr::pieces(look, gm, labels, images, panels, d, "CPU", "ANA"));
  // The values keep their numbers with an empty unit word.
  std::vector<std::string> texts;
  for (const auto& [text, colour] : t) texts.push_back(text);
  EXPECT_EQ(texts, (std::vector<std::string>{"CPU", "ANA", "0 ", "0 "}));
}

}  // namespace
}  // namespace rematch_rules_test

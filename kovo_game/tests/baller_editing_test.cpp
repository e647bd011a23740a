// The created-baller editor's state: ballers made from roster records, the height rows, and the
// three ways an edit opens.
#include <vector>

#include "kovo_game/data/setup.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace kovo_game::ballers {
namespace baller_editing_test {
namespace {

using kovo_assets::db::Player;
namespace career = kovo_sim::career::story;

// Every value here already lies inside the range that make() allows, so a test needs to spoil only
// the fields it is about.
Player record(std::size_t index) {
  Player p;
  p.index = index;
  p.firstName = "Rec";
  p.lastName = std::to_string(index);
  p.build = 2;
  p.heightIn = 78;
  p.weightLb = 220;
  p.look = 5;
  p.hairStyle = 3;
  p.hairColor = 2;
  p.facialHairStyle = 1;
  p.facialHairColor = 4;
  p.clothing = 0x4007;  // outfit 7, colour 1
  // The result runs from 1 to 19, so it is never clamped, and it differs between nearby records:
  // 235 gives 8 and 239 gives 12. The tests below use it to tell which record a baller was made
  // from.
  p.shoes = static_cast<std::int16_t>(index % 19 + 1);
  p.portrait = 3;
  return p;
}

std::vector<Player> table(std::size_t size) {
  std::vector<Player> players;
  for (std::size_t i = 0; i < size; ++i) players.push_back(record(i));
  return players;
}

// Together the two halves fix both ends of most ranges: height 60 to 92, weight 100 to 350, styles
// up to 30. Build, shoes and icon are pushed only past their upper ends (5, 19 and 6), and the
// look only below 0.
TEST(BallerFromRecord, ClampsEveryValueIntoItsRange) {
  Player r = record(234);
  r.heightIn = 95;
  r.weightLb = 90;
  r.hairStyle = -3;
  r.facialHairStyle = 40;
  // Both top bits are set, so the stored 16-bit value is negative. The colour still has to come
  // out of those two bits as 3, which is then held to 2.
  r.clothing = static_cast<std::int16_t>(0xC005);
  r.build = 9;
  r.look = -4;
  r.shoes = 30;
  r.portrait = 12;
  const CreatedBaller b = make(4, r);
  EXPECT_EQ(b.slot, 4);
  EXPECT_EQ(b.height_in, 92);
  EXPECT_EQ(b.weight_lb, 100);
  // A negative style means no style at all, so it becomes the marker and not style 0. style_of()
  // turns the marker back into -1.
  EXPECT_EQ(b.hair_style, career::kNoStyle);
  EXPECT_EQ(style_of(b.hair_style), -1);
  EXPECT_EQ(b.facial_hair_style, 30);
  EXPECT_EQ(b.clothing_variant, 2);  // colour bits 3 read as 2
  EXPECT_EQ(b.build, 5);
  EXPECT_EQ(b.clothing, 8);  // build 5's default outfit
  EXPECT_EQ(b.look, 0);
  EXPECT_EQ(b.shoes, 19);
  EXPECT_EQ(b.icon, 6);
  // Shots begins at 9 and not 0, yet that still counts as level 0: the price tests find 100 points
  // as its next step.
  EXPECT_EQ(b.skills, (std::array<std::uint8_t, 7>{9, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(b.layups.empty() && b.dunks.empty() && b.tricks.empty());
  EXPECT_EQ(b.wardrobe, (kovo_sim::career::cab::Wardrobe{}));

  r.heightIn = 10;
  r.weightLb = 900;
  r.hairStyle = 40;
  EXPECT_EQ(make(0, r).height_in, 60);
  EXPECT_EQ(make(0, r).weight_lb, 350);
  EXPECT_EQ(make(0, r).hair_style, 30);
}

// The record has look 5, height 78 and outfit 7, and none of them show up in a fresh baller. Among
// the values checked here only the shoes come from it.
TEST(BallerFromRecord, FreshBallersStartPlainWithTheirBuildsDefaults) {
  const Player r = record(234);
  const CreatedBaller he = fresh(2, r, false);
  EXPECT_EQ(he.build, 0);
  EXPECT_EQ(he.height_in, 69);
  EXPECT_EQ(he.weight_lb, 200);
  EXPECT_EQ(he.look, 15);
  EXPECT_EQ(he.clothing, 4);
  EXPECT_EQ(he.first_name, "NAME");
  EXPECT_TRUE(he.last_name.empty());
  EXPECT_EQ(he.hair_style, career::kNoStyle);
  EXPECT_EQ(he.facial_hair_style, career::kNoStyle);
  // He owns exactly what he wears, which is why the starting outfit and shoes cost nothing until
  // he changes them.
  EXPECT_EQ(he.wardrobe, he.worn_wardrobe());
  EXPECT_EQ(he.shoes, r.shoes);
  EXPECT_EQ(he.layups, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(he.dunks, (std::vector<std::uint8_t>{49, 26, 27, 48, 28, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(he.tricks, (std::vector<std::uint8_t>{89, 68, 69, 70, 71, 54, 55, 56, 57, 58, 59}));

  const CreatedBaller she = fresh(2, r, true);
  EXPECT_TRUE(she.female);
  EXPECT_EQ(she.build, 4);
  EXPECT_EQ(she.height_in, 65);
  EXPECT_EQ(she.weight_lb, 130);
  EXPECT_EQ(she.look, 3);
  EXPECT_EQ(she.clothing, 8);
}

TEST(HeightRows, NearestRowTakesTheLowerOnATie) {
  struct Case {
    std::size_t build;
    std::int64_t height;
    std::size_t row;
  };
  // Build 0 is tested on both sides of a boundary: 75 still gives row 1 and 76 already gives row
  // 2. Heights 60 and 92 reach the first and last rows. Build 9 lies past the last build, 5, and
  // must still find a row without reading outside the table.
  for (const Case c : {Case{0, 75, 1}, Case{0, 76, 2}, Case{0, 60, 0}, Case{0, 92, 3}, Case{1, 78, 1},
                       Case{4, 71, 1}, Case{9, 79, 3}, Case{5, 73, 1}}) {
    EXPECT_EQ(nearest_height_row(c.build, c.height), c.row) << c.build << " " << c.height;
  }
}

// 90 is still level 5 and 91 is already level 6, so six skills at 90 and one at 91 are enough. One
// skill at level 4 spoils it, however high another one is.
TEST(MaxSkills, NeedsEveryLevelAtFiveAndOneAtSix) {
  CreatedBaller b;
  b.skills = {90, 90, 90, 90, 90, 90, 90};
  EXPECT_FALSE(max_skills(b));
  b.skills[3] = 91;
  EXPECT_TRUE(max_skills(b));
  b.skills[0] = 80;  // Shots level 4
  EXPECT_FALSE(max_skills(b));
  b.skills = {98, 98, 98, 98, 98, 98, 98};
  EXPECT_TRUE(max_skills(b));
}

TEST(OpenEdit, TheWizardAboveSlotFourDressesRecord239WithAFixedBudget) {
  const std::vector<Player> players = table(240);
  Editing e;
  // These are leftovers of an earlier edit. open_wizard() has to clear each of them, or the new
  // baller would be charged for someone else's spending.
  e.trade_in = true;
  e.trade_in_row = 5;
  e.moves_spent = 7;
  e.items_spent = 3;
  e.skill_row = 4;
  ASSERT_TRUE(open_wizard(e, players, 6, false));
  ASSERT_TRUE(e.baller);
  EXPECT_EQ(e.baller->slot, 6);
  // Slots map to records from 234 upwards, but slot 6 would need 240, so the record is held at 239
  // while the baller keeps slot 6. Slot 1 below gives 234 + 1 = 235.
  EXPECT_EQ(e.baller->shoes, players[239].shoes);
  EXPECT_EQ(e.budget, 1500u);
  EXPECT_FALSE(e.trade_in);
  EXPECT_EQ(e.trade_in_row, 0u);
  EXPECT_EQ(e.paid_body, 0u);
  EXPECT_EQ(e.moves_spent + e.skills_spent + e.items_spent, 0);
  EXPECT_EQ(e.skill_row, 0u);

  ASSERT_TRUE(open_wizard(e, players, 1, true));
  EXPECT_EQ(e.baller->shoes, players[235].shoes);
  EXPECT_TRUE(e.baller->female);

  Editing untouched;
  // A table of 239 ends at record 238, so the needed record is absent. The call fails before it
  // touches the state, unlike open_premade(), which drops the baller on failure.
  EXPECT_FALSE(open_wizard(untouched, table(239), 5, false));
  EXPECT_EQ(untouched, Editing{});
}

TEST(OpenEdit, TheEditorTradesInTheWornOutfitAndKnowsTheBodyPaid) {
  const std::vector<Player> players = table(240);
  Story story;
  CreatedBaller stored = fresh(2, players[236], false);
  stored.build = 1;
  stored.height_in = 84;  // row 3
  stored.clothing = 7;    // build 1's row 4
  story.ballers = {stored};

  Editing e;
  // A fixed budget and spent moves are left over here from a wizard. The editor must drop the
  // budget, because without one the points come from the story.
  e.budget = 1500;
  e.moves_spent = 100;
  ASSERT_TRUE(open_editor(e, story, players, 2));
  EXPECT_EQ(*e.baller, stored);
  EXPECT_TRUE(e.trade_in);
  EXPECT_EQ(e.trade_in_row, 4u);
  // Build 1 costs 400 and height row 3 another 400. The sum is remembered as already paid, so that
  // saving an unchanged body charges nothing.
  EXPECT_EQ(e.paid_body, 800u);
  EXPECT_FALSE(e.budget);
  EXPECT_EQ(e.moves_spent, 0);

  // Without a stored baller the record's own outfit and colour, owned.
  ASSERT_TRUE(open_editor(e, story, players, 3));
  // Slot 3 has no stored baller, so record 237 is used: its clothing word 0x4007 splits into
  // outfit 7 and colour 1.
  EXPECT_EQ(e.baller->clothing, 7);
  EXPECT_EQ(e.baller->clothing_variant, 1);
  EXPECT_EQ(e.baller->wardrobe, e.baller->worn_wardrobe());
  EXPECT_EQ(e.trade_in_row, e.baller->outfit_row());
  EXPECT_EQ(e.paid_body, price(*e.baller));

  // Slot 3 needs record 237 and this table ends at 235. The whole state is compared, so a failed
  // open may not even clear the previous baller.
  Editing before = e;
  EXPECT_FALSE(open_editor(e, story, table(236), 3));
  EXPECT_EQ(e, before);
  // A stored baller opens even when his record is missing.
  EXPECT_TRUE(open_editor(e, story, table(10), 2));
}

TEST(OpenEdit, ThePremadePageShowsTheRecordOrNothing) {
  std::vector<Player> players = table(240);
  Editing e;
  e.budget = 800;
  e.trade_in = true;
  // Premade row 4 reads record 234 + 4 = 238. The budget and the trade-in flag belong to other
  // ways of opening and are left as they are.
  ASSERT_TRUE(open_premade(e, players, 4));
  EXPECT_EQ(e.baller->first_name, "Rec");
  EXPECT_EQ(e.baller->last_name, "238");
  EXPECT_EQ(e.baller->clothing, 7);
  EXPECT_EQ(e.baller->clothing_variant, 1);
  EXPECT_EQ(e.budget, 800u);
  EXPECT_TRUE(e.trade_in);

  // Now the last record is 237, so the page has nothing to show and the baller is cleared.
  players.resize(238);
  EXPECT_FALSE(open_premade(e, players, 4));
  EXPECT_FALSE(e.baller);
  EXPECT_EQ(e.budget, 800u);
}

TEST(RestoreRecord, PutsBackTheDiscsCopyInsideBothTables) {
  auto disc = setup::Disc::read(kovo_testkit::SamplePrimaryDisc::make().open());
  ASSERT_TRUE(disc) << disc.error().to_string();
  // This is a copy and not a reference, because the next lines change the record in place.
  const Player original = disc->players[2];
  disc->players[2].firstName = "Changed";
  disc->players[2].heightIn = 1;
  restore(*disc, 2);
  EXPECT_EQ(disc->players[2], original);

  disc->players.push_back(original);
  disc->players.back().firstName = "Extra";
  // The added record has an index that is valid in the player table but has no counterpart on the
  // disc, so restore() must leave it alone.
  const std::size_t past = disc->players.size() - 1;
  restore(*disc, past);  // past the disc's own table
  EXPECT_EQ(disc->players[past].firstName, "Extra");
}

}  // namespace
}  // namespace baller_editing_test
}  // namespace kovo_game::ballers

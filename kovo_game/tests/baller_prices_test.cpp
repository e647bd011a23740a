// Development-point prices of a created baller, buying in the editor and saving him.
#include <vector>

#include "engine/app/app.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "kovo_game/pages/baller/rows.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace kovo_game::ballers {
namespace baller_prices_test {
namespace {

using kovo_assets::db::Player;

// Record index of slot 2, 234 + 2. The story keeps a baller's credit under this index and not
// under his slot number.
constexpr std::uint16_t kSlot2 = 236;

Player record(std::size_t index) {
  Player p;
  p.index = index;
  p.firstName = "Rec";
  p.shoes = 1;
  return p;
}

// A wizard edit of a fresh male baller in slot 2.
Editing wizard() {
  std::vector<Player> players;
  // 240 records cover 234 to 239, the last six of which belong to the slots, so the wizard finds
  // its record.
  for (std::size_t i = 0; i < 240; ++i) players.push_back(record(i));
  Editing e;
  EXPECT_TRUE(open_wizard(e, players, 2, false));
  return e;
}

// The worked wizard: build 1 (400), height row 3 (400), outfit row 8 unowned (250) and Shots
// raised from level 0 to 2 (100 + 200).
Editing priced_wizard() {
  Editing e = wizard();
  // The body move must come before the outfit is set, because changing the build puts him back
  // into that build's first outfit.
  wizard_move(e, 0, 1, 3);
  e.baller->clothing = kovo_sim::career::story::kOutfits[1][8];
  // Each press raises the highlighted skill by one level and adds that level's price: 100 for the
  // first and 200 for the second.
  wizard_move(e, 5, 0, 1);
  wizard_move(e, 5, 0, 1);
  return e;
}

// The fixed budget of 1500 less 800 for the body, 250 for the outfit and 300 for the skills leaves
// 150. The commit has to leave the same number as his credit.
TEST(BallerPrices, TheWorkedWizardLeaves150AndCommitsExactlyThat) {
  Editing e = priced_wizard();
  ASSERT_EQ(e.baller->build, 1);
  EXPECT_EQ(price(*e.baller), 800u);
  EXPECT_EQ(outfit_cost(e, *e.baller), 250);
  EXPECT_EQ(e.skills_spent, 300);
  EXPECT_EQ(item_price(e, 0), 800);
  EXPECT_EQ(item_price(e, 4), 250);
  EXPECT_EQ(item_price(e, 5), 300);
  Story story;
  EXPECT_EQ(points_left(e, story), 150);

  // Copied first, because a successful commit clears the edited baller and his old wardrobe is
  // needed for the comparison.
  const CreatedBaller chosen = *e.baller;
  ASSERT_TRUE(commit(e, story));
  EXPECT_EQ(story.points_for(kSlot2), 150u);
  EXPECT_FALSE(e.baller);
  EXPECT_FALSE(e.budget);
  EXPECT_EQ(e.moves_spent + e.skills_spent + e.items_spent, 0);
  ASSERT_EQ(story.ballers.size(), 1u);
  EXPECT_EQ(story.ballers[0].slot, 2);
  // Row 8 in colour 0 is added to what he owned (row 0).
  EXPECT_EQ(story.ballers[0].wardrobe[0], chosen.wardrobe[0] | (1u << 8));
  // The first wardrobe word has one bit per outfit row, the second three bits per row, one for
  // each colour. Row 8 in colour 0 is bit 8 * 3 + 0 = 24.
  EXPECT_EQ(story.ballers[0].wardrobe[1], chosen.wardrobe[1] | (1u << 24));
  // The saved baller is also left here for apply_commit(), which later writes him into the player
  // table.
  ASSERT_TRUE(e.to_apply);
  EXPECT_EQ(*e.to_apply, story.ballers[0]);
}

TEST(BallerPrices, AFixedBudgetTakesTheSharedPoolIntoHisCredit) {
  // Kept as the console settles it: the pool is handed to him and spent down to the target.
  Editing e = priced_wizard();
  Story story;
  story.development_points = 2000;
  // The target is again 1500 - 1350 = 150. The pool's 2000 points do not raise it: the pool ends
  // empty and his credit is the same as in the test above.
  ASSERT_TRUE(commit(e, story));
  EXPECT_EQ(story.points_for(kSlot2), 150u);
  EXPECT_EQ(story.development_points, 0u);
}

TEST(BallerPrices, ATradeInToACheaperRowRefundsAndOwnsOnlyThatRow) {
  Editing e = wizard();
  CreatedBaller& b = *e.baller;
  // He owns rows 0 and 7, both in colour 0: bits 0 and 7 in the first word, bits 0 and 21 in the
  // second.
  b.wardrobe[0] = 1u | (1u << 7);
  b.wardrobe[1] = 1u | (1u << 21);
  b.clothing = kovo_sim::career::story::kOutfits[0][2];
  b.clothing_variant = 1;
  // Without a fixed budget the points come from the story, which is empty here, so the refund is
  // all he has: 0 - (-150) = 150.
  e.budget.reset();
  e.trade_in = true;
  e.trade_in_row = 7;
  // Marking the body as paid takes it out of the sum, leaving just the difference between the
  // outfits.
  e.paid_body = price(b);
  EXPECT_EQ(outfit_cost(e, b), -150);
  EXPECT_EQ(edit_price(e, 0), -150);
  Story story;
  EXPECT_EQ(points_left(e, story), 150);
  ASSERT_TRUE(commit(e, story));
  EXPECT_EQ(story.points_for(kSlot2), 150u);
  EXPECT_EQ(story.ballers[0].wardrobe[0], (1u << 2) | 1u);
  // Row 2 in colour 1 is bit 2 * 3 + 1 = 7. Bit 21 of the traded row 7 is gone, while the free row
  // 0 stays owned.
  EXPECT_EQ(story.ballers[0].wardrobe[1], (1u << 7) | 1u);
  EXPECT_FALSE(e.trade_in);
  EXPECT_EQ(e.trade_in_row, 7u);  // the row stays
}

TEST(BallerPrices, OutfitsAbove53AreFreeAndNeverOwned) {
  Editing e = wizard();
  e.baller->clothing = 56;
  // The copy is needed because commit() empties the edit. The wardrobe must come out as it went
  // in, although he is saved wearing outfit 56.
  const auto wardrobe = e.baller->wardrobe;
  EXPECT_EQ(outfit_cost(e, *e.baller), 0);
  EXPECT_EQ(item_price(e, 4), 0);
  EXPECT_EQ(preset_charges(*e.baller), 0);
  EXPECT_FALSE(edit_buy(e, 0));
  Story story;
  ASSERT_TRUE(commit(e, story));
  EXPECT_EQ(story.ballers[0].wardrobe[0], wardrobe[0]);
  EXPECT_EQ(story.ballers[0].wardrobe[1], wardrobe[1]);
}

TEST(BallerPrices, ACommitThatCannotBePaidChangesNothing) {
  Editing e = wizard();
  // The two levels cost 100 + 200 = 300, one point more than the budget, so this is the smallest
  // possible shortfall.
  e.budget = 299;
  wizard_move(e, 5, 0, 1);
  wizard_move(e, 5, 0, 1);
  ASSERT_EQ(points_left(e, Story{}), -1);
  Story story;
  story.development_points = 5000;  // a fixed budget does not reach the pool
  const Story story_before = story;
  const Editing before = e;
  const auto result = commit(e, story);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "You do not have enough development points to unlock this item.");
  // Both sides must be untouched, so the cost has to be checked before anything is written. The
  // edit stays open and can still be changed.
  EXPECT_EQ(e, before);
  EXPECT_EQ(story, story_before);
}

TEST(BallerPrices, ATopSkillHasNoNextPriceAndTakingItBackRefunds600) {
  Editing e = wizard();
  // Set directly and not through a press, so nothing has been charged and the refund below shows
  // up by itself.
  e.baller->skills[3] = 98;
  const auto prices = skill_prices(*e.baller);
  EXPECT_FALSE(prices[3].first);
  EXPECT_EQ(prices[0], (std::pair<bool, std::uint32_t>{true, 100}));
  EXPECT_EQ(prices[1], (std::pair<bool, std::uint32_t>{true, 100}));
  // One call does two things in order: the highlight moves down three rows, then the skill it
  // reaches loses a level. The refund makes the spending negative, which adds to the points left.
  wizard_move(e, 5, 3, -1);
  EXPECT_EQ(e.skill_row, 3u);
  EXPECT_EQ(e.baller->skills[3], 90);
  EXPECT_EQ(e.skills_spent, -600);
  // Level 0 goes no lower.
  wizard_move(e, 5, -3, -1);
  EXPECT_EQ(e.baller->skills[0], 9);
  EXPECT_EQ(e.skills_spent, -600);
}

TEST(BallerPrices, CommitReplacesEveryStoredBallerOfTheSlotAndKeepsSlotOrder) {
  Editing e = wizard();
  Story story;
  CreatedBaller old;
  old.slot = 2;
  old.first_name = "Old";
  CreatedBaller other;
  other.slot = 4;
  CreatedBaller first;
  first.slot = 0;
  // Slot 2 appears twice and the list is out of order. Both old entries must go, and the result
  // must be sorted by slot.
  story.ballers = {old, other, old, first};
  ASSERT_TRUE(commit(e, story));
  ASSERT_EQ(story.ballers.size(), 3u);
  EXPECT_EQ(story.ballers[0].slot, 0);
  EXPECT_EQ(story.ballers[1].slot, 2);
  EXPECT_EQ(story.ballers[1].first_name, "NAME");
  EXPECT_EQ(story.ballers[2].slot, 4);
}

TEST(BallerPrices, AllSkillsMaxedMarksTheMilestone) {
  Editing e = wizard();
  // One skill at level 6 and the rest at level 5 is just enough to count as maxed.
  e.baller->skills = {98, 90, 90, 90, 90, 90, 90};
  e.budget = 1;
  Story story;
  story.milestones = 1;
  ASSERT_TRUE(commit(e, story));
  // The value 16 is added to the milestones already there, 1 + 16 = 17, so earlier ones are kept.
  EXPECT_EQ(story.milestones, 17u);
}

TEST(BallerPrices, APremadeWorth4200StartsHisCareerWithNothing) {
  CreatedBaller b;
  b.clothing = 4;
  b.skills = {70, 60, 60, 60, 60, 60, 60};
  b.height_in = 69;
  b.wardrobe = b.worn_wardrobe();
  EXPECT_EQ(price(b), 0u);
  // Each of the seven skills is at level 3, which costs 100 + 200 + 300 = 600, and seven times
  // that is 4200. Body and clothes add nothing: build and height are the free ones and he owns
  // what he wears.
  EXPECT_EQ(preset_charges(b), 4200);
  // With an empty wardrobe his clothes count as well. The build adds 400, the height 200 and what
  // he wears 50.
  b.wardrobe = {};
  b.build = 1;
  b.height_in = 76;
  EXPECT_EQ(preset_charges(b), 4200 + 400 + 200 + 50);
}

TEST(BallerPrices, EditorBuysShoesAndClothesOnce) {
  Editing e = wizard();
  CreatedBaller& b = *e.baller;
  b.shoes = 19;  // row 19, 125
  const auto shoe_word = b.wardrobe[2];
  EXPECT_EQ(edit_price(e, 1), 125);
  EXPECT_EQ(edit_buy(e, 1), 125u);
  // Shoes have a word of their own with one bit per row and no colours, so row 19 is bit 19.
  EXPECT_EQ(b.wardrobe[2], shoe_word | (1u << 19));
  EXPECT_EQ(e.items_spent, 125);
  // The bit is now set, so the same pair cannot be charged twice.
  EXPECT_FALSE(edit_buy(e, 1));

  b.clothing = kovo_sim::career::story::kOutfits[0][5];
  b.clothing_variant = 2;
  e.trade_in = true;
  e.trade_in_row = 2;
  // With a trade-in the price is the difference from row 2. Buying makes row 5 the new trade-in
  // row, so a second purchase finds nothing left to pay.
  EXPECT_EQ(edit_buy(e, 0), 100u);
  EXPECT_EQ(b.wardrobe[0], (1u << 5) | 1u);
  // Row 5 in colour 2 is bit 5 * 3 + 2 = 17.
  EXPECT_EQ(b.wardrobe[1], (1u << 17) | 1u);
  EXPECT_EQ(e.trade_in_row, 5u);
  EXPECT_EQ(e.items_spent, 225);
  EXPECT_FALSE(edit_buy(e, 0));
  // Only 0 for clothes and 1 for shoes name something that can be bought here.
  EXPECT_FALSE(edit_buy(e, 2));
  EXPECT_EQ(points_left(e, Story{}), 1500 - 225);

  Editing none;
  EXPECT_FALSE(edit_buy(none, 1));
  EXPECT_EQ(edit_price(none, 1), 0);
  EXPECT_EQ(item_price(none, 0), 0);
}

TEST(BallerPrices, WithoutABallerWhatIsLeftIsTheBudgetOrThePool) {
  Editing e;
  e.moves_spent = 30;
  e.skills_spent = 20;
  Story story;
  story.development_points = 500;
  // The pool of 500 less 30 for moves and 20 for skills. A budget replaces the pool and is not
  // added to it, so 40 gives 40 - 50 = -10, and the result must be able to go below zero.
  EXPECT_EQ(points_left(e, story), 450);
  e.budget = 40;
  EXPECT_EQ(points_left(e, story), -10);
  // The editor's own budget is the story's points for him: pool and credit.
  Editing ed = wizard();
  ed.budget.reset();
  story.credits = {{kSlot2, 100}};
  // The pool's 500 and his own credit of 100 are added. The fresh baller costs nothing, so the
  // full 600 remain.
  EXPECT_EQ(points_left(ed, story), 600);
}

TEST(BallerPrices, ApplyCommitWritesTheRecordOnceAndDropsTheBaller) {
  engine::App app;
  Editing e = wizard();
  e.baller->first_name = "Zed";
  Story story;
  ASSERT_TRUE(commit(e, story));
  app.insert_resource(std::move(e));
  setup::Disc disc = kovo_game_test::empty_disc();
  disc.players.resize(240);
  app.insert_resource(std::move(disc));
  // The commit only queues the baller; this system writes him to the table on the next update and
  // then clears the queue.
  app.add_systems(engine::Update, apply_commit);
  app.update();
  EXPECT_EQ(app.world().resource<setup::Disc>().players[236].firstName, "Zed");
  EXPECT_FALSE(app.world().resource<Editing>().to_apply);

  // A missing record is skipped; the baller still goes.
  Editing again = wizard();
  // Slot 9 would mean record 243, outside the 240 in the table. commit() accepts it all the same,
  // so the writing step must check the index and may not enlarge the table.
  again.baller->slot = 9;
  ASSERT_TRUE(commit(again, story));
  app.world().resource<Editing>() = std::move(again);
  app.update();
  EXPECT_FALSE(app.world().resource<Editing>().to_apply);
  EXPECT_EQ(app.world().resource<setup::Disc>().players.size(), 240u);
}

}  // namespace
}  // namespace baller_prices_test
}  // namespace kovo_game::ballers

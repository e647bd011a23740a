// One press on a wizard or editor row, the outfits a baller may wear, the slot rows and the
// editor's item texts.
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "engine/app/app.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "kovo_game/pages/baller/rows.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace kovo_game::ballers {
namespace baller_rows_test {
namespace {

using kovo_assets::db::Card;
using kovo_assets::db::Player;
using Texts = std::vector<std::string>;
namespace career = kovo_sim::career::story;

// No budget, trade-in or spending is set, so the tests see the effect of the move alone.
Editing editing_of(CreatedBaller b) {
  Editing e;
  e.baller = std::move(b);
  return e;
}

// The baller wears his build's first outfit and his wardrobe stays empty, so anything with a price
// counts as unowned. The height is taken as given and need not match a row of the build.
CreatedBaller male(std::uint8_t build, std::uint8_t height) {
  CreatedBaller b;
  b.slot = 1;
  b.build = build;
  b.height_in = height;
  b.clothing = career::kOutfits[build][0];
  b.hair_style = career::kNoStyle;
  b.facial_hair_style = career::kNoStyle;
  return b;
}

TEST(WizardMove, TheBodyRowKeepsItsBuildRangeAndHeightRow) {
  // Build 3 is the last for a male baller and 4 and 5 are the female ones, so a step past either
  // end stays where it is and never crosses to the other group.
  Editing e = editing_of(male(3, 83));
  wizard_move(e, 0, 1, 0);
  EXPECT_EQ(e.baller->build, 3);
  CreatedBaller she = male(4, 65);
  she.female = true;
  Editing f = editing_of(she);
  wizard_move(f, 0, -1, 0);
  EXPECT_EQ(f.baller->build, 4);
  wizard_move(f, 0, 5, 0);
  EXPECT_EQ(f.baller->build, 5);

  // His height of 77 belongs to row 2 of build 0. Changing the build keeps the row and not the
  // inches, so he gets build 1's row 2: 80 inches and 250 pounds.
  CreatedBaller b = male(0, 77);
  b.clothing = 7;
  b.clothing_variant = 2;
  b.look = 17;
  b.hair_style = 16;
  Editing g = editing_of(b);
  wizard_move(g, 0, 1, 0);
  EXPECT_EQ(g.baller->build, 1);
  EXPECT_EQ(g.baller->height_in, 80);
  EXPECT_EQ(g.baller->weight_lb, 250);
  // The outfit falls back to the new build's first, as the old one may not exist there, but the
  // colour is kept.
  EXPECT_EQ(g.baller->clothing, 4);
  EXPECT_EQ(g.baller->clothing_variant, 2);
  EXPECT_EQ(g.baller->look, 17);
  EXPECT_EQ(g.baller->hair_style, 16);
  // The height row steps within 0..3.
  wizard_move(g, 0, 0, 9);
  // Nine steps up stop at row 3, which is 84 inches. One step down gives row 2 again, and the
  // weight follows the row.
  EXPECT_EQ(g.baller->height_in, 84);
  EXPECT_EQ(g.baller->weight_lb, 275);
  wizard_move(g, 0, 0, -1);
  EXPECT_EQ(g.baller->height_in, 80);
}

TEST(WizardMove, ALookAndAHairStyleAreCappedForAFemaleBuild) {
  CreatedBaller b = male(0, 69);
  b.female = true;
  b.build = 4;
  // Look 17 and hair style 16 are fine for a male baller but too high for a female one. They are
  // planted here so that the change of build has to bring them down to 5 and 10.
  b.look = 17;
  b.hair_style = 16;
  Editing e = editing_of(b);
  wizard_move(e, 0, 1, 0);
  EXPECT_EQ(e.baller->build, 5);
  EXPECT_EQ(e.baller->look, 5);
  EXPECT_EQ(e.baller->hair_style, 10);
  EXPECT_EQ(e.baller->clothing, 8);
}

TEST(WizardMove, StylesColoursAndIconsStayInTheirRanges) {
  struct Case {
    std::uint8_t kind;
    std::int32_t a, b;
    int style;         // the style before
    int style_after;   // hair for kind 2, facial hair for 3
    int colour_after;  // from colour 1
  };
  // Hair styles run from -1 (none) to 16 and hair colours from 0 to 7; facial hair runs from -1 to
  // 21 and its colours from 0 to 5. In the case that starts at style 3, 3 - 5 stops at -1 and
  // colour 1 - 4 stops at 0.
  for (const Case c : {Case{2, -1, 0, -1, -1, 1}, Case{2, 1, 0, 16, 16, 1}, Case{2, 1, 9, -1, 0, 7},
                       Case{2, -5, -4, 3, -1, 0}, Case{3, 1, 9, 21, 21, 5}, Case{3, 2, -2, -1, 1, 0}}) {
    // The styles are written as the -1 form in the table above and stored through saved_style(),
    // because the baller keeps a separate marker for none. style_of() makes the trip back for the
    // comparison.
    CreatedBaller b = male(0, 69);
    (c.kind == 2 ? b.hair_style : b.facial_hair_style) = saved_style(c.style);
    b.hair_color = 1;
    b.facial_hair_color = 1;
    Editing e = editing_of(b);
    wizard_move(e, c.kind, c.a, c.b);
    const CreatedBaller& after = *e.baller;
    EXPECT_EQ(style_of(c.kind == 2 ? after.hair_style : after.facial_hair_style), c.style_after)
        << int{c.kind} << " " << c.a << " from " << c.style;
    EXPECT_EQ(c.kind == 2 ? after.hair_color : after.facial_hair_color, c.colour_after)
        << int{c.kind} << " " << c.b;
  }
  CreatedBaller she = male(4, 65);
  she.female = true;
  Editing f = editing_of(she);
  // The facial hair row does nothing for a female baller, so even three steps up leave her with
  // none.
  wizard_move(f, 3, 3, 0);
  EXPECT_EQ(f.baller->facial_hair_style, career::kNoStyle);
  wizard_move(f, 8, 0, 20);
  // Icons run from 0 to 6, and both large steps stop at the ends.
  EXPECT_EQ(f.baller->icon, 6);
  wizard_move(f, 8, 0, -20);
  EXPECT_EQ(f.baller->icon, 0);
}

TEST(WizardMove, TheFaceRowStepsThroughTheLookOrder) {
  CreatedBaller b = male(0, 69);
  b.look = 15;
  Editing e = editing_of(b);
  // The step goes to the next entry of a fixed order and not to the next number: 15 is first, then
  // 13, then 8, and 12 is last. Large steps stop at the ends and do not wrap.
  wizard_move(e, 1, 1, 0);
  EXPECT_EQ(e.baller->look, 13);
  wizard_move(e, 1, 100, 0);
  EXPECT_EQ(e.baller->look, 12);
  wizard_move(e, 1, -100, 0);
  EXPECT_EQ(e.baller->look, 15);
  e.baller->look = 99;  // not in the order: from its start
  wizard_move(e, 1, 2, 0);
  EXPECT_EQ(e.baller->look, 8);
  e.baller->female = true;
  e.baller->build = 4;
  e.baller->look = 0;
  // Female ballers have an order of their own, in which 5 follows 0.
  wizard_move(e, 1, 1, 0);
  EXPECT_EQ(e.baller->look, 5);
}

TEST(WizardMove, TheClothesListLeadsWithTheSpecialOutfits) {
  CreatedBaller b = male(0, 69);
  OutfitExtras extras;
  extras.event_cleared = true;
  extras.team_jersey = 3;
  extras.outfits = {68, 71};
  // The event and the jersey put 81 and 80 in front, the build's nine outfits follow in their own
  // order, and the reward outfits come last. Without extras only the nine remain.
  EXPECT_EQ(outfit_list(b, extras), (std::vector<std::uint8_t>{81, 80, 4, 0, 1, 2, 3, 7, 8, 6, 5, 68, 71}));
  EXPECT_EQ(outfit_list(b, OutfitExtras{}), (std::vector<std::uint8_t>{4, 0, 1, 2, 3, 7, 8, 6, 5}));

  b.clothing = 33;
  b.clothing_variant = 1;
  Editing e = editing_of(b);
  e.extras = extras;
  // A step of 0 still repairs the outfit. The starting point is the build's first outfit, 4, and
  // not the front of the list, which here is 81.
  wizard_move(e, 4, 0, 0);  // an outfit in no list starts at the build's first
  EXPECT_EQ(e.baller->clothing, 4);
  e.baller->clothing = 33;
  // Outfit 33 is again treated as 4, so one step gives the entry after it, 0. The colour would be
  // 1 + 5 and stops at 2.
  wizard_move(e, 4, 1, 5);
  EXPECT_EQ(e.baller->clothing, 0);
  EXPECT_EQ(e.baller->clothing_variant, 2);
  // Ten steps back stop at 81, which shows that the move uses the list with the extras in it.
  wizard_move(e, 4, -10, -1);
  EXPECT_EQ(e.baller->clothing, 81);
  wizard_move(e, 4, 99, 0);
  EXPECT_EQ(e.baller->clothing, 71);
}

TEST(WizardMove, TheSkillRowMovesItsHighlightWithoutABaller) {
  Editing e;
  // The highlight belongs to the edit and not to the baller, so it moves without him. The level
  // step has nothing to act on and costs nothing.
  wizard_move(e, 5, 4, 1);
  EXPECT_EQ(e.skill_row, 4u);
  EXPECT_EQ(e.skills_spent, 0);
  wizard_move(e, 5, 10, 0);
  EXPECT_EQ(e.skill_row, 6u);
  // Every other row needs a baller. Comparing with an edit that differs from an empty one only in
  // its highlight shows that nothing else was written.
  wizard_move(e, 2, 1, 1);
  EXPECT_EQ(e, [] {
    Editing six;
    six.skill_row = 6;
    return six;
  }());
}

// Record 167 decides whether outfit 71 is offered. In these tests team 30 makes him a hidden
// player and team 12 does not.
std::vector<Player> players_with_legend(std::int16_t team) {
  std::vector<Player> players(240);
  players[167].team = team;
  return players;
}

TEST(OutfitExtras, RewardOutfitsComeFromFreeOrOwnedJerseyCards) {
  Story story;
  story.owned_cards = {40};
  // In each card the first number is the id that the story's owned cards refer to, the second the
  // kind (3 for a jersey), the third the index that picks the outfit and the fourth the price.
  const std::vector<Card> cards{
      {1, 3, 3, 0, 0, 0},     // index 3 free: outfit 68
      {40, 3, 0, 500, 0, 0},  // index 0 owned: 56
      {41, 3, 1, 500, 0, 0},  // index 1 neither
      {42, 2, 2, 0, 0, 0},    // a court card
      {43, 3, 24, -5, 0, 0},  // priced below 0: free, outfit 67
  };
  const CreatedBaller b = male(0, 69);
  const OutfitExtras extras = outfit_extras(b, story, players_with_legend(30), cards);
  // The result follows the card index (0, 3, 24), neither the order of the cards nor the outfit
  // numbers. Outfit 71 is absent because record 167 is hidden and locked.
  EXPECT_EQ(extras.outfits, (std::vector<std::uint8_t>{56, 68, 67}));
  EXPECT_FALSE(extras.team_jersey);
  EXPECT_FALSE(extras.event_cleared);

  // Outfit 71 unless record 167 is a hidden player still locked.
  EXPECT_EQ(outfit_extras(b, story, players_with_legend(12), {}).outfits, (std::vector<std::uint8_t>{71}));
  // A table too short to have record 167 counts as having no locked player, so the outfit is
  // offered.
  EXPECT_EQ(outfit_extras(b, story, std::vector<Player>(100), {}).outfits, (std::vector<std::uint8_t>{71}));
  story.unlocked_players = {167};
  EXPECT_EQ(outfit_extras(b, story, players_with_legend(30), {}).outfits, (std::vector<std::uint8_t>{71}));
}

TEST(OutfitExtras, TheJerseyAndTheEventComeFromTheStory) {
  Story story;
  // Slot 1 is record 235, which is listed under both 5 and 7. The first match wins, so the jersey
  // is 5.
  story.sixth_men = {{2, 100}, {5, 235}, {7, 235}};
  career::Career c;
  // The event counts because record 235 is in this career's crew and the bit for the event is set
  // in the same career.
  c.crew = {235, 3};
  c.special_cleared = 1u << 6;  // event 10
  story.careers[4] = c;
  const OutfitExtras extras = outfit_extras(male(0, 69), story, players_with_legend(30), {});
  EXPECT_EQ(extras.team_jersey, 5);
  EXPECT_TRUE(extras.event_cleared);
}

struct Marks {
  int changes = 0;
};

// Change detection reacts to write access and not to a different value, so a refresh that assigns
// equal extras would still be counted.
void count_changes(engine::Res<Editing> editing, engine::ResMut<Marks> marks) {
  if (editing.is_changed()) ++marks->changes;
}

TEST(OutfitExtras, TheRefreshWritesOnlyWhenTheExtrasDiffer) {
  engine::App app;
  Editing e = editing_of(male(0, 69));
  app.insert_resource(std::move(e));
  story::Save save;
  app.insert_resource(std::move(save));
  setup::Disc disc = kovo_game_test::empty_disc();
  // Team 30 keeps outfit 71 out of the list, so the single free card is the only source of extras.
  disc.players = players_with_legend(30);
  disc.cards = {{1, 3, 3, 0, 0, 0}};
  app.insert_resource(std::move(disc));
  app.insert_resource(Marks{});
  // The order is fixed so that a write by the refresh is counted in the same update.
  app.add_systems(engine::Update, engine::chain(refresh_outfit_extras, count_changes));
  app.update();  // inserted: changed
  EXPECT_EQ(app.world().resource<Editing>().extras.outfits, (std::vector<std::uint8_t>{68}));
  app.update();
  app.update();
  // Three updates have run but only the first reports a change. The other two found equal extras
  // and wrote nothing.
  EXPECT_EQ(app.world().resource<Marks>().changes, 1);
  app.world().resource<setup::Disc>().cards.clear();
  app.update();
  EXPECT_EQ(app.world().resource<Marks>().changes, 2);
  EXPECT_TRUE(app.world().resource<Editing>().extras.outfits.empty());
}

TEST(SlotItems, NamesTheSixSlotsAndMarksThePremadeOnes) {
  std::vector<Player> players(240);
  for (std::size_t i = 234; i < 240; ++i) {
    players[i].firstName = "P";
    players[i].lastName = std::to_string(i);
  }
  Story story;
  story.ballers.resize(1);
  story.ballers[0].slot = 1;
  // Only slot 1 has a stored baller, so its row alone lacks the mark. The names come from the
  // player records: the stored baller has no name, yet his row reads P 235.
  EXPECT_EQ(slot_items(players, story),
            (Texts{"1. P 234  (premade)", "2. P 235", "3. P 236  (premade)", "4. P 237  (premade)",
                   "5. P 238  (premade)", "6. P 239  (premade)", "Back"}));
  // Records 238 and 239 are gone. Their rows stay with an empty name, because the position in the
  // list stands for the slot.
  players.resize(238);
  const Texts short_table = slot_items(players, story);
  EXPECT_EQ(short_table[4], "5.   (premade)");
  EXPECT_EQ(short_table.size(), 7u);
}

TEST(EditorRows, TheSeventeenTextsOfAMaleBaller) {
  CreatedBaller b = male(1, 76);
  b.first_name = "Ray";
  b.last_name = "Vo";
  b.weight_lb = 220;
  b.look = 2;
  b.hair_style = 4;
  b.hair_color = 7;
  b.facial_hair_style = career::kNoStyle;
  b.facial_hair_color = 0;
  b.clothing = 7;  // row 4, unowned: 100
  b.clothing_variant = 2;
  b.shoes = 2;  // row 10, unowned: 75
  b.skills = {70, 98, 0, 0, 0, 0, 0};
  // The empty move takes up a place in the list but is not counted, so two layups and one dunk
  // give the 3 shown below.
  b.layups = {0, 1, career::kEmptyMove};
  b.dunks = {49};
  Editing e = editing_of(b);
  // The highlighted skill supplies the price in the skills row, while the number passed to rows()
  // picks the name and level shown there: Shots at 70 is level 3.
  e.skill_row = 1;
  // The numbers shown start at 1. Face and clothes use the stored value plus one, so look 2 reads
  // 3 and outfit 7 reads 8, while shoes use their row, so row 10 reads 11.
  EXPECT_EQ(
      rows(b, 0, e),
      (Texts{"First Name  < Ray >", "Last Name  < Vo >", "Gender  < Male >", "Build  < Big >  400 DP",
             "Height  < 6' 4\" L >  200 DP", "Weight  < 220 lbs >", "Face  < 3 of 18 >", "Hair  < 5 of 17 >",
             "Hair Color  < 8 of 8 >", "Facial Hair  < None >", "Facial Hair Color  < 1 of 6 >",
             "Clothes  < 8 of 9 >  100 DP", "Clothes Color  < 3 of 3 >", "Shoes  < 11 of 20 >  75 DP",
             "Skills (next: 600 DP)  < Shots 3 / 6 >", "Edit Moves  (3 in slots)", "Save Baller"}));
}

TEST(EditorRows, FreeItemsRefundsAndAFemaleBaller) {
  CreatedBaller b = male(4, 65);
  b.female = true;
  b.clothing = 56;
  // Owning what she wears makes the shoes free. Outfit 56 is free either way, since outfits above
  // 53 have no price.
  b.wardrobe = b.worn_wardrobe();
  Editing e = editing_of(b);
  Texts texts = rows(b, 6, e);
  EXPECT_EQ(texts[3], "Build  < Active >  Free");
  EXPECT_EQ(texts[4], "Height  < 5' 5\" M >  Free");
  EXPECT_EQ(texts[9], "Facial Hair  -");
  EXPECT_EQ(texts[11], "Clothes  < 57 of 9 >  Free");
  EXPECT_EQ(texts[13], "Shoes  < 1 of 20 >  Free");
  EXPECT_EQ(texts[14], "Skills (next: 100 DP)  < Rebounds 0 / 6 >");
  EXPECT_EQ(texts[15], "Edit Moves  (0 in slots)");

  // Only b changes here and the baller inside e keeps outfit 56. The refund of 150 therefore shows
  // that the clothes price is worked out from the baller passed in, with the trade-in taken from
  // e.
  b.clothing = career::kOutfits[4][2];
  e.trade_in = true;
  e.trade_in_row = 7;
  EXPECT_EQ(rows(b, 0, e)[11], "Clothes  < 2 of 9 >  -150 DP");
  // Without an edited baller the next price is 0.
  EXPECT_EQ(rows(b, 0, Editing{})[14], "Skills (next: 0 DP)  < Shots 0 / 6 >");
  // The seven skills are numbered 0 to 6, so 7 is a caller's mistake and panics instead of being
  // clamped.
  EXPECT_THROW((void)rows(b, 7, e), kovo_base::Panic);
}

}  // namespace
}  // namespace baller_rows_test
}  // namespace kovo_game::ballers

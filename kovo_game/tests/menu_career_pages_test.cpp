/*
 * Drives the career pages' key handler with scripted presses and checks what it leaves behind: the
 * page stack, the cursor, the save, the message and the running match. A Rig owns the state that
 * career_pages works on, with three pages already on the stack; a test opens more pages over them,
 * presses keys and reads the same members back. State carries over from press to press within a
 * Rig, so the order of presses matters, and cases that must not affect one another get a Rig of
 * their own. The handler is called directly, not through an app's update.
 */
#include <optional>
#include <string>
#include <vector>

#include "kovo_game/menu/keys/career_pages.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "kovo_game/tests/menu_keys.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace menu_career_pages_test {
namespace {

using namespace kovo_game::menu;
using engine::KeyCode;
using kovo_game_test::MenuKeys;

// Index and id carry the same number. The id is narrowed to 16 signed bits, so an index above
// 32767 would no longer match it; the Rig stops at 239.
kovo_assets::db::Player record(std::size_t index, std::string first, std::string last) {
  kovo_assets::db::Player p;
  p.index = index;
  p.id = static_cast<std::int16_t>(index);
  p.firstName = std::move(first);
  p.lastName = std::move(last);
  p.heightIn = 78;
  p.weightLb = 200;
  return p;
}

// One menu session without an app. The members stand in for what the handler reads and writes, and
// tests set them directly before a press.
struct Rig {
  MenuKeys keys;
  Menus menus;
  kovo_game::story::Save save;
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::story::Running running;
  kovo_game::ballers::Editing editing;
  Message message;
  kovo_game::setup::MatchSetup setup;

  Rig() {
    // Names spell the index, so a message or a saved name tells which disc player was used: "P150
    // LAST" is players[150]. Indices end at 239, which leaves 240, the user's own baller in the
    // crews below, clear of the disc's players.
    for (std::size_t i = 0; i < 240; ++i) disc.players.push_back(record(i, "P" + std::to_string(i), "LAST"));
    // Three base entries sit at indices 0 to 2, so the first page a test opens is stack[3]. Tests
    // that check a return to PlayIt or a fixed stack size count on this.
    menus.stack = {Entry{Page(PageKind::Title), 0}, Entry{Page(PageKind::MainMenu), 0},
                   Entry{Page(PageKind::PlayIt), 2}};
  }

  void open(Page page, std::uint64_t cursor) { menus.stack.push_back(Entry{page, cursor}); }
  // Returns the handler's own answer, false when the page on top is not one of its pages. The
  // stack is not copied to menus.frame_start_stack here, so a test that wants the snapshot filled
  // takes it before pressing.
  bool press(std::initializer_list<KeyCode> codes) {
    keys.next().press(codes);
    return career_pages(keys.input(), menus, save, disc, running, editing, message, setup, nullptr);
  }
  Entry top() const { return menus.top(); }
};

// The stack starts with five entries: the three base pages, the slot list and the slot's dialog.
// Enter takes the dialog away and puts two pages in its place, 5 - 1 + 2 = 6, with the map at
// index 4 under the crew page.
TEST(CareerPages, ContinueCareerWithACrewOfTwoOpensTheCrewPageOverTheMap) {
  Rig rig;
  rig.save.story.start_career(3, 240);
  rig.save.story.crew = {240, 190};
  rig.save.story.switch_career(3);
  // Set again after the switch, so the crew at the key press is 240 and 190 whatever the switch
  // did to it.
  rig.save.story.crew = {240, 190};
  rig.open(Page(PageKind::ChooseBaller), 3);
  rig.open(Page::career_slot(3), 0);
  EXPECT_TRUE(rig.press({KeyCode::Enter}));
  ASSERT_EQ(rig.menus.stack.size(), 6u);
  EXPECT_EQ(rig.menus.stack[4].page.kind, PageKind::CityMap);
  EXPECT_EQ(rig.top().page.kind, PageKind::CareerTeam);
  EXPECT_EQ(rig.menus.page_crew, std::vector<std::uint16_t>{240});
}

// A slot's dialog has different rows for an empty and a used slot: row 2 opens the premade browser
// on an empty one and the moves editor on a used one.
TEST(CareerPages, CareerSlotRowsCallTheirOpeners) {
  {
    Rig rig;  // an empty slot: the wizard for the first free identity, over the page under the dialog
    rig.open(Page::career_slot(2), 1);
    rig.press({KeyCode::Enter});
    // Identity 6, not 0: with no ballers saved, the first free identity for this row is 6.
    EXPECT_EQ(rig.top().page, Page::baller_wizard(6, 0));
    EXPECT_EQ(rig.menus.stack[rig.menus.stack.size() - 2].page.kind, PageKind::PlayIt);
    ASSERT_TRUE(rig.editing.baller);
    EXPECT_TRUE(rig.editing.baller->female);
    // The wizard's page holds the identity but not the slot, so the slot is remembered here until
    // the wizard's question is answered.
    EXPECT_EQ(rig.menus.pending_career_slot, 2u);
  }
  {
    Rig rig;  // every identity taken
    // Identities 0 to 9 make up the whole range; with one left free the refusal below could not be
    // relied on.
    for (std::uint8_t slot = 0; slot < 10; ++slot) {
      kovo_sim::career::story::CreatedBaller baller;
      baller.slot = slot;
      rig.save.story.ballers.push_back(baller);
    }
    rig.open(Page::career_slot(2), 0);
    rig.press({KeyCode::Enter});
    EXPECT_EQ(rig.message.text, "No room for another baller.");
    // A refusal must leave no pending slot, or a baller created later would start a career in slot
    // 2.
    EXPECT_FALSE(rig.menus.pending_career_slot);
  }
  {
    Rig rig;
    rig.open(Page::career_slot(2), 2);
    rig.press({KeyCode::Enter});
    EXPECT_TRUE(rig.editing.baller);  // the first premade, shown at once
    EXPECT_EQ(rig.top().page, Page::premade_baller(2));
  }
  {
    Rig rig;  // a used slot's "Edit Moves": the editor, then the moves over it
    rig.save.story.start_career(4, 234);
    rig.open(Page::career_slot(4), 2);
    rig.press({KeyCode::Enter});
    ASSERT_GE(rig.menus.stack.size(), 2u);
    EXPECT_EQ(rig.menus.stack[rig.menus.stack.size() - 2].page.kind, PageKind::BallerEditor);
    EXPECT_EQ(rig.top().page, Page::edit_moves(0));
  }
}

// Six premades, cursors 0 to 5: Q steps back from 0 to 5 and E steps on from 5 to 0. The cursor
// picks the premade, so the list keys must not move it.
TEST(CareerPages, ThePremadeBrowserWrapsOnTheShoulders) {
  Rig rig;
  rig.open(Page::premade_baller(1), 0);
  rig.press({KeyCode::KeyQ});
  EXPECT_EQ(rig.top().cursor, 5u);
  rig.press({KeyCode::KeyE});
  EXPECT_EQ(rig.top().cursor, 0u);
  rig.press({KeyCode::ArrowDown});  // swallowed
  EXPECT_EQ(rig.top().cursor, 0u);
  EXPECT_TRUE(rig.editing.baller);
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.top().page, Page::premade_ask(1));
  EXPECT_EQ(rig.top().cursor, 2u);  // on "CANCEL"
}

// Cursor 3 in the browser picks players[237], the fourth of the six premades that start at 234.
// The question on top has its own cursor, so the choice has to be read from the page beneath it.
TEST(CareerPages, APremadeCareerGetsWhatIsLeftOfTheBudgetAfterItsCharges) {
  Rig rig;
  rig.save.story.development_points = 40;
  rig.open(Page(PageKind::ChooseBaller), 0);
  rig.open(Page::premade_baller(0), 3);
  rig.open(Page::premade_ask(0), 0);
  rig.press({KeyCode::Enter});

  // Repeats the preset's charge here so that the expected points follow the price table instead of
  // a fixed number. The wardrobe has to be filled from the worn items before the charges are
  // counted.
  auto made = kovo_game::ballers::make(6, rig.disc.players[237]);
  made.wardrobe = made.worn_wardrobe();
  const std::int64_t charges = kovo_game::ballers::preset_charges(made);
  ASSERT_EQ(rig.save.story.ballers.size(), 1u);
  EXPECT_EQ(rig.save.story.ballers[0].slot, 6);
  EXPECT_EQ(rig.save.story.ballers[0].first_name, "P237");
  EXPECT_EQ(rig.save.story.active_career, 0);
  EXPECT_EQ(rig.save.story.crew, std::vector<std::uint16_t>{240});
  // With charges of zero the subtraction would go untested.
  ASSERT_GT(charges, 0);
  // Floored at zero, so an expensive premade never eats into points already saved. Charges of 400
  // would give 40 + 1100 = 1140, charges of 1600 just the 40.
  const std::int64_t left = std::max<std::int64_t>(0, 1500 - charges);
  EXPECT_EQ(rig.save.story.points_for(240), 40 + left);
  EXPECT_EQ(rig.top().page.kind, PageKind::CareerTeam);
  EXPECT_EQ(rig.menus.stack[rig.menus.stack.size() - 2].page.kind, PageKind::CityMap);
}

// The same answer has two outcomes, told apart by pending_career_slot alone. Both save the baller,
// clear the pending slot and ask for a card job; with a slot pending, the career starts and its
// pages replace the wizard.
TEST(CareerPages, TheWizardsYesStartsThePendingCareerOrCreatesAMyTeamBaller) {
  for (const bool career : {true, false}) {
    Rig rig;
    rig.editing.budget = 1500;
    rig.editing.baller = kovo_game::ballers::make(6, rig.disc.players[234]);
    if (career) rig.menus.pending_career_slot = 2;
    rig.open(Page::baller_wizard(6, 8), 0);
    rig.open(Page::baller_wizard_ask(6), 0);
    rig.menus.frame_start_stack = rig.menus.stack;
    rig.press({KeyCode::Enter});
    ASSERT_EQ(rig.save.story.ballers.size(), 1u) << rig.message.text;
    EXPECT_FALSE(rig.menus.pending_career_slot);
    EXPECT_TRUE(rig.menus.card_job);
    if (career) {
      EXPECT_EQ(rig.save.story.active_career, 2);
      EXPECT_EQ(rig.save.story.crew, std::vector<std::uint16_t>{240});
      EXPECT_EQ(rig.top().page.kind, PageKind::CareerTeam);
      EXPECT_EQ(rig.menus.stack[3].page.kind, PageKind::CityMap);  // the wizard went
    } else {
      EXPECT_EQ(rig.message.text, "Baller created");
      EXPECT_EQ(rig.top().page.kind, PageKind::PlayIt);
    }
  }
  Rig rig;  // more spent than he has: the commit's refusal, nothing else
  rig.editing.budget = 0;
  rig.editing.baller = kovo_game::ballers::make(6, rig.disc.players[234]);
  rig.editing.skills_spent = 10;
  rig.open(Page::baller_wizard(6, 8), 0);
  rig.open(Page::baller_wizard_ask(6), 0);
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.message.text, "You do not have enough development points to unlock this item.");
  EXPECT_TRUE(rig.save.story.ballers.empty());
  // Just the question closes; the wizard stays on its last step so the user can change the
  // spending.
  EXPECT_EQ(rig.top().page, Page::baller_wizard(6, 8));
}

// Three in the crew leaves nobody on the bench to swap in. Row 0 is the user's baller and has its
// own refusal; rows 1 and 2 share the other.
TEST(CareerPages, YourTeamWithThreeRefusesEveryChange) {
  Rig rig;
  rig.save.story.crew = {240, 12, 13};
  rig.open(Page(PageKind::YourTeam), 0);
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.message.text, "Your baller always starts.");
  for (std::uint64_t row : {1u, 2u}) {
    rig.menus.top().cursor = row;
    rig.press({KeyCode::Enter});
    EXPECT_EQ(rig.message.text, "Win games to add players to your bench (Update Team).");
  }
  EXPECT_EQ(rig.save.story.crew, (std::vector<std::uint16_t>{240, 12, 13}));
  rig.menus.top().cursor = 3;  // "Back"
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.top().page.kind, PageKind::PlayIt);
}

// Walks stages 0 to 4 in one session, each row starting from the state the row before it left. The
// offer is 12, who is already in the crew, and 150, who is not.
TEST(CareerPages, UpdateTeamGoesThroughItsStages) {
  Rig rig;
  rig.save.story.crew = {240, 12, 13};
  // Stage 1 lists the offered players first and the cancel row after them: 0 is 12, 1 is 150, 2 is
  // "Cancel Update".
  rig.menus.offer_update(0, {12, 150});
  rig.open(Page::update_team(0), 0);
  rig.menus.frame_start_stack = rig.menus.stack;

  struct Step {
    std::uint64_t cursor;
    Page page_after;
    std::uint64_t cursor_after;
    std::string message;
  };
  const std::vector<Step> steps = {
      {0, Page::update_team(1), 0, ""}, {0, Page::update_team(1), 0, "Already on your team."},
      {2, Page::update_team(4), 1, ""},                                    // "Cancel Update"
      {0, Page::update_team(1), 0, ""},                                    // not cancelled after all
      {1, Page::update_team(2), 0, ""}, {0, Page::update_team(2), 0, ""},  // the user's own baller stays
      {9, Page::update_team(3), 1, ""},                                    // past the crew: the last position
      {1, Page::update_team(2), 3, ""},  // "No": back on the chosen position
      {3, Page::update_team(3), 1, ""},
  };
  for (const Step& s : steps) {
    // The cursor is forced before the press, so a row may also name a position no arrow key would
    // reach, such as 9.
    rig.menus.top().cursor = s.cursor;
    rig.press({KeyCode::Enter});
    EXPECT_EQ(rig.top().page, s.page_after) << s.cursor;
    EXPECT_EQ(rig.top().cursor, s.cursor_after) << s.cursor;
    EXPECT_EQ(rig.message.text, s.message) << s.cursor;
  }
  ASSERT_TRUE(rig.menus.update);
  EXPECT_EQ(rig.menus.update->player, 150);
  // Cursor 9 was brought down to 3, the first place after a crew of three, so the "Yes" below
  // appends 150 instead of replacing somebody.
  EXPECT_EQ(rig.menus.update->position, 3u);
  rig.menus.top().cursor = 0;  // "Yes"
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.save.story.crew, (std::vector<std::uint16_t>{240, 12, 13, 150}));
  EXPECT_EQ(rig.message.text, "P150 LAST joins your team.");
  EXPECT_FALSE(rig.menus.update);
  EXPECT_TRUE(rig.menus.card_job);
  EXPECT_EQ(rig.top().page.kind, PageKind::PlayIt);
}

// Three offers make rows 0 to 2 and put the cancel row at 3. Right goes from 0 to 1, and Down from
// 1 lands on 3, not on 2.
TEST(CareerPages, UpdateTeamStagesOneAndTwoMoveOnTheirGrid) {
  Rig rig;
  rig.save.story.crew = {240, 12, 13};
  rig.menus.offer_update(0, {20, 21, 22});
  rig.open(Page::update_team(1), 0);
  rig.press({KeyCode::ArrowRight});
  EXPECT_EQ(rig.top().cursor, 1u);
  rig.press({KeyCode::ArrowDown});
  EXPECT_EQ(rig.top().cursor, 3u);  // the fourth row, "Cancel Update"
  rig.menus.top() = Entry{Page::update_team(0), 0};
  rig.press({KeyCode::ArrowDown});  // stage 0 is a list: navigation's step
  EXPECT_EQ(rig.top().cursor, 0u);
}

// Five entries go down to two, Title and MainMenu, so PlayIt and the league page are cut as well
// as the congratulations.
TEST(CareerPages, CongratulationsOfKindZeroWithNobodyToJoinCutsTheStack) {
  for (std::uint64_t kind : {0u, 1u}) {
    Rig rig;
    rig.open(Page(PageKind::LeagueChallenge), 0);
    rig.open(Page::congratulations(kind), 0);
    rig.menus.frame_start_stack = rig.menus.stack;
    rig.press({KeyCode::Enter});
    EXPECT_EQ(rig.menus.stack.size(), 2u) << kind;
    EXPECT_TRUE(rig.menus.card_job) << kind;
  }
}

// Of the held team's 1, 235 and 2, just 235 is handed on, the disc player the saved baller was
// made from. The card job waits while the join page is open.
TEST(CareerPages, CongratulationsOfKindZeroHandsTheJoinersToJoinTeam) {
  Rig rig;
  kovo_assets::db::Team team;
  team.players = {1, 235, 2};
  rig.disc.teams = {team};
  rig.save.story.league_held = 0;
  rig.save.story.ballers.push_back(kovo_game::ballers::make(1, rig.disc.players[235]));
  rig.open(Page::congratulations(0), 0);
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.top().page.kind, PageKind::JoinTeam);
  EXPECT_EQ(rig.menus.join.players, std::vector<std::uint32_t>{235});
  EXPECT_FALSE(rig.menus.card_job);
}

TEST(CareerPages, EventsAndTournamentsStartThroughTheMatchStarts) {
  {
    Rig rig;
    rig.save.story.crew = {240, 12};
    rig.open(Page::city_event(2), 0);
    rig.press({KeyCode::Enter});
    EXPECT_EQ(rig.message.text, "Pick a crew of three first");
    EXPECT_EQ(rig.top().page, Page::city_event(2));
    rig.save.story.crew = {240, 12, 13};  // a full crew, but the disc has no court for the event
    rig.menus.top() = Entry{Page::city_event(0), 0};
    rig.press({KeyCode::Enter});
    EXPECT_FALSE(rig.message.text.empty());
    EXPECT_FALSE(rig.running.context);
    EXPECT_EQ(rig.top().page, Page::city_event(0));
  }
  {
    Rig rig;
    rig.open(Page::city_event(17), 0);
    EXPECT_THROW(rig.press({KeyCode::Enter}), kovo_base::Panic);
  }
  {
    Rig rig;
    rig.open(Page::tournament(4), 1);
    rig.press({KeyCode::Enter});
    EXPECT_EQ(rig.message.text, "Tournament forfeited");
    EXPECT_EQ(rig.top().page.kind, PageKind::PlayIt);
  }
  {
    Rig rig;  // a tournament the user is out of: the offer waiting is shown instead of the next game
    kovo_sim::career::bracket::Bracket lost(0, false, 40, 1);
    // Eight straight losses are meant to be enough to knock the user out; the assertion after the
    // loop confirms it before the page is tested.
    for (int game = 0; game < 8; ++game) lost.record(0, 1);
    ASSERT_TRUE(lost.out());
    rig.save.story.brackets.push_back(kovo_sim::career::story::EventBracket{4, lost});
    rig.menus.update = UpdateTeam{};
    rig.open(Page::tournament(4), 0);
    rig.press({KeyCode::Enter});
    EXPECT_FALSE(rig.running.context);
    EXPECT_EQ(rig.top(), (Entry{Page::update_team(0), 0}));
  }
}

// Ten rows, 0 to 9, that stop at both ends, unlike the premade browser. The row number is also the
// slot passed to the dialog.
TEST(CareerPages, ChooseBallerMovesWithoutWrapping) {
  Rig rig;
  rig.open(Page(PageKind::ChooseBaller), 0);
  rig.press({KeyCode::ArrowUp});
  EXPECT_EQ(rig.top().cursor, 0u);
  rig.menus.top().cursor = 9;
  rig.press({KeyCode::ArrowDown});
  EXPECT_EQ(rig.top().cursor, 9u);
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.top().page, Page::career_slot(9));
}

// PlayIt is on top, so the handler must answer false and leave the stack alone for other key
// handlers.
TEST(CareerPages, OtherPagesAreNotTheirs) {
  Rig rig;
  EXPECT_FALSE(rig.press({KeyCode::Enter}));
  EXPECT_EQ(rig.menus.stack.size(), 3u);
}

}  // namespace
}  // namespace menu_career_pages_test

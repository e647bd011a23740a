/*
 * Feeds key and pad presses to the menu key handlers and checks what they leave in plain menu and
 * save values, with no app running. The join and credits rigs hold the state a handler works on,
 * and next() begins a new frame of input, so each press builds on what the earlier ones left. The
 * deletion tests call delete_entry directly on a save and look at both its result and the lists
 * that depend on the deleted entry.
 */
#include <optional>
#include <tuple>
#include <vector>

#include "kovo_game/menu/keys/questions.hpp"
#include "kovo_game/tests/menu_keys.hpp"

#include <gtest/gtest.h>

namespace menu_questions_test {
namespace {

using namespace kovo_game::menu;
using engine::GamepadButton;
using engine::KeyCode;
using kovo_game_test::MenuKeys;
using kovo_sim::career::story::CreatedBaller;
using kovo_sim::career::story::CreatedTeam;

// An empty answer means that the question stays open; row_after is checked in every case, with or
// without an answer.
struct QuestionCase {
  std::uint64_t row;
  std::vector<KeyCode> keys;
  std::optional<std::uint64_t> answer;
  std::uint64_t row_after;
};

TEST(QuestionKeys, MovesHoldsAtTheEndsAndAnswers) {
  const std::vector<QuestionCase> cases = {
      {0, {KeyCode::ArrowDown}, std::nullopt, kNo},
      {1, {KeyCode::ArrowDown}, std::nullopt, kNo},  // down from "No" stays
      {0, {KeyCode::ArrowUp}, std::nullopt, kYes},   // up from "Yes" stays
      {1, {KeyCode::KeyW}, std::nullopt, kYes},
      {0, {KeyCode::Enter}, kYes, kYes},
      {1, {KeyCode::Space}, kNo, kNo},
      {0, {KeyCode::Escape}, kNo, kYes},  // back answers "No" whatever the row
      {0, {KeyCode::ArrowUp, KeyCode::ArrowDown, KeyCode::Enter}, kYes, kYes},  // both: no move
      {1, {}, std::nullopt, kNo},
  };
  for (const QuestionCase& c : cases) {
    MenuKeys k;
    // There is no next() between the presses, so all keys of a case fall into one frame. That is
    // how up and down cancel out in the case that presses both.
    for (KeyCode code : c.keys) k.press({code});
    std::uint64_t row = c.row;
    EXPECT_EQ(question_keys(k.input(), row), c.answer) << c.row << " " << c.keys.size();
    EXPECT_EQ(row, c.row_after);
  }
}

TEST(QuestionKeys, APadsBackButtonAnswersNo) {
  MenuKeys k;
  const engine::Entity pad = k.pad();
  k.press(pad, GamepadButton::North);
  // The row stands on "Yes", so the "No" can only come from the button itself.
  std::uint64_t row = kYes;
  EXPECT_EQ(question_keys(k.input(), row), kNo);
}

struct JoinRig {
  MenuKeys keys;
  Menus menus;
  kovo_game::story::Save save;

  JoinRig() {
    menus.stack = {Entry{Page(PageKind::Title), 0}, Entry{Page(PageKind::MainMenu), 0},
                   Entry{Page(PageKind::CityMap), 0}, Entry{Page(PageKind::JoinTeam), 0}};
    // The two created ballers still waiting for a team. join.position counts how far this list has
    // been worked through.
    menus.join.players = {234, 235};
  }
  void press(std::initializer_list<KeyCode> codes) {
    // Begins a new frame first, so a key from the press before is not counted again.
    keys.next().press(codes);
    join_keys(keys.input(), menus, save);
  }
};

TEST(JoinKeys, GridStepsStayInsideAndStepOverTheEmptyCells) {
  struct Case {
    std::uint64_t from;
    KeyCode key;
    std::uint64_t to;
  };
  // The grid is four cells wide, so down adds 4: from 24 to 28, or from 5 to 9. A move that finds
  // no filled cell ahead leaves the cursor where it was.
  const std::vector<Case> cases = {
      {3, KeyCode::ArrowRight, 3},  // column 3 is the last
      {0, KeyCode::ArrowLeft, 0},   {0, KeyCode::ArrowUp, 0},
      {24, KeyCode::ArrowDown, 28},                                 // cell 28 is the last filled one
      {25, KeyCode::ArrowDown, 25},                                 // 29 is empty and nothing lies past it
      {27, KeyCode::ArrowDown, 27}, {28, KeyCode::ArrowRight, 28},  // 29..31 are empty, then the row ends
      {5, KeyCode::ArrowDown, 9},   {9, KeyCode::ArrowLeft, 8},
  };
  for (const Case& c : cases) {
    JoinRig rig;
    rig.menus.join.cursor = c.from;
    // Puts the cursor's own row at the top of the window, as 27 / 4 = 6, so that the case starts
    // from a window that shows the cursor.
    rig.menus.join.first_row = c.from / 4;
    rig.press({c.key});
    EXPECT_EQ(rig.menus.join.cursor, c.to) << c.from;
  }
}

TEST(JoinKeys, TheWindowFollowsTheCursorTwoRowsHigh) {
  JoinRig rig;
  rig.press({KeyCode::ArrowDown});
  EXPECT_EQ(rig.menus.join.cursor, 4u);
  EXPECT_EQ(rig.menus.join.first_row, 0u);
  rig.press({KeyCode::ArrowDown});
  EXPECT_EQ(rig.menus.join.first_row, 1u);  // row 2 lies below the window of rows 0 and 1
  // The first step up goes from cell 8 to cell 4, which is still in the window of rows 1 and 2.
  // The second reaches row 0 and pulls the window up.
  rig.press({KeyCode::ArrowUp});
  rig.press({KeyCode::ArrowUp});
  EXPECT_EQ(rig.menus.join.first_row, 0u);
}

TEST(JoinKeys, NoKeepsThePlayerWaitingAndYesForTheLastGoesBack) {
  JoinRig rig;
  rig.menus.join.cursor = 5;
  rig.press({KeyCode::Escape});  // back on the grid does nothing
  EXPECT_EQ(rig.menus.stack.size(), 4u);
  EXPECT_FALSE(rig.menus.join.question);

  rig.press({KeyCode::Enter});
  ASSERT_EQ(rig.menus.join.question, kNo);  // opens on "No"
  rig.press({KeyCode::Enter});
  EXPECT_FALSE(rig.menus.join.question);
  // A "No" closes the question but does not move on, so the same player is asked about again at
  // the next confirm.
  EXPECT_EQ(rig.menus.join.position, 0u);
  EXPECT_TRUE(rig.save.story.sixth_men.empty());

  rig.press({KeyCode::Enter});
  // The question opens again on "No", so one step up is needed to reach "Yes".
  rig.press({KeyCode::ArrowUp});
  rig.press({KeyCode::Enter});  // "Yes": 234 joins team 5
  EXPECT_EQ(rig.save.story.sixth_man(5), 234);
  EXPECT_TRUE(rig.menus.join.joined);
  EXPECT_EQ(rig.menus.join.position, 1u);
  EXPECT_EQ(rig.menus.stack.size(), 4u);
  EXPECT_FALSE(rig.menus.card_job);

  // Only join_keys runs in this rig, so the test itself fills in the stack the frame started with
  // before the step that leaves the page.
  rig.menus.frame_start_stack = rig.menus.stack;
  // Moves from cell 5 to cell 6, so the second player joins team 6.
  rig.press({KeyCode::ArrowRight});
  rig.press({KeyCode::Enter});
  rig.press({KeyCode::ArrowUp});
  rig.press({KeyCode::Enter});  // the last player: back to the first two pages and a save
  EXPECT_EQ(rig.save.story.sixth_man(6), 235);
  ASSERT_EQ(rig.menus.stack.size(), 2u);
  EXPECT_EQ(rig.menus.top().page.kind, PageKind::MainMenu);
  ASSERT_TRUE(rig.menus.card_job);
  EXPECT_EQ(rig.menus.card_job->kind, job::kSaveChanges);
}

TEST(JoinKeys, ANoticeTakesOnlyItsConfirm) {
  JoinRig rig;
  rig.menus.join.notice = true;
  // The arrow is swallowed while the notice is up, so the cursor stays on cell 0.
  rig.press({KeyCode::ArrowDown});
  EXPECT_EQ(rig.menus.join.cursor, 0u);
  rig.press({KeyCode::Enter});
  EXPECT_FALSE(rig.menus.join.notice);
  EXPECT_FALSE(rig.menus.join.question);  // that confirm opened nothing
}

struct CreditsRig {
  MenuKeys keys;
  Menus menus;
  // Made by keys, which is declared above it. Members are initialized in that order, so this line
  // has to stay below keys.
  engine::Entity pad = keys.pad();
  CreditsRig() {
    menus.stack = {Entry{Page(PageKind::Title), 0}, Entry{Page(PageKind::MainMenu), 0},
                   Entry{Page(PageKind::Options), 0}, Entry{Page(PageKind::Credits), 0}};
  }
};

TEST(CreditsKeys, ThePadsRightFaceButtonStartsRollOneAndNeverGoesBack) {
  CreditsRig rig;
  rig.keys.press(rig.pad, GamepadButton::East);
  credits_keys(rig.keys.input(), rig.menus);
  // The pad's East button and the Enter key both open the roll page, but with different numbers: 1
  // here and 0 for the key below.
  EXPECT_EQ(rig.menus.top().page, Page::credits_roll(1));
  EXPECT_EQ(rig.menus.stack.size(), 5u);

  CreditsRig other;
  other.keys.press({KeyCode::Enter});
  credits_keys(other.keys.input(), other.menus);
  EXPECT_EQ(other.menus.top().page, Page::credits_roll(0));

  CreditsRig back;
  back.keys.press(back.pad, GamepadButton::North);
  credits_keys(back.keys.input(), back.menus);
  EXPECT_EQ(back.menus.top().page.kind, PageKind::Options);
}

TEST(CreditsKeys, TheRollIgnoresKeysUntilItsNineteenthStep) {
  CreditsRig rig;
  rig.menus.stack.push_back(Entry{Page::credits_roll(0), 0});
  credits_keys(rig.keys.press({KeyCode::Enter}).input(), rig.menus);  // no roll yet
  EXPECT_EQ(rig.menus.stack.size(), 5u);
  rig.menus.credits = kovo_game::credits::Roll{};
  // One step short of the limit, so Escape is still ignored; at 19 the same key closes the roll.
  rig.menus.credits->ticks = 18;
  credits_keys(rig.keys.next().press({KeyCode::Escape}).input(), rig.menus);
  EXPECT_EQ(rig.menus.stack.size(), 5u);
  rig.menus.credits->ticks = 19;
  credits_keys(rig.keys.next().press({KeyCode::Escape}).input(), rig.menus);
  EXPECT_EQ(rig.menus.top().page.kind, PageKind::Options);  // both credits pages went
  EXPECT_FALSE(rig.menus.credits);
}

// The slot also gives the baller his player number, 234 plus the slot: slot 0 is 234 and slot 3 is
// 237.
CreatedBaller baller(std::uint8_t slot) {
  CreatedBaller b;
  b.slot = slot;
  b.first_name = "ANA";
  return b;
}

TEST(DeleteEntry, ABallerOnACreatedTeamStaysAndOneOffItGoesWithHisJoin) {
  kovo_game::story::Save save;
  kovo_game::teams::TeamEditing editing;
  save.story.ballers = {baller(0), baller(3)};
  // The roster names 234, the baller in slot 0, and that alone keeps him from being deleted.
  save.story.created_teams.push_back(CreatedTeam{"NEW YORK", "BALLERS", {12, 234, 0, 0, 0}, 29});
  save.story.join_team(4, 237);

  EXPECT_EQ(delete_entry(kDeleteBaller, 0, save, editing), std::nullopt);
  EXPECT_EQ(save.story.ballers.size(), 2u);

  // The second argument is a position in the list, not a slot: position 1 holds the baller of slot
  // 3. The result is his player number, 237, and his place on team 4 is freed as well.
  EXPECT_EQ(delete_entry(kDeleteBaller, 1, save, editing), 237u);
  ASSERT_EQ(save.story.ballers.size(), 1u);
  EXPECT_EQ(save.story.ballers[0].slot, 0);
  EXPECT_EQ(save.story.sixth_man(4), std::nullopt);
  EXPECT_EQ(delete_entry(kDeleteBaller, 5, save, editing), std::nullopt);  // past the list
  EXPECT_FALSE(editing.apply_pending);
}

TEST(DeleteEntry, ACreatedTeamGoesAndTheTeamTableIsRebuilt) {
  kovo_game::story::Save save;
  kovo_game::teams::TeamEditing editing;
  save.story.created_teams = {CreatedTeam{"A", "B", {}, 29}, CreatedTeam{"C", "D", {}, 30}};
  // The result is empty although the team was deleted, so it does not tell whether a deletion took
  // place.
  EXPECT_EQ(delete_entry(kDeleteTeam, 0, save, editing), std::nullopt);
  ASSERT_EQ(save.story.created_teams.size(), 1u);
  EXPECT_EQ(save.story.created_teams[0].city, "C");
  EXPECT_TRUE(editing.apply_pending);
}

TEST(DeleteEntry, TheLeagueUserPassesToTheFirstRemainingUserOrToNobody) {
  kovo_game::story::Save save;
  kovo_game::teams::TeamEditing editing;
  auto& story = save.story;
  ASSERT_TRUE(story.records.add_user("ANA"));
  ASSERT_TRUE(story.records.add_user("BEA"));
  // Gives the remaining user a win count of his own, so the test can see that the wins follow the
  // name when the league passes to him.
  story.records.users[0].league_wins = 7;
  ASSERT_TRUE(story.select_league_user(1));
  ASSERT_TRUE(story.select_school_user(1));

  EXPECT_EQ(delete_entry(kDeleteUser, 1, save, editing), std::nullopt);
  ASSERT_EQ(story.records.users.size(), 1u);
  EXPECT_EQ(story.league_user, "ANA");
  EXPECT_EQ(story.league_wins, 7u);
  EXPECT_EQ(story.school_user, "ANA");

  EXPECT_EQ(delete_entry(kDeleteUser, 0, save, editing), std::nullopt);  // the last user
  EXPECT_TRUE(story.records.users.empty());
  EXPECT_EQ(story.league_user, std::nullopt);
  EXPECT_EQ(story.league_wins, 0u);
  EXPECT_EQ(story.school_user, std::nullopt);
}

TEST(DeleteEntry, AnotherUsersDeletionLeavesTheModesUsersAlone) {
  kovo_game::story::Save save;
  kovo_game::teams::TeamEditing editing;
  auto& story = save.story;
  ASSERT_TRUE(story.records.add_user("ANA"));
  ASSERT_TRUE(story.records.add_user("BEA"));
  ASSERT_TRUE(story.select_league_user(1));
  EXPECT_EQ(delete_entry(kDeleteUser, 0, save, editing), std::nullopt);
  // BEA moves from position 1 to position 0 in the list. The league user is kept by name, so the
  // shift does not change who it is.
  EXPECT_EQ(story.league_user, "BEA");
  EXPECT_EQ(story.school_user, std::nullopt);
  EXPECT_EQ(delete_entry(kDeleteUser, 4, save, editing), std::nullopt);
  EXPECT_EQ(story.records.users.size(), 1u);
}

}  // namespace
}  // namespace menu_questions_test

// The keys of the created-baller pages: the editor's tabs, shoes, buying and leaving, the question
// page, the creation wizard's steps, and opening a baller or a career's star.
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_game/menu/keys/page_keys.hpp"
#include "kovo_game/pages/baller/lists.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "kovo_game/tests/keys_support.hpp"

#include <gtest/gtest.h>

namespace menu_baller_keys_test {
namespace {

using namespace kovo_game::menu;
using engine::GamepadButton;
using engine::KeyCode;
using kovo_assets::db::Player;
using kovo_game::cab_view::CabAsk;
using kovo_sim::career::story::CreatedBaller;

// Each record's last name is its own number, so a test can tell from a loaded baller which record
// it came from. Created ballers use record 234 + slot: with 240 records, slots 0 to 5 have one,
// while slot 7 would need record 241 and has none. Two tests below rely on that gap, so a longer
// table would change what they check.
std::vector<Player> table() {
  std::vector<Player> players(240);
  for (std::size_t i = 0; i < players.size(); ++i) {
    Player& p = players[i];
    p.index = i;
    p.firstName = "Rec";
    p.lastName = std::to_string(i);
    p.heightIn = 76;
    p.weightLb = 210;
    p.shoes = 1;
  }
  return players;
}

// A look whose layout of `screen` has `spots` item spots (and one element of another group).
kovo_game::look::Look look_with(std::int32_t screen, int spots) {
  kovo_game::look::Look look;
  kovo_assets::font::Layout layout;
  layout.class_ = screen;
  for (int i = 0; i < spots; ++i) {
    kovo_assets::font::Element e;
    e.kind = 10;
    e.props[33] = 20;
    layout.elements.push_back(e);
  }
  // This element has the same kind as the spots but group 19. A row count that went by kind alone
  // would find one row too many and work out a different scroll.
  kovo_assets::font::Element other;
  other.kind = 10;
  other.props[33] = 19;
  layout.elements.push_back(other);
  look.layouts.push_back(layout);
  return look;
}

class BallerKeys : public testing::Test {
 protected:
  kovo_game_test::Presses in;
  Menus menus;
  kovo_game::ballers::Editing editing;
  kovo_game::story::Save save;
  kovo_game::typing::Typing typing;
  Message message;
  std::vector<Player> players = table();

  // These three entries are the base of the stack. A test that opens several wizards in a row cuts
  // back to them with resize(3), which drops the wizard and question pages left on top.
  void SetUp() override {
    menus.stack = {Entry{Page(PageKind::Title), 0}, Entry{Page(PageKind::MyTeam), 0},
                   Entry{Page(PageKind::CreateABaller), 0}};
  }
  void editor(const MenuInput& input, const kovo_game::look::Look* look = nullptr) {
    editor_keys(input, menus, editing, save, message, look);
  }
  void answer(const MenuInput& input) { cab_ask_keys(input, menus, editing, save, players, message); }
  // The step comes from the top entry at each call, because the handler itself changes that entry.
  // A wizard page must therefore be on top; while a question is open, answer() takes the keys
  // instead.
  void wizard(const MenuInput& input, const kovo_game::look::Look* look = nullptr) {
    const Page page = menus.top().page;
    wizard_keys(input, menus, editing, save.story, typing, message, look, page.first,
                static_cast<std::uint8_t>(page.second));
  }
  // Fills editing with a new baller for slot 1, then puts the wizard page on top at the wanted
  // step without walking through the earlier ones. A failed ASSERT returns from this helper but
  // not from the calling test, which then runs on without a wizard page.
  void open_wizard(bool female, std::uint64_t step = 0) {
    ASSERT_TRUE(kovo_game::ballers::open_wizard(editing, players, 1, female));
    menus.stack.push_back(Entry{Page::baller_wizard(1, step), 0});
  }
  [[nodiscard]] std::uint64_t step() const { return menus.top().page.second; }
};

// Next from tab 4 wraps to 0, and previous from 0 wraps to 4. For a female baller tab 3 is passed
// over in both directions, so 2 leads to 4 and 4 leads back to 2.
TEST_F(BallerKeys, TabsWrapAndAFemaleBallerSkipsFacialHair) {
  ASSERT_TRUE(open_baller(0, editing, save.story, players, menus));
  EXPECT_EQ(menus.top().page, Page::baller_editor(0));
  menus.editor_tab = 4;
  // An old message is planted here because changing the tab has to clear it.
  message.text = "old";
  editor(in.press({KeyCode::KeyE}));
  EXPECT_EQ(menus.editor_tab, 0u);
  EXPECT_TRUE(message.text.empty());
  editor(in.button({GamepadButton::LeftShoulder}));
  EXPECT_EQ(menus.editor_tab, 4u);
  editing.baller->female = true;
  menus.editor_tab = 2;
  editor(in.press({KeyCode::KeyE}));
  EXPECT_EQ(menus.editor_tab, 4u);
  editor(in.press({KeyCode::KeyQ}));
  EXPECT_EQ(menus.editor_tab, 2u);
}

// The choice moves by table row, not by shoe number. Shoe 10 is in the row just before shoe 2, so
// down from 10 gives 2 and up from 2 gives 10. Adding or taking one from the number would still
// pass at shoe 0 with a clamp, but fail these middle cases.
TEST_F(BallerKeys, ShoesStepThroughTheTableAndStopAtItsEnds) {
  ASSERT_TRUE(open_baller(0, editing, save.story, players, menus));
  menus.editor_tab = 1;
  struct Case {
    std::uint8_t from;
    KeyCode key;
    std::uint8_t want;
  };
  // Rows 1..4 hold shoes 1, 3, 4, 5; row 10 shoe 2; rows 17..19 shoes 16, 18, 19.
  const std::vector<Case> cases = {{19, KeyCode::ArrowDown, 19}, {0, KeyCode::ArrowUp, 0},
                                   {1, KeyCode::ArrowDown, 3},   {10, KeyCode::ArrowDown, 2},
                                   {2, KeyCode::ArrowUp, 10},    {16, KeyCode::ArrowDown, 18},
                                   {5, KeyCode::ArrowLeft, 5},   {5, KeyCode::ArrowRight, 5}};
  for (const Case& c : cases) {
    editing.baller->shoes = c.from;
    editor(in.press({c.key}));
    EXPECT_EQ(editing.baller->shoes, c.want) << "from shoe " << int{c.from};
  }
}

TEST_F(BallerKeys, BuyAsksOnlyForPricedClothesOrShoes) {
  const kovo_game::look::Look look;
  ASSERT_TRUE(open_baller(0, editing, save.story, players, menus));
  // Points are credited under the baller's record number, 234 + slot, so this is slot 0.
  save.story.credit_baller(234, 1000);
  // Hair, facial hair and skills have nothing to buy here, so the key must leave the editor on top
  // even though the baller has points.
  for (std::uint64_t tab : {2u, 3u, 4u}) {
    menus.editor_tab = tab;
    editor(in.press({KeyCode::Space}), &look);
    EXPECT_EQ(menus.top().page.kind, PageKind::BallerEditor);
  }
  menus.editor_tab = 1;
  editing.baller->shoes = 0;  // row 0 costs nothing
  editor(in.press({KeyCode::KeyJ}), &look);
  EXPECT_EQ(menus.top().page.kind, PageKind::BallerEditor);

  editing.baller->shoes = 6;  // row 5: 50 points
  editing.baller->wardrobe[2] = 0;
  editor(in.press({KeyCode::Space}), nullptr);  // no look: nothing
  EXPECT_EQ(menus.top().page.kind, PageKind::BallerEditor);
  editor(in.press({KeyCode::Space}), &look);
  ASSERT_EQ(menus.top().page, Page::baller_ask(0));
  // The question opens on row 1, "No", so a second confirm buys nothing. Buying takes an up press
  // first.
  EXPECT_EQ(menus.top().cursor, 1u);
  ASSERT_TRUE(menus.baller_ask);
  const auto* buy = std::get_if<CabAsk::Buy>(&menus.baller_ask->ask);
  ASSERT_NE(buy, nullptr);
  EXPECT_EQ(buy->price, 50u);
  EXPECT_EQ(buy->item, "Style");
  // "No" only closes; "Yes" buys into the pending spending.
  answer(in.press({KeyCode::Enter}));
  EXPECT_EQ(menus.top().page.kind, PageKind::BallerEditor);
  EXPECT_EQ(editing.items_spent, 0);
  editor(in.press({KeyCode::Space}), &look);
  answer(in.press({KeyCode::ArrowUp}));
  answer(in.press({KeyCode::Escape}));  // back on "Yes" buys nothing either
  EXPECT_EQ(editing.items_spent, 0);
  editor(in.press({KeyCode::Space}), &look);
  answer(in.press({KeyCode::ArrowUp}));
  answer(in.press({KeyCode::Enter}));
  EXPECT_EQ(editing.items_spent, 50);
  // The question page takes its content from this field, so it has to be empty again once the
  // answer is given.
  EXPECT_FALSE(menus.baller_ask);

  // Short of points: the one-row notice, opened on its row.
  editing.baller->shoes = 19;
  // A budget set in editing counts in place of the story's points, so the 1000 credited above do
  // not help and the key brings the notice instead of the purchase question.
  editing.budget = 0;
  editor(in.press({KeyCode::Space}), &look);
  ASSERT_TRUE(menus.baller_ask);
  EXPECT_TRUE(std::holds_alternative<CabAsk::CannotAffordItem>(menus.baller_ask->ask));
  EXPECT_EQ(menus.top().cursor, 0u);
  answer(in.press({KeyCode::ArrowDown}));
  EXPECT_EQ(menus.top().cursor, 0u);
  answer(in.press({KeyCode::Enter}));
  EXPECT_EQ(menus.top().page.kind, PageKind::BallerEditor);
}

// "Yes" commits only if the spending is covered. Otherwise the question closes, the editor stays
// with its baller still loaded, and the message gives the reason. Start opens the same question as
// Enter, and the South button confirms like Enter.
TEST_F(BallerKeys, LeavingCommitsOnYesOrShowsWhyNot) {
  ASSERT_TRUE(open_baller(2, editing, save.story, players, menus));
  editing.budget = 0;
  // With a budget of 0 this leaves -300 points.
  editing.skills_spent = 300;  // overspent
  editor(in.press({KeyCode::Enter}));
  ASSERT_TRUE(menus.baller_ask);
  EXPECT_TRUE(std::holds_alternative<CabAsk::LeaveEdit>(menus.baller_ask->ask));
  EXPECT_EQ(menus.top().cursor, 1u);
  answer(in.press({KeyCode::ArrowUp}));
  answer(in.press({KeyCode::Enter}));
  EXPECT_EQ(menus.top().page.kind, PageKind::BallerEditor);
  EXPECT_EQ(message.text, kovo_game::ballers::kCannotAfford);
  EXPECT_TRUE(editing.baller);

  editing.skills_spent = 0;
  // With no budget set, the points come from the story again. Slot 2 has its points under record
  // 236, and the credit has to be there before the second attempt to leave.
  editing.budget.reset();
  save.story.credit_baller(236, 5000);
  editor(in.button({GamepadButton::Start}));
  answer(in.press({KeyCode::ArrowUp}));
  answer(in.button({GamepadButton::South}));
  EXPECT_EQ(menus.top().page.kind, PageKind::CreateABaller);
  EXPECT_TRUE(message.text.empty());
  ASSERT_EQ(save.story.ballers.size(), 1u);
  EXPECT_EQ(save.story.ballers[0].slot, 2);
  EXPECT_TRUE(menus.card_job);
}

TEST_F(BallerKeys, TheMovesKeyOpensTheMoveEditorWithoutCommitOnLeave) {
  ASSERT_TRUE(open_baller(0, editing, save.story, players, menus));
  // Leftovers from an earlier visit: opening the move editor must put the whole state back to its
  // defaults, not just the scroll.
  menus.moves_state.answer = 0;
  menus.moves_state.list_scroll = 4;
  editor(in.press({KeyCode::KeyO}));
  EXPECT_EQ(menus.top().page, Page::edit_moves(0));
  EXPECT_EQ(menus.moves_state, MovesState{});
  open_moves(menus, true);
  EXPECT_TRUE(menus.moves_state.commit_on_leave);
}

TEST_F(BallerKeys, TheEditorListScrollFollowsTheChoiceInTheLayoutsWindow) {
  // The editor's section screens are numbered 80 + tab, so hair is 82. Two spots make a window of
  // two rows.
  const kovo_game::look::Look look = look_with(82, 2);  // tab 2: hair
  ASSERT_TRUE(open_baller(0, editing, save.story, players, menus));
  menus.editor_tab = 2;
  editing.baller->hair_style = 0xFF;
  for (int i = 0; i < 4; ++i) editor(in.press({KeyCode::ArrowDown}), &look);
  const auto list = kovo_game::cab_view::list(look, *editing.baller, 2, editing.extras);
  // The list must be longer than the window, or nothing would scroll. This also keeps the unsigned
  // size - 2 below from wrapping round.
  ASSERT_GT(list.names.size(), 2u);
  // The choice stays on the window's last row once it has left the first two: choice 3 in a list
  // of six gives min(2, 4) = 2, which shows rows 2 and 3. The choice is read back from the list,
  // so the expected value does not depend on how many styles there are.
  const std::uint64_t want =
      list.current >= 2 ? std::min<std::uint64_t>(list.current - 1, list.names.size() - 2) : 0;
  EXPECT_EQ(menus.editor_scroll, want);
}

// Back at step 0 asks before leaving, and the flag in Leave tells whether the premade browser lies
// under the wizard. With the browser below, "Yes" loads the premade at its cursor again and clears
// the budget and the pending career slot. Without it, the baller is dropped.
TEST_F(BallerKeys, TheLeaveQuestionBacksUpToThePremadeBrowser) {
  menus.stack.push_back(Entry{Page::premade_baller(4), 3});
  open_wizard(false);
  menus.pending_career_slot = 4;
  wizard(in.press({KeyCode::Escape}));
  ASSERT_TRUE(menus.baller_ask);
  EXPECT_EQ(menus.baller_ask->ask, (decltype(menus.baller_ask->ask){CabAsk::Leave{true}}));
  EXPECT_EQ(menus.top().cursor, 1u);
  answer(in.press({KeyCode::ArrowUp}));
  answer(in.press({KeyCode::Enter}));
  EXPECT_EQ(menus.top().page, Page::premade_baller(4));
  ASSERT_TRUE(editing.baller);
  EXPECT_EQ(editing.baller->last_name, "237");  // the premade under the cursor, record 234 + 3
  EXPECT_FALSE(editing.budget);
  EXPECT_FALSE(menus.pending_career_slot);

  // From My Team the same question leaves Create Baller and drops the baller.
  menus.stack.resize(3);
  open_wizard(false);
  wizard(in.button({GamepadButton::East}));
  EXPECT_EQ(menus.baller_ask->ask, (decltype(menus.baller_ask->ask){CabAsk::Leave{false}}));
  answer(in.press({KeyCode::ArrowUp}));
  answer(in.press({KeyCode::Space}));
  EXPECT_EQ(menus.top().page.kind, PageKind::CreateABaller);
  EXPECT_FALSE(editing.baller);
}

// Enter and E go one step on; Escape, Backspace and Q go one back. For a female baller step 3 is
// left out both ways, so 2 leads to 4 and 4 to 2.
TEST_F(BallerKeys, TheWizardWalksItsStepsAndAFemaleBallerSkipsStepThree) {
  struct Case {
    bool female;
    std::uint64_t from;
    KeyCode key;
    std::uint64_t want;
  };
  const std::vector<Case> cases = {{false, 2, KeyCode::Enter, 3},  {false, 3, KeyCode::KeyE, 4},
                                   {false, 4, KeyCode::Escape, 3}, {false, 3, KeyCode::KeyQ, 2},
                                   {true, 2, KeyCode::Enter, 4},   {true, 4, KeyCode::Backspace, 2},
                                   {false, 1, KeyCode::Enter, 2},  {false, 5, KeyCode::Enter, 6},
                                   {false, 8, KeyCode::Escape, 7}, {false, 1, KeyCode::KeyQ, 0}};
  for (const Case& c : cases) {
    menus.stack.resize(3);
    open_wizard(c.female, c.from);
    // The wizard's steps share this scroll with the editor's lists, so a value left from one step
    // would open the next list part-way down.
    menus.editor_scroll = 5;
    wizard(in.press({c.key}));
    EXPECT_EQ(step(), c.want) << "from " << c.from << (c.female ? " female" : " male");
    EXPECT_EQ(menus.editor_scroll, 0u);
  }
  // Confirm with previous goes on; next with previous does nothing; previous at step 0 nothing.
  menus.stack.resize(3);
  open_wizard(false, 2);
  // Confirm wins over previous in the same frame, while next and previous cancel each other out.
  wizard(in.press({KeyCode::Enter, KeyCode::KeyQ}));
  EXPECT_EQ(step(), 3u);
  wizard(in.press({KeyCode::KeyE, KeyCode::KeyQ}));
  EXPECT_EQ(step(), 3u);
  menus.stack.resize(3);
  open_wizard(false, 0);
  // Q at step 0 has no step to go to and asks nothing, unlike Escape, which opens the leave
  // question there.
  wizard(in.press({KeyCode::KeyQ}));
  EXPECT_EQ(step(), 0u);
  EXPECT_FALSE(menus.baller_ask);
}

// Overspending holds the wizard at steps 0 and 4: the notice opens above the wizard page, whose
// step stays as it was. Step 1 lets the same -100 points through.
TEST_F(BallerKeys, GoingOnFromStepsZeroAndFourChecksThePoints) {
  for (std::uint64_t from : {0u, 4u}) {
    menus.stack.resize(3);
    open_wizard(false, from);
    editing.budget = 0;
    editing.skills_spent = 100;
    wizard(in.press({KeyCode::Enter}));
    ASSERT_EQ(menus.top().page, Page::baller_ask(1));
    EXPECT_EQ(menus.stack[menus.stack.size() - 2].page, Page::baller_wizard(1, from));
    EXPECT_EQ(menus.top().cursor, 0u);
    EXPECT_TRUE(std::holds_alternative<CabAsk::CannotAfford>(menus.baller_ask->ask));
  }
  menus.stack.resize(3);
  open_wizard(false, 1);
  editing.budget = 0;
  editing.skills_spent = 100;
  wizard(in.press({KeyCode::Enter}));
  EXPECT_EQ(step(), 2u);
}

// The name step opens its text entry by itself, on a frame without keys. The placeholder "NAME"
// becomes "PLAYER" at that moment, but a name already typed, such as "ZED", is kept when the step
// runs again.
TEST_F(BallerKeys, TheNameStepsOpenTheTextEntry) {
  open_wizard(false, 6);
  ASSERT_EQ(editing.baller->first_name, "NAME");
  wizard(in.idle());
  EXPECT_EQ(typing.kind, 9);
  EXPECT_EQ(editing.baller->first_name, "PLAYER");
  editing.baller->first_name = "ZED";
  typing.kind = kovo_game::typing::kNoEntry;
  wizard(in.idle());
  EXPECT_EQ(editing.baller->first_name, "ZED");
  menus.top().page = Page::baller_wizard(1, 7);
  wizard(in.idle());
  EXPECT_EQ(typing.kind, 10);
}

TEST_F(BallerKeys, TheLastStepAsksOnConfirmAndItsIconsScrollThreeAtATime) {
  open_wizard(false, 8);
  editing.baller->icon = 0;
  for (int i = 0; i < 5; ++i) wizard(in.press({KeyCode::ArrowRight}));
  EXPECT_EQ(editing.baller->icon, 5);
  // Three icons are in view, and the scroll moves only when the choice leaves them. Icon 5 needs
  // scroll 3 (icons 3 to 5). Going left, icons 4 and 3 are still in view, then 2 and 1 pull the
  // scroll down to 1.
  EXPECT_EQ(menus.step8_scroll, 3u);
  for (int i = 0; i < 4; ++i) wizard(in.press({KeyCode::ArrowLeft}));
  EXPECT_EQ(menus.step8_scroll, 1u);
  // Next does not count as a confirm on the last step: E leaves the wizard where it is, and Enter
  // opens the question.
  wizard(in.press({KeyCode::KeyE}));
  EXPECT_EQ(menus.top().page.kind, PageKind::BallerWizard);
  wizard(in.press({KeyCode::Enter}));
  EXPECT_EQ(menus.top().page, Page::baller_wizard_ask(1));
  EXPECT_EQ(menus.top().cursor, 2u);
}

// Slot 7 has no record in the table, so until a baller is stored for it the call must fail and
// leave the stack and editing untouched. A stored baller is enough, even without a record.
TEST_F(BallerKeys, OpeningABallerNeedsAStoredOneOrItsRecord) {
  const Menus before = menus;
  EXPECT_FALSE(open_baller(7, editing, save.story, players, menus));
  EXPECT_EQ(menus.stack, before.stack);
  EXPECT_FALSE(editing.baller);
  CreatedBaller stored;
  stored.slot = 7;
  stored.first_name = "SEVEN";
  save.story.ballers.push_back(stored);
  menus.editor_tab = 3;
  EXPECT_TRUE(open_baller(7, editing, save.story, players, menus));
  EXPECT_EQ(editing.baller->first_name, "SEVEN");
  EXPECT_EQ(menus.top().page, Page::baller_editor(7));
  EXPECT_EQ(menus.editor_tab, 0u);
}

TEST_F(BallerKeys, EditStarOpensTheCareersCreatedBallerOrAsksForACrew) {
  // The star is the first of the crew. Record 12 is no created baller, and 234 in second place
  // does not count.
  save.story.crew = {12, 234};
  edit_star(editing, save.story, players, menus, message);
  EXPECT_EQ(message.text, "Pick your crew first");
  EXPECT_EQ(menus.top().page.kind, PageKind::CreateABaller);
  save.story.crew = {241};  // identity 7, never stored
  edit_star(editing, save.story, players, menus, message);
  EXPECT_EQ(menus.top().page.kind, PageKind::CreateABaller);
  // Cleared so that the last check shows that a successful opening writes no message.
  message.text.clear();
  save.story.crew = {236};
  edit_star(editing, save.story, players, menus, message);
  EXPECT_EQ(menus.top().page, Page::baller_editor(2));
  EXPECT_TRUE(message.text.empty());
}

// A slot is taken by a stored baller or by the star of a stored career, whose record 240 means
// slot 6. That is why 6 stays taken once 7, 8 and 9 are stored and the search goes on to 0. With
// all ten taken there is no slot.
TEST(CareerStarSlot, TakesSixToNineFirstThenZeroToFive) {
  kovo_game::story::Story story;
  EXPECT_EQ(career_star_slot(story), 6);
  kovo_sim::career::story::Career career;
  career.crew = {240, 1, 2};  // a stored career's star is identity 6
  story.careers[3] = career;
  EXPECT_EQ(career_star_slot(story), 7);
  for (std::uint8_t id : {7, 8, 9}) {
    CreatedBaller b;
    b.slot = id;
    story.ballers.push_back(b);
  }
  EXPECT_EQ(career_star_slot(story), 0);
  for (std::uint8_t id : {0, 1, 2, 3, 4, 5}) {
    CreatedBaller b;
    b.slot = id;
    story.ballers.push_back(b);
  }
  EXPECT_EQ(career_star_slot(story), std::nullopt);
}

}  // namespace
}  // namespace menu_baller_keys_test

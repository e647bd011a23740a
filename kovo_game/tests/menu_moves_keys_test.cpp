// The move editor: its rules (standing, replacement lists, placing and buying) and the keys of
// its slot, pick list, question and catalogue pages.
#include <cstdint>
#include <vector>

#include "kovo_game/data/clip.hpp"
#include "kovo_game/menu/keys/page_keys.hpp"
#include "kovo_game/pages/baller/edit_moves.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "kovo_game/tests/keys_support.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace menu_moves_keys_test {
namespace {

using namespace kovo_game::menu;
using engine::GamepadButton;
using engine::KeyCode;
using kovo_game::edit_moves::Standing;
using kovo_sim::career::story::CreatedBaller;
namespace em = kovo_game::edit_moves;

// Moves 0..92 in the groups' ranges: layups 0..9, dunks 10..53, tricks 54..92 with their
// categories; every move costs 100 points. Of the card moves only 41's card (free) and 39's
// (300 reward points) are in the card table.
kovo_game::setup::Disc disc_with_moves() {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  for (std::size_t m = 0; m < 93; ++m) {
    kovo_assets::db::Move move;
    move.index = m;
    move.name = "MOVE" + std::to_string(m);
    move.column2 = m < 10 ? 0 : m <= 53 ? 1 : 2;
    const bool two = (m >= 10 && m <= 25) || (m >= 54 && m <= 67);
    const bool three = (m >= 26 && m <= 48) || (m >= 68 && m <= 83);
    move.column3 = m < 10 || two ? 2 : three ? 3 : 4;
    move.column4 = 100;
    disc.moves.push_back(move);
  }
  kovo_assets::db::Card free_card;
  free_card.id = 58;  // move 41's card, free
  kovo_assets::db::Card priced;
  priced.id = 8;  // move 39's card, 300 reward points
  priced.unlock = 300;
  disc.cards = {free_card, priced};
  return disc;
}

CreatedBaller baller() {
  CreatedBaller b;
  b.slot = 0;
  b.layups = {0, 1, 2, 3, 4, 5};
  b.dunks = {49, 26, 27, 48, 28, 10, 11, 12, 13, 14, 15};
  b.tricks = {89, 68, 69, 70, 71, 54, 55, 56, 57, 58, 59};
  return b;
}

TEST(EditMoves, StandingFollowsCardsStartingMovesAndOwnership) {
  const kovo_game::setup::Disc disc = disc_with_moves();
  kovo_game::story::Story story;
  CreatedBaller b = baller();
  EXPECT_EQ(em::standing(disc, story, b, 41).kind, Standing::Kind::Usable);       // free card record
  EXPECT_EQ(em::standing(disc, story, b, 39).kind, Standing::Kind::Unavailable);  // priced card
  EXPECT_EQ(em::standing(disc, story, b, 8).kind, Standing::Kind::Unavailable);   // no card record
  story.owned_cards = {8};
  EXPECT_EQ(em::standing(disc, story, b, 39).kind, Standing::Kind::Usable);
  b.dunks.clear();
  EXPECT_EQ(em::standing(disc, story, b, 49).kind, Standing::Kind::Usable);  // a starting move
  EXPECT_EQ(em::standing(disc, story, b, 30), (Standing{Standing::Kind::Buyable, 100}));
  b.unlocked_moves = {30};
  EXPECT_EQ(em::standing(disc, story, b, 30).kind, Standing::Kind::Usable);
  EXPECT_EQ(em::standing(disc, story, b, 200).kind, Standing::Kind::Unavailable);
}

TEST(EditMoves, ThePickListPutsLockedMovesLastAndLeavesOutSlottedOnes) {
  const kovo_game::setup::Disc disc = disc_with_moves();
  const kovo_game::story::Story story;
  const CreatedBaller b = baller();
  // Group 1: dunk moves 26..48, of which 26, 27, 28 and 48 are slotted; 39 is locked.
  const std::vector<std::uint8_t> list = em::pick_list(disc, story, b, em::GROUPS[1]);
  EXPECT_EQ(list.size(), 19u);
  EXPECT_EQ(list.front(), 29);
  EXPECT_EQ(list[11], 39);  // the first of the locked card moves
  EXPECT_EQ(list.back(), 47);
  EXPECT_EQ(std::count(list.begin(), list.end(), 26), 0);
  // Group 2 (moves 49..53) with every move slotted somewhere in the dunk list is empty.
  CreatedBaller full = b;
  full.dunks = {49, 50, 51, 52, 53, 10, 11, 12, 13, 14, 15};
  EXPECT_TRUE(em::pick_list(disc, story, full, em::GROUPS[2]).empty());
}

TEST(EditMoves, SelectAsksToBuyWhenThePointsCoverThePriceExactly) {
  const kovo_game::setup::Disc disc = disc_with_moves();
  const kovo_game::story::Story story;
  kovo_game::ballers::Editing editing;
  editing.baller = baller();
  // A budget that leaves exactly the move's price after the baller's own costs.
  editing.budget = 0;
  const auto costs = static_cast<std::uint32_t>(-kovo_game::ballers::points_left(editing, story));
  editing.budget = costs + 100;
  EXPECT_EQ(em::select(disc, story, editing, em::GROUPS[1], 0, 30),
            (em::Ask{em::Ask::Kind::Unlock, 30, 100}));
  editing.budget = costs + 99;
  EXPECT_EQ(em::select(disc, story, editing, em::GROUPS[1], 0, 30), (em::Ask{em::Ask::Kind::Short, 30, 0}));
  EXPECT_FALSE(em::buy(disc, story, editing, em::GROUPS[1], 0, 30));
  editing.budget = costs + 100;
  ASSERT_TRUE(em::buy(disc, story, editing, em::GROUPS[1], 0, 30));
  EXPECT_EQ(editing.moves_spent, 100);
  EXPECT_EQ(editing.baller->dunks[1], 30);
  // The replaced move 26 stays owned; the bought one too when it is replaced in turn.
  EXPECT_TRUE(editing.baller->owns(26));
  EXPECT_EQ(em::select(disc, story, editing, em::GROUPS[1], 0, 26), std::nullopt);
  EXPECT_EQ(em::select(disc, story, editing, em::GROUPS[1], 1, 30), std::nullopt);
  // A move already in the list is refused.
  EXPECT_FALSE(em::assign(disc, editing, em::GROUPS[1], 2, 26));
  EXPECT_EQ(editing.baller->dunks.size(), 11u);
}

TEST(EditMoves, ARefusedPlacingStillLeavesTheListInItsSlotForm) {
  const kovo_game::setup::Disc disc = disc_with_moves();
  // A short dunk list out of slot order, as an old save may hold it.
  const std::vector<std::uint8_t> stored{30, 10};
  const std::vector<std::uint8_t> slotted = kovo_game::clip::native_move_slots(disc, 1, stored);
  ASSERT_NE(slotted, stored);
  struct Case {
    std::uint64_t slot;
    std::uint8_t move;
  };
  // A slot past the group's, and a move the list already holds.
  for (const Case c : {Case{7, 31}, Case{0, 30}}) {
    kovo_game::ballers::Editing editing;
    editing.baller = baller();
    editing.baller->dunks = stored;
    EXPECT_FALSE(em::assign(disc, editing, em::GROUPS[1], c.slot, c.move)) << c.slot;
    EXPECT_EQ(editing.baller->dunks, slotted) << c.slot;
    EXPECT_TRUE(editing.baller->unlocked_moves.empty()) << c.slot;
  }
}

class MovesKeys : public testing::Test {
 protected:
  kovo_game_test::Presses in;
  Menus menus;
  kovo_game::ballers::Editing editing;
  kovo_game::story::Save save;
  kovo_game::setup::Disc disc = disc_with_moves();
  Message message;

  void SetUp() override {
    menus.stack = {Entry{Page(PageKind::Title), 0}, Entry{Page(PageKind::CreateABaller), 0},
                   Entry{Page::baller_editor(0), 0}};
    editing.baller = baller();
    editing.budget = 1000;
    open_moves(menus, false);
  }
  void send(const MenuInput& input) { moves_keys(input, menus, editing, save, disc, message); }
  void key(KeyCode k, int times = 1) {
    for (int i = 0; i < times; ++i) send(in.press({k}));
  }
  [[nodiscard]] const Entry& top() const { return menus.top(); }
};

TEST_F(MovesKeys, GroupsWrapAndTheSlotCursorKeepsToTheGroupsSlots) {
  menus.top().cursor = 2;
  send(in.press({KeyCode::KeyQ}));
  EXPECT_EQ(top().page, Page::edit_moves(6));
  EXPECT_EQ(top().cursor, 0u);
  send(in.button({GamepadButton::RightShoulder}));
  EXPECT_EQ(top().page, Page::edit_moves(0));
  // Group 2 has one slot: up and down do nothing.
  menus.top().page = Page::edit_moves(2);
  key(KeyCode::ArrowDown);
  EXPECT_EQ(top().cursor, 0u);
  // Group 1 has four in the window of three: the fourth slot scrolls into view.
  menus.top().page = Page::edit_moves(1);
  key(KeyCode::ArrowDown, 2);
  EXPECT_EQ(menus.moves_state.slot_scroll, 0u);
  key(KeyCode::ArrowDown, 3);
  EXPECT_EQ(top().cursor, 3u);
  EXPECT_EQ(menus.moves_state.slot_scroll, 1u);
  // Group 0 has six in a window of three.
  menus.top().page = Page::edit_moves(0);
  menus.top().cursor = 0;
  key(KeyCode::ArrowDown, 5);
  EXPECT_EQ(menus.moves_state.slot_scroll, 3u);
  key(KeyCode::KeyO);
  EXPECT_TRUE(menus.moves_state.preview);
  EXPECT_EQ(menus.moves_state.preview_move, 15);  // dunk slot 10
}

TEST_F(MovesKeys, TheBuyQuestionOpensOnNoAndOnlyYesBuys) {
  menus.top().page = Page::edit_moves(1);
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page::move_list(1, 0));
  send(in.button({GamepadButton::Start}));  // Start never selects
  EXPECT_EQ(top().page.kind, PageKind::MoveList);
  key(KeyCode::Enter);  // move 29, 100 points
  ASSERT_EQ(top().page, Page::move_ask(1, 0));
  EXPECT_EQ(top().cursor, 1u);
  EXPECT_EQ(menus.moves_state.answer, 0);
  key(KeyCode::Enter);
  EXPECT_EQ(top().page.kind, PageKind::MoveList);
  EXPECT_EQ(menus.moves_state.answer, MovesState::kNoAnswer);
  key(KeyCode::Enter);
  key(KeyCode::ArrowUp);
  key(KeyCode::Escape);  // back on "Yes"
  EXPECT_EQ(top().page.kind, PageKind::MoveList);
  EXPECT_EQ(editing.moves_spent, 0);
  key(KeyCode::Enter);
  key(KeyCode::ArrowUp);
  key(KeyCode::Enter);
  EXPECT_EQ(top().page, Page::edit_moves(1));
  EXPECT_EQ(editing.moves_spent, 100);
  EXPECT_EQ(editing.baller->dunks[1], 29);
}

TEST_F(MovesKeys, ARefusedMoveShowsTheOneRowNoticeAndAnEmptyListDoesNothing) {
  menus.top().page = Page::edit_moves(1);
  key(KeyCode::Enter);
  key(KeyCode::ArrowDown, 30);  // the last move of the list is the locked 47
  key(KeyCode::Enter);
  ASSERT_EQ(top().page.kind, PageKind::MoveAsk);
  EXPECT_EQ(top().cursor, 0u);
  EXPECT_EQ(menus.moves_state.answer, 2);
  key(KeyCode::ArrowDown);
  EXPECT_EQ(top().cursor, 0u);
  key(KeyCode::Space);
  EXPECT_EQ(top().page.kind, PageKind::MoveList);

  menus.stack.resize(3);
  editing.baller->dunks = {49, 50, 51, 52, 53, 10, 11, 12, 13, 14, 15};
  menus.stack.push_back(Entry{Page::move_list(2, 0), 0});
  key(KeyCode::Enter);
  EXPECT_EQ(top().page, Page::move_list(2, 0));
}

TEST_F(MovesKeys, LeavingFromACareerSlotCommitsAndReturnsBelowTheEditor) {
  save.story.credit_baller(234, 500);
  menus.stack.resize(3);
  open_moves(menus, true);
  key(KeyCode::Backspace);  // does nothing on the slots
  EXPECT_EQ(top().page.kind, PageKind::EditMoves);
  key(KeyCode::Escape);
  EXPECT_EQ(top().page.kind, PageKind::CreateABaller);
  ASSERT_EQ(save.story.ballers.size(), 1u);
  EXPECT_TRUE(menus.card_job);

  // Without commit-on-leave Start only closes the slots.
  menus.stack.push_back(Entry{Page::baller_editor(0), 0});
  editing.baller = baller();
  open_moves(menus, false);
  send(in.button({GamepadButton::Start}));
  EXPECT_EQ(top().page.kind, PageKind::BallerEditor);
}

TEST_F(MovesKeys, WithoutABallerTheEditorPagesClose) {
  editing.baller.reset();
  key(KeyCode::ArrowDown);
  EXPECT_EQ(top().page.kind, PageKind::BallerEditor);
}

TEST_F(MovesKeys, TheCatalogueBrowsesWithoutABaller) {
  editing.baller.reset();
  menus.stack = {Entry{Page(PageKind::Title), 0}, Entry{Page::move_gallery(0), 0}};
  send(in.press({KeyCode::KeyE}));
  ASSERT_EQ(top().page, Page::move_gallery(1));
  key(KeyCode::ArrowDown, 22);
  EXPECT_EQ(top().cursor, 22u);
  EXPECT_EQ(menus.moves_state.list_scroll, 16u);
  key(KeyCode::Enter);  // the last of group 1's catalogue is a card move: 47, no card record
  EXPECT_FALSE(menus.moves_state.preview);
  menus.top().cursor = 0;
  key(KeyCode::Enter);
  EXPECT_TRUE(menus.moves_state.preview);
  EXPECT_EQ(menus.moves_state.preview_move, 26);
  key(KeyCode::Escape);
  EXPECT_EQ(top().page.kind, PageKind::Title);
  EXPECT_EQ(menus.moves_state, MovesState{});
}

}  // namespace
}  // namespace menu_moves_keys_test

// The keys of the reward cards page: the grid's moves over a partly filled last row, tabs, the
// full-size view with its back side, and buying through the question.
#include <cstdint>
#include <vector>

#include "kovo_game/menu/keys/page_keys.hpp"
#include "kovo_game/pages/rewards/rewards_view.hpp"
#include "kovo_game/tests/keys_support.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace menu_rewards_keys_test {
namespace {

using namespace kovo_game::menu;
using engine::GamepadButton;
using engine::KeyCode;
using kovo_assets::db::Card;

Card card(std::int16_t id, std::int16_t kind, std::int16_t price, std::int16_t subject = 0) {
  Card c;
  c.id = id;
  c.group = kind;
  c.column2 = kind == 4 ? 200 : 0;
  c.unlock = price;
  c.column4 = subject;
  return c;
}

class RewardsKeys : public testing::Test {
 protected:
  kovo_game_test::Presses in;
  Menus menus;
  kovo_game::story::Save save;
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::look::Look look;
  Message message;

  void SetUp() override {
    menus.stack = {Entry{Page(PageKind::Title), 0}, Entry{Page(PageKind::MainMenu), 2},
                   Entry{Page(PageKind::Rewards), 0}};
    // Tab 0: ten free cards 1..10 (subjects 0..9); card 11 is kept off the page.
    for (std::int16_t i = 0; i < 10; ++i)
      disc.cards.push_back(card(static_cast<std::int16_t>(i + 1), 0, 0, i));
    disc.cards.push_back(card(11, 0, -1));
    // Tab 1: a locked card for 300, a free one with a back side. Tab 4: development points.
    disc.cards.push_back(card(20, 1, 300, 70));
    disc.cards.push_back(card(21, 1, 0, 20));
    disc.cards.push_back(card(30, 4, 50));
  }
  void send(const MenuInput& input) { rewards_keys(input, menus, save, disc, &look, message); }
  void key(KeyCode k, int times = 1) {
    for (int i = 0; i < times; ++i) send(in.press({k}));
  }
  void at(std::uint64_t card) {
    const std::uint64_t columns = kovo_game::rewards_view::per_row(menus.rewards.tab);
    menus.rewards.first_row = card / columns;
    menus.rewards.row = 0;
    menus.rewards.column = card % columns;
  }
  [[nodiscard]] std::size_t cursor() const { return kovo_game::rewards_view::cursor_index(menus.rewards); }
};

TEST_F(RewardsKeys, DownIntoThePartlyFilledLastRowTakesItsLastCard) {
  struct Case {
    std::uint64_t from;
    KeyCode key;
    std::size_t want;
  };
  const std::vector<Case> cases = {{6, KeyCode::ArrowDown, 9},  {4, KeyCode::ArrowDown, 8},
                                   {8, KeyCode::ArrowDown, 8},  {3, KeyCode::ArrowRight, 4},
                                   {0, KeyCode::ArrowLeft, 0},  {0, KeyCode::ArrowUp, 0},
                                   {9, KeyCode::ArrowRight, 9}, {5, KeyCode::ArrowUp, 1}};
  for (const Case& c : cases) {
    at(c.from);
    key(c.key);
    EXPECT_EQ(cursor(), c.want) << "from " << c.from;
  }
}

TEST_F(RewardsKeys, TheGridKeepsTheCursorInItsTwoRowWindow) {
  key(KeyCode::ArrowDown);
  EXPECT_EQ(menus.rewards.first_row, 0u);
  EXPECT_EQ(menus.rewards.row, 1u);
  key(KeyCode::ArrowDown);
  EXPECT_EQ(menus.rewards.first_row, 1u);
  EXPECT_EQ(menus.rewards.row, 1u);
  EXPECT_EQ(cursor(), 8u);
  key(KeyCode::ArrowUp, 2);
  EXPECT_EQ(menus.rewards.first_row, 0u);
  EXPECT_EQ(menus.rewards.row, 0u);
}

TEST_F(RewardsKeys, ATabChangeReturnsToTheGridAtTheFirstCard) {
  at(6);
  menus.rewards.viewing = false;
  menus.rewards.back = true;
  send(in.press({KeyCode::KeyQ}));
  EXPECT_EQ(menus.rewards.tab, 5u);
  EXPECT_EQ(cursor(), 0u);
  EXPECT_FALSE(menus.rewards.back);
  key(KeyCode::ArrowDown, 5);  // the trophies' info stops at 3
  EXPECT_EQ(menus.rewards.info, 3u);
  send(in.button({GamepadButton::RightShoulder}));
  EXPECT_EQ(menus.rewards.tab, 0u);
  EXPECT_EQ(menus.rewards.info, 0u);
}

TEST_F(RewardsKeys, ConfirmViewsAnOpenCardAndAsksForALockedOne) {
  at(2);
  key(KeyCode::Enter);
  ASSERT_TRUE(menus.rewards.viewing);
  EXPECT_EQ(menus.rewards.card, 2u);
  // Left from the first viewable card wraps to the last; the view turns to the front.
  menus.rewards.back = true;
  menus.rewards.card = 0;
  key(KeyCode::ArrowLeft);
  EXPECT_EQ(menus.rewards.card, 10u);  // cards 1..10 and card 21
  EXPECT_FALSE(menus.rewards.back);
  // Card 21 (kind 1, subject 20) turns to its back; a kind-0 card with subject 0 has none.
  send(in.button({GamepadButton::East}));
  EXPECT_TRUE(menus.rewards.back);
  EXPECT_TRUE(menus.rewards.viewing);
  menus.rewards.card = 0;
  menus.rewards.back = false;
  key(KeyCode::KeyO);
  EXPECT_FALSE(menus.rewards.back);
  key(KeyCode::Escape);
  EXPECT_FALSE(menus.rewards.viewing);

  // Tab 1's locked card asks; without a look nothing happens.
  send(in.press({KeyCode::KeyE}));
  rewards_keys(in.press({KeyCode::Enter}), menus, save, disc, nullptr, message);
  EXPECT_EQ(menus.top().page.kind, PageKind::Rewards);
  key(KeyCode::Enter);
  ASSERT_EQ(menus.top().page.kind, PageKind::RewardAsk);
  ASSERT_TRUE(menus.reward_ask);
  EXPECT_EQ(menus.reward_ask->kind, kovo_game::rewards_view::Ask::Kind::NotEnough);
  key(KeyCode::ArrowDown);
  EXPECT_EQ(menus.top().cursor, 0u);  // the notice has one row
  key(KeyCode::Enter);
  EXPECT_EQ(menus.top().page.kind, PageKind::Rewards);
  EXPECT_FALSE(menus.reward_ask);
}

TEST_F(RewardsKeys, BuyingOnYesStoresAndLeavingAsksForOneSave) {
  save.story.reward_points = 1000;
  send(in.press({KeyCode::KeyE}));
  // "No" and back buy nothing.
  for (KeyCode answer : {KeyCode::Escape, KeyCode::Enter}) {
    key(KeyCode::Enter);
    ASSERT_EQ(menus.top().page.kind, PageKind::RewardAsk);
    ASSERT_EQ(menus.reward_ask->kind, kovo_game::rewards_view::Ask::Kind::Buy);
    EXPECT_EQ(menus.top().cursor, 0u);
    key(KeyCode::ArrowDown);
    EXPECT_EQ(menus.top().cursor, 1u);
    key(answer);
    EXPECT_EQ(menus.top().page.kind, PageKind::Rewards);
    EXPECT_EQ(save.story.reward_points, 1000u);
  }
  key(KeyCode::Enter);
  key(KeyCode::Enter);
  EXPECT_EQ(save.story.reward_points, 700u);
  EXPECT_TRUE(menus.rewards_bought);
  EXPECT_FALSE(menus.card_job);
  // The bought card is owned now: confirm views it (cards 1..10, then 20 and 21 of tab 1).
  key(KeyCode::Enter);
  EXPECT_TRUE(menus.rewards.viewing);
  EXPECT_EQ(menus.rewards.card, 10u);
  key(KeyCode::Enter);
  EXPECT_FALSE(menus.rewards.viewing);
  // The pad's right face button does not leave the grid; Start does.
  send(in.button({GamepadButton::East}));
  EXPECT_EQ(menus.top().page.kind, PageKind::Rewards);
  send(in.button({GamepadButton::Start}));
  EXPECT_EQ(menus.top().page.kind, PageKind::MainMenu);
  EXPECT_TRUE(menus.card_job);
  EXPECT_FALSE(menus.rewards_bought);

  menus.card_job.reset();
  menus.stack.push_back(Entry{Page(PageKind::Rewards), 0});
  key(KeyCode::Escape);
  EXPECT_FALSE(menus.card_job);
}

TEST_F(RewardsKeys, ADevelopmentCardWithNobodyToReceiveItBuysNothing) {
  save.story.reward_points = 1000;
  menus.rewards.tab = 4;
  key(KeyCode::Enter);
  ASSERT_EQ(menus.top().page.kind, PageKind::RewardAsk);
  key(KeyCode::Enter);
  EXPECT_EQ(menus.top().page.kind, PageKind::Rewards);
  EXPECT_EQ(message.text, "Create a baller or start a career first.");
  EXPECT_EQ(save.story.reward_points, 1000u);

  // With a created baller the recipients' question opens with the card's number.
  kovo_sim::career::story::CreatedBaller baller;
  baller.slot = 0;
  save.story.ballers.push_back(baller);
  key(KeyCode::Enter);
  key(KeyCode::Enter);
  EXPECT_EQ(menus.top().page, Page::development_ask(30));

  // Viewing a free development card, confirm asks for the recipient and the card stays in view.
  menus.stack.pop_back();
  disc.cards.push_back(card(31, 4, 0));
  menus.rewards.column = 1;
  key(KeyCode::Enter);
  ASSERT_TRUE(menus.rewards.viewing);
  key(KeyCode::Enter);
  EXPECT_EQ(menus.top().page, Page::development_ask(31));
  EXPECT_TRUE(menus.rewards.viewing);
}

}  // namespace
}  // namespace menu_rewards_keys_test

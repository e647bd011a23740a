/*
 * Exercises the menu model by direct calls, with no window, drawing or frame loop. The tests set
 * up a `Menus` by hand, run one operation on it, then compare its public fields with expected
 * values. The page stack ties them together: its last entry is the page on show, and the entries
 * before it are what lies beneath. The online tests also pass in a match set-up, a disc and a
 * save, because those calls read or write more than the menus themselves.
 */
#include <algorithm>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace menu_pages_test {
namespace {

using namespace kovo_game::menu;

// The cursor takes part in entry comparison, so leaving it out still asserts that it is 0.
Entry at(Page page, std::uint64_t cursor = 0) { return Entry{page, cursor}; }

TEST(MenuPage, KindsCarryTheirDataAndCompareByIt) {
  EXPECT_EQ(Page(PageKind::Options).tag(), 56);
  EXPECT_EQ(Page::credits_roll(1).tag(), 64);
  EXPECT_EQ(Page::choose_team(1), Page::choose_team(1));
  EXPECT_NE(Page::choose_team(0), Page::choose_team(1));
  EXPECT_NE(Page::move_list(2, 1), Page::move_list(2, 3));
  EXPECT_NE(Page::update_team(0), Page::credits_roll(0));
  EXPECT_EQ(Page::update_team(3).byte(), 3);
  // This kind cannot be built from the kind alone; the constructor panics instead of making a page
  // without its data.
  EXPECT_THROW((void)Page(PageKind::City), kovo_base::Panic);
}

TEST(MenuPage, ExactlyTheFourteenQuestionKindsAreDialogs) {
  const std::vector<int> dialogs{8, 10, 12, 14, 22, 28, 32, 35, 36, 39, 40, 44, 45, 58};
  for (int tag = 0; tag < 65; ++tag) {
    Page p;
    // Assigned directly because the constructor panics for some kinds, such as City, which would
    // end the loop early.
    p.kind = static_cast<PageKind>(tag);
    const bool expected = std::find(dialogs.begin(), dialogs.end(), tag) != dialogs.end();
    EXPECT_EQ(p.is_dialog(), expected) << name(p.kind);
  }
}

TEST(MenuStack, UnderDialogIsThePageBeneathAQuestionOnly) {
  Menus m;
  ASSERT_EQ(m.stack, (Stack{at(Page(PageKind::Title))}));
  EXPECT_EQ(under_dialog(m.stack), std::nullopt);
  const Stack options{at(Page(PageKind::Title)), at(Page(PageKind::Options), 3),
                      at(Page(PageKind::OptionsCancelAsk), 1)};
  // The entry beneath comes back whole, with its cursor of 3, not just its page.
  EXPECT_EQ(under_dialog(options), at(Page(PageKind::Options), 3));
  // A question with nothing beneath it yields no entry, unlike an empty stack, which panics.
  EXPECT_EQ(under_dialog(Stack{at(Page(PageKind::OptionsCancelAsk), 1)}), std::nullopt);
  EXPECT_EQ(under_dialog(Stack{at(Page(PageKind::MainMenu)), at(Page(PageKind::Extras))}), std::nullopt);
}

TEST(MenuStack, AnEmptyStackIsABrokenInvariant) {
  Menus m;
  m.stack.clear();
  try {
    (void)m.top();
    // Reached only if `top()` returned normally.
    FAIL();
  } catch (const kovo_base::Panic& e) {
    EXPECT_STREQ(e.what(), "never empty");
  }
  EXPECT_THROW((void)under_dialog(m.stack), kovo_base::Panic);
}

TEST(MenuCardJobs, SaveToCardQueuesTheStackAsTheFrameBegan) {
  Menus m;
  m.stack = {at(Page(PageKind::Title)), at(Page(PageKind::MainMenu), 1), at(Page(PageKind::Options), 4)};
  m.frame_start_stack = m.stack;
  // Makes the two stacks differ, two entries now against three at the frame's start, so the checks
  // below can tell which one each job took.
  m.stack.pop_back();  // this frame's key handling left the options page
  m.card_work(job::kLoad);
  EXPECT_EQ(m.card_job, (CardJob{job::kLoad, m.stack}));
  m.save_to_card();  // replaces the queued job
  // Stops the test before the dereferences below if no job is queued.
  ASSERT_TRUE(m.card_job);
  EXPECT_EQ(m.card_job->kind, job::kSaveChanges);
  EXPECT_EQ(m.card_job->stack, m.frame_start_stack);
}

TEST(MenuOffers, UpdateTeamOfferReplacesTheLastAndOpensStageZero) {
  Menus m;
  m.return_page = Page::tournament(3);  // the results screen's way back, overridden
  m.offer_update(5, {101, 102});
  // Moves the first offer off its starting position, so the comparison below fails if the second
  // offer keeps any of it.
  m.update->position = 2;
  m.offer_update(4, {7});
  EXPECT_EQ(m.update, (UpdateTeam{{7}, 4, 0, std::nullopt, 0}));
  EXPECT_EQ(m.return_page, Page::update_team(0));
}

struct OnlineRig {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::setup::MatchSetup setup;
  kovo_game::story::Save save;
};

TEST(MenuOnline, TeamPickOpensOnTheFirstSidePlayedHere) {
  OnlineRig rig;
  rig.setup.teams = {3, 7};
  Menus m;
  m.stack.push_back(at(Page(PageKind::Matches), 2));
  // Side 1 is the one played here and its team is 7, so the cursor lands on cell 4 + 7 = 11. The
  // Matches page pushed above is dropped: the stack is rebuilt from the title up.
  m.begin_online_pick(OnlineSides{{1}, 0}, rig.setup, rig.disc, rig.save);
  ASSERT_EQ(m.stack.size(), 4u);
  EXPECT_EQ(m.stack[0], at(Page(PageKind::Title)));
  EXPECT_EQ(m.stack[1], at(Page(PageKind::MainMenu)));
  EXPECT_EQ(m.stack[2], at(Page(PageKind::OnlineMenu)));
  // On the away team's cell: four fixed cells, then the disc's teams from 0.
  EXPECT_EQ(m.stack[3], at(Page::choose_team(1), 11));
  EXPECT_EQ(m.team_scroll[1], 1u);
  EXPECT_EQ(m.online_sides, (OnlineSides{{1}, 0}));
}

TEST(MenuOnline, TeamPickWithNoSideHereOpensTheCourtPicker) {
  OnlineRig rig;
  Menus m;
  m.random_court = 4;
  m.begin_online_pick(OnlineSides{{}, 1}, rig.setup, rig.disc, rig.save);
  ASSERT_EQ(m.stack.size(), 4u);
  // On the first court: the rig's disc has no seventh, where the console opened the page.
  ASSERT_LT(rig.disc.courts.size(), 7u);
  EXPECT_EQ(m.stack.back(), at(Page(PageKind::ChooseCourt), 0));
  EXPECT_EQ(m.random_court, std::nullopt);
  // Sides are 0 or 1; a local side of 2 panics.
  EXPECT_THROW(m.begin_online_pick(OnlineSides{{2}, 0}, rig.setup, rig.disc, rig.save), kovo_base::Panic);
}

TEST(MenuOnline, AMirroredChoiceWritesTheSetUpWhole) {
  OnlineRig rig;
  Menus m;
  m.stack.push_back(at(Page::choose_team(0)));
  rig.setup.players[0] = {7, 8, 9};
  // The choice reads as side, team, then players, so side 1 gets team 9.
  m.mirror_side(RemoteChoice{1, 9, {40, 41, 42}}, rig.setup, rig.disc, rig.save.story);
  EXPECT_EQ(rig.setup.teams[1], 9u);
  EXPECT_EQ(rig.setup.players[1], (std::array<std::size_t, 3>{40, 41, 42}));
  EXPECT_EQ(m.stack.back(), at(Page::choose_team(0)));
  EXPECT_EQ(m.pickers, Menus{}.pickers);  // only the set-up changes under another page
  // No old pick stays behind those given.
  m.mirror_side(RemoteChoice{0, 4, {40}}, rig.setup, rig.disc, rig.save.story);
  EXPECT_EQ(rig.setup.players[0], (std::array<std::size_t, 3>{40, 0, 0}));
  // The lobby asks only for sides 0 and 1.
  EXPECT_THROW(m.mirror_side(RemoteChoice{2, 5, {1, 2, 3}}, rig.setup, rig.disc, rig.save.story),
               kovo_base::Panic);
}

// Under ChoosePlayers the side's picker shows the choice: the pool team's tiles with the legends
// the story has not unlocked locked, the picks' tiles, the cursor on the last and the rows
// scrolled to it, done.
TEST(MenuOnline, AMirroredChoiceRebuildsThePickerOnChoosePlayers) {
  OnlineRig rig;
  Menus m;
  m.stack.push_back(at(Page(PageKind::ChoosePlayers)));
  m.mirror_side(RemoteChoice{1, 38, {159, 163, 166}}, rig.setup, rig.disc, rig.save.story);
  // The pickers are indexed opposite to the sides: side 1 fills `pickers[0]` and side 0 fills
  // `pickers[1]`.
  const auto& away = m.pickers[0];
  ASSERT_EQ(away.tiles.size(), 26u);
  EXPECT_EQ(away.tiles[0], kovo_game::choose::Tile::locked(158));
  // Picks are tile positions, not player numbers. With nothing unlocked the tiles run from 158, so
  // 159, 163 and 166 become 1, 5 and 8.
  EXPECT_EQ(away.picks, (std::vector<std::uint64_t>{1, 5, 8}));
  EXPECT_EQ(away.cursor, 8u);
  EXPECT_EQ(away.scroll, 2u);
  EXPECT_TRUE(away.done && away.confirmed);
  EXPECT_TRUE(away.devices.empty());
  EXPECT_EQ(m.pickers[1], kovo_game::choose::Picker{});

  rig.save.story.unlocked_players = {160};
  m.mirror_side(RemoteChoice{0, 38, {160, 158, 159}}, rig.setup, rig.disc, rig.save.story);
  const auto& home = m.pickers[1];
  // Unlocked players come before the locked ones, which shifts the positions: 160 is now tile 0,
  // 158 tile 1 and 159 tile 2.
  EXPECT_EQ(home.tiles[0], kovo_game::choose::Tile::available(160));
  EXPECT_EQ(home.picks, (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(home.cursor, 2u);
  EXPECT_EQ(home.scroll, 0u);
  // A team past the table has no roster: no tiles, no picks.
  m.mirror_side(RemoteChoice{0, 30, {1, 2, 3}}, rig.setup, rig.disc, rig.save.story);
  EXPECT_TRUE(m.pickers[1].tiles.empty());
  EXPECT_TRUE(m.pickers[1].picks.empty());
  EXPECT_EQ(m.pickers[1].cursor, 0u);
}

TEST(MenuOnline, OnlyUnlockedPoolPlayersAreFree) {
  kovo_game::story::Story story;
  story.unlocked_players = {160};
  // The pool runs from 158 to 183 inclusive. 157 and 184 lie just outside it, so they are not
  // locked although the story does not list them.
  EXPECT_FALSE(mirror_locked(story, 157));
  EXPECT_FALSE(mirror_locked(story, 184));
  EXPECT_TRUE(mirror_locked(story, 158));
  EXPECT_TRUE(mirror_locked(story, 183));
  EXPECT_FALSE(mirror_locked(story, 160));
}

TEST(MenuAttract, ResetToTitleClosesQuestionsAndClearsTheEditorsCounters) {
  Menus m;
  EXPECT_FALSE(m.busy());
  m.help_held = true;
  EXPECT_TRUE(m.busy());
  // Cleared so that the next check depends on the open question alone.
  m.help_held = false;
  m.ask_dialog = 1;
  EXPECT_TRUE(m.busy());
  m.stack = {at(Page(PageKind::Title)), at(Page(PageKind::MainMenu), 3)};
  m.help_held = true;
  m.moves_state.answer = 1;
  m.random_court_counter = 17;
  m.reset_to_title();
  EXPECT_FALSE(m.busy());
  EXPECT_EQ(m.stack, (Stack{at(Page(PageKind::Title))}));
  // 255 is the value the reset leaves for no answer, since 0 and 1 could be read as real ones.
  EXPECT_EQ(m.moves_state.answer, 255);
  EXPECT_EQ(m.random_court_counter, 0u);
}

TEST(MenuCheats, EachDeviceKeepsItsOwnEntryInTheOrderFirstSeen) {
  CheatEntries entries;
  const auto pad = kovo_game::controls::Device::of_pad(engine::Entity{3, 1});
  // `of` adds an entry the first time it sees a device and returns a reference to it, so this
  // write persists. Later lookups find the same entry, which keeps the size at 2.
  entries.of(pad).count = 2;
  entries.of(kovo_game::controls::Device::keyboard()).count = 1;
  EXPECT_EQ(entries.of(pad).count, 2);
  ASSERT_EQ(entries.entries.size(), 2u);
  EXPECT_EQ(entries.entries[0].first, pad);
}

}  // namespace
}  // namespace menu_pages_test

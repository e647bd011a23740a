/*
 * Drives the handler for the created-player, team, game-data, extras and settings pages one key
 * press at a time and checks the page stack and the data it changes. Every press goes through the
 * rig, which builds a fresh input frame and passes the handler the whole menu state by way of its
 * members. Tests put pages on the stack themselves, and the order matters, because leaving a page
 * uncovers the one pushed before it. Changes to the save are checked together with card_job, which
 * marks that a card write is wanted.
 */
#include <optional>
#include <string>
#include <vector>

#include "kovo_game/menu/flows/save_data.hpp"
#include "kovo_game/menu/keys/my_team_pages.hpp"
#include "kovo_game/tests/menu_keys.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace menu_my_team_pages_test {
namespace {

using namespace kovo_game::menu;
using engine::KeyCode;
using kovo_game_test::MenuKeys;
using kovo_sim::career::story::CreatedBaller;
using kovo_sim::career::story::CreatedTeam;

// Holds everything the handler takes, so state carries over from one press to the next. A test
// that needs a clean start makes a second Rig.
struct Rig {
  MenuKeys keys;
  Menus menus;
  kovo_game::story::Save save;
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::setup::MatchSetup setup;
  kovo_game::options::Options options;
  kovo_game::pads::PadSettings pads;
  kovo_game::ballers::Editing editing;
  kovo_game::teams::TeamEditing teams;
  kovo_game::typing::Typing typing;
  Message message;
  kovo_game::audio::AudioSettings volumes;

  // Two pages lie at the bottom so that a page opened by a test can close and still leave a known
  // page, MainMenu, on top.
  Rig() { menus.stack = {Entry{Page(PageKind::Title), 0}, Entry{Page(PageKind::MainMenu), 0}}; }

  void open(Page page, std::uint64_t cursor) { menus.stack.push_back(Entry{page, cursor}); }
  // next() releases the keys of the previous frame first; without it a second Enter in a row would
  // not count as a new press.
  bool press(std::initializer_list<KeyCode> codes) {
    keys.next().press(codes);
    return my_team_pages(keys.input(), menus, save, disc, setup, options, pads, editing, teams, typing,
                         message, volumes);
  }
  // Returns a copy for checking. To move the cursor, tests write through menus.top() instead.
  Entry top() const { return menus.top(); }
};

CreatedTeam team(std::string city, std::string name, std::array<std::uint16_t, 5> roster = {}) {
  return CreatedTeam{std::move(city), std::move(name), roster, 29};
}

TEST(MyTeamPages, CreateABallerRestsOnRowsSixToNineWhereConfirmDoesNothing) {
  Rig rig;
  rig.open(Page(PageKind::CreateABaller), 5);
  rig.press({KeyCode::ArrowDown});
  EXPECT_EQ(rig.top().cursor, 6u);
  rig.menus.top().cursor = 9;
  rig.press({KeyCode::ArrowDown});
  // Row 9 is the last one and the cursor stops there; it does not wrap, just as Up stays on row 0
  // below.
  EXPECT_EQ(rig.top().cursor, 9u);
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.top().page.kind, PageKind::CreateABaller);
  rig.menus.top().cursor = 0;
  rig.press({KeyCode::ArrowUp});
  EXPECT_EQ(rig.top().cursor, 0u);
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.top().page, Page::baller_slot(0));
}

TEST(MyTeamPages, BallerSlotOpensTheWizardThePremadesOrTheEditor) {
  Rig rig;
  for (std::uint16_t p = 0; p < 240; ++p) {
    kovo_assets::db::Player player;
    player.index = p;
    rig.disc.players.push_back(player);
  }
  rig.save.story.ballers.push_back(CreatedBaller{});
  // The only stored baller sits at index 0 of the list but in slot 1, so the page has to look him
  // up by slot and not by position.
  rig.save.story.ballers[0].slot = 1;
  rig.menus.pending_career_slot = 4;
  rig.open(Page::baller_slot(0), 0);
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.top().page, Page::baller_wizard(0, 0));
  EXPECT_TRUE(rig.editing.baller);
  // Opening the wizard from this page drops a career slot left pending from elsewhere.
  EXPECT_FALSE(rig.menus.pending_career_slot);

  // Clears the baller made by the wizard step, so the next check proves that the premade row
  // creates one itself.
  rig.editing = {};
  rig.open(Page::baller_slot(0), 2);
  rig.press({KeyCode::Enter});
  EXPECT_TRUE(rig.editing.baller);
  EXPECT_TRUE(rig.menus.premade_for_my_team);
  EXPECT_EQ(rig.top().page, Page::premade_baller(0));

  // A stored baller's "Edit Moves": the editor, then the moves over it.
  rig.open(Page::baller_slot(1), 1);
  rig.press({KeyCode::Enter});
  // Two pages are pushed at once, so that closing the moves leads back to the baller's editor.
  EXPECT_EQ(rig.menus.stack[rig.menus.stack.size() - 2].page.kind, PageKind::BallerEditor);
  EXPECT_EQ(rig.top().page, Page::edit_moves(0));
}

TEST(MyTeamPages, CreatedTeamsWithTenTeamsPopsOnTheCreateRow) {
  Rig rig;
  for (int i = 0; i < 10; ++i) rig.save.story.created_teams.push_back(team("C" + std::to_string(i), "N"));
  // The create row comes right after the teams, so its index equals their count: 10 here, and 1 in
  // the rig with a single team.
  rig.open(Page(PageKind::CreatedTeams), 10);
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.top().page.kind, PageKind::MainMenu);
  // At the limit the page closes without starting a team, so no half-made one is left in the
  // editing state.
  EXPECT_FALSE(rig.teams.team);

  Rig fewer;
  fewer.save.story.created_teams.push_back(team("A", "B"));
  fewer.open(Page(PageKind::CreatedTeams), 1);
  fewer.menus.team_picks = {1, 2};
  fewer.press({KeyCode::Enter});
  EXPECT_EQ(fewer.top().page.kind, PageKind::TeamWizard);
  ASSERT_TRUE(fewer.teams.team);
  // A new team gets the index it will have once stored, which is the current count.
  EXPECT_EQ(fewer.teams.slot, 1u);
  EXPECT_TRUE(fewer.menus.team_picks.empty());  // the wizard starts afresh

  // Uncovers the team list again. The slot left at 1 by the wizard must then be overwritten when
  // row 0 opens stored team 0.
  fewer.menus.stack.pop_back();
  fewer.menus.top().cursor = 0;
  fewer.press({KeyCode::Enter});
  EXPECT_EQ(fewer.top().page, Page::team_editor(0));
  EXPECT_EQ(fewer.teams.team->city, "A");
  EXPECT_EQ(fewer.teams.slot, 0u);
}

TEST(MyTeamPages, TeamEditorRowNineRemovesOnlyAStoredTeam) {
  Rig rig;
  rig.save.story.created_teams = {team("A", "B"), team("C", "D")};
  rig.teams.team = team("E", "F");
  rig.teams.slot = 2;
  rig.open(Page(PageKind::CreatedTeams), 2);
  rig.open(Page::team_editor(2), 9);  // not stored yet: its index is the count
  rig.press({KeyCode::Enter});
  // Dropping an unstored team only clears the editing state; the save is unchanged, so nothing is
  // queued for the card.
  EXPECT_EQ(rig.save.story.created_teams.size(), 2u);
  EXPECT_FALSE(rig.teams.team);
  EXPECT_FALSE(rig.teams.apply_pending);
  EXPECT_FALSE(rig.menus.card_job);
  EXPECT_EQ(rig.top().page.kind, PageKind::CreatedTeams);

  rig.teams.team = team("A", "B");
  rig.open(Page::team_editor(0), 9);
  rig.press({KeyCode::Enter});
  ASSERT_EQ(rig.save.story.created_teams.size(), 1u);
  // The second team moves down to index 0, so indexes held from before a removal no longer fit.
  EXPECT_EQ(rig.save.story.created_teams[0].city, "C");
  EXPECT_TRUE(rig.teams.apply_pending);
  EXPECT_TRUE(rig.menus.card_job);  // the removal goes onto the card
  EXPECT_EQ(rig.message.text, "Team deleted");
  EXPECT_EQ(rig.top().page.kind, PageKind::CreatedTeams);
}

TEST(MyTeamPages, TeamEditorTypesStoresAndPicksThroughTheTeamModel) {
  Rig rig;
  rig.disc.players.resize(12);  // league players 0..11
  for (std::size_t p = 0; p < rig.disc.players.size(); ++p) rig.disc.players[p].index = p;
  for (int i = 0; i < 10; ++i) rig.save.story.created_teams.push_back(team("C" + std::to_string(i), "N"));
  rig.teams.team = team("A", "B", {0, 9, 1, 2, 3});
  rig.teams.slot = 10;  // an eleventh team
  rig.open(Page(PageKind::CreatedTeams), 0);
  rig.open(Page::team_editor(10), 1);
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.typing.kind, 3);
  // Roster rows start at 3, so row 4 is slot 1. The chooser opens on the player already in that
  // slot, and pick_slot remembers where the choice goes.
  rig.menus.top().cursor = 4;  // roster slot 1, now player 9
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.top().page.kind, PageKind::ChooseAPlayer);
  EXPECT_EQ(rig.top().cursor, 9u);
  EXPECT_EQ(rig.teams.pick_slot, 1u);
  rig.menus.top().cursor = 7;
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.teams.team->roster, (std::array<std::uint16_t, 5>{0, 7, 1, 2, 3}));
  EXPECT_EQ(rig.top().page.kind, PageKind::TeamEditor);

  rig.menus.top().cursor = 3;  // right on slot 0 passes over the players who hold a slot
  rig.press({KeyCode::ArrowRight});
  // The roster is now 0, 7, 1, 2, 3. Stepping right from 0 skips 1, 2 and 3, which are taken, and
  // lands on 4.
  EXPECT_EQ(rig.teams.team->roster[0], 4u);

  rig.menus.top().cursor = 8;
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.message.text, "There are already 10 existing Created Teams.");
  EXPECT_EQ(rig.top().page.kind, PageKind::TeamEditor);
  // A refused save keeps the edited team and its page, so the player's work is not lost.
  EXPECT_TRUE(rig.teams.team);
  EXPECT_FALSE(rig.teams.apply_pending);
  EXPECT_FALSE(rig.menus.card_job);
  // With nine teams stored, slot 9 is the next free index and the same key press now appends the
  // team.
  rig.save.story.created_teams.pop_back();
  rig.teams.slot = 9;
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.message.text, "Team saved");
  EXPECT_EQ(rig.top().page.kind, PageKind::CreatedTeams);
  EXPECT_FALSE(rig.teams.team);
  EXPECT_TRUE(rig.teams.apply_pending);
  EXPECT_TRUE(rig.menus.card_job);  // and the stored team onto the card
  ASSERT_EQ(rig.save.story.created_teams.size(), 10u);
  EXPECT_EQ(rig.save.story.created_teams[9].city, "A");
}

TEST(MyTeamPages, DeletingABallerOnACreatedTeamNamesTheTeamsAndDeletesNothing) {
  Rig rig;
  CreatedBaller b;
  b.slot = 2;
  b.first_name = "ANA";
  b.last_name = "ROCHA";
  rig.save.story.ballers = {b};
  // A created baller's player number is 234 plus his slot, so slot 2 appears in a roster as 236.
  // The second team does not hold him and must not be named.
  rig.save.story.created_teams = {team("NEW YORK", "BALLERS", {236, 0, 0, 0, 0}), team("X", "Y")};
  // Row 4 opens list 2; the tests below likewise lay lists 0 and 1 over rows 2 and 3.
  rig.open(Page(PageKind::GameData), 4);
  rig.press({KeyCode::Enter});
  ASSERT_EQ(rig.top().page, Page::delete_list(2));
  rig.press({KeyCode::Enter});
  ASSERT_EQ(rig.top().page.kind, PageKind::DeleteAsk);
  EXPECT_EQ(rig.top().cursor, 1u);  // on "No"
  ASSERT_TRUE(rig.menus.delete_ask);
  // The pointer looks into menus.delete_ask, so it must be used before the answer further down
  // clears that question.
  const auto* on = std::get_if<kovo_game::game_data::Ask::OnTeam>(&rig.menus.delete_ask->question);
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(on->name, "ANA ROCHA");
  EXPECT_EQ(on->teams, std::vector<std::string>{"NEW YORK BALLERS"});

  rig.press({KeyCode::ArrowUp});
  EXPECT_EQ(rig.top().cursor, 0u);
  rig.press({KeyCode::Enter});  // agreeing reaches the deletion, which keeps him
  EXPECT_EQ(rig.save.story.ballers.size(), 1u);
  EXPECT_FALSE(rig.menus.restore_player);
  EXPECT_FALSE(rig.menus.delete_ask);
  // After an answer of yes the list closes as well and GameData is on top, whereas "No" goes back
  // to the list.
  EXPECT_EQ(rig.top().page.kind, PageKind::GameData);
}

TEST(MyTeamPages, AgreeingToDeleteAUserDeletesAndQueuesTheSave) {
  Rig rig;
  ASSERT_TRUE(rig.save.story.records.add_user("ANA"));
  ASSERT_TRUE(rig.save.story.records.add_user("BEA"));
  rig.open(Page(PageKind::GameData), 2);
  // Row 1 is BEA, and the cursor is still there after each refused question, so the final yes
  // removes her and not ANA.
  rig.open(Page::delete_list(0), 1);
  rig.press({KeyCode::Enter});
  ASSERT_EQ(rig.top().page.kind, PageKind::DeleteAsk);
  rig.press({KeyCode::Enter});  // "No": back to the list, nothing gone
  EXPECT_EQ(rig.top().page, Page::delete_list(0));
  EXPECT_EQ(rig.save.story.records.users.size(), 2u);

  rig.press({KeyCode::Enter});
  rig.press({KeyCode::Escape});  // back drops the question
  EXPECT_EQ(rig.top().page, Page::delete_list(0));
  EXPECT_FALSE(rig.menus.delete_ask);

  rig.press({KeyCode::Enter});
  rig.press({KeyCode::ArrowUp});
  rig.press({KeyCode::Enter});
  ASSERT_EQ(rig.save.story.records.users.size(), 1u);
  EXPECT_EQ(rig.save.story.records.users[0].name, "ANA");
  EXPECT_TRUE(rig.menus.game_data_stored);
  ASSERT_TRUE(rig.menus.card_job);
  EXPECT_EQ(rig.menus.card_job->kind, job::kSaveAfterDelete);
  EXPECT_EQ(rig.top().page.kind, PageKind::GameData);

  rig.menus.top().cursor = 5;  // "Exit" with the stored flag: the save dialog
  // Clears the job queued by the deletion, so the one found after "Exit" must be new.
  rig.menus.card_job.reset();
  rig.press({KeyCode::Enter});
  EXPECT_FALSE(rig.menus.game_data_stored);
  EXPECT_TRUE(rig.menus.card_job);
  EXPECT_EQ(rig.top().page.kind, PageKind::MainMenu);
}

TEST(MyTeamPages, AListRowPastTheEntriesPops) {
  Rig rig;
  rig.open(Page(PageKind::GameData), 3);
  rig.open(Page::delete_list(1), 0);
  // The save holds no entries, so even row 0 is past the end of the list.
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.top().page.kind, PageKind::GameData);
}

// The queue is a start and a length into kFilmRoom, not a list of names. Expanding it lets the
// cases compare names; no queue gives an empty result.
std::vector<std::string_view> queued(const Menus& menus) {
  std::vector<std::string_view> names;
  if (!menus.movie_queue) return names;
  for (std::uint64_t i = 0; i < menus.movie_queue->length; ++i)
    names.push_back(kFilmRoom.at(menus.movie_queue->start + i));
  return names;
}

TEST(MyTeamPages, TheExtrasPagesQueueTheirMovies) {
  struct Case {
    Page page;
    std::uint64_t row;
    std::vector<std::string_view> movies;
  };
  // On WhatsNew row 0 queues all four movies in a row, while a later row queues one: row 3 gives
  // the third, xmt0026.
  const std::vector<Case> cases = {
      {Page(PageKind::WhatsNew), 0, {"xmt0024.nfx", "xmt0025.nfx", "xmt0026.nfx", "xmt0027.nfx"}},
      {Page(PageKind::WhatsNew), 3, {"xmt0026.nfx"}},
      {Page(PageKind::Extras), 3, {"xmt0018.nfx"}},
      {Page(PageKind::Extras), 4, {"xmt0023.nfx"}},
      {Page(PageKind::Spotlight), 0, {"xmt0022.nfx"}},
      {Page(PageKind::Spotlight), 1, {"xmt0021.nfx"}},
  };
  for (const Case& c : cases) {
    // A new rig for each case keeps a queue left by the previous one from passing the check.
    Rig rig;
    rig.open(c.page, c.row);
    rig.press({KeyCode::Enter});
    EXPECT_EQ(queued(rig.menus), c.movies) << kovo_game::menu::name(c.page.kind) << " " << c.row;
    EXPECT_EQ(rig.top().page, c.page);
  }
  Rig rig;
  rig.open(Page(PageKind::Extras), 1);
  // A leftover scroll value, so the comparison below shows that opening the catalogue resets the
  // moves state.
  rig.menus.moves_state.slot_scroll = 4;
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.top().page, Page::move_gallery(0));
  EXPECT_EQ(rig.menus.moves_state, MovesState{});
}

TEST(MyTeamPages, ControllerLayoutWrapsThePlayerAndStepsTheLayout) {
  Rig rig;
  rig.open(Page(PageKind::ControllerLayout), 0);
  rig.menus.layout_player = 3;
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.menus.layout_player, 0u);
  rig.press({KeyCode::ArrowLeft});
  EXPECT_EQ(rig.menus.layout_player, 3u);
  rig.menus.top().cursor = 1;
  rig.press({KeyCode::ArrowLeft});
  // The byte that changes is the shown player's own: layout_player is 3 after the wrap, so
  // bytes[3] is stepped.
  EXPECT_EQ(rig.options.bytes[3], 2);
  rig.menus.top().cursor = 2;
  rig.press({KeyCode::ArrowRight});
  EXPECT_EQ(rig.menus.layout_focus, 1);
  rig.menus.top().cursor = 3;
  rig.press({KeyCode::Enter});
  EXPECT_FALSE(rig.pads.vibration);
  rig.menus.top().cursor = 4;
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.top().page.kind, PageKind::MainMenu);
  EXPECT_TRUE(rig.menus.card_job);
}

TEST(MyTeamPages, PcSettingsWatchRowHandsBothSidesToTheComputer) {
  Rig rig;
  rig.menus.online_setup = true;
  // A seated person is needed to show that the watch row empties the seats as well as setting
  // computer_only.
  rig.setup.seats.push_back(kovo_game::controls::Person{});
  rig.open(Page(PageKind::PcSettings), 5);
  rig.press({KeyCode::Enter});
  EXPECT_FALSE(rig.menus.online_setup);
  EXPECT_TRUE(rig.setup.seats.empty());
  EXPECT_TRUE(rig.setup.computer_only);
  EXPECT_EQ(rig.top().page, Page::choose_team(0));
  rig.menus.stack.pop_back();
  rig.menus.top().cursor = 7;
  // Set just before leaving, so the stored record has to come from the live volumes and not from
  // an earlier copy.
  rig.volumes = {4, 5, 6};
  rig.press({KeyCode::Enter});
  // The live settings are kept in the story's record.
  ASSERT_TRUE(rig.save.story.settings);
  EXPECT_EQ(*rig.save.story.settings,
            saved_settings(rig.options, rig.volumes, rig.pads, rig.setup.rules.difficulty));
  EXPECT_EQ(rig.top().page.kind, PageKind::MainMenu);
}

TEST(MyTeamPages, DevelopmentAskPaysOrRefuses) {
  Rig rig;
  kovo_assets::db::Card card;
  card.id = 40;
  card.group = 4;
  card.column2 = 250;
  card.unlock = 100;
  rig.disc.cards = {card};
  // Players 0 to 235 are needed because the baller in slot 1 is number 234 + 1 = 235, whose name
  // the message reads.
  for (std::size_t i = 0; i < 236; ++i) {
    kovo_assets::db::Player p;
    p.index = i;
    p.firstName = "P" + std::to_string(i);
    rig.disc.players.push_back(p);
  }
  CreatedBaller b;
  b.slot = 1;
  rig.save.story.ballers = {b};
  rig.open(Page(PageKind::Rewards), 0);
  rig.open(Page::development_ask(40), 0);
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.message.text, "Not enough Reward Points.");
  // The question closes after a refusal too, so Rewards is on top and the second question can be
  // laid over it.
  EXPECT_EQ(rig.top().page.kind, PageKind::Rewards);

  rig.save.story.reward_points = 150;
  rig.open(Page::development_ask(40), 0);
  rig.press({KeyCode::Enter});
  EXPECT_EQ(rig.message.text, "+250 DP for P235");
  // The card costs its unlock value, 150 - 100 = 50, and pays out column2, the 250 shown in the
  // message.
  EXPECT_EQ(rig.save.story.reward_points, 50u);
  EXPECT_TRUE(rig.menus.rewards_bought);
}

}  // namespace
}  // namespace menu_my_team_pages_test

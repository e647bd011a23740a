/*
 * Checks the texts each menu page lists and the user columns shown while sides and names are
 * chosen. A Rig holds the state the menus read (disc, save, match setup, options, editors, online
 * form); a test changes that state, asks for a page's labels and compares them whole, by row or by
 * count. Nothing is cached between calls, so one test can step a page through several states. The
 * MenuColumns tests work differently: user_columns is given no page, so they first push one on the
 * menu stack.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/menu/stack/items.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace menu_items_test {
namespace {

using namespace kovo_game::menu;
using kovo_game_test::plain;
using K = PageKind;
using Labels = std::vector<std::string>;
using kovo_game::controls::Device;
using kovo_game::users::Column;

// Owns everything an ItemSources refers to. Tests change the fields directly, and the next call of
// of() sees the change.
struct Rig {
  Menus menus;
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::setup::MatchSetup setup;
  kovo_game::story::Save save;
  kovo_game::options::Options options;
  kovo_game::audio::AudioSettings volumes;
  bool vibration = true;
  kovo_game::ballers::Editing editing;
  kovo_game::teams::TeamEditing team_editing;
  std::optional<kovo_game::online::OnlineForm> form;

  Labels of(const Page& page) {
    // The sources are gathered anew on each call. The two editors are always passed, even with
    // nothing under edit, while a missing form is passed as a null pointer.
    return items(page, ItemSources{menus, disc, setup, save, options, volumes, vibration, &editing,
                                   &team_editing, form ? &*form : nullptr});
  }
  // Keeps seats and user_names the same length: entry i of both belongs to seat i, and a seat
  // without a name still takes a nullopt entry.
  void seat(Device device, std::size_t side, std::optional<std::string> name = std::nullopt) {
    setup.seats.push_back({device, side});
    setup.user_names.push_back(std::move(name));
  }
  void user(std::string name) {
    kovo_sim::career::records::User u;
    u.name = std::move(name);
    save.story.records.users.push_back(u);
  }
};

TEST(MenuItems, FixedPagesListTheirLabels) {
  Rig rig;
  const std::vector<std::pair<K, Labels>> cases{
      {K::Title, {"Press Start"}},
      {K::MainMenu, {"Play It", "My Team", "Rewards", "Options", "High Scores", "Inside Vexo. 2"}},
      {K::PlayIt, {"Pick Up Game", "League Challenge", "Ru D Uverid", "Kovo School"}},
      {K::Difficulty, {"Legendary", "Mad Game", "Got Game"}},
      {K::ChooseSides, {""}},
      {K::CourtConfirm, {"Play Game", "My Rules"}},
      {K::RulesCancelAsk, {"Yes", "No"}},
      {K::CityMap, {"New York", "Chicago", "Philly", "Seattle", "Oakland", "Los Angeles"}},
      {K::GameData, {"Save", "Load", "Delete Name", "Delete Created Team", "Delete Created Baller", "Exit"}},
      {K::Spotlight, {"New York City", "Vexo. 2"}},
      {K::ChoosePlayers, {}},
      {K::HighScores, {}},
  };
  // The page's name is printed on a mismatch, as the line number alone would not tell which case
  // of the table failed.
  for (const auto& [kind, labels] : cases) EXPECT_EQ(rig.of(plain(kind)), labels) << name(kind);
  EXPECT_EQ(rig.of(Page::premade_ask(0)), (Labels{"YES", "EDIT", "CANCEL"}));
}

TEST(MenuItems, NameEntryHasARowPerSeatAndAtLeastOne) {
  Rig rig;
  EXPECT_EQ(rig.of(plain(K::EnterNames)), Labels{""});
  // Rows follow seats, not devices: three seats on the one keyboard still make three rows.
  for (int i = 0; i < 3; ++i) rig.seat(Device::keyboard(), 0);
  EXPECT_EQ(rig.of(plain(K::EnterNames)).size(), 3u);
}

TEST(MenuItems, CourtRowsPadTheNameToTwentyCharacters) {
  Rig rig;
  // Nine courts fill rows 0 to 8; with two blank rows and "Random Select" that makes the 12 rows
  // expected below.
  for (int i = 0; i < 9; ++i) {
    kovo_assets::db::Court c;
    c.name = i == 0 ? "Caf\xc3\xa9 Park" : "Court " + std::to_string(i);
    c.label = "Line " + std::to_string(i);
    rig.disc.courts.push_back(c);
  }
  const Labels rows = rig.of(plain(K::ChooseCourt));
  ASSERT_EQ(rows.size(), 12u);
  // Padding counts characters, not bytes: 20 - 9 = 11 spaces, then one more before the label.
  // Counting the 10 bytes would leave the column one short.
  EXPECT_EQ(rows[0], "Caf\xc3\xa9 Park" + std::string(11, ' ') + " Line 0");  // 9 characters, 10 bytes
  // "Court 8" has 7 characters, so 13 spaces bring it to 20.
  EXPECT_EQ(rows[8], "Court 8" + std::string(13, ' ') + " Line 8");
  EXPECT_EQ(rows[9], "");
  EXPECT_EQ(rows[10], "");
  EXPECT_EQ(rows[11], "Random Select");
}

TEST(MenuItems, DeletionListsNameUsersTeamsAndNumberedBallers) {
  Rig rig;
  kovo_sim::career::story::CreatedBaller ann;
  ann.slot = 0;
  ann.first_name = "Ann";
  ann.last_name = "Lee";
  kovo_sim::career::story::CreatedBaller bo;
  bo.slot = 1;
  bo.first_name = "Bo";
  // A last name of blanks only is dropped together with its separator, so the row ends right after
  // "Bo".
  bo.last_name = "  ";
  rig.save.story.ballers = {ann, bo};
  EXPECT_EQ(rig.of(Page::delete_list(2)), (Labels{"1.  Ann Lee", "2.  Bo"}));
  // The number given to delete_list picks the kind: 0 for users, 1 for created teams, 2 for
  // created ballers.
  rig.user("AMY");
  EXPECT_EQ(rig.of(Page::delete_list(0)), Labels{"AMY"});
  rig.save.story.created_teams.push_back({"Rome", "Lions", {}, 29});
  EXPECT_EQ(rig.of(Page::delete_list(1)), Labels{"Rome Lions"});
}

TEST(MenuItems, CreatedTeamPagesListTheTeamsTheEditedTeamsRowsAndThePlayerPool) {
  Rig rig;
  rig.disc.players.resize(3);
  for (std::size_t p = 0; p < 3; ++p) {
    rig.disc.players[p].index = p;
    rig.disc.players[p].firstName = "P" + std::to_string(p);
    // 74 inches is 6 * 12 + 2, shown as 6' 2" in the pool rows.
    rig.disc.players[p].heightIn = 74;
  }
  rig.save.story.created_teams.push_back({"Rome", "Lions", {}, 29});
  EXPECT_EQ(rig.of(plain(K::CreatedTeams)), (Labels{"1. Rome Lions", "New Team", "Back"}));
  // The editor lists nothing until a team is under edit; a stored team offers its deletion.
  EXPECT_TRUE(rig.of(Page::team_editor(0)).empty());
  // The five numbers index disc.players, which has three entries: 1 reads as "P1", while 7 is past
  // the end and reads as "?". Logo 29 counts from zero and is shown as 30.
  rig.team_editing.team = kovo_sim::career::story::CreatedTeam{"Rome", "Lions", {1, 2, 0, 0, 7}, 29};
  const Labels stored = rig.of(Page::team_editor(0));
  // Checked with ASSERT since the lines below index up to row 9.
  ASSERT_EQ(stored.size(), 10u);
  EXPECT_EQ(stored[0], "City  < Rome >");
  EXPECT_EQ(stored[2], "Logo  < 30 of 50 >");
  EXPECT_EQ(stored[3], "Player 1  < P1 >");
  EXPECT_EQ(stored[7], "Player 5  < ? >");
  EXPECT_EQ(stored[9], "Delete Team");
  // One team is stored, so index 1 is past the stored teams and means a new one, even though the
  // same team is still under edit.
  EXPECT_EQ(rig.of(Page::team_editor(1)).back(), "Save Team");  // a new team
  EXPECT_EQ(
      rig.of(plain(K::ChooseAPlayer)),
      (Labels{"P0  6' 2\"  League Players", "P1  6' 2\"  League Players", "P2  6' 2\"  League Players"}));
}

TEST(MenuItems, MatchRowsShowStateAndCutServerTexts) {
  Rig rig;
  EXPECT_EQ(rig.of(plain(K::Matches)), (Labels{"Looking for matches...", "Back"}));
  rig.menus.no_matches = true;
  EXPECT_EQ(rig.of(plain(K::Matches)), (Labels{"No matches", "Back"}));
  // no_matches is still true here, but listed matches win over its text. The last two flags give
  // the state: the fourth field alone reads "Playing", the fifth turns that into "Finished", and
  // neither means "Lobby".
  rig.menus.matches.push_back({"kovo", "Rucker", 3, true, true});
  rig.menus.matches.push_back({"b", "c", 1, true, false});
  rig.menus.matches.push_back({"d", "e", 6, false, false});
  EXPECT_EQ(rig.of(plain(K::Matches)),
            (Labels{"kovo  Rucker  3/6  Finished", "b  c  1/6  Playing", "d  e  6/6  Lobby", "Back"}));
  // A server's texts: bad bytes read as U+FFFD, at most 32 characters each.
  const std::string long_name = std::string(31, 'x') + "\xc3\xa9" + "tail";
  // The byte 0xFF can never occur in valid UTF-8; it becomes the three bytes EF BF BD, which
  // encode U+FFFD.
  const std::string row = match_row({long_name, "a\xff", 2, false, false});
  EXPECT_EQ(row, std::string(31, 'x') + "\xc3\xa9" + "  a\xef\xbf\xbd  2/6  Lobby");
}

TEST(MenuItems, SlotPagesOfferCreationOrTheUsedSlotsActions) {
  Rig rig;
  EXPECT_EQ(rig.of(Page::career_slot(2)), (Labels{"Male", "Female", "Premade", "Cancel"}));
  // Even a default Career marks the slot as used: what counts is that the entry is set, not what
  // it holds.
  rig.save.story.careers[2] = kovo_sim::career::story::Career{};
  const Labels used = rig.of(Page::career_slot(2));
  EXPECT_EQ(used, (Labels{"Continue Career", "Edit Baller", "Edit Moves", "Cancel"}));
  EXPECT_EQ(rig.of(Page::baller_slot(4)).size(), 4u);
  kovo_sim::career::story::CreatedBaller b;
  // The page finds a baller by its slot field, not its place in the list: this one is at index 0
  // but belongs to slot 4.
  b.slot = 4;
  rig.save.story.ballers.push_back(b);
  EXPECT_EQ(rig.of(Page::baller_slot(4)), (Labels{"Edit Baller", "Edit Moves", "Cancel"}));
}

TEST(MenuItems, ControllerLayoutClampsAStoredLayoutPastTheLast) {
  Rig rig;
  rig.menus.layout_player = 1;
  rig.menus.layout_focus = 2;
  // Byte 1 belongs to layout_player 1, shown as "Player 2". The stored 5 is clamped to the last
  // layout, "Layout C".
  rig.options.bytes[1] = 5;  // from a save, unchecked
  rig.vibration = false;
  EXPECT_EQ(rig.of(plain(K::ControllerLayout)),
            (Labels{"Player 2", "Layout C", "Advanced", "Vibration  OFF", "Back"}));
  // Only the stored layout is clamped. A player number out of range panics instead of being pulled
  // back to a valid one.
  rig.menus.layout_player = 4;
  EXPECT_THROW((void)rig.of(plain(K::ControllerLayout)), kovo_base::Panic);
}

TEST(MenuItems, ControlsEndWithBack) {
  Rig rig;
  const Labels rows = rig.of(plain(K::Controls));
  // Must stop the test if it fails, because back() on an empty vector is undefined.
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), "Back");
  EXPECT_EQ(rows.size(), kovo_game::pads::CONTROL_ROWS.size() + 1);
}

TEST(MenuSavedNames, OtherSeatsNamesAreTakenCaseSensitively) {
  Rig rig;
  rig.seat(Device::keyboard(), 0, "ZED");
  rig.seat(Device::keyboard(), 1);
  rig.user("ZED");
  rig.user("zed");
  rig.user("AMY");
  // Seat 0 holds "ZED", so seat 1 is not offered it, though "zed" stays. Seat 0 itself still gets
  // its own name in the next check.
  EXPECT_EQ(saved_names(rig.save, rig.setup, 1), (Labels{"zed", "AMY"}));
  EXPECT_EQ(saved_names(rig.save, rig.setup, 0), (Labels{"ZED", "zed", "AMY"}));
}

TEST(MenuColumns, ChooseSidesFollowsTheControllers) {
  Rig rig;
  // No world is needed: the entity serves only as an identity to compare devices by.
  const Device pad = Device::of_pad(engine::Entity{0, 0});
  rig.menus.stack.push_back(Entry{plain(K::ChooseSides), 0});
  rig.menus.devices = {Device::keyboard(), pad};
  // The keyboard has a seat, which is enough to show it as joined on side 1. The pad is connected
  // but has neither a seat nor an entry in joined_devices.
  rig.seat(Device::keyboard(), 1);
  auto columns = user_columns(rig.menus, rig.setup, rig.save);
  EXPECT_EQ(columns[0].kind, Column::Kind::Joined);
  EXPECT_EQ(columns[0].side, 1u);
  EXPECT_EQ(columns[1].kind, Column::Kind::NotJoined);
  EXPECT_EQ(columns[2].kind, Column::Kind::Empty);
  EXPECT_EQ(columns[3].kind, Column::Kind::Empty);
  // A joined device without a seat has not picked a side yet, so its column carries no side.
  rig.menus.joined_devices = {pad};
  columns = user_columns(rig.menus, rig.setup, rig.save);
  EXPECT_EQ(columns[1].kind, Column::Kind::Joined);
  EXPECT_EQ(columns[1].side, std::nullopt);
}

TEST(MenuColumns, NameEntryFollowsTheSeatStates) {
  Rig rig;
  rig.menus.stack.push_back(Entry{plain(K::EnterNames), 0});
  rig.user("AMY");
  rig.seat(Device::keyboard(), 0, "AMY");
  rig.seat(Device::keyboard(), 1);
  rig.seat(Device::keyboard(), 1, "NOBODY");
  rig.menus.name_entries = {NameEntry{NameEntry::kNamed, 1, 0, 0}, NameEntry{NameEntry::kTyping, 1, 0, 0},
                            NameEntry{NameEntry::kNamed, 1, 0, 0}};
  rig.menus.typing_seat = 1;
  rig.menus.typed_name = "BO";
  auto columns = user_columns(rig.menus, rig.setup, rig.save);
  EXPECT_EQ(columns[0].kind, Column::Kind::Named);
  // The column refers to the user by index in the save's records; "AMY" is entry 0.
  EXPECT_EQ(columns[0].user, 0u);
  EXPECT_EQ(columns[1].kind, Column::Kind::Typing);
  EXPECT_EQ(columns[1].text, "BO");
  EXPECT_EQ(columns[2].kind, Column::Kind::NoName);  // the name is no saved user
  EXPECT_EQ(columns[3].kind, Column::Kind::Empty);

  rig.menus.typing_seat = 0;  // another seat types: this one shows the name row
  // The second field is the row and the third the cursor, so this seat browses with its cursor at
  // 2.
  rig.menus.name_entries[0] = NameEntry{NameEntry::kBrowsing, 1, 2, 1};
  rig.menus.name_entries.pop_back();  // seat 2 has no state yet
  columns = user_columns(rig.menus, rig.setup, rig.save);
  EXPECT_EQ(columns[0].kind, Column::Kind::Browsing);
  EXPECT_EQ(columns[0].names, Labels{"AMY"});  // the other seats hold no saved name
  EXPECT_EQ(columns[0].cursor, 2u);
  EXPECT_EQ(columns[1].kind, Column::Kind::Choosing);
  EXPECT_EQ(columns[1].row, 1);
  // A seat without a state is treated as choosing, on row 1, so name_entries may be shorter than
  // the seats.
  EXPECT_EQ(columns[2].kind, Column::Kind::Choosing);
  EXPECT_EQ(columns[2].row, 1);

  // all_ready needs every seat to be ready, so all three states are replaced at once.
  rig.menus.name_entries = std::vector<NameEntry>(3, NameEntry{NameEntry::kReady, 1, 0, 0});
  columns = user_columns(rig.menus, rig.setup, rig.save);
  EXPECT_EQ(columns[1].kind, Column::Kind::Ready);
  EXPECT_EQ(columns[1].side, 1u);
  EXPECT_TRUE(columns[1].all_ready);
}

TEST(MenuItems, CreatedTeamPagesListTheTeamsTheEditedTeamAndThePool) {
  Rig rig;
  for (std::size_t p = 0; p < 4; ++p) {
    kovo_assets::db::Player player;
    player.index = p;
    player.firstName = "P" + std::to_string(p);
    player.lastName = "L";
    player.heightIn = 74;
    rig.disc.players.push_back(player);
  }
  rig.save.story.created_teams.push_back({"Oak", "Town", {0, 1, 2, 3, 0}, 4});
  EXPECT_EQ(rig.of(plain(K::CreatedTeams)), (Labels{"1. Oak Town", "New Team", "Back"}));

  // The editor lists nothing until a team is edited; "Delete Team" only for a stored one.
  EXPECT_TRUE(rig.of(Page::team_editor(0)).empty());
  // A copy of the stored team goes under edit; the page index, not this copy, then decides whether
  // the deletion row appears.
  rig.team_editing.team = rig.save.story.created_teams[0];
  const Labels stored = rig.of(Page::team_editor(0));
  const Labels fresh = rig.of(Page::team_editor(1));
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(stored.size(), fresh.size() + 1);
  EXPECT_EQ(stored.back(), "Delete Team");
  EXPECT_EQ(stored.front(), "City  < Oak >");

  // The pool: one row a player of the four categories.
  EXPECT_EQ(rig.of(plain(K::ChooseAPlayer)),
            kovo_game::teams::pick_items(rig.disc.players, rig.disc.teams, rig.save.story));
  // Guards the comparison above, which two empty lists would also pass.
  EXPECT_FALSE(rig.of(plain(K::ChooseAPlayer)).empty());
}

TEST(MenuItems, ViewPagesReadTheirSources) {
  Rig rig;
  // The team grid: a cell past the disc's teams is an empty label.
  kovo_assets::db::Team team;
  team.city = "Brook";
  team.nickname = "Lyn";
  rig.disc.teams.push_back(team);
  const Labels cells = rig.of(Page::choose_team(0));
  // all_of is true for an empty range, so the grid has to be known to have cells first.
  ASSERT_FALSE(cells.empty());
  EXPECT_NE(std::find(cells.begin(), cells.end(), team.full_name()), cells.end());
  EXPECT_TRUE(std::all_of(cells.begin(), cells.end(),
                          [&](const std::string& l) { return l.empty() || l == team.full_name(); }));
  // The line-up ends with its way out; the editor and the form list nothing without their state.
  EXPECT_EQ(rig.of(plain(K::YourTeam)), Labels{"Back"});
  EXPECT_TRUE(rig.of(plain(K::BallerEditor)).empty());
  EXPECT_TRUE(rig.of(plain(K::OnlineMenu)).empty());
  // A default form is enough to fill the page, as only its absence makes the list empty.
  rig.form.emplace();
  EXPECT_EQ(rig.of(plain(K::OnlineMenu)), rig.form->rows());
  EXPECT_EQ(rig.of(plain(K::OnlineMenu)).size(), 6u);
  // The soundtrack: the experience row, the 15 songs or the 9 groups, rotation and exit.
  EXPECT_EQ(rig.of(plain(K::Trax)).size(), 18u);
  // Zero in this byte switches the list from songs to groups: 1 + 15 + 2 = 18 rows become 1 + 9 +
  // 2 = 12.
  rig.options.bytes[kovo_game::options::byte::SOUNDTRACK_FLAG_B] = 0;
  EXPECT_EQ(rig.of(plain(K::Trax)).size(), 12u);
}

TEST(MenuItems, ADevelopmentRecipientPastThePlayerTableKeepsAnEmptyRow) {
  Rig rig;
  kovo_assets::db::Player star;
  star.index = 0;
  star.firstName = "Ann";
  star.lastName = "Lee";
  rig.disc.players.push_back(star);
  // The crew holds player indices: 0 is the star just added, the only entry in the table. The
  // created baller's number 234 finds nothing there, yet its row stays, so the page still has one
  // row per recipient.
  rig.save.story.crew = {0};
  rig.save.story.ballers.push_back(kovo_sim::career::story::CreatedBaller{});  // player 234, past the table
  EXPECT_EQ(rig.of(plain(K::DevelopmentAsk)), (Labels{star.name(), ""}));
}

}  // namespace
}  // namespace menu_items_test

/*
 * Checks the created teams from the editor to the team table. The pool of offered players feeds
 * the roster: new_team takes its first entries, adjust steps through it and pick places a chosen
 * player. An edit lives in TeamEditing until commit moves it into the story's list of at most ten
 * teams. After that, apply_all rebuilds the part of the disc's table behind its own teams, and
 * apply_commit does this inside the app when apply_pending is set, also correcting the match
 * setup.
 */
#include "kovo_game/data/teams.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "engine/app/app.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace kovo_game::teams {
namespace teams_test {
namespace {

using kovo_assets::db::Player;
using kovo_assets::db::Team;
using kovo_sim::career::story::CreatedBaller;

// A player table of `n` records "F<i> L<i>", 6' 2" tall, all league players.
std::vector<Player> table(std::size_t n) {
  // Record p has index p, so the ids in the expected lists are also positions in this table.
  std::vector<Player> players(n);
  for (std::size_t p = 0; p < n; ++p) {
    players[p].index = p;
    players[p].firstName = "F" + std::to_string(p);
    players[p].lastName = "L" + std::to_string(p);
    players[p].heightIn = 74;
  }
  return players;
}

// A created baller's slot stands for player id 234 plus the slot; the rest of the record keeps its
// defaults.
CreatedBaller baller(std::uint8_t slot) {
  CreatedBaller b;
  b.slot = slot;
  return b;
}

CreatedTeam created(std::string city, std::string name, Roster roster = {}, std::uint8_t logo = 0) {
  return CreatedTeam{std::move(city), std::move(name), roster, logo};
}

TEST(CreatedTeams, SlotLabelsListTheTeamsThenNewTeamWhileThereIsRoom) {
  Story story;
  EXPECT_EQ(slot_items(story), (std::vector<std::string>{"New Team", "Back"}));
  story.created_teams = {created("Gull", "Harbor")};
  EXPECT_EQ(slot_items(story), (std::vector<std::string>{"1. Gull Harbor", "New Team", "Back"}));
  story.created_teams.clear();
  // Ten teams fill the list, so the \"New Team\" row disappears and \"Back\" moves up to index 10.
  for (int i = 0; i < 10; ++i) story.created_teams.push_back(created("C" + std::to_string(i), "N"));
  const auto labels = slot_items(story);
  ASSERT_EQ(labels.size(), 11u);
  EXPECT_EQ(labels[9], "10. C9 N");
  EXPECT_EQ(labels[10], "Back");
}

TEST(CreatedTeams, ThePoolOffersLeagueLegendsKovoLegendsAndCreatedBallersInThatOrder) {
  std::vector<Player> players = table(240);
  players[3].team = kovo_assets::db::kCreatedPlayerTeam;    // the create-a-player record
  players[160].team = kovo_assets::db::kCreatedPlayerTeam;  // never offered, even unlocked
  Story story;
  // Unlocking alone is not enough: 184 and 200 are unlocked and inside the table, yet no category
  // offers them.
  story.unlocked_players = {146, 150, 159, 160, 170, 184, 200};
  story.ballers = {baller(5), baller(2), baller(9)};  // 243 is past the table
  const std::vector<Category> cats = pool(players, story);
  ASSERT_EQ(cats.size(), 4u);
  EXPECT_EQ(cats[0].label, "League Players");
  EXPECT_EQ(cats[0].players.size(), 144u);  // 0..144 without record 3
  EXPECT_EQ(cats[0].players[3], 4u);
  EXPECT_EQ(cats[0].players.back(), 144u);
  EXPECT_EQ(cats[1], (Category{"Legends", {159, 170}}));
  EXPECT_EQ(cats[2], (Category{"Kovo Legends", {146, 150}}));
  // Ids come out ascending, though slot 5 was stored before slot 2.
  EXPECT_EQ(cats[3], (Category{"Created Ballers", {236, 239}}));
  const std::vector<std::uint16_t> all = everyone(players, story);
  // The flat list joins the categories in order: 144 league players and three pairs make 150.
  ASSERT_EQ(all.size(), 150u);
  EXPECT_EQ((std::vector<std::uint16_t>(all.end() - 7, all.end())),
            (std::vector<std::uint16_t>{144, 159, 170, 146, 150, 236, 239}));
}

TEST(CreatedTeams, ANewTeamTakesTheFirstFivePlayersAndLogoFortyOne) {
  const Story story;
  const CreatedTeam team = new_team(table(200), story, "New York", "Ballers");
  EXPECT_EQ(team, created("New York", "Ballers", {0, 1, 2, 3, 4}, 41));
  // Fewer than five players to offer: the rest stay 0.
  EXPECT_EQ(new_team(table(3), story, "A", "B").roster, (Roster{0, 1, 2, 0, 0}));
  // With no players to offer, the roster stays all zeros, though player 0 does not exist in the
  // table.
  EXPECT_EQ(new_team({}, story, "A", "B").roster, (Roster{}));
}

// Labels follow the pool's order, not the ids: after 145 league players come legend 158 at index
// 145, Kovo legend 145 at 146 and the created baller at 147. The tag is the nickname of the league
// team that lists the player, else his category's name in the singular, except \"League Players\".
TEST(CreatedTeams, PickLabelsGiveNameHeightAndTag) {
  std::vector<Player> players = table(240);
  players[0].heightIn = 72;
  // 83 inches are 6 feet 11, as 6 * 12 + 11.
  players[1].heightIn = 83;
  std::vector<Team> teams(30);
  teams[4].nickname = "Dogs";
  teams[4].players = {1};
  teams[29].nickname = "Past";  // not a league team
  teams[29].players = {2};
  Story story;
  story.unlocked_players = {145, 158};
  story.ballers = {baller(0)};
  const std::vector<std::string> labels = pick_items(players, teams, story);
  ASSERT_EQ(labels.size(), 148u);
  EXPECT_EQ(labels[0], "F0 L0  6' 0\"  League Players");
  EXPECT_EQ(labels[1], "F1 L1  6' 11\"  Dogs");
  EXPECT_EQ(labels[2], "F2 L2  6' 2\"  League Players");
  EXPECT_EQ(labels[145], "F158 L158  6' 2\"  Legend");
  EXPECT_EQ(labels[146], "F145 L145  6' 2\"  Kovo Legend");
  EXPECT_EQ(labels[147], "F234 L234  6' 2\"  Created Baller");
}

TEST(CreatedTeams, EditorRowsShowEveryFieldAndDeleteOnlyForAStoredTeam) {
  const std::vector<Player> players = table(10);
  // Logo 41 counts from 0 and is shown from 1, as 42. Player 300 is past the ten records and must
  // show as \"?\" instead of being read.
  const CreatedTeam team = created("Gull", "Harbor", {1, 2, 3, 4, 300}, 41);
  const std::vector<std::string> rows_new = rows(team, players, false);
  EXPECT_EQ(rows_new,
            (std::vector<std::string>{"City  < Gull >", "Name  < Harbor >", "Logo  < 42 of 50 >",
                                      "Player 1  < F1 L1 >", "Player 2  < F2 L2 >", "Player 3  < F3 L3 >",
                                      "Player 4  < F4 L4 >", "Player 5  < ? >", "Save Team"}));
  const std::vector<std::string> rows_stored = rows(team, players, true);
  ASSERT_EQ(rows_stored.size(), 10u);
  EXPECT_EQ(rows_stored.back(), "Delete Team");
}

// Each city and nickname is kept at its first appearance, and the two lists drop duplicates
// separately: the second \"Rome\" goes but its \"Bears\" stays.
TEST(CreatedTeams, PresetsCollectTheDiscsOwnCitiesAndNamesOnce) {
  setup::Disc disc = kovo_game_test::empty_disc();
  disc.teams.resize(4);
  disc.teams[0].city = "Rome";
  disc.teams[0].nickname = "Lions";
  disc.teams[1].city = "Oslo";
  disc.teams[1].nickname = "Lions";
  disc.teams[2].city = "Rome";
  disc.teams[2].nickname = "Bears";
  disc.teams[3].city = "Mine";  // a created team after the disc's three
  disc.teams[3].nickname = "Own";
  // Only the first three entries are read; without this limit the created team's \"Mine\" and
  // \"Own\" would become presets.
  disc.own_teams = 3;
  EXPECT_EQ(presets(disc), (Presets{{"Rome", "Oslo"}, {"Lions", "Bears"}}));
}

// A text not in the list counts as index -1. A step of 1 therefore lands on the first entry, and a
// step of -1 reaches -2, which wraps to index 2 of four, \"C\".
TEST(CreatedTeams, CycleStepsWithWrapAndFromATypedText) {
  const std::vector<std::string> list{"A", "B", "C", "D"};
  struct Case {
    const char* current;
    int step;
    std::optional<std::string> next;
  };
  for (const Case& c :
       std::vector<Case>{{"B", 1, "C"}, {"D", 1, "A"}, {"A", -1, "D"}, {"typed", 1, "A"}, {"typed", -1, "C"}})
    EXPECT_EQ(cycle(list, c.current, c.step), c.next) << c.current << " " << c.step;
  // With one entry, every step wraps back to it, while an empty list gives no value and the caller
  // keeps its text.
  EXPECT_EQ(cycle(std::vector<std::string>{"Only"}, "typed", -1), "Only");
  EXPECT_EQ(cycle({}, "A", 1), std::nullopt);
}

// The row numbers are those of the editor's list: 0 city, 1 name, 2 logo, 3 to 7 the player slots.
TEST(CreatedTeams, AdjustStepsTextsAndTheLogoRound) {
  const std::vector<Player> players = table(10);
  const Story story;
  TeamEditing e;
  adjust(e, 2, 1, players, story);  // nothing edited: nothing to step
  EXPECT_FALSE(e.team);

  e.cities = {"Rome", "Oslo", "Lima"};
  e.team = created("Typed", "Lions", {0, 1, 2, 3, 4}, 0);
  // \"Typed\" is not among the three cities, so it counts as -1; one step back gives -2, which
  // wraps to index 1, \"Oslo\".
  adjust(e, 0, -1, players, story);
  EXPECT_EQ(e.team->city, "Oslo");
  adjust(e, 1, 1, players, story);  // no name choices: unchanged
  EXPECT_EQ(e.team->name, "Lions");
  adjust(e, 2, -1, players, story);
  EXPECT_EQ(e.team->logo, 49);
  EXPECT_EQ(rows(*e.team, players, false)[2], "Logo  < 50 of 50 >");
  adjust(e, 2, 1, players, story);
  EXPECT_EQ(e.team->logo, 0);
  EXPECT_EQ(rows(*e.team, players, false)[2], "Logo  < 1 of 50 >");
  const TeamEditing before = e;
  // Row 8 is \"Save Team\" and row 99 lies past the list; neither holds a value to step.
  adjust(e, 8, 1, players, story);
  adjust(e, 99, -1, players, story);
  EXPECT_EQ(e, before);
}

// A step keeps going in its direction until it finds a player no slot holds, so stepping never
// puts one player in two slots.
TEST(CreatedTeams, AdjustingASlotSkipsPlayersWhoHoldASlotAndWraps) {
  const std::vector<Player> players = table(7);  // everyone: 0..6
  const Story story;
  TeamEditing e;
  e.team = created("A", "B", {0, 5, 6, 2, 3});
  adjust(e, 4, 1, players, story);  // slot 1 from 5: 6 taken, wraps to 0 taken, then 1
  EXPECT_EQ(e.team->roster, (Roster{0, 1, 6, 2, 3}));
  adjust(e, 3, -1, players, story);  // slot 0 from 0: 6, 5 free
  EXPECT_EQ(e.team->roster, (Roster{5, 1, 6, 2, 3}));
  // A player outside the list starts just before its first entry.
  e.team->roster = {0, 1, 2, 3, 100};
  // Row 7 is slot 4. From before the first entry the step meets 0 to 3, all taken, and stops at 4.
  adjust(e, 7, 1, players, story);
  EXPECT_EQ(e.team->roster[4], 4u);

  // Every candidate holds a slot: nothing changes.
  e.team->roster = {0, 1, 2, 3, 4};
  // The pool is exactly the five players in the roster, so the search must end after a full round
  // in either direction.
  const std::vector<Player> five = table(5);
  adjust(e, 5, 1, five, story);
  adjust(e, 5, -1, five, story);
  EXPECT_EQ(e.team->roster, (Roster{0, 1, 2, 3, 4}));
}

// Slot 2 held 12 and slot 4 held 14, so picking 14 for slot 2 swaps them and no player appears
// twice. A player outside the roster, like 99, just replaces the slot's holder, and picking the
// player already there changes nothing. A slot past the fifth panics.
TEST(CreatedTeams, PickExchangesWithTheSlotHoldingThePlayer) {
  Roster r{10, 11, 12, 13, 14};
  pick(r, 2, 14);
  EXPECT_EQ(r, (Roster{10, 11, 14, 13, 12}));
  pick(r, 0, 99);
  EXPECT_EQ(r, (Roster{99, 11, 14, 13, 12}));
  pick(r, 1, 11);
  EXPECT_EQ(r, (Roster{99, 11, 14, 13, 12}));
  EXPECT_THROW(pick(r, 5, 1), kovo_base::Panic);
}

// The result is a message for the user, or nullopt when there is none, which covers both a stored
// team and an empty edit. The slot decides the case: equal to the list's size it appends, below it
// replaces, and at 10 it is refused.
TEST(CreatedTeams, CommitReplacesAppendsOrRefusesTheEleventh) {
  Story story;
  TeamEditing e;
  EXPECT_EQ(commit(e, story), std::nullopt);  // nothing edited
  EXPECT_TRUE(story.created_teams.empty());

  e.team = created("A", "B");
  e.slot = 0;
  EXPECT_EQ(commit(e, story), std::nullopt);
  // A successful commit empties the edit, so the team has to be set again before the next one.
  EXPECT_FALSE(e.team);
  ASSERT_EQ(story.created_teams.size(), 1u);
  e.team = created("C", "D");
  e.slot = 0;
  EXPECT_EQ(commit(e, story), std::nullopt);
  EXPECT_EQ(story.created_teams, (std::vector<CreatedTeam>{created("C", "D")}));

  for (int i = 1; i < 10; ++i) story.created_teams.push_back(created("X", std::to_string(i)));
  const Story full = story;
  e.team = created("Eleventh", "Team", {1, 2, 3, 4, 5}, 7);
  e.slot = 10;
  EXPECT_EQ(commit(e, story), "There are already 10 existing Created Teams.");
  EXPECT_EQ(e.team, created("Eleventh", "Team", {1, 2, 3, 4, 5}, 7));  // kept under edit
  EXPECT_EQ(story.created_teams, full.created_teams);
}

// Applying the same story twice must give the same table, since the created entries are rebuilt
// behind the disc's own 30 and not appended again.
TEST(CreatedTeams, TheDiscKeepsItsOwnTeamCountAcrossCommits) {
  setup::Disc disc = kovo_game_test::empty_disc();
  disc.teams.resize(30);
  Story story;
  story.created_teams = {created("A", "B")};
  apply_all(disc, story);
  ASSERT_EQ(disc.teams.size(), 31u);
  EXPECT_EQ(disc.own_teams, 30u);
  // A second team stored before the table is applied again: no disc team is lost.
  story.created_teams.push_back(created("C", "D"));
  apply_all(disc, story);
  apply_all(disc, story);
  ASSERT_EQ(disc.teams.size(), 32u);
  EXPECT_EQ(disc.teams[31].tag, "C D");
  EXPECT_EQ(disc.teams[31].index, 31u);
  EXPECT_EQ(own_teams(disc), 30u);
  // An empty story cuts the table back to the disc's own teams.
  story.created_teams.clear();
  apply_all(disc, story);
  EXPECT_EQ(disc.teams.size(), 30u);
}

TEST(CreatedTeams, ApplyCommitPutsStoredTeamsInTheTableAndMovesALostSideToTeamZero) {
  engine::App app;
  setup::Disc disc = kovo_game_test::empty_disc();
  disc.teams.resize(30);
  story::Save save;
  save.story.created_teams = {created("A", "B"), created("C", "D")};
  apply_all(disc, save.story);
  app.insert_resource(std::move(disc));
  app.insert_resource(std::move(save));
  setup::MatchSetup setup;
  // Home plays with the first created team, index 30, and away with the second, 31, which is about
  // to be lost.
  setup.teams = {30, 31};
  app.insert_resource(setup);
  app.insert_resource(TeamEditing{});
  app.add_systems(engine::Update, apply_commit);

  // Nothing pending: the table stays as it is.
  app.world().resource<story::Save>().story.created_teams.pop_back();
  app.update();
  EXPECT_EQ(app.world().resource<setup::Disc>().teams.size(), 32u);

  // The rebuild leaves 31 entries, so index 31 no longer exists and that side falls back to team
  // 0, while 30 still fits and stays. The flag is cleared so that later updates do not rebuild
  // again.
  app.world().resource<TeamEditing>().apply_pending = true;
  app.update();
  EXPECT_FALSE(app.world().resource<TeamEditing>().apply_pending);
  EXPECT_EQ(app.world().resource<setup::Disc>().teams.size(), 31u);
  EXPECT_EQ(app.world().resource<setup::MatchSetup>().teams, (std::array<std::size_t, 2>{30, 0}));
}

}  // namespace
}  // namespace teams_test
}  // namespace kovo_game::teams

// Career match preparation: city events and tournament games, League Challenge games, the league's
// records user, the meter weight, the match ball's letter and the nickname award.
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/data/prepare.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/tests/menu_support.hpp"
#include "kovo_sim/career/bracket.hpp"

#include <gtest/gtest.h>

namespace story_prepare_test {
namespace {

namespace story = kovo_game::story;
namespace career = kovo_sim::career::story;
using kovo_game::controls::Device;
using kovo_game::controls::Person;
using kovo_game::session::Session;
using kovo_game::setup::MatchSetup;
using kovo_sim::career::bracket::Bracket;
using kovo_sim::career::bracket::Entrant;

// 11 courts, 48 teams of five players each from 244 records, the created players 234..239.
struct Prepare : testing::Test {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  story::Story s;
  MatchSetup setup;
  // A fixed seed word and no boot moment, so the draws do not depend on the clock until a test
  // sets one.
  Session dice = Session::fixed(777);

  void SetUp() override {
    disc.courts.resize(11);
    // Each court is named after its index, so setup.court tells which row was picked.
    for (std::size_t c = 0; c < disc.courts.size(); ++c) disc.courts[c].archive = "CRT" + std::to_string(c);
    disc.players.resize(244);
    for (std::size_t p = 0; p < disc.players.size(); ++p) {
      auto& r = disc.players[p];
      r.index = p;
      r.id = static_cast<std::int16_t>(p);
      r.team = static_cast<std::int16_t>(p / 5);
      // All ratings of one player are equal and run from 30 to 89: player 75 has 30 + 15 = 45.
      r.ratings.fill(static_cast<std::int16_t>(30 + p % 60));
    }
    // Takes these six out of the disc team that the division by five gave them.
    for (std::size_t p = 234; p < 240; ++p) disc.players[p].team = kovo_assets::db::kCreatedPlayerTeam;
    disc.teams.resize(48);
    for (std::size_t t = 0; t < disc.teams.size(); ++t) {
      disc.teams[t].index = t;
      // The remainder keeps the created players out of every roster. Team 46 gets 230 to 233 and
      // then 0, since 234 mod 234 is 0; team 47 gets 1 to 5.
      for (std::size_t k = 0; k < 5; ++k) disc.teams[t].players.push_back((t * 5 + k) % 234);
    }
    // The leader is a created player; the other three come from the roster of team 2.
    s.crew = {234, 10, 11, 12};
    // No court has this name, so finding it after a call means that the court was not set.
    setup.court = "OLD";
    setup.teams = {1, 2};
  }

  // Prepares and answers the refusal text, or "" when it succeeded.
  std::string prepared(std::size_t event) {
    const auto r = story::prepare(event, s, disc, setup, dice);
    return r ? std::string() : r.error().message();
  }
  std::string league(std::size_t region, std::size_t column) {
    const auto r = story::prepare_league(region, column, s, disc, setup);
    return r ? std::string() : r.error().message();
  }
};

TEST_F(Prepare, ACrewOfTwoIsRefusedWithTheSetupUntouched) {
  s.crew = {234, 10};
  // A copy to compare with: the crew's size is checked before anything in the set-up is written.
  const MatchSetup before = setup;
  EXPECT_EQ(prepared(0), "pick your crew first");
  EXPECT_EQ(setup.rules, before.rules);
  EXPECT_EQ(setup.court, before.court);
  EXPECT_EQ(setup.teams, before.teams);
  EXPECT_EQ(setup.players, before.players);
}

TEST_F(Prepare, EventZeroPlaysTheCrewAgainstTheDefaultOpponentOnCourtZero) {
  // Worked out first, because prepare replaces the rules it starts from.
  const auto rules = career::event_rules(0, setup.rules);
  ASSERT_EQ(prepared(0), "");
  EXPECT_EQ(setup.court, "CRT0");
  EXPECT_EQ(setup.rules, rules);
  EXPECT_EQ(setup.teams, (std::array<std::size_t, 2>{36, 37}));
  // Side 1 is the user's: the first three of the crew play, and the fourth, 12, stays out. The
  // loop below shows that the opponents may not include him either.
  EXPECT_EQ(setup.players[1], (std::array<std::size_t, 3>{234, 10, 11}));
  for (std::size_t p : setup.players[0]) {
    EXPECT_NE(p, 234u);
    EXPECT_NE(p, 10u);
    EXPECT_NE(p, 11u);
    EXPECT_NE(p, 12u);
  }
}

TEST_F(Prepare, ACourtPastTheTableIsRefusedAfterTheRulesChanged) {
  disc.courts.resize(3);  // event 2 plays on court 3
  // A value that must not survive: the rules afterwards equal those made from a default set-up.
  // They are written before the court is looked up, so this refusal leaves new rules beside the
  // old court.
  setup.rules.target = 5;
  EXPECT_EQ(prepared(2), "no such court #3");
  EXPECT_EQ(setup.rules, career::event_rules(2, MatchSetup{}.rules));
  EXPECT_EQ(setup.court, "OLD");
}

// A bad event number is a caller's mistake, so it panics and gives no refusal text, unlike a small
// crew or a missing court.
TEST_F(Prepare, AnEventPastSixteenIsOurBug) { EXPECT_THROW((void)prepared(17), kovo_base::Panic); }

TEST_F(Prepare, AGeneratedCrewDrawsTheSameThreeEveryTimeAndLeavesTheSeedWordAlone) {
  // Event 2's fresh bracket opens against a generated crew.
  ASSERT_EQ(prepared(2), "");
  EXPECT_EQ(setup.teams, (std::array<std::size_t, 2>{36, 37}));
  EXPECT_EQ(dice.seed, 777u);  // no boot moment: the seed word is put back
  const auto first = setup.players[0];
  // Another seed word must not change the three players: the draw uses a seed of its own and gives
  // the word back as it found it.
  dice.seed = 1234;
  ASSERT_EQ(prepared(2), "");
  EXPECT_EQ(setup.players[0], first);
  EXPECT_EQ(dice.seed, 1234u);

  // With a boot moment 100 s ago the dice are seeded from the clock afterwards: 10000 hundredths.
  dice.start = std::chrono::steady_clock::now() - std::chrono::seconds(100);
  ASSERT_EQ(prepared(2), "");
  EXPECT_EQ(setup.players[0], first);
  EXPECT_GE(dice.seed, 10000u);
  EXPECT_LT(dice.seed, 10000u + 60000u);
}

TEST_F(Prepare, ADiscTeamInTheUsersNextGameIsTheHomeTeam) {
  Bracket b;
  b.shape = 3;
  b.seed = 99;
  // The user's opponent is a real team, so its index, 41, goes to the home side. The crew's side
  // keeps 37, as it does against a generated crew.
  b.slots[0].sides = {Entrant::user(), Entrant::of_team(41)};
  s.brackets.push_back({2, b});
  ASSERT_EQ(prepared(2), "");
  EXPECT_EQ(setup.teams, (std::array<std::size_t, 2>{41, 37}));
}

TEST_F(Prepare, AFinishedTournamentStartsAgainFromItsFirstGame) {
  // The stored bracket is won: the event's tournament is a fresh one, whose first game is against
  // a generated crew.
  Bracket b;
  b.shape = 3;
  b.slots[0].sides = {Entrant::user(), Entrant::of_team(41)};
  b.record(0, 0);
  b.record(0, 0);
  // Two recorded games are enough to win this bracket. It is asserted because the test would prove
  // nothing about finished tournaments with one still running.
  ASSERT_TRUE(b.won());
  s.brackets.push_back({2, b});
  ASSERT_EQ(prepared(2), "");
  // 36 stands for a generated crew. Team 41 here would mean that the stored bracket had been used
  // again.
  EXPECT_EQ(setup.teams[0], 36u);
}

TEST_F(Prepare, LeagueGamesRefuseWhatCannotBePlayed) {
  // A good team is held at first, so the first refusals can only come from the region and the
  // opponent. Columns 0 to 5 are the league's teams and 6 the legends, which stay closed while no
  // wins are counted; 7 does not exist.
  s.league_held = 3;
  EXPECT_EQ(league(5, 0), "no such league region");
  EXPECT_EQ(league(0, 7), "no such league opponent");
  EXPECT_EQ(league(0, 6), "Beat every league team in this region to play its legends");
  s.league_held.reset();
  EXPECT_EQ(league(0, 0), "Choose a team for the League Challenge first");
  // Past the 48 teams. A held team that is missing, out of range or, below, has only two players
  // gets the same text.
  s.league_held = 100;
  EXPECT_EQ(league(0, 0), "Choose a team for the League Challenge first");
  disc.teams[3].players.resize(2);
  s.league_held = 3;
  EXPECT_EQ(league(0, 0), "Choose a team for the League Challenge first");
}

TEST_F(Prepare, ALeagueGameSetsRulesCourtAndBothTeams) {
  s.league_held = 3;
  const auto rules = kovo_sim::rules::Rules::from_setup(0, 2, 21, 0, setup.rules);
  ASSERT_EQ(league(0, 1), "");  // region 0's second game: team 22 on court 7
  EXPECT_EQ(setup.rules, rules);
  EXPECT_EQ(setup.court, "CRT7");
  EXPECT_EQ(setup.teams, (std::array<std::size_t, 2>{22, 3}));
  // The first three of each roster play: team 22 starts at 22 x 5 = 110, and the held team 3 at
  // 15.
  EXPECT_EQ(setup.players[0], (std::array<std::size_t, 3>{110, 111, 112}));
  EXPECT_EQ(setup.players[1], (std::array<std::size_t, 3>{15, 16, 17}));
}

TEST_F(Prepare, ALeagueOpponentPastTheTeamTableIsRefusedWithTheAwaySideSet) {
  // Ten teams still include the held team 3 but not opponent 22. Court and away side are written
  // before the opponent is looked up, so only the home side keeps its old value, 1.
  disc.teams.resize(10);
  s.league_held = 3;
  EXPECT_EQ(league(0, 1), "the league opponent has no roster to play");
  EXPECT_EQ(setup.court, "CRT7");
  EXPECT_EQ(setup.teams, (std::array<std::size_t, 2>{1, 3}));
}

struct LeagueUser : Prepare {
  void SetUp() override {
    // Must come first: it fills the disc and the story that the lines below build on. A failed
    // assert here also keeps the test body from running.
    Prepare::SetUp();
    ASSERT_TRUE(s.records.add_user("ANN"));
    ASSERT_TRUE(s.records.add_user("BOB"));
    ASSERT_TRUE(s.select_league_user(0));
    // Game 1 of region 0 is won. The sync stores that in ANN's record, where the takeover test
    // finds it again.
    s.league_wins = 0b10;
    s.sync_league_user();
    setup.seats = {Person{Device::keyboard(), 1}};
  }
  std::vector<career::Notice> play(const char* name) {
    setup.user_names = {std::string(name)};
    career::Outcome won;
    won.won = true;
    // Always a win in region 0 against opponent 0, so a counted result sets bit 0.
    return story::play_league_for_setup(s, setup, 0, 0, won);
  }
};

TEST_F(LeagueUser, TwoSeatsCountForNobody) {
  setup.seats.push_back(Person{Device::keyboard(), 1});
  // The whole story is compared, so a second seat may change neither the league nor the users'
  // records.
  const story::Story before = s;
  EXPECT_TRUE(play("ANN").empty());
  EXPECT_EQ(s, before);
}

TEST_F(LeagueUser, TheLeaguesOwnUserAddsToHisProgress) {
  EXPECT_FALSE(play("ANN").empty());
  // Bit 0 joins the stored bit 1: 0b10 becomes 0b11.
  EXPECT_EQ(s.league_wins, 0b11u);
}

TEST_F(LeagueUser, AnotherUserTakesTheLeagueOverBeforeTheResultCounts) {
  EXPECT_FALSE(play("BOB").empty());
  EXPECT_EQ(s.league_user, std::optional<std::string>("BOB"));
  // BOB starts from his own empty record, so only the new win is there. ANN's record keeps 0b10,
  // which shows that her progress was neither lost nor passed on.
  EXPECT_EQ(s.league_wins, 0b1u);
  EXPECT_EQ(s.records.users[0].league_wins, 0b10u);
}

TEST_F(LeagueUser, BeginningALeagueSelectsTheFirstSeatsUser) {
  setup.user_names = {std::string("BOB")};
  story::begin_league_for_setup(s, setup);
  EXPECT_EQ(s.league_user, std::optional<std::string>("BOB"));
  // A seat without a user name clears the league's user; BOB is not kept from the call before.
  setup.user_names = {std::nullopt};
  story::begin_league_for_setup(s, setup);
  EXPECT_FALSE(s.league_user.has_value());
}

TEST_F(Prepare, MeterWeightOfACityEvent) {
  const story::Running event9{story::CareerEvent{9}};
  setup.teams[0] = 36;
  EXPECT_EQ(story::meter_weight(event9, s, disc, setup), 0.33333334f);
  setup.teams[0] = 40;
  // A disc team as opponent adds a quarter to what the generated crew, 36, gives.
  EXPECT_EQ(story::meter_weight(event9, s, disc, setup), 0.58333337f);  // 0.33333334f + 0.25f
  // A created crew leader's value 15 holds the reputation: 70 is level 6, and the weight stops
  // at 1.
  disc.players[234].cells.assign(16, 0);
  disc.players[234].cells[15] = 70;
  EXPECT_EQ(story::meter_weight(event9, s, disc, setup), 0.25f + 0.33333334f + 0.25f);
  s.brackets.push_back({9, Bracket(0, true, 40, 5)});
  s.brackets.back().bracket.record(0, 0);
  // Finishing the rest of round 0 is what moves the user's next game on to round 1.
  s.brackets.back().bracket.play_out(0);  // the user's next game is in round 1 of 3
  const float round = 1.0f / 3.0f * 0.25f;
  // About 0.25 + 0.3333 + 0.0833 + 0.25 = 0.9167, still under the limit of 1. The terms are added
  // in this order because float sums depend on it and the comparison is exact.
  EXPECT_EQ(story::meter_weight(event9, s, disc, setup), (0.25f + 0.33333334f) + round + 0.25f);
  // A leader who is not a created player counts level 0.
  disc.players[234].team = 5;
  // Without the bracket, the disc team and the created leader, only the event's own share is left.
  s.brackets.clear();
  setup.teams[0] = 36;
  EXPECT_EQ(story::meter_weight(event9, s, disc, setup), 0.33333334f);
}

TEST_F(Prepare, MeterWeightOfALeagueGameCountsTheRegionsWins) {
  s.league_wins = 0b111;  // three of region 0's six beaten; this game is the fourth
  EXPECT_EQ(story::meter_weight(story::Running{story::LeagueGame{0, 3}}, s, disc, setup), 0.65f);
  // Counting one more team adds 0.05: 0.65 becomes 0.7 although the win bits have not changed.
  s.league_held = 25;  // the user's own team, game 3, counts too
  EXPECT_EQ(story::meter_weight(story::Running{story::LeagueGame{0, 4}}, s, disc, setup), 0.7f);
  s.league_wins = 0b110111;  // every team but the user's own beaten
  setup.rules.difficulty = kovo_sim::rules::Difficulty::Medium;
  EXPECT_EQ(story::meter_weight(story::Running{story::LeagueGame{0, 6}}, s, disc, setup), 0.71f);
}

TEST_F(Prepare, NoMeterWeightOutsideTheCareer) {
  EXPECT_EQ(story::meter_weight(story::Running{}, s, disc, setup), std::nullopt);
  EXPECT_EQ(story::meter_weight(story::Running{story::Lesson{3}}, s, disc, setup), std::nullopt);
  // Numbers outside the career give no weight here, where prepare panics on the same event 17.
  EXPECT_EQ(story::meter_weight(story::Running{story::CareerEvent{17}}, s, disc, setup), std::nullopt);
  EXPECT_EQ(story::meter_weight(story::Running{story::LeagueGame{5, 0}}, s, disc, setup), std::nullopt);
}

TEST_F(Prepare, BallLetters) {
  kovo_game::setup::MatchCheats cheats;
  const auto letter = [&](std::uint32_t ball, const story::Running& running) {
    // Word 4 of the cheats picks the ball.
    cheats.words[4] = ball;
    return story::match_ball_suffix(cheats, running, s);
  };
  const story::Running none;
  const std::string letters = "aefgkhmija";
  // Ball 1 is the first letter, so ball 2 gives 'e'. Balls 0 and 11 lie outside the string and
  // fall back to 'a'.
  for (std::uint32_t ball = 1; ball <= 10; ++ball) EXPECT_EQ(letter(ball, none), letters[ball - 1]) << ball;
  EXPECT_EQ(letter(0, none), 'a');
  EXPECT_EQ(letter(11, none), 'a');
  // The last regular game of region 0: every other game won.
  s.league_wins = 0b011111;
  EXPECT_EQ(letter(2, story::Running{story::LeagueGame{0, 5}}), 'a');
  EXPECT_EQ(letter(2, story::Running{story::LeagueGame{0, 4}}), 'e');
  // Bit 0 marks region 0 as cleared. Its last game is no longer special, and the chosen ball
  // returns.
  s.regions_cleared = 1;
  EXPECT_EQ(letter(2, story::Running{story::LeagueGame{0, 5}}), 'e');
}

TEST(NicknameCategory, ChallengersMustBeStrictlyStronger) {
  struct Case {
    // One sum for each rating, in rating order. A single raised sum names its category, but not in
    // index order: rating 3 gives 6 and rating 4 gives 2. When none stands out the answer is 1.
    std::array<std::int32_t, 8> sums;
    std::uint8_t category;
  };
  const Case cases[] = {
      {{50, 50, 50, 50, 50, 50, 50, 50}, 1},  // bin B never beats bin A of the same value
      {{50, 50, 50, 50, 50, 50, 50, 95}, 5},  // rating 7 above rating 2
      {{95, 50, 50, 50, 50, 50, 50, 50}, 0},
      {{50, 50, 50, 50, 50, 50, 95, 50}, 4},
      {{50, 50, 50, 50, 50, 95, 50, 50}, 3},
      {{50, 50, 50, 95, 50, 50, 50, 50}, 6},
      {{50, 50, 50, 50, 95, 50, 50, 50}, 2},
      {{-5, 0, 0, 0, 0, 0, 0, 0}, 1},
      // Rating 0 at 95 takes category 0, and rating 6 must then beat its bin B of 6: it cannot.
      {{95, 50, 50, 50, 50, 50, 120, 50}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(story::nickname_category(c.sums), c.category);
}

struct Nickname : Prepare {
  void SetUp() override {
    Prepare::SetUp();
    // Eight equal ratings fall under the tie rule of the test above.
    disc.players[234].ratings.fill(50);  // category 1
    // Rows 1, 2 and 3 are the candidates for category 1. Category 255 ends the search, so LATE in
    // row 5 cannot be drawn, though nickname_of still shows it when that row is stored.
    const std::array<std::pair<const char*, std::uint8_t>, 6> rows{
        {{"ACE", 0}, {"B1", 1}, {"B2", 1}, {"B3", 1}, {"NONE", 255}, {"LATE", 1}}};
    for (const auto& [text, category] : rows) disc.nicknames.push_back({0, text, category});
  }
};

TEST_F(Nickname, OneRollWorkedOutByHand) {
  s.wins = 3;
  s.losses = 1;
  s.reputation = 5;
  // roll = 3 x 40503 ^ 0 ^ 1 x 65537 ^ 5 x 97 = 121509 ^ 65537 ^ 485 = 56129. Candidates 1, 2, 3.
  // j = 2: seed 1483823334, r = 1483823334 mod 2 = 0: swap 1 and 0 -> 2, 1, 3.
  // j = 3: seed 1497177639, r = 0: swap 2 and 0 -> 3, 1, 2.
  // pick: seed 3613386964, low 31 bits 1465903316, mod 3 = 2 -> row 2.
  EXPECT_EQ(story::nickname_roll(s), 56129u);
  EXPECT_EQ(story::give_nickname(s, disc), "You've earned a nickname! People have begun to call you \"B2\".");
  EXPECT_TRUE(s.has_nickname);
  EXPECT_EQ(s.nickname, 2u);
  EXPECT_EQ(story::nickname_of(s, disc), std::optional<std::string>("B2"));
}

TEST_F(Nickname, NoRowOfTheCategoryStoresNone) {
  disc.players[234].ratings.fill(50);
  // Rating 7 above the rest moves the leader to a category with no row. The message then leaves
  // out the name, and nothing is stored.
  disc.players[234].ratings[7] = 95;  // category 5: the table has none
  EXPECT_EQ(story::give_nickname(s, disc), "You've earned a nickname!");
  EXPECT_FALSE(s.has_nickname);
}

TEST_F(Nickname, AnEmptyCrewOrALeaderPastTheTableEarnsNothing) {
  s.crew.clear();
  EXPECT_EQ(story::give_nickname(s, disc), "");
  // The player table has 244 rows, so leader 300 has no ratings to judge. The empty text means
  // that there is nothing to announce.
  s.crew = {300, 10, 11};
  EXPECT_EQ(story::give_nickname(s, disc), "");
  EXPECT_FALSE(s.has_nickname);
}

TEST_F(Nickname, TheNicknameIsShownOnlyWhileTheTableHoldsIt) {
  // Row 0 exists, but no nickname has been given yet: the flag counts before the row number does.
  EXPECT_EQ(story::nickname_of(s, disc), std::nullopt);
  s.has_nickname = true;
  s.nickname = 5;
  EXPECT_EQ(story::nickname_of(s, disc), std::optional<std::string>("LATE"));
  // One past the last of the six rows.
  s.nickname = 6;
  EXPECT_EQ(story::nickname_of(s, disc), std::nullopt);
  s.nickname = 0x8000;  // negative as a signed row
  EXPECT_EQ(story::nickname_of(s, disc), std::nullopt);
}

}  // namespace
}  // namespace story_prepare_test

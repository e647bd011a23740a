// The career pages' plain-text rows: city events and their help, intro titles and unlock notices,
// crew and team-update rows, a tournament's list and the completion and league lists.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/data/rewards.hpp"
#include "kovo_game/pages/career/rows.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace story_rows_test {
namespace {

namespace story = kovo_game::story;
using kovo_sim::career::bracket::Bracket;
using kovo_sim::career::bracket::Entrant;
using Strings = std::vector<std::string>;

// Every name carries its own index, so an expected string such as "C3" or "City7 Nick7" shows
// which entry of the disc was read. GoogleTest builds a new fixture for each test, so changes to
// the disc or the story don't reach the next one.
struct Rows : testing::Test {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  story::Story s;
  void SetUp() override {
    disc.courts.resize(11);
    for (std::size_t c = 0; c < disc.courts.size(); ++c) disc.courts[c].name = "C" + std::to_string(c);
    disc.teams.resize(36);
    for (std::size_t t = 0; t < disc.teams.size(); ++t) {
      disc.teams[t].city = "City" + std::to_string(t);
      disc.teams[t].nickname = "Nick" + std::to_string(t);
    }
    disc.players.resize(240);
    // Player 234 has an empty last name, and 78 inches read as 6'6" because 78 = 6 * 12 + 6.
    // Players 5 to 8 get 70 inches, which read as 5'10".
    disc.players[234].firstName = "LEE";
    disc.players[234].lastName = "";
    disc.players[234].heightIn = 78;
    for (std::uint16_t id : {5, 6, 7, 8}) {
      disc.players[id].firstName = "P" + std::to_string(id);
      disc.players[id].lastName = "Q";
      disc.players[id].heightIn = 70;
    }
  }
};

TEST_F(Rows, CityListsFollowTheMapTableAndAnEmptyCityGivesOneEmptyRow) {
  // The order is part of what is checked: event 12 comes between 2 and 4, so the list is not
  // sorted by event number.
  EXPECT_EQ(story::city_rows(0), (std::vector<std::uint8_t>{0, 2, 12, 4, 6, 9, 10}));
  EXPECT_EQ(story::city_rows(1), (std::vector<std::uint8_t>{1, 11}));
  EXPECT_EQ(story::city_rows(5), (std::vector<std::uint8_t>{7, 15}));
  EXPECT_EQ(story::city_items(s, disc, 0).size(), 7u);
  // City 6 has no events, yet its list holds one blank row rather than none.
  EXPECT_EQ(story::city_items(s, disc, 6), Strings{""});
}

TEST_F(Rows, EventRowsShowTitleCourtProgressAndLock) {
  // A fresh career: event 0 is open, event 1 (3 of its 20 points) is locked.
  s.event_points[1] = 3;
  EXPECT_EQ(story::event_row(s, disc, 0), "Pick Up: C0  PPs 0 / 15");
  // A locked event still shows the points it has, with the lock as a suffix after them.
  EXPECT_EQ(story::event_row(s, disc, 1), "Pick Up: C1  PPs 3 / 20  Locked");
  // Event 9 and 10 have their own titles; a tournament shows its target.
  EXPECT_EQ(story::event_row(s, disc, 9), "Kovo Championship: C9  100 PPs  Locked");
  EXPECT_EQ(story::event_row(s, disc, 10), "Legendary Challenge: C10  50 PPs  Locked");
  // Clearing event 1 opens challenge 11, whose negative target shows 0.
  s.event_points[1] = 20;
  // 20 points meet event 1's target of 20 exactly. That counts as won, and the word replaces the
  // progress figures.
  EXPECT_EQ(story::event_row(s, disc, 1), "Pick Up: C1  won");
  EXPECT_EQ(story::event_row(s, disc, 11), "Kovo Challenge: C1  0 PPs");
  // A court past the table is named by its index.
  disc.courts.resize(5);
  EXPECT_EQ(story::event_row(s, disc, 9), "Kovo Championship: 9  100 PPs  Locked");
}

TEST_F(Rows, ATournamentUnderWayShowsItsRound) {
  // 12 + 5 = 17 points reach the threshold exactly, which is why the row below ends in the round
  // and not in "Locked".
  s.event_points[0] = 12;  // event 2 opens at 17 points
  s.event_points[1] = 5;
  s.brackets.push_back({2, Bracket(0, true, 40, 7)});
  // The court is not the event number: event 2 is played at C3, and event 3 at C2, as the unlock
  // notices below show.
  EXPECT_EQ(story::event_row(s, disc, 2), "Tournament: C3  25 PPs, Quarters");
  // Recording a result in the first slot is not the whole round; play_out settles the rest, and
  // after both calls the row has moved from Quarters to Semis.
  s.brackets[0].bracket.record(0, 0);
  s.brackets[0].bracket.play_out(0);
  EXPECT_EQ(story::event_row(s, disc, 2), "Tournament: C3  25 PPs, Semis");
}

TEST_F(Rows, FillReplacesInOrderOnTheGrowingText) {
  const std::array<std::string, 2> values{"Tournament", "Rucker"};
  EXPECT_EQ(story::fill("Play a %1s at %2s.", values), "Play a Tournament at Rucker.");
  // The number alone picks the value, so %1d takes text just as %1s does. The doubled backslash
  // puts a literal backslash and an n in the text, and fill turns that pair into one space.
  EXPECT_EQ(story::fill("%1d of %2d\\nmore", values), "Tournament of Rucker more");
  // The first replacement gives "a <%2s> b". The second then searches that grown text, finds the
  // marker that came in with the value, and ends at "a <x> b".
  const std::array<std::string, 2> nested{"<%2s>", "x"};
  EXPECT_EQ(story::fill("a %1s b", nested), "a <x> b");
  // There are two values and no third, so the marker stays as written.
  EXPECT_EQ(story::fill("%3s stays", values), "%3s stays");
}

TEST_F(Rows, EventHelpTakesDiscLinesOrItsEnglish) {
  std::map<std::size_t, std::string> disc_lines;
  // The lambda holds disc_lines by reference, so filling the map later changes what the same
  // lookup returns. An empty optional means the disc has no such line and selects the English
  // text.
  const story::Lines lines = [&](std::size_t n) -> std::optional<std::string> {
    const auto found = disc_lines.find(n);
    if (found == disc_lines.end()) return std::nullopt;
    return found->second;
  };
  EXPECT_EQ(story::event_help(s, disc, 0, lines), "Play a Pick Up Game at C0.");
  EXPECT_EQ(story::event_help(s, disc, 1, lines), "Earn 9 Progress Points to unlock.");
  // A lock can hang on another event as well as on points: event 4 waits for event 2, the
  // tournament at C3.
  EXPECT_EQ(story::event_help(s, disc, 4, lines), "Clear C3 Tournament to unlock.");
  EXPECT_EQ(story::event_help(s, disc, 9, lines), "Earn 300 Progress Points to unlock.");
  disc_lines = {{16, "Go %1s\\nat %2s"}, {7, "PICKUP"}, {18, "n/a"}, {20, "TOURNEY"}};
  EXPECT_EQ(story::event_help(s, disc, 0, lines), "Go PICKUP at C0");
  EXPECT_EQ(story::event_help(s, disc, 4, lines), "Clear C3 TOURNEY to unlock.");
}

TEST_F(Rows, IntroTitlesAndUnlockNotices) {
  // Events 11 and 10 share this list: 11 takes the first entry and 10 the second. The "n/a" in the
  // tournament list counts as no title, so event 2 falls back to English.
  disc.pages.kovochallengeintro = {"CHALLENGE", "LEGENDS"};
  disc.pages.tourneyintro = {"n/a"};
  EXPECT_EQ(story::intro_title(disc, 0), "Pick Up Game");
  EXPECT_EQ(story::intro_title(disc, 2), "Tournament");
  EXPECT_EQ(story::intro_title(disc, 11), "CHALLENGE");
  EXPECT_EQ(story::intro_title(disc, 10), "LEGENDS");
  // A pick-up court takes the plural wording without an article, while a tournament or a challenge
  // is singular with "The".
  EXPECT_EQ(story::unlocked_line(disc, 4),
            "EVENT UNLOCKED: C4 Pick Up games are now available for play in New York.");
  EXPECT_EQ(story::unlocked_line(disc, 3),
            "EVENT UNLOCKED: The C2 Tournament is now available for play in Chicago.");
  EXPECT_EQ(story::unlocked_line(disc, 11),
            "EVENT UNLOCKED: The C1 Kovo Challenge is now available for play in Philly.");
  // An event number outside the table panics instead of falling back to a default title.
  EXPECT_THROW((void)story::intro_title(disc, 17), kovo_base::Panic);
}

TEST_F(Rows, PlayerRowsPadTheNameAndWriteTheHeight) {
  // The name is padded to 14 columns and one space parts it from the height: LEE takes 3 columns,
  // so 11 + 1 = 12 spaces follow.
  EXPECT_EQ(story::player_row(disc.players, 234), "LEE            6'6\"");
  // The accented letter takes two bytes in UTF-8 but must count as one column. Five letters and
  // nine spaces make 14; padding by bytes would shift the height one column to the left.
  disc.players[5].firstName = "\u00C9MILE";
  disc.players[5].lastName = "";
  EXPECT_EQ(story::player_row(disc.players, 5), "\u00C9MILE          5'10\"");
  // An id past the 240 players gives 14 blank columns and no height, not an error.
  EXPECT_EQ(story::player_row(disc.players, 900), std::string(14, ' '));
  const std::vector<std::uint16_t> crew{234, 6, 7, 8};
  // The role goes by place in the crew: the first is the user, the next two are starters and the
  // fourth sits on the bench. Labels are padded to nine columns so that the names line up.
  EXPECT_EQ(story::team_items(crew, 0, disc.players),
            (Strings{"You      LEE            6'6\"", "Starter  P6 Q           5'10\"",
                     "Starter  P7 Q           5'10\"", "Bench    P8 Q           5'10\""}));
}

TEST_F(Rows, TeamUpdateRowsByStep) {
  s.crew = {234, 5, 6, 7, 8};
  const std::vector<std::uint16_t> offered{5, 9};
  // Player 9 gets a first name only, so the height stays 0 and prints as 0'0".
  disc.players[9].firstName = "NEW";
  // Player 5 is offered but already in the crew, hence the "(yours)" mark; player 9 is new. The
  // cancel row follows the offers, so its index is the number of offers.
  EXPECT_EQ(story::update_items(1, offered, std::nullopt, s, disc),
            (Strings{"P5 Q           5'10\"  (yours)", "NEW            0'0\"", "Cancel Update"}));
  // A crew of five has no open place; a crew of four names the pick in its fifth.
  EXPECT_EQ(story::update_items(2, offered, 9, s, disc).size(), 5u);
  s.crew.pop_back();
  const Strings four = story::update_items(2, offered, 9, s, disc);
  ASSERT_EQ(four.size(), 5u);
  EXPECT_EQ(four[0], "1. LEE            6'6\"");
  EXPECT_EQ(four[4], "5. -- open --  (NEW)");
  // Without a pick the brackets stay, empty.
  EXPECT_EQ(story::update_items(2, offered, std::nullopt, s, disc)[4], "5. -- open --  ()");
  EXPECT_EQ(story::update_items(3, offered, 9, s, disc), (Strings{"Yes", "No"}));
}

TEST_F(Rows, EntrantNames) {
  Bracket b;
  // Computer entrants are numbered from the lowest id in the bracket, which is 10 here, so id 12
  // becomes 12 - 10 + 1 = 3.
  b.slots[0].sides = {Entrant::cpu(10), Entrant::cpu(12)};
  b.slots[1].sides = {Entrant::cpu(11), Entrant::of_team(50)};
  const std::vector<std::uint16_t> crew{234};
  EXPECT_EQ(story::entrant_name(Entrant::cpu(12), b, crew, disc), "Team 3");
  EXPECT_EQ(story::entrant_name(Entrant::of_team(3), b, crew, disc), "City3 Nick3");
  // Team 50 lies past the 36 teams, so its number stands in for city and nickname. The result has
  // the same form as a computer entrant's name, though that number is counted differently.
  EXPECT_EQ(story::entrant_name(Entrant::of_team(50), b, crew, disc), "Team 50");
  EXPECT_EQ(story::entrant_name(Entrant::user(), b, crew, disc), "LEE's Crew (you)");
  // The crew's name comes from its first player, so an empty crew needs this general wording.
  EXPECT_EQ(story::entrant_name(Entrant::user(), b, {}, disc), "Your Crew");
  EXPECT_EQ(story::entrant_name(Entrant::open(), b, crew, disc), "--");
  // The numbering wraps in 32 bits.
  b.slots[0].sides = {Entrant::cpu(0), Entrant::cpu(0xFFFFFFFFu)};
  // 0xFFFFFFFF - 0 + 1 wraps to 0.
  EXPECT_EQ(story::entrant_name(Entrant::cpu(0xFFFFFFFFu), b, crew, disc), "Team 0");
}

TEST_F(Rows, AFreshTournamentListsEveryRoundAndGame) {
  s.crew = {234};
  // No bracket has been stored for event 2, yet the list shows a full field. Team 40 is a disc
  // team past the 36 loaded ones, and Team 1 to Team 6 are computer entrants. Later rounds show
  // open places as "--".
  const Strings rows = story::bracket_items(s, disc, 2);
  EXPECT_EQ(rows, (Strings{"Start Tournament", "Forfeit Tournament", "Back", "Quarters",
                           "   LEE's Crew (you)  vs  Team 1", "   Team 2  vs  Team 3",
                           "   Team 4  vs  Team 5", "   Team 40  vs  Team 6", "Semis", "   --  vs  --",
                           "   --  vs  --", "Finals", "   --  vs  --"}));
}

TEST_F(Rows, ATournamentInPlayShowsScoresAndTheChampion) {
  s.crew = {234};
  Bracket b(3, false, 0, 5);  // one best-of-three series
  b.record(0, 0);
  s.brackets.push_back({2, b});
  Strings rows = story::bracket_items(s, disc, 2);
  // One recorded game is enough to change the first row from starting to continuing. The three
  // menu rows come first, so the round heading is row 3 and its first game row 4.
  EXPECT_EQ(rows[0], "Play Next Game");
  EXPECT_EQ(rows[3], "Final Series");
  EXPECT_EQ(rows[4], "   LEE's Crew (you)  vs  Team 1  1-0");
  // A second win decides the best-of-three. The champion row is then inserted at 3, which pushes
  // the series heading to 4 and the game to 5, and the first row offers a new start.
  s.brackets[0].bracket.record(0, 0);
  rows = story::bracket_items(s, disc, 2);
  EXPECT_EQ(rows[0], "Start Tournament");
  EXPECT_EQ(rows[3], "CHAMPION");
  EXPECT_EQ(rows[5], "   LEE's Crew (you)  vs  Team 1  2-0");
}

TEST_F(Rows, CompletionScreens) {
  s.crew = {234};
  s.wins = 12;
  s.losses = 3;
  s.reputation = 40;
  // Bits 0 and 2 stand for events 11 and 13, and bit 6 for event 10. The row counts the set bits:
  // 3 of 7.
  s.special_cleared = 0b1000101;  // events 11, 13 and 10
  EXPECT_EQ(story::completed_items(s, disc, true, 0),
            (Strings{"You have completed Ru D Uverid Mode.", "LEE", "Win / Loss Record:  12 - 3",
                     "Reputation Level:  ALL STAR", "Kovo Challenges:  3 / 7 COMPLETE", "Continue"}));
  // An unknown player leaves his name row blank but in place, so the rows after it keep their
  // positions.
  s.crew = {999};
  EXPECT_EQ(story::completed_items(s, disc, true, 0)[1], "");
  EXPECT_EQ(story::completed_items(s, disc, false, 1),
            (Strings{"You have completed League Challenge Mode.", "1500 Reward Points", "Continue"}));
  EXPECT_EQ(story::completed_items(s, disc, false, 9)[1], "2000 Reward Points");
}

TEST_F(Rows, LeagueListsCountTheOwnTeamAsBeaten) {
  // The held team has no win bit of its own, yet it counts: the win in game 0 plus the held team
  // in game 1 make 2 of 7.
  s.league_held = 22;       // region 0's second game
  s.league_wins = 1u << 0;  // region 0 game 0
  // A cleared region counts its legend team as beaten, which gives region 4 its 1 of 6 without a
  // single win bit.
  s.regions_cleared = 1u << 4;
  const Strings regions = story::league_region_items(s, disc);
  ASSERT_EQ(regions.size(), 5u);
  EXPECT_EQ(regions[0], "North West    2 / 7  legends: City31 Nick31");
  EXPECT_EQ(regions[4], "South East    1 / 6  legends: City35 Nick35");
  const Strings games = story::league_match_items(s, 0, disc);
  ASSERT_EQ(games.size(), 7u);
  EXPECT_EQ(games[0], "[x] City7 Nick7");
  EXPECT_EQ(games[1], "[x] City22 Nick22");
  EXPECT_EQ(games[2], "[ ] City23 Nick23");
  EXPECT_EQ(games[6], "[ ] City31 Nick31 (locked until every regional league team is beaten)");
  // There are five regions, 0 to 4, so 5 gives an empty list rather than a panic.
  EXPECT_TRUE(story::league_match_items(s, 5, disc).empty());
  disc.teams.resize(30);
  // Team 35 is now past the table and shown by number. The beaten mark and the locked note can
  // stand together, because they come from the cleared region and from the unbeaten regional
  // teams.
  EXPECT_EQ(story::league_match_items(s, 4, disc).back(),
            "[x] Team 35 (locked until every regional league team is beaten)");
}

// Cards: a legend team's card not for sale (price -1), then the five-player team's (value 2) for
// 500 points, a development-points card of 200 for 300 points.
struct RewardBuys : Rows {
  // Overriding SetUp replaces the base version, so it has to be called here first or the disc
  // would have no teams or players.
  void SetUp() override {
    Rows::SetUp();
    disc.cards = {{39, 0, 0, -1, 0, 0}, {41, 0, 2, 500, 0, 0}, {60, 4, 200, 300, 0, 0}};
    disc.pages.poster.assign(60, "");
    // This entry supplies the name in the unlock message for card 41.
    disc.pages.poster[54] = "THE FIVE";
  }
  story::RewardBuy buy(kovo_game::rewards::CardKind kind, std::size_t row) {
    return story::reward_buy(s, disc, kind, row);
  }
};

TEST_F(RewardBuys, RowZeroAndRowsPastTheCardsGoBack) {
  using kovo_game::rewards::CardKind;
  // Row 0 is the page's back row, so cards start at row 1. Card 39 is skipped for its price of -1,
  // which makes card 41 row 1 and leaves row 2 past the end.
  EXPECT_EQ(buy(CardKind::KovoLegend, 0), (story::RewardBuy{false, "Back"}));
  EXPECT_EQ(buy(CardKind::KovoLegend, 2), (story::RewardBuy{false, "Back"}));  // the free card is not counted
  EXPECT_EQ(buy(CardKind::Cheat, 1), (story::RewardBuy{false, "Back"}));
}

TEST_F(RewardBuys, TooPoorNamesThePriceAndThePoints) {
  using kovo_game::rewards::CardKind;
  s.reward_points = 100;
  // The copy lets the last check compare the whole story, so a refusal may not change any compared
  // field, not just the points.
  const story::Story before = s;
  EXPECT_EQ(buy(CardKind::KovoLegend, 1),
            (story::RewardBuy{false, "needs 500 Reward Points; the player has 100"}));
  EXPECT_EQ(buy(CardKind::DevelopmentPoints, 1),
            (story::RewardBuy{false, "needs 300 Reward Points; the player has 100"}));
  EXPECT_EQ(s, before);
}

TEST_F(RewardBuys, ALegendTeamIsBoughtOnceAndUnlocksTheWholeTeam) {
  using kovo_game::rewards::CardKind;
  s.reward_points = 1200;
  EXPECT_EQ(buy(CardKind::KovoLegend, 1), (story::RewardBuy{true, "Unlocked: THE FIVE"}));
  // 1200 - 500 = 700. That would still pay for the card again, so the refusal below comes from
  // ownership and not from the price.
  EXPECT_EQ(s.reward_points, 700u);
  EXPECT_EQ(s.owned_cards, (std::vector<std::uint16_t>{41}));
  for (std::uint16_t p : {153, 154, 155, 156, 157})
    EXPECT_TRUE(std::find(s.unlocked_players.begin(), s.unlocked_players.end(), p) !=
                s.unlocked_players.end())
        << p;
  EXPECT_EQ(buy(CardKind::KovoLegend, 1), (story::RewardBuy{false, "Already owned"}));
  EXPECT_EQ(s.reward_points, 700u);
}

TEST_F(RewardBuys, DevelopmentPointsAreBoughtForTheirPrice) {
  using kovo_game::rewards::CardKind;
  // The points equal the price exactly: that is enough, and the balance ends at 0.
  s.reward_points = 300;
  EXPECT_EQ(buy(CardKind::DevelopmentPoints, 1), (story::RewardBuy{true, "+200 development points"}));
  EXPECT_EQ(s.reward_points, 0u);
  EXPECT_EQ(s.development_points, 200u);
}

}  // namespace
}  // namespace story_rows_test

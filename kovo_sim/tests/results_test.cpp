// A career match's results in the story: pay, progress, brackets, reputation and clearing.
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/career/story.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::career::story {
namespace results_test {
namespace {

using Notices = std::vector<Notice>;

// A default Outcome is a loss that earns nothing, so a test sets just the trick points or levels
// it wants to see paid.
Outcome won(std::uint8_t difficulty = 0) {
  Outcome o;
  o.won = true;
  o.difficulty = difficulty;
  return o;
}

Outcome lost() { return Outcome{}; }

// The crew is the single player 234, so pay in these tests lands on one credit entry.
Story with_star() {
  Story s;
  s.crew = {234};
  return s;
}

TEST(Play, APickUpWinThatReachesTheTargetPaysTheCourtAndClears) {
  Story s = with_star();
  s.event_points[0] = 13;  // event 0: target 15, 3 per win
  const Notices n = s.play(0, won());
  // The five parts are trick points, two level parts, court points and win pay; their sum is the
  // development points. Progress is cut at the target: 13 + 3 would be 16, so 2 points are
  // granted. Notices are compared in order, so reordering them inside play fails here.
  EXPECT_EQ(n, (Notices{notice::Breakdown{{0, 0, 0, 100, 100}}, notice::DevelopmentPoints{200},
                        notice::ProgressPoints{2}, notice::Reputation{0}}));
  EXPECT_EQ(s.event_points[0], 15);
  EXPECT_TRUE(s.cleared(0));
  EXPECT_EQ(s.game, 2u);
  EXPECT_EQ(s.wins, 1u);
  EXPECT_EQ(s.reputation, 1);
  EXPECT_EQ(s.credits, (std::vector<Credit>{{234, 200}}));

  // Already at the target: no progress and no court points.
  const Notices again = s.play(0, won());
  EXPECT_EQ(again, (Notices{notice::Breakdown{{0, 0, 0, 0, 100}}, notice::DevelopmentPoints{100},
                            notice::Reputation{0}}));
  EXPECT_EQ(s.event_points[0], 15);
}

TEST(Play, TrickPointTiersPayTheFirstMinimumReached) {
  // Each tier's minimum and the points one below it.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> tiers{
      {3000001, 500}, {2750001, 350}, {2500001, 300}, {2250001, 275}, {2000001, 250},
      {1750001, 225}, {1500001, 200}, {1250001, 175}, {1000001, 150}, {1000000, 125},
      {750000, 100},  {500000, 75},   {250000, 50},   {1, 25},
  };
  // Tiers run from the highest minimum down, and the first one reached pays. Down to 1000001 the
  // minimums lie one above the round figure, and from 1000000 on they are mostly the round figure
  // itself: 3000000 pays 350, while 750000 already pays its own tier's 100.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cases{{0xFFFFFFFF, 500}};
  for (std::size_t k = 0; k < tiers.size(); ++k) {
    cases.push_back(tiers[k]);
    // The last tier is left out because one below its minimum is 0, which earns nothing; that case
    // follows the loop.
    if (k + 1 < tiers.size()) cases.emplace_back(tiers[k].first - 1, tiers[k + 1].second);
  }
  for (const auto& [trick_points, pay] : cases) {
    Story s = with_star();
    // A loss brings no win pay, so the trick points are the whole breakdown.
    Outcome o = lost();
    o.trick_points = trick_points;
    const Notices n = s.play(0, o);
    ASSERT_FALSE(n.empty()) << trick_points;
    EXPECT_EQ(n[0], Notice(notice::Breakdown{{pay, 0, 0, 0, 0}})) << trick_points;
    EXPECT_EQ(s.points_for(234), pay) << trick_points;
  }
  // Nothing earned at all: no breakdown, and a loss at reputation 0 moves nothing.
  Story s = with_star();
  EXPECT_EQ(s.play(0, lost()), Notices{});
  EXPECT_EQ(s.losses, 1u);
  EXPECT_EQ(s.reputation, 0);
}

TEST(Play, BrevantoPayIsCappedByDifficultyAndAboveTwoCountsAsTwo) {
  struct Case {
    std::uint8_t difficulty, level1, level2;
    std::array<std::uint32_t, 5> parts;
  };
  // The level parts fit 10 and 25 per level at difficulty 0, 25 and 50 at 1, and 50 and 100 at 2,
  // each with a cap. At difficulty 0, 20 levels would give 200 and 500 but are cut to 100 and 225;
  // 3 and 2 levels stay below the caps and give 30 and 50.
  const std::vector<Case> cases{
      {0, 3, 2, {0, 30, 50, 0, 100}},     {0, 20, 20, {0, 100, 225, 0, 100}},
      {1, 3, 2, {0, 75, 100, 0, 150}},    {1, 20, 20, {0, 250, 450, 0, 150}},
      {2, 20, 20, {0, 500, 900, 0, 200}}, {7, 20, 20, {0, 500, 900, 0, 200}},
      {7, 1, 1, {0, 50, 100, 0, 200}},
  };
  for (const Case& c : cases) {
    Story s = with_star();
    // With event 0 already at its target the court part stays 0, which is why the total below adds
    // up just parts 1, 2 and 4.
    s.event_points[0] = 15;
    Outcome o = won(c.difficulty);
    o.level1 = c.level1;
    o.level2 = c.level2;
    const Notices n = s.play(0, o);
    ASSERT_GE(n.size(), 2u);
    EXPECT_EQ(n[0], Notice(notice::Breakdown{c.parts})) << int{c.difficulty};
    const std::uint32_t total = c.parts[1] + c.parts[2] + c.parts[4];
    EXPECT_EQ(n[1], Notice(notice::DevelopmentPoints{total})) << int{c.difficulty};
  }
}

// Event 2 is an eight-crew single knock-out (three rounds) with boss team 40 and boss 145.
TEST(Play, WinningATournamentTheFirstTimeClearsItWithItsUnlocks) {
  Story s = with_star();
  s.event_points[1] = 20;  // event 1 cleared: 20 overall points
  Notices first = s.play(2, won());
  // The notice is searched for instead of comparing the full list, since pay and reputation
  // notices may come with it and are not the subject here.
  EXPECT_NE(std::find(first.begin(), first.end(), Notice(notice::NextRound{0, 1})), first.end());
  Notices second = s.play(2, won());
  EXPECT_NE(std::find(second.begin(), second.end(), Notice(notice::NextRound{0, 2})), second.end());
  EXPECT_EQ(s.game, 0u);  // a running tournament leaves the counter alone
  // The third win finishes the bracket. The court points, the progress, the unlocks and the six
  // games on the counter all arrive with this one call, and none of the six was added after the
  // earlier rounds.
  const Notices final_game = s.play(2, won());
  EXPECT_EQ(final_game, (Notices{notice::Breakdown{{0, 0, 0, 100, 100}}, notice::DevelopmentPoints{200},
                                 notice::ProgressPoints{25}, notice::BossMove{45}, notice::RivalJoins{145},
                                 notice::TeamUnlocked{40}, notice::Reputation{0}, notice::EventUnlocked{12},
                                 notice::EventUnlocked{4}, notice::EventUnlocked{3}}));
  EXPECT_EQ(s.game, 6u);
  EXPECT_EQ(s.event_points[2], 25);
  EXPECT_EQ(s.tournaments_won, 1u << 2);
  EXPECT_EQ(s.unlocked_players, (std::vector<std::uint16_t>{145}));
  EXPECT_EQ(s.unlocked_teams, (std::vector<std::uint16_t>{40}));
  // Card 3 is added without a JerseyCard notice of its own, unlike the card of event 11.
  EXPECT_EQ(s.owned_cards, (std::vector<std::uint16_t>{3}));
  ASSERT_EQ(s.brackets.size(), 1u);
  EXPECT_TRUE(s.brackets[0].bracket.won());
  EXPECT_TRUE(s.offers_update(2, true, {}));

  // Won again: a fresh bracket, no progress, no court points, no unlocks.
  const Story before = s;
  // Asking for the tournament after a win swaps the finished bracket for a fresh one, so checks of
  // the won bracket have to come before this call.
  EXPECT_FALSE(s.tournament(2).won());
  s.play(2, won());
  s.play(2, won());
  const Notices again = s.play(2, won());
  EXPECT_EQ(again[0], Notice(notice::Breakdown{{0, 0, 0, 0, 100}}));
  for (const Notice& n : again) {
    EXPECT_FALSE(std::holds_alternative<notice::ProgressPoints>(n));
    EXPECT_FALSE(std::holds_alternative<notice::RivalJoins>(n));
    EXPECT_FALSE(std::holds_alternative<notice::BossMove>(n));
  }
  EXPECT_EQ(s.game, 12u);
  EXPECT_EQ(s.event_points[2], 25);
  EXPECT_EQ(s.unlocked_players, before.unlocked_players);
  EXPECT_EQ(s.owned_cards, before.owned_cards);
}

TEST(Play, AKnockOutKeepsTheBracketAndTheNextCallStartsAFreshOne) {
  Story s = with_star();
  const Notices n = s.play(2, lost());
  EXPECT_EQ(n, (Notices{notice::KnockedOut{}}));  // reputation 0 loses nothing at tier 1
  EXPECT_EQ(s.game, 6u);
  // The lost bracket stays stored after play and is replaced by the tournament call below, so it
  // has to be inspected first.
  ASSERT_EQ(s.brackets.size(), 1u);
  EXPECT_TRUE(s.brackets[0].bracket.out());
  // The last argument mixes the game counter with the event number, so a later attempt gets a
  // different value. The product wraps at 32 bits: 6 * 2654435761 becomes 3041712678 before the
  // xor. The 6 is the counter after the knock-out has been added to it.
  EXPECT_EQ(s.tournament(2), bracket::Bracket(0, true, 40, (6u * 2654435761u) ^ (2u << 20)));
  EXPECT_FALSE(s.offers_update(2, true, {}));
}

TEST(Play, ChallengesClearOnceWithTheirCardsAndBosses) {
  Story s = with_star();
  EXPECT_EQ(s.play(11, won()),
            (Notices{notice::Breakdown{{0, 0, 0, 0, 100}}, notice::DevelopmentPoints{100},
                     notice::BossMove{42}, notice::JerseyCard{65}, notice::Reputation{0}}));
  // Challenges are recorded as bits here, not by a points target, and the bit is not the event
  // number: event 11 sets bit 0 and event 10 sets bit 6.
  EXPECT_EQ(s.special_cleared, 1u);
  EXPECT_EQ(s.owned_cards, (std::vector<std::uint16_t>{65}));
  EXPECT_EQ(s.event_points[11], 0);
  const Notices again = s.play(11, won());
  EXPECT_EQ(again.size(), 3u);  // breakdown, development points, reputation
  EXPECT_EQ(s.game, 4u);

  const Notices ten = s.play(10, won());
  EXPECT_EQ(ten[0], Notice(notice::Breakdown{{0, 0, 0, 100, 100}}));
  EXPECT_EQ(ten[2], Notice(notice::ProgressPoints{50}));
  EXPECT_EQ(ten[3], Notice(notice::RivalJoins{158}));
  EXPECT_EQ(ten[4], Notice(notice::TeamUnlocked{46}));
  EXPECT_EQ(s.special_cleared, 1u | 1u << 6);
  EXPECT_EQ(s.owned_cards, (std::vector<std::uint16_t>{65}));
}

TEST(Play, ClearingKeepsUnlockListsSortedAndSkipsWhatIsHeld) {
  Story s;
  s.unlocked_players = {100, 200};
  s.unlocked_teams = {29, 50};
  s.owned_cards = {4};
  Notices n;
  // Notices are appended to the caller's list, and new numbers are inserted in sorted place: 147
  // goes between 100 and 200, and 42 between 29 and 50.
  s.clear_event(3, n);  // boss 147 (card 4), team 42, move 78: the card is held, so no move
  EXPECT_EQ(n, (Notices{notice::RivalJoins{147}, notice::TeamUnlocked{42}}));
  EXPECT_EQ(s.unlocked_players, (std::vector<std::uint16_t>{100, 147, 200}));
  EXPECT_EQ(s.unlocked_teams, (std::vector<std::uint16_t>{29, 42, 50}));
  EXPECT_EQ(s.owned_cards, (std::vector<std::uint16_t>{4}));
  n.clear();
  // Clearing a second time adds nothing and reports nothing, because the player, the team and the
  // card are already held.
  s.clear_event(3, n);
  EXPECT_EQ(n, Notices{});
  s.clear_event(0, n);  // a pick-up clears by its counter
  EXPECT_EQ(n, Notices{});
  EXPECT_FALSE(s.cleared(0));
}

TEST(Play, ReputationMovesAtMostOneLevelAndNeverDrops) {
  struct Case {
    std::int16_t from;
    std::size_t event;  // its tier picks the row
    bool won;
    std::int16_t to;
    Notices reputation_notices;
  };
  // The rows fit a level of reputation / 11, and the notice carries the level after the move. A
  // win stops at the next level's first point: 54 + 5 would be 59 but ends at 55. A loss stops at
  // the current level's floor: 11 - 2 would be 9 but stays 11, and with nothing moved there is no
  // notice. A negative start counts as 0, so -30 becomes 1.
  const std::vector<Case> cases{
      {11, 0, false, 11, {}},  // level 1, tier 0: -2, kept at the level's floor
      {15, 0, false, 13, {notice::Reputation{1}}},
      {10, 0, true, 11, {notice::Reputation{1}, notice::Milestone{14}}},
      {10, 9, true, 11, {notice::Reputation{1}, notice::Milestone{14}}},  // tier 4: +5, capped at one level
      {21, 0, true, 22, {notice::Reputation{2}, notice::Milestone{15}}},
      {32, 0, true, 33, {notice::Reputation{3}, notice::Nickname{}}},  // leaving level 2 gives none
      {54, 9, true, 55, {notice::Reputation{5}, notice::Milestone{17}}},
      {60, 9, true, 60, {}},  // level 5 moves no more
      {-30, 0, true, 1, {notice::Reputation{0}}},
  };
  for (const Case& c : cases) {
    Story s = with_star();
    s.reputation = c.from;
    s.event_points[0] = 15;
    const Notices n = s.play(c.event, c.won ? won() : lost());
    EXPECT_EQ(s.reputation, c.to) << c.from;
    // Keeps the three reputation kinds in the order play sent them and drops pay and clearing
    // notices, which differ between the events used.
    Notices rep;
    for (const Notice& x : n) {
      if (std::holds_alternative<notice::Reputation>(x) || std::holds_alternative<notice::Milestone>(x) ||
          std::holds_alternative<notice::Nickname>(x))
        rep.push_back(x);
    }
    EXPECT_EQ(rep, c.reputation_notices) << c.from;
  }
  // A milestone is given once; a nickname too.
  Story s = with_star();
  s.reputation = 10;
  s.milestones = 1u << 14;
  const Notices n = s.play(0, won());
  EXPECT_EQ(std::count(n.begin(), n.end(), Notice(notice::Milestone{14})), 0);
  s.reputation = 32;
  s.play(0, won());
  EXPECT_TRUE(s.has_nickname);
  EXPECT_EQ(s.nickname_flag, 1);
  // The flag alone is reset. has_nickname stays true, and crossing from 32 to 33 again brings
  // neither a second notice nor the flag.
  s.nickname_flag = 0;
  s.reputation = 32;
  const Notices later = s.play(0, won());
  EXPECT_EQ(std::count(later.begin(), later.end(), Notice(notice::Nickname{})), 0);
  EXPECT_EQ(s.nickname_flag, 0);
}

TEST(Play, OffersTheCrewUpdateForANewFaceOrAWonTournament) {
  Story s = with_star();
  const std::vector<std::uint16_t> crew{234};
  const std::vector<std::uint16_t> newcomer{234, 7};
  EXPECT_FALSE(s.offers_update(0, true, crew));
  // Player 7 is not in the stored crew, and that makes the offer. A loss, an empty crew or an
  // event number past the last gives false; unlike play, this call does not panic on 17.
  EXPECT_TRUE(s.offers_update(0, true, newcomer));
  EXPECT_FALSE(s.offers_update(0, false, newcomer));
  EXPECT_FALSE(s.offers_update(0, true, {}));
  EXPECT_FALSE(s.offers_update(17, true, newcomer));
  EXPECT_FALSE(s.offers_update(2, true, newcomer));  // tournaments ask their bracket
}

// Event 5 is a four-crew double knock-out: the first round, then the winners' game, then the final.
TEST(Play, ADoubleKnockOutTakesTheUserRoundByRound) {
  Story s = with_star();
  s.tournaments_won = 1u << 3;
  const Notices first = s.play(5, won());
  EXPECT_NE(std::find(first.begin(), first.end(), Notice(notice::NextRound{2, 1})), first.end());
  const Notices second = s.play(5, won());
  // The round number goes from 1 to 3, so it cannot be read as a count of wins: winning the
  // winners' game leads straight to the final.
  EXPECT_NE(std::find(second.begin(), second.end(), Notice(notice::NextRound{2, 3})), second.end());
  EXPECT_EQ(s.game, 0u);
  const Notices final_game = s.play(5, won());
  EXPECT_NE(std::find(final_game.begin(), final_game.end(), Notice(notice::RivalJoins{149})),
            final_game.end());
  EXPECT_EQ(s.game, 6u);
  EXPECT_TRUE(s.cleared(5));
}

TEST(Play, CountersStopAtTheirTop) {
  Story s = with_star();
  s.game = 0xFFFFFFFE;
  s.wins = 0xFFFFFFFF;
  // A pick-up adds two games, which would wrap 0xFFFFFFFE to 0; the counter is held at its top
  // instead. The six added by the knock-out below would likewise wrap 0xFFFFFFFC to 2.
  s.play(0, won());
  EXPECT_EQ(s.game, 0xFFFFFFFFu);
  EXPECT_EQ(s.wins, 0xFFFFFFFFu);
  s.losses = 0xFFFFFFFF;
  s.game = 0xFFFFFFFC;
  s.play(2, lost());  // knocked out: six more
  EXPECT_EQ(s.losses, 0xFFFFFFFFu);
  EXPECT_EQ(s.game, 0xFFFFFFFFu);
}

TEST(Play, EventsPastSixteenAreOurBug) {
  Story s;
  EXPECT_THROW(s.play(17, won()), kovo_base::Panic);
  Notices n;
  EXPECT_THROW(s.clear_event(17, n), kovo_base::Panic);
}

}  // namespace
}  // namespace results_test
}  // namespace kovo_sim::career::story

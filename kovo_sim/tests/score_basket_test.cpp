// Scoring a basket in a six-player world: team 0 (players 0..2) attacks hoop 0 at +x, team 1
// (players 3..5) hoop 1.
#include <optional>

#include "base/panic.hpp"
#include "kovo_sim/ball/scoring.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace score_basket_test {
namespace {

using rules::kovo::Basket;

// Counts how many next_u32 calls take one generator state to another. before is taken by value, so
// the search steps a copy and leaves the caller's generator alone. Equal states give 0; a state
// not reached in 1000 steps gives 1000, which no case expects, so the test fails instead of
// looping.
std::size_t draws_between(rng::Rng before, const rng::Rng& after) {
  for (std::size_t n = 0; n < 1000; ++n) {
    if (before == after) return n;
    (void)before.next_u32();
  }
  return 1000;
}

World live(std::uint32_t game_type = 0, std::size_t per_team = 3) {
  std::vector<body_world_fixture::Spot> spots;
  for (std::size_t t = 0; t < 2; ++t) {
    for (std::size_t k = 0; k < per_team; ++k)
      spots.push_back({t, 20.0f - 3.0f * static_cast<float>(k), 2.0f * static_cast<float>(t)});
  }
  World w = body_world_fixture::world_of(spots);
  w.rules = rules::Rules::from_setup(game_type, 0, 21, 0, rules::Rules{});
  // Restart 0 is what lets score_basket act: with 1 or 2 it leaves the world as it was. Phase
  // state 4 lets trick points be awarded; in state 0 a basket fills the meter alone.
  w.restart = 0;
  w.phase.state = 4;
  w.ball.position = {36.75f, 11.0f, 0.0f};
  w.ball.state = ball::Loose{};
  return w;
}

template <class E>
std::vector<E> events_of(const World& w) {
  std::vector<E> out;
  for (const Event& e : w.events) {
    if (const auto* x = e.get_if<E>()) out.push_back(*x);
  }
  return out;
}

TEST(ScoreBasket, NothingChangesOutsideLivePlay) {
  for (const std::uint32_t state : {1u, 2u}) {
    World w = live();
    w.restart = state;
    const World before = w;
    w.score_basket(0, Basket::dunk(true));
    EXPECT_EQ(w, before) << state;
  }
}

TEST(ScoreBasket, PointsDeductionsAndTheBoxScore) {
  struct Case {
    const char* name;
    std::uint32_t game_type;
    Basket basket;
    // Index 0 is the scorer's side and index 1 the other. A deduction comes off the other side and
    // stops at 0: with 7 to take, 10 becomes 3 and 5 becomes 0.
    std::array<std::uint32_t, 2> before, after;
    std::int32_t box_points;  // the scorer's box-score points
    std::int32_t made;        // the scorer's made baskets
  };
  const Case cases[] = {
      {"a jumper", 0, Basket::jumper(false), {3, 4}, {4, 4}, 1, 1},
      {"a long jumper", 0, Basket::jumper(true), {3, 4}, {5, 4}, 2, 1},
      {"league: a long level-2 special shot scores 3 and takes 7",
       4,
       Basket::brevanto(2, true, false),
       {3, 10},
       {6, 3},
       3,
       1},
      {"never below 0", 4, Basket::brevanto(2, true, false), {3, 5}, {6, 0}, 3, 1},
      {"dunks only: a lay-up scores nothing and the box score stays",
       2,
       Basket::layup(),
       {3, 4},
       {3, 4},
       0,
       0},
      {"dunks only: a special shot counts no box score either",
       2,
       Basket::brevanto(1, false, false),
       {3, 4},
       {3, 4},
       0,
       0},
      {"dunks only: a dunk counts", 2, Basket::dunk(false), {3, 4}, {4, 4}, 1, 1},
  };
  for (const Case& c : cases) {
    World w = live(c.game_type);
    w.goal_scores = c.before;
    w.score_basket(0, c.basket);
    EXPECT_EQ(w.goal_scores, c.after) << c.name;
    EXPECT_EQ(w.stats.rows[0][0], c.box_points) << c.name;
    EXPECT_EQ(w.stats.rows[0][7], c.made) << c.name;
    const auto scores = events_of<event::Score>(w);
    // A Score event is raised even for a basket worth 0. The size has to be asserted, since
    // scores[0] on an empty vector would be out of bounds.
    ASSERT_EQ(scores.size(), 1u) << c.name;
    EXPECT_EQ(scores[0].points, static_cast<std::uint32_t>(c.after[0] - c.before[0])) << c.name;
    EXPECT_EQ(scores[0].basket, c.basket) << c.name;
    EXPECT_TRUE(w.combo.clear) << c.name;
  }
}

TEST(ScoreBasket, TheComboEntryOfEachBasket) {
  struct Case {
    const char* name;
    Basket basket;
    std::uint16_t buttons;
    // What the newest combo entry, slots[5], should hold. Lay-ups and jumpers leave -1 in value
    // and points although they do earn trick points, so -1 doesn't mean a worthless basket. For
    // the dunk, value is the grade: 0x0030 has two of the bits 4 to 7 set, which is grade 2, worth
    // 3000.
    std::int32_t kind, value, points;
  };
  const Case cases[] = {
      {"lay-up", Basket::layup(), 0, 2, -1, -1},
      {"long jumper", Basket::jumper(true), 0, 3, -1, -1},
      {"jumper", Basket::jumper(false), 0, 4, -1, -1},
      {"plain alley-oop", Basket::alley_oop(false), 0, 1, 0, 3000},
      {"a dunk of grade 2", Basket::dunk(false), 0x0030, 0, 2, 3000},
      {"level-2 special dunk", Basket::brevanto(2, false, true), 0, 7, 1, 250000},
      {"level-2 long special shot", Basket::brevanto(2, true, false), 0, 7, 5, 50000},
      {"level-2 special shot", Basket::brevanto(2, false, false), 0, 7, 5, 100000},
      {"level-1 special dunk", Basket::brevanto(1, false, true), 0, 7, 0, 50000},
      {"level-1 special shot", Basket::brevanto(1, false, false), 0, 7, 4, 25000},
  };
  for (const Case& c : cases) {
    World w = live();
    w.players[0].action_buttons = c.buttons;
    // The chain is seeded as team 1's, with an entry in the newest slot. When team 0 scores, that
    // entry must be dropped and not shifted down, which is why slots[4] is expected to read -1.
    w.combo.side = 1;
    w.combo.slots[5].kind = 19;  // the other team's chain restarts
    w.score_basket(0, c.basket);
    EXPECT_EQ(w.combo.side, 0u) << c.name;
    EXPECT_EQ(w.combo.slots[4].kind, -1) << c.name;
    EXPECT_EQ(w.combo.slots[5].kind, c.kind) << c.name;
    EXPECT_EQ(w.combo.slots[5].extra, c.value) << c.name;
    EXPECT_EQ(w.combo.slots[5].points, c.points) << c.name;
  }
}

// The target is 21 with a lead of two. From 20-20 a jumper makes 21-20 and play goes on; from
// 21-20 it makes 22-20 and the match ends. Restart 2 puts the winner in restart_team, restart 1
// the side that conceded.
TEST(ScoreBasket, WinningAndTheRestart) {
  struct Case {
    const char* name;
    std::size_t per_team;
    std::array<std::uint32_t, 2> before;
    bool over;
    // Compared only when play goes on, so the 0 of the winning case is not checked.
    float clock;
  };
  const Case cases[] = {
      {"21-20 goes on", 3, {20, 20}, false, 20.0f},
      {"22-20 ends", 3, {21, 20}, true, 0.0f},
      {"fewer than six players wait 1.8 s", 2, {5, 5}, false, 1.8f},
  };
  for (const Case& c : cases) {
    World w = live(0, c.per_team);
    w.goal_scores = c.before;
    w.ball.state = ball::Held{1};  // a team-mate of the scorer holds it: knocked loose by a restart
    w.score_basket(0, Basket::jumper(false));
    const auto over = events_of<event::GameOver>(w);
    EXPECT_EQ(w.last_scorer, std::optional<std::size_t>{0}) << c.name;
    for (const auto& p : w.players) {
      EXPECT_EQ(p.catch_wait, 40) << c.name;
      EXPECT_EQ(p.face_time, 180) << c.name;
    }
    if (c.over) {
      EXPECT_EQ(w.restart, 2u) << c.name;
      EXPECT_EQ(w.restart_team, 0u) << c.name;
      ASSERT_EQ(over.size(), 1u) << c.name;
      EXPECT_EQ(over[0].winner, 0u) << c.name;
      EXPECT_TRUE(events_of<event::ReplayRoll>(w).empty()) << c.name;
    } else {
      EXPECT_TRUE(over.empty()) << c.name;
      EXPECT_EQ(w.restart, 1u) << c.name;
      EXPECT_EQ(w.restart_team, 1u) << c.name;
      EXPECT_EQ(w.restart_clock, c.clock) << c.name;
      EXPECT_EQ(w.phase.state, 6u) << c.name;
      EXPECT_EQ(w.phase.side, 1) << c.name;
      EXPECT_EQ(w.phase.post_basket, 0) << c.name;
      EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state)) << c.name;
      EXPECT_EQ(events_of<event::ReplayRoll>(w).size(), 1u) << c.name;
    }
  }
  // A special-move basket holds the post-basket phase for 240 ticks.
  World s = live();
  s.score_basket(0, Basket::brevanto(1, false, false));
  EXPECT_EQ(s.phase.post_basket, 240);
  // In a lesson a basket never ends the match.
  World l = live();
  // 21-0 becomes 22-0, which would end the match with restart 2 if the lesson were off.
  l.goal_scores = {21, 0};
  l.lesson.on = true;
  l.score_basket(0, Basket::jumper(false));
  EXPECT_EQ(l.restart, 1u);
}

TEST(ScoreBasket, AGameWinningDunkFinishesOnTheRimAndFillsNoMeter) {
  for (const float x : {30.0f, -30.0f}) {
    World w = live();
    w.goal_scores = {20, 18};
    w.ball.position[0] = x;
    w.score_basket(0, Basket::dunk(false));
    // The rim is picked by the sign of the ball's x and not by the scoring team: team 0 scores in
    // both rounds.
    const std::size_t rim = x > 0.0f ? 1 : 0;
    EXPECT_TRUE(w.rims[rim].hit && w.rims[rim].hanging && w.rims[rim].swing) << x;
    EXPECT_FALSE(w.rims[1 - rim].hit || w.rims[1 - rim].hanging || w.rims[1 - rim].swing) << x;
    EXPECT_EQ(w.teams[0].meter, 0u);
    EXPECT_EQ(w.restart, 2u);
    EXPECT_EQ(w.combo.slots[5].kind, 6);  // the game-winner's entry
    // In play with trick points on, a winning dunk earns 25000 as its own kind.
    EXPECT_EQ(w.stats.team(0, 11), 25000);
    // Team totals for one kind of award sit 22 columns after the kind number: 14 + 22 = 36 for a
    // winning dunk, 5 + 22 = 27 for an ordinary one. Column 11 holds the sum.
    EXPECT_EQ(w.stats.team(0, 14 + 22), 25000);
  }
  // A game-winning jumper sets no flags.
  World j = live();
  j.goal_scores = {21, 18};
  j.score_basket(0, Basket::jumper(false));
  EXPECT_FALSE(j.rims[1].hit);
  EXPECT_EQ(j.stats.team(0, 11), 250);
}

TEST(ScoreBasket, TrickPointsAndTheMeter) {
  World w = live();
  w.players[0].action_buttons = 0x0070;  // grade 3
  w.score_basket(0, Basket::dunk(false));
  // One award of 5000 is booked in several places that must agree: the team's meter, column 11 of
  // both team and player, the team's trick_points and the column of its kind.
  EXPECT_EQ(w.teams[0].meter, 5000u);
  EXPECT_EQ(w.stats.team(0, 11), 5000);
  EXPECT_EQ(w.stats.rows[0][11], 5000);
  EXPECT_EQ(w.teams[0].trick_points, 5000u);
  EXPECT_EQ(w.stats.team(0, 5 + 22), 5000);

  // Out of play the meter still fills but no trick points are awarded.
  World o = live();
  o.phase.state = 0;
  o.score_basket(0, Basket::layup());
  EXPECT_EQ(o.teams[0].meter, 1000u);
  EXPECT_EQ(o.stats.team(0, 11), 0);

  // A special-move basket multiplies the second weight by the sequence weight and awards its entry
  // points, split 25000 and the rest.
  World s = live();
  s.teams[0].second_weight = 2.0f;
  s.teams[0].sequence_weight = 1.5f;
  s.score_basket(0, Basket::brevanto(2, false, true));
  EXPECT_EQ(s.teams[0].second_weight, 3.0f);
  EXPECT_EQ(s.teams[0].meter, 0u);
  EXPECT_EQ(s.stats.team(0, 11), 250000);
  // Column 30 is kind 8 and column 35 is kind 13: 225000 + 25000 = 250000, the total in column 11.
  // None of it reaches the meter.
  EXPECT_EQ(s.stats.team(0, 30), 225000);
  EXPECT_EQ(s.stats.team(0, 35), 25000);

  // Dunks only in the points goal: a lay-up earns nothing and fills nothing.
  World d = live(2);
  d.score_basket(0, Basket::layup());
  EXPECT_EQ(d.teams[0].meter, 0u);
  EXPECT_EQ(d.stats.team(0, 11), 0);
}

TEST(ScoreBasket, AssistsCountForATeamMate) {
  World w = live();
  // Player 1 shares the scorer's team, so the assist counts in his own row and in the team's
  // column 3. The scorer himself (0) or an opponent (4) as assister must leave team 0 without one.
  w.assister = Assister{1, 60};
  w.score_basket(0, Basket::jumper(false));
  EXPECT_EQ(w.stats.rows[1][3], 1);
  EXPECT_EQ(w.stats.team(0, 3), 1);
  World self = live();
  self.assister = Assister{0, 60};
  self.score_basket(0, Basket::jumper(false));
  EXPECT_EQ(self.stats.team(0, 3), 0);
  World them = live();
  them.assister = Assister{4, 60};
  them.score_basket(0, Basket::jumper(false));
  EXPECT_EQ(them.stats.team(0, 3), 0);
}

// The celebration facing: every player turns for 180 ticks, the scorer's team first, each with
// one draw, and one more before it for the scorer's team-mates, the scorer after a dunk or
// alley-oop, and the scorer's defender after any other basket; the replay roll comes first.
TEST(ScoreBasket, FacingDrawsAreCountedExactly) {
  struct Case {
    const char* name;
    Basket basket;
    // With 2 an ordinary basket skips the replay roll, with 1 it is made. The roll costs one draw,
    // so the lay-up needs 6 + 2 + 1 + 1 = 10.
    std::uint8_t replay_byte;
    std::array<std::uint32_t, 2> scores;
    std::size_t draws;
  };
  const Case cases[] = {
      {"a jumper: 6 + 2 team-mates + the defender", Basket::jumper(false), 2, {0, 0}, 9},
      {"a dunk: 6 + 2 team-mates + the scorer", Basket::dunk(false), 2, {0, 0}, 9},
      {"a plain alley-oop counts as a dunk", Basket::alley_oop(false), 2, {0, 0}, 9},
      {"a lay-up with the replay roll", Basket::layup(), 1, {0, 0}, 10},
      {"a winning jumper has no roll", Basket::jumper(false), 1, {21, 0}, 9},
  };
  for (const Case& c : cases) {
    World w = live();
    w.state_byte = c.replay_byte;
    w.goal_scores = c.scores;
    const rng::Rng before = w.generator;
    w.score_basket(0, c.basket);
    EXPECT_EQ(draws_between(before, w.generator), c.draws) << c.name;
    const auto rolls = events_of<event::ReplayRoll>(w);
    EXPECT_EQ(rolls.size(), c.draws == 10 ? 1u : 0u) << c.name;
    if (!rolls.empty()) {
      // Stepping a copy of the generator as it stood before the basket shows that the roll took
      // the very first draw, ahead of the facing draws.
      rng::Rng first = before;
      EXPECT_EQ(rolls[0].draw, first.next_u32()) << c.name;
    }
  }
  // A full meter or a special-move level rolls even with the replay byte 2.
  World m = live();
  m.state_byte = 2;
  // The full meter belongs to the side that conceded, so the check can't look at the scorer's
  // meter alone.
  m.teams[1].meter = rules::kovo::kMeterCapacity;
  m.score_basket(0, Basket::jumper(false));
  EXPECT_EQ(events_of<event::ReplayRoll>(m).size(), 1u);
  World s = live();
  s.state_byte = 2;
  s.score_basket(0, Basket::brevanto(1, false, false));
  EXPECT_EQ(events_of<event::ReplayRoll>(s).size(), 1u);
}

TEST(RimFinish, BendsFullyDownOnceLetGoAndSwingsWithAHalvingAmplitude) {
  ball::rim::Rim rim;
  rim.finish();
  rim.held = true;
  // Bending fully takes 23 updates, so a bend still at 0 after 30 proves that the hold stops it.
  for (int t = 0; t < 30; ++t) rim.update();
  EXPECT_EQ(rim.bend, 0.0f);  // held by the dunker: it waits
  rim.held = false;
  int ticks = 0;
  while (rim.bend > -90.0f && ticks < 100) {
    rim.update();
    ++ticks;
  }
  // 22 ticks reach -88 and the 23rd would pass to -92, so the bend is clamped at -90. The limit of
  // 100 in the loop keeps a rim that never gets there from hanging the test.
  EXPECT_EQ(ticks, 23);  // 4 degrees a tick
  EXPECT_EQ(rim.bend, -90.0f);
  std::vector<float> amplitudes{rim.bend_amplitude};
  for (int t = 0; t < 2000; ++t) {
    rim.update();
    if (rim.bend_amplitude != amplitudes.back()) amplitudes.push_back(rim.bend_amplitude);
  }
  ASSERT_GE(amplitudes.size(), 3u);
  EXPECT_EQ(amplitudes[0], 40.0f);
  EXPECT_EQ(amplitudes[1], 20.0f);
  EXPECT_EQ(amplitudes[2], 10.0f);
  EXPECT_TRUE(rim.swung);
  EXPECT_EQ(rim.bend, -90.0f);
}

}  // namespace
}  // namespace score_basket_test
}  // namespace kovo_sim

// The ball each tick and taking the ball: the ball's code, the scoring of a change of possession,
// a pass's arrival, tips, loose balls and missed shots.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/tests/step_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace ball_tick_test {
namespace {

using body::player::Player;

// Six players, team 0 (0..2) in its front court at x = 10.., team 1 (3..5), in a points game whose
// meters fill and that counts trick points (game flags 2, 3, 4), the ball loose in play.
World world() {
  std::vector<Player> ps;
  for (std::size_t i = 0; i < 6; ++i) {
    ps.emplace_back(i / 3, std::array<float, 2>{10.0f + static_cast<float>(i) * 3.0f, 1.0f}, 0.0f);
  }
  rules::Rules r;
  r.target = 21;
  r.game_flags = {0, 1, 1, 1};
  World w(Hoop::native(), std::move(ps), r, 1);
  w.phase.state = 2;
  w.phase.side = -1;
  w.restart = 0;
  w.tick = 1000;
  return w;
}

template <class E>
std::size_t count_events(const World& w) {
  std::size_t n = 0;
  for (const Event& e : w.events) n += e.get_if<E>() != nullptr ? 1 : 0;
  return n;
}

ball::PassFlight pass_of(std::size_t thrower, std::size_t receiver, std::uint8_t catch_row = 255) {
  return ball::PassFlight{ball::ToReceiver{}, thrower, receiver, 900, 0, catch_row};
}

// --- The ball's code ----------------------------------------------------------------------------

TEST(NativeBallState, OneCodePerStateAndFlag) {
  struct Case {
    const char* name;
    ball::BallState state;
    bool windup;
    bool touched;
    bool rebound;
    std::uint16_t toss;
    std::uint32_t code;
  };
  const std::vector<Case> cases{
      {"held", ball::Held{2}, false, false, false, 0, 3},
      {"held while a pass winds up", ball::Held{2}, true, false, false, 0, 4},
      {"shot", ball::Shot{}, false, false, false, 0, 5},
      {"touched shot", ball::Shot{}, false, true, false, 0, 6},
      {"pass", ball::Pass{}, false, false, false, 0, 4},
      {"toss in the air", ball::Loose{}, false, false, true, 2, 7},
      {"rebound", ball::Loose{}, false, false, true, 0, 0},
      {"loose", ball::Loose{}, false, false, false, 1, 1},
  };
  for (const Case& c : cases) {
    World w = world();
    w.ball.state = c.state;
    if (c.windup) w.pass_windup = PassWindup{};
    w.ball.touched = c.touched;
    w.ball.rebound = c.rebound;
    w.toss.state = c.toss;
    EXPECT_EQ(w.native_ball_state(), c.code) << c.name;
  }
}

// --- Taking the ball ----------------------------------------------------------------------------

// Player 0 (team 0) takes the ball in each way it can be won. `same`: team 0 had possession;
// `known`: the candidate (the pass's thrower or the last shooter) is known; `live`: phase 2, else 0.
struct TakeCase {
  const char* name;
  std::uint32_t code;
  bool same;
  bool known;
  bool live;
  bool motion;  // code 3: the holder is shooting
  bool not_ok;  // code 1: the loose ball is off the other side's own shot
  // Outcome: the play entered last (-1 none) and the box-score counts of player 0.
  std::int32_t play;
  std::int32_t steals;
  std::int32_t blocks;
  std::int32_t attempts;
  std::int32_t rebounds;
  std::optional<event::Block> block_event;
};

const TakeCase kTakeCases[] = {
    {"rebound off the other side", 0, false, false, true, false, false, 16, 0, 0, 0, 1, {}},
    {"rebound of one's own side", 0, true, false, true, false, false, 16, 0, 0, 0, 1, {}},
    {"dead ball rebound counts nothing", 0, false, true, false, false, false, -1, 0, 0, 0, 0, {}},
    {"loose ball off the other side", 1, false, false, true, false, false, 20, 1, 0, 0, 0, {}},
    {"loose ball off their own shot", 1, false, true, true, false, true, -1, 0, 0, 0, 0, {}},
    {"loose ball of one's own side", 1, true, false, true, false, false, -1, 0, 0, 0, 0, {}},
    {"from a shooting holder", 3, false, false, true, true, false, 19, 0, 1, 1, 0, event::Block{0, 3}},
    {"from a standing holder", 3, false, false, true, false, false, 20, 1, 0, 0, 0, {}},
    {"from a team-mate", 3, true, false, true, false, false, -1, 0, 0, 0, 0, {}},
    {"pass caught by a team-mate", 4, true, true, true, false, false, 8, 0, 0, 0, 0, {}},
    {"pass intercepted", 4, false, true, true, false, false, 20, 1, 0, 0, 0, {}},
    {"pass intercepted in a dead ball", 4, false, true, false, false, false, -1, 0, 0, 0, 0, {}},
    {"pass without a record", 4, false, false, true, false, false, 20, 1, 0, 0, 0, {}},
    {"shot taken out of the air", 5, false, true, true, false, false, 19, 0, 1, 0, 0, event::Block{0, 3}},
    {"shot of nobody known", 5, false, false, true, false, false, 19, 0, 1, 0, 0, {}},
    {"shot of one's own side", 5, true, true, true, false, false, -1, 0, 0, 0, 0, {}},
    {"touched shot", 6, false, true, true, false, false, 16, 0, 0, 0, 1, {}},
    {"touched shot in a dead ball", 6, true, true, false, false, false, -1, 0, 0, 0, 0, {}},
};

class TakeBall : public testing::TestWithParam<TakeCase> {};

TEST_P(TakeBall, ScoresTheChangeByHowTheBallWasWon) {
  const TakeCase& c = GetParam();
  World w = world();
  w.possession = c.same ? 0 : 1;
  w.phase.state = c.live ? 2 : 0;
  w.combo.pass_air = 1;
  const std::size_t candidate = c.same ? 1 : 3;  // a team-mate, or an opponent
  switch (c.code) {
    case 0:
      w.ball.rebound = true;
      break;
    case 3:
      w.ball.state = ball::Held{candidate};
      if (c.motion) w.players[candidate].action = body::player::Shooting{};
      break;
    case 4:
      w.ball.state = ball::Pass{};
      if (c.known) w.ball.pass = pass_of(candidate, c.same ? 0 : 4);
      break;
    case 5:
    case 6:
      w.ball.state = ball::Shot{};
      w.ball.touched = c.code == 6;
      break;
    default:
      break;
  }
  if (c.known && c.code != 4) w.ball.last_shooter = static_cast<std::uint8_t>(candidate);
  if (c.not_ok) w.ball.credit[1] = static_cast<std::uint8_t>(candidate);
  const std::uint32_t team1_tally = static_cast<std::uint32_t>(w.stats.team(1, 37));

  w.take_ball(0);

  EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>(0));
  EXPECT_EQ(w.possession, 0u);
  EXPECT_EQ(w.ball.credit[0], std::optional<std::uint8_t>(0));
  EXPECT_EQ(w.combo.slots[5].kind, c.play);
  EXPECT_EQ(w.stats.rows[0][5], c.steals);
  EXPECT_EQ(w.stats.rows[0][6], c.blocks);
  EXPECT_EQ(w.stats.rows[0][10], c.attempts);
  EXPECT_EQ(w.stats.rows[0][4], c.rebounds);
  EXPECT_EQ(count_events<event::Rebound>(w), static_cast<std::size_t>(c.rebounds));
  const auto blocks = count_events<event::Block>(w);
  if (c.block_event) {
    ASSERT_EQ(blocks, 1u);
    EXPECT_EQ(w.events.back(), Event(*c.block_event));
  } else {
    EXPECT_EQ(blocks, 0u);
  }
  // The assister is the known team-mate who passed or shot, never the taker himself.
  const bool assists = c.known && c.same;
  EXPECT_EQ(w.assister.has_value(), assists);
  if (assists) {
    EXPECT_EQ(w.assister->player, candidate);
  }
  // The phase follows the new possession: player 0 stands in his front court.
  EXPECT_EQ(w.phase.state, c.live ? 5u : 0u);
  EXPECT_EQ(w.phase.side, 0);
  EXPECT_EQ(w.stats.team(1, 37), static_cast<std::int32_t>(team1_tally));
  EXPECT_EQ(w.fresh_press, !c.same);
}

INSTANTIATE_TEST_SUITE_P(Ways, TakeBall, testing::ValuesIn(kTakeCases),
                         [](const testing::TestParamInfo<TakeCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p != 0; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p)) != 0) name += *p;
                           }
                           return name;
                         });

TEST(TakeBall, BackCourtTakerGivesPhaseFourAndTheBallIsReset) {
  World w = world();
  w.possession = 1;
  w.players[0].position = {-5.0f, 0.0f};
  w.ball.state = ball::Shot{};
  w.ball.shot = ball::ShotFlight{};
  w.ball.velocity = {1.0f, 2.0f, 3.0f};
  w.ball.spin = 0.3f;
  w.ball.under_rim = false;
  w.ball.last_shot_made = true;
  w.stats.shot_up = true;
  w.players[4].hold_state = 7;
  w.take_ball(0);
  EXPECT_EQ(w.phase.state, 4u);
  EXPECT_FALSE(w.ball.shot.has_value());
  EXPECT_EQ(w.ball.velocity, (std::array<float, 3>{}));
  EXPECT_EQ(w.ball.spin, 0.0f);
  EXPECT_TRUE(w.ball.under_rim);
  EXPECT_FALSE(w.ball.last_shot_made);
  EXPECT_FALSE(w.stats.shot_up);
  EXPECT_EQ(w.players[4].hold_state, 0);
  EXPECT_EQ(w.possession_changed, 1);
}

// Passes to oneself lose half their points each time the team's recent keys repeat; a head
// pass-out is worth 5000 to start with. The other team's tally is never touched.
TEST(TakeBall, SelfPassPointsHalveAsTheKeysRepeat) {
  for (const bool head : {false, true}) {
    SCOPED_TRACE(head ? "head pass-out" : "pass to oneself");
    World w = world();
    w.possession = 0;
    w.phase.state = 5;
    if (head) {
      Passout p;
      p.passer = 0;
      p.kind = 2;
      p.released = true;
      w.passout = p;
    }
    const std::vector<std::int32_t> expected =
        head ? std::vector<std::int32_t>{5000, 2500, 1250, 625, 313, 313}
             : std::vector<std::int32_t>{3000, 1500, 750, 375, 188, 188};
    std::int32_t tally = 0;
    for (const std::int32_t points : expected) {
      w.stats.pass_bonus = false;  // the bonus is once per possession
      w.ball.state = ball::Pass{};
      w.ball.pass = pass_of(0, head ? 1 : 0);
      w.take_ball(head ? 1 : 0);
      const body::combo::Slot& s = w.combo.slots[5];
      EXPECT_EQ(s.kind, 17);
      EXPECT_EQ(s.points, points);
      EXPECT_EQ(s.extra, points != 3000 ? 1 : 0);
      tally += points;
      EXPECT_EQ(w.stats.team(0, 37), tally);
      EXPECT_EQ(w.stats.team(1, 37), 0);
      EXPECT_TRUE(w.teams[0].changed);
    }
    EXPECT_EQ(w.teams[0].recent_tricks,
              (std::array<std::int32_t, 4>{head ? -2 : -3, head ? -2 : -3, head ? -2 : -3, head ? -2 : -3}));
    // Given once per possession: another catch adds nothing.
    w.ball.state = ball::Pass{};
    w.ball.pass = pass_of(0, 0);
    w.take_ball(0);
    EXPECT_EQ(w.stats.team(0, 37), tally);
  }
}

TEST(TakeBall, OrdinaryPassPlayByTheAirOfThePass) {
  struct Case {
    std::uint32_t air;
    std::uint32_t kind;  // the thrower's pass kind
    std::int32_t play;
  };
  for (const Case c : {Case{0, 2, -1}, Case{0, 5, 9}, Case{1, 2, 8}, Case{2, 2, 8}}) {
    World w = world();
    w.possession = 0;
    w.combo.pass_air = c.air;
    w.players[1].pass_kind = c.kind;
    w.ball.state = ball::Pass{};
    w.ball.pass = pass_of(1, 0);
    w.take_ball(0);
    EXPECT_EQ(w.combo.slots[5].kind, c.play) << "air " << c.air << " kind " << c.kind;
    EXPECT_TRUE(w.stats.pass_bonus);
  }
  // From the air to a dunker: the alley-oop play.
  World w = world();
  w.possession = 0;
  w.combo.pass_air = 2;
  w.players[0].action = body::player::Dunking{};
  w.ball.state = ball::Pass{};
  w.ball.pass = pass_of(1, 0);
  w.take_ball(0);
  EXPECT_EQ(w.combo.slots[5].kind, 14);
}

TEST(TakeBall, DiverOfTheTeamWithoutReboundCreditFillsItsMeter) {
  World w = world();
  w.possession = 0;
  w.players[0].action = body::player::Dive{};
  w.ball.state = ball::Loose{};
  w.take_ball(0);  // own side's loose ball: nothing scored
  EXPECT_EQ(w.combo.slots[5].kind, 15);
  EXPECT_EQ(w.teams[0].meter, 500u);
  EXPECT_EQ(w.stats.team(0, 33), 500);
  EXPECT_EQ(w.stats.rows[0][11], 500);
  EXPECT_FALSE(w.teams[0].defence_flag);
  EXPECT_EQ(w.teams[0].meter_possession, 0);
  EXPECT_EQ(w.teams[1].meter_possession, 0);
}

// Every way of winning the ball: the ball's code x the taker on the side that had it or the other
// x a known candidate (a pass's thrower, or the last shooter) or none x a live or dead phase. Which
// of the steal, the block (and whether it counts one), the rebound and the pass bonus runs shows as
// the newest play of the chain; the side in possession is team 0, the candidate player 0.
TEST(TakeBall, ScoresEachWayOfWinningTheBall) {
  enum Outcome { Nothing = -1, PassPlay = 8, Rebound = 16, BlockPlay = 19, Steal = 20 };
  struct Row {
    std::uint32_t code;
    bool same;
    bool known;
    Outcome live;
    bool block_counts;  // a live block counts one for the taker
    Outcome dead;
  };
  const Row rows[] = {
      // A loose rebound is one for either side, known or not.
      {0, true, false, Rebound, false, Nothing},
      {0, true, true, Rebound, false, Nothing},
      {0, false, false, Rebound, false, Nothing},
      {0, false, true, Rebound, false, Nothing},
      // A loose ball that is no rebound is a steal off the other side only.
      {1, true, false, Nothing, false, Nothing},
      {1, true, true, Nothing, false, Nothing},
      {1, false, false, Steal, false, Nothing},
      {1, false, true, Steal, false, Nothing},
      // Out of a holder's hands (not in a shot motion): a steal.
      {3, true, false, Nothing, false, Nothing},
      {3, true, true, Nothing, false, Nothing},
      {3, false, false, Steal, false, Nothing},
      {3, false, true, Steal, false, Nothing},
      // A pass: a team-mate's catch earns the pass bonus in any phase; the other side steals it.
      {4, true, false, Nothing, false, Nothing},
      {4, true, true, PassPlay, false, PassPlay},
      {4, false, false, Steal, false, Nothing},
      {4, false, true, Steal, false, Nothing},
      // A shot nobody touched: the other side blocks it, without counting a block.
      {5, true, false, Nothing, false, Nothing},
      {5, true, true, Nothing, false, Nothing},
      {5, false, false, BlockPlay, false, Nothing},
      {5, false, true, BlockPlay, false, Nothing},
      // A touched shot: a rebound for either side.
      {6, true, false, Rebound, false, Nothing},
      {6, true, true, Rebound, false, Nothing},
      {6, false, false, Rebound, false, Nothing},
      {6, false, true, Rebound, false, Nothing},
  };
  constexpr std::size_t c = 0;
  for (const Row& row : rows) {
    for (const bool live : {true, false}) {
      SCOPED_TRACE("code " + std::to_string(row.code) + (row.same ? " same" : " other") +
                   (row.known ? " known" : " unknown") + (live ? " live" : " dead"));
      World w = world();
      w.possession = 0;
      w.phase.state = live ? 2 : 0;
      w.combo.pass_air = 1;
      const std::size_t i = row.same ? 1 : 4;
      switch (row.code) {
        case 0:
        case 1:
          w.ball.state = ball::Loose{};
          w.ball.rebound = row.code == 0;
          break;
        case 3:
          w.ball.state = ball::Held{2};
          break;
        case 4:
          if (row.known) {
            w.ball.state = ball::Pass{};
            w.ball.pass = pass_of(c, i);
          } else {
            w.ball.state = ball::Held{2};
            w.pass_windup = PassWindup{};
            w.pass_windup->passer = 2;
          }
          break;
        default:
          w.ball.state = ball::Shot{};
          w.ball.touched = row.code == 6;
          break;
      }
      ASSERT_EQ(w.native_ball_state(), row.code);
      if (row.known && row.code != 4) w.ball.last_shooter = c;
      const std::size_t t = row.same ? 0 : 1;
      const std::int32_t steals = w.stats.rows[i][5];
      const std::int32_t blocks = w.stats.rows[i][10];

      w.take_ball(i);

      const Outcome outcome = live ? row.live : row.dead;
      EXPECT_EQ(w.combo.slots[5].kind, static_cast<std::int32_t>(outcome));
      EXPECT_EQ(w.stats.rows[i][5] - steals, outcome == Steal ? 1 : 0);
      EXPECT_EQ(w.stats.rows[i][10] - blocks, live && row.block_counts ? 1 : 0);
      EXPECT_EQ(count_events<event::Rebound>(w), outcome == Rebound ? 1u : 0u);
      // The block's event needs a known candidate or a held ball.
      EXPECT_EQ(count_events<event::Block>(w), outcome == BlockPlay && row.known ? 1u : 0u);
      EXPECT_EQ(w.stats.pass_bonus, outcome == PassPlay);
      // A known team-mate is the assister.
      if (row.same && row.known) {
        ASSERT_TRUE(w.assister.has_value());
        EXPECT_EQ(w.assister->player, c);
        EXPECT_EQ(w.assister->timer, 120);
      } else {
        EXPECT_FALSE(w.assister.has_value());
      }
      // Team 0 attacks its front court (x >= 0 here), team 1 takes the ball in its back court.
      EXPECT_EQ(w.phase.state, live ? (t == 0 ? 5u : 4u) : 0u);
      EXPECT_EQ(w.possession, t);
    }
  }
  // Out of the hands of a shooter: a block that counts, with its event, known or not.
  for (const bool known : {false, true}) {
    World w = world();
    w.possession = 0;
    w.players[2].action = body::player::Shooting{};
    w.ball.state = ball::Held{2};
    if (known) w.ball.last_shooter = c;
    w.take_ball(4);
    EXPECT_EQ(w.combo.slots[5].kind, 19);
    EXPECT_EQ(w.stats.rows[4][10], 1);
    ASSERT_EQ(count_events<event::Block>(w), 1u);
    EXPECT_EQ(w.events.back().get_if<event::Block>()->shooter, 2u);
  }
  // A loose ball off the other side's own shot (its credited player shot last) is no steal.
  World w = world();
  w.possession = 0;
  w.ball.state = ball::Loose{};
  w.ball.last_shooter = c;
  w.ball.credit[0] = static_cast<std::uint8_t>(c);
  w.take_ball(4);
  EXPECT_EQ(w.combo.slots[5].kind, -1);
  EXPECT_EQ(w.stats.rows[4][5], 0);
}

TEST(TakeBall, RefusesAThrowerPastThePlayers) {
  World w = world();
  w.ball.state = ball::Pass{};
  w.ball.pass = pass_of(9, 0);
  EXPECT_THROW(w.take_ball(0), kovo_base::Panic);
  EXPECT_THROW(w.take_ball(6), kovo_base::Panic);
}

// --- A pass's arrival ---------------------------------------------------------------------------

// A pass that the receiver's hand can catch flies on up to five ticks past its time, then drops.
TEST(StepBall, CatchablePassDropsLooseFiveTicksLate) {
  World w = world();
  w.steps = step_fixture::tables();
  w.spot_run.steer = ai::SpotRun::Steer{1, 100, 59};
  w.ball.throw_({0.0f, 6.0f, 10.0f}, {0.0f, 6.0f, 12.0f}, pass_of(0, 1, 3), 10.0f / 60.0f);
  for (int k = 1; k <= 14; ++k) {
    w.step_ball(std::nullopt);
    ASSERT_TRUE(std::holds_alternative<ball::Pass>(w.ball.state)) << "tick " << k;
  }
  EXPECT_TRUE(w.spot_run.steer.has_value());
  w.step_ball(std::nullopt);
  EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
  EXPECT_FALSE(w.ball.pass.has_value());
  EXPECT_FALSE(w.spot_run.steer.has_value());
}

TEST(StepBall, PassToOneselfIsReceivedAnywhere) {
  World w = world();
  w.ball.throw_({-30.0f, 9.0f, -20.0f}, {-30.0f, 9.0f, -21.0f}, pass_of(2, 2, 4), 2.0f / 60.0f);
  w.step_ball(std::nullopt);
  EXPECT_TRUE(std::holds_alternative<ball::Pass>(w.ball.state));
  w.step_ball(std::nullopt);
  EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>(2));
  EXPECT_EQ(w.events.back(), Event(event::Catch{2}));
  ASSERT_TRUE(w.catch_.has_value());
  EXPECT_EQ(w.catch_->player, 2u);
  EXPECT_EQ(w.catch_->row, 4);
  EXPECT_EQ(w.catch_->start, 900u);
  EXPECT_EQ(w.catch_->flight, 2);
  // Arrived on time: the catch holds for the row's hold from now.
  EXPECT_EQ(w.catch_->hold_until, w.tick + body::timing::catch_row_at(4).hold);
}

TEST(StepBall, ReceiverReachesTheBallWithin3Point5Feet) {
  for (const float d : {3.4f, 3.6f}) {
    World w = world();
    const std::array<float, 2> at = w.players[1].position;
    w.ball.throw_({at[0] + d, 6.0f, at[1]}, {at[0] + d, 6.0f, at[1]}, pass_of(0, 1), 1.0f / 60.0f);
    w.step_ball(std::nullopt);
    if (d < 3.5f) {
      EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>(1));
    } else {
      EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
    }
  }
}

TEST(StepBall, CounteringTargetStealsThePass) {
  World w = world();
  body::player::Stealing s;
  s.counter = true;
  w.players[4].action = s;
  ball::PassFlight p = pass_of(0, 1);
  p.target = ball::ToPlayer{4};
  w.ball.throw_({0.0f, 6.0f, 0.0f}, {0.0f, 6.0f, 1.0f}, p, 1.0f / 60.0f);
  w.possession = 0;
  w.step_ball(std::nullopt);
  EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>(4));
  EXPECT_EQ(w.events.back(), Event(event::Steal{4, 0, true}));
  EXPECT_TRUE(w.players[4].action.is_none());
  EXPECT_EQ(w.stats.rows[4][5], 1);
}

// A tip needs the ball within c x 4 / 99 ft of the tipper's head, c his rounded rating: 2.02 ft
// for the rating 0.5 (c = 50). A tipper who reaches the ball reacts with 45 or 46 by one draw.
TEST(StepBall, TipReachIsTheRatingShareOfFourFeet) {
  for (const float d : {2.02f, 2.03f}) {
    SCOPED_TRACE(d);
    World w = world();
    ball::PassFlight p = pass_of(0, 1);
    p.target = ball::ToPlayer{4};
    w.ball.throw_({0.0f, 6.0f, 0.0f}, {0.0f, 6.0f, 0.5f}, p, 1.0f / 60.0f);
    Passout out;
    out.passer = 0;
    out.kind = 2;
    out.hand = Passout::Hand{{0.0f, 5.0f, 8.0f}, 30};
    w.passout = out;
    // Where the ball will be after this tick; the head point stands d ft beside it.
    ball::Ball ahead = w.ball;
    ASSERT_TRUE(ahead.fly_pass_with(0, 1.0f));
    w.players[4].position = {ahead.position[0] + d, ahead.position[2]};
    w.players[4].reach = ahead.position[1] + 2.2f;
    const step_fixture::Program sway{step_fixture::loop(10, 1.0f)};
    w.steps = step_fixture::tables(
        {{{step_fixture::Table::Reaction, 45}, sway}, {{step_fixture::Table::Reaction, 46}, sway}});
    const World before = w;
    if (d < 2.0202f) {
      w.step_ball(std::nullopt);
      kovo_sim::rng::Rng g = before.generator;
      const std::uint32_t r = g.next_u32();
      EXPECT_EQ(w.generator, g);
      const auto* s = w.players[4].action.get_if<kovo_sim::body::player::Stumbling>();
      ASSERT_NE(s, nullptr);
      ASSERT_TRUE(s->reaction.has_value());
      EXPECT_EQ(s->reaction->script, 46 - (r & 1));
      EXPECT_EQ(s->reaction->run.tick, 0);
    } else {
      w.step_ball(std::nullopt);
      EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
      EXPECT_FALSE(w.passout->hand.has_value());
      EXPECT_EQ(w.generator, before.generator);
    }
  }
}

TEST(StepBall, GlassPassOffTheBoardNeedsItsHandAndHeight) {
  struct Case {
    const char* name;
    bool hand;
    std::size_t passer;
    float height;
    bool flies_on;
  };
  for (const Case c :
       {Case{"second leg", true, 0, 14.0f, true}, Case{"no hand", false, 0, 14.0f, false},
        Case{"another passer", true, 1, 14.0f, false}, Case{"low point", true, 0, 13.0f, false}}) {
    World w = world();
    ball::PassFlight p = pass_of(0, 1, 7);
    p.target = ball::ToHoop{0};
    w.ball.throw_({20.0f, 8.0f, 10.0f}, {20.0f, 8.0f, 11.0f}, p, 1.0f / 60.0f);
    Passout out;
    out.passer = c.passer;
    out.point = {37.0f, c.height, 0.0f};
    if (c.hand) out.hand = Passout::Hand{{20.0f, 5.0f, 15.0f}, 30};
    w.passout = out;
    w.step_ball(std::nullopt);
    if (c.flies_on) {
      ASSERT_TRUE(w.ball.pass.has_value()) << c.name;
      EXPECT_TRUE(std::holds_alternative<ball::ToReceiver>(w.ball.pass->target));
      EXPECT_EQ(w.ball.pass->catch_row, 7);
      // The rest of the 30 ticks, less the one just flown.
      EXPECT_EQ(w.ball.flight_time[1], 29.0f / 60.0f);
    } else {
      EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state)) << c.name;
    }
  }
}

// --- Loose balls and shots ----------------------------------------------------------------------

TEST(LooseScorer, CreditedPlayerOfTheAttackingTeamElseItsFirstElseNobody) {
  World w = world();
  EXPECT_EQ(w.loose_scorer(1), std::optional<std::size_t>(3));
  w.ball.credit[1] = 5;
  EXPECT_EQ(w.loose_scorer(1), std::optional<std::size_t>(5));
  w.ball.credit[1] = 1;  // not of team 1
  EXPECT_EQ(w.loose_scorer(1), std::optional<std::size_t>(3));
  w.ball.credit[1] = 60;  // past the players: not set
  EXPECT_EQ(w.loose_scorer(1), std::optional<std::size_t>(3));
  w.players.resize(3);
  EXPECT_EQ(w.loose_scorer(1), std::nullopt);
  EXPECT_EQ(w.loose_scorer(0), std::optional<std::size_t>(0));
}

// A ball dropped just above hoop 1's rim falls through it.
void drop_through(World& w) {
  w.ball.state = ball::Loose{};
  w.ball.position = {-36.75f, 12.5f, 0.0f};
  w.ball.velocity = {0.0f, -6.0f, 0.0f};
  w.ball.under_rim = true;
}

// Steps the ball until a tick scores or 40 ticks have passed; the Score events it raised.
std::vector<event::Score> step_until_scored(World& w) {
  std::vector<event::Score> scores;
  for (int k = 0; k < 40 && scores.empty(); ++k) {
    w.step_ball(std::nullopt);
    for (const Event& e : w.events) {
      if (const auto* s = e.get_if<event::Score>()) scores.push_back(*s);
    }
  }
  return scores;
}

// A loose ball through hoop 1 is a jumper of team 1, long when the ball's long flag for team 1 is
// set, for the credited player of team 1 or else its first player.
TEST(StepBall, LooseBallThroughTheHoopScoresForItsAttackers) {
  struct Case {
    const char* name;
    std::optional<std::uint8_t> credit;
    bool long_range;
    std::size_t scorer;
  };
  for (const Case& c :
       {Case{"credited, short", 5, false, 5}, Case{"credited, long", 5, true, 5},
        Case{"credit on the other team", 1, false, 3}, Case{"no credit", std::nullopt, true, 3}}) {
    SCOPED_TRACE(c.name);
    World w = world();
    drop_through(w);
    w.ball.credit[1] = c.credit;
    w.ball.long_range[1] = c.long_range;
    w.spot_run.steer = ai::SpotRun::Steer{1, 0, 0};
    const std::vector<event::Score> scores = step_until_scored(w);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].team, 1u);
    EXPECT_EQ(scores[0].player, c.scorer);
    EXPECT_EQ(scores[0].basket, rules::kovo::Basket::jumper(c.long_range));
    EXPECT_GT(scores[0].points, 0u);
    EXPECT_EQ(w.goal_scores[1], scores[0].points);
    EXPECT_EQ(w.goal_scores[0], 0u);
    EXPECT_FALSE(w.spot_run.steer.has_value());
    EXPECT_NE(w.restart, 0u);  // the basket's restart
  }
  // A long jumper is worth more than a short one.
  World short_shot = world();
  drop_through(short_shot);
  short_shot.ball.long_range[1] = false;
  World long_shot = short_shot;
  long_shot.ball.long_range[1] = true;
  EXPECT_LT(step_until_scored(short_shot).at(0).points, step_until_scored(long_shot).at(0).points);

  // Nobody on the attacking team: the ball goes through and stays loose, nothing is scored.
  World empty = world();
  drop_through(empty);
  empty.players.resize(3);
  empty.spot_run.steer = ai::SpotRun::Steer{1, 0, 0};
  bool through = false;
  for (int k = 0; k < 40; ++k) {
    const bool under = empty.ball.under_rim;
    empty.step_ball(std::nullopt);
    if (under && !empty.ball.under_rim) through = true;
  }
  EXPECT_TRUE(through);
  EXPECT_TRUE(std::holds_alternative<ball::Loose>(empty.ball.state));
  EXPECT_FALSE(empty.spot_run.steer.has_value());
  EXPECT_EQ(count_events<event::Score>(empty), 0u);
  EXPECT_EQ(empty.goal_scores, (std::array<std::uint32_t, 2>{0, 0}));
}

// A made shot scores its own basket: a dunk's slam, a special shot at its level, a lay-in, or a
// jumper that is long when it was worth two.
TEST(StepBall, MadeShotScoresItsBasket) {
  using rules::kovo::Basket;
  struct Case {
    const char* name;
    std::optional<Basket> slam;
    std::uint8_t level;
    bool at_rim;
    std::uint32_t points;
    Basket basket;
  };
  for (const Case& c : {Case{"dunk", Basket::dunk(true), 0, true, 1, Basket::dunk(true)},
                        Case{"special move", std::nullopt, 1, false, 2, Basket::brevanto(1, true, false)},
                        Case{"lay-in", std::nullopt, 0, true, 1, Basket::layup()},
                        Case{"jumper", std::nullopt, 0, false, 1, Basket::jumper(false)},
                        Case{"long jumper", std::nullopt, 0, false, 2, Basket::jumper(true)}}) {
    SCOPED_TRACE(c.name);
    World w = world();
    drop_through(w);
    w.ball.state = ball::Shot{};
    w.ball.flight_time = {1.0f, 1.0f, 1.0f};
    ball::ShotFlight s;
    s.shooter = 4;
    s.hoop = 1;
    s.make = true;
    s.slam = c.slam;
    s.level = c.level;
    s.at_rim = c.at_rim;
    s.points = c.points;
    w.ball.shot = s;
    const std::vector<event::Score> scores = step_until_scored(w);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].player, 4u);
    EXPECT_EQ(scores[0].team, 1u);
    EXPECT_EQ(scores[0].basket, c.basket);
    EXPECT_FALSE(w.ball.shot.has_value());
  }
}

TEST(StepBall, MissedShotDrawsOncePerShooterTeamPlayerAndOnceMore) {
  World w = world();
  w.ball.state = ball::Shot{};
  ball::ShotFlight s;
  s.shooter = 1;
  w.ball.shot = s;
  w.ball.position = {0.0f, 8.0f, 20.0f};
  w.ball.flight_time = {0.01f, 1.0f, 1.0f};
  rng::Rng g = w.generator;
  w.step_ball(std::nullopt);
  for (int k = 0; k < 4; ++k) (void)g.next_u32();
  EXPECT_EQ(w.generator, g);
  EXPECT_EQ(w.events.back(), Event(event::RimOut{}));
  EXPECT_EQ(w.players[1].face_time, 120);
  EXPECT_EQ(w.players[0].face_time, 180);
  EXPECT_EQ(w.players[3].face_time, 60);
  EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
}

TEST(StepBall, LooseBallIsPickedUpByTheNearestInReach) {
  World w = world();
  w.ball.state = ball::Loose{};
  w.ball.position = {14.5f, 2.0f, 1.0f};  // between players 1 (13) and 2 (16), nearer 1
  w.step_ball(std::nullopt);
  EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>(1));
  EXPECT_EQ(w.events.back(), Event(event::Pickup{1}));

  // Nobody picks up during a dead ball, nor a player still waiting to catch.
  World dead = world();
  dead.restart = 1;
  dead.ball.state = ball::Loose{};
  dead.ball.position = {14.5f, 2.0f, 1.0f};
  dead.step_ball(std::nullopt);
  EXPECT_TRUE(std::holds_alternative<ball::Loose>(dead.ball.state));
  World waiting = world();
  waiting.players[1].catch_wait = 3;
  waiting.ball.position = {14.5f, 2.0f, 1.0f};
  EXPECT_EQ(waiting.catcher(false, 0), std::optional<std::size_t>(2));
  EXPECT_EQ(waiting.catcher(true, 1), std::nullopt);
}

TEST(StepBall, HeldBallWithoutAPoseIsCarriedInFront) {
  World w = world();
  w.ball.state = ball::Held{0};
  w.players[0].facing = 0.0f;
  w.held_anchor = HeldAnchor{};
  w.step_ball(std::nullopt);
  EXPECT_FALSE(w.held_anchor.has_value());
  EXPECT_EQ(w.ball.position, (std::array<float, 3>{10.0f, 3.0f, 1.9f}));
}

TEST(HeadPoint, WithoutAPoseStandsBelowTheReach) {
  World w = world();
  w.players[4].reach = 11.0f;
  EXPECT_EQ(w.head_point(4), (std::array<float, 3>{22.0f, 11.0f - 2.2f, 1.0f}));
  EXPECT_THROW((void)w.head_point(6), kovo_base::Panic);
}

}  // namespace
}  // namespace ball_tick_test
}  // namespace kovo_sim

// The free ball in a player's turn, called directly with a tick record: the stick a receiver runs
// by, a diver's contact, and who may touch a ball nobody holds.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/tick/tick.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace free_ball_test {
namespace {

using body::player::Player;
using body_world_fixture::posed_world;
using body_world_fixture::Spot;

// Player 0 (team 1, defending), players 1 and 2 (team 0, in possession), apart from each other.
World three_players() {
  // The closest pair stands 10 apart, so a ball placed at one player's body is out of the others'
  // reach.
  World w = posed_world({Spot{1, 0.0f, 0.0f, 0.0f}, Spot{0, 10.0f, 0.0f, 0.0f}, Spot{0, -10.0f, 8.0f, 0.0f}});
  w.possession = 0;
  w.restart = 0;
  w.ball.state = ball::Loose{};
  // The ball rests on the floor more than 20 from everyone. A test that wants a touch has to move
  // it first.
  w.ball.position = {20.0f, w.ball.radius, 20.0f};
  w.ball.velocity = {};
  w.ball.moved = {};
  return w;
}

// The player count has to match the world; everything else keeps its default until a test fills in
// an input.
tick::Tick tick_of(const World& w) {
  tick::Tick t;
  t.count = w.players.size();
  return t;
}

// This form lets a test set inputs beforehand and read the stick afterwards; the one below throws
// its record away.
void touch(World& w, std::size_t i, tick::Tick& t) { tick::free_ball(w, i, t); }
void touch(World& w, std::size_t i) {
  tick::Tick t = tick_of(w);
  touch(w, i, t);
}

// A pass in the air from `from` to `to`, `elapsed` of `duration` ticks flown.
void pass_in_the_air(World& w, std::size_t from, std::size_t to, float elapsed, float duration) {
  w.ball.state = ball::Pass{};
  ball::PassFlight pass;
  pass.thrower = from;
  pass.receiver = to;
  w.ball.pass = pass;
  // The first entry is the time left and the others the whole flight, in seconds at 60 ticks each:
  // 15 of 20 ticks flown gives 5/60 left of 20/60.
  w.ball.flight_time = {(duration - elapsed) / 60.0f, duration / 60.0f, duration / 60.0f};
}

// The point of bone `bone` in player i's pose this tick.
std::array<float, 3> bone_of(const World& w, std::size_t i, std::size_t bone) {
  // The pose is used without a check, so the player must have one. It reflects his action and
  // height at the moment of the call.
  return w.actor_pose(i)->bones[bone].position;
}

// --- The stick -------------------------------------------------------------------------------------

TEST(FreeBallStick, SteeredReceiverRunsAtFullStickPastStrength64) {
  struct Case {
    const char* name;
    std::int32_t strength;
    std::int32_t direction;
    std::uint16_t stick;
  };
  // Direction 0 is straight down the second axis; 256 along the first, negated.
  const Case cases[] = {
      {"strength 64 is a full push", 64, 0, 0x8100},
      {"strength 128 acts as 64", 128, 0, 0x8100},
      {"strength 32 is half", 32, 0, 0xC000},
      {"a quarter turn", 64, 256, 0x0081},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = three_players();
    pass_in_the_air(w, 1, 2, 2.0f, 30.0f);
    w.spot_run.steer = ai::SpotRun::Steer{2, c.direction, c.strength};
    tick::Tick t = tick_of(w);
    // A recognisable input of his own, which the steer has to override.
    t.inputs[2].move_word = 0x1234;
    touch(w, 2, t);
    // Read as two signed bytes, the low one is the first axis and the high one the second. 0x81 is
    // -127, a full push, and 0xC0 is -64, about half of it.
    EXPECT_EQ(t.stick[2], c.stick);
    EXPECT_TRUE(w.spot_run.steer.has_value());
  }
}

TEST(FreeBallStick, ReceiverRecordsLapseWithThePassAndHoldHimForTheCatch) {
  struct Case {
    const char* name;
    bool windup;  // the pass to player 2 still winds up in player 1's hands (else it flies)
    bool steer;   // a steer record (else a receiver hold)
    std::size_t player;
    std::optional<bool> catch_waits;  // his catch, waiting for the ball or started; none without one
    std::uint16_t stick;
    bool kept;
  };
  const Case cases[] = {
      {"a steer for a player the pass is not for is dropped", false, true, 1, std::nullopt, 0x1234, false},
      {"a held receiver without a catch stands still", false, false, 2, std::nullopt, 0, true},
      {"a held receiver stands still while his catch waits", false, false, 2, true, 0, true},
      {"his catch of the pass in the air started: still, the hold stays", false, false, 2, false, 0, true},
      {"his catch of a pass winding up started: the hold ends", true, false, 2, false, 0x1234, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = three_players();
    if (c.windup) {
      // During a wind-up the ball is still in the passer's hands and the receiver is named by
      // pass_windup, not by a pass in flight.
      w.ball.state = ball::Held{1};
      w.pass_windup = PassWindup{};
      w.pass_windup->passer = 1;
      w.pass_windup->receiver = 2;
    } else {
      pass_in_the_air(w, 1, 2, 2.0f, 30.0f);
    }
    if (c.steer) {
      w.spot_run.steer = ai::SpotRun::Steer{c.player, 0, 64};
    } else {
      w.spot_run.receiver = c.player;
    }
    if (c.catch_waits) {
      w.catching = Catching{};
      w.catching->player = c.player;
      // The first flag says his catch still waits for the ball. The second is set in the last test
      // of this file, where the catch holds it.
      w.catching->flags = {*c.catch_waits, false};
    }
    tick::Tick t = tick_of(w);
    t.inputs[c.player].move_word = 0x1234;
    touch(w, c.player, t);
    // Getting 0x1234 back means the record lapsed and his own input went through; 0 means he is
    // held still.
    EXPECT_EQ(t.stick[c.player], c.stick);
    // Each case sets just one of the two records, so either one being present means it was kept.
    EXPECT_EQ(w.spot_run.steer.has_value() || w.spot_run.receiver.has_value(), c.kept);
  }
}

// --- Dives -----------------------------------------------------------------------------------------

// Player 0 dives at the ball placed on bone `bone` of his pose.
World diving_at(std::size_t bone, float height) {
  World w = three_players();
  // The dive and the height come before bone_of, because the ball must lie on a bone of the diving
  // pose and not of the standing one.
  w.players[0].start_dive(0);
  w.players[0].height = height;
  w.ball.position = bone_of(w, 0, bone);
  return w;
}

TEST(FreeBallDive, DiverStealsOnlyWithAnArmOffTheFloor) {
  struct Case {
    const char* name;
    std::size_t bone;
    float height;
    bool draws;
  };
  const Case cases[] = {
      {"a knee touch takes nothing", 2, 1.0f, false},
      {"an arm on the floor takes nothing", 19, 0.0f, false},
      {"an arm in the air draws", 19, 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = diving_at(c.bone, c.height);
    // Player 1 is the holder although the ball lies on the diver's bone, so a successful contact
    // is a steal.
    w.ball.state = ball::Held{1};
    // The contact is confirmed separately first. Otherwise "takes nothing" would also pass if the
    // diver simply missed the ball.
    const auto contact = w.sweep(0, *w.actor_pose(0));
    ASSERT_TRUE(contact.has_value());
    if (c.bone == 2) {
      // Both bones touched must be below 9, or the knee case would really be testing an arm.
      ASSERT_LT(std::max(contact->bones[0], contact->bones[1]), 9);
    }
    const rng::Rng before = w.generator;
    touch(w, 0);
    EXPECT_EQ(draws::between(before, w.generator), c.draws ? 1u : 0u);
    if (!c.draws) {
      EXPECT_EQ(w.players[0].catch_wait, 0);
      EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>{1});
    }
  }
}

// The remainders 10 and 11 sit on either side of the limit: 0 to 10 take the ball, 11 chances in
// 100.
TEST(FreeBallDive, StealDrawBelowElevenTakesTheBallElseCoolsHimDown) {
  for (const std::uint32_t r : {10u, 11u}) {
    SCOPED_TRACE(r);
    World w = diving_at(19, 1.0f);
    w.ball.state = ball::Held{1};
    w.generator = *draws::seeded([r](rng::Rng& g) { return g.next_u32() % 100 == r; });
    touch(w, 0);
    if (r < 11) {
      EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>{0});
      ASSERT_FALSE(w.events.empty());
      const auto* steal = std::get_if<event::Steal>(&w.events.back());
      ASSERT_NE(steal, nullptr);
      EXPECT_EQ(steal->from, 1u);
    } else {
      EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>{1});
      // A failed try leaves the ball with its holder and makes the diver wait 30 before another.
      EXPECT_EQ(w.players[0].catch_wait, 30);
    }
  }
}

TEST(FreeBallDive, LooseBallIsKnockedByTheBodyAndTakenByTheArms) {
  {
    SCOPED_TRACE("a knee touch knocks it: his knock timer runs");
    World w = diving_at(2, 0.0f);
    touch(w, 0);
    EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
    // The knock leaves the ball loose and starts his timer at 10.
    EXPECT_EQ(w.players[0].cooldown, 10);
  }
  {
    SCOPED_TRACE("an arm takes it, ending a catch of his");
    // Height 0 is deliberate: an arm on the floor may take a loose ball, though it may not steal a
    // held one.
    World w = diving_at(19, 0.0f);
    w.catching = Catching{};
    w.catching->player = 0;
    touch(w, 0);
    EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>{0});
    EXPECT_FALSE(w.catching.has_value());
    ASSERT_FALSE(w.events.empty());
    EXPECT_TRUE(std::holds_alternative<event::Pickup>(w.events.back()));
  }
}

// --- Touching the free ball ------------------------------------------------------------------------

TEST(FreeBallTouch, DefenderDeflectsOnlyOverTheLastQuarterOfAPass) {
  // The limit is strict: 15 of 20 ticks is exactly three quarters and gives no try, while 16 of 20
  // is 0.8 and gives one.
  struct Case {
    const char* name;
    float elapsed;
    float rating;
    std::size_t draws;
  };
  const Case cases[] = {
      {"three quarters flown: no try", 15.0f, 1.0f, 0},
      {"past three quarters: one draw", 16.0f, 1.0f, 1},
      {"rating 0 draws but never deflects", 19.0f, 0.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = three_players();
    pass_in_the_air(w, 1, 2, c.elapsed, 20.0f);
    w.ball.position = bone_of(w, 0, 19);
    w.players[0].ratings[5] = c.rating;
    const rng::Rng before = w.generator;
    touch(w, 0);
    EXPECT_EQ(draws::between(before, w.generator), c.draws);
    // With rating 1 the outcome hangs on the draw, so the result is checked for rating 0 alone,
    // where the pass must fly on and no timer may start.
    if (c.rating == 0.0f) {
      EXPECT_TRUE(std::holds_alternative<ball::Pass>(w.ball.state));
      EXPECT_EQ(w.players[0].cooldown, 0);
    }
  }
}

// The same late pass, 28 of 30 ticks flown, passes its thrower by with the timer at 0 and is taken
// with it at 4.
TEST(FreeBallTouch, PasserTouchesHisOwnPassOnlyWhileHisKnockTimerRuns) {
  for (const std::uint16_t timer : {std::uint16_t{0}, std::uint16_t{4}}) {
    SCOPED_TRACE(timer);
    World w = three_players();
    pass_in_the_air(w, 1, 2, 28.0f, 30.0f);
    w.ball.position = {10.0f, 3.0f, 0.0f};  // in his hands' reach
    w.players[1].cooldown = timer;
    touch(w, 1);
    EXPECT_EQ(w.ball.holder(), timer != 0 ? std::optional<std::size_t>{1} : std::nullopt);
  }
}

TEST(FreeBallTouch, NobodyTouchesDuringTheTossWaitOrASmallRestart) {
  struct Case {
    const char* name;
    std::uint16_t toss;
    std::uint32_t restart;
  };
  for (const Case& c : {Case{"toss waiting", 1, 0}, Case{"restart countdown with three players", 0, 1},
                        Case{"match over", 0, 2}}) {
    SCOPED_TRACE(c.name);
    World w = three_players();
    w.toss.state = c.toss;
    w.restart = c.restart;
    // The ball is put where the passer took it in the test above, so distance is not what keeps
    // him off.
    w.ball.position = {10.0f, 3.0f, 0.0f};
    const World before = w;
    touch(w, 1);
    // Comparing whole worlds catches any side effect, not just a change of holder.
    EXPECT_EQ(w, before);
  }
}

TEST(FreeBallTouch, HeldCatchTakesTheBallAtHisBodyAndKeepsOpponentsOff) {
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "his catch holds the ball: taken at the hands" : "no catch: picked up");
    World w = three_players();
    // Both runs put the ball on the same bone, so the catch record is the one thing that differs
    // between them.
    w.ball.position = bone_of(w, 1, 0);
    if (held) {
      w.catching = Catching{};
      w.catching->player = 1;
      w.catching->flags = {false, true};
    }
    touch(w, 1);
    EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>{1});
    EXPECT_FALSE(w.catching.has_value());
    // The opponent has to wait 20 after a held catch but not after a plain pickup.
    EXPECT_EQ(w.players[0].catch_wait, held ? 20 : 0);
    EXPECT_EQ(w.players[2].catch_wait, 0);  // his team-mate is not kept off
  }
}

}  // namespace
}  // namespace free_ball_test
}  // namespace kovo_sim

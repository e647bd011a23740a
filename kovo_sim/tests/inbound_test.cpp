// Throw-ins: the restart plan the throwing team makes, the acts that walk its players and the
// defenders to their spots, and the thrower's pass press.
#include "kovo_sim/ai/inbound.hpp"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kovo_sim/ai/pad.hpp"
#include "kovo_sim/rules/restart.hpp"
#include "kovo_sim/rules/restart_radius.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace inbound_test {
namespace {

using ai_court_fixture::View;

// Team 0 (players 0..2) and team 1 (3..5) spread over the court; team 1 restarts.
World court(std::size_t restarting = 1) {
  // Each row is team, x and z, in player order. The places decide who throws in: from a ball at
  // (47, -16), player 3 is about 7.3 ft away and player 4 about 31. From (-47, -16), player 5 is
  // about 8.1 ft away. Moving a row can change the expected slots in the tests below.
  return ai_court_fixture::court({{0, -20.0f, 0.0f},
                                  {0, -10.0f, 10.0f},
                                  {0, 10.0f, -10.0f},
                                  {1, 40.0f, -14.0f},
                                  {1, 20.0f, 0.0f},
                                  {1, -40.0f, -12.0f}},
                                 restarting);
}

// Regroups the six heights, listed by player, into two teams of three. The expected spots are
// computed from the same context the planner reads, so the exact comparisons further down can
// hold.
rules::restart::Feet feet_of(const Ctx& ctx) {
  const std::array<float, 6> h = inbound::heights(ctx);
  return {{{h[0], h[1], h[2]}, {h[3], h[4], h[5]}}};
}

// Gives null both when the queue has no entry k and when entry k holds another kind of act, so a
// null check tests position and type at once. The pointer points into the brain's nodes and must
// not be used after they change.
template <class A>
const A* nth(const Brain& b, std::size_t k) {
  return k < b.nodes.size() ? std::get_if<A>(&b.nodes[k].act) : nullptr;
}

// The flag is true for the team throwing in and false for the defenders, and the last argument is
// the spot number. Only the throwing team's spot 2 depends on the kind: 15 for kinds 0 and 1, 20
// for the rest. The planning tests below expect these same radii.
TEST(RestartRadius, IsTheThirdValueOfEachSpot) {
  for (std::size_t kind = 0; kind < 7; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(rules::restart::radius(kind, true, 0), 1.0f);
    EXPECT_EQ(rules::restart::radius(kind, true, 1), 1.0f);
    EXPECT_EQ(rules::restart::radius(kind, true, 2), kind < 2 ? 15.0f : 20.0f);
    EXPECT_EQ(rules::restart::radius(kind, false, 0), 20.0f);
    EXPECT_EQ(rules::restart::radius(kind, false, 1), 1.0f);
    EXPECT_EQ(rules::restart::radius(kind, false, 2), 30.0f);
  }
}

TEST(InboundStart, PlansTheKindByTheBallTheClockAndTheLesson) {
  struct Case {
    const char* name;
    Point ball;
    float clock;  // of a 24 s shot clock
    bool lesson;
    std::int32_t kind;
  };
  // The first two rows share a ball position and differ only in the clock, so the change from kind
  // 1 to kind 2 comes from 24 of 24 seconds against 20 of 24. The last row has a full clock and
  // the ball by the near end line, yet the lesson gives kind 2.
  for (const Case& c : {Case{"full clock: the far end line too", {47.0f, -16.0f}, 24.0f, false, 1},
                        Case{"clock running: side and near end lines only", {47.0f, -16.0f}, 20.0f, false, 2},
                        Case{"near end line", {-47.0f, -16.0f}, 20.0f, false, 4},
                        Case{"a lesson: always the side line", {-47.0f, -16.0f}, 24.0f, true, 2}}) {
    SCOPED_TRACE(c.name);
    World w = court();
    w.rules.shot_clock_seconds = 24.0f;
    w.shot_clock = c.clock;
    w.ball.position = {c.ball[0], 1.0f, c.ball[1]};
    if (c.lesson) w.lesson = Lesson{true, 3, 0};
    View v(w);
    Ctx ctx = v.ctx();
    // The planner works on a copy of the brains, so the acts it queues do not reach the world.
    std::vector<Brain> brains = w.ai.brains;
    inbound::start_offence(ctx, brains, 1);
    const inbound::Restart& plan = ctx.game.restart;
    // Slots hold places within the team, not player numbers: 0 here is player 3 and 2 is player 5.
    EXPECT_EQ(plan.kind, c.kind);
    // The inbounder is the player nearest the ball.
    EXPECT_EQ(plan.slots[0], c.ball[0] > 0.0f ? 0 : 2);
    EXPECT_TRUE(plan.planned);
    EXPECT_FALSE(plan.replanned);
    // The count of update_offence calls until the first check of the plan.
    EXPECT_EQ(plan.countdown, 10);
    // Zero means that no ball has to be handed over; otherwise the field holds a player number
    // plus one.
    EXPECT_EQ(plan.stolen, 0);
  }
}

TEST(InboundStart, GivesTheThrowerAChaseThenTheThrowInWithItsWait) {
  struct Case {
    const char* name;
    std::optional<std::uint8_t> lesson_value;
    std::int32_t wait;  // -1: 6 + draw mod 12
  };
  // The lesson's third value picks a fixed wait, 120 for 0 and 30 for 1. Without a lesson the wait
  // is drawn, from 6 to 17 ticks.
  for (const Case& c : {Case{"a lesson", 0, 120}, Case{"a lesson with the short restart", 1, 30},
                        Case{"a match", std::nullopt, -1}}) {
    SCOPED_TRACE(c.name);
    World w = court();
    w.ball.position = {47.0f, 1.0f, -16.0f};
    if (c.lesson_value) w.lesson = Lesson{true, 3, *c.lesson_value};
    View v(w);
    Ctx ctx = v.ctx();
    std::vector<Brain> brains = w.ai.brains;
    inbound::start_offence(ctx, brains, 1);
    // One number is drawn even in the lesson rows, whose wait does not use it, so the random
    // sequence advances equally in all three cases.
    EXPECT_EQ(draws::between(w.generator, v.draws), 1u);

    const inbound::Restart& plan = ctx.game.restart;
    // Team 1 starts at player 3, so adding 3 turns a slot into a player number.
    const std::size_t thrower = 3 + static_cast<std::size_t>(plan.slots[0]);
    const std::size_t second = 3 + static_cast<std::size_t>(plan.slots[1]);
    const std::size_t third = 3 + static_cast<std::size_t>(plan.slots[2]);
    const auto kind = static_cast<std::size_t>(plan.kind);
    const std::array<std::size_t, 3> slots{static_cast<std::size_t>(plan.slots[0]),
                                           static_cast<std::size_t>(plan.slots[1]),
                                           static_cast<std::size_t>(plan.slots[2])};
    const rules::restart::Feet feet = feet_of(ctx);

    const Brain& t = brains[thrower];
    ASSERT_EQ(t.nodes.size(), 2u);
    const loose::LooseBall* chase = nth<loose::LooseBall>(t, 0);
    ASSERT_NE(chase, nullptr);
    EXPECT_EQ(*chase, (loose::LooseBall{3, true, 0, false, false, 0}));
    const inbound::ThrowInbound* throw_in = nth<inbound::ThrowInbound>(t, 1);
    ASSERT_NE(throw_in, nullptr);
    // The world's generator still stands where it was before planning, since the view draws from
    // its own copy. The first number from this copy is therefore the one the planner used: a
    // remainder of 5, say, gives a wait of 11.
    rng::Rng replay = w.generator;
    const std::int32_t wait = c.wait >= 0 ? c.wait : 6 + static_cast<std::int32_t>(replay.next_u32() % 12);
    // The arguments after the slots are the restarting team, the team being placed and the spot
    // number. The defence test passes 1 and 0 for the two teams.
    const auto s0 = rules::restart::spot_at(kind, slots, 1, 1, 0, feet);
    // The throw is meant for the player in slot 1. Of each three-part position only parts 0 and 2
    // are kept, because the acts work on the floor plane and drop the height.
    EXPECT_EQ(*throw_in, (inbound::ThrowInbound{static_cast<std::int32_t>(second),
                                                {s0.position[0], s0.position[2]},
                                                {s0.facing_point[0], s0.facing_point[2]},
                                                false,
                                                wait,
                                                false,
                                                3,
                                                false,
                                                false}));

    // The two receivers get a single act each, with no chase before it. Both name the thrower in
    // their fourth field, where defenders have -1.
    for (const auto& [p, n, radius] :
         {std::tuple{second, 1u, 1.0f}, std::tuple{third, 2u, kind < 2 ? 15.0f : 20.0f}}) {
      const auto s = rules::restart::spot_at(kind, slots, 1, 1, n, feet);
      ASSERT_EQ(brains[p].nodes.size(), 1u);
      const inbound::InboundPos* pos = nth<inbound::InboundPos>(brains[p], 0);
      ASSERT_NE(pos, nullptr);
      EXPECT_EQ(*pos, (inbound::InboundPos{radius,
                                           {s.position[0], s.position[2]},
                                           {s.facing_point[0], s.facing_point[2]},
                                           static_cast<std::int32_t>(thrower),
                                           false,
                                           3,
                                           false}));
    }
  }
}

TEST(InboundStart, ABallTheOtherTeamHoldsIsHandedToTheThrower) {
  World w = court();
  w.ball.state = ball::Held{0};
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  inbound::start_offence(ctx, brains, 1);
  const std::size_t thrower = 3 + static_cast<std::size_t>(ctx.game.restart.slots[0]);
  // Stored as the player number plus one so that zero can stand for nobody: thrower 4 would give
  // 5.
  EXPECT_EQ(ctx.game.restart.stolen, static_cast<std::int32_t>(thrower) + 1);
  EXPECT_TRUE(brains[0].nodes.empty());
  EXPECT_EQ(draws::between(w.generator, v.draws), 1u);

  // The plan was written to the context's game state, while the handover reads the world's, so it
  // must be copied across first. The handover then clears the mark, which keeps it from being
  // repeated.
  w.ai.game = ctx.game;
  w.hand_over_restart();
  EXPECT_EQ(w.ball.holder(), thrower);
  EXPECT_EQ(w.ai.game.restart.stolen, 0);
}

TEST(InboundStart, ATeamMateHoldingTheBallThrowsItIn) {
  World w = court();
  w.ball.state = ball::Held{5};
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  inbound::start_offence(ctx, brains, 1);
  // Player 5 is slot 2 of team 1. As the ball is already with the throwing team, nothing is marked
  // for handover.
  EXPECT_EQ(ctx.game.restart.slots[0], 2);
  EXPECT_EQ(ctx.game.restart.stolen, 0);
  EXPECT_NE(nth<inbound::ThrowInbound>(brains[5], 1), nullptr);
  EXPECT_EQ(draws::between(w.generator, v.draws), 1u);
}

TEST(InboundDefence, TakesItsSpotsOncePerPlanWiderAfterAReplan) {
  for (const bool replanned : {false, true}) {
    SCOPED_TRACE(replanned);
    World w = court();
    View v(w);
    Ctx ctx = v.ctx();
    std::vector<Brain> brains = w.ai.brains;
    // A leftover act, so that the check after start_defence shows the old queue being emptied.
    // That call gives no spots yet; they come with the first update after a plan exists.
    brains[1].push(PhaseWait{});
    inbound::start_defence(ctx, brains, 0);
    EXPECT_TRUE(brains[1].nodes.empty());
    inbound::Restart& plan = ctx.game.restart;
    // The plan is filled in by hand because the offence is not started here. The planned flag is
    // what makes the next defence update act, and that update clears it.
    plan.kind = 3;
    plan.slots = {1, 2, 0};
    plan.planned = true;
    plan.replanned = replanned;
    inbound::update_defence(ctx, brains, 0);
    EXPECT_FALSE(plan.planned);
    // After a replan the radii 20, 1 and 30 become 30, 11 and 40, while the spots themselves stay
    // the same.
    const float extra = replanned ? 10.0f : 0.0f;
    const rules::restart::Feet feet = feet_of(ctx);
    // Slot entry n of the plan names the defender who takes spot n.
    for (const auto& [p, n, radius] :
         {std::tuple{1u, 0u, 20.0f}, std::tuple{2u, 1u, 1.0f}, std::tuple{0u, 2u, 30.0f}}) {
      const auto s = rules::restart::spot_at(3, {1, 2, 0}, 1, 0, n, feet);
      ASSERT_EQ(brains[p].nodes.size(), 1u);
      EXPECT_EQ(*nth<inbound::InboundPos>(brains[p], 0),
                (inbound::InboundPos{radius + extra,
                                     {s.position[0], s.position[2]},
                                     {s.facing_point[0], s.facing_point[2]},
                                     -1,
                                     false,
                                     3,
                                     false}));
    }
    // Once per plan.
    brains[1].nodes.clear();
    // With the planned flag down, this update must leave the emptied queue alone; otherwise
    // defenders would be given their spots again on each tick.
    inbound::update_defence(ctx, brains, 0);
    EXPECT_TRUE(brains[1].nodes.empty());
  }
}

TEST(InboundOffence, ChecksEveryTenTicksAndSendsTheThrowerAfterALooseBall) {
  World w = court();
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  inbound::start_offence(ctx, brains, 1);
  const std::size_t thrower = 3 + static_cast<std::size_t>(ctx.game.restart.slots[0]);
  // An empty queue and a raised ready flag make a thrower who has finished his acts without
  // holding the ball. The check has to notice this and take the flag back.
  brains[thrower].nodes.clear();
  ctx.game.restart.ready[thrower] = true;
  // Taken after the start, so the draw made there is not counted below.
  const rng::Rng before = v.draws;
  for (int k = 0; k < 9; ++k) inbound::update_offence(ctx, brains, 1);
  EXPECT_TRUE(brains[thrower].nodes.empty());
  // The countdown starts at 10, so nine updates leave it at 1 and this tenth one runs the check
  // and sets it back. The new throw-in takes one fresh draw for its wait.
  inbound::update_offence(ctx, brains, 1);
  EXPECT_EQ(ctx.game.restart.countdown, 10);
  EXPECT_FALSE(ctx.game.restart.ready[thrower]);
  ASSERT_EQ(brains[thrower].nodes.size(), 2u);
  EXPECT_NE(nth<loose::LooseBall>(brains[thrower], 0), nullptr);
  EXPECT_NE(nth<inbound::ThrowInbound>(brains[thrower], 1), nullptr);
  EXPECT_EQ(draws::between(before, v.draws), 1u);
  // Already chasing: nothing more.
  for (int k = 0; k < 10; ++k) inbound::update_offence(ctx, brains, 1);
  EXPECT_EQ(brains[thrower].nodes.size(), 2u);
  EXPECT_EQ(draws::between(before, v.draws), 1u);
}

TEST(InboundOffence, ABallSomeoneElseHoldsIsPlannedAgain) {
  World w = court();
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  inbound::start_offence(ctx, brains, 1);
  const std::size_t thrower = 3 + static_cast<std::size_t>(ctx.game.restart.slots[0]);
  // A team mate of the thrower: player 4, or player 5 when the thrower is 4 himself.
  const std::size_t other = thrower == 4 ? 5 : 4;
  w.ball.state = ball::Held{other};
  ctx.game.restart.ready = {true, true, true, true, true, true};
  // Makes the very next update a check instead of the tenth.
  ctx.game.restart.countdown = 1;
  inbound::update_offence(ctx, brains, 1);
  const inbound::Restart& plan = ctx.game.restart;
  EXPECT_TRUE(plan.replanned);
  EXPECT_TRUE(plan.planned);
  EXPECT_EQ(3 + static_cast<std::size_t>(plan.slots[0]), other);
  // Both the old and the new thrower lose their flags, as their tasks have changed and neither is
  // in place yet.
  EXPECT_FALSE(plan.ready[thrower]);
  EXPECT_FALSE(plan.ready[other]);
}

TEST(InboundPosition, IsReadyWithinAWideRadiusOrOnceArrivedAndTurned) {
  World w = court();
  View v(w);
  Ctx ctx = v.ctx();
  Brain brain;
  brain.motion.speed_since = -100;  // free to speed up at once

  // A defender 20 ft from a spot of radius 30 is ready at once, still walking.
  inbound::InboundPos wide{30.0f, {0.0f, 0.0f}, {0.0f, 10.0f}, -1, false, 3, false};
  // Player 0 stands at (-20, 0), so 20 is inside the radius of 30. Being ready does not wait for
  // arriving here, and the pad keeps him moving.
  wide.update(ctx, brain, 0);
  EXPECT_TRUE(ctx.game.restart.ready[0]);
  EXPECT_FALSE(wide.arrived);
  EXPECT_GT(brain.pad.magnitude, 0);

  // A receiver of radius 1 half a foot from his spot: arrives, turns, then is ready.
  const Point at = ctx.position(4);
  inbound::InboundPos close{1.0f, {at[0] + 0.5f, at[1]}, {0.0f, 30.0f}, 3, false, 3, false};
  // Each update takes one step: the first arrives, the second turns and the third raises the flag.
  close.update(ctx, brain, 4);
  EXPECT_TRUE(close.arrived);
  EXPECT_FALSE(close.faced);
  EXPECT_FALSE(ctx.game.restart.ready[4]);
  close.update(ctx, brain, 4);
  EXPECT_TRUE(close.faced);
  EXPECT_FALSE(ctx.game.restart.ready[4]);
  close.update(ctx, brain, 4);
  EXPECT_TRUE(ctx.game.restart.ready[4]);

  // Done once arrived, every flag set and the phase countdown out; never while holding the ball.
  EXPECT_FALSE(close.done(ctx, brain, 4, 3));
  // Until now only players 0 and 4 had raised their flags, which kept the act from being done.
  ctx.game.restart.ready = {true, true, true, true, true, true};
  EXPECT_TRUE(close.done(ctx, brain, 4, 3));
  // All flags are up, but this defender never arrived, so his act goes on.
  EXPECT_FALSE(wide.done(ctx, brain, 0, 3));
}

TEST(ThrowIn, WaitsThenPressesTheThrowInPassOnAlternateTicks) {
  World w = court();
  w.phase.post_basket = 0;
  View v(w);
  Ctx ctx = v.ctx();
  Brain brain;
  const Point at = ctx.position(3);
  // The spot is the thrower's own position, so he arrives on the first update. The 2 is the wait
  // in ticks.
  inbound::ThrowInbound act{4, at, {0.0f, 0.0f}, false, 2, false, 3, false, false};
  act.update(ctx, brain, 3);  // arrives
  EXPECT_TRUE(act.arrived && act.started);
  act.update(ctx, brain, 3);  // turns
  EXPECT_TRUE(act.faced);

  // Not everyone ready: the holding thrower marks himself ready.
  w.ball.state = ball::Held{3};
  // The wait stays at 2 because it does not run down until all six players are ready.
  act.update(ctx, brain, 3);
  EXPECT_TRUE(ctx.game.restart.ready[3]);
  EXPECT_EQ(act.wait, 2);

  ctx.game.restart.ready = {true, true, true, true, true, true};
  std::vector<bool> pressed;
  for (int k = 0; k < 6; ++k) {
    // Cleared on each pass so that the bit and the target read below can only come from this
    // tick's update.
    brain.pad.buttons = 0;
    brain.pad.aim_at = -1;
    act.update(ctx, brain, 3);
    pressed.push_back((brain.pad.buttons & 0x1) != 0);
    if (pressed.back()) {
      EXPECT_EQ(brain.pad.aim_at, 4);
    }
  }
  // Two ticks use up the wait of 2, the third presses, and from then on the press comes every
  // other tick.
  EXPECT_EQ(pressed, (std::vector<bool>{false, false, true, false, true, false}));

  // The phase countdown holds the throw.
  w.phase.post_basket = 5;
  // The loop ended on a tick without a press, so a press would be due next. Running two updates
  // covers both turns of the alternation.
  brain.pad.buttons = 0;
  act.update(ctx, brain, 3);
  act.update(ctx, brain, 3);
  EXPECT_EQ(brain.pad.buttons & 0x1, 0u);
}

TEST(ThrowIn, ThePressIsThePassButtonWithTheStickAsItIs) {
  World w = court();
  View v(w);
  const Ctx ctx = v.ctx();
  pad::Pad plain{0, 100, 40, 4};
  pad::Pad press = plain;
  press.buttons = 0x1;
  const input::Input a = pad::to_input(ctx, 3, plain);
  const input::Input b = pad::to_input(ctx, 3, press);
  // The pad's bit 0x1 comes out as bit 0x0002 of the input, so the two sets of button numbers must
  // not be mixed.
  EXPECT_EQ(b.buttons, a.buttons | 0x0002);
  EXPECT_EQ(b.move_word, a.move_word);
  // The pass button aims the stick at its target.
  press.buttons = 0x100;
  EXPECT_NE(pad::to_input(ctx, 3, press).move_word, a.move_word);
}

}  // namespace
}  // namespace inbound_test
}  // namespace kovo_sim::ai

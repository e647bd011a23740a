// Rebound and block jumps in the air, called directly with a tick record: the turn toward the aim,
// the re-aim at the take-off tick with its budget and draws, and the pump-fake bite.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "kovo_sim/body/block.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace aloft_test {
namespace {

using body::block::Jump;
using body::player::Jumping;
using body::player::Player;
using body::player::ReboundJump;
using body_world_fixture::Spot;
using body_world_fixture::world_of;

// Jumper 0 (team 1) and holder 1 (team 0) 10 ft apart; no disc poses, so a reach point is straight
// above the jumper at his reach.
World jumping_world(float holder_x = 10.0f) {
  World w = world_of({Spot{1, 0.0f, 0.0f, 0.0f}, Spot{0, holder_x, 0.0f, 0.0f}});
  w.possession = 0;
  w.restart = 0;
  w.ball.state = ball::Loose{};
  w.ball.position = {30.0f, w.ball.radius, 20.0f};
  w.ball.velocity = {};
  w.ball.airborne = false;
  return w;
}

void fly(World& w, std::size_t i = 0) {
  tick::Tick t;
  t.count = w.players.size();
  tick::aloft(w, i, t);
}

ReboundJump& rebound(World& w, std::uint8_t script, std::uint16_t tick) {
  ReboundJump j;
  j.script = script;
  j.tick = tick;
  j.end = 65535;
  w.players[0].action = j;
  return *w.players[0].action.get_if<ReboundJump>();
}

Jump& block_jump(World& w, std::uint8_t script, std::uint16_t tick) {
  Jump j;
  j.script = script;
  j.tick = tick;
  Jumping a;
  a.block = j;
  w.players[0].action = a;
  return *w.players[0].action.get_if<Jumping>()->block;
}

std::int32_t facing_steps(const World& w) {
  return static_cast<std::int32_t>(angle::steps_of_facing_wrapped(w.players[0].facing));
}

TEST(Aloft, TurnTowardTheAimNeverExceeds46AndGoesTheShortWay) {
  struct Case {
    const char* name;
    std::int32_t from;
    std::int32_t word;
    std::int32_t to;
  };
  const Case cases[] = {
      {"a small turn is made whole", 512, 530, 530},
      {"a large turn stops at 46", 512, 700, 558},
      {"the other way", 512, 300, 466},
      {"across 0 the short way", 1000, 40, 22},
  };
  for (const bool block : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (block ? " (block jump)" : " (rebound jump)"));
      World w = jumping_world();
      w.players[0].facing = angle::facing_of_steps(static_cast<std::uint32_t>(c.from));
      if (block) {
        block_jump(w, 0, 1).word = c.word;  // its tick becomes 2: no re-aim yet
      } else {
        rebound(w, 0, 3).word = c.word;
      }
      fly(w);
      EXPECT_EQ(facing_steps(w), c.to);
    }
  }
}

TEST(Aloft, TurnWaitsForTheFirstTick) {
  World w = jumping_world();
  w.players[0].facing = angle::facing_of_steps(512);
  rebound(w, 0, 0).word = 700;
  fly(w);
  EXPECT_EQ(facing_steps(w), 512);
  block_jump(w, 0, 0xFFFF).word = 700;  // its first tick step brings it to 0
  fly(w);
  EXPECT_EQ(facing_steps(w), 512);
  EXPECT_EQ(w.players[0].action.get_if<Jumping>()->block->tick, 0);
}

TEST(Aloft, StandingCatchIsNeverReaimed) {
  World w = jumping_world();
  rebound(w, 16, 0);
  const World before = w;
  fly(w);
  EXPECT_EQ(w, before);
}

TEST(Aloft, ReboundBudgetRisesTwoToSixFeetByRating) {
  for (const float rating : {0.0f, 1.0f}) {
    SCOPED_TRACE(rating);
    World w = jumping_world();
    w.players[0].ratings[3] = rating;
    // Out of reach far above him: the candidate is clamped to the budget.
    w.ball.position = {0.0f, 60.0f, 0.0f};
    w.ball.airborne = true;
    rebound(w, 0, 8);  // kind 0's aim tick
    const float vmax = std::sqrt((4.0f * rating + 2.0f) * 2.0f * 0.01125f);
    rng::Rng after = w.generator;
    (void)after.next_u32();
    fly(w);
    const auto& j = *w.players[0].action.get_if<ReboundJump>();
    EXPECT_EQ(j.vy, vmax);
    EXPECT_TRUE(j.up);
    EXPECT_EQ(j.meet, static_cast<std::uint8_t>(vmax / 0.01125f));
    EXPECT_EQ(j.airtime, body::timing::airtime(vmax, 0.0f));
    EXPECT_EQ(w.generator, after);  // the face turn's draw
    EXPECT_EQ(w.players[0].face_time, j.airtime);
  }
}

TEST(Aloft, BallBelowHimGivesTheGentlestTakeOff) {
  World w = jumping_world();
  w.players[0].ratings[3] = 0.0f;
  w.ball.position = {3.0f, w.ball.radius, 0.0f};  // resting on the floor
  rebound(w, 0, 8);
  fly(w);
  const auto& j = *w.players[0].action.get_if<ReboundJump>();
  EXPECT_EQ(j.vy, 0.15f);
  EXPECT_EQ(j.meet, 13);  // not a good meeting: trunc(0.15 / 0.01125)
  // The drift toward the ball, one tick's worth, kept within 0.75 of the budget.
  const float vmax = std::sqrt(0.045f);
  EXPECT_NEAR(std::sqrt(j.drift[0] * j.drift[0] + j.drift[1] * j.drift[1]), 0.75f * vmax, 1e-6f);
}

TEST(Aloft, BlockReaimMeetsNoSoonerThanTick15AndDrawsTwice) {
  World w = jumping_world();
  // A ball hanging just above his reach: met at once.
  const Player& p = w.players[0];
  w.ball.position = {0.0f, p.reach + 0.5f, 0.0f};
  w.ball.velocity = {0.0f, 2.0f, 0.0f};
  w.ball.airborne = true;
  Jump& j = block_jump(w, 0, 0);
  const std::uint16_t takeoff = body::block::takeoff(j);
  j.tick = static_cast<std::uint16_t>(takeoff - 1);
  const rng::Rng before = w.generator;
  fly(w);
  const Jump& after = *w.players[0].action.get_if<Jumping>()->block;
  EXPECT_TRUE(after.up);
  EXPECT_EQ(after.meet, 15);
  EXPECT_EQ(after.flown, 0);
  EXPECT_GT(after.airtime, 0);
  EXPECT_EQ(draws::between(before, w.generator), 2u);
}

TEST(Aloft, HolderFakingWithin18FeetDrawsTheBlock) {
  for (const float x : {17.0f, 19.0f}) {
    SCOPED_TRACE(x);
    World w = jumping_world(x);
    w.ball.state = ball::Held{1};
    w.ball.position = {x, 4.0f, 0.0f};
    body::player::PumpFake fake;
    w.players[1].action = fake;
    Jump& j = block_jump(w, 0, 0);
    j.tick = static_cast<std::uint16_t>(body::block::takeoff(j) - 1);
    fly(w);
    EXPECT_EQ(w.pump_fake_watch[0], x < 18.0f ? 1 : 0);
    EXPECT_TRUE(w.players[0].action.get_if<Jumping>()->block->up);
  }
}

// Poses whose block clips (kind 0's and kind 10's first clips) rise and travel with their frame:
// the root at (0.25 f, 3 + 0.125 f, 0.5 f) at frame f.
World rooted_world() {
  auto b = body_world_fixture::builder();
  auto clip = pose_fixture::driven_clip(40, [](std::size_t, std::size_t) { return body::pose::kIdentity; });
  for (std::size_t f = 0; f < 40; ++f) {
    const auto x = static_cast<float>(f);
    clip.root.push_back({0.25f * x, 3.0f + 0.125f * x, 0.5f * x});
  }
  const std::uint16_t n = b.add(clip);
  b.play(440, n).play(460, n);
  World w = jumping_world();
  w.poses = std::make_shared<const body::pose::Poses>(b.build());
  w.players[0].facing = angle::facing_of_steps(0);  // facing units 0: across is +x, along +z
  w.players[0].height = 2.0f;
  return w;
}

TEST(Aloft, BlockClipCarriesHisHeightAndCourtPosition) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::uint16_t tick;  // before this tick's step
    bool moves;          // across the court
  };
  const Case cases[] = {
      {"before the meet frame he stays", 0, 3, false},
      {"at take-off the clip lifts him and moves him", 0, 6, true},
      {"in the air past the meet frame he moves", 0, 9, true},
      {"a court-side row stays put after take-off", 10, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = rooted_world();
    Jump& j = block_jump(w, c.kind, c.tick);
    j.up = true;
    j.meet = 5;
    j.airtime = 20;
    j.vy = 0.2f;
    Jump now = j;
    now.tick = static_cast<std::uint16_t>(c.tick + 1);
    Jump before = now;
    before.tick = c.tick;
    before.up = c.tick >= body::block::takeoff(now);
    const float r = World::scales_of(w.players[0])[0];
    const float frames = now.frame() - before.frame();
    if (c.moves) {
      ASSERT_GT(frames, 0.0f);  // the clip moves on this tick
    }
    const float height = now.resyncing() ? 2.0f - 0.125f * frames * r : 2.0f;
    fly(w);
    const Player& p = w.players[0];
    EXPECT_NEAR(p.height, height, 1e-5f);
    EXPECT_NEAR(p.position[0], c.moves ? 0.25f * frames * r : 0.0f, 1e-5f);
    EXPECT_NEAR(p.position[1], c.moves ? 0.5f * frames * r : 0.0f, 1e-5f);
  }
}

TEST(Aloft, ReaimsAllocateNothing) {
  World w = jumping_world();
  w.ball.position = {0.0f, 14.0f, 0.0f};
  w.ball.airborne = true;
  World block = w;
  rebound(w, 0, 8);
  Jump& j = block_jump(block, 0, 0);
  j.tick = static_cast<std::uint16_t>(body::block::takeoff(j) - 1);
  const kovo_testkit::Meter meter;
  fly(w);
  fly(block);
  EXPECT_EQ(meter.count(), 0u);
  EXPECT_TRUE(w.players[0].action.get_if<ReboundJump>()->up);
  EXPECT_TRUE(block.players[0].action.get_if<Jumping>()->block->up);
}

}  // namespace
}  // namespace aloft_test
}  // namespace kovo_sim

// The block test of a player's turn, called directly with a tick record: the refusals, the reach
// of a hand by the meter flags, and the rules that let a clean hit on a late or touched shot fail.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/block.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/tick/tick.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace block_tick_test {
namespace {

using body::block::Jump;
using body::player::Jumping;
using body_world_fixture::Spot;

constexpr std::uint16_t kCatchClip = 460;       // kind 10's, a row that catches
constexpr std::uint16_t kBlockClip = 440;       // kind 0's clip for branch 0
constexpr std::uint32_t kRightAndReach = 0x48;  // hand 1 (bit 8) and a reach bit

// Poses where the block clip shows the right hand reaching on every frame.
body::pose::Poses reaching_poses() {
  auto b = body_world_fixture::builder();
  auto clip = pose_fixture::driven_clip(30, [](std::size_t, std::size_t) { return body::pose::kIdentity; });
  for (std::size_t f = 0; f < 30; ++f) {
    clip.root.push_back({0.0f, 3.0f, 0.0f});
    clip.states.push_back(kRightAndReach);
  }
  const std::uint16_t n = b.add(clip);
  b.play(kBlockClip, n).play(kCatchClip, n);
  return b.build();
}

// Blocker 0 (team 1) in the air in a kind 0 block jump past its meet frame, attacker 1 (team 0)
// with the ball's side in possession.
World blocking_world(std::array<float, 2> at = {0.0f, 5.0f}, std::size_t team = 1) {
  World w = body_world_fixture::posed_world({Spot{team, at[0], at[1], 0.0f}, Spot{0, 10.0f, 0.0f, 0.0f}},
                                            reaching_poses());
  w.possession = 0;
  w.restart = 0;
  Jump jump;
  jump.script = 0;
  jump.tick = 10;
  jump.up = true;
  jump.meet = 5;
  jump.airtime = 30;
  jump.flown = 5;
  Jumping action;
  action.block = jump;
  w.players[0].action = action;
  w.players[0].height = 1.0f;
  return w;
}

// Where the blocker's right hand meets the ball this tick.
std::array<float, 3> hand_of(const World& w, std::uint16_t clip) {
  const body::player::Player& p = w.players[0];
  const Jump& jump = *p.action.get_if<Jumping>()->block;
  const auto scales = World::scales_of(p);
  const auto pose = jump.pose(*w.poses, scales, World::placement_of(p));
  return body::pose::hand_point(*pose, clip, kovo_base::sat_cast<std::int32_t>(jump.frame()), 1, scales, 0.0f,
                                false);
}

// The ball `gap` feet from the hand, out away from the blocker's body, not moving.
void ball_beside_hand(World& w, float gap, std::uint16_t clip = kBlockClip) {
  const auto h = hand_of(w, clip);
  const auto& at = w.players[0].position;
  const float dx = h[0] - at[0];
  const float dz = h[2] - at[1];
  const float l = std::sqrt(dx * dx + dz * dz);
  w.ball.position = {h[0] + gap * dx / l, h[1], h[2] + gap * dz / l};
  w.ball.moved = {};
  w.ball.velocity = {};
}

// A rising shot by player 1, `elapsed` of `duration` ticks flown.
void rising_shot(World& w, float elapsed, float duration) {
  w.ball.state = ball::Shot{};
  ball::ShotFlight shot;
  shot.shooter = 1;
  shot.hoop = 0;
  w.ball.shot = shot;
  w.ball.touched = false;
  w.ball.flight_time = {(duration - elapsed) / 60.0f, duration / 60.0f, duration / 60.0f};
  ball_beside_hand(w, 0.0f);
  w.ball.velocity = {0.0f, 5.0f, 0.0f};
}

bool knocked_away(const World& w) { return std::holds_alternative<ball::Loose>(w.ball.state); }

void test_block(World& w) {
  tick::Tick t;
  t.count = w.players.size();
  tick::block_test(w, 0, t);
}

// The first generator whose next draw is `r` modulo 100.
rng::Rng drawing(std::uint32_t r) {
  return *draws::seeded([r](rng::Rng& g) { return g.next_u32() % 100 == r; });
}

TEST(BlockTest, RefusesBehindTheBaselineAndUnderHisOwnRim) {
  {
    SCOPED_TRACE("behind the baseline, the ball above the lane");
    World w = blocking_world({39.5f, 6.0f});
    w.ball.position = {37.0f, 11.0f, 0.0f};
    const World before = w;
    test_block(w);
    EXPECT_EQ(w, before);
  }
  {
    SCOPED_TRACE("at the ball's height but under his own attacked rim");
    World w = blocking_world({37.5f, 1.0f}, 0);
    ball_beside_hand(w, 0.0f);
    World expected = w;
    expected.players[0].catch_wait = 1;
    test_block(w);
    EXPECT_EQ(w, expected);
  }
  {
    SCOPED_TRACE("a special-move shot coming down");
    World w = blocking_world();
    rising_shot(w, 2.0f, 10.0f);
    w.ball.shot->level = 1;
    w.ball.velocity[1] = -1.0f;
    World expected = w;
    expected.players[0].catch_wait = 1;
    test_block(w);
    EXPECT_EQ(w, expected);
  }
}

TEST(BlockTest, ReachOfAHandFollowsTheMeterFlags) {
  struct Case {
    const char* name;
    std::uint8_t own;    // the blocker's team's meter flag
    std::uint8_t other;  // the other team's
    std::uint8_t setup;  // the rules' meter byte
    float gap;
    bool hits;
  };
  const Case cases[] = {
      {"no flags: 1 ft reaches", 0, 0, 0, 0.9f, true},
      {"no flags: not 1.2 ft", 0, 0, 0, 1.2f, false},
      {"own flag: 2 ft", 1, 0, 0, 1.9f, true},
      {"own flag: not 2.2 ft", 1, 0, 0, 2.2f, false},
      {"other flag: half a foot", 0, 1, 0, 0.4f, true},
      {"other flag: not 0.7 ft", 0, 1, 0, 0.7f, false},
      {"the meter byte overrides the flags", 1, 0, 1, 1.2f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = blocking_world();
    w.teams[1].own = c.own;
    w.teams[0].own = c.other;
    w.rules.setup_byte = c.setup;
    ball_beside_hand(w, c.gap);
    const auto pose = w.players[0].action.get_if<Jumping>()->block->pose(
        *w.poses, World::scales_of(w.players[0]), World::placement_of(w.players[0]));
    ASSERT_FALSE(w.sweep(0, *pose).has_value());  // only the hand can touch it
    test_block(w);
    EXPECT_EQ(!w.events.empty(), c.hits);  // the knock's event
  }
}

TEST(BlockTest, LateBlockOnARisingShotFailsOnFortyDrawsInAHundred) {
  struct Case {
    const char* name;
    float elapsed;
    float duration;
    std::uint32_t draw;  // the late-block draw modulo 100
    bool fails;
  };
  const Case cases[] = {
      // trunc((0.7 - 0.5) x 200) is 39 in single precision: draws 0..39 fail.
      {"0.7 of the flight, draw 0", 7.0f, 10.0f, 0, true},
      {"0.7 of the flight, draw 39", 7.0f, 10.0f, 39, true},
      {"0.7 of the flight, draw 40", 7.0f, 10.0f, 40, false},
      {"0.9 of the flight, draw 79", 9.0f, 10.0f, 79, true},
      {"0.9 of the flight, draw 80", 9.0f, 10.0f, 80, false},
      // A flight of one tick, or none, lasts one tick: fully flown, every draw fails.
      {"one-tick flight", 1.0f, 1.0f, 99, true},
      {"zero-tick flight one tick on", 1.0f, 0.0f, 99, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = blocking_world();
    rising_shot(w, c.elapsed, c.duration);
    w.generator = drawing(c.draw);
    rng::Rng after = w.generator;
    (void)after.next_u32();
    test_block(w);
    EXPECT_EQ(knocked_away(w), !c.fails);
    if (c.fails) {
      EXPECT_EQ(w.generator, after);               // the one draw
      EXPECT_EQ(w.players[0].catch_wait, 30 - 5);  // the air time the jump has left
      EXPECT_TRUE(w.events.empty());
    }
  }
}

TEST(BlockTest, EarlyBlockOnARisingShotBlocksWithoutTheLateDraw) {
  World w = blocking_world();
  rising_shot(w, 6.0f, 10.0f);  // 0.6 of the flight
  test_block(w);
  EXPECT_TRUE(knocked_away(w));
  // The blocker and the shooter both turn for 120 ticks.
  EXPECT_EQ(w.players[0].face_time, 120);
  EXPECT_EQ(w.players[1].face_time, 120);
  EXPECT_FALSE(w.events.empty());
}

TEST(BlockTest, ChanceOverTheRimStaysBetweenFiveAndNinety) {
  struct Case {
    const char* name;
    float rating;
    std::uint32_t draw;
    bool fails;
  };
  const Case cases[] = {
      {"rating 0 counts as 5: draw 5 blocks", 0.0f, 5, false},
      {"rating 0 counts as 5: draw 6 fails", 0.0f, 6, true},
      {"rating 1 counts as 90: draw 90 blocks", 1.0f, 90, false},
      {"rating 1 counts as 90: draw 91 fails", 1.0f, 91, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = blocking_world();
    for (const std::size_t slot : {3, 4, 7, 8}) w.players[0].ratings[slot] = c.rating;
    rising_shot(w, 9.0f, 10.0f);
    w.ball.touched = true;  // over the rim
    w.generator = drawing(c.draw);
    test_block(w);
    EXPECT_EQ(knocked_away(w), !c.fails);
  }
}

TEST(BlockTest, ShotRightOverTheHoopCannotBeBlocked) {
  World w = blocking_world({36.0f, 0.5f});
  rising_shot(w, 9.0f, 10.0f);
  w.ball.touched = true;
  w.hoops[0].centre[0] = w.ball.position[0] + 0.5f;
  w.hoops[0].centre[2] = w.ball.position[2];
  const World before = w;
  test_block(w);
  EXPECT_EQ(w, before);
}

TEST(BlockTest, CatchingRowTakesTheBallOnACleanHit) {
  World w = blocking_world();
  w.players[0].action.get_if<Jumping>()->block->script = 10;  // a row that catches
  ball_beside_hand(w, 0.0f, 460);
  test_block(w);
  EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>{0});
  ASSERT_FALSE(w.events.empty());
  EXPECT_TRUE(std::holds_alternative<event::Pickup>(w.events.back()));
  EXPECT_EQ(w.players[0].face_time, 120);
}

}  // namespace
}  // namespace block_tick_test
}  // namespace kovo_sim

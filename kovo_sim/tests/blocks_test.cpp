/*
 * Checks block jumps by calling World's own methods on a posed two-player court. The path runs
 * from choosing and paying for a jump, through building its Jump record and showing it as a clip
 * and a pose, to knocking or deflecting the ball. Most cases change one condition and compare the
 * state left behind, including the events, the cooldowns and the random generator. The generator
 * checks matter because a changed number of draws would shift the later random results of the same
 * world. A test that needs a running jump builds the record, sets its progress fields by hand and
 * stores it in the player's Jumping action.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/body/block.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace blocks_test {
namespace {

using body::block::Jump;
using body::player::Jumping;
using body_world_fixture::posed_world;
using body_world_fixture::Spot;

// Defender 0 (team 1) and attacker 1 (team 0), the ball resting on the floor at centre court.
World blocking_world(float x = 20.0f, float z = 5.0f) {
  World w = posed_world({Spot{1, x, z, 0.0f}, Spot{0, 10.0f, 0.0f, 0.0f}});
  w.ball.position = {0.0f, w.ball.radius, 0.0f};
  // At rest on the floor, so a jump that forecasts the ball gets the place where it already lies.
  w.ball.velocity = {};
  w.ball.airborne = false;
  w.possession = 0;
  w.restart = 0;
  return w;
}

// --- Starting a block jump -------------------------------------------------------------------------

TEST(StartBlockJump, TurboBlockNeedsHalfAPool) {
  // A turbo jump takes 0.5 from the pool, and exactly 0.5 is enough: 0.5 leaves 0.0, while 0.49 is
  // refused and left untouched. The amounts compare exactly because 0.5 has an exact float value.
  struct Case {
    const char* name;
    float pool;
    bool refills;
    bool jumps;
    float left;
  };
  for (const Case& c : {Case{"0.49 is not enough", 0.49f, false, false, 0.49f},
                        Case{"0.5 drains half", 0.5f, false, true, 0.0f},
                        Case{"refilling pools are not drained", 0.8f, true, true, 0.8f}}) {
    SCOPED_TRACE(c.name);
    World w = blocking_world();
    w.turbo_pools.fill(c.pool);
    w.sync_turbo();
    // A nonzero setup word stands for the refilling case here: the jump still counts as turbo, but
    // 0.8 stays 0.8.
    if (c.refills) w.rules.setup_word = 1;
    const rng::Rng before = w.generator;
    const auto jump = w.start_block_jump(0, 2);
    // Asking with 2 gives kind 2 without a draw, whether the jump is granted or refused; the next
    // test asks with 1 and spends one draw.
    EXPECT_EQ(w.generator, before);
    EXPECT_EQ(jump.has_value(), c.jumps);
    EXPECT_EQ(w.turbo_of(0).value, c.left);
    if (jump) {
      EXPECT_EQ(jump->script, 2);
      EXPECT_TRUE(jump->turbo);
      EXPECT_TRUE(w.events.empty());
    } else {
      // A refusal leaves exactly one event behind, naming the player who lacked turbo.
      EXPECT_EQ(w.events, (std::vector<Event>{event::NoTurbo{0}}));
    }
  }
}

TEST(StartBlockJump, OneDrawPicksFromTheClassList) {
  struct Case {
    const char* name;
    float x, z;
    bool held;
    float ball_x;
    std::vector<std::uint8_t> kinds;
  };
  // Under the board is class 11 (only kind 2); a holder standing still is class 0 and a ball deep
  // on the attacked end class 10 (both only kind 5); a loose ball at centre court seen from more
  // than 15 ft off the hoop class 9 (kinds 0, 1, 5).
  for (const Case& c :
       {Case{"under the board", 37.5f, 0.0f, false, 34.0f, {2}},
        Case{"still holder", 20.0f, 5.0f, true, 0.0f, {5}}, Case{"deep ball", 20.0f, 5.0f, false, 34.0f, {5}},
        Case{"loose ball", 15.0f, 5.0f, false, 0.0f, {0, 1, 5}}}) {
    SCOPED_TRACE(c.name);
    // Several seeds, so that the three-kind list is indexed with different remainders. Single-kind
    // lists always give index 0, yet they must still use up the draw.
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
      World w = blocking_world(c.x, c.z);
      w.ball.position[0] = c.ball_x;
      if (c.held) w.ball.state = ball::Held{1};
      w.generator = rng::Rng(seed);
      // A copy of the generator predicts the draw. For the loose ball, a draw with remainder 2
      // modulo 3 picks kind 5, the last of {0, 1, 5}.
      rng::Rng g = w.generator;
      const std::uint32_t r = g.next_u32();
      const auto jump = w.start_block_jump(0, 1);
      ASSERT_TRUE(jump.has_value());
      EXPECT_EQ(w.generator, g);
      EXPECT_EQ(jump->script, c.kinds[r % c.kinds.size()]);
      EXPECT_FALSE(jump->turbo);
    }
  }
}

// --- Building a block jump -------------------------------------------------------------------------

TEST(NewBlockJump, NotStartedFacingFromTheBall) {
  World w = blocking_world(0.0f, 5.0f);  // straight along +z from the ball: bearing 0
  const Jump j = w.new_block_jump(0, 2, true);
  // 0xFFFF marks a jump that is built but not yet started, so tick 0 stays free to be a real tick.
  // The channel and pose code tell the two states apart by it.
  EXPECT_EQ(j.tick, 0xFFFF);
  EXPECT_EQ(j.word, 0);
  EXPECT_EQ(j.script, 2);
  EXPECT_TRUE(j.turbo);
  EXPECT_FALSE(j.up);
  EXPECT_EQ(j.from, (body::ClipRef{body::ClipAt{body_world_fixture::kStanding, 0.0f}}));
  w.players[0].position = {-5.0f, 0.0f};  // along -x: -255 (truncated toward 0), kept as 769
  EXPECT_EQ(w.new_block_jump(0, 5, true).word, 769);
  // The turbo request is kept for kind 2 above but dropped for kind 5, so the flag depends on the
  // kind as well as on the caller.
  EXPECT_FALSE(w.new_block_jump(0, 5, true).turbo);
  // A kind past the table panics instead of reading a row that does not exist.
  EXPECT_THROW((void)w.new_block_jump(0, 15, false), kovo_base::Panic);
}

// The side is judged relative to the hoop the team attacks, so the sign of z that gives branch 1
// swaps between the teams. The comparison is strict: a team 0 player on the centre line, z = 0,
// gets branch 0.
TEST(NewBlockJump, CatchingRowsBranchByTheCourtSide) {
  struct Case {
    std::size_t team;
    float z;
    bool branch;
  };
  // Team 0 attacks hoop 0 at +x, team 1 hoop 1 at -x.
  for (const Case& c : {Case{0, -3.0f, true}, Case{0, 3.0f, false}, Case{1, 3.0f, true},
                        Case{1, -3.0f, false}, Case{0, 0.0f, false}}) {
    World w = blocking_world(10.0f, c.z);
    w.players[0].team = c.team;
    for (const std::uint8_t kind : {std::uint8_t{10}, std::uint8_t{11}}) {
      EXPECT_EQ(w.new_block_jump(0, kind, false).branch, c.branch) << c.team << " " << c.z;
    }
  }
}

TEST(NewBlockJump, ForecastTurnPicksTheBranch) {
  // The results fit a turn on a circle of 1024 that is brought back by one lap when it lies beyond
  // 512 either way, with branch 1 for zero or less. So 513 becomes -511 and gives true, -513
  // becomes 511 and gives false, and -1100 becomes -76 and gives true. The two ends are not
  // treated alike: -512 is true, 512 is false.
  for (const auto& [d, branch] : std::vector<std::pair<std::int32_t, bool>>{
           {-512, true}, {512, false}, {513, true}, {0, true}, {1, false}, {-513, false}, {-1100, true}}) {
    EXPECT_EQ(body::block::forecast_branch(d), branch) << d;
  }
  // A ball at rest forecasts where it lies: no turn, branch 1; kind 2's clips are the same clip.
  World w = blocking_world();
  EXPECT_TRUE(w.new_block_jump(0, 0, false).branch);
  EXPECT_FALSE(w.new_block_jump(0, 2, false).branch);
}

TEST(BlockJumpChannel, FadesInFromItsStartThenShowsTheRowClip) {
  World w = blocking_world();
  Jump j = w.new_block_jump(0, 12, false);
  j.branch = true;  // row 12's second clip, 458, fades in over 6 ticks
  j.tick = 2;
  w.players[0].action = Jumping{0.0f, false, j};
  auto c = w.channel(0);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->clip, std::optional<std::uint16_t>(458));
  EXPECT_EQ(c->fading, 1u);
  // The weight counts the current tick as already shown: tick 2 is the third of six, so 3/6. The
  // fade starts from the clip reference saved when the jump was built.
  EXPECT_EQ(c->weight, 3.0f / 6.0f);
  EXPECT_EQ(c->from, j.from);
  // Tick 6 equals the fade length, the first tick on which nothing of the old clip is mixed in.
  w.players[0].action.get_if<Jumping>()->block->tick = 6;
  c = w.channel(0);
  EXPECT_EQ(c->fading, 0u);
  EXPECT_EQ(c->frame, w.players[0].action.get_if<Jumping>()->block->frame());
}

TEST(BlockJumpReach, AStartedJumpIsPosedByTheJump) {
  auto b = body_world_fixture::builder();
  // Both clips ramp instead of standing still, so the frame the jump has reached shows in the
  // height of the bones.
  b.play(446, pose_fixture::kRamp);
  b.play(447, pose_fixture::kRamp);
  World w = posed_world({Spot{1, 20.0f, 5.0f, 0.0f}, Spot{0, 10.0f, 0.0f, 0.0f}}, b.build());
  // Recomputes the reach independently as the greatest height among bones 15, 19 and 21, to
  // compare with top_bone.
  const auto top = [](const body::pose::WorldPose& pose) {
    const auto& bones = pose.bones;
    return std::max({bones[15].position[1], bones[19].position[1], bones[21].position[1]});
  };
  Jump j = w.new_block_jump(0, 5, false);
  j.tick = 20;
  w.players[0].action = Jumping{0.0f, false, j};
  const auto pose = j.pose(*w.poses, World::scales_of(w.players[0]), World::placement_of(w.players[0]));
  ASSERT_TRUE(pose.has_value());
  EXPECT_EQ(w.top_bone(0), top(*pose));
  // Not started, he is posed as his channel shows him.
  w.players[0].action.get_if<Jumping>()->block->tick = 0xFFFF;
  const auto shown = w.actor_pose(0);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(w.top_bone(0), top(*shown));
}

// --- Knocking the ball away ------------------------------------------------------------------------

struct Knock {
  // The clip the player is showing, which decides both the strength and the direction of the
  // knock. Full strength is 0.35 / (1/60) = 21 along the floor and 7.5 upward; clip 437 gives a
  // quarter of that, 5.25 and 1.875.
  std::uint16_t move;
  float horizontal;
  float up;
};

TEST(BlockKnock, SendsTheBallAlongHisFacingAtItsSpeed) {
  for (const Knock& k : {Knock{437, 5.25f, 1.875f}, Knock{438, 21.0f, 7.5f}, Knock{452, 21.0f, 7.5f}}) {
    SCOPED_TRACE(k.move);
    World w = blocking_world();
    w.ball.state = ball::Shot{};
    w.ball.shot = ball::ShotFlight{};
    rng::Rng g = w.generator;
    // The first draw sets the direction, so it is kept for the heading check below; the other six
    // are merely counted.
    const std::uint32_t d1 = g.next_u32();
    w.block_knock(0, k.move, std::nullopt, 1);
    for (int n = 0; n < 6; ++n) (void)g.next_u32();  // two cooldowns, the spin axis and rate
    EXPECT_EQ(w.generator, g);
    EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
    EXPECT_FALSE(w.ball.shot.has_value());
    EXPECT_FLOAT_EQ(std::hypot(w.ball.velocity[0], w.ball.velocity[2]), k.horizontal);
    EXPECT_FLOAT_EQ(w.ball.velocity[1], k.up);
    // Facing +z (512) turned by the move's offset, less 0..255 around +128.
    const std::int32_t offset = k.move == 452 ? 256 : (k.move == 438 ? 512 : 0);
    // With clip 437 a low byte of 0 gives 640 and 255 gives 385, a spread about the facing. With
    // clip 438 the sum can reach 1152, which the mask wraps to 128.
    const auto m =
        static_cast<std::uint32_t>(512 + offset + 128 - static_cast<std::int32_t>(d1 & 255)) & 0x3FF;
    const float s = k.move == 437 ? 0.25f : 1.0f;
    // Compared exactly, so the order of the multiplications and the single-precision tick length
    // have to match the game's arithmetic.
    EXPECT_EQ(w.ball.velocity[0], -0.35f * angle::sin1024(m) * s / 0.016666668f);
    EXPECT_GE(w.ball.spin, 0.075f);
    EXPECT_LE(w.ball.spin, 0.15f);
    EXPECT_TRUE(w.ball.airborne);
    EXPECT_GE(w.players[0].catch_wait, 12);
    EXPECT_LE(w.players[0].catch_wait, 26);
  }
}

// A block is credited against a live shot, or against a holder already in his shooting action,
// while the other side has possession. The same touch by the side in possession, or on a holder
// standing still, counts as a deflection.
TEST(BlockKnock, BlockOrDeflectionBySideAndSituation) {
  struct Case {
    const char* name;
    std::size_t possession;
    bool shot;
    bool holder_in_motion;
    bool block;
  };
  for (const Case& c :
       {Case{"against a live shot", 0, true, false, true},
        Case{"by the side with the ball", 1, true, false, false},
        Case{"a still holder", 0, false, false, false}, Case{"a holder in his shot", 0, false, true, true}}) {
    SCOPED_TRACE(c.name);
    World w = blocking_world();
    w.possession = c.possession;
    std::optional<std::size_t> holder;
    if (c.shot) {
      w.ball.state = ball::Shot{};
      w.ball.shot = ball::ShotFlight{};
    } else {
      w.ball.state = ball::Held{1};
      holder = 1;
      if (c.holder_in_motion) w.players[1].action = body::player::Shooting{};
    }
    w.block_knock(0, 440, holder, 1);
    ASSERT_FALSE(w.events.empty());
    if (c.block) {
      EXPECT_EQ(w.events.back(), Event(event::Block{0, 1}));
    } else {
      EXPECT_EQ(w.events.back(), Event(event::Deflection{0}));
    }
  }
}

TEST(BlockKnock, RemainingAirTimeLengthensTheCooldown) {
  World w = blocking_world();
  Jump j = w.new_block_jump(0, 5, false);
  j.up = true;
  j.airtime = 40;
  j.flown = 10;
  w.players[0].action = Jumping{0.0f, false, j};
  w.ball.state = ball::Shot{};
  w.block_knock(0, 446, std::nullopt, std::nullopt);
  // 40 ticks of air time less 10 flown leaves 30. That is above the 26 that bounds the cooldown in
  // the knock test, so the value has to come from the jump.
  EXPECT_EQ(w.players[0].catch_wait, 30);
  // A knock off a rebound keeps the rebound flag.
  World r = blocking_world();
  r.ball.rebound = true;
  r.block_knock(0, 446, std::nullopt, std::nullopt);
  EXPECT_TRUE(r.ball.rebound);
  EXPECT_EQ(r.events.back(), Event(event::Deflection{0}));
}

// --- Deflecting off the blocker --------------------------------------------------------------------

ball::BodyContact arm_in_the_way(World& w) {
  // The ball travels along -x towards a contact point at x = -0.6, and the contact's direction is
  // +x, straight against its flight.
  w.ball.position = {0.0f, 5.0f, 0.0f};
  w.ball.velocity = {-10.0f, 0.0f, 0.0f};
  w.ball.airborne = true;
  return ball::BodyContact{0.3f, {1.0f, 0.0f, 0.0f}, {-0.6f, 5.0f, 0.0f}};
}

TEST(BlockDeflect, AgainstAHolderNeeds65Points) {
  struct Case {
    const char* name;
    float blocker;
    float holder;
    bool dunking;
    bool deflects;
  };
  for (const Case& c : {Case{"64 points", 64.0f / 99.0f, 0.1f, true, false},
                        Case{"65 points", 65.0f / 99.0f, 0.1f, true, true},
                        Case{"holder not dunking", 0.9f, 0.1f, false, false},
                        Case{"holder as good", 0.7f, 0.7f, true, false}}) {
    SCOPED_TRACE(c.name);
    World w = blocking_world();
    w.players[0].ratings[4] = c.blocker;
    w.players[1].ratings[2] = c.holder;
    if (c.dunking) w.players[1].action = body::player::Dunking{};
    const auto contact = arm_in_the_way(w);
    // Copied after the contact has placed the ball, so a difference afterwards is the deflection's
    // own work.
    const World before = w;
    w.block_deflect(0, contact, true, 1, std::nullopt);
    EXPECT_EQ(w.ball != before.ball, c.deflects);
    EXPECT_EQ(w.players[0].cooldown, c.deflects ? 10 : 0);
  }
}

TEST(BlockDeflect, CoolsTheOtherAndSetsTheKnockTimerOnce) {
  World w = blocking_world();
  const auto contact = arm_in_the_way(w);
  // A deflection that cools another player spends a single draw, far fewer than the seven of a
  // full knock.
  rng::Rng g = w.generator;
  (void)g.next_u32();
  w.block_deflect(0, contact, false, 1, 1);
  EXPECT_EQ(w.generator, g);
  EXPECT_EQ(w.events, (std::vector<Event>{event::Deflection{0}}));
  EXPECT_EQ(w.players[0].cooldown, 10);
  EXPECT_GE(w.players[1].catch_wait, 12);
  // A running knock timer is kept; without a contact nothing happens at all.
  w.players[0].cooldown = 4;
  w.block_deflect(0, arm_in_the_way(w), false, 1, std::nullopt);
  EXPECT_EQ(w.players[0].cooldown, 4);
  const World before = w;
  // Without a contact even the generator stays as it was, since whole worlds are compared.
  w.block_deflect(0, std::nullopt, false, 1, 1);
  EXPECT_EQ(w, before);
}

}  // namespace
}  // namespace blocks_test
}  // namespace kovo_sim

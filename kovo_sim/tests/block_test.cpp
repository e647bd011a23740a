/*
 * Exercises the shot-block logic as a chain: the holder's action becomes motion bits, bits and
 * positions select a kind, and a kind lists candidate scripts. A script then drives the frames and
 * pose of a jump, while the holder's view becomes a target that aim() turns into drift, upward
 * speed and meeting tick. Small builders supply default inputs, so each case states just what it
 * changes. Expected values are worked by hand from 0.005625 ft per tick squared, half the downward
 * acceleration, so changing that constant or any rounding in the logic moves many of them.
 */
#include "kovo_sim/body/block.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/rebound.hpp"
#include "kovo_sim/tests/pose_fixture.hpp"
#include "kovo_sim/tests/step_fixture.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::body::block {
namespace block_test {
namespace {

using player::Action;
using step_fixture::mark;
using step_fixture::sweep;
using step_fixture::Table;

// --- Holder bits ----------------------------------------------------------------------------------

TEST(HolderBits, ByActionLayupFlagAndLeap) {
  // Move 94 leaps until its tick 7; move 14 runs the same program without the leap flag.
  const step_fixture::Program leap{sweep(10, 7), mark(0x80), sweep(20, 5), step_fixture::end()};
  // Both rows share one program, so a difference between moves 94 and 14 can come only from the
  // row, not from the motion data.
  const auto tables = step_fixture::tables({{{Table::Move, 94}, leap}, {{Table::Move, 14}, leap}});
  // Builds a dunk action from the three fields these cases vary; everything else in Dunking keeps
  // its default.
  const auto dunk = [](std::uint8_t row, std::uint16_t tick, bool layup = false) {
    player::Dunking d;
    d.row = row;
    d.tick = tick;
    d.layup = layup;
    return Action{d};
  };
  // A lay-up is 0x2000 on top of the shooting bit 0x0008, so a test for 0x0008 matches it too. The
  // leap bit 0x8000 replaces 0x0080 instead of joining it: code looking for dunks has to test
  // both. The leap end is inclusive, with row 94 still leaping at tick 7 and an ordinary dunk at
  // tick 8.
  const std::vector<std::pair<Action, std::uint32_t>> cases{
      {Action{player::None{}}, 0},
      {Action{player::Shooting{}}, 0x0008},
      {Action{player::Layup{}}, 0x2008},
      {Action{player::PumpFake{}}, 0},
      {Action{player::Passing{}}, 0},
      {Action{player::Dive{}}, 0},
      {Action{player::Jumping{}}, 0},
      {Action{player::ReboundJump{}}, 0},
      {dunk(94, 7), 0x8000},
      {dunk(94, 8), 0x0080},  // past its leap end
      {dunk(94, 0, true), 0x2008},
      {dunk(14, 0), 0x0080},  // the lay-up flag wins; no leap flag
      {dunk(138, 0), 0x0080},
      {dunk(255, 0), 0x0080},  // no move row
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    EXPECT_EQ(holder_bits(*tables, cases[k].first), cases[k].second) << "case " << k;
  }
  // Every shooting, dunking or lay-up motion meets the motion mask.
  for (const auto& [action, bits] : cases) EXPECT_EQ((bits & kMotion) != 0, bits != 0);
}

// --- Kind -----------------------------------------------------------------------------------------

struct KindCase {
  // Becomes the suffix of the generated test name, so it must be unique within the suite and hold
  // only letters, digits and underscores.
  std::string name;
  BlockSituation situation;
  std::size_t kind;
};

// The projected ball `ahead` starts equal to the present ball, so a case about where the ball is
// going must set it separately. Ball coordinates are x, height, z, while the jumper and hoop are
// x, z. Rating and live_shot keep their defaults.
BlockSituation loose(std::array<float, 2> jumper, std::array<float, 3> ball) {
  BlockSituation s;
  s.jumper = jumper;
  s.ball = ball;
  s.ahead = ball;
  s.radius = 0.4f;
  s.hoop = {36.75f, 0.0f};
  s.side = 1;
  s.dir = -1;
  return s;
}

// Builds on loose() by putting the ball at the holder's x and z at height 6, so ball-based and
// holder-based distances agree along the floor.
BlockSituation held(std::array<float, 2> jumper, std::array<float, 2> holder, std::uint32_t bits,
                    std::uint32_t octant) {
  BlockSituation s = loose(jumper, {holder[0], 6.0f, holder[1]});
  s.held = 1;
  s.holder = holder;
  s.bits = bits;
  s.octant = octant;
  return s;
}

// Takes the situation by value, lets `change` edit that copy and returns it. This allows a
// one-field variation inside an expression, which the list of test values needs.
template <class F>
BlockSituation with(BlockSituation s, F change) {
  change(s);
  return s;
}

class BlockKind : public testing::TestWithParam<KindCase> {};

TEST_P(BlockKind, Classifies) { EXPECT_EQ(kind(GetParam().situation), GetParam().kind); }

// Hoop in play at (36.75, 0). b (the side bit) is 1 for a jumper at (34, 0) seen from a ball at
// x = 30 when the jumper's hoop is at +x, 0 when it is at -x; a ball beyond |x| = 32 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Situations, BlockKind,
    testing::Values(
        KindCase{"UnderTheBoardFirst", held({37.5f, 1.0f}, {30.0f, 0.0f}, 0x8, 0), 11},
        KindCase{"WideOfTheBoardNeedsXPast38", loose({37.5f, 5.0f}, {30.0f, 5.0f, 5.0f}), 10},
        KindCase{"FarWideOfTheBoard", loose({38.5f, 5.0f}, {30.0f, 5.0f, 5.0f}), 11},
        KindCase{"BehindACloseShooter", held({26.0f, 0.0f}, {30.0f, 0.0f}, 0x8, 0), 1},
        KindCase{"InFrontOfAShooter", held({34.0f, 0.0f}, {30.0f, 0.0f}, 0x8, 4), 4},
        KindCase{"InFrontOfAShooterOtherSide",
                 with(held({34.0f, 0.0f}, {30.0f, 0.0f}, 0x8, 4), [](auto& s) { s.side = -1; }), 5},
        KindCase{"BehindAShooterTooFar", held({24.0f, 0.0f}, {30.0f, 0.0f}, 0x2008, 0), 5},
        KindCase{"HolderWithoutMotionUnderTheHoop", held({36.5f, 0.0f}, {30.0f, 0.0f}, 0x10, 0), 0},
        KindCase{"DunkerFartherOutThanTheJumper", held({35.0f, 0.0f}, {33.0f, 0.0f}, 0x80, 2), 3},
        KindCase{"DunkerNearerThanTheJumper", held({30.0f, 0.0f}, {33.0f, 0.0f}, 0x8000, 2), 5},
        KindCase{"BackboardForAGoodBlocker",
                 with(loose({33.0f, 2.0f}, {30.0f, 10.0f, 2.0f}),
                      [](auto& s) {
                        // The next three cases are one situation with one condition broken at a
                        // time. Rating 85 with the projected ball at z = 2, the jumper's own side,
                        // gives kind 6; rating 79, or the ball at z = -2, drops it to kind 10.
                        s.rating = 85;
                        s.side = -1;
                        s.dir = 1;
                        s.ahead = {37.5f, 13.0f, 2.0f};
                      }),
                 6},
        KindCase{"BackboardNeedsRating80",
                 with(loose({33.0f, 2.0f}, {30.0f, 10.0f, 2.0f}),
                      [](auto& s) {
                        s.rating = 79;
                        s.side = -1;
                        s.dir = 1;
                        s.ahead = {37.5f, 13.0f, 2.0f};
                      }),
                 10},
        KindCase{"BackboardNeedsTheBallOnTheJumpersSide",
                 with(loose({33.0f, 2.0f}, {30.0f, 10.0f, 2.0f}),
                      [](auto& s) {
                        s.rating = 85;
                        s.side = -1;
                        s.dir = 1;
                        s.ahead = {37.5f, 13.0f, -2.0f};
                      }),
                 10},
        KindCase{"LiveShotNearTheHoop",
                 with(loose({30.0f, 0.0f}, {33.0f, 12.0f, 0.0f}), [](auto& s) { s.live_shot = true; }), 7},
        KindCase{"DeadBallNearTheHoop", loose({30.0f, 0.0f}, {33.0f, 12.0f, 0.0f}), 10},
        KindCase{"LiveShotPassingOverAFarJumper",
                 with(loose({25.0f, 0.0f}, {20.0f, 12.0f, 0.0f}), [](auto& s) { s.live_shot = true; }), 8},
        KindCase{"LooseBallFarFromTheHoop", loose({20.0f, 0.0f}, {10.0f, 3.0f, 0.0f}), 9}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// The index is the kind, so kind 7 offers scripts 7, 12 and 9 in that order. The comparison is
// order-sensitive: sorting or regrouping a list fails here even if its members stay the same.
TEST(BlockKind, CandidateListsInOrder) {
  const std::vector<std::vector<std::uint8_t>> expected{{5},          {3, 4, 6}, {0, 1, 5}, {5},
                                                        {0, 1, 5},    {5},       {10, 11},  {7, 12, 9},
                                                        {0, 1, 5, 8}, {0, 1, 5}, {5},       {2}};
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const auto list = candidates(k);
    EXPECT_EQ(std::vector<std::uint8_t>(list.begin(), list.end()), expected[k]) << "kind " << k;
    // Every listed number must name an existing script row, so adding a candidate without its row
    // fails here and not in the middle of a jump.
    for (const std::uint8_t s : list) EXPECT_NO_THROW((void)script(s));
  }
  // Kinds run from 0 to 11, so 12 is the first index past the end and must panic.
  EXPECT_THROW((void)candidates(12), kovo_base::Panic);
}

// --- Frames -------------------------------------------------------------------------------------

Jump jump(std::uint8_t script, std::uint16_t tick, bool up, std::uint8_t meet = 20,
          std::uint16_t airtime = 50) {
  Jump j;
  j.script = script;
  j.tick = tick;
  j.up = up;
  j.meet = meet;
  j.airtime = airtime;
  return j;
}

struct FrameCase {
  // Counted from the start of the jump, not from take-off.
  std::uint16_t tick;
  // Whether the jumper has left the floor. The tick alone does not decide the frame: tick 8 shows
  // 4.0 on the floor and 5.2 in the air.
  bool up;
  float frame;
};

class JumpFrames : public testing::TestWithParam<FrameCase> {};

// Script 5 with meet 20 and airtime 50: lead-in 4, take-off at 8, then segments of 4, 10, 16 and
// 24 ticks (the landing begins at tick 34 and lasts 50 - (34 - 8)), frames 0 -> 4 -> 16 -> 32 -> 41.
TEST_P(JumpFrames, FollowTheSegments) {
  const FrameCase& c = GetParam();
  EXPECT_FLOAT_EQ(jump(5, c.tick, c.up).frame(), c.frame) << "tick " << c.tick;
}

// A tick shows the end of its own step, so the first tick of a segment has already moved. Tick 8
// is the first of ten ticks from frame 4 to 16, giving 4 + 12 x 1/10 = 5.2; tick 34 is the first
// of 24 from 32 to 41, giving 32 + 9/24 = 32.375. Past the last segment the frame stays at 41.
INSTANTIATE_TEST_SUITE_P(Script5, JumpFrames,
                         testing::Values(FrameCase{0, false, 0.0f}, FrameCase{3, true, 0.0f},
                                         FrameCase{4, false, 1.0f},  // the lead-in's end: 0 + 4 x 1/4
                                         FrameCase{7, false, 4.0f}, FrameCase{8, false, 4.0f},
                                         FrameCase{200, false, 4.0f},  // the crouch holds until take-off
                                         FrameCase{8, true, 5.2f}, FrameCase{17, true, 16.0f},
                                         FrameCase{18, true, 17.0f}, FrameCase{33, true, 32.0f},
                                         FrameCase{34, true, 32.375f}, FrameCase{57, true, 41.0f},
                                         FrameCase{58, true, 41.0f}, FrameCase{500, true, 41.0f}));

TEST(JumpFrames, LengthIsTakeOffPlusAirtime) {
  // Take-off at 8 plus an airtime of 50 gives 58, which is why tick 57 above is the first to show
  // the last frame.
  EXPECT_EQ(length(jump(5, 0, false)), 58u);
  EXPECT_EQ(lead_in(jump(5, 0, false)), 4u);
  EXPECT_EQ(takeoff(jump(5, 0, false)), 8u);
  Jump twelve = jump(12, 0, false);
  // The branch flag moves take-off along with the lead-in: 6 ticks plus a crouch of 4 gives 10.
  twelve.branch = true;  // the second lead-in of row 12 is 6
  EXPECT_EQ(lead_in(twelve), 6u);
  EXPECT_EQ(takeoff(twelve), 10u);
}

TEST(JumpFrames, ResyncingOnlyWhileTheFrameHasNotMovedSinceTakeOff) {
  // Script 10: lead-in 4, crouch 1 -> 5 over ticks 4..8 (take-off at 9), then 5 -> 15 over 20
  // ticks (half a frame per tick): frames 5 (tick 8), 5.5 (tick 9), 6 (tick 10).
  struct Case {
    std::uint16_t tick;
    bool up;
    bool resyncing;
  };
  // The expected values fit a check on the frame of the tick before. At tick 10 that frame is 5.5,
  // still within whole frame 5 where the take-off began; at tick 11 it is 6, so resyncing has
  // ended. On the floor it is false at any tick, and `up` before the take-off tick does not turn
  // it on either.
  for (const Case& c :
       {Case{8, true, false}, Case{9, false, false}, Case{20, false, false}, Case{9, true, true},
        Case{10, true, true}, Case{11, true, false}, Case{30, true, false}}) {
    EXPECT_EQ(jump(10, c.tick, c.up).resyncing(), c.resyncing) << "tick " << c.tick << " up " << c.up;
  }
  // Script 5 moves on a whole frame right at take-off.
  EXPECT_TRUE(jump(5, 8, true).resyncing());
  // Tick 8 already shows 5.2, past whole frame 4, so one tick is all script 5 gets.
  EXPECT_FALSE(jump(5, 9, true).resyncing());
}

// --- Pose -----------------------------------------------------------------------------------------

TEST(JumpPose, BlendsFromThePreviousClipOverTheLeadIn) {
  // Row 5 plays clip 446 (the ramp here); its second clip 447 has no entry.
  pose_fixture::Builder b = pose_fixture::standard_builder();
  b.play(446, pose_fixture::kRamp);
  const pose::Poses poses = b.build();
  const pose::Scales scales{1.2f, 1.2f, 1.0f};
  const pose::Placement at{3.0f, 0.5f, -2.0f, 100};
  Jump j = jump(5, 0, false);
  // The clip and frame the player was showing when the jump began. It stays fixed at frame 7 for
  // the whole blend and does not play on.
  j.from = ClipAt{pose_fixture::kRamp, 7.0f};

  const auto from = pose::clip_arg(pose_fixture::kRamp, 7.0f, false);
  const auto to = pose::clip_arg(446, 0.0f, false);
  std::optional<pose::WorldPose> previous;
  for (std::uint16_t tick = 0; tick < 4; ++tick) {
    j.tick = tick;
    const auto shown = j.pose(poses, scales, at);
    ASSERT_TRUE(shown.has_value());
    // The weight counts the current tick as done: 0.25, 0.5, 0.75, then 1.0 at tick 3. The last
    // lead-in tick therefore shows the new clip in full, and tick 4 continues from it without a
    // jump.
    const float weight = static_cast<float>(tick + 1) / 4.0f;
    EXPECT_EQ(*shown, *poses.blend(from, to, scales, at, weight)) << "tick " << tick;
    if (previous) {
      // Guards the equality above: if the two clips gave the same pose, any weight would pass.
      EXPECT_NE(*shown, *previous);
    }
    previous = shown;
  }
  // After the lead-in the row's clip alone, at the jump's frame; without `from` no blend.
  j.tick = 6;
  EXPECT_EQ(*j.pose(poses, scales, at), *poses.pose(pose::clip_arg(446, j.frame(), false), scales, at));
  j.tick = 1;
  j.from.reset();
  EXPECT_EQ(*j.pose(poses, scales, at), *poses.pose(to, scales, at));
  // Branch selects the row's second clip. As the pose set lacks it, the result is empty, so
  // callers must check the optional before using it.
  j.branch = true;
  EXPECT_FALSE(j.pose(poses, scales, at).has_value());
}

// --- Holder target ----------------------------------------------------------------------------------

HolderView holder(std::uint32_t bits, float height, float rise) {
  // The ball is 8 ft up, straight above the holder, and `rise` is his upward speed in feet per
  // tick. A height of 0 stands for a holder on the floor and switches the expectations below from
  // flight values to fixed ones.
  HolderView v;
  v.bits = bits;
  v.height = height;
  v.velocity = {0.05f, rise, 0.0f};
  v.ball = {30.0f, 8.0f, 0.0f};
  v.holder = {30.0f, 0.0f};
  v.lift = 6.5f;
  v.back = 768;  // he faces the hoop at +x
  return v;
}

constexpr std::array<float, 2> kHoop{36.75f, 0.0f};

TEST(HolderTarget, HorizonsHeightsAndDriftLimits) {
  // Ticks to the apex are speed / 0.01125 cut to a whole number: 0.3 gives 26.67, so 26, and 0.46
  // gives 40.9, so 40.
  const float speed = 0.3f;  // 26 ticks to the apex
  const float leap = 0.46f;  // 40 ticks
  // The holder's lift scaled by 1.2 and then 0.3, about 2.34 ft. The grouping of the factors is
  // kept so that float rounding follows the same steps.
  const float lift3 = (6.5f * 1.2f) * 0.3f;
  struct Case {
    const char* name;
    HolderView view;
    std::int32_t horizon;
    std::optional<float> y;
    float floor;
    float drift_limit;
  };
  // A known release tick replaces the jumper's apex as the source of the horizon: release 10 gives
  // 7, while the untimed dunk gets 24, two ticks short of the apex at 26.
  HolderView timed_dunk = holder(0x80, 2.0f, 0.1f);
  timed_dunk.release = 10;
  // For a rising shooter the horizon is his own time to the apex, 0.2 / 0.01125 = 17, and the
  // height is the ball plus his remaining climb, 0.04 / 0.0225 = 1.78, plus lift plus 3, about
  // 15.1. Near the top one tick would remain, so the horizon is held at 3 for a shot and 15 for a
  // lay-up. The height there is about 13.4, under the floor of 14: the target reports both and
  // does not merge them.
  const std::vector<Case> cases{
      {"ShooterOnTheFloor", holder(0x8, 0.0f, 0.0f), 20, 14.0f, 0.0f, 0.57f * speed * 0.75f},
      {"ShooterRising", holder(0x8, 2.0f, 0.2f), 17, (8.0f + 0.04f / 0.0225f + lift3) + 3.0f, 14.0f,
       0.57f * speed * 0.75f},
      {"ShooterNearTheTop", holder(0x8, 2.0f, 0.02f), 3, (8.0f + 0.0004f / 0.0225f + lift3) + 3.0f, 14.0f,
       0.57f * speed * 0.75f},
      {"LayupNearTheTop", holder(0x2008, 2.0f, 0.02f), 15, (8.0f + 0.0004f / 0.0225f + lift3) + 3.0f, 14.0f,
       0.57f * speed * 0.75f},
      {"LayupRising", holder(0x2008, 2.0f, 0.3f), 26, (8.0f + 0.09f / 0.0225f + lift3) + 3.0f, 14.0f,
       0.57f * speed * 0.75f},
      {"DunkOnTheFloor", holder(0x80, 0.0f, 0.0f), 20, 13.0f, 0.0f, 0.57f * speed * 0.75f},
      {"DunkUntimed", holder(0x80, 2.0f, 0.1f), 24, std::nullopt, 13.0f, 0.57f * speed * 0.75f},
      {"DunkTimed", timed_dunk, 7, std::nullopt, 13.0f, 0.57f * speed * 0.75f},
      {"LeapingDunk", holder(0x8000, 2.0f, 0.1f), 38, std::nullopt, 13.0f, 0.57f * leap * 0.75f},
  };
  for (const Case& c : cases) {
    const BlockTarget t = holder_target(c.view, {34.0f, 0.0f}, kHoop, speed, leap);
    EXPECT_EQ(t.horizon, c.horizon) << c.name;
    // An ASSERT, because the next step dereferences both optionals. Flying dunks leave y empty so
    // that aim() follows the projected ball.
    ASSERT_EQ(t.y.has_value(), c.y.has_value()) << c.name;
    if (c.y) {
      EXPECT_FLOAT_EQ(*t.y, *c.y) << c.name;
    }
    EXPECT_EQ(t.floor, c.floor) << c.name;
    EXPECT_FLOAT_EQ(t.drift_limit, c.drift_limit) << c.name;
    // With a motion under way x and z stay empty, which makes aim() project the ball from its
    // velocity instead of heading for a fixed point.
    EXPECT_FALSE(t.x.has_value() || t.z.has_value()) << c.name;
    EXPECT_FALSE(t.strict) << c.name;
    // Only a leaping dunk is answered with the higher leap speed, and its drift limit scales with
    // it: 0.57 x 0.46 x 0.75 is about 0.197 against 0.128 for the rest.
    EXPECT_EQ(t.speed, (c.view.bits & 0x8000) != 0 ? leap : speed) << c.name;
    EXPECT_EQ(t.ball, c.view.ball) << c.name;
    EXPECT_EQ(t.velocity, c.view.velocity) << c.name;
  }
  // A shot aims 3 ft from the holder toward the hoop and lifts nothing; a flying dunk lifts and
  // does not offset.
  const BlockTarget shot = holder_target(holder(0x8, 2.0f, 0.2f), {34.0f, 0.0f}, kHoop, speed, leap);
  EXPECT_NEAR(shot.offset_x, 3.0f, 1e-3f);
  EXPECT_NEAR(shot.offset_z, 0.0f, 0.02f);
  EXPECT_EQ(shot.lift, 0.0f);
  const BlockTarget dunk = holder_target(holder(0x80, 2.0f, 0.1f), {34.0f, 0.0f}, kHoop, speed, leap);
  EXPECT_EQ(dunk.offset_x, 0.0f);
  EXPECT_FLOAT_EQ(dunk.lift, lift3);
}

TEST(HolderTarget, WithoutAMotionByWhereTheJumperStands) {
  const float speed = 0.3f;
  // Full drift limit before reductions, 0.171 ft per tick. Standing in front cuts it to 0.75 x
  // 0.25 of that, about 0.032, standing behind to 0.75, and a far jumper keeps all of it.
  const float w = 0.57f * speed;
  // In front of the holder (he faces +x, the jumper stands 4 ft ahead): the jumper's own point.
  const BlockTarget front = holder_target(holder(0, 0.0f, 0.0f), {34.0f, 0.0f}, kHoop, speed, 0.45f);
  EXPECT_EQ(front.x, 34.0f);
  EXPECT_EQ(front.z, 0.0f);
  EXPECT_FLOAT_EQ(front.drift_limit, (w * 0.75f) * 0.25f);
  EXPECT_EQ(front.y, 18.0f);
  EXPECT_EQ(front.floor, 0.0f);
  EXPECT_EQ(front.horizon, 20);
  EXPECT_NEAR(front.offset_x, 3.0f, 1e-3f);
  // Behind him: the projected ball.
  const BlockTarget behind = holder_target(holder(0, 0.0f, 0.0f), {26.0f, 0.0f}, kHoop, speed, 0.45f);
  EXPECT_FALSE(behind.x.has_value() || behind.z.has_value());
  EXPECT_FLOAT_EQ(behind.drift_limit, w * 0.75f);
  // Farther than 6 ft: 3 ft from the jumper toward the holder, without offsets.
  const BlockTarget far = holder_target(holder(0, 0.0f, 0.0f), {30.0f, 10.0f}, kHoop, speed, 0.45f);
  EXPECT_NEAR(*far.x, 30.0f, 0.02f);
  // The jumper is 10 ft from the holder along z, so 3 ft toward him is z = 7. The offsets must be
  // zero here because the point is already complete.
  EXPECT_NEAR(*far.z, 7.0f, 1e-3f);
  EXPECT_FLOAT_EQ(far.drift_limit, w);
  EXPECT_EQ(far.offset_x, 0.0f);
  EXPECT_EQ(far.offset_z, 0.0f);
  // A passer in the air: a floor of 18 and a height over his apex.
  HolderView passer = holder(0, 2.0f, 0.15f);
  passer.passing = true;
  const BlockTarget pass = holder_target(passer, {34.0f, 0.0f}, kHoop, speed, 0.45f);
  EXPECT_EQ(pass.floor, 18.0f);
  // The climb term is 0.15 squared over 0.0225, exactly 1 ft, so y is about 14.3 and lies below
  // the floor of 18.
  EXPECT_FLOAT_EQ(*pass.y, (8.0f + 0.0225f / 0.0225f + (6.5f * 1.2f) * 0.3f) + 3.0f);
}

// --- Aim --------------------------------------------------------------------------------------------

std::vector<rebound::PathPoint> path_of(std::size_t n, float x0, float dx, float y0, float dy) {
  std::vector<rebound::PathPoint> path;
  for (std::size_t k = 1; k <= n; ++k) {
    const float t = static_cast<float>(k);
    path.push_back({{x0 + dx * t, y0 + dy * t, 0.0f}, {dx, dy, 0.0f}});
  }
  return path;
}

// The jumper's hands start 8 ft up at the origin, so a path's x is directly the sideways distance
// to cover. The upward speed is limited to 0.2 through 0.5.
BlockAimInput input(std::int32_t horizon, bool strict, float drift_limit = 0.3f) {
  BlockAimInput in;
  in.start = {0.0f, 8.0f, 0.0f};
  in.max_speed = 0.5f;
  in.min_speed = 0.2f;
  in.drift_limit = drift_limit;
  in.horizon = horizon;
  in.strict = strict;
  return in;
}

TEST(BlockAim, HorizonBelowOneMeetsNothing) {
  for (const std::int32_t horizon : {0, -5}) {
    // An empty path is fine here, since a horizon below one leaves no tick to look up. The result
    // is no drift, the minimum upward speed and tick -1, which callers must tell apart from a real
    // meeting.
    const BlockAim a = aim(input(horizon, false), std::span<const rebound::PathPoint>{});
    EXPECT_EQ(a, (BlockAim{0.0f, 0.2f, 0.0f, -1})) << horizon;
    EXPECT_EQ(aim(input(horizon, true), BlockTarget{}), (BlockAim{0.0f, 0.2f, 0.0f, -1})) << horizon;
  }
}

TEST(BlockAim, TickOneIsTakenWhenEveryMeetingIsPastTheApex) {
  // The ball drops below the jumper's hands: every n > 1 would meet it on the way down.
  const auto path = path_of(3, 0.1f, 0.0f, 7.0f, -0.1f);
  // With no height to gain, meeting at tick n takes an upward speed of 0.005625 n, whose apex
  // comes at n / 2. Ticks 2 and 3 would thus be met while falling and are rejected, and tick 1
  // remains as the fallback.
  const BlockAim a = aim(input(3, false), path);
  EXPECT_EQ(a.tick, 1);
  EXPECT_FLOAT_EQ(a.drift_x, 0.1f);
  EXPECT_EQ(a.vy, 0.2f);  // 0.005625 raised to the minimum
}

TEST(BlockAim, StrictTakesTheEarliestAndGentleTheSmallestNorm) {
  // A ball rising 0.3 ft per tick from 8 ft, 0.5 ft ahead: every meeting needs 0.3 + 0.005625 n
  // upward and 0.5 / n sideways; within the 0.3 drift limit from n = 2; the norm is least at 5.
  const auto path = path_of(10, 0.5f, 0.0f, 8.0f, 0.3f);
  const BlockAim strict = aim(input(10, true), path);
  // Tick 1 needs a drift of 0.5, over the limit of 0.3; tick 2 needs 0.25 and is the earliest that
  // fits.
  EXPECT_EQ(strict.tick, 2);
  EXPECT_FLOAT_EQ(strict.drift_x, 0.25f);
  EXPECT_NEAR(strict.vy, 2.0f * 0.005625f + 0.6f / 2.0f, 1e-6f);
  const BlockAim gentle = aim(input(10, false), path);
  // Drift squared plus upward speed squared is about 0.1196 at tick 4, 0.1177 at tick 5 and 0.1183
  // at tick 6.
  EXPECT_EQ(gentle.tick, 5);
  EXPECT_FLOAT_EQ(gentle.drift_x, 0.1f);
  EXPECT_NEAR(gentle.vy, 5.0f * 0.005625f + 1.5f / 5.0f, 1e-6f);

  // Nothing within the limits: strict keeps the first candidate, gentle the least norm, and the
  // drift is shortened to the limit.
  const BlockAim strict_none = aim(input(10, true, 0.01f), path);
  // The first candidate is the horizon itself, so ticks are tried from the latest down. Its drift
  // of 0.5 / 10 = 0.05 is then cut to 0.01, meaning the jumper will fall short of the ball.
  EXPECT_EQ(strict_none.tick, 10);
  EXPECT_FLOAT_EQ(strict_none.drift_x, 0.01f);
  const BlockAim gentle_none = aim(input(10, false, 0.01f), path);
  EXPECT_EQ(gentle_none.tick, 5);
  EXPECT_FLOAT_EQ(gentle_none.drift_x, 0.01f);
  EXPECT_EQ(gentle_none.drift_z, 0.0f);

  // A too-fast meeting is clamped to the maximum speed.
  BlockAimInput slow = input(10, true);
  slow.max_speed = 0.25f;
  slow.min_speed = 0.1f;
  // The meeting at tick 2 needs 0.31125 upward, above this maximum of 0.25.
  EXPECT_EQ(aim(slow, path).vy, 0.25f);
}

TEST(BlockAim, ProjectionMatchesThePathItDescribes) {
  BlockTarget t;
  t.ball = {1.0f, 9.0f, -0.5f};
  t.velocity = {0.02f, 0.25f, 0.01f};
  t.offset_x = 0.4f;
  t.offset_z = -0.3f;
  t.lift = 0.6f;
  std::vector<rebound::PathPoint> path;
  for (std::int32_t n = 1; n <= 12; ++n) {
    const float f = static_cast<float>(n);
    // The operations are grouped deliberately: results are compared for exact equality, and
    // regrouping float sums can change the last bit.
    path.push_back({{(t.ball[0] + f * t.velocity[0]) + t.offset_x,
                     ((t.velocity[1] * f + t.ball[1]) - (0.005625f * f) * f) + t.lift,
                     (t.ball[2] + f * t.velocity[2]) + t.offset_z},
                    {}});
  }
  for (const bool strict : {false, true}) {
    BlockAimInput in = input(12, strict);
    // Projected heights run from about 9.84 at tick 1 to 11.79 at tick 12, so just the first tick
    // lies under this floor. Both overloads have to apply it alike.
    in.floor = 10.0f;
    EXPECT_EQ(aim(in, t), aim(in, path)) << strict;
    EXPECT_GE(aim(in, t).tick, 1);
  }
  // Present coordinates replace the projection.
  t.x = 2.0f;
  t.y = 11.0f;
  t.z = 0.0f;
  // The offsets and lift are still set on the target, yet the path holds the bare point. Equality
  // therefore also shows that they are not added to coordinates given outright.
  for (auto& p : path) p.position = {2.0f, 11.0f, 0.0f};
  EXPECT_EQ(aim(input(12, false), t), aim(input(12, false), path));
}

TEST(BlockAim, PathShorterThanTheHorizonIsABrokenInvariant) {
  const auto path = path_of(5, 0.0f, 0.0f, 9.0f, 0.0f);
  try {
    (void)aim(input(6, false), path);
    FAIL() << "no panic";
  } catch (const kovo_base::Panic& e) {
    // The message must carry both the path length and the horizon, so a failure can be understood
    // from the text alone.
    EXPECT_NE(std::string(e.what()).find('5'), std::string::npos);
    EXPECT_NE(std::string(e.what()).find('6'), std::string::npos);
  }
  // A path exactly as long as the horizon is enough, which pins the limit at size >= horizon.
  EXPECT_NO_THROW((void)aim(input(5, false), path));
}

}  // namespace
}  // namespace block_test
}  // namespace kovo_sim::body::block

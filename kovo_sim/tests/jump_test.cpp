#include "kovo_sim/body/jump.hpp"

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/math.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/pose_fixture.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::body::jump {
namespace jump_test {
namespace {

using player::Action;

// --- Scripted bodies ------------------------------------------------------------------------------

TEST(JumpScripted, MoveScriptsDriveShotsLayupsDivesAndMostDunksAndPasses) {
  const auto dunk = [](std::uint8_t row) {
    player::Dunking d;
    d.row = row;
    return Action{d};
  };
  const auto pass = [](std::uint8_t row) {
    player::Passing p;
    p.row = row;
    return Action{p};
  };
  const std::vector<std::pair<Action, bool>> cases{
      {Action{player::None{}}, false},
      {Action{player::Shooting{}}, true},
      {Action{player::Layup{}}, true},
      {Action{player::Dive{}}, true},
      {Action{player::PumpFake{}}, false},
      {Action{player::Stealing{}}, false},
      {Action{player::Jumping{}}, false},
      {Action{player::Trick{}}, false},
      {Action{player::Stumbling{}}, false},
      {Action{player::Scoop{}}, false},
      {Action{player::TipJump{}}, false},
      {Action{player::ReboundJump{}}, false},
      {dunk(0), true},
      {dunk(137), true},
      {dunk(138), false},
      {dunk(255), false},
      {pass(0), true},
      {pass(82), true},
      {pass(83), false},
      {pass(90), false},  // the pass-outs
      {pass(91), true},
      {pass(92), true},
      {pass(93), false},
  };
  for (std::size_t k = 0; k < cases.size(); ++k)
    EXPECT_EQ(scripted(cases[k].first), cases[k].second) << "case " << k;
}

// --- Fade-away drift -----------------------------------------------------------------------------

TEST(JumpSideFade, DriftsAwayFromTheFadeDirection) {
  struct Case {
    std::uint16_t script;
    std::uint32_t facing;
    bool aimed;
    float hoop_x;
    float x;
    float z;
  };
  // A drift along a step axis has one exact component (+-f) and one of the step cosine's 6e-17.
  const std::vector<Case> cases{
      {326, 0, false, 36.75f, 0.0f, 0.12f},     // a = 512: along +z
      {327, 256, false, 36.75f, 0.12f, 0.0f},   // a = 768
      {316, 0, false, 36.75f, 0.0f, 0.12f},     // -512 is 512 again
      {319, 512, false, 36.75f, 0.0f, -0.12f},  // a = 0
      {320, 0, false, 36.75f, 0.12f, 0.0f},     // a = 768
      {322, 0, false, 36.75f, 0.12f, 0.0f},
      {321, 0, false, 36.75f, -0.12f, 0.0f},  // a = 256
      {323, 0, false, 36.75f, -0.12f, 0.0f},
      {320, 100, true, 36.75f, -0.162f, 0.0f},  // aimed: facing 256, away from the hoop at +x
      {323, 100, true, -36.75f, 0.162f, 0.0f},  // facing 768
      {100, 0, false, 36.75f, 0.0f, -0.12f},    // any other script: e = 0
      {325, 256, true, 36.75f, -0.12f, 0.0f},
  };
  for (const Case& c : cases) {
    const auto v = side_fade(c.script, c.facing, c.aimed, c.hoop_x);
    EXPECT_NEAR(v[0], c.x, 1e-12f) << c.script << " at " << c.facing;
    EXPECT_EQ(v[1], 0.25f);
    EXPECT_NEAR(v[2], c.z, 1e-12f) << c.script << " at " << c.facing;
    if (c.x != 0.0f) {
      EXPECT_EQ(v[0], c.x) << c.script;
    }
    if (c.z != 0.0f) {
      EXPECT_EQ(v[2], c.z) << c.script;
    }
  }
}

// --- Root height ---------------------------------------------------------------------------------

// Two clips of four frames whose root heights step: "rise" 2, 3, 4, 5 and "low" 1, 1.5, 2, 2.5.
constexpr std::uint16_t kRise = 20, kLow = 21, kNone = 22;

pose::Poses root_poses() {
  pose_fixture::Builder b;
  const auto clip = [](float base, float step) {
    pose::ClipData c = pose_fixture::driven_clip(
        4, [](std::size_t, std::size_t) { return kovo_sim::body::pose::kIdentity; });
    for (int i = 0; i < 4; ++i) c.root.push_back({0.0f, base + step * static_cast<float>(i), 0.0f});
    return c;
  };
  b.play(kRise, b.add(clip(2.0f, 1.0f)));
  b.play(kLow, b.add(clip(1.0f, 0.5f)));
  b.index.resize(kNone + 1);
  return b.build();
}

TEST(JumpRootY, ModesAndTheFadeWeight) {
  const pose::Poses poses = root_poses();
  const GaitRoot gait{1, kLow, 5.0f};  // looping: frame 1, 1.5 ft
  const GaitRoot no_gait{0, kLow, 5.0f};
  const GaitRoot gait_without_entry{1, kNone, 1.0f};
  struct Case {
    const char* name;
    ScriptRoot script;
    GaitRoot gait;
    std::optional<float> y;
  };
  const std::vector<Case> cases{
      {"PlainScript", {0, 0.0f, 1, kRise, 2.0f}, gait, 4.0f},
      {"PlainScriptDoesNotLoop", {0, 0.0f, 1, kRise, 5.0f}, gait, 5.0f},
      {"NoScript", {0, 0.0f, 0, kRise, 2.0f}, gait, std::nullopt},
      {"ScriptWithoutEntry", {0, 0.0f, 1, kNone, 2.0f}, gait, std::nullopt},
      {"Fading", {1, 0.25f, 1, kRise, 2.0f}, gait, 0.25f * (4.0f - 1.5f) + 1.5f},
      {"FadingWeightAboveOneIsOne", {1, 1.5f, 1, kRise, 2.0f}, gait, 4.0f},
      {"FadingWeightBelowZeroIsZero", {1, -1.0f, 1, kRise, 2.0f}, gait, 1.5f},
      {"FadingWithoutGait", {1, 0.25f, 1, kRise, 2.0f}, no_gait, 4.0f},
      {"FadingGaitWithoutEntry", {1, 0.25f, 1, kRise, 2.0f}, gait_without_entry, 4.0f},
      {"GaitShows", {2, 0.0f, 1, kRise, 2.0f}, gait, 1.5f},
      {"GaitShowsWithoutScript", {2, 0.0f, 0, kRise, 2.0f}, gait, 1.5f},
      {"GaitAbsent", {2, 0.0f, 1, kRise, 2.0f}, no_gait, std::nullopt},
      {"GaitWithoutEntry", {2, 0.0f, 1, kRise, 2.0f}, gait_without_entry, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(root_y(poses, c.script, c.gait), c.y) << c.name;
}

// --- Aim pose and posed hands ----------------------------------------------------------------------

TEST(JumpAimPose, LiftRaisesEveryBoneToTheRootHeight) {
  const pose::Poses poses = pose_fixture::standard();
  const pose::Scales scales{1.25f, 1.25f, 1.0f};
  const pose::Placement at{2.0f, 0.5f, -1.0f, 300};
  // The ramp's root rides at 3 ft; frame 12 is past its ten frames (not looping: the last).
  const auto plain = aim_pose(poses, pose_fixture::kRamp, 12, scales, at, 2.5f, 0);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(*plain, *poses.pose(pose::clip_arg(pose_fixture::kRamp, 9.0f, false), scales, at));
  const auto lifted = aim_pose(poses, pose_fixture::kRamp, 12, scales, at, 2.5f, 3);
  ASSERT_TRUE(lifted.has_value());
  for (std::size_t b = 0; b < pose::kBones; ++b) {
    EXPECT_EQ(lifted->bones[b].position[1], plain->bones[b].position[1] + (2.5f - 3.0f) * 1.25f) << b;
    EXPECT_EQ(lifted->bones[b].position[0], plain->bones[b].position[0]) << b;
    EXPECT_EQ(lifted->bones[b].rotation, plain->bones[b].rotation) << b;
  }
  EXPECT_FLOAT_EQ(lifted->bones[0].position[1], 2.5f * 1.25f + 0.5f);
  EXPECT_FALSE(aim_pose(poses, pose_fixture::kNoEntry, 0, scales, at, 2.5f, 1).has_value());
}

TEST(JumpPosedHands, HandsAndForearmsOfThePlayersPose) {
  const pose::Poses poses = pose_fixture::standard();
  player::Player p;
  p.position = {5.0f, -3.0f};
  p.height = 0.5f;
  const std::array<float, 3> top{5.0f, 0.5f + p.reach, -3.0f};

  // Without poses, or for a clip without an entry: four top points and state word 8.
  const HandPoints fallback{{top, top, top, top}, 8};
  EXPECT_EQ(PosedHands(1, 3.0f, nullptr, p).bones(pose_fixture::kRamp, 3, 0), fallback);
  EXPECT_EQ(PosedHands(1, 3.0f, &poses, p).bones(pose_fixture::kNoEntry, 3, 0), fallback);

  // The default scales follow his reach; the facing is read modulo 1024.
  const float s = angle::body_scale(p.reach);
  const auto expected = [&](const pose::Scales& scales, std::uint32_t lift) {
    const auto w = *aim_pose(poses, pose_fixture::kRamp, 3, scales, {5.0f, 0.5f, -3.0f, 6}, 2.0f, lift);
    return HandPoints{
        {w.bones[19].position, w.bones[15].position, w.bones[18].position, w.bones[14].position}, 1u << 3};
  };
  const HandPoints own = PosedHands(0, 2.0f, &poses, p).bones(pose_fixture::kRamp, 3, 1030);
  EXPECT_EQ(own, expected({s, s, 1.0f}, 0));
  EXPECT_NE(own.points[0], own.points[1]);
  EXPECT_EQ(PosedHands(1, 2.0f, &poses, p).bones(pose_fixture::kRamp, 3, 6), expected({s, s, 1.0f}, 1));
  p.body_scales = {{1.5f, 1.0f, 1.0f}};
  EXPECT_EQ(PosedHands(1, 2.0f, &poses, p).bones(pose_fixture::kRamp, 3, 6), expected({1.5f, 1.0f, 1.0f}, 1));
}

// --- Flight aim ------------------------------------------------------------------------------------

using Points = std::array<std::array<float, 3>, 4>;

// Hands at x 31, 32 (the hands) and 33, 34 (the forearms), so the aimed x names the point.
constexpr Points kNamedPoints{
    {{31.0f, 9.0f, 0.5f}, {32.0f, 9.0f, -0.5f}, {33.0f, 8.0f, 0.5f}, {34.0f, 8.0f, -0.5f}}};

// Fixed hand points and state word for every clip; the points lie 10 ft further toward -x once the
// body has turned to `turned_at`. Records every call.
class FakeHands final : public Hands {
 public:
  struct Call {
    std::uint16_t clip;
    std::uint8_t frame;
    std::uint32_t facing;
    bool operator==(const Call&) const = default;
  };
  explicit FakeHands(std::uint32_t state, std::uint32_t turned_at = 9999, const Points& points = kNamedPoints)
      : state_(state), turned_at_(turned_at), points_(points) {}
  HandPoints bones(std::uint16_t clip, std::uint8_t frame, std::uint32_t facing) const override {
    calls.push_back({clip, frame, facing});
    HandPoints p{points_, state_};
    if (facing == turned_at_)
      for (auto& q : p.points) q[0] -= 10.0f;
    return p;
  }
  mutable std::vector<Call> calls;

 private:
  std::uint32_t state_;
  std::uint32_t turned_at_;
  Points points_;
};

constexpr float kHoopX = 36.75f;
constexpr float kBall = 0.4f;

AimRequest request(std::int8_t side = 0, bool forearm = false, bool both = false) {
  AimRequest r;
  r.clips = {65535, 65535};
  r.side = side;
  r.ticks = 20;
  r.frame = 7;
  r.forearm = forearm;
  r.both = both;
  return r;
}

// The x of the hand point the plan aimed from (plans whose hands all share y per pair).
float aimed_x(const AimPlan& plan, float ticks) { return plan.target[0] - plan.velocity[0] * ticks; }

TEST(JumpAim, TheStateWordAndSideChooseTheAimingPoint) {
  struct Case {
    const char* name;
    std::uint32_t state;
    std::int8_t side;
    bool forearm;
    std::array<std::uint16_t, 2> clips;
    float hand_x;               // which of the points (31, 32, 33, 34) or the midpoint 31.5
    std::uint16_t second_clip;  // the clip a turn would pose: the kept clip
  };
  const std::vector<Case> cases{
      {"NoBallBitsFirstHand", 0, 0, false, {65535, 65535}, 31.0f, 50},
      {"NoBallBitsForearmStillTheHand", 0, 0, true, {65535, 65535}, 31.0f, 50},
      {"FirstHoldsFirstHand", 8, 0, false, {65535, 65535}, 31.0f, 50},
      {"FirstHoldsForearm", 8, 0, true, {65535, 65535}, 33.0f, 50},
      {"SecondHoldsSecondHand", 4, 0, false, {65535, 65535}, 32.0f, 60},
      {"SecondHoldsSecondForearm", 4, 0, true, {65535, 65535}, 34.0f, 60},
      {"BothHoldNoSide", 12, 0, false, {65535, 65535}, 31.0f, 50},
      {"BothHoldFirstSide", 12, 1, false, {65535, 65535}, 31.0f, 50},
      {"BothHoldSecondSide", 12, -1, false, {65535, 65535}, 32.0f, 60},
      {"SwappedFirstClipCaseA", 0, 0, false, {996, 65535}, 32.0f, 996},
      {"SwappedFirstClipCaseB", 8, 0, false, {997, 65535}, 32.0f, 997},
      {"SwappedFirstClipCaseBForearm", 8, 0, true, {997, 65535}, 33.0f, 997},
      {"SwappedSecondClipCaseC", 4, 0, false, {65535, 996}, 31.0f, 996},
      {"SwappedSecondClipCaseCForearm", 4, 0, true, {65535, 997}, 34.0f, 997},
  };
  for (const Case& c : cases) {
    FakeHands hands(c.state);
    AimRequest r = request(c.side, c.forearm);
    r.clips = c.clips;
    if (c.clips[1] == 65535) r.clips[1] = 60;
    if (c.clips[1] == 65535 && c.clips[0] == 65535) r.clips = {65535, 60};
    // Facing 812: approach 300, which leads away from a hoop end at -x; side_x > 0 keeps the body.
    const AimPlan plan = aim(hands, r, 50, 812, kHoopX, kHoopX, kBall, 0);
    EXPECT_FLOAT_EQ(aimed_x(plan, 20.0f), c.hand_x) << c.name;
    ASSERT_FALSE(hands.calls.empty());
    EXPECT_EQ(hands.calls[0], (FakeHands::Call{r.clips[0] == 65535 ? std::uint16_t{50} : r.clips[0], 7, 812}))
        << c.name;
    // Turned the other way (side_x < 0), the body turns and poses the kept clip again.
    FakeHands turning(c.state);
    (void)aim(turning, r, 50, 812, -kHoopX, kHoopX, kBall, 0);
    if (c.side == 0) {
      ASSERT_EQ(turning.calls.size(), 2u) << c.name;
      EXPECT_EQ(turning.calls[1].clip, c.second_clip) << c.name;
    }
  }
  // Both hands: their midpoint.
  FakeHands hands(8);
  EXPECT_FLOAT_EQ(aimed_x(aim(hands, request(0, false, true), 50, 768, kHoopX, kHoopX, kBall, 0), 20.0f),
                  31.5f);
}

TEST(JumpAim, SimpleApproachTurnsTowardItsHalfsHoopEnd) {
  struct Case {
    const char* name;
    std::uint32_t facing;  // approach = facing xor 512
    float side_x;
    bool turns;
    std::uint32_t facing_after;
  };
  const std::vector<Case> cases{
      {"LeadsAwayFromMinusX", 812, -kHoopX, true, 0},  // a0 300, t 256: m = 512 - 300
      {"LeadsTowardPlusX", 812, kHoopX, false, 812},
      {"LeadsAwayFromPlusX", 188, kHoopX, true, 0},  // a0 700, t 768: m = 512 - 700
      {"LeadsTowardMinusX", 188, -kHoopX, false, 188},
      {"AlreadyAtTheLimit", 768, -kHoopX, false, 768},  // a0 256: w = 0 turns nothing
  };
  for (const Case& c : cases) {
    FakeHands hands(8, 0);
    const AimPlan plan = aim(hands, request(), 50, c.facing, c.side_x, kHoopX, kBall, 0);
    EXPECT_EQ(hands.calls.size(), c.turns ? 2u : 1u) << c.name;
    EXPECT_EQ(plan.facing, c.facing_after) << c.name;
    // A turned body aims from its new pose's hand, and leads along 512: the rim's +z side.
    if (c.turns) {
      EXPECT_FLOAT_EQ(aimed_x(plan, 20.0f), 21.0f) << c.name;
      EXPECT_EQ(hands.calls[1], (FakeHands::Call{50, 7, 0})) << c.name;
      EXPECT_NEAR(plan.target[0], kHoopX, 1e-6f) << c.name;
      EXPECT_FLOAT_EQ(plan.target[2], 0.893225f + 0.125f) << c.name;
    }
  }
}

TEST(JumpAim, ApproachModes) {
  // (tolerance: the rim point is rounded at the hoop's x, 36.75)
  const auto lead = [](const AimPlan& plan, float radius) {
    return std::array<float, 2>{(kHoopX - plan.target[0]) / radius, -plan.target[2] / radius};
  };
  const float r = 0.893225f + 0.125f;
  FakeHands hands(8);
  AimRequest req = request();
  req.turn = 1;  // along the court's x: 256 toward a hoop end at +x, 768 toward -x
  auto l = lead(aim(hands, req, 50, 0, kHoopX, kHoopX, kBall, 0), r);
  EXPECT_NEAR(l[0], 1.0f, 1e-5f);
  EXPECT_NEAR(l[1], 0.0f, 1e-5f);
  l = lead(aim(hands, req, 50, 0, -kHoopX, kHoopX, kBall, 0), r);
  EXPECT_NEAR(l[0], -1.0f, 1e-5f);
  req.turn = 3;  // (0 xor 512) + 384 + 896 = 768 (masked)
  l = lead(aim(hands, req, 50, 0, -kHoopX, kHoopX, kBall, 0), r);
  EXPECT_NEAR(l[0], -1.0f, 1e-5f);
  req.turn = 0;  // facing 0: approach 512, along +z
  l = lead(aim(hands, req, 50, 0, -kHoopX, kHoopX, kBall, 0), r);
  EXPECT_NEAR(l[0], 0.0f, 1e-5f);
  EXPECT_NEAR(l[1], -1.0f, 1e-5f);
}

TEST(JumpAim, HeightsAndRadii) {
  FakeHands hands(8);
  struct Case {
    const char* name;
    AimRequest request;
    std::uint16_t clip;
    std::uint32_t bits;
    float y;
    float radius;
  };
  const float layup_r = 0.893225f + (1.0f + kBall);
  const std::vector<Case> cases{
      {"Hand", request(), 50, 0, 11.66667f, 0.893225f + 0.125f},
      {"Forearm", request(0, true), 50, 0, 12.33333f, 0.893225f},
      {"Layup", request(), 50, 0x2008, 11.66667f - kBall, layup_r + 0.125f},
      {"HighClip", request(), 891, 0, 11.66667f + (1.0f + kBall), 0.893225f + 0.125f},
      {"HighClip892", request(0, true), 892, 0, 12.33333f + (1.0f + kBall), 0.893225f},
      {"LayupBitWithTheSkipBit", request(), 891, 0x2100, 11.66667f + (1.0f + kBall), layup_r + 0.125f},
      {"LayupOnAHighClip", request(), 891, 0x2000, 11.66667f - kBall, layup_r + 0.125f},
  };
  for (const Case& c : cases) {
    // Facing 768: approach 256 toward the hoop end at +x, no turn.
    const AimPlan plan = aim(hands, c.request, c.clip, 768, kHoopX, kHoopX, kBall, c.bits);
    EXPECT_FLOAT_EQ(plan.target[1], c.y) << c.name;
    EXPECT_NEAR(std::hypot(plan.target[0] - kHoopX, plan.target[2]), c.radius, 1e-5f) << c.name;
    EXPECT_EQ(plan.facing, 768u) << c.name;
  }
}

TEST(JumpAim, TurnedCasesAimBetweenTheHands) {
  // Hands 1 ft apart across z at facing 768 (approach 256): the perpendicular along 256, a half
  // spacing of 0.5 ft, beta = 97 steps, leading along 159; no turn toward the +x hoop end.
  const Points across{{{30.0f, 9.0f, 0.5f}, {30.0f, 9.0f, -0.5f}, {30.0f, 8.0f, 0.5f}, {30.0f, 8.0f, -0.5f}}};
  FakeHands hands(0, 9999, across);
  const AimPlan both = aim(hands, request(0, false, true), 50, 768, kHoopX, kHoopX, kBall, 0);
  EXPECT_NEAR(both.target[0], 36.0098305f, 4e-6f);  // radius sqrt(R^2 - 0.25) = 0.74017
  EXPECT_NEAR(both.target[2], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(both.target[1], 11.6f);
  EXPECT_FLOAT_EQ(aimed_x(both, 20.0f), 30.0f);
  EXPECT_EQ(hands.calls.size(), 1u);

  // The first hand leads: 97 steps more, at 0.893225, so the rim point sits by that hand's z.
  const AimPlan first = aim(hands, request(1), 50, 768, kHoopX, kHoopX, kBall, 0);
  EXPECT_NEAR(first.target[0], 36.0103695f, 4e-6f);
  EXPECT_NEAR(first.target[2], 0.5007969f, 2e-6f);
  EXPECT_FLOAT_EQ(aimed_x(first, 20.0f), 30.0f);
  const AimPlan second = aim(hands, request(-1), 50, 768, kHoopX, kHoopX, kBall, 0);
  EXPECT_NEAR(second.target[2], -0.5007969f, 2e-6f);

  // A lay-up's wider circle: o / 0.893225 is 2.5, asinf gives NaN and the lead turns by 0 steps,
  // so the rim point stays on the perpendicular at the plain radius.
  const AimPlan layup = aim(hands, request(1), 50, 768, kHoopX, kHoopX, kBall, 0x2008);
  EXPECT_EQ(std::isnan(kovo_base::math::asin(2.5f)), true);
  EXPECT_NEAR(layup.target[0], kHoopX - 0.893225f, 1e-6f);
  EXPECT_NEAR(layup.target[2], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(layup.target[1], 11.6f - kBall);
}

TEST(JumpAim, TheVelocityCarriesTheHandOntoTheTarget) {
  for (const std::uint8_t ticks : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{17}, std::uint8_t{40}}) {
    FakeHands hands(8);
    AimRequest r = request();
    r.ticks = ticks;
    const AimPlan plan = aim(hands, r, 50, 768, kHoopX, kHoopX, kBall, 0);
    // Stepped as a body in the air: each tick it moves v - 0.005625 up and v falls by 0.01125.
    std::array<float, 3> h{31.0f, 9.0f, 0.5f};
    float vy = plan.velocity[1];
    const int steps = ticks == 0 ? 1 : ticks;
    for (int t = 0; t < steps; ++t) {
      h[0] += plan.velocity[0];
      h[1] += vy - 0.005625f;
      h[2] += plan.velocity[2];
      vy -= 0.01125f;
    }
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(h[k], plan.target[k], 1e-4f) << int{ticks} << " axis " << k;
  }
}

}  // namespace
}  // namespace jump_test
}  // namespace kovo_sim::body::jump

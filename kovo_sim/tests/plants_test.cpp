#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace plants_test {
namespace {

using body_world_fixture::posed_world;
using body_world_fixture::world_of;

// --- Plant points --------------------------------------------------------------------------------

std::uint64_t plant_mark(std::uint8_t rule, std::uint8_t a, std::uint8_t b, bool keep = false) {
  return (std::uint64_t{b} << 32) | (std::uint64_t{a} << 24) | (std::uint64_t{rule} << 16) |
         (keep ? std::uint64_t{0x100} : 0);
}
std::uint32_t previous_pair(std::uint8_t one, std::uint8_t two) {
  return 1u | (std::uint32_t{one} << 8) | (std::uint32_t{two} << 16);
}

// Bone k at (k, 2k, -k), the root unturned: its y axis upright, which reads as yaw 0 (+z).
body::pose::WorldPose numbered_bones() {
  body::pose::WorldPose pose;
  for (std::size_t k = 0; k < body::pose::kBones; ++k) {
    const auto f = static_cast<float>(k);
    pose.bones[k].position = {f, 2.0f * f, -f};
  }
  return pose;
}

// Clip ids 10..13 show one frame with the state words the 247 rule reads.
body::pose::Poses plant_poses() {
  auto b = body_world_fixture::builder();
  const std::array<std::uint32_t, 4> words{0x40, 0x240, 0x2440, 0x200};
  for (std::size_t k = 0; k < words.size(); ++k) {
    auto clip = pose_fixture::stand_clip();
    clip.states = {words[k]};
    b.play(static_cast<std::uint16_t>(10 + k), b.add(clip));
  }
  return b.build();
}

struct PlantCase {
  std::string name;
  std::uint8_t rule;
  std::size_t team;
  float z;
  std::uint8_t mark;  // handedness byte
  std::uint8_t side;  // ball hand
  bool posed;
  std::uint16_t clip;
  std::array<std::uint8_t, 2> bones;
};

class PlantRuleTest : public ::testing::TestWithParam<PlantCase> {};

TEST_P(PlantRuleTest, ChoosesTheBonesByTheRule) {
  const PlantCase& c = GetParam();
  World w = posed_world({{c.team, 0.0f, c.z}}, plant_poses());
  w.players[0].gait.mark = c.mark;
  w.players[0].gait.side = c.side;
  const auto bones = numbered_bones();
  const World::Plant p = w.plant_point(0, plant_mark(c.rule, 4, 8), bones, c.posed, c.clip, 0);
  EXPECT_EQ((std::array<std::uint8_t, 2>{p.bone1, p.bone2}), c.bones);
  const auto f1 = static_cast<float>(p.bone1);
  const auto f2 = static_cast<float>(p.bone2);
  EXPECT_EQ(p.point, (std::array<float, 3>{(f1 + f2) * 0.5f, (2 * f1 + 2 * f2) * 0.5f, (-f1 - f2) * 0.5f}));
}

// The facing rules 243 and 244 have their own table below.
INSTANTIATE_TEST_SUITE_P(
    Rules, PlantRuleTest,
    ::testing::Values(PlantCase{"Other", 100, 0, 0, 0, 2, false, 0, {4, 8}},
                      PlantCase{"MirrorSideTeam0", 236, 0, -1, 0, 2, false, 0, {8, 8}},
                      PlantCase{"OtherSideTeam0", 236, 0, 1, 0, 2, false, 0, {4, 4}},
                      PlantCase{"MirrorSideTeam1", 236, 1, 1, 0, 2, false, 0, {8, 8}},
                      PlantCase{"Handed", 242, 0, 0, 1, 2, false, 0, {8, 8}},
                      PlantCase{"NotHanded", 242, 0, 0, 0, 2, false, 0, {4, 4}},
                      PlantCase{"StateUnposed", 247, 0, 0, 0, 2, false, 10, {4, 8}},
                      PlantCase{"State40", 247, 0, 0, 0, 2, true, 10, {8, 8}},
                      PlantCase{"State240", 247, 0, 0, 0, 2, true, 11, {8, 8}},
                      PlantCase{"State2440", 247, 0, 0, 0, 2, true, 12, {4, 8}},
                      PlantCase{"State200", 247, 0, 0, 0, 2, true, 13, {4, 4}},
                      PlantCase{"StateNone", 247, 0, 0, 0, 2, true, pose_fixture::kStand, {4, 8}},
                      PlantCase{"SecondHand", 248, 0, 0, 0, 2, false, 0, {8, 8}},
                      PlantCase{"FirstHand", 248, 0, 0, 0, 1, false, 0, {4, 4}}),
    [](const auto& info) { return info.param.name; });

// Rules 243 and 244 compare the two bones' projections -(c(E) x + c(D) y) on their planar
// positions (x, y) = (bone x, bone z), where D is the yaw of the root's y axis in 1024ths
// (trunc(atan2(x, z) x 162.97466 + 0.5)) less 512, E = (D + 768) & 0x3FF and c the step cosine
// (c(0) = 1, c(256) = 6.1e-17, c(1) = 0.9999812, c(255) = 0.0061359). Bone 4 stands at (4, -4),
// bone 8 at (8, -8) unless the case moves it. 243 gives (B, B) when A's projection is the greater,
// 244 when B's is at least A's; else (A, A).
struct FacingCase {
  std::string name;
  body::pose::Quat root;
  std::uint8_t rule;
  std::array<std::uint8_t, 2> bones;
  std::optional<float> bone8_z = std::nullopt;
};

class FacingRuleTest : public ::testing::TestWithParam<FacingCase> {};

TEST_P(FacingRuleTest, ChoosesTheBoneTheRootsYawProjectsFurther) {
  const FacingCase& c = GetParam();
  World w = world_of({{0, 0, 0}});
  auto bones = numbered_bones();
  bones.bones[0].rotation = c.root;
  if (c.bone8_z) bones.bones[8].position[2] = *c.bone8_z;
  const World::Plant p = w.plant_point(0, plant_mark(c.rule, 4, 8), bones, false, 0, 0);
  EXPECT_EQ((std::array<std::uint8_t, 2>{p.bone1, p.bone2}), c.bones);
}

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Rules, FacingRuleTest,
    ::testing::Values(
        // Upright root, axis (0, 1, 0): yaw trunc(0 + 0.5) = 0, D = -512 (512), E = 256;
        // projection 6.1e-17 x + y: bone 4 -4, bone 8 -8. 243: -4 > -8, (8, 8); 244: -8 < -4, (4, 4).
        FacingCase{"UprightRule243", body::pose::kIdentity, 243, {8, 8}},
        FacingCase{"UprightRule244", body::pose::kIdentity, 244, {4, 4}},
        // A quarter turn about z, axis (1, 0, 0): yaw trunc(256.0 + 0.5) = 256, D = -256 (768),
        // E = 512; projection -(-x + 6.1e-17 y) = x: bone 4 4, bone 8 8. 243: 4 < 8, (4, 4);
        // 244: 8 >= 4, (8, 8).
        FacingCase{"AlongPlusXRule243", pose_fixture::about_z(-1.5707964f), 243, {4, 4}},
        FacingCase{"AlongPlusXRule244", pose_fixture::about_z(-1.5707964f), 244, {8, 8}},
        // The other quarter turn, axis (-1, 0, 0): yaw trunc(-256.0 + 0.5) = -255 (toward zero),
        // D = -767 (257), E = 1; projection -(0.9999812 x - 0.0061359 y): bone 4 -4.0245, bone 8
        // -8.0489. 243: (8, 8); 244: (4, 4).
        FacingCase{"AlongMinusXRule243", pose_fixture::about_z(1.5707964f), 243, {8, 8}},
        FacingCase{"AlongMinusXRule244", pose_fixture::about_z(1.5707964f), 244, {4, 4}},
        // A root whose yaw is NaN: trunc gives 0, so D = 512 as for the upright root: (8, 8).
        FacingCase{"NanRootRule243", {kNan, kNan, kNan, kNan}, 243, {8, 8}},
        // Upright, bone 8 moved to (8, -4): both project to -4 (the 6.1e-17 x term is lost in the
        // sum). 243: -4 is not greater than -4, (4, 4); 244: -4 >= -4, (8, 8).
        FacingCase{"LevelBonesRule243", body::pose::kIdentity, 243, {4, 4}, -4.0f},
        FacingCase{"LevelBonesRule244", body::pose::kIdentity, 244, {8, 8}, -4.0f}),
    [](const auto& info) { return info.param.name; });

TEST(PlantsTest, Rule247WithoutPosesGivesBothBones) {
  World w = world_of({{0, 0, 0}});
  const World::Plant p = w.plant_point(0, plant_mark(247, 4, 8), numbered_bones(), true, 10, 0);
  EXPECT_EQ(p.bone1, 4);
  EXPECT_EQ(p.bone2, 8);
}

TEST(PlantsTest, TheKeepFlagKeepsThePreviousPairOnlyWhenItHoldsBothBones) {
  World w = world_of({{0, 0, 0}});
  w.players[0].gait.side = 2;
  const auto bones = numbered_bones();
  const World::Plant kept =
      w.plant_point(0, plant_mark(248, 4, 8, true), bones, false, 0, previous_pair(8, 4));
  EXPECT_EQ(kept.bone1, 8);
  EXPECT_EQ(kept.bone2, 4);
  const World::Plant again =
      w.plant_point(0, plant_mark(248, 4, 9, true), bones, false, 0, previous_pair(8, 4));
  EXPECT_EQ(again.bone1, 9);
  EXPECT_EQ(again.bone2, 9);
  const World::Plant unkept =
      w.plant_point(0, plant_mark(248, 4, 8, false), bones, false, 0, previous_pair(8, 4));
  EXPECT_EQ(unkept.bone1, 8);
  EXPECT_EQ(unkept.bone2, 8);
  const World::Plant absent =
      w.plant_point(0, plant_mark(248, 4, 8, true), bones, false, 0, previous_pair(8, 4) & ~1u);
  EXPECT_EQ(absent.bone1, 8);
}

TEST(PlantsTest, ABonePastTheSkeletonReadsTheHeadAndIsReportedAsGiven) {
  World w = world_of({{0, 0, 0}});
  const World::Plant p = w.plant_point(0, plant_mark(0, 30, 21), numbered_bones(), false, 0, 0);
  EXPECT_EQ(p.bone1, 30);
  EXPECT_EQ(p.bone2, 21);
  EXPECT_EQ(p.point, (std::array<float, 3>{21.0f, 42.0f, -21.0f}));
  EXPECT_THROW((void)w.plant_point(1, 0, numbered_bones(), false, 0, 0), kovo_base::Panic);
}

TEST(PlantsTest, TopBoneIsTheHighestHandOrHead) {
  World w = posed_world({{0, 0, 0}});
  EXPECT_EQ(world_of({{0, 0, 0}}).top_bone(0), std::nullopt);
  // The rest pose at body scale 1.2: the head 5.5 ft up at the root's 3 ft, scaled.
  const auto pose = w.actor_pose(0);
  ASSERT_TRUE(pose);
  EXPECT_EQ(w.top_bone(0), std::optional<float>(pose->bones[21].position[1]));
  // An arm raised over the head: its shoulder turned half a turn about x.
  auto b = body_world_fixture::builder();
  const std::uint16_t raised = b.add(pose_fixture::driven_clip(1, [](std::size_t bone, std::size_t) {
    return bone == 13 ? pose_fixture::about_x(angle::kPi) : body::pose::kIdentity;
  }));
  b.play(20, raised);
  World up = posed_world({{0, 0, 0}}, b.build());
  up.players[0].stand = body::player::Stand{};
  up.players[0].stand->run.record = 20;
  const auto raised_pose = up.actor_pose(0);
  ASSERT_TRUE(raised_pose);
  EXPECT_GT(raised_pose->bones[15].position[1], raised_pose->bones[21].position[1]);
  EXPECT_EQ(up.top_bone(0), std::optional<float>(raised_pose->bones[15].position[1]));
}

TEST(PlantsTest, GuardOfIsTheHolderDefenderOnOffenceAndTheMatchupOnDefence) {
  World w = world_of({{0, 0, 0}, {0, 1, 0}, {1, 2, 0}, {1, 3, 0}});
  w.possession = 0;
  EXPECT_EQ(w.guard_of(1), std::optional<std::size_t>(3));
  EXPECT_EQ(w.guard_of(2), std::nullopt);
  w.ai.coaches[1].defence.men = {-1, 0, -1};
  EXPECT_EQ(w.guard_of(3), std::optional<std::size_t>(0));
  w.ai.coaches[1].defence.men = {-1, 4, -1};
  EXPECT_EQ(w.guard_of(3), std::nullopt);
}

// --- Dunk eligibility ---------------------------------------------------------------------------

constexpr float kPi = angle::kPi;

// A team-0 player `out` feet in front of hoop 0 along the court's axis, facing it.
World in_front(float out, std::vector<body_world_fixture::Spot> others = {}) {
  std::vector<body_world_fixture::Spot> spots{{0, 36.75f - out, 0.0f, kPi / 2}};
  spots.insert(spots.end(), others.begin(), others.end());
  return posed_world(spots);
}

void run(World& w, std::size_t i) {
  w.players[i].speed = 10.0f;
  w.players[i].locomotion = 2;
}

TEST(DunksTest, OutOfRangeFromTheSideOrFromAfar) {
  World side = posed_world({{0, 30.0f, 22.5f, kPi / 2}});
  EXPECT_EQ(side.dunk_on(0, false), 1);
  side.players[0].position[1] = -22.5f;
  EXPECT_EQ(side.dunk_on(0, false), 1);
  World far = in_front(23.75f);
  EXPECT_EQ(far.dunk_on(0, false), 1);
  World near = in_front(23.5f);
  EXPECT_EQ(near.dunk_on(0, false), 0);
}

TEST(DunksTest, ALonePlayerRunningAtTheHoopDunks) {
  World w = in_front(10.0f);
  run(w, 0);
  EXPECT_EQ(w.dunk_on(0, false), 2);
  EXPECT_EQ(w.dunk_on(0, true), 2);
  // Standing: not with a standing start, and not beyond 7.5 ft.
  World still = in_front(10.0f);
  EXPECT_EQ(still.dunk_on(0, true), 0);
  EXPECT_EQ(still.dunk_on(0, false), 2);
  // Facing away.
  World away = in_front(10.0f);
  run(away, 0);
  away.players[0].facing = -kPi / 2;
  EXPECT_EQ(away.dunk_on(0, false), 2);  // his body still turns toward the hoop
  away.players[0].heading = -kPi / 2;
  EXPECT_EQ(away.dunk_on(0, false), 0);
}

TEST(DunksTest, UnderTheRimOnlyAStandingPlayerDunks) {
  World w = in_front(-0.75f);  // x = 37.5
  EXPECT_EQ(w.dunk_on(0, false), 2);
  run(w, 0);
  EXPECT_EQ(w.dunk_on(0, false), 0);
}

TEST(DunksTest, ADefenderInTheWayStopsTheDunkUnlessTheMeterIsFull) {
  World w = in_front(10.0f, {{1, 29.0f, 0.0f, 0.0f}});
  run(w, 0);
  EXPECT_EQ(w.dunk_on(0, false), 0);
  w.teams[0].meter = 50000;
  EXPECT_EQ(w.dunk_on(0, false), 2);
  // A lesson that clears the path.
  World lesson = in_front(10.0f, {{1, 29.0f, 0.0f, 0.0f}});
  run(lesson, 0);
  lesson.lesson = Lesson{true, 5, 0};
  EXPECT_EQ(lesson.dunk_on(0, false), 2);
  // A defender out of the cone's reach.
  World wide = in_front(10.0f, {{1, 26.75f, 5.0f, 0.0f}});
  run(wide, 0);
  EXPECT_EQ(wide.dunk_on(0, false), 2);
}

TEST(DunksTest, InConeNeverHoldsForOneselfAndCountsAnEqualDistanceInside) {
  World w = posed_world({{0, 26.75f, 0.0f}, {1, 26.75f, 0.0f}, {1, 26.0f, 0.0f}, {1, 30.0f, 3.0f}});
  EXPECT_FALSE(w.in_cone(0, 0, 0));
  EXPECT_TRUE(w.in_cone(0, 1, 0));
  EXPECT_FALSE(w.in_cone(0, 2, 0));  // farther from the hoop
  // 3 ft across at 6.75 ft from the hoop: about 67 units off the axis.
  EXPECT_TRUE(w.in_cone(0, 3, 0));
  EXPECT_TRUE(w.in_cone(0, 3, 80));
  EXPECT_FALSE(w.in_cone(0, 3, 60));
}

// --- Candidate filters ---------------------------------------------------------------------------

TEST(LeapFilterTest, TheDistanceBandsAndConditions) {
  struct Case {
    std::uint32_t flags;
    std::int16_t lock;
    float distance;
    std::uint8_t sector;
    std::uint8_t hand;
    bool open;
  };
  const std::uint32_t leap = 0x100000 | 0x8;  // sector 3
  const std::vector<Case> cases{
      {leap | 0x100, -1, 8.0f, 3, 1, true},
      {leap | 0x200, -1, 8.0f, 3, 1, false},
      {leap | 0x200, -1, 8.01f, 3, 1, true},
      {leap | 0x200, -1, 12.5f, 3, 1, false},
      {leap | 0x400, -1, 12.5f, 3, 1, true},
      {leap | 0x100, -1, NAN, 3, 1, true},
      {leap | 0x800, -1, NAN, 3, 1, true},
      {leap | 0x800, -1, 40.0f, 3, 1, true},
      {leap | 0x800, -1, 5.0f, 4, 1, false},
      {0x8 | 0x800, -1, 5.0f, 3, 1, false},
      {leap | 0x800, -1, 5.0f, 35, 1, true},
      {leap | 0x800 | 0x40000, -1, 5.0f, 3, 1, false},
      {leap | 0x800 | 0x40000, -1, 5.0f, 3, 2, true},
      {leap | 0x800 | 0x20000, -1, 5.0f, 3, 2, false},
      {leap | 0x800, 0, 5.0f, 3, 1, true},
      {leap | 0x800, 158, 5.0f, 3, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(body::leap::leap_open(c.flags, c.lock, c.distance, c.sector, c.hand), c.open)
        << std::hex << c.flags << std::dec << " at " << c.distance << " sector " << int(c.sector);
  }
  // Over the move table: ascending ids, each row open.
  const auto ids = body::leap::leap_candidates(5.0f, 3, 1);
  ASSERT_FALSE(ids.empty());
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const auto* row = body::timing::move_row(ids[k]);
    EXPECT_TRUE(body::leap::leap_open(row->flags, row->lock(), 5.0f, 3, 1));
    if (k > 0) {
      EXPECT_LT(ids[k - 1], ids[k]);
    }
  }
}

TEST(TrickFilterTest, OffersTheRowsTheButtonsAndMotionAllow) {
  auto contents = step_fixture::empty_contents();
  for (auto& t : contents.tricks) t.mask = 0x1;
  contents.tricks[3].flags = 0x8;  // moving only
  contents.tricks[4].flags = 0x4;  // still only
  contents.tricks[5].flags = 0x3;  // both side requirements met
  contents.tricks[6].mask = 0x2;   // another slot's button
  const body::steps::StepTables tables(std::move(contents));
  body::leap::TrickAsk ask;
  ask.inputs = 0x1;
  ask.last = 1;
  EXPECT_EQ(body::leap::trick_candidates(tables, 0, 8, ask), (body::leap::TrickIds{0, 2, 4, 5, 7}));
  ask.moving = true;
  EXPECT_EQ(body::leap::trick_candidates(tables, 0, 8, ask), (body::leap::TrickIds{0, 2, 3, 5, 7}));
  ask.side = 0x3;
  EXPECT_EQ(body::leap::trick_candidates(tables, 0, 8, ask), (body::leap::TrickIds{5}));
  // The whole table: 74 only alone, 75 never.
  ask = {};
  ask.inputs = 0x1;
  ask.last = 0;
  const auto all = body::leap::trick_candidates(tables, 0, 76, ask);
  EXPECT_EQ(all.size(), 71u);  // 0..74 less the last drawn (0), tricks 3 and 6, and 74
  EXPECT_EQ(all.back(), 73);
  ask.only_special = true;
  EXPECT_EQ(body::leap::trick_candidates(tables, 0, 76, ask), (body::leap::TrickIds{74}));
  EXPECT_THROW((void)body::leap::trick_candidates(tables, 0, 77, ask), kovo_base::Panic);
}

}  // namespace
}  // namespace plants_test
}  // namespace kovo_sim

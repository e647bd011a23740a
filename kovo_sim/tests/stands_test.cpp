#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace stands_test {
namespace {

using body_world_fixture::posed_world;
using body_world_fixture::Spot;
using body_world_fixture::world_of;

constexpr float kPi = angle::kPi;

// --- Opponents -----------------------------------------------------------------------------------

TEST(OpponentsTest, NearestOpponentKeepsTheLowerIndexOnTiesAndNoneFromAThousandFeet) {
  World w = world_of({{0, 0, 0}, {1, 3, 0}, {1, -3, 0}, {0, 1, 0}});
  EXPECT_EQ(w.nearest_opponent(0), std::optional<std::size_t>(1));
  EXPECT_EQ(w.nearest_opponent(1), std::optional<std::size_t>(3));  // 2 ft from 3, 3 ft from 0
  w.players[1].position = {1000.0f, 0.0f};
  w.players[2].position = {-1000.0f, 0.0f};
  EXPECT_EQ(w.nearest_opponent(0), std::nullopt);  // exactly 1000 ft is not nearer
  w.players[2].position = {-999.0f, 0.0f};
  EXPECT_EQ(w.nearest_opponent(0), std::optional<std::size_t>(2));
  EXPECT_THROW((void)w.nearest_opponent(4), kovo_base::Panic);
}

TEST(OpponentsTest, HolderDefenderFollowsTheMatchupsElseThePlaceInTeam) {
  World w = world_of({{0, 0, 0}, {0, 1, 0}, {1, 2, 0}, {1, 3, 0}});
  EXPECT_EQ(w.holder_defender(0), std::optional<std::size_t>(2));
  EXPECT_EQ(w.holder_defender(1), std::optional<std::size_t>(3));
  // Team 1's second defender guards player 0.
  w.ai.coaches[1].defence.men = {-1, 0, -1};
  EXPECT_EQ(w.holder_defender(0), std::optional<std::size_t>(3));
  // Nobody on the other side.
  World alone = world_of({{0, 0, 0}, {0, 1, 0}});
  EXPECT_EQ(alone.holder_defender(1), std::nullopt);
  // The tick asks it for the head look and the contacts: it allocates nothing.
  const kovo_testkit::Meter meter;
  EXPECT_EQ(w.holder_defender(1), std::optional<std::size_t>(3));
  EXPECT_EQ(meter.count(), 0u);
}

// --- Stands and box-outs -----------------------------------------------------------------------

// Player 0 boxes out player 1.
World boxing_world() {
  World w = world_of({{0, 0, 0}, {1, 1, 0}});
  w.players[0].body_flags[0] = 1;
  w.players[0].box_out[0] = 1;
  w.players[1].body_flags[3] = 1;
  w.players[1].box_out[1] = 0;
  return w;
}

void expect_no_box_out(const World& w) {
  for (const auto& p : w.players) {
    EXPECT_EQ(p.body_flags[0], 0);
    EXPECT_EQ(p.body_flags[3], 0);
    EXPECT_FALSE(p.box_out[0].has_value());
    EXPECT_FALSE(p.box_out[1].has_value());
  }
}

TEST(StandsTest, AStandForTheBoxedPlayerPutsHisBoxerIntoStandEight) {
  World w = boxing_world();
  w.start_stand(1, 20);
  expect_no_box_out(w);
  ASSERT_TRUE(w.players[0].stand);
  EXPECT_EQ(w.players[0].stand->script, 8);
  EXPECT_EQ(w.players[1].stand->script, 20);
}

TEST(StandsTest, AStandForTheBoxerPutsTheBoxedPlayerIntoStandFour) {
  World w = boxing_world();
  w.start_stand(0, 20);
  expect_no_box_out(w);
  ASSERT_TRUE(w.players[1].stand);
  EXPECT_EQ(w.players[1].stand->script, 4);
  EXPECT_EQ(w.players[0].stand->script, 20);
}

TEST(StandsTest, ABoxerWhosePartnerIsNoLongerHeldLeavesHimStanding) {
  World w = boxing_world();
  w.players[1].body_flags[3] = 0;
  w.release_box_out(0);
  expect_no_box_out(w);
  EXPECT_FALSE(w.players[1].stand);
}

TEST(StandsTest, AStandWithoutPosesRecordsNoEntryAndShowsTheLocomotionClip) {
  World w = world_of({{0, 0, 0}});
  w.players[0].gait.clip = 88;
  w.players[0].gait.phase = 3.5f;
  w.start_stand(0, 12);
  ASSERT_TRUE(w.players[0].stand);
  EXPECT_FALSE(w.players[0].stand->from.has_value());
  EXPECT_EQ(w.gait_frame(0), (std::pair<float, std::uint16_t>{3.5f, 88}));
  // With poses the entry is the base clip.
  World posed = posed_world({{0, 0, 0}});
  posed.players[0].gait.clip = 88;
  posed.players[0].gait.phase = 3.5f;
  posed.start_stand(0, 12);
  EXPECT_EQ(posed.players[0].stand->from, (body::ClipRef{body::ClipAt{88, 3.5f}}));
}

TEST(StandsTest, ANewStandCarriesTheOldPlantAndTheHands) {
  World w = world_of({{0, 0, 0}});
  w.players[0].stand = body::player::Stand{};
  w.players[0].stand->plant = body::player::Stand::Plant{4, 8, 1.0f, 2.0f};
  w.players[0].gait.side = 2;
  w.players[0].gait.mark = 1;
  w.start_stand(0, 3);
  const auto& s = *w.players[0].stand;
  EXPECT_EQ(s.plant, (body::player::Stand::Plant{4, 8, 1.0f, 2.0f}));
  EXPECT_TRUE(s.run.handed);
  EXPECT_TRUE(s.run.side);
  EXPECT_FALSE(s.run.left);
  EXPECT_EQ(s.run.tick, -1);
}

struct MirrorCase {
  std::string name;
  std::uint8_t kind;
  float x, z, facing;
  std::uint8_t hand;
  bool held_by_opponent;  // the ball in the nearest opponent's hands (his ball hand 1)
  bool mirror;
};

class StandMirrorTest : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(StandMirrorTest, FollowsTheKindsRule) {
  const MirrorCase& c = GetParam();
  // Player 1 (team 1) stands 2 ft further along +x.
  World w = world_of({{0, c.x, c.z, c.facing}, {1, c.x + 2.0f, c.z, 0.0f}});
  w.players[0].gait.side = c.hand;
  w.players[1].gait.side = 1;
  if (c.held_by_opponent) w.ball.state = ball::Held{1};
  w.start_stand(0, c.kind);
  EXPECT_EQ(w.players[0].stand->run.left, c.mirror);
}

// The hoop in possession's attack is hoop 0 at x = 36.75. Kind 34: facing the hoop within a quarter
// turn the ball hand decides; otherwise the sign of the turn. Kinds 40 and 48 mirror on the far
// side of the centre line by the lateral half, unless the nearest opponent holds the ball. Kind 47:
// the half turn his facing lies in, counted from the direction the opponent sees him in. Angles
// of directions truncate toward zero: the opponent straight ahead is seen at 769, one step past
// the facing 768.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StandMirrorTest,
    ::testing::Values(MirrorCase{"FacingHoopHand1", 34, 20, 0, kPi / 2, 1, false, true},
                      MirrorCase{"FacingHoopHand2", 34, 20, 0, kPi / 2, 2, false, false},
                      MirrorCase{"FacingAwayOneWay", 34, 20, 0, -kPi / 2 + 0.1f, 2, false, true},
                      MirrorCase{"FacingAwayOtherWay", 34, 20, 0, -kPi / 2 - 0.1f, 2, false, false},
                      MirrorCase{"Kind40BackHalfUpper", 40, -5, 3, 0, 1, false, true},
                      MirrorCase{"Kind40FrontHalfUpper", 40, 5, 3, 0, 1, false, false},
                      MirrorCase{"Kind48FrontHalfLower", 48, 5, -3, 0, 1, false, true},
                      MirrorCase{"Kind48HolderHand1", 48, 5, 3, 0, 2, true, true},
                      MirrorCase{"Kind47TurnedLeftOfHim", 47, 0, 0, kPi / 2 + 0.3f, 1, false, true},
                      MirrorCase{"Kind47TurnedRightOfHim", 47, 0, 0, kPi / 2 - 0.3f, 1, false, false},
                      MirrorCase{"OtherKind", 12, -5, 3, 0, 1, true, false}),
    [](const auto& info) { return info.param.name; });

TEST(StandsTest, Kind47TakesTheHeadingHisBodyTurnsTowardNotHisFacing) {
  World w = world_of({{0, 0, 0, kPi / 2 + 0.3f}, {1, 2.0f, 0, 0.0f}});
  w.players[0].heading = kPi / 2 - 0.3f;
  w.start_stand(0, 47);
  EXPECT_FALSE(w.players[0].stand->run.left);
  w.players[0].heading = kPi / 2 + 0.3f;
  w.players[0].facing = kPi / 2 - 0.3f;
  w.start_stand(0, 47);
  EXPECT_TRUE(w.players[0].stand->run.left);
}

TEST(StandsTest, Kind47WithoutAnOpponentDoesNotMirror) {
  World w = world_of({{0, 0, 0, kPi / 2}});
  w.start_stand(0, 47);
  EXPECT_FALSE(w.players[0].stand->run.left);
}

TEST(StandsTest, PlaceTurnsTheFacingIntoUnits) {
  World w = world_of({{0, 1.5f, -2.0f, -kPi}});
  w.players[0].height = 0.25f;
  EXPECT_EQ(w.place(0), (std::tuple<float, float, float, std::uint32_t>{1.5f, 0.25f, -2.0f, 0}));
  w.players[0].facing = 0.0f;
  EXPECT_EQ(std::get<3>(w.place(0)), 512u);
}

TEST(StandsTest, WantedFacingTurnsOnlyPastAStickStrengthOfFifteen) {
  World w = world_of({{0, 0, 0, 0.0f}});
  // 30 / 127 x 64 rounds to 15, 32 / 127 x 64 to 16; the stick points along +x (768).
  EXPECT_EQ(w.wanted_facing(0, {30, 0}), 512u);
  EXPECT_EQ(w.wanted_facing(0, {32, 0}), 768u);
  EXPECT_EQ(w.wanted_facing(0, {0, -100}), 0u);
}

TEST(StandsTest, TheRandomSourceIsTheLinearCongruenceOfItsWord) {
  World w = world_of({{0, 0, 0}});
  w.libc_word = 0;
  EXPECT_EQ(w.stand_random(), 12345u);
  EXPECT_EQ(w.stand_random(), 1406932606u);
  w.libc_word = 0xFFFFFFFFu;
  EXPECT_EQ(w.stand_random(), (0xFFFFFFFFu * 1103515245u + 12345u) & 0x7FFFFFFFu);
}

struct HoldCase {
  std::uint8_t kind;
  std::int16_t tick;
  bool held;
};

TEST(StandsTest, LocomotionIsHeldByTheStandKindAndTick) {
  const std::vector<HoldCase> cases{{34, 9, true},  {34, 10, false}, {34, 12, false}, {34, 16, false},
                                    {34, 17, true}, {39, 12, true},  {40, 0, false},  {47, 100, true},
                                    {48, 8, true},  {48, 9, false},  {49, 50, true},  {50, 50, true},
                                    {51, 6, true},  {51, 7, false},  {33, 0, false}};
  for (const HoldCase& c : cases) {
    World w = world_of({{0, 0, 0}});
    w.players[0].stand = body::player::Stand{};
    w.players[0].stand->script = c.kind;
    w.players[0].stand->run.tick = c.tick;
    EXPECT_EQ(w.locomotion_held(0, {0, 0}), c.held) << "kind " << int(c.kind) << " tick " << c.tick;
  }
}

// Player 0 guards player 1 in the post-up stance, 4 ft away along +x.
World post_up_world() {
  World w = world_of({{1, 0, 0, kPi / 2}, {0, 4, 0, 0}});
  w.players[0].gait.clip = 718;
  w.players[1].gait.clip = 704;
  w.ai.coaches[1].defence.men = {1, -1, -1};
  return w;
}

TEST(StandsTest, APostUpDefenderPushingIntoHisManIsHeld) {
  World w = post_up_world();
  const std::array<std::int8_t, 2> toward{100, 0};
  EXPECT_TRUE(w.locomotion_held(0, toward));
  EXPECT_FALSE(w.locomotion_held(0, {10, 0}));    // too weak a stick
  EXPECT_FALSE(w.locomotion_held(0, {-100, 0}));  // pulling away
  // The stick is measured against the heading his body turns toward.
  World turned = post_up_world();
  turned.players[0].heading = -kPi / 2;
  EXPECT_FALSE(turned.locomotion_held(0, toward));
  EXPECT_TRUE(turned.locomotion_held(0, {-100, 0}));
  World far = post_up_world();
  far.players[1].position = {5.5f, 0.0f};
  EXPECT_FALSE(far.locomotion_held(0, toward));
  World other = post_up_world();
  other.ai.coaches[1].defence.men = {-1, -1, -1};
  EXPECT_FALSE(other.locomotion_held(0, toward));
  World standing = post_up_world();
  standing.players[1].gait.clip = 65;
  EXPECT_FALSE(standing.locomotion_held(0, toward));
  standing.players[1].move_busy = true;
  EXPECT_TRUE(standing.locomotion_held(0, toward));
  // A stand kind 34 on its tick 12 goes on to the post-up test.
  World stand = post_up_world();
  stand.players[0].stand = body::player::Stand{};
  stand.players[0].stand->script = 34;
  stand.players[0].stand->run.tick = 12;
  stand.players[0].stand->run.record = 718;
  EXPECT_TRUE(stand.locomotion_held(0, toward));
  EXPECT_FALSE(stand.locomotion_held(0, {-100, 0}));
}

TEST(StandsTest, TheStandPoseFadesFromItsEntryElseShowsItsClipElseItsEntry) {
  const auto poses = body_world_fixture::poses();
  World w = posed_world({{0, 0, 0}});
  EXPECT_EQ(w.stand_pose(0), std::nullopt);
  w.players[0].stand = body::player::Stand{};
  auto& s = *w.players[0].stand;
  const body::pose::Scales scales = World::scales_of(w.players[0]);
  const body::pose::Placement at = World::placement_of(w.players[0]);
  EXPECT_EQ(w.stand_pose(0), std::nullopt);
  s.from = body::ClipAt{pose_fixture::kRamp, 2.0f};
  EXPECT_EQ(w.stand_pose(0), poses.pose(body::pose::clip_arg(pose_fixture::kRamp, 2.0f, false), scales, at));
  s.run.record = pose_fixture::kRamp;
  s.run.frame = 5.0f;
  EXPECT_EQ(w.stand_pose(0), poses.pose(body::pose::clip_arg(pose_fixture::kRamp, 5.0f, false), scales, at));
  s.run.span = body::trick::Span{true, 4, 1, 0.0f, 7, pose_fixture::kRamp, 0};
  EXPECT_EQ(w.stand_pose(0),
            poses.blend(body::pose::clip_arg(pose_fixture::kRamp, 2.0f, false),
                        body::pose::clip_arg(pose_fixture::kRamp, 7.0f, false), scales, at, 0.25f));
  // A fade into a clip the poses do not hold falls back to the entry.
  s.run.span->to_record = pose_fixture::kNoEntry;
  EXPECT_EQ(w.stand_pose(0), poses.pose(body::pose::clip_arg(pose_fixture::kRamp, 2.0f, false), scales, at));
}

TEST(StandsTest, ReachIsNeverBelowAFootAndAQuarter) {
  World w = posed_world({{0, 0, 0, kPi / 2}, {1, 1.0f, 0, 0}});
  std::optional<body::pose::WorldPose> held;  // the pose the last call gave
  std::optional<body::pose::Bones> asked;     // the bones the last call asked for
  const auto pose_of = [&](std::size_t k, body::pose::Bones bones) {
    asked = bones;
    held = w.actor_pose(k);
    return held ? &*held : nullptr;
  };
  // The rest pose facing +x: the head stands over the root, the hands hang beside it, so nothing
  // reaches past 1.25 ft. Of the pose only the root and the head are asked for.
  EXPECT_EQ(w.reach(0, 1, 10.0f, pose_of), 1.25f);
  EXPECT_EQ(asked, body::pose::bones_of({0, 21}));
  const auto none = [](std::size_t, body::pose::Bones) -> const body::pose::WorldPose* { return nullptr; };
  EXPECT_EQ(w.reach(0, 1, 10.0f, none), 1.25f);
  // A pose whose head leans 2 ft forward (3 ft above the root at body scale 1.2) reaches past it by
  // half a foot along the lean.
  const auto leaning = [&](std::size_t k, body::pose::Bones bones) {
    asked = bones;
    held = w.actor_pose(k);
    held->bones[21].position[0] += 2.0f;
    return &*held;
  };
  EXPECT_FLOAT_EQ(w.reach(0, 1, 10.0f, leaning), 2.0f + 0.5f * 2.0f / std::sqrt(4.0f + 9.0f));
  EXPECT_EQ(w.reach(0, 1, 0.5f, leaning), 1.25f);  // the head point is not within the limit of j
  w.players[0].move_busy = true;
  EXPECT_EQ(w.reach(0, 1, 10.0f, leaning), 1.25f);
  w.players[0].move_busy = false;
  // What counts is the way his body turns (his heading), not where he faces this tick.
  w.players[0].facing = -kPi / 2;
  EXPECT_FLOAT_EQ(w.reach(0, 1, 10.0f, leaning), 2.0f + 0.5f * 2.0f / std::sqrt(4.0f + 9.0f));
  w.players[0].heading = -kPi / 2;
  asked.reset();
  EXPECT_EQ(w.reach(0, 1, 10.0f, leaning), 1.25f);
  EXPECT_FALSE(asked) << "a body turned away from j reaches the least without a pose";
}

// The reach asks for a pose exactly when reach_bones names its bones, and stays within the bound
// whatever the pose: standing, walking a clip that turns every bone, and as a stealer whose hands
// count too.
TEST(StandsTest, ReachAsksForTheBonesItNamesAndStaysWithinItsBound) {
  World w = posed_world({{0, 0, 0, kPi / 2}, {1, 1.0f, 0, 0}, {1, -1.0f, 0, 0}});
  std::optional<body::pose::WorldPose> held;
  std::optional<body::pose::Bones> asked;
  const auto pose_of = [&](std::size_t k, body::pose::Bones bones) {
    asked = bones;
    held = w.actor_pose(k);
    return held ? &*held : nullptr;
  };
  const auto check = [&](const char* name) {
    for (const auto& [i, j] : {std::pair<std::size_t, std::size_t>{0, 1}, {0, 2}, {1, 0}}) {
      asked.reset();
      const float r = w.reach(i, j, 10.0f, pose_of);
      EXPECT_EQ(asked.value_or(0), w.reach_bones(i, j)) << name << " " << i << " toward " << j;
      EXPECT_LE(r, w.reach_bound(i)) << name << " " << i << " toward " << j;
    }
  };
  check("standing");
  w.players[0].gait.clip = pose_fixture::kRamp;
  w.players[0].gait.phase = 4.5f;
  check("walking a turning clip");
  w.players[0].action = body::player::Stealing{};
  check("stealing");
  EXPECT_EQ(w.reach_bones(0, 1), body::pose::bones_of({0, 21, 19, 15}));
  EXPECT_EQ(w.reach_bones(0, 2), 0u);  // behind him
  EXPECT_GE(w.reach_bound(0), 1.25f);
}

}  // namespace
}  // namespace stands_test
}  // namespace kovo_sim

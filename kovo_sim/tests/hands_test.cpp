/*
 * Checks how a player's body state becomes what is shown and reported: his pose, the ball in his
 * hands, his hand shapes, state bits and motion. Small worlds come from a fixture, with clips or
 * without; the tests write actions, gait and ball state straight into them and query the result
 * without stepping the world. A pose is picked by precedence among trick, catch, stand and gait.
 * The held ball depends on that same clip, so held_offset is taken first and handed to place_held,
 * which moves the ball and may keep an anchor. An index past the players panics in most queries,
 * while the state bits and the motion answer with zeros.
 */
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/held.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace hands_test {
namespace {

using body::ClipAt;
using body_world_fixture::posed_world;
using body_world_fixture::world_of;

constexpr float kPi = angle::kPi;

// --- Placement -----------------------------------------------------------------------------------

TEST(ActorPoseTest, PlacementTurnsTheFacingIntoUnitsAndTheReachIntoScales) {
  // A turn has 1024 units and starts at -pi: 0 is halfway at 512 and pi / 2 is three quarters at
  // 768. The float just below pi would round to 1024, so it has to wrap to 0 for the units to stay
  // within one turn.
  struct Case {
    float facing;
    std::int32_t units;
  };
  for (const Case& c :
       std::vector<Case>{{-kPi, 0}, {0.0f, 512}, {kPi / 2, 768}, {std::nextafter(kPi, 0.0f), 0}}) {
    body::player::Player p(0, {1.0f, 2.0f}, c.facing);
    p.height = 0.5f;
    EXPECT_EQ(World::placement_of(p), (body::pose::Placement{1.0f, 0.5f, 2.0f, c.units})) << c.facing;
  }
  body::player::Player p;
  EXPECT_EQ(World::scales_of(p), (body::pose::Scales{1.2000002f, 1.2000002f, 1.0f}));
  // The reach alters the first scale until body_scales is set; from then on those three numbers
  // are returned as they are and the reach no longer counts.
  p.reach = 1.5694f * 3.0f;
  EXPECT_FLOAT_EQ(World::scales_of(p)[0], 0.7384615f);
  p.body_scales = body::pose::Scales{1.0f, 0.9f, 1.1f};
  EXPECT_EQ(World::scales_of(p), (body::pose::Scales{1.0f, 0.9f, 1.1f}));
}

TEST(ActorPoseTest, TheLocomotionCrossFadeWeighsBackFromItsCounter) {
  const auto poses = body_world_fixture::poses();
  // The blend weight is one over the counter: 6 gives 1/6 and 1 gives the full weight of 1. The
  // previous clip is passed first and the current one second, so swapping them would run the fade
  // the wrong way.
  for (const std::int32_t r : {1, 6}) {
    World w = posed_world({{0, 0, 0}});
    auto& g = w.players[0].gait;
    g.clip = pose_fixture::kRamp;
    g.phase = 4.0f;
    g.blend = r;
    g.previous = body::player::GaitChannel::Previous{pose_fixture::kRamp, 8.0f};
    const auto& p = w.players[0];
    const float weight = r == 1 ? 1.0f : 1.0f / 6.0f;
    EXPECT_EQ(w.actor_pose(0), poses.blend(body::pose::clip_arg(pose_fixture::kRamp, 8.0f, true),
                                           body::pose::clip_arg(pose_fixture::kRamp, 4.0f, true),
                                           World::scales_of(p), World::placement_of(p), weight))
        << r;
  }
}

TEST(ActorPoseTest, SourcesComeInOrder) {
  const auto poses = body_world_fixture::poses();
  World w = posed_world({{0, 0, 0}});
  // A reference, not a copy: the scales and placement in each expected pose follow the same player
  // whose action and stand are changed below.
  const auto& p = w.players[0];
  const auto pose_of = [&](std::uint16_t clip, float frame, bool looping = false) {
    return poses.pose(body::pose::clip_arg(clip, frame, looping), World::scales_of(p),
                      World::placement_of(p));
  };
  // A world built without clips has no pose to give, which is reported as an empty result and not
  // as an error.
  EXPECT_EQ(world_of({{0, 0, 0}}).actor_pose(0), std::nullopt);
  EXPECT_EQ(w.actor_pose(0), pose_of(body_world_fixture::kStanding, 0.0f, true));
  // A stand fading from its clip toward another.
  w.players[0].stand = body::player::Stand{};
  w.players[0].stand->run.record = pose_fixture::kRamp;
  w.players[0].stand->run.frame = 2.0f;
  // The span is 4 ticks long and stands at tick 1, and it leads to frame 6 of the ramp clip. That
  // gives the weight of 1/4 and the second clip expected below.
  w.players[0].stand->run.span = body::trick::Span{true, 4, 1, 0.0f, 6, pose_fixture::kRamp, 0};
  EXPECT_EQ(w.actor_pose(0), poses.blend(body::pose::clip_arg(pose_fixture::kRamp, 2.0f, false),
                                         body::pose::clip_arg(pose_fixture::kRamp, 6.0f, false),
                                         World::scales_of(p), World::placement_of(p), 0.25f));
  // A started catch shows over the stand's base clip once the action is not None.
  Catching c;
  c.player = 0;
  c.run.record = pose_fixture::kDribble;
  c.run.frame = 5.0f;
  w.catching = c;
  // The action has to be something other than None for the catch to show. A pump fake serves
  // because it brings no clip of its own that would come first.
  w.players[0].action = body::player::PumpFake{};
  EXPECT_EQ(w.actor_pose(0), pose_of(pose_fixture::kDribble, 5.0f));
  // A trick's own clip comes before the catch.
  body::player::Trick t;
  t.play.run.record = pose_fixture::kRamp;
  t.play.run.frame = 7.0f;
  w.players[0].action = t;
  EXPECT_EQ(w.actor_pose(0), pose_of(pose_fixture::kRamp, 7.0f));
  // Without the catch and a trick showing nothing, the channel is the base clip (hidden), so the
  // stand's fade shows.
  w.catching.reset();
  w.players[0].action = body::player::PumpFake{};
  // Both inputs are the same frame of the same clip, so the weight of 0 changes nothing visible;
  // what is tested is that the stand leads again once trick and catch are gone.
  EXPECT_EQ(w.actor_pose(0), poses.blend(body::pose::clip_arg(pose_fixture::kRamp, 6.0f, true),
                                         body::pose::clip_arg(pose_fixture::kRamp, 6.0f, true),
                                         World::scales_of(p), World::placement_of(p), 0.0f));
}

// --- Held ball -----------------------------------------------------------------------------------

TEST(HeldTest, TheHeldOffsetIsTurnedIntoTheHoldersFrame) {
  // Facing -pi is 0 units, so the first offset is plain subtraction in x and z: (2, 4) less (1, 2)
  // gives (1, 2). The height stays 0.5.
  World w = world_of({{0, 1.0f, 2.0f, -kPi}});
  EXPECT_EQ(w.held_offset(), std::nullopt);
  w.ball.state = ball::Held{0};
  w.ball.position = {2.0f, 0.5f, 4.0f};
  const auto o = w.held_offset();
  ASSERT_TRUE(o);
  EXPECT_EQ(o->first, 0u);
  EXPECT_EQ(o->second, (std::array<float, 3>{1.0f, 0.5f, 2.0f}));  // facing units 0: no turn
  w.players[0].facing = kPi / 2;                                   // units 768: three quarters of a turn
  // At 768 units the pair (x, z) becomes (z, -x), so (1, 2) turns into (2, -1). The height is no
  // part of the turn and can be compared exactly, while the other two pass through sine and cosine
  // and need a tolerance.
  const auto turned = w.held_offset()->second;
  EXPECT_NEAR(turned[0], 2.0f, 1e-5f);
  EXPECT_EQ(turned[1], 0.5f);
  EXPECT_NEAR(turned[2], -1.0f, 1e-5f);
}

TEST(HeldTest, PlacingWithoutAClipChangesNothing) {
  World bare = world_of({{0, 0, 0}});
  bare.ball.state = ball::Held{0};
  const World before_bare = bare;
  EXPECT_FALSE(bare.place_held(0, bare.held_offset()));
  EXPECT_EQ(bare, before_bare);
  World w = posed_world({{0, 0, 0}});
  w.ball.state = ball::Held{0};
  // An anchor is put in beforehand so that the comparison of whole worlds also shows that a
  // placement that fails does not clear it.
  w.held_anchor = HeldAnchor{0, {1.0f, 2.0f, 3.0f}, 0x4};
  body::player::Trick t;  // shows no clip
  w.players[0].action = t;
  const World before = w;
  EXPECT_FALSE(w.place_held(0, w.held_offset()));
  EXPECT_EQ(w, before);
  // An index past the players is a caller's mistake and panics, unlike a player who merely shows
  // no clip, for whom the answer is false.
  EXPECT_THROW((void)w.place_held(1, std::nullopt), kovo_base::Panic);
}

TEST(HeldTest, ADribbleReportsOneBouncePerFall) {
  World w = posed_world({{0, 0, 0}});
  w.ball.state = ball::Held{0};
  w.players[0].gait.clip = pose_fixture::kDribble;
  std::size_t dribbles = 0;
  std::vector<std::size_t> report_frames;
  for (int step = 0; step < 60; ++step) {
    // Events pile up in the world, so they are cleared before each placement; otherwise one bounce
    // would be counted again on later steps.
    w.events.clear();
    // Half a frame per step over 60 steps covers 30 frames, two and a half rounds of the clip. The
    // ball is placed at each step because a fall is spread over several of them and must still
    // give one report.
    w.players[0].gait.phase = static_cast<float>(step) * 0.5f;
    ASSERT_TRUE(w.place_held(0, w.held_offset())) << step;
    for (const Event& e : w.events) {
      if (std::holds_alternative<event::Dribble>(e)) {
        ++dribbles;
        EXPECT_EQ(std::get<event::Dribble>(e).holder, 0u);
      }
    }
  }
  // Thirty frames from the rise after a bounce: two whole falls of the twelve-frame clip.
  EXPECT_EQ(dribbles, 2u);
  EXPECT_EQ(w.players[0].gait.side, 1);
}

TEST(HeldTest, DuringAFadeInTheBallFollowsTheAnchorUntilTheFadeEnds) {
  World w = posed_world({{0, 0, 0, -kPi}});
  w.ball.state = ball::Held{0};
  w.ball.position = {0.5f, 3.0f, 0.25f};
  body::player::Trick t;
  t.play.run.record = pose_fixture::kStand;
  t.play.run.span = body::trick::Span{true, 4, 1, 0.0f, 0, pose_fixture::kRamp, 0};
  t.play.from = ClipAt{pose_fixture::kStand, 0.0f};
  w.players[0].action = t;
  // Each call works on its own copy of the world, so no anchor or ball position carries over from
  // one counter value to another.
  auto at = [&](std::uint16_t counter, bool with_offset) {
    World copy = w;
    copy.players[0].action.get_if<body::player::Trick>()->play.run.span->counter = counter;
    const auto offset = with_offset ? copy.held_offset() : std::nullopt;
    EXPECT_TRUE(copy.place_held(0, offset));
    return copy;
  };
  // Without an offset of his own there is no anchor: the ball is at the hand.
  const World free1 = at(1, false);
  EXPECT_FALSE(free1.held_anchor);
  const World held1 = at(1, true);
  ASSERT_TRUE(held1.held_anchor);
  // The holder stands at the origin with a facing of 0 units, so the anchor in his frame has the
  // same numbers as the ball's position in the world.
  EXPECT_EQ(held1.held_anchor->point, (std::array<float, 3>{0.5f, 3.0f, 0.25f}));
  for (std::size_t k = 0; k < 3; ++k) {
    // At tick 1 of 4 a quarter of the way is done: three quarters of the anchor and one quarter of
    // the hand. The hand's position comes from the run without an offset, where nothing holds the
    // ball back.
    EXPECT_EQ(held1.ball.position[k], w.ball.position[k] * 0.75f + free1.ball.position[k] * 0.25f) << k;
  }
  // Later ticks of the fade keep the anchor; its last tick puts the ball in the hand.
  World later = held1;
  // The ball is put back to its start, so its final place can't be left over from the earlier
  // tick. No offset is passed either: the stored anchor alone carries the fade on, and at tick 4
  // of 4 its share has dropped to nothing.
  later.ball.position = w.ball.position;
  later.players[0].action.get_if<body::player::Trick>()->play.run.span->counter = 4;
  ASSERT_TRUE(later.place_held(0, std::nullopt));
  EXPECT_TRUE(later.held_anchor);
  EXPECT_EQ(later.ball.position, at(4, false).ball.position);
  // Without the old anchor a later tick has none.
  EXPECT_FALSE(at(3, false).held_anchor);
}

// --- Hands, bits and motion -----------------------------------------------------------------------

struct HandCase {
  std::string name;
  std::uint16_t clip;
  std::uint32_t state;
  bool holding;
  std::uint8_t side;
  // The expected pair, in the order hand_shapes returns it. At rest it is 3 and 9, and a set hand
  // bit raises one of the two by 1.
  std::pair<std::uint8_t, std::uint8_t> shapes;
};

class HandShapeTest : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandShapeTest, FollowTheClipsHandBits) {
  const HandCase& c = GetParam();
  auto b = body_world_fixture::builder();
  auto clip = pose_fixture::stand_clip();
  // The clip gets a single state word, so the hand bits don't depend on the gait's phase.
  clip.states = {c.state};
  b.play(c.clip, b.add(clip));
  World w = posed_world({{0, 0, 0}}, b.build());
  w.players[0].gait.clip = c.clip;
  w.players[0].gait.side = c.side;
  if (c.holding) w.ball.state = ball::Held{0};
  EXPECT_EQ(w.hand_shapes(0), c.shapes);
}

// Bit 0x4 raises the first number and 0x8 the second, but clips 996 and 997 swap them. With both
// bits and the ball held, 996 gives just one raised hand where 958 gives two. Clips 39, 650, 652
// and 957 give 0 and 6 whatever their bits, as does clip 64 while he holds the ball; 957 and 958
// mark the edge of one such range.
INSTANTIATE_TEST_SUITE_P(Clips, HandShapeTest,
                         ::testing::Values(HandCase{"Relaxed", 100, 0, false, 2, {3, 9}},
                                           HandCase{"Hand2", 100, 0x4, false, 2, {4, 9}},
                                           HandCase{"Hand1", 100, 0x8, false, 2, {3, 10}},
                                           HandCase{"Both", 100, 0xC, false, 2, {4, 10}},
                                           HandCase{"WideHand2", 996, 0x4, false, 2, {3, 10}},
                                           HandCase{"WideHand1", 997, 0x8, true, 2, {4, 9}},
                                           HandCase{"WideBoth", 996, 0xC, true, 1, {4, 9}},
                                           HandCase{"Low", 39, 0xC, false, 2, {0, 6}},
                                           HandCase{"Clip957", 957, 0, false, 2, {0, 6}},
                                           HandCase{"HighClipsKeepThePair", 958, 0xC, true, 1, {4, 10}},
                                           HandCase{"HoldingHand1", 100, 0x4, true, 1, {4, 9}},
                                           HandCase{"HoldingHand2", 100, 0x8, true, 2, {3, 10}},
                                           HandCase{"Clip650", 650, 0xC, false, 2, {0, 6}},
                                           HandCase{"Clip652", 652, 0, false, 2, {0, 6}},
                                           HandCase{"Clip64WhileHolding", 64, 0, true, 1, {0, 6}}),
                         [](const auto& info) { return info.param.name; });

TEST(HandsTest, BusyHandsAndTheRimHang) {
  World w = posed_world({{0, 0, 0}, {1, 2, 0}});
  w.players[0].move_busy = true;
  EXPECT_EQ(w.hand_shapes(0), (std::pair<std::uint8_t, std::uint8_t>{5, 11}));
  w.players[0].move_busy = false;
  // A pass released to him makes his hands busy and sets the receiving bit; a ball that is not in
  // a pass does neither, whatever its pass record says.
  w.ball.pass = ball::PassFlight{};
  // The pass record stays in place through the next checks and just the ball's state changes,
  // which separates the two conditions: a leftover record with a loose ball must not count.
  w.ball.pass->receiver = 0;
  w.ball.state = ball::Loose{};
  EXPECT_EQ(w.hand_shapes(0), (std::pair<std::uint8_t, std::uint8_t>{3, 9}));
  EXPECT_EQ(w.actor_state_bits(0) & 0x200, 0u);
  w.ball.state = ball::Pass{};
  EXPECT_EQ(w.hand_shapes(0), (std::pair<std::uint8_t, std::uint8_t>{5, 11}));
  EXPECT_EQ(w.actor_state_bits(0), 0x200u);
  EXPECT_EQ(w.actor_state_bits(1), 0u);
  // A catcher still waiting for the ball is not receiving.
  Catching c;
  c.player = 0;
  // This flag marks the catch as still waiting. The ball is still in a pass to him, so the flag
  // alone takes the 0x200 bit away.
  c.flags[0] = true;
  w.catching = c;
  EXPECT_EQ(w.actor_state_bits(0), 0u);
  // Hanging on the rim in clip 847: the hand bits do not count.
  auto b = body_world_fixture::builder();
  auto clip = pose_fixture::stand_clip();
  clip.states = {0xC};
  b.play(847, b.add(clip));
  World hang = posed_world({{0, 0, 0}}, b.build());
  body::player::Dunking dunk;
  dunk.row = 200;  // no row: no script replaces the base clip
  dunk.hang = true;
  hang.players[0].action = dunk;
  hang.players[0].gait.clip = 847;
  EXPECT_EQ(hang.hand_shapes(0), (std::pair<std::uint8_t, std::uint8_t>{4, 10}));
  // The hang flag by itself is not enough: the clip's two hand bits count until this bit of the
  // flight word is set as well, and then the hands fall back to rest.
  hang.players[0].flight.word = 0x40000;
  EXPECT_EQ(hang.hand_shapes(0), (std::pair<std::uint8_t, std::uint8_t>{3, 9}));
}

TEST(HandsTest, StateBitsByAction) {
  World w = world_of({{0, 0, 0}});
  struct Case {
    body::player::Action action;
    std::uint32_t bits;
  };
  body::player::Dunking dunk;
  body::player::Dunking layup_dunk;
  layup_dunk.layup = true;
  body::player::Trick clear_out;
  // Script 75 is the exception among tricks: it reports no bits, where a plain trick reports
  // 0x400.
  clear_out.id.script = 75;
  body::player::Stealing steal;
  steal.swipe = body::swipe::Swipe{};
  steal.swipe->script = 3;
  // A dunk marked as a layup reports the same 0x2008 as a real layup and drops the dunk's 0x80. A
  // steal carries its swipe's script number in the bits from 16 up, so script 3 gives 0x30000.
  const std::vector<Case> cases{{body::player::Shooting{}, 0x8},
                                {dunk, 0x80},
                                {layup_dunk, 0x2008},
                                {body::player::Layup{}, 0x2008},
                                {body::player::Passing{}, 0x10},
                                {body::player::ReboundJump{}, 0x100},
                                {body::player::Trick{}, 0x400},
                                {clear_out, 0},
                                {body::player::Jumping{}, 0x1000},
                                {steal, 0x30000},
                                {body::player::Action{}, 0}};
  for (std::size_t k = 0; k < cases.size(); ++k) {
    w.players[0].action = cases[k].action;
    EXPECT_EQ(w.actor_state_bits(0), cases[k].bits) << k;
  }
  EXPECT_EQ(w.actor_state_bits(1), 0u);
  // A dunk on a leap row (move 94, whose leap tops out at its tick 7) until its leap ends.
  World leaping = posed_world({{0, 0, 0}}, body_world_fixture::poses(),
                              step_fixture::tables({{{body::steps::Table::Move, 94},
                                                     {step_fixture::sweep(10, 7), step_fixture::mark(0x80),
                                                      step_fixture::sweep(20, 5), step_fixture::end()}}}));
  // The tick at the top of the leap still belongs to it: 7 adds 0x8000 to the dunk's 0x80, and 8
  // no longer does.
  for (const auto& [tick, bits] :
       std::vector<std::pair<std::uint16_t, std::uint32_t>>{{7, 0x8080}, {8, 0x80}}) {
    dunk.row = 94;
    dunk.tick = tick;
    leaping.players[0].action = dunk;
    EXPECT_EQ(leaping.actor_state_bits(0), bits) << tick;
  }
  // Holding the ball in action None while his catch hold runs.
  w.players[0].action = body::player::Action{};
  w.ball.state = ball::Held{0};
  w.tick = 5;
  // The hold runs up to tick 6 but does not include it, so at tick 5 the bit is set and at tick 6
  // it is gone. The action must be None and the ball in his hands.
  w.catch_ = CatchRecord{0, 6, 0, 0, 0};
  EXPECT_EQ(w.actor_state_bits(0), 0x200u);
  w.tick = 6;
  EXPECT_EQ(w.actor_state_bits(0), 0u);
}

TEST(BodyQueriesTest, AnIndexPastThePlayersStopsEveryQueryButTheCamerasTwo) {
  World w = posed_world({{0, 0, 0}, {1, 2, 0}});
  // With two players, 2 is the first index out of range, so a bounds check that is off by one
  // would show here.
  const std::size_t past = 2;
  const auto none = [](std::size_t, body::pose::Bones) -> const body::pose::WorldPose* { return nullptr; };
  const std::vector<std::pair<std::string, std::function<void(World&)>>> queries{
      {"channel", [&](World& v) { (void)v.channel(past); }},
      {"begin_script", [&](World& v) { v.begin_script(past, 1); }},
      {"move_steps", [&](World& v) { (void)v.move_steps(past, 0xFFFF); }},
      {"channel_row", [&](World& v) { (void)v.channel_row(past); }},
      {"shown_state", [&](World& v) { (void)v.shown_state(past); }},
      {"actor_pose", [&](World& v) { (void)v.actor_pose(past); }},
      {"place_held", [&](World& v) { (void)v.place_held(past, std::nullopt); }},
      {"hand_shapes", [&](World& v) { (void)v.hand_shapes(past); }},
      {"dunk_on", [&](World& v) { (void)v.dunk_on(past, false); }},
      {"in_cone", [&](World& v) { (void)v.in_cone(0, past, 0); }},
      {"start_stand", [&](World& v) { v.start_stand(past, 4); }},
      {"release_box_out", [&](World& v) { v.release_box_out(past); }},
      {"gait_frame", [&](World& v) { (void)v.gait_frame(past); }},
      {"place", [&](World& v) { (void)v.place(past); }},
      {"wanted_facing",
       [&](World& v) {
         (void)v.wanted_facing(past, {0, 0});
       }},
      {"locomotion_held",
       [&](World& v) {
         (void)v.locomotion_held(past, {0, 0});
       }},
      {"stand_pose", [&](World& v) { (void)v.stand_pose(past); }},
      {"reach", [&](World& v) { (void)v.reach(0, past, 1.0f, none); }},
      {"plant_point", [&](World& v) { (void)v.plant_point(past, 0, body::pose::WorldPose{}, false, 0, 0); }},
      {"top_bone", [&](World& v) { (void)v.top_bone(past); }},
      {"guard_of", [&](World& v) { (void)v.guard_of(past); }},
      {"nearest_opponent", [&](World& v) { (void)v.nearest_opponent(past); }},
      {"holder_defender", [&](World& v) { (void)v.holder_defender(past); }},
  };
  for (const auto& [name, query] : queries) {
    // Each query gets its own copy, since some of them change the world and a panic could leave it
    // half changed for the next.
    World copy = w;
    EXPECT_THROW(query(copy), kovo_base::Panic) << name;
  }
  // These two answer with zeros for an index without a player, so their callers may ask without
  // checking first.
  EXPECT_EQ(w.actor_state_bits(past), 0u);
  EXPECT_EQ(w.actor_motion(past), (std::array<float, 3>{}));
}

TEST(HandsTest, MotionIsTheFlightsOrTheTravelsPerTick) {
  World w = world_of({{0, 0, 0}});
  EXPECT_EQ(w.actor_motion(3), (std::array<float, 3>{}));
  auto& p = w.players[0];
  p.course = 0.0f;
  p.speed = 6.0f;
  // The speed is per second and the motion per tick, so it is multiplied by a sixtieth: 6 ft a
  // second becomes about 0.1 ft. Course 0 points along z.
  EXPECT_EQ(w.actor_motion(0), (std::array<float, 3>{0.0f, 0.0f, 6.0f * 0.016666668f}));
  // The flight's velocity is returned as it is, without the factor of a sixtieth, so it is already
  // per tick. It stays set to the end of the test: the pass on row 85 goes back to the travel, and
  // the trick gives zeros although both speeds are still there.
  p.flight.velocity = {0.1f, 0.2f, 0.3f};
  p.action = body::player::Shooting{};
  EXPECT_EQ(w.actor_motion(0), (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
  body::player::Passing pass_out;
  pass_out.row = 85;
  p.action = pass_out;
  EXPECT_EQ(w.actor_motion(0), (std::array<float, 3>{0.0f, 0.0f, 6.0f * 0.016666668f}));
  p.action = body::player::Trick{};
  EXPECT_EQ(w.actor_motion(0), (std::array<float, 3>{}));
}

}  // namespace
}  // namespace hands_test
}  // namespace kovo_sim

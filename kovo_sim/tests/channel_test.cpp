/*
 * Checks which clip, frame and cross-fade a player shows on a given tick, and what is recorded
 * when he begins a new move. Each test builds a small world, with poses and hand-made step tables
 * where it needs them, writes player and catch state straight into it, and then asks `channel`
 * what shows. The answer is worked out from the state at the time of the call, so the tests change
 * a tick, flag or entry between calls and ask again. Several tests turn on the start entry, which
 * counts only when its script number equals that of the move being shown.
 */
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/body/rebound.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace channel_test {
namespace {

using body::ClipAt;
using body::ClipRef;
using body::steps::Table;
using body_world_fixture::posed_world;
using body_world_fixture::world_of;
namespace sf = step_fixture;

// A run showing `clip` at `frame`.
body::trick::Run showing(std::uint16_t clip, float frame) {
  body::trick::Run run;
  run.record = clip;
  run.frame = frame;
  return run;
}

// The start pose is the stand clip at frame 0, which none of the tests use as the shown clip, so a
// result taken from `from` instead of the run would stand out.
body::player::Trick trick_showing(std::uint16_t clip, float frame) {
  body::player::Trick t;
  t.play.run = showing(clip, frame);
  t.play.from = ClipAt{pose_fixture::kStand, 0.0f};
  return t;
}

// `world_of` supplies no poses, and even a player in the middle of a trick then shows nothing and
// has state 0.
TEST(ChannelTest, WithoutPosesThereIsNoChannelAndNoState) {
  World w = world_of({{0, 0, 0}, {1, 1, 0}});
  w.players[0].action = trick_showing(pose_fixture::kRamp, 3.0f);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(w.channel(i), std::nullopt);
    EXPECT_EQ(w.shown_state(i), 0u);
  }
  // Two players make index 2 the first one out of range. That is a panic, not the empty result a
  // valid player gets when there are no poses.
  EXPECT_THROW((void)w.channel(2), kovo_base::Panic);
  EXPECT_THROW((void)w.shown_state(2), kovo_base::Panic);
}

// The weight is (7 - counter) / 6, so it falls as the counter climbs: 1 gives 1, 3 gives 4/6, 6
// gives 1/6. Counters 0 and 7 lie on either side of the range and mean no fade at all.
TEST(ChannelTest, TheBaseClipCarriesTheLocomotionFade) {
  struct Case {
    std::int32_t counter;
    std::optional<float> weight;
  };
  for (const Case& c : std::vector<Case>{
           {0, std::nullopt}, {1, 1.0f}, {3, 4.0f / 6.0f}, {6, 1.0f / 6.0f}, {7, std::nullopt}}) {
    World w = posed_world({{0, 0, 0}});
    auto& g = w.players[0].gait;
    g.clip = pose_fixture::kRamp;
    g.phase = 4.5f;
    g.blend = c.counter;
    g.previous = body::player::GaitChannel::Previous{pose_fixture::kDribble, 2.0f};
    const auto ch = w.channel(0);
    ASSERT_TRUE(ch);
    EXPECT_TRUE(ch->gait);
    EXPECT_EQ(ch->clip, std::optional<std::uint16_t>(pose_fixture::kRamp));
    EXPECT_EQ(ch->frame, 4.5f);
    if (c.weight) {
      EXPECT_EQ(ch->fading, 1u) << c.counter;
      EXPECT_EQ(ch->weight, *c.weight) << c.counter;
      EXPECT_EQ(ch->from, (ClipRef{ClipAt{pose_fixture::kDribble, 2.0f}}));
      // The fade carries the raw counter out of 6, so here it rises while the weight falls. In the
      // rebound jump below both rise together.
      EXPECT_EQ(ch->fade, (body::channel::Fade{static_cast<std::uint16_t>(c.counter), 6}));
    } else {
      EXPECT_EQ(ch->fading, 0u) << c.counter;
      EXPECT_EQ(ch->fade, std::nullopt);
    }
  }
}

// `gait_frame` and `channel_row` are checked side by side because they fall back differently: the
// hand clips change only the row, and a fade without a clip sends them to different clips.
TEST(ChannelTest, TheBaseClipIsTheStandsFadeOrClipElseTheLocomotionClip) {
  World w = posed_world({{0, 0, 0}});
  w.players[0].gait.clip = 88;
  w.players[0].gait.phase = 2.0f;
  EXPECT_EQ(w.gait_frame(0), (std::pair<float, std::uint16_t>{2.0f, 88}));
  EXPECT_EQ(w.channel_row(0), 88);
  // While holding, the row comes from the pair of hand clips and no longer from `clip`; `side`
  // then picks which of the two.
  w.players[0].gait.holding = 1;
  w.players[0].gait.clips = {90, 91};
  EXPECT_EQ(w.channel_row(0), 91);  // ball hand 2 takes the second hand clip
  w.players[0].gait.side = 1;
  EXPECT_EQ(w.channel_row(0), 90);
  w.players[0].stand = body::player::Stand{};
  // A stand whose run has no clip yet does not hide the locomotion clip. The player is still
  // holding here, yet the answer is 88 and not a hand clip.
  EXPECT_EQ(w.gait_frame(0), (std::pair<float, std::uint16_t>{2.0f, 88}));
  w.players[0].stand->run = showing(120, 5.0f);
  EXPECT_EQ(w.gait_frame(0), (std::pair<float, std::uint16_t>{5.0f, 120}));
  EXPECT_EQ(w.channel_row(0), 120);
  // While the span is there, its own frame 9 and clip 121 take the place of the run's frame 5 and
  // clip 120.
  w.players[0].stand->run.span = body::trick::Span{true, 4, 2, 0.0f, 9, std::uint16_t{121}, 0};
  EXPECT_EQ(w.gait_frame(0), (std::pair<float, std::uint16_t>{9.0f, 121}));
  EXPECT_EQ(w.channel_row(0), 121);
  // A fade without a clip of its own shows the locomotion clip.
  w.players[0].stand->run.span->to_record.reset();
  EXPECT_EQ(w.gait_frame(0), (std::pair<float, std::uint16_t>{2.0f, 88}));
  // Without the span's clip the row goes back to the stand's own 120, while `gait_frame` goes all
  // the way back to locomotion.
  EXPECT_EQ(w.channel_row(0), 120);
}

TEST(ChannelTest, SourcesComeInOrderTrickOverCatchOverScriptOverBase) {
  auto tables =
      sf::tables({{{Table::JumpShot, 0}, {sf::blend(pose_fixture::kRamp, 6, 0), sf::sweep(6, 200)}},
                  {{Table::Catch, 0}, {sf::blend(pose_fixture::kDribble, 8, 0), sf::loop(11, 100.0f)}}});
  World w = posed_world({{0, 0, 0}}, body_world_fixture::poses(), tables);
  // Trick and catch are both live here, with different clips and frames, so the result shows which
  // one wins.
  w.players[0].action = trick_showing(pose_fixture::kRamp, 3.0f);
  Catching c;
  c.player = 0;
  c.run = showing(pose_fixture::kDribble, 4.0f);
  w.catching = c;
  EXPECT_EQ(w.channel(0)->clip, std::optional<std::uint16_t>(pose_fixture::kRamp));
  EXPECT_EQ(w.channel(0)->frame, 3.0f);
  EXPECT_EQ(w.shown_state(0), 1u << 3);
  // Starting the shot replaces the trick as the player's action. The next line relies on that,
  // since it dereferences the `Shooting` pointer unchecked.
  w.players[0].start_shot(0, {30.0f, 0.0f}, 0, false, 0);
  w.players[0].action.get_if<body::player::Shooting>()->tick = 3;
  EXPECT_EQ(w.channel(0)->clip, std::optional<std::uint16_t>(pose_fixture::kDribble));
  EXPECT_EQ(w.channel(0)->frame, 4.0f);
  // A catch still waiting for the ball does not show.
  w.catching->flags[0] = true;
  // With the catch held back the shot script shows through, at frame 6 where its blend and sweep
  // start, and it is not marked as gait.
  EXPECT_EQ(w.channel(0)->clip, std::optional<std::uint16_t>(pose_fixture::kRamp));
  EXPECT_EQ(w.channel(0)->frame, 6.0f);
  EXPECT_FALSE(w.channel(0)->gait);
  w.catching.reset();
  // The shot has to go as well as the catch run, so that the hold is the one source left above the
  // base clip.
  w.players[0].action = body::player::Action{};
  // A catch hold replays its row from the hold's start.
  w.tick = 10;
  w.catch_ = CatchRecord{0, 20, 0, 0, 9};
  EXPECT_EQ(w.channel(0)->clip, std::optional<std::uint16_t>(pose_fixture::kDribble));
  // The record's 20 is the first tick on which the hold no longer shows, so tick 20 itself is back
  // on the base clip.
  w.tick = 20;
  EXPECT_TRUE(w.channel(0)->gait);
}

// The weight is (tick + 1) / 4: tick 0 gives 0.25, tick 2 gives 0.75 and tick 3 gives 1. Tick 3
// still counts as fading though its weight is full; from tick 4 there is no fade.
TEST(ChannelTest, AReboundJumpShowsItsClockFadingFromItsStartForFourTicks) {
  World w = posed_world({{0, 0, 0}});
  body::player::ReboundJump jump;
  jump.script = 2;
  jump.branch = true;
  jump.from = ClipAt{50, 3.0f};
  // `branch` set to true selects the second of the script's clips.
  const std::uint16_t clip = body::rebound::script(2).clips[1];
  for (const std::uint16_t tick : {0, 2, 3, 4, 9}) {
    jump.tick = tick;
    // The jump is copied into the action, so its tick must be set before this line on each pass.
    w.players[0].action = jump;
    const auto clock = World::rebound_clock(w.players, 0);
    ASSERT_TRUE(clock);
    const auto ch = w.channel(0);
    ASSERT_TRUE(ch) << tick;
    EXPECT_FALSE(ch->gait);
    EXPECT_EQ(ch->clip, std::optional<std::uint16_t>(clip));
    EXPECT_EQ(ch->frame, clock->frame);
    if (tick <= 3) {
      EXPECT_EQ(ch->fading, 1u) << tick;
      EXPECT_EQ(ch->weight, static_cast<float>(tick + 1) * 0.25f);
      EXPECT_EQ(ch->from, (ClipRef{ClipAt{50, 3.0f}}));
      EXPECT_EQ(ch->fade, (body::channel::Fade{static_cast<std::uint16_t>(tick + 1), 4}));
    } else {
      EXPECT_EQ(ch->fading, 0u) << tick;
      EXPECT_EQ(ch->fade, std::nullopt);
    }
  }
}

TEST(ChannelTest, ACatchHoldTakesTheEntryOnlyWhenItWasBegunForTheCatchingMove) {
  // The catch row fades in over four ticks into the dribble clip, the ramp when played mirrored.
  auto tables =
      sf::tables({{{Table::Catch, 5},
                   {sf::blend(pose_fixture::kDribble, 0, 4, pose_fixture::kRamp), sf::loop(11, 1.0f)}}});
  World w = posed_world({{0, 0, 0}}, body_world_fixture::poses(), tables);
  w.tick = 10;
  w.catch_ = CatchRecord{0, 20, 5, 0, 9};
  // Row 5 is the row named in the catch record above. An entry belongs to this hold only if it
  // carries this script number.
  const std::uint32_t script = body::timing::catch_row_at(5).script;
  const ClipRef base = ClipAt{body_world_fixture::kStanding, 0.0f};
  struct Case {
    std::optional<body::player::ChannelStart> entry;
    std::uint16_t clip;
    ClipRef from;
  };
  // The entry supplies two things, the mirror flag (its last value) and the pose to fade from. A
  // matching entry without a pose still mirrors, giving the ramp, but fades from the base clip.
  // With a wrong script number or no entry, both are dropped.
  const std::vector<Case> cases{
      {body::player::ChannelStart{ClipAt{50, 1.0f}, script, 0, 1}, pose_fixture::kRamp, ClipAt{50, 1.0f}},
      {body::player::ChannelStart{std::nullopt, script, 0, 1}, pose_fixture::kRamp, base},
      {body::player::ChannelStart{ClipAt{50, 1.0f}, script + 1, 0, 1}, pose_fixture::kDribble, base},
      {std::nullopt, pose_fixture::kDribble, base},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    w.players[0].channel_start = cases[k].entry;
    const auto ch = w.channel(0);
    ASSERT_TRUE(ch) << k;
    EXPECT_EQ(ch->fading, 1u) << k;
    EXPECT_EQ(ch->clip, std::optional<std::uint16_t>(cases[k].clip)) << k;
    EXPECT_EQ(ch->from, cases[k].from) << k;
  }
}

TEST(ChannelTest, AReplayNeverRunsPastSixHundredFrames) {
  // One frame per tick around a loop of 200 frames.
  auto tables =
      sf::tables({{{Table::JumpShot, 0}, {sf::blend(pose_fixture::kRamp, 0, 0), sf::loop(200, 1.0f)}}});
  World w = posed_world({{0, 0, 0}}, body_world_fixture::poses(), tables);
  w.players[0].start_shot(0, {30.0f, 0.0f}, 0, false, 0);
  // Each call moves the same shot to another tick, so the order of the calls does not matter.
  auto frame_at = [&](std::uint16_t tick) {
    w.players[0].action.get_if<body::player::Shooting>()->tick = tick;
    return w.channel(0)->frame;
  };
  const float at600 = frame_at(600);
  // This is the check that shows the cap. Tick 5000 is 4400 frames past 600, exactly 22 loops of
  // 200, so it would match by wrapping alone, whereas 601 would be one frame further on.
  EXPECT_EQ(frame_at(601), at600);
  EXPECT_EQ(frame_at(5000), at600);
  // The frame still moves just before the cap, which rules out a replay that simply stands still.
  EXPECT_NE(frame_at(599), at600);
}

TEST(ChannelTest, AFollowOnShotFadesFromTheHookShotsStepsNotTheirRepeats) {
  const std::uint32_t hook = body::timing::shot_row(8).script;
  // Rows 8 and 24 must share a script for the test to mean anything. The tables give them clips 30
  // and 31, so the clip faded from tells which row's steps were used.
  ASSERT_EQ(body::timing::shot_row(24).script, hook);
  auto tables =
      sf::tables({{{Table::JumpShot, 8}, {sf::blend(30, 5, 0), sf::sweep(5, 200)}},
                  {{Table::JumpShot, 24}, {sf::blend(31, 5, 0), sf::sweep(5, 200)}},
                  {{Table::FadeFake, 0}, {sf::blend(pose_fixture::kRamp, 2, 4), sf::sweep(2, 200)}}});
  World w = posed_world({{0, 0, 0}}, body_world_fixture::poses(), tables);
  // This entry matches the hook's script, yet clip 50 must not be the source: the follow-on shot
  // fades from the pose its lead-in reached.
  w.players[0].channel_start = body::player::ChannelStart{ClipAt{50, 1.0f}, hook, 0, 0};
  w.players[0].start_shot(0, {30.0f, 0.0f}, 0, true, 15);
  auto& shot = *w.players[0].action.get_if<body::player::Shooting>();
  shot.check = 3;  // the fake's lead-in: three frames of the hook shot
  // Tick 5 is two ticks past the lead-in of 3, still inside the fake's four-tick fade.
  shot.tick = 5;
  const auto ch = w.channel(0);
  ASSERT_TRUE(ch);
  EXPECT_EQ(ch->from, (ClipRef{ClipAt{30, 5.0f}}));
  EXPECT_EQ(ch->fading, 1u);
  EXPECT_EQ(ch->clip, std::optional<std::uint16_t>(pose_fixture::kRamp));
  // `move_steps` must agree with `channel` on the pose faded from.
  const auto m = w.move_steps(0, 0xFFFF);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->from, (ClipRef{ClipAt{30, 5.0f}}));
}

TEST(ChannelTest, AScriptFadesFromItsEntryOnlyWhenTheEntryWasBegunForIt) {
  auto tables =
      sf::tables({{{Table::JumpShot, 0}, {sf::blend(pose_fixture::kRamp, 2, 4), sf::sweep(2, 200)}}});
  World w = posed_world({{0, 0, 0}}, body_world_fixture::poses(), tables);
  w.players[0].start_shot(0, {30.0f, 0.0f}, 0, false, 0);
  // Tick 2 falls inside the four-tick fade, so there is a source pose to compare.
  w.players[0].action.get_if<body::player::Shooting>()->tick = 2;
  const std::uint32_t script = body::timing::shot_row(0).script;
  w.players[0].channel_start = body::player::ChannelStart{ClipAt{50, 1.0f}, script, 0, 0};
  EXPECT_EQ(w.channel(0)->from, (ClipRef{ClipAt{50, 1.0f}}));
  w.players[0].channel_start->script = script + 1;
  EXPECT_EQ(w.channel(0)->from, (ClipRef{ClipAt{body_world_fixture::kStanding, 0.0f}}));
}

// Player 0 boxes out player 1.
World boxing(float z) {
  // The link is held on both sides: the boxer's slot 0 names player 1, and the boxed player's slot
  // 1 names player 0. Flags 0 and 3 mark the two roles, and tests that end the box-out expect both
  // sides cleared.
  World w = posed_world({{0, 0, z}, {1, 1, 0}});
  w.players[0].body_flags[0] = 1;
  w.players[0].box_out[0] = 1;
  w.players[1].body_flags[3] = 1;
  w.players[1].box_out[1] = 0;
  return w;
}

TEST(ChannelTest, BeginScriptEndsTheBoxOutAndRecordsThePoseShown) {
  World w = boxing(-1.0f);
  w.begin_script(0, 0x1234);
  // The player who begins the script does not get this stand; his partner does. Here the boxer
  // begins, so the boxed player gets stand 4.
  EXPECT_EQ(w.players[1].stand->script, 4);
  EXPECT_FALSE(w.players[0].box_out[0]);
  EXPECT_FALSE(w.players[1].box_out[1]);
  EXPECT_EQ(w.players[0].channel_start,
            (body::player::ChannelStart{ClipAt{body_world_fixture::kStanding, 0.0f}, 0x1234, 1, 1}));
  // A boxed player beginning a move puts his boxer into his stand.
  World boxed = boxing(0.0f);
  boxed.begin_script(1, 0x99);
  EXPECT_EQ(boxed.players[0].stand->script, 8);
  // The boxed player goes into his own move, so he gets no stand himself.
  EXPECT_FALSE(boxed.players[1].stand);
  EXPECT_FALSE(boxed.players[0].box_out[0]);
  EXPECT_FALSE(boxed.players[1].box_out[1]);
  EXPECT_EQ(boxed.players[1].body_flags[3], 0);
  EXPECT_EQ(boxed.players[1].channel_start->script, 0x99u);
  // Without poses he showed nothing: an entry without a pose.
  World bare = world_of({{0, 0, 1.0f}});
  bare.players[0].gait.side = 1;
  bare.begin_script(0, 7);
  EXPECT_EQ(bare.players[0].channel_start, (body::player::ChannelStart{std::nullopt, 7, 0, 0}));
}

// With the top bit set, the limit is the shot's tick less one, plus the ticks until he lands. At
// tick 10 that is 9 + 1 on the floor and 9 + 24 from a height of 3.
TEST(ChannelTest, MoveStepsRunsUntilHeLandsWithTheTopBitOfTheLimit) {
  auto tables =
      sf::tables({{{Table::JumpShot, 0}, {sf::blend(pose_fixture::kRamp, 0, 0), sf::loop(200, 1.0f)}}});
  World w = posed_world({{0, 0, 0}}, body_world_fixture::poses(), tables);
  // No move is running yet, so there are no steps to report.
  EXPECT_EQ(w.move_steps(0, 0x8000), std::nullopt);
  w.players[0].start_shot(0, {30.0f, 0.0f}, 0, false, 0);
  // With no velocity, the landing time in this test varies with height alone.
  w.players[0].flight.velocity = {};
  auto& shot = *w.players[0].action.get_if<body::player::Shooting>();
  shot.tick = 10;
  EXPECT_EQ(w.move_steps(0, 0x8000)->limit, 9 + 1);  // on the floor at rest: landing ticks 1
  w.players[0].height = 3.0f;
  EXPECT_EQ(w.move_steps(0, 0x8000)->limit, 9 + 24);
  // 0x1234 has its top bit clear and comes back unchanged, even though he is in the air.
  EXPECT_EQ(w.move_steps(0, 0x1234)->limit, 0x1234);
  const auto m = w.move_steps(0, 0xFFFF);
  EXPECT_EQ(m->frames, 10u);
  EXPECT_EQ(m->clip, std::optional<std::uint16_t>(pose_fixture::kRamp));
  EXPECT_EQ(m->previous.fading, 0u);
  // `previous` is the same replay one tick earlier, and this loop advances one frame per tick.
  EXPECT_EQ(m->previous.frame + 1.0f, m->frame);
  shot.tick = 1;
  EXPECT_EQ(w.move_steps(0, 0xFFFF)->previous.fading, 2u);
  EXPECT_EQ(w.move_steps(0, 0x8000)->limit, 0 + 24);
  w.players[0].height = 0.0f;
  shot.tick = 0;
  EXPECT_EQ(w.move_steps(0, 0x8000)->limit, 0);  // no frame elapsed: -1 + 1
}

}  // namespace
}  // namespace channel_test
}  // namespace kovo_sim

// The view during an instant replay: the two frames a playback shows, the hiding after the match
// while a replay is to come, and the figures, hands, ball and heads as the tape gives them.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/head_turn.hpp"
#include "kovo_game/match/view/indicators.hpp"
#include "kovo_game/match/view/replay_frames.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_game/match/view/sync_players.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_render/figures/player.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace view_replay_test {
namespace {

using namespace kovo_game::view;
namespace tape = kovo_game::tape;
namespace replay = kovo_sim::replay;
using kovo_render::animation::Animator;

// Only the name and the number of rotation frames are set. The clip time cases wrap on that count,
// and the live clips are looked up by the name.
std::shared_ptr<const kovo_assets::clip::Clip> clip_of(std::string name, std::size_t frames) {
  auto c = std::make_shared<kovo_assets::clip::Clip>();
  c->name = std::move(name);
  c->rotations.frames.resize(frames);
  return c;
}

kovo_sim::World world_at(std::uint64_t tick) {
  kovo_sim::World w = kovo_game_test::six_player_world();
  w.tick = tick;
  return w;
}

// A tape playing back between its frames of ticks 10 and 11, at `position` (0..1) between them.
tape::Tape playing_tape(float position, bool second_on_tape = true) {
  tape::Tape t;
  for (const std::uint64_t tick : {10u, 11u}) {
    replay::Slot slot;
    slot.tick = tick;
    t.manager.ring.push(slot);
  }
  t.manager.state = replay::State::Playing;
  t.manager.position = position;
  // The frame of tick 10 has index 0 and that of tick 11 index 1, and the tests fill them by
  // index. The six poses start empty, which stands for a player who was not recorded.
  t.frames.push_back(tape::Frame{world_at(10), std::vector<std::optional<tape::Pose>>(6)});
  if (second_on_tape)
    t.frames.push_back(tape::Frame{world_at(11), std::vector<std::optional<tape::Pose>>(6)});
  return t;
}

TEST(ViewReplayFrames, APlaybackShowsTheTwoFramesOfItsSlotsWhileBothAreOnTheTape) {
  EXPECT_FALSE(shown_frames(nullptr));
  tape::Tape t = playing_tape(0.25f);
  const auto shown = shown_frames(&t);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->first->key(), 10u);
  EXPECT_EQ(shown->second->key(), 11u);
  EXPECT_EQ(shown->fraction, 0.25f);

  tape::Tape missing = playing_tape(0.25f, false);
  EXPECT_FALSE(shown_frames(&missing)) << "the second frame is gone";
  // replay_showing goes by the state of the playback and does not need the frames, so it can be
  // true while shown_frames gives nothing. Code that reads frames has to test shown_frames.
  EXPECT_TRUE(replay_showing(&missing));

  // Both frames are still on this tape, so the state alone turns the two answers round.
  t.manager.state = replay::State::Recording;
  EXPECT_FALSE(shown_frames(&t)) << "not playing back";
  EXPECT_FALSE(replay_showing(&t));
}

TEST(ViewReplayFrames, AfterTheMatchTheViewHidesUnlessAReplayPlaysOrIsAskedToStart) {
  struct Case {
    bool over;
    bool with_tape;
    replay::State state;
    std::optional<replay::Command> pending;
    bool hidden;
  };
  // Before the end nothing is hidden. After it, only a running playback or a pending Start keeps
  // the view; a pending Stop or the Holding state does not count as a replay to come.
  const Case cases[] = {
      {false, true, replay::State::Playing, std::nullopt, false},
      {true, false, replay::State::Recording, std::nullopt, true},
      {true, true, replay::State::Recording, std::nullopt, true},
      {true, true, replay::State::Recording, replay::Command::Stop, true},
      {true, true, replay::State::Holding, std::nullopt, true},
      {true, true, replay::State::Recording, replay::Command::Start, false},
      {true, true, replay::State::Playing, std::nullopt, false},
  };
  for (const Case& c : cases) {
    kovo_sim::World w = world_at(0);
    // A restart value of 2 is what marks the match as over here, and the tests below use it the
    // same way.
    if (c.over) w.restart = 2;
    tape::Tape t;
    t.manager.state = c.state;
    t.manager.pending = c.pending;
    const tape::Tape* maybe = c.with_tape ? &t : nullptr;
    EXPECT_EQ(hidden_after_match(w, maybe), c.hidden) << c.over << c.with_tape << int(c.state);
    // With no second argument, people_shown must be the exact opposite of hidden_after_match for
    // the same world and tape, so the two cannot drift apart.
    EXPECT_EQ(people_shown(w, nullptr, maybe), !c.hidden) << c.over << c.with_tape << int(c.state);
  }
}

TEST(ViewReplayPlayers, AClipTimeMovesTowardTheSecondFrameOnlyOnTheSameClip) {
  const auto run = clip_of("RUN_CYCLE_NOBALL_01_2", 30);
  const auto walk = clip_of("WALK_CYCLE_NOBALL_01_3", 30);
  const auto empty = clip_of("empty", 0);
  auto animator = [](std::shared_ptr<const kovo_assets::clip::Clip> c, float time, bool loops, bool mirror) {
    Animator a(std::move(c));
    a.time = time;
    a.looping = loops;
    a.mirror = mirror;
    return a;
  };
  struct Case {
    Animator a;
    std::optional<Animator> b;
    float s;
    float want;
  };
  // A looping clip whose second time is smaller has passed its end, so one clip length is added
  // before mixing. With no frames the length counts as 1: 0.25 becomes 1.25, and 0.5 + 0.75 * 0.5
  // = 0.875. Without looping the time simply runs back: 28 - 26 * 0.5 = 15.
  const Case cases[] = {
      {animator(run, 28, true, false), animator(run, 2, true, false), 0.5f,
       30.0f},  // wrapped: 28 + (32 - 28) / 2
      {animator(run, 10, true, false), animator(run, 14, true, false), 0.25f, 11.0f},
      {animator(run, 28, false, false), animator(run, 2, false, false), 0.5f, 15.0f},  // no wrap once
      {animator(empty, 0.5f, true, false), animator(empty, 0.25f, true, false), 0.5f, 0.875f},  // one frame
      {animator(run, 28, true, false), animator(walk, 2, true, false), 0.5f, 28.0f},  // another clip
      {animator(run, 28, true, false), animator(run, 29, true, true), 0.5f, 28.0f},   // mirrored
      {animator(run, 28, true, false), std::nullopt, 0.5f, 28.0f},
  };
  for (const Case& c : cases) {
    // A null second animator means the second frame has no record, and the first time stands. The
    // wrapped case gives 30 on a clip of 30 frames, so the result is not folded back to 0.
    EXPECT_EQ(replay_clip_time(c.a, c.b ? &*c.b : nullptr, c.s), c.want) << c.a.time << " " << c.want;
  }
}

// Six figures of the six-player world, the live world's clips on hand.
struct Figures {
  engine::World w;
  std::vector<engine::Entity> figures;
  std::shared_ptr<const kovo_assets::clip::Clip> run = clip_of("RUN_CYCLE_NOBALL_01_2", 30);

  Figures() {
    w.insert_resource(kovo_game::game::Sim(world_at(10)));
    kovo_game::setup::GameClips clips;
    // When the tape has no pair of frames to show, sync_players takes clips by name from this set.
    // Player 0 of the six-player world gets the first one.
    for (const char* name :
         {"STANDRELAX_ANTICIPATION_01_2", "defensivestand02_faceup", "dribble_stand_flair_5_r"})
      clips.clips.insert(clip_of(name, 30));
    clips.bank.animations.resize(kovo_assets::timeline::kAnimations);
    w.insert_resource(std::move(clips));
    for (std::size_t i = 0; i < 6; ++i) {
      // The odd place, the hidden state and the animator without a clip are marks: a figure that
      // still has them after a sync was not touched by it.
      figures.push_back(w.spawn(SimPlayer{i}, engine::Transform::from_translation(glm::vec3(99, 99, 99)),
                                engine::Visibility::Hidden, Animator{}));
    }
  }
  kovo_sim::World& live() { return w.resource<kovo_game::game::Sim>().world; }
  // The accessors dereference what get returns, so they are only for figures spawned above, which
  // carry all of these components.
  const engine::Transform& at(std::size_t i) { return *w.get<engine::Transform>(figures[i]); }
  const Animator& animator(std::size_t i) { return *w.get<Animator>(figures[i]); }
  engine::Visibility shown(std::size_t i) { return *w.get<engine::Visibility>(figures[i]); }
};

// Passing no animator records a place and a turn only, and the figure's own animator then stays as
// it is.
tape::Pose pose_at(glm::vec3 at, glm::quat rotation, std::optional<Animator> animator) {
  tape::Pose p;
  p.root_translation = at;
  p.root_rotation = rotation;
  p.animator = std::move(animator);
  return p;
}

TEST(ViewReplayPlayers, TheFiguresFollowTheTapeAndNotTheLiveWorld) {
  Figures f;
  f.live().restart = 2;  // over: only a replay keeps the figures on screen
  tape::Tape t = playing_tape(0.5f);
  const glm::quat turned = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
  Animator a(f.run);
  a.time = 28.0f;
  // The recorded clip and fade both run at speed 1, yet the figure must end with 0 for both. The
  // tape sets the time at each sync, and a running speed would move the clip on besides.
  a.speed = 1.0f;
  a.fade = kovo_render::animation::Fade{};
  a.fade->speed = 1.0f;
  a.fade->progress = 0.4f;
  Animator b = a;
  // Same looping clip, 28 to 2 over 30 frames: halfway from 28 to 32 is the 30 expected below.
  b.time = 2.0f;
  // Only the translations differ in a way that is easy to trace: halfway between (1, 0, 2) and (3,
  // 2, 4) is (2, 1, 3).
  t.frames[0].poses[0] = pose_at({1, 0, 2}, glm::quat(1, 0, 0, 0), a);
  t.frames[1].poses[0] = pose_at({3, 2, 4}, turned, b);
  t.frames[0].poses[1] = pose_at({-5, 0, 1}, turned, std::nullopt);  // none in the second frame
  f.w.insert_resource(std::move(t));
  sync_players(f.w);

  EXPECT_EQ(f.at(0).translation, glm::vec3(2, 1, 3));
  // The comparison is exact, so the expected turn is computed with the same blend function and not
  // by a formula of the test's own.
  const glm::quat half = kovo_render::animation::blend(glm::quat(1, 0, 0, 0), turned, 0.5f);
  EXPECT_EQ(f.at(0).rotation, half);
  EXPECT_EQ(f.animator(0).clip, f.run);
  EXPECT_EQ(f.animator(0).time, 30.0f);
  EXPECT_EQ(f.animator(0).speed, 0.0f);
  ASSERT_TRUE(f.animator(0).fade);
  EXPECT_EQ(f.animator(0).fade->speed, 0.0f);
  EXPECT_EQ(f.animator(0).fade->progress, 0.4f);
  EXPECT_EQ(f.shown(0), engine::Visibility::Inherited) << "a recorded figure shows after the match";

  // Only in the first frame: that pose alone, and the animator untouched without a record.
  EXPECT_EQ(f.at(1).translation, glm::vec3(-5, 0, 1));
  EXPECT_EQ(f.at(1).rotation, turned);
  EXPECT_FALSE(f.animator(1).clip);
  EXPECT_EQ(f.shown(1), engine::Visibility::Inherited);
  // Not recorded at all: left as it was, and the live world does not place it either.
  EXPECT_EQ(f.at(2).translation, glm::vec3(99, 99, 99));
  EXPECT_EQ(f.shown(2), engine::Visibility::Hidden);
}

TEST(ViewReplayPlayers, WithoutBothFramesTheLiveWorldShows) {
  Figures f;
  tape::Tape t = playing_tape(0.5f, false);
  // The first frame does hold a pose at (1, 0, 2). The figure must not take it, since one frame of
  // the pair is not enough for a playback.
  t.frames[0].poses[0] = pose_at({1, 0, 2}, glm::quat(1, 0, 0, 0), std::nullopt);
  f.w.insert_resource(std::move(t));
  sync_players(f.w);
  const auto& p = f.live().players[0];
  // The simulation keeps a flat position and a separate height: position[0] becomes x, height
  // becomes y and position[1] becomes z.
  EXPECT_EQ(f.at(0).translation, glm::vec3(p.position[0], p.height, p.position[1]));
  EXPECT_EQ(f.shown(0), engine::Visibility::Inherited);
  EXPECT_EQ(f.animator(0).clip->name, "STANDRELAX_ANTICIPATION_01_2");
}

TEST(ViewReplayHands, TheHandsShowTheFirstFramesWorld) {
  engine::World w;
  w.insert_resource(kovo_game::game::Sim(world_at(10)));
  tape::Tape t = playing_tape(0.5f);
  t.frames[0].world.players.resize(3);  // the first frame's world knows three players only
  // The expected shapes have to be read before the tape is moved into the world, because t must
  // not be used for its frames afterwards.
  const auto [a, b] = t.frames[0].world.hand_shapes(1);
  w.insert_resource(std::move(t));
  auto figure_with_hands = [&](std::size_t index) {
    const engine::Entity figure = w.spawn(SimPlayer{index});
    std::vector<std::pair<engine::Entity, std::uint8_t>> hands;
    // One entity for each of the twelve hand shapes, all visible at first, so a hidden one shows
    // that sync_hands has dealt with that figure.
    for (std::uint8_t s = 0; s < 12; ++s) {
      const engine::Entity h =
          w.spawn(static_cast<kovo_render::player::HandPose>(s), engine::Visibility::Inherited);
      // The hand itself carries no player index. Only its parent does, through SimPlayer, so this
      // link ties it to a player.
      w.set_parent(h, figure);
      hands.emplace_back(h, s);
    }
    return hands;
  };
  const auto shown = figure_with_hands(1);
  const auto stranger = figure_with_hands(4);  // a live player the first frame does not have
  sync_hands(w);
  for (const auto& [h, s] : shown) {
    EXPECT_EQ(*w.get<engine::Visibility>(h),
              s == a || s == b ? engine::Visibility::Inherited : engine::Visibility::Hidden)
        << int(s);
  }
  // Index 4 lies outside the three players of the first frame. Those hands are left alone: they
  // are neither hidden nor set from the live world, which does have that player.
  for (const auto& [h, s] : stranger) EXPECT_EQ(*w.get<engine::Visibility>(h), engine::Visibility::Inherited);
}

TEST(ViewReplayBall, ALooseBallMovesBetweenTheFramesAndAHeldOneFollowsTheFirstFramesHolder) {
  engine::World w;
  w.insert_resource(kovo_game::game::Sim(world_at(10)));
  w.resource<kovo_game::game::Sim>().world.restart = 2;
  tape::Tape t = playing_tape(0.25f);
  t.frames[0].world.ball.state = kovo_sim::ball::Loose{};
  t.frames[0].world.ball.position = {0.0f, 1.0f, 0.0f};
  t.frames[1].world.ball.state = kovo_sim::ball::Loose{};
  t.frames[1].world.ball.position = {4.0f, 3.0f, -8.0f};
  w.insert_resource(std::move(t));
  const engine::Entity ball = w.spawn(BallView{}, engine::Transform{}, engine::Visibility::Hidden);
  sync_ball(w);
  // A quarter of the way from (0, 1, 0) to (4, 3, -8): 0 + 4 / 4 = 1, 1 + 2 / 4 = 1.5 and 0 - 8 /
  // 4 = -2.
  EXPECT_EQ(w.get<engine::Transform>(ball)->translation, glm::vec3(1.0f, 1.5f, -2.0f));
  EXPECT_EQ(*w.get<engine::Visibility>(ball), engine::Visibility::Inherited) << "a replay plays on";

  // Held in the first frame by a player without a figure: that world's point.
  auto& first = w.resource<tape::Tape>().frames[0].world;
  // The second frame keeps its loose ball at (4, 3, -8) and the fraction stays 0.25. The result is
  // still the first frame's point unmixed, so the first frame's state decides.
  first.ball.state = kovo_sim::ball::Held{2};
  first.ball.position = {-3.0f, 4.0f, 5.0f};
  sync_ball(w);
  EXPECT_EQ(w.get<engine::Transform>(ball)->translation, glm::vec3(-3.0f, 4.0f, 5.0f));
}

TEST(ViewReplayHeads, HeadsAreLeftToTheTapeWhileAReplayShows) {
  engine::World w;
  w.insert_resource(kovo_game::game::Sim(world_at(10)));
  const engine::Entity root = w.spawn(engine::Transform{}, SimPlayer{0});
  kovo_render::animation::Rig rig;
  // The bones hang directly from the root, and the one at index 21 sits one unit higher. It is the
  // one whose rotation is checked as the head.
  for (std::size_t b = 0; b < 22; ++b) {
    const engine::Entity bone =
        w.spawn(engine::Transform::from_translation(glm::vec3(0, b == 21 ? 6 : 5, 0)));
    w.set_parent(bone, root);
    rig.bones.push_back(bone);
  }
  w.insert(root, rig);
  auto& p = w.resource<kovo_game::game::Sim>().world.players[0];
  // The look is given to the live player before the replay, aim and serial together, and is not
  // given again later.
  p.head_look.aim = kovo_sim::body::player::HeadLook::Aim{3, 0, {10.0f, 6.0f, 0.0f}};
  ++p.head_look.serial;
  // This tape has no slots and no frames. The Playing state alone must be enough to hold the heads
  // back.
  tape::Tape t;
  t.manager.state = replay::State::Playing;
  w.insert_resource(std::move(t));
  const engine::Entity head = rig.bones[21];
  for (int tick = 0; tick < 3; ++tick) {
    // The tick goes up before each call, so the heads stay still because of the replay and not
    // because no time has passed.
    ++w.resource<kovo_game::game::Sim>().world.tick;
    kovo_game::head_turn::turn_heads(w);
  }
  EXPECT_EQ(w.get<engine::Transform>(head)->rotation, glm::quat(1, 0, 0, 0));
  // Either there is no Turns resource or it is empty: during the replay a turn is not even begun,
  // let alone applied to the bone.
  EXPECT_FALSE(w.find_resource<kovo_game::head_turn::Turns>() != nullptr &&
               !w.resource<kovo_game::head_turn::Turns>().turns.empty());

  w.resource<tape::Tape>().manager.state = replay::State::Recording;
  // A single tick after the replay is enough for the head to leave its rest rotation, with the
  // look that was set before it.
  ++w.resource<kovo_game::game::Sim>().world.tick;
  kovo_game::head_turn::turn_heads(w);
  EXPECT_NE(w.get<engine::Transform>(head)->rotation, glm::quat(1, 0, 0, 0))
      << "after the replay the look turns";
}

}  // namespace
}  // namespace view_replay_test

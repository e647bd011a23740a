/*
 * Checks the tape of drawn frames that runs beside the replay manager's ring of slots. Frames
 * enter through draw, which keeps their keys ascending and trims the old end by the ring's oldest
 * slot and a cap of 600. Lookups by tick then serve pose_bones, which blends two recorded frames
 * into the bones of the figures on screen, while record builds a frame from the live world. The
 * helpers below fill ring and tape separately, because a draw trims against whatever slots are
 * already in the ring.
 */
#include "kovo_game/tape.hpp"

#include <cstdint>
#include <vector>

#include "engine/ecs.hpp"
#include "kovo_game/game.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_game/view.hpp"

#include <gtest/gtest.h>

namespace {

using kovo_game::tape::Frame;
using kovo_game::tape::Pose;
using kovo_game::tape::Tape;

// Built once and shared; each frame made by at() takes its own copy, so changing a frame's tick or
// countdown leaves the base world as it was.
const kovo_sim::World& base_world() {
  static const kovo_sim::World w = kovo_game_test::six_player_world();
  return w;
}

// A frame of tick `key`; `mark` goes into the toss countdown to tell frames of one key apart.
Frame at(std::uint64_t key, std::uint16_t mark = 0) {
  Frame f{base_world(), {}};
  f.world.tick = key;
  f.world.toss.countdown = mark;
  return f;
}

std::vector<std::uint64_t> keys(const Tape& t) {
  std::vector<std::uint64_t> out;
  for (const Frame& f : t.frames) out.push_back(f.key());
  return out;
}

// Puts a slot with only its tick set into the manager's ring. It must come before the draws, since
// an empty ring makes each draw drop the frames before it.
void record_slot(Tape& t, std::uint64_t tick) {
  kovo_sim::replay::Slot s;
  s.tick = tick;
  t.manager.ring.push(s);
}

// Before appending, a draw removes the frames whose key is equal or later, so drawing 3 onto 1 to
// 5 removes 3, 4 and 5 and leaves 1, 2 and the new 3.
TEST(TapeDraw, AnEqualKeyReplacesAndAnEarlierOneDropsTheFuture) {
  Tape t;
  record_slot(t, 1);
  for (std::uint64_t k = 1; k <= 5; ++k) t.draw(at(k));
  EXPECT_EQ(keys(t), (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
  t.draw(at(5, 7));
  EXPECT_EQ(keys(t), (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(t.frames.back().world.toss.countdown, 7);
  t.draw(at(3, 9));  // a rewound world overwrites its future
  EXPECT_EQ(keys(t), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(t.frames.back().world.toss.countdown, 9);
}

TEST(TapeDraw, KeepsTheStretchTheManagerCanStillShow) {
  Tape empty_ring;
  for (std::uint64_t k = 1; k <= 4; ++k) empty_ring.draw(at(k));
  EXPECT_EQ(keys(empty_ring), (std::vector<std::uint64_t>{4}));  // only the newest

  // The oldest slot at tick 3: from the last frame at or before it.
  Tape t;
  record_slot(t, 3);
  // Frame 1 goes as soon as frame 2 arrives, because 2 is also at or before slot 3. Frame 2 then
  // stays: frame 4 is too late to show tick 3.
  for (std::uint64_t k : {1, 2, 4, 5}) t.draw(at(k));
  EXPECT_EQ(keys(t), (std::vector<std::uint64_t>{2, 4, 5}));
  t.draw(at(6));
  EXPECT_EQ(keys(t), (std::vector<std::uint64_t>{2, 4, 5, 6}));
}

TEST(TapeDraw, TheSixHundredAndFirstFrameDropsTheOldest) {
  Tape t;
  // With the oldest slot at tick 0 no frame lies at or before it, so the ring trims nothing and
  // only the cap of 600 can drop a frame.
  record_slot(t, 0);
  for (std::uint64_t k = 1; k <= 600; ++k) t.draw(at(k));
  EXPECT_EQ(t.frames.size(), 600u);
  t.draw(at(601));
  EXPECT_EQ(t.frames.size(), 600u);
  EXPECT_EQ(t.frames.front().key(), 2u);
  EXPECT_EQ(t.frames.back().key(), 601u);
}

// An empty tape gives null. Otherwise frame() has an answer even for a tick before the oldest key,
// such as 0 giving 10, while exact() gives null unless the key matches.
TEST(TapeFrame, TheNewestAtOrBeforeTheTickElseTheOldest) {
  Tape t;
  EXPECT_EQ(t.frame(5), nullptr);
  record_slot(t, 0);
  for (std::uint64_t k : {10, 12, 20}) t.draw(at(k));
  struct Case {
    std::uint64_t tick, key;
  };
  for (const Case& c :
       {Case{0, 10}, Case{10, 10}, Case{11, 10}, Case{12, 12}, Case{19, 12}, Case{20, 20}, Case{1000, 20}}) {
    ASSERT_NE(t.frame(c.tick), nullptr);
    EXPECT_EQ(t.frame(c.tick)->key(), c.key) << c.tick;
  }
  EXPECT_NE(t.exact(12), nullptr);
  EXPECT_EQ(t.exact(11), nullptr);
}

// A figure of player `index` with two bones.
struct Scene {
  engine::World w;
  // Bones of the figures in the order they were made, two per figure: the second figure's first
  // bone is bones[2].
  std::vector<engine::Entity> bones;
  engine::Entity figure(std::size_t index) {
    kovo_render::animation::Rig rig;
    for (int b = 0; b < 2; ++b) {
      rig.bones.push_back(w.spawn(engine::Transform{}));
      bones.push_back(rig.bones.back());
    }
    return w.spawn(rig, kovo_game::view::SimPlayer{index});
  }
  const engine::Transform& bone(std::size_t i) const { return *w.get<engine::Transform>(bones[i]); }
};

Pose pose(glm::vec3 at, float turn) {
  Pose p;
  for (int b = 0; b < 2; ++b) {
    engine::Transform t;
    t.translation = at + glm::vec3(static_cast<float>(b), 0.0f, 0.0f);
    t.rotation = glm::angleAxis(turn, glm::vec3(0, 1, 0));
    // A scale unlike the spawned bones' 1 shows whether pose_bones writes scale, which it must
    // not.
    t.scale = glm::vec3(2.0f);
    p.bones.push_back(t);
  }
  return p;
}

// A replay showing the slots of ticks 10 and 11 at `position`.
Tape playing(float position, bool second_pose) {
  Tape t;
  record_slot(t, 10);
  record_slot(t, 11);
  Frame a = at(10), b = at(11);
  // One optional pose for each of the six players; only player 1 gets one, and in the second frame
  // only on request.
  a.poses.resize(6);
  b.poses.resize(6);
  a.poses[1] = pose(glm::vec3(0.0f), 0.0f);
  if (second_pose) b.poses[1] = pose(glm::vec3(4.0f, 0.0f, 0.0f), 1.0f);
  t.draw(std::move(a));
  t.draw(std::move(b));
  t.manager.state = kovo_sim::replay::State::Playing;
  // The whole part picks the pair of slots and the fraction blends them: 0.5 lies halfway between
  // tick 10 and tick 11.
  t.manager.position = position;
  return t;
}

TEST(TapePoseBones, BlendsTheRecordedBonesByTheFraction) {
  struct Case {
    float position;
    bool second;
    glm::vec3 first_bone;
    float turn;
  };
  // Halfway from x = 0 to x = 4 is 2, and from a turn of 0 to 1 radian is 0.5. When the second
  // frame has no pose for the player, the first one is used unblended.
  for (const Case& c :
       {Case{0.0f, true, glm::vec3(0.0f), 0.0f}, Case{0.5f, true, glm::vec3(2.0f, 0, 0), 0.5f},
        Case{0.5f, false, glm::vec3(0.0f), 0.0f}}) {
    Scene s;
    s.figure(1);
    s.figure(2);  // no recorded pose: keeps his bones
    s.w.insert_resource(playing(c.position, c.second));
    kovo_game::tape::pose_bones(s.w);
    EXPECT_NEAR(s.bone(0).translation.x, c.first_bone.x, 1e-6f) << c.position;
    EXPECT_NEAR(s.bone(1).translation.x, c.first_bone.x + 1.0f, 1e-6f) << c.position;
    EXPECT_NEAR(glm::angle(s.bone(0).rotation), c.turn, 1e-5f) << c.position;
    EXPECT_EQ(s.bone(0).scale, glm::vec3(1.0f));  // scale left alone
    // Bone 2 is the first bone of player 2, who has no recorded pose.
    EXPECT_EQ(s.bone(2).translation, glm::vec3(0.0f));
  }
}

// A recorded frame holds a copy of the match world and one pose entry per player of that world,
// filled only where a figure with that index exists.
TEST(TapeRecord, TheWorldAndEachFiguresPose) {
  Scene s;
  EXPECT_FALSE(kovo_game::tape::record(s.w));  // no match
  s.w.insert_resource(kovo_game::game::Sim(base_world()));
  s.w.resource<kovo_game::game::Sim>().world.tick = 44;
  const engine::Entity e = s.figure(2);
  engine::Transform root;
  root.translation = glm::vec3(3, 0, 1);
  s.w.insert(e, root);
  s.w.insert(e, kovo_render::animation::Animator{});
  s.w.get_mut<kovo_render::animation::Animator>(e)->time = 12.5f;
  engine::Transform moved;
  moved.translation = glm::vec3(0, 2, 0);
  s.w.insert(s.bones[1], moved);
  s.w.despawn(s.bones[0]);                  // a bone without a transform records the identity
  // Index 6 is one past the last of the six players, so this figure must be skipped rather than
  // written beyond the poses.
  const engine::Entity past = s.figure(6);  // past the world's players
  s.w.insert(past, engine::Transform{});

  const auto f = kovo_game::tape::record(s.w);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->key(), 44u);
  EXPECT_TRUE(f->world == s.w.resource<kovo_game::game::Sim>().world);
  ASSERT_EQ(f->poses.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(f->poses[i].has_value(), i == 2) << i;
  const Pose& p = *f->poses[2];
  EXPECT_EQ(p.root_translation, glm::vec3(3, 0, 1));
  ASSERT_TRUE(p.animator);
  EXPECT_EQ(p.animator->time, 12.5f);
  ASSERT_EQ(p.bones.size(), 2u);
  EXPECT_EQ(p.bones[0].translation, glm::vec3(0.0f));
  EXPECT_EQ(p.bones[1].translation, glm::vec3(0, 2, 0));
}

// Posing needs a tape, a pair of slots being shown and the frames of both ticks; in each case here
// one of these is absent and the bones must keep their spawned transform.
TEST(TapePoseBones, NothingWithoutATapeAPairOrBothFrames) {
  for (int c = 0; c < 4; ++c) {
    Scene s;
    s.figure(1);
    Tape t = playing(0.5f, true);
    if (c == 1) t.manager.state = kovo_sim::replay::State::Recording;  // no pair shown
    if (c == 2) t.frames.pop_back();                                   // the second frame is gone
    // Only frame 11 is left. Falling back to the oldest frame, as frame() does, would move the
    // first bone to x = 4.
    if (c == 3) t.frames.pop_front();                                  // the first too
    if (c != 0) s.w.insert_resource(std::move(t));
    kovo_game::tape::pose_bones(s.w);
    EXPECT_EQ(s.bone(0).translation, glm::vec3(0.0f)) << c;
    EXPECT_EQ(s.bone(0).rotation, glm::quat(1, 0, 0, 0)) << c;
  }
}

}  // namespace

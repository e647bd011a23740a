/*
 * Checks how turn_heads turns the head bone toward a player's look, fades it in and out, and
 * leaves some figures alone. The Heads fixture keeps the simulation inside the engine world:
 * look() writes an aim into a simulated player, frame() advances the tick, poses the bones and
 * calls turn_heads. What turn_heads remembers between frames is read from the Turns resource,
 * indexed by player. Expected rotations come from a head::Head stepped by hand or from
 * look_rotation, so the tests pin the tick count as well as the final pose.
 */
#include "kovo_game/match/head_turn.hpp"

#include <cmath>

#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_render/figures/animation.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace head_turn_test {
namespace {

using namespace kovo_game::head_turn;
namespace head = kovo_sim::body::head;

struct Heads {
  engine::World w;
  std::vector<engine::Entity> roots;

  Heads() { w.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world())); }
  kovo_sim::World& world() { return w.resource<kovo_game::game::Sim>().world; }

  // A figure of `bones` bones under its root at (x, 0, z); the neck at 5 ft, the head at 6 ft.
  engine::Entity figure(std::size_t index, float x, float z, std::size_t bones = 22) {
    const engine::Entity root =
        w.spawn(engine::Transform::from_translation(glm::vec3(x, 0, z)), kovo_game::view::SimPlayer{index});
    kovo_render::animation::Rig rig;
    for (std::size_t b = 0; b < bones; ++b) {
      // Bones hang directly from the root, not from one another, so y is a height above the root.
      // A figure at (10, 0, 0) has its head at (10, 6, 0), the point the tests aim at.
      const float y = b == kHeadBone ? 6.0f : b == kNeckBone ? 5.0f : 1.0f;
      const engine::Entity bone = w.spawn(engine::Transform::from_translation(glm::vec3(0, y, 0)));
      w.set_parent(bone, root);
      rig.bones.push_back(bone);
    }
    // A rig of 21 bones is marked as not standard, which the short skeleton test relies on.
    rig.standard = bones >= 22;
    w.insert(root, rig);
    roots.push_back(root);
    return root;
  }
  engine::Entity bone(engine::Entity root, std::size_t b) {
    // The index is not checked, so rotation() needs a rig that reaches kHeadBone.
    return w.get<kovo_render::animation::Rig>(root)->bones[b];
  }
  glm::quat rotation(engine::Entity root) {
    return w.get<engine::Transform>(bone(root, kHeadBone))->rotation;
  }
  // Kind 0 clears the aim. The tests use kind 1 for the player `target`, 3 for `point`, and 4 for
  // the spot between guard and ball.
  void look(std::size_t i, std::uint8_t kind, std::uint8_t target, std::array<float, 3> point = {}) {
    auto& l = world().players[i].head_look;
    l.aim = kovo_sim::body::player::HeadLook::Aim{kind, target, point};
    if (kind == 0) l.aim.reset();
    // The serial rises even when the aim is dropped. An aim changed without it does not count as a
    // new look.
    ++l.serial;
  }
  // One frame: the clips pose every head at the identity, then the heads turn.
  void frame(std::uint64_t ticks = 1) {
    world().tick += ticks;
    for (engine::Entity r : roots) {
      for (engine::Entity b : w.get<kovo_render::animation::Rig>(r)->bones) {
        // Without this reset the rotation written in the last frame would still be on the bone and
        // pass for the clip's pose.
        w.get_mut<engine::Transform>(b)->rotation = glm::quat(1, 0, 0, 0);
      }
    }
    turn_heads(w);
  }
};

// glm::quat takes w first in its constructor, while head::Quat keeps w at index 3. The comparison
// is exact, so the reference must go through the same steps as the tested head.
void expect_same(const glm::quat& a, const head::Quat& b) {
  EXPECT_EQ(a.x, b[0]);
  EXPECT_EQ(a.y, b[1]);
  EXPECT_EQ(a.z, b[2]);
  EXPECT_EQ(a.w, b[3]);
}

TEST(HeadTurnWorldOf, ComposesLocalTransformsUpToSixtyFour) {
  engine::World w;
  engine::Entity parent = w.spawn(engine::Transform::from_translation(glm::vec3(1, 0, 0)));
  std::vector<engine::Entity> chain{parent};
  // Seventy entities, each 1 along x from its parent: chain[9] sums to 10, while chain[69] would
  // reach 70 without the limit.
  for (int n = 1; n < 70; ++n) {
    const engine::Entity e = w.spawn(engine::Transform::from_translation(glm::vec3(1, 0, 0)));
    w.set_parent(e, chain.back());
    chain.push_back(e);
  }
  EXPECT_EQ((*world_of(w, chain[0]))[3].x, 1.0f);
  EXPECT_EQ((*world_of(w, chain[9]))[3].x, 10.0f);
  EXPECT_EQ((*world_of(w, chain[69]))[3].x, 64.0f);  // the entity and its 63 nearest ancestors

  const engine::Entity bare = w.spawn();
  const engine::Entity child = w.spawn(engine::Transform{});
  w.set_parent(child, bare);
  EXPECT_FALSE(world_of(w, child));  // an ancestor without a local transform
  EXPECT_FALSE(world_of(w, bare));
  w.despawn(chain[69]);
  EXPECT_FALSE(world_of(w, chain[69]));
}

TEST(HeadTurn, ALookFadesInOverTenTicksAndOutAgain) {
  Heads h;
  const engine::Entity a = h.figure(0, 0, 0);
  h.figure(1, 10, 0);
  h.frame();
  EXPECT_FALSE(h.w.resource<Turns>().turns[0].stored);  // no look: the clip shows

  h.look(0, 1, 1);
  // The reference starts as a look that has just begun, then takes one step for each one-tick
  // frame.
  head::Head reference;
  reference.fade = 1.0f;
  reference.looking = true;
  const auto d = head::direction({0, 6, 0}, {10, 6, 0});
  // Twelve ticks run past the ten of the fade, so the last rotation must equal the plain look
  // rotation.
  for (int tick = 0; tick < 12; ++tick) {
    h.frame();
    head::Quat out{}, anim = kovo_base::vec::kIdentity;
    reference.step(out, anim, kovo_base::vec::kIdentity, d);
    expect_same(h.rotation(a), out);
  }
  const head::Quat looking = head::look_rotation(kovo_base::vec::kIdentity, d);
  expect_same(h.rotation(a), looking);

  // Dropping the look blends back to the clip's rotation, then leaves the head to the clip.
  h.look(0, 0, 0);
  for (int tick = 0; tick < 12; ++tick) h.frame();
  EXPECT_FALSE(h.w.resource<Turns>().turns[0].stored);
  EXPECT_NEAR(h.rotation(a).w, 1.0f, 1e-6f);
}

TEST(HeadTurn, StepsOncePerTickUpToTenAndBridgesFramesWithoutATick) {
  // 3 ticks give three steps; 20 are cut to ten.
  for (const std::uint64_t ticks : {3u, 20u}) {
    Heads h;
    const engine::Entity a = h.figure(0, 0, 0);
    h.frame();
    h.look(0, 3, 0, {0, 6, 10});
    h.frame(ticks);
    head::Head reference;
    reference.fade = 1.0f;
    reference.looking = true;
    const auto d = head::direction({0, 6, 0}, {0, 6, 10});
    head::Quat out{};
    // The explicit template argument is needed because `ticks` and the literal 10 differ in type.
    for (std::uint64_t n = 0; n < std::min<std::uint64_t>(ticks, 10); ++n) {
      head::Quat anim = kovo_base::vec::kIdentity;
      reference.step(out, anim, kovo_base::vec::kIdentity, d);
    }
    expect_same(h.rotation(a), out);

    // The clip moves the bone, no tick passes: the stored rotation is written again.
    h.w.get_mut<engine::Transform>(h.bone(a, kHeadBone))->rotation = glm::quat(0, 1, 0, 0);
    // turn_heads is called directly because frame() would put the bone back to the identity. The
    // half turn about x must be overwritten.
    turn_heads(h.w);
    expect_same(h.rotation(a), out);
  }
}

TEST(HeadTurn, LookingAtOneselfFadesBack) {
  Heads h;
  const engine::Entity a = h.figure(2, 0, 0);
  h.frame();
  h.look(2, 3, 0, {10, 6, 0});
  for (int n = 0; n < 12; ++n) h.frame();
  EXPECT_TRUE(h.w.resource<Turns>().turns[2].head.looking);
  auto& l = h.world().players[2].head_look;
  // Player 2 now targets itself. One frame must clear `looking`, though the fade back still has
  // ticks to run.
  l.aim = kovo_sim::body::player::HeadLook::Aim{1, 2, {}};  // the same serial: not a new look
  h.frame();
  EXPECT_FALSE(h.w.resource<Turns>().turns[2].head.looking);
  for (int n = 0; n < 12; ++n) h.frame();
  EXPECT_FALSE(h.w.resource<Turns>().turns[2].stored);
  EXPECT_NEAR(h.rotation(a).w, 1.0f, 1e-6f);
}

TEST(HeadTurn, TargetsTheGuardAndBallHalfWayAtTheGuardsHeadHeight) {
  Heads h;
  kovo_sim::World& w = h.world();
  const auto guard = w.guard_of(0);
  ASSERT_TRUE(guard);
  const engine::Entity a = h.figure(0, 0, 0);
  h.figure(*guard, 8, 4);
  w.ball.state = kovo_sim::ball::Loose{};
  w.ball.position = {2, 3, -4};
  h.frame();
  h.look(0, 4, 0);
  for (int n = 0; n < 12; ++n) h.frame();
  // Guard (8, 4) and ball (2, -4) in x and z meet half way at (5, 0). The ball's height of 3 plays
  // no part: y stays at the guard's 6.
  const auto d = head::direction({0, 6, 0}, {5, 6, 0});
  expect_same(h.rotation(a), head::look_rotation(kovo_base::vec::kIdentity, d));
}

TEST(HeadTurn, ShortSkeletonsAndStrangersAreLeftAlone) {
  Heads h;
  const engine::Entity short_rig = h.figure(0, 0, 0, 21);
  // Index 40 lies outside the six players. The list must not grow to reach it, hence the size
  // check at the end.
  const engine::Entity stranger = h.figure(40, 0, 0);
  h.look(0, 3, 0, {0, 6, 10});
  for (int n = 0; n < 12; ++n) h.frame();
  EXPECT_EQ(h.w.get<engine::Transform>(h.bone(short_rig, 20))->rotation, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(h.rotation(stranger), glm::quat(1, 0, 0, 0));
  EXPECT_LE(h.w.resource<Turns>().turns.size(), 1u);
}

TEST(HeadTurn, ANewMatchStartsWithAFreshList) {
  Heads h;
  h.figure(0, 0, 0);
  h.look(0, 3, 0, {0, 6, 10});
  // Five ticks stop in the middle of the fade, so there is a stored rotation for the reset to
  // discard.
  for (int n = 0; n < 5; ++n) h.frame();
  EXPECT_TRUE(h.w.resource<Turns>().turns[0].stored);
  reset_turns(h.w);
  EXPECT_TRUE(h.w.resource<Turns>().turns.empty());
}

}  // namespace
}  // namespace head_turn_test

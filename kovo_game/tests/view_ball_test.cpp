/*
 * Checks where the match view puts the ball and when it hides it. The first tests call the pure
 * helpers: a clip's state picks the hand, the hand's global transform is taken apart, and an
 * in-hand, dribbled or flying point comes out. The later ones build a Court, set up the simulated
 * world and the figures, run sync_ball and read the ball entity's Transform and Visibility.
 * sync_ball joins the two sides, so both must be in place before it runs.
 */
#include <cmath>
#include <memory>

#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/court/toss_referee.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_render/figures/animation.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "support.hpp"

namespace view_ball_test {
namespace {

using namespace kovo_game::view;

TEST(ViewBallHands, StateBitsTwoAndThreeNameTheHand) {
  struct Case {
    std::uint32_t state;
    Hands hands;
  };
  // Bit 2 (value 4) alone means the left hand and bits 2 and 3 together (12) mean both; the rest
  // falls to the right hand, even bit 3 alone. Other bits must not matter: 0xF4 has bit 2 set and
  // bit 3 clear, and 0x10C is 256 + 12.
  const Case cases[] = {{4, Hands::Left},    {12, Hands::Both},    {0, Hands::Right}, {8, Hands::Right},
                        {0xF4, Hands::Left}, {0x10C, Hands::Both}, {3, Hands::Right}};
  for (const Case& c : cases) EXPECT_EQ(hands_of(c.state), c.hands) << c.state;
}

TEST(ViewBallHands, TheBallSitsBesideTheHoldingHand) {
  HandFrame h;
  h.translation = glm::vec3(1, 4, 2);
  // The ball is pushed 0.4 along the hand's own x axis, 1 to 1.4, and one radius along z: minus
  // for the left hand, plus for the right, none for both.
  EXPECT_EQ(in_hand(h, Hands::Left, 0.46875f), glm::vec3(1.4f, 4, 2 - 0.46875f));
  EXPECT_EQ(in_hand(h, Hands::Right, 0.46875f), glm::vec3(1.4f, 4, 2 + 0.46875f));
  EXPECT_EQ(in_hand(h, Hands::Both, 0.46875f), glm::vec3(1.4f, 4, 2));
  h.scale.x = 0.01f;  // at least 0.1 of the offset
  // Scale 0.01 counts as 0.1, so the push is 0.4 x 0.1 = 0.04 and not 0.004.
  EXPECT_FLOAT_EQ(in_hand(h, Hands::Both, 0.5f).x, 1.04f);
  h.scale.x = 1.0f;
  h.rotation = glm::angleAxis(3.14159265f / 2.0f, glm::vec3(0, 1, 0));  // x turns to -z
  // The push follows the hand's rotation: the 0.4 now goes along -z, from 2 to 1.6, and x stays at
  // 1.
  const glm::vec3 turned = in_hand(h, Hands::Both, 0.5f);
  EXPECT_NEAR(turned.x, 1.0f, 1e-6f);
  EXPECT_NEAR(turned.z, 1.6f, 1e-6f);

  // Two hands: the midpoint and the mean x scale.
  HandFrame a, b;
  a.translation = glm::vec3(0, 4, 0);
  b.translation = glm::vec3(2, 6, 0);
  a.scale.x = 1.0f;
  b.scale.x = 2.0f;
  const HandFrame m = between(a, b);
  EXPECT_EQ(m.translation, glm::vec3(1, 5, 0));
  EXPECT_EQ(m.scale.x, 1.5f);
}

TEST(ViewBallHands, TakesAHandsGlobalTransformApart) {
  engine::GlobalTransform g;
  g.matrix = glm::translate(glm::mat4(1.0f), glm::vec3(3, 4, 5)) *
             glm::mat4_cast(glm::angleAxis(0.7f, glm::vec3(0, 0, 1))) *
             glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
  const HandFrame h = hand_frame(g);
  EXPECT_EQ(h.translation, glm::vec3(3, 4, 5));
  EXPECT_NEAR(h.scale.x, 2.0f, 1e-6f);
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
  EXPECT_NEAR(std::fabs(glm::dot(h.rotation, glm::angleAxis(0.7f, glm::vec3(0, 0, 1)))), 1.0f, 1e-6f);
}

TEST(ViewBallDribble, DropsToTheFloorAtHalfABounce) {
  // The top of the bounce is 0.3 below the hand, 3 - 0.3 = 2.7, and the bottom is the ball's
  // radius, 0.46875. The cosine's absolute value gives one full bounce as the second argument goes
  // from 0 to 1.
  EXPECT_EQ(dribbled(glm::vec3(1, 3, 2), 0.5f).y,
            0.46875f + (2.7f - 0.46875f) * std::fabs(std::cos(3.14159265f * 0.5f)));
  EXPECT_NEAR(dribbled(glm::vec3(1, 3, 2), 0.5f).y, 0.46875f, 1e-6f);
  EXPECT_FLOAT_EQ(dribbled(glm::vec3(1, 3, 2), 0.0f).y, 2.7f);
  EXPECT_FLOAT_EQ(dribbled(glm::vec3(1, 3, 2), 1.0f).y, 2.7f);
  EXPECT_EQ(dribbled(glm::vec3(1, 0.7f, 2), 0.0f).y, 0.46875f);  // a hand below 0.76875 ft
  // The bounce changes the height alone; x stays under the hand.
  EXPECT_EQ(dribbled(glm::vec3(1, 3, 2), 0.3f).x, 1.0f);
}

TEST(ViewBallFlight, PeaksAboveTheLineByTheDistance) {
  const glm::vec3 hoop(0, 1, 0), hand(10, 1, 0);
  const glm::vec3 mid = flight(hoop, hand, 0.5f);
  EXPECT_FLOAT_EQ(mid.y, 1.0f + 3.0f);  // 0.1 x 10 + 2
  EXPECT_FLOAT_EQ(mid.x, 5.0f);
  // The ends must be exact, with no trace of the arc, so that the ball meets the hoop and the hand
  // without a jump.
  EXPECT_EQ(flight(hoop, hand, 0.0f), hoop);
  EXPECT_EQ(flight(hoop, hand, 1.0f), hand);
}

// --- The system ----------------------------------------------------------------------------------
struct Court {
  // A world with six simulated players and one ball entity, enough to run sync_ball. world()
  // returns a reference into the Sim resource, so a test can change the simulation between two
  // syncs.
  engine::World w;
  engine::Entity ball;

  Court() {
    w.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
    w.insert_resource(kovo_game::setup::HandJoint{19});
    engine::Transform t;
    ball = w.spawn(t, engine::Visibility::Inherited, BallView{});
  }
  kovo_sim::World& world() { return w.resource<kovo_game::game::Sim>().world; }
  // A figure whose clip's every frame says `state`, its hands at the given points.
  engine::Entity figure(std::optional<std::size_t> index, std::uint32_t state, glm::vec3 left,
                        glm::vec3 right, std::size_t frames = 30) {
    auto clip = std::make_shared<kovo_assets::clip::Clip>();
    // The same state in all frames makes the chosen hand independent of the frame the animator is
    // at.
    clip->states.assign(frames, state);
    clip->rotations.frames.resize(frames);
    kovo_render::animation::Rig rig;
    // The bones other than the two hands stay at the origin, so a wrong bone shows up as a wrong
    // ball position.
    for (std::size_t b = 0; b < 22; ++b) {
      engine::GlobalTransform g;
      if (b == kLeftHand) g.matrix = glm::translate(glm::mat4(1.0f), left);
      if (b == kRightHand) g.matrix = glm::translate(glm::mat4(1.0f), right);
      rig.bones.push_back(w.spawn(g));
    }
    const engine::Entity e = w.spawn(kovo_render::animation::Animator(clip), rig);
    // With an index the figure is that simulated player; without one it is a referee.
    if (index) {
      w.insert(e, SimPlayer{*index});
    } else {
      w.insert(e, kovo_game::referee::RefereeView{});
    }
    return e;
  }
  glm::vec3 at() { return w.get<engine::Transform>(ball)->translation; }
  engine::Visibility shown() { return *w.get<engine::Visibility>(ball); }
};

TEST(ViewBallSync, AHolderWithAnActionHoldsItInHand) {
  Court c;
  auto& w = c.world();
  w.ball.state = kovo_sim::ball::Held{2};
  w.players[2].action = kovo_sim::body::player::Dive{};
  c.figure(2, 12, glm::vec3(0, 4, 0), glm::vec3(2, 4, 0));
  sync_ball(c.w);
  // State 12 means both hands: their midpoint is (1, 4, 0), and the 0.4 push gives 1.4. The action
  // keeps the ball from being dribbled, so y stays at 4.
  EXPECT_EQ(c.at(), glm::vec3(1.4f, 4, 0));
}

TEST(ViewBallSync, ADribblingStanderBouncesByHisGaitPhase) {
  Court c;
  auto& w = c.world();
  w.ball.state = kovo_sim::ball::Held{1};
  w.players[1].locomotion = 0;
  // A bounce lasts 6 units of gait phase, so 3 is the floor and 6 is the top again, 2.7. While
  // dribbling x is the hand's own 2, without the 0.4 push.
  w.players[1].gait.phase = 3.0f;
  c.figure(1, 0, glm::vec3(0), glm::vec3(2, 3, 1));
  sync_ball(c.w);
  EXPECT_NEAR(c.at().y, 0.46875f, 1e-6f);
  EXPECT_EQ(c.at().x, 2.0f);
  w.players[1].gait.phase = 6.0f;
  sync_ball(c.w);
  EXPECT_FLOAT_EQ(c.at().y, 2.7f);
}

TEST(ViewBallSync, WithoutTheHoldersFigureTheBallIsAtTheWorldsPoint) {
  Court c;
  auto& w = c.world();
  w.ball.state = kovo_sim::ball::Held{4};
  w.ball.position = {3, 2, 1};
  c.figure(1, 0, glm::vec3(0), glm::vec3(2, 3, 1));
  sync_ball(c.w);
  EXPECT_EQ(c.at(), glm::vec3(3, 2, 1));
  // A holder past the world's players: the world's point too.
  c.figure(1, 0, glm::vec3(0), glm::vec3(2, 3, 1));
  // Index 9 is beyond the six players, so it must not be used to look one up.
  w.ball.state = kovo_sim::ball::Held{9};
  sync_ball(c.w);
  EXPECT_EQ(c.at(), glm::vec3(3, 2, 1));
  w.ball.state = kovo_sim::ball::Loose{};
  w.ball.position = {5, 1, -1};
  sync_ball(c.w);
  EXPECT_EQ(c.at(), glm::vec3(5, 1, -1));
}

TEST(ViewBallSync, OnlyTheOneRefereeHoldsTheBallBeforeTheToss) {
  Court c;
  auto& w = c.world();
  w.toss.state = 1;
  w.ball.state = kovo_sim::ball::Loose{};
  w.ball.position = {0, 0.46875f, 0};
  c.figure(std::nullopt, 4, glm::vec3(1, 5, 0), glm::vec3(-1, 5, 0));
  sync_ball(c.w);
  EXPECT_EQ(c.at(), glm::vec3(1.4f, 5, -w.ball.radius));  // the left hand
  // With a second referee it is no longer clear who holds the ball, so it goes back to the world's
  // point.
  c.figure(std::nullopt, 4, glm::vec3(1, 5, 0), glm::vec3(-1, 5, 0));
  sync_ball(c.w);
  EXPECT_EQ(c.at(), glm::vec3(0, 0.46875f, 0));
}

TEST(ViewBallSync, AfterTheMatchTheBallIsHiddenButStillPlaced) {
  Court c;
  auto& w = c.world();
  w.restart = 2;
  w.ball.state = kovo_sim::ball::Loose{};
  w.ball.position = {7, 1, 2};
  sync_ball(c.w);
  EXPECT_EQ(c.shown(), engine::Visibility::Hidden);
  EXPECT_EQ(c.at(), glm::vec3(7, 1, 2));
  // The same entity is shown again once restart is 0; hiding must not stick.
  w.restart = 0;
  sync_ball(c.w);
  EXPECT_EQ(c.shown(), engine::Visibility::Inherited);
}

}  // namespace
}  // namespace view_ball_test

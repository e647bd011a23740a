// Contacts between players in small worlds without poses (bodies touch within 3.5 ft on the floor
// plane and reach 1.25 ft each): the box-out hold, trick throws that do not happen, the push
// shares, the stop at the basket supports and the angle tests.
#include <cmath>
#include <optional>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace contacts_test {
namespace {

using body_world_fixture::Spot;
constexpr float kPi = 3.1415927f;

World court(std::vector<Spot> spots, std::size_t possession = 1) {
  World w = body_world_fixture::world_of(spots);
  w.restart = 0;
  w.phase.state = 4;
  w.possession = possession;
  w.toss.state = 0;
  return w;
}

TEST(FacingTests, OffsetsOctantsAndQuadrants) {
  // Player 0 at the origin looks along +z (facing 0); player 1 stands around him.
  struct Case {
    const char* name;
    std::array<float, 2> at;
    std::uint32_t turn_away;
    bool within192, within128;
  };
  const Case cases[] = {
      {"straight ahead", {0.0f, 2.0f}, 0, true, true},
      {"behind", {0.0f, -2.0f}, 512, false, false},
      {"to the side (bearings truncate toward 0)", {2.0f, 0.0f}, 257, false, false},
      {"an eighth round", {2.0f, 2.0f}, 129, true, false},
      {"just inside 128 (bearing -436.4 steps truncates to -436)", {1.0f, 2.0f}, 77, true, true},
  };
  for (const Case& c : cases) {
    World w = court({{0, 0.0f, 0.0f, 0.0f}, {1, c.at[0], c.at[1]}});
    EXPECT_EQ(w.backdown_bump(0, 1), c.turn_away) << c.name;
    EXPECT_EQ(w.faces_within(0, 1, 192), c.within192) << c.name;
    EXPECT_EQ(w.faces_within(0, 1, 128), c.within128) << c.name;
  }
}

TEST(BoxOutHold, HoldsTheBoxedPlayerBehindHisBoxerAtMostFourTenthsAFoot) {
  // The boxer (player 0) faces +z: his boxed player belongs 1.2 x 2.15 ft behind him.
  for (const float start : {-6.0f, -2.8f}) {
    World w = court({{0, 0.0f, 0.0f, 0.0f}, {1, 0.0f, start}});
    w.players[0].body_flags[0] = 1;
    w.players[0].box_out[0] = 1;
    w.players[1].body_flags[3] = 1;
    w.players[1].box_out[1] = 0;
    w.step_contacts({});
    const float spot = -angle::body_scale(10.2011f) * 2.15f;
    const float moved = w.players[1].position[1] - start;
    if (std::fabs(spot - start) > 0.4f) {
      EXPECT_NEAR(moved, 0.4f, 1e-5f) << start;
    } else {
      EXPECT_NEAR(w.players[1].position[1], spot, 1e-4f) << start;
    }
    EXPECT_EQ(w.players[0].position, (std::array<float, 2>{0.0f, 0.0f})) << start;
  }
}

World trick_court(std::uint16_t clip) {
  // The trickster (player 0, team 1) faces his defender (player 1) 1.5 ft along +z.
  World w = court({{1, 0.0f, 0.0f, 0.0f}, {0, 0.0f, 1.5f, kPi}});
  body::player::Trick t;
  t.play.knock = true;
  t.play.row = 5;
  t.play.run.record = clip;
  w.players[0].action = t;
  return w;
}

TEST(TrickContacts, ThrowsNobodyWithoutADrawWhenTheyMayNot) {
  struct Case {
    const char* name;
    std::uint16_t clip;
    void (*set)(World&);
    bool disarmed;
  };
  const Case cases[] = {
      {"a no-throw clip disarms", 202, [](World&) {}, true},
      {"another no-throw clip", 689, [](World&) {}, true},
      {"a countering defender facing him", 100,
       [](World& w) {
         body::player::Stealing s;
         s.counter = true;
         s.stance = body::counter::Stance{};
         w.players[1].action = s;
       },
       false},
      {"the defender holds the ball", 100, [](World& w) { w.ball.state = ball::Held{1}; }, false},
      {"the trickster looks away", 100, [](World& w) { w.players[0].facing = kPi; }, false},
      {"the defender is a team-mate", 100, [](World& w) { w.players[1].team = 1; }, false},
      {"out of reach", 100,
       [](World& w) {
         w.players[1].position = {0.0f, 3.6f};
       },
       false},
  };
  for (const Case& c : cases) {
    World w = trick_court(c.clip);
    c.set(w);
    const rng::Rng before = w.generator;
    w.step_contacts({});
    EXPECT_EQ(w.generator, before) << c.name;
    const auto* t = w.players[0].action.get_if<body::player::Trick>();
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(t->play.knock, !c.disarmed) << c.name;
    EXPECT_FALSE(t->play.landed) << c.name;
  }
}

TEST(PushShares, WhoGivesWayWhenBodiesOverlap) {
  // Player 0 (team 0, without the ball's side) at x 0 and player 1 (team 1, the side in
  // possession) at x 2.2: 0.3 ft of overlap, player 0 pushed toward -x, player 1 toward +x.
  struct Case {
    const char* name;
    void (*set)(World&);
    float p_share, q_share;
  };
  const Case cases[] = {
      {"both moving: by weight",
       [](World& w) {
         for (auto& p : w.players) p.speed = 5.0f, p.locomotion = 1;
       },
       0.5f, 0.5f},
      {"both moving, heavier P",
       [](World& w) {
         for (auto& p : w.players) p.speed = 5.0f, p.locomotion = 1;
         w.players[0].weight = 300;
         w.players[1].weight = 100;
       },
       0.25f, 0.75f},
      {"P runs into Q standing", [](World& w) { w.players[0].speed = 5.0f, w.players[0].locomotion = 1; },
       1.0f, 0.0f},
      {"Q runs into P standing", [](World& w) { w.players[1].speed = 5.0f, w.players[1].locomotion = 1; },
       0.0f, 1.0f},
      {"nobody moving: P gives way", [](World&) {}, 1.0f, 0.0f},
      {"P locked", [](World& w) { w.players[0].action = body::player::Stumbling{}; }, 0.0f, 1.0f},
      {"Q locked, running",
       [](World& w) {
         w.players[1].action = body::player::Dive{};
         w.players[1].speed = 5.0f, w.players[1].locomotion = 1;
       },
       1.0f, 0.0f},
      {"a pass to Q, running",
       [](World& w) {
         w.players[1].speed = 5.0f, w.players[1].locomotion = 1;
         w.ball.state = ball::Pass{};
         w.ball.pass = ball::PassFlight{ball::ToReceiver{}, 2, 1, 0, 0, 255};
       },
       1.0f, 0.0f},
      {"a pass to P",
       [](World& w) {
         w.ball.state = ball::Pass{};
         w.ball.pass = ball::PassFlight{ball::ToReceiver{}, 2, 0, 0, 0, 255};
       },
       0.0f, 1.0f},
      {"Q with busy hands, still, against a locked P",
       [](World& w) {
         w.players[1].body_flags[1] = 1;
         w.players[0].action = body::player::Stumbling{};
       },
       1.0f, 0.0f},
      {"Q shooting, running",
       [](World& w) {
         w.players[1].action = body::player::Shooting{};
         w.players[1].speed = 5.0f, w.players[1].locomotion = 1;
       },
       1.0f, 0.0f},
      {"P shooting", [](World& w) { w.players[0].action = body::player::Shooting{}; }, 0.0f, 1.0f},
      {"Q blocking in the air, P still",
       [](World& w) {
         w.players[1].action = body::player::Jumping{0.0f, false, body::block::Jump{}};
         w.players[1].height = 2.0f;
       },
       0.0f, 1.0f},
      {"Q blocking in the air, P running",
       [](World& w) {
         w.players[1].action = body::player::Jumping{0.0f, false, body::block::Jump{}};
         w.players[1].height = 2.0f;
         w.players[0].speed = 5.0f, w.players[0].locomotion = 1;
       },
       1.0f, 0.0f},
      {"the opening toss under way",
       [](World& w) {
         for (auto& p : w.players) p.speed = 5.0f, p.locomotion = 1;
         w.toss.state = 2;
       },
       1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    World w = court({{0, 0.0f, 0.0f}, {1, 2.2f, 0.0f}, {1, 20.0f, 20.0f}});
    c.set(w);
    w.step_contacts({});
    EXPECT_NEAR(-w.players[0].position[0], c.p_share * 0.3f, 1e-5f) << c.name;
    EXPECT_NEAR(w.players[1].position[0] - 2.2f, c.q_share * 0.3f, 1e-5f) << c.name;
  }
}

TEST(PushShares, TeamMatesInAReboundJumpAndWhoStartedFromWhere) {
  // Team-mates keep P = the lower index. P in the air in a rebound jump against Q on the floor
  // gives way to a moving Q or when his side does not have the ball.
  struct Case {
    const char* name;
    bool q_moving;
    std::size_t possession;
    float p_share;
  };
  const Case cases[] = {
      {"Q moving", true, 0, 0.0f},
      {"P's side without the ball", false, 1, 0.0f},
      {"Q still, P's side with the ball", false, 0, 1.0f},
  };
  for (const Case& c : cases) {
    World w = court({{0, 0.0f, 0.0f}, {0, 2.2f, 0.0f}}, c.possession);
    w.players[0].action = body::player::ReboundJump{};
    w.players[0].height = 2.0f;
    if (c.q_moving) w.players[1].speed = 5.0f, w.players[1].locomotion = 1;
    w.step_contacts({});
    EXPECT_NEAR(-w.players[0].position[0], c.p_share * 0.3f, 1e-5f) << c.name;
    EXPECT_NEAR(w.players[1].position[0] - 2.2f, (1.0f - c.p_share) * 0.3f, 1e-5f) << c.name;
  }
}

TEST(PushShares, AnAirbornePushStopsShortOfTheBasketSupport) {
  // Player 0 is pushed along +x at 0.4 ft by the shooting player 1 in front of him.
  for (const bool in_air : {true, false}) {
    for (const float z : {0.0f, 4.5f}) {
      World w = court({{0, 37.8f, z}, {1, 35.8f, z}});
      w.players[1].action = body::player::Shooting{};
      if (in_air) {
        w.players[0].action = body::player::Jumping{};
        w.players[0].height = 2.0f;
      }
      w.step_contacts({});
      const float expected = in_air && z < 4.4f ? 37.9f : 38.2f;
      EXPECT_NEAR(w.players[0].position[0], expected, 1e-5f) << in_air << " " << z;
    }
  }
}

TEST(ContactMemory, CountsUnbrokenContactWithOnePartner) {
  World w = court({{0, 0.0f, 0.0f}, {1, 2.2f, 0.0f}});
  for (int k = 0; k < 3; ++k) {
    w.players[0].position = {0.0f, 0.0f};
    w.players[1].position = {2.2f, 0.0f};
    w.step_contacts({});
  }
  EXPECT_EQ(w.contacts.index[1], 0);
  EXPECT_EQ(w.contacts.count[1], 2);
  EXPECT_EQ(w.contacts.index[0], -1);
}

TEST(StepContacts, UsesTheTickStartPositionsForWhoIsNear) {
  // Now 2.2 ft apart, but 20 ft apart when the tick began: no contact.
  World w = court({{0, 0.0f, 0.0f}, {1, 2.2f, 0.0f}});
  const std::vector<std::array<float, 2>> start{{0.0f, 0.0f}, {20.0f, 0.0f}};
  w.step_contacts(start);
  EXPECT_EQ(w.players[1].position[0], 2.2f);
  EXPECT_EQ(w.contacts.index[1], -1);
}

// A pair nearer than 12 ft but farther apart than both can reach is left alone without working
// out its reaches, and still takes down the poses those reaches would have asked for (the ones of
// a player facing the other): a later pair reads them as they stood before its pushes.
TEST(StepContacts, AFarPairTakesDownThePosesItsReachesWouldAskFor) {
  struct Case {
    const char* name;
    float facing0, facing1;
    std::size_t samples;
  };
  const Case cases[] = {
      {"facing each other", kPi / 2, -kPi / 2, 2},
      {"one turned away", -kPi / 2, -kPi / 2, 1},
      {"both turned away", -kPi / 2, kPi / 2, 0},
  };
  for (const Case& c : cases) {
    World w = body_world_fixture::posed_world({{0, 0.0f, 0.0f, c.facing0}, {1, 8.0f, 0.0f, c.facing1}});
    w.restart = 0;
    w.phase.state = 4;
    w.toss.state = 0;
    for (auto& p : w.players) p.heading = p.facing;
    ASSERT_GE(8.0f, w.reach_bound(0) + w.reach_bound(1)) << c.name;
    EXPECT_EQ(w.step_contacts({}), c.samples) << c.name;
    EXPECT_EQ(w.players[0].position, (std::array<float, 2>{0.0f, 0.0f})) << c.name;
    EXPECT_EQ(w.players[1].position, (std::array<float, 2>{8.0f, 0.0f})) << c.name;
  }
}

TEST(BodyKnock, ABlockOfAShotAnyOtherDeflectionAndTheKnockTimer) {
  struct Case {
    const char* name;
    std::size_t team;
    bool shot;
    bool block;
  };
  const Case cases[] = {
      {"the defence against a shot", 1, true, true},
      {"the shooter's own side", 0, true, false},
      {"a loose ball", 1, false, false},
  };
  for (const Case& c : cases) {
    World w = court({{0, 30.0f, 0.0f}, {c.team, 33.0f, 0.0f}}, 0);
    w.ball.position = {32.5f, 6.0f, 0.0f};
    w.ball.velocity = {30.0f, 0.0f, 0.0f};
    if (c.shot) {
      w.ball.state = ball::Shot{};
      w.ball.shot = ball::ShotFlight{};
      w.ball.shot->shooter = 0;
    } else {
      w.ball.state = ball::Loose{};
    }
    w.catching = Catching{};
    ball::BodyContact contact{0.5f, {-1.0f, 0.0f, 0.0f}, {33.0f, 6.0f, 0.0f}};
    w.body_knock(1, contact);
    EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state)) << c.name;
    EXPECT_FALSE(w.catching.has_value()) << c.name;
    EXPECT_EQ(w.ball.credit[c.team], std::optional<std::uint8_t>{1}) << c.name;
    EXPECT_EQ(w.players[1].cooldown, 10) << c.name;
    ASSERT_FALSE(w.events.empty()) << c.name;
    if (c.block) {
      const auto* b = std::get_if<event::Block>(&w.events.back());
      ASSERT_NE(b, nullptr) << c.name;
      EXPECT_EQ(b->shooter, 0u) << c.name;
    } else {
      EXPECT_NE(std::get_if<event::Deflection>(&w.events.back()), nullptr) << c.name;
    }
  }
  // Moving away from the body: no deflection, the knock timer still starts (and only from 0).
  World w = court({{0, 30.0f, 0.0f}, {1, 33.0f, 0.0f}}, 0);
  w.ball.position = {32.5f, 6.0f, 0.0f};
  w.ball.velocity = {-30.0f, 0.0f, 0.0f};
  w.players[1].cooldown = 4;
  w.body_knock(1, {0.5f, {-1.0f, 0.0f, 0.0f}, {33.0f, 6.0f, 0.0f}});
  EXPECT_TRUE(w.events.empty());
  EXPECT_EQ(w.players[1].cooldown, 4);
}

}  // namespace
}  // namespace contacts_test
}  // namespace kovo_sim

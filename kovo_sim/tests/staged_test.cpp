// The staged special move in the world.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/tests/brevanto_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace {

World world() {
  std::vector<body::player::Player> ps;
  for (std::size_t i = 0; i < 6; ++i) {
    ps.emplace_back(i / 3, std::array<float, 2>{static_cast<float>(i) * 4.0f - 10.0f, 1.0f}, 0.0f);
  }
  return World(Hoop::native(), std::move(ps), rules::Rules{}, 1);
}

// Ticks the task spends in each state until it ends (at most 200 ticks).
std::vector<std::uint32_t> task_states(World& w) {
  std::vector<std::uint32_t> ticks_in(4);
  for (int k = 0; k < 200 && w.brevanto_task; ++k) {
    w.step_brevanto_task();
    if (w.brevanto_task) ++ticks_in[w.brevanto_task->state];
  }
  return ticks_in;
}

TEST(BrevantoTask, CountsDownShorterWhileTheHolderDunks) {
  for (const bool dunking : {false, true}) {
    World w = world();
    w.ball.state = ball::Held{4};
    if (dunking) w.players[4].action = body::player::Dunking{};
    w.brevanto_task = BrevantoTask{0, 1, 0, {7, 9}};
    w.teams[1].starter = 1;
    w.teams[1].meter = 50000;
    w.teams[1].meter_fraction = 0.5f;
    w.teams[1].hold = 1200;
    w.teams[0].meter = 30000;
    EXPECT_EQ(task_states(w), (std::vector<std::uint32_t>{0, dunking ? 40u : 60u, 1, 1})) << dunking;
    EXPECT_FALSE(w.brevanto_task);
    EXPECT_EQ(w.teams[1].starter, 0);
    EXPECT_EQ(w.teams[1].meter, 0u);
    EXPECT_EQ(w.teams[1].meter_fraction, 0.0f);
    EXPECT_EQ(w.teams[1].hold, 0u);
    EXPECT_EQ(w.teams[0].meter, 30000u);  // no starter flag: its meter stays
  }
}

TEST(BrevantoTask, WaitsForTheSceneAndItsStart) {
  World w = world();
  w.brevanto_task = BrevantoTask{0, 0, 0, {}};
  w.staged.start = brevanto::Sequence{};
  w.staged.wait = 2;
  w.step_brevanto_task();
  EXPECT_EQ(w.brevanto_task->state, 1);
  w.step_brevanto_task();
  w.staged.sequence = std::move(w.staged.start);
  w.staged.start.reset();
  w.step_brevanto_task();
  ASSERT_TRUE(w.brevanto_task);
  w.staged.sequence.reset();
  w.step_brevanto_task();
  EXPECT_FALSE(w.brevanto_task);
  // An unknown mode ends at once; no task, nothing.
  w.brevanto_task = BrevantoTask{0, 5, 0, {}};
  w.step_brevanto_task();
  EXPECT_FALSE(w.brevanto_task);
  const World idle = w;
  w.step_brevanto_task();
  EXPECT_EQ(w, idle);
}

// --- The start and the staged poses -------------------------------------------------------------

// The fixture's six players (or the first `count` of them) and its valid configuration.
World staged_world(std::size_t count = 6) {
  std::vector<body::player::Player> ps = brevanto_fixture::six_players();
  ps.resize(count);
  World w(Hoop::native(), std::move(ps), rules::Rules{}, 1);
  w.staged_config = std::make_shared<const brevanto::Config>(brevanto_fixture::valid_config());
  return w;
}

TEST(StagedStart, APressStartsItsSceneOnTheSecondTickAfter) {
  World w = staged_world();
  w.ball.state = ball::Held{3};
  w.ball.velocity = {1.0f, 2.0f, 3.0f};
  w.players[3].action = body::player::Shooting{};
  w.players[3].speed = 5.0f;
  w.players[0].speed = 4.0f;
  rng::Rng after = w.generator;
  (void)after.next_u32();
  ASSERT_TRUE(w.request_staged(3));
  EXPECT_EQ(w.generator, after);  // one draw
  ASSERT_TRUE(w.staged.start);
  EXPECT_EQ(w.staged.wait, 2);
  EXPECT_EQ(w.staged.start->script, 5u);
  EXPECT_EQ(w.staged.variety.masks[1], 1);  // the scratch variety is kept
  EXPECT_FALSE(w.staged.sequence);

  w.promote_staged();  // the first tick after the press
  EXPECT_EQ(w.staged.wait, 1);
  EXPECT_FALSE(w.staged.sequence);
  EXPECT_NE(w.players[3].action.get_if<body::player::Shooting>(), nullptr);

  w.promote_staged();  // the second: the scene runs
  ASSERT_TRUE(w.staged.sequence);
  EXPECT_FALSE(w.staged.start);
  const brevanto::Sequence& s = *w.staged.sequence;
  EXPECT_EQ(s.actors[0], 3u);
  EXPECT_EQ(s.actors[3], 0u);
  EXPECT_TRUE(w.players[3].action.is_none());
  EXPECT_EQ(w.players[3].speed, 0.0f);
  EXPECT_EQ(w.players[0].speed, 0.0f);
  EXPECT_EQ(w.players[4].position, (std::array<float, 2>{4.0f, 8.0f}));  // bound to no role
  // Role 0 stands where its track starts (team 1 plays the plan unmirrored), the ball in its hand.
  EXPECT_EQ(w.players[3].position, (std::array<float, 2>{1.0f, 2.0f}));
  const auto hand = w.staged_config->hand_position(w.staged_config->plans[0], s, 0, 0.0f);
  ASSERT_TRUE(hand);
  EXPECT_EQ(w.ball.position, *hand);
  EXPECT_EQ(w.ball.velocity, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

TEST(StagedStart, RefusedPressesKeepOnlyTheirDraw) {
  // Five players: the trigger's team fills roles 0 and 1, role 2 stays unbound.
  World w = staged_world(5);
  brevanto::Config c = brevanto_fixture::valid_config();
  c.plans[0].ball_cues.push_back(brevanto_fixture::cue(30, 5, 1, 0, 2));   // a drop naming role 2: fine
  c.plans[0].ball_cues.push_back(brevanto_fixture::cue(35, 5, 2, 6, -1));  // role 6 is no player's
  w.staged_config = std::make_shared<const brevanto::Config>(c);
  ASSERT_TRUE(World(w).request_staged(3));
  c.plans[0].ball_cues.push_back(brevanto_fixture::cue(40, 5, 2, 2, -1));  // a shot by role 2
  w.staged_config = std::make_shared<const brevanto::Config>(c);
  rng::Rng after = w.generator;
  (void)after.next_u32();
  EXPECT_FALSE(w.request_staged(3));
  EXPECT_EQ(w.generator, after);
  EXPECT_FALSE(w.staged.start);
  EXPECT_EQ(w.staged.variety.masks[1], 0);
  // Without a configuration nothing starts and nothing is drawn.
  World bare(Hoop::native(), brevanto_fixture::six_players(), rules::Rules{}, 1);
  const World before = bare;
  EXPECT_FALSE(bare.request_staged(3));
  bare.promote_staged();
  bare.step_staged_pose();
  EXPECT_EQ(bare, before);
  EXPECT_THROW((void)w.request_staged(5), kovo_base::Panic);
}

TEST(StagedPose, FinishingHoldersKeepTheBallAndStrayBindingsAreBrokenInvariants) {
  World w = staged_world();
  w.ball.state = ball::Held{3};
  ASSERT_TRUE(w.request_staged(3));
  w.staged.wait = 1;
  w.staged.start->finishing = 1;  // role 0 left the plan
  w.ball.position = {9.0f, 3.0f, 9.0f};
  w.promote_staged();
  ASSERT_TRUE(w.staged.sequence);
  EXPECT_EQ(w.ball.position, (std::array<float, 3>{9.0f, 3.0f, 9.0f}));
  EXPECT_EQ(w.players[3].position, (std::array<float, 2>{3.0f, 6.0f}));  // not posed either
  w.staged.sequence->actors[1] = 6;
  EXPECT_THROW(w.step_staged_pose(), kovo_base::Panic);
  // A sequence whose plan is gone poses nothing.
  w.staged.sequence->actors[1].reset();
  w.staged.sequence->script = 6;
  w.staged.sequence->finishing = 0;
  const World before = w;
  w.step_staged_pose();
  EXPECT_EQ(w, before);
}

}  // namespace
}  // namespace kovo_sim

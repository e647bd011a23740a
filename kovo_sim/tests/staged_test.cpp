// The staged special move in the world.
#include <array>
#include <cstdint>
#include <vector>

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

}  // namespace
}  // namespace kovo_sim

// A half-court set play against three man-to-man defenders, stepped tick by tick in the tactics'
// place: the play is run and the defence coach updated, every player's Brain runs and his stick
// walks him. Two runs of the same scene, and one picked up from a snapshot halfway, must agree on
// every tick's checksum.
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "kovo_sim/ai/coach.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/frame.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/ai_scene.hpp"
#include "kovo_sim/world/disc.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace plays_scene_test {
namespace {

using plays::Play;

constexpr std::size_t kTicks = 600;
constexpr std::size_t kSnapshotAt = 300;

// Team 0 in the half court it attacks (the hoop at x = 36.75) with its carrier, post and
// perimeter roles, team 1's three defenders goal-side of their men; the defence coach starts and
// the play begins.
World scene(std::int32_t kind, const disc::Data& disc) {
  World w = ai_court_fixture::court({{0, 12.0f, 4.0f},
                                     {0, 24.0f, -14.0f},
                                     {0, 16.0f, 18.0f},
                                     {1, 18.0f, 3.0f},
                                     {1, 29.0f, -11.0f},
                                     {1, 21.0f, 15.0f}});
  w.set_match_values(std::vector<body::gait_select::GaitProfile>(6), std::vector<float>(6, 1.0f),
                     std::vector<float>(6, 1.0f));
  EXPECT_TRUE(w.install(disc));
  w.ball.state = ball::Held{0};
  w.ai.game.phase = 4;
  ai_scene::reserve(w);
  w.ai.brains[0].style = 1;
  w.ai.brains[1].style = 2;
  w.ai.brains[2].style = 3;
  // The handler shoots well enough for the screen branch of kind 6.
  w.players[0].ratings[6] = 0.8f;
  const Frame f = ai_court_fixture::computers(6);
  rng::Rng draws = w.generator;
  {
    Ctx ctx = f.ctx(w, draws, w.ai);
    std::span<Brain> brains(w.ai.brains);
    w.ai.coaches[1].defence.start(ctx, brains, 1);
    w.ai.coaches[0].playbook.play = Play::begin(ctx, brains, 0, kind, std::nullopt);
    w.ai.game = ctx.game;
  }
  w.generator = draws;
  return w;
}

// One tick: the play and the defence coach, then each player's Brain and walk.
void tick(World& w) {
  const Frame f = ai_court_fixture::computers(w.players.size());
  rng::Rng draws = w.generator;
  {
    Ctx ctx = f.ctx(w, draws, w.ai);
    std::span<Brain> brains(w.ai.brains);
    w.ai.coaches[1].defence.update(ctx, 1);
    Play& play = w.ai.coaches[0].playbook.play;
    if (play.kind != -1) {
      if (play.done(ctx, brains, 0)) {
        play = Play{};
      } else {
        play.run(ctx, brains, 0);
      }
    }
    w.ai.game = ctx.game;
  }
  w.generator = draws;
  ai::track(w.ai.game, w, f.computer);
  for (std::size_t k = 0; k < w.players.size(); ++k) {
    const std::size_t p = w.update_order[k];
    const std::optional<input::Input> in = w.ai_player(f, p);
    if (in) w.players[p].walk(*in, w.ball.holder() == p, body::player::FaceLock{}, 1.0f);
  }
  // No ball flies here: a pass pressed by the holder's Pass act reaches its target at once.
  if (const std::optional<std::size_t> h = w.ball.holder()) {
    const Brain& b = w.ai.brains[*h];
    const auto* pass = b.nodes.empty() ? nullptr : std::get_if<offence::Pass>(&b.nodes.front().act);
    if (pass && (b.pad.buttons & 0x100) != 0 && pass->target >= 0 &&
        static_cast<std::size_t>(pass->target) != *h)
      w.take_ball(static_cast<std::size_t>(pass->target));
  }
  ++w.tick;
}

// The checksums after each tick from `from` up to kTicks.
std::vector<std::uint64_t> run(World w, std::size_t from) {
  std::vector<std::uint64_t> sums;
  for (std::size_t t = from; t < kTicks; ++t) {
    tick(w);
    sums.push_back(w.checksum());
  }
  return sums;
}

// The first tick whose checksums differ, none when all agree.
std::optional<std::size_t> first_difference(const std::vector<std::uint64_t>& a,
                                            const std::vector<std::uint64_t>& b, std::size_t offset) {
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
    if (a[k] != b[k]) return k + offset + 1;
  }
  return std::nullopt;
}

class PlayScene : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(PlayScene, RunsTheSameTwiceAndAcrossASnapshot) {
  const disc::Data disc = ai_scene::data();
  const World start = scene(GetParam(), disc);
  ASSERT_NE(start.ai.coaches[0].playbook.play.kind, -1);
  ASSERT_FALSE(start.ai.coaches[0].playbook.play.ended);
  const std::vector<std::uint64_t> first = run(start, 0);
  const std::vector<std::uint64_t> second = run(start, 0);
  ASSERT_EQ(first.size(), kTicks);
  EXPECT_EQ(first_difference(first, second, 0), std::nullopt);

  World half = start;
  for (std::size_t t = 0; t < kSnapshotAt; ++t) tick(half);
  ASSERT_EQ(half.checksum(), first[kSnapshotAt - 1]);
  auto back = World::from_snapshot(half.to_snapshot());
  ASSERT_TRUE(back) << back.error();
  ASSERT_TRUE(back->install(disc));
  ai_scene::reserve(*back);
  const std::vector<std::uint64_t> resumed = run(*back, kSnapshotAt);
  const std::vector<std::uint64_t> tail(first.begin() + kSnapshotAt, first.end());
  EXPECT_EQ(first_difference(tail, resumed, kSnapshotAt), std::nullopt);
}

// Kind 13 (post and cut) and kind 6 (the screen for a good shooter).
INSTANTIATE_TEST_SUITE_P(Kinds, PlayScene, ::testing::Values(13, 6));

}  // namespace
}  // namespace plays_scene_test
}  // namespace kovo_sim::ai

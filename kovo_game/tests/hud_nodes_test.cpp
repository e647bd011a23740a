/*
 * Spawns the HUD's nodes into an ECS world and counts them by marker component, then lets the
 * update write their texts. Which nodes appear depends on the resources present at spawn time: the
 * cheat words, the art and the look. Each test therefore inserts or edits those first, then calls
 * `spawn()`, and just the last one goes on to `update_hud`, which also needs the match, the team
 * names and the controls.
 */
#include "kovo_game/match/view/hud_nodes.hpp"

#include <string>

#include "engine/draw/ui.hpp"
#include "engine/ecs/query.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/hud/systems.hpp"
#include "kovo_game/match/view/indicators.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <gtest/gtest.h>

namespace hud_nodes_test {
namespace {

using namespace kovo_game::view;

class HudNodes : public testing::Test {
 protected:
  // Inserts what the tests share but leaves out `art`, which a test may still change before
  // inserting it. Seven badges are made, one more than the nodes expected, so the limit of six is
  // really put to the test.
  void SetUp() override {
    world.insert_resource(kovo_game::setup::MatchCheats{});
    world.insert_resource(kovo_game::setup::MatchSetup{});
    world.insert_resource(kovo_game::setup::Disc{
        kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}});
    auto& images = world.insert_resource(engine::Assets<engine::Image>{});
    for (int i = 0; i < 7; ++i) art.badges.push_back(images.add(engine::Image::filled(2, 2, 1, 1, 1)));
  }
  template <class M>
  std::size_t count() {
    std::size_t n = 0;
    engine::Query<const M&>(world).each([&](const M&) { ++n; });
    return n;
  }
  // Flushes before returning, so that the queries run after anything the spawning left pending has
  // been applied.
  void spawn() {
    spawn_hud(world);
    world.flush();
  }
  engine::World world;
  kovo_game::art::Art art;
};

TEST_F(HudNodes, BadgesAlwaysAndThePlainHudOnlyWithoutTheDiscArt) {
  world.insert_resource(art);
  spawn();
  EXPECT_EQ(count<Badge>(), 6u) << "at most six badges";
  EXPECT_EQ(count<ScoreText>(), 1u) << "no look: the plain HUD";
  EXPECT_EQ(count<MeterText>(), 1u);
  EXPECT_EQ(count<TurboText>(), 1u);
}

TEST_F(HudNodes, TheDiscArtLeavesOnlyTheBadges) {
  // Set before the art is inserted. The plain HUD gives way only when both this picture and a Look
  // are there; the next test has the Look alone.
  art.hud = art.badges[0];
  world.insert_resource(art);
  world.insert_resource(kovo_game::look::Look{});
  spawn();
  EXPECT_EQ(count<Badge>(), 6u);
  EXPECT_EQ(count<ScoreText>(), 0u);
}

TEST_F(HudNodes, ALookWithoutTheHudPictureStillGivesThePlainHud) {
  world.insert_resource(art);
  world.insert_resource(kovo_game::look::Look{});
  spawn();
  EXPECT_EQ(count<ScoreText>(), 1u);
}

TEST_F(HudNodes, TheNoHudCheatSpawnsNothing) {
  world.insert_resource(art);
  // A nonzero word switches the cheat on, and it removes the badges as well, which the other cases
  // keep.
  world.resource<kovo_game::setup::MatchCheats>().words[kovo_game::hud::kNoHudCheat] = 1;
  spawn();
  EXPECT_EQ(count<Badge>(), 0u);
  EXPECT_EQ(count<ScoreText>(), 0u);
}

TEST_F(HudNodes, UpdateWritesEachLineToItsNodes) {
  kovo_sim::World w = kovo_game_test::six_player_world();
  w.restart = 0;
  w.rules.shot_clock_on = 1;
  // Slightly below zero on purpose: the line must read 0, not -0 or -1.
  w.shot_clock = -0.01f;
  // Side 1 has the ball, which puts the star after "Hawks" in the score line.
  w.possession = 1;
  kovo_game::game::Sim sim(std::move(w));
  sim.play_line = "Steal";
  world.insert_resource(std::move(sim));
  world.insert_resource(kovo_game::setup::TeamNames{{{{"A", "Owls"}, {"B", "Hawks"}}}});
  world.insert_resource(kovo_game::controls::Control{});
  spawn();
  update_hud(world);
  std::string score, meters, turbo;
  // The markers are asked for as pointers, null where a node lacks them, so one pass can sort the
  // three texts.
  engine::Query<const engine::TextNode&, const ScoreText*, const MeterText*, const TurboText*>(world).each(
      [&](const engine::TextNode& t, const ScoreText* s, const MeterText* m, const TurboText* u) {
        if (s) score = t.text;
        if (m) meters = t.text;
        if (u) turbo = t.text;
      });
  EXPECT_EQ(score, "  Owls  0  -  0  Hawks*    shot clock 0");
  EXPECT_EQ(meters.substr(0, 4), "Owls");
  EXPECT_NE(meters.find('\n'), std::string::npos);
  EXPECT_EQ(turbo, "") << "no play-by-play marker";
  // The play line was "Steal" all along; it shows only once this resource exists.
  world.insert_resource(kovo_game::hud::PlayByPlay{});
  update_hud(world);
  engine::Query<const engine::TextNode&, engine::With<TurboText>>(world).each(
      [&](const engine::TextNode& t) { turbo = t.text; });
  EXPECT_EQ(turbo, "Steal");
}

}  // namespace
}  // namespace hud_nodes_test

#include <vector>

#include "engine/ecs/state.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/match/boards/post_game.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/hud/draw.hpp"
#include "kovo_game/match/hud/school_menu.hpp"
#include "kovo_game/match/hud/school_prompt.hpp"
#include "kovo_game/match/hud/state.hpp"
#include "kovo_game/match/hud/systems.hpp"
#include "kovo_game/tests/look_support.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace hud_systems_test {
namespace {

using kovo_game::look::Slot;

class HudSystems : public testing::Test {
 protected:
  void SetUp() override {
    auto font = kovo_assets::font::parse(kovo_game_test::block_font());
    ASSERT_TRUE(font.has_value());
    kovo_game::look::Look look;
    look.fonts.assign(12, *font);
    world.insert_resource(std::move(look));
    auto& images = world.insert_resource(engine::Assets<engine::Image>{});
    kovo_game::art::Art art;
    art.hud = images.add(engine::Image::filled(256, 256, 9, 9, 9));
    page = images.add(engine::Image::filled(2, 2, 1, 1, 1));
    world.insert_resource(std::move(art));
    world.insert_resource(kovo_game::look::Labels{});
    world.insert_resource(kovo_game::hud::HudState{});
    world.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
    world.insert_resource(kovo_game::controls::Control{});
    world.insert_resource(kovo_game::setup::MatchSetup{});
    world.insert_resource(kovo_game::setup::Disc{
        kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}});
    world.insert_resource(kovo_game::setup::MatchCheats{});
    // A page's piece on layer 0, which the HUD must leave alone.
    kovo_game::look::Piece piece;
    piece.rect = {0, 0, 10, 10};
    piece.image = page;
    engine::Commands commands(world);
    kovo_game::look::SlotNodes nodes(world);
    kovo_game::look::show(commands, nodes, std::vector{piece}, kovo_game::Screen::Playing, 0);
    world.flush();
  }
  // Shown nodes per layer (0 and 4).
  std::array<std::size_t, 2> shown() {
    std::array<std::size_t, 2> n{};
    engine::Query<const Slot&, const engine::Visibility&>(world).each(
        [&](const Slot& s, const engine::Visibility& v) {
          if (v != engine::Visibility::Hidden) ++n[s.layer == 0 ? 0 : 1];
        });
    return n;
  }
  void draw() {
    kovo_game::hud::draw(world);
    world.flush();
  }

  engine::World world;
  engine::Handle<engine::Image> page;
};

TEST_F(HudSystems, TheHudDrawsOnItsLayerAndHidesOnlyThatLayer) {
  draw();
  const auto first = shown();
  EXPECT_EQ(first[0], 1u);
  EXPECT_GT(first[1], 20u) << "the scoreboard's pieces";
  world.insert_resource(kovo_game::game::Paused{});
  world.resource<kovo_game::game::Paused>().open = true;
  draw();
  EXPECT_EQ(shown(), (std::array<std::size_t, 2>{1, 0}))
      << "the pause hides the HUD, not the pause's own layer";
  world.resource<kovo_game::game::Paused>().open = false;
  draw();
  EXPECT_EQ(shown()[1], first[1]);
  world.resource<kovo_game::setup::MatchCheats>().words[kovo_game::hud::kNoHudCheat] = 1;
  draw();
  EXPECT_EQ(shown()[1], 0u) << "the no-HUD cheat empties the HUD's nodes every frame";
}

// A shown prompt adds its glyph to the HUD only while the running story context is a lesson; the
// lessons menu and the post-match boards hide the whole HUD.
TEST_F(HudSystems, ALessonAddsThePromptAndTheLessonsMenuOrTheBoardsHideTheHud) {
  auto& images = world.resource<engine::Assets<engine::Image>>();
  const auto sheet = images.add(engine::Image::filled(16, 16, 2, 2, 2));
  world.resource<kovo_game::look::Look>().buttons =
      kovo_game::look::ButtonAtlas{sheet, {engine::PixelRect{{0, 0}, {13, 12}}}};
  const auto glyphs = [&] {
    std::size_t n = 0;
    engine::Query<const Slot&, const engine::ImageNode&, const engine::Visibility&>(world).each(
        [&](const Slot& s, const engine::ImageNode& node, const engine::Visibility& v) {
          if (s.layer == kovo_game::hud::kLayer && v != engine::Visibility::Hidden && node.image == sheet)
            ++n;
        });
    return n;
  };
  auto& prompt = world.insert_resource(kovo_game::school_prompt::Prompt{});
  prompt.shown = true;
  prompt.fade = 255;
  prompt.button = 0;
  auto& running = world.insert_resource(kovo_game::story::Running{});
  draw();
  EXPECT_EQ(glyphs(), 0u) << "no lesson runs";
  running.context = kovo_game::story::Lesson{4};
  draw();
  EXPECT_EQ(glyphs(), 1u);
  prompt.shown = false;
  draw();
  EXPECT_EQ(glyphs(), 0u) << "a hidden prompt";
  prompt.shown = true;

  auto& lessons = world.insert_resource(kovo_game::school_menu::LessonMenu{});
  lessons.open = true;
  draw();
  EXPECT_EQ(shown(), (std::array<std::size_t, 2>{1, 0})) << "the lessons menu covers the match";
  lessons.open = false;
  auto& post = world.insert_resource(kovo_game::boards::PostGame{});
  draw();
  EXPECT_EQ(glyphs(), 1u) << "no boards yet";
  post.boards.emplace_back(kovo_game::boards::board::Teams{});
  draw();
  EXPECT_EQ(shown(), (std::array<std::size_t, 2>{1, 0})) << "the boards cover the match";
}

TEST_F(HudSystems, TheStepReadsTheTickEvents) {
  world.insert_resource(kovo_game::game::TickEvents{{kovo_sim::event::Steal{4, 0, false}}, false});
  kovo_game::hud::step(world);
  const auto& state = world.resource<kovo_game::hud::HudState>();
  EXPECT_EQ(state.popups[0][0].name_ticks, 89);
  EXPECT_EQ(state.popups[0][0].points, "1000");
  // Replayed events are not applied.
  world.resource<kovo_game::game::Sim>().world.tick += 1;
  world.insert_resource(kovo_game::game::TickEvents{{kovo_sim::event::Steal{1, 3, false}}, true});
  kovo_game::hud::step(world);
  EXPECT_EQ(state.popups[1][0].name_ticks, 0);
}

// The replay banner and the covered HUD follow the replay tape's manager, the tape's special-move
// task and the intro's parts; while a replay shows, the scores are read from the live world the
// tape keeps aside, not from the recorded one on screen.
TEST_F(HudSystems, TheStepFollowsTheTapeTheSpecialMoveTaskAndTheIntro) {
  using kovo_game::tape::Tape;
  namespace replay = kovo_sim::replay;
  auto& state = world.resource<kovo_game::hud::HudState>();
  auto& sim = world.resource<kovo_game::game::Sim>().world;
  auto& tape = world.insert_resource(Tape{});
  const auto tick = [&] {
    kovo_game::hud::step(world);
    ++sim.tick;
  };

  // A score replay starts: the banner opens and the HUD is covered.
  tape.manager.reason = 2;
  tape.manager.started = true;
  tape.manager.state = replay::State::Playing;
  tape.stash = sim;
  tape.stash->goal_scores = {7, 3};
  tick();
  EXPECT_EQ(state.banner.kind, 1u);
  EXPECT_EQ(state.banner.frame, 1u);
  EXPECT_TRUE(state.covered);
  tape.manager.started = false;
  for (int i = 0; i < 40; ++i) tick();
  EXPECT_EQ(state.banner.kind, 1u);
  EXPECT_EQ(state.banner.frame, 41u);

  // It ends: the banner leaves over 12 steps and the read-outs count the live world's scores.
  tape.manager.ended = true;
  tape.manager.state = replay::State::Recording;
  tick();
  EXPECT_EQ(state.banner.kind, 2u);
  EXPECT_FALSE(state.covered);
  EXPECT_EQ(state.scores[1].actual, 7u) << "team 0 on side 1, from the kept live world";
  EXPECT_EQ(state.scores[0].actual, 3u);
  tape.manager.ended = false;
  tape.stash.reset();
  for (int i = 0; i < 11; ++i) tick();
  EXPECT_EQ(state.banner.kind, 0u);

  // The special moves' own replays (reasons 5 and 7) bring no replay banner.
  for (const std::uint32_t reason : {5u, 7u}) {
    tape.manager.reason = reason;
    tape.manager.started = true;
    tick();
    EXPECT_EQ(state.banner.kind, 0u) << reason;
    EXPECT_FALSE(state.covered) << reason;
  }
  tape.manager.started = false;

  // The tape's special-move task, done, uncovers the HUD and sends a shown banner away.
  state.banner = {5, 4, 1};
  state.covered = true;
  auto& task = world.insert_resource(kovo_game::tape::BrevantoTask{replay::BrevantoTask{}});
  task.task->done = true;
  tick();
  EXPECT_FALSE(state.covered);
  EXPECT_EQ(state.banner.kind, 2u);
  task.task->done = false;

  // An intro part covers the HUD and puts up the court title; the intro's end uncovers it.
  auto& intro = world.insert_resource(kovo_game::intro::MatchIntro{});
  intro.current.emplace();
  intro.queue.emplace_back();
  tick();
  EXPECT_TRUE(state.covered);
  EXPECT_EQ(state.intro_parts, 1u);
  EXPECT_EQ(state.place_card, std::optional<std::uint32_t>(1));
  intro.current = intro.queue.front();
  intro.queue.clear();
  tick();
  EXPECT_EQ(state.intro_parts, 2u) << "the next part, although it plays the same timeline";
  intro.current.reset();
  tick();
  EXPECT_FALSE(state.covered);
  EXPECT_FALSE(state.place_card);
}

}  // namespace
}  // namespace hud_systems_test

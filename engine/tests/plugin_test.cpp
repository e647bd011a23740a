// The plugin shape the README shows: a fixed-step chain gated by a state and a typed condition,
// a set others order against, and state-scoped scene entities.
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/draw/transform.hpp"

#include <gtest/gtest.h>

namespace game {

// A small game plugin adds a fixed-step chain that runs only while Playing and not paused, and a
// second plugin, added earlier, orders its own system after the chain's first step. Systems append
// their names to Trace, so the test reads both what ran and in which order. The test clears the
// trace before each later update and changes the pause flag or the state between frames.
enum class Screen : std::uint8_t { Boot, Menu, Loading, Lobby, Playing, Returning };

struct Paused {
  bool paused = false;
};
struct Ball {
  float x = 0, y = 0;
};
struct Trace {
  std::vector<std::string> lines;
};
// Lets RimPlugin order against the step without naming step_sim or needing GamePlugin to be added
// first.
inline constexpr engine::SystemSet SimStep{"game::SimStep"};

void spawn_scene(engine::Commands commands) {
  commands.spawn(Ball{}, engine::Transform{}, engine::DespawnOnExit<Screen>{Screen::Playing});
}
void step_sim(engine::Query<Ball&> balls, engine::Res<engine::FixedTime> time, engine::ResMut<Trace> t) {
  // Moves by the fixed step's own delta, so the speed does not depend on the frame rate.
  for (Ball& b : balls) b.y -= 32.0f * time->delta_secs();
  t->lines.push_back("step");
}
void crowd_reactions(engine::ResMut<Trace> t) { t->lines.push_back("crowd"); }
void show_rims(engine::ResMut<Trace> t) { t->lines.push_back("rims"); }
bool not_paused(engine::Res<Paused> p) { return !p->paused; }

struct GamePlugin {
  void build(engine::App& app) {
    // Keeps a Paused that is already there, so start-up code may choose the value before adding
    // the plugin.
    app.insert_resource_if_absent(Paused{});
    app.init_resource<Trace>();
    app.add_systems(engine::OnEnter(Screen::Playing), spawn_scene);
    // Both conditions gate the whole chain, but only step_sim is in SimStep. A system ordered
    // after the set may therefore run before crowd_reactions.
    app.add_systems(engine::FixedUpdate,
                    engine::chain(engine::group(step_sim).in_set(SimStep), crowd_reactions)
                        .run_if(engine::in_state(Screen::Playing))
                        .run_if(not_paused));
  }
};
struct RimPlugin {  // added first, ordered after a set of a later plugin
  void build(engine::App& app) {
    app.add_systems(engine::FixedUpdate, engine::system(show_rims).after(SimStep));
  }
};

}  // namespace game

namespace plugin_test {
namespace {

TEST(Plugin, GameChainRunsPerFixedStepOnlyWhilePlayingAndNotPaused) {
  engine::App app;
  // Each update advances time by exactly one timestep, so FixedUpdate runs once per update.
  app.insert_resource(engine::TimeUpdate::manual(app.world().resource<engine::FixedTime>().timestep()));
  app.insert_resource(game::Paused{true});  // inserted by start-up: the plugin keeps it
  app.add_plugin(engine::TransformPlugin{});
  app.init_state(game::Screen::Playing);
  app.add_plugin(game::RimPlugin{});
  app.add_plugin(game::GamePlugin{});
  app.update();
  auto& lines = app.world().resource<game::Trace>().lines;
  // The skipped chain does not hold back show_rims: ordering after a set does not require that the
  // set ran.
  EXPECT_EQ(lines, (std::vector<std::string>{"rims"}));

  app.world().resource<game::Paused>().paused = false;
  lines.clear();
  app.update();
  EXPECT_EQ(lines, (std::vector<std::string>{"step", "rims", "crowd"}));
  engine::Query<const game::Ball&> balls(app.world());
  ASSERT_EQ(balls.count(), 1u);
  EXPECT_LT(balls.single().y, 0.0f);

  app.world().resource<engine::NextState<game::Screen>>().set(game::Screen::Returning);
  lines.clear();
  app.update();
  EXPECT_EQ(lines, (std::vector<std::string>{"rims"}));
  // Leaving Playing removed the ball through its DespawnOnExit, and the chain had already stopped
  // in that same update.
  EXPECT_EQ(engine::Query<const game::Ball&>(app.world()).count(), 0u);
}

}  // namespace
}  // namespace plugin_test

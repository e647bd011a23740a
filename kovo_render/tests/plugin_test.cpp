/*
 * Checks what KovoRenderPlugin adds to an app without graphics devices, by searching the system
 * names in each schedule's order and by looking at the world's resources. One test lets the plugin
 * make its own empty reaction queue; the other inserts a filled queue first and expects it to
 * survive. No pixels are checked.
 */
#include "kovo_render/app/plugin.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/draw/transform.hpp"
#include "kovo_render/court/crowd.hpp"
#include "kovo_render/figures/shadow.hpp"
#include "kovo_render/picture/screen_fx.hpp"

#include <gtest/gtest.h>

namespace plugin_test {
namespace {

using kovo_render::KovoRenderPlugin;
namespace crowd = kovo_render::crowd;

bool has(engine::App& app, engine::ScheduleLabel schedule, const std::string& part) {
  // A fragment of a signature is enough to match, so renaming a type or reordering a system's
  // parameters makes these lookups fail even when behaviour is unchanged.
  const std::vector<std::string> names = app.schedule(schedule).order();
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return n.find(part) != std::string::npos; });
}

TEST(KovoRenderPlugin, WithoutDevicesItRegistersEveryMainWorldSystemAndTheReactionQueue) {
  engine::App app;
  app.add_plugin(engine::TransformPlugin{});
  app.add_plugin(KovoRenderPlugin{});
  // Systems are named by their signatures.
  const std::string pose = "animation::Animator&, const kovo_render::animation::Rig&";
  EXPECT_TRUE(has(app, engine::PostUpdate, pose));
  EXPECT_TRUE(has(app, engine::PostUpdate, "shadow::ShadowSource&, engine::Added"));
  EXPECT_TRUE(has(app, engine::Update, "app::CourtSun"));
  EXPECT_TRUE(has(app, engine::Update, "crowd::CrowdRig&>, engine::ResMut<engine::Assets<engine::Mesh>"));
  EXPECT_TRUE(has(app, engine::FixedUpdate, "net::Net&"));
  EXPECT_FALSE(has(app, engine::FixedUpdate, "CrowdReactions"));  // the game's to register
  ASSERT_TRUE(app.world().has_resource<crowd::CrowdReactions>());
  EXPECT_TRUE(app.world().resource<crowd::CrowdReactions>().queue.empty());
  EXPECT_FALSE(app.world().has_resource<kovo_render::screen_fx::ShownFrames>());
  // The posed bones must reach the propagation of the same frame.
  const std::vector<std::string> post = app.schedule(engine::PostUpdate).order();
  auto find = [&](const char* part) {
    return std::find_if(post.begin(), post.end(),
                        [&](const std::string& n) { return n.find(part) != std::string::npos; });
  };
  // Both iterators point into the one copy held in `post`, which is what makes them comparable. A
  // missing pose system gives end() and fails here.
  EXPECT_LT(find(pose.c_str()), find("propagate_transforms"));
  app.update();
}

TEST(KovoRenderPlugin, KeepsAReactionQueueAnotherPluginMadeFirst) {
  engine::App app;
  // The queue must go in before the plugin: its single entry is how the test tells a kept queue
  // from a fresh, empty one.
  app.insert_resource(crowd::CrowdReactions{{crowd::Reaction{0.75f, 0}}});
  app.add_plugin(KovoRenderPlugin{});
  EXPECT_EQ(app.world().resource<crowd::CrowdReactions>().queue, (std::vector<crowd::Reaction>{{0.75f, 0}}));
}

}  // namespace
}  // namespace plugin_test

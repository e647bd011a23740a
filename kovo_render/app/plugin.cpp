#include "kovo_render/app/plugin.hpp"

#include "engine/draw/render_plan.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/schedule.hpp"
#include "kovo_render/app/sun.hpp"
#include "kovo_render/court/crowd.hpp"
#include "kovo_render/court/net.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_render/figures/shadow.hpp"
#include "kovo_render/picture/screen_fx.hpp"

namespace kovo_render {

void KovoRenderPlugin::build(engine::App& app) {
  // The scene's asset stores and cameras, which the device renderer brings along; without it
  // the systems below still find their stores.
  app.add_plugin(engine::ScenePlugin{});
  app.add_systems(engine::PostUpdate,
                  engine::system(animation::pose_skeletons).before(engine::TransformPropagate));
  app.add_systems(engine::Update, app::sync_court_sun);
  shadow::plugin(app);
  app.add_systems(engine::FixedUpdate, net::step);
  app.insert_resource_if_absent(crowd::CrowdReactions{});
  app.add_systems(engine::Update, crowd::show);
  app.add_plugin(screen_fx::ScreenFxPlugin{});
}

}  // namespace kovo_render

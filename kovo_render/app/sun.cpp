/*
 * Spawns the court's directional light and later re-aims it from the shadow style, so light and
 * shadows agree.
 */
#include "kovo_render/app/sun.hpp"

#include <glm/geometric.hpp>

namespace kovo_render::app {

void spawn_sun(engine::Commands commands) {
  engine::Transform at = engine::Transform::from_translation(kSunStart);
  at.look_at(glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
  commands.spawn(CourtSun{}, engine::DirectionalLight{engine::Color::white(), kSunIlluminance}, at);
}

void sync_court_sun(engine::OptRes<shadow::ShadowStyle> style,
                    engine::Query<engine::Transform&, engine::With<CourtSun>> suns) {
  if (!style) return;
  // Unit length keeps the sun at kSunDistance: a light of (0, -3, -4) becomes (0, -0.6, -0.8) and
  // puts it at (0, 60, 80).
  const glm::vec3 light = glm::normalize(style->light);
  for (engine::Transform& t : suns) {
    t.translation = -kSunDistance * light;
    t.scale = glm::vec3(1.0f);
    t.look_at(t.translation + light, glm::vec3(0.0f, 1.0f, 0.0f));
  }
}

}  // namespace kovo_render::app

/*
 * Turns local transforms and visibility settings into world matrices and effective visibility by
 * walking the entity hierarchy from its roots down. Each pass first adds missing computed
 * components and flushes, then recurses from the entities without a Parent, handing each result on
 * to the children. The plugin runs both passes in PostUpdate, transforms before visibility.
 */
#include "engine/transform.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/app.hpp"

namespace engine {

glm::mat4 Transform::matrix() const {
  glm::mat4 m = glm::mat4_cast(rotation);
  // Scaling the rotation's columns equals rotation * scale, so a point is scaled, then rotated,
  // then moved.
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = glm::vec4(translation, 1.0f);
  return m;
}

Transform& Transform::look_at(glm::vec3 target, glm::vec3 up) {
  glm::vec3 forward = target - translation;
  if (glm::dot(forward, forward) < 1e-12f) return *this;
  forward = glm::normalize(forward);
  glm::vec3 right = glm::cross(forward, up);
  // Forward is parallel to up here, so their cross product gives no direction. Looking along +y
  // with up +y, the fallback yields right = (0, 0, -1).
  if (glm::dot(right, right) < 1e-12f) right = glm::cross(forward, glm::vec3(1, 0, 0));
  right = glm::normalize(right);
  glm::vec3 new_up = glm::cross(right, forward);
  // Negating forward in the third column makes local -z face the target.
  glm::mat3 basis(right, new_up, -forward);
  rotation = glm::normalize(glm::quat_cast(basis));
  return *this;
}

namespace {

void ensure_component_for_all_with(World& world, auto make, auto has_source, auto lacks) {
  // Collected first so that nothing is inserted while the entity list is being iterated.
  std::vector<Entity> missing;
  for (Entity e : world.entities()) {
    if (has_source(e) && lacks(e)) missing.push_back(e);
  }
  for (Entity e : missing) make(e);
}

void propagate_from(World& world, Entity e, const glm::mat4& parent) {
  glm::mat4 global = parent;
  if (const auto* t = world.get<Transform>(e)) {
    global = parent * t->matrix();
    if (auto* g = world.get_mut<GlobalTransform>(e)) g->matrix = global;
  }
  if (const auto* c = world.get<Children>(e)) {
    for (Entity child : c->entities) propagate_from(world, child, global);
  }
}

void visibility_from(World& world, Entity e, bool parent_visible) {
  bool visible = parent_visible;
  if (const auto* v = world.get<Visibility>(e)) {
    // Inherited keeps the parent's answer, so a Visible entity below a Hidden one shows, along
    // with its Inherited descendants.
    if (*v == Visibility::Hidden) visible = false;
    if (*v == Visibility::Visible) visible = true;
    auto* iv = world.get_mut<InheritedVisibility>(e);
    if (iv != nullptr) iv->visible = visible;
  }
  if (const auto* c = world.get<Children>(e)) {
    for (Entity child : c->entities) visibility_from(world, child, visible);
  }
}

}  // namespace

void propagate_transforms(World& world) {
  ensure_component_for_all_with(
      world, [&](Entity e) { world.insert(e, GlobalTransform{}); },
      [&](Entity e) { return world.has<Transform>(e); }, [&](Entity e) { return !world.has<GlobalTransform>(e); });
  world.flush();
  for (Entity e : world.entities()) {
    // Children are reached through their parent; starting from them too would overwrite their
    // matrices as if they were roots.
    if (world.has<Parent>(e)) continue;
    propagate_from(world, e, glm::mat4(1.0f));
  }
}

void propagate_visibility(World& world) {
  ensure_component_for_all_with(
      world, [&](Entity e) { world.insert(e, InheritedVisibility{}); },
      [&](Entity e) { return world.has<Visibility>(e); },
      [&](Entity e) { return !world.has<InheritedVisibility>(e); });
  world.flush();
  for (Entity e : world.entities()) {
    if (world.has<Parent>(e)) continue;
    // A root has no parent to follow, so it starts out visible.
    visibility_from(world, e, true);
  }
}

void TransformPlugin::build(App& app) {
  app.add_systems(PostUpdate, system(propagate_transforms).in_set(TransformPropagate).named("engine::propagate_transforms"));
  app.add_systems(PostUpdate, system(propagate_visibility)
                                  .in_set(VisibilityPropagate)
                                  .after(TransformPropagate)
                                  .named("engine::propagate_visibility"));
}

}  // namespace engine

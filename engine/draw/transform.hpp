// Transforms, visibility and names of scene entities.
//
// Conventions: y up, right-handed, lengths in the scene's units. Quaternions are glm's, stored
// x, y, z, w (build one from stored values with `quat_xyzw`; glm's own constructor takes w
// first). Products compose right to left: `a * b` applies `b` first, for quaternions and
// matrices alike.
//
// `Transform` is the local placement relative to the parent (or the world for a root);
// `GlobalTransform` is computed: parent's global matrix times the local matrix, in PostUpdate
// (set `TransformPropagate`), for what moved since the last frame. Systems that move things run before that
// set; systems that read world positions of this frame (rendering) run after it. An entity with a Transform
// gets its GlobalTransform on the first propagation.
//
// An entity without a Transform in the middle of a hierarchy passes its parent's placement on
// unchanged.
//
// `Visibility` is set by the game: Inherited follows the parent (a root counts as visible),
// Hidden hides the entity, Visible shows it whatever its parent does. `InheritedVisibility` is
// the computed answer (set `VisibilityPropagate`, after `TransformPropagate`); entities without
// a Visibility pass their parent's answer on to their children.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ecs/ecs.hpp"
#include "engine/ecs/schedule.hpp"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class App;

inline glm::quat quat_xyzw(float x, float y, float z, float w) { return glm::quat(w, x, y, z); }

struct Transform {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};

  static Transform from_translation(glm::vec3 t) {
    return Transform{t, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
  }
  static Transform from_rotation(glm::quat r) { return Transform{glm::vec3(0.0f), r, glm::vec3(1.0f)}; }
  static Transform from_scale(glm::vec3 s) { return Transform{glm::vec3(0.0f), glm::quat(1, 0, 0, 0), s}; }
  // Scale first, then rotation, then translation.
  glm::mat4 matrix() const;
  // Rotates so that -z points at `target` with `up` as near to +y of the result as it can be.
  Transform& look_at(glm::vec3 target, glm::vec3 up);
};

struct GlobalTransform {
  glm::mat4 matrix{1.0f};
  glm::vec3 translation() const { return glm::vec3(matrix[3]); }
  glm::vec3 transform_point(glm::vec3 p) const { return glm::vec3(matrix * glm::vec4(p, 1.0f)); }
};

enum class Visibility : std::uint8_t { Inherited, Hidden, Visible };
struct InheritedVisibility {
  bool visible = true;
};

struct Name {
  std::string name;
};

inline constexpr SystemSet TransformPropagate{"engine::TransformPropagate"};
inline constexpr SystemSet VisibilityPropagate{"engine::VisibilityPropagate"};

// Computes GlobalTransform and InheritedVisibility for the whole world (roots in creation
// order, children in attachment order). Adds the computed components where they are missing.
// A computed component is written, and so marked changed, only where its value changes.
void propagate_transforms(World& world);
void propagate_visibility(World& world);

// The propagation the plugin runs: like the functions above, but it walks only the subtrees
// that changed since its previous run, those whose root's Transform (or Visibility) or Parent
// was added or changed, or that gained their computed component. Taking a Transform, a
// Visibility or a Parent away with `World::remove` (or `remove_parent`) leaves no tick behind,
// so the next run walks everything once. A frame in which nothing moved costs one pass over the
// change ticks.
class Propagator {
 public:
  void transforms(World& world);
  void visibility(World& world);

 private:
  struct Seeds {
    std::vector<std::uint32_t> stamp;  // by entity index: `epoch` when the entity is a seed
    std::uint32_t epoch = 0;
    std::vector<Entity> list;
    void begin();
    void add(Entity e);
    bool has(Entity e) const { return e.index < stamp.size() && stamp[e.index] == epoch; }
  };
  Tick transforms_run_ = 0;
  Tick visibility_run_ = 0;
  Seeds seeds_;
  std::vector<Entity> missing_;
};

// Adds both propagations to PostUpdate.
struct TransformPlugin {
  void build(App& app);
};

}  // namespace engine

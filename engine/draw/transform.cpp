/*
 * Computes world matrices and effective visibility by walking the entity hierarchy from parent to
 * child. Two rule types supply the value at a root, the way a child combines with its parent, and
 * how a result is stored; the templates do the walking for both. The free functions walk the whole
 * world, while Propagator remembers the tick of its last run and starts only at entities that
 * changed since. Either way, missing computed components are inserted first, because the walk
 * itself only updates existing ones.
 */
#include "engine/draw/transform.hpp"

#include "engine/app/app.hpp"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

glm::mat4 Transform::matrix() const {
  glm::mat4 m = glm::mat4_cast(rotation);
  // Scaling the columns of the rotation gives rotation * scale, so the scale acts along the
  // entity's own axes before it is turned.
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = glm::vec4(translation, 1.0f);
  return m;
}

Transform& Transform::look_at(glm::vec3 target, glm::vec3 up) {
  glm::vec3 forward = target - translation;
  // A target at the entity's own position gives no direction, and normalizing it would divide by
  // zero, so the rotation stays as it was.
  if (glm::dot(forward, forward) < 1e-12f) return *this;
  forward = glm::normalize(forward);
  glm::vec3 right = glm::cross(forward, up);
  // The cross product vanishes when the view runs along up. With up (0, 1, 0) and a target
  // straight above, the x axis steps in and right becomes (0, 0, -1).
  if (glm::dot(right, right) < 1e-12f) right = glm::cross(forward, glm::vec3(1, 0, 0));
  right = glm::normalize(right);
  glm::vec3 new_up = glm::cross(right, forward);
  glm::mat3 basis(right, new_up, -forward);
  rotation = glm::normalize(glm::quat_cast(basis));
  return *this;
}

// Starts a new, empty set without touching the stamps: raising the epoch outdates them all at
// once. Epoch 0 is skipped because it is the value of a slot that was never stamped.
void Propagator::Seeds::begin() {
  if (++epoch == 0) {  // wrapped: forget every old stamp
    std::fill(stamp.begin(), stamp.end(), 0u);
    epoch = 1;
  }
  list.clear();
}

void Propagator::Seeds::add(Entity e) {
  if (e.index >= stamp.size()) stamp.resize(std::size_t(e.index) + 1, 0u);
  // An entity that was both moved and given a new parent is reported twice but listed once.
  if (stamp[e.index] == epoch) return;
  stamp[e.index] = epoch;
  list.push_back(e);
}

namespace {

// What both propagations share: the local component L each entity may carry, the computed
// component G it then gets, and the value handed from parent to child.
struct TransformRule {
  using Local = Transform;
  using Computed = GlobalTransform;
  using Value = glm::mat4;
  static Value root() { return glm::mat4(1.0f); }
  // parent * t.matrix(), without building the local matrix: its columns are the rotation's
  // scaled by the scale, and the translation.
  static Value combine(const Value& parent, const Transform& t) {
    glm::mat3 r = glm::mat3_cast(t.rotation);
    glm::mat4 out;
    // The axes are directions, so parent[3], the parent's translation, takes no part here and is
    // added only in the last column.
    for (int c = 0; c < 3; ++c) {
      glm::vec3 col = r[c] * t.scale[c];
      out[c] = parent[0] * col.x + parent[1] * col.y + parent[2] * col.z;
    }
    out[3] =
        parent[0] * t.translation.x + parent[1] * t.translation.y + parent[2] * t.translation.z + parent[3];
    return out;
  }
  static Value of(const GlobalTransform& g) { return g.matrix; }
  static bool same(const GlobalTransform& g, const Value& v) { return g.matrix == v; }
  static void store(GlobalTransform& g, const Value& v) { g.matrix = v; }
};

// The same set of members as TransformRule, so the templates below work with either. Hidden and
// Visible override the parent: a Visible child of a hidden parent comes out true.
struct VisibilityRule {
  using Local = Visibility;
  using Computed = InheritedVisibility;
  using Value = bool;
  static Value root() { return true; }
  static Value combine(Value parent, Visibility v) {
    return v == Visibility::Hidden ? false : v == Visibility::Visible ? true : parent;
  }
  static Value of(const InheritedVisibility& iv) { return iv.visible; }
  static bool same(const InheritedVisibility& iv, Value v) { return iv.visible == v; }
  static void store(InheritedVisibility& iv, Value v) { iv.visible = v; }
};

// The value an entity hands its children: its own computed one, or, for an entity without the
// local component, what its parent hands on.
template <class R>
typename R::Value handed_on(const World& world, Entity e) {
  // Climbs past entities without the local component until one has it. That one's stored result is
  // used as it is, so it must be up to date when this is called.
  for (; !e.is_null(); e = world.parent(e)) {
    if (!world.has<typename R::Local>(e)) continue;
    const auto* c = world.get<typename R::Computed>(e);
    return c ? R::of(*c) : R::root();
  }
  return R::root();
}

// Recomputes e and everything below it, given what its parent hands on. An entity without the
// local component passes that value through unchanged. The recursion goes as deep as the
// hierarchy.
template <class R>
void propagate_from(World& world, Entity e, const typename R::Value& parent) {
  typename R::Value value = parent;
  if (const auto* local = world.get<typename R::Local>(e)) {
    value = R::combine(parent, *local);
    const auto* computed = world.get<typename R::Computed>(e);
    // Compares through the read-only get first, because get_mut marks the component changed even
    // if the same value is written.
    if (computed != nullptr && !R::same(*computed, value))
      R::store(*world.get_mut<typename R::Computed>(e), value);
  }
  if (const auto* c = world.get<Children>(e)) {
    for (Entity child : c->entities) propagate_from<R>(world, child, value);
  }
}

// Gives every entity with the local component its computed one; returns those that got it.
// Only a local component added after `since` can lack it, unless computed ones were removed.
template <class R>
void add_missing(World& world, std::vector<Entity>& missing, Tick since = 0) {
  missing.clear();
  const auto* locals = world.find_storage<typename R::Local>();
  if (locals == nullptr) return;
  const auto* computed = world.find_storage<typename R::Computed>();
  // A full check is needed on the first run, when no computed storage exists yet, or after a
  // computed component was removed, since its local one may be far older than `since`.
  bool all = since == 0 || computed == nullptr || computed->removed > since;
  for (std::uint32_t p = 0; p < locals->size(); ++p) {
    Entity e = locals->entity_at(p);
    if (e.is_null() || (!all && locals->added_at(p) <= since)) continue;
    if (computed == nullptr || !computed->contains(e)) missing.push_back(e);
  }
  for (Entity e : missing) world.insert(e, typename R::Computed{});
}

// Entities whose component C was added or changed after `since`, into `seeds`.
template <class C, class Seeds>
void changed_since(const World& world, Tick since, Seeds& seeds) {
  const auto* s = world.find_storage<C>();
  if (s == nullptr) return;
  for (std::uint32_t p = 0; p < s->size(); ++p) {
    // The storage may not have been tidied yet, so holes with a null entity are skipped. A change
    // made exactly at `since` does not count.
    if (s->changed_at(p) > since && !s->entity_at(p).is_null()) seeds.add(s->entity_at(p));
  }
}

template <class C>
bool removed_since(const World& world, Tick since) {
  const auto* s = world.find_storage<C>();
  return s != nullptr && s->removed > since;
}

// Starts at every parentless entity that matters: those with the local component, and those
// without it that have children, such as a bare grouping entity. The recursion reaches the rest.
template <class R>
void propagate_all(World& world) {
  for (Entity e : Query<Entity, With<typename R::Local>, Without<Parent>>(world))
    propagate_from<R>(world, e, R::root());
  for (Entity e : Query<Entity, With<Children>, Without<Parent>, Without<typename R::Local>>(world))
    propagate_from<R>(world, e, R::root());
}

}  // namespace

void propagate_transforms(World& world) {
  std::vector<Entity> missing;
  add_missing<TransformRule>(world, missing);
  propagate_all<TransformRule>(world);
}

void propagate_visibility(World& world) {
  std::vector<Entity> missing;
  add_missing<VisibilityRule>(world, missing);
  propagate_all<VisibilityRule>(world);
}

namespace {

template <class R, class Seeds>
void propagate_changes(World& world, Tick& last_run, Seeds& seeds, std::vector<Entity>& missing) {
  Tick since = last_run;
  // Stored before any early return, so a full walk also counts as a run. With a last run at 10 and
  // the tick now at 15, a change at 12 is handled now and the next run looks only above 15.
  last_run = world.change_tick();
  add_missing<R>(world, missing, since);
  // A removal leaves no changed entity to start from, yet whole subtrees may depend on it, so
  // everything is walked.
  if (since == 0 || removed_since<typename R::Local>(world, since) || removed_since<Parent>(world, since)) {
    propagate_all<R>(world);
    return;
  }
  seeds.begin();
  changed_since<typename R::Local>(world, since, seeds);
  changed_since<Parent>(world, since, seeds);
  for (Entity e : missing) seeds.add(e);
  for (Entity e : seeds.list) {
    bool covered = false;  // a changed ancestor recomputes this subtree anyway
    // If a parent and its child both moved, the child is skipped here and recomputed by the
    // parent's walk.
    for (Entity up = world.parent(e); !up.is_null() && !covered; up = world.parent(up))
      covered = seeds.has(up);
    // No ancestor is a seed at this point, so the stored values above e are current and can serve
    // as the starting value.
    if (!covered) propagate_from<R>(world, e, handed_on<R>(world, world.parent(e)));
  }
}

}  // namespace

// Transforms and visibility share the seed set and the missing list, which each run empties before
// use. Their last-run ticks must stay separate, or one would hide changes from the other.
void Propagator::transforms(World& world) {
  propagate_changes<TransformRule>(world, transforms_run_, seeds_, missing_);
}

void Propagator::visibility(World& world) {
  propagate_changes<VisibilityRule>(world, visibility_run_, seeds_, missing_);
}

void TransformPlugin::build(App& app) {
  // The Propagator has to persist between runs: with a fresh one the last-run tick would be 0 and
  // every run would walk the whole world.
  app.add_systems(PostUpdate, system([](World& world, Local<Propagator> p) { p->transforms(world); })
                                  .in_set(TransformPropagate)
                                  .named("engine::propagate_transforms"));
  app.add_systems(PostUpdate, system([](World& world, Local<Propagator> p) { p->visibility(world); })
                                  .in_set(VisibilityPropagate)
                                  .after(TransformPropagate)
                                  .named("engine::propagate_visibility"));
}

}  // namespace engine

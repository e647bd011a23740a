/*
 * Turns the head bones of the figures toward what their players look at, writing over the clip's
 * pose. turn_heads gathers figures, camera and ball, picks a target point from each look, and
 * steps the player's Turn once per elapsed simulation tick. Positions come from world_of, and the
 * new rotations wait in a list until the last figure is done. The Turns resource carries fades and
 * the last tick between frames; reset_turns clears it, because an old tick above a new match's
 * count would hold updates back.
 */
#include "kovo_game/match/head_turn.hpp"

#include <algorithm>
#include <variant>

#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/view/replay_frames.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::head_turn {

namespace {

namespace head = kovo_sim::body::head;

// The simulation's quaternions run x, y, z, w, whereas glm's constructor takes w first by default,
// so the conversions spell the order out.
head::Quat to_sim(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat to_glm(const head::Quat& q) { return engine::quat_xyzw(q[0], q[1], q[2], q[3]); }
head::Vec3 to_sim(const glm::vec3& v) { return {v.x, v.y, v.z}; }

// The rotation of a transform with its scale taken out; a mirrored frame has its x axis negated
// first.
glm::quat rotation_of(const glm::mat4& m) {
  // A reflection is no rotation and quat_cast cannot express it. The triple product is negative
  // for such a frame: axes (-1,0,0), (0,1,0), (0,0,1) give -1 and become the identity.
  glm::vec3 x(m[0]), y(m[1]), z(m[2]);
  if (glm::dot(glm::cross(x, y), z) < 0.0f) x = -x;
  const glm::mat3 r(glm::normalize(x), glm::normalize(y), glm::normalize(z));
  return glm::normalize(glm::quat_cast(r));
}

struct Entry {
  std::size_t index = 0;
  std::vector<engine::Entity> bones;
};

// Starts a blend from whatever the head shows now, so a look that changes in mid-fade goes on from
// there without a jump. With `active` false it leads back to the clip.
void start_fade(Turn& t, bool active) {
  t.head.fade = 1.0f;
  t.head.from = t.head.shown;
  t.head.looking = active;
}

}  // namespace

std::optional<glm::mat4> world_of(const engine::World& world, engine::Entity entity) {
  const auto* own = world.get<engine::Transform>(entity);
  if (own == nullptr) return std::nullopt;
  glm::mat4 m = own->matrix();
  engine::Entity at = entity;
  // Counting starts at 1 because the entity's own matrix is already in `m`. The bound also ends
  // the climb if parent links form a ring.
  for (std::size_t n = 1; n < kMaxDepth; ++n) {
    const engine::Entity parent = world.parent(at);
    if (parent == engine::Entity::null()) return m;
    const auto* t = world.get<engine::Transform>(parent);
    if (t == nullptr) return std::nullopt;
    m = t->matrix() * m;
    at = parent;
  }
  return m;
}

void reset_turns(engine::World& world) { world.insert_resource(Turns{}); }

void turn_heads(engine::World& world) {
  const auto* sim = world.find_resource<game::Sim>();
  if (sim == nullptr) return;
  // The tape poses the bones while a replay shows.
  if (view::replay_showing(world.find_resource<tape::Tape>())) return;
  const kovo_sim::World& w = sim->world;
  Turns& turns = world.init_resource<Turns>();

  std::vector<Entry> figures;
  engine::Query<const view::SimPlayer&, const kovo_render::animation::Rig&>(world).each(
      [&](const view::SimPlayer& p, const kovo_render::animation::Rig& r) {
        figures.push_back({p.index, r.bones});
      });

  std::optional<glm::vec3> camera;
  // Only the first camera found counts.
  engine::Query<const engine::GlobalTransform&, engine::With<engine::Camera3d>>(world).each(
      [&](const engine::GlobalTransform& g) {
        if (!camera) camera = g.translation();
      });
  const glm::vec3 ball(w.ball.position[0], w.ball.position[1], w.ball.position[2]);
  const auto* held = std::get_if<kovo_sim::ball::Held>(&w.ball.state);

  // The head point of player j: the first figure showing him, or none.
  auto head_point = [&](std::size_t j) -> std::optional<glm::vec3> {
    for (const Entry& e : figures) {
      if (e.index != j) continue;
      if (e.bones.size() <= kHeadBone) return std::nullopt;
      const auto m = world_of(world, e.bones[kHeadBone]);
      if (!m) return std::nullopt;
      return glm::vec3((*m)[3]);
    }
    return std::nullopt;
  };

  std::vector<std::pair<engine::Entity, glm::quat>> writes;
  for (const Entry& e : figures) {
    // The neck's index is below the head's, so one length test covers both bones.
    if (e.bones.size() <= kHeadBone || e.index >= w.players.size()) continue;
    const std::size_t i = e.index;
    // Growing the list can move its elements, so `t` is taken after the resize and must not be
    // kept beyond this figure.
    if (turns.turns.size() <= i) turns.turns.resize(i + 1);
    Turn& t = turns.turns[i];
    const auto& look = w.players[i].head_look;
    const std::uint8_t kind = look.aim ? look.aim->kind : 0;
    const std::uint8_t target = look.aim ? look.aim->value : 0;

    // A changed serial marks a new look, even one with the same aim. A cleared look fades out only
    // if the head was turned.
    if (look.serial != t.serial) {
      t.serial = look.serial;
      if (kind != 0) {
        start_fade(t, true);
      } else if (t.head.looking) {
        start_fade(t, false);
      }
    }
    // A player who is his own target, or who holds the ball whose holder he was to watch, fades
    // back to the clip. start_fade clears `looking`, so later frames do not restart the fade.
    const bool at_self = (kind == 2 && (target & 1u) != 0 && held != nullptr && held->holder == i) ||
                         (kind == 1 && target == i);
    if (t.head.looking && at_self) start_fade(t, false);

    const std::uint64_t tick = w.tick, previous = t.last_tick;
    t.last_tick = tick;
    const engine::Entity head_bone = e.bones[kHeadBone];
    // No tick has passed, as when frames come faster than the simulation. The last rotation is
    // written again over the clip's fresh pose, or the head would flick back. A second figure of
    // the same player also lands here.
    if (tick <= previous) {
      if (t.stored) writes.emplace_back(head_bone, *t.stored);
      continue;
    }
    const auto head_m = world_of(world, head_bone), neck_m = world_of(world, e.bones[kNeckBone]);
    if (!head_m || !neck_m) continue;
    const glm::quat neck = rotation_of(*neck_m);
    const glm::vec3 from = glm::vec3((*head_m)[3]);

    std::optional<glm::vec3> to;
    switch (kind) {
      case 1:
        to = head_point(target);
        break;
      case 2:
        if (held != nullptr && (target & 1u) != 0) {
          to = head_point(held->holder);
        } else {
          to = ball;
        }
        break;
      case 3:
        to = glm::vec3(look.aim->point[0], look.aim->point[1], look.aim->point[2]);
        break;
      case 4:
        if (const auto g = w.guard_of(i)) {
          if (const auto p = head_point(*g))
            to = glm::vec3(0.5f * p->x + 0.5f * ball.x, p->y, 0.5f * p->z + 0.5f * ball.z);
        }
        break;
      case 5:
        to = camera;
        break;
      default:
        break;
    }
    std::optional<head::Vec3> d;
    if (to) d = head::direction(to_sim(from), to_sim(*to));

    const auto* local = world.get<engine::Transform>(head_bone);
    const head::Quat c = local != nullptr ? to_sim(local->rotation) : head::Quat{0.0f, 0.0f, 0.0f, 1.0f};
    const head::Quat base = to_sim(neck);
    head::Quat r = c;
    // One step per tick keeps the fade independent of the frame rate: 3 elapsed ticks give 3
    // steps, 600 give 10. The subtraction cannot wrap, since `tick` is above `previous` here.
    for (std::uint64_t n = std::min(tick - previous, kMaxSteps); n > 0; --n) {
      head::Quat anim = c;
      t.head.step(r, anim, base, d);
    }
    // Once the head is back at the clip's rotation with no fade left, nothing is stored and the
    // clip alone drives the bone.
    if (t.head.looking || r != c || t.head.fade > 0.0f) {
      t.stored = to_glm(r);
      writes.emplace_back(head_bone, *t.stored);
    } else {
      t.stored.reset();
    }
  }

  for (const auto& [e, q] : writes) {
    if (auto* t = world.get_mut<engine::Transform>(e)) t->rotation = q;
  }
}

}  // namespace kovo_game::head_turn

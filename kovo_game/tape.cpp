/*
 * Keeps a tape of drawn frames, each a copy of the simulated world with the figures' poses, and
 * poses the figures from it again. `record` builds a frame from the engine world, `Tape::draw`
 * stores it in key order, and `pose_bones` looks up the two frames around the shown moment and
 * blends them. The lookups are binary searches, so they rely on `draw` keeping the keys strictly
 * ascending.
 */
#include "kovo_game/tape.hpp"

#include <algorithm>
#include <utility>

#include "engine/query.hpp"
#include "kovo_game/game.hpp"
#include "kovo_game/view.hpp"

namespace kovo_game::tape {

namespace {

bool key_before(std::uint64_t tick, const Frame& f) { return tick < f.key(); }

}  // namespace

// Gives the last frame at or before the tick, or the first frame when the tick is earlier than
// all. With keys 10, 20 and 30, tick 25 gives 20 and tick 5 gives 10.
const Frame* Tape::frame(std::uint64_t tick) const {
  if (frames.empty()) return nullptr;
  const auto after = std::upper_bound(frames.begin(), frames.end(), tick, key_before);
  return after == frames.begin() ? &frames.front() : &*std::prev(after);
}

const Frame* Tape::exact(std::uint64_t tick) const {
  const Frame* f = frame(tick);
  return f != nullptr && f->key() == tick ? f : nullptr;
}

void Tape::draw(Frame f) {
  // The key is read before the frame is moved away. Frames with the same or a later key go first,
  // so drawing a tick again, or going back, replaces what followed.
  const std::uint64_t key = f.key();
  while (!frames.empty() && frames.back().key() >= key) frames.pop_back();
  frames.push_back(std::move(f));
  // Keeps one frame at or before the ring's oldest tick, so that tick can still be looked up. With
  // oldest 15 and keys 10, 14 and 20, only 10 goes. An empty ring leaves just the new frame.
  const std::uint64_t oldest = manager.ring.empty() ? key : manager.ring[0].tick;
  while (frames.size() > kMaxFrames || (frames.size() >= 2 && frames[1].key() <= oldest)) frames.pop_front();
}

std::optional<Frame> record(engine::World& world) {
  const auto* sim = world.find_resource<game::Sim>();
  if (sim == nullptr) return std::nullopt;
  Frame f{sim->world, std::vector<std::optional<Pose>>(sim->world.players.size())};
  std::vector<std::pair<std::size_t, engine::Entity>> figures;
  engine::Query<engine::Entity, const view::SimPlayer&, engine::With<engine::Transform>>(world).each(
      [&](engine::Entity e, const view::SimPlayer& p) { figures.emplace_back(p.index, e); });
  for (const auto& [index, e] : figures) {
    // Figures beyond the simulated players are skipped; a player without a figure keeps an empty
    // pose.
    if (index >= f.poses.size()) continue;
    Pose pose;
    const engine::Transform& root = *world.get<engine::Transform>(e);
    pose.root_rotation = root.rotation;
    pose.root_translation = root.translation;
    if (const auto* a = world.get<kovo_render::animation::Animator>(e)) pose.animator = *a;
    if (const auto* rig = world.get<kovo_render::animation::Rig>(e)) {
      pose.bones.reserve(rig->bones.size());
      for (const engine::Entity b : rig->bones) {
        const auto* t = world.get<engine::Transform>(b);
        // An identity transform fills the place of a missing one, so bone indices still match the
        // rig.
        pose.bones.push_back(t != nullptr ? *t : engine::Transform{});
      }
    }
    f.poses[index] = std::move(pose);
  }
  return f;
}

void pose_bones(engine::World& world) {
  const auto* tape = world.find_resource<Tape>();
  if (tape == nullptr) return;
  const auto shown = tape->manager.shown_slots();
  if (!shown) return;
  const Frame* a = tape->exact(shown->slot.tick);
  const Frame* b = tape->exact(shown->next.tick);
  // Both ticks must be on the tape exactly; otherwise the bones stay as they are.
  if (a == nullptr || b == nullptr) return;
  const float f = shown->fraction;

  std::vector<std::pair<std::size_t, std::vector<engine::Entity>>> figures;
  engine::Query<const view::SimPlayer&, const kovo_render::animation::Rig&>(world).each(
      [&](const view::SimPlayer& p, const kovo_render::animation::Rig& rig) {
        figures.emplace_back(p.index, rig.bones);
      });
  for (const auto& [index, bones] : figures) {
    if (index >= a->poses.size() || !a->poses[index]) continue;
    const Pose& first = *a->poses[index];
    // Without a pose in the second frame, the first serves as both ends and the figure holds
    // still. Single bones do the same below.
    const Pose& second = index < b->poses.size() && b->poses[index] ? *b->poses[index] : first;
    for (std::size_t i = 0; i < first.bones.size() && i < bones.size(); ++i) {
      engine::Transform* t = world.get_mut<engine::Transform>(bones[i]);
      if (t == nullptr) continue;
      const engine::Transform& from = first.bones[i];
      const engine::Transform& to = i < second.bones.size() ? second.bones[i] : from;
      t->rotation = kovo_render::animation::blend(from.rotation, to.rotation, f);
      t->translation = from.translation + (to.translation - from.translation) * f;
    }
  }
}

}  // namespace kovo_game::tape

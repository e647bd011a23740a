/*
 * Builds a crowd's entities once, then drives them as a state machine per seat group. `spawn`
 * picks the models, gives each used model and group pair one mesh, places the seats and finally
 * builds the `Director` from the same seats and model order, so a mesh at [model][group] reads the
 * track at the same indices. `step` feeds queued reactions to the director and ticks its groups;
 * `show_rig` compares tracks with what the meshes last showed and rewrites only what changed. The
 * director's draws share one generator, so the order of groups, ticks and reactions decides what
 * plays.
 */
#include "kovo_render/court/crowd.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

#include "base/num.hpp"
#include "engine/app/log.hpp"
#include "kovo_render/picture/convert.hpp"

#include <glm/gtc/quaternion.hpp>

namespace kovo_render::crowd {

namespace {

// Frames left for a model with no animations: the track counts down for so long that in practice
// it never reaches a change.
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
constexpr float kDegrees = 0.017453292f;
constexpr float kSeatWidth = 0.3257329f;
// The height at which a seat's vertical scale equals its width scale; other heights stretch or
// squash the model along y.
constexpr float kReferenceHeight = 6.5f;
constexpr float kPeriod = 4.0f;
constexpr glm::vec2 kTexels{64.0f, 64.0f};

// Appends a block: its edges (with block-relative `next`), and its states (block-relative edge
// numbers); the block's first animation is `animations` so far.
void add_block(Graph& g, std::size_t kind, std::vector<Edge> edges,
               std::vector<std::vector<std::size_t>> states) {
  // Read before anything is appended, these sizes turn block-relative numbers into graph-wide
  // ones. With kinds 0 and 1 present, kind 0 leaves 10 edges, 2 states and 10 animations, so kind
  // 1's edge 5 becomes edge 15, plays animation 15 and leads to state 4.
  const std::size_t first_edge = g.edges.size(), first_state = g.states.size(),
                    first_animation = g.animations;
  std::size_t animations = 0;
  for (Edge& e : edges) {
    animations = std::max(animations, e.animation + 1);
    e.animation += first_animation;
    e.next += first_state;
    g.edges.push_back(e);
  }
  for (std::vector<std::size_t>& s : states) {
    for (std::size_t& e : s) e += first_edge;
    g.states.push_back(std::move(s));
  }
  g.kinds[kind] = first_state;
  g.animations += animations;
}

Edge edge(std::size_t animation, std::size_t next, std::uint8_t mode) {
  return Edge{next, animation, {}, mode};
}

}  // namespace

// --- Graph -------------------------------------------------------------------------------------

Graph::Graph(const std::array<bool, 5>& present) {
  if (present[0]) {
    // State 0 (A) offers the rest, four edges of mode 0, three of mode 1 and edge 8, which leads
    // to state 1 (B), whose only edge comes back.
    add_block(*this, 0,
              {edge(0, 0, 2), edge(1, 0, 0), edge(2, 0, 0), edge(3, 0, 0), edge(4, 0, 0), edge(5, 0, 1),
               edge(6, 0, 1), edge(7, 0, 1), edge(8, 1, 2), edge(9, 0, 2)},
              {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {9}});
  }
  if (present[1]) {
    // State 0 lists edge 5 before edge 4, and `choose` indexes its candidates in that order: at
    // rest an even draw takes edge 5 and an odd one edge 4. Reordering the list changes what a
    // given seed plays.
    add_block(*this, 1,
              {edge(0, 0, 0), edge(1, 0, 0), edge(2, 0, 1), edge(3, 0, 1), edge(4, 1, 2), edge(5, 2, 2),
               edge(6, 0, 2), edge(7, 0, 2)},
              {{0, 1, 5, 2, 3, 4}, {6}, {7}});
  }
  if (present[2]) {
    // Edge order differs from animation order here: the block's edge 0 plays its animation 2 and
    // leads to state 1, whose only edge plays animation 0 and comes back. Edge 0 heads state 0, so
    // groups of this kind start on it.
    add_block(*this, 2,
              {edge(2, 1, 2), edge(3, 2, 2), edge(4, 0, 2), edge(5, 0, 0), edge(6, 0, 1), edge(0, 0, 2),
               edge(1, 0, 2)},
              {{0, 1, 2, 3, 4}, {5}, {6}});
  }
  if (present[4]) {
    // The only edge with a velocity, so only groups on it build up an offset. Its state offers
    // nothing else, so a reaction leaves a walker walking.
    Edge walk = edge(0, 0, 2);
    walk.velocity = {0.0f, 0.0f, kWalkStep};
    add_block(*this, 4, {walk}, {{0}});
  }
}

// --- Director ----------------------------------------------------------------------------------

Director::Director(std::span<const Seat> seats, std::vector<std::vector<std::size_t>> counts,
                   std::uint32_t seed)
    : frame_counts(std::move(counts)), rng(seed) {
  std::size_t group_count = 0;
  std::array<bool, 5> present{};
  for (const Seat& s : seats) {
    group_count = std::max(group_count, s.group + 1);
    // Larger kinds are clamped only to stay inside the array; the test further down still gives
    // their group no edge, and `tick_group` then skips it.
    present[std::min<std::size_t>(s.kind, 4)] = true;
  }
  graph = Graph(present);
  groups.assign(group_count, Group{});
  for (const Seat& s : seats) {
    // Seats of one group overwrite each other here, so the last one in seat order decides the
    // group's kind and first edge.
    Group& g = groups[s.group];
    g.kind = s.kind;
    g.edge.reset();
    if (s.kind <= 4 && graph.kinds[s.kind] && !graph.states[*graph.kinds[s.kind]].empty())
      g.edge = graph.states[*graph.kinds[s.kind]].front();
  }
  tracks.resize(frame_counts.size());
  for (std::size_t m = 0; m < frame_counts.size(); ++m) {
    // A track starts on animation 0 at one tick per frame, whatever the group's first edge names;
    // that edge supplies the state for the first choice. If animation 0 has 30 frames, the choice
    // falls on tick 30.
    Track t;
    t.remaining = frame_counts[m].empty() ? kMax : frame_counts[m][0] - 1;
    tracks[m].assign(group_count, t);
  }
  for (std::size_t g = 0; g < group_count; ++g) {
    // The choices made in these ticks use the same generator as this count, so warming up the
    // groups in another order would give a different crowd from the same seed.
    const std::uint32_t n = draw() % 100 + 100;
    for (std::uint32_t i = 0; i < n; ++i) tick_group(g);
  }
}

std::uint32_t Director::draw() {
  rng = lcg_next(rng);
  return rng & 0x7FFFFFFFu;
}

// An animation beyond the model's list gives 0, so its track lasts a single frame before the next
// change.
std::size_t Director::remaining_of(std::size_t model, std::size_t animation) const {
  const std::vector<std::size_t>& counts = frame_counts[model];
  return animation < counts.size() ? counts[animation] - 1 : 0;
}

// Picks the edge to follow `current` from the state it leads to. A random edge of the wanted mode
// wins; without one, the last rest edge back to the kind's first state is taken with no draw;
// failing that, `current` repeats. For example, a group of kind 1 in its state 1, asked for mode
// 0, finds only edge 6 and returns to state 0 by it.
std::size_t Director::choose(const Group& group, std::size_t current) {
  const std::vector<std::size_t>& state = graph.states[graph.edges[current].next];
  std::vector<std::size_t> candidates;
  for (std::size_t e : state)
    if (graph.edges[e].mode == group.wanted) candidates.push_back(e);
  if (!candidates.empty()) {
    // Drawn even for a single candidate; skipping it then would shift the draws that follow.
    std::size_t i = draw();
    if (i >= candidates.size()) i %= candidates.size();
    return candidates[i];
  }
  if (group.kind <= 4 && graph.kinds[group.kind]) {
    const std::size_t first = *graph.kinds[group.kind];
    for (auto it = state.rbegin(); it != state.rend(); ++it)
      if (graph.edges[*it].mode == kRestMode && graph.edges[*it].next == first) return *it;
  }
  return current;
}

void Director::tick_group(std::size_t index) {
  Group& g = groups[index];
  if (!g.edge) return;
  g.ticks += 1;
  float k = 1.0f;
  if (g.ticks >= kWalkTicks) {
    k = -static_cast<float>(kWalkTicks);
    g.ticks = 0;
  }
  g.offset += graph.edges[*g.edge].velocity * k;
  if (tracks.empty()) return;

  // Model 0 leads: only its track calls `choose`, so the group's edge changes when the base
  // model's animation runs out.
  Track& first = tracks[0][index];
  first.countdown -= 1.0f;
  if (first.countdown <= 0.0f) {
    // The old period is added before a choice sets the new one, so frame 0 of the first chosen
    // animation lasts one tick and the slower pace begins with frame 1.
    first.countdown += first.period;
    if (first.remaining > 0) {
      first.remaining -= 1;
      first.frame += 1;
    } else {
      const std::size_t next = choose(g, *g.edge);
      first.animation = graph.edges[next].animation;
      first.frame = 0;
      first.remaining = remaining_of(0, first.animation);
      first.period = kPeriod;
      g.edge = next;
      // Any choice uses up the request, even when the state had no edge of that mode.
      g.wanted = kRestMode;
    }
  }
  // These models count their own frames and join the group's current edge when their animation
  // runs out. They come after model 0 so that a change on this tick is seen. A shorter animation
  // may play again meanwhile, and a longer one finishes first.
  for (std::size_t m = 1; m < tracks.size(); ++m) {
    Track& t = tracks[m][index];
    t.countdown -= 1.0f;
    if (t.countdown > 0.0f) continue;
    t.countdown += t.period;
    if (t.remaining > 0) {
      t.remaining -= 1;
      t.frame += 1;
    } else {
      t.animation = graph.edges[*g.edge].animation;
      t.frame = 0;
      t.remaining = remaining_of(m, t.animation);
      t.period = kPeriod;
    }
  }
}

// Marks distinct groups and moves nothing itself: `tick_group` acts on the mark at its next
// choice. With 20 groups, a share of 0.25 marks 5, and a share above 1 stops once no group is
// left. A later reaction overwrites the mark of an earlier one.
void Director::react(std::uint8_t kind, float share) {
  const std::int32_t count = kovo_base::sat_cast<std::int32_t>(static_cast<float>(groups.size()) * share);
  if (count <= 0) return;
  std::vector<bool> picked(groups.size(), false);
  std::size_t unpicked = groups.size();
  for (std::int32_t i = 0; i < count && unpicked > 0; ++i) {
    // `r` counts unpicked groups only. With five groups, group 1 already picked and r = 2, the
    // walk passes groups 0 and 2 and picks group 3.
    std::size_t r = draw() % unpicked;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (picked[g]) continue;
      if (r-- == 0) {
        picked[g] = true;
        groups[g].wanted = kind ^ 1u;
        break;
      }
    }
    --unpicked;
  }
}

// --- Meshes ------------------------------------------------------------------------------------

std::pair<engine::Mesh, std::vector<std::uint16_t>> mesh(const Model& model, glm::vec2 scale) {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec2> uvs;
  std::vector<std::uint16_t> corners;
  positions.reserve(model.triangles.size() * 3);
  uvs.reserve(model.triangles.size() * 3);
  corners.reserve(model.triangles.size() * 3);
  for (const kovo_assets::crowd::Triangle& t : model.triangles) {
    for (const kovo_assets::crowd::Corner& c : t) {
      const std::array<float, 3> p =
          c.index < model.vertices.size() ? model.vertices[c.index] : std::array<float, 3>{};
      positions.emplace_back(p[0], p[1], p[2]);
      uvs.emplace_back(c.u / scale.x, c.v / scale.y);
      // Recorded for an out-of-range corner too, so the list stays parallel to the mesh vertices;
      // `show_rig` rebuilds positions in this order.
      corners.push_back(c.index);
    }
  }
  engine::Mesh m;
  m.set_positions(std::move(positions)).set_uvs(std::move(uvs));
  return {std::move(m), std::move(corners)};
}

// Only a shortage fails: a base pose longer than the vertex list passes, and so does a model
// without animations.
bool whole(const Model& model) {
  for (const kovo_assets::crowd::Triangle& t : model.triangles)
    for (const kovo_assets::crowd::Corner& c : t)
      if (c.index >= model.vertices.size()) return false;
  for (const kovo_assets::crowd::Animation& a : model.animations)
    if (a.base.size() < model.vertices.size()) return false;
  return true;
}

engine::StandardMaterial material(std::array<std::uint8_t, 4> tint, engine::Handle<engine::Image> texture) {
  engine::StandardMaterial m;
  // A byte of 64 gives 0.5 before the sRGB conversion. Only alpha is capped at 1.
  m.base_color = engine::LinearColor::from_srgb(tint[0] / 128.0f, tint[1] / 128.0f, tint[2] / 128.0f,
                                                std::min(tint[3] / 128.0f, 1.0f));
  m.base_color_texture = std::move(texture);
  m.unlit = true;
  m.double_sided = true;
  m.cull_mode = engine::CullMode::None;
  m.alpha_mode = engine::AlphaMode::Mask;
  m.alpha_cutoff = 0.5f;
  return m;
}

// --- Spawning ----------------------------------------------------------------------------------

namespace {

using MaterialKey = std::tuple<std::size_t, std::size_t, std::array<std::uint8_t, 4>>;

// Shares one material among seats with the same slot, texture number and tint. It keeps
// references, so it must not outlive the crowd and stores given to `spawn`. The number is keyed
// before the modulo: with five pictures, 2 and 7 make two materials from the same picture.
class Materials {
 public:
  Materials(const Crowd& crowd, Stores& stores) : crowd_(crowd), stores_(stores) {}

  engine::Handle<engine::StandardMaterial> get(std::size_t slot, std::size_t texture,
                                               std::array<std::uint8_t, 4> tint) {
    const MaterialKey key{slot, texture, tint};
    if (auto it = made_.find(key); it != made_.end()) return it->second;
    const kovo_assets::crowd::Pictures& list =
        slot == 0 ? crowd_.textures : crowd_.variant_textures[slot - 1];
    engine::Handle<engine::Image> image;
    if (!list.empty()) image = stores_.images.add(convert::image(list[texture % list.size()].second));
    return made_.emplace(key, stores_.materials.add(material(tint, std::move(image)))).first->second;
  }

 private:
  const Crowd& crowd_;
  Stores& stores_;
  std::map<MaterialKey, engine::Handle<engine::StandardMaterial>> made_;
};

// The product turns a point about z first, then x, then y; the order matters once more than one
// angle is set.
glm::quat seat_rotation(const std::array<float, 3>& degrees) {
  return glm::angleAxis(degrees[1] * kDegrees, glm::vec3(0, 1, 0)) *
         glm::angleAxis(degrees[0] * kDegrees, glm::vec3(1, 0, 0)) *
         glm::angleAxis(degrees[2] * kDegrees, glm::vec3(0, 0, 1));
}

}  // namespace

engine::Entity spawn(engine::Commands commands, const Crowd& crowd, Stores stores) {
  CrowdRig rig;
  std::array<std::optional<std::size_t>, 5> model_of_slot;  // slot 0 the base, k + 1 extra model k
  std::vector<std::size_t> slot_of_model;
  rig.models.push_back(crowd.model);
  model_of_slot[0] = 0;
  slot_of_model.push_back(0);
  for (std::size_t k = 0; k < 4; ++k) {
    if (!crowd.variants[k]) continue;
    if (std::none_of(crowd.seats.begin(), crowd.seats.end(), [k](const Seat& s) { return s.variant == k; }))
      continue;
    // If only extra models 0 and 2 are shown, `rig.models` holds base, 0, 2, `slot_of_model` is
    // {0, 1, 3}, and `model_of_slot` maps slot 3 to model 2.
    model_of_slot[k + 1] = rig.models.size();
    slot_of_model.push_back(k + 1);
    rig.models.push_back(*crowd.variants[k]);
  }

  std::size_t group_count = 0;
  for (const Seat& s : crowd.seats) group_count = std::max(group_count, s.group + 1);
  std::vector<bool> usable(rig.models.size());
  for (std::size_t m = 0; m < rig.models.size(); ++m) {
    // A model that fails keeps its index, with no corners and no meshes, because the rig's lists
    // and the director's tracks are indexed alike. A failing base model therefore still times the
    // choices.
    usable[m] = whole(rig.models[m]);
    if (!usable[m]) {
      engine::log::warn("crowd", "crowd model {}: a corner or an animation names a vertex it does not have",
                        rig.models[m].name);
      rig.corner_vertices.emplace_back();
    } else {
      rig.corner_vertices.push_back(mesh(rig.models[m], kTexels).second);
    }
  }
  rig.meshes.assign(rig.models.size(), std::vector<std::optional<GroupMesh>>(group_count));
  for (std::size_t m = 0; m < rig.models.size(); ++m) {
    if (!usable[m]) continue;
    for (std::size_t g = 0; g < group_count; ++g) {
      const bool used = std::any_of(crowd.seats.begin(), crowd.seats.end(), [&](const Seat& s) {
        return s.group == g && (m == 0 || s.variant + 1 == slot_of_model[m]);
      });
      if (used)
        rig.meshes[m][g] = GroupMesh{stores.meshes.add(mesh(rig.models[m], kTexels).first), std::nullopt};
    }
  }

  const engine::Entity root =
      commands.spawn(engine::Name{"crowd"}, engine::Transform{}, engine::Visibility::Inherited);
  std::vector<bool> walkers(group_count, false);
  std::uint32_t heights = kHeightSeed;
  Materials materials(crowd, stores);
  for (const Seat& s : crowd.seats) {
    // One draw per seat, whatever its kind, ties heights to seat order. Heights run from 5.25 to
    // about 5.92 for the short models and from 5.5 to 6.25 otherwise; r = 0.5 in the second case
    // gives 5.875, a y scale of about 0.294.
    heights = lcg_next(heights);
    const float r = static_cast<float>(heights & 0x7FFFFFFFu) * 0x1p-31f;
    const bool short_model = s.variant == 2 || s.variant == 3;
    const float h = r * (short_model ? 0.6666665f : 0.75f) + (short_model ? 5.25f : 5.5f);
    engine::Transform placement{{s.position[0], s.position[1], s.position[2]},
                                seat_rotation(s.rotation),
                                {kSeatWidth, h / kReferenceHeight * kSeatWidth, kSeatWidth}};
    const engine::Entity seat =
        commands.spawn(engine::Name{s.name}, placement, engine::Visibility::Inherited);
    commands.set_parent(seat, root);

    // Set while the seats go by: a seat listed before its group's first seat of kind 4 gets no
    // mover, while later seats of the group get one whatever their kind.
    if (s.kind == 4) walkers[s.group] = true;
    if (walkers[s.group]) {
      std::size_t seen = 0;
      Mover* fifth = nullptr;
      // Once a group has five movers, a further seat replaces the fifth: after seven walking
      // seats, the first four and the seventh move.
      for (Mover& m : rig.movers) {
        if (m.group == s.group && ++seen == kMoversPerGroup) fifth = &m;
      }
      if (fifth != nullptr) {
        *fifth = Mover{seat, s.group, placement};
      } else {
        rig.movers.push_back(Mover{seat, s.group, placement});
      }
    }

    // Halving brings the bytes into the range `material` expects, and the second and third change
    // places: {200, 100, 50, 255} becomes {100, 25, 50, 127}.
    const std::array<std::uint8_t, 4> tint = {
        static_cast<std::uint8_t>(s.colour[0] >> 1), static_cast<std::uint8_t>(s.colour[2] >> 1),
        static_cast<std::uint8_t>(s.colour[1] >> 1), static_cast<std::uint8_t>(s.colour[3] >> 1)};
    auto add_mesh = [&](std::size_t model, std::size_t slot, std::size_t texture) {
      const std::optional<GroupMesh>& m = rig.meshes[model][s.group];
      if (!m) return;
      const engine::Entity e =
          commands.spawn(engine::DrawMesh{m->mesh},
                         engine::DrawMaterial<engine::StandardMaterial>{materials.get(slot, texture, tint)},
                         engine::Transform{}, engine::Visibility::Inherited, engine::NoFrustumCulling{});
      commands.set_parent(e, seat);
    };
    add_mesh(0, 0, s.texture);
    if (s.variant <= 3 && model_of_slot[s.variant + 1])
      add_mesh(*model_of_slot[s.variant + 1], s.variant + 1, s.variant_texture);
  }

  std::vector<std::vector<std::size_t>> counts;
  for (const Model& m : rig.models) {
    std::vector<std::size_t>& c = counts.emplace_back();
    for (const kovo_assets::crowd::Animation& a : m.animations) c.push_back(a.frames);
  }
  rig.director = Director(crowd.seats, std::move(counts), kDirectorSeed);
  commands.insert(root, std::move(rig));
  return root;
}

// --- Per frame and per tick --------------------------------------------------------------------

void show_rig(CrowdRig& rig, engine::Assets<engine::Mesh>& meshes,
              engine::Query<engine::Transform&>& transforms) {
  std::vector<std::array<float, 3>> pose;
  for (std::size_t m = 0; m < rig.meshes.size(); ++m) {
    for (std::size_t g = 0; g < rig.meshes[m].size(); ++g) {
      std::optional<GroupMesh>& slot = rig.meshes[m][g];
      if (!slot) continue;
      const Track& t = rig.director.track(m, g);
      const std::pair<std::size_t, std::size_t> at{t.animation, t.frame};
      // A track on an animation the model lacks leaves the mesh in its last pose.
      if (slot->posed == at || t.animation >= rig.models[m].animations.size()) continue;
      engine::Mesh* mesh = meshes.get_mut(slot->mesh.id());
      if (mesh == nullptr) continue;
      rig.models[m].animations[t.animation].pose(t.frame, pose);
      std::vector<glm::vec3> positions;
      positions.reserve(rig.corner_vertices[m].size());
      for (std::uint16_t v : rig.corner_vertices[m]) {
        const std::array<float, 3> p = v < pose.size() ? pose[v] : std::array<float, 3>{};
        positions.emplace_back(p[0], p[1], p[2]);
      }
      mesh->set_positions(std::move(positions));
      // Noted only after a write, so a mesh not found in the store is tried again on the next
      // call.
      slot->posed = at;
    }
  }
  for (const Mover& mover : rig.movers) {
    if (mover.group >= rig.director.groups.size()) continue;
    auto item = transforms.get(mover.seat);
    if (!item) continue;
    engine::Transform& t = std::get<0>(*item);
    const glm::vec3 o = rig.director.groups[mover.group].offset;
    // Worked out from the spawn transform rather than added to the current one, so extra calls
    // between ticks move nothing. The offset is in the seat's own scaled and turned space: 100
    // along z moves the seat about 32.57 units.
    t.translation = mover.spawn.translation + mover.spawn.rotation * (mover.spawn.scale * o);
  }
}

void show(engine::Query<CrowdRig&> rigs, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
          engine::Query<engine::Transform&> transforms) {
  engine::Assets<engine::Mesh>& store = *meshes;
  for (CrowdRig& rig : rigs) show_rig(rig, store, transforms);
}

void step(engine::ResMut<CrowdReactions> reactions, engine::Query<CrowdRig&> rigs) {
  // Taken out first so that each rig receives the whole list. The clear is needed because a
  // moved-from vector has unspecified contents.
  std::vector<Reaction> taken = std::move(reactions->queue);
  reactions->queue.clear();
  for (CrowdRig& rig : rigs) {
    // Reactions go before the ticks, so a group whose animation ends on this tick can already
    // follow one.
    for (const Reaction& r : taken) rig.director.react(r.kind, r.share);
    for (std::size_t g = 0; g < rig.director.groups.size(); ++g) rig.director.tick_group(g);
  }
}

}  // namespace kovo_render::crowd

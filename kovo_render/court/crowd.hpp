// The spectators: the court's crowd turned into entities (`spawn`), its meshes re-posed and its
// walkers moved every frame (`show`), and the director that chooses, group by group, which crowd
// animation plays and when a group breaks into a reaction (`Director`, advanced by `step`).
//
// The crowd's disc models are not skinned: every animation frame stores every vertex position.
// All seats of one seat group share one mesh per model, so a crowd of hundreds costs one vertex
// rewrite per group and model when that group's frame moves, and a group's spectators move in
// unison; variety comes from each seat's placement, rotation, height, texture and tint.
//
// Order and rates: `step` runs once per fixed 60 Hz tick (registered by the game, after the
// match's crowd reactions are queued), `show` every frame in Update. A frame of a crowd
// animation lasts 4 ticks once a group has made its first choice.
//
// Both random generators are the classic linear congruential step (x * 1103515245 + 12345,
// modulo 2^32) from fixed seeds, so one disc crowd looks and moves the same in every match.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/models/crowd.hpp"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace kovo_render::crowd {

using kovo_assets::crowd::Crowd;
using kovo_assets::crowd::Model;
using kovo_assets::crowd::Seat;

inline constexpr std::uint32_t kHeightSeed = 0x2545F491u;
inline constexpr std::uint32_t kDirectorSeed = 0x9E3779B9u;
inline constexpr std::uint32_t kWalkTicks = 1800;  // a walker steps back to its start every 30 s
inline constexpr float kWalkStep = 0.68552f;       // court units per tick along the seat's z
inline constexpr std::size_t kMoversPerGroup = 5;
inline constexpr std::uint8_t kRestMode = 2;
inline constexpr std::size_t kNoSeatKind = 5;

// The classic linear congruential step; a draw is the low 31 bits of the new state.
[[nodiscard]] inline std::uint32_t lcg_next(std::uint32_t state) { return state * 1103515245u + 12345u; }

// --- Reactions ---------------------------------------------------------------------------------
// `kind` 1 asks for the edges of mode 0, `kind` 0 for those of mode 1; `share` is the fraction of
// groups that react.
struct Reaction {
  float share = 0.0f;
  std::uint8_t kind = 0;
  friend bool operator==(const Reaction&, const Reaction&) = default;
};

// The reactions queued since the last crowd step, in queue order; `step` empties it.
struct CrowdReactions {
  std::vector<Reaction> queue;
};

// --- The animation graph -----------------------------------------------------------------------
// One block per seat kind present, in the order 0, 1, 2, 4, each continuing the animation
// numbers, edges and states of the blocks before it. Kind 3 never has a block.
struct Edge {
  std::size_t next = 0;       // the state whose edges may follow
  std::size_t animation = 0;  // in the crowd model's list
  glm::vec3 velocity{0.0f};   // the group's movement per tick while it plays
  std::uint8_t mode = kRestMode;
  friend bool operator==(const Edge&, const Edge&) = default;
};

struct Graph {
  std::array<std::optional<std::size_t>, 5> kinds;  // per seat kind 0..4: its first state
  std::vector<Edge> edges;
  std::vector<std::vector<std::size_t>> states;  // edge indices, in choice order
  std::size_t animations = 0;

  Graph() = default;
  // `present[k]`: a seat of kind k exists.
  explicit Graph(const std::array<bool, 5>& present);
};

// --- The director ------------------------------------------------------------------------------
struct Group {
  std::optional<std::size_t> edge;  // none: the group has no seat (or no block)
  std::size_t kind = kNoSeatKind;
  std::uint32_t ticks = 0;
  glm::vec3 offset{0.0f};  // accumulated movement, read by the walkers
  std::uint8_t wanted = kRestMode;
};

// Which frame of which animation a (model, group) mesh shows. Frame counts minus one wrap, so an
// animation of 0 frames holds its rest pose for good.
struct Track {
  std::size_t animation = 0;
  std::size_t frame = 0;
  std::size_t remaining = 0;  // frames left after this one
  float countdown = 1.0f;     // ticks until the next frame
  float period = 1.0f;        // ticks per frame
  friend bool operator==(const Track&, const Track&) = default;
};

struct Director {
  Graph graph;
  std::vector<Group> groups;
  std::vector<std::vector<Track>> tracks;              // [model][group]
  std::vector<std::vector<std::size_t>> frame_counts;  // [model][animation]
  std::uint32_t rng = 0;

  Director() = default;
  // Groups, graph and tracks from the seats (their `group` and `kind`); then every group is
  // advanced 100 to 199 ticks so that the groups start out of step.
  Director(std::span<const Seat> seats, std::vector<std::vector<std::size_t>> frame_counts,
           std::uint32_t seed);

  // Asks `share` of the groups, picked at random, for the edges of mode `kind` XOR 1 at their
  // next choice.
  void react(std::uint8_t kind, float share);
  // One tick of group `group`: its walk, the first model's track and its choice of the next edge
  // when that track's animation ends, then the further models' tracks.
  void tick_group(std::size_t group);

  [[nodiscard]] const Track& track(std::size_t model, std::size_t group) const {
    return tracks[model][group];
  }

 private:
  std::uint32_t draw();
  [[nodiscard]] std::size_t remaining_of(std::size_t model, std::size_t animation) const;
  [[nodiscard]] std::size_t choose(const Group& group, std::size_t current);
};

// --- The crowd's entities ----------------------------------------------------------------------
// A group's mesh of one model and the (animation, frame) it was last posed at.
struct GroupMesh {
  engine::Handle<engine::Mesh> mesh;
  std::optional<std::pair<std::size_t, std::size_t>> posed;
};

// A walking seat: its entity, its group and its transform at spawn.
struct Mover {
  engine::Entity seat;
  std::size_t group = 0;
  engine::Transform spawn;
};

// On the crowd's root entity ("crowd"); hiding the root hides the whole crowd.
struct CrowdRig {
  Director director;
  std::vector<Model> models;  // the base model, then each extra model some seat shows
  std::vector<std::vector<std::uint16_t>> corner_vertices;    // [model]: per mesh vertex, its model vertex
  std::vector<std::vector<std::optional<GroupMesh>>> meshes;  // [model][group]
  std::vector<Mover> movers;
};

// An unindexed triangle list of the model's corners: positions and, divided by `scale`, texture
// positions; no normals. The second value names each mesh vertex's model vertex.
[[nodiscard]] std::pair<engine::Mesh, std::vector<std::uint16_t>> mesh(const Model& model, glm::vec2 scale);

// True when every corner names a vertex of the model and every animation poses every vertex.
// A crowd model that breaks this is left out of the crowd, with a warning: its seats show the
// other models.
[[nodiscard]] bool whole(const Model& model);

struct Stores {
  engine::Assets<engine::Mesh>& meshes;
  engine::Assets<engine::StandardMaterial>& materials;
  engine::Assets<engine::Image>& images;
};

// Queues the crowd's entities under a new root and returns the root; the assets are added at once.
engine::Entity spawn(engine::Commands commands, const Crowd& crowd, Stores stores);

// The material of a seat's model: tint bytes (0..127 each, 128 full intensity), the slot's picture.
[[nodiscard]] engine::StandardMaterial material(std::array<std::uint8_t, 4> tint,
                                                engine::Handle<engine::Image> texture);

// Re-poses every group mesh whose track moved and slides the walkers along their group's offset.
void show(engine::Query<CrowdRig&> rigs, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
          engine::Query<engine::Transform&> transforms);
// The same over one rig.
void show_rig(CrowdRig& rig, engine::Assets<engine::Mesh>& meshes,
              engine::Query<engine::Transform&>& transforms);

// Hands the queued reactions to every rig's director in order, then ticks all its groups.
void step(engine::ResMut<CrowdReactions> reactions, engine::Query<CrowdRig&> rigs);

}  // namespace kovo_render::crowd

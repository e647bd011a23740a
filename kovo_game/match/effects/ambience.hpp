// match/effects/: the match's cosmetic effects: ambience, ball effects, trails, screen effects.
//
// The court's ambience: steam rising from vents, paper litter tumbling in the wind, the players'
// breath on cold courts and flames bursting from a hoop after a special-move basket. All of it is
// cosmetic: nothing here feeds back into the match, and every failure only removes an effect.
//
// Set-up: `AmbientAssets::load` (data/ambient.hpp) reads, while a match loads, what the court's effect
// settings ask for and the effect art of "/XF/XF000004" (litter) and "/XF/XF000003" (smoke, fire, spark,
// motion and flag sheets). `spawn_ambience`, on every entry to the Playing screen, spawns the
// litter props and the vents and replaces `Puffs`, the running effects' shared state.
//
// Schedule (`AmbiencePlugin`), everything only in Playing with the options' effects on:
//   OnEnter(Playing)  spawn_ambience
//   FixedUpdate       light_hoop, after the simulation step
//   Update            blow_litter, vent_steam, breathe, burn, fade_puffs, chained, and only
//                     while the match is not paused
// The Update systems run on the virtual clock's frame delta, which its largest step caps, so
// one long frame makes at most a few dozen puffs.
//
// Random draws all come from `Puffs::rng` (data/effect_rng.hpp), seeded from the length of the
// court's name: two courts whose names are as long share their litter layout and breath timers.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/asset.hpp"
#include "engine/app/time.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/models/courtfx.hpp"
#include "kovo_assets/models/qwml/model.hpp"
#include "kovo_game/data/ambient.hpp"
#include "kovo_render/figures/animation.hpp"

#include <glm/vec3.hpp>

namespace kovo_game {
namespace game {
struct Sim;
struct TickEvents;
struct Replay;
struct Paused;
}  // namespace game
namespace setup {
struct Scene;
struct MatchCheats;
struct MouthJoint;
}  // namespace setup
namespace view {
struct SimPlayer;
struct SidelineCamera;
}  // namespace view
namespace options {
struct Options;
}
}  // namespace kovo_game

namespace kovo_game::ambience {

inline constexpr std::uint32_t kSeedMix = 0x2F3B30u;
inline constexpr float kVentStep = 0.065f;   // seconds between a vent's puffs
inline constexpr float kFlameStep = 0.025f;  // seconds between a burning hoop's flames
inline constexpr std::size_t kBurst = 100;   // flames of a hoop's burst
inline constexpr std::size_t kBreathers = 6;
inline constexpr std::size_t kBreathPuffs = 5;

// --- Running state -------------------------------------------------------------------------------
// Replaced on every entry to Playing; kept after leaving it (with its quad and images) until the
// next match.
struct Puffs {
  std::optional<glm::vec3> burst;  // a hoop waiting for its burst of flames
  engine::Handle<engine::Mesh> quad;
  engine::Handle<engine::Image> smoke;  // empty: untextured steam and breath
  engine::Handle<engine::Image> fire;   // empty: no flames
  std::array<float, kBreathers> breath_timers{};
  std::optional<std::pair<glm::vec3, float>> lit_hoop;  // a burning hoop and the time to its next flame
  glm::vec3 wind{0.0f};                                 // court units per second, y always 0
  std::uint32_t rng = 0;
  bool cold = false;

  float draw();
};

struct Vent {
  glm::vec3 position{0.0f};
  glm::vec3 direction{0.0f};  // unit length or zero
  float timer = 0.0f;         // seconds to the next puff
};

// A litter piece, resting or in a hop.
struct Litter {
  bool flying = false;
  float flight_time = 0.0f;
  float speed = 0.0f;
  float turn = 0.0f;  // the hop's whole tumble, a multiple of pi
  float ground_y = 0.0f;
  std::array<float, 2> extent{};
  float yaw = 0.0f;
  float spin = 0.0f;
  float timer = 0.0f;  // to the end of the hop, or to the next look at the wind
};

// One camera-facing square that rises, slows, grows or shrinks and fades.
struct Puff {
  float size_start = 1.0f;
  float size_end = 1.0f;
  float age = 0.0f;
  float life = 1.0f;
  glm::vec3 velocity{0.0f};
  float opacity = 1.0f;
};

// --- Systems -------------------------------------------------------------------------------------
// The wind of a wind line (a, b, s): direction (a, b) in the court plane normalised, times s; none
// when (a, b) cannot be normalised.
[[nodiscard]] glm::vec3 wind_velocity(const std::optional<std::array<float, 3>>& line);

void spawn_ambience(engine::Commands commands, engine::OptRes<setup::Scene> scene,
                    engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                    engine::ResMut<engine::Assets<engine::Image>> images);
// The same from the assets and the court's name.
void spawn_from(engine::Commands& commands, const AmbientAssets& assets, std::string_view court_name,
                engine::Assets<engine::Mesh>& meshes, engine::Assets<engine::StandardMaterial>& materials,
                engine::Assets<engine::Image>& images);

// The puff material: the picture (or none), linear (1.6, 1.6, 1.6) with alpha 0, additive, unlit,
// not culled.
[[nodiscard]] engine::StandardMaterial puff_material(engine::Handle<engine::Image> image);
engine::Entity puff_with(engine::Commands& commands, const engine::Handle<engine::Mesh>& mesh,
                         const engine::Handle<engine::Image>& image,
                         engine::Assets<engine::StandardMaterial>& materials, glm::vec3 position,
                         const Puff& puff);

void vent_steam(engine::Commands commands, engine::Res<engine::VirtualTime> time,
                engine::OptResMut<Puffs> puffs,
                engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                engine::Query<Vent&> vents);
void light_hoop(engine::OptRes<game::Sim> sim, engine::OptRes<game::TickEvents> events,
                engine::OptRes<game::Replay> replay, engine::OptRes<setup::MatchCheats> cheats,
                engine::OptResMut<Puffs> puffs);
void burn(engine::Commands commands, engine::Res<engine::VirtualTime> time, engine::OptResMut<Puffs> puffs,
          engine::ResMut<engine::Assets<engine::StandardMaterial>> materials);
void breathe(
    engine::Commands commands, engine::Res<engine::VirtualTime> time, engine::OptResMut<Puffs> puffs,
    engine::OptRes<setup::MouthJoint> mouth,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
    engine::Query<const view::SimPlayer&, const kovo_render::animation::Rig&, const engine::GlobalTransform&>
        players,
    engine::Query<const engine::GlobalTransform&> bones);
void fade_puffs(engine::Commands commands, engine::Res<engine::VirtualTime> time,
                engine::Query<const engine::GlobalTransform&, engine::With<view::SidelineCamera>> cameras,
                engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                engine::Query<engine::Entity, Puff&, engine::Transform&,
                              const engine::DrawMaterial<engine::StandardMaterial>&>
                    puffs);
void blow_litter(engine::Res<engine::VirtualTime> time, engine::OptResMut<Puffs> puffs,
                 engine::Query<Litter&, engine::Transform&> litter);

// One litter piece's frame under the wind.
void blow(Litter& piece, engine::Transform& transform, glm::vec3 wind, float dt, Puffs& puffs);

struct AmbiencePlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::ambience

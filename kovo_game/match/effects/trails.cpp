/*
 * Draws fading ribbons behind players' limbs during combo moves and fancy passes. On entering
 * Playing, one entity is spawned per player and limb pair, each with its own mesh. Every frame
 * sweep turns the elapsed time into 1/60 s steps, asks sample_colour whether the player's action
 * leaves a ribbon, records the two bones' places and rebuilds the mesh from the samples. A ribbon
 * that gets no new samples keeps its last colour and shortens from its old end until it is hidden.
 */
#include "kovo_game/match/effects/trails.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "engine/app/time.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::trails {

namespace {

namespace player = kovo_sim::body::player;

constexpr float kStep = 1.0f / 60.0f;
// About 17 seconds of steps, the most one call works through singly.
constexpr std::uint32_t kWholeSteps = 1024;
constexpr std::uint16_t kNoTrailTrick = 75;

// A copy of what the ribbons need from each rig, gathered first so that every ribbon can look up
// its player without running the rig query again.
struct Figure {
  std::size_t player = 0;
  std::vector<engine::Entity> bones;
};

// Gives nothing when the bone has no global transform; sweep then treats the ribbon as unfed for
// that frame.
std::optional<glm::vec3> position(const engine::World& world, engine::Entity bone) {
  const auto* t = world.get<engine::GlobalTransform>(bone);
  if (!t) return std::nullopt;
  return t->translation();
}

bool effects(engine::OptRes<options::Options> o) { return options::effects_on(o.get()); }
// Without a Paused resource the game counts as running.
bool running(engine::OptRes<game::Paused> paused) { return !(paused && paused->frozen); }

}  // namespace

// Depth is held to 1..6 before indexing: 0 reads the first row, 3 the third and 9 the sixth.
Colour combo_colour(std::uint32_t depth) {
  static constexpr std::array<Colour, 6> kColours = {{{255, 255, 255, 100},
                                                      {235, 210, 0, 170},
                                                      {235, 175, 0, 190},
                                                      {235, 125, 0, 220},
                                                      {180, 15, 15, 255},
                                                      {200, 15, 15, 255}}};
  return kColours[std::clamp<std::uint32_t>(depth, 1, 6) - 1];
}

std::uint32_t steps(Clock& clock, float dt) {
  // A NaN added to the carry would stay there for good, so such a frame counts as zero time.
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  clock.carry += dt;
  std::uint32_t n = 0;
  // The console's loop, one 1/60 s at a time, for any frame up to some seconds long; a stalled
  // frame's time past that goes at once rather than a step at a time for ever.
  for (std::uint32_t i = 0; clock.carry >= kStep && i < kWholeSteps; ++i) {
    clock.carry -= kStep;
    // The count stops at `kSamples`, since that many new samples already replace a whole ribbon,
    // but the loop goes on taking time off the carry. A frame of 0.04 s gives 2 steps and carries
    // about 0.0067 s over.
    if (n < kSamples) ++n;
  }
  if (clock.carry >= kStep) clock.carry = std::fmod(clock.carry, kStep);
  return n;
}

// Dunks, layups, steals, jumps and tricks leave a ribbon only while the player's own side holds a
// combo of depth 1 or more. Passes ignore the combo and go by the pass style alone.
std::optional<Colour> sample_colour(const kovo_sim::World& world, std::size_t index,
                                    const std::vector<std::uint8_t>& pass_styles, bool replay) {
  if (replay || index >= world.players.size()) return std::nullopt;
  const player::Player& p = world.players[index];
  const std::uint32_t depth = world.combo.depth();
  const bool combo = p.team == world.combo.side && depth >= 1;
  const Colour colour = combo_colour(depth);
  const auto& action = p.action;
  if (const auto* d = action.get_if<player::Dunking>())
    return combo && d->style != player::DunkStyle::Putback ? std::optional(colour) : std::nullopt;
  if (action.get_if<player::Layup>() || action.get_if<player::Stealing>())
    return combo ? std::optional(colour) : std::nullopt;
  if (action.get_if<player::Jumping>()) {
    // A jump for a loose ball leaves no ribbon, even in a combo.
    const bool loose = std::holds_alternative<kovo_sim::ball::Loose>(world.ball.state);
    return !loose && combo ? std::optional(colour) : std::nullopt;
  }
  if (const auto* t = action.get_if<player::Trick>())
    return combo && t->id.script != kNoTrailTrick ? std::optional(colour) : std::nullopt;
  if (action.get_if<player::Passing>()) {
    // A player without a recorded style counts as style 0, which is outside 2..4 and gives no
    // ribbon.
    const std::uint8_t style = index < pass_styles.size() ? pass_styles[index] : 0;
    return style >= 2 && style <= 4 ? std::optional(kPassColour) : std::nullopt;
  }
  return std::nullopt;
}

// Works in steps, not frames, so a ribbon's length in time is the same at any frame rate: a frame
// worth two steps stores the pair twice. Without a pair each step drops the oldest sample, and a
// full ribbon is gone after `kSamples` steps.
void sample(Ribbon& ribbon, std::optional<std::pair<glm::vec3, glm::vec3>> pair, std::uint32_t s) {
  for (std::uint32_t i = 0; i < s; ++i) {
    if (pair) {
      ribbon.samples.push_front(*pair);
      while (ribbon.samples.size() > kSamples) ribbon.samples.pop_back();
    } else if (!ribbon.samples.empty()) {
      ribbon.samples.pop_back();
    }
  }
}

Band band(const Ribbon& ribbon) {
  Band b;
  const Colour& c = ribbon.colour;
  // The colour's fourth value is scaled to a quarter of value / 128: 255 gives about 0.5 and 100
  // about 0.2.
  const float alpha = std::min(c[3] * 0.25f / 128.0f, 1.0f);
  const std::size_t n = ribbon.samples.size();
  b.positions.reserve(2 * n);
  b.colours.reserve(2 * n);
  for (std::size_t k = 0; k < n; ++k) {
    // The fade divides by the full length `kSamples`, not by the current count, so a sample's
    // alpha depends only on its age and doesn't jump as the ribbon grows or shrinks.
    const glm::vec4 colour{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f,
                           alpha * (1.0f - static_cast<float>(k) / static_cast<float>(kSamples))};
    b.positions.push_back(ribbon.samples[k].first);
    b.positions.push_back(ribbon.samples[k].second);
    b.colours.push_back(colour);
    b.colours.push_back(colour);
  }
  for (std::uint32_t k = 1; k < n; ++k) {
    // Each sample owns two vertices, so samples 0 and 1 are joined by triangles 0, 1, 2 and 1, 3,
    // 2. Fewer than two samples give no indices.
    b.indices.insert(b.indices.end(), {2 * k - 2, 2 * k - 1, 2 * k, 2 * k - 1, 2 * k + 1, 2 * k});
  }
  return b;
}

void spawn_ribbons(engine::World& world) {
  const auto* sim = world.find_resource<game::Sim>();
  if (sim == nullptr) return;
  auto& meshes = world.resource<engine::Assets<engine::Mesh>>();
  auto& materials = world.resource<engine::Assets<engine::StandardMaterial>>();
  engine::StandardMaterial m;
  m.alpha_mode = engine::AlphaMode::Blend;
  // The band is a flat strip seen from either side, so it is unlit and neither face is culled. All
  // ribbons share this material; their colours are in the vertices.
  m.unlit = true;
  m.cull_mode = engine::CullMode::None;
  const auto material = materials.add(m);
  engine::Commands commands(world);
  for (std::size_t p = 0; p < sim->world.players.size(); ++p) {
    for (std::size_t slot = 0; slot < kLimbs.size(); ++slot) {
      // Three equal points make a triangle without area, which draws nothing until sweep fills the
      // mesh.
      engine::Mesh placeholder;
      placeholder.set_positions(std::vector<glm::vec3>(3, glm::vec3(0.0f)));
      placeholder.set_colors(std::vector<glm::vec4>(3, glm::vec4(0.0f)));
      placeholder.set_indices(std::vector<std::uint32_t>{0, 1, 2});
      Ribbon ribbon;
      ribbon.player = p;
      ribbon.slot = slot;
      // The transform stays at identity because samples are already in world space. Despawning on
      // exit keeps a second match from adding to the first one's ribbons.
      commands.spawn(engine::DrawMesh{meshes.add(std::move(placeholder))},
                     engine::DrawMaterial<engine::StandardMaterial>{material}, engine::Transform{},
                     engine::Visibility::Inherited, std::move(ribbon), engine::NoFrustumCulling{},
                     engine::DespawnOnExit<Screen>{Screen::Playing});
    }
  }
}

void sweep(engine::World& world) {
  auto* clock = world.find_resource<Clock>();
  const auto* time = world.find_resource<engine::RealTime>();
  const auto* sim = world.find_resource<game::Sim>();
  if (clock == nullptr || time == nullptr || sim == nullptr) return;
  const std::uint32_t s = steps(*clock, time->delta_secs());
  // Frames that complete no step leave ribbons and meshes as they are; their time stays in the
  // clock.
  if (s == 0) return;
  const auto* replay = world.find_resource<game::Replay>();
  const bool replaying = replay != nullptr && replay->playing;

  std::vector<Figure> figures;
  engine::Query<const view::SimPlayer&, const kovo_render::animation::Rig&>(world).each(
      [&](const view::SimPlayer& who, const kovo_render::animation::Rig& rig) {
        figures.push_back({who.index, rig.bones});
      });
  auto* meshes = world.find_resource<engine::Assets<engine::Mesh>>();

  engine::Query<Ribbon&, const engine::DrawMesh&, engine::Visibility&>(world).each(
      [&](Ribbon& ribbon, const engine::DrawMesh& mesh, engine::Visibility& visibility) {
        std::optional<std::pair<glm::vec3, glm::vec3>> pair;
        const auto colour = sample_colour(sim->world, ribbon.player, sim->pass_styles, replaying);
        if (colour) {
          const auto figure = std::find_if(figures.begin(), figures.end(),
                                           [&](const Figure& f) { return f.player == ribbon.player; });
          const auto [first, second] = kLimbs[ribbon.slot % kLimbs.size()];
          if (figure != figures.end() && first < figure->bones.size() && second < figure->bones.size()) {
            const auto a = position(world, figure->bones[first]);
            const auto b = position(world, figure->bones[second]);
            if (a && b) pair = std::pair{*a, *b};
          }
        }
        // Set only with a fresh pair, so a ribbon that is running out keeps the colour it was made
        // with.
        if (pair) ribbon.colour = *colour;
        sample(ribbon, pair, s);
        const engine::Visibility want =
            ribbon.samples.size() < 2 ? engine::Visibility::Hidden : engine::Visibility::Inherited;
        if (visibility != want) visibility = want;
        // One sample can't form a band. The mesh keeps its old contents here, unseen because the
        // ribbon was just hidden.
        if (ribbon.samples.size() < 2 || meshes == nullptr) return;
        if (engine::Mesh* m = meshes->get_mut(mesh.mesh)) {
          Band b = band(ribbon);
          m->set_positions(std::move(b.positions));
          m->set_colors(std::move(b.colours));
          m->set_indices(std::move(b.indices));
        }
      });
}

void TrailsPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(Clock{});
  app.add_systems(engine::OnEnter(Screen::Playing), engine::system(spawn_ribbons).run_if(effects));
  // While paused sweep doesn't run, so ribbons stay frozen in place instead of running out.
  app.add_systems(
      engine::Update,
      engine::system(sweep).run_if(engine::in_state(Screen::Playing)).run_if(running).run_if(effects));
}

}  // namespace kovo_game::trails

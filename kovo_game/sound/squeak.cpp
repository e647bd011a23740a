/*
 * Adds each player's facing and speed to his history in every fixed step, tests that window for a
 * cut or stop, and fires the sounds through `sfx::Effects`. The system finds the resources and the
 * sideline camera and passes them to `squeak_step`. Cooldowns, count and alternator live in the
 * system's `Local`, so they carry over from step to step and need no resource.
 */
#include "kovo_game/sound/squeak.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/num.hpp"
#include "engine/draw/transform.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/sound/sound_ids.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::squeak {

namespace {

constexpr std::size_t kHistory = 10;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

// Compares only the oldest and newest samples, so a turn made and undone inside the window does
// not count. Until ten samples exist the answer is no.
bool cuts(const CutState& c) {
  if (c.history.size() < kHistory) return false;
  if (std::none_of(c.history.begin(), c.history.end(), [](const auto& s) { return s.second > 6.0f; }))
    return false;
  const auto [f0, v0] = c.history.front();
  const auto [f, v] = c.history.back();
  // Folds the difference to the shorter arc, 0 to pi. Facings 6.2 and 0.1 differ by 6.1, which
  // folds to about 0.18: no cut.
  float d = std::fmod(std::fabs(f - f0), kTwoPi);
  if (d > kPi) d = kTwoPi - d;
  return d > 0.87266463f || (v < 2.0f && v0 > 8.0f);
}

}  // namespace

void squeak_step(sfx::Effects& fx, Squeaks& state, const kovo_sim::World& world, const glm::mat4& camera) {
  state.players.resize(world.players.size());
  for (std::size_t j = 0; j < world.players.size(); ++j) {
    const auto& player = world.players[j];
    CutState& c = state.players[j];
    c.history.emplace_back(player.facing, player.speed);
    if (c.history.size() > kHistory) c.history.erase(c.history.begin());
    // The sample is stored before this test, so the window is up to date when the cooldown ends.
    if (c.cooldown != 0) {
      --c.cooldown;
      continue;
    }
    if (!cuts(c)) continue;
    c.cooldown = 15;
    ++state.count;
    // A silent squeak has already set the cooldown and raised the count, but leaves the alternator
    // alone.
    if (state.count % 5 != 0 && player.action.is_none()) continue;  // a silent squeak
    const auto [pan, dist] =
        sfx::place(camera, {player.position[0], player.height + 0.2f, player.position[1]});
    // Saturating first bounds a huge speed, and 64 bits leave room for the absolute value of the
    // smallest 32-bit number. A speed of 7.3 gives 365; from 20 up the volume stays 1000.
    const std::int64_t speed50 = kovo_base::sat_cast<std::int32_t>(std::trunc(player.speed * 50.0f));
    const auto volume = static_cast<std::int32_t>(std::min<std::int64_t>(std::abs(speed50), 1000));
    const std::int32_t heavy = j < fx.builds.size() && fx.builds[j] == 1 ? 1 : 0;
    fx.fire({sfx::id::kSqueak, pan, dist, volume, heavy});
    if (!state.alternator) fx.fire({sfx::id::kSecondSqueak, pan, dist, volume, heavy});
    state.alternator = !state.alternator;
  }
}

namespace {

void squeak_system(engine::OptResMut<sfx::Effects> fx, engine::OptRes<game::Sim> sim,
                   engine::OptRes<game::TickEvents> events,
                   engine::Query<const engine::GlobalTransform&, engine::With<view::SidelineCamera>> cameras,
                   engine::Local<Squeaks> state) {
  if (!fx || !sim || (events && events->replaying)) return;
  std::size_t n = 0;
  glm::mat4 camera{1.0f};
  cameras.each([&](const engine::GlobalTransform& t) {
    ++n;
    camera = t.matrix;
  });
  // Without exactly one sideline camera the step is skipped whole, samples included.
  if (n != 1) return;
  squeak_step(*fx, *state, sim->world, camera);
}

}  // namespace

void SqueakPlugin::build(engine::App& app) {
  app.add_systems(
      engine::FixedUpdate,
      engine::system(squeak_system).after(game::SimStep).run_if(engine::in_state(Screen::Playing)));
}

}  // namespace kovo_game::squeak

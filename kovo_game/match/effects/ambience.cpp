/*
 * Sets up a court's vents and litter, then makes, moves and removes the short-lived squares that
 * draw steam, breath and flames. spawn_from fills Puffs, the shared state that holds the quad,
 * pictures, wind, timers and random state. vent_steam, breathe and burn hand their squares to
 * puff_with, and fade_puffs alone ages, moves and deletes them afterwards. light_hoop runs on the
 * fixed step and only leaves requests in Puffs, which burn takes up in the frame update. Because
 * the effects share one random state, the order of the draws is part of the result.
 */
#include "kovo_game/match/effects/ambience.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "engine/app/log.hpp"
#include "engine/ecs/schedule.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/effect_rng.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_render/court/props.hpp"
#include "kovo_render/picture/convert.hpp"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace kovo_game::ambience {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Tag put on the entities spawned here, so leaving Playing removes them and the next
// spawn_ambience has nothing old to clear.
engine::DespawnOnExit<Screen> with_the_match() { return engine::DespawnOnExit<Screen>{Screen::Playing}; }

// 1 / x is a finite positive number.
bool invertible(float x) {
  // Zero gives infinity, infinity gives 0, and a negative or NaN input stays negative or NaN, so
  // the test below rejects them all; so does a value so tiny that its inverse overflows. 4 gives
  // 0.25 and passes.
  const float inverse = 1.0f / x;
  return std::isfinite(inverse) && inverse > 0.0f;
}

// The rotation of a world matrix with its scale taken out.
glm::quat rotation_of(const glm::mat4& m) {
  // The cast to 3x3 drops the translation. quat_cast needs unit columns, hence the division by
  // each column's length.
  glm::mat3 r(m);
  for (int c = 0; c < 3; ++c) {
    const float length = glm::length(r[c]);
    // A column scaled to nothing is left as it is, since dividing it would put NaN into the
    // quaternion.
    if (length > 0.0f) r[c] /= length;
  }
  return glm::normalize(glm::quat_cast(r));
}

void flame(engine::Commands& commands, Puffs& p, engine::Assets<engine::StandardMaterial>& materials,
           glm::vec3 centre, float spread) {
  // Separate declarators run left to right. Drawing inside the argument lists below would leave
  // the order to the compiler.
  const float d1 = p.draw(), d2 = p.draw(), d3 = p.draw(), d4 = p.draw(), d5 = p.draw();
  // Picks a point on a level circle of radius 0.75 around the hoop's centre: a draw of 0.25 gives
  // a quarter turn, an offset of 0.75 along z.
  const float angle = 2.0f * kPi * d1;
  const glm::vec3 at = centre + glm::vec3(0.75f * std::cos(angle), 0.0f, 0.75f * std::sin(angle));
  // Shrinks from 0.9 to 0.3 over 0.5 to 1 second for draws from 0 to 1. spread scales only the
  // velocity: with spread 2 and d5 at 0.5 the flame rises at 2 * (4 * 0.5 + 2) = 8 units per
  // second.
  Puff puff{0.9f,
            0.3f,
            0.0f,
            0.5f + 0.5f * d4,
            glm::vec3(3.0f * spread * (d2 - 0.5f), spread * (4.0f * d5 + 2.0f), 3.0f * spread * (d3 - 0.5f)),
            0.9f};
  puff_with(commands, p.quad, p.fire, materials, at, puff);
}

}  // namespace

// Steps the one state behind every effect here, so an added or dropped draw shifts the values that
// later callers get.
float Puffs::draw() { return effect_rng::draw(rng); }

// --- Set-up --------------------------------------------------------------------------------------

glm::vec3 wind_velocity(const std::optional<std::array<float, 3>>& line) {
  if (!line) return glm::vec3(0.0f);
  const auto [a, b, s] = *line;
  const float length = std::sqrt(a * a + b * b);
  if (!invertible(length)) return glm::vec3(0.0f);
  // The line's second number becomes z, as y is up. (3, 4, 10) has length 5 and gives (6, 0, 8); a
  // negative s turns the wind round.
  return {a / length * s, 0.0f, b / length * s};
}

// Draws the six breath timers first and then four numbers per litter piece, so the number of
// pieces does not affect the timers but does affect what the running effects draw later.
void spawn_from(engine::Commands& commands, const AmbientAssets& assets, std::string_view court_name,
                engine::Assets<engine::Mesh>& meshes, engine::Assets<engine::StandardMaterial>& materials,
                engine::Assets<engine::Image>& images) {
  Puffs p;
  p.wind = wind_velocity(assets.wind);
  p.quad = meshes.add(engine::Mesh::rectangle(glm::vec2(0.5f)));
  if (assets.smoke) p.smoke = images.add(kovo_render::convert::image(*assets.smoke));
  if (assets.fire) p.fire = images.add(kovo_render::convert::image(*assets.fire));
  // Must come before the first draw. A name of 8 characters gives 0x2F3B30 ^ 8 = 0x2F3B38.
  p.rng = static_cast<std::uint32_t>(court_name.size()) ^ kSeedMix;
  // Staggers the first breaths over up to three seconds, so the players do not all breathe out
  // together.
  for (float& t : p.breath_timers) t = p.draw() * 3.0f;
  p.cold = assets.cold;

  const auto [extent_x, extent_z] = assets.drift_extent;
  for (const LitterKind& kind : assets.litter) {
    for (std::uint32_t i = 0; i < kind.count; ++i) {
      const float d1 = p.draw(), d2 = p.draw(), d3 = p.draw(), d4 = p.draw();
      // Spreads the pieces over -extent to extent, the same box that blow wraps them into: a draw
      // of 0.75 with extent 10 lands at 5.
      const float x = (d1 - 0.5f) * 2.0f * extent_x, z = (d2 - 0.5f) * 2.0f * extent_z;
      const engine::Transform placement{{x, kind.height, z}, glm::quat(1, 0, 0, 0), glm::vec3(kind.scale)};
      const engine::Entity root = kovo_render::props::spawn(commands, kind.model, kind.textures, placement,
                                                            meshes, materials, images);
      // The piece starts at rest with up to four seconds on its timer, so the pieces do not take
      // off together. Its yaw is not in the placement above; blow writes it into the rotation on
      // its first frame.
      Litter piece;
      piece.ground_y = kind.height;
      piece.extent = assets.drift_extent;
      piece.yaw = d3 * 2.0f * kPi;
      piece.timer = d4 * 4.0f;
      commands.insert(root, piece);
      commands.insert(root, with_the_match());
    }
  }
  for (const kovo_assets::courtfx::Steam& s : assets.steam) {
    const glm::vec3 at(s.position[0], s.position[1], s.position[2]);
    // A timer of 0 lets the vent puff on the first vent_steam run.
    commands.spawn(Vent{at, glm::vec3(s.direction[0], s.direction[1], s.direction[2]), 0.0f},
                   engine::Transform::from_translation(at), with_the_match());
  }
  // Has to stay last: the loops above still draw from p, and the move empties it.
  commands.insert_resource(std::move(p));
}

void spawn_ambience(engine::Commands commands, engine::OptRes<setup::Scene> scene,
                    engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                    engine::ResMut<engine::Assets<engine::Image>> images) {
  if (!scene) return;
  // The court's id serves as the name whose length seeds the draws.
  spawn_from(commands, scene->ambience, scene->court.id, *meshes, *materials, *images);
}

// --- Puffs ---------------------------------------------------------------------------------------

engine::StandardMaterial puff_material(engine::Handle<engine::Image> image) {
  engine::StandardMaterial m;
  // With alpha 0 a new puff adds no light until fade_puffs gives it its first alpha. The colour
  // above 1 brightens the picture.
  m.base_color = engine::LinearColor::rgba(1.6f, 1.6f, 1.6f, 0.0f);
  m.base_color_texture = std::move(image);
  m.alpha_mode = engine::AlphaMode::Add;
  m.unlit = true;
  m.cull_mode = engine::CullMode::None;
  return m;
}

// Gives each puff a material of its own, because fade_puffs writes the puff's alpha into it; with
// a shared one, all puffs would fade together. The mesh can be shared, as size comes from the
// transform's scale.
engine::Entity puff_with(engine::Commands& commands, const engine::Handle<engine::Mesh>& mesh,
                         const engine::Handle<engine::Image>& image,
                         engine::Assets<engine::StandardMaterial>& materials, glm::vec3 position,
                         const Puff& puff) {
  const engine::Transform placement{position, glm::quat(1, 0, 0, 0), glm::vec3(puff.size_start)};
  return commands.spawn(engine::DrawMesh{mesh},
                        engine::DrawMaterial<engine::StandardMaterial>{materials.add(puff_material(image))},
                        placement, puff, with_the_match());
}

void vent_steam(engine::Commands commands, engine::Res<engine::VirtualTime> time,
                engine::OptResMut<Puffs> puffs,
                engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                engine::Query<Vent&> vents) {
  if (!puffs) return;
  Puffs& p = *puffs;
  const float dt = time->delta_secs();
  for (Vent& vent : vents) {
    vent.timer -= dt;
    // Adding the step instead of resetting the timer keeps the rate independent of the frame rate:
    // from 0, a frame of 0.1 s goes to -0.1, then -0.035 and 0.03, making two puffs.
    while (vent.timer <= 0.0f) {
      vent.timer += kVentStep;
      const float d1 = p.draw(), d2 = p.draw(), d3 = p.draw();
      // The same a and b shift the start point and the velocity. The sideways velocity is twice
      // the shift (1.2a for 0.6a, 2b for b), so the column widens as it rises.
      const float a = d1 - 0.5f, b = 0.6f * (d2 - 0.5f);
      const glm::vec3 d = vent.direction, w = p.wind;
      // The 4 units per second upward are added whatever the vent's direction; the wind counts for
      // a tenth.
      const glm::vec3 velocity(2.0f * d.x + 0.1f * w.x + 1.2f * a, 2.0f * d.y + 4.0f + 0.1f * w.y,
                               2.0f * d.z + 0.1f * w.z + 2.0f * b);
      puff_with(commands, p.quad, p.smoke, *materials, vent.position + glm::vec3(0.6f * a, 0.0f, b),
                Puff{1.5f, 7.0f, 0.0f, 2.6f * (0.8f + 0.4f * d3), velocity, 0.4f});
    }
  }
}

void light_hoop(engine::OptRes<game::Sim> sim, engine::OptRes<game::TickEvents> events,
                engine::OptRes<game::Replay> replay, engine::OptRes<setup::MatchCheats> cheats,
                engine::OptResMut<Puffs> puffs) {
  if (!puffs || !sim) return;
  // Also skips the reset at the end, so a replay can neither light a hoop nor put one out.
  if ((events && events->replaying) || (replay && replay->playing)) return;
  Puffs& p = *puffs;
  const kovo_sim::World& world = sim->world;
  // With this cheat set, any basket lights the hoop, not just a special one.
  const bool explosive = cheats && cheats->words[5] == 1;
  for (const kovo_sim::Event& e : events ? events->events : world.events) {
    const auto* score = std::get_if<kovo_sim::event::Score>(&static_cast<const kovo_sim::EventValue&>(e));
    if (score == nullptr || !(explosive || score->basket.is_brevanto())) continue;
    const glm::vec3 ball(world.ball.position[0], world.ball.position[1], world.ball.position[2]);
    const auto centre = [&](std::size_t i) {
      const auto& c = world.hoops[i].centre;
      return glm::vec3(c[0], c[1], c[2]);
    };
    // The hoop is the one nearer the ball at this moment; on a tie it is hoop 0.
    const glm::vec3 chosen =
        glm::distance(ball, centre(1)) < glm::distance(ball, centre(0)) ? centre(1) : centre(0);
    // A time of 0 makes the first steady flame due on the next burn. A second basket before that
    // replaces the request, so the bursts do not add up.
    p.lit_hoop = std::pair{chosen, 0.0f};
    p.burst = chosen;
  }
  // With restart at 2 a hoop lit in this very tick stays lit until burn has taken its burst. With
  // restart at 0 the steady fire goes at once, but a waiting burst still plays.
  if (world.restart == 0 || (world.restart == 2 && !p.burst)) p.lit_hoop.reset();
}

void burn(engine::Commands commands, engine::Res<engine::VirtualTime> time, engine::OptResMut<Puffs> puffs,
          engine::ResMut<engine::Assets<engine::StandardMaterial>> materials) {
  if (!puffs || !puffs->fire) return;
  Puffs& p = *puffs;
  if (p.burst) {
    const glm::vec3 at = *p.burst;
    // Cleared before the flames are made, so one basket gives one burst. Its spread of 2 throws
    // flames twice as fast as the steady fire's.
    p.burst.reset();
    for (std::size_t i = 0; i < kBurst; ++i) flame(commands, p, *materials, at, 2.0f);
  }
  if (p.lit_hoop) {
    float t = p.lit_hoop->second - time->delta_secs();
    // Catches up as the vents do: 0.01 s left and a frame of 0.05 s give two flames and leave 0.01
    // s again.
    while (t <= 0.0f) {
      t += kFlameStep;
      flame(commands, p, *materials, p.lit_hoop->first, 1.0f);
    }
    p.lit_hoop->second = t;
  }
}

void breathe(
    engine::Commands commands, engine::Res<engine::VirtualTime> time, engine::OptResMut<Puffs> puffs,
    engine::OptRes<setup::MouthJoint> mouth,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
    engine::Query<const view::SimPlayer&, const kovo_render::animation::Rig&, const engine::GlobalTransform&>
        players,
    engine::Query<const engine::GlobalTransform&> bones) {
  if (!puffs || !mouth || !puffs->cold) return;
  Puffs& p = *puffs;
  const float dt = time->delta_secs();
  for (auto [player, rig, global] : players) {
    const std::size_t i = player.index;
    // The timer array has kBreathers places, so a higher index must not reach it.
    if (i >= kBreathers) continue;
    p.breath_timers[i] -= dt;
    if (p.breath_timers[i] > 0.0f) continue;
    // Set afresh rather than added to, so a long frame gives one breath at most. It is set before
    // the bone lookups, so a player without a usable mouth bone waits for the next turn instead of
    // retrying every frame.
    p.breath_timers[i] = 1.5f + 2.5f * p.draw();
    if (mouth->index >= rig.bones.size()) continue;
    const auto bone = bones.get(rig.bones[mouth->index]);
    if (!bone) continue;
    // Forward is -z of the player's own transform, not of the mouth bone, so breath follows the
    // body's facing even if the head is turned.
    const glm::vec3 r = rotation_of(global.matrix) * glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 at = std::get<0>(*bone).translation() + 0.25f * r;
    const glm::vec3 out = 1.4f * r + glm::vec3(0.0f, 0.3f, 0.0f);
    for (std::size_t k = 0; k < kBreathPuffs; ++k) {
      const float a = p.draw() - 0.5f, b = p.draw() - 0.5f, c = p.draw() - 0.5f, l = p.draw();
      puff_with(commands, p.quad, p.smoke, *materials, at,
                Puff{0.5f, 0.9f, 0.0f, 0.7f + 0.4f * l, out + 0.4f * glm::vec3(a, b, c), 0.85f});
    }
  }
}

void fade_puffs(engine::Commands commands, engine::Res<engine::VirtualTime> time,
                engine::Query<const engine::GlobalTransform&, engine::With<view::SidelineCamera>> cameras,
                engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                engine::Query<engine::Entity, Puff&, engine::Transform&,
                              const engine::DrawMaterial<engine::StandardMaterial>&>
                    puffs) {
  glm::quat facing(1, 0, 0, 0);
  for (const engine::GlobalTransform& camera : cameras) {
    // The first camera found is enough, and its rotation turns the squares to face the view.
    // Without a camera they keep the identity.
    facing = rotation_of(camera.matrix);
    break;
  }
  const float dt = time->delta_secs();
  for (auto [entity, puff, transform, material] : puffs) {
    puff.age += dt;
    const float f = puff.age / puff.life;
    if (f >= 1.0f) {
      commands.despawn(entity);
      // The material belongs to this puff alone, so it goes with it; otherwise the store would
      // grow with every puff.
      materials->remove(material.material.id());
      continue;
    }
    transform.translation += puff.velocity * dt;
    // Loses 40 percent of its speed per second: a frame of 0.1 s multiplies the velocity by 0.96.
    puff.velocity *= 1.0f - 0.4f * dt;
    transform.rotation = facing;
    transform.scale = glm::vec3(puff.size_start + (puff.size_end - puff.size_start) * f);
    // Alpha climbs over the first tenth of the life and falls in step with the time left. With
    // opacity 0.4, f = 0.05 gives 0.5 * 0.4 * 0.95 = 0.19 and f = 0.5 gives 0.2.
    if (engine::StandardMaterial* m = materials->get_mut(material.material.id()))
      m->base_color.a = std::min(f / 0.1f, 1.0f) * puff.opacity * (1.0f - f);
  }
}

// --- Litter --------------------------------------------------------------------------------------

void blow(Litter& piece, engine::Transform& transform, glm::vec3 wind, float dt, Puffs& puffs) {
  const float speed2 = glm::dot(wind, wind);
  const float strength = std::sqrt(speed2);
  const glm::vec3 along = invertible(strength) ? wind / strength : glm::vec3(0.0f);
  const float across = std::sqrt(wind.x * wind.x + wind.z * wind.z);
  // Level axis at right angles to the wind, about which the piece tumbles: wind (3, 0, 4) gives
  // (-0.8, 0, 0.6).
  const glm::vec3 axis =
      invertible(across) ? glm::vec3(-wind.z, 0.0f, wind.x) / across : glm::vec3(1.0f, 0.0f, 0.0f);

  piece.timer -= dt;
  if (piece.flying) {
    transform.translation += along * piece.speed * dt;
    piece.spin += piece.turn / piece.flight_time * dt;
    // Runs from 0 at take-off to 1 at landing; the sine below makes an arc that peaks 0.4 above
    // the ground halfway.
    const float progress = 1.0f - std::clamp(piece.timer / piece.flight_time, 0.0f, 1.0f);
    transform.translation.y = piece.ground_y + 0.4f * std::sin(kPi * progress);
    if (piece.timer <= 0.0f) {
      // Frame steps rarely add up to the exact turn, so the spin snaps to the nearest half turn:
      // 3.2 becomes pi.
      piece.spin = std::round(piece.spin / kPi) * kPi;  // flat on one side
      transform.translation.y = piece.ground_y;
      piece.flying = false;
      piece.timer = 1.0f + 4.0f * puffs.draw();
    }
  } else if (piece.timer <= 0.0f) {
    if (speed2 > 0.0f) {
      const float d1 = puffs.draw(), d2 = puffs.draw(), d3 = puffs.draw(), d4 = puffs.draw();
      piece.flight_time = 0.6f + d1;
      // Between 21 and 35 percent of the wind's strength for draws from 0 to 1.
      piece.speed = (0.6f + 0.4f * d2) * 0.35f * strength;
      // One, two or three half turns: a draw of 0.5 gives floor(1.5) + 1 = 2, a full turn.
      piece.turn = (std::floor(3.0f * d3) + 1.0f) * kPi;
      piece.yaw += (d4 - 0.5f) * kPi * 0.5f;
      piece.flying = true;
      piece.timer = piece.flight_time;
    } else {
      // In still air the piece stays down and checks again in four seconds.
      piece.timer = 4.0f;
    }
  }
  const auto wrap = [](float& v, float extent) {
    // A zero, negative or NaN extent turns wrapping off. Otherwise a piece leaving one side comes
    // back on the other: with extent 10, 10.5 becomes -9.5.
    if (!(extent > 0.0f)) return;
    if (v > extent) {
      v -= 2.0f * extent;
    } else if (v < -extent) {
      v += 2.0f * extent;
    }
  };
  wrap(transform.translation.x, piece.extent[0]);
  wrap(transform.translation.z, piece.extent[1]);
  // The yaw is applied first and the tumble after it, so the tumble axis stays fixed to the wind
  // whatever way the piece faces.
  transform.rotation =
      glm::angleAxis(piece.spin, axis) * glm::angleAxis(piece.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
}

void blow_litter(engine::Res<engine::VirtualTime> time, engine::OptResMut<Puffs> puffs,
                 engine::Query<Litter&, engine::Transform&> litter) {
  if (!puffs) return;
  Puffs& p = *puffs;
  const float dt = time->delta_secs();
  for (auto [piece, transform] : litter) blow(piece, transform, p.wind, dt, p);
}

// --- Plugin --------------------------------------------------------------------------------------

namespace {
bool effects(engine::OptRes<options::Options> o) { return options::effects_on(o.get()); }
// A missing Paused resource counts as running.
bool running(engine::OptRes<game::Paused> paused) { return !(paused && paused->frozen); }
}  // namespace

void AmbiencePlugin::build(engine::App& app) {
  app.add_systems(engine::OnEnter(Screen::Playing), engine::system(spawn_ambience).run_if(effects));
  app.add_systems(engine::FixedUpdate, engine::system(light_hoop)
                                           .after(game::SimStep)
                                           .run_if(engine::in_state(Screen::Playing))
                                           .run_if(effects));
  // The chain fixes the order in which these systems draw from the shared random state.
  app.add_systems(engine::Update, engine::chain(blow_litter, vent_steam, breathe, burn, fade_puffs)
                                      .run_if(engine::in_state(Screen::Playing))
                                      .run_if(running)
                                      .run_if(effects));
}

}  // namespace kovo_game::ambience

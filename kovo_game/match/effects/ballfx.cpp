/*
 * Draws the ball's sparks, its streamer and the trail of a fancy pass. spawn makes a fixed pool of
 * sparks and one entity for each band, and step reuses them for the whole match. step turns real
 * frame time into ticks of 1/60 s; each tick moves the sparks and records the ball's path, and
 * once a frame the visible bands are rebuilt from those records. level decides how strong the
 * effects are, and BallFx carries the last ball position, the leftover time and the random state
 * between frames. step has to run after the ball's view is placed, as it reads the ball from
 * there.
 */
#include "kovo_game/match/effects/ballfx.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/num.hpp"
#include "engine/app/time.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/effect_rng.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_render/picture/convert.hpp"
#include "kovo_sim/world/world.hpp"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace kovo_game::ballfx {

namespace {

constexpr float kStep = 1.0f / 60.0f;
// Enough single steps for a frame of about 17 s.
constexpr std::uint32_t kWholeSteps = 1024;
// In ticks, a quarter of a second. A spark loses 1/120 of size per tick, so it ends at 0.15 -
// 15/120 = 0.025, still above zero.
constexpr std::uint32_t kLife = 15;
constexpr float kStartSize = 0.15f;
constexpr float kScatter = 0.31875f;
// Distance per tick, not per second; about 1.47 units per second at 60 ticks.
constexpr float kDrift = 0.024444444f;

}  // namespace

std::uint32_t ticks(BallFx& fx, float dt) {
  // A NaN would stay in the accumulator for good and stop the ticks, so a bad delta counts as no
  // time.
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  fx.accumulator += dt;
  std::uint32_t n = 0;
  // The console's loop, one 1/60 s at a time, for any frame up to some seconds long; a stalled
  // frame's time past that goes at once rather than a step at a time for ever.
  for (std::uint32_t i = 0; fx.accumulator >= kStep && i < kWholeSteps; ++i) {
    fx.accumulator -= kStep;
    // Steps past kMaxTicks are taken off the accumulator without being counted, so a slow frame
    // drops that time instead of passing it on to the next. A frame of 0.04 s on an empty
    // accumulator counts two ticks and keeps about 0.0067 s.
    if (n < kMaxTicks) ++n;
  }
  if (fx.accumulator >= kStep) fx.accumulator = std::fmod(fx.accumulator, kStep);
  return n;
}

// Returns 2 for a staged move or a special shot, 1 for a full meter and 0 for no effect. The
// stronger case is tested first, so a full meter never hides it.
std::uint8_t level(const kovo_sim::World& world, bool replay) {
  if (replay) return 0;
  const bool special_shot = std::any_of(world.players.begin(), world.players.end(), [](const auto& p) {
    // p has a deduced type, so the word template is needed for the compiler to read get_if's angle
    // brackets as template arguments.
    const auto* s = p.action.template get_if<kovo_sim::body::player::Shooting>();
    return s != nullptr && s->brevanto != 0;
  });
  if (world.staged.sequence || world.staged.start || (world.ball.shot && world.ball.shot->level != 0) ||
      special_shot)
    return 2;
  // A possession above 1 names neither team, so it has to be ruled out before it is used as an
  // index. A restart of 2 suppresses only level 1.
  const std::size_t side = world.possession;
  if (side <= 1 && world.teams[side].meter >= kovo_sim::rules::kovo::kMeterCapacity && world.restart != 2)
    return 1;
  return 0;
}

// Gives the ball's step since the last call, and its direction if it has one. The first call after
// spawn has no earlier position, so the ball does not seem to leap in from elsewhere.
Motion move(BallFx& fx, glm::vec3 ball) {
  Motion m;
  if (fx.last_ball) m.d = ball - *fx.last_ball;
  fx.last_ball = ball;
  const float inverse = 1.0f / glm::length(m.d);
  // A ball at rest has length 0 and an infinite inverse, so unit stays empty rather than holding
  // NaN.
  if (std::isfinite(inverse) && inverse > 0.0f) m.unit = m.d * inverse;
  return m;
}

// Runs one tick over the pool: living sparks age, and free slots take new sparks until the quota
// is used up. Slots are visited in order and share one random state, so their order affects the
// result.
void tick_sparks(BallFx& fx, std::span<SparkSlot> sparks, glm::vec3 ball, const Motion& motion,
                 std::uint32_t quota, glm::vec4 colour) {
  const auto draw = [&] { return effect_rng::draw(fx.rng); };
  for (SparkSlot& slot : sparks) {
    Spark& s = slot.spark;
    // Set only in the tick of a birth, which tells step when the material needs a new colour.
    slot.new_colour.reset();
    if (s.life > 0) {
      --s.life;
      slot.translation += s.velocity;
      s.size -= 1.0f / 120.0f;
      bool hidden = false;
      // Hides the spark for one tick and then draws how long it stays visible. A count of 5 gives
      // four visible ticks, going 5, 4, 3, 2, 1, before the next hidden one.
      if (s.twinkle < 2) {
        hidden = true;
        s.twinkle = kovo_base::sat_cast<std::uint32_t>(5.0f + std::floor(6.0f * draw()));
      } else {
        --s.twinkle;
      }
      // The last tick is hidden too. The slot is free only from the next tick on, so it is never
      // aged and reborn in the same one.
      slot.shown = !hidden && s.life != 0;
    } else if (quota > 0) {
      --quota;
      const float d1 = draw(), d2 = draw(), d3 = draw();
      // A random direction from the middle of a cube. The centre itself has no direction, so it
      // falls back to straight up.
      glm::vec3 n{d1 - 0.5f, d2 - 0.5f, d3 - 0.5f};
      const float inverse = 1.0f / glm::length(n);
      n = std::isfinite(inverse) && inverse > 0.0f ? n * inverse : glm::vec3(0.0f, 1.0f, 0.0f);
      const float spread = draw(), back = draw();
      // back picks a random point on the ball's last step, so a fast ball leaves sparks along its
      // path instead of in clumps at its frame positions. spread then moves the spark up to
      // kScatter away from there, for draws up to 1.
      slot.translation = ball - motion.d * back + n * spread * kScatter;
      const float speed = draw();
      s.velocity = n * 0.5f * kDrift * speed;
      // A moving ball sends its sparks backwards at the full drift, against at most half of it
      // outwards.
      if (motion.unit) s.velocity -= *motion.unit * kDrift;
      s.life = kLife;
      // Together with shown = false this keeps the spark dark for its birth tick and the one
      // after, when the first visible stretch is drawn.
      s.twinkle = 1;
      s.size = kStartSize;
      slot.new_colour = colour;
      slot.shown = false;
    }
    slot.scale = std::max(s.size, 0.0f);
  }
}

namespace {

void join(Band& b, std::uint32_t k) {
  // Two triangles between vertex pair k - 1 and pair k; for k = 1 they are 0, 1, 2 and 1, 3, 2. k
  // must be at least 1, or the unsigned subtraction wraps round.
  b.indices.insert(b.indices.end(), {2 * k - 2, 2 * k - 1, 2 * k, 2 * k - 1, 2 * k + 1, 2 * k});
}

}  // namespace

engine::Mesh strip(Band band) {
  // No points, or a single one, give no triangles. One triangle of zero size and zero alpha takes
  // their place, so the mesh is never empty and nothing shows.
  if (band.indices.empty()) {
    band.positions.assign(3, glm::vec3(0.0f));
    band.uvs.assign(3, glm::vec2(0.0f));
    band.colours.assign(3, glm::vec4(0.0f));
    band.indices = {0, 1, 2};
  }
  engine::Mesh mesh;
  mesh.set_positions(std::move(band.positions));
  mesh.set_uvs(std::move(band.uvs));
  mesh.set_colors(std::move(band.colours));
  mesh.set_indices(std::move(band.indices));
  return mesh;
}

// Builds a ribbon from the ball backwards, turned towards the eye. The points come newest first,
// as record stores them, each with its direction of travel.
engine::Mesh streamer(const std::vector<std::pair<glm::vec3, glm::vec3>>& points, glm::vec3 eye,
                      float phase) {
  Band b;
  float s = 0.0f;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& [p, r] = points[i];
    if (i > 0) s += glm::length(p - points[i - 1].first);
    // o keeps growing with the distance so that the texture runs on evenly, while t stops at 1 and
    // drives the shape and the fade: 3.125 units back, both are 0.5.
    const float o = s / 6.25f;
    const float t = std::min(o, 1.0f);
    // Sideways wave of three half swings, as 9.424778 is 3 pi. It is zero at the ball and dies out
    // towards the tail.
    const float w = (1.0f - t) * 0.2f * std::sin(t * 9.424778f);
    // At right angles to both the travel and the line of sight, so the ribbon shows its broad
    // side. A zero direction, or looking straight along the travel, leaves no cross product, and
    // up is used.
    glm::vec3 side = glm::cross(r, p - eye);
    const float inverse = 1.0f / glm::length(side);
    side = std::isfinite(inverse) && inverse > 0.0f ? side * inverse : glm::vec3(0.0f, 1.0f, 0.0f);
    // Half the width: 0.125 at the ball, 0.75 at the tail.
    const float h = (1.25f * t + 0.25f) * 0.5f;
    const glm::vec4 colour{1.0f, 1.0f, 1.0f, (1.0f - t) * 0.5f};
    // w has the same sign on both edges, so it shifts the ribbon sideways without changing its
    // width.
    b.positions.push_back(p + side * (h + w));
    b.positions.push_back(p + side * (w - h));
    b.uvs.push_back({o + phase, 0.0f});
    b.uvs.push_back({o + phase, 1.0f});
    b.colours.push_back(colour);
    b.colours.push_back(colour);
    if (i > 0) join(b, static_cast<std::uint32_t>(i));
    // Stops only after the pair has been added, so the ribbon ends on vertices of zero alpha
    // instead of being cut off.
    if (t >= 1.0f) break;
  }
  return strip(std::move(b));
}

// An upright band 0.9375 high that does not turn to the camera. It fades by the point's place in
// the list, not by distance.
engine::Mesh trail_band(const std::vector<glm::vec3>& points) {
  Band b;
  const std::size_t m = points.size();
  const glm::vec3 up{0.0f, 0.46875f, 0.0f};
  for (std::size_t i = 0; i < m; ++i) {
    // A single point would divide 0 by 0 here.
    const float t = m > 1 ? static_cast<float>(i) / static_cast<float>(m - 1) : 0.0f;
    const glm::vec4 colour{kTrailColour, (1.0f - t) * 0.78125f};
    b.positions.push_back(points[i] + up);
    b.positions.push_back(points[i] - up);
    b.uvs.push_back({t, 0.0f});
    b.uvs.push_back({t, 1.0f});
    b.colours.push_back(colour);
    b.colours.push_back(colour);
    if (i > 0) join(b, static_cast<std::uint32_t>(i));
  }
  return strip(std::move(b));
}

// True while a pass is in the air that either was thrown in style 2, 3 or 4 or is going to a
// leaping receiver.
bool fancy_pass(const kovo_sim::World& world, const std::vector<std::uint8_t>& pass_styles, bool replay) {
  if (replay || !std::holds_alternative<kovo_sim::ball::Pass>(world.ball.state) || !world.ball.pass)
    return false;
  const auto& pass = *world.ball.pass;
  // A thrower beyond the style list is not an error; the receiver's test below still decides.
  if (pass.thrower < pass_styles.size()) {
    const std::uint8_t style = pass_styles[pass.thrower];
    if (style >= 2 && style <= 4) return true;
  }
  return pass.receiver < world.players.size() && world.steps &&
         world.players[pass.receiver].leaping(*world.steps);
}

void record(Streamer& streamer, glm::vec3 ball, const Motion& motion) {
  // Later ticks of the same frame see no movement, so this also keeps copies of one position out
  // of the list.
  if (glm::length(motion.d) > 0.0001f) {
    streamer.points.insert(streamer.points.begin(), {ball, motion.unit.value_or(glm::vec3(0.0f))});
    if (streamer.points.size() > 40) streamer.points.resize(40);
  }
  // Scrolls the streamer's texture even while the ball is still, once round in 36 ticks or 0.6 s.
  // Only the fraction is kept, so the value does not grow and lose precision.
  const float f = streamer.phase + 1.0f / 36.0f;
  streamer.phase = f - std::trunc(f);
}

void record(Trail& trail, glm::vec3 ball, bool fancy) {
  // The trail vanishes as soon as the pass ends, as an empty list makes step hide it. Unlike the
  // streamer it takes a point every tick, even if the ball has not moved.
  if (!fancy) {
    trail.points.clear();
    return;
  }
  trail.points.insert(trail.points.begin(), ball);
  if (trail.points.size() > 12) trail.points.resize(12);
}

namespace {

bool effects(engine::OptRes<options::Options> o) { return options::effects_on(o.get()); }
bool running(engine::OptRes<game::Paused> paused) { return !(paused && paused->frozen); }

engine::StandardMaterial material(engine::Handle<engine::Image> texture, engine::AlphaMode mode) {
  engine::StandardMaterial m;
  m.base_color = engine::LinearColor::white();
  m.base_color_texture = std::move(texture);
  m.alpha_mode = mode;
  m.unlit = true;
  // The flat squares and bands can turn either side to the camera, so neither may be culled.
  m.cull_mode = engine::CullMode::None;
  return m;
}

engine::Handle<engine::Image> image_of(engine::Assets<engine::Image>& images,
                                       const std::optional<kovo_assets::ssh::Texture>& texture) {
  if (!texture) return {};
  return images.add(kovo_render::convert::image(*texture));
}

// The camera's rotation and eye from its world transform; the identity and the origin without
// exactly one match camera.
std::pair<glm::quat, glm::vec3> camera(engine::World& world) {
  std::vector<glm::mat4> found;
  engine::Query<const engine::GlobalTransform&, engine::With<view::SidelineCamera>>(world).each(
      [&](const engine::GlobalTransform& g) { found.push_back(g.matrix); });
  // Every camera is collected first, because the choice depends on how many there are.
  if (found.size() != 1) return {glm::quat(1, 0, 0, 0), glm::vec3(0.0f)};
  const glm::mat4& m = found[0];
  glm::mat3 r(m);
  for (int c = 0; c < 3; ++c) {
    const float len = glm::length(r[c]);
    if (len > 0.0f) r[c] /= len;
  }
  // The fourth column of the world matrix is the camera's position.
  return {glm::normalize(glm::quat_cast(r)), glm::vec3(m[3])};
}

void show_if(engine::Visibility& v, bool shown) {
  const engine::Visibility want = shown ? engine::Visibility::Inherited : engine::Visibility::Hidden;
  if (v != want) v = want;
}

void replace(engine::Assets<engine::Mesh>* meshes, const engine::Handle<engine::Mesh>& handle,
             engine::Mesh mesh) {
  if (meshes == nullptr) return;
  // Swaps the contents under the same handle, so the entity's DrawMesh needs no change.
  if (engine::Mesh* m = meshes->get_mut(handle)) *m = std::move(mesh);
}

}  // namespace

void spawn(engine::World& world) {
  auto& fx = world.insert_resource_if_absent(BallFx{});
  // Reset even if the resource was there: it forgets the ball's position from the last match and
  // restarts the random sequence. This comes before the early return below, so it happens without
  // assets too.
  fx = BallFx{std::nullopt, 0.0f, kSeed};
  auto* images = world.find_resource<engine::Assets<engine::Image>>();
  auto* meshes = world.find_resource<engine::Assets<engine::Mesh>>();
  auto* materials = world.find_resource<engine::Assets<engine::StandardMaterial>>();
  if (images == nullptr || meshes == nullptr || materials == nullptr) return;
  const auto* scene = world.find_resource<setup::Scene>();
  engine::Handle<engine::Image> spark, motion, flag;
  if (scene != nullptr) {
    spark = image_of(*images, scene->ambience.spark);
    motion = image_of(*images, scene->ambience.motion);
    flag = image_of(*images, scene->ambience.flag);
  }
  const auto square = meshes->add(engine::Mesh::rectangle({1.0f, 1.0f}));
  engine::Commands commands(world);
  const engine::DespawnOnExit<Screen> with_the_match{Screen::Playing};
  for (std::size_t i = 0; i < kSparks; ++i) {
    // The sparks share the square, but each gets its own material, because step recolours them one
    // at a time.
    commands.spawn(engine::DrawMesh{square},
                   engine::DrawMaterial<engine::StandardMaterial>{
                       materials->add(material(spark, engine::AlphaMode::Add))},
                   engine::Transform{}, engine::Visibility::Hidden, Spark{}, with_the_match);
  }
  const auto trail_material = materials->add(material(motion, engine::AlphaMode::Blend));
  const auto streamer_material = materials->add(material(flag, engine::AlphaMode::Blend));
  // With no points this is strip's placeholder, which gives step a mesh to overwrite. The band's
  // vertices are court positions that change from frame to frame, so culling by bounds is turned
  // off.
  commands.spawn(engine::DrawMesh{meshes->add(streamer({}, glm::vec3(0.0f), 0.0f))},
                 engine::DrawMaterial<engine::StandardMaterial>{streamer_material}, engine::Transform{},
                 engine::Visibility::Hidden, Streamer{}, engine::NoFrustumCulling{}, with_the_match);
  commands.spawn(engine::DrawMesh{meshes->add(strip({}))},
                 engine::DrawMaterial<engine::StandardMaterial>{trail_material}, engine::Transform{},
                 engine::Visibility::Hidden, Trail{}, engine::NoFrustumCulling{}, with_the_match);
}

void step(engine::World& world) {
  auto* fx = world.find_resource<BallFx>();
  const auto* time = world.find_resource<engine::RealTime>();
  const auto* sim = world.find_resource<game::Sim>();
  if (fx == nullptr || time == nullptr || sim == nullptr) return;
  // Comes before the search for the ball, so frames without one use up their time and no backlog
  // of ticks builds up.
  const std::uint32_t n = ticks(*fx, time->delta_secs());

  std::vector<glm::vec3> balls;
  engine::Query<const engine::Transform&, engine::With<view::BallView>, engine::Without<Spark>>(world).each(
      [&](const engine::Transform& t) { balls.push_back(t.translation); });
  // Without exactly one ball there is no position to follow, and the effects stay as they were.
  if (balls.size() != 1) return;
  const glm::vec3 ball = balls[0];
  const auto* replay_state = world.find_resource<game::Replay>();
  const bool replay = replay_state != nullptr && replay_state->playing;
  const std::uint8_t lvl = level(sim->world, replay);
  const auto [rotation, camera_eye] = camera(world);
  const auto eye = camera_eye;  // a structured binding is not captured by clang 14's lambdas
  auto* materials = world.find_resource<engine::Assets<engine::StandardMaterial>>();
  auto* meshes = world.find_resource<engine::Assets<engine::Mesh>>();

  if (n > 0) {
    // Pointers into the components themselves, so no entity may be spawned or removed until the
    // tick loop is done.
    struct Entity {
      Spark* spark;
      engine::Transform* transform;
      engine::Visibility* visibility;
      const engine::Handle<engine::StandardMaterial>* material;
    };
    std::vector<Entity> entities;
    engine::Query<Spark&, engine::Transform&, engine::Visibility&,
                  const engine::DrawMaterial<engine::StandardMaterial>&>(world)
        .each([&](Spark& s, engine::Transform& t, engine::Visibility& v,
                  const engine::DrawMaterial<engine::StandardMaterial>& m) {
          entities.push_back({&s, &t, &v, &m.material});
        });
    std::vector<SparkSlot> slots(entities.size());
    const bool fancy = fancy_pass(sim->world, sim->pass_styles, replay);
    for (std::uint32_t k = 0; k < n; ++k) {
      // The ball's position is read once a frame, so only the first tick sees it move; later ticks
      // get zero motion.
      const Motion motion = move(*fx, ball);
      for (std::size_t i = 0; i < entities.size(); ++i)
        slots[i] = {*entities[i].spark, entities[i].transform->translation, 0.0f,
                    *entities[i].visibility != engine::Visibility::Hidden, std::nullopt};
      // Two births a tick at level 1 or 2. A slot is busy for 16 ticks, so 32 slots sustain that
      // rate. At level 0 no sparks are born, and the living ones burn out.
      tick_sparks(*fx, slots, ball, motion, lvl >= 1 ? 2 : 0, lvl == 2 ? kLevel2Colour : kLevel1Colour);
      for (std::size_t i = 0; i < entities.size(); ++i) {
        const SparkSlot& s = slots[i];
        *entities[i].spark = s.spark;
        entities[i].transform->translation = s.translation;
        entities[i].transform->rotation = rotation;
        entities[i].transform->scale = glm::vec3(s.scale);
        show_if(*entities[i].visibility, s.shown);
        // Coloured at birth only, so a spark keeps its colour if the level changes during its
        // life.
        if (s.new_colour && materials != nullptr) {
          if (auto* m = materials->get_mut(*entities[i].material))
            m->base_color =
                engine::LinearColor::rgba(s.new_colour->r, s.new_colour->g, s.new_colour->b, s.new_colour->a);
        }
      }
      engine::Query<Streamer&>(world).each([&](Streamer& s) { record(s, ball, motion); });
      engine::Query<Trail&>(world).each([&](Trail& t) { record(t, ball, fancy); });
    }
  }

  const auto* cheats = world.find_resource<setup::MatchCheats>();
  // This cheat shows the streamer at any level, though not in a replay.
  const bool always = cheats != nullptr && cheats->words[6] == 1;
  engine::Query<const Streamer&, const engine::DrawMesh&, engine::Visibility&>(world).each(
      [&](const Streamer& s, const engine::DrawMesh& mesh, engine::Visibility& v) {
        if (replay) return show_if(v, false);
        // The path is recorded at every level, so the streamer appears at its full length the
        // moment level 2 begins.
        const bool shown = (lvl == 2 || always) && s.points.size() >= 2;
        show_if(v, shown);
        // Rebuilt even in a frame without ticks, because the ribbon's facing depends on where the
        // eye is now.
        if (shown) replace(meshes, mesh.mesh, streamer(s.points, eye, s.phase));
      });
  engine::Query<const Trail&, const engine::DrawMesh&, engine::Visibility&>(world).each(
      [&](const Trail& t, const engine::DrawMesh& mesh, engine::Visibility& v) {
        // Needs no replay test: fancy_pass is false in a replay, so the next tick empties the
        // list.
        const bool shown = t.points.size() >= 2;
        show_if(v, shown);
        if (shown) replace(meshes, mesh.mesh, trail_band(t.points));
      });
}

void BallFxPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(BallFx{});
  app.add_systems(engine::OnEnter(Screen::Playing), engine::system(spawn).run_if(effects));
  // Running after sync_ball gives step this frame's ball position instead of the last one. While
  // the match is paused step does not run, so paused frames add nothing to the accumulator.
  app.add_systems(engine::Update, engine::system(step)
                                      .after(view::sync_ball)
                                      .run_if(engine::in_state(Screen::Playing))
                                      .run_if(running)
                                      .run_if(effects));
}

}  // namespace kovo_game::ballfx

/*
 * Turns frame time into whole effect steps and works out the sparks, the streamer and the pass
 * trail that follow the ball. ticks keeps unspent time in BallFx, move keeps the ball's last place
 * there, and tick_sparks draws from the generator in the same record. move has to run before the
 * functions that take its Motion. The two record functions keep point lists newest first, and
 * streamer and trail_band turn such lists into meshes through join and strip.
 */
#include "kovo_game/ballfx.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/num.hpp"
#include "kovo_game/effect_rng.hpp"
#include "kovo_sim/world/world.hpp"

#include <glm/geometric.hpp>

namespace kovo_game::ballfx {

namespace {

constexpr float kStep = 1.0f / 60.0f;
// 1024 steps are about 17 s, the most that is taken off step by step.
constexpr std::uint32_t kWholeSteps = 1024;
constexpr std::uint32_t kLife = 15;
constexpr float kStartSize = 0.15f;
constexpr float kScatter = 0.31875f;
constexpr float kDrift = 0.024444444f;

}  // namespace

std::uint32_t ticks(BallFx& fx, float dt) {
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  fx.accumulator += dt;
  std::uint32_t n = 0;
  // The console's loop, one 1/60 s at a time, for any frame up to some seconds long; a stalled
  // frame's time past that goes at once rather than a step at a time for ever.
  for (std::uint32_t i = 0; fx.accumulator >= kStep && i < kWholeSteps; ++i) {
    fx.accumulator -= kStep;
    // Each whole step is paid off but only the first four count, so a slow frame drops effect time
    // instead of catching up later: 0.1 s returns 4.
    if (n < kMaxTicks) ++n;
  }
  if (fx.accumulator >= kStep) fx.accumulator = std::fmod(fx.accumulator, kStep);
  return n;
}

std::uint8_t level(const kovo_sim::World& world, bool replay) {
  if (replay) return 0;
  const bool special_shot = std::any_of(world.players.begin(), world.players.end(), [](const auto& p) {
    const auto* s = p.action.template get_if<kovo_sim::body::player::Shooting>();
    return s != nullptr && s->brevanto != 0;
  });
  // Tested before the meter, so level 2 wins when both hold.
  if (world.staged.sequence || world.staged.start || (world.ball.shot && world.ball.shot->level != 0) ||
      special_shot)
    return 2;
  // A possession value above 1 must not index the teams; it gives level 0.
  const std::size_t side = world.possession;
  if (side <= 1 && world.teams[side].meter >= kovo_sim::rules::kovo::kMeterCapacity && world.restart != 2)
    return 1;
  return 0;
}

Motion move(BallFx& fx, glm::vec3 ball) {
  Motion m;
  if (fx.last_ball) m.d = ball - *fx.last_ball;
  fx.last_ball = ball;
  // The first call and a resting ball give a zero move, whose inverse length is infinite; unit
  // then stays empty and no NaN reaches the sparks.
  const float inverse = 1.0f / glm::length(m.d);
  if (std::isfinite(inverse) && inverse > 0.0f) m.unit = m.d * inverse;
  return m;
}

void tick_sparks(BallFx& fx, std::span<SparkSlot> sparks, glm::vec3 ball, const Motion& motion,
                 std::uint32_t quota, glm::vec4 colour) {
  const auto draw = [&] { return effect_rng::draw(fx.rng); };
  for (SparkSlot& slot : sparks) {
    Spark& s = slot.spark;
    // Cleared on every tick, so a start colour has to be applied before the next tick runs.
    slot.new_colour.reset();
    if (s.life > 0) {
      --s.life;
      slot.translation += s.velocity;
      // Over its 15 ticks a spark shrinks from 0.15 to about 0.025.
      s.size -= 1.0f / 120.0f;
      bool hidden = false;
      // Sparks start with twinkle 1, so the first flying tick is a blink as well; the countdown is
      // then redrawn.
      if (s.twinkle < 2) {
        hidden = true;
        s.twinkle = kovo_base::sat_cast<std::uint32_t>(5.0f + std::floor(6.0f * draw()));
      } else {
        --s.twinkle;
      }
      slot.shown = !hidden && s.life != 0;
    } else if (quota > 0) {
      --quota;
      // Separate declarators fix the order of the draws, which the sparks of a given seed depend
      // on.
      const float d1 = draw(), d2 = draw(), d3 = draw();
      glm::vec3 n{d1 - 0.5f, d2 - 0.5f, d3 - 0.5f};
      const float inverse = 1.0f / glm::length(n);
      n = std::isfinite(inverse) && inverse > 0.0f ? n * inverse : glm::vec3(0.0f, 1.0f, 0.0f);
      const float spread = draw(), back = draw();
      slot.translation = ball - motion.d * back + n * spread * kScatter;
      const float speed = draw();
      s.velocity = n * 0.5f * kDrift * speed;
      if (motion.unit) s.velocity -= *motion.unit * kDrift;
      s.life = kLife;
      s.twinkle = 1;
      s.size = kStartSize;
      slot.new_colour = colour;
      slot.shown = false;
    }
    slot.scale = std::max(s.size, 0.0f);
  }
}

namespace {

// Joins point k to the one before it with two triangles, given two vertices per point; k must be
// at least 1. For k = 1 the indices are 0, 1, 2 and 1, 3, 2.
void join(Band& b, std::uint32_t k) {
  b.indices.insert(b.indices.end(), {2 * k - 2, 2 * k - 1, 2 * k, 2 * k - 1, 2 * k + 1, 2 * k});
}

}  // namespace

engine::Mesh strip(Band band) {
  // A band of fewer than two points has no indices; its vertices are replaced by one zero-area,
  // transparent triangle, so the mesh is never empty.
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

engine::Mesh streamer(const std::vector<std::pair<glm::vec3, glm::vec3>>& points, glm::vec3 eye,
                      float phase) {
  Band b;
  float s = 0.0f;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& [p, r] = points[i];
    if (i > 0) s += glm::length(p - points[i - 1].first);
    const float o = s / 6.25f;
    const float t = std::min(o, 1.0f);
    // The wave shifts both edges alike and is zero at both ends. At t = 0.5, w is -0.1 and h is
    // 0.4375, so the edges lie at 0.3375 and -0.5375.
    const float w = (1.0f - t) * 0.2f * std::sin(t * 9.424778f);
    glm::vec3 side = glm::cross(r, p - eye);
    const float inverse = 1.0f / glm::length(side);
    side = std::isfinite(inverse) && inverse > 0.0f ? side * inverse : glm::vec3(0.0f, 1.0f, 0.0f);
    const float h = (1.25f * t + 0.25f) * 0.5f;
    const glm::vec4 colour{1.0f, 1.0f, 1.0f, (1.0f - t) * 0.5f};
    b.positions.push_back(p + side * (h + w));
    b.positions.push_back(p + side * (w - h));
    b.uvs.push_back({o + phase, 0.0f});
    b.uvs.push_back({o + phase, 1.0f});
    b.colours.push_back(colour);
    b.colours.push_back(colour);
    if (i > 0) join(b, static_cast<std::uint32_t>(i));
    // The point that reaches 6.25 along the path is still added, fully transparent, and older ones
    // are left out.
    if (t >= 1.0f) break;
  }
  return strip(std::move(b));
}

engine::Mesh trail_band(const std::vector<glm::vec3>& points) {
  Band b;
  const std::size_t m = points.size();
  const glm::vec3 up{0.0f, 0.46875f, 0.0f};
  for (std::size_t i = 0; i < m; ++i) {
    // Fades by position in the list, not by distance; a lone point takes 0 to avoid dividing by
    // zero.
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

bool fancy_pass(const kovo_sim::World& world, const std::vector<std::uint8_t>& pass_styles, bool replay) {
  if (replay || !std::holds_alternative<kovo_sim::ball::Pass>(world.ball.state) || !world.ball.pass)
    return false;
  const auto& pass = *world.ball.pass;
  // A thrower without a style entry is not an error; the receiver's leap can still make the pass
  // fancy.
  if (pass.thrower < pass_styles.size()) {
    const std::uint8_t style = pass_styles[pass.thrower];
    if (style >= 2 && style <= 4) return true;
  }
  return pass.receiver < world.players.size() && world.steps &&
         world.players[pass.receiver].leaping(*world.steps);
}

void record(Streamer& streamer, glm::vec3 ball, const Motion& motion) {
  if (glm::length(motion.d) > 0.0001f) {
    streamer.points.insert(streamer.points.begin(), {ball, motion.unit.value_or(glm::vec3(0.0f))});
    if (streamer.points.size() > 40) streamer.points.resize(40);
  }
  // Advances even when the ball rests and no point is added; 36 calls make one full turn, and
  // dropping the whole part keeps the phase below 1.
  const float f = streamer.phase + 1.0f / 36.0f;
  streamer.phase = f - std::trunc(f);
}

void record(Trail& trail, glm::vec3 ball, bool fancy) {
  if (!fancy) {
    trail.points.clear();
    return;
  }
  trail.points.insert(trail.points.begin(), ball);
  if (trail.points.size() > 12) trail.points.resize(12);
}

}  // namespace kovo_game::ballfx

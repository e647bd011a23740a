#include "kovo_game/ballfx.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "kovo_game/effect_rng.hpp"
#include "kovo_sim/world/world.hpp"

#include <glm/geometric.hpp>

namespace kovo_game::ballfx {

namespace {

constexpr float kStep = 1.0f / 60.0f;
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
  if (world.staged.sequence || world.staged.start || (world.ball.shot && world.ball.shot->level != 0) ||
      special_shot)
    return 2;
  const std::size_t side = world.possession;
  if (side <= 1 && world.teams[side].meter >= kovo_sim::rules::kovo::kMeterCapacity && world.restart != 2)
    return 1;
  return 0;
}

Motion move(BallFx& fx, glm::vec3 ball) {
  Motion m;
  if (fx.last_ball) m.d = ball - *fx.last_ball;
  fx.last_ball = ball;
  const float inverse = 1.0f / glm::length(m.d);
  if (std::isfinite(inverse) && inverse > 0.0f) m.unit = m.d * inverse;
  return m;
}

void tick_sparks(BallFx& fx, std::span<SparkSlot> sparks, glm::vec3 ball, const Motion& motion,
                 std::uint32_t quota, glm::vec4 colour) {
  const auto draw = [&] { return effect_rng::draw(fx.rng); };
  for (SparkSlot& slot : sparks) {
    Spark& s = slot.spark;
    slot.new_colour.reset();
    if (s.life > 0) {
      --s.life;
      slot.translation += s.velocity;
      s.size -= 1.0f / 120.0f;
      bool hidden = false;
      if (s.twinkle < 2) {
        hidden = true;
        s.twinkle = kovo_base::sat_cast<std::uint32_t>(5.0f + std::floor(6.0f * draw()));
      } else {
        --s.twinkle;
      }
      slot.shown = !hidden && s.life != 0;
    } else if (quota > 0) {
      --quota;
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

}  // namespace kovo_game::ballfx

// The receiver's run to where a pass is aimed: set at the press, kept inside the court, and his
// arrival at the spot.
#include <cmath>

#include "base/math.hpp"
#include "base/vec.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

// The stick count of a receiver d feet from his spot: he stands within 1.5 ft, then walks, jogs
// and runs.
std::int32_t stick_count(float d) {
  if (d < 1.5f) return 0;
  if (d < 3.0f) return 39;
  if (d < 17.5f) return 59;
  return 64;
}

constexpr float kEdgeX = 40.5f;
constexpr float kEdgeZ = 25.0f;

}  // namespace

void World::spot_at_press(std::size_t i, std::size_t n, std::array<float, 2> spot, float ticks) {
  check_player(i);
  const body::player::Player& r = player_at(n);
  spot_run.spot = spot;
  // A flight of at most 23 ticks raises count from 0 to 1, the one value at which edges_and_spot
  // tests for arrival; a count already at 1 or 2 is kept.
  if (ticks + 7.0f <= 30.0f && spot_run.count < 1) spot_run.count = 1;
  // The spot and count stay set even here; only the steering is dropped.
  if (n == i || leaps(n) || r.height > 0.0f) {
    spot_run.steer.reset();
    return;
  }
  const float d = kovo_base::vec::planar_distance(r.position[0], r.position[1], spot[0], spot[1]);
  spot_run.steer = ai::SpotRun::Steer{
      n,
      static_cast<std::int32_t>(angle::steps_of_direction(r.position[0] - spot[0], r.position[1] - spot[1])),
      stick_count(d)};
}

bool World::edges_and_spot(std::size_t i, bool floor_only, float top) {
  body::player::Player& p = players.at(i);
  check_player(i);
  const bool drifting = catching && catching->player == i && !catching->flags[0];
  std::array<float, 2> v{};
  if (drifting) {
    v = catching->drift;
  } else {
    // The step of one tick, with 60 ticks to the second: at 15 ft/s on course 0 he moves 0.25 ft
    // along z.
    v = {kovo_base::math::sin(p.course) * p.speed / 60.0f, kovo_base::math::cos(p.course) * p.speed / 60.0f};
  }

  std::int32_t g = 0;
  float r = 2.0f;
  if (v[0] == 0.0f && v[1] == 0.0f) {
    if (spot_run.count != 1) return spot_run.count >= 2;
  } else {
    auto c = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(p.heading));
    const float nx = p.position[0] + v[0];
    const float nz = p.position[1] + v[1];
    std::int32_t d = 0;  // 1 turn, 2 stop
    std::int32_t x_rule = 0;
    // A turn has 1024 steps, and 512 is treated as square to this line. Within 86 steps of square
    // he stops, otherwise he is turned along the line: 590 becomes 512 and stops, 600 becomes 768
    // and runs on.
    if (nz > kEdgeZ && c >= 257 && c <= 767) {
      if (std::abs(c - 512) < 87) {
        c = 512;
        d = 2;
      } else {
        c = c >= 512 ? 768 : 256;
        d = 1;
      }
    } else if (nz < -kEdgeZ && (c < 256 || c > 768)) {
      const std::int32_t signed_c = c >= 512 ? c - 1024 : c;
      if (signed_c >= -86 && signed_c <= 86) {
        c = 0;
        d = 2;
      } else {
        c = c >= 512 ? 768 : 256;
        d = 1;
      }
    }
    // The z rule may already have changed c. In a corner 600 has become 768, square to this line,
    // so the turn ends as a stop. A z stop leaves 0 or 512, outside both x ranges, so no turn can
    // replace it.
    if (nx > kEdgeX && c >= 513 && c <= 1022) {
      if (std::abs(c - 768) < 87) {
        c = 768;
        x_rule = 2;
      } else {
        c = c < 768 ? 512 : 0;
        x_rule = 1;
      }
    } else if (nx < -kEdgeX && c >= 1 && c <= 511) {
      if (std::abs(c - 256) < 87) {
        c = 256;
        x_rule = 2;
      } else {
        c = c >= 256 ? 512 : 0;
        x_rule = 1;
      }
    }
    g = x_rule != 0 ? x_rule : d;
    const float h = angle::facing_of_steps(static_cast<std::uint32_t>(c));
    if (g == 1) {
      p.heading = h;
      p.course = h;
      if (drifting) {
        // The drift is turned without losing length, so he keeps sliding at the same pace.
        const float speed = kovo_base::vec::planar_length(v[0], v[1]);
        catching->drift = {kovo_base::math::sin(h) * speed, kovo_base::math::cos(h) * speed};
      }
    } else if (g == 2) {
      p.heading = h;
      p.speed = 0.0f;
    }
    // True for a stop (g is 2) or an arrival noted earlier (count is 2); a turn alone with count 0
    // gives 1, which is false.
    if (spot_run.count != 1) return (spot_run.count | static_cast<std::uint8_t>(g)) >= 2;
    r = 1.0f;
  }

  // The arrival test, his height counted in the distance.
  const float e = p.height;
  const bool applies = floor_only ? e <= 0.0f : top > e;
  if (applies) {
    const float d =
        kovo_base::vec::planar_distance(p.position[0], p.position[1], spot_run.spot[0], spot_run.spot[1]);
    if (r >= std::sqrt(d * d + e * e)) {
      // From here on the count alone answers true, and the distance is not tested again.
      spot_run.count = 2;
      return true;
    }
  }
  return g >= 2;
}

}  // namespace kovo_sim

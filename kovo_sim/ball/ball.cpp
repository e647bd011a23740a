#include "kovo_sim/ball/ball.hpp"

#include <cmath>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/core/angle.hpp"

namespace kovo_sim::ball {

namespace {

using Hoops = std::array<std::array<float, 3>, 2>;
using kovo_base::clamp_number;
using namespace kovo_base::vec;

constexpr float kTick = 0.016666668f;     // one tick in seconds
constexpr float kHalfFall = 0.005625f;    // half a tick of gravity, feet
constexpr float kFall = 0.01125f;         // gravity, feet per tick per tick
constexpr float kFallPerSecond = 0.675f;  // gravity over a tick, feet per second
constexpr float kTiny = 1e-4f;            // lengths and speeds at or below this count as zero
constexpr float kSettle = 0.05625f;       // a bounce at most this fast (feet per tick) settles
using angle::kHalfPi;

// The hoop: the plane through the rim's bottom, the rim tube's centre circle and the net below.
constexpr float kHoopPlane = 11.91355f;
constexpr float kRing = 0.793225f;  // radius of the tube's centre circle
constexpr float kTubeHeight = 11.956775f;
constexpr float kTube = 0.043225f;
constexpr float kRimInner = 0.75f;
constexpr float kRimTop = 12.0f;
constexpr float kNetBottom = 10.5f;
constexpr float kNetDepth = 1.4567747f;
constexpr float kUnderRimHeight = 11.870325f;  // where a ball rising up into the hoop is stopped

// The backboard box (|x| from 38 to 38.25) and the bracket plate between rim and board.
constexpr float kBoardFront = 38.0f;
constexpr float kBoardBack = 38.25f;
constexpr float kBoardLow = 11.5f;
constexpr float kBoardHigh = 15.0f;
constexpr float kBoardHalfWidth = 3.0f;
constexpr float kHoopRegionNear = 35.91355f;
constexpr float kBracketHalfWidth = 0.25f;
constexpr float kBracketNear = 36.75f;

constexpr float kWallX = 42.0f;
constexpr float kWallZ = 26.5f;

// The shot forecast's circle around the board: sqrt(9.0625).
constexpr float kForecastReach = 3.0103986f;

const Hoops kNativeHoops{{{36.75f, kHoopPlane, 0.0f}, {-36.75f, kHoopPlane, 0.0f}}};

// Takes the part of v along the unit normal n away, then brings v back to its old speed.
void slide_along(Vec3& v, const Vec3& n) {
  const float old = length(v);
  v = sub(v, scale(n, dot(n, v)));
  const float now = length(v);
  if (now > kTiny) v = scale(times_inverse(v, now), old);
}

// What one contact pass met.
struct PassFlags {
  bool hoop = false;  // board, bracket or rim
  bool board = false;
  bool rim = false;    // bracket or rim
  bool floor = false;  // floor or ceiling
  bool scored = false;
};

// The backboard of side s: its response to a ball within a radius of its front.
void board(Ball& b, float hx, float hz, float s, PassFlags& f) {
  const float r = b.radius;
  Vec3& p = b.position;
  Vec3& v = b.velocity;
  Vec3 n{};
  bool box_test = true;

  // A clean glass pass meets the front face on its way in.
  if (b.clean_bounce && planar_distance(p[0], p[2], hx, hz) <= 26.5f) {
    if (std::fabs(v[0]) > kTiny) {
      const float t = ((kBoardFront - r) * s - p[0]) / -v[0];
      if (t >= 0.0f) {
        p = sub(p, scale(v, t));
        n = {-s, 0.0f, 0.0f};
        box_test = false;
      }
    } else {
      p[1] = kBoardLow - r;
      n = {0.0f, -1.0f, 0.0f};
      box_test = false;
    }
  }

  if (box_test) {
    const Vec3 lo = s > 0.0f ? Vec3{kBoardFront, kBoardLow, -kBoardHalfWidth}
                             : Vec3{-kBoardBack, kBoardLow, -kBoardHalfWidth};
    const Vec3 hi = s > 0.0f ? Vec3{kBoardBack, kBoardHigh, kBoardHalfWidth}
                             : Vec3{-kBoardFront, kBoardHigh, kBoardHalfWidth};
    auto offset = [&] {
      Vec3 d{};
      for (int i = 0; i < 3; ++i) {
        if (p[i] < lo[i]) {
          d[i] = p[i] - lo[i];
        } else if (p[i] > hi[i]) {
          d[i] = p[i] - hi[i];
        }
      }
      return d;
    };
    Vec3 d = offset();
    float dl = length(d);
    if (dl > r) return;
    const bool moving = std::fabs(v[0]) > kTiny || std::fabs(v[1]) > kTiny || std::fabs(v[2]) > kTiny;
    if (!moving && dl <= kTiny) {
      p[1] = kBoardLow - r;
      n = {0.0f, -1.0f, 0.0f};
    } else {
      if ((moving && dl <= kTiny && dl < r) || (moving && b.airborne && dl > kTiny && dl < r)) {
        // Back the ball out along its path to where it first touched the box.
        bool found = false;
        float best = 0.0f;
        for (int i = 0; i < 3; ++i) {
          if (std::fabs(v[i]) <= kTiny) continue;
          for (const float t : {(lo[i] - r - p[i]) / -v[i], (hi[i] + r - p[i]) / -v[i]}) {
            if (t >= 0.0f && (!found || t < best)) {
              best = t;
              found = true;
            }
          }
        }
        if (found) p = sub(p, scale(v, best));
        d = offset();
        dl = length(d);
      }
      if (dl <= 0.0f) return;
      if (dl < r && (!moving || !b.airborne)) p = add(p, scale(d, r / dl - 1.0f));
      n = times_inverse(d, dl);
    }
  }

  if (b.airborne) {
    if (dot(n, v) >= 0.0f) return;
    b.bounce(n, 0.75f, 0.8f);
    f.board = f.hoop = true;
    if (n[1] > 0.0f && dot(n, v) <= n[1] * kSettle) {
      b.airborne = false;
      v = sub(v, scale(n, dot(n, v)));
    }
  } else if (n[1] > 0.0f) {
    slide_along(v, n);
    b.rest(n, 0.8f, 0.0f);
    f.board = f.hoop = true;
  } else if (v[1] == 0.0f && p[1] == r + kRimTop && std::fabs(v[0]) > kTiny && dot(n, v) < 0.0f) {
    // A ball rolling along the bracket into the board.
    b.bounce(n, 0.75f, 0.8f);
    f.board = f.hoop = true;
  } else if (dot(n, v) != 0.0f) {
    slide_along(v, n);
  }
}

// The bracket plate on top of the rim's mount; true when the ball met it (the rim is then skipped).
bool bracket(Ball& b, float hx, float hz, PassFlags& f) {
  const float r = b.radius;
  Vec3& p = b.position;
  Vec3& v = b.velocity;
  if (b.airborne && v[1] >= 0.0f) return false;
  const float ax = std::fabs(p[0]);
  if (!(kRimTop - r <= p[1] && p[1] <= kRimTop + r && std::fabs(p[2]) <= kBracketHalfWidth &&
        kBracketNear <= ax && ax <= kBoardFront)) {
    return false;
  }
  if (!(planar_distance(ax, p[2], std::fabs(hx), hz) > kRing)) return false;
  p[1] = kRimTop + r;
  if (b.airborne) {
    b.bounce({0.0f, 1.0f, 0.0f}, 0.7f, 0.6f);
    if (v[1] <= kSettle) {
      b.airborne = false;
      v[1] = 0.0f;
    }
  } else {
    v[1] = 0.0f;
    b.rest({0.0f, 1.0f, 0.0f}, 0.6f, 0.0f);
    v[1] = 0.0f;
    p[1] = kRimTop + r;
  }
  f.hoop = f.rim = true;
  return true;
}

// The rim: a torus whose tube (radius 0.043225) circles the hoop axis at 0.793225.
void rim(Ball& b, float hx, float hz, const Vec3& prev, bool first, PassFlags& f) {
  const float r = b.radius;
  Vec3& p = b.position;
  Vec3& v = b.velocity;
  if (!(kHoopPlane - r <= p[1] && p[1] <= kRimTop + r)) return;
  const float dist = planar_distance(p[0], p[2], hx, hz);
  if (!(kRimInner - r <= dist && dist <= r + 0.83645f)) return;
  const float reach = r + kTube;

  // The nearest point of the tube's centre circle.
  auto ring_point = [&](const Vec3& q) -> Vec3 {
    const float dx = q[0] - hx;
    const float dz = q[2] - hz;
    const float len = planar_length(dx, dz);
    if (len <= kTiny) return {hx, kTubeHeight, hz + kRing};
    const float inv = 1.0f / len;
    return {hx + dx * inv * kRing, kTubeHeight, hz + dz * inv * kRing};
  };

  Vec3 q = p;
  Vec3 c = ring_point(q);
  bool met = false;
  if (b.airborne) {
    // Try the tick's path a quarter at a time so that a fast ball cannot pass through the tube.
    for (const float k : {0.25f, 0.5f, 0.75f, 1.0f}) {
      q = k == 1.0f ? p : add(prev, scale(sub(p, prev), k));
      c = ring_point(q);
      if (length(sub(q, c)) <= reach) {
        met = true;
        break;
      }
    }
  } else {
    met = length(sub(q, c)) <= reach;
  }
  if (!met) return;

  const Vec3 off = sub(q, c);
  const float off_len = length(off);
  const Vec3 n = off_len <= kTiny ? Vec3{0.0f, 1.0f, 0.0f} : times_inverse(off, off_len);
  const Vec3 placed = add(c, scale(n, reach));
  p = placed;

  if (b.airborne) {
    float vn = dot(n, v);
    if (vn > 0.0f) return;
    if (vn < 0.0f) {
      float e = 0.7f;
      if (n[1] > 0.0f) {
        // 0 at the back of the rim next to the board, 1 at the front: the front is softer.
        const float along = hx > 0.0f ? hx - p[0] : p[0] - hx;
        const float t = clamp_number((along + kRing) * 0.6303382f, 0.0f, 1.0f);
        e = (0.65f * t + 0.7f * (1.0f - t)) * n[1] + 0.7f * (1.0f - n[1]);
      }
      b.bounce(n, e, 0.6f);
    }
    vn = dot(n, v);
    auto sit = [&] {
      b.airborne = false;
      v = sub(v, scale(n, dot(n, v)));
    };
    if (n[1] >= 0.0f && vn <= n[1] * kSettle) {
      sit();
    } else if (std::fabs(n[1]) < 0.9999f && planar_distance(p[0], p[2], hx, hz) < kRing) {
      // A ball running along the inside of the rim rolls around it.
      Vec3 w{n[2], 0.0f, -n[0]};
      if (dot(w, v) < 0.0f) w = scale(w, -1.0f);
      w = times_inverse(w, length(w));
      const float speed = length(v);
      if (speed <= kTiny) {
        sit();
      } else {
        const float a = kovo_base::math::acos(clamp_number(dot(w, v) / speed, -0.9999f, 0.9999f));
        if (std::sqrt(1.0f - n[1] * n[1]) * 0.86393803f >= kHalfPi - a) sit();
      }
    }
  } else {
    if (dot(n, v) != 0.0f) slide_along(v, n);
    const float extra = dist < kRing && first ? length(sub(placed, q)) : 0.0f;
    b.rest(n, 0.6f, extra);
  }
  f.hoop = f.rim = true;
}

// One contact pass over the floor, ceiling, board, bracket, rim, hoop plane and net.
PassFlags contact_pass(Ball& b, float hx, float hz, float s, const StepOptions& o, const Vec3& prev,
                       bool first) {
  PassFlags f;
  const float r = b.radius;
  Vec3& p = b.position;
  Vec3& v = b.velocity;

  if (p[1] <= r) {
    p[1] = r;
    if (!b.airborne) {
      b.rest({0.0f, 1.0f, 0.0f}, 0.9f, 0.0f);
      v[1] = 0.0f;
      f.floor = true;
      return f;
    }
    if (v[1] < 0.0f) {
      b.bounce({0.0f, 1.0f, 0.0f}, 0.8f, 0.9f);
      if (v[1] <= kSettle) {
        b.airborne = false;
        v[1] = 0.0f;
      }
      f.floor = true;
      return f;
    }
  }

  if (b.ceiling >= 0.0f && p[1] >= b.ceiling - r) {
    p[1] = b.ceiling - r;
    if (v[1] > 0.0f) {
      b.bounce({0.0f, -1.0f, 0.0f}, 0.5f, 0.5f);
      f.floor = true;
      return f;
    }
  }

  const float ax = std::fabs(p[0]);
  bool near = kBoardLow - r <= p[1] && p[1] <= kBoardHigh + r && std::fabs(p[2]) <= r + kBoardHalfWidth &&
              kHoopRegionNear - r <= ax && ax <= kBoardBack + r;
  if (near && o.gate_board && !o.predict) near = o.gate_side * s <= 0.0f;

  if (near) {
    if (std::fabs(p[0]) >= kBoardFront - r) board(b, hx, hz, s, f);
    if (!o.no_rim && !bracket(b, hx, hz, f)) rim(b, hx, hz, prev, first, f);

    if (!b.in_net) {
      const float y = p[1];
      const float y0 = prev[1];
      const float u = std::fabs(y - y0) <= kTiny ? 0.0f : (y - kHoopPlane) / (y - y0);
      const float cx = p[0] * (1.0f - u) + prev[0] * u;
      const float cz = p[2] * (1.0f - u) + prev[2] * u;
      const bool inside = planar_distance(cx, cz, hx, hz) <= kRing;
      if (b.under_rim && y > kHoopPlane && y0 <= kHoopPlane && inside) {
        // The ball cannot pass up through the hoop.
        v[1] = 0.0f;
        p[1] = kUnderRimHeight;
        return f;
      }
      if (y < kHoopPlane && y0 >= kHoopPlane && inside) {
        b.in_net = true;
        if (!o.predict) b.under_rim = false;
        f.scored = true;
      }
    }
  }

  if (b.in_net && !f.hoop && !o.no_net) {
    // The net is a funnel: at height y the ball's centre may be U from the axis; it catches the
    // ball once, at the first tick the ball reaches its wall.
    const float wall = ((kRimInner - r) * (p[1] - kNetBottom)) / kNetDepth;
    const float dx = p[0] - hx;
    const float dz = p[2] - hz;
    const float dist = planar_length(dx, dz);
    if (!(wall > dist)) {
      if (dist > kTiny) {
        const float inv = 1.0f / dist;
        const float to = kovo_base::max_number(wall, 0.0f);
        p[0] = hx + dx * inv * to;
        p[2] = hz + dz * inv * to;
        if (wall < 0.0f) p[1] = kNetBottom;
      }
      v = scale(v, b.soft_net ? 0.5f : 0.1f);
      b.spin *= 0.25f;
      b.airborne = true;
      b.in_net = false;
    }
  }
  return f;
}

}  // namespace

// --- Contact operations ------------------------------------------------------------------------

Vec3 Ball::surface_velocity(const Vec3& n) const {
  if (spin == 0.0f) return velocity;
  const Vec3 w = cross(n, spin_axis);
  const float wl = length(w);
  if (wl <= kTiny) return velocity;
  const float along = kovo_base::min_number(std::fabs(dot(spin_axis, n)), 0.9999f);
  const float speed = spin * radius * kovo_base::math::sin(kovo_base::math::acos(along));
  return add(velocity, scale(times_inverse(w, wl), speed));
}

void Ball::torque(const Vec3& impulse, const Vec3& n) {
  if (length(impulse) <= kTiny) return;
  const Vec3 c = cross(impulse, n);
  if (length(c) <= kTiny) return;
  const Vec3 w = add(scale(spin_axis, spin), scale(c, 1.5f / radius));
  const float wl = length(w);
  if (wl > kTiny) {
    spin_axis = times_inverse(w, wl);
    spin = wl;
  } else {
    spin = 0.0f;
  }
}

void Ball::bounce(const Vec3& n, float restitution, float friction) {
  const Vec3 u = surface_velocity(n);
  const float vn = dot(n, u);
  const Vec3 normal = scale(n, -(1.0f + restitution) * vn);
  bool slides = false;
  if (clean_bounce) {
    clean_bounce = false;
    velocity = add(velocity, normal);
  } else {
    const Vec3 slip = sub(u, scale(n, vn));
    const float sl = length(slip);
    Vec3 fr{};
    if (sl > kTiny) {
      const float grip = friction * length(normal);
      const float most = 0.4f * sl;
      fr = scale(times_inverse(slip, sl), -kovo_base::min_number(grip, most));
      slides = most > grip;
    }
    velocity = add(velocity, add(normal, fr));
    if (slides) {
      torque(fr, n);
      return;
    }
  }
  // Leave the ball spinning as if it rolled along the surface.
  const Vec3 vt = sub(velocity, scale(n, dot(n, velocity)));
  const Vec3 c = cross(n, vt);
  const float cl = length(c);
  const float tl = length(vt);
  if (tl <= kTiny || cl <= kTiny) {
    spin = 0.0f;
  } else {
    spin_axis = times_inverse(c, cl);
    spin = tl / radius;
  }
}

void Ball::rest(const Vec3& n, float friction, float extra) {
  const Vec3 u = surface_velocity(n);
  const Vec3 normal = n[1] > 0.0f ? scale(n, kFall * n[1]) : Vec3{};
  Vec3 fr{};
  const float ul = length(u);
  if (ul > kTiny) {
    const float push = extra > 0.0f ? length(add(normal, scale(n, extra))) : length(normal);
    fr = scale(u, -(kovo_base::min_number(friction * push, 0.4f * ul) / ul));
  }
  velocity = add(velocity, add(add(normal, fr), Vec3{0.0f, -kFall, 0.0f}));
  torque(fr, n);
}

// --- The physics tick --------------------------------------------------------------------------

StepResult Ball::step(const Hoops& hoops, const StepOptions& options) {
  const Vec3 prev = position;
  position[0] += velocity[0] * kTick;
  position[2] += velocity[2] * kTick;
  if (airborne) {
    // The half-step term makes a flight follow h + u t - 20.25 t^2 exactly at every tick.
    position[1] += velocity[1] * kTick - kHalfFall;
    velocity[1] -= kFallPerSecond;
  } else {
    position[1] += velocity[1] * kTick;
  }
  const Vec3 per_second = velocity;
  velocity = scale(velocity, kTick);
  const Vec3 initial = velocity;

  const bool positive = position[0] > 0.0f;
  std::size_t k = 0;
  if ((hoops[0][0] > 0.0f) != positive && (hoops[1][0] > 0.0f) == positive) k = 1;
  const float hx = hoops[k][0];
  const float hz = hoops[k][2];
  const float side = positive ? 1.0f : -1.0f;

  PassFlags f = contact_pass(*this, hx, hz, side, options, prev, true);
  bool rim_touched = f.rim;
  bool scored = f.scored;
  if (!airborne && !f.floor && !f.hoop) {
    // A rolling ball that has lost its support falls.
    position[1] -= kHalfFall;
    velocity[1] -= kFall;
    f = contact_pass(*this, hx, hz, side, options, prev, false);
    rim_touched = rim_touched || f.rim;
    scored = scored || f.scored;
    if (!airborne && !f.floor && !f.hoop) airborne = true;
  }

  // Components no contact changed take back their per-second value exactly.
  for (int i = 0; i < 3; ++i) velocity[i] = velocity[i] == initial[i] ? per_second[i] : velocity[i] / kTick;

  if (velocity[0] > 0.0f && position[0] > kWallX) {
    position[0] = kWallX;
    velocity[0] = 0.0f;
  } else if (velocity[0] < 0.0f && position[0] < -kWallX) {
    position[0] = -kWallX;
    velocity[0] = 0.0f;
  }
  if (velocity[2] > 0.0f && position[2] > kWallZ) {
    position[2] = kWallZ;
    velocity[2] = 0.0f;
  } else if (velocity[2] < 0.0f && position[2] < -kWallZ) {
    position[2] = -kWallZ;
    velocity[2] = 0.0f;
  }
  return {f.hoop, f.board, rim_touched, f.floor, scored};
}

// --- Flights -----------------------------------------------------------------------------------

ShotEnd Ball::fly(const Hoops& hoops, bool no_rim) {
  const StepResult st = step(hoops, StepOptions{false, 1.0f, false, false, no_rim});
  if (st.scored && shot.has_value() && shot->make) {
    ShotEnd end{shot, true, st.rim_touched};
    shot.reset();
    state = Loose{};
    touched = false;
    return end;
  }
  flight_time[0] -= kTick;
  if (flight_time[0] > 0.0f && (!st.floor_contact || touched)) {
    if (st.hoop_contact) touched = true;
    return {std::nullopt, false, st.rim_touched};
  }
  if (!shot.has_value()) return {std::nullopt, false, st.rim_touched};
  ShotEnd end{shot, false, st.rim_touched};
  shot.reset();
  state = Loose{};
  if (end.shot->level >= 2 && end.shot->make) {
    // A special shot the odds made counts although it missed, and drops straight down.
    velocity = {0.0f, -8.0f, 0.0f};
    rebound = false;
    end.made = true;
  } else {
    rebound = touched;
  }
  touched = false;
  return end;
}

bool Ball::fly_pass_with(std::uint32_t gate_board, float gate_side) {
  const ToHoop* at_hoop = pass.has_value() ? std::get_if<ToHoop>(&pass->target) : nullptr;
  if (at_hoop != nullptr && at_hoop->hoop < 2) {
    gate_board = 1;
    gate_side = kNativeHoops[at_hoop->hoop][0] >= 0.0f ? 1.0f : -1.0f;
  }
  const StepResult st = step(kNativeHoops, StepOptions{gate_board != 0, gate_side, false, false, false});
  if (st.hoop_contact && !st.board_contact) {
    state = Loose{};
    shot.reset();
    pass.reset();
    rebound = false;
    touched = false;
    return false;
  }
  flight_time[0] -= kTick;
  return flight_time[0] <= 0.0f || (at_hoop != nullptr && st.board_contact);
}

namespace {

// Backspin about the horizontal axis across the throw, 2 pi / 30 per tick; `sign` -1 spins a
// glass pass the other way.
void backspin(Ball& b, float sign) {
  const float vx = b.velocity[0];
  const float vz = b.velocity[2];
  if (planar_length(vx, vz) * kTick > kTiny) {
    const Vec3 axis = scale(Vec3{-vz, 0.0f, vx}, sign);
    b.spin_axis = times_inverse(axis, length(axis));
    b.spin = 0.20943953f;
  } else {
    b.spin = 0.0f;
  }
}

void start_pass(Ball& b, const Vec3& from, const PassFlight& pass, float time) {
  b.position = from;
  b.flight_time = {time, time, time};
  b.airborne = true;
  b.in_net = false;
  b.clean_bounce = false;
  b.rebound = false;
  b.touched = false;
  b.state = Pass{};
  b.pass = pass;
  b.shot.reset();
}

}  // namespace

void Ball::throw_(const Vec3& from, const Vec3& to, const PassFlight& p, float time) {
  start_pass(*this, from, p, time);
  velocity = {(to[0] - from[0]) / time, 20.25f * time + (to[1] - from[1]) / time, (to[2] - from[2]) / time};
  backspin(*this, 1.0f);
}

void Ball::throw_with_velocity(const Vec3& from, const Vec3& v, const PassFlight& p, float time) {
  start_pass(*this, from, p, time);
  velocity = v;
  const bool glass = std::holds_alternative<ToGlass>(p.target);
  clean_bounce = glass;
  backspin(*this, glass ? -1.0f : 1.0f);
}

void Ball::carry(const body::player::Player& player) {
  const float f = player.facing;
  position = {player.position[0] + 0.9f * kovo_base::math::sin(f), player.height + 3.0f,
              player.position[1] + 0.9f * kovo_base::math::cos(f)};
  velocity = {};
}

bool Ball::deflect(const BodyContact& contact, float restitution) {
  Vec3 n = contact.normal;
  const float nn = dot(n, n);
  if (nn == 0.0f) return false;
  n = times_inverse(n, std::sqrt(nn));
  Vec3 v = scale(velocity, kTick);
  const float vn = dot(n, v);
  if (vn >= 0.0f) return false;
  v = sub(v, scale(n, (1.0f + restitution) * vn));
  position = add(contact.centre, scale(n, contact.radius + radius));

  const Vec3 vt = sub(v, scale(n, dot(v, n)));
  const Vec3 c = cross(n, vt);
  const float cl = length(c);
  if (cl <= kTiny) {
    spin_axis = {0.0f, 1.0f, 0.0f};
    spin = 0.0f;
  } else {
    spin_axis = times_inverse(c, cl);
    spin = kovo_base::min_number(length(vt) / radius, 0.31415927f);
  }
  // Never faster than 22 ft/s off a body.
  const float speed = length(v);
  if (speed > 0.36666667f) v = scale(times_inverse(v, speed), 0.36666667f);

  state = Loose{};
  shot.reset();
  pass.reset();
  rebound = false;
  touched = false;
  airborne = true;
  flight_time[1] = 0.0f;
  flight_time[2] = 0.0f;
  for (int i = 0; i < 3; ++i) velocity[i] = v[i] / kTick;
  return true;
}

void Ball::knock_loose(const Vec3& v, const Vec3& axis, float rate) {
  state = Loose{};
  shot.reset();
  pass.reset();
  rebound = false;
  touched = false;
  velocity = v;
  flight_time = {};
  spin_axis = axis;
  spin = rate;
  airborne = true;
}

Vec3 random_spin_axis(rng::Rng& generator) {
  Vec3 axis{};
  for (float& a : axis) a = angle::uniform(generator.next_u32()) - 0.5f;
  const float len = length(axis);
  return len > 0.0001f ? divide(axis, len) : Vec3{0.0f, 1.0f, 0.0f};
}

float knock_spin(std::uint32_t draw) noexcept { return 0.075f + 0.075f * angle::uniform(draw); }

// --- Forecast ----------------------------------------------------------------------------------

Forecast Ball::forecast(const Hoops& hoops, const Vec3& target) const {
  Ball b = *this;
  const StepOptions options{false, 1.0f, true, true, false};
  const float r = b.radius;
  const float reach = r + kForecastReach;

  // Fast-forward to where the planar path enters the circle around the board near the target.
  std::uint32_t n = 0;
  const float vx = b.velocity[0] * kTick;
  const float vz = b.velocity[2] * kTick;
  const float h = vx * vx + vz * vz;
  if (h > kTiny) {
    const float bx = target[0] >= 0.0f ? kBoardFront : -kBoardFront;
    const float dx = b.position[0] - bx;
    const float dz = b.position[2] - target[2];
    const float bb = 2.0f * (vx * dx + vz * dz);
    const float c = dx * dx + dz * dz - reach * reach;
    const float disc = bb * bb - 4.0f * h * c;
    if (disc >= 0.0f) {
      const float root = std::sqrt(disc);
      const float t = kovo_base::min_number(((root - bb) * 0.5f) / h, ((-bb - root) * 0.5f) / h);
      if (t > 0.0f) {
        n = kovo_base::sat_cast<std::uint32_t>(kovo_base::math::ceil(t - 1.0f));
        for (std::uint32_t i = 0; i < n; ++i) b.step(hoops, options);
      }
    }
  }

  Forecast out;
  auto tick_weight = [&] {
    return !b.airborne && b.velocity[0] == 0.0f && b.velocity[1] == 0.0f ? 0.25f : 1.0f;
  };
  auto settled = [&](float before) { return b.position[1] < kHoopPlane && before >= b.position[1]; };

  float before = b.position[1];
  StepResult st = b.step(hoops, options);
  std::uint32_t count = n + 1;
  if (st.floor_contact || st.hoop_contact) out.contact_tick = count;
  out.weight = tick_weight();
  out.scored = st.scored;
  if (!settled(before)) {
    for (std::uint32_t i = 1;; ++i) {
      before = b.position[1];
      const float ax_before = std::fabs(b.position[0]);
      st = b.step(hoops, options);
      count = n + 1 + i;
      if (st.floor_contact || st.hoop_contact) out.contact_tick = count;
      out.weight += tick_weight();
      out.scored = out.scored || st.scored;
      if (settled(before)) break;
      if (i > 599) {
        out.weight = -1.0f;
        break;
      }
      const float ax = std::fabs(b.position[0]);
      if (ax_before <= r + kBoardBack && ax > r + kBoardBack) {
        out.weight = -1.0f;  // behind the board
        break;
      }
      if (ax < kBoardFront - kForecastReach - r || std::fabs(b.position[2] - target[2]) > reach) break;
    }
  }
  if (settled(before) && b.in_net) out.contact_tick = count;
  out.ticks = count;
  return out;
}

namespace {

// The shortest flight a shot from height `py` rising `dy` to its aim is given: 0.5 s, or the time
// to rise to 14 ft and fall back to the aim when the release is below 14 ft. A root of a negative
// number drops out (max_number keeps 0.5).
float least_flight(float py, float dy) noexcept {
  if (!(py < 14.0f)) return 0.5f;
  const float up = std::sqrt(2.0f * (14.0f - py) / 40.5f);
  const float down = std::sqrt(2.0f * (14.0f - py - dy) / 40.5f);
  return kovo_base::max_number(up + down, 0.5f);
}

// The flight time of a launch at `slope` (tan of the angle) over planar distance h rising dy.
float flight_at(float slope, float h, float dy) noexcept {
  const float w = slope * h - dy;
  return w > 0.0f ? std::sqrt(2.0f * w / 40.5f) : 0.0f;
}

}  // namespace

float steepen_entry(const std::array<float, 3>& release, const std::array<float, 3>& aim, bool bank,
                    float angle, float radius) noexcept {
  const float ax = aim[0];
  const float ay = aim[1];
  const float az = aim[2];
  const float h = std::sqrt(ax * ax + az * az);
  if (h <= 0.0001f) return angle;
  float e = kovo_base::math::asin((radius + 0.09294707f) * 1.2606764f);
  if (bank) {
    const float bx = 0.75f * ax;
    e = kovo_base::math::atan(kovo_base::math::tan(e) * std::sqrt(bx * bx + az * az) / h);
  }
  const float slope = kovo_base::math::tan(e);
  // The entry's own slope runs from the aim back toward the release, so its rise adds.
  const float o = slope * h + ay;
  const float r = o > 0.0f ? std::sqrt(2.0f * o / 40.5f) : 0.0f;
  const float py = release[1];
  const float needed = kovo_base::max_number(r, least_flight(py, ay));
  const float given =
      kovo_base::max_number(flight_at(kovo_base::math::tan(angle), h, ay), least_flight(py, ay));
  if (needed > given) return kovo_base::math::atan(40.5f * (needed * needed) / h - slope);
  return angle;
}

}  // namespace kovo_sim::ball

#include "kovo_sim/ball.hpp"

#include <cmath>

#include "base/num.hpp"
#include "kovo_sim/math.hpp"

namespace kovo_sim::ball {

namespace {

using V3 = std::array<float, 3>;
using Hoops = std::array<std::array<float, 3>, 2>;

constexpr float kTick = 0.016666668f;        // one tick in seconds
constexpr float kHalfFall = 0.005625f;       // half a tick of gravity, feet
constexpr float kFall = 0.01125f;            // gravity, feet per tick per tick
constexpr float kFallPerSecond = 0.675f;     // gravity over a tick, feet per second
constexpr float kTiny = 1e-4f;               // lengths and speeds at or below this count as zero
constexpr float kSettle = 0.05625f;          // a bounce at most this fast (feet per tick) settles
constexpr float kHalfPi = 1.5707964f;

// The hoop: the plane through the rim's bottom, the rim tube's centre circle and the net below.
constexpr float kHoopPlane = 11.91355f;
constexpr float kRing = 0.793225f;           // radius of the tube's centre circle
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

V3 add(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 mul(const V3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float length(const V3& a) { return std::sqrt(dot(a, a)); }
// v / |v| as v x (1 / |v|); callers test the length first.
V3 unit(const V3& a, float len) { return mul(a, 1.0f / len); }
float planar(float x, float z, float hx, float hz) {
  const float dx = x - hx;
  const float dz = z - hz;
  return std::sqrt(dx * dx + dz * dz);
}
float clamp(float x, float lo, float hi) { return std::fmin(std::fmax(x, lo), hi); }

// Takes the part of v along the unit normal n away, then brings v back to its old speed.
void slide_along(V3& v, const V3& n) {
  const float old = length(v);
  v = sub(v, mul(n, dot(n, v)));
  const float now = length(v);
  if (now > kTiny) v = mul(unit(v, now), old);
}

// What one contact pass met.
struct PassFlags {
  bool hoop = false;   // board, bracket or rim
  bool board = false;
  bool rim = false;    // bracket or rim
  bool floor = false;  // floor or ceiling
  bool scored = false;
};

// The backboard of side s: its response to a ball within a radius of its front.
void board(Ball& b, float hx, float hz, float s, PassFlags& f) {
  const float r = b.radius;
  V3& p = b.position;
  V3& v = b.velocity;
  V3 n{};
  bool box_test = true;

  // A clean glass pass meets the front face on its way in.
  if (b.clean_bounce && planar(p[0], p[2], hx, hz) <= 26.5f) {
    if (std::fabs(v[0]) > kTiny) {
      const float t = ((kBoardFront - r) * s - p[0]) / -v[0];
      if (t >= 0.0f) {
        p = sub(p, mul(v, t));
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
    const V3 lo = s > 0.0f ? V3{kBoardFront, kBoardLow, -kBoardHalfWidth} : V3{-kBoardBack, kBoardLow, -kBoardHalfWidth};
    const V3 hi = s > 0.0f ? V3{kBoardBack, kBoardHigh, kBoardHalfWidth} : V3{-kBoardFront, kBoardHigh, kBoardHalfWidth};
    auto offset = [&] {
      V3 d{};
      for (int i = 0; i < 3; ++i) {
        if (p[i] < lo[i]) {
          d[i] = p[i] - lo[i];
        } else if (p[i] > hi[i]) {
          d[i] = p[i] - hi[i];
        }
      }
      return d;
    };
    V3 d = offset();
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
        if (found) p = sub(p, mul(v, best));
        d = offset();
        dl = length(d);
      }
      if (dl <= 0.0f) return;
      if (dl < r && (!moving || !b.airborne)) p = add(p, mul(d, r / dl - 1.0f));
      n = unit(d, dl);
    }
  }

  if (b.airborne) {
    if (dot(n, v) >= 0.0f) return;
    b.bounce(n, 0.75f, 0.8f);
    f.board = f.hoop = true;
    if (n[1] > 0.0f && dot(n, v) <= n[1] * kSettle) {
      b.airborne = false;
      v = sub(v, mul(n, dot(n, v)));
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
  V3& p = b.position;
  V3& v = b.velocity;
  if (b.airborne && v[1] >= 0.0f) return false;
  const float ax = std::fabs(p[0]);
  if (!(kRimTop - r <= p[1] && p[1] <= kRimTop + r && std::fabs(p[2]) <= kBracketHalfWidth && kBracketNear <= ax &&
        ax <= kBoardFront)) {
    return false;
  }
  if (!(planar(ax, p[2], std::fabs(hx), hz) > kRing)) return false;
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
void rim(Ball& b, float hx, float hz, const V3& prev, bool first, PassFlags& f) {
  const float r = b.radius;
  V3& p = b.position;
  V3& v = b.velocity;
  if (!(kHoopPlane - r <= p[1] && p[1] <= kRimTop + r)) return;
  const float dist = planar(p[0], p[2], hx, hz);
  if (!(kRimInner - r <= dist && dist <= r + 0.83645f)) return;
  const float reach = r + kTube;

  // The nearest point of the tube's centre circle.
  auto ring_point = [&](const V3& q) -> V3 {
    const float dx = q[0] - hx;
    const float dz = q[2] - hz;
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len <= kTiny) return {hx, kTubeHeight, hz + kRing};
    const float inv = 1.0f / len;
    return {hx + dx * inv * kRing, kTubeHeight, hz + dz * inv * kRing};
  };

  V3 q = p;
  V3 c = ring_point(q);
  bool met = false;
  if (b.airborne) {
    // Try the tick's path a quarter at a time so that a fast ball cannot pass through the tube.
    for (const float k : {0.25f, 0.5f, 0.75f, 1.0f}) {
      q = k == 1.0f ? p : add(prev, mul(sub(p, prev), k));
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

  const V3 off = sub(q, c);
  const float off_len = length(off);
  const V3 n = off_len <= kTiny ? V3{0.0f, 1.0f, 0.0f} : unit(off, off_len);
  const V3 placed = add(c, mul(n, reach));
  p = placed;

  if (b.airborne) {
    float vn = dot(n, v);
    if (vn > 0.0f) return;
    if (vn < 0.0f) {
      float e = 0.7f;
      if (n[1] > 0.0f) {
        // 0 at the back of the rim next to the board, 1 at the front: the front is softer.
        const float along = hx > 0.0f ? hx - p[0] : p[0] - hx;
        const float t = clamp((along + kRing) * 0.6303382f, 0.0f, 1.0f);
        e = (0.65f * t + 0.7f * (1.0f - t)) * n[1] + 0.7f * (1.0f - n[1]);
      }
      b.bounce(n, e, 0.6f);
    }
    vn = dot(n, v);
    auto sit = [&] {
      b.airborne = false;
      v = sub(v, mul(n, dot(n, v)));
    };
    if (n[1] >= 0.0f && vn <= n[1] * kSettle) {
      sit();
    } else if (std::fabs(n[1]) < 0.9999f && planar(p[0], p[2], hx, hz) < kRing) {
      // A ball running along the inside of the rim rolls around it.
      V3 w{n[2], 0.0f, -n[0]};
      if (dot(w, v) < 0.0f) w = mul(w, -1.0f);
      w = unit(w, length(w));
      const float speed = length(v);
      if (speed <= kTiny) {
        sit();
      } else {
        const float a = math::acos(clamp(dot(w, v) / speed, -0.9999f, 0.9999f));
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
PassFlags contact_pass(Ball& b, float hx, float hz, float s, const StepOptions& o, const V3& prev, bool first) {
  PassFlags f;
  const float r = b.radius;
  V3& p = b.position;
  V3& v = b.velocity;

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
      const bool inside = planar(cx, cz, hx, hz) <= kRing;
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
    const float dist = std::sqrt(dx * dx + dz * dz);
    if (!(wall > dist)) {
      if (dist > kTiny) {
        const float inv = 1.0f / dist;
        const float to = std::fmax(wall, 0.0f);
        p[0] = hx + dx * inv * to;
        p[2] = hz + dz * inv * to;
        if (wall < 0.0f) p[1] = kNetBottom;
      }
      v = mul(v, b.soft_net ? 0.5f : 0.1f);
      b.spin *= 0.25f;
      b.airborne = true;
      b.in_net = false;
    }
  }
  return f;
}

}  // namespace

// --- Contact operations ------------------------------------------------------------------------

V3 Ball::surface_velocity(const V3& n) const {
  if (spin == 0.0f) return velocity;
  const V3 w = cross(n, spin_axis);
  const float wl = length(w);
  if (wl <= kTiny) return velocity;
  const float along = std::fmin(std::fabs(dot(spin_axis, n)), 0.9999f);
  const float speed = spin * radius * math::sin(math::acos(along));
  return add(velocity, mul(unit(w, wl), speed));
}

void Ball::torque(const V3& impulse, const V3& n) {
  if (length(impulse) <= kTiny) return;
  const V3 c = cross(impulse, n);
  if (length(c) <= kTiny) return;
  const V3 w = add(mul(spin_axis, spin), mul(c, 1.5f / radius));
  const float wl = length(w);
  if (wl > kTiny) {
    spin_axis = unit(w, wl);
    spin = wl;
  } else {
    spin = 0.0f;
  }
}

void Ball::bounce(const V3& n, float restitution, float friction) {
  const V3 u = surface_velocity(n);
  const float vn = dot(n, u);
  const V3 normal = mul(n, -(1.0f + restitution) * vn);
  bool slides = false;
  if (clean_bounce) {
    clean_bounce = false;
    velocity = add(velocity, normal);
  } else {
    const V3 slip = sub(u, mul(n, vn));
    const float sl = length(slip);
    V3 fr{};
    if (sl > kTiny) {
      const float grip = friction * length(normal);
      const float most = 0.4f * sl;
      fr = mul(unit(slip, sl), -std::fmin(grip, most));
      slides = most > grip;
    }
    velocity = add(velocity, add(normal, fr));
    if (slides) {
      torque(fr, n);
      return;
    }
  }
  // Leave the ball spinning as if it rolled along the surface.
  const V3 vt = sub(velocity, mul(n, dot(n, velocity)));
  const V3 c = cross(n, vt);
  const float cl = length(c);
  const float tl = length(vt);
  if (tl <= kTiny || cl <= kTiny) {
    spin = 0.0f;
  } else {
    spin_axis = unit(c, cl);
    spin = tl / radius;
  }
}

void Ball::rest(const V3& n, float friction, float extra) {
  const V3 u = surface_velocity(n);
  const V3 normal = n[1] > 0.0f ? mul(n, kFall * n[1]) : V3{};
  V3 fr{};
  const float ul = length(u);
  if (ul > kTiny) {
    const float push = extra > 0.0f ? length(add(normal, mul(n, extra))) : length(normal);
    fr = mul(u, -(std::fmin(friction * push, 0.4f * ul) / ul));
  }
  velocity = add(velocity, add(add(normal, fr), V3{0.0f, -kFall, 0.0f}));
  torque(fr, n);
}

// --- The physics tick --------------------------------------------------------------------------

StepResult Ball::step(const Hoops& hoops, const StepOptions& options) {
  const V3 prev = position;
  position[0] += velocity[0] * kTick;
  position[2] += velocity[2] * kTick;
  if (airborne) {
    // The half-step term makes a flight follow h + u t - 20.25 t^2 exactly at every tick.
    position[1] += velocity[1] * kTick - kHalfFall;
    velocity[1] -= kFallPerSecond;
  } else {
    position[1] += velocity[1] * kTick;
  }
  const V3 per_second = velocity;
  velocity = mul(velocity, kTick);
  const V3 initial = velocity;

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
  if (std::sqrt(vx * vx + vz * vz) * kTick > kTiny) {
    const V3 axis = mul(V3{-vz, 0.0f, vx}, sign);
    b.spin_axis = unit(axis, length(axis));
    b.spin = 0.20943953f;
  } else {
    b.spin = 0.0f;
  }
}

void start_pass(Ball& b, const V3& from, const PassFlight& pass, float time) {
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

void Ball::throw_(const V3& from, const V3& to, const PassFlight& p, float time) {
  start_pass(*this, from, p, time);
  velocity = {(to[0] - from[0]) / time, 20.25f * time + (to[1] - from[1]) / time, (to[2] - from[2]) / time};
  backspin(*this, 1.0f);
}

void Ball::throw_with_velocity(const V3& from, const V3& v, const PassFlight& p, float time) {
  start_pass(*this, from, p, time);
  velocity = v;
  const bool glass = std::holds_alternative<ToGlass>(p.target);
  clean_bounce = glass;
  backspin(*this, glass ? -1.0f : 1.0f);
}

void Ball::carry(const player::Player& player) {
  const float f = player.facing;
  position = {player.position[0] + 0.9f * math::sin(f), player.height + 3.0f, player.position[1] + 0.9f * math::cos(f)};
  velocity = {};
}

bool Ball::deflect(const BodyContact& contact, float restitution) {
  V3 n = contact.normal;
  const float nn = dot(n, n);
  if (nn == 0.0f) return false;
  n = unit(n, std::sqrt(nn));
  V3 v = mul(velocity, kTick);
  const float vn = dot(n, v);
  if (vn >= 0.0f) return false;
  v = sub(v, mul(n, (1.0f + restitution) * vn));
  position = add(contact.centre, mul(n, contact.radius + radius));

  const V3 vt = sub(v, mul(n, dot(v, n)));
  const V3 c = cross(n, vt);
  const float cl = length(c);
  if (cl <= kTiny) {
    spin_axis = {0.0f, 1.0f, 0.0f};
    spin = 0.0f;
  } else {
    spin_axis = unit(c, cl);
    spin = std::fmin(length(vt) / radius, 0.31415927f);
  }
  // Never faster than 22 ft/s off a body.
  const float speed = length(v);
  if (speed > 0.36666667f) v = mul(unit(v, speed), 0.36666667f);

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

// --- Forecast ----------------------------------------------------------------------------------

Forecast Ball::forecast(const Hoops& hoops, const V3& target) const {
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
      const float t = std::fmin(((root - bb) * 0.5f) / h, ((-bb - root) * 0.5f) / h);
      if (t > 0.0f) {
        n = kovo_base::sat_cast<std::uint32_t>(math::ceil(t - 1.0f));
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

}  // namespace kovo_sim::ball

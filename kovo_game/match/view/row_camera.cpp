#include "kovo_game/match/view/row_camera.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "kovo_sim/world/world.hpp"

namespace kovo_game::view {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTurn = 6.2831855f;

constexpr std::array<RowWords, 6> kRows{{
    {4, 5, 12, 12, -30, -30, -40, 0.33f, 185, 115, 4, 18, 0.18f},
    {15, 5, 16, 12, -40, -26, -55, 0.23f, 185, 115, 0, 0, 0},
    {18, 12, 22, 0, -65, 0, 0, 0.18f, 170, 100, 0, 0, 0},
    {0, 0, 28, 0, -75, 0, 0, 0.15f, 230, 90, 0, 0, 0},
    {4, 5, 12, 12, -30, -30, -40, 0.33f, 185, 115, 4, 18, 0.18f},  // never chosen: row 0's
    {4, 5, 12, 8, -40, 0, 0, 0.315f, 185, 115, 0, 0, 0},
}};

float sign_of(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

float wrap(float a) { return wrap_angle(a); }

// The base rows a player shows while the camera follows a special shot's run-up.
bool special_row(std::uint16_t row) { return row == 46 || row == 47 || (row >= 174 && row <= 177); }

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

}  // namespace

float elevation(const Vec3& d) {
  const float h2 = d[0] * d[0] + d[2] * d[2];
  if (h2 == 0.0f) return 1.5707964f * sign_of(d[1]);
  return native_camera_atan(d[1] / std::sqrt(h2));
}

float wrap_angle(float a) {
  // The console's loops never end on an infinite angle; such an angle is left as it is.
  if (!std::isfinite(a)) return a;
  while (a > kPi) a -= kTurn;
  while (a < -kPi) a += kTurn;
  return a;
}

const RowWords& row_words(std::uint32_t row) { return kRows[row < kRows.size() ? row : 0]; }

// --- The focus ----------------------------------------------------------------------------------------

CameraSourceSample CameraSourceSample::for_focus(const kovo_sim::World& world, const Focus& focus) {
  namespace ball = kovo_sim::ball;
  CameraSourceSample s;
  // The court's floor is the camera's floor reference.
  s.floor = 0.0f;
  if (std::holds_alternative<ball::Shot>(world.ball.state)) {
    s.ball_code = 5;
  } else if (std::holds_alternative<ball::Pass>(world.ball.state)) {
    s.ball_code = 4;
  }
  const auto player = [&](std::size_t i) {
    if (i >= world.players.size()) return;
    const auto& p = world.players[i];
    s.has_actor = 1;
    s.actor = i;
    s.position = {p.position[0], p.height, p.position[1]};
    s.motion = world.actor_motion(i);
    s.airborne = (world.actor_state_bits(i) & 0x7ffdcu) != 0;
    s.special =
        p.action.get_if<kovo_sim::body::player::None>() != nullptr && special_row(world.channel_row(i));
  };
  if (const auto* i = std::get_if<std::size_t>(&focus)) {
    player(*i);
  } else if (const auto* at = std::get_if<Vec3>(&focus)) {
    s.position = *at;
  } else if (world.toss.state == 1) {
    s.has_actor = 1;
    s.actor = std::numeric_limits<std::uint64_t>::max();
  } else {
    if (const auto* held = std::get_if<ball::Held>(&world.ball.state)) {
      player(held->holder);
    } else {
      s.position = world.ball.position;
      const auto& v = world.ball.velocity;
      s.motion = {v[0] / 60.0f, v[1] / 60.0f, v[2] / 60.0f};
      s.is_ball = true;
    }
    if (world.toss.state != 0) {
      // The camera watches centre court through the opening toss.
      s.position[0] = 0.0f;
      s.position[2] = 0.0f;
    }
  }
  return s;
}

float CameraSourceState::update(const CameraSourceSample& sample, bool reset, SourceKey& previous) {
  Vec3 at = sample.position;
  if (sample.is_ball) {
    if (!is_ball && (sample.ball_code == 4 || sample.ball_code == 5)) {
      bounced = false;
      last_vertical = 0.0f;
    }
    if (bounce_watch && at[1] < sample.floor + 0.25f && last_vertical < 0.0f && !(sample.motion[1] < 0.0f)) {
      bounced = true;
    }
    last_vertical = sample.motion[1];
    if (bounced) at[1] = 0.0f;
  }
  const bool changed = sample.is_ball != is_ball || !valid;
  const bool moving = sample.motion[0] != 0.0f || sample.motion[1] != 0.0f || sample.motion[2] != 0.0f;
  if (reset || changed || sample.has_actor == 0 || previous.has_actor == 0 ||
      sample.actor != previous.actor || sample.airborne || sample.special || moving) {
    motion = changed ? Vec3{} : minus(at, last);
    last = at;
    if (!reset) {
      const float length = std::sqrt(motion[0] * motion[0] + motion[1] * motion[1] + motion[2] * motion[2]);
      // A cut rather than a jump: the sample's own motion.
      if (changed || length > 6.111111f) motion = sample.motion;
    }
  } else {
    // The same player standing still.
    motion = {};
    last = output;
  }
  previous = {sample.has_actor, sample.actor};
  is_ball = sample.is_ball;
  valid = true;
  output = last;
  if (output[2] < -26.5f) {
    output[2] = -26.5f;
    motion[2] = 0.0f;
  }
  return output[2];
}

// --- The camera ---------------------------------------------------------------------------------------

Framing NativeCameraState::view_of(const Vec3& point) const {
  return framing_projection({x, y, z}, point, pitch, add(yaw, yaw_offset), lens);
}

void NativeCameraState::head(std::uint32_t id, bool track_id) {
  const RowWords& r = row_words(row);
  y = r.height;
  lens = r.lens;
  if (row == 0) {
    y = add(r.height, height_offset);
    lens = add(r.lens, lens_offset);
    float rise = 0.0f;
    float widen = 0.0f;
    switch (height_mode) {
      case 1:
        if (y > 4.0f) rise = -0.16f;
        if (lens > 0.18f) widen = -0.003f;
        break;
      case 2:
        if (y < 18.0f) rise = 0.12f;
        if (lens < 0.33f) widen = 0.003f;
        break;
      case 3:
        if (y > 12.0f) rise = -0.0f;
        if (lens > 0.25f) widen = -0.0016f;
        break;
      default:
        if (r.height > y) {
          rise = (r.height - r.low) / 50.0f;
        } else if (r.height < y) {
          rise = (r.high - r.height) / -50.0f;
        }
        if (r.lens > lens) widen = (r.lens - r.min_lens) / 50.0f;
        break;
    }
    const float offset = height_offset + rise;
    // Back through the row's own height the offset stops there.
    height_offset =
        (height_offset > 0.0f && offset < 0.0f) || (height_offset < 0.0f && offset > 0.0f) ? 0.0f : offset;
    lens_offset += widen;
  }
  y -= shake.next();
  if (track_id) {
    if (id != last_id) {
      framed = false;
      push = 0.0f;
    }
    last_id = id;
  }
}

std::uint32_t NativeCameraState::zones(const Vec3& point, const ScreenZones& zs, float lift) const {
  const Framing base = view_of(point);
  float top = base.y;
  if (lift != 0.0f) {
    const Framing up = view_of({point[0], add(point[1], lift), point[2]});
    if (up.valid) top = up.y;
  }
  return zone_bits(base, top, zs);
}

std::uint32_t zone_bits(const Framing& base, float top, const ScreenZones& zs) {
  if (!base.valid) return zone::kUnprojectable;
  const float sx = base.x;
  const float bottom = base.y;
  const auto px = [](std::int32_t v) { return static_cast<float>(v); };
  std::uint32_t bits = 0;
  if (sx < 0.0f) bits |= zone::kLeftOut;
  if (sx > 640.0f) bits |= zone::kRightOut;
  if (top < 0.0f) {
    bits |= zone::kAbove;
  } else if (bottom > 480.0f) {
    bits |= zone::kBelow;
  }
  if (sx < px(zs.left)) {
    bits |= zone::kLeftHard;
  } else if (sx < px(zs.left + zs.left_soft)) {
    bits |= zone::kLeftSoft;
  } else if (sx > px(640 - zs.right)) {
    bits |= zone::kRightHard;
  } else if (sx > px(640 - zs.right - zs.right_soft)) {
    bits |= zone::kRightSoft;
  } else {
    bits |= zone::kInsideX;
  }
  if (top < px(zs.top)) {
    bits |= zone::kTopHard;
  } else if (top < px(zs.top + zs.top_soft)) {
    bits |= zone::kTopSoft;
  }
  if (bottom > px(480 - zs.bottom)) {
    bits |= zone::kBottomHard;
  } else if (bottom > px(480 - zs.bottom - zs.bottom_soft)) {
    bits |= zone::kBottomSoft;
  }
  if ((bits & (zone::kTopSoft | zone::kBottomSoft | zone::kTopHard | zone::kBottomHard)) == 0)
    bits |= zone::kInsideY;
  return bits;
}

// --- One tick of the camera -----------------------------------------------------------------------
//
// `frame` runs these steps in order; each reads the pose as the steps before it left it.

namespace {

using namespace zone;

// The zones a tick frames against: the focus player's, and the attacked hoop's with its lead side
// narrower toward the attack. The low height mode widens both; row 0 in its normal mode below
// 9.33 ft widens their bottom zones.
struct FrameZones {
  ScreenZones player;
  ScreenZones hoop;
};

FrameZones frame_zones(const NativeCameraState& s, const RowWords& r, const FrameInput& in) {
  const std::int32_t lead = r.lead_zone;
  const bool toward = 36.75f * in.direction > 0.0f;
  const bool no_side = in.side == -1;
  ScreenZones pz{100, 80, 100, 80, 75, 80, 30, 80};
  ScreenZones hz{100, 80, 100, 80, r.top_zone, 40, 30, 80};
  if (!no_side && toward) {
    hz.left = lead;
    hz.left_soft = 40;
  } else if (!no_side) {
    hz.right = lead;
    hz.right_soft = 40;
  }
  if (s.height_mode == 1) {
    pz.left = 250;
    pz.right = 250;
    pz.top = 175;
    hz.top = r.top_zone + 100;
    hz.left = 400;
    hz.left_soft = 80;
    hz.right = 400;
    hz.right_soft = 80;
    if (!no_side && toward) {
      hz.left = lead + 150;
      hz.left_soft = 40;
    } else if (!no_side) {
      hz.right = lead + 150;
      hz.right_soft = 40;
    }
  }
  if (s.row == 0 && s.height_mode == 0 && s.y < 9.333333f) {
    pz.bottom = 130;
    hz.bottom = 230;
  }
  return {pz, hz};
}

// The hoop the tilt frames, and the yaw offset that frames the near hoop.
struct HoopSight {
  std::uint32_t bits = 0;      // that hoop's zone bits
  float offset_target = 0.0f;  // the yaw offset that frames the near hoop
  bool back = true;            // the yaw offset goes back to 0
  bool lock = false;           // the pan locks onto the near hoop
};

// On the hoop rows (0 and 5), a ball held in the near hoop's arc, 17.75 to 29.75 ft out on the far
// side, frames that hoop by the yaw offset, and the pan locks onto it while both hoops stand at
// the same hard edge. Anything else clears the framing on the hoop rows, and the tilt frames the
// attacked hoop while it is on the picture's height, else the near one.
HoopSight hoop_sight(NativeCameraState& s, const FrameInput& in, const ScreenZones& hz, std::uint32_t hin,
                     bool hoop_rows) {
  const Vec3 near{in.focus[0] >= 0.0f ? 36.75f : -36.75f, 12.0f, 0.0f};
  HoopSight sight;
  if (hoop_rows && in.ball_kind == 3) {
    sight.bits = s.zones(near, hz, 0.0f);
    const float dx = in.focus[0] - near[0];
    const float dz = in.focus[2];
    const float d = std::sqrt(dx * dx + dz * dz);
    if (in.focus[2] > 0.0f && 17.75f < d && d < 29.75f && std::fabs(in.focus[0]) < 23.0f) {
      sight.offset_target = (d - 17.75f) * 0.18f / 12.0f;
      sight.back = false;
      sight.lock = hin == sight.bits && (sight.bits & (kLeftHard | kRightHard)) != 0;
      if (sight.lock) {
        s.push = 0.0f;
        s.framed = false;
      }
    }
  } else {
    if (hoop_rows) {
      s.push = 0.0f;
      s.yaw_offset = 0.0f;
      s.framed = false;
    }
    sight.bits = hin < kAbove ? hin : s.zones(near, hz, 0.0f);
  }
  return sight;
}

// The pan code from the focus's zones `p` and the attacked hoop's `hin`: 1 and 2 turn the yaw
// (toward a focus at a hard edge, else toward the hoop, else toward the attack), 16 drops the yaw
// tracking term; none during the opening toss.
std::uint32_t pan_code(std::uint32_t p, std::uint32_t hin, const FrameInput& in) {
  const auto toward_right = [&] { return (p & kLeftSoft) != 0 ? 0u : 2u; };
  const auto toward_left = [&] { return (p & kRightSoft) != 0 ? 0u : 1u; };
  const auto by_attack = [&] {
    const float s = 36.75f * in.direction;
    if (s < 0.0f) return ((p | hin) & kRightSoft) != 0 ? 16u : 17u;
    if (s > 0.0f) return ((p | hin) & kLeftSoft) != 0 ? 16u : 18u;
    return 0u;
  };
  if ((p & kLeftHard) != 0) return 1;
  if ((p & kRightHard) != 0) return 2;
  if (in.toss) return 0;
  if ((hin & (kRightOut | kRightHard)) != 0) return toward_right();
  if (hin >= kUnprojectable) {
    return in.hoop[0] < 0.0f ? toward_right() : in.hoop[0] > 0.0f ? toward_left() : by_attack();
  }
  if ((hin & (kLeftOut | kLeftHard)) != 0) return toward_left();
  return by_attack();
}

// The tilt code from the focus's zones `p` and the framed hoop's `h`: 4 raises the view, 8 lowers
// it, 32 drops the pitch tracking term.
std::uint32_t tilt_code(std::uint32_t p, std::uint32_t h, const FrameInput& in) {
  if ((p & kBottomHard) != 0) return 8;
  if (in.toss) {
    return (p & (kTopHard | kBottomSoft)) != 0 ? 0 : (h & kTopHard) != 0 ? 4 : (h & kTopSoft) != 0 ? 32 : 8;
  }
  if ((h & kTopHard) != 0) return (p & kBottomSoft) != 0 ? 0 : 4;
  if ((p & kTopHard) != 0) return 4;
  return ((p | h) & kTopSoft) != 0 ? 32 : 40;
}

// The height modes of rows 0 and 1: low to watch a special shot or a scorer, far for a shot from
// near the hoop, high while a team-mate of a person's is watched; a change of mode starts a height
// change down (-1) or up (+1).
void choose_height_mode(NativeCameraState& s, const FrameInput& in) {
  if (s.row != 0 && s.row != 1) return;
  const bool watch = (in.ball_kind == 5 && in.brevanto_shot) || in.scoring_holder;
  switch (s.height_mode) {
    case 0:
      if (watch || in.state2_leap) {
        s.height_mode = 1;
        s.height_dir = -1;
      } else if (in.ball_kind == 5 && s.row == 0 && in.release_distance < 38.75f) {
        s.height_mode = 3;
        s.height_dir = -1;
        s.far_weight = (26.5f + in.focus[2]) * -0.47500002f / 53.0f + 0.6f;
      } else if (in.side != -1 && in.team_watch) {
        s.height_mode = 2;
        s.height_dir = 1;
      }
      break;
    case 1:
      if (!(in.ball_kind == 5 || (in.ball_kind == 4 && in.state2_leap) || in.scoring_holder)) {
        s.height_mode = 0;
        s.height_dir = 1;
      }
      break;
    case 2:
      if (watch || in.state2_leap) {
        s.height_mode = 1;
        s.height_dir = -1;
      } else if (!(in.side == -1 || in.team_watch)) {
        s.height_mode = 0;
        s.height_dir = -1;
      }
      break;
    default:
      if (in.ball_kind == 5) {
        s.height_dir = -1;
      } else {
        s.height_mode = 0;
        s.height_dir = 1;
      }
      break;
  }
}

// The height change `head` makes on row 0 in the current mode, for the aim below.
float head_rise(const NativeCameraState& s) {
  if (s.row != 0) return 0.0f;
  if (s.height_mode == 1) return s.y > 4.0f ? -0.16f : 0.0f;
  if (s.height_mode == 2) return s.y < 18.0f ? 0.12f : 0.0f;
  return s.y < 12.0f ? 0.16f : s.y > 12.0f ? -0.12f : 0.0f;
}

// How far the eye rides this tick along x and along z.
struct Ride {
  float x = 0.0f;
  float z = 0.0f;
};

// Along z toward the row's line for the height mode, by at most a step (a height change's own, or
// the focus's speed); reaching the line ends a height change.
float ride_z(NativeCameraState& s, const RowWords& r, const FrameInput& in) {
  const float z_limit = (s.row == 0 || s.row == 1) && s.height_dir != 0
                            ? (r.z_mode1 - r.z_mode2) * 0.022222223f
                            : std::max(std::fabs(in.motion[2]), 0.22083333f);
  const float z_base = s.height_mode == 0   ? r.z_base
                       : s.height_mode == 1 ? r.z_mode1
                       : s.height_mode == 2 ? r.z_mode2
                                            : -30.0f;
  const float z_goal = r.z_scale / 26.5f * in.focus[2] + z_base;
  float z_step = 0.0f;
  const float dz = std::fabs(z_goal - s.z);
  if (s.z < z_goal || s.z > z_goal) {
    const float sign = s.z < z_goal ? 1.0f : -1.0f;
    if (z_limit >= dz) {
      z_step = sign * dz;
      s.height_dir = 0;
    } else {
      z_step = sign * z_limit;
    }
  } else {
    s.height_dir = 0;
  }
  return z_step;
}

// Along x, leading the play in the attack direction, within the row's x limit.
float ride_x(const NativeCameraState& s, const RowWords& r, const FrameInput& in) {
  float x_step = 0.0f;
  if (in.direction == 1.0f || in.direction == -1.0f) {
    const float x_goal = in.direction * r.lead + in.focus[0];
    if (s.x != x_goal) {
      const float d = std::min(std::fabs(x_goal - s.x), std::max(std::fabs(in.motion[0]), 0.35f));
      x_step = s.x < x_goal ? d : -d;
    }
  }
  if (s.x + x_step > r.x_limit) x_step = r.x_limit - s.x;
  if (s.x + x_step < -r.x_limit) x_step = -r.x_limit - s.x;
  return x_step;
}

// Both, less the steps the eye does not take: along z while the focus keeps its depth (outside a
// height change), along x while it keeps its place across or, on row 0, during a far shot.
Ride ride(NativeCameraState& s, const RowWords& r, const FrameInput& in) {
  Ride step;
  step.z = ride_z(s, r, in);
  step.x = ride_x(s, r, in);
  if (s.height_dir == 0 && in.motion[2] == 0.0f) step.z = 0.0f;
  if (s.row == 0 && in.far_shot) step.x = 0.0f;
  if (in.motion[0] == 0.0f) step.x = 0.0f;
  return step;
}

// The tracking terms: how the focus's angles from the eye change over the coming tick, the focus
// moving on and the eye riding and rising.
struct Tracking {
  float pitch = 0.0f;
  float yaw = 0.0f;
};

Tracking tracking_terms(const NativeCameraState& s, const FrameInput& in, const Ride& step, float rise) {
  const Vec3 eye{s.x, s.y, s.z};
  const Vec3 d0 = minus(in.focus, eye);
  const Vec3 d1{d0[0] + in.motion[0] - step.x, d0[1] + in.motion[1] - rise, d0[2] + in.motion[2] - step.z};
  return {wrap(elevation(d0) - elevation(d1)), wrap(heading(d1).yaw - heading(d0).yaw)};
}

// The pan and tilt codes as they drive the turn, with the turn's steps: the tilt's grows while
// the view is being corrected toward the aim point's line.
struct Correction {
  std::uint32_t code = 0;
  float tilt_step = 0.0f;
  float yaw_step = 0.0f;
  bool correcting = false;
};

// The vertical correction: when the focus's and the hoop's top zones, the pitch against the aim
// point's line and the hoop below the head call for it, a view 5 px or more off the aim point's
// line (the player zone's top plus 40) is raised or lowered, unless the tilt code already goes
// the other way.
Correction vertical_correction(const NativeCameraState& s, const FrameInput& in, const ScreenZones& pz,
                               std::uint32_t p, std::uint32_t h, const NativeCameraState::Codes& codes) {
  const Vec3 eye{s.x, s.y, s.z};
  const float a = native_camera_atan(s.lens);
  const Vec3 head_point{in.focus[0], in.focus[1] + in.head_height, in.focus[2]};
  const Vec3 aim = in.ball_focus ? in.ball : head_point;
  const float aim_up = elevation(minus(aim, eye));
  const auto line = static_cast<float>(pz.top + 40);
  const float ce = 0.5f * a - aim_up + (line / -240.0f) * (0.5f * a);
  Correction c;
  c.tilt_step = (a / 60.0f) * 0.5f;
  c.yaw_step = c.tilt_step;
  c.code = codes.pan | codes.tilt;
  bool hoop_below = false;
  if (!(((p & kTopSoft) != 0 && (h & kTopSoft) != 0) ||
        ((p & (kTopHard | kTopSoft)) == 0 && (codes.tilt & 8) == 0))) {
    const Framing head_at = s.view_of(head_point);
    const Framing hoop_at = s.view_of(in.hoop);
    hoop_below = head_at.valid && hoop_at.valid && hoop_at.y > head_at.y;
  }
  bool tried = false;
  if ((p & kTopSoft) != 0 && (h & kTopSoft) != 0) {
    tried = (s.pitch > ce && in.motion[1] >= 0.08457778f) ||
            (s.pitch <= ce && hoop_below && !(s.pitch < ce && in.motion[1] > -0.08457778f));
  } else if ((p & kTopHard) != 0) {
    tried = hoop_below || s.pitch > ce;
  } else {
    tried = s.pitch <= ce ? hoop_below : in.motion[1] > 0.0f;
  }
  if (tried) {
    const Framing aim_at = s.view_of(aim);
    const float q = line - (aim_at.valid ? aim_at.y : 0.0f);
    if (std::fabs(q) >= 5.0f) {
      if (q > 0.0f && (codes.tilt & 8) == 0) {
        c.code = codes.pan | 4;
        c.correcting = true;
      } else if (q < 0.0f && (codes.tilt & 4) == 0) {
        c.code = codes.pan | 8;
        c.correcting = true;
      }
    }
    if (c.correcting) c.tilt_step = std::max(c.tilt_step, (a / 10.0199995f) * (q / 240.0f) * (q / 240.0f));
  }
  return c;
}

// The turn's targets: the tracking terms (each dropped by its code outside a height change) plus
// the turn the codes ask for, larger while the focus is off the picture's height.
struct Targets {
  float yaw = 0.0f;
  float pitch = 0.0f;
};

Targets turn_targets(const NativeCameraState& s, const Tracking& tracking, const Correction& c,
                     std::uint32_t p) {
  const float yaw_base = s.height_dir == 0 && (c.code & 16) != 0 ? 0.0f : tracking.yaw;
  const float pitch_base = s.height_dir == 0 && (c.code & 32) != 0 ? 0.0f : tracking.pitch;
  Targets t{yaw_base, pitch_base};
  if ((c.code & 1) != 0) {
    t.yaw = yaw_base + c.yaw_step * 1.3333334f;
  } else if ((c.code & 2) != 0) {
    t.yaw = yaw_base - c.yaw_step * 1.3333334f;
  }
  if ((c.code & 4) != 0) {
    t.pitch = pitch_base - c.tilt_step;
  } else if ((c.code & 8) != 0) {
    t.pitch = pitch_base + c.tilt_step;
  }
  if (p >= kAbove) {
    t.yaw *= 1.125f;
    t.pitch *= 1.25f;
  }
  return t;
}

// The accelerations toward the targets, gentler toward a velocity already going that way at rest
// height and for the vertical correction, and the z target, weighted in the far height mode.
struct Accelerations {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float x = 0.0f;
  float z = 0.0f;
  float z_target = 0.0f;
};

Accelerations accelerations(const NativeCameraState& s, std::uint32_t p, const Ride& step, const Targets& t,
                            bool correcting) {
  Accelerations acc;
  acc.z_target = step.z;
  acc.yaw = (t.yaw - s.v_yaw) * 0.25f;
  acc.pitch = 0.25f * (t.pitch - s.v_pitch);
  if (p < kAbove) {
    if (s.height_dir != 0) {
      if (s.height_mode == 3 && s.row != 1) acc.z_target = s.far_weight * step.z;
    } else {
      const auto same_way = [](float accel, float v) { return v == 0.0f || (accel >= 0.0f) == (v >= 0.0f); };
      if (same_way(acc.yaw, s.v_yaw)) acc.yaw *= 0.5f;
      if (same_way(acc.pitch, s.v_pitch)) acc.pitch *= 0.5f;
    }
  }
  if (correcting) acc.pitch = 0.125f * (t.pitch - s.v_pitch);
  acc.x = 0.25f * (step.x - s.vx);
  acc.z = 0.25f * (step.z - s.vz);
  return acc;
}

// Once framed (on the hoop rows, outside the low mode), the camera holds its pan until the focus
// has drifted 125 px sideways on the picture: the pan and the ride along x are scaled down by the
// drift so far.
void hold_framed_pan(NativeCameraState& s, const FrameInput& in, Ride& step, Targets& t, float z_target) {
  if (s.height_mode == 1 || !s.framed || (t.yaw == 0.0f && step.x == 0.0f && z_target == 0.0f)) return;
  const Framing now = s.view_of(in.focus);
  const Framing next =
      s.view_of({in.focus[0] + in.motion[0], in.focus[1] + in.motion[1], in.focus[2] + in.motion[2]});
  s.push += now.valid && next.valid ? next.x - now.x : 0.0f;
  if (std::fabs(s.push) < 125.0f) {
    const float f = (s.push / 125.0f) * (s.push / 125.0f);
    const float scale = f * f;
    step.x *= scale;
    t.yaw *= scale;
  } else {
    s.push = std::copysign(125.0f, s.push);
  }
}

// The velocities toward the targets by the accelerations.
void step_velocities(NativeCameraState& s, const Ride& step, const Targets& t, const Accelerations& acc) {
  s.v_yaw = velocity_step(true, s.v_yaw, t.yaw, acc.yaw);
  s.v_pitch = velocity_step(false, s.v_pitch, t.pitch, acc.pitch);
  s.vx = velocity_step(false, s.vx, step.x, acc.x);
  s.vz = velocity_step(false, s.vz, acc.z_target, acc.z);
}

// The hoop rows' yaw offset: toward the near hoop's framing while locked at rest height, and back
// to 0 by the same 0.03 a tick in another mode or once the ball is out of the hoop's arc.
void move_yaw_offset(NativeCameraState& s, const HoopSight& sight) {
  if (sight.lock && s.height_mode == 0) {
    s.yaw_offset = (sight.bits & kRightHard) != 0 ? std::min(s.yaw_offset + 0.03f, sight.offset_target)
                                                  : std::max(s.yaw_offset - 0.03f, -sight.offset_target);
  }
  if ((s.height_mode != 0 || sight.back) && s.yaw_offset != 0.0f) {
    s.yaw_offset =
        s.yaw_offset > 0.0f ? std::max(s.yaw_offset - 0.03f, 0.0f) : std::min(s.yaw_offset + 0.03f, 0.0f);
  }
}

// The pose moves by the velocities; an eye past the row's x limit stops at it.
void move_pose(NativeCameraState& s, const RowWords& r, Ride& step) {
  s.yaw = add(s.yaw, s.v_yaw);
  s.pitch = add(s.pitch, s.v_pitch);
  s.x = add(s.x, s.vx);
  s.z = add(s.z, s.vz);
  if (s.x > r.x_limit || s.x < -r.x_limit) {
    s.x = std::clamp(s.x, -r.x_limit, r.x_limit);
    s.vx = 0.0f;
    step.x = 0.0f;
  }
}

// At rest when every velocity and step is below 0.001; coming to rest frames the play afresh.
void settle(NativeCameraState& s, const Ride& step, const Targets& t, float z_target) {
  const auto small = [](float v) { return std::fabs(v) < 0.001f; };
  s.settled =
      small(s.v_yaw) && small(s.vz) && small(s.vx) && small(z_target) && small(step.x) && small(t.yaw);
  if (s.settled && !s.framed) {
    s.push = 0.0f;
    s.framed = true;
  }
}

}  // namespace

NativeCameraState::Codes NativeCameraState::frame(const FrameInput& in, bool classify_only) {
  const RowWords& r = row_words(row);
  const bool hoop_rows = row == 0 || row == 5;
  const FrameZones zs = frame_zones(*this, r, in);
  const std::uint32_t p = zones(in.focus, zs.player, in.head_height);
  const std::uint32_t hin = zones(in.hoop, zs.hoop, 0.0f);
  const HoopSight sight = hoop_sight(*this, in, zs.hoop, hin, hoop_rows);
  const Codes codes{pan_code(p, hin, in), tilt_code(p, sight.bits, in)};
  if (classify_only) return codes;

  choose_height_mode(*this, in);
  const float rise = head_rise(*this);
  Ride step = ride(*this, r, in);
  const Tracking tracking = tracking_terms(*this, in, step, rise);
  const Correction correction = vertical_correction(*this, in, zs.player, p, sight.bits, codes);
  Targets targets = turn_targets(*this, tracking, correction, p);
  const Accelerations acc = accelerations(*this, p, step, targets, correction.correcting);
  if (hoop_rows) hold_framed_pan(*this, in, step, targets, acc.z_target);
  step_velocities(*this, step, targets, acc);
  if (hoop_rows) move_yaw_offset(*this, sight);
  move_pose(*this, r, step);
  settle(*this, step, targets, acc.z_target);
  return codes;
}

std::uint32_t NativeCameraState::start(const FrameInput& in) {
  const RowWords& r = row_words(row);
  x = std::clamp(in.focus[0] + r.lead * in.direction, -r.x_limit, r.x_limit);
  z = r.z_scale * in.focus[2] / 26.5f + r.z_base;
  y = r.height;
  lens = r.lens;
  const Heading toward = heading(minus(in.focus, {x, y, z}));
  pitch = toward.pitch;
  yaw = toward.yaw;
  initialised = true;
  framed = false;
  push = 0.0f;
  yaw_offset = 0.0f;
  const auto id = static_cast<std::uint32_t>(in.side);
  head(id, in.track);
  (void)frame(in, true);
  vx = vz = v_pitch = v_yaw = 0.0f;
  settled = false;
  std::uint32_t passes = 0;
  while (!settled && passes < 501) {
    head(id, in.track);
    (void)frame(in, false);
    ++passes;
  }
  return passes;
}

}  // namespace kovo_game::view

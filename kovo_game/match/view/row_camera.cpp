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

NativeCameraState::Codes NativeCameraState::frame(const FrameInput& in, bool classify_only) {
  using namespace zone;
  const RowWords& r = row_words(row);
  const bool hoop_rows = row == 0 || row == 5;

  // 1. The zones: the player's, and the hoop's with its lead side narrower toward the attack.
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
  if (height_mode == 1) {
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
  if (row == 0 && height_mode == 0 && y < 9.333333f) {
    pz.bottom = 130;
    hz.bottom = 230;
  }

  // 2.
  const std::uint32_t p = zones(in.focus, pz, in.head_height);
  const std::uint32_t hin = zones(in.hoop, hz, 0.0f);

  // 3. Framing the near hoop when the ball is held close to it.
  const Vec3 near{in.focus[0] >= 0.0f ? 36.75f : -36.75f, 12.0f, 0.0f};
  float offset_target = 0.0f;
  bool back = true;
  bool lock = false;
  std::uint32_t h = 0;
  if (hoop_rows && in.ball_kind == 3) {
    h = zones(near, hz, 0.0f);
    const float dx = in.focus[0] - near[0];
    const float dz = in.focus[2];
    const float d = std::sqrt(dx * dx + dz * dz);
    if (in.focus[2] > 0.0f && 17.75f < d && d < 29.75f && std::fabs(in.focus[0]) < 23.0f) {
      offset_target = (d - 17.75f) * 0.18f / 12.0f;
      back = false;
      lock = hin == h && (h & (kLeftHard | kRightHard)) != 0;
      if (lock) {
        push = 0.0f;
        framed = false;
      }
    }
  } else {
    if (hoop_rows) {
      push = 0.0f;
      yaw_offset = 0.0f;
      framed = false;
    }
    h = hin < kAbove ? hin : zones(near, hz, 0.0f);
  }

  // 4. The pan and tilt codes: 1 and 2 turn the yaw, 4 raises the view, 8 lowers it, 16 and 32
  // drop the yaw and pitch tracking terms.
  std::uint32_t pan = 0;
  const auto toward_right = [&] { return (p & kLeftSoft) != 0 ? 0u : 2u; };
  const auto toward_left = [&] { return (p & kRightSoft) != 0 ? 0u : 1u; };
  const auto by_attack = [&] {
    const float s = 36.75f * in.direction;
    if (s < 0.0f) return ((p | hin) & kRightSoft) != 0 ? 16u : 17u;
    if (s > 0.0f) return ((p | hin) & kLeftSoft) != 0 ? 16u : 18u;
    return 0u;
  };
  if ((p & kLeftHard) != 0) {
    pan = 1;
  } else if ((p & kRightHard) != 0) {
    pan = 2;
  } else if (in.toss) {
    pan = 0;
  } else if ((hin & (kRightOut | kRightHard)) != 0) {
    pan = toward_right();
  } else if (hin >= kUnprojectable) {
    pan = in.hoop[0] < 0.0f ? toward_right() : in.hoop[0] > 0.0f ? toward_left() : by_attack();
  } else if ((hin & (kLeftOut | kLeftHard)) != 0) {
    pan = toward_left();
  } else {
    pan = by_attack();
  }
  std::uint32_t tilt = 0;
  if ((p & kBottomHard) != 0) {
    tilt = 8;
  } else if (in.toss) {
    tilt = (p & (kTopHard | kBottomSoft)) != 0 ? 0 : (h & kTopHard) != 0 ? 4 : (h & kTopSoft) != 0 ? 32 : 8;
  } else if ((h & kTopHard) != 0) {
    tilt = (p & kBottomSoft) != 0 ? 0 : 4;
  } else if ((p & kTopHard) != 0) {
    tilt = 4;
  } else {
    tilt = ((p | h) & kTopSoft) != 0 ? 32 : 40;
  }
  const Codes codes{pan, tilt};
  if (classify_only) return codes;

  // 5. The height modes of rows 0 and 1: low to watch a special shot or a scorer, far for a shot
  // from near the hoop, high while a team-mate of a person's is watched.
  if (row == 0 || row == 1) {
    const bool watch = (in.ball_kind == 5 && in.brevanto_shot) || in.scoring_holder;
    switch (height_mode) {
      case 0:
        if (watch || in.state2_leap) {
          height_mode = 1;
          height_dir = -1;
        } else if (in.ball_kind == 5 && row == 0 && in.release_distance < 38.75f) {
          height_mode = 3;
          height_dir = -1;
          far_weight = (26.5f + in.focus[2]) * -0.47500002f / 53.0f + 0.6f;
        } else if (in.side != -1 && in.team_watch) {
          height_mode = 2;
          height_dir = 1;
        }
        break;
      case 1:
        if (!(in.ball_kind == 5 || (in.ball_kind == 4 && in.state2_leap) || in.scoring_holder)) {
          height_mode = 0;
          height_dir = 1;
        }
        break;
      case 2:
        if (watch || in.state2_leap) {
          height_mode = 1;
          height_dir = -1;
        } else if (!(in.side == -1 || in.team_watch)) {
          height_mode = 0;
          height_dir = -1;
        }
        break;
      default:
        if (in.ball_kind == 5) {
          height_dir = -1;
        } else {
          height_mode = 0;
          height_dir = 1;
        }
        break;
    }
  }

  // 6. The height change `head` makes (row 0), for the aim below.
  float rise = 0.0f;
  if (row == 0) {
    if (height_mode == 1) {
      rise = y > 4.0f ? -0.16f : 0.0f;
    } else if (height_mode == 2) {
      rise = y < 18.0f ? 0.12f : 0.0f;
    } else {
      rise = y < 12.0f ? 0.16f : y > 12.0f ? -0.12f : 0.0f;
    }
  }

  // 7, 8. Along z toward the row's line for the mode.
  const float z_limit = (row == 0 || row == 1) && height_dir != 0
                            ? (r.z_mode1 - r.z_mode2) * 0.022222223f
                            : std::max(std::fabs(in.motion[2]), 0.22083333f);
  const float z_base = height_mode == 0   ? r.z_base
                       : height_mode == 1 ? r.z_mode1
                       : height_mode == 2 ? r.z_mode2
                                          : -30.0f;
  const float z_goal = r.z_scale / 26.5f * in.focus[2] + z_base;
  float z_step = 0.0f;
  const float dz = std::fabs(z_goal - z);
  if (z < z_goal || z > z_goal) {
    const float s = z < z_goal ? 1.0f : -1.0f;
    if (z_limit >= dz) {
      z_step = s * dz;
      height_dir = 0;
    } else {
      z_step = s * z_limit;
    }
  } else {
    height_dir = 0;
  }

  // 9. Along x, leading the play.
  float x_step = 0.0f;
  if (in.direction == 1.0f || in.direction == -1.0f) {
    const float x_goal = in.direction * r.lead + in.focus[0];
    if (x != x_goal) {
      const float d = std::min(std::fabs(x_goal - x), std::max(std::fabs(in.motion[0]), 0.35f));
      x_step = x < x_goal ? d : -d;
    }
  }
  if (x + x_step > r.x_limit) x_step = r.x_limit - x;
  if (x + x_step < -r.x_limit) x_step = -r.x_limit - x;
  if (height_dir == 0 && in.motion[2] == 0.0f) z_step = 0.0f;
  if (row == 0 && in.far_shot) x_step = 0.0f;
  if (in.motion[0] == 0.0f) x_step = 0.0f;

  // 10. The tracking terms: how the focus's angles change over the coming tick.
  const Vec3 eye{x, y, z};
  const Vec3 d0 = minus(in.focus, eye);
  const Vec3 d1{d0[0] + in.motion[0] - x_step, d0[1] + in.motion[1] - rise, d0[2] + in.motion[2] - z_step};
  const float pitch_term = wrap(elevation(d0) - elevation(d1));
  const float yaw_term = wrap(heading(d1).yaw - heading(d0).yaw);

  // 11. The vertical correction toward the aim point's line on the picture.
  const float a = native_camera_atan(lens);
  const Vec3 head_point{in.focus[0], in.focus[1] + in.head_height, in.focus[2]};
  const Vec3 aim = in.ball_focus ? in.ball : head_point;
  const float aim_up = elevation(minus(aim, eye));
  const auto line = static_cast<float>(pz.top + 40);
  const float ce = 0.5f * a - aim_up + (line / -240.0f) * (0.5f * a);
  float tilt_step = (a / 60.0f) * 0.5f;
  const float yaw_step = tilt_step;
  std::uint32_t code = pan | tilt;
  bool hoop_below = false;
  if (!(((p & kTopSoft) != 0 && (h & kTopSoft) != 0) ||
        ((p & (kTopHard | kTopSoft)) == 0 && (tilt & 8) == 0))) {
    const Framing head_at = view_of(head_point);
    const Framing hoop_at = view_of(in.hoop);
    hoop_below = head_at.valid && hoop_at.valid && hoop_at.y > head_at.y;
  }
  bool tried = false;
  if ((p & kTopSoft) != 0 && (h & kTopSoft) != 0) {
    tried = (pitch > ce && in.motion[1] >= 0.08457778f) ||
            (pitch <= ce && hoop_below && !(pitch < ce && in.motion[1] > -0.08457778f));
  } else if ((p & kTopHard) != 0) {
    tried = hoop_below || pitch > ce;
  } else {
    tried = pitch <= ce ? hoop_below : in.motion[1] > 0.0f;
  }
  bool correcting = false;
  if (tried) {
    const Framing aim_at = view_of(aim);
    const float q = line - (aim_at.valid ? aim_at.y : 0.0f);
    if (std::fabs(q) >= 5.0f) {
      if (q > 0.0f && (tilt & 8) == 0) {
        code = pan | 4;
        correcting = true;
      } else if (q < 0.0f && (tilt & 4) == 0) {
        code = pan | 8;
        correcting = true;
      }
    }
    if (correcting) tilt_step = std::max(tilt_step, (a / 10.0199995f) * (q / 240.0f) * (q / 240.0f));
  }

  // 12. The targets.
  const float yaw_base = height_dir == 0 && (code & 16) != 0 ? 0.0f : yaw_term;
  const float pitch_base = height_dir == 0 && (code & 32) != 0 ? 0.0f : pitch_term;
  float yaw_target = yaw_base;
  if ((code & 1) != 0) {
    yaw_target = yaw_base + yaw_step * 1.3333334f;
  } else if ((code & 2) != 0) {
    yaw_target = yaw_base - yaw_step * 1.3333334f;
  }
  float pitch_target = pitch_base;
  if ((code & 4) != 0) {
    pitch_target = pitch_base - tilt_step;
  } else if ((code & 8) != 0) {
    pitch_target = pitch_base + tilt_step;
  }

  // 13. The accelerations, gentler toward a velocity already going that way at rest height.
  float z_target = z_step;
  if (p >= kAbove) {
    yaw_target *= 1.125f;
    pitch_target *= 1.25f;
  }
  float yaw_accel = (yaw_target - v_yaw) * 0.25f;
  float pitch_accel = 0.25f * (pitch_target - v_pitch);
  if (p < kAbove) {
    if (height_dir != 0) {
      if (height_mode == 3 && row != 1) z_target = far_weight * z_step;
    } else {
      const auto same_way = [](float accel, float v) { return v == 0.0f || (accel >= 0.0f) == (v >= 0.0f); };
      if (same_way(yaw_accel, v_yaw)) yaw_accel *= 0.5f;
      if (same_way(pitch_accel, v_pitch)) pitch_accel *= 0.5f;
    }
  }
  if (correcting) pitch_accel = 0.125f * (pitch_target - v_pitch);
  const float x_accel = 0.25f * (x_step - vx);
  const float z_accel = 0.25f * (z_step - vz);

  // 14. Once framed, the camera holds its pan until the focus has drifted 125 px sideways.
  if (hoop_rows && height_mode != 1 && framed && (yaw_target != 0.0f || x_step != 0.0f || z_target != 0.0f)) {
    const Framing now = view_of(in.focus);
    const Framing next =
        view_of({in.focus[0] + in.motion[0], in.focus[1] + in.motion[1], in.focus[2] + in.motion[2]});
    push += now.valid && next.valid ? next.x - now.x : 0.0f;
    if (std::fabs(push) < 125.0f) {
      const float f = (push / 125.0f) * (push / 125.0f);
      const float s = f * f;
      x_step *= s;
      yaw_target *= s;
    } else {
      push = std::copysign(125.0f, push);
    }
  }

  // 15.
  v_yaw = velocity_step(true, v_yaw, yaw_target, yaw_accel);
  v_pitch = velocity_step(false, v_pitch, pitch_target, pitch_accel);
  vx = velocity_step(false, vx, x_step, x_accel);
  vz = velocity_step(false, vz, z_target, z_accel);

  // 16. The hoop's yaw offset, and its way back.
  if (hoop_rows) {
    if (lock && height_mode == 0) {
      yaw_offset = (h & kRightHard) != 0 ? std::min(yaw_offset + 0.03f, offset_target)
                                         : std::max(yaw_offset - 0.03f, -offset_target);
    }
    if ((height_mode != 0 || back) && yaw_offset != 0.0f) {
      yaw_offset =
          yaw_offset > 0.0f ? std::max(yaw_offset - 0.03f, 0.0f) : std::min(yaw_offset + 0.03f, 0.0f);
    }
  }

  // 17.
  yaw = add(yaw, v_yaw);
  pitch = add(pitch, v_pitch);
  x = add(x, vx);
  z = add(z, vz);
  if (x > r.x_limit || x < -r.x_limit) {
    x = std::clamp(x, -r.x_limit, r.x_limit);
    vx = 0.0f;
    x_step = 0.0f;
  }

  // 18.
  const auto small = [](float v) { return std::fabs(v) < 0.001f; };
  settled = small(v_yaw) && small(vz) && small(vx) && small(z_target) && small(x_step) && small(yaw_target);
  if (settled && !framed) {
    push = 0.0f;
    framed = true;
  }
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

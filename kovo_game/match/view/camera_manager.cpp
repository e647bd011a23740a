/*
 * Produces the camera pose for each kind of helper. The row camera gathers the world into a
 * FrameInput and hands it to its own state; the positioned camera keeps its eye still and turns
 * and zooms after a smoothed focus; a blend fades one pose into another. State carries over
 * between ticks, so a cut has to mark it for a restart: select_courtside sets reset for the next
 * step_positioned, and brevanto_off clears row.initialised for the next step_row. helper_pose
 * reads the latest pose of a helper without advancing it.
 */
#include "kovo_game/match/view/camera_manager.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::view {

namespace {

namespace ball = kovo_sim::ball;
namespace player = kovo_sim::body::player;

constexpr float kHoopX = 36.75f;

// The player a focus names on the court: the player himself, or the holder for the default focus.
std::optional<std::size_t> focus_player(const kovo_sim::World& w, const Focus& focus) {
  // An index past the players gives nothing; it does not fall back to the holder. The default
  // focus also gives nothing while the ball is loose.
  if (const auto* i = std::get_if<std::size_t>(&focus)) {
    if (*i < w.players.size()) return *i;
    return std::nullopt;
  }
  if (is_default(focus)) {
    if (const auto* held = std::get_if<ball::Held>(&w.ball.state); held && held->holder < w.players.size())
      return held->holder;
  }
  return std::nullopt;
}

bool leaping(const kovo_sim::World& w, std::size_t i) {
  return w.steps != nullptr && i < w.players.size() && w.players[i].leaping(*w.steps);
}

// The hoop the side in possession attacks: +36.75 for side 0, -36.75 otherwise.
float attacked_x(const kovo_sim::World& w) { return w.possession == 0 ? kHoopX : -kHoopX; }

// A speed of zero agrees with any acceleration, so a start from rest counts as speeding up. An
// acceleration of zero counts as positive.
bool same_way(float accel, float v) { return v == 0.0f || (accel >= 0.0f) == (v >= 0.0f); }

float squared(float v) { return v * v; }

// Needs a non-null ctx.world. The focus and its motion come from the smoothed source, while the
// ball, the players and the possession are read raw from the world.
FrameInput frame_input(const CameraContext& ctx, const Focus& focus, const CameraSourceSample& sample,
                       const CameraSourceState& smoothed, float direction, float release_distance) {
  const kovo_sim::World& w = *ctx.world;
  const bool toss = w.toss.state != 0;
  FrameInput in;
  in.focus = smoothed.output;
  in.motion = smoothed.motion;
  // Through the opening toss the camera keeps a player's height in view.
  if (toss) in.focus[1] = std::max(in.focus[1], 4.0f);
  in.ball_focus = is_default(focus) && sample.is_ball;
  if (in.ball_focus) in.ball = w.ball.position;
  // The toss has no attacking side, so the hoop is pinned to the positive end whatever the
  // direction.
  in.hoop = toss ? Vec3{kHoopX, 12.0f, 0.0f} : Vec3{kHoopX * direction, 12.0f, 0.0f};
  if (!sample.is_ball) {
    // The floor of 4 is applied before the factor, so the result is at least 4.8; a reach of
    // 9.4164 gives 6 x 1.2 = 7.2.
    if (const auto i = focus_player(w, focus))
      in.head_height = std::max(w.players[*i].reach / 1.5694f, 4.0f) * 1.2f;
  }
  // -1 stands for no side: during the toss, or when possession is neither 0 nor 1.
  in.side = toss || w.possession > 1 ? -1 : static_cast<std::int32_t>(w.possession);
  in.direction = toss ? 0.0f : direction;
  const auto* held = std::get_if<ball::Held>(&w.ball.state);
  const bool shot = std::holds_alternative<ball::Shot>(w.ball.state);
  const bool pass = std::holds_alternative<ball::Pass>(w.ball.state);
  in.ball_kind = held ? 3 : shot ? 5 : pass ? 4 : 1;
  in.release_distance = release_distance;
  in.toss = toss;
  in.track = w.restart == 0 && !toss;
  const std::size_t n = w.players.size();
  if (shot && w.ball.shot) {
    in.brevanto_shot = w.ball.shot->level != 0;
    if (w.ball.shot->shooter < n) {
      const auto& at = w.players[w.ball.shot->shooter].position;
      const float dx = at[0] - attacked_x(w);
      // Distance along the floor, where position[1] is the z coordinate. With side 0 in
      // possession, a shooter at (-6, 0) is 42.75 from the hoop and counts as far; at (-5, 0) he
      // is 41.75 away and does not.
      in.far_shot = std::sqrt(dx * dx + at[1] * at[1]) > 42.0f;
    }
  }
  if (held && held->holder < n) {
    const auto& a = w.players[held->holder].action;
    in.scoring_holder = a.get_if<player::Dunking>() != nullptr || a.get_if<player::Layup>() != nullptr;
  }
  if (pass && w.ball.pass) in.state2_leap = leaping(w, w.ball.pass->receiver);
  // team_watch is raised when the holder has no local person but a teammate has, or, below, when
  // anyone on the side in possession is leaping.
  if (held && held->holder < n && !ctx.person(held->holder)) {
    const std::size_t team = w.players[held->holder].team;
    for (std::size_t i = 0; i < n; ++i) {
      if (w.players[i].team == team && ctx.person(i)) in.team_watch = true;
    }
  }
  if (in.side >= 0) {
    for (std::size_t i = 0; i < n; ++i) {
      if (w.players[i].team == w.possession && leaping(w, i)) in.team_watch = true;
    }
  }
  return in;
}

Pose row_pose(const NativeCameraState& r) { return {{r.x, r.y, r.z}, r.pitch, r.yaw, r.lens}; }

// w is the share of `from`: 1 gives `from`, 0 gives `to`.
float mix(float from, float to, float w) { return w * from + (1.0f - w) * to; }

}  // namespace

// A frozen blend starts from its stored pose; otherwise the source pose may keep moving while it
// fades. Once the ticks run out the last result is returned and neither argument is read.
const Pose& Blend::step(const Pose& from_now, const Pose& to_now) {
  if (ticks_left == 0) return current;
  const Pose& a = frozen ? from : from_now;
  // Counting down before weighing makes a blend of 30 start at 29/30 of the source and end at
  // 0/30, exactly on the destination.
  --ticks_left;
  const float w = static_cast<float>(ticks_left) / total;
  current = {
      {mix(a.eye[0], to_now.eye[0], w), mix(a.eye[1], to_now.eye[1], w), mix(a.eye[2], to_now.eye[2], w)},
      mix(a.pitch, to_now.pitch, w),
      mix(a.yaw, to_now.yaw, w),
      mix(a.lens, to_now.lens, w)};
  return current;
}

Pose CameraManager::step_row(const CameraContext& ctx, std::uint32_t row_option, float direction,
                             float release_distance) {
  row.row = row_option;
  const CameraSourceSample sample = CameraSourceSample::for_focus(*ctx.world, row_focus);
  (void)row_source.update(sample, !row.initialised, row_key);
  const FrameInput in = frame_input(ctx, row_focus, sample, row_source, direction, release_distance);
  // A side of -1 wraps to the largest unsigned value here. This runs ahead of both start and
  // frame, so either sees the current side.
  row.head(static_cast<std::uint32_t>(in.side), in.track);
  if (row.initialised) {
    (void)row.frame(in, false);
  } else {
    (void)row.start(in);
  }
  return row_pose(row);
}

// The eye does not move here; only pitch, yaw and lens follow the focus. Lead, turning speeds and
// `correcting` persist between calls, so call it once per tick.
Pose CameraManager::step_positioned(const CameraContext& ctx) {
  const kovo_sim::World& w = *ctx.world;
  // 1. The focus.
  const CameraSourceSample sample = CameraSourceSample::for_focus(w, positioned_focus);
  // Copied before it is cleared, so a cut is fresh for exactly one step.
  const bool fresh = reset;
  (void)source.update(sample, fresh, source_key);
  reset = false;
  const Vec3 base = source.output;

  // 2. Head room when framing tight, the chest when wide.
  std::optional<std::pair<Vec3, Vec3>> offsets;  // head A, chest B, from the focus point
  // An all-ones actor is no index into the players, so fixed offsets replace the drawn bones.
  if (sample.has_actor != 0 && sample.actor == ~std::uint64_t{0}) {
    offsets = {{-0.067f, 5.892f, 0.448f}, {-0.014f, 4.448f, 0.067f}};
  } else if (const auto i = focus_player(w, positioned_focus)) {
    if (const BodyPoints* b = ctx.body(*i)) {
      const auto& p = w.players[*i];
      const Vec3 at{p.position[0], p.height, p.position[1]};
      // Measured from the player's raw position, then added to the smoothed base, so the body
      // points share the smoothing of the focus.
      offsets = {{b->head[0] - at[0], b->head[1] - at[1], b->head[2] - at[2]},
                 {b->chest[0] - at[0], b->chest[1] - at[1], b->chest[2] - at[2]}};
    }
  }
  target = base;
  if (offsets) {
    // Up to a frame height of 4 the head counts alone, from 19 the chest alone; 11.5 mixes them
    // equally.
    const float wt = kovo_base::clamp_number((frame_height - 4.0f) / 15.0f, 0.0f, 1.0f);
    const auto& [a, b] = *offsets;
    for (std::size_t k = 0; k < 3; ++k) target[k] = base[k] + b[k] * wt + a[k] * (1.0f - wt);
  }

  // 3. The bands narrow as the frame widens.
  float s = frame_height <= 4.0f && correcting != 0 ? 0.5f : 1.0f;
  // At a frame height of 4 the scale is 0.5 and the 110 band becomes 55; while `correcting` is set
  // it is 0.25 and 27.5 before the cast. Narrower bands during a correction bring the target
  // further in before it ends.
  if (frame_height > 2.0f) s = mul(2.0f / frame_height, s);
  const auto band = [&](float width) { return kovo_base::sat_cast<std::int32_t>(mul(width, s)); };
  const std::int32_t j = band(165.0f), k = band(110.0f), l = band(210.0f);

  // 4. The lead: where the target is heading on the picture, smoothed.
  const Vec3 ahead{cut(double{target[0]} + double{source.motion[0]}),
                   cut(double{target[1]} + double{source.motion[1]}),
                   cut(double{target[2]} + double{source.motion[2]})};
  const Framing now = framing_projection(eye, target, pitch, yaw, lens);
  // Both points are projected with the same pose, so the difference is the target's own motion and
  // not the camera's.
  const Framing next = framing_projection(eye, ahead, pitch, yaw, lens);
  float goal = now.valid && next.valid ? mul(15.0f, sub(next.x, now.x)) : 0.0f;
  // Fades the lead in between 2 and 6: a frame height of 3 keeps a quarter of it.
  if (frame_height > 2.0f && frame_height < 6.0f) goal = mul(mul(sub(frame_height, 2.0f), 0.25f), goal);
  goal = kovo_base::clamp_number(goal, -40.0f, 40.0f);
  if (frame_height <= 2.0f) goal = 0.0f;
  if (fresh) {
    lead = goal;
    lead_speed = 0.0f;
  } else {
    const float change = sub(sub(goal, lead), lead_speed);
    // Speed builds at 1/16 of the change but brakes at 1/4, which limits overshoot. From rest with
    // a goal of 16, the first tick gives a speed of 1 and a lead of 1.
    const float f = lead_speed == 0.0f || same_way(change, lead_speed) ? 0.0625f : 0.25f;
    lead_speed = add(lead_speed, mul(change, f));
    lead = add(lead, lead_speed);
  }
  const std::int32_t shift = kovo_base::sat_cast<std::int32_t>(lead);

  // 5, 6. The lens that frames the frame height at the target's distance.
  const float dx = sub(eye[0], target[0]), dy = sub(eye[1], target[1]), dz = sub(eye[2], target[2]);
  lens_goal = frame_height / std::sqrt(add(add(mul(dx, dx), mul(dy, dy)), mul(dz, dz)));
  // A cut lands straight on its target with no turning speed, and returns before any steering.
  if (fresh) {
    lens = lens_goal;
    const Heading aim = heading({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]});
    pitch = aim.pitch;
    yaw = aim.yaw;
    v_pitch = v_yaw = 0.0f;
    correcting = 0;
    return {eye, pitch, yaw, lens};
  }

  // 7. The zoom and the tracking terms.
  const float g = (lens_goal - lens) * 0.25f;
  // For small gaps most of the step is taken back, leaving 5% of the gap: from 0.2 toward 0.6, g
  // is 0.1 and the lens becomes 0.22. The clamp caps what is taken back at 1, so gaps above 5
  // close faster.
  lens = lens + g - kovo_base::clamp_number(0.8f * g, -1.0f, 1.0f);
  const Vec3 d0{source.output[0] - eye[0], source.output[1] - eye[1], source.output[2] - eye[2]};
  const Vec3 d1{d0[0] + source.motion[0], d0[1] + source.motion[1], d0[2] + source.motion[2]};
  // The turn that would keep pace with the focus this tick. Pitch is subtracted the opposite way
  // round from yaw because the two angles have opposite senses.
  const float pitch_term = wrap_angle(elevation(d0) - elevation(d1));
  const float yaw_term = wrap_angle(heading(d1).yaw - heading(d0).yaw);
  // Correction steps scale with the lens, so a tight zoom turns more gently.
  const float unit = native_camera_atan(lens) / 10.0199995f;
  const float across = unit * 1.3333334f;

  // 8. The target against the positioned bands, shifted by the lead.
  const Framing at = framing_projection(eye, target, pitch, yaw, lens);
  // The lead changes the two side margins in opposite directions: with j = 165 and a shift of 10
  // they are 100 and 120. The bands move sideways without changing width, in step with centre_x
  // below.
  const ScreenZones bands{275 - j - shift, j, 275 - j + shift, j, 160 - k, k, 260 - l, l};
  const std::uint32_t bits = zone_bits(at, at.y, bands);

  // 9. Steering.
  const bool moving = sample.motion[0] != 0.0f || sample.motion[1] != 0.0f || sample.motion[2] != 0.0f;
  float yaw_target = 0.0f;
  float pitch_target = 0.0f;
  // Adds a pull toward the centre that grows with the square of the error, capped at 3. With no
  // shift, at.x = 160 adds 0.25 of `across`. Errors with at.y up to 190 weigh four times as much:
  // 70 gives 1, while 310 gives 0.25.
  const auto steer_back = [&] {
    const float centre_x = 320.0f - static_cast<float>(shift);
    const float ex = std::min(squared((centre_x - at.x) / 320.0f), 3.0f);
    float ey = squared((190.0f - at.y) / 240.0f);
    if (at.y <= 190.0f) ey *= 4.0f;
    ey = std::min(ey, 3.0f);
    yaw_target = at.x <= centre_x ? yaw_term + across * ex : yaw_term - across * ex;
    pitch_target = at.y <= 190.0f ? pitch_term - unit * ey : pitch_term + unit * ey;
  };
  const auto track = [&] {
    yaw_target = moving ? yaw_term : 0.0f;
    pitch_target = moving ? pitch_term : 0.0f;
  };
  constexpr std::uint32_t kHard = zone::kTopHard | zone::kBottomHard | zone::kLeftHard | zone::kRightHard;
  // `correcting` is 0 at rest, 1 when following and 2 when pulling back. A hard zone forces 2 from
  // any state, and 2 lasts until the target is inside on both axes, so the pull does not flicker
  // at a band's edge.
  if ((bits & kHard) != 0) {
    correcting = 2;
    steer_back();
  } else if (correcting == 0) {
    if (moving) correcting = 1;
    track();
  } else if ((bits & zone::kInsideX) != 0 && (bits & zone::kInsideY) != 0) {
    correcting = moving ? 1 : 0;
    track();
  } else if (correcting == 2 && at.valid) {
    steer_back();
  } else {
    yaw_target = yaw_term;
    pitch_target = pitch_term;
  }

  // 10. Turning.
  float yaw_accel = 0.0f;
  float pitch_accel = 0.0f;
  constexpr std::uint32_t kOff =
      zone::kAbove | zone::kBelow | zone::kLeftOut | zone::kRightOut | zone::kUnprojectable;
  if ((bits & kOff) != 0) {
    // Off the picture the goal is raised by an eighth and the full quarter step is used, to catch
    // up sooner.
    yaw_target = yaw_target + yaw_target * 0.125f;
    pitch_target = pitch_target + pitch_target * 0.125f;
    yaw_accel = 0.25f * (yaw_target - v_yaw);
    pitch_accel = 0.25f * (pitch_target - v_pitch);
  } else {
    yaw_accel = 0.25f * (yaw_target - v_yaw);
    pitch_accel = 0.25f * (pitch_target - v_pitch);
    // Speeding up is damped further while braking keeps the full quarter: from rest toward 0.16
    // the step of 0.04 shrinks to 0.01 or 0.005.
    if (same_way(yaw_accel, v_yaw)) yaw_accel *= (bits & 0x31u) == 0 ? 0.25f : 0.125f;
    if (same_way(pitch_accel, v_pitch)) pitch_accel *= (bits & 0x0eu) == 0 ? 0.25f : 0.125f;
  }
  v_yaw = velocity_step(true, v_yaw, yaw_target, yaw_accel);
  v_pitch = velocity_step(false, v_pitch, pitch_target, pitch_accel);
  yaw = yaw + v_yaw;
  pitch = pitch + v_pitch;
  return {eye, pitch, yaw, lens};
}

void CameraManager::select_courtside(bool court_found, std::uint8_t court_kind, const Focus& focus) {
  helper = CameraHelperKind::Positioned;
  blend.reset();
  const float c = courtside_variant == 0 ? 3.5f : 2.0f;
  const float width = courtside_variant == 0 ? 72.0f : 46.0f;
  frame_height = random.unit() * 3.0f + c;
  // All three draws are made even when a flat end leaves h unused, so the generator advances
  // equally on every court.
  const float f = random.unit();
  const float g = random.unit();
  const float h = random.unit();
  float x = width * (f - 0.5f);
  // Consecutive courtside shots switch sides of centre court.
  if ((x > 0.0f && eye[0] > 0.0f) || (x < 0.0f && eye[0] < 0.0f)) x = -x;
  const bool flat_end = court_found && (court_kind == 0 || court_kind == 6);
  eye = {x, g * 6.0f + 0.8f, flat_end ? -35.0f : -35.0f - 9.0f * h};
  positioned_focus = focus;
  // The old angles and speeds belong to another eye; this makes the next step_positioned aim
  // afresh.
  reset = true;
}

// Empty when a blend or staged camera is asked for and none is set. Unknown kinds are treated as
// staged.
std::optional<Pose> CameraManager::helper_pose(CameraHelperKind kind) const {
  switch (kind) {
    case CameraHelperKind::Row:
      return row_pose(row);
    case CameraHelperKind::Positioned:
      return Pose{eye, pitch, yaw, lens};
    case CameraHelperKind::Blend:
      if (!blend) return std::nullopt;
      return blend->current;
    case CameraHelperKind::Staged:
    default: {
      if (!staged) return std::nullopt;
      const Vec3& e = staged->eye;
      const Heading aim =
          heading({staged->target[0] - e[0], staged->target[1] - e[1], staged->target[2] - e[2]});
      return Pose{e, aim.pitch, aim.yaw, staged->lens};
    }
  }
}

void CameraManager::brevanto_off(bool no_people, bool court_found, std::uint8_t court_kind) {
  courtside_variant = 0;
  if (no_people) {
    select_courtside(court_found, court_kind, DefaultFocus{});
    return;
  }
  // Only marks the row camera for a restart; its last values stay readable as the fallback pose.
  row.initialised = false;
  const Pose pose = helper_pose(helper).value_or(row_pose(row));
  // The current helper and pose are captured before helper changes. If a blend was already
  // running, the new one starts frozen at its current pose, since the blend it replaces can no
  // longer be stepped.
  blend = Blend{helper == CameraHelperKind::Blend, pose, 30, 30.0f, pose, helper, CameraHelperKind::Row};
  helper = CameraHelperKind::Blend;
}

}  // namespace kovo_game::view

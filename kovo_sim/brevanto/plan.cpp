// Staged scene plans: the authored pose of every role at a time, writing it into the bound
// players, the presentation's display phases and ball state, and binding roles to players.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/math.hpp"
#include "base/num.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/brevanto/brevanto.hpp"
#include "kovo_sim/core/angle.hpp"

namespace kovo_sim::brevanto {

namespace {

// Frame numbers against a float time, compared exactly.
bool at_or_before(std::uint32_t frame, float t) noexcept {
  // Double holds each 32-bit frame number and each float exactly, whereas a float cannot tell
  // 16777217 from 16777216.
  return static_cast<double>(frame) <= static_cast<double>(t);
}
bool before(std::uint32_t frame, float t) noexcept {
  return static_cast<double>(frame) < static_cast<double>(t);
}

template <class T>
T load_le(const std::array<std::uint8_t, 36>& bytes, std::size_t at) noexcept {
  // Assembling in the unsigned type makes the result independent of host byte order: bytes 3, 1
  // give 3 + 256 = 259. The final cast restores the sign, so two bytes of 255 read as -1. The
  // caller must keep at + sizeof(T) within the 36 bytes.
  std::make_unsigned_t<T> v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v = static_cast<decltype(v)>(v | (static_cast<decltype(v)>(bytes[at + i]) << (8 * i)));
  return static_cast<T>(v);
}

float load_f32(const std::array<std::uint8_t, 36>& bytes, std::size_t at) noexcept {
  const std::uint32_t v = load_le<std::uint32_t>(bytes, at);
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

// The first span of a finish track covering t, if the track has started.
const FinishSpan* covering_span(const FinishTrack& f, float t) noexcept {
  if (!at_or_before(f.start, t)) return nullptr;
  const double d = static_cast<double>(t) - f.start;
  for (const FinishSpan& s : f.spans) {
    // Both ends are included, so where one span ends at offset 10 and the next begins there, the
    // earlier in the list covers offset 10.
    if (static_cast<double>(s.offset) <= d && d <= static_cast<double>(s.offset) + s.duration) return &s;
  }
  return nullptr;
}

float& channel_of(Pose& p, std::uint8_t channel) noexcept {
  switch (channel) {
    case 0:
      return p.x;
    case 1:
      return p.y;
    case 2:
      return p.z;
    // Any other number lands on facing, so callers must reject channels above 3 first.
    default:
      return p.facing;
  }
}

// A curve's value at t, with the console's arithmetic when `console`.
std::optional<float> curve_value(const Curve& c, float t, bool console) noexcept {
  // An empty or reversed range takes its end value at once, which also keeps span from being zero
  // in the divisions below.
  if (c.end <= c.start) return c.to;
  const float span = static_cast<float>(c.end - c.start);
  // Tangents are scaled by the frame count with both ends included: a curve from 10 to 20 has span
  // 10 but C = 11. The 64-bit subtraction keeps the added 1 from wrapping.
  const float C = static_cast<float>(static_cast<std::uint64_t>(c.end) - c.start + 1);
  const float s = static_cast<float>(c.start);
  const auto unit = [](float v) { return kovo_base::clamp_number(v, 0.0f, 1.0f); };
  switch (c.interpolation) {
    case 0: {
      const float B = unit((t - s) / span);
      // A stepped curve holds its start value until the end frame, then jumps.
      return B >= 1.0f ? c.to : c.from;
    }
    case 1: {
      if (console) {
        const float B = unit(console_difference(t, s) / span);
        // Each intermediate result is truncated on its own, so regrouping this expression can
        // change the last bit.
        return console_sum(c.from, tz(static_cast<double>(console_difference(c.to, c.from)) * B));
      }
      const float B = unit((t - s) / span);
      return c.from + B * (c.to - c.from);
    }
    case 2: {
      if (console) {
        const float B = unit(console_difference(t, s) / span);
        // K is the slope at the start and L the slope at the end. The cubic is from + ((Q x B + X)
        // x B + K) x B; at B = 1 the slope terms cancel and it comes to c.to, apart from
        // truncation.
        const float K = tz(static_cast<double>(c.tangent_in) * C);
        const float L = tz(static_cast<double>(c.tangent_out) * C);
        const float Q = console_sum(tz(2.0 * console_difference(c.from, c.to)), console_sum(K, L));
        const float X = console_difference(console_difference(tz(3.0 * console_difference(c.to, c.from)), L),
                                           tz(2.0 * K));
        const float inner = tz(static_cast<double>(console_sum(X, tz(static_cast<double>(Q) * B))) * B);
        return console_sum(c.from, tz(static_cast<double>(console_sum(inner, K)) * B));
      }
      const float B = unit((t - s) / span);
      // Same cubic in ordinary rounding, with the leading term already multiplied by B.
      const float q = ((2.0f * (c.from - c.to) + C * c.tangent_in) + C * c.tangent_out) * B;
      const float x = (((c.to - c.from) * 3.0f - C * c.tangent_out) - 2.0f * C * c.tangent_in) + q;
      return c.from + (x * B + C * c.tangent_in) * B;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

// --- Ball cues --------------------------------------------------------------------------------

std::uint16_t BallCue::kind() const noexcept { return load_le<std::uint16_t>(payload, 0); }
// Source and target are signed, so a negative number can stand for no role; ball_at and the fall
// in pose_with_animation both test for it.
std::int16_t BallCue::source() const noexcept { return load_le<std::int16_t>(payload, 2); }
std::int16_t BallCue::target() const noexcept { return load_le<std::int16_t>(payload, 4); }
std::uint32_t BallCue::shot_kind() const noexcept { return load_le<std::uint32_t>(payload, 12); }
std::uint32_t BallCue::target_mode() const noexcept { return load_le<std::uint32_t>(payload, 16); }
Point BallCue::point() const noexcept {
  return {load_f32(payload, 20), load_f32(payload, 24), load_f32(payload, 28)};
}

// --- Plans ------------------------------------------------------------------------------------

std::uint32_t SequencePlan::length() const noexcept {
  // The end frame is itself played, so 100 frames with an end frame of 40 give a length of 41.
  // Adding 1 cannot overflow, because the value is below frames.
  return end_frame && *end_frame < frames ? *end_frame + 1 : frames;
}

Poses SequencePlan::authored_pose_with_position_policy(bool animated, bool console, float t) const {
  Poses out{};
  constexpr float kNever = -std::numeric_limits<float>::infinity();
  std::array<std::array<float, 4>, kRoleCount> since;
  // For each role and channel this holds the time of the latest writer. Minus infinity lets any
  // first writer through.
  for (auto& r : since) r.fill(kNever);
  std::array<bool, kRoleCount> marked{};
  std::array<const ActorTrack*, kRoleCount> current{};

  for (const ActorTrack& track : actors) {
    if (!at_or_before(track.start, t) || track.role >= kRoleCount) continue;
    const std::size_t r = track.role;
    Pose next{track.x, track.y, track.z, track.facing, track.phase, track.animation};
    if (out[r]) {
      // A track that keeps position carries over what earlier tracks set and leaves their time
      // stamps alone, so it does not outrank curves on those channels.
      if (track.keep_position) {
        next.x = out[r]->x;
        next.y = out[r]->y;
        next.z = out[r]->z;
      }
      if (track.keep_facing) next.facing = out[r]->facing;
    }
    const float start = static_cast<float>(track.start);
    if (!track.keep_position) since[r][0] = since[r][1] = since[r][2] = start;
    if (!track.keep_facing) since[r][3] = start;
    // Once set, this stays set for the role, even if a later track has no native playback.
    if (console && track.native) marked[r] = true;
    out[r] = next;
    current[r] = &track;
  }

  // Only the role's last track decides its phase, so the playback is walked once per role.
  if (animated) {
    for (std::size_t r = 0; r < kRoleCount; ++r) {
      const ActorTrack* track = current[r];
      if (!track) continue;
      const float elapsed = t - static_cast<float>(track->start);
      const float linear = track->phase + elapsed * track->rate;
      if (!track->native) {
        out[r]->phase = linear;
      } else {
        const PlaybackPhase p = track->native->phase_at(track->ticks, elapsed);
        // While a native clip waits for its blend, the phase comes from the track's own linear
        // rate.
        out[r]->phase = p.waiting ? linear : p.phase;
      }
    }
  }

  for (const Curve& c : curves) {
    // The start is exclusive: at exactly its start frame a curve does nothing and the track's
    // values stand.
    if (!before(c.start, t) || c.actor >= kRoleCount || c.channel > 3 || !out[c.actor]) continue;
    const float upto = kovo_base::min_number(t, static_cast<float>(c.end));
    float& remembered = since[c.actor][c.channel];
    // The most recent writer wins. If a track placed the role at frame 30, a curve that ended at
    // 20 is skipped, while one still running at t = 40 writes. On a tie the later curve in the
    // list wins.
    if (upto < remembered) continue;
    remembered = upto;
    std::optional<float> v = curve_value(c, t, marked[c.actor] && c.channel != 3);
    if (!v) continue;
    // Facings snap to whole degrees.
    if (c.channel == 3) *v = std::nearbyint(*v * 57.29578f) * 0.017453292f;
    channel_of(*out[c.actor], c.channel) = *v;
  }

  // Finishers run last and replace the animation and phase chosen above, even when animated is
  // false.
  for (const FinishTrack& f : finishers) {
    const FinishSpan* s = covering_span(f, t);
    if (!s || f.role >= kRoleCount || !out[f.role]) continue;
    const float d = t - static_cast<float>(f.start);
    // A span of zero length still covers its single instant, so the divisor is raised to 1.
    const float duration = static_cast<float>(s->duration == 0 ? 1u : s->duration);
    out[f.role]->animation = f.animation;
    out[f.role]->phase = s->from + ((s->to - s->from) * (d - static_cast<float>(s->offset))) / duration;
  }
  return out;
}

Poses SequencePlan::pose_with_animation(bool animated, float t) const {
  Poses out = authored_pose_with_position_policy(animated, true, t);
  for (const BallCue& cue : ball_cues) {
    if (cue.kind() != 3 || cue.target() == 6 || cue.duration == 0) continue;
    if (!at_or_before(cue.start, t) || static_cast<double>(t) > static_cast<double>(cue.start) + cue.duration)
      continue;
    const std::int16_t src = cue.source();
    if (src < 0 || src > 5) continue;
    // The fall is measured from the pose at the cue's start, so this pose is built for that time
    // rather than for t. Using the authored pose also keeps the fall rule from feeding on itself.
    const Poses at = authored_pose_with_position_policy(animated, false, static_cast<float>(cue.start));
    if (!out[src] || !at[src]) continue;
    // The role drops to the floor over the cue: 20.25 ft/s^2 at 60 ticks per second.
    constexpr float kFall = 0.005625f;
    const float y0 = at[src]->y;
    const float d = static_cast<float>(cue.duration);
    const float e = t - static_cast<float>(cue.start);
    out[src]->x = at[src]->x;
    out[src]->z = at[src]->z;
    // The starting slope is chosen so the height reaches 0 exactly when e = d. From y0 = 9 over 40
    // ticks, kFall x 1600 is also 9, so the slope is 0 and the height halfway is 9 - 2.25 = 6.75.
    // A lower start over the same time rises first.
    out[src]->y = kovo_base::max_number((y0 - ((y0 - (kFall * d) * d) / d) * e) - (kFall * e) * e, 0.0f);
  }
  return out;
}

std::array<std::optional<std::array<float, 2>>, kRoleCount> SequencePlan::initial_positions() const {
  std::array<std::optional<std::array<float, 2>>, kRoleCount> out{};
  const Poses p = pose_at(0.0f);
  for (std::size_t r = 0; r < kRoleCount; ++r) {
    // Only the ground plane is kept. A role with no track at frame 0 stays empty, and nearest in
    // bind leaves such a role unbound.
    if (p[r]) out[r] = std::array<float, 2>{p[r]->x, p[r]->z};
  }
  return out;
}

SequencePlan::Applied SequencePlan::apply(const Sequence& sequence,
                                          std::span<body::player::Player> players) const {
  const std::uint32_t frame = sequence.pose_frame();
  // Past the end of the plan the players keep their last pose; the cues and frame are still
  // returned.
  if (frame < frames) {
    const Poses pose = pose_with_animation(true, static_cast<float>(frame));
    const bool mirrored = sequence.team == 0;
    for (std::size_t r = 0; r < kRoleCount; ++r) {
      const std::optional<std::size_t> who = sequence.actors[r];
      // Roles whose finishing bit is set are skipped, so this does not write over them.
      if (!pose[r] || !who || *who >= players.size() || (sequence.finishing >> r) & 1u) continue;
      body::player::Player& p = players[*who];
      p.position[0] = mirrored ? -pose[r]->x : pose[r]->x;
      p.position[1] = pose[r]->z;
      p.height = kovo_base::max_number(pose[r]->y, 0.0f);
      // Plans are authored for one side. Team 0 gets x negated and the facing reflected to match;
      // changing only one of the two would leave players facing the wrong way.
      const float v = mirrored ? -angle::kPi - pose[r]->facing : pose[r]->facing - angle::kPi;
      float m = kovo_base::math::fmod(v + angle::kPi, angle::kTwoPi);
      // The remainder can be negative, so this brings the facing into the range from -pi up to pi.
      // A mirrored facing of pi/2 gives -pi/2 here, then 3pi/2, and ends as pi/2.
      if (m < 0.0f) m += angle::kTwoPi;
      p.facing = m - angle::kPi;
      p.speed = 0.0f;
    }
  }
  return {ball_cues, frame};
}

// --- Presentation -----------------------------------------------------------------------------

std::optional<DisplayPhase> SequencePlan::display_phase_at(std::size_t role, float t) const {
  const ActorTrack* track = nullptr;
  for (const ActorTrack& a : actors) {
    if (a.role == role && at_or_before(a.start, t)) track = &a;
  }
  if (!track || !track->native) return std::nullopt;
  const bool finishing = std::any_of(finishers.begin(), finishers.end(), [&](const FinishTrack& f) {
    return f.role == role && covering_span(f, t);
  });
  if (finishing) {
    // During a finish the pose already carries the finisher's phase, so both display values come
    // from it rather than from the native clip.
    const Poses p = pose_at(t);
    if (role >= kRoleCount || !p[role]) return std::nullopt;
    return DisplayPhase{p[role]->phase, p[role]->phase, false, false};
  }
  const PlaybackPhase p = track->native->phase_at(track->ticks, t - static_cast<float>(track->start));
  return DisplayPhase{p.phase, p.shown, p.cycle, false};
}

std::optional<DisplayPhase> SequencePlan::runtime_display_phase(const Sequence& sequence,
                                                                std::size_t role) const {
  if (role >= kRoleCount) return std::nullopt;
  const float t = static_cast<float>(sequence.pose_frame());
  const bool finishing = std::any_of(finishers.begin(), finishers.end(), [&](const FinishTrack& f) {
    return f.role == role && covering_span(f, t);
  });
  // A finish takes precedence over the live clock, which may still be running underneath.
  if (finishing) return display_phase_at(role, t);
  const std::optional<NativeClock>& c = sequence.clocks[role];
  if (!c || c->incoming_track >= actors.size() || !actors[c->incoming_track].native) return std::nullopt;
  const bool blending = c->blend != 0;
  // While blending, the second value is the phase the incoming clip will start from; otherwise it
  // is the last one shown.
  return DisplayPhase{c->phase, blending ? c->next_phase : c->shown,
                      actors[c->incoming_track].native->cycle(), blending};
}

BallAt SequencePlan::ball_at(std::uint32_t frame) const {
  const auto held_by = [](std::int16_t role) {
    return BallAt{BallAt::kHeld, static_cast<float>(role), role, role, 0};
  };
  const auto valid = [](std::int16_t role) { return role >= 0 && role <= 255; };
  // Before any cue has started the ball is with role 0. Cues are then applied in list order, each
  // one replacing the result so far.
  BallAt out = held_by(0);
  for (const BallCue& cue : ball_cues) {
    if (cue.start > frame) continue;
    // The sum is taken in 64 bits and capped, so a very long cue does not wrap round and end
    // early.
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{cue.start} + cue.duration, UINT32_MAX);
    const bool running = frame < end;
    // Progress for a cue starting at 10 with duration 20 is 0.25 at frame 15. The end frame is not
    // running, so progress reads 1 there.
    const float p =
        running ? static_cast<float>(frame - cue.start) / static_cast<float>(std::max(cue.duration, 1u))
                : 1.0f;
    const std::int16_t src = cue.source(), tgt = cue.target();
    const std::uint8_t away = cue.target_mode() == 2 ? BallAt::kPlaced : BallAt::kReleased;
    switch (cue.kind()) {
      case 1:
        if (valid(src)) out = held_by(src);
        break;
      case 2:
        out = BallAt{BallAt::kReleased, p, src, src, static_cast<std::uint8_t>(valid(src) ? 0 : 1)};
        break;
      case 0:
        if (running) {
          // A flight needs both ends. With only one of them valid, that role fills both fields and
          // the last field carries the away code.
          if (valid(src) && valid(tgt)) {
            out = BallAt{BallAt::kFlight, p, src, tgt, 0};
          } else if (valid(src)) {
            out = BallAt{away, p, src, src, away};
          } else {
            const std::int16_t role = valid(tgt) ? tgt : 0;
            out = BallAt{valid(tgt) ? BallAt::kFlight : away, p, role, role, away};
          }
        } else if (valid(tgt)) {
          // Once the pass is over the receiver holds the ball; with no receiver it stays away,
          // credited to the source or to role 0.
          out = held_by(tgt);
        } else {
          const std::int16_t role = valid(src) ? src : 0;
          out = BallAt{away, 1.0f, role, role, away};
        }
        break;
      default:
        break;
    }
  }
  return out;
}

// --- Binding ----------------------------------------------------------------------------------

std::array<std::optional<std::size_t>, kRoleCount> bind(
    std::span<const body::player::Player> players, std::size_t trigger, std::uint32_t binding,
    const std::array<std::optional<std::array<float, 2>>, kRoleCount>& initial) {
  std::array<std::optional<std::size_t>, kRoleCount> out{};
  if (trigger >= players.size()) return out;
  const std::size_t team = players[trigger].team;
  // Shared by both helpers below, so no player fills two roles.
  std::vector<bool> used(players.size(), false);

  // Fills roles first..last with the unused players of one side in index order.
  const auto in_order = [&](std::size_t first, std::size_t last, bool mates) {
    std::size_t role = first;
    // If the side runs out of players first, the remaining roles stay empty.
    for (std::size_t i = 0; i < players.size() && role <= last; ++i) {
      if (used[i] || (players[i].team == team) != mates) continue;
      used[i] = true;
      out[role++] = i;
    }
  };
  // The unused player of one side nearest to the role's spot (ties: the lower index).
  const auto nearest = [&](std::size_t role, bool mates) {
    if (!initial[role]) return;
    // The spot is mirrored for team 0 just as apply mirrors positions, so distances are measured
    // where the role will really stand.
    const float rx = team == 0 ? -(*initial[role])[0] : (*initial[role])[0];
    const float rz = (*initial[role])[1];
    std::optional<std::size_t> best;
    float best_d = 0.0f;
    for (std::size_t i = 0; i < players.size(); ++i) {
      if (used[i] || (players[i].team == team) != mates) continue;
      const float dx = players[i].position[0] - rx, dz = players[i].position[1] - rz;
      const float d = dx * dx + dz * dz;
      // Squared distances order the same way as distances, so no root is needed.
      if (!best || d < best_d) {
        best = i;
        best_d = d;
      }
    }
    if (best) {
      used[*best] = true;
      out[role] = best;
    }
  };

  switch (binding) {
    case 0:
      // The trigger gets no special place here. With teammates 0, 2 and 4 and trigger 4, roles 0
      // to 2 become 0, 2, 4; binding 2 gives 4, 0, 2.
      in_order(0, 2, true);
      in_order(3, 5, false);
      break;
    case 1:
      out[0] = trigger;
      // The trigger is reserved before the search, or it could be picked again as its own nearest
      // teammate. Roles then choose in turn, so role 1 may take a player who is closer to role 2.
      used[trigger] = true;
      for (std::size_t r = 1; r <= 2; ++r) nearest(r, true);
      for (std::size_t r = 3; r <= 5; ++r) nearest(r, false);
      break;
    case 2:
      out[0] = trigger;
      used[trigger] = true;
      in_order(1, 2, true);
      in_order(3, 5, false);
      break;
    default:
      break;
  }
  return out;
}

}  // namespace kovo_sim::brevanto

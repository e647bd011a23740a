// Native playback: the console's animation player as the staged scenes drive it, with its
// truncating single-precision arithmetic, and the per-role clocks of a running sequence.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/console_float.hpp"
#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_sim/brevanto/brevanto.hpp"

namespace kovo_sim::brevanto {

// --- Console arithmetic -----------------------------------------------------------------------

namespace {

// The exact value hi + lo (lo the rounding error of hi) toward zero in single precision.
float tz_pair(double hi, double lo) noexcept {
  // A non-finite value has no neighbour worth stepping to, so it leaves before the magnitude
  // tests.
  if (!std::isfinite(hi)) return static_cast<float>(hi);
  float f = static_cast<float>(hi);
  const double fd = f;
  const double mag_f = std::fabs(fd), mag_v = std::fabs(hi);
  // f is too far from zero when it exceeds |hi|, or equals it while lo points toward zero.
  const bool lo_toward_zero = lo != 0.0 && std::signbit(lo) != std::signbit(hi);
  // The cast rounds to nearest, so it can land one step too far out. With hi = 1 and lo = -2^-60
  // the exact sum lies just under 1, yet the cast gives 1; only the sign of lo reveals that the
  // answer is the next float below. A finite hi beyond float range becomes infinity in the cast
  // and steps back to the largest float.
  if (mag_f > mag_v || (mag_f == mag_v && fd != 0.0 && lo_toward_zero)) {
    f = std::nextafter(f, 0.0f);
  }
  return f;
}

// a + b exactly as a rounded sum and its error (Knuth's two-sum).
float tz_add(double a, double b) noexcept {
  // Two floats with distant exponents don't always add exactly even in double, so the lost part is
  // recovered as err and handed to tz_pair. The order of these operations is the algorithm:
  // simplifying them algebraically would make err zero.
  const double s = a + b;
  const double bb = s - a;
  const double err = (a - (s - bb)) + (b - bb);
  return tz_pair(s, err);
}

}  // namespace

float tz(double v) noexcept { return kovo_base::toward_zero(v); }

float console_sum(float a, float b) noexcept { return kovo_base::console_add(a, b); }

float console_difference(float a, float b) noexcept { return kovo_base::console_sub(a, b); }

// --- Native playback --------------------------------------------------------------------------

namespace {

float rate_divisor(const NativePlayback& p) noexcept {
  // This is ticks per animation frame: speed 128 gives 2, which step() inverts to half a frame per
  // tick.
  float r = 256.0f / static_cast<float>(p.speed);
  // A one-shot clip that follows another gives up six ticks to the blend and plays faster to make
  // up for them. With 31 frames at speed 128, r = 2 and n = 30, so 60 ticks become 54, r becomes
  // 1.8 and the advance about 0.556.
  if (!p.first_in_slot && !p.cycle()) {
    const std::uint16_t n = static_cast<std::uint16_t>(p.frames - 1u);
    const float shortened = tz(static_cast<double>(tz(static_cast<double>(r) * n)) - 6.0);
    r = shortened / static_cast<float>(n);
  }
  return r;
}

std::int64_t limit_of(const NativePlayback& p, std::uint32_t ticks) noexcept {
  if (p.cycle() || p.first_in_slot) return ticks;
  // Same six ticks as in rate_divisor: a 60-tick clip gets a limit of 54. Short clips stop at 0,
  // so the limit is not negative.
  return ticks > 6 ? static_cast<std::int64_t>(ticks) - 6 : 0;
}

float last_frame(const NativePlayback& p) noexcept {
  return static_cast<float>(static_cast<int>(p.frames) - 1);
}

// The last frame, cut to the end fraction when that names one.
float end_limited_last(const NativePlayback& p) noexcept {
  const std::int64_t last = static_cast<std::int64_t>(p.frames) - 1;
  if (p.end_fraction > 255) return static_cast<float>(last);
  // With 64 frames and an end fraction of 128 the cut is 64 x 128 / 256 - 1 = 31. A very small
  // fraction gives -1, and a negative final phase tells the stepping code not to force an end
  // frame.
  const std::int64_t cut = static_cast<std::int64_t>(p.frames) * p.end_fraction / 256 - 1;
  return static_cast<float>(std::min(last, cut));
}

float start_of_last(const NativePlayback& p) noexcept {  // floor(sf x last / 256)
  // This start applies until the end fraction takes effect; start_of_frames then replaces it. For
  // 64 frames and a fraction of 128 they differ: 31 here, 32 there.
  return static_cast<float>((static_cast<std::int64_t>(p.frames) - 1) * p.start_fraction() / 256);
}
float start_of_frames(const NativePlayback& p) noexcept {  // floor(sf x n / 256)
  return static_cast<float>(static_cast<std::int64_t>(p.frames) * p.start_fraction() / 256);
}

// The state phase_at steps.
struct Walk {
  float phase = 0.0f;
  // The last phase an active step produced. When a clip ends, phase may jump to final_phase while
  // this value stays where it was.
  float shown = 0.0f;
  // A negative value means that no end frame is imposed.
  float final_phase = 0.0f;
  std::int64_t counter = 0;
  bool active = true;
};

// One tick of the per-tick rule at the given advance and limit.
void step_walk(Walk& s, const NativePlayback& p, float advance, std::int64_t limit) noexcept {
  if (!s.active) return;
  const float frames = static_cast<float>(p.frames);
  if (p.cycle()) {
    float v = tz_add(s.phase, advance);
    // One subtraction is enough only while the advance is below the frame count. Cycles return
    // here, so neither the counter nor the limit ever stops them.
    if (v >= frames) v = tz_add(v, -static_cast<double>(frames));
    s.phase = s.shown = v;
    return;
  }
  s.counter += 1;
  // The tick after the limit ends the walk; later steps return at the top and leave the state
  // frozen.
  if (s.counter > limit) {
    s.active = false;
    if (s.final_phase >= 0.0f) s.phase = s.final_phase;
    return;
  }
  float v = tz_add(s.phase, advance);
  if (s.counter == limit && s.final_phase >= 0.0f) v = s.final_phase;
  const float last = last_frame(p);
  // Running past the last frame uses up the remaining ticks, so the next step ends the walk even
  // if the limit was further off.
  if (v > last) s.counter = limit;
  s.phase = s.shown = kovo_base::clamp_number(v, 0.0f, last);
}

// The state before tick 0.
Walk initial_walk(const NativePlayback& p, float advance, std::int64_t limit) noexcept {
  // Such a track starts moving at tick 0 instead of sitting through the blend.
  const bool h = p.first_in_slot || p.held();
  const float n = static_cast<float>(p.frames);
  const float last = last_frame(p);
  Walk s;
  s.final_phase = last;
  if (p.cycle() && h) {
    // A cycle that starts at once has already taken one advance before tick 0.
    float v = tz(advance);
    if (v >= n) v = tz_add(v, -static_cast<double>(n));
    s.phase = v;
  } else if (h) {
    if (limit == 0) {
      s.phase = last;
      s.active = false;
    } else if (advance < 1.0f) {
      s.phase = 0.0f;
    } else {
      // A fast clip has its first tick counted already: an advance of 2.5 starts at phase 1.5 with
      // counter 1. With a limit of 1 it goes straight to the last frame.
      const float g = limit == 1 ? last : tz(static_cast<double>(advance) - 1.0);
      if (g > last) {
        s.phase = last;
        s.counter = limit;
      } else {
        s.phase = kovo_base::max_number(g, 0.0f);
        s.counter = 1;
      }
    }
  } else if (p.cycle()) {
    s.phase = 0.0f;
  } else {
    s.phase = start_of_last(p);
  }
  // This must come after the general cases, because it overrides the phase and end they chose. The
  // counter they set is kept.
  if (p.first_in_slot && !p.cycle()) {
    if (p.start_fraction() != 0) s.phase = start_of_frames(p);
    s.final_phase = end_limited_last(p);
  }
  s.shown = s.phase;
  return s;
}

// Tick i of phase_at's walk.
void tick_walk(Walk& s, const NativePlayback& p, std::int64_t i, float advance, std::int64_t limit) noexcept {
  if (p.first_in_slot) return step_walk(s, p, advance, limit);
  // On the seventh tick the start and end fractions take over, before that tick's step. The test
  // precedes the held one because held one-shot clips make this switch too.
  if (i == 6 && !p.cycle()) {
    if (p.start_fraction() != 0) s.phase = start_of_frames(p);
    s.final_phase = end_limited_last(p);
    return step_walk(s, p, advance, limit);
  }
  if (p.held()) return step_walk(s, p, advance, limit);
  // Ticks 0 to 4 belong to the blend and change nothing; tick 5 restarts the clip from its
  // beginning and takes the first real step.
  if (i <= 4) return;
  if (i == 5) {
    s.counter = 0;
    s.phase = p.cycle() ? 0.0f : start_of_last(p);
  }
  step_walk(s, p, advance, limit);
}

float toward(float from, float to, float f, bool cycle, float n) {
  float v;
  if (cycle && from > to) {
    // Interpolates forward through the wrap instead of backward through the clip. For 30 frames,
    // from 29 to 1 at f = 0.5 gives (1 + 30 - 29) x 0.5 + 29 = 30, which wraps to 0.
    v = kovo_base::math::fmod((to + n - from) * f + from, n);
  } else {
    v = from + (to - from) * f;
    if (cycle) {
      v = kovo_base::math::fmod(v, n);
      if (v < 0.0f) v += n;
    }
  }
  return v;
}

}  // namespace

float NativePlayback::step() const noexcept { return 1.0f / rate_divisor(*this); }

PlaybackPhase NativePlayback::phase_at(std::uint32_t ticks, float elapsed) const {
  const float advance = step();
  const std::int64_t limit = limit_of(*this, ticks);
  // The upper bound also caps the work, since each call replays the walk from tick 0.
  elapsed = kovo_base::min_number(kovo_base::max_number(elapsed, 0.0f), 10000.0f);
  const std::int64_t whole = static_cast<std::int64_t>(std::floor(elapsed));

  Walk s = initial_walk(*this, advance, limit);
  for (std::int64_t i = 0; i < whole; ++i) tick_walk(s, *this, i, advance, limit);

  PlaybackPhase out{s.phase, s.shown, cycle(), !(first_in_slot || held()) && whole < 6};
  const float f = elapsed - static_cast<float>(whole);
  if (whole <= 9999 && f != 0.0f) {
    // A copy takes the next tick, so the fraction blends between two whole ticks. At elapsed 7.25,
    // ticks 0 to 6 have run and the result lies a quarter of the way to the state after tick 7.
    Walk next = s;
    tick_walk(next, *this, whole, advance, limit);
    const float n = static_cast<float>(frames);
    out.phase = toward(s.phase, next.phase, f, cycle(), n);
    out.shown = toward(s.shown, next.shown, f, cycle(), n);
  }
  return out;
}

// --- Clocks -----------------------------------------------------------------------------------

void NativeClock::actor_update(const ActorTrack& track) {
  if (!track.native) throw kovo_base::Panic("resolved clock track");
  const NativePlayback& p = *track.native;
  float source = phase;
  if (blend != 0) {
    // A new blend starts at 1, so five calls only count and the sixth reaches 7. That call swaps
    // in the incoming track and falls through to take its first step, as tick 5 does in tick_walk.
    blend = static_cast<std::uint8_t>(blend + 1);
    duration_counter = blend;
    if (blend < 7) return;
    blend = 0;
    current_track = incoming_track;
    rate = next_rate;
    source = next_phase;
    duration_counter = p.cycle() ? -1 : 0;
  }
  const std::int64_t limit = limit_of(p, track.ticks);
  if (!active) {
    phase = source;
    return;
  }
  const float frames = static_cast<float>(p.frames);
  if (p.cycle()) {
    float v = tz_add(source, rate);
    if (v >= frames) v = tz_add(v, -static_cast<double>(frames));
    phase = shown = v;
    return;
  }
  // Counting in 64 bits keeps the increment from overflowing; the unclamped value is the one
  // compared with the limit.
  const std::int64_t counter = static_cast<std::int64_t>(duration_counter) + 1;
  duration_counter = static_cast<std::int32_t>(std::clamp<std::int64_t>(counter, INT32_MIN, INT32_MAX));
  if (counter > limit) {
    active = false;
    phase = final_phase >= 0.0f ? final_phase : source;
    return;
  }
  float v = tz_add(source, rate);
  if (counter == limit && final_phase >= 0.0f) v = final_phase;
  const float last = last_frame(p);
  if (v > last) duration_counter = static_cast<std::int32_t>(std::min<std::int64_t>(limit, INT32_MAX));
  phase = shown = kovo_base::clamp_number(v, 0.0f, last);
}

bool NativeClock::valid() const noexcept {
  const auto phase_ok = [](float v) { return std::isfinite(v) && v >= 0.0f && v <= 2048.0f; };
  const auto rate_ok = [](float v) { return std::isfinite(v) && v > 0.0f && v <= 2048.0f; };
  const auto point_ok = [](const std::array<float, 3>& p) {
    return std::all_of(p.begin(), p.end(),
                       [](float v) { return std::isfinite(v) && std::fabs(v) <= 1'000'000.0f; });
  };
  // The bounds follow the update rules: blend never rests at 7, delay starts at 7, cycles begin
  // with a counter of -1, and a final phase of -1 means no forced end.
  return incoming_track < 1024 && current_track < 1024 && manager_tick <= 10000 && blend <= 6 && delay <= 7 &&
         duration_counter >= -1 && duration_counter <= 10001 && phase_ok(phase) && phase_ok(shown) &&
         phase_ok(next_phase) && rate_ok(rate) && rate_ok(next_rate) && std::isfinite(final_phase) &&
         final_phase >= -1.0f && final_phase <= 2048.0f && point_ok(position) && point_ok(last_position);
}

std::optional<float> NativeMotion::step(float distance) const noexcept {
  if (height != 0.0f || frame < 1 || disabled) return std::nullopt;
  const float dx = tz(static_cast<double>(position[0]) - last_position[0]);
  const float dz = tz(static_cast<double>(position[2]) - last_position[2]);
  const float l = tz_add(tz(static_cast<double>(dx) * dx), tz(static_cast<double>(dz) * dz));
  // No value means the caller keeps the rate it has, so a role standing still goes on at its
  // earlier pace.
  if (l == 0.0f) return std::nullopt;
  // The rate is proportional to ground covered. A move of 3 and 4 gives l = 25; with distance 10
  // and scale 1 the stride is 10 / 5 = 2 and the rate 0.5.
  const float stride = tz(static_cast<double>(scale) * (distance / std::sqrt(l)));
  const float rate = 1.0f / stride;
  if (!std::isfinite(rate)) return std::nullopt;
  return rate;
}

// --- The sequence's clocks --------------------------------------------------------------------

void Sequence::update_native_clocks(const SequencePlan& plan, std::span<const float> scales) {
  const Poses pose = plan.pose_with_animation(false, static_cast<float>(frame));
  for (std::size_t role = 0; role < kRoleCount; ++role) {
    std::optional<std::size_t> found;
    for (std::size_t k = 0; k < plan.actors.size(); ++k) {
      // The last matching track in plan order wins, not the one with the latest start.
      if (plan.actors[k].role == role && plan.actors[k].start <= frame) found = k;
    }
    if (!found) continue;
    const ActorTrack& track = plan.actors[*found];
    std::optional<NativeClock>& slot = clocks[role];
    if (!track.native) {
      slot.reset();
      continue;
    }
    if (!pose[role]) continue;
    const NativePlayback& p = *track.native;
    const std::array<float, 3> here{pose[role]->x, pose[role]->y, pose[role]->z};

    // A clock moves at most once per frame here, so a repeated call on the same frame does not
    // advance it again.
    if (slot && slot->manager_tick == frame) continue;
    // Copied before the slot is overwritten, because a new clock takes its blend source and
    // previous position from it.
    const std::optional<NativeClock> old = slot;
    const bool kept = slot && slot->incoming_track == *found;
    if (kept) {
      NativeClock& c = *slot;
      if (c.delay != 0) {
        // The seventh kept update brings this to 0 and applies the fractions before actor_update
        // steps, matching tick 6 of tick_walk.
        c.delay = static_cast<std::uint8_t>(c.delay - 1);
        if (c.delay == 0) {
          if (p.start_fraction() != 0) c.phase = start_of_frames(p);
          c.final_phase = end_limited_last(p);
        }
      }
    } else {
      const float r = rate_divisor(p);
      const bool continuing = old.has_value() && !(p.first_in_slot || p.held());
      NativeClock c;
      c.incoming_track = static_cast<std::uint16_t>(*found);
      if (continuing) {
        c.phase = old->phase;
        if (old->current_track < plan.actors.size() && plan.actors[old->current_track].native) {
          // The old phase is capped to the last frame of the track it belongs to, which may differ
          // from the incoming one.
          c.phase = kovo_base::min_number(c.phase, last_frame(*plan.actors[old->current_track].native));
        }
        c.shown = old->shown;
        c.current_track = old->current_track;
      } else {
        const PlaybackPhase start = p.phase_at(track.ticks, 0.0f);
        c.phase = start.phase;
        c.shown = start.shown;
        c.current_track = c.incoming_track;
      }
      c.final_phase = p.first_in_slot && !p.cycle() ? end_limited_last(p) : last_frame(p);
      c.rate = continuing ? 1.0f / 6.0f : 1.0f / r;
      c.next_rate = 1.0f / r;
      c.next_phase = p.cycle() ? 0.0f : start_of_last(p);
      if (p.cycle())
        c.duration_counter = continuing ? 1 : -1;
      else
        c.duration_counter = (1.0f / r >= 1.0f || continuing) ? 1 : 0;
      c.blend = continuing ? 1 : 0;
      c.delay = !p.cycle() && !p.first_in_slot ? 7 : 0;
      c.active = true;
      slot = c;
    }

    NativeClock& c = *slot;
    // A first clock has no earlier position, so it uses the present one; the movement is then zero
    // and the rate stays as set.
    c.last_position = old ? old->position : here;
    c.position = here;
    c.manager_tick = frame;
    const std::optional<float>& distance = team == 0 ? p.linked_loop_distance : p.loop_distance;
    if (p.cycle() && distance) {
      float scale = 1.0f;
      if (actors[role] && *actors[role] < scales.size()) scale = scales[*actors[role]];
      const NativeMotion motion{c.position, c.last_position, pose[role]->y, scale, frame, c.blend != 0};
      if (const auto rate = motion.step(*distance)) c.rate = c.next_rate = *rate;
    }
    // A clock created this frame shows its starting state and takes its first step on the next
    // one.
    if (kept) c.actor_update(track);
  }
}

void Sequence::resume_native_actors(const SequencePlan& plan) {
  for (std::optional<NativeClock>& c : clocks) {
    // Steps the clocks without touching manager_tick or delay, so pose_frame does not move.
    if (c && c->incoming_track < plan.actors.size()) c->actor_update(plan.actors[c->incoming_track]);
  }
}

std::uint32_t Sequence::pose_frame() const noexcept {
  std::optional<std::uint32_t> latest;
  for (const std::optional<NativeClock>& c : clocks) {
    // The newest clock tick decides the frame that poses are read at; the sequence's own frame
    // serves only when no clock exists.
    if (c && (!latest || c->manager_tick > *latest)) latest = c->manager_tick;
  }
  return latest.value_or(frame);
}

}  // namespace kovo_sim::brevanto

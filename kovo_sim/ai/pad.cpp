// Steering a Brain's virtual pad, and turning the pad into the player's input.
#include "kovo_sim/ai/pad.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/core/angle.hpp"

#include <fmt/format.h>

namespace kovo_sim::ai {

namespace {

using angle::cos1024;

// Avoidance weights by distance ahead (row 0 nearest) and side offset (column 0 farthest to the
// negative side). Row 0 is not symmetric in the console's table.
constexpr std::int32_t kWeights[8][8]{
    {-16, -33, -67, -79, 80, 68, 34, 17}, {-16, -33, -67, -67, 80, 80, 34, 17},
    {-13, -27, -56, -56, 57, 57, 28, 14}, {-13, -25, -50, -50, 51, 51, 26, 14},
    {-10, -22, -45, -45, 46, 46, 23, 11}, {-10, -19, -39, -39, 40, 40, 20, 11},
    {-8, -16, -33, -33, 34, 34, 17, 9},   {-8, -8, -16, -16, 17, 17, 9, 9},
};
// How near a target counts as reached, by speed class.
constexpr std::array<float, 4> kNear{0.5f, 1.0f, 1.5f, 2.0f};

// Panics outside 0..3 rather than clamping, so callers with a stored class must bring it into
// range first.
std::int32_t magnitude_of(std::int32_t speed_class) {
  if (speed_class < 0 || speed_class > 3) {
    throw kovo_base::Panic(fmt::format("speed class {} out of range", speed_class));
  }
  return pad::kSpeeds[static_cast<std::size_t>(speed_class)];
}

float distance(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

// A pad stick byte: trunc(clamp(nearest(127 x clamp(c, -1, 1)), -128, 127)).
std::uint8_t stick_byte(float c) {
  // Halves round away from zero, so 0.5 gives 63.5 and then 64. Full deflection is 127 or -127;
  // -128 is never produced.
  const float v = kovo_base::round_half_away(127.0f * kovo_base::clamp_number(c, -1.0f, 1.0f));
  return static_cast<std::uint8_t>(
      kovo_base::sat_cast<std::int8_t>(kovo_base::clamp_number(v, -128.0f, 127.0f)));
}

// x goes in the low byte and z in the high one. The bytes are unsigned, so a negative x cannot
// spill into z: {1, -1} gives 0x817F.
std::uint16_t stick_word(Point d) {
  return static_cast<std::uint16_t>(stick_byte(d[0]) | (stick_byte(d[1]) << 8));
}

}  // namespace

// --- Steering ------------------------------------------------------------------------------------------

void Brain::shift_history(std::int32_t newest) {
  // Copies from the oldest end, so that no entry is overwritten before it has moved on.
  for (std::size_t k = motion.history.size() - 1; k > 0; --k) motion.history[k] = motion.history[k - 1];
  motion.history[0] = newest;
}

// Works in stages: settle the speed class, bend the heading round nearby players, then keep or
// take it directly near a target, or else hold it inside the court and smooth it. The early
// returns skip all later stages.
void Brain::steer(Ctx& ctx, std::size_t p, std::int32_t heading, std::int32_t speed_class, std::int32_t mode,
                  std::optional<Point> target) {
  const std::int32_t h = motion.history[0];
  const auto t = static_cast<std::int64_t>(ctx.tick);
  if (mode == 2 && ctx.up_court(p) > 35.0f) mode = 1;

  // Speed hysteresis: a raise waits ten ticks after the last lowering.
  magnitude_of(speed_class);
  // The bare call above is there for its range check: a negative class would turn into a huge
  // unsigned one here and count as a raise.
  const auto wanted = static_cast<std::uint32_t>(speed_class);
  std::uint32_t used = wanted;
  if (wanted > motion.speed) {
    // Subtracts unsigned so that extreme tick values wrap instead of overflowing. After a lowering
    // at tick 100, a raise is refused up to tick 109 and taken from 110.
    const auto since = static_cast<std::int64_t>(static_cast<std::uint64_t>(t) -
                                                 static_cast<std::uint64_t>(motion.speed_since));
    if (since > 9) {
      motion.speed = wanted;
    } else {
      used = motion.speed;
    }
  } else if (wanted < motion.speed) {
    motion.speed = wanted;
    motion.speed_since = t;
  }
  const std::int32_t magnitude = magnitude_of(static_cast<std::int32_t>(used));
  // Standing still leaves the angle and the history alone, so the next move is still smoothed
  // against the last heading.
  if (used == 0) {
    pad.magnitude = 0;
    return;
  }

  std::int32_t v = heading & 1023;
  const Point at = ctx.position(p);
  // Without a target the distance reads as 100, far enough for mode 2 to use its full avoidance
  // factor.
  const float j = target ? distance(at, *target) : 100.0f;

  if ((mode == 1 || mode == 2) && used >= 2 && !(target && j < 2.0f)) {
    const float q = mode == 1 ? 16.0f : 18.0f;
    // s and r are the sine and cosine of the heading. Headings run from the target to the player,
    // so he moves along (-s, -r), which is why `ahead` negates the dot product.
    const float s = cos1024(static_cast<std::uint32_t>(v + 768) & 1023);
    const float r = cos1024(static_cast<std::uint32_t>(v));
    std::int32_t sum = 0;
    std::int32_t count = 0;
    bool near = false;
    const Players others = ctx.by_distance(p);
    for (std::size_t k = 0; k < others.size() && k < 5; ++k) {
      const std::size_t o = others[k];
      const float d = ctx.between(p, o);
      // Stopping here instead of skipping relies on the list running from nearest to farthest.
      if (d >= q || count >= 2) break;
      const Point there = ctx.position(o);
      const float dx = there[0] - at[0];
      const float dz = there[1] - at[1];
      const float ahead = -0.5f - (s * dx + r * dz);
      const float side = dx * r - dz * s;
      if (!(ahead > 0.0f && ahead < q && side > -q / 2.0f && side < q / 2.0f)) continue;
      // The area ahead is cut into 8 by 8 cells, 2 ft wide in mode 1. A player 4 ft ahead and 2 ft
      // to the positive side falls in row 2, column 5, and weighs 57. The cap at 7 covers a
      // quotient that rounds up to 8.
      const auto row = std::min<std::int32_t>(kovo_base::sat_cast<std::int32_t>(ahead / (q / 8.0f)), 7);
      const auto col =
          std::min<std::int32_t>(kovo_base::sat_cast<std::int32_t>((side + q / 2.0f) / (q / 8.0f)), 7);
      std::int32_t w = kWeights[row][col];
      if (count == 1) {
        // A second blocker weighs a quarter, on the side the first one already pushes.
        const std::int32_t quarter = std::abs(w) / 4;
        // The second weight's own sign is dropped, so blockers on both sides cannot cancel out: 57
        // followed by -50 gives 57 + 12 = 69.
        w = sum < 0 ? -quarter : quarter;
      }
      // A team-mate pushes half as hard and does not set `near`, so he alone never brings in the
      // stronger mode 2 turn.
      if (ctx.team(o) == ctx.team(p)) {
        sum += w / 2;
        count += 1;
      } else {
        // `near` needs an opponent who is the first blocker counted or stands within 4 ft. Either
        // way a second blocker ends the search.
        if (d <= 4.0f || count == 0) {
          count += 1;
          near = true;
        } else {
          count = 2;
        }
        sum += w;
      }
    }
    if (mode == 2 && near && j > 2.0f) {
      // The percentage grows from 150 at 2 ft from the target to 300 at 25 ft. A sum of 57 at 30
      // ft turns him 171 units; a sum of 90 would give 270 and is held to a quarter turn.
      const std::int32_t k =
          j > 25.0f ? 300 : kovo_base::sat_cast<std::int32_t>((j - 2.0f) * 150.0f / 23.0f + 150.0f);
      v += std::clamp(k * sum / 100, -256, 256);
    } else {
      v += sum;
    }
  }

  if (target) {
    const std::int32_t e = court::wrap(v - h);
    // A change of under 6 units, about 2 degrees, keeps the old heading so the stick does not
    // jitter.
    if (std::abs(e) < 6) {
      shift_history(h);
      pad.angle = static_cast<std::uint32_t>(h);
      pad.magnitude = magnitude;
      return;
    }
    // This close, the turn limit could make him circle the point, so the new heading is taken
    // whole.
    if (kNear[used] > j) {
      v &= 1023;
      shift_history(v);
      pad.angle = static_cast<std::uint32_t>(v);
      pad.magnitude = magnitude;
      return;
    }
  }

  // Court edges while the ball is in play: never steer out over an end line or a side line.
  if (ctx.game.phase >= 2 && ctx.game.phase <= 5) {
    const float x = at[0];
    const float z = at[1];
    // Headings above 512 move toward positive x. They are turned along the end line to the nearer
    // of 512 and 0: 700 becomes 512, 900 becomes 0.
    if (x >= 40.5f && v > 512) {
      v = v < 769 ? 512 : 0;
    } else if (v <= 511 && x <= -40.5f) {
      v = v >= 257 ? 512 : 0;
    }
    // Runs on the result of the x test, which matters in a corner: at x 41, z 25, a heading of 600
    // first becomes 512 and then 256, back into the court.
    if (z >= 25.0f && v >= 257 && v <= 767) {
      v = v >= 513 ? 768 : 256;
    } else if (z <= -25.0f) {
      v = std::clamp(v, 256, 768);
    }
  }

  smooth(v, h, mode);
  pad.magnitude = magnitude;
}

// Sends the heading to the pad and the history, limiting how fast it turns from h and refusing to
// swing back and forth.
void Brain::smooth(std::int32_t v, std::int32_t h, std::int32_t mode) {
  const std::int32_t f = court::wrap(v - h);
  if (f != 0) {
    // An opposite turn among the recent steps holds the heading for this tick.
    const std::size_t window = mode == 2 ? 12 : 7;
    // Compares neighbouring entries, 11 pairs in mode 2 and 6 otherwise; a window above 12 would
    // read past the history.
    for (std::size_t k = 1; k < window; ++k) {
      const std::int32_t d = court::wrap(motion.history[k - 1] - motion.history[k]);
      if (d != 0 && (d > 0) != (f > 0)) {
        // Recording the held heading pushes the opposite turn toward the end of the window, so the
        // hold runs out by itself.
        shift_history(h & 1023);
        pad.angle = static_cast<std::uint32_t>(h & 1023);
        return;
      }
    }
    // Turns of 15 to 198 units are cut to 14 a tick, while smaller and larger ones pass whole.
    // Adding 1010 is subtracting 14 modulo 1024: from 100 toward 20 gives 1110, masked to 86.
    if (std::abs(f) >= 15 && std::abs(f) <= 198) v = f > 0 ? h + 14 : h + 1010;
  }
  shift_history(v & 1023);
  pad.angle = static_cast<std::uint32_t>(v & 1023);
}

void Brain::move_to(Ctx& ctx, std::size_t p, Point point, std::int32_t speed_class, std::int32_t mode) {
  const Point at = ctx.position(p);
  // Passing the point as the target as well lets `steer` drop avoidance and smoothing on arrival.
  steer(ctx, p, court::heading_of(at[0] - point[0], at[1] - point[1]), speed_class, mode, point);
}

void Brain::face_point(const Ctx& ctx, std::size_t p, Point point, std::int32_t speed_class,
                       std::int32_t tolerance) {
  const Point at = ctx.position(p);
  const std::int32_t h = court::heading_of(at[0] - point[0], at[1] - point[1]);
  // Already facing closely enough leaves the pad as it was. A tolerance of 0 never returns here,
  // so the stick is always turned.
  if (std::abs(court::wrap(h - ctx.facing_heading(p))) < tolerance) return;
  // Filling the whole history erases past turns, so the next `steer` finds no opposite turn to
  // hold against.
  motion.history.fill(h);
  pad.magnitude = magnitude_of(speed_class);
  pad.angle = static_cast<std::uint32_t>(h);
}

void Brain::face(std::int32_t heading, std::int32_t speed_class) {
  motion.history.fill(heading & 1023);
  pad.angle = static_cast<std::uint32_t>(heading & 1023);
  pad.magnitude = magnitude_of(speed_class);
}

void Brain::stop(std::int32_t facing, std::int64_t tick) {
  pad.magnitude = 0;
  motion.history.fill(facing);
  motion.speed = 0;
  // Backdating by ten ticks lets the next `steer` raise the speed at once, even on this same tick.
  motion.speed_since = static_cast<std::int64_t>(static_cast<std::uint64_t>(tick) - 10);
}

void Brain::stop(const Ctx& ctx, std::size_t p) {
  stop(ctx.facing_heading(p), static_cast<std::int64_t>(ctx.tick));
}

void Brain::sprint(const Ctx& ctx, std::size_t p) {
  if (!ctx.coaches[ctx.team(p)].no_turbo) pad.buttons |= 0x2000;
}

// --- The pad as an input -------------------------------------------------------------------------------

input::Input pad::to_input(const Ctx& ctx, std::size_t p, const Pad& pad) {
  input::Input in;
  if (pad.magnitude > 0) {
    const Point d = court::direction(static_cast<std::int32_t>(pad.angle));
    // Class 1, magnitude 38, gives about 0.59 of full deflection; anything above 64 counts as
    // full.
    const float k = static_cast<float>(std::min(pad.magnitude, 64)) / 64.0f;
    in.move_word = stick_word({d[0] * k, d[1] * k});
  }

  const std::uint32_t b = pad.buttons;
  std::uint16_t out = 0;
  const std::uint32_t modifiers = b & 0x3C000;
  const int held = std::popcount(modifiers);
  if (b & 0x4000) out |= 0x0010;
  if (b & 0x8000) out |= 0x0020;
  if (b & 0x10000) out |= 0x0040;
  if (b & 0x20000) out |= 0x0080;
  // Turbo shares its output bit with the 0x8000 modifier, so it is left out whenever a modifier is
  // held and cannot change the chord.
  if ((b & 0x2000) && modifiers == 0) out |= 0x0020;
  if ((b & 0x40000) && held <= 1) out |= 0x0030;
  if (b & 0x80) out |= 0x0001;
  // The throw-in press passes as the pass button does; the stick stays as it is.
  if (b & (0x1 | 0x100)) out |= 0x0002;
  if (b & (0x10 | 0x200 | 0x800000)) out |= 0x0004;
  if (b & (0x1000 | 0x100000)) out |= 0x0008;
  if (b & 0x800) out |= 0x0100;
  if (b & 0x2000000) out |= 0x0200;
  if (b & 0x1000000) out |= 0x0800;
  // These two replace the modifier bits, so they must come after the lines that set them. If both
  // are pressed, the second wins.
  if (b & 0x8000000) out = static_cast<std::uint16_t>((out & ~0x04F0) | 0x0400);
  if (b & 0x10000000) out = static_cast<std::uint16_t>((out & ~0x04F0) | 0x0420);
  if (b & 0x4000000) out |= 0x1000;
  if (b & 0x400000) out |= 0x2000;
  in.buttons = out;

  // An aimed pass turns a full stick toward its target.
  if ((b & 0x100) && pad.aim_at >= 0 && static_cast<std::size_t>(pad.aim_at) != p &&
      static_cast<std::size_t>(pad.aim_at) < ctx.players()) {
    // Overrides the steered stick, even a centred one. A target that is negative, out of range or
    // the player himself leaves the steering in place.
    const Point at = ctx.position(p);
    const Point to = ctx.position(static_cast<std::size_t>(pad.aim_at));
    in.move_word = stick_word(court::direction(court::heading_of(at[0] - to[0], at[1] - to[1])));
  }
  return in;
}

input::Input input() {
  input::Input in;
  in.buttons = input::button::kComputer;
  return in;
}

}  // namespace kovo_sim::ai

/*
 * Times, poses, chooses and aims block jumps. A script row is a chain of segments, and lead-in,
 * take-off, length and frame are recomputed from that chain and the jump's own fields on each call
 * instead of being stored. Choosing turns a situation into a kind, and the kind into candidate
 * rows. Aiming feeds one search with either a ballistic target, which may be built from the ball's
 * holder, or a forecast path, and gets back a launch velocity and a meeting tick.
 */
#include "kovo_sim/body/block.hpp"

#include <algorithm>
#include <cmath>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/rebound.hpp"
#include "kovo_sim/core/angle.hpp"

#include <fmt/format.h>

namespace kovo_sim::body::block {

namespace {

constexpr JumpSegment seg(std::uint8_t kind, std::int8_t value, std::uint8_t end) {
  return {kind, value, end};
}

// first segment; further segments; native script; clips by branch; lead-in by branch; initial
// frame; resync frame; flag.
const std::array<BlockScript, 15> kScripts{{
    {seg(0, 3, 2), {seg(1, 0, 13), seg(2, 0, 19)}, 2, 0x441A7D, {440, 441}, {4, 4}, 0, 13, 0},
    {seg(0, 2, 1), {seg(1, 0, 13), seg(2, 0, 19)}, 2, 0x441B29, {442, 443}, {4, 4}, 0, 13, 0},
    {seg(0, 6, 4), {seg(1, 0, 10), seg(2, 0, 22)}, 2, 0x441BD5, {437, 437}, {4, 4}, 0, 10, 0},
    {seg(0, 3, 2), {seg(1, 0, 9), seg(2, 0, 23)}, 2, 0x441C58, {438, 439}, {4, 4}, 0, 9, 0},
    {seg(0, 3, 2), {seg(1, 0, 10), seg(2, 0, 24)}, 2, 0x441D04, {444, 445}, {4, 4}, 0, 10, 0},
    {seg(0, 4, 4),
     {seg(1, -10, 16), seg(0, 16, 32), seg(2, 0, 41)},
     3,
     0x441DB0,
     {446, 447},
     {4, 4},
     0,
     26,
     0},
    {seg(0, 5, 4), {seg(1, 0, 15), seg(2, 0, 20)}, 2, 0x441E60, {457, 456}, {4, 4}, 0, 15, 0},
    {seg(0, 4, 5), {seg(1, 0, 12), seg(0, 8, 14), seg(2, 0, 21)}, 3, 0x44206C, {453, 452}, {4, 4}, 0, 12, 0},
    {seg(0, 4, 4), {seg(1, -4, 9), seg(0, 8, 13), seg(2, 0, 23)}, 3, 0x44211C, {455, 454}, {4, 4}, 0, 11, 0},
    {seg(0, 5, 5), {seg(1, 0, 13), seg(2, 0, 23)}, 2, 0x4421CC, {463, 462}, {4, 4}, 0, 13, 0},
    {seg(0, 5, 5), {seg(0, 20, 15), seg(2, 0, 25)}, 2, 0x442273, {460, 461}, {4, 4}, 1, 15, 1},
    {seg(0, 5, 5),
     {seg(0, 20, 11), seg(0, 10, 15), seg(2, 0, 23)},
     3,
     0x4422FA,
     {465, 464},
     {4, 4},
     1,
     11,
     1},
    {seg(0, 4, 4), {seg(1, -3, 12), seg(0, 9, 18), seg(2, 0, 24)}, 3, 0x44239B, {459, 458}, {4, 6}, 0, 14, 0},
    {seg(0, 6, 5), {seg(1, -4, 11), seg(0, 8, 15), seg(2, 0, 24)}, 3, 0x441F0C, {449, 448}, {4, 4}, 0, 13, 0},
    {seg(0, 4, 5), {seg(1, -4, 12), seg(0, 8, 16), seg(2, 0, 24)}, 3, 0x441FBC, {451, 450}, {4, 4}, 2, 14, 0},
}};

}  // namespace

const BlockScript& script(std::uint8_t script) {
  if (script >= kScripts.size()) {
    throw kovo_base::Panic(fmt::format("block jump script {} out of range (15 rows)", script));
  }
  return kScripts[script];
}

std::uint16_t lead_in(const Jump& jump) { return script(jump.script).start[jump.branch ? 1 : 0]; }

std::uint16_t takeoff(const Jump& jump) {
  const BlockScript& row = script(jump.script);
  const std::uint16_t start = row.start[jump.branch ? 1 : 0];
  // In this table the first segment of each row has a fixed length, so take-off is the lead-in
  // plus that value: 4 + 3 = tick 7 for row 0.
  return row.first.kind == 0 ? static_cast<std::uint16_t>(start + static_cast<std::uint8_t>(row.first.value))
                             : start;
}

namespace {

// How long a segment of `jump` beginning at tick `e` lasts.
std::uint16_t duration(const Jump& jump, const JumpSegment& s, std::uint16_t e, std::uint16_t takeoff_tick) {
  // Kind 0 lasts its value, kind 1 the value plus `meet`, and any other kind the airtime left
  // since take-off. The last two get at least one tick, which keeps frame() from dividing by zero.
  // Row 7 with meet 6 and airtime 20 runs 6, 8 and then 20 - 14 = 6 ticks, ending 20 ticks after
  // take-off.
  if (s.kind == 0) return static_cast<std::uint8_t>(s.value);
  if (s.kind == 1) return static_cast<std::uint16_t>(std::max<std::int32_t>(s.value + jump.meet, 1));
  const std::int32_t flown_before = std::max<std::int32_t>(e - takeoff_tick, 0);
  const std::int32_t rest = std::max<std::int32_t>(jump.airtime - flown_before, 0);
  return static_cast<std::uint16_t>(std::max<std::int32_t>(rest, 1));
}

// Calls `visit(segment)` for the first segment and then the further ones, stopping when it says so.
template <class Visit>
void each_segment(const BlockScript& row, Visit&& visit) {
  if (!visit(row.first)) return;
  for (std::uint8_t k = 0; k < row.further_count; ++k)
    if (!visit(row.further[k])) return;
}

}  // namespace

std::uint32_t length(const Jump& jump) {
  const BlockScript& row = script(jump.script);
  const std::uint16_t t = takeoff(jump);
  std::uint16_t e = lead_in(jump);
  each_segment(row, [&](const JumpSegment& s) {
    e = static_cast<std::uint16_t>(e + duration(jump, s, e, t));
    return true;
  });
  return e;
}

float Jump::frame() const {
  const BlockScript& row = block::script(script);
  const std::uint16_t s = lead_in(*this);
  const std::uint16_t t = takeoff(*this);
  if (tick < s) return static_cast<float>(row.initial_frame);
  float prev = static_cast<float>(row.initial_frame);
  std::uint16_t e = s;
  std::optional<float> found;
  each_segment(row, [&](const JumpSegment& seg) {
    // Until `up` is set, no segment from take-off on may play, so a late take-off holds the last
    // frame reached before it.
    if (!up && e >= t) return false;
    const std::uint16_t u = duration(*this, seg, e, t);
    if (std::uint32_t{tick} < std::uint32_t{e} + u) {
      // The 1 makes a segment's last tick land on its end frame: row 0's first segment covers
      // ticks 4 to 6 from frame 0 to 2, giving 0.67, 1.33 and 2.
      const float along = static_cast<float>(std::int32_t{tick} - std::int32_t{e} + 1);
      found = prev + ((static_cast<float>(seg.end_frame) - prev) * along) / static_cast<float>(u);
      return false;
    }
    prev = static_cast<float>(seg.end_frame);
    e = static_cast<std::uint16_t>(e + u);
    return true;
  });
  return found.value_or(prev);
}

// True from take-off through the tick on which the whole-number frame first changes. Row 0 takes
// off at tick 7; with meet 22 its frames are 2 at tick 6, 2.5 at 7 and 3 at 8, so 7 and 8 give
// true and 9 false. Past frames are replayed on copies whose `up` follows the replayed tick, since
// the current flag would be wrong for the tick before take-off.
bool Jump::resyncing() const {
  const std::uint16_t t = takeoff(*this);
  if (!up || tick < t) return false;
  if (tick == t) return true;
  const auto whole_frame_at = [this, t](std::uint32_t k) {
    Jump at = *this;
    at.tick = static_cast<std::uint16_t>(k);
    at.up = k >= t;
    return kovo_base::sat_cast<std::int32_t>(at.frame());
  };
  // Frames are compared pairwise from the take-off tick, each against the tick before it.
  for (std::uint32_t k = t; k < tick; ++k)
    if (whole_frame_at(k) != whole_frame_at(k - 1)) return false;
  return true;
}

std::optional<pose::WorldPose> Jump::pose(const pose::Poses& poses, const pose::Scales& scales,
                                          const pose::Placement& at) const {
  const BlockScript& row = block::script(script);
  const std::uint16_t clip = row.clips[branch ? 1 : 0];
  const float f = frame();
  const std::uint16_t s = lead_in(*this);
  // The lead-in fades from the clip the player was in, if there is one; over 4 ticks the weights
  // are 0.25, 0.5, 0.75 and 1.
  if (tick < s && from) {
    const float weight = static_cast<float>(tick + 1) / static_cast<float>(s);
    return poses.blend(pose::clip_arg(from->clip, from->frame, false), pose::clip_arg(clip, f, false), scales,
                       at, weight);
  }
  return poses.pose(pose::clip_arg(clip, f, false), scales, at);
}

// --- Ball-holder bits ---------------------------------------------------------------------------

std::uint32_t holder_bits(const steps::StepTables& tables, const player::Action& action) {
  if (action.get_if<player::Shooting>() != nullptr) return 0x0008;
  // Bit 0x0008 is shared with a plain shot, so a test of that bit alone catches both.
  if (action.get_if<player::Layup>() != nullptr) return 0x2008;
  if (const auto* dunk = action.get_if<player::Dunking>()) {
    if (dunk->layup) return 0x2008;  // the lay-up flag wins over a leap
    return leap::leaping(tables, action) ? 0x8000 : 0x0080;
  }
  return 0;
}

// --- Kind ---------------------------------------------------------------------------------------

namespace {

using Point = std::array<float, 2>;

float planar_distance(Point a, Point b) { return kovo_base::vec::distance(a, b); }

// The heading from `from` to `to`, 1024ths, low 10 bits.
std::int32_t heading(Point from, Point to) {
  return static_cast<std::int32_t>(angle::steps_of_direction(to[0] - from[0], to[1] - from[1]));
}

bool within(std::int32_t d, std::int32_t limit) { return d >= -limit && d <= limit; }

constexpr std::array<std::uint8_t, 1> kKind0{5};
constexpr std::array<std::uint8_t, 3> kKind1{3, 4, 6};
constexpr std::array<std::uint8_t, 3> kKind2{0, 1, 5};
constexpr std::array<std::uint8_t, 1> kKind3{5};
constexpr std::array<std::uint8_t, 3> kKind4{0, 1, 5};
constexpr std::array<std::uint8_t, 1> kKind5{5};
constexpr std::array<std::uint8_t, 2> kKind6{10, 11};
constexpr std::array<std::uint8_t, 3> kKind7{7, 12, 9};
constexpr std::array<std::uint8_t, 4> kKind8{0, 1, 5, 8};
constexpr std::array<std::uint8_t, 3> kKind9{0, 1, 5};
constexpr std::array<std::uint8_t, 1> kKind10{5};
constexpr std::array<std::uint8_t, 1> kKind11{2};
// Indexed by what kind() returns, while the entries are row numbers of kScripts: reordering the
// rows there means renumbering these lists. The spans own nothing and rely on the arrays above
// living as long as the program.
const std::array<std::span<const std::uint8_t>, 12> kCandidates{
    kKind0, kKind1, kKind2, kKind3, kKind4, kKind5, kKind6, kKind7, kKind8, kKind9, kKind10, kKind11};

}  // namespace

// One wrap brings the difference of two headings within half a turn: 600 becomes -424 and gives
// true, -600 becomes 424 and gives false. At the edges, 512 gives false and -512 true.
bool forecast_branch(std::int32_t difference) noexcept {
  std::int32_t d = difference;
  if (d >= 513) {
    d = kovo_base::wrapping_sub(d, 1024);
  } else if (d < -512) {
    d = kovo_base::wrapping_add(d, 1024);
  }
  return d <= 0;
}

std::span<const std::uint8_t> candidates(std::size_t kind) {
  if (kind >= kCandidates.size()) {
    throw kovo_base::Panic(fmt::format("block jump kind {} out of range (12 kinds)", kind));
  }
  return kCandidates[kind];
}

std::size_t kind(const BlockSituation& s) {
  const float jx = s.jumper[0];
  const float jz = s.jumper[1];
  const Point ball{s.ball[0], s.ball[2]};

  // Under the board.
  if (std::fabs(jx) > 37.0f && std::fabs(jz) <= 2.0f) return 11;
  if (std::fabs(jx) > 38.0f && std::fabs(jz) <= 10.0f) return 11;

  const float to_hoop = planar_distance(s.jumper, s.hoop);
  // Shifts the answer by one further down: kind 5 or 4, 3 or 2, 10 or 9.
  std::size_t b = 0;
  if (std::fabs(ball[0]) > 32.0f) {
    b = 0;
  } else if (to_hoop >= 15.0f) {
    b = 1;
  } else if (std::fabs(jx) > 36.0f) {
    b = 0;
  } else {
    const std::int32_t a = heading(ball, s.jumper);
    // The half turn that counts is mirrored by `side`; a heading of exactly 512 gives 1 either
    // way.
    b = (s.side > 0 ? a <= 512 : a >= 512) ? 1 : 0;
  }

  if (s.held != 0) {
    if ((s.bits & kMotion) == 0) return 0;
    if ((s.bits & kShotOrLayup) != 0) {
      return s.octant == 0 && planar_distance(s.jumper, s.holder) <= 5.0f ? 1 : 5 - b;
    }
    const std::int32_t hh = heading(s.hoop, s.holder);
    const std::int32_t hj = heading(s.hoop, s.jumper);
    // The jumper stands between hoop and holder: seen from the hoop the two lie within a quarter
    // turn of each other, and the holder is no nearer to it.
    if (within(angle::fold(hh - hj), 256) && planar_distance(s.holder, s.hoop) >= to_hoop) return 3 - b;
    return 5 - b;
  }

  // The ball will meet the backboard beside a good blocker.
  const auto positive = [](float v) { return v >= 0.0f; };
  if (std::fabs(jz) >= 1.0f && s.rating >= 80 && std::fabs(s.ahead[2]) >= 0.793225f + s.radius &&
      std::fabs(jx) <= 36.0f && std::fabs(jz) <= 3.0f && positive(s.ahead[2]) == positive(jz) &&
      (38.0f - jx) * static_cast<float>(s.dir) <= 6.0f) {
    // Offset from the ball's place in `ahead` to the nearest point of a face 6 ft wide and 11.5 to
    // 15 ft high, its plane set in by the ball's radius. Within 1 ft the kind is 6.
    const float ex = (38.0f - s.radius) * static_cast<float>(s.dir) - s.ahead[0];
    const float ey = kovo_base::clamp_number(s.ahead[1], 11.5f, 15.0f) - s.ahead[1];
    const float ez = kovo_base::clamp_number(s.ahead[2], -3.0f, 3.0f) - s.ahead[2];
    if (std::sqrt(ez * ez + (ey * ey + ex * ex)) <= 1.0f) return 6;
  }

  const std::int32_t a1 = heading(ball, s.jumper);
  const std::int32_t a2 = heading(s.hoop, s.jumper);
  if (to_hoop <= 10.0f && within(angle::fold(a2 - a1), 255) && s.live_shot) return 7;
  const std::int32_t a3 = heading(s.hoop, ball);
  const bool between = within(angle::fold(a3 - a2), 256) && planar_distance(ball, s.hoop) >= to_hoop;
  if (s.live_shot && between && to_hoop >= 10.0f) return 8;
  return 10 - b;
}

// --- Holder target ------------------------------------------------------------------------------

namespace {

// Radians of a 1024ths heading.
float radians(std::int32_t q) { return (static_cast<float>(q) * angle::kTwoPi) * 0.0009765625f; }

}  // namespace

BlockTarget holder_target(const HolderView& view, std::array<float, 2> jumper, std::array<float, 2> hoop,
                          float speed, float leap_speed) {
  using kovo_base::math::cos;
  using kovo_base::math::sin;
  BlockTarget out;
  const float v = (view.bits & kLeapingDunk) != 0 ? leap_speed : speed;
  const float w = 0.57f * v;
  const float rise = view.velocity[1];
  // A thrown body peaks at y + v * v / 2g, so 0.0225 is twice the 0.01125 that turns speeds into
  // ticks below, and the two must change together. aim() gets its gravity from the caller instead.
  const float apex = view.ball[1] + (rise * rise) / 0.0225f;
  const float lift3 = (view.lift * 1.2f) * 0.3f;
  const std::int32_t n = kovo_base::sat_cast<std::int32_t>(v / 0.01125f);
  const std::int32_t n1 = kovo_base::wrapping_add(n, 1);

  // The point 3 ft from the holder toward the hoop.
  const float phi = radians(heading(hoop, view.holder));
  const float offset_x = -(kovo_base::math::sin(phi) * 3.0f);
  const float offset_z = -(kovo_base::math::cos(phi) * 3.0f);

  if ((view.bits & kMotion) != 0) {
    out.drift_limit = w * 0.75f;
    if ((view.bits & kShotOrLayup) != 0) {
      out.lift = 0.0f;
      out.offset_x = offset_x;
      out.offset_z = offset_z;
      // Still on the floor, the holder gets a fixed target height and 20 ticks. A floor of 0
      // switches off the minimum height in search(), which acts only above 0.
      if (view.height == 0.0f) {
        out.horizon = 20;
        out.y = 14.0f;
        out.floor = 0.0f;
      } else {
        const std::int32_t t = kovo_base::sat_cast<std::int32_t>(rise / 0.01125f);
        // Ticks until the ball peaks, with a minimum so that a ball near or past its peak still
        // leaves some to search.
        out.horizon = std::max(t, (view.bits & kLayupBit) != 0 ? 15 : 3);
        out.y = (apex + lift3) + 3.0f;
        out.floor = 14.0f;
      }
    } else {
      if (view.height == 0.0f) {
        out.horizon = 20;
        out.y = 13.0f;
        out.floor = 0.0f;
        out.lift = 0.0f;
      } else {
        const std::int32_t k = view.release.value_or(n1);
        // Three ticks before the release, but no later than `n1`. A leap speed of 0.5 gives n = 44
        // and n1 = 45: without a release the horizon is 42, and a release at 60 gives 45.
        out.horizon = std::min(kovo_base::wrapping_sub(k, 3), n1);
        out.floor = 13.0f;
        out.lift = lift3;
      }
    }
  } else {
    out.lift = 0.0f;
    if (view.passing && view.height > 0.0f) {
      out.floor = 18.0f;
      out.y = (apex + lift3) + 3.0f;
    } else {
      out.floor = 0.0f;
      out.y = 18.0f;
    }
    out.horizon = 20;
    if (planar_distance(jumper, view.holder) <= 6.0f) {
      out.offset_x = offset_x;
      out.offset_z = offset_z;
      // The mask wraps negative differences too: -100 becomes 924, and the shorter way round is
      // 1024 - 924 = 100, inside the quarter turn.
      const std::uint32_t j =
          static_cast<std::uint32_t>(kovo_base::wrapping_sub(view.back, heading(jumper, view.holder))) &
          0x3FFu;
      if (std::min(1024u - j, j) <= 256u) {  // in front of the holder
        // Aims at the jumper's own spot; with `x` and `z` set, aim() skips the offsets given
        // above.
        out.x = jumper[0];
        out.z = jumper[1];
        out.drift_limit = (w * 0.75f) * 0.25f;
      } else {
        out.drift_limit = w * 0.75f;
      }
    } else {
      // 3 ft from the jumper toward the holder.
      const float psi = radians(heading(view.holder, jumper));
      out.x = jumper[0] - kovo_base::math::sin(psi) * 3.0f;
      out.z = jumper[1] - kovo_base::math::cos(psi) * 3.0f;
      out.drift_limit = w;
    }
  }
  out.speed = v;
  out.strict = false;
  out.ball = view.ball;
  out.velocity = view.velocity;
  return out;
}

// --- Aim ----------------------------------------------------------------------------------------

namespace {

struct Meeting {
  float height = 0.0f;
  float x = 0.0f;
  float z = 0.0f;
};

float norm(float dx, float dz, float w) { return std::sqrt(dz * dz + (dx * dx + w * w)); }

// `at(n)` gives the target's height and court point n ticks after take-off.
template <class At>
BlockAim search(const BlockAimInput& in, float gravity, At&& at) {
  const float half = gravity * 0.5f;
  std::int32_t best = -1;
  std::array<float, 2> best_drift{0.0f, 0.0f};
  float best_v = 0.0f;
  bool good = false;
  const float sx = in.start[0];
  const float sy = in.start[1];
  const float sz = in.start[2];

  const auto gentler = [&](const std::array<float, 2>& d, float w) {
    return norm(d[0], d[1], w) < norm(best_drift[0], best_drift[1], best_v);
  };

  for (std::int32_t n = in.horizon; n >= 1; --n) {
    const Meeting m = at(n);
    float k = m.height;
    if (in.floor > 0.0f && k < in.floor) k = in.floor;
    // Once a jump within the limits is known, points below the start height are passed over;
    // before that they are treated as level with it.
    if (good && sy > k) continue;
    const float nf = static_cast<float>(n);
    // Solves rise = w * n - half * n * n for `w`. With gravity 0.01 and a 2 ft rise, n = 25 needs
    // 0.205, but gravity takes away 0.25 by then, so the jumper would be falling and the tick is
    // skipped; n = 10 needs 0.25 against 0.1 and stays.
    const float w = nf * half + (kovo_base::max_number(sy, k) - sy) / nf;
    // Past the apex: skipped, but tick 1 is taken when nothing else was.
    if (!(n == 1 && best < 0) && nf * gravity > w) continue;
    const std::array<float, 2> d{(m.x - sx) / nf, (m.z - sz) / nf};
    const bool ok = in.min_speed <= w && w <= in.max_speed;
    const bool close = kovo_base::vec::length(d) <= in.drift_limit;
    bool take = false;
    if (best < 0) {
      // The first candidate is taken even outside the limits, as a fallback. A horizon of 1 or
      // more therefore yields a tick, while a smaller one returns tick -1 with no drift.
      take = true;
      good = ok && close;
    } else if (!ok || !close) {
      // While nothing fits, the gentlest misfit is kept, unless `strict` holds on to the first.
      take = !good && !in.strict && gentler(d, w);
    } else if (good && !in.strict) {
      take = gentler(d, w);
    } else {
      // The first fitting jump replaces any misfit. Under `strict` each later one does too, and
      // since `n` counts down, the earliest fitting tick wins instead of the gentlest jump.
      take = true;
      good = true;
    }
    if (take) {
      best = n;
      best_drift = d;
      best_v = w;
    }
  }

  // The limits are applied after the search, so a fallback is brought inside them: the rise is
  // clamped and the drift shortened without turning it. The tick stays the one found.
  const float vy = kovo_base::min_number(in.max_speed, kovo_base::max_number(in.min_speed, best_v));
  const float len = kovo_base::vec::length(best_drift);
  if (len > in.drift_limit) {
    best_drift[0] = (best_drift[0] * in.drift_limit) / len;
    best_drift[1] = (best_drift[1] * in.drift_limit) / len;
  }
  return BlockAim{best_drift[0], vy, best_drift[1], best};
}

}  // namespace

// Reads only the ball, velocity, lift, offsets and fixed coordinates of the target. Floor,
// horizon, drift limit and `strict` come from `in`, so a caller has to carry them over from
// holder_target().
BlockAim aim(const BlockAimInput& in, const BlockTarget& target, float gravity) {
  const float half = gravity * 0.5f;
  return search(in, gravity, [&](std::int32_t n) {
    const float nf = static_cast<float>(n);
    Meeting m;
    m.height =
        target.y ? *target.y : ((target.velocity[1] * nf + target.ball[1]) - (half * nf) * nf) + target.lift;
    m.x = target.x ? *target.x : (target.ball[0] + nf * target.velocity[0]) + target.offset_x;
    m.z = target.z ? *target.z : (target.ball[2] + nf * target.velocity[2]) + target.offset_z;
    return m;
  });
}

BlockAim aim(const BlockAimInput& in, std::span<const rebound::PathPoint> path, float gravity) {
  // The search may look up any tick of the horizon, so a shorter path is refused before it can be
  // read past its end. A horizon below 1 reads nothing and passes with an empty path.
  if (in.horizon >= 1 && path.size() < static_cast<std::size_t>(in.horizon)) {
    throw kovo_base::Panic(
        fmt::format("block aim over a path of {} ticks needs {} ticks", path.size(), in.horizon));
  }
  return search(in, gravity, [&](std::int32_t n) {
    // Entry 0 is the point one tick after take-off. Meeting lists height first, so the y
    // coordinate leads.
    const auto& p = path[static_cast<std::size_t>(n - 1)].position;
    return Meeting{p[1], p[0], p[2]};
  });
}

}  // namespace kovo_sim::body::block

// The staged special-move configuration: choosing and starting a scene, the staged hand and clip
// poses, and the whole-configuration check.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "base/math.hpp"
#include "base/num.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/brevanto/brevanto.hpp"

namespace kovo_sim::brevanto {

// Run-length encodes each row of cells: 0, 0, 3, 3, 3 becomes a run of 2 in region 0 and a run of
// 3 in region 3. An empty row gives an empty run list, and the row order is kept.
RegionMap RegionMap::from_rows(std::span<const std::vector<std::uint8_t>> rows) {
  RegionMap map;
  map.rows.reserve(rows.size());
  for (const std::vector<std::uint8_t>& row : rows) {
    std::vector<RegionRun> runs;
    for (std::uint8_t region : row) {
      // A run's length is stored in 16 bits, so a run that reaches 65535 is closed and the same
      // region continues in a new one.
      if (!runs.empty() && runs.back().region == region && runs.back().length < 65535) {
        ++runs.back().length;
      } else {
        runs.push_back({1, region});
      }
    }
    map.rows.push_back(std::move(runs));
  }
  return map;
}

// Linear search returning the first match, or null. The pointer refers into the plans vector and
// goes stale when that vector is changed.
const SequencePlan* Config::plan(std::uint32_t id) const noexcept {
  for (const SequencePlan& p : plans) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

namespace {

// A court coordinate as a map cell: trunc toward zero, NaN and values below 1 give 0.
std::size_t cell(float v, std::size_t count) noexcept {
  return std::min<std::size_t>(kovo_base::sat_cast<std::uint32_t>(v), count - 1);
}

}  // namespace

// Maps the trigger player's spot to a region, picks one of that region's unused variants and binds
// the players to its plan. The choice rests on the draw passed in and the variety memory, so equal
// inputs give the same scene. The memory is updated in place, and the caller has to keep it
// between scenes.
std::optional<Sequence> Config::start(std::span<const body::player::Player> players, std::size_t trigger,
                                      std::uint8_t level, Variety& variety, std::uint32_t draw) const {
  if (trigger >= players.size() || level < 2) return std::nullopt;
  const body::player::Player& who = players[trigger];
  float x = who.position[0];
  const float z = who.position[1];
  if (!std::isfinite(x) || !std::isfinite(z)) return std::nullopt;
  // Both teams read the map from their own end.
  if (who.team == 0) x = -x;

  // Scales the court to the grid: x = 0 gives 42 / 84 * 320 = column 160, and z = 0 gives row 103.
  // At x = -42 the result is 320, which the clamp in cell() turns into the last column if it lies
  // past it.
  const std::size_t column = cell((42.0f - x) / 84.0f * 320.0f, kRegionColumns);
  const std::size_t row = cell((26.5f - z) / 53.0f * 206.0f, kRegionRows);
  if (row >= regions.rows.size()) return std::nullopt;
  std::optional<std::uint8_t> region;
  std::size_t covered = 0;
  for (const RegionRun& run : regions.rows[row]) {
    // The run holding the column is the first whose running total exceeds it. With runs of 2 and 3
    // cells, column 2 is not below 2 but is below 5, so it falls in the second run. A row may be
    // shorter than the grid, and a column beyond its runs finds no region.
    covered += run.length;
    if (covered > column) {
      region = run.region;
      break;
    }
  }
  // Region 0 has no scene, and the upper bound protects the variants and masks indexing below.
  if (!region || *region == 0 || *region >= kRegionCount) return std::nullopt;

  const auto& slots = variants[*region];
  std::uint8_t available = 0;
  for (std::size_t k = 0; k < kVariantSlots; ++k) {
    if (slots[k]) available = static_cast<std::uint8_t>(available | (1u << k));
  }
  if (available == 0) return std::nullopt;
  std::uint8_t& used = variety.masks[*region];
  // Once each filled slot has been used, the memory for this region starts again. Bits of empty
  // slots are masked out, so they cannot delay the reset. After this step at least one free slot
  // remains, which keeps the modulo below from dividing by zero.
  if ((available & used) == available) used = 0;
  const std::uint8_t free = static_cast<std::uint8_t>(available & ~used);
  const unsigned n = static_cast<unsigned>(std::popcount(free));
  // Picks the n-th free slot, counted from slot 0. With available 1011 and used 0001 in binary,
  // free is 1010 and n is 2; a draw of 7 leaves pick 1, which passes over slot 1 and takes slot 3.
  // The used mask then becomes 1001.
  unsigned pick = draw % n;
  std::size_t chosen = 0;
  for (std::size_t k = 0; k < kVariantSlots; ++k) {
    if (!((free >> k) & 1u)) continue;
    if (pick == 0) {
      chosen = k;
      break;
    }
    --pick;
  }
  used = static_cast<std::uint8_t>(used | (1u << chosen));

  const SequencePlan* p = plan(*slots[chosen]);
  // An unknown plan or one without frames starts nothing, so the caller has to handle an empty
  // result even for a spot with variants.
  if (!p || p->frames == 0) return std::nullopt;
  Sequence s;
  s.actors = brevanto::bind(players, trigger, p->binding, p->initial_positions());
  s.script = p->id;
  s.shooter = trigger;
  s.team = who.team;
  s.level = level;
  return s;
}

// Starts from the plan's own pose and, when the role has a running clock, replaces animation and
// phase with the clock's. Position and facing still come from the plan. The result is empty for a
// role out of range or without a pose at this time.
std::optional<ClipPose> Config::clip_pose(const SequencePlan& plan, const Sequence& sequence,
                                          std::size_t actor, float time) const {
  if (actor >= kRoleCount) return std::nullopt;
  const Poses poses = plan.pose_with_animation(true, time);
  if (!poses[actor]) return std::nullopt;
  ClipPose pose = *poses[actor];
  const std::optional<NativeClock>& clock = sequence.clocks[actor];
  if (!clock) return pose;
  for (const FinishTrack& f : plan.finishers) {
    if (f.role != actor || static_cast<double>(f.start) > static_cast<double>(time)) continue;
    const double d = static_cast<double>(time) - f.start;
    for (const FinishSpan& s : f.spans) {
      // While a finish span covers the moment, the plan's pose wins over the clock. Both ends
      // count: a start of 100, offset 10 and duration 20 cover times 110 to 130.
      if (static_cast<double>(s.offset) <= d && d <= static_cast<double>(s.offset) + s.duration) return pose;
    }
  }
  // The clock refers to its track by index, so a clock paired with a different plan could point
  // past the list.
  if (clock->current_track >= plan.actors.size()) return std::nullopt;
  pose.animation = plan.actors[clock->current_track].animation;
  // Carries the phase on from the clock's last tick: phase 12, rate 0.5 and tick 100 give 14 at
  // time 104. A time before that tick keeps the stored phase instead of running backwards.
  pose.phase = clock->phase +
               clock->rate * kovo_base::max_number(time - static_cast<float>(clock->manager_tick), 0.0f);
  return pose;
}

// Takes the clip pose, looks up the hand point for its animation frame, fits it to the player's
// build and turns it into court space. An unbound role, a missing pose or an animation without a
// hand track gives no position.
std::optional<Point> Config::hand_position(const SequencePlan& plan, const Sequence& sequence,
                                           std::size_t actor, float time) const {
  if (actor >= kRoleCount || !sequence.actors[actor]) return std::nullopt;
  const std::optional<ClipPose> pose = clip_pose(plan, sequence, actor, time);
  if (!pose) return std::nullopt;
  const auto track = std::find_if(hands.begin(), hands.end(),
                                  [&](const HandTrack& h) { return h.animation == pose->animation; });
  if (track == hands.end() || track->points.empty()) return std::nullopt;
  // The track loops: with 40 points, phase 83.6 truncates to 83 and lands on point 3. The empty
  // check above keeps the modulo off zero.
  const std::size_t frame = kovo_base::sat_cast<std::uint32_t>(pose->phase) % track->points.size();

  const std::size_t who = *sequence.actors[actor];
  const float s = who < scales.size() ? scales[who] : 1.0f;
  // The ratio is turned into a weight for the width offsets: 1.0 adds nothing and 1.2 adds a fifth
  // of the offset. A player without an entry gets scale 1 and weight 0, the unaltered track.
  const float w = who < width_ratios.size() ? width_ratios[who] - 1.0f : 0.0f;
  const Point o = frame < track->width_offsets.size() ? track->width_offsets[frame] : Point{};
  const Point& p = track->points[frame];
  float a = (p[0] + o[0] * w) * s;
  const float b = (p[2] + o[2] * w) * s;
  const float up = (p[1] + o[1] * w) * s;

  float theta = pose->facing;
  float px = pose->x;
  // Mirrors the scene for team 0, matching the flipped x in start(). Position, facing and the
  // sideways hand offset must all change sign together, or the hand would end up on the wrong side
  // of the body.
  if (sequence.team == 0) {
    theta = -theta;
    px = -px;
    a = -a;
  }
  const float c = kovo_base::math::cos(theta), sn = kovo_base::math::sin(theta);
  // Rotates the offset about the vertical axis. At theta 0 it adds a to x and b to z; after a
  // quarter turn it adds b to x and subtracts a from z. The result is ordered x, height, z, unlike
  // the player positions read in start(), where index 1 is z.
  return Point{px + a * c + b * sn, pose->y + up, pose->z - a * sn + b * c};
}

// --- The check --------------------------------------------------------------------------------

namespace {

constexpr float kBound = 1'000'000.0f;

// False for NaN and infinities as well as for magnitudes above the bound.
bool bounded(float v) noexcept { return std::isfinite(v) && std::fabs(v) <= kBound; }
bool bounded(const Point& p) noexcept { return bounded(p[0]) && bounded(p[1]) && bounded(p[2]); }

Result<void> refuse(const char* text) { return fail(Error::text(text)); }

bool scales_ok(const Config& c) {
  if (c.hands.size() > 256 || c.scales.size() > 6 || c.width_ratios.size() > 6) return false;
  // Width ratios are optional as a group, but when given they must pair one to one with the
  // scales, since both are indexed by player.
  if (!c.width_ratios.empty() && c.width_ratios.size() != c.scales.size()) return false;
  for (float r : c.width_ratios) {
    if (!std::isfinite(r) || r < 1.0f || r > 10.0f) return false;
  }
  for (float s : c.scales) {
    if (!std::isfinite(s) || s < 0.1f || s > 10.0f) return false;
  }
  return true;
}

bool hands_ok(const Config& c) {
  // If any player is wider than the base model, each hand track must bring width offsets; without
  // them hand_position would fall back to zero offsets and ignore the ratio.
  const bool wide =
      std::any_of(c.width_ratios.begin(), c.width_ratios.end(), [](float r) { return r > 1.0f; });
  for (std::size_t i = 0; i < c.hands.size(); ++i) {
    const HandTrack& h = c.hands[i];
    if (h.animation >= 1144) return false;
    for (std::size_t j = 0; j < i; ++j) {
      // The hand lookup stops at the first track with the animation, so a second one could never
      // be reached.
      if (c.hands[j].animation == h.animation) return false;
    }
    if (h.points.empty() || h.points.size() > 2048) return false;
    if (!std::all_of(h.points.begin(), h.points.end(), [](const Point& p) { return bounded(p); }))
      return false;
    if (!std::all_of(h.width_offsets.begin(), h.width_offsets.end(),
                     [](const Point& p) { return bounded(p); })) {
      return false;
    }
    if (!h.width_offsets.empty() && h.width_offsets.size() != h.points.size()) return false;
    if (h.width_offsets.empty() && wide) return false;
  }
  return true;
}

// Runs may cover less than the full width, but not more. Region 12 is the last of the thirteen
// that have a variety mask.
bool region_row_ok(const std::vector<RegionRun>& row) {
  std::size_t total = 0;
  for (const RegionRun& run : row) {
    if (run.length == 0 || run.region > 12) return false;
    total += run.length;
  }
  return total <= kRegionColumns;
}

bool actor_ok(const SequencePlan& p, const ActorTrack& a) {
  return a.role <= 6 && a.start < p.frames && a.ticks != 0 && a.animation < 1144 && bounded(a.x) &&
         bounded(a.y) && bounded(a.z) && bounded(a.facing) && bounded(a.phase) && std::isfinite(a.rate) &&
         a.rate >= 0.0f && a.rate <= kBound;
}

// A track without native playback passes at once; the remaining limits apply to the playback block
// alone.
bool playback_ok(const ActorTrack& a) {
  if (!a.native) return true;
  const NativePlayback& n = *a.native;
  const auto loop_ok = [](const std::optional<float>& d) {
    return !d || (std::isfinite(*d) && *d > 0.0f && *d <= 100.0f);
  };
  // The cast reads the 16 bits as signed, so values from 0x8000 upward are refused.
  if (n.frames < 2 || n.frames > 2048 || n.speed < 1 || static_cast<std::int16_t>(n.end_fraction) < 0)
    return false;
  if (n.record[1] == 0 || n.record[9] != 0 || !loop_ok(n.loop_distance) || !loop_ok(n.linked_loop_distance)) {
    return false;
  }
  // A track of six ticks or fewer is accepted only when it is first in its slot or cycles.
  if (a.ticks > 10000 || (a.ticks <= 6 && !n.first_in_slot && !n.cycle())) return false;
  const float advance = n.step();
  // Each tick has to move the clip forward, and by no more than its full length.
  return std::isfinite(advance) && advance > 0.0f && advance <= static_cast<float>(n.frames);
}

bool curve_ok(const SequencePlan& p, const Curve& c) {
  // Start and end may be equal, giving a curve of a single frame, but the end must be a frame of
  // the plan.
  return c.actor <= 6 && c.channel <= 3 && c.interpolation <= 2 && c.end < p.frames && c.end >= c.start &&
         bounded(c.from) && bounded(c.to) && bounded(c.tangent_in) && bounded(c.tangent_out);
}

bool controls_ok(const SequencePlan& p) {
  if (p.end_frame && *p.end_frame >= p.frames) return false;
  if (p.hold && (p.hold->frame >= p.frames || p.hold->ticks < 1 || p.hold->ticks > 600 || p.hold->code > 9)) {
    return false;
  }
  // The rerun's end may equal the frame count, while the end frame and the hold must lie below it:
  // in a plan of 300 frames, 300 is accepted here and refused there.
  if (p.rerun && (p.rerun->from >= p.rerun->to || p.rerun->to > p.frames || p.rerun->speed < 25 ||
                  p.rerun->speed > 150 || p.rerun->camera > 9)) {
    return false;
  }
  return true;
}

bool cue_ok(const SequencePlan& p, const BallCue& c) {
  // Roles are signed here: besides 0 to 6, -1 is accepted for both source and target.
  const auto role_ok = [](std::int16_t r) { return r >= -1 && r <= 6; };
  const Point at = c.point();
  return c.start < p.frames && c.duration != 0 && c.kind() <= 5 && role_ok(c.source()) &&
         role_ok(c.target()) && c.payload[33] == 0 && bounded(at[0]) && bounded(at[1]);
}

bool finisher_ok(const SequencePlan& p, const FinishTrack& f) {
  return f.role <= 6 && f.start < p.frames && f.animation < 1144 && f.spans.size() <= 64 &&
         (!f.move_row || body::timing::has_move_row(*f.move_row));
}

// Finish phases must also be numbers: a NaN phase passes a magnitude test and would be shown.
bool span_ok(const FinishSpan& s) {
  return s.duration >= 1 && s.duration <= 10000 && s.offset <= 10000 && bounded(s.from) && bounded(s.to);
}

template <class List, class Pred>
bool all(const List& list, Pred pred) {
  return std::all_of(list.begin(), list.end(), pred);
}

}  // namespace

// Stops at the first failure and returns its text, so one refusal says nothing about the checks
// after it. The configuration is not changed.
Result<void> Config::validate() const {
  if (!scales_ok(*this)) return refuse("invalid staged hand tracks or model scales");
  if (!hands_ok(*this)) return refuse("invalid staged hand animation");
  // An empty region map is accepted; start() then finds no row and begins no scene.
  if (plans.size() > 16 || (!regions.rows.empty() && regions.rows.size() != kRegionRows)) {
    return refuse("invalid staged plan or region row count");
  }
  if (!all(regions.rows, region_row_ok)) return refuse("invalid staged region row");

  for (std::size_t i = 0; i < plans.size(); ++i) {
    const SequencePlan& p = plans[i];
    // Looks at the earlier plans alone, an empty range for the first. Unique ids matter because
    // plan() returns the first match.
    const bool seen = std::any_of(plans.begin(), plans.begin() + static_cast<std::ptrdiff_t>(i),
                                  [&](const SequencePlan& q) { return q.id == p.id; });
    if (p.id > 69 || seen || p.binding > 2 || p.frames < 1 || p.frames > 10000 || p.actors.size() > 1024 ||
        p.curves.size() > 2048 || p.ball_cues.size() > 512) {
      return refuse("invalid staged script metadata");
    }
    if (!all(p.actors, [&](const ActorTrack& a) { return actor_ok(p, a); }))
      return refuse("invalid staged actor track");
    if (!all(p.actors, playback_ok)) return refuse("invalid or unsupported staged native playback");
    if (!all(p.curves, [&](const Curve& c) { return curve_ok(p, c); }))
      return refuse("invalid staged scalar curve");
    if (!controls_ok(p)) return refuse("invalid staged controls");
    if (!all(p.ball_cues, [&](const BallCue& c) { return cue_ok(p, c); }))
      return refuse("invalid staged ball cue");
    if (p.finishers.size() > 64) return refuse("too many staged finishers");
    if (!all(p.finishers, [&](const FinishTrack& f) { return finisher_ok(p, f); })) {
      return refuse("invalid staged finisher");
    }
    if (!all(p.finishers, [](const FinishTrack& f) { return all(f.spans, span_ok); })) {
      return refuse("invalid staged finisher clock");
    }
  }

  for (const auto& row : variants) {
    for (const std::optional<std::uint32_t>& id : row) {
      // An empty slot is fine, but a filled one must name an existing plan, or start() could
      // choose it and then find nothing to play.
      if (id && (*id > 69 || !plan(*id))) return refuse("staged variant references missing plan");
    }
  }
  return {};
}

}  // namespace kovo_sim::brevanto

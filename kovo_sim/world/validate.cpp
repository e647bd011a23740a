// The world check: every invariant the world's readers and writers rely on, walked in a fixed
// order and stopped at the first that fails. A world read from a snapshot runs it before anything
// indexes with its values, and install runs it again once the disc data is joined.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/error.hpp"
#include "kovo_sim/ball/rim.hpp"
#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/body/pass_outs.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace validation {

// Checks a World without changing it and returns the first broken rule as an error that names it.
// World::validate builds a Checker over the world, and Checker::run calls the section methods in a
// set order; each reports through a Result, and the first failure goes straight back to the
// caller. An index is range-checked before the line that indexes with it, so the order of tests
// inside a method matters as much as the order of the methods. Tables named in World::Passed skip
// their own checks, while the fields that refer to them are still checked.
tl::unexpected<Error> invalid(std::string_view name) {
  return fail(Error::text(fmt::format("invalid world field: {}", name)));
}

// Every value finite and at most 1000000 in magnitude. Inline, with one test for the whole run:
// the check takes a few dozen runs of one to four floats per player.
[[gnu::always_inline]] inline Result<void> floats(std::span<const float> values, std::string_view name) {
  bool ok = true;
  // The comparison is false for a NaN and for an infinity, so one test covers both finiteness and
  // size. A value of exactly 1000000 passes.
  for (const float v : values) ok &= std::fabs(v) <= 1000000.0f;
  if (!ok) return invalid(name);
  return {};
}

// Both ends are included: with low 1 and high 2, the values 1 and 2 pass while 0 and 3 fail.
Result<void> level(std::uint8_t value, std::uint8_t low, std::uint8_t high, std::string_view name) {
  if (value < low || value > high) return invalid(name);
  return {};
}

// The level is tested only for the two brevanto kinds. Under any other kind it is not looked at,
// so whatever it holds passes.
Result<void> basket(const rules::kovo::Basket& b) {
  const bool brevanto =
      b.kind == rules::kovo::Basket::kBrevanto || b.kind == rules::kovo::Basket::kLongBrevanto;
  if (brevanto && b.level != 1 && b.level != 2) return invalid("basket brevanto level");
  return {};
}

}  // namespace validation

namespace {

using validation::invalid;

constexpr std::size_t kMaxPlayers = 64;
constexpr std::size_t kMaxEvents = 256;
constexpr std::size_t kMaxGaitRecords = 256;
constexpr std::size_t kMaxGaitProfiles = 64;
// Clip numbers in a gait record must lie below this, so 1143 is the last that passes.
constexpr std::uint16_t kStagedAnimations = 1144;
// The highest tick a world may hold. It keeps 1024 ticks free below the 64-bit maximum, so that
// small sums on the tick cannot wrap.
constexpr std::uint64_t kTickCapacity = std::numeric_limits<std::uint64_t>::max() - 1024;
// Pass rows run from 0 to 92, the same top row that action() allows for a Passing action.
constexpr std::size_t kPassRows = 93;
constexpr std::uint32_t kMeterHoldTicks = 1800;

bool unit(float v) { return v >= 0.0f && v <= 1.0f; }
// Every value in [0, 1] (a NaN never is), checked in one pass to the end: a sound world has them all.
bool units(std::span<const float> values) {
  bool all = true;
  for (const float v : values) all &= unit(v);
  return all;
}
// Unlike floats, this sets no limit on size: 2000000 passes here and fails there.
bool finite(std::span<const float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}
template <std::size_t N>
std::span<const float> as_span(const std::array<float, N>& a) {
  return std::span<const float>(a);
}

// A script run against its program's length: the step (none while the world holds no step
// tables, as a world read back before install), the frame and the fade.
Result<void> script_clock(const body::trick::Run& run, std::optional<std::size_t> steps) {
  // The step may equal the program's length, one past its last step: a program of 9 steps accepts
  // 0 to 9.
  if (steps && run.pc > *steps) return invalid("script step");
  if (!std::isfinite(run.frame)) return invalid("script frame");
  if (const auto& span = run.span) {
    if (!std::isfinite(span->rate)) return invalid("script span rate");
    // The counter may go one past the span's length: a length of 10 allows 11. The length is
    // widened before the add, so the sum cannot wrap in a narrower type, and the result is capped
    // at 65535.
    const std::uint32_t limit = std::min<std::uint32_t>(std::uint32_t{span->length} + 1, 65535);
    if (span->counter > limit) return invalid("script span");
  }
  return {};
}

// Each steal swipe's length in ticks.
constexpr std::array<std::uint16_t, 5> kSwipeLengths{22, 27, 25, 27, 35};
// A scoop's program has this fixed length, so its step is checked even while the world holds no
// step tables.
constexpr std::size_t kScoopSteps = 9;

// One walk over one world. It keeps a reference, so the world must outlive it and must not gain or
// lose players meanwhile: the player count is taken once, at construction, and the player indexes
// are compared with that number.
class Checker {
 public:
  Checker(const World& w, const World::Passed& passed) : w_(w), p_(w.players.size()), passed_(passed) {}

  // The order decides which error a world with several broken rules reports, and some steps need
  // an earlier one. tick_and_hoops() comes before passes(), which adds 128 to a tick that must
  // already be within capacity. staged() comes before events(), which compares event frames with
  // the plans that staged() has had validated.
  Result<void> run() const {
    KOVO_TRY_VOID(scenario());
    KOVO_TRY_VOID(staged_start());
    KOVO_TRY_VOID(control());
    KOVO_TRY_VOID(catching());
    KOVO_TRY_VOID(lists());
    // The gait table is optional. Without one, the players' live-ball hand and gait record number
    // are not checked either, since gait() does both.
    if (w_.gait) KOVO_TRY_VOID(gait());
    KOVO_TRY_VOID(staged());
    KOVO_TRY_VOID(tick_and_hoops());
    for (const body::player::Player& p : w_.players) KOVO_TRY_VOID(player_fields(p));
    KOVO_TRY_VOID(ball());
    KOVO_TRY_VOID(rules_and_teams());
    KOVO_TRY_VOID(passes());
    return events();
  }

 private:
  [[nodiscard]] bool player(std::size_t i) const { return i < p_; }
  // An empty optional passes, because it refers to nobody. Only an index that is present has to
  // lie below the player count.
  [[nodiscard]] bool player(const std::optional<std::size_t>& i) const { return !i || *i < p_; }
  [[nodiscard]] bool player(const std::optional<std::uint8_t>& i) const { return !i || *i < p_; }
  // An id that does not fit in 32 bits gives null instead of being cut down by the cast, which
  // would turn 4294967296 into 0 and look up the wrong script. The configuration is dereferenced
  // without a test, so callers make sure that it is set.
  [[nodiscard]] const brevanto::SequencePlan* plan(std::uint64_t id) const {
    if (id > std::numeric_limits<std::uint32_t>::max()) return nullptr;
    return w_.staged_config->plan(static_cast<std::uint32_t>(id));
  }
  // The length of a row's program; none while the world holds no step tables.
  [[nodiscard]] std::optional<std::size_t> steps(body::steps::Table table, std::size_t row) const {
    if (!w_.steps) return std::nullopt;
    // The row goes into the lookup as it is, so each caller checks its range first.
    return w_.steps->program(table, row).size();
  }
  // False without a configuration and also with one whose plan list is empty. In the second case
  // the checks that compare against a plan are skipped, not failed.
  [[nodiscard]] bool has_plans() const { return w_.staged_config && !w_.staged_config->plans.empty(); }

  // Scenario, update order, turbo bars, rims.
  Result<void> scenario() const {
    // The weight is tested only while the word is 1. Under any other word its value is not looked
    // at.
    if (w_.story_weight.word == 1 && !unit(w_.story_weight.weight)) return invalid("story weight");
    std::array<bool, 6> seen{};
    for (const std::uint8_t o : w_.update_order) {
      // The range test has to stand first, since it keeps seen[o] inside the array. A second 3 in
      // the order finds seen[3] already set and fails.
      if (o > 5 || seen[o]) return invalid("update order");
      seen[o] = true;
    }
    // This covers only finiteness and size. control() later narrows the same bars to the range 0
    // to 1.
    KOVO_TRY_VOID(validation::floats(w_.turbo_pools, "turbo bars"));
    for (const ball::rim::Rim& r : w_.rims) {
      const std::array<float, 11> v{
          r.bend_angle,      r.bend,           r.shake_angle, r.shake,       r.bend_speed, r.shake_speed,
          r.shake_amplitude, r.bend_amplitude, r.shake_start, r.shake_decay, r.hang};
      // A rim's bend and shake values only have to be finite; the limit of 1000000 does not apply
      // to them.
      if (!finite(v)) return invalid("rim");
    }
    // Rigs are compared by their bytes, not their address, because they are stored in the world
    // itself and each world has its own copy. A copy equal in every bit to a set that passed
    // before skips the loop below; a single changed bit, even 0.0 against -0.0, brings the checks
    // back.
    const bool rigs_passed =
        passed_.rim_rigs != nullptr && std::memcmp(passed_.rim_rigs, &w_.rim_rigs, sizeof w_.rim_rigs) == 0;
    for (const ball::rim::Rig& rig : rigs_passed ? std::span<const ball::rim::Rig>{} : w_.rim_rigs) {
      for (const auto& o : rig.offsets) KOVO_TRY_VOID(validation::floats(o, "rim rig"));
      for (const auto& q : rig.rotations) {
        KOVO_TRY_VOID(validation::floats(q, "rim rig"));
        // The rims undo a rest rotation with its conjugate: one far from unit length would throw a
        // dunker hanging on the rim off the court.
        const auto kept = ball::rim::rest_rotation(q);
        // rest_rotation must accept the rotation and give it back unchanged. One that it would
        // adjust is refused here, not corrected, because the world is only read.
        if (!kept || *kept != q) return invalid("rim rig");
      }
    }
    return {};
  }

  // A pending staged start and the special-move task.
  Result<void> staged_start() const {
    if (const auto& s = w_.staged.start) {
      // A pending start goes with a wait of 1 or 2, so a wait of 0 beside it fails.
      if (w_.staged.wait != 1 && w_.staged.wait != 2) return invalid("staged start wait");
      // A start still waiting and a sequence already running exclude each other.
      if (w_.staged.sequence) return invalid("staged start beside a sequence");
      // The configuration itself is required. If its plan list is empty the script cannot be
      // looked up, and the start is let through without that test.
      if (!w_.staged_config || (has_plans() && plan(s->script) == nullptr))
        return invalid("staged start without its plan");
      // A start that is still pending has played nothing, so its frame and freeze must both be 0.
      if (s->frame != 0 || s->freeze != 0) return invalid("staged start frame");
      if (!player(s->shooter)) return invalid("staged start actor");
      for (const auto& a : s->actors) {
        if (!player(a)) return invalid("staged start actor");
      }
    }
    if (const auto& t = w_.brevanto_task) {
      if (t->mode > 1 || t->state > 3) return invalid("brevanto task state");
      if (t->wait > 60) return invalid("brevanto task wait");
    }
    return {};
  }

  // Turbo, control and trick memory.
  Result<void> control() const {
    if (!units(w_.turbo_pools)) return invalid("turbo bar range");
    // Both lists run parallel to the players: with four players, each must have exactly four
    // entries.
    if (w_.turbo_owner.size() != p_ || w_.person.size() != p_) return invalid("turbo owners and people");
    if (w_.frozen_receiver && !player(w_.frozen_receiver->player)) return invalid("frozen receiver");
    if (const auto& c = w_.control_tables) {
      // One point per player. The tail is stored apart from the points and does not count towards
      // this number.
      if (c->points.size() != p_) return invalid("control tables");
      for (const auto& pt : c->points) KOVO_TRY_VOID(validation::floats(pt, "control tables"));
      KOVO_TRY_VOID(validation::floats(c->tail, "control tables"));
    }
    // 255 is let through as a special value; otherwise the script must be from 0 to 75.
    if (w_.last_trick_script != 255 && w_.last_trick_script >= 76) return invalid("last trick script");
    return {};
  }

  // Catching, pass-out, spot run, held anchor.
  Result<void> catching() const {
    if (const auto& c = w_.catching) {
      if (!player(c->player)) return invalid("catching player");
      if (c->row > 38) return invalid("catching row");
      KOVO_TRY_VOID(script_clock(c->run, steps(body::steps::Table::Catch, c->row)));
      KOVO_TRY_VOID(validation::floats(c->drift, "catching drift"));
      // A single float goes in as a span of length one over its address, so it meets the same test
      // as the longer runs.
      if (c->from)
        KOVO_TRY_VOID(validation::floats(std::span<const float>(&c->from->frame, 1), "catching clip frame"));
    }
    if (const auto& po = w_.passout) {
      if (!player(po->passer)) return invalid("passout passer");
      KOVO_TRY_VOID(validation::floats(po->point, "passout point"));
      if (po->hand) KOVO_TRY_VOID(validation::floats(po->hand->point, "passout hand"));
      // A pass-out of kind 1 must leave its target empty; the target belongs to kind 2, where it
      // is required.
      if (po->kind == 1 && po->target) return invalid("board passout defender");
      if (po->kind == 2) {
        // The target must be present, in range and on the other team. The tests have to run in
        // this order, because the last one indexes the players with the target; the passer's own
        // index was checked above.
        const bool defender_ok =
            po->target && player(*po->target) && w_.players[*po->target].team != w_.players[po->passer].team;
        // A hand point may exist only once the ball has been released.
        const bool hand_ok = !po->hand || po->released;
        // Until the release, the world must also hold the wind-up of this same passer in the
        // matching style. After the release it is no longer required.
        const bool windup_ok = po->released || (w_.pass_windup && w_.pass_windup->passer == po->passer &&
                                                w_.pass_windup->style == ball::passing::PassStyle::Zarozo);
        // A head pass-out's tail counts down only while its passer plays a head or board toss.
        const auto* passing = w_.players[po->passer].action.get_if<body::player::Passing>();
        // Any action other than Passing leaves the pointer null, so it is tested before the row is
        // read. Rows 83 and 90 both still count.
        const bool tail_ok =
            !po->countdown || (passing != nullptr && passing->row >= 83 && passing->row <= 90);
        if (!defender_ok || !hand_ok || !windup_ok || !tail_ok) return invalid("head passout lifecycle");
      }
    }
    const ai::SpotRun& run = w_.spot_run;
    if (run.count > 2) return invalid("spot run count");
    KOVO_TRY_VOID(validation::floats(run.spot, "spot run spot"));
    if (!player(run.receiver)) return invalid("spot run receiver");
    if (const auto& s = run.steer) {
      // The casts to an unsigned type let one comparison check both ends: -1 becomes 4294967295
      // and fails. A magnitude may be 0 to 64 and a direction 0 to 1023.
      if (static_cast<std::uint32_t>(s->magnitude) > 64 || !player(s->player) ||
          static_cast<std::uint32_t>(s->direction) > 1023)
        return invalid("spot run steer");
    }
    if (const auto& h = w_.held_anchor) {
      if (!player(h->player)) return invalid("held anchor player");
      KOVO_TRY_VOID(validation::floats(h->point, "held anchor"));
    }
    return {};
  }

  // The player count, combos, assist, pump-fake watch, shot-clock side, box score.
  Result<void> lists() const {
    // Since the per-player lists must match this count, bounding it bounds them as well. 64
    // players pass and 65 fail.
    if (p_ > kMaxPlayers) return invalid("player count");
    for (const body::combo::Slot& s : w_.combo.slots) {
      // Combo classes and extras may be -1 or 0 to 63, whereas a span may not be negative at all.
      if (s.kind < -1 || s.kind > 63) return invalid("combo class");
      if (s.extra < -1 || s.extra > 63) return invalid("combo extra");
      if (s.span < 0) return invalid("combo span");
    }
    if (w_.combo.side > 1) return invalid("combo side");
    if (w_.combo.pattern < -1 || w_.combo.pattern > 54) return invalid("combo row");
    if (w_.combo.pass_air > 2) return invalid("combo pass air");
    if (w_.assister && !player(w_.assister->player)) return invalid("assister");
    // One entry per player, so a list sized for another player count fails.
    if (w_.pump_fake_watch.size() != p_) return invalid("pump fake watch");
    if (w_.shot_clock_side < -1 || w_.shot_clock_side > 1) return invalid("shot clock side");
    // One row and one time per player: the box-score writers index them by player.
    if (w_.stats.rows.size() != p_ || w_.stats.ticks.size() != p_) return invalid("statistics per player");
    return {};
  }

  // Needs w_.gait to be set, which run() tests before the call. The table's own checks can be
  // skipped, but the players are still walked, because their hands and record numbers belong to
  // this world and not to the shared table.
  Result<void> gait() const {
    const body::gait_select::GaitConfig& g = *w_.gait;
    // Here the address decides, not the contents: a second table with equal values is checked
    // again.
    if (w_.gait.get() != passed_.gait) KOVO_TRY_VOID(gait_table(g));
    for (const body::player::Player& p : w_.players) {
      if ((p.gait.side != 1 && p.gait.side != 2) || p.gait.mark > 1) return invalid("live ball hand");
      // With an empty record list there is nothing to compare a record number with, and it is let
      // through. With 10 records, 0 to 9 pass.
      if (!g.records.empty() && p.gait.record && *p.gait.record >= g.records.size())
        return invalid("gait record index");
    }
    return {};
  }

  // The gait table's own checks: up to 256 records and the hand lists of its records and rows.
  static Result<void> gait_table(const body::gait_select::GaitConfig& g) {
    if (g.records.size() > kMaxGaitRecords) return invalid("gait record count");
    if (g.profiles.size() > kMaxGaitProfiles) return invalid("gait profile count");
    // Each hand value must be 0 to 3. An empty list passes, since all_of is true when there is
    // nothing to test.
    const auto hands_ok = [](const std::vector<std::uint8_t>& hands) {
      return std::all_of(hands.begin(), hands.end(), [](std::uint8_t h) { return h <= 3; });
    };
    for (const auto& e : g.record_hands) {
      if (!hands_ok(e.hands)) return invalid("gait hand flags");
    }
    if (!hands_ok(g.flair_hands)) return invalid("gait hand flags");
    for (const auto& e : g.row_hands) {
      if (!hands_ok(e.hands[0]) || !hands_ok(e.hands[1])) return invalid("gait hand flags");
    }
    for (const auto& r : g.records) {
      if (!std::isfinite(r.low) || !std::isfinite(r.high) || !std::isfinite(r.stride) ||
          r.clips[0] >= kStagedAnimations || r.clips[1] >= kStagedAnimations)
        return invalid("gait record values");
    }
    return {};
  }

  // The tick, per-player lists, AI state, contacts, possession, shot clock, hoops.
  Result<void> tick_and_hoops() const {
    if (w_.tick > kTickCapacity) return invalid("tick capacity");
    if (w_.turbo_taps.size() != p_ || w_.last_inputs.size() != p_) return invalid("per-player list lengths");
    KOVO_TRY_VOID(w_.ai.validate(p_));
    for (std::size_t i = 0; i < 6; ++i) {
      const std::int32_t index = w_.contacts.index[i];
      // An index of -1 passes without naming a player; any other must name one. The sign is tested
      // before the cast, so the comparison with the player count only sees values from 0 up.
      if (index != -1 && (index < 0 || static_cast<std::size_t>(index) >= p_))
        return invalid("contact counts");
      if (w_.contacts.count[i] < -600) return invalid("contact counts");
    }
    if (w_.possession > 1) return invalid("team reference");
    KOVO_TRY_VOID(validation::floats(std::span<const float>(&w_.shot_clock, 1), "shot clock"));
    for (const Hoop& h : w_.hoops) {
      KOVO_TRY_VOID(validation::floats(h.centre, "hoop position"));
      KOVO_TRY_VOID(validation::floats(std::span<const float>(&h.radius, 1), "rim radius"));
      // Zero fails along with the negative values. Because the test is a negated comparison, a NaN
      // would fail it too.
      if (!(h.radius > 0.0f)) return invalid("positive rim radius");
    }
    return {};
  }

  // The state decides which flight payload may be present: Shot needs a shot and no pass, Pass
  // needs a pass and no shot, and any other state needs neither. That match is tested last, after
  // whichever payloads are present have passed their own checks.
  Result<void> ball() const {
    const ball::Ball& b = w_.ball;
    KOVO_TRY_VOID(validation::floats(b.moved, "ball move"));
    if (!player(b.credit[0]) || !player(b.credit[1]) || !player(b.last_shooter))
      return invalid("player reference");
    KOVO_TRY_VOID(validation::floats(std::span<const float>(&b.ceiling, 1), "court ceiling"));
    // Each of these flags goes with one state, rebound with Loose and touched with Shot. A flag
    // that stays set when the ball moves on to another state fails here.
    if (b.rebound && !std::holds_alternative<ball::Loose>(b.state)) return invalid("rebound flag");
    if (b.touched && !std::holds_alternative<ball::Shot>(b.state)) return invalid("touched flag");
    // The radius is compared bit by bit with the two permitted sizes. A float that is off by its
    // last bit fails, so a radius must be copied from those constants and not worked out again.
    const auto radius = std::bit_cast<std::uint32_t>(b.radius);
    if (radius != ball::kRadiusBits && radius != ball::kSmallRadiusBits) return invalid("native ball radius");
    KOVO_TRY_VOID(validation::floats(b.position, "ball position"));
    KOVO_TRY_VOID(validation::floats(b.velocity, "ball velocity"));
    KOVO_TRY_VOID(validation::floats(b.flight_time, "ball flight time"));
    KOVO_TRY_VOID(validation::floats(b.spin_axis, "ball spin axis"));
    KOVO_TRY_VOID(validation::floats(std::span<const float>(&b.spin, 1), "ball spin"));
    // Spin is never negative; the direction has to come from the axis. Negative zero passes, as it
    // compares equal to zero.
    if (!(b.spin >= 0.0f)) return invalid("ball spin range");
    if (const auto* held = std::get_if<ball::Held>(&b.state); held && !player(held->holder))
      return invalid("player reference");
    if (const auto& s = b.shot) {
      if (!player(s->shooter)) return invalid("player reference");
      if (s->hoop > 1) return invalid("hoop reference");
      if (s->level > 2) return invalid("shot brevanto level");
      // A slam must be a dunk or an alley-oop, and it excludes a brevanto level: a dunk with level
      // 1 fails.
      if (s->slam &&
          ((s->slam->kind != rules::kovo::Basket::kDunk && s->slam->kind != rules::kovo::Basket::kAlleyOop) ||
           s->level != 0))
        return invalid("shot slam");
    }
    if (const auto& p = b.pass) {
      if (!player(p->thrower) || !player(p->receiver)) return invalid("player reference");
      // A pass cannot have been released after the world's current tick. A release on the current
      // tick itself passes.
      if (p->release_tick > w_.tick) return invalid("pass release tick");
      // get_if gives null for an alternative that the target does not hold, so only the reference
      // in use is checked.
      if (const auto* to = std::get_if<ball::ToPlayer>(&p->target); to && !player(to->player))
        return invalid("player reference");
      if (const auto* to = std::get_if<ball::ToHoop>(&p->target); to && to->hoop > 1)
        return invalid("hoop reference");
    }
    const bool shot = b.shot.has_value();
    const bool pass = b.pass.has_value();
    // A Held ball that still carries a shot reaches the last branch, where both payloads must be
    // empty, and fails.
    const bool fits = std::holds_alternative<ball::Shot>(b.state)   ? shot && !pass
                      : std::holds_alternative<ball::Pass>(b.state) ? pass && !shot
                                                                    : !shot && !pass;
    if (!fits) return invalid("ball state/flight payload");
    return {};
  }

  // Values that a setting leaves unused are not checked. The shot clock's seconds count only while
  // shot_clock_on is not 0, and goal_detail counts only for goal 2.
  Result<void> rules_and_teams() const {
    const rules::Rules& r = w_.rules;
    if (r.shot_clock_on != 0) {
      KOVO_TRY_VOID(validation::floats(std::span<const float>(&r.shot_clock_seconds, 1), "rules shot clock"));
      if (!(r.shot_clock_seconds > 0.0f)) return invalid("rules shot clock range");
    }
    if (r.goal == 2) KOVO_TRY_VOID(validation::level(r.goal_detail, 1, 2, "goal brevanto level"));
    // Goals 0 and 1 need a target other than 0. Goal 2 is governed by goal_detail, and its target
    // is not tested.
    if (r.goal < 2 && r.target == 0) return invalid("goal target");
    for (const rules::kovo::TeamRecord& t : w_.teams) {
      const std::array<float, 4> scalars{t.meter_fraction, t.fill_weight, t.second_weight, t.sequence_weight};
      KOVO_TRY_VOID(validation::floats(scalars, "team meter scalars"));
      // The upper end is excluded: 0.99 passes and 1.0 fails.
      if (!(t.meter_fraction >= 0.0f && t.meter_fraction < 1.0f)) return invalid("meter fraction range");
      if (!(t.fill_weight >= 0.0f && t.second_weight >= 0.0f && t.sequence_weight >= 0.0f))
        return invalid("meter fill range");
      // A hold of exactly 1800 ticks still passes.
      if (t.hold > kMeterHoldTicks) return invalid("meter hold range");
      if (t.meter > rules::kovo::kMeterCapacity) return invalid("meter capacity");
      // A new world holds 0 until the first play resets the accumulator to 1.
      if (t.combo_multiplier > 6) return invalid("combo multiplier");
      for (const std::int32_t k : t.recent_tricks) {
        // The upper end, 75, is the highest script that action() allows for a running trick. Three
        // negative keys, -1 to -3, are allowed as well.
        if (k < -3 || k > 75) return invalid("recent trick key");
      }
      if (t.meter_possession < -1 || t.meter_possession > 1) return invalid("meter possession");
    }
    if (w_.restart == 1) {
      KOVO_TRY_VOID(validation::floats(std::span<const float>(&w_.restart_clock, 1), "dead ball time"));
    }
    // The team is checked for every restart other than 0, whereas the clock above is checked for
    // restart 1 alone. The team value is free while no restart is pending.
    if (w_.restart != 0 && w_.restart_team > 1) return invalid("team reference");
    if (!w_.phase.valid()) return invalid("game phase");
    for (const std::int32_t roll : w_.tip_off.rolls) {
      // A roll is either -1 or 1 to 20, so 0 fails.
      if (roll != -1 && (roll < 1 || roll > 20)) return invalid("tip-off");
    }
    // The winner takes one of three values, -1, 0 or 3. The numbers 1 and 2 between them fail.
    if (w_.tip_off.winner != -1 && w_.tip_off.winner != 0 && w_.tip_off.winner != 3)
      return invalid("tip-off");
    // The countdown is tested only in state 1, where it may be 1 to 118. In any other state its
    // value is ignored.
    if (w_.toss.state == 1 && (w_.toss.countdown < 1 || w_.toss.countdown > 118))
      return invalid("opening toss wait");
    return {};
  }

  // The player pair, the pass wind-up, the catch, the scorer.
  Result<void> passes() const {
    if (const auto& pair = w_.player_pair; pair && (!player((*pair)[0]) || !player((*pair)[1])))
      return invalid("player reference");
    if (const auto& pw = w_.pass_windup) {
      if (!player(pw->passer) || !player(pw->receiver)) return invalid("player reference");
      KOVO_TRY_VOID(validation::floats(pw->aim, "pass aim spot"));
      // This must come before the limit is worked out, because the row indexes the pass table
      // there.
      if (pw->row >= kPassRows) return invalid("pass windup row");
      // The head and board pass-out rows tossed to oneself carry no wind-up in the pass table.
      const body::timing::PassOutRow* self_row =
          pw->passer == pw->receiver ? body::timing::pass_out_row(pw->row) : nullptr;
      // A pass to oneself takes its release tick from the pass-out row if there is one. With
      // another receiver, or without such a row, the limit comes from the ordinary pass table.
      const std::uint8_t limit =
          self_row != nullptr ? self_row->release : body::timing::pass_rows()[pw->row].release;
      // The tick counts from 1 and may reach the release tick itself: a release of 12 allows 1 to
      // 12.
      if (pw->tick < 1 || pw->tick > limit) return invalid("pass windup");
    }
    if (const auto& c = w_.catch_) {
      if (!player(c->player)) return invalid("player reference");
      // A hold may end at most 128 ticks ahead: at tick 1000 the latest is 1128. The sum cannot
      // wrap, because tick_and_hoops() has already held the tick to kTickCapacity.
      if (c->hold_until > w_.tick + 128) return invalid("catch hold");
      if (c->row > 38) return invalid("catch row");
      if (c->start > w_.tick) return invalid("catch start");
    }
    if (!player(w_.last_scorer)) return invalid("player reference");
    return {};
  }

  Result<void> events() const {
    // The count comes first, so a list that is too long is refused before a single event is read.
    if (w_.events.size() > kMaxEvents) return invalid("event count");
    for (const Event& e : w_.events) KOVO_TRY_VOID(event(e));
    return {};
  }

  // Staged frames and staged reruns have checks of their own and return early. Every other kind
  // goes through the generic walk over its fields, after which the trick and brevanto events have
  // their levels checked.
  Result<void> event(const Event& e) const {
    if (const auto* f = e.get_if<event::BrevantoFrame>()) {
      if (f->script > 69 || f->frame >= 10000) return invalid("staged frame event");
      // The fixed limits above apply in any case. When plans are present, the script must also
      // have one, and the frame must lie inside its length.
      if (has_plans()) {
        const brevanto::SequencePlan* p = plan(f->script);
        if (p == nullptr || f->frame >= p->length()) return invalid("staged event plan");
      }
      return {};
    }
    if (const auto* r = e.get_if<event::StagedRerun>()) {
      // The ranges include both ends: 1 to 300 frames and a speed of 25 to 150.
      if (r->from > 9999 || r->script > 69 || r->frames < 1 || r->frames > 300 || r->speed < 25 ||
          r->speed > 150 || r->camera > 9)
        return invalid("staged replay event");
      if (has_plans()) {
        const brevanto::SequencePlan* p = plan(r->script);
        // The event must repeat the plan's own rerun. If the plan reruns from 40 to 100, the event
        // needs from 40 and 60 frames.
        if (p == nullptr || !p->rerun || p->rerun->from != r->from ||
            p->rerun->to - p->rerun->from != r->frames)
          return invalid("staged replay event plan");
      }
      return {};
    }
    // The references every kind carries, in its field order.
    Result<void> out;
    std::visit(
        [&](const auto& value) {
          value.fields([&](std::string_view name, const auto& field) {
            using T = std::decay_t<decltype(field)>;
            // A return in this lambda ends the call for one field only, and the walk goes on to
            // the next. This test keeps a later field from overwriting the first error.
            if (!out) return;
            if constexpr (std::is_same_v<T, std::size_t>) {
              // The name decides what a std::size_t field refers to: team and winner are side
              // numbers, hoop is a hoop number, and any other name is taken as a player index. An
              // event that gains a std::size_t field with a different meaning needs its own case
              // here, or its values will be held to the player count.
              if (name == "team" || name == "winner") {
                if (field > 1) out = invalid("team reference");
              } else if (name == "hoop") {
                if (field > 1) out = invalid("hoop reference");
              } else if (!player(field)) {
                out = invalid("player reference");
              }
            } else if constexpr (std::is_same_v<T, rules::kovo::Basket>) {
              out = validation::basket(field);
            }
          });
        },
        static_cast<const EventValue&>(e));
    if (!out) return out;
    if (const auto* t = e.get_if<event::Trick>()) {
      // Levels in a trick event run from 1 to 5, whereas the level in a running trick's identity
      // runs from 0 to 4.
      KOVO_TRY_VOID(validation::level(t->level, 1, 5, "event trick level"));
      if (t->script > 75) return invalid("event trick script");
      // An optional is not a plain std::size_t, so the field walk above passes over this one and
      // it needs its own test.
      if (t->fakeout && !player(*t->fakeout)) return invalid("player reference");
    }
    if (const auto* b = e.get_if<event::Brevanto>())
      KOVO_TRY_VOID(validation::level(b->level, 1, 2, "event brevanto level"));
    return {};
  }

  // The staged configuration, the variant memory and a running staged sequence.
  Result<void> staged() const {
    // The configuration is validated unless it is the very object, by address, that has passed
    // before. The checks below that read frame counts and tracks from a plan come after this.
    if (w_.staged_config && w_.staged_config.get() != passed_.staged_config && !w_.staged_config->validate())
      return fail(Error::text("staged plans"));
    for (const std::uint8_t mask : w_.staged.variety.masks) {
      // A mask has four bits: 15 has them all set and 16 fails.
      if (mask > 15) return invalid("staged variant flags");
    }
    const auto& s = w_.staged.sequence;
    // The rest concerns a running sequence, so a world without one is done here.
    if (!s) return {};
    if (s->script > 69) return invalid("staged script");
    if (s->level != 2) return invalid("staged level");
    if (s->team > 1) return invalid("staged team");
    // A staged scene binds at most six players, whatever the match holds.
    const std::size_t bound = std::min<std::size_t>(p_, 6);
    // With four players the bound is 4, and with ten it is 6. The test must come before the next
    // line, which reads the shooter's team.
    if (s->shooter >= bound) return invalid("staged shooter");
    if (w_.players[s->shooter].team != s->team) return invalid("staged shooter team");
    for (const auto& a : s->actors) {
      if (a && *a >= bound) return invalid("staged actor");
    }
    for (std::size_t i = 0; i < s->actors.size(); ++i) {
      for (std::size_t j = i + 1; j < s->actors.size(); ++j) {
        // Two empty roles compare equal, so the first half of the test keeps them from counting as
        // duplicates. Only one player filling two roles fails.
        if (s->actors[i] && s->actors[i] == s->actors[j]) return invalid("duplicate staged actor");
      }
    }
    for (const auto& c : s->clocks) {
      // Each clock is checked on its own here, so that this much holds even when there is no plan
      // to compare it with below.
      if (c && !c->valid()) return invalid("native clock scalar domains");
    }
    if (!w_.staged_config) return invalid("staged sequence without its plan");
    // An empty plan list offers nothing to compare the frame, the freeze and the clocks with.
    if (!has_plans()) return {};
    const brevanto::SequencePlan* found = plan(s->script);
    if (found == nullptr) return invalid("staged sequence without its plan");
    if (s->frame >= found->length()) return invalid("staged frame");
    const auto& hold = found->hold;
    // A freeze other than 0 is possible only on the plan's hold frame and for no more than the
    // hold's ticks. With a hold of 30 ticks on frame 12, a freeze of 30 on frame 12 passes; a
    // freeze of 31 there, or any freeze on frame 13, fails.
    if (s->freeze != 0 && !(hold && hold->frame == s->frame && s->freeze <= hold->ticks))
      return invalid("staged freeze");
    KOVO_TRY_VOID(native_clocks(*s, *found));
    if (s->resume) {
      const bool clocked =
          std::any_of(s->clocks.begin(), s->clocks.end(), [](const auto& c) { return c.has_value(); });
      // A resume goes with an untouched hold: the sequence stands on the hold frame and the freeze
      // equals the full tick count, so 29 out of 30 fails. At least one role must have a clock as
      // well.
      if (!hold || hold->frame != s->frame || hold->ticks != s->freeze || !clocked)
        return invalid("native resume lifecycle");
    }
    return {};
  }

  // The running sequence's native clocks against its plan's actor tracks: each clock plays the
  // role's newest started track, or blends into it from an earlier one, as
  // Sequence::update_native_clocks leaves it after a tick.
  static Result<void> native_clocks(const brevanto::Sequence& s, const brevanto::SequencePlan& plan) {
    using brevanto::ActorTrack;
    using brevanto::NativeClock;
    const std::vector<ActorTrack>& tracks = plan.actors;
    // The newest track (in plan order) of a role started by a frame.
    const auto newest = [&](std::size_t role, std::uint32_t by) -> std::optional<std::size_t> {
      std::optional<std::size_t> found;
      for (std::size_t i = 0; i < tracks.size(); ++i) {
        // A later match replaces an earlier one, so the plan's order decides. If a role's tracks
        // start at 0, 40 and 90 in that order, frame 60 gives the one that starts at 40.
        if (tracks[i].role == role && tracks[i].start <= by) found = i;
      }
      return found;
    };
    // The clock last updated: every clock is updated in the same tick.
    std::optional<std::uint32_t> reference;
    for (const std::optional<NativeClock>& c : s.clocks) {
      // This takes the highest tick of all the clocks. The equality test further down then makes
      // the others agree with it.
      if (c && (!reference || c->manager_tick > *reference)) reference = c->manager_tick;
    }
    // With no clock to read, the last update is taken to be the tick before the sequence's frame.
    // At frame 0 there is no such tick, so the reference stays empty and 1 is not taken off 0.
    if (!reference && s.frame >= 1) reference = s.frame - 1;

    for (std::size_t k = 0; k < s.clocks.size(); ++k) {
      if (reference) {
        const std::optional<std::size_t> due = newest(k, *reference);
        // Once a native track is due for a role, the role must have a clock. A role whose due
        // track is not native, or that has no track yet, may go without.
        if (due && tracks[*due].native && !s.clocks[k]) return invalid("native clock missing processed role");
      }
      if (!s.clocks[k]) continue;
      const NativeClock& c = *s.clocks[k];
      if (!c.valid()) return invalid("native clock scalar domains");
      // The reference is set here, because this clock exists and the first loop has therefore seen
      // its tick.
      if (c.manager_tick != *reference) return invalid("native clocks disagree on manager tick");
      // Both track numbers are tested before either is used as an index below.
      if (c.incoming_track >= tracks.size()) return fail(Error::text("native clock track outside plan"));
      if (c.current_track >= tracks.size())
        return fail(Error::text("native current clock track outside plan"));
      const ActorTrack& incoming = tracks[c.incoming_track];
      const ActorTrack& current = tracks[c.current_track];
      if (incoming.role != k || current.role != k) return invalid("native clock role");
      // Both tracks need playback data, since the next two lines dereference it.
      if (!incoming.native || !current.native) return invalid("native clock metadata");
      // The playback that the clock is moving to; from is the one that it is still showing.
      // Without a blend both come from the same track, which the last test of the loop enforces.
      const brevanto::NativePlayback& in = *incoming.native;
      const brevanto::NativePlayback& from = *current.native;
      // A hand-over blends only into a playback that is neither the role's first nor held.
      if (c.blend > 0 && (!c.active || in.first_in_slot || in.held()))
        return invalid("native clock blend policy");
      // A hand-over goes forward in time: a current track that starts at 10 can give way to one
      // that starts at 40, but two tracks with the same start fail.
      if (c.incoming_track != c.current_track && !(current.start < incoming.start))
        return invalid("native clock current source precedes incoming track");
      // A looping clip wraps below its frame count; any other stops at its last frame. The frame
      // counts are 16-bit, so a count of 0 has 65535 as its last frame.
      const auto last = [](const brevanto::NativePlayback& p) {
        return static_cast<float>(static_cast<std::uint16_t>(p.frames - 1u));
      };
      const auto within = [&](float v, const brevanto::NativePlayback& p) {
        // Phases can lie between frames. For a clip of 30 frames, 29.9 passes if it loops, while
        // one that stops may reach 29.0 at most.
        return p.cycle() ? v < static_cast<float>(p.frames) : v <= last(p);
      };
      if (!within(c.phase, from) || !within(c.shown, from)) return invalid("native clock current clip phase");
      // The last frame times the start fraction in 256ths, rounded down: 31 frames and a fraction
      // of 128 give 30 * 128 / 256 = 15.
      const std::uint32_t start_frame =
          static_cast<std::uint32_t>(static_cast<std::uint16_t>(in.frames - 1u)) * in.start_fraction() / 256;
      const float start_phase = in.cycle() ? 0.0f : static_cast<float>(start_frame);
      // The next phase must match the computed start in every bit, so -0.0 does not pass for 0.0.
      // The negated comparison makes a NaN final phase fail as well.
      if (std::bit_cast<std::uint32_t>(c.next_phase) != std::bit_cast<std::uint32_t>(start_phase) ||
          !(c.final_phase <= last(in)))
        return invalid("native clock incoming clip phase");
      // The incoming track must be the newest one due at the clock's tick. A clock that stays on
      // an older track after a newer one has started fails.
      if (newest(k, c.manager_tick) != std::optional<std::size_t>(c.incoming_track))
        return invalid("native clock latest source track");
      // The counter as the console keeps it, a 32-bit word: all ones is an endless loop.
      const auto counter = static_cast<std::uint32_t>(c.duration_counter);
      // The counter has three rules. During a blend it equals the blend count, in a looping clip
      // it is all ones and the clock must be active, and otherwise it may not exceed the track's
      // own time.
      if (c.blend > 0) {
        if (counter != c.blend) return invalid("native clock duration counter");
      } else if (in.cycle()) {
        if (counter != std::numeric_limits<std::uint32_t>::max() || !c.active)
          return invalid("native clock duration counter");
      } else {
        // The first playback in a slot has the track's full time, and a later one has 6 ticks
        // fewer but not less than 0: 40 ticks leave 34, and 5 leave 0.
        const std::uint64_t limit =
            in.first_in_slot ? incoming.ticks : (incoming.ticks > 6 ? incoming.ticks - 6 : 0);
        // An inactive clock may stand one higher, so 34 becomes 35. The sum is made in 64 bits and
        // then capped at the 32-bit maximum, so the added 1 cannot wrap it to 0.
        const std::uint64_t most =
            std::min<std::uint64_t>(limit + (c.active ? 0 : 1), std::numeric_limits<std::uint32_t>::max());
        if (counter > most) return invalid("native clock duration counter");
      }
      if (c.manager_tick > s.frame || incoming.start > c.manager_tick)
        return invalid("native clock manager tick");
      // Stops at the 32-bit maximum instead of wrapping to 0, which would match a sequence at
      // frame 0.
      const std::uint32_t after =
          c.manager_tick == std::numeric_limits<std::uint32_t>::max() ? c.manager_tick : c.manager_tick + 1;
      // The last update was on the sequence's frame or the one before it: at frame 50 the clock's
      // tick is 50 or 49.
      if (c.manager_tick != s.frame && after != s.frame) return invalid("native clock update order");
      // A running blend and two different tracks go together. A blend onto the same track fails,
      // and so do two tracks without a blend.
      if ((c.blend > 0) != (c.incoming_track != c.current_track))
        return invalid("native clock blend identity");
    }
    return {};
  }

  // One player's own fields, then his action by kind.
  Result<void> player_fields(const body::player::Player& p) const {
    using validation::floats;
    if (p.team > 1) return invalid("team reference");
    KOVO_TRY_VOID(floats(std::span<const float>(&p.rise, 1), "player rise"));
    KOVO_TRY_VOID(floats(p.flight.velocity, "player flight"));
    KOVO_TRY_VOID(floats(p.aim_point, "player aim point"));
    KOVO_TRY_VOID(floats(p.flight.second, "player flight"));
    KOVO_TRY_VOID(floats(p.flight.third, "player flight"));
    KOVO_TRY_VOID(floats(std::span<const float>(&p.flight.scalar, 1), "player flight"));
    if (p.channel_start && p.channel_start->from) {
      KOVO_TRY_VOID(floats(std::span<const float>(&p.channel_start->from->frame, 1), "channel start frame"));
    }
    const std::array<float, 2> course{p.course, p.heading};
    KOVO_TRY_VOID(floats(course, "player course"));
    if (p.face_time < 0) return invalid("face time");
    if (!player(p.box_out[0]) || !player(p.box_out[1])) return invalid("box-out partners");
    // The head turning indexes players with the look's player and a kind-1 aim's byte.
    const body::player::HeadLook& look = p.head_look;
    if (look.bits > 7 || look.picks >= 16 || look.target < -1 || !player(look.player) ||
        (look.aim && look.aim->kind == 1 && !player(std::size_t{look.aim->value})))
      return invalid("head look");
    if (p.stand) {
      if (p.stand->script >= 59) return invalid("stand script");
      KOVO_TRY_VOID(script_clock(p.stand->run, steps(body::steps::Table::Stand, p.stand->script)));
    }
    if (p.weight == 0) return invalid("player weight");
    if (p.body_scales) {
      KOVO_TRY_VOID(floats(*p.body_scales, "body scales"));
      // floats lets zero and negative values through, so each scale is tested again.
      for (const float s : *p.body_scales) {
        if (!(s > 0.0f)) return invalid("positive body scales");
      }
    }
    // Eleven bits, one for each number from 0 to 10: 2047 has them all set.
    if (p.native_dunks && *p.native_dunks > 2047) return invalid("native dunk slots");
    if (p.native_tricks) {
      for (std::size_t k = 0; k < 11; ++k) {
        const body::player::TrickIdentity& t = (*p.native_tricks)[k];
        // Each entry carries its own position as its slot number, so a reordered list fails. The
        // level is likewise fixed by the position, through kLevels.
        if (t.slot != k) return invalid("native trick slot order");
        if (t.level != body::player::NativeTricks::kLevels[k]) return invalid("native trick slot level");
        // The limit is 74 here, one lower than the 75 that action() allows for a running trick.
        if (t.script > 74) return invalid("native trick script");
        if (t.equipped_row && (*t.equipped_row < 54 || *t.equipped_row > 92))
          return invalid("native trick equipped row");
      }
    }
    if (!units(p.ratings)) return invalid("ratings");
    KOVO_TRY_VOID(floats(std::span<const float>(&p.reach, 1), "reach"));
    if (!(p.reach > 0.0f)) return invalid("positive reach");
    KOVO_TRY_VOID(floats(p.position, "player position"));
    const std::array<float, 4> movement{p.facing, p.speed, p.height, p.turbo};
    KOVO_TRY_VOID(floats(movement, "player movement/turbo"));
    // The player's turbo is a copy of his pool's value and is held to the same range of 0 to 1 as
    // the pools.
    if (!unit(p.turbo)) return invalid("turbo range");
    const std::array<float, 2> channel{p.gait.phase, p.gait.frame_step};
    KOVO_TRY_VOID(floats(channel, "player gait channel"));
    if (!(p.gait.phase >= 0.0f)) return invalid("player gait channel phase");
    // The step must be above 0, whereas the phase just above may be 0.
    if (!(p.gait.frame_step > 0.0f)) return invalid("player gait channel frame step");
    if (p.gait.blend < 0) return invalid("player gait channel blend counter");
    // Either -1 or a value in the unsigned 16-bit range, 0 to 65535.
    if (p.received_flight < -1 || p.received_flight > 65535) return invalid("player received flight");
    // Kept in a local so that the span below has an address to point at.
    const float elapsed = p.action.elapsed();
    KOVO_TRY_VOID(floats(std::span<const float>(&elapsed, 1), "action elapsed"));
    if (!(elapsed >= 0.0f)) return invalid("action elapsed range");
    return action(p.action, p);
  }

  // An empty clip reference passes, as there is no frame to read. That test has to come before the
  // dereference.
  static Result<void> clip_frame(const body::ClipRef& from, std::string_view name) {
    if (!from) return {};
    return validation::floats(std::span<const float>(&from->frame, 1), name);
  }

  // A trick latched from a native slot names that slot as the player (or, without slots of his
  // own, the built-in table) holds it.
  static bool latched_slot_fits(const body::player::TrickIdentity& id, const body::player::Player& p) {
    // The slot number is tested before the lookup below uses it.
    if (id.slot >= 11) return false;
    const body::player::TrickIdentity slot = body::player::NativeTricks::of(p, id.slot);
    // All four parts must agree. If a slot's content changes while a trick latched from it is
    // still running, the world fails here.
    return slot.slot == id.slot && slot.script == id.script && slot.level == id.level &&
           slot.equipped_row == id.equipped_row;
  }

  // Each branch handles one kind of action, and a kind that has no branch passes. A new kind that
  // carries a player, row or script number therefore needs a branch of its own. Within a branch,
  // the script limit comes before the step lookup that uses the script.
  Result<void> action(const body::player::Action& a, const body::player::Player& p) const {
    using namespace body::player;
    using validation::floats;
    if (const auto* s = a.get_if<Shooting>()) {
      if (s->hoop > 1) return invalid("hoop reference");
      KOVO_TRY_VOID(validation::level(s->brevanto, 0, 2, "shooting brevanto level"));
      if (s->script > 35) return invalid("shooting script");
    } else if (const auto* d = a.get_if<Dunking>()) {
      KOVO_TRY_VOID(move(d->hoop, d->from, d->to, d->row));
    } else if (const auto* l = a.get_if<Layup>()) {
      KOVO_TRY_VOID(move(l->hoop, l->from, l->to, l->row));
    } else if (const auto* f = a.get_if<PumpFake>()) {
      if (f->script > 35) return invalid("pump fake script");
    } else if (const auto* ps = a.get_if<Passing>()) {
      // 255 is let through; any other row must be from 0 to 92.
      if (ps->row != 255 && ps->row > 92) return invalid("passing row");
    } else if (const auto* st = a.get_if<Stealing>()) {
      // The flag and the stance must agree: a stance is present exactly when counter is set.
      if (st->counter != st->stance.has_value()) return invalid("counter stance");
      if (const auto& sw = st->swipe) {
        // The script is tested first because it indexes the lengths. The tick may run 5 past the
        // swipe's end: script 1 lasts 27 ticks, so 32 passes and 33 fails.
        if (sw->script >= 5 || sw->tick > kSwipeLengths[sw->script] + 5)
          return invalid("swipe script and tick");
        KOVO_TRY_VOID(clip_frame(sw->from, "swipe clip frame"));
      } else if (const auto& c = st->stance) {
        if (c->script > 3) return invalid("counter stance script");
        KOVO_TRY_VOID(script_clock(c->run, steps(body::steps::Table::Counter, c->script)));
        // The cast turns a negative facing into a large number, so this one test keeps it within 0
        // to 1023.
        if (static_cast<std::uint32_t>(c->word) > 1023) return invalid("counter stance facing");
        KOVO_TRY_VOID(clip_frame(c->from, "counter stance clip frame"));
      }
    } else if (const auto* j = a.get_if<Jumping>()) {
      if (const auto& b = j->block) {
        if (b->script > 14) return invalid("block jump script");
        const std::array<float, 3> v{b->vy, b->drift[0], b->drift[1]};
        KOVO_TRY_VOID(floats(v, "block jump"));
        KOVO_TRY_VOID(clip_frame(b->from, "block jump"));
      }
    } else if (const auto* t = a.get_if<Trick>()) {
      if (t->id.script > 75) return invalid("trick script");
      KOVO_TRY_VOID(validation::level(t->id.level, 0, 4, "trick value class"));
      // A slot of 255 skips the comparison. Slots 11 to 254 are refused inside latched_slot_fits.
      if (t->id.slot != 255 && !latched_slot_fits(t->id, p)) return invalid("latched trick slot identity");
      KOVO_TRY_VOID(script_clock(t->play.run, steps(body::steps::Table::Trick, t->id.script)));
      KOVO_TRY_VOID(floats(t->play.drift, "trick drift"));
      if (!player(t->play.faked)) return invalid("faked defender");
      // The defender a trick threw travels as a byte (255 none): he must be a player.
      if (!player(t->play.victim)) return invalid("trick victim");
      KOVO_TRY_VOID(clip_frame(t->play.from, "trick clip frame"));
    } else if (const auto* s = a.get_if<Stumbling>()) {
      KOVO_TRY_VOID(floats(std::span<const float>(&s->duration, 1), "stumble duration"));
      if (!(s->duration >= 0.0f)) return invalid("stumble duration range");
      if (const auto& r = s->reaction) {
        if (r->script > 86) return invalid("reaction script");
        KOVO_TRY_VOID(script_clock(r->run, steps(body::steps::Table::Reaction, r->script)));
        KOVO_TRY_VOID(floats(r->drift, "reaction drift"));
        KOVO_TRY_VOID(floats(std::span<const float>(&r->vy, 1), "reaction rise"));
        KOVO_TRY_VOID(clip_frame(r->from, "reaction clip frame"));
      }
    } else if (const auto* dv = a.get_if<Dive>()) {
      if (dv->script > 1) return invalid("dive script");
    } else if (const auto* sc = a.get_if<Scoop>()) {
      KOVO_TRY_VOID(script_clock(sc->play.run, kScoopSteps));
      KOVO_TRY_VOID(clip_frame(sc->play.from, "scoop clip frame"));
    } else if (const auto* tj = a.get_if<TipJump>()) {
      if (tj->script > 2) return invalid("tip jump script");
      const std::array<float, 3> v{tj->vy, tj->drift[0], tj->drift[1]};
      KOVO_TRY_VOID(floats(v, "tip jump"));
    } else if (const auto* rj = a.get_if<ReboundJump>()) {
      if (rj->script > 16) return invalid("rebound jump script");
      if (static_cast<std::uint32_t>(rj->word) > 1023) return invalid("rebound jump facing");
      const std::array<float, 3> v{rj->vy, rj->drift[0], rj->drift[1]};
      KOVO_TRY_VOID(floats(v, "rebound jump"));
      KOVO_TRY_VOID(clip_frame(rj->from, "rebound jump clip"));
    }
    return {};
  }

  static Result<void> move(std::size_t hoop, const std::array<float, 2>& from, const std::array<float, 2>& to,
                           std::uint8_t row) {
    // Dunks and layups share these checks. Row 255 passes without a lookup; any other row must be
    // one that move_row can find.
    if (hoop > 1) return invalid("hoop reference");
    KOVO_TRY_VOID(validation::floats(from, "action origin"));
    KOVO_TRY_VOID(validation::floats(to, "action target"));
    if (row != 255 && body::timing::move_row(row) == nullptr) return invalid("move row");
    return {};
  }

  const World& w_;
  std::size_t p_;
  World::Passed passed_;  // the shared tables that passed their own checks before
};

}  // namespace

// An empty Passed names no tables, so the gait table, the staged configuration and the rim rigs
// are all checked in full.
Result<void> World::validate() const { return Checker(*this, Passed{}).run(); }

// A table is skipped only if the world still holds the one that passed: the gait table and staged
// configuration are matched by address, the rim rigs by their bytes. The rigs pointer is read
// through, so it must be null or stay valid during the call.
Result<void> World::validate(const Passed& passed) const { return Checker(*this, passed).run(); }

}  // namespace kovo_sim

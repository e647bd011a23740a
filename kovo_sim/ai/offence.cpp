// The offensive readings of the court (openness, shot quality, spots by zone, the open lane, the
// juke, bail-out and trick-pass tests, the pad chords of a shoot or trick press), and the shooting
// and passing acts.
#include "kovo_sim/ai/offence.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "base/num.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/plays.hpp"
#include "kovo_sim/core/angle.hpp"

namespace kovo_sim::ai {

using angle::cos1024;
using body::player::Dive;
using body::player::Dunking;
using body::player::Jumping;
using body::player::Layup;
using body::player::PumpFake;
using body::player::ReboundJump;
using body::player::Shooting;
using body::player::Stealing;
using body::player::Stumbling;
using body::player::Trick;

namespace {

// A percent draw against t: the draw's remainder by 100 lies below t.
bool percent(rng::Rng& generator, std::int32_t t) {
  // The remainder lies in 0..99, so t at or below 0 never succeeds and t of 100 or more always
  // does. One draw is used up either way, so the generator's later sequence does not depend on t.
  // The 64-bit signed comparison keeps a negative t from turning into a huge unsigned number.
  return static_cast<std::int64_t>(generator.next_u32() % 100) < t;
}
bool percent(Ctx& ctx, std::int32_t t) { return percent(ctx.generator, t); }

// The skill scale's value for p's team over (a, b, c, d), rounded to a whole number.
std::int32_t skill_points(const Ctx& ctx, std::size_t p, float a, float b, float c, float d) {
  return kovo_base::sat_cast<std::int32_t>(skill::value(ctx, ctx.team(p), a, b, c, d) + 0.5f);
}

// The delay of a pass press: 6 to 8 held ticks from one draw.
std::int32_t press_delay(Ctx& ctx) { return static_cast<std::int32_t>(ctx.rand() % 3) + 6; }

// Rating entry e of p as points 0..99.
std::int32_t points(const body::player::Player& p, std::size_t e) {
  return angle::rating_points(p.ratings[e]);
}

// A player's size: his reach value in feet, at least 4.
float size_of(const body::player::Player& p) { return kovo_base::max_number(p.reach / 1.5694f, 4.0f); }

// Distance over the floor: a Point holds x and z, so height plays no part.
float planar(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

// -1 when the hoop p's team attacks lies at negative x, else +1.
float side_of(const Ctx& ctx, std::size_t p) { return ctx.hoop(ctx.team(p))[0] < 0.0f ? -1.0f : 1.0f; }

// The special-move rules are on and p's team has a full meter.
bool sure_thing(const Ctx& ctx, std::size_t p) { return ctx.meter_full(ctx.team(p)); }

}  // namespace

// With the shot clock off the answer is false, which switches off the late-clock rules of the
// callers. The fraction is dropped before the test: with 4.9 seconds left the whole value is 4,
// which is below 5 but not below 4.
bool offence::clock_below(const Ctx& ctx, std::int32_t seconds) {
  if (!ctx.shot_clock_on()) return false;
  const std::int32_t whole =
      kovo_base::rem_euclid(kovo_base::sat_cast<std::int32_t>(ctx.shot_clock_seconds()), 60);
  return whole < seconds;
}

namespace {

// In these two lessons Shoot::update stops for the shot whatever its quality and skips its random
// early press, and should_pass does not bail out because of a jumping defender.
bool shooting_lesson(const Ctx& ctx) {
  const auto lesson = ctx.lesson_kind();
  return lesson && (*lesson == 9 || *lesson == 11);
}

// The height of o's highest hand or head, or without a pose his height plus his reach value.
float top_of(const Ctx& ctx, std::size_t o) {
  if (const auto top = ctx.top_bone(o)) return *top;
  return ctx.height(o) + ctx.player(o).reach;
}

// A point as a heading 0..1023 given by its low bits.
std::uint32_t low_bits(std::int32_t k) { return static_cast<std::uint32_t>(k) & 1023u; }

// The spot moved out to 12 ft from the point the ball's player is heading for, when nearer.
Point push_out(const Ctx& ctx, std::size_t p, Point spot) {
  // The ball's own player is left alone, since he would otherwise be pushed away from his own
  // destination.
  const std::optional<std::size_t> ball = ctx.ball_player();
  if (!ball || *ball == p) return spot;
  const Point q = ctx.heading_for(*ball);
  const float d = planar(spot, q);
  if (!(d < 12.0f)) return spot;
  // Scaling the offset keeps its direction: a spot 6 ft from q gives k = 2, so the offset doubles
  // to 12 ft.
  const float k = 12.0f / d;
  const float x = q[0] + (spot[0] - q[0]) * k;
  const float z = q[1] + (spot[1] - q[1]) * k;
  // The clamp comes last, so staying on the floor wins over the spacing: near a line the result
  // may end up less than 12 ft from q.
  return {kovo_base::clamp_number(x, -41.0f, 41.0f), kovo_base::clamp_number(z, -25.5f, 25.5f)};
}

// The trick-modifier chords by row: the level of a row is its number of modifier buttons.
struct Chord {
  std::uint32_t level;
  std::uint32_t bits;
};
// The rows hold each choice of two, three or four out of the four bits 0x4000, 0x8000, 0x10000 and
// 0x20000. There is no row of level 1. pick_combo picks by position among the rows of a level, so
// reordering them changes which chord a given draw yields.
constexpr std::array<Chord, 11> kChords{{{4, 0x3c000},
                                         {3, 0x1c000},
                                         {3, 0x2c000},
                                         {3, 0x34000},
                                         {3, 0x38000},
                                         {2, 0xc000},
                                         {2, 0x14000},
                                         {2, 0x24000},
                                         {2, 0x18000},
                                         {2, 0x28000},
                                         {2, 0x30000}}};

// How open a player stands by hoop distance (rows) and the nearest opponent's distance (columns),
// off the ball and holding it.
using OpenTable = std::array<std::array<std::int32_t, 9>, 6>;
// Example: 10 ft from the hoop is row 1 and an opponent 7 ft away is column 2, which reads 4.
constexpr OpenTable kOpenOffBall{{{1, 3, 5, 6, 7, 7, 7, 7, 7},
                                  {0, 2, 4, 5, 6, 6, 7, 7, 7},
                                  {0, 1, 3, 5, 5, 6, 7, 7, 7},
                                  {0, 0, 3, 4, 5, 5, 7, 7, 7},
                                  {0, 0, 3, 4, 5, 5, 6, 7, 7},
                                  {0, 0, 3, 4, 5, 5, 6, 7, 7}}};
// Where this differs from the off-ball table, its entry is one higher.
constexpr OpenTable kOpenHolding{{{1, 3, 6, 7, 7, 7, 7, 7, 7},
                                  {0, 2, 4, 5, 6, 6, 7, 7, 7},
                                  {0, 1, 3, 5, 6, 6, 7, 7, 7},
                                  {0, 0, 3, 5, 5, 6, 7, 7, 7},
                                  {0, 0, 3, 5, 5, 6, 6, 7, 7},
                                  {0, 0, 3, 5, 5, 6, 6, 7, 7}}};
// Five edges make the six rows and the eight below make the nine columns. band_of can return the
// number of edges itself, so the tables must stay one larger than the edge lists in both
// directions.
constexpr std::array<float, 5> kOpenRows{8.0f, 19.0f, 23.75f, 31.75f, 42.0f};
constexpr std::array<float, 8> kOpenColumns{4.0f, 6.0f, 8.0f, 10.0f, 12.0f, 14.0f, 16.5f, 20.0f};

// The band of v: the first edge it does not exceed, else one past the last.
template <std::size_t N>
std::size_t band_of(float v, const std::array<float, N>& edges) {
  // The edges must ascend, as the first match wins. A value equal to an edge belongs to the lower
  // band: exactly 8 ft from the hoop is still row 0.
  for (std::size_t k = 0; k < N; ++k) {
    if (v <= edges[k]) return k;
  }
  return N;
}

}  // namespace

// --- The acts' creators ---------------------------------------------------------------------------

offence::Shoot offence::Shoot::make(Ctx& ctx, std::size_t p) {
  Shoot s;
  s.pull_up = true;
  s.baseline = true;
  s.first_look = true;
  // The shooting lessons always pull up.
  const auto lesson = ctx.lesson_kind();
  if (!(lesson && (*lesson == 9 || *lesson == 11))) {
    // The man nearest to the rim goes straight up; anyone else pulls up on three draws out of
    // four.
    if (ctx.nearest_to_rim() == p) {
      s.pull_up = false;
    } else {
      s.pull_up = ctx.rand() % 4 != 0;
    }
  }
  // The result reaches should_pass inverted as its flag: a failed draw limits his bail-out passes
  // to those close to the rim or from the baseline.
  s.may_pass = percent(ctx, skill_points(ctx, p, 40.0f, 50.0f, 50.0f, 100.0f));
  // Only a player already inside the arc and the corner line, with at least 50 points in rating
  // entry 1, will step back towards the arc before shooting.
  s.step_in = std::fabs(ctx.position(p)[1]) < 22.5f && ctx.hoop_dist(p) < 24.25f &&
              angle::rating_points(ctx.player(p).ratings[1]) >= 50;
  return s;
}

offence::Pass offence::Pass::make(Ctx& ctx, std::optional<std::size_t> target) {
  Pass pass;
  pass.delay = press_delay(ctx);
  // A missing receiver is stored as -1, and Pass::update hands that on to the pad as it is.
  pass.target = target ? static_cast<std::int32_t>(*target) : -1;
  return pass;
}

offence::TrickPass offence::TrickPass::make(Ctx& ctx, std::size_t target, bool reaching) {
  TrickPass pass;
  pass.target = static_cast<std::int32_t>(target);
  pass.delay = press_delay(ctx);
  pass.reaching = reaching;
  return pass;
}

// TrickPass::update reads a negative target as a throw out of the move; this creator leaves target
// at the type's default.
offence::TrickPass offence::TrickPass::new_out(Ctx& ctx) {
  TrickPass pass;
  pass.delay = press_delay(ctx);
  return pass;
}

// --- The acts' steps -----------------------------------------------------------------------------

void offence::Pass::update(Ctx& ctx, Brain& brain, std::size_t p) {
  if (ctx.catching(p)) return;
  // Turning takes a tick of its own before the press. It needs a real receiver, because a target
  // of -1 would be cast to an enormous index.
  if (face_first) {
    brain.face_point(ctx, p, ctx.position(static_cast<std::size_t>(target)), 1, 0);
    face_first = false;
    return;
  }
  const std::int32_t phase = ctx.game.phase;
  // In phases 2 to 5 the press waits until the ball has been held for more than delay ticks: a
  // delay of 6 lets it through at 7. Other phases do not wait.
  if (phase >= 2 && phase <= 5 && delay >= ctx.game.held_ticks) return;
  brain.stop(ctx, p);
  // The press goes out on alternate calls, starting with the first one for which tapped is false,
  // so the button is let go between presses and can be pressed afresh if the pass has not started.
  const bool was = tapped;
  tapped = !tapped;
  if (!was) {
    brain.pad.aim_at = target;
    brain.pad.buttons |= 0x100;
  }
}

void offence::LessonHold::update(Ctx& ctx, Brain& brain, std::size_t p) {
  // The press is offered on every other call and is left out while a juke is running, so that
  // build does not draw a new chord on top of it.
  if (!toggle && !juking(ctx, brain.pad.buttons, p)) (void)build(ctx, brain, p, 0x10);
  toggle = !toggle;
}

void offence::LessonJuke::update(Ctx& ctx, Brain& brain, std::size_t p) {
  const std::optional<std::size_t> o = ctx.nth_opponent(p, 0, false);
  // He turns to the nearest opponent when that man is closer to the hoop than he is, otherwise to
  // the hoop itself.
  const Point at = o && ctx.hoop_dist(p) > ctx.hoop_dist(*o) ? ctx.position(*o) : ctx.hoop(ctx.team(p));
  if (juking(ctx, brain.pad.buttons, p)) return;
  brain.face_point(ctx, p, at, 1, 0);
  (void)build(ctx, brain, p, 0x10);
}

// The shot runs as a chain of stages: leave the baseline, wait out the early press, pull up, step
// out to the arc, turn to a late defender, then press. A stage that uses the tick returns, and the
// flags remember which stages are over, so the order of the tests is the order of play.
void offence::Shoot::update(Ctx& ctx, Brain& brain, std::size_t p) {
  // A juke moves him, so the baseline test is armed again and any wait is dropped.
  if (juking(ctx, brain.pad.buttons, p)) {
    waiting = false;
    baseline = true;
    return;
  }
  // The flag stays set while he is still there, so the steering repeats each tick until he is
  // clear.
  if (baseline && on_baseline(ctx, p, -2.0f, 80.0f)) {
    brain.steer(ctx, p, off_baseline(ctx, p), 3, 1, std::nullopt);
    return;
  }
  baseline = false;
  // After the early press nothing else is done until busy reads false, and the tick on which it
  // does is spent as well.
  if (waiting) {
    if (!busy(ctx, p)) waiting = false;
    return;
  }
  const bool lesson = shooting_lesson(ctx);
  if (pull_up) {
    // With the stick pushed less than 16 there is no run to pull up from, so outside the lessons
    // the look fails without asking for the quality. A failed look leaves pull_up set: it is tried
    // again next tick while the stages below go on.
    const bool look = brain.pad.magnitude < 16 ? lesson : (quality(ctx, p) >= 6 || lesson);
    if (look) {
      pull_up = false;
      brain.stop(ctx, p);
      return;
    }
  }
  const float d = ctx.hoop_dist(p);
  if (step_in) {
    // Back out to the arc while nobody stands close.
    bool keep = !clock_below(ctx, 3) && !busy(ctx, p) && std::fabs(ctx.position(p)[1]) < 22.5f &&
                !(d < 20.75f) && d < 24.25f;
    // One standing opponent within 14 ft is enough to call the step off. Players who are down do
    // not count.
    for (const std::size_t o : ctx.by_distance(p)) {
      if (!keep) break;
      if (ctx.team(o) != ctx.team(p) && !ctx.down(o) && ctx.between(p, o) < 14.0f) keep = false;
    }
    if (keep) {
      brain.steer(ctx, p, ctx.hoop_angle(p), 3, 1, std::nullopt);
      return;
    }
    // Nothing in this act sets the flag again, so once given up the step out is over for good.
    step_in = false;
  }
  // The flag is spent on the first tick that gets this far, whatever comes of it, so the turn
  // towards a defender happens at most once per shot.
  const bool look = first_look;
  first_look = false;
  if (look && clock_below(ctx, 5) && d > 14.0f) {
    // Late in the clock a defender close in front is turned to first.
    const std::optional<std::size_t> o = ctx.nth_opponent(p, 0, true);
    // The extra foot lets a defender count as in front even when he stands slightly farther from
    // the hoop than the shooter.
    if (o && ctx.between(p, *o) < 15.0f && ctx.hoop_dist(*o) < d + 1.0f &&
        ball::shooting::evaluate_contest_angle(contest_view(ctx, p, *o), size_of(ctx.player(p)), d) != 0) {
      if (const std::optional<std::size_t> again = ctx.nth_opponent(p, 0, true))
        brain.face(ctx.angle_between(p, *again), 3);
      return;
    }
  }
  // With a poor shot, of quality 4 or less, each tick has a one in sixteen chance of an early
  // press. The fired flag holds it to one per shot, and the generator is touched only when all the
  // conditions are met.
  if (!lesson && !fired && can_act(ctx, p) && ctx.player(p).hold_state != 1 && quality(ctx, p) <= 4) {
    const std::uint32_t early = ctx.rand();
    if (early % 16 == 0) {
      waiting = true;
      fired = true;
      brain.stop(ctx, p);
      brain.pad.buttons |= 0x80;
      return;
    }
  }
  if (ctx.person_team[ctx.team(p)] == 0 && should_pass(ctx, p, !may_pass)) {
    done = true;
    // The search may find nobody; Pass::make then stores -1.
    const std::optional<std::size_t> to = pass_target(ctx, p);
    brain.push(Pass::make(ctx, to));
    return;
  }
  if (!can_act(ctx, p)) return;
  // When tricks matter, a player not yet in dunk range hands over to a Drive and this shot ends;
  // one in range presses and heads for the hoop. Otherwise he presses at once, and from under 14
  // ft a skill draw decides whether he also moves in. mode_pass may use a draw itself, so two
  // calls in one tick can give different answers.
  if (mode_pass(ctx, ctx.generator, p)) {
    if (!dunk_close(ctx, p)) {
      done = true;
      brain.push(Drive::make(ctx, p));
      return;
    }
    (void)build(ctx, brain, p, 0x80);
  } else {
    (void)build(ctx, brain, p, 0x80);
    if (d >= 14.0f) return;
    if (!percent(ctx, skill_points(ctx, p, 0.0f, 50.0f, 100.0f, 100.0f))) return;
  }
  const std::int32_t h = ctx.angle_to_hoop(p);
  // Reached on the dunk path or after a won draw: body and stick both go to the hoop along with
  // the press already on the pad.
  brain.face(h, 1);
  brain.steer(ctx, p, h, 3, 1, std::nullopt);
}

// --- Readings of the court ------------------------------------------------------------------------

bool offence::busy(const Ctx& ctx, std::size_t p) {
  const body::player::Action& a = ctx.action(p);
  if (a.get_if<Shooting>() || a.get_if<Dunking>() || a.get_if<Layup>()) return true;
  if (ctx.leaping(p) && ctx.holds(p)) return true;
  if (a.get_if<PumpFake>()) return true;
  // This reading takes no player, so while it holds everybody counts as busy.
  return ctx.self_pass();
}

bool offence::path_open_ignoring(const Ctx& ctx, std::size_t p,
                                 std::optional<std::array<std::int32_t, 3>> ignore) {
  // The lane is a wedge whose tip lies behind p and which widens towards the hoop. It is open when
  // no opponent who counts stands inside it, and under 3 ft from the hoop it is open outright.
  const float d = ctx.hoop_dist(p);
  if (d < 3.0f) return true;

  // The lane: wc wide on each side at p, wide2 at the reach ahead of him.
  float w = 0.0f;
  float wide = 0.0f;
  if (ctx.holds(p)) {
    w = 4.0f;
    wide = 6.0f;
  } else if (d <= 8.0f) {
    w = 5.0f;
    wide = 7.0f;
  } else if (d >= 20.0f) {
    w = 6.0f;
    wide = 8.0f;
  } else {
    // Off the ball the widths grow evenly between 8 and 20 ft: at 14 ft g is 0.5, which gives 5.5
    // and 7.5.
    const float g = (d - 8.0f) / 12.0f;
    w = 5.0f + g;
    wide = 7.0f + g;
  }
  const Point at = ctx.position(p);
  const Point hoop = ctx.attacked_hoop();
  const std::int32_t a = angle::unmasked_steps_of_direction(hoop[0] - at[0], hoop[1] - at[1]);
  const float wc = kovo_base::max_number(w, 1.0f);
  // The far end is kept at least half a foot wider than the near end. Without that the division
  // for back could be by zero, and the wedge would have no tip.
  const float wide2 = wide - wc < 0.5f ? wc + 0.5f : wide;
  const float reach = kovo_base::min_number(0.9f * d, 20.0f);
  // Similar triangles give how far behind p the two edges meet. A holder 10 ft out has reach 9, so
  // back is 9 * 4 / 2 = 18: the half width is 4 at 18 ft from the tip and 6 at 27 ft.
  const float back = kovo_base::min_number(reach * wc / (wide2 - wc), 1000.0f);
  const auto turn = [](std::int32_t v) { return static_cast<std::uint32_t>(kovo_base::rem_euclid(v, 1024)); };
  // Three quarters of a turn forward is a quarter back, so this cosine is the sine of a: s carries
  // the x part of the direction and c the z part.
  const float s = cos1024(turn(a + 768));
  const float c = cos1024(turn(a));
  // The wedge's half angle, capped at 171 steps of 1024, about 60 degrees. The holder in the
  // example above gets about 36 steps, from a slope of 6 in 27.
  const std::int32_t half = std::min(court::heading_of(wide2, reach + back) & 1023, 171);
  const std::int32_t b = court::heading_of(at[0] - hoop[0], at[1] - hoop[1]);
  const Point own = ctx.hoop(ctx.team(p));
  // The tip lies on the line from the hoop through p, carried on by back behind him.
  const Point apex{own[0] - (back + d) * s, own[1] - (back + d) * c};

  const std::size_t mine = ctx.slot(p);
  const Players them = ctx.squad(ctx.team(p) == 0 ? 1 : 0);
  for (std::size_t i = 0; i < them.size(); ++i) {
    const std::size_t o = them[i];
    // The list goes by position in the opposing squad: a man whose entry names p is passed over,
    // except the one in the same slot as p.
    if (ignore && i != mine && i < 3 && (*ignore)[i] == static_cast<std::int32_t>(p)) continue;
    // A defender in the air cannot close the lane to a runner, but he does count against a player
    // already in a shot.
    if (ctx.action(o).get_if<Jumping>() && !busy(ctx, p)) continue;
    if (ctx.down(o)) continue;
    const float e = ctx.between(p, o);
    // With a list given, any counted opponent within 3 ft closes the lane, whatever side he is on.
    if (ignore && e < 3.0f) return false;
    // Only men within reach who are at most a foot farther from the hoop than p can be in the way.
    if (e < reach && d > ctx.hoop_dist(o) - 1.0f) {
      const Point there = ctx.position(o);
      const std::int32_t to_apex = court::heading_of(apex[0] - there[0], apex[1] - there[1]);
      // Seen from a man inside the wedge, the tip lies in nearly the direction that leads from the
      // hoop to p. A difference equal to the half angle still counts as inside.
      if (std::abs(court::wrap(to_apex - b)) <= half) return false;
    }
  }
  return true;
}

// --- Small predicates -----------------------------------------------------------------------------

bool offence::can_act(const Ctx& ctx, std::size_t p) {
  if (!ctx.holds(p)) return false;
  const body::player::Action& a = ctx.action(p);
  if (a.is_none() && ctx.catch_holds(p)) return false;
  if (a.get_if<Jumping>() || a.get_if<Stumbling>() || a.get_if<Dive>() || a.get_if<ReboundJump>())
    return false;
  // Script 75 is the one trick during which he may still act. juking makes the same exception, so
  // the two tests have to be changed together.
  if (const auto* trick = a.get_if<Trick>()) return trick->id.script == 75;
  return true;
}

bool offence::outside(const Ctx& ctx, std::size_t p, float margin) {
  // A margin of 0.5 gives 22.5 ft off the centre line or 24.25 ft from the hoop, the same borders
  // quality uses for a long shot. The sideways margin never drops below half a foot.
  if (std::fabs(ctx.position(p)[1]) >= kovo_base::max_number(margin, 0.5f) + 22.0f) return true;
  return ctx.hoop_dist(p) >= margin + 23.75f;
}

bool offence::juking(const Ctx& ctx, std::uint32_t buttons, std::size_t p) {
  const body::player::Player& me = ctx.player(p);
  if (const auto* trick = me.action.get_if<Trick>()) {
    if (trick->id.script != 75) return true;
  }
  // The 0x10 press on the pad counts as a juke before the trick action has begun, provided he has
  // the ball and enough turbo for it.
  return ctx.holds(p) && (buttons & 0x10) != 0 && me.turbo >= 0.2f;
}

bool offence::dunk_close(const Ctx& ctx, std::size_t p) {
  return ctx.hoop_dist(p) < 14.0f && ctx.dunk_on(p, true) == 2;
}

std::int32_t offence::off_baseline(const Ctx& ctx, std::size_t p) {
  return ctx.hoop(ctx.team(p))[0] < 0.0f ? 768 : 256;
}

bool offence::on_baseline(const Ctx& ctx, std::size_t p, float margin, float half_degrees) {
  const Point at = ctx.position(p);
  const float edge = 36.75f + margin;
  // It is enough that either the player or the ball is past the edge. A margin of -2 puts that
  // edge at 34.75 ft.
  if (!(std::fabs(at[0]) > edge) && !(std::fabs(ctx.ball.position[0]) > edge)) return false;
  const Point hoop = ctx.attacked_hoop();
  // Close under the hoop the angle says little, so any position within 8 ft counts.
  if (planar(at, hoop) < 8.0f) return true;
  const float l = ctx.hoop(ctx.team(p))[0] >= 0.0f ? 270.0f : 90.0f;
  // 2.844444 is 1024 / 360, turning degrees into heading steps. For 270 and a half width of 80 the
  // window is 540..996. The ends are not wrapped round, so the half width must not exceed 90.
  const auto lo = kovo_base::sat_cast<std::int32_t>((l - half_degrees) * 2.844444f + 0.5f);
  const auto hi = kovo_base::sat_cast<std::int32_t>((l + half_degrees) * 2.844444f + 0.5f);
  const std::int32_t h = court::heading_of(hoop[0] - at[0], hoop[1] - at[1]);
  return h >= lo && h <= hi;
}

ball::shooting::ContestView offence::contest_view(const Ctx& ctx, std::size_t s, std::size_t d) {
  const body::player::Player& defender = ctx.player(d);
  ball::shooting::ContestView v;
  v.separation = planar(ctx.player(s).position, defender.position);
  // This is the defender's own distance to the hoop, not the shooter's.
  v.hoop_distance = planar(defender.position, ctx.attacked_hoop());
  v.size = size_of(defender);
  v.block = points(defender, 4);
  return v;
}

// --- Shot quality and openness --------------------------------------------------------------------

std::uint8_t offence::quality(const Ctx& ctx, std::size_t p) {
  std::optional<ball::shooting::ContestView> first;
  std::optional<ball::shooting::ContestView> second;
  // Takes the first two standing men among the three nearest. One who is down leaves his place to
  // the next, and with nobody standing both views stay empty.
  for (std::size_t n = 0; n < 3 && !second; ++n) {
    const std::optional<std::size_t> o = ctx.nth_opponent(p, n, false);
    if (!o || ctx.down(*o)) continue;
    (first ? second : first) = contest_view(ctx, p, *o);
  }
  const body::player::Player& me = ctx.player(p);
  ball::shooting::ShotQualityInput in;
  in.distance = ctx.hoop_dist(p);
  in.shot_rating = points(me, 0);
  in.long_rating = points(me, 1);
  in.dunk_rating = points(me, 2);
  in.size = size_of(me);
  in.long_range = in.distance >= 24.25f || std::fabs(me.position[1]) >= 22.5f;
  in.sure = sure_thing(ctx, p);
  return ball::shooting::evaluate_shot_quality_tier(in, first, second);
}

std::int32_t offence::openness(const Ctx& ctx, std::size_t p) {
  const Point at = ctx.position(p);
  const std::size_t mine = ctx.team(p);
  // A player off the attacking team or outside the floor is not open at all. The negated
  // comparisons also send a NaN position here.
  if (mine != ctx.attacking() || !(std::fabs(at[1]) <= 27.5f) || !(std::fabs(at[0]) <= 43.0f)) return 0;

  // The standing ones among the three nearest opponents, nearest first.
  std::array<std::size_t, 3> kept{};
  std::size_t n_kept = 0;
  std::size_t seen = 0;
  for (const std::size_t o : ctx.by_distance(p)) {
    if (ctx.team(o) == mine) continue;
    if (!ctx.down(o)) kept[n_kept++] = o;
    // Men who are down use up a place among the three, so a fourth opponent is never brought in
    // for them.
    if (++seen == 3) break;
  }
  // With all the nearest opponents down he gets the top mark, and kept[0] below can rely on
  // holding somebody.
  if (n_kept == 0) return 7;

  const Point ball{ctx.ball.position[0], ctx.ball.position[2]};
  const std::optional<std::size_t> holder = ctx.holder();
  const bool holding = holder == p;
  float f = 1.0f;
  if (!holder) {
    f = planar(at, ball);
  } else if (!holding) {
    f = ctx.between(p, *holder);
  }

  const float hoop_d = ctx.hoop_dist(p);
  float u = ctx.between(p, kept[0]);
  if (holder && !holding) {
    // The defender's distance is rescaled by how far p is from the holder. At 20 ft the factor is
    // 0.8, so a gap of 10 ft reads as 8; at 5 ft it is 1 and at 2 ft it is 1.3. Beyond 35 ft it
    // stays at 0.5.
    if (f > 10.0f) {
      u = u * kovo_base::max_number((120.0f - 2.0f * f) / 100.0f, 0.5f);
    } else {
      u = (15.0f - f) * u / 10.0f;
    }
  }
  const OpenTable& table = holding ? kOpenHolding : kOpenOffBall;
  std::int32_t a = table[band_of(hoop_d, kOpenRows)][band_of(u, kOpenColumns)];
  // A second defender within 8 ft costs a point.
  if (n_kept > 1 && ctx.between(p, kept[1]) < 8.0f) a -= 1;

  // The deductions below judge a pass to p, so they do not apply to the holder or to a loose ball.
  if (holding || std::holds_alternative<ball::Loose>(ctx.ball.state)) return std::clamp(a, 0, 7);

  if (holder) {
    // The first team-mate who is neither p nor the holder, else the holder.
    std::size_t m = *holder;
    for (const std::size_t k : ctx.squad(mine)) {
      if (k != p && k != *holder) {
        m = k;
        break;
      }
    }
    // A point is lost when the other team-mate is more than 10 ft nearer to the holder than p is.
    if (a <= 5 && ctx.between(*holder, m) < f - 10.0f) a -= 1;
  }
  const float db = planar(at, ball);
  // Limits how far from p an opponent can be and still threaten the pass: 15 ft for a ball 30 ft
  // away, 10 ft for one 15 ft away, and the whole distance for one within 10 ft.
  const float cap = db > 20.0f ? db / 2.0f : kovo_base::min_number(db, 10.0f);
  const std::int32_t from_ball = court::heading_of(at[0] - ball[0], at[1] - ball[1]);
  for (const std::size_t o : ctx.squad(mine == 0 ? 1 : 0)) {
    const float ap = ctx.between(p, o);
    if (!(ap < cap)) continue;
    const Point there = ctx.position(o);
    const std::int32_t d = court::wrap(from_ball - court::heading_of(at[0] - there[0], at[1] - there[1]));
    // When the two headings agree, the opponent stands between the ball and p. The tolerance is
    // about 40 degrees for a man within half the cap and about 25 beyond it, and each such man
    // costs a point.
    if (std::abs(d) < (cap / 2.0f > ap ? 114 : 71)) a -= 1;
  }
  // The size test has to come first, as it guards the index.
  if (p < ctx.brains.size() && ctx.brains[p].front_kind == 1) a -= 1;
  if (hoop_d >= 19.0f && ctx.game.phase == 5 && points(ctx.player(p), 1) < 50) a -= 1;
  // The deductions can add up to more than the table gave, so the result is brought back into
  // 0..7.
  return std::clamp(a, 0, 7);
}

std::optional<std::size_t> offence::pass_target(const Ctx& ctx, std::size_t p) {
  std::optional<std::size_t> best;
  std::int32_t best_open = 0;
  for (const std::size_t k : ctx.squad(ctx.team(p))) {
    // Team-mates 31.75 ft or more from the hoop are passed over; only the fallback at the end can
    // still name one.
    if (k == p || ctx.hoop_dist(k) >= 31.75f) continue;
    const std::int32_t open = openness(ctx, k);
    // The first candidate is taken even at openness 0. After that a higher mark wins, and equal
    // marks go to the man nearer to the passer.
    if (!best || open > best_open || (open == best_open && ctx.between(p, k) < ctx.between(p, *best))) {
      best = k;
      best_open = open;
    }
  }
  if (best) return best;
  return ctx.nth_teammate(p, 0);
}

// --- Spots ----------------------------------------------------------------------------------------

bool offence::long_spot(const Ctx& ctx, rng::Rng& generator, std::size_t p) {
  if (sure_thing(ctx, p)) return true;
  // Half the rating on top of 50: no points give a 50 percent chance, 80 points give 90. The
  // full-meter answer above uses no draw.
  return percent(generator, points(ctx.player(p), 1) / 2 + 50);
}

Point offence::spot_in(Ctx& ctx, std::size_t p, std::uint32_t zone, bool long_range) {
  const std::int32_t r1 = points(ctx.player(p), 1);
  bool forced = false;
  if (!long_range && r1 > 50) {
    const std::uint32_t d = ctx.rand();
    // Makes good long shooters go long although the caller did not ask: 80 percent for 51..60
    // points, 90 percent for 61..70, and certain above that. The draw is taken even when the
    // outcome is certain, so the sequence of draws stays the same.
    forced = r1 > 70 || (d % 100) < (r1 >= 61 ? 90u : 80u);
  }
  if (zone == 5 || zone == 6) {
    const std::uint32_t d = ctx.rand();
    // paint_spot sends zones below 5 back here, while this sends it 5 and 6 alone, so the two
    // cannot call each other in a circle.
    return paint_spot(ctx, p, zone, d % 2 == 0);
  }
  bool far = forced || long_range;
  if (!far && zone <= 4) far = long_spot(ctx, ctx.generator, p);

  float x = 0.0f;
  float z = 0.0f;
  if (zone == 0 || zone == 4) {
    // The draws are taken in separate statements to fix their order. Swapping them would change
    // the spots that a given generator state produces.
    const std::uint32_t d1 = ctx.rand();
    const std::uint32_t d2 = ctx.rand();
    x = static_cast<float>(d1 % 35) / 10.0f;
    // Example: remainders 20 and 10 on a far spot give x = 2.0 and z = 24.5, which zone 0 turns
    // into -24.5. With the hoop at positive x the spot is then (34.75, -24.5) before push_out.
    z = far ? 23.5f + static_cast<float>(d2 % 20) / 10.0f : 19.0f + static_cast<float>(d2 % 30) / 10.0f;
    if (zone == 0) z = -z;
  } else {
    const std::int32_t base = zone == 1 ? 614 : zone == 2 ? 512 : 410;
    const std::uint32_t d1 = ctx.rand();
    const std::uint32_t d2 = ctx.rand();
    // 532 stands for straight out from the hoop. Zone 2 spreads from 20 steps on one side of it to
    // 19 on the other, while zones 1 and 3 lie roughly 29 to 43 degrees to either side.
    const std::int32_t a = base + static_cast<std::int32_t>(d1 % 40);
    const float r =
        far ? 26.25f + static_cast<float>(d2 % 35) / 10.0f : 20.75f + static_cast<float>(d2 % 30) / 10.0f;
    x = r * cos1024(low_bits(std::abs(a - 532)));
    // 748 is 1280 less 532, so this is the same angle a quarter turn on, and its cosine is minus
    // the sine. Zone 1 therefore lands at negative z and zone 3 at positive z, before the side is
    // applied.
    z = r * cos1024(low_bits(a + 748));
  }
  const float m = side_of(ctx, p);
  // The side multiplies both coordinates, turning the layout by half a turn for the hoop at
  // negative x. A zone number thus keeps its left or right as the attacker sees it.
  return push_out(ctx, p, {m * (36.75f - x), m * z});
}

Point offence::paint_spot(Ctx& ctx, std::size_t p, std::uint32_t zone, bool near) {
  if (zone < 5) return spot_in(ctx, p, zone, near);
  const float x0 = near ? 34.05f : 26.05f;
  float z0 = near ? 9.0f : 8.0f;
  if (zone == 5) z0 = -z0;
  const std::uint32_t d1 = ctx.rand();
  const std::uint32_t d2 = ctx.rand();
  const std::uint32_t k = d2 % 1024;
  // The spot is scattered around its centre by 0 to 1.75 ft in quarter-foot steps, in the
  // direction k.
  const float g = static_cast<float>(d1 % 8) * 0.25f;
  const float m = side_of(ctx, p);
  return push_out(ctx, p, {m * (x0 + cos1024(k) * g), m * (z0 + cos1024((k + 768) & 1023) * g)});
}

// --- The juke and the bail-outs -------------------------------------------------------------------

bool offence::fresh_combo(const Ctx& ctx, std::size_t p) {
  const body::combo::Chain& combo = ctx.combo();
  if (combo.side != ctx.team(p)) return false;
  // The ball must be in the half of the hoop that p's team attacks.
  if ((ctx.ball.position[0] >= 0.0f) != (ctx.hoop(ctx.team(p))[0] >= 0.0f)) return false;
  const auto& slots = combo.slots;
  for (std::int32_t i = 0; i <= 21; ++i) {
    // For each kind the slots are read from the back, and only the first match is tested for age.
    // A negative kind ends the scan, so entries before it are not seen.
    for (std::size_t k = slots.size(); k-- > 0;) {
      if (slots[k].kind < 0) break;
      if (slots[k].kind != i) continue;
      // The work is done in signed 64 bits so that the difference cannot wrap. At world tick 1000
      // a slot from tick 882 has age 119 and is fresh; one from 881 is not.
      if (static_cast<std::int64_t>(ctx.world_tick()) + 1 - static_cast<std::int64_t>(slots[k].tick) < 120)
        return true;
      break;
    }
  }
  return false;
}

bool offence::should_juke(const Ctx& ctx, std::size_t p, Point target) {
  const body::player::Player& me = ctx.player(p);
  if (clock_below(ctx, 4)) return false;
  if (ctx.person_team[ctx.team(p)] != 0) return false;
  if (ctx.game.held_ticks < 5) return false;
  if (!(me.turbo > 0.2f)) return false;
  if ((me.hold_state & 0x80) != 0) return false;
  // A juke is meant to get past somebody, so an open lane rules it out.
  if (path_open_ignoring(ctx, p, std::nullopt)) return false;
  if (me.height > 0.0f) return false;
  const bool moving = me.speed != 0.0f && me.locomotion != 0 && !ctx.catching(p);
  // A standing player jukes only within 17 ft of the hoop.
  if (!moving && ctx.hoop_dist(p) > 17.0f) return false;

  const Point at = me.position;
  // The heading from the target to p. Compared below with the heading from an opponent to p, it
  // tells whether that man stands on the way to the target.
  const std::int32_t a = court::heading_of(at[0] - target[0], at[1] - target[1]);
  float near = 4.5f;
  float far = 7.0f;
  if (ctx.goal() != 0 && at[0] * side_of(ctx, p) > 0.0f) {
    // With a goal set, and in the attacking half, the skill scale widens the near ring, which
    // makes jukes more frequent. Here near may exceed far, and then the near test alone decides.
    near = static_cast<float>(skill_points(ctx, p, 5.0f, 8.0f, 10.0f, 30.0f));
    far = 12.5f;
  } else if (fresh_combo(ctx, p)) {
    near = 4.9f;
    far = 7.5f;
  }
  for (const std::size_t o : ctx.squad(ctx.team(p) == 0 ? 1 : 0)) {
    const float e = ctx.between(p, o);
    if (e < 7.5f) {
      const auto* steal = ctx.action(o).get_if<Stealing>();
      // The skill value is used as a threshold and not as a chance, so no draw is made. A team
      // above it does not juke into a countering steal.
      if (steal && steal->counter && skill_points(ctx, p, 0.0f, 0.0f, 4.0f, 4.0f) > 1) return false;
    }
    // Inside the near ring the direction does not matter. Between near and far the man must be
    // within about 50 degrees of the line to the target.
    if (near > e) return true;
    const Point there = ctx.position(o);
    if (e < far && std::abs(court::wrap(court::heading_of(at[0] - there[0], at[1] - there[1]) - a)) < 143)
      return true;
  }
  return false;
}

bool offence::should_pass(Ctx& ctx, std::size_t p, bool flag) {
  const body::player::Action& act = ctx.action(p);
  if (const auto* shot = act.get_if<Shooting>(); shot && shot->brevanto != 0) return false;
  // This is a bail-out from a shot already under way: he has to be busy and at least a foot up.
  if (!busy(ctx, p)) return false;
  if (ctx.height(p) < 1.0f) return false;
  if (clock_below(ctx, 4)) return false;
  if (ctx.dunking(p)) return false;
  if (ctx.leaping(p)) return false;

  const float d = ctx.hoop_dist(p);
  const std::array<float, 3>& ball = ctx.ball.position;
  if (d < 4.0f) {
    if (ctx.laying_up(p)) return false;
    if (ball[1] > 12.0f) return false;
    const float dx = ball[0] - ctx.hoop(ctx.team(p))[0];
    const float dz = ball[2];
    // Under the rim he passes only with the ball no higher than 12 ft and within 1.2 ft of the
    // hoop's centre over the floor, 1.44 being 1.2 squared.
    return dx * dx + dz * dz < 1.44f;
  }
  if (on_baseline(ctx, p, 0.7f, 85.0f)) {
    // From the baseline, a player inside the arc bails out with or without the flag. With the flag
    // set, nothing beyond this point can lead to a pass.
    const bool o = outside(ctx, p, 0.5f);
    if (flag) return !o;
    if (!o) return true;
  } else if (flag) {
    return false;
  }
  if (shooting_lesson(ctx)) return false;
  const std::optional<std::size_t> o = ctx.nth_opponent(p, 0, false);
  if (!o || !ctx.action(*o).get_if<Jumping>() || !(ctx.between(p, *o) <= 6.0f) || !(ctx.hoop_dist(*o) <= d)) {
    return false;
  }
  // A ball at least a foot above the defender's reach clears him, so the shot goes on.
  if (ball[1] >= top_of(ctx, *o) + 1.0f) return false;
  // The jumper must also be within about 55 degrees of the line to the hoop; one at the side or
  // behind is no reason to pass.
  return std::abs(court::wrap(ctx.angle_to_hoop(p) - ctx.angle_between(p, *o))) < 156;
}

std::uint8_t offence::trick_pass_out(Ctx& ctx, Brain& brain, std::size_t p, bool flag) {
  const body::player::Player& me = ctx.player(p);
  // Three answers are possible: 2 refuses, 1 comes only from the close-defender case, and 0 means
  // that the last draw was won.
  if (!plays::can_pass_now(ctx, brain, p, 6)) return 2;
  if (me.height > 0.0f) return 2;
  const std::int32_t k = points(me, 6);
  if (k < 70) return 2;
  if (!(me.turbo > 0.2f)) return 2;
  if (!flag) {
    const std::optional<std::size_t> guard = plays::defender(ctx, p);
    if (guard && brain.pad.magnitude <= 15 && ctx.between(p, *guard) <= 12.0f) {
      // A defender close in front who stands still or only reaches: the pass goes past him.
      if (ctx.between(p, *guard) <= 4.0f) return 2;
      if (k < 60) return 2;
      const body::player::Player& g = ctx.player(*guard);
      const auto* steal = g.action.get_if<Stealing>();
      // A guard who is on the move or countering gives a refusal. Otherwise the skill draw
      // decides.
      if ((g.speed == 0.0f || g.locomotion == 0) && !(steal != nullptr && steal->counter)) {
        return percent(ctx, skill_points(ctx, p, 5.0f, 5.0f, 25.0f, 25.0f)) ? 1 : 2;
      }
      return 2;
    }
    const std::int32_t d = court::wrap(
        kovo_base::wrapping_sub(ctx.angle_to_hoop(p), static_cast<std::int32_t>(brain.pad.angle)));
    // The stick must point within a quarter turn of the hoop, or he is not going that way.
    if (d < -256 || d > 256) return 2;
  }
  const Point at = me.position;
  const float ax = std::fabs(at[0]);
  const float az = std::fabs(at[1]);
  if (!(ax < 35.0f) || (at[0] < 0.0f) != (ctx.hoop(ctx.team(p))[0] < 0.0f)) return 2;
  // 0.36397025 is the tangent of 20 degrees. Beyond 3 ft from the centre line he needs enough
  // depth before the plane at 38 ft: at 13 ft sideways, at least 3.64 ft. Flatter angles are
  // refused.
  if (az >= 3.0f && 38.0f - ax < (az - 3.0f) * 0.36397025f) return 2;
  std::int32_t threshold = 0;
  if (flag) {
    threshold = skill_points(ctx, p, 0.0f, 20.0f, 40.0f, 60.0f);
  } else {
    if (!(ax < 29.0f) || !(az < 8.0f)) return 2;
    threshold = skill_points(ctx, p, 5.0f, 5.0f, 25.0f, 25.0f);
  }
  return percent(ctx, threshold) ? 0 : 2;
}

bool offence::dunk_blocked(const Ctx& ctx, std::size_t p) {
  if (ctx.special_task()) return false;
  if (!ctx.dunking(p) || !(ctx.height(p) >= 1.0f) || !(ctx.hoop_dist(p) >= 5.0f)) return false;
  const std::optional<std::size_t> o = ctx.nth_opponent(p, 0, false);
  if (!o || !(ctx.between(p, *o) < 6.0f) || !(ctx.hoop_dist(*o) < ctx.hoop_dist(p))) return false;
  // Only the nearest opponent is looked at. He blocks when his highest point is above the ball;
  // should_pass asks for a foot of clearance besides.
  return top_of(ctx, *o) > ctx.ball.position[1];
}

bool offence::big_dunk_spot(const Ctx& ctx, std::size_t p) {
  if (!path_open_ignoring(ctx, p, std::nullopt)) return false;
  const float d = ctx.hoop_dist(p);
  if (!(std::fabs(ctx.position(p)[1]) < 6.0f) || !(12.5f < d && d < 14.0f)) return false;
  const std::optional<std::size_t> o = ctx.nth_opponent(p, 0, false);
  if (!o || !(ctx.between(p, *o) > 5.0f)) return false;
  const std::int32_t h = ctx.hoop_angle(p);
  // Two windows of 73 steps, about 26 degrees, to either side of 256 and 768, one for each
  // direction along the length of the court.
  return (h >= 183 && h <= 329) || (h >= 695 && h <= 841);
}

// --- The pad chords -------------------------------------------------------------------------------

std::uint32_t offence::pick_combo(rng::Rng& generator, std::uint32_t level) {
  std::array<std::uint32_t, kChords.size()> rows{};
  std::size_t n = 0;
  for (const Chord& c : kChords) {
    if (c.level == level) rows[n++] = c.bits;
  }
  // The draw comes before the empty check, so one is used even for a level without rows. At level
  // 2 a draw of 7 takes row 1 of the six, 0x14000.
  const std::uint32_t d = generator.next_u32();
  return n == 0 ? 0 : rows[d % n];
}

bool offence::mode_pass(const Ctx& ctx, rng::Rng& generator, std::size_t p) {
  if (clock_below(ctx, 5)) return false;
  switch (ctx.goal()) {
    case 0:
      return ctx.dunks_only();
    case 1: {
      if (ctx.lesson_kind()) return true;
      const std::size_t t = ctx.team(p);
      const std::int64_t own = ctx.trick_points(t);
      // Tricks still matter until the team is both past the target and ahead of the other side; a
      // tie in either comparison counts as not there yet.
      return own <= ctx.goal_target() || own <= ctx.trick_points(1 - t);
    }
    default:
      if (sure_thing(ctx, p)) return false;
      return percent(generator, 80);
  }
}

// Widens a plain press into a chord according to rating, skill and situation, and merges it into
// the pad. The draws depend on the branch taken, so changing the order of the tests changes the
// play that follows from the same generator state.
std::uint32_t offence::build(Ctx& ctx, Brain& brain, std::size_t p, std::uint32_t buttons) {
  const body::player::Player& me = ctx.player(p);
  std::uint32_t b = buttons;
  // add_chord captures lo by reference, so raising it in the branches below narrows the levels it
  // draws from.
  std::uint32_t lo = 2;
  bool combo = false;
  // The level range of the chord drawn: lo .. hi, one draw, then the chord's own draw.
  const auto add_chord = [&](std::uint32_t hi) {
    const std::uint32_t v = ctx.rand();
    // When hi is below lo the span stays 1 and the level is lo, which avoids an unsigned wrap.
    // With 2 and 4 the span is 3 and the levels are 2 to 4.
    const std::uint32_t span = (hi > lo ? hi - lo : 0) + 1;
    const std::uint32_t level = lo + v % span;
    b |= pick_combo(ctx.generator, level);
  };
  const auto turbo_draw = [&] {
    if (percent(ctx, 50)) b |= 0x2000;
  };
  const auto easy = [&] { return skill_points(ctx, p, 20.0f, 10.0f, 0.0f, 0.0f); };

  if ((b & 0x10) != 0) {
    const std::int32_t k = points(me, 6);
    std::uint32_t hi = 4;
    if (k < 41) {
      combo = percent(ctx, easy());
    } else {
      // The rating sets the highest usual level. At 65 points a hit normally gives level 2 or 3,
      // and the rarer easy draw raises lo to 4.
      const std::uint32_t hi0 = k >= 81 ? 4 : k >= 61 ? 3 : 2;
      const bool hit = ctx.goal() != 0 ? percent(ctx, skill_points(ctx, p, 60.0f, 80.0f, 80.0f, 100.0f))
                                       : percent(ctx, 80);
      if (k >= 81) {
        combo = hit;
      } else if (hit) {
        const std::uint32_t v = ctx.rand();
        if (static_cast<std::int64_t>(v % 100) < easy()) {
          lo = hi0 + 1;
        } else {
          hi = hi0;
        }
        combo = true;
      }
    }
    // The turbo draw comes before the chord's draws.
    turbo_draw();
    if (combo) add_chord(hi);
  }

  if ((b & 0x80) != 0) {
    const bool big = big_dunk_spot(ctx, p);
    // The biggest dunk: all four modifiers, and a turbo on half the draws.
    const auto all_four = [&] {
      const bool turbo = percent(ctx, 50);
      b |= 0x3c000;
      if (turbo) b |= 0x2000;
    };
    if (sure_thing(ctx, p)) {
      // A full meter needs no chord: the one bit is added and nothing further is drawn in this
      // branch.
      b |= 0x40000;
    } else if (ctx.dunk_on(p, true) != 2) {
      if (mode_pass(ctx, ctx.generator, p)) {
        // Replaces the 0x80 press with 0x100 and makes sure of 0x2000. The pad's own buttons are
        // merged at the end, so a 0x80 already on the pad remains.
        b = (b & ~0x2180u) | 0x2100u;
      } else {
        b |= 0x2000;
      }
    } else {
      const std::int32_t k = points(me, 2);
      std::uint32_t n = 0;
      bool tail = true;
      if (k >= 81 && big) {
        all_four();
        tail = false;
      } else if (k <= 40) {
        // A weak dunker gets a chord only through the easy draw. Without it, 20 points or fewer
        // leave the bare press, and 21 to 40 still get the turbo draw.
        if (percent(ctx, easy())) {
          if (big) {
            all_four();
            tail = false;
          } else {
            combo = true;
            n = 3;
          }
        } else if (k <= 20) {
          tail = false;
        } else {
          combo = false;
          n = 1;
        }
      } else {
        n = k >= 81 ? 4 : k >= 61 ? 3 : 2;
        // Between 41 and 60 points a hit goes on to a second draw: the easy result gives level 3,
        // or all four modifiers from the big spot, and the other gives level 2. Above 60 the hit
        // alone decides.
        const bool f = k <= 60;
        bool hit = false;
        if (ctx.goal() != 0) {
          b |= 0x2000;
          hit = percent(ctx, skill_points(ctx, p, 60.0f, 80.0f, 100.0f, 100.0f));
        } else {
          hit = percent(ctx, 80);
        }
        if (f && hit) {
          const std::uint32_t v = ctx.rand();
          if (static_cast<std::int64_t>(v % 100) < easy()) {
            if (big) {
              all_four();
              tail = false;
            } else {
              lo = 3;
              n = 3;
              combo = true;
            }
          } else {
            combo = true;
            n = 2;
          }
        } else {
          combo = hit;
        }
      }
      if (tail) {
        turbo_draw();
        // The upper level is capped at 3 because the four-button chord of a dunk comes from
        // all_four.
        if (combo) add_chord(std::min<std::uint32_t>(n, 3));
      }
    }
  }

  if ((b & 0x1000) != 0) b |= 0x2000;
  // The merge keeps what other steps of this tick have already pressed.
  b |= brain.pad.buttons;
  brain.pad.buttons = b;
  return b;
}

void offence::TrickPass::update(Ctx& ctx, Brain& brain, std::size_t p) {
  // The press goes out once, when the ball has been held for more than delay ticks. A catch in
  // progress holds it back.
  if (fired || ctx.catching(p) || ctx.game.held_ticks <= delay) return;
  brain.stop(ctx, p);
  if (target < 0) {
    // Out of the move: the stick points from the hoop through the thrower.
    const std::int32_t h = ctx.angle_to_hoop(p);
    brain.pad.buttons |= 0x40100;
    brain.pad.angle = static_cast<std::uint32_t>(h);
    brain.pad.magnitude = 64;
    brain.pad.aim_at = -1;
    // The whole heading history is overwritten, so no earlier heading is left in it beside the new
    // one.
    brain.motion.history.fill(h);
    fired = true;
    return;
  }
  Game& game = ctx.game;
  if (reaching) {
    brain.pad.buttons |= 0x40100;
    const std::optional<std::size_t> guard = plays::defender(ctx, p);
    // Player numbers are stored plus one here, so that 0 can mean nobody, as it does for a missing
    // guard.
    game.special_passer = static_cast<std::int32_t>(p) + 1;
    game.special_look = guard ? static_cast<std::int32_t>(*guard) + 1 : 0;
    game.special_point = {0.0f, 0.0f, 0.0f};
    brain.pad.aim_at = target;
    fired = true;
    return;
  }
  // Off the plane behind the hoop: a skilled thrower aims where the receiver's mirror image is seen
  // through the board, high on it; anyone else somewhere on the board.
  const float m = side_of(ctx, p);
  const float r = ctx.ball.radius;
  // The plane is drawn in by the ball's radius, since the point aimed at is where the ball's
  // centre will be.
  const float plane = m * (38.0f - r);
  const Point at = ctx.position(p);
  // A target outside the match falls back to the thrower's own position, which avoids reading past
  // the players.
  const Point q =
      static_cast<std::size_t>(target) < ctx.players() ? ctx.position(static_cast<std::size_t>(target)) : at;
  constexpr float kHalf = 2147483648.0f;
  float y = 0.0f;
  float z = 0.0f;
  const std::uint32_t skill = ctx.rand();
  // The rating is measured against a draw of 0..79: 40 points succeed half the time, and 80 or
  // more always do.
  if (static_cast<std::int32_t>(skill % 80) < points(ctx.player(p), 6)) {
    // The image lies behind the plane at 2.3333335 times the receiver's distance to it, measured
    // from the receiver. With the plane at 37.6 and him at 27.6 it is at about 50.9. A thrower at
    // 17.6 then has t = 0.6, so the aim is 0.6 of the receiver's z plus 0.4 of his own.
    const float x3 = q[0] + ((38.0f - r) - m * q[0]) * m * 2.3333335f;
    const float t = (plane - at[0]) / (x3 - at[0]);
    // A thrower level with the image gives no finite t: the clamp takes a NaN to its lower bound.
    z = kovo_base::clamp_number(q[1] * t + at[1] * (1.0f - t), -3.0f, 3.0f);
    const std::uint32_t e = ctx.rand() & 0x7fffffffu;
    // The height falls between 13.6 and 15 ft.
    y = 15.0f + ((-static_cast<float>(e) / kHalf) * 0.4f) * 3.5f;
  } else {
    const std::uint32_t e1 = ctx.rand();
    const std::uint32_t e2 = ctx.rand();
    // The unskilled aim is spread evenly: height from 11.5 less the radius up to 12.9, and z from
    // one side to the other of 3 ft plus the radius. The first draw goes to z and the second to
    // the height.
    y = 11.5f - r + (r + 1.4f) * static_cast<float>(e2 & 0x7fffffffu) / kHalf;
    z = -3.0f - r + (r + 3.0f) * 2.0f * static_cast<float>(e1 & 0x7fffffffu) / kHalf;
  }
  brain.pad.buttons |= 0x40100;
  game.special_passer = static_cast<std::int32_t>(p) + 1;
  game.special_look = 0;
  game.special_point = {plane, y, z};
  brain.pad.aim_at = target;
  fired = true;
}

}  // namespace kovo_sim::ai

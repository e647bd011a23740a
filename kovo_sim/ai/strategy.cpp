// The strategies' starts, steps and calls, the turbo marks and the scramble's tail.
#include "kovo_sim/ai/strategy.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <variant>

#include "base/num.hpp"
#include "kovo_sim/ai/inbound.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/playbook.hpp"
#include "kovo_sim/ai/plays.hpp"
#include "kovo_sim/ai/transition.hpp"

namespace kovo_sim::ai {

namespace {

using strategy::catch_up;
using strategy::front_is;

// The difficulty the computer plays at against the other team: the match's when a person plays
// it, else 1.
std::int32_t level_of(const Ctx& ctx, std::size_t team) {
  return ctx.person_team[team == 0 ? 1 : 0] != 0 ? ctx.difficulty() : 1;
}

std::pair<float, float> fast_break_marks(const Ctx& ctx, std::size_t team) {
  struct Row {
    float l, m, o, r, w, a, b, big_c;
  };
  static constexpr std::array<Row, 3> kRows{{
      {0.725f, 0.8f, 0.775f, 0.8f, 0.85f, 0.8375f, 0.9f, 0.9f},
      {0.575f, 0.76875f, 0.725f, 0.70625f, 0.75f, 0.7125f, 0.8375f, 0.821875f},
      {0.5f, 0.7375f, 0.7f, 0.6125f, 0.7f, 0.65f, 0.775f, 0.74375f},
  }};
  // The clamp keeps the row index inside the three-row table whatever difficulty the match
  // reports.
  const std::int32_t d = std::clamp(level_of(ctx, team), 0, 2);
  const Row& row = kRows[static_cast<std::size_t>(d)];
  const float g = catch_up(ctx, team) / 6.0f;
  const std::optional<float> weight = ctx.meter_weight();
  // Without a meter weight the lowest level takes one end of the blend and the others its middle;
  // the half-court start uses the same fallback.
  const float c = weight ? *weight : (d == 0 ? 0.0f : 0.5f);
  const float low = (1.0f - g) * (row.m * (1.0f - c) + row.o * c) + g * (row.l * c + row.r * (1.0f - c));
  const float high = g * (row.a * c + row.big_c * (1.0f - c)) + (1.0f - g) * (row.w * c + row.b * (1.0f - c));
  return {low, high};
}

// The trailing chance of the half-court start, by the team's lead -15..15 and the game's stage.
constexpr std::array<std::uint8_t, 93> kTrailing = [] {
  constexpr std::array<std::array<std::uint8_t, 3>, 16> kBehind{{
      {95, 99, 99},
      {95, 95, 99},
      {95, 95, 99},
      {95, 95, 99},
      {90, 95, 99},
      {80, 95, 99},
      {70, 95, 99},
      {60, 90, 99},
      {50, 80, 99},
      {40, 70, 99},
      {30, 60, 99},
      {20, 50, 90},
      {0, 40, 80},
      {0, 10, 70},
      {0, 0, 60},
      {0, 0, 50},
  }};
  // Only the 16 rows for leads -15..0 are copied. The other 15 rows keep their zeroes, so a team
  // in front has no trailing chance.
  std::array<std::uint8_t, 93> out{};
  for (std::size_t r = 0; r < kBehind.size(); ++r) {
    for (std::size_t c = 0; c < 3; ++c) out[3 * r + c] = kBehind[r][c];
  }
  return out;
}();

// The shot clock's whole seconds; 24 without a shot clock.
std::int64_t seconds_left(const Ctx& ctx) { return strategy::clock_seconds(ctx).value_or(24); }

// Seconds to ticks at 60 a second: 0.25 gives 15.
std::int32_t ticks_of(float v) { return kovo_base::sat_cast<std::int32_t>(60.0f * v); }

void empty_play(playbook::Playbook& book) { book.play = plays::Play{}; }

// The half-court start: the playbook's reset, its flags and its two paces, and the meter chase.
void start_half_court(Ctx& ctx, team::Coach& coach, std::size_t team) {
  playbook::Playbook& b = coach.playbook;
  empty_play(b);
  b.last_kind = -1;
  b.pass_wait = 18;
  const bool plain = ctx.points_goal() && !ctx.dunks_only();
  // Under the other goals this wait keeps the value it had before the start.
  if (plain) b.pass_out_wait = 18;
  b.pick_wait = 60;
  b.hold = 0;
  b.shot_wait = 0;
  b.retry_wait = 0;
  b.clock_shot = 1 + static_cast<std::int32_t>(ctx.rand() % 4);
  b.open_count = 0;
  b.patience = 0;
  b.cut_counts = {};
  b.oop_wait = 6;
  b.screener = -1;
  b.call_lock = 0;
  b.lesson_ticks = 0;
  b.guarded_ticks = 0;
  b.target = playbook::star_of(ctx, team);

  const bool person = ctx.person_team[team == 0 ? 1 : 0] != 0;
  const std::int32_t h = std::clamp(level_of(ctx, team), 0, 2);
  const float k = catch_up(ctx, team) / 6.0f;
  const std::optional<float> weight = ctx.meter_weight();
  const float half = weight ? *weight : (h == 0 ? 0.0f : 0.5f);
  // These two paces, in seconds, stand when the goal is not plain points: 9 and 15 ticks before
  // the random extra.
  float v = 0.15f;
  float w = 0.25f;
  if (!plain) {
    b.restricted = false;
    b.pull_up = false;
    b.human_easy = false;
  } else {
    std::int32_t trailing = 0;
    if (const auto cell = ctx.catch_up(team)) {
      const std::int64_t row = std::clamp<std::int64_t>(cell->first, -15, 15);
      // Lead 0 sits at offset 45, three stages to a row, and later stages share the third column.
      // A lead of -4 at stage 1 reads 45 - 12 + 1 = 34, which is 50. The clamped lead and stage
      // keep the index in 0..92.
      trailing = kTrailing[static_cast<std::size_t>(45 + 3 * row) + std::min<std::uint64_t>(cell->second, 2)];
    }
    const std::uint32_t g = ctx.rand();
    b.pull_up = trailing == 100;
    // A cell of 50 restricts the plays for remainders 0..49, half of the hundred; a cell of 0
    // cannot restrict them.
    b.restricted = static_cast<std::int64_t>(g % 100) < trailing;
    b.human_easy = person && ctx.difficulty() == 0;
    // The value is dropped, but the draw still moves the random sequence on, so removing it would
    // change the patience, cut and chase draws below.
    if (b.human_easy) (void)ctx.rand();
    struct Paces {
      float q, a, z, y, p, q2, r, s;
    };
    static constexpr std::array<Paces, 3> kPaces{{
        {0.66667f, 0.54167f, 0.33333f, 0.291665f, 1.8750026f, 1.6249975f, 1.83333f, 2.16667f},
        {0.51042f, 0.29167002f, 0.28124875f, 0.20833501f, 1.2916675f, 1.2083325f, 1.5729144f, 1.8020856f},
        {0.35417f, 0.16667f, 0.22916749f, 0.16667f, 1.0f, 1.0f, 1.3124988f, 1.4375013f},
    }};
    const Paces& c = kPaces[static_cast<std::size_t>(h)];
    // k moves from the level pace (z, y) to the catch-up pace (a, q), and half mixes within each
    // pair. At level 2 with k 0 and half 0.5, v is about 0.198 s, and w on the next line about
    // 1.156 s.
    v = (1.0f - k) * (c.z * (1.0f - half) + c.y * half) + k * (c.a * half + c.q * (1.0f - half));
    w = k * (c.p * half + c.s * (1.0f - half)) + (1.0f - k) * (c.q2 * half + c.r * (1.0f - half));
    if (b.human_easy) {
      // The paces stand against an easy person.
    } else if (b.restricted) {
      // A restricted team gets floors on both paces: the 0.198 and 1.156 of the example above rise
      // to 0.25 and 1.25.
      w = kovo_base::max_number(w, 1.25f);
      v = kovo_base::max_number(v, 0.25f);
    } else if (ctx.basket_would_win(team, 2, 0)) {
      // When the basket test says a score would win, the first pace is capped at 0.15 s, 9 ticks,
      // so the wait is short.
      v = kovo_base::min_number(v, 0.15f);
    }
  }
  // The draw adds 0..4 ticks, so starts with equal paces still differ. This replaces the 0 stored
  // in patience earlier.
  b.patience = static_cast<std::int32_t>(ctx.rand() % 5) + ticks_of(v);
  b.cut_threshold = static_cast<std::int32_t>(ctx.rand() % 5) + ticks_of(w);

  struct Chase {
    float a, b, c, d;
  };
  static constexpr std::array<Chase, 3> kChase{
      {{62.5f, 25.0f, 0.0f, 50.0f}, {87.5f, 75.0f, 31.25f, 65.625f}, {100.0f, 100.0f, 62.5f, 81.25f}}};
  const Chase& m = kChase[static_cast<std::size_t>(h)];
  // A percentage blended like the paces, with 0.5 added so that the cast rounds. At level 0 with
  // no catch-up and no meter weight it is 0.5, which casts to 0, so the chase stays off; at 100 it
  // is sure.
  const float chance =
      k * (m.a * half + m.d * (1.0f - half)) + (1.0f - k) * (m.b * half + m.c * (1.0f - half)) + 0.5f;
  b.meter_chase = static_cast<std::int64_t>(ctx.rand() % 100) < kovo_base::sat_cast<std::int32_t>(chance);
}

// The lessons' half-court step of a computer team; true when it ends the step.
bool lesson_step(Ctx& ctx, playbook::Playbook& book, std::span<Brain> brains, std::size_t team,
                 std::uint8_t n) {
  std::optional<std::size_t> who = ctx.holder();
  // During a pass the receiver stands in for the holder, so a lesson does not lapse while the ball
  // is in the air.
  if (!who && ctx.in_pass()) who = ctx.receiver();
  const bool counts = who.has_value() && ctx.team(*who) == team;
  // The 0 is only a placeholder: each use of t below comes after a test of `counts` or `held`.
  const std::size_t t = counts ? *who : 0;
  // With under 5 seconds on the shot clock the lessons stop holding the ball and the ordinary
  // half-court step takes over. A match without a shot clock passes.
  const bool clock_ok = !ctx.shot_clock() || seconds_left(ctx) >= 5;
  const bool held = counts && ctx.holds(t);
  const auto juking = [&](std::size_t p) { return offence::juking(ctx, brains[p].pad.buttons, p); };

  // This lesson is tested before `counts`, so it ends the step even when the other team has the
  // ball or nobody does.
  if (n == 16 && clock_ok) {
    empty_play(book);
    if (held && !juking(t) && ctx.position(t)[0] > 0.0f) {
      brains[t].replace(ctx, t, offence::LessonHold{false});
    }
    return true;
  }
  if (!counts) return false;
  const float d = ctx.hoop_dist(t);
  const Brain& b = brains[t];
  // The hold lasts at most 210 counted ticks, 3.5 seconds, of a half-court start. Ticks outside
  // the distance band return early and are not counted.
  if (n == 8 && clock_ok && book.lesson_ticks < 210) {
    if (!(d > 12.0f && d < 33.75f)) return false;
    if (held && b.front_kind() != 16) brains[t].replace(ctx, t, offball::Pause{1800});
    empty_play(book);
    ++book.lesson_ticks;
    return true;
  }
  if (n == 9 || n == 11) {
    if (!(held && clock_ok) || !(d > 12.0f && d < 30.75f)) return false;
    // A lambda, because it is asked again after lesson_hold, which may have changed the front act;
    // `b` refers to the live brain and so sees that change.
    const auto shooting = [&] {
      return ctx.computer_seat(t) && ((b.last_buttons & 0x80) != 0 || front_is<offence::Shoot>(b));
    };
    const bool rebounding = ctx.action(t).get_if<body::player::ReboundJump>() != nullptr;
    if (!(rebounding || ctx.catching(t) || offence::busy(ctx, t) || juking(t) || shooting())) {
      playbook::lesson_hold(ctx, book, brains, team, t);
    }
    // The guarded counter may have ordered the shot.
    if (!(offence::busy(ctx, t) || shooting() || b.front_kind() == 16)) {
      brains[t].replace(ctx, t, offball::Pause{1800});
    }
    empty_play(book);
    return true;
  }
  if (n == 10) {
    if (!(held && clock_ok) || !(d > 12.0f && d < 30.75f)) return false;
    if (b.front_kind() != 16) brains[t].replace(ctx, t, offence::LessonJuke{1800});
    return true;
  }
  return false;
}

// Keep-away while chasing the other team's full meter, or short of the deciding special move; true
// when it ends the step.
bool keep_away(Ctx& ctx, const playbook::Playbook& book, std::span<Brain> brains, std::size_t team) {
  const std::size_t other = team == 0 ? 1 : 0;
  // Chase needs the other meter full (50000 or more) and this one short of it; the flag was drawn
  // once at the half-court start.
  const bool chase =
      book.meter_chase && ctx.meters_on() && ctx.meter(team) <= 49999 && ctx.meter(other) >= 50000;
  const bool deciding = ctx.goal() == 2 && ctx.goal_detail() == 2 && !ctx.level_flag(team) &&
                        ctx.meter(team) >= 45000 && (!ctx.meters_on() || ctx.meter(team) <= 49999);
  if (!chase && !deciding) return false;
  const std::int64_t limit =
      kovo_base::sat_cast<std::int32_t>(skill::value(ctx, team, 24.0f, 16.0f, 16.0f, 10.0f) + 0.5f);
  // Near the end of the clock the team must play on. Without a shot clock seconds_left is 24, so a
  // limit of 24 rules keep-away out altogether.
  if (seconds_left(ctx) <= limit) return false;
  const std::optional<std::size_t> h = ctx.holder();
  const Players squad = ctx.squad(team);
  // With the ball in nobody's hands the step still ends, so no set play is chosen until someone
  // holds it again.
  if (!h) return true;
  const std::size_t k = std::min<std::size_t>(ctx.slot(*h), 2);
  if (k >= squad.size()) return true;
  const std::size_t m = squad[k];
  std::size_t best = squad[0];
  for (std::size_t j = 1; j < squad.size() && j < 3; ++j) {
    // On equal ratings the later squad member wins, because the test is >= and not >.
    if (ctx.rating(squad[j], 7) >= ctx.rating(best, 7)) best = squad[j];
  }
  // The best-rated man keeps the ball away himself; anyone else passes to him. The front-kind
  // tests avoid replacing the act on each tick.
  if (m == best) {
    if (brains[m].front_kind() != 18) brains[m].replace(ctx, m, offence::KeepAway{});
  } else if (brains[m].front_kind() != 8) {
    brains[m].replace(ctx, m, offence::Pass::make(ctx, best));
  }
  return true;
}

// How good a shot the holder waits for (first look, retry) with `seconds` left on the clock.
std::pair<std::int32_t, std::int32_t> urgency(std::int64_t seconds) {
  // The bounds are inclusive: 8 seconds gives {6, 5}, 9 gives {6, 6}. A match without a shot clock
  // counts as 24 and gets {7, 6}.
  if (seconds <= 2) return {5, 3};
  if (seconds <= 6) return {5, 5};
  if (seconds <= 8) return {6, 5};
  if (seconds <= 15) return {6, 6};
  return {7, 6};
}

// The team-mate a person's moving ball holder would want a pick from, when a pick may be called.
std::optional<std::size_t> pick_mate(const Ctx& ctx, const playbook::Playbook& book,
                                     std::span<const Brain> brains, std::size_t team) {
  const std::optional<std::size_t> held = plays::holder(ctx, team);
  if (!held) return std::nullopt;
  const std::size_t h = *held;
  const Players squad = ctx.squad(team);
  const std::size_t n = std::min<std::size_t>(squad.size(), 3);
  for (std::size_t k = 0; k < n; ++k) {
    const Brain& b = brains[squad[k]];
    // One team-mate already setting a pick or rolling rules out a second pick, so this loop runs
    // over the whole squad before any candidate is weighed.
    if (squad[k] != h && (front_is<picks::SetPick>(b) || front_is<picks::Roll>(b))) return std::nullopt;
  }
  if (book.pick_wait != 0 || ctx.lesson_kind() == std::optional<std::uint8_t>{15}) return std::nullopt;
  const std::optional<std::size_t> guard = plays::defender(ctx, h);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t c = squad[k];
    if (c == h || book.call_lock != 0) continue;
    const float dx = ctx.up_court(c) - 36.75f;
    const float dz = ctx.across(c);
    // The tests here are written as negated comparisons, so a distance that is not a number fails
    // them and the candidate is skipped.
    if (!(std::sqrt(dx * dx + dz * dz) > 16.0f) || !(ctx.hoop_dist(c) <= 33.75f)) continue;
    if (!(ctx.player(h).speed > 0.0f) || ctx.computer_seat(h) || !guard ||
        !(ctx.hoop_dist(*guard) <= 33.75f)) {
      continue;
    }
    if (ctx.zone(h) > 4) continue;
    // The mate may be at most 2 farther from the hoop than the holder and within 15 of him. With
    // the holder at 25, a mate at 27 passes and one at 28 does not.
    if (!(ctx.hoop_dist(c) <= ctx.hoop_dist(h) + 2.0f) || !(ctx.between(h, c) <= 15.0f)) continue;
    if (std::abs(court::wrap(ctx.angle_between(h, c) - ctx.facing_heading(h))) > 398) continue;
    if (!(ctx.between(c, *guard) <= 15.0f)) continue;
    // The first mate in squad order who passes is taken; the candidates are not ranked.
    return c;
  }
  return std::nullopt;
}

// The half-court step, on a copy of the playbook written back at the end.
void half_court(Ctx& ctx, team::Coach& coach, std::span<Brain> brains, std::size_t team) {
  // The helpers below change this copy, so each way out must call done() first or the tick's
  // countdowns and play changes are lost.
  playbook::Playbook book = coach.playbook;
  const auto done = [&] { coach.playbook = book; };

  // 1. A full meter restricts the plays.
  if (ctx.meters_on() && ctx.meter(team) > 49999 && ctx.points_goal() && !ctx.dunks_only())
    book.restricted = true;

  // 2. The roles.
  const std::optional<std::size_t> carrier = ctx.ball_player();
  // Roles are dealt only while the ball player is on this team; otherwise the old style bytes
  // stand. team::decide turns 1, 2 and 3 into the carrier, post and perimeter acts.
  const bool dealt = carrier && ctx.team(*carrier) == team;
  if (dealt) {
    brains[*carrier].style = 1;
    if (const auto a = ctx.other_of(*carrier, false)) brains[*a].style = 2;
    if (const auto b = ctx.other_of(*carrier, true)) brains[*b].style = 3;
  }

  // 3.
  if (book.screener >= 0) {
    const Brain& s = brains[static_cast<std::size_t>(book.screener)];
    // The screener is forgotten once his front act is neither the pick nor the roll, whether it
    // ended or was replaced. The sign test above must come first, as -1 is no brain index.
    if (!front_is<picks::SetPick>(s) && !front_is<picks::Roll>(s)) book.screener = -1;
  }
  if (book.call_lock > 0) --book.call_lock;

  // 4. A team with a person runs no set play; its third man may cut.
  if (ctx.person_team[team] != 0) {
    // The start sets this to 60, so pick_mate finds nobody during the first second or so of the
    // half court.
    if (book.pick_wait > 0) --book.pick_wait;
    empty_play(book);
    if (dealt) {
      if (const auto third = ctx.other_of(*carrier, true)) {
        // The coin is drawn only when the path is not open, so the number of draws in a tick
        // depends on the court. The style change lasts until the roles are dealt again next tick.
        if (offence::path_open_ignoring(ctx, *third, std::nullopt) || (ctx.rand() & 1) != 0) {
          brains[*third].style = 2;
        }
      }
    }
    playbook::post_cut_check(ctx, book, brains, team);
    playbook::oop_check(ctx, book, brains, team);
    if (const auto c = pick_mate(ctx, book, brains, team)) playbook::pick_call(ctx, book, brains, team, *c);
    done();
    return;
  }

  // 5. The lessons.
  if (const auto n = ctx.lesson_kind(); n && lesson_step(ctx, book, brains, team, *n)) {
    done();
    return;
  }

  // 6. Pocket or cancel the special-move meter.
  {
    const std::optional<std::size_t> h = plays::holder(ctx, team);
    // Both meter checks end the step even when no team-mate holds the ball; then only the tap is
    // left out.
    if (playbook::pocket_check(ctx, team)) {
      if (h) brains[*h].replace(ctx, *h, PocketTap{});
      done();
      return;
    }
    if (playbook::cancel_check(ctx, team)) {
      empty_play(book);
      if (h) brains[*h].replace(ctx, *h, CancelTap{});
      done();
      return;
    }
  }

  // 7. Keep-away.
  if (keep_away(ctx, book, brains, team)) {
    done();
    return;
  }

  // 8.1 Choosing the set play.
  const bool drive_only = !ctx.points_goal() || ctx.dunks_only();
  // Reads the play afresh at each call, so it serves both before the choice and after the play has
  // run. A handler pausing within 12 of the hoop also ends the play.
  const auto over = [&] {
    if (book.play.done(ctx, brains, team)) return true;
    const std::optional<std::size_t> handler = plays::holder(ctx, team);
    return handler && front_is<offence::CarrierPause>(brains[*handler]) && ctx.hoop_dist(*handler) < 12.0f;
  };
  if (book.play.kind != -1) {
    // The ending play's kind is stored before select runs, since select may overwrite the play.
    book.last_kind = book.play.kind;
    if (over()) {
      book.target = -1;
      playbook::select(ctx, book, brains, team, drive_only);
    }
  } else {
    playbook::select(ctx, book, brains, team, drive_only);
  }

  // 8.2 Advancing it.
  if (book.play.kind != -1) {
    // A play chosen just above gets its first step in the same tick. If that finishes it, the
    // emptied slot makes the next tick choose again.
    book.play.run(ctx, brains, team);
    if (over()) {
      empty_play(book);
      book.target = -1;
    }
  }

  // 8.3 The urgency pair.
  auto [first, second] = urgency(seconds_left(ctx));
  // While the other meter is full and this one is not, the pair is pinned at its most patient
  // values whatever the clock says.
  if (ctx.meters_on() && ctx.meter(team) <= 49999 && ctx.meter(team == 0 ? 1 : 0) > 49999) {
    first = 7;
    second = 6;
  }
  // Against an easy person only the retry value drops: {7, 6} becomes {7, 4}.
  if (book.human_easy) second -= 2;

  // 8.4 The shot and retry waits.
  if (book.shot_wait <= 0) {
    // Reloads at 0 and otherwise counts down: 0.2 s loads 12 ticks, while a value of 0 leaves the
    // wait at 0 on each tick.
    book.shot_wait = ticks_of(skill::value(ctx, team, 0.2f, 0.1f, 0.0f, 0.0f));
  } else {
    --book.shot_wait;
  }
  if (book.retry_wait > 0) --book.retry_wait;

  // 8.5 The holder.
  playbook::decide_holder(ctx, book, brains, team, first, second, drive_only);
  done();
}

float planar(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

float strategy::catch_up(const Ctx& ctx, std::size_t team) {
  return static_cast<float>(skill::catch_up(ctx, team));
}

std::optional<std::int64_t> strategy::clock_seconds(const Ctx& ctx) {
  const std::optional<float> left = ctx.shot_clock();
  if (!left) return std::nullopt;
  const std::int64_t s = kovo_base::sat_cast<std::int64_t>(*left);
  // Wraps and does not clamp: 75 seconds reads as 15 and -1 as 59. The added 60 is needed because
  // % keeps the sign of a negative number.
  return ((s % 60) + 60) % 60;
}

void strategy::start(Ctx& ctx, team::Coach& coach, std::span<Brain> brains, std::size_t team) {
  const Players squad = ctx.squad(team);
  // Expects coach.strategy to hold the new value already, as team::update sets it just before the
  // call. Strategies without a case begin with no orders.
  switch (coach.strategy) {
    case 1:
      for (const std::size_t p : squad) brains[p].push(PhaseWait{});
      return;
    case 2:
      coach.scramble.start(ctx, brains, team);
      return;
    case 3:
      start_rebound(coach.rebound, ctx, brains, team);
      return;
    case 4:
      start_fast_break(coach.fast_break, ctx, brains, team);
      return;
    case 5:
      start_half_court(ctx, coach, team);
      return;
    case 6:
      inbound::start_offence(ctx, brains, team);
      return;
    case 8:
    case 9:
      for (const std::size_t p : squad) brains[p].clear(ctx, p);
      return;
    case 10:
      coach.defence.start(ctx, brains, team);
      return;
    case 13:
      // The defending side of a shot gets no orders here; run_rebound_defence gives its steps from
      // the same tick on.
      coach.rebound.mode = 3;
      return;
    case 16:
      inbound::start_defence(ctx, brains, team);
      return;
    default:
      return;
  }
}

void strategy::update(Ctx& ctx, team::Coach& coach, std::span<Brain> brains, std::size_t team) {
  switch (coach.strategy) {
    case 2:
      // The tail places the other players only when the scramble's own update returns true.
      if (coach.scramble.update(ctx, brains, team)) scramble_tail(ctx, brains, team, coach.rethink);
      return;
    case 3:
      run_rebound(coach.rebound, ctx, brains, team, coach.rethink);
      return;
    case 13:
      run_rebound_defence(coach.rebound, ctx, brains, team, coach.rethink);
      return;
    case 4:
      run_fast_break(coach.fast_break, ctx, brains, team);
      return;
    case 5:
      half_court(ctx, coach, brains, team);
      return;
    case 6:
      inbound::update_offence(ctx, brains, team);
      return;
    case 10:
      coach.defence.update(ctx, team);
      return;
    case 16:
      inbound::update_defence(ctx, brains, team);
      return;
    default:
      return;
  }
}

void strategy::call(Ctx& ctx, team::Coach& coach, std::span<Brain> brains, std::size_t team) {
  if (coach.strategy == 10) {
    // The call on defence is just a timer of 120 ticks, two seconds, which each new call sets back
    // to full.
    coach.defence.call_timer = 120;
    return;
  }
  if (coach.strategy != 5) return;
  const std::optional<std::size_t> h = ctx.holder();
  if (!h) return;
  playbook::Playbook book = coach.playbook;
  const Players squad = ctx.squad(team);
  const std::size_t n = std::min<std::size_t>(squad.size(), 3);

  if (offence::busy(ctx, *h) || ctx.laying_up(*h) || ctx.dunking(*h) || ctx.leaping(*h)) {
    // Everyone goes up with him.
    book.call_lock = 180;
    for (std::size_t k = 0; k < n; ++k) {
      brains[squad[k]].replace(ctx, squad[k], moves::Leaper{false, false, false, true, true});
    }
  } else {
    bool picking = false;
    const std::size_t own = ctx.slot(*h);
    for (std::size_t k = 0; k < n; ++k) {
      if (k == own) continue;
      const Brain& b = brains[squad[k]];
      picking = picking || front_is<picks::SetPick>(b) || front_is<picks::Roll>(b);
    }
    // A pick is called only from a zone below 5 with no team-mate already picking. If the lock is
    // still running, the press does nothing.
    if (ctx.zone(*h) < 5 && !picking) {
      if (book.call_lock == 0) {
        const std::optional<std::size_t> mate = ctx.nth_teammate(*h, 0);
        book.screener = mate ? static_cast<std::int32_t>(*mate) : -1;
        if (mate) playbook::pick_call(ctx, book, brains, team, *mate);
      }
    } else {
      // Otherwise all of the squad, the holder included, is sent to the perimeter, and picks are
      // locked for 36 ticks, 0.6 seconds.
      book.call_lock = 36;
      for (std::size_t k = 0; k < n; ++k)
        brains[squad[k]].replace(ctx, squad[k], spots::PerimPlayer{true, false});
    }
  }
  // Only this line stores the lock and the screener; the returns above it leave the coach's
  // playbook as it was.
  coach.playbook = book;
}

std::pair<float, float> strategy::turbo_marks(const Ctx& ctx, const team::Coach& coach, std::size_t team) {
  switch (coach.strategy) {
    case 2:
      return {0.4f, 0.5f};
    case 4:
      return fast_break_marks(ctx, team);
    case 5:
      if (ctx.person_team[team == 0 ? 1 : 0] != 0 && ctx.difficulty() == 0) return {0.4f, 0.55f};
      return {0.25f, 0.35f};
    case 10:
      return {coach.defence.turbo_marks[0], coach.defence.turbo_marks[1]};
    default:
      // Marks of 0 switch saving off: team::update clears its mark once the pool is at or above
      // high, and no pool of 0 or more is below low.
      return {0.0f, 0.0f};
  }
}

void strategy::scramble_tail(Ctx& ctx, std::span<Brain> brains, std::size_t team, std::int32_t rethink) {
  // The countdown stands at 0 for one tick in each cycle, so players are placed only now and then
  // and not sent back and forth every tick.
  if (rethink != 0 || ctx.game.holder_team < 0) return;
  const Players order = ctx.by_ball(team);
  if (order.empty()) return;
  const std::size_t chaser = order[0];
  // With fewer than three players the sentinel equals no player index, so the `p == third` test
  // below fails for all of them.
  const std::size_t third = order.size() >= 3 ? order[2] : kMaxPlayers;  // none past the players
  const Point ball = ctx.ball_point();
  const std::array<float, 3> v = ctx.ball_velocity();
  // The ball's place moved on by a sixth of its velocity: from 30 with a speed of 12 the aim is
  // 32. v[1] is skipped because the points are planar.
  const Point aim{ball[0] + v[0] / 6.0f, ball[1] + v[2] / 6.0f};
  const bool ours = ctx.game.holder_team == static_cast<std::int32_t>(team);
  for (const std::size_t p : ctx.squad(team)) {
    if (p == chaser) continue;
    Brain& b = brains[p];
    if (front_is<loose::Rebound>(b)) continue;
    const Point at = ctx.position(p);
    // The third man is sent wherever he stands. Another goes only if he is over 15 from both the
    // ball and its aim, so a man the ball is heading for stays.
    const bool sent = p == third || (planar(at, ball) > 15.0f && planar(at, aim) > 15.0f);
    if (!sent || !ctx.computer_seat(p)) continue;
    if (!ours) {
      // The front-act tests here and below leave a man already on the right act alone, so his act
      // is not restarted.
      if (!front_is<defence::Defense>(b)) b.replace(ctx, p, defence::Defense::make(ctx, p));
    } else if (ctx.up_court(p) >= 0.0f) {
      if (!front_is<fastbreak::OpenLooseBall>(b)) {
        fastbreak::OpenLooseBall open;
        // The spot is chosen before the act is handed over, so the brain receives it with a place
        // to run to.
        open.respot(ctx, p);
        b.replace(ctx, p, open);
      }
    } else if (!front_is<Outlet>(b)) {
      b.replace(ctx, p, Outlet{});
    }
  }
}

bool strategy::ahead_open(const Ctx& ctx, std::size_t team, std::size_t holder) {
  const float x = ctx.up_court(holder);
  for (const std::size_t p : ctx.squad(team)) {
    if (p == holder) continue;
    // The distance test is strict: with the holder at 20, a team-mate at 10.5 counts and one at 10
    // does not. All three tests must hold for the same man.
    if (ctx.up_court(p) + 10.0f > x && ctx.open_frames(p) > 47 && offence::openness(ctx, p) > 5) return true;
  }
  return false;
}

}  // namespace kovo_sim::ai

// The playbook: the set play choice, the star, the shot order and the lesson's guarded counter.
#include "kovo_sim/ai/playbook.hpp"

#include <algorithm>

#include "base/num.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/plays.hpp"
#include "kovo_sim/ai/strategy.hpp"

namespace kovo_sim::ai {

namespace {

// Whether p stands in the front court of `team` (the half holding the hoop it attacks).
bool in_front_court(const Ctx& ctx, std::size_t team, std::size_t p) {
  // The centre line counts as part of the half with positive x, so each x belongs to exactly one
  // front court.
  const float x = ctx.position(p)[0];
  return ctx.hoop(team)[0] >= 0.0f ? x >= 0.0f : x < 0.0f;
}

}  // namespace

std::optional<std::size_t> playbook::featured(const Playbook& book) {
  if (book.target < 0) return std::nullopt;
  return static_cast<std::size_t>(book.target);
}

Players playbook::first_three(const Ctx& ctx, std::size_t team) {
  const Players squad = ctx.squad(team);
  Players out;
  for (std::size_t k = 0; k < squad.size() && k < 3; ++k) out.push_back(squad[k]);
  return out;
}

bool playbook::about_to_pass(const Ctx& ctx, std::span<const Brain> brains, std::size_t h) {
  // A person's seat is answered before his Brain is read.
  if (!ctx.computer_seat(h)) return false;
  const Brain& b = brains[h];
  const std::int32_t kind = b.front_kind();
  return (b.pad.buttons & 0x100) != 0 || kind == 8 || kind == 23;
}

bool playbook::penetrate_now(Ctx& ctx, std::int32_t target, bool restricted, std::size_t team,
                             std::size_t holder) {
  // 1. The roll, alone in the front court.
  bool alone = in_front_court(ctx, team, holder);
  for (const std::size_t q : ctx.squad(team)) {
    if (q != holder && in_front_court(ctx, team, q)) alone = false;
  }
  if (alone) {
    if (target == static_cast<std::int32_t>(holder)) return true;
    struct Chances {
      float r_low0, r_low1, r_high0, r_high1, low0, low1, high0, high1;
    };
    static constexpr std::array<Chances, 3> kChances{{
        {10.0f, 0.0f, 12.5f, 2.5f, 0.0f, 10.0f, 2.5f, 17.5f},
        {13.125f, 3.125f, 17.5f, 7.5f, 3.125f, 19.375f, 7.5f, 32.5f},
        {16.25f, 6.25f, 20.0f, 10.0f, 6.25f, 28.75f, 10.0f, 40.0f},
    }};
    // The clamp keeps the level a valid row of the table.
    const std::int32_t level = std::clamp(skill::level(ctx, team), 0, 2);
    const Chances& c = kChances[static_cast<std::size_t>(level)];
    const float w = static_cast<float>(skill::catch_up(ctx, team));
    const std::optional<float> weight = ctx.meter_weight();
    // `s` blends the low and high columns. Without a meter weight it is 0 at level 0 and halfway
    // above that.
    const float s = weight ? *weight : (level == 0 ? 0.0f : 0.5f);
    const float lo0 = restricted ? c.r_low0 : c.low0;
    const float lo1 = restricted ? c.r_low1 : c.low1;
    const float hi0 = restricted ? c.r_high0 : c.high0;
    const float hi1 = restricted ? c.r_high1 : c.high1;
    const float p0 = lo0 * (1.0f - s) + hi0 * s;
    const float p1 = lo1 * (1.0f - s) + hi1 * s;
    // `w` moves the chance from p0 at 0 to p1 at 6; it falls with `w` in the restricted columns
    // and rises in the others. At level 1, unrestricted, s = 0.5 and w = 3: p0 = 5.3125, p1 =
    // 25.9375, the mean plus 0.5 is 16.125, so 16 draws in 100 succeed.
    const std::int32_t k = kovo_base::sat_cast<std::int32_t>(p0 * (1.0f - w / 6.0f) + p1 * (w / 6.0f) + 0.5f);
    const std::uint32_t draw = ctx.rand();
    // The comparison is signed, so a chance below zero simply fails. A failed roll does not settle
    // the matter; the path tests still follow.
    if (static_cast<std::int64_t>(draw % 100) < k) return true;
  }

  // 2.-5. The open path and who stands between him and the hoop.
  if (!offence::path_open_ignoring(ctx, holder, std::nullopt)) return false;
  const float dx = ctx.up_court(holder) - 36.75f;
  const float dz = ctx.across(holder);
  // Within 16 ft of the point 36.75 up court on the middle line, the open path alone is enough. At
  // 24.75 up and 8 across, 144 + 64 = 208 passes.
  if (dx * dx + dz * dz < 256.0f) return true;
  const float d = ctx.hoop_dist(holder);
  // A team-mate may be up to 5 ft nearer the hoop and still count as behind. If all are, the
  // opponents are not looked at.
  bool mates_behind = true;
  for (const std::size_t q : ctx.squad(team)) {
    if (q != holder && !(ctx.hoop_dist(q) + 5.0f >= d)) mates_behind = false;
  }
  if (mates_behind) return true;
  const Players them = ctx.squad(team == 0 ? 1 : 0);
  for (std::size_t k = 0; k < them.size() && k < 3; ++k) {
    // One opponent is enough to refuse: with the holder at 20, a reading of 18 passes and 17 does
    // not.
    if (!(ctx.hoop_dist(them[k]) + 2.0f >= d)) return false;
  }
  return true;
}

std::int32_t playbook::star_of(const Ctx& ctx, std::size_t team) {
  const Players squad = ctx.squad(team);
  const std::size_t n = std::min<std::size_t>(squad.size(), 3);
  // The early return also keeps `players[best]` from naming an empty slot.
  if (n == 0) return -1;
  std::array<std::size_t, 3> players{};
  std::array<std::int32_t, 3> weights{};
  for (std::size_t k = 0; k < n; ++k) {
    players[k] = squad[k];
    weights[k] = ctx.rating(squad[k], 9);
  }
  // The spans stop at n, so a short squad's unused slots are not weighed.
  const std::array<float, 3> stars = ctx.star_weights(team, std::span<const std::size_t>(players.data(), n),
                                                      std::span<const std::int32_t>(weights.data(), n));
  std::size_t best = 0;
  for (std::size_t k = 1; k < n; ++k) {
    if (stars[k] > stars[best]) best = k;
  }
  return static_cast<std::int32_t>(players[best]);
}

// Without a holder the book is untouched. Otherwise the nonzero `hold` keeps `select` from
// beginning a new play over the shot, until `decide_holder` has counted it down.
void playbook::shoot(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team) {
  const std::optional<std::size_t> h = plays::holder(ctx, team);
  if (!h) return;
  book.play = plays::Play{};
  book.hold = 30;
  brains[*h].replace(ctx, *h, offence::Shoot::make(ctx, *h));
}

bool playbook::busy_shot(const Ctx& ctx, std::span<const Brain> brains, std::size_t p) {
  // This test comes first because it covers persons too; the Brain checks below apply only to a
  // computer seat that holds the ball.
  if (offence::busy(ctx, p)) return true;
  if (!ctx.computer_seat(p) || !ctx.holds(p)) return false;
  const Brain& b = brains[p];
  return (b.last_buttons & 0x80) != 0 || b.front_kind() == 9;
}

bool playbook::guarded(const Ctx& ctx, std::size_t h, std::size_t g) {
  if (!(ctx.between(g, h) < 8.1f)) return false;
  // Angles run 1024 to a turn, so the difference is brought to the short way round before the
  // test. Angles 1000 and 20 differ by 980, which becomes -44 and lies within the 71 allowed,
  // about 25 degrees.
  std::int32_t d = ctx.angle_to_hoop(h) - ctx.angle_to_hoop(g);
  if (d < -512) d += 1024;
  if (d > 512) d -= 1024;
  if (d < -71 || d > 71) return false;
  const body::player::Action& a = ctx.action(g);
  return a.get_if<body::player::Stumbling>() == nullptr && a.get_if<body::player::Dive>() == nullptr;
}

void playbook::lesson_hold(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team,
                           std::size_t h) {
  // The guard tested is the first seat in player order that a person holds, whichever team he is
  // on.
  std::optional<std::size_t> person;
  for (std::size_t p = 0; p < ctx.players(); ++p) {
    if (!ctx.computer_seat(p)) {
      person = p;
      break;
    }
  }
  if (!person) {
    // Nobody to guard him: a short count starts again, a long one waits.
    if (book.guarded_ticks <= 32) book.guarded_ticks = 0;
    return;
  }
  // Up to 32 the count needs an unbroken run, and one unguarded tick sets it to 0. From 33 on it
  // rises whether or not he is guarded, so the shot is then settled.
  if (book.guarded_ticks <= 32) {
    book.guarded_ticks = guarded(ctx, h, *person) ? book.guarded_ticks + 1 : 0;
  } else {
    ++book.guarded_ticks;
  }
  // Equality gives the order once, as later ticks carry the count past 45.
  if (book.guarded_ticks == 45) shoot(ctx, book, brains, team);
}

bool playbook::meter_shot(const Ctx& ctx, std::size_t team, std::size_t p) {
  if (!ctx.meters_on() || ctx.meter(team) <= 49999) return false;
  // Below 120 the answer is yes before distance or quality is looked at; the tests further down
  // apply from 120 on.
  if (ctx.meter_hold(team) < 120) return true;
  const float d = ctx.hoop_dist(p);
  if (offence::quality(ctx, p) < 7 || !(d < 33.75f)) return false;
  // From here a shot of quality 7 or better within 33.75 ft is at hand. A long one is taken
  // outright; a shorter one needs to win the game or a lead of at least 5.
  if (std::fabs(ctx.position(p)[1]) >= 22.5f || d >= 24.25f) return true;
  if (ctx.basket_would_win(team, 2, 1)) return true;
  return ctx.score(team) - ctx.score(team == 0 ? 1 : 0) >= 5;
}

bool playbook::open_three(const Ctx& ctx, std::size_t team, std::size_t p) {
  if (ctx.rating(p, 1) < 60) return false;
  if (!ctx.lesson_kind() && ctx.basket_would_win(team, 2, 0)) return false;
  if (ctx.nearest_to_rim() != p) return false;
  const float d = ctx.hoop_dist(p);
  // Either limit makes the shot long: 23 ft to the side at a distance of 23.5 passes, while 10 ft
  // to the side at the same distance does not.
  if (std::fabs(ctx.position(p)[1]) < 22.5f && d < 24.25f) return false;
  if (!(d < 29.75f)) return false;
  const std::optional<std::size_t> near = ctx.nth_opponent(p, 0, false);
  // With no opponent found he counts as open.
  return !near || ctx.between(p, *near) > 8.0f;
}

void playbook::pick_call(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team, std::size_t c) {
  const std::optional<std::size_t> h = ctx.holder();
  if (!h || ctx.person_team[team] == 0) return;
  // The screen's second argument is true when the holder is more than 27.75 ft from the centre
  // line along the court.
  brains[c].replace(ctx, c, picks::SetPick::make(*h, std::fabs(ctx.position(*h)[0]) > 27.75f));
  for (const std::size_t q : playbook::first_three(ctx, team)) {
    // Holder and screener are passed over, so the holder's own queue stays as it is.
    if (q != *h && q != c) brains[q].replace(ctx, q, spots::PerimPlayer{true, false});
  }
  book.pick_wait = 60;
}

}  // namespace kovo_sim::ai

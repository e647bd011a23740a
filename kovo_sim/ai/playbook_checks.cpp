// The holder's opportunities each tick of the half-court offence: the shot decision, passes and
// trick passes, the drive play, post cuts, alley-oop lobs with their follower, and the pick a
// person calls.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/num.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/playbook.hpp"
#include "kovo_sim/ai/plays.hpp"
#include "kovo_sim/ai/strategy.hpp"

namespace kovo_sim::ai {

namespace {

using playbook::Playbook;

bool has_play(const Playbook& book) { return book.play.kind != -1; }

// A running set play keeps the opportunity for itself.
bool play_forbids(const Ctx& ctx, const Playbook& book, std::size_t team, std::int32_t opportunity) {
  // Without a play nothing is forbidden. The callers pass 0 for both kinds of pass, 1 for the
  // shot, 2 for the drive, 3 for the post cut and 4 for the lob.
  return has_play(book) && !book.play.allows(ctx, team, opportunity);
}

bool in_rebound_jump(const Ctx& ctx, std::size_t p) {
  return ctx.action(p).get_if<body::player::ReboundJump>() != nullptr;
}

// The shot clock runs and shows fewer than `seconds` whole seconds.
bool clock_under(const Ctx& ctx, std::int64_t seconds) {
  const std::optional<std::int64_t> s = strategy::clock_seconds(ctx);
  // A clock that gives no reading counts as not under the limit, so untimed play is not rushed.
  return s && *s < seconds;
}

bool full_meter(const Ctx& ctx, std::size_t team) { return ctx.meters_on() && ctx.meter(team) >= 50000; }

// Open enough, or near the rim with a free path, not to look for a pass.
bool keeps_it(const Ctx& ctx, std::size_t h) {
  return (ctx.zone(h) >= 5 && offence::path_open_ignoring(ctx, h, std::nullopt)) ||
         offence::openness(ctx, h) > 4;
}

// Seconds become ticks at 60 to the second: 0.3 gives 18.
std::int32_t ticks_of(float v) { return kovo_base::sat_cast<std::int32_t>(60.0f * v); }

}  // namespace

// The shot comes first because `shoot` sets `hold`, and the pass, drive and cut checks in the same
// call stand back while `hold` is not 0. Moving it later would let a pass replace the shot just
// ordered.
void playbook::decide_holder(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team,
                             std::int32_t first, std::int32_t second, bool drive_only) {
  const std::int64_t s = strategy::clock_seconds(ctx).value_or(24);
  const std::optional<std::size_t> h = plays::holder(ctx, team);

  // 1.-3. The shot.
  if (!h) {
    book.hold = 0;
    book.shot_wait = 0;
    book.retry_wait = 0;
  } else if (brains[*h].front_kind() == 9) {
    book.hold = 0;
    book.shot_wait = 0;
    book.retry_wait = 0;
  } else if (book.hold > 0) {
    --book.hold;
  } else if (s <= book.clock_shot) {
    shoot(ctx, book, brains, team);
  } else if (book.play.kind != 15 && !in_rebound_jump(ctx, *h) && !ctx.catching(*h) &&
             !busy_shot(ctx, brains, *h) && !offence::juking(ctx, brains[*h].pad.buttons, *h)) {
    // A full meter takes the place of the ordinary shot tests: he shoots for the meter or kind 10
    // begins, and `shot_check` is not reached.
    if (full_meter(ctx, team)) {
      if (meter_shot(ctx, team, *h)) {
        shoot(ctx, book, brains, team);
      } else if (!drive_only && book.play.kind != 10) {
        book.play = plays::Play::begin(ctx, brains, team, 10, playbook::featured(book));
      }
    } else if (!drive_only && open_three(ctx, team, *h)) {
      shoot(ctx, book, brains, team);
    } else {
      shot_check(ctx, book, brains, team, *h, first, second, drive_only);
    }
  }

  // 4. The passes.
  if (drive_only) {
    pass_out_check(ctx, book, brains, team);
    pass_check(ctx, book, brains, team);
  } else {
    pass_check(ctx, book, brains, team);
    pass_out_check(ctx, book, brains, team);
  }

  // 5. The drive play once his path has been open long enough.
  const bool open = h && book.play.kind != 4 && book.play.kind != 15 && book.pass_wait == 0 &&
                    book.hold == 0 && !busy_shot(ctx, brains, *h) && !ctx.passing_now(*h, brains[*h]) &&
                    !in_rebound_jump(ctx, *h) && offence::path_open_ignoring(ctx, *h, std::nullopt);
  if (open) {
    // The count rises even while the running play forbids the drive, so the drive can begin on the
    // first tick it is allowed. One closed tick starts the count again.
    ++book.open_count;
    if (!play_forbids(ctx, book, team, 2) && book.open_count >= book.patience && ctx.hoop_dist(*h) < 25.75f) {
      book.play = plays::Play::begin(ctx, brains, team, 4, playbook::featured(book));
    }
  } else {
    book.open_count = 0;
  }

  // 6.
  post_cut_check(ctx, book, brains, team);
  oop_check(ctx, book, brains, team);
}

void playbook::shot_check(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team, std::size_t h,
                          std::int32_t first, std::int32_t second, bool drive_only) {
  if (play_forbids(ctx, book, team, 1)) return;
  const std::int64_t s = strategy::clock_seconds(ctx).value_or(24);
  // Below 50 in rating 1 he turns down outside shots until fewer than 5 seconds are left.
  if (offence::outside(ctx, h, 0.0f) && s >= 5 && ctx.rating(h, 1) < 50) return;
  const float d = ctx.hoop_dist(h);
  // Written as negated comparisons, so a distance that is not a number also ends the test. Only
  // distances above 12 and below 29.75 go on.
  if (!(d < 29.75f) || !(d > 12.0f)) return;
  const std::int32_t front = brains[h].front_kind();
  if (front == 5 || front == 6) {
    // Driving or posting up with a team-mate trailing farther out: keep going.
    for (const std::size_t q : playbook::first_three(ctx, team)) {
      // The holder may be in this list too, but his own distance is not greater than itself.
      if (ctx.hoop_dist(q) > d) return;
    }
  }
  const std::int32_t q = offence::quality(ctx, h);
  const bool may = !drive_only || offence::dunk_close(ctx, h);
  // Quality at or above `first` shoots without a draw; `second` is the bar for the chance shot.
  if (book.shot_wait == 0 && q >= first && may) {
    shoot(ctx, book, brains, team);
  } else if (book.retry_wait == 0 && q >= second && may) {
    // The wait is set before the draw, so a failed try also costs 36 ticks. One draw in eight
    // shoots: with first 7 and second 5, a quality of 6 gets this chance.
    book.retry_wait = 36;
    const std::uint32_t draw = ctx.rand();
    if ((draw & 7) == 0) shoot(ctx, book, brains, team);
  }
}

void playbook::pass_check(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team) {
  const std::optional<std::size_t> held = plays::holder(ctx, team);
  if (!held) return;
  const std::size_t h = *held;
  // A catch ends the wait left by the pass that led to it, and it is cleared before the clock test
  // so that it goes even late in the clock.
  if (ctx.catching(h)) book.pass_wait = 0;
  if (clock_under(ctx, 4)) return;
  if (book.pass_wait > 0) {
    --book.pass_wait;
    return;
  }
  if (book.play.kind == 15 || play_forbids(ctx, book, team, 0) || book.hold != 0) return;
  if (busy_shot(ctx, brains, h) || !plays::can_pass_now(ctx, brains[h], h, 6) || ctx.catching(h) ||
      keeps_it(ctx, h)) {
    return;
  }
  // The conditional covers the whole conjunction: a double-teamed holder outside kinds 6 and 7
  // accepts a mate open for more than 6 ticks, everyone else needs more than 30.
  const std::int32_t least =
      plays::double_teamed(ctx, h, 8.5f) && book.play.kind != 6 && book.play.kind != 7 ? 6 : 30;
  std::optional<std::size_t> best;
  std::int32_t best_open = 0;
  for (const std::size_t m : playbook::first_three(ctx, team)) {
    if (m == h || !(ctx.between(h, m) > 6.0f) || !(ctx.up_court(m) > 5.0f) || ctx.open_frames(m) <= least) {
      continue;
    }
    const std::int32_t o = offence::openness(ctx, m);
    // The strict comparison gives a tie to the earlier mate in squad order.
    if (!best || o > best_open) {
      best = m;
      best_open = o;
    }
  }
  // The best mate still needs an openness of 6 or more.
  if (best && best_open > 5) {
    book.play = plays::Play{};
    brains[h].replace(ctx, h, offence::Pass::make(ctx, *best));
    book.pass_wait = 60;
  } else {
    // A failed search waits too, by a skill value in seconds. A value of 0 lets the next tick
    // search again.
    book.pass_wait = ticks_of(skill::value(ctx, team, 0.3f, 0.0f, 0.0f, 0.0f));
  }
}

void playbook::pass_out_check(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team) {
  const std::optional<std::size_t> held = plays::holder(ctx, team);
  if (!held || clock_under(ctx, 4)) return;
  const std::size_t h = *held;
  // This wait runs down before `pass_wait` and the play are looked at, so the two waits pass side
  // by side.
  if (book.pass_out_wait >= 1) {
    --book.pass_out_wait;
    return;
  }
  if (play_forbids(ctx, book, team, 0) || book.hold != 0 || book.play.kind == 15 || book.pass_wait != 0)
    return;
  if (busy_shot(ctx, brains, h) || ctx.catching(h) || keeps_it(ctx, h)) return;
  const std::uint8_t r = offence::trick_pass_out(ctx, brains[h], h, false);
  // A result of 2 means no trick pass. Any other starts one, with 1 handed on as the flag.
  if (r != 2) {
    book.play = plays::Play{};
    brains[h].replace(ctx, h, offence::TrickPass::make(ctx, h, r == 1));
    // Three seconds pass before another trick pass, against half a second after a fruitless look.
    book.pass_out_wait = 180;
  } else {
    book.pass_out_wait = 30;
  }
}

void playbook::post_cut_check(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team) {
  // Stopping drops all the runs, so a path has to be open for the full threshold again once the
  // holder is free.
  const auto stop = [&] { book.cut_counts = {}; };
  const std::optional<std::size_t> held = plays::holder(ctx, team);
  if (!held || book.play.kind == 14 || book.play.kind == 15 || book.hold != 0) return stop();
  const std::size_t h = *held;
  if (busy_shot(ctx, brains, h) || ctx.action(h).get_if<body::player::Passing>() != nullptr ||
      playbook::about_to_pass(ctx, brains, h) || in_rebound_jump(ctx, h) || ctx.catching(h) ||
      offence::juking(ctx, brains[h].pad.buttons, h)) {
    return stop();
  }

  // 3. The runs of open paths.
  const Players mates = playbook::first_three(ctx, team);
  for (std::size_t i = 0; i < mates.size(); ++i) {
    const std::size_t q = mates[i];
    // The holder and the screener are held at 0, so neither can be picked as the cutter.
    const bool open = q != h && static_cast<std::int32_t>(q) != book.screener &&
                      offence::path_open_ignoring(ctx, q, std::nullopt);
    book.cut_counts[i] = open ? book.cut_counts[i] + 1 : 0;
  }
  // The holder's own open path within 22 ft comes before a cut. This returns without `stop`, so
  // the runs just counted survive.
  if (offence::path_open_ignoring(ctx, h, std::nullopt) && ctx.hoop_dist(h) < 22.0f) return;

  // 5. The cuts.
  const bool person = ctx.person_team[team] != 0;
  for (std::size_t i = 0; i < mates.size(); ++i) {
    const std::size_t q = mates[i];
    const float d = ctx.hoop_dist(q);
    // The cutter must start more than 10 ft and at most 28.75 ft from the hoop.
    if (book.cut_counts[i] < book.cut_threshold || !(d > 10.0f) || !(d <= 28.75f)) continue;
    // With a person on the team the mate gets a cut of his own and no set play begins, so several
    // mates may be sent in one tick. A computer team begins one play and returns.
    if (person) {
      if (ctx.zone_ahead(q) > 4) continue;
      const float z = ctx.across(q);
      // The side follows the sign of his across position, and a value that is not a number goes to
      // 6 with the positives.
      const std::int32_t side = (z >= 0.0f || std::isnan(z)) ? 6 : 5;
      bool taken = false;
      for (const std::size_t o : mates) {
        if (o != q && ctx.zone_ahead(o) == side) taken = true;
      }
      if (!taken) {
        brains[q].replace(ctx, q,
                          spots::PostCut::make(ctx, q, static_cast<std::uint32_t>(side), true, false));
        // The next cutter sees where this one is heading.
        if (q < ctx.brains.size()) ctx.brains[q].front_target = brains[q].front_target();
      }
      continue;
    }
    if (play_forbids(ctx, book, team, 3)) continue;
    // The target is set with the play, so later choices through `featured` name the same cutter.
    book.target = static_cast<std::int32_t>(q);
    book.play = plays::Play::begin(ctx, brains, team, 14, q);
    return;
  }
}

void playbook::oop_check(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team) {
  // The wait is counted before the other conditions, so it runs down whoever has the ball.
  if (book.oop_wait >= 1) {
    --book.oop_wait;
    return;
  }
  const std::optional<std::uint8_t> lesson = ctx.lesson_kind();
  if (lesson && *lesson != 5) return;
  if (ctx.meters_on() && ctx.meter(team) > 49999) return;
  if (ctx.shot_level() != 0) return;
  const std::optional<std::size_t> held = plays::holder(ctx, team);
  if (!held) return;
  const std::size_t h = *held;
  if (const auto* shot = ctx.action(h).get_if<body::player::Shooting>(); shot && shot->brevanto != 0) return;
  if (book.play.kind == 15) return;

  // 3.-6. Where the holder is and what he does.
  const float d = ctx.hoop_dist(h);
  if (d > 33.75f) return;
  // Nearer than 9 ft only a dunk under way that is not a layup qualifies, and only from 6 ft out.
  if (d < 9.0f) {
    const auto* dunk = ctx.action(h).get_if<body::player::Dunking>();
    if (!(dunk && d >= 6.0f && !dunk->layup)) return;
  }
  // A dunking holder is let through although busy, since the lob can come out of the dunk.
  if (busy_shot(ctx, brains, h) && !ctx.dunking(h)) return;
  if (ctx.passing_now(h, brains[h]) || play_forbids(ctx, book, team, 4) || clock_under(ctx, 5)) return;
  const Players mates = playbook::first_three(ctx, team);
  for (const std::size_t q : mates) {
    // One mate already leaping, or a computer mate with act 4 at the front, rules out another lob.
    if ((ctx.computer_seat(q) && brains[q].front_kind() == 4) || ctx.leaping(q)) return;
  }

  // 7. The mood.
  const bool person = ctx.person_team[team] != 0;
  const bool anyone = ctx.person_team[0] != 0 || ctx.person_team[1] != 0;
  const std::int32_t level = ctx.difficulty();
  std::int32_t mood = 1;
  bool easy = false;
  if (anyone) {
    // Difficulty works in opposite directions: at level 0 a person's team gets mood 2 and a
    // computer team facing a person gets 0. With no person in the match it is 1. The clamp below
    // keeps it a valid table index.
    mood = person ? 2 - level : level;
    easy = level == 0;
  }
  mood = std::clamp(mood, 0, 2);
  static constexpr std::array<std::int32_t, 3> kDunkBonus{10, 20, 30};
  static constexpr std::array<std::int32_t, 3> kFollower{5, 30, 40};

  // 8. The leaper.
  const bool lesson_5 = lesson == std::optional<std::uint8_t>{5};
  std::optional<std::size_t> leaper;
  for (const std::size_t v : mates) {
    // A candidate must be on the floor with height exactly 0. An open path is needed too, except
    // in lesson 5.
    if (v == h || (ctx.holder_bits(v) & 0xc088) != 0 || ctx.dunk_on(v, false) != 2 || ctx.height(v) != 0.0f ||
        !(std::fabs(ctx.position(v)[0]) < 33.5f) ||
        !(offence::path_open_ignoring(ctx, v, std::nullopt) || lesson_5)) {
      continue;
    }
    const std::int32_t r = ctx.rating(v, 2);
    std::int32_t k = 0;
    if (easy) {
      // For a rating of 60 the chance is 65 in 100 for a person's team at level 0, 8 for a
      // computer team there, and 12 in the other cases.
      k = r == 0 ? 0 : (person ? r + 5 : r / 20 + 5);
    } else {
      k = r / 5;
    }
    if (r != 0 && static_cast<std::int32_t>(v) == book.target) k += 5;
    if (r != 0 && ctx.dunking(h)) k += kDunkBonus[static_cast<std::size_t>(mood)];
    const std::optional<std::int64_t> s = strategy::clock_seconds(ctx);
    // In lesson 5 a person holding the ball with 5 seconds or fewer left is sure of a leaper, as
    // the added 100 beats any draw from 0 to 99.
    if (!ctx.computer_seat(h) && lesson_5 && s && *s <= 5) k += 100;
    // Each candidate who passes the tests above costs one draw, so changing those tests or the
    // squad order shifts the match's later draws.
    const std::uint32_t draw = ctx.rand();
    if (static_cast<std::int64_t>(draw % 100) >= k) {
      // The wait does not end this search: the next mate is still tried, and a success overwrites
      // the 15.
      book.oop_wait = 15;
      continue;
    }
    if (person) {
      book.oop_wait = lesson_5 ? 180 : 360;
      brains[v].replace(ctx, v, moves::Leaper{false, false, false, true, true});
      leaper = v;
      break;
    }
    // This comes after the draw, so a computer team spends the draw even when its book is not free
    // for the lob.
    if (book.pull_up || full_meter(ctx, team) || book.pass_wait != 0 || book.hold != 0) continue;
    book.oop_wait = 360;
    book.target = static_cast<std::int32_t>(v);
    book.play = plays::Play::begin(ctx, brains, team, 15, v);
    leaper = v;
    break;
  }
  if (!leaper) return;

  // 9. A follower for the lob.
  const std::uint32_t roll = ctx.rand();
  // The follower is rolled only once a leaper is found. At mood 1, 30 rolls in 100 go on.
  if (static_cast<std::int64_t>(roll % 100) >= kFollower[static_cast<std::size_t>(mood)]) return;
  for (const std::size_t w : mates) {
    if (w == *leaper || w == h) continue;
    const std::uint32_t e = ctx.rand();
    // The draw passes when it is equal to the rating, so a rating of 0 still succeeds one time in
    // 100.
    if (static_cast<std::int64_t>(e % 100) > ctx.rating(w, 2)) continue;
    const float dw = ctx.hoop_dist(w);
    // The angle is wrapped before its size is taken, so two men on either side of the turn's end
    // are not read as far apart. The 44 asked for is about 15 degrees.
    const std::int32_t apart = std::abs(court::wrap(ctx.hoop_angle(*leaper) - ctx.hoop_angle(w)));
    if (dw > 6.0f && dw < 33.75f && apart >= 44) {
      brains[w].replace(ctx, w, moves::Follower{static_cast<std::int32_t>(*leaper), false, true});
    }
    // The first mate to pass his draw ends the search, even when his place on the court kept him
    // from following.
    return;
  }
}

}  // namespace kovo_sim::ai

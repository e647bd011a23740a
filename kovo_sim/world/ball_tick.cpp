// The ball's life in the world, tick by tick: held, shot, passed or loose; and taking the ball,
// the one place where possession changes hands and the change is scored.
#include <algorithm>
#include <cmath>
#include <variant>

#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/ball/passing.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

// Side index of a team: 0 for team 0, 1 for any other.
std::size_t side_of(std::size_t team) { return team == 0 ? 0 : 1; }

// Combo play kinds the take-over enters.
constexpr std::int32_t kPassFromAir = 8;
constexpr std::int32_t kKickPass = 9;
constexpr std::int32_t kOopPass = 14;
constexpr std::int32_t kDivePlay = 15;
constexpr std::int32_t kReboundPlay = 16;
constexpr std::int32_t kSelfPass = 17;

// Box-score counters.
constexpr std::size_t kRebounds = 4;
constexpr std::size_t kTrickPoints = 11;
constexpr std::size_t kDiveTally = 33;
constexpr std::size_t kReboundTally = 36;
constexpr std::size_t kPassBonusTally = 37;

// Recent-trick keys of the passes to oneself.
constexpr std::int32_t kHeadPassKey = -2;
constexpr std::int32_t kSelfPassKey = -3;

// A bonus below 1 is ignored, so base 500 gives 500 for a bonus of 0 or -20 and 620 for a bonus of
// 120. The sum is made in 64 bits so that a large bonus cannot overflow it.
std::int64_t with_bonus(std::int32_t base, std::int32_t bonus) {
  return std::int64_t{base} + (bonus >= 1 ? std::int64_t{bonus} : 0);
}

// The ball dropped loose: no shot, no pass, no rebound or touch.
void drop_loose(ball::Ball& b) {
  // Velocity, last_shooter and credit are left alone: take_ball and loose_scorer still read the
  // last two after the ball has come loose.
  b.state = ball::Loose{};
  b.shot.reset();
  b.pass.reset();
  b.rebound = false;
  b.touched = false;
}

// Nearest whole number, halves away from zero, saturating, NaN 0.
std::int32_t rounded(float x) { return kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(x)); }

// The catch rows whose catch holds 9 ticks whatever the row's own byte says.
bool holds_nine(std::uint8_t row) {
  constexpr std::array<std::uint8_t, 13> kRows{1, 3, 5, 7, 9, 11, 13, 16, 18, 20, 22, 24, 26};
  return std::find(kRows.begin(), kRows.end(), row) != kRows.end();
}

}  // namespace

// --- Small readings -------------------------------------------------------------------------------

bool World::staged_pending() const { return staged.start.has_value(); }

// Without step tables nobody counts as leaping, which also keeps dunkers out of catcher().
bool World::leaps(std::size_t i) const {
  return steps != nullptr && body::leap::leaping(*steps, player_at(i).action);
}

std::uint32_t World::holder_bits_of(std::size_t i) const {
  const body::player::Action& a = player_at(i).action;
  if (steps != nullptr) return body::block::holder_bits(*steps, a);
  // Without step tables no move has a leap: a dunk is an ordinary dunk motion.
  if (a.get_if<body::player::Shooting>() != nullptr) return 0x0008;
  if (a.get_if<body::player::Layup>() != nullptr) return body::block::kShotOrLayup;
  if (const auto* d = a.get_if<body::player::Dunking>())
    return d->layup ? body::block::kShotOrLayup : body::block::kDunk;
  return 0;
}

// Turns the ball's state into the code take_ball scores by. Code 4 covers both a pass in flight
// and a held ball whose pass is winding up. A loose ball is 7 during the toss, 0 while it counts
// as a rebound and 1 otherwise.
std::uint32_t World::native_ball_state() const {
  if (std::holds_alternative<ball::Held>(ball.state)) return pass_windup.has_value() ? 4 : 3;
  if (std::holds_alternative<ball::Shot>(ball.state)) return ball.touched ? 6 : 5;
  if (std::holds_alternative<ball::Pass>(ball.state)) return 4;
  if (toss.state == 2) return 7;
  return ball.rebound ? 0 : 1;
}

// --- Taking the ball ------------------------------------------------------------------------------

void World::take_ball(std::size_t i) {
  // The checks come first, and everything the scoring needs from the old ball (code, c, self, hb,
  // ok) is read before step 7 overwrites it. Moving any of those reads below step 7 would make
  // them describe the new holder.
  check_player(i);
  const std::size_t mine = side_of(players[i].team);

  // 1. How the ball was won, from its state before the change.
  const std::uint32_t code = native_ball_state();
  // c is the player the ball came from and means something only when known is true; its starting 0
  // is not player 0.
  std::size_t c = 0;
  bool known = false;
  bool self = false;
  const bool was_pass = std::holds_alternative<ball::Pass>(ball.state) && ball.pass.has_value();
  if (was_pass) {
    c = ball.pass->thrower;
    check_player(c);
    known = true;
    // A pass to oneself either names its thrower as receiver or is a released passout by the same
    // thrower.
    self = ball.pass->receiver == c || (passout && passout->passer == c && passout->released);
  } else if (ball.last_shooter && *ball.last_shooter < players.size()) {
    c = *ball.last_shooter;
    known = true;
  }

  // 2. A holder caught in a shot or dunk motion.
  const auto old_holder = ball.holder();
  bool hb = false;
  if (old_holder) hb = (holder_bits_of(*old_holder) & body::block::kMotion) != 0;

  // 3. A loose ball off the other side's own shot is no steal.
  bool ok = true;
  // Say player 4 of side 1 held the ball and shot it: credit[1] and last_shooter are both 4, so a
  // side 0 player picking it up gets ok = false. Only code 1, the plain loose ball, looks at ok.
  if (ball.last_shooter && ball.credit[1 - mine] == ball.last_shooter) ok = false;

  // 4, 5. A block, and whom it blocked.
  bool block = false;
  // This uses possession and phase as they were before steps 8 and 9. A held ball counts as
  // blocked only if its holder was in a shot motion, and a shot only while untouched: code 6 goes
  // to the rebound branch instead.
  if (phase.state >= 2 && phase.state <= 5 && mine != possession) block = code == 3 ? hb : code == 5;
  const std::size_t blocked = old_holder.value_or(c);

  // 6. The shot is over; a held ball or a loose one ends the first clear-out byte.
  stats.shot_up = false;
  // This must read the ball's state before step 7 makes it Held. After a pass the taker keeps
  // hold_state, unless step 8 clears it for everybody.
  if (!std::holds_alternative<ball::Pass>(ball.state)) players[i].hold_state = 0;

  // 7. The ball in i's hands.
  ball.state = ball::Held{i};
  ball.last_shooter.reset();
  ball.shot.reset();
  ball.pass.reset();
  ball.velocity = {};
  ball.spin = 0.0f;
  ball.airborne = false;
  ball.in_net = false;
  ball.clean_bounce = false;
  ball.under_rim = true;
  ball.soft_net = false;
  ball.rebound = false;
  ball.touched = false;
  ball.last_shot_made = false;
  // Only the taker's side is written. The other side keeps its own last holder, which the test for
  // ok and loose_scorer rely on.
  ball.credit[mine] = static_cast<std::uint8_t>(i);

  // 8. Possession. A new possession is scored afresh and its pass bonus may be given again.
  const bool same = mine == possession;
  if (!same) {
    // A change of side clears hold_state for all players, even when the ball was won from a pass.
    for (body::player::Player& p : players) p.hold_state = 0;
    possession = mine;
    possession_changed = 1;
    fresh_press = true;
    stats.change_credited = false;
    stats.pass_bonus = false;
  }

  // 9. The game phase.
  if (!staged_pending() && phase.state != 6) {
    // This runs before the side test, so state 1 ends as 4 when the side stays the same and as 4
    // or 5 when it changes.
    if (phase.state == 1) phase.state = 4;
    if (static_cast<std::int32_t>(mine) != phase.side) {
      phase.side = static_cast<std::int32_t>(mine);
      if (phase.state != 0 && phase.state != 8 && phase.state != 9) {
        // The taker is in front when his x has the same sign as the hoop his side attacks: x = 12
        // with that hoop at positive x gives state 5, x = -12 gives 4.
        const bool front = (players[i].position[0] >= 0.0f) == (hoops[target_hoop(mine)].centre[0] > 0.0f);
        phase.state = front ? 5 : 4;
      }
    }
  }

  // 10. Scoring the change.
  const bool live = phase.state >= 2 && phase.state <= 5;
  // live is read after step 9, unlike the block test above, so a ball taken in state 1 already
  // counts as live here. The lambdas set scored, which keeps the tail from rewarding a dive a
  // second time.
  bool scored = false;
  const auto steal = [&] {
    post_steal(i);
    scored = true;
  };
  const auto blocked_shot = [&](bool count) {
    post_block(i, count);
    scored = true;
  };
  const auto rebound = [&] {
    take_rebound(i);
    scored = true;
  };
  // Codes 1, 3 and 5 won off the other side.
  const auto defence = [&] {
    // At most one of these lines fires, as each needs a different code. Codes 0, 4 and 6 are left
    // to the callers.
    if (code == 1 && ok) steal();
    if (code == 3) hb ? blocked_shot(true) : steal();
    if (code == 5) blocked_shot(hb);
  };
  // This is the usual path for a ball taken out of someone's hands: step 7 cleared last_shooter
  // when that holder got it, so there is no c. Code 3 then leads through defence() to a block or a
  // steal.
  if (!known) {
    assister.reset();
    if (live) {
      if (code == 4 && !same) steal();
      if (!same) defence();
      if (code == 0 || code == 6) rebound();
    }
  } else if (same) {
    // Only a ball that came from another player leaves an assister; recovering one's own shot or
    // pass clears it.
    assister = i != c ? std::optional<Assister>(Assister{c, 120}) : std::nullopt;
    // The flag is cleared in step 8 when possession changes, so the bonus is given at most once
    // per possession.
    if (code == 4 && !stats.pass_bonus) pass_bonus(i, c, self);
    if (live && (code == 0 || code == 6)) rebound();
  } else {
    assister.reset();
    if (live) {
      if (code == 4) steal();
      if (code == 0 || code == 6) rebound();
      defence();
    }
  }

  // 12. The tail: dives, the holder flag, the rebound credit and the remembered offence.
  const std::size_t t = mine;
  const bool dives = players[i].action.get_if<body::player::Dive>() != nullptr;
  // This has to follow the scoring, because a dive that already earned a steal, block or rebound
  // does not enter its own play.
  if (dives && !scored) enter_play(t, kDivePlay, -1);
  holder_flag = (holder_bits_of(i) & body::block::kAnyDunk) != 0 ? 1 : 0;
  // take_rebound sets defence_flag after filling the meter itself, so a diving rebound is not paid
  // twice. The flags may be cleared only after this test.
  if (dives && !teams[t].defence_flag) fill_meter(t, static_cast<float>(with_bonus(500, combo.bonus)));
  teams[0].defence_flag = false;
  teams[1].defence_flag = false;
  // Each record remembers the possession its combo belongs to, so the combo is wiped once when
  // possession moves and left alone on later takes by the same side.
  for (rules::kovo::TeamRecord& r : teams) {
    if (r.meter_possession == static_cast<std::int32_t>(possession)) continue;
    r.combo_points = 0;
    r.combo_count = 0;
    r.meter_possession = static_cast<std::int32_t>(possession);
  }
  if (dives && !scored && rules.game_flags[1] != 0) {
    stats.add_player(i, t, kTrickPoints, 500);
    add_trick_points(t, 500);
    if (!staged_pending()) stats.add_team(t, kDiveTally, 500);
  }

  // 13. The block's event.
  if (block && (known || old_holder.has_value())) events.push_back(event::Block{i, blocked});
}

// The combo is reset before the rebound play is entered, so the play starts from a clean count.
// With a bonus of 120 the meter and the trick points get 620, while the team tally stays at 500.
void World::take_rebound(std::size_t i) {
  const std::size_t t = side_of(players[i].team);
  rules::kovo::TeamRecord& r = teams[t];
  r.combo_points = 0;
  r.combo_multiplier = 1;
  r.combo_count = 0;
  if (!staged_pending()) enter_play(t, kReboundPlay, -1);
  const std::int64_t amount = with_bonus(500, combo.bonus);
  fill_meter(t, static_cast<float>(amount));
  teams[t].defence_flag = true;
  if (in_play() && !staged_pending()) stats.add_player(i, t, kRebounds, 1);
  events.push_back(event::Rebound{i});
  if (rules.game_flags[1] != 0 && in_play()) {
    stats.add_player(i, t, kTrickPoints, static_cast<std::int32_t>(amount));
    add_trick_points(t, amount);
    if (!staged_pending()) stats.add_team(t, kReboundTally, 500);
  }
  combo_breakdown(t, false);
  stats.change_credited = true;
}

void World::pass_bonus(std::size_t i, std::size_t c, bool self) {
  const body::player::Player& p = players[i];
  const std::size_t t = side_of(p.team);
  // Set before any branch, so every way out of this method uses up the possession's bonus.
  stats.pass_bonus = true;

  // An alley-oop caught in its leap window, by one of the catcher's own dunks.
  if (const auto* dunk = p.action.get_if<body::player::Dunking>()) {
    const auto* row = body::timing::move_row(dunk->row);
    const auto end = steps != nullptr ? body::leap::leap_end(*steps, dunk->row) : std::nullopt;
    // end is empty without step tables, and it is tested before *end is read. A dunk that fails
    // any of these conditions falls through to the ordinary pass handling below.
    if (row != nullptr && (row->flags & 0x10) != 0 && end && dunk->tick <= *end && advanced_move(i).first) {
      if (!self) {
        fill_meter(t, 3000.0f);
        teams[t].changed = true;
      }
      // The console also raised the other team's pass-bonus tally by 29797 here (and for a pass
      // to oneself below). Nothing gives that amount a meaning and it would show in the box
      // score, so it is left out.
      return;
    }
  }

  if (self) {
    const bool head = passout && passout->kind == 2 && passout->passer == c && passout->released;
    const std::int32_t key = head ? kHeadPassKey : kSelfPassKey;
    const std::int32_t base = head ? 5000 : 3000;
    std::array<std::int32_t, 4>& recent = teams[t].recent_tricks;
    // Counted before the new key goes in, so n is the number of repeats among the last four
    // tricks. A base of 3000 pays 3000, 1500, 750, 375 and 188 for n = 0 to 4; 5000 pays 5000,
    // 2500, 1250, 625 and 313.
    const auto n = static_cast<std::uint32_t>(std::count(recent.begin(), recent.end(), key));
    // Shifts the list one place back; the oldest entry lands in slot 0 and is overwritten by the
    // new key.
    std::rotate(recent.rbegin(), recent.rbegin() + 1, recent.rend());
    recent[0] = key;
    // ceil(base x 0.5^n), at least 1
    const std::int32_t points = std::max<std::int32_t>(1, (base + (1 << n) - 1) >> n);
    enter_play(t, kSelfPass, points);
    // Only a self pass at its full 3000 leaves extra at 0; repeats and every head pass set it to
    // 1.
    if (!staged_running()) combo.slots[5].extra = points != 3000 ? 1 : 0;
    fill_meter(t, 3000.0f);
    teams[t].changed = true;
    if (rules.game_flags[1] != 0 && in_play()) {
      stats.add_player(i, t, kTrickPoints, points);
      add_trick_points(t, points);
      if (!staged_pending()) stats.add_team(t, kPassBonusTally, points);
    }
    return;
  }

  // Stays empty when the pass earns no play, for example pass_air 0 with any pass_kind other than
  // 5.
  std::optional<std::int32_t> kind;
  switch (combo.pass_air) {
    case 0:
      if (players[c].pass_kind == 5) kind = kKickPass;
      break;
    case 1:
      kind = kPassFromAir;
      break;
    case 2:
      // The dunk test stands beside leaps() because leaps() is false for everyone when there are
      // no step tables.
      kind = leaps(i) || p.action.get_if<body::player::Dunking>() != nullptr ? kOopPass : kPassFromAir;
      break;
    default:
      break;
  }
  if (kind) enter_play(t, *kind, -1);
}

// --- The ball each tick ---------------------------------------------------------------------------

void World::rim_effect() {
  const float x = ball.position[0];
  // The clock is touched only when side 0 hits the rim at positive x or side 1 the one at negative
  // x. With flag 2 set, the hit is noted in flag 0 but the clock runs on.
  if ((x > 0.0f && possession == 0) || (x < 0.0f && possession == 1)) {
    shot_clock_flags[0] = true;
    if (!shot_clock_flags[2]) {
      shot_clock = rules.shot_clock_on != 0 ? rules.shot_clock_seconds : 0.0f;
      shot_clock_flags[1] = false;
      shot_clock_flags[2] = false;
      shot_clock_flags[3] = false;
    }
  }
  rims[x > 0.0f ? 1 : 0].hit = true;
}

void World::step_ball(const std::optional<std::pair<std::size_t, std::array<float, 3>>>& offset) {
  const std::array<std::array<float, 3>, 2> centres{hoops[0].centre, hoops[1].centre};
  // Taken before the ball moves: a pass or loose ball scores when under_rim goes from true to
  // false within this one step.
  const bool under_at_start = ball.under_rim;
  // A step that stops on a broken invariant leaves the ball, the rims and the clock as they were.
  const ball::Ball ball_before = ball;
  const auto rims_before = rims;
  const float clock_before = shot_clock;
  const auto flags_before = shot_clock_flags;
  // Called before each rethrow below; it puts back these four and nothing else.
  const auto restore = [&] {
    ball = ball_before;
    rims = rims_before;
    shot_clock = clock_before;
    shot_clock_flags = flags_before;
  };

  if (const auto h = ball.holder()) {
    check_player(*h);
    // A true result means the held ball is already placed. Otherwise the old anchor is dropped and
    // the ball simply follows its holder.
    if (place_held(*h, offset)) return;
    held_anchor.reset();
    ball.carry(players[*h]);
    ball.velocity = {};
    return;
  }

  if (std::holds_alternative<ball::Shot>(ball.state)) {
    const ball::ShotEnd end = ball.fly(centres, staged_pending());
    if (end.rim_touched) rim_effect();
    // No shot in the result means there is nothing to settle this tick.
    if (!end.shot) return;
    const ball::ShotFlight& s = *end.shot;
    check_player(s.shooter);
    if (end.made) {
      using rules::kovo::Basket;
      Basket basket;
      // The first match wins, so a slam beats a level and a level beats at_rim. Level 2 worth 2
      // points gives brevanto(2, true, false) even at the rim.
      if (s.slam) {
        basket = *s.slam;
      } else if (s.level > 0) {
        basket = Basket::brevanto(s.level, s.points == 2, false);
      } else if (s.at_rim) {
        basket = Basket::layup();
      } else {
        basket = Basket::jumper(s.points == 2);
      }
      try {
        score_basket(s.shooter, basket);
      } catch (...) {
        restore();
        throw;
      }
      return;
    }
    events.push_back(event::RimOut{});
    const std::size_t team = players[s.shooter].team;
    for (std::size_t i = 0; i < players.size(); ++i) {
      if (players[i].team != team) continue;
      if (i == s.shooter) {
        // The drawn number is thrown away, but the draw advances the generator; without it every
        // later random choice would shift.
        generator.next_u32();
        face(i, 120);
      } else {
        face(i, 180);
      }
    }
    return;
  }

  if (std::holds_alternative<ball::Pass>(ball.state)) {
    if (ball.pass) {
      try {
        pass_arrival();
      } catch (...) {
        restore();
        throw;
      }
    }
    // Read again after pass_arrival, which may have turned the pass into a held or a loose ball.
    const bool flying =
        std::holds_alternative<ball::Pass>(ball.state) || std::holds_alternative<ball::Loose>(ball.state);
    if (flying && under_at_start && !ball.under_rim) {
      try {
        loose_basket();
      } catch (...) {
        restore();
        throw;
      }
    } else if (toss.state == 2 && (ball.holder() || std::holds_alternative<ball::Loose>(ball.state))) {
      // Caught, or the tip's pass fell loose: the toss is over either way, and a ball nobody
      // caught is a loose ball like any other (not the toss still in the air).
      toss.state = 0;
    }
    return;
  }

  // A loose ball.
  const ball::StepResult r = ball.step(centres, ball::StepOptions{});
  if (r.rim_touched) rim_effect();
  // Once the ball touches the floor its code goes from 0 to 1, so whoever picks it up no longer
  // gets a rebound.
  if (r.floor_contact) ball.rebound = false;
  if (r.scored && under_at_start && !ball.under_rim) {
    try {
      loose_basket();
    } catch (...) {
      restore();
      throw;
    }
    return;
  }
  if (restart != 0) return;
  if (const auto p = catcher(false, 0)) {
    take_ball(*p);
    // Cleared only after take_ball, which must still see code 7 and so score nothing. Cleared
    // earlier, the toss would read as code 1 and could count as a steal.
    if (toss.state == 2) toss.state = 0;
    events.push_back(event::Pickup{*p});
  }
}

void World::pass_arrival() {
  // A copy, because take_ball and drop_loose reset ball.pass while the pass is still in use here.
  const ball::PassFlight pass = *ball.pass;
  check_player(pass.thrower);
  check_player(pass.receiver);
  if (!ball.fly_pass_with(0, 1.0f)) return;

  if (std::holds_alternative<ball::ToReceiver>(pass.target) ||
      std::holds_alternative<ball::ToGlass>(pass.target)) {
    if (ball::passing::bone_catch(steps.get(), players, pass)) {
      // The receiver's hand takes it (the catch step); past its time and five ticks more it drops.
      const std::int32_t elapsed = rounded((ball.flight_time[2] - ball.flight_time[0]) * 60.0f);
      // A flight_time[1] of 0.5 s is 30 ticks, so the limit is 35 and the ball drops once 35 ticks
      // have elapsed.
      const std::int32_t limit = kovo_base::wrapping_add(rounded(60.0f * ball.flight_time[1]), 5);
      if (elapsed >= limit) {
        spot_run.steer.reset();
        drop_loose(ball);
      }
      return;
    }
    const body::player::Player& r = players[pass.receiver];
    const bool own = pass.thrower == pass.receiver;
    // Any action not listed keeps a reach of 0, so a ball above the floor cannot be caught, except
    // by its own thrower, who skips the distance and height test.
    float reach = 0.0f;
    if (r.action.is_none() || r.action.get_if<body::player::Passing>() != nullptr) {
      reach = r.reach;
    } else if (r.action.get_if<body::player::Jumping>() != nullptr || leaps(pass.receiver)) {
      reach = r.reach + r.height + 1.0f;
    }
    // Players keep their floor position in elements 0 and 1, the ball in 0 and 2; the ball's
    // element 1 is its height.
    const float d =
        kovo_base::vec::planar_distance(r.position[0], r.position[1], ball.position[0], ball.position[2]);
    if (own || (d <= 3.5f && reach > ball.position[1])) {
      receive(pass);
    } else {
      drop_loose(ball);
    }
    return;
  }

  if (const auto* to = std::get_if<ball::ToPlayer>(&pass.target)) {
    const std::size_t t = to->player;
    check_player(t);
    const auto* stealing = players[t].action.get_if<body::player::Stealing>();
    if (stealing != nullptr && stealing->counter) {
      // take_ball reads the player's action, so the action is cleared only afterwards.
      take_ball(t);
      events.push_back(event::Steal{t, pass.thrower, true});
      players[t].action = body::player::None{};
      return;
    }
    if (!passout || !passout->hand) {
      drop_loose(ball);
      return;
    }
    const Passout::Hand hand = *passout->hand;
    // The hand is copied and then cleared, so the second leg can be thrown only once; without a
    // hand the ball drops.
    passout->hand.reset();
    std::array<float, 3> q{};
    if (const auto pose = actor_pose(t)) {
      q = pose->bones[21].position;
    } else {
      q = head_point(t);
    }
    const body::player::Player& tp = players[t];
    // A rating of 0.5 becomes 49.5, rounds to 50 and gives a reach of about 2.02; the full 99
    // gives 4.
    const auto c = static_cast<float>(std::clamp(rounded(tp.ratings[6] * 99.0f), 0, 99));
    const float reach = c * 4.0f / 99.0f;
    // Written as a negated test so that a NaN distance also drops the ball.
    if (!(reach >= kovo_base::vec::distance(ball.position, q) &&
          ball.position[1] - q[1] <= ball.radius + 0.75f)) {
      drop_loose(ball);
      return;
    }
    players[t].heading = players[t].facing;
    const std::uint32_t r = generator.next_u32();
    react(t, static_cast<std::uint8_t>(46 - (r & 1)));
    // The second leg gets the ticks the first has not used: 40 planned and 0.25 s (15 ticks) flown
    // leave 25. The minimum of 1 keeps the flight time above zero.
    const std::int32_t n = std::max(hand.ticks - rounded(ball.flight_time[1] * 60.0f), 1);
    // With ToReceiver as its target, the next arrival goes through the receiver branch at the top.
    const ball::PassFlight on{ball::ToReceiver{}, pass.thrower,  pass.receiver,
                              pass.release_tick,  pass.no_steal, pass.catch_row};
    ball.throw_(ball.position, hand.point, on, static_cast<float>(n) / 60.0f);
    return;
  }

  // At a hoop: the board leg of a glass pass.
  if (!passout || !passout->hand || passout->passer != pass.thrower) {
    drop_loose(ball);
    return;
  }
  const Passout::Hand hand = *passout->hand;
  passout->hand.reset();
  // The hand is already spent here, so a point lower than 13.25 ends the pass for good.
  if (passout->point[1] < 13.25f) {
    drop_loose(ball);
    return;
  }
  ball::PassFlight on = pass;
  on.target = ball::ToReceiver{};
  const std::int32_t n = std::max(hand.ticks - rounded(ball.flight_time[1] * 60.0f), 1);
  ball.throw_(ball.position, hand.point, on, static_cast<float>(n) / 60.0f);
}

std::optional<std::size_t> World::loose_scorer(std::size_t k) const {
  const auto credited = ball.credit.at(k);
  // A credited player counts only if the index is valid and he is on team k; otherwise the team's
  // first player gets the basket. A team without players gives nothing, and loose_basket then
  // scores nothing.
  if (credited && *credited < players.size() && players[*credited].team == k) return *credited;
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (players[i].team == k) return i;
  }
  return std::nullopt;
}

void World::loose_basket() {
  // The hoop on the ball's side: 1 when x has hoop 1's sign and not hoop 0's (x = 0 is positive).
  const bool positive = ball.position[0] >= 0.0f;
  // With hoop 0 at negative x and hoop 1 at positive x, a ball at x = 0 belongs to hoop 1. The
  // same k then picks the scoring team and its long_range entry.
  const bool k1 = positive != (hoops[0].centre[0] >= 0.0f) && positive == (hoops[1].centre[0] >= 0.0f);
  const std::size_t k = k1 ? 1 : 0;
  const auto scorer = loose_scorer(k);
  spot_run.steer.reset();
  drop_loose(ball);
  if (scorer) score_basket(*scorer, rules::kovo::Basket::jumper(ball.long_range[k]));
}

// --- Receiving and picking up ---------------------------------------------------------------------

void World::receive(const ball::PassFlight& pass) {
  check_player(pass.receiver);
  if (toss.state == 2) toss.state = 0;
  // This resets ball.pass, so the argument must be a copy and not a reference to it. The flight
  // times read below are not touched by take_ball.
  take_ball(pass.receiver);
  if (pass.catch_row < body::timing::kCatchRowCount) {
    const std::int32_t k0 = rounded(60.0f * ball.flight_time[0]);
    const std::int32_t k1 = rounded(60.0f * ball.flight_time[1]);
    const std::uint8_t row = pass.catch_row;
    const std::uint32_t hold = holds_nine(row) ? 9 : body::timing::catch_row_at(row).hold;
    CatchRecord c;
    c.player = pass.receiver;
    // At tick 1000, with k0 = 30 and a row that holds nine, the catch lasts until tick 1039. A
    // negative k0 counts as 0 so the unsigned sum cannot wrap.
    c.hold_until = tick + static_cast<std::uint64_t>(std::max(k0, 0)) + hold;
    c.start = pass.release_tick;
    c.row = row;
    c.flight = static_cast<std::uint8_t>(std::clamp(k1, 0, 255));
    catch_ = c;
  }
  events.push_back(event::Catch{pass.receiver});
}

std::optional<std::size_t> World::catcher(bool team_only, std::size_t team) const {
  std::optional<std::size_t> best;
  float nearest = 0.0f;
  for (std::size_t i = 0; i < players.size(); ++i) {
    const body::player::Player& p = players[i];
    if (p.catch_wait != 0) continue;
    if (team_only && p.team != team) continue;
    const auto* jump = p.action.get_if<body::player::Jumping>();
    if (jump != nullptr && jump->block && p.height > 0.0f) continue;
    // With poses loaded and no toss on, a search over both teams accepts only players in a jump
    // that is not a block; all others are passed over.
    if (poses != nullptr && !team_only && toss.state == 0 && !(jump != nullptr && !jump->block)) continue;
    float radius = 0.0f;
    float top = 0.0f;
    if (p.action.is_none()) {
      // A rating of 0.5 gives a radius of 2.5. A standing player has a fixed top of 5.5, while a
      // jumper's top rises with his height.
      radius = p.ratings[3] * 0.6f + 2.2f;
      top = 5.5f;
    } else if (jump != nullptr || (p.action.get_if<body::player::Dunking>() != nullptr && leaps(i))) {
      radius = p.ratings[3] * 0.6f + 2.2f;
      top = p.height + p.reach;
    } else if (p.action.get_if<body::player::Dive>() != nullptr) {
      radius = 3.2f;
      top = 5.5f;
    } else {
      continue;
    }
    const float d =
        kovo_base::vec::planar_distance(p.position[0], p.position[1], ball.position[0], ball.position[2]);
    if (!(ball.position[1] < top && d < radius)) continue;
    // The comparison is strict, so of two players equally near the one with the lower index takes
    // the ball.
    if (!best || d < nearest) {
      best = i;
      nearest = d;
    }
  }
  return best;
}

}  // namespace kovo_sim

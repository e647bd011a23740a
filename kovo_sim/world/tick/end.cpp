// The end of a tick: what the game phase's result starts (the inbound's end, celebrations, the
// losers' dejection), the staged break-out, and the shot clock, time counters, pump-fake bites,
// meters, control hand-over, pads and tick counter.
#include <array>
#include <cstdint>
#include <variant>

#include "base/num.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/rules/shot_clock.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim::tick {

namespace {

using body::player::Action;
using body::player::Player;

std::size_t side_of(const Player& p) { return p.team == 0 ? 0 : 1; }

// --- Celebrations and dejection ---------------------------------------------------------------

// The scorer's game-over celebration waits while he still hangs in his dunk: in a trick-point
// match (goal 1), any dunk that is no lay-up, or a lay-up whose move leaps and has not passed the
// end of its leap.
bool celebration_waits(const World& w, std::size_t scorer) {
  if (w.rules.goal != 1) return false;
  const auto* dunk = w.player_at(scorer).action.get_if<body::player::Dunking>();
  if (dunk == nullptr) return false;
  if (!dunk->layup) return true;
  const body::timing_tables::MoveRow* row = body::timing::move_row(dunk->row);
  if (row == nullptr || (row->flags & 0x10) == 0 || w.steps == nullptr) return false;
  const auto end = body::leap::leap_end(*w.steps, dunk->row);
  return end.has_value() && *end >= dunk->tick;
}

// The facing that looks from player i's spot at the centre of the court.
std::uint32_t toward_centre(const Player& p) {
  return angle::steps_of_direction(p.position[0], p.position[1]);
}

void celebrate_facing_centre(World& w, std::size_t scorer) {
  w.celebrate(scorer);
  Player& p = w.players[scorer];
  p.heading = angle::facing_of_steps(toward_centre(p));
}

// The dejection reactions 81..84 by the side of the centre their player turns to: 1 toward it, 2
// away from it. A player turns to whichever side he already faces.
constexpr std::array<std::uint8_t, 4> kDejectSides{1, 1, 2, 2};
constexpr std::uint8_t kFirstDejection = 81;

void deject(World& w, std::size_t winner) {
  std::size_t looked = 0;
  for (std::size_t k = 0; k < w.players.size() && looked < 3; ++k) {
    if (side_of(w.players[k]) == (winner == 0 ? 0u : 1u)) continue;
    ++looked;
    Player& p = w.players[k];
    if (p.height != 0.0f) continue;
    std::uint8_t kind = 0;
    if (std::abs(p.position[0]) < 10.0f && std::abs(p.position[1]) < 10.0f) {
      kind = static_cast<std::uint8_t>(kFirstDejection + (w.generator.next_u32() & 3));
    } else {
      const std::uint32_t v = toward_centre(p);
      const std::uint32_t f = angle::steps_of_facing_wrapped(p.facing);
      const std::uint32_t d = (v - f) & 1023;
      const std::uint8_t side = d <= 256 || d >= 769 ? 2 : 1;
      std::array<std::uint8_t, 4> candidates{};
      std::uint32_t count = 0;
      for (std::uint8_t row = 0; row < kDejectSides.size(); ++row) {
        if ((kDejectSides[row] & side) == 0) candidates[count++] = row;
      }
      const std::uint32_t r = w.generator.next_u32();
      p.heading = angle::facing_of_steps(side == 2 ? v : v ^ 512);
      kind = static_cast<std::uint8_t>(kFirstDejection + candidates[r % count]);
    }
    w.begin_reaction_by(k, kind, 0);
    return;
  }
}

// --- The shot clock ---------------------------------------------------------------------------

// The shot clock's flags, by their index in `World::shot_clock_flags`.
constexpr std::size_t kClockHold = 0;
constexpr std::size_t kExpiredInAir = 1;
constexpr std::size_t kAfterPass = 2;
constexpr std::size_t kWhileShooting = 3;

bool passing(const World& w, std::size_t holder) {
  return w.player_at(holder).action.get_if<body::player::Passing>() != nullptr;
}

void reset_clock(World& w) {
  w.shot_clock = w.rules.shot_clock_seconds;
  w.shot_clock_flags[kExpiredInAir] = false;
  w.shot_clock_flags[kAfterPass] = false;
  w.shot_clock_flags[kWhileShooting] = false;
}

// The possession's expired clock, when it waits for nothing more: true when the clock's tick is
// over (a turnover or a wait), false when the clock runs down.
bool expired(World& w, std::uint32_t code, const std::optional<std::size_t>& holder) {
  const std::size_t p = w.possession != 0 ? 1 : 0;
  std::array<bool, 4>& flags = w.shot_clock_flags;
  const bool shooting = holder && World::clock_shooting(w.players, *holder);
  if (flags[kExpiredInAir]) {
    if (!holder && (code >= 2 || w.ball.position[1] >= 12.0f)) return true;
    w.shot_clock_violation();
    flags[kExpiredInAir] = false;
  } else if (flags[kAfterPass]) {
    if (!holder && code >= 2) return true;
    if (holder && (shooting || passing(w, *holder))) return true;
    flags[kAfterPass] = false;
  } else if (flags[kWhileShooting]) {
    if ((!holder && code == rules::shot_clock::kShotInAir) || shooting) return true;
    w.shot_clock_violation();
    flags[kWhileShooting] = false;
    if (holder && passing(w, *holder)) {
      flags[kAfterPass] = true;
      return true;
    }
  } else {
    if (w.shot_clock_side != static_cast<std::int32_t>(p)) {
      reset_clock(w);
      w.shot_clock_side = static_cast<std::int32_t>(p);
    }
    return false;
  }
  w.start_restart(1 - p);
  return true;
}

void run_down(World& w, const std::optional<std::size_t>& holder) {
  const std::uint32_t state = w.phase.state;
  if (state < 2 || state > 5 || w.teams[0].starter != 0 || w.teams[1].starter != 0 || w.restart != 0 ||
      w.shot_clock_flags[kClockHold] || w.shot_clock == 0.0f) {
    return;
  }
  w.shot_clock = kovo_base::max_number(w.shot_clock - 0.016666668f, 0.0f);
  if (w.shot_clock != 0.0f) return;
  if (!holder) {
    w.shot_clock_flags[kExpiredInAir] = true;
  } else if (World::clock_shooting(w.players, *holder)) {
    w.shot_clock_flags[kWhileShooting] = true;
  } else {
    w.shot_clock_violation();
    if (passing(w, *holder)) {
      w.shot_clock_flags[kAfterPass] = true;
    } else {
      w.start_restart(w.possession != 0 ? 0 : 1);
    }
  }
}

// --- Pump-fake bites --------------------------------------------------------------------------

bool fake_or_pass(const Action& a) {
  return a.get_if<body::player::PumpFake>() != nullptr || a.get_if<body::player::Passing>() != nullptr;
}

// A bite on side f's pump fake enters play 13 in f's chain (a chain of the other side starts over
// first); nothing else of the chain changes.
void bite_play(World& w, std::size_t f, std::uint32_t now) {
  body::combo::Chain& c = w.combo;
  if (c.side != f) {
    c.side = f;
    c.pattern = -1;
    c.bonus = 0;
    c.slots = {};
  }
  if (w.staged_running()) return;
  std::rotate(c.slots.begin(), c.slots.begin() + 1, c.slots.end());
  c.slots[5] = body::combo::Slot{13, -1, now, -1, 0};
}

void bite_scores(World& w, std::size_t biter, std::size_t holder, std::uint32_t now) {
  const std::size_t f = side_of(w.players[biter]) == 0 ? 1 : 0;
  w.events.push_back(event::PumpFakeBite{biter});
  if (w.combo.pump_fake) {
    w.combo.pump_fake = false;
    bite_play(w, f, now);
  }
  // The team record's `changed` flag is the side's pump-fake bonus flag.
  if (w.teams[f].changed) {
    w.fill_meter(f, static_cast<float>(std::max(w.combo.bonus, 0) + 500));
    w.teams[0].changed = false;
    w.teams[1].changed = false;
  }
  if (w.stats.fake_pending) {
    w.stats.fake_pending = false;
    const std::size_t side = side_of(w.players[holder]);
    if (w.rules.game_flags[1] != 0 && w.phase.state != 0 && w.phase.state != 9) {
      constexpr std::size_t kTrickPoints = 11;
      constexpr std::size_t kPumpFakeCategory = 32;
      w.stats.add_player(holder, side, kTrickPoints, 500);
      w.add_trick_points(side, 500);
      if (!w.staged_running()) w.stats.add_team(side, kPumpFakeCategory, 500);
    }
  }
}

// Whether a pump-fake bite is still possible this tick: a held ball whose holder is faking, or
// was on the ground within the last 12 ticks.
bool bites_open(const World& w, std::size_t holder, std::uint32_t now) {
  const Player& h = w.players[holder];
  if (h.height > 0.0f) return false;
  if ((w.holder_bits_of(holder) & 0x8) != 0 || fake_or_pass(h.action)) return true;
  return now - static_cast<std::uint32_t>(w.pump_fake_tick) < 12;
}

}  // namespace

void end_turn_timers(World& w, std::size_t i) {
  w.check_player(i);
  Player& p = w.players[i];
  if (p.catch_wait > 0) --p.catch_wait;
  if (p.cooldown > 0) --p.cooldown;
}

// --- The phase's result ---------------------------------------------------------------------------

void phase_results(World& w, const rules::game_phase::PhaseResult& result) {
  if (result.back_court) w.meter_clock = 2;
  if (result.restart_done && w.restart == 1) w.finish_restart();
  if (result.celebrate && w.last_scorer) {
    w.check_player(*w.last_scorer);
    w.players[*w.last_scorer].tick_flag = 1;
  }
  if (result.over_entered && w.restart == 2) {
    if (const auto scorer = w.last_scorer) {
      w.celebrated = celebration_waits(w, *scorer);
      if (!w.celebrated) celebrate_facing_centre(w, *scorer);
    }
    deject(w, w.restart_team);
  }
  if (result.over_running && w.last_scorer && w.celebrated && !celebration_waits(w, *w.last_scorer)) {
    celebrate_facing_centre(w, *w.last_scorer);
    w.celebrated = false;
  }
}

// --- The staged break-out -------------------------------------------------------------------------

void staged_break_out(World& w, Tick& t, std::size_t i, std::size_t next) {
  end_turn_timers(w, i);
  if (t.ai_ran) {
    for (std::size_t k = next; k < t.count; ++k) {
      const std::size_t p = t.order[k];
      if (const auto in = w.ai_player(t.frame, p)) t.inputs[p] = *in;
    }
  }
  for (std::size_t k = 0; k < w.last_inputs.size(); ++k) {
    w.last_inputs[k] = k < t.count ? t.inputs[k] : input::Input{};
  }
  w.side_pads = t.pads;
  w.step_staged();
  w.step_brevanto_task();
  ++w.tick;
}

// --- Shot clock, counters, bites, meters and the hand-over ----------------------------------------

void shot_clock_tick(World& w) {
  if (w.rules.shot_clock_on == 0 || w.staged_running()) return;
  const std::optional<std::size_t> holder = w.ball.holder();
  // A loose ball is never a basket here: the clock has already seen it.
  const std::uint32_t code = w.ball_situation(false);
  if (holder) w.shot_clock_flags[kClockHold] = false;
  if (code == rules::shot_clock::kShotInAir && !w.shot_clock_flags[kAfterPass] &&
      w.ball.velocity[1] <= 0.0f) {
    reset_clock(w);
    const auto p = static_cast<std::int32_t>(w.possession);
    if (w.shot_clock_side != p) {
      reset_clock(w);
      w.shot_clock_side = p;
    }
  } else if (expired(w, code, holder)) {
    return;
  }
  run_down(w, w.ball.holder());
}

void time_counters(World& w) {
  if (w.phase.state < 2 || w.phase.state > 5) return;
  for (std::uint32_t& ticks : w.stats.ticks) ++ticks;
}

void pump_fake_bites(World& w) {
  const auto now = static_cast<std::uint32_t>(w.tick + 1);
  const std::optional<std::size_t> holder = w.ball.holder();
  if (!holder) {
    std::fill(w.pump_fake_watch.begin(), w.pump_fake_watch.end(), std::uint8_t{0});
    w.pump_fake_count = 0;
    return;
  }
  w.check_player(*holder);
  const Player& h = w.players[*holder];
  const bool faking = (w.holder_bits_of(*holder) & 0x8) != 0;
  if (!bites_open(w, *holder, now)) {
    std::fill(w.pump_fake_watch.begin(), w.pump_fake_watch.end(), std::uint8_t{0});
  } else {
    for (std::size_t b = 0; b < w.pump_fake_watch.size(); ++b) {
      if (w.pump_fake_watch[b] == 0) continue;
      w.check_player(b);
      const auto* jump = w.players[b].action.get_if<body::player::Jumping>();
      if (jump == nullptr || (jump->block && jump->block->script == 2)) {
        w.pump_fake_watch[b] = 0;
        continue;
      }
      if (faking && !fake_or_pass(h.action)) continue;
      w.pump_fake_watch[b] = 0;
      if (h.action.get_if<body::player::Passing>() != nullptr && w.pump_fake_count < 7) continue;
      bite_scores(w, b, *holder, now);
    }
  }
  if (faking) {
    w.pump_fake_count = kovo_base::wrapping_add(w.pump_fake_count, 1);
    w.pump_fake_tick = h.height == 0.0f ? static_cast<std::int32_t>(now) : 0;
  } else if (h.action.get_if<body::player::Passing>() == nullptr) {
    w.pump_fake_count = 0;
  }
}

void meters(World& w) {
  if (w.restart != 0 || w.toss.state != 0 || w.meter_clock != 2 || !w.meter_fills()) return;
  for (std::size_t side = 0; side < 2; ++side) {
    if (w.teams[side].starter == 0) w.meter_tick(side);
  }
}

void control_hand_over(World& w, const Tick& t) {
  const std::optional<std::size_t> holder = w.ball.holder();
  if (!holder || holder == t.start_holder) return;
  w.check_player(*holder);
  if (*holder < w.person.size() && w.person[*holder] != 0) return;
  const std::size_t side = side_of(w.players[*holder]);
  if (w.stick_latch[side]) return;
  if (const auto q = w.person_on(side)) w.move_control(*q, *holder);
}

void tick_end(World& w, Tick& t) {
  shot_clock_tick(w);
  time_counters(w);
  pump_fake_bites(w);
  meters(w);
  control_hand_over(w, t);
  w.side_pads = t.pads;
  ++w.tick;
}

}  // namespace kovo_sim::tick

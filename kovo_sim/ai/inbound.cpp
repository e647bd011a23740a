// Throw-ins: the restart plan, the acts that walk the players to their spots and the thrower's pass.
#include "kovo_sim/ai/inbound.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/rules/restart.hpp"
#include "kovo_sim/rules/restart_radius.hpp"

namespace kovo_sim::ai {

namespace {

using rules::restart::Feet;

float distance(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

Feet feet_of(const std::array<float, 6>& h) { return Feet{{{h[0], h[1], h[2]}, {h[3], h[4], h[5]}}}; }

std::array<std::size_t, 3> slots_of(const inbound::Restart& plan) {
  std::array<std::size_t, 3> out{};
  for (std::size_t k = 0; k < 3; ++k) out[k] = static_cast<std::size_t>(std::clamp(plan.slots[k], 0, 2));
  return out;
}

struct Spot {
  Point at;
  Point face;
};

// Spot n of `team` in the plan, the restart being `restarting`'s.
Spot spot_of(const Ctx& ctx, const inbound::Restart& plan, std::size_t restarting, std::size_t team,
             std::size_t n) {
  const auto s = rules::restart::spot_at(static_cast<std::size_t>(std::clamp(plan.kind, 0, 5)),
                                         slots_of(plan), restarting, team, n, feet_of(inbound::heights(ctx)));
  return Spot{{s.position[0], s.position[2]}, {s.facing_point[0], s.facing_point[2]}};
}

void set_ready(Ctx& ctx, std::size_t p, bool ready) {
  if (p < ctx.game.restart.ready.size()) ctx.game.restart.ready[p] = ready;
}

// The chase of a loose ball the thrower runs first.
loose::LooseBall chase() {
  loose::LooseBall act;
  act.mode = 3;
  act.may_dive = true;
  return act;
}

// The throw-in to `receiver` from spot 0; its wait takes one draw in every case.
inbound::ThrowInbound throw_in(Ctx& ctx, std::size_t team, std::size_t receiver) {
  const Spot s = spot_of(ctx, ctx.game.restart, team, team, 0);
  const std::uint32_t r = ctx.rand();
  inbound::ThrowInbound act;
  act.receiver = static_cast<std::int32_t>(receiver);
  act.spot = s.at;
  act.face = s.face;
  if (ctx.lesson_kind()) {
    act.wait = ctx.lesson_flag() ? 30 : 120;
  } else {
    act.wait = 6 + static_cast<std::int32_t>(r % 12);
  }
  act.speed = 3;
  return act;
}

inbound::InboundPos position(const Spot& s, float radius, std::int32_t thrower) {
  inbound::InboundPos act;
  act.radius = radius;
  act.spot = s.at;
  act.face = s.face;
  act.thrower = thrower;
  act.speed = 3;
  return act;
}

// The squad of a team of exactly three players.
std::optional<Players> three(const Ctx& ctx, std::size_t team) {
  Players squad = ctx.squad(team);
  if (squad.size() != 3) return std::nullopt;
  return squad;
}

bool in_slot(const Ctx& ctx, std::size_t team, std::size_t p) {
  return p < ctx.players() && ctx.team(p) == team;
}

}  // namespace

std::array<float, 6> inbound::heights(const Ctx& ctx) {
  std::array<float, 6> out{6.5f, 6.5f, 6.5f, 6.5f, 6.5f, 6.5f};
  for (std::size_t t = 0; t < 2; ++t) {
    const Players squad = ctx.squad(t);
    for (std::size_t k = 0; k < squad.size() && k < 3; ++k) {
      out[t * 3 + k] = kovo_base::max_number(ctx.player(squad[k]).reach / 1.5694f, 4.0f);
    }
  }
  return out;
}

void inbound::start_offence(Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  const auto squad = three(ctx, team);
  if (!squad) return;
  Restart& plan = ctx.game.restart;
  const std::optional<std::size_t> holder = ctx.holder();

  // 1. The plan.
  rules::restart::PlanInput in;
  if (holder && in_slot(ctx, team, *holder)) {
    in.mode = 1;
    in.given = ctx.slot(*holder);
  }
  in.side = team == 1 ? 1 : 0;
  for (std::size_t k = 0; k < 3; ++k) in.candidates[k] = ctx.position((*squad)[k]);
  in.reference = holder ? ctx.position(*holder) : ctx.ball_point();
  in.default_kind = static_cast<std::size_t>(std::clamp(plan.kind, 0, 5));
  in.slots = slots_of(plan);
  std::array<bool, 3> seat{};
  for (std::size_t k = 0; k < 3; ++k) {
    seat[k] = ctx.computer_seat((*squad)[k]);
    if (!seat[k]) ++in.count;
  }
  in.role_a = seat[0];
  in.role_b = seat[1];
  in.role_c = seat[2];
  const std::array<float, 6> h = heights(ctx);
  for (std::size_t k = 0; k < 3; ++k) in.heights[k] = h[team * 3 + k];
  in.kind_by_nearest_spot = ctx.shot_clock_full();
  in.inbounder_kind_two = ctx.lesson_kind().has_value();
  const rules::restart::PlanChoice choice = rules::restart::plan(in);
  plan.kind = static_cast<std::int32_t>(choice.kind);
  plan.slots = {static_cast<std::int32_t>(choice.inbounder), static_cast<std::int32_t>(choice.receiver),
                static_cast<std::int32_t>(choice.third)};
  const std::size_t thrower = (*squad)[choice.inbounder];
  const std::size_t second = (*squad)[choice.receiver];
  const std::size_t third = (*squad)[choice.third];

  // 2. The thrower.
  brains[thrower].clear(ctx, thrower);
  brains[thrower].push(chase());
  brains[thrower].push(throw_in(ctx, team, second));

  // 3.
  brains[second].clear(ctx, second);
  brains[third].clear(ctx, third);

  // 4. A ball someone else holds goes to the thrower.
  if (holder && *holder != thrower) {
    if (in_slot(ctx, team, *holder)) {
      const offence::Pass pass = offence::Pass::make(ctx, thrower);
      brains[*holder].clear(ctx, *holder);
      brains[*holder].push(pass);
    } else {
      plan.stolen = static_cast<std::int32_t>(thrower) + 1;
    }
  }

  // 5. The receivers.
  const auto t = static_cast<std::int32_t>(thrower);
  brains[second].push(position(spot_of(ctx, plan, team, team, 1), 1.0f, t));
  brains[third].push(
      position(spot_of(ctx, plan, team, team, 2), rules::restart::radius(choice.kind, true, 2), t));

  // 6.
  plan.planned = true;
  plan.replanned = false;
  plan.countdown = 10;
}

void inbound::start_defence(Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  const auto squad = three(ctx, team);
  if (!squad) return;
  for (const std::size_t p : *squad) brains[p].clear(ctx, p);
}

void inbound::update_defence(Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  Restart& plan = ctx.game.restart;
  if (!plan.planned) return;
  plan.planned = false;
  const auto squad = three(ctx, team);
  if (!squad) return;
  const std::size_t restarting = team == 0 ? 1 : 0;
  const std::array<std::size_t, 3> slots = slots_of(plan);
  for (std::size_t n = 0; n < 3; ++n) {
    const std::size_t d = (*squad)[slots[n]];
    float radius = rules::restart::radius(static_cast<std::size_t>(std::clamp(plan.kind, 0, 5)), false, n);
    if (plan.replanned) radius += 10.0f;
    brains[d].clear(ctx, d);
    brains[d].push(position(spot_of(ctx, plan, restarting, team, n), radius, -1));
  }
}

void inbound::update_offence(Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  const auto squad = three(ctx, team);
  if (!squad) return;
  Restart& plan = ctx.game.restart;

  // 1. A check every 10 ticks.
  if (plan.countdown > 0) --plan.countdown;
  if (plan.countdown > 0) return;
  plan.countdown = 10;

  // 2.
  if (ctx.in_pass() || ctx.pass_winding_up()) return;

  // 3. A loose ball or a shot: the thrower goes after it first.
  const std::array<std::size_t, 3> slots = slots_of(plan);
  const std::size_t thrower = (*squad)[slots[0]];
  const std::size_t second = (*squad)[slots[1]];
  Brain& brain = brains[thrower];
  const std::optional<std::size_t> holder = ctx.holder();
  if (!holder) {
    if (brain.nodes.empty() || !std::holds_alternative<loose::LooseBall>(brain.nodes.front().act)) {
      set_ready(ctx, thrower, false);
      brain.clear(ctx, thrower);
      brain.push(chase());
      brain.push(throw_in(ctx, team, second));
    }
    return;
  }

  // 4. The thrower has it.
  if (*holder == thrower) {
    if (brain.nodes.empty() || !std::holds_alternative<ThrowInbound>(brain.nodes.front().act)) {
      set_ready(ctx, thrower, false);
      brain.clear(ctx, thrower);
      brain.push(throw_in(ctx, team, second));
    }
    return;
  }

  // 5. Someone else has it: plan again.
  set_ready(ctx, *holder, false);
  set_ready(ctx, thrower, false);
  start_offence(ctx, brains, team);
  plan.replanned = true;
}

// --- The acts ---------------------------------------------------------------------------------------

void inbound::InboundPos::update(Ctx& ctx, Brain& brain, std::size_t p) {
  // 1.
  const float d = distance(ctx.position(p), spot);
  if (radius > 2.0f && d < radius) set_ready(ctx, p, true);
  // 2.
  if (ctx.holds(p)) {
    faced = false;
    brain.stop(ctx, p);
    return;
  }
  // 3.
  if (!arrived) {
    if (d < 1.4f) {
      arrived = true;
      brain.stop(ctx, p);
    } else {
      if (d < 3.0f) speed = 2;
      brain.move_to(ctx, p, spot, speed, 1);
    }
    return;
  }
  // 4.
  if (!faced) {
    faced = true;
    brain.face_point(ctx, p, face, 1, 57);
    return;
  }
  // 5.
  brain.stop(ctx, p);
  set_ready(ctx, p, true);
}

bool inbound::InboundPos::done(Ctx& ctx, Brain&, std::size_t p, std::uint16_t) {
  return !ctx.holds(p) && arrived && ctx.phase_countdown() == 0 && ctx.game.restart.all_ready();
}

void inbound::ThrowInbound::update(Ctx& ctx, Brain& brain, std::size_t p) {
  // 1.
  if (!arrived) {
    started = true;
    const float d = distance(ctx.position(p), spot);
    arrived = d <= 1.4f;
    if (arrived) {
      brain.stop(ctx, p);
    } else {
      if (speed == 3 && d <= 6.0f) speed = 2;
      if (speed == 2 && d <= 2.0f) speed = 1;
      brain.move_to(ctx, p, spot, speed, 1);
    }
    return;
  }
  // 2.
  if (!faced) {
    faced = true;
    brain.face_point(ctx, p, face, 1, 0);
    return;
  }
  // 3.
  brain.stop(ctx, p);
  if (ctx.phase_countdown() == 0 && ctx.game.restart.all_ready()) {
    if (wait > 0) {
      --wait;
    } else {
      if (!toggle) {
        brain.pad.buttons |= 0x1;
        brain.pad.aim_at = receiver;
      }
      toggle = !toggle;
    }
  } else if (ctx.holds(p)) {
    set_ready(ctx, p, true);
  }
}

}  // namespace kovo_sim::ai

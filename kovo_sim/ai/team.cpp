// The team coach's tick and the default acts of idle players.
#include "kovo_sim/ai/team.hpp"

#include "base/panic.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/strategy.hpp"

#include <fmt/format.h>

namespace kovo_sim::ai {

namespace {

// A person's strategy call: the strategy button, or the kick button while the holder goes up.
bool call_wanted(const Ctx& ctx, std::uint16_t buttons) {
  if ((buttons & input::button::kStrategy) != 0) return true;
  if ((buttons & input::button::kKick) == 0) return false;
  const std::optional<std::size_t> h = ctx.holder();
  if (!h) return false;
  return ctx.action(*h).get_if<body::player::Shooting>() != nullptr || ctx.dunking(*h) || ctx.laying_up(*h) ||
         ctx.leaping(*h);
}

}  // namespace

std::int32_t team::strategy_of(std::int32_t phase, bool possession) {
  switch (phase) {
    case 1:
    case 2:
    case 7:
    case 8:
    case 9:
      return phase;
    case 3:
      return possession ? 3 : 13;
    case 4:
      return possession ? 4 : 10;
    case 5:
      return possession ? 5 : 10;
    case 6:
      return possession ? 6 : 16;
    default:
      return 0;
  }
}

void team::update(Ctx& ctx, std::array<Coach, 2>& coaches, std::span<Brain> brains, std::size_t team) {
  if (team > 1) throw kovo_base::Panic(fmt::format("team index {} out of range (2 teams)", team));
  Coach& coach = coaches[team];
  CoachView& view = ctx.coaches[team];
  const Players squad = ctx.squad(team);
  for (const std::size_t p : squad) {
    if (p >= brains.size()) throw kovo_base::Panic(fmt::format("player {} has no AI brain", p));
  }

  // 1. Players handed back to the AI start afresh, but not while the opening toss waits nor in a
  // six-player dead ball before its hand-over.
  for (std::size_t k = 0; k < squad.size() && k < 3; ++k) {
    const std::size_t p = squad[k];
    if (p >= ctx.computer.size()) {
      coach.ai_seen[k] = false;
      continue;
    }
    const bool a = ctx.computer[p] == 1;
    if (a == coach.ai_seen[k]) continue;
    coach.ai_seen[k] = a;
    const bool held_back =
        ctx.toss_waiting() || (ctx.dead_ball() && ctx.players() == 6 && !ctx.dead_ball_flag());
    if (a && !held_back) brains[p].clear(ctx, p);
  }

  // 2.
  const std::optional<std::size_t> holder = ctx.holder();
  if (holder && ctx.team(*holder) == team) coach.last_holder = static_cast<std::int32_t>(*holder);

  // 3. Openness counts 2 a tick while open, wrapping past 240, for the length of a possession.
  const bool possession = ctx.attacking() == team;
  if (ctx.game.phase != 1 && possession) {
    for (std::size_t k = 0; k < squad.size() && k < 3; ++k) {
      if (offence::openness(ctx, squad[k]) < 5) continue;
      coach.open_ticks[k] = coach.open_ticks[k] < 240 ? coach.open_ticks[k] + 2 : 0;
    }
  } else {
    coach.open_ticks = {};
  }

  // 4.
  view.open_ticks = coach.open_ticks;
  view.last_holder = coach.last_holder;

  // 5. The strategy.
  const std::int32_t s = strategy_of(ctx.game.phase, possession);
  if (s != coach.strategy) {
    coach.strategy = s;
    strategy::start(ctx, coach, brains, team);
  }

  // 6.
  if (s == 0) {
    coach.no_turbo = false;
    view.no_turbo = false;
  } else {
    strategy::update(ctx, coach, brains, team);

    // 7. A person's call: one a press.
    std::optional<std::size_t> person;
    for (const std::size_t p : squad) {
      if (!ctx.computer_seat(p)) {
        person = p;
        break;
      }
    }
    if (!person) {
      coach.call_latch = false;
    } else {
      const std::uint16_t buttons = *person < ctx.inputs.size() ? ctx.inputs[*person].buttons : 0;
      if (!call_wanted(ctx, buttons)) {
        coach.call_latch = false;
      } else {
        if (!coach.call_latch) strategy::call(ctx, coach, brains, team);
        coach.call_latch = true;
      }
    }

    // 8. The turbo-saving mark, between the strategy's low and high marks of the team's first pool.
    const auto [low, high] = strategy::turbo_marks(ctx, coach, team);
    const float pool = ctx.turbo_pool(team);
    if (coach.no_turbo) {
      if (pool >= high) coach.no_turbo = false;
    } else if (pool < low) {
      coach.no_turbo = true;
    }
    view.no_turbo = coach.no_turbo;
  }

  // 9. The rethink countdown: 9..17 ticks, the coach's one draw.
  if (coach.rethink > 0) {
    --coach.rethink;
  } else {
    coach.rethink = 9 + static_cast<std::int32_t>(ctx.rand() % 9);
  }
}

void team::decide(Ctx& ctx, Brain& brain, std::size_t p) {
  const bool attacking = ctx.team(p) == ctx.attacking();
  switch (ctx.game.phase) {
    case 5:
      if (!attacking) {
        brain.push(defence::Defense::make(ctx, p));
      } else if (brain.style == 1) {
        brain.push(offence::CarrierPause{0.0f, true, 9.0f});
      } else if (brain.style == 2) {
        brain.push(spots::PostPlayer{});
      } else if (brain.style == 3) {
        brain.push(spots::PerimPlayer{});
      }
      return;
    case 4:
      if (!attacking) {
        brain.push(defence::Defense::make(ctx, p));
      } else {
        brain.push(fastbreak::FastBreak{});
      }
      return;
    case 3:
      if (ctx.game.situation != 0) {
        ctx.deal_rebound_spots();
        brain.push(loose::PrepareRebound::make(ctx, ctx.game.rebound_spots[std::min<std::size_t>(p, 5)], 2));
      } else {
        brain.push(loose::LooseBall{1, true});
      }
      return;
    default:
      brain.stop(ctx, p);
      return;
  }
}

}  // namespace kovo_sim::ai

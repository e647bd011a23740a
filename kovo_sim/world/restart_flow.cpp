// Restarts and formations: the restart countdown, the inbound, the AI's inbound plan counters and the
// formation snap.
#include <algorithm>
#include <bit>
#include <cmath>
#include <variant>
#include <vector>

#include "base/num.hpp"
#include "kovo_sim/ai/frame.hpp"
#include "kovo_sim/ai/inbound.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/rules/restart.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

using angle::kPi;

// --- Restarts -----------------------------------------------------------------------------------

void World::start_restart(std::size_t team) {
  restart_hold = false;
  phase.state = 6;
  phase.side = static_cast<std::int32_t>(team);
  possession = team;

  restart = 1;
  restart_clock = players.size() == 6 ? 20.0f : 1.8f;
  restart_team = team;

  ai.game.restart.ready = {};
  meter_clock = 1;
  stats.shot_up = false;  // no shot is in the air once a restart begins

  if (const auto holder = ball.holder(); holder.has_value() && player_at(*holder).team != team) {
    // The ball drops where it is; its position, velocity and holder record stay.
    ball.state = ball::Loose{};
    ball.shot.reset();
    ball.pass.reset();
    ball.rebound = false;
    ball.touched = false;
  }

  rules::turbo::refill(turbo_pools);
  sync_turbo();
}

std::array<std::uint64_t, 4> World::restart_plan_values() const {
  static constexpr std::array<std::int32_t, 4> kTop{5, 2, 2, 2};
  const ai::inbound::Restart& plan = ai.game.restart;
  const std::array<std::int32_t, 4> words{plan.kind, plan.slots[0], plan.slots[1], plan.slots[2]};
  std::array<std::uint64_t, 4> out{};
  for (std::size_t k = 0; k < 4; ++k) {
    out[k] = static_cast<std::uint64_t>(std::clamp(words[k], 0, kTop[k]));
  }
  return out;
}

void World::count_down_restart() {
  if (restart != 1) return;
  const float clock =
      restart_clock + std::bit_cast<float>(std::uint32_t{0xBC888889});  // -1/60 as the console adds it
  if (clock > 0.0f) {
    restart_clock = clock;
    return;
  }
  commit([clock](World& w) {
    w.restart_clock = clock;
    w.inbound(w.restart_team);
  });
}

void World::finish_restart() {
  if (restart != 1) return;
  restart = 0;
  toss = Toss{};
  std::size_t who = 0;
  if (std::holds_alternative<ball::Pass>(ball.state) && ball.pass.has_value()) {
    who = ball.pass->thrower;
  } else {
    const std::uint64_t k = restart_plan_values()[1];
    const std::size_t place = k == 0 ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(k, 2));
    const auto team = team_members(restart_team);
    if (place < team.size()) who = team[place];
  }
  events.push_back(event::Inbound{who});
}

rules::restart::Feet World::restart_feet() const {
  rules::restart::Feet feet{};
  for (std::size_t t = 0; t < 2; ++t) {
    feet[t] = {4.0f, 4.0f, 4.0f};
    const auto team = team_members(t);
    for (std::size_t k = 0; k < team.size() && k < 3; ++k) {
      feet[t][k] = kovo_base::max_number(players[team[k]].reach / 1.5694f, 4.0f);
    }
  }
  return feet;
}

std::size_t World::place_formation(std::size_t team) {
  const std::array<Players, 2> sides{team_members(0), team_members(1)};
  if (sides[0].size() >= 3 && sides[1].size() >= 3) {
    if (!(restart == 1 && restart_team == team)) start_restart(team);
    restart_hold = false;
    restart = 1;
    restart_clock = 20.0f;
    restart_team = team;
  }

  // The inbound starts run on a fresh AI state with one Brain per player, every player without a
  // person a computer seat; their draws are the match's. Of their work the match's own AI state
  // keeps only the restart plan the players are placed by.
  // Both are made fresh over the kept ones, whose lists keep their room.
  ai::State& fresh = frame_store.formation_state;
  fresh.game = ai::Game{};
  fresh.coaches = {};
  fresh.brains.resize(players.size());
  for (ai::Brain& b : fresh.brains) {
    std::vector<ai::Node> nodes = std::move(b.nodes);
    nodes.clear();
    b = ai::Brain{};
    b.nodes = std::move(nodes);
  }
  ai::Frame& frame = frame_store.formation_frame;
  frame.restart_drive = false;
  frame.person_team = {};
  frame.computer.assign(players.size(), 0);
  frame.pad_off.assign(players.size(), 0);
  frame.inputs.assign(players.size(), input::Input{});
  for (std::size_t i = 0; i < players.size(); ++i) {
    const bool by_person = i < person.size() && person[i] != 0;
    frame.computer[i] = by_person ? 0 : 1;
    if (by_person) frame.person_team[players[i].team == 0 ? 0 : 1] = true;
  }
  rng::Rng draws = generator;
  {
    ai::Ctx ctx = frame.ctx(*this, draws, fresh);
    ai::inbound::start_offence(ctx, fresh.brains, team);
    ai::inbound::start_defence(ctx, fresh.brains, team);
    ai.game.restart = ctx.game.restart;
  }
  generator = draws;

  const auto values = restart_plan_values();
  const rules::restart::Plan plan{values[0], {values[1], values[2], values[3]}};
  const rules::restart::Feet feet = restart_feet();
  for (std::size_t i = 0; i < players.size(); ++i) {
    const std::size_t side = players[i].team == 0 ? 0 : 1;
    const std::size_t place = std::min<std::size_t>(place_in_team(i), 2);
    const rules::restart::RestartSpot s = rules::restart::spot(plan, restart_team, side, place, feet);
    players[i].stop_at({s.position[0], s.position[2]}, angle::facing_of_steps(s.angle));
  }

  const auto& restarting = sides[restart_team == 0 ? 0 : 1];
  const std::size_t slot = plan.slots[0];
  if (slot < restarting.size()) return restarting[slot];
  return restarting.empty() ? 0 : restarting[0];
}

void World::snap_formation(std::size_t team) {
  if (players.size() != 6) {
    inbound(team);
    return;
  }
  commit([team](World& w) {
    const std::size_t inbounder = w.place_formation(team);
    w.take_ball(inbounder);
    w.sync_turbo();
  });
}

// --- The inbound ------------------------------------------------------------------------------

std::optional<std::size_t> World::place_inbounder(std::size_t side) {
  // A side with nobody on the court changes nothing, not even the hold.
  if (players.empty()) return std::nullopt;

  const Hoop& end = hoops[1 - target_hoop(side)];
  const float hx = end.centre[0];
  const float hz = end.centre[2];
  std::optional<std::size_t> chosen;
  float best = 0.0f;
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (players[i].team != side) continue;
    const float d = kovo_base::vec::planar_distance(players[i].position[0], players[i].position[1], hx, hz);
    if (!chosen.has_value() || d < best) {
      chosen = i;
      best = d;
    }
  }
  if (!chosen.has_value()) return std::nullopt;
  restart_hold = false;

  body::player::Player& p = players[*chosen];
  p.position = {std::copysign(43.0f, hx), hz + 4.0f};
  const float face = hx >= 0.0f ? -kPi / 2.0f : kPi / 2.0f;
  p.facing = face;
  p.heading = face;
  p.course = face;
  p.speed = 0.0f;
  p.action = body::player::None{};

  restart = 0;
  if (phase.state == 6) phase.state = 4;
  toss.state = 0;
  possession = side;
  return chosen;
}

void World::inbound(std::size_t side) {
  // The hand-over can stop on a broken invariant; the placement is kept only when it goes through.
  commit([side](World& w) {
    const auto who = w.place_inbounder(side);
    if (!who.has_value()) return;
    w.take_ball(*who);
    w.events.push_back(event::Inbound{*who});
  });
}

}  // namespace kovo_sim

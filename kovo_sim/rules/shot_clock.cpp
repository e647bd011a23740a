/*
 * Names the ball's situation from the world, decides from that code whether the match may end, and
 * applies a shot-clock violation to the team in possession. The first two steps only read the
 * world; the violation queues an event and may lower a meter.
 */
#include "kovo_sim/rules/shot_clock.hpp"

#include <variant>

#include <fmt/format.h>

#include "base/panic.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim::shot_clock {

std::uint32_t situation(const World& world, bool basket_this_tick) {
  const ball::Ball& b = world.ball;
  if (std::holds_alternative<ball::Held>(b.state)) return world.pass_windup.has_value() ? kPassing : kHeld;
  if (std::holds_alternative<ball::Pass>(b.state)) return kPassing;
  if (std::holds_alternative<ball::Shot>(b.state)) return b.touched ? kTouchedShot : kShotInAir;
  // Reached only when the ball is not held, passed or shot. The order matters from here: a rebound
  // mark wins over a basket made this tick.
  if (world.toss.state == 2) return kToss;
  if (b.rebound) return kRebound;
  return basket_this_tick ? kShotInAir : kLooseBall;
}

bool ready_for_over(const World& world, std::uint32_t code) {
  switch (code) {
    case kHeld: {
      const auto holder = world.ball.holder();
      // With no holder there is no shooting motion to wait for, so the end is allowed.
      if (!holder.has_value()) return true;
      const player::Action& a = world.players.at(*holder).action;
      return a.get_if<player::Shooting>() == nullptr && a.get_if<player::Dunking>() == nullptr &&
             a.get_if<player::Layup>() == nullptr;
    }
    case kRebound:
    case kLooseBall:
    case kToss:
      return true;
    default:
      return false;
  }
}

}  // namespace kovo_sim::shot_clock

namespace kovo_sim {

bool World::clock_shooting(std::span<const player::Player> players, std::size_t player) {
  check_player(players, player);
  // Every shooting, dunking and lay-up motion meets the shooting mask 0xA088, whatever its leap.
  const player::Action& a = players[player].action;
  return a.get_if<player::Shooting>() != nullptr || a.get_if<player::Dunking>() != nullptr ||
         a.get_if<player::Layup>() != nullptr;
}

void World::shot_clock_violation() {
  const std::size_t team = possession != 0 ? 1 : 0;
  events.push_back(event::ShotClockViolation{team});
  // The event is queued either way; a team whose hold is not 0 escapes just the meter loss.
  if (teams[team].hold == 0) fill_meter(team, -12500.0f);
}

}  // namespace kovo_sim

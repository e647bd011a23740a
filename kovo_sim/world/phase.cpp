// The world's game phase and shot clock: the phase at the start of a live tick, the phase update's
// view of the tick, the ball situation code and the shot-clock violation.
#include <variant>

#include "kovo_sim/rules/game_phase.hpp"
#include "kovo_sim/rules/shot_clock.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

// --- The game phase --------------------------------------------------------------------------------

void World::start_phase() {
  // A restart of 2 leaves the phase exactly as it stands; only a restart of 1 forces state 6.
  if (restart == 2) return;
  rules::game_phase::GamePhase& p = phase;
  if (restart == 1) {
    // The side is written only on entering state 6, so later ticks of the same restart keep it
    // even if restart_team changes.
    if (p.state != 6) {
      p.state = 6;
      p.side = static_cast<std::int32_t>(restart_team);
    }
    return;
  }
  // Only states 0, 6, 8 and 9 are derived afresh from the ball. Any other state is kept, so a
  // phase set to 4 here does not turn into 5 on a later tick just because the ball crossed
  // halfway.
  if (!(p.state == 0 || p.state == 6 || p.state == 8 || p.state == 9)) return;
  if (toss.state != 0) {
    p = rules::game_phase::GamePhase{1, -1, 0, 0, 0, 0};
    return;
  }
  // The sign of x of the hoop the side in possession shoots at. A hoop at negative x gives -1, so
  // a holder whose half is also -1 gets state 5, and one in the other half gets 4.
  const std::int32_t attack = hoops[target_hoop(possession)].centre[0] > 0.0f ? 1 : -1;
  if (const auto holder = ball.holder()) {
    p.state = rules::game_phase::half_of(player_at(*holder).position[0]) == attack ? 5 : 4;
  } else if (std::holds_alternative<ball::Pass>(ball.state)) {
    p.state = rules::game_phase::half_of(ball.position[0]) == attack ? 5 : 4;
  } else if (std::holds_alternative<ball::Shot>(ball.state)) {
    p.state = 3;
  } else {
    p.state = ball.rebound ? 3 : 2;
  }
  p.side = static_cast<std::int32_t>(possession);
  p.in_state_ticks = 0;
}

rules::game_phase::PhaseContext World::phase_context(bool basket_this_tick, bool over_at_start) const {
  rules::game_phase::PhaseContext c;
  if (const auto holder = ball.holder()) {
    const body::player::Player& h = player_at(*holder);
    c.held = true;
    c.holder_team = h.team;
    c.holder_x = h.position[0];
  }
  // Same sign rule as the attack side in start_phase; a centre at exactly 0 counts as -1.
  for (std::size_t t = 0; t < 2; ++t) c.hoop_side[t] = hoops[target_hoop(t)].centre[0] > 0.0f ? 1 : -1;
  c.situation = ball_situation(basket_this_tick);
  c.ball_x = ball.position[0];
  c.ball_y = ball.position[1];
  c.restart_ready = restart == 1 && players.size() == 6 && !restart_hold && phase.post_basket == 0 &&
                    ai.game.restart.all_ready();
  c.back_court_seen = meter_clock == 2;
  c.over_at_start = over_at_start;
  // Reads the situation stored above, so it must come after that assignment.
  c.ready_for_over = ready_for_over(c.situation);
  c.staged = staged.sequence.has_value();
  return c;
}

// --- The ball situation and the shot clock -----------------------------------------------------

std::uint32_t World::ball_situation(bool basket_this_tick) const {
  // The ball's own state is tested first: toss and rebound flags count only when it is neither
  // held, passed nor shot.
  const ball::Ball& b = ball;
  if (std::holds_alternative<ball::Held>(b.state))
    return pass_windup.has_value() ? rules::shot_clock::kPassing : rules::shot_clock::kHeld;
  if (std::holds_alternative<ball::Pass>(b.state)) return rules::shot_clock::kPassing;
  if (std::holds_alternative<ball::Shot>(b.state))
    return b.touched ? rules::shot_clock::kTouchedShot : rules::shot_clock::kShotInAir;
  if (toss.state == 2) return rules::shot_clock::kToss;
  if (b.rebound) return rules::shot_clock::kRebound;
  // On the tick of a basket the loose ball still reads as a shot in the air, which makes
  // ready_for_over answer false for that tick.
  return basket_this_tick ? rules::shot_clock::kShotInAir : rules::shot_clock::kLooseBall;
}

// Passes and both shot codes fall to the default and answer false; a held ball does so only while
// its holder is shooting, dunking or laying up.
bool World::ready_for_over(std::uint32_t code) const {
  switch (code) {
    case rules::shot_clock::kHeld: {
      const auto holder = ball.holder();
      if (!holder.has_value()) return true;
      const body::player::Action& a = player_at(*holder).action;
      return a.get_if<body::player::Shooting>() == nullptr && a.get_if<body::player::Dunking>() == nullptr &&
             a.get_if<body::player::Layup>() == nullptr;
    }
    case rules::shot_clock::kRebound:
    case rules::shot_clock::kLooseBall:
    case rules::shot_clock::kToss:
      return true;
    default:
      return false;
  }
}

bool World::clock_shooting(std::span<const body::player::Player> players, std::size_t player) {
  check_player(players, player);
  // Every shooting, dunking and lay-up motion meets the shooting mask 0xA088, whatever its leap.
  const body::player::Action& a = players[player].action;
  return a.get_if<body::player::Shooting>() != nullptr || a.get_if<body::player::Dunking>() != nullptr ||
         a.get_if<body::player::Layup>() != nullptr;
}

void World::shot_clock_violation() {
  // Any nonzero possession is folded to 1, which keeps the index within the two teams.
  const std::size_t team = possession != 0 ? 1 : 0;
  events.push_back(event::ShotClockViolation{team});
  if (teams[team].hold == 0) fill_meter(team, -12500.0f);
}

}  // namespace kovo_sim

/*
 * Moves the match's phase on by one tick from a snapshot of the ball and its holder, and reports
 * what changed. The basket timer and the entry into match over are settled first, then the
 * holder's team and court half, and the switch on the phase comes last. The work runs on a local
 * copy of the state, so a path that changes the phase must write it back before returning.
 */
#include "kovo_sim/rules/game_phase.hpp"

#include "kovo_sim/rules/shot_clock.hpp"

namespace kovo_sim::rules::game_phase {

namespace {

constexpr std::uint32_t kLoose = 2;
constexpr std::uint32_t kShot = 3;
constexpr std::uint32_t kBackCourt = 4;
constexpr std::uint32_t kFrontCourt = 5;
constexpr std::uint32_t kRestart = 6;
constexpr std::uint32_t kOver = 9;

// A held ball decides the court half by the holder's x against his side's target hoop.
std::uint32_t court_half(const PhaseContext& c, std::size_t side) {
  return half_of(c.holder_x) == c.hoop_side[side] ? kFrontCourt : kBackCourt;
}

}  // namespace

bool GamePhase::valid() const {
  const bool state_ok = state <= 6 || state == 8 || state == 9;
  return state_ok && side >= -1 && side <= 1 && post_basket >= 0 && post_basket <= 240 && game_over >= 0 &&
         game_over <= 150;
}

PhaseResult GamePhase::update(const PhaseContext& c) {
  PhaseResult r;

  if (post_basket > 0 && !c.staged) {
    post_basket_elapsed += 1;
    post_basket -= 1;
  }
  // From 240 with nothing elapsed, both values meet at 120 and the celebration fires; a timer
  // started at 120 reaches 0 on that same tick and gives none.
  r.celebrate = post_basket != 0 && post_basket_elapsed == 120;

  std::uint32_t s = state;
  if (s != kOver && c.over_at_start && !c.staged && c.ready_for_over) {
    s = kOver;
    game_over = 150;
    r.over_entered = true;
    // With nobody holding the ball, this tick's countdown step is taken here; with a holder the
    // value stays 150 until the switch below takes it to 149, after the side is updated.
    if (!c.held) {
      game_over = 149;
      r.over_running = true;
      in_state_ticks = 0;
      state = s;
      return r;
    }
  } else if (c.held && s == kRestart) {
    in_state_ticks = 0;
    return r;
  }

  // A recheck of the court half once the ball is held and the side known.
  const auto recheck = [&] {
    if (c.held && side >= 0 && !c.staged) s = court_half(c, static_cast<std::size_t>(side));
  };

  bool to_counters = false;
  if (c.held) {
    r.back_court = true;
    r.crossed = true;
    if (side != static_cast<std::int32_t>(c.holder_team)) {
      side = static_cast<std::int32_t>(c.holder_team);
      if (s != 0 && s != 8 && s != kOver && !c.staged) s = court_half(c, c.holder_team);
    }
  }
  if (s == kLoose) {
    recheck();
    to_counters = true;
  }

  if (!to_counters) {
    if (s >= kLoose && s <= kFrontCourt &&
        (c.situation == rules::shot_clock::kLooseBall ||
         (c.situation == rules::shot_clock::kRebound && c.ball_y < 6.0f))) {
      s = kLoose;
      recheck();
    }
    switch (s) {
      case 1:
        if (c.situation == rules::shot_clock::kLooseBall) s = kLoose;
        break;
      case kShot:
        recheck();
        break;
      case kBackCourt: {
        // The ball's x decides here, not the holder's: for a target hoop at negative x, a ball_x
        // of -3 gives -1 on both sides and the phase becomes front court.
        const std::int32_t d = side < 0 ? 1 : (c.hoop_side[static_cast<std::size_t>(side)] >= 0 ? 1 : -1);
        if (half_of(c.ball_x) == d) {
          s = kFrontCourt;
          r.crossed = true;
          r.back_court = !c.back_court_seen;
        } else {
          r.crossed = false;
          r.back_court = r.back_court && !c.back_court_seen;
        }
        in_state_ticks = 0;
        state = s;
        return r;
      }
      case kRestart:
        if (c.restart_ready && post_basket == 0) {
          s = kBackCourt;
          r.restart_done = true;
        }
        in_state_ticks = 0;
        state = s;
        return r;
      case kOver:
        if (game_over > 0) {
          game_over -= 1;
          r.over_running = true;
        }
        in_state_ticks = 0;
        state = s;
        return r;
      default:
        break;
    }
  }

  // A shot that turns into a loose ball keeps its count: after 10 ticks of shot the next value is
  // 11, not 1.
  in_state_ticks = (s == kLoose || s == kShot) ? in_state_ticks + 1 : 0;
  const PhaseResult kept{false, r.celebrate, r.over_entered, false, false, false};
  state = s;
  return kept;
}

}  // namespace kovo_sim::rules::game_phase

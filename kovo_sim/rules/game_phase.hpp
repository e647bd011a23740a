// The world's coarse phase of play and its once-a-tick update.
//
// States: 0 start, 1 tip-off, 2 loose ball, 3 shot, 4 back court, 5 front court, 6 restart,
// 8 reserved (never entered; treated like 0 and 9), 9 match over. The tick builds a PhaseContext
// after the ball step and acts on the PhaseResult bits: the end of a restart, the scorer's
// celebration, the game-over reactions and the back-court note.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kovo_sim/core/field_kinds.hpp"
#include "kovo_sim/core/fields.hpp"

namespace kovo_sim::rules::game_phase {

// What the update reads of the world this tick.
struct PhaseContext {
  bool held = false;                             // the ball is held
  std::size_t holder_team = 0;                   // when held
  float holder_x = 0.0f;                         // when held
  std::array<std::int32_t, 2> hoop_side{1, -1};  // per team: +1 when its target hoop has x > 0
  std::uint32_t situation = 1;                   // the ball situation code (rules::shot_clock::situation)
  float ball_x = 0.0f;
  float ball_y = 0.0f;
  bool restart_ready = false;    // the AI's inbound is ready to end the restart
  bool back_court_seen = false;  // `meter_clock` is 2
  bool over_at_start = false;    // the restart state was 2 when the tick began
  bool ready_for_over = false;   // the ball allows entering the match-over state
  bool staged = false;           // a staged special move runs
  bool operator==(const PhaseContext&) const = default;
};

// What happened to the phase this tick.
struct PhaseResult {
  bool restart_done = false;  // state 6 left for 4
  bool celebrate = false;     // the post-basket timer passed 120 ticks
  bool over_entered = false;  // state 9 entered this tick
  bool over_running = false;  // the game-over countdown ran this tick
  bool back_court = false;    // a holder stands in his back court, not yet noted
  bool crossed = false;       // state 4 became 5 this tick
  bool operator==(const PhaseResult&) const = default;
};

struct GamePhase {
  std::uint32_t state = 6;
  std::int32_t side = 0;             // team with the ball in states 4 and 5, -1 for none
  std::uint32_t in_state_ticks = 0;  // ticks spent in states 2 and 3
  std::int32_t post_basket = 0;      // post-basket timer, 0..240
  std::uint32_t post_basket_elapsed = 0;
  std::int32_t game_over = 0;  // game-over countdown, 0..150
  bool operator==(const GamePhase& o) const { return fields::equal(*this, o); }

  // Six zz; the unsigned words go by their bits.
  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("state", &GamePhase::state), WordZz{});
    v(field("side", &GamePhase::side), Zz{});
    v(field("in_state_ticks", &GamePhase::in_state_ticks), WordZz{});
    v(field("post_basket", &GamePhase::post_basket), Zz{});
    v(field("post_basket_elapsed", &GamePhase::post_basket_elapsed), WordZz{});
    v(field("game_over", &GamePhase::game_over), Zz{});
  }

  // State 0..6, 8 or 9; side -1..1; post-basket timer 0..240; game-over countdown 0..150.
  [[nodiscard]] bool valid() const;

  // One tick of the phase. A restart ends only while nobody holds the ball (in practice while the
  // inbound pass flies); once the match is decided it enters state 9 as soon as the ball allows and
  // counts 150 ticks down, and never leaves state 9 on its own.
  PhaseResult update(const PhaseContext& context);
};

// +1 for x >= 0, else -1: the half of the court a point stands on.
[[nodiscard]] constexpr std::int32_t half_of(float x) noexcept { return x >= 0.0f ? 1 : -1; }

}  // namespace kovo_sim::rules::game_phase

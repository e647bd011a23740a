// What the set plays' sources share: player references of the play record, the Brain of a player,
// the orders every kind gives, and each kind's tick of the play's update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/coach.hpp"
#include "kovo_sim/ai/court.hpp"

namespace kovo_sim::ai::plays::orders {

// A stored player reference: none when negative.
[[nodiscard]] inline std::optional<std::size_t> who(std::int32_t v) {
  if (v < 0) return std::nullopt;
  return static_cast<std::size_t>(v);
}
// A player as a stored reference, -1 for none.
[[nodiscard]] inline std::int32_t ref(std::optional<std::size_t> p) {
  return p ? static_cast<std::int32_t>(*p) : -1;
}
// p's Brain; a player without one is a broken invariant of the caller.
[[nodiscard]] Brain& brain(std::span<Brain> brains, std::size_t p);
[[nodiscard]] const Brain& brain(std::span<const Brain> brains, std::size_t p);
// p holds the ball.
[[nodiscard]] inline bool holds(const Ctx& ctx, std::optional<std::size_t> p) { return p && ctx.holds(*p); }

// The orders of several kinds: the perimeter player's act watching the ball; the carrier's pause
// at his spot (the plain one, and one 3 ft up-court that waits while he is busy); the isolation.
[[nodiscard]] inline spots::PerimPlayer watch_ball() { return spots::PerimPlayer{true, false}; }
[[nodiscard]] inline offence::CarrierPause plain_pause() { return offence::CarrierPause{}; }
[[nodiscard]] inline offence::CarrierPause eager_pause() {
  offence::CarrierPause pause{};
  pause.advance = 3.0f;
  pause.eager = true;
  return pause;
}
[[nodiscard]] inline offence::Iso iso() { return offence::Iso{}; }

// Clears p's queue (unless his Brain runs) and queues the act.
void give(const Ctx& ctx, std::span<Brain> brains, std::size_t p, Act act);
// Queues the act behind p's others.
void queue(std::span<Brain> brains, std::size_t p, Act act);

// The first of `team`'s players whose Brain's role byte is `role`.
[[nodiscard]] std::optional<std::size_t> with_role(const Ctx& ctx, std::span<const Brain> brains,
                                                   std::size_t team, std::uint8_t role);
// Zones 5 and 6 are the two sides of the paint.
[[nodiscard]] inline bool in_paint(std::int32_t zone) { return zone == 5 || zone == 6; }

// The angle of the way from p to the hoop his team attacks, seen with that hoop at +x, 0..1023.
[[nodiscard]] std::int32_t hoop_bearing(const Ctx& ctx, std::size_t p);
// The floor distance between two points.
[[nodiscard]] float apart(Point a, Point b);
// How far p still has to go to the point he heads for.
[[nodiscard]] float to_go(const Ctx& ctx, std::size_t p);
// p's stick is released.
[[nodiscard]] bool stick_free(const Ctx& ctx, std::size_t p);

}  // namespace kovo_sim::ai::plays::orders

// One tick of each kind's script, which `Play::update` picks by the play's kind (kinds 1 and 4 have
// none): kinds 0 to 10 in kovo_sim/ai/plays_update.cpp, 11 to 15 in plays_update_steps.cpp beside it.
namespace kovo_sim::ai::plays::ticks {

void post_feed(Play& play, Ctx& ctx, std::span<Brain> brains);                            // 0
void feed_cut(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team);           // 2, 3
void cutter_play(Play& play, Ctx& ctx, std::span<Brain> brains);                          // 5
void screen_or_shooter(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team);  // 6, 7
void hand_off_and_cut(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team);   // 8, 9
void kick_out(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team);           // 10
void penetrate(Play& play, Ctx& ctx, std::span<Brain> brains);                            // 11
void relocate(Play& play, Ctx& ctx, std::span<Brain> brains);                             // 12
void post_and_cut(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team);       // 13
void post_cut_call(Play& play, Ctx& ctx, std::span<Brain> brains);                        // 14
void alley_oop(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team);          // 15

}  // namespace kovo_sim::ai::plays::ticks

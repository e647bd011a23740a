// How a computer player reads the court while his team has the ball: openness, shot quality, spots
// in each court zone, the juke, bail-out and trick-pass tests, whom to pass to, and the extra pad
// buttons that make a shoot or trick press a dunk, a special move or a trick combination.
//
// Everything reads the world through the court view; only `build` writes, into the calling player's pad.
// Several readings draw from the match generator: their number and order are part of the match, so a listed
// draw is made even when its value is not used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ball/shooting.hpp"

namespace kovo_sim::ai::offence {

// ORs `buttons` into p's pad and the chord bits that go with them (turbo, special move, dunk and
// trick modifiers); the pad's new button word.
std::uint32_t build(Ctx& ctx, Brain& brain, std::size_t p, std::uint32_t buttons);
// A trick-modifier chord of `level` buttons chosen by one draw (always drawn); 0 when no chord has
// that many.
std::uint32_t pick_combo(rng::Rng& generator, std::uint32_t level);
// Whether a dunk p cannot make becomes a pass.
bool mode_pass(const Ctx& ctx, rng::Rng& generator, std::size_t p);
[[nodiscard]] bool big_dunk_spot(const Ctx& ctx, std::size_t p);
[[nodiscard]] bool dunk_close(const Ctx& ctx, std::size_t p);
// The shot quality tier 0..7 from where p stands, against his two nearest standing opponents.
[[nodiscard]] std::uint8_t quality(const Ctx& ctx, std::size_t p);
// What shooter s sees of defender d.
[[nodiscard]] ball::shooting::ContestView contest_view(const Ctx& ctx, std::size_t s, std::size_t d);
// How open p is, 0 (covered) .. 7.
[[nodiscard]] std::int32_t openness(const Ctx& ctx, std::size_t p);
// The team-mate p should pass to, if any.
[[nodiscard]] std::optional<std::size_t> pass_target(const Ctx& ctx, std::size_t p);
// A floor point for p in court zone 0..6 of the half his team attacks (draws).
Point spot_in(Ctx& ctx, std::size_t p, std::uint32_t zone, bool long_range);
// Whether p goes for a spot beyond the arc (draws unless the special-move meter decides).
bool long_spot(const Ctx& ctx, rng::Rng& generator, std::size_t p);
// `spot_in` for the perimeter zones; a point in the paint for zones 5 and 6 (draws).
Point paint_spot(Ctx& ctx, std::size_t p, std::uint32_t zone, bool near);
// The shot clock runs and shows fewer than `seconds` whole seconds (modulo 60).
[[nodiscard]] bool clock_below(const Ctx& ctx, std::int32_t seconds);
// The combo chain names p's team, the ball is on his own hoop's side of the centre line and a
// combo number's latest play was made less than 120 ticks ago.
[[nodiscard]] bool fresh_combo(const Ctx& ctx, std::size_t p);
// Whether the ball carrier p, heading for `target`, should juke.
[[nodiscard]] bool should_juke(const Ctx& ctx, std::size_t p, Point target);
// Whether p, already in a shot or a dunk, should pass instead.
[[nodiscard]] bool should_pass(Ctx& ctx, std::size_t p, bool flag);
[[nodiscard]] bool dunk_blocked(const Ctx& ctx, std::size_t p);
// 2: no trick pass out; 0: yes; 1: yes, against a reaching defender.
std::uint8_t trick_pass_out(Ctx& ctx, Brain& brain, std::size_t p, bool flag);
[[nodiscard]] bool on_baseline(const Ctx& ctx, std::size_t p, float margin, float half_degrees);
// The heading away from p's own baseline: 256 or 768.
[[nodiscard]] std::int32_t off_baseline(const Ctx& ctx, std::size_t p);
// Whether the holder p is free to act (not catching, jumping, down, or in a trick other than the
// plain juke).
[[nodiscard]] bool can_act(const Ctx& ctx, std::size_t p);
// Whether p stands outside the arc by `margin`.
[[nodiscard]] bool outside(const Ctx& ctx, std::size_t p, float margin);
// Whether p is juking or about to (a trick press with turbo left).
[[nodiscard]] bool juking(const Ctx& ctx, std::uint32_t buttons, std::size_t p);

}  // namespace kovo_sim::ai::offence

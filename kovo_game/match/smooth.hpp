// Motion between ticks. The match steps 60 times a second while frames come at the display's
// rate, so every moving entity of the match scene (the players, the referee, the ball, the match
// camera and every bone of the player and referee skeletons) remembers its transform at the last
// two ticks and each drawn frame shows a blend of the two, by the real time since the newer tick
// was first seen. The picture trails the simulation by up to one tick.
//
// Playing only, in this order:
//   PreUpdate   restore (the true transforms back), then track (new entities get a Smooth)
//   PostUpdate  clock (notes a new tick), then blend (the blended transforms for this frame),
//               after the head turning and before the engine's transform propagation
// so every system between them reads and writes true transforms; only the propagation and the
// renderer see blended ones.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"

namespace kovo_game::smooth {

// One tick, and the blend's end: t at or above 1 - 2^-25 shows the newest pose.
inline constexpr double kTickSeconds = 1.0 / 60.0;
inline constexpr double kBlendEnd = 1.0 - 1.0 / 33554432.0;
// Between two ticks, a move longer than this (world units) or a turn wider than this (radians) is
// a jump, shown at once rather than swept.
inline constexpr float kJumpDistance = 4.0f;
inline constexpr float kJumpAngle = 1.2f;

// Engine resource: the world's update count when it was last seen to change, and the real
// elapsed seconds of the frame that first saw it.
struct SmoothClock {
  std::uint64_t tick = 0;
  double since = 0.0;
};

// Engine component of a smoothed entity.
struct Smooth {
  std::optional<engine::Transform> shown;  // the true transform while a blended one is shown
  std::optional<std::uint64_t> tick;       // the clock tick at which `to` was taken
  engine::Transform from;                  // the pose at the previous tick
  engine::Transform to;                    // the pose at the latest tick
};

// ---- The rules, over plain values ------------------------------------------------------------------
// The blend's t: the real seconds since `since` in ticks, clamped to 0..1.
[[nodiscard]] double blend_t(double now, double since);
// Whether from -> to is a jump: translations more than 4 apart or rotations more than 1.2 rad
// apart (2 acos |dot|).
[[nodiscard]] bool jumped(const engine::Transform& from, const engine::Transform& to);
// Brings `s` up to clock tick `tick` with the entity's true transform `now`: a newer tick moves
// `to` into `from` and takes `now` (a jump takes it for both); an older tick or none resets both
// to `now`; the same tick changes nothing.
void advance(Smooth& s, const engine::Transform& now, std::uint64_t tick);
// The pose at t between from and to: translation and scale linear, rotation along the shorter
// arc (normalised linear when the two are nearly equal).
[[nodiscard]] engine::Transform between(const engine::Transform& from, const engine::Transform& to, float t);

// ---- The systems ---------------------------------------------------------------------------------
// Every smoothed entity gets its true transform back; `shown` is cleared.
void restore(engine::World& world);
// Players, the referee, the ball and the match camera without a Smooth get one, and so does every
// bone of a player's or the referee's rig (through deferred commands).
void track(engine::World& world);
// With game::Sim: a changed update count is noted with the real elapsed time.
void clock(engine::World& world);
// Each smoothed entity advanced to the clock's tick, then shown blended unless Smooth Motion is
// off (with options::Options present), t has reached the blend's end, or it is the ball while a
// player holds it.
void blend(engine::World& world);

}  // namespace kovo_game::smooth

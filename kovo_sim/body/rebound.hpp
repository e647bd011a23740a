// Rebound jumps: the seventeen scripted jumps a player makes for a loose or falling ball, the
// forecast of the ball's path they aim at, the choice between a script's two mirrored clips, and
// the clock that turns a running jump into the clip and frame its pose shows.
//
// Ticks of 1/60 s, feet; angles in 1024ths of a turn where marked. A script index above 16 is a
// broken invariant that throws kovo_base::Panic.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kovo_sim/body/clip_ref.hpp"

namespace kovo_sim::body::rebound {

// One scripted rebound jump.
struct ReboundScript {
  std::array<std::uint16_t, 2> clips{};  // by `branch`
  std::uint16_t face = 0;                // bit 0: the start turns the jumper toward the ball
  std::array<std::int16_t, 2> turns{};   // facing offset in 1024ths by `branch`
  std::uint8_t takeoff_tick = 0;         // the action tick at which the body leaves the floor
  std::uint8_t catch_frame = 0;          // the frame whose hands meet the ball, `meet` ticks after take-off
  std::uint8_t landing_ticks = 0;        // ticks the landing lasts after touch-down
  std::uint8_t first_frame = 0;          // shown during the four blend ticks
  std::uint8_t takeoff_frame = 0;
  std::uint8_t touchdown_frame = 0;
  std::uint8_t last_frame = 0;  // the frame the landing ends on
};

// Rows 14 and 15 are only ever turned into block jumps; row 16 is the standing catch, which never
// leaves the floor and ends after its 59 landing ticks.
inline constexpr std::array<ReboundScript, 17> kReboundScripts{{
    {{419, 419}, 1, {0, 0}, 8, 9, 6, 0, 4, 22, 26},
    {{414, 415}, 1, {-128, 128}, 9, 12, 6, 0, 5, 22, 26},
    {{416, 416}, 1, {512, 512}, 9, 15, 12, 0, 5, 23, 31},
    {{434, 435}, 1, {-256, 256}, 8, 9, 13, 0, 3, 18, 27},
    {{412, 413}, 1, {-128, 128}, 7, 16, 6, 3, 6, 24, 28},
    {{410, 411}, 1, {-128, 128}, 9, 17, 6, 3, 7, 27, 31},
    {{418, 417}, 1, {-128, 128}, 6, 12, 6, 0, 3, 23, 27},
    {{433, 432}, 1, {-128, 128}, 8, 17, 6, 9, 13, 26, 30},
    {{420, 420}, 1, {0, 0}, 8, 13, 6, 2, 6, 22, 26},
    {{424, 423}, 1, {-128, 128}, 8, 11, 6, 2, 6, 19, 23},
    {{422, 421}, 1, {0, 0}, 8, 13, 6, 1, 5, 22, 26},
    {{431, 431}, 1, {0, 0}, 8, 11, 6, 0, 4, 22, 26},
    {{426, 425}, 1, {-128, 128}, 8, 15, 6, 1, 5, 24, 28},
    {{428, 427}, 1, {-128, 128}, 8, 15, 6, 0, 4, 23, 27},
    {{449, 448}, 0, {0, 0}, 10, 13, 0, 0, 5, 0, 0},
    {{451, 450}, 0, {0, 0}, 8, 14, 0, 2, 5, 0, 0},
    {{430, 429}, 0, {0, 0}, 0, 0, 59, 0, 31, 31, 31},
}};

// Row `script` of the table (0..16).
[[nodiscard]] const ReboundScript& script(std::uint8_t script);
// Ticks a rebound jump of `script` spends on the floor after landing.
[[nodiscard]] std::uint16_t landing_ticks(std::uint8_t script);

// The situations a rebound start sorts a moment into (0..8) and the rows each allows.
inline constexpr std::size_t kSituations = 9;
[[nodiscard]] std::span<const std::uint8_t> candidates(std::size_t situation);

// One tick of the ball's forecast: its position and its velocity in feet per tick.
struct PathPoint {
  std::array<float, 3> position{};
  std::array<float, 3> step{};
  bool operator==(const PathPoint&) const = default;
};

// The world forecasts the ball's path (World::ball_path) and makes the choice a rebound start
// makes (World::choose_rebound_jump) with these rows.

// Whether a jump uses its script's second clip: the direction from the ball at tick 29 to the
// player at `position` (x, z) lies at or left of `facing` (1024ths). `path` must hold 30 points.
[[nodiscard]] bool branch_47(std::array<float, 2> position, std::int32_t facing,
                             std::span<const PathPoint> path);

// The choice a rebound start makes for player i, everything but the pose he jumps from: the
// 30-tick forecast it read, the situation (0..8) it sorted the moment into, the row it drew (one
// draw of the world's generator, whatever the situation), and for a jump (every situation but 6,
// which becomes a block jump of `block_kind` 13 or 14) the branch and the facing word.
struct JumpChoice {
  std::array<PathPoint, 30> path{};
  std::uint8_t situation = 0;
  std::uint8_t row = 0;
  std::uint8_t block_kind = 0;  // situation 6 only
  bool branch = false;
  std::int32_t word = 0;  // 1024ths, 0..1023
};

// What a running rebound jump shows this tick: during ticks 0..3 a blend from `from` with
// `weight`, afterwards `clip` at `frame`.
struct ReboundClock {
  bool blending = false;
  ClipRef from;
  float weight = 0.0f;
  float frame = 0.0f;
  std::uint16_t clip = 0;
  bool operator==(const ReboundClock&) const = default;
};

}  // namespace kovo_sim::body::rebound

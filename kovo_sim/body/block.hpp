// Block jumps: a defender's leap at the ball (at a shooter, a dunker, a passer or a ball in
// flight), and the bit word that says whether a ball holder is in a shot, dunk or lay-up motion.
//
// Feet, ticks of 1/60 s, speeds in feet per tick, gravity 0.01125 ft per tick per tick. A heading
// of (dx, dz) is trunc(atan2f(dx, dz) x 162.97466 + 0.5) in 1024ths, low 10 bits; a wrapped
// difference of two headings is folded into -512..512 once. Everything is single precision in the
// order written.
//
// How the world's block code uses this module:
//  - the block button: fill a `BlockSituation`, take `kind`, draw one word r and take
//    `candidates(kind)[r mod its size]` (one draw also for a one-entry list); build the `Jump`.
//  - each tick the body shows `Jump::frame` and `Jump::pose`; `Jump::resyncing` says whether the
//    root height is carried by the clip.
//  - at take-off (`tick` = the take-off tick): against a holder (or a pass to a leaping dunker) a
//    `HolderView`, `holder_target`, then `aim` in projection form; otherwise `aim` in path form
//    over the ball's forecast (`rebound::PathPoint`, entry n - 1 is n ticks ahead).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "kovo_sim/body/clip_ref.hpp"
#include "kovo_sim/body/pose.hpp"

namespace kovo_sim::body::player {
struct Action;
}  // namespace kovo_sim::body::player
namespace kovo_sim::body::steps {
class StepTables;
}  // namespace kovo_sim::body::steps
namespace kovo_sim::body::rebound {
struct PathPoint;
}  // namespace kovo_sim::body::rebound

namespace kovo_sim::body::block {

// A block jump in progress, carried in the player's Jumping action.
struct Jump {
  std::uint8_t script = 0;  // block-jump kind row 0..14
  bool branch = false;
  ClipRef from;
  std::uint16_t tick = 0;  // 0xFFFF: not started
  std::int32_t word = 0;
  float vy = 0.0f;               // feet per tick
  std::array<float, 2> drift{};  // feet per tick
  bool up = false;               // has taken off
  std::uint8_t meet = 0;
  std::uint16_t airtime = 0;
  std::uint16_t flown = 0;
  bool turbo = false;
  bool operator==(const Jump&) const = default;

  // The clip frame at `tick`: the row's initial frame during the lead-in, then each segment runs
  // from the previous end frame to its own. Before take-off (`up` clear) only the segments that
  // begin before the take-off tick play, so the crouch's end frame holds until the world sets `up`.
  [[nodiscard]] float frame() const;
  // Whether the clip carries the root height this tick: false before take-off or with `up` clear,
  // true at the take-off tick, and later true only while the whole frame has not moved on since.
  [[nodiscard]] bool resyncing() const;
  // The placed pose: during the lead-in a blend from `from` into the row's clip by weight
  // (tick + 1) / lead-in, afterwards the row's clip at `frame`; none when the clip has no entry.
  [[nodiscard]] std::optional<pose::WorldPose> pose(const pose::Poses& poses, const pose::Scales& scales,
                                                    const pose::Placement& at) const;
};

// One timing segment of a block-jump row: kind 0 a fixed stretch of `value` ticks, kind 1 the
// stretch to the meeting point (`value` + the jump's `meet` ticks; `value` signed), kind 2 the
// landing (the rest of the air time). The clip frame runs to `end_frame` over the segment.
struct JumpSegment {
  std::uint8_t kind = 0;
  std::int8_t value = 0;
  std::uint8_t end_frame = 0;
};

// One of the fifteen block-jump rows.
struct BlockScript {
  JumpSegment first;
  std::array<JumpSegment, 3> further{};
  std::uint8_t further_count = 0;
  std::uint32_t native_script = 0;       // the disc script the row stands for
  std::array<std::uint16_t, 2> clips{};  // by `branch`
  std::array<std::uint8_t, 2> start{};   // lead-in ticks by `branch`
  std::uint8_t initial_frame = 0;
  std::uint8_t resync_frame = 0;  // the frame whose pose is sampled at take-off
  std::uint8_t flag = 0;
};

// Row `script` (0..14); a row past the table is a broken invariant.
[[nodiscard]] const BlockScript& script(std::uint8_t script);

// The length in ticks of a jump: its lead-in plus its row's segments, the kind-1 stretch taking
// `meet` and the landing the rest of `airtime` (tick arithmetic in u16).
[[nodiscard]] std::uint32_t length(const Jump& jump);

// The lead-in (the row's start tick for the jump's branch) and the take-off tick: the lead-in plus
// the first segment's value when that segment is a fixed stretch.
[[nodiscard]] std::uint16_t lead_in(const Jump& jump);
[[nodiscard]] std::uint16_t takeoff(const Jump& jump);

// --- Ball-holder bits ---------------------------------------------------------------------------
// Shooting 0x0008; Layup, and Dunking with its `layup` flag, 0x2008; any other Dunking 0x8000
// while it leaps (`leap::leaping` over the step tables) and 0x0080 otherwise (a row of 138 or more
// included); every other action 0. Callers test these masks:
inline constexpr std::uint32_t kMotion = 0xA088;  // a shot, dunk or lay-up motion
inline constexpr std::uint32_t kShotOrLayup = 0x2008;
inline constexpr std::uint32_t kLeapingDunk = 0x8000;
inline constexpr std::uint32_t kDunk = 0x0080;
inline constexpr std::uint32_t kAnyDunk = 0x8080;
inline constexpr std::uint32_t kLayupBit = 0x2000;

[[nodiscard]] std::uint32_t holder_bits(const steps::StepTables& tables, const player::Action& action);

// --- The kind of a block jump -------------------------------------------------------------------

// What the block button sees; fields in the order the world fills them.
struct BlockSituation {
  std::uint32_t held = 0;         // 1: a player holds the ball
  std::array<float, 2> holder{};  // his (x, z), when held
  std::uint32_t bits = 0;         // his holder bits, when held
  std::uint32_t octant = 0;       // 0..7 between his facing and the heading from jumper to him
  std::array<float, 2> jumper{};  // (x, z)
  std::int32_t side = 1;          // sign of the x of the jumper's team hoop
  std::int32_t dir = 1;           // sign of the x of the other hoop
  std::int32_t rating = 0;        // block rating points 0..99
  std::array<float, 3> ball{};    // (x, height, z) now
  std::array<float, 3> ahead{};   // 28 ticks ahead when loose, now when held
  float radius = 0.0f;            // the ball's
  std::array<float, 2> hoop{};    // the hoop in play (x, z)
  bool live_shot = false;         // a shot that has touched nothing yet
  bool operator==(const BlockSituation&) const = default;
};

// The kind 0..11: 11 under the board; with a holder 0 (no motion), 1 (behind a close shooter),
// 2..5 by shot or dunk and side; loose, 6 (the ball will touch the backboard near a good
// blocker), 7 and 8 (a live shot near or between), else 9 or 10 by side.
[[nodiscard]] std::size_t kind(const BlockSituation& s);

// The branch of a jump whose row's two clips differ, from the turn the ball's forecast makes
// about the jumper (the bearing from the forecast point, unreduced, less his facing): the
// difference is brought into -512..512 once (1024 off from 513, 1024 on below -512), and a turn
// of 0 or less takes branch 1.
[[nodiscard]] bool forecast_branch(std::int32_t difference) noexcept;

// The block scripts a kind draws from, in order; a kind past 11 is a broken invariant.
[[nodiscard]] std::span<const std::uint8_t> candidates(std::size_t kind);

// --- Aiming at take-off -------------------------------------------------------------------------

// The holder the jump aims at, as the world sees him at take-off.
struct HolderView {
  std::optional<std::int32_t> release;  // ticks left to his release, when his move is timed
  std::uint32_t bits = 0;               // his holder bits
  std::array<float, 3> ball{};          // (x, height, z) of the ball in his hand
  std::array<float, 3> velocity{};      // his motion per tick; y is his rise
  float height = 0.0f;                  // above the floor
  float lift = 0.0f;                    // max(reach / 1.5694, 4)
  std::array<float, 2> holder{};        // (x, z)
  std::int32_t back = 0;                // the heading opposite his facing, 1024ths
  bool passing = false;
  bool operator==(const HolderView&) const = default;
};

// Where and how long to look for the meeting with a holder. A present x, y or z replaces the
// projection of the ball for that coordinate.
struct BlockTarget {
  std::optional<float> x;
  std::optional<float> y;
  std::optional<float> z;
  std::array<float, 3> ball{};
  std::array<float, 3> velocity{};
  float offset_x = 0.0f;
  float lift = 0.0f;
  float offset_z = 0.0f;
  float floor = 0.0f;  // lowest target height (0: none)
  bool strict = false;
  float speed = 0.0f;  // the take-off speed used
  float drift_limit = 0.0f;
  std::int32_t horizon = 0;
  bool operator==(const BlockTarget&) const = default;
};

// `speed` is the jumper's take-off speed, `leap_speed` the one against a leaping dunker.
[[nodiscard]] BlockTarget holder_target(const HolderView& view, std::array<float, 2> jumper,
                                        std::array<float, 2> hoop, float speed, float leap_speed);

struct BlockAimInput {
  std::array<float, 3> start{};  // the jumper's reaching point at take-off
  float max_speed = 0.0f;
  float min_speed = 0.0f;  // at most max_speed
  float drift_limit = 0.0f;
  std::int32_t horizon = 0;
  float floor = 0.0f;
  bool strict = false;
  bool operator==(const BlockAimInput&) const = default;
};

struct BlockAim {
  float drift_x = 0.0f;
  float vy = 0.0f;
  float drift_z = 0.0f;
  std::int32_t tick = -1;  // the meeting tick from take-off; -1 when the horizon is below 1
  bool operator==(const BlockAim&) const = default;
};

inline constexpr float kGravity = 0.01125f;

// Searches the meeting ticks from the horizon down to 1. Strict: the earliest meeting reachable on
// the way up within the speed and drift limits, else the first candidate. Otherwise: the gentlest
// meeting (smallest norm of drift and vertical speed) within the limits, else the gentlest of all.
// Tick 1 is always a candidate when nothing was taken before. The vertical speed is clamped to the
// speed limits and the drift shortened to the drift limit.
//
// Projection form: the holder's ball projected n ticks ahead under `gravity`, with the target's
// replacements, offsets and lift.
[[nodiscard]] BlockAim aim(const BlockAimInput& in, const BlockTarget& target, float gravity = kGravity);
// Path form: entry n - 1 is the ball n ticks ahead; a path shorter than the horizon is a broken
// invariant (a Panic naming both sizes).
[[nodiscard]] BlockAim aim(const BlockAimInput& in, std::span<const rebound::PathPoint> path,
                           float gravity = kGravity);

}  // namespace kovo_sim::body::block

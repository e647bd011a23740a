// The referee: a figure on court only for the opening toss. He cradles the ball near the centre
// while the world counts down, plays the toss, finishes it once the ball is up, turns and runs off
// the side of the court, and disappears when a player takes the ball. The world knows nothing of
// him: his state follows the world's toss state once per fixed tick, and his model copies that
// state every rendered frame.
//
// Positions are court points in feet (x, y, z; y up); headings are 1024ths of a turn in the
// convention of the world's velocity step (kovo_sim::input::native_velocity_step).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/motion/clip.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::game {
struct Sim;
}
namespace kovo_game::setup {
struct GameClips;
}

namespace kovo_game::referee {

// Marks the referee figure's root (with its Animator and Rig).
struct RefereeView {};

// The referee's four clips, by index: the disc animation names and whether each wraps around its
// length (the toss is sampled clamped).
inline constexpr std::size_t kClipCount = 4;
inline constexpr std::array<const char*, kClipCount> kClipNames{
    "stndrlx_cradle", "ref01_regcourt_toss", "ref01_regcourt_runoff", "ref01_regcourt_runon"};
inline constexpr std::array<bool, kClipCount> kClipLoops{true, false, true, true};
inline constexpr std::uint8_t kCradle = 0, kToss = 1, kRunoff = 2, kRunon = 3;

// The clips of the table as the disc has them; null where one is missing.
using ClipTable = std::array<std::shared_ptr<const kovo_assets::clip::Clip>, kClipCount>;
[[nodiscard]] ClipTable clip_table(const kovo_assets::clip::Clips& clips);

// The fixed points: his start spot, the centre he first faces, the exit past the side of the
// court and how near to it counts as there.
inline constexpr std::array<float, 3> kStartSpot{-0.9f, 0.0f, -3.0f};
inline constexpr std::array<float, 3> kCentre{0.0f, 0.0f, 0.0f};
inline constexpr std::array<float, 3> kExit{0.0f, 0.0f, -51.5f};
inline constexpr float kArrivedWithin = 0.75f;
inline constexpr float kRunSpeed = 1.0f / 3.0f;  // feet per tick toward the exit
inline constexpr std::uint32_t kTurnRate = 48;   // heading units per tick
inline constexpr std::uint8_t kHoldTicks = 7;    // a clip's first frame is held this long
inline constexpr float kFadeSeconds = 0.13333334f;

// Engine resource; the scene spawn resets it at every match start.
struct Referee {
  std::optional<std::uint64_t> stepped_tick;  // the world tick last stepped on
  bool has_aim = false;                       // `aim` holds a heading toward the exit
  std::int32_t aim = 0;                       // the heading toward the exit last taken
  std::array<float, 3> position{};
  float yaw = 0.0f;  // `heading` as the view's angle: -pi..pi, pi excluded
  std::uint32_t heading = 0;
  std::uint32_t target_heading = 0;
  float frame = 0.0f;  // of the current clip
  bool active = false;
  bool arrived = false;
  bool leaving = false;  // the ball is up: finishing the toss or running off
  std::uint8_t clip = kCradle;
  std::uint8_t hold = 0;  // ticks still to wait before `frame` advances

  // One fixed tick at world tick `tick` with the world's toss state. Nothing when this tick has
  // been stepped already (a paused or replayed world may come back to it).
  void step(std::uint64_t tick, const kovo_sim::Toss& toss, const ClipTable& clips);
  // Switches to clip `n` at frame 0 with a fresh hold, turning `heading` so that the new clip's
  // root faces where the old one did; a change of 22 units or less, or a missing clip, keeps it.
  void start(std::uint8_t n, const ClipTable& clips);

  friend bool operator==(const Referee&, const Referee&) = default;
};

// --- Heading arithmetic -------------------------------------------------------------------------
// heading x 2 pi / 1024 + pi, less 2 pi when that reaches pi.
[[nodiscard]] float yaw_of(std::uint32_t heading) noexcept;
// The rotation about +y of `heading`, as (x, y, z, w): (0, sin a, 0, cos a) of the half angle.
[[nodiscard]] std::array<float, 4> heading_rotation(std::uint32_t heading) noexcept;
// The heading of a rotation: the angle of the image of +y on the court plane, atan2(x, z), in
// heading units (x 162.97466 + 0.5, truncated toward zero and saturated, NaN 0). Signed: the
// left half-turn stays negative.
[[nodiscard]] std::int32_t heading_of_rotation(const std::array<float, 4>& q) noexcept;

// --- Systems --------------------------------------------------------------------------------------
// FixedUpdate, last of the match's fixed chain (the plugin runs it only while the match steps).
void step(engine::Res<game::Sim> sim, engine::Res<setup::GameClips> clips, engine::ResMut<Referee> referee);
// Update, in the view chain: every RefereeView entity hidden while he is off, else placed, turned
// and playing his clip at his frame (the animator's own clock stopped). A missing clip leaves the
// animator as it is.
void sync(engine::World& world);

}  // namespace kovo_game::referee

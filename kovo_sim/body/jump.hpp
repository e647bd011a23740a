// Scripted jumps in the air: which actions a move script drives, how a dunk's or lay-up's flight
// is aimed at the rim, where a body's hands will be at a clip frame, how high a clip carries the
// root and how a fading jump shot drifts.
//
// Angles are 1024ths of a turn (0 along +z, 256 along +x); cos1024 and sin1024 are the step
// cosine and sine of core/angle.hpp; atan2f and asinf the portable ones of base/math.hpp. Speeds
// are feet per tick; a body in the air falls 0.01125 ft per tick per tick. Everything is single
// precision in the order written.
//
// How the world's flight step calls this module:
//  - `side_fade` (a fade-away mark): the shown clip (0 when none) as `script`, his angle seen from
//    his side's hoop as `facing`, whether he stands in the zone under that rim as `aimed`, and that
//    hoop's x. The result is his new velocity (all three components).
//  - `aim` (the take-off mark): a `PosedHands` of the player (lift = the mark's lift flag, root
//    height = the shown clip's local root height, 0 without one), the mark's clips, side, turn,
//    ticks, frame, forearm and both flags as the `AimRequest`, the shown clip as the default clip,
//    facing = his heading + pi in 1024ths (masked), side_x = his team hoop's x with the sign of his
//    own x, hoop_x = his team hoop's x, the ball's radius and `block::holder_bits` of his action.
//  - `root_y`: the shown record none, plain or fading is the script channel's mode 2, 0 or 1 (the
//    fade weight as `weight`), and the fallback clip and frame is the gait channel. A fading record
//    gives clamp(w, 0, 1) x (shown - fallback) + fallback.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/pose.hpp"

namespace kovo_sim::body::jump {

// --- Which bodies a move script drives ------------------------------------------------------------
// Shooting, Layup and Dive; Dunking on a move row (137 or below); Passing on a row below 93 that
// is not a pass-out row (83..90). Every other action is false.
[[nodiscard]] bool scripted(const player::Action& action);

// --- Fade-away drift --------------------------------------------------------------------------------
// The drift per tick of a fading jump shot of `script` at angle `facing`: straight away from the
// direction (facing + e) at f feet per tick, rising 0.25 ft per tick. Scripts 326 and 327 fade
// back (e = 512), 316..319 forward (e = -512), 320..323 sideways (e = -256 for 320 and 322, +256
// for 321 and 323); an aimed 320..323 instead drifts along the court's x away from the hoop at
// hoop_x (f = 0.162). Other scripts drift with f = 0.12, e = 0.
[[nodiscard]] std::array<float, 3> side_fade(std::uint16_t script, std::uint32_t facing, bool aimed,
                                             float hoop_x);

// --- Root height ------------------------------------------------------------------------------------

// What the move channel shows: mode 0 plain, 1 fading (by `weight`), 2 nothing (the gait shows).
struct ScriptRoot {
  std::uint32_t mode = 0;
  float weight = 0.0f;
  std::uint8_t present = 0;
  std::uint16_t clip = 0;
  float frame = 0.0f;
  bool operator==(const ScriptRoot&) const = default;
};

// What the gait channel shows (sampled looping).
struct GaitRoot {
  std::uint8_t present = 0;
  std::uint16_t clip = 0;
  float frame = 0.0f;
  bool operator==(const GaitRoot&) const = default;
};

// The root height of the shown clip: mode 2 the gait clip's (looping); otherwise the script clip's
// (not looping), blended toward the gait clip's by clamp(weight, 0, 1) in mode 1 when the gait
// clip samples. None when the clip to read is absent or has no entry.
[[nodiscard]] std::optional<float> root_y(const pose::Poses& poses, const ScriptRoot& script,
                                          const GaitRoot& gait);

// --- Posing the hands -------------------------------------------------------------------------------

// The clip sampled at a whole frame (not looping) and placed; with bit 0 of `lift`, every bone
// raised by (root_height - the sampled root height) x scales[0], so the root rides at root_height
// x s0 above the placement. None when the clip has no entry.
[[nodiscard]] std::optional<pose::WorldPose> aim_pose(const pose::Poses& poses, std::uint16_t clip,
                                                      std::uint8_t frame, const pose::Scales& scales,
                                                      const pose::Placement& at, float root_height,
                                                      std::uint32_t lift);

// The two hands (bones 19 and 15) and the two forearms (bones 18 and 14), in that order, and the
// clip's state word at the frame (bit 0x8 the first hand holds the ball, 0x4 the second).
struct HandPoints {
  std::array<std::array<float, 3>, 4> points{};
  std::uint32_t state = 0;
  bool operator==(const HandPoints&) const = default;
};

// Where a body's hands are at a clip frame and facing.
class Hands {
 public:
  virtual ~Hands() = default;
  [[nodiscard]] virtual HandPoints bones(std::uint16_t clip, std::uint8_t frame,
                                         std::uint32_t facing) const = 0;
};

// A player's hands posed from the installed poses, standing where he stands now. Without poses, or
// for a clip that does not sample, all four points are his top point (x, height + reach, z) and
// the state word is 8. Scales: his own body scales, else (s, s, 1) with s = angle::body_scale of
// his reach. Holds references: it lives for one call of the flight step.
class PosedHands final : public Hands {
 public:
  PosedHands(std::uint32_t lift, float root_height, const pose::Poses* poses, const player::Player& player)
      : lift_(lift), root_height_(root_height), poses_(poses), player_(player) {}
  [[nodiscard]] HandPoints bones(std::uint16_t clip, std::uint8_t frame, std::uint32_t facing) const override;

 private:
  std::uint32_t lift_;
  float root_height_;
  const pose::Poses* poses_;  // none: no disc poses
  const player::Player& player_;
};

// --- Dunk and lay-up flight aim -------------------------------------------------------------------

// What the flight step asks for.
struct AimRequest {
  std::array<std::uint16_t, 2> clips{65535, 65535};  // 65535: the default clip
  std::int8_t side = 0;                              // 1 the first hand leads, -1 the second, 0 no side
  std::uint8_t turn = 0;   // approach: 0 along the facing, 1 along the court's x, 2.. turned
  std::uint8_t ticks = 0;  // flight ticks to the meeting; 0 counts as 1
  std::uint8_t frame = 0;  // the clip frame of the meeting
  bool forearm = false;    // aim a forearm point, higher
  bool both = false;       // aim the midpoint of both hands
  bool operator==(const AimRequest&) const = default;
};

struct AimPlan {
  std::array<float, 3> velocity{};  // per tick
  std::uint32_t facing = 0;         // 1024ths, after any turn of the body
  std::array<float, 3> target{};    // the rim point aimed at
  bool operator==(const AimPlan&) const = default;
};

// Clips whose first and second hands are exchanged.
inline constexpr std::uint16_t kSwappedClips[] = {996, 997};
// Clips that meet the rim one foot and a ball higher.
inline constexpr std::uint16_t kHighClips[] = {891, 892};

// The take-off velocity that brings the aiming hand point onto the rim point after `ticks` ticks
// of ballistic flight. The hand point is posed at `facing` (read modulo 1024); the rim point lies
// on the circle of radius 0.893225 ft (a lay-up: plus 1 ft and a ball) about (hoop_x, 0) on the
// side the jumper runs along. When the approach needs it the body turns toward his half's hoop end
// (`side_x`) and the hands are posed again at the new facing.
[[nodiscard]] AimPlan aim(const Hands& hands, const AimRequest& request, std::uint16_t default_clip,
                          std::uint32_t facing, float side_x, float hoop_x, float ball_radius,
                          std::uint32_t bits);

}  // namespace kovo_sim::body::jump

// Where a holder's animation puts the ball.
//
// While a player holds the ball its position is not simulated: the ball goes where his clip puts
// it, read from the clip's per-frame state words and its poses. A clip may let the ball go (its
// release frame) and take it back some frames later (its catch frame); between the two the ball
// flies from the releasing hand to the catching one, bouncing off the floor on the way, or rolls
// or flies straight in the few moves that carry it so.
//
// State bits read here (a mirrored clip has 0x4 and 0x8 swapped):
//   0x4  hand 2 holds the ball        0x10  release frame: the ball leaves the hand
//   0x8  hand 1 holds the ball        0x20  catch frame: the ball is back in the hand
// Both 0x4 and 0x8: both hands hold it. A dribble clip is a clip with a release frame.
//
// Frames: n is the clip's frame count; a frame position a wraps to w = fmod(a, n), plus n when
// negative; its whole frame is f = min(n - 1, trunc(w)) (saturating, NaN 0). Nothing here keeps
// state or draws random numbers.
#pragma once

#include <cstdint>
#include <optional>

#include "kovo_sim/body/pose.hpp"

namespace kovo_sim::body::dribble {

inline constexpr std::uint32_t kHand2Bit = 0x4;
inline constexpr std::uint32_t kHand1Bit = 0x8;
inline constexpr std::uint32_t kReleaseBit = 0x10;
inline constexpr std::uint32_t kCatchBit = 0x20;

struct BallPlace {
  body::pose::Vec3 point{};  // court position of the ball's centre
  // 0 in hand of a dribble clip; 1 in the air with a floor bounce; 2 in hand of another clip, or
  // in the air without a bounce (rolling or straight).
  std::int32_t mode = 0;
  float progress = 0.0f;  // share of the flight from release to catch done (mode 1, else 0)
  float fall = 0.0f;      // share of the flight spent falling to the floor (mode 1, else 0)
  bool operator==(const BallPlace&) const = default;
};

// The release frame, the catch frame and the share of the flight between them done.
struct Ends {
  std::int32_t release = 0;
  std::int32_t catch_ = 0;
  float progress = 0.0f;
  bool operator==(const Ends&) const = default;
};

// The ball's place at a frame position of the clip the holder plays, with his body scales and
// placement and the ball's radius. None when the clip id has no entry or a pose does not sample.
[[nodiscard]] std::optional<BallPlace> ball_place(const body::pose::Poses& poses, std::uint16_t clip,
                                                  const body::pose::Scales& scales,
                                                  const body::pose::Placement& at, float frame, float radius);

// The ball is in the air at this frame position: a dribble clip on a frame that names no hand, or
// past the start of its release frame.
[[nodiscard]] bool flying(const body::pose::Poses& poses, std::uint16_t clip, float frame);

// The release (searched back from the whole frame of `wrapped`) and the catch (searched forward),
// each the whole frame itself when the clip has none, and the flight's progress at `wrapped`, an
// already wrapped position. None when the clip id has no entry.
[[nodiscard]] std::optional<Ends> ends(const body::pose::Poses& poses, std::uint16_t clip, float wrapped);

// The ball's centre in the holding hand (the mean of both hands when both hold it): the hand's
// contact point moved out by one ball radius.
[[nodiscard]] body::pose::Vec3 in_hand(const body::pose::WorldPose& pose, std::uint16_t clip,
                                       std::int32_t frame, std::uint32_t state,
                                       const body::pose::Scales& scales, float radius);
// The bones in_hand reads of the pose (see body::pose::Bones).
[[nodiscard]] body::pose::Bones in_hand_bones(std::uint16_t clip, std::int32_t frame, std::uint32_t state);

// The live hand, 1 or 2, or `current` when the clip does not say. In the air the catching hand
// answers from halfway through the flight on.
[[nodiscard]] std::uint8_t live_hand(const body::pose::Poses& poses, std::uint16_t clip, std::uint8_t current,
                                     float frame);

}  // namespace kovo_sim::body::dribble

// The ball entity follows the world: in the holder's hand, bouncing under a dribbling hand, in the
// referee's hands before the opening toss, along an intro's authored arcs.
//
// sync_ball runs fourth in the view chain, after the figures chose this frame's clips; the hands
// it reads are the bones' global transforms of the last propagation (the previous frame's pose).
// A missing figure, bone or transform never fails: the ball then sits at the world's point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace kovo_game::view {

// Marks the ball entity (normally one; every marked entity is placed alike).
struct BallView {};

// The standard skeleton's hands.
inline constexpr std::size_t kLeftHand = 15;
inline constexpr std::size_t kRightHand = 19;

// Which hands a clip frame holds the ball in, by bits 2 and 3 of its state word: 4 the left, 12
// both, anything else the right.
enum class Hands : std::uint8_t { Left, Right, Both };
[[nodiscard]] Hands hands_of(std::uint32_t state);

// A bone's global transform taken apart; two hands give their midpoint, the mean x scale and the
// rotation half-way between.
struct HandFrame {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};
[[nodiscard]] HandFrame hand_frame(const engine::GlobalTransform& g);
[[nodiscard]] HandFrame between(const HandFrame& a, const HandFrame& b);

// The ball in the hand: 0.4 x the hand's x scale (at least 0.1) along its x axis, one radius to
// the side of the holding hand (none for both hands).
[[nodiscard]] glm::vec3 in_hand(const HandFrame& hand, Hands hands, float radius);
// A dribble at phase p (0..1 a bounce): from 0.3 feet below the hand down to the floor and back.
[[nodiscard]] glm::vec3 dribbled(glm::vec3 hand, float p);
// An intro's flight from a to b at t: the straight line with a parabola peaking
// 0.1 x |b - a| + 2 feet above it half-way.
[[nodiscard]] glm::vec3 flight(glm::vec3 a, glm::vec3 b, float t);

// The system.
void sync_ball(engine::World& world);

}  // namespace kovo_game::view

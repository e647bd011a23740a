// Heads follow the play: after the figures are posed from their clips, each player's head bone
// turns toward what his head look names (a player, the ball or its holder, a point, between his
// guard and the ball, the camera), fading in and out over ten simulation ticks.
//
// turn_heads runs in PostUpdate after the tape poses the bones and before smoothing and transform
// propagation, so it reads the clip pose from local transforms alone (world_of) and everything
// drawn later sees the turned heads. All reads come before all writes: one player's turned head
// never moves another's target within the frame. While an instant replay shows it does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/ecs/ecs.hpp"
#include "kovo_sim/body/head.hpp"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

namespace kovo_game::head_turn {

inline constexpr std::size_t kNeckBone = 20;
inline constexpr std::size_t kHeadBone = 21;
inline constexpr std::size_t kMaxDepth = 64;  // transforms composed by world_of at most
inline constexpr std::uint64_t kMaxSteps = 10;

// One player's turning, kept between frames.
struct Turn {
  std::optional<glm::quat> stored;  // the rotation last written; none: the clip's head shows
  kovo_sim::body::head::Head head;
  std::uint64_t last_tick = 0;
  std::uint16_t serial = 0;
};

// The turns by player index. Entering Playing starts a fresh list, so a new match neither shows
// the old heads for a frame nor misses a first look whose serial happens to match the old one.
struct Turns {
  std::vector<Turn> turns;
};

// The entity's transform in world space from local transforms alone: its own, then each parent's
// in front, at most 64 in all. None when the entity or an ancestor reached has no local transform.
[[nodiscard]] std::optional<glm::mat4> world_of(const engine::World& world, engine::Entity entity);

// The system.
void turn_heads(engine::World& world);
// Run on entering Playing.
void reset_turns(engine::World& world);

}  // namespace kovo_game::head_turn

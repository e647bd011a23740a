// The ball's sparks: while the side in possession has a full special-move meter the ball sheds
// small blue-white sparks, and during a special move bright white ones. A fixed pool of 30
// sparks is driven in effect ticks of 1/60 s turned from frame time; each spark lives 15 ticks,
// shrinks as it flies and blinks off for one tick now and then. The draws come from the ball
// effects' own random generator, in a fixed order.
//
// Positions are feet in the match scene's world frame; spark velocities feet per effect tick.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace kovo_sim {
class World;
}

namespace kovo_game::ballfx {

inline constexpr std::size_t kSparks = 30;
inline constexpr std::uint32_t kMaxTicks = 4;
inline constexpr std::uint32_t kSeed = 0x5EED0C0C;
// The sparks' colours by effect level (1 a full meter, 2 a special move), linear RGBA.
inline constexpr glm::vec4 kLevel1Colour{1.0625f, 1.25f, 1.484375f, 1.0f};
inline constexpr glm::vec4 kLevel2Colour{1.9921875f, 1.9921875f, 1.9921875f, 1.0f};

struct BallFx {
  std::optional<glm::vec3> last_ball;  // at the previous effect tick
  float accumulator = 0.0f;            // seconds not yet turned into ticks
  std::uint32_t rng = 0;
};

struct Spark {
  std::uint32_t life = 0;     // ticks left; 0: free
  std::uint32_t twinkle = 0;  // countdown to the next one-tick blink
  float size = 0.0f;
  glm::vec3 velocity{0.0f};
};

// The frame's effect ticks: whole 1/60 s of the accumulator, counting at most `kMaxTicks`. A
// stalled frame's time past some seconds goes at once, and a negative or non-finite frame time
// counts nothing.
[[nodiscard]] std::uint32_t ticks(BallFx& fx, float dt);

// 0 no new sparks (and always during an instant replay), 1 the side in possession has a full
// meter, 2 a special move is staged, pending, or shot.
[[nodiscard]] std::uint8_t level(const kovo_sim::World& world, bool replay);

// One spark as a tick sees it: its record and its entity's place.
struct SparkSlot {
  Spark spark;
  glm::vec3 translation{0.0f};
  float scale = 0.0f;
  bool shown = false;
  std::optional<glm::vec4> new_colour;  // set when the spark started in this tick
};

// The ball's move in one tick.
struct Motion {
  glm::vec3 d{0.0f};              // since the last tick
  std::optional<glm::vec3> unit;  // its direction, when it has one
};
// Takes the ball at `ball` for this tick: its move since the last one, then remembers it.
[[nodiscard]] Motion move(BallFx& fx, glm::vec3 ball);

// One tick of the pool: flying sparks fly, and up to `quota` free ones start at the ball in
// `colour`.
void tick_sparks(BallFx& fx, std::span<SparkSlot> sparks, glm::vec3 ball, const Motion& motion,
                 std::uint32_t quota, glm::vec4 colour);

}  // namespace kovo_game::ballfx

// The ball's sparks and ribbons: while the side in possession has a full special-move meter the ball sheds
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
#include <utility>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/ecs/ecs.hpp"

#include <glm/vec2.hpp>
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

// --- The ball's ribbons ---------------------------------------------------------------------
// The pass trail (an upright band through the ball's last positions while a kick, trick or glass
// pass flies, or a pass to a receiver in the air) and the special-move streamer (a band facing
// the camera that widens, wiggles and fades along the ball's path, its texture scrolling).

// Ball positions, newest first, at most 12.
struct Trail {
  std::vector<glm::vec3> points;
};
// Ball positions with the unit direction of the ball's move in that tick, newest first, at most
// 40; `phase` scrolls the texture, in [0, 1).
struct Streamer {
  std::vector<std::pair<glm::vec3, glm::vec3>> points;
  float phase = 0.0f;
};

// The trail's colour, linear, before its per-vertex alpha.
inline constexpr glm::vec3 kTrailColour{0.39215687f, 0.6627451f, 0.9607843f};

// A ribbon's lists: two vertices a point, the edge with v = 0 first, consecutive points joined
// by two triangles.
struct Band {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec4> colours;
  std::vector<std::uint32_t> indices;
};
// The mesh of a band; an empty band gives one degenerate triangle, so the mesh is never empty.
[[nodiscard]] engine::Mesh strip(Band band);
// The streamer's band seen from `eye`: it ends at the first point 6.25 ft of path from the ball.
[[nodiscard]] engine::Mesh streamer(const std::vector<std::pair<glm::vec3, glm::vec3>>& points, glm::vec3 eye,
                                    float phase);
// The trail's band: 0.9375 ft high, from alpha 0.78125 at the newest point to nothing at the
// oldest.
[[nodiscard]] engine::Mesh trail_band(const std::vector<glm::vec3>& points);

// Whether a fancy pass flies: outside replays, a pass in flight whose passer threw a kick, trick
// or glass pass, or whose receiver is in the air.
[[nodiscard]] bool fancy_pass(const kovo_sim::World& world, const std::vector<std::uint8_t>& pass_styles,
                              bool replay);
// One tick's recording: the streamer takes the ball when it moved and scrolls; the trail takes
// it while a fancy pass flies and is emptied otherwise.
void record(Streamer& streamer, glm::vec3 ball, const Motion& motion);
void record(Trail& trail, glm::vec3 ball, bool fancy);

// --- The systems --------------------------------------------------------------------------------
// `spawn` on entering Playing with the effects on: the generator reseeded, 30 hidden sparks, the
// streamer and the trail. `step` every frame after the ball's sync, while Playing, not paused and
// with the effects on: the frame's ticks of sparks and recording, then the ribbons' meshes.
void spawn(engine::World& world);
void step(engine::World& world);

struct BallFxPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::ballfx

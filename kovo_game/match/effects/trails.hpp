// Bone trails: while a team builds a combo, the limbs of its players who dunk, lay up, steal,
// jump or do tricks leave short coloured ribbons in the air, white through yellow and orange to
// red as the combo grows, and a kick, trick or glass pass leaves blue ones. Each player has four
// ribbons, one per limb, each a band between two bones of the figure's skeleton, sampled at a
// fixed 60 Hz from the posed figures: at most 12 samples, fading toward the old end, shrinking
// away sample by sample when the condition ends.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace kovo_sim {
class World;
}

namespace kovo_game::trails {

using Colour = std::array<float, 4>;  // red, green, blue, alpha on the 0..255 scale

// The limb slots' bones in the standard 22-bone skeleton: lower arms and hands, lower legs and
// feet.
inline constexpr std::array<std::pair<std::size_t, std::size_t>, 4> kLimbs = {
    {{14, 15}, {18, 19}, {2, 3}, {6, 7}}};
inline constexpr std::size_t kSamples = 12;
inline constexpr Colour kPassColour{100, 169, 220, 245};
// The colour of a combo chain `depth` plays deep (1 and more).
[[nodiscard]] Colour combo_colour(std::uint32_t depth);

struct Ribbon {
  std::deque<std::pair<glm::vec3, glm::vec3>> samples;  // the two bones' positions, newest first
  std::size_t player = 0;
  std::size_t slot = 0;
  Colour colour{255, 255, 255, 100};
};

// Real time not yet turned into 1/60 s steps.
struct Clock {
  float carry = 0.0f;
};
// The frame's steps: every whole 1/60 s of `carry` plus `dt`, counting at most `kSamples`. A
// longer frame uses the rest of its time up at once (a stalled frame would otherwise count for
// ever), and a negative or non-finite frame time counts nothing.
[[nodiscard]] std::uint32_t steps(Clock& clock, float dt);

// The colour player `player` samples in this step, none when he takes no samples. `pass_styles`
// holds each player's last pass style; `replay` is whether an instant replay shows.
[[nodiscard]] std::optional<Colour> sample_colour(const kovo_sim::World& world, std::size_t player,
                                                  const std::vector<std::uint8_t>& pass_styles, bool replay);

// `s` times: the pair at the front, the oldest beyond 12 dropped; or, with no pair, the oldest
// dropped while any are left.
void sample(Ribbon& ribbon, std::optional<std::pair<glm::vec3, glm::vec3>> pair, std::uint32_t s);

// The band's vertices (two a sample, newest first), their colours and its triangles.
struct Band {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec4> colours;
  std::vector<std::uint32_t> indices;
};
[[nodiscard]] Band band(const Ribbon& ribbon);

// The systems: `spawn_ribbons` on entering Playing with the effects on; `sweep` every frame while
// Playing, not paused and with the effects on.
void spawn_ribbons(engine::World& world);
void sweep(engine::World& world);

struct TrailsPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::trails

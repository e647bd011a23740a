// Floor contacts: a player's foot coming down to the floor, heard through the match's sound
// effects and answered by the crowd.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kovo_game/sound/sfx.hpp"
#include "kovo_render/court/crowd.hpp"

#include <glm/glm.hpp>

namespace kovo_sim {
class World;
}

namespace kovo_game::sfx {

struct Contact {
  bool present = false;
  float height = 0.0f;
  friend bool operator==(const Contact&, const Contact&) = default;
};
// The contact bone heights of the tick in `tick`.
struct FloorContacts {
  bool valid = false;
  std::uint64_t tick = 0;
  std::vector<Contact> contacts;  // one per world player
};
// The bone whose height tells a floor contact: position 10 of a player model's rig (a rig of fewer
// bones has none).
inline constexpr std::size_t kContactBone = 10;
// One player model: its world player index and its contact bone's height, when it has one.
struct ModelBone {
  std::size_t player = 0;
  std::optional<float> height;
};
struct ContactView {
  const kovo_sim::World& world;
  bool active = true;                 // no replay, no replay-tape step, no pause, no intro, no staged move
  const glm::mat4* camera = nullptr;  // none unless exactly one sideline camera exists
  std::span<const ModelBone> models;  // in the engine's query order
  std::vector<kovo_render::crowd::Reaction>* crowd = nullptr;  // none without the crowd's reactions
};
// Once per frame: a contact bone that comes down to 1.5 ft or below from above it plays a landing
// knock by the drop, the flourish and the player's exertion sound, and asks the crowd to react.
void floor_contacts(Effects& fx, FloorContacts& state, const ContactView& view);

// The crowd's reaction to a contact: by how near the leading side is to the target.
[[nodiscard]] float contact_intensity(const kovo_sim::World& world);

}  // namespace kovo_game::sfx

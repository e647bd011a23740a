// The match view's markers: the camera entity and the player entities that the view, the sound and
// the controls find by.
#pragma once

#include <cstddef>

namespace kovo_game::view {

// Marks the match camera entity: its local transform and its camera give each person's yaw word
// and off-screen bits.
struct SidelineCamera {};
// Marks the scene entity that shows World player `index`.
struct SimPlayer {
  std::size_t index = 0;
};

}  // namespace kovo_game::view

// The match view's markers; the console's own arctangent that the camera yaw goes through is in
// view/console_math.hpp.
#pragma once

#include <cstddef>

#include "kovo_game/match/view/console_math.hpp"

namespace kovo_game::view {

// Marks the match camera entity: its local transform and its camera give each person's yaw word
// and off-screen bits.
struct SidelineCamera {};
// Marks the scene entity that shows World player `index`.
struct SimPlayer {
  std::size_t index = 0;
};

}  // namespace kovo_game::view

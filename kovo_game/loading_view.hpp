// The pictures of the loading view, cut from the front end's common sheets at start-up.
#pragma once

#include <vector>

#include "kovo_game/look/look.hpp"

namespace kovo_game::loading_view {

// Whether loads wait as the console's did (an engine resource): set unless the run starts
// straight into a match.
struct Waits {
  bool wait = true;
};

// The spinner's frames (`sheet3`), the dial dot not yet reached (`common0_t1_f6`) and the one
// reached (`common0_t1_f5`).
struct LoadingArt {
  std::vector<look::Picture> sheet3;  // frame 0 of every picture of sheet 3 that has one
  look::Picture common0_t1_f6;        // sheet 0, picture 1, frame 6
  look::Picture common0_t1_f5;        // sheet 0, picture 1, frame 5
};

}  // namespace kovo_game::loading_view

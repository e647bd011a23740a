// The pictures of the lessons menu, cut from the front end's common sheets at start-up.
#pragma once

#include "kovo_game/look/look.hpp"

namespace kovo_game::school_menu {

struct SchoolArt {
  look::Picture common0_t6_f4;  // sheet 0, picture 6, frame 4
  look::Picture common0_t6_f5;  // sheet 0, picture 6, frame 5
};

}  // namespace kovo_game::school_menu

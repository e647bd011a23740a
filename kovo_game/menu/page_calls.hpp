// What the career and My Team pages ask of the actions over resources they are not handed: the
// match starts of a city event and the keeping of the options.
//
// Navigation fills one PageCalls each frame with calls over the resources it holds and hands it
// to the page functions, so a page action stays a plain function over what it is given. A call
// left empty is skipped (a page that needs its answer treats it as none or false).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kovo_game/controls.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::menu {

struct PageCalls {
  // The match starts, which work on the set-up and the run's dice.
  std::function<void(std::uint64_t event, controls::Device)> start_event;  // prepares a city event
  std::function<void(std::uint8_t kind)> begin_story_players;              // 1 league match, 2 city event
  // The options page: the PC settings are kept (compared, and saved when changed).
  std::function<void()> keep_options;
};

}  // namespace kovo_game::menu

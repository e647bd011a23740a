// What the career and My Team pages ask of the actions over resources they are not handed: the
// match starts of a city event, the created-team model and the keeping of the options.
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
  // The created-team model.
  std::function<void()> team_presets;  // refreshes the city and name choices of the edited team
  std::function<kovo_sim::career::story::CreatedTeam()> new_team;     // "New York" "Ballers"
  std::function<std::vector<std::uint16_t>()> team_pool;              // everyone a roster slot offers
  std::function<void(std::uint64_t row, int direction)> team_adjust;  // steps a TeamEditor row
  std::function<void(std::uint16_t player)> team_pick;                // into the remembered slot
  std::function<std::optional<std::string>()> team_commit;            // a refusal, or none when stored
};

}  // namespace kovo_game::menu

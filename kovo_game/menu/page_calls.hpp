// What the career and My Team pages ask of the page actions that live beside them: the match
// starts and the created-player editor's openers and the options page.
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
  // The created-player editor.
  std::function<std::optional<std::uint64_t>()> career_star_slot;  // a free identity for a new career
  std::function<void()> edit_star;                                 // the running career's star
  std::function<void(std::uint64_t identity)> open_baller;         // BallerEditor for a created baller
  std::function<void(bool commit_on_leave)> open_moves;            // EditMoves over the editor
  // The match starts.
  std::function<void(std::uint64_t slot, bool female)> start_wizard;       // BallerWizard, a fresh baller
  std::function<void(std::uint64_t premade)> show_premade;                 // the premade as edited baller
  std::function<void(std::uint64_t event, controls::Device)> start_event;  // prepares a city event
  std::function<void(std::uint8_t kind)> begin_story_players;              // 1 league match, 2 city event
  std::function<bool(std::uint64_t event)> tournament_over;
  std::function<void()> leave_bracket;
  std::function<void(std::uint64_t side)> push_choose_team;
  // The options page: the PC settings are kept (compared, and saved when changed).
  std::function<void()> keep_options;
};

}  // namespace kovo_game::menu

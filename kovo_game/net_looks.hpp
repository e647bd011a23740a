// What an online match takes from its peers in place of this machine's own: the created players
// the match plays with, each side's names as received, and the match's cheat words.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kovo_game/setup.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::net_looks {

struct NetLooks {
  std::vector<kovo_sim::career::story::CreatedBaller> players;
  setup::OnlineSides sides;  // (city, nickname), home first
  std::array<std::uint32_t, 35> cheats{};
};

}  // namespace kovo_game::net_looks

// League challenge rules the save shares with the league operations.
#include "kovo_sim/career/story.hpp"

namespace kovo_sim::career::story {

bool is_league_roster(std::span<const std::uint16_t> ids) {
  return ids.size() == 3 && ids[0] != ids[1] && ids[0] != ids[2] && ids[1] != ids[2];
}

}  // namespace kovo_sim::career::story

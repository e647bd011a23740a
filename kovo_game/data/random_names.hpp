// The random names of the created-player screens: the three lists `ballers::Names` reads from the
// disc and the name typing offers.
#pragma once

#include <string>
#include <vector>

namespace kovo_game::typing {

// The random names of the created-player screens.
struct RandomNames {
  std::vector<std::string> first;
  std::vector<std::string> first_female;
  std::vector<std::string> last;
};

}  // namespace kovo_game::typing

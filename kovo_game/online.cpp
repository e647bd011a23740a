/*
 * Supplies the default online arguments, naming the player from the first non-empty, valid UTF-8
 * value of USERNAME or USER, and reports whether a world holds the Online resource.
 */
#include "kovo_game/online.hpp"

#include <cstdlib>

#include "base/text.hpp"

namespace kovo_game::online {

OnlineArgs OnlineArgs::make() {
  OnlineArgs args;
  args.name = "Player";
  for (const char* variable : {"USERNAME", "USER"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0' && kovo_base::utf8_valid(value)) {
      args.name = value;
      break;
    }
  }
  return args;
}

bool is_online(const engine::World& world) { return world.has_resource<Online>(); }

}  // namespace kovo_game::online

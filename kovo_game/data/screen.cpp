/*
 * Maps each screen to a fixed name through a switch without a default; a value outside the
 * enumerators ends up as "Boot".
 */
#include "kovo_game/data/screen.hpp"

namespace kovo_game {

std::string_view debug_name(Screen screen) {
  switch (screen) {
    case Screen::Boot:
      return "Boot";
    case Screen::Menu:
      return "Menu";
    case Screen::Loading:
      return "Loading";
    case Screen::Lobby:
      return "Lobby";
    case Screen::Playing:
      return "Playing";
    case Screen::Returning:
      return "Returning";
  }
  return "Boot";
}

}  // namespace kovo_game

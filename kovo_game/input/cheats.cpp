#include "kovo_game/input/cheats.hpp"

namespace kovo_game::cheats {

std::pair<bool, std::uint8_t> EntryState::handle_action(std::uint8_t gate, Action action, Button button) {
  switch (action) {
    case Action::L1Down:
      *this = EntryState{};
      active = 1;
      return {false, kNothing};  // the menus may use the shoulder too
    case Action::L1Up:
      *this = EntryState{};
      return {true, kNothing};
    case Action::Face:
      break;
  }
  if (gate == 1 || active == 0) return {false, kNothing};
  const std::uint8_t total_before = total;
  code = code << 8 | static_cast<std::uint8_t>(button);
  ++count;
  ++total;
  if (count < 4) return {true, kNothing};
  count = 3;  // the window stays at the last four presses
  for (const Cheat& cheat : CHEATS) {
    if (cheat.code == code) {
      code = 0;
      count = 0;
      total = 0;  // still armed: another cheat may follow while L1 is held
      return {true, cheat.number};
    }
  }
  if (total_before == 3) {
    total = 0;
    return {true, kInvalid};
  }
  return {true, kNothing};
}

}  // namespace kovo_game::cheats

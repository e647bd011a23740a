// Cheat entry: hold the left shoulder (L1, or Q) and press four face buttons.
//
// Each device keeps its own EntryState; the menus feed it the device's L1 changes and its
// face-button presses and act on the outcome (NOTHING, INVALID, or a cheat number 0..16). A code
// is the last four presses, one byte each with one of the Button bits set, the first press in
// the highest byte. The codes and what each cheat switches are in data/cheats.hpp.
#pragma once

#include <cstdint>
#include <utility>

#include "kovo_game/data/cheats.hpp"

namespace kovo_game::cheats {

inline constexpr std::uint8_t kNothing = 0xFE;
inline constexpr std::uint8_t kInvalid = 0xFF;

struct EntryState {
  enum class Action : std::uint8_t { L1Down, L1Up, Face };
  std::uint32_t code = 0;   // the last presses, newest in the lowest byte
  std::uint8_t count = 0;   // presses held in `code`, at most 3 after a full window
  std::uint8_t total = 0;   // presses since the last reset or wrong-code report
  std::uint8_t active = 0;  // L1 held

  // `gate` 1 (from the menus) refuses face buttons. Gives (taken, outcome).
  std::pair<bool, std::uint8_t> handle_action(std::uint8_t gate, Action action,
                                              Button button = Button::Circle);
  friend bool operator==(const EntryState&, const EntryState&) = default;
};

}  // namespace kovo_game::cheats

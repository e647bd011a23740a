/*
 * Holds the cheat table and turns a cheat number into its effect on the settings words or its
 * shown name. A code packs four button bytes with the first press in the highest byte, and
 * button_sequence undoes that packing. Settings collects what the cheats write and can be
 * flattened to bytes in an order that does not depend on the host.
 */
#include "kovo_game/data/cheats.hpp"

#include <string_view>

namespace kovo_game::cheats {

namespace {

// TTSX packs as 0x04040208. Letters other than C, S and T count as Cross.
constexpr std::uint32_t code(char a, char b, char c, char d) {
  auto byte = [](char k) -> std::uint32_t {
    switch (k) {
      case 'C':
        return 1;
      case 'S':
        return 2;
      case 'T':
        return 4;
      default:
        return 8;  // X
    }
  };
  return byte(a) << 24 | byte(b) << 16 | byte(c) << 8 | byte(d);
}

// Indexed by cheat number, so the order must match the numbers in CHEATS. Cheat 16 has no entry
// because name_of builds its name from the player table.
constexpr std::array<std::string_view, 16> kNames = {"Kovo Kids",
                                                     "No Counters",
                                                     "BV2 Trails Always On",
                                                     "All Quicks",
                                                     "Unlimited Turbo",
                                                     "Easy 2 Pointers",
                                                     "Hard 2 Pointers",
                                                     "Big Heads",
                                                     "Women's Ball",
                                                     "Alternate Ball",
                                                     "No Hud",
                                                     "Explosive Rims",
                                                     "Unlock Courts",
                                                     "Unlock Kovo Legends",
                                                     "Unlock Legends",
                                                     "Unlock Jerseys"};

}  // namespace

const std::array<Cheat, 17> CHEATS = {{
    {code('T', 'T', 'S', 'X'), 0},
    {code('X', 'S', 'X', 'S'), 1},
    {code('C', 'T', 'C', 'T'), 2},
    {code('S', 'S', 'C', 'C'), 3},
    {code('T', 'X', 'T', 'X'), 4},
    {code('C', 'C', 'S', 'T'), 5},
    {code('C', 'C', 'T', 'S'), 6},
    {code('T', 'T', 'T', 'C'), 7},
    {code('X', 'C', 'S', 'T'), 8},
    {code('S', 'T', 'X', 'C'), 9},
    {code('X', 'X', 'T', 'T'), 10},
    {code('C', 'X', 'C', 'X'), 11},
    {code('S', 'C', 'S', 'C'), 12},
    {code('T', 'S', 'C', 'X'), 13},
    {code('X', 'T', 'S', 'C'), 14},
    {code('S', 'X', 'T', 'C'), 15},
    {code('C', 'S', 'T', 'X'), 16},
}};

// Shifts bind tighter than the mask, so each byte is moved down first and then cut out: 0x01010204
// gives Circle, Circle, Square, Triangle.
std::array<Button, 4> Cheat::button_sequence(std::uint32_t code) {
  return {static_cast<Button>(code >> 24 & 0xFF), static_cast<Button>(code >> 16 & 0xFF),
          static_cast<Button>(code >> 8 & 0xFF), static_cast<Button>(code & 0xFF)};
}

// Words are only set here, never cleared, so for cheats that share a word the last one wins: 5 and
// 6 both write word 19.
void Settings::switch_on(std::uint8_t number) {
  switch (number) {
    case 0:
      words[12] = 1;
      break;
    case 1:
      words[30] = 1;
      break;
    case 2:
      words[6] = 1;
      break;
    case 3:
      words[16] = 2;
      break;
    case 4:
      words[27] = 1;
      break;
    case 5:
      words[19] = 2;
      break;
    case 6:
      words[19] = 1;
      break;
    case 7:
      words[13] = 2;
      break;
    case 8:
      // The only cheat that writes two words. Cheat 9 after it changes word 4 from 3 to 2 but
      // leaves word 0 at 1.
      words[0] = 1;
      words[4] = 3;
      break;
    case 9:
      words[4] = 2;
      break;
    case 10:
      words[10] = 1;
      break;
    case 11:
      words[5] = 1;
      break;
    default:
      break;  // unlocks
  }
}

std::vector<std::uint8_t> Settings::to_bytes() const {
  std::vector<std::uint8_t> out;
  out.reserve(words.size() * 4);
  for (std::uint32_t w : words) {
    // Low byte first: a word of 2 becomes 2, 0, 0, 0.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
  }
  return out;
}

std::string name_of(std::uint8_t number, std::span<const kovo_assets::db::Player> players) {
  if (number < kNames.size()) return std::string(kNames[number]);
  // Numbers above 16 have no name and give an empty string.
  if (number != 16) return {};
  if (kSecretLegend < players.size()) return "Unlock " + players[kSecretLegend].name();
  return "Unlock Secret Legend";
}

}  // namespace kovo_game::cheats

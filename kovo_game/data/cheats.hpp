// The cheats: their codes, their names, and the words cheats write that other parts of the client
// read. Cheats 0..11 switch Settings words; 12..16 unlock content. The pad gesture that enters a
// code is input/cheats.hpp.
//
//   number  name                     code (C Circle, S Square, T Triangle, X Cross; first first)
//   0       Kovo Kids                TTSX      9   Alternate Ball     STXC
//   1       No Counters              XSXS      10  No Hud             XXTT
//   2       BV2 Trails Always On     CTCT      11  Explosive Rims     CXCX
//   3       All Quicks               SSCC      12  Unlock Courts      SCSC
//   4       Unlimited Turbo          TXTX      13  Unlock Kovo Legends TSCX
//   5       Easy 2 Pointers          CCST      14  Unlock Legends     XTSC
//   6       Hard 2 Pointers          CCTS      15  Unlock Jerseys     SXTC
//   7       Big Heads                TTTC      16  Unlock <legend>    CSTX
//   8       Women's Ball             XCST
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/db/records.hpp"

namespace kovo_game::cheats {

enum class Button : std::uint8_t { Circle = 1, Square = 2, Triangle = 4, Cross = 8 };

struct Cheat {
  std::uint32_t code = 0;
  std::uint8_t number = 0;
  // The code's four buttons in press order.
  [[nodiscard]] static std::array<Button, 4> button_sequence(std::uint32_t code);
};
extern const std::array<Cheat, 17> CHEATS;

// The words cheats write (35 of them, zero by default); other parts of the client read them.
struct Settings {
  std::array<std::uint32_t, 35> words{};
  // Writes the words of cheat `number`; unlock cheats write nothing.
  void switch_on(std::uint8_t number);
  // Every word as four little-endian bytes, in order: 140 bytes.
  [[nodiscard]] std::vector<std::uint8_t> to_bytes() const;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// The record number of the secret legend that cheat 16 unlocks.
inline constexpr std::size_t kSecretLegend = 167;
// The shown name of cheat `number`; cheat 16 names the secret legend from the player table
// ("Unlock Secret Legend" when the table has no such record).
[[nodiscard]] std::string name_of(std::uint8_t number, std::span<const kovo_assets::db::Player> players);

}  // namespace kovo_game::cheats

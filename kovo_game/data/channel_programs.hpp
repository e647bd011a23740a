// The compiled move-script programs the shown clips run: for every script address the
// simulation's move tables name, one playback program per channel kind, compiled once while the
// clip tables load at start and kept for the whole run.
//
//   kind  compile mode  scripts
//   0     0             every table's: jump shots, move rows 0..111, dives, tip jumps, passes,
//                       catches, rebound jumps
//   1     1             the jump shots whose second timing byte (`check`) is not 0
//   2     2             move rows 0..100
//   3     3             the rebound jumps
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/motion/playback.hpp"

namespace kovo_game::channel {

namespace playback = kovo_assets::playback;

// The executable's three tip-jump scripts (the dives' are the simulation's held::kDiveScripts).
inline constexpr std::array<std::uint32_t, 3> kTipJumpScripts{0x457A7B, 0x457A12, 0x457AE4};

// The script addresses the programs are compiled for, each list in its table's row order.
struct ScriptTables {
  struct Shot {
    std::uint32_t script = 0;
    std::uint8_t check = 0;  // the row's second timing byte
  };
  std::vector<Shot> jump_shots;
  std::vector<std::uint32_t> moves;  // move rows 0..111
  std::vector<std::uint32_t> dives;
  std::vector<std::uint32_t> tip_jumps;
  std::vector<std::uint32_t> passes;
  std::vector<std::uint32_t> catches;
  std::vector<std::uint32_t> rebound_jumps;

  // The simulation's tables. Its rebound-jump table carries no script addresses, so that list is
  // empty and kind 3 stays empty.
  [[nodiscard]] static ScriptTables simulation();
};

// Compiles the script at an address in a mode (0..3).
using Compiler =
    std::function<kovo_assets::Result<playback::Program>(std::uint32_t address, std::uint8_t mode)>;

struct Programs {
  // By kind 0..3, each ordered by script address.
  std::array<std::map<std::uint32_t, playback::Program>, 4> kinds;

  // Compiles the simulation's scripts from the whole disc executable ("/SKPX_408.73"). The first
  // script that does not compile fails the whole set with its error, unchanged.
  [[nodiscard]] static kovo_assets::Result<Programs> compile(kovo_assets::bytes::Bytes executable);
  // The same over any tables and compiler.
  [[nodiscard]] static kovo_assets::Result<Programs> compile(const ScriptTables& tables,
                                                             const Compiler& compiler);

  // The program of a kind for a script, none (null) when it has none.
  [[nodiscard]] const playback::Program* find(std::size_t kind, std::uint32_t script) const;
};

}  // namespace kovo_game::channel

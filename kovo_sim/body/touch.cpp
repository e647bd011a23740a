/*
 * Tells whether a pass is taken as a bone catch: with step tables present, a catch row inside the
 * table suffices, otherwise the receiver must be leaping.
 */
#include "kovo_sim/body/touch.hpp"

#include "kovo_sim/ball/ball.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/timing.hpp"

namespace kovo_sim::body::touch {

bool bone_catch(const steps::StepTables* tables, std::span<const player::Player> players,
                const ball::PassFlight& pass) {
  if (tables == nullptr) return false;
  if (pass.catch_row < timing::kCatchRowCount) return true;
  if (pass.receiver >= players.size()) return false;
  return leap::leaping(*tables, players[pass.receiver].action);
}

}  // namespace kovo_sim::body::touch

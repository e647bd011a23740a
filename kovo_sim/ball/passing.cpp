/*
 * Gives each pass style its text name and decides whether a flying pass can be caught by hand.
 */
#include "kovo_sim/ball/passing.hpp"

#include "kovo_sim/ball/ball.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/timing.hpp"

namespace kovo_sim::ball::passing {

std::string_view name(PassStyle style) {
  switch (style) {
    case PassStyle::Normal:
      return "Normal";
    case PassStyle::GiveAndGo:
      return "GiveAndGo";
    case PassStyle::Kick:
      return "Kick";
    case PassStyle::Zarozo:
      return "Zarozo";
    case PassStyle::Glass:
      return "Glass";
    case PassStyle::Oop:
      return "Oop";
  }
  // Reached only by a value outside the six styles, such as one cast from a stray byte.
  return "?";
}

bool bone_catch(const body::steps::StepTables* tables, std::span<const body::player::Player> players,
                const PassFlight& pass) {
  if (tables == nullptr) return false;
  // A catch row settles it before the receiver is looked up, so the index may be out of range
  // here.
  if (pass.catch_row < body::timing::kCatchRowCount) return true;
  if (pass.receiver >= players.size()) return false;
  return body::leap::leaping(*tables, players[pass.receiver].action);
}

}  // namespace kovo_sim::ball::passing

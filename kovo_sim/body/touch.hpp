// Scooping up a loose ball (its rules are built on this record), and whether a flying pass can be
// caught by hand.
#pragma once

#include <cstdint>
#include <span>

#include "kovo_sim/body/clip_ref.hpp"
#include "kovo_sim/body/trick.hpp"

namespace kovo_sim::ball {
struct PassFlight;
}
namespace kovo_sim::body::player {
struct Player;
}
namespace kovo_sim::body::steps {
class StepTables;
}

namespace kovo_sim::body::touch {

struct Scooping {
  body::trick::Run run;
  ClipRef from;
  std::int32_t facing = 0;  // target facing in 1024ths of a turn
  bool operator==(const Scooping&) const = default;
};

// Whether a flying pass can be caught by hand: never without step tables (a world without its
// disc data); always with a catch row (0..38); otherwise only by a receiver who is in the leap of
// a leaping dunk.
[[nodiscard]] bool bone_catch(const steps::StepTables* tables, std::span<const player::Player> players,
                              const ball::PassFlight& pass);

}  // namespace kovo_sim::body::touch

// Pass styles, the aim of a pass and whether a flying pass can be caught by hand. The pass code
// itself (press, launch, flight, reception) is built on top of these.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kovo_sim::ball {
struct PassFlight;
}
namespace kovo_sim::body::player {
struct Player;
}
namespace kovo_sim::body::steps {
class StepTables;
}

namespace kovo_sim::ball::passing {

// The style of a thrown pass, one byte; the codes are the console's.
enum class PassStyle : std::uint8_t { Normal = 0, GiveAndGo = 1, Kick = 2, Zarozo = 3, Glass = 4, Oop = 5 };

[[nodiscard]] std::string_view name(PassStyle style);

// Where a pass is aimed: the aim point (feet), the receiver's running time to it (ticks), and
// whether the pass must lead a running receiver.
struct PassAim {
  float x = 0.0f;
  float z = 0.0f;
  float ticks = 0.0f;
  bool lead = false;
  bool operator==(const PassAim&) const = default;
};

// Whether a flying pass can be caught by hand: never without step tables (a world without its
// disc data); always with a catch row (0..38); otherwise only by a receiver who is in the leap of
// a leaping dunk.
[[nodiscard]] bool bone_catch(const body::steps::StepTables* tables,
                              std::span<const body::player::Player> players, const PassFlight& pass);

}  // namespace kovo_sim::ball::passing

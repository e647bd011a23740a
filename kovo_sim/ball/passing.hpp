// Pass styles and the aim of a pass. The pass code itself (press, launch, flight, reception) is
// built on top of these.
#pragma once

#include <cstdint>
#include <string_view>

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

}  // namespace kovo_sim::ball::passing

// Pass styles. The pass code itself (press, launch, flight, reception) is built on top of these.
#pragma once

#include <cstdint>
#include <string_view>

namespace kovo_sim::ball::passing {

// The style of a thrown pass, one byte; the codes are the console's.
enum class PassStyle : std::uint8_t { Normal = 0, GiveAndGo = 1, Kick = 2, Zarozo = 3, Glass = 4, Oop = 5 };

[[nodiscard]] std::string_view name(PassStyle style);

}  // namespace kovo_sim::ball::passing

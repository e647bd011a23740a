// A computer player's virtual pad: native pad button bits, a stick as heading and deflection, and
// the target of an aimed press; and the steering memory behind the stick. Members in stored order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>

#include "kovo_sim/ai/words.hpp"
#include "kovo_sim/core/input.hpp"

namespace kovo_sim::ai {
struct Ctx;
}

namespace kovo_sim::ai::pad {

// Stick magnitudes of the speed classes 0..3.
inline constexpr std::array<std::int32_t, 4> kSpeeds{0, 38, 58, 64};

struct Pad {
  std::uint32_t buttons = 0;
  std::uint32_t angle = 0;     // 1024ths of a turn
  std::int32_t magnitude = 0;  // 0..64; 0 or less is a centred stick
  std::int32_t aim_at = 0;     // the target of an aimed press, -1 none
  static constexpr auto words() {
    return std::tuple{&Pad::buttons, &Pad::angle, &Pad::magnitude, &Pad::aim_at};
  }
  bool operator==(const Pad&) const = default;
};

struct Motion {
  std::array<std::int32_t, 12> history{};  // the last twelve stick headings, newest first
  std::uint32_t speed = 0;                 // the speed class in force
  std::int64_t speed_since = 0;            // the tick the class was last lowered
  static constexpr auto words() { return std::tuple{&Motion::history, &Motion::speed, &Motion::speed_since}; }
  bool operator==(const Motion&) const = default;
};

// The player's input from his pad: the stick by `court::direction` of its heading scaled by its
// deflection, the native button bits as input buttons (the computer mark 0x8000 is the world's to
// add), and for an aimed pass a full stick toward the target.
[[nodiscard]] input::Input to_input(const Ctx& ctx, std::size_t p, const Pad& pad);

}  // namespace kovo_sim::ai::pad

namespace kovo_sim::ai {
// The neutral input of a computer seat outside the AI's run: nothing but the computer mark.
[[nodiscard]] input::Input input();
}  // namespace kovo_sim::ai

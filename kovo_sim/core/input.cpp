/*
 * Turns raw stick bytes and d-pad bits into an angle and a magnitude, and packs such a pair into
 * the two signed bytes of a stick word. person_words reads both devices through analog_words and
 * dpad_words and returns one Polar, whose fields are the arguments word_axes takes. The functions
 * keep no state between calls; only the two Input setters write anything, one word each.
 */
#include "kovo_sim/core/input.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/core/angle.hpp"

namespace kovo_sim::input {

namespace {

std::int32_t rounded_axis(float v) noexcept {
  return std::clamp(kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(v)), -127, 127);
}

}  // namespace

std::uint16_t word_axes(std::uint32_t angle, std::int32_t magnitude) noexcept {
  const float s = angle::sin1024(angle);
  const float c = angle::cos1024(angle);
  const std::int32_t m = std::clamp(magnitude, 0, 90);
  // 0.015625 is 1/64 and exact in binary, so 64 gives exactly 127. A magnitude of 90 gives about
  // 178.6, which rounded_axis cuts to 127 along an axis.
  const float scale = static_cast<float>(m * 127) * 0.015625f;
  const std::int32_t first = rounded_axis(-s * scale);
  const std::int32_t second = rounded_axis(-c * scale);
  // The masks keep a negative component inside its own byte: first = -127 becomes 0x81, where its
  // sign bits would otherwise fill the high byte.
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(first) & 0xFFu) |
                                    ((static_cast<std::uint32_t>(second) & 0xFFu) << 8));
}

StickBytes stick_bytes(std::uint16_t word) noexcept {
  return {static_cast<std::int8_t>(word & 0xFFu), static_cast<std::int8_t>(word >> 8)};
}

void Input::set_words(std::uint32_t angle, std::int32_t magnitude) noexcept {
  move_word = word_axes(angle, magnitude);
}

void Input::set_aim_words(std::uint32_t angle, std::int32_t magnitude) noexcept {
  aim_word = word_axes(angle, magnitude);
}

Polar analog_words(std::uint16_t packed) noexcept {
  // Without this test both bytes would read as -127, a full diagonal push.
  if (packed == 0) return {};
  const float x = static_cast<float>(packed & 0xFFu) - 127.0f;
  const float y = static_cast<float>(packed >> 8) - 127.0f;
  const float length = kovo_base::vec::planar_length(x, y);
  // The corner x = y = 128 has length about 181 and gives about 91, hence the cap at 64.
  const std::int32_t magnitude = kovo_base::sat_cast<std::int32_t>((length + 0.5f) * 64.0f / 127.0f);
  return {angle::console_steps_of_direction(x, y), static_cast<std::uint32_t>(std::min(magnitude, 64))};
}

Polar dpad_words(std::uint32_t bits) noexcept {
  const auto held = [bits](std::uint32_t b) { return (bits & b) != 0 ? 1.0f : 0.0f; };
  const float u = 64.0f * (held(dpad::kDown) - held(dpad::kUp));
  const float v = 64.0f * (held(dpad::kRight) - held(dpad::kLeft));
  const float magnitude = kovo_base::vec::planar_length(u, v);
  return {angle::console_steps_of_direction(v, u),
          static_cast<std::uint32_t>(kovo_base::sat_cast<std::int32_t>(magnitude))};
}

Polar person_words(std::uint32_t analog, std::uint32_t dpad, std::uint32_t camera_yaw) noexcept {
  const Polar stick = (analog & 1u) != 0 ? analog_words(static_cast<std::uint16_t>(analog >> 8)) : Polar{};
  const Polar pad = dpad_words(dpad);
  // A d-pad diagonal of 90 beats even a full stick at 64.
  const std::uint32_t a = stick.magnitude >= pad.magnitude ? stick.angle : pad.angle;
  return {(a + camera_yaw) & 0x3FFu, std::max(stick.magnitude, pad.magnitude)};
}

std::uint8_t pack_axis(float s) noexcept {
  // s = -1 gives -1, which the clamp lifts to 0; s = 1 gives 255.
  const float v = kovo_base::round_half_away(s * 128.0f + 127.0f);
  return static_cast<std::uint8_t>(
      kovo_base::sat_cast<std::int32_t>(kovo_base::clamp_number(v, 0.0f, 255.0f)));
}

std::uint8_t pack_vertical_axis(float s) noexcept {
  const float v = kovo_base::round_half_away(127.0f - s * 128.0f);
  return static_cast<std::uint8_t>(
      kovo_base::sat_cast<std::int32_t>(kovo_base::clamp_number(v, 0.0f, 255.0f)));
}

float native_sin_1024(std::uint32_t angle) noexcept { return angle::sin1024(angle); }

std::array<float, 2> native_velocity_step(std::uint32_t angle, float speed) noexcept {
  return {-speed * angle::sin1024(angle), -speed * angle::cos1024(angle)};
}

}  // namespace kovo_sim::input

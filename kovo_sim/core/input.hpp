// One player's input for one tick, and the integer angle arithmetic that turns a stick or d-pad
// into its words.
//
// Field            width  content
// move_word        u16    move stick: low byte first ground-plane component, high byte second,
//                         both signed 8-bit -127..127 (packing: word_axes), turned by the camera
// aim_word         u16    the second ("aim") stick, same packing
// buttons          u16    button bits (button:: below)
// yaw              u16    heading of the person's camera in 1024ths of a turn (0..1023)
// offscreen        u8     bit n set when match player n (0..7) is outside that person's view
//
// Angles are 1024ths of a turn, always reduced with 0x3FF; magnitudes are integers where 64 is a
// full push (90 a d-pad diagonal).
#pragma once

#include <array>
#include <cstdint>

namespace kovo_sim::input {

// Button bits of Input::buttons.
namespace button {
inline constexpr std::uint16_t kShoot = 0x0001;  // with turbo near the basket: dunk
inline constexpr std::uint16_t kPass = 0x0002;   // on defence: switch player
inline constexpr std::uint16_t kSteal = 0x0004;  // with the ball: trick move
inline constexpr std::uint16_t kBlock = 0x0008;  // block or rebound
inline constexpr std::uint16_t kTurbo1 = 0x0010;
inline constexpr std::uint16_t kTurbo2 = 0x0020;
inline constexpr std::uint16_t kTurbo3 = 0x0040;
inline constexpr std::uint16_t kTurbo4 = 0x0080;
inline constexpr std::uint16_t kTurbos = 0x00F0;      // the four turbo buttons; moves count them
inline constexpr std::uint16_t kKick = 0x0100;        // with pass: kick pass
inline constexpr std::uint16_t kStrategy = 0x0200;    // a person's pick or alley-oop call
inline constexpr std::uint16_t kPocket = 0x0400;      // pocket or cancel the special move
inline constexpr std::uint16_t kDive = 0x0800;        // made by the tick from a turbo double tap
inline constexpr std::uint16_t kAiStrategy = 0x1000;  // a computer player's strategy call
inline constexpr std::uint16_t kStand = 0x2000;       // a computer player's stand request
inline constexpr std::uint16_t kComputer = 0x8000;    // set on inputs the world's AI builds
}  // namespace button

// D-pad bits (the argument of dpad_words).
namespace dpad {
inline constexpr std::uint32_t kUp = 0x1;
inline constexpr std::uint32_t kDown = 0x2;
inline constexpr std::uint32_t kLeft = 0x4;
inline constexpr std::uint32_t kRight = 0x8;
}  // namespace dpad

// A direction and strength: angle 0..1023, magnitude 0..90.
struct Polar {
  std::uint32_t angle = 0;
  std::uint32_t magnitude = 0;
  friend bool operator==(const Polar&, const Polar&) = default;
};

// The two signed components of a stick word: first = low byte, second = high byte.
struct StickBytes {
  std::int8_t first = 0;
  std::int8_t second = 0;
  friend bool operator==(const StickBytes&, const StickBytes&) = default;
};

struct Input {
  std::uint16_t move_word = 0;
  std::uint16_t aim_word = 0;
  std::uint16_t buttons = 0;
  std::uint16_t yaw = 0;
  std::uint8_t offscreen = 0;

  // Writes the move stick word from word_axes(angle, magnitude).
  void set_words(std::uint32_t angle, std::int32_t magnitude) noexcept;
  // Writes the aim stick word the same way.
  void set_aim_words(std::uint32_t angle, std::int32_t magnitude) noexcept;

  [[nodiscard]] bool is_computer() const noexcept { return (buttons & button::kComputer) != 0; }

  friend bool operator==(const Input&, const Input&) = default;
};

// --- Stick words -------------------------------------------------------------------------------
// The stick word for a direction and strength. The magnitude is clamped to 0..90 (negative gives
// 0); scale = float(m x 127) x 0.015625, so 64 gives 127 and a d-pad diagonal reaches the corners;
// first = roundf(-sin1024(angle) x scale), second = roundf(-cos1024(angle) x scale), each clamped to
// -127..127; word = (first & 0xFF) | (second << 8).
[[nodiscard]] std::uint16_t word_axes(std::uint32_t angle, std::int32_t magnitude) noexcept;
// The two signed bytes of a stick word.
[[nodiscard]] StickBytes stick_bytes(std::uint16_t word) noexcept;

// --- From the pads to angle and magnitude ------------------------------------------------------
// A packed analog stick (low byte horizontal 0..255, right = 255; high byte vertical 0..255,
// up = 0; 127 = centre) to angle and magnitude 0..64. A packed value of 0 gives (0, 0).
[[nodiscard]] Polar analog_words(std::uint16_t packed) noexcept;
// D-pad bits (dpad:: above) to angle and magnitude 0, 64 or 90. Straight up gives 513 and straight
// left 769: negative headings truncate toward zero.
[[nodiscard]] Polar dpad_words(std::uint32_t bits) noexcept;
// A person's move stick: analog bit 0 says a stick is present, bits 8..23 hold its packed value.
// The stronger of stick and d-pad wins (a tie goes to the stick); the camera yaw is added to the
// angle modulo 1024.
[[nodiscard]] Polar person_words(std::uint32_t analog, std::uint32_t dpad, std::uint32_t camera_yaw) noexcept;

// The client's packing of one stick axis s in -1..1: roundf(s x 128 + 127) clamped to 0..255;
// vertical axes are packed as roundf(127 - s x 128). NaN packs as 0.
[[nodiscard]] std::uint8_t pack_axis(float s) noexcept;
[[nodiscard]] std::uint8_t pack_vertical_axis(float s) noexcept;

// --- Motion along a step angle -----------------------------------------------------------------
// sin1024(angle) (angle::sin1024).
[[nodiscard]] float native_sin_1024(std::uint32_t angle) noexcept;
// The planar step for a heading and a speed: (-speed x sin1024(angle), -speed x cos1024(angle)), the
// same convention as the stick words.
[[nodiscard]] std::array<float, 2> native_velocity_step(std::uint32_t angle, float speed) noexcept;

}  // namespace kovo_sim::input

#include "kovo_sim/core/input.hpp"

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "kovo_sim/core/angle.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::input {
void PrintTo(const Polar& p, std::ostream* os) { *os << "(" << p.angle << ", " << p.magnitude << ")"; }
void PrintTo(const StickBytes& b, std::ostream* os) {
  *os << "(" << int{b.first} << ", " << int{b.second} << ")";
}
}  // namespace kovo_sim::input

namespace input_test {
namespace {

using namespace kovo_sim::input;

struct DpadCase {
  const char* name;
  std::uint32_t bits;
  Polar want;
  friend void PrintTo(const DpadCase& c, std::ostream* os) { *os << c.name; }
};

class DpadWords : public testing::TestWithParam<DpadCase> {};

TEST_P(DpadWords, GivesAngleAndMagnitude) { EXPECT_EQ(dpad_words(GetParam().bits), GetParam().want); }

INSTANTIATE_TEST_SUITE_P(
    Directions, DpadWords,
    testing::Values(DpadCase{"None", 0, {0, 0}}, DpadCase{"Down", dpad::kDown, {0, 64}},
                    DpadCase{"Right", dpad::kRight, {256, 64}},
                    // Negative headings truncate toward zero: up and left are one step past the half
                    // and three-quarter turn.
                    DpadCase{"Up", dpad::kUp, {513, 64}}, DpadCase{"Left", dpad::kLeft, {769, 64}},
                    DpadCase{"DownRight", dpad::kDown | dpad::kRight, {128, 90}},
                    DpadCase{"UpRight", dpad::kUp | dpad::kRight, {384, 90}},
                    DpadCase{"UpLeft", dpad::kUp | dpad::kLeft, {641, 90}},
                    DpadCase{"DownLeft", dpad::kDown | dpad::kLeft, {897, 90}},
                    DpadCase{"OppositesCancel", dpad::kUp | dpad::kDown | dpad::kLeft | dpad::kRight, {0, 0}},
                    DpadCase{"UpDownRight", dpad::kUp | dpad::kDown | dpad::kRight, {256, 64}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnalogCase {
  const char* name;
  std::uint16_t packed;
  Polar want;
  friend void PrintTo(const AnalogCase& c, std::ostream* os) { *os << c.name; }
};

class AnalogWords : public testing::TestWithParam<AnalogCase> {};

TEST_P(AnalogWords, GivesAngleAndMagnitude) { EXPECT_EQ(analog_words(GetParam().packed), GetParam().want); }

INSTANTIATE_TEST_SUITE_P(
    Sticks, AnalogWords,
    testing::Values(AnalogCase{"Zero", 0x0000, {0, 0}}, AnalogCase{"Centred", 0x7F7F, {0, 0}},
                    AnalogCase{"FullDown", 0xFF7F, {0, 64}}, AnalogCase{"FullUp", 0x007F, {513, 64}},
                    AnalogCase{"FullRight", 0x7FFF, {256, 64}}, AnalogCase{"FullLeft", 0x7F00, {769, 64}},
                    // A corner is capped at a full push.
                    AnalogCase{"CornerCapped", 0xFFFF, {128, 64}},
                    // 63 to the right: (63.5 x 64) / 127 is exactly 32.
                    AnalogCase{"HalfRightExact", 0x7FBE, {256, 32}},
                    AnalogCase{"SlightlyRight", 0x7F80, {256, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnalogWords, MagnitudeNeverExceedsFullPushAndIsSymmetric) {
  for (std::uint32_t packed = 1; packed <= 0xFFFF; ++packed) {
    const Polar p = analog_words(static_cast<std::uint16_t>(packed));
    ASSERT_LE(p.magnitude, 64u) << packed;
    ASSERT_LE(p.angle, 1023u) << packed;
    // Mirroring left and right keeps the strength.
    const std::uint32_t x = packed & 0xFF, y = packed >> 8;
    if (x <= 254) {
      const std::uint32_t mirrored = (254 - x) | (y << 8);
      if (mirrored != 0) {
        ASSERT_EQ(analog_words(static_cast<std::uint16_t>(mirrored)).magnitude, p.magnitude);
      }
    }
  }
}

TEST(PersonWords, StrongerPadWinsAndTiesGoToStick) {
  const std::uint32_t right_stick = 1u | (0x7FFFu << 8);  // present, full right: (256, 64)
  // A d-pad exactly as strong as the stick loses the tie.
  EXPECT_EQ(person_words(right_stick, dpad::kDown, 0), (Polar{256, 64}));
  // A diagonal (90) beats a full stick.
  EXPECT_EQ(person_words(right_stick, dpad::kDown | dpad::kLeft, 0), (Polar{897, 90}));
  // Without bit 0 the packed stick is ignored.
  EXPECT_EQ(person_words(0x7FFFu << 8, dpad::kUp, 0), (Polar{513, 64}));
  EXPECT_EQ(person_words(0, 0, 300), (Polar{300, 0}));
  // The camera yaw turns the angle, modulo 1024.
  EXPECT_EQ(person_words(right_stick, 0, 800), (Polar{(256 + 800) & 0x3FF, 64}));
  EXPECT_EQ(person_words(0, dpad::kLeft, 1023), (Polar{(769 + 1023) & 0x3FF, 64}));
}

TEST(WordAxes, PacksSignedComponents) {
  // Heading 0 moves the second component by -cos: all the way negative.
  EXPECT_EQ(word_axes(0, 64), 0x8100);
  EXPECT_EQ(stick_bytes(0x8100), (StickBytes{0, -127}));
  EXPECT_EQ(word_axes(256, 64), 0x0081);  // first = -127
  EXPECT_EQ(word_axes(512, 64), 0x7F00);  // second = +127
  EXPECT_EQ(word_axes(768, 64), 0x007F);
  EXPECT_EQ(word_axes(0, 0), 0x0000);
  EXPECT_EQ(word_axes(0, 32), 0xC000);  // second = roundf(-63.5) = -64
  // A d-pad diagonal's 90 nearly reaches the corner; along an axis it is clamped at 127.
  EXPECT_EQ(stick_bytes(word_axes(128, 90)), (StickBytes{-126, -126}));
  EXPECT_EQ(word_axes(0, 90), 0x8100);
  EXPECT_EQ(stick_bytes(word_axes(128, 64)), (StickBytes{-90, -90}));
}

TEST(WordAxes, ClampsMagnitudeAndReducesAngle) {
  for (std::uint32_t a = 0; a < 1024; a += 7) {
    for (std::int32_t m : {-5, 0, 1, 33, 64, 90}) {
      const std::uint16_t w = word_axes(a, m);
      EXPECT_EQ(word_axes(a + 1024, m), w);
      EXPECT_EQ(word_axes(a + 5 * 1024, m), w);
    }
    EXPECT_EQ(word_axes(a, -1), word_axes(a, 0));
    EXPECT_EQ(word_axes(a, 91), word_axes(a, 90));
    EXPECT_EQ(word_axes(a, 0x7FFFFFFF), word_axes(a, 90));
    EXPECT_EQ(word_axes(a, static_cast<std::int32_t>(0x80000000u)), word_axes(a, 0));
  }
}

TEST(WordAxes, RoundTripsThroughAnalogWords) {
  // A full push written as a stick word reads back within two steps of its heading when the word is
  // repacked as a stick (first component horizontal, second vertical with up negative).
  for (std::uint32_t a = 0; a < 1024; ++a) {
    const StickBytes b = stick_bytes(word_axes(a, 64));
    const std::uint16_t packed = static_cast<std::uint16_t>((-b.first + 127) | ((-b.second + 127) << 8));
    const Polar back = analog_words(packed);
    const std::int32_t d =
        kovo_sim::angle::fold(static_cast<std::int32_t>(back.angle) - static_cast<std::int32_t>(a));
    ASSERT_LE(std::abs(d), 2) << a;  // byte rounding, plus the truncation of negative headings
    ASSERT_GE(back.magnitude, 63u) << a;
  }
}

TEST(Input, SettersWriteTheirOwnWordOnly) {
  Input in;
  in.buttons = button::kShoot | button::kComputer;
  in.yaw = 77;
  in.offscreen = 0x21;
  in.set_words(256, 64);
  in.set_aim_words(512, 64);
  EXPECT_EQ(in.move_word, 0x0081);
  EXPECT_EQ(in.aim_word, 0x7F00);
  EXPECT_EQ(in.buttons, 0x8001);
  EXPECT_TRUE(in.is_computer());
  Input other = in;
  EXPECT_EQ(other, in);
  other.offscreen = 0x20;
  EXPECT_NE(other, in);
  EXPECT_EQ(Input{}, (Input{0, 0, 0, 0, 0}));
}

TEST(PackAxis, RoundsHalfAwayAndClamps) {
  EXPECT_EQ(pack_axis(0.0f), 127);
  EXPECT_EQ(pack_axis(1.0f), 255);
  EXPECT_EQ(pack_axis(-1.0f), 0);
  EXPECT_EQ(pack_axis(2.0f), 255);
  EXPECT_EQ(pack_axis(0.00390625f), 128);   // 127.5 rounds up
  EXPECT_EQ(pack_axis(-0.01171875f), 126);  // 125.5 rounds up
  EXPECT_EQ(pack_axis(std::nanf("")), 0);
  EXPECT_EQ(pack_vertical_axis(1.0f), 0);  // up is 0
  EXPECT_EQ(pack_vertical_axis(-1.0f), 255);
  EXPECT_EQ(pack_vertical_axis(0.0f), 127);
}

TEST(NativeVelocityStep, MovesAgainstTheStepSineAndCosine) {
  using kovo_sim::angle::cos1024;
  using kovo_sim::angle::sin1024;
  EXPECT_EQ(native_velocity_step(0, 2.0f), (std::array<float, 2>{-2.0f * sin1024(0), -2.0f}));
  EXPECT_EQ(native_velocity_step(256, 1.5f), (std::array<float, 2>{-1.5f, 1.5f * -cos1024(256)}));
  EXPECT_EQ(native_velocity_step(512, 1.0f)[1], 1.0f);
  EXPECT_EQ(native_sin_1024(256), 1.0f);
  EXPECT_EQ(native_sin_1024(768), -1.0f);
  EXPECT_EQ(native_sin_1024(1024 + 256), 1.0f);
}

}  // namespace
}  // namespace input_test

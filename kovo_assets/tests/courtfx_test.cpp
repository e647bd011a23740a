/*
 * Parses court effect settings from literal text and compares the raw words in `lines` with the
 * typed values read from them. Colours and the sun direction are plain fields with defaults, while
 * cold, wind, drift and steam are asked for through methods and can come back empty. The last test
 * goes through a disc image built in memory, which adds the path lookup and the handling of
 * undecodable bytes.
 */
#include "kovo_assets/models/courtfx.hpp"

#include <string>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "testkit/disc/iso_writer.hpp"

#include <gtest/gtest.h>

namespace courtfx_test {
namespace {

using namespace kovo_assets;
using courtfx::CourtFx;
using Colour = std::array<std::uint8_t, 4>;
using Vec3 = std::array<float, 3>;

TEST(CourtFx, EmptyTextGivesTheDefaults) {
  const CourtFx fx = CourtFx::parse("");
  EXPECT_EQ(fx, CourtFx{});
  EXPECT_TRUE(fx.lines.empty());
  EXPECT_EQ(fx.shadow_colour, (std::array<float, 4>{0, 0, 0.1f, 0.6f}));
  EXPECT_EQ(fx.sun_direction, (Vec3{0, -20, -12}));
  EXPECT_EQ(fx.indicator_circle, (Colour{146, 32, 32, 32}));
  EXPECT_EQ(fx.indicator_star, (Colour{200, 140, 153, 190}));
  EXPECT_FALSE(fx.cold());
  EXPECT_FALSE(fx.wind());
  EXPECT_FALSE(fx.drift());
  EXPECT_TRUE(fx.steam().empty());
}

TEST(CourtFx, ReadsStoredSettingsUpToTheEndMark) {
  // Of the eight text lines, the blank one gives no entry and the "~" line ends the reading, so
  // five remain and the complete SHADOW_COLOUR after it has no effect. Indicator colours are
  // clamped and cut to whole bytes: 300 becomes 255, -5 becomes 0, 12.7 becomes 12. Numbers they
  // lack count as 0, so a bare INDICATOR_STAR replaces the default with zeros.
  const CourtFx fx = CourtFx::parse(
      "SHADOW_COLOUR 1 2 3\r\n"  // three numbers: default kept
      "SUN_DIRECTION 1 2 3 4\n"
      "INDICATOR_CIRCLE 300 -5 12.7\n"
      "INDICATOR_STAR\n"
      "   \t \n"
      "CUSTOM a b\n"
      "~ rest\n"
      "SHADOW_COLOUR 1 2 3 4\n");
  EXPECT_EQ(fx.shadow_colour, (std::array<float, 4>{0, 0, 0.1f, 0.6f}));
  EXPECT_EQ(fx.sun_direction, (Vec3{1, 2, 3}));
  EXPECT_EQ(fx.indicator_circle, (Colour{255, 0, 12, 0}));
  EXPECT_EQ(fx.indicator_star, (Colour{0, 0, 0, 0}));
  ASSERT_EQ(fx.lines.size(), 5u);
  EXPECT_EQ(fx.lines[0], (std::vector<std::string>{"SHADOW_COLOUR", "1", "2", "3"}));
  ASSERT_EQ(fx.line("CUSTOM").size(), 1u);
  EXPECT_EQ(*fx.line("CUSTOM")[0], (std::vector<std::string>{"CUSTOM", "a", "b"}));

  const CourtFx five = CourtFx::parse("SHADOW_COLOUR 0.5 0.25 1 0.75 9");
  EXPECT_EQ(five.shadow_colour, (std::array<float, 4>{0.5f, 0.25f, 1, 0.75f}));
}

TEST(CourtFx, NumbersAreTheLongestSignedDecimalPrefix) {
  struct Case {
    const char* word;
    std::optional<float> value;
  };
  // There is no exponent form, so "1e3" stops at the e and gives 1. A sign or a point without a
  // digit gives no value rather than 0.
  const Case cases[] = {{"12abc", 12.0f},     {"abc12", std::nullopt},
                        {"1-2", 1.0f},        {"1e3", 1.0f},
                        {"1.", 1.0f},         {".5", 0.5f},
                        {"-.5", -0.5f},       {"+2", 2.0f},
                        {"+", std::nullopt},  {"-.", std::nullopt},
                        {".", std::nullopt},  {"1.2.3", 1.2f},
                        {"--1", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(courtfx::number(c.word), c.value) << c.word;
}

TEST(CourtFx, WindDriftColdAndSteamReadTheirLines) {
  // COLD stands before HOT here and wins; the reversed pair below is not cold. WIND passes over
  // "abc12" and still finds three numbers. Direction 0 3 4 is divided by its length 5, a zero
  // direction stays zero, and the PS_STEAM line with five numbers is dropped.
  const CourtFx fx = CourtFx::parse(
      "COLD\nHOT\n"
      "WIND 1 abc12 2 3\nWIND 4 5 6\n"
      "DRIFT -3 can 2.9 paper 0.5 x1\nDRIFT 1 a 1 b 1 1\n"
      "PS_STEAM 1 2 3 0 3 4\nPS_STEAM 1 2 3 0 0 0\nPS_STEAM 1 2 3 4 5\n");
  EXPECT_TRUE(fx.cold());
  EXPECT_EQ(fx.wind(), (Vec3{1, 2, 3}));
  EXPECT_FALSE(fx.drift());  // "x1" is no number
  const auto steam = fx.steam();
  ASSERT_EQ(steam.size(), 2u);
  EXPECT_EQ(steam[0].position, (Vec3{1, 2, 3}));
  EXPECT_FLOAT_EQ(steam[0].direction[1], 0.6f);
  EXPECT_FLOAT_EQ(steam[0].direction[2], 0.8f);
  EXPECT_EQ(steam[1].direction, (Vec3{0, 0, 0}));

  const CourtFx hot =
      CourtFx::parse("HOT\nCOLD\nWIND 1 2\nWIND 1 2 3\nDRIFT -3 can 2.9 paper 0.5 7\nPS_STEAM 1 2 3 0 3 4\n");
  EXPECT_FALSE(hot.cold());
  // The PS_STEAM line is complete, but a court that is not cold has no steam.
  EXPECT_TRUE(hot.steam().empty());
  EXPECT_FALSE(hot.wind());  // only the first WIND line counts
  const auto drift = hot.drift();
  ASSERT_TRUE(drift);
  // Litter counts are cut to whole numbers and held at 0 or above: -3 gives 0 and 2.9 gives 2.
  EXPECT_EQ(drift->kinds[0], (courtfx::Litter{"can", 0}));
  EXPECT_EQ(drift->kinds[1], (courtfx::Litter{"paper", 2}));
  EXPECT_EQ(drift->extra, (std::array<float, 2>{0.5f, 7}));
  // Seven words after DRIFT are refused just as a bad number is; exactly six are needed.
  EXPECT_FALSE(CourtFx::parse("DRIFT 1 a 1 b 1 1 1").drift());
}

TEST(CourtFx, ReadsTheCourtsFileFromTheDisc) {
  kovo_testkit::IsoBuilder b;
  // The byte 0xFF is not valid UTF-8 and comes back as U+FFFD, the three bytes EF BF BD.
  b.add_file("/COURTFX/CT0001.BIN", std::string("COLD\nSUN_DIRECTION 0 -1 0\nbad \xff word\n"));
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(b.build().bytes)).value();
  const auto fx = CourtFx::read(iso, "ct0001");
  ASSERT_TRUE(fx) << fx.error().to_string();
  EXPECT_TRUE(fx->cold());
  EXPECT_EQ(fx->sun_direction, (Vec3{0, -1, 0}));
  EXPECT_EQ(fx->lines[2], (std::vector<std::string>{"bad", "\xef\xbf\xbd", "word"}));
  const auto missing = CourtFx::read(iso, "ct0002");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), error::Error::not_found("/COURTFX/CT0002.BIN"));
}

}  // namespace
}  // namespace courtfx_test

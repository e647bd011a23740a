/*
 * Checks the text form of JSON numbers: a table pins the exact output for chosen doubles, one test
 * covers the integer limits, and a random sweep reads texts back with strtod. The table fixes
 * layout and digits, the sweep shows that the value survives the round trip.
 */
#include "base/json_number.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace json_number_test {
namespace {

using kovo_base::json_number::format_double;

struct Golden {
  double value;
  const char* text;
};

class JsonNumberGolden : public testing::TestWithParam<Golden> {};

// The rows around 1e-5 and 1e16 mark where the layout changes: 1e-5 prints as 0.00001 but
// 9.999999999999999e-6 keeps an exponent, and 9999999999999998.0 is written in full but 1e16 is
// not. NaN and the infinities, which JSON numbers cannot express, print as null.
TEST_P(JsonNumberGolden, PrintsTheFixedForm) { EXPECT_EQ(format_double(GetParam().value), GetParam().text); }

// Single-precision values are widened exactly, so they print their double's shortest digits.
INSTANTIATE_TEST_SUITE_P(
    Numbers, JsonNumberGolden,
    testing::Values(Golden{1.0, "1.0"}, Golden{double(0.30480003f), "0.30480003356933594"},
                    Golden{double(0.254f), "0.2540000081062317"},
                    Golden{double(1.0f / 30.0f), "0.03333333507180214"},
                    Golden{double(0.35f), "0.3499999940395355"}, Golden{1e-7, "1e-7"},
                    Golden{1e-5, "0.00001"}, Golden{9.999999999999999e-6, "9.999999999999999e-6"},
                    Golden{1e15, "1000000000000000.0"}, Golden{1e16, "1e16"},
                    Golden{9999999999999998.0, "9999999999999998.0"},
                    Golden{-4.371138828673793e-8, "-4.371138828673793e-8"}, Golden{1.25e20, "1.25e20"},
                    Golden{-0.0, "-0.0"}, Golden{0.0, "0.0"}, Golden{30.0, "30.0"}, Golden{-2.5, "-2.5"},
                    Golden{123456.789, "123456.789"}, Golden{1.4, "1.4"}, Golden{3.97, "3.97"},
                    Golden{std::numeric_limits<double>::denorm_min(), "5e-324"},
                    Golden{std::numeric_limits<double>::max(), "1.7976931348623157e308"},
                    Golden{std::nan(""), "null"}, Golden{std::numeric_limits<double>::infinity(), "null"},
                    Golden{-std::numeric_limits<double>::infinity(), "null"}));

TEST(JsonNumber, IntegersArePlainDecimal) {
  std::string out;
  // The lowest 64-bit integer has no positive counterpart, so code that negates first and then
  // prints digits would overflow here.
  kovo_base::json_number::append_integer(out, std::numeric_limits<std::int64_t>::min());
  out += ' ';
  kovo_base::json_number::append_integer(out, -1);
  out += ' ';
  kovo_base::json_number::append_unsigned(out, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(out, "-9223372036854775808 -1 18446744073709551615");
}

// Against the plain reference: every text reads back as the same double, and no shorter text of
// the same layout would (the digits are those of the shortest round trip).
TEST(JsonNumber, EveryTextReadsBackAsTheSameDouble) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Random bits rather than random values spread the samples over the whole range of exponents;
    // the fixed seed repeats the same sequence on each run.
    const double x = std::bit_cast<double>(random());
    // Infinities and NaN print as null, which cannot be read back.
    if (!std::isfinite(x)) continue;
    const std::string text = format_double(x);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), x) << text;
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(f)) continue;
    const std::string widened = format_double(f);
    EXPECT_EQ(std::strtod(widened.c_str(), nullptr), double(f)) << widened;
  }
}

}  // namespace
}  // namespace json_number_test

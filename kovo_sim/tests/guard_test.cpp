#include "kovo_sim/body/guard.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::body {
namespace guard_test {
namespace {

// --- guard::placed -----------------------------------------------------------------------------
// The man 20 ft out from the basket at x = 36.75 on the centre line, his back toward the point
// (36.75, 0) (its heading from the point is 769), the defender not allowed on the negative side.
constexpr std::array<float, 2> kMan{16.75f, 0.0f};
constexpr std::uint32_t kBack = 769;
constexpr std::array<float, 3> kSigns{1.0f, -1.0f, 1.0f};

TEST(GuardPlaced, BetweenHisManAndTheBasket) {
  struct Case {
    const char* name;
    std::array<float, 2> defender;
    std::uint32_t back;
    std::array<float, 3> signs;
    bool placed;
  };
  const Case cases[] = {
      {"in line, 5 ft from the basket", {31.75f, 0.0f}, kBack, kSigns, true},
      {"15 ft from his man", {31.75f, 0.0f}, kBack, kSigns, true},
      {"15.01 ft from his man", {31.76f, 0.0f}, kBack, kSigns, false},
      {"as far from the basket as the man", kMan, kBack, kSigns, true},
      {"behind his man", {16.0f, 0.0f}, kBack, kSigns, false},
      {"the man turned 483 away", {31.75f, 0.0f}, (kBack + 483) & 1023, kSigns, true},
      {"the man turned 484 away", {31.75f, 0.0f}, (kBack + 484) & 1023, kSigns, false},
      {"on the refused side", {31.75f, 0.0f}, kBack, {1.0f, 1.0f, 1.0f}, false},
      {"62 off the man's line from the basket", {26.75f, 4.0f}, kBack, kSigns, true},
      {"105 off the man's line from the basket", {28.75f, 6.0f}, kBack, kSigns, false},
  };
  for (const Case& c : cases) EXPECT_EQ(guard::placed(c.defender, kMan, c.back, c.signs), c.placed) << c.name;
}

}  // namespace
}  // namespace guard_test
}  // namespace kovo_sim::body

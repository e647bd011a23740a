/*
 * Checks how ratings() turns a player's ten stored ratings, nine bonuses and height into the
 * simulation's meters, with each expected value worked out by hand from the inputs that rated()
 * packs into a Player.
 */
#include "kovo_matchdata/match/setup.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace setup_test {
namespace {

using kovo_assets::db::Player;
using kovo_matchdata::setup::Bonuses;
using kovo_matchdata::setup::ratings;

Player rated(std::array<std::int16_t, 10> values, std::int16_t team = 0, std::int16_t height = 72) {
  Player p;
  for (std::size_t k = 0; k < values.size(); ++k) p.ratings[k] = values[k];
  p.team = team;
  p.heightIn = height;
  return p;
}

TEST(Ratings, OrdersTheMetersAndAddsTheBonuses) {
  const Player p = rated({9, 18, 27, 36, 45, 54, 63, 72, 81, 90});
  const auto r = ratings(p, Bonuses{0, 0, 0, 0, 0, 0, 0, 0, 9});
  EXPECT_EQ(r[0], 9.0f / 99.0f);
  EXPECT_EQ(r[3], 36.0f / 99.0f);
  EXPECT_EQ(r[4], 54.0f / 99.0f);  // r5: r4 goes last
  EXPECT_EQ(r[7], 90.0f / 99.0f);  // r8 and its bonus
  EXPECT_EQ(r[8], 45.0f / 99.0f);
  EXPECT_EQ(r[9], 90.0f / 99.0f);  // r9 takes no bonus
  // Height is stored in inches: 72 / 12 gives 6 feet, which both factors then scale.
  EXPECT_EQ(r[10], 72.0f / 12.0f * 1.33f * 1.18f);
}

TEST(Ratings, SaturatesThenClampsToOne) {
  const Player p = rated({32767, -32768, 0, 0, 0, 0, 0, 0, 0, 200});
  // 32767 + 100 and -32768 - 100 must stop at the 16-bit limits; if they wrapped, the signs would
  // flip and the results 1 and 0 would swap.
  const auto r = ratings(p, Bonuses{100, -100, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(r[0], 1.0f);
  EXPECT_EQ(r[1], 0.0f);
  EXPECT_EQ(r[9], 1.0f);
}

TEST(Ratings, ACreatedPlayersNinthMeterComesFromHisBands) {
  struct Case {
    std::int16_t r0, r2;
    float ninth;
  };
  for (const Case& c : std::vector<Case>{
           {9, 0, 0.0f},             // bands 0 + 0
           {10, 1, 20.0f / 99.0f},   // 1 + 1
           {50, 40, 40.0f / 99.0f},  // 2 + 2
           {90, 90, 95.0f / 99.0f},  // 5 + 5
           {95, 95, 0.0f},           // 6 + 6: entry 12 is 0
           {95, 90, 99.0f / 99.0f},  // 6 + 5
       }) {
    // The stored tenth rating is 77, so 77 / 99 would show up here if the created team did not
    // switch to the bands.
    const auto r =
        ratings(rated({c.r0, 0, c.r2, 0, 0, 0, 0, 0, 0, 77}, kovo_assets::db::kCreatedPlayerTeam), {});
    EXPECT_EQ(r[9], c.ninth) << c.r0 << " " << c.r2;
  }
}

}  // namespace
}  // namespace setup_test

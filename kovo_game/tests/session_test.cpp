/*
 * Tests the session's seed and dice: how a clock reading becomes a seed, how one draw steps the
 * generator's words, and when choosing a team replaces the seed. Exact values are compared except
 * for the clock seed, which can only be bounded.
 */
#include "kovo_game/data/session.hpp"

#include <thread>

#include "kovo_game/data/setup.hpp"

#include <gtest/gtest.h>

namespace session_test {
namespace {

using kovo_game::session::boot_seed;
using kovo_game::session::Session;

TEST(SessionBoot, ReadsTheShiftedClockAsPackedDecimals) {
  const std::int64_t midnight_utc = 86400 * 20000;  // a whole day: 09:00:00 on the shifted clock
  EXPECT_EQ(boot_seed(midnight_utc - 32400), 1u);   // 00:00:00
  // Each pair of decimal digits is read as hex, so 23 counts as 35 and 59 as 89: 35 * 3600 + 89 *
  // 60 + 89 + 1 = 131430.
  EXPECT_EQ(boot_seed(midnight_utc - 32400 - 1), 0x23u * 3600 + 0x59 * 60 + 0x59 + 1);  // 23:59:59
  EXPECT_EQ(boot_seed(midnight_utc - 32400 - 1), 131430u);
  EXPECT_EQ(boot_seed(midnight_utc), 0x09u * 3600 + 1);
  EXPECT_EQ(boot_seed(-5), boot_seed(0));  // before 1970 counts as 1970
}

TEST(SessionDraw, IsTheSimulationsGeneratorStepWrappingWordFive) {
  Session dice = Session::fixed(7);
  kovo_sim::rng::Rng same(7);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(dice.draw(), same.next_u32());
  dice.rng = kovo_sim::rng::Rng::from_words({1, 2, 3, 4, 5, 0xFFFFFFFFu});
  const std::uint32_t first = dice.draw();
  // w4 = 5 + 0xFFFFFFFF = 4 carry 1; w3 = 4 + 4 + 1 = 9; w2 = 3 + 9 = 12; w1 = 2 + 12 = 14; w0 = 1 + 14.
  EXPECT_EQ(first, 15u);
  EXPECT_EQ(dice.rng.words(), (kovo_sim::rng::Rng::Words{15, 14, 12, 9, 5, 0}));  // w5 wrapped, w4 took the 1
}

TEST(SessionTeamSet, ReseedsOnlyForASideNobodyPlaysWithAClockSeed) {
  kovo_game::setup::MatchSetup setup;
  // The one seat is on side 0, so side 1 is the side nobody plays.
  setup.seats = {{kovo_game::controls::Device::keyboard(), 0}};
  Session fixed = Session::fixed(9);
  fixed.team_set(setup, 1);
  EXPECT_EQ(fixed.seed, 9u);
  Session clock = Session::boot();
  const auto seed = clock.seed;
  clock.team_set(setup, 0);  // a person plays side 0
  EXPECT_EQ(clock.seed, seed);
  setup.online = true;
  clock.team_set(setup, 1);
  EXPECT_EQ(clock.seed, seed);
  setup.online = false;
  // The lower bound of 3 relies on this wait: 30 ms are 3 hundredths.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  clock.team_set(setup, 1);
  EXPECT_GE(clock.seed, 3u);  // hundredths of a second since boot
  EXPECT_LT(clock.seed, 6000u);
}

}  // namespace
}  // namespace session_test

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "kovo_audio/speech/selector.hpp"

#include <gtest/gtest.h>

namespace speech_selector_test {
namespace {

using kovo_audio::speech::PlayerSelectorRandom;

TEST(PlayerSelectorRandom, SeedZeroStartsAtTheConstantsAndDrawsTheKnownSequence) {
  PlayerSelectorRandom r(0);
  EXPECT_EQ(r.words, (std::array<std::uint32_t, 6>{0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu,
                                                   0x9E353F7Du, 0x6FDF3B64u}));
  PlayerSelectorRandom p(0);
  for (const auto& [draw, percent] :
       {std::pair{0x559Au, 33u}, std::pair{0x274Eu, 15u}, std::pair{0xE827u, 90u}}) {
    EXPECT_EQ(r.step(), draw);
    EXPECT_EQ(p.percent(), percent);
  }
  EXPECT_EQ(PlayerSelectorRandom(1).words[0], 0xF22D0E56u + 65537u);
}

TEST(PlayerSelectorRandom, AdditionsCarryUpwardsAndTheCounterWordCarriesThrough) {
  using Words = std::array<std::uint32_t, 6>;
  struct Case {
    Words before, after;
  };
  const Case cases[] = {
      // w4 + w5 wraps into w3, which wraps into w2; w5 + 1 wraps and carries into w4 only.
      {{0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
       {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0}},
      // Every sum is 0xFFFFFFFF; w5 + 1 wraps and its carry runs up through every word.
      {{0, 0, 0, 0, 0, 0xFFFFFFFFu}, {0, 0, 0, 0, 0, 0}},
      // The same with w0 left at 1 after the carry.
      {{1, 0, 0, 0, 0, 0xFFFFFFFFu}, {1, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    PlayerSelectorRandom r(0);
    r.words = c.before;
    EXPECT_EQ(r.step(), c.after[0] >> 16);
    EXPECT_EQ(r.words, c.after);
  }
}

TEST(PlayerSelectorRandom, PositionsAvoidTheBanksRecentDrawsAndAreRecorded) {
  PlayerSelectorRandom r(0);
  EXPECT_EQ(r.mode0_index(0, 3), std::nullopt);
  EXPECT_EQ(r.words, PlayerSelectorRandom(0).words);  // untouched

  // One candidate: position 0, two steps.
  PlayerSelectorRandom twice(0);
  (void)twice.step();
  (void)twice.step();
  EXPECT_EQ(r.mode0_index(1, 3), 0u);
  EXPECT_EQ(r.words, twice.words);
  EXPECT_EQ(r.position, 1);
  EXPECT_EQ(r.history[1], (PlayerSelectorRandom::Slot{0, 3}));

  // Bank 0xFFFF: a plain draw, no history.
  const auto before = r.history;
  EXPECT_TRUE(r.mode0_index(5, 0xFFFF));
  EXPECT_EQ(r.history, before);

  // Over many draws from 20 positions, none repeats one of the bank's last 10 draws.
  std::vector<std::uint32_t> drawn;
  for (int i = 0; i < 200; ++i) {
    const auto k = r.mode0_index(20, 7);
    ASSERT_TRUE(k);
    ASSERT_LT(*k, 20u);
    for (std::size_t back = 1; back <= 10 && back <= drawn.size(); ++back)
      EXPECT_NE(drawn[drawn.size() - back], *k) << i;
    drawn.push_back(*k);
    // Another bank's draws in between do not count against bank 7.
    (void)r.mode0_index(20, 8);
  }
}

}  // namespace
}  // namespace speech_selector_test

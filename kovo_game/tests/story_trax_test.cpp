/*
 * Steps rows of the soundtrack list on an Options value and checks the bytes and the song mask
 * that result. Rows 0 to 2 are switches; from row 3 on, a row toggles one bit of the mask, and
 * SOUNDTRACK_FLAG_B decides which bit.
 */
#include <cstdint>

#include "kovo_game/settings/options.hpp"
#include "kovo_game/settings/trax.hpp"

#include <gtest/gtest.h>

namespace story_trax_test {
namespace {

using kovo_game::options::Options;
namespace byte = kovo_game::options::byte;
using kovo_game::story::song_mask;
using kovo_game::story::trax_step;

TEST(TraxStep, TheFirstRowsFlipTheThreeSwitches) {
  Options o;
  trax_step(o, 0, 12);
  EXPECT_EQ(o.bytes[byte::SOUNDTRACK_FLAG_B], 0u);
  trax_step(o, 1, 12);
  EXPECT_EQ(o.bytes[byte::SOUNDTRACK_FLAG_A], 1u);
  trax_step(o, 2, 12);
  EXPECT_EQ(o.bytes[24], 0u);
  // Bit 11 alone is set, so the three switch rows left the mask untouched.
  EXPECT_EQ(song_mask(o), 0x800u);  // the stored default
}

TEST(TraxStep, SongRowsFlipSongBitsWithTheExperienceOnAndGroupBitsWithItOff) {
  Options o;
  o.bytes[byte::SOUNDTRACK_FLAG_B] = 1;
  kovo_game::story::set_song_mask(o, 0);
  for (std::size_t row = 3; row <= 14; ++row) {
    trax_step(o, row, 12);
    EXPECT_EQ(song_mask(o), 1u << (row - 3)) << row;
    trax_step(o, row, 12);
  }
  // Row 15 would be a thirteenth song where only 12 exist, so it does nothing.
  trax_step(o, 15, 12);
  trax_step(o, 23, 40);  // at most 20 songs count
  EXPECT_EQ(song_mask(o), 0u);
  trax_step(o, 22, 40);
  EXPECT_EQ(song_mask(o), 1u << 19);
  // Bit 19 is 0x80000, which puts 0x08 in the mask's third byte.
  EXPECT_EQ(o.bytes[byte::kSoundtrack + 2], 0x08u);  // little-endian in bytes 4..7

  o.bytes[byte::SOUNDTRACK_FLAG_B] = 0;
  kovo_game::story::set_song_mask(o, 0);
  // The first two group rows are crossed: row 3 toggles bit 21 and row 4 bit 20. The song count
  // passed in the loop is 0, so group rows do not depend on it.
  const std::uint32_t groups[] = {21, 20, 22, 23, 24, 25, 26, 27, 28};
  for (std::size_t row = 3; row <= 11; ++row) {
    trax_step(o, row, 0);
    EXPECT_EQ(song_mask(o), 1u << groups[row - 3]) << row;
    trax_step(o, row, 0);
  }
  // Nine group rows end at row 11; a song count of 20 opens no further ones.
  trax_step(o, 12, 20);
  EXPECT_EQ(song_mask(o), 0u);
}

}  // namespace
}  // namespace story_trax_test

/*
 * Reads and toggles the soundtrack settings held in the options' bytes: trax_step turns a list row
 * into a switch flip or a single mask bit, flipped through song_mask and set_song_mask.
 */
#include "kovo_game/settings/trax.hpp"

#include <algorithm>
#include <array>

namespace kovo_game::story {

namespace {

void flip(options::Options& options, std::size_t b) { options.bytes[b] = options.bytes[b] != 0 ? 0 : 1; }

// The group bits of rows 3..11 in the playlist's order.
constexpr std::array<std::uint32_t, 9> kGroupBits{21, 20, 22, 23, 24, 25, 26, 27, 28};
constexpr std::size_t kFurther = 24;

}  // namespace

std::uint32_t song_mask(const options::Options& options) {
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < 4; ++i)
    mask |= std::uint32_t{options.bytes[options::byte::kSoundtrack + i]} << (8 * i);
  return mask;
}

void set_song_mask(options::Options& options, std::uint32_t mask) {
  for (std::size_t i = 0; i < 4; ++i)
    options.bytes[options::byte::kSoundtrack + i] = static_cast<std::uint8_t>(mask >> (8 * i));
}

void trax_step(options::Options& options, std::size_t row, std::size_t songs) {
  switch (row) {
    case 0:
      flip(options, options::byte::SOUNDTRACK_FLAG_B);
      return;
    case 1:
      flip(options, options::byte::SOUNDTRACK_FLAG_A);
      return;
    case 2:
      flip(options, kFurther);
      return;
    default:
      break;
  }
  std::uint32_t bit = 0;
  if (options.on(options::byte::SOUNDTRACK_FLAG_B)) {
    // Rows 0..2 have returned above, so row - 3 cannot go below zero. With 12 songs, rows 3..14
    // pass and row 14 gives bit 11.
    if (row >= std::min<std::size_t>(songs, 20) + 3) return;
    bit = static_cast<std::uint32_t>(row - 3);
  } else {
    if (row > 11) return;
    // The table follows the list and not the bit order: row 3 gives bit 21, row 4 bit 20.
    bit = kGroupBits[row - 3];
  }
  set_song_mask(options, song_mask(options) ^ (std::uint32_t{1} << bit));
}

}  // namespace kovo_game::story

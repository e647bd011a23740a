// The soundtrack switches as the pause menu's music list toggles them. The settings live in the
// options' bytes: the song mask in bytes 4..7 (little-endian; a set bit turns that song or song
// group off: bits 0..19 single songs, 20..28 the groups), the rotation switch in byte 23, a
// further switch in byte 24 and the experience switch in byte 25 (set: the interactive music,
// listed song by song; clear: the playlist, listed by groups).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kovo_game/settings/options.hpp"

namespace kovo_game::story {

// The song mask of the options.
[[nodiscard]] std::uint32_t song_mask(const options::Options& options);
void set_song_mask(options::Options& options, std::uint32_t mask);

// One toggle of the list: row 0 the experience switch, 1 the rotation switch, 2 the further
// switch, then the songs. With the experience switch set, rows 3 up to min(songs, 20) + 3 flip
// song bits 0 onwards; with it clear, rows 3..11 flip the group bits 21, 20, 22, 23, ..., 28.
// Any other row does nothing.
void trax_step(options::Options& options, std::size_t row, std::size_t songs);

}  // namespace kovo_game::story

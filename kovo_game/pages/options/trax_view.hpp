// The soundtrack page's rows: the experience switch, the songs (one by one with the interactive
// music, by groups with the playlist), the rotation switch and the way out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovo_game::trax_view {

struct Row {
  enum class Kind : std::uint8_t { Experience, Song, Rotation, Exit };
  Kind kind = Kind::Exit;
  std::uint32_t label = 0;  // Song: the row's label number
  std::uint32_t bit = 0;    // Song: the bit of the options' song mask it switches
  friend bool operator==(const Row&, const Row&) = default;
};

// In page order: Experience; with the experience switch on 15 songs (bits 0..12 labelled 21..33,
// bit 13 labelled 36, bit 14 labelled 37), with it off the 9 song groups; then Rotation and Exit.
[[nodiscard]] std::vector<Row> rows(bool experience);

// How the item list names a row: the kind, and for a song "Song { label: 21, bit: 0 }".
[[nodiscard]] std::string debug_text(const Row& row);

}  // namespace kovo_game::trax_view

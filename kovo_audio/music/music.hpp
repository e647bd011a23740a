// The disc's song list, "/CSCRIPTS/PATHSONG.CFG", and the files of a path song.
//
// The list is text, one line per "\n" (a "\r" before it dropped). From the first "//" on a line
// is a comment; the rest is trimmed. A line starting with "pathsong" names a song: the words
// behind it (split at white space) are its folder name and its number (decimal, an optional "+";
// a number that does not read counts as 0), a line with fewer than two words is skipped; the
// texts inside the line's first three pairs of double quotes are kept as they stand. List
// order is the front end's song numbering, from 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovo_audio::music {

struct Song {
  std::string name;
  std::uint32_t number = 0;
  std::string first, second, third;  // the quoted texts, empty when absent

  // "/MUSIC/NAME/NAME.MPF", the song's music map (NAME the name in ASCII upper case).
  [[nodiscard]] std::string map() const;
  // "/MUSIC/NAME/MAIN.MUS", the streams that track 0's segments play.
  [[nodiscard]] std::string main() const;
  // "/MUSIC/NAME/TRICKS.MUS", the bank of the clips of tracks 2 and above.
  [[nodiscard]] std::string tricks() const;
  // "/MUSIC/NAME/WHOOSH.MUS", the bank of track 1's clips.
  [[nodiscard]] std::string whoosh() const;

  friend bool operator==(const Song&, const Song&) = default;
};

// Every song line of the list; lines that do not fit are skipped.
[[nodiscard]] std::vector<Song> songs(std::string_view text);

}  // namespace kovo_audio::music

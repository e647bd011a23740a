/*
 * Turns the text of a song list into Song records and builds a song's file paths from its name.
 * The songs function reads what follows the tag twice, once as words for the name and number and
 * once by quote characters for the texts. The two readings do not affect each other, so a quoted
 * text can also supply the name or the number. Paths are built afresh on each call.
 */
#include "kovo_audio/music/music.hpp"

#include "base/text.hpp"

namespace kovo_audio::music {

namespace {

// The words of a text split at Unicode white space.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0, i = 0;
  bool in_word = false;
  while (i < s.size()) {
    std::uint32_t cp = 0;
    std::size_t len = kovo_base::detail::utf8_scalar(s, i, cp);
    const bool white = len != 0 && kovo_base::is_unicode_white_space(cp);
    // A length of 0 is taken as one byte of non-white text, so the scan moves on and the byte
    // stays in its word.
    if (len == 0) len = 1;
    if (white && in_word) {
      out.push_back(s.substr(start, i - start));
      in_word = false;
    } else if (!white && !in_word) {
      start = i;
      in_word = true;
    }
    i += len;
  }
  if (in_word) out.push_back(s.substr(start));
  return out;
}

std::string file(const Song& song, std::string_view leaf) {
  const std::string name = kovo_base::ascii_upper(song.name);
  std::string out = "/MUSIC/" + name + "/";
  out += leaf;
  return out;
}

}  // namespace

std::string Song::map() const { return file(*this, kovo_base::ascii_upper(name) + ".MPF"); }
std::string Song::main() const { return file(*this, "MAIN.MUS"); }
std::string Song::tricks() const { return file(*this, "TRICKS.MUS"); }
std::string Song::whoosh() const { return file(*this, "WHOOSH.MUS"); }

std::vector<Song> songs(std::string_view text) {
  constexpr std::string_view kTag = "pathsong";
  std::vector<Song> out;
  for (std::string_view line : kovo_base::split_lines(text)) {
    // The cut comes before the quotes are looked for, so a "//" inside a quoted text ends the line
    // too.
    if (const std::size_t comment = line.find("//"); comment != std::string_view::npos)
      line = line.substr(0, comment);
    line = kovo_base::trim(line);
    if (!line.starts_with(kTag)) continue;
    const std::string_view rest = line.substr(kTag.size());
    const std::vector<std::string_view> w = words(rest);
    if (w.size() < 2) continue;
    Song song;
    song.name = std::string(w[0]);
    song.number = kovo_base::parse_unsigned<std::uint32_t>(w[1]).value_or(0);
    // The pieces between quotes: the 2nd, 4th and 6th of the split at '"'.
    std::string* quoted[] = {&song.first, &song.second, &song.third};
    std::size_t from = 0;
    for (std::string* q : quoted) {
      const std::size_t open = rest.find('"', from);
      if (open == std::string_view::npos) break;
      const std::size_t close = rest.find('"', open + 1);
      *q = std::string(
          rest.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
      // An unclosed quote takes the rest of the line and ends the search: A 3 "x" "y gives first
      // x, second y and an empty third.
      if (close == std::string_view::npos) break;
      from = close + 1;
    }
    out.push_back(std::move(song));
  }
  return out;
}

}  // namespace kovo_audio::music

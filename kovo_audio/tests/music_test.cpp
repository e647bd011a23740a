/*
 * Checks how song list text becomes Song entries and how a Song's name becomes its file paths. No
 * file is opened: songs takes the text itself, and the paths are only compared as strings.
 */
#include "kovo_audio/music/music.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace music_test {
namespace {

using kovo_audio::music::Song;

TEST(SongList, SongLinesGiveNameNumberAndQuotedTexts) {
  struct Case {
    std::string line;
    std::vector<Song> songs;
  };
  // A missing number drops the line, while an unreadable one, or 2^32, which does not fit 32 bits,
  // gives 0. An unclosed quote runs to the line's end, and a fourth text is ignored.
  const Case cases[] = {
      {"pathsong song1 7 // the first", {Song{"song1", 7, "", "", ""}}},
      {"pathsong song1", {}},                                // no number
      {"pathsong song1 x", {Song{"song1", 0, "", "", ""}}},  // a number that does not read
      {"pathsong song1 +12", {Song{"song1", 12, "", "", ""}}},
      {"pathsong song1 4294967296", {Song{"song1", 0, "", "", ""}}},
      {"  pathsong\tjazz 2 \"Cool Cats\" \"Blue\" \"Night\" \"Fourth\"\r",
       {Song{"jazz", 2, "Cool Cats", "Blue", "Night"}}},
      {"pathsong a 1 \"open", {Song{"a", 1, "open", "", ""}}},
      {"// pathsong hidden 1", {}},
      {"song pathsong b 1", {}},
      {"pathsongx 3", {Song{"x", 3, "", "", ""}}},  // the tag is the line's first eight letters
  };
  for (const Case& c : cases) EXPECT_EQ(kovo_audio::music::songs(c.line), c.songs) << c.line;
  // Lines end at "\n" with an optional "\r"; list order is kept.
  const auto list = kovo_audio::music::songs("pathsong one 1\r\n\nnot a song\npathsong two 2");
  // The blank line and the line without the tag add no entry; the assertion also guards the
  // indexing below.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "one");
  EXPECT_EQ(list[1].name, "two");
}

TEST(SongList, ASongsFilesLieInItsUpperCaseFolder) {
  // Only the name enters the paths, so the other fields can stay empty.
  const Song s{"Brass_2", 1, "", "", ""};
  EXPECT_EQ(s.map(), "/MUSIC/BRASS_2/BRASS_2.MPF");
  EXPECT_EQ(s.main(), "/MUSIC/BRASS_2/MAIN.MUS");
  EXPECT_EQ(s.tricks(), "/MUSIC/BRASS_2/TRICKS.MUS");
  EXPECT_EQ(s.whoosh(), "/MUSIC/BRASS_2/WHOOSH.MUS");
}

}  // namespace
}  // namespace music_test

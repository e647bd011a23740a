// The soundtrack page's rows, the completion page's words and star, and the follow-up that
// carries the story's switched songs into the options and the audio.
#include <string>
#include <vector>

#include "kovo_game/data/story/save.hpp"
#include "kovo_game/pages/career/completed_view.hpp"
#include "kovo_game/pages/options/trax_view.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/settings/switched_songs.hpp"
#include "kovo_game/settings/trax.hpp"
#include "kovo_game/tests/choose_support.hpp"

#include <gtest/gtest.h>

namespace career_views_test {
namespace {

using kovo_game::trax_view::Row;
using kovo_game_test::element;
using Strings = std::vector<std::string>;

TEST(SoundtrackRows, TheExperienceListsSongsAndThePlaylistItsGroups) {
  const auto on = kovo_game::trax_view::rows(true);
  // The experience row, fifteen songs, the rotation and the exit.
  ASSERT_EQ(on.size(), 18u);
  EXPECT_EQ(on.front().kind, Row::Kind::Experience);
  EXPECT_EQ(on[1], (Row{Row::Kind::Song, 21, 0}));
  EXPECT_EQ(on[13], (Row{Row::Kind::Song, 33, 12}));
  // Labels jump from 33 to 36 while the bits run on from 12 to 13, so neither number can be
  // computed from the other.
  EXPECT_EQ(on[14], (Row{Row::Kind::Song, 36, 13}));
  EXPECT_EQ(on[15], (Row{Row::Kind::Song, 37, 14}));
  EXPECT_EQ(on[16].kind, Row::Kind::Rotation);
  EXPECT_EQ(on[17].kind, Row::Kind::Exit);
  const auto off = kovo_game::trax_view::rows(false);
  ASSERT_EQ(off.size(), 12u);
  // In the playlist the first two entries are swapped against their bit order: bit 21 comes before
  // bit 20.
  EXPECT_EQ(off[1], (Row{Row::Kind::Song, 11, 21}));
  EXPECT_EQ(off[2], (Row{Row::Kind::Song, 10, 20}));
  EXPECT_EQ(off[9], (Row{Row::Kind::Song, 20, 28}));
  EXPECT_EQ(kovo_game::trax_view::debug_text(off[1]), "Song { label: 11, bit: 21 }");
  EXPECT_EQ(kovo_game::trax_view::debug_text(off[10]), "Rotation");
}

TEST(SoundtrackRows, TheListToggleFlipsSongsUpToTheLoadedOnes) {
  kovo_game::options::Options o;
  o.bytes[25] = 1;  // the experience: song by song
  kovo_game::story::set_song_mask(o, 0);
  // Page rows are two ahead of the indices of rows(): row 3 is entry 1, bit 0. Row 14 flips bit
  // 11, and row 15 would need bit 12, past the 12 loaded songs.
  for (std::size_t row = 3; row <= 15; ++row) kovo_game::story::trax_step(o, row, 12);
  EXPECT_EQ(kovo_game::story::song_mask(o), 0xFFFu);  // rows 3..14, not 15
  o.bytes[25] = 0;
  kovo_game::story::set_song_mask(o, 0);
  // Rows 3 and 4 flip bits 21 and 20 although only 12 songs are loaded, so that limit does not
  // apply to the groups. Row 12 is entry 10, the rotation, and flips no bit.
  kovo_game::story::trax_step(o, 3, 12);
  kovo_game::story::trax_step(o, 4, 12);
  kovo_game::story::trax_step(o, 12, 12);
  EXPECT_EQ(kovo_game::story::song_mask(o), (1u << 21) | (1u << 20));
}

struct CompletionPage : testing::Test, kovo_game_test::PickerDrawing {
  void SetUp() override { fonts(); }
};

TEST_F(CompletionPage, WrittenLineBreaksStackLinesOneLineApart) {
  look.texts["completed.txt"] = {"IGNORED", "  A\\n   B"};
  const std::vector<kovo_assets::font::Element> elements{
      element(1, 100, 50, {{14, 0x2201}, {13, 1}}, 4),  // file 0x22, line 1
      element(2, 200, 50, {{14, 0x2301}}, 4),           // another file
      element(3, 300, 50, {{14, 0x2201}}, 2),           // not a text element
      element(4, 400, 50, {{14, 0x2205}}, 4)};          // no such line
  std::vector<kovo_game::look::Piece> pieces;
  kovo_game::completed_view::static_words(pieces, labels, look, images, elements, "completed.txt", 0x22);
  EXPECT_EQ(dump(pieces), (Strings{"\"A\" f1 FFBBDCDC 100,50 to 108", "\"B\" f1 FFBBDCDC 100,70 to 108"}));
}

TEST_F(CompletionPage, WriteTakesTheElementsColourAndAFontPastTheLookSpacesTwenty) {
  std::vector<kovo_game::look::Piece> pieces;
  const auto coloured = element(1, 10, 10, {{10, 0xFF102030u}}, 4);
  kovo_game::completed_view::write(pieces, labels, look, images, coloured, "X\nY");
  // The colour 0xFF102030 comes out as FF302010, with its red and blue bytes exchanged.
  EXPECT_EQ(dump(pieces), (Strings{"\"X\" f2 FF302010 10,10 to 18", "\"Y\" f2 FF302010 10,30 to 18"}));
  pieces.clear();
  // Leaves fonts 0 and 1, so the font 2 used above is gone and nothing may be drawn.
  look.fonts.resize(2);
  kovo_game::completed_view::write(pieces, labels, look, images, coloured, "X");
  EXPECT_TRUE(pieces.empty());
  auto no_place = coloured;
  no_place.props.erase(3);
  // Fonts are restored so that the empty result below can only come from the missing property 3.
  look.fonts.assign(7, kovo_game_test::eight_wide_font());
  kovo_game::completed_view::write(pieces, labels, look, images, no_place, "X");
  EXPECT_TRUE(pieces.empty());
}

TEST_F(CompletionPage, TheStarIsCentred) {
  look.row_star = named("star");
  look.row_star_size = {20, 10};
  std::vector<kovo_game::look::Piece> pieces;
  kovo_game::completed_view::star(pieces, look, 320, 240);
  // A 20 x 10 star around (320, 240) reaches 10 to each side and 5 up and down.
  EXPECT_EQ(dump(pieces), Strings{"star 310,235 330,245"});
}

// These helpers wrap a plain pointer as an optional resource so the system can be called without
// an App. The caller keeps ownership, and a null pointer stands for an absent resource.
engine::OptResMut<kovo_game::story::Save> save_of(kovo_game::story::Save* s) { return {s, nullptr, 0, 0}; }
engine::OptResMut<kovo_game::options::Options> options_of(kovo_game::options::Options* o) {
  return {o, nullptr, 0, 0};
}
engine::OptResMut<kovo_game::audio::Sounds> sounds_of(kovo_game::audio::Sounds* s) {
  return {s, nullptr, 0, 0};
}

TEST(SwitchedSongs, MarkedSongsAreSwitchedOffOnceAndCopiedToTheAudio) {
  kovo_game::story::Save save;
  kovo_game::options::Options options;
  kovo_game::audio::Sounds sounds;
  kovo_game::story::set_song_mask(options, 0xFFFFFFFFu);
  options.bytes[23] = 1;
  options.bytes[25] = 0;
  // Bit 11 marks one song, so the full mask loses only 0x800 and becomes 0xFFFFF7FF.
  save.story.story_flags = 0x800;
  kovo_game::options::follow_switched_songs(save_of(&save), options_of(&options), sounds_of(&sounds));
  EXPECT_EQ(kovo_game::story::song_mask(options), 0xFFFFF7FFu);
  // The mark is used up, so a later run does not switch the same song off again.
  EXPECT_EQ(save.story.story_flags, 0u);
  EXPECT_EQ(sounds.song_mask, 0xFFFFF7FFu);
  EXPECT_TRUE(sounds.in_order);
  EXPECT_FALSE(sounds.path_music);
}

TEST(SwitchedSongs, NoMarkChangesNothingNotEvenTheAudio) {
  kovo_game::story::Save save;
  kovo_game::options::Options options;
  kovo_game::audio::Sounds sounds;
  // A value the options do not hold, so a copy made without a mark would show.
  sounds.song_mask = 7;
  sounds.path_music = false;
  const auto before = options;
  kovo_game::options::follow_switched_songs(save_of(&save), options_of(&options), sounds_of(&sounds));
  EXPECT_EQ(options, before);
  EXPECT_EQ(sounds.song_mask, 7u);
  EXPECT_FALSE(sounds.path_music);
  // Without the audio the options still follow.
  save.story.story_flags = 1;
  kovo_game::options::follow_switched_songs(save_of(&save), options_of(&options), sounds_of(nullptr));
  // Default options start with the mask 0x800. Bit 0 was already off, so the result is still
  // 0x800.
  EXPECT_EQ(kovo_game::story::song_mask(options), 0x800u & ~1u);
}

TEST(SwitchedSongs, TheOptionsPluginRunsItEveryFrame) {
  engine::App app;
  kovo_game::options::OptionsPlugin{}.build(app);
  kovo_game::story::Save save;
  // Marks the one song that is on by default, so a single update must leave the mask at 0.
  save.story.story_flags = 0x800;
  // The test adds no Options of its own: the resource read back below comes from the plugin.
  app.insert_resource(std::move(save));
  app.update();
  EXPECT_EQ(app.world().resource<kovo_game::story::Save>().story.story_flags, 0u);
  EXPECT_EQ(kovo_game::story::song_mask(app.world().resource<kovo_game::options::Options>()), 0u);
}

}  // namespace
}  // namespace career_views_test

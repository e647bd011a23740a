// The keys of the options list and the soundtrack list with their cancel questions: moving and
// scrolling, stepping values, leaving with or without a save, and undoing the changes.
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_game/menu/flows/save_data.hpp"
#include "kovo_game/menu/keys/page_keys.hpp"
#include "kovo_game/pages/options/trax_view.hpp"
#include "kovo_game/tests/keys_support.hpp"

#include <gtest/gtest.h>

namespace menu_settings_keys_test {
namespace {

using namespace kovo_game::menu;
using engine::GamepadButton;
using engine::KeyCode;
using kovo_sim::rules::Difficulty;

// Kinds are given bottom first, so the last one ends up as the page on top. Every entry starts
// with its cursor on row 0.
Stack stack_of(std::initializer_list<PageKind> kinds) {
  Stack s;
  for (PageKind k : kinds) s.push_back(Entry{Page(k), 0});
  return s;
}

// Every press goes straight into options_keys, with no app and no frames around it. MainMenu lies
// under Options, so a test sees that the list was left when top() turns to MainMenu.
class OptionsKeys : public testing::Test {
 protected:
  kovo_game_test::Presses in;
  Menus menus;
  kovo_game::story::Save save;
  kovo_game::options::Options options;
  kovo_game::audio::AudioSettings volumes;
  kovo_game::pads::PadSettings pads;
  kovo_game::setup::MatchSetup setup;

  void SetUp() override {
    menus.stack = stack_of({PageKind::Title, PageKind::MainMenu, PageKind::Options});
    // Easy is the value the undo test expects back after it has set Hard.
    setup.rules.difficulty = Difficulty::Easy;
  }
  void send(const MenuInput& input) { options_keys(input, menus, save, options, volumes, pads, setup); }
  // Repeats are separate calls, so key(ArrowDown, 7) is seven presses and not one long hold.
  void key(KeyCode k, int times = 1) {
    for (int i = 0; i < times; ++i) send(in.press({k}));
  }
  // This sets the cursor without touching options_scroll, so the row may lie outside the rows that
  // the scroll shows.
  void on_row(std::uint64_t row) { menus.top().cursor = row; }
  [[nodiscard]] PageKind top() const { return menus.top().page.kind; }
};

// The list has 15 rows, 0 to 14, and scroll s shows rows s to s + 7. Seven presses down reach row
// 7, still inside 0 to 7; the eighth reaches row 8 and pushes the scroll to 1.
TEST_F(OptionsKeys, TheCursorStopsAtBothEndsAndTheScrollKeepsItInEightRows) {
  key(KeyCode::ArrowUp);
  EXPECT_EQ(menus.top().cursor, 0u);
  key(KeyCode::ArrowDown, 7);
  EXPECT_EQ(menus.options_scroll, 0u);
  key(KeyCode::ArrowDown);
  EXPECT_EQ(menus.top().cursor, 8u);
  EXPECT_EQ(menus.options_scroll, 1u);
  // Ten more from row 8 would be row 18; the cursor stops at 14 and the scroll at 14 - 7 = 7.
  key(KeyCode::ArrowDown, 10);
  EXPECT_EQ(menus.top().cursor, 14u);
  EXPECT_EQ(menus.options_scroll, 7u);
  // Row 7 is now the top row shown, so the scroll stays. Only the next press up pulls it along to
  // 6.
  key(KeyCode::ArrowUp, 7);
  EXPECT_EQ(menus.top().cursor, 7u);
  EXPECT_EQ(menus.options_scroll, 7u);
  key(KeyCode::ArrowUp);
  EXPECT_EQ(menus.top().cursor, 6u);
  EXPECT_EQ(menus.options_scroll, 6u);
  // Up and down together move nothing.
  send(in.press({KeyCode::ArrowUp, KeyCode::ArrowDown}));
  EXPECT_EQ(menus.top().cursor, 6u);
}

// The three choices run through 0, 1 and 2 and wrap, so right from 2 gives 0. Volumes run from 0
// to 10 and stay at an end when pressed past it.
TEST_F(OptionsKeys, VolumesStopAtTheirEndsAndTheThreeChoicesWrap) {
  struct Case {
    std::uint64_t row;
    KeyCode key;
    std::uint8_t from, want;
  };
  // Rows 0 difficulty, 4 Audio Options, 8 Replays, 6 music volume, 5 speech volume.
  const std::vector<Case> cases = {
      {0, KeyCode::ArrowRight, 2, 0},   {0, KeyCode::ArrowLeft, 0, 2},  {4, KeyCode::ArrowRight, 2, 0},
      {4, KeyCode::ArrowLeft, 0, 2},    {8, KeyCode::ArrowRight, 2, 0}, {8, KeyCode::ArrowLeft, 0, 2},
      {6, KeyCode::ArrowRight, 10, 10}, {6, KeyCode::ArrowLeft, 0, 0},  {5, KeyCode::ArrowLeft, 10, 9}};
  // The fixture is shared by all cases, so each one writes its starting value before its press and
  // does not depend on what the case before left there.
  for (const Case& c : cases) {
    on_row(c.row);
    auto value = [&]() -> std::uint8_t {
      switch (c.row) {
        case 0:
          return static_cast<std::uint8_t>(setup.rules.difficulty);
        case 4:
          return options.bytes[13];
        case 8:
          return options.bytes[12];
        case 6:
          return volumes.music;
        default:
          return volumes.speech;
      }
    };
    // This switch must name the same fields as the one in value(). A new row has to go into both,
    // or it falls through to the speech volume.
    switch (c.row) {
      case 0:
        setup.rules.difficulty = static_cast<Difficulty>(c.from);
        break;
      case 4:
        options.bytes[13] = c.from;
        break;
      case 8:
        options.bytes[12] = c.from;
        break;
      case 6:
        volumes.music = c.from;
        break;
      default:
        volumes.speech = c.from;
    }
    key(c.key);
    EXPECT_EQ(value(), c.want) << "row " << c.row << " from " << int{c.from};
  }
}

TEST_F(OptionsKeys, BackWithoutAChangeLeavesAtOnceWithoutASave) {
  // A frame without any press is enough to take the snapshot that Back later compares with.
  send(in.idle());
  ASSERT_TRUE(menus.options_snapshot);
  key(KeyCode::Escape);
  EXPECT_EQ(top(), PageKind::MainMenu);
  // The snapshot goes with the page, so the next visit compares with the values it finds then.
  EXPECT_FALSE(menus.options_snapshot);
  EXPECT_FALSE(menus.card_job);
  EXPECT_FALSE(save.story.settings);  // nothing written on this way out
}

// No idle frame comes first here, so the press of Left has to take the snapshot before it changes
// the effects volume. Otherwise Back would find no difference and would not ask.
TEST_F(OptionsKeys, BackAfterAChangeOnTheListAsksWithNoPreselected) {
  on_row(7);
  key(KeyCode::ArrowLeft);
  key(KeyCode::Escape);
  EXPECT_EQ(top(), PageKind::OptionsCancelAsk);
  EXPECT_EQ(menus.top().cursor, 1u);
  // Back on the question, or confirm on "No", leaves the edit in place on the list.
  key(KeyCode::Escape);
  EXPECT_EQ(top(), PageKind::Options);
  EXPECT_EQ(volumes.effects, 9);
}

// Vibration and byte 21 are changed after the snapshot was taken, yet Back asks nothing: the
// question depends on the values edited on the list itself.
TEST_F(OptionsKeys, BackAfterChangesMadeOnlyOnThePcPagesLeavesWithoutAQuestion) {
  send(in.idle());
  pads.vibration = false;
  options.bytes[21] = 1;
  key(KeyCode::Escape);
  EXPECT_EQ(top(), PageKind::MainMenu);
}

// Yes does not put the whole snapshot back. Values of the list return, while those set on the PC
// pages stay, and both then go into the story. The two rounds differ in whether anything is left
// to save.
TEST_F(OptionsKeys, YesRestoresTheListButKeepsVibrationDisplayAndWidePicture) {
  send(in.idle());
  volumes.music = 3;
  setup.rules.difficulty = Difficulty::Hard;
  options.bytes[16] = 0;
  key(KeyCode::Escape);
  ASSERT_EQ(top(), PageKind::OptionsCancelAsk);
  // The question opens on "No", row 1, so one press up is needed to reach "Yes".
  key(KeyCode::ArrowUp);
  EXPECT_EQ(menus.top().cursor, 0u);
  key(KeyCode::Enter);
  EXPECT_EQ(top(), PageKind::MainMenu);
  EXPECT_EQ(volumes.music, 10);
  EXPECT_EQ(setup.rules.difficulty, Difficulty::Easy);
  EXPECT_EQ(options.bytes[16], 1);
  ASSERT_TRUE(save.story.settings);
  // Byte 8 of the story's settings is the music volume. It holds the restored 10 and not the
  // discarded 3, so the write comes after the undo.
  EXPECT_EQ(bytes_of(*save.story.settings)[8], 10);
  EXPECT_FALSE(menus.card_job);  // everything compared is back as it was
  EXPECT_FALSE(menus.options_snapshot);

  // Display changed on PcSettings stays, and being compared it asks for a save.
  menus.stack = stack_of({PageKind::Title, PageKind::Options});
  // Leaving dropped the first snapshot; this idle frame takes a new one before the edits below.
  send(in.idle());
  options.bytes[21] = 1;
  options.bytes[19] = 1;
  pads.vibration = false;
  // Speech belongs to the list, so this change makes Back ask. Byte 21 and vibration alone would
  // let it leave directly.
  volumes.speech = 2;
  key(KeyCode::Escape);
  key(KeyCode::ArrowUp);
  key(KeyCode::Space);
  EXPECT_EQ(top(), PageKind::Title);
  EXPECT_EQ(volumes.speech, 10);
  EXPECT_EQ(options.bytes[21], 1);
  EXPECT_EQ(options.bytes[19], 1);
  EXPECT_FALSE(pads.vibration);
  // Byte 15 is vibration: the kept value reaches the story as well.
  EXPECT_EQ(bytes_of(*save.story.settings)[15], 0);
  ASSERT_TRUE(menus.card_job);
  EXPECT_EQ(menus.card_job->kind, job::kSaveChanges);
}

// Leaving by Exit copies all the settings into the story, but a save is asked for only when a
// compared value differs. The layout and the soundtrack experience are copied without asking for
// one.
TEST_F(OptionsKeys, ExitWritesTheStoryAndSavesOnlyForComparedValues) {
  send(in.idle());
  options.bytes[0] = 2;   // a controller layout: copied, not compared
  options.bytes[25] = 0;  // the soundtrack experience
  menus.options_scroll = 7;
  on_row(14);
  key(KeyCode::Enter);
  EXPECT_EQ(top(), PageKind::MainMenu);
  ASSERT_TRUE(save.story.settings);
  EXPECT_EQ(save.story.settings->modes[0], 2);
  EXPECT_EQ(bytes_of(*save.story.settings)[25], 0);
  EXPECT_FALSE(menus.card_job);
  // With no save dialog to return from, the scroll of 7 is reset for the next visit.
  EXPECT_EQ(menus.options_scroll, 0u);
}

TEST_F(OptionsKeys, StartLeavesLikeExitFromAnyRowAndTheRightFaceButtonOpensTheCredits) {
  on_row(2);
  // Confirm on row 2 would open GameData, so reaching Credits shows that this button ignores the
  // row.
  send(in.button({GamepadButton::East}));
  EXPECT_EQ(top(), PageKind::Credits);
  // The credits page is taken off by hand, which leaves Options on top with its state untouched.
  menus.stack.pop_back();
  on_row(9);
  key(KeyCode::ArrowRight);  // Onscreen Help off: compared
  menus.options_scroll = 2;
  send(in.button({GamepadButton::Start}));
  EXPECT_EQ(top(), PageKind::MainMenu);
  EXPECT_EQ(bytes_of(*save.story.settings)[16], 0);
  EXPECT_TRUE(menus.card_job);
  EXPECT_EQ(menus.options_scroll, 2u);  // the save dialog comes back to the list
}

// Opening the soundtrack page ends the editing of the list: its values are written to the story
// and its snapshot is dropped. From there the copy in trax_snapshot is what a cancel goes back to.
TEST_F(OptionsKeys, TraxCommitsAndHandsTheRecordToTheSoundtrackPage) {
  options.bytes[4] = 0x05;
  on_row(3);
  menus.trax_scroll = 4;
  key(KeyCode::Enter);
  EXPECT_EQ(top(), PageKind::Trax);
  EXPECT_FALSE(menus.options_snapshot);
  ASSERT_TRUE(menus.trax_snapshot);
  EXPECT_EQ(*menus.trax_snapshot, options);
  // The old scroll of 4 would not fit the cursor, which starts on row 0.
  EXPECT_EQ(menus.trax_scroll, 0u);
  EXPECT_TRUE(save.story.settings);
  // The other confirm rows push their pages and keep the snapshot.
  for (auto [row, page] : {std::pair{1u, PageKind::ControllerLayout}, std::pair{13u, PageKind::PcSettings},
                           std::pair{2u, PageKind::GameData}}) {
    menus.stack = stack_of({PageKind::Title, PageKind::Options});
    on_row(row);
    key(KeyCode::Enter);
    EXPECT_EQ(top(), page);
    // GameData is the exception and drops the snapshot. The other two pages keep it, so Back on
    // the list still compares with the values from before they were opened.
    EXPECT_EQ(menus.options_snapshot.has_value(), page != PageKind::GameData);
  }
}

// Volumes 4, 5 and 6 land in bytes 8, 9 and 10, all different so that a swap would show. Medium
// becomes 1 in byte 11 and vibration off becomes 0 in byte 15, while byte 18 keeps its place.
TEST(KeepOptions, CopiesTheLiveSettingsWithoutASave) {
  kovo_game::story::Save save;
  kovo_game::options::Options options;
  options.bytes[18] = 1;
  kovo_game::audio::AudioSettings volumes{4, 5, 6};
  // No Menus is passed in, so this call cannot raise a card job.
  keep_options(save, options, volumes, kovo_game::pads::PadSettings{false}, Difficulty::Medium);
  ASSERT_TRUE(save.story.settings);
  const SettingsBytes b = bytes_of(*save.story.settings);
  EXPECT_EQ(b[8], 4);
  EXPECT_EQ(b[9], 5);
  EXPECT_EQ(b[10], 6);
  EXPECT_EQ(b[11], 1);
  EXPECT_EQ(b[15], 0);
  EXPECT_EQ(b[18], 1);
}

// trax_keys edits the options record directly and gets no story, so these tests look at the
// record, the stack, the preview path and the card job.
class TraxKeys : public testing::Test {
 protected:
  kovo_game_test::Presses in;
  Menus menus;
  kovo_game::options::Options options;
  kovo_game::audio::Sounds sounds;
  kovo_game::audio::Preview preview;

  void SetUp() override {
    menus.stack = stack_of({PageKind::Title, PageKind::Options, PageKind::Trax});
    // Each name carries its index, so a preview path tells which entry was picked.
    for (int i = 0; i < 9; ++i)
      sounds.menu_songs.push_back("/MUSIC/FE_MUSIC/SONG" + std::to_string(i) + ".ASF");
  }
  void send(const MenuInput& input) { trax_keys(input, menus, options, sounds, preview); }
  void key(KeyCode k, int times = 1) {
    for (int i = 0; i < times; ++i) send(in.press({k}));
  }
  [[nodiscard]] std::size_t rows() const { return kovo_game::trax_view::rows(options.bytes[25] != 0).size(); }
  // Byte 4 holds the lowest bits: bit n is bit n % 8 of byte 4 + n / 8, so bit 28 is bit 4 of byte
  // 7. The bytes are widened before the shift, as shifting a promoted int by 24 could run into its
  // sign bit.
  [[nodiscard]] std::uint32_t mask() const {
    return std::uint32_t{options.bytes[4]} | std::uint32_t{options.bytes[5]} << 8 |
           std::uint32_t{options.bytes[6]} << 16 | std::uint32_t{options.bytes[7]} << 24;
  }
};

// Row 0 is the experience. A nonzero byte 25 shows the 18-row list and 0 the 12-row one; the
// cursor stays on the row when the list changes under it.
TEST_F(TraxKeys, TheExperienceRowSwitchesBetweenTheTwoLists) {
  EXPECT_EQ(rows(), 18u);
  key(KeyCode::ArrowRight);
  EXPECT_EQ(rows(), 12u);
  EXPECT_EQ(menus.top().cursor, 0u);
  key(KeyCode::ArrowLeft);
  EXPECT_EQ(rows(), 18u);
}

TEST_F(TraxKeys, ASongSwitchesOnLeftAndRightAlikeButNotOnBoth) {
  key(KeyCode::ArrowDown);  // bit 0
  const std::uint32_t before = mask();
  key(KeyCode::ArrowLeft);
  // Only bit 0 is flipped, so the check holds whatever the starting mask is.
  EXPECT_EQ(mask(), before ^ 1u);
  key(KeyCode::ArrowRight);
  EXPECT_EQ(mask(), before);
  send(in.press({KeyCode::ArrowLeft, KeyCode::ArrowRight}));
  EXPECT_EQ(mask(), before);
  send(in.step(1, 0));  // the pad's step counts too
  EXPECT_EQ(mask(), before ^ 1u);
  // Rotation on the row before Exit.
  menus.top().cursor = 16;
  key(KeyCode::ArrowRight);
  EXPECT_EQ(options.bytes[23], 1);
}

// Front-end songs start at bit 20, so the index in menu_songs is the bit less 20: bit 21 plays
// SONG1 and bit 28 plays SONG8. Match songs leave the path empty.
TEST_F(TraxKeys, ConfirmPreviewsOnlyTheFrontEndSongs) {
  key(KeyCode::ArrowDown);  // bit 0, a match song
  key(KeyCode::Enter);
  EXPECT_FALSE(preview.path);
  // The cursor stays on row 1, so the same press now meets bit 21 in place of bit 0.
  options.bytes[25] = 0;  // the front-end list: rows 1.. are bits 21, 20, 22, ...
  const std::uint32_t before = mask();
  key(KeyCode::Enter);
  EXPECT_EQ(preview.path, "/MUSIC/FE_MUSIC/SONG1.ASF");
  menus.top().cursor = 2;
  key(KeyCode::Space);
  EXPECT_EQ(preview.path, "/MUSIC/FE_MUSIC/SONG0.ASF");
  menus.top().cursor = 9;  // bit 28
  key(KeyCode::KeyJ);
  EXPECT_EQ(preview.path, "/MUSIC/FE_MUSIC/SONG8.ASF");
  EXPECT_EQ(mask(), before);
  // A song the disc lacks has nothing to preview.
  sounds.menu_songs.resize(3);
  // The path still holds SONG8 from the last preview and has to be cleared, or the check below
  // could not tell a refusal from a leftover.
  preview.path.reset();
  key(KeyCode::Enter);
  EXPECT_FALSE(preview.path);
}

TEST_F(TraxKeys, TheScrollStopsAtSevenOnTheTwelveRowList) {
  options.bytes[25] = 0;
  key(KeyCode::ArrowDown, 15);
  EXPECT_EQ(menus.top().cursor, 11u);
  EXPECT_EQ(menus.trax_scroll, 7u);
  // Four presses bring the cursor to row 7, the first row shown, without scrolling; the fifth
  // takes cursor and scroll to 6 together.
  key(KeyCode::ArrowUp, 4);
  EXPECT_EQ(menus.trax_scroll, 7u);
  key(KeyCode::ArrowUp);
  EXPECT_EQ(menus.top().cursor, 6u);
  EXPECT_EQ(menus.trax_scroll, 6u);
}

// Two switches of the same song give the starting record again. Back compares values and does not
// remember that something was touched.
TEST_F(TraxKeys, BackAfterUndoingAChangeLeavesWithoutAQuestion) {
  key(KeyCode::ArrowDown);
  key(KeyCode::ArrowRight);
  key(KeyCode::ArrowRight);
  key(KeyCode::Backspace);
  EXPECT_EQ(menus.top().page.kind, PageKind::Options);
  EXPECT_FALSE(menus.trax_snapshot);
  EXPECT_FALSE(menus.card_job);
}

// Two bytes change here, the song's and the experience's, and "Yes" must bring back both. "No"
// comes first to show that it keeps the edits and that the question can be asked again.
TEST_F(TraxKeys, YesOnTheQuestionUndoesEveryChangeIncludingTheExperience) {
  const kovo_game::options::Options start = options;
  key(KeyCode::ArrowDown);
  key(KeyCode::ArrowRight);
  key(KeyCode::ArrowUp);
  key(KeyCode::ArrowRight);  // the 12-row list now
  key(KeyCode::Escape);
  ASSERT_EQ(menus.top().page.kind, PageKind::TraxAsk);
  EXPECT_EQ(menus.top().cursor, 1u);
  key(KeyCode::Enter);  // "No"
  EXPECT_EQ(menus.top().page.kind, PageKind::Trax);
  EXPECT_NE(options, start);
  key(KeyCode::Escape);
  // The second question opens on "No" again, so the press up is needed once more.
  key(KeyCode::ArrowUp);
  key(KeyCode::Enter);
  EXPECT_EQ(menus.top().page.kind, PageKind::Options);
  EXPECT_EQ(options, start);
  EXPECT_FALSE(menus.card_job);
}

TEST_F(TraxKeys, StartOrExitSavesAChangeAndKeepsTheScrollForTheDialog) {
  key(KeyCode::ArrowDown);
  key(KeyCode::ArrowRight);
  menus.trax_scroll = 3;
  send(in.button({GamepadButton::Start}));
  EXPECT_EQ(menus.top().page.kind, PageKind::Options);
  EXPECT_TRUE(menus.card_job);
  EXPECT_EQ(menus.trax_scroll, 3u);
  // Exit without a change: no save.
  menus = Menus{};
  // The fresh Menus has no snapshot and no card job, while options still holds the switched song.
  // The next snapshot includes that change, so Exit finds nothing to save.
  menus.stack = stack_of({PageKind::Title, PageKind::Options, PageKind::Trax});
  // Row 17 is Exit, the last row of the 18-row list.
  menus.top().cursor = 17;
  key(KeyCode::Enter);
  EXPECT_EQ(menus.top().page.kind, PageKind::Options);
  EXPECT_FALSE(menus.card_job);
  EXPECT_EQ(menus.trax_scroll, 0u);
}

}  // namespace
}  // namespace menu_settings_keys_test

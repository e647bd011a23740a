/*
 * Tests the wording and the step logic of the save dialog without drawing anything. The first part
 * checks which disc lines to_pc replaces. The second drives a Flow by hand: show() enters a step
 * and sets how long it holds, keys() feeds it input and elapsed seconds, and checked() picks the
 * step that follows Checking from the task, the automatic save and what the file holds. When a
 * Flow raises an action it waits until its owner has cleared the action and shown the next step.
 * The last test covers the text helpers and how a file on disk is classified.
 */
#include "kovo_game/look/card.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kovo_game/shell/args.hpp"
#include "kovo_sim/career/story.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace card_test {
namespace {

using kovo_game::card::to_pc;

// Each line carries its own index, so changed() can tell a replaced line from an untouched one
// without keeping a copy.
std::vector<std::string> disc_lines(std::size_t n) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < n; ++i) lines.push_back("card line " + std::to_string(i));
  return lines;
}

// The lines that change, as the bits of one mask.
std::uint64_t changed(const std::vector<std::string>& lines) {
  // One bit per line limits this to 64 lines, the longest case below.
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "card line " + std::to_string(i)) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

TEST(ToPc, RewordsOnlyTheMemoryCardLinesThatExist) {
  struct Case {
    std::size_t lines;
    std::uint64_t replaced;
  };
  // The full mask has bits 0, 19, 20, 23 to 25, 32 to 43 and 53 to 58. With 40 lines the second
  // run stops at bit 39, and with 64 lines the last five stay as they were.
  for (const Case c :
       {Case{40, 0xFF03980001}, Case{59, 0x7E00FFF03980001}, Case{64, 0x7E00FFF03980001}, Case{0, 0}}) {
    auto lines = disc_lines(c.lines);
    to_pc(lines);
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(changed(lines), c.replaced) << c.lines;
  }
  auto lines = disc_lines(59);
  to_pc(lines);
  EXPECT_EQ(lines[0], "Do not close the game\nwhile it saves.");
  EXPECT_EQ(lines[20], "Saving to PC...");
  EXPECT_EQ(lines[42], "Create a new file for\nsaved game data\non this PC?\n\nFile size: %2dKB");
  EXPECT_EQ(lines[58], lines[42]);
}

// --- The dialog -----------------------------------------------------------------------------------

namespace dialog {

using namespace kovo_game::card;

// The console's load times for one test.
struct OriginalTimes {
  // The flag is global, so the destructor must put it back or later tests would run with the long
  // times. It sets false rather than the earlier value, so two of these must not overlap.
  OriginalTimes() { kovo_game::pace::ORIGINAL = true; }
  ~OriginalTimes() { kovo_game::pace::ORIGINAL = false; }
};

Flow opened(std::uint8_t task, Holds holds, bool auto_save, Shows first) {
  Flow f;
  f.task = task;
  f.holds = holds;
  f.auto_save = auto_save;
  f.cursor = 0;
  f.elapsed = 0;
  f.action = kNoAction;
  f.state = kRunning;
  // Comes last because show() works from the fields set above and fills in f.hold.
  f.show(first);
  return f;
}

// Runs the timed step out in frames of 1/60 s; the seconds it stayed.
double run_out(Flow& f) {
  const Shows s = f.shows;
  double t = 0.0;
  // Stops when the step changes, the flow ends or an action is raised. The limit of 1000 frames,
  // about 16.7 s, keeps a stuck step from looping forever.
  for (int frame = 0; frame < 1000 && f.shows == s && f.state == kRunning && f.action == kNoAction; ++frame) {
    f.keys({}, 1.0 / 60.0);
    t += 1.0 / 60.0;
  }
  return t;
}

TEST(CardDialog, BootWithoutASave) {
  for (const bool original : {false, true}) {
    // Being local to the loop body, the flag is reset at the end of the pass.
    std::optional<OriginalTimes> times;
    if (original) times.emplace();
    Flow f = opened(kLoadAtBoot, Holds::Missing, false, Shows::Checking);
    EXPECT_DOUBLE_EQ(f.hold, original ? 2.08 : 0.4);
    run_out(f);
    EXPECT_EQ(f.shows, Shows::NoData);
    EXPECT_DOUBLE_EQ(f.hold, original ? 2.02 : 1.0);
    run_out(f);
    EXPECT_EQ(f.state, kFinished);
  }
}

TEST(CardDialog, SavingOverAnExistingFileFromTheMenu) {
  OriginalTimes times;
  Flow f = opened(kSave, Holds::Readable, false, Shows::SaveAsk);
  EXPECT_EQ(f.cursor, 0u);  // on YES
  // Zero seconds pass, so only the key can have moved the step.
  f.keys({.confirm = true}, 0.0);
  EXPECT_EQ(f.shows, Shows::Checking);
  // Checking holds 2.08 at boot under the same flag, so the hold depends on more than the step
  // itself.
  EXPECT_DOUBLE_EQ(f.hold, 3.43);
  run_out(f);
  EXPECT_EQ(f.shows, Shows::Overwrite);
  EXPECT_EQ(f.cursor, 1u);  // on NO
  f.keys({.down = true}, 0.0);
  EXPECT_EQ(f.cursor, 1u);  // down on NO stays
  f.keys({.up = true, .down = true}, 0.0);
  EXPECT_EQ(f.cursor, 1u);  // both at once move nothing
  f.keys({.up = true}, 0.0);
  EXPECT_EQ(f.cursor, 0u);
  f.keys({.confirm = true}, 0.0);
  EXPECT_EQ(f.shows, Shows::Saving);
  EXPECT_DOUBLE_EQ(f.hold, 3.12);  // left from Overwrite
  run_out(f);
  EXPECT_EQ(f.action, kWrite);
  // Ten seconds is well past the hold of 3.12, yet the step stays while kWrite is pending.
  f.keys({}, 10.0);  // waits for its owner
  EXPECT_EQ(f.shows, Shows::Saving);
  // From here the test plays the owner. The action has to be cleared first, or run_out would
  // return at once.
  f.action = kNoAction;
  f.saved = true;
  f.holds = Holds::Readable;
  f.show(Shows::Saved);
  run_out(f);
  EXPECT_EQ(f.state, kFinished);
}

TEST(CardDialog, StepAfterCheckingAndAnswers) {
  struct Case {
    std::uint8_t task;
    bool auto_save;
    Holds holds;
    Shows next;
  };
  // An automatic save takes its own branches: a missing file leads to SaveAgain instead of
  // CreateFile, and an unreadable one is saved over without a question.
  const Case cases[] = {
      {kLoadAtBoot, false, Holds::Readable, Shows::Loading},
      {kLoadAtBoot, false, Holds::Missing, Shows::NoData},
      {kSave, true, Holds::Missing, Shows::SaveAgain},
      {kSave, true, Holds::Unreadable, Shows::Saving},
      {kLoadFromMenu, false, Holds::Missing, Shows::NoData},
      {kLoadFromMenu, false, Holds::Readable, Shows::LoadAsk},
      {kSave, false, Holds::Missing, Shows::CreateFile},
      {kSaveAsking, false, Holds::Readable, Shows::Overwrite},
      {kReportDeletion, false, Holds::Missing, Shows::CreateFile},
  };
  for (const Case& c : cases) {
    Flow f = opened(c.task, c.holds, c.auto_save, Shows::Checking);
    // Asks for the next step directly, without running out the hold. The plus prints the task as a
    // number instead of a character.
    EXPECT_EQ(f.checked(), c.next) << +c.task << " " << name(c.next);
  }
  // A failed read asks for a new story whatever the answer; YES checks again.
  for (const std::uint64_t cursor : {0u, 1u}) {
    Flow f = opened(kLoadFromMenu, Holds::Unreadable, false, Shows::LoadFailed);
    f.cursor = cursor;
    f.keys({.confirm = true}, 0.0);
    EXPECT_EQ(f.action, kNewStory);
    EXPECT_EQ(cursor == 0 ? f.shows == Shows::Checking : f.state == kFinished, true);
  }
  // A failed write's YES clears the automatic save and checks again.
  Flow retry = opened(kSave, Holds::Readable, true, Shows::SaveFailed);
  retry.cursor = 0;
  retry.keys({.confirm = true}, 0.0);
  // With the flag cleared and a readable file, the new check leads to the Overwrite question, as
  // in the menu save above.
  EXPECT_FALSE(retry.auto_save);
  EXPECT_EQ(retry.shows, Shows::Checking);
  EXPECT_EQ(dialog_number(Shows::Deleted), 211u);
}

TEST(CardDialog, TextsAndWhatTheFileHolds) {
  EXPECT_EQ(fill("File size: %2dKB"), "File size: 103KB");
  // The digit is not a printf width: %2d gives 103 while %2s gives 1, so digit and letter together
  // choose the value.
  EXPECT_EQ(fill("%1s %2s %3d"), "1 1 8,000");
  EXPECT_EQ(thousands(0), "0");
  EXPECT_EQ(thousands(999), "999");
  EXPECT_EQ(thousands(1234567), "1,234,567");
  EXPECT_EQ(message(Shows::Saved, nullptr), "Save successful.");
  // The breaks stay as a written backslash and n; they are split only when the box is drawn.
  EXPECT_EQ(message(Shows::LoadFailed, nullptr), "Load failed.\\n\\nRetry?");
  EXPECT_EQ(answers(nullptr), (std::array<std::string, 2>{"YES", "NO"}));

  kovo_testkit::TempDir dir;
  EXPECT_EQ(holds_of(dir.path() / "none.dat"), Holds::Missing);
  // Something exists at this path but cannot be read as a save, so it must not count as Missing.
  EXPECT_EQ(holds_of(dir.path()), Holds::Unreadable);  // a folder
  const std::vector<std::uint8_t> junk{1, 2, 3};
  EXPECT_EQ(holds_of(dir.write("junk.dat", junk)), Holds::Unreadable);
  const std::vector<std::uint8_t> story = kovo_sim::career::story::Story{}.write();
  EXPECT_EQ(holds_of(dir.write("kovo_save.dat", story)), Holds::Readable);
}

}  // namespace dialog
}  // namespace
}  // namespace card_test

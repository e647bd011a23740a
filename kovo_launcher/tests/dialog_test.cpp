/*
 * Exercises the file dialog from the choice of a helper program down to the built-in browser. The
 * helper tests put shell scripts named zenity or kdialog into a temporary folder and make it the
 * whole PATH, so starting, polling and falling back run against real processes with known output
 * and exit codes. SystemDialog is then polled through its list of choices until one answers or the
 * browser opens. The browser tests build small folder trees and drive the Browser by key presses,
 * checking the listing, the selection and the outcome.
 */
#include "kovo_launcher/dialog/dialog.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kovo_launcher/screens/launcher.hpp"
#include "kovo_launcher/tests/support.hpp"
#include "testkit/host/scoped_env.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace dialog_test {
namespace {

namespace fs = std::filesystem;
using namespace kovo_launcher::dialog;
using namespace kovo_launcher_test;
using kovo_testkit::ScopedEnv;
using kovo_testkit::TempDir;
using Args = std::vector<std::string>;

// Covers how the order of choices comes about. The desktop is matched as one whole entry of a
// colon-separated list, whatever its case: "foo:kde" puts Kdialog first, "KDEX" does not. The
// offscreen and dummy drivers leave only the window, yet a forced "zenity" wins even there. An
// unknown forced name such as "gtk" counts as not forced. The window closes each list as the last
// resort.
TEST(DialogChoice, DesktopsDriversAndTheForcedChoice) {
  using C = std::vector<Choice>;
  struct Case {
    std::optional<std::string> forced;
    const char* driver;
    const char* desktop;
    C want;
  };
  const Case cases[] = {
      {std::nullopt, "x11", "GNOME", C{Choice::Zenity, Choice::Kdialog, Choice::Window}},
      {std::nullopt, "wayland", "ubuntu:GNOME", C{Choice::Zenity, Choice::Kdialog, Choice::Window}},
      {std::nullopt, "x11", "KDE", C{Choice::Kdialog, Choice::Zenity, Choice::Window}},
      {std::nullopt, "wayland", "foo:kde", C{Choice::Kdialog, Choice::Zenity, Choice::Window}},
      {std::nullopt, "x11", "KDEX", C{Choice::Zenity, Choice::Kdialog, Choice::Window}},
      {std::nullopt, "offscreen", "KDE", C{Choice::Window}},
      {std::nullopt, "dummy", "", C{Choice::Window}},
      {"window", "x11", "KDE", C{Choice::Window}},
      {"zenity", "offscreen", "KDE", C{Choice::Zenity, Choice::Window}},
      {"kdialog", "x11", "GNOME", C{Choice::Kdialog, Choice::Window}},
      {"gtk", "x11", "GNOME", C{Choice::Zenity, Choice::Kdialog, Choice::Window}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choices(c.forced, c.driver, c.desktop), c.want)
        << c.forced.value_or("-") << " " << c.driver << " " << c.desktop;
  }
}

// The vectors are compared whole, since order matters to kdialog, which takes its start folder and
// filter by position. The start folder ends in exactly one slash: "/discs/my \"games\"" gains one,
// "/discs/" keeps its own. Quotes stay unescaped because no shell reads them.
TEST(DialogHelpers, ArgumentVectors) {
  const auto filters = kovo_launcher::disc_filters();
  EXPECT_EQ(
      helper_arguments(Choice::Zenity, "Locate your disc image", filters, fs::path("/discs/my \"games\"")),
      (Args{"zenity", "--file-selection", "--title=Locate your disc image",
            "--file-filter=Disc image | *.[iI][sS][oO]", "--file-filter=All files | *",
            "--filename=/discs/my \"games\"/"}));
  EXPECT_EQ(helper_arguments(Choice::Zenity, "T", filters, std::nullopt),
            (Args{"zenity", "--file-selection", "--title=T", "--file-filter=Disc image | *.[iI][sS][oO]",
                  "--file-filter=All files | *"}));
  EXPECT_EQ(helper_arguments(Choice::Kdialog, "Locate your disc image", filters, fs::path("/discs/")),
            (Args{"kdialog", "--title", "Locate your disc image", "--getopenfilename", "/discs/",
                  "*.iso|Disc image\n*|All files"}));
  // With no start folder zenity simply gets no --filename, but kdialog needs something in that
  // position, index 4 after the title and --getopenfilename, so the home folder fills it.
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(helper_arguments(Choice::Kdialog, "T", filters, std::nullopt)[4], "/home/someone/");
}

// A fake helper: writes its arguments, one per line, beside itself, prints `output` and exits.
void fake_helper(const fs::path& folder, const char* name, const std::string& output, int code) {
  write_script(folder / name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"${0%/*}/" +
                                  std::string(name) + ".args\"\nprintf '%s' '" + output + "'\nexit " +
                                  std::to_string(code) + "\n");
}

// The last polled state is kept through the captured variable. If the helper never ends, the
// expectation fails and Open is returned.
HelperRun::State run_to_end(HelperRun& run) {
  HelperRun::State state = HelperRun::State::Open;
  EXPECT_TRUE(eventually([&] { return (state = run.poll()) != HelperRun::State::Open; }));
  return state;
}

TEST(DialogHelpers, PickedPathCancelAndFailure) {
  TempDir dir;
  // Replaces the whole PATH, so an installed zenity or kdialog can't be started by accident.
  ScopedEnv path("PATH", dir.path().string());
  const auto argv = helper_arguments(Choice::Zenity, "Locate your disc image", kovo_launcher::disc_filters(),
                                     fs::path("/discs"));
  struct Case {
    std::string printed;
    int code;
    HelperRun::State want;
    std::string path;
  };
  // The exit code is judged before the output: code 5 fails although a path was printed, while
  // code 0 with no output is a cancel. One trailing line feed is not part of the path, and its
  // absence does no harm.
  const Case cases[] = {
      {"/discs/my game.iso\n", 0, HelperRun::State::Picked, "/discs/my game.iso"},
      {"/discs/no-newline.iso", 0, HelperRun::State::Picked, "/discs/no-newline.iso"},
      {"", 1, HelperRun::State::Cancelled, ""},
      {"", 0, HelperRun::State::Cancelled, ""},  // nothing chosen
      {"/discs/x.iso\n", 5, HelperRun::State::Failed, ""},
  };
  for (const auto& c : cases) {
    fake_helper(dir.path(), "zenity", c.printed, c.code);
    HelperRun run;
    ASSERT_TRUE(run.start(argv));
    EXPECT_TRUE(run.running());
    EXPECT_EQ(run_to_end(run), c.want) << c.printed << " " << c.code;
    EXPECT_FALSE(run.running());
    if (c.want == HelperRun::State::Picked) {
      EXPECT_EQ(run.path(), c.path);
    }
    // Every argument arrives as one, spaces and quotes included.
    EXPECT_EQ(read_text(dir.path() / "zenity.args"),
              "--file-selection\n--title=Locate your disc image\n--file-filter=Disc image | *.[iI][sS][oO]\n"
              "--file-filter=All files | *\n--filename=/discs/\n");
  }
  // A program that is not on PATH already fails in start(), with nothing to poll.
  HelperRun missing;
  EXPECT_FALSE(missing.start({"kdialog", "--getopenfilename"}));
}

TEST(DialogHelpers, MissingOrFailingHelperPassesToTheNextChoice) {
  TempDir dir;
  ScopedEnv path("PATH", dir.path().string());
  const kovo_launcher::look::Painter nowhere{};
  const kovo_launcher::FrameInput input;
  {
    // No zenity on PATH: kdialog answers.
    fake_helper(dir.path(), "kdialog", "/discs/picked.iso\n", 0);
    // The first choice can't be started, so the dialog has to move on to the second, which prints
    // a path.
    SystemDialog dialog({Choice::Zenity, Choice::Kdialog, Choice::Window});
    dialog.pick("Locate your disc image", kovo_launcher::disc_filters(), std::nullopt);
    EXPECT_TRUE(dialog.is_open());
    // A helper is a window of its own, so the launcher's window is blocked while it is open; the
    // built-in browser below does not block it.
    EXPECT_TRUE(dialog.blocks_window());
    Outcome outcome;
    ASSERT_TRUE(eventually(
        [&] { return (outcome = dialog.poll(input, nowhere, ImRect())).kind != Outcome::Kind::Open; }));
    EXPECT_EQ(outcome.kind, Outcome::Kind::Picked);
    EXPECT_EQ(outcome.path, "/discs/picked.iso");
    EXPECT_FALSE(dialog.is_open());
    EXPECT_TRUE(fs::exists(dir.path() / "kdialog.args"));
  }
  {
    // zenity cannot show its dialog (exits 255) and kdialog is gone: the browser opens.
    fs::remove(dir.path() / "kdialog");
    fake_helper(dir.path(), "zenity", "", 255);
    SystemDialog dialog({Choice::Zenity, Choice::Kdialog, Choice::Window});
    dialog.pick("Locate your disc image", kovo_launcher::disc_filters(), dir.path());
    // The fall through both helpers happens inside poll(), since zenity's exit code is known only
    // once it has ended. The outcomes on the way are of no interest here.
    ASSERT_TRUE(eventually([&] {
      (void)dialog.poll(input, nowhere, ImRect());
      return dialog.in_window();
    }));
    EXPECT_TRUE(dialog.is_open());
    EXPECT_FALSE(dialog.blocks_window());
    // The start folder given to pick() survives both failed helpers.
    EXPECT_EQ(dialog.browser().folder(), dir.path());
  }
}

// The listing as names in order, folders marked with a slash so that one comparison checks names,
// kinds and order together.
std::vector<std::string> shown(const Browser& b) {
  std::vector<std::string> out;
  for (const auto& e : b.entries()) out.push_back(e.name + (e.folder ? "/" : ""));
  return out;
}

TEST(Browser, ListsFoldersThenMatchingFilesInByteOrder) {
  TempDir dir;
  // Each name tests one rule: "iso" and "noext" have no extension, "a.iso.bak" ends in another
  // one, and the dot names stay hidden under both filters. Files within subfolders show only as
  // their folder.
  for (const char* f : {"b.iso", "A.ISO", "c.txt", ".hidden.iso", "noext", "iso", "sub/inner.iso", "Zeta/x",
                        ".git/config", "a.iso.bak"}) {
    write_text(dir.path() / f, "x");
  }
  Browser b;
  b.open("Locate your disc image", kovo_launcher::disc_filters(), dir.path());
  EXPECT_EQ(b.folder(), dir.path());
  // Byte order puts capitals first: "Zeta" (0x5A) comes before "sub" (0x73), and "A.ISO" before
  // "b.iso". The extension matches in either case.
  EXPECT_EQ(shown(b), (std::vector<std::string>{"Zeta/", "sub/", "A.ISO", "b.iso"}));
  EXPECT_EQ(b.problem(), std::nullopt);

  // Tab: all files.
  EXPECT_EQ(b.key(SDLK_TAB).kind, Outcome::Kind::Open);
  EXPECT_EQ(b.filter(), 1u);
  EXPECT_EQ(shown(b), (std::vector<std::string>{"Zeta/", "sub/", "A.ISO", "a.iso.bak", "b.iso", "c.txt",
                                                "iso", "noext"}));
  // There are two filters, so the second Tab wraps from 1 back to 0.
  b.key(SDLK_TAB);
  EXPECT_EQ(b.filter(), 0u);
}

TEST(Browser, KeysOpenGoUpPickAndCancel) {
  TempDir dir;
  write_text(dir.path() / "a.iso", "x");
  write_text(dir.path() / "sub" / "deep.ISO", "x");
  write_text(dir.path() / "sub" / "more" / "x.iso", "x");
  Browser b;
  b.open("T", kovo_launcher::disc_filters(), dir.path());
  // Folders come first, so index 0 is "sub/" and Enter opens it rather than picking a file.
  ASSERT_EQ(shown(b), (std::vector<std::string>{"sub/", "a.iso"}));
  EXPECT_EQ(b.selected(), 0u);

  EXPECT_EQ(b.key(SDLK_RETURN).kind, Outcome::Kind::Open);  // into sub/
  EXPECT_EQ(b.folder(), dir.path() / "sub");
  EXPECT_EQ(shown(b), (std::vector<std::string>{"more/", "deep.ISO"}));
  b.key(SDLK_DOWN);
  b.key(SDLK_DOWN);  // stays on the last entry
  EXPECT_EQ(b.selected(), 1u);
  Outcome picked = b.key(SDLK_KP_ENTER);
  EXPECT_EQ(picked.kind, Outcome::Kind::Picked);
  EXPECT_EQ(picked.path, dir.path() / "sub" / "deep.ISO");

  // Backspace goes up and keeps the folder it came from selected.
  b.key(SDLK_BACKSPACE);
  EXPECT_EQ(b.folder(), dir.path());
  EXPECT_EQ(b.selected(), 0u);
  b.key(SDLK_END);
  // The second argument marks a key repeat. Without this rule, holding Enter to open a folder
  // could go on to pick a file inside it.
  EXPECT_EQ(b.key(SDLK_RETURN, true).kind, Outcome::Kind::Open);  // a held Enter does not pick
  picked = b.key(SDLK_RETURN);
  EXPECT_EQ(picked.path, dir.path() / "a.iso");
  EXPECT_EQ(b.key(SDLK_ESCAPE).kind, Outcome::Kind::Cancelled);

  // At the root Backspace stays put.
  b.enter("/");
  b.key(SDLK_BACKSPACE);
  EXPECT_EQ(b.folder(), fs::path("/"));
}

TEST(Browser, UnreadableFolderShowsOneLine) {
  TempDir dir;
  write_text(dir.path() / "file", "x");
  Browser b;
  b.open("T", kovo_launcher::disc_filters(), dir.path());
  // A regular file entered as a folder fails to list for any user, root included, which a folder
  // without read permission would not.
  b.enter(dir.path() / "file");
  EXPECT_TRUE(b.entries().empty());
  EXPECT_EQ(b.problem(), "This folder can't be read: Not a directory");
  // With an empty list there is nothing to open or pick, so Enter leaves the browser open.
  EXPECT_EQ(b.key(SDLK_RETURN).kind, Outcome::Kind::Open);
  b.key(SDLK_BACKSPACE);
  EXPECT_EQ(b.folder(), dir.path());
  EXPECT_EQ(b.selected(), 0u);  // "file" is not a disc image: not listed, nothing to keep selected
}

TEST(Browser, StartsInTheHomeFolderWithoutAStart) {
  TempDir dir;
  ScopedEnv home("HOME", dir.path().string());
  Browser b;
  b.open("T", kovo_launcher::disc_filters(), std::nullopt);
  EXPECT_EQ(b.folder(), dir.path());
  // A start folder that doesn't exist is no error for the user; the browser still opens on a
  // folder it can list.
  b.open("T", kovo_launcher::disc_filters(), dir.path() / "missing");
  EXPECT_EQ(b.folder(), dir.path());
}

}  // namespace
}  // namespace dialog_test

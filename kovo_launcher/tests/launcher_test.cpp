/*
 * Runs the launcher's logic without a window: a hand-set clock, a fake dialog and a temporary
 * folder take the place of the real surroundings. Bench builds a Launcher over them, and the tests
 * feed it discs and button actions, then read back its stage (0 locate, 1 ready, 2 starting),
 * message, screen start time and the settings file. The game is a shell script, so spawning,
 * logging and reaping run for real. Further tests call the disc check, the game functions, spawn
 * and the icon directly.
 */
#include "kovo_launcher/screens/launcher.hpp"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "kovo_assets/disc/game_disc.hpp"
#include "kovo_launcher/system/game.hpp"
#include "kovo_launcher/system/settings.hpp"
#include "kovo_launcher/system/spawn.hpp"
#include "kovo_launcher/tests/support.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/wrong_discs.hpp"

#include <gtest/gtest.h>

namespace launcher_test {
namespace {

namespace fs = std::filesystem;
using kovo_launcher::Launcher;
using kovo_launcher::ManualClock;
using kovo_launcher::Setup;
using namespace kovo_launcher_test;
using kovo_testkit::TempDir;

const std::string NOT_THE_GAME = "This disc isn't the USA PlayStation 2 release the game needs (SKPX-40873).";

// A launcher over a temporary folder: settings in settings/, the launcher "installed" in app/.
struct Bench {
  // Members are initialised in the order they are declared, so `dir` has to stay above `settings`
  // and `app`, which are built from it.
  TempDir dir;
  ManualClock clock;
  // These folders are deliberately left uncreated: remembering a disc has to make them.
  fs::path settings = dir.path() / "settings" / "Zentho Marlo" / "launcher.json";
  fs::path app = dir.path() / "app";
  // Not owned. It points into the launcher made last, is null before make(), and must not be used
  // once that launcher is gone.
  FakeDialog* dialog = nullptr;

  Bench() { fs::create_directories(app); }

  // The launcher keeps using the Bench's clock, so a later clock.set() shows in screen_start().
  // Declare the Bench before the launcher so that it outlives it. Calling make() again acts as a
  // new run of the program over the same settings file.
  std::unique_ptr<Launcher> make() {
    Setup s;
    s.settings_path = settings;
    s.launcher_folder = app;
    auto d = std::make_unique<FakeDialog>();
    // Taken before the move, as `d` is empty afterwards.
    dialog = d.get();
    s.dialog = std::move(d);
    return std::make_unique<Launcher>(std::move(s), clock);
  }
  fs::path disc(const char* name) { return write_game_disc(dir.path() / name); }
};

TEST(CheckDisc, GivesTheMessageOfEachWrongDisc) {
  TempDir dir;
  // No message means the disc passed.
  EXPECT_EQ(kovo_launcher::check_disc(write_game_disc(dir.path() / "a.iso")), std::nullopt);
  EXPECT_EQ(kovo_launcher::check_disc(write_other_disc(dir.path() / "b.iso")), NOT_THE_GAME);
  write_text(dir.path() / "c.iso", "not an image at all");
  EXPECT_EQ(kovo_launcher::check_disc(dir.path() / "c.iso"),
            "That file isn't a disc image the game can read (.iso).");
  // Every other wrong disc gets the line the programs print first of it.
  for (const auto& wrong : kovo_testkit::write_wrong_discs(dir.path())) {
    EXPECT_EQ(kovo_launcher::check_disc(wrong.path),
              std::string(kovo_assets::game_disc::message(wrong.verdict)))
        << wrong.what;
  }
}

TEST(LauncherStart, RemembersTheDiscOfTheLastRun) {
  Bench b;
  const auto good = b.disc("good.iso");
  ASSERT_TRUE(kovo_launcher::settings::remember(b.settings, good));
  // Set before the launcher is made, to show that the first screen starts at the clock's time and
  // not at zero.
  b.clock.set(3.5);
  auto l = b.make();
  EXPECT_EQ(l->stage(), 1);
  EXPECT_EQ(l->disc(), good);
  EXPECT_EQ(l->screen_start(), 3.5);
  EXPECT_EQ(l->particles().size(), 170u);

  // A remembered disc that fails its check stays chosen, on the locate screen, quietly.
  ASSERT_TRUE(kovo_launcher::settings::remember(b.settings, write_other_disc(b.dir.path() / "other.iso")));
  // The new launcher reads the file written just above. A failing disc stays chosen, but no
  // message appears, since the user has not done anything yet.
  l = b.make();
  EXPECT_EQ(l->stage(), 0);
  EXPECT_EQ(l->disc(), b.dir.path() / "other.iso");
  EXPECT_EQ(l->message(), std::nullopt);

  // One that no longer exists is dropped.
  ASSERT_TRUE(kovo_launcher::settings::remember(b.settings, b.dir.path() / "gone.iso"));
  l = b.make();
  EXPECT_EQ(l->stage(), 0);
  EXPECT_EQ(l->disc(), std::nullopt);
}

TEST(TakeDisc, PassingDiscIsRememberedAndTheReadyScreenFadesIn) {
  Bench b;
  auto l = b.make();
  const auto good = b.disc("with space 'and' \"quotes\".iso");
  // The clock moves after construction, so 7.0 can only come from take_disc() itself.
  b.clock.set(7.0);
  l->take_disc(good);
  EXPECT_EQ(l->stage(), 1);
  EXPECT_EQ(l->disc(), good);
  EXPECT_EQ(l->message(), std::nullopt);
  EXPECT_EQ(l->screen_start(), 7.0);
  EXPECT_EQ(kovo_launcher::settings::read(b.settings), good);
}

// A rejected disc changes nothing but the message: the disc in use, the stage and the settings
// file all stay as they were.
TEST(TakeDisc, FailingDiscKeepsThePreviousDiscAndStage) {
  Bench b;
  auto l = b.make();
  const auto good = b.disc("good.iso");
  l->take_disc(good);
  b.clock.set(9.0);
  l->take_disc(write_other_disc(b.dir.path() / "other.iso"));
  EXPECT_EQ(l->stage(), 1);
  EXPECT_EQ(l->disc(), good);
  ASSERT_TRUE(l->message());
  EXPECT_EQ(l->message()->text, NOT_THE_GAME);
  EXPECT_EQ(l->message()->rgb, kovo_launcher::look::kFailure);
  // Still the time of the first take_disc(), with the clock at 0. The rejection at 9.0 does not
  // fade the screen in again.
  EXPECT_EQ(l->screen_start(), 0.0);
  EXPECT_EQ(kovo_launcher::settings::read(b.settings), good);

  l->take_disc(b.dir.path() / "missing.iso");
  EXPECT_EQ(l->message()->text, "That file doesn't exist.");
  EXPECT_EQ(l->disc(), good);
}

// Failing to save is not a reason to refuse a good disc: the ready screen still opens, with a
// message that the choice was not kept.
TEST(TakeDisc, DiscIsTakenForThisRunWhenItCannotBeRemembered) {
  Bench b;
  // A regular file stands where the settings folder must go.
  write_text(b.dir.path() / "settings", "in the way");
  auto l = b.make();
  const auto good = b.disc("good.iso");
  l->take_disc(good);
  EXPECT_EQ(l->stage(), 1);
  EXPECT_EQ(l->disc(), good);
  ASSERT_TRUE(l->message());
  // rfind with position 0 tests for a prefix. The rest is the system's own wording, so it is only
  // required not to be empty.
  EXPECT_EQ(l->message()->text.rfind("Found it, but couldn't remember it: ", 0), 0u) << l->message()->text;
  EXPECT_GT(l->message()->text.size(), std::string("Found it, but couldn't remember it: ").size());
  EXPECT_EQ(l->message()->rgb, kovo_launcher::look::kFailure);
}

TEST(TakeDisc, PathThatIsNotUtf8IsTakenButNotRemembered) {
  Bench b;
  auto l = b.make();
  // The bytes FF and FE never occur in valid UTF-8, though Linux accepts them in file names.
  const auto odd = b.disc("disc-\xFF\xFE.iso");
  l->take_disc(odd);
  EXPECT_EQ(l->stage(), 1);
  EXPECT_EQ(l->disc(), odd);
  ASSERT_TRUE(l->message());
  EXPECT_EQ(l->message()->text, "Found it, but couldn't remember it: its path is not valid UTF-8");
  // The path is turned down before anything is written, so not even an empty settings file is left
  // behind.
  EXPECT_FALSE(fs::exists(b.settings));
}

TEST(ScreenChanges, ChangeDiscBackAndBrowseStartInTheDiscsFolder) {
  Bench b;
  auto l = b.make();
  const auto good = b.disc("good.iso");
  l->take_disc(good);
  b.clock.set(2.0);
  // Changing the disc returns to the locate screen but keeps the current disc, which is what lets
  // browse() start in its folder and back() return to the ready screen.
  l->change_disc();
  EXPECT_EQ(l->stage(), 0);
  EXPECT_EQ(l->screen_start(), 2.0);
  l->browse();
  ASSERT_EQ(b.dialog->asked.size(), 1u);
  EXPECT_EQ(b.dialog->asked[0].title, "Locate your disc image");
  ASSERT_EQ(b.dialog->asked[0].filters.size(), 2u);
  EXPECT_EQ(b.dialog->asked[0].filters[0].name, "Disc image");
  EXPECT_EQ(b.dialog->asked[0].filters[0].extensions, std::vector<std::string>{"iso"});
  EXPECT_EQ(b.dialog->asked[0].filters[1].name, "All files");
  EXPECT_EQ(b.dialog->asked[0].start, b.dir.path());
  b.clock.set(4.0);
  l->back();
  EXPECT_EQ(l->stage(), 1);
  EXPECT_EQ(l->screen_start(), 4.0);
}

// The fake game writes its arguments and working folder, one per line.
const char* RECORDING_GAME =
    "out=\"$(dirname \"$0\")/record.txt\"\n"
    "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd; } > \"$out.part\"\n"
    "mv \"$out.part\" \"$out\"\n";

TEST(StartGame, StartsTheGameWithTheDiscInItsOwnFolder) {
  Bench b;
  // The release layout: the game in bin/ beside the launcher.
  write_script(b.app / "bin" / "kovo-game", RECORDING_GAME);
  auto l = b.make();
  const auto good = b.disc("my disc \"1\".iso");
  l->take_disc(good);

  b.clock.set(5.0);
  l->start_game();
  ASSERT_TRUE(l->message());
  EXPECT_EQ(l->message()->text, "Starting the game\xE2\x80\xA6");
  EXPECT_EQ(l->message()->rgb, kovo_launcher::look::kNotice);
  EXPECT_EQ(l->stage(), 2);
  EXPECT_EQ(l->screen_start(), 5.0);

  const auto record = b.app / "bin" / "record.txt";
  // The script writes to record.txt.part and renames it when done, so once record.txt exists it is
  // complete and can be read without a race.
  ASSERT_TRUE(eventually([&] { return fs::exists(record); }));
  // Three lines: the option, the disc path as a single argument despite its spaces and quotes, and
  // the working folder, which is the game's own and not the launcher's.
  EXPECT_EQ(read_text(record), "--iso\n" + good.string() + "\n" + (b.app / "bin").string() + "\n");
  // The launcher watches the game it started, never waiting for it: once it ends it is reaped.
  ASSERT_TRUE(l->watched_game());
  EXPECT_TRUE(l->running_games().empty());
  // The test reaps the game itself through ended(), because no launcher frame runs here to do so.
  EXPECT_TRUE(eventually([&] { return kovo_launcher::spawn::ended(*l->watched_game()); }));
  // Its output went to its log beside launcher.json.
  EXPECT_TRUE(fs::exists(b.settings.parent_path() / "kovo-game.log"));
}

// The game's output goes to kovo-game.log, made anew at each start; where it cannot be made the
// game still starts, with the launcher's streams.
TEST(StartGame, TheGamesOutputGoesToItsLogMadeAnew) {
  TempDir dir;
  // Writes to both streams and exits with a code other than 0, so one run checks the log's
  // contents and the wait status.
  const fs::path game = write_script(dir.path() / "kovo-game", "echo out; echo err >&2; exit 3\n");
  const fs::path disc = write_game_disc(dir.path() / "disc.iso");
  const fs::path log = dir.path() / "logs" / "kovo-game.log";
  write_text(dir.path() / "logs" / "kovo-game.log", "an earlier run's lines\n");
  auto started = kovo_launcher::game::start(game, disc, log);
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(started->log, log);
  // Receives the raw wait status, not the exit code: code 3 arrives as 3 << 8 = 768, and
  // game::ending() decodes it.
  int status = 0;
  ASSERT_TRUE(eventually([&] { return kovo_launcher::spawn::ended(started->pid, &status); }));
  EXPECT_EQ(kovo_launcher::game::ending(status), "exit code 3");
  // The earlier run's line is gone, as the file is truncated on opening. Both streams share one
  // offset, so "err" follows "out" instead of overwriting it.
  EXPECT_EQ(read_text(log), "out\nerr\n");

  // A log under a file (its folder cannot be made): the game starts without one.
  write_text(dir.path() / "blocked", "");
  auto unlogged = kovo_launcher::game::start(game, disc, dir.path() / "blocked" / "kovo-game.log");
  ASSERT_TRUE(unlogged) << unlogged.error();
  // An empty log tells the caller that there is no file to look for the game's errors in.
  EXPECT_EQ(unlogged->log, std::nullopt);
  EXPECT_TRUE(eventually([&] { return kovo_launcher::spawn::ended(unlogged->pid); }));
}

// What a failed game said, from its log: its first "error: " line, else its first line logged at
// the error level, else its last line; a long line cut.
TEST(StartGame, TheFirstErrorOfAGamesLog) {
  TempDir dir;
  // Each call overwrites the same log and returns what would be shown for it.
  const auto said = [&](const std::string& text) {
    write_text(dir.path() / "log", text);
    return kovo_launcher::game::first_error(dir.path() / "log");
  };
  // The first "error: " line wins over the ERROR line before it and over the later "error: " line,
  // and its prefix is dropped.
  EXPECT_EQ(said("2027-01-02T09:30:21.561 INFO start: starting\n2027-01-02T09:30:21.600 ERROR game: could "
                 "not load\nerror: the match stopped\nerror: later\n"),
            "the match stopped");
  // With no "error: " line the ERROR line is used, without its time and level. The WARN line above
  // and the last line below it are passed over.
  EXPECT_EQ(said("2027-01-02T09:30:21.561 WARN audio: no menu sounds\n2027-01-02T09:30:21.600 ERROR game: "
                 "could not load the match: not found\nlast words\n"),
            "game: could not load the match: not found");
  // Blank lines don't count as the last line, and trailing spaces and the carriage return are cut
  // off.
  EXPECT_EQ(said("one\ntwo  \r\n\n"), "two");
  EXPECT_EQ(said(""), std::nullopt);
  EXPECT_EQ(kovo_launcher::game::first_error(dir.path() / "none"), std::nullopt);
  // The prefix is removed before the cut: 160 of the 300 letters remain, followed by an ellipsis,
  // which is three bytes in UTF-8.
  const std::string cut = *said("error: " + std::string(300, 'x') + "\n");
  EXPECT_EQ(cut, std::string(160, 'x') + "\xE2\x80\xA6");
}

TEST(Spawn, ChildGetsTheDefaultSignalMaskAndDispositions) {
  // Whatever the launcher ignores or blocks does not pass on through exec.
  struct sigaction ignore {
  }, old_action{};
  ignore.sa_handler = SIG_IGN;
  // One signal is ignored and another blocked in the test process, since exec would normally hand
  // both states on to the child.
  sigaction(SIGUSR1, &ignore, &old_action);
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR2);
  sigprocmask(SIG_BLOCK, &block, &old_mask);
  kovo_launcher::spawn::Options options;
  options.capture_stdout = true;
  // After the exec /proc/self is grep's own entry, so the child reports the signal state it was
  // really given.
  auto child =
      kovo_launcher::spawn::start({"/bin/grep", "-E", "^Sig(Blk|Ign):", "/proc/self/status"}, options);
  // Put back before the first assertion, because a failing ASSERT leaves the test at once and
  // would carry the changed state into later tests.
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGUSR1, &old_action, nullptr);
  ASSERT_TRUE(child) << child.error().message();

  std::string text;
  ASSERT_TRUE(eventually([&] {
    char buf[256];
    ssize_t n;
    while ((n = ::read(child->stdout_fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    // The pipe does not block: read gives -1 while there is no data yet, which means try again,
    // and 0 only once the child has closed its end.
    return n == 0;
  }));
  ::close(child->stdout_fd);
  EXPECT_TRUE(eventually([&] { return kovo_launcher::spawn::ended(child->pid); }));
  // Signals 1 to 31: none blocked, none ignored (the C library keeps two of its own real-time
  // signals ignored in every child it spawns; those are its business).
  unsigned long long blocked = 0, ignored = 0;
  // The kernel prints SigBlk before SigIgn, each as a hexadecimal mask in which signal n is bit n
  // - 1. On x86-64 an ignored SIGUSR1 (10) would show as 0x200.
  ASSERT_EQ(std::sscanf(text.c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx", &blocked, &ignored), 2) << text;
  EXPECT_EQ(blocked, 0u) << text;
  // The mask keeps bits 0 to 30, that is signals 1 to 31.
  EXPECT_EQ(ignored & 0x7FFFFFFFu, 0u) << text;
}

// Games are added from the least preferred place to the most preferred, so each new one has to win
// over those already there: the build tree, then beside the launcher, then bin/. Adding them the
// other way round would prove nothing about the order.
TEST(StartGame, FindsTheGameBesideTheLauncherOrInTheBuildTree) {
  Bench b;
  const auto folder = b.dir.path() / "build" / "kovo_launcher";
  fs::create_directories(folder);
  EXPECT_EQ(kovo_launcher::game::find(folder), std::nullopt);
  write_script(b.dir.path() / "build" / "kovo_game" / "kovo-game", "");
  // The path comes back as it was put together, with its ".." still in it.
  EXPECT_EQ(kovo_launcher::game::find(folder), folder / ".." / "kovo_game" / "kovo-game");
  write_script(folder / "kovo-game", "");
  EXPECT_EQ(kovo_launcher::game::find(folder), folder / "kovo-game");
  write_script(folder / "bin" / "kovo-game", "");
  EXPECT_EQ(kovo_launcher::game::find(folder), folder / "bin" / "kovo-game");
  // A folder of that name is no game.
  fs::create_directories(b.dir.path() / "other" / "kovo-game");
  EXPECT_EQ(kovo_launcher::game::find(b.dir.path() / "other"), std::nullopt);
}

TEST(StartGame, MissingGameIsSaidOnScreenAndOnStandardError) {
  Bench b;
  auto l = b.make();
  l->take_disc(b.disc("good.iso"));
  // The capture ends right after the call, before any assertion can leave the test with standard
  // error still redirected.
  testing::internal::CaptureStderr();
  l->start_game();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(l->message());
  EXPECT_EQ(
      l->message()->text,
      "The game's files weren't found or couldn't be unpacked. Download the release again and run it from "
      "there.");
  EXPECT_EQ(l->message()->rgb, kovo_launcher::look::kFailure);
  // The ready screen stays, so the user can try again without choosing the disc anew.
  EXPECT_EQ(l->stage(), 1);
  // The places tried are listed in the order of the search.
  EXPECT_EQ(err, "ZenthoMarlo: no kovo-game at " + (b.app / "bin" / "kovo-game").string() + ", " +
                     (b.app / "kovo-game").string() + ", " +
                     (b.app / ".." / "kovo_game" / "kovo-game").string() + "\n");
}

TEST(StartGame, GameThatMayNotRunGivesTheSystemsReason) {
  Bench b;
  // The search accepts the file without looking at its execute bits, so the failure comes from the
  // spawn. Even root can't run a file that has none.
  write_text(b.app / "kovo-game", "#!/bin/sh\n");  // no execute bits
  auto l = b.make();
  l->take_disc(b.disc("good.iso"));
  l->start_game();
  ASSERT_TRUE(l->message());
  EXPECT_EQ(l->message()->text, "The game didn't start: Permission denied");
  EXPECT_EQ(l->stage(), 1);
  EXPECT_TRUE(l->running_games().empty());
}

// The launcher is on the locate screen already, so the new start time is what shows that the
// screen was entered again.
TEST(StartGame, WithoutADiscGoesBackToTheLocateScreen) {
  Bench b;
  auto l = b.make();
  b.clock.set(1.0);
  l->start_game();
  EXPECT_EQ(l->stage(), 0);
  EXPECT_EQ(l->screen_start(), 1.0);
  EXPECT_EQ(l->message(), std::nullopt);
}

TEST(Icon, IsA64By64Picture) {
  auto picture = kovo_launcher::icon();
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->width, 64u);
  EXPECT_EQ(picture->height, 64u);
  EXPECT_TRUE(picture->valid());
}

}  // namespace
}  // namespace launcher_test

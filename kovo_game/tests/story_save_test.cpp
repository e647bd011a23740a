/*
 * Checks where the story save lives, how an earlier one is adopted, and what loading and storing
 * do to the files on disc. Each test works in its own temporary folder and compares raw bytes with
 * what Story::write gives. A Save is loaded from a path with a log, its story is changed in
 * memory, and only store_now puts it on disc, leaving its outcome in last_write_error. The
 * recurring rule is that bytes the game can't read, or has mended or upgraded, are copied aside
 * before the file is replaced; if that copy fails, the file stays.
 */
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "kovo_assets/io/user_files.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/host/scoped_env.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace kovo_game::story {
namespace story_save_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using kovo_testkit::ScopedEnv;

// A file that can't be opened gives an empty vector, so a missing save shows up as a mismatch
// against the expected bytes.
Bytes read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the folders on the way, so a test can name a nested path directly. The stream is a
// temporary, so the file is closed by the end of the statement and can be read straight after.
void write_bytes(const fs::path& p, const Bytes& b) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Each call builds an equal story, so tests can call it again for the expected value after
// changing their own copy. The career starts with player 236 as the whole crew.
Story some_story() {
  Story s;
  s.start_career(2, 236);
  s.reward_points = 1234;
  s.ballers.emplace_back().slot = 2;
  return s;
}

// The working folder belongs to the whole process, so it must be put back even when a test leaves
// early. Declare it after the TempDir: it is then destroyed first, and the process has left the
// folder before that goes.
struct Cwd {
  explicit Cwd(const fs::path& to) : old(fs::current_path()) { fs::current_path(to); }
  ~Cwd() { fs::current_path(old); }
  fs::path old;
};

TEST(SaveDefaultPath, FollowsTheUserFolderElseTheWorkingFolder) {
  kovo_testkit::TempDir dir;
  const fs::path home = dir.path() / "home";
  fs::create_directories(home / "OneDrive" / "Documents");
  const Cwd cwd(dir.path());
  // Cleared first because a value from the machine running the test would override the home-based
  // data folder, as the last check of the second block shows.
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  {
    ScopedEnv profile("USERPROFILE", std::nullopt);
    ScopedEnv h("HOME", home.string());
    EXPECT_EQ(default_path(), home / "OneDrive" / "Documents" / "Zentho Marlo" / "kovo_save.dat");
    // Once the plain Documents folder exists, it wins over the one under OneDrive.
    fs::create_directories(home / "Documents");
    EXPECT_EQ(default_path(), home / "Documents" / "Zentho Marlo" / "kovo_save.dat");
  }
  {
    ScopedEnv profile("USERPROFILE", (dir.path() / "nowhere").string());
    ScopedEnv h("HOME", home.string());
    // USERPROFILE wins, without documents: its data folder, never the working folder.
    EXPECT_EQ(default_path(), dir.path() / "nowhere" / ".local" / "share" / "Zentho Marlo" / "kovo_save.dat");
    // Takes the place of .local/share under the profile while it is set; the block's end limits it
    // to this one check.
    ScopedEnv given("XDG_DATA_HOME", (dir.path() / "data").string());
    EXPECT_EQ(default_path(), dir.path() / "data" / "Zentho Marlo" / "kovo_save.dat");
  }
  {
    ScopedEnv profile("USERPROFILE", std::nullopt);
    ScopedEnv h("HOME", std::nullopt);
    // With no user folder known, the file sits directly in the working folder, without a folder of
    // its own.
    EXPECT_EQ(default_path(), fs::current_path() / "kovo_save.dat");
  }
  EXPECT_FALSE(fs::exists(home / "Documents" / "Zentho Marlo"));  // nothing is created
}

TEST(SaveAdoption, CopiesTheFirstUsableCandidateOnlyWhenNoSaveExists) {
  kovo_testkit::TempDir dir;
  const fs::path save = dir.path() / "docs" / "Zentho Marlo" / "kovo_save.dat";
  const fs::path a = dir.path() / "a" / "kovo_save.dat";
  const fs::path b = dir.path() / "b" / "kovo_save.dat";
  const fs::path folder = dir.path() / "c" / "kovo_save.dat";
  fs::create_directories(folder);  // a folder is no candidate
  write_bytes(b, {1, 2, 3});
  write_bytes(a, {4, 5});
  // Order decides: the missing path and the folder are passed over, b is taken as the first real
  // file, and a is never reached. The function returns the path it copied from.
  const std::vector<fs::path> candidates{dir.path() / "missing.dat", folder, b, a};
  EXPECT_EQ(adopt_earlier_save(save, candidates), b);
  EXPECT_EQ(read_bytes(save), (Bytes{1, 2, 3}));
  EXPECT_EQ(read_bytes(b), (Bytes{1, 2, 3}));  // the earlier file stays
  // A save exists now: never replaced.
  EXPECT_FALSE(adopt_earlier_save(save, std::vector<fs::path>{a}));
  EXPECT_EQ(read_bytes(save), (Bytes{1, 2, 3}));
  // Into a folder that exists already.
  const fs::path save2 = dir.path() / "y" / "kovo_save.dat";
  // The empty seed file is there only to make the folder exist; no save is in it, so adoption
  // still goes ahead.
  write_bytes(save2.parent_path() / "seed", {});
  EXPECT_EQ(adopt_earlier_save(save2, std::vector<fs::path>{a}), a);
  EXPECT_EQ(read_bytes(save2), (Bytes{4, 5}));
  // A regular file where the save's folder goes: nothing is copied.
  write_bytes(dir.path() / "blocked", {});
  EXPECT_FALSE(adopt_earlier_save(dir.path() / "blocked" / "kovo_save.dat", std::vector<fs::path>{a}));
}

TEST(Save, LoadOfAMissingFileIsAFreshStoryQuietly) {
  kovo_testkit::TempDir dir;
  std::ostringstream log;
  const Save s = Save::load(dir.path() / "kovo_save.dat", log);
  // A missing file is the normal first start, so it leaves neither an error nor a log line.
  EXPECT_EQ(s.story, Story{});
  EXPECT_FALSE(s.last_write_error);
  EXPECT_TRUE(log.str().empty());
}

TEST(Save, StoreNowWritesWhatLoadReadsAndStoreWritesNothing) {
  kovo_testkit::TempDir dir;
  // The folder doesn't exist yet, so store_now has to create it as well as the file.
  const fs::path path = dir.path() / "new folder" / "kovo_save.dat";
  std::ostringstream log;
  Save s = Save::load(path, log);
  s.story = some_story();
  s.store();
  EXPECT_FALSE(fs::exists(path));
  s.store_now();
  ASSERT_FALSE(s.last_write_error) << *s.last_write_error;
  EXPECT_EQ(read_bytes(path), s.story.write());
  const auto mtime = fs::last_write_time(path);
  s.story.reward_points = 1;
  s.store();
  EXPECT_EQ(fs::last_write_time(path), mtime);
  // Backs up the time check: two writes close together could carry the same timestamp, but the
  // bytes would differ.
  EXPECT_NE(read_bytes(path), s.story.write());
  const Save again = Save::load(path, log);
  // The reload gives 1234 reward points and not 1, because the change was passed to store alone.
  EXPECT_EQ(again.story, some_story());
  EXPECT_TRUE(log.str().empty());
  // No temporary file is left beside it.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(path.parent_path())) ++files;
  EXPECT_EQ(files, 1u);
}

TEST(Save, LoadSettlesAMetTrophy) {
  kovo_testkit::TempDir dir;
  Story s;
  // These bits cover events 2, 3, 5, 7, 8 and 9, and the loop below brings 0, 1, 4 and 6 to their
  // targets, so events 0 to 9 are all done.
  s.tournaments_won = 1u << 2 | 1u << 3 | 1u << 5 | 1u << 7 | 1u << 8 | 1u << 9;
  s.special_cleared = 0x7F;
  for (const std::size_t e : {0, 1, 4, 6}) {
    s.event_points[e] = static_cast<std::uint8_t>(kovo_sim::career::story::EVENTS[e].target);
  }
  s.school_trophy = true;
  s.league_complete = true;
  s.reputation = 60;
  const fs::path path = dir.path() / "kovo_save.dat";
  write_bytes(path, s.write());
  std::ostringstream log;
  const Save loaded = Save::load(path, log);
  // The stored story had neither the card nor the player, so both were added during load.
  EXPECT_NE(std::find(loaded.story.owned_cards.begin(), loaded.story.owned_cards.end(), 34),
            loaded.story.owned_cards.end());
  EXPECT_EQ(loaded.story.unlocked_players, (std::vector<std::uint16_t>{167}));
}

TEST(Save, AFailedWriteIsReportedAndClearedByALaterSuccess) {
  kovo_testkit::TempDir dir;
  write_bytes(dir.path() / "blocked", {});  // a regular file where the save's folder goes
  std::ostringstream log;
  Save s = Save::load(dir.path() / "blocked" / "kovo_save.dat", log);
  s.store_now();
  ASSERT_TRUE(s.last_write_error);
  // rfind with position 0 can match only at the start, so this tests for a prefix. The next check
  // makes sure that a reason follows it.
  EXPECT_EQ(s.last_write_error->rfind("could not save: ", 0), 0u) << *s.last_write_error;
  EXPECT_GT(s.last_write_error->size(), std::string("could not save: ").size());
  fs::remove(dir.path() / "blocked");
  // The same Save tries again once the path is free: it creates the folder, writes the file and
  // clears the earlier error.
  s.store_now();
  EXPECT_FALSE(s.last_write_error);
  EXPECT_EQ(read_bytes(s.path), s.story.write());
}

TEST(Save, ARefusedFileIsKeptAsideOnceAndAFreshStoryStarts) {
  kovo_testkit::TempDir dir;
  const fs::path path = dir.path() / "kovo_save.dat";
  Bytes refused = Story{}.write();
  // Byte 4 holds the version. Everything else stays valid, so the version alone causes the
  // refusal.
  refused[4] = 2;  // version 2
  write_bytes(path, refused);
  std::ostringstream log;
  Save s = Save::load(path, log);
  EXPECT_EQ(s.story, Story{});
  const fs::path copy = dir.path() / "kovo_save.dat.unreadable";
  EXPECT_EQ(s.unreadable_copy, copy);
  EXPECT_EQ(read_bytes(copy), refused);
  EXPECT_EQ(log.str(),
            "save: " + path.string() +
                " can't be read (story save version 2; this game reads version 1); kept a copy as " +
                copy.string() + "; starting a fresh story\n");
  // Loading the same refused file again reuses the copy; other bytes take the next name.
  std::ostringstream again;
  // The existing copy is compared by content: equal bytes reuse its name, while the version 3
  // bytes below get "-2" and leave the first copy alone.
  EXPECT_EQ(Save::load(path, again).unreadable_copy, copy);
  refused[4] = 3;
  write_bytes(path, refused);
  EXPECT_EQ(Save::load(path, again).unreadable_copy, dir.path() / "kovo_save.dat.unreadable-2");
  // With the refused bytes kept aside, the save may be replaced by the fresh story.
  s.store_now();
  EXPECT_FALSE(s.last_write_error);
  EXPECT_EQ(read_bytes(path), Story{}.write());
  // Built anew because refused now carries version 3, while the first copy must still hold version
  // 2.
  Bytes first = Story{}.write();
  first[4] = 2;
  EXPECT_EQ(read_bytes(copy), first);
}

// Fails only for the side copies, recognised by their names, and passes every other write through.
// A save left unchanged under this writer therefore means that Save held back by itself, not that
// writing the save failed.
kovo_assets::Result<void> failing_writer(const fs::path& path, std::span<const std::uint8_t> bytes) {
  if (path.filename().string().find("unreadable") != std::string::npos ||
      path.filename().string().find("before-upgrade") != std::string::npos) {
    return kovo_assets::fail(kovo_assets::error::Error(std::make_error_code(std::errc::no_space_on_device)));
  }
  return write_whole_file(path, bytes);
}

TEST(Save, AFileThatCouldNotBeKeptIsNeverOverwritten) {
  kovo_testkit::TempDir dir;
  const fs::path path = dir.path() / "kovo_save.dat";
  const Bytes refused{'N', 'O', 'P', 'E'};
  write_bytes(path, refused);
  std::ostringstream log;
  Save s = Save::load(path, log, failing_writer);
  EXPECT_FALSE(s.unreadable_copy);
  EXPECT_NE(log.str().find("can't be read (not a story save)"), std::string::npos) << log.str();
  s.story = some_story();
  s.store_now();
  ASSERT_TRUE(s.last_write_error);
  // The message names the file and tells the player what to do, since only moving it away lets the
  // game save again.
  EXPECT_EQ(*s.last_write_error,
            "could not save: " + path.string() + " holds a save this game can't read; move it away first");
  EXPECT_EQ(read_bytes(path), refused);
  // Moved away: the next store writes.
  fs::rename(path, dir.path() / "moved");
  // The path is looked at again on each store, so the same Save recovers without a reload, and the
  // story held in memory is not lost.
  s.store_now();
  EXPECT_FALSE(s.last_write_error);
  EXPECT_EQ(read_bytes(path), some_story().write());
}

TEST(Save, AFolderAtTheSavePathIsNeverWrittenOver) {
  kovo_testkit::TempDir dir;
  const fs::path path = dir.path() / "kovo_save.dat";
  fs::create_directories(path);
  std::ostringstream log;
  Save s = Save::load(path, log);
  EXPECT_NE(log.str().find("can't be read"), std::string::npos);
  s.store_now();
  // A folder can't be read as a save, so it is handled like a refused file: the load logs it, and
  // the store reports an error and leaves it there.
  ASSERT_TRUE(s.last_write_error);
  EXPECT_TRUE(fs::is_directory(path));
}

TEST(Save, AnUpgradedFileIsKeptBeforeTheFirstStoreReplacesIt) {
  kovo_testkit::TempDir dir;
  const fs::path path = dir.path() / "kovo_save.dat";
  // A save cut after its header reads as one from before the newer sections.
  const Bytes current = some_story().write();
  // Keeps the first 105 + 2 = 107 bytes, from which the crew of one can still be read.
  const Bytes header_only(current.begin(), current.begin() + 105 + 2 * 1);
  write_bytes(path, header_only);
  std::ostringstream log;
  Save s = Save::load(path, log);
  // Loading neither logs nor announces a copy; that waits for the first store. The log is written
  // to then, so the stream must outlive the Save.
  EXPECT_TRUE(log.str().empty());
  EXPECT_EQ(s.story.crew, (std::vector<std::uint16_t>{236}));
  s.store_now();
  ASSERT_FALSE(s.last_write_error) << *s.last_write_error;
  const fs::path kept = dir.path() / "kovo_save.dat.before-upgrade";
  EXPECT_EQ(read_bytes(kept), header_only);
  EXPECT_EQ(log.str(), "save: kept " + path.string() +
                           " as it was before this game brought it up to date, as " + kept.string() + "\n");
  // Only before the first store.
  s.story.reward_points = 5;
  s.store_now();
  // The second store replaces a file this game wrote itself, so there is nothing older to keep.
  EXPECT_FALSE(fs::exists(dir.path() / "kovo_save.dat.before-upgrade-2"));
  // When the copy cannot be made, the file is not replaced.
  write_bytes(path, header_only);
  Save t = Save::load(path, log, failing_writer);
  t.store_now();
  ASSERT_TRUE(t.last_write_error);
  EXPECT_EQ(read_bytes(path), header_only);
}

// A save whose unlocked players were stored out of order and with a repeat is read mended, and
// kept as it was before the first store replaces it, as an upgraded one is.
TEST(Save, AMendedFileIsKeptBeforeTheFirstStoreReplacesIt) {
  kovo_testkit::TempDir dir;
  const fs::path path = dir.path() / "kovo_save.dat";
  Story stored = some_story();
  // Sorting and dropping the repeated 160 gives 160, 170, 183, which is what the load must return.
  // The bytes kept aside must still have the original order.
  stored.unlocked_players = {183, 160, 170, 160};
  const Bytes bytes = stored.write();
  write_bytes(path, bytes);
  std::ostringstream log;
  Save s = Save::load(path, log);
  EXPECT_TRUE(log.str().empty()) << log.str();
  EXPECT_EQ(s.story.unlocked_players, (std::vector<std::uint16_t>{160, 170, 183}));
  s.store_now();
  ASSERT_FALSE(s.last_write_error) << *s.last_write_error;
  const fs::path kept = dir.path() / "kovo_save.dat.before-upgrade";
  EXPECT_EQ(read_bytes(kept), bytes);
  EXPECT_EQ(log.str(), "save: kept " + path.string() +
                           " as it was before this game brought it up to date, as " + kept.string() + "\n");
  // The save written in its place reads with nothing to mend, and keeps no second copy.
  Save again = Save::load(path, log);
  EXPECT_EQ(again.story.unlocked_players, s.story.unlocked_players);
  again.store_now();
  EXPECT_FALSE(fs::exists(dir.path() / "kovo_save.dat.before-upgrade-2"));
}

// The writer dies in the worst place: the new save is whole on the disc under its temporary name
// and the old one has not been replaced yet.
TEST(Save, ADeathBetweenFlushAndRenameLeavesTheOldSaveWhole) {
  kovo_testkit::TempDir dir;
  const fs::path path = dir.path() / "kovo_save.dat";
  std::ostringstream log;
  Save s = Save::load(path, log);
  s.story = some_story();
  s.store_now();
  ASSERT_FALSE(s.last_write_error) << *s.last_write_error;
  const Bytes old = read_bytes(path);

  s.story.reward_points = 98765;
  // Taken before the fork, so the parent can compare the child's temporary file with it.
  const Bytes wanted = s.story.write();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The hook is set in the child only, so the parent's later store runs normally. _exit skips
    // destructors, so the child neither removes the shared temporary folder nor carries on with
    // the test.
    kovo_assets::user_files::detail::set_before_rename([](const fs::path&, const fs::path&) { ::_exit(42); });
    s.store_now();
    ::_exit(1);  // the hook did not run
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 42 proves that the child died inside the hook, with 1 meaning that the store finished without
  // it. The checks below would tell nothing about an interrupted write otherwise.
  ASSERT_EQ(WEXITSTATUS(status), 42);

  EXPECT_EQ(read_bytes(path), old);
  const Save after = Save::load(path, log);
  EXPECT_EQ(after.story, some_story());
  EXPECT_TRUE(log.str().empty()) << log.str();
  // What the dead writer left is its own hidden file, whole, beside the save.
  std::vector<fs::path> others;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    if (e.path() != path) others.push_back(e.path());
  }
  ASSERT_EQ(others.size(), 1u);
  // The leading dot hides the file, and its name differs from the save's, so a later load doesn't
  // pick it up.
  EXPECT_EQ(others[0].filename().string().rfind(".kovo_save.dat.", 0), 0u) << others[0];
  EXPECT_EQ(read_bytes(others[0]), wanted);

  // The parent still holds the changed story, and the leftover file doesn't get in the way of the
  // next store.
  s.store_now();
  ASSERT_FALSE(s.last_write_error) << *s.last_write_error;
  EXPECT_EQ(read_bytes(path), wanted);
}

}  // namespace
}  // namespace story_save_test
}  // namespace kovo_game::story

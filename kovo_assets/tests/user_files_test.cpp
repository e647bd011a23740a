#include "kovo_assets/io/user_files.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "testkit/host/scoped_env.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace user_files_test {
namespace {

namespace fs = std::filesystem;
using kovo_assets::user_files::user_folder;
using kovo_assets::user_files::write_file_atomically;
using kovo_testkit::ScopedEnv;
using kovo_testkit::TempDir;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(UserFolder, FollowsTheHomeAndDocumentsRule) {
  struct Case {
    const char* name;
    bool userprofile, home;                               // which variables point into the temporary folder
    std::vector<const char*> profile_docs;                // folders made under the USERPROFILE home
    std::vector<const char*> home_docs;                   // folders made under the HOME home
    std::optional<std::string> found;                     // expected, relative to the temporary folder
    std::optional<std::string> data_home = std::nullopt;  // XDG_DATA_HOME, relative to it ("" as set)
  };
  const Case cases[] = {
      {"USERPROFILE wins over HOME",
       true,
       true,
       {"Documents"},
       {"Documents"},
       "profile/Documents/Zentho Marlo"},
      {"only HOME", false, true, {}, {"Documents"}, "home/Documents/Zentho Marlo"},
      {"Documents before OneDrive",
       false,
       true,
       {},
       {"OneDrive/Documents", "Documents"},
       "home/Documents/Zentho Marlo"},
      {"only OneDrive/Documents",
       false,
       true,
       {},
       {"OneDrive/Documents"},
       "home/OneDrive/Documents/Zentho Marlo"},
      // The other home is not searched when the first has no documents folder: the first home's
      // data folder is the place.
      {"USERPROFILE without documents", true, true, {}, {"Documents"}, "profile/.local/share/Zentho Marlo"},
      {"neither folder", false, true, {}, {}, "home/.local/share/Zentho Marlo"},
      {"neither folder, XDG_DATA_HOME set", false, true, {}, {}, "data/Zentho Marlo", "data"},
      {"a documents folder before XDG_DATA_HOME",
       false,
       true,
       {},
       {"Documents"},
       "home/Documents/Zentho Marlo",
       "data"},
      {"neither home variable, XDG_DATA_HOME set", false, false, {}, {}, "data/Zentho Marlo", "data"},
      {"neither variable", false, false, {}, {"Documents"}, std::nullopt},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::create_directories(dir.path() / "profile");
    fs::create_directories(dir.path() / "home");
    for (const char* d : c.profile_docs) fs::create_directories(dir.path() / "profile" / d);
    for (const char* d : c.home_docs) fs::create_directories(dir.path() / "home" / d);
    ScopedEnv profile("USERPROFILE",
                      c.userprofile ? std::optional((dir.path() / "profile").string()) : std::nullopt);
    ScopedEnv home("HOME", c.home ? std::optional((dir.path() / "home").string()) : std::nullopt);
    ScopedEnv data("XDG_DATA_HOME",
                   c.data_home ? std::optional((dir.path() / *c.data_home).string()) : std::nullopt);
    const auto got = user_folder();
    if (c.found) {
      EXPECT_EQ(got, dir.path() / *c.found) << c.name;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.name;
    }
  }
}

TEST(UserFolder, EmptyVariableCountsAsUnset) {
  // An empty USERPROFILE would otherwise make "Documents" relative to the working folder.
  TempDir dir;
  fs::create_directories(dir.path() / "Documents");
  ScopedEnv profile("USERPROFILE", "");
  ScopedEnv home("HOME", dir.path().string());
  EXPECT_EQ(user_folder(), dir.path() / "Documents" / "Zentho Marlo");
  // So does an empty or relative XDG_DATA_HOME, which would be read from the working folder.
  fs::remove(dir.path() / "Documents");
  ScopedEnv empty("XDG_DATA_HOME", "");
  EXPECT_EQ(user_folder(), dir.path() / ".local" / "share" / "Zentho Marlo");
  ScopedEnv relative("XDG_DATA_HOME", "data");
  EXPECT_EQ(user_folder(), dir.path() / ".local" / "share" / "Zentho Marlo");
}

TEST(WriteFileAtomically, WritesNewFileWithUmaskPermissionsAndLeavesNothingElse) {
  TempDir dir;
  const auto path = dir.path() / "launcher.json";
  const mode_t old_mask = ::umask(022);
  auto written = write_file_atomically(path, std::string_view("{\n  \"disc\": \"a\"\n}"));
  ::umask(old_mask);
  ASSERT_TRUE(written) << written.error().to_string();
  EXPECT_EQ(read_text(path), "{\n  \"disc\": \"a\"\n}");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"launcher.json"});
}

TEST(WriteFileAtomically, ReplacesWholeFileAndKeepsItsPermissions) {
  TempDir dir;
  const auto path = dir.path() / "save.bin";
  { std::ofstream(path) << "an older and much longer content than the new one"; }
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(write_file_atomically(path, std::string_view("new")));
  EXPECT_EQ(read_text(path), "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"save.bin"});
  // An empty content is a file too.
  ASSERT_TRUE(write_file_atomically(path, std::string_view()));
  EXPECT_EQ(fs::file_size(path), 0u);
}

// A name held by something other than a regular file is taken over through the temporary name,
// not written through: a symbolic link is replaced by the file, and what it pointed to is kept.
TEST(WriteFileAtomically, ReplacesASymbolicLinkWithoutFollowingIt) {
  for (const bool dangling : {false, true}) {
    TempDir dir;
    const auto target = dir.path() / "target";
    if (!dangling) {
      std::ofstream(target) << "keep";
    }
    const auto path = dir.path() / "launcher.json";
    fs::create_symlink(target, path);
    ASSERT_TRUE(write_file_atomically(path, std::string_view("new"))) << dangling;
    EXPECT_FALSE(fs::is_symlink(path)) << dangling;
    EXPECT_EQ(read_text(path), "new") << dangling;
    if (dangling) {
      EXPECT_FALSE(fs::exists(target));
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"launcher.json"});
    } else {
      EXPECT_EQ(read_text(target), "keep");
      EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"launcher.json", "target"}));
    }
  }
}

TEST(WriteFileAtomically, FailureLeavesOldContentAndNoTemporaryFile) {
  TempDir dir;
  // The rename fails: a non-empty folder stands where the file goes.
  const auto blocked = dir.path() / "blocked";
  fs::create_directories(blocked / "inside");
  auto renamed = write_file_atomically(blocked, std::string_view("x"));
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().kind(), kovo_assets::error::Error::Kind::Io);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"blocked"});

  // The temporary file cannot be made: the folder is a regular file.
  const auto file = dir.path() / "file";
  { std::ofstream(file) << "keep"; }
  auto nested = write_file_atomically(file / "launcher.json", std::string_view("x"));
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().message(), "Not a directory");
  EXPECT_EQ(read_text(file), "keep");

  // A missing folder is not created.
  EXPECT_FALSE(write_file_atomically(dir.path() / "missing" / "f", std::string_view("x")));
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

// An export's writers share one folder flush: from several threads at once, every file arrives
// whole in its own folder and no temporary file is left behind, and a failed write is still
// whole or nothing.
TEST(WriteFileAtomically, WritersSharingAFolderSyncLeaveWholeFilesInEveryFolder) {
  TempDir dir;
  const std::vector<fs::path> folders{dir.path() / "models", dir.path() / "portraits", dir.path()};
  for (const auto& f : folders) fs::create_directories(f);
  {
    kovo_assets::user_files::FolderSync sync;
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
      writers.emplace_back([&, w] {
        for (int k = 0; k < 15; ++k) {
          const auto path =
              folders[static_cast<std::size_t>(k % 3)] / ("w" + std::to_string(w) + "_" + std::to_string(k));
          const std::string text(static_cast<std::size_t>(100 * k + w), static_cast<char>('a' + w));
          ASSERT_TRUE(write_file_atomically(
              path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), sync));
        }
      });
    }
    for (auto& t : writers) t.join();
    sync.flush();
    // A failed rename through the shared flush leaves the folder as it was.
    const std::string x = "x";
    EXPECT_FALSE(write_file_atomically(folders[0],
                                       std::span(reinterpret_cast<const std::uint8_t*>(x.data()), 1), sync));
  }
  for (std::size_t f = 0; f < folders.size(); ++f) {
    std::vector<std::string> want;
    for (int w = 0; w < 4; ++w) {
      for (int k = static_cast<int>(f); k < 15; k += 3) {
        want.push_back("w" + std::to_string(w) + "_" + std::to_string(k));
        EXPECT_EQ(read_text(folders[f] / want.back()),
                  std::string(static_cast<std::size_t>(100 * k + w), static_cast<char>('a' + w)));
      }
    }
    if (f == 2) want.insert(want.end(), {"models", "portraits"});
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names_in(folders[f]), want) << folders[f];
  }
}

// A file written from pieces holds them one after another, however many there are (past the
// writer's batch of 64 vectors), empty ones anywhere among them.
TEST(WriteFileAtomically, PiecesArriveInOrderAsOneFile) {
  TempDir dir;
  const std::vector<std::vector<std::size_t>> shapes{{},
                                                     {0},
                                                     {0, 0, 0},
                                                     {5},
                                                     std::vector<std::size_t>(64, 3),
                                                     std::vector<std::size_t>(65, 1),
                                                     {0, 7, 0, 0, 1 << 20, 0, 9}};
  std::vector<std::size_t> long_mix;
  for (std::size_t k = 0; k < 300; ++k) long_mix.push_back(k % 5 == 0 ? 0 : (k * 37) % 1000);
  auto cases = shapes;
  cases.push_back(long_mix);
  for (std::size_t c = 0; c < cases.size(); ++c) {
    std::vector<std::string> texts;
    std::string whole;
    for (std::size_t k = 0; k < cases[c].size(); ++k) {
      std::string text(cases[c][k], '\0');
      for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (k + i) % 26);
      whole += text;
      texts.push_back(std::move(text));
    }
    std::vector<std::span<const std::uint8_t>> pieces;
    for (const auto& t : texts)
      pieces.emplace_back(reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
    const auto path = dir.path() / ("f" + std::to_string(c));
    kovo_assets::user_files::FolderSync sync;
    ASSERT_TRUE(write_file_atomically(path, kovo_assets::user_files::Pieces(pieces), sync)) << c;
    EXPECT_EQ(read_text(path), whole) << c;
  }
  EXPECT_EQ(names_in(dir.path()).size(), cases.size());
}

}  // namespace
}  // namespace user_files_test

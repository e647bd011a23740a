/*
 * These tests pin how the launcher's small JSON settings file is written, read back and located.
 * Text goes through settings::remember to disk and returns through settings::read, while the
 * refusal cases feed read a file or folder made by hand. Work happens under a fresh TempDir, and
 * the location test swaps environment variables through ScopedEnv, whose scopes decide which
 * values hold at each check.
 */
#include "kovo_launcher/system/settings.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include "kovo_launcher/tests/support.hpp"
#include "testkit/host/scoped_env.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace settings_test {
namespace {

namespace fs = std::filesystem;
namespace settings = kovo_launcher::settings;
using kovo_launcher_test::read_text;
using kovo_launcher_test::write_text;
using kovo_testkit::ScopedEnv;
using kovo_testkit::TempDir;

TEST(LauncherJson, WritesTheExactBytes) {
  TempDir dir;
  const auto file = dir.path() / "Zentho Marlo" / "launcher.json";
  ASSERT_TRUE(settings::remember(file, "/home/me/my \"best\" disc.iso"));
  // Two-space indent, the quote escaped, no line feed at the end; the folder made on the way.
  EXPECT_EQ(read_text(file), "{\n  \"disc\": \"/home/me/my \\\"best\\\" disc.iso\"\n}");
  EXPECT_EQ(settings::read(file), fs::path("/home/me/my \"best\" disc.iso"));

  // Other text survives the round trip as it is: non-ASCII letters and a backslash.
  ASSERT_TRUE(settings::remember(file, "/discs/caf\xC3\xA9\\1.iso"));
  EXPECT_EQ(read_text(file), "{\n  \"disc\": \"/discs/caf\xC3\xA9\\\\1.iso\"\n}");
  EXPECT_EQ(settings::read(file), fs::path("/discs/caf\xC3\xA9\\1.iso"));
}

TEST(LauncherJson, RefusesToWriteAPathThatIsNotUtf8) {
  TempDir dir;
  const auto file = dir.path() / "sub" / "launcher.json";
  // The byte 0xFF can't occur anywhere in UTF-8, so no JSON text can hold this path.
  EXPECT_EQ(settings::encode("/discs/\xFF.iso"), std::nullopt);
  auto r = settings::remember(file, "/discs/\xFF.iso");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "its path is not valid UTF-8");
  // The missing folder shows that the path is checked before anything is created, so a refusal
  // leaves no trace on disk.
  EXPECT_FALSE(fs::exists(dir.path() / "sub"));
}

TEST(LauncherJson, CountsOnlyAnObjectWithATextDisc) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nothing: no file
    std::optional<std::string> disc;
  };
  const Case cases[] = {
      {"missing file", std::nullopt, std::nullopt},
      {"bad JSON", "{\"disc\": \"/a.iso\"", std::nullopt},
      {"an array", "[\"/a.iso\"]", std::nullopt},
      {"a text alone", "\"/a.iso\"", std::nullopt},
      {"disc is a number", "{\"disc\": 5}", std::nullopt},
      {"disc is null", "{\"disc\": null}", std::nullopt},
      {"no disc", "{\"disk\": \"/a.iso\"}", std::nullopt},
      {"an empty file", "", std::nullopt},
      {"a repeated key", "{\"disc\": \"/a.iso\", \"disc\": \"/b.iso\"}", std::nullopt},
      {"extra keys count", "{\"theme\": 3, \"disc\": \"/a.iso\", \"more\": [1, 2]}", "/a.iso"},
      {"compact form", "{\"disc\":\"/b.iso\"}", "/b.iso"},
  };
  for (const auto& c : cases) {
    // A new folder per case keeps one case's file from being read by the next.
    TempDir dir;
    const auto file = dir.path() / "launcher.json";
    // The missing file case skips this write, which sets it apart from the empty file, written
    // with no bytes.
    if (c.content) write_text(file, *c.content);
    const auto got = settings::read(file);
    if (c.disc) {
      EXPECT_EQ(got, fs::path(*c.disc)) << c.name;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.name;
    }
  }
}

TEST(LauncherJson, IgnoresWhatIsNotAFileItCouldHaveWritten) {
  TempDir dir;
  fs::create_directories(dir.path() / "folder.json");
  EXPECT_EQ(settings::read(dir.path() / "folder.json"), std::nullopt);
  // A huge file is not read in: it is no settings of ours.
  const auto big = dir.path() / "big.json";
  // Trailing spaces are legal JSON and the object is 18 bytes long, so the file is 18 bytes over
  // the limit and its size is the one reason to refuse it.
  write_text(big, "{\"disc\": \"/a.iso\"}" + std::string(settings::kMaxFileSize, ' '));
  EXPECT_EQ(settings::read(big), std::nullopt);
}

TEST(LauncherJson, LivesInTheUserFolderOrTheWorkingFolder) {
  TempDir dir;
  fs::create_directories(dir.path() / "Documents");
  {
    ScopedEnv profile("USERPROFILE", std::nullopt);
    ScopedEnv home("HOME", dir.path().string());
    EXPECT_EQ(settings::path(), dir.path() / "Documents" / "Zentho Marlo" / "launcher.json");
  }
  // Cleared for the rest of the test, as a value set on the machine running it could move the data
  // folder away from .local/share.
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  {
    // No documents folder: the home's data folder, never the working folder.
    ScopedEnv profile("USERPROFILE", std::nullopt);
    // This folder is never created, so there is no Documents below it to find.
    ScopedEnv home("HOME", (dir.path() / "nobody").string());
    EXPECT_EQ(settings::path(),
              dir.path() / "nobody" / ".local" / "share" / "Zentho Marlo" / "launcher.json");
  }
  {
    ScopedEnv profile("USERPROFILE", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(settings::path(), fs::path("launcher.json"));
  }
}

}  // namespace
}  // namespace settings_test

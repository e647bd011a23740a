/*
 * Writes files through Out into a fresh temporary folder and reads the folder back from disk,
 * comparing contents, the list of entries and Out's two counters. The counters add up over the
 * life of one Out, so the expected numbers in a test depend on the writes before them. Failures
 * are returned as results whose text begins with a path, and after each one the tests check that
 * nothing was added to the folder or the counters.
 */
#include "kovo_export/files/out.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kovo_export/tests/glb_reader.hpp"
#include "testkit/host/temp.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace out_test {
namespace {

namespace fs = std::filesystem;
using kovo_export::out::Out;
using kovo_export_test::read_file;
using Bytes = std::vector<std::uint8_t>;

// Every entry below a folder, so a test sees any file a write left behind.
std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.push_back(fs::relative(e.path(), root).string());
  // Directory iteration has no fixed order, so the list is sorted to be comparable. Folders are
  // listed too.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Out, WritesFilesMakingTheFoldersAndCountsThem) {
  kovo_testkit::TempDir dir;
  Out out(dir.path());
  ASSERT_TRUE(out.bytes("a/b/c.bin", Bytes{1, 2, 3}));
  EXPECT_EQ(read_file(dir.path() / "a/b/c.bin"), (Bytes{1, 2, 3}));
  ASSERT_TRUE(out.bytes("empty.bin", Bytes{}));
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "empty.bin"));
  EXPECT_EQ(out.files_written(), 2u);
  EXPECT_EQ(out.bytes_written(), 3u);
  // A replacement counts as another file: with this byte and the three of "{}" plus line feed
  // below, the totals become 4 files and 3 + 0 + 1 + 3 = 7 bytes, though three files exist.
  ASSERT_TRUE(out.bytes("a/b/c.bin", Bytes{9}));  // replaced whole
  EXPECT_EQ(read_file(dir.path() / "a/b/c.bin"), (Bytes{9}));

  ASSERT_TRUE(out.json("j.json", kovo_export::json::Value::object()));
  EXPECT_EQ(read_file(dir.path() / "j.json"), (Bytes{'{', '}', '\n'}));
  EXPECT_EQ(out.files_written(), 4u);
  EXPECT_EQ(out.bytes_written(), 7u);
  EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"a", "a/b", "a/b/c.bin", "empty.bin", "j.json"}));
}

TEST(Out, AFailedWriteLeavesTheOldFileNoTemporaryAndTheCountersAlone) {
  kovo_testkit::TempDir dir;
  Out out(dir.path());
  // A regular file where a folder is needed.
  ASSERT_TRUE(out.bytes("block", Bytes{7}));
  // The message names "block", the entry that stands in the way, and not the file asked for.
  const auto blocked = out.bytes("block/x.bin", Bytes{1});
  ASSERT_FALSE(blocked);
  EXPECT_THAT(blocked.error().to_string(), ::testing::StartsWith((dir.path() / "block").string() + ": "));
  // A name the new file cannot be renamed over: a folder that holds a file.
  ASSERT_TRUE(out.bytes("taken/inside.bin", Bytes{5}));
  const auto over = out.bytes("taken", Bytes(100000, 3));
  ASSERT_FALSE(over);
  EXPECT_THAT(over.error().to_string(), ::testing::StartsWith((dir.path() / "taken").string() + ": "));
  // Just the two successful one-byte writes, "block" and "taken/inside.bin", are counted.
  EXPECT_EQ(out.files_written(), 2u);
  EXPECT_EQ(out.bytes_written(), 2u);
  EXPECT_EQ(read_file(dir.path() / "taken/inside.bin"), (Bytes{5}));
  EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"block", "taken", "taken/inside.bin"}));
}

// A picture whose pixels do not fill it is that file's failure, named by its path, not an
// exception that ends the program.
TEST(Out, APictureTheEncoderRefusesIsThatFilesError) {
  kovo_testkit::TempDir dir;
  Out out(dir.path());
  kovo_assets::ssh::Texture short_of_pixels;
  short_of_pixels.width = 2;
  short_of_pixels.height = 2;
  // 2 x 2 pixels of four bytes need 16 bytes, so 12 are one pixel short.
  short_of_pixels.rgba = Bytes(12, 255);
  const auto written = out.png("ui/a.png", short_of_pixels);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().to_string(),
            (dir.path() / "ui/a.png").string() + ": PNG data: 12 bytes for 2 x 2 pixels");
  EXPECT_EQ(out.files_written(), 0u);
  // The list includes folders, so this also shows that "ui" was not created for the refused
  // picture.
  EXPECT_TRUE(tree(dir.path()).empty());
}

TEST(Out, RefusesPathsThatLeaveTheFolderOrAreNotPlainNames) {
  kovo_testkit::TempDir dir;
  // Out's root is a subfolder that does not exist yet, so that "../up" would land inside the
  // temporary folder, where the checks below can see it.
  Out out(dir.path() / "out");
  for (const char* bad : {"/abs.bin", "", "a//b", "./a", "a/./b", "../up", "a/../../up", "a/", "back\\slash",
                          "drive:x", "ctl\x01", "del\x7F"}) {
    const auto r = out.bytes(bad, Bytes{1});
    ASSERT_FALSE(r) << bad;
    EXPECT_THAT(r.error().to_string(), ::testing::EndsWith(": not a path inside the output folder")) << bad;
  }
  // The explicit length keeps the zero byte and the x after it; a plain literal would end at
  // "nul", an acceptable name.
  EXPECT_FALSE(out.bytes(std::string("nul\0x", 5), Bytes{1}));
  EXPECT_EQ(out.files_written(), 0u);
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
  EXPECT_FALSE(fs::exists(dir.path() / "up"));
  EXPECT_TRUE(kovo_export::out::safe_relative("models/v3gc/pellix.glb"));
  // Dots are refused just as whole components "." and ".."; "..c" and "d..." are ordinary names.
  EXPECT_TRUE(kovo_export::out::safe_relative("a.b/..c/d..."));
}

}  // namespace
}  // namespace out_test

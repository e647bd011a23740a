/*
 * Checks how the window size is read from text and how the game's disc image is found. Size text
 * that breaks a rule is refused as a whole, and the window then opens at its default size. The
 * search goes by rank: a path given in KOVO_ISO, then a file named game.iso in any searched
 * folder, then other images that prove to hold the game. Folders come from the working folder and
 * its parents first, then from the program's.
 */
#include "kovo_render/app/window.hpp"

#include <string>
#include <vector>

#include "testkit/disc/iso_writer.hpp"
#include "testkit/host/scoped_env.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace window_test {
namespace {

namespace fs = std::filesystem;
using kovo_render::app::IsoSearch;
using kovo_testkit::ScopedEnv;
using kovo_testkit::TempDir;
using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;

// Blanks are allowed around the whole text but not inside, the x may be in either case, and each
// number may carry one plus sign. The smallest size is 160 by 120, both included.
TEST(WindowSize, ReadsWidthXHeightAndRefusesEverythingElse) {
  struct Case {
    std::string value;
    Size size;
  };
  const Size fallback;
  // 4294967296 is 2^32, one more than a 32-bit unsigned number holds, so it is refused and does
  // not wrap to 0. The \xFF stands in a literal of its own because a hex escape would otherwise
  // swallow the digits after it.
  for (const Case& c : std::vector<Case>{
           {" 1600x900 ", std::pair{1600u, 900u}},
           {"1600X900", std::pair{1600u, 900u}},
           {"+1600x+900", std::pair{1600u, 900u}},
           {"\t160x120\n", std::pair{160u, 120u}},
           {"159x900", fallback},
           {"1600x119", fallback},
           {"1600x", fallback},
           {"x900", fallback},
           {"1600 x 900", fallback},
           {"-1600x900", fallback},
           {"1600x900x2", fallback},
           {"++1600x900", fallback},
           {"4294967296x900", fallback},
           {"\xFF"
            "1600x900",
            fallback},
       }) {
    EXPECT_EQ(kovo_render::app::window_size(c.value), c.size) << c.value;
  }
}

TEST(WindowPlugin, TakesTheTitleAndTheSizeAtScaleOne) {
  {
    // The inner block ends this setting before the loop below sets the same variable again.
    ScopedEnv env("KOVO_WINDOW", " 1600x900 ");
    const auto plugin = kovo_render::app::window_plugin("Zentho Marlo");
    EXPECT_EQ(plugin.primary_window.title, "Zentho Marlo");
    EXPECT_EQ(plugin.primary_window.resolution.physical_width, 1600u);
    EXPECT_EQ(plugin.primary_window.resolution.physical_height, 900u);
    EXPECT_EQ(plugin.primary_window.resolution.logical_width, 1600.0f);
    EXPECT_EQ(plugin.primary_window.resolution.scale_factor, 1.0f);
  }
  // A variable without a value and one with a refused size lead to the same 1280 by 720; 159 is
  // not raised to 160.
  for (std::optional<std::string> value :
       {std::optional<std::string>(), std::optional<std::string>("159x900")}) {
    ScopedEnv env("KOVO_WINDOW", value);
    const auto plugin = kovo_render::app::window_plugin("t");
    EXPECT_EQ(plugin.primary_window.resolution.physical_width, 1280u);
    EXPECT_EQ(plugin.primary_window.resolution.physical_height, 720u);
  }
}

// Disc images for the search: the game's disc, and an ISO image of something else.
fs::path game_disc(const fs::path& path) { return kovo_testkit::SamplePrimaryDisc::make().write(path); }
// A proper ISO image whose one file has another name, so it is turned down for what it holds and
// not for its format.
fs::path other_disc(const fs::path& path) {
  fs::create_directories(path.parent_path());
  kovo_testkit::IsoBuilder().add_file("/SLUS_000.01", std::string_view("exe")).build().write(path);
  return path;
}

// Leaves KOVO_ISO out and sets the folders directly, so the result does not hang on the
// environment the tests run in.
IsoSearch in(const fs::path& working, std::optional<fs::path> program = std::nullopt) {
  return IsoSearch{std::nullopt, working, std::move(program)};
}

// A folder eight levels inside a temporary one: the search climbs at most seven folders above
// where it starts, so a disc image lying in the system's temporary folder is never met.
fs::path deep(const TempDir& dir) { return dir.path() / "1" / "2" / "3" / "4" / "5" / "6" / "7" / "8"; }

// A missing file or a folder is a plain no, not an error, so the search can go on to the next
// candidate.
TEST(IsTheGame, NeedsAnIsoImageHoldingTheExecutable) {
  TempDir dir;
  EXPECT_TRUE(kovo_render::app::is_the_game(game_disc(dir.path() / "a.iso")));
  EXPECT_FALSE(kovo_render::app::is_the_game(other_disc(dir.path() / "b.iso")));
  EXPECT_FALSE(kovo_render::app::is_the_game(dir.path() / "missing.iso"));
  EXPECT_FALSE(kovo_render::app::is_the_game(dir.path()));  // a folder
}

// The path is handed back although nothing exists there and a real game.iso lies in the searched
// folder: an explicit choice never falls back to the search.
TEST(FindIso, TakesKovoIsoUnchecked) {
  TempDir tmp;
  const fs::path dir = deep(tmp);
  game_disc(dir / "game.iso");
  IsoSearch where = in(dir);
  where.kovo_iso = (dir / "missing.iso").string();
  EXPECT_EQ(kovo_render::app::find_iso(where).value(), dir / "missing.iso");
}

TEST(FindIso, ReadsKovoIsoWhenSetAndNotEmpty) {
  {
    ScopedEnv env("KOVO_ISO", "/nowhere/x.iso");
    EXPECT_EQ(IsoSearch::from_process().kovo_iso, "/nowhere/x.iso");
  }
  ScopedEnv env("KOVO_ISO", "");
  const IsoSearch where = IsoSearch::from_process();
  // An empty variable counts as not set; otherwise the search would return an empty path
  // unchecked.
  EXPECT_EQ(where.kovo_iso, std::nullopt);
  EXPECT_TRUE(where.working_folder.has_value());
  EXPECT_TRUE(where.program_folder.has_value());
}

// The name game.iso is looked for in all folders before any other image is considered, and its
// contents are not tested, so here even a wrong disc wins.
TEST(FindIso, TakesAGameIsoUntestedBeforeAnyRealDisc) {
  TempDir tmp;
  const fs::path dir = deep(tmp);
  other_disc(dir / "game.iso");
  game_disc(dir / "a" / "b" / "real.iso");
  // Even the working folder's own real disc loses to a game.iso two folders up.
  EXPECT_EQ(kovo_render::app::find_iso(in(dir / "a" / "b")).value(), dir / "game.iso");
}

TEST(FindIso, TriesImagesInByteOrderOfTheirPaths) {
  TempDir tmp;
  const fs::path dir = deep(tmp);
  game_disc(dir / "b.iso");
  // The extension matches in either case, and A (65) sorts before b (98).
  game_disc(dir / "A.ISO");
  EXPECT_EQ(kovo_render::app::find_iso(in(dir)).value(), dir / "A.ISO");
  // Once A.ISO holds something else, it is tested, passed over, and the next path in order is
  // tried.
  other_disc(dir / "A.ISO");
  EXPECT_EQ(kovo_render::app::find_iso(in(dir)).value(), dir / "b.iso");
}

TEST(FindIso, SearchesTheProgramsFoldersAfterTheWorkingOnes) {
  TempDir tmp;
  const fs::path dir = deep(tmp);
  fs::create_directories(dir / "work");
  game_disc(dir / "install" / "disc.iSo");
  // The bin folder is never created, which does not stop the climb from it to install, where the
  // image lies.
  const auto found = kovo_render::app::find_iso(in(dir / "work", dir / "install" / "bin"));
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(*found, dir / "install" / "disc.iSo");
}

TEST(FindIso, SearchesEachFolderOnceAndAtMostSevenAbove) {
  const fs::path deep = "/a/b/c/d/e/f/g/h/i";
  const auto folders = kovo_render::app::search_folders(in(deep, deep));
  // The starting folder and seven above it make 8, ending at /a/b. Both starts are the same here,
  // and repeats are dropped, so it is not 16.
  ASSERT_EQ(folders.size(), 8u);
  EXPECT_EQ(folders.front(), deep);
  EXPECT_EQ(folders.back(), "/a/b");
  const auto shallow = kovo_render::app::search_folders(in("/x/y", "/x/z/"));
  // The second start adds only /x/z, without its trailing slash, because /x and / are already
  // listed from the first.
  EXPECT_EQ(shallow, (std::vector<fs::path>{"/x/y", "/x", "/", "/x/z"}));
}

TEST(FindIso, FailsWithTheMessageWhenNothingIsTheDisc) {
  TempDir tmp;
  const fs::path dir = deep(tmp);
  other_disc(dir / "other.iso");
  // Starting in a folder that does not exist still reaches the image in its parent, which is
  // tested and rejected, so the search ends with its message.
  const auto found = kovo_render::app::find_iso(in(dir / "missing"));
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().to_string(), kovo_render::app::kNotFound);
}

}  // namespace
}  // namespace window_test

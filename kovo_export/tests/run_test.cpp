/*
 * Runs the whole export in-process over a sample disc image and checks three things against one
 * another: the returned Report, the files on disk and the catalogue read back as JSON. The image
 * is written once for the suite, while each test has its own output folder, so tests do not see
 * each other's files. An error result means the run as a whole could not be done; a character that
 * fails leaves the result good and appears as a warning line whose index is in Report::failed.
 * Several expected numbers follow from the disc having records 0 to 12, of which 1 and 3 fail.
 */
#include "kovo_export/command/run.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kovo_export/characters/hires.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace run_test {
namespace {

namespace fs = std::filesystem;
using namespace kovo_export;
using nlohmann::ordered_json;

// Every file below a folder, relative, sorted.
std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> out;
  // A run that fails early may not have made its output folder, and the iterator would throw on a
  // missing one; no folder counts as no files.
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

ordered_json read_json(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // ordered_json keeps the members in file order, which the check of the catalogue's keys depends
  // on. Missing or malformed text makes parse throw and so fails the test.
  return ordered_json::parse(s.str());
}

// The sample disc with stock players up to record 12, so that record 1's failure line
// ("vexo2:1 Okonkwo: ...") can be told from record 12's.
kovo_testkit::SamplePrimaryDisc disc_to_twelve() {
  auto disc = kovo_testkit::SamplePrimaryDisc::make();
  // Ends with 13 records, 0 to 12. Each added player is named after the record count at that
  // moment, so record 12 is "Player12".
  while (disc.database.players.records() <= 12) {
    disc.add_stock_player("Stock", fmt::format("Player{}", disc.database.players.records()), 0);
  }
  return disc;
}

class ExportRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new kovo_testkit::TempDir;
    // Building the image is shared work; the tests read it and must not change it. Those that need
    // a damaged disc write an image of their own.
    image_ = disc_to_twelve().write(folder_->path() / "sample.iso");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  // The smallest usual run: no front-end art and four workers. Tests change the fields they are
  // about. The output folder is only named here, not created.
  Options options(const std::string& out_name) const {
    Options o;
    o.out = (dir_.path() / out_name).string();
    o.iso = image_.string();
    o.no_ui = true;
    o.threads = 4;
    return o;
  }
  // Runs without a picture pack. A test that needs one calls characters() itself.
  kovo_assets::Result<Report> run(const Options& o) const {
    auto progress = Progress::silent();
    return characters(o, hires_, progress);
  }

  static inline kovo_testkit::TempDir* folder_ = nullptr;
  static inline fs::path image_;
  kovo_testkit::TempDir dir_;
  hires::None_ hires_;
};

// The catalogue says how much of the GameCube edition's mapping table there is, with or without a
// pack; with one, a warning says which of its pictures cannot be used.
TEST_F(ExportRun, SaysHowMuchOfTheHdMappingTableItHolds) {
  // The seven missing counts add up to the 1008: 714 + 143 + 136 + 11 + 2 + 1 + 1. /xldscrn.bin is
  // in the table below but not in this line, because its single row is held and nothing of it is
  // missing.
  const std::string line =
      "hires: the mapping table holds 7 of its 1015 rows: pack pictures for the other 1008 are not used "
      "(714 of /xf/xf000002's 715, 143 of /fe/xaports.bin's 144, 136 of /fe/xateams.bin's 136, 11 of "
      "/fe/xafeload.bin's 14, 2 of /fe/xafebg.bin's 3, 1 of /fe/xafescrn.bin's 1, 1 of a court archive's 1)";
  // Flattens the catalogue's table to one string, "rows/fullRows: file rows/fullRows, ...", so
  // that one comparison covers the totals, the files and their order.
  const auto table_of = [](const ordered_json& catalog) {
    std::vector<std::string> files;
    for (const auto& f : catalog["hiresTable"]["files"])
      files.push_back(fmt::format("{} {}/{}", f["file"].get<std::string>(), f["rows"].get<int>(),
                                  f["fullRows"].get<int>()));
    return fmt::format("{}/{}: {}", catalog["hiresTable"]["rows"].get<int>(),
                       catalog["hiresTable"]["fullRows"].get<int>(), fmt::join(files, ", "));
  };
  // Held rows are 1 + 1 + 0 + 3 + 1 + 0 + 0 + 1 = 7, and the full counts add up to 1015.
  const std::string table =
      "7/1015: /xf/xf000002 1/715, /fe/xaports.bin 1/144, /fe/xateams.bin 0/136, /fe/xafeload.bin 3/14, "
      "/fe/xafebg.bin 1/3, /fe/xafescrn.bin 0/1, a court archive 0/1, /xldscrn.bin 1/1";

  auto o = options("without");
  o.only = {"vexo2:0"};
  const auto without = run(o);
  ASSERT_TRUE(without) << without.error().to_string();
  // With no pack the line would concern nobody, so it must be absent from the warnings while the
  // catalogue still carries the table.
  EXPECT_EQ(std::count(without->warnings.begin(), without->warnings.end(), line), 0);
  const auto plain = read_json(fs::path(o.out) / "catalog.json");
  EXPECT_EQ(plain["hires"], false);
  EXPECT_EQ(table_of(plain), table);

  auto pack = hires::Pack::open((dir_.path() / "no pictures").string());
  ASSERT_FALSE(pack);  // the folder must exist
  fs::create_directories(dir_.path() / "pack");
  // An empty folder is a valid pack, which is enough to bring the warning out.
  pack = hires::Pack::open((dir_.path() / "pack").string());
  ASSERT_TRUE(pack) << pack.error().to_string();
  o.out = (dir_.path() / "with").string();
  auto progress = Progress::silent();
  const auto with = characters(o, *pack, progress);
  ASSERT_TRUE(with) << with.error().to_string();
  EXPECT_EQ(std::count(with->warnings.begin(), with->warnings.end(), line), 1);
  // The line about the table is a warning and not a failure: its index must not be in failed.
  EXPECT_TRUE(with->failed.empty());
  EXPECT_EQ(table_of(read_json(fs::path(o.out) / "catalog.json")), table);
}

TEST_F(ExportRun, WritesModelsPortraitsLibrariesAndTheCatalogue) {
  auto o = options("out");
  // Adds anibig.glb and anifig.glb; without it a run writes just the base and moves libraries, as
  // the tests with a short list of characters show.
  o.all_anims = true;
  const auto report = run(o);
  ASSERT_TRUE(report) << report.error().to_string();
  const auto files = tree(o.out);
  for (const char* f : {"models/vexo2/0.glb", "models/vexo2/12.glb", "portraits/vexo2/0.png",
                        "portraits/vexo2/2.png", "anims/vexo2/base.glb", "anims/vexo2/moves.glb",
                        "anims/vexo2/anibig.glb", "anims/vexo2/anifig.glb", "catalog.json"}) {
    // binary_search needs the sorted order that tree() gives.
    EXPECT_TRUE(std::binary_search(files.begin(), files.end(), f)) << f;
  }
  // Record 1's body model and record 3's parts archive are missing; record 4's portrait sheet is
  // empty and record 5's portrait number is past the list.
  for (const char* f :
       {"models/vexo2/1.glb", "models/vexo2/3.glb", "portraits/vexo2/4.png", "portraits/vexo2/5.png"}) {
    EXPECT_FALSE(std::binary_search(files.begin(), files.end(), f)) << f;
  }
  // 13 records less the two that fail. Records 4 and 5 lack a portrait but have a model, so they
  // count.
  EXPECT_EQ(report->characters, 11u);
  // The report counts writes, not distinct files. The two agree here because no character is asked
  // for twice.
  EXPECT_EQ(report->files, files.size());
  std::uint64_t bytes = 0;
  for (const auto& f : files) bytes += fs::file_size(fs::path(o.out) / f);
  EXPECT_EQ(report->bytes, bytes);

  const auto catalog = read_json(fs::path(o.out) / "catalog.json");
  std::vector<std::string> keys;
  for (const auto& [k, v] : catalog.items()) keys.push_back(k);
  // The order is part of the check, so a new section has to be added here at its place in the
  // file.
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "generated", "roster", "hires", "hiresTable", "games",
                                            "skeletons", "teams", "moves", "scripts", "animationSets",
                                            "clips", "characters", "options", "rules", "ui", "warnings"}));
  EXPECT_EQ(catalog["roster"], "original");
  EXPECT_EQ(catalog["ui"], nullptr);
  const auto& characters = catalog["characters"];
  // Failed characters keep their entry, with a null model, so an index into this list is still the
  // record number.
  ASSERT_EQ(characters.size(), 13u);
  EXPECT_EQ(characters[0]["model"], "models/vexo2/0.glb");
  EXPECT_EQ(characters[0]["portrait"], "portraits/vexo2/0.png");
  EXPECT_EQ(characters[1]["model"], nullptr);
  EXPECT_EQ(characters[3]["kind"], "created");
  EXPECT_EQ(characters[3]["model"], nullptr);
  EXPECT_EQ(characters[4]["portrait"], nullptr);
  EXPECT_EQ(characters[12]["model"], "models/vexo2/12.glb");
  EXPECT_EQ(catalog["animationSets"].size(), 13u);
  EXPECT_EQ(catalog["clips"]["WALK_CYCLE_NOBALL_01_3"]["file"], "anims/vexo2/base.glb");
  // The disc's gait records name the walk's records, so it is a base clip; the trick is a move.
  EXPECT_EQ(catalog["clips"]["walk"]["file"], "anims/vexo2/base.glb");
  EXPECT_EQ(catalog["clips"]["trick_spin"]["file"], "anims/vexo2/moves.glb");
  EXPECT_EQ(catalog["clips"]["orphan_5"]["file"], "anims/vexo2/anifig.glb");
  // 360 + 180 + 108 = 648, the middle term being the sum of the numbers 16 to 24. The cap in the
  // rules comes to the same total as record 12's.
  EXPECT_EQ(catalog["characters"][12]["baseTotal"], 9 * 40 + (16 + 24) * 9 / 2 + 9 * 12);
  EXPECT_EQ(catalog["rules"]["ratingTotalCap"], 9 * 40 + (16 + 24) * 9 / 2 + 9 * 12);
  std::vector<std::string> warnings = catalog["warnings"];
  // Compared as lists, so the catalogue must hold the same lines in the same order as the report.
  EXPECT_EQ(warnings, report->warnings);
  // The name is part of the prefix because "vexo2:1" alone would also match a line about record
  // 12.
  EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                          [](const std::string& w) { return w.starts_with("vexo2:1 Okonkwo: "); }),
            1);
  EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                          [](const std::string& w) { return w.starts_with("vexo2:3 New Player: "); }),
            1);
  // Records 4 and 5 are written without the portraits they name, and each line says why.
  const auto one = [&](std::string_view start, std::string_view end) {
    return std::count_if(warnings.begin(), warnings.end(),
                         [&](const std::string& w) { return w.starts_with(start) && w.ends_with(end); });
  };
  EXPECT_EQ(one("vexo2:4 ", ": no portrait: sheet 2 of /FE/XAPORTS.BIN holds no picture"), 1);
  EXPECT_EQ(one("vexo2:5 ", ": no portrait: portrait 9 is past the 3 sheets of /FE/XAPORTS.BIN"), 1);
  // The two characters are the run's failures, and nothing else is.
  std::vector<std::string> failed;
  // failed holds indexes into warnings, not record numbers; at() throws if one is out of range.
  // Sorting the lines makes the checks below independent of which worker finished first.
  for (const std::size_t k : report->failed) failed.push_back(report->warnings.at(k));
  std::sort(failed.begin(), failed.end());
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_TRUE(failed[0].starts_with("vexo2:1 Okonkwo: ")) << failed[0];
  EXPECT_TRUE(failed[1].starts_with("vexo2:3 New Player: ")) << failed[1];
}

// Every file's bytes (the catalogue's without its time stamp), the warning lines in their order
// (the failure lines of places arise in the order the workers meet them: compared as a set) and
// the counts, the same for any number of workers, with every library and a player listed twice.
TEST_F(ExportRun, AnyNumberOfThreadsWritesTheSameBytesAndWarnings) {
  // What is compared between runs. The failure lines are held apart in a set, so their order does
  // not count, while the order of the other warnings does.
  struct Run {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> warnings;
    std::set<std::string> failures;
    std::size_t characters = 0, clips = 0, count = 0;
    bool operator==(const Run&) const = default;
  };
  std::optional<Run> first;
  // The run with one worker comes first and is the reference for the rest. The run with 2 must
  // come after it, since it looks its records up in the folder t1. A setting of 0 has to give the
  // same output too.
  for (const std::size_t threads : {1u, 8u, 2u, 15u, 0u}) {
    auto o = options(fmt::format("t{}", threads));
    o.threads = threads;
    o.all_anims = true;
    if (threads == 2) o.only = {"vexo2:2", "vexo2:1", "vexo2:2", "vexo2:0", "vexo2:12"};
    const auto report = run(o);
    ASSERT_TRUE(report) << report.error().to_string();
    Run r{{}, {}, {}, report->characters, report->clips, report->files};
    for (const auto& f : tree(o.out)) {
      std::ifstream in(fs::path(o.out) / f, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      std::string text = bytes.str();
      if (f == "catalog.json") {
        // The time stamp differs between runs, so it is taken out and the document is written
        // again. Both sides go through the same dump, and members keep their order, so a changed
        // order still shows.
        auto catalog = ordered_json::parse(text);
        ASSERT_TRUE(catalog.contains("generated"));
        catalog.erase("generated");
        text = catalog.dump(1);
      }
      r.files.emplace_back(f, std::move(text));
    }
    const std::set<std::size_t> failed(report->failed.begin(), report->failed.end());
    // The ", void()" gives both branches of the conditional the type void; insert returns a pair
    // and push_back nothing, which would not compile together.
    for (std::size_t k = 0; k < report->warnings.size(); ++k)
      (failed.contains(k) ? r.failures.insert(report->warnings[k]),
       void()             : r.warnings.push_back(report->warnings[k]));
    // Fails if two failures have the same text, which the set would otherwise hide.
    EXPECT_EQ(r.failures.size(), failed.size());
    if (threads == 2) {
      // Record 2 twice, record 1 failing: the same records as the whole run's, two of them.
      ASSERT_TRUE(first);
      const auto catalog = read_json(fs::path(o.out) / "catalog.json");
      const auto all = read_json(dir_.path() / "t1" / "catalog.json");
      for (const char* section : {"characters", "animationSets"}) {
        // Five ids with record 2 twice leave four entries: 2, 1, 0 and 12.
        ASSERT_EQ(catalog[section].size(), 4u) << section;
        for (const auto& c : catalog[section]) {
          const auto same = std::find_if(all[section].begin(), all[section].end(),
                                         [&](const ordered_json& a) { return a["id"] == c["id"]; });
          ASSERT_NE(same, all[section].end()) << section << " " << c["id"];
          EXPECT_EQ(*same, c) << section;
        }
      }
      // Records 2, 0 and 12 are written and record 1 fails; the repeated record 2 counts once.
      EXPECT_EQ(report->characters, 3u);
      // This run covers part of the disc, so it is not compared with the reference as a whole.
      continue;
    }
    if (!first) {
      first = std::move(r);
      continue;
    }
    EXPECT_TRUE(r == *first) << threads;
    // Already part of the comparison above; repeated so that a mismatch prints the lines that
    // differ.
    EXPECT_EQ(r.warnings, first->warnings) << threads;
    EXPECT_EQ(r.failures, first->failures) << threads;
  }
  ASSERT_TRUE(first);
  // Without a failure in the reference, the comparison of the sets would prove nothing.
  EXPECT_FALSE(first->failures.empty());
}

TEST_F(ExportRun, OnlyTwiceWritesTwiceAndListsOnce) {
  auto o = options("twice");
  // "+2" is read as the number 2, so the first two ids name one record. The third belongs to a
  // disc this run was not given and is passed over without an error.
  o.only = {"vexo2:2", "vexo2:+2", "v3gc:pellix"};
  const auto report = run(o);
  ASSERT_TRUE(report) << report.error().to_string();
  // Seven writes leave five files on disk, as the second model and portrait replace the first.
  EXPECT_EQ(report->characters, 1u);
  // Model and portrait twice, the two shared libraries and the catalogue.
  EXPECT_EQ(report->files, 7u);
  EXPECT_EQ(tree(o.out),
            (std::vector<std::string>{"anims/vexo2/base.glb", "anims/vexo2/moves.glb", "catalog.json",
                                      "models/vexo2/2.glb", "portraits/vexo2/2.png"}));
  const auto catalog = read_json(fs::path(o.out) / "catalog.json");
  ASSERT_EQ(catalog["characters"].size(), 1u);
  EXPECT_EQ(catalog["characters"][0]["id"], "vexo2:2");
  EXPECT_EQ(catalog["animationSets"].size(), 1u);
}

TEST_F(ExportRun, OnlyOtherDiscsIdsStillWritesTheSharedLibraries) {
  auto o = options("none");
  // None of these matches: one is for a disc not given, one has the disc's name in capitals, and
  // record 13 is one past the last. That is not an error; the run simply has no characters.
  o.only = {"v1gc:orvo_kalbert", "VEXO2:3", "vexo2:13"};
  const auto report = run(o);
  ASSERT_TRUE(report) << report.error().to_string();
  EXPECT_EQ(report->characters, 0u);
  EXPECT_EQ(tree(o.out),
            (std::vector<std::string>{"anims/vexo2/base.glb", "anims/vexo2/moves.glb", "catalog.json"}));
  EXPECT_TRUE(read_json(fs::path(o.out) / "catalog.json")["characters"].empty());
}

TEST_F(ExportRun, AFailureOfRecordOneLeavesRecordTwelveWritten) {
  auto o = options("one");
  o.only = {"vexo2:1", "vexo2:12"};
  const auto report = run(o);
  ASSERT_TRUE(report) << report.error().to_string();
  EXPECT_EQ(report->characters, 1u);
  const auto catalog = read_json(fs::path(o.out) / "catalog.json");
  // Record 1 keeps its entry in front of record 12, so index 1 is record 12 here and not a record
  // number.
  ASSERT_EQ(catalog["characters"].size(), 2u);
  EXPECT_EQ(catalog["characters"][0]["model"], nullptr);
  EXPECT_EQ(catalog["characters"][1]["model"], "models/vexo2/12.glb");
}

// The disc's line is a failure of the run (main exits 1), but the run goes on and writes the rest.
TEST_F(ExportRun, AGameCubeDiscThatCannotBeOpenedFailsItsJobAndTheArtFollowsTheExport) {
  auto o = options("gc");
  o.only = {"vexo2:0"};
  o.v3 = "/nowhere/v3.rvz";
  const auto report = run(o);
  ASSERT_TRUE(report) << report.error().to_string();
  const auto warning =
      std::find_if(report->warnings.begin(), report->warnings.end(),
                   [](const std::string& w) { return w.starts_with("--v3 /nowhere/v3.rvz: "); });
  ASSERT_NE(warning, report->warnings.end());
  EXPECT_TRUE(warning->starts_with(
      "--v3 /nowhere/v3.rvz: unexpected data: GameCube disc: cannot open /nowhere/v3.rvz: "))
      << *warning;
  // The unopened disc is the run's one failure, and its index leads to exactly this line.
  EXPECT_EQ(report->failed,
            std::vector<std::size_t>{static_cast<std::size_t>(warning - report->warnings.begin())});
  // A disc that could not be opened is not listed among the games.
  EXPECT_EQ(read_json(fs::path(o.out) / "catalog.json")["games"].size(), 1u);
  // The same options again, the unopened disc included, but with the art: its failure must not
  // keep the pictures from being written.
  o.no_ui = false;
  o.out = (dir_.path() / "ui").string();
  const auto art = run(o);
  ASSERT_TRUE(art) << art.error().to_string();
  const auto catalog = read_json(fs::path(o.out) / "catalog.json");
  EXPECT_EQ(catalog["ui"], "ui/manifest.json");
  EXPECT_EQ(read_json(fs::path(o.out) / "ui/manifest.json")["kit"]["shoes"][15]["file"],
            "ui/kit/shoes/15.png");
}

// ---- bad input: one message, nothing partial or temporary left ----

std::vector<std::string> temporaries(const fs::path& root) {
  // Matches ".tmp" anywhere in the relative path, so a file inside a folder of such a name is
  // found as well.
  std::vector<std::string> out;
  for (const auto& f : tree(root)) {
    if (f.find(".tmp") != std::string::npos) out.push_back(f);
  }
  return out;
}

TEST_F(ExportRun, AMissingImageOrAFileThatIsNoImageNamesTheImage) {
  auto o = options("missing");
  o.iso = (dir_.path() / "nowhere.iso").string();
  const auto missing = run(o);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().to_string().starts_with(o.iso + ": ")) << missing.error().to_string();

  // A file that opens but holds no disc image, where the case above has no file at all. Both
  // messages must begin with the image's path.
  const std::vector<std::uint8_t> junk(5000, 0x5A);
  o.iso = dir_.write("junk.iso", junk).string();
  o.out = (dir_.path() / "junk").string();
  const auto not_iso = run(o);
  ASSERT_FALSE(not_iso);
  EXPECT_TRUE(not_iso.error().to_string().starts_with(o.iso + ": ")) << not_iso.error().to_string();
  EXPECT_EQ(tree(o.out), std::vector<std::string>{});
}

TEST_F(ExportRun, AnOutputFolderBlockedByAFileFailsWithItsPath) {
  const auto blocker = dir_.write("blocked", std::vector<std::uint8_t>{1, 2, 3});
  // The output folder would lie below a regular file, so it cannot be made. That ends the whole
  // run, unlike the blocked models folder further down, which costs just the characters.
  auto o = options("blocked/out");
  const auto blocked = run(o);
  ASSERT_FALSE(blocked);
  const std::string text = blocked.error().to_string();
  EXPECT_NE(text.find(blocker.string()), std::string::npos) << text;
  // The file in the way must keep its three bytes.
  EXPECT_EQ(fs::file_size(blocker), 3u);

  // A file where the models folder would go: every character fails, the run goes on.
  const auto base = dir_.path() / "models_blocked";
  dir_.write("models_blocked/models", std::vector<std::uint8_t>{9});
  o.out = base.string();
  o.only = {"vexo2:0"};
  const auto partial = run(o);
  ASSERT_TRUE(partial) << partial.error().to_string();
  EXPECT_EQ(partial->characters, 0u);
  const auto line = std::find_if(partial->warnings.begin(), partial->warnings.end(),
                                 [](const std::string& w) { return w.starts_with("vexo2:0 Dario Vents: "); });
  ASSERT_NE(line, partial->warnings.end());
  // The character's line has to name the path that blocked it, or the user could not tell what to
  // move.
  EXPECT_NE(line->find((base / "models").string()), std::string::npos) << *line;
  EXPECT_TRUE(temporaries(base).empty());
}

// The executable's tables are optional: without them the run says so first, in the order it
// reads them, whatever the number of workers, and its failures (records 1 and 3) follow.
TEST_F(ExportRun, AnUnreadableExecutablesLinesComeFirstInReadingOrder) {
  auto disc = disc_to_twelve();
  // Filler bytes in which none of the three tables can be read; the rest of the disc is as before.
  disc.executable = std::vector<std::uint8_t>(4096, 0xEE);
  const auto image = disc.write(dir_.path() / "no_executable.iso");
  for (const std::size_t threads : {1u, 8u}) {
    auto o = options(fmt::format("no_executable{}", threads));
    o.iso = image.string();
    o.threads = threads;
    const auto report = run(o);
    ASSERT_TRUE(report) << report.error().to_string();
    // Three lines for the tables, two for the failed characters and two for the missing portraits.
    ASSERT_EQ(report->warnings.size(), 7u) << threads;
    EXPECT_TRUE(report->warnings[0].starts_with("move scripts: ")) << report->warnings[0];
    EXPECT_TRUE(report->warnings[1].starts_with("animation rows: ")) << report->warnings[1];
    EXPECT_TRUE(report->warnings[2].starts_with("gait records: ")) << report->warnings[2];
    // Just the lines of records 1 and 3 are failures. The tables' lines at 0 to 2 and the
    // portraits' at 5 and 6 are warnings.
    ASSERT_EQ(report->failed, (std::vector<std::size_t>{3, 4})) << threads;
    EXPECT_TRUE(report->warnings[3].starts_with("vexo2:1 Okonkwo: ")) << report->warnings[3];
    EXPECT_TRUE(report->warnings[4].starts_with("vexo2:3 ")) << report->warnings[4];
    // The two characters written without the portraits their records name (see below).
    EXPECT_TRUE(report->warnings[5].starts_with("vexo2:4 ")) << report->warnings[5];
    EXPECT_TRUE(report->warnings[6].starts_with("vexo2:5 ")) << report->warnings[6];
    EXPECT_EQ(read_json(fs::path(o.out) / "catalog.json")["warnings"], ordered_json(report->warnings));
  }
}

TEST_F(ExportRun, ABrokenBankFailsTheRunBeforeAnyCharacter) {
  auto disc = kovo_testkit::SamplePrimaryDisc::make();
  // Damages one animation bank. Unlike the executable's tables a bank is required, so the run
  // returns an error and no warning.
  disc.banks[1] = std::vector<std::uint8_t>(64, 0xEE);
  auto o = options("broken");
  o.iso = disc.write(dir_.path() / "broken.iso").string();
  const auto report = run(o);
  ASSERT_FALSE(report);
  EXPECT_FALSE(report.error().to_string().empty());
  // The error has to come before the first write: not even a catalogue or a shared library may be
  // left.
  EXPECT_EQ(tree(o.out), std::vector<std::string>{});
}

}  // namespace
}  // namespace run_test

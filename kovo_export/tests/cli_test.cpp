/*
 * Checks the kovo-export command line at two levels. The program tests start the built executable
 * with a chosen argument list and environment, then compare exit code, standard output and
 * standard error in full, so a stray line on either stream fails them. The in-process tests call
 * the option parser and the text helpers directly, which lets them look at single fields of the
 * parsed options. A golden file pins the usage text once, and the program tests then take it from
 * cli::usage().
 */
#include "kovo_export/command/cli.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kovo_assets/disc/game_disc.hpp"
#include "kovo_export/tests/program.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/wrong_discs.hpp"

#include <gtest/gtest.h>

namespace cli_test {
namespace {

using namespace kovo_export;
using kovo_assets::game_disc::Verdict;
using kovo_export_test::Environment;
using kovo_export_test::exporter;
using kovo_export_test::run;

// Binary mode keeps the line ends as they are on disk, which a byte-for-byte comparison needs. A
// file that cannot be opened gives an empty string instead of an error, so a caller must check for
// that.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The environment variable wins over the path compiled in, so a built test can run against a
// source tree that lies elsewhere. Set to the empty string, it still counts as set.
std::filesystem::path source_dir() {
  const char* dir = std::getenv("KOVO_SOURCE_DIR");
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path(KOVO_SOURCE_DIR_FALLBACK);
}

TEST(ExportUsage, IsTheGoldenTextByteForByte) {
  const std::string golden = read_text(source_dir() / "kovo_export/tests/usage.golden");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(cli::usage(), golden);
}

// ---- the program, run as a user would ----

struct ProgramCase {
  // Becomes the last part of the test's name, so it must be unique in the table and keep to
  // characters GoogleTest accepts there, such as letters and digits.
  const char* name;
  std::vector<std::string> args;
  Environment env;
  int exit;
  bool usage_on_out;
  std::string err_line;  // the first line on standard error ("" for none)
  bool usage_on_err;
};

class ExportProgram : public testing::TestWithParam<ProgramCase> {};

TEST_P(ExportProgram, PrintsAndExitsAsTheCommandLineSays) {
  const auto& c = GetParam();
  Environment env = c.env;
  // The shell that runs the tests may have KOVO_ISO set. Marking it absent unless a case sets it
  // keeps NoDiscImage from finding a disc path there.
  if (!env.contains("KOVO_ISO")) env["KOVO_ISO"] = std::nullopt;
  const auto ran = run(exporter(), c.args, env);
  const std::string usage(cli::usage());
  EXPECT_EQ(ran.exit, c.exit);
  EXPECT_EQ(ran.out, c.usage_on_out ? usage : "");
  // For UnknownCommand this gives "kovo-export: unknown command foo", a line end and then the
  // usage text; with no line and no usage it is empty.
  const std::string expected_err =
      (c.err_line.empty() ? "" : "kovo-export: " + c.err_line + "\n") + (c.usage_on_err ? usage : "");
  EXPECT_EQ(ran.err, expected_err);
}

// Some rows fix the order of the checks: ThreadsWithLetters gives no --out, yet the bad number is
// what gets reported, so values are checked while the arguments are read and missing options
// afterwards. The number in ThreadsPastTheWord is 2 to the 64th, one more than a 64-bit unsigned
// count can hold.
const ProgramCase kProgramCases[] = {
    {"NoArguments", {}, {}, 0, true, "", false},
    {"LongHelp", {"--help"}, {}, 0, true, "", false},
    {"ShortHelp", {"-h"}, {}, 0, true, "", false},
    {"HelpFirstIgnoresTheRest", {"-h", "nonsense"}, {}, 0, true, "", false},
    {"HelpAfterTheCommandIsAnOption",
     {"characters", "--help"},
     {},
     1,
     false,
     "unknown option --help (see usage)",
     true},
    {"UnknownCommand", {"foo"}, {}, 1, false, "unknown command foo", true},
    {"CommandsAreCaseSensitive", {"Characters"}, {}, 1, false, "unknown command Characters", true},
    {"OptionWithoutValue", {"characters", "--out"}, {}, 1, false, "--out needs a value (see usage)", true},
    {"NothingAfterCharacters",
     {"characters"},
     {},
     1,
     false,
     "characters needs --out <dir> (see usage)",
     true},
    {"NoDiscImage",
     {"characters", "--out", "x"},
     {},
     1,
     false,
     "characters needs --vexo2 <iso> or $KOVO_ISO (see usage)",
     true},
    {"NegativeThreads",
     {"characters", "--out", "x", "--vexo2", "d", "--threads", "-1"},
     {},
     1,
     false,
     "--threads needs a number (see usage)",
     true},
    {"ThreadsWithLetters",
     {"characters", "--threads", "8x"},
     {},
     1,
     false,
     "--threads needs a number (see usage)",
     true},
    {"EmptyThreads",
     {"characters", "--threads", ""},
     {},
     1,
     false,
     "--threads needs a number (see usage)",
     true},
    {"ThreadsPastTheWord",
     {"characters", "--threads", "18446744073709551616"},
     {},
     1,
     false,
     "--threads needs a number (see usage)",
     true},
    {"FirstBadArgumentStops",
     {"characters", "--bogus", "--threads", "x"},
     {},
     1,
     false,
     "unknown option --bogus (see usage)",
     true},
    {"SaveInfoWithoutFile", {"save-info"}, {}, 1, false, "save-info needs a save file", true},
    {"SaveInfoMissingFileAndLaterArgumentsIgnored",
     {"save-info", "/nonexistent/kovo_save.dat", "b"},
     {},
     1,
     false,
     "/nonexistent/kovo_save.dat: No such file or directory",
     false},
    {"CheckRosterWithoutFile",
     {"check-roster"},
     {},
     1,
     false,
     "check-roster needs a roster.json (see usage)",
     true},
    {"CheckRosterOptionWithoutValue",
     {"check-roster", "roster.json", "--vexo2"},
     {},
     1,
     false,
     "--vexo2 needs a value (see usage)",
     true},
    // Only "usage" brings the usage text for this command, not "needs" nor "unknown".
    {"CheckRosterMissingFile",
     {"check-roster", "/nonexistent/roster.json"},
     {},
     1,
     false,
     "/nonexistent/roster.json: No such file or directory",
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExportProgram, testing::ValuesIn(kProgramCases),
                         [](const auto& info) { return std::string(info.param.name); });

// KOVO_ISO is set but empty, so the export goes on with an empty path, and the expected line has
// nothing but a space between its two colons.
TEST(ExportProgram, AnEmptyKovoIsoStillCountsAsAPathThatNamesNothing) {
  const auto dir = std::filesystem::temp_directory_path() / "kovo_export_cli_empty_iso";
  std::filesystem::remove_all(dir);
  const auto ran = run(exporter(), {"characters", "--out", dir.string(), "--no-ui"}, {{"KOVO_ISO", ""}});
  EXPECT_EQ(ran.exit, 1);
  EXPECT_EQ(ran.out, "");
  // What the file is, no usage, and nothing before it.
  EXPECT_EQ(ran.err,
            "kovo-export: : " + std::string(kovo_assets::game_disc::message(Verdict::Missing)) + "\n");
  std::filesystem::remove_all(dir);
}

// Each file a user may give in place of the game's disc: before anything else, the line every
// program says of it, then the reader's own words of it (when the check has them), and exit code 1.
TEST(ExportProgram, AWrongDiscIsSaidFirstAsEveryProgramSaysIt) {
  kovo_testkit::TempDir dir;
  for (const auto& wrong : kovo_testkit::write_wrong_discs(dir.path())) {
    const std::string path = wrong.path.string();
    const std::string first =
        "kovo-export: " + path + ": " + std::string(kovo_assets::game_disc::message(wrong.verdict)) + "\n";
    const auto out = dir.path() / "out";
    const auto ran = run(exporter(), {"characters", "--vexo2", path, "--out", out.string(), "--no-ui"},
                         {{"KOVO_ISO", std::nullopt}});
    EXPECT_EQ(ran.exit, 1) << wrong.what;
    EXPECT_EQ(ran.out, "") << wrong.what;
    // The same file is examined in this process to learn whether the check has more to say. An
    // empty detail means the second line must be absent, not blank.
    const std::string detail = kovo_assets::game_disc::examine(wrong.path).detail;
    EXPECT_EQ(ran.err, first + (detail.empty() ? "" : "kovo-export: " + detail + "\n")) << wrong.what;
    EXPECT_FALSE(std::filesystem::exists(out)) << wrong.what;
  }
}

// ---- the characters options, parsed in process ----

Options parsed(std::vector<std::string> args, std::optional<std::string> kovo_iso = std::nullopt) {
  // Seven is passed as the default thread count. The tests that give --threads use other numbers,
  // so the default and a given count can be told apart.
  auto o = cli::parse_characters(args, std::move(kovo_iso), 7);
  // The streamed error() is evaluated only when the check fails, which matters because a
  // successful result holds no error to read.
  EXPECT_TRUE(o.has_value()) << o.error();
  return o ? *o : Options{};
}

TEST(ExportCharactersOptions, LastValueWinsAndVexo2BeatsTheEnvironment) {
  const auto o =
      parsed({"--out", "a", "--out", "b", "--vexo2", "p", "--all-anims", "--all-anims"}, "env.iso");
  EXPECT_EQ(o.out, "b");
  EXPECT_EQ(o.iso, "p");
  EXPECT_TRUE(o.all_anims);
  EXPECT_FALSE(o.no_ui);
  EXPECT_EQ(o.threads, 7u);
  EXPECT_EQ(parsed({"--out", "a"}, "env.iso").iso, "env.iso");
  EXPECT_EQ(parsed({"--out", "a"}, "").iso, "");
  // A value may begin with '-'.
  EXPECT_EQ(parsed({"--out", "--no-ui", "--vexo2", "d"}).out, "--no-ui");
}

TEST(ExportCharactersOptions, ThreadCountsTakeOneLeadingPlusAndZero) {
  EXPECT_EQ(parsed({"--out", "a", "--vexo2", "d", "--threads", "+8"}).threads, 8u);
  EXPECT_EQ(parsed({"--out", "a", "--vexo2", "d", "--threads", "0"}).threads, 0u);
  // Rejected in turn: two signs, a sign without digits, a blank before, a blank after, and a minus
  // sign even before zero.
  for (const char* bad : {"++8", "+", " 8", "8 ", "-0"}) {
    const std::vector<std::string> args{"--out", "a", "--vexo2", "d", "--threads", bad};
    EXPECT_FALSE(cli::parse_characters(args, std::nullopt, 4).has_value()) << bad;
  }
}

TEST(ExportCharactersOptions, OnlyIsSplitTrimmedAndEmptyPiecesDropped) {
  // Splitting at the commas gives "vexo2:1 ", an empty piece and a piece led by U+3000, the
  // ideographic space. Trimming must treat that character as blank too, or the second id would not
  // come out whole.
  const auto o = parsed({"--out", "a", "--vexo2", "d", "--only", "vexo2:1 ,,\u3000 v3gc:pellix"});
  EXPECT_EQ(o.only, (std::vector<std::string>{"vexo2:1", "v3gc:pellix"}));
  EXPECT_EQ(cli::describe(o.only), "vexo2:1,v3gc:pellix");
  // A later --only replaces the earlier list instead of adding to it, and a lone comma leaves no
  // ids, which is described as no restriction.
  const auto none = parsed({"--out", "a", "--vexo2", "d", "--only", "vexo2:1", "--only", ","});
  EXPECT_TRUE(none.only.empty());
  EXPECT_EQ(cli::describe(none.only), "every character");
}

TEST(ExportText, MegabytesAreDecimalWithOnePlace) {
  EXPECT_EQ(cli::megabytes(1'234'567), "1.2");
  EXPECT_EQ(cli::megabytes(0), "0.0");
  // 0.999999 rounds up to 1.0; cutting off the digits would give 0.9.
  EXPECT_EQ(cli::megabytes(999'999), "1.0");
}

TEST(ExportText, TimeStampsAreUtcAndNeverBefore1970) {
  using namespace std::chrono;
  using std::chrono::seconds;  // not the catalog's seconds of a clip
  EXPECT_EQ(cli::utc_stamp(system_clock::time_point{}), "1970-01-01T00:00:00Z");
  EXPECT_EQ(cli::utc_stamp(system_clock::time_point{seconds{-1}}), "1970-01-01T00:00:00Z");
  const auto when = sys_days{2026y / 12 / 16} + hours{8} + minutes{34} + seconds{22} + milliseconds{999};
  EXPECT_EQ(cli::utc_stamp(when), "2026-12-16T08:34:22Z");
  EXPECT_EQ(cli::utc_stamp(sys_days{2000y / 2 / 29} + hours{23} + minutes{59} + seconds{59}),
            "2000-02-29T23:59:59Z");
  // The current time cannot be known in advance, so just the length is checked: 20 characters, as
  // in 1970-01-01T00:00:00Z.
  EXPECT_EQ(cli::time_now().size(), 20u);
}

}  // namespace
}  // namespace cli_test

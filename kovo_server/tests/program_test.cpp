// kovo-server run as its operator runs it: what each command line prints on standard error and
// the exit code, before the server listens.
#include "testkit/host/program.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "kovo_assets/disc/game_disc.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_server/command/options.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/wrong_discs.hpp"

#include <gtest/gtest.h>

namespace program_test {
namespace {

using kovo_assets::game_disc::Verdict;
using kovo_testkit::run;

// Each test runs the program at KOVO_PROGRAM with a list of arguments and compares its exit code,
// standard output and standard error in full. The command-line cases are a parameterized suite
// whose expected text is built from the usage and missing-disc messages of the options code, so
// rewording those needs no change here. The start-up tests write files into a temporary directory
// and pass their paths with --vexo2, to see how an unusable disc is reported.
const std::string kUsage(kovo_server::options::usage());
const std::string kMissingDisc = std::string(kovo_server::options::missing_disc()) + "\n";

// One row of the suite. The name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores, as GoogleTest requires.
struct CommandLine {
  const char* name;
  std::vector<std::string> args;
  int exit;
  std::string err;
};

class ServerCommandLine : public testing::TestWithParam<CommandLine> {};

TEST_P(ServerCommandLine, PrintsOnStandardErrorAndExits) {
  const auto& c = GetParam();
  const auto ran = run(KOVO_PROGRAM, c.args);
  EXPECT_EQ(ran.exit, c.exit);
  // Standard output stays empty even for --help, whose text goes to standard error with exit code
  // 0.
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, c.err);
}

// A command-line problem is followed by the full usage; the disc errors further down are not.
std::string problem(const std::string& message) { return "kovo-server: " + message + "\n" + kUsage; }

// Rows that expect kMissingDisc show that a value was accepted: "+7375" and zero matches get past
// the parse, and the run then ends for want of a disc. In the last row the complaint is about
// --vexo2, which shows that --trust-roster-mods did not take it as a value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerCommandLine,
    testing::Values(
        CommandLine{"NoArguments", {}, 1, kMissingDisc}, CommandLine{"Help", {"--help"}, 0, kUsage},
        CommandLine{"ShortHelpIgnoresTheRest", {"-h", "--nope"}, 0, kUsage},
        CommandLine{
            "UnknownOptionIsRefusedBeforeHelp", {"--nope", "--help"}, 1, problem("unknown option --nope")},
        CommandLine{"UnknownOptionLastIsRefusedAsUnknown", {"--nope"}, 1, problem("unknown option --nope")},
        CommandLine{"AWordIsNotAnOption",
                    {"stray"},
                    1,
                    problem("stray is not an option: the disc image goes after --vexo2")},
        CommandLine{"HelpAfterAPort", {"--port", "7000", "--help"}, 0, kUsage},
        CommandLine{
            "FirstProblemWinsOverHelp", {"--port", "x", "--help"}, 1, problem("--port: not a number")},
        CommandLine{"PlusSignedPortIsAccepted", {"--port", "+7375"}, 1, kMissingDisc},
        CommandLine{"NegativePort", {"--port", "-1"}, 1, problem("--port: not a number")},
        CommandLine{"EmptyPort", {"--port", ""}, 1, problem("--port: not a number")},
        CommandLine{"PortWithTrailingText", {"--port", "7375x"}, 1, problem("--port: not a number")},
        CommandLine{"PortAboveSixteenBits", {"--port", "65536"}, 1, problem("bad port")},
        CommandLine{"NoMatchesIsAccepted", {"--max-matches", "0"}, 1, kMissingDisc},
        CommandLine{"RetiredOptionLastNeedsAValue", {"--seed"}, 1, problem("--seed needs a value")},
        CommandLine{"RetiredOptionWithAValue",
                    {"--seed", "5"},
                    1,
                    problem("--seed is gone: a match takes the rules of the game that makes it")},
        CommandLine{
            "TrustTakesNoValue", {"--trust-roster-mods", "--vexo2"}, 1, problem("--vexo2 needs a value")}),
    [](const auto& info) { return std::string(info.param.name); });

// What the server says first of a disc that is not the game's in good order, after the path as
// typed.
std::string disc_line(const std::string& path, Verdict verdict) {
  // The wording comes from the verdict's own message, so the test pins the prefix, the path and
  // the order, not the sentence.
  return "kovo-server: " + path + ": " + std::string(kovo_assets::game_disc::message(verdict)) + "\n";
}

TEST(ServerStartUp, APathThatNamesNothingIsSaidNotToExist) {
  kovo_testkit::TempDir dir;
  // The file is not created; just its directory exists.
  const std::string path = (dir.path() / "absent.iso").string();
  const auto ran = run(KOVO_PROGRAM, {"--vexo2", path});
  EXPECT_EQ(ran.exit, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "kovo-server: " + path + ": That file doesn't exist.\n");
}

// Each file a user may give in place of the game's disc: first the line every program says of it,
// then the reader's own words of it (when the check has them), and exit code 1.
TEST(ServerStartUp, AWrongDiscIsSaidFirstAsEveryProgramSaysIt) {
  kovo_testkit::TempDir dir;
  for (const auto& wrong : kovo_testkit::write_wrong_discs(dir.path())) {
    const std::string path = wrong.path.string();
    const auto ran = run(KOVO_PROGRAM, {"--vexo2", path});
    EXPECT_EQ(ran.exit, 1) << wrong.what;
    EXPECT_EQ(ran.out, "") << wrong.what;
    // The same check is run here on the same file to learn its detail. With a detail two lines are
    // expected, the verdict and then the detail; with an empty one, the verdict alone.
    const std::string detail = kovo_assets::game_disc::examine(wrong.path).detail;
    EXPECT_EQ(ran.err,
              disc_line(path, wrong.verdict) + (detail.empty() ? "" : "kovo-server: " + detail + "\n"))
        << wrong.what;
  }
}

TEST(ServerStartUp, DiscDataThatDoesNotReadIsShownAfterThePathAsTyped) {
  kovo_testkit::TempDir dir;
  kovo_testkit::IsoBuilder image;
  // This one small file is enough for the image to get past the verdict on the disc, so the run
  // fails later, when the animations are read and /XF/XF000002 is not there.
  image.add_file("/SKPX_408.73", std::string_view("exe"));
  image.build().write(dir.path() / "bare.iso");
  // Joining paths does not normalize them, so the "." stays in the argument. The message must
  // repeat it, which would fail if the program printed a tidied path.
  const auto ran = run(KOVO_PROGRAM, {"--vexo2", (dir.path() / "." / "bare.iso").string()});
  EXPECT_EQ(ran.exit, 1);
  EXPECT_EQ(ran.out, "");
  const std::string typed = (dir.path() / "." / "bare.iso").string();
  EXPECT_EQ(ran.err, "kovo-server: --vexo2 " + typed + ": the disc's animations: not found: /XF/XF000002\n");
}

}  // namespace
}  // namespace program_test

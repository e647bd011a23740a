// The four programs on a copy of kovo-sample-disc's default disc cut short, as a user may give it
// after a download or a copy that stopped: every cut is the game's disc whose later files lie past
// the image's end, and each program says so first, in the same words from the one disc check, and
// ends with a failure before anything else (before any window opens).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kovo_assets/disc/game_disc.hpp"
#include "testkit/host/program.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/showcase_disc.hpp"

#include <gtest/gtest.h>

namespace wrong_disc_program_test {
namespace {

namespace fs = std::filesystem;
using kovo_testkit::Ran;

using kovo_testkit::build_dir;

struct Program {
  std::string name;
  fs::path path;
  std::vector<std::string> args;  // before the image's path
  std::string prefix;             // of each of its failure lines
};

std::vector<Program> programs() {
  const fs::path b = build_dir();
  return {
      {"ZenthoMarlo", b / "kovo_launcher" / "ZenthoMarlo", {"--iso"}, "ZenthoMarlo: "},
      {"kovo-game", b / "kovo_game" / "kovo-game", {"--iso"}, "error: "},
      {"kovo-server", b / "kovo_server" / "kovo-server", {"--port", "0", "--vexo2"}, "kovo-server: "},
      {"kovo-export",
       b / "kovo_export" / "kovo-export",
       {"characters", "--no-ui", "--out", "", "--vexo2"},
       "kovo-export: "},
  };
}

kovo_testkit::Environment environment(const fs::path& home) {
  kovo_testkit::Environment env = {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},
                                   {"HOME", home.string()},          {"USERPROFILE", std::nullopt},
                                   {"KOVO_ISO", std::nullopt},       {"KOVO_ROSTER", std::nullopt},
                                   {"KOVO_ROSTER_DB", std::nullopt}, {"KOVO_LOG", std::nullopt}};
  return env;
}

class CutShortDisc : public testing::TestWithParam<std::uint64_t> {};

TEST_P(CutShortDisc, EveryProgramSaysTheSameFirstLineAndEndsWithAFailure) {
  kovo_testkit::TempDir dir;
  const std::vector<std::uint8_t> whole = kovo_testkit::showcase_disc().image();
  const std::uint64_t size = GetParam() * 1000 * 1000;
  ASSERT_LT(size, whole.size());
  const fs::path image = dir.path() / "cut.iso";
  std::ofstream(image, std::ios::binary)
      .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(size));
  const auto finding = kovo_assets::game_disc::examine(image);
  ASSERT_EQ(finding.verdict, kovo_assets::game_disc::Verdict::Damaged);
  ASSERT_FALSE(finding.detail.empty());
  const std::string first = kovo_assets::game_disc::first_line(image, finding.verdict);

  for (Program p : programs()) {
    SCOPED_TRACE(p.name);
    for (std::string& a : p.args)
      if (a.empty()) a = (dir.path() / "out").string();
    p.args.push_back(image.string());
    const Ran ran = kovo_testkit::run(p.path, p.args, environment(dir.path()));
    EXPECT_EQ(ran.exit, 1);
    EXPECT_EQ(ran.out, "");
    // Nothing before the verdict and nothing after the reader's words: no window, no log.
    EXPECT_EQ(ran.err, p.prefix + first + "\n" + p.prefix + finding.detail + "\n");
  }
  // None of them wrote anything: no remembered disc, no save, no export.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"cut.iso"});
}

INSTANTIATE_TEST_SUITE_P(Programs, CutShortDisc, testing::Values(5, 8, 12, 15),
                         [](const testing::TestParamInfo<std::uint64_t>& info) {
                           return "At" + std::to_string(info.param) + "MB";
                         });

}  // namespace
}  // namespace wrong_disc_program_test

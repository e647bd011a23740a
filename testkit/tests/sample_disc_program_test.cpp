// kovo-sample-disc as a user runs it: its usage, and the default disc, on which each of the
// four programs does its main work through the paths a console disc takes.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kovo_assets/disc/game_disc.hpp"
#include "testkit/host/program.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/sanitized.hpp"
#include "testkit/samples/online_roster.hpp"
#include "testkit/samples/primary_disc.hpp"
#include "testkit/samples/showcase_disc.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace sample_disc_program_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kovo_testkit::Ran;
using kovo_testkit::TempDir;

using kovo_testkit::build_dir;
fs::path writer() { return build_dir() / "testkit" / "kovo-sample-disc"; }

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SampleDiscProgram, AnswersHelpOnStandardOutputAndRefusesUnknownOptions) {
  TempDir dir;
  const Ran help = kovo_testkit::run(writer(), {"--help"});
  EXPECT_EQ(help.exit, 0);
  EXPECT_TRUE(help.out.starts_with("usage: kovo-sample-disc [--online-match | --plain] <out.iso>\n"))
      << help.out;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(kovo_testkit::run(writer(), {"-h", (dir.path() / "a.iso").string()}).out, help.out);
  struct Case {
    std::vector<std::string> args;
    std::string first_line;  // before the usage on standard error
  };
  for (const Case& c : std::vector<Case>{
           {{"--hepl", (dir.path() / "a.iso").string()}, "kovo-sample-disc: unknown option --hepl\n"},
           {{}, ""},
           {{"--plain"}, ""},
           {{"a.iso", "b.iso"}, "kovo-sample-disc: one image at a time (a.iso and b.iso)\n"},
       }) {
    const Ran r = kovo_testkit::run(writer(), c.args);
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.first_line + help.out);
  }
  // Nothing was written for any of them, not even an image named after an option.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_FALSE(fs::exists("--help"));
  // After "--" a name that begins with a dash is the image's.
  const fs::path dashed = dir.path() / "-disc.iso";
  EXPECT_EQ(kovo_testkit::run(writer(), {"--plain", "--", dashed.string()}).exit, 0);
  EXPECT_EQ(kovo_assets::game_disc::check(dashed), kovo_assets::game_disc::Verdict::TheGame);
}

// One default disc shared by the programs' runs below.
class DefaultSampleDisc : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const Ran wrote = kovo_testkit::run(writer(), {(dir_->path() / "out.iso").string()});
    ASSERT_EQ(wrote.exit, 0) << wrote.err;
    EXPECT_EQ(wrote.out + wrote.err, "");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path folder() { return dir_->path(); }
  static std::string disc() { return (dir_->path() / "out.iso").string(); }

  static inline TempDir* dir_ = nullptr;
};

TEST_F(DefaultSampleDisc, IsTheShowcaseDiscAndTheOnlineMatchDiscIsAskedFor) {
  EXPECT_EQ(read_text(disc()), [] {
    const auto bytes = kovo_testkit::showcase_disc().image();
    return std::string(bytes.begin(), bytes.end());
  }());
  const fs::path match = folder() / "match.iso";
  ASSERT_EQ(kovo_testkit::run(writer(), {"--online-match", match.string()}).exit, 0);
  EXPECT_EQ(read_text(match), [] {
    const auto bytes = kovo_testkit::online_match_disc().image();
    return std::string(bytes.begin(), bytes.end());
  }());
  // The launcher takes it for the game's disc.
  EXPECT_EQ(kovo_assets::game_disc::check(disc()), kovo_assets::game_disc::Verdict::TheGame);
}

kovo_testkit::Environment game_environment() {
  kovo_testkit::Environment env = {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},
                                   {"KOVO_WINDOW", "320x240"},       {"KOVO_ISO", std::nullopt},
                                   {"KOVO_ROSTER", std::nullopt},    {"KOVO_ROSTER_DB", std::nullopt},
                                   {"KOVO_HIRES", std::nullopt},     {"KOVO_V3_GC", std::nullopt},
                                   {"KOVO_V1_GC", std::nullopt},     {"KOVO_LOG", std::nullopt}};
#if defined(KOVO_TESTKIT_SANITIZED)
  // What the GL driver still holds when SDL unloads it reads as leaked.
  env["ASAN_OPTIONS"] = "detect_leaks=0";
#endif
  return env;
}

// The title is drawn from the disc's front end: its fonts, layouts and bullet frames, with no
// plain-text fallback.
TEST_F(DefaultSampleDisc, TheGameShowsItsTitleFromTheDiscsFrontEnd) {
  const fs::path shot = folder() / "title.png";
  const Ran r = kovo_testkit::run(build_dir() / "kovo_game" / "kovo-game",
                                  {"--iso", disc(), "--save", (folder() / "kovo_save.dat").string(), "--menu",
                                   "--screenshot", shot.string(), "--at-real", "--at", "0.5"},
                                  game_environment());
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "saved " + shot.string() + "\n");
  EXPECT_NE(r.err.find("starting at the Menu screen"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("front-end look: 12 fonts, "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("the plain text stays"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(shot));
}

// A match's HUD is cut from the disc's HUD picture, not written as plain text bars.
TEST_F(DefaultSampleDisc, TheGamesMatchHudComesFromTheDiscsPictures) {
  const fs::path shot = folder() / "match.png";
  const Ran r = kovo_testkit::run(build_dir() / "kovo_game" / "kovo-game",
                                  {"--iso", disc(), "--save", (folder() / "match.dat").string(), "--quick",
                                   "--teams", "Gulls,Owls", "--screenshot", shot.string(), "--at", "2"},
                                  game_environment());
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find("match HUD: the disc's pictures"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("match HUD: plain text bars"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("HUD art: "), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(shot));
}

std::vector<std::string> failure_lines(const std::string& err) {
  std::vector<std::string> out;
  std::stringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("kovo-export: vexo2:")) out.push_back(line);
  }
  return out;
}

// Every record of the player table has its model (and its portrait where it names one): the run
// writes them all, names none on a failure line and exits 0, and every file it writes passes the
// glTF validator.
TEST_F(DefaultSampleDisc, TheExporterWritesEveryCharacterAndExitsZero) {
  const fs::path out = folder() / "export";
  const Ran r = kovo_testkit::run(build_dir() / "kovo_export" / "kovo-export",
                                  {"characters", "--vexo2", disc(), "--out", out.string(), "--no-ui"},
                                  {{"KOVO_ISO", std::nullopt}});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(failure_lines(r.err), std::vector<std::string>{}) << r.err;
  const auto catalog = nlohmann::json::parse(read_text(out / "catalog.json"), nullptr, false);
  ASSERT_FALSE(catalog.is_discarded()) << r.err;
  // Stock players (records 0 to 144), fixed models (145 to 233) and created players (3 and 234 to
  // 243) alike.
  const auto& characters = catalog.at("characters");
  ASSERT_EQ(characters.size(), 244u);
  std::vector<fs::path> glbs;
  for (std::size_t record = 0; record < characters.size(); ++record) {
    const fs::path model = out / "models" / "vexo2" / (std::to_string(record) + ".glb");
    EXPECT_TRUE(fs::exists(model)) << record;
    glbs.push_back(model);
  }
  for (const auto& entry : fs::directory_iterator(out / "anims" / "vexo2")) glbs.push_back(entry.path());
  EXPECT_TRUE(fs::exists(out / "portraits" / "vexo2" / "0.png"));
  const char* source = std::getenv("KOVO_SOURCE_DIR");
  if (source == nullptr) GTEST_SKIP() << "KOVO_SOURCE_DIR names no source tree for the glTF validator";
  const auto validated = kovo_testkit::validate_gltf(source, glbs);
  if (!validated) GTEST_SKIP() << "the glTF validator is not installed (make deps installs it)";
  EXPECT_EQ(validated->exit, 0) << validated->out << validated->err;
  for (const auto& g : glbs) {
    EXPECT_NE(validated->out.find(g.string() + ": 0 errors"), std::string::npos) << g << "\n"
                                                                                 << validated->out;
  }
}

// On a disc of the same records where one's model is missing, as on a console disc, the run
// names him on a failure line and exits 1.
TEST_F(DefaultSampleDisc, TheExporterStillNamesARecordWhoseModelIsMissing) {
  auto lacking = kovo_testkit::showcase_disc();
  kovo_testkit::PlayerArchiveDetail detail;
  detail.referee = true;  // but no body of build 2, which Okonkwo (record 1) wears
  lacking.player_archive = kovo_testkit::sample_player_archive(234, lacking.skeleton, detail);
  const fs::path image = lacking.write(folder() / "lacking.iso");
  const fs::path out = folder() / "lacking";
  const Ran r = kovo_testkit::run(build_dir() / "kovo_export" / "kovo-export",
                                  {"characters", "--vexo2", image.string(), "--out", out.string(), "--no-ui"},
                                  {{"KOVO_ISO", std::nullopt}});
  EXPECT_EQ(r.exit, 1) << r.err;
  const auto failed = failure_lines(r.err);
  ASSERT_EQ(failed.size(), 1u) << r.err;
  EXPECT_TRUE(failed[0].starts_with("kovo-export: vexo2:1 Okonkwo: ")) << failed[0];
  EXPECT_FALSE(fs::exists(out / "models" / "vexo2" / "1.glb"));
  EXPECT_TRUE(fs::exists(out / "models" / "vexo2" / "0.glb"));
}

TEST_F(DefaultSampleDisc, TheServerRefereesOnItUntilItStops) {
  kovo_testkit::Running server(build_dir() / "kovo_server" / "kovo-server",
                               {"--vexo2", disc(), "--bind", "127.0.0.1", "--port", "0"});
  std::vector<std::string> lines;
  while (lines.size() < 2) {
    auto line = server.line(20s);
    ASSERT_TRUE(line) << "line " << lines.size();
    lines.push_back(*line);
  }
  EXPECT_TRUE(lines[0].starts_with("refereeing on the disc at " + disc() + " (data ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("[00:00:00] kovo-server listening on udp 127.0.0.1:")) << lines[1];
  server.signal(SIGTERM);
  const Ran ran = server.finish();
  EXPECT_EQ(ran.exit, 0);
  EXPECT_EQ(ran.err, "");
}

}  // namespace
}  // namespace sample_disc_program_test

// kovo-sample-disc as a user runs it: its usage, and the default disc, on which each of the
// four programs starts and does its first work.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "kovo_assets/game_disc.hpp"
#include "testkit/program.hpp"
#include "testkit/sanitized.hpp"
#include "testkit/temp.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace sample_disc_program_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kovo_testkit::Ran;
using kovo_testkit::TempDir;

fs::path build_dir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }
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

TEST_F(DefaultSampleDisc, IsTheMatchDisc) {
  const fs::path match = folder() / "match.iso";
  ASSERT_EQ(kovo_testkit::run(writer(), {"--online-match", match.string()}).exit, 0);
  EXPECT_EQ(read_text(match), read_text(disc()));
  // The launcher takes it for the game's disc.
  EXPECT_EQ(kovo_assets::game_disc::check(disc()), kovo_assets::game_disc::Verdict::TheGame);
}

TEST_F(DefaultSampleDisc, TheGameShowsItsTitle) {
  kovo_testkit::Environment env = {
      {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},  {"KOVO_WINDOW", "320x240"},
      {"KOVO_ISO", std::nullopt},       {"KOVO_ROSTER", std::nullopt}, {"KOVO_ROSTER_DB", std::nullopt},
      {"KOVO_HIRES", std::nullopt},     {"KOVO_V3_GC", std::nullopt},  {"KOVO_V1_GC", std::nullopt}};
#if defined(KOVO_TESTKIT_SANITIZED)
  // What the GL driver still holds when SDL unloads it reads as leaked.
  env["ASAN_OPTIONS"] = "detect_leaks=0";
#endif
  const fs::path shot = folder() / "title.png";
  const Ran r = kovo_testkit::run(build_dir() / "kovo_game" / "kovo-game",
                                  {"--iso", disc(), "--save", (folder() / "kovo_save.dat").string(), "--menu",
                                   "--screenshot", shot.string(), "--at-real", "--at", "0.5"},
                                  env);
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "saved " + shot.string() + "\n");
  EXPECT_NE(r.err.find("starting at the Menu screen"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(shot));
}

TEST_F(DefaultSampleDisc, TheExporterWritesItsCatalogueAndTheTeamsPlayers) {
  const fs::path out = folder() / "export";
  const Ran r = kovo_testkit::run(build_dir() / "kovo_export" / "kovo-export",
                                  {"characters", "--vexo2", disc(), "--out", out.string(), "--no-ui"},
                                  {{"KOVO_ISO", std::nullopt}});
  EXPECT_EQ(r.out, "");
  const auto catalog = nlohmann::json::parse(read_text(out / "catalog.json"), nullptr, false);
  ASSERT_FALSE(catalog.is_discarded()) << r.err;
  // The two teams of the match: the Harbor Gulls play records 0, 2 and Ana Pell, the Summit Owls
  // 4 to 6. The disc's other records (one whose body model is missing, the created player, the
  // unlisted records the online rules ask for) have no models on it: the run names each and exits 1.
  const auto& teams = catalog.at("teams");
  ASSERT_GE(teams.size(), 3u);
  std::vector<std::string> played;  // "vexo2:7"
  for (const int t : {0, 2}) {
    for (const auto& id : teams.at(t).at("roster")) played.push_back(id.get<std::string>());
  }
  ASSERT_EQ(played.size(), 6u) << teams.dump();
  for (const std::string& id : played) {
    EXPECT_TRUE(fs::exists(out / "models" / "vexo2" / (id.substr(6) + ".glb"))) << id;
    EXPECT_EQ(r.err.find("kovo-export: " + id + " "), std::string::npos) << r.err;
  }
  EXPECT_EQ(r.exit, 1) << r.err;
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

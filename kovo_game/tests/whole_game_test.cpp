// The built game played whole, headless, on the test kit's match disc: a pick-up match reached
// from the title by scripted keys, played to a small score, through its results and back; and
// two games playing one online match on a kovo-server to its end. Every frame of the scripted
// run counts a fixed time on the game's clocks (KOVO_FRAME_TIME), so its keys land on the same
// frames however busy the machine is; a busy machine only makes it slower. Every wait is bounded
// by a count of polls, every program by timeout(1), and every datagram stays on 127.0.0.1.
#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/screenshot.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/transport.hpp"
#include "testkit/online_roster.hpp"
#include "testkit/program.hpp"
#include "testkit/sanitized.hpp"
#include "testkit/temp.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace whole_game_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path built_game() { return fs::read_symlink("/proc/self/exe").parent_path() / "kovo-game"; }
fs::path built_server() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "kovo_server" / "kovo-server";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#if defined(KOVO_TESTKIT_SANITIZED)
// SDL unloads the GL driver when a game quits, and what the driver still held then reads as
// leaked: the windowed games are checked for memory errors only.
const std::optional<std::string> kAsanOptions = "detect_leaks=0";
#else
const std::optional<std::string> kAsanOptions = std::nullopt;
#endif

kovo_testkit::Environment game_environment() {
  return {{"KOVO_ISO", std::nullopt},       {"KOVO_WINDOW", "320x240"},
          {"KOVO_ROSTER", std::nullopt},    {"KOVO_ROSTER_DB", std::nullopt},
          {"KOVO_HIRES", std::nullopt},     {"KOVO_V3_GC", std::nullopt},
          {"KOVO_V1_GC", std::nullopt},     {"KOVO_V3_TEAM_NAMES", std::nullopt},
          {"KOVO_STUN", std::nullopt},      {"KOVO_LOG", "warn"},
          {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},
          {"ASAN_OPTIONS", kAsanOptions}};
}

// What an events log says of the match: the points of each Score event by team, and its Final
// line's score, winner and, online, the deciding tick's checksum.
struct Told {
  std::array<std::uint32_t, 2> scored{};
  std::optional<std::array<std::uint32_t, 2>> final_score;
  std::optional<std::uint32_t> winner;
  bool game_over = false;
  std::optional<std::string> checksum;
};

Told told(const std::string& log) {
  Told t;
  static const std::regex score(R"(\tScore \{ team: (\d+), player: \d+, points: (\d+),)");
  static const std::regex final_line(R"(\tFinal \{ home: (\d+), away: (\d+), winner: (\d+) \})");
  static const std::regex checksum(R"(\tChecksum \{ match: (0x[0-9a-f]+) \})");
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, score)) {
      t.scored[std::stoul(m[1]) == 0 ? 0 : 1] += static_cast<std::uint32_t>(std::stoul(m[2]));
    } else if (std::regex_search(line, m, final_line)) {
      t.final_score = std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(std::stoul(m[1])),
                                                   static_cast<std::uint32_t>(std::stoul(m[2]))};
      t.winner = static_cast<std::uint32_t>(std::stoul(m[3]));
    } else if (std::regex_search(line, m, checksum)) {
      t.checksum = m[1];
    } else if (line.find("\tGameOver {") != std::string::npos) {
      t.game_over = true;
    }
  }
  return t;
}

// Polls `done` every 100 ms, at most `polls` times.
template <class F>
bool wait_for(F done, int polls) {
  for (int k = 0; k < polls; ++k) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

// A pick-up match from the title: the keys below walk the menus (the title, Main, Play It, Pick Up
// Game, the difficulty, the keyboard joining on the sides page, the name ANN typed and confirmed,
// the opponent, the line-ups, the first court, Play Game, the loading screen's Continue), the
// match is played by the computer to three points at sixteen times the speed, the result pages
// are confirmed one by one, QUIT TO MAIN MENU goes back (the save written on the way, as the save
// file already exists), and Escape twice leaves Main and then the title, which ends the program.
// Key times are seconds of the front end's idle clock, a twentieth of a second a frame.
constexpr std::string_view kPickUpKeys =
    "1:enter,2:enter,3:enter,4:enter,5:enter,6:right,7:enter,8:enter,9:a,9.4:n,9.8:n,10.5:enter,"
    "11.5:enter,12.5:enter,13.5:enter,14.5:enter,15.5:enter,16.5:enter,17.5:enter,"
    "18.5:up,19:up,19.5:up,20:up,20.5:up,21:up,22:enter,23:enter,26:enter,28:enter,30:enter,"
    "44:enter,46:enter,48:enter,50:down,51:down,52:enter,58:esc,60:esc";
// The first result page's picture, idle seconds in: the match is over by about 36.
constexpr int kResultsAt = 42;
constexpr int kSpeed = 16;

bool one_colour(const engine::Image& picture) {
  const std::uint8_t* first = picture.pixel(0, 0);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint8_t* c = picture.pixel(x, y);
      if (c[0] != first[0] || c[1] != first[1] || c[2] != first[2]) return false;
    }
  }
  return true;
}

TEST(WholeGame, APickUpMatchFromTheTitleThroughItsResultsAndBack) {
#if defined(KOVO_TESTKIT_SANITIZED)
  // Every one of the run's twelve hundred frames is drawn: a sanitized build takes minutes.
  GTEST_SKIP() << "a whole match drawn frame by frame under the sanitizer";
#endif
  const kovo_testkit::TempDir dir;
  const fs::path disc = kovo_testkit::online_match_disc().write(dir.path() / "match.iso");
  // A save already there: going back from the match then writes it without asking.
  kovo_game::story::Save before;
  before.path = dir.path() / "pickup.dat";
  before.store_now();
  ASSERT_FALSE(before.last_write_error) << *before.last_write_error;

  kovo_testkit::Environment env = game_environment();
  env["KOVO_FRAME_TIME"] = "0.05";
  const kovo_testkit::Ran ran = kovo_testkit::run("/usr/bin/timeout",
                                                  {"240",
                                                   built_game().string(),
                                                   "--iso",
                                                   disc.string(),
                                                   "--save",
                                                   before.path.string(),
                                                   "--events",
                                                   (dir.path() / "pickup.log").string(),
                                                   "--menu",
                                                   "--play-to",
                                                   "3",
                                                   "--speed",
                                                   std::to_string(kSpeed),
                                                   "--keys",
                                                   std::string(kPickUpKeys),
                                                   "--screenshot",
                                                   (dir.path() / "results.png").string(),
                                                   "--at",
                                                   std::to_string(kResultsAt * kSpeed),
                                                   "--every",
                                                   "1000",
                                                   "--count",
                                                   "2"},
                                                  env);
  ASSERT_EQ(ran.exit, 0) << ran.err;

  // The match was played to its end, and its final score is the sum of its baskets.
  const Told t = told(read_file(dir.path() / "pickup.log"));
  EXPECT_TRUE(t.game_over);
  ASSERT_TRUE(t.final_score && t.winner) << read_file(dir.path() / "pickup.log");
  EXPECT_EQ(*t.final_score, t.scored);
  EXPECT_GE((*t.final_score)[*t.winner], 3u);
  EXPECT_GE((*t.final_score)[*t.winner], (*t.final_score)[1 - *t.winner] + 2);

  // The save holds the match in ANN's record.
  const kovo_game::story::Save after = kovo_game::story::Save::load(before.path);
  const auto ann = after.story.records.user("ANN");
  ASSERT_TRUE(ann) << ran.err;
  const auto& user = after.story.records.users[*ann];
  EXPECT_EQ(user.wins + user.losses, 1u);

  // The first result page was drawn over the match.
  const std::string png = read_file(dir.path() / "results-000.png");
  const auto picture = engine::read_png(std::vector<std::uint8_t>(png.begin(), png.end()));
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_FALSE(one_colour(*picture));
  // The page's dark panel stands where the court would show the light clear colour.
  const std::uint8_t* panel = picture->pixel(picture->width / 4, picture->height * 35 / 100);
  EXPECT_LT(panel[0] + panel[1] + panel[2], 240)
      << int(panel[0]) << "," << int(panel[1]) << "," << int(panel[2]);
}

// Two games on a kovo-server of this machine: the first creates the match, the second joins it
// once the server has it; both play with the computer's input and the ready switch, a match to
// three points. Each writes the match's final score and the deciding tick's checksum to its events
// log once its results have settled, and the two agree; then both windows are closed.
TEST(WholeGame, TwoGamesPlayAnOnlineMatchOnAServerToItsEndAndAgree) {
#if defined(KOVO_TESTKIT_SANITIZED)
  // The server steps the match in real time and drops a peer that falls far behind: two sanitized
  // games drawing every frame cannot keep its pace.
  GTEST_SKIP() << "a whole online match at the server's real-time pace under the sanitizer";
#endif
  const kovo_testkit::TempDir dir;
  const fs::path disc = kovo_testkit::online_match_disc().write(dir.path() / "match.iso");
  // timeout(1) passes a signal it gets on to its program and to its process group, and the
  // server's second signal ends it at once: --foreground passes it on once.
  kovo_testkit::Running server("/usr/bin/timeout", {"--foreground", "240", built_server().string(), "--vexo2",
                                                    disc.string(), "--bind", "127.0.0.1", "--port", "0"});
  int port = 0;
  for (int k = 0; k < 10 && port == 0; ++k) {
    const auto line = server.line(30s);
    ASSERT_TRUE(line) << server.finish().err;
    const std::string listening = "kovo-server listening on udp 127.0.0.1:";
    if (const auto at = line->find(listening); at != std::string::npos)
      port = std::stoi(line->substr(at + listening.size()));
  }
  ASSERT_GT(port, 0);
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const auto game = [&](const std::string& who, const std::vector<std::string>& role) {
    std::vector<std::string> args{"240",      built_game().string(),
                                  "--iso",    disc.string(),
                                  "--save",   (dir.path() / (who + ".dat")).string(),
                                  "--events", (dir.path() / (who + ".log")).string(),
                                  "--name",   who,
                                  "--bot",    "--ready"};
    args.insert(args.end(), role.begin(), role.end());
    return args;
  };
  kovo_testkit::Running creator("/usr/bin/timeout", game("Ada", {"--create", address, "--play-to", "3"}),
                                game_environment());
  bool created = false;
  for (int k = 0; k < 40 && !created; ++k) {
    const auto line = server.line(3s);
    created = line && line->find("match \"kovo\" created") != std::string::npos;
  }
  ASSERT_TRUE(created) << creator.finish().err;
  kovo_testkit::Running joiner("/usr/bin/timeout", game("Bo", {"--join", address}), game_environment());

  // Both settle the match: at most three minutes of real time, the match's own pace.
  const auto settled = [&](const std::string& who) {
    return told(read_file(dir.path() / (who + ".log"))).final_score.has_value();
  };
  const bool both = wait_for([&] { return settled("Ada") && settled("Bo"); }, 1800);
  creator.signal(SIGTERM);
  joiner.signal(SIGTERM);
  const kovo_testkit::Ran created_run = creator.finish();
  const kovo_testkit::Ran joined_run = joiner.finish();
  server.signal(SIGTERM);
  const kovo_testkit::Ran served = server.finish();
  ASSERT_TRUE(both) << created_run.err << joined_run.err;
  EXPECT_EQ(created_run.exit, 0) << created_run.err;
  EXPECT_EQ(joined_run.exit, 0) << joined_run.err;
  EXPECT_EQ(served.exit, 0) << served.err
                            << served.out.substr(served.out.size() > 2000 ? served.out.size() - 2000 : 0);

  const Told a = told(read_file(dir.path() / "Ada.log"));
  const Told b = told(read_file(dir.path() / "Bo.log"));
  EXPECT_TRUE(a.game_over);
  EXPECT_TRUE(b.game_over);
  EXPECT_EQ(a.final_score, b.final_score);
  EXPECT_EQ(a.winner, b.winner);
  ASSERT_TRUE(a.checksum && b.checksum);
  EXPECT_EQ(*a.checksum, *b.checksum);
  // The final score is the scoring events' sum, and one side reached three.
  EXPECT_EQ(a.final_score, a.scored);
  EXPECT_EQ(b.final_score, b.scored);
  ASSERT_TRUE(a.final_score && a.winner);
  EXPECT_GE((*a.final_score)[*a.winner], 3u);
  EXPECT_GT((*a.final_score)[*a.winner], (*a.final_score)[1 - *a.winner]);
}

}  // namespace
}  // namespace whole_game_test

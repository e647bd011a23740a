// The built game played whole, headless, on the test kit's match disc: a pick-up match reached
// from the title by scripted keys, played to a small score, through its results and back; two
// games playing one online match on a kovo-server to its end; and two games, one of them keyed,
// playing one behind poor links (the test kit's relay). Every frame of the scripted pick-up run
// counts a fixed time on the game's clocks (KOVO_FRAME_TIME), so its keys land on the same frames
// however busy the machine is; a busy machine only makes it slower. Every wait is bounded by a
// count of polls, every program by timeout(1), and every datagram stays on 127.0.0.1.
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

#include "engine/draw/screenshot.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/transport.hpp"
#include "testkit/host/program.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/sanitized.hpp"
#include "testkit/net/relay.hpp"
#include "testkit/samples/online_roster.hpp"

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

// timeout(1)'s arguments for a kovo-server on `disc`, at a port of 127.0.0.1 the system picks.
// timeout(1) passes a signal it gets on to its program and to its process group, and the server's
// second signal ends it at once: --foreground passes it on once.
std::vector<std::string> server_args(const fs::path& disc) {
  return {"--foreground", "240", built_server().string(), "--vexo2", disc.string(), "--bind", "127.0.0.1",
          "--port",       "0"};
}

// The port a kovo-server just started says it listens on (on 127.0.0.1); 0 when it says none.
int listening_port(kovo_testkit::Running& server) {
  for (int k = 0; k < 10; ++k) {
    const auto line = server.line(30s);
    if (!line) return 0;
    const std::string listening = "kovo-server listening on udp 127.0.0.1:";
    if (const auto at = line->find(listening); at != std::string::npos)
      return std::stoi(line->substr(at + listening.size()));
  }
  return 0;
}

// Whether the server says, within two minutes, that the match "kovo" was created.
bool match_created(kovo_testkit::Running& server) {
  for (int k = 0; k < 40; ++k) {
    const auto line = server.line(3s);
    if (line && line->find("match \"kovo\" created") != std::string::npos) return true;
  }
  return false;
}

// timeout(1)'s arguments for a game of the online tests: its own save and events log in `dir`,
// its player's name, the ready switch and then `role`.
std::vector<std::string> game_args(const fs::path& dir, const fs::path& disc, const std::string& who,
                                   const std::vector<std::string>& role) {
  std::vector<std::string> args{"240",      built_game().string(),
                                "--iso",    disc.string(),
                                "--save",   (dir / (who + ".dat")).string(),
                                "--events", (dir / (who + ".log")).string(),
                                "--name",   who,
                                "--ready"};
  args.insert(args.end(), role.begin(), role.end());
  return args;
}

// Ends the two games and then the server, each by SIGTERM: what each printed and its exit code.
std::array<kovo_testkit::Ran, 3> ended(kovo_testkit::Running& creator, kovo_testkit::Running& joiner,
                                       kovo_testkit::Running& server) {
  creator.signal(SIGTERM);
  joiner.signal(SIGTERM);
  kovo_testkit::Ran created = creator.finish();
  kovo_testkit::Ran joined = joiner.finish();
  server.signal(SIGTERM);
  return {std::move(created), std::move(joined), server.finish()};
}

// Checks that the events logs of Ada and Bo in `dir` tell one match: both over, with the same
// final score, winner and deciding tick's checksum, each final score the sum of its baskets.
// Gives what Ada's told.
Told agreed(const fs::path& dir) {
  const Told a = told(read_file(dir / "Ada.log"));
  const Told b = told(read_file(dir / "Bo.log"));
  EXPECT_TRUE(a.game_over);
  EXPECT_TRUE(b.game_over);
  EXPECT_EQ(a.final_score, b.final_score);
  EXPECT_EQ(a.winner, b.winner);
  EXPECT_TRUE(a.checksum && b.checksum);
  EXPECT_EQ(a.checksum, b.checksum);
  EXPECT_EQ(a.final_score, a.scored);
  EXPECT_EQ(b.final_score, b.scored);
  return a;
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
  kovo_testkit::Running server("/usr/bin/timeout", server_args(disc));
  const int port = listening_port(server);
  ASSERT_GT(port, 0) << server.finish().err;
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const auto game = [&](const std::string& who, const std::vector<std::string>& role) {
    return game_args(dir.path(), disc, who, role);
  };
  kovo_testkit::Running creator(
      "/usr/bin/timeout", game("Ada", {"--bot", "--create", address, "--play-to", "3"}), game_environment());
  ASSERT_TRUE(match_created(server)) << creator.finish().err;
  kovo_testkit::Running joiner("/usr/bin/timeout", game("Bo", {"--bot", "--join", address}),
                               game_environment());

  // Both settle the match: at most three minutes of real time, the match's own pace.
  const auto settled = [&](const std::string& who) {
    return told(read_file(dir.path() / (who + ".log"))).final_score.has_value();
  };
  const bool both = wait_for([&] { return settled("Ada") && settled("Bo"); }, 1800);
  const auto [created_run, joined_run, served] = ended(creator, joiner, server);
  ASSERT_TRUE(both) << created_run.err << joined_run.err;
  EXPECT_EQ(created_run.exit, 0) << created_run.err;
  EXPECT_EQ(joined_run.exit, 0) << joined_run.err;
  EXPECT_EQ(served.exit, 0) << served.err
                            << served.out.substr(served.out.size() > 2000 ? served.out.size() - 2000 : 0);

  const Told a = agreed(dir.path());
  // One side reached three.
  ASSERT_TRUE(a.final_score && a.winner);
  EXPECT_GE((*a.final_score)[*a.winner], 3u);
  EXPECT_GT((*a.final_score)[*a.winner], (*a.final_score)[1 - *a.winner]);
}

// Keys that keep a game's input changing all match long: the arrows, a pass and the turbo in
// turn, each held a fifth of a second, from one second of real time on for three minutes. None
// of them confirms or leaves anything (Enter, Space, J and Escape would), so they pick nothing in
// the lobby, on the loading screen or on the result pages.
std::string changing_keys() {
  constexpr std::array<std::string_view, 6> kKeys{"left", "up", "k", "right", "shift", "down"};
  std::string keys;
  for (int k = 0; k < 600; ++k) {
    const int ms = 1000 + k * 300;
    keys +=
        fmt::format("{}{}.{:03}:{}*0.2", k == 0 ? "" : ",", ms / 1000, ms % 1000, kKeys[k % kKeys.size()]);
  }
  return keys;
}

// The numbers of the line a game logs when its match is decided: rollbacks, states from the
// server, ticks re-simulated, stalls.
std::optional<std::array<std::uint64_t, 4>> link_told(const std::string& log) {
  static const std::regex decided(
      R"(online: the match was decided at tick \d+: (\d+) rollbacks and (\d+) states from the server, (\d+) ticks )"
      R"(re-simulated, (\d+) stalls)");
  std::smatch m;
  if (!std::regex_search(log, m, decided)) return std::nullopt;
  return std::array<std::uint64_t, 4>{std::stoull(m[1]), std::stoull(m[2]), std::stoull(m[3]),
                                      std::stoull(m[4])};
}

// A poor link between the games and the server, and whether the test ends by silencing it.
struct Link {
  const char* name;
  kovo_testkit::relay::Profile profile;
  bool silenced = false;
};

class PoorLink : public testing::TestWithParam<Link> {};

// Two games on a kovo-server, both behind a relay on this machine that carries their datagrams
// as a poor link would (late, some lost, some twice, some out of order, and in outages of three
// to four seconds none). One game plays with the computer's input, which never changes; the other
// with scripted keys, so the server's frames keep telling the computer's game that its guess of
// the keyed player was wrong, and, after an outage, the keyed game that inputs of its own never
// came: they roll back, and both still settle the same match, each logging what the link cost
// it. The match is a trick point challenge to one point, which the first basket of the side
// ahead on trick points ends: seconds of play rather than minutes. Where the link is silenced at
// the end, each game, hearing nothing more from its server, warns ten seconds later that the
// connection is lost.
TEST_P(PoorLink, TwoGamesRollBackAndStillAgree) {
#if defined(KOVO_TESTKIT_SANITIZED)
  GTEST_SKIP() << "a whole online match at the server's real-time pace under the sanitizer";
#endif
  const Link& link = GetParam();
  const kovo_testkit::TempDir dir;
  const fs::path disc = kovo_testkit::online_match_disc().write(dir.path() / "match.iso");
  kovo_testkit::Running server("/usr/bin/timeout", server_args(disc));
  const int port = listening_port(server);
  ASSERT_GT(port, 0) << server.finish().err;
  namespace relay = kovo_testkit::relay;
  relay::Relay relayed(kovo_net::netplay::Address::loopback_v4(static_cast<std::uint16_t>(port)),
                       link.profile, 2002);
  const std::string address = relayed.address().to_string();

  // Both log their online lines, the decided match's among them.
  kovo_testkit::Environment environment = game_environment();
  environment["KOVO_LOG"] = "warn,online=info";
  kovo_testkit::Running creator("/usr/bin/timeout",
                                game_args(dir.path(), disc, "Ada",
                                          {"--create", address, "--mode", "trick", "--play-to", "1", "--keys",
                                           changing_keys(), "--keys-real"}),
                                environment);
  ASSERT_TRUE(match_created(server)) << creator.finish().err;
  kovo_testkit::Running joiner("/usr/bin/timeout",
                               game_args(dir.path(), disc, "Bo", {"--bot", "--join", address}), environment);

  // What the three print, read as it comes so that no pipe fills.
  std::string served_out, created_err, joined_err;
  const auto gather = [&] {
    while (const auto l = server.line(0ms)) served_out += *l + "\n";
    while (const auto l = creator.err_line(0ms)) created_err += *l + "\n";
    while (const auto l = joiner.err_line(0ms)) joined_err += *l + "\n";
  };
  // Both settle the match: at most three minutes of real time, the match's own pace.
  const auto settled = [&](const std::string& who) {
    return told(read_file(dir.path() / (who + ".log"))).final_score.has_value();
  };
  const bool both = wait_for(
      [&] {
        gather();
        return settled("Ada") && settled("Bo");
      },
      1800);
  const relay::Counts carried = relayed.counts();
  const std::string lost = fmt::format("WARN online: no answer from the server at {} for 10 s", address);
  bool warned = false;
  if (both && link.silenced) {
    relayed.stop();
    warned = wait_for(
        [&] {
          gather();
          return created_err.find(lost) != std::string::npos && joined_err.find(lost) != std::string::npos;
        },
        300);
  }
  const auto [created_run, joined_run, served] = ended(creator, joiner, server);
  created_err += created_run.err;
  joined_err += joined_run.err;
  served_out += served.out;
  ASSERT_TRUE(both) << created_err << joined_err
                    << served_out.substr(served_out.size() > 3000 ? served_out.size() - 3000 : 0);
  EXPECT_EQ(created_run.exit, 0) << created_err;
  EXPECT_EQ(joined_run.exit, 0) << joined_err;
  EXPECT_EQ(served.exit, 0) << served.err;
  // Each line names its part once: "INFO online: ...", never "online: online: ...".
  for (const std::string* err : {&created_err, &joined_err}) {
    EXPECT_NE(err->find(" online: "), std::string::npos) << *err;
    EXPECT_EQ(err->find("online: online:"), std::string::npos) << *err;
  }

  (void)agreed(dir.path());

  // The link was as poor as asked.
  const relay::Profile& p = link.profile;
  EXPECT_EQ(carried.lost > 0, p.loss > 0);
  EXPECT_EQ(carried.duplicated > 0, p.duplicate > 0);
  EXPECT_EQ(carried.reordered > 0, p.reorder > 0);
  // The first outage meets the match; a short match may be over before a second one.
  EXPECT_EQ(carried.outages > 0, p.outages.count > 0);
  EXPECT_LE(carried.outages, p.outages.count);
  // The computer's game rolled back. Where the link was cut, both games waited at the lead limit,
  // and the keyed one rolled back too: what it played in the outage never reached the server,
  // which played its last input on. (Outside outages the keyed game keeps its inputs early
  // enough that the server seldom misses one.)
  const auto keyed = link_told(created_err);
  const auto computer = link_told(joined_err);
  ASSERT_TRUE(keyed && computer) << created_err << joined_err;
  EXPECT_GT((*computer)[0], 0u) << joined_err;
  if (p.outages.count > 0) {
    EXPECT_GT((*keyed)[0], 0u) << created_err;
    EXPECT_GT((*keyed)[3], 0u) << created_err;
    EXPECT_GT((*computer)[3], 0u) << joined_err;
  }
  EXPECT_EQ(warned, link.silenced) << created_err << joined_err;
}

// Outages come after so many datagrams: the first one or two seconds into the match (the two
// games' lobby takes a few hundred), the second some six seconds after the first.
INSTANTIATE_TEST_SUITE_P(
    WholeGame, PoorLink,
    testing::Values(
        Link{"Slow",
             {.delay = 200ms,
              .jitter = 100ms,
              .loss = 0.1,
              .duplicate = 0.05,
              .reorder = 0.2,
              .outages = {.first = 600, .every = 1500, .shortest = 3s, .longest = 4s, .count = 2}}},
        Link{"Lossy", {.delay = 40ms, .jitter = 160ms, .loss = 0.25, .duplicate = 0.05, .reorder = 0.1}},
        Link{"Mild",
             {.delay = 40ms,
              .jitter = 60ms,
              .loss = 0.02,
              .duplicate = 0.01,
              .reorder = 0.02,
              .outages = {.first = 600, .shortest = 3s, .longest = 4s, .count = 1}},
             true}),
    [](const testing::TestParamInfo<Link>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace whole_game_test

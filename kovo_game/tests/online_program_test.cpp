// Two kovo-game processes on this machine playing one online match: the first hosts on a free
// port, the second joins it by address once the host's match is listed; both play with the
// computer's input and the ready switch, leave after ten game seconds with a picture, and their
// events logs agree. Every datagram stays on 127.0.0.1: the host's LAN beacon is aimed at a
// socket of the test's own (KOVO_BEACON), and --bot starts no router probe. Each run is bounded
// by timeout(1), every wait by a count of polls.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/browser.hpp"
#include "kovo_net/netplay/transport.hpp"
#include "testkit/host/program.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/sanitized.hpp"
#include "testkit/samples/online_roster.hpp"

#include <gtest/gtest.h>

namespace online_program_test {
namespace {

namespace fs = std::filesystem;
namespace np = kovo_net::netplay;
using namespace std::chrono_literals;

fs::path built_program() { return fs::read_symlink("/proc/self/exe").parent_path() / "kovo-game"; }

std::unique_ptr<np::transport::UdpTransport> loopback_socket() {
  auto t = np::transport::UdpTransport::bind("127.0.0.1", 0);
  if (!t) throw std::runtime_error(t.error().to_string());
  return std::move(*t);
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

TEST(OnlineProgram, AHostAndAJoinerProcessPlayTheSameMatch) {
  const kovo_testkit::TempDir dir;
  const fs::path disc = kovo_testkit::online_match_disc().write(dir.path() / "match.iso");
  // A free port: the system's choice for a socket on 127.0.0.1, given back before the host binds it.
  const std::uint16_t port = loopback_socket()->local().port();
  const auto beacons = loopback_socket();
  const kovo_testkit::Environment env{{"KOVO_ISO", std::nullopt},
                                      {"KOVO_WINDOW", "320x240"},
                                      {"KOVO_ROSTER", std::nullopt},
                                      {"KOVO_ROSTER_DB", std::nullopt},
                                      {"KOVO_HIRES", std::nullopt},
                                      {"KOVO_V3_GC", std::nullopt},
                                      {"KOVO_V1_GC", std::nullopt},
                                      {"KOVO_V3_TEAM_NAMES", std::nullopt},
                                      {"KOVO_STUN", std::nullopt},
                                      {"KOVO_BEACON", "127.0.0.1:" + std::to_string(beacons->local().port())},
                                      {"SDL_VIDEODRIVER", "offscreen"},
                                      {"SDL_AUDIODRIVER", "dummy"},
                                      {"ASAN_OPTIONS", kAsanOptions}};
  const auto game = [&](const std::string& who, std::vector<std::string> role) {
    std::vector<std::string> args{"120",          built_program().string(),
                                  "--iso",        disc.string(),
                                  "--save",       (dir.path() / (who + ".dat")).string(),
                                  "--events",     (dir.path() / (who + ".log")).string(),
                                  "--screenshot", (dir.path() / (who + ".png")).string(),
                                  "--at",         "10",
                                  "--name",       who};
    args.insert(args.end(), role.begin(), role.end());
    return args;
  };
  kovo_testkit::Running host(
      "/usr/bin/timeout", game("Ada", {"--host", "--port", std::to_string(port), "--bot", "--ready"}), env);

  // The host's match is listed once it has loaded and created it (a join before that would be
  // refused: no match by that name).
  np::browser::Browser browser(loopback_socket(), np::Address::loopback_v4(port));
  const auto start = std::chrono::steady_clock::now();
  bool listed = false;
  for (int k = 0; k < 600 && !listed; ++k) {  // at most 30 s
    browser.update(std::chrono::duration_cast<np::Time>(std::chrono::steady_clock::now() - start));
    for (const auto& m : browser.list()) listed = listed || m.name == "kovo";
    if (!listed) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(listed) << host.finish().err;

  kovo_testkit::Running joiner(
      "/usr/bin/timeout", game("Bo", {"--join", "127.0.0.1:" + std::to_string(port), "--bot", "--ready"}),
      env);
  const kovo_testkit::Ran joined = joiner.finish();
  const kovo_testkit::Ran hosted = host.finish();
  ASSERT_EQ(joined.exit, 0) << joined.err;
  ASSERT_EQ(hosted.exit, 0) << hosted.err;
  EXPECT_TRUE(fs::exists(dir.path() / "Ada.png"));
  EXPECT_TRUE(fs::exists(dir.path() / "Bo.png"));

  // Both played the match: their logs of its confirmed events agree as far as both got.
  const std::string a = read_file(dir.path() / "Ada.log");
  const std::string b = read_file(dir.path() / "Bo.log");
  ASSERT_FALSE(a.empty()) << hosted.err;
  ASSERT_FALSE(b.empty()) << joined.err;
  const std::size_t common = std::min(a.size(), b.size());
  const std::size_t cut = a.substr(0, common).rfind('\n') + 1;
  EXPECT_EQ(a.substr(0, cut), b.substr(0, cut));
  EXPECT_GT(std::count(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(cut), '\n'), 3);

  // The host announced its match to this machine's socket only.
  EXPECT_TRUE(beacons->recv());
}

}  // namespace
}  // namespace online_program_test

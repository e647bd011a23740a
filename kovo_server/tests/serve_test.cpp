// The serving loop over a real UDP socket on 127.0.0.1: a library client creates and joins a
// match, SIGTERM stops the loop after telling the client, and every event gives one line.
#include "kovo_server/serving/serve.hpp"

#include <mutex>
#include <signal.h>
#include <thread>

#include "kovo_net/netplay/client.hpp"
#include "kovo_net/netplay/transport.hpp"
#include "testkit/net/net_world.hpp"

#include <gtest/gtest.h>

namespace serve_test {
namespace {

using namespace kovo_net::netplay;
using namespace std::chrono_literals;
namespace sv = kovo_net::netplay::server;

TEST(ServeLoop, LogsEventsAndStopsOnSigtermAfterClosingItsPeers) {
  auto disc = std::make_shared<kovo_testkit::TinyDisc>();
  auto bound = transport::UdpTransport::bind("127.0.0.1:0");
  ASSERT_TRUE(bound);
  const Address at = (*bound)->local();
  sv::ServerConfig config;
  sv::Server server(std::move(*bound), std::move(config), disc);

  std::mutex lock;
  std::vector<std::string> lines;
  const auto out = [&](std::string_view l) {
    std::lock_guard g(lock);
    lines.emplace_back(l);
  };
  kovo_server::serve::stop_signal().store(0);
  kovo_server::serve::install_signal_handlers();
  std::thread serving([&] { kovo_server::serve::loop(server, kovo_server::serve::Clock::now(), out); });

  auto socket = transport::UdpTransport::bind("127.0.0.1:0");
  ASSERT_TRUE(socket);
  protocol::Join join{"Pier", {{"Ana", std::nullopt}}, kovo_testkit::tiny_setup(3), disc->fingerprint(), {}};
  auto made = client::Client::make(std::move(*socket), at, std::move(join), client::ClientSettings{}, disc);
  ASSERT_TRUE(made);
  client::Client c = std::move(*made);
  const auto t0 = std::chrono::steady_clock::now();
  const auto now = [&] { return std::chrono::duration_cast<Time>(std::chrono::steady_clock::now() - t0); };
  for (int i = 0; i < 400 && c.state() != client::ClientState::InLobby; ++i) {
    (void)c.update(now());
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(c.state(), client::ClientState::InLobby);

  ASSERT_EQ(::raise(SIGTERM), 0);
  serving.join();
  std::vector<client::ClientEvent> heard;
  for (int i = 0; i < 400 && c.state() != client::ClientState::Ended; ++i) {
    for (auto& e : c.update(now())) heard.push_back(std::move(e));
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_NE(std::find(heard.begin(), heard.end(),
                      client::ClientEvent{client::Closed{protocol::CloseReason::Shutdown}}),
            heard.end());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].ends_with("] match \"Pier\" created")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" joined \"Pier\" as 1P")) << lines[1];
  EXPECT_TRUE(lines[1].starts_with("[00:00:00] 127.0.0.1:")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with("] kovo-server stopping on SIGTERM")) << lines[2];
  EXPECT_TRUE(server.hosts().empty());
}

// The watch sees the server after each update, the update's lines already out, on times that
// never go back; here it stops the loop once a match is hosted.
TEST(ServeLoop, WatchSeesEveryUpdateAfterItsLines) {
  auto disc = std::make_shared<kovo_testkit::TinyDisc>();
  auto bound = transport::UdpTransport::bind("127.0.0.1:0");
  ASSERT_TRUE(bound);
  const Address at = (*bound)->local();
  sv::Server server(std::move(*bound), sv::ServerConfig{}, disc);

  std::mutex lock;
  std::vector<std::string> lines;
  std::size_t updates = 0;
  std::size_t lines_when_hosted = 0;
  bool ordered = true;
  Time last{};
  const auto out = [&](std::string_view l) {
    std::lock_guard g(lock);
    lines.emplace_back(l);
  };
  const auto watch = [&](const sv::Server& s, Time given, Time ended) {
    std::lock_guard g(lock);
    ++updates;
    ordered = ordered && last <= given && given <= ended;
    last = ended;
    if (!s.hosts().empty() && lines_when_hosted == 0) {
      lines_when_hosted = lines.size();
      kovo_server::serve::stop_signal().store(SIGTERM);
    }
  };
  kovo_server::serve::stop_signal().store(0);
  std::thread serving(
      [&] { kovo_server::serve::loop(server, kovo_server::serve::Clock::now(), out, watch); });
  // The join goes out only after the loop's first update, so that the match is hosted in a later
  // one however slowly the machine starts the thread.
  for (int i = 0; i < 400; ++i) {
    {
      std::lock_guard g(lock);
      if (updates > 0) break;
    }
    std::this_thread::sleep_for(5ms);
  }

  auto socket = transport::UdpTransport::bind("127.0.0.1:0");
  ASSERT_TRUE(socket);
  protocol::Join join{"Quay", {{"Ana", std::nullopt}}, kovo_testkit::tiny_setup(4), disc->fingerprint(), {}};
  auto made = client::Client::make(std::move(*socket), at, std::move(join), client::ClientSettings{}, disc);
  ASSERT_TRUE(made);
  client::Client c = std::move(*made);
  const auto t0 = std::chrono::steady_clock::now();
  const auto now = [&] { return std::chrono::duration_cast<Time>(std::chrono::steady_clock::now() - t0); };
  for (int i = 0; i < 400 && kovo_server::serve::stop_signal().load() == 0; ++i) {
    (void)c.update(now());
    std::this_thread::sleep_for(5ms);
  }
  kovo_server::serve::stop_signal().store(SIGTERM);
  serving.join();

  EXPECT_TRUE(ordered);
  EXPECT_GT(updates, 1u);
  // The match's lines came out in the update that made it, before the watch saw it.
  ASSERT_EQ(lines_when_hosted, 2u);
  EXPECT_TRUE(lines[0].ends_with("] match \"Quay\" created")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" joined \"Quay\" as 1P")) << lines[1];
  EXPECT_TRUE(lines.back().ends_with("] kovo-server stopping on SIGTERM")) << lines.back();
}

}  // namespace
}  // namespace serve_test

#include "testkit/net/relay.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/transport.hpp"

#include <gtest/gtest.h>

namespace relay_test {
namespace {

using kovo_net::netplay::Address;
using kovo_net::netplay::transport::Datagram;
using kovo_net::netplay::transport::UdpTransport;
using kovo_testkit::relay::Limits;
using kovo_testkit::relay::Outage;
using kovo_testkit::relay::Outages;
using kovo_testkit::relay::Profile;
using kovo_testkit::relay::Relay;
using kovo_testkit::relay::schedule;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::unique_ptr<UdpTransport> loopback_socket() {
  auto t = UdpTransport::bind("127.0.0.1", 0);
  if (!t) throw std::runtime_error(t.error().to_string());
  return std::move(*t);
}

std::vector<std::uint8_t> numbered(std::uint32_t n, std::size_t size = 4) {
  std::vector<std::uint8_t> b(std::max<std::size_t>(size, 4), 0);
  for (int k = 0; k < 4; ++k) b[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(n >> (8 * k));
  return b;
}

std::uint32_t number(const std::vector<std::uint8_t>& b) {
  return b[0] | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
}

// The next datagram at `socket` within `wait` (polled every millisecond).
std::optional<Datagram> await(UdpTransport& socket, std::chrono::milliseconds wait) {
  const auto until = Clock::now() + wait;
  while (true) {
    if (auto d = socket.recv()) return d;
    if (Clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(1ms);
  }
}

// Polls `done` every millisecond for at most `wait`.
template <class F>
bool wait_for(F done, std::chrono::milliseconds wait) {
  const auto until = Clock::now() + wait;
  while (!done()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(Relay, CarriesDatagramsBothWaysLateAndFromASocketOfItsOwnPerGame) {
  const auto server = loopback_socket();
  Relay relay(server->local(), Profile{.delay = 30ms}, 1);
  EXPECT_EQ(relay.address().bytes()[0], 127);
  const auto a = loopback_socket();
  const auto b = loopback_socket();

  const auto sent = Clock::now();
  a->send(relay.address(), numbered(1));
  const auto at_server = await(*server, 2s);
  ASSERT_TRUE(at_server);
  EXPECT_GE(Clock::now() - sent, 30ms);
  EXPECT_EQ(number(at_server->bytes), 1u);
  EXPECT_NE(at_server->from, a->local());
  EXPECT_EQ(at_server->from.bytes()[0], 127);
  b->send(relay.address(), numbered(2));
  const auto from_b = await(*server, 2s);
  ASSERT_TRUE(from_b);
  EXPECT_EQ(number(from_b->bytes), 2u);
  EXPECT_NE(from_b->from, at_server->from);

  // The answers go back to the game each socket stands for, from the relay's own address.
  server->send(from_b->from, numbered(20));
  server->send(at_server->from, numbered(10));
  const auto to_a = await(*a, 2s);
  const auto to_b = await(*b, 2s);
  ASSERT_TRUE(to_a && to_b);
  EXPECT_EQ(number(to_a->bytes), 10u);
  EXPECT_EQ(number(to_b->bytes), 20u);
  EXPECT_EQ(to_a->from, relay.address());
  EXPECT_EQ(to_b->from, relay.address());

  // A game's socket takes datagrams from the server only.
  const auto stranger = loopback_socket();
  stranger->send(at_server->from, numbered(99));
  EXPECT_TRUE(wait_for([&] { return relay.counts().refused == 1; }, 2s));
  EXPECT_FALSE(await(*a, 100ms));
  const auto counts = relay.counts();
  EXPECT_EQ(counts.taken, 5u);
  EXPECT_EQ(counts.forwarded, 4u);
}

// Sends 0..count-1 from one game in batches, each once the relay has taken the one before (so
// that no kernel buffer overflows on a busy machine), and gathers what reaches the server in the
// order it came.
struct Carried {
  std::vector<std::uint32_t> got;
  kovo_testkit::relay::Counts counts;
};

Carried carry(std::uint64_t seed, const Profile& profile, std::uint32_t count) {
  const auto server = loopback_socket();
  Relay relay(server->local(), profile, seed);
  const auto game = loopback_socket();
  Carried c;
  const auto drain = [&] {
    while (auto d = server->recv()) c.got.push_back(number(d->bytes));
  };
  constexpr std::uint32_t kBatch = 50;
  for (std::uint32_t n = 0; n < count; n += kBatch) {
    for (std::uint32_t k = n; k < std::min(count, n + kBatch); ++k) game->send(relay.address(), numbered(k));
    const std::uint64_t sent = std::min(count, n + kBatch);
    EXPECT_TRUE(wait_for(
        [&] {
          drain();
          return relay.counts().taken >= sent;
        },
        10s));
  }
  // Everything taken and not lost comes out.
  EXPECT_TRUE(wait_for(
      [&] {
        drain();
        const auto k = relay.counts();
        return c.got.size() == k.forwarded && k.forwarded == k.taken - k.lost + k.duplicated;
      },
      10s));
  c.counts = relay.counts();
  return c;
}

TEST(Relay, LosesCopiesAndReordersAtItsRatesAndASeedMeetsTheSameFateTwice) {
  const Profile profile{.delay = 0ms, .jitter = 4ms, .loss = 0.1, .duplicate = 0.05, .reorder = 0.2};
  constexpr std::uint32_t kCount = 2000;
  const Carried first = carry(7, profile, kCount);
  EXPECT_EQ(first.counts.taken, kCount);
  EXPECT_NEAR(static_cast<double>(first.counts.lost), 200.0, 60.0);
  EXPECT_NEAR(static_cast<double>(first.counts.duplicated), 100.0, 40.0);
  EXPECT_NEAR(static_cast<double>(first.counts.reordered), 400.0, 80.0);
  std::size_t passed = 0;
  for (std::size_t i = 1; i < first.got.size(); ++i) passed += first.got[i] < first.got[i - 1] ? 1 : 0;
  EXPECT_GT(passed, 50u);

  // Which datagrams were lost and which came twice depends on the seed alone, not on the order
  // they reached the server in.
  const auto fates = [](const Carried& c) {
    std::map<std::uint32_t, int> seen;
    for (const std::uint32_t n : c.got) ++seen[n];
    std::vector<int> out(kCount, 0);
    for (const auto& [n, times] : seen) out[n] = times;
    return out;
  };
  const auto once = fates(first);
  EXPECT_EQ(std::count(once.begin(), once.end(), 0), static_cast<std::ptrdiff_t>(first.counts.lost));
  EXPECT_EQ(std::count(once.begin(), once.end(), 2), static_cast<std::ptrdiff_t>(first.counts.duplicated));
  EXPECT_EQ(fates(carry(7, profile, kCount)), once);
  EXPECT_NE(fates(carry(8, profile, kCount)), once);
}

TEST(Relay, AnOutageCutsBothWaysUntilItEndsAndTheNextComesAfterItsDatagrams) {
  const auto server = loopback_socket();
  // After the first 20 datagrams, 300 ms; 20 datagrams after its end, 300 ms again.
  const Profile profile{
      .outages = {.first = 20, .every = 20, .shortest = 300ms, .longest = 300ms, .count = 2}};
  Relay relay(server->local(), profile, 3);
  ASSERT_EQ(relay.outages(), (std::vector<Outage>{{20, 300ms}, {20, 300ms}}));
  const auto game = loopback_socket();
  // The game's socket at the relay, known from its first datagram.
  game->send(relay.address(), numbered(0));
  const auto first = await(*server, 2s);
  ASSERT_TRUE(first);
  const Address game_side = first->from;

  // Every 10 ms a numbered datagram from the game and then one from the server, each sent once
  // the relay has taken the one before, for as long as the outages last; in the order taken,
  // whether each arrived.
  std::vector<std::uint32_t> at_server{0}, at_game;
  const auto gather = [&] {
    while (auto d = server->recv()) at_server.push_back(number(d->bytes));
    while (auto d = game->recv()) at_game.push_back(number(d->bytes));
  };
  const auto start = Clock::now();
  std::uint32_t pairs = 1;
  for (; pairs < 400 && (relay.counts().outages < 2 || Clock::now() - start < 1s); ++pairs) {
    game->send(relay.address(), numbered(pairs));
    ASSERT_TRUE(wait_for([&] { return relay.counts().taken == 2 * pairs; }, 2s));
    server->send(game_side, numbered(pairs));
    ASSERT_TRUE(wait_for([&] { return relay.counts().taken == 2 * pairs + 1; }, 2s));
    std::this_thread::sleep_for(10ms);
    gather();
  }
  std::this_thread::sleep_for(50ms);
  gather();
  std::vector<bool> arrived{true};  // the game's 0
  for (std::uint32_t n = 1; n < pairs; ++n) {
    arrived.push_back(std::find(at_server.begin(), at_server.end(), n) != at_server.end());
    arrived.push_back(std::find(at_game.begin(), at_game.end(), n) != at_game.end());
  }
  // Two runs of lost datagrams: the first from the 21st taken (the server's 10), the second 20
  // datagrams after the first run's end.
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // first, end
  for (std::size_t i = 0; i < arrived.size(); ++i) {
    if (arrived[i]) continue;
    if (runs.empty() || runs.back().second != i) runs.emplace_back(i, i);
    runs.back().second = i + 1;
  }
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, 20u);
  EXPECT_EQ(runs[1].first, runs[0].second + 20);
  const auto counts = relay.counts();
  EXPECT_EQ(counts.outages, 2u);
  EXPECT_EQ(counts.cut, (runs[0].second - runs[0].first) + (runs[1].second - runs[1].first));
  // Each some 300 ms of datagrams two every 10 ms and more (the machine may be slower than that).
  EXPECT_GE(runs[0].second - runs[0].first, 4u);
  EXPECT_LE(runs[0].second - runs[0].first, 62u);
  EXPECT_GE(runs[1].second - runs[1].first, 4u);
  EXPECT_LE(runs[1].second - runs[1].first, 62u);
}

TEST(Relay, OutagesFollowTheProfileAndTheSeed) {
  const Outages outages{.first = 500, .every = 2000, .shortest = 3s, .longest = 4s, .count = 4};
  const auto a = schedule(outages, 11);
  ASSERT_EQ(a.size(), 4u);
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(a[k].after, k == 0 ? 500u : 2000u);
    EXPECT_GE(a[k].length, 3s);
    EXPECT_LE(a[k].length, 4s);
  }
  EXPECT_EQ(schedule(outages, 11), a);
  EXPECT_NE(schedule(outages, 12), a);
  EXPECT_TRUE(schedule(Outages{.first = 1, .shortest = 3s, .longest = 4s}, 11).empty());
  // A longest below the shortest lasts the shortest.
  EXPECT_EQ(schedule(Outages{.shortest = 2s, .longest = 1s, .count = 1}, 11), (std::vector<Outage>{{0, 2s}}));
}

TEST(Relay, KeepsItsBoundsAndStopsCleanly) {
  const auto server = loopback_socket();
  EXPECT_THROW(Relay(Address::v4({10, 0, 0, 1}, server->local().port()), Profile{}, 1), std::runtime_error);

  {  // At most this many datagrams taken, then it stops by itself.
    Relay relay(server->local(), Profile{}, 1, Limits{.datagrams = 5});
    const auto game = loopback_socket();
    for (std::uint32_t n = 0; n < 8; ++n) game->send(relay.address(), numbered(n));
    EXPECT_TRUE(wait_for([&] { return !relay.running(); }, 5s));
    EXPECT_EQ(relay.counts().taken, 5u);
    std::size_t got = 0;
    while (await(*server, 100ms)) ++got;
    EXPECT_LE(got, 5u);
  }
  {  // At most this long.
    Relay relay(server->local(), Profile{}, 1, Limits{.lifetime = 100ms});
    EXPECT_TRUE(wait_for([&] { return !relay.running(); }, 5s));
    loopback_socket()->send(relay.address(), numbered(1));
    EXPECT_FALSE(await(*server, 200ms));
  }
  {  // Waiting datagrams up to the held bytes; the others are dropped.
    Relay relay(server->local(), Profile{.delay = 300ms}, 1, Limits{.held_bytes = 1000});
    const auto game = loopback_socket();
    for (std::uint32_t n = 0; n < 5; ++n) game->send(relay.address(), numbered(n, 400));
    EXPECT_TRUE(wait_for([&] { return relay.counts().taken == 5; }, 5s));
    EXPECT_EQ(relay.counts().overflowed, 3u);
    std::size_t got = 0;
    while (await(*server, 1s)) ++got;
    EXPECT_EQ(got, 2u);
  }
  {  // So many games; a further one is refused.
    Relay relay(server->local(), Profile{}, 1, Limits{.games = 1});
    const auto a = loopback_socket();
    const auto b = loopback_socket();
    a->send(relay.address(), numbered(1));
    ASSERT_TRUE(await(*server, 2s));
    b->send(relay.address(), numbered(2));
    EXPECT_TRUE(wait_for([&] { return relay.counts().refused == 1; }, 2s));
    EXPECT_FALSE(await(*server, 100ms));
  }
  {  // Stopped with datagrams waiting: at once, twice over, and nothing comes after.
    Relay relay(server->local(), Profile{.delay = 500ms}, 1);
    loopback_socket()->send(relay.address(), numbered(1));
    EXPECT_TRUE(wait_for([&] { return relay.counts().taken == 1; }, 2s));
    const auto asked = Clock::now();
    relay.stop();
    relay.stop();
    EXPECT_LT(Clock::now() - asked, 500ms);
    EXPECT_FALSE(relay.running());
    EXPECT_FALSE(await(*server, 700ms));
  }
}

}  // namespace
}  // namespace relay_test

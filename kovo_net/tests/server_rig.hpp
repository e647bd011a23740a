// A netplay server on the in-process network with test-driven peers: raw endpoints whose
// datagrams the tests write and read as messages, and the helpers to join, start and pace a
// match on the virtual clock.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/netplay/server.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/netsim.hpp"

#include <gtest/gtest.h>

namespace kovo_net_test {

namespace np = kovo_net::netplay;
namespace sv = kovo_net::netplay::server;
using namespace std::chrono_literals;

inline np::protocol::MatchSetup tiny_match(std::uint64_t seed = 5) { return kovo_testkit::tiny_setup(seed); }

inline kovo_testkit::TinyWorld& tiny(np::protocol::MatchSetup& s) {
  return dynamic_cast<kovo_testkit::TinyWorld&>(*s.world);
}

inline np::Address peer_at(std::size_t k) {
  return np::Address::loopback_v4(static_cast<std::uint16_t>(42000 + k));
}

// The token a test's peer at `a` ends its datagrams with, and expects on what it is sent.
inline np::protocol::Token token_for(const np::Address& a) {
  const std::uint16_t port = a.port();
  return {0xA5, static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(port >> 8), 0x3C, 0x5A, 0x0F, 0x96,
          0x69};
}

// The encoding a datagram to the holder of `token` carries: the bytes before the token, or the
// whole of a refusal of a foreign version, which carries none; nothing when it ends in another
// token (a peer reads nothing of it).
inline std::optional<std::span<const std::uint8_t>> body_of(std::span<const std::uint8_t> datagram,
                                                            const np::protocol::Token& token) {
  const auto refusal = np::protocol::version_refusal();
  if (std::equal(datagram.begin(), datagram.end(), refusal.begin(), refusal.end())) return datagram;
  const auto o = np::protocol::open(datagram);
  if (!o || o->token != token) return std::nullopt;
  return o->body;
}

class ServerRig : public ::testing::Test {
 protected:
  const np::Address at = np::Address::loopback_v4(7375);
  kovo_testkit::netsim::Network net{7};
  std::shared_ptr<kovo_testkit::TinyDisc> disc = std::make_shared<kovo_testkit::TinyDisc>();
  std::optional<sv::Server> server;
  std::vector<sv::ServerEvent> events;  // every event so far
  std::map<np::Address, std::unique_ptr<np::transport::Transport>> ends;
  np::protocol::Reassembly pieces;
  std::uint16_t counter = 0;

  static sv::ServerConfig fixed_config() {
    sv::ServerConfig c;
    c.secret = sv::Secret{};
    c.secret->fill(0x42);
    return c;
  }
  void SetUp() override { remake(fixed_config()); }
  void remake(sv::ServerConfig config) {
    server.reset();
    ends.erase(at);
    server.emplace(net.endpoint(at), std::move(config), disc);
  }

  np::transport::Transport& end(const np::Address& a) {
    auto& e = ends[a];
    if (!e) e = net.endpoint(a);
    return *e;
  }
  void send_bytes(const np::Address& from, std::span<const std::uint8_t> bytes) { end(from).send(at, bytes); }
  void send(const np::Address& from, const np::protocol::Message& m) { send_with(from, token_for(from), m); }
  // A message from `from` whose datagrams end in `token`.
  void send_with(const np::Address& from, const np::protocol::Token& token, const np::protocol::Message& m) {
    auto ds = np::protocol::datagrams(m, ++counter, token);
    ASSERT_TRUE(ds);
    for (const auto& d : *ds) send_bytes(from, d);
  }
  // A message inside the round's wrapping.
  void send_in(const np::Address& from, std::uint32_t round, const np::protocol::Message& m) {
    send(from, np::protocol::Message{np::protocol::InRound{round, m.encode()}});
  }
  std::vector<sv::ServerEvent> step(np::Time by = 1ms) {
    net.advance(by);
    auto e = server->update(net.now());
    events.insert(events.end(), e.begin(), e.end());
    return e;
  }
  // Every whole message that reached `a` ending in `token` (by default the one `a` sends with),
  // parts joined; InRound kept as it came.
  std::vector<np::protocol::Message> inbox(const np::Address& a,
                                           std::optional<np::protocol::Token> token = {}) {
    std::vector<np::protocol::Message> out;
    auto& e = end(a);
    while (auto d = e.recv()) {
      const auto body = body_of(d->bytes, token.value_or(token_for(a)));
      if (!body) continue;
      auto m = np::protocol::Message::decode(*body, *disc);
      if (!m) continue;
      if (const auto* p = m->get_if<np::protocol::Part>()) {
        auto whole = pieces.add(d->from, net.now(), p->id, p->index, p->count, p->piece);
        if (!whole) continue;
        m = np::protocol::Message::decode(*whole, *disc);
        if (!m) continue;
      }
      out.push_back(std::move(*m));
    }
    return out;
  }
  // The inbox with InRound unwrapped.
  std::vector<np::protocol::Message> opened(const np::Address& a) {
    auto in = inbox(a);
    for (auto& m : in) {
      if (const auto* w = m.get_if<np::protocol::InRound>()) {
        auto inner = np::protocol::Message::decode(w->inner, *disc);
        if (inner) m = std::move(*inner);
      }
    }
    return in;
  }
  template <class T>
  std::vector<T> of(const std::vector<np::protocol::Message>& ms) {
    std::vector<T> out;
    for (const auto& m : ms)
      if (const auto* t = m.get_if<T>()) out.push_back(*t);
    return out;
  }
  template <class T>
  std::vector<T> events_of() const {
    std::vector<T> out;
    for (const auto& e : events)
      if (const auto* t = std::get_if<T>(&e)) out.push_back(*t);
    return out;
  }

  np::protocol::Join join_msg(const np::Address& from, std::string name, std::size_t players,
                              std::optional<np::protocol::MatchSetup> create = std::nullopt) {
    np::protocol::Join j;
    j.name = std::move(name);
    for (std::size_t i = 0; i < players; ++i) j.joiners.push_back({"P" + std::to_string(i), std::nullopt});
    j.create = std::move(create);
    j.disc = disc->fingerprint();
    j.cookie = server->cookie_for(from, net.now());
    return j;
  }
  // A Join answered within one step; the messages that came back. A Join too long for one
  // datagram follows a ListMatches with the cookie, as a client's does, so that its pieces are kept.
  std::vector<np::protocol::Message> join(const np::Address& from, const np::protocol::Join& j) {
    const np::protocol::Message m{j};
    if (m.encode().size() > np::protocol::kMaxUnsplit)
      send(from, np::protocol::Message{np::protocol::ListMatches{0, j.cookie}});
    send(from, m);
    step();
    return opened(from);
  }
  std::vector<np::protocol::Message> join(const np::Address& from, const std::string& name,
                                          std::size_t players,
                                          std::optional<np::protocol::MatchSetup> create = std::nullopt) {
    return join(from, join_msg(from, name, players, std::move(create)));
  }
  std::optional<np::protocol::Refusal> refusal(const std::vector<np::protocol::Message>& ms) {
    auto r = of<np::protocol::Refuse>(ms);
    if (r.empty()) return std::nullopt;
    return r.front().refusal;
  }

  const sv::Host& host(const std::string& name = "M") const { return server->hosts().at(name); }

  // Peers 0..n-1 each join "M" with one player (the first creates it from `setup`), all ready,
  // and the match starts; returns the start time.
  np::Time start_match(std::size_t n, np::protocol::MatchSetup setup = tiny_match()) {
    for (std::size_t k = 0; k < n; ++k)
      join(peer_at(k), "M", 1, k == 0 ? std::optional(setup) : std::nullopt);
    for (std::size_t k = 0; k < n; ++k) send(peer_at(k), np::protocol::Message{np::protocol::Ready{true}});
    step();
    EXPECT_TRUE(host().started_at);
    for (std::size_t k = 0; k < n; ++k) (void)inbox(peer_at(k));
    return *host().started_at;
  }
  // Updates at the instants the match's ticks fall due until it has stepped `ticks` more ticks.
  // `before` runs ahead of each update.
  void run_ticks(std::uint64_t ticks, const std::function<void()>& before = {}) {
    const std::uint64_t target = host().stepped + ticks;
    const np::Time start = *host().started_at;
    for (std::uint64_t t = host().stepped + 1; t <= target; ++t) {
      if (before) before();
      net.set_now(start + np::Time{(static_cast<std::int64_t>(t) * 1'000'000'000 + 59) / 60});
      auto e = server->update(net.now());
      events.insert(events.end(), e.begin(), e.end());
    }
  }
};

}  // namespace kovo_net_test

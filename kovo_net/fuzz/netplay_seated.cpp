// A server with one match "F" of three seated peers, and a fourth sender that proved its address
// and joined nothing, fed datagrams on those four addresses while time moves on: some with the
// token the address is bound to, some with another, as anyone who knows the address but has seen
// none of its datagrams would write them. Each record of the input: flags (low 2 bits: the
// address; bit 2: the address's own token, else one that differs from it; bit 3: wrapped in an
// InRound of the match's round; bit 4: a Join or ListMatches of the record gets the address's
// cookie, for its own token only), time step in milliseconds (1 byte), length (u16
// little-endian, cut to what is left), the encoding, sent with the token after it.
//
// Every record is taken in an update of its own at the time the record's step reached, after two
// updates of that time without it (a match steps at most ten ticks an update). A datagram without the
// address's token then draws back no more bytes than it holds (a Challenge or a version's refusal, to its
// address alone) and changes nothing of the peers, the match or the pieces kept, and decodes no world. Over
// the whole run, a seat is sent a Welcome at most every 250 ms, a State at most once a second (a new round
// starts afresh) and a Lobby at most every 100 ms, and the server's tables stay within their bounds.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_net/fuzz/server_checks.hpp"
#include "kovo_net/netplay/server.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/netsim.hpp"

namespace {

using namespace kovo_net::netplay;
using namespace std::chrono_literals;

constexpr std::size_t kSenders = 4;

Address sender_at(std::size_t k) { return Address::loopback_v4(static_cast<std::uint16_t>(40000 + k)); }

protocol::Token token_of(std::size_t k) {
  return {static_cast<std::uint8_t>(0xA0 + k), 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
}

// What a forged datagram must leave as it was.
struct Seen {
  std::map<Address, std::string> peers;
  struct Peer {
    std::string match;
    std::vector<std::uint8_t> seats;
    bool ready = false;
    protocol::Blob pick;
    protocol::Token token{};
    Time last_heard{};
    friend bool operator==(const Peer&, const Peer&) = default;
  };
  std::vector<Peer> remotes;
  std::vector<std::array<std::uint64_t, 3>> matches;  // version, round, started
  std::array<std::size_t, kSenders> pieces{};
  friend bool operator==(const Seen&, const Seen&) = default;
};

Seen seen(const server::Server& srv) {
  Seen s;
  s.peers = srv.peers();
  for (const auto& [name, host] : srv.hosts()) {
    s.matches.push_back({host.version, host.round, host.started_at ? 1u : 0u});
    for (const server::Remote& r : host.remotes)
      s.remotes.push_back({name, r.seats, r.ready, r.pick, r.token, r.last_heard});
  }
  for (std::size_t k = 0; k < kSenders; ++k) s.pieces[k] = srv.reassembly().pending_from(sender_at(k));
  return s;
}

// The kinds a seat is rationed in, and the least time between two of them.
struct Rationed {
  std::uint8_t kind;
  Time every;
};
constexpr Rationed kRationed[] = {{16, 250ms}, {21, 1s}, {18, 100ms}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kovo_testkit::netsim::Network net(1);
  auto disc = std::make_shared<kovo_testkit::TinyDisc>();
  auto reader = std::make_shared<kovo_testkit::TinyDisc>();
  const Address at = Address::loopback_v4(7375);
  server::ServerConfig config;
  config.secret = server::Secret{};
  config.max_matches = 4;
  server::Server srv(net.endpoint(at), config, disc);

  std::array<std::unique_ptr<transport::Transport>, kSenders> ends;
  std::array<Address, kSenders> addresses;
  for (std::size_t k = 0; k < kSenders; ++k) {
    addresses[k] = sender_at(k);
    ends[k] = net.endpoint(addresses[k]);
  }
  std::uint16_t id = 0;
  const auto send = [&](std::size_t k, const protocol::Message& m, const protocol::Token& token) {
    const auto ds = protocol::datagrams(m, ++id, token);
    if (!ds) std::abort();
    for (const auto& d : *ds) ends[k]->send(at, d);
  };
  // What each sender's end got since the last look, in bytes, and every whole message with the
  // sender's own token.
  std::array<protocol::Reassembly, kSenders> pieces;
  std::array<std::size_t, kSenders> got{};
  std::array<std::vector<protocol::Message>, kSenders> heard;
  const auto drain = [&] {
    for (std::size_t k = 0; k < kSenders; ++k) {
      while (auto d = ends[k]->recv()) {
        got[k] += d->bytes.size();
        const auto o = protocol::open(d->bytes);
        if (!o || o->token != token_of(k)) continue;
        auto m = protocol::Message::decode(o->body, *reader);
        if (!m) continue;
        if (const auto* p = m->get_if<protocol::Part>()) {
          auto whole = pieces[k].add(d->from, net.now(), p->id, p->index, p->count, p->piece);
          if (!whole) continue;
          m = protocol::Message::decode(*whole, *reader);
          if (!m) continue;
        }
        if (const auto* w = m->get_if<protocol::InRound>()) {
          auto inner = protocol::Message::decode(w->inner, *reader);
          if (!inner) continue;
          m = std::move(inner);
        }
        heard[k].push_back(std::move(*m));
      }
    }
  };

  // Per sender: its seat's match (none without one), and when each rationed kind last came.
  std::array<std::optional<std::string>, kSenders> seat_of;
  std::array<std::array<std::optional<Time>, std::size(kRationed)>, kSenders> last;
  const auto check_rations = [&] {
    for (std::size_t k = 0; k < kSenders; ++k) {
      const auto p = srv.peers().find(sender_at(k));
      const std::optional<std::string> now_in =
          p == srv.peers().end() ? std::nullopt : std::optional<std::string>(p->second);
      // A seat made anew, or a new round, counts afresh.
      if (now_in != seat_of[k]) last[k] = {};
      seat_of[k] = now_in;
      for (const protocol::Message& m : heard[k]) {
        if (m.get_if<protocol::Restart>() != nullptr) last[k] = {};
        for (std::size_t r = 0; r < std::size(kRationed); ++r) {
          if (m.kind() != kRationed[r].kind) continue;
          if (last[k][r] && net.now() - *last[k][r] < kRationed[r].every) std::abort();
          last[k][r] = net.now();
        }
      }
      heard[k].clear();
    }
  };

  // Peer 0 creates "F", peers 1 and 2 join it, sender 3 proves its address only.
  for (std::size_t k = 0; k < 3; ++k) {
    std::optional<protocol::MatchSetup> create;
    if (k == 0) create = kovo_testkit::tiny_setup(3);
    send(k,
         protocol::Message{protocol::Join{"F",
                                          {{"P", std::nullopt}},
                                          std::move(create),
                                          disc->fingerprint(),
                                          srv.cookie_for(sender_at(k), net.now())}},
         token_of(k));
    net.advance(1ms);
    (void)srv.update(net.now());
    drain();
    check_rations();
  }
  send(3, protocol::Message{protocol::ListMatches{1, srv.cookie_for(sender_at(3), net.now())}}, token_of(3));
  net.advance(1ms);
  (void)srv.update(net.now());
  drain();
  check_rations();
  got = {};
  if (srv.peers().size() != 3 || !srv.proven(sender_at(3))) std::abort();

  std::size_t pos = 0;
  for (int records = 0; pos + 4 <= size && records < 2048; ++records) {
    const std::size_t who = data[pos] & 3;
    const bool own = (data[pos] & 0x04) != 0;
    const bool wrap = (data[pos] & 0x08) != 0;
    const bool cookie = (data[pos] & 0x10) != 0;
    const std::uint8_t step = data[pos + 1];
    const std::size_t length = std::min<std::size_t>(data[pos + 2] | data[pos + 3] << 8, size - pos - 4);
    std::vector<std::uint8_t> bytes(data + pos + 4, data + pos + 4 + length);
    pos += 4 + length;

    if (step != 0) {
      // A match more than ten ticks behind its clock steps the rest in the next update.
      net.advance(std::chrono::milliseconds(step));
      (void)srv.update(net.now());
      (void)srv.update(net.now());
      drain();
      check_rations();
      got = {};
    }
    if (own && cookie) kovo_net_fuzz::with_cookie(bytes, srv.cookie_for(sender_at(who), net.now()), *disc);
    if (wrap) {
      const auto f = srv.hosts().find("F");
      bytes =
          protocol::Message{protocol::InRound{f == srv.hosts().end() ? 0u : f->second.round, bytes}}.encode();
    }
    protocol::Token token = token_of(who);
    if (!own) token[0] ^= static_cast<std::uint8_t>(0x80 | step);
    std::vector<std::uint8_t> datagram;
    protocol::seal(bytes, token, datagram);
    if (datagram.size() > protocol::kMaxDatagram) continue;

    const Seen before = seen(srv);
    const std::size_t worlds = disc->worlds_read();
    ends[who]->send(at, datagram);
    (void)srv.update(net.now());
    drain();
    if (!own) {
      for (std::size_t k = 0; k < kSenders; ++k) {
        if (k != who && got[k] != 0) std::abort();
      }
      if (got[who] > datagram.size() || disc->worlds_read() != worlds || !(seen(srv) == before)) std::abort();
    }
    check_rations();
    got = {};

    if (!kovo_net_fuzz::within_bounds(srv, addresses)) std::abort();
  }
  srv.shutdown();
  return 0;
}

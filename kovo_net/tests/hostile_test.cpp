// Hostile and spoofed peers. Each case sends its pattern (to a server, a client or a LAN finder) on
// the in-process loopback network and asserts the bound it must meet: the bytes answered, the
// worlds decoded, the tables' sizes, the answers one address draws a second, the slots one sender
// holds, the match steps a client spends in one fixed step. On the
// server, two library clients meanwhile play a match to its end on the same server, and every
// checksum they send is the server's. A forger that writes a seated player's address on its
// datagrams, knowing the address but receiving nothing, makes the server send no more bytes, to
// anyone, than it sent.
#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kovo_net/netplay/client.hpp"
#include "kovo_net/netplay/lan.hpp"
#include "kovo_net/netplay/server.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/netsim.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace hostile_test {
namespace {

using namespace kovo_net::netplay;
using namespace kovo_net::netplay::protocol;
using kovo_testkit::TinyDisc;
using kovo_testkit::TinyWorld;
using kovo_testkit::netsim::Network;
using namespace std::chrono_literals;
namespace ce = kovo_net::netplay::client;

constexpr Time kStep{4'166'667};  // four server updates to a client frame
constexpr std::uint64_t kOverAt = 240;

Address loopback(std::size_t port) { return Address::loopback_v4(static_cast<std::uint16_t>(port)); }

// The server's transport with a back door: datagrams put into `forged` come out of recv first,
// from whatever address they name, of whatever size. Anyone on the internet can do as much.
class Forgeable final : public transport::Transport {
 public:
  Forgeable(std::unique_ptr<transport::Transport> inner,
            std::shared_ptr<std::deque<transport::Datagram>> forged)
      : inner_(std::move(inner)), forged_(std::move(forged)) {}
  void send(const Address& to, std::span<const std::uint8_t> bytes) override { inner_->send(to, bytes); }
  std::optional<transport::Datagram> recv() override {
    if (!forged_->empty()) {
      transport::Datagram d = std::move(forged_->front());
      forged_->pop_front();
      return d;
    }
    return inner_->recv();
  }

 private:
  std::unique_ptr<transport::Transport> inner_;
  std::shared_ptr<std::deque<transport::Datagram>> forged_;
};

struct Player {
  Address at;
  std::optional<ce::Client> client;
  std::vector<Checksum> sums;
};

// The token a raw peer of these tests ends its datagrams with, and that of player k.
Token token_of(const Address& a) {
  const std::uint16_t port = a.port();
  return {0x6B, static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(port >> 8), 0x19, 0x2D, 0x3F, 0x41,
          0x57};
}
// A forger's guess at the token of a datagram: it has seen none.
Token guessed(std::size_t n) {
  Token t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(n * 37 + i * 11);
  return t;
}

// A server whose traffic is watched (bytes and kinds sent to each address, per update too), two
// players in match "R", and the helpers a hostile pattern uses.
class HostileRig : public ::testing::Test {
 public:
  Network net{0x4057};
  const Address at = loopback(7375);
  // One disc data each: what the server decodes is counted on its own.
  std::shared_ptr<TinyDisc> server_disc = std::make_shared<TinyDisc>();
  std::shared_ptr<TinyDisc> player_disc = std::make_shared<TinyDisc>();
  std::shared_ptr<TinyDisc> reader_disc = std::make_shared<TinyDisc>();
  std::shared_ptr<std::deque<transport::Datagram>> forged =
      std::make_shared<std::deque<transport::Datagram>>();
  std::optional<server::Server> srv;
  std::vector<server::ServerEvent> events;
  std::vector<Player> players;
  std::map<Address, std::size_t> forged_bytes;  // what each forged address sent
  std::size_t forged_total = 0;
  std::map<Address, std::size_t> answered;  // what the server sent each address, in bytes
  std::size_t answered_total = 0;
  // Every Lobby the server sent: when, and to whom.
  std::vector<std::pair<Time, Address>> lobbies;
  std::map<Address, std::map<std::uint8_t, std::size_t>> kinds;           // ... by kind byte
  std::map<Address, std::vector<std::pair<Time, std::uint8_t>>> sent_at;  // ... when, and its kind
  std::map<Address, std::size_t> this_update;  // datagrams to each address in the latest update
  std::map<Address, std::size_t> most_in_an_update;
  std::size_t steps = 0;
  std::optional<std::uint64_t> over_tick;  // the server's match tick when its game was first over
  std::uint16_t counter = 0;

  void SetUp() override {
    server::ServerConfig config;
    config.secret = server::Secret{};
    config.secret->fill(0x5A);
    srv.emplace(std::make_unique<Forgeable>(net.endpoint(at), forged), std::move(config), server_disc);
    net.tap = [this](const Address& from, const Address& to, std::span<const std::uint8_t> bytes) {
      if (from == at) {
        answered[to] += bytes.size();
        answered_total += bytes.size();
        if (bytes.size() >= 3) ++kinds[to][bytes[2]];
        if (bytes.size() >= 3) sent_at[to].emplace_back(net.now(), bytes[2]);
        if (bytes.size() >= 3 && bytes[2] == 18) lobbies.emplace_back(net.now(), to);
        ++this_update[to];
        return;
      }
      for (Player& p : players) {
        if (p.at != from) continue;
        const auto o = open(bytes);
        if (!o) return;
        auto m = Message::decode(o->body, *reader_disc);
        if (!m) return;
        if (const auto* sums = m->get_if<Checksums>())
          p.sums.insert(p.sums.end(), sums->entries.begin(), sums->entries.end());
      }
    };
  }

  // --- What a pattern sends ---

  void forge(const Address& from, std::vector<std::uint8_t> bytes) {
    forged_bytes[from] += bytes.size();
    forged_total += bytes.size();
    forged->push_back(transport::Datagram{from, std::move(bytes)});
  }
  // A message from `from` ending in `token` (by default the one that address's owner uses).
  void forge(const Address& from, const Message& m, std::optional<Token> token = std::nullopt) {
    auto ds = datagrams(m, ++counter, token.value_or(token_of(from)));
    ASSERT_TRUE(ds);
    for (auto& d : *ds) forge(from, std::move(d));
  }
  Cookie cookie(const Address& a) const { return srv->cookie_for(a, net.now()); }
  // A raw peer `a` creates match `name` with one player and is welcomed.
  void own_match(const Address& a, const std::string& name, MatchSetup setup = kovo_testkit::tiny_setup(77)) {
    forge(a, Message{
                 Join{name, {{"H", std::nullopt}}, std::move(setup), server_disc->fingerprint(), cookie(a)}});
    update();
    ASSERT_TRUE(srv->peers().contains(a));
  }
  std::size_t welcomes_to(const Address& a) { return kinds[a][16]; }
  // A raw peer `a` joins the match `name` as a watcher (`players` 0) or a player.
  void join_as(const Address& a, const std::string& name, std::size_t players = 0,
               std::optional<Token> token = std::nullopt) {
    std::vector<Joiner> joiners;
    for (std::size_t k = 0; k < players; ++k) joiners.push_back({"j" + std::to_string(k), std::nullopt});
    forge(a, Message{Join{name, joiners, std::nullopt, server_disc->fingerprint(), cookie(a)}}, token);
  }
  // The most datagrams of the kinds `of` sent to `a` within any one second.
  std::size_t most_in_a_second(const Address& a, std::initializer_list<std::uint8_t> of) {
    std::vector<Time> times;
    for (const auto& [when, kind] : sent_at[a]) {
      if (std::find(of.begin(), of.end(), kind) != of.end()) times.push_back(when);
    }
    std::size_t most = 0;
    for (std::size_t i = 0, j = 0; j < times.size(); ++j) {
      while (times[j] - times[i] >= 1s) ++i;
      most = std::max(most, j - i + 1);
    }
    return most;
  }
  template <class E>
  std::size_t count_events(const std::function<bool(const E&)>& which = {}) const {
    return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
      const auto* x = std::get_if<E>(&e);
      return x != nullptr && (!which || which(*x));
    }));
  }

  // --- The run ---

  void update() {
    this_update.clear();
    auto e = srv->update(net.now());
    events.insert(events.end(), e.begin(), e.end());
    for (const auto& [addr, n] : this_update) most_in_an_update[addr] = std::max(most_in_an_update[addr], n);
  }
  void add_player(std::size_t k) {
    std::optional<MatchSetup> create;
    if (k == 0) {
      create = kovo_testkit::tiny_setup(0x5EED);
      dynamic_cast<TinyWorld&>(*create->world).over_at = kOverAt;
      // Long enough to travel in pieces: the creator proves its address first, flood or not.
      create->looks.assign(3000, 0x2B);
    }
    Player p;
    p.at = loopback(45000 + k);
    ce::ClientSettings settings;
    settings.token = token_of(p.at);
    auto made = ce::Client::make(net.endpoint(p.at), at,
                                 Join{"R",
                                      {{"R" + std::to_string(k), std::nullopt}},
                                      std::move(create),
                                      player_disc->fingerprint(),
                                      {}},
                                 settings, player_disc);
    ASSERT_TRUE(made);
    p.client.emplace(std::move(*made));
    players.push_back(std::move(p));
  }
  // The server's game is over, and both players have confirmed a second past that.
  bool finished() const {
    return over_tick && players.size() == 2 &&
           std::all_of(players.begin(), players.end(), [&](const Player& p) {
             const auto* s = p.client->session();
             return s != nullptr && s->confirmed.tick() >= *over_tick + 60;
           });
  }
  // Server updates at four a client frame, `hostile` before each, until both players have
  // confirmed the match past its end (bounded: 20 s of the virtual clock).
  void play(const std::function<void(std::size_t)>& hostile) {
    add_player(0);
    for (std::size_t n = 0; n < 4800 && !finished(); ++n) {
      if (hostile) hostile(n);
      net.advance(kStep);
      update();
      ++steps;
      if (players.size() < 2 && srv->hosts().contains("R")) add_player(1);
      if (const auto r = srv->hosts().find("R");
          !over_tick && r != srv->hosts().end() && r->second.game_over())
        over_tick = r->second.game.tick();
      if (n % 4 != 0) continue;
      const bool both_in =
          players.size() == 2 && std::all_of(players.begin(), players.end(), [](const Player& p) {
            return p.client->state() != ce::ClientState::Joining;
          });
      for (std::size_t k = 0; k < players.size(); ++k) {
        ce::Client& c = *players[k].client;
        if (both_in && c.state() == ce::ClientState::InLobby && !c.ready()) c.set_ready(true);
        for (std::uint32_t t = c.ticks_due_fixed(); t > 0; --t) {
          for (const std::uint8_t seat : c.seats()) {
            Input in;
            in.move_word = static_cast<std::uint16_t>(c.session()->predicted.tick() / 10 * 977 + k);
            c.add_local_input(seat, in);
          }
          (void)c.advance();
        }
        (void)c.update(net.now());
      }
    }
  }
  // Both players finished the match, and every checksum they sent is the server's for its tick.
  void expect_players_finished() {
    ASSERT_TRUE(finished()) << "the players did not finish their match";
    const server::Host& r = srv->hosts().at("R");
    for (const Player& p : players) {
      std::size_t checked = 0;
      for (const Checksum& c : p.sums) {
        ASSERT_GE(c.tick, r.sums_from);
        ASSERT_LT(c.tick - r.sums_from, r.sums.size());
        ASSERT_EQ(c.checksum, r.sums[static_cast<std::size_t>(c.tick - r.sums_from)])
            << p.at.to_string() << " first differs at tick " << c.tick;
        ++checked;
      }
      EXPECT_GE(checked, kOverAt / 30) << p.at.to_string();
    }
  }
  Time played() const { return Time{static_cast<std::int64_t>(steps) * kStep.count()}; }
  // Welcomes a peer may have been sent over the run at one every `every`.
  std::size_t at_most(Time every) const { return static_cast<std::size_t>(played() / every) + 2; }
};

struct ServerCase {
  const char* name;
  std::function<void(HostileRig&)> prepare;
  std::function<void(HostileRig&, std::size_t)> each;
  std::function<void(HostileRig&)> check;
  friend void PrintTo(const ServerCase& c, std::ostream* out) { *out << c.name; }
};

class HostileServer : public HostileRig, public ::testing::WithParamInterface<ServerCase> {};

const Address kHost = loopback(46000);     // a hostile peer with a match of its own
const Address kWatcher = loopback(46001);  // another peer, of the same match or of the players'
const Address kHost2 = loopback(46002);
const Address kHost3 = loopback(46003);
const Address kTarget = loopback(46200);  // an address a forger writes on what it sends
const Address kProved = loopback(46201);  // a sender of its own address, refused again and again

const Address kVictim = loopback(45001);   // the second player
const Address kBrowser = loopback(46100);  // a sender that proved its address, in no match

// The victim's match tick a little back, inside the server's window of checksums.
std::uint64_t window_tick(const HostileRig& h) {
  const auto r = h.srv->hosts().find("R");
  const std::uint64_t tick = r == h.srv->hosts().end() ? 0 : r->second.game.tick();
  return tick > 5 ? tick - 5 : 0;
}

// A datagram of another protocol version: answered with a refusal, whoever sent it.
std::vector<std::uint8_t> other_version() { return {kMarker, kVersion - 1, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8}; }

// The matches created with `token`, or from `a`.
std::size_t owned(const HostileRig& h, const Address& a) {
  return static_cast<std::size_t>(std::count_if(h.srv->hosts().begin(), h.srv->hosts().end(),
                                                [&](const auto& m) { return m.second.owner == a; }));
}
std::size_t owned(const HostileRig& h, const Token& t) {
  return static_cast<std::size_t>(std::count_if(h.srv->hosts().begin(), h.srv->hosts().end(),
                                                [&](const auto& m) { return m.second.owner_token == t; }));
}

std::vector<std::uint8_t> encoded(const Message& m) { return m.encode(); }

// A Join creating a match whose set-up fills most of a datagram.
Message big_join(const Address&, const Cookie& cookie) {
  MatchSetup s = kovo_testkit::tiny_setup(3);
  s.looks.assign(900, 0x11);
  return Message{Join{"X", {{"x", std::nullopt}}, std::move(s), Fingerprint{}, cookie}};
}

const ServerCase kServerCases[] = {
    // Nine flips a second, below the strike rate: the whole set-up at most once a second.
    {"SideFlipsBelowTheStrikeRateDrawOneWelcomeASecond", [](HostileRig& h) { h.own_match(kHost, "H"); },
     [](HostileRig& h, std::size_t n) {
       if (n % 27 == 0) h.forge(kHost, Message{Side{static_cast<std::uint8_t>(n / 27 % 2)}});
       if (n % 200 == 0) h.forge(kHost, Message{Ping{static_cast<std::uint32_t>(n)}});
     },
     [](HostileRig& h) {
       EXPECT_GE(h.welcomes_to(kHost), 3u);
       EXPECT_LE(h.most_in_a_second(kHost, {kWelcomeKind}), 1u);
       EXPECT_TRUE(h.srv->peers().contains(kHost));
     }},
    {"SideRequestsThatMoveNobodyDrawOneWelcomeASecond", [](HostileRig& h) { h.own_match(kHost, "H"); },
     [](HostileRig& h, std::size_t) {
       for (int k = 0; k < 10; ++k) h.forge(kHost, Message{Side{0}});
     },
     [](HostileRig& h) {
       EXPECT_GE(h.welcomes_to(kHost), 2u);
       EXPECT_LE(h.most_in_a_second(kHost, {kWelcomeKind}), 1u);
     }},
    // Forged Joins, ListMatches and other versions on a seated player's address, more than its
    // share of an update and ahead of its own Pings: every Ping is answered, and what the forger
    // draws onto the address is a few answers a second.
    {"ForgedJoinsAndOtherVersionsOnASeatsAddressLeaveTheSeatsShareAlone",
     [](HostileRig& h) { h.own_match(kHost, "H"); },
     [](HostileRig& h, std::size_t) {
       // Coded once: the forged with a guessed token each and a wrong cookie, then its Pings.
       static const std::vector<std::vector<std::uint8_t>> datagrams = [&h] {
         Cookie wrong{};
         wrong.fill(0x3D);
         std::vector<std::vector<std::uint8_t>> out;
         std::vector<std::uint8_t> d;
         for (std::size_t k = 0; k < 150; ++k) {
           seal(Message{Join{"H", {{"x", std::nullopt}}, std::nullopt, h.server_disc->fingerprint(), wrong}}
                    .encode(),
                guessed(k), d);
           out.push_back(d);
           seal(Message{ListMatches{static_cast<std::uint32_t>(k), wrong}}.encode(), guessed(150 + k), d);
           out.push_back(d);
         }
         for (std::size_t k = 0; k < 100; ++k) out.push_back(other_version());
         for (std::uint32_t k = 0; k < 300; ++k) {
           seal(Message{Ping{k}}.encode(), token_of(kHost), d);
           out.push_back(d);
         }
         return out;
       }();
       for (const auto& d : datagrams) h.forge(kHost, d);
     },
     [](HostileRig& h) {
       EXPECT_EQ(h.kinds[kHost][22], 300 * h.steps);  // a Pong for every Ping
       EXPECT_TRUE(h.srv->peers().contains(kHost));
       EXPECT_GE(h.srv->dropped().over_limit, h.steps * (400 - server::Server::kMaxFromOneSender));
       EXPECT_GE(h.kinds[kHost][kChallengeKind], 2u);
       EXPECT_LE(h.most_in_a_second(kHost, {kChallengeKind, 17}), server::Server::kAnswersPerSecond);
     }},
    // ListMatches with good cookies from 9,600 new addresses a second, more than the table holds:
    // it stays full, the newest in and the oldest out, and one renewed more often than the table
    // turns over stays.
    {"ProofsOfManyAddressesPushOutTheOldestAndKeepTheRenewed",
     {},
     [](HostileRig& h, std::size_t n) {
       const auto address = [](std::size_t i) {
         return Address::v4({10, static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i >> 8),
                             static_cast<std::uint8_t>(i)},
                            9);
       };
       for (std::size_t k = 0; k < 40; ++k) {
         const Address a = address(n * 40 + k);
         h.forge(a, Message{ListMatches{1, h.cookie(a)}});
       }
       if (n % 50 == 0) h.forge(kBrowser, Message{ListMatches{2, h.cookie(kBrowser)}});
       ASSERT_LE(h.srv->proofs(), server::Server::kMaxProven);
       if (n < 200) return;
       const std::size_t last = (n - 1) * 40 + 39;  // the newest address of the update before
       EXPECT_TRUE(h.srv->proven(address(last)));
       EXPECT_TRUE(h.srv->proven(address(last + 1 - 4000)));
       EXPECT_FALSE(h.srv->proven(address(last - 4200)));
       EXPECT_TRUE(h.srv->proven(kBrowser));
     },
     [](HostileRig& h) { EXPECT_EQ(h.srv->proofs(), server::Server::kMaxProven); }},
    // Ten creating Joins a second from two addresses, and from a third with the first one's token:
    // a few matches a minute each, never more than three slots, and the players' match is made.
    {"CreatingJoinsHoldAFewSlotsAnAddressOrAToken",
     {},
     [](HostileRig& h, std::size_t n) {
       if (n % 24 == 0) {
         const auto create = [&](const Address& a, const Token& token) {
           h.forge(a,
                   Message{Join{fmt::format("X{}-{}", a.port(), n),
                                {{"x", std::nullopt}},
                                kovo_testkit::tiny_setup(n + a.port()),
                                h.server_disc->fingerprint(),
                                h.cookie(a)}},
                   token);
         };
         create(kHost, token_of(kHost));
         create(kHost2, token_of(kHost2));
         create(kHost3, token_of(kHost));
       }
       ASSERT_LE(owned(h, token_of(kHost)), server::Server::kMatchesPerCreator);
       ASSERT_LE(owned(h, kHost2), server::Server::kMatchesPerCreator);
     },
     [](HostileRig& h) {
       std::map<std::uint16_t, std::size_t> made;  // by the creator's port, from the names
       for (const auto& e : h.events) {
         if (const auto* c = std::get_if<server::Created>(&e); c != nullptr && c->name.starts_with("X"))
           ++made[static_cast<std::uint16_t>(std::stoul(c->name.substr(1)))];
       }
       EXPECT_LE(made[kHost.port()] + made[kHost3.port()], server::Server::kCreatesPerMinute);
       EXPECT_LE(made[kHost2.port()], server::Server::kCreatesPerMinute);
       EXPECT_GE(made[kHost2.port()], 1u);
       EXPECT_GE(h.srv->dropped().over_limit + h.kinds[kHost2][17],
                 10u);  // refused Busy (or their answers held)
     }},
    // A watcher joins the players' match, reports a checksum that is not the server's, leaves and
    // joins again every 300 ms: a State at most once a second all the same.
    {"StatesToAnAddressComeOnceASecondWithLeavesAndJoinsBetween",
     {},
     [](HostileRig& h, std::size_t n) {
       if (!h.srv->hosts().contains("R")) return;
       if (n % 72 == 0) h.join_as(kWatcher, "R");
       if (n % 72 == 2) h.forge(kWatcher, Message{Checksums{{{window_tick(h), 0xBADBADBADull}}}});
       if (n % 72 == 40) h.forge(kWatcher, Message{Leave{}});
     },
     [](HostileRig& h) {
       const std::size_t states = h.count_events<server::Resynced>(
           [](const server::Resynced& r) { return r.addr == kWatcher && r.drifted; });
       EXPECT_GE(states, 2u);
       EXPECT_LE(states, h.at_most(1s));
       EXPECT_GE(h.count_events<server::Joined>([](const auto& j) { return j.addr == kWatcher; }), 10u);
     }},
    // A watcher's ready flag and pick are in no Lobby: flipping them every update sends nothing,
    // and the match's peers hear its Lobby once a second.
    {"AWatchersReadyAndPickSendNothing",
     [](HostileRig& h) {
       h.own_match(kHost, "H");
       h.join_as(kWatcher, "H");
       h.update();
       ASSERT_TRUE(h.srv->peers().contains(kWatcher));
       h.lobbies.clear();
     },
     [](HostileRig& h, std::size_t n) {
       h.forge(kWatcher, Message{Pick{{static_cast<std::uint8_t>(n % 2)}}});
       h.forge(kWatcher, Message{Ready{n % 2 == 0}});
       if (n % 200 == 0) h.forge(kHost, Message{Ping{static_cast<std::uint32_t>(n)}});
     },
     [](HostileRig& h) {
       std::map<Address, std::vector<Time>> to;
       for (const auto& [when, addr] : h.lobbies) to[addr].push_back(when);
       for (const Address& a : {kHost, kWatcher}) {
         ASSERT_GE(to[a].size(), 3u) << a.to_string();
         for (std::size_t i = 1; i < to[a].size(); ++i)
           EXPECT_GE(to[a][i] - to[a][i - 1], 1s) << a.to_string();
       }
       EXPECT_TRUE(h.srv->peers().contains(kWatcher));
       const server::Standing* w = h.srv->standing(kWatcher);
       EXPECT_TRUE(w == nullptr || w->changes_over == 0);
     }},
    // A forger writes one address on Joins and ListMatches without cookies and on other versions
    // at 7,200 a second, and a sender of its own address is refused ten times a second: each
    // address hears a few answers a second.
    {"ChallengesAndRefusalsGoToAnAddressAFewTimesASecond",
     {},
     [](HostileRig& h, std::size_t n) {
       for (std::size_t k = 0; k < 10; ++k) {
         h.forge(kTarget,
                 Message{Join{"R", {{"x", std::nullopt}}, std::nullopt, h.server_disc->fingerprint(), {}}},
                 guessed(n + k));
         h.forge(kTarget, Message{ListMatches{1, {}}}, guessed(n + k + 1));
         h.forge(kTarget, other_version());
       }
       if (n % 24 == 0) {
         Fingerprint foreign{};
         foreign.fill(0xF0);
         h.forge(kProved,
                 Message{Join{"Z", {{"x", std::nullopt}}, std::nullopt, foreign, h.cookie(kProved)}});
       }
     },
     [](HostileRig& h) {
       EXPECT_GE(h.kinds[kTarget][kChallengeKind], 2u);
       EXPECT_GE(h.kinds[kTarget][17], 2u);
       EXPECT_LE(h.most_in_a_second(kTarget, {kChallengeKind, 17}), server::Server::kAnswersPerSecond);
       EXPECT_LE(h.answered[kTarget],
                 h.at_most(1s) * server::Server::kAnswersPerSecond * kChallengeBytes * 2);
       EXPECT_GE(h.kinds[kProved][17], 2u);
       EXPECT_LE(h.most_in_a_second(kProved, {17}), server::Server::kAnswersPerSecond);
       EXPECT_GE(h.srv->dropped().over_limit, h.steps * 20);
     }},
    {"ProposalsAreTakenFourTimesASecondAndTheSameSetUpChangesNothing",
     [](HostileRig& h) { h.own_match(kHost, "H"); },
     [](HostileRig& h, std::size_t n) {
       // Half the run the lobby's own set-up again, then a new one every step.
       const std::uint64_t seed = n < 600 ? 77 : 80 + n % 7;
       h.forge(kHost, Message{Propose{kovo_testkit::tiny_setup(seed)}});
       h.forge(kHost, Message{Propose{kovo_testkit::tiny_setup(seed)}});
       if (n == 599) {
         EXPECT_EQ(h.srv->hosts().at("H").version, 0u);
       }
     },
     [](HostileRig& h) {
       const auto reconfigured =
           static_cast<std::size_t>(std::count_if(h.events.begin(), h.events.end(), [](const auto& e) {
             return std::holds_alternative<server::Reconfigured>(e);
           }));
       const Time changing = h.played() - 600 * kStep;
       EXPECT_GE(reconfigured, 4u);
       EXPECT_LE(reconfigured, static_cast<std::size_t>(changing / 250ms) + 2);
       EXPECT_LE(h.welcomes_to(kHost), reconfigured + 1);
     }},
    {"SpoofedJoinsDrawNoMoreBytesThanTheySentAndDecodeNothing",
     {},
     [](HostileRig& h, std::size_t n) {
       for (std::size_t k = 0; k < 16; ++k) {
         const Address a = loopback(20000 + (n * 16 + k) % 4000);
         Cookie wrong{};
         wrong.fill(static_cast<std::uint8_t>(n + k + 1));
         h.forge(a, big_join(a, k % 2 == 0 ? Cookie{} : wrong));
         h.forge(a, Message{ListMatches{7, wrong}});
       }
     },
     [](HostileRig& h) {
       for (const auto& [a, sent] : h.forged_bytes) EXPECT_LE(h.answered[a], sent) << a.to_string();
       EXPECT_FALSE(h.srv->hosts().contains("X"));
       // The creator's Join (and a resend or two of it) is all the server decoded a world for.
       EXPECT_LE(h.server_disc->worlds_read(), 4u);
       EXPECT_LE(h.srv->proofs(), 2u);
     }},
    {"LongDatagramsOfUnprovedSendersAreDroppedUnread",
     {},
     [](HostileRig& h, std::size_t n) {
       const Address a = loopback(21000 + n % 500);
       std::vector<std::uint8_t> bytes = encoded(big_join(a, h.cookie(a)));
       bytes.resize(1201 + n % 4000, 0);  // a right cookie no longer at the end, and too long anyway
       h.forge(a, bytes);
       std::vector<std::uint8_t> ping = encoded(Message{Ping{1}});
       ping.resize(5000, 0);
       h.forge(a, ping);
     },
     [](HostileRig& h) {
       for (const auto& [a, sent] : h.forged_bytes) EXPECT_EQ(h.answered[a], 0u) << a.to_string();
       EXPECT_GE(h.srv->dropped().unproved, 2 * h.steps);
       EXPECT_LE(h.server_disc->worlds_read(), 4u);
     }},
    {"OneSenderGetsItsShareOfAnUpdateAndTheOthersTheirs", [](HostileRig& h) { h.own_match(kHost, "H"); },
     [](HostileRig& h, std::size_t n) {
       for (std::uint32_t k = 0; k < 1500; ++k)
         h.forge(kHost, Message{Ping{static_cast<std::uint32_t>(n) * 2000 + k}});
     },
     [](HostileRig& h) {
       // The Pongs of its share, and now and then the lobby's state.
       EXPECT_GE(h.most_in_an_update[kHost], server::Server::kMaxFromOneSender);
       EXPECT_LE(h.most_in_an_update[kHost], server::Server::kMaxFromOneSender + 1);
       EXPECT_GE(h.srv->dropped().over_limit, h.steps * (1500 - server::Server::kMaxFromOneSender));
     }},
    {"SpoofedFirstPiecesKeepNothingAndTheRealSetUpGetsThrough",
     {},
     [](HostileRig& h, std::size_t n) {
       for (std::size_t k = 0; k < 64; ++k) {
         const Address a = loopback(22000 + (n * 64 + k) % 6000);
         Part p{static_cast<std::uint16_t>(n), 0, 255, std::vector<std::uint8_t>(kPiece, 0x33)};
         h.forge(a, Message{std::move(p)});
         // A last piece whose cookie is wrong is looked at and dropped.
         Part last{static_cast<std::uint16_t>(n), 1, 2, std::vector<std::uint8_t>(40, 0x34)};
         h.forge(a, Message{std::move(last)});
       }
       EXPECT_EQ(h.srv->reassembly().pending(), 0u);
     },
     [](HostileRig& h) {
       for (const auto& [a, sent] : h.forged_bytes) EXPECT_EQ(h.answered[a], 0u) << a.to_string();
       EXPECT_EQ(h.srv->proofs(), 2u);  // the two players
     }},
    {"APeersPiecesStayWithinItsShareAndEvictOnlyItsOwn", [](HostileRig& h) { h.own_match(kHost, "H"); },
     [](HostileRig& h, std::size_t n) {
       // Three messages at a time filled 17 pieces a step each and never completed: more bytes
       // than the sender's share; every 16 steps three new ones, more messages than its four.
       for (std::size_t k = 0; k < 51; ++k) {
         const auto id = static_cast<std::uint16_t>(k % 3 + 3 * (n / 16));
         const std::size_t index = (n % 16) * 17 + k / 3;
         if (index >= 254) continue;
         h.forge(kHost, Message{Part{id, static_cast<std::uint8_t>(index), 255,
                                     std::vector<std::uint8_t>(kPiece, 0x35)}});
       }
       const Reassembly& r = h.srv->reassembly();
       EXPECT_LE(r.pending_from(kHost), Reassembly::kPerSender);
       EXPECT_LE(r.bytes_from(kHost), Reassembly::kSenderBytes);
       EXPECT_EQ(r.pending(), r.pending_from(kHost));  // the players' set-up went through whole
       if (n % 16 == 15) {
         EXPECT_GT(r.bytes_from(kHost), Reassembly::kSenderBytes / 2);
       }
     },
     [](HostileRig& h) { EXPECT_GE(h.srv->reassembly().pending_from(kHost), 1u); }},
    {"ProofsAreHeldForAtMost4096Senders",
     {},
     [](HostileRig& h, std::size_t n) {
       if (n >= 200) return;
       for (std::size_t k = 0; k < 40; ++k) {
         const Address a = loopback(30000 + n * 40 + k);
         h.forge(a, Message{ListMatches{1, h.cookie(a)}});
       }
       EXPECT_LE(h.srv->proofs(), server::Server::kMaxProven);
     },
     [](HostileRig& h) {
       EXPECT_LE(h.srv->proofs(), server::Server::kMaxProven);
       for (const Player& p : h.players) EXPECT_TRUE(h.srv->proven(p.at));
     }},
};

TEST_P(HostileServer, BoundsHoldAndThePlayersFinishTheirMatch) {
  const ServerCase& c = GetParam();
  if (c.prepare) c.prepare(*this);
  play([&](std::size_t n) { c.each(*this, n); });
  c.check(*this);
  expect_players_finished();
}

INSTANTIATE_TEST_SUITE_P(Patterns, HostileServer, ::testing::ValuesIn(kServerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An old client sends the pieces of a long Join without proving its address first: the last
// piece, which ends in the cookie, proves it, and the Join sent again is taken whole.
TEST(HostileServerCompat, ALastPieceEndingInTheCookieProvesItsSender) {
  Network net(3);
  auto disc = std::make_shared<TinyDisc>();
  server::ServerConfig config;
  config.secret = server::Secret{};
  const Address at = loopback(7375);
  server::Server srv(net.endpoint(at), config, disc);
  const Address old = loopback(47000);
  auto end = net.endpoint(old);
  MatchSetup s = kovo_testkit::tiny_setup(4);
  s.looks.assign(3000, 0x2C);
  const Message join{
      Join{"O", {{"o", std::nullopt}}, s, disc->fingerprint(), srv.cookie_for(old, net.now())}};
  for (std::uint16_t id : {1, 2}) {
    const auto pieces = datagrams(join, id, token_of(old));
    ASSERT_TRUE(pieces);
    for (const auto& d : *pieces) end->send(at, d);
    net.advance(1ms);
    (void)srv.update(net.now());
    EXPECT_EQ(srv.proven(old), true);
  }
  EXPECT_TRUE(srv.hosts().contains("O"));
  EXPECT_EQ(srv.dropped().unproved, 2u);  // the first two pieces of the first send
}

// --- Forged peers --------------------------------------------------------------------------------
// A forger knows a player's address (or a proved sender's) and writes it on its datagrams, but
// receives nothing: it has never seen the token the address's datagrams end in. Each case runs
// beside the players' match; what the server sends over the run, to anyone, is compared with what
// it sends in the same run without the forger.

struct ForgedCase {
  const char* name;
  // The forged datagrams change nothing: the server sends what it sends without them, byte for
  // byte, and counts them dropped for their token.
  bool nothing;
  std::function<void(HostileRig&)> prepare;
  std::function<void(HostileRig&, std::size_t)> each;
  std::function<void(HostileRig&)> check;
  friend void PrintTo(const ForgedCase& c, std::ostream* out) { *out << c.name; }
};

class ForgedPeer : public HostileRig, public ::testing::WithParamInterface<ForgedCase> {};

// The run without a forger: what the server sends, and the worlds it decodes. The players, their
// tokens, the network and the server's secret are the same in every run, so with forged datagrams
// that change nothing the server sends the same bytes.
struct PlainRun {
  std::size_t bytes = 0;
  std::size_t worlds = 0;
};
const PlainRun& plain_run() {
  static const PlainRun run = [] {
    struct Plain : HostileRig {
      void TestBody() override {}
    } plain;
    plain.SetUp();
    plain.play({});
    EXPECT_TRUE(plain.finished());
    return PlainRun{plain.answered_total, plain.server_disc->worlds_read()};
  }();
  return run;
}

std::size_t seated_victims(const HostileRig& h) {
  const auto r = h.srv->hosts().find("R");
  return r != h.srv->hosts().end() && r->second.remote(kVictim) != nullptr ? 1 : 0;
}

// A match's set-up and world traffic, for the kinds a server sends.
std::vector<Message> server_kinds() {
  const MatchSetup s = kovo_testkit::tiny_setup(21);
  auto world = std::make_unique<TinyWorld>(5);
  world->installed = true;
  const game::Match m(OwnedWorld(std::move(world)), {0, 0, 0, 1, 1, 1});
  return {Message{protocol::Welcome{{0}, s, 3}},
          Message{Propose{s}},
          Message{protocol::Restart{1, s}},
          Message{State{0, m.to_snapshot()}},
          Message{InRound{0, Message{protocol::Welcome{{0}, s, 3}}.encode()}},
          Message{InRound{0, Message{Propose{s}}.encode()}}};
}

const ForgedCase kForgedCases[] = {
    {"AWrongChecksumForATickInTheWindowDrawsNoState",
     true,
     {},
     [](HostileRig& h, std::size_t n) {
       h.forge(kVictim, Message{Checksums{{{window_tick(h), 0xBADBADBADull}}}}, guessed(n));
     },
     [](HostileRig& h) {
       for (const auto& e : h.events) {
         if (const auto* r = std::get_if<server::Resynced>(&e)) {
           EXPECT_NE(r->addr, kVictim);
         }
       }
       EXPECT_EQ(h.kinds[kVictim][21], 0u);
     }},
    {"FlippingAPlayersPickOrReadyChangesNoLobby",
     true,
     {},
     [](HostileRig& h, std::size_t n) {
       h.forge(kVictim, Message{Pick{{static_cast<std::uint8_t>(n % 2)}}}, guessed(n));
       h.forge(kVictim, Message{Ready{n % 2 == 0}}, guessed(n + 1));
     },
     [](HostileRig& h) {
       const server::Remote* v = h.srv->hosts().at("R").remote(kVictim);
       ASSERT_NE(v, nullptr);
       EXPECT_TRUE(v->pick.empty());
       const server::Standing* standing = h.srv->standing(kVictim);
       ASSERT_NE(standing, nullptr);
       EXPECT_EQ(standing->changes_over, 0u);
     }},
    {"FlippingAPlayersSideInTheLobbyDrawsNoWelcome",
     true,
     {},
     [](HostileRig& h, std::size_t n) {
       for (int k = 0; k < 4; ++k)
         h.forge(kVictim, Message{Side{static_cast<std::uint8_t>((n + k) % 2)}}, guessed(n * 4 + k));
     },
     [](HostileRig& h) {
       EXPECT_EQ(h.srv->hosts().at("R").remote(kVictim)->seats, (std::vector<std::uint8_t>{3}));
     }},
    {"KindsNotTheSendersAreDroppedByTheirKindByte", false,
     [](HostileRig& h) {
       h.forge(kBrowser, Message{ListMatches{1, h.cookie(kBrowser)}});
       h.update();
       ASSERT_TRUE(h.srv->proven(kBrowser));
     },
     [](HostileRig& h, std::size_t n) {
       if (n % 4 != 0) return;
       static const std::vector<Message> kinds = server_kinds();
       const Message& m = kinds[(n / 4) % kinds.size()];
       h.forge(kBrowser, m);                 // its own token: a proof is not a seat
       h.forge(kBrowser, m, guessed(n));     // someone else's on its address
       h.forge(kVictim, m, guessed(n + 1));  // and on a player's
     },
     [](HostileRig& h) {
       EXPECT_GE(h.srv->dropped().unwanted, h.steps / 4);
       EXPECT_LE(h.server_disc->worlds_read(), plain_run().worlds);
       EXPECT_TRUE(h.srv->proven(kBrowser));
       EXPECT_FALSE(h.srv->peers().contains(kBrowser));
     }},
    {"JoinsWithAForeignDiscFromManyAddressesAreRefusedInFewBytes",
     false,
     {},
     [](HostileRig& h, std::size_t n) {
       // Addresses of the forger's own, which do receive: their cookies are right.
       Fingerprint foreign{};
       foreign.fill(0xF0);
       for (std::size_t k = 0; k < 8; ++k) {
         const Address a = loopback(30000 + (n * 8 + k) % 3000);
         h.forge(a, Message{Join{"R", {{"x", std::nullopt}}, std::nullopt, foreign, h.cookie(a)}});
       }
     },
     [](HostileRig& h) {
       const auto refused = std::count_if(h.events.begin(), h.events.end(), [](const auto& e) {
         return std::holds_alternative<server::Refused>(e);
       });
       EXPECT_GE(static_cast<std::size_t>(refused), h.steps);
       EXPECT_LE(h.srv->proofs(), server::Server::kMaxProven);
       EXPECT_EQ(h.srv->hosts().size(), 1u);
     }},
};

TEST_P(ForgedPeer, DrawsNoMoreBytesThanItSentAndThePlayersFinishTheirMatch) {
  const ForgedCase& c = GetParam();
  const PlainRun& plain = plain_run();
  if (c.prepare) c.prepare(*this);
  const std::size_t before = answered_total;
  forged_total = 0;
  const std::uint64_t forged_before = srv->dropped().forged;
  play([&](std::size_t n) {
    c.each(*this, n);
    // The server's tables within their bounds all along.
    ASSERT_LE(srv->peers().size(), 2u);
    ASSERT_LE(srv->hosts().size(), 1u);
    ASSERT_LE(srv->proofs(), server::Server::kMaxProven);
    ASSERT_LE(srv->reassembly().pending(), Reassembly::kMaxPending);
    ASSERT_LE(srv->reassembly().bytes(), Reassembly::kMaxBytes);
  });
  c.check(*this);
  expect_players_finished();
  ASSERT_GT(forged_total, 0u);
  const std::size_t sent = answered_total - before;
  EXPECT_LE(sent, plain.bytes + forged_total) << "the server sent " << sent << " bytes, " << plain.bytes
                                              << " without the forger, which sent " << forged_total;
  if (c.nothing) {
    EXPECT_EQ(sent, plain.bytes);
    EXPECT_GT(srv->dropped().forged, forged_before);
  }
  EXPECT_EQ(seated_victims(*this), 1u);
}

INSTANTIATE_TEST_SUITE_P(Forgers, ForgedPeer, ::testing::ValuesIn(kForgedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A genuine peer that changes its pick 1,000 times a second: each peer of its match is sent at
// most 10 Lobby messages a second, and after its fifth second over 10 changes it is shown out.
using GenuineFlipper = HostileRig;

TEST_F(GenuineFlipper, DrawsAtMostTenLobbiesASecondToEachPeerAndIsExpelled) {
  const Address watcher = loopback(46001);
  own_match(kHost, "H");
  forge(watcher,
        Message{Join{"H", {{"w", std::nullopt}}, std::nullopt, server_disc->fingerprint(), cookie(watcher)}});
  update();
  ASSERT_TRUE(srv->peers().contains(watcher));
  lobbies.clear();
  std::size_t flips = 0;
  play([&](std::size_t n) {
    // 1,000 a second at 240 server updates a second.
    const std::size_t due = (n + 1) * 1000 / 240 - n * 1000 / 240;
    for (std::size_t k = 0; k < due; ++k, ++flips)
      forge(kHost, Message{Pick{{static_cast<std::uint8_t>(flips % 2)}}});
    if (n % 200 == 0) forge(watcher, Message{Ping{static_cast<std::uint32_t>(n)}});
  });
  expect_players_finished();
  std::map<Address, std::vector<Time>> to;
  for (const auto& [when, addr] : lobbies) to[addr].push_back(when);
  for (const Address& a : {kHost, watcher}) {
    const auto& times = to[a];
    ASSERT_FALSE(times.empty()) << a.to_string();
    for (std::size_t i = 0; i + 10 < times.size(); ++i)
      EXPECT_GE(times[i + 10] - times[i], 1s) << a.to_string() << " got 11 Lobby messages within a second";
  }
  // Changes went out together, about ten a second, while the flipper was in.
  const auto first_second = std::count_if(to[watcher].begin(), to[watcher].end(),
                                          [&](Time t) { return t - to[watcher].front() < 1s; });
  EXPECT_GE(first_second, 9);
  const auto expelled = std::find_if(events.begin(), events.end(), [](const auto& e) {
    return std::holds_alternative<server::Expelled>(e);
  });
  ASSERT_NE(expelled, events.end());
  EXPECT_EQ(std::get<server::Expelled>(*expelled).addr, kHost);
  EXPECT_GT(std::get<server::Expelled>(*expelled).changes, 1000u);
  EXPECT_FALSE(srv->peers().contains(kHost));
  EXPECT_TRUE(srv->peers().contains(watcher));
  EXPECT_GT(flips, 4000u);
}

// A genuine peer that changes its pick in bursts: five bursts over the strike rate 8 s apart
// are five strikes that each wear off before the next; kept up every second, the fifth expels it.
// The expelled address, and its token from another address, are refused for that match for a
// minute, and a game joining from either hears the refusal; another match, another token from
// another address, and the address after the minute are taken.
using ExpelledPeer = HostileRig;

TEST_F(ExpelledPeer, StrikesWearOffAndTheExpelledMayNotJoinThatMatchForAMinute) {
  own_match(kHost, "H");
  own_match(kHost2, "G");
  join_as(kWatcher, "H", 1);
  update();
  ASSERT_TRUE(srv->peers().contains(kWatcher));
  std::uint8_t flip = 0;
  const auto burst = [&] {
    for (int k = 0; k < 20; ++k) forge(kHost, Message{Pick{{flip++}}});
  };
  // Time passes with every raw peer heard from.
  const auto pass = [&](Time span) {
    for (Time t{0}; t < span; t += 200ms) {
      for (const Address& a : {kHost, kHost2, kWatcher}) forge(a, Message{Ping{1}});
      net.advance(200ms);
      update();
    }
  };
  const auto expelled = [&] { return count_events<server::Expelled>(); };
  for (int b = 0; b < 5; ++b) {
    burst();
    pass(8s);
  }
  EXPECT_EQ(expelled(), 0u);
  ASSERT_TRUE(srv->peers().contains(kHost));
  EXPECT_LE(srv->standing(kHost)->strikes, 1u);
  Time kept_up{0};
  while (expelled() == 0 && kept_up < 10s) {
    burst();
    pass(1s);
    kept_up += 1s;
  }
  ASSERT_EQ(expelled(), 1u);
  EXPECT_EQ(kept_up, 5s);
  EXPECT_FALSE(srv->peers().contains(kHost));
  const Time out = net.now();  // at most a second after the expulsion

  // Games joining as a player would, from its endpoint; what each hears.
  const auto game_joins = [&](const Address& from, const Token& token, const std::string& name) {
    ce::ClientSettings settings;
    settings.token = token;
    auto made =
        ce::Client::make(net.endpoint(from), at,
                         Join{name, {{"again", std::nullopt}}, std::nullopt, player_disc->fingerprint(), {}},
                         settings, player_disc);
    EXPECT_TRUE(made);
    std::vector<ce::ClientEvent> heard;
    for (int k = 0; k < 100 && made->state() == ce::ClientState::Joining; ++k) {
      for (auto& e : made->update(net.now())) heard.push_back(std::move(e));
      net.advance(5ms);
      update();
    }
    for (auto& e : made->update(net.now())) heard.push_back(std::move(e));
    if (made->state() == ce::ClientState::InLobby) made->leave();
    for (int k = 0; k < 4; ++k) {
      net.advance(5ms);
      update();
    }
    return heard;
  };
  const auto refused = [](const std::vector<ce::ClientEvent>& heard) {
    return std::count(heard.begin(), heard.end(), ce::ClientEvent{ce::Refused{Refusal::Invalid}}) == 1;
  };
  const auto welcomed = [](const std::vector<ce::ClientEvent>& heard) {
    return std::any_of(heard.begin(), heard.end(),
                       [](const ce::ClientEvent& e) { return std::holds_alternative<ce::Welcome>(e); });
  };
  const Address elsewhere = loopback(46004);
  EXPECT_TRUE(refused(game_joins(kHost, token_of(kHost), "H")));
  EXPECT_TRUE(refused(game_joins(elsewhere, token_of(kHost), "H")));
  EXPECT_LT(net.now() - out, 1s);
  EXPECT_TRUE(welcomed(game_joins(elsewhere, token_of(elsewhere), "H")));
  EXPECT_TRUE(welcomed(game_joins(kHost, token_of(kHost), "G")));
  pass(out + 58s - net.now());
  EXPECT_TRUE(refused(game_joins(kHost, token_of(kHost), "H")));
  pass(out + 61s - net.now());
  EXPECT_TRUE(welcomed(game_joins(kHost, token_of(kHost), "H")));
}

// The loops that grew the log, for a minute: a player who joins and leaves a match ten times a
// second, and one who creates a match and leaves it ten times a second. The first is shown out
// after its fifth second and kept out for the rest of the minute, the second makes three matches:
// the events for the log's lines are a few dozen, where each loop drew 1,200 (the log rations
// the lines themselves, kovo_server's log tests).
using LoopingPeer = HostileRig;

TEST_F(LoopingPeer, JoinAndLeaveAndCreatingLoopsDrawAFewDozenEventsAMinute) {
  own_match(kHost2, "H");
  for (std::size_t n = 0; n < 600; ++n) {
    join_as(kHost, "H", 1);
    forge(kHost3, Message{Join{fmt::format("X{}", n),
                               {{"x", std::nullopt}},
                               kovo_testkit::tiny_setup(n),
                               server_disc->fingerprint(),
                               cookie(kHost3)}});
    if (n % 2 == 0) forge(kHost2, Message{Ping{1}});
    net.advance(50ms);
    update();
    forge(kHost, Message{Leave{}});
    forge(kHost3, Message{Leave{}});
    net.advance(50ms);
    update();
  }
  const auto by = [&](const Address& a) {
    std::size_t n = 0;
    for (const auto& e : events)
      std::visit(
          [&](const auto& x) {
            if constexpr (requires { x.addr; }) n += x.addr == a;
          },
          e);
    return n;
  };
  EXPECT_EQ(count_events<server::Expelled>(), 1u);
  EXPECT_LE(by(kHost), 2 * 60u);  // joined and left for five seconds, then expelled
  EXPECT_LE(count_events<server::Created>(), 1 + server::Server::kCreatesPerMinute);
  EXPECT_LE(count_events<server::Closed>(), server::Server::kCreatesPerMinute);
  EXPECT_LE(events.size(), 200u);
  EXPECT_TRUE(srv->hosts().contains("H"));
}

// --- The client ----------------------------------------------------------------------------------

class HostileToClient : public ::testing::Test {
 protected:
  const Address server_at = loopback(7375);
  const Address client_at = loopback(40001);
  const Address stranger_at = loopback(40002);
  Network net{23};
  std::unique_ptr<transport::Transport> server = net.endpoint(server_at);
  std::unique_ptr<transport::Transport> stranger = net.endpoint(stranger_at);
  std::shared_ptr<TinyDisc> disc = std::make_shared<TinyDisc>();
  std::optional<ce::Client> client;
  std::vector<ce::ClientEvent> events;
  std::uint16_t counter = 0;
  std::uint64_t most_steps = 0;  // match steps spent in one fixed step, at most

  void SetUp() override {
    ce::ClientSettings settings;
    settings.token = token_of(client_at);
    auto made = ce::Client::make(net.endpoint(client_at), server_at, Join{"Ana", {}, std::nullopt, {}, {}},
                                 settings, disc);
    ASSERT_TRUE(made);
    client.emplace(std::move(*made));
    send(*server, Message{protocol::Welcome{{0}, kovo_testkit::tiny_setup(5), 1}});
    step();
    send(*server, Message{Start{0}});
    step();
    ASSERT_EQ(client->state(), ce::ClientState::Playing);
    events.clear();
  }
  // Ends in the client's token, as the server's datagrams do (a stranger may know it too).
  void send(transport::Transport& from, const Message& m) {
    auto ds = datagrams(m, ++counter, token_of(client_at));
    ASSERT_TRUE(ds);
    for (const auto& d : *ds) from.send(client_at, d);
  }
  void step(Time by = 16ms) {
    net.advance(by);
    auto got = client->update(net.now());
    events.insert(events.end(), got.begin(), got.end());
  }
  // One fixed step as the front end runs it; the confirmed and re-simulated steps it spent.
  std::uint64_t fixed_step() {
    const auto* s = client->session();
    const std::uint64_t before = s->applied + s->resimulated;
    for (std::uint32_t n = client->ticks_due_fixed(); n > 0; --n) (void)client->advance();
    s = client->session();
    const std::uint64_t spent = s->applied + s->resimulated - before;
    most_steps = std::max(most_steps, spent);
    return spent;
  }
  game::Match match_at(std::uint64_t tick, std::array<std::uint8_t, 6> teams = {0, 0, 0, 1, 1, 1}) {
    auto world = std::make_unique<TinyWorld>(5);
    world->installed = true;
    for (std::uint64_t k = 0; k < tick; ++k) world->step(std::vector<Input>(6));
    return game::Match(OwnedWorld(std::move(world)), teams);
  }
  // Confirmed frames for [from, to), all seats absent.
  void confirm(std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t t = from; t < to; t += 64) {
      Frames f;
      f.first = t;
      f.next_needed = t;
      f.frames.resize(static_cast<std::size_t>(std::min<std::uint64_t>(64, to - t)));
      send(*server, Message{f});
    }
  }
  std::size_t resyncs() const {
    return static_cast<std::size_t>(std::count_if(
        events.begin(), events.end(), [](const auto& e) { return std::holds_alternative<ce::Resynced>(e); }));
  }
};

constexpr std::uint64_t kStepBound = ce::Client::kLeadsPerStep * 120;

TEST_F(HostileToClient, StatesFromStrangersOfAnotherMatchOrBehindTheConfirmedTickAreDropped) {
  confirm(0, 200);
  step();
  for (int k = 0; k < 60; ++k) (void)fixed_step();
  ASSERT_GE(client->session()->confirmed.tick(), 150u);
  const std::uint64_t resimulated = client->session()->resimulated;
  struct Forged {
    const char* what;
    transport::Transport* from;
    std::uint64_t tick;
    std::array<std::uint8_t, 6> teams;
  };
  const Forged forged[] = {
      {"a stranger's", stranger.get(), 210, {0, 0, 0, 1, 1, 1}},
      {"one behind the confirmed tick", server.get(), 3, {0, 0, 0, 1, 1, 1}},
      {"another match's", server.get(), 210, {1, 1, 1, 0, 0, 0}},
  };
  for (const Forged& f : forged) {
    send(*f.from, Message{State{f.tick, match_at(f.tick, f.teams).to_snapshot()}});
    step();
    EXPECT_EQ(resyncs(), 0u) << f.what;
    EXPECT_EQ(client->session()->resimulated, resimulated) << f.what;
  }
  // The server's own state at its tick is taken.
  send(*server, Message{State{220, match_at(220).to_snapshot()}});
  step();
  EXPECT_EQ(resyncs(), 1u);
}

TEST_F(HostileToClient, AFloodOfFramesIsAppliedAtMostFourLeadsAFixedStep) {
  // Frames for ticks 1 to 20000 wait behind the missing tick 0; then tick 0 arrives.
  confirm(1, 20001);
  for (int k = 0; k < 5; ++k) step(1ms);
  ASSERT_EQ(client->session()->confirmed.tick(), 0u);
  confirm(0, 1);
  step();
  std::uint64_t total = 0;
  for (int k = 0; k < 30; ++k) total += fixed_step();
  EXPECT_LE(most_steps, kStepBound);
  EXPECT_GE(total, 20 * kStepBound);  // catching up, over several steps
}

TEST_F(HostileToClient, ARollbackOrResyncFarBackIsCaughtUpOverSeveralSteps) {
  // Far ahead on guesses, then a confirmed frame that differs from every guess.
  for (int k = 0; k < 3; ++k) (void)fixed_step();
  client->session()->grant(std::numeric_limits<std::uint64_t>::max());
  for (int k = 0; k < 120; ++k) (void)client->advance();
  ASSERT_EQ(client->session()->predicted.tick() - client->session()->confirmed.tick(), 120u);
  client->session()->grant(10);
  game::Frame f;
  f.seats[4] = Input{};
  client->session()->frames[0] = f;
  (void)client->advance();
  EXPECT_EQ(client->session()->resimulated, 9u);  // the frame took one step of the ten
  EXPECT_GT(client->session()->behind_to(), client->session()->predicted.tick());
  for (int k = 0; k < 5; ++k) (void)fixed_step();
  EXPECT_LE(most_steps, kStepBound);
  EXPECT_EQ(client->session()->behind_to(), 0u);
  // A state at the confirmed tick of a session far ahead re-simulates at most one lead.
  const std::uint64_t before = client->session()->resimulated;
  client->session()->resync(match_at(1));
  EXPECT_LE(client->session()->resimulated - before, 120u);
}

TEST_F(HostileToClient, EchoesAndTicksAtTheEdgesOfTheirRangesCannotMisleadIt) {
  // The millisecond clock of the Pings, kept to 32 bits as it travels.
  const auto clock =
      static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(net.now()).count());
  // A Pong echoing a clock 20 s old (stale or forged) is no round trip.
  send(*server, Message{Pong{clock - 20'000, 0}});
  step(0ms);
  EXPECT_FALSE(client->rtt());
  // One whose Ping went out 10 ms before the clock last wrapped is.
  send(*server, Message{Pong{std::numeric_limits<std::uint32_t>::max() - 9, 0}});
  step(0ms);
  ASSERT_TRUE(client->rtt());
  EXPECT_EQ(*client->rtt(), std::chrono::milliseconds(clock + 10));
  // Frames whose ticks run past the top of the range are dropped whole.
  Frames top;
  top.first = std::numeric_limits<std::uint64_t>::max() - 1;
  top.frames.resize(4);
  send(*server, Message{top});
  step(0ms);
  EXPECT_TRUE(client->session()->frames.empty());
  // An acknowledgement past every input scheduled stops at the last one, and Inputs go on.
  for (int k = 0; k < 3; ++k) (void)client->advance();
  Frames ack;
  ack.first = 0;
  ack.next_needed = std::numeric_limits<std::uint64_t>::max();
  send(*server, Message{ack});
  step(0ms);
  const auto* s = client->session();
  EXPECT_EQ(s->acked, s->history_start + s->history.size());
}

// --- The LAN finder ------------------------------------------------------------------------------

lan::Beacon beacon(std::uint16_t port, std::string host = "Ana") {
  return lan::Beacon{kVersion, port, 1, 6, false, std::move(host), "M", ""};
}

struct SightingsCase {
  const char* name;
  std::size_t senders;
  std::size_t ports_each;
  std::size_t bound;
};

class LanSightings : public ::testing::TestWithParam<SightingsCase> {};

TEST_P(LanSightings, AreBoundedPerSenderAndInAllOldestOutAndStillExpire) {
  const SightingsCase& c = GetParam();
  lan::Sightings table;
  Time now{0};
  const Address honest = Address::v4({10, 0, 0, 1}, 5000);
  table.hear(honest, beacon(7375, "Honest"), now);
  for (std::size_t p = 0; p < c.ports_each; ++p) {
    for (std::size_t s = 0; s < c.senders; ++s) {
      now += 1ns;
      const Address from =
          Address::v4({10, 1, static_cast<std::uint8_t>(s >> 8), static_cast<std::uint8_t>(s)}, 9);
      table.hear(from, beacon(static_cast<std::uint16_t>(1000 + p)), now);
      ASSERT_LE(table.from(from), lan::Sightings::kPerSender);
      ASSERT_LE(table.size(), lan::Sightings::kMaxMatches);
    }
  }
  EXPECT_EQ(table.size(), c.bound);
  // A sender's newest matches stay, its oldest went.
  const Address last = Address::v4(
      {10, 1, static_cast<std::uint8_t>((c.senders - 1) >> 8), static_cast<std::uint8_t>(c.senders - 1)}, 9);
  const auto listed = table.matches();
  const auto newest = std::find_if(listed.begin(), listed.end(), [&](const auto& m) {
    return m.first == last.with_port(static_cast<std::uint16_t>(1000 + c.ports_each - 1));
  });
  EXPECT_NE(newest, listed.end());
  table.forget(now + 2999ms);
  EXPECT_EQ(table.size(), c.bound);
  table.forget(now + 3s);
  EXPECT_EQ(table.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Floods, LanSightings,
    ::testing::Values(SightingsCase{"OneSenderNamingThousandsOfPorts", 1, 5000,
                                    1 + lan::Sightings::kPerSender},
                      SightingsCase{"ManySendersOfOnePortEach", 1000, 1, lan::Sightings::kMaxMatches},
                      SightingsCase{"ManySendersOfManyPorts", 100, 50, lan::Sightings::kMaxMatches}),
    [](const auto& info) { return std::string(info.param.name); });

// The finder itself, over 127.0.0.1: one socket naming port after port.
TEST(LanFinderFlood, OneSenderVaryingThePortFieldKeepsItsBound) {
  auto finder = lan::Finder::make(0);
  ASSERT_TRUE(finder);
  auto from = transport::UdpTransport::bind("127.0.0.1:0");
  ASSERT_TRUE(from);
  for (std::uint16_t p = 0; p < 300; ++p)
    (*from)->send(Address::loopback_v4(finder->port()),
                  beacon(static_cast<std::uint16_t>(2000 + p)).encode());
  std::size_t heard = 0;
  for (int i = 0; i < 200 && heard < lan::Sightings::kPerSender; ++i) {
    std::this_thread::sleep_for(5ms);
    finder->update(1s);
    heard = finder->matches().size();
  }
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(2ms);
    finder->update(1s);
  }
  EXPECT_EQ(finder->matches().size(), lan::Sightings::kPerSender);
  finder->update(4s);
  EXPECT_TRUE(finder->matches().empty());
}

}  // namespace
}  // namespace hostile_test

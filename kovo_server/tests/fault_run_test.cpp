// Eight matches of six library clients each on one server over the in-process network, with the
// faults a public server meets: a client that goes silent and comes back from a new port, a
// sender of garbage, a flood of 100,000 datagrams, a match whose world throws and one whose world
// fails its check. The faults cost the others nothing: every other match keeps the clock with
// every checksum equal, and each event is one log line.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_net/netplay/client.hpp"
#include "kovo_net/netplay/server.hpp"
#include "kovo_server/log/log.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/netsim.hpp"
#include "testkit/net/stranger_noise.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace fault_run_test {
namespace {

using namespace kovo_net::netplay;
using namespace kovo_net::netplay::protocol;
using namespace std::chrono_literals;
namespace ce = kovo_net::netplay::client;
namespace button = kovo_sim::input::button;
using kovo_testkit::TinyDisc;
using kovo_testkit::TinyWorld;

constexpr std::size_t kMatches = 8;
constexpr std::size_t kPeople = 6;
constexpr Time kStep{4'166'667};  // four server updates to a client frame
constexpr std::size_t kSilentMatch = 0;
constexpr std::size_t kThrowingMatch = 3;
constexpr std::size_t kInvalidMatch = 4;

Input scripted_pad(std::size_t who, std::uint64_t tick) {
  const std::uint64_t beat = tick / 15 + who * 7;
  Input in;
  in.move_word = static_cast<std::uint16_t>((beat * 0x9E37) ^ (who << 12));
  if (beat % 5 == 0) in.buttons |= button::kPass;
  if (beat % 29 == 0) in.buttons |= button::kPocket;
  return in;
}

std::string match_name(std::size_t m) { return fmt::format("M{}", m); }

struct Person {
  std::size_t match = 0;
  Address at;
  std::optional<ce::Client> client;
  std::vector<ce::ClientEvent> events;
  std::vector<Checksum> sums;  // sent since the last State it took
  bool silent = false;
  bool stopped = false;  // its own prediction met the throwing world's tick
};

class FaultRun : public ::testing::Test {
 protected:
  kovo_testkit::netsim::Network net{0xFA17};
  std::shared_ptr<TinyDisc> disc = std::make_shared<TinyDisc>();
  const Address at = Address::loopback_v4(7375);
  const Address garbage = Address::loopback_v4(50001);
  const Address flood = Address::loopback_v4(50002);
  std::optional<server::Server> srv;
  std::vector<Person> people;
  std::vector<server::ServerEvent> events;
  std::vector<std::string> lines;
  std::map<std::string, std::map<std::uint64_t, std::uint64_t>> log;  // the server's checksums
  std::map<Address, std::vector<Message>> sent_to;                    // what the server sent, opened
  std::uint64_t frame = 0;

  void SetUp() override {
    server::ServerConfig config;
    config.secret = server::Secret{};
    srv.emplace(net.endpoint(at), std::move(config), disc);
    net.tap = [this](const Address& from, const Address& to, std::span<const std::uint8_t> bytes) {
      // A datagram's encoding is what comes before its token; the refusal of a foreign version
      // carries none.
      const auto refusal = version_refusal();
      const bool bare = std::equal(bytes.begin(), bytes.end(), refusal.begin(), refusal.end());
      const auto opened = open(bytes);
      if (!bare && !opened) return;
      auto m = Message::decode(bare ? bytes : opened->body, *disc);
      if (from == at) {
        if (!m) return;
        if (const auto* w = m->get_if<InRound>()) {
          if (auto inner = Message::decode(w->inner, *disc)) m = std::move(inner);
        }
        sent_to[to].push_back(std::move(*m));
        return;
      }
      for (Person& p : people) {
        if (p.at != from || !m) continue;
        const auto* w = m->get_if<InRound>();
        auto inner = w != nullptr ? Message::decode(w->inner, *disc) : std::move(m);
        if (!inner) return;
        if (const auto* sums = inner->get_if<Checksums>())
          p.sums.insert(p.sums.end(), sums->entries.begin(), sums->entries.end());
      }
    };
  }

  Person& join(std::size_t match, const Address& address, bool create) {
    Person p;
    p.match = match;
    p.at = address;
    std::optional<MatchSetup> setup;
    if (create) {
      setup = kovo_testkit::tiny_setup(0x5EED + match);
      auto& w = dynamic_cast<TinyWorld&>(*setup->world);
      if (match == kThrowingMatch) w.panic_at = 500;
      if (match == kInvalidMatch) w.invalid_after = 400;
    }
    auto made = ce::Client::make(
        net.endpoint(address), at,
        Join{match_name(match), {{"P", std::nullopt}}, std::move(setup), disc->fingerprint(), {}},
        ce::ClientSettings{}, disc);
    EXPECT_TRUE(made);
    p.client.emplace(std::move(*made));
    people.push_back(std::move(p));
    return people.back();
  }

  void run(Time span) {
    const Time end = net.now() + span;
    while (net.now() < end) {
      net.advance(kStep);
      for (auto& e : srv->update(net.now())) {
        lines.push_back(kovo_server::log::describe(e));
        events.push_back(std::move(e));
      }
      for (const auto& [name, host] : srv->hosts()) {
        auto& sums = log[name];
        for (std::size_t i = 0; i < host.sums.size(); ++i) sums.emplace(host.sums_from + i, host.sums[i]);
      }
      if (++frame % 4 != 0) continue;
      for (std::size_t k = 0; k < people.size(); ++k) {
        Person& p = people[k];
        if (p.silent || p.client->state() == ce::ClientState::Ended) continue;
        ce::Client& c = *p.client;
        // The throwing world throws in its clients' predictions too, before the server gets there.
        for (std::uint32_t n = p.stopped ? 0 : c.ticks_due_fixed(); n > 0; --n) {
          const std::uint64_t t = c.session()->predicted.tick();
          for (const std::uint8_t seat : c.seats()) c.add_local_input(seat, scripted_pad(k, t));
          try {
            (void)c.advance();
          } catch (const kovo_base::Panic&) {
            p.stopped = true;
            break;
          }
        }
        for (auto& e : c.update(net.now())) {
          if (std::holds_alternative<ce::Resynced>(e) || std::holds_alternative<ce::Started>(e))
            p.sums.clear();
          p.events.push_back(std::move(e));
        }
      }
    }
  }

  std::size_t lines_with(const std::string& text) const {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }
  bool closed_with(const Person& p, CloseReason reason) const {
    return std::find(p.events.begin(), p.events.end(), ce::ClientEvent{ce::Closed{reason}}) != p.events.end();
  }
  // Nothing but a Challenge or a Refuse of the version went to `a`.
  bool only_answers_to_strangers(const Address& a) const {
    const auto s = sent_to.find(a);
    if (s == sent_to.end()) return true;
    return std::all_of(s->second.begin(), s->second.end(), [](const Message& m) {
      const auto* r = m.get_if<Refuse>();
      return m.get_if<Challenge>() != nullptr || (r != nullptr && r->refusal == Refusal::Version);
    });
  }
};

TEST_F(FaultRun, FaultsCloseTheirOwnMatchOnlyAndEveryOtherMatchAgrees) {
  for (std::size_t m = 0; m < kMatches; ++m) {
    for (std::size_t k = 0; k < kPeople; ++k)
      join(m, Address::loopback_v4(static_cast<std::uint16_t>(41000 + m * 10 + k)), k == 0);
  }
  run(500ms);
  for (Person& p : people) p.client->set_ready(true);
  run(200ms);
  for (std::size_t m = 0; m < kMatches; ++m) ASSERT_TRUE(srv->hosts().at(match_name(m)).started_at) << m;

  run(2s);
  // One client falls silent; a stranger sends garbage; another floods 100,000 datagrams at once.
  Person& silent = people[kSilentMatch * kPeople + 5];
  silent.silent = true;
  const Address gone = silent.at;
  auto garbage_end = net.endpoint(garbage);
  auto flood_end = net.endpoint(flood);
  kovo_testkit::StrangerNoise noise;
  for (int i = 0; i < 200; ++i) garbage_end->send(at, noise.garbage());
  for (int i = 0; i < 100000; ++i) flood_end->send(at, noise.flood());
  run(6s);
  EXPECT_EQ(lines_with(gone.to_string() + " timed out of \"M0\""), 1u);
  ASSERT_TRUE(sent_to.contains(gone));
  EXPECT_EQ(sent_to[gone].back(), Message{Close{CloseReason::TimedOut}});

  // It comes back from a new port past the server's 600-tick window: challenged, joined, sent the
  // state it is behind, then agrees.
  run(3s);
  ASSERT_GT(srv->hosts().at("M0").game.tick(), 600u);
  const Address back = Address::loopback_v4(41099);
  Person& returned = join(kSilentMatch, back, false);
  run(6s);
  ASSERT_TRUE(sent_to.contains(back));
  EXPECT_NE(sent_to[back].front().get_if<Challenge>(), nullptr);
  EXPECT_EQ(lines_with(back.to_string() + " joined \"M0\" as 6P"), 1u);
  EXPECT_GE(lines_with(back.to_string() + " in \"M0\" behind: sent the state at tick"), 1u);
  EXPECT_EQ(returned.client->state(), ce::ClientState::Playing);

  // The throwing and the invalid world each stopped their match, told its clients, and closed it.
  EXPECT_EQ(lines_with("match \"M3\" stopped after a fault: the tiny world stops at tick 500"), 1u);
  EXPECT_EQ(lines_with("match \"M4\" stopped after a fault: referee produced invalid state: tick 401 is past "
                       "the world's last valid tick"),
            1u);
  EXPECT_EQ(lines_with("match \"M3\" closed"), 1u);
  EXPECT_EQ(lines_with("match \"M4\" closed"), 1u);
  EXPECT_EQ(lines_with("stopped after a fault"), 2u);
  for (const Person& p : people) {
    if (p.match == kThrowingMatch || p.match == kInvalidMatch) {
      EXPECT_TRUE(closed_with(p, CloseReason::Fault)) << p.at.to_string();
    }
  }

  // The strangers drew nothing but the answers any stranger gets, and no line.
  EXPECT_TRUE(only_answers_to_strangers(garbage));
  EXPECT_TRUE(only_answers_to_strangers(flood));
  EXPECT_EQ(lines_with(garbage.to_string()), 0u);
  EXPECT_EQ(lines_with(flood.to_string()), 0u);
  EXPECT_GE(srv->dropped().undecodable + srv->dropped().over_limit + srv->dropped().unproved, 100000u);

  // One line an event, and only the events the run made.
  EXPECT_EQ(lines.size(), events.size());
  EXPECT_EQ(lines_with(" created"), kMatches);
  EXPECT_EQ(lines_with(" started"), kMatches);
  EXPECT_EQ(lines_with(" joined "), kMatches * kPeople + 1);
  EXPECT_EQ(lines_with(" refused for "), 0u);
  EXPECT_EQ(lines_with(" left "), 0u);

  // Every other match kept the clock, and every checksum its clients sent is the server's.
  for (std::size_t m = 0; m < kMatches; ++m) {
    if (m == kThrowingMatch || m == kInvalidMatch) {
      EXPECT_FALSE(srv->hosts().contains(match_name(m)));
      continue;
    }
    SCOPED_TRACE(match_name(m));
    const auto& host = srv->hosts().at(match_name(m));
    const auto due = static_cast<std::uint64_t>((net.now() - *host.started_at).count() * 60 / 1'000'000'000);
    EXPECT_LE(due - host.stepped, 2u);
    const auto& sums = log.at(match_name(m));
    for (const Person& p : people) {
      if (p.match != m || p.silent) continue;
      EXPECT_EQ(p.client->state(), ce::ClientState::Playing) << p.at.to_string();
      EXPECT_FALSE(p.sums.empty()) << p.at.to_string();
      for (const Checksum& c : p.sums) {
        const auto s = sums.find(c.tick);
        ASSERT_NE(s, sums.end()) << p.at.to_string() << " tick " << c.tick;
        ASSERT_EQ(c.checksum, s->second) << p.at.to_string() << " first differs at tick " << c.tick;
      }
    }
  }
}

}  // namespace
}  // namespace fault_run_test

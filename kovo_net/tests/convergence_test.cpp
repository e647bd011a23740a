// Clients against the server on the in-process network, through clean, lossy, partitioned, late
// and drifted phases: after each, every checksum a client sent equals the server's for its tick.
// On the test world and on the simulation's world over the sample disc.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "kovo_net/netplay/client.hpp"
#include "kovo_net/netplay/server.hpp"
#include "kovo_net/netplay/sim_world.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/netsim.hpp"
#include "testkit/net/sim_match.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace convergence_test {
namespace {

using namespace kovo_net::netplay;
using namespace kovo_net::netplay::protocol;
using kovo_net::netplay::client::Client;
using kovo_net::netplay::client::ClientSettings;
using kovo_net::netplay::client::ClientState;
using kovo_testkit::TinyDisc;
using kovo_testkit::TinyWorld;
using kovo_testkit::netsim::Faults;
using kovo_testkit::netsim::Network;
using namespace std::chrono_literals;
namespace ce = kovo_net::netplay::client;
namespace button = kovo_sim::input::button;

// Four server updates to a client frame; 60 client frames a second.
constexpr Time kStep{4'166'667};

// A person's pad: the stick turns every 15 ticks, passes, shots and the pocket button now and then.
Input scripted_pad(std::size_t who, std::uint64_t tick) {
  const std::uint64_t beat = tick / 15 + who * 7;
  Input in;
  in.move_word = static_cast<std::uint16_t>((beat * 0x9E37) ^ (who << 12));
  in.aim_word = static_cast<std::uint16_t>(beat * 31);
  if (beat % 5 == 0) in.buttons |= button::kPass;
  if (beat % 9 == 0) in.buttons |= button::kShoot;
  if (beat % 29 == 0) in.buttons |= button::kPocket;
  in.yaw = static_cast<std::uint16_t>(beat % 1024);
  return in;
}

struct Sum {
  Time when{};
  Checksum value;
};

struct Person {
  Address at;
  std::optional<Client> client;
  std::vector<ce::ClientEvent> events;
  std::vector<Sum> sums;  // every checksum it sent, seen on the wire before any fault
  std::optional<Time> resynced;
  std::uint64_t max_lead = 0;
};

// The world a run plays on: its disc data, the set-up the first person creates the match with and
// a change to a confirmed match's world that its checksum shows from then on. The simulation's
// drift is one extra draw of the world's generator: a nudged player could be put back on his spot
// by a restart that begins the next tick, and the drift would heal before any checksum shows it.
struct Worlds {
  const char* name;
  std::shared_ptr<const DiscData> (*disc)();
  MatchSetup (*setup)();
  void (*drift)(MatchWorld&);
};

const Worlds kTiny{"Tiny", [] { return std::shared_ptr<const DiscData>(std::make_shared<TinyDisc>()); },
                   [] { return kovo_testkit::tiny_setup(0x5EED); },
                   [](MatchWorld& w) { dynamic_cast<TinyWorld&>(w).mix ^= 0x40; }};
const Worlds kSim{"Sim", [] { return std::shared_ptr<const DiscData>(kovo_testkit::sample_sim_disc()); },
                  [] { return kovo_testkit::sim_setup(0x5EED); },
                  [](MatchWorld& w) { (void)dynamic_cast<SimWorld&>(w).world().generator.next_u32(); }};

struct Run {
  std::size_t first;  // people at the start
  const Worlds* worlds;
};

class Convergence : public ::testing::TestWithParam<Run> {
 protected:
  Network net{0xC0FFEE + GetParam().first};
  std::shared_ptr<const DiscData> disc = GetParam().worlds->disc();
  const Address ref_at = Address::loopback_v4(7375);
  std::optional<server::Server> srv;
  std::map<std::uint64_t, std::uint64_t> log;  // every checksum the server's match had
  std::vector<server::Resynced> resyncs;
  std::vector<Person> people;
  std::uint64_t frame = 0;
  bool hold_pads = false;
  bool paused = false;

  void SetUp() override {
    server::ServerConfig config;
    config.secret = server::Secret{};
    srv.emplace(net.endpoint(ref_at), std::move(config), disc);
    net.tap = [this](const Address& from, const Address&, std::span<const std::uint8_t> bytes) {
      for (Person& p : people) {
        if (p.at != from) continue;
        const auto o = open(bytes);
        if (!o) return;
        auto m = Message::decode(o->body, *disc);
        if (!m) return;
        if (const auto* sums = m->get_if<Checksums>()) {
          for (const Checksum& c : sums->entries) p.sums.push_back(Sum{net.now(), c});
        }
      }
    };
  }

  void join(std::size_t k) {
    Person p;
    p.at = Address::loopback_v4(static_cast<std::uint16_t>(41000 + k));
    std::optional<MatchSetup> create;
    if (k == 0) create = GetParam().worlds->setup();
    auto made = Client::make(
        net.endpoint(p.at), ref_at,
        Join{"M", {{fmt::format("P{}", k), std::nullopt}}, std::move(create), disc->fingerprint(), {}},
        ClientSettings{}, disc);
    ASSERT_TRUE(made);
    p.client.emplace(std::move(*made));
    people.push_back(std::move(p));
  }

  void run(Time span) {
    const Time end = net.now() + span;
    while (net.now() < end) {
      net.advance(kStep);
      for (auto& e : srv->update(net.now())) {
        if (const auto* r = std::get_if<server::Resynced>(&e)) resyncs.push_back(*r);
      }
      if (const auto h = srv->hosts().find("M"); h != srv->hosts().end()) {
        const auto& sums = h->second.sums;
        const std::uint64_t from = h->second.sums_from;
        const std::uint64_t next = log.empty() ? from : std::max(from, log.rbegin()->first + 1);
        for (std::uint64_t t = next; t < from + sums.size(); ++t)
          log[t] = sums[static_cast<std::size_t>(t - from)];
      }
      if (++frame % 4 != 0) continue;
      for (std::size_t k = 0; k < people.size(); ++k) {
        Person& p = people[k];
        Client& c = *p.client;
        if (!paused) {
          for (std::uint32_t n = c.ticks_due_fixed(); n > 0; --n) {
            const std::uint64_t t = c.session()->predicted.tick();
            for (const std::uint8_t seat : c.seats())
              c.add_local_input(seat, scripted_pad(k, hold_pads ? 0 : t));
            (void)c.advance();
          }
        }
        if (const auto* s = c.session())
          p.max_lead = std::max(p.max_lead, s->predicted.tick() - s->confirmed.tick());
        for (auto& e : c.update(net.now())) {
          if (std::holds_alternative<ce::Resynced>(e)) p.resynced = net.now();
          p.events.push_back(std::move(e));
        }
      }
    }
  }

  // What holds after a span of clean network.
  void expect_agreement(const char* phase) {
    SCOPED_TRACE(phase);
    for (std::size_t k = 0; k < people.size(); ++k) {
      const Person& p = people[k];
      ASSERT_EQ(p.client->state(), ClientState::Playing) << "person " << k;
      std::size_t checked = 0;
      for (const Sum& s : p.sums) {
        if (p.resynced && s.when <= *p.resynced) continue;
        const auto at = log.find(s.value.tick);
        ASSERT_NE(at, log.end()) << "person " << k << " tick " << s.value.tick;
        ASSERT_EQ(s.value.checksum, at->second)
            << "person " << k << " first differs at tick " << s.value.tick;
        ++checked;
      }
      EXPECT_GT(checked, 0u) << "person " << k;
      const auto& session = *p.client->session();
      EXPECT_LE(session.confirmed.tick(), match_tick());
      EXPECT_LE(match_tick() - session.confirmed.tick(), 120u) << "person " << k;
    }
    // Held pads, then the simulation paused until every predicted tick is confirmed (a client may
    // run up to its 120-tick lead ahead): the prediction equals the confirmed match at that tick.
    hold_pads = true;
    run(1s);
    paused = true;
    run(2100ms);
    for (std::size_t k = 0; k < people.size(); ++k) {
      const auto& s = *people[k].client->session();
      game::Match m = s.confirmed;
      while (m.tick() < s.predicted.tick()) {
        const auto f = s.frames.find(m.tick());
        ASSERT_NE(f, s.frames.end()) << "person " << k << " lacks the frame of tick " << m.tick();
        m.step(f->second);
      }
      EXPECT_EQ(m.checksum(), s.predicted.checksum()) << "person " << k << " at tick " << m.tick();
    }
    paused = false;
    hold_pads = false;
    run(1s);
  }

  std::uint64_t match_tick() const { return srv->hosts().at("M").game.tick(); }
  std::uint64_t states_to(std::size_t k) const {
    return static_cast<std::uint64_t>(
        std::count_if(resyncs.begin(), resyncs.end(), [&](const auto& r) { return r.addr == people[k].at; }));
  }
  std::uint64_t drift_states() const {
    return static_cast<std::uint64_t>(
        std::count_if(resyncs.begin(), resyncs.end(), [](const auto& r) { return r.drifted; }));
  }
};

TEST_P(Convergence, EveryPhaseEndsInAgreement) {
  const std::size_t first = GetParam().first;
  for (std::size_t k = 0; k < first; ++k) join(k);
  run(500ms);
  ASSERT_EQ(srv->hosts().at("M").remotes.size(), first);
  for (Person& p : people) p.client->set_ready(true);
  run(100ms);
  ASSERT_TRUE(srv->hosts().at("M").started_at);

  // Clean.
  run(4s);
  expect_agreement("clean");
  for (std::size_t k = 0; k < first; ++k) EXPECT_EQ(states_to(k), 0u);

  // Lossy, then 2 s clean.
  net.set_faults(Faults{.loss = 0.10, .duplicate = 0.05, .reorder = 0.2, .latency = 10ms, .jitter = 100ms});
  run(8s);
  net.set_faults(Faults{.latency = 10ms});
  run(2s);
  expect_agreement("lossy");
  EXPECT_EQ(drift_states(), 0u);
  std::uint64_t rollbacks = 0;
  for (const Person& p : people) rollbacks += p.client->session()->rollbacks;
  EXPECT_GT(rollbacks, 0u);

  // One person cut off for 3 s: stalls at the lead limit, then catches up by Frames.
  const std::uint64_t states_before = states_to(0);
  const std::uint64_t stalls_before = people[0].client->session()->stalls;
  people[0].max_lead = 0;
  net.partition({people[0].at}, net.now() + 3s);
  run(3s);
  EXPECT_EQ(people[0].max_lead, 120u);
  EXPECT_GT(people[0].client->session()->stalls, stalls_before);
  run(2s);
  expect_agreement("partition");
  EXPECT_EQ(states_to(0), states_before);

  // A late joiner, well past the 600-tick window (the match is over 20 s old): a State, then
  // agreement.
  ASSERT_GT(match_tick(), 1200u);
  join(first);
  run(2s);
  EXPECT_GE(states_to(first), 1u);
  const auto& late = people[first].events;
  EXPECT_TRUE(std::any_of(late.begin(), late.end(),
                          [](const auto& e) { return std::holds_alternative<ce::Started>(e); }));
  expect_agreement("late join");

  // One person's confirmed match drifts: Resynced, then agreement.
  const std::uint64_t drifts_before = drift_states();
  GetParam().worlds->drift(people[1].client->session()->confirmed.world());
  run(2s);
  EXPECT_GT(drift_states(), drifts_before);
  ASSERT_TRUE(people[1].resynced);
  expect_agreement("drift");
}

INSTANTIATE_TEST_SUITE_P(People, Convergence,
                         ::testing::Values(Run{2, &kTiny}, Run{5, &kTiny}, Run{2, &kSim}, Run{5, &kSim}),
                         [](const auto& info) {
                           return fmt::format("{}Start{}", info.param.worlds->name, info.param.first);
                         });

}  // namespace
}  // namespace convergence_test

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ecs/ecs.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/match/net_step.hpp"
#include "kovo_game/match/step.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/online/lobby.hpp"
#include "kovo_net/netplay/client.hpp"
#include "kovo_net/netplay/server.hpp"
#include "kovo_net/netplay/sim_world.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/net/netsim.hpp"
#include "testkit/net/sim_match.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace online_step_test {
namespace {

namespace online = kovo_game::online;

kovo_sim::World world_of_teams(std::vector<std::size_t> teams) {
  kovo_sim::World w(std::array<kovo_sim::Hoop, 2>{},
                    std::vector<kovo_sim::body::player::Player>(teams.size()), kovo_sim::rules::Rules{}, 0);
  for (std::size_t p = 0; p < teams.size(); ++p) w.players[p].team = teams[p];
  return w;
}

TEST(ControlFor, GivesEachSeatItsTeamsNextFreePlayer) {
  const kovo_sim::World w = world_of_teams({0, 1, 0, 1});
  const std::array<std::uint8_t, 6> teams{0, 0, 0, 1, 1, 1};
  struct Case {
    std::vector<std::uint8_t> seats;
    std::vector<std::array<std::size_t, 3>> want;  // person, side, player
  } cases[] = {
      {{0, 1}, {{0, 0, 0}, {1, 0, 2}}},
      {{0, 1, 2}, {{0, 0, 0}, {1, 0, 2}, {2, 0, 0}}},  // none left: player 0
      {{7, 3}, {{3, 1, 1}}},                           // seat 7 is no match seat
      {{4, 9, 5}, {{4, 1, 1}, {5, 1, 3}}},
  };
  for (const Case& c : cases) {
    const auto control = online::control_for(c.seats, teams, w);
    std::vector<std::array<std::size_t, 3>> got;
    for (const auto& s : control.seats) {
      got.push_back({s.person, s.side, s.player});
      EXPECT_FALSE(s.device);
    }
    EXPECT_EQ(got, c.want);
    EXPECT_TRUE(control.remotes.empty());
    EXPECT_FALSE(control.demo);
  }
}

TEST(NetStep, WithoutAClientOnlyClearsTheTicksEvents) {
  engine::World world;
  kovo_game::game::TickEvents ticks;
  ticks.events.resize(2);
  ticks.replaying = true;
  world.insert_resource(std::move(ticks));
  kovo_sim::World w = world_of_teams({0, 1});
  w.tick = 41;
  world.insert_resource(kovo_game::game::Sim(w));
  world.insert_resource(online::Online{});
  online::net_step(world);
  EXPECT_TRUE(world.resource<kovo_game::game::TickEvents>().events.empty());
  EXPECT_FALSE(world.resource<kovo_game::game::TickEvents>().replaying);
  EXPECT_EQ(world.resource<kovo_game::game::Sim>().world.tick, 41u);
}

// --- On the real simulation -----------------------------------------------------------------------

namespace np = kovo_net::netplay;
using namespace std::chrono_literals;

// A server and this game's client on the in-process network (every address 127.0.0.1): the
// client created the sample disc's match and holds seat 0; the computer plays the other five.
// The referee's own events, tick by tick, are what every peer's match must show.
struct RealMatch {
  kovo_testkit::netsim::Network net{21};
  std::shared_ptr<const np::SimDisc> disc = kovo_testkit::sample_sim_disc();
  std::optional<np::server::Server> server;
  engine::World world;
  std::map<std::uint64_t, std::vector<kovo_sim::Event>> referee;  // tick: its events
  const np::Address at = np::Address::loopback_v4(7375);

  bool ready = true;  // this game says it is ready once the server hands it the set-up
  // Another game in the match, on the away side, which joins once the match exists and steps
  // its own seat from `friend_input` every fixed step of its own.
  bool with_friend = false;
  std::optional<np::client::Client> friend_;
  std::function<kovo_sim::input::Input(std::uint64_t)> friend_input;
  int ms = 0;

  explicit RealMatch(bool bot, bool with_friend_ = false) : with_friend(with_friend_) {
    server.emplace(net.endpoint(at), np::server::ServerConfig{}, disc);
    np::protocol::Join join;
    join.name = "kovo";
    join.joiners = {{"Ada", std::uint8_t{0}}};
    join.create = kovo_testkit::sim_setup(5);
    join.disc = disc->fingerprint();
    auto made = np::client::Client::make(net.endpoint(np::Address::loopback_v4(40001)), at, join,
                                         online::client_settings(), disc);
    if (!made) throw std::runtime_error("no client");
    online::Online o;
    o.client = std::make_shared<np::client::Client>(std::move(*made));
    o.bot = bot;
    world.insert_resource(std::move(o));
    kovo_sim::World w = world_of_teams({0, 1});
    w.tick = 41;
    world.insert_resource(kovo_game::game::Sim(w));
    world.insert_resource(kovo_game::game::TickEvents{});
  }
  np::client::Client& client() { return *world.resource<online::Online>().client; }
  bool in_lobby(const np::client::Client& c) const { return c.state() == np::client::ClientState::InLobby; }
  void make_friend() {
    np::protocol::Join join;
    join.name = "kovo";
    join.joiners = {{"Bo", std::uint8_t{1}}};
    join.disc = disc->fingerprint();
    auto made = np::client::Client::make(net.endpoint(np::Address::loopback_v4(40002)), at, join,
                                         online::client_settings(), disc);
    if (!made) throw std::runtime_error("no friend");
    friend_.emplace(std::move(*made));
  }
  // The friend's fixed step: 60 a second on the millisecond clock.
  void step_friend() {
    const bool due = ms * 60 / 1000 != (ms - 1) * 60 / 1000;
    if (!friend_ || !due) return;
    for (std::uint32_t n = friend_->ticks_due_fixed(); n > 0; --n) {
      const auto* session = friend_->session();
      const std::uint64_t tick = session != nullptr ? session->predicted.tick() : 0;
      for (const std::uint8_t seat : friend_->seats()) friend_->add_local_input(seat, friend_input(tick));
      (void)friend_->advance();
    }
  }
  // `ms` milliseconds for the server and the clients, a millisecond at a time, so that the
  // referee steps at most one tick between looks.
  void pass(int n) {
    for (int k = 0; k < n; ++k) {
      ++ms;
      net.advance(1ms);
      (void)server->update(net.now());
      for (const auto& [name, host] : server->hosts()) {
        const auto& match = host.game;
        if (match.tick() > 0 && !referee.contains(match.tick()))
          referee.emplace(match.tick(), match.world().events());
      }
      (void)client().update(net.now());
      if (with_friend && !friend_ && in_lobby(client())) make_friend();
      if (friend_) {
        (void)friend_->update(net.now());
        if (in_lobby(*friend_) && friend_->setup() && !friend_->ready()) friend_->set_ready(true);
        step_friend();
      }
      const bool everyone = !with_friend || (friend_ && friend_->ready());
      if (ready && everyone && in_lobby(client()) && client().setup() && !client().ready())
        client().set_ready(true);
    }
  }
  bool start() {
    for (int k = 0; k < 200 && client().state() != np::client::ClientState::Playing; ++k) pass(10);
    if (client().session() == nullptr) return false;
    const auto& w = dynamic_cast<const np::SimWorld&>(client().session()->predicted.world()).world();
    world.insert_resource(online::control_for(client().seats(), client().setup()->seat_teams, w));
    return true;
  }
  const kovo_sim::World& predicted() {
    return dynamic_cast<const np::SimWorld&>(client().session()->predicted.world()).world();
  }
  // The referee's events of ticks from..to, in order.
  std::vector<kovo_sim::Event> referee_events(std::uint64_t from, std::uint64_t to) {
    std::vector<kovo_sim::Event> out;
    for (std::uint64_t t = from; t <= to; ++t) {
      const auto found = referee.find(t);
      if (found == referee.end()) throw std::runtime_error(fmt::format("the referee skipped tick {}", t));
      out.insert(out.end(), found->second.begin(), found->second.end());
    }
    return out;
  }
};

TEST(NetStep, BeforeTheMatchRunsNothingIsDueAndTheWorldStays) {
  RealMatch m(true);
  m.ready = false;
  m.pass(200);
  ASSERT_EQ(m.client().state(), np::client::ClientState::InLobby);
  m.world.resource_mut<kovo_game::game::TickEvents>().replaying = true;
  online::net_step(m.world);
  EXPECT_TRUE(m.world.resource<kovo_game::game::TickEvents>().events.empty());
  EXPECT_FALSE(m.world.resource<kovo_game::game::TickEvents>().replaying);
  EXPECT_EQ(m.world.resource<kovo_game::game::Sim>().world.tick, 41u);
}

// Each fixed step steps the client's match for the ticks due, shows its predicted world and hands
// on the events of the ticks the prediction stepped, in order: the referee's.
TEST(NetStep, DueTicksStepTheMatchAndHandOnTheirEventsInOrder) {
  RealMatch m(true);
  ASSERT_TRUE(m.start());
  const kovo_testkit::TempDir dir;
  auto log = kovo_game::game::EventLog::create(dir.path() / "events.txt");
  ASSERT_TRUE(log);
  m.world.insert_resource(std::move(*log));
  struct Step {
    std::uint64_t to, stepped;  // the tick reached and the ticks the prediction stepped itself
    std::vector<kovo_sim::Event> events;
  };
  std::vector<Step> steps;
  for (int k = 0; k < 240; ++k) {
    // One fixed step of time a step, and once a stall of a third of a second (a slow frame), after
    // which the prediction jumps to the confirmed match and steps on from there.
    m.pass(k == 100 ? 333 : k % 3 == 0 ? 16 : 17);
    const auto* session = m.client().session();
    const std::uint64_t advances = session->advances;
    online::net_step(m.world);
    ASSERT_TRUE(m.world.resource<kovo_game::game::Sim>().world == m.predicted()) << "step " << k;
    steps.push_back({session->predicted.tick(), session->advances - advances,
                     m.world.resource<kovo_game::game::TickEvents>().events});
  }
  m.pass(200);                                     // the referee catches up
  ASSERT_EQ(m.client().session()->rollbacks, 0u);  // alone in the match, every guess holds
  std::size_t compared = 0, several = 0, with_events = 0, jumped = 0;
  for (const Step& s : steps) {
    if (s.to > m.referee.rbegin()->first) break;
    std::vector<kovo_sim::Event> want;
    for (std::uint64_t t = s.to - s.stepped + 1; t <= s.to; ++t) {
      ASSERT_TRUE(m.referee.contains(t)) << t;
      want.insert(want.end(), m.referee[t].begin(), m.referee[t].end());
    }
    EXPECT_EQ(s.events, want) << "ticks " << s.to - s.stepped + 1 << " to " << s.to;
    ++compared;
    if (s.stepped >= 2) ++several;
    if (!want.empty()) ++with_events;
    if (&s != &steps.front() && s.to - (&s - 1)->to > s.stepped) ++jumped;
  }
  EXPECT_GT(compared, 200u);
  EXPECT_GT(several, 0u);  // the start's owed ticks, due in one step
  EXPECT_GT(with_events, 0u);
  EXPECT_GT(jumped, 0u);  // the stall's step

  // The events log holds the confirmed ticks' events, each at its tick, in tick order.
  const std::uint64_t confirmed = m.client().session()->confirmed.tick();
  std::string want;
  for (const auto& [tick, events] : m.referee) {
    if (tick > confirmed) break;
    for (const kovo_sim::Event& e : events) want += fmt::format("{}\t{}\n", tick - 1, kovo_sim::to_string(e));
  }
  m.world.remove_resource<kovo_game::game::EventLog>();
  std::ifstream in(dir.path() / "events.txt");
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(want.empty());
  EXPECT_TRUE(written.starts_with(want)) << written.substr(0, 400);
  // Alone in the match, nobody else plays a seat.
  EXPECT_TRUE(m.world.resource<kovo_game::controls::Control>().remotes.empty());
}

// What each local seat sends: the computer's neutral record for a bot whatever its devices say,
// the seat's own record otherwise, and zeros for a seat Control does not hold.
TEST(NetStep, SeatsSendTheBotsTheirOwnOrZeroRecords) {
  for (const bool bot : {true, false}) {
    RealMatch m(bot);
    ASSERT_TRUE(m.start());
    kovo_sim::input::Input pressed{};
    pressed.buttons = 0x0003;
    pressed.move_word = 0x0123;
    m.world.resource_mut<kovo_game::controls::Control>().seats.at(0).input = pressed;
    m.pass(50);
    online::net_step(m.world);
    const auto& history = m.client().session()->history;
    ASSERT_FALSE(history.empty());
    ASSERT_EQ(history.back().size(), 1u);
    EXPECT_EQ(history.back()[0], np::protocol::on_wire(bot ? np::game::ai_input() : pressed)) << bot;

    m.world.resource_mut<kovo_game::controls::Control>().seats.clear();
    m.pass(50);
    online::net_step(m.world);
    EXPECT_EQ(m.client().session()->history.back()[0], np::protocol::on_wire(kovo_sim::input::Input{}))
        << bot;
  }
}

// A slow frame owes the match three ticks: one fixed step advances the prediction by exactly
// three, shows the world they reach and hands on the three ticks' events in order.
TEST(NetStep, ThreeDueTicksAdvanceThreeTicksInOneStep) {
  RealMatch m(true);
  // A round trip of about 20 ms: the match starts two ticks owed, and one more is due each step.
  m.net.set_faults({.latency = 10ms});
  ASSERT_TRUE(m.start());
  const std::uint64_t from = m.client().session()->predicted.tick();
  const std::uint64_t advances = m.client().session()->advances;
  online::net_step(m.world);
  ASSERT_EQ(m.client().session()->advances - advances, 3u);
  const std::uint64_t to = m.client().session()->predicted.tick();
  ASSERT_EQ(to, from + 3);
  EXPECT_TRUE(m.world.resource<kovo_game::game::Sim>().world == m.predicted());
  const auto shown = m.world.resource<kovo_game::game::TickEvents>().events;
  // The next step is one tick again.
  m.pass(17);
  online::net_step(m.world);
  EXPECT_EQ(m.client().session()->predicted.tick(), to + 1);
  m.pass(200);  // the referee steps past them
  EXPECT_EQ(shown, m.referee_events(from + 1, to));
}

// Another game's inputs arrive late and differ from what was guessed for them, so the prediction
// rolls back and steps those ticks again. The box score and the events log still take each
// confirmed tick's events once, as the referee had them.
TEST(NetStep, ConfirmedEventsReachTheBoxScoreOnceEachThroughRollbacks) {
  RealMatch m(false, true);
  m.friend_input = [](std::uint64_t tick) {
    kovo_sim::input::Input in{};
    // A new direction and buttons every few ticks: the guess of the last record keeps missing.
    if (tick / 5 % 2 == 0) {
      in.buttons = 0x0001;
      in.move_word = 0x0123;
    } else {
      in.buttons = static_cast<std::uint16_t>(tick / 10 % 2 == 0 ? 0x0002 : 0x0000);
      in.move_word = 0x0321;
    }
    return in;
  };
  m.net.set_link(np::Address::loopback_v4(40002), m.at, {.latency = 60ms});
  ASSERT_TRUE(m.start());
  ASSERT_TRUE(m.friend_);
  ASSERT_EQ(m.friend_->state(), np::client::ClientState::Playing);
  m.world.insert_resource(kovo_game::game::Stats::make(6));
  m.world.insert_resource(kovo_game::setup::PlayerNames{std::vector<std::string>(6, "Player")});
  m.world.insert_resource(kovo_game::setup::TeamNames{});
  const kovo_testkit::TempDir dir;
  auto log = kovo_game::game::EventLog::create(dir.path() / "events.txt");
  ASSERT_TRUE(log);
  m.world.insert_resource(std::move(*log));

  for (int k = 0; k < 3600; ++k) {  // a game minute
    m.pass(k % 3 == 0 ? 16 : 17);
    // This game's own player runs about, shoots and passes.
    kovo_sim::input::Input own{};
    own.set_words(static_cast<std::uint32_t>(k * 7) & 0x3FF, 64);
    own.buttons = static_cast<std::uint16_t>(k % 40 < 4    ? kovo_sim::input::button::kShoot
                                             : k % 40 < 20 ? kovo_sim::input::button::kTurbo1
                                             : k % 40 < 24 ? kovo_sim::input::button::kPass
                                                           : 0);
    m.world.resource_mut<kovo_game::controls::Control>().seats.at(0).input = own;
    online::net_step(m.world);
  }
  const auto* session = m.client().session();
  ASSERT_GT(session->rollbacks, 0u);
  ASSERT_GT(session->resimulated, 0u);
  // What the last step took: every tick confirmed until then.
  const std::uint64_t confirmed = session->confirmed.tick();
  ASSERT_GT(confirmed, 3000u);
  ASSERT_LE(confirmed, m.referee.rbegin()->first);

  std::string want;
  kovo_game::game::Sim reference(m.predicted());
  auto counted = kovo_game::game::Stats::make(6);
  const auto& names = m.world.resource<kovo_game::setup::PlayerNames>();
  const auto& teams = m.world.resource<kovo_game::setup::TeamNames>();
  for (const auto& [tick, events] : m.referee) {
    if (tick > confirmed) break;
    for (const kovo_sim::Event& e : events) want += fmt::format("{}\t{}\n", tick - 1, kovo_sim::to_string(e));
    kovo_game::game::note_events(reference, counted, events, names, teams);
  }
  m.world.remove_resource<kovo_game::game::EventLog>();
  std::ifstream in(dir.path() / "events.txt");
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(written, want);
  const auto& stats = m.world.resource<kovo_game::game::Stats>();
  EXPECT_EQ(stats.special_passes, counted.special_passes);
  EXPECT_EQ(stats.fakeouts, counted.fakeouts);
}

}  // namespace
}  // namespace online_step_test

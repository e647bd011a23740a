// The end of an online match on the real simulation when its server goes: a game, alone
// in its match with the computer's input, on the in-process network (every address 127.0.0.1),
// run frame by frame on the network's clock through the systems that carry a match to its
// results: the fixed step's online step and replay tape, then the pump, the watch and the
// results. The prediction runs at most two seconds past the last tick the server confirmed, and
// the deciding basket's replay starts later than that and lasts some eight seconds more, so a
// silence near the end leaves the game standing at the lead limit, maybe inside the replay, until
// it times out.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/app/log.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/net_step.hpp"
#include "kovo_game/match/results.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/online/lobby.hpp"
#include "kovo_game/online/plugin.hpp"
#include "kovo_matchdata/match/match.hpp"
#include "kovo_net/netplay/client.hpp"
#include "kovo_net/netplay/server.hpp"
#include "kovo_net/netplay/sim_world.hpp"
#include "testkit/net/netsim.hpp"
#include "testkit/net/sim_match.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace online_end_test {
namespace {

namespace np = kovo_net::netplay;
namespace online = kovo_game::online;
namespace game = kovo_game::game;
using kovo_game::Screen;
using namespace std::chrono_literals;

constexpr std::uint32_t kSeed = 6;
constexpr int kSecond = 60;  // frames

// The sample disc's match to one point: its first basket decides it, about a minute in.
np::protocol::MatchSetup first_basket_wins() {
  np::protocol::MatchSetup s = kovo_testkit::sim_setup(kSeed);
  auto plan = kovo_testkit::sim_plan(kSeed);
  plan.rules.target = 1;
  plan.rules.margin = 1;
  auto w = kovo_matchdata::match::world(kovo_testkit::sample_sim_disc()->disc(), plan);
  if (!w) throw std::runtime_error(w.error().to_string());
  s.world = np::OwnedWorld(std::make_unique<np::SimWorld>(std::move(*w)));
  return s;
}

// A server and this game, which creates the match and plays seat 0 with the computer's input.
struct Game {
  kovo_testkit::netsim::Network net{21};
  std::shared_ptr<const np::SimDisc> disc = kovo_testkit::sample_sim_disc();
  const np::Address server_at = np::Address::loopback_v4(7375);
  const np::Address game_at = np::Address::loopback_v4(40001);
  np::server::Server server{net.endpoint(server_at), np::server::ServerConfig{}, disc};
  engine::World world;
  game::ResultsState results;
  kovo_game::tape::Seen seen;
  std::ostringstream log;
  int frames = 0;

  Game() {
    engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
    np::protocol::Join join;
    join.name = "kovo";
    join.joiners = {{"Ada", std::uint8_t{0}}};
    join.create = first_basket_wins();
    join.disc = disc->fingerprint();
    auto made =
        np::client::Client::make(net.endpoint(game_at), server_at, join, online::client_settings(), disc);
    if (!made) throw std::runtime_error("no client");
    online::Online o;
    o.client = std::make_shared<np::client::Client>(std::move(*made));
    o.bot = true;
    o.server_addr = server_at;
    o.started = {};
    o.clock = [this] { return std::chrono::steady_clock::time_point{} + net.now(); };
    world.insert_resource(std::move(o));
    world.insert_resource(game::Sim(kovo_testkit::sim_world(kSeed)));
    world.insert_resource(game::TickEvents{});
    kovo_game::setup::MatchSetup setup;
    setup.online = true;
    world.insert_resource(std::move(setup));
    world.insert_resource(kovo_game::tape::Tape{});
    world.insert_resource(kovo_game::tape::Director{});
    world.insert_resource(kovo_game::tape::BrevantoTask{});
    world.insert_resource(game::Replay{});
    world.insert_resource(engine::RealTime{});
    world.insert_resource(engine::VirtualTime{});
    world.insert_resource(engine::NextState<Screen>{});
  }
  ~Game() { engine::log::set_sink(nullptr); }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  np::client::Client& client() { return *world.resource<online::Online>().client; }
  online::Online& resource() { return world.resource_mut<online::Online>(); }
  const np::session::Session& session() { return *client().session(); }

  // One frame of 16 or 17 ms: the server's updates a millisecond at a time, the fixed step, then
  // the frame's systems. The game says it is ready in the lobby and takes its seat's control once
  // the match runs.
  void frame() {
    const int ms = ++frames % 3 == 0 ? 16 : 17;
    for (int k = 0; k < ms; ++k) {
      net.advance(1ms);
      (void)server.update(net.now());
    }
    online::net_step(world);
    kovo_game::tape::step(world, engine::Local<kovo_game::tape::Seen>(seen));
    const engine::Nanos delta = std::chrono::milliseconds(ms);
    world.resource<engine::RealTime>().advance(delta);
    world.resource<engine::VirtualTime>().advance_from_real(delta);
    online::pump(world);
    np::client::Client& c = client();
    if (c.state() == np::client::ClientState::InLobby && c.setup() && !c.ready()) c.set_ready(true);
    if (c.session() != nullptr && !world.has_resource<kovo_game::controls::Control>()) {
      const auto& w = dynamic_cast<const np::SimWorld&>(c.session()->predicted.world()).world();
      world.insert_resource(online::control_for(c.seats(), c.setup()->seat_teams, w));
    }
    online::watch(world);
    game::results(world, engine::Local<game::ResultsState>(results));
  }
  // Frames until the server has confirmed `tick`, at most five minutes of them.
  bool confirm(std::uint64_t tick) {
    for (int k = 0; k < 300 * kSecond; ++k) {
      frame();
      if (client().session() != nullptr && session().confirmed.tick() >= tick) return true;
    }
    return false;
  }
  std::optional<Screen> next() { return world.resource<engine::NextState<Screen>>().pending(); }
  std::string notice() {
    const auto* m = world.find_resource<kovo_game::menu::Message>();
    return m != nullptr ? m->text : "";
  }
};

// The confirmed tick at which the server's frames first decide the match.
std::uint64_t decided_at() {
  static const std::uint64_t tick = [] {
    Game e;
    for (int k = 0; k < 300 * kSecond; ++k) {
      e.frame();
      if (e.client().session() != nullptr && e.session().confirmed.world().game_over())
        return e.session().confirmed.tick();
    }
    throw std::runtime_error("the match was not decided in five minutes");
  }();
  return tick;
}

// How the server's end comes: its last confirmed tick, from the deciding one, and whether it
// shuts down there or the link falls silent; what the game shows when it notices, and what
// follows.
struct End {
  const char* name;
  std::int64_t after;
  bool shutdown = false;       // the server closes the connection, else it falls silent
  bool before_basket = false;  // the replay shows a tick from before the basket then
  bool rematch = false;        // the player has asked for a rematch by then
  bool results = true;         // the results settle, else the game goes back to the menus
};
void PrintTo(const End& c, std::ostream* os) { *os << c.name; }

class TheServerGoes : public testing::TestWithParam<End> {};

// The server's last frames arrive, and then nothing more, or its Close. Once the match is decided
// in what the game plays, that end leaves the results in charge: the replay of the deciding
// basket plays out on the tape and the results settle, however far the replay had come, even
// where it showed a tick from before the basket then; the game logs that the results stand, and
// no longer waits for a rematch it asked for. A silence before the prediction reaches the basket
// takes the game back to the menus with its notice at the time-out.
TEST_P(TheServerGoes, AndTheResultsStandOnceTheMatchIsDecided) {
  const End& c = GetParam();
  const std::uint64_t decided = decided_at();
  Game e;
  ASSERT_TRUE(e.confirm(static_cast<std::uint64_t>(static_cast<std::int64_t>(decided) + c.after)));
  if (c.rematch) {
    ASSERT_TRUE(e.results.settled);
    ASSERT_TRUE(e.client().request_rematch());
    e.resource().rematch_requested = 1;
  }
  if (c.shutdown) e.server.shutdown();
  e.net.partition({e.game_at}, std::chrono::hours(1));

  std::optional<int> ended, settled, left;
  bool shown_over = false, replaying = false;
  for (int k = 1; k <= 40 * kSecond && !(settled && ended) && !left; ++k) {
    e.frame();
    if (!ended && e.client().state() == np::client::ClientState::Ended) {
      ended = k;
      shown_over = e.world.resource<game::Sim>().world.restart == 2;
      replaying = e.world.resource<kovo_game::tape::Tape>().manager.state == kovo_sim::replay::State::Playing;
    }
    if (!settled && e.results.settled) settled = k;
    if (e.next()) left = k;
  }
  ASSERT_TRUE(ended);
  if (c.shutdown) {
    EXPECT_EQ(*ended, 1);
  } else {
    EXPECT_NEAR(*ended, 10 * kSecond, 2);
  }
  if (c.before_basket) {
    EXPECT_TRUE(replaying);
    EXPECT_FALSE(shown_over);
  }
  if (c.results) {
    EXPECT_FALSE(left) << e.notice();
    ASSERT_TRUE(settled);
    EXPECT_LT(*settled, 25 * kSecond);
    EXPECT_EQ(e.notice(), "");
    const std::string line = fmt::format(
        "online: {} once the match was decided: its results stand",
        c.shutdown ? "the server closed the connection" : "the connection to the server was lost");
    EXPECT_NE(e.log.str().find(line), std::string::npos) << e.log.str();
    EXPECT_EQ(e.resource().rematch_requested, 0);
  } else {
    ASSERT_TRUE(left);
    EXPECT_EQ(*left, *ended);
    EXPECT_EQ(e.next(), Screen::Menu);
    EXPECT_EQ(e.notice(), "Lost the connection to the server.");
    EXPECT_FALSE(settled);
  }
}

INSTANTIATE_TEST_SUITE_P(
    OnlineEnd, TheServerGoes,
    testing::Values(
        End{.name = "SilentBeforeThePredictionReachesTheBasket", .after = -150, .results = false},
        End{.name = "SilentAsTheBasketIsConfirmed", .after = 0},
        End{.name = "SilentWhileTheReplayShowsTheTicksBeforeTheBasket", .after = 60, .before_basket = true},
        End{.name = "SilentLateInTheReplay", .after = 300},
        End{.name = "ShutDownWhileTheReplayShowsTheTicksBeforeTheBasket",
            .after = 200,
            .shutdown = true,
            .before_basket = true},
        End{.name = "SilentOnTheEndMenuWithARematchAskedFor", .after = 900, .rematch = true}),
    [](const testing::TestParamInfo<End>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace online_end_test

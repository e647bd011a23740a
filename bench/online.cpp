// The online front end's per-frame and per-step work: decoding the created players' looks of a
// match with ten created players (every peer does it once per set-up), the lockstep step on the
// sample disc's match world with three ticks of time a fixed step, the world's copy into
// game::Sim included (target: well under 1 ms), and the lobby's seat page of six seats through
// the full synthetic front end with a warm label cache.
#include "kovo_game/online/link/online.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/app/log.hpp"
#include "engine/ecs/ecs.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/net_looks.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/net_step.hpp"
#include "kovo_game/online/link/pick.hpp"
#include "kovo_game/online/lobby.hpp"
#include "kovo_game/online/screens.hpp"
#include "kovo_net/netplay/client.hpp"
#include "kovo_net/netplay/server.hpp"
#include "kovo_net/netplay/sim_world.hpp"
#include "testkit/net/netsim.hpp"
#include "testkit/net/sim_match.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>

namespace {

namespace online = kovo_game::online;
namespace np = kovo_net::netplay;
using kovo_sim::career::story::CreatedBaller;
using np::Address;
using namespace std::chrono_literals;

const bool kQuiet = [] {
  engine::log::set_sink(std::make_shared<spdlog::sinks::null_sink_mt>());
  return true;
}();

// --- The looks of ten created players ------------------------------------------------------------

CreatedBaller baller(std::uint8_t slot) {
  CreatedBaller b;
  b.slot = slot;
  b.first_name = "Created";
  b.last_name = "Baller " + std::to_string(slot);
  b.build = slot % 6;
  b.female = b.build >= 4;
  b.height_in = static_cast<std::uint8_t>(66 + slot);
  b.weight_lb = static_cast<std::uint16_t>(160 + 10 * slot);
  b.hair_style = 0;
  b.facial_hair_style = 0xFF;
  b.shoes = 3;
  b.clothing = 56;
  b.skills = {50, 60, 70, 80, 90, 40, 30};
  b.layups = {1, 2, 3, 4, 5, 6};
  b.dunks = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  b.tricks = {54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64};
  return b;
}

void BM_NetLooksDecode(benchmark::State& state) {
  kovo_game::net_looks::NetLooks looks;
  for (std::uint8_t slot = 0; slot < 10; ++slot) looks.players.push_back(baller(slot));
  looks.sides = {{{"New York", "Knights"}, {"Harbor", "Gulls"}}};
  looks.cheats[16] = 2;
  const std::vector<std::uint8_t> blob = looks.encode();
  if (auto decoded = kovo_game::net_looks::NetLooks::decode(blob); !decoded || decoded->players.size() != 10)
    return state.SkipWithError("the ten created players do not decode");
  for (auto _ : state) benchmark::DoNotOptimize(kovo_game::net_looks::NetLooks::decode(blob));
  state.counters["bytes"] = static_cast<double>(blob.size());
}
BENCHMARK(BM_NetLooksDecode)->Unit(benchmark::kMicrosecond);

// --- The lockstep step ---------------------------------------------------------------------------

// A server and this game's client on the in-process network, playing the sample disc's match
// from seat 0 with the computer's neutral input; the client's world, seats and box score as the
// lobby installs them.
struct Playing {
  kovo_testkit::netsim::Network net{5};
  std::shared_ptr<const np::SimDisc> disc = kovo_testkit::sample_sim_disc();
  std::optional<np::server::Server> server;
  engine::World world;
  bool ok = false;

  Playing() {
    const Address at = Address::loopback_v4(7375);
    server.emplace(net.endpoint(at), np::server::ServerConfig{}, disc);
    np::protocol::Join join;
    join.name = "kovo";
    join.joiners = {{"Ada", std::uint8_t{0}}};
    join.create = kovo_testkit::sim_setup(5);
    join.disc = disc->fingerprint();
    auto made = np::client::Client::make(net.endpoint(Address::loopback_v4(40001)), at, join,
                                         online::client_settings(), disc);
    if (!made) return;
    online::Online o;
    o.client = std::make_shared<np::client::Client>(std::move(*made));
    o.bot = true;
    auto& c = *o.client;
    for (int k = 0; k < 2000 && c.state() != np::client::ClientState::Playing; ++k) {
      net.advance(1ms);
      (void)server->update(net.now());
      (void)c.update(net.now());
      if (c.state() == np::client::ClientState::InLobby && !c.ready() && c.setup()) c.set_ready(true);
    }
    if (c.state() != np::client::ClientState::Playing || c.session() == nullptr) return;
    const auto& start = dynamic_cast<const np::SimWorld&>(c.session()->predicted.world()).world();
    world.insert_resource(online::control_for(c.seats(), c.setup()->seat_teams, start));
    world.insert_resource(kovo_game::game::Sim(start));
    world.insert_resource(kovo_game::game::TickEvents{});
    world.insert_resource(kovo_game::game::Stats::make(start.players.size()));
    world.insert_resource(kovo_game::setup::PlayerNames{std::vector<std::string>(6, "Player")});
    world.insert_resource(kovo_game::setup::TeamNames{});
    world.insert_resource(std::move(o));
    ok = true;
  }
  np::client::Client& client() { return *world.resource<online::Online>().client; }
  // Three ticks of time for the server and the client, as a fixed step of a slow frame sees them.
  void three_ticks() {
    net.advance(50ms);
    (void)server->update(net.now());
    (void)client().update(net.now());
  }
};

void BM_NetStepThreeTicksOfTime(benchmark::State& state) {
  Playing p;
  if (!p.ok) return state.SkipWithError("the match did not start");
  for (int k = 0; k < 60; ++k) {  // the pacing settles
    p.three_ticks();
    online::net_step(p.world);
  }
  const std::uint64_t from = p.world.resource<kovo_game::game::Sim>().world.tick;
  const std::uint64_t advanced = p.client().session()->advances;
  std::uint64_t steps = 0;
  for (auto _ : state) {
    p.three_ticks();
    const auto t0 = std::chrono::steady_clock::now();
    online::net_step(p.world);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    ++steps;
  }
  if (p.client().state() != np::client::ClientState::Playing) return state.SkipWithError("the match ended");
  const std::uint64_t to = p.world.resource<kovo_game::game::Sim>().world.tick;
  const double n = steps != 0 ? static_cast<double>(steps) : 1.0;
  // The ticks the shown match moved on, and those the prediction stepped itself (a prediction
  // that fell behind the confirmed match takes it over instead).
  state.counters["ticks_per_step"] = static_cast<double>(to - from) / n;
  state.counters["predicted_per_step"] = static_cast<double>(p.client().session()->advances - advanced) / n;
}
// A bounded run: the match stays in play (about 30 s of it).
BENCHMARK(BM_NetStepThreeTicksOfTime)->Unit(benchmark::kMicrosecond)->Iterations(600)->UseManualTime();

// --- The lobby's seat page -----------------------------------------------------------------------

void BM_LobbyPage(benchmark::State& state) {
  engine::Assets<engine::Image> images;
  auto iso = kovo_testkit::FrontEndDisc::full().open();
  auto look = kovo_game::look::make(iso, images);
  if (!look) return state.SkipWithError("the synthetic disc gave no look");
  kovo_game::look::Labels labels;
  online::Online o;
  o.stage = kovo_game::lobby::LobbyStage::Picking;
  o.host_port = 7375;
  o.local_ip = Address::v4({192, 168, 1, 20}, 0);
  std::vector<np::protocol::SeatEntry> seats;
  const char* names[] = {"Ada", "Bo", "Cy", "Di", "Ed", "Fay"};
  for (std::uint8_t s = 0; s < 6; ++s) {
    np::protocol::SeatEntry e;
    e.seat = s;
    e.team = s % 2;
    e.name = names[s];
    e.pick = kovo_game::lobby::encode(
        s < 2 ? kovo_game::lobby::LobbyStage::Picking : kovo_game::lobby::LobbyStage::SideChosen, {});
    seats.push_back(std::move(e));
  }
  const std::vector<std::uint8_t> mine{0};
  (void)online::lobby_page(o, seats, mine, *look, labels, images);  // the label cache warms
  for (auto _ : state) benchmark::DoNotOptimize(online::lobby_page(o, seats, mine, *look, labels, images));
}
BENCHMARK(BM_LobbyPage)->Unit(benchmark::kMicrosecond);

}  // namespace

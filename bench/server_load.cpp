// The server's cost per tick: 64 matches of six seats each on the in-process network, every
// seat's peer sending its Inputs every tick, one Server::update per tick stepping all 64 and
// confirming frames to all 384 peers, for 1200 ticks, on the tiny world and on the simulation's
// world over the sample disc; and an update with nothing hosted.
#include <cstdint>
#include <memory>
#include <vector>

#include "kovo_net/netplay/server.hpp"
#include "testkit/net_world.hpp"
#include "testkit/netsim.hpp"
#include "testkit/sim_match.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_net::netplay;
using kovo_testkit::netsim::Network;

constexpr Time kTick{16'666'667};

struct Bot {
  Address at;
  std::unique_ptr<transport::Transport> end;
  std::uint8_t seat = 0;
};

void send(Bot& b, const Address& to, const protocol::Message& m, std::uint16_t id) {
  auto ds = protocol::datagrams(m, id);
  for (const auto& d : *ds) b.end->send(to, d);
}

void sixty_four_matches(benchmark::State& state, std::shared_ptr<const DiscData> disc,
                        protocol::MatchSetup (*setup)(std::size_t match)) {
  Network net(9);
  const Address at = Address::loopback_v4(7375);
  server::ServerConfig config;
  config.secret = server::Secret{};
  server::Server srv(net.endpoint(at), config, disc);
  std::vector<Bot> bots;
  for (std::size_t m = 0; m < 64; ++m) {
    for (std::size_t k = 0; k < 6; ++k) {
      Bot b{Address::loopback_v4(static_cast<std::uint16_t>(20000 + m * 6 + k)), nullptr};
      b.end = net.endpoint(b.at);
      std::optional<protocol::MatchSetup> create;
      if (k == 0) create = setup(m);
      protocol::Join j{"match " + std::to_string(m),
                       {{"p", std::nullopt}},
                       std::move(create),
                       disc->fingerprint(),
                       srv.cookie_for(b.at, net.now())};
      send(b, at, protocol::Message{std::move(j)}, 1);
      bots.push_back(std::move(b));
    }
    (void)srv.update(net.now());
  }
  for (Bot& b : bots) {
    while (auto d = b.end->recv()) {
      if (auto msg = protocol::Message::decode(d->bytes, *disc)) {
        if (const auto* w = msg->get_if<protocol::Welcome>()) b.seat = w->seats.at(0);
      }
    }
    send(b, at, protocol::Message{protocol::Ready{true}}, 2);
  }
  net.advance(kTick);
  (void)srv.update(net.now());
  const Time start = *srv.hosts().begin()->second.started_at;
  std::uint64_t tick = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (Bot& b : bots) {
      while (b.end->recv()) {
      }
      Input in;
      in.move_word = static_cast<std::uint16_t>(tick * 31 + b.seat);
      send(b, at, protocol::Message{protocol::Inputs{tick, tick, {b.seat}, {{in}}}}, 3);
    }
    ++tick;
    net.set_now(start + Time{static_cast<std::int64_t>(tick) * kTick.count() + 1});
    state.ResumeTiming();
    benchmark::DoNotOptimize(srv.update(net.now()));
  }
  state.counters["matches"] = static_cast<double>(srv.hosts().size());
  state.counters["ticks"] = static_cast<double>(srv.hosts().begin()->second.game.tick());
}

void BM_ServerSixtyFourMatches(benchmark::State& state) {
  sixty_four_matches(state, std::make_shared<kovo_testkit::TinyDisc>(),
                     [](std::size_t m) { return kovo_testkit::tiny_setup(m); });
}
BENCHMARK(BM_ServerSixtyFourMatches)->Iterations(1200)->Unit(benchmark::kMicrosecond);

void BM_ServerSixtyFourSimMatches(benchmark::State& state) {
  sixty_four_matches(state, kovo_testkit::sample_sim_disc(),
                     [](std::size_t m) { return kovo_testkit::sim_setup(static_cast<std::uint32_t>(m)); });
}
BENCHMARK(BM_ServerSixtyFourSimMatches)->Iterations(1200)->Unit(benchmark::kMicrosecond);

void BM_ServerIdleUpdate(benchmark::State& state) {
  Network net(2);
  auto disc = std::make_shared<kovo_testkit::TinyDisc>();
  server::ServerConfig config;
  config.secret = server::Secret{};
  server::Server srv(net.endpoint(Address::loopback_v4(7375)), config, disc);
  for (auto _ : state) {
    net.advance(std::chrono::milliseconds(1));
    benchmark::DoNotOptimize(srv.update(net.now()));
  }
}
BENCHMARK(BM_ServerIdleUpdate);

}  // namespace

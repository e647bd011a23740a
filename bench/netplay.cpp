// Netplay costs: encode plus decode of the two pad-traffic messages at their busiest, splitting
// and reassembling a long snapshot message and a real match's State, and on the tiny test world
// and on the simulation's world over the sample disc a rollback of 8 ticks and a match's copy
// with its checksum.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kovo_net/netplay/game.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/netplay/session.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/sim_match.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_net::netplay;

// The traffic messages carry no world: a disc that never reads one is enough.
class NoWorlds final : public DiscData {
 public:
  const Fingerprint& fingerprint() const override { return print_; }
  tl::expected<std::unique_ptr<MatchWorld>, std::string> read_world(
      std::span<const std::uint8_t>) const override {
    return tl::unexpected(std::string("no worlds here"));
  }
  tl::expected<void, std::string> install(MatchWorld&) const override { return {}; }

 private:
  Fingerprint print_{};
};

Input changing(std::size_t k, std::size_t seat) {
  Input in;
  in.move_word = static_cast<std::uint16_t>(k * 7 + seat);
  in.aim_word = static_cast<std::uint16_t>(k * 3);
  in.buttons = static_cast<std::uint16_t>(k & 0xFF);
  in.yaw = static_cast<std::uint16_t>(k % 1024);
  return in;
}

void InputsTwoSeats32Frames(benchmark::State& state) {
  const NoWorlds disc;
  protocol::Inputs m{100, 120, {0, 3}, {}};
  for (std::size_t k = 0; k < 32; ++k) m.frames.push_back({changing(k, 0), changing(k, 1)});
  const protocol::Message message{m};
  if (!protocol::Message::decode(message.encode(), disc))
    return state.SkipWithError("the message does not read back");
  for (auto _ : state) {
    const auto bytes = message.encode();
    auto back = protocol::Message::decode(bytes, disc);
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InputsTwoSeats32Frames);

void FramesSixSeats64Frames(benchmark::State& state) {
  const NoWorlds disc;
  protocol::Frames m;
  for (std::size_t k = 0; k < 64; ++k) {
    game::Frame f;
    for (std::size_t s = 0; s < game::kSeats; ++s) f.seats[s] = changing(k / 4, s);  // a change every 4 ticks
    m.frames.push_back(f);
  }
  const protocol::Message message{m};
  if (!protocol::Message::decode(message.encode(), disc))
    return state.SkipWithError("the message does not read back");
  for (auto _ : state) {
    const auto bytes = message.encode();
    auto back = protocol::Message::decode(bytes, disc);
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FramesSixSeats64Frames);

// One State message of `snapshot` split into datagrams, each decoded and reassembled, and the
// whole decoded again.
void split_and_reassemble(benchmark::State& state, const std::vector<std::uint8_t>& snapshot) {
  const NoWorlds disc;
  const protocol::Message message{protocol::State{600, snapshot}};
  const Address from = Address::loopback_v4(7375);
  std::uint16_t id = 0;
  const protocol::Token token{1, 2, 3, 4, 5, 6, 7, 8};
  if (!protocol::datagrams(message, 0, token) || !protocol::Message::decode(message.encode(), disc)) {
    return state.SkipWithError("the message cannot be sent");
  }
  for (auto _ : state) {
    protocol::Reassembly store;
    const auto parts = protocol::datagrams(message, ++id, token);
    std::optional<std::vector<std::uint8_t>> whole;
    for (const auto& d : *parts) {
      auto part = protocol::Message::decode(protocol::open(d)->body, disc);
      const auto* p = part->get_if<protocol::Part>();
      whole = store.add(from, Time{0}, p->id, p->index, p->count, p->piece);
    }
    auto back = protocol::Message::decode(*whole, disc);
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(snapshot.size()));
}

void SplitAndReassembleState(benchmark::State& state) {
  std::vector<std::uint8_t> snapshot(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < snapshot.size(); ++i) snapshot[i] = static_cast<std::uint8_t>(i * 131);
  split_and_reassemble(state, snapshot);
}
BENCHMARK(SplitAndReassembleState)->Arg(20000)->Arg(150000);

// The tiny world's match, installed.
game::Match tiny_match() {
  auto world = std::make_unique<kovo_testkit::TinyWorld>(3);
  world->installed = true;
  return game::Match(OwnedWorld(std::move(world)), {0, 0, 0, 1, 1, 1});
}

// The simulation's match over the sample disc, 600 ticks in with two seats playing; none when the
// sample disc's world does not install.
std::optional<game::Match> sim_match() {
  const auto disc = kovo_testkit::sample_sim_disc();
  auto setup = kovo_testkit::sim_setup(3);
  OwnedWorld world = setup.world;
  if (!disc->install(*world)) return std::nullopt;
  game::Match m(std::move(world), setup.seat_teams);
  for (std::size_t k = 0; k < 600; ++k) {
    game::Frame f;
    f.seats[0] = changing(k / 15, 0);
    f.seats[3] = changing(k / 15, 3);
    m.step(f);
  }
  return m;
}

void SplitAndReassembleSimState(benchmark::State& state) {
  const auto m = sim_match();
  if (!m) return state.SkipWithError("the sample disc's world does not install");
  state.counters["snapshot_bytes"] = static_cast<double>(m->to_snapshot().size());
  split_and_reassemble(state, m->to_snapshot());
}
BENCHMARK(SplitAndReassembleSimState);

// The rollback of a session 8 ticks ahead whose next confirmed frame differs from its guess: the
// session's copy (timed with it), the confirmed match copied into the prediction and 8 steps.
void rollback_eight_ticks(benchmark::State& state, game::Match match) {
  session::Session base(std::move(match), {0}, {30, 2, 120});
  for (int k = 0; k < 8; ++k) (void)base.advance();
  game::Frame differs;
  differs.seats[0] = Input{};
  differs.seats[3] = changing(5, 3);
  base.frames[base.confirmed.tick()] = differs;
  {
    session::Session probe = base;
    const auto r = probe.advance();
    if (!r || r->second != 7 || probe.rollbacks != 1) return state.SkipWithError("no rollback of 8 ticks");
  }
  for (auto _ : state) {
    session::Session s = base;
    auto r = s.advance();
    benchmark::DoNotOptimize(r);
  }
}

void copy_and_checksum(benchmark::State& state, const game::Match& m) {
  for (auto _ : state) {
    game::Match copy = m;
    benchmark::DoNotOptimize(copy.checksum());
  }
}

void RollbackEightTicksTiny(benchmark::State& state) { rollback_eight_ticks(state, tiny_match()); }
BENCHMARK(RollbackEightTicksTiny);

void MatchCopyAndChecksumTiny(benchmark::State& state) { copy_and_checksum(state, tiny_match()); }
BENCHMARK(MatchCopyAndChecksumTiny);

// Target: at most 0.3 ms a rollback.
void RollbackEightTicksSim(benchmark::State& state) {
  auto m = sim_match();
  if (!m) return state.SkipWithError("the sample disc's world does not install");
  rollback_eight_ticks(state, std::move(*m));
}
BENCHMARK(RollbackEightTicksSim)->Unit(benchmark::kMicrosecond);

void MatchCopyAndChecksumSim(benchmark::State& state) {
  const auto m = sim_match();
  if (!m) return state.SkipWithError("the sample disc's world does not install");
  copy_and_checksum(state, *m);
}
BENCHMARK(MatchCopyAndChecksumSim)->Unit(benchmark::kMicrosecond);

}  // namespace

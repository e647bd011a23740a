// The server's cost per tick, two ways.
//
// In process: 64 matches of six seats each on the in-process network, every seat's peer sending
// its Inputs every tick, one Server::update per tick stepping all 64 and confirming frames to all
// 384 peers, for 1200 ticks, on the tiny world and on the simulation's world over the sample disc;
// and an update with nothing hosted. The peers' Inputs are encoded before the timed loop, and
// only the update is timed (manual time): the peers' sends and the draining of what the server
// sent them happen between two timed updates. Counters: the share of a 60 Hz tick an update takes
// and its ratio to the goal of a tenth of a tick (at most 1 meets it).
//
// Served: kovo-server's serving loop on its own thread over UDP on 127.0.0.1, 64 matches of one
// full client (whose checksums the server compares) and five lean protocol bots each, for 1800
// ticks of the server's clock; then SIGTERM's flag ends the loop. Counters: ticks a second (all
// matches), the p99 and the worst tick latency (from the moment a tick fell due to the end of the
// update that stepped it), the ticks dropped (a match more than ten ticks late skips the rest), the
// serving thread's CPU share of one core (on the real world without faults beside its goal, 0.12,
// and the ratio to it, at most 1 meets it), and the drift resyncs. On the tiny world, the real
// world, and the real world with the faults a public server meets: a bot that falls silent, times
// out and comes back from a new port, a garbage sender and a flood of 100,000 datagrams. Also the
// idle loop's CPU share (nothing hosted) and roster::check_setup on the sample disc's set-up. Every
// run is bounded: a run stops after 1800 ticks or 90 s, whichever comes first.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <pthread.h>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kovo_net/netplay/client.hpp"
#include "kovo_net/netplay/roster.hpp"
#include "kovo_net/netplay/server.hpp"
#include "kovo_net/netplay/transport.hpp"
#include "kovo_server/serving/serve.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/netsim.hpp"
#include "testkit/net/sim_match.hpp"
#include "testkit/net/stranger_noise.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_net::netplay;
using kovo_testkit::netsim::Network;

constexpr Time kTick{16'666'667};

struct Bot {
  Address at;
  std::unique_ptr<transport::Transport> end;
  std::uint8_t seat = 0;
  protocol::Token token{};
};

void send(Bot& b, const Address& to, const protocol::Message& m, std::uint16_t id) {
  auto ds = protocol::datagrams(m, id, b.token);
  for (const auto& d : *ds) b.end->send(to, d);
}

constexpr double kTickGoalShare = 0.10;  // of one tick, for the server's 64 matches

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
      b.token = protocol::draw_token();
      std::optional<protocol::MatchSetup> create;
      if (k == 0) create = setup(m);
      // A long Join travels in pieces, which the server keeps only from a proved address.
      send(b, at, protocol::Message{protocol::ListMatches{1, srv.cookie_for(b.at, net.now())}}, 1);
      protocol::Join j{"match " + std::to_string(m),
                       {{"p", std::nullopt}},
                       std::move(create),
                       disc->fingerprint(),
                       srv.cookie_for(b.at, net.now())};
      send(b, at, protocol::Message{std::move(j)}, 2);
      bots.push_back(std::move(b));
      (void)srv.update(net.now());
    }
  }
  // The Welcome carries the match's set-up, which on the sample disc travels in pieces.
  std::size_t welcomed = 0;
  for (Bot& b : bots) {
    protocol::Reassembly pieces;
    while (auto d = b.end->recv()) {
      const auto o = protocol::open(d->bytes);
      if (!o || o->token != b.token) continue;
      auto msg = protocol::Message::decode(o->body, *disc);
      if (!msg) continue;
      if (const auto* part = msg->get_if<protocol::Part>()) {
        auto whole = pieces.add(at, net.now(), part->id, part->index, part->count, part->piece);
        if (!whole) continue;
        msg = protocol::Message::decode(*whole, *disc);
        if (!msg) continue;
      }
      if (const auto* w = msg->get_if<protocol::Welcome>(); w != nullptr && !w->seats.empty()) {
        b.seat = w->seats.front();
        ++welcomed;
      }
    }
    send(b, at, protocol::Message{protocol::Ready{true}}, 3);
  }
  if (welcomed != bots.size()) {
    state.SkipWithError("not every peer was welcomed to a seat");
    return;
  }
  net.advance(kTick);
  (void)srv.update(net.now());
  if (srv.hosts().size() != 64 || !srv.hosts().begin()->second.started_at) {
    state.SkipWithError("the 64 matches did not start");
    return;
  }
  const Time start = *srv.hosts().begin()->second.started_at;
  // Every peer's Inputs of every tick, encoded once.
  const auto ticks = static_cast<std::uint64_t>(state.max_iterations);
  std::vector<std::vector<std::vector<std::uint8_t>>> sent(ticks);
  for (std::uint64_t t = 0; t < ticks; ++t) {
    for (const Bot& b : bots) {
      Input in;
      in.move_word = static_cast<std::uint16_t>(t * 31 + b.seat);
      auto ds = protocol::datagrams(protocol::Message{protocol::Inputs{t, t, {b.seat}, {{in}}}}, 4, b.token);
      sent[t].push_back(std::move(ds->front()));
    }
  }
  std::uint64_t tick = 0;
  double spent = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < bots.size(); ++k) {
      Bot& b = bots[k];
      while (b.end->recv()) {
      }
      b.end->send(at, sent[tick][k]);
    }
    ++tick;
    net.set_now(start + Time{static_cast<std::int64_t>(tick) * kTick.count() + 1});
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(srv.update(net.now()));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    spent += took;
    state.SetIterationTime(took);
  }
  const double share = spent / static_cast<double>(tick) / (static_cast<double>(kTick.count()) / 1e9);
  state.counters["matches"] = static_cast<double>(srv.hosts().size());
  state.counters["ticks"] = static_cast<double>(srv.hosts().begin()->second.game.tick());
  state.counters["tick_share"] = share;
  state.counters["vs_goal"] = share / kTickGoalShare;
}

void BM_ServerSixtyFourMatches(benchmark::State& state) {
  sixty_four_matches(state, std::make_shared<kovo_testkit::TinyDisc>(),
                     [](std::size_t m) { return kovo_testkit::tiny_setup(m); });
}
BENCHMARK(BM_ServerSixtyFourMatches)->Iterations(1200)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ServerSixtyFourSimMatches(benchmark::State& state) {
  sixty_four_matches(state, kovo_testkit::sample_sim_disc(),
                     [](std::size_t m) { return kovo_testkit::sim_setup(static_cast<std::uint32_t>(m)); });
}
BENCHMARK(BM_ServerSixtyFourSimMatches)->Iterations(1200)->UseManualTime()->Unit(benchmark::kMicrosecond);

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

// --- Served over 127.0.0.1 ------------------------------------------------------------------------

namespace ce = kovo_net::netplay::client;
namespace serve = kovo_server::serve;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kServedMatches = 64;
constexpr std::size_t kBots = 5;  // beside the one full client a match
constexpr std::uint64_t kServedTicks = 1800;
constexpr auto kRunBound = std::chrono::seconds(90);
constexpr std::int64_t kTickNs = 16'666'667;
// The serving thread's share of one core for the 64 matches on the sample disc's world, clean.
constexpr double kServedCpuGoal = 0.12;

std::unique_ptr<transport::UdpTransport> loopback_socket() {
  auto bound = transport::UdpTransport::bind("127.0.0.1:0");
  if (!bound) throw std::runtime_error("cannot bind a socket on 127.0.0.1");
  return std::move(*bound);
}

Input pad(std::uint64_t who, std::uint64_t tick) {
  // Changes every half second, so a prediction holds between changes as it does with people.
  Input in;
  in.move_word = static_cast<std::uint16_t>((tick / 30) * 0x9E37 + who * 131);
  return in;
}

// A seat's peer that speaks just enough protocol to play: it answers the challenge, joins, is
// ready, and sends its input a few ticks ahead of the frames the server confirms.
class LeanBot {
 public:
  LeanBot(std::string match, Address server, std::shared_ptr<const DiscData> disc, std::uint64_t who)
      : match_(std::move(match)), server_(server), disc_(std::move(disc)), who_(who) {
    reconnect();
  }

  // A new socket (a new port), and joining again from the start.
  void reconnect() {
    end_ = loopback_socket();
    cookie_ = {};
    seats_.clear();
    started_ = false;
    join_sent_.reset();
  }

  void poll(Time now) {
    for (std::size_t n = 0; n < 256; ++n) {
      auto d = end_->recv();
      if (!d) break;
      if (d->from != server_) continue;
      const auto o = protocol::open(d->bytes);
      if (!o || o->token != token_) continue;
      auto m = protocol::Message::decode(o->body, *disc_);
      if (!m) continue;
      if (const auto* part = m->get_if<protocol::Part>()) {
        auto whole = reassembly_.add(server_, now, part->id, part->index, part->count, part->piece);
        if (!whole) continue;
        m = protocol::Message::decode(*whole, *disc_);
        if (!m) continue;
      }
      take(*m);
    }
    if (seats_.empty()) {
      if (!join_sent_ || now - *join_sent_ >= std::chrono::milliseconds(250)) {
        send(protocol::Message{
            protocol::Join{match_, {{"bot", std::nullopt}}, std::nullopt, disc_->fingerprint(), cookie_}});
        join_sent_ = now;
      }
      return;
    }
    if (!started_) {
      if (!ready_sent_ || now - *ready_sent_ >= std::chrono::milliseconds(250)) {
        send(protocol::Message{protocol::Ready{true}});
        ready_sent_ = now;
      }
      return;
    }
    const std::uint64_t target = confirmed_ + 3;
    if (sent_ >= target) return;
    const std::uint64_t first = std::max(confirmed_, sent_ >= 2 ? sent_ - 2 : 0);
    protocol::Inputs in{confirmed_, first, seats_, {}};
    for (std::uint64_t t = first; t < target && in.frames.size() < 8; ++t) {
      std::vector<Input> frame;
      for (const std::uint8_t seat : seats_) frame.push_back(pad(who_ * 8 + seat, t));
      in.frames.push_back(std::move(frame));
    }
    sent_ = first + in.frames.size();
    send(protocol::Message{std::move(in)});
  }

 private:
  void take(const protocol::Message& m) {
    if (const auto* c = m.get_if<protocol::Challenge>()) {
      cookie_ = c->cookie;
      join_sent_.reset();
    } else if (const auto* w = m.get_if<protocol::Welcome>()) {
      seats_ = w->seats;
    } else if (const auto* s = m.get_if<protocol::Start>()) {
      started_ = true;
      confirmed_ = std::max(confirmed_, s->tick);
    } else if (const auto* f = m.get_if<protocol::Frames>()) {
      started_ = true;
      confirmed_ = std::max(confirmed_, f->first + f->frames.size());
    } else if (const auto* st = m.get_if<protocol::State>()) {
      started_ = true;
      confirmed_ = std::max(confirmed_, st->tick);
    }
  }

  void send(const protocol::Message& m) {
    auto ds = protocol::datagrams(m, ++counter_, token_);
    if (!ds) return;
    for (const auto& d : *ds) end_->send(server_, d);
  }

  std::string match_;
  Address server_;
  std::shared_ptr<const DiscData> disc_;
  std::uint64_t who_ = 0;
  std::unique_ptr<transport::UdpTransport> end_;
  protocol::Reassembly reassembly_;
  protocol::Cookie cookie_{};
  std::vector<std::uint8_t> seats_;
  std::optional<Time> join_sent_;
  std::optional<Time> ready_sent_;
  std::uint64_t confirmed_ = 0;
  std::uint64_t sent_ = 0;
  std::uint16_t counter_ = 0;
  protocol::Token token_ = protocol::draw_token();
  bool started_ = false;
};

// What the watch measures on the serving thread. Ticks count from each match's start; the window
// of the rates opens when every match has started and closes when every match has played its
// ticks (or has closed).
struct Meter {
  struct Track {
    const server::Host* host = nullptr;  // while watched
    std::uint64_t stepped = 0;
    std::uint64_t tick = 0;
    bool over = false;
  };
  std::size_t matches = 0;
  std::map<std::string, Track> tracks;
  // The tracks of the started matches in name order, found again only while the hosted matches
  // change (not every one has started, one is created or closed; none is closed and created in
  // one update in these runs): the watch's own work on the serving thread stays small beside the
  // server's.
  std::vector<Track*> watched;
  std::vector<std::int64_t> latencies;  // ns
  std::vector<std::int64_t> stepping;   // ns, the updates that stepped a tick in the window
  std::uint64_t dropped = 0;
  std::uint64_t window_ticks = 0;
  std::optional<std::pair<Time, Time>> opened;  // serving thread's CPU time, loop time
  std::optional<std::pair<Time, Time>> closed;
  std::atomic<bool> all_started{false};
  std::atomic<bool> done{false};

  static Time thread_cpu() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return Time{static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec};
  }

  void find_tracks(const server::Server& srv) {
    watched.clear();
    for (auto& [name, t] : tracks) t.host = nullptr;
    for (const auto& [name, host] : srv.hosts()) {
      if (!host.started_at) continue;
      Track& t = tracks[name];
      t.host = &host;
      watched.push_back(&t);
    }
  }

  void watch(const server::Server& srv, Time given, Time ended) {
    if (closed) return;
    const std::size_t before = latencies.size();
    if (watched.size() != srv.hosts().size()) find_tracks(srv);
    for (Track* track : watched) {
      Track& t = *track;
      if (t.over) continue;
      const server::Host& host = *t.host;
      const std::uint64_t stepped = std::min(host.stepped, kServedTicks);
      const std::uint64_t tick = host.game.tick();
      for (std::uint64_t k = t.stepped + 1; k <= stepped; ++k) {
        const Time due = *host.started_at + Time{static_cast<std::int64_t>(k) * 1'000'000'000 / 60};
        latencies.push_back((ended - due).count());
      }
      if (opened) window_ticks += stepped - t.stepped;
      // A match more than ten ticks late skips ahead: its count moves past ticks it never stepped.
      const std::uint64_t advanced = stepped - t.stepped;
      const std::uint64_t ran = tick - t.tick;
      if (advanced > ran) dropped += advanced - ran;
      t.stepped = stepped;
      t.tick = tick;
      t.over = stepped >= kServedTicks;
    }
    if (opened && latencies.size() > before) stepping.push_back((ended - given).count());
    if (!opened && watched.size() == matches) {
      opened = std::pair{thread_cpu(), ended};
      all_started.store(true);
    }
    if (!opened) return;
    // A closed match's track is left without its host.
    const bool all_over = std::all_of(tracks.begin(), tracks.end(), [&](const auto& e) {
      return e.second.over || e.second.host == nullptr;
    });
    if (all_over) {
      closed = std::pair{thread_cpu(), ended};
      done.store(true);
    }
  }
};

struct Served {
  std::shared_ptr<const DiscData> disc;
  protocol::MatchSetup (*setup)(std::size_t match);
  bool faults = false;
  double cpu_goal = 0;  // of one core, when the run has one
};

double p99(std::vector<std::int64_t>& l) {
  if (l.empty()) return 0;
  const std::size_t at = (l.size() * 99) / 100;
  std::nth_element(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(at), l.end());
  return static_cast<double>(l[at]) / 1e6;
}

void report(benchmark::State& state, Meter& meter, std::size_t resyncs, std::size_t faulted_clients,
            double cpu_goal) {
  state.counters["update_p99_ms"] = p99(meter.stepping);
  auto& l = meter.latencies;
  if (!l.empty()) {
    state.counters["p99_ms"] = p99(l);
    state.counters["worst_ms"] = static_cast<double>(*std::max_element(l.begin(), l.end())) / 1e6;
  }
  state.counters["ticks_stepped"] = static_cast<double>(l.size());
  state.counters["dropped"] = static_cast<double>(meter.dropped);
  state.counters["matches_started"] = static_cast<double>(meter.tracks.size());
  state.counters["resyncs"] = static_cast<double>(resyncs);
  state.counters["clients_failed"] = static_cast<double>(faulted_clients);
  if (meter.opened && meter.closed) {
    const double wall = static_cast<double>((meter.closed->second - meter.opened->second).count());
    const double cpu = static_cast<double>((meter.closed->first - meter.opened->first).count());
    state.counters["ticks_per_s"] = static_cast<double>(meter.window_ticks) / (wall / 1e9);
    state.counters["cpu_share"] = cpu / wall;
    if (cpu_goal > 0) {
      state.counters["cpu_goal"] = cpu_goal;
      state.counters["cpu_vs_goal"] = cpu / wall / cpu_goal;
    }
  }
}

void served(benchmark::State& state, const Served& run) {
  for (auto _ : state) {
    auto socket = loopback_socket();
    const Address at = socket->local();
    server::ServerConfig config;
    config.secret = server::Secret{};
    server::Server srv(std::move(socket), std::move(config), run.disc);

    Meter meter;
    meter.matches = kServedMatches;
    std::atomic<std::size_t> resyncs{0};
    std::atomic<std::size_t> faulted{0};
    std::atomic<std::size_t> timed_out{0};
    std::atomic<std::size_t> joined{0};
    const auto out = [&](std::string_view line) {
      if (line.find(" drifted: sent the state") != std::string_view::npos) ++resyncs;
      if (line.find(" timed out of ") != std::string_view::npos) ++timed_out;
      if (line.find(" joined ") != std::string_view::npos) ++joined;
    };
    serve::stop_signal().store(0);
    serve::install_signal_handlers();
    const auto start = Clock::now();
    std::thread serving([&] {
      ::pthread_setname_np(::pthread_self(), "serving");
      serve::loop(srv, start, out,
                  [&](const server::Server& s, Time given, Time ended) { meter.watch(s, given, ended); });
    });
    const auto since = [start] { return std::chrono::duration_cast<Time>(Clock::now() - start); };
    const auto deadline = start + kRunBound;
    std::atomic<bool> stop{false};

    // The full clients, one a match, in two threads at the game's fixed 60 Hz step.
    std::vector<std::optional<ce::Client>> clients(kServedMatches);
    for (std::size_t m = 0; m < kServedMatches; ++m) {
      auto made = ce::Client::make(
          loopback_socket(), at,
          protocol::Join{
              "match " + std::to_string(m), {{"p", std::nullopt}}, run.setup(m), run.disc->fingerprint(), {}},
          ce::ClientSettings{}, run.disc);
      if (!made) throw std::runtime_error("the set-up is too long to send");
      clients[m].emplace(std::move(*made));
    }
    const auto drive = [&](std::size_t from, std::size_t to) {
      auto next = Clock::now();
      while (!stop.load() && Clock::now() < deadline) {
        next += std::chrono::nanoseconds(kTickNs);
        for (std::size_t m = from; m < to; ++m) {
          ce::Client& c = *clients[m];
          if (c.state() == ce::ClientState::Ended) continue;
          try {
            if (c.state() == ce::ClientState::InLobby && !c.ready()) c.set_ready(true);
            for (std::uint32_t n = c.ticks_due_fixed(); n > 0; --n) {
              const std::uint64_t t = c.session()->predicted.tick();
              for (const std::uint8_t seat : c.seats()) c.add_local_input(seat, pad(m * 8 + seat, t));
              (void)c.advance();
            }
            (void)c.update(since());
          } catch (const std::exception&) {
            ++faulted;
            c.leave();
          }
        }
        std::this_thread::sleep_until(next);
      }
    };
    // The bots join once their match is there: a short wait for the creators' Joins.
    std::thread first_half(drive, 0, kServedMatches / 2);
    std::thread second_half(drive, kServedMatches / 2, kServedMatches);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<LeanBot> bots;
    bots.reserve(kServedMatches * kBots);
    for (std::size_t m = 0; m < kServedMatches; ++m)
      for (std::size_t k = 0; k < kBots; ++k)
        bots.emplace_back("match " + std::to_string(m), at, run.disc, m * kBots + k);

    // One bot falls silent 200 ticks in, is timed out, and comes back from a new port 900 ticks
    // in; the garbage and the flood come from two strangers' sockets at 300 ticks.
    constexpr std::size_t kSilent = 4;
    bool silenced = false, returned = false, noised = false;
    std::optional<Time> opened_at;
    while (!meter.done.load() && Clock::now() < deadline) {
      const Time now = since();
      for (std::size_t b = 0; b < bots.size(); ++b) {
        if (run.faults && b == kSilent && silenced && !returned) continue;
        bots[b].poll(now);
      }
      if (run.faults) {
        if (!opened_at && meter.all_started.load()) opened_at = now;
        const auto in = [&](std::uint64_t ticks) {
          return opened_at && now - *opened_at >= Time{static_cast<std::int64_t>(ticks) * kTickNs};
        };
        if (!silenced && in(200)) silenced = true;
        if (!returned && in(900)) {
          bots[kSilent].reconnect();
          returned = true;
        }
        if (!noised && in(300)) {
          noised = true;
          auto garbage = loopback_socket();
          auto flood = loopback_socket();
          kovo_testkit::StrangerNoise noise;
          for (int i = 0; i < 200; ++i) garbage->send(at, noise.garbage());
          for (int i = 0; i < 100000; ++i) flood->send(at, noise.flood());
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::raise(SIGTERM);
    serving.join();
    stop.store(true);
    first_half.join();
    second_half.join();
    report(state, meter, resyncs.load(), faulted.load(), run.cpu_goal);
    state.counters["joined"] = static_cast<double>(joined.load());
    state.counters["timed_out"] = static_cast<double>(timed_out.load());
    if (run.faults)
      state.counters["dropped_datagrams"] =
          static_cast<double>(srv.dropped().undecodable + srv.dropped().over_limit + srv.dropped().unproved);
  }
}

void BM_ServedTinyMatches(benchmark::State& state) {
  served(state, {std::make_shared<kovo_testkit::TinyDisc>(),
                 [](std::size_t m) { return kovo_testkit::tiny_setup(m); }});
}
BENCHMARK(BM_ServedTinyMatches)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

protocol::MatchSetup sim_served(std::size_t m) {
  return kovo_testkit::sim_setup(static_cast<std::uint32_t>(m));
}

void BM_ServedSimMatches(benchmark::State& state) {
  served(state, {kovo_testkit::sample_sim_disc(), sim_served, false, kServedCpuGoal});
}
BENCHMARK(BM_ServedSimMatches)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_ServedSimMatchesWithFaults(benchmark::State& state) {
  served(state, {kovo_testkit::sample_sim_disc(), sim_served, true});
}
BENCHMARK(BM_ServedSimMatchesWithFaults)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The loop with nothing hosted, for three seconds.
void BM_ServedIdle(benchmark::State& state) {
  for (auto _ : state) {
    server::Server srv(loopback_socket(), server::ServerConfig{}, std::make_shared<kovo_testkit::TinyDisc>());
    serve::stop_signal().store(0);
    serve::install_signal_handlers();
    std::atomic<std::int64_t> cpu{0};
    std::atomic<std::int64_t> wall{0};
    std::optional<std::pair<Time, Time>> from;
    std::thread serving([&] {
      serve::loop(
          srv, Clock::now(), [](std::string_view) {},
          [&](const server::Server&, Time, Time ended) {
            const Time used = Meter::thread_cpu();
            if (!from) from = std::pair{used, ended};
            cpu.store((used - from->first).count());
            wall.store((ended - from->second).count());
          });
    });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ::raise(SIGTERM);
    serving.join();
    state.counters["cpu_share"] =
        wall.load() > 0 ? static_cast<double>(cpu.load()) / static_cast<double>(wall.load()) : 0.0;
  }
}
BENCHMARK(BM_ServedIdle)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The server's roster check of one proposed set-up against the sample disc's own tables.
void BM_RosterCheckSetup(benchmark::State& state) {
  const auto disc = kovo_testkit::sample_sim_disc();
  const protocol::MatchSetup setup = kovo_testkit::sim_setup(7);
  roster::Known known;
  known.disc = disc->disc().tables;
  for (auto _ : state) benchmark::DoNotOptimize(roster::check_setup(setup, known));
}
BENCHMARK(BM_RosterCheckSetup)->Unit(benchmark::kMicrosecond);

}  // namespace

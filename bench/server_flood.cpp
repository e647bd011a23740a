// A server under a flood of forged datagrams.
//
// kovo-server's serving loop on its own thread over UDP on 127.0.0.1 referees 64 matches of
// computer players (one library client a match, its seat played by the computer's input, the
// other five seats by the match itself), on the simulation's world over the sample disc. Each
// client creates its match with a set-up that travels in pieces, so it proves its address first.
// Once every match has started, a clean window of 600 ticks of the server's clock is measured;
// then a forger writes the 64 players' own addresses on its datagrams (a socket of its own on
// each player's port, shared with SO_REUSEPORT and connected elsewhere, so that it never receives
// what comes to the port): wrong checksums for ticks in the server's window, flips of the pick,
// the ready flag and the side, inputs, a Leave, and a Welcome and a State, 32,000 datagrams a
// second with tokens it guessed, while a window of 600 more ticks is measured. Last one more
// sender floods the server's port at full speed, and a window of 600 more ticks is measured
// under the flood: Joins of a large set-up with wrong cookies, ListMatches with wrong cookies,
// first pieces of long messages and LAN beacons, each datagram from its own forged source
// address in 127.0.0.0/8 (chosen per datagram with IP_PKTINFO), beacons to a LAN finder as well.
//
// Between the clean window and the forged peers' come four more of 600 ticks. In three, a sender
// proves 5,000 addresses a second, ListMatches with the right cookie from forged sources taken in
// turn from 1,000, 10,000 and 100,000 addresses (the proof table holds 4,096: the first are mostly
// proofs renewed, the others each a new proof that pushes out the oldest). In the fourth, one
// genuine player of its own address joins a running match and sends, as fast as it can, all a
// player may send: flips of its pick, ready flag and side, a checksum that is not the server's, a
// Ping, a Leave and its Join again.
//
// Counters, each new figure beside its goal (`_goal`): the server's ticks a second (all matches)
// in each window and the ratios to the clean window's (goals: the forged peers', the proving and
// the abuser's windows' within 1 %, the flood's within 10 %), the bytes the server sent in the
// forged peers' window past what its ticks send in the clean one, per byte the forger sent
// (`forged_bytes_out_per_in`; goal: at most 1, and about 0), the serving thread's processor time
// per proof in each proving window past the clean window's, its sockets' work included
// (`proof_cpu_us_1k`, `_10k`, `_100k`; the proof table's own cost, and whether it is flat, is
// BM_NewProofs's below, which a loaded machine blurs less), the bytes the server sent to anyone
// but the genuine abuser past what its ticks send clean, per byte the abuser sent
// (`abuser_bytes_out_per_in`; goal: at most 1) and what it sent the abuser itself per byte, the
// clients' confirmed ticks a second likewise, the forger's, the abuser's and the flood's
// datagrams a second, the drift resyncs, the datagrams the server dropped, the LAN finder's most
// matches held (its bound is 256), and the server's live heap at its peak before the flood and
// under it against the fixed bound printed beside them: the clean peak plus what the server's
// bounded tables can take (the reassembly's 32 MiB of pieces and 4096 proofs, with their
// bookkeeping), 40 MiB. The server's heap is what the serving thread allocates and has not freed,
// counted by the test kit's thread meter: the server lives and dies on that thread and frees what
// it allocated itself there. Every run is bounded: it stops after the windows or 150 s, whichever
// comes first.
#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <pthread.h>
#include <signal.h>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "kovo_net/netplay/client.hpp"
#include "kovo_net/netplay/game.hpp"
#include "kovo_net/netplay/lan.hpp"
#include "kovo_net/netplay/server.hpp"
#include "kovo_net/netplay/transport.hpp"
#include "kovo_server/serving/serve.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/sim_match.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_net::netplay;
namespace ce = kovo_net::netplay::client;
namespace serve = kovo_server::serve;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMatches = 64;
constexpr std::uint64_t kWindowTicks = 600;
constexpr auto kRunBound = std::chrono::seconds(150);
constexpr std::uint32_t kProofsPerSecond = 5000;
constexpr double kProofSpreadGoal = 1.25;
constexpr double kTickRatioGoal = 0.99;  // and at most its inverse
constexpr std::int64_t kTickNs = 16'666'667;
constexpr std::size_t kTablesBound = std::size_t{40} << 20;

Time since(Clock::time_point start) { return std::chrono::duration_cast<Time>(Clock::now() - start); }

std::unique_ptr<transport::UdpTransport> loopback_socket() {
  auto bound = transport::UdpTransport::bind("127.0.0.1:0");
  if (!bound) throw std::runtime_error("cannot bind a socket on 127.0.0.1");
  return std::move(*bound);
}

bool on_127_0_0_1(const Address& a) {
  return a.family() == Address::Family::V4 && a.bytes()[0] == 127 && a.bytes()[1] == 0 && a.bytes()[2] == 0 &&
         a.bytes()[3] == 1;
}

// The server's socket, its bytes counted both ways for the other threads: the datagrams from
// senders other than 127.0.0.1 (the proving and flooding forgers'), and the bytes to the port of
// 127.0.0.1 being watched (the genuine abuser's).
class Counted final : public transport::Transport {
 public:
  explicit Counted(std::unique_ptr<transport::Transport> inner) : inner_(std::move(inner)) {}
  void send(const Address& to, std::span<const std::uint8_t> bytes) override {
    out.fetch_add(bytes.size(), std::memory_order_relaxed);
    if (to.port() == watched_port.load(std::memory_order_relaxed) && on_127_0_0_1(to))
      to_watched.fetch_add(bytes.size(), std::memory_order_relaxed);
    inner_->send(to, bytes);
  }
  std::optional<transport::Datagram> recv() override {
    auto d = inner_->recv();
    if (d) count_in(*d);
    return d;
  }
  bool recv_into(transport::Datagram& into) override {
    if (!inner_->recv_into(into)) return false;
    count_in(into);
    return true;
  }
  void hold() override { inner_->hold(); }
  void flush() override { inner_->flush(); }
  std::atomic<std::uint64_t> out{0};
  std::atomic<std::uint64_t> in{0};
  std::atomic<std::uint64_t> strangers_in{0};  // datagrams
  std::atomic<std::uint64_t> to_watched{0};
  std::atomic<std::uint16_t> watched_port{0};

 private:
  void count_in(const transport::Datagram& d) {
    in.fetch_add(d.bytes.size(), std::memory_order_relaxed);
    if (!on_127_0_0_1(d.from)) strangers_in.fetch_add(1, std::memory_order_relaxed);
  }
  std::unique_ptr<transport::Transport> inner_;
};

// A transport that carries nothing: the proving forger's server, which only works out cookies.
class Nowhere final : public transport::Transport {
 public:
  void send(const Address&, std::span<const std::uint8_t>) override {}
  std::optional<transport::Datagram> recv() override { return std::nullopt; }
};

// The processor time the calling thread has used.
std::int64_t thread_cpu_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// A player's socket on 127.0.0.1 whose port another socket of this program may bind as well
// (SO_REUSEPORT): the forger's, which writes the player's own address on its datagrams so.
class SharedPort final : public transport::Transport {
 public:
  SharedPort() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP)) {
    const int on = 1;
    const int size = 4 << 20;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (socket_ < 0 || ::setsockopt(socket_, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        ::bind(socket_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&at), &length) != 0)
      throw std::runtime_error("cannot bind a shared port on 127.0.0.1");
    (void)::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    (void)::setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    port_ = ntohs(at.sin_port);
  }
  ~SharedPort() override { ::close(socket_); }
  SharedPort(const SharedPort&) = delete;
  SharedPort& operator=(const SharedPort&) = delete;

  void send(const Address& to, std::span<const std::uint8_t> bytes) override {
    sockaddr_storage target{};
    const std::size_t length = to.to_sockaddr(target);
    (void)::sendto(socket_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&target), static_cast<socklen_t>(length));
  }
  std::optional<transport::Datagram> recv() override {
    for (int attempt = 0; attempt < 64; ++attempt) {
      sockaddr_storage from{};
      socklen_t length = sizeof from;
      const auto got = ::recvfrom(socket_, buffer_.data(), buffer_.size(), MSG_DONTWAIT,
                                  reinterpret_cast<sockaddr*>(&from), &length);
      if (got < 0) {
        if (errno == ECONNREFUSED || errno == EINTR) continue;
        return std::nullopt;
      }
      if (auto sender = Address::from_sockaddr(reinterpret_cast<const sockaddr*>(&from), length))
        return transport::Datagram{*sender,
                                   std::vector<std::uint8_t>(buffer_.begin(), buffer_.begin() + got)};
    }
    return std::nullopt;
  }
  [[nodiscard]] std::uint16_t port() const noexcept { return port_; }

 private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
  std::array<std::uint8_t, 65536> buffer_{};
};

// What the serving thread shows the others, after each update.
struct Watched {
  std::atomic<std::uint64_t> ticks{0};  // the hosted matches' ticks, summed
  std::atomic<std::size_t> started{0};
  std::atomic<std::int64_t> peak{0};  // the server's heap, bytes, since the latest reset
  std::atomic<bool> reset_peak{false};
  std::atomic<std::uint64_t> dropped{0};
  std::atomic<std::uint64_t> unproved{0};
  std::atomic<std::uint64_t> forged{0};
  std::atomic<std::size_t> drifted{0};
  std::atomic<std::int64_t> cpu_ns{0};  // the serving thread's processor time
  std::atomic<bool> listening{false};
  Address at;
};

// --- The flood -----------------------------------------------------------------------------------

// A plain IPv4 UDP socket that writes any 127.0.0.0/8 source address on each datagram: every
// loopback address is local, so IP_PKTINFO may name any of them.
class Forger {
 public:
  Forger() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)) {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    socklen_t length = sizeof any;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&any), &length) != 0)
      throw std::runtime_error("cannot open the flood's socket");
    port_ = ntohs(any.sin_port);
  }
  // The port every forged source shares.
  [[nodiscard]] std::uint16_t port() const noexcept { return port_; }
  ~Forger() { ::close(socket_); }
  Forger(const Forger&) = delete;
  Forger& operator=(const Forger&) = delete;

  // One datagram to `to` from 127.x.y.z; false when the system refused it.
  bool send(const Address& to, std::uint32_t source, std::span<const std::uint8_t> bytes) {
    sockaddr_storage dest{};
    const std::size_t dest_length = to.to_sockaddr(dest);
    iovec io{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control{};
    msghdr m{};
    m.msg_name = &dest;
    m.msg_namelen = static_cast<socklen_t>(dest_length);
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control.data();
    m.msg_controllen = control.size();
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(0x7F000000u | (source & 0x00FFFFFFu));
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    return ::sendmsg(socket_, &m, MSG_DONTWAIT) >= 0;
  }

 private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
};

// The flood's datagrams, built once; the forged source changes with every send.
struct FloodKit {
  std::vector<std::uint8_t> join;
  std::vector<std::uint8_t> list;
  std::vector<std::uint8_t> piece;
  std::vector<std::uint8_t> beacon;

  FloodKit() {
    protocol::MatchSetup big = kovo_testkit::tiny_setup(11);
    big.looks.assign(900, 0x5F);
    protocol::Cookie wrong{};
    wrong.fill(0xA5);
    join =
        protocol::Message{protocol::Join{"flood", {{"x", std::nullopt}}, std::move(big), {}, wrong}}.encode();
    list = protocol::Message{protocol::ListMatches{1, wrong}}.encode();
    piece = protocol::Message{protocol::Part{7, 0, 200, std::vector<std::uint8_t>(protocol::kPiece, 0x42)}}
                .encode();
    beacon = lan::Beacon{protocol::kVersion, 7375, 1, 6, false, "flood", "flood", ""}.encode();
  }
};

// Sends until `stop`: a Join, a ListMatches, a first piece and a beacon to the server, a beacon
// to the finder, each from a new forged address (never 127.0.0.1, where the players are), with a
// new beacon port field and piece id each time.
std::uint64_t flood(const Address& server, const Address& finder, const std::atomic<bool>& stop) {
  Forger out;
  FloodKit kit;
  std::uint64_t sent = 0;
  std::uint32_t x = 0x9E3779B9u;
  const auto next_source = [&] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const std::uint32_t s = x & 0x00FFFFFFu;
    return s == 1 ? 2 : s;
  };
  std::uint16_t n = 0;
  while (!stop.load(std::memory_order_relaxed)) {
    ++n;
    kit.piece[3] = static_cast<std::uint8_t>(n);
    kit.piece[4] = static_cast<std::uint8_t>(n >> 8);
    kit.beacon[7] = static_cast<std::uint8_t>(n);
    kit.beacon[8] = static_cast<std::uint8_t>(n >> 8);
    sent += out.send(server, next_source(), kit.join);
    sent += out.send(server, next_source(), kit.list);
    sent += out.send(server, next_source(), kit.piece);
    sent += out.send(server, next_source(), kit.beacon);
    sent += out.send(finder, next_source(), kit.beacon);
  }
  return sent;
}

// --- Proofs from many addresses ------------------------------------------------------------------

// Until `stop`: kProofsPerSecond ListMatches a second, each from the next of `addresses` forged
// sources (127.32.0.0 on), with the cookie the server gives that source now (worked out by
// `cookies`, a server of the same secret) and a token of its own. Returns the datagrams sent.
std::uint64_t prove(const Address& server, std::uint32_t addresses, const server::Server& cookies,
                    Clock::time_point start, const std::atomic<bool>& stop) {
  Forger out;
  std::uint64_t sent = 0;
  std::uint32_t next = 0;
  std::vector<std::uint8_t> datagram;
  auto due = Clock::now();
  while (!stop.load(std::memory_order_relaxed)) {
    due += std::chrono::milliseconds(1);
    for (std::uint32_t k = 0; k < kProofsPerSecond / 1000; ++k, next = (next + 1) % addresses) {
      const std::uint32_t source = 0x200000u + next;
      const Address from =
          Address::v4({127, static_cast<std::uint8_t>(source >> 16), static_cast<std::uint8_t>(source >> 8),
                       static_cast<std::uint8_t>(source)},
                      out.port());
      const auto encoding =
          protocol::Message{protocol::ListMatches{next, cookies.cookie_for(from, since(start))}}.encode();
      protocol::Token token{};
      for (std::size_t i = 0; i < token.size(); ++i)
        token[i] = static_cast<std::uint8_t>(source >> (i % 3 * 8));
      protocol::seal(encoding, token, datagram);
      sent += out.send(server, source, datagram);
    }
    std::this_thread::sleep_until(due);
  }
  return sent;
}

// --- A genuine abuser -----------------------------------------------------------------------------

// The first message from the server, within a second, that `take` takes (a long one put together
// from its pieces).
bool await(transport::Transport& socket, const protocol::Token& token, const DiscData& disc,
           const std::function<bool(const protocol::Message&)>& take) {
  protocol::Reassembly pieces;
  const auto until = Clock::now() + std::chrono::seconds(1);
  while (Clock::now() < until) {
    while (auto d = socket.recv()) {
      const auto o = protocol::open(d->bytes);
      if (!o || o->token != token) continue;
      auto m = protocol::Message::decode(o->body, disc);
      if (const auto* p = m ? m->get_if<protocol::Part>() : nullptr) {
        auto whole = pieces.add(d->from, since(Clock::time_point{}), p->id, p->index, p->count, p->piece);
        if (!whole) continue;
        m = protocol::Message::decode(*whole, disc);
      }
      if (m && take(*m)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A player of its own address on 127.0.0.1 (its port in `port`) joins `match` as a player and
// then, until `stop`, sends as fast as it can, taking turns, all a player may send: its pick, its
// ready flag and its side flipped, a checksum for a tick of the match that is not the server's, a
// Ping, a Leave and its Join again (with the latest cookie it was given). Returns the datagrams
// and bytes sent; none when it could not join.
std::pair<std::uint64_t, std::uint64_t> abuse(const Address& server, const std::string& match,
                                              const DiscData& disc, const std::atomic<std::uint64_t>& tick,
                                              std::atomic<std::uint16_t>& port,
                                              const std::atomic<bool>& stop) {
  auto socket = loopback_socket();
  port.store(socket->local().port());
  const protocol::Token token{0xAB, 0x05, 0xE5, 0x11, 0x22, 0x33, 0x44, 0x55};
  const auto send = [&](const protocol::Message& m) {
    auto ds = protocol::datagrams(m, 1, token);
    if (ds) {
      for (const auto& d : *ds) socket->send(server, d);
    }
  };
  protocol::Cookie cookie{};
  const auto challenged = [&](const protocol::Message& m) {
    const auto* c = m.get_if<protocol::Challenge>();
    if (c != nullptr) cookie = c->cookie;
    return c != nullptr;
  };
  send(protocol::Message{protocol::ListMatches{0, {}}});
  if (!await(*socket, token, disc, challenged)) return {};
  const auto join = [&] {
    return protocol::Message{
        protocol::Join{match, {{"abuser", std::nullopt}}, std::nullopt, disc.fingerprint(), cookie}};
  };
  send(join());
  if (!await(*socket, token, disc,
             [](const protocol::Message& m) { return m.get_if<protocol::Welcome>() != nullptr; }))
    return {};
  std::vector<std::vector<std::uint8_t>> turns;
  std::vector<std::uint8_t> datagram;
  const auto seal = [&](const protocol::Message& m) {
    protocol::seal(m.encode(), token, datagram);
    turns.push_back(datagram);
  };
  std::uint64_t datagrams = 0;
  std::uint64_t bytes = 0;
  for (std::uint64_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
    if (n % 4096 == 0) {
      // Now and then the latest cookie (a refusal or a Challenge answers a Join whose cookie is
      // old) and the match's tick.
      while (auto d = socket->recv()) {
        const auto o = protocol::open(d->bytes);
        if (!o || o->token != token) continue;
        if (auto m = protocol::Message::decode(o->body, disc)) (void)challenged(*m);
      }
      const std::uint64_t t = tick.load(std::memory_order_relaxed);
      turns.clear();
      for (const std::uint8_t flip : {0, 1}) {
        seal(protocol::Message{protocol::Pick{{flip}}});
        seal(protocol::Message{protocol::Ready{flip == 1}});
        seal(protocol::Message{protocol::Side{flip}});
      }
      seal(protocol::Message{protocol::Checksums{{{t > 10 ? t - 10 : 0, 0xAB05EDull + n}}}});
      seal(protocol::Message{protocol::Ping{static_cast<std::uint32_t>(n)}});
      seal(protocol::Message{protocol::Leave{}});
      seal(join());
    }
    const auto& d = turns[n % turns.size()];
    socket->send(server, d);
    ++datagrams;
    bytes += d.size();
  }
  return {datagrams, bytes};
}

// --- The forged peers ----------------------------------------------------------------------------

// Until `stop`: every 2 ms one datagram on each player's own address (one socket on each player's
// port, connected to a port nobody listens on, so that the system hands it nothing that comes to
// the port), its kind taking turns, each with a token guessed afresh. Returns the datagrams and
// bytes sent.
std::pair<std::uint64_t, std::uint64_t> forge_peers(
    const Address& server, const std::vector<std::uint16_t>& ports,
    const std::array<std::atomic<std::uint64_t>, kMatches>& ticks, const std::atomic<bool>& stop) {
  std::vector<int> sockets;
  for (const std::uint16_t port : ports) {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
    const int on = 1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(port);
    sockaddr_in elsewhere = at;
    elsewhere.sin_port = htons(9);
    if (s < 0 || ::setsockopt(s, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        ::bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        ::connect(s, reinterpret_cast<const sockaddr*>(&elsewhere), sizeof elsewhere) != 0)
      throw std::runtime_error("cannot share a player's port");
    sockets.push_back(s);
  }
  sockaddr_storage target{};
  const std::size_t target_length = server.to_sockaddr(target);
  const protocol::MatchSetup setup = kovo_testkit::tiny_setup(13);
  std::uint64_t datagrams = 0;
  std::uint64_t bytes = 0;
  std::uint64_t n = 0;
  std::uint32_t x = 0x2545F491u;
  auto next = Clock::now();
  std::vector<std::uint8_t> datagram;
  while (!stop.load(std::memory_order_relaxed)) {
    next += std::chrono::milliseconds(2);
    for (std::size_t m = 0; m < sockets.size(); ++m, ++n) {
      const std::uint64_t tick = ticks[m].load(std::memory_order_relaxed);
      const auto flip = static_cast<std::uint8_t>(n / kMatches % 2);
      protocol::Message message;
      switch (n / kMatches % 8) {
        case 0:
          message = protocol::Checksums{{{tick > 10 ? tick - 10 : 0, 0xBADC0FFEEull + n}}};
          break;
        case 1:
          message = protocol::Pick{{flip}};
          break;
        case 2:
          message = protocol::Ready{flip == 0};
          break;
        case 3:
          message = protocol::Side{flip};
          break;
        case 4:
          message = protocol::Inputs{tick, tick, {0}, {{Input{}}}};
          break;
        case 5:
          message = protocol::Leave{};
          break;
        case 6:
          message = protocol::Welcome{{0}, setup, 1};
          break;
        default:
          message = protocol::State{tick, std::vector<std::uint8_t>(600, 0x5A)};
          break;
      }
      protocol::Token guess{};
      for (auto& b : guess) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
      }
      const auto encoding = message.encode();
      if (encoding.size() > protocol::kMaxUnsplit) continue;
      protocol::seal(encoding, guess, datagram);
      if (::sendto(sockets[m], datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&target), static_cast<socklen_t>(target_length)) >= 0) {
        ++datagrams;
        bytes += datagram.size();
      }
    }
    std::this_thread::sleep_until(next);
  }
  for (const int s : sockets) ::close(s);
  return {datagrams, bytes};
}

// --- The run -------------------------------------------------------------------------------------

struct Window {
  Time from{};
  Time to{};
  std::uint64_t server_ticks = 0;
  std::uint64_t confirmed = 0;
  std::uint64_t bytes_out = 0;   // what the server sent
  std::uint64_t to_watched = 0;  // ... of it to the watched port
  std::uint64_t strangers_in = 0;
  std::int64_t cpu_ns = 0;  // the serving thread's
  [[nodiscard]] double seconds() const { return std::chrono::duration<double>(to - from).count(); }
};

void BM_ServerUnderFlood(benchmark::State& state) {
  const auto disc = kovo_testkit::sample_sim_disc();
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto deadline = start + kRunBound;
    Watched watched;
    std::atomic<Counted*> server_socket{nullptr};
    serve::stop_signal().store(0);
    serve::install_signal_handlers();

    std::thread serving([&] {
      ::pthread_setname_np(::pthread_self(), "serving");
      kovo_testkit::ThreadMeter heap;
      auto socket = loopback_socket();
      watched.at = socket->local();
      auto counted = std::make_unique<Counted>(std::move(socket));
      server_socket.store(counted.get());
      server::ServerConfig config;
      config.secret = server::Secret{};
      server::Server srv(std::move(counted), std::move(config), disc);
      watched.listening.store(true);
      serve::loop(
          srv, start,
          [&](std::string_view line) {
            if (line.find(" drifted: sent the state") != std::string_view::npos) ++watched.drifted;
          },
          [&](const server::Server& s, Time, Time) {
            heap.pause();
            if (watched.reset_peak.exchange(false)) heap.reset_peak();
            std::uint64_t ticks = 0;
            std::size_t started = 0;
            for (const auto& [name, host] : s.hosts()) {
              ticks += host.game.tick();
              started += host.started_at.has_value();
            }
            watched.ticks.store(ticks);
            watched.started.store(started);
            watched.peak.store(heap.peak());
            watched.dropped.store(s.dropped().undecodable + s.dropped().over_limit + s.dropped().unproved);
            watched.unproved.store(s.dropped().unproved);
            watched.forged.store(s.dropped().forged);
            watched.cpu_ns.store(thread_cpu_ns());
            heap.resume();
          });
      heap.pause();
    });
    while (!watched.listening.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const Address at = watched.at;

    // The clients, one a match, in two threads at the game's fixed 60 Hz step.
    std::vector<std::optional<ce::Client>> clients(kMatches);
    std::array<std::atomic<std::uint64_t>, kMatches> confirmed{};
    std::atomic<std::size_t> failed{0};
    std::vector<std::uint16_t> ports;
    for (std::size_t m = 0; m < kMatches; ++m) {
      auto port = std::make_unique<SharedPort>();
      ports.push_back(port->port());
      auto made = ce::Client::make(std::move(port), at,
                                   protocol::Join{"match " + std::to_string(m),
                                                  {{"cpu", std::nullopt}},
                                                  kovo_testkit::sim_setup(static_cast<std::uint32_t>(m)),
                                                  disc->fingerprint(),
                                                  {}},
                                   ce::ClientSettings{}, disc);
      if (!made) throw std::runtime_error("the set-up is too long to send");
      clients[m].emplace(std::move(*made));
    }
    std::atomic<bool> stop{false};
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
              for (const std::uint8_t seat : c.seats()) c.add_local_input(seat, game::ai_input());
              (void)c.advance();
            }
            (void)c.update(since(start));
            if (const auto* s = c.session()) confirmed[m].store(s->applied);
          } catch (const std::exception&) {
            ++failed;
            c.leave();
          }
        }
        std::this_thread::sleep_until(next);
      }
    };
    std::thread first_half(drive, 0, kMatches / 2);
    std::thread second_half(drive, kMatches / 2, kMatches);

    auto finder = lan::Finder::make(0);
    if (!finder) throw std::runtime_error("cannot open the LAN finder");
    std::size_t finder_most = 0;
    const auto confirmed_sum = [&] {
      std::uint64_t sum = 0;
      for (const auto& c : confirmed) sum += c.load();
      return sum;
    };
    const auto open = [&] {
      const Counted& c = *server_socket.load();
      return Window{since(start),          {},
                    watched.ticks.load(),  confirmed_sum(),
                    c.out.load(),          c.to_watched.load(),
                    c.strangers_in.load(), watched.cpu_ns.load()};
    };
    const auto close = [&](Window& w) {
      const Counted& c = *server_socket.load();
      w.to = since(start);
      w.server_ticks = watched.ticks.load() - w.server_ticks;
      w.confirmed = confirmed_sum() - w.confirmed;
      w.bytes_out = c.out.load() - w.bytes_out;
      w.to_watched = c.to_watched.load() - w.to_watched;
      w.strangers_in = c.strangers_in.load() - w.strangers_in;
      w.cpu_ns = watched.cpu_ns.load() - w.cpu_ns;
    };
    const auto wait = [&](const std::function<bool()>& done) {
      while (!done() && Clock::now() < deadline) {
        finder->update(since(start));
        finder_most = std::max(finder_most, finder->matches().size());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    const Time window = Time{static_cast<std::int64_t>(kWindowTicks) * kTickNs};

    wait([&] { return watched.started.load() == kMatches; });
    const Time all_started = since(start);
    wait([&] { return since(start) - all_started >= std::chrono::seconds(1); });
    watched.reset_peak.store(true);
    Window clean = open();
    wait([&] { return since(start) - clean.from >= window; });
    close(clean);
    const std::int64_t clean_peak = watched.peak.load();

    // Proofs from 1,000, 10,000 and 100,000 addresses.
    server::ServerConfig same_secret;
    same_secret.secret = server::Secret{};
    const server::Server cookies(std::make_unique<Nowhere>(), std::move(same_secret), disc);
    const std::uint32_t proving[] = {1000, 10000, 100000};
    std::vector<Window> proofs;
    for (const std::uint32_t addresses : proving) {
      std::atomic<bool> prove_stop{false};
      std::thread prover([&] { (void)prove(at, addresses, cookies, start, prove_stop); });
      const Time from = since(start);
      wait([&] { return since(start) - from >= std::chrono::milliseconds(500); });
      Window w = open();
      wait([&] { return since(start) - w.from >= window; });
      close(w);
      prove_stop.store(true);
      prover.join();
      proofs.push_back(w);
    }

    // A genuine abuser in match 0.
    std::atomic<bool> abuse_stop{false};
    std::pair<std::uint64_t, std::uint64_t> abused{};
    Counted& counted_socket = *server_socket.load();
    const Time abuse_from = since(start);
    std::thread abuser(
        [&] { abused = abuse(at, "match 0", *disc, confirmed[0], counted_socket.watched_port, abuse_stop); });
    wait([&] { return since(start) - abuse_from >= std::chrono::milliseconds(500); });
    Window abusing = open();
    wait([&] { return since(start) - abusing.from >= window; });
    close(abusing);
    abuse_stop.store(true);
    abuser.join();
    const Time abuse_to = since(start);

    // The forged peers.
    std::atomic<bool> forge_stop{false};
    std::pair<std::uint64_t, std::uint64_t> forged_sent{};
    const std::uint64_t forged_before = watched.forged.load();
    const Time forge_from = since(start);
    std::thread forger([&] { forged_sent = forge_peers(at, ports, confirmed, forge_stop); });
    wait([&] { return since(start) - forge_from >= std::chrono::milliseconds(500); });
    Window forged = open();
    wait([&] { return since(start) - forged.from >= window; });
    close(forged);
    forge_stop.store(true);
    forger.join();
    const Time forge_to = since(start);
    const std::uint64_t forged_dropped = watched.forged.load() - forged_before;
    const std::uint64_t clean_dropped = watched.dropped.load();

    std::atomic<bool> flood_stop{false};
    std::uint64_t flooded = 0;
    const Time flood_from = since(start);
    std::thread flooder([&] { flooded = flood(at, Address::loopback_v4(finder->port()), flood_stop); });
    wait([&] { return since(start) - flood_from >= std::chrono::milliseconds(500); });
    watched.reset_peak.store(true);
    Window under = open();
    wait([&] { return since(start) - under.from >= window; });
    close(under);
    flood_stop.store(true);
    flooder.join();
    const Time flood_to = since(start);

    ::raise(SIGTERM);
    serving.join();
    stop.store(true);
    first_half.join();
    second_half.join();

    const auto rate = [](std::uint64_t n, const Window& w) {
      return w.seconds() > 0 ? n / w.seconds() : 0.0;
    };
    const double clean_rate = rate(clean.server_ticks, clean);
    const double flood_rate = rate(under.server_ticks, under);
    const double forged_rate = rate(forged.server_ticks, forged);
    state.counters["ticks_per_s_clean"] = clean_rate;
    state.counters["ticks_per_s_forged"] = forged_rate;
    state.counters["ticks_per_s_flood"] = flood_rate;
    state.counters["tick_rate_ratio_forged"] = clean_rate > 0 ? forged_rate / clean_rate : 0.0;
    state.counters["tick_rate_ratio"] = clean_rate > 0 ? flood_rate / clean_rate : 0.0;
    // What the server's ticks of the forged window would have sent at the clean window's bytes a
    // tick, and what it sent past that for each byte the forger sent.
    const double expected_out = clean.server_ticks > 0 ? static_cast<double>(clean.bytes_out) /
                                                             static_cast<double>(clean.server_ticks) *
                                                             static_cast<double>(forged.server_ticks)
                                                       : 0.0;
    const double forged_in = static_cast<double>(forged_sent.second);
    state.counters["forged_bytes_out_per_in"] =
        forged_in > 0 ? (static_cast<double>(forged.bytes_out) - expected_out) / forged_in : 0.0;
    state.counters["forged_datagrams_per_s"] =
        static_cast<double>(forged_sent.first) / std::chrono::duration<double>(forge_to - forge_from).count();
    state.counters["forged_dropped"] = static_cast<double>(forged_dropped);
    // The serving thread's time per proof past what its clean window's time a second gives.
    const double clean_cpu_per_s =
        clean.seconds() > 0 ? static_cast<double>(clean.cpu_ns) / clean.seconds() : 0.0;
    const char* const proof_names[] = {"1k", "10k", "100k"};
    for (std::size_t k = 0; k < proofs.size(); ++k) {
      const Window& w = proofs[k];
      const double extra_ns = static_cast<double>(w.cpu_ns) - clean_cpu_per_s * w.seconds();
      const std::string name = proof_names[k];
      state.counters["proof_cpu_us_" + name] =
          w.strangers_in > 0 ? extra_ns / static_cast<double>(w.strangers_in) / 1000.0 : 0.0;
      state.counters["proofs_per_s_" + name] = rate(w.strangers_in, w);
      state.counters["tick_rate_ratio_proofs_" + name] =
          clean_rate > 0 ? rate(w.server_ticks, w) / clean_rate : 0.0;
    }
    state.counters["tick_rate_ratio_goal"] = kTickRatioGoal;
    // The abuser: what the server sent everyone else past its clean bytes a tick, and what it sent
    // the abuser, per byte the abuser sent.
    const double abuse_expected = clean.server_ticks > 0 ? static_cast<double>(clean.bytes_out) /
                                                               static_cast<double>(clean.server_ticks) *
                                                               static_cast<double>(abusing.server_ticks)
                                                         : 0.0;
    const double abuse_in = static_cast<double>(abused.second);
    state.counters["abuser_bytes_out_per_in"] =
        abuse_in > 0
            ? (static_cast<double>(abusing.bytes_out - abusing.to_watched) - abuse_expected) / abuse_in
            : 0.0;
    state.counters["abuser_bytes_out_per_in_goal"] = 1.0;
    state.counters["abuser_own_bytes_out_per_in"] =
        abuse_in > 0 ? static_cast<double>(abusing.to_watched) / abuse_in : 0.0;
    state.counters["abuser_datagrams_per_s"] =
        static_cast<double>(abused.first) / std::chrono::duration<double>(abuse_to - abuse_from).count();
    state.counters["tick_rate_ratio_abuser"] =
        clean_rate > 0 ? rate(abusing.server_ticks, abusing) / clean_rate : 0.0;
    state.counters["confirmed_per_s_forged"] = rate(forged.confirmed, forged);
    state.counters["confirmed_per_s_clean"] = rate(clean.confirmed, clean);
    state.counters["confirmed_per_s_flood"] = rate(under.confirmed, under);
    state.counters["flood_datagrams_per_s"] =
        static_cast<double>(flooded) / std::chrono::duration<double>(flood_to - flood_from).count();
    state.counters["server_dropped"] = static_cast<double>(watched.dropped.load() - clean_dropped);
    state.counters["server_unproved"] = static_cast<double>(watched.unproved.load());
    state.counters["drift_resyncs"] = static_cast<double>(watched.drifted.load());
    state.counters["clients_failed"] = static_cast<double>(failed.load());
    state.counters["finder_most"] = static_cast<double>(finder_most);
    const double mib = 1024.0 * 1024.0;
    const std::int64_t bound = clean_peak + static_cast<std::int64_t>(kTablesBound);
    state.counters["heap_clean_mib"] = static_cast<double>(clean_peak) / mib;
    state.counters["heap_flood_mib"] = static_cast<double>(watched.peak.load()) / mib;
    state.counters["heap_bound_mib"] = static_cast<double>(bound) / mib;
    state.counters["heap_within_bound"] = watched.peak.load() <= bound ? 1 : 0;
    if (Clock::now() >= deadline) state.SkipWithError("the run passed its 150 s bound");
  }
}
BENCHMARK(BM_ServerUnderFlood)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// --- The proof table alone -----------------------------------------------------------------------

// What a server without sockets is handed, up to `until` of `pending`, and what it sends counted
// only.
class Feed final : public transport::Transport {
 public:
  std::vector<transport::Datagram> pending;
  std::size_t next = 0;
  std::size_t until = 0;
  std::uint64_t sent = 0;

  void send(const Address&, std::span<const std::uint8_t> bytes) override { sent += bytes.size(); }
  std::optional<transport::Datagram> recv() override {
    if (next == until) return std::nullopt;
    return pending[next++];
  }
  bool recv_into(transport::Datagram& into) override {
    if (next == until) return false;
    into.from = pending[next].from;
    into.bytes.assign(pending[next].bytes.begin(), pending[next].bytes.end());
    ++next;
    return true;
  }
};

// One server, nothing hosted, on a transport of its own, takes ListMatches with good cookies, five
// an update at a millisecond an update (5,000 a second), each from the next of 1,000, 10,000 and
// 100,000 addresses: the first mostly renew their proofs, the others each make a new one that
// pushes out the oldest of the 4,096 held. The benchmark thread's processor time in the updates
// alone, per proof, after 10,000 proofs to fill the table: the three counts taken in turn five
// times and the median of each kept (`proof_ns_1k`, `_10k`, `_100k`), and the largest of the three
// over the smallest (`proof_cost_spread`, goal: at most 1.25, the same cost per proof however
// many addresses come), and the allocations per proof (those of the answer; the tables make none).
void BM_NewProofs(benchmark::State& state) {
  constexpr std::size_t kPerUpdate = kProofsPerSecond / 1000;
  constexpr std::size_t kWarm = 2000;
  constexpr std::size_t kMeasured = 20000;
  constexpr std::size_t kBatch = 100;
  const std::uint32_t counts[] = {1000, 10000, 100000};
  const char* const names[] = {"1k", "10k", "100k"};
  auto disc = std::make_shared<kovo_testkit::TinyDisc>();
  for (auto _ : state) {
    std::array<std::vector<double>, 3> ns;
    std::array<double, 3> allocs{};
    for (int round = 0; round < 5; ++round) {
      for (std::size_t c = 0; c < 3; ++c) {
        auto feed = std::make_unique<Feed>();
        Feed& in = *feed;
        server::ServerConfig config;
        config.secret = server::Secret{};
        server::Server srv(std::move(feed), std::move(config), disc);
        Time now = std::chrono::seconds(1);
        std::uint32_t next = 0;
        std::int64_t spent = 0;
        std::size_t allocations = 0;
        for (std::size_t u = 0; u < kWarm + kMeasured; u += kBatch) {
          // The datagrams of the next batch of updates, each with its cookie of the moment.
          in.pending.clear();
          in.next = in.until = 0;
          for (std::size_t b = 0; b < kBatch; ++b) {
            const Time at = now + std::chrono::milliseconds(b);
            for (std::size_t k = 0; k < kPerUpdate; ++k, next = (next + 1) % counts[c]) {
              const std::uint32_t i = 0x200000u + next;
              const Address from =
                  Address::v4({127, static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i >> 8),
                               static_cast<std::uint8_t>(i)},
                              7000);
              transport::Datagram d{from, {}};
              protocol::seal(protocol::Message{protocol::ListMatches{i, srv.cookie_for(from, at)}}.encode(),
                             protocol::Token{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)},
                             d.bytes);
              in.pending.push_back(std::move(d));
            }
          }
          // Each update is handed its own five.
          const kovo_testkit::Meter meter;
          const std::int64_t before = thread_cpu_ns();
          for (std::size_t b = 0; b < kBatch; ++b) {
            in.until += kPerUpdate;
            benchmark::DoNotOptimize(srv.update(now));
            now += std::chrono::milliseconds(1);
          }
          if (u >= kWarm) {
            spent += thread_cpu_ns() - before;
            allocations += meter.count();
          }
        }
        ns[c].push_back(static_cast<double>(spent) / static_cast<double>(kMeasured * kPerUpdate));
        allocs[c] = static_cast<double>(allocations) / static_cast<double>(kMeasured * kPerUpdate);
      }
    }
    double cheapest = 0;
    double dearest = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      std::sort(ns[c].begin(), ns[c].end());
      const double median = ns[c][ns[c].size() / 2];
      state.counters[std::string("proof_ns_") + names[c]] = median;
      state.counters[std::string("allocs_per_proof_") + names[c]] = allocs[c];
      cheapest = c == 0 ? median : std::min(cheapest, median);
      dearest = std::max(dearest, median);
    }
    state.counters["proof_cost_spread"] = cheapest > 0 ? dearest / cheapest : 0.0;
    state.counters["proof_cost_spread_goal"] = kProofSpreadGoal;
  }
}
BENCHMARK(BM_NewProofs)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

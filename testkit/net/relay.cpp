#include "testkit/net/relay.hpp"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <span>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace kovo_testkit::relay {

namespace {

using Clock = std::chrono::steady_clock;

// splitmix64, so that a seed gives the same faults on every library.
class Stream {
 public:
  explicit Stream(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // Uniform in [0, span]; one number drawn whatever the span.
  Duration upto(Duration span) {
    const std::uint64_t n = next();
    if (span.count() <= 0) return Duration{0};
    return Duration{static_cast<Duration::rep>(n % (static_cast<std::uint64_t>(span.count()) + 1))};
  }

 private:
  std::uint64_t state_;
};

// Each use of the seed has a stream of its own.
constexpr std::uint64_t kToServer = 0x746f2d7365727665;
constexpr std::uint64_t kToGames = 0x746f2d67616d6573;
constexpr std::uint64_t kOutages = 0x6f75746167657321;

// What becomes of one datagram. Every datagram draws the same numbers, so the fate of the n-th
// one of a direction never depends on what happened to the ones before it.
struct Fate {
  bool lost = false;
  bool reordered = false;
  Duration wait{};
  std::optional<Duration> copy;
};

Fate fate(Stream& s, const Profile& p) {
  Fate f;
  f.lost = s.unit() < p.loss;
  f.wait = p.delay + s.upto(p.jitter);
  f.reordered = s.unit() < p.reorder;
  const Duration further = s.upto(p.delay + p.jitter);
  if (f.reordered) f.wait += further;
  const bool copied = s.unit() < p.duplicate;
  const Duration copy_wait = p.delay + s.upto(p.jitter);
  if (copied) f.copy = copy_wait;
  return f;
}

bool loopback(const Address& a) {
  const auto& b = a.bytes();
  if (a.family() == Address::Family::V4) return b[0] == 127;
  return std::all_of(b.begin(), b.begin() + 15, [](std::uint8_t x) { return x == 0; }) && b[15] == 1;
}

// A non-blocking datagram socket on the loopback address of `family`, at a port the system picks.
int loopback_socket(Address::Family family) {
  const Address at = family == Address::Family::V4
                         ? Address::loopback_v4(0)
                         : Address::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0);
  sockaddr_storage storage{};
  const std::size_t length = at.to_sockaddr(storage);
  const int s = ::socket(storage.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) throw std::runtime_error("relay: no socket: " + std::to_string(errno));
  if (::bind(s, reinterpret_cast<const sockaddr*>(&storage), static_cast<socklen_t>(length)) != 0) {
    const int error = errno;
    ::close(s);
    throw std::runtime_error("relay: cannot bind: " + std::to_string(error));
  }
  // A second of a match's traffic held in the kernel while the relay's thread waits for the CPU.
  const int size = 4 << 20;
  (void)::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  (void)::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  return s;
}

Address local_of(int s) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
    throw std::runtime_error("relay: no local address");
  const auto a = Address::from_sockaddr(reinterpret_cast<const sockaddr*>(&storage), length);
  if (!a) throw std::runtime_error("relay: no local address");
  return *a;
}

void send_to(int s, const Address& to, const std::vector<std::uint8_t>& bytes) {
  sockaddr_storage target{};
  const std::size_t length = to.to_sockaddr(target);
  (void)::sendto(s, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&target), static_cast<socklen_t>(length));
}

// A game behind the relay and its own socket towards the server.
struct Game {
  Address address;
  int socket = -1;
};

struct Held {
  int socket = -1;  // the one it leaves from
  Address to;
  std::vector<std::uint8_t> bytes;
};

// Datagrams read from one socket in one turn, so that a flood on one side cannot starve the other
// or the datagrams that fall due.
constexpr int kReadsPerTurn = 64;
// The longest wait for the sockets: stop is seen this soon.
constexpr auto kLongestWait = std::chrono::milliseconds(10);

}  // namespace

std::vector<Outage> schedule(const Outages& outages, std::uint64_t seed) {
  Stream s(seed ^ kOutages);
  std::vector<Outage> out;
  out.reserve(outages.count);
  const Duration spread = std::max(outages.longest - outages.shortest, Duration{0});
  for (std::uint32_t k = 0; k < outages.count; ++k)
    out.push_back(Outage{k == 0 ? outages.first : outages.every, outages.shortest + s.upto(spread)});
  return out;
}

Relay::Relay(const Address& server, const Profile& profile, std::uint64_t seed, const Limits& limits)
    : server_(server),
      profile_(profile),
      limits_(limits),
      seed_(seed),
      outages_(schedule(profile.outages, seed)) {
  if (!loopback(server))
    throw std::runtime_error("relay: the server is not on loopback: " + server.to_string());
  face_ = loopback_socket(Address::Family::V4);
  try {
    address_ = local_of(face_);
  } catch (...) {
    ::close(face_);
    throw;
  }
  thread_ = std::thread([this] { run(); });
}

Relay::~Relay() {
  stop();
  ::close(face_);
}

void Relay::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

Counts Relay::counts() const {
  std::lock_guard lock(counts_mutex_);
  return counts_;
}

void Relay::run() {
  Stream to_server(seed_ ^ kToServer);
  Stream to_games(seed_ ^ kToGames);
  std::vector<Game> games;
  std::multimap<std::pair<Clock::time_point, std::uint64_t>, Held> held;
  std::size_t held_bytes = 0;
  std::uint64_t sequence = 0;
  Counts counts;
  std::vector<std::uint8_t> buffer(65536);
  const auto end = Clock::now() + limits_.lifetime;

  // The outage under way ends at cut_until; the next one begins once `taken` passes next_at.
  std::size_t next_outage = 0;
  std::uint64_t next_at = outages_.empty() ? 0 : outages_.front().after;
  std::optional<Clock::time_point> cut_until;
  const auto cut = [&](Clock::time_point now) {
    if (cut_until && now >= *cut_until) {
      cut_until.reset();
      // This datagram is the first after it.
      if (next_outage < outages_.size()) next_at = counts.taken - 1 + outages_[next_outage].after;
    }
    if (!cut_until && next_outage < outages_.size() && counts.taken > next_at) {
      cut_until = now + outages_[next_outage++].length;
      ++counts.outages;
    }
    return cut_until.has_value();
  };
  const auto hold = [&](Clock::time_point due, int socket, const Address& to,
                        std::span<const std::uint8_t> bytes) {
    if (held_bytes + bytes.size() > limits_.held_bytes) {
      ++counts.overflowed;
      return;
    }
    held_bytes += bytes.size();
    held.emplace(std::pair{due, sequence++}, Held{socket, to, {bytes.begin(), bytes.end()}});
  };
  const auto take = [&](Stream& stream, Clock::time_point now, int socket, const Address& to,
                        std::span<const std::uint8_t> bytes) {
    const Fate f = fate(stream, profile_);
    if (cut(now)) {
      ++counts.cut;
    } else if (f.lost) {
      ++counts.lost;
    } else {
      if (f.reordered) ++counts.reordered;
      hold(now + f.wait, socket, to, bytes);
      if (f.copy) {
        ++counts.duplicated;
        hold(now + *f.copy, socket, to, bytes);
      }
    }
  };
  // One turn's reads from `socket`; false once the relay has taken all it may.
  const auto read = [&](int socket, Clock::time_point now) {
    for (int k = 0; k < kReadsPerTurn; ++k) {
      if (counts.taken >= limits_.datagrams) return false;
      sockaddr_storage from{};
      socklen_t length = sizeof from;
      const auto got = ::recvfrom(socket, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                  reinterpret_cast<sockaddr*>(&from), &length);
      if (got < 0) {
        if (errno == EINTR || errno == ECONNREFUSED) continue;
        return true;  // nothing more now
      }
      const auto sender = Address::from_sockaddr(reinterpret_cast<const sockaddr*>(&from), length);
      if (!sender) continue;
      ++counts.taken;
      const std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(got));
      if (socket == face_) {
        auto game =
            std::find_if(games.begin(), games.end(), [&](const Game& g) { return g.address == *sender; });
        if (game == games.end()) {
          if (games.size() >= limits_.games) {
            ++counts.refused;
            continue;
          }
          int own = -1;
          try {
            own = loopback_socket(server_.family());
          } catch (const std::runtime_error&) {
            ++counts.refused;  // the system has no socket for it now; its next datagram asks again
            continue;
          }
          games.push_back(Game{*sender, own});
          game = games.end() - 1;
        }
        take(to_server, now, game->socket, server_, bytes);
      } else {
        const auto game =
            std::find_if(games.begin(), games.end(), [&](const Game& g) { return g.socket == socket; });
        if (*sender != server_ || game == games.end()) {
          ++counts.refused;
          continue;
        }
        take(to_games, now, face_, game->address, bytes);
      }
    }
    return true;
  };

  std::vector<pollfd> fds;
  bool more = true;
  while (more && !stopping_) {
    auto now = Clock::now();
    if (now >= end) break;
    while (!held.empty() && held.begin()->first.first <= now) {
      const Held& h = held.begin()->second;
      send_to(h.socket, h.to, h.bytes);
      ++counts.forwarded;
      held_bytes -= h.bytes.size();
      held.erase(held.begin());
    }
    {
      std::lock_guard lock(counts_mutex_);
      counts_ = counts;
    }
    auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(kLongestWait);
    if (!held.empty())
      wait = std::min(wait,
                      std::chrono::duration_cast<std::chrono::nanoseconds>(held.begin()->first.first - now));
    wait = std::max(wait, std::chrono::nanoseconds{0});
    fds.clear();
    fds.push_back({face_, POLLIN, 0});
    for (const Game& g : games) fds.push_back({g.socket, POLLIN, 0});
    const timespec ts{static_cast<std::time_t>(wait.count() / 1'000'000'000),
                      static_cast<long>(wait.count() % 1'000'000'000)};
    if (::ppoll(fds.data(), fds.size(), &ts, nullptr) <= 0) continue;
    now = Clock::now();
    for (const pollfd& p : fds) {
      // An error pending on a socket (a refused send) is read away with its datagrams.
      if ((p.revents & (POLLIN | POLLERR)) != 0 && !read(p.fd, now)) more = false;
    }
  }
  {
    std::lock_guard lock(counts_mutex_);
    counts_ = counts;
  }
  for (const Game& g : games) ::close(g.socket);
  running_ = false;
}

}  // namespace kovo_testkit::relay

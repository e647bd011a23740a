// A poor link on this machine, for the tests of the built programs: a UDP relay on 127.0.0.1 that
// stands between games and a server, carrying every datagram both ways late, out of order, twice,
// or not at all, and cutting the link whole for seconds at a time.
//
//   Relay relay(server, Profile{.delay = 40ms, .jitter = 260ms, .loss = 0.1}, seed);
//   game --join relay.address().to_string() ...        // the game talks to the relay
//
// Rules:
// - Only loopback: the relay listens on 127.0.0.1 (a port the system picks), the server must be a
//   loopback address (else the constructor throws), and each game behind it gets a socket of its
//   own on 127.0.0.1 towards the server, so the server still tells the games apart. Datagrams to
//   those sockets from anyone but the server are dropped.
// - Datagrams are carried as bytes: the relay reads nothing in them.
// - Each direction draws its faults from a stream of its own seeded by `seed`, in this order per
//   datagram: lost with probability `loss`; else kept for `delay` plus a uniform jitter in
//   [0, jitter], and, with probability `reorder`, up to `delay` + `jitter` more, so that later
//   datagrams pass it; then, with probability `duplicate`, a second copy with its own wait. So the
//   n-th datagram of a direction meets the same fate in every run of a seed, however the two
//   directions interleave.
// - Outages cut both directions whole: a datagram that reaches the relay inside one is dropped
//   (and counts as taken). When they come and how long they last follows from the profile and
//   the seed alone (schedule).
// - Bounded: the relay stops by itself after `lifetime` or once it has taken `datagrams`
//   datagrams; it holds at most `held_bytes` of waiting datagrams (more are dropped) and serves at
//   most `games` senders (datagrams of more are dropped). Stopped, it forwards nothing.
// - stop (and the destructor) ends its thread and closes its sockets; what still waits is dropped.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "kovo_net/netplay/address.hpp"

namespace kovo_testkit::relay {

using kovo_net::netplay::Address;
using Duration = std::chrono::milliseconds;

// Outages, timed by the traffic rather than the clock so that they meet the same part of a run
// however long its programs take to start: the first begins with the datagram that follows the
// first `first` the relay took, each next one once `every` more have come after the one before
// ended; each lasts a length drawn from [shortest, longest]. No outage when count is 0.
struct Outages {
  std::uint64_t first = 0;
  std::uint64_t every = 0;
  Duration shortest{};
  Duration longest{};
  std::uint32_t count = 0;
};

struct Outage {
  std::uint64_t after = 0;  // datagrams taken since the start, or since the outage before ended
  Duration length{};
  friend bool operator==(const Outage&, const Outage&) = default;
};

struct Profile {
  Duration delay{};
  Duration jitter{};
  double loss = 0;
  double duplicate = 0;
  double reorder = 0;
  Outages outages{};
};

struct Limits {
  Duration lifetime = std::chrono::minutes(5);
  std::uint64_t datagrams = 2'000'000;
  std::size_t held_bytes = std::size_t{8} << 20;
  std::size_t games = 8;
};

struct Counts {
  std::uint64_t taken = 0;      // datagrams received from either side
  std::uint64_t forwarded = 0;  // copies sent on
  std::uint64_t lost = 0;
  std::uint64_t duplicated = 0;
  std::uint64_t reordered = 0;
  std::uint64_t cut = 0;         // inside an outage
  std::uint32_t outages = 0;     // begun
  std::uint64_t overflowed = 0;  // over the held bytes
  std::uint64_t refused = 0;     // from a sender past the games bound, or not the server
};

// The outages of a profile and a seed, in time order.
[[nodiscard]] std::vector<Outage> schedule(const Outages& outages, std::uint64_t seed);

class Relay {
 public:
  // Listens at once and forwards from its own thread. Throws std::runtime_error for a server
  // that is not on loopback or a socket the system refuses.
  Relay(const Address& server, const Profile& profile, std::uint64_t seed, const Limits& limits = {});
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  // Where the games send: 127.0.0.1 and the relay's port.
  [[nodiscard]] const Address& address() const noexcept { return address_; }
  [[nodiscard]] const std::vector<Outage>& outages() const noexcept { return outages_; }
  [[nodiscard]] Counts counts() const;
  // False once stopped, by stop or by a bound.
  [[nodiscard]] bool running() const noexcept { return running_; }
  void stop();

 private:
  void run();

  Address server_;
  Address address_;
  Profile profile_;
  Limits limits_;
  std::uint64_t seed_;
  std::vector<Outage> outages_;
  int face_ = -1;  // the socket the games send to
  std::atomic<bool> stopping_{false};
  std::atomic<bool> running_{true};
  mutable std::mutex counts_mutex_;
  Counts counts_;
  std::thread thread_;
};

}  // namespace kovo_testkit::relay

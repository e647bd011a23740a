// An in-process network on a virtual clock for netplay tests: one transport::Transport per
// endpoint, datagrams carried between them with seeded faults per link.
//
//   Network net(seed);
//   auto a = net.endpoint(Address::loopback_v4(1));   // the Network must outlive its endpoints
//   net.set_faults({.loss = 0.1, .latency = 20ms});   // every link, or set_link for one
//   a->send(to, bytes);  net.advance(5ms);  b->recv();
//
// Rules:
// - Time moves only by advance (or set_now); a datagram is due at its send time plus its link's
//   latency, a uniform jitter in [0, jitter] and, when reordered, up to twice the latency and
//   jitter more; due datagrams reach their endpoint's queue, in due order, when any endpoint
//   receives.
// - Per datagram and in this order: lost with probability `loss`, then carried, plus a second
//   copy with probability `duplicate`.
// - A partition cuts every datagram between its set of endpoints and the rest until it heals
//   (at its end time or by heal()); datagrams already in flight still arrive.
// - Each endpoint's queue holds at most 4 MiB of datagrams, like a kernel buffer; more are dropped.
// - A datagram over 1200 bytes stops the test: send throws kovo_base::Panic.
// - Sends to an address that has no endpoint are lost.
// - Randomness is the network's own (splitmix64), so a seed gives the same run on every library.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/time.hpp"
#include "kovo_net/netplay/transport.hpp"

namespace kovo_testkit::netsim {

using kovo_net::netplay::Address;
using kovo_net::netplay::Time;

struct Faults {
  double loss = 0;
  double duplicate = 0;
  double reorder = 0;
  Time latency{};
  Time jitter{};
};

struct Counts {
  std::uint64_t sent = 0;
  std::uint64_t lost = 0;
  std::uint64_t duplicated = 0;
  std::uint64_t cut = 0;         // by a partition
  std::uint64_t overflowed = 0;  // a full queue
  std::uint64_t unaddressed = 0;
  std::uint64_t delivered = 0;
};

class Network {
 public:
  static constexpr std::size_t kQueueBytes = std::size_t{4} << 20;
  static constexpr std::size_t kMaxDatagram = 1200;

  explicit Network(std::uint64_t seed) : state_(seed) {}
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  // A transport at `address`, which no other live endpoint holds (else kovo_base::Panic). The
  // endpoint unregisters itself when destroyed.
  [[nodiscard]] std::unique_ptr<kovo_net::netplay::transport::Transport> endpoint(const Address& address);

  void set_faults(const Faults& faults) { faults_ = faults; }
  // Faults of the one direction from -> to, in place of the network's.
  void set_link(const Address& from, const Address& to, const Faults& faults) { links_[{from, to}] = faults; }
  void clear_links() { links_.clear(); }
  void partition(std::set<Address> side, Time until);
  void heal() { partitions_.clear(); }

  [[nodiscard]] Time now() const noexcept { return now_; }
  void advance(Time by) { now_ += by; }
  void set_now(Time now) { now_ = std::max(now_, now); }

  // Sees every datagram as it is sent, before any fault.
  std::function<void(const Address& from, const Address& to, std::span<const std::uint8_t> bytes)> tap;

  [[nodiscard]] const Counts& counts() const noexcept { return counts_; }

 private:
  class Endpoint;
  struct Queue {
    std::deque<kovo_net::netplay::transport::Datagram> datagrams;
    std::size_t bytes = 0;
  };
  struct InFlight {
    Address from;
    Address to;
    std::vector<std::uint8_t> bytes;
  };
  struct Cut {
    std::set<Address> side;
    Time until{};
  };

  void send(const Address& from, const Address& to, std::span<const std::uint8_t> bytes);
  std::optional<kovo_net::netplay::transport::Datagram> recv(Queue& queue);
  void deliver_due();
  // Into the queue of `to` (counted as unaddressed or overflowed when it cannot go).
  void arrive(const Address& from, const Address& to, std::vector<std::uint8_t> bytes);
  [[nodiscard]] bool cut_off(const Address& from, const Address& to) const;
  [[nodiscard]] std::uint64_t next();
  [[nodiscard]] double unit();
  [[nodiscard]] Time upto(Time span);

  Time now_{};
  std::uint64_t state_;
  Faults faults_;
  std::map<std::pair<Address, Address>, Faults> links_;
  std::vector<Cut> partitions_;
  std::unordered_map<Address, Queue> queues_;  // looked up, never walked: its order decides nothing
  std::multimap<std::pair<Time, std::uint64_t>, InFlight> flight_;
  std::uint64_t sequence_ = 0;
  Counts counts_;
};

}  // namespace kovo_testkit::netsim

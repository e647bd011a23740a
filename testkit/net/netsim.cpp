/*
 * Carries datagrams between in-process endpoints on a virtual clock. A send draws its faults at
 * once and normally parks each copy in `flight_`, ordered by due time. Nothing moves it on until
 * some endpoint's receive runs deliver_due, which fills the queues that have fallen due before the
 * receiver pops its own. The endpoints share one random stream, so the order of sends across all
 * of them decides the faults.
 */
#include "testkit/net/netsim.hpp"

#include <algorithm>

#include "base/panic.hpp"

#include <fmt/format.h>

namespace kovo_testkit::netsim {

using kovo_net::netplay::transport::Datagram;

class Network::Endpoint final : public kovo_net::netplay::transport::Transport {
 public:
  Endpoint(Network& net, Address at, Queue& queue) : net_(net), at_(at), queue_(queue) {}
  // Drops what is still queued; datagrams in flight to this address then count as unaddressed,
  // unless a new endpoint has taken it by the time they arrive.
  ~Endpoint() override { net_.queues_.erase(at_); }
  void send(const Address& to, std::span<const std::uint8_t> bytes) override { net_.send(at_, to, bytes); }
  std::optional<Datagram> recv() override { return net_.recv(queue_); }

 private:
  Network& net_;
  Address at_;
  Queue& queue_;  // its own, which stays where it is until the endpoint goes
};

std::unique_ptr<kovo_net::netplay::transport::Transport> Network::endpoint(const Address& address) {
  if (queues_.contains(address))
    throw kovo_base::Panic(fmt::format("netsim: a second endpoint at {}", address.to_string()));
  // References to unordered_map elements survive a rehash, so endpoints added later leave this one
  // valid.
  Queue& queue = queues_[address];
  return std::make_unique<Endpoint>(*this, address, queue);
}

void Network::partition(std::set<Address> side, Time until) {
  partitions_.push_back(Cut{std::move(side), until});
}

std::uint64_t Network::next() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

// The top 53 bits fill a double exactly, giving [0, 1): probability 0 never hits and 1 always
// does.
double Network::unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

Time Network::upto(Time span) {
  // No number is drawn here, so switching jitter on or off shifts every later draw.
  if (span.count() <= 0) return Time{0};
  return Time{static_cast<Time::rep>(next() % (static_cast<std::uint64_t>(span.count()) + 1))};
}

bool Network::cut_off(const Address& from, const Address& to) const {
  return std::any_of(partitions_.begin(), partitions_.end(), [&](const Cut& c) {
    // Cut only when exactly one end is inside; two endpoints on the same side still talk.
    return now_ < c.until && (c.side.contains(from) != c.side.contains(to));
  });
}

void Network::send(const Address& from, const Address& to, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxDatagram)
    throw kovo_base::Panic(fmt::format("netsim: a datagram of {} bytes from {} to {}", bytes.size(),
                                       from.to_string(), to.to_string()));
  if (tap) tap(from, to, bytes);
  ++counts_.sent;
  // A cut datagram draws nothing, so a partition also shifts the draws of later sends.
  if (cut_off(from, to)) {
    ++counts_.cut;
    return;
  }
  const auto link = links_.find({from, to});
  // A link's faults replace the network's whole; fields left at 0 do not fall back.
  const Faults& f = link != links_.end() ? link->second : faults_;
  if (unit() < f.loss) {
    ++counts_.lost;
    return;
  }
  const int copies = unit() < f.duplicate ? 2 : 1;
  if (copies == 2) ++counts_.duplicated;
  for (int c = 0; c < copies; ++c) {
    Time due = now_ + f.latency + upto(f.jitter);
    // Each copy draws its own wait, so the second may land first. With latency 20 and jitter 5, a
    // copy is due after 20 to 25, or up to 75 when reordered.
    if (unit() < f.reorder) due += upto(2 * (f.latency + f.jitter));
    // Due now with nothing due before it (no latency, nothing left over): the next receive would
    // hand it over first, so it goes to its queue at once.
    if (due <= now_ && (flight_.empty() || flight_.begin()->first.first > now_)) {
      ++sequence_;
      arrive(from, to, {bytes.begin(), bytes.end()});
      continue;
    }
    // The sequence number breaks ties: copies due at the same time arrive in the order sent.
    flight_.emplace(std::pair{due, sequence_++}, InFlight{from, to, {bytes.begin(), bytes.end()}});
  }
}

void Network::arrive(const Address& from, const Address& to, std::vector<std::uint8_t> bytes) {
  const auto q = queues_.find(to);
  if (q == queues_.end()) {
    ++counts_.unaddressed;
    return;
  }
  if (q->second.bytes + bytes.size() > kQueueBytes) {
    ++counts_.overflowed;
    return;
  }
  q->second.bytes += bytes.size();
  q->second.datagrams.push_back(Datagram{from, std::move(bytes)});
}

void Network::deliver_due() {
  std::erase_if(partitions_, [this](const Cut& c) { return now_ >= c.until; });
  while (!flight_.empty() && flight_.begin()->first.first <= now_) {
    auto node = flight_.extract(flight_.begin());
    InFlight& d = node.mapped();
    arrive(d.from, d.to, std::move(d.bytes));
  }
}

std::optional<Datagram> Network::recv(Queue& queue) {
  deliver_due();
  if (queue.datagrams.empty()) return std::nullopt;
  Datagram d = std::move(queue.datagrams.front());
  queue.datagrams.pop_front();
  queue.bytes -= d.bytes.size();
  ++counts_.delivered;
  return d;
}

}  // namespace kovo_testkit::netsim

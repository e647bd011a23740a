#include "kovo_game/online/link/reach.hpp"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace reach_test {
namespace {

using namespace kovo_game::reach;
using namespace std::chrono_literals;

// Twelve different bytes, so an id copied from the wrong offset or in the wrong order cannot
// compare equal.
constexpr TransactionId kId{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// A Binding Success answer to `id` carrying the given attributes after the 20-byte header.
std::vector<std::uint8_t> answer(const TransactionId& id, const std::vector<std::uint8_t>& attributes,
                                 std::uint16_t type = 0x0101) {
  std::vector<std::uint8_t> out(20);
  // The type fills bytes 0 and 1, the fixed magic cookie 0x2112A442 bytes 4 to 7, and the id bytes
  // 8 to 19, which completes the header.
  const std::array<std::uint8_t, 8> head{
      static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type), 0, 0, 0x21, 0x12, 0xA4, 0x42};
  std::copy(head.begin(), head.end(), out.begin());
  std::copy(id.begin(), id.end(), out.begin() + 8);
  out.insert(out.end(), attributes.begin(), attributes.end());
  return out;
}

// XOR-MAPPED-ADDRESS (or another type) of an IPv4 address and port.
std::vector<std::uint8_t> mapped(std::array<std::uint8_t, 4> ip, std::uint16_t port,
                                 std::uint16_t type = 0x0020, std::uint8_t family = 0x01) {
  const std::uint16_t xport = port ^ 0x2112;
  // Four bytes of type and length, then the eight of value that the length announces. The value is
  // masked whatever the type, so the MAPPED-ADDRESS case differs from a good answer in its type
  // alone.
  return {static_cast<std::uint8_t>(type >> 8),
          static_cast<std::uint8_t>(type),
          0,
          8,
          0,
          family,
          static_cast<std::uint8_t>(xport >> 8),
          static_cast<std::uint8_t>(xport),
          static_cast<std::uint8_t>(ip[0] ^ 0x21),
          static_cast<std::uint8_t>(ip[1] ^ 0x12),
          static_cast<std::uint8_t>(ip[2] ^ 0xA4),
          static_cast<std::uint8_t>(ip[3] ^ 0x42)};
}

// Joins the bytes as they are. Attributes start on 4-byte boundaries, so a caller with a shorter
// value must supply the padding itself.
std::vector<std::uint8_t> cat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each rejected case spoils one thing in an otherwise usable answer. The two cases with a leading
// attribute show that the parser walks on to the address: a length of 2 still takes four bytes of
// value, so the next attribute starts 8 bytes after the first.
TEST(StunAnswer, TakesOnlyAnIpv4XorMappedAddressOfOurOwnAnswer) {
  const Address seen = Address::v4({203, 0, 113, 7}, 40000);
  TransactionId other = kId;
  other[11] = 99;
  // 32 bytes: the 20-byte header and one 12-byte attribute. Cutting it to 23 leaves three bytes of
  // the attribute's own 4-byte header.
  const auto good = answer(kId, mapped({203, 0, 113, 7}, 40000));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::optional<Address> want;
  } cases[] = {
      {"a plain answer", good, seen},
      {"another transaction id", answer(other, mapped({203, 0, 113, 7}, 40000)), std::nullopt},
      {"a request, not a success", answer(kId, mapped({203, 0, 113, 7}, 40000), 0x0001), std::nullopt},
      {"23 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 23), std::nullopt},
      {"only MAPPED-ADDRESS", answer(kId, mapped({203, 0, 113, 7}, 40000, 0x0001)), std::nullopt},
      {"an IPv6 family", answer(kId, mapped({203, 0, 113, 7}, 40000, 0x0020, 0x02)), std::nullopt},
      {"a 4-byte first attribute, then the address",
       answer(kId, cat({0x80, 0x22, 0, 4, 'k', 'o', 'v', 'o'}, mapped({203, 0, 113, 7}, 40000))), seen},
      {"a 2-byte attribute padded to 4",
       answer(kId, cat({0x80, 0x22, 0, 2, 'k', 'o', 0, 0}, mapped({203, 0, 113, 7}, 40000))), seen},
      {"an attribute past the end", answer(kId, {0x80, 0x22, 0, 40, 1, 2, 3, 4}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(stun_answer(c.bytes, kId), c.want) << c.what;
}

TEST(StunRequest, IsTheTwentyByteBindingRequestWithTheId) {
  const auto r = stun_request(kId);
  const std::array<std::uint8_t, 20> want{0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42, 1,  2,
                                          3,    4,    5,    6,    7,    8,    9,    10,   11, 12};
  EXPECT_EQ(r, want);
  // Two draws of 96 bits practically never coincide, so equal ids mean that the generator repeats
  // itself.
  EXPECT_NE(random_id(), random_id());
}

// A STUN server on 127.0.0.1: answers each Binding request with `seen`, after dropping the first
// `drop` requests; with `decoy`, a second local socket answers first (from another port).
class FakeStun {
 public:
  // The order matters: the answering socket is bound first because port_ keeps the first port it
  // is given, and the thread starts last, when the descriptors it reads are settled.
  FakeStun(Address seen, int drop, bool decoy) : seen_(seen), drop_(drop) {
    fd_ = bound();
    if (decoy) decoy_ = bound();
    thread_ = std::thread([this] { serve(); });
  }
  // The thread is joined before the sockets are closed, so serve never receives or sends on a
  // closed descriptor. The join can take one receive timeout, about 50 ms, until the loop looks at
  // stop_ again.
  ~FakeStun() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
    if (decoy_ >= 0) ::close(decoy_);
  }
  [[nodiscard]] StunServer server() const { return {"127.0.0.1", port_}; }
  [[nodiscard]] int requests() const { return requests_; }

 private:
  int bound() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays zero, which lets the system choose a free one; getsockname then tells which.
    // Test runs side by side therefore do not fight over a fixed port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    if (port_ == 0) port_ = ntohs(a.sin_port);
    // Without this timeout recvfrom could block forever and the destructor's join with it.
    timeval tv{0, 50000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
  }
  void serve() {
    // At most 200 waits of 50 ms: the test never hangs on a lost probe.
    for (int pass = 0; pass < 200 && !stop_; ++pass) {
      std::uint8_t buffer[512];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
      // Skips a timed-out receive, which returns -1, and anything that is not the size of a bare
      // Binding request.
      if (n != 20) continue;
      // The count goes up for dropped requests too. With drop_ 1 the first request compares 0 < 1
      // and is ignored, the second compares 1 < 1 and is answered, and requests() then says 2.
      if (requests_++ < drop_) continue;
      TransactionId id{};
      std::copy(buffer + 8, buffer + 20, id.begin());
      const auto ip = seen_.bytes();
      const auto bytes = answer(id, mapped({ip[0], ip[1], ip[2], ip[3]}, seen_.port()));
      if (decoy_ >= 0) {
        const auto lie = answer(id, mapped({6, 6, 6, 6}, 666));
        sendto(decoy_, lie.data(), lie.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
      }
      sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
  }
  Address seen_;
  int drop_ = 0;
  int fd_ = -1;
  int decoy_ = -1;
  std::uint16_t port_ = 0;
  // Atomic because the test reads it while the server thread may still be counting.
  std::atomic<int> requests_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(Stun, AsksAgainAfterALostRequest) {
  FakeStun server(Address::v4({203, 0, 113, 7}, 40000), 1, false);
  EXPECT_EQ(stun(server.server(), 300ms), Address::v4({203, 0, 113, 7}, 40000));
  EXPECT_EQ(server.requests(), 2);
}

TEST(Stun, IgnoresAnAnswerFromAnotherPort) {
  FakeStun server(Address::v4({203, 0, 113, 7}, 40000), 0, true);
  EXPECT_EQ(stun(server.server(), 300ms), Address::v4({203, 0, 113, 7}, 40000));
}

// Exactly two requests are dropped, so a third would be answered and would break both
// expectations: the client has to give up after its second.
TEST(Stun, GivesNothingWhenNobodyAnswers) {
  FakeStun server(Address::v4({203, 0, 113, 7}, 40000), 2, false);
  EXPECT_EQ(stun(server.server(), 100ms), std::nullopt);
  EXPECT_EQ(server.requests(), 2);
}

// A router that records what it is asked.
struct Router {
  // Guards the record and the answers, which the probe and the test reach from different threads.
  // hold_add is atomic instead, because add waits on it before taking the lock.
  std::mutex mutex;
  std::optional<std::string> external;
  std::optional<std::string> lan = "192.168.1.20";
  bool refuse_long_lease = false;
  bool refuse_all = false;
  std::atomic<bool> hold_add{false};  // add waits while set
  int searches = 0;
  std::vector<Mapping> added;
  std::vector<std::uint16_t> removed;
};

class FakeGateway final : public Gateway {
 public:
  explicit FakeGateway(std::shared_ptr<Router> r) : r_(std::move(r)) {}
  std::optional<std::string> external_ip() override {
    std::lock_guard lock(r_->mutex);
    return r_->external;
  }
  std::optional<std::string> lan_ip() override { return r_->lan; }
  bool add(const Mapping& m) override {
    // Gives up waiting after 400 sleeps of 5 ms, about two seconds, so a test that never releases
    // the flag still ends.
    for (int k = 0; k < 400 && r_->hold_add; ++k) std::this_thread::sleep_for(5ms);
    std::lock_guard lock(r_->mutex);
    // Recorded before the refusal is decided, so the refused attempts can be counted as well.
    r_->added.push_back(m);
    if (r_->refuse_all) return false;
    return !(r_->refuse_long_lease && m.lease != 0);
  }
  void remove(std::uint16_t port, const std::string& protocol) override {
    std::lock_guard lock(r_->mutex);
    EXPECT_EQ(protocol, "UDP");
    r_->removed.push_back(port);
  }

 private:
  // Shared, because each search makes a new gateway while the record has to outlast them all and
  // stay readable by the test.
  std::shared_ptr<Router> r_;
};

Net net_over(const std::shared_ptr<Router>& router, StunServer stun) {
  Net net;
  net.find_gateway = [router]() -> std::unique_ptr<Gateway> {
    {
      std::lock_guard lock(router->mutex);
      ++router->searches;
    }
    return std::make_unique<FakeGateway>(router);
  };
  net.stun = std::move(stun);
  net.stun_wait = 200ms;
  return net;
}

// Polls for at most about four seconds.
std::optional<Outcome> outcome_of(Reach& reach) {
  for (int k = 0; k < 800 && !reach.outcome(); ++k) {
    // A poll that returns true goes straight back to the outcome check; only a false one costs the
    // 5 ms. If no outcome comes in time the result is empty, and the comparison fails instead of
    // hanging.
    if (!reach.poll()) std::this_thread::sleep_for(5ms);
  }
  return reach.outcome();
}

// Port 0, as the game port reaches Reach::start separately; the expected outcomes carry that one.
const Address kLocal = Address::v4({192, 168, 1, 20}, 0);

// A refused lease of 7200 seconds is followed by a second request with lease 0, and the outcome is
// the router's own external address with the game port. Two requests are recorded, but the port is
// removed once.
TEST(Probe, OpensWithLeaseZeroWhenTheLongLeaseIsRefused) {
  auto router = std::make_shared<Router>();
  router->external = "81.2.69.160";
  router->refuse_long_lease = true;
  Reach reach = Reach::start(7375, kLocal, net_over(router, {"127.0.0.1", 9}));
  EXPECT_EQ(outcome_of(reach), Outcome(Open{Address::v4({81, 2, 69, 160}, 7375)}));
  EXPECT_EQ(debug(*reach.outcome()), "Open { public: 81.2.69.160:7375 }");
  {
    // This lock has to end with its block. The removal thread takes the same mutex in remove, so
    // holding it across the join would deadlock.
    std::lock_guard lock(router->mutex);
    ASSERT_EQ(router->added.size(), 2u);
    EXPECT_EQ(router->added[0], (Mapping{7375, 7375, "192.168.1.20", "UDP", "Zentho Marlo online", 7200}));
    EXPECT_EQ(router->added[1].lease, 0u);
  }
  auto removal = reach.close();
  ASSERT_TRUE(removal);
  removal->join();
  std::lock_guard lock(router->mutex);
  EXPECT_EQ(router->removed, std::vector<std::uint16_t>{7375});
}

TEST(Probe, ASharedRouterAsksForNoMapping) {
  FakeStun stun(Address::v4({203, 0, 113, 7}, 40000), 0, false);
  auto router = std::make_shared<Router>();
  router->external = "100.64.1.2";
  Reach reach = Reach::start(7375, kLocal, net_over(router, stun.server()));
  EXPECT_EQ(outcome_of(reach), Outcome(Shared{}));
  EXPECT_EQ(debug(*reach.outcome()), "Shared");
  EXPECT_FALSE(reach.close());
  std::lock_guard lock(router->mutex);
  EXPECT_TRUE(router->added.empty());
}

// Closed does not mean that nothing was mapped: the router accepted the port but could not name
// its address, so close must still hand back a removal.
TEST(Probe, AMappingWithoutAnExternalAddressIsRemovedAtClose) {
  FakeStun stun(Address::v4({203, 0, 113, 7}, 40000), 0, false);
  auto router = std::make_shared<Router>();  // no external address
  Reach reach = Reach::start(7400, kLocal, net_over(router, stun.server()));
  // STUN's address with the game port, not the port the STUN server saw.
  EXPECT_EQ(outcome_of(reach), Outcome(Closed{Address::v4({203, 0, 113, 7}, 7400)}));
  EXPECT_EQ(debug(*reach.outcome()), "Closed { public: Some(203.0.113.7:7400) }");
  auto removal = reach.close();
  ASSERT_TRUE(removal);
  removal->join();
  std::lock_guard lock(router->mutex);
  EXPECT_EQ(router->removed, std::vector<std::uint16_t>{7400});
}

TEST(Probe, AProbeEndingAfterCloseRemovesItsOwnMapping) {
  FakeStun stun(Address::v4({203, 0, 113, 7}, 40000), 0, false);
  auto router = std::make_shared<Router>();
  router->external = "81.2.69.160";
  router->hold_add = true;
  Reach reach = Reach::start(7375, kLocal, net_over(router, stun.server()));
  // Nothing mapped yet: the thread that comes back only waits for the probe, which removes its
  // own mapping, so that no thread of the probe outlives the game.
  auto waiting = reach.close();
  ASSERT_TRUE(waiting);
  // Cleared before the join, which would otherwise sit out the rest of add's two-second limit.
  router->hold_add = false;
  waiting->join();
  std::lock_guard lock(router->mutex);
  EXPECT_EQ(router->removed, std::vector<std::uint16_t>{7375});
}

TEST(Probe, AReachLeftOpenWaitsForItsProbe) {
  auto router = std::make_shared<Router>();
  router->external = "81.2.69.160";
  router->hold_add = true;
  std::thread release;
  {
    Reach reach = Reach::start(7375, kLocal, net_over(router, {"127.0.0.1", 9}));
    // The flag has to be cleared from another thread, because this one is held in the destructor
    // of reach at the end of the block. The thread object lives outside the block so that it can
    // be joined afterwards.
    release = std::thread([&] {
      std::this_thread::sleep_for(50ms);
      router->hold_add = false;
    });
  }  // the probe has ended here, told that hosting ended, and removed its mapping
  release.join();
  std::lock_guard lock(router->mutex);
  EXPECT_EQ(router->added.size(), 1u);
  EXPECT_EQ(router->removed, std::vector<std::uint16_t>{7375});
}

TEST(Probe, AnIpv6HostAsksOnlyStun) {
  FakeStun stun(Address::v4({203, 0, 113, 7}, 40000), 0, false);
  auto router = std::make_shared<Router>();
  // 2001:db8::1; the bytes not given are zero.
  std::array<std::uint8_t, 16> v6{0x20, 0x01, 0x0d, 0xb8};
  v6[15] = 1;
  Reach reach = Reach::start(7375, Address::v6(v6, 0), net_over(router, stun.server()));
  EXPECT_EQ(outcome_of(reach), Outcome(Closed{Address::v4({203, 0, 113, 7}, 7375)}));
  std::lock_guard lock(router->mutex);
  // The gateway factory was not called even once. The outcome is Closed although STUN did answer,
  // with an IPv4 address.
  EXPECT_EQ(router->searches, 0);
}

TEST(Probe, NoGatewayAndNoStunAnswerIsClosedWithoutAddress) {
  // Five drops outlast the client, which gives up after two requests, so the server stays silent
  // throughout.
  FakeStun stun(Address::v4({203, 0, 113, 7}, 40000), 5, false);
  Net net;
  net.find_gateway = [] { return std::unique_ptr<Gateway>(); };
  net.stun = stun.server();
  net.stun_wait = 100ms;
  Reach reach = Reach::start(7375, kLocal, net);
  EXPECT_EQ(outcome_of(reach), Outcome(Closed{}));
  EXPECT_EQ(debug(*reach.outcome()), "Closed { public: None }");
  EXPECT_FALSE(reach.close());
}

}  // namespace
}  // namespace reach_test

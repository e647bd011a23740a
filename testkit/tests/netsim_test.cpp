/*
 * Checks the simulated datagram network: delay, loss, copies, reordering, partitions and full
 * queues. Time is the network's own and moves only when a test calls advance, so arrivals can be
 * checked to the millisecond without waiting. Tests attach endpoints to addresses, set the faults,
 * send numbered datagrams and read back which came and in what order. The counters are then
 * compared with what arrived.
 */
#include "testkit/net/netsim.hpp"

#include <cstdint>
#include <vector>

#include "base/panic.hpp"

#include <gtest/gtest.h>

namespace netsim_test {
namespace {

using kovo_net::netplay::Address;
using kovo_testkit::netsim::Faults;
using kovo_testkit::netsim::Network;
using namespace std::chrono_literals;

const Address kA = Address::loopback_v4(1000);
const Address kB = Address::loopback_v4(2000);
const Address kC = Address::loopback_v4(3000);

// Three bytes, lowest first, so numbers below 2^24 survive the trip through number: 10000 is
// 0x2710 and becomes 10 27 00.
std::vector<std::uint8_t> numbered(std::uint32_t n) {
  return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n >> 16)};
}

std::uint32_t number(const std::vector<std::uint8_t>& b) {
  return b[0] | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16);
}

TEST(Netsim, DatagramsArriveAfterTheLatencyInOrderFromTheirSender) {
  Network net(1);
  auto a = net.endpoint(kA);
  auto b = net.endpoint(kB);
  net.set_faults(Faults{.latency = 30ms});
  for (std::uint32_t n = 0; n < 3; ++n) a->send(kB, numbered(n));
  net.advance(29ms);
  EXPECT_FALSE(b->recv());
  net.advance(1ms);
  for (std::uint32_t n = 0; n < 3; ++n) {
    const auto d = b->recv();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->from, kA);
    EXPECT_EQ(number(d->bytes), n);
  }
  EXPECT_FALSE(b->recv());
  a->send(kC, numbered(9));  // nobody there
  net.advance(1s);
  EXPECT_FALSE(b->recv());
  EXPECT_EQ(net.counts().unaddressed, 1u);
}

TEST(Netsim, LossDuplicationAndReorderingFollowTheirRatesAndTheSeed) {
  // A whole run as a function of the seed, so that two runs can be compared datagram by datagram.
  const auto run = [](std::uint64_t seed) {
    Network net(seed);
    auto a = net.endpoint(kA);
    auto b = net.endpoint(kB);
    net.set_faults(Faults{.loss = 0.1, .duplicate = 0.05, .reorder = 0.2, .latency = 5ms, .jitter = 20ms});
    std::vector<std::uint32_t> got;
    for (std::uint32_t n = 0; n < 10000; ++n) {
      a->send(kB, numbered(n));
      net.advance(1ms);
      while (auto d = b->recv()) got.push_back(number(d->bytes));
    }
    // This must outlast the longest delay; a datagram still in flight would break the sum of sent,
    // lost and duplicated below.
    net.advance(1s);
    while (auto d = b->recv()) got.push_back(number(d->bytes));
    return std::pair{got, net.counts()};
  };
  const auto [got, counts] = run(7);
  EXPECT_NEAR(static_cast<double>(counts.lost), 1000.0, 150.0);
  // Copies are made only of datagrams that weren't lost: 5% of about 9000 is 450, not 500.
  EXPECT_NEAR(static_cast<double>(counts.duplicated), 450.0, 100.0);
  EXPECT_EQ(got.size(), 10000 - counts.lost + counts.duplicated);
  std::size_t out_of_order = 0;
  // Counts each arrival with a lower number than the one just before it, so 3, 5, 4 counts once.
  for (std::size_t i = 1; i < got.size(); ++i) out_of_order += got[i] < got[i - 1] ? 1 : 0;
  EXPECT_GT(out_of_order, 100u);
  EXPECT_EQ(run(7).first, got);
  EXPECT_NE(run(8).first, got);
}

TEST(Netsim, APartitionCutsBothWaysUntilItHeals) {
  Network net(2);
  auto a = net.endpoint(kA);
  auto b = net.endpoint(kB);
  auto c = net.endpoint(kC);
  net.set_faults(Faults{.latency = 10ms});
  a->send(kB, numbered(1));  // in flight before the cut: still arrives
  // Only one side is named; everyone else is on the other. Datagrams 2 and 3 cross the line and
  // are cut, while 4 goes from b to c and passes.
  net.partition({kA}, net.now() + 3s);
  a->send(kB, numbered(2));
  b->send(kA, numbered(3));
  b->send(kC, numbered(4));
  net.advance(20ms);
  ASSERT_TRUE(b->recv());
  EXPECT_FALSE(b->recv());
  EXPECT_FALSE(a->recv());
  EXPECT_TRUE(c->recv());
  EXPECT_EQ(net.counts().cut, 2u);
  // With the 20 ms already spent, the clock is now past the three seconds of the cut.
  net.advance(3s);
  a->send(kB, numbered(5));
  net.advance(10ms);
  const auto d = b->recv();
  ASSERT_TRUE(d);
  EXPECT_EQ(number(d->bytes), 5u);
}

TEST(Netsim, QueuesHoldFourMebibytesAndLongDatagramsStopTheTest) {
  Network net(3);
  auto a = net.endpoint(kA);
  auto b = net.endpoint(kB);
  const std::vector<std::uint8_t> full(1200, 0xEE);
  // Division rounds down because a datagram is queued whole or not at all. Four mebibytes would
  // take 3495 of these.
  const std::size_t fits = Network::kQueueBytes / full.size();
  for (std::size_t n = 0; n < fits + 100; ++n) a->send(kB, full);
  // One byte over the 1200 used above panics, and it adds neither to the queue nor to the overflow
  // count checked below.
  EXPECT_THROW(a->send(kB, std::vector<std::uint8_t>(1201, 0)), kovo_base::Panic);
  std::size_t got = 0;
  while (b->recv()) ++got;
  EXPECT_EQ(got, fits);
  EXPECT_EQ(net.counts().overflowed, 100u);
  // The address is still held by a, so a second endpoint on it panics.
  EXPECT_THROW((void)net.endpoint(kA), kovo_base::Panic);
}

}  // namespace
}  // namespace netsim_test

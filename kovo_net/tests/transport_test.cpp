#include "kovo_net/netplay/transport.hpp"

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/time.hpp"

#include <gtest/gtest.h>

namespace transport_test {
namespace {

using kovo_net::netplay::Address;
using kovo_net::netplay::elapsed;
using kovo_net::netplay::Time;
using kovo_net::netplay::transport::Datagram;
using kovo_net::netplay::transport::UdpTransport;
using Bytes = std::vector<std::uint8_t>;

TEST(AddressOrder, SortsIpv4NumericallyThenPortThenIpv6) {
  std::array<std::uint8_t, 16> one{};
  one[15] = 1;
  std::array<std::uint8_t, 16> two{};
  two[15] = 2;
  // A larger first half wins over a smaller last half; bytes of 0x80 and up count as large.
  std::array<std::uint8_t, 16> mid{};
  mid[7] = 1;
  std::array<std::uint8_t, 16> link{};
  link[0] = 0xFE;
  link[1] = 0x80;
  // Written in the order the list must come out in.
  const std::vector<Address> sorted = {
      Address::v4({10, 0, 0, 2}, 9000),
      Address::v4({192, 168, 0, 9}, 80),
      Address::v4({192, 168, 0, 9}, 7375),
      Address::v4({192, 168, 0, 10}, 1),
      Address::v6(one, 1, 0, 0),
      Address::v6(one, 2, 0, 0),
      Address::v6(one, 2, 1, 0),
      Address::v6(one, 2, 1, 5),
      Address::v6(two, 0),
      Address::v6(mid, 0),
      Address::v6(link, 0),
  };
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_LT(sorted[i], sorted[i + 1]) << sorted[i].to_string() << " / " << sorted[i + 1].to_string();
    EXPECT_NE(sorted[i], sorted[i + 1]);
  }
  std::vector<Address> shuffled(sorted.rbegin(), sorted.rend());
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, sorted);
  EXPECT_EQ(std::hash<Address>{}(Address::v4({1, 2, 3, 4}, 5)),
            std::hash<Address>{}(Address::v4({1, 2, 3, 4}, 5)));
}

TEST(AddressText, PrintsAndParsesBothFamilies) {
  std::array<std::uint8_t, 16> loop6{};
  loop6[15] = 1;
  const struct {
    Address address;
    const char* text;
  } cases[] = {
      {Address::v4({127, 0, 0, 1}, 7375), "127.0.0.1:7375"},
      {Address::v4({0, 0, 0, 0}, 0), "0.0.0.0:0"},
      {Address::v6(loop6, 7376), "[::1]:7376"},
      {Address::v6(loop6, 1, 0, 3), "[::1%3]:1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.address.to_string(), c.text);
    EXPECT_EQ(Address::parse(c.text), c.address) << c.text;
  }
  for (const char* bad :
       {"127.0.0.1", "127.0.0.1:", "127.0.0.1:65536", "::1:80", "host:80", "[::1]:x", "1.2.3.4:-1"}) {
    EXPECT_FALSE(Address::parse(bad)) << bad;
  }
}

TEST(Time, ElapsedIsZeroWhenNowIsEarlier) {
  using std::chrono::milliseconds;
  EXPECT_EQ(elapsed(Time(milliseconds(3000)), Time(milliseconds(100))), milliseconds(2900));
  EXPECT_EQ(elapsed(Time(milliseconds(100)), Time(milliseconds(3000))), Time{0});
}

// Loopback delivery is all but immediate; poll a bounded number of times to be safe.
std::optional<Datagram> await(UdpTransport& t) {
  for (int i = 0; i < 2000; ++i) {
    if (auto d = t.recv()) return d;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

// Everything that arrives until `count` have come or nothing more comes for 200 ms.
std::vector<Datagram> await_all(UdpTransport& t, std::size_t count) {
  std::vector<Datagram> got;
  for (int idle = 0; got.size() < count && idle < 200;) {
    if (auto d = t.recv()) {
      got.push_back(std::move(*d));
      idle = 0;
    } else {
      ++idle;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return got;
}

std::unique_ptr<UdpTransport> bound(const char* address, UdpTransport::Calls calls) {
  auto t = UdpTransport::bind(address, calls);
  if (!t) return nullptr;
  // Where the system lacks the batched calls, the plain ones stand in.
  EXPECT_EQ((*t)->calls(), UdpTransport::has_batched_calls() ? calls : UdpTransport::Calls::Plain);
  return std::move(*t);
}

// A datagram that says who sent it and its place in that sender's run.
Bytes numbered(std::uint8_t sender, std::uint32_t n, std::size_t size = 8) {
  Bytes b(size, std::uint8_t{0});
  b[0] = sender;
  for (int k = 0; k < 4; ++k) b[1 + k] = static_cast<std::uint8_t>(n >> (8 * k));
  return b;
}

std::uint32_t number_of(const Bytes& b) {
  std::uint32_t n = 0;
  for (int k = 0; k < 4; ++k) n |= static_cast<std::uint32_t>(b[1 + k]) << (8 * k);
  return n;
}

// Every case runs on both ways of calling the socket: the batched calls and the plain ones.
class UdpTransportCalls : public ::testing::TestWithParam<UdpTransport::Calls> {
 protected:
  std::unique_ptr<UdpTransport> loopback() {
    auto t = bound("127.0.0.1:0", GetParam());
    EXPECT_TRUE(t);
    return t;
  }
};

INSTANTIATE_TEST_SUITE_P(BothCalls, UdpTransportCalls,
                         ::testing::Values(UdpTransport::Calls::Batched, UdpTransport::Calls::Plain),
                         [](const auto& info) {
                           return info.param == UdpTransport::Calls::Batched ? "Batched" : "Plain";
                         });

TEST_P(UdpTransportCalls, EmptySocketGivesNothing) {
  auto t = loopback();
  ASSERT_TRUE(t);
  EXPECT_NE(t->local().port(), 0);
  EXPECT_EQ(t->local().to_string().rfind("127.0.0.1:", 0), 0u);
  // The port the system chose, as the socket reports it.
  const auto reported = t->local_addr();
  ASSERT_TRUE(reported);
  EXPECT_EQ(*reported, t->local());
  EXPECT_FALSE(t->recv());
  t->flush();  // nothing held: nothing happens
  EXPECT_FALSE(t->recv());
}

// Batched: the last datagram of a call that came back short leaves the transport drained (the
// socket was empty when it was asked); one that came later is still there for the next drain.
// Plain cannot tell, and says so.
TEST_P(UdpTransportCalls, IsDrainedOnlyOnceWhatTheSocketHeldIsTaken) {
  auto a = loopback();
  auto b = loopback();
  ASSERT_TRUE(a && b);
  for (std::uint32_t n = 0; n < 3; ++n) a->send(b->local(), numbered(0, n));
  b->wait(std::chrono::milliseconds(200));
  const bool batched = b->calls() == UdpTransport::Calls::Batched;
  for (std::uint32_t n = 0; n < 3; ++n) {
    ASSERT_TRUE(b->recv()) << n;
    EXPECT_EQ(b->drained(), batched && n == 2) << n;
  }
  a->send(b->local(), numbered(0, 3));
  const auto later = await(*b);
  ASSERT_TRUE(later);
  EXPECT_EQ(number_of(later->bytes), 3u);
  EXPECT_EQ(b->drained(), batched);
}

TEST_P(UdpTransportCalls, CarriesADatagramAndItsSender) {
  auto a = loopback();
  auto b = loopback();
  ASSERT_TRUE(a && b);
  const Bytes payload{0x53, 0x18, 0x06};
  a->send(b->local(), payload);
  const auto got = await(*b);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->from, a->local());
  EXPECT_EQ(got->bytes, payload);
  a->send(b->local(), {});
  const auto empty = await(*b);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->bytes.empty());
  // Sizes about a receive slot's and the largest over IPv4, read in one batch between short ones.
  std::vector<Bytes> sent;
  for (const std::size_t size :
       {std::size_t{5}, UdpTransport::kSlot - 1, UdpTransport::kSlot, UdpTransport::kSlot + 1, std::size_t{9},
        std::size_t{65507}, std::size_t{3}}) {
    Bytes d(size);
    for (std::size_t k = 0; k < size; ++k) d[k] = static_cast<std::uint8_t>(k * 7 + size);
    a->send(b->local(), d);
    sent.push_back(std::move(d));
  }
  const auto got_all = await_all(*b, sent.size());
  ASSERT_EQ(got_all.size(), sent.size());
  for (std::size_t k = 0; k < sent.size(); ++k) EXPECT_EQ(got_all[k].bytes, sent[k]) << sent[k].size();
}

// A wait ends at its timeout on an empty socket and at once with a datagram pending, in the
// socket or already read with an earlier one; recv_into gives what recv gives into a kept
// datagram.
TEST_P(UdpTransportCalls, AWaitEndsWhenADatagramIsPending) {
  using namespace std::chrono_literals;
  auto a = loopback();
  auto b = loopback();
  ASSERT_TRUE(a && b);
  const auto waited = [&](Time timeout) {
    const auto from = std::chrono::steady_clock::now();
    b->wait(timeout);
    return std::chrono::steady_clock::now() - from;
  };
  EXPECT_GE(waited(30ms), 30ms);
  EXPECT_GE(waited(10us), 10us);
  EXPECT_LT(waited(0ns), 5ms);
  a->send(b->local(), Bytes{1});
  a->send(b->local(), Bytes{2, 2});
  EXPECT_LT(waited(60s), 5s);
  Datagram kept{Address{}, Bytes(100, 9)};
  ASSERT_TRUE(b->recv_into(kept));
  EXPECT_EQ(kept.from, a->local());
  EXPECT_EQ(kept.bytes, Bytes{1});
  // The second came in the same batch or is still in the socket: pending either way.
  EXPECT_LT(waited(60s), 5s);
  const auto second = await(*b);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->bytes, (Bytes{2, 2}));
  EXPECT_FALSE(b->recv_into(kept));
  EXPECT_GE(waited(20ms), 20ms);
}

TEST_P(UdpTransportCalls, ALivePeerIsHeardAfterASendToAClosedPort) {
  Address closed;
  {
    auto c = loopback();
    ASSERT_TRUE(c);
    closed = c->local();
  }
  auto a = loopback();
  auto b = loopback();
  ASSERT_TRUE(a && b);
  a->send(closed, Bytes{1});
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let any refusal come back first
  b->send(a->local(), Bytes{2});
  const auto got = await(*a);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bytes, Bytes{2});
  // Refusals between held sends, and datagrams queued behind them.
  a->hold();
  for (std::uint32_t n = 0; n < 10; ++n) {
    a->send(closed, Bytes{1});
    a->send(b->local(), numbered(0, n));
  }
  a->flush();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (std::uint32_t n = 0; n < 10; ++n) b->send(a->local(), numbered(1, n));
  const auto at_b = await_all(*b, 10);
  const auto at_a = await_all(*a, 10);
  ASSERT_EQ(at_b.size(), 10u);
  ASSERT_EQ(at_a.size(), 10u);
  for (std::uint32_t n = 0; n < 10; ++n) {
    EXPECT_EQ(number_of(at_b[n].bytes), n);
    EXPECT_EQ(number_of(at_a[n].bytes), n);
  }
}

TEST_P(UdpTransportCalls, SendsThatCannotGoReturn) {
  auto a = loopback();
  ASSERT_TRUE(a);
  std::array<std::uint8_t, 16> loop6{};
  loop6[15] = 1;
  a->send(Address::v6(loop6, 9), Bytes{1});            // another family: the socket cannot reach it
  a->send(Address::loopback_v4(0), Bytes{1});          // port 0
  a->send(a->local(), Bytes(70000, std::uint8_t{7}));  // longer than any UDP datagram
  a->send(a->local(), Bytes{3});
  const auto got = await(*a);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bytes, Bytes{3});
}

// Held sends that fail stop a batched call part way: each is lost alone and the ones after it
// still go, in their order, across more than one batch.
TEST_P(UdpTransportCalls, AHeldSendThatFailsLosesOnlyItself) {
  auto a = loopback();
  auto b = loopback();
  ASSERT_TRUE(a && b);
  std::array<std::uint8_t, 16> loop6{};
  loop6[15] = 1;
  const Address cannot[] = {Address::v6(loop6, 9), Address::loopback_v4(0)};
  constexpr std::uint32_t kSent = 150;
  a->hold();
  for (std::uint32_t n = 0; n < kSent; ++n) {
    a->send(b->local(), numbered(0, n));
    if (n % 7 == 3) a->send(cannot[n % 2], Bytes{9});
    // Over the largest IPv4 datagram, yet within what a send may hold.
    if (n % 50 == 10) a->send(b->local(), Bytes(UdpTransport::kReceiveBuffer, std::uint8_t{9}));
    if (n == 100) a->send(b->local(), Bytes(70000, std::uint8_t{9}));
  }
  a->flush();
  const auto got = await_all(*b, kSent + 1);
  ASSERT_EQ(got.size(), kSent);
  for (std::uint32_t n = 0; n < kSent; ++n) {
    EXPECT_EQ(got[n].from, a->local());
    EXPECT_EQ(got[n].bytes, numbered(0, n)) << n;
  }
}

// While held, sends wait for the flush, or for the end of the scope that holds them; without a
// hold each goes at once.
TEST_P(UdpTransportCalls, HeldSendsGoAtTheFlushInTheirOrder) {
  auto a = loopback();
  auto b = loopback();
  ASSERT_TRUE(a && b);
  a->send(b->local(), numbered(0, 0));
  ASSERT_TRUE(await(*b));
  {
    const kovo_net::netplay::transport::Held held(*a);
    for (std::uint32_t n = 1; n <= 3; ++n) a->send(b->local(), numbered(0, n));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (a->calls() == UdpTransport::Calls::Batched) {
      EXPECT_FALSE(b->recv());
    }
  }
  const auto got = await_all(*b, 3);
  ASSERT_EQ(got.size(), 3u);
  for (std::uint32_t n = 1; n <= 3; ++n) EXPECT_EQ(number_of(got[n - 1].bytes), n);
  // A full batch goes without waiting for the flush.
  a->hold();
  for (std::uint32_t n = 0; n < UdpTransport::kSendBatch; ++n) a->send(b->local(), numbered(0, n));
  EXPECT_EQ(await_all(*b, UdpTransport::kSendBatch).size(), UdpTransport::kSendBatch);
  a->send(b->local(), numbered(0, 99));
  a.reset();  // a transport that goes sends what it held
  const auto last = await(*b);
  ASSERT_TRUE(last);
  EXPECT_EQ(number_of(last->bytes), 99u);
}

// Several senders' datagrams, many more than one batch, read in pieces as they come: each
// sender's arrive whole and in order, with its address; the largest datagram comes whole between
// small ones (no UDP datagram is longer than a receive buffer, so none is ever cut).
TEST_P(UdpTransportCalls, ReadsManySendersInOrderAcrossBatches) {
  auto in = loopback();
  ASSERT_TRUE(in);
  std::vector<std::unique_ptr<UdpTransport>> senders;
  for (int k = 0; k < 3; ++k) senders.push_back(loopback());
  for (const auto& s : senders) ASSERT_TRUE(s);
  constexpr std::size_t kLargest = 65507;  // the most a UDP datagram over IPv4 carries
  constexpr std::uint32_t kRounds = 4, kEach = 50;
  std::array<std::uint32_t, 3> next{};
  std::size_t read = 0;
  for (std::uint32_t r = 0; r < kRounds; ++r) {
    for (auto& s : senders) s->hold();
    for (std::uint32_t n = 0; n < kEach; ++n) {
      for (std::uint8_t k = 0; k < 3; ++k) {
        const std::uint32_t number = r * kEach + n;
        senders[k]->send(in->local(), numbered(k, number, n == 7 && k == 1 ? kLargest : 8 + k));
      }
    }
    for (auto& s : senders) s->flush();
    // Read only part of what came: the rest waits in the socket or in the transport.
    const auto got = await_all(*in, r + 1 == kRounds ? 3 * kEach * kRounds - read : 100);
    read += got.size();
    for (const auto& d : got) {
      ASSERT_GE(d.bytes.size(), 8u);
      const std::uint8_t k = d.bytes[0];
      ASSERT_LT(k, 3);
      EXPECT_EQ(d.from, senders[k]->local());
      const std::uint32_t number = number_of(d.bytes);
      EXPECT_EQ(number, next[k]) << "sender " << int{k};
      EXPECT_EQ(d.bytes.size(), number % kEach == 7 && k == 1 ? kLargest : 8u + k);
      next[k] = number + 1;
    }
  }
  EXPECT_EQ(read, 3 * kEach * kRounds);
  for (const std::uint32_t n : next) EXPECT_EQ(n, kEach * kRounds);
  EXPECT_FALSE(in->recv());
}

TEST_P(UdpTransportCalls, CarriesDatagramsOverIpv6) {
  auto a = bound("[::1]:0", GetParam());
  auto b = bound("[::1]:0", GetParam());
  if (!a || !b) GTEST_SKIP() << "no IPv6 loopback here";
  EXPECT_EQ(a->local().family(), Address::Family::V6);
  constexpr std::size_t kLargest = 65527;  // the most a UDP datagram over IPv6 carries
  a->hold();
  for (std::uint32_t n = 0; n < 100; ++n) a->send(b->local(), numbered(0, n, n == 70 ? kLargest : 8));
  a->flush();
  const auto got = await_all(*b, 100);
  ASSERT_EQ(got.size(), 100u);
  for (std::uint32_t n = 0; n < 100; ++n) {
    EXPECT_EQ(got[n].from, a->local());
    EXPECT_EQ(got[n].bytes, numbered(0, n, n == 70 ? kLargest : 8));
  }
}

TEST(UdpTransport, SecondBindOfAPortFailsWithAddressInUse) {
  auto a = bound("127.0.0.1:0", UdpTransport::Calls::Batched);
  ASSERT_TRUE(a);
  auto again = UdpTransport::bind("127.0.0.1", a->local().port());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().cause(), std::errc::address_in_use);
  auto by_text = UdpTransport::bind(a->local().to_string());
  ASSERT_FALSE(by_text);
  EXPECT_EQ(by_text.error().cause(), std::errc::address_in_use);
}

TEST(UdpTransport, RefusesAnAddressWithoutAPort) {
  EXPECT_FALSE(UdpTransport::bind("127.0.0.1"));
  EXPECT_FALSE(UdpTransport::bind("127.0.0.1:99999"));
}

}  // namespace
}  // namespace transport_test

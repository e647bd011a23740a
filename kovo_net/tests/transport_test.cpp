#include "kovo_net/netplay/transport.hpp"

#include <chrono>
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

std::unique_ptr<UdpTransport> loopback() {
  auto t = UdpTransport::bind("127.0.0.1:0");
  EXPECT_TRUE(t) << (t ? "" : t.error().to_string());
  return t ? std::move(*t) : nullptr;
}

TEST(UdpTransport, EmptySocketGivesNothing) {
  auto t = loopback();
  ASSERT_TRUE(t);
  EXPECT_NE(t->local().port(), 0);
  EXPECT_EQ(t->local().to_string().rfind("127.0.0.1:", 0), 0u);
  // The port the system chose, as the socket reports it.
  const auto reported = t->local_addr();
  ASSERT_TRUE(reported);
  EXPECT_EQ(*reported, t->local());
  EXPECT_FALSE(t->recv());
}

TEST(UdpTransport, CarriesADatagramAndItsSender) {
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
}

TEST(UdpTransport, ALivePeerIsHeardAfterASendToAClosedPort) {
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
}

TEST(UdpTransport, SendsThatCannotGoReturn) {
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

TEST(UdpTransport, SecondBindOfAPortFailsWithAddressInUse) {
  auto a = loopback();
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

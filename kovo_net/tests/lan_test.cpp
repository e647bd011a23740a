// LAN beacons: the byte layout both ways, the announcer's pace and the finder's list, over real
// sockets on 127.0.0.1 only.
#include "kovo_net/netplay/lan.hpp"

#include <chrono>
#include <thread>

#include "kovo_net/netplay/transport.hpp"

#include <gtest/gtest.h>

namespace lan_test {
namespace {

using namespace kovo_net::netplay;
using lan::Beacon;
using namespace std::chrono_literals;

// Takes ints so that character literals and numbers can stand in one list; each is cut to a byte.
std::vector<std::uint8_t> bytes_of(std::initializer_list<int> v) {
  std::vector<std::uint8_t> out;
  for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// Puts the six magic bytes first, so the first value of `rest` lands at offset 6 of the datagram.
std::vector<std::uint8_t> with_magic(std::initializer_list<int> rest) {
  std::vector<std::uint8_t> out{'Q', 'K', 'V', '2', 'L', 'B'};
  for (int b : rest) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

TEST(LanBeacon, EncodesTheLayout) {
  const Beacon b{23, 7375, 2, 6, false, "Kenji", "", ""};
  // The port goes low byte first: 7375 is 0x1CCF, hence 0xCF, 0x1C. Twelve fixed bytes, then a
  // length byte before each text: 12 + (1 + 5) + 1 + 1 = 20.
  EXPECT_EQ(b.encode(), with_magic({23, 0xCF, 0x1C, 2, 6, 0, 5, 'K', 'e', 'n', 'j', 'i', 0, 0}));
  EXPECT_EQ(b.encode().size(), 20u);
  EXPECT_EQ(Beacon::decode(b.encode()), b);

  Beacon long_name{23, 7000, 1, 2, true, "h", std::string(40, 'n'), "35G0-W87"};
  const auto e = long_name.encode();
  // Offset 14 is the second text's length: 12 fixed bytes, the length of "h" and its one letter
  // come before it. The 40 letters are cut to 32 on encoding.
  EXPECT_EQ(e[14], 32);
  const auto back = Beacon::decode(e);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->match_name, std::string(32, 'n'));
  EXPECT_EQ(back->code, "35G0-W87");
  EXPECT_TRUE(back->started);
}

TEST(LanBeacon, DecodesOnlyWholeBeacons) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool beacon;
  };
  // The shortest beacon is 15 bytes, the 12 fixed ones and three zero lengths. A length must be
  // present and must not reach past the end.
  const std::vector<Case> cases{
      {"12 bytes", with_magic({23, 0, 0, 0, 0, 0}), false},
      {"13 bytes, no second length", with_magic({23, 0, 0, 0, 0, 0, 0}), false},
      {"15 bytes, three empty texts", with_magic({23, 0, 0, 0, 0, 0, 0, 0, 0}), true},
      {"first length past the end", with_magic({23, 0, 0, 0, 0, 0, 3, 'a', 'b'}), false},
      {"third length past the end", with_magic({23, 0, 0, 0, 0, 0, 0, 0, 1}), false},
      {"another magic", bytes_of({'Q', 'K', 'V', '2', 'L', 'C', 23, 0, 0, 0, 0, 0, 0, 0, 0}), false},
      {"five bytes", bytes_of({'Q', 'K', 'V', '2', 'L'}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Beacon::decode(c.bytes).has_value(), c.beacon) << c.what;

  // Decoding is lenient about content: the bytes after the third text are ignored, the flag byte 7
  // reads as true and is written back as 1, and 0xFF, which is not UTF-8, becomes the three bytes
  // of U+FFFD.
  auto extra = with_magic({24, 1, 2, 3, 4, 7, 1, 'x', 0, 1, 0xFF, 9, 9, 9});
  const auto b = Beacon::decode(extra);
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, (Beacon{24, 0x0201, 3, 4, true, "x", "", "\xEF\xBF\xBD"}));
  EXPECT_EQ(b->encode()[11], 1);
}

// Waits (at most 2 s) for the next datagram at `t`.
std::optional<transport::Datagram> next(transport::Transport& t) {
  for (int i = 0; i < 200; ++i) {
    if (auto d = t.recv()) return d;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

TEST(LanAnnouncer, SendsAtMostOnceASecond) {
  // Port 0 lets the system pick a free port, which the announcer is then aimed at.
  auto listen = transport::UdpTransport::bind("127.0.0.1:0");
  ASSERT_TRUE(listen);
  auto announcer = lan::Announcer::make(Address::loopback_v4((*listen)->local().port()));
  ASSERT_TRUE(announcer);
  const Beacon b{23, 7375, 1, 6, false, "Ana", "Pier", ""};
  announcer->update(0ms, b);
  // Only the time passed in counts, not the real clock: 600 ms after the first send is too soon.
  announcer->update(600ms, b);
  auto first = next(**listen);
  ASSERT_TRUE(first);
  EXPECT_EQ(Beacon::decode(first->bytes), b);
  // Gives a wrongly sent second datagram time to arrive, so that the empty `recv` means something.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE((*listen)->recv());
  // Exactly one second after the last send is enough.
  announcer->update(1000ms, b);
  EXPECT_TRUE(next(**listen));
  announcer->update(500ms, b);  // earlier than the last send: nothing
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE((*listen)->recv());
}

class LanFinder : public ::testing::Test {
 protected:
  // Empty until `SetUp` fills it; a fatal failure there keeps the test body from running.
  std::optional<lan::Finder> finder;
  void SetUp() override {
    auto f = lan::Finder::make(0);
    ASSERT_TRUE(f);
    finder.emplace(std::move(*f));
  }
  // Sends beacon bytes from `from` (a loopback address) and waits until the finder lists `count`.
  void hear(const char* from, const Beacon& b, std::size_t count, Time now) {
    auto t = transport::UdpTransport::bind(from);
    ASSERT_TRUE(t);
    (*t)->send(Address::loopback_v4(finder->port()), b.encode());
    // Polls for about a second, passing the same `now` each time, so waiting ages no entry.
    for (int i = 0; i < 200 && finder->matches().size() < count; ++i) {
      std::this_thread::sleep_for(5ms);
      finder->update(now);
    }
    ASSERT_EQ(finder->matches().size(), count);
  }
};

TEST_F(LanFinder, ForgetsAMatchSilentForThreeSeconds) {
  hear("127.0.0.1:0", Beacon{23, 7375, 1, 6, false, "Ana", "Pier", ""}, 1, 10s);
  finder->update(12900ms);
  EXPECT_EQ(finder->matches().size(), 1u);
  // Heard at 10 s, the match is kept at 2.9 s of silence and dropped at exactly 3 s.
  finder->update(13s);
  EXPECT_TRUE(finder->matches().empty());
}

TEST_F(LanFinder, ListsByHostThenAddressWithTheBeaconsPort) {
  const Beacon a{23, 7375, 1, 6, false, "Same", "one", ""};
  const Beacon b{23, 7400, 1, 6, false, "Same", "two", ""};
  const Beacon c{23, 7375, 1, 6, false, "Earlier", "three", ""};
  hear("127.0.0.10:0", a, 1, 1s);
  hear("127.0.0.9:0", a, 2, 1s);
  hear("127.0.0.9:0", b, 3, 1s);
  hear("127.0.0.200:0", c, 4, 1s);
  const auto m = finder->matches();
  // "Earlier" sorts before "Same" despite its higher address. Addresses compare as numbers, 9
  // before 10, and the port is the beacon's, not the sending socket's, so one address can hold two
  // matches.
  EXPECT_EQ(m[0].first, Address::v4({127, 0, 0, 200}, 7375));
  EXPECT_EQ(m[1].first, Address::v4({127, 0, 0, 9}, 7375));
  EXPECT_EQ(m[2].first, Address::v4({127, 0, 0, 9}, 7400));
  EXPECT_EQ(m[2].second, b);
  EXPECT_EQ(m[3].first, Address::v4({127, 0, 0, 10}, 7375));
  // A later beacon for the same address replaces the entry.
  Beacon again = a;
  again.people = 4;
  auto t = transport::UdpTransport::bind("127.0.0.10:0");
  ASSERT_TRUE(t);
  (*t)->send(Address::loopback_v4(finder->port()), again.encode());
  // Waits on the changed value because the count is already 4. Host and address are unchanged, so
  // the entry stays at index 3, and 2 s is too early for the others, heard at 1 s, to be
  // forgotten.
  for (int i = 0; i < 200 && finder->matches()[3].second.people != 4; ++i) {
    std::this_thread::sleep_for(5ms);
    finder->update(2s);
  }
  EXPECT_EQ(finder->matches().size(), 4u);
  EXPECT_EQ(finder->matches()[3].second.people, 4);
}

TEST(LanFinderMake, ASecondFinderOnTheSamePortFails) {
  auto one = lan::Finder::make(0);
  ASSERT_TRUE(one);
  // `one` is still alive and holds the port the system gave it.
  EXPECT_FALSE(lan::Finder::make(one->port()));
}

}  // namespace
}  // namespace lan_test

// The server's log lines: the time prefix and the text of every event.
#include "kovo_server/log/log.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "testkit/net/net_world.hpp"
#include "testkit/net/netsim.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace log_test {
namespace {

namespace sv = kovo_net::netplay::server;
using kovo_net::netplay::Address;
using namespace kovo_server::log;
using namespace std::chrono_literals;

// These tests check the text of a log line and the ration that decides which lines get out. The
// text tests compare whole strings from line, prefix and describe. The ration tests give
// Rationed::admit an event and a time of their own choosing, so minutes pass without waiting;
// admit answers whether the line may be written, and summary counts those held back since it was
// last read. The last test draws its events from a server on a simulated network.
TEST(ServerLog, PrefixesTheElapsedTime) {
  EXPECT_EQ(line(0s, "x"), "[00:00:00] x");
  // Fractions of a second are cut off, not rounded: 187.999 s shows as 00:03:07.
  EXPECT_EQ(line(3min + 7s + 999ms, "x"), "[00:03:07] x");
  // Hours neither wrap at 24 nor stop at two digits.
  EXPECT_EQ(prefix(100h), "[100:00:00] ");
  EXPECT_EQ(prefix(25h + 59min + 59s), "[25:59:59] ");
}

TEST(ServerLog, DescribesEveryEvent) {
  const Address a = Address::v4({10, 0, 0, 7}, 5000);
  const Address v6 = *Address::parse("[::1]:7375");
  // Joined counts from 0 and its text from 1, so {0, 3} reads 1P 4P; an empty list leaves the line
  // ending in the space after "as". The largest tick, 2^64 - 1, would print as -1 if it were taken
  // as signed.
  const std::vector<std::pair<sv::ServerEvent, std::string>> cases{
      {sv::Created{"Pier"}, "match \"Pier\" created"},
      {sv::Joined{"Pier", a, {0, 3}}, "10.0.0.7:5000 joined \"Pier\" as 1P 4P"},
      {sv::Joined{"Pier", v6, {}}, "[::1]:7375 joined \"Pier\" as "},
      {sv::Left{"Pier", a, false}, "10.0.0.7:5000 left \"Pier\""},
      {sv::Left{"Pier", a, true}, "10.0.0.7:5000 timed out of \"Pier\""},
      {sv::Started{"Pier"}, "match \"Pier\" started"},
      {sv::Reconfigured{"Pier"}, "match \"Pier\" set up as its lobby picked it"},
      {sv::Resynced{"Pier", a, 18446744073709551615u, false},
       "10.0.0.7:5000 in \"Pier\" behind: sent the state at tick 18446744073709551615"},
      {sv::Resynced{"Pier", a, 12, true}, "10.0.0.7:5000 in \"Pier\" drifted: sent the state at tick 12"},
      {sv::Closed{"Pier"}, "match \"Pier\" closed"},
      {sv::Faulted{"Pier", "referee panicked"}, "match \"Pier\" stopped after a fault: referee panicked"},
      {sv::Refused{"Pier", a, {"one", "two"}}, "10.0.0.7:5000 refused for \"Pier\": one; two"},
      {sv::Expelled{"Pier", a, 993},
       "10.0.0.7:5000 dropped from \"Pier\": it changed the lobby 993 times past 10 a second"},
  };
  for (const auto& [event, text] : cases) EXPECT_EQ(describe(event), text);
}

TEST(ServerLog, MatchNamesCannotBreakOrReorderALine) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"a\nb\tc\r", "\"a\\nb\\tc\\r\""},
      {std::string("a\0b", 3), "\"a\\u{0}b\""},
      {"a\x1b[2J", "\"a\\u{1b}[2J\""},
      {"x\u2028y\u2029", "\"x\\u{2028}y\\u{2029}\""},
      {"\u202Eevil\u2066\u200F\u061C", "\"\\u{202e}evil\\u{2066}\\u{200f}\\u{61c}\""},
      {"Überplatz", "\"Überplatz\""},
  };
  for (const auto& [name, quoted] : cases)
    EXPECT_EQ(describe(sv::Created{name}), "match " + quoted + " created");
}

// Lines of one kind from one address (or naming one match), or from a block of them, at any
// rate: at most one a key a minute and 60 a minute in all, the rest counted in the summary, and
// the table of keys never past two minutes' lines.
TEST(RationedLines, OneOfAKindAnAddressOrMatchAMinuteAndSixtyAMinuteInAll) {
  // Spreads the low 24 bits of n over the last three octets, so different n below 2^24 give
  // different addresses: 99999 is 0x01869F and gives 10.1.134.159.
  const auto address = [](std::uint32_t n) {
    return Address::v4({10, static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                        static_cast<std::uint8_t>(n)},
                       9);
  };
  const auto refused = [&](std::uint32_t n) {
    return sv::ServerEvent{sv::Refused{"Pier", address(n), {"its disc"}}};
  };
  const auto joined = [&](std::uint32_t n) { return sv::ServerEvent{sv::Joined{"Pier", address(n), {0}}}; };
  const auto created = [](std::uint32_t n) { return sv::ServerEvent{sv::Created{"M" + std::to_string(n)}}; };
  struct Case {
    const char* what;
    std::function<sv::ServerEvent(std::uint32_t)> event;
    std::size_t keys;  // taking turns, one event each every `every`
    // The gap between one event and the next, whatever the key. 1000ms / 30 is 33 whole
    // milliseconds, so each of 30 addresses comes round every 990 ms.
    std::chrono::milliseconds every;
    std::chrono::seconds span;
    std::size_t lines;
  };
  // A span of 150 s touches three minutes. With few keys the ration per key decides: 30 addresses
  // get 30 lines in each, 90 in all. With 100,000 keys at 1 ms, a key returns after 100 s, past
  // its own minute, so the total of 60 a minute decides: 180.
  const Case cases[] = {
      {"one address refused ten times a second", refused, 1, 100ms, 150s, 3},  // at 0, 60 and 120 s
      {"a block of addresses refused", refused, 100000, 1ms, 150s, 180},       // 60 a minute
      {"a few addresses joining once a second", joined, 30, 1000ms / 30, 150s, 90},
      {"a block of matches made", created, 100000, 1ms, 150s, 180},
      {"one match made ten times a second", created, 1, 100ms, 150s, 3},
  };
  // The count a summary gives.
  const auto held_in = [](Rationed& r) -> std::uint64_t {
    const auto text = r.summary();
    if (!text) return 0;
    EXPECT_TRUE(text->starts_with("held back ")) << *text;
    // "held back " is ten characters long, so the number starts at index 10, and stoull stops at
    // the space after it.
    return std::stoull(text->substr(10));
  };
  for (const Case& c : cases) {
    Rationed r;
    std::size_t lines = 0;
    std::size_t events = 0;
    std::size_t most = 0;
    std::uint64_t held = 0;
    for (std::chrono::nanoseconds t{0}; t < c.span; t += c.every, ++events) {
      lines += r.admit(c.event(static_cast<std::uint32_t>(events % c.keys)), t);
      most = std::max(most, r.keys());
      // Reading a summary resets its count, so the readings are added up. The 33 ms steps meet a
      // whole minute at t = 0 alone; the read after the loop collects the rest.
      if (t % std::chrono::nanoseconds(60s) == std::chrono::nanoseconds(0)) held += held_in(r);
    }
    held += held_in(r);
    EXPECT_EQ(lines, c.lines) << c.what;
    // An event is either let through or counted as held: one address at 100 ms gives 1500 events,
    // 3 lines and 1497 held.
    EXPECT_EQ(lines + held, events) << c.what;
    EXPECT_LE(most, 2 * Rationed::kPerMinute) << c.what;
  }
}

TEST(RationedLines, EachKindIsRationedForItsAddressOrItsMatchApart) {
  const Address a = Address::v4({10, 0, 0, 7}, 5000);
  const Address b = Address::v4({10, 0, 0, 8}, 5000);
  Rationed r;
  EXPECT_TRUE(r.admit(sv::Left{"Pier", a, true}, 0s));
  EXPECT_FALSE(r.admit(sv::Left{"Pier", a, true}, 10s));
  // Left is rationed by address, so neither another match nor leaving instead of timing out earns
  // a second line.
  EXPECT_FALSE(r.admit(sv::Left{"Quay", a, false}, 11s));  // a line of the same kind
  EXPECT_TRUE(r.admit(sv::Left{"Pier", b, false}, 12s));
  EXPECT_TRUE(r.admit(sv::Expelled{"Pier", a, 5}, 20s));
  EXPECT_FALSE(r.admit(sv::Expelled{"Pier", a, 5}, 21s));
  EXPECT_TRUE(r.admit(sv::Refused{"Pier", a, {}}, 59s));
  // The first of each kind passes and the other 99 are held. These calls give 30 s after one at 59
  // s, so admit must also cope with a time earlier than the last.
  for (int k = 0; k < 100; ++k) {
    EXPECT_EQ(r.admit(sv::Joined{"Pier", a, {0}}, 30s), k == 0);
    EXPECT_EQ(r.admit(sv::Resynced{"Pier", a, 9, true}, 30s), k == 0);
    EXPECT_EQ(r.admit(sv::Created{"Pier"}, 30s), k == 0);
    EXPECT_EQ(r.admit(sv::Closed{"Pier"}, 30s), k == 0);
  }
  EXPECT_TRUE(r.admit(sv::Created{"Quay"}, 30s));
  EXPECT_TRUE(r.admit(sv::Started{"Pier"}, 30s));
  EXPECT_TRUE(r.admit(sv::Reconfigured{"Pier"}, 30s));
  EXPECT_TRUE(r.admit(sv::Faulted{"Pier", "referee panicked"}, 30s));
  // Four kinds held 99 times make 396, and the lines held at 10, 11 and 21 s make 399.
  EXPECT_EQ(r.summary(),
            "held back 399 lines (one of a kind an address or a match a minute, 60 a minute in all)");
  EXPECT_EQ(r.summary(), std::nullopt);
  EXPECT_TRUE(r.admit(sv::Expelled{"Pier", a, 5}, 81s));
  // Joined last passed at 30 s: 59 s later is too soon, and exactly 60 s later is enough.
  EXPECT_FALSE(r.admit(sv::Joined{"Pier", a, {0}}, 89s));
  EXPECT_TRUE(r.admit(sv::Joined{"Pier", a, {0}}, 90s));
}

// A server on the test network met with what a few senders can do over and over: a player who
// joins and leaves a match five times a second, another who creates a match and leaves it every
// 200 ms, and a block of 3,000 addresses refused for another disc. The events the loops draw go
// through the log's ration: each minute at most 60 lines (about 14 KB), one of a kind an address
// or a match, where every event's line would take twenty times as much.
TEST(RationedLines, JoinLeaveAndCreatingLoopsOnTheTestNetworkDrawSixtyLinesAMinute) {
  namespace np = kovo_net::netplay;
  kovo_testkit::netsim::Network net(0x10C);
  const Address at = Address::loopback_v4(7375);
  auto disc = std::make_shared<kovo_testkit::TinyDisc>();
  sv::ServerConfig config;
  config.secret = sv::Secret{};
  sv::Server server(net.endpoint(at), std::move(config), disc);
  std::map<Address, std::unique_ptr<np::transport::Transport>> ends;
  std::uint16_t counter = 0;
  const auto send = [&](const Address& from, const np::protocol::Message& m) {
    auto& end = ends[from];
    if (!end) end = net.endpoint(from);
    const std::uint16_t port = from.port();
    // The token comes from the sender's port, so the three loopback players differ, while the
    // block of addresses, all on port 9, shares one.
    const np::protocol::Token token{1, 2, static_cast<std::uint8_t>(port),
                                    static_cast<std::uint8_t>(port >> 8)};
    const auto ds = np::protocol::datagrams(m, ++counter, token);
    ASSERT_TRUE(ds);
    for (const auto& d : *ds) end->send(at, d);
  };
  const auto join = [&](const Address& from, std::string name, std::optional<np::protocol::MatchSetup> create,
                        const np::Fingerprint& fp) {
    // The cookie is asked of the server directly, for this address at this moment, so a join needs
    // no earlier exchange to obtain one.
    send(from, np::protocol::Message{np::protocol::Join{std::move(name),
                                                        {{"p", std::nullopt}},
                                                        std::move(create),
                                                        fp,
                                                        server.cookie_for(from, net.now())}});
  };
  const Address host = Address::loopback_v4(40000);
  const Address looper = Address::loopback_v4(40001);
  const Address creator = Address::loopback_v4(40002);
  join(host, "Pier", kovo_testkit::tiny_setup(1), disc->fingerprint());
  np::Fingerprint foreign{};
  foreign.fill(0xF0);

  Rationed rationed;
  std::size_t events = 0;
  std::size_t longest = 0;
  std::size_t unrationed = 0;                 // the bytes every event's line would take
  std::map<std::int64_t, std::size_t> lines;  // per minute
  std::map<std::int64_t, std::size_t> bytes;
  for (std::uint64_t ms = 0; ms < 180'000; ms += 5) {
    if (ms % 100 == 0) send(host, np::protocol::Message{np::protocol::Ping{1}});
    // In each 200 ms the looper joins at 0 and leaves at 100, and the creator joins at 50 and
    // leaves at 150. The creator's match is named after the time (M50, M250), so each creation is
    // a new key.
    if (ms % 200 == 0) join(looper, "Pier", std::nullopt, disc->fingerprint());
    if (ms % 200 == 100) send(looper, np::protocol::Message{np::protocol::Leave{}});
    if (ms % 200 == 50)
      join(creator, fmt::format("M{}", ms), kovo_testkit::tiny_setup(ms), disc->fingerprint());
    if (ms % 200 == 150) send(creator, np::protocol::Message{np::protocol::Leave{}});
    if (ms % 20 == 0) {
      // One refusal every 20 ms makes 3,000 a minute, so an address comes back 60 s after its last
      // turn and the total ration is what limits these lines.
      const auto n = static_cast<std::uint32_t>(ms / 20 % 3000);
      join(Address::v4({10, 9, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)}, 9), "Pier",
           std::nullopt, foreign);
    }
    net.advance(5ms);
    for (const auto& e : server.update(net.now())) {
      ++events;
      const std::size_t size = line(net.now(), describe(e)).size() + 1;
      longest = std::max(longest, size);
      // Added before admit is asked, so held lines count here too; the size includes the newline.
      unrationed += size;
      if (!rationed.admit(e, net.now())) continue;
      const auto minute = std::chrono::duration_cast<std::chrono::minutes>(net.now()).count();
      ++lines[minute];
      bytes[minute] += size;
    }
    for (auto& [addr, end] : ends) {
      while (end->recv()) {
      }
    }
  }
  EXPECT_GE(events, 3 * 3000u);
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& [minute, n] : lines) {
    EXPECT_LE(n, Rationed::kPerMinute) << "minute " << minute;
    EXPECT_LE(bytes[minute], Rationed::kPerMinute * longest) << "minute " << minute;
    // A third of the total is the average minute. The 3,000 refusals a minute are already 50 times
    // 60 lines, which leaves room for the factor of 20.
    EXPECT_LE(bytes[minute] * 20, unrationed / 3) << "minute " << minute;
  }
  EXPECT_TRUE(rationed.summary());
}

}  // namespace
}  // namespace log_test

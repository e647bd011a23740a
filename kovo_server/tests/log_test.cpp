// The server's log lines: the time prefix and the text of every event.
#include "kovo_server/log.hpp"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace log_test {
namespace {

namespace sv = kovo_net::netplay::server;
using kovo_net::netplay::Address;
using namespace kovo_server::log;
using namespace std::chrono_literals;

TEST(ServerLog, PrefixesTheElapsedTime) {
  EXPECT_EQ(line(0s, "x"), "[00:00:00] x");
  EXPECT_EQ(line(3min + 7s + 999ms, "x"), "[00:03:07] x");
  EXPECT_EQ(prefix(100h), "[100:00:00] ");
  EXPECT_EQ(prefix(25h + 59min + 59s), "[25:59:59] ");
}

TEST(ServerLog, DescribesEveryEvent) {
  const Address a = Address::v4({10, 0, 0, 7}, 5000);
  const Address v6 = *Address::parse("[::1]:7375");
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

// Refusals, time-outs and expulsions from one address, or from a block of them, at any rate: at
// most one line an address a minute and 60 a minute in all, the rest counted in the summary, and
// the table of addresses never past two minutes' lines.
TEST(RationedLines, OneAnAddressAMinuteAndSixtyAMinuteInAll) {
  const Address a = Address::v4({10, 0, 0, 7}, 5000);
  const auto refused = [](const Address& at) {
    return sv::ServerEvent{sv::Refused{"Pier", at, {"its disc"}}};
  };
  struct Case {
    const char* what;
    std::size_t addresses;  // taking turns, one event each every `every`
    std::chrono::milliseconds every;
    std::chrono::seconds span;
    std::size_t lines;
  };
  const Case cases[] = {
      {"one address ten times a second", 1, 100ms, 150s, 3},  // at 0, 60 and 120 s
      {"a block of addresses", 100000, 1ms, 150s, 180},       // 60 a minute
      {"a few addresses once a second", 30, 1000ms / 30, 150s, 90},
  };
  // The count a summary gives.
  const auto held_in = [](Rationed& r) -> std::uint64_t {
    const auto text = r.summary();
    if (!text) return 0;
    EXPECT_TRUE(text->starts_with("held back ")) << *text;
    return std::stoull(text->substr(10));
  };
  for (const Case& c : cases) {
    Rationed r;
    std::size_t lines = 0;
    std::size_t events = 0;
    std::size_t most = 0;
    std::uint64_t held = 0;
    for (std::chrono::nanoseconds t{0}; t < c.span; t += c.every, ++events) {
      const auto n = static_cast<std::uint32_t>(events % c.addresses);
      const Address at = c.addresses == 1
                             ? a
                             : Address::v4({10, static_cast<std::uint8_t>(n >> 16),
                                            static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)},
                                           9);
      lines += r.admit(refused(at), t);
      most = std::max(most, r.addresses());
      if (t % std::chrono::nanoseconds(60s) == std::chrono::nanoseconds(0)) held += held_in(r);
    }
    held += held_in(r);
    EXPECT_EQ(lines, c.lines) << c.what;
    EXPECT_EQ(lines + held, events) << c.what;
    EXPECT_LE(most, 2 * Rationed::kPerMinute) << c.what;
  }
}

TEST(RationedLines, TimeOutsAndExpulsionsAreRationedAndOtherLinesAreNot) {
  const Address a = Address::v4({10, 0, 0, 7}, 5000);
  Rationed r;
  EXPECT_TRUE(r.admit(sv::Left{"Pier", a, true}, 0s));
  EXPECT_FALSE(r.admit(sv::Left{"Pier", a, true}, 10s));
  EXPECT_FALSE(r.admit(sv::Expelled{"Pier", a, 5}, 20s));
  EXPECT_FALSE(r.admit(sv::Refused{"Pier", a, {}}, 59s));
  for (int k = 0; k < 100; ++k) {
    EXPECT_TRUE(r.admit(sv::Left{"Pier", a, false}, 30s));
    EXPECT_TRUE(r.admit(sv::Joined{"Pier", a, {0}}, 30s));
  }
  EXPECT_EQ(r.summary(),
            "held back 3 refusal, time-out and expulsion lines (one an address a minute, 60 a minute "
            "in all)");
  EXPECT_EQ(r.summary(), std::nullopt);
  EXPECT_TRUE(r.admit(sv::Expelled{"Pier", a, 5}, 60s));
}

}  // namespace
}  // namespace log_test

// The server's log lines: the time prefix and the text of every event.
#include "kovo_server/log.hpp"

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

}  // namespace
}  // namespace log_test

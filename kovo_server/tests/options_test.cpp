// The server's command line: every option, the first problem's message, help and the usage.
#include "kovo_server/command/options.hpp"

#include <gtest/gtest.h>

namespace options_test {
namespace {

using namespace kovo_server::options;

// Command lines go through parse without starting a program, and the whole result is compared: an
// Options, a Help or a Problem with its message. The tests cover which of several problems is
// reported, how repeated options combine, and the shape of the usage text. This helper lets a test
// write its arguments as a plain braced list.
Parsed run(std::initializer_list<std::string_view> args) {
  const std::vector<std::string_view> v(args);
  return parse(v);
}

TEST(ServerOptions, FirstProblemEndsTheParse) {
  struct Case {
    std::vector<std::string_view> args;
    Parsed result;
  };
  // Arguments are taken from left to right, and the first Help or Problem settles the result.
  // 65536 reads as a number but does not fit a port, hence "bad port", while twenty nines overflow
  // and count as no number. A retired option still needs its value before it is reported as gone:
  // --seed alone gets "needs a value".
  const std::vector<Case> cases{
      {{"--nope", "--help"}, Problem{"unknown option --nope"}},
      {{"--port", "7000", "--help"}, Help{}},
      {{"--port", "x", "--help"}, Problem{"--port: not a number"}},
      {{"-h", "--nope"}, Help{}},
      {{"--port", "-1"}, Problem{"--port: not a number"}},
      {{"--port", ""}, Problem{"--port: not a number"}},
      {{"--port", "7375x"}, Problem{"--port: not a number"}},
      {{"--port", "++7375"}, Problem{"--port: not a number"}},
      {{"--port", "65536"}, Problem{"bad port"}},
      {{"--port", "99999999999999999999"}, Problem{"--port: not a number"}},
      {{"--max-matches", "ten"}, Problem{"--max-matches: not a number"}},
      {{"--seed"}, Problem{"--seed needs a value"}},
      {{"--nope"}, Problem{"unknown option --nope"}},
      {{"stray"}, Problem{"stray is not an option: the disc image goes after --vexo2"}},
      {{"game.iso", "--vexo2", "game.iso"},
       Problem{"game.iso is not an option: the disc image goes after --vexo2"}},
      {{"--seed", "5"}, Problem{"--seed is gone: a match takes the rules of the game that makes it"}},
      {{"--difficulty", "3"},
       Problem{"--difficulty is gone: a match takes the rules of the game that makes it"}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.args), c.result) << c.args.front() << " " << c.args.size();
}

TEST(ServerOptions, ValuesAccumulateOrReplace) {
  Options want;
  want.vexo2 = "b.iso";
  want.port = 7375;
  want.bind = "127.0.0.1";
  want.max_matches = 0;
  want.roster_dbs = {"one", "--two"};
  want.trust_roster_mods = true;
  // The second --vexo2 replaces the first, while each --roster-db is appended in order. The word
  // after --roster-db is its value even when it starts with dashes, as "--two" does.
  EXPECT_EQ(run({"--vexo2", "a.iso", "--trust-roster-mods", "--vexo2", "b.iso", "--port", "+7375", "--bind",
                 "127.0.0.1", "--roster-db", "one", "--max-matches", "0", "--roster-db", "--two"}),
            Parsed{want});
  EXPECT_EQ(run({}), Parsed{Options{}});
  const auto p = run({"--port", "0", "--max-matches", "18446744073709551615"});
  // Asserted, because std::get on another alternative would throw.
  ASSERT_TRUE(std::holds_alternative<Options>(p));
  EXPECT_EQ(std::get<Options>(p).port, 0);
  EXPECT_EQ(std::get<Options>(p).max_matches, 18446744073709551615u);
  // The flag never takes the next argument as its value.
  const auto t = run({"--trust-roster-mods", "--vexo2", "x.iso"});
  ASSERT_TRUE(std::holds_alternative<Options>(t));
  EXPECT_EQ(std::get<Options>(t).vexo2, "x.iso");
}

TEST(ServerOptions, UsageIsThirteenLines) {
  const std::string_view u = usage();
  // Newlines are counted, so the last line must end in one too.
  EXPECT_EQ(std::count(u.begin(), u.end(), '\n'), 13);
  EXPECT_TRUE(u.starts_with("usage: kovo-server --vexo2 ISO [options]\n"));
  EXPECT_TRUE(
      u.ends_with("  --trust-roster-mods accept rosters built on mods this server lacks\n  --help\n"));
  EXPECT_EQ(std::count(missing_disc().begin(), missing_disc().end(), '\n'), 4);
}

}  // namespace
}  // namespace options_test

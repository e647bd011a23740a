/*
 * Feeds argument lists to parse_args and key scripts to parse_keys, and compares either the
 * options they yield or the exact text of the refusal. Two small helpers unwrap the result, one
 * for the error text and one for the options, and most tests go through them. Refusals with one
 * fixed message sit in a parameterised table; the tests after it cover defaults, the order in
 * which options act, number forms and online play. The parser also writes one process-wide flag,
 * which the test for it resets.
 */
#include "kovo_game/shell/args.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace args_test {
namespace {

using kovo_game::GameArgs;
using kovo_game::parse_args;
using Args = std::vector<std::string>;

// Returns the error text, or "(parsed)" for a list that was accepted, so a wrong acceptance shows
// up as a readable mismatch instead of a read of an error that is not there.
std::string refusal(const Args& args) {
  auto r = parse_args(args);
  return r ? std::string("(parsed)") : r.error();
}

GameArgs parsed(const Args& args) {
  auto r = parse_args(args);
  // The streamed error is evaluated only when the check fails, so r.error() is not touched on
  // success. EXPECT does not stop the test: after a failure the caller goes on with a default
  // GameArgs, and its own checks may fail as well.
  EXPECT_TRUE(r) << r.error();
  return r ? *r : GameArgs{};
}

// One row of the refusal table. The message is compared as a whole, so the wording and spacing of
// an error are part of what is fixed here.
struct Refused {
  Args args;
  std::string message;
};

class ParseArgsRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(ParseArgsRefuses, WithTheMessage) { EXPECT_EQ(refusal(GetParam().args), GetParam().message); }

// Rows that test a bad value of an online option add --host or --join, so the role rule cannot be
// what refuses them; the rows near the end do the reverse, with a good value such as --port 7000
// and no role. The limits are one past the type: 65536 for a 16-bit port, 4294967296 for a 32-bit
// seed. Values are quoted untrimmed, which is why " 2" gives two blanks after "not".
INSTANTIATE_TEST_SUITE_P(
    Messages, ParseArgsRefuses,
    ::testing::Values(
        Refused{{"--iso"}, "--iso needs a value"}, Refused{{"--players"}, "--players needs a value"},
        Refused{{"--teams", "Gulls"}, "--teams takes two names: home,away"},
        Refused{{"--mode", "x"}, "--mode: no mode called x"},
        Refused{{"--mode", "No-Brevantos!"}, "--mode: no mode called No-Brevantos!"},
        Refused{{"--difficulty", "Brutal"}, "--difficulty: Brutal is not easy, medium or hard"},
        Refused{{"--widescreen", "tall"}, "--widescreen: tall is not off, on or wide"},
        Refused{{"--host", "--side", "north"}, "--side: north is not home, away or any"},
        Refused{{"--join", "h", "--players", "3"}, "--players: 2 or 6, not 3"},
        Refused{{"--join", "h", "--players", " 2"}, "--players: 2 or 6, not  2"},
        Refused{{"--level2-at", "1.5"}, "--level2-at: 1.5 is not x,z (court units)"},
        Refused{{"--level2-at", "1.5,z"}, "--level2-at: 1.5,z is not x,z (court units)"},
        Refused{{"--level2-script", "-1"}, "--level2-script: -1 is not a script"},
        Refused{{"--seed", "12a"}, "--seed: invalid digit found in string"},
        Refused{{"--seed", ""}, "--seed: cannot parse integer from empty string"},
        Refused{{"--seed", "-1"}, "--seed: invalid digit found in string"},
        Refused{{"--seed", "4294967296"}, "--seed: number too large to fit in target type"},
        Refused{{"--host", "--port", "65536"}, "--port: number too large to fit in target type"},
        Refused{{"--count", " 3"}, "--count: invalid digit found in string"},
        Refused{{"--at-transition", "+"}, "--at-transition: invalid digit found in string"},
        Refused{{"--play-to", "1e3"}, "--play-to: invalid digit found in string"},
        Refused{{"--at", "ten"}, "--at: invalid float literal"},
        Refused{{"--every", ""}, "--every: cannot parse float from empty string"},
        Refused{{"--shot-clock", "1e"}, "--shot-clock: invalid float literal"},
        Refused{{"--demo-delay", "."}, "--demo-delay: invalid float literal"},
        Refused{{"--speed", "-1"}, "--speed: -1 is not a speed (a finite number, 0 or more)"},
        Refused{{"--speed", "NaN"}, "--speed: NaN is not a speed (a finite number, 0 or more)"},
        Refused{{"--speed", "inf"}, "--speed: inf is not a speed (a finite number, 0 or more)"},
        Refused{{"--keys", "1:f1"}, "--keys: unknown key \"f1\""},
        Refused{{"--port", "7000"}, "--match, --name, --side, --ready and --bot go with --host or --join"},
        Refused{{"--players", "2"}, "--match, --name, --side, --ready and --bot go with --host or --join"},
        Refused{{"--name", "Tam", "--ready"},
                "--match, --name, --side, --ready and --bot go with --host or --join"},
        Refused{{"--local"}, "--local goes with --host"},
        Refused{{"--join", "a:1", "--local"}, "--local goes with --host"}));

// Help travels through the error channel like a refusal, but as the bare usage text; an unknown
// argument puts its own line in front. Help also wins after valid options have been read. The
// joined form --iso=a.iso is not split at the equals sign, so the whole word counts as unknown.
TEST(ParseArgs, HelpAndUnknownArgumentsShowTheUsageText) {
  EXPECT_EQ(refusal({"--help"}), kovo_game::usage());
  EXPECT_EQ(refusal({"--iso", "a.iso", "-h"}), kovo_game::usage());
  EXPECT_EQ(refusal({"-x"}), "unknown argument -x\n" + kovo_game::usage());
  EXPECT_EQ(refusal({"--iso=a.iso"}), "unknown argument --iso=a.iso\n" + kovo_game::usage());
  EXPECT_TRUE(kovo_game::usage().starts_with(
      "usage: kovo-game [--iso <path>] [--court <ID>] [--teams <home>,<away>] [--seed <n>]\n"));
  // Help starts in column 17, continuation lines under it.
  EXPECT_NE(kovo_game::usage().find("\n  --iso         the console game's disc image"), std::string::npos);
  // --import-save is 13 characters long, so after the indent of two a single blank is all that
  // remains before column 17. A longer option name would not fit this layout.
  EXPECT_NE(kovo_game::usage().find("\n  --import-save a console save"), std::string::npos);
  // The mode keywords are the ones --mode takes: "no" for No Brevantos.
  EXPECT_NE(kovo_game::usage().find("dunks (Dunks Only), no\n                (No Brevantos)"),
            std::string::npos);
}

// An option with a value consumes the next argument whatever it looks like. Here --quick becomes
// the save path, and the quick flag therefore stays off.
TEST(ParseArgs, TakesAValueAsItStandsEvenWithAHyphen) {
  const GameArgs a = parsed({"--iso", "-odd.iso", "--save", "--quick"});
  EXPECT_EQ(a.iso, "-odd.iso");
  EXPECT_EQ(a.save, "--quick");
  EXPECT_FALSE(a.quick);
}

TEST(ParseArgs, DefaultsMatchAPlainStart) {
  const GameArgs a = parsed({});
  EXPECT_EQ(a.iso, std::nullopt);
  // Only the last path component is compared, so the check holds wherever the save folder lies.
  EXPECT_EQ(a.save.filename(), "kovo_save.dat");
  EXPECT_FALSE(a.quick);
  EXPECT_EQ(a.intro, kovo_game::Intro::NotGiven);
  EXPECT_EQ(a.court, std::nullopt);
  EXPECT_EQ(a.teams, std::nullopt);
  // The comparison with default_rules() alone would still pass if those defaults changed, so the
  // three checks after it fix the actual numbers.
  EXPECT_EQ(a.rules, kovo_game::default_rules());
  EXPECT_EQ(a.rules.shot_clock_on, 1u);
  EXPECT_EQ(a.rules.shot_clock_seconds, 24.0f);
  EXPECT_EQ(a.rules.target, 21);
  EXPECT_EQ(a.speed, 1.0f);
  EXPECT_EQ(a.at, 10.0f);
  EXPECT_EQ(a.count, 1u);
  EXPECT_FALSE(a.online.has_value());
}

// Each of these options implies quick by itself, and --menu takes that back.
TEST(ParseArgs, MatchOptionsPickAMatchUnlessMenuSaysOtherwise) {
  for (const Args& args : std::vector<Args>{{"--court", "x"},
                                            {"--teams", "a,b"},
                                            {"--level2-at", "0,0"},
                                            {"--demo"},
                                            {"--screenshot", "s.png"},
                                            {"--quick"}}) {
    EXPECT_TRUE(parsed(args).quick) << args[0];
    Args with_menu = args;
    // --menu goes in front on purpose: if the later option simply won, the match option after it
    // would turn quick on again and the check would fail.
    with_menu.insert(with_menu.begin(), "--menu");
    EXPECT_FALSE(parsed(with_menu).quick) << args[0];
  }
}

// Bytes above 0x7F must pass through unchanged, since changing one byte of a multi-byte UTF-8
// character would damage it. The ASCII letters on both sides of the pair are raised.
TEST(ParseArgs, CourtsAreUpperCasedInAsciiOnly) {
  const GameArgs a = parsed({"--court", "pier\xC3\xA9z1"});
  EXPECT_EQ(a.court, "PIER\xC3\xA9Z1");
}

// Only the first comma separates, so the away name keeps its own: "Summit,Owls". The three
// non-ASCII bytes at the end are trimmed too, so trimming goes beyond ASCII blanks.
TEST(ParseArgs, TeamsAndLevel2AtSplitAtTheFirstCommaAndTrim) {
  GameArgs a = parsed({"--teams", "  Harbor Gulls , Summit,Owls\xE3\x80\x80"});
  EXPECT_EQ(a.teams, (std::pair<std::string, std::string>{"Harbor Gulls", "Summit,Owls"}));
  // A lone comma is enough to be accepted, while a value without a comma is refused in the table
  // above.
  a = parsed({"--teams", ","});
  EXPECT_EQ(a.teams, (std::pair<std::string, std::string>{"", ""}));
  // Both halves are trimmed before they are read as numbers, unlike the value of --count, where a
  // leading blank is refused.
  a = parsed({"--level2-at", " -12.5 , +3 "});
  EXPECT_EQ(a.level2_at, (std::array<float, 2>{-12.5f, 3.0f}));
}

TEST(ParseArgs, ModesReplaceTheWinConditionAndKeepClockAndDifficulty) {
  // These spellings differ in case, in separators and in how much of the name they give, and all
  // of them select game_mode 2.
  for (const char* v : {"Old School", "old-school", "OLD", "o", "old_school_scoring"}) {
    EXPECT_EQ(parsed({"--mode", v}).rules.game_mode, 2) << v;
  }
  // Options act in the order given. The clock and the difficulty set before --mode survive it, but
  // unlimited turbo does not.
  GameArgs a = parsed({"--shot-clock", "12", "--difficulty", "HARD", "--unlimited-turbo", "--mode", "back"});
  EXPECT_EQ(a.rules.game_flags, (std::array<std::uint8_t, 4>{0, 0, 0, 1}));
  EXPECT_EQ(a.rules.shot_clock_seconds, 12.0f);
  EXPECT_EQ(a.rules.difficulty, kovo_sim::rules::Difficulty::Hard);
  EXPECT_TRUE(a.difficulty_given);
  EXPECT_EQ(a.rules.setup_word & 0xFF, 0u);  // a mode clears unlimited turbo
  // With the turbo option after the mode, the low byte of setup_word stays 1.
  a = parsed({"--mode", "no brevantos", "--unlimited-turbo"});
  EXPECT_EQ(a.rules.game_flags, (std::array<std::uint8_t, 4>{0, 1, 1, 0}));
  EXPECT_EQ(a.rules.setup_word & 0xFF, 1u);
  EXPECT_EQ(parsed({"--mode", "dunks"}).rules.game_flags, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
  EXPECT_EQ(parsed({"--mode", "league"}).rules.game_mode, 1);
}

// A beginning that two mode names share takes the first of them in table order; the usage text's
// keywords name their own modes, so "no" is No Brevantos although Normal also begins with it.
TEST(ParseArgs, ModesByKeywordOrTheFirstNameInTableOrderThatBeginsWithTheValue) {
  // The expected values are those that tell modes apart: "n" and "no" agree in goal and game_mode
  // and differ only in the last flag.
  struct Case {
    const char* value;
    std::uint8_t goal;
    std::uint8_t game_mode;
    std::array<std::uint8_t, 4> flags;
  };
  // "nor" is longer than the keyword "no", so it is matched against the names and gives the same
  // flags as "n". "nob" finds No Brevantos across the blank in its name. "b" takes an earlier
  // table entry with goal 2, and "ba" is long enough to reach a different mode.
  for (const Case& c : std::vector<Case>{{"n", 0, 0, {0, 1, 1, 1}},
                                         {"", 0, 0, {0, 1, 1, 1}},
                                         {"no", 0, 0, {0, 1, 1, 0}},
                                         {"NO", 0, 0, {0, 1, 1, 0}},
                                         {"nor", 0, 0, {0, 1, 1, 1}},
                                         {"nob", 0, 0, {0, 1, 1, 0}},
                                         {"b", 2, 0, {0, 1, 1, 1}},
                                         {"ba", 0, 0, {0, 0, 0, 1}},
                                         {"t", 1, 0, {0, 1, 1, 1}},
                                         {"d", 0, 0, {1, 1, 1, 1}}}) {
    const GameArgs a = parsed({"--mode", c.value});
    EXPECT_EQ(a.rules.goal, c.goal) << c.value;
    EXPECT_EQ(a.rules.game_mode, c.game_mode) << c.value;
    EXPECT_EQ(a.rules.game_flags, c.flags) << c.value;
  }
}

// The numbers the command line does not range-check go through as given.
TEST(ParseArgs, TakesShotClocksTargetsAndPictureNamesWithoutRangeChecks) {
  // Only zero and "off" switch the clock off, so a negative time leaves it on.
  GameArgs a = parsed({"--shot-clock", "-5"});
  EXPECT_EQ(a.rules.shot_clock_on, 1u);
  EXPECT_EQ(a.rules.shot_clock_seconds, -5.0f);
  a = parsed({"--shot-clock", "inf"});
  EXPECT_EQ(a.rules.shot_clock_seconds, INFINITY);
  a = parsed({"--shot-clock", "nan"});
  EXPECT_EQ(a.rules.shot_clock_on, 1u);
  // NaN is unequal to itself, so this needs isnan rather than an equality check.
  EXPECT_TRUE(std::isnan(a.rules.shot_clock_seconds));
  EXPECT_EQ(parsed({"--play-to", "0"}).rules.target, 0);
  EXPECT_EQ(parsed({"--mode", "trick", "--play-to", "0"}).rules.target, 0);
  a = parsed({"--screenshot", "shot.jpg"});
  EXPECT_EQ(a.screenshot, "shot.jpg");
  EXPECT_TRUE(a.quick);
}

// --play-to writes to whichever field the current mode uses at the moment it is read. A --mode
// after it puts that mode's own target back, here 100000 in place of 11.
TEST(ParseArgs, PlayToSetsTheTargetOrTheLevelByTheModeBeforeIt) {
  EXPECT_EQ(parsed({"--play-to", "11", "--mode", "trick"}).rules.target, 100000);
  GameArgs a = parsed({"--mode", "trick", "--play-to", "11"});
  EXPECT_EQ(a.rules.goal, 1);
  EXPECT_EQ(a.rules.target, 11);
  // With goal 2 the number ends up in goal_detail, and not as given: 0 becomes 1 and 5 becomes 2.
  a = parsed({"--mode", "brevanto", "--play-to", "0"});
  EXPECT_EQ(a.rules.goal, 2);
  EXPECT_EQ(a.rules.goal_detail, 1);
  EXPECT_EQ(parsed({"--mode", "brevanto", "--play-to", "5"}).rules.goal_detail, 2);
  // The text is accepted up to the unsigned 32-bit maximum, but the stored target is capped at the
  // signed maximum, 2147483647, instead of wrapping to a negative number.
  EXPECT_EQ(parsed({"--play-to", "+4294967295"}).rules.target, 2147483647);
}

TEST(ParseArgs, ShotClockOffZeroOrSeconds) {
  // "0.0" shows that zero is recognised by its value and not by its spelling.
  for (const char* off : {"off", "OFF", "0", "0.0"}) {
    const GameArgs a = parsed({"--shot-clock", off});
    EXPECT_EQ(a.rules.shot_clock_on, 0u) << off;
    // The seconds are cleared as well and do not keep the default 24.
    EXPECT_EQ(a.rules.shot_clock_seconds, 0.0f) << off;
  }
  const GameArgs a = parsed({"--shot-clock", "30"});
  EXPECT_EQ(a.rules.shot_clock_on, 1u);
  EXPECT_EQ(a.rules.shot_clock_seconds, 30.0f);
}

TEST(ParseArgs, FloatsTakeTheDecimalFormsAndSpecials) {
  struct Case {
    std::string text;
    float value;
  };
  // Exponents out of range are not refused: 1e999 becomes infinity and 1e-999 becomes zero. The
  // comparison is exact, so "1.E-1" has to round to the same float as the literal 0.1f.
  for (const Case& c : std::vector<Case>{{"+2.5", 2.5f},
                                         {".5", 0.5f},
                                         {"3.", 3.0f},
                                         {"1e2", 100.0f},
                                         {"1.E-1", 0.1f},
                                         {"-0", -0.0f},
                                         {"1e999", INFINITY},
                                         {"1e-999", 0.0f},
                                         {"-Infinity", -INFINITY}}) {
    EXPECT_EQ(parsed({"--at", c.text}).at, c.value) << c.text;
  }
  EXPECT_TRUE(std::isnan(parsed({"--every", "nan"}).every.value()));
  // Zero is the lowest speed accepted; -1 is refused in the table.
  EXPECT_EQ(parsed({"--speed", "0"}).speed, 0.0f);
  // Compared with a double literal: a value that had passed through float would not equal 0.1
  // here.
  EXPECT_EQ(parsed({"--demo-delay", "0.1"}).demo_delay, 0.1);
}

TEST(ParseArgs, OnlineOptionsNeedARoleAndHostingDefaultsPortAndSide) {
  GameArgs a = parsed({"--host", "--side", "any"});
  // ASSERT ends the test here, before an empty optional could be dereferenced below.
  ASSERT_TRUE(a.online);
  EXPECT_EQ(a.online->host, 7375);
  EXPECT_EQ(a.online->side, 0);
  // --port may come before --host, because the two are put together independently of their order.
  a = parsed({"--port", "7000", "--host", "--side", "AWAY", "--players", "2"});
  EXPECT_EQ(a.online->host, 7000);
  EXPECT_EQ(a.online->side, 1);
  EXPECT_EQ(a.online->players, 2);
  // The later role option replaces the address of the earlier one, so --create wins with b:2.
  a = parsed({"--join", "a:1", "--create", "b:2", "--port", "9"});
  EXPECT_EQ(a.online->join, "b:2");
  EXPECT_TRUE(a.online->create);
  EXPECT_EQ(a.online->host, std::nullopt);  // --port without --host does nothing
  EXPECT_EQ(a.online->side, std::nullopt);
  EXPECT_EQ(a.online->match_name, "kovo");
  EXPECT_FALSE(a.online->local);
  EXPECT_TRUE(parsed({"--host", "--local"}).online->local);
}

// The name comes back as typed: nothing is appended to out/frame, and SHOT.PNG keeps its case.
TEST(ParseArgs, ScreenshotsArePngOrWithoutAnExtension) {
  EXPECT_EQ(parsed({"--screenshot", "out/frame"}).screenshot, "out/frame");
  EXPECT_EQ(parsed({"--screenshot", "SHOT.PNG"}).screenshot, "SHOT.PNG");
}

// This option sets a global instead of a GameArgs field. The flag is cleared first so that a true
// value can only come from this parse, and cleared again so that later tests in the same process
// do not inherit it.
TEST(ParseArgs, OriginalLoadTimesSetTheProcessFlag) {
  kovo_game::pace::ORIGINAL = false;
  parsed({"--original-load-times"});
  EXPECT_TRUE(kovo_game::pace::ORIGINAL);
  kovo_game::pace::ORIGINAL = false;
}

TEST(ParseKeys, ReadsTimesKeysAndHolds) {
  using engine::KeyCode;
  using kovo_game::ScriptedKey;
  auto keys = kovo_game::parse_keys("1:enter,1.5:down");
  ASSERT_TRUE(keys) << keys.error();
  EXPECT_EQ(*keys,
            (std::vector<ScriptedKey>{{1.0f, KeyCode::Enter, 0.0f}, {1.5f, KeyCode::ArrowDown, 0.0f}}));
  // The keys stay in the order written and are not sorted by time: 52 comes before 3 and 0. Blanks
  // around the time and the key are dropped and case is ignored, so " 2 : A " is KeyA at 2
  // seconds. The number after the star is the hold, 0 when left out.
  keys = kovo_game::parse_keys(" 2 : A ,52:k*0.2,3:esc,0:space,0:shift,9:Up,9:left,9:RIGHT");
  ASSERT_TRUE(keys) << keys.error();
  EXPECT_EQ(*keys, (std::vector<ScriptedKey>{{2.0f, KeyCode::KeyA, 0.0f},
                                             {52.0f, KeyCode::KeyK, 0.2f},
                                             {3.0f, KeyCode::Escape, 0.0f},
                                             {0.0f, KeyCode::Space, 0.0f},
                                             {0.0f, KeyCode::ShiftLeft, 0.0f},
                                             {9.0f, KeyCode::ArrowUp, 0.0f},
                                             {9.0f, KeyCode::ArrowLeft, 0.0f},
                                             {9.0f, KeyCode::ArrowRight, 0.0f}}));
}

TEST(ParseKeys, RefusesTheFirstBadPiece) {
  struct Case {
    std::string text, message;
  };
  // The key name is lower-cased before it is looked up, so "1:F1" is reported as "f1". Quotes
  // inside a name are escaped in the message. A trailing comma leaves one more piece behind it,
  // which is refused just like a gap in the middle.
  for (const Case& c : std::vector<Case>{
           {"f1", "--keys: \"f1\" is not seconds:key"},
           {"1:F1", "--keys: unknown key \"f1\""},
           {"1:enter,,2:up", "--keys: \"\" is not seconds:key"},
           {"1:enter,", "--keys: \"\" is not seconds:key"},
           {"x:enter", "--keys: invalid float literal"},
           {":enter", "--keys: cannot parse float from empty string"},
           {"1:k*", "--keys: cannot parse float from empty string"},
           {"1:k*a", "--keys: invalid float literal"},
           {"1:", "--keys: unknown key \"\""},
           {"1:\"q\"", "--keys: unknown key \"\\\"q\\\"\""},
       }) {
    auto keys = kovo_game::parse_keys(c.text);
    ASSERT_FALSE(keys) << c.text;
    EXPECT_EQ(keys.error(), c.message) << c.text;
  }
}

}  // namespace
}  // namespace args_test

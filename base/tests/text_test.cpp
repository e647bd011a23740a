/*
 * Checks the text helpers mainly through tables of inputs and expected outputs, with most rows
 * sitting at the edge of a range or on broken UTF-8. The lossy decoding table feeds one
 * parameterised test that runs each input through all three replacement rules, the string-building
 * variant and the validity check, so that these agree with one another. Many literals are split in
 * two where a letter follows a hexadecimal escape, because the escape would otherwise take in that
 * letter as a further digit.
 */
#include "base/text.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/latin1.hpp"

#include <gtest/gtest.h>

namespace text_test {
namespace {

using namespace std::string_view_literals;
using kovo_base::Utf8Lossy;

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(kovo_base::ascii_upper('a'), 'A');
  EXPECT_EQ(kovo_base::ascii_upper('z'), 'Z');
  // '{' follows 'z' and '@' precedes 'A', so these two catch a letter range that is one too wide.
  EXPECT_EQ(kovo_base::ascii_upper('{'), '{');
  EXPECT_EQ(kovo_base::ascii_lower('@'), '@');
  EXPECT_EQ(kovo_base::ascii_lower('Z'), 'z');
  // Bytes of UTF-8 sequences stay as they are: "é" is not "É".
  EXPECT_EQ(kovo_base::ascii_upper("/fe/xfonts_\xC3\xA9n.bin;1"sv), "/FE/XFONTS_\xC3\xA9N.BIN;1");
  EXPECT_EQ(kovo_base::ascii_lower("COURT.BIG \xC3\x89"sv), "court.big \xC3\x89");
  EXPECT_TRUE(kovo_base::equal_ignoring_ascii_case("Roster.ROS", "rOSTER.ros"));
  EXPECT_FALSE(kovo_base::equal_ignoring_ascii_case("roster.ros", "roster.ro"));
  // The second bytes, 0xA9 and 0x89, differ only in bit 0x20, just as ASCII cases do; folding by
  // that bit alone would wrongly call the texts equal. The same holds for '@' and '`' below.
  EXPECT_FALSE(kovo_base::equal_ignoring_ascii_case("\xC3\xA9", "\xC3\x89"));
  EXPECT_FALSE(kovo_base::equal_ignoring_ascii_case("@", "`"));  // one apart from 'A' and 'a'
}

TEST(Latin1Upper, CapitalisesTheLatin1LettersAndLeavesTheRest) {
  struct Case {
    std::string_view in, out;
  };
  // Most lower-case Latin-1 letters lie 0x20 above their capitals, but not all of these rows
  // follow that: ÷ would turn into ×, while ÿ and µ have capitals outside Latin-1 and ß becomes
  // two letters.
  const Case cases[] = {
      {"Bronx Bombers 3", "BRONX BOMBERS 3"},
      {"\xC3\xA0\xC3\xA9\xC3\xBE", "\xC3\x80\xC3\x89\xC3\x9E"},  // à é þ -> À É Þ
      {"\xC3\xB7", "\xC3\xB7"},                                  // ÷ stays
      {"Stra\xC3\x9F"
       "e",
       "STRASSE"},                                                       // ß -> SS
      {"\xC3\xBF", "\xC5\xB8"},                                          // ÿ -> Ÿ
      {"\xC2\xB5", "\xCE\x9C"},                                          // µ -> Μ
      {"\xC3\x80\xC2\xA0\xE2\x82\xAC", "\xC3\x80\xC2\xA0\xE2\x82\xAC"},  // capitals, NBSP, € stay
      {"\xC3\x9F\xC3\x9F", "SSSS"},
      {"a\xFF"
       "b\xC3",
       "A\xFF"
       "B\xC3"},  // bytes that are not UTF-8 stay
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kovo_base::latin1_upper(c.in), c.out) << kovo_base::debug_quote(c.in);
}

// One input with the scalars expected under each of the three rules. The inputs hold no NUL, since
// a view made from a bare literal stops there.
struct LossyCase {
  std::string_view name;
  std::string_view in;
  std::vector<char32_t> maximal;  // one U+FFFD per maximal invalid subsequence
  std::vector<char32_t> merged;   // one U+FFFD per bad lead with its continuations
  std::vector<char32_t> each;     // one U+FFFD per byte that begins no scalar
};

// The rules differ in how far they move after a bad byte. For E2 82 at the end, 82 still fits the
// lead E2, so maximal gives one U+FFFD and each_byte two. For ED A0 80, A0 is above the 9F allowed
// after ED, so maximal steps byte by byte and gives three, while merged swallows both
// continuations and gives one.
const LossyCase kLossy[] = {
    {"Valid",
     "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8F\x80",
     {'a', 0xE9, 0x20AC, 0x1F3C0},
     {'a', 0xE9, 0x20AC, 0x1F3C0},
     {'a', 0xE9, 0x20AC, 0x1F3C0}},
    {"Empty", "", {}, {}, {}},
    {"LoneContinuations", "\x80\x80", {0xFFFD, 0xFFFD}, {0xFFFD}, {0xFFFD, 0xFFFD}},
    {"BadLeadThenContinuation",
     "a\xFF\x80"
     "b",
     {'a', 0xFFFD, 0xFFFD, 'b'},
     {'a', 0xFFFD, 'b'},
     {'a', 0xFFFD, 0xFFFD, 'b'}},
    {"TruncatedAtEnd", "b\xE2\x82", {'b', 0xFFFD}, {'b', 0xFFFD}, {'b', 0xFFFD, 0xFFFD}},
    {"TruncatedBeforeAscii", "\xE2\x82z", {0xFFFD, 'z'}, {0xFFFD, 'z'}, {0xFFFD, 0xFFFD, 'z'}},
    {"Overlong",
     "\xC0\x80\xE0\x80\x80",
     {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
     {0xFFFD, 0xFFFD},
     {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
    {"Surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}, {0xFFFD}, {0xFFFD, 0xFFFD, 0xFFFD}},
    {"AboveLastScalar",
     "\xF4\x90\x80\x80",
     {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
     {0xFFFD},
     {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
    {"FourByteCutShort",
     "\xF0\x9F\x8F"
     "!",
     {0xFFFD, '!'},
     {0xFFFD, '!'},
     {0xFFFD, 0xFFFD, 0xFFFD, '!'}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LossyCase; failures then show the case name rather than a dump of the object.
void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.name; }

class Utf8DecodeLossy : public ::testing::TestWithParam<LossyCase> {};

TEST_P(Utf8DecodeLossy, ReplacesBadSequencesByRule) {
  const LossyCase& c = GetParam();
  EXPECT_EQ(kovo_base::utf8_decode_lossy(c.in), c.maximal);
  EXPECT_EQ(kovo_base::utf8_decode_lossy(c.in, Utf8Lossy::lead_and_continuations), c.merged);
  // utf8_lossy walks the bytes in its own loop rather than calling utf8_decode_lossy, so encoding
  // the expected scalars checks that the two agree. The merged list has no such check because
  // utf8_lossy doesn't offer that rule.
  std::string reencoded;
  for (char32_t cp : c.maximal) kovo_base::append_utf8(reencoded, cp);
  EXPECT_EQ(kovo_base::utf8_lossy(c.in), reencoded);
  EXPECT_EQ(kovo_base::utf8_decode_lossy(c.in, Utf8Lossy::each_byte), c.each);
  std::string each;
  for (char32_t cp : c.each) kovo_base::append_utf8(each, cp);
  EXPECT_EQ(kovo_base::utf8_lossy(c.in, Utf8Lossy::each_byte), each);
  // This equates validity with the absence of U+FFFD, which holds only while no input contains a
  // properly encoded U+FFFD (EF BF BD); such a row would be valid and still fail here.
  EXPECT_EQ(kovo_base::utf8_valid(c.in), std::count(c.maximal.begin(), c.maximal.end(), U'\uFFFD') == 0);
}

// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8DecodeLossy, ::testing::ValuesIn(kLossy),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnicodeWhiteSpace, KnowsTheWhiteSpaceScalars) {
  // Takes both ends of the ranges 09..0D and 2000..200A along with the single scalars; the refused
  // list below holds their outer neighbours, such as 08, 0E and 200B.
  for (std::uint32_t c : {0x09u, 0x0Du, 0x20u, 0x85u, 0xA0u, 0x1680u, 0x2000u, 0x200Au, 0x2028u, 0x2029u,
                          0x202Fu, 0x205Fu, 0x3000u}) {
    EXPECT_TRUE(kovo_base::is_unicode_white_space(c)) << c;
  }
  for (std::uint32_t c : {0x08u, 0x0Eu, 0x21u, 0x200Bu, 0xFEFFu, 0xFFFDu})
    EXPECT_FALSE(kovo_base::is_unicode_white_space(c)) << c;
}

TEST(Trim, DropsUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string_view in, out;
  };
  // The end is trimmed by stepping back over continuation bytes to a lead and decoding from there.
  // In the row with é, A9 leads back to C3, which decodes to a letter, so trimming stops; a cut E2
  // 80 decodes to nothing and stops it as well. An all-blank text is used up from the front.
  for (const Case& c : std::vector<Case>{
           {"  1600x900 \t", "1600x900"},
           {"\xE3\x80\x80Gulls\xC2\xA0", "Gulls"},  // ideographic and no-break spaces
           {"a b", "a b"},
           {" \n\r ", ""},
           {"", ""},
           {"\xFF ", "\xFF"},                   // a stray byte is text, never trimmed
           {" \xE2\x80", "\xE2\x80"},           // a cut sequence too
           {"x\xE2\x80\x8B", "x\xE2\x80\x8B"},  // zero-width space is not white space
           {"\xC3\xA9 ", "\xC3\xA9"},           // a letter ending in a continuation byte stays
           {"\x85x", "\x85x"},                  // a lone continuation byte is not U+0085
           {"\xC2\x85x\xC2\x85", "x"},          // U+0085 itself is
       }) {
    EXPECT_EQ(kovo_base::trim(c.in), c.out) << kovo_base::debug_quote(c.in);
  }
}

TEST(HexDigit, ReadsBothCasesAndRefusesTheRest) {
  EXPECT_EQ(kovo_base::hex_digit('0'), 0);
  EXPECT_EQ(kovo_base::hex_digit('9'), 9);
  EXPECT_EQ(kovo_base::hex_digit('a'), 10);
  EXPECT_EQ(kovo_base::hex_digit('F'), 15);
  // Includes the characters directly outside each digit range: '/' and ':', '@' and 'G', '`' and
  // 'g'.
  for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0'}) EXPECT_EQ(kovo_base::hex_digit(c), -1) << c;
}

TEST(ParseUnsigned, TakesOnePlusAndDigitsOnly) {
  EXPECT_EQ(kovo_base::parse_unsigned<std::uint32_t>("42"), 42u);
  EXPECT_EQ(kovo_base::parse_unsigned<std::uint32_t>("+42"), 42u);
  EXPECT_EQ(kovo_base::parse_unsigned<std::uint32_t>("ff", 16), 0xFFu);
  EXPECT_EQ(kovo_base::parse_unsigned<std::uint32_t>("4294967295"), 4294967295u);
  // One past the largest value must give nothing, neither wrapping to 0 nor stopping at the limit;
  // 256 does the same for eight bits.
  EXPECT_EQ(kovo_base::parse_unsigned<std::uint32_t>("4294967296"), std::nullopt);
  EXPECT_EQ(kovo_base::parse_unsigned<std::uint8_t>("256"), std::nullopt);
  // "+-1" fails because a second sign is refused once the plus is removed. "1 ", "1x" and "0x10"
  // begin with a digit but fail because parsing must reach the end of the text.
  for (std::string_view bad : {"", "+", "++1", "+-1", "-1", "-0", "1 ", " 1", "1x", "0x10"}) {
    EXPECT_EQ(kovo_base::parse_unsigned<std::uint32_t>(bad), std::nullopt) << bad;
  }
}

TEST(SplitLines, SplitsAtLineFeedsAndOptionallyDropsACarriageReturnBeforeThem) {
  using Lines = std::vector<std::string_view>;
  struct Case {
    std::string_view text;
    // Expected lines with the default carriage return handling, and with it switched off.
    Lines crlf, lf;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"a", {"a"}, {"a"}},
      {"a\n", {"a"}, {"a"}},
      {"\n", {""}, {""}},
      {"a\r\n\nb", {"a", "", "b"}, {"a\r", "", "b"}},
      {"a\rb\r", {"a\rb\r"}, {"a\rb\r"}},  // no line feed: the carriage returns stay
      {"\r\n\r\n", {"", ""}, {"\r", "\r"}},
      {"x\r\r\n", {"x\r"}, {"x\r\r"}},  // one carriage return is dropped, not two
  };
  // For "a\r\n\nb" the first piece is "a\r", cut to "a" by default; the second is empty but still
  // counts as a line, and "b" ends without a line feed.
  for (const Case& c : cases) {
    EXPECT_EQ(kovo_base::split_lines(c.text), c.crlf) << c.text;
    EXPECT_EQ(kovo_base::split_lines(c.text, false), c.lf) << c.text;
  }
}

TEST(CutAtCharBoundary, NeverCutsBeforeAContinuationByte) {
  const std::string a254(254, 'a');
  const std::string long_name = a254 + "\xC3\xA9" + std::string(44, 'b');  // 300 bytes, an e-acute at 254
  // Byte 255 is the continuation A9, so the cut moves back to 254 and the whole é goes. At 256 the
  // next byte is 'b', so the cut stays and é is kept.
  EXPECT_EQ(kovo_base::cut_at_char_boundary(long_name, 255), a254);
  EXPECT_EQ(kovo_base::cut_at_char_boundary(long_name, 256), a254 + "\xC3\xA9");
  // The result is a view into the temporary string, which lives until the end of this statement;
  // keeping the view for a later line would leave it dangling.
  EXPECT_EQ(kovo_base::cut_at_char_boundary(std::string(256, 'x'), 255), std::string(255, 'x'));
  EXPECT_EQ(kovo_base::cut_at_char_boundary("short"sv, 255), "short"sv);
  // A four-byte scalar cut anywhere inside goes whole; a text of continuation bytes only goes empty.
  EXPECT_EQ(kovo_base::cut_at_char_boundary("ab\xF0\x9F\x98\x80"sv, 5), "ab"sv);
  // Every byte at the cut and before it is a continuation, so the search runs down to 0 and must
  // stop there.
  EXPECT_EQ(kovo_base::cut_at_char_boundary("\x80\x80\x80"sv, 2), ""sv);
}

}  // namespace
}  // namespace text_test

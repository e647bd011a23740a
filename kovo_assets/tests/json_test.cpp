/*
 * Checks the JSON reader, the writer and the conversion to a document by feeding them literal
 * texts and comparing values, positions and error messages. Most tests run a table of cases
 * through `json::read`, and expected refusals go through one helper that turns the outcome into a
 * string. Lines and columns in the expected positions count from 1, so changing a text means
 * counting its columns again. The last test builds very long texts and is mainly about what
 * reading them costs, not about the values that come out.
 */
#include "kovo_assets/io/json.hpp"

#include <string>
#include <vector>

#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace json_test {
namespace {

using namespace kovo_assets;
using json::Number;
using json::Value;

// A text that reads without error gives "(read)", which matches no expected message. A case that
// should be refused but isn't then shows up as a plain string mismatch, and `error()` is never
// asked of a result that holds a value.
std::string error_of(std::string_view text) {
  auto v = json::read(text);
  if (v) return "(read)";
  return v.error().to_string();
}

TEST(JsonRead, KeepsMembersInTheirOrderWithTheirPositions) {
  auto v = json::read("{\n  \"zeta\": 1,\n  \"alpha\": [true, null, \"x\"],\n  \"mid\": {}\n}");
  ASSERT_TRUE(v) << v.error();
  const auto& o = v->object();
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o[0].key, "zeta");
  EXPECT_EQ(o[1].key, "alpha");
  EXPECT_EQ(o[2].key, "mid");
  // The key's position is its opening quote, in column 3 after two spaces. `"alpha"` fills columns
  // 3 to 9, the colon and a space take 10 and 11, so the array's bracket is in 12.
  EXPECT_EQ(o[1].at, (json::Position{3, 3}));
  EXPECT_EQ(o[1].value.at, (json::Position{3, 12}));
  EXPECT_EQ(o[1].value.array()[2].at, (json::Position{3, 25}));
  EXPECT_EQ(v->find("alpha")->array()[0], Value(true));
  EXPECT_EQ(v->find("nothing"), nullptr);
}

TEST(JsonRead, ColumnsCountCharactersNotBytes) {
  // "é" is two bytes and one column; the mark before the text is no column.
  auto v = json::read("\xEF\xBB\xBF[\"\xC3\xA9\xC3\xA9\", 5]");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->array()[0].string(), "\xC3\xA9\xC3\xA9");
  // The bracket is column 1, the quote 2, the two letters 3 and 4, the quote 5, the comma 6 and
  // the space 7, which puts the 5 in column 8. Counting bytes would give 10, or 13 with the mark
  // included.
  EXPECT_EQ(v->array()[1].at, (json::Position{1, 8}));
  EXPECT_EQ(error_of("[\"\xC3\xA9\xC3\xA9\" 5]"), "expected ',' or ']' at line 1, column 7");
}

TEST(JsonRead, NumbersKeepIntegersExact) {
  struct Case {
    const char* text;
    Number want;
  };
  // A number written without fraction or exponent stays an integer up to 18446744073709551615,
  // which is 2^64 - 1; one more and it becomes a double. 1e-400 is too small for a double and
  // reads as 0.0, whereas 1e999 is refused as out of range.
  const Case cases[] = {
      {"0", Number::of(0)},
      {"-0", Number::of(0)},
      {"72", Number::of(72)},
      {"-32768", Number::of(-32768)},
      {"18446744073709551615", Number::of_unsigned(18446744073709551615u)},
      {"-9223372036854775808", Number::of(INT64_MIN)},
      {"18446744073709551616", Number::of_double(18446744073709551616.0)},
      {"72.0", Number::of_double(72.0)},
      {"1e2", Number::of_double(100.0)},
      {"-2.5E-3", Number::of_double(-0.0025)},
      {"1e-400", Number::of_double(0.0)},
  };
  for (const auto& c : cases) {
    auto v = json::read(c.text);
    ASSERT_TRUE(v) << c.text << ": " << v.error();
    EXPECT_EQ(v->number(), c.want) << c.text;
  }
  // `integer()` goes by how the number is held, so 72.0 gives nothing although its value is whole.
  // The unsigned maximum gives nothing either, because it doesn't fit a signed 64-bit integer.
  EXPECT_EQ(json::read("72.0")->number().integer(), std::nullopt);
  EXPECT_EQ(json::read("18446744073709551615")->number().integer(), std::nullopt);
  EXPECT_EQ(json::read("-5")->number().integer(), -5);
}

TEST(JsonRead, StringsDecodeEveryEscape) {
  // The raw literal passes the backslashes on to the reader untouched. The last two escapes are a
  // surrogate pair for one character, U+1F600, which takes four bytes in UTF-8.
  auto v = json::read(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->string(), "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
}

// Every refusal names what is wrong and where.
TEST(JsonRead, RefusesBadTextWithLineAndColumn) {
  struct Case {
    std::string text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"", "the text ends where a value should be at line 1, column 1"},
      {"  \n ", "the text ends where a value should be at line 2, column 2"},
      {"{\"a\": 1,\n \"b\": 2,\n \"a\": 3}", "repeated key \"a\" at line 3, column 2"},
      {"{\"a\": 1, \"b\": 2, \"b\": 3, \"a\": 4}", "repeated key \"b\" at line 1, column 18"},
      {"[1 2]", "expected ',' or ']' at line 1, column 4"},
      {"[1,]", "expected a value at line 1, column 4"},
      {"{\"a\" 1}", "expected ':' at line 1, column 6"},
      {"{\"a\": 1,}", "expected a key in double quotes at line 1, column 9"},
      {"{a: 1}", "expected a key in double quotes at line 1, column 2"},
      {"{\"a\": 1 \"b\"}", "expected ',' or '}' at line 1, column 9"},
      {"[1] x", "text after the value at line 1, column 5"},
      {"{} {}", "text after the value at line 1, column 4"},
      {"tru", "expected a value at line 1, column 1"},
      {"[nul]", "expected a value at line 1, column 2"},
      {"01", "bad number at line 1, column 1"},
      {"[-]", "bad number at line 1, column 2"},
      {"1.", "bad number at line 1, column 1"},
      {"1e+", "bad number at line 1, column 1"},
      {"+1", "expected a value at line 1, column 1"},
      {"[1e999]", "number out of range at line 1, column 2"},
      {"\"a\tb\"", "control character in a string at line 1, column 3"},
      {"\"abc", "the text ends inside a string at line 1, column 5"},
      {"\"\\x\"", "bad escape in a string at line 1, column 2"},
      {"\"\\u12g4\"", "bad \\u escape at line 1, column 6"},
      {"\"\\ud800\"", "lone surrogate in a \\u escape at line 1, column 2"},
      {"\"\\udc00\"", "lone surrogate in a \\u escape at line 1, column 2"},
      {"\"\\ud800\\u0041\"", "lone surrogate in a \\u escape at line 1, column 2"},
      {"[\n\"ok\",\n\"\xC3\x28\"]", "the text is not UTF-8 at line 3, column 2"},
      {"[1, [2", "the text ends inside an array at line 1, column 7"},
      {"{\"a\": {", "the text ends inside an object at line 1, column 8"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

TEST(JsonRead, NestsUpTo128Levels) {
  auto nested = [](std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  EXPECT_TRUE(json::read(nested(128, '[', ']')));
  EXPECT_EQ(error_of(nested(129, '[', ']')), "nesting deeper than 128 levels at line 1, column 129");
  std::string objects;
  for (int i = 0; i < 129; ++i) objects += "{\"k\":";
  objects += "0" + std::string(129, '}');
  // Each `{"k":` is five characters, so the 129th brace is in column 128 * 5 + 1 = 641.
  EXPECT_EQ(error_of(objects), "nesting deeper than 128 levels at line 1, column 641");
  // A million brackets end at the cap, long before the stack would.
  EXPECT_EQ(error_of(nested(1'000'000, '[', ']')), "nesting deeper than 128 levels at line 1, column 129");
}

TEST(JsonDump, WritesCompactJsonWithExactNumbers) {
  struct Case {
    const char* text;
    const char* dumped;
  };
  // 72.0 has to keep its ".0", or it would read back as an integer. Control characters are written
  // as escapes, while é goes out as its own UTF-8 bytes.
  const Case cases[] = {
      {"{ \"b\" : [1, -2, 72.0, 0.1, 1e16, 2.5e-7, true, null], \"a\": \"q\\\"\\n\\u0001\" }",
       "{\"b\":[1,-2,72.0,0.1,1e16,2.5e-7,true,null],\"a\":\"q\\\"\\n\\u0001\"}"},
      {"40000", "40000"},
      {"\"\xC3\xA9\"", "\"\xC3\xA9\""},
      {"{}", "{}"},
      {"[[]]", "[[]]"},
  };
  for (const auto& c : cases) {
    auto v = json::read(c.text);
    ASSERT_TRUE(v) << c.text << ": " << v.error();
    EXPECT_EQ(json::dump(*v), c.dumped);
    // What is written reads back to the same value.
    EXPECT_EQ(*json::read(json::dump(*v)), *v);
  }
}

TEST(JsonDocument, KeepsOrderAndNumberKinds) {
  auto v = json::read("{\"z\": 1, \"a\": [-1, 0.5, \"t\", false, null]}");
  ASSERT_TRUE(v);
  const auto doc = json::to_document(*v);
  // "z" must still come before "a" here, which a document that sorts its keys would get wrong.
  EXPECT_EQ(doc.dump(), "{\"z\":1,\"a\":[-1,0.5,\"t\",false,null]}");
  EXPECT_TRUE(doc["z"].is_number_unsigned());
  EXPECT_TRUE(doc["a"][0].is_number_integer());
}

// Hostile shapes: the values stay within a small multiple of the text, and nothing takes long.
TEST(JsonRead, WorkIsBoundedByTheText) {
  const std::size_t n = 1 << 20;
  std::string zeros = "[";
  // Two bytes of text for each value, so any fixed cost per value weighs heavily against the size
  // of the text.
  for (std::size_t i = 0; i < n; ++i) zeros += i == 0 ? "0" : ",0";
  zeros += "]";
  std::string empties = "[";
  for (std::size_t i = 0; i < n / 2; ++i) empties += i == 0 ? "[]" : ",[]";
  empties += "]";
  std::string keys = "{";
  for (std::size_t i = 0; i < n / 8; ++i) keys += fmt::format("{}\"{}\":0", i == 0 ? "" : ",", i);
  keys += "}";
  std::string repeated = keys;
  // The closing brace becomes a comma and key "0" is added again at the very end. The repeat is of
  // the first key and turns up only after all 131072 have been read, so a search through the
  // earlier keys for each new one would be slow enough to notice.
  repeated.back() = ',';
  repeated += "\"0\":1}";
  std::string escapes = "\"";
  for (std::size_t i = 0; i < n; ++i) escapes += "\\u00e9";
  escapes += "\"";
  std::string deep;
  // Each nest is 100 deep and the outer array adds one level, which stays under the cap of 128.
  // The final 0 is needed because every nest leaves a comma behind it.
  for (std::size_t i = 0; i < n / 256; ++i) deep += std::string(100, '[') + std::string(100, ']') + ",";
  deep = "[" + deep + "0]";

  struct Shape {
    const char* name;
    const std::string& text;
    bool ok;
  };
  const Shape shapes[] = {
      {"a million zeros", zeros, true},     {"half a million empty arrays", empties, true},
      {"131072 keys", keys, true},          {"131072 keys and one repeated", repeated, false},
      {"a million escapes", escapes, true}, {"nests of 100, side by side", deep, true},
  };
  for (const auto& s : shapes) {
    const auto run = kovo_testkit::measure(s.text.size(), [&] { return json::read(s.text); });
    kovo_testkit::expect_bounded(run, s.name);
    // `run.result` says whether the measured call produced anything at all; `has_value()` below is
    // the reader's own answer.
    if (run.result) {
      EXPECT_EQ(run.result->has_value(), s.ok) << s.name;
    }
  }
}

}  // namespace
}  // namespace json_test

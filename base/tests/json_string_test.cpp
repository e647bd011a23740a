#include "base/json_string.hpp"

#include <string>

#include <gtest/gtest.h>

namespace json_string_test {
namespace {

struct Case {
  std::string text;
  std::string quoted;
};

class JsonString : public testing::TestWithParam<Case> {};

TEST_P(JsonString, QuotesAndEscapesAfterWhatIsWritten) {
  std::string out = "[";
  kovo_base::json_string::append_quoted(out, GetParam().text);
  EXPECT_EQ(out, "[" + GetParam().quoted);
}

// A plain ASCII text goes in whole; a character to escape or a non-ASCII one switches to the
// character walk, which keeps valid UTF-8 as it is and mends the rest.
INSTANTIATE_TEST_SUITE_P(Texts, JsonString,
                         testing::Values(Case{"", "\"\""},
                                         Case{"models/vexo2/12.glb", "\"models/vexo2/12.glb\""},
                                         Case{"q\"b\\", "\"q\\\"b\\\\\""},
                                         Case{"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
                                         Case{std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
                                         Case{std::string(1, '\0'), "\"\\u0000\""},
                                         Case{"\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""},
                                         Case{"a\xFF"
                                              "b",
                                              "\"a\xEF\xBF\xBD"
                                              "b\""},
                                         Case{"\xE2\x82", "\"\xEF\xBF\xBD\""}));

}  // namespace
}  // namespace json_string_test

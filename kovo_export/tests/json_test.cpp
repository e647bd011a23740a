#include "kovo_export/json.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace json_test {
namespace {

using kovo_export::json::compact;
using kovo_export::json::pretty;
using kovo_export::json::Value;

TEST(JsonWriter, PrettyIsTwoSpacesAMemberALineWithKeysInInsertionOrder) {
  Value v = Value::object();
  v["z"] = 1;
  v["a"] = Value::array({true, nullptr, "x"});
  v["m"] = Value::object();
  v["e"] = Value::array();
  v["z"] = 2;  // replaced in place
  EXPECT_EQ(
      pretty(v),
      "{\n  \"z\": 2,\n  \"a\": [\n    true,\n    null,\n    \"x\"\n  ],\n  \"m\": {},\n  \"e\": []\n}");
  EXPECT_EQ(compact(v), R"({"z":2,"a":[true,null,"x"],"m":{},"e":[]})");
  EXPECT_EQ(pretty(Value::object()), "{}");
}

TEST(JsonWriter, NumbersFollowTheHouseRule) {
  const Value v = Value::array({kovo_export::json::number(0.30480003f), 1.0, -0.0, 1e-7, 1e16, 30, -7,
                                std::numeric_limits<std::uint64_t>::max(), std::nan(""),
                                std::numeric_limits<double>::infinity()});
  EXPECT_EQ(compact(v), "[0.30480003356933594,1.0,-0.0,1e-7,1e16,30,-7,18446744073709551615,null,null]");
}

TEST(JsonWriter, StringsAreEscapedAndBadUtf8BecomesTheReplacementCharacter) {
  const std::string text = std::string("q\"b\\\b\f\n\r\t\x01\x1f") + "\xC3\xA9" + "\xFF" + "\xE2\x82" + "z";
  EXPECT_EQ(compact(Value(text)),
            "\"q\\\"b\\\\\\b\\f\\n\\r\\t\\u0001\\u001f\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBDz\"");
  Value keyed = Value::object();
  keyed["k\xFF"] = 1;
  EXPECT_EQ(compact(keyed), "{\"k\xEF\xBF\xBD\":1}");
}

}  // namespace
}  // namespace json_test

/*
 * Builds small documents, turns them into compact or pretty text, and compares the bytes with text
 * written out by hand or with the result of another route. The hand-written cases settle the
 * layout, the numbers and the escaping. The later tests then take pretty() or compact() of a whole
 * Value as the answer that ObjectText and Stream must reproduce. No state is shared, so the tests
 * can run in any order.
 */
#include "kovo_export/files/json.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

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
  // The float 0.30480003f comes out with the digits it has once widened to double. 1.0 keeps its
  // ".0" and so stays apart from an integer such as 30, the sign of -0.0 survives, and NaN and
  // infinity, which JSON cannot express, become null.
  const Value v = Value::array({kovo_export::json::number(0.30480003f), 1.0, -0.0, 1e-7, 1e16, 30, -7,
                                std::numeric_limits<std::uint64_t>::max(), std::nan(""),
                                std::numeric_limits<double>::infinity()});
  EXPECT_EQ(compact(v), "[0.30480003356933594,1.0,-0.0,1e-7,1e16,30,-7,18446744073709551615,null,null]");
}

TEST(JsonWriter, StringsAreEscapedAndBadUtf8BecomesTheReplacementCharacter) {
  // The stray byte FF and the cut-off sequence E2 82 give one replacement character each, so three
  // bad bytes become two characters and the z after them is kept. The valid pair C3 A9 passes
  // unchanged.
  const std::string text = std::string("q\"b\\\b\f\n\r\t\x01\x1f") + "\xC3\xA9" + "\xFF" + "\xE2\x82" + "z";
  EXPECT_EQ(compact(Value(text)),
            "\"q\\\"b\\\\\\b\\f\\n\\r\\t\\u0001\\u001f\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBDz\"");
  Value keyed = Value::object();
  keyed["k\xFF"] = 1;
  EXPECT_EQ(compact(keyed), "{\"k\xEF\xBF\xBD\":1}");
}

// A document written in pieces: each member of the object as a Value, as its text at depth 1
// and, for an array, as its elements' texts at depth 2, gives the bytes of the whole.
TEST(JsonWriter, AnObjectPutTogetherFromItsMembersTextsIsTheWholeObjectsText) {
  // Each turn wraps the value in an object and an array, so 40 turns nest 80 levels. As a member
  // of the whole, the innermost "down" stands at depth 1 + 2 * 40 = 81, hence the 2 * 81 spaces
  // looked for below.
  Value deep = "floor";
  for (int level = 0; level < 40; ++level) deep = Value::array({Value{{"down", std::move(deep)}}, level});
  const Value members = {
      {"version", 1},
      {"empty", Value::array()},
      {"none", Value::object()},
      {"names", {"plain", "q\"uote\n", "caf\xC3\xA9", "bad\xFF"}},
      {"records", Value::array({Value{{"id", "vexo2:0"}, {"raw", {1, -2, 3}}}, Value::object(), 0.5})},
      {"deep", deep},
      {"k\xFF\t", nullptr},
  };
  const std::string whole = pretty(members);
  for (int way = 0; way < 3; ++way) {
    kovo_export::json::ObjectText text;
    for (const auto& [key, member] : members.items()) {
      if (way == 0) {
        text.add(key, member);
      } else if (way == 1 || !member.is_array()) {
        // The depth must be that of the member itself: with 0 its inner lines would stand two
        // spaces too far left.
        text.add_text(key, pretty(member, 1));
      } else {
        std::vector<std::string> elements;
        for (const auto& element : member) elements.push_back(pretty(element, 2));
        text.add_array(key, std::move(elements));
      }
    }
    std::string joined;
    for (const auto piece : text.pieces()) joined += piece;
    EXPECT_EQ(joined, whole) << way;
  }
  EXPECT_EQ(kovo_export::json::ObjectText().pieces(), std::vector<std::string_view>{"{}"});
  // Deeper than the writer's longest ready-made indentation: every level two spaces more.
  EXPECT_NE(whole.find("\n" + std::string(2 * 81, ' ') + "\"down\": \"floor\"\n"), std::string::npos);
  // The opening bracket is not indented, the element stands at 4 * 2 = 8 spaces and the closing
  // bracket at 3 * 2 = 6.
  EXPECT_EQ(pretty(Value::array({1}), 3), "[\n        1\n      ]");
}

// Written token by token, a document is the text of the same document built as a value: compact,
// or pretty at the depth it stands at.
TEST(JsonWriter, ADocumentWrittenInOrderIsTheTextOfItsValue) {
  using kovo_export::json::Stream;
  const float third = 1.0f / 3.0f;
  Value tree = Value::object();
  tree["empty"] = Value::object();
  tree["none"] = Value::array();
  tree["list"] = Value::array({Value::array(), Value::object(), 7u, -3, "a\"b\n\xff"});
  tree["numbers"] =
      Value::array({0.0, kovo_export::json::number(third), std::nan(""), 18446744073709551615u, nullptr});
  tree["nested"] = Value{{"k", Value{{"deep", Value::array({true, false})}}}};
  tree["kept"] = Value{{"x", 1.5}, {"y", Value::array({nullptr, Value::object()})}};
  tree["text"] = R"({"already":[1]})";

  // The calls give no commas, line breaks or indentation. The stream has to supply them, which is
  // why one sequence serves both layouts. The order must stay that of tree's members, as the texts
  // are compared byte by byte.
  const auto write = [&](Stream& w) {
    w.begin_object();
    w.key("empty").begin_object().end_object();
    w.key("none").begin_array().end_array();
    w.key("list").begin_array().begin_array().end_array().begin_object().end_object();
    w.integer(7u).integer(std::int16_t{-3}).string("a\"b\n\xff").end_array();
    w.key("numbers").begin_array().number(0.0).number(third).number(std::nan(""));
    w.integer(18446744073709551615u).null().end_array();
    w.key("nested").begin_object().key("k").begin_object().key("deep").begin_array();
    w.boolean(true).boolean(false).end_array().end_object().end_object();
    w.key("kept").value(tree["kept"]);
    w.key("text").string(R"({"already":[1]})");
    w.end_object();
  };
  Stream compact_stream;
  write(compact_stream);
  EXPECT_EQ(compact_stream.text(), compact(tree));
  for (const int depth : {0, 2}) {
    Stream pretty_stream = Stream::pretty(depth);
    write(pretty_stream);
    EXPECT_EQ(pretty_stream.text(), pretty(tree, depth)) << depth;
  }

  // Members with no braces round them, and a value written elsewhere put in as it stands.
  Stream members;
  members.key("a").raw(compact_stream.text()).key("b").integer(2);
  // The braces are added by hand because no object was begun; a comma must still come before "b"
  // and none before "a".
  EXPECT_EQ("{" + members.text() + "}", compact(Value{{"a", tree}, {"b", 2}}));
}

}  // namespace
}  // namespace json_test

// The one JSON writer of the exporter. Values are nlohmann's ordered_json, whose objects keep
// their keys in insertion order (setting a key already present replaces its value in place); only
// this writer turns them into text, never the library's own dump:
//
//   numbers  through kovo_base's JSON number rule (base/json_number.hpp): integers in decimal,
//            doubles in their shortest round-trip digits ("1.0", "0.30480003356933594", "1e-7"),
//            NaN and infinities as null. A single-precision value is stored as double(f).
//   strings  through kovo_base's JSON string rule (base/json_string.hpp): JSON escapes (\" \\ \b \f
//            \n \r \t, other control characters as \u00XX); every invalid UTF-8 sequence
//            becomes U+FFFD
//   compact  no white space between tokens (the JSON chunk of a .glb)
//   pretty   two-space indentation, one member or element a line, ": " after a key, "{}" and
//            "[]" for empty containers, no final line feed (Out::json adds one)
//
// A large document can be written in pieces, on several threads: pretty(v, depth) is the text of
// a value as it stands `depth` levels down in a document, and ObjectText puts an object together
// from its members' texts, giving the same bytes as pretty() of the whole.
//
// The writer never throws.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovo_export::json {

using Value = nlohmann::ordered_json;

[[nodiscard]] std::string compact(const Value& value);
[[nodiscard]] std::string pretty(const Value& value);
// The lines after the first indented by 2 x depth spaces more: a member's value written at depth
// 1, an element of an array member at depth 2.
[[nodiscard]] std::string pretty(const Value& value, int depth);

// A pretty object from its members in order (keys distinct): a member's value as a Value, as its
// text at depth 1, or, for an array, as its elements' texts at depth 2.
class ObjectText {
 public:
  void add_text(std::string_view key, std::string text);
  void add(std::string_view key, const Value& value);
  void add_array(std::string_view key, std::vector<std::string> elements);
  // The object's text as pieces in order ("{}" with no member), views into this object valid
  // until it changes.
  [[nodiscard]] std::vector<std::string_view> pieces() const;

 private:
  std::vector<std::string> pieces_;  // each member's line break and key, then its text
};

// A document written token by token, in order, with no tree: the same bytes as compact() (or
// pretty(value, depth)) of a Value built in the same order. The commas and line breaks go in by
// themselves; inside an object a key comes before each value. Documents made whole in one pass
// (a .glb's JSON chunk, a character's catalogue record) are written this way, without a Value's
// allocation per member. A compact stream may also hold an object's members without its braces.
class Stream {
 public:
  Stream() = default;  // compact
  // Pretty, as a value standing `depth` levels down in a document.
  [[nodiscard]] static Stream pretty(int depth);

  Stream& begin_object() { return open('{'); }
  Stream& end_object() { return close('}'); }
  Stream& begin_array() { return open('['); }
  Stream& end_array() { return close(']'); }
  Stream& key(std::string_view name);
  Stream& string(std::string_view text);
  Stream& number(float f);  // as a Value holds it: double(f)
  Stream& number(double d);
  template <std::integral T>
  requires(!std::same_as<T, bool>) Stream& integer(T n) {
    if constexpr (std::is_signed_v<T>) return signed_integer(n);
    return unsigned_integer(n);
  }
  Stream& boolean(bool b);
  Stream& null();
  Stream& value(const Value& v);
  // A value already written in the same form (another compact Stream's text).
  Stream& raw(std::string_view text);

  [[nodiscard]] const std::string& text() const { return out_; }
  [[nodiscard]] std::string take() && { return std::move(out_); }

 private:
  void element();  // what goes before an element: a comma after another, a pretty line break
  Stream& open(char bracket);
  Stream& close(char bracket);
  Stream& signed_integer(std::int64_t n);
  Stream& unsigned_integer(std::uint64_t n);
  std::string out_;
  bool pretty_ = false;
  int depth_ = 0;           // of the stream's own value in its document (pretty)
  int levels_ = 0;          // the containers open
  bool follows_ = false;    // an element stands before the next one at its level
  bool after_key_ = false;  // the next value is a member's, on its key's line
};

// An empty object with room for `members` members. An object copies every member it holds, deep,
// each time it outgrows its room (its keys are const, so its members cannot move), so a record
// of many members or large ones says its size up front.
[[nodiscard]] inline Value object(std::size_t members) {
  Value v = Value::object();
  v.get_ref<Value::object_t&>().reserve(members);
  return v;
}

// A single-precision value as the documents store it.
[[nodiscard]] inline Value number(float f) { return Value(static_cast<double>(f)); }

}  // namespace kovo_export::json

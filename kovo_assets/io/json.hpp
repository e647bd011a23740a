// The one JSON reader of every program: roster.json, launcher.json and whatever JSON the system
// reads later all go through json::read.
//
// What it accepts: one JSON value (RFC 8259) in UTF-8, with white space around it; a leading
// UTF-8 byte order mark is skipped. Objects keep their members in the order they are written.
// What it refuses, each with the line and column where it was found:
//   a key given twice in one object        "repeated key \"slot\""
//   nesting deeper than 128 arrays/objects "nesting deeper than 128 levels"
//   bytes that are not UTF-8, control characters inside strings, lone surrogate escapes,
//   numbers too large for a double, text after the value, and every other syntax error.
// Errors are Text errors shown as "<problem> at line L, column C"; lines and columns count from
// 1, a column counts characters (Unicode scalar values), and only "\n" starts a new line.
//
// The values it gives carry the position of their first character, so the readers of a schema
// name the line and column of a wrong type or a missing member too (`error_at`).
//
// Work is bounded by the text: each byte is looked at a fixed number of times (repeated keys are
// found by sorting an object's keys once), nesting is capped, and the values hold at most a small
// multiple of the text's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kovo_assets/io/error.hpp"

#include <nlohmann/json.hpp>

namespace kovo_assets::json {

inline constexpr std::size_t kMaxDepth = 128;

struct Position {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

// A number as written. Integers (no fraction, no exponent) keep their exact value when they fit
// 64 bits; everything else is a double.
struct Number {
  enum class Form : std::uint8_t { Unsigned, Negative, Fraction };
  Form form = Form::Unsigned;
  std::uint64_t unsigned_value = 0;  // Unsigned
  std::int64_t negative_value = 0;   // Negative (always below 0)
  double fraction_value = 0;         // Fraction (any number written with '.', 'e' or too large)

  [[nodiscard]] static Number of(std::int64_t v);
  [[nodiscard]] static Number of_unsigned(std::uint64_t v);
  [[nodiscard]] static Number of_double(double v);
  [[nodiscard]] bool is_integer() const { return form != Form::Fraction; }
  // The integer as a signed 64-bit value; none for a fraction or an unsigned value past it.
  [[nodiscard]] std::optional<std::int64_t> integer() const;
  friend bool operator==(const Number&, const Number&) = default;
};

class Value;
struct Member;
using Array = std::vector<Value>;
using Object = std::vector<Member>;

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

class Value {
 public:
  // Defined below Member, which an object holds.
  Value();  // null
  explicit Value(std::nullptr_t);
  explicit Value(bool b);
  explicit Value(Number n);
  explicit Value(std::string s);
  explicit Value(const char* s);
  explicit Value(Array a);
  explicit Value(Object o);
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();

  [[nodiscard]] Kind kind() const { return static_cast<Kind>(v_.index()); }
  [[nodiscard]] bool is_null() const { return kind() == Kind::Null; }
  [[nodiscard]] bool is_bool() const { return kind() == Kind::Bool; }
  [[nodiscard]] bool is_number() const { return kind() == Kind::Number; }
  [[nodiscard]] bool is_string() const { return kind() == Kind::String; }
  [[nodiscard]] bool is_array() const { return kind() == Kind::Array; }
  [[nodiscard]] bool is_object() const { return kind() == Kind::Object; }

  // The held value; asking for another kind is a broken invariant (kovo_base::Panic).
  [[nodiscard]] bool boolean() const;
  [[nodiscard]] const Number& number() const;
  [[nodiscard]] const std::string& string() const;
  [[nodiscard]] const Array& array() const;
  [[nodiscard]] const Object& object() const;

  // An object's member of that key, or null when this is no object or has no such member.
  [[nodiscard]] const Value* find(std::string_view key) const;

  // Where the value's first character is (the default for values not read from a text).
  Position at;

  // Values compare by contents; positions are not compared.
  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, Number, std::string, Array, Object> v_;
};

struct Member {
  std::string key;
  Value value;
  Position at;  // of the key
  friend bool operator==(const Member& a, const Member& b) { return a.key == b.key && a.value == b.value; }
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : v_(b) {}
inline Value::Value(Number n) : v_(n) {}
inline Value::Value(std::string s) : v_(std::move(s)) {}
inline Value::Value(const char* s) : v_(std::string(s)) {}
inline Value::Value(Array a) : v_(std::move(a)) {}
inline Value::Value(Object o) : v_(std::move(o)) {}
inline Value::Value(const Value&) = default;
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;
inline Value::~Value() = default;

// Reading. The whole text must be one value.
[[nodiscard]] Result<Value> read(std::string_view text);

// An error of a schema reader at a value's position: "<message> at line L, column C".
[[nodiscard]] error::Error error_at(Position at, std::string_view message);

// Writing, for messages: compact JSON without white space, keys in their order, strings by
// kovo_base's JSON string rule (base/json_string.hpp: escaped as JSON requires, non-ASCII
// characters as they are). Integers print exactly; other numbers in
// their shortest round-trip form with a ".0" added to whole values (72.0) and the exponent
// written without "+" (1e16).
[[nodiscard]] std::string dump(const Value& value);
// A number alone as dump writes it.
[[nodiscard]] std::string number_text(const Number& n);

// The same value in the document model that the writers of the system's own JSON files use.
[[nodiscard]] nlohmann::ordered_json to_document(const Value& value);

}  // namespace kovo_assets::json

/*
 * Turns JSON values into text through one token writer, so that a tree and a document written by
 * hand follow the same rules. compact() and pretty() walk a Value recursively and pass its tokens
 * to a Stream, where element() runs before each key and value and puts in the comma or line break
 * from the nesting count and two flags. ObjectText lays out the outer level of a pretty object
 * itself, from texts made beforehand, and shares break_line() with Stream so that the bytes agree.
 */
#include "kovo_export/files/json.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/json_number.hpp"
#include "base/json_string.hpp"

namespace kovo_export::json {

namespace {

// A comma and a line break with the indentation of the deepest level written in one piece;
// deeper levels add the rest of their spaces.
constexpr std::size_t kBreakSpaces = 64;
constexpr std::string_view kBreak = ",\n                                                                ";
static_assert(kBreak.size() == 2 + kBreakSpaces);

// A pretty line break before a member or element at `depth`, after a comma unless it is the first.
void break_line(std::string& out, int depth, bool comma) {
  const auto spaces = static_cast<std::size_t>(2 * depth);
  // Without a comma the copy starts one character in, at the line feed. Depth 2 with no comma
  // gives the line feed and 4 spaces; depth 40 takes 64 spaces from the constant and appends the
  // other 16.
  const std::size_t skip = comma ? 0 : 1;
  const std::size_t whole = std::min(spaces, kBreakSpaces);
  out.append(kBreak.data() + skip, 2 - skip + whole);
  if (spaces > whole) out.append(spaces - whole, ' ');
}

// A value's tokens into `out`, members in their order.
void walk(Stream& out, const Value& v) {
  switch (v.type()) {
    case Value::value_t::object:
      out.begin_object();
      for (const auto& [name, member] : *v.get_ptr<const Value::object_t*>()) {
        out.key(name);
        walk(out, member);
      }
      out.end_object();
      break;
    case Value::value_t::array:
      out.begin_array();
      for (const auto& element : *v.get_ptr<const Value::array_t*>()) walk(out, element);
      out.end_array();
      break;
    case Value::value_t::string:
      out.string(*v.get_ptr<const Value::string_t*>());
      break;
    case Value::value_t::boolean:
      out.boolean(*v.get_ptr<const Value::boolean_t*>());
      break;
    case Value::value_t::number_integer:
      out.integer(*v.get_ptr<const Value::number_integer_t*>());
      break;
    case Value::value_t::number_unsigned:
      out.integer(*v.get_ptr<const Value::number_unsigned_t*>());
      break;
    case Value::value_t::number_float:
      out.number(*v.get_ptr<const Value::number_float_t*>());
      break;
    // Kinds that JSON has no form for still write one token, since a key left without a value
    // would break the document.
    case Value::value_t::null:
    case Value::value_t::binary:
    case Value::value_t::discarded:
      out.null();
      break;
  }
}

std::string write(const Value& value, Stream out) {
  walk(out, value);
  return std::move(out).take();
}

}  // namespace

std::string compact(const Value& value) { return write(value, Stream()); }
std::string pretty(const Value& value) { return write(value, Stream::pretty(0)); }
std::string pretty(const Value& value, int depth) { return write(value, Stream::pretty(depth)); }

Stream Stream::pretty(int depth) {
  Stream s;
  s.pretty_ = true;
  s.depth_ = depth;
  return s;
}

void Stream::element() {
  // The key has already put in the comma and line break, so its value only clears the flag.
  // follows_ stays true from the key, which gives the next key its comma.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (pretty_) {
    // At level 0 a pretty value starts right where it stands, behind a key for instance. The
    // compact branch has no such test, so members written without braces still get their commas.
    if (levels_ > 0) break_line(out_, depth_ + levels_, follows_);
  } else if (follows_) {
    out_ += ',';
  }
  follows_ = true;
}

Stream& Stream::open(char bracket) {
  element();
  out_ += bracket;
  ++levels_;
  // One flag serves all levels: a new container has nothing before its first element, and close()
  // sets the flag again because the closed container is itself an element of the level outside.
  follows_ = false;
  return *this;
}

Stream& Stream::close(char bracket) {
  --levels_;
  // An empty container closes where it opened: "{}", "[]".
  if (pretty_ && follows_) break_line(out_, depth_ + levels_, false);
  out_ += bracket;
  follows_ = true;
  return *this;
}

Stream& Stream::key(std::string_view name) {
  element();
  kovo_base::json_string::append_quoted(out_, name);
  out_ += pretty_ ? ": " : ":";
  after_key_ = true;
  return *this;
}

Stream& Stream::string(std::string_view text) {
  element();
  kovo_base::json_string::append_quoted(out_, text);
  return *this;
}

Stream& Stream::number(float f) { return number(static_cast<double>(f)); }

Stream& Stream::number(double d) {
  element();
  kovo_base::json_number::append_double(out_, d);
  return *this;
}

Stream& Stream::signed_integer(std::int64_t n) {
  element();
  kovo_base::json_number::append_integer(out_, n);
  return *this;
}

Stream& Stream::unsigned_integer(std::uint64_t n) {
  element();
  kovo_base::json_number::append_unsigned(out_, n);
  return *this;
}

Stream& Stream::boolean(bool b) {
  element();
  out_ += b ? "true" : "false";
  return *this;
}

Stream& Stream::null() {
  element();
  out_ += "null";
  return *this;
}

Stream& Stream::value(const Value& v) {
  walk(*this, v);
  return *this;
}

Stream& Stream::raw(std::string_view text) {
  // The text goes in unchecked as one element; an empty text would still bring its comma.
  element();
  out_ += text;
  return *this;
}

void ObjectText::add_text(std::string_view key, std::string text) {
  std::string head;
  break_line(head, 1, !pieces_.empty());
  kovo_base::json_string::append_quoted(head, key);
  head += ": ";
  pieces_.push_back(std::move(head));
  pieces_.push_back(std::move(text));
}

void ObjectText::add(std::string_view key, const Value& value) { add_text(key, pretty(value, 1)); }

void ObjectText::add_array(std::string_view key, std::vector<std::string> elements) {
  // The path below would put a line break between the brackets, where pretty() writes "[]".
  if (elements.empty()) return add_text(key, "[]");
  add_text(key, "[");
  for (std::size_t k = 0; k < elements.size(); ++k) {
    std::string line;
    break_line(line, 2, k > 0);
    pieces_.push_back(std::move(line));
    pieces_.push_back(std::move(elements[k]));
  }
  pieces_.push_back("\n  ]");
}

std::vector<std::string_view> ObjectText::pieces() const {
  if (pieces_.empty()) return {"{}"};
  std::vector<std::string_view> out;
  out.reserve(pieces_.size() + 2);
  out.emplace_back("{");
  out.insert(out.end(), pieces_.begin(), pieces_.end());
  out.emplace_back("\n}");
  return out;
}

}  // namespace kovo_export::json

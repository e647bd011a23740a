/*
 * Writes a JSON value as text, either compact or indented by two spaces a level. Both entry points
 * run one Writer, which walks the value recursively and appends to a single string. Strings and
 * object keys pass through the same escaping, which also mends invalid UTF-8.
 */
#include "kovo_export/json.hpp"

#include <cstdint>
#include <string_view>

#include "base/json_number.hpp"
#include "base/text.hpp"

namespace kovo_export::json {

namespace {

void escape(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Lives outside the branch because text points into it for the rest of the function.
  std::string mended;
  if (!kovo_base::utf8_valid(text)) {
    mended = kovo_base::utf8_lossy(text);
    text = mended;
  }
  out += '"';
  // Runs of characters that stand as they are go in whole.
  std::size_t from = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed and would be
    // taken for control characters.
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // For ab"c this appends ab, then the escaped quote; c goes in after the loop, as the last run.
    out.append(text.data() + from, at - from);
    from = at + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(text.data() + from, text.size() - from);
  out += '"';
}

class Writer {
 public:
  explicit Writer(bool pretty) : pretty_(pretty) { out_.reserve(128); }

  void value(const Value& v, int depth) {
    switch (v.type()) {
      case Value::value_t::object:
        object(v, depth);
        break;
      case Value::value_t::array:
        array(v, depth);
        break;
      case Value::value_t::string:
        escape(out_, v.get_ref<const std::string&>());
        break;
      case Value::value_t::boolean:
        out_ += v.get<bool>() ? "true" : "false";
        break;
      case Value::value_t::number_integer:
        kovo_base::json_number::append_integer(out_, v.get<std::int64_t>());
        break;
      // Kept apart from signed numbers, as values above the signed 64-bit maximum would not fit
      // there.
      case Value::value_t::number_unsigned:
        kovo_base::json_number::append_unsigned(out_, v.get<std::uint64_t>());
        break;
      case Value::value_t::number_float:
        kovo_base::json_number::append_double(out_, v.get<double>());
        break;
      case Value::value_t::null:
      case Value::value_t::binary:
      case Value::value_t::discarded:
        out_ += "null";
        break;
    }
  }

  // Moves the text out, so it is called once, at the end.
  std::string take() { return std::move(out_); }

 private:
  void object(const Value& v, int depth) {
    // Returns early so that an empty object stays {} when pretty, with no line break inside.
    if (v.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    bool first = true;
    for (const auto& [key, member] : v.items()) {
      if (!first) out_ += ',';
      first = false;
      line(depth + 1);
      escape(out_, key);
      out_ += pretty_ ? ": " : ":";
      value(member, depth + 1);
    }
    line(depth);
    out_ += '}';
  }

  void array(const Value& v, int depth) {
    if (v.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const auto& element : v) {
      if (!first) out_ += ',';
      first = false;
      line(depth + 1);
      value(element, depth + 1);
    }
    line(depth);
    out_ += ']';
  }

  // Starts a new line in pretty mode only; depth 2 gives four spaces. Members use depth + 1 and
  // the closing bracket uses depth, which lines it up with the line that opened it.
  void line(int depth) {
    if (!pretty_) return;
    out_ += '\n';
    out_.append(static_cast<std::size_t>(2 * depth), ' ');
  }

  bool pretty_;
  std::string out_;
};

std::string write(const Value& value, bool pretty) {
  Writer w(pretty);
  w.value(value, 0);
  return w.take();
}

}  // namespace

std::string compact(const Value& value) { return write(value, false); }
std::string pretty(const Value& value) { return write(value, true); }

}  // namespace kovo_export::json

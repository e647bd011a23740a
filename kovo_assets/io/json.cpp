/*
 * Parses JSON text into a tree of values by recursive descent and writes such trees back out, as
 * text or as an nlohmann document. `read` runs one Parser over the text: `document` checks the
 * encoding, then `value` picks a routine by the first character and recurses through `array` and
 * `object`. The cursor and the line and column advance together in `bump`, which is what keeps
 * error positions right. The first failure travels up through KOVO_TRY and no partial tree is
 * returned. Writers switch on the value's kind, which is the index of the variant's held
 * alternative.
 */
#include "kovo_assets/io/json.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>

#include "base/json_string.hpp"
#include "base/panic.hpp"
#include "base/text.hpp"

#include <fmt/format.h>

namespace kovo_assets::json {

// Zero and above go to the Unsigned form, so an integer has one representation however it was
// made. Equality compares the fields, so of(5) and of_unsigned(5) must agree.
Number Number::of(std::int64_t v) {
  if (v >= 0) return of_unsigned(static_cast<std::uint64_t>(v));
  Number n;
  n.form = Form::Negative;
  n.negative_value = v;
  return n;
}

Number Number::of_unsigned(std::uint64_t v) {
  Number n;
  n.form = Form::Unsigned;
  n.unsigned_value = v;
  return n;
}

Number Number::of_double(double v) {
  Number n;
  n.form = Form::Fraction;
  n.fraction_value = v;
  return n;
}

std::optional<std::int64_t> Number::integer() const {
  switch (form) {
    case Form::Unsigned:
      // 9223372036854775807 is the last value that converts; one more gives none instead of
      // turning negative.
      if (unsigned_value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(unsigned_value);
    case Form::Negative:
      return negative_value;
    case Form::Fraction:
      return std::nullopt;
  }
  return std::nullopt;
}

namespace {
// Asking for the wrong kind throws instead of returning an error, so callers test the kind first
// when the data may hold something else.
template <typename T>
const T& held(const auto& v, const char* what) {
  if (const T* p = std::get_if<T>(&v)) return *p;
  throw kovo_base::Panic(fmt::format("json value is not {}", what));
}
}  // namespace

bool Value::boolean() const { return held<bool>(v_, "a boolean"); }
const Number& Value::number() const { return held<Number>(v_, "a number"); }
const std::string& Value::string() const { return held<std::string>(v_, "a string"); }
const Array& Value::array() const { return held<Array>(v_, "an array"); }
const Object& Value::object() const { return held<Object>(v_, "an object"); }

// Scans the members in order, so the cost grows with the object's size. The pointer refers into
// this value and goes stale when the value is changed or destroyed.
const Value* Value::find(std::string_view key) const {
  const Object* o = std::get_if<Object>(&v_);
  if (o == nullptr) return nullptr;
  for (const Member& m : *o) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

// Numbers compare with their form, so 1 and 1.0 are different values. Objects compare as lists, so
// the same members in another order are unequal too.
bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

error::Error error_at(Position at, std::string_view message) {
  return error::Error::text(fmt::format("{} at line {}, column {}", message, at.line, at.column));
}

namespace {

// The power of ten of a number's first significant digit (a number with no such digit gives a
// negative answer): only its sign matters, to tell a number too large from one too small.
std::int64_t decimal_exponent(std::string_view written) {
  // Adds the written exponent to the place of the first nonzero digit. For 250e3 that digit sits
  // at 10^2, giving 2 + 3 = 5; for 0.004e1 it sits at 10^-3, giving -3 + 1 = -2.
  std::int64_t exponent = 0;
  const std::size_t e = written.find_first_of("eE");
  if (e != std::string_view::npos) {
    std::string_view x = written.substr(e + 1);
    const bool minus = !x.empty() && x.front() == '-';
    if (!x.empty() && (x.front() == '-' || x.front() == '+')) x.remove_prefix(1);
    for (const char c : x) {
      // The cap at 2^40 keeps a very long exponent from overflowing the integer, while its sign,
      // the part that matters, survives.
      exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), std::int64_t{1} << 40);
    }
    if (minus) exponent = -exponent;
    written = written.substr(0, e);
  }
  if (!written.empty() && written.front() == '-') written.remove_prefix(1);
  const std::size_t point = std::min(written.find('.'), written.size());
  const std::size_t first = written.find_first_not_of("0.");
  if (first == std::string_view::npos) return -1;
  // Digits before the point put the first one at 10^(digits - 1); after it, at 10^-(place).
  const std::int64_t place = first < point ? static_cast<std::int64_t>(point - first) - 1
                                           : -static_cast<std::int64_t>(first - point);
  return place + exponent;
}

// Scans a borrowed text once from front to back. `peek` and `bump` need a byte to be there, so
// callers test `at_end` first or already know what the next byte is. Strings are copied into the
// values, so the tree doesn't depend on the text afterwards.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<Value> document() {
    if (text_.starts_with("\xEF\xBB\xBF")) {
      i_ = 3;  // the mark is no character of the first line
    }
    // Must come before any scanning: `bump` and the string runs take the bytes as valid UTF-8 and
    // don't check them again.
    if (!kovo_base::utf8_valid(text_)) return fail(not_utf8());
    skip_space();
    KOVO_TRY(Value v, value(0));
    skip_space();
    // Also catches what `word` leaves behind: `nullx` reads as null, and the x is then refused
    // here.
    if (i_ < text_.size()) return fail(here("text after the value"));
    return v;
  }

 private:
  std::string_view text_;
  std::size_t i_ = 0;
  Position pos_;

  error::Error here(std::string_view message) const { return error_at(pos_, message); }

  // The first byte that is not UTF-8, for the message (the text is checked whole first so the
  // scanning below may step over multi-byte characters freely).
  error::Error not_utf8() {
    std::size_t at = 0;
    Position p;
    while (at < text_.size()) {
      std::uint32_t cp = 0;
      const std::size_t len = kovo_base::detail::utf8_scalar(text_, at, cp);
      // A length of 0 marks a byte sequence that doesn't decode, so p now holds the position of
      // the first bad one.
      if (len == 0) break;
      if (cp == '\n') {
        ++p.line;
        p.column = 1;
      } else if (!(at == 0 && cp == 0xFEFF)) {
        ++p.column;
      }
      at += len;
    }
    return error_at(p, "the text is not UTF-8");
  }

  bool at_end() const { return i_ >= text_.size(); }
  char peek() const { return text_[i_]; }

  // Consumes one byte, keeping the line and the column (continuation bytes add no column).
  void bump() {
    // An é is two bytes, and only its first adds a column. A carriage return counts as a column,
    // since only a newline starts a line.
    const auto c = static_cast<unsigned char>(text_[i_++]);
    if (c == '\n') {
      ++pos_.line;
      pos_.column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++pos_.column;
    }
  }

  void skip_space() {
    while (!at_end()) {
      const char c = peek();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      bump();
    }
  }

  Result<Value> value(std::size_t depth) {
    if (at_end()) return fail(here("the text ends where a value should be"));
    const Position start = pos_;
    Value out;
    switch (peek()) {
      case '{': {
        // The document's outermost value has depth 0, so the first bracket is level 1. Level 128
        // is still read and level 129 is refused.
        KOVO_TRY(out, object(depth + 1));
        break;
      }
      case '[': {
        KOVO_TRY(out, array(depth + 1));
        break;
      }
      case '"': {
        KOVO_TRY(std::string s, string());
        out = Value(std::move(s));
        break;
      }
      case 't':
        KOVO_TRY_VOID(word("true"));
        out = Value(true);
        break;
      case 'f':
        KOVO_TRY_VOID(word("false"));
        out = Value(false);
        break;
      case 'n':
        // Nothing is assigned, because `out` already starts as null.
        KOVO_TRY_VOID(word("null"));
        break;
      default: {
        const char c = peek();
        if (c != '-' && (c < '0' || c > '9')) return fail(here("expected a value"));
        KOVO_TRY(Number n, number());
        out = Value(n);
      }
    }
    // Set last, since the assignments above replace the whole value, position included.
    out.at = start;
    return out;
  }

  Result<void> word(std::string_view w) {
    // Near the end of the text substr gives a shorter piece, which can't equal the word, so `tru`
    // fails without reading past the end.
    if (text_.substr(i_, w.size()) != w) return fail(here("expected a value"));
    for (std::size_t k = 0; k < w.size(); ++k) bump();
    return {};
  }

  Result<Value> array(std::size_t depth) {
    // Checked before the bracket is consumed, so the error points at the bracket itself. The cap
    // also bounds the recursion, and with it the stack that hostile or broken input can use.
    if (depth > kMaxDepth) return fail(here(fmt::format("nesting deeper than {} levels", kMaxDepth)));
    bump();  // [
    Array items;
    skip_space();
    // The empty array is handled apart because the loop below demands a value on each turn. That
    // same demand refuses a trailing comma: in `[1,]` the `]` is met where a value should start.
    if (!at_end() && peek() == ']') {
      bump();
      return Value(std::move(items));
    }
    for (;;) {
      skip_space();
      KOVO_TRY(Value v, value(depth));
      items.push_back(std::move(v));
      skip_space();
      if (at_end()) return fail(here("the text ends inside an array"));
      if (peek() == ',') {
        bump();
        continue;
      }
      if (peek() == ']') {
        bump();
        break;
      }
      return fail(here("expected ',' or ']'"));
    }
    // Gives back the spare capacity left by growth, since the tree may be kept for a long time.
    items.shrink_to_fit();
    return Value(std::move(items));
  }

  Result<Value> object(std::size_t depth) {
    if (depth > kMaxDepth) return fail(here(fmt::format("nesting deeper than {} levels", kMaxDepth)));
    bump();  // {
    Object members;
    skip_space();
    if (!at_end() && peek() == '}') {
      bump();
      return Value(std::move(members));
    }
    for (;;) {
      skip_space();
      if (at_end()) return fail(here("the text ends inside an object"));
      if (peek() != '"') return fail(here("expected a key in double quotes"));
      Member m;
      // Taken before the key is read, so a repeated key is reported at its opening quote.
      m.at = pos_;
      KOVO_TRY(m.key, string());
      skip_space();
      if (at_end() || peek() != ':') return fail(here("expected ':'"));
      bump();
      skip_space();
      KOVO_TRY(m.value, value(depth));
      members.push_back(std::move(m));
      skip_space();
      if (at_end()) return fail(here("the text ends inside an object"));
      if (peek() == ',') {
        bump();
        continue;
      }
      if (peek() == '}') {
        bump();
        break;
      }
      return fail(here("expected ',' or '}'"));
    }
    // Runs once per object after its closing brace, so a repeat inside a nested object is reported
    // before one in the object around it.
    KOVO_TRY_VOID(refuse_repeated_keys(members));
    members.shrink_to_fit();
    return Value(std::move(members));
  }

  // Sorting the keys once finds every repeat; the one reported is the first second-occurrence in
  // the text, as a reader going member by member would have found it.
  static Result<void> refuse_repeated_keys(const Object& members) {
    if (members.size() < 2) return {};
    std::vector<std::uint32_t> order(members.size());
    std::iota(order.begin(), order.end(), 0u);
    // The sort has to be stable, or equal keys could lose their text order. For keys a, b, b, a
    // the order becomes 0, 3, 1, 2; members 3 and 2 are repeats, and the smaller index, 2, is
    // reported.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return members[a].key < members[b].key; });
    std::optional<std::uint32_t> first_repeat;
    for (std::size_t k = 1; k < order.size(); ++k) {
      if (members[order[k]].key != members[order[k - 1]].key) continue;
      // Within equal keys the order is the text's, so order[k] is a later occurrence.
      if (!first_repeat || order[k] < *first_repeat) first_repeat = order[k];
    }
    if (!first_repeat) return {};
    const Member& m = members[*first_repeat];
    return fail(error_at(m.at, fmt::format("repeated key {}", kovo_base::debug_quote(m.key))));
  }

  Result<std::uint32_t> hex4() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      if (at_end()) return fail(here("the text ends inside a string"));
      const int d = kovo_base::hex_digit(peek());
      if (d < 0) return fail(here("bad \\u escape"));
      v = v * 16 + static_cast<std::uint32_t>(d);
      bump();
    }
    return v;
  }

  Result<std::string> string() {
    bump();  // "
    std::string out;
    for (;;) {
      if (at_end()) return fail(here("the text ends inside a string"));
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        bump();
        return out;
      }
      if (c < 0x20) return fail(here("control character in a string"));
      if (c != '\\') {
        // A run of plain bytes at once (the text is valid UTF-8 throughout).
        const std::size_t from = i_;
        // The byte at `from` is already known to be plain, so each run takes at least one byte and
        // the outer loop moves on. A quote, backslash or control character ends the run and is
        // dealt with on the next turn.
        while (!at_end()) {
          const auto d = static_cast<unsigned char>(peek());
          if (d == '"' || d == '\\' || d < 0x20) break;
          bump();
        }
        out.append(text_.substr(from, i_ - from));
        continue;
      }
      // Remembered before the backslash is consumed, so a bad escape is reported where it starts
      // and not after it.
      const Position escape_at = pos_;
      bump();
      if (at_end()) return fail(here("the text ends inside a string"));
      const char e = peek();
      bump();
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          KOVO_TRY(std::uint32_t cp, hex4());
          // A low half may only follow a high one, so meeting it first is an error.
          if (cp >= 0xDC00 && cp <= 0xDFFF)
            return fail(error_at(escape_at, "lone surrogate in a \\u escape"));
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (text_.substr(i_, 2) != "\\u")
              return fail(error_at(escape_at, "lone surrogate in a \\u escape"));
            bump();
            bump();
            KOVO_TRY(std::uint32_t low, hex4());
            if (low < 0xDC00 || low > 0xDFFF)
              return fail(error_at(escape_at, "lone surrogate in a \\u escape"));
            // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          kovo_base::append_utf8(out, cp);
          break;
        }
        default:
          return fail(error_at(escape_at, "bad escape in a string"));
      }
    }
  }

  Result<Number> number() {
    const Position start = pos_;
    const std::size_t from = i_;
    // Consumes a run of digits and returns its length, so that a point or an exponent with no
    // digit after it, as in `1.` or `2e+`, can be refused.
    auto digits = [&] {
      std::size_t n = 0;
      while (!at_end() && peek() >= '0' && peek() <= '9') {
        bump();
        ++n;
      }
      return n;
    };
    const bool negative = peek() == '-';
    if (negative) bump();
    if (at_end() || peek() < '0' || peek() > '9') return fail(error_at(start, "bad number"));
    // A leading zero must stand alone: `0` and `0.5` pass, `012` fails.
    if (peek() == '0') {
      bump();
      if (!at_end() && peek() >= '0' && peek() <= '9') return fail(error_at(start, "bad number"));
    } else {
      digits();
    }
    bool integer = true;
    if (!at_end() && peek() == '.') {
      integer = false;
      bump();
      if (digits() == 0) return fail(error_at(start, "bad number"));
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      integer = false;
      bump();
      if (!at_end() && (peek() == '+' || peek() == '-')) bump();
      if (digits() == 0) return fail(error_at(start, "bad number"));
    }
    const std::string_view written = text_.substr(from, i_ - from);
    // An integer too large for 64 bits drops out of this block and is read as a double.
    // 18446744073709551615 stays exact, while 18446744073709551616 becomes a Fraction.
    if (integer) {
      if (!negative) {
        std::uint64_t u = 0;
        const auto r = std::from_chars(written.data(), written.data() + written.size(), u);
        if (r.ec == std::errc()) return Number::of_unsigned(u);
      } else {
        std::int64_t s = 0;
        const auto r = std::from_chars(written.data(), written.data() + written.size(), s);
        if (r.ec == std::errc()) return Number::of(s);  // -0 is the integer 0
      }
    }
    double d = 0;
    const auto r = std::from_chars(written.data(), written.data() + written.size(), d);
    // from_chars leaves d untouched here and gives the same code for too large and too small, so
    // the text itself must tell them apart: 1e400 has exponent 400 and is refused, while -1e-400
    // has -400 and becomes -0.0.
    if (r.ec == std::errc::result_out_of_range) {
      // A number too small for a double is zero like any other; only one too large is refused.
      if (decimal_exponent(written) >= 0) return fail(error_at(start, "number out of range"));
      return Number::of_double(negative ? -0.0 : 0.0);
    }
    if (r.ec != std::errc()) return fail(error_at(start, "bad number"));
    return Number::of_double(d);
  }
};

// Appends to one shared string so that nested values build no temporaries. It recurses once per
// level; a tree from `read` is limited by kMaxDepth, but one built in code is as deep as its maker
// left it.
void dump_to(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Kind::Null:
      out += "null";
      break;
    case Kind::Bool:
      out += v.boolean() ? "true" : "false";
      break;
    case Kind::Number:
      out += number_text(v.number());
      break;
    case Kind::String:
      kovo_base::json_string::append_quoted(out, v.string());
      break;
    case Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value& item : v.array()) {
        if (!first) out += ',';
        first = false;
        dump_to(out, item);
      }
      out += ']';
      break;
    }
    case Kind::Object: {
      out += '{';
      bool first = true;
      for (const Member& m : v.object()) {
        if (!first) out += ',';
        first = false;
        kovo_base::json_string::append_quoted(out, m.key);
        out += ':';
        dump_to(out, m.value);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

Result<Value> read(std::string_view text) { return Parser(text).document(); }

std::string number_text(const Number& n) {
  switch (n.form) {
    case Number::Form::Unsigned:
      return fmt::format("{}", n.unsigned_value);
    case Number::Form::Negative:
      return fmt::format("{}", n.negative_value);
    case Number::Form::Fraction:
      break;
  }
  char buf[64];
  // to_chars without a precision gives the shortest text that reads back as the same double, which
  // fits the buffer with room to spare.
  const auto r = std::to_chars(buf, buf + sizeof buf, n.fraction_value);
  std::string s(buf, r.ptr);
  const std::size_t e = s.find('e');
  if (e == std::string::npos) {
    // Without the added `.0`, 72.0 would print as 72 and be read back as an integer, a different
    // form that compares unequal.
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
  }
  // 1e+16 is written 1e16 and 2.5e-07 2.5e-7.
  std::size_t d = e + 1;
  // Strips the plus sign, or steps over a minus, so that d stands on the exponent's first digit.
  // Leading zeros are then removed, but the last digit stays.
  if (d < s.size() && s[d] == '+') s.erase(d, 1);
  if (d < s.size() && s[d] == '-') ++d;
  while (d + 1 < s.size() && s[d] == '0') s.erase(d, 1);
  return s;
}

std::string dump(const Value& value) {
  std::string out;
  dump_to(out, value);
  return out;
}

nlohmann::ordered_json to_document(const Value& v) {
  switch (v.kind()) {
    case Kind::Null:
      return nullptr;
    case Kind::Bool:
      return v.boolean();
    case Kind::Number: {
      const Number& n = v.number();
      // The three forms keep their own C++ types, so the document holds unsigned, signed or
      // floating-point numbers to match, and large integers aren't rounded through a double.
      switch (n.form) {
        case Number::Form::Unsigned:
          return n.unsigned_value;
        case Number::Form::Negative:
          return n.negative_value;
        case Number::Form::Fraction:
          return n.fraction_value;
      }
      return nullptr;
    }
    case Kind::String:
      return v.string();
    case Kind::Array: {
      nlohmann::ordered_json out = nlohmann::ordered_json::array();
      for (const Value& item : v.array()) out.push_back(to_document(item));
      return out;
    }
    case Kind::Object: {
      nlohmann::ordered_json out = nlohmann::ordered_json::object();
      // ordered_json keeps insertion order, so the members stay as written. Assigning by key would
      // let a later duplicate overwrite an earlier one; `read` refuses such objects, so this
      // concerns only values built in code.
      for (const Member& m : v.object()) out[m.key] = to_document(m.value);
      return out;
    }
  }
  return nullptr;
}

}  // namespace kovo_assets::json

/*
 * Measures and cuts UTF-8 text by characters, and reads numbers that must fill the whole text.
 * Anything malformed gives no value instead of a partial one. Only the unsigned reader trims its
 * input first; the float and signed readers refuse surrounding spaces.
 */
#include "kovo_assets/gamecube/gc_character/text.hpp"

#include <charconv>
#include <limits>
#include <string>

#include "base/text.hpp"

namespace kovo_assets::gc_character::detail {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The length of the character at `i` (a bad byte counts as one character of one byte).
std::size_t char_length(std::string_view text, std::size_t i) {
  std::uint32_t cp = 0;
  const std::size_t n = kovo_base::detail::utf8_scalar(text, i, cp);
  // A length of 0 would leave the loops below stuck on a bad byte.
  return n == 0 ? 1 : n;
}

}  // namespace

std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += char_length(text, i)) ++count;
  return count;
}

// Cuts between characters, and returns a view into the same storage as `text`.
std::string_view first_characters(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < text.size(); ++k) i += char_length(text, i);
  return text.substr(0, i);
}

std::optional<std::uint32_t> recipe_number(std::string_view text) {
  return kovo_base::parse_unsigned<std::uint32_t>(kovo_base::trim(text));
}

// The sign and the special words are handled here, and the grammar is checked before `from_chars`,
// which would accept a minus of its own: "--1" fails because no digit follows the first sign.
std::optional<float> recipe_float(std::string_view text) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  const std::string word = kovo_base::ascii_lower(s);
  if (word == "inf" || word == "infinity") {
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  if (word == "nan") return std::numeric_limits<float>::quiet_NaN();

  // Digits, an optional point, digits (one side at least), then an optional exponent.
  std::size_t i = 0;
  const std::size_t int_begin = i;
  while (i < s.size() && digit(s[i])) ++i;
  const std::size_t int_end = i;
  std::size_t frac_begin = i, frac_end = i;
  if (i < s.size() && s[i] == '.') {
    frac_begin = ++i;
    while (i < s.size() && digit(s[i])) ++i;
    frac_end = i;
  }
  // Accepts "5." and ".5" but not "." alone.
  if (int_end == int_begin && frac_end == frac_begin) return std::nullopt;
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp_negative = s[i++] == '-';
    const std::size_t exp_begin = i;
    while (i < s.size() && digit(s[i])) {
      // Further digits are checked but no longer added, so a very long exponent cannot overflow;
      // by then only its sign and rough size matter.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (i == exp_begin) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;

  float value = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (r.ptr != s.data() + s.size()) return std::nullopt;
  // `from_chars` reports both directions with the same code and leaves `value` untouched, so the
  // direction is worked out from the digits.
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow or underflow, by the decimal exponent of the first significant digit.
    long long magnitude = 0;
    bool found = false;
    for (std::size_t k = int_begin; k < int_end && !found; ++k) {
      if (s[k] != '0') {
        magnitude = static_cast<long long>(int_end - k) - 1;
        found = true;
      }
    }
    for (std::size_t k = frac_begin; k < frac_end && !found; ++k) {
      if (s[k] != '0') {
        magnitude = -static_cast<long long>(k - frac_begin) - 1;
        found = true;
      }
    }
    // "1e40" has magnitude 0, and 0 + 40 gives infinity; "0.001e-50" has -3, and -3 - 50 gives 0.
    value = found && magnitude + exponent >= 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  // Applied last, so "-0" and a negative underflow both give -0.
  return negative ? -value : value;
}

std::optional<std::int32_t> signed_decimal(std::string_view text) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || !digit(s.front())) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (!digit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
    // Stopping here keeps the 64-bit sum from overflowing on long input. 2147483648 itself must
    // pass, because with a minus it is the smallest valid value; the range test after the loop
    // refuses it without one.
    if (v > std::int64_t{1} << 31) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
    return std::nullopt;
  return static_cast<std::int32_t>(v);
}

}  // namespace kovo_assets::gc_character::detail

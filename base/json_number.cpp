/*
 * Appends numbers to a string as JSON text without touching what the string already holds.
 * Integers go straight through std::to_chars. A double is first turned into its shortest
 * scientific form, split into bare digits and a decimal exponent, and then laid out again either
 * positionally or with an exponent, depending on its size.
 */
#include "base/json_number.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace kovo_base::json_number {

namespace {

constexpr double kPositionalLow = 1e-5;
constexpr double kPositionalHigh = 1e16;

// The decimal digits of a whole number, with its sign (24 characters hold any 64-bit one).
template <class Whole>
void append_whole(std::string& out, Whole value) {
  std::array<char, 24> buffer{};
  const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), r.ptr);
}

}  // namespace

void append_integer(std::string& out, std::int64_t value) { append_whole(out, value); }

void append_unsigned(std::string& out, std::uint64_t value) { append_whole(out, value); }

void append_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Zero lies below kPositionalLow, so without this branch it would come out as 0e0.
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // The shortest round-trip digits in scientific form, "d.ddde-XX", taken apart into the digits
  // and the decimal exponent of the first one, then laid out by our own rule.
  std::array<char, 40> buffer{};
  const auto r =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  std::string_view text(buffer.data(), static_cast<std::size_t>(r.ptr - buffer.data()));
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t e_at = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e_at)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view e_text = text.substr(e_at + 1);
  // std::from_chars accepts a minus but no plus; left in, the plus would make the parse fail and
  // the exponent stay 0.
  if (e_text.front() == '+') e_text.remove_prefix(1);
  std::from_chars(e_text.data(), e_text.data() + e_text.size(), exponent);

  const double magnitude = std::fabs(value);
  if (magnitude >= kPositionalLow && magnitude < kPositionalHigh) {
    const auto n = static_cast<int>(digits.size());
    if (exponent >= 0) {
      const int whole = exponent + 1;
      // 1500 arrives as digits 15 with exponent 3, so two zeros pad it to four places before the
      // point. 12.5 arrives as 125 with exponent 1 and is split after two digits.
      if (n <= whole) {
        out += digits;
        out.append(static_cast<std::size_t>(whole - n), '0');
        out += ".0";
      } else {
        out.append(digits, 0, static_cast<std::size_t>(whole));
        out += '.';
        out.append(digits, static_cast<std::size_t>(whole));
      }
    } else {
      // 0.00015 has digits 15 and exponent -4, so three zeros go between the point and the digits.
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
    return;
  }
  out += digits.front();
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += 'e';
  // Printing the parsed integer drops the zero padding of std::to_chars: e-07 becomes e-7.
  append_integer(out, exponent);
}

std::string format_double(double value) {
  std::string out;
  append_double(out, value);
  return out;
}

}  // namespace kovo_base::json_number

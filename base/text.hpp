// Text helpers: the quoted debug form of a text, bracketed hexadecimal byte lists, lossy UTF-8
// decoding, ASCII case, cutting at a character boundary and Unicode trimming.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovo_base {

namespace detail {
inline void append_hex(std::string& out, std::uint32_t value, int min_digits) {
  static constexpr char digits[] = "0123456789abcdef";
  char buf[8];
  int n = 0;
  do {
    buf[n++] = digits[value & 0xF];
    value >>= 4;
  } while (value != 0 || n < min_digits);
  while (n > 0) out += buf[--n];
}

// Decodes one UTF-8 scalar at `s[i]`; returns its length, or 0 for an invalid sequence.
inline std::size_t utf8_scalar(std::string_view s, std::size_t i, std::uint32_t& cp) {
  auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::uint8_t c = b(i);
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  static constexpr std::uint32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// The length of the maximal invalid subsequence at `s[i]`, where utf8_scalar found no scalar: the
// lead byte and the continuation bytes after it that could still have begun a valid sequence.
inline std::size_t utf8_maximal_invalid(std::string_view s, std::size_t i) {
  const auto c = static_cast<std::uint8_t>(s[i]);
  std::size_t need = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  }
  std::size_t k = 1;
  for (; k <= need && i + k < s.size(); ++k) {
    const auto b = static_cast<std::uint8_t>(s[i + k]);
    if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
  }
  return k;
}
}  // namespace detail

// How lossy UTF-8 decoding groups the bytes of a bad sequence into one U+FFFD.
enum class Utf8Lossy {
  // Each maximal invalid subsequence (a lead byte with the continuations that still fit it, or a
  // lone byte) becomes one U+FFFD: "\xE2\x82" is one, "\xFF\x80" two.
  maximal_subpart,
  // A byte that begins no scalar and every continuation byte after it become one U+FFFD:
  // "\xFF\x80" is one, "\xC0\x80\x80" one.
  lead_and_continuations,
  // Each byte that begins no scalar becomes one U+FFFD: "\xE2\x82" is two.
  each_byte,
};

// The Unicode scalar values of a UTF-8 text, each bad sequence replaced by U+FFFD.
inline std::vector<char32_t> utf8_decode_lossy(std::string_view s,
                                               Utf8Lossy rule = Utf8Lossy::maximal_subpart) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp = 0;
    const std::size_t len = detail::utf8_scalar(s, i, cp);
    if (len != 0) {
      out.push_back(cp);
      i += len;
      continue;
    }
    out.push_back(0xFFFD);
    if (rule == Utf8Lossy::maximal_subpart) {
      i += detail::utf8_maximal_invalid(s, i);
    } else if (rule == Utf8Lossy::each_byte) {
      ++i;
    } else {
      ++i;
      while (i < s.size() && (static_cast<std::uint8_t>(s[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

// The value of a hexadecimal digit in either case, or -1 for any other character.
[[nodiscard]] constexpr int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An unsigned integer written in full in `base` (2 to 36): one optional leading '+', then digits
// only; nothing for an empty text, a sign alone, a second sign, a '-' or a value past T's range.
template <typename T>
[[nodiscard]] std::optional<T> parse_unsigned(std::string_view s, int base = 10) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  T v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// Whether a Unicode scalar is white space (the White_Space property).
[[nodiscard]] constexpr bool is_unicode_white_space(std::uint32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// A text without the Unicode white space at its two ends. Bytes that are not UTF-8 count as
// text, so they are never trimmed.
[[nodiscard]] inline std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::uint32_t cp = 0;
    const std::size_t len = detail::utf8_scalar(s, begin, cp);
    if (len == 0 || !is_unicode_white_space(cp)) break;
    begin += len;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // Back to the lead byte of the last scalar (at most four bytes long).
    std::size_t lead = end - 1;
    while (lead > begin && end - lead < 4 && (static_cast<std::uint8_t>(s[lead]) & 0xC0) == 0x80) --lead;
    std::uint32_t cp = 0;
    const std::size_t len = detail::utf8_scalar(s, lead, cp);
    if (len != end - lead || !is_unicode_white_space(cp)) break;
    end = lead;
  }
  return s.substr(begin, end - begin);
}

// Whether a text is UTF-8 throughout.
[[nodiscard]] inline bool utf8_valid(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp = 0;
    const std::size_t len = detail::utf8_scalar(s, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// How debug_quote writes what is not shown as it stands.
enum class Quote {
  debug,     // NUL as \0
  log_line,  // NUL, the line and paragraph separators and the bidirectional controls as \u{..},
             // so that a text from the network can neither break a log line nor reorder it
};

// Whether a scalar reorders or breaks the text around it: U+061C, U+200E, U+200F, U+2028 to
// U+202E and U+2066 to U+2069.
[[nodiscard]] constexpr bool is_bidi_or_separator(std::uint32_t cp) noexcept {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

// The quoted, escaped debug form of a text: "common.txt" in double quotes; backslash, quote,
// tab, CR, LF and NUL escaped as \\ \" \t \r \n \0; other control characters and invalid UTF-8
// bytes as \u{..} and \x.. respectively. Quote::log_line changes what Quote says.
inline std::string debug_quote(std::string_view text, Quote style = Quote::debug) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    std::size_t len = detail::utf8_scalar(text, i, cp);
    if (len == 0) {
      out += "\\x";
      detail::append_hex(out, static_cast<std::uint8_t>(text[i]), 2);
      ++i;
      continue;
    }
    switch (cp) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case 0:
        out += style == Quote::log_line ? "\\u{0}" : "\\0";
        break;
      default:
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) ||
            (style == Quote::log_line && is_bidi_or_separator(cp))) {
          out += "\\u{";
          detail::append_hex(out, cp, 1);
          out += '}';
        } else {
          out.append(text.substr(i, len));
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

// A byte list as two-digit lower-case hexadecimal numbers in brackets: [c0, fb].
inline std::string hex_list(std::span<const std::uint8_t> bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ", ";
    detail::append_hex(out, bytes[i], 2);
  }
  out += ']';
  return out;
}

// ASCII letters in upper or lower case; every other byte (UTF-8 sequences included) unchanged.
[[nodiscard]] constexpr char ascii_upper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
[[nodiscard]] constexpr char ascii_lower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
[[nodiscard]] inline std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}
[[nodiscard]] inline std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}
// Whether two texts are the same byte for byte once ASCII letters are folded to one case.
[[nodiscard]] constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Appends the UTF-8 encoding of a Unicode scalar value (callers pass valid scalars only).
inline void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A text as valid UTF-8: its scalars kept, each bad sequence replaced by U+FFFD (under
// maximal_subpart or each_byte; lead_and_continuations is not offered here).
inline std::string utf8_lossy(std::string_view s, Utf8Lossy rule = Utf8Lossy::maximal_subpart) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp = 0;
    const std::size_t len = detail::utf8_scalar(s, i, cp);
    if (len != 0) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      append_utf8(out, 0xFFFD);
      i += rule == Utf8Lossy::each_byte ? 1 : detail::utf8_maximal_invalid(s, i);
    }
  }
  return out;
}

// The lines of a text, split at each "\n" (dropped); with `crlf` a "\r" just before it is dropped
// too. A final "\n" ends the last line rather than beginning an empty one, and an empty text has
// no lines: "a\r\n\nb" gives "a", "", "b".
[[nodiscard]] inline std::vector<std::string_view> split_lines(std::string_view text, bool crlf = true) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (crlf && lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
  }
  return out;
}

// The longest prefix of a text of at most `max_bytes` bytes that ends at a character boundary: a
// cut never falls before a continuation byte (0x80..0xBF), so a cut UTF-8 text stays UTF-8.
[[nodiscard]] constexpr std::string_view cut_at_char_boundary(std::string_view s,
                                                              std::size_t max_bytes) noexcept {
  if (s.size() <= max_bytes) return s;
  std::size_t n = max_bytes;
  while (n > 0 && (static_cast<std::uint8_t>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

}  // namespace kovo_base

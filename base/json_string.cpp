#include "base/json_string.hpp"

#include <array>
#include <cstddef>

#include "base/text.hpp"

namespace kovo_base::json_string {

namespace {

// The bytes that stand in a JSON string as they are with no UTF-8 check: printable ASCII but
// the quote and the backslash.
constexpr std::array<bool, 256> kPlainAscii = [] {
  std::array<bool, 256> plain{};
  for (std::size_t c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Most names and paths are plain ASCII: they go in whole, with no check of their UTF-8.
  std::size_t plain = 0;
  while (plain < text.size() && kPlainAscii[static_cast<unsigned char>(text[plain])]) ++plain;
  if (plain == text.size()) {
    out += '"';
    out.append(text);
    out += '"';
    return;
  }
  std::string mended;
  if (!kovo_base::utf8_valid(text)) {
    mended = kovo_base::utf8_lossy(text);
    text = mended;
    plain = 0;
  }
  out += '"';
  // Runs of characters that stand as they are go in whole.
  std::size_t from = 0;
  for (std::size_t at = plain; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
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

}  // namespace kovo_base::json_string

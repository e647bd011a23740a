// Upper case for the Latin-1 texts of the disc (team, city and player names), beside the ASCII
// case helpers of text.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.hpp"

namespace kovo_base {

// A text in upper case over the Latin-1 letters the disc's names use: a-z and U+00E0..U+00FE
// (but U+00F7, the division sign) become their capitals, U+00DF becomes "SS", U+00FF U+0178 and
// U+00B5 (micro) U+039C; every other character, and bytes that are not UTF-8, stay as they are.
[[nodiscard]] inline std::string latin1_upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp = 0;
    const std::size_t len = detail::utf8_scalar(s, i, cp);
    if (len == 0) {
      out += s[i++];
      continue;
    }
    i += len;
    if (cp >= 'a' && cp <= 'z') {
      cp -= 0x20;
    } else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) {
      cp -= 0x20;
    } else if (cp == 0xDF) {
      out += "SS";
      continue;
    } else if (cp == 0xFF) {
      cp = 0x178;
    } else if (cp == 0xB5) {
      cp = 0x39C;
    }
    append_utf8(out, cp);
  }
  return out;
}

}  // namespace kovo_base

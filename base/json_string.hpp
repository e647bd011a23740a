// Strings as the JSON the system writes shows them, for every writer of it:
//
//   quotes     the text in double quotes
//   escapes    \" \\ \b \f \n \r \t, the other control characters as \u00XX (lower-case hex);
//              every other character as it is, non-ASCII ones too
//   UTF-8      an invalid sequence becomes U+FFFD
#pragma once

#include <string>
#include <string_view>

namespace kovo_base::json_string {

void append_quoted(std::string& out, std::string_view text);

}  // namespace kovo_base::json_string

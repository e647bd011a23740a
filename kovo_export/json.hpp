// The one JSON writer of the exporter. Values are nlohmann's ordered_json, whose objects keep
// their keys in insertion order (setting a key already present replaces its value in place); only
// this writer turns them into text, never the library's own dump:
//
//   numbers  through kovo_base's JSON number rule (base/json_number.hpp): integers in decimal,
//            doubles in their shortest round-trip digits ("1.0", "0.30480003356933594", "1e-7"),
//            NaN and infinities as null. A single-precision value is stored as double(f).
//   strings  JSON escapes (\" \\ \b \f \n \r \t, other control characters as \u00XX); every
//            invalid UTF-8 sequence becomes U+FFFD
//   compact  no white space between tokens (the JSON chunk of a .glb)
//   pretty   two-space indentation, one member or element a line, ": " after a key, "{}" and
//            "[]" for empty containers, no final line feed (Out::json adds one)
//
// The writer never throws.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace kovo_export::json {

using Value = nlohmann::ordered_json;

[[nodiscard]] std::string compact(const Value& value);
[[nodiscard]] std::string pretty(const Value& value);

// A single-precision value as the documents store it.
[[nodiscard]] inline Value number(float f) { return Value(static_cast<double>(f)); }

}  // namespace kovo_export::json

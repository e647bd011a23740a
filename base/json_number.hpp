// Numbers as the JSON the system writes shows them, the same on every machine and C library.
//
//   integers   plain decimal with a '-' when negative: 0, -1, 18446744073709551615
//   doubles    the shortest digits that read back as the same double (a float is widened to
//              double first, exactly); positional with ".0" after a whole number when
//              1e-5 <= |x| < 1e16 ("1.0", "0.00001", "1000000000000000.0"), otherwise an
//              exponent with no '+' and no zero padding ("1e-7", "-4.371138828673793e-8", "1e16")
//   zero       keeps its sign: "0.0", "-0.0"
//   NaN, +-inf "null"
#pragma once

#include <cstdint>
#include <string>

namespace kovo_base::json_number {

void append_integer(std::string& out, std::int64_t value);
void append_unsigned(std::string& out, std::uint64_t value);
void append_double(std::string& out, double value);

[[nodiscard]] std::string format_double(double value);

}  // namespace kovo_base::json_number

// Text rules shared by the GameCube roster and recipe readers: trimming, counting characters
// (Unicode scalars of the UTF-8 the tables' Latin-1 texts were turned into) and the exact number
// syntaxes of the look recipes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kovo_assets::gc_character::detail {

// The number of characters (Unicode scalars; a bad byte counts as one).
[[nodiscard]] std::size_t characters(std::string_view text);
// The first `n` characters (the whole text when it is shorter).
[[nodiscard]] std::string_view first_characters(std::string_view text, std::size_t n);
// A recipe number: the text trimmed at both ends, then an optional "+" and decimal digits only,
// within 32 bits.
[[nodiscard]] std::optional<std::uint32_t> recipe_number(std::string_view text);
// A 32-bit float as the recipes write it: an optional sign, then decimal digits with an optional
// point (digits on at least one side) and an optional exponent ("e" or "E", an optional sign,
// digits), or "inf", "infinity" or "nan" in any letter case; nothing else, no spaces. Rounded to
// nearest; too large a value is an infinity, too small a zero, each of its sign.
[[nodiscard]] std::optional<float> recipe_float(std::string_view text);
// A signed 32-bit decimal: an optional "+" or "-", then digits only, within range.
[[nodiscard]] std::optional<std::int32_t> signed_decimal(std::string_view text);

}  // namespace kovo_assets::gc_character::detail

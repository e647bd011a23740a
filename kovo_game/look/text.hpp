// Helpers over the disc's texts: templates filled with values, replacements, the written line
// break (a backslash and "n") turned into a real one, texts that count as absent, and text wrapped
// to a font's width.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/art/font.hpp"

namespace kovo_game::look {

// Fills a disc template: for n = 1 up to the number of values, every "%ns" and then every "%nd"
// becomes value n; then every written line break (a backslash and "n") becomes one space. Each
// replacement works on the text the previous one left.
[[nodiscard]] std::string fill(std::string_view text, std::span<const std::string> values);
// Every `from` in `text` replaced by `to`, left to right, the replaced text not searched again.
[[nodiscard]] std::string replace_all(std::string_view text, std::string_view from, std::string_view to);
// The text when it is there, not empty and not exactly "n/a".
[[nodiscard]] std::optional<std::string> present(std::optional<std::string> text);
// A disc text with each two-character backslash-n turned into a line break.
[[nodiscard]] std::string unescape(std::string_view text);

// The lines of a text wrapped to `width` font pixels: a written line break (a backslash and "n")
// breaks the line as a real one does, and each part keeps at least one line, so two breaks in a
// row give an empty line. Words are split at Unicode white space; a word goes on the line while
// the line with one space and the word measures at most `width`, and a word wider than that
// stands alone.
[[nodiscard]] std::vector<std::string> wrap(const kovo_assets::font::Font& font, std::string_view text,
                                            std::int32_t width);

}  // namespace kovo_game::look

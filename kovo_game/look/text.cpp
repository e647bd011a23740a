/*
 * Turns raw disc strings into text that can be shown: placeholders filled, written breaks
 * resolved, long text cut to a pixel width. `fill` and `wrap` both build on `replace_all`, but
 * treat a written break differently: `fill` flattens it to a space, while `wrap` makes it a real
 * line feed and then splits there. No state is kept between calls.
 */
#include "kovo_game/look/text.hpp"

#include "base/text.hpp"

#include <fmt/format.h>

namespace kovo_game::look {

namespace {

// Splits a text into words at Unicode white space; bytes that are not UTF-8 are text.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  std::size_t i = 0;
  while (i < text.size()) {
    std::uint32_t cp = 0;
    std::size_t len = kovo_base::detail::utf8_scalar(text, i, cp);
    const bool space = len != 0 && kovo_base::is_unicode_white_space(cp);
    // Length 0 means the byte did not decode; counting it as one byte of a word keeps the loop
    // moving.
    if (len == 0) len = 1;
    if (space) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += len;
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

}  // namespace

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would be found at `at` without advancing it, so the loop below would never
  // end.
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t found = text.find(from, at);
    if (found == std::string_view::npos) break;
    out.append(text.substr(at, found - at));
    out.append(to);
    at = found + from.size();
  }
  out.append(text.substr(at));
  return out;
}

std::string fill(std::string_view text, std::span<const std::string> values) {
  std::string out(text);
  for (std::size_t n = 1; n <= values.size(); ++n) {
    // Ten or more values do not clash: "%1s" is not found inside "%10s", because the letter must
    // follow the digit directly. A value that itself contains "%2s" is filled in turn by value 2.
    out = replace_all(out, fmt::format("%{}s", n), values[n - 1]);
    out = replace_all(out, fmt::format("%{}d", n), values[n - 1]);
  }
  return replace_all(out, "\\n", " ");
}

std::optional<std::string> present(std::optional<std::string> text) {
  if (!text || text->empty() || *text == "n/a") return std::nullopt;
  return text;
}

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::vector<std::string> wrap(const kovo_assets::font::Font& font, std::string_view text,
                              std::int32_t width) {
  // The parts and words below are views into this string, so it has to live as long as the loop.
  const std::string broken = replace_all(text, "\\n", "\n");
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (true) {
    const std::size_t end = broken.find('\n', from);
    const std::string_view part =
        std::string_view(broken).substr(from, end == std::string::npos ? std::string::npos : end - from);
    std::string line;
    bool empty = true;
    for (std::string_view word : words_of(part)) {
      if (empty) {
        line = word;
        empty = false;
        continue;
      }
      std::string candidate = line + " " + std::string(word);
      // The joined line is measured as a whole. With width 100, a line of 60 whose candidate
      // measures 104 is closed at 60 and the word opens the next line.
      if (font.measure(candidate) > width) {
        lines.push_back(std::move(line));
        line = word;
      } else {
        line = std::move(candidate);
      }
    }
    // Runs even when the part had no words, which is what keeps blank lines.
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

}  // namespace kovo_game::look

/*
 * Adds the completion page's wording and star to a list of pieces that the caller owns.
 * static_words picks the layout elements whose text id names a line of one text file, makes the
 * written breaks real and hands the result to write, which splits it and places it line by line.
 * star works alone and needs no layout element. The functions keep no state of their own between
 * calls.
 */
#include "kovo_game/pages/career/completed_view.hpp"

#include <string>

#include "base/text.hpp"
#include "kovo_game/look/place.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/look/text.hpp"

namespace kovo_game::completed_view {

namespace {

constexpr std::uint8_t kTextKind = 4;
constexpr std::uint32_t kPlain = 0xFFBBDCDC;
constexpr float kLineWithoutFont = 20.0f;

// The text after its leading white space.
std::string_view without_leading_space(std::string_view line) {
  // Trimming cuts both ends, so the trimmed view only supplies the offset of the first kept
  // character: "  AB " gives "AB ", its last space kept.
  const std::string_view kept = kovo_base::trim(line);
  return kept.empty() ? kept : line.substr(static_cast<std::size_t>(kept.data() - line.data()));
}

}  // namespace

void static_words(std::vector<look::Piece>& pieces, look::Labels& labels, const look::Look& look,
                  engine::Assets<engine::Image>& images, std::span<const kovo_assets::font::Element> elements,
                  std::string_view file_name, std::uint8_t file_number) {
  for (const auto& e : elements) {
    if (e.kind != kTextKind) continue;
    const std::vector<std::uint16_t> ids = e.texts();
    if (ids.empty() || (ids.front() >> 8) != file_number) continue;
    const auto line = look.text(file_name, ids.front() & 0xFFu);
    if (!line) continue;
    write(pieces, labels, look, images, e, look::replace_all(*line, "\\n", "\n"));
  }
}

void write(std::vector<look::Piece>& pieces, look::Labels& labels, const look::Look& look,
           engine::Assets<engine::Image>& images, const kovo_assets::font::Element& element,
           std::string_view text) {
  const auto at = element.position();
  if (!at) return;
  const std::uint32_t font = look::property(element, 13).value_or(2);
  const std::uint32_t colour = element.colour().value_or(kPlain);
  const float step =
      font < look.fonts.size() ? static_cast<float>(look.fonts[font].line_height) : kLineWithoutFont;
  std::size_t k = 0;
  std::size_t begin = 0;
  // With `<=` a closing break still yields a last, empty line: "A\n" gives "A" and then "".
  // Setting begin to end + 1 after the final line passes the size and ends the loop.
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    const std::string_view line = without_leading_space(text.substr(begin, end - begin));
    look::place(pieces, labels, look, images, font, line, float(at->x), float(at->y) + float(k) * step,
                colour, element.align);
    ++k;
    begin = end + 1;
  }
}

void star(std::vector<look::Piece>& pieces, const look::Look& look, float x, float y) {
  look::Piece p;
  p.image = look.row_star;
  const glm::vec2 half = look.row_star_size / 2.0f;
  p.rect = {x - half.x, y - half.y, x + half.x, y + half.y};
  pieces.push_back(std::move(p));
}

}  // namespace kovo_game::completed_view

/*
 * Lays out the controller page as a list of pieces: the pad drawing, five text rows, then a chart
 * or the button combinations. The pieces function drives the rest, with text appending a label
 * when one could be made and combinations drawing the glyphs that combination_glyphs picks for the
 * layout. Glyph drawing reads look.buttons unchecked, relying on the early return in pieces.
 */
#include "kovo_game/pages/options/diagram.hpp"

#include <string>
#include <utility>

#include "kovo_game/look/dialog.hpp"

namespace kovo_game::diagram {

namespace {

constexpr std::size_t kRowFont = 2, kCombinationFont = 0;
constexpr float kGlyphHeight = 16.0f;
constexpr float kGlyphGap = 3.0f, kTextGap = 5.0f;
constexpr float kCombinationX = 328.0f, kCombinationY = 185.0f, kCombinationStep = 27.0f;

std::string with_person(std::string text, std::uint64_t person) {
  const std::string n = std::to_string(person + 1);
  // The search resumes behind the inserted number, so replaced text isn't scanned again. Person 0
  // turns "Player %1N" into "Player 1".
  for (std::size_t at = text.find("%1N"); at != std::string::npos; at = text.find("%1N", at + n.size()))
    text.replace(at, 3, n);
  return text;
}

void text(std::vector<look::Piece>& out, look::Labels& labels, const look::Look& look,
          engine::Assets<engine::Image>& images, std::size_t font, const std::string& text, float x, float y,
          std::uint32_t colour, std::uint8_t align) {
  if (auto p = labels.text(look, images, font, text, x, y, colour, std::nullopt, align))
    out.push_back(std::move(*p));
}

void combinations(std::vector<look::Piece>& out, look::Labels& labels, const look::Look& look,
                  engine::Assets<engine::Image>& images, std::uint8_t layout) {
  for (std::size_t i = 0; i < kCombinations.size(); ++i) {
    const Combination& c = kCombinations[i];
    // Rows are 27 apart, from 185 for the first to 347 for the seventh.
    const float y = kCombinationY + kCombinationStep * static_cast<float>(i);
    float x = kCombinationX;
    for (const std::uint8_t g : combination_glyphs(i, layout)) {
      const Glyph& glyph = kGlyphs[g];
      // Keeps the glyph's proportions at a fixed height: a 31 x 21 glyph becomes about 23.6 wide,
      // and the next starts 3 further on.
      const float w = kGlyphHeight * glyph.w / glyph.h;
      look::Piece p;
      p.rect = {x, y, x + w, y + kGlyphHeight};
      p.image = look.buttons->image;
      p.source = engine::PixelRect{{glyph.x, glyph.y}, {glyph.x + glyph.w, glyph.y + glyph.h}};
      out.push_back(std::move(p));
      x += w + kGlyphGap;
    }
    // Comes on top of the gap after the last glyph, so the text starts 8 units past it.
    x += kTextGap;
    text(out, labels, look, images, kCombinationFont, pause::controller(look, c.line, c.fallback), x, y,
         kCombinationText, 0);
  }
}

}  // namespace

std::vector<std::uint8_t> combination_glyphs(std::size_t row, std::uint8_t layout) {
  if (row >= kCombinations.size()) return {};
  const Combination& c = kCombinations[row];
  // Copies just the used slots; the zeros filling the rest of the array would otherwise be drawn
  // as glyph 0.
  std::vector<std::uint8_t> out(c.glyphs.begin(), c.glyphs.begin() + static_cast<std::ptrdiff_t>(c.count));
  // Row 0 changes from 3, 4, 5 to 0, 4, 5 and row 6 from 1, 4, 6, 5, 7 to 2, 4, 6, 5, 7. Rows 4
  // and 5 are the same in both layouts, and any layout other than 1 gets the table as it is.
  if (layout == 1) {
    // Layout B moves the first button of the layout-bound rows.
    switch (row) {
      case 0:
        out[0] = 0;
        break;
      case 1:
      case 2:
      case 3:
        out[0] = 1;
        break;
      case 6:
        out[0] = 2;
        break;
      default:
        break;
    }
  }
  return out;
}

std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                engine::Assets<engine::Image>& images, std::uint8_t layout,
                                std::uint64_t person, std::uint8_t side, std::uint64_t row, bool vibration) {
  std::vector<look::Piece> out;
  if (!look.buttons) return out;
  // The button sheet holds the pad drawing.
  look::Piece pad;
  pad.rect = {80, 180, 336, 436};
  pad.image = look.buttons->image;
  out.push_back(std::move(pad));

  const std::string side_line = side == 0   ? pause::controller(look, 12, "Offense")
                                : side == 1 ? pause::controller(look, 13, "Offense")
                                            : pause::controller(look, 0, "Offense");
  const std::string switch_word =
      vibration ? pause::controller(look, 38, "ON") : pause::controller(look, 39, "OFF");
  struct Row {
    std::string text;
    float x, y;
  };
  // The order here is the selection order, as `row` is compared with the index; a value of 5 or
  // more highlights nothing. The layout picks its own line, 9 for layout 0 and 10 for layout 1.
  const std::array<Row, 5> rows{{
      {with_person(pause::controller(look, 8, "Player %1N"), person), 190, 95},
      {pause::controller(look, 9 + std::size_t{layout}, "Layout A"), 190, 120},
      {side_line, 190, 145},
      {pause::controller(look, 37, "Vibration") + "  " + switch_word, 450, 390},
      {pause::controller(look, 28, "Continue"), 520, 412},
  }};
  for (std::size_t k = 0; k < rows.size(); ++k)
    text(out, labels, look, images, kRowFont, rows[k].text, rows[k].x, rows[k].y,
         row == k ? kSelected : kPlain, 1);

  // Sides 0 and 1 share one chart routine, told apart by the flag; higher values show the
  // combinations.
  if (side <= 1) {
    pause::controller_rows(out, look, labels, images, layout, side == 1, 70, 90);
  } else {
    combinations(out, labels, look, images, layout);
  }
  return out;
}

}  // namespace kovo_game::diagram

/*
 * Builds the pieces of a dialog box and of the controller chart, in units of a 640 by 480 screen.
 * `dialog` measures the title and rows first, sizes the panel from them, then adds the dark layer,
 * panel, title, rows and row marks in drawing order. `wrap` breaks text with the same font that
 * `dialog` uses for titles, so its result suits a title. The chart is made of `icon` and `line`
 * calls, which append to the caller's list, as `arrows` does. Nothing is kept here between calls.
 */
#include "kovo_game/look/dialog.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "base/num.hpp"
#include "base/text.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/look/text.hpp"

namespace kovo_game::pause {

namespace {

// Titles, wrapping and the chart's reach need the third font.
constexpr std::size_t kFont2 = 2;

// Split at every newline; a trailing newline gives a last empty part, an empty text one empty part.
std::vector<std::string_view> parts(std::string_view text) {
  // The parts are views into `text`, so the caller's string must outlive them; `dialog` and `wrap`
  // both hold theirs in a local.
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t lf = text.find('\n');
    out.push_back(text.substr(0, lf));
    if (lf == std::string_view::npos) return out;
    text.remove_prefix(lf + 1);
  }
}

// The words of a paragraph: the runs between Unicode white space. Bytes that are not UTF-8 count
// as text.
std::vector<std::string_view> words(std::string_view text) {
  // `start` is npos between words. In " ab c" it becomes 1, "ab" is stored at i = 3, `start`
  // becomes 4, and the final "c" is stored after the loop. An invalid byte has length 0 and is
  // stepped over as one byte, so the loop moves on.
  std::vector<std::string_view> out;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    const std::size_t len = kovo_base::detail::utf8_scalar(text, i, cp);
    const bool space = len != 0 && kovo_base::is_unicode_white_space(cp);
    const std::size_t next = i + (len == 0 ? 1 : len);
    if (space && start != std::string_view::npos) {
      out.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = i;
    }
    i = next;
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

float width_of(const kovo_assets::font::Font& font, std::string_view text) {
  return static_cast<float>(font.measure(text));
}

// --- The controller chart ---

struct Sprite {
  engine::PixelRect rect;
  float offset = 0.0f;  // of its left edge from the chart's x
};

struct TextLine {
  std::size_t line = 0;
  std::string_view fallback;
};

constexpr engine::PixelRect px(float l, float t, float r, float b) { return {{l, t}, {r, b}}; }

// Offsets from the chart's corner. Both y values are centre heights, because `icon` and `line`
// centre on the y they get.
struct ChartRow {
  std::array<std::optional<Sprite>, 2> sprites;
  float icon_y = 0.0f;
  float text_x = 0.0f;
  float text_y = 0.0f;
};

// The order must match `row_text`. In a row of two sprites, the first, 31 wide, covers 259 to 290
// and the second 294 to 325, so the text moves from 299 to 329.
const std::array<ChartRow, 9> kChartRows{{
    {{Sprite{px(168, 51, 192, 77), 262}, std::nullopt}, 25, 299, 25},
    {{Sprite{px(36, 52, 60, 76), 259}, std::nullopt}, 60, 299, 60},
    {{Sprite{px(36, 84, 60, 108), 259}, std::nullopt}, 85, 299, 85},
    {{Sprite{px(4, 52, 28, 76), 259}, std::nullopt}, 115, 299, 115},
    {{Sprite{px(4, 84, 28, 108), 259}, std::nullopt}, 145, 299, 145},
    {{Sprite{px(97, 85, 128, 106), 259}, Sprite{px(65, 84, 96, 108), 294}}, 170, 329, 168},
    {{Sprite{px(129, 85, 160, 106), 259}, Sprite{px(129, 52, 160, 76), 294}}, 195, 329, 193},
    {{Sprite{px(57, 169, 73, 191), 265}, std::nullopt}, 225, 299, 225},
    {{Sprite{px(99, 54, 125, 73), 259}, std::nullopt}, 255, 299, 258},
}};

constexpr TextLine kPass{3, "Pass"}, kShoot{2, "Shoot"}, kNone{27, "N/A"}, kTrick{4, "Trick Move"},
    kChange{22, "Change Players"}, kBlock{7, "Block / Rebound"}, kSteal{23, "Steal"};

// Rows 1 to 4, the four action buttons, of a chart.
std::array<TextLine, 4> action_rows(std::uint32_t layout, bool defence) {
  // Layout numbers other than 1 and 2 fall back to chart A. Without `defence`, charts A and C read
  // the same.
  const char chart = layout == 1 ? 'B' : layout == 2 ? 'C' : 'A';
  if (!defence) {
    if (chart == 'B') return {kShoot, kPass, kTrick, kNone};
    return {kPass, kShoot, kNone, kTrick};
  }
  if (chart == 'B') return {kBlock, kChange, kSteal, kBlock};
  if (chart == 'C') return {kChange, kBlock, kBlock, kSteal};
  return {kChange, kNone, kBlock, kSteal};
}

// `row` must be below 9: the default case takes 1 to 4 and subtracts 1 to index the action rows.
TextLine row_text(std::size_t row, std::uint32_t layout, bool defence) {
  switch (row) {
    case 0:
      return {6, "Move Player"};
    case 5:
    case 6:
      return {5, "Turbo"};
    case 7:
      return {defence ? std::size_t{25} : std::size_t{26}, "Strategy"};
    case 8:
      return {24, "Pause"};
    default:
      return action_rows(layout, defence)[row - 1];
  }
}

}  // namespace

// The cap at 1 keeps the base of `pow` from going negative. A dim of 0.5 gives 1 - 0.5^2.2, about
// 0.78, so the layer darkens faster than `dim` rises.
float darkening(float dim) {
  const double d = std::min(static_cast<double>(dim), 1.0);
  return static_cast<float>(1.0 - std::pow(1.0 - d, 2.2));
}

std::vector<look::Piece> dialog(const look::Look& look, const boards::Gm& gm, look::Labels& labels,
                                engine::Assets<engine::Image>& images, boards::Panels& panels,
                                const Dialog& d) {
  std::vector<look::Piece> out;
  if (look.fonts.size() <= kFont2) return out;
  const kovo_assets::font::Font& title_font = look.fonts[kFont2];

  // `lines` holds views into this string, so it must live until the title is drawn. An empty title
  // skips `parts`, which would return one empty line and add a title's height and gap.
  const std::string title = look::unescape(d.title);
  std::vector<std::string_view> lines;
  if (!title.empty()) lines = parts(title);
  const auto g = static_cast<float>(title_font.line_height);
  const auto f = static_cast<float>(title_font.text_height);
  const float h = lines.empty() ? 0.0f : static_cast<float>(lines.size() - 1) * g + f;

  const std::size_t row_font = d.font < look.fonts.size() ? d.font : kFont2;
  const kovo_assets::font::Font& rows_font = look.fonts[row_font];
  const float row_height = static_cast<float>(rows_font.text_height);
  const float p = row_height + 6.0f;

  float text_width = d.min_width;
  for (const std::string_view l : lines)
    text_width = kovo_base::max_number(text_width, width_of(title_font, l));
  for (const std::string& r : d.rows) text_width = kovo_base::max_number(text_width, width_of(rows_font, r));

  // Laid out around the screen's centre line, then moved down by 240.
  const auto n = static_cast<float>(d.rows.size());
  // With a one-line title and two rows, text heights of 20 give p = 26, content = 52 + 20 + 20 =
  // 92 and t = -46. The rows start at -6 and end at 40, so with 40 of margin the box must cover
  // -86 to 80 and is centred on 237.
  const float content = h > 0.0f ? n * p + 20.0f + h : n * p;
  const float t = -content / 2.0f;
  const float rows_top = h > 0.0f ? t + 20.0f + h : t;
  const float bottom = d.rows.empty() ? t + h : rows_top + (n - 1.0f) * p + row_height;
  const float y0 = std::min(t - 40.0f, 0.0f);
  const float y1 = std::max(bottom + 40.0f, 0.0f);
  float box_w = text_width + 80.0f;
  float box_h = 0.75f * box_w;
  // The width sets a 4:3 box unless the content is taller than that; then the height sets the
  // width.
  if (box_w < 4.0f / 3.0f * (y1 - y0)) {
    box_w = 4.0f / 3.0f * (y1 - y0);
    box_h = y1 - y0;
  }
  const float centre_y = 240.0f + (y0 + y1) / 2.0f;

  if (d.dim > 0.0f) {
    look::Piece layer;
    layer.rect = {0.0f, 0.0f, 640.0f, 480.0f};
    layer.image = gm.white;
    layer.tint = engine::Color::srgba(0.0f, 0.0f, 0.0f, darkening(d.dim));
    out.push_back(std::move(layer));
  }
  out.push_back(panels.get_inked({320.0f - box_w / 2.0f, centre_y - box_h / 2.0f, box_w, box_h}, 255,
                                 boards::kCommonInk, gm, images));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float top = 240.0f + t + static_cast<float>(i) * g;
    if (auto piece = labels.text(look, images, kFont2, lines[i], 320.0f, top, kTitleColour, std::nullopt, 1))
      out.push_back(std::move(*piece));
  }
  std::vector<look::Piece> stars;
  for (std::size_t i = 0; i < d.rows.size(); ++i) {
    const look::RowSpot spot{{320.0f, 240.0f + rows_top + static_cast<float>(i) * p}, row_font, 0, 1};
    look::screen_row(out, stars, labels, look, images, spot, d.rows[i], i == d.selected, true, d.frames);
  }
  // The marks are collected apart and added last, so that they lie on top of all the rows.
  out.insert(out.end(), std::make_move_iterator(stars.begin()), std::make_move_iterator(stars.end()));
  return out;
}

// Fills each line with as many words as fit; a word wider than `width` gets a line to itself and
// is not split. Runs of white space shrink to one space. A width that is zero, negative or not a
// number returns the text unchanged.
std::string wrap(const look::Look& look, std::string_view text, float width) {
  if (!(width > 0.0f) || look.fonts.size() <= kFont2) return std::string(text);
  const kovo_assets::font::Font& font = look.fonts[kFont2];
  const std::string broken = look::unescape(text);
  std::string out;
  out.reserve(broken.size() + 16);
  bool first_line = true;
  // A flag rather than a test for empty `out` marks the first line, because that line may itself
  // be empty.
  const auto finish = [&](const std::string& line) {
    if (!first_line) out += '\n';
    out += line;
    first_line = false;
  };
  for (const std::string_view paragraph : parts(broken)) {
    std::string current;
    for (const std::string_view word : words(paragraph)) {
      if (current.empty()) {
        current = word;
        continue;
      }
      std::string candidate = current;
      candidate += ' ';
      candidate += word;
      if (static_cast<float>(font.ink_width(candidate)) > width) {
        finish(current);
        current = word;
      } else {
        current = std::move(candidate);
      }
    }
    // Also runs for a paragraph without words, which keeps blank lines in the result.
    finish(current);
  }
  return out;
}

void controller_rows(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
                     engine::Assets<engine::Image>& images, std::uint32_t layout, bool defence, float x,
                     float y) {
  for (std::size_t row = 0; row < kChartRows.size(); ++row) {
    const ChartRow& r = kChartRows[row];
    for (const auto& sprite : r.sprites) {
      if (!sprite) continue;
      const engine::PixelRect& s = sprite->rect;
      // `offset` gives the left edge but `icon` wants the centre, hence the half width: the first
      // sprite, 24 wide at 262, is centred on x + 274. Passing its own height keeps it at its
      // original size.
      icon(pieces, look, s, x + sprite->offset + (s.max.x - s.min.x) / 2.0f, y + r.icon_y, s.max.y - s.min.y);
    }
    const TextLine text = row_text(row, layout, defence);
    line(pieces, look, labels, images, 0, controller(look, text.line, text.fallback), x + r.text_x,
         y + r.text_y, kChartColour, 0);
  }
}

// `y` is the middle of the text, not its top. The measured width is returned even when no label
// was made; only a missing font gives 0.
float line(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
           engine::Assets<engine::Image>& images, std::size_t font, std::string_view text, float x, float y,
           std::uint32_t colour, std::uint8_t align) {
  if (font >= look.fonts.size()) return 0.0f;
  const kovo_assets::font::Font& f = look.fonts[font];
  const float top = y - 0.5f * static_cast<float>(f.text_height);
  if (auto piece = labels.text(look, images, font, text, x, top, colour, std::nullopt, align))
    pieces.push_back(std::move(*piece));
  return width_of(f, text);
}

// The width follows from `height` so that the sprite keeps its proportions. A sprite without
// height is dropped before it can cause a division by zero.
void icon(std::vector<look::Piece>& pieces, const look::Look& look, const engine::PixelRect& sprite, float x,
          float y, float height) {
  const float sprite_h = sprite.max.y - sprite.min.y;
  if (!look.buttons || !(sprite_h > 0.0f)) return;
  const float w = height * (sprite.max.x - sprite.min.x) / sprite_h;
  look::Piece piece;
  piece.rect = {x - w / 2.0f, y - height / 2.0f, x + w / 2.0f, y + height / 2.0f};
  piece.image = look.buttons->image;
  piece.source = sprite;
  piece.tint = engine::Color::white();
  pieces.push_back(std::move(piece));
}

// `width` is that of the text between the arrows. At x = 320 and a width of 100, the left arrow
// ends at 256 and the right one starts at 384.
void arrows(std::vector<look::Piece>& pieces, const look::Look& look, float x, float y, float width) {
  if (!look.arrows) return;
  const glm::vec2 s = look.arrows->size;
  const float left_end = x - width / 2.0f - 14.0f;
  const float right_start = x + width / 2.0f + 14.0f;
  look::Piece left;
  left.rect = {left_end - s.x, y - s.y / 2.0f, left_end, y + s.y / 2.0f};
  left.image = look.arrows->left;
  look::Piece right;
  right.rect = {right_start, y - s.y / 2.0f, right_start + s.x, y + s.y / 2.0f};
  right.image = look.arrows->right;
  pieces.push_back(std::move(left));
  pieces.push_back(std::move(right));
}

std::string controller(const look::Look& look, std::size_t line, std::string_view fallback) {
  if (auto text = look.text("contconfig.txt", line)) return std::move(*text);
  return std::string(fallback);
}

}  // namespace kovo_game::pause

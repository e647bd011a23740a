/*
 * Lays out a block of text once and then emits it several times, back to front, as shadow, outline
 * and fill. The alignment fixes the block's top and each line's left edge; a pass only adds its
 * offset, stretch, colour and alpha. Labels come from the shared `labels` store at the origin and
 * are scaled and moved here.
 */
#include "kovo_game/look/writer.hpp"

#include <algorithm>
#include <utility>

namespace kovo_game::hud {

namespace {

// Reads two bits of the alignment: 9 (binary 1001) gives 1 at shift 0, centred, and 2 at shift 2,
// bottom.
std::uint8_t field(std::uint8_t align, int shift) {
  const std::uint8_t v = (align >> shift) & 3;
  return v == 3 ? 0 : v;
}

struct Pass {
  Rgba colour;
  float dx = 0.0f;
  float dy = 0.0f;
  float stretch = 1.0f;
  float alpha = 1.0f;
};

}  // namespace

void Writer::text(std::vector<look::Piece>& pieces, std::string_view text, const TextStyle& style,
                  std::uint8_t align, float x, float y, float alpha) {
  if (style.font >= look.fonts.size()) return;
  const kovo_assets::font::Font& font = look.fonts[style.font];
  const std::size_t index = static_cast<std::size_t>(style.font);

  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const float s = static_cast<float>(font.line_height), h = static_cast<float>(font.text_height);
  // The last line counts its text height, not a full advance: 3 lines with advance 20 and height
  // 16 at scale 0.5 give (2 x 20 + 16) x 0.5 = 28. `lines` has at least one entry, so the
  // subtraction cannot wrap.
  const float block = (static_cast<float>(lines.size() - 1) * s + h) * style.scale;
  const std::uint8_t horizontal = field(align, 0), vertical = field(align, 2);
  const float top = vertical == 1 ? y - block / 2 : vertical == 2 ? y - block : y;
  // A NaN alpha fails the comparison and becomes 0.
  const float a = alpha > 0.0f ? std::min(alpha, 1.0f) : 0.0f;

  std::vector<Pass> passes;
  if (style.shadow == 1)
    passes.push_back({style.shadow_colour, style.shadow_dx, style.shadow_dy, style.shadow_stretch, a});
  const bool outline = style.outline == 1;
  if (outline) {
    const float dx = style.outline_dx, dy = style.outline_dy;
    // The eight outline copies overlap, so they fade faster than the text: at alpha 0.5 each has
    // about 0.016 and the text 0.25.
    const float a6 = a * a * a * a * a * a;
    for (const auto& [ox, oy] : std::initializer_list<std::pair<float, float>>{
             {-dx, -dy}, {-dx, 0}, {-dx, dy}, {0, -dy}, {dx, -dy}, {dx, 0}, {dx, dy}, {0, dy}}) {
      passes.push_back({style.outline_colour, ox, oy, 1.0f, a6});
    }
  }
  passes.push_back({style.colour, 0.0f, 0.0f, 1.0f, outline ? a * a : a});

  for (const Pass& pass : passes) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      auto label = labels.text(look, images, index, lines[i], 0.0f, 0.0f, word(pass.colour), std::nullopt, 0);
      if (!label) continue;
      const float width = static_cast<float>(font.measure(lines[i])) * style.scale;
      float left = horizontal == 1 ? x - width / 2 : horizontal == 2 ? x - width : x;
      float line_top = top + static_cast<float>(i) * s * style.scale;
      left += pass.dx;
      line_top += pass.dy;
      const look::Rect unit = label->rect;
      const float x0 = left + unit.min_x * style.scale;
      const float y0 = line_top + unit.min_y * style.scale * pass.stretch;
      const float x1 = x0 + (unit.max_x - unit.min_x) * style.scale;
      const float y1 = y0 + (unit.max_y - unit.min_y) * style.scale * pass.stretch;
      // A negative stretch swaps the edges: unit rows 2 to 12 at scale 1 and stretch -1 give -2
      // and -12 from the line's top, so they are put back in order.
      label->rect = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
      label->tint = engine::Color::srgba(1, 1, 1, pass.alpha);
      pieces.push_back(std::move(*label));
    }
  }
}

}  // namespace kovo_game::hud

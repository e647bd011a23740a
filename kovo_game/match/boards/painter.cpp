/*
 * Paints the boards' layout screens and texts by appending to Painter::pieces, whose order is the
 * stacking order. layout() walks a screen's elements backwards, looks up a fill by element id and
 * picks the drawing by element kind; text elements go through text(), which plan.cpp also calls
 * directly for entries and lines. Whatever is to lie above a screen must therefore be painted
 * after its layout() call.
 */
#include "kovo_game/match/boards/painter.hpp"

#include <algorithm>

#include "kovo_game/look/rows.hpp"
#include "kovo_game/match/boards/boards.hpp"

namespace kovo_game::boards {

namespace {

using kovo_assets::font::Element;

// Element kinds the boards paint.
constexpr std::uint8_t kBox = 2, kPicture = 3, kText = 4, kPlainText = 11, kStyled = 35, kPortrait = 24,
                       kPortraitToo = 25, kPanel = 28, kLegend = 34;
constexpr std::uint16_t kFontProperty = 13, kStyleUpper = 23, kStyleLower = 24;

// The lowest byte is red: 0xFF00ACFB comes out as red 251, green 172, blue 0, alpha 255.
engine::Color colour_of(std::uint32_t abgr) {
  return engine::Color::srgb_u8(abgr & 0xFF, (abgr >> 8) & 0xFF, (abgr >> 16) & 0xFF, abgr >> 24);
}

look::Piece picture(const ImageHandle& image, float x0, float y0, float x1, float y1,
                    std::optional<engine::PixelRect> source) {
  return look::picture(image, {x0, y0, x1, y1}, engine::Color::white(), source);
}

// An entry of another fill type also gives null, so the element is treated as if it had no fill.
// Ids that reach 0xFFFF after the cast, negative ones among them, are not looked up.
template <class T>
const T* fill_of(const Fills& fills, const Element& e) {
  if (fills.empty() || static_cast<std::uint32_t>(e.id) >= 0xFFFF) return nullptr;
  const auto found = fills.find(static_cast<std::uint32_t>(e.id));
  return found == fills.end() ? nullptr : std::get_if<T>(&found->second);
}

}  // namespace

void Painter::text(std::size_t font, std::string_view text, std::uint32_t colour,
                   std::optional<look::Shadow> style, float x, float y, std::uint8_t align) {
  const float pitch = font < look.fonts.size() ? static_cast<float>(look.fonts[font].line_height) : 20.0f;
  const auto lines = lines_of(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line for which no piece comes back is skipped, yet it keeps its place, since y is counted
    // from the line's index: at pitch 20 the third line starts 40 below the first.
    if (auto piece = labels.text(look, images, font, lines[i], x, y + static_cast<float>(i) * pitch, colour,
                                 style, align))
      pieces.push_back(std::move(*piece));
  }
}

void Painter::layout(std::int32_t screen, const Fills& fills, Panels& panels, bool suppress) {
  const auto layout = kovo_assets::font::find_class(gm.layouts, screen);
  if (layout == nullptr) return;
  for (auto e = layout->elements.rbegin(); e != layout->elements.rend(); ++e) {
    if (fill_of<fill::Blank>(fills, *e) != nullptr) continue;
    const auto at = e->position();
    const float x = at ? static_cast<float>(at->x) : 0.0f, y = at ? static_cast<float>(at->y) : 0.0f;
    const auto size = e->size();
    switch (e->kind) {
      case kBox: {
        const float w = size ? static_cast<float>(size->width) : 0.0f;
        const float h = size ? static_cast<float>(size->height) : 0.0f;
        look::Piece box = picture(gm.white, x, y, x + w, y + h, std::nullopt);
        box.tint = colour_of(e->colour().value_or(0xFF000000u));
        pieces.push_back(std::move(box));
        break;
      }
      case kPicture:
        if (const auto* f = fill_of<fill::Picture>(fills, *e); f != nullptr && f->image) {
          // The picture is painted at the size of its source part, not of the element: the 305 by
          // 30 band sprite covers 305 by 30 units.
          pieces.push_back(picture(f->image, x, y, x + (f->source.max.x - f->source.min.x),
                                   y + (f->source.max.y - f->source.min.y), f->source));
        }
        break;
      case kText:
      case kPlainText:
      case kStyled: {
        std::string shown;
        // A text fill wins over `suppress`; the break below leaves the switch, so a suppressed
        // element paints nothing.
        if (const auto* f = fill_of<fill::Text>(fills, *e)) {
          shown = f->text;
        } else if (suppress && e->kind == kText) {
          break;
        } else {
          const auto ids = e->texts();
          if (!ids.empty()) shown = gm.text(ids.front());
        }
        const auto font_prop = e->props.find(kFontProperty);
        const std::size_t font = font_prop != e->props.end() ? font_prop->second : 1;
        std::optional<look::Shadow> style;
        if (e->kind == kStyled)
          style = look::Shadow{e->colour(kStyleUpper).value_or(kStyledText.first),
                               e->colour(kStyleLower).value_or(kStyledText.second)};
        const float block = height(look.fonts, shown, font);
        float top = y;
        // Bits 2 and 3 of `align` place the whole block, bits 0 and 1 each line. An align of 6
        // gives v = 1 and h = 2: the block is centred on y and its lines end at x.
        if (const unsigned v = (e->align >> 2) & 3; v == 1) {
          top -= block / 2.0f;
        } else if (v == 2) {
          top -= block;
        }
        const unsigned h = e->align & 3;
        text(font, shown, e->colour().value_or(kElementText), style, x, top,
             static_cast<std::uint8_t>(h == 1 || h == 2 ? h : 0));
        break;
      }
      case kPortrait:
      case kPortraitToo: {
        // Backdrop, portrait and frame must come in this order, as later pieces cover earlier
        // ones. x and y are the centre: the backdrop covers 66 by 65 units and the frame 74 by 73,
        // the sizes of their source parts. Without a portrait fill both are still painted.
        if (gm.portrait_backdrop)
          pieces.push_back(picture(*gm.portrait_backdrop, x - 33.0f, y - 32.5f, x + 33.0f, y + 32.5f,
                                   engine::PixelRect{{54.0f, 1.0f}, {120.0f, 66.0f}}));
        if (const auto* f = fill_of<fill::Portrait>(fills, *e); f != nullptr && f->image)
          pieces.push_back(picture(f->image, x - 33.0f, y - 32.5f, x + 33.0f, y + 32.5f, std::nullopt));
        if (gm.portrait_frame)
          pieces.push_back(picture(*gm.portrait_frame, x - 37.0f, y - 36.5f, x + 37.0f, y + 36.5f,
                                   engine::PixelRect{{3.0f, 2.0f}, {77.0f, 75.0f}}));
        break;
      }
      case kPanel: {
        const Box box{x, y, size ? static_cast<float>(size->width) : kPanelWidth,
                      size ? static_cast<float>(size->height) : kPanelHeight};
        // The colour serves for its top byte alone, the panel's alpha; the ink is kCommonInk
        // whatever the element says.
        const auto colour = e->colour();
        const auto alpha = colour ? static_cast<std::uint8_t>(*colour >> 24) : kPanelAlpha;
        pieces.push_back(panels.get_inked(box, alpha, kCommonInk, gm, images));
        break;
      }
      case kLegend:
        look::legend(pieces, labels, look, images, *e,
                     [this](std::uint16_t id) { return std::optional<std::string>(gm.text(id)); });
        break;
      default:
        break;
    }
  }
}

}  // namespace kovo_game::boards

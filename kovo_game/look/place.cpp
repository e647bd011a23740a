/*
 * Turns layout data into drawable values: an anchor byte into a text offset and alignment, an id
 * into an element, raw position halves into signed coordinates, and a tick into an alpha.
 */
#include "kovo_game/look/place.hpp"

#include <utility>

namespace kovo_game::look {

void place(std::vector<look::Piece>& pieces, look::Labels& labels, const look::Look& look,
           engine::Assets<engine::Image>& images, std::uint64_t font, std::string_view text, float x, float y,
           std::uint32_t colour, std::uint8_t anchor) {
  if (font >= look.fonts.size()) return;
  // Anchor 6 gives h 2 and v 1: the text ends at x and is centred on y. A v of 3 leaves y as the
  // top.
  const std::uint8_t h = anchor & 3u, v = (anchor >> 2) & 3u;
  const float height = static_cast<float>(look.fonts[font].text_height);
  if (v == 1) y -= height / 2;
  if (v == 2) y -= height;
  const std::uint8_t align = h == 1 || h == 2 ? h : 0;
  if (auto p = labels.text(look, images, font, text, x, y, colour, std::nullopt, align))
    pieces.push_back(std::move(*p));
}

const kovo_assets::font::Element* element(std::span<const kovo_assets::font::Element> elements,
                                          std::uint32_t id) {
  // The first match wins when ids repeat.
  for (const kovo_assets::font::Element& e : elements)
    if (e.kind != 0 && static_cast<std::uint32_t>(e.id) == id) return &e;
  return nullptr;
}

std::optional<glm::vec2> position(const kovo_assets::font::Element& e) {
  const auto at = e.position();
  if (!at) return std::nullopt;
  // The cast makes a half of 0xFFFF read as -1.
  return glm::vec2(static_cast<float>(static_cast<std::int16_t>(at->x)),
                   static_cast<float>(static_cast<std::int16_t>(at->y)));
}

float pulse(std::uint64_t tick) {
  // Steps of 5 over 52 ticks: 125 at 26, 130 at 27, 250 at 51, then 255 again.
  const std::uint64_t a = tick % 52;
  const std::uint64_t v = a < 27 ? 255 - 5 * a : 5 * a - 5;
  return static_cast<float>(v) / 255.0f;
}

}  // namespace kovo_game::look

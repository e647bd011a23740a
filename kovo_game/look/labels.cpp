/*
 * Turns a text into a placed picture, rendering it just once while its cache entry lives.
 * `Labels::text` builds a key, lets `draw` render on a miss, stamps the entry with the current
 * frame and places the picture by its pen origin. `tidy` advances that frame counter and drops
 * entries by their stamps, so without it nothing ages.
 */
#include "kovo_game/look/labels.hpp"

#include <functional>
#include <vector>

#include "base/text.hpp"
#include "engine/app/log.hpp"
#include "kovo_game/look/picture.hpp"

namespace kovo_game::look {

std::size_t KeyHash::operator()(const Key& key) const noexcept {
  std::size_t h = std::hash<std::string>{}(key.text);
  const auto mix = [&h](std::uint64_t v) {
    h ^= std::hash<std::uint64_t>{}(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  };
  mix(key.font);
  mix(key.colour);
  // Bit 63 tells a shadow of two zero colours from no shadow. A first colour of 0x80000000 or more
  // already has that bit, so two shadows may share a hash; key equality still separates them.
  mix(key.shadow ? (std::uint64_t{1} << 63) | (std::uint64_t{key.shadow->first} << 32) | key.shadow->second
                 : 0);
  return h;
}

namespace {

Drawn draw(const kovo_assets::font::Font& font, engine::Assets<engine::Image>& images, const Key& key) {
  const std::int32_t width = font.measure(key.text);
  if (width > kWidestText) {
    // The renderer would allocate (width + 8) x height x 4 bytes for one line of disc text.
    engine::log::warn(kLogTarget, "text of {} pixels too wide to draw; left out", width);
    return Drawn{};
  }
  kovo_assets::font::Rendered main = font.render(key.text, key.colour, key.colour);
  engine::Image image;
  if (key.shadow) {
    const kovo_assets::font::Rendered shade = font.render(key.text, key.shadow->first, key.shadow->second);
    // Three more pixels each way make room for the shifted shadow, which is laid down first so the
    // text covers it. The text stays at (0, 0), so its origin needs no shift.
    image.width = main.width + 3;
    image.height = main.height + 3;
    image.rgba.assign(std::size_t{image.width} * image.height * 4, 0);
    over(image.rgba, image.width, shade.rgba, shade.width, shade.height, 3, 3);
    over(image.rgba, image.width, main.rgba, main.width, main.height, 0, 0);
  } else {
    image.width = main.width;
    image.height = main.height;
    image.rgba = std::move(main.rgba);
  }
  const glm::vec2 size{float(image.width), float(image.height)};
  return Drawn{images.add(std::move(image)), size, {float(main.origin_x), float(main.origin_y)}, 0};
}

}  // namespace

std::optional<Piece> Labels::text(const Look& look, engine::Assets<engine::Image>& images, std::size_t font,
                                  std::string_view text, float x, float y, std::uint32_t colour,
                                  std::optional<Shadow> shadow, std::uint8_t align) {
  if (font >= look.fonts.size() || kovo_base::trim(text).empty()) return std::nullopt;
  Key key{std::string(text), font, colour, shadow};
  auto found = cache.find(key);
  if (found == cache.end()) {
    Drawn drawn = draw(look.fonts[font], images, key);
    found = cache.emplace(std::move(key), std::move(drawn)).first;
  }
  Drawn& d = found->second;
  // Stamped before the image test, so a refused text also stays cached and is not measured and
  // logged again on each request.
  d.last_used = frame;
  if (!d.image) return std::nullopt;
  // The renderer pads the picture by the origin on both sides: width - 2 x origin is the text.
  float left = x - d.origin.x;
  // A picture 108 wide with origin 4 holds 100 of text: centred on 320, left is 316 - 50 = 266 and
  // the text covers 270 to 370.
  if (align == 1) {
    left -= (d.size.x - 2 * d.origin.x) / 2;
  } else if (align >= 2) {
    left -= d.size.x - 2 * d.origin.x;
  }
  const float top = y - d.origin.y;
  Piece piece;
  piece.rect = {left, top, left + d.size.x, top + d.size.y};
  piece.image = d.image;
  return piece;
}

void Labels::tidy() {
  const std::size_t held = cache.size();
  ++frame;
  if (held <= kCacheKept) return;
  // An entry last used in frame 100 goes when the counter reaches 130.
  std::erase_if(cache, [this](const auto& entry) { return frame - entry.second.last_used >= kCacheFrames; });
}

}  // namespace kovo_game::look

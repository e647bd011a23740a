/*
 * Cuts, turns, mirrors and blends pictures held as plain byte planes. The three in-place
 * transforms share one path: each checks that both planes fit the picture's size, then hands a
 * formula for a pixel's new place to a helper that rebuilds the RGBA plane and, if present, the
 * index plane, so the two stay in step. Cutting instead copies rows into a new picture, and
 * blending works on bare spans with its own clipping.
 */
#include "kovo_game/look/picture.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "kovo_assets/art/ssh_rows.hpp"

namespace kovo_game::look {

using kovo_assets::ssh::Texture;

namespace {

// The transforms index by width and height without further bounds checks, so both planes must
// match the size exactly.
bool whole(const Texture& p) {
  const std::uint64_t pixels = std::uint64_t{p.width} * p.height;
  return p.rgba.size() == pixels * 4 && (!p.indices || p.indices->size() == pixels);
}

// Moves every pixel of a plane (`bytes` bytes each) to where `to(x, y)` says, in a new plane.
template <class To>
std::vector<std::uint8_t> moved(const std::vector<std::uint8_t>& plane, const Texture& p, std::size_t bytes,
                                To to) {
  // A separate plane is needed because writing in place would overwrite pixels not yet read. `to`
  // must give each pixel its own place inside the plane; a place never named would stay zero.
  std::vector<std::uint8_t> out(plane.size());
  for (std::uint32_t y = 0; y < p.height; ++y) {
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const std::size_t from = (std::size_t{y} * p.width + x) * bytes;
      const std::size_t dest = to(x, y) * bytes;
      std::copy_n(plane.begin() + static_cast<std::ptrdiff_t>(from), bytes,
                  out.begin() + static_cast<std::ptrdiff_t>(dest));
    }
  }
  return out;
}

// The picture must still have its old width and height here, as both passes read the planes by
// them.
template <class To>
void move_pixels(Texture& p, To to) {
  p.rgba = moved(p.rgba, p, 4, to);
  if (p.indices) *p.indices = moved(*p.indices, p, 1, to);
}

}  // namespace

std::optional<Texture> sprite_crop(const kovo_assets::ssh::Sheet& sheet, std::size_t picture,
                                   std::size_t frame) {
  if (picture >= sheet.textures.size() || picture >= sheet.frames.size()) return std::nullopt;
  if (frame >= sheet.frames[picture].size()) return std::nullopt;
  const Texture& source = sheet.textures[picture];
  const auto& f = sheet.frames[picture][frame];
  const auto b = f.bounds();
  if (b.x < 0 || b.y < 0 || b.width <= 0 || b.height <= 0) return std::nullopt;
  // Corners far apart wrap in `bounds`; with every value non-negative, 64-bit sums are exact.
  const std::int64_t x1 = std::int64_t{b.x} + b.width, y1 = std::int64_t{b.y} + b.height;
  const std::array<std::pair<std::int64_t, std::int64_t>, 4> upright = {
      {{b.x, b.y}, {x1, b.y}, {x1, y1}, {b.x, y1}}};
  // Bounds alone would also accept a turned or mirrored frame, so the corner order is compared
  // too.
  for (std::size_t k = 0; k < 4; ++k) {
    if (f.corners[k].x != upright[k].first || f.corners[k].y != upright[k].second) return std::nullopt;
  }
  // Passing this also shows that the casts below fit 32 bits.
  if (x1 > source.width || y1 > source.height) return std::nullopt;
  const auto x = static_cast<std::uint32_t>(b.x), y = static_cast<std::uint32_t>(b.y);
  const auto w = static_cast<std::uint32_t>(b.width), h = static_cast<std::uint32_t>(b.height);
  auto rgba = kovo_assets::ssh::copy_rows(source.rgba, source.width, 4, x, y, w, h);
  if (!rgba) return std::nullopt;
  Texture out;
  out.name = source.name;
  out.rgba = std::move(*rgba);
  if (source.indices) {
    auto indices = kovo_assets::ssh::copy_rows(*source.indices, source.width, 1, x, y, w, h);
    if (!indices) return std::nullopt;
    out.indices = std::move(*indices);
  }
  out.width = w;
  out.height = h;
  return out;
}

void turn_quarter(Texture& picture) {
  if (!whole(picture)) return;
  // The turned picture is `height` pixels wide.
  const std::uint32_t turned_width = picture.height, width = picture.width;
  // In a 3 x 2 picture, pixel (2, 0) goes to index (3 - 1 - 2) x 2 + 0 = 0, the new top-left. The
  // size is swapped only after the move.
  move_pixels(picture, [&](std::uint32_t x, std::uint32_t y) {
    return std::size_t{width - 1 - x} * turned_width + y;
  });
  std::swap(picture.width, picture.height);
}

void flip_vertical(Texture& picture) {
  if (!whole(picture)) return;
  const std::uint32_t h = picture.height, w = picture.width;
  move_pixels(picture, [&](std::uint32_t x, std::uint32_t y) { return std::size_t{h - 1 - y} * w + x; });
}

void flip_horizontal(Texture& picture) {
  if (!whole(picture)) return;
  const std::uint32_t w = picture.width;
  move_pixels(picture, [&](std::uint32_t x, std::uint32_t y) { return std::size_t{y} * w + (w - 1 - x); });
}

void over(std::span<std::uint8_t> destination, std::uint32_t destination_width,
          std::span<const std::uint8_t> source, std::uint32_t source_width, std::uint32_t source_height,
          std::uint32_t x, std::uint32_t y) {
  // Dividing the size avoids a width x height x 4 product that could overflow.
  if (destination_width == 0 || source.size() / 4 / std::max<std::uint32_t>(source_width, 1) < source_height)
    return;
  const std::uint64_t destination_height = destination.size() / 4 / destination_width;
  // The 64-bit counters keep y + j and x + i from wrapping for large offsets.
  for (std::uint64_t j = 0; j < source_height && y + j < destination_height; ++j) {
    for (std::uint64_t i = 0; i < source_width && x + i < destination_width; ++i) {
      const std::uint8_t* s = &source[(j * source_width + i) * 4];
      std::uint8_t* d = &destination[((y + j) * destination_width + x + i) * 4];
      const std::uint32_t sa = s[3];
      // Past this line `out` is at least 1, so the division below is defined.
      if (sa == 0) continue;
      // With sa 128 over da 255, g is 32385 and out 255; colours 200 over 100 give (25600 + 12700)
      // / 255 = 150.
      const std::uint32_t g = (255 - sa) * d[3];
      const std::uint32_t out = sa + g / 255;
      // The cap matters when truncation shrinks `out`: sa 1 over da 1 gives out 1, and white over
      // white would reach 509.
      for (int c = 0; c < 3; ++c)
        d[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>((s[c] * sa + d[c] * g / 255) / out, 255));
      d[3] = static_cast<std::uint8_t>(out);
    }
  }
}

}  // namespace kovo_game::look

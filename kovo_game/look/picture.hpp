// Operations on sheet pictures before they become engine images: cutting one sprite frame out,
// turning a quarter turn, mirroring, and blending one RGBA picture over another.
//
// Pictures are `ssh::Texture`s: RGBA rows top to bottom, four bytes a pixel, and an optional
// index plane of one palette index a pixel in the same order, so that a picture cut or turned
// here can still be recoloured with `Texture::in_palette`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kovo_assets/art/ssh.hpp"

namespace kovo_game::look {

// Sprite frame `frame` of picture `picture` as a picture of its own, keeping the name and the
// index plane. None when the picture or frame is missing, when the frame is not the upright
// rectangle (x, y), (x + w, y), (x + w, y + h), (x, y + h) in that corner order (frames stored
// turned or mirrored are refused), when it is empty, negative or reaches outside the picture,
// or when the pixel data or index plane is too short for it.
[[nodiscard]] std::optional<kovo_assets::ssh::Texture> sprite_crop(const kovo_assets::ssh::Sheet& sheet,
                                                                   std::size_t picture, std::size_t frame);

// In-place transforms. A picture whose RGBA data is not width x height x 4 bytes (or whose index
// plane is not width x height bytes) is left as it is.
//
// A quarter turn anticlockwise on screen: pixel (x, y) moves to (y, width - 1 - x), then width
// and height swap.
void turn_quarter(kovo_assets::ssh::Texture& picture);
// Rows in reverse order.
void flip_vertical(kovo_assets::ssh::Texture& picture);
// Pixels of every row in reverse order.
void flip_horizontal(kovo_assets::ssh::Texture& picture);

// Blends the source over the destination at (x, y), straight alpha in integer arithmetic with
// every quotient truncated: g = (255 - sa) x da, alpha becomes out = sa + g / 255 and each colour
// (s x sa + d x g / 255) / out, at most 255. A source alpha of 0 leaves the destination pixel.
// The destination's height is its whole rows; only the part of the source inside it is drawn and
// nothing is written outside it. A source shorter than width x height x 4 bytes draws nothing.
void over(std::span<std::uint8_t> destination, std::uint32_t destination_width,
          std::span<const std::uint8_t> source, std::uint32_t source_width, std::uint32_t source_height,
          std::uint32_t x, std::uint32_t y);

}  // namespace kovo_game::look

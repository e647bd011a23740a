// A head-and-shoulders portrait of a GameCube character, drawn in software so that every machine
// makes the same pixels without a graphics device: an orthographic view from +z, framed from a
// quarter of the neck-to-top height below the neck up to the model's top (plus 8 % margin) and
// centred on the head; nearest-texel sampling with alpha cut-out at 128, one shade per triangle
// (0.6 + 0.4 x |normal z| of its first vertex), untextured surfaces grey 190, and a transparent
// background. Both windings are drawn; at equal depth the first triangle stays.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kovo_assets/gamecube/gc_character/character.hpp"

namespace kovo_export::headshot {

inline constexpr float kBelowNeck = 0.25f;
inline constexpr float kLeastSpan = 0.001f;
inline constexpr float kMargin = 1.08f;
inline constexpr float kDegenerateArea = 1e-9f;
inline constexpr std::uint8_t kGrey = 190;
inline constexpr std::uint8_t kCutOut = 128;

// n x n RGBA pixels, rows from the top; none when the character has no vertex or nothing covers
// a pixel. Only the neck's y and the head's x are read. Positions that are not numbers, or that
// project far outside the picture, draw nothing; a texel whose bytes lie past its texture leaves
// the pixel as it was.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> render(
    const kovo_assets::character::Character& character, const std::array<float, 3>& neck,
    const std::array<float, 3>& head, std::uint32_t n);

}  // namespace kovo_export::headshot

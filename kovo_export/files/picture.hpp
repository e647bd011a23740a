// PNG pictures from RGBA pixels (4 bytes a pixel, rows top to bottom): 8 bits a sample, RGB with
// the alpha bytes dropped when every pixel is opaque, else RGBA unchanged; a width or height of 0
// gives one fully transparent RGBA pixel. Not interlaced, no palette and no ancillary chunks;
// the encoder's fastest deflate level, and each row filtered with whichever of the filters gives
// the smallest sum of absolute byte values.
//
// The caller passes exactly width x height x 4 bytes; anything else is our own broken invariant
// and throws kovo_base::Panic, as does an encoder failure, named by the step that met it:
// "PNG header: {}", "PNG data: {}", "PNG end: {}" with the encoder's message. Runs on any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kovo_export::picture {

[[nodiscard]] std::vector<std::uint8_t> encode(std::uint32_t width, std::uint32_t height,
                                               std::span<const std::uint8_t> rgba);

// Every complete group of 4 bytes has alpha 255 (an empty list counts as opaque).
[[nodiscard]] bool opaque(std::span<const std::uint8_t> rgba);

}  // namespace kovo_export::picture

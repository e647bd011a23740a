// Decodes a PNG back with libspng, independently of the exporter's encoder: its header fields and
// its pixels as RGBA.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <spng.h>

namespace kovo_export_test {

// The header fields are those of the file, while rgba has four bytes a pixel whatever the colour
// type: an RGB file still reports 2 here.
struct Decoded {
  std::uint32_t width = 0, height = 0;
  std::uint8_t colour_type = 0, bit_depth = 0, interlace = 0;
  std::vector<std::uint8_t> rgba;
};

// Any failure throws std::runtime_error, and the context is freed by its unique_ptr on that path
// too. The decoder reads from the caller's buffer, which outlives the context.
inline Decoded decode_png(const std::vector<std::uint8_t>& png) {
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
  if (spng_set_png_buffer(ctx.get(), png.data(), png.size()) != 0) throw std::runtime_error("spng buffer");
  spng_ihdr ihdr{};
  if (const int e = spng_get_ihdr(ctx.get(), &ihdr)) throw std::runtime_error(spng_strerror(e));
  Decoded d{ihdr.width, ihdr.height, ihdr.color_type, ihdr.bit_depth, ihdr.interlace_method, {}};
  std::size_t size = 0;
  // The size is asked for in the same format as the decoding below, so the buffer fits: 2 x 1
  // pixels give 8 bytes.
  if (const int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size))
    throw std::runtime_error(spng_strerror(e));
  d.rgba.resize(size);
  if (const int e = spng_decode_image(ctx.get(), d.rgba.data(), size, SPNG_FMT_RGBA8, 0)) {
    throw std::runtime_error(spng_strerror(e));
  }
  return d;
}

}  // namespace kovo_export_test

/*
 * Encodes RGBA pixels into a PNG held in memory, using libspng. encode() settles the size first,
 * then asks opaque() whether the alpha bytes can be left out, and only then creates the encoder.
 * Each failure it meets leaves as a thrown Panic, and the context and PNG buffer are freed on that
 * way out too.
 */
#include "kovo_export/files/picture.hpp"

#include <cstdlib>
#include <memory>
#include <string>

#include "base/panic.hpp"

#include <fmt/format.h>
#include <spng.h>

namespace kovo_export::picture {

namespace {

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

[[noreturn]] void failed(const char* step, int code) {
  throw kovo_base::Panic(fmt::format("{}: {}", step, spng_strerror(code)));
}

}  // namespace

bool opaque(std::span<const std::uint8_t> rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] != 255) return false;
  }
  return true;
}

std::vector<std::uint8_t> encode(std::uint32_t width, std::uint32_t height,
                                 std::span<const std::uint8_t> rgba) {
  // Declared outside the branch below because rgba still points at it when the encoder reads the
  // pixels.
  static constexpr std::uint8_t kClear[4] = {0, 0, 0, 0};
  if (width == 0 || height == 0) {
    width = 1;
    height = 1;
    rgba = kClear;
  }
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (rgba.size() != pixels * 4) {
    throw kovo_base::Panic(fmt::format("PNG data: {} bytes for {} x {} pixels", rgba.size(), width, height));
  }

  const bool rgb = opaque(rgba);
  // Stays empty for a picture with alpha. Two opaque pixels shrink from 8 bytes to 6 here, and
  // data views this list until the encoding is done.
  std::vector<std::uint8_t> rows;
  if (rgb) {
    rows.resize(pixels * 3);
    for (std::uint64_t p = 0; p < pixels; ++p) {
      rows[3 * p] = rgba[4 * p];
      rows[3 * p + 1] = rgba[4 * p + 1];
      rows[3 * p + 2] = rgba[4 * p + 2];
    }
  }
  const std::span<const std::uint8_t> data = rgb ? std::span<const std::uint8_t>(rows) : rgba;

  Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) failed("PNG header", SPNG_EMEM);
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
  spng_set_option(
      ctx.get(), SPNG_FILTER_CHOICE,
      SPNG_FILTER_CHOICE_SUB | SPNG_FILTER_CHOICE_UP | SPNG_FILTER_CHOICE_AVG | SPNG_FILTER_CHOICE_PAETH);
  spng_ihdr ihdr{};
  ihdr.width = width;
  ihdr.height = height;
  ihdr.bit_depth = 8;
  ihdr.color_type = rgb ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (const int e = spng_set_ihdr(ctx.get(), &ihdr)) failed("PNG header", e);
  if (const int e =
          spng_encode_image(ctx.get(), data.data(), data.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
    failed("PNG data", e);
  }
  std::size_t length = 0;
  int error = 0;
  // The finished buffer belongs to the caller, not to the context, so it needs its own free().
  const std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx.get(), &length, &error),
                                                        &std::free);
  if (!png) failed("PNG end", error != 0 ? error : SPNG_EMEM);
  const auto* bytes = static_cast<const std::uint8_t*>(png.get());
  return std::vector<std::uint8_t>(bytes, bytes + length);
}

}  // namespace kovo_export::picture

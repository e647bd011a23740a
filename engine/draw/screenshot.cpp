/*
 * Turns RGBA pictures into PNG files and PNG bytes back into pictures, through libspng. Encoding
 * finishes in memory before the disk is touched, so a picture that cannot be encoded creates no
 * file. Failures come back as text in the expected value. The handler made at the end writes
 * through the same function and turns that text into a log line and a message for the world.
 */
#include "engine/draw/screenshot.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "engine/app/log.hpp"
#include "engine/ecs/message.hpp"

#include <spng.h>

namespace engine {

namespace {
std::string spng_error(int code) { return spng_strerror(code); }
}  // namespace

tl::expected<void, std::string> write_png(const std::filesystem::path& path, const Image& image) {
  if (!image.valid() || image.width == 0 || image.height == 0)
    return tl::unexpected("cannot write " + path.string() + ": the picture is empty or malformed");
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  if (ctx == nullptr) return tl::unexpected("cannot write " + path.string() + ": out of memory");
  // Makes the encoder collect its output in memory, which spng_get_png_buffer below depends on.
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = image.width;
  ihdr.height = image.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx, &ihdr);
  int rc = spng_encode_image(ctx, image.rgba.data(), image.rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  std::size_t size = 0;
  // The buffer now belongs to this function, outlives the context freed next, and has to reach
  // std::free on every path. If encoding failed, rc still holds that error for the message.
  void* png = rc == 0 ? spng_get_png_buffer(ctx, &size, &rc) : nullptr;
  spng_ctx_free(ctx);
  if (png == nullptr) return tl::unexpected("cannot write " + path.string() + ": " + spng_error(rc));

  std::filesystem::path tmp = path;
  tmp += ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) {
    std::free(png);
    return tl::unexpected("cannot write " + path.string() + ": " + std::generic_category().message(errno));
  }
  bool written = std::fwrite(png, 1, size, f) == size;
  std::free(png);
  // fclose flushes what stdio still buffers, so a full disk may show up only here. It runs after a
  // short write too, so the handle is closed either way.
  bool closed = std::fclose(f) == 0;
  std::error_code ec;
  if (!written || !closed) {
    std::filesystem::remove(tmp, ec);
    return tl::unexpected("cannot write " + path.string() + ": the disk refused the data");
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return tl::unexpected("cannot write " + path.string() + ": " + ec.message());
  }
  return {};
}

tl::expected<Image, std::string> read_png(std::span<const std::uint8_t> bytes) {
  spng_ctx* ctx = spng_ctx_new(0);
  if (ctx == nullptr) return tl::unexpected(std::string("out of memory"));
  spng_set_png_buffer(ctx, bytes.data(), bytes.size());
  // Set before the header is read, so a larger picture already fails at spng_get_ihdr and the
  // resize below stays within 8192 * 8192 * 4 bytes, 256 MiB.
  spng_set_image_limits(ctx, 8192, 8192);
  spng_ihdr ihdr{};
  std::size_t size = 0;
  int rc = spng_get_ihdr(ctx, &ihdr);
  if (rc == 0) rc = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
  Image img;
  if (rc == 0) {
    img.width = ihdr.width;
    img.height = ihdr.height;
    img.rgba.resize(size);
    rc = spng_decode_image(ctx, img.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  }
  spng_ctx_free(ctx);
  if (rc != 0) return tl::unexpected(spng_error(rc));
  return img;
}

ScreenshotHandler save_to_disk(std::filesystem::path path) {
  return [path = std::move(path)](World& world, const Image& picture) {
    auto written = write_png(path, picture);
    if (!written) log::error("screenshot", "{}", written.error());
    // A world without this message resource still gets the file and the log line.
    if (auto* m = world.find_resource<Messages<ScreenshotSaved>>()) {
      m->write(ScreenshotSaved{path, written ? std::nullopt : std::optional<std::string>(written.error())});
    }
  };
}

}  // namespace engine

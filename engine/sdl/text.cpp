/*
 * Turns UTF-8 text into an image of white pixels in a single font face. A search through
 * fontconfig yields a file path, FreeType opens it, and measuring and drawing then walk the same
 * decoded characters with the same advances, so the image is as large as the measured text. Both
 * passes need the pixel size set on the shared face first, because line height and ascender are
 * read from the face's current size. A character whose glyph fails to load takes no room in either
 * pass.
 */
#include "engine/sdl/text.hpp"

#include <algorithm>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <vector>
#include FT_FREETYPE_H

#include "base/text.hpp"

namespace engine::sdl {

std::optional<std::string> find_system_font(bool outline_only) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return std::nullopt;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  if (outline_only) FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  // FcFontMatch expects a pattern that has been through both substitutions, so they come first.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::optional<std::string> path;
  FcChar8* file = nullptr;
  // The string belongs to match, so the path is copied out before match is destroyed.
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    path = reinterpret_cast<const char*>(file);
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return path;
}

struct TextRasterizer::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string path;
  // The face belongs to the library and must go first; the null checks cover an Impl whose opening
  // stopped halfway.
  ~Impl() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  // Rounds to whole pixels with a floor of 1: 0.4 becomes 1, 16.5 becomes 17.
  void set_size(float px) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1.0f, std::round(px))));
  }
  // FreeType gives these metrics in 64ths of a pixel: 1504 means 23.5.
  float line_height() const { return static_cast<float>(face->size->metrics.height) / 64.0f; }
  float ascender() const { return static_cast<float>(face->size->metrics.ascender) / 64.0f; }
};

TextRasterizer::TextRasterizer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TextRasterizer::TextRasterizer(TextRasterizer&&) noexcept = default;
TextRasterizer& TextRasterizer::operator=(TextRasterizer&&) noexcept = default;
TextRasterizer::~TextRasterizer() = default;
const std::string& TextRasterizer::font_path() const { return impl_->path; }

tl::expected<TextRasterizer, std::string> TextRasterizer::make() {
  auto path = find_system_font();
  if (!path)
    return tl::unexpected(
        std::string("no system font found for texts: install DejaVu Sans (fonts-dejavu-core)"));
  return open(*path);
}

tl::expected<TextRasterizer, std::string> TextRasterizer::open(const std::string& path) {
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  if (FT_Init_FreeType(&impl->library) != 0) return tl::unexpected(std::string("cannot start FreeType"));
  if (FT_New_Face(impl->library, path.c_str(), 0, &impl->face) != 0)
    return tl::unexpected("cannot open the system font " + path);
  return TextRasterizer(std::move(impl));
}

glm::vec2 TextRasterizer::measure(std::string_view text, float pixel_size) {
  impl_->set_size(pixel_size);
  float widest = 0, width = 0;
  int lines = 1;
  for (char32_t c : kovo_base::utf8_decode_lossy(text)) {
    if (c == U'\n') {
      widest = std::max(widest, width);
      width = 0;
      ++lines;
      continue;
    }
    if (FT_Load_Char(impl_->face, c, FT_LOAD_DEFAULT) == 0)
      width += static_cast<float>(impl_->face->glyph->advance.x) / 64.0f;
  }
  // The last line has no newline after it to record its width.
  widest = std::max(widest, width);
  return {std::ceil(widest), std::ceil(impl_->line_height() * static_cast<float>(lines))};
}

Image TextRasterizer::rasterize(std::string_view text, float pixel_size) {
  // Besides the size, this call sets the face to pixel_size, which ascender and line_height below
  // rely on.
  glm::vec2 size = measure(text, pixel_size);
  auto w = static_cast<std::uint32_t>(size.x), h = static_cast<std::uint32_t>(size.y);
  Image img = Image::filled(w, h, 255, 255, 255, 0);
  float pen_x = 0;
  float baseline = std::round(impl_->ascender());
  for (char32_t c : kovo_base::utf8_decode_lossy(text)) {
    if (c == U'\n') {
      pen_x = 0;
      baseline += impl_->line_height();
      continue;
    }
    if (FT_Load_Char(impl_->face, c, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = impl_->face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    int x0 = static_cast<int>(std::round(pen_x)) + g->bitmap_left;
    // bitmap_top counts upwards from the baseline: with the baseline at 19 and a top of 15, the
    // glyph starts in row 4.
    int y0 = static_cast<int>(baseline) - g->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
      for (unsigned col = 0; col < bm.width; ++col) {
        int x = x0 + static_cast<int>(col), y = y0 + static_cast<int>(row);
        // A glyph can reach outside its advance, for instance with a negative bitmap_left at the
        // start of a line, so stray pixels are clipped.
        if (x < 0 || y < 0 || x >= static_cast<int>(w) || y >= static_cast<int>(h)) continue;
        std::uint8_t cover = bm.buffer[row * static_cast<unsigned>(std::abs(bm.pitch)) + col];
        std::uint8_t* px = img.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        // The larger coverage stays, so an empty corner of one glyph cannot erase its neighbour's
        // ink.
        px[3] = std::max(px[3], cover);
      }
    }
    pen_x += static_cast<float>(g->advance.x) / 64.0f;
  }
  return img;
}

}  // namespace engine::sdl

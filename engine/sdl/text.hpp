// Plain texts in the system's own font: FreeType rasterises them with the font fontconfig finds
// for "DejaVu Sans". The disc's own fonts are drawn by the game, not here.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/draw/render.hpp"

#include <glm/vec2.hpp>
#include <tl/expected.hpp>

namespace engine::sdl {

// The file of the font fontconfig matches to "DejaVu Sans" (only an outline font when
// `outline_only`), or nothing. Each search makes a fresh configuration, so FONTCONFIG_FILE is read
// at the time of the call.
[[nodiscard]] std::optional<std::string> find_system_font(bool outline_only = false);

class TextRasterizer {
 public:
  // Finds and opens the font; the error says what to install when none is found.
  [[nodiscard]] static tl::expected<TextRasterizer, std::string> make();
  // A font file by its path.
  [[nodiscard]] static tl::expected<TextRasterizer, std::string> open(const std::string& path);
  TextRasterizer(TextRasterizer&&) noexcept;
  TextRasterizer& operator=(TextRasterizer&&) noexcept;
  ~TextRasterizer();

  // Size in pixels of `text` (lines split at '\n') with glyphs `pixel_size` pixels high.
  glm::vec2 measure(std::string_view text, float pixel_size);
  // The text as white pixels whose alpha is the glyph coverage, `measure` pixels large.
  Image rasterize(std::string_view text, float pixel_size);
  const std::string& font_path() const;

 private:
  struct Impl;
  explicit TextRasterizer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::sdl

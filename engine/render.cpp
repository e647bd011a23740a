/*
 * Fills single-colour images and clips camera viewports to the window.
 */
#include "engine/render.hpp"

#include <algorithm>

namespace engine {

Image Image::filled(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  // Widening w first keeps the byte count from wrapping at 32 bits.
  Image img{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = r;
    img.rgba[i + 1] = g;
    img.rgba[i + 2] = b;
    img.rgba[i + 3] = a;
  }
  return img;
}

Viewport camera_viewport(const Camera& camera, std::uint32_t window_width, std::uint32_t window_height) {
  if (!camera.viewport) return Viewport{{0, 0}, {window_width, window_height}};
  Viewport v = *camera.viewport;
  v.physical_position.x = std::min(v.physical_position.x, window_width);
  v.physical_position.y = std::min(v.physical_position.y, window_height);
  // Needs the clamped position, so the unsigned subtraction cannot wrap. In a 1280-wide window, x
  // 900 with width 500 becomes width 380.
  v.physical_size.x = std::min(v.physical_size.x, window_width - v.physical_position.x);
  v.physical_size.y = std::min(v.physical_size.y, window_height - v.physical_position.y);
  return v;
}

}  // namespace engine

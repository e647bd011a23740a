// What the renderer draws from: colours, images, cameras and their viewports.
//
// Colours are sRGB-encoded values 0..1, as the console's pictures store them; tints multiply and
// blending mixes the encoded values, the way the console's own hardware blended.
//
// Cameras. Every frame the window is first cleared to `ClearColor`. Then the active cameras run
// in ascending `order` (ties: creation order); each covers its viewport (the whole window when
// none is set) and clears it as its `clear` says. The UI (ui.hpp) is drawn last, into the
// viewport of the highest-order active `Camera2d` (else of the highest-order active camera,
// else the whole window). A camera tied to a state is a camera entity with DespawnOnExit<S>.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace engine {

struct Color {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
  static constexpr Color srgb(float r, float g, float b) { return Color{r, g, b, 1.0f}; }
  static constexpr Color srgba(float r, float g, float b, float a) { return Color{r, g, b, a}; }
  static constexpr Color srgb_u8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return Color{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  static constexpr Color white() { return Color{1, 1, 1, 1}; }
  static constexpr Color black() { return Color{0, 0, 0, 1}; }
  static constexpr Color none() { return Color{0, 0, 0, 0}; }
  glm::vec4 vec4() const { return {r, g, b, a}; }
  friend bool operator==(const Color&, const Color&) = default;
};

struct ClearColor {
  Color color = Color::black();
};

// An RGBA picture, 8 bits per channel, sRGB, rows top to bottom. An asset (`Assets<Image>`).
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  // A picture of one colour.
  static Image filled(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                      std::uint8_t a = 255);
  // Whether `rgba` holds exactly width * height pixels.
  bool valid() const { return rgba.size() == std::size_t(width) * height * 4; }
  std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) { return &rgba[(std::size_t(y) * width + x) * 4]; }
  const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const {
    return &rgba[(std::size_t(y) * width + x) * 4];
  }
};

// A rectangle of physical pixels, origin top left of the window.
struct Viewport {
  glm::uvec2 physical_position{0};
  glm::uvec2 physical_size{0};
  float min_depth = 0.0f;
  float max_depth = 1.0f;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

struct ClearConfig {
  enum class Kind : std::uint8_t { Default, Custom, None };
  Kind kind = Kind::Default;  // Default: ClearColor's colour
  Color color;                // Custom only
  static ClearConfig none() { return {Kind::None, {}}; }
  static ClearConfig custom(Color c) { return {Kind::Custom, c}; }
};

struct Camera {
  Camera() = default;
  explicit Camera(std::int32_t order) : order(order) {}

  std::int32_t order = 0;
  bool is_active = true;
  std::optional<Viewport> viewport;
  ClearConfig clear;
};
// Markers: a flat (UI and picture) camera, and a camera of the 3-D scene.
struct Camera2d {};
struct Camera3d {};

// The viewport a camera covers in a window of the given physical size (clipped to it).
Viewport camera_viewport(const Camera& camera, std::uint32_t window_width, std::uint32_t window_height);

}  // namespace engine

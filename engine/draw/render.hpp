// What the renderer draws from: colours, images, cameras, their projections and viewports,
// targets and layers, and lights.
//
// Colours are sRGB-encoded values 0..1, as the console's pictures store them; tints multiply and
// blending mixes the encoded values, the way the console's own hardware blended.
//
// The colour rule of the 3-D scene (material.hpp). 3-D shaders sample their pictures as sRGB
// textures (the sampler decodes to linear light), shade in linear light and write sRGB-encoded
// values; targets hold encoded bytes and blending mixes encoded values, as the UI and the
// console's hardware do. There is no tone mapping beyond clamping, so an unlit textured surface
// shows its picture's bytes exactly. The UI keeps sampling pictures as stored (an image drawn by
// both gets a texture of each kind). Lit surfaces are scaled by one fixed exposure, `kExposure`.
//
// Cameras. Every frame the window is first cleared to `ClearColor`. Then the active cameras run
// in ascending `order` (ties: creation order); each covers its viewport of its target (the whole
// target when none is set) and clears it as its `clear` says. The UI (ui.hpp) is drawn last,
// into the viewport of the highest-order active `Camera2d` that draws to the window (else of the
// highest-order active camera that does, else the whole window). A camera tied to a state is a
// camera entity with DespawnOnExit<S>.
//
// Targets. A camera draws into the primary window, or into an image made with
// `Image::render_target(w, h)` (`RenderTarget::image`): a UI node or a material showing that
// image sees the picture drawn this frame, as long as the camera is ordered before the window's
// cameras that show it (order is across all targets).
//
// Projections. A 3-D camera sees through its `Projection` component (perspective when it has
// none); a 2-D camera through an orthographic one with one unit per logical pixel, centred on the
// camera. The camera step (PostUpdate, set `CameraUpdate`, after transforms) keeps each
// projection's aspect ratio at its viewport's (or target's) every frame and fills
// `Camera::computed` with the target's size and the projection matrix, which
// `world_to_viewport` and `logical_viewport_size` read.
//
// Layers. An entity is drawn by the cameras that share a layer with it: `RenderLayers` on both,
// layer 0 alone when absent.
#pragma once

#include <cstdint>
#include <numbers>
#include <optional>
#include <variant>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/schedule.hpp"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

class App;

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

// How the 3-D renderer samples a picture (the UI always samples linearly, clamped). Mip levels
// are made when the mip filter asks for them. Anisotropy above 1 applies where the driver has it.
struct ImageSampler {
  enum class Filter : std::uint8_t { Nearest, Linear };
  enum class MipFilter : std::uint8_t { None, Nearest, Linear };
  enum class Address : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };
  Filter mag = Filter::Linear;
  Filter min = Filter::Linear;
  MipFilter mip = MipFilter::None;
  Address u = Address::ClampToEdge;
  Address v = Address::ClampToEdge;
  Address w = Address::ClampToEdge;
  float lod_min = 0.0f;
  float lod_max = 32.0f;
  float anisotropy = 1.0f;

  static ImageSampler linear() { return {}; }
  static ImageSampler nearest() {
    ImageSampler s;
    s.mag = s.min = Filter::Nearest;
    return s;
  }
  friend bool operator==(const ImageSampler&, const ImageSampler&) = default;
};

// An RGBA picture, 8 bits per channel, sRGB, rows top to bottom. An asset (`Assets<Image>`).
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  // A picture of one colour.
  static Image filled(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                      std::uint8_t a = 255);
  // Set by `render_target`: cameras may draw into it (its pixels here stay as made).
  bool is_render_target = false;
  ImageSampler sampler{};

  // A transparent picture that a camera can draw into (`RenderTarget::image`).
  static Image render_target(std::uint32_t w, std::uint32_t h);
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

// Where a camera draws: the primary window, or an image made with `Image::render_target`.
struct RenderTarget {
  enum class Kind : std::uint8_t { PrimaryWindow, Image };
  Kind kind = Kind::PrimaryWindow;
  Handle<Image> target;  // Image only

  static RenderTarget primary_window() { return {}; }
  static RenderTarget image(Handle<Image> image) { return {Kind::Image, std::move(image)}; }
  bool is_window() const { return kind == Kind::PrimaryWindow; }
};

// Vertical field of view in radians; the aspect ratio (width / height) follows the viewport.
struct PerspectiveProjection {
  float fov = std::numbers::pi_v<float> / 4.0f;
  float aspect_ratio = 1.0f;
  float near = 0.1f;
  float far = 1000.0f;
  glm::mat4 matrix() const;
};
// `scale` world units per logical pixel of the viewport, centred on the camera.
struct OrthographicProjection {
  float near = -1000.0f;
  float far = 1000.0f;
  float scale = 1.0f;
  glm::vec2 area{1.0f};  // the viewport's logical size, kept by the camera step
  glm::mat4 matrix() const;
};
struct Projection {
  std::variant<PerspectiveProjection, OrthographicProjection> value;

  Projection() = default;
  Projection(PerspectiveProjection p) : value(p) {}   // NOLINT: implicit on purpose
  Projection(OrthographicProjection o) : value(o) {}  // NOLINT
  PerspectiveProjection* perspective() { return std::get_if<PerspectiveProjection>(&value); }
  const PerspectiveProjection* perspective() const { return std::get_if<PerspectiveProjection>(&value); }
  OrthographicProjection* orthographic() { return std::get_if<OrthographicProjection>(&value); }
  const OrthographicProjection* orthographic() const { return std::get_if<OrthographicProjection>(&value); }
  // Clip space from view space (OpenGL's: depth -1 at the near plane, 1 at the far plane).
  glm::mat4 matrix() const;
  // Follows a viewport of the given logical size; false when nothing changed.
  bool fit(glm::vec2 logical_size);
};

struct Camera {
  Camera() = default;
  explicit Camera(std::int32_t order) : order(order) {}

  std::int32_t order = 0;
  bool is_active = true;
  std::optional<Viewport> viewport;  // physical pixels of the target, clipped to it
  ClearConfig clear;
  RenderTarget target;

  // Kept by the camera step each frame.
  struct Computed {
    std::optional<glm::uvec2> target_size;  // physical pixels; none while the target is unknown
    float scale_factor = 1.0f;              // physical pixels per logical pixel of the target
    glm::mat4 clip_from_view{1.0f};
    friend bool operator==(const Computed&, const Computed&) = default;
  } computed;

  // The viewport in physical pixels of the target, or none while the target is unknown.
  std::optional<Viewport> physical_viewport() const;
  // The viewport's size in logical pixels (physical divided by the target's scale factor).
  std::optional<glm::vec2> logical_viewport_size() const;
  // Where `point` (world space) appears, in logical pixels from the viewport's top left, seen
  // from a camera placed at `camera_transform`; none for a point behind the near plane or
  // beyond the far one, for a result that is not finite, and while the target is unknown.
  std::optional<glm::vec2> world_to_viewport(const GlobalTransform& camera_transform, glm::vec3 point) const;
};
// Markers: a flat (UI and picture) camera, and a camera of the 3-D scene.
struct Camera2d {};
struct Camera3d {};

// The layers an entity is drawn on, and a camera draws: bit n for layer n (0..31).
struct RenderLayers {
  std::uint32_t mask = 1;
  static constexpr RenderLayers layer(unsigned n) { return RenderLayers{n < 32 ? 1u << n : 0u}; }
  constexpr RenderLayers with(unsigned n) const { return RenderLayers{mask | layer(n).mask}; }
  constexpr bool intersects(RenderLayers other) const { return (mask & other.mask) != 0; }
  friend bool operator==(const RenderLayers&, const RenderLayers&) = default;
};

// The viewport a camera covers in a target of the given physical size (clipped to it).
Viewport camera_viewport(const Camera& camera, std::uint32_t target_width, std::uint32_t target_height);

// -- Lights ------------------------------------------------------------------------------------
// The light that reaches every lit surface from everywhere: `color` (sRGB) times `brightness`
// (in the same units as a directional light's lux).
struct AmbientLight {
  Color color = Color::white();
  float brightness = 80.0f;
};
// A light from far away, shining along its entity's global -z (aim it with
// `Transform::look_at`): `color` (sRGB) at `illuminance` lux. No shadow maps.
struct DirectionalLight {
  Color color = Color::white();
  float illuminance = 10000.0f;
};

// -- The camera step ----------------------------------------------------------------------------
inline constexpr SystemSet CameraUpdate{"engine::CameraUpdate"};

// Fits projections to their viewports and fills `Camera::computed` (exclusive).
void update_cameras(World& world);

// ClearColor, AmbientLight, the Image assets and the camera step. Added by the device render
// plugin; add it alone to use cameras without drawing (tests). Adding it twice does nothing.
struct CameraPlugin {
  void build(App& app);
};

}  // namespace engine

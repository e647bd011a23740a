// The two full-screen passes that imitate the console's display chip at the end of each frame:
//
//   ScreenLayers  up to four flat layers blended over a 3-D camera's picture, after its scene and
//                 before the 2-D overlay (shaders/screen_layers.glsl);
//   ScreenCopy    the finished frame (scene and overlay) modulated, blended over the picture the
//                 camera showed the frame before, held, or dithered into 16 bits, after the UI
//                 (shaders/screen_copy.glsl).
//
// Both are camera components whose values are, unchanged, their shader's uniform block; the game
// inserts, changes and removes them. A pass runs only for the cameras carrying its component in
// that frame. Without the device renderer the passes are left out and the components do nothing.
//
// The shown picture. Every camera with a ScreenCopy keeps, in ShownFrames, the picture it showed
// last. It is made and seeded with the frame itself the first time the copy runs (so the first
// blended frame blends with itself) and again whenever the view's size changes; it is overwritten
// after every copy, held frames included. A camera's picture is dropped in the frame the camera
// is despawned or renders without a ScreenCopy, so a later ScreenCopy starts from a fresh seed.
//
// Formats: every view target is 8-bit RGBA of sRGB-encoded values, so one program per pass
// serves all of them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"

#include <glm/vec2.hpp>

namespace kovo_render::screen_fx {

// Four layers: colour (red, green, blue, alpha on the console's 0..255 scale) and blend mode
// (1, 2 or 3 pick an equation; any other whole part leaves the layer out). 80 bytes, std140.
struct ScreenLayers {
  std::array<std::array<float, 4>, 4> colour{};
  std::array<float, 4> blend{};

  // True when some layer's blend lies in 1.0 to 3.0.
  [[nodiscard]] bool any() const;
  friend bool operator==(const ScreenLayers&, const ScreenLayers&) = default;
};
static_assert(sizeof(ScreenLayers) == 80);

// The copy: `alpha` on the chip's 0..128 scale (128 or more opaque), `colour` modulation (128
// unchanged), `dither` (non-zero: the 16-bit store), `hold` (0.5 or more: the last picture again).
// 16 bytes, std140.
struct ScreenCopy {
  float alpha = 128.0f;
  float colour = 128.0f;
  float dither = 0.0f;
  float hold = 0.0f;
  friend bool operator==(const ScreenCopy&, const ScreenCopy&) = default;
};
static_assert(sizeof(ScreenCopy) == 16);

// After how many frames of the same copy over the same frame the shown picture stops changing,
// at most: per channel the copy maps the value shown before onto the next, for every pixel the
// same map but for its dither offset. 1 for a copy that keeps nothing (the frame unchanged) or
// holds; 0 when some value may never settle (a blend past 128, a colour or alpha that is not a
// whole number from 0 to 255). The renderer draws a frame that is the last one again until then.
[[nodiscard]] std::uint32_t settle_frames(const ScreenCopy& copy);

// A camera's last shown picture: a texture of the device renderer and its size.
struct Shown {
  unsigned texture = 0;
  glm::uvec2 size{0};
};

// Render-side state, present only with the device renderer.
struct ShownFrames {
  std::map<std::pair<std::uint32_t, std::uint32_t>, Shown> frames;  // by camera (index, generation)
};

// Registers the components' passes when the app has the device renderer: the layer pass on the
// after-scene slot, the copy pass on the after-UI slot, ShownFrames and its pruning (PostUpdate).
struct ScreenFxPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_render::screen_fx

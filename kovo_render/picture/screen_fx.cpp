#include "kovo_render/picture/screen_fx.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render_plan.hpp"
#include "engine/ecs/schedule.hpp"
#include "engine/sdl/renderer.hpp"

#include <epoxy/gl.h>

#include "embedded/kovo_render_shaders.hpp"

namespace kovo_render::screen_fx {

namespace {

constexpr std::string_view kPackage = "kovo_render";

std::string_view shader(std::string_view name) {
  for (const engine::EmbeddedFile& f : kovo_render_shaders::files)
    if (f.name == name) return f.bytes;
  return {};
}

std::pair<std::uint32_t, std::uint32_t> key_of(engine::Entity camera) {
  return {camera.index, camera.generation};
}

template <class T>
std::span<const std::byte> bytes_of(const T& value) {
  return std::as_bytes(std::span<const T, 1>(&value, 1));
}

void bind_texture(unsigned program, const char* name, int unit, unsigned texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1i(glGetUniformLocation(program, name), unit);
}

void layer_pass(engine::sdl::ViewPassContext& c, const ScreenLayers& layers) {
  const unsigned program = c.kit.program("screen_layers", shader("screen_layers.glsl"));
  glUseProgram(program);
  bind_texture(program, "screen", 0, c.source);
  c.kit.uniform_block(program, "ScreenLayers", bytes_of(layers));
  c.kit.draw_fullscreen_triangle();
}

void copy_pass(engine::sdl::ViewPassContext& c, const ScreenCopy& copy) {
  auto* frames = c.world.find_resource<ShownFrames>();
  if (frames == nullptr) return;
  Shown& shown = frames->frames[key_of(c.camera)];
  if (shown.texture == 0 || shown.size != c.size) {
    if (shown.texture != 0) c.kit.delete_texture(shown.texture);
    shown.texture = c.kit.create_texture(c.size);
    shown.size = c.size;
    c.kit.copy_texture(c.source, shown.texture, c.size);
  }
  const unsigned program = c.kit.program("screen_copy", shader("screen_copy.glsl"));
  glUseProgram(program);
  bind_texture(program, "screen", 0, c.source);
  bind_texture(program, "shown", 1, shown.texture);
  glUniform1i(glGetUniformLocation(program, "target_height"), static_cast<GLint>(c.size.y));
  c.kit.uniform_block(program, "ScreenCopy", bytes_of(copy));
  c.kit.draw_fullscreen_triangle();
  c.kit.copy_texture(c.destination, shown.texture, c.size);
}

// Drops the shown picture of every camera that is gone or no longer carries a ScreenCopy.
void prune_shown(engine::World& world) {
  auto& frames = world.resource<ShownFrames>().frames;
  for (auto it = frames.begin(); it != frames.end();) {
    const engine::Entity camera{it->first.first, it->first.second};
    if (world.alive(camera) && world.get<ScreenCopy>(camera) != nullptr) {
      ++it;
      continue;
    }
    if (it->second.texture != 0) glDeleteTextures(1, &it->second.texture);
    it = frames.erase(it);
  }
}

// One channel of one copy, as screen_copy.glsl computes it: the frame's value `s` over the shown
// value `h`, with the pixel's dither offset.
int copied(const ScreenCopy& copy, int s, int h, float offset) {
  if (copy.hold >= 0.5f) return h;
  if (copy.alpha >= 128.0f && copy.colour == 128.0f && copy.dither == 0.0f) return s;
  const float c = std::min(std::floor(static_cast<float>(s) * copy.colour / 128.0f), 255.0f);
  const auto shown = static_cast<float>(h);
  float d = std::clamp(std::floor((c - shown) * copy.alpha / 128.0f) + shown, 0.0f, 255.0f);
  if (copy.dither != 0.0f) d = std::floor(std::clamp(d + offset, 0.0f, 255.0f) / 8.0f) * 8.0f;
  return static_cast<int>(d);
}

bool whole_byte(float v) { return v >= 0.0f && v <= 255.0f && std::floor(v) == v; }

// The most frames in a row whose shown value still changes, over every frame value, shown value
// and dither offset; none when some walk goes round a loop and never settles.
std::optional<std::uint32_t> longest_walk(const ScreenCopy& copy) {
  // The dither matrix's offsets, or none.
  const std::array<float, 8> offsets{-4, -3, -2, -1, 0, 1, 2, 3};
  const std::size_t kinds = copy.dither != 0.0f ? offsets.size() : 1;
  std::uint32_t longest = 0;
  std::array<int, 256> next{};
  std::array<int, 256> walk{};  // steps from a value to one the copy keeps; -1 not known yet
  for (std::size_t k = 0; k < kinds; ++k) {
    const float offset = copy.dither != 0.0f ? offsets[k] : 0.0f;
    for (int s = 0; s < 256; ++s) {
      for (int h = 0; h < 256; ++h) next[static_cast<std::size_t>(h)] = copied(copy, s, h, offset);
      walk.fill(-1);
      for (int start = 0; start < 256; ++start) {
        // Follow the map until a value whose walk is known; a walk longer than there are values
        // goes round a loop, which never settles.
        int h = start;
        int steps = 0;
        while (walk[static_cast<std::size_t>(h)] < 0 && next[static_cast<std::size_t>(h)] != h) {
          h = next[static_cast<std::size_t>(h)];
          if (++steps > 256) return std::nullopt;
        }
        const int tail = walk[static_cast<std::size_t>(h)] < 0 ? 0 : walk[static_cast<std::size_t>(h)];
        if (walk[static_cast<std::size_t>(h)] < 0) walk[static_cast<std::size_t>(h)] = 0;
        // Back along the walk, each value one step further than the next.
        int at = start;
        for (int i = steps; i > 0; --i) {
          walk[static_cast<std::size_t>(at)] = tail + i;
          at = next[static_cast<std::size_t>(at)];
        }
        longest = std::max(longest, static_cast<std::uint32_t>(tail + steps));
      }
    }
  }
  return longest;
}

}  // namespace

std::uint32_t settle_frames(const ScreenCopy& copy) {
  if (copy.hold >= 0.5f) return 1;
  if (copy.alpha >= 128.0f && copy.colour == 128.0f && copy.dither == 0.0f) return 1;
  if (!whole_byte(copy.alpha) || !whole_byte(copy.colour) || copy.alpha > 128.0f) return 0;
  // A game uses a few copies; each is walked once.
  static std::mutex lock;
  static std::vector<std::pair<ScreenCopy, std::uint32_t>> known;
  const std::lock_guard hold(lock);
  for (const auto& [c, frames] : known)
    if (c == copy) return frames;
  const std::optional<std::uint32_t> walk = longest_walk(copy);
  const std::uint32_t frames = walk ? std::max<std::uint32_t>(*walk, 1) : 0;
  known.emplace_back(copy, frames);
  return frames;
}

bool ScreenLayers::any() const {
  for (float b : blend)
    if (b >= 1.0f && b <= 3.0f) return true;
  return false;
}

void ScreenFxPlugin::build(engine::App& app) {
  if (auto* server = app.world().find_resource<engine::AssetServer>())
    server->embed_all(kPackage, kovo_render_shaders::files);
  // Both work pixel by pixel: a frame that changed in a few places is copied there alone.
  if (!engine::sdl::add_view_pass<ScreenLayers>(app, "screen_layers", engine::ViewSlot::AfterScene,
                                                layer_pass, nullptr, engine::sdl::PassReads::OwnPixel))
    return;
  engine::sdl::add_view_pass<ScreenCopy>(app, "screen_copy", engine::ViewSlot::AfterUi, copy_pass,
                                         settle_frames, engine::sdl::PassReads::OwnPixel);
  app.world().init_resource<ShownFrames>();
  app.add_systems(engine::PostUpdate, prune_shown);
}

}  // namespace kovo_render::screen_fx

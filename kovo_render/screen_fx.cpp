/*
 * Draws two full-screen OpenGL passes: one blends flat layers over a camera's picture, the other
 * combines the finished frame with the picture the same camera showed before. The build method
 * registers both and creates ShownFrames, the map in which copy_pass keeps a texture per camera
 * from one frame to the next. prune_shown walks the same map in PostUpdate and frees the entries
 * that no longer belong to a copying camera.
 */
#include "kovo_render/screen_fx.hpp"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "engine/asset.hpp"
#include "engine/render_plan.hpp"
#include "engine/schedule.hpp"
#include "engine/sdl/renderer.hpp"

#include <epoxy/gl.h>

#include "embedded/kovo_render_shaders.hpp"

namespace kovo_render::screen_fx {

namespace {

constexpr std::string_view kPackage = "kovo_render";

std::string_view shader(std::string_view name) {
  for (const engine::EmbeddedFile& f : kovo_render_shaders::files)
    if (f.name == name) return f.bytes;
  // An unknown name gives an empty source and no error here.
  return {};
}

// With the generation in the key, two cameras that share an index but not a generation get
// separate pictures.
std::pair<std::uint32_t, std::uint32_t> key_of(engine::Entity camera) {
  return {camera.index, camera.generation};
}

// Views the value's own storage without copying it, so the span must not outlive the value.
template <class T>
std::span<const std::byte> bytes_of(const T& value) {
  return std::as_bytes(std::span<const T, 1>(&value, 1));
}

// The sampler uniform is set on the program in use, so glUseProgram must come before this call.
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
    // Seeds the new texture, which the shader reads as "shown" in this same pass.
    c.kit.copy_texture(c.source, shown.texture, c.size);
  }
  const unsigned program = c.kit.program("screen_copy", shader("screen_copy.glsl"));
  glUseProgram(program);
  bind_texture(program, "screen", 0, c.source);
  bind_texture(program, "shown", 1, shown.texture);
  glUniform1i(glGetUniformLocation(program, "target_height"), static_cast<GLint>(c.size.y));
  c.kit.uniform_block(program, "ScreenCopy", bytes_of(copy));
  c.kit.draw_fullscreen_triangle();
  // Must follow the draw: the draw still reads the old picture from this texture, and the next
  // frame needs the result.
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
    // The system gets a World and no kit, so it calls GL directly and needs the context current on
    // its thread.
    if (it->second.texture != 0) glDeleteTextures(1, &it->second.texture);
    it = frames.erase(it);
  }
}

}  // namespace

bool ScreenLayers::any() const {
  for (float b : blend)
    if (b >= 1.0f && b <= 3.0f) return true;
  return false;
}

void ScreenFxPlugin::build(engine::App& app) {
  if (auto* server = app.world().find_resource<engine::AssetServer>())
    server->embed_all(kPackage, kovo_render_shaders::files);
  // When this registration fails, prune_shown must stay out as well, because it takes ShownFrames
  // for granted.
  if (!engine::sdl::add_view_pass<ScreenLayers>(app, "screen_layers", engine::ViewSlot::AfterScene,
                                                layer_pass))
    return;
  engine::sdl::add_view_pass<ScreenCopy>(app, "screen_copy", engine::ViewSlot::AfterUi, copy_pass);
  app.world().init_resource<ShownFrames>();
  app.add_systems(engine::PostUpdate, prune_shown);
}

}  // namespace kovo_render::screen_fx

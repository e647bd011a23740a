// The OpenGL 3.3 core renderer: the frame's clears, the UI and screenshots.
//
// `render_frame` (PostUpdate, after transforms and visibility are propagated) draws one frame
// into the primary window, as render.hpp and ui.hpp describe: the clear to ClearColor, every
// active camera's clear in order, then the UI nodes in stacking order. Then every pending
// `Screenshot` request is captured and handed to its handlers, and the frame is shown.
//
// Textures are made from `Image` assets when first drawn and made again when the asset's version
// changes; they go when the asset goes. A text node's picture is made again when its text,
// size or the window's scale factor changes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/asset.hpp"
#include "engine/ecs.hpp"
#include "engine/render.hpp"
#include "engine/sdl/text.hpp"
#include "engine/ui.hpp"

namespace engine {
class App;
}

namespace engine::sdl {

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the world's frame into a target of the given physical size (the current context's
  // default framebuffer).
  void draw(World& world, std::uint32_t width, std::uint32_t height, float scale_factor);
  // The current framebuffer's pixels, rows top to bottom, alpha 255.
  Image capture(std::uint32_t width, std::uint32_t height) const;
  // The text rasteriser, or nothing when no font was found (logged once).
  TextRasterizer* text();

 private:
  struct Texture {
    unsigned id = 0;
    std::uint32_t width = 0, height = 0;
    std::uint32_t version = 0;
    bool used = false;
  };
  struct TextTexture {
    Texture texture;
    std::string text;
    float pixel_size = 0;
    bool used = false;
  };
  Texture* image_texture(const Assets<Image>& images, AssetId<Image> id);
  TextTexture* text_texture(Entity e, const TextNode& node, float scale_factor);
  void quad(glm::vec2 pos, glm::vec2 size, glm::vec2 uv0, glm::vec2 uv1, Color tint, unsigned texture);
  static void upload(Texture& t, const Image& image);

  unsigned program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
  int target_size_uniform_ = -1;
  std::map<AssetId<Image>, Texture> images_;
  std::map<std::uint64_t, TextTexture> texts_;  // by entity
  std::optional<TextRasterizer> text_;
  bool text_failed_ = false;
};

// Draws, captures screenshots and shows the frame (exclusive).
void render_frame(World& world);

// The renderer, with ClearColor, the Image assets and the screenshot messages.
struct RenderPlugin {
  void build(App& app);
};

}  // namespace engine::sdl

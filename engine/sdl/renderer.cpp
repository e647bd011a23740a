#include "engine/sdl/renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <epoxy/gl.h>

#include "embedded/engine_shaders.hpp"
#include "engine/app.hpp"
#include "engine/log.hpp"
#include "engine/screenshot.hpp"
#include "engine/sdl/devices.hpp"
#include "engine/transform.hpp"
#include "engine/window.hpp"

namespace engine::sdl {

namespace {

std::string_view shader_text(std::string_view name) {
  for (const auto& f : engine_shaders::files)
    if (f.name == name) return f.bytes;
  throw kovo_base::Panic("shader missing: " + std::string(name));
}

unsigned compile(GLenum kind, std::string_view name) {
  std::string_view src = shader_text(name);
  unsigned s = glCreateShader(kind);
  const char* text = src.data();
  auto len = static_cast<GLint>(src.size());
  glShaderSource(s, 1, &text, &len);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::array<char, 2048> info{};
    glGetShaderInfoLog(s, info.size(), nullptr, info.data());
    throw kovo_base::Panic("shader " + std::string(name) + " does not compile: " + info.data());
  }
  return s;
}

struct Vertex {
  float x, y, u, v, r, g, b, a;
};

std::uint64_t entity_key(Entity e) { return (std::uint64_t(e.generation) << 32) | e.index; }

}  // namespace

Renderer::Renderer() {
  unsigned vs = compile(GL_VERTEX_SHADER, "ui_vertex.glsl");
  unsigned fs = compile(GL_FRAGMENT_SHADER, "ui_fragment.glsl");
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) throw kovo_base::Panic("the UI shaders do not link");
  target_size_uniform_ = glGetUniformLocation(program_, "target_size");
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "picture"), 0);

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(Vertex) * 6, nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(4 * sizeof(float)));

  Texture white;
  upload(white, Image::filled(1, 1, 255, 255, 255));
  white_ = white.id;
}

Renderer::~Renderer() {
  for (auto& [id, t] : images_) glDeleteTextures(1, &t.id);
  for (auto& [e, t] : texts_) glDeleteTextures(1, &t.texture.id);
  glDeleteTextures(1, &white_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

TextRasterizer* Renderer::text() {
  if (!text_ && !text_failed_) {
    auto made = TextRasterizer::make();
    if (made) {
      text_.emplace(std::move(*made));
    } else {
      text_failed_ = true;
      log::error("render", "{}; texts are not drawn", made.error());
    }
  }
  return text_ ? &*text_ : nullptr;
}

void Renderer::upload(Texture& t, const Image& image) {
  if (t.id == 0) glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 0,
               GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  t.width = image.width;
  t.height = image.height;
}

Renderer::Texture* Renderer::image_texture(const Assets<Image>& images, AssetId<Image> id) {
  const Image* image = images.get(id);
  if (image == nullptr || !image->valid() || image->width == 0 || image->height == 0) return nullptr;
  Texture& t = images_[id];
  std::uint32_t version = images.version(id);
  if (t.id == 0 || t.version != version) {
    upload(t, *image);
    t.version = version;
  }
  t.used = true;
  return &t;
}

Renderer::TextTexture* Renderer::text_texture(Entity e, const TextNode& node, float scale_factor) {
  TextRasterizer* raster = text();
  if (raster == nullptr || node.text.empty()) return nullptr;
  float px = node.size * scale_factor;
  TextTexture& t = texts_[entity_key(e)];
  if (t.texture.id == 0 || t.text != node.text || t.pixel_size != px) {
    Image img = raster->rasterize(node.text, px);
    if (img.width == 0 || img.height == 0) return nullptr;
    upload(t.texture, img);
    t.text = node.text;
    t.pixel_size = px;
  }
  t.used = true;
  return &t;
}

void Renderer::quad(glm::vec2 p, glm::vec2 s, glm::vec2 uv0, glm::vec2 uv1, Color c, unsigned texture) {
  std::array<Vertex, 6> v{{
      {p.x, p.y, uv0.x, uv0.y, c.r, c.g, c.b, c.a},
      {p.x + s.x, p.y, uv1.x, uv0.y, c.r, c.g, c.b, c.a},
      {p.x + s.x, p.y + s.y, uv1.x, uv1.y, c.r, c.g, c.b, c.a},
      {p.x, p.y, uv0.x, uv0.y, c.r, c.g, c.b, c.a},
      {p.x + s.x, p.y + s.y, uv1.x, uv1.y, c.r, c.g, c.b, c.a},
      {p.x, p.y + s.y, uv0.x, uv1.y, c.r, c.g, c.b, c.a},
  }};
  glBindTexture(GL_TEXTURE_2D, texture);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(v), v.data());
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

void Renderer::draw(World& world, std::uint32_t width, std::uint32_t height, float scale) {
  auto W = static_cast<GLsizei>(width), H = static_cast<GLsizei>(height);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, W, H);
  Color clear = world.has_resource<ClearColor>() ? world.resource<ClearColor>().color : Color::black();
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Cameras in order; the UI goes into the last 2-D camera's viewport (else the last camera's).
  struct Cam {
    std::int32_t order;
    Viewport viewport;
    ClearConfig clear;
    bool flat;
  };
  std::vector<Cam> cams;
  Query<const Camera&, const Camera2d*> cameras(world);
  cameras.each([&](const Camera& c, const Camera2d* flat) {
    if (c.is_active) cams.push_back(Cam{c.order, camera_viewport(c, width, height), c.clear, flat != nullptr});
  });
  std::stable_sort(cams.begin(), cams.end(), [](const Cam& a, const Cam& b) { return a.order < b.order; });
  Viewport ui{{0, 0}, {width, height}};
  const Cam* ui_cam = nullptr;
  for (const Cam& c : cams) {
    if (c.clear.kind != ClearConfig::Kind::None && c.viewport.physical_size.x > 0 && c.viewport.physical_size.y > 0) {
      Color cc = c.clear.kind == ClearConfig::Kind::Custom ? c.clear.color : clear;
      glEnable(GL_SCISSOR_TEST);
      glScissor(static_cast<GLint>(c.viewport.physical_position.x),
                H - static_cast<GLint>(c.viewport.physical_position.y + c.viewport.physical_size.y),
                static_cast<GLsizei>(c.viewport.physical_size.x), static_cast<GLsizei>(c.viewport.physical_size.y));
      glClearColor(cc.r, cc.g, cc.b, cc.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glDisable(GL_SCISSOR_TEST);
    }
    if (c.flat || ui_cam == nullptr || !ui_cam->flat) ui_cam = &c;
  }
  if (ui_cam != nullptr) ui = ui_cam->viewport;

  // UI.
  for (auto& [id, t] : images_) t.used = false;
  for (auto& [e, t] : texts_) t.used = false;
  TextMeasure measure = [this](const TextNode& node, float s) {
    TextRasterizer* r = text();
    return r != nullptr && !node.text.empty() ? r->measure(node.text, node.size * s) : glm::vec2(0.0f);
  };
  std::vector<UiItem> items =
      layout_ui(world, glm::vec2(ui.physical_position), glm::vec2(ui.physical_size), scale, measure);

  glUseProgram(program_);
  glUniform2f(target_size_uniform_, static_cast<float>(width), static_cast<float>(height));
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(ui.physical_position.x),
            H - static_cast<GLint>(ui.physical_position.y + ui.physical_size.y),
            static_cast<GLsizei>(ui.physical_size.x), static_cast<GLsizei>(ui.physical_size.y));
  const auto* images = world.find_resource<Assets<Image>>();
  for (const UiItem& item : items) {
    if (const ImageNode* node = world.get<ImageNode>(item.entity); node && !item.text) {
      Texture* t = images ? image_texture(*images, node->image.id()) : nullptr;
      if (t == nullptr) continue;
      glm::vec2 uv0(0.0f), uv1(1.0f);
      if (node->rect) {
        uv0 = node->rect->min / glm::vec2(float(t->width), float(t->height));
        uv1 = node->rect->max / glm::vec2(float(t->width), float(t->height));
      }
      if (node->flip_x) std::swap(uv0.x, uv1.x);
      if (node->flip_y) std::swap(uv0.y, uv1.y);
      quad(item.position, item.size, uv0, uv1, node->color, t->id);
    } else if (const TextNode* text = world.get<TextNode>(item.entity)) {
      if (text->background.a > 0.0f) quad(item.position, item.size, {0, 0}, {1, 1}, text->background, white_);
      TextTexture* t = text_texture(item.entity, *text, scale);
      if (t == nullptr) continue;
      float pad = text->padding * scale;
      glm::vec2 size(float(t->texture.width), float(t->texture.height));
      quad(glm::round(item.position + glm::vec2(pad)), size, {0, 0}, {1, 1}, text->color, t->texture.id);
    }
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);

  // Textures of assets and text nodes that went.
  for (auto it = images_.begin(); it != images_.end();) {
    if (!it->second.used && (images == nullptr || !images->contains(it->first))) {
      glDeleteTextures(1, &it->second.id);
      it = images_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (!it->second.used) {
      glDeleteTextures(1, &it->second.texture.id);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

Image Renderer::capture(std::uint32_t width, std::uint32_t height) const {
  Image img = Image::filled(width, height, 0, 0, 0);
  if (width == 0 || height == 0) return img;
  std::vector<std::uint8_t> rows(img.rgba.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  std::size_t stride = std::size_t(width) * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::copy_n(&rows[(height - 1 - y) * stride], stride, &img.rgba[y * stride]);
  }
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

void render_frame(World& world) {
  auto* backend = world.find_resource<Backend>();
  if (backend == nullptr || !backend->window_open()) return;
  Renderer* renderer = backend->renderer();
  std::uint32_t w = backend->width(), h = backend->height();
  float scale = 1.0f;
  Query<const Window&, With<PrimaryWindow>> primary(world);
  for (const Window& win : primary) scale = win.scale_factor();
  renderer->draw(world, w, h, scale);

  std::vector<Entity> requests;
  for (Entity e : Query<Entity, With<Screenshot>>(world)) requests.push_back(e);
  if (!requests.empty()) {
    Image picture = renderer->capture(w, h);
    for (Entity e : requests) {
      auto* shot = world.get_mut<Screenshot>(e);
      std::vector<ScreenshotHandler> handlers = std::move(shot->handlers);
      world.despawn(e);
      for (auto& handler : handlers) handler(world, picture);
    }
  }
  backend->present();
}

void RenderPlugin::build(App& app) {
  app.add_plugin(CameraPlugin{});
  app.add_message<ScreenshotSaved>();
  app.add_systems(PostUpdate,
                  system(render_frame).after(TransformPropagate).after(VisibilityPropagate).after(CameraUpdate));
}

}  // namespace engine::sdl

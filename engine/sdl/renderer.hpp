// The OpenGL 3.3 core renderer: the frame plan carried out (render_plan.hpp), the UI, view
// passes and screenshots.
//
// `render_frame` (the Last schedule, after all of PostUpdate: transforms, visibility, cameras and
// whatever the game builds from the frame's world positions) builds the frame's plan
// and carries it out: the 3-D passes of every camera into its target, the UI over the window,
// the view passes; then every pending `Screenshot` is captured and handed to its handlers, and
// the frame is shown. `RenderStats` then holds what the frame cost.
//
// Targets. The window draws into an offscreen colour target (an 8-bit RGBA texture holding
// sRGB-encoded values), a 24-bit depth buffer and a same-sized twin for view passes, all rebuilt
// when the window's size changes; the target keeps the frame from one frame to the next, and
// showing it copies it to the window's back buffer: whole, or, where the platform says what the
// back buffer still holds (Backend::back_buffer_age), only what changed since. Every
// render-target image has its own three. A UI node showing a render-target image sees this
// frame's picture.
//
// Caches. Textures are made from `Image` assets when first drawn and uploaded again when the
// asset's version changes (in place while its size and sampler hold, as a movie's frames do;
// `RenderStats::textures_made` counts the textures made): for the UI as stored, for the scene as
// sRGB textures with the image's sampler (an image drawn by both has one of each). Meshes upload one buffer
// per attribute and re-upload only the attributes whose revision changed, in place when the size holds. Both
// go when their asset goes. A text node's picture is made again when its text, size or the window's scale
// factor changes. `RenderStats::bytes_uploaded` counts the bytes of mesh attributes and pictures sent; the
// per-frame instance and joint data are not counted.
//
// View passes. `add_view_pass<C>(app, name, slot, run)` registers a pass that runs for every
// camera carrying a C, in the slot's place of the plan (after the camera's scene, or after the
// UI), in registration order. `run` gets the camera and its C, the view's current colour texture
// (`source`), and a destination of the same size and format, bound as the framebuffer with the
// viewport and scissor set to the camera's viewport; the destination starts as a copy of the
// source (so pixels outside the viewport stay) and becomes the view's current texture
// afterwards. A fragment reads its own pixel of the source with
// `texelFetch(source, ivec2(gl_FragCoord.xy), 0)`. `PassKit` has the small helpers a pass needs.
// The passes belong to this device plugin: without it `add_view_pass` returns false and a
// plugin leaves its passes out. A pass's picture depends on the view's picture, its camera's C
// (a plain value, compared byte by byte) and what the pass itself keeps from frame to frame;
// `settle`, when given, says after how many frames of the same C over the same picture the
// pass's output stops changing (1, the default: at once, for a pass that keeps nothing; 0: it
// may never stop). `reads`, when `PassReads::OwnPixel`, says that the pass writes every pixel of
// its viewport from the same pixel of the source and of what it keeps, and from nothing else
// that changes: such a pass can be drawn in part (below).
//
// A frame that is the last one again. A frame made only of flat views into the window (no 3-D
// view, no view into an image, no UI picture that a camera draws) is described by what it is made
// of: the plan's steps, views and clears, the UI's pieces with their places, pictures (by asset
// and version) and texts, and the passes' C. When that description is the last frame's and has
// been for as many frames as the slowest pass needs to settle, the frame would come out as the
// picture already in the window's target: nothing is drawn, `RenderStats::reused` says so, and
// the window is not shown again unless it lost its own picture (Backend::take_repaint).
//
// A frame drawn in part. When a described frame differs from the last one only in some of its UI
// pieces (the same steps, views, clears, sizes and passes' C) and every pass reads only its own
// pixels, only the rectangles those pieces cover, at their old places and their new ones, are
// drawn again; a pass that keeps a picture runs again over a rectangle for as many frames as it
// takes to settle after the rectangle's pieces last changed. The clears and the UI draw with the
// scissor on each rectangle, the UI only the pieces that reach it; over the pixels that the last
// opaque picture (every pixel's alpha 255, a tint of alpha 1) hiding most of a rectangle covers
// whole, the UI draws from that picture up and nothing is cleared, as nothing under it would
// show. With one pass, the twin keeps the picture before it from frame to frame: only the
// rectangles changed this frame are drawn into it, and the pass runs from it into the current
// texture, which keeps the frame. With none or several, the picture is drawn into the current texture and
// each pass runs through the twin and back. A pass drawn in part runs once for each rectangle, with the
// scissor on it, and `PassKit::copy_texture` copies only that rectangle; its destination holds what is wanted
// there only. Whatever changes more (a step, view, clear, size, scale or C, a 3-D view or a view into an
// image, a pass that reads other pixels, rectangles covering half the target) draws the frame
// whole, as are the frames its passes take to settle after it. Either way the target holds the
// same bytes; `RenderStats::pixels_drawn` counts the pixels drawn again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/render_plan.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/sdl/text.hpp"

namespace engine::sdl {

// Helpers for view passes. GL names are plain unsigned integers; the pass owns what it creates.
class PassKit {
 public:
  PassKit();
  ~PassKit();
  PassKit(const PassKit&) = delete;
  PassKit& operator=(const PassKit&) = delete;

  // A program of the engine's full-screen vertex stage (its `uv` output covers the viewport)
  // and `fragment`, compiled once per name; a text that does not compile panics with the log.
  unsigned program(std::string_view name, std::string_view fragment);
  // The same with a vertex stage of the pass's own.
  unsigned program(std::string_view name, std::string_view vertex, std::string_view fragment);
  // Draws the one triangle that covers the viewport (with the program in use).
  void draw_fullscreen_triangle();
  // An RGBA8 texture of `size`, nearest sampling, clamped.
  unsigned create_texture(glm::uvec2 size);
  void delete_texture(unsigned texture);
  // Copies the whole of `from` into `to` (both `size`), or, while a frame is drawn in part, the
  // rectangle being drawn; keeps the bound framebuffer.
  void copy_texture(unsigned from, unsigned to, glm::uvec2 size);
  // Fills the uniform block `block` of `program` with `bytes` (std140 layout, the caller's to
  // get right), through a buffer kept per program and block, bound at `binding`.
  void uniform_block(unsigned program, std::string_view block, std::span<const std::byte> bytes,
                     unsigned binding = 0);

 private:
  friend class Renderer;
  unsigned empty_vao_ = 0;
  unsigned read_fbo_ = 0, draw_fbo_ = 0;
  std::map<std::string, unsigned, std::less<>> programs_;
  std::map<std::pair<unsigned, std::string>, unsigned> blocks_;
  // The rectangle a pass drawn in part draws (GL's x, y, width, height), or none: the whole.
  std::optional<std::array<int, 4>> area_;
};

// What a view pass reads of the view's picture: any of its pixels, or only the pixel it writes
// (and the same pixel of what it keeps from frame to frame), which lets a frame be drawn in part.
enum class PassReads : std::uint8_t { AnyPixel, OwnPixel };

struct ViewPassContext {
  World& world;
  Entity camera;
  unsigned source = 0;       // the view's current colour texture
  unsigned destination = 0;  // bound, and current after the pass
  glm::uvec2 size{0};        // of both textures
  Viewport viewport;         // the camera's, in pixels of the target (top-left origin)
  PassKit& kit;
};

// The device render plugin's passes, by the index of their entry in ViewPassList.
struct ViewPasses {
  std::vector<std::function<void(ViewPassContext&)>> run;
  // Appends the camera's component to a frame's description and gives the frames it takes to
  // settle (see the header comment).
  std::vector<std::function<std::uint32_t(const World&, Entity, std::vector<std::uint8_t>&)>> describe;
  std::vector<PassReads> reads;
};

// Registers a view pass gated on the camera component C. False (and nothing registered) when
// the app has no device render plugin.
template <class C>
bool add_view_pass(App& app, std::string name, ViewSlot slot,
                   std::function<void(ViewPassContext&, const C&)> run,
                   std::function<std::uint32_t(const C&)> settle = nullptr,
                   PassReads reads = PassReads::AnyPixel) {
  static_assert(std::is_trivially_copyable_v<C>, "a pass's component is compared byte by byte");
  auto* runs = app.world().find_resource<ViewPasses>();
  auto* list = app.world().find_resource<ViewPassList>();
  if (runs == nullptr || list == nullptr) return false;
  list->passes.push_back(
      {std::move(name), slot, [](const World& w, Entity camera) { return w.get<C>(camera) != nullptr; }});
  runs->run.push_back([run = std::move(run)](ViewPassContext& c) {
    if (const C* component = c.world.get<C>(c.camera)) run(c, *component);
  });
  runs->describe.push_back([settle = std::move(settle)](const World& w, Entity camera,
                                                        std::vector<std::uint8_t>& out) -> std::uint32_t {
    const C* component = w.get<C>(camera);
    if (component == nullptr) return 1;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(component);
    out.insert(out.end(), bytes, bytes + sizeof(C));
    return settle ? settle(*component) : 1;
  });
  runs->reads.push_back(reads);
  return true;
}

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Builds the world's frame plan and carries it out into the window's target of the given
  // physical size; the plan's window size is taken from the drawable, not the Window component.
  // False when the frame is the last one again and nothing was drawn (see the header comment).
  bool draw(World& world, std::uint32_t width, std::uint32_t height, float scale_factor);
  // The window target's pixels, rows top to bottom, alpha 255.
  Image capture(std::uint32_t width, std::uint32_t height) const;
  // Copies the window target to the window's own framebuffer: whole, or, when its back buffer
  // holds the frame shown `back_age` presents ago (0: not known), the parts that changed since;
  // whole when the window `lost` its picture. Gives the rectangles copied (GL's x, y, width,
  // height).
  std::vector<std::array<int, 4>> show(std::uint32_t width, std::uint32_t height, std::uint32_t back_age,
                                       bool lost);
  // The text rasteriser, or nothing when no font was found (logged once).
  TextRasterizer* text();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Draws, captures screenshots and shows the frame (exclusive).
void render_frame(World& world);

// The renderer, with the scene's assets and cameras (ScenePlugin), the view passes and the
// screenshot messages.
struct RenderPlugin {
  void build(App& app);
};

}  // namespace engine::sdl

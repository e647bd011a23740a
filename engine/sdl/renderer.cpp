/*
 * Draws a frame of the world with OpenGL into an off-screen, window-sized target, then copies the
 * pixels that changed to the window. render_frame drives it: draw builds the plan, lays out the
 * UI, writes the frame down as bytes and compares them with the last frame's, which decides
 * between drawing nothing, a few boxes or everything; show then brings the back buffer up to date.
 * Boxes have a top-left origin and are turned to GL's bottom-left rows where they reach GL. GPU
 * copies of images, meshes and texts sit in caches whose entries are marked as a frame uses them
 * and swept after it is drawn. The target, its twin, the last description and the lists of recent
 * changes carry over between frames and must stay in step with one another. All of it, destructors
 * included, needs the GL context to be current.
 */
#include "engine/sdl/renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <type_traits>

#include "engine/app/app.hpp"
#include "engine/app/log.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/draw/transform.hpp"
#include "engine/platform/window.hpp"
#include "engine/sdl/devices.hpp"

#include <epoxy/gl.h>

#include "embedded/engine_shaders.hpp"

namespace engine::sdl {

namespace {

// Searches the shader files built into the program. An unknown name throws, so a misspelt one
// shows at its first use and not as an empty shader.
std::string_view shader_text(std::string_view name) {
  for (const auto& f : engine_shaders::files)
    if (f.name == name) return f.bytes;
  throw kovo_base::Panic("shader missing: " + std::string(name));
}

unsigned compile(GLenum kind, std::string_view name, std::string_view src) {
  unsigned s = glCreateShader(kind);
  const char* text = src.data();
  auto len = static_cast<GLint>(src.size());
  // The length goes along because a string_view need not end in a zero byte.
  glShaderSource(s, 1, &text, &len);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Filled with zeros and cut to size by GL, so a longer log still ends in a zero and can be
    // appended as a C string.
    std::array<char, 2048> info{};
    glGetShaderInfoLog(s, info.size(), nullptr, info.data());
    glDeleteShader(s);
    throw kovo_base::Panic("shader " + std::string(name) + " does not compile: " + info.data());
  }
  return s;
}

// Builds one program from two texts; `name` serves only the error messages.
unsigned link(std::string_view name, std::string_view vertex, std::string_view fragment) {
  unsigned vs = compile(GL_VERTEX_SHADER, name, vertex);
  unsigned fs = compile(GL_FRAGMENT_SHADER, name, fragment);
  unsigned p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // A shader attached to a program is only marked for deletion here and goes when the program
  // does, so the program alone has to be kept.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::array<char, 2048> info{};
    glGetProgramInfoLog(p, info.size(), nullptr, info.data());
    glDeleteProgram(p);
    throw kovo_base::Panic("shaders " + std::string(name) + " do not link: " + info.data());
  }
  return p;
}

// Eight floats, 32 bytes: the place at byte 0, the picture coordinates at 8 and the colour at 16.
// The attribute pointers set up in Impl's constructor rely on this order.
struct UiVertex {
  float x, y, u, v, r, g, b, a;
};

// The per-instance data of a scene draw: the model matrix and the joint palette.
struct InstanceData {
  // Sixteen floats in column order, 64 bytes, so the palette pair starts at byte 64 and one
  // instance takes 72. scene computes its attribute offsets from this layout.
  float model[16];
  // The instance's palette value from the plan, then its number of joints; draw fills both and the
  // shader reads them as integers.
  std::int32_t palette[2];
};

// The generation fills the upper half, so a new entity that reuses an index gets a key of its own:
// index 5 of generation 2 gives 0x200000005.
std::uint64_t entity_key(Entity e) { return (std::uint64_t(e.generation) << 32) | e.index; }

GLenum gl_filter(ImageSampler::Filter f) {
  return f == ImageSampler::Filter::Nearest ? GL_NEAREST : GL_LINEAR;
}
// In GL's names the first filter works inside a mip level and the second between levels, so a
// Nearest filter with Linear mips gives GL_NEAREST_MIPMAP_LINEAR. Without mips a plain filter is
// needed: upload makes no further levels then, and a mipmap filter would leave the texture
// incomplete.
GLenum gl_min_filter(const ImageSampler& s) {
  bool near = s.min == ImageSampler::Filter::Nearest;
  switch (s.mip) {
    case ImageSampler::MipFilter::None:
      return near ? GL_NEAREST : GL_LINEAR;
    case ImageSampler::MipFilter::Nearest:
      return near ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
    case ImageSampler::MipFilter::Linear:
      return near ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
  }
  // Reached only by a value that is none of the enumerators.
  return GL_LINEAR;
}
GLenum gl_wrap(ImageSampler::Address a) {
  switch (a) {
    case ImageSampler::Address::ClampToEdge:
      return GL_CLAMP_TO_EDGE;
    case ImageSampler::Address::Repeat:
      return GL_REPEAT;
    case ImageSampler::Address::MirrorRepeat:
      return GL_MIRRORED_REPEAT;
  }
  return GL_CLAMP_TO_EDGE;
}

// A shader text with `defines` after its #version line.
std::string with_defines(std::string_view source, std::string_view defines) {
  // GLSL wants #version ahead of everything but comments and blanks, so the defines go after the
  // first line break: "#version X", then "#define LIT", then the rest. The source must have its
  // #version on the first line, ended by a line break.
  std::size_t line = source.find('\n');
  std::string out(source.substr(0, line + 1));
  out += defines;
  out += source.substr(line + 1);
  return out;
}

// GL's framebuffer rows run bottom to top.
GLint gl_y(const Viewport& v, glm::uvec2 target) {
  // In a target 720 high, a view at y 100 that is 200 high starts at GL row 720 - 300 = 420. The
  // casts to signed come first, so a view that reaches below the target gives a negative row and
  // does not wrap round.
  return static_cast<GLint>(target.y) - static_cast<GLint>(v.physical_position.y + v.physical_size.y);
}
// Sets the scissor to the same rectangle, since glClear ignores the viewport and heeds only the
// scissor. The scissor test itself is left to the caller to enable.
void set_viewport(const Viewport& v, glm::uvec2 target) {
  glViewport(static_cast<GLint>(v.physical_position.x), gl_y(v, target),
             static_cast<GLsizei>(v.physical_size.x), static_cast<GLsizei>(v.physical_size.y));
  glScissor(static_cast<GLint>(v.physical_position.x), gl_y(v, target),
            static_cast<GLsizei>(v.physical_size.x), static_cast<GLsizei>(v.physical_size.y));
}

// A rectangle of a target in pixels, top-left origin, ends excluded.
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // A box turned inside out counts as empty too; meet makes such boxes when its two have nothing
  // in common.
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  // Widened before the product: edges may lie 2.0e8 apart, and the square of that does not fit in
  // 32 bits.
  std::int64_t area() const { return empty() ? 0 : std::int64_t(x1 - x0) * (y1 - y0); }
  friend bool operator==(const Box&, const Box&) = default;
  // Orders by x0, y0, x1 and y1 in turn; make_disjoint needs some total order to bring equal boxes
  // together.
  friend auto operator<=>(const Box&, const Box&) = default;
};
// Boxes apart give an inverted result: x from 0 to 10 met with x from 20 to 30 gives x0 20 and x1
// 10, which empty() reports.
Box meet(const Box& a, const Box& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
// An empty box still pulls the hull to its corners, which is why make_disjoint drops the empty
// ones first.
Box hull(const Box& a, const Box& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
Box box_of(const Viewport& v) {
  const glm::ivec2 p(v.physical_position), s(v.physical_size);
  return {p.x, p.y, p.x + s.x, p.y + s.y};
}
// A pixel edge from a place; places far off the target (or not numbers) are held at a distance
// that keeps the sums in range.
int pixel_edge(float v) { return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -1.0e8f, 1.0e8f)); }
// The pixels a quad at `position` of `size` may touch: whole pixels around it.
Box box_of(glm::vec2 position, glm::vec2 size) {
  // The start is rounded down and the end up: a quad from 10.4 to 20.2 gives 10 to 21, that is
  // pixels 10 to 20.
  const glm::vec2 end = position + size;
  return {pixel_edge(std::floor(position.x)), pixel_edge(std::floor(position.y)),
          pixel_edge(std::ceil(end.x)), pixel_edge(std::ceil(end.y))};
}
// The pixels such a quad surely covers: those wholly inside it.
Box inner_box_of(glm::vec2 position, glm::vec2 size) {
  // Rounded the other way from box_of: 10.4 to 20.2 gives 11 to 20. A quad inside a single pixel,
  // 10.2 to 10.8, gives 11 to 10, an empty box that hides nothing.
  const glm::vec2 end = position + size;
  return {pixel_edge(std::ceil(position.x)), pixel_edge(std::ceil(position.y)), pixel_edge(std::floor(end.x)),
          pixel_edge(std::floor(end.y))};
}
// Where a text node's glyphs go: inside its padding, on whole pixels.
glm::vec2 text_origin(const UiItem& item, const TextNode& node, float scale) {
  // ui_item draws the glyphs at their texture's own size, so a whole-pixel origin puts each texel
  // on one pixel and linear filtering does not blur them. describe uses the same origin for the
  // box a text covers.
  return glm::round(item.position + glm::vec2(node.padding * scale));
}
void scissor(const Box& b, glm::uvec2 target) {
  // The box's lower edge y1 becomes GL's first row: y 100 to 300 in a target 720 high gives row
  // 420 and height 200. The box must not be inverted, as GL rejects a negative width or height.
  glScissor(b.x0, static_cast<GLint>(target.y) - b.y1, b.x1 - b.x0, b.y1 - b.y0);
}

// Makes `boxes` cover what they covered (and perhaps a little more) with no two of them
// overlapping, at most `most` of them: a pixel drawn twice in one frame would blend twice.
void make_disjoint(std::vector<Box>& boxes, std::size_t most) {
  // Empty boxes go first, as the hulls below would stretch to their corners.
  std::erase_if(boxes, [](const Box& b) { return b.empty(); });
  // std::unique removes only neighbours that are equal, so the boxes have to be sorted before it.
  std::sort(boxes.begin(), boxes.end());
  boxes.erase(std::unique(boxes.begin(), boxes.end()), boxes.end());
  // Bounds the pairwise search below: with `most` at 8, 33 boxes or more become one.
  if (boxes.size() > 4 * most) {  // many small changes: their hull
    Box all = boxes.front();
    for (const Box& b : boxes) all = hull(all, b);
    boxes.assign(1, all);
    return;
  }
  // Each round returns or leaves one box fewer, so the loop ends.
  for (;;) {
    bool merged = false;
    for (std::size_t i = 0; i < boxes.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        // Boxes that only touch stay apart, as ends are excluded: x 0 to 10 and x 10 to 20 meet in
        // 10 to 10, which is empty.
        if (meet(boxes[i], boxes[j]).empty()) continue;
        boxes[i] = hull(boxes[i], boxes[j]);
        // j lies after i, so the erase does not move box i.
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
        break;
      }
    }
    // The grown hull may now reach a box that was already passed over, so the search starts again
    // from the front.
    if (merged) continue;
    if (boxes.size() <= most) return;
    // Too many: the two whose hull adds the least.
    std::size_t a = 0, b = 1;
    // Minus one stands for no pair yet. It cannot be a real result, since boxes that do not
    // overlap never add up to more than their hull.
    std::int64_t least = -1;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        // The pixels the joined box would cover for nothing: two 10 by 10 boxes side by side add
        // 200 - 100 - 100 = 0, while a gap of 5 between them adds 250 - 200 = 50.
        const std::int64_t more = hull(boxes[i], boxes[j]).area() - boxes[i].area() - boxes[j].area();
        if (least < 0 || more < least) least = more, a = i, b = j;
      }
    }
    // The joined box can overlap others, so the loop goes round once more before it may return.
    boxes[a] = hull(boxes[a], boxes[b]);
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(b));
  }
}

// What a frame is made of (see the header): the head (size, scale, clears, views, steps and the
// passes' C), then each UI piece's bytes and the pixels it covers.
struct FrameDescription {
  struct Piece {
    // Offsets and not pointers, because bytes moves as it grows while the frame is described.
    std::size_t begin = 0, end = 0;  // into bytes
    Box covers;
    Box hides;  // the pixels an opaque picture surely covers whole, hiding what is under them
  };
  std::vector<std::uint8_t> bytes;
  // The length of the part at the front of bytes where any difference means drawing the whole
  // frame.
  std::size_t head = 0;
  std::vector<Piece> pieces;

  void clear() {
    // Clearing the vectors keeps their memory; draw swaps two descriptions from frame to frame, so
    // they soon stop allocating.
    bytes.clear();
    head = 0;
    pieces.clear();
  }
  bool same_head(const FrameDescription& o) const {
    // The lengths are compared first, so the other's bytes are never read past its head. A cleared
    // description has a head of 0, which no described frame has, so the frame after one that could
    // not be described is drawn whole.
    return head == o.head &&
           std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head), o.bytes.begin());
  }
  bool same_piece(std::size_t i, const FrameDescription& o) const {
    // The index must be within both descriptions; part_to_draw checks that first.
    const Piece& a = pieces[i];
    const Piece& b = o.pieces[i];
    // The box is compared as well as the bytes, since a text's box also depends on the size of its
    // glyph texture, which the bytes do not hold. Equal lengths are needed before std::equal,
    // which reads as many bytes from the other side.
    return a.covers == b.covers && a.end - a.begin == b.end - b.begin &&
           std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(a.begin),
                      bytes.begin() + static_cast<std::ptrdiff_t>(a.end),
                      o.bytes.begin() + static_cast<std::ptrdiff_t>(b.begin));
  }
};

// The pixels one frame changed: all of them, or the boxes.
struct Damage {
  // When set, the boxes are not looked at, though some may still be listed.
  bool whole = false;
  std::vector<Box> boxes;
};

// What a frame drawn in part draws: the boxes of the picture before the view passes (the clears
// and the UI), and the boxes the passes run over, which hold those and what is still settling.
// With `into_twin` the picture is drawn into the twin, which keeps the picture before the frame's
// one pass from frame to frame, and the pass draws from it into the current texture.
struct FramePart {
  // Runs in step with hidden_under: entry i of one belongs to entry i of the other, so whatever
  // adds to one must add to both.
  std::vector<Box> picture;
  std::vector<Box> passes;
  bool into_twin = false;
  // Per picture box, the last piece that hides all of it: drawn first, with nothing under it.
  std::vector<std::optional<std::size_t>> hidden_under;
};

// A colour target, its depth buffer and its twin for view passes.
struct Target {
  // An fbo of 0 means the target is not made.
  unsigned fbo = 0, depth = 0;
  // The finished picture is in color[current]; a whole-frame view pass writes the other texture
  // and swaps their roles.
  unsigned color[2] = {0, 0};
  int current = 0;
  glm::uvec2 size{0};
  // Set by target_of and cleared by sweep. The window's own target is in no cache and does without
  // it.
  bool used = false;

  unsigned current_texture() const { return color[current]; }
  unsigned twin() const { return color[1 - current]; }

  // True when the target was made (again), its pictures blank.
  bool ensure(glm::uvec2 s) {
    // An unchanged size returns at once with nothing bound, so callers bind for themselves.
    if (fbo != 0 && s == size) return false;
    release();
    size = s;
    glGenFramebuffers(1, &fbo);
    glGenTextures(2, color);
    for (unsigned t : color) {
      glBindTexture(GL_TEXTURE_2D, t);
      // The pixels are undefined at this point. Only the first texture is cleared below; the twin
      // gets its content from the copy that comes before a whole-frame pass.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(s.x), static_cast<GLsizei>(s.y), 0,
                   GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      // There is one level only, and GL's default minifying filter expects mipmaps, so without
      // this the texture would be incomplete when sampled.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, static_cast<GLsizei>(s.x),
                          static_cast<GLsizei>(s.y));
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Both colour textures share this depth buffer: attach changes the colour attachment alone.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    current = 0;
    attach(color[0]);
    // A fresh target starts transparent black, as a render-target image is made.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    // glClear heeds the depth mask and the scissor test, so both are set before it whatever was
    // drawn last.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
  }
  // Leaves the framebuffer bound for drawing and for reading; view passes use it to choose which
  // of the two textures is written.
  void attach(unsigned texture) const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  }
  void bind() const { attach(current_texture()); }
  void release() {
    if (fbo == 0) return;
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(2, color);
    glDeleteRenderbuffers(1, &depth);
    // The size keeps its old value, which is why ensure tests fbo as well as the size.
    fbo = depth = color[0] = color[1] = 0;
  }
};

struct Texture {
  unsigned id = 0;
  std::uint32_t width = 0, height = 0;
  // The image version last uploaded; cached_texture compares it with the store's. upload does not
  // set it.
  std::uint32_t version = 0;
  ImageSampler sampler;
  bool used = false;
  bool opaque = false;  // every pixel's alpha is 255 (pictures for the UI)
};

// Has a used flag of its own beside the one inside `texture`; sweep looks at this outer one.
struct TextTexture {
  Texture texture;
  // What the glyphs were drawn from, together with pixel_size. The colour is not kept, as it only
  // tints the quad and needs no new glyphs.
  std::string text;
  float pixel_size = 0;
  bool used = false;
};

// The GPU side of one mesh: a buffer per attribute and the index list.
struct GpuMesh {
  unsigned vao = 0;
  // Indexed by MeshAttribute, as are the arrays below.
  std::array<unsigned, kMeshAttributes> buffers{};
  // Bytes of storage each buffer has; data that fits is written in place.
  std::array<std::size_t, kMeshAttributes> capacity{};
  // The mesh's revision of each attribute at its last upload.
  std::array<std::uint64_t, kMeshAttributes> revision{};
  std::array<bool, kMeshAttributes> enabled{};
  std::size_t corners = 0;
  bool indexed = false;
  // The result of the last index check, kept because the check walks the whole index list and is
  // repeated only when positions or indices change.
  bool valid = true;
  // Limits the log to one warning for as long as a mesh stays invalid.
  bool warned = false;
  bool used = false;
};

// The mesh's own attributes take locations 0 to 5; the matrix then needs four, 6 to 9, one for
// each column.
constexpr GLuint kInstanceLocation = 6;  // model0..model3, then the palette at 10
// scene leaves out lights past this number and uploads arrays of exactly this length.
constexpr int kMaxLights = 8;

// An image with pixels to show.
bool drawable(const Image* image) {
  return image != nullptr && image->valid() && image->width != 0 && image->height != 0;
}

// One sweep of a cache of GPU copies: an entry no frame used since the last sweep and whose source
// is `gone` is freed and dropped; every other entry waits for the next frame to use it again.
template <class Cache, class Gone, class Free>
void sweep(Cache& cache, Gone gone, Free free) {
  for (auto it = cache.begin(); it != cache.end();) {
    if (!it->second.used && gone(it->first)) {
      free(it->second);
      // erase returns the following entry, so the loop must not step again in this branch.
      it = cache.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

}  // namespace

// -- View pass helpers ----------------------------------------------------------------------------
PassKit::PassKit() {
  // The vertex array has no attributes at all, but a core profile refuses to draw with none bound.
  // The two framebuffers let copy_texture have its source and its destination attached at the same
  // time.
  glGenVertexArrays(1, &empty_vao_);
  glGenFramebuffers(1, &read_fbo_);
  glGenFramebuffers(1, &draw_fbo_);
}

// Frees the kit's cached programs and buffers. Textures from create_texture are not recorded here
// and have to be given back through delete_texture.
PassKit::~PassKit() {
  for (auto& [name, p] : programs_) glDeleteProgram(p);
  for (auto& [key, b] : blocks_) glDeleteBuffers(1, &b);
  glDeleteFramebuffers(1, &read_fbo_);
  glDeleteFramebuffers(1, &draw_fbo_);
  glDeleteVertexArrays(1, &empty_vao_);
}

unsigned PassKit::program(std::string_view name, std::string_view fragment) {
  return program(name, shader_text("fullscreen_vertex.glsl"), fragment);
}

unsigned PassKit::program(std::string_view name, std::string_view vertex, std::string_view fragment) {
  // The name alone is the key: a second call with the same name and other texts gets the first
  // program, so each pass needs names of its own.
  if (auto it = programs_.find(name); it != programs_.end()) return it->second;
  unsigned p = link(name, vertex, fragment);
  // Reached only when linking worked, since link throws otherwise; a failed name is not
  // remembered.
  programs_.emplace(std::string(name), p);
  return p;
}

// The three corners come without any attributes, so the vertex shader in use has to derive them
// from the vertex number. Program, viewport, scissor and textures are the caller's to set.
void PassKit::draw_fullscreen_triangle() {
  glBindVertexArray(empty_vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Gives a texture that the caller owns, with undefined pixels until something is written to it.
unsigned PassKit::create_texture(glm::uvec2 size) {
  unsigned t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y), 0,
               GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Nearest filtering, so a read at a pixel's centre gives that pixel's value unmixed.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

void PassKit::delete_texture(unsigned texture) { glDeleteTextures(1, &texture); }

void PassKit::copy_texture(unsigned from, unsigned to, glm::uvec2 size) {
  GLint draw = 0, read = 0;
  // The bindings are put back at the end, so a pass may copy in the middle of its drawing and go
  // on into the same destination.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  // A blit heeds the scissor test too, which view_pass leaves on; the copy would otherwise be cut
  // to the scissor rectangle.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo_);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, to, 0);
  std::array<int, 4> area{0, 0, static_cast<int>(size.x), static_cast<int>(size.y)};
  // While view_pass draws part of a frame it narrows every copy to one box, with no change needed
  // in the pass. The four numbers are x, y, width and height from the bottom left: 10, 420, 50,
  // 200 copies x 10 to 60 and rows 420 to 620.
  if (area_) area = *area_;
  const int x1 = area[0] + area[2], y1 = area[1] + area[3];
  glBlitFramebuffer(area[0], area[1], x1, y1, area[0], area[1], x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

void PassKit::uniform_block(unsigned program, std::string_view block, std::span<const std::byte> bytes,
                            unsigned binding) {
  // Each program and block name pair has a buffer of its own, made at the first call. The binding
  // point is tied to the block only then, so later calls for the pair must pass the same
  // `binding`.
  auto key = std::make_pair(program, std::string(block));
  auto it = blocks_.find(key);
  if (it == blocks_.end()) {
    unsigned b = 0;
    glGenBuffers(1, &b);
    it = blocks_.emplace(key, b).first;
    GLuint index = glGetUniformBlockIndex(program, key.second.c_str());
    // The index is invalid when the linked program has no active block of that name; the buffer is
    // then filled but read by nothing.
    if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, binding);
  }
  glBindBuffer(GL_UNIFORM_BUFFER, it->second);
  // Fresh storage at each call, so the driver need not wait for earlier draws that still read the
  // old bytes.
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STREAM_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, binding, it->second);
}

// -- The renderer -----------------------------------------------------------------------------------
struct Renderer::Impl {
  Impl();
  ~Impl();

  bool draw(World& world, glm::uvec2 size, float scale);
  bool describe(const World& world, const RenderPlan& plan, const std::vector<UiItem>& items, glm::uvec2 size,
                float scale, std::uint32_t& settle, bool& own_pixels);
  // What to draw of this frame, nothing for the whole of it; `reused` set when nothing at all.
  std::optional<FramePart> part_to_draw(const RenderPlan& plan, bool described, bool blank,
                                        std::uint32_t settle, bool own_pixels, glm::uvec2 size, bool& reused);
  // `part`: what a frame drawn in part draws, or nothing for the whole.
  void bind_picture(const FramePart* part);
  void clear_window(glm::uvec2 size, Color color, const FramePart* part);
  void clear_view(const PlannedView& v, const FramePart* part);
  void scene(World& world, const RenderPlan& plan, const PlannedView& v, bool transparent);
  void view_pass(World& world, const RenderPlan& plan, const RenderStep& step, const FramePart* part);
  void ui_pass(World& world, const RenderPlan& plan, const std::vector<UiItem>& items, float scale,
               const FramePart* part);
  void ui_item(World& world, const Assets<Image>* images, const UiItem& item, float scale);
  void collect_garbage(World& world);

  Target& target_of(const PlannedView& v);
  Texture* ui_texture(const Assets<Image>& images, AssetId<Image> id);
  Texture* scene_texture(const Assets<Image>& images, AssetId<Image> id);
  TextTexture* text_texture(Entity e, const TextNode& node, float scale);
  GpuMesh* mesh(const Assets<Mesh>& meshes, AssetId<Mesh> id);
  void quad(glm::vec2 pos, glm::vec2 size, glm::vec2 uv0, glm::vec2 uv1, Color tint, unsigned texture);
  void upload(Texture& t, const Image& image, bool srgb);
  // The GPU copy of image `id` in `cache`, uploaded again whenever the image's version moved on;
  // nullptr for an image that is missing, invalid or empty.
  Texture* cached_texture(std::map<AssetId<Image>, Texture>& cache, const Assets<Image>& images,
                          AssetId<Image> id, bool srgb);
  TextRasterizer* text();

  // UI
  unsigned ui_program = 0, ui_vao = 0, ui_vbo = 0, white = 0;
  // The location of the shader's uniform and not a size.
  int ui_target_size = -1;
  // Scene
  // The scene's programs by [lit][skinned].
  struct MeshProgram {
    unsigned id = 0;
    // Uniform locations, looked up once after linking. One that the linked variant does not use is
    // -1, and GL ignores writes to it.
    int clip_from_world, joint_palette, base_color, has_texture, base_texture, alpha_mode, alpha_cutoff,
        double_sided, roughness, metallic, reflectance, eye, ambient, light_count, light_direction,
        light_color, exposure;
  };
  MeshProgram mesh_programs[2][2]{};
  unsigned instance_buffer = 0;
  // In bytes, as is palette_capacity; draw lets both grow and never shrink.
  std::size_t instance_capacity = 0;
  unsigned palette_buffer = 0, palette_texture = 0;
  std::size_t palette_capacity = 0;
  // A member only so that its memory is used again by the next frame.
  std::vector<InstanceData> instance_data;

  // Keeps its picture between frames, which is what lets a frame be skipped or drawn in a few
  // boxes.
  Target window;
  std::map<AssetId<Image>, Target> image_targets;
  // One slot, overwritten by the next such lookup, so its pointer is good for one item only. The
  // texture in it belongs to image_targets and must not be deleted or uploaded through this.
  Texture drawn_target;  // what ui_texture hands out for a render-target image
  // Kept apart from scene_textures because the two hold different copies of the same image: plain
  // bytes with linear filtering for the UI, sRGB with the image's own sampler for the scene.
  std::map<AssetId<Image>, Texture> ui_textures;
  std::map<AssetId<Image>, Texture> scene_textures;
  std::map<AssetId<Mesh>, GpuMesh> meshes;
  // By entity_key, so two entities with the same text have a texture each.
  std::map<std::uint64_t, TextTexture> texts;
  std::optional<TextRasterizer> rasterizer;
  // Remembers a failed start of the rasterizer so that it is neither tried nor logged again.
  bool text_failed = false;
  bool anisotropy = false;
  PassKit kit;
  RenderStats stats;
  // This frame's description and the last one's; what the frames the slowest pass takes to
  // settle changed, the newest last.
  FrameDescription description, last_description;
  std::deque<Damage> recent;
  // The window's twin holds the last frame's picture before its one view pass, all of it; the
  // passes a frame drawn whole ran over the window's target.
  bool twin_before_pass = false;
  int window_passes = 0;
  // What the frames drawn since the last show changed, and what the last shown ones did, the
  // newest last: a back buffer some presents old is brought up to date from them.
  static constexpr std::size_t kShownKept = 4;
  Damage unshown;
  std::deque<Damage> shown;
};

Renderer::Impl::Impl() {
  ui_program = link("ui", shader_text("ui_vertex.glsl"), shader_text("ui_fragment.glsl"));
  ui_target_size = glGetUniformLocation(ui_program, "target_size");
  // glUniform writes to the program in use, so the program has to be made current first.
  glUseProgram(ui_program);
  glUniform1i(glGetUniformLocation(ui_program, "picture"), 0);
  glGenVertexArrays(1, &ui_vao);
  glGenBuffers(1, &ui_vbo);
  glBindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  // Room for one quad, made once; quad overwrites it before each draw.
  glBufferData(GL_ARRAY_BUFFER, sizeof(UiVertex) * 6, nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  // The pointer records the buffer bound at this moment into the vertex array, so both must be
  // bound by now.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(4 * sizeof(float)));
  // Only the texture's name is kept, and the destructor deletes it. One white texel lets flat
  // backgrounds and untextured meshes go through the same shaders as pictures.
  Texture w;
  upload(w, Image::filled(1, 1, 255, 255, 255), false);
  white = w.id;

  // Four programs from one pair of texts; the define after the #version line is the only
  // difference between them.
  for (int lit = 0; lit < 2; ++lit) {
    for (int skinned = 0; skinned < 2; ++skinned) {
      MeshProgram& p = mesh_programs[lit][skinned];
      p.id = link("mesh", with_defines(shader_text("mesh_vertex.glsl"), skinned ? "#define SKINNED\n" : ""),
                  with_defines(shader_text("mesh_fragment.glsl"), lit ? "#define LIT\n" : ""));
      auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
      p.clip_from_world = at("clip_from_world");
      p.joint_palette = at("joint_palette");
      p.base_color = at("base_color");
      p.has_texture = at("has_texture");
      p.base_texture = at("base_texture");
      p.alpha_mode = at("alpha_mode");
      p.alpha_cutoff = at("alpha_cutoff");
      p.double_sided = at("double_sided");
      p.roughness = at("roughness");
      p.metallic = at("metallic");
      p.reflectance = at("reflectance");
      p.eye = at("eye");
      p.ambient = at("ambient");
      p.light_count = at("light_count");
      p.light_direction = at("light_direction");
      p.light_color = at("light_color");
      p.exposure = at("exposure");
      // The texture units are fixed here once: the base picture on 0 and the joint palettes on 1,
      // where scene binds them.
      glUseProgram(p.id);
      glUniform1i(p.base_texture, 0);
      glUniform1i(p.joint_palette, 1);
    }
  }
  glGenBuffers(1, &instance_buffer);
  glGenBuffers(1, &palette_buffer);
  // Only a name so far; draw attaches the buffer to it once there are palettes to hold.
  glGenTextures(1, &palette_texture);
  // Setting the anisotropy parameter without one of these extensions is a GL error, so upload asks
  // this flag first. Both extensions use the same parameter number.
  anisotropy = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
               epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
}

// Frees the renderer's own objects. Those of the pass kit go after this body, when the members are
// destroyed, so the context must outlast both.
Renderer::Impl::~Impl() {
  window.release();
  for (auto& [id, t] : image_targets) t.release();
  for (auto& [id, t] : ui_textures) glDeleteTextures(1, &t.id);
  for (auto& [id, t] : scene_textures) glDeleteTextures(1, &t.id);
  for (auto& [e, t] : texts) glDeleteTextures(1, &t.texture.id);
  for (auto& [id, m] : meshes) {
    glDeleteBuffers(static_cast<GLsizei>(m.buffers.size()), m.buffers.data());
    glDeleteVertexArrays(1, &m.vao);
  }
  glDeleteTextures(1, &white);
  glDeleteTextures(1, &palette_texture);
  glDeleteBuffers(1, &palette_buffer);
  glDeleteBuffers(1, &instance_buffer);
  glDeleteBuffers(1, &ui_vbo);
  glDeleteVertexArrays(1, &ui_vao);
  glDeleteProgram(ui_program);
  for (auto& row : mesh_programs)
    for (auto& p : row) glDeleteProgram(p.id);
}

// Makes the rasterizer at the first need. After a failure it returns nullptr, on which draw's
// measure gives texts no size and text_texture gives no picture.
TextRasterizer* Renderer::Impl::text() {
  if (!rasterizer && !text_failed) {
    auto made = TextRasterizer::make();
    if (made) {
      rasterizer.emplace(std::move(*made));
    } else {
      text_failed = true;
      log::error("render", "{}; texts are not drawn", made.error());
    }
  }
  return rasterizer ? &*rasterizer : nullptr;
}

// `srgb` chooses both the format and the sampler. A given Texture must see the same `srgb` at each
// call, as the quick path below does not compare the format; each cache keeps to one value.
void Renderer::Impl::upload(Texture& t, const Image& image, bool srgb) {
  ImageSampler s = srgb ? image.sampler : ImageSampler::linear();
  // Size and sampler settle the storage and the parameters, so when both are unchanged only the
  // pixels need writing.
  const bool same_shape = t.id != 0 && t.width == image.width && t.height == image.height && t.sampler == s;
  if (t.id == 0) glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  stats.bytes_uploaded += image.rgba.size();
  t.opaque = false;
  if (!srgb) {
    t.opaque = true;
    // Looks at bytes 3, 7, 11 and so on, and stops at the first alpha below 255. describe uses the
    // result to tell what a picture hides, so it is worked out again at each upload.
    for (std::size_t i = 3; i < image.rgba.size() && t.opaque; i += 4) t.opaque = image.rgba[i] == 255;
  }
  if (same_shape) {
    // New pixels of the same size (a movie's next frame): written into the texture there is.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(image.width),
                    static_cast<GLsizei>(image.height), GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // The smaller levels still show the old pixels until they are made again.
    if (s.mip != ImageSampler::MipFilter::None) glGenerateMipmap(GL_TEXTURE_2D);
    return;
  }
  ++stats.textures_made;
  glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, static_cast<GLsizei>(image.width),
               static_cast<GLsizei>(image.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(gl_min_filter(s)));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(gl_filter(s.mag)));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(gl_wrap(s.u)));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(gl_wrap(s.v)));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, static_cast<GLint>(gl_wrap(s.w)));
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, s.lod_min);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, s.lod_max);
  if (anisotropy && s.anisotropy > 1.0f)
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, s.anisotropy);
  if (s.mip != ImageSampler::MipFilter::None) glGenerateMipmap(GL_TEXTURE_2D);
  // Recorded for the same_shape test of the next upload.
  t.width = image.width;
  t.height = image.height;
  t.sampler = s;
}

Texture* Renderer::Impl::cached_texture(std::map<AssetId<Image>, Texture>& cache, const Assets<Image>& images,
                                        AssetId<Image> id, bool srgb) {
  const Image* image = images.get(id);
  if (!drawable(image)) return nullptr;
  // Makes an empty entry for an image seen for the first time; its id of 0 then forces the upload.
  Texture& t = cache[id];
  std::uint32_t version = images.version(id);
  if (t.id == 0 || t.version != version) {
    upload(t, *image, srgb);
    t.version = version;
  }
  t.used = true;
  // std::map does not move its entries, so the pointer holds until sweep drops this one.
  return &t;
}

Texture* Renderer::Impl::ui_texture(const Assets<Image>& images, AssetId<Image> id) {
  const Image* image = images.get(id);
  if (!drawable(image)) return nullptr;
  if (image->is_render_target) {  // what a camera drew into it this frame
    auto it = image_targets.find(id);
    // Before a camera has drawn into the image there is no target, and the image's own pixels are
    // shown through the cache.
    if (it != image_targets.end() && it->second.fbo != 0) {
      // `opaque` stays false here, so a picture drawn by a camera is never taken to hide what is
      // under it.
      drawn_target = Texture{it->second.current_texture(), it->second.size.x, it->second.size.y, 0, {}, true};
      return &drawn_target;
    }
  }
  return cached_texture(ui_textures, images, id, false);
}

Texture* Renderer::Impl::scene_texture(const Assets<Image>& images, AssetId<Image> id) {
  return cached_texture(scene_textures, images, id, true);
}

// Keeps one glyph texture per entity and draws the glyphs again only when the text or its size in
// pixels changes.
TextTexture* Renderer::Impl::text_texture(Entity e, const TextNode& node, float scale) {
  TextRasterizer* raster = text();
  if (raster == nullptr || node.text.empty()) return nullptr;
  // The size in the target's pixels: 16 at a scale of 1.5 is drawn at 24, not stretched from 16.
  float px = node.size * scale;
  TextTexture& t = texts[entity_key(e)];
  if (t.texture.id == 0 || t.text != node.text || t.pixel_size != px) {
    Image img = raster->rasterize(node.text, px);
    // Returns before `used` is set, so the entry goes at the next sweep unless it was marked
    // earlier.
    if (img.width == 0 || img.height == 0) return nullptr;
    upload(t.texture, img, false);
    t.text = node.text;
    t.pixel_size = px;
  }
  t.used = true;
  return &t;
}

// Brings the GPU copy of a mesh up to date, attribute by attribute; nullptr when it cannot be
// drawn this frame.
GpuMesh* Renderer::Impl::mesh(const Assets<Mesh>& store, AssetId<Mesh> id) {
  const Mesh* m = store.get(id);
  if (m == nullptr || m->vertex_count() == 0) return nullptr;
  GpuMesh& g = meshes[id];
  // Marked before the index check, so an invalid mesh keeps its entry and with it the note that it
  // was warned about.
  g.used = true;
  if (g.vao == 0) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(static_cast<GLsizei>(g.buffers.size()), g.buffers.data());
  }
  // Attribute pointers and the index buffer are recorded in the bound vertex array, so it has to
  // be this mesh's before anything below.
  glBindVertexArray(g.vao);
  auto sync = [&](MeshAttribute a, const void* data, std::size_t bytes, GLuint location, GLint components,
                  GLenum type, bool integer) {
    auto i = static_cast<std::size_t>(a);
    bool usable = m->usable(a);
    if (!usable) {
      // With its array off, an attribute reads the context's constant value, set further down.
      glDisableVertexAttribArray(location);
      g.enabled[i] = false;
      return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.buffers[i]);
    if (g.revision[i] != m->revision(a)) {
      // Data that fits goes into the storage there is; only larger data makes new storage, so a
      // mesh that shrinks and grows again does not reallocate each time.
      if (bytes <= g.capacity[i]) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
      } else {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_DYNAMIC_DRAW);
        g.capacity[i] = bytes;
      }
      g.revision[i] = m->revision(a);
      stats.bytes_uploaded += bytes;
    }
    // Joint numbers must reach the shader as integers; the other call would turn them into floats.
    if (integer) {
      glVertexAttribIPointer(location, components, type, 0, nullptr);
    } else {
      glVertexAttribPointer(location, components, type, GL_FALSE, 0, nullptr);
    }
    glEnableVertexAttribArray(location);
    g.enabled[i] = true;
  };
  // Taken before the syncs below store the new revisions, after which nothing would look changed.
  // New positions can change the vertex count and new indices what they point at, so either calls
  // for a new check.
  bool layout_changed = g.revision[0] != m->revision(MeshAttribute::Position) ||
                        g.revision[6] != m->revision(MeshAttribute::Indices);
  sync(MeshAttribute::Position, m->positions().data(), m->positions().size() * sizeof(glm::vec3), 0, 3,
       GL_FLOAT, false);
  sync(MeshAttribute::Uv0, m->uvs().data(), m->uvs().size() * sizeof(glm::vec2), 1, 2, GL_FLOAT, false);
  sync(MeshAttribute::Color, m->colors().data(), m->colors().size() * sizeof(glm::vec4), 2, 4, GL_FLOAT,
       false);
  sync(MeshAttribute::Normal, m->normals().data(), m->normals().size() * sizeof(glm::vec3), 3, 3, GL_FLOAT,
       false);
  sync(MeshAttribute::JointIndex, m->joint_indices().data(),
       m->joint_indices().size() * sizeof(Mesh::JointIndices), 4, 4, GL_UNSIGNED_SHORT, true);
  sync(MeshAttribute::JointWeight, m->joint_weights().data(), m->joint_weights().size() * sizeof(glm::vec4),
       5, 4, GL_FLOAT, false);
  // Attributes that are off take their defaults.
  glVertexAttrib2f(1, 0.0f, 0.0f);
  // These constants belong to the context and not to the vertex array, so they are set again at
  // each call.
  glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
  glVertexAttrib3f(3, 0.0f, 0.0f, 0.0f);
  glVertexAttribI4ui(4, 0, 0, 0, 0);
  glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 0.0f);

  constexpr auto kIndices = static_cast<std::size_t>(MeshAttribute::Indices);
  g.indexed = m->indices().has_value();
  if (g.indexed && g.revision[kIndices] != m->revision(MeshAttribute::Indices)) {
    const auto& idx = *m->indices();
    std::size_t bytes = idx.size() * sizeof(std::uint32_t);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.buffers[kIndices]);
    if (bytes <= g.capacity[kIndices] && bytes > 0) {
      glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), idx.data());
    } else {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), idx.data(), GL_DYNAMIC_DRAW);
      g.capacity[kIndices] = bytes;
    }
    g.revision[kIndices] = m->revision(MeshAttribute::Indices);
    stats.bytes_uploaded += bytes;
  }
  // The vertex array remembers this binding. A mesh whose index list was removed gets 0, so no old
  // list stays attached.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexed ? g.buffers[kIndices] : 0);
  if (layout_changed) {
    // An index past the vertex count would read outside the buffers: the mesh is left out.
    std::size_t n = m->vertex_count();
    // With 4 vertices the indices 0 to 3 pass and a 4 fails the whole mesh; a mesh without indices
    // has nothing to check.
    g.valid = !g.indexed ||
              std::all_of(m->indices()->begin(), m->indices()->end(), [n](std::uint32_t i) { return i < n; });
    // A repaired mesh that breaks again is warned about again.
    if (g.valid) g.warned = false;
  }
  g.corners = m->corner_count();
  if (!g.valid) {
    if (!g.warned)
      log::warn("render", "a mesh has an index past its {} vertices; it is not drawn", m->vertex_count());
    g.warned = true;
    return nullptr;
  }
  return &g;
}

// Gives the target a view draws into. draw has already sized the window's; an image's is made here
// at its first use, or anew when its size changes, which loses its picture. Making one binds its
// framebuffer, so callers bind what they need afterwards.
Target& Renderer::Impl::target_of(const PlannedView& v) {
  if (v.target == RenderTarget::Kind::PrimaryWindow) return window;
  Target& t = image_targets[v.image];
  t.ensure(v.target_size);
  t.used = true;
  return t;
}

// Chooses the window texture that the clears and the UI write: the twin when the frame starts from
// the picture it keeps, else the current one.
void Renderer::Impl::bind_picture(const FramePart* part) {
  if (part != nullptr && part->into_twin) {
    window.attach(window.twin());
  } else {
    window.bind();
  }
}

void Renderer::Impl::clear_window(glm::uvec2 size, Color color, const FramePart* part) {
  bind_picture(part);
  glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
  glClearColor(color.r, color.g, color.b, color.a);
  glClearDepth(1.0);
  // A depth clear writes nothing while the depth mask is off.
  glDepthMask(GL_TRUE);
  if (part == nullptr) {
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  for (std::size_t i = 0; i < part->picture.size(); ++i) {
    // An opaque picture will cover the whole box, so clearing it first would not show. The depth
    // left there does not matter, as the UI draws without a depth test.
    if (part->hidden_under[i]) continue;
    scissor(part->picture[i], size);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
}

void Renderer::Impl::clear_view(const PlannedView& v, const FramePart* part) {
  Target& t = target_of(v);
  if (&t == &window) {
    bind_picture(part);
  } else {
    t.bind();
  }
  glEnable(GL_SCISSOR_TEST);
  set_viewport(v.viewport, t.size);
  // The view must have a clear colour; the optional is read without a check.
  Color c = *v.clear;
  glClearColor(c.r, c.g, c.b, c.a);
  glClearDepth(1.0);
  glDepthMask(GL_TRUE);
  // The scissor set_viewport made keeps this clear inside the view.
  if (part == nullptr) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  for (std::size_t i = 0; i < part->picture.size(); ++i) {
    // A box may reach past the view, whose clear must not touch the pixels beside it.
    const Box in = meet(part->picture[i], box_of(v.viewport));
    if (in.empty() || part->hidden_under[i]) continue;
    scissor(in, t.size);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
}

void Renderer::Impl::scene(World& world, const RenderPlan& plan, const PlannedView& v, bool transparent) {
  // A view's batches lie in one run, the opaque ones first: with first_batch 10, three opaque and
  // two transparent, the passes take 10 to 12 and 13 to 14.
  std::uint32_t first = v.first_batch + (transparent ? v.opaque_batches : 0);
  std::uint32_t count = transparent ? v.transparent_batches : v.opaque_batches;
  if (count == 0 || v.viewport.physical_size.x == 0 || v.viewport.physical_size.y == 0) return;
  const auto* meshes_store = world.find_resource<Assets<Mesh>>();
  const auto* images = world.find_resource<Assets<Image>>();
  if (meshes_store == nullptr) return;
  Target& t = target_of(v);
  // There is no partial form of this: describe refuses a frame with a 3-D view, so such a frame is
  // drawn whole into the current texture.
  t.bind();
  glEnable(GL_SCISSOR_TEST);
  set_viewport(v.viewport, t.size);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);

  glm::mat4 clip_from_world = v.clip_from_view * v.view;
  // The inverse of the view matrix places the camera in the world, and its fourth column is the
  // camera's position.
  glm::vec3 eye = glm::vec3(glm::inverse(v.view)[3]);
  int lights = std::min<int>(kMaxLights, static_cast<int>(plan.lights.size()));
  std::array<glm::vec3, kMaxLights> dirs{}, colors{};
  for (int i = 0; i < lights; ++i) {
    dirs[std::size_t(i)] = plan.lights[std::size_t(i)].direction;
    colors[std::size_t(i)] = plan.lights[std::size_t(i)].color;
  }
  // Uniforms belong to a program, so all four get this view's values before the batches switch
  // between them.
  for (auto& row : mesh_programs) {
    for (auto& p : row) {
      glUseProgram(p.id);
      glUniformMatrix4fv(p.clip_from_world, 1, GL_FALSE, &clip_from_world[0][0]);
      glUniform3fv(p.eye, 1, &eye[0]);
      glUniform3fv(p.ambient, 1, &plan.ambient[0]);
      glUniform1i(p.light_count, lights);
      // The full arrays go up at each call; entries past light_count are zero.
      glUniform3fv(p.light_direction, kMaxLights, &dirs[0][0]);
      glUniform3fv(p.light_color, kMaxLights, &colors[0][0]);
      glUniform1f(p.exposure, kExposure);
    }
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_BUFFER, palette_texture);
  // Back to unit 0, which the material's binds and the uploads of pictures below work on.
  glActiveTexture(GL_TEXTURE0);

  for (std::uint32_t b = first; b < first + count; ++b) {
    const DrawBatch& batch = plan.batches[b];
    GpuMesh* g = mesh(*meshes_store, batch.mesh);
    // Skips a mesh that is missing, empty or invalid. Past this point the store is known to hold
    // it, so the lookup below needs no check.
    if (g == nullptr || g->corners == 0) continue;
    const Mesh& m = *meshes_store->get(batch.mesh);
    const StandardMaterial& mat = batch.standard;
    const PipelineState& p = batch.pipeline;
    // Pipeline.
    glDepthMask(p.depth_write ? GL_TRUE : GL_FALSE);
    // Only back faces can be culled; any other mode draws both sides.
    if (p.cull == CullMode::Back) {
      glEnable(GL_CULL_FACE);
    } else {
      glDisable(GL_CULL_FACE);
    }
    // With GL_LESS a smaller depth is nearer, so the sign is turned: a positive bias pulls the
    // surface towards the camera. The first argument, the part that depends on slope, stays 0.
    if (p.depth_bias != 0.0f) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(0.0f, -p.depth_bias);
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    switch (p.blend) {
      case PipelineState::Blend::None:
        glDisable(GL_BLEND);
        break;
      case PipelineState::Blend::Alpha:
        glEnable(GL_BLEND);
        // The colour is weighted by its alpha, but the alpha itself is not weighted a second time:
        // half-covered over half-covered gives 0.5 + 0.5 * 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case PipelineState::Blend::Additive:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
        break;
    }
    // Material.
    bool lit = !mat.unlit && m.usable(MeshAttribute::Normal);
    // The flags index the table as 0 or 1. Without usable normals the unlit program is taken, as
    // each normal would be the zero default; the skinned one needs both a batch marked as skinned
    // and a mesh with joints.
    const MeshProgram& u = mesh_programs[lit][batch.skinned && m.skinned()];
    glUseProgram(u.id);
    glm::vec4 base = mat.base_color.vec4();
    glUniform4fv(u.base_color, 1, &base[0]);
    Texture* tex =
        mat.base_color_texture && images ? scene_texture(*images, mat.base_color_texture.id()) : nullptr;
    glUniform1i(u.has_texture, tex != nullptr);
    // White stands in where there is no picture, so the sampler does not read whatever the last
    // batch left bound.
    glBindTexture(GL_TEXTURE_2D, tex ? tex->id : white);
    // Passed as the enumerator's number, so the order of the enumerators and the shader's numbers
    // have to agree.
    glUniform1i(u.alpha_mode, static_cast<int>(mat.alpha_mode));
    glUniform1f(u.alpha_cutoff, mat.alpha_cutoff);
    glUniform1i(u.double_sided, mat.double_sided);
    glUniform1f(u.roughness, mat.perceptual_roughness);
    glUniform1f(u.metallic, mat.metallic);
    glUniform1f(u.reflectance, mat.reflectance);
    // Instances: this batch's run of the frame's instance buffer.
    glBindVertexArray(g->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    // Batches of one mesh share its vertex array, so the pointers are set anew for each batch. At
    // 72 bytes an instance, a batch that starts at instance 3 reads from byte 216.
    auto offset = std::size_t(batch.first_instance) * sizeof(InstanceData);
    // A matrix attribute takes one location per column, each column 16 bytes after the last.
    for (GLuint c = 0; c < 4; ++c) {
      glEnableVertexAttribArray(kInstanceLocation + c);
      glVertexAttribPointer(kInstanceLocation + c, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                            reinterpret_cast<void*>(offset + c * 4 * sizeof(float)));
      // Steps once per instance and not once per vertex, so all corners of an instance see the
      // same matrix.
      glVertexAttribDivisor(kInstanceLocation + c, 1);
    }
    glEnableVertexAttribArray(kInstanceLocation + 4);
    glVertexAttribIPointer(kInstanceLocation + 4, 2, GL_INT, sizeof(InstanceData),
                           reinterpret_cast<void*>(offset + 16 * sizeof(float)));
    glVertexAttribDivisor(kInstanceLocation + 4, 1);
    auto corners = static_cast<GLsizei>(g->corners);
    auto instances = static_cast<GLsizei>(batch.instance_count);
    if (g->indexed) {
      // With an index buffer bound, the null pointer means offset 0 into it.
      glDrawElementsInstanced(GL_TRIANGLES, corners, GL_UNSIGNED_INT, nullptr, instances);
    } else {
      glDrawArraysInstanced(GL_TRIANGLES, 0, corners, instances);
    }
    ++stats.draw_calls;
    stats.instances += batch.instance_count;
    stats.triangles += std::uint64_t(g->corners / 3) * batch.instance_count;
  }
  // Unbound so that later buffer and attribute calls do not change the last mesh's vertex array.
  glBindVertexArray(0);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  // A transparent batch may have left depth writing off, and the next depth clear would then do
  // nothing.
  glDepthMask(GL_TRUE);
}

void Renderer::Impl::view_pass(World& world, const RenderPlan& plan, const RenderStep& step,
                               const FramePart* part) {
  auto* runs = world.find_resource<ViewPasses>();
  // step.pass indexes the lists run, describe and reads of ViewPasses alike, so their entries must
  // be in the same order.
  if (runs == nullptr || step.pass >= runs->run.size()) return;
  const PlannedView& v = plan.views[step.view];
  if (v.viewport.physical_size.x == 0 || v.viewport.physical_size.y == 0) return;
  Target& t = target_of(v);
  auto run = [&](unsigned source, unsigned destination) {
    // A pass reads one texture and writes the other, as reading the texture being written is
    // undefined in GL. The state is set for each run because the pass before may have changed it.
    t.attach(destination);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    set_viewport(v.viewport, t.size);
    // Narrows the scissor alone. The viewport stays the whole view, so the pass computes the same
    // coordinates as in a whole frame and the box joins its surroundings without a seam.
    if (kit.area_) glScissor((*kit.area_)[0], (*kit.area_)[1], (*kit.area_)[2], (*kit.area_)[3]);
    ViewPassContext context{world, v.camera, source, destination, t.size, v.viewport, kit};
    runs->run[step.pass](context);
  };
  auto area = [&](const Box& b) {
    // From a top-left box to GL's x, y, width and height: x 10 to 60, y 100 to 300 in a target 720
    // high gives 10, 420, 50, 200.
    return std::array<int, 4>{b.x0, static_cast<int>(t.size.y) - b.y1, b.x1 - b.x0, b.y1 - b.y0};
  };
  if (part == nullptr) {
    // The pass writes only inside its view; the copy gives the destination the rest of the picture
    // before the two textures change roles.
    kit.copy_texture(t.current_texture(), t.twin(), t.size);
    run(t.current_texture(), t.twin());
    t.current = 1 - t.current;
    // After the swap the twin is the texture the pass read from. If this was the frame's only
    // pass, it still holds the picture before it, and twin_before_pass lets the next frame build
    // on that.
    if (&t == &window) ++window_passes;
  } else if (part->into_twin) {
    // From the picture the twin keeps into the current texture; outside the view the frame is
    // that picture, as the whole frame's destination starts as a copy of it.
    const Box view = box_of(v.viewport);
    for (const Box& b : part->passes) {
      const Box in = meet(b, view);
      // A box that sticks out of the view is first copied whole, then the pass overwrites the part
      // inside. The other order would wipe out the pass's result.
      if (!(in == b)) {
        kit.area_ = area(b);
        kit.copy_texture(t.twin(), t.current_texture(), t.size);
      }
      if (in.empty()) continue;
      kit.area_ = area(in);
      run(t.twin(), t.current_texture());
    }
    // Left set, this would narrow the copies of later whole frames as well.
    kit.area_.reset();
  } else {
    // Each box through the twin and back: the current texture keeps the frame.
    for (const Box& b : part->passes) {
      const Box in = meet(b, box_of(v.viewport));
      if (in.empty()) continue;
      kit.area_ = area(in);
      // The pass writes the twin and its box is copied back, so `current` does not change and the
      // pixels outside the boxes stay as they were.
      kit.copy_texture(t.current_texture(), t.twin(), t.size);
      run(t.current_texture(), t.twin());
      kit.copy_texture(t.twin(), t.current_texture(), t.size);
    }
    kit.area_.reset();
  }
  // The pass may have left any program, vertex array or texture unit selected, so the next step
  // gets known ones.
  t.bind();
  glUseProgram(0);
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);
}

// Draws one rectangle as two triangles. ui_pass must have bound the program, the vertex array and
// the vertex buffer first, as the corners go into whichever array buffer is bound.
void Renderer::Impl::quad(glm::vec2 p, glm::vec2 s, glm::vec2 uv0, glm::vec2 uv1, Color c, unsigned texture) {
  std::array<UiVertex, 6> v{{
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

void Renderer::Impl::ui_item(World& world, const Assets<Image>* images, const UiItem& item, float scale) {
  // An entity can have both a picture and a text; item.text tells which of the two this item
  // stands for. describe makes the same choice and must keep doing so.
  if (const ImageNode* node = world.get<ImageNode>(item.entity); node && !item.text) {
    Texture* t = images ? ui_texture(*images, node->image.id()) : nullptr;
    if (t == nullptr) return;
    glm::vec2 uv0(0.0f), uv1(1.0f);
    if (node->rect) {
      // The rect is in the picture's pixels: 32 to 64 of a width of 128 becomes 0.25 to 0.5.
      uv0 = node->rect->min / glm::vec2(float(t->width), float(t->height));
      uv1 = node->rect->max / glm::vec2(float(t->width), float(t->height));
    }
    if (images->get(node->image)->is_render_target && image_targets.contains(node->image.id())) {
      // A drawn target has its rows bottom to top.
      uv0.y = 1.0f - uv0.y;
      // Turning the rows also swaps which end comes first: 0.25 to 0.5 from the top becomes 0.75
      // to 0.5 from the bottom.
      uv1.y = 1.0f - uv1.y;
    }
    if (node->flip_x) std::swap(uv0.x, uv1.x);
    if (node->flip_y) std::swap(uv0.y, uv1.y);
    quad(item.position, item.size, uv0, uv1, node->color, t->id);
  } else if (const TextNode* text_node = world.get<TextNode>(item.entity)) {
    // The background comes before the glyphs so that they blend over it, and it is drawn even when
    // there are no glyphs to draw.
    if (text_node->background.a > 0.0f)
      quad(item.position, item.size, {0, 0}, {1, 1}, text_node->background, white);
    TextTexture* t = text_texture(item.entity, *text_node, scale);
    if (t == nullptr) return;
    // Takes the glyph texture's size and not the node's, so glyphs may reach past the node.
    // describe adds this same rectangle to the piece's box, and the two must stay alike or a
    // partial frame would leave old glyphs behind.
    quad(text_origin(item, *text_node, scale), glm::vec2(float(t->texture.width), float(t->texture.height)),
         {0, 0}, {1, 1}, text_node->color, t->texture.id);
  }
}

void Renderer::Impl::ui_pass(World& world, const RenderPlan& plan, const std::vector<UiItem>& items,
                             float scale, const FramePart* part) {
  glm::uvec2 size = window.size;
  bind_picture(part);
  const Viewport& ui = plan.ui_viewport;
  // Item positions are in pixels of the whole window, so the viewport covers all of it and the
  // scissor keeps the drawing inside the UI's own area.
  glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
  glUseProgram(ui_program);
  glUniform2f(ui_target_size, static_cast<float>(size.x), static_cast<float>(size.y));
  glBindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // The order of the items alone decides what lies on top.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  const auto* images = world.find_resource<Assets<Image>>();
  if (part == nullptr) {
    scissor(box_of(ui), size);
    for (const UiItem& item : items) ui_item(world, images, item, scale);
  } else {
    // The pieces that reach each box, in their order; this frame's description has their boxes.
    for (std::size_t k = 0; k < part->picture.size(); ++k) {
      const Box in = meet(part->picture[k], box_of(ui));
      if (in.empty()) continue;
      scissor(in, size);
      // Item i and piece i are the same thing, as describe adds one piece per item and a partial
      // frame is one it completed. Starting at the hiding picture skips everything it would cover.
      // An item that reaches several boxes is drawn once for each, cut by the scissor.
      for (std::size_t i = part->hidden_under[k].value_or(0); i < items.size(); ++i)
        if (!meet(description.pieces[i].covers, in).empty()) ui_item(world, images, items[i], scale);
    }
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

void Renderer::Impl::collect_garbage(World& world) {
  const auto* images = world.find_resource<Assets<Image>>();
  const auto* store = world.find_resource<Assets<Mesh>>();
  // With no image store at all, each image counts as gone.
  auto gone_image = [&](AssetId<Image> id) { return images == nullptr || !images->contains(id); };
  auto gone_mesh = [&](AssetId<Mesh> id) { return store == nullptr || !store->contains(id); };
  for (auto* cache : {&ui_textures, &scene_textures})
    sweep(*cache, gone_image, [](Texture& t) { glDeleteTextures(1, &t.id); });
  sweep(image_targets, gone_image, [](auto& target) { target.release(); });
  sweep(meshes, gone_mesh, [](GpuMesh& m) {
    glDeleteBuffers(static_cast<GLsizei>(m.buffers.size()), m.buffers.data());
    glDeleteVertexArrays(1, &m.vao);
  });
  // A text's texture goes with the first frame that does not draw it.
  auto any_text = [](std::uint64_t) { return true; };
  // describe has marked all the texts of a frame it could name, so texts that a partial frame had
  // no need to draw again are not taken for gone.
  sweep(texts, any_text, [](TextTexture& t) { glDeleteTextures(1, &t.texture.id); });
}

namespace {

template <class T>
void put(std::vector<std::uint8_t>& out, const T& value) {
  // Copying raw bytes has a meaning only for such types; anything holding a pointer to its content
  // needs an overload of its own.
  static_assert(std::is_trivially_copyable_v<T>);
  // Padding inside a type would be copied too, and its unset bytes could make two equal frames
  // differ, so types put this way should have none.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}
void put(std::vector<std::uint8_t>& out, const Color& c) {
  put(out, c.r);
  put(out, c.g);
  put(out, c.b);
  put(out, c.a);
}
void put(std::vector<std::uint8_t>& out, const Viewport& v) {
  put(out, v.physical_position);
  put(out, v.physical_size);
  put(out, v.min_depth);
  put(out, v.max_depth);
}
void put(std::vector<std::uint8_t>& out, const std::string& text) {
  // The length goes first so that neighbouring fields cannot run together: "ab" then "c" would
  // otherwise give the same bytes as "a" then "bc".
  put(out, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

// The frame's description into `description`, the frames its slowest pass takes to settle and
// whether every pass reads only its own pixels; false for a frame that holds what a description
// cannot name (a 3-D view, a view into an image, a UI picture a camera draws), which is always
// drawn whole.
bool Renderer::Impl::describe(const World& world, const RenderPlan& plan, const std::vector<UiItem>& items,
                              glm::uvec2 size, float scale, std::uint32_t& settle, bool& own_pixels) {
  // When this function returns false the description is left half written. That does no harm, as
  // draw then clears the last one and the next call starts over here.
  description.clear();
  std::vector<std::uint8_t>& out = description.bytes;
  // Each change goes through the passes at least once, in its own frame.
  settle = 1;
  own_pixels = true;
  put(out, size);
  put(out, scale);
  put(out, plan.clear);
  for (const PlannedView& v : plan.views) {
    if (v.is_3d || v.target != RenderTarget::Kind::PrimaryWindow) return false;
    put(out, v.camera.index);
    put(out, v.camera.generation);
    put(out, v.viewport);
    // Whether a value is there is written before the value, so an absent one is not mistaken for
    // other bytes.
    put(out, v.clear.has_value());
    if (v.clear) put(out, *v.clear);
  }
  const auto* passes = world.find_resource<ViewPasses>();
  for (const RenderStep& step : plan.steps) {
    put(out, step.kind);
    put(out, step.view);
    put(out, step.pass);
    if (step.kind != RenderStep::Kind::ViewPass) continue;
    if (passes == nullptr || step.pass >= passes->describe.size()) return false;
    // The pass appends whatever its picture depends on and returns how many frames it takes to
    // settle; 0 means it cannot tell, and the frame is drawn whole.
    const std::uint32_t frames = passes->describe[step.pass](world, plan.views[step.view].camera, out);
    if (frames == 0) return false;
    settle = std::max(settle, frames);
    // This rules out drawing in part but not reuse: a frame equal to the last one can still be
    // skipped once settled.
    if (passes->reads[step.pass] != PassReads::OwnPixel) own_pixels = false;
  }
  put(out, plan.ui_viewport);
  // From here on a difference costs only the pieces concerned, so whatever affects the whole
  // picture has to be put before this line.
  description.head = out.size();
  const auto* images = world.find_resource<Assets<Image>>();
  for (const UiItem& item : items) {
    FrameDescription::Piece piece;
    piece.begin = out.size();
    piece.covers = box_of(item.position, item.size);
    put(out, item.entity.index);
    put(out, item.entity.generation);
    put(out, item.position);
    put(out, item.size);
    put(out, item.text);
    if (const ImageNode* node = world.get<ImageNode>(item.entity); node && !item.text) {
      const AssetId<Image> id = node->image.id();
      const Image* image = images != nullptr ? images->get(id) : nullptr;
      if (image != nullptr && image->is_render_target) return false;
      put(out, id);
      put(out, image != nullptr);
      // Names the pixels without copying them: new pixels under the same id show as a new version.
      put(out, images != nullptr ? images->version(id) : 0u);
      put(out, node->color);
      put(out, node->rect.has_value());
      if (node->rect) {
        put(out, node->rect->min);
        put(out, node->rect->max);
      }
      put(out, node->flip_x);
      put(out, node->flip_y);
      // A picture whose every pixel is opaque, untinted by alpha, hides what is under its inside.
      const Texture* t = images != nullptr ? ui_texture(*images, id) : nullptr;
      // The lookup above also uploads a changed picture, so `opaque` speaks of this frame's
      // pixels. An unknown or see-through picture leaves `hides` empty.
      if (t != nullptr && t->opaque && node->color.a == 1.0f)
        piece.hides = inner_box_of(item.position, item.size);
    } else if (const TextNode* text_node = world.get<TextNode>(item.entity)) {
      put(out, text_node->text);
      put(out, text_node->size);
      put(out, text_node->color);
      put(out, text_node->padding);
      put(out, text_node->background);
      // The glyphs may reach past the node's own box.
      if (const TextTexture* t = text_texture(item.entity, *text_node, scale))
        piece.covers =
            hull(piece.covers, box_of(text_origin(item, *text_node, scale),
                                      glm::vec2(float(t->texture.width), float(t->texture.height))));
    }
    piece.end = out.size();
    description.pieces.push_back(piece);
  }
  return true;
}

std::optional<FramePart> Renderer::Impl::part_to_draw(const RenderPlan& plan, bool described, bool blank,
                                                      std::uint32_t settle, bool own_pixels, glm::uvec2 size,
                                                      bool& reused) {
  reused = false;
  if (!described) {
    // The frames before no longer matter, as this one redraws all of the target.
    recent.clear();
    return std::nullopt;
  }
  Damage changed;
  const FrameDescription& last = last_description;
  // A target just made again holds nothing to build on, even if the description is unchanged.
  if (blank || !description.same_head(last)) {
    changed.whole = true;
  } else {
    // Piece by piece in drawing order: a piece that differs, comes or goes changes its old
    // place and its new one.
    const Box target{0, 0, static_cast<int>(size.x), static_cast<int>(size.y)};
    const std::size_t n = std::max(description.pieces.size(), last.pieces.size());
    // Pieces are matched by their place in the order, so an item added at the front makes the ones
    // after it differ and be drawn again.
    for (std::size_t i = 0; i < n; ++i) {
      const bool now = i < description.pieces.size(), before = i < last.pieces.size();
      if (now && before && description.same_piece(i, last)) continue;
      if (now) changed.boxes.push_back(meet(description.pieces[i].covers, target));
      if (before) changed.boxes.push_back(meet(last.pieces[i].covers, target));
    }
    std::erase_if(changed.boxes, [](const Box& b) { return b.empty(); });
  }
  // A whole change covers all earlier ones.
  if (changed.whole) recent.clear();
  // Added even when nothing changed, so that older changes age out: with a settle of 3, a change
  // in frame 10 goes through the passes in frames 10, 11 and 12, and frame 13 is reused if nothing
  // else happened.
  recent.push_back(changed);
  while (recent.size() > settle) recent.pop_front();
  // Every pixel changed in the frames the passes take to settle goes through them again.
  FramePart part;
  for (const Damage& d : recent) {
    // A whole change that has not settled yet means the whole frame again.
    if (d.whole) return std::nullopt;
    part.passes.insert(part.passes.end(), d.boxes.begin(), d.boxes.end());
  }
  if (part.passes.empty()) {
    reused = true;
    return std::nullopt;
  }
  // A pass that reads neighbours would spread a change past the edges of the boxes, so the frame
  // is drawn whole.
  if (!own_pixels) return std::nullopt;
  constexpr std::size_t kMostBoxes = 8;
  make_disjoint(part.passes, kMostBoxes);
  std::int64_t area = 0;
  for (const Box& b : part.passes) area += b.area();
  // Past half of the target the whole frame is drawn: at 1000 by 500, boxes that add up to more
  // than 250000 pixels.
  if (2 * area > std::int64_t(size.x) * size.y) return std::nullopt;
  // With one pass, whose picture before it the twin keeps, only this frame's changes are drawn
  // again before the pass; otherwise everything the passes run over is.
  const auto passes = std::count_if(plan.steps.begin(), plan.steps.end(),
                                    [](const RenderStep& s) { return s.kind == RenderStep::Kind::ViewPass; });
  // The twin can serve only when the last drawn frame left in it the picture before its one pass.
  part.into_twin = passes == 1 && twin_before_pass;
  if (part.into_twin) {
    // `recent` has its own copy of these boxes, so they can be moved out.
    part.picture = std::move(changed.boxes);
    make_disjoint(part.picture, kMostBoxes);
  } else {
    // The current texture holds pixels that already went through the passes. Running them again
    // over those would apply them twice, so each box is drawn afresh from the clear.
    part.picture = part.passes;
  }
  // Where an opaque picture hides most of a box (the UI draws inside its viewport only), the
  // part it hides is drawn from that picture up, as the clears and the pieces under it would not
  // show, and the rest of the box, up to four strips around it, from the picture that hides all
  // of a strip, if one does.
  const Box ui = box_of(plan.ui_viewport);
  // Searches from the topmost piece down. With `whole` a piece must hide all of the box, otherwise
  // at least half of it; the second result is the part it hides.
  auto hider = [&](const Box& b, bool whole) -> std::pair<std::optional<std::size_t>, Box> {
    for (std::size_t i = description.pieces.size(); i-- > 0;) {
      const Box in = meet(meet(description.pieces[i].hides, b), ui);
      if (whole ? in == b : 2 * in.area() >= b.area()) return {i, in};
    }
    return {std::nullopt, Box{}};
  };
  std::vector<Box> boxes = std::move(part.picture);
  part.picture.clear();
  for (const Box& b : boxes) {
    const auto [top, hidden] = hider(b, false);
    // With no hiding picture, or one that hides the whole box, there is nothing to split off.
    if (!top || hidden == b) {
      part.picture.push_back(b);
      part.hidden_under.push_back(top);
      continue;
    }
    part.picture.push_back(hidden);
    part.hidden_under.push_back(top);
    // The strips above and below take the box's full width, those at the sides only the hidden
    // part's height, so none overlap. A box 0 to 100 both ways, hidden from 10, 20 to 100, 100,
    // leaves the strip above, y 0 to 20, and the left one, x 0 to 10; the other two are empty.
    for (const Box& strip :
         {Box{b.x0, b.y0, b.x1, hidden.y0}, Box{b.x0, hidden.y1, b.x1, b.y1},
          Box{b.x0, hidden.y0, hidden.x0, hidden.y1}, Box{hidden.x1, hidden.y0, b.x1, hidden.y1}}) {
      if (strip.empty()) continue;
      part.picture.push_back(strip);
      part.hidden_under.push_back(hider(strip, true).first);
    }
  }
  return part;
}

// Returns true when the window's target was drawn to, and false when its picture already is this
// frame.
bool Renderer::Impl::draw(World& world, glm::uvec2 size, float scale) {
  stats = RenderStats{};
  // Must come before the comparison with the last frame: a new size brings a new target without
  // the old picture.
  const bool blank = window.ensure(size);
  RenderPlan& plan = build_render_plan(world);
  stats.culled = plan.culled;
  const Viewport& ui = plan.ui_viewport;
  TextMeasure measure = [this](const TextNode& node, float s) {
    TextRasterizer* r = text();
    return r != nullptr && !node.text.empty() ? r->measure(node.text, node.size * s) : glm::vec2(0.0f);
  };
  const std::vector<UiItem> items =
      layout_ui(world, glm::vec2(ui.physical_position), glm::vec2(ui.physical_size), scale, measure);

  // A frame that is the last one again, with every pass settled, is the picture in the target; one
  // that changed in a few pieces is drawn there in part.
  std::uint32_t settle = 1;
  bool own_pixels = false;
  const bool described = describe(world, plan, items, size, scale, settle, own_pixels);
  bool reused = false;
  const std::optional<FramePart> part =
      part_to_draw(plan, described, blank, settle, own_pixels, size, reused);
  // The next frame is told from this one.
  auto keep_description = [&] {
    // Swapped and not copied; the older description's memory serves the next frame.
    if (described) {
      std::swap(description, last_description);
    } else {
      last_description.clear();
    }
  };
  // No step runs and no cache is swept; the changes that show still has to copy are left as they
  // are.
  if (reused) {
    keep_description();
    stats.reused = true;
    if (auto* out = world.find_resource<RenderStats>()) *out = stats;
    return false;
  }
  const FramePart* drawn = part ? &*part : nullptr;
  stats.pixels_drawn = std::uint64_t(size.x) * size.y;
  if (drawn != nullptr) {
    stats.pixels_drawn = 0;
    for (const Box& b : drawn->passes) stats.pixels_drawn += static_cast<std::uint64_t>(b.area());
    // The boxes of the passes and not those of the picture, since a pass that is still settling
    // changes pixels whose picture stayed the same.
    unshown.boxes.insert(unshown.boxes.end(), drawn->passes.begin(), drawn->passes.end());
  } else {
    unshown.whole = true;
  }
  window_passes = 0;
  // The frame's instances and joint palettes, once for every camera.
  instance_data.resize(plan.instances.size());
  for (std::size_t i = 0; i < plan.instances.size(); ++i) {
    const PlannedInstance& in = plan.instances[i];
    // glm keeps its matrices as sixteen floats in column order, which is what the four column
    // attributes read.
    std::memcpy(instance_data[i].model, &in.model[0][0], sizeof(instance_data[i].model));
    instance_data[i].palette[0] = in.palette;
    instance_data[i].palette[1] = static_cast<std::int32_t>(in.joints);
  }
  glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
  // At least one instance's worth, so the buffer is never made with a size of 0.
  std::size_t bytes = std::max<std::size_t>(instance_data.size(), 1) * sizeof(InstanceData);
  if (bytes > instance_capacity) instance_capacity = bytes;
  // New storage each frame, so the driver need not wait for the last frame's draws; the data
  // follows in a second call because the storage may be larger than it.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr, GL_STREAM_DRAW);
  if (!instance_data.empty())
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instance_data.size() * sizeof(InstanceData)),
                    instance_data.data());
  glBindBuffer(GL_TEXTURE_BUFFER, palette_buffer);
  std::size_t palette_bytes = std::max<std::size_t>(plan.palettes.size(), 1) * sizeof(glm::mat4);
  if (palette_bytes > palette_capacity) palette_capacity = palette_bytes;
  glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(palette_capacity), nullptr, GL_STREAM_DRAW);
  if (!plan.palettes.empty())
    glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(plan.palettes.size() * sizeof(glm::mat4)),
                    plan.palettes.data());
  glBindTexture(GL_TEXTURE_BUFFER, palette_texture);
  // Each texel is four floats, so the shader finds a matrix in four texels in a row.
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, palette_buffer);
  glBindTexture(GL_TEXTURE_BUFFER, 0);

  for (const RenderStep& step : plan.steps) {
    switch (step.kind) {
      case RenderStep::Kind::ClearWindow:
        clear_window(size, plan.clear, drawn);
        break;
      case RenderStep::Kind::ClearView:
        clear_view(plan.views[step.view], drawn);
        break;
      case RenderStep::Kind::Opaque:
        scene(world, plan, plan.views[step.view], false);
        break;
      case RenderStep::Kind::Transparent:
        scene(world, plan, plan.views[step.view], true);
        break;
      case RenderStep::Kind::ViewPass:
        view_pass(world, plan, step, drawn);
        break;
      case RenderStep::Kind::Ui:
        ui_pass(world, plan, items, scale, drawn);
        break;
      case RenderStep::Kind::Present:
        break;  // render_frame captures and shows
    }
  }
  glDisable(GL_SCISSOR_TEST);
  // Drawn whole, the twin keeps the picture before the pass when exactly one pass ran; drawn in
  // part from it, it still does.
  twin_before_pass = described && (drawn == nullptr ? window_passes == 1 : drawn->into_twin);
  // Only after all steps, when whatever this frame uses has been marked.
  collect_garbage(world);
  // Has to wait until here, as ui_pass reads the boxes of this frame's description.
  keep_description();
  if (auto* out = world.find_resource<RenderStats>()) *out = stats;
  return true;
}

// -- The public face ----------------------------------------------------------------------------
Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
Renderer::~Renderer() = default;

TextRasterizer* Renderer::text() { return impl_->text(); }

bool Renderer::draw(World& world, std::uint32_t width, std::uint32_t height, float scale_factor) {
  // The plan reads the window's size from the Window component; the drawable decides here.
  return impl_->draw(world, glm::uvec2(width, height), scale_factor);
}

Image Renderer::capture(std::uint32_t width, std::uint32_t height) const {
  Image img = Image::filled(width, height, 0, 0, 0);
  // Before the first frame there is nothing to read, so the filled picture of the asked size is
  // returned as it is.
  if (width == 0 || height == 0 || impl_->window.fbo == 0) return img;
  // Reading past the target's edge would give undefined pixels, so the picture may come out
  // smaller than asked.
  width = std::min(width, impl_->window.size.x);
  height = std::min(height, impl_->window.size.y);
  img = Image::filled(width, height, 0, 0, 0);
  std::vector<std::uint8_t> rows(img.rgba.size());
  impl_->window.bind();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
               rows.data());
  std::size_t stride = std::size_t(width) * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    // GL delivers the bottom row first: of three rows, row 2 as read becomes row 0 of the picture.
    std::copy_n(&rows[(height - 1 - y) * stride], stride, &img.rgba[y * stride]);
  }
  // The target's alpha is what blending left in it and not part of what the window shows, so the
  // picture is made opaque.
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

// Copies to the window's back buffer what it lacks of the current picture, and returns the
// rectangles copied as x, y, width and height from the bottom left.
std::vector<std::array<int, 4>> Renderer::show(std::uint32_t width, std::uint32_t height,
                                               std::uint32_t back_age, bool lost) {
  Impl& r = *impl_;
  std::vector<std::array<int, 4>> copied;
  if (r.window.fbo == 0) return copied;
  // Takes the gathered changes and leaves an empty record for the frames to come.
  Damage now = std::exchange(r.unshown, Damage{});
  now.whole = now.whole || lost;
  r.shown.push_back(std::move(now));
  while (r.shown.size() > Impl::kShownKept) r.shown.pop_front();
  // A back buffer that holds the frame shown `back_age` presents ago needs what changed since.
  const Box all{0, 0, static_cast<int>(std::min(width, r.window.size.x)),
                static_cast<int>(std::min(height, r.window.size.y))};
  // An age of 0 says nothing about what the buffer holds, and one past the kept history cannot be
  // caught up with; both copy everything.
  const bool known = back_age > 0 && back_age <= r.shown.size();
  // With four shows kept, an age of 1 needs only the newest entry, and an age of 2 starts at index
  // 2 and takes the last two.
  const std::size_t since = known ? r.shown.size() - back_age : 0;
  bool whole = !known;
  for (std::size_t i = since; i < r.shown.size() && !whole; ++i) whole = r.shown[i].whole;
  std::vector<Box> boxes;
  if (whole) boxes.push_back(all);
  // Boxes of different frames may overlap here. That does no harm, as a copy puts the same pixels
  // down twice and blends nothing.
  for (std::size_t i = since; i < r.shown.size() && !whole; ++i)
    boxes.insert(boxes.end(), r.shown[i].boxes.begin(), r.shown[i].boxes.end());
  // The blit heeds the scissor test and would be cut by one left on.
  glDisable(GL_SCISSOR_TEST);
  r.window.bind();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r.window.fbo);
  // Framebuffer 0 is the window's own.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  const int h = all.y1;
  for (const Box& box : boxes) {
    const Box b = meet(box, all);
    if (b.empty()) continue;
    glBlitFramebuffer(b.x0, h - b.y1, b.x1, h - b.y0, b.x0, h - b.y1, b.x1, h - b.y0, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    copied.push_back({b.x0, h - b.y1, b.x1 - b.x0, b.y1 - b.y0});
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return copied;
}

// Draws, answers screenshot requests and shows the result, in that order, so a screenshot has this
// frame in it.
void render_frame(World& world) {
  auto* backend = world.find_resource<Backend>();
  if (backend == nullptr || !backend->window_open()) return;
  Renderer* renderer = backend->renderer();
  std::uint32_t w = backend->width(), h = backend->height();
  // Stays at 1 when there is no primary window entity.
  float scale = 1.0f;
  Query<const Window&, With<PrimaryWindow>> primary(world);
  for (const Window& win : primary) scale = win.scale_factor();
  const bool drawn = renderer->draw(world, w, h, scale);

  std::vector<Entity> requests;
  // Gathered into a list first, because the loop below despawns these entities and must not do so
  // while the query walks over them.
  for (Entity e : Query<Entity, With<Screenshot>>(world)) requests.push_back(e);
  if (!requests.empty()) {
    // Read once for all requests. It works for a reused frame as well, since the target still
    // holds the picture.
    Image picture = renderer->capture(w, h);
    for (Entity e : requests) {
      auto* shot = world.get_mut<Screenshot>(e);
      // Moved out before the despawn, which destroys the component. The handlers then run with the
      // request gone and the world free to change.
      std::vector<ScreenshotHandler> handlers = std::move(shot->handlers);
      world.despawn(e);
      for (auto& handler : handlers) handler(world, picture);
    }
  }
  // A frame that is the last one again leaves the window's own picture as it is, unless the
  // window lost it.
  const bool lost = backend->take_repaint();
  // With nothing new to show, the copy and the present are both left out; a lost picture is shown
  // again from the target without drawing.
  if (lost || drawn) {
    const std::vector<std::array<int, 4>> copied = renderer->show(w, h, backend->back_buffer_age(), lost);
    backend->present(copied);
  }
  // On the real clock a frame never comes sooner than the display can show it; a manual clock
  // (tests and benchmarks stepping the app) runs as fast as it is stepped.
  const auto* how = world.find_resource<TimeUpdate>();
  // Without a TimeUpdate resource the clock is taken to be the real one.
  if (how == nullptr || how->mode == TimeUpdate::Mode::Automatic) backend->pace();
}

void RenderPlugin::build(App& app) {
  app.add_plugin(ScenePlugin{});
  app.init_resource<ViewPassList>();
  app.init_resource<ViewPasses>();
  app.add_message<ScreenshotSaved>();
  app.add_systems(Last, render_frame);
}

}  // namespace engine::sdl

// UI nodes: pictures and plain texts placed over the window, drawn after every camera.
//
// Placement. A `Node` is placed inside its parent node's rectangle (a root node: inside the UI
// root, the viewport render.hpp names), `left`/`top` from the parent's top left corner and
// `width`/`height` as its size. Each is in logical pixels (`Val::px`, times the window's scale
// factor) or in per cent of the parent's width (left, width) or height (top, height). The front
// end's 640 x 480 screen is the UI root in per cent: `Node::frame(x0, y0, x1, y1)` places a
// node by 640 x 480 units. An `Auto` size is the content's own: an image's source rectangle in
// logical pixels, a text's rasterised size plus padding.
//
// Stacking. Nodes draw in ascending `GlobalZIndex` (0 when absent); nodes of equal index draw in
// tree order (roots in creation order, each parent before its children). A node hidden through
// `Visibility` (its `InheritedVisibility` false) is not drawn, nor is a zero-sized one.
//
// Images (`ImageNode`): an `Image` asset, optionally only its source rectangle (image pixels),
// flipped, and multiplied by `color`. Texts (`TextNode`): one or more lines ('\n') in the
// system's own font, `size` logical pixels high, coloured, with `padding` logical pixels on
// every side filled with `background` (transparent by default).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/ecs.hpp"

#include <glm/vec2.hpp>

namespace engine {

struct Val {
  enum class Unit : std::uint8_t { Auto, Px, Percent };
  Unit unit = Unit::Auto;
  float value = 0.0f;
  static constexpr Val automatic() { return {}; }
  static constexpr Val px(float v) { return {Unit::Px, v}; }
  static constexpr Val percent(float v) { return {Unit::Percent, v}; }
  friend bool operator==(const Val&, const Val&) = default;
};

struct Node {
  Val left = Val::px(0);
  Val top = Val::px(0);
  Val width;
  Val height;

  // In 640 x 480 front-end units: from (x0, y0) to (x1, y1).
  static Node frame(float x0, float y0, float x1, float y1) {
    return Node{Val::percent(x0 / 6.4f), Val::percent(y0 / 4.8f), Val::percent((x1 - x0) / 6.4f),
                Val::percent((y1 - y0) / 4.8f)};
  }
  static Node full() { return Node{Val::px(0), Val::px(0), Val::percent(100), Val::percent(100)}; }
};

struct GlobalZIndex {
  std::int32_t value = 0;
};

// A source rectangle in image pixels, origin top left.
struct PixelRect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
};

struct ImageNode {
  ImageNode() = default;
  explicit ImageNode(Handle<Image> image, Color color = Color::white())
      : image(std::move(image)), color(color) {}

  Handle<Image> image;
  Color color = Color::white();
  std::optional<PixelRect> rect;
  bool flip_x = false;
  bool flip_y = false;
};

struct TextNode {
  std::string text;
  float size = 16.0f;
  Color color = Color::white();
  float padding = 0.0f;
  Color background = Color::none();
};

// One node to draw, in physical window pixels, in drawing order.
struct UiItem {
  Entity entity;
  glm::vec2 position{0.0f};
  glm::vec2 size{0.0f};
  std::int32_t z = 0;
  bool text = false;
};

// Physical size of a text's rasterised lines (without padding), for Auto sizes.
using TextMeasure = std::function<glm::vec2(const TextNode& text, float scale_factor)>;

// Places every Node that has an ImageNode or a TextNode (plain Nodes place their children
// only) and returns them in drawing order. `root_position`/`root_size` are physical pixels.
std::vector<UiItem> layout_ui(const World& world, glm::vec2 root_position, glm::vec2 root_size,
                              float scale_factor, const TextMeasure& measure);

}  // namespace engine

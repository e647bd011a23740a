/*
 * Lays out the UI tree into a flat list of rectangles in physical pixels, sorted for drawing. Each
 * root node is walked depth first, and a child's position and size are resolved against the
 * rectangle just computed for its parent. Nodes without a picture or text still place their
 * children but add no item themselves.
 */
#include "engine/draw/ui.hpp"

#include <algorithm>

#include "engine/draw/transform.hpp"

namespace engine {

namespace {

// Gives physical pixels. The parent's size is physical already, so only Px is scaled: px(10) at
// scale 2 gives 20, percent(25) of 800 gives 200 at any scale.
float resolve(Val v, float parent, float scale, float automatic) {
  switch (v.unit) {
    case Val::Unit::Px:
      return v.value * scale;
    case Val::Unit::Percent:
      return v.value / 100.0f * parent;
    case Val::Unit::Auto:
      break;
  }
  return automatic;
}

struct Walker {
  const World& world;
  float scale;
  const TextMeasure& measure;
  std::vector<UiItem> items;

  glm::vec2 content_size(Entity e) const {
    if (const ImageNode* img = world.get<ImageNode>(e)) {
      if (img->rect) return (img->rect->max - img->rect->min) * scale;
      const auto* images = world.find_resource<Assets<Image>>();
      const Image* image = images ? images->get(img->image) : nullptr;
      // Until the image asset can be found its size counts as zero, so an Auto-sized node is not
      // drawn.
      if (image) return glm::vec2(float(image->width), float(image->height)) * scale;
      return glm::vec2(0.0f);
    }
    if (const TextNode* text = world.get<TextNode>(e)) {
      // An empty measure function is allowed; the text then counts as its padding alone.
      glm::vec2 lines = measure ? measure(*text, scale) : glm::vec2(0.0f);
      return lines + glm::vec2(2.0f * text->padding * scale);
    }
    return glm::vec2(0.0f);
  }

  void visit(Entity e, glm::vec2 parent_pos, glm::vec2 parent_size, bool parent_shown) {
    const Node* node = world.get<Node>(e);
    if (node == nullptr) return;
    // The propagated answer when there is one; otherwise Visibility against the parent's.
    bool shown = parent_shown;
    if (const auto* inherited = world.get<InheritedVisibility>(e)) {
      shown = inherited->visible;
    } else if (const auto* vis = world.get<Visibility>(e); vis && *vis != Visibility::Inherited) {
      shown = *vis == Visibility::Visible;
    }
    glm::vec2 content = content_size(e);
    glm::vec2 size{resolve(node->width, parent_size.x, scale, content.x),
                   resolve(node->height, parent_size.y, scale, content.y)};
    glm::vec2 pos = parent_pos + glm::vec2(resolve(node->left, parent_size.x, scale, 0.0f),
                                           resolve(node->top, parent_size.y, scale, 0.0f));
    bool image = world.has<ImageNode>(e);
    bool text = world.has<TextNode>(e);
    if (shown && (image || text) && size.x > 0.0f && size.y > 0.0f) {
      const GlobalZIndex* z = world.get<GlobalZIndex>(e);
      items.push_back(UiItem{e, pos, size, z ? z->value : 0, text && !image});
    }
    // Children are visited even under a hidden node, since one of them may be Visible in its own
    // right.
    for (Entity child : world.children(e)) visit(child, pos, size, shown);
  }
};

}  // namespace

std::vector<UiItem> layout_ui(const World& world, glm::vec2 root_position, glm::vec2 root_size,
                              float scale_factor, const TextMeasure& measure) {
  Walker w{world, scale_factor, measure, {}};
  for (Entity e : world.entities()) {
    if (!world.has<Node>(e)) continue;
    Entity parent = world.parent(e);
    // A node whose parent is not a Node starts a tree of its own against the UI root, because
    // visit stops at entities without one.
    if (!parent.is_null() && world.has<Node>(parent)) continue;  // placed by its parent
    w.visit(e, root_position, root_size, true);
  }
  // Has to be stable: items of equal z keep the tree order in which they were collected.
  std::stable_sort(w.items.begin(), w.items.end(),
                   [](const UiItem& a, const UiItem& b) { return a.z < b.z; });
  return std::move(w.items);
}

}  // namespace engine

// UI placement: per cent and logical pixels against the root or the parent, Auto sizes from the
// content, stacking by global index then tree order, hidden and empty nodes left out.
#include "engine/draw/ui.hpp"

#include "engine/app/app.hpp"
#include "engine/draw/transform.hpp"

#include <gtest/gtest.h>

namespace ui_test {
namespace {

using engine::Node;
using engine::Val;

// Measures every text as zero-sized, for the tests whose nodes hold no text.
glm::vec2 no_text(const engine::TextNode&, float) { return {0, 0}; }

// No App or plugin runs on this world, so layout sees only the components a test puts there. The
// image's sides differ, so swapped axes would show.
struct Fixture {
  engine::World world;
  engine::Handle<engine::Image> image;
  Fixture() {
    auto& images = world.insert_resource(engine::Assets<engine::Image>{});
    image = images.add(engine::Image::filled(40, 30, 1, 2, 3));
  }
  std::vector<engine::UiItem> layout(glm::vec2 pos = {0, 0}, glm::vec2 size = {1280, 960}, float scale = 1) {
    return engine::layout_ui(world, pos, size, scale, no_text);
  }
};

TEST(UiLayout, FrameUnitsMapThe640By480ScreenOntoTheRoot) {
  Fixture f;
  // The last two arguments are the right and bottom edges, not a size: (320 - 64) x 2 = 512 wide
  // and (240 - 48) x 2 = 384 high. The root's offset is added unscaled.
  f.world.spawn(Node::frame(64, 48, 320, 240), engine::ImageNode{f.image});
  auto items = f.layout({100, 20}, {1280, 960});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_NEAR(items[0].position.x, 100 + 128, 1e-3);
  EXPECT_NEAR(items[0].position.y, 20 + 96, 1e-3);
  EXPECT_NEAR(items[0].size.x, 512, 1e-3);
  EXPECT_NEAR(items[0].size.y, 384, 1e-3);
}

TEST(UiLayout, PixelsScaleAutoSizesFollowTheContentAndChildrenSitInTheirParent) {
  Fixture f;
  engine::ImageNode cut{f.image};
  // The rectangle runs from a minimum to a maximum corner, so it cuts out 10 x 20 pixels, which
  // scale 2 turns into 20 x 40.
  cut.rect = engine::PixelRect{{10, 5}, {20, 25}};
  // With no image the parent yields no item, yet its scaled box, 200 x 100 at (20, 40), is what
  // the child's per cents are taken from.
  engine::Entity parent = f.world.spawn(Node{Val::px(10), Val::px(20), Val::px(100), Val::px(50)});
  engine::Entity whole =
      f.world.spawn(Node{Val::percent(50), Val::percent(50), {}, {}}, engine::ImageNode{f.image});
  engine::Entity part = f.world.spawn(Node{}, cut);
  f.world.set_parent(whole, parent);
  auto items = f.layout({0, 0}, {800, 600}, 2.0f);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].entity, whole);
  EXPECT_EQ(items[0].position, glm::vec2(20 + 100, 40 + 50));  // half of the 200 x 100 parent
  EXPECT_EQ(items[0].size, glm::vec2(80, 60));                 // the image, logical pixels doubled
  EXPECT_EQ(items[1].entity, part);
  EXPECT_EQ(items[1].size, glm::vec2(20, 40));  // the source rectangle
}

TEST(UiLayout, GlobalIndexOrdersFirstThenTreeOrder) {
  Fixture f;
  // Passing nullopt leaves the component off, so a missing index can be compared with an explicit
  // 0.
  auto node = [&](std::optional<int> z) {
    engine::Entity e = f.world.spawn(Node::full(), engine::ImageNode{f.image});
    if (z) f.world.insert(e, engine::GlobalZIndex{*z});
    return e;
  };
  // Declarators are initialised from left to right, so nodes spawn in the order written. That
  // order settles ties: a before b, top before also_top.
  engine::Entity top = node(7), a = node(std::nullopt), under = node(-1), b = node(0), also_top = node(7);
  auto items = f.layout();
  std::vector<engine::Entity> order;
  for (auto& i : items) order.push_back(i.entity);
  EXPECT_EQ(order, (std::vector<engine::Entity>{under, a, b, top, also_top}));
}

TEST(UiLayout, HiddenZeroSizedAndPlainNodesAreNotDrawn) {
  Fixture f;
  // Propagation never runs in this world, so the child, which has no Visibility, must be ruled out
  // through its parent's.
  engine::Entity hidden = f.world.spawn(Node::full(), engine::ImageNode{f.image}, engine::Visibility::Hidden);
  engine::Entity child = f.world.spawn(Node::full(), engine::ImageNode{f.image});
  f.world.set_parent(child, hidden);
  f.world.spawn(Node{Val::px(0), Val::px(0), Val::px(0), Val::px(10)}, engine::ImageNode{f.image});
  f.world.spawn(Node::full());  // a plain node has nothing to draw
  // An image not loaded yet is still placed when its size is given (the renderer skips it).
  engine::Entity waiting = f.world.spawn(Node::full(), engine::ImageNode{});
  auto items = f.layout();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].entity, waiting);
}

TEST(UiLayout, PropagatedVisibilityLetsAVisibleChildOfAHiddenNodeShow) {
  engine::App app;
  app.add_plugin(engine::TransformPlugin{});
  auto& images = app.world().insert_resource(engine::Assets<engine::Image>{});
  auto image = images.add(engine::Image::filled(4, 4, 0, 0, 0));
  auto& w = app.world();
  engine::Entity parent = w.spawn(Node::full(), engine::ImageNode{image}, engine::Visibility::Hidden);
  engine::Entity inherits = w.spawn(Node::full(), engine::ImageNode{image});
  engine::Entity visible = w.spawn(Node::full(), engine::ImageNode{image}, engine::Visibility::Visible);
  w.set_parent(inherits, parent);
  w.set_parent(visible, parent);
  // Computes InheritedVisibility before layout: false for the parent, true for the Visible child.
  // The node without a Visibility gets none and must still follow its parent.
  app.update();
  auto items = engine::layout_ui(w, {0, 0}, {10, 10}, 1.0f, no_text);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].entity, visible);
}

TEST(UiLayout, TextAutoSizeIsItsLinesPlusPaddingOnEverySide) {
  Fixture f;
  f.world.spawn(Node{}, engine::TextNode{"ab", 10.0f, engine::Color::white(), 3.0f});
  // The measurer answers in scaled pixels: 2 letters x 5 x 2 = 20 wide, 10 x 2 = 20 high. Padding
  // of 3 x 2 on both sides then adds 12 per axis.
  auto items = engine::layout_ui(f.world, {0, 0}, {100, 100}, 2.0f, [](const engine::TextNode& t, float s) {
    return glm::vec2(t.text.size() * 5 * s, t.size * s);
  });
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].text);
  EXPECT_EQ(items[0].size, glm::vec2(20 + 12, 20 + 12));
}

}  // namespace
}  // namespace ui_test

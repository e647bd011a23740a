/*
 * Checks how a list of pieces is turned into interface nodes that are kept and reused from one
 * frame to the next. Each call of the fixture's run stands for one frame: it shows a list on one
 * layer and applies the queued changes to the world. The nodes are then read back as plain copies
 * and compared by slot, place, visibility and stacking index. The world lives for the whole test,
 * so what one run leaves behind is the starting state of the next.
 */
#include <vector>

#include "engine/ecs/state.hpp"
#include "kovo_game/look/layers.hpp"

#include <gtest/gtest.h>

namespace look_layers_test {
namespace {

using namespace kovo_game::look;
using kovo_game::Screen;

// A copy of one node's components, so a test can still read it after a later run has changed the
// world.
struct Shown {
  Slot slot;
  engine::ImageNode image;
  engine::Node node;
  engine::Visibility visibility;
  std::int32_t z;
  Screen despawn_on;
};

class ShowTest : public testing::Test {
 protected:
  engine::World world;
  engine::Assets<engine::Image> images;
  // These initialisers use images, so they must stay declared after it: members are initialised in
  // declaration order.
  engine::Handle<engine::Image> red = images.add(engine::Image::filled(2, 2, 255, 0, 0));
  engine::Handle<engine::Image> blue = images.add(engine::Image::filled(2, 2, 0, 0, 255));

  void run(const std::vector<Piece>& pieces, std::uint8_t layer = 0, Screen screen = Screen::Menu) {
    engine::Commands commands(world);
    // The slot lookup is made anew for each run, so it sees the nodes that earlier runs created.
    SlotNodes nodes(world);
    show(commands, nodes, pieces, screen, layer);
    // The changes are queued in commands; without this flush, nodes() would not see them.
    world.flush();
  }

  // Every slot node, in creation order.
  std::vector<Shown> nodes() {
    std::vector<Shown> out;
    // The query matches only entities with all six components, so a slot node lacking one would be
    // missing from the result and fail the size checks.
    engine::Query<const Slot&, const engine::ImageNode&, const engine::Node&, const engine::Visibility&,
                  const engine::GlobalZIndex&, const engine::DespawnOnExit<Screen>&>(world)
        .each([&](const Slot& s, const engine::ImageNode& i, const engine::Node& n,
                  const engine::Visibility& v, const engine::GlobalZIndex& z,
                  const engine::DespawnOnExit<Screen>& d) {
          out.push_back({s, i, n, v, z.value, d.value});
        });
    return out;
  }

  std::vector<Piece> list(std::size_t n) {
    std::vector<Piece> out(n);
    for (std::size_t i = 0; i < n; ++i) {
      // The rectangles are 10 wide and only 1 apart, and the two pictures alternate, so neighbours
      // overlap but differ.
      out[i].rect = {float(i), 0, float(i) + 10, 10};
      out[i].image = i % 2 ? blue : red;
    }
    return out;
  }

  static std::vector<bool> shown(const std::vector<Shown>& ns) {
    std::vector<bool> out;
    for (const Shown& s : ns) out.push_back(s.visibility != engine::Visibility::Hidden);
    return out;
  }
};

TEST_F(ShowTest, GrowsHidesAndReusesSlotsAcrossFrames) {
  // An empty list with no earlier nodes creates nothing.
  run({});
  EXPECT_TRUE(nodes().empty());

  run(list(10));
  auto ns = nodes();
  ASSERT_EQ(ns.size(), 10u);
  for (std::size_t i = 0; i < ns.size(); ++i) {
    EXPECT_EQ(ns[i].slot.index, i);
    // Stacking starts at 5 and rises with the slot index, so ten pieces take 5 to 14.
    EXPECT_EQ(ns[i].z, static_cast<std::int32_t>(i + 5));
    EXPECT_EQ(ns[i].despawn_on, Screen::Menu);
  }

  run(list(3));
  ns = nodes();
  // A shorter list hides the seven spare nodes but does not remove them.
  ASSERT_EQ(ns.size(), 10u);
  EXPECT_EQ(shown(ns),
            (std::vector<bool>{true, true, true, false, false, false, false, false, false, false}));

  run(list(12));
  ns = nodes();
  // The ten existing nodes are shown again and only slots 10 and 11 are new; the last stacks at 11
  // + 5 = 16.
  ASSERT_EQ(ns.size(), 12u);
  EXPECT_EQ(shown(ns), std::vector<bool>(12, true));
  EXPECT_EQ(ns[10].slot.index, 10u);
  EXPECT_EQ(ns[11].slot.index, 11u);
  EXPECT_EQ(ns[11].z, 16);

  run({});
  EXPECT_EQ(shown(nodes()), std::vector<bool>(12, false));
}

TEST_F(ShowTest, PlacesInPerCentAndCopiesThePiece) {
  Piece p;
  // On a page of 640 by 480 this rectangle gives 50 per cent for left, top, width and height
  // alike, so one loop can check all four.
  p.rect = {320, 240, 640, 480};
  p.image = red;
  p.tint = engine::Color{0, 0, 0, 0.5f};
  p.source = engine::PixelRect{{1, 0}, {2, 1}};
  p.flip_x = true;
  run({p});
  auto ns = nodes();
  ASSERT_EQ(ns.size(), 1u);
  const engine::Node& n = ns[0].node;
  for (const engine::Val& v : {n.left, n.top, n.width, n.height}) {
    EXPECT_EQ(v.unit, engine::Val::Unit::Percent);
    EXPECT_FLOAT_EQ(v.value, 50.0f);
  }
  EXPECT_TRUE(ns[0].image.image == red);
  EXPECT_EQ(ns[0].image.color, p.tint);
  ASSERT_TRUE(ns[0].image.rect.has_value());
  EXPECT_EQ(ns[0].image.rect->max.x, 2.0f);
  EXPECT_TRUE(ns[0].image.flip_x);
  EXPECT_FALSE(ns[0].image.flip_y);

  // A changed picture and rectangle land on the same node, which keeps its stacking index.
  p.image = blue;
  p.rect = {0, 0, 64, 48};
  // Clearing the source and the flip checks that a reused node is overwritten in full; a leftover
  // value from the first run would show here.
  p.source.reset();
  p.flip_x = false;
  run({p});
  ns = nodes();
  ASSERT_EQ(ns.size(), 1u);
  EXPECT_TRUE(ns[0].image.image == blue);
  EXPECT_FALSE(ns[0].image.rect.has_value());
  EXPECT_FALSE(ns[0].image.flip_x);
  // 64 of 640 units is 10 per cent.
  EXPECT_FLOAT_EQ(ns[0].node.width.value, 10.0f);
  EXPECT_EQ(ns[0].z, 5);
}

TEST_F(ShowTest, LaterPiecesStackAbove) {
  auto same = list(2);
  // Both pieces cover the same rectangle, so only the stacking index decides which is on top.
  same[1].rect = same[0].rect;
  run(same);
  const auto ns = nodes();
  ASSERT_EQ(ns.size(), 2u);
  EXPECT_GT(ns[1].z, ns[0].z);
  // The UI draws in ascending index: the second piece is on top.
  const auto items = engine::layout_ui(world, {0, 0}, {640, 480}, 1.0f, [](const auto&, float) {
    return glm::vec2{0, 0};
  });
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(world.get<Slot>(items.back().entity)->index, 1u);
}

TEST_F(ShowTest, LayersKeepTheirOwnNodes) {
  run(list(3), 0);
  // An empty list on layer 4 must not hide the nodes of layer 0.
  run({}, 4);
  EXPECT_EQ(shown(nodes()), (std::vector<bool>{true, true, true}));
  run(list(2), 4, Screen::Playing);
  auto ns = nodes();
  ASSERT_EQ(ns.size(), 5u);
  EXPECT_EQ(ns[3].slot.layer, 4);
  EXPECT_EQ(ns[3].slot.index, 0u);
  // Each layer counts its slots from 0 and its stacking from 5, so the layer number does not raise
  // a node above those of another layer.
  EXPECT_EQ(ns[3].z, 5);
  EXPECT_EQ(ns[4].despawn_on, Screen::Playing);
  // Clearing layer 0 hides its three nodes and leaves the two of layer 4 visible.
  run({}, 0);
  EXPECT_EQ(shown(nodes()), (std::vector<bool>{false, false, false, true, true}));
}

TEST(PieceGroup, OnlyGroupZeroIsATitle) {
  Piece p;
  // A piece is a page piece unless its group is set, so title pieces have to be marked explicitly.
  EXPECT_EQ(p.group, kPageGroup);
  EXPECT_FALSE(p.title());
  p.group = kTitleGroup;
  EXPECT_TRUE(p.title());
}

}  // namespace
}  // namespace look_layers_test

// Transform propagation through a hierarchy, visibility, and hierarchy upkeep.
#include "engine/draw/transform.hpp"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/app/app.hpp"

#include <gtest/gtest.h>

namespace transform_test {
namespace {

using namespace engine;

const float kHalf = std::sqrt(0.5f);  // sin and cos of 45 degrees

void expect_matrix(const glm::mat4& got, const float (&columns)[4][4]) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(got[c][r], columns[c][r], 1e-5f) << "column " << c << " row " << r;
}

TEST(Transform, QuaternionsAreStoredXyzwAndComposeRightToLeft) {
  glm::quat yaw = quat_xyzw(0, kHalf, 0, kHalf);    // 90 degrees about +y
  glm::quat pitch = quat_xyzw(kHalf, 0, 0, kHalf);  // 90 degrees about +x
  EXPECT_FLOAT_EQ(yaw.y, kHalf);
  EXPECT_FLOAT_EQ(yaw.w, kHalf);
  glm::vec3 x = yaw * glm::vec3(1, 0, 0);  // right-handed: +x turns to -z
  EXPECT_NEAR(x.z, -1.0f, 1e-6f);
  glm::vec3 v = (yaw * pitch) * glm::vec3(0, 1, 0);  // pitch first: +y -> +z, then yaw: +z -> +x
  EXPECT_NEAR(v.x, 1.0f, 1e-6f);
  EXPECT_NEAR(v.y, 0.0f, 1e-6f);
  EXPECT_NEAR(v.z, 0.0f, 1e-6f);
}

TEST(Transform, PropagatesThroughThreeLevels) {
  App app;
  app.add_plugin(TransformPlugin{});
  World& w = app.world();
  Entity root = w.spawn(Transform{{10, 0, 0}, quat_xyzw(0, kHalf, 0, kHalf), {2, 2, 2}});
  Entity child = w.spawn(Transform::from_translation({0, 0, -1}));
  Entity grandchild = w.spawn(Transform{{1, 2, 3}, quat_xyzw(kHalf, 0, 0, kHalf), {1, 1, 1}});
  w.set_parent(child, root);
  w.set_parent(grandchild, child);
  app.update();

  // Worked by hand: the root maps p to (10, 0, 0) + yaw(2p), with yaw taking x to -z and z to x.
  const float root_m[4][4] = {{0, 0, -2, 0}, {0, 2, 0, 0}, {2, 0, 0, 0}, {10, 0, 0, 1}};
  const float child_m[4][4] = {{0, 0, -2, 0}, {0, 2, 0, 0}, {2, 0, 0, 0}, {8, 0, 0, 1}};
  // Grandchild origin: root applied to (1, 2, 3) + (0, 0, -1) = (1, 2, 2): (10, 0, 0) + (4, 4, -2).
  // Its axes: x stays x then yaw(2x) = -2z; pitch takes y to z, yaw(2z) = 2x; pitch takes z to -y.
  const float grandchild_m[4][4] = {{0, 0, -2, 0}, {2, 0, 0, 0}, {0, -2, 0, 0}, {14, 4, -2, 1}};
  expect_matrix(w.get<GlobalTransform>(root)->matrix, root_m);
  expect_matrix(w.get<GlobalTransform>(child)->matrix, child_m);
  expect_matrix(w.get<GlobalTransform>(grandchild)->matrix, grandchild_m);

  // Moving the middle entity moves the grandchild in the same frame's propagation.
  w.get_mut<Transform>(child)->translation = {0, 1, 0};
  app.update();
  glm::vec3 g = w.get<GlobalTransform>(grandchild)->translation();
  // root applied to (1, 2, 3) + (0, 1, 0) = (1, 3, 3): (10, 0, 0) + yaw(2, 6, 6) = (16, 6, -2).
  EXPECT_NEAR(g.x, 16.0f, 1e-5f);
  EXPECT_NEAR(g.y, 6.0f, 1e-5f);
  EXPECT_NEAR(g.z, -2.0f, 1e-5f);
}

TEST(Transform, VisibilityFollowsParentsUnlessSetOutright) {
  App app;
  app.add_plugin(TransformPlugin{});
  World& w = app.world();
  Entity root = w.spawn(Visibility::Hidden);
  Entity inherits = w.spawn(Visibility::Inherited);
  Entity plain = w.spawn();  // no Visibility: passes the answer through
  Entity below_plain = w.spawn(Visibility::Inherited);
  Entity shown = w.spawn(Visibility::Visible);
  w.set_parent(inherits, root);
  w.set_parent(plain, root);
  w.set_parent(below_plain, plain);
  w.set_parent(shown, root);
  app.update();
  EXPECT_FALSE(w.get<InheritedVisibility>(root)->visible);
  EXPECT_FALSE(w.get<InheritedVisibility>(inherits)->visible);
  EXPECT_FALSE(w.get<InheritedVisibility>(below_plain)->visible);
  EXPECT_TRUE(w.get<InheritedVisibility>(shown)->visible);

  *w.get_mut<Visibility>(root) = Visibility::Inherited;
  app.update();
  EXPECT_TRUE(w.get<InheritedVisibility>(inherits)->visible);
  EXPECT_TRUE(w.get<InheritedVisibility>(below_plain)->visible);
}

TEST(Hierarchy, DespawnTakesDescendantsAndDetachesFromTheParent) {
  World w;
  Entity root = w.spawn(Name{"root"});
  Entity a = w.spawn(Name{"a"});
  Entity b = w.spawn(Name{"b"});
  Entity a1 = w.spawn(Name{"a1"});
  w.set_parent(a, root);
  w.set_parent(b, root);
  w.set_parent(a1, a);
  w.despawn(a);
  EXPECT_FALSE(w.alive(a));
  EXPECT_FALSE(w.alive(a1));
  EXPECT_EQ(w.children(root), (std::vector<Entity>{b}));

  // Re-parenting moves the entity to the end of its new parent's children.
  Entity c = w.spawn();
  w.set_parent(c, root);
  w.set_parent(b, c);
  EXPECT_EQ(w.children(root), (std::vector<Entity>{c}));
  EXPECT_EQ(w.parent(b), c);
  EXPECT_THROW(w.set_parent(root, b), kovo_base::Panic);
}

}  // namespace
}  // namespace transform_test

namespace transform_test {
namespace {

// Which entities had their computed components written in one frame.
struct Marked {
  std::vector<std::string> globals;
  std::vector<std::string> visibility;
};

void note_marked(Query<const Name&, Changed<GlobalTransform>> globals,
                 Query<const Name&, Changed<InheritedVisibility>> visibility, ResMut<Marked> marked) {
  for (const Name& n : globals) marked->globals.push_back(n.name);
  for (const Name& n : visibility) marked->visibility.push_back(n.name);
}

class Propagation : public ::testing::Test {
 protected:
  void SetUp() override {
    app.add_plugin(TransformPlugin{});
    app.init_resource<Marked>();
    app.add_systems(PostUpdate, system(note_marked).after(TransformPropagate).after(VisibilityPropagate));
    World& w = app.world();
    for (const char* tree : {"a", "b"}) {
      std::string t(tree);
      Entity root = w.spawn(Name{t}, Transform::from_translation({1, 0, 0}), Visibility::Inherited);
      Entity child = w.spawn(Name{t + "1"}, Transform::from_translation({0, 1, 0}), Visibility::Inherited);
      Entity grandchild =
          w.spawn(Name{t + "2"}, Transform::from_translation({0, 0, 1}), Visibility::Inherited);
      w.set_parent(child, root);
      w.set_parent(grandchild, child);
      entities[t] = root;
      entities[t + "1"] = child;
      entities[t + "2"] = grandchild;
    }
  }
  Marked frame() {
    app.world().resource<Marked>() = Marked{};
    app.update();
    return app.world().resource<Marked>();
  }
  glm::vec3 at(const std::string& name) {
    return app.world().get<GlobalTransform>(entities.at(name))->translation();
  }

  App app;
  std::map<std::string, Entity> entities;
};

using Names = std::vector<std::string>;

TEST_F(Propagation, OnlyMovedSubtreesAreWrittenAndMarked) {
  World& w = app.world();
  Marked first = frame();
  EXPECT_EQ(first.globals, (Names{"a", "a1", "a2", "b", "b1", "b2"}));
  EXPECT_EQ(frame().globals, Names{}) << "nothing moved";

  w.get_mut<Transform>(entities["a1"])->translation = {0, 2, 0};
  EXPECT_EQ(frame().globals, (Names{"a1", "a2"}));
  EXPECT_EQ(at("a2"), glm::vec3(1, 2, 1));

  w.get_mut<Transform>(entities["b"]);  // reached mutably, value unchanged
  EXPECT_EQ(frame().globals, Names{}) << "recomputed to the same value, so not marked";

  w.set_parent(entities["b2"], entities["a1"]);
  EXPECT_EQ(frame().globals, Names{"b2"});
  EXPECT_EQ(at("b2"), glm::vec3(1, 2, 1));

  w.remove_parent(entities["b2"]);  // a root now, at its own local placement
  EXPECT_EQ(frame().globals, Names{"b2"});
  EXPECT_EQ(at("b2"), glm::vec3(0, 0, 1));

  w.despawn(entities["a1"]);  // takes a2 along; nothing that stays moves
  EXPECT_EQ(frame().globals, Names{});
  EXPECT_EQ(at("b1"), glm::vec3(1, 1, 0));
}

TEST_F(Propagation, OnlyEntitiesWhoseAnswerFlipsHaveTheirVisibilityMarked) {
  World& w = app.world();
  EXPECT_EQ(frame().visibility, (Names{"a", "a1", "a2", "b", "b1", "b2"}));
  *w.get_mut<Visibility>(entities["a"]) = Visibility::Hidden;
  *w.get_mut<Visibility>(entities["b2"]) = Visibility::Visible;  // already visible
  EXPECT_EQ(frame().visibility, (Names{"a", "a1", "a2"}));
  EXPECT_EQ(frame().visibility, Names{});
  *w.get_mut<Visibility>(entities["a1"]) = Visibility::Visible;
  EXPECT_EQ(frame().visibility, (Names{"a1", "a2"}));
  EXPECT_TRUE(w.get<InheritedVisibility>(entities["a2"])->visible);
  EXPECT_FALSE(w.get<InheritedVisibility>(entities["a"])->visible);
}

// An entity without a Transform between two that have one hands its parent's placement on; a
// change below it still reaches its subtree.
TEST_F(Propagation, AMovedChildUnderAnEntityWithoutTransformTakesTheGrandparentsPlacement) {
  World& w = app.world();
  Entity plain = w.spawn(Name{"plain"});
  Entity below = entities["below"] = w.spawn(Name{"below"}, Transform::from_translation({0, 0, 5}));
  w.set_parent(plain, entities["b1"]);
  w.set_parent(below, plain);
  frame();
  EXPECT_EQ(at("below"), glm::vec3(1, 1, 5));
  w.get_mut<Transform>(below)->translation = {0, 0, 7};
  EXPECT_EQ(frame().globals, Names{"below"});
  EXPECT_EQ(at("below"), glm::vec3(1, 1, 7));
}

}  // namespace
}  // namespace transform_test

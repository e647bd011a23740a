/*
 * Spawns hand-built courts and props into a real world and reads back the entities, materials and
 * shadow data, then poses hoop skins directly on a mesh store. The models are single triangles
 * whose texture name, group name and model name steer what spawning does with them. Model names
 * matter most: the court's id plus one letter turns a model into a layered or a hoop model.
 * Spawning only queues its commands, so the world has to be flushed before anything is read.
 */
#include "kovo_render/court/court.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "kovo_render/court/props.hpp"
#include "kovo_render/figures/shadow.hpp"

#include <gtest/gtest.h>

namespace court_test {
namespace {

using namespace kovo_render::court;
namespace qwml = kovo_assets::qwml;
using kovo_assets::ssh::Texture;

// One triangle. `group` goes into the mesh's `part`, which spawning turns into a `DrawGroup`, or
// uses to leave rim meshes out.
qwml::Mesh mesh(std::optional<std::string> texture, std::optional<std::string> group = std::nullopt) {
  qwml::Mesh m;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.uvs = {{0, 0}, {1, 0}, {0, 1}};
  m.colours.assign(3, {0x80, 0x80, 0x80, 0x80});
  m.indices = {0, 1, 2};
  m.texture = std::move(texture);
  m.part = std::move(group);
  return m;
}

// The first pixel is always opaque and only the second takes `alpha`, so 254 is the smallest
// possible departure from an opaque picture.
Texture picture(std::uint8_t alpha) {
  Texture t;
  t.name = "pic";
  t.width = 2;
  t.height = 1;
  t.rgba = {9, 9, 9, 255, 9, 9, 9, alpha};
  return t;
}

// The stores and a world to spawn into.
struct Scene {
  engine::World world;
  engine::Assets<engine::Mesh> meshes;
  engine::Assets<engine::StandardMaterial> materials;
  engine::Assets<engine::Image> images;

  // Flushes before returning, so the roots and their children can be read at once.
  std::vector<engine::Entity> spawn(const kovo_assets::court::Court& court) {
    auto roots = kovo_render::court::spawn(engine::Commands(world), court, meshes, materials, images);
    world.flush();
    return roots;
  }
  // For mesh entities, that is a root's children: the component is dereferenced without a check.
  const engine::StandardMaterial& material_of(engine::Entity e) {
    return *materials.get(world.get<engine::DrawMaterial<engine::StandardMaterial>>(e)->material);
  }
  // Equal ids mean one shared material; comparing the materials' values could not tell sharing
  // from two equal copies.
  engine::AssetId<engine::StandardMaterial> material_id(engine::Entity e) {
    return world.get<engine::DrawMaterial<engine::StandardMaterial>>(e)->material.id();
  }
};

// A role holds the kind, the first depth bias and the hoop's number. Letters f and l give layered
// models starting at 4 and 260; b and d give hoops 1 and 0.
TEST(CourtRoles, TakeTheLastCharacterAfterTheLowerCaseName) {
  EXPECT_EQ(role_of("xyz", "xyzf"), (ModelRole{Role::Layered, 4, 0}));
  EXPECT_EQ(role_of("xyz", "xyzl"), (ModelRole{Role::Layered, 260, 0}));
  EXPECT_EQ(role_of("xyz", "xyzb"), (ModelRole{Role::Hoop, 0, 1}));
  EXPECT_EQ(role_of("xyz", "xyzd"), (ModelRole{Role::Hoop, 0, 0}));
  // Each name misses in its own way: upper case, two letters after the id, no letter, an unknown
  // letter, another id, and no id at all.
  for (const char* plain : {"XYZf", "xyzff", "xyz", "xyzq", "abcf", "f"}) {
    EXPECT_EQ(role_of("xyz", plain), ModelRole{}) << plain;
  }
}

TEST(CourtSpawn, AnEmptyCourtSpawnsNothing) {
  Scene s;
  kovo_assets::court::Court court;
  court.id = "XYZ";
  EXPECT_TRUE(s.spawn(court).empty());
  EXPECT_EQ(s.world.entity_count(), 0u);
}

TEST(CourtSpawn, LayeredMeshesTakeGrowingBiasesAndHiddenGroupsDoNotCount) {
  Scene s;
  kovo_assets::court::Court court;
  // The mixed-case id still has to match the model name "xyzf", since the id is put in lower case
  // first.
  court.id = "Xyz";
  qwml::Model f;
  f.name = "xyzf";
  for (int i = 0; i < 20; ++i) {
    f.meshes.push_back(mesh("t" + std::to_string(i)));
    if (i == 5) f.meshes.push_back(mesh("t5", "base_riml"));  // a rim group: never spawned
  }
  court.models.push_back(f);
  const auto roots = s.spawn(court);
  ASSERT_EQ(roots.size(), 1u);
  const auto children = s.world.children(roots[0]);
  ASSERT_EQ(children.size(), 20u);
  // Mesh i gets min(4 * (i + 1), 64), so the sixteenth and later ones share 64. The skipped rim
  // mesh uses up no step: t6, right after it, has 28 and not 32.
  const std::vector<float> want = {4,  8,  12, 16, 20, 24, 28, 32, 36, 40,
                                   44, 48, 52, 56, 60, 64, 64, 64, 64, 64};
  for (std::size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(s.material_of(children[i]).depth_bias, want[i]) << i;
  }
  EXPECT_EQ(s.world.get<engine::Name>(children[6])->name, "xyzf:t6");
}

TEST(CourtSpawn, SharesMaterialsByTextureAndBias) {
  Scene s;
  kovo_assets::court::Court court;
  court.id = "XYZ";
  court.textures["a"] = picture(255);
  court.textures["glass"] = picture(254);
  qwml::Model plain;
  plain.name = "stands";
  plain.meshes = {mesh("a", "ctop"), mesh("a"), mesh(std::nullopt), mesh("missing"), mesh("glass")};
  qwml::Model layered;
  layered.name = "xyzl";
  layered.meshes = {mesh("a"), mesh("a")};
  court.models = {plain, layered};
  // Placements are found by model name and hold a rotation and a translation. The layered model
  // has none and stays at the origin.
  court.placements["stands"] = {{0, 0, 0, 1}, {1, 2, 3}};
  const auto roots = s.spawn(court);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(s.world.get<engine::Transform>(roots[0])->translation, glm::vec3(1, 2, 3));
  EXPECT_EQ(s.world.get<engine::Transform>(roots[1])->translation, glm::vec3(0));
  const auto p = s.world.children(roots[0]);
  const auto l = s.world.children(roots[1]);
  EXPECT_EQ(s.material_id(p[0]), s.material_id(p[1])) << "same texture, same bias";
  EXPECT_NE(s.material_id(l[0]), s.material_id(l[1])) << "same texture, biases 260 and 264";
  EXPECT_EQ(s.material_of(l[1]).depth_bias, 264.0f);
  EXPECT_EQ(s.material_of(p[0]).alpha_mode, engine::AlphaMode::Opaque);
  EXPECT_TRUE(s.material_of(p[0]).base_color_texture);
  EXPECT_TRUE(s.material_of(p[0]).unlit);
  EXPECT_EQ(s.material_of(p[0]).cull_mode, engine::CullMode::None);
  EXPECT_FALSE(s.material_of(p[2]).base_color_texture) << "no texture name";
  EXPECT_FALSE(s.material_of(p[3]).base_color_texture) << "a texture the court lacks";
  EXPECT_EQ(s.material_of(p[3]).base_color, engine::LinearColor::white());
  EXPECT_EQ(s.material_of(p[4]).alpha_mode, engine::AlphaMode::Blend) << "one pixel of alpha 254";
  // The four are "a" at biases 0, 260 and 264, and "glass". The picture is added once per
  // material, so "a" is stored three times.
  EXPECT_EQ(s.images.len(), 4u) << "one picture per new material that has one";
  ASSERT_NE(s.world.get<DrawGroup>(p[0]), nullptr);
  EXPECT_EQ(s.world.get<DrawGroup>(p[0])->name, "ctop");
  EXPECT_EQ(s.world.get<DrawGroup>(p[1]), nullptr);
  // The name is model and texture, with "-" standing in for a missing texture name.
  EXPECT_EQ(s.world.get<engine::Name>(p[2])->name, "stands:-");
}

// The second mesh has two joints for three vertices. It loses only its skin: it is still spawned
// and still adds its three vertices to the shadow, which gives 3 + 3 = 6. The rim mesh appears in
// neither.
TEST(CourtSpawn, HoopsGetSkinsOnJointedMeshesAndARigidShadowWithoutRimGroups) {
  Scene s;
  kovo_assets::court::Court court;
  court.id = "XYZ";
  qwml::Model hoop;
  hoop.name = "xyzb";
  qwml::Mesh skinned = mesh("h");
  skinned.joints.assign(3, {2, 0, 0, 0});
  skinned.weights.assign(3, {1, 0, 0, 0});
  qwml::Mesh short_joints = skinned;
  short_joints.joints.resize(2);
  hoop.meshes = {skinned, short_joints, mesh("h", "hoop_rimr")};
  court.models = {hoop};
  const auto roots = s.spawn(court);
  const auto children = s.world.children(roots[0]);
  ASSERT_EQ(children.size(), 2u);
  const HoopSkin* skin = s.world.get<HoopSkin>(children[0]);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->hoop, 1u);
  EXPECT_EQ(skin->positions.size(), 3u);
  EXPECT_EQ(skin->moves, RimMoves{});
  EXPECT_EQ(s.world.get<HoopSkin>(children[1]), nullptr) << "joints that do not cover the vertices";
  // The joints live on in the `HoopSkin`, which moves the vertices itself and writes finished
  // positions into the mesh.
  EXPECT_TRUE(s.meshes.get(skin->mesh)->joint_indices().empty()) << "court meshes keep no joints";
  const auto* shadow = s.world.get<kovo_render::shadow::ShadowSource>(roots[0]);
  ASSERT_NE(shadow, nullptr);
  EXPECT_TRUE(shadow->is_rigid);
  EXPECT_EQ(shadow->positions.size(), 6u) << "two meshes; the rim group casts nothing";
}

// Leaves the rotation and the rest point at their defaults, so applying the move is a plain shift
// by `by`.
RimMove moved_by(glm::vec3 by) {
  RimMove m;
  m.moved = {by.x, by.y, by.z};
  return m;
}

// A posed vertex is the sum of weight times moved position. The first vertex's weights add up to
// 0.75 and are not rescaled, so even an unmoved vertex would shrink towards the origin.
TEST(HoopSkin, BlendsMovesUnnormalisedAndWritesOnlyWhenTheyChange) {
  engine::Assets<engine::Mesh> meshes;
  HoopSkin skin;
  skin.positions = {{1, 2, 3}, {1, 0, 0}};
  // Joint 7 lies past the last move and falls back to index 4. Joint 3 has weight 0 and adds
  // nothing.
  skin.joints = {{0, 1, 2, 3}, {7, 0, 0, 0}};
  skin.weights = {{0.25f, 0.25f, 0.25f, 0}, {1, 0, 0, 0}};
  engine::Mesh m;
  m.set_positions(skin.positions);
  skin.mesh = meshes.add(m);
  // The version rises with each write to the mesh, which makes it possible to see that a pose
  // wrote nothing.
  auto version = [&] { return meshes.version(skin.mesh.id()); };
  const auto start = version();
  skin.pose(RimMoves{}, meshes);
  EXPECT_EQ(version(), start) << "identity moves at spawn: nothing to write";

  RimMoves moves{};
  moves[4] = moved_by({0, 10, 0});
  moves[0] = moved_by({0, 0, 0.5f});  // touches only the first vertex's weights
  skin.pose(moves, meshes);
  EXPECT_EQ(version(), start + 1);
  const auto& out = meshes.get(skin.mesh)->positions();
  ASSERT_EQ(out.size(), 2u);
  // Weights 0.25 x 3 = 0.75 of the rest position, plus 0.25 of move 0's shift.
  EXPECT_FLOAT_EQ(out[0].x, 0.75f);
  EXPECT_FLOAT_EQ(out[0].y, 1.5f);
  // Joint 0 moves z from 3 to 3.5 at weight 0.25, and joints 1 and 2 leave it at 3 with 0.5
  // together: 0.875 + 1.5 = 2.375.
  EXPECT_FLOAT_EQ(out[0].z, 0.25f * 3.5f + 0.5f * 3.0f);
  EXPECT_EQ(out[1], glm::vec3(1, 10, 0)) << "joint 7 uses the fifth move";
  skin.pose(moves, meshes);
  EXPECT_EQ(version(), start + 1) << "the same moves again write nothing";

  RimMoves odd = moves;
  // The skin compares the new moves with the last ones. One NaN makes that comparison fail each
  // time, so the mesh is written on every call.
  odd[2].rotation[0] = NAN;
  skin.pose(odd, meshes);
  EXPECT_EQ(version(), start + 2);
  skin.pose(odd, meshes);
  EXPECT_EQ(version(), start + 3) << "a NaN never equals itself";
}

// The point is taken relative to `rest`, turned, and put back at `moved`: (2, 0, 0) becomes (1, 0,
// 0), turns to (0, 1, 0) and ends at (1, 1, 0). The quaternion is stored as x, y, z, w and uses
// half the angle.
TEST(HoopSkin, ARotatingMoveTurnsAboutItsPivot) {
  RimMove m;
  m.rotation = {0, 0, std::sin(0.7853982f), std::cos(0.7853982f)};  // a quarter turn about z
  m.rest = {1, 0, 0};
  m.moved = {1, 0, 0};
  const glm::vec3 p = apply(m, {2, 0, 0});
  EXPECT_NEAR(p.x, 1.0f, 1e-6f);
  EXPECT_NEAR(p.y, 1.0f, 1e-6f);
}

// Materials are keyed by texture alone. The second "skin" mesh has no normals but still gets the
// lit material, because the first one created it; in the opposite order both would be unlit.
TEST(PropSpawn, SharesMaterialsByTextureStaysOpaqueAndLightsOnlyMeshesWithNormals) {
  engine::World world;
  engine::Assets<engine::Mesh> meshes;
  engine::Assets<engine::StandardMaterial> materials;
  engine::Assets<engine::Image> images;
  qwml::Model ball;
  ball.name = "balx";
  qwml::Mesh lit = mesh("skin");
  lit.normals.assign(3, {0, 0, 1});
  ball.meshes = {lit, mesh("skin"), mesh("bare")};
  std::map<std::string, Texture> textures = {{"skin", picture(254)}};
  const engine::Transform at = engine::Transform::from_scale(glm::vec3(1.25f));
  const engine::Entity root =
      kovo_render::props::spawn(engine::Commands(world), ball, textures, at, meshes, materials, images);
  world.flush();
  EXPECT_EQ(world.get<engine::Name>(root)->name, "balx");
  EXPECT_EQ(world.get<engine::Transform>(root)->scale, glm::vec3(1.25f));
  const auto children = world.children(root);
  ASSERT_EQ(children.size(), 3u);
  auto mat = [&](std::size_t i) {
    return materials.get(world.get<engine::DrawMaterial<engine::StandardMaterial>>(children[i])->material);
  };
  EXPECT_EQ(mat(0), mat(1)) << "the first mesh of a texture chooses its material";
  EXPECT_FALSE(mat(0)->unlit);
  EXPECT_EQ(mat(0)->alpha_mode, engine::AlphaMode::Opaque) << "alpha 254 stays opaque on a prop";
  EXPECT_TRUE(mat(0)->base_color_texture);
  EXPECT_TRUE(mat(2)->unlit) << "no normals";
  EXPECT_FALSE(mat(2)->base_color_texture);
  EXPECT_FALSE(mat(0)->double_sided);
  EXPECT_EQ(mat(0)->cull_mode, engine::CullMode::None);
  EXPECT_EQ(mat(0)->perceptual_roughness, 0.7f);
  // Unlike the meshes of a court, a prop's meshes carry no name; only the root does.
  EXPECT_EQ(world.get<engine::Name>(children[0]), nullptr);
}

}  // namespace
}  // namespace court_test

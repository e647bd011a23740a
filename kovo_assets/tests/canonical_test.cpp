#include "kovo_assets/gamecube/gc_character/canonical.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "testkit/gamecube/gc_title_writer.hpp"
#include "testkit/models/model_writer.hpp"

#include <gtest/gtest.h>

namespace canonical_test {
namespace {

using namespace kovo_assets;
using Vec3 = std::array<float, 3>;
using canonical::rebind;

// An imported character on the test kit's body rig (root 2.025 above y = 0), one mesh standing
// from the soles (y = 0) to y = 4, skinned to the root. `rename` bones lose their body names.
character::Character imported(std::vector<std::string> rename = {}, float root_y = 2.025f) {
  character::Character c;
  c.id = "v3gc:test";
  c.name = "Test";
  c.bones = kovo_testkit::gc_body_skeleton(root_y);
  for (qwml::Bone& b : c.bones) {
    for (const std::string& r : rename) {
      if (b.name == r) b.name = "Other" + r;
    }
  }
  character::Mesh m;
  m.positions = {{0, 0, 0}, {1, 4, 0}, {0, 2, 1}};
  m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  m.joints = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  m.weights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
  m.indices = {0, 1, 2};
  c.meshes.push_back(m);
  c.textures.push_back({"head", {1, 2, 3, 4}, 1, 1, false});
  c.notes = {"a note"};
  c.height_in = 80;
  return c;
}

std::string error_of(const Result<canonical::Rebound>& r) { return r ? "no error" : r.error().to_string(); }

const std::vector<qwml::Bone>& primary() {
  static const std::vector<qwml::Bone> bones = kovo_testkit::player_skeleton();
  return bones;
}

// The body bones past the first `keep` lose their names.
std::vector<std::string> all_but(std::size_t keep) {
  std::vector<std::string> out;
  for (std::size_t i = keep; i < canonical::kBodyBones.size(); ++i)
    out.emplace_back(canonical::kBodyBones[i]);
  return out;
}

TEST(Rebind, NeedsEightBodyBonesMatched) {
  auto eight = rebind(imported(all_but(8)), primary());
  ASSERT_TRUE(eight) << error_of(eight);
  EXPECT_EQ(eight->matched, 8u);
  EXPECT_EQ(error_of(rebind(imported(all_but(7)), primary())),
            "unexpected data: v3gc:test: only 7 of Vexo. 2's body bones");

  // Names match without regard to ASCII case.
  character::Character c = imported(all_but(8));
  c.bones[1].name = "lTHIGH";
  auto folded = rebind(c, primary());
  ASSERT_TRUE(folded) << error_of(folded);
  EXPECT_EQ(folded->matched, 8u);
}

TEST(Rebind, ScalesTheRootToStandAboveTheSoles) {
  const character::Character in = imported();
  auto r = rebind(in, primary());
  ASSERT_TRUE(r) << error_of(r);
  // The root 2.025 above the soles: scale 4.05 / 2.025.
  EXPECT_EQ(r->scale, 2.0f);
  EXPECT_EQ(r->matched, 22u);
  EXPECT_FLOAT_EQ(r->root_height, 4.05f);
  EXPECT_FLOAT_EQ(r->model_height, 8.0f);
  // Vertices map to CR + s (p - P0): CR = (-0.1, 1, 0), P0 = (0, 2.025, 0).
  EXPECT_EQ(r->character.meshes[0].positions[1], (Vec3{-0.1f + 2, 1 + 2 * (4 - 2.025f), 0}));
  // Carried over unchanged; the input untouched.
  EXPECT_EQ(r->character.id, in.id);
  EXPECT_EQ(r->character.textures, in.textures);
  EXPECT_EQ(r->character.notes, in.notes);
  EXPECT_EQ(r->character.height_in, in.height_in);
  EXPECT_EQ(in.meshes[0].positions[1], (Vec3{1, 4, 0}));
  ASSERT_EQ(r->character.bones.size(), 22u);
  EXPECT_EQ(r->character.bones[0].scale, (Vec3{1, 1, 1}));
  // A matched bone: at CR + s (X - P0); LThigh's import is 0.1 out and 0.4 down from the root.
  const auto& lthigh = r->character.bones[1];
  EXPECT_FLOAT_EQ(lthigh.translation[0], 0.2f);
  EXPECT_FLOAT_EQ(lthigh.translation[1], -0.8f);
  EXPECT_FLOAT_EQ(lthigh.inverse_bind[12], -0.1f);
  EXPECT_FLOAT_EQ(lthigh.inverse_bind[13], -(1 - 0.8f));
  EXPECT_EQ(lthigh.extra, primary()[1].extra);
}

TEST(Rebind, StandsOnTheThighsWithoutARoot) {
  // Root renamed: P0 is the thighs' midpoint (0, 1.625, 0).
  auto r = rebind(imported({"Root"}), primary());
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(r->matched, 21u);
  EXPECT_FLOAT_EQ(r->scale, 4.05f / 1.625f);
  EXPECT_EQ(error_of(rebind(imported({"Root", "RThigh"}), primary())),
            "unexpected data: v3gc:test: no root or thighs");
  // With the root matched the thighs are not looked at.
  EXPECT_TRUE(rebind(imported({"LThigh", "RThigh"}), primary()));
}

TEST(Rebind, RefusesWhatCannotStand) {
  character::Character empty = imported();
  empty.meshes[0].positions.clear();
  EXPECT_EQ(error_of(rebind(empty, primary())), "unexpected data: v3gc:test: no vertices");
  character::Character nan = imported();
  nan.meshes[0].positions = {{0, std::numeric_limits<float>::quiet_NaN(), 0}};
  EXPECT_EQ(error_of(rebind(nan, primary())), "unexpected data: v3gc:test: no vertices");
  character::Character low = imported();
  low.meshes[0].positions = {{0, 2.025f - 0.0005f, 0}};
  EXPECT_EQ(error_of(rebind(low, primary())), "unexpected data: v3gc:test: root at the soles");
  // The checks run in order: too few bones is reported before the missing vertices.
  character::Character both = imported(all_but(3));
  both.meshes.clear();
  EXPECT_EQ(error_of(rebind(both, primary())), "unexpected data: v3gc:test: only 3 of Vexo. 2's body bones");
}

TEST(Rebind, PlacesUnmatchedBonesBetweenOrBelowTheirNeighbours) {
  auto r = rebind(imported({"MidTorso", "Neck", "Head"}), primary());
  ASSERT_TRUE(r) << error_of(r);
  const auto& bones = r->character.bones;
  // MidTorso (10) between LowerTorso (9) and UpperTorso (11) at the rest ratio 0.25 / 0.5: the
  // imported torso rises 0.25 a bone, so it lands s x 0.25 above LowerTorso.
  EXPECT_FLOAT_EQ(bones[10].translation[1], 2 * 0.25f);
  EXPECT_FLOAT_EQ(bones[11].translation[1], 2 * 0.25f);
  // Neck and Head have no matched descendant: their rest offsets, scaled.
  EXPECT_FLOAT_EQ(bones[20].translation[1], 2 * 0.25f);
  EXPECT_FLOAT_EQ(bones[21].translation[1], 2 * 0.25f);
  EXPECT_FLOAT_EQ(bones[21].translation[0], 0.0f);

  std::vector<std::optional<std::size_t>> matches(22);
  matches[11] = 11;
  std::vector<Vec3> rest(22);
  for (std::size_t i = 9; i <= 11; ++i) rest[i] = {0, 0.25f * static_cast<float>(i - 9), 0};
  const auto found = canonical::descendant(primary(), rest, matches, 9);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->bone, 11u);
  EXPECT_FLOAT_EQ(found->distance, 0.5f);
  matches[11].reset();
  EXPECT_FALSE(canonical::descendant(primary(), rest, matches, 9));
}

TEST(Rebind, PlacesAnUnparentedUnmatchedBoneFromTheRoot) {
  std::vector<qwml::Bone> skeleton = primary();
  qwml::Bone loose;
  loose.name = "Prop";
  loose.translation = {0, 3, 0};
  skeleton.push_back(loose);
  auto r = rebind(imported(), skeleton);
  ASSERT_TRUE(r) << error_of(r);
  // CR + s (C - C[root]) = (-0.1, 1, 0) + 2 (0.1, 2, 0).
  const Vec3 placed = r->character.bones.back().translation;
  EXPECT_FLOAT_EQ(placed[0], 0.1f);
  EXPECT_FLOAT_EQ(placed[1], 5.0f);
  EXPECT_FLOAT_EQ(placed[2], 0.0f);
}

TEST(Rebind, WalksAtMost257BonesToACounterpart) {
  character::Character c = imported();
  // A chain below LHand (15): the 256th link is 257 bones from it counting itself, the 257th is
  // one further.
  for (std::size_t k = 1; k <= 257; ++k) {
    qwml::Bone b;
    b.name = "Link" + std::to_string(k);
    b.parent = k == 1 ? 15 : c.bones.size() - 1;
    c.bones.push_back(b);
  }
  const auto link = [](std::size_t k) { return static_cast<std::uint16_t>(21 + k); };
  c.meshes[0].joints = {{link(256), 0, 0, 0}, {link(257), 0, 0, 0}, {9999, 0, 0, 0}};
  auto r = rebind(c, primary());
  ASSERT_TRUE(r) << error_of(r);
  const auto& joints = r->character.meshes[0].joints;
  EXPECT_EQ(joints[0][0], 15);
  EXPECT_EQ(joints[1][0], 0);
  EXPECT_EQ(joints[2][0], 0);  // past the imported bones
}

TEST(Rebind, SkinsOnlyVerticesWithBothJointsAndWeights) {
  character::Character c = imported();
  c.meshes[0].weights.resize(2);
  auto r = rebind(c, primary());
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(r->character.meshes[0].joints.size(), 2u);
  EXPECT_EQ(r->character.meshes[0].weights.size(), 2u);
}

TEST(Merge, KeepsWeightedPairsHeaviestFirst) {
  struct Case {
    const char* what;
    std::array<std::uint16_t, 4> joints;
    std::array<float, 4> weights;
    canonical::Skin want;
  };
  const Case cases[] = {
      {"no weight: wholly bone 0", {3, 4, 5, 6}, {0, 0, 0, 0}, {{0, 0, 0, 0}, {1, 0, 0, 0}}},
      {"two quarters to one bone",
       {7, 7, 2, 0},
       {0.25f, 0.25f, 0.125f, 0},
       {{7, 2, 0, 0}, {0.5f, 0.125f, 0, 0}}},
      {"equal weights keep slot order",
       {4, 2, 9, 1},
       {0.25f, 0.25f, 0.25f, 0.25f},
       {{4, 2, 9, 1}, {0.25f, 0.25f, 0.25f, 0.25f}}},
      {"heaviest first, negatives and NaN dropped",
       {1, 2, 3, 4},
       {0.1f, -0.5f, 0.7f, std::numeric_limits<float>::quiet_NaN()},
       {{3, 1, 0, 0}, {0.7f, 0.1f, 0, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(canonical::merge(c.joints, c.weights), c.want) << c.what;
}

TEST(WoundByNormals, TurnsTrianglesFacingAgainstTheirNormals) {
  const std::vector<Vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::vector<Vec3> up = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  const std::vector<Vec3> down = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  const std::vector<std::uint32_t> tri = {0, 1, 2, 0, 1};
  EXPECT_EQ(canonical::wound_by_normals(positions, up, tri), tri);
  EXPECT_EQ(canonical::wound_by_normals(positions, down, tri), (std::vector<std::uint32_t>{0, 2, 1, 0, 1}));
  // Normals not one per position: the order is kept.
  EXPECT_EQ(canonical::wound_by_normals(positions, std::vector<Vec3>(down.begin(), down.end() - 1), tri),
            tri);
  // A triangle naming a vertex past the end is left as it is.
  EXPECT_EQ(canonical::wound_by_normals(positions, down, std::vector<std::uint32_t>{0, 1, 3}),
            (std::vector<std::uint32_t>{0, 1, 3}));

  character::Character c = imported();
  c.meshes[0].positions = {{0, 0, 0}, {1, 0, 0}, {0, 4, 0}};
  c.meshes[0].normals = down;
  auto r = rebind(c, primary());
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(r->character.meshes[0].indices, (std::vector<std::uint32_t>{0, 2, 1}));
}

}  // namespace
}  // namespace canonical_test

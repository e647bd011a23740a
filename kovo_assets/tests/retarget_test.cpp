#include "kovo_assets/gamecube/gc_character/retarget.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace retarget_test {
namespace {

using namespace kovo_assets;
using retarget::Quat;
using retarget::Retarget;

qwml::Bone bone(std::string name, std::optional<std::size_t> parent = std::nullopt,
                Quat rotation = {0, 0, 0, 1}) {
  qwml::Bone b;
  b.name = std::move(name);
  b.parent = parent;
  b.rotation = rotation;
  return b;
}

std::vector<qwml::Bone> named(const std::vector<std::string>& names) {
  std::vector<qwml::Bone> bones;
  for (const std::string& n : names) bones.push_back(bone(n));
  return bones;
}

const float kHalf = std::sqrt(0.5f);
const Quat kQuarterZ = {0, 0, kHalf, kHalf};  // a quarter turn about z
const Quat kQuarterY = {0, kHalf, 0, kHalf};

void expect_near(const Quat& got, const Quat& want, const std::string& what) {
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-6f) << what << " component " << k;
}

TEST(Retarget, FindsCounterpartsByNameIgnoringLetterCaseAndTheLipAliasesOneWay) {
  struct Case {
    std::vector<std::string> source;
    std::string target;
    std::optional<std::size_t> want;
  };
  for (const Case& c : std::vector<Case>{
           {{"hips", "neck"}, "NECK", 1},
           {{"Neck", "neck"}, "neck", 0},      // the first of two equal names
           {{"neckx"}, "neck", std::nullopt},  // lengths differ
           {{"Neck"}, "Ne_k", std::nullopt},
           {{"UPPERLIPR"}, "RUpperLip", 0},
           {{"lowerlipL"}, "llowerlip", 0},
           {{"RUpperLip"}, "upperlipR", std::nullopt},    // the aliases work one way only
           {{"upperlipR", "RUpperLip"}, "RUpperLip", 1},  // a bone of its own name comes first
           {{"lowerlipR"}, "LLowerLip", std::nullopt},
       }) {
    const Retarget r(named(c.source), named({c.target}));
    EXPECT_EQ(r.source_of().at(0), c.want) << c.target;
  }
}

TEST(Retarget, TurnsEachTargetBoneAsItsCounterpartTurnsAwayFromRest) {
  // The source's root rests a quarter turn about z; the target's rests straight. Both children
  // rest straight; the target also has a bone of its own under its child.
  const std::vector<qwml::Bone> source = {bone("root", std::nullopt, kQuarterZ), bone("spine", 0)};
  std::vector<qwml::Bone> target = {bone("Root"), bone("Spine", 0), bone("Tail", 1, {0, 0, 0, 2})};
  target[2].translation = {1, 2, 3};
  target[2].scale = {4, 5, 6};
  const Retarget r(source, target);

  // At rest every target bone rests.
  auto rest = r.pose(std::vector<Quat>{kQuarterZ, {0, 0, 0, 1}});
  for (std::size_t i = 0; i < 3; ++i)
    expect_near(rest[i].rotation, {0, 0, 0, 1}, "rest " + std::to_string(i));

  // The source's root turned a quarter about y beyond its rest: the target's root turns so in
  // world space; its children follow through their parents and keep their rest locals.
  const Quat turned = kovo_base::vec::multiply(kQuarterY, kQuarterZ);
  auto pose = r.pose(std::vector<Quat>{turned, {0, 0, 0, 1}});
  expect_near(pose[0].rotation, kQuarterY, "root");
  expect_near(pose[1].rotation, {0, 0, 0, 1}, "spine");
  expect_near(pose[2].rotation, {0, 0, 0, 1}, "tail");  // rest (0, 0, 0, 2) normalised
  EXPECT_EQ(pose[2].translation, target[2].translation);
  EXPECT_EQ(pose[2].scale, target[2].scale);

  // The source's spine turned a quarter about its own y, which its root's rest has laid along
  // the world's -x: only the target's spine turns, and about the world's -x.
  pose = r.pose(std::vector<Quat>{kQuarterZ, kQuarterY});
  expect_near(pose[0].rotation, {0, 0, 0, 1}, "root");
  expect_near(pose[1].rotation, {-kHalf, 0, 0, kHalf}, "spine");
}

TEST(Retarget, BonesPastTheGivenRotationsRest) {
  const std::vector<qwml::Bone> source = {bone("root"), bone("spine", 0)};
  const std::vector<qwml::Bone> target = {bone("Root", std::nullopt, {0, 0, 0, 3}),
                                          bone("Spine", 0, kQuarterZ)};
  const Retarget r(source, target);
  // No rotations: each bone gets conj(P) (x) (P (x) r), normalised.
  auto pose = r.pose({});
  ASSERT_EQ(pose.size(), 2u);
  expect_near(pose[0].rotation, {0, 0, 0, 1}, "root");
  expect_near(pose[1].rotation, kQuarterZ, "spine");
  // One rotation: the spine's counterpart (index 1) is past it.
  pose = r.pose(std::vector<Quat>{kQuarterY});
  expect_near(pose[0].rotation, kQuarterY, "root");
  expect_near(pose[1].rotation, kQuarterZ, "spine");
}

TEST(Retarget, AZeroLengthRotationBecomesIdentity) {
  const Retarget r(named({"root"}), named({"Root"}));
  EXPECT_EQ(r.pose(std::vector<Quat>{{0, 0, 0, 0}})[0].rotation, (Quat{0, 0, 0, 1}));
  EXPECT_EQ(r.pose(std::vector<Quat>{{1e-13f, 0, 0, 0}})[0].rotation, (Quat{0, 0, 0, 1}));
  EXPECT_EQ(r.pose(std::vector<Quat>{{0, 0, 0, -2}})[0].rotation, (Quat{0, 0, 0, -1}));
}

TEST(Retarget, RestRotationsInGiveTheTargetsRestOut) {
  const Quat a = {0.5f, 0.5f, 0.5f, 0.5f};
  const Quat b = {0, 0.6f, 0, 0.8f};
  const std::vector<qwml::Bone> source = {bone("root", std::nullopt, a), bone("arm", 0, b),
                                          bone("hand", 1, kQuarterY)};
  const std::vector<qwml::Bone> target = {bone("Root", std::nullopt, b), bone("Hand", 0, a),
                                          bone("Arm", 0, kQuarterZ)};
  const Retarget r(source, target);
  const auto pose = r.pose(std::vector<Quat>{a, b, kQuarterY});
  for (std::size_t i = 0; i < target.size(); ++i)
    expect_near(pose[i].rotation, target[i].rotation, target[i].name);
}

TEST(Retarget, AParentThatDoesNotComeFirstIsNone) {
  // The target's first bone names the later one as its parent, and the source's does the same:
  // both are taken as roots.
  const std::vector<qwml::Bone> source = {bone("a", 1, kQuarterZ), bone("b")};
  const std::vector<qwml::Bone> target = {bone("A", 1), bone("B")};
  const Retarget r(source, target);
  EXPECT_EQ(r.source_parents()[0], std::nullopt);
  EXPECT_EQ(r.target_parents()[0], std::nullopt);
  expect_near(r.source_rest_world()[0], kQuarterZ, "source rest");
  const auto pose = r.pose(std::vector<Quat>{kovo_base::vec::multiply(kQuarterY, kQuarterZ), {0, 0, 0, 1}});
  expect_near(pose[0].rotation, kQuarterY, "A");
  expect_near(pose[1].rotation, {0, 0, 0, 1}, "B");
}

}  // namespace
}  // namespace retarget_test

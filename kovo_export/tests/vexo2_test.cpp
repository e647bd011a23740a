/*
 * Checks how a disc player becomes an exported character, from the joint arithmetic up to whole
 * characters built from a sample disc. The first tests call the small helpers with hand-made
 * input, so their expected values can be worked out by hand. The rest open a sample disc, read its
 * players, skeleton and archives, pass them to `vexo2::character`, and look at the joints,
 * primitives, materials and images that come back, or at the error. A hires hook goes in with each
 * call and can swap a picture.
 */
#include "kovo_export/characters/vexo2.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/models/player.hpp"
#include "testkit/models/model_writer.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vexo2_test {
namespace {

using namespace kovo_export;
using Vec3 = std::array<float, 3>;

// Bone i sits at x = 1 + i, so bone 13 has x = 14. A result taken from the wrong joint therefore
// shows up in x, and the differing y and z show which axis was stretched.
std::vector<kovo_assets::qwml::Bone> bones() {
  auto b = kovo_testkit::player_skeleton();
  for (std::size_t i = 0; i < b.size(); ++i) b[i].translation = {1.0f + i, 2.0f, 3.0f};
  return b;
}

TEST(Vexo2Joints, StretchTheLimbsByTheBodyScaleAndTheHeadByItsOwn) {
  const auto b = bones();
  const auto plain = vexo2::joints(b, std::nullopt, std::nullopt, 0);
  // The second argument scales the head, the third the body, and the last one raises the root.
  // Both scales are set in one call, so the checks below also show that neither leaks into the
  // other's joints.
  const auto tall =
      vexo2::joints(b, std::array<float, 3>{1.1f, 1.0f, 0.9f}, std::array<float, 3>{1.0f, 1.2f, 1.2f}, 0);
  // Joints 1 and 5 stretch along z only, while 13 and 17 stretch along x only. Float equality is
  // exact here, so the expected values are written as products to round as the result does.
  EXPECT_EQ(tall[1].translation, (Vec3{2, 2, 3 * 1.2f}));
  EXPECT_EQ(tall[5].translation, (Vec3{6, 2, 3 * 1.2f}));
  EXPECT_EQ(tall[13].translation, (Vec3{14 * 1.2f, 2, 3}));
  EXPECT_EQ(tall[17].translation, (Vec3{18 * 1.2f, 2, 3}));
  EXPECT_EQ(tall[3].translation, plain[3].translation);
  // The head joint's offset grows evenly by the x of its scale, 1.1 on all three axes, while the
  // joint's own scale keeps its three separate values.
  EXPECT_EQ(tall[21].translation, (Vec3{22 * 1.1f, 2 * 1.1f, 3 * 1.1f}));
  EXPECT_EQ(tall[21].scale, (Vec3{1.1f, 1.0f, 0.9f}));
  EXPECT_EQ(plain[21].translation, b[21].translation);
  EXPECT_EQ(plain[21].scale, b[21].scale);
  // A body scale whose y is not above its x changes nothing.
  const auto wide = vexo2::joints(b, std::nullopt, std::array<float, 3>{1.2f, 1.0f, 1.0f}, 0);
  EXPECT_EQ(wide[1].translation, plain[1].translation);
  EXPECT_EQ(wide[13].translation, plain[13].translation);
}

TEST(Vexo2Joints, TheRootTurnsHalfAboutUpAndRises) {
  auto b = bones();
  b[0].rotation = {0, 0, 0, 1};
  b[3].rotation = {0.5f, 0.5f, 0.5f, 0.5f};
  const auto j = vexo2::joints(b, std::nullopt, std::nullopt, 2.5f);
  // The half turn maps a rotation (x, y, z, w) to (z, w, -x, -y), so the identity becomes (0, 1,
  // 0, 0). Negative and positive zero compare equal, so the signs of the zeros are not checked.
  EXPECT_EQ(j[0].rotation, (std::array<float, 4>{0, 1, -0.0f, -0.0f}));
  EXPECT_EQ(j[0].translation, (Vec3{1, 4.5f, 3}));
  // Only the root changes. The other joints are relative to their parents and inherit the turn and
  // the rise, so changing them too would apply both twice.
  EXPECT_EQ(j[3].rotation, b[3].rotation);
  EXPECT_EQ(j[3].translation, b[3].translation);
  EXPECT_EQ(j[4].parent, 3u);
  EXPECT_EQ(j[4].inverse_bind, b[4].inverse_bind);
  // Four different components pin each one's slot and sign, which the identity cannot do. The
  // input is not of unit length, and the result shows that it is not normalised either.
  b[0].rotation = {1, 2, 3, 4};
  EXPECT_EQ(vexo2::joints(b, std::nullopt, std::nullopt, 0)[0].rotation,
            (std::array<float, 4>{3, 4, -1, -2}));
}

TEST(Vexo2, Fnv1aAndTheOneFallbackOfATextureName) {
  // Empty input leaves the 64-bit FNV-1a offset basis untouched; the single byte below checks one
  // round of xor, then multiply.
  EXPECT_EQ(vexo2::fnv1a({}), 0xcbf29ce484222325ULL);
  const std::uint8_t a[] = {'a'};
  EXPECT_EQ(vexo2::fnv1a(a), 0xaf63dc4c8601ec8cULL);
  const std::map<std::string, int> pictures = {{"jers", 1}, {"rarm", 2}};
  EXPECT_EQ(*vexo2::find_picture(pictures, "shir"), 1);
  EXPECT_EQ(*vexo2::find_picture(pictures, "tank"), 1);
  EXPECT_EQ(*vexo2::find_picture(pictures, "arms"), 2);
  // With neither the name nor a fallback in the map the result is null, so a caller must test it
  // before dereferencing.
  EXPECT_EQ(vexo2::find_picture(pictures, "legs"), nullptr);
  EXPECT_EQ(vexo2::find_picture(pictures, "skin"), nullptr);
}

// The members depend on their order: the disc is opened as `iso`, and the players and skeleton are
// then read from it. Moving `iso` below either would read from an unconstructed object.
class Vexo2Character : public testing::Test {
 protected:
  kovo_testkit::SamplePrimaryDisc disc = kovo_testkit::SamplePrimaryDisc::make();
  kovo_assets::iso::Iso iso = disc.open();
  std::vector<kovo_assets::db::Player> players = kovo_assets::db::players(iso).value();
  std::vector<kovo_assets::qwml::Bone> skeleton = kovo_assets::player::skeleton(iso).value().bones;
  hires::None_ none;

  // Returns the first material of that name, or null. The pointer goes into the character's own
  // list, so it lasts no longer than the character.
  const model::Material* material(const model::Character& c, std::string_view name) {
    for (const auto& m : c.materials) {
      if (m.name == name) return &m;
    }
    return nullptr;
  }
};

TEST_F(Vexo2Character, DressesAPlayerOnTheSkeletonWithHisPictures) {
  const auto c = vexo2::character(iso, kovo_assets::player::Archives::read(iso), players[0], skeleton, none);
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->id, "vexo2:0");
  EXPECT_EQ(c->name, "Dario Vents");
  EXPECT_EQ(c->skeleton, "vexo2");
  EXPECT_TRUE(c->half_turn);
  const auto look = kovo_assets::player::look_dressed(iso, players[0], false, std::nullopt, 0).value();
  EXPECT_EQ(c->scale, look.height_scale * 0.254f);
  ASSERT_EQ(c->joints.size(), 22u);
  // The body's box reaches 2 units below its origin: the root stands 2 units higher.
  EXPECT_EQ(c->joints[0].translation[1], skeleton[0].translation[1] + 2.0f);
  // The comparison is of dumped text, so the order of the keys counts as well as their values.
  EXPECT_EQ(c->extras.dump(), R"({"heightIn":78,"modelHeightIn":78,"record":0,"name":"Dario Vents","groups":)"
                              R"(["HEADBAND","zdreds"]})");

  // A primitive's name joins mesh, group and texture name with colons, as in "body:torso:skin".
  std::vector<std::string> names;
  for (const auto& p : c->primitives) names.push_back(p.name);
  EXPECT_NE(std::find(names.begin(), names.end(), "body:torso:skin"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "body:zdreds:skin"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "body:HEADBAND:hdbd"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "body:ARpoint:skin"), names.end());  // hidden group

  // "shir" finds the "jers" picture: its own material, the same image.
  const auto* jers = material(*c, "jers");
  const auto* shir = material(*c, "shir");
  ASSERT_NE(jers, nullptr);
  ASSERT_NE(shir, nullptr);
  EXPECT_EQ(jers->texture, shir->texture);
  EXPECT_TRUE(jers->mask);  // one semi-transparent pixel
  EXPECT_EQ(c->images[*jers->texture].name, "jers");
  const auto* skin = material(*c, "skin");
  ASSERT_NE(skin, nullptr);
  EXPECT_FALSE(skin->mask);
  EXPECT_EQ(skin->color, (std::array<float, 4>{1, 1, 1, 1}));
  const auto* legs = material(*c, "legs");
  ASSERT_NE(legs, nullptr);
  // No picture is found for "legs", so its material still exists but has a flat grey colour in
  // place of a texture. Textured ones such as "skin" stay white.
  EXPECT_EQ(legs->texture, std::nullopt);
  EXPECT_EQ(legs->color, (std::array<float, 4>{0.35f, 0.35f, 0.38f, 1}));
  // Every texture name makes one material; the images are distinct.
  std::set<std::string> material_names;
  for (const auto& m : c->materials) EXPECT_TRUE(material_names.insert(m.name).second) << m.name;
  for (std::size_t i = 0; i < c->images.size(); ++i) {
    for (std::size_t k = i + 1; k < c->images.size(); ++k) {
      // Two images may share a name or share pixels, but not both.
      EXPECT_FALSE(c->images[i].name == c->images[k].name && c->images[i].rgba == c->images[k].rgba);
    }
  }
}

// The archive the exporter's scaling is measured on: every batch of a piece is read, and the
// player's pictures keep their size and their varied pixels.
TEST(Vexo2ConsoleSized, EveryBatchAndTheWholePicturesReachTheCharacter) {
  auto disc = kovo_testkit::SamplePrimaryDisc::make();
  const auto detail = kovo_testkit::PlayerArchiveDetail::console_sized();
  // The larger archive has to be in place before the disc is opened, which is why this test builds
  // its own disc instead of using the fixture.
  disc.player_archive = kovo_testkit::sample_player_archive(16, disc.skeleton, detail);
  auto iso = disc.open();
  const auto players = kovo_assets::db::players(iso).value();
  const auto skeleton = kovo_assets::player::skeleton(iso).value().bones;
  hires::None_ none;
  const auto c = vexo2::character(iso, kovo_assets::player::Archives::read(iso), players[0], skeleton, none);
  ASSERT_TRUE(c) << c.error();
  std::map<std::string, std::size_t> vertices;
  // Sizes are summed because several primitives may carry one name. A name that never occurs reads
  // as 0 below and fails the check.
  for (const auto& p : c->primitives) vertices[p.name] += p.positions.size();
  // Each piece's own short strip, then its batches.
  EXPECT_EQ(vertices["body:torso:skin"], 4 + detail.batches * detail.batch_vertices);
  EXPECT_EQ(vertices["body:body:jers"], 4 + detail.batches * detail.batch_vertices);
  EXPECT_EQ(vertices["body:legs:legs"], 3 + detail.batches * detail.batch_vertices);
  const auto jers =
      std::find_if(c->images.begin(), c->images.end(), [](const auto& i) { return i.name == "jers"; });
  ASSERT_NE(jers, c->images.end());
  EXPECT_EQ(jers->width, detail.picture_side);
  EXPECT_EQ(jers->height, detail.picture_side);
  std::set<std::array<std::uint8_t, 4>> colours;
  for (std::size_t i = 0; i + 4 <= jers->rgba.size(); i += 4)
    colours.insert({jers->rgba[i], jers->rgba[i + 1], jers->rgba[i + 2], jers->rgba[i + 3]});
  EXPECT_GT(colours.size(), 1000u);  // not one colour, which would compress to nothing
}

TEST_F(Vexo2Character, ColourBytesAreOnTheConsoleScale) {
  const auto c =
      vexo2::character(iso, kovo_assets::player::Archives::read(iso), players[4], skeleton, none).value();
  for (const auto& p : c.primitives) {
    // A byte of 128 is full intensity: 64 gives 0.5, and 200, which would be 1.5625, is held at
    // 1.0.
    if (p.name != "body:body:jers") continue;
    // The strip's colours are (0, 128, 200, 128), (64, ...), (128, ...).
    EXPECT_EQ(p.colors[0], (std::array<float, 4>{0.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(p.colors[1][0], 0.5f);
    EXPECT_EQ(p.colors[2][0], 1.0f);
    return;
  }
  // Reached only when no primitive matched, so the test cannot pass without having checked a
  // colour.
  FAIL() << "no body:body:jers primitive";
}

TEST_F(Vexo2Character, TheLooksFailureIsTheCharactersFailure) {
  const auto c = vexo2::character(iso, kovo_assets::player::Archives::read(iso), players[1], skeleton, none);
  ASSERT_FALSE(c);
  // The expected error comes from the same look call rather than from fixed text, so the test
  // holds that the error is passed on unchanged.
  EXPECT_EQ(c.error(), kovo_assets::player::look_dressed(iso, players[1], false, std::nullopt, 0).error());
}

TEST_F(Vexo2Character, AJointPastTheSkeletonFailsTheCharacter) {
  // Eleven bones leave joints 0 to 10 valid, so joint 11 is the first index out of range.
  std::vector<kovo_assets::qwml::Bone> short_skeleton(skeleton.begin(), skeleton.begin() + 11);
  const auto c =
      vexo2::character(iso, kovo_assets::player::Archives::read(iso), players[0], short_skeleton, none);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), "mesh body:torso:skin: joint 11 past the skeleton's 11 joints");
}

// A replacement picture stands in for the disc's, under its own name.
TEST_F(Vexo2Character, AskTheHdHookForEveryPictureFound) {
  struct Swap final : hires::Hires {
    // `replace` is const, so the record of its calls has to be mutable.
    mutable std::vector<std::string> asked;
    std::optional<model::Image> replace(const hires::ReplaceKey& key,
                                        const kovo_assets::ssh::Texture& p) const override {
      // Both names are kept because they differ when a fallback was used: "shir jers" means that
      // texture "shir" was served by picture "jers".
      asked.push_back(fmt::format("{} {} {}", key.id, key.texture, key.picture));
      if (p.name != "skin") return std::nullopt;
      // The 16 bytes are 2 × 2 pixels of four channels each.
      return model::Image{"hd skin", std::vector<std::uint8_t>(16, 255), 2, 2};
    }
    bool active() const override { return true; }
  } swap;
  const auto c =
      vexo2::character(iso, kovo_assets::player::Archives::read(iso), players[4], skeleton, swap).value();
  EXPECT_NE(std::find(swap.asked.begin(), swap.asked.end(), "vexo2:4 shir jers"), swap.asked.end());
  const auto* skin = material(c, "skin");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(c.images[*skin->texture].name, "hd skin");
  EXPECT_EQ(c.images[*skin->texture].width, 2u);
}

}  // namespace
}  // namespace vexo2_test

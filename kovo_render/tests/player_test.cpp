/*
 * Checks how a player, a GameCube character or the referee is turned into PlayerAssets, and how
 * spawn turns those assets into entities. The asset tests build small records, characters and disc
 * images in memory and look at names, scales, textures and errors. The spawn tests mostly start
 * from figure(), a body whose meshes each stand for one drawing rule, and put it into a Spawned,
 * which owns the world and the asset stores they then query. LogCapture must be alive before the
 * call whose messages a test counts.
 */
#include "kovo_render/figures/player.hpp"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/log.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_render/figures/shadow.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/meter/bounded_work.hpp"
#include "testkit/models/model_writer.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace player_test {
namespace {

using namespace kovo_render::player;
namespace qwml = kovo_assets::qwml;
namespace gc_discs = kovo_assets::gc_discs;

// Log lines written while it lives.
class LogCapture {
 public:
  // The sink writes into out_ by reference, so out_ is declared first: it is built before sink_
  // and destroyed after it.
  LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)) {
    engine::log::set_sink(sink_);
  }
  // Detaches the sink before the stream behind it goes. This resets to no sink and not to an
  // earlier one, so captures must not be nested.
  ~LogCapture() { engine::log::set_sink(nullptr); }
  std::string text() const { return out_.str(); }
  std::size_t count(std::string_view what) const {
    const std::string all = out_.str();
    std::size_t n = 0;
    // The search resumes one character past each match, so overlapping matches count too.
    for (std::size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1)) ++n;
    return n;
  }

 private:
  std::ostringstream out_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

// The match is on the whole name, with case: a lower-case prefix, an extra digit, a trailing space
// or a bare "AR" gives no shape. The last shape has value 11, which makes twelve from 0.
TEST(HandPose, NamesTheTwelveShapesExactly) {
  EXPECT_EQ(hand_pose("ARfist"), HandPose::RightFist);
  EXPECT_EQ(hand_pose("ARrelax"), HandPose::RightRelax);
  EXPECT_EQ(hand_pose("ALfthru"), HandPose::LeftThrough);
  EXPECT_EQ(hand_pose("ALstress"), HandPose::LeftStress);
  EXPECT_EQ(static_cast<int>(*hand_pose("ALstress")), 11);
  for (const char* none : {"arfist", "ARfist1", "AR", "", "ALrelax "}) EXPECT_FALSE(hand_pose(none)) << none;
}

// Factors of {1, 1.1, 1.1} widen by 1.1. {1.1, 1, 1} would narrow the body, so the factor stays 1.
// A zero first factor or no scale at all also gives 1, so the result can be multiplied in without
// a check.
TEST(PlayerAssets, WidensOnlyWhenTheBodyIsWiderThanDeep) {
  struct Case {
    std::optional<std::array<float, 3>> scale;
    float want;
  };
  for (const Case& c :
       {Case{std::array<float, 3>{1.0f, 1.1f, 1.1f}, 1.1f}, Case{std::array<float, 3>{1.1f, 1, 1}, 1},
        Case{std::array<float, 3>{0, 1.2f, 1.2f}, 1}, Case{std::nullopt, 1}}) {
    PlayerAssets a;
    a.body_scale = c.scale;
    EXPECT_FLOAT_EQ(a.width_factor(), c.want);
  }
}

TEST(PlayerAssets, HipHeightIsTheFirstModelsLowestPointScaled) {
  PlayerAssets a;
  a.models.resize(2);
  // Models without a bounding box give a height of 0 and no failure.
  EXPECT_EQ(a.hip_height(), 0.0f);
  a.models[0].bbox = std::array<float, 6>{-1, -4, -1, 1, 3, 1};
  a.models[1].bbox = std::array<float, 6>{-1, -9, -1, 1, 3, 1};
  a.scale = 1.5f;
  // The lowest y of the first model is -4, so the height is 4 * 1.5 = 6. The second model reaches
  // down to -9 and would give 13.5 if it counted.
  EXPECT_FLOAT_EQ(a.hip_height(), 6.0f);
}

// A character as the GameCube registry hands it out: rebound, measured, drawn at 78 inches.
std::shared_ptr<const gc_discs::Loaded> character(std::optional<std::int32_t> listed) {
  auto loaded = std::make_shared<gc_discs::Loaded>();
  loaded->info.name = "Kt ONE";
  loaded->info.height_in = listed;
  loaded->height_in = 78.0f;
  auto& c = loaded->rebound.character;
  c.bones = kovo_testkit::player_skeleton();
  kovo_assets::character::Mesh m;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
  m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  // One UV for three positions, so the list cannot be used as it stands. The second mesh gets a
  // full list and no texture, and so covers the opposite cases.
  m.uvs = {{0.5f, 0.5f}};  // fewer than the positions
  m.joints.assign(3, {0, 0, 0, 0});
  m.weights.assign(3, {1, 0, 0, 0});
  m.indices = {0, 1, 2};
  m.texture = 1;
  c.meshes = {m, m};
  c.meshes[1].texture.reset();
  c.meshes[1].uvs.assign(3, {0.25f, 0.75f});
  for (int i = 0; i < 2; ++i) {
    kovo_assets::character::Texture t;
    t.name = "t" + std::to_string(i);
    t.width = 1;
    t.height = 1;
    t.rgba = {1, 2, 3, 255};
    c.textures.push_back(t);
  }
  // The model is 2 units tall, which is the divisor in the expected scales below.
  loaded->rebound.model_height = 2.0f;
  return loaded;
}

// The record's height is used only when both it and the listed height are there and not zero;
// otherwise the character keeps the 78 inches it is drawn at. Ten inches make one unit, so a
// target of 84 gives 8.4 / 2 = 4.2 and one of 78 gives 7.8 / 2 = 3.9.
TEST(PlayerAssets, AGameCubeCharacterTargetsTheRecordsHeightByItsListedOne) {
  struct Case {
    std::int16_t record_height;
    std::optional<std::int32_t> listed;
    float target;
  };
  for (const Case& c : {Case{84, 78, 84}, Case{0, 78, 78}, Case{84, std::nullopt, 78}, Case{84, 0, 78}}) {
    kovo_assets::db::Player record;
    record.firstName = "Kt";
    record.lastName = "ONE";
    record.heightIn = c.record_height;
    const PlayerAssets a = PlayerAssets::from_character(record, *character(c.listed));
    EXPECT_FLOAT_EQ(a.scale, (c.target / 10.0f) / 2.0f) << c.record_height;
  }
}

TEST(PlayerAssets, AGameCubeCharacterBecomesOneWhiteModelWithNumberedTextures) {
  kovo_assets::db::Player record;
  record.firstName = " Kt";
  record.lastName = "ONE ";
  const PlayerAssets a = PlayerAssets::from_character(record, *character(78));
  // The stray spaces in both name fields are trimmed before the names are joined.
  EXPECT_EQ(a.name, "Kt ONE");
  ASSERT_EQ(a.textures.size(), 2u);
  // The key comes from the texture's index in the character, while the texture keeps its own name.
  // A mesh with texture 1 therefore refers to slot "gc1".
  EXPECT_EQ(a.textures.at("gc1").name, "t1");
  EXPECT_EQ(a.textures.at("gc0").rgba, (std::vector<std::uint8_t>{1, 2, 3, 255}));
  EXPECT_FALSE(a.textures.at("gc0").indices);
  ASSERT_EQ(a.models.size(), 1u);
  const qwml::Model& m = a.models[0];
  EXPECT_EQ(m.name, "Kt ONE");
  ASSERT_EQ(m.meshes.size(), 2u);
  EXPECT_EQ(m.meshes[0].uvs, (std::vector<std::array<float, 2>>(3, {0, 0}))) << "too few UVs: all zero";
  EXPECT_EQ(m.meshes[1].uvs[2], (std::array<float, 2>{0.25f, 0.75f}));
  // In these vertex colours 0x80 stands for full strength, so the texture is drawn unchanged.
  EXPECT_EQ(m.meshes[0].colours, (std::vector<std::array<std::uint8_t, 4>>(3, {0x80, 0x80, 0x80, 0x80})));
  EXPECT_EQ(m.meshes[0].texture, "gc1");
  EXPECT_FALSE(m.meshes[1].texture);
  EXPECT_FALSE(m.meshes[0].part);
  EXPECT_EQ(m.meshes[0].joints.size(), 3u);
  ASSERT_TRUE(m.bbox);
  // The box is measured from the mesh positions, as the character brings none of its own.
  EXPECT_EQ(*m.bbox, (std::array<float, 6>{0, 0, 0, 1, 2, 0}));
  EXPECT_EQ(a.skeleton.size(), 22u);
  EXPECT_TRUE(a.groups.empty());
  EXPECT_FALSE(a.body_scale);
  EXPECT_FALSE(a.head);
}

// The source is asked in steps: which character the record has, whether that one is registered,
// and then for the character itself. A no at any step gives no assets, so that the caller can draw
// something else; only the failed load is checked for a log line. The lambdas capture the flags by
// reference, so the test steers the source by changing them between calls.
TEST(PlayerAssets, AskTheSourceAndFallBackWhenACharacterCannotBeDrawn) {
  kovo_assets::db::Player record;
  record.index = 5;
  std::vector<std::string> asked;
  std::optional<std::uint8_t> look_asked;
  CharacterSource source;
  source.model = [&](const kovo_assets::db::Player& p) -> std::optional<std::string> {
    asked.push_back("model " + std::to_string(p.index));
    return p.index == 5 ? std::optional<std::string>("v3gc:one") : std::nullopt;
  };
  bool registered = false;
  source.has = [&](std::string_view) { return registered; };
  bool fails = true;
  source.load =
      [&](std::string_view id, std::uint8_t look,
          std::span<const qwml::Bone>) -> kovo_assets::Result<std::shared_ptr<const gc_discs::Loaded>> {
    look_asked = look;
    if (fails)
      return kovo_assets::fail(kovo_assets::error::Error::not_found(std::string(id) + ": not on the disc"));
    return character(78);
  };
  const auto skeleton = kovo_testkit::player_skeleton();
  EXPECT_FALSE(PlayerAssets::gamecube(record, 0, skeleton, source)) << "no disc of the title";
  registered = true;
  LogCapture log;
  EXPECT_FALSE(PlayerAssets::gamecube(record, 0, skeleton, source));
  // The look is flipped on its way to the source: 0 is asked for as 1, and 1 as 0 further down.
  EXPECT_EQ(look_asked, 1) << "the look selector exclusive-or 1";
  EXPECT_NE(log.text().find("v3gc:one: not found: v3gc:one: not on the disc; drawing the Vexo. 2 stand-in"),
            std::string::npos)
      << log.text();
  fails = false;
  const auto drawn = PlayerAssets::gamecube(record, 1, skeleton, source);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(look_asked, 0);
  // The source knows only index 5, so this record ends at the first step although loading would
  // now work.
  record.index = 6;
  EXPECT_FALSE(PlayerAssets::gamecube(record, 0, skeleton, source)) << "no assignment";
}

TEST(PlayerAssets, LoadsTheDressedLookWithThePrimarySkeleton) {
  const auto sample = kovo_testkit::SamplePrimaryDisc::make();
  auto iso = sample.open();
  const auto players = kovo_assets::db::players(iso);
  ASSERT_TRUE(players) << players.error();
  // None of its functions is set, and load must still work with it for a player from the disc.
  CharacterSource nobody;  // no GameCube characters
  const auto a = PlayerAssets::load(iso, Choice{(*players)[0], 1, std::nullopt, 0}, nobody);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->name, (*players)[0].name());
  EXPECT_EQ(a->skeleton.size(), sample.skeleton.size());
  EXPECT_FALSE(a->models.empty());
  EXPECT_TRUE(a->textures.contains("jers"));
  EXPECT_GT(a->scale, 0.0f);
  // The second player's record is in the database but its body is not on the disc, so load has to
  // return an error and not a figure without a body.
  const auto broken = PlayerAssets::load(iso, Choice{(*players)[1], 0, std::nullopt, 0}, nobody);
  EXPECT_FALSE(broken) << "a record whose body is missing";
}

// A player archive of `entries` entries: the referee's model at 929 (or junk), a sheet at 930,
// the skeleton at 941.
kovo_assets::iso::Iso referee_disc(std::size_t entries, bool junk_model) {
  kovo_testkit::BigWriter big;
  const std::vector<std::uint8_t> empty;
  const auto model = kovo_testkit::player_sized_model(1, 1, 3).bytes;
  const auto sheet = kovo_testkit::ssh_sheet({{"ref", {kovo_testkit::ssh_picture(5, 1, 1, {1, 2, 3, 128})}}});
  const auto skeleton = kovo_testkit::skeleton_object(kovo_testkit::player_skeleton()).bytes;
  const std::vector<std::uint8_t> junk = {'j', 'u', 'n', 'k'};
  // The referee's pieces are found by their position in the archive, so every index before them is
  // filled with an empty entry. The entry count decides what exists: 942 holds all three pieces,
  // 931 lacks the skeleton, and 930 ends at index 929 and so lacks the sheet as well.
  for (std::size_t i = 0; i < entries; ++i) {
    const std::string name = "e" + std::to_string(i);
    if (i == 929) {
      big.add(name, junk_model ? junk : model);
    } else if (i == 930) {
      big.add(name, sheet);
    } else if (i == 941) {
      big.add(name, skeleton);
    } else {
      big.add(name, empty);
    }
  }
  kovo_testkit::IsoBuilder b;
  b.add_file("/XF/XF000002", big.build());
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  // A disc that does not open is a broken fixture, so it throws here and does not reach the test
  // as a referee error.
  if (!iso) throw std::runtime_error(iso.error().to_string());
  return std::move(*iso);
}

TEST(PlayerAssets, TheRefereeComesFromTwoEntriesOfThePlayerArchive) {
  auto full = referee_disc(942, false);
  const auto a = PlayerAssets::referee(full);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->name, "Referee");
  EXPECT_EQ(a->models.size(), 1u);
  EXPECT_EQ(a->textures.count("ref"), 1u);
  EXPECT_EQ(a->skeleton.size(), 22u);
  EXPECT_EQ(a->scale, 1.0f);
  EXPECT_TRUE(a->groups.empty());

  // The model at 929 is present here, so the error names the first missing entry, 930.
  auto short_archive = referee_disc(930, false);
  EXPECT_EQ(PlayerAssets::referee(short_archive).error().to_string(), "not found: /XF/XF000002 entry 930");
  // This archive lacks the skeleton too, yet the error is about the model: the model is decoded
  // before the skeleton is missed. The message keeps a prefix that says which piece was bad, and
  // only that prefix is compared.
  auto junk = referee_disc(931, true);
  const std::string shown = PlayerAssets::referee(junk).error().to_string();
  EXPECT_EQ(shown.rfind("unexpected data: referee model: ", 0), 0u) << shown;
  auto no_skeleton = referee_disc(931, false);
  EXPECT_EQ(PlayerAssets::referee(no_skeleton).error().to_string(), "not found: player skeleton");
}

// --- Spawning ------------------------------------------------------------------------------------

qwml::Mesh part(std::optional<std::string> group, std::optional<std::string> slot, bool joints) {
  qwml::Mesh m;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.colours.assign(3, {0x80, 0x80, 0x80, 0x80});
  m.indices = {0, 1, 2};
  // The three vertices hang wholly on joint 21, the head. Without joints both lists stay empty,
  // and that is what makes a mesh rigid when it is spawned.
  if (joints) {
    m.joints.assign(3, {21, 0, 0, 0});
    m.weights.assign(3, {1, 0, 0, 0});
  }
  m.part = std::move(group);
  m.texture = std::move(slot);
  return m;
}

// The alpha of the single pixel decides how the material is drawn: 255 gives an opaque one, and
// the 100 used for "jers" in figure() a masked one.
kovo_assets::ssh::Texture picture(std::string name, std::uint8_t alpha = 255) {
  kovo_assets::ssh::Texture t;
  t.name = std::move(name);
  t.width = 1;
  t.height = 1;
  t.rgba = {5, 6, 7, alpha};
  return t;
}

// A world with one spawned figure and the stores its handles point into. The helpers read
// components without a check, so they must be given entities that have them.
struct Spawned {
  engine::World world;
  engine::Assets<engine::Mesh> meshes;
  engine::Assets<engine::StandardMaterial> materials;
  engine::Assets<engine::Image> images;
  engine::Assets<engine::SkinnedMeshInverseBindposes> binds;
  engine::Entity root;

  explicit Spawned(const PlayerAssets& a, engine::Transform at = {}) {
    root = spawn(engine::Commands(world), a, at, Stores{meshes, materials, images, binds});
    // spawn only queues its work through Commands; until the flush the root has no components or
    // children to look up.
    world.flush();
  }
  std::vector<engine::Entity> named(std::string_view name) {
    std::vector<engine::Entity> out;
    // Only direct children of the root are searched, and each of them must have a name. Meshes are
    // named "model:slot", so meshes that share a slot all come back, in child order.
    for (engine::Entity e : world.children(root)) {
      if (world.get<engine::Name>(e)->name == name) out.push_back(e);
    }
    return out;
  }
  const engine::StandardMaterial& material(engine::Entity e) {
    return *materials.get(world.get<engine::DrawMaterial<engine::StandardMaterial>>(e)->material);
  }
  // Looks the bone up through the rig on the root, so i is a skeleton index and must be below the
  // number of bones.
  engine::Entity bone(std::size_t i) { return world.get<kovo_render::animation::Rig>(root)->bones[i]; }
};

// Twelve meshes, each there for a rule: the plain skin, two shapes for each hand, an unlisted
// group ("zdreds"), a listed one ("hat"), slots drawn with another slot's picture ("shir",
// "arms"), a slot with no picture on two meshes ("legs"), and a mesh with no slot. "arms" is also
// the one without joints.
PlayerAssets figure() {
  PlayerAssets a;
  a.name = "Dee";
  a.skeleton = kovo_testkit::player_skeleton();
  qwml::Model body;
  body.name = "body";
  body.meshes = {part(std::nullopt, "skin", true),  part("ARrelax", "skin", true),
                 part("ARpoint", "skin", true),     part("ALrelax", "skin", true),
                 part("ALpoint", "skin", true),     part("zdreds", "skin", true),
                 part("hat", "skin", true),         part(std::nullopt, "shir", true),
                 part(std::nullopt, "arms", false), part(std::nullopt, "legs", true),
                 part(std::nullopt, "legs", true),  part(std::nullopt, std::nullopt, true)};
  a.models = {body};
  a.groups = {"hat"};
  a.textures = {{"skin", picture("skin")}, {"jers", picture("jers", 100)}, {"rarm", picture("rarm")}};
  a.scale = 2.0f;
  return a;
}

TEST(PlayerSpawn, DrawsDefaultListedAndHandGroupsWithTheRelaxedHandsShown) {
  const PlayerAssets a = figure();
  Spawned s(a, engine::Transform::from_scale(glm::vec3(1.5f)));
  EXPECT_EQ(s.world.get<engine::Name>(s.root)->name, "Dee");
  // The placement's scale and the figure's own multiply: 1.5 * 2 = 3.
  EXPECT_EQ(s.world.get<engine::Transform>(s.root)->scale, glm::vec3(3.0f));
  // 12 meshes but "zdreds", which is hidden by default and not listed; 22 bones under the root.
  std::size_t meshes = 0;
  for (engine::Entity e : s.world.children(s.root)) meshes += s.world.has<engine::DrawMesh>(e) ? 1 : 0;
  EXPECT_EQ(meshes, 11u);
  std::vector<std::pair<engine::Entity, HandPose>> hands;
  for (engine::Entity e : s.world.children(s.root)) {
    if (const HandPose* h = s.world.get<HandPose>(e)) hands.emplace_back(e, *h);
  }
  // All four hand shapes are spawned, also those not shown, so that a change of pose only has to
  // switch visibility.
  ASSERT_EQ(hands.size(), 4u);
  for (const auto& [e, shape] : hands) {
    const bool relaxed = shape == HandPose::RightRelax || shape == HandPose::LeftRelax;
    EXPECT_EQ(*s.world.get<engine::Visibility>(e),
              relaxed ? engine::Visibility::Inherited : engine::Visibility::Hidden);
  }
  std::vector<engine::Entity> children = s.world.children(s.root);
  show_hands(s.world, children, HandPose::RightPoint, HandPose::LeftPoint);
  for (const auto& [e, shape] : hands) {
    const bool pointing = shape == HandPose::RightPoint || shape == HandPose::LeftPoint;
    EXPECT_EQ(*s.world.get<engine::Visibility>(e),
              pointing ? engine::Visibility::Inherited : engine::Visibility::Hidden);
  }
  // The same shapes again write no visibility.
  const engine::Tick before = s.world.increment_change_tick();
  // The second advance puts later writes at a newer tick than `before`. The query then leaves out
  // the changes made by the first show_hands call.
  s.world.increment_change_tick();
  show_hands(s.world, children, HandPose::RightPoint, HandPose::LeftPoint);
  EXPECT_EQ((engine::Query<engine::Entity, engine::Changed<engine::Visibility>>(s.world, before,
                                                                                s.world.change_tick())
                 .count()),
            0u);
  // Only the right hand changes: its pointing shape is hidden and its relaxed one shown, which
  // makes two writes. The left hand already has the right shape and is not touched.
  show_hands(s.world, children, HandPose::RightRelax, HandPose::LeftPoint);
  EXPECT_EQ((engine::Query<engine::Entity, engine::Changed<engine::Visibility>>(s.world, before,
                                                                                s.world.change_tick())
                 .count()),
            2u);
}

TEST(PlayerSpawn, SharesOneMaterialPerSlotAndFallsBackByTheSlotsName) {
  LogCapture log;
  const PlayerAssets a = figure();
  Spawned s(a);
  const auto shirt = s.named("body:shir");
  ASSERT_EQ(shirt.size(), 1u);
  // The picture of "jers" has alpha 100, so a masked material also proves which picture was taken.
  // "rarm" has alpha 255 and stays opaque.
  EXPECT_EQ(s.material(shirt[0]).alpha_mode, engine::AlphaMode::Mask) << "\"shir\" drawn with \"jers\"";
  EXPECT_EQ(s.material(shirt[0]).alpha_cutoff, 0.5f);
  const auto arms = s.named("body:arms");
  ASSERT_EQ(arms.size(), 1u);
  EXPECT_TRUE(s.material(arms[0]).base_color_texture) << "\"arms\" drawn with \"rarm\"";
  EXPECT_EQ(s.material(arms[0]).alpha_mode, engine::AlphaMode::Opaque);
  EXPECT_EQ(s.material(arms[0]).base_color, engine::LinearColor::white());
  const auto legs = s.named("body:legs");
  ASSERT_EQ(legs.size(), 2u);
  // The material is made once for each slot and then reused, which is also why the missing picture
  // is reported once for two meshes.
  EXPECT_EQ(s.world.get<engine::DrawMaterial<engine::StandardMaterial>>(legs[0])->material,
            s.world.get<engine::DrawMaterial<engine::StandardMaterial>>(legs[1])->material);
  EXPECT_FALSE(s.material(legs[0]).base_color_texture);
  EXPECT_EQ(s.material(legs[0]).base_color, engine::LinearColor::from_srgb(0.35f, 0.35f, 0.38f, 1.0f));
  EXPECT_EQ(log.count("Dee: no image for texture slot legs"), 1u) << log.text();
  // A mesh without a slot is named with "-" and gets the same grey, but as a material separate
  // from that of "legs".
  const auto bare = s.named("body:-");
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(s.material(bare[0]).base_color, engine::LinearColor::from_srgb(0.35f, 0.35f, 0.38f, 1.0f));
  const engine::StandardMaterial& skin = s.material(s.named("body:skin")[0]);
  EXPECT_EQ(skin.perceptual_roughness, 0.85f);
  EXPECT_EQ(skin.metallic, 0.0f);
  EXPECT_EQ(skin.reflectance, 0.0f);
  EXPECT_TRUE(skin.double_sided);
  EXPECT_EQ(skin.cull_mode, engine::CullMode::None);
  EXPECT_FALSE(skin.unlit);
  // skin, jers (for shir), rarm (for arms), legs (grey), none (grey): five materials, three pictures.
  EXPECT_EQ(s.materials.len(), 5u);
  EXPECT_EQ(s.images.len(), 3u);
}

TEST(PlayerSpawn, SkinsMeshesWithWholeJointListsAndDrawsTheRestRigid) {
  const PlayerAssets a = figure();
  Spawned s(a);
  const engine::Entity skinned = s.named("body:skin")[0];
  const auto* skin = s.world.get<engine::SkinnedMesh>(skinned);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->joints.size(), 22u);
  // The joint list follows the skeleton's order, so the joint indices in the mesh can be used on
  // it directly. The inverse bind matrices must have the same count and order.
  EXPECT_EQ(skin->joints[21], s.bone(21));
  // A skinned mesh is drawn where its bones are, which its rest bounds do not tell, so it is kept
  // out of culling. The rigid mesh needs no such mark.
  EXPECT_TRUE(s.world.has<engine::NoFrustumCulling>(skinned));
  EXPECT_EQ(s.binds.get(skin->inverse_bindposes)->matrices.size(), 22u);
  EXPECT_FALSE(s.meshes.get(s.world.get<engine::DrawMesh>(skinned)->mesh)->joint_indices().empty());
  const engine::Entity rigid = s.named("body:arms")[0];
  EXPECT_FALSE(s.world.has<engine::SkinnedMesh>(rigid));
  EXPECT_FALSE(s.world.has<engine::NoFrustumCulling>(rigid));
  EXPECT_TRUE(s.meshes.get(s.world.get<engine::DrawMesh>(rigid)->mesh)->joint_indices().empty());
  // The rig and the shadow: skinned drawn meshes only (10 of the 11 drawn have joints).
  const auto* rig = s.world.get<kovo_render::animation::Rig>(s.root);
  ASSERT_NE(rig, nullptr);
  EXPECT_TRUE(rig->standard);
  // Bones 1 and 5 are the two hips, so each is the other's mirror.
  EXPECT_EQ(rig->mirror[1], 5u);
  const auto* shadow = s.world.get<kovo_render::shadow::ShadowSource>(s.root);
  ASSERT_NE(shadow, nullptr);
  // Ten skinned meshes of three vertices each; the rigid "arms" adds nothing to the shadow.
  EXPECT_EQ(shadow->positions.size(), 30u);
  EXPECT_EQ(shadow->inverse_binds.size(), 22u);
  EXPECT_EQ(s.world.get<engine::Name>(s.bone(21))->name, "Head");
  EXPECT_EQ(s.world.parent(s.bone(0)), s.root);
  EXPECT_EQ(s.world.parent(s.bone(21)), s.bone(20));
}

TEST(PlayerSpawn, WidensHipsAndShouldersAndScalesTheHead) {
  PlayerAssets a = figure();
  // A different value on each axis shows which axis was scaled.
  for (qwml::Bone& b : a.skeleton) b.translation = {1, 2, 3};
  // A head scale other than 1 shows that the figure's head factors multiply the bone's own scale
  // and do not replace it.
  a.skeleton[21].scale = {2, 2, 2};
  a.body_scale = std::array<float, 3>{1.0f, 1.1f, 1.1f};
  a.head = std::array<float, 3>{1.2f, 1.1f, 1.0f};
  Spawned s(a);
  auto t = [&](std::size_t i) { return *s.world.get<engine::Transform>(s.bone(i)); };
  // The width factor is 1.1. The hips, 1 and 5, move apart along z and the shoulders, 13 and 17,
  // along x, as those are the sideways axes of their parent bones. Other bones, such as 2, keep
  // their place.
  EXPECT_EQ(t(1).translation, glm::vec3(1, 2, 3 * 1.1f));
  EXPECT_EQ(t(5).translation, glm::vec3(1, 2, 3 * 1.1f));
  EXPECT_EQ(t(13).translation, glm::vec3(1 * 1.1f, 2, 3));
  EXPECT_EQ(t(17).translation, glm::vec3(1 * 1.1f, 2, 3));
  EXPECT_EQ(t(2).translation, glm::vec3(1, 2, 3));
  // The head's offset is scaled on all axes by the first head factor alone, 1.2, giving (1.2, 2.4,
  // 3.6). Its scale takes each axis's own factor, giving (2.4, 2.2, 2).
  EXPECT_EQ(t(21).translation, glm::vec3(1.2f, 2 * 1.2f, 3 * 1.2f));
  EXPECT_EQ(t(21).scale, glm::vec3(2 * 1.2f, 2 * 1.1f, 2 * 1.0f));
}

TEST(PlayerSpawn, ADressedLookFromTheDiscSpawnsWithItsFallbacks) {
  const auto sample = kovo_testkit::SamplePrimaryDisc::make();
  auto iso = sample.open();
  const auto players = kovo_assets::db::players(iso);
  ASSERT_TRUE(players) << players.error();
  const auto a = PlayerAssets::load(iso, Choice{(*players)[0], 0, std::nullopt, 0}, CharacterSource{});
  ASSERT_TRUE(a) << a.error();
  LogCapture log;
  Spawned s(*a);
  EXPECT_EQ(log.count("no image for texture slot legs"), 1u) << log.text();
  // Drawing "shir" with another slot's picture counts as found, so it is not reported; "legs" has
  // no substitute and is.
  EXPECT_EQ(log.count("no image for texture slot shir"), 0u) << log.text();
  EXPECT_EQ(s.world.get<kovo_render::animation::Rig>(s.root)->bones.size(), sample.skeleton.size());
}

TEST(PlayerAssets, ARefereeEntryDeclaringMoreThanTheDiscHoldsIsRefusedWithinBudget) {
  // The archive's entry 929 claims 1 GiB: its size field is rewritten after the table is built.
  kovo_testkit::BigWriter big;
  const std::vector<std::uint8_t> empty;
  // 931 entries, so that 929 and 930 are both in the table.
  for (std::size_t i = 0; i < 931; ++i) big.add("e" + std::to_string(i), empty);
  std::vector<std::uint8_t> bytes = big.build();
  // The table starts after a header of 16 bytes. Each entry has four bytes of offset, four of size
  // and a name ended by a zero byte, so "e0" takes 8 + 2 + 1 = 11 bytes and the next entry begins
  // at 27. Names differ in length, so entry 929 can only be reached by walking over those before
  // it.
  std::size_t at = 16;
  for (std::size_t i = 0; i < 929; ++i) {
    at += 8;
    while (bytes[at] != 0) ++at;
    ++at;
  }
  // `at` is now the start of entry 929 and its size lies four bytes on, highest byte first:
  // 0x40000000 is 1 GiB.
  for (std::size_t k = 0; k < 4; ++k) bytes[at + 4 + k] = k == 0 ? 0x40 : 0;
  kovo_testkit::IsoBuilder b;
  b.add_file("/XF/XF000002", bytes);
  const std::vector<std::uint8_t> image = b.build().bytes;
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(image));
  ASSERT_TRUE(iso) << iso.error();
  // The work is measured against the size of the image and not against the size the entry claims,
  // so reserving memory for 1 GiB before looking at the disc would go over the budget.
  const auto run = kovo_testkit::measure(image.size(), [&] { return PlayerAssets::referee(*iso); });
  kovo_testkit::expect_bounded(run, "an entry of 1 GiB");
  ASSERT_TRUE(run.result);
  // The outer value says that the call came back with a result, the inner one that this result is
  // an error.
  EXPECT_FALSE(*run.result);
}

}  // namespace
}  // namespace player_test

/*
 * Calls the ambience systems directly on small worlds and checks what they load, spawn, light,
 * fade and move. The loading tests build a disc image in memory and read warnings from a captured
 * log. Later tests wrap plain values in the engine's resource types and run a system for one frame
 * of a chosen length; one test runs the plugin in a whole app. Commands are queued, so the helpers
 * flush the world before anything is counted. Random results are checked by repeating the draws
 * from a known seed or by their range.
 */
#include "kovo_game/match/effects/ambience.hpp"

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>

#include "engine/app/log.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/effect_rng.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/models/model_writer.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace ambience_test {
namespace {

using namespace kovo_game::ambience;
using kovo_assets::courtfx::CourtFx;
constexpr float kPi = std::numbers::pi_v<float>;

// --- Calling systems directly ------------------------------------------------------------------
template <class T>
engine::Res<T> res(const T& v) {
  return engine::Res<T>(v, {});
}
template <class T>
engine::ResMut<T> res_mut(T& v) {
  return engine::ResMut<T>(v, nullptr, 0, 0);
}
// A null pointer passes an absent resource, as the hoop tests do for the replay and the cheats.
template <class T>
engine::OptRes<T> opt(const T* v) {
  return engine::OptRes<T>(v, {});
}
template <class T>
engine::OptResMut<T> opt_mut(T* v) {
  return engine::OptResMut<T>(v, nullptr, 0, 0);
}
engine::VirtualTime frame(double seconds) {
  engine::VirtualTime t;
  // Raised before the advance, so that a long step such as `fade(1.0)` reaches the system as one
  // frame of full length.
  t.set_max_delta(engine::seconds(10.0));
  t.advance_from_real(engine::seconds(seconds));
  return t;
}

// The world and the asset stores that the systems take as arguments. A test makes a new one to
// start from nothing, as the seed test does for its second spawn.
struct Stores {
  engine::World world;
  engine::Assets<engine::Mesh> meshes;
  engine::Assets<engine::StandardMaterial> materials;
  engine::Assets<engine::Image> images;

  template <class C>
  std::size_t count() {
    return engine::Query<const C&>(world).count();
  }
  // Returns copies, so the list stays readable after the world changes, and edits to it do not
  // reach the world.
  std::vector<std::pair<Puff, engine::Transform>> puffs() {
    std::vector<std::pair<Puff, engine::Transform>> out;
    for (auto [p, t] : engine::Query<const Puff&, const engine::Transform&>(world)) out.emplace_back(p, t);
    return out;
  }
};

// --- Assets --------------------------------------------------------------------------------------
std::vector<std::uint8_t> sheet(const std::string& name, std::uint8_t level = 9) {
  // The name belongs to the picture inside the sheet, not to the file. Tests give the two
  // different names to see which one is used.
  return kovo_testkit::ssh_sheet({{name, {kovo_testkit::ssh_picture(5, 1, 1, {level, level, level, 128})}}});
}

// The archives are built anew on each `open`, so a test can add files or clear a flag between two
// loads. A cleared flag leaves the archive off the disc altogether, which is not the same as an
// empty archive.
struct Disc {
  kovo_testkit::BigWriter litter, effects;
  bool with_litter = true, with_effects = true;

  kovo_assets::iso::Iso open() const {
    kovo_testkit::IsoBuilder b;
    b.add_file("/README", std::string("x"));
    if (with_litter) b.add_file("/XF/XF000004", litter.build());
    if (with_effects) b.add_file("/XF/XF000003", effects.build());
    auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
    // A disc that does not open stops the test here, before its checks could blame the ambience
    // code.
    if (!iso) throw std::runtime_error(iso.error().to_string());
    return std::move(*iso);
  }
};

class AmbienceLoad : public ::testing::Test {
 protected:
  // The sink writes into the fixture's `log` by reference, so `TearDown` must unhook it before the
  // fixture is destroyed.
  void SetUp() override { engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log)); }
  void TearDown() override { engine::log::set_sink(nullptr); }
  AmbientAssets load(const std::string& settings) {
    kovo_assets::iso::Iso iso = disc.open();
    return AmbientAssets::load(iso, CourtFx::parse(settings));
  }
  Disc disc;
  std::ostringstream log;
};

TEST_F(AmbienceLoad, WithoutADriftLineNoLitterArchiveIsRead) {
  disc.with_litter = false;  // reading it would warn
  const AmbientAssets a = load("WIND 3 4 10\nPS_STEAM 1 2 3 0 3 4\nCOLD\nHOT\n");
  EXPECT_TRUE(a.litter.empty());
  EXPECT_EQ(a.drift_extent, (std::array<float, 2>{0, 0}));
  EXPECT_EQ(log.str(), "");
  EXPECT_EQ(a.wind, (std::array<float, 3>{3, 4, 10}));
  ASSERT_EQ(a.steam.size(), 1u);
  EXPECT_TRUE(a.cold);
}

// The first line asks for 0 cans and 5 papers over an extent of 10 by 5. Only paper is kept, at
// index 0, yet it has its own height 0.375 and scale 1: these go with the kind, not with the place
// in the list. The file names differ in letter case from the names in the line and still match.
TEST_F(AmbienceLoad, KindsOfTheDriftLineTakeTheirPlacesHeightAndScale) {
  disc.litter.add("CAN.O", kovo_testkit::player_sized_model(1, 1, 3).bytes).add("can.ssh", sheet("can"));
  disc.litter.add("paper.o", kovo_testkit::player_sized_model(1, 1, 3).bytes).add("Paper.SSH", sheet("papr"));
  const AmbientAssets a = load("DRIFT 0 can 5 paper 10 5\n");
  ASSERT_EQ(a.litter.size(), 1u);
  EXPECT_EQ(a.litter[0].count, 5u);
  EXPECT_EQ(a.litter[0].height, 0.375f);
  EXPECT_EQ(a.litter[0].scale, 1.0f);
  EXPECT_TRUE(a.litter[0].textures.contains("papr"));
  EXPECT_EQ(a.drift_extent, (std::array<float, 2>{10, 5}));
  // With both counts above 0 the can comes first, with its own smaller height and scale.
  const AmbientAssets both = load("DRIFT 2 can 1 paper 0 0\n");
  ASSERT_EQ(both.litter.size(), 2u);
  EXPECT_EQ(both.litter[0].height, 0.25f);
  EXPECT_EQ(both.litter[0].scale, 0.5f);
  EXPECT_EQ(log.str(), "");
}

// The can has a model but no sheet, and the other name has no file at all. Both get the same
// warning, and neither leaves a half-loaded kind behind.
TEST_F(AmbienceLoad, AKindWithoutItsSheetIsDroppedWithAWarning) {
  disc.litter.add("can.o", kovo_testkit::player_sized_model(1, 1, 3).bytes);
  const AmbientAssets a = load("DRIFT 3 can 2 gone 1 1\n");
  EXPECT_TRUE(a.litter.empty());
  EXPECT_NE(log.str().find("litter can: not in /XF/XF000004"), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("litter gone: not in /XF/XF000004"), std::string::npos) << log.str();
}

// The line asks for an extent of 1 by 1, but without the archive the extent stays 0 as well.
TEST_F(AmbienceLoad, AMissingLitterArchiveWarnsWithTheDisc_sError) {
  disc.with_litter = false;
  const AmbientAssets a = load("DRIFT 3 can 2 paper 1 1\n");
  EXPECT_TRUE(a.litter.empty());
  EXPECT_EQ(a.drift_extent, (std::array<float, 2>{0, 0}));
  EXPECT_NE(log.str().find("/XF/XF000004: not found"), std::string::npos) << log.str();
}

// Two files share the name fire.ssh, and the first one added wins. Missing effect pictures are not
// worth a warning: the log is checked once at the end and covers both loads, including the one
// without the archive.
TEST_F(AmbienceLoad, EffectSheetsGiveTheirFirstPictureWhateverTheLetterCase) {
  disc.effects.add("SMOKE.SSH", sheet("smok", 1))
      .add("fire.ssh", sheet("fire", 2))
      .add("fire.ssh", sheet("fir2", 3));
  disc.effects.add("flag.ssh", kovo_testkit::ssh_sheet({})).add("motion.ssh", {});
  const AmbientAssets a = load("");
  ASSERT_TRUE(a.smoke);
  EXPECT_EQ(a.smoke->name, "smok");
  ASSERT_TRUE(a.fire);
  EXPECT_EQ(a.fire->name, "fire");
  EXPECT_FALSE(a.spark);
  EXPECT_FALSE(a.flag);    // an empty sheet
  EXPECT_FALSE(a.motion);  // not a sheet
  disc.with_effects = false;
  EXPECT_FALSE(load("").smoke);
  EXPECT_EQ(log.str(), "");
}

// The direction (3, 4) has length 5 and becomes (0.6, 0.8); times speed 10 that is 6 along x and 8
// along z. A direction of zero must give no wind, since dividing by its length would give no
// usable number.
TEST(AmbienceWind, TheFirstTwoNumbersGiveTheDirectionAndTheThirdTheSpeed) {
  EXPECT_EQ(wind_velocity(std::array<float, 3>{0, 0, 5}), glm::vec3(0.0f));
  EXPECT_EQ(wind_velocity(std::array<float, 3>{3, 4, 10}), glm::vec3(6, 0, 8));
  EXPECT_EQ(wind_velocity(std::nullopt), glm::vec3(0.0f));
}

// --- Set-up --------------------------------------------------------------------------------------
AmbientAssets litter_assets(std::array<float, 2> extent, std::uint32_t count = 4) {
  // One kind without textures, two vents and a wind that works out to (6, 0, 8). The spawn and
  // plugin tests count on these numbers.
  AmbientAssets a;
  const auto bytes = kovo_testkit::player_sized_model(1, 1, 3).bytes;
  a.litter.push_back(LitterKind{*kovo_assets::qwml::parse(bytes), {}, count, 0.25f, 0.5f});
  a.drift_extent = extent;
  a.steam = {{{1, 0, 2}, {0, 1, 0}}, {{-1, 0, -2}, {0, 0, 0}}};
  a.wind = std::array<float, 3>{3, 4, 10};
  return a;
}

struct Spawned {
  Puffs puffs;
  std::vector<std::pair<Litter, engine::Transform>> litter;
};
// The flush must come before the reads, because what the commands queue shows up in the world only
// then.
Spawned spawn(Stores& s, const AmbientAssets& a, std::string_view name) {
  engine::Commands commands(s.world);
  spawn_from(commands, a, name, s.meshes, s.materials, s.images);
  s.world.flush();
  Spawned out{s.world.resource<Puffs>(), {}};
  for (auto [l, t] : engine::Query<const Litter&, const engine::Transform&>(s.world))
    out.litter.emplace_back(l, t);
  return out;
}

// Repeats the draws beside the code under test, starting from the name's length: 6 for this one.
// The comparisons are exact, so adding, dropping or reordering a draw in the set-up fails here.
TEST(AmbienceSpawn, SeedsFromTheNameLengthAndScattersTheLitter) {
  Stores s;
  const Spawned a = spawn(s, litter_assets({10, 5}), "CT0001");
  ASSERT_EQ(a.litter.size(), 4u);
  EXPECT_EQ(s.count<Vent>(), 2u);
  EXPECT_EQ(a.puffs.wind, glm::vec3(6, 0, 8));
  // The draws: six breath timers, then four per litter copy.
  std::uint32_t rng = 6u ^ kSeedMix;
  for (float t : a.puffs.breath_timers) EXPECT_EQ(t, kovo_game::effect_rng::draw(rng) * 3.0f);
  // Each draw is a variable of its own because the order matters. Written as arguments of one
  // call, the draws could be evaluated in any order.
  const float d1 = kovo_game::effect_rng::draw(rng), d2 = kovo_game::effect_rng::draw(rng);
  const float d3 = kovo_game::effect_rng::draw(rng), d4 = kovo_game::effect_rng::draw(rng);
  // A draw of 0.75 with extent 10 gives (0.75 - 0.5) * 2 * 10 = 5, so draws from 0 to 1 cover -10
  // to 10.
  EXPECT_EQ(a.litter[0].second.translation,
            glm::vec3((d1 - 0.5f) * 2.0f * 10.0f, 0.25f, (d2 - 0.5f) * 2.0f * 5.0f));
  EXPECT_EQ(a.litter[0].first.yaw, d3 * 2.0f * kPi);
  EXPECT_EQ(a.litter[0].first.timer, d4 * 4.0f);
  EXPECT_EQ(a.litter[0].second.scale, glm::vec3(0.5f));
  EXPECT_FALSE(a.litter[0].first.flying);
  EXPECT_EQ(a.litter[0].first.extent, (std::array<float, 2>{10, 5}));
  for (const auto& [l, t] : a.litter) {
    EXPECT_LE(std::abs(t.translation.x), 10.0f);
    EXPECT_LE(std::abs(t.translation.z), 5.0f);
  }

  Stores other;
  const Spawned b = spawn(other, litter_assets({10, 5}), "XY9999");  // as long a name
  EXPECT_EQ(b.puffs.breath_timers, a.puffs.breath_timers);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(b.litter[i].second.translation, a.litter[i].second.translation);
  // An equal generator state shows that both spawns made the same number of draws, not just the
  // same first values.
  EXPECT_EQ(b.puffs.rng, a.puffs.rng);
}

// Draws below 0.5 give minus zero here, which compares equal to 0.
TEST(AmbienceSpawn, AnExtentOfZeroPutsEveryCopyAtTheCentre) {
  Stores s;
  for (const auto& [l, t] : spawn(s, litter_assets({0, 0}), "C").litter) {
    EXPECT_EQ(t.translation.x, 0.0f);
    EXPECT_EQ(t.translation.z, 0.0f);
  }
}

TEST(AmbiencePlugin, EveryEntryToPlayingReplacesPuffsAndSpawnsAFreshSet) {
  engine::App app;
  kovo_game_test::core_app(app, 1.0 / 60.0);
  app.init_asset<engine::Mesh>();
  app.init_asset<engine::StandardMaterial>();
  app.init_asset<engine::Image>();
  app.init_state(kovo_game::Screen::Menu);
  app.add_plugin(AmbiencePlugin{});
  kovo_game::setup::Scene scene;
  scene.court.id = "CT0001";
  scene.ambience = litter_assets({10, 5});
  app.insert_resource(std::move(scene));
  engine::World& w = app.world();
  // The new state is only requested by `set`; the update carries out the change, so the counts may
  // be read as soon as this returns.
  auto go = [&](kovo_game::Screen s) {
    w.resource<engine::NextState<kovo_game::Screen>>().set(s);
    app.update();
  };
  // Lets the app settle in the menu before the first change of screen.
  app.update();
  go(kovo_game::Screen::Playing);
  EXPECT_EQ(engine::Query<const Vent&>(w).count(), 2u);
  EXPECT_EQ(engine::Query<const Litter&>(w).count(), 4u);
  // A mark that the second entry must wipe out. If the old puffs were reused, the last check would
  // still find it.
  w.resource<Puffs>().rng = 12345;
  go(kovo_game::Screen::Menu);
  EXPECT_EQ(engine::Query<const Vent&>(w).count(), 0u);
  EXPECT_EQ(engine::Query<const Litter&>(w).count(), 0u);
  EXPECT_TRUE(w.has_resource<Puffs>());  // kept until the next match
  go(kovo_game::Screen::Playing);
  EXPECT_EQ(engine::Query<const Vent&>(w).count(), 2u);
  EXPECT_EQ(engine::Query<const Litter&>(w).count(), 4u);
  EXPECT_NE(w.resource<Puffs>().rng, 12345u);
}

// --- Steam, flames and breath --------------------------------------------------------------------
struct PuffRig : Stores {
  Puffs p;
  PuffRig() {
    p.quad = meshes.add(engine::Mesh::rectangle(glm::vec2(0.5f)));
    // A fixed seed makes every run draw the same numbers.
    p.rng = 99;
  }
  void steam(double dt) {
    const engine::VirtualTime t = frame(dt);
    vent_steam(engine::Commands(world), res(t), opt_mut(&p), res_mut(materials), engine::Query<Vent&>(world));
    world.flush();
  }
  void burn_for(double dt) {
    const engine::VirtualTime t = frame(dt);
    burn(engine::Commands(world), res(t), opt_mut(&p), res_mut(materials));
    world.flush();
  }
  void fade(double dt) {
    const engine::VirtualTime t = frame(dt);
    fade_puffs(
        engine::Commands(world), res(t),
        engine::Query<const engine::GlobalTransform&, engine::With<kovo_game::view::SidelineCamera>>(world),
        res_mut(materials),
        engine::Query<engine::Entity, Puff&, engine::Transform&,
                      const engine::DrawMaterial<engine::StandardMaterial>&>(world));
    world.flush();
  }
};

TEST(AmbienceSteam, AVentPuffsEverySixtyFiveThousandthsAndCatchesUpInOneFrame) {
  PuffRig r;
  const engine::Entity vent = r.world.spawn(Vent{{0, 0, 0}, {0, 0, 0}, 0.0f});
  r.steam(0.2);
  // The timer goes from 0 to -0.2, and each puff adds 0.065: -0.135, -0.07, -0.005, 0.06. That
  // makes four puffs with 0.06 left, so a slow frame loses none.
  EXPECT_EQ(r.count<Puff>(), 4u);
  EXPECT_NEAR(r.world.get<Vent>(vent)->timer, 0.06f, 1e-6f);

  PuffRig exact;
  const engine::Entity v = exact.world.spawn(Vent{{0, 0, 0}, {0, 0, 0}, 0.0f});
  exact.steam(0.065);  // lands exactly on 0 after the first puff: a second one
  EXPECT_EQ(exact.count<Puff>(), 2u);
  EXPECT_EQ(exact.world.get<Vent>(v)->timer, 0.065f);
  // A zero direction without wind still rises at 4 units a second, with the jitter across.
  for (const auto& [puff, t] : exact.puffs()) {
    EXPECT_EQ(puff.velocity.y, 4.0f);
    EXPECT_LE(std::abs(puff.velocity.x), 0.6f);
    EXPECT_EQ(puff.size_start, 1.5f);
    EXPECT_EQ(puff.size_end, 7.0f);
    EXPECT_EQ(puff.opacity, 0.4f);
    // The life is 2.6 seconds give or take a fifth, so 2.08 to 3.12.
    EXPECT_GE(puff.life, 2.6f * 0.8f);
    EXPECT_LE(puff.life, 2.6f * 1.2f);
    EXPECT_EQ(t.scale, glm::vec3(1.5f));
  }
}

TEST(AmbienceSteam, EachPuffHasAnAdditiveUnlitMaterialOfItsOwnThatFadesAndGoes) {
  PuffRig r;
  r.world.spawn(Vent{{0, 0, 0}, {0, 0, 0}, 0.0f});
  r.steam(0.001);
  ASSERT_EQ(r.count<Puff>(), 1u);
  ASSERT_EQ(r.materials.len(), 1u);
  auto [entity, puff, material] =
      engine::Query<engine::Entity, Puff&, const engine::DrawMaterial<engine::StandardMaterial>&>(r.world)
          .single();
  const engine::AssetId<engine::StandardMaterial> id = material.material.id();
  const engine::StandardMaterial& m = *r.materials.get(id);
  EXPECT_EQ(m.alpha_mode, engine::AlphaMode::Add);
  EXPECT_TRUE(m.unlit);
  EXPECT_EQ(m.cull_mode, engine::CullMode::None);
  // The puff starts with alpha 0, so it is not seen until `fade_puffs` has run on it.
  EXPECT_EQ(m.base_color, engine::LinearColor::rgba(1.6f, 1.6f, 1.6f, 0.0f));
  EXPECT_FALSE(m.base_color_texture);  // no smoke picture: untextured

  // Replaces the random life by a round one, so the frames below fall on known shares of it.
  puff.life = 2.0f;
  r.fade(0.1);  // 5 % of its life: half the fade-in, times 0.95
  EXPECT_FLOAT_EQ(r.materials.get(id)->base_color.a, 0.475f * 0.4f);
  // The age is now 1 of 2 seconds: the fade-in is over, half the opacity is left, and the size is
  // halfway from 1.5 to 7, which is 4.25.
  r.fade(0.9);  // half its life
  EXPECT_FLOAT_EQ(r.materials.get(id)->base_color.a, 0.5f * 0.4f);
  EXPECT_FLOAT_EQ(r.world.get<engine::Transform>(entity)->scale.x, 1.5f + 5.5f * 0.5f);
  // The age reaches the life. The material must go with the entity, since each puff adds one and
  // they would pile up in the store.
  r.fade(1.0);
  EXPECT_FALSE(r.world.alive(entity));
  EXPECT_EQ(r.materials.get(id), nullptr);
}

TEST(AmbienceSteam, PuffsTurnToTheSidelineCamera) {
  PuffRig r;
  r.world.spawn(Vent{{0, 0, 0}, {0, 0, 0}, 0.0f});
  r.steam(0.001);
  const glm::quat turn = glm::angleAxis(0.7f, glm::vec3(0, 1, 0));
  engine::GlobalTransform camera;
  // The camera's matrix carries a scale of 2 besides its turn, so the puffs have to take the
  // rotation without the scale. The corner element is set back to 1 because the scaling matrix
  // doubled that too.
  camera.matrix = glm::mat4_cast(turn) * glm::mat4(2.0f);
  camera.matrix[3][3] = 1.0f;
  r.world.spawn(camera, kovo_game::view::SidelineCamera{});
  r.fade(0.01);
  const glm::quat got = r.puffs()[0].second.rotation;
  // A quaternion and its negative are the same rotation, hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(got, turn)), 1.0f, 1e-5f);
}

// A world whose ball lies at `ball`, the hoops at their native places, play state `restart`.
std::unique_ptr<kovo_game::game::Sim> sim_with(glm::vec3 ball, std::uint32_t restart = 1) {
  auto sim = std::make_unique<kovo_game::game::Sim>(kovo_game_test::six_player_world());
  sim->world.ball.position = {ball.x, ball.y, ball.z};
  sim->world.restart = restart;
  return sim;
}
kovo_sim::Event score(kovo_sim::rules::kovo::Basket basket) {
  return kovo_sim::Event{kovo_sim::event::Score{0, 0, 2, basket}};
}

// One row: what the tick brings, and the hoop that should burn afterwards. An empty `lit` means
// that neither the ring nor the burst may start.
struct HoopCase {
  std::string name;
  bool explosive;
  std::vector<kovo_sim::Event> events;
  glm::vec3 ball;
  bool replaying = false;
  bool replay_shown = false;
  std::optional<glm::vec3> lit;  // the hoop lit, or none
};
class AmbienceHoops : public ::testing::TestWithParam<HoopCase> {};

const glm::vec3 kHoop0(36.75f, 11.91355f, 0.0f), kHoop1(-36.75f, 11.91355f, 0.0f);
const auto kJumper = kovo_sim::rules::kovo::Basket::jumper(false);
const auto kSpecial = kovo_sim::rules::kovo::Basket::brevanto(1, false, true);

// A jumper lights the hoop only with the cheat word set, a special basket also without it. The
// ring's timer starts at 0 and the burst is placed at the same hoop.
TEST_P(AmbienceHoops, QualifyingBasketsLightTheHoopNearerTheBall) {
  const HoopCase& c = GetParam();
  auto sim = sim_with(c.ball);
  kovo_game::game::TickEvents events{c.events, c.replaying};
  kovo_game::game::Replay replay{c.replay_shown, 0};
  kovo_game::setup::MatchCheats cheats;
  cheats.words[5] = c.explosive ? 1 : 0;
  Puffs p;
  light_hoop(opt(sim.get()), opt(&events), opt(&replay), opt(&cheats), opt_mut(&p));
  if (c.lit) {
    ASSERT_TRUE(p.lit_hoop);
    EXPECT_EQ(p.lit_hoop->first, *c.lit);
    EXPECT_EQ(p.lit_hoop->second, 0.0f);
    EXPECT_EQ(p.burst, *c.lit);
  } else {
    EXPECT_FALSE(p.lit_hoop);
    EXPECT_FALSE(p.burst);
  }
}

// The hoop is chosen by the ball's place. At x = -30 the ball is 6.75 from the second hoop along x
// and 66.75 from the first. At x = 0 both are equally far, and the tie goes to the first. A
// replayed tick and a shown replay are separate flags, and each alone is enough to keep the hoop
// dark.
INSTANTIATE_TEST_SUITE_P(
    Rows, AmbienceHoops,
    ::testing::Values(
        HoopCase{"jumper_with_explosive_rims", true, {score(kJumper)}, {-30, 10, 0}, false, false, kHoop1},
        HoopCase{"jumper_without", false, {score(kJumper)}, {-30, 10, 0}, false, false, std::nullopt},
        HoopCase{"special_move", false, {score(kSpecial)}, {30, 10, 0}, false, false, kHoop0},
        HoopCase{"two_baskets_the_last_wins",
                 true,
                 {score(kSpecial), score(kJumper)},
                 {-30, 10, 0},
                 false,
                 false,
                 kHoop1},
        HoopCase{
            "ball_halfway_first_hoop", false, {score(kSpecial)}, {0, 11.91355f, 3}, false, false, kHoop0},
        HoopCase{"replayed_tick", true, {score(kSpecial)}, {30, 10, 0}, true, false, std::nullopt},
        HoopCase{"replay_shown", true, {score(kSpecial)}, {30, 10, 0}, false, true, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// One `Puffs` goes through all the steps, so their order matters: each check starts from what the
// call before it left. The play states used are 0 for live play, 1 for the restart and 2 for the
// end.
TEST(AmbienceHoopsState, LivePlayPutsTheHoopOutAndReplaysLeaveItBurning) {
  Puffs p;
  p.lit_hoop = std::pair{kHoop0, 0.01f};
  kovo_game::game::TickEvents replayed{{}, true};
  auto live = sim_with({0, 0, 0}, 0);
  light_hoop(opt(live.get()), opt(&replayed), opt<kovo_game::game::Replay>(nullptr),
             opt<kovo_game::setup::MatchCheats>(nullptr), opt_mut(&p));
  EXPECT_TRUE(p.lit_hoop) << "a replayed tick does not put it out";
  kovo_game::game::TickEvents none;
  auto restarting = sim_with({0, 0, 0}, 1);
  light_hoop(opt(restarting.get()), opt(&none), opt<kovo_game::game::Replay>(nullptr),
             opt<kovo_game::setup::MatchCheats>(nullptr), opt_mut(&p));
  EXPECT_TRUE(p.lit_hoop) << "it burns through the restart";
  auto over = sim_with({0, 0, 0}, 2);
  // A burst still waiting keeps the ring lit at the end of play.
  p.burst = kHoop0;
  light_hoop(opt(over.get()), opt(&none), opt<kovo_game::game::Replay>(nullptr),
             opt<kovo_game::setup::MatchCheats>(nullptr), opt_mut(&p));
  EXPECT_TRUE(p.lit_hoop) << "at the end, while its burst is still to come";
  // Clears the burst by hand, as `burn` does once it has a fire picture. With nothing left to
  // come, the same call now puts the ring out.
  p.burst.reset();
  light_hoop(opt(over.get()), opt(&none), opt<kovo_game::game::Replay>(nullptr),
             opt<kovo_game::setup::MatchCheats>(nullptr), opt_mut(&p));
  EXPECT_FALSE(p.lit_hoop);
  // Lit again, because the step before put it out. Live play in a tick that is not replayed ends
  // it.
  p.lit_hoop = std::pair{kHoop0, 0.01f};
  light_hoop(opt(live.get()), opt(&none), opt<kovo_game::game::Replay>(nullptr),
             opt<kovo_game::setup::MatchCheats>(nullptr), opt_mut(&p));
  EXPECT_FALSE(p.lit_hoop);
}

// Nothing may be used up while the picture is missing: the burst stays, and the ring's timer does
// not run.
TEST(AmbienceFlames, WithoutAFirePictureThereAreNoFlamesAndTheBurstWaits) {
  PuffRig r;
  r.p.burst = kHoop0;
  r.p.lit_hoop = std::pair{kHoop0, 0.0f};
  r.burn_for(0.1);
  EXPECT_EQ(r.count<Puff>(), 0u);
  EXPECT_EQ(r.p.burst, kHoop0);
  EXPECT_EQ(r.p.lit_hoop->second, 0.0f);
}

TEST(AmbienceFlames, WithAFirePictureTheBurstIsTakenAndTheRingBurns) {
  PuffRig r;
  r.p.fire = r.images.add(engine::Image::filled(1, 1, 255, 128, 0));
  r.p.burst = kHoop0;
  r.p.lit_hoop = std::pair{kHoop0, 0.0f};
  // The ring's timer goes from 0 to -0.09 and gains 0.025 with each flame: -0.065, -0.04, -0.015,
  // 0.01. That is four flames with 0.01 left.
  r.burn_for(0.09);  // 100 of the burst, then four from the burning hoop
  EXPECT_FALSE(r.p.burst);
  EXPECT_EQ(r.count<Puff>(), 104u);
  EXPECT_NEAR(r.p.lit_hoop->second, 0.01f, 1e-6f);
  for (const auto& [puff, t] : r.puffs()) {
    // Burst and ring flames alike start on a circle of radius 0.75 around the hoop, at its height.
    const glm::vec2 around(t.translation.x - kHoop0.x, t.translation.z - kHoop0.z);
    EXPECT_NEAR(glm::length(around), 0.75f, 1e-4f);
    EXPECT_EQ(t.translation.y, kHoop0.y);
    EXPECT_EQ(puff.size_start, 0.9f);
    EXPECT_GE(puff.velocity.y, 2.0f);
    EXPECT_LE(puff.velocity.y, 12.0f);
  }
}

// Adds players with a two-bone rig, in which bone 1 is the mouth. Their own transform is the
// identity, so they face -z, and the mouth is put at (1, 6, 2).
struct Breathers : PuffRig {
  kovo_game::setup::MouthJoint mouth{1};
  engine::Entity player(std::size_t index, bool with_mouth = true) {
    const engine::Entity bone0 = world.spawn(engine::GlobalTransform{});
    engine::GlobalTransform at;
    at.matrix = glm::translate(glm::mat4(1.0f), glm::vec3(1, 6, 2));
    // Without a mouth the bone still exists but has no world transform, so the rig's indices stay
    // valid.
    const engine::Entity jaw = with_mouth ? world.spawn(at) : world.spawn();
    kovo_render::animation::Rig rig;
    rig.bones = {bone0, jaw};
    return world.spawn(kovo_game::view::SimPlayer{index}, rig, engine::GlobalTransform{});
  }
  void breathe_for(double dt, bool with_mouth_joint = true) {
    // Passing no mouth joint is a different case from a bone without a transform: then no player
    // has a mouth to look up.
    const engine::VirtualTime t = frame(dt);
    breathe(engine::Commands(world), res(t), opt_mut(&p), opt(with_mouth_joint ? &mouth : nullptr),
            res_mut(materials),
            engine::Query<const kovo_game::view::SimPlayer&, const kovo_render::animation::Rig&,
                          const engine::GlobalTransform&>(world),
            engine::Query<const engine::GlobalTransform&>(world));
    world.flush();
  }
};

TEST(AmbienceBreath, ColdCourtsPlayersZeroToFiveBreatheFivePuffsFromTheMouth) {
  Breathers b;
  b.p.cold = true;
  // Every timer runs out within the first frame of 0.1 seconds, so a player who stays silent does
  // so for another reason.
  b.p.breath_timers.fill(0.05f);
  b.player(0);
  b.player(6);
  b.player(2, false);  // no world transform on the mouth bone
  b.breathe_for(0.1);
  // All five come from player 0: index 6 is out of range, and player 2 has no place to breathe
  // from.
  ASSERT_EQ(b.count<Puff>(), 5u);
  for (const auto& [puff, t] : b.puffs()) {
    EXPECT_EQ(t.translation, glm::vec3(1, 6, 2 - 0.25f));  // 0.25 ahead, facing -z
    EXPECT_NEAR(puff.velocity.z, -1.4f, 0.2f + 1e-6f);
    EXPECT_NEAR(puff.velocity.y, 0.3f, 0.2f + 1e-6f);
    EXPECT_EQ(puff.opacity, 0.85f);
  }
  EXPECT_GE(b.p.breath_timers[0], 1.5f);
  EXPECT_GE(b.p.breath_timers[2], 1.5f) << "the timer is reset even without a mouth";
  // The new timers are at least 1.5 seconds, so a second frame of 0.1 adds nothing, and the count
  // stays because no fade has run.
  b.breathe_for(0.1);
  EXPECT_EQ(b.count<Puff>(), 5u);
}

// The timers start at 0, so breath would come in the first frame if the cold flag or the mouth
// joint were not required.
TEST(AmbienceBreath, WarmCourtsAndSkeletonsWithoutAJawNeverBreathe) {
  Breathers warm;
  warm.p.breath_timers.fill(0.0f);
  warm.player(0);
  warm.breathe_for(0.1);
  EXPECT_EQ(warm.count<Puff>(), 0u);
  Breathers jawless;
  jawless.p.cold = true;
  jawless.p.breath_timers.fill(0.0f);
  jawless.player(0);
  jawless.breathe_for(0.1, false);
  EXPECT_EQ(jawless.count<Puff>(), 0u);
}

// --- Litter --------------------------------------------------------------------------------------
TEST(AmbienceLitter, HopsAlongTheWindCoverTheirRange) {
  Puffs p;
  p.rng = 7;
  const glm::vec3 wind(6, 0, 8);
  float shortest = 1e9f, longest = 0.0f;
  for (int piece = 0; piece < 200; ++piece) {
    Litter l;
    l.timer = 0.0f;
    engine::Transform t;
    blow(l, t, wind, 0.01f, p);
    ASSERT_TRUE(l.flying);
    // Speeds run from 2.1 to 3.5 and flights from 0.6 to 1.6 seconds, so a hop covers 1.26 to 5.6
    // units. These are the outer bounds checked after the loop.
    EXPECT_GE(l.speed, 0.6f * 3.5f);
    EXPECT_LE(l.speed, 3.5f);
    EXPECT_GE(l.flight_time, 0.6f);
    EXPECT_LE(l.flight_time, 1.6f);
    const float hop = l.speed * l.flight_time;
    shortest = std::min(shortest, hop);
    longest = std::max(longest, hop);
    const glm::vec3 start = t.translation;
    while (l.flying) blow(l, t, wind, 0.01f, p);
    const glm::vec3 moved = t.translation - start;
    // The wind (6, 0, 8) has length 10, so the path must point along (0.6, 0.8).
    EXPECT_NEAR(moved.x / glm::length(moved), 0.6f, 1e-4f);
    EXPECT_NEAR(moved.z / glm::length(moved), 0.8f, 1e-4f);
    EXPECT_EQ(moved.y, 0.0f);
    // Allows an error of about one frame's travel, since a hop starts and ends on whole frames.
    EXPECT_NEAR(glm::length(moved), hop, l.speed * 0.011f);
  }
  EXPECT_GE(shortest, 1.26f - 1e-5f);
  EXPECT_LE(longest, 5.6f + 1e-5f);
  // The hops must also spread over the range: over 200 pieces, some come near each end.
  EXPECT_LT(shortest, 2.0f);
  EXPECT_GT(longest, 4.5f);
}

// An odd number of half turns leaves the piece upside down, an even number upright.
struct TurnCase {
  float turns;  // half turns
  float up_y;   // where the piece's up points after the hop
};
class AmbienceLitterTurns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(AmbienceLitterTurns, AHopLandsFlatOnTheSideItsTumbleGives) {
  Puffs p;
  Litter l;
  // Puts the piece at the start of a hop by hand, with the whole flight still to go, so that the
  // tumble is chosen by the row and not drawn.
  l.flying = true;
  l.flight_time = 0.7f;
  l.timer = 0.7f;
  l.speed = 1.0f;
  l.turn = GetParam().turns * kPi;
  engine::Transform t;
  while (l.flying) blow(l, t, glm::vec3(6, 0, 8), 1.0f / 60.0f, p);
  // Compared exactly: the landing must leave the full turn, without the rounding of the many small
  // frames before it.
  EXPECT_EQ(l.spin, GetParam().turns * kPi);
  EXPECT_NEAR((t.rotation * glm::vec3(0, 1, 0)).y, GetParam().up_y, 1e-5f);
  EXPECT_EQ(t.translation.y, 0.0f);
  EXPECT_GE(l.timer, 1.0f) << "a landing frame sets the rest instead of a new hop";
  EXPECT_LE(l.timer, 5.0f);
}
INSTANTIATE_TEST_SUITE_P(Rows, AmbienceLitterTurns,
                         ::testing::Values(TurnCase{1, -1}, TurnCase{2, 1}, TurnCase{3, -1}));

TEST(AmbienceLitter, PiecesLeavingTheAreaComeBackOnTheOtherSide) {
  Puffs p;
  Litter l;
  l.extent = {10, 5};
  // The timer is far from running out, so the piece rests and only the wrap can move it.
  l.timer = 3.0f;
  engine::Transform t = engine::Transform::from_translation({10.3f, 0.25f, -5.2f});
  blow(l, t, glm::vec3(0.0f), 0.1f, p);
  // The piece is carried over by the full width instead of being stopped at the edge: 10.3 - 20 =
  // -9.7 and -5.2 + 10 = 4.8.
  EXPECT_NEAR(t.translation.x, -9.7f, 1e-5f);
  EXPECT_NEAR(t.translation.z, 4.8f, 1e-5f);
  // An extent left at zero means no edges, so even a far piece stays where it is.
  Litter open;
  engine::Transform far = engine::Transform::from_translation({50, 0, -50});
  open.timer = 3.0f;
  blow(open, far, glm::vec3(0.0f), 0.1f, p);
  EXPECT_EQ(far.translation, glm::vec3(50, 0, -50));
}

TEST(AmbienceLitter, WithoutWindPiecesRestTumbleAboutXAndLookAgainInFourSeconds) {
  Puffs p;
  Litter l;
  // The rest ends within this frame. Without wind no hop follows, and the timer is set to a fixed
  // 4 seconds, so the generator is not touched.
  l.timer = 0.05f;
  l.spin = kPi / 2;
  l.yaw = 0.0f;
  engine::Transform t;
  blow(l, t, glm::vec3(0.0f), 0.1f, p);
  EXPECT_FALSE(l.flying);
  EXPECT_EQ(l.timer, 4.0f);
  const glm::vec3 up = t.rotation * glm::vec3(0, 1, 0);
  // A quarter turn about x takes the piece's up from y to z.
  EXPECT_NEAR(up.z, 1.0f, 1e-6f);
  EXPECT_EQ(p.rng, 0u) << "no draws";
}

}  // namespace
}  // namespace ambience_test

// Loading a match: the scene's hoop check and rim rigs, the numbers the load derives from the
// cheats, the set-up and the dice, and whole loads of the match disc into an engine world.
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "engine/app/log.hpp"
#include "kovo_assets/disc/big.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/match_load.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/input/cheats.hpp"
#include "kovo_matchdata/match/match.hpp"
#include "kovo_render/figures/shadow.hpp"
#include "kovo_sim/core/input.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/models/model_writer.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace setup_load_test {
namespace {

namespace court = kovo_assets::court;
namespace setup = kovo_game::setup;
using kovo_sim::ball::rim::Rig;

// ---- The hoop check -----------------------------------------------------------------------------

// A court whose placements are unrotated hoops with their rims at `centres`.
court::Court court_with_rims(const std::vector<std::array<float, 3>>& centres) {
  court::Court c;
  for (std::size_t i = 0; i < centres.size(); ++i) {
    court::Placement p;
    for (std::size_t a = 0; a < 3; ++a) p.translation[a] = centres[i][a] - setup::kRimOffset[a];
    c.placements.emplace("hoop" + std::to_string(i), p);
  }
  return c;
}

TEST(HoopCheck, MeasuresEachRimFromItsFixedHoop) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float dz;  // how far both rims stand off their fixed hoops, across the court
    bool passes;
  };
  for (const Case& c : std::vector<Case>{{"on the spot", 0.0f, true},
                                         {"0.49 off", 0.49f, true},
                                         {"0.5 off", 0.5f, false},
                                         {"a NaN distance", nan, false}}) {
    // Placed far end first in the map ("hoop0" is the -x end): the check sorts by x itself.
    const auto court = court_with_rims({{-36.75f, 11.91355f, c.dz}, {36.75f, 11.91355f, c.dz}});
    const auto centres = setup::rim_centres(court);
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_EQ(centres[0][0], 36.75f) << c.name;  // largest x first
    if (!std::isnan(c.dz)) {
      EXPECT_EQ(centres[0][2], c.dz) << c.name;
    }
    const auto checked = setup::check_hoops(court, "pier01");
    EXPECT_EQ(static_cast<bool>(checked), c.passes) << c.name;
    if (!c.passes) {
      EXPECT_EQ(checked.error(), "court pier01 places its hoops away from the original's rims") << c.name;
    }
  }
}

TEST(HoopCheck, WantsExactlyTwoPlacements) {
  for (const auto& centres : std::vector<std::vector<std::array<float, 3>>>{
           {},
           {{36.75f, 11.91355f, 0.0f}},
           {{36.75f, 11.91355f, 0.0f}, {-36.75f, 11.91355f, 0.0f}, {0, 0, 0}}}) {
    const auto checked = setup::check_hoops(court_with_rims(centres), "roof02");
    ASSERT_FALSE(checked) << centres.size();
    EXPECT_EQ(checked.error(), "court roof02 does not place two hoops");
  }
}

TEST(HoopCheck, TurnsTheRimOffsetWithThePlacement) {
  // The disc's own far hoop: turned half about y, so its rim sits 4.07 towards the centre.
  court::Court c;
  for (const auto& [name, placement] : court::hoop_placements("pier01"))
    c.placements.emplace(name, placement);
  const auto centres = setup::rim_centres(c);
  ASSERT_EQ(centres.size(), 2u);
  EXPECT_FLOAT_EQ(centres[0][0], 41.023125f - 4.07f);
  EXPECT_FLOAT_EQ(centres[1][0], -41.012074f + 4.07f);
  EXPECT_FLOAT_EQ(centres[0][1], 9.3691f + 2.45f);
  EXPECT_TRUE(setup::check_hoops(c, "pier01"));
}

// ---- Rim rigs -----------------------------------------------------------------------------------

court::Court court_with_rigs(std::vector<kovo_assets::qwml::Bone> near,
                             std::vector<kovo_assets::qwml::Bone> far) {
  court::Court c;
  if (!near.empty()) c.skeletons["pier01ds"] = kovo_assets::qwml::Skeleton{std::move(near)};
  if (!far.empty()) c.skeletons["pier01bs"] = kovo_assets::qwml::Skeleton{std::move(far)};
  return c;
}

// The rig of bones 1 to 4, their rest rotations as a rig keeps them (of unit length).
Rig rig_of(const std::vector<kovo_assets::qwml::Bone>& bones) {
  Rig rig;
  for (std::size_t i = 0; i < 4; ++i) {
    rig.rotations[i] = *kovo_sim::ball::rim::rest_rotation(bones[i + 1].rotation);
    rig.offsets[i] = bones[i + 1].translation;
  }
  return rig;
}

TEST(RimRigs, TakeBonesOneToFourOfAChainedSkeletonPerSide) {
  const auto near = kovo_testkit::sample_hoop_skeleton(false);
  const auto far = kovo_testkit::sample_hoop_skeleton(true);
  auto unchained = far;
  unchained[4].parent = 2;  // bone 4 hangs under bone 2
  auto short_rig = near;
  short_rig.resize(4);  // bones 0..3 only
  struct Case {
    const char* name;
    std::vector<kovo_assets::qwml::Bone> near, far;
    Rig want_near, want_far;
  };
  const Rig built_in = setup::built_in_rim_rig();
  for (const Case& c : std::vector<Case>{{"both chained", near, far, rig_of(near), rig_of(far)},
                                         {"far end unchained", near, unchained, rig_of(near), built_in},
                                         {"near end of four bones", short_rig, far, built_in, rig_of(far)},
                                         {"no skeletons", {}, {}, built_in, built_in}}) {
    const auto rigs = setup::rim_rigs({'d', 'b'}, court_with_rigs(c.near, c.far), "pier01");
    EXPECT_EQ(rigs[0], c.want_near) << c.name;
    EXPECT_EQ(rigs[1], c.want_far) << c.name;
  }
}

// The test kit's hoop skeletons turn by rotations longer than unit length (up to twice). The rig
// keeps each one's direction at unit length and the translations as stored; a skeleton whose
// rotations or translations hold no usable numbers gives its side the built-in rig.
TEST(RimRigs, ScaleLongRotationsToUnitLengthAndRefuseUnusableBones) {
  const auto far = kovo_testkit::sample_hoop_skeleton(true);
  const Rig taken = setup::rim_rigs({'d', 'b'}, court_with_rigs({}, far), "pier01")[1];
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& stored = far[i + 1].rotation;
    const double length = std::sqrt(double(stored[2]) * stored[2] + double(stored[3]) * stored[3]);
    ASSERT_GT(length, 1.01) << i;
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(taken.rotations[i][k], stored[k] / length, 1e-6) << i;
    EXPECT_EQ(taken.offsets[i], far[i + 1].translation) << i;
  }

  // Unit rotations, the console's own, are kept bit for bit.
  auto unit = far;
  for (std::size_t i = 1; i <= 4; ++i) unit[i].rotation = setup::built_in_rim_rig().rotations[i - 1];
  EXPECT_EQ(setup::rim_rigs({'d', 'b'}, court_with_rigs({}, unit), "pier01")[1].rotations,
            setup::built_in_rim_rig().rotations);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::size_t bone;
    kovo_base::vec::Quat rotation;
    kovo_base::vec::Vec3 translation;
  };
  for (const Case& c :
       std::vector<Case>{{"a zero rotation", 2, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
                         {"a NaN rotation", 4, {0.0f, 0.0f, nan, 1.0f}, {1.0f, 0.0f, 0.0f}},
                         {"a NaN translation", 1, {0.0f, 0.0f, 0.0f, 1.0f}, {nan, 0.0f, 0.0f}}}) {
    auto broken = far;
    broken[c.bone].rotation = c.rotation;
    broken[c.bone].translation = c.translation;
    const auto rigs = setup::rim_rigs(
        {'d', 'b'}, court_with_rigs(kovo_testkit::sample_hoop_skeleton(false), broken), "pier01");
    EXPECT_EQ(rigs[0], rig_of(kovo_testkit::sample_hoop_skeleton(false))) << c.name;
    EXPECT_EQ(rigs[1], setup::built_in_rim_rig()) << c.name;
  }
}

TEST(RimRigs, TheBuiltInRigHoldsTheConsolesRestValues) {
  const Rig r = setup::built_in_rim_rig();
  EXPECT_EQ(r.rotations[0], (kovo_base::vec::Quat{0.0f, 0.0f, 0.7059f, 0.7083f}));
  EXPECT_EQ(r.rotations[3], (kovo_base::vec::Quat{0.0f, 0.0f, -0.0476f, 0.9989f}));
  EXPECT_EQ(r.offsets[0], (kovo_base::vec::Vec3{-2.8864f, -9.5973f, 0.0f}));
  EXPECT_EQ(r.offsets[1], (kovo_base::vec::Vec3{9.488515f, 0.0f, 0.0f}));
  EXPECT_EQ(r.offsets[2], (kovo_base::vec::Vec3{2.7912f, 0.0f, 0.0f}));
  EXPECT_EQ(r.offsets[3], (kovo_base::vec::Vec3{8.241899f, 0.0f, 0.0f}));
}

// ---- The match's numbers ------------------------------------------------------------------------

TEST(LoadNumbers, BallLetterAndHeadScaleFromTheirCheatWords) {
  const std::string letters = "aefgkhmija";
  for (std::uint32_t n = 1; n <= 10; ++n) EXPECT_EQ(setup::ball_letter(n), letters[n - 1]) << n;
  for (const std::uint32_t n : {0u, 11u, 0xFFFFFFFFu}) EXPECT_EQ(setup::ball_letter(n), 'a') << n;
  EXPECT_EQ(setup::head_factor(2), 1.5f);
  EXPECT_EQ(setup::head_factor(1), 0.8f);
  EXPECT_EQ(setup::head_factor(0), 1.0f);
  EXPECT_EQ(setup::head_factor(3), 1.0f);
}

TEST(LoadNumbers, ShortsDrawsWrapInThirtyTwoBitsAndClearBit31) {
  std::uint32_t word = 0;
  EXPECT_EQ(setup::draw_shorts(word), 12345u);
  EXPECT_EQ(word, 12345u);
  word = 0xFFFFFFFFu;
  const std::uint32_t next = static_cast<std::uint32_t>(0xFFFFFFFFull * 1103515245ull + 12345ull);
  EXPECT_EQ(setup::draw_shorts(word), next & 0x7FFFFFFFu);
  EXPECT_EQ(word, next);
}

TEST(LoadNumbers, CeilingByThePlaceInTheCourtTable) {
  std::vector<kovo_assets::db::Court> courts(10);
  for (std::size_t i = 0; i < courts.size(); ++i) courts[i].archive = "COURT" + std::to_string(i);
  struct Case {
    const char* id;
    float ceiling;
  };
  for (const Case& c : std::vector<Case>{{"COURT6", 25.58f},
                                         {"court8", 33.77f},
                                         {"Court0", -1.0f},
                                         {"court7", -1.0f},
                                         {"nowhere", -1.0f}}) {
    EXPECT_EQ(setup::court_ceiling(courts, c.id), c.ceiling) << c.id;
  }
}

TEST(LoadNumbers, PersonFlagsBySeatsAndMode) {
  using kovo_game::controls::Person;
  const auto with = [](std::vector<std::size_t> sides, bool computer, bool online) {
    setup::MatchSetup s;
    for (auto side : sides) s.seats.push_back(Person{{}, side});
    s.computer_only = computer;
    s.online = online;
    return s;
  };
  EXPECT_EQ(setup::person_flags(with({}, false, false)), 0x0001);  // nobody seated: one person at home
  EXPECT_EQ(setup::person_flags(with({1}, false, false)), 0x0100);
  EXPECT_EQ(setup::person_flags(with({0, 1}, false, false)), 0x0101);
  EXPECT_EQ(setup::person_flags(with({0, 1}, true, false)), 0x0000);  // computer-only
  EXPECT_EQ(setup::person_flags(with({}, true, true)), 0x0101);       // online
}

TEST(LoadNumbers, CheatWordsForceTheRuleSwitchesAndMeters) {
  kovo_sim::rules::Rules base;
  base.setup_word = 0x00010000;  // the set-up asks for easy two-pointers
  struct Case {
    std::size_t word;
    std::uint32_t value;
    std::uint32_t setup_word;
    float meter1, meter7;
  };
  kovo_assets::db::Player record;
  record.ratings = {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
  const float mid = 50.0f / 99.0f;
  for (const Case& c :
       std::vector<Case>{{27, 1, 0x00010001, mid, mid},
                         {27, 2, 0x00010000, mid, mid},  // only 1 switches it
                         {30, 1, 0x00010100, mid, mid},
                         {19, 1, 0x01000000, 0.0f, mid},  // hard, even though the set-up said easy
                         {19, 2, 0x00010000, 1.0f, mid},
                         {16, 2, 0x00010000, mid, 1.0f},
                         {16, 1, 0x00010000, mid, mid}}) {
    setup::CheatWords words{};
    words[c.word] = c.value;
    EXPECT_EQ(setup::match_rules(base, words).setup_word, c.setup_word) << c.word << "=" << c.value;
    const auto meters = setup::match_meters(record, {}, words);
    EXPECT_EQ(meters[1], c.meter1) << c.word << "=" << c.value;
    EXPECT_EQ(meters[7], c.meter7) << c.word << "=" << c.value;
  }
}

TEST(LoadNumbers, GaitFromTheRostersSourceAndKitFromTheSixthMen) {
  kovo_assets::db::Player record;
  record.weightLb = 180;
  kovo_matchdata::setup::Ratings meters{};
  meters[6] = 0.5f;
  const auto own = setup::gait_of(record, 7, meters, std::nullopt);
  EXPECT_EQ(own, (kovo_sim::body::gait_select::GaitProfile{1, 7, 50}));
  const auto sourced =
      setup::gait_of(record, 7, meters, kovo_assets::roster_edits::GaitSource{12, 250, true});
  EXPECT_EQ(sourced, (kovo_sim::body::gait_select::GaitProfile{4, 12, 50}));
  const auto woman = setup::gait_of(record, 7, meters, kovo_assets::roster_edits::GaitSource{12, 150, true});
  EXPECT_EQ(woman.category, 2u);

  const std::vector<kovo_sim::career::story::SixthMan> sixth{{40, 9}, {12, 7}, {13, 7}};
  EXPECT_EQ(setup::kit_team(5, record, 7, sixth),
            std::optional<std::size_t>(12));  // the first pair naming him
  EXPECT_EQ(setup::kit_team(5, record, 8, sixth), std::nullopt);
  EXPECT_EQ(setup::kit_team(30, record, 7, sixth), std::nullopt);  // a team of 29 or more
  record.clothing = static_cast<std::int16_t>(0x4000 | 80);        // clothing 80 in the low 14 bits
  EXPECT_EQ(setup::kit_team(30, record, 7, sixth), std::optional<std::size_t>(12));
}

// ---- Whole loads --------------------------------------------------------------------------------

// The match disc with one more stock player (record 7, on team 0), so that six players with
// figures can play: Okonkwo (record 1) has no body model.
struct LoadDisc {
  kovo_testkit::SamplePrimaryDisc sample = [] {
    auto s = kovo_testkit::MatchDisc::make();
    s.add_stock_player("Ana", "Pell", 0);
    return s;
  }();
  std::shared_ptr<const kovo_matchdata::disc::Disc> data = [this] {
    auto iso = sample.open();
    auto d = kovo_matchdata::disc::Disc::read(iso);
    if (!d) throw std::runtime_error(d.error().to_string());
    return std::make_shared<const kovo_matchdata::disc::Disc>(std::move(*d));
  }();
};

const LoadDisc& load_disc() {
  static const LoadDisc disc;
  return disc;
}

// An engine world with the disc and the set-up of a match of three stock players a side.
struct Fixture {
  engine::World world;
  explicit Fixture(kovo_assets::iso::Iso iso = load_disc().sample.open()) {
    auto disc = setup::Disc::read(std::move(iso));
    if (!disc) throw std::runtime_error(disc.error().to_string());
    auto s = setup::MatchSetup::make(disc->teams, 0, 2, "pier01");
    s.players = {{{0, 2, 7}, {4, 5, 6}}};
    world.insert_resource(std::move(*disc));
    world.insert_resource(std::move(s));
  }
  setup::MatchSetup& match_setup() { return world.resource<setup::MatchSetup>(); }
  kovo_base::Result<void> load(const kovo_matchdata::disc::Disc* data = load_disc().data.get()) {
    return setup::load_match(world, setup::ClipData{data, nullptr, nullptr});
  }
  const kovo_sim::World& sim() { return world.resource<kovo_game::game::Sim>().world; }
};

// Whether any of the resources a load inserts is there.
bool any_match_resource(const engine::World& w) {
  return w.has_resource<kovo_game::game::Sim>() || w.has_resource<kovo_game::game::Stats>() ||
         w.has_resource<setup::MatchCheats>() || w.has_resource<setup::TeamNames>() ||
         w.has_resource<setup::PlayerNames>() || w.has_resource<kovo_game::clip::PlayerMoves>() ||
         w.has_resource<setup::HandJoint>() || w.has_resource<kovo_game::controls::Control>() ||
         w.has_resource<kovo_render::shadow::ShadowStyle>() || w.has_resource<setup::Scene>();
}

TEST(LoadMatch, LoadsTheMatchDiscsPlayersCourtAndWorld) {
  Fixture f;
  const auto loaded = f.load();
  ASSERT_TRUE(loaded) << loaded.error();
  const auto& w = f.sim();
  ASSERT_EQ(w.players.size(), 6u);
  EXPECT_EQ(w.toss.state, 1);  // six players: the opening toss waits
  EXPECT_TRUE(w.poses && w.steps);
  const auto& sim = f.world.resource<kovo_game::game::Sim>();
  EXPECT_EQ(sim.inputs.size(), 6u);
  EXPECT_EQ(sim.pass_styles, std::vector<std::uint8_t>(6, 0));
  EXPECT_TRUE(sim.play_line.empty());
  EXPECT_EQ(f.world.resource<kovo_game::game::Stats>().points.size(), 6u);
  const auto& names = f.world.resource<setup::PlayerNames>().names;
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[0], "Dario Vents");
  EXPECT_EQ(names[2], "Ana Pell");
  EXPECT_EQ(names[3], "Ines Barros");
  const auto& moves = f.world.resource<kovo_game::clip::PlayerMoves>().players;
  ASSERT_EQ(moves.size(), 6u);
  EXPECT_EQ(moves[5].record, 6u);
  EXPECT_TRUE(moves[5].moves.tricks.empty());
  EXPECT_EQ(f.world.resource<setup::HandJoint>().index, 19u);  // the player skeleton's RHand
  EXPECT_FALSE(f.world.has_resource<setup::MouthJoint>());     // it has no jaw
  const auto& scene = f.world.resource<setup::Scene>();
  EXPECT_EQ(scene.court.id, "PIER01");
  EXPECT_EQ(scene.players.size(), 6u);
  EXPECT_EQ(scene.court_fx, kovo_assets::courtfx::CourtFx{});  // no effects file: the fallback
  EXPECT_EQ(scene.court_fx.sun_direction, (std::array<float, 3>{0.0f, -20.0f, -12.0f}));
  EXPECT_FALSE(scene.crowd);
  // The world's rims move with the court's own rigs, and the plain ball has no ceiling.
  EXPECT_EQ(w.rim_rigs[0], rig_of(kovo_testkit::sample_hoop_skeleton(false)));
  EXPECT_EQ(w.rim_rigs[1], rig_of(kovo_testkit::sample_hoop_skeleton(true)));
  EXPECT_EQ(w.ball.radius, 0.46875f);
  EXPECT_EQ(w.ball.ceiling, -1.0f);
  // Nobody is seated: one person plays at home against the computer.
  EXPECT_EQ(w.teams[0].own, 1);
  EXPECT_EQ(w.teams[1].own, 0);
  const auto& control = f.world.resource<kovo_game::controls::Control>();
  ASSERT_EQ(control.seats.size(), 1u);
  EXPECT_EQ(control.seats[0].player, 0u);
  // The staged scale of each player is his figure's.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(w.staged_config->scales[i], scene.players[i].scale) << i;
}

TEST(LoadMatch, SaysHowManyStepProgramsPlayTheDiscsScriptsAndWhyTheOthersDoNot) {
  namespace log = engine::log;
  std::ostringstream out;
  log::reset_levels();
  log::set_level("setup", log::Level::Debug);
  log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(out));
  Fixture f;
  const auto loaded = f.load();
  log::set_sink(nullptr);
  log::reset_levels();
  ASSERT_TRUE(loaded) << loaded.error();
  const auto& disc = *load_disc().data;
  const std::string text = out.str();
  EXPECT_NE(text.find("INFO setup: " + disc.steps_summary() + "\n"), std::string::npos) << text;
  EXPECT_NE(disc.steps_summary().find(" authored (572 rows)"), std::string::npos);
  for (const std::string& line : disc.steps_fallback_lines())
    EXPECT_NE(text.find("DEBUG setup: " + line + "\n"), std::string::npos) << line;
}

// A computer-only match of the match disc (Gulls' records 0, 2 and 7 against the Owls' 4, 5 and
// 6 on PIER01 with the court's own hoop skeletons and no dice but the set-up's seed), stepped
// with every seat left to the computer. Its dunkers hang on the rims; a rim rig taken with the
// skeleton's long rotations once carried a hanging dunker's hands yards off the rim, and with them
// his body 146 ft below the floor, which stopped the match (seed 23 at tick 530).
TEST(LoadMatch, DunkersHangingOnTheCourtsOwnRimsStayOverTheFloor) {
  for (const std::uint32_t seed : {23u, 6u}) {
    Fixture f;
    f.match_setup().seed = seed;
    f.match_setup().computer_only = true;
    ASSERT_TRUE(f.load());
    kovo_sim::World w = f.sim();
    std::vector<kovo_sim::input::Input> inputs(6);
    for (auto& in : inputs) in.buttons = kovo_sim::input::button::kComputer;
    std::size_t hanging = 0;
    try {
      while (w.tick < 2500) {
        w.step(inputs);
        for (std::size_t i = 0; i < w.players.size(); ++i) {
          const auto& p = w.players[i];
          // The highest leap of the match disc's moves tops out under 20 ft.
          ASSERT_TRUE(p.height >= 0.0f && p.height < 30.0f) << seed << " tick " << w.tick << " player " << i;
          if (p.flight_mark == 1) ++hanging;
        }
      }
    } catch (const kovo_base::Panic& e) {
      FAIL() << seed << " tick " << w.tick << ": " << e.what();
    }
    EXPECT_GT(hanging, 0u) << seed << ": nobody hung on a rim";
  }
}

TEST(LoadMatch, WithoutDiceEveryShortsPickIsZeroAndTwoLoadsGiveTheSameWorld) {
  Fixture a, b;
  ASSERT_TRUE(a.load());
  ASSERT_TRUE(b.load());
  EXPECT_EQ(kovo_sim::diff(a.sim(), b.sim()), std::nullopt);
  EXPECT_EQ(a.sim().checksum(), b.sim().checksum());
  // The dice inserted are those of the set-up's seed, and their generator is the world's.
  const auto& dice = a.world.resource<kovo_game::session::Session>();
  EXPECT_EQ(dice.seed, 2002u);
  EXPECT_FALSE(dice.start);
  EXPECT_EQ(dice.rng, kovo_sim::rng::Rng(2002));
}

TEST(LoadMatch, WithDiceEachLoadDrawsSixShortsPicks) {
  Fixture f;
  f.world.insert_resource(kovo_game::session::Session::fixed(77));
  ASSERT_TRUE(f.load());
  std::uint32_t word = 77;
  for (int i = 0; i < 6; ++i) (void)setup::draw_shorts(word);
  EXPECT_EQ(f.world.resource<kovo_game::session::Session>().seed, word);
  const auto first = f.sim().checksum();
  ASSERT_TRUE(f.load());
  for (int i = 0; i < 6; ++i) (void)setup::draw_shorts(word);
  EXPECT_EQ(f.world.resource<kovo_game::session::Session>().seed, word);
  // The picks dress the figures only: the world, on the dice's unchanged generator, is the same.
  EXPECT_EQ(f.sim().checksum(), first);
}

// The world keeps the two teams' table indexes and each record's hand; a lesson's match takes no
// opening toss, since the lesson stages the world itself once it has loaded.
TEST(LoadMatch, TheWorldKeepsTheTeamsAndHandsAndALessonsMatchTakesNoToss) {
  Fixture f;
  f.world.resource<setup::Disc>().players[2].leftHanded = true;
  ASSERT_TRUE(f.load());
  const auto& w = f.sim();
  EXPECT_EQ(w.team_numbers, (std::array<std::uint16_t, 2>{0, 2}));
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(w.players[i].left_handed, i == 1) << i;
  EXPECT_EQ(w.toss.state, 1);

  Fixture lesson;
  lesson.world.insert_resource(kovo_game::story::Running{kovo_game::story::Lesson{3}});
  ASSERT_TRUE(lesson.load());
  EXPECT_EQ(lesson.sim().toss.state, 0);
}

TEST(LoadMatch, CheatWordsReachTheWorldAndTheFigures) {
  Fixture plain;
  ASSERT_TRUE(plain.load());
  Fixture f;
  kovo_game::cheats::Settings cheats;
  cheats.words[0] = 1;   // women's ball
  cheats.words[12] = 1;  // kids
  cheats.words[13] = 2;  // big heads
  cheats.words[16] = 2;  // all quicks
  cheats.words[19] = 1;  // hard two-pointers
  cheats.words[27] = 1;  // unlimited turbo
  cheats.words[30] = 1;  // no counters
  f.world.insert_resource(cheats);
  ASSERT_TRUE(f.load());
  const auto& w = f.sim();
  EXPECT_EQ(w.ball.radius, 0.45f);
  EXPECT_EQ(w.rules.setup_word, 0x01000101u);
  EXPECT_EQ(f.world.resource<setup::MatchCheats>().words, cheats.words);
  const auto& scene = f.world.resource<setup::Scene>();
  const auto& plain_scene = plain.world.resource<setup::Scene>();
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(w.players[i].ratings[7], 1.0f) << i;
    EXPECT_EQ(w.players[i].ratings[1], 0.0f) << i;
    EXPECT_EQ(scene.players[i].scale, plain_scene.players[i].scale * 0.5f) << i;
    const auto& body = w.players[i].body_scales;
    const auto& plain_body = plain.sim().players[i].body_scales;
    ASSERT_EQ(body.has_value(), plain_body.has_value()) << i;
    if (body) {
      EXPECT_EQ((*body)[0], (*plain_body)[0] * 0.5f) << i;
      EXPECT_EQ((*body)[2], (*plain_body)[2] * 1.5f) << i;
    }
  }
}

TEST(LoadMatch, PersonFlagsOfTheSetUp) {
  using kovo_game::controls::Person;
  struct Case {
    const char* name;
    std::vector<Person> seats;
    bool computer_only;
    std::array<std::uint8_t, 2> own;
  };
  for (const Case& c : std::vector<Case>{{"seated away", {Person{{}, 1}}, false, {0, 1}},
                                         {"both seated", {Person{{}, 0}, Person{{}, 1}}, false, {1, 1}},
                                         {"computer only", {Person{{}, 0}}, true, {0, 0}}}) {
    Fixture f;
    f.match_setup().seats = c.seats;
    f.match_setup().computer_only = c.computer_only;
    ASSERT_TRUE(f.load()) << c.name;
    EXPECT_EQ(f.sim().teams[0].own, c.own[0]) << c.name;
    EXPECT_EQ(f.sim().teams[1].own, c.own[1]) << c.name;
  }
}

TEST(LoadMatch, FullMetersFillOnlyTheHomeMeterAndResetTheStatistics) {
  Fixture f;
  f.world.insert_resource(setup::FullMeters{1});
  ASSERT_TRUE(f.load());
  const auto& w = f.sim();
  EXPECT_EQ(w.teams[0].meter, 50000u);
  EXPECT_EQ(w.teams[0].level, 1);
  EXPECT_EQ(w.teams[1].meter, 0u);
  EXPECT_EQ(w.stats, kovo_sim::rules::stats::Stats(6));
}

TEST(LoadMatch, TheStoryWritesItsReputationAndNicknameIntoTheCrewLeadersRecord) {
  Fixture f;
  kovo_game::story::Save save;
  save.story.crew = {3};  // the create-a-player record
  save.story.reputation = 42;
  f.world.insert_resource(std::move(save));
  ASSERT_TRUE(f.load());
  const auto& leader = f.world.resource<setup::Disc>().players[3];
  ASSERT_GT(leader.cells.size(), 15u);
  EXPECT_EQ(leader.cells[15], 42);
  EXPECT_EQ(leader.cells[6], -1);  // no nickname given
}

TEST(LoadMatch, EachFailureHasItsTextAndInsertsNothing) {
  auto skeleton_without_hand = [] {
    auto s = load_disc().sample;
    s.skeleton[19].name = "RPalm";
    s.player_archive = kovo_testkit::sample_player_archive(16, s.skeleton);
    return s;
  }();
  auto no_steps = std::make_shared<kovo_matchdata::disc::Disc>(*load_disc().data);
  auto data = std::make_shared<kovo_sim::disc::Data>(*no_steps->data);
  data->steps = nullptr;
  no_steps->data = data;

  struct Case {
    const char* name;
    std::function<void(Fixture&)> change;
    const kovo_matchdata::disc::Disc* data;
    std::string error;
    const kovo_testkit::SamplePrimaryDisc* sample = &load_disc().sample;
  };
  const std::vector<Case> cases{
      {"an away player index equal to the player count",
       [](Fixture& f) { f.match_setup().players[1][2] = f.world.resource<setup::Disc>().players.size(); },
       load_disc().data.get(), "The match references a team or player outside this disc's database."},
      {"a home team past the table", [](Fixture& f) { f.match_setup().teams[0] = 3; }, load_disc().data.get(),
       "The match references a team or player outside this disc's database."},
      {"a court without an archive", [](Fixture& f) { f.match_setup().court = "roof02"; },
       load_disc().data.get(), "not found: court ROOF02 (/XF/ROOF02.VIV)"},
      {"a ball letter the disc lacks",
       [](Fixture& f) {
         kovo_game::cheats::Settings cheats;
         cheats.words[4] = 2;
         f.world.insert_resource(cheats);
       },
       load_disc().data.get(), "not found: bale.o"},
      {"a player without a body model", [](Fixture& f) { f.match_setup().players[0][1] = 1; },
       load_disc().data.get(), ""},
      {"a skeleton without RHand", [](Fixture&) {}, load_disc().data.get(), "player skeleton has no RHand",
       &skeleton_without_hand},
      {"no clip tables", [](Fixture&) {}, nullptr, "The disc's animations are not loaded."},
      {"disc data that does not fit", [](Fixture&) {}, no_steps.get(), "the disc's data has no step tables"},
  };
  for (const Case& c : cases) {
    Fixture f(c.sample->open());
    c.change(f);
    const auto loaded = f.load(c.data);
    ASSERT_FALSE(loaded) << c.name;
    if (!c.error.empty()) {
      EXPECT_EQ(loaded.error().to_string(), c.error) << c.name;
    }
    EXPECT_FALSE(any_match_resource(f.world)) << c.name;
  }
}

TEST(LoadMatch, MissingTrickSlotsFailBeforeTheDiscIsRead) {
  Fixture f;
  int asked = 0;
  const auto loaded =
      setup::load_match(f.world, setup::ClipData{load_disc().data.get(),
                                                 [&](const kovo_game::clip::PlayerMoves&, const setup::Disc&,
                                                     std::size_t i) -> std::optional<setup::TrickSlots> {
                                                   ++asked;
                                                   if (i == 4) return std::nullopt;
                                                   return setup::TrickSlots{};
                                                 },
                                                 nullptr});
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "The player's native trick slots do not match this disc.");
  EXPECT_EQ(asked, 5);
  EXPECT_FALSE(f.world.has_resource<kovo_game::session::Session>());  // stopped before the dice
}

TEST(LoadMatch, TrickSlotsAndDunkMasksReachTheWorldPlayers) {
  Fixture f;
  const auto loaded = setup::load_match(
      f.world,
      setup::ClipData{load_disc().data.get(),
                      [](const kovo_game::clip::PlayerMoves&, const setup::Disc&, std::size_t i) {
                        setup::TrickSlots slots{};
                        for (std::uint8_t k = 0; k < slots.size(); ++k) {
                          slots[k] = {k, 0, kovo_sim::body::player::NativeTricks::kLevels[k], std::nullopt};
                        }
                        slots[0].script = static_cast<std::uint16_t>(i);
                        return std::optional<setup::TrickSlots>(slots);
                      },
                      [](const kovo_game::clip::PlayerMoves&, const setup::Disc&, std::size_t i) {
                        return std::optional<std::uint16_t>(static_cast<std::uint16_t>(1u << i));
                      }});
  ASSERT_TRUE(loaded) << loaded.error();
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& p = f.sim().players[i];
    ASSERT_TRUE(p.native_tricks) << i;
    EXPECT_EQ((*p.native_tricks)[0].script, i);
    EXPECT_EQ(p.native_dunks, std::optional<std::uint16_t>(static_cast<std::uint16_t>(1u << i)));
  }
}

// A failed load keeps the ball it swapped in and the dice it made, and leaves the last match's
// resources in place.
TEST(LoadMatch, AFailedLoadKeepsTheBallTheDiceAndThePreviousMatch) {
  Fixture f;
  ASSERT_TRUE(f.load());
  const auto before = f.sim().checksum();
  f.world.resource<setup::Disc>().ball.second.clear();  // a ball without its pictures
  f.world.remove_resource<kovo_game::session::Session>();
  ASSERT_FALSE(f.load(nullptr));
  EXPECT_FALSE(f.world.resource<setup::Disc>().ball.second.empty());  // the match's ball was swapped in
  EXPECT_TRUE(f.world.has_resource<kovo_game::session::Session>());
  EXPECT_EQ(f.sim().checksum(), before);
}

// The match disc's court has no crowd files, and its player archive not the referee's entries.
TEST(LoadMatch, NoCrowdIsSilentAndADamagedCrowdOrAMissingRefereeWarns) {
  std::ostringstream log;
  engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
  Fixture quiet;
  const auto loaded = quiet.load();
  const std::string quiet_log = log.str();
  log.str("");

  // A seat table for the court and a crowd archive whose main model is damaged.
  auto image = load_disc().sample.builder();
  auto shared = kovo_assets::big::Big::parse(load_disc().sample.shared_archive).value();
  kovo_testkit::BigWriter rebuilt;
  for (const auto& entry : shared.entries()) {
    const auto bytes = shared.bytes(entry);
    rebuilt.add(entry.name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  const std::string seats = "0\n";
  rebuilt.add("pier01w.bin", std::vector<std::uint8_t>(seats.begin(), seats.end()));
  image.add_file("/XF/XF000003", rebuilt.build());
  image.add_file("/XF/PIER01C.VIV",
                 kovo_testkit::BigWriter().add("pier01B.E3B", std::vector<std::uint8_t>{1, 2, 3}).build());
  Fixture damaged(
      kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(image.build().bytes)).value());
  const auto damaged_loaded = damaged.load();
  engine::log::set_sink(nullptr);

  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_FALSE(quiet.world.resource<setup::Scene>().crowd);
  EXPECT_FALSE(quiet.world.resource<setup::Scene>().referee);
  EXPECT_EQ(quiet_log.find("crowd:"), std::string::npos) << quiet_log;
  EXPECT_NE(quiet_log.find("referee: "), std::string::npos) << quiet_log;
  ASSERT_TRUE(damaged_loaded) << damaged_loaded.error();
  EXPECT_FALSE(damaged.world.resource<setup::Scene>().crowd);
  EXPECT_NE(log.str().find("crowd: unexpected data: "), std::string::npos) << log.str();
}

}  // namespace
}  // namespace setup_load_test

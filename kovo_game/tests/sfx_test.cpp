// The match's and the front end's sound effects on the game side: the effects resource and its
// plugin, sound positions, the match's events turned into sound events and the floor contacts.
#include "kovo_game/sound/sfx.hpp"

#include <algorithm>
#include <bit>
#include <map>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/platform/audio.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_audio/aems/event_map.hpp"
#include "kovo_audio/aems/program.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/sound/floor_contacts.hpp"
#include "kovo_game/sound/match_events.hpp"
#include "kovo_game/sound/sfx_plugin.hpp"
#include "kovo_game/tests/sound_disc.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/media/sound_writer.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace sfx_test {
namespace {

using kovo_game::sfx::Effects;
using kovo_testkit::AbkFile;
using kovo_testkit::AemMap;
using Args = std::vector<std::int32_t>;
using Fired = std::vector<Args>;
namespace ev = kovo_sim::event;

// The test kit's match sounds: the loop events (32 to 35) own modules of program 1, every other
// event of 0..81 is known and does nothing.
AbkFile loop_program() { return kovo_testkit::match_loop_program(); }
AemMap loop_map(std::size_t globals = 7) { return kovo_testkit::match_event_map(globals); }

Effects make_effects(const AemMap& map = loop_map(),
                     const std::vector<AbkFile>& programs = {loop_program()}) {
  auto parsed = kovo_audio::aems::EventMap::parse(kovo_testkit::aem_map(map));
  EXPECT_TRUE(parsed) << parsed.error();
  Effects fx{kovo_audio::aems::Engine(parsed ? std::move(*parsed) : kovo_audio::aems::EventMap{}, 7)};
  for (const AbkFile& f : programs) {
    auto p = kovo_audio::aems::Program::parse(kovo_testkit::abk_file(f));
    EXPECT_TRUE(p) << p.error();
    fx.engine.load(p ? std::move(*p) : kovo_audio::aems::Program{});
  }
  return fx;
}

// ---- Volumes, steps and loops -------------------------------------------------------------------

TEST(Effects, VolumeStepsBecomeTheGlobalParameters) {
  Effects fx = make_effects();
  fx.bases.assign(kovo_game::sfx::kMatchBases.begin(), kovo_game::sfx::kMatchBases.end());
  fx.set_volumes(10, 10);
  EXPECT_EQ(fx.engine.globals(), (Args{17694, 13106, 28834, 29490, 28507, 28179, 19660}));
  // The speech step alone changes global 2: g(5) = 0.25 -> 8191, 88 x 8191 / 100 = 7208.
  fx.set_volumes(10, 5);
  EXPECT_EQ(fx.engine.globals(), (Args{17694, 13106, 7208, 29490, 28507, 28179, 19660}));
  EXPECT_EQ(fx.effects_step, 10);
  // A step above 10 plays as 10; step 0 is silence.
  fx.set_volumes(12, 0);
  EXPECT_EQ(fx.engine.globals(), (Args{17694, 13106, 0, 29490, 28507, 28179, 19660}));

  Effects menu = make_effects(loop_map(2));
  menu.bases.assign(kovo_game::sfx::kMenuBases.begin(), kovo_game::sfx::kMenuBases.end());
  menu.set_volumes(7, 3);
  // g(7) = 0.49 -> 16055; 69 x 16055 / 100 = 11077.
  EXPECT_EQ(menu.engine.globals(), (Args{0, 11077}));
}

TEST(Effects, RunStepsWholeTenMillisecondsAndCarriesTheRest) {
  Effects fx = make_effects();
  fx.fresh = true;
  fx.run(25.0);
  EXPECT_DOUBLE_EQ(fx.backlog, 5.0);
  EXPECT_FALSE(fx.fresh);
  fx.run(4.0);
  EXPECT_DOUBLE_EQ(fx.backlog, 9.0);
  // A stall: the backlog holds at most 100 ms, so ten steps run and the rest is dropped.
  fx.run(250.0);
  EXPECT_DOUBLE_EQ(fx.backlog, 0.0);
  EXPECT_DOUBLE_EQ(fx.elapsed, 279.0);
}

TEST(Effects, ALoopThatIsStartedAgainSteersItsOldInstancesFirst) {
  Effects fx = make_effects();
  const Args crowd{32};
  fx.start_loop(crowd);
  EXPECT_EQ(fx.loops, (std::map<std::int32_t, std::uint32_t>{{32, 0}}));
  fx.start_loop(crowd);
  EXPECT_EQ(fx.loops, (std::map<std::int32_t, std::uint32_t>{{32, 1}}));
  const auto& instances = fx.engine.slots()[0]->instances[0];
  ASSERT_EQ(instances.size(), 2u);
  EXPECT_EQ(instances[0].cells[1].out[0], 1);  // the first fire's instance was steered
  EXPECT_EQ(instances[1].cells[1].out[0], 0);
  fx.stop_loop(32);
  EXPECT_TRUE(fx.loops.empty());
  EXPECT_EQ(instances[1].cells[1].out[0], 1);
  // An event whose fire starts nothing leaves no entry.
  const Args quiet{40};
  fx.start_loop(quiet);
  EXPECT_TRUE(fx.loops.empty());
}

// ---- The mixer link -----------------------------------------------------------------------------

// VAG predictor 0 at shift 12 makes every code its own sample.
std::vector<std::uint8_t> literal_vag(std::initializer_list<std::int8_t> codes) {
  std::array<std::int8_t, 28> c{};
  std::copy(codes.begin(), codes.end(), c.begin());
  return kovo_testkit::vag_frame(0, 12, 0, c);
}

TEST(Link, DecodesABankSoundOnceAndCountsVoiceIdsPastZero) {
  kovo_testkit::BankSound sound;
  sound.tags = {{0x85, 4800}, {0x84, 48000}};
  sound.channels.push_back(literal_vag({1, 2, 3}));
  const std::vector<std::optional<kovo_testkit::BankSound>> slots{sound};
  auto bank = kovo_audio::bank::Bank::parse(kovo_testkit::bnkl_bank(slots));
  ASSERT_TRUE(bank) << bank.error();
  std::vector<std::optional<kovo_game::sfx::BankAudio>> banks(2);
  banks[1] = kovo_game::sfx::BankAudio{std::move(*bank), {}, nullptr};
  kovo_game::sfx::LockedBus bus;
  kovo_game::sfx::VoiceTable table;
  std::uint32_t next = 0xFFFFFFFE;
  kovo_game::sfx::Link link(banks, bus, table, next);
  const kovo_game::sfx::VoiceParams p{4096, 32767, 0, 0, 0, 32767};

  EXPECT_FALSE(link.start(0, 0, p).started);        // an empty slot
  EXPECT_FALSE(link.start(2, 0, p).started);        // no such slot
  EXPECT_FALSE(link.start(1, 0x10000, p).started);  // no sound 1
  EXPECT_FALSE(link.start(1, 1, p).started);        // no stream file
  const auto a = link.start(1, 0, p);
  const auto b = link.start(1, 0, p);
  EXPECT_EQ(a.voice, 0xFFFFFFFFu);
  EXPECT_EQ(b.voice, 1u);  // 0 is never used
  ASSERT_EQ(banks[1]->clips.size(), 1u);
  const auto& clip = banks[1]->clips.at(0);
  EXPECT_EQ(clip.samples->size(), 4800u);
  EXPECT_FLOAT_EQ((*clip.samples)[2], 3.0f / 32768.0f);
  // 4800 frames at 48000 Hz: 100 ms.
  EXPECT_EQ(link.status(1)->remaining_ms, 100u);
  ASSERT_EQ(bus.bus.cmds.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<kovo_game::sfx::cmd::Start>(bus.bus.cmds[0]));

  // The refresh: elapsed from the mixer, the remainder from the length; ended voices leave.
  bus.bus.status = {{0xFFFFFFFF, 30}, {1, 150}, {9, 1}};
  bus.bus.ended = {0xFFFFFFFF};
  kovo_game::sfx::refresh(bus.bus, table);
  EXPECT_FALSE(link.status(0xFFFFFFFF));
  EXPECT_EQ(link.status(1)->elapsed_ms, 150u);
  EXPECT_EQ(link.status(1)->remaining_ms, 0u);
  EXPECT_TRUE(bus.bus.ended.empty());
  link.stop(1);
  EXPECT_FALSE(link.status(1));
  EXPECT_TRUE(std::holds_alternative<kovo_game::sfx::cmd::Stop>(bus.bus.cmds.back()));
}

// ---- Building a resource from the disc ----------------------------------------------------------

kovo_assets::iso::Iso iso_of(const kovo_testkit::IsoBuilder& b) {
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  EXPECT_TRUE(iso) << iso.error();
  return std::move(*iso);
}

TEST(Effects, BanksTakeSlotsInLoadOrderAndAFailingBankIsSkipped) {
  kovo_testkit::IsoBuilder b;
  b.add_file("/SFX/MAP.AEM", kovo_testkit::aem_map(loop_map()));
  for (std::uint16_t id : {1, 2, 3}) {
    AbkFile f;
    f.program = id;
    b.add_file("/SFX/B" + std::to_string(id) + ".ABK", kovo_testkit::abk_file(f));
  }
  b.add_file("/SFX/BAD.ABK", std::vector<std::uint8_t>{'X', 'Y', 0, 0});
  b.add_file("/SFX/B3.AST", kovo_testkit::schl_stream(22050, 1, 2, 1));
  auto iso = iso_of(b);
  const std::vector<kovo_game::sfx::BankFiles> banks{{"/SFX/B1.ABK", std::nullopt},
                                                     {"/SFX/MISSING.ABK", std::nullopt},
                                                     {"/SFX/BAD.ABK", std::nullopt},
                                                     {"/SFX/B2.ABK", std::string("/SFX/NONE.AST")},
                                                     {"/SFX/B3.ABK", std::string("/SFX/B3.AST")}};
  auto made = Effects::with_banks(iso, "/SFX/MAP.AEM", banks, 6, 10, 10, kovo_game::sfx::kMatchBases);
  ASSERT_TRUE(made);
  const Effects& fx = made->first;
  ASSERT_EQ(fx.banks.size(), 3u);
  const auto& slots = fx.engine.slots();
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[0]->program.id, 1);
  EXPECT_EQ(slots[1]->program.id, 2);  // the skipped banks shift the later ones
  EXPECT_EQ(slots[2]->program.id, 3);
  EXPECT_FALSE(fx.banks[1]->stream);  // a missing stream keeps the bank and its sounds
  ASSERT_TRUE(fx.banks[2]->stream);
  EXPECT_EQ(fx.dice, 7u);
  EXPECT_EQ(made->second, fx.bus);
  EXPECT_EQ(fx.engine.globals()[0], 17694);

  // Without a usable event map there is no resource.
  EXPECT_FALSE(Effects::with_banks(iso, "/SFX/NONE.AEM", banks, 6, 10, 10, kovo_game::sfx::kMatchBases));
  EXPECT_FALSE(Effects::with_banks(iso, "/SFX/BAD.ABK", banks, 6, 10, 10, kovo_game::sfx::kMatchBases));
}

TEST(Effects, TheCourtChoosesItsBanks) {
  using kovo_game::sfx::court_sounds;
  const auto fallback = court_sounds(std::nullopt);
  EXPECT_EQ(fallback.bank, "/SFX/SFX_REC_.ABK");
  EXPECT_EQ(fallback.crowd, "/SFX/CRD_VOKR.ABK");
  EXPECT_EQ(fallback.crowd_stream, "/SFX/CRD_VOKR.AST");
  const auto first = court_sounds(0);
  EXPECT_EQ(first.bank, "/SFX/SFX_REC_.ABK");
  EXPECT_EQ(first.crowd, "/SFX/CRD_RECK.ABK");
  EXPECT_EQ(court_sounds(8).crowd_stream, "/SFX/CRD_IND.AST");
  EXPECT_EQ(court_sounds(3).bank, "/SFX/SFX_SOUL.ABK");
  for (const std::size_t open : {1u, 9u, 10u, 14u}) EXPECT_EQ(court_sounds(open).crowd, "/SFX/CRD_VOKR.ABK");

  const auto banks = kovo_game::sfx::match_banks(court_sounds(3));
  ASSERT_EQ(banks.size(), 9u);
  EXPECT_EQ(banks[0].bank, "/SFX/SFX_COUR.ABK");
  EXPECT_EQ(banks[5].bank, "/SFX/SFX_TRAN.ABK");
  EXPECT_EQ(banks[6].bank, "/SFX/SFX_SOUL.ABK");
  EXPECT_FALSE(banks[6].stream);
  EXPECT_EQ(banks[7].stream, "/SFX/CRD_SOUL.AST");
  EXPECT_EQ(banks[8].bank, "/SPEECH/SPCH_PLY.ABK");
  EXPECT_EQ(banks[8].stream, "/SPEECH/SPCH_PLY.AST");
}

TEST(Effects, PlayerRecordsGiveBuildsVoicesAndSignatures) {
  std::vector<kovo_assets::db::Player> table(4);
  table[0].weightLb = 201;
  table[1].weightLb = 200;
  table[1].id = 145;
  table[2].female = true;
  table[2].weightLb = 250;
  table[3].id = 151;
  const std::array<std::array<std::size_t, 3>, 2> players{{{0, 1, 2}, {3, 99, 0}}};
  const auto s = kovo_game::sfx::player_sounds(table, players);
  EXPECT_EQ(s.builds, (std::vector<std::int32_t>{1, 0, 2, 0, 0, 1}));
  EXPECT_EQ(s.signatures, (std::vector<std::uint8_t>{0, 0x10, 0, 0x08, 0, 0}));
  // Records without fields speak in the last class's voices, each player taking the next free one.
  EXPECT_EQ(s.voices, (std::vector<std::optional<std::uint16_t>>{10, 11, 12, 5, std::nullopt, 6}));
}

// ---- Sound positions ----------------------------------------------------------------------------

TEST(Place, PanAndDistanceAsTheSidelineCameraSeesThem) {
  struct Case {
    std::array<float, 3> point;
    std::int32_t pan, dist;
  };
  const glm::mat4 camera{1.0f};
  for (const Case c : {Case{{0, 0, -10}, 0, 24}, Case{{-20, 0, 0}, 16383, 1000},
                       Case{{20, 0, 0}, 49151, 1000}, Case{{0, 0, 10}, 32767, 24}}) {
    EXPECT_EQ(kovo_game::sfx::place(camera, c.point), (std::pair{c.pan, c.dist}))
        << c.point[0] << " " << c.point[1] << " " << c.point[2];
  }
  // A camera at z = 10 turned round: the point at z = 20 lies ahead of it.
  const glm::mat4 turned =
      glm::rotate(glm::translate(glm::mat4{1.0f}, {0, 0, 10}), glm::radians(180.0f), {0, 1, 0});
  EXPECT_EQ(kovo_game::sfx::place(turned, {0, 0, 20}), (std::pair{0, 24}));
}

TEST(Place, ThirdPlayersAndTeammates) {
  const kovo_sim::World w = kovo_game_test::six_player_world();
  EXPECT_EQ(kovo_game::sfx::third(w, 0), 2u);
  EXPECT_EQ(kovo_game::sfx::third(w, 1), 5u);
  EXPECT_EQ(kovo_game::sfx::third(w, 2), 0u);
  // (player, teammate): position 2 gets position 1, the others position 2.
  for (const auto& [p, mate] : {std::pair{0u, 2u}, std::pair{1u, 2u}, std::pair{2u, 1u}, std::pair{3u, 5u},
                                std::pair{5u, 4u}, std::pair{9u, 9u}}) {
    EXPECT_EQ(kovo_game::sfx::teammate(w, p), mate) << p;
  }
}

// ---- Match events -------------------------------------------------------------------------------

// The six players stand at x = -10, -6, -2, 2, 6, 10 on z = 0, on the floor: with the camera at
// the origin looking down -z their points (x, 3, 0) are a quarter turn left (16383) for x < 0 and
// right (49151) for x > 0, at distance 4x^2. The ball lies ahead at (0, 1, -10): pan 0, distance
// 24. Hoop 0 (x = 36.75) is right at 1000, hoop 1 left at 1000.
constexpr std::int32_t kLeft = 16383, kRight = 49151;

struct Events : testing::Test {
  Events() {
    fx.builds = {0, 1, 0, 2, 1, 0};
    fx.signatures = {0, 0, 8, 0, 0, 16};
    fx.tap = [this](std::span<const std::int32_t> a) { fired.emplace_back(a.begin(), a.end()); };
    world.ball.position = {0.0f, 1.0f, -10.0f};
    world.ball.state = kovo_sim::ball::Loose{};
    world.restart = 1;
  }
  Fired step(std::vector<kovo_sim::Event> events, bool replaying = false) {
    fired.clear();
    const kovo_game::sfx::MatchView view{world,   events,       replaying, replay_playing, replay_mode,
                                         &staged, std::nullopt, camera,    speech};
    kovo_game::sfx::fire_events(fx, view);
    return fired;
  }
  Effects fx = make_effects();
  kovo_sim::World world = kovo_game_test::six_player_world();
  Fired fired;
  bool replay_playing = false;
  std::uint32_t replay_mode = 0;
  std::vector<kovo_assets::timeline::Timeline> staged;
  glm::mat4 camera{1.0f};
  kovo_game::audio::SpeechManager* speech = nullptr;
};

TEST_F(Events, BasketsSoundByTheirKind) {
  const kovo_sim::rules::kovo::Basket bonus_dunk{3, 1, 0};
  EXPECT_EQ(step({ev::Score{0, 1, 2, bonus_dunk}}), (Fired{{54, kRight, 1000, 1000},
                                                           {64, kRight, 1000, 1},
                                                           {72, 0, 700},
                                                           {77, 8192, 9},
                                                           {62, 0, 24},
                                                           {61, 1}}));
  const kovo_sim::rules::kovo::Basket jumper{2, 0, 0};
  world.restart = 2;  // the winning basket: no [61, 1]
  EXPECT_EQ(step({ev::Score{1, 4, 2, jumper}}), (Fired{{69, kLeft, 1000}, {77, 57343, 9}, {62, 0, 24}}));
  world.restart = 1;
  // A special move's loop stops with its basket.
  EXPECT_EQ(step({ev::Brevanto{3, 1}}), (Fired{{76, 1}, {33, 0}}));
  EXPECT_TRUE(fx.loops.contains(33));
  const kovo_sim::rules::kovo::Basket special{1, 0, 2};
  EXPECT_EQ(step({ev::Score{1, 3, 3, special}}),
            (Fired{{64, kLeft, 1000, 1}, {72, 0, 900}, {77, 57343, 9}, {62, 0, 24}, {61, 1}}));
  EXPECT_FALSE(fx.loops.contains(33));
}

TEST_F(Events, ABlockOfAPlayerInFlightPlaysTheExtraSound) {
  world.goal_scores = {0, 3};
  EXPECT_EQ(step({ev::TakeOff{4, false, 0, 0}, ev::Block{1, 4}}), (Fired{{80, kRight, 144, 1},
                                                                         {57, kLeft, 144, 1000, 0},
                                                                         {74, kLeft, 144, 1000, 3},
                                                                         {39, 0},
                                                                         {80, kLeft, 144, 1}}));
  EXPECT_FALSE(fx.in_flight);
  // Not in flight now; the blocker's team leads; he holds the ball.
  world.goal_scores = {5, 3};
  world.ball.state = kovo_sim::ball::Held{1};
  EXPECT_EQ(step({ev::Block{1, 4}}), (Fired{{57, kLeft, 144, 1000, 1}, {39, 1}, {80, kLeft, 144, 1}}));
}

TEST_F(Events, TheCrowdSwitchGivesThePreMatchLoopOneStepFirst) {
  const Args crowd{32};
  fx.start_loop(crowd);
  fx.fresh = true;
  fx.backlog = 3.0;
  world.tick = 239;
  EXPECT_EQ(step({}), Fired{});
  world.tick = 240;
  EXPECT_EQ(step({}), (Fired{{74, 0, 0, 1000, 14}}));
  EXPECT_FALSE(fx.fresh);
  EXPECT_DOUBLE_EQ(fx.elapsed, 7.0);
  EXPECT_DOUBLE_EQ(fx.backlog, 0.0);
  EXPECT_FALSE(fx.loops.contains(32));
  EXPECT_EQ(fx.engine.slots()[0]->instances[0][0].cells[1].out[0], 1);  // steered off
  world.tick = 241;
  EXPECT_EQ(step({}), Fired{});
}

TEST_F(Events, ShotClockCallsEachWholeSecondFromEightToOne) {
  world.restart = 0;
  world.shot_clock_side = 1;
  const Args call{77, 57343, 10};
  struct Tick {
    float clock;
    Fired fired;
  };
  for (const Tick& t : {Tick{8.5f, {}}, Tick{7.9f, {call}}, Tick{7.5f, {}}, Tick{5.0f, {call}},
                        Tick{0.5f, {call}}, Tick{0.0f, {}}}) {
    world.shot_clock = t.clock;
    EXPECT_EQ(step({}), t.fired) << t.clock;
  }
  // 21 rolls the dice for the other team's line.
  const std::uint32_t dice = fx.dice;
  world.shot_clock = 20.5f;
  EXPECT_EQ(step({}), Fired{});
  std::uint32_t x = dice;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  EXPECT_EQ(fx.dice, x);
  // Replay ticks keep count without calling; outside live play the second is kept.
  world.shot_clock = 2.5f;
  EXPECT_EQ(step({}, true), Fired{});
  EXPECT_EQ(fx.last_second, 3);
  world.restart = 1;
  world.shot_clock = 1.5f;
  EXPECT_EQ(step({}), Fired{});
  EXPECT_EQ(fx.last_second, 3);
}

TEST_F(Events, ALooseBallBouncesByItsLastFall) {
  world.ball.velocity = {0.0f, 1.0f, 0.0f};
  struct Case {
    float last;
    Fired fired;
  };
  for (const Case& c :
       {Case{-10.0f, {{68, 0, 24, 500}}}, Case{-2.0f, {}}, Case{-25.0f, {{68, 0, 24, 1000}}}}) {
    fx.last_ball_speed = c.last;
    EXPECT_EQ(step({}), c.fired) << c.last;
    EXPECT_EQ(fx.last_ball_speed, 1.0f);
  }
  world.ball.state = kovo_sim::ball::Held{0};
  fx.last_ball_speed = -10.0f;
  EXPECT_EQ(step({}), Fired{});
}

TEST_F(Events, CombosMetersAndViolations) {
  EXPECT_EQ(step({ev::Combo{0, 5000}}), Fired{});
  EXPECT_EQ(step({ev::Combo{0, 5001}}), (Fired{{77, 8192, 6}}));
  EXPECT_EQ(step({ev::Combo{1, 12001}}), (Fired{{77, 57343, 7}}));
  world.teams[1].meter = 49999;
  EXPECT_EQ(step({ev::BrevantoReady{1}}), (Fired{{77, 57343, 2}, {34}}));
  world.teams[0].meter = 50000;
  world.teams[0].level = 3;
  EXPECT_EQ(step({ev::BrevantoReady{0}}), (Fired{{77, 8192, 50}, {34}}));
  EXPECT_EQ(step({ev::Pocket{0}}), (Fired{{77, 8192, 16}}));
  EXPECT_FALSE(fx.loops.contains(34));
  EXPECT_EQ(step({ev::ShotClockViolation{1}, ev::ShotClockViolation{0}}),
            (Fired{{77, 57343, 11}, {77, 8192, 11}}));
  EXPECT_EQ(fx.violations, 2);
  EXPECT_EQ(step({ev::NoTurbo{2}, ev::Cancel{1}, ev::GameOver{0}}), (Fired{{77, 1000, 5}, {61, 1}, {65, 1}}));
}

TEST_F(Events, TakeOffsAndBlockJumpsGruntEveryOtherTime) {
  const Args leap{74, 0, 24, 1000, 10};
  EXPECT_EQ(
      step({ev::TakeOff{0, true, 0, 0}, ev::TakeOff{0, true, 0, 0}, ev::Jump{1, false}, ev::Jump{1, true}}),
      (Fired{{80, kLeft, 400, 0}, leap, leap, {80, kLeft, 144, 1}, {74, kLeft, 144, 1000, 11}}));
  EXPECT_EQ(fx.takeoffs, 3);
  // In lesson 0 a leap makes no sound of its own; a finish of 2 or more does.
  world.lesson = kovo_sim::Lesson{true, 0, 0};
  EXPECT_EQ(step({ev::TakeOff{0, true, 2, 0}}), (Fired{{74, 0, 24, 1000, 13}}));
  // A special player's dunk plays his own sound instead of the finish.
  EXPECT_EQ(step({ev::TakeOff{5, false, 2, 53}}), (Fired{{80, kRight, 400, 0}, {71, kRight, 6}}));
  EXPECT_EQ(step({ev::Reach{2, false}, ev::Reach{2, false}}),
            (Fired{{74, kLeft, 16, 1000, 12}, {80, kLeft, 16, 0}, {74, kLeft, 16, 1000, 12}}));
}

TEST_F(Events, TricksPlayTheirLevelSignatureAndFakeout) {
  // Level 0: no [74, ...]; player 2 has signature 8, script 10 plays his sound 3.
  EXPECT_EQ(step({ev::Trick{2, 0, 10, std::nullopt, 0}}), (Fired{{71, kLeft, 3}, {77, 8192, 4}, {41}}));
  EXPECT_EQ(step({ev::Trick{2, 2, 11, 4, 0}}), (Fired{{74, kLeft, 16, 1000, 8},
                                                      {77, 8192, 4},
                                                      {41},
                                                      {79, kRight, 144, 1000, 1},
                                                      {74, kRight, 144, 1000, 5}}));
  EXPECT_EQ(step({ev::Trick{4, 1, 11, 1, 0}}),
            (Fired{{74, kRight, 144, 1000, 7}, {77, 57343, 4}, {41}, {79, kLeft, 144, 1000, 0}}));
}

TEST_F(Events, PassesCatchesStealsAndTheRest) {
  world.toss.state = 2;
  world.ball.position = {10.0f, 1.0f, 0.0f};  // on hoop 0's half: a right-hand ball at 400
  EXPECT_EQ(step({ev::Pass{0, 1}, ev::Pass{1, 2}, ev::Catch{2}, ev::RimOut{}}),
            (Fired{{37}, {56, kLeft, 16, 1000}, {67, kRight, 1000}}));
  EXPECT_EQ(step({ev::Steal{3, 1, false}, ev::Counter{0, 5}}), (Fired{{39, 0},
                                                                      {73, kRight, 16, 1000, 0},
                                                                      {39, 0},
                                                                      {73, kLeft, 400, 1000, 0},
                                                                      {79, kRight, 400, 1000, 0}}));
  EXPECT_EQ(
      step({ev::Launched{0, 1, true, true}, ev::Dive{1}, ev::Dribble{2}, ev::Pick{3, 4}, ev::Slam{5, 0}}),
      (Fired{{74, kRight, 400, 1000, 0},
             {56, kRight, 400, 1000},
             {80, kLeft, 144, 1},
             {68, kLeft, 16, 1000},
             {80, kRight, 16, 2},
             {79, kRight, 144, 1000, 0},
             {80, kRight, 400, 0},
             {77, 57343, 4}}));
  EXPECT_TRUE(fx.in_flight);
  EXPECT_EQ(step({ev::Shot{1, 0, 2}, ev::Rebound{4}, ev::Goaltend{9, 1}}),
            (Fired{{63, kRight, 400}, {58, kRight, 144}, {39, 0}, {56, 0, 0, 1000}}));
  EXPECT_FALSE(fx.in_flight);
}

// A command record of a staged timeline at `frame`: a sound command of `cue`, or without one a
// command of another kind.
kovo_assets::timeline::Record command_at(std::uint32_t frame,
                                         std::optional<kovo_assets::timeline::SoundCue> cue) {
  kovo_assets::timeline::Command c;
  c.bytes.assign(36, 0);
  c.command_kind = cue ? 2 : 1;
  if (cue) {
    const auto put = [&](std::size_t at, std::uint32_t v) {
      for (std::size_t k = 0; k < 4; ++k) c.bytes[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    put(0, cue->sound);
    put(8, cue->param_a);
    put(12, cue->param_b);
    put(16, cue->value);
    for (std::size_t i = 0; i < 3; ++i) put(20 + 4 * i, std::bit_cast<std::uint32_t>(cue->position[i]));
  }
  return {kovo_assets::timeline::Kind::Command, frame, 0, std::move(c)};
}

TEST_F(Events, StagedMovesPlayEachCommandOnceAndMirrorTeamZero) {
  using kovo_assets::timeline::SoundCue;
  staged.resize(2);
  kovo_assets::timeline::Record actor{kovo_assets::timeline::Kind::Actor, 2, 0,
                                      kovo_assets::timeline::Actor{}};
  staged[1].records = {command_at(0, SoundCue{41, {0, 0, 0}, 1000, 0, 0}),
                       command_at(3, SoundCue{63, {10.0f, 0.0f, 0.0f}, 1000, 0, 0}),
                       actor,
                       command_at(4, std::nullopt),
                       command_at(7, SoundCue{59, {0.0f, 0.0f, -10.0f}, 300, 0, 0}),
                       command_at(8, SoundCue{33, {0, 0, 0}, 1000, 5, 0})};
  kovo_sim::brevanto::Sequence seq;
  seq.script = 1;
  seq.team = 0;
  seq.frame = 5;
  world.staged.sequence = seq;
  EXPECT_EQ(step({}), (Fired{{41}, {63, kLeft, 400}}));
  EXPECT_EQ(fx.cue, (std::pair<std::size_t, std::uint32_t>{1, 5}));
  world.staged.sequence->frame = 8;
  EXPECT_EQ(step({}), (Fired{{59, 0, 24, 1000}, {33, 5}}));
  EXPECT_TRUE(fx.loops.contains(33));
  // A script past the list plays nothing but still sets the cue.
  world.staged.sequence->script = 7;
  EXPECT_EQ(step({}), Fired{});
  EXPECT_EQ(fx.cue, (std::pair<std::size_t, std::uint32_t>{7, 8}));
  // An instant replay keeps the cue; the end of the move clears it.
  replay_playing = true;
  world.staged.sequence->script = 1;
  step({});
  EXPECT_EQ(fx.cue, (std::pair<std::size_t, std::uint32_t>{7, 8}));
  world.staged.sequence.reset();
  replay_playing = false;
  step({});
  EXPECT_FALSE(fx.cue);
}

TEST_F(Events, TheReplayLoopFollowsTheReplayAndItsMode) {
  replay_playing = true;
  replay_mode = 5;
  EXPECT_EQ(step({}), Fired{});
  replay_mode = 1;
  EXPECT_EQ(step({}), (Fired{{35}, {76, 0}}));
  EXPECT_EQ(step({}), Fired{});
  replay_playing = false;
  EXPECT_EQ(step({}), Fired{});
  EXPECT_FALSE(fx.replay_loop);
  EXPECT_FALSE(fx.loops.contains(35));
}

// ---- Floor contacts -----------------------------------------------------------------------------

struct Contacts : testing::Test {
  Contacts() {
    fx.builds = {0, 1};
    fx.tap = [this](std::span<const std::int32_t> a) { fired.emplace_back(a.begin(), a.end()); };
  }
  Fired frame(std::uint64_t tick, std::optional<float> height, bool active = true, bool with_camera = true) {
    fired.clear();
    world.tick = tick;
    const std::array<kovo_game::sfx::ModelBone, 1> models{kovo_game::sfx::ModelBone{1, height}};
    const kovo_game::sfx::ContactView view{world, active, with_camera ? &camera : nullptr, models, &crowd};
    kovo_game::sfx::floor_contacts(fx, state, view);
    return fired;
  }
  Effects fx = make_effects();
  kovo_game::sfx::FloorContacts state;
  kovo_sim::World world = kovo_game_test::six_player_world();
  std::vector<kovo_render::crowd::Reaction> crowd;
  Fired fired;
  glm::mat4 camera{1.0f};
};

TEST_F(Contacts, AContactSoundsByTheDrop) {
  struct Case {
    float from, to;
    std::optional<std::int32_t> volume;
  };
  for (const Case& c :
       {Case{2.5f, 1.0f, 750}, Case{1.6f, 1.5f, 50}, Case{5.0f, 0.0f, 1000}, Case{1.5f, 0.0f, {}}}) {
    state = {};
    frame(1, c.from);
    const Fired got = frame(2, c.to);
    if (c.volume) {
      EXPECT_EQ(got, (Fired{{79, kLeft, 144, *c.volume, 2}, {41}, {80, kLeft, 144, 1}})) << c.from;
    } else {
      EXPECT_EQ(got, Fired{}) << c.from;
    }
  }
}

TEST_F(Contacts, TheCrowdReactsByTheLeadOverTheTarget) {
  struct Case {
    std::uint8_t goal;
    std::array<std::uint32_t, 2> scores;
    std::int32_t target;
    float intensity;
  };
  for (const Case& c : {Case{0, {10, 7}, 21, 10.0f / 21.0f * 0.5f + 0.5f}, Case{0, {15, 21}, 21, 1.0f},
                        Case{0, {7, 0}, 0, 7.0f / 21.0f * 0.5f + 0.5f}, Case{1, {20, 20}, 10, 0.75f},
                        Case{2, {20, 20}, 21, 0.5f}}) {
    world.rules.goal = c.goal;
    world.rules.target = c.target;
    if (c.goal == 1) {
      world.teams[0].trick_points = 5;
      world.teams[1].trick_points = c.target / 2;
      world.goal_scores = {0, 0};
    } else {
      world.goal_scores = c.scores;
    }
    EXPECT_FLOAT_EQ(kovo_game::sfx::contact_intensity(world), c.intensity) << int(c.goal) << " " << c.target;
  }
  world.rules.goal = 0;
  world.rules.target = 21;
  world.goal_scores = {10, 7};
  crowd.clear();
  frame(1, 2.0f);
  frame(2, 1.0f);
  EXPECT_EQ(crowd, (std::vector<kovo_render::crowd::Reaction>{{10.0f / 21.0f * 0.5f + 0.5f, 0}}));
}

TEST_F(Contacts, EachTickIsHeardOnceAndARewindForgetsTheHeights) {
  frame(1, 3.0f);
  EXPECT_EQ(frame(1, 1.0f), Fired{});  // a second display frame of tick 1
  EXPECT_EQ(frame(2, 1.0f).size(), 3u);
  frame(5, 3.0f);
  EXPECT_EQ(frame(3, 1.0f), Fired{});  // the world went back: heights recorded afresh
  EXPECT_EQ(state.contacts.size(), 6u);
  // Without a camera, and while inactive, nothing is heard and the heights are forgotten.
  frame(4, 3.0f);
  EXPECT_EQ(frame(5, 1.0f, true, false), Fired{});
  EXPECT_FALSE(state.contacts[1].present);
  frame(6, 3.0f);
  EXPECT_EQ(frame(7, 1.0f, false), Fired{});
  EXPECT_FALSE(state.valid);
  EXPECT_TRUE(state.contacts.empty());
  EXPECT_EQ(frame(8, 1.0f), Fired{});
  // A model without a contact bone, or with a height that is not finite, forgets its flag.
  frame(9, 3.0f);
  frame(10, std::nullopt);
  EXPECT_EQ(frame(11, 1.0f), Fired{});
  frame(12, 3.0f);
  frame(13, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(state.contacts[1].present);
  EXPECT_EQ(frame(14, 1.0f), Fired{});
}

// ---- The plugin ---------------------------------------------------------------------------------

namespace plugin {

using kovo_game::Screen;

std::size_t bus_players(engine::World& w, Screen scope) {
  std::size_t n = 0;
  engine::Query<const engine::AudioPlayer<kovo_game::sfx::SfxBus>&, const kovo_game::audio::Part&,
                const engine::DespawnOnExit<Screen>&>(w)
      .each([&](const auto& player, kovo_game::audio::Part part, const engine::DespawnOnExit<Screen>& d) {
        EXPECT_EQ(part, kovo_game::audio::Part::Bus);
        EXPECT_EQ(player.settings.volume, 1.0f);
        if (d.value == scope) ++n;
      });
  return n;
}

TEST(SfxPlugin, TheFrontEndAndTheMatchGetTheirEnginesAndBusPlayers) {
  kovo_testkit::IsoBuilder b;
  b.add_file("/SFX/FE_EVT.AEM", kovo_testkit::aem_map(loop_map(2)));
  b.add_file("/SFX/FE_MOD.ABK", kovo_testkit::abk_file(loop_program()));
  b.add_file("/SFX/GAME_EVT.AEM", kovo_testkit::aem_map(loop_map()));
  b.add_file("/SFX/SFX_COUR.ABK", kovo_testkit::abk_file(loop_program()));
  engine::App app;
  app.insert_resource(engine::TimeUpdate::manual(engine::seconds(0.025)));
  app.insert_resource(kovo_game::setup::Disc{iso_of(b), {}, {}, {}, {}, {}, {}, {}, {}, {}});
  app.insert_resource(kovo_game::setup::MatchSetup{});
  app.init_state(Screen::Menu);
  app.add_plugin(kovo_game::sfx::SfxPlugin{});
  app.update();
  engine::World& w = app.world();
  const auto* menu = w.find_resource<kovo_game::sfx::MenuSfx>();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->effects.engine.globals(), (Args{0, 22609}));  // g(10) x 69 / 100
  EXPECT_DOUBLE_EQ(menu->effects.elapsed, 25.0);
  EXPECT_EQ(bus_players(w, Screen::Menu), 1u);
  EXPECT_FALSE(w.find_resource<Effects>());

  w.resource_mut<engine::NextState<Screen>>().set(Screen::Playing);
  app.update();
  const auto* fx = w.find_resource<Effects>();
  ASSERT_TRUE(fx);
  EXPECT_TRUE(w.find_resource<kovo_game::sfx::FloorContacts>());
  EXPECT_TRUE(fx->loops.contains(32));  // the pre-match crowd
  EXPECT_FALSE(fx->fresh);              // a step has run since
  EXPECT_EQ(fx->engine.globals()[0], 17694);
  EXPECT_EQ(bus_players(w, Screen::Menu), 0u);
  EXPECT_EQ(bus_players(w, Screen::Playing), 1u);
  EXPECT_DOUBLE_EQ(w.resource<kovo_game::sfx::MenuSfx>().effects.elapsed, 25.0);  // the menu waits
  // While the game is paused no script time passes, and none is caught up afterwards.
  kovo_game::game::Paused paused;
  paused.frozen = true;
  w.insert_resource(paused);
  app.update();
  EXPECT_DOUBLE_EQ(w.resource<Effects>().elapsed, 25.0);
  w.remove_resource<kovo_game::game::Paused>();
  app.update();
  EXPECT_DOUBLE_EQ(w.resource<Effects>().elapsed, 50.0);

  const kovo_game::sfx::SharedBus bus = fx->bus;
  w.resource_mut<engine::NextState<Screen>>().set(Screen::Menu);
  app.update();
  EXPECT_FALSE(w.find_resource<Effects>());
  EXPECT_FALSE(w.find_resource<kovo_game::sfx::FloorContacts>());
  EXPECT_EQ(bus_players(w, Screen::Playing), 0u);
  EXPECT_EQ(bus_players(w, Screen::Menu), 1u);
  std::lock_guard lock(bus->mutex);
  ASSERT_FALSE(bus->bus.cmds.empty());
  EXPECT_TRUE(std::holds_alternative<kovo_game::sfx::cmd::StopAll>(bus->bus.cmds.back()));
}

// The match loads the banks of its court by the court's place in the disc's table (found
// whatever the case of the set-up's name), and a lesson those of the default court wherever it
// plays: the warnings for the missing banks name the files it looked for.
TEST(SfxPlugin, TheCourtChoosesTheMatchsBanksAndALessonTheDefaultCourts) {
  for (const bool lesson : {false, true}) {
    kovo_testkit::IsoBuilder b;
    b.add_file("/SFX/GAME_EVT.AEM", kovo_testkit::aem_map(loop_map()));
    kovo_game::setup::Disc disc{iso_of(b), {}, {}, {}, {}, {}, {}, {}, {}, {}};
    kovo_assets::db::Court pier;
    pier.archive = "PIER01";
    disc.courts = {pier};
    engine::App app;
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(0.025)));
    app.insert_resource(std::move(disc));
    kovo_game::setup::MatchSetup setup;
    setup.court = "pier01";
    app.insert_resource(std::move(setup));
    if (lesson) app.insert_resource(kovo_game::story::Running{kovo_game::story::Lesson{3}});
    app.init_state(Screen::Playing);
    app.add_plugin(kovo_game::sfx::SfxPlugin{});
    const sound_disc::LogCapture log;
    app.update();
    ASSERT_TRUE(app.world().find_resource<Effects>()) << lesson;
    const std::string text = log.str();
    EXPECT_EQ(text.find("/SFX/CRD_RECK.ABK") != std::string::npos, !lesson) << text;
    EXPECT_EQ(text.find("/SFX/CRD_VOKR.ABK") != std::string::npos, lesson) << text;
  }
}

}  // namespace plugin

TEST(Effects, APlayerSpeaksThroughTheSpeechManagerWhenSpeechIsOpen) {
  struct Case {
    const char* name;
    bool open, held, event, staged;
    bool posted;
  };
  for (const Case c :
       {Case{"open", true, false, true, false, true}, Case{"closed", false, false, true, false, false},
        Case{"held", true, true, true, false, false},
        Case{"no players' event", true, false, false, false, false},
        Case{"a staged move sounds", true, false, true, true, false}}) {
    Effects fx = make_effects();
    fx.voices = {std::nullopt, 7};
    if (c.staged) fx.cue = std::pair<std::size_t, std::uint32_t>{0, 0};
    kovo_game::audio::SpeechManager speech;
    speech.open = c.open;
    speech.held = c.held;
    if (c.event) {
      kovo_audio::speech::SpeechEvent event;
      event.chance = 100;
      speech.player_speech.event = event;
    }
    speech.clock = 33;
    fx.say_masks(&speech, 1, {0x11, 0x22}, 0x33, 500, 60);
    const auto request = speech.middleware.queue.service(kovo_audio::speech::kPlayerChannel, 33);
    ASSERT_EQ(request.has_value(), c.posted) << c.name;
    if (!c.posted) {
      EXPECT_FALSE(speech.player_target) << c.name;
      continue;
    }
    EXPECT_EQ(speech.player_target, (kovo_game::audio::PlayerTarget{1, 500, 60}));
    EXPECT_EQ(request->packet[0], 0x01002000u);
    EXPECT_EQ(request->packet[1], 7u);  // his voice
    EXPECT_EQ(request->packet[2], 0x11u);
    EXPECT_EQ(request->packet[3], 0x22u);
    EXPECT_EQ(request->packet[4], 0x33u);
  }
  Effects fx = make_effects();
  fx.say_masks(nullptr, 0, {1, 2}, 3, 0, 0);  // without a speech manager nobody speaks
}

// ---- Match speech -------------------------------------------------------------------------------

// The match's events with a speech manager that takes every player's line: what was posted on the
// players' channel (the masks of each queued packet, in slot order) and how the commentary is held.
struct Speech : Events {
  Speech() {
    manager.open = true;
    kovo_audio::speech::SpeechEvent event;
    event.chance = 100;
    manager.player_speech.event = event;
    speech = &manager;
  }
  // The masks (a, b, c) of every queued players' request.
  std::vector<std::array<std::uint32_t, 3>> posted() const {
    std::vector<std::array<std::uint32_t, 3>> out;
    for (const auto& r : manager.middleware.queue.slots) {
      if (r && r->channel == kovo_audio::speech::kPlayerChannel)
        out.push_back({r->packet[2], r->packet[3], r->packet[4]});
    }
    return out;
  }
  std::size_t target() const { return static_cast<std::size_t>(manager.player_target.value().player); }
  kovo_game::audio::SpeechManager manager;
};

TEST_F(Speech, ReboundsTakeTurnsBetweenTheRebounderAndHisTeammate) {
  step({ev::Rebound{1}});
  EXPECT_EQ(posted(), (std::vector<std::array<std::uint32_t, 3>>{{1, 0, 1}}));
  EXPECT_EQ(target(), 1u);
  step({ev::Rebound{1}});  // the second: player 1's teammate is the third of team 0
  EXPECT_EQ(target(), 2u);
  EXPECT_EQ(posted().back(), (std::array<std::uint32_t, 3>{2, 0, 1}));
  EXPECT_EQ(manager.rebound_counter, 2u);
  // A step of the replay tape neither speaks nor counts.
  step({ev::Rebound{4}}, true);
  EXPECT_EQ(manager.rebound_counter, 2u);
  EXPECT_EQ(target(), 2u);
  // The counter wraps and keeps its turns.
  manager.rebound_counter = 0xFFFFFFFFu;
  step({ev::Rebound{4}});
  EXPECT_EQ(manager.rebound_counter, 0u);
  EXPECT_EQ(target(), 5u);  // odd: 4's teammate
}

TEST_F(Speech, ARimOutLetsTheLastShooterSpeakTwice) {
  step({ev::RimOut{}});  // no shot recorded yet
  EXPECT_TRUE(posted().empty());
  manager.last_shot_kind = 0;
  manager.last_shooter = 4;
  step({ev::RimOut{}});
  EXPECT_EQ(posted(), (std::vector<std::array<std::uint32_t, 3>>{{0x4000, 2, 2}, {16, 0, 1}}));
  EXPECT_EQ(target(), 4u);
}

TEST_F(Speech, SpecialMovesAndReplaysHoldTheCommentary) {
  const auto queued = [&] {
    return std::count_if(manager.middleware.queue.slots.begin(), manager.middleware.queue.slots.end(),
                         [](const auto& r) { return r.has_value(); });
  };
  step({ev::Shot{1}});
  ASSERT_EQ(queued(), 1);
  // A full meter holds the commentary and empties the queue; held, nobody speaks.
  step({ev::BrevantoReady{0}});
  EXPECT_TRUE(manager.held);
  EXPECT_EQ(queued(), 0);
  step({ev::Shot{1}});
  EXPECT_EQ(queued(), 0);
  // A meter dropped or pocketed while still full keeps the hold; below a full meter it goes.
  world.teams[0].meter = 50000;
  step({ev::MeterDropped{0}, ev::Pocket{0}});
  EXPECT_TRUE(manager.held);
  world.teams[0].meter = 49999;
  step({ev::MeterDropped{0}});
  EXPECT_FALSE(manager.held);
  step({ev::BrevantoReady{1}});
  world.teams[1].meter = 0;
  step({ev::Pocket{1}});
  EXPECT_FALSE(manager.held);
  step({ev::BrevantoReady{1}});
  world.teams[1].meter = 60000;
  step({ev::Cancel{1}});  // a cancel always lets go
  EXPECT_FALSE(manager.held);
  // The replay tape's own steps change nothing.
  step({ev::BrevantoReady{0}}, true);
  EXPECT_FALSE(manager.held);

  // A replay holds it; its end lets go and keeps what was queued meanwhile.
  step({ev::Shot{1}});
  replay_playing = true;
  replay_mode = 1;
  step({});
  EXPECT_TRUE(manager.held);
  EXPECT_EQ(queued(), 0);
  manager.held = false;  // a line queued during the replay
  step({ev::Shot{1}});
  manager.held = true;
  replay_playing = false;
  step({});
  EXPECT_FALSE(manager.held);
  EXPECT_EQ(queued(), 1);
}

TEST_F(Speech, TheFirstPassOfTheMatchEndsTheOpeningsInterruptions) {
  manager.may_interrupt = true;
  world.toss.state = 2;
  step({ev::Pass{0, 1}});
  EXPECT_FALSE(manager.may_interrupt);
  manager.may_interrupt = true;
  step({ev::Pass{1, 2}});  // only the first
  EXPECT_TRUE(manager.may_interrupt);
}

}  // namespace
}  // namespace sfx_test

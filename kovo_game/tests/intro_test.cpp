#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace intro_test {
namespace {

using kovo_game::intro::MatchIntro;
using kovo_game::intro::Part;
using kovo_game::intro::Variety;

// --- The variety ----------------------------------------------------------------------------------

TEST(IntroVariety, TwoCandidatesAlternateThenAreForgotten) {
  Variety v;
  v.rng = 1;
  const std::vector<std::size_t> pair{40, 41};
  // 1 x 1103515245 + 12345 = 1103527590, even: the first of the two not drawn yet.
  EXPECT_EQ(v.pick(pair), 40u);
  EXPECT_EQ(v.rng, 1103527590u);
  EXPECT_EQ(v.pick(pair), 41u);  // the one left, whatever the draw
  EXPECT_EQ(v.rng, 2524885223u);
  // Both drawn: both forgotten, and the draw (662824084, even) may give either.
  EXPECT_EQ(v.pick(pair), 40u);
  EXPECT_EQ(v.used, (std::set<std::size_t>{40}));
  EXPECT_EQ(v.pick(pair), 41u);

  // Over many seeds the third draw gives each of them (by the seed's parity: the generator's low
  // bit alternates).
  std::set<std::size_t> thirds;
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    Variety w;
    w.rng = seed;
    (void)w.pick(pair);
    (void)w.pick(pair);
    thirds.insert(*w.pick(pair));
  }
  EXPECT_EQ(thirds, (std::set<std::size_t>{40, 41}));

  // No candidates: none, and the generator does not move.
  const std::uint32_t before = v.rng;
  EXPECT_EQ(v.pick({}), std::nullopt);
  EXPECT_EQ(v.rng, before);
}

TEST(IntroVariety, TheTopBitOfTheDrawIsCleared) {
  Variety v;
  v.rng = 2524885223u;  // the next draw is 662824084 either way; the one after has its top bit set
  (void)v.pick(std::vector<std::size_t>{1});
  EXPECT_EQ(v.rng, 662824084u);
  const std::vector<std::size_t> three{7, 8, 9};
  // 3295386429 has bit 31 set: 1147902781 % 3 = 1.
  EXPECT_EQ(v.pick(three), 8u);
}

TEST(IntroVariety, SeedsFromTheClocksSubSecondNanoseconds) {
  using std::chrono::nanoseconds;
  using std::chrono::system_clock;
  struct Case {
    std::int64_t since_epoch_ns;
    std::uint32_t rng;
  };
  for (const Case& c : {Case{5'123'456'788, 123456789}, Case{2, 3}, Case{7'000'000'000, 1}, Case{-5, 1},
                        Case{999'999'999, 999999999}}) {
    const auto at = system_clock::time_point(
        std::chrono::duration_cast<system_clock::duration>(nanoseconds(c.since_epoch_ns)));
    const Variety v = Variety::seeded([at] { return at; });
    EXPECT_EQ(v.rng, c.rng) << c.since_epoch_ns;
    EXPECT_TRUE(v.used.empty());
  }
}

// --- Choosing -------------------------------------------------------------------------------------

// Thirteen courts, 200 plain players (type 0), a bank of 70 empty timelines that bind the trigger
// to role 0, and a match of three players a side (home 0..2, away 3..5).
struct Disc {
  std::vector<kovo_assets::db::Court> courts;
  std::vector<kovo_assets::db::Player> players;
  kovo_assets::timeline::ScriptBank bank;
  kovo_assets::clip::Clips clips;
  kovo_sim::World world = kovo_game_test::six_player_world();
  kovo_game::setup::MatchSetup setup;
  bool enabled = true;
  bool lesson = false;

  Disc() {
    for (std::size_t i = 0; i < 13; ++i) {
      kovo_assets::db::Court c;
      c.archive = "CT" + std::to_string(1000 + i);
      c.index = i;
      courts.push_back(c);
    }
    players.resize(200);
    for (std::size_t i = 0; i < players.size(); ++i) players[i].index = i;
    bank.timelines.resize(70);
    for (auto& t : bank.timelines) {
      t.category = 2;
      t.frames = 90;
    }
    court(3);
    setup.players = {{{0, 1, 2}, {10, 11, 12}}};
  }
  void court(std::size_t k) { setup.court = "ct" + std::to_string(1000 + k); }  // any case
  void away(std::size_t slot, std::size_t record, std::int16_t type) {
    setup.players[1][slot] = record;
    players[record].team = type;
  }
  MatchIntro choose(Variety& v) const {
    kovo_game::intro::Sources s{&courts, &players, &bank, &clips, enabled, lesson};
    return kovo_game::intro::choose(world, setup, s, v);
  }
};

// The parts in play order.
std::vector<Part> parts(const MatchIntro& intro) {
  std::vector<Part> out;
  if (intro.current) out.push_back(*intro.current);
  out.insert(out.end(), intro.queue.begin(), intro.queue.end());
  return out;
}

void expect_part(const Part& p, std::size_t trigger) {
  EXPECT_EQ(p.binding[0], trigger) << p.timeline;
  EXPECT_EQ(p.plan.id, p.timeline);
  EXPECT_EQ(p.hoop, 0u);
  EXPECT_FALSE(p.mirrored);
  EXPECT_TRUE(p.from_intro);
}

TEST(IntroChoose, NoIntroForALessonOnlineDisabledOrAnUnknownCourt) {
  for (int c = 0; c < 4; ++c) {
    Disc d;
    if (c == 0) d.enabled = false;
    if (c == 1) d.lesson = true;
    if (c == 2) d.setup.online = true;
    if (c == 3) d.setup.court = "CT9999";
    Variety v;
    v.rng = 77;
    EXPECT_EQ(d.choose(v), MatchIntro{}) << c;
    EXPECT_EQ(v.rng, 77u) << c;  // nothing drawn
    EXPECT_TRUE(v.used.empty());
  }
}

TEST(IntroChoose, ACourtUpToTenPlaysItsPartThenAGenericOne) {
  for (const std::size_t k : {0u, 3u, 10u}) {
    Disc d;
    d.court(k);
    Variety v;
    v.rng = 5;
    const MatchIntro intro = d.choose(v);
    const auto ps = parts(intro);
    ASSERT_EQ(ps.size(), 2u) << k;
    expect_part(ps[0], 0);  // the court part, triggered by the home side's first
    EXPECT_TRUE(ps[0].timeline == 29 + 2 * k || ps[0].timeline == 30 + 2 * k) << ps[0].timeline;
    expect_part(ps[1], 3);  // then a generic part by the away side's first
    EXPECT_GE(ps[1].timeline, 16u);
    EXPECT_LE(ps[1].timeline, 28u);
    EXPECT_EQ(intro.phase, 0u);
    EXPECT_EQ(intro.clock, 0.0f);
  }
}

TEST(IntroChoose, TheSameCourtTwiceShowsBothOfItsSequences) {
  Disc d;
  d.court(4);
  Variety v;
  v.rng = 9;
  const std::size_t first = d.choose(v).current->timeline;
  const std::size_t second = d.choose(v).current->timeline;
  EXPECT_EQ((std::set<std::size_t>{first, second}), (std::set<std::size_t>{37, 38}));
}

TEST(IntroChoose, PastTheTenthCourtAPlayerPartOrAGenericOne) {
  Disc d;
  d.court(11);
  Variety v;
  // No away player has a sequence: one generic part, by the home side's first.
  auto ps = parts(d.choose(v));
  ASSERT_EQ(ps.size(), 1u);
  expect_part(ps[0], 0);
  EXPECT_LE(ps[0].timeline, 28u);

  // Record 158 of type 30 in the second away slot: its own sequence 63, triggered by the second
  // away player.
  d.away(1, 158, 30);
  const MatchIntro intro = d.choose(v);
  ps = parts(intro);
  ASSERT_EQ(ps.size(), 1u);
  expect_part(ps[0], 4);
  EXPECT_EQ(ps[0].timeline, 63u);
}

TEST(IntroChoose, PlayerSequencesByTypeAndRecord) {
  struct Case {
    std::size_t record;
    std::int16_t type;
    std::set<std::size_t> timelines;
  };
  const Case cases[] = {
      {158, 30, {63}},     {166, 31, {64}},     {167, 32, {67}}, {169, 33, {69}},     {172, 34, {62}},
      {175, 35, {68}},     {178, 30, {66}},     {181, 35, {65}}, {145, 29, {51, 52}}, {146, 29, {59}},
      {147, 29, {53, 54}}, {148, 29, {56, 57}}, {149, 29, {55}}, {150, 29, {60, 61}},
  };
  for (const Case& c : cases) {
    Disc d;
    d.court(12);
    d.away(2, c.record, c.type);
    Variety v;
    const auto ps = parts(d.choose(v));
    ASSERT_EQ(ps.size(), 1u) << c.record;
    expect_part(ps[0], 5);
    EXPECT_TRUE(c.timelines.contains(ps[0].timeline)) << c.record << " gave " << ps[0].timeline;
  }
}

TEST(IntroChoose, OffTheTableTypesFallThroughToTheNextPlayers) {
  Disc d;
  d.court(12);
  d.away(0, 100, 31);  // type 30..35 but not one of the eight records
  d.away(1, 150, 30);  // a type-29 record with another type
  d.away(2, 147, 29);
  Variety v;
  auto ps = parts(d.choose(v));
  ASSERT_EQ(ps.size(), 1u);
  expect_part(ps[0], 5);
  EXPECT_TRUE(ps[0].timeline == 53 || ps[0].timeline == 54);

  d.away(2, 151, 29);  // past the type-29 records: the generic part
  ps = parts(d.choose(v));
  ASSERT_EQ(ps.size(), 1u);
  expect_part(ps[0], 0);
  EXPECT_LE(ps[0].timeline, 28u);
}

TEST(IntroChoose, SequenceFiftyEightIsTakenWithoutADrawOnCourtNine) {
  Disc d;
  d.court(9);
  d.away(0, 146, 29);
  Variety v;
  v.rng = 3;
  const auto ps = parts(d.choose(v));
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_TRUE(ps[0].timeline == 47 || ps[0].timeline == 48);
  EXPECT_EQ(ps[1].timeline, 58u);
  expect_part(ps[1], 3);
  EXPECT_EQ(v.used.size(), 1u);  // the court's draw only
  EXPECT_FALSE(v.used.contains(58));

  d.court(8);  // elsewhere record 146 draws its own 59
  const auto other = parts(d.choose(v));
  ASSERT_EQ(other.size(), 2u);
  EXPECT_EQ(other[1].timeline, 59u);
  EXPECT_TRUE(v.used.contains(59));
}

TEST(IntroChoose, AType36AwayPlayerNarrowsTheGenericSet) {
  Disc d;
  d.court(12);
  d.away(1, 20, 36);
  Variety v;
  std::set<std::size_t> seen;
  for (int i = 0; i < 9; ++i) seen.insert(d.choose(v).current->timeline);
  EXPECT_EQ(seen.size(), 9u);  // nine draws, none repeated
  EXPECT_EQ(*seen.begin(), 16u);
  EXPECT_EQ(*seen.rbegin(), 24u);
}

TEST(IntroChoose, ADroppedPartLeavesTheOther) {
  // The court's sequences are past a bank of 40: the generic part plays alone, by home's first.
  Disc d;
  d.court(10);
  d.bank.timelines.resize(40);
  Variety v;
  auto ps = parts(d.choose(v));
  ASSERT_EQ(ps.size(), 1u);
  expect_part(ps[0], 0);

  // Playback that cannot be attached (an animation the bank lacks) drops that part.
  Disc e;
  e.court(2);
  for (const std::size_t t : {33u, 34u}) {
    kovo_assets::timeline::Record r;
    kovo_assets::timeline::Actor actor;
    actor.animation = 5000;
    r.payload = actor;
    e.bank.timelines[t].records.push_back(r);
  }
  ps = parts(e.choose(v));
  ASSERT_EQ(ps.size(), 1u);
  expect_part(ps[0], 0);
  EXPECT_LE(ps[0].timeline, 28u);

  // No away players in the world: the player part has no trigger.
  Disc f;
  f.court(12);
  f.away(0, 158, 30);
  f.world.players.resize(3);
  EXPECT_FALSE(f.choose(v).current);
}

// --- Playing --------------------------------------------------------------------------------------

MatchIntro playing(std::uint32_t frames, std::optional<kovo_sim::brevanto::Hold> hold,
                   std::optional<kovo_sim::brevanto::Rerun> rerun, std::size_t queued = 0) {
  MatchIntro intro;
  Part p;
  p.plan.frames = frames;
  p.plan.hold = hold;
  p.plan.rerun = rerun;
  p.timeline = 20;
  intro.current = p;
  for (std::size_t i = 0; i < queued; ++i) {
    Part q = p;
    q.timeline = 21 + i;
    intro.queue.push_back(q);
  }
  return intro;
}

TEST(IntroAdvance, HoldsAtTheHoldFrameForItsLength) {
  MatchIntro intro = playing(100, kovo_sim::brevanto::Hold{10, 5, 0, 0}, std::nullopt);
  kovo_game::intro::advance(intro, 4.0f, false);
  kovo_game::intro::advance(intro, 4.0f, false);
  EXPECT_EQ(intro.clock, 8.0f);
  kovo_game::intro::advance(intro, 4.0f, false);  // 12 passes frame 10: held there, the rest dropped
  EXPECT_EQ(intro.clock, 10.0f);
  EXPECT_EQ(intro.phase, 1u);
  EXPECT_EQ(intro.phase_time, 0.0f);
  kovo_game::intro::advance(intro, 4.0f, false);
  EXPECT_EQ(intro.phase_time, 4.0f);
  EXPECT_EQ(intro.clock, 10.0f);
  kovo_game::intro::advance(intro, 4.0f, false);  // 8 reaches the length 5
  EXPECT_TRUE(intro.held);
  EXPECT_EQ(intro.phase, 0u);
  EXPECT_EQ(intro.clock, 10.0f);
  kovo_game::intro::advance(intro, 4.0f, false);
  EXPECT_EQ(intro.clock, 14.0f);  // and on, never holding again
}

TEST(IntroAdvance, ReplaysTheSlowSegmentAtItsPercent) {
  MatchIntro intro = playing(60, std::nullopt, kovo_sim::brevanto::Rerun{20, 30, 50, 0}, 1);
  for (int i = 0; i < 3; ++i) kovo_game::intro::advance(intro, 10.0f, false);
  EXPECT_EQ(intro.phase, 2u);  // reached frame 30
  EXPECT_EQ(intro.clock, 30.0f);
  EXPECT_EQ(intro.phase_time, 20.0f);
  kovo_game::intro::advance(intro, 10.0f, false);
  EXPECT_EQ(intro.phase_time, 25.0f);  // at half speed
  kovo_game::intro::advance(intro, 10.0f, false);
  EXPECT_TRUE(intro.slowed);
  EXPECT_EQ(intro.phase, 0u);
  kovo_game::intro::advance(intro, 10.0f, false);
  EXPECT_EQ(intro.clock, 40.0f);
  kovo_game::intro::advance(intro, 10.0f, false);
  EXPECT_EQ(intro.clock, 50.0f);
  // 60 reaches the last frame, 59: the queued part takes over from its start.
  kovo_game::intro::advance(intro, 10.0f, false);
  ASSERT_TRUE(intro.current);
  EXPECT_EQ(intro.current->timeline, 21u);
  EXPECT_TRUE(intro.queue.empty());
  EXPECT_EQ(intro.clock, 0.0f);
  EXPECT_FALSE(intro.slowed);
  for (int i = 0; i < 10 && intro.current; ++i) kovo_game::intro::advance(intro, 10.0f, false);
  EXPECT_FALSE(intro.current);
}

TEST(IntroAdvance, AMissingHoldOrReplayLeavesItsPhase) {
  MatchIntro intro = playing(60, std::nullopt, std::nullopt);
  intro.phase = 1;
  kovo_game::intro::advance(intro, 1.0f, false);
  EXPECT_TRUE(intro.held);
  EXPECT_EQ(intro.phase, 0u);
  intro.phase = 2;
  kovo_game::intro::advance(intro, 1.0f, false);
  EXPECT_TRUE(intro.slowed);
  EXPECT_EQ(intro.phase, 0u);
  EXPECT_EQ(intro.clock, 0.0f);
}

TEST(IntroAdvance, SkippingEndsEveryPart) {
  MatchIntro intro = playing(60, kovo_sim::brevanto::Hold{10, 5, 0, 0}, std::nullopt, 2);
  intro.clock = 12.0f;
  intro.phase = 1;
  intro.held = true;
  kovo_game::intro::advance(intro, 1.0f, true);
  EXPECT_EQ(intro, MatchIntro{});
}

// --- The systems ---------------------------------------------------------------------------------

// A key pressed in the frame, after the input step has forgotten the last frame's presses.
struct Press {
  std::optional<engine::KeyCode> key;
};
void press_in_frame(engine::ResMut<Press> p, engine::ResMut<engine::ButtonInput<engine::KeyCode>> keys) {
  if (p->key) keys->press(*p->key);
  p->key.reset();
}

struct Rig {
  engine::App app;
  Rig() {
    kovo_game_test::core_app(app, 1.0 / 60.0);
    app.insert_resource(Press{});
    app.add_systems(engine::Update, engine::chain(press_in_frame, kovo_game::intro::step));
    app.insert_resource(playing(100, std::nullopt, std::nullopt));
    app.insert_resource(kovo_game::game::Paused{});
    app.update();
  }
  MatchIntro& intro() { return app.world().resource<MatchIntro>(); }
  kovo_game::game::Paused& paused() { return app.world().resource<kovo_game::game::Paused>(); }
  void press(engine::KeyCode k) { app.world().resource<Press>().key = k; }
};

TEST(IntroStep, PlaysByTheVirtualClockAndStopsWhileFrozen) {
  Rig rig;
  const float first = rig.intro().clock;
  EXPECT_GT(first, 0.0f);
  rig.app.update();
  EXPECT_FLOAT_EQ(rig.intro().clock, first + 1.0f);  // a 60th of a second is one frame

  rig.paused().frozen = true;
  const MatchIntro before = rig.intro();
  rig.press(engine::KeyCode::Enter);
  rig.app.update();
  EXPECT_EQ(rig.intro(), before);  // neither moves nor skips

  rig.paused().frozen = false;
  rig.press(engine::KeyCode::KeyP);
  rig.app.update();
  EXPECT_FALSE(rig.intro().current);
  EXPECT_TRUE(
      kovo_game::intro::finished(engine::OptRes<MatchIntro>(&rig.intro(), engine::detail::ResourceTicks{})));
}

TEST(IntroStart, ReplacesTheLastIntroAndKeepsTheRunsVariety) {
  engine::World w;
  w.insert_resource(playing(100, std::nullopt, std::nullopt));
  kovo_game::intro::start(w);  // no match loaded: an empty intro
  EXPECT_EQ(w.resource<MatchIntro>(), MatchIntro{});
  ASSERT_NE(w.find_resource<Variety>(), nullptr);
  EXPECT_EQ(w.resource<Variety>().rng & 1u, 1u);  // seeded odd from the clock

  Variety kept;
  kept.rng = 42;
  kept.used = {17};
  w.insert_resource(kept);
  kovo_game::intro::start(w);
  EXPECT_EQ(w.resource<Variety>().rng, 42u);
  EXPECT_EQ(w.resource<Variety>().used, (std::set<std::size_t>{17}));
}

TEST(IntroStep, FinishedWithoutAnIntroOrOnceItIsOver) {
  const MatchIntro over;
  const MatchIntro on = playing(10, std::nullopt, std::nullopt);
  EXPECT_TRUE(
      kovo_game::intro::finished(engine::OptRes<MatchIntro>(nullptr, engine::detail::ResourceTicks{})));
  EXPECT_TRUE(kovo_game::intro::finished(engine::OptRes<MatchIntro>(&over, engine::detail::ResourceTicks{})));
  EXPECT_FALSE(kovo_game::intro::finished(engine::OptRes<MatchIntro>(&on, engine::detail::ResourceTicks{})));
}

}  // namespace
}  // namespace intro_test

// The set plays: their start with its first orders and draws, their end and opportunity tables,
// the shared steps and court tests, and the per-tick scripts, on small courts set by hand. Team 0
// attacks the hoop at x = 36.75 (team 1 the one at -36.75).
#include "kovo_sim/ai/plays.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kovo_sim/ai/coach.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/ai_words_reader.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace plays_test {
namespace {

using ai_court_fixture::Spot;
using ai_court_fixture::View;
using plays::Play;

// The player's rating value read by rating kind k.
constexpr std::array<std::size_t, 10> kRatingValue{0, 1, 2, 3, 8, 4, 5, 6, 7, 9};

void rate(World& w, std::size_t p, std::uint32_t kind, std::int32_t value) {
  w.players[p].ratings[kRatingValue[kind]] = static_cast<float>(value) / 99.0f;
}

// Three attackers (0 ball carrier, 1 post, 2 perimeter by their role bytes) and three defenders.
World half_court(std::vector<Spot> spots = {{0, 20.0f, 0.0f},
                                            {0, 30.0f, -8.0f},
                                            {0, 14.0f, 18.0f},
                                            {1, 24.0f, 0.0f},
                                            {1, 31.0f, -6.0f},
                                            {1, 17.0f, 16.0f}}) {
  World w = ai_court_fixture::court(spots);
  w.ai.brains[0].style = 1;
  w.ai.brains[1].style = 2;
  w.ai.brains[2].style = 3;
  w.ball.state = ball::Held{0};
  return w;
}

std::span<Brain> brains_of(World& w) { return {w.ai.brains.data(), w.ai.brains.size()}; }

bool empty_queues(const World& w) {
  for (const Brain& b : w.ai.brains) {
    if (!b.nodes.empty()) return false;
  }
  return true;
}

template <class A>
const A* front(const World& w, std::size_t p) {
  const auto& nodes = w.ai.brains[p].nodes;
  return nodes.empty() ? nullptr : std::get_if<A>(&nodes.front().act);
}

template <class A>
const A* at(const World& w, std::size_t p, std::size_t k) {
  const auto& nodes = w.ai.brains[p].nodes;
  return k < nodes.size() ? std::get_if<A>(&nodes[k].act) : nullptr;
}

// --- Beginning a play ---------------------------------------------------------------------------------

TEST(PlayBegin, WithoutTheBallEveryKindButTheDriveIsOverAtOnceWithoutOrdersOrDraws) {
  for (std::int32_t kind = 0; kind <= 17; ++kind) {
    if (kind == 4) continue;
    SCOPED_TRACE(kind);
    World w = half_court();
    w.ball.state = ball::Held{3};
    View v(w);
    Ctx ctx = v.ctx();
    const Play play = Play::begin(ctx, brains_of(w), 0, kind, 2);
    EXPECT_TRUE(play.ended);
    EXPECT_EQ(play.handler, -1);
    EXPECT_EQ(play.post, 1);
    EXPECT_EQ(play.perim, 2);
    EXPECT_EQ(play.memo[0], kind == 3 || kind == 7 || kind == 9 ? 1 : 0);
    EXPECT_TRUE(empty_queues(w));
    EXPECT_EQ(draws::between(w.generator, v.draws), 0u);
    EXPECT_TRUE(play.done(ctx, brains_of(w), 0));
  }
}

TEST(PlayBegin, TheDriveNeedsOnlyAHandlerAndEndsWithTheBallElsewhereOrAfter360Ticks) {
  World w = half_court();
  w.ai.brains[1].style = 0;
  w.ai.brains[2].style = 0;
  View v(w);
  Ctx ctx = v.ctx();
  Play play = Play::begin(ctx, brains_of(w), 0, 4, std::nullopt);
  EXPECT_TRUE(play.ended);  // nobody posts; the drive does not look
  EXPECT_EQ(play.handler, 0);
  ASSERT_NE(front<offence::Drive>(w, 0), nullptr);
  EXPECT_FALSE(play.done(ctx, brains_of(w), 0));
  play.age = 360;
  EXPECT_FALSE(play.done(ctx, brains_of(w), 0));
  play.age = 361;
  EXPECT_TRUE(play.done(ctx, brains_of(w), 0));

  play.age = 10;
  w.ball.state = ball::Held{2};
  View later(w);
  EXPECT_TRUE(play.done(later.ctx(), brains_of(w), 0));
}

TEST(PlayBegin, APostFeedWithNobodyAbleToPostDrawsOnlyTheInsideFlag) {
  // Both team-mates stand behind the centre line, 30 ft lengthwise from the holder.
  World w = half_court({{0, 20.0f, 0.0f},
                        {0, -10.0f, -8.0f},
                        {0, -10.0f, 18.0f},
                        {1, 24.0f, 0.0f},
                        {1, -5.0f, -6.0f},
                        {1, -5.0f, 16.0f}});
  View v(w);
  Ctx ctx = v.ctx();
  const Play play = Play::begin(ctx, brains_of(w), 0, 0, std::nullopt);
  EXPECT_TRUE(play.ended);
  EXPECT_EQ(play.memo[2], 0);
  EXPECT_EQ(draws::between(w.generator, v.draws), 1u);
  EXPECT_TRUE(empty_queues(w));
}

TEST(PlayBegin, APostFeedTakesTheInsideFlagThenThePostManFromOneDrawThenTheOrders) {
  // The post bits by who can post: a man is kept from posting by standing behind the centre line.
  struct Case {
    const char* name;
    bool first;
    bool second;
  };
  for (const Case& c :
       {Case{"first only", true, false}, Case{"second only", false, true}, Case{"both", true, true}}) {
    SCOPED_TRACE(c.name);
    World w = half_court({{0, 20.0f, 0.0f},
                          {0, c.first ? 30.0f : -10.0f, -8.0f},
                          {0, c.second ? 14.0f : -10.0f, 18.0f},
                          {1, 24.0f, 0.0f},
                          {1, 31.0f, -6.0f},
                          {1, 17.0f, 16.0f}});
    View v(w);
    Ctx ctx = v.ctx();
    const Play play = Play::begin(ctx, brains_of(w), 0, 0, std::nullopt);
    ASSERT_FALSE(play.ended);

    // Replay the draws: the inside flag, the post man, then the feeder's and the cut's own.
    World expect = w;
    expect.ai.brains = std::vector<Brain>(6);
    rng::Rng g = w.generator;
    const bool inside = g.next_u32() % 2 == 0;
    const std::uint32_t r = g.next_u32();
    const std::size_t m = c.first && c.second ? (r % 2 == 0 ? 1 : 2) : (c.first ? 1 : 2);
    const std::size_t third = m == 1 ? 2 : 1;
    EXPECT_EQ(play.memo[2], inside ? 1 : 0);
    EXPECT_EQ(play.post, static_cast<std::int32_t>(m));
    EXPECT_EQ(play.perim, static_cast<std::int32_t>(third));
    // The holder stands at z 0: the post spot is on the third man's side away from him.
    const float z_third = w.players[third].position[1];
    EXPECT_EQ(play.memo[1], 0.0f > z_third ? 6 : 5);

    View replay(expect);
    replay.draws = g;
    Ctx rc = replay.ctx();
    const auto feeder = offence::Feeder::make(rc, 0, m, play.memo[1], inside);
    const auto cut = spots::PostCut::make(rc, m, static_cast<std::uint32_t>(play.memo[1]), inside, true);
    ASSERT_NE(front<offence::Feeder>(w, 0), nullptr);
    EXPECT_EQ(*front<offence::Feeder>(w, 0), feeder);
    ASSERT_NE(front<spots::PostCut>(w, m), nullptr);
    EXPECT_EQ(*front<spots::PostCut>(w, m), cut);
    ASSERT_NE(front<spots::PerimPlayer>(w, third), nullptr);
    EXPECT_TRUE(front<spots::PerimPlayer>(w, third)->called);
    EXPECT_EQ(v.draws, replay.draws);
  }
}

TEST(PlayBegin, AFeedCutWithTheHandlerFeaturedOrALowBitsDrawLetsTheHandlerActAlone) {
  // Kind 3 featuring the handler: no partner draw; his lane blocked by his defender, he isolates
  // (no draw at all).
  {
    World w = half_court();
    View v(w);
    Ctx ctx = v.ctx();
    const Play play = Play::begin(ctx, brains_of(w), 0, 3, 0);
    EXPECT_EQ(play.memo[1], 0);
    EXPECT_EQ(play.memo[5], 0);
    EXPECT_EQ(play.memo[8], 0);
    EXPECT_EQ(play.memo[6], 1);  // z 0 is not above 0
    EXPECT_EQ(play.memo[2], 1);
    EXPECT_EQ(play.memo[3], 2);
    EXPECT_NE(front<offence::Iso>(w, 0), nullptr);
    EXPECT_EQ(front<offence::Iso>(w, 0)->defender, -1);
    EXPECT_NE(front<spots::PerimPlayer>(w, 1), nullptr);
    EXPECT_NE(front<spots::PerimPlayer>(w, 2), nullptr);
    EXPECT_EQ(draws::between(w.generator, v.draws), 0u);
  }
  // Kind 2 with both mates fit and a first draw whose low three bits are 0: no partner draw.
  {
    World w = half_court();
    for (std::size_t p : {1, 2}) rate(w, p, 7, 60);
    const auto g = draws::seeded([](rng::Rng& r) { return (r.next_u32() & 7) == 0; });
    ASSERT_TRUE(g);
    w.generator = *g;
    View v(w);
    Ctx ctx = v.ctx();
    const Play play = Play::begin(ctx, brains_of(w), 0, 2, std::nullopt);
    EXPECT_EQ(play.memo[1], 0);
    EXPECT_EQ(play.memo[5], 0);
    EXPECT_EQ(play.memo[8], 1);
    // The handler's own orders follow the low-bits draw alone.
    const auto& first = w.ai.brains[0].nodes;
    ASSERT_FALSE(first.empty());
    if (std::holds_alternative<moves::CarrierMove>(first.front().act)) {
      ASSERT_EQ(first.size(), 2u);
      const auto* pause = at<offence::CarrierPause>(w, 0, 1);
      ASSERT_NE(pause, nullptr);
      EXPECT_EQ(pause->advance, 3.0f);
      EXPECT_TRUE(pause->eager);
      EXPECT_EQ(pause->margin, 9.0f);
    } else {
      EXPECT_NE(front<offence::Drive>(w, 0), nullptr);
    }
  }
}

TEST(PlayBegin, TheLobHeightComesFromOneDrawAndTheBallsOwner) {
  // With no person playing the skill value (10, 10, 0, 0) is 4.6875 at any catch-up value: 5 percent.
  struct Case {
    const char* name;
    bool high;      // the draw's remainder below 5
    float owner_x;  // where the holder stands
    float height;
  };
  for (const Case& c : {Case{"the high lob", true, 30.0f, 9.0f}, Case{"from far out", false, 10.0f, 5.0f},
                        Case{"from near", false, 20.0f, 6.0f}}) {
    SCOPED_TRACE(c.name);
    World w = half_court({{0, c.owner_x, 0.0f},
                          {0, 30.0f, -8.0f},
                          {0, 14.0f, 18.0f},
                          {1, 24.0f, 0.0f},
                          {1, 31.0f, -6.0f},
                          {1, 17.0f, 16.0f}});
    const auto g = draws::seeded([&](rng::Rng& r) { return (r.next_u32() % 100 < 5) == c.high; });
    ASSERT_TRUE(g);
    w.generator = *g;
    View v(w);
    Ctx ctx = v.ctx();
    const Play play = Play::begin(ctx, brains_of(w), 0, 15, 1);
    EXPECT_FALSE(play.ended);
    EXPECT_EQ(std::bit_cast<float>(play.memo[1]), c.height);
    EXPECT_EQ(draws::between(*g, v.draws), 1u);
    ASSERT_NE(front<moves::Leaper>(w, 1), nullptr);
    EXPECT_EQ(*front<moves::Leaper>(w, 1), moves::Leaper{});
  }
}

// --- The end of a play and what it allows ---------------------------------------------------------------

TEST(PlayDone, TheFeedCutFinishLimitFollowsTheSkillAndThePostAndCutEndsPastItsWindow) {
  World w = half_court();
  View v(w);
  Ctx ctx = v.ctx();
  Play play;
  play.kind = 3;
  play.handler = 0;
  // No person plays and the level match gives the catch-up value 3: (3.5, 4.5, 5, 5) blends to
  // 4.53125 seconds, 271 ticks.
  ASSERT_EQ(skill::catch_up(ctx, 0), 3);
  play.age = 271;
  EXPECT_FALSE(play.done(ctx, brains_of(w), 0));
  play.age = 272;
  EXPECT_TRUE(play.done(ctx, brains_of(w), 0));

  // The feed window: 18 ticks and 60 x 0.984375 (59) of the blend of (1.5, 1, 1, 0.5).
  const Play cut = Play::begin(ctx, brains_of(w), 0, 13, std::nullopt);
  ASSERT_FALSE(cut.ended);
  EXPECT_EQ(cut.memo[3], 77);
  Play later = cut;
  later.memo[2] = 77;
  EXPECT_FALSE(later.done(ctx, brains_of(w), 0));
  later.memo[2] = 78;
  EXPECT_TRUE(later.done(ctx, brains_of(w), 0));
}

TEST(PlayAllows, TheOpportunityTables) {
  World w = half_court();
  View v(w);
  const Ctx ctx = v.ctx();
  const auto allows = [&](std::int32_t kind, std::int32_t opportunity, std::int32_t memo8 = 0) {
    Play play;
    play.kind = kind;
    play.memo[8] = memo8;
    return play.allows(ctx, 0, opportunity);
  };
  for (std::int32_t o = 0; o <= 4; ++o) {
    SCOPED_TRACE(o);
    EXPECT_FALSE(allows(10, o));
    EXPECT_EQ(allows(15, o), o != 0);
    EXPECT_TRUE(allows(0, o));
    EXPECT_TRUE(allows(-1, o));
    // The holder 16.75 ft out, inside the arc, no drive flag: only the alley-oop.
    EXPECT_EQ(allows(3, o), o == 4);
    EXPECT_TRUE(allows(3, o, 1));
  }
  // Kind 12: a pass needs an open team-mate, the holder's own play a good shot; the rest is free.
  EXPECT_TRUE(allows(12, 3));
  EXPECT_TRUE(allows(12, 4));
  World loose = half_court();
  loose.ball.state = ball::Held{3};
  View lv(loose);
  Play relocate;
  relocate.kind = 12;
  EXPECT_FALSE(relocate.allows(lv.ctx(), 0, 0));
  EXPECT_FALSE(relocate.allows(lv.ctx(), 0, 1));
  // Kind 3 near the hoop: the holder's own play and opportunity 2 open up.
  World near = half_court({{0, 25.0f, 0.0f}, {0, 30.0f, -8.0f}, {0, 14.0f, 18.0f}});
  View nv(near);
  Play finish;
  finish.kind = 3;
  EXPECT_TRUE(finish.allows(nv.ctx(), 0, 1));
  EXPECT_TRUE(finish.allows(nv.ctx(), 0, 2));
  EXPECT_FALSE(finish.allows(nv.ctx(), 0, 0));
}

TEST(PlayWords, SeventeenWordsAndTheFlagCheck) {
  Play play;
  play.kind = 13;
  play.memo[9] = -4;
  words::Words out = words::of(play);
  ASSERT_EQ(out.size(), 17u);
  {
    kovo_sim::ai::words_reader::Over r(out);
    const auto back = words_reader::read<Play>(r);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, play);
  }
  {
    const words::Words short_(out.begin(), out.begin() + 16);
    kovo_sim::ai::words_reader::Over r(short_);
    const auto back = words_reader::read<Play>(r);
    ASSERT_FALSE(back);
    EXPECT_EQ(back.error(), "AI state cut short");
  }
  {
    out[6] = 2;
    kovo_sim::ai::words_reader::Over r(out);
    const auto back = words_reader::read<Play>(r);
    ASSERT_FALSE(back);
    EXPECT_EQ(back.error(), "bad AI flag 2");
  }
}

// --- Steps ----------------------------------------------------------------------------------------------

TEST(PlaySteps, TheScreenEndsWithAFarDefenderAndTakesTheSecondMateOnATie) {
  {
    // The handler's defender (slot 0) 21 ft away.
    World w = half_court({{0, 10.0f, 0.0f},
                          {0, 20.0f, -8.0f},
                          {0, 20.0f, 8.0f},
                          {1, 31.0f, 0.0f},
                          {1, 31.0f, -6.0f},
                          {1, 17.0f, 16.0f}});
    View v(w);
    Ctx ctx = v.ctx();
    Play play;
    play.kind = 6;
    play.handler = 0;
    play.set_screen(ctx, brains_of(w));
    EXPECT_TRUE(play.ended);
    EXPECT_TRUE(empty_queues(w));
    EXPECT_EQ(draws::between(w.generator, v.draws), 0u);
  }
  {
    // Both mates up-court and 12.8 ft from the handler.
    World w = half_court({{0, 10.0f, 0.0f},
                          {0, 20.0f, -8.0f},
                          {0, 20.0f, 8.0f},
                          {1, 14.0f, 0.0f},
                          {1, 31.0f, -6.0f},
                          {1, 17.0f, 16.0f}});
    w.ai.brains[0].pick_flag = true;
    w.ai.brains[2].pick_flag = true;
    View v(w);
    Ctx ctx = v.ctx();
    Play play;
    play.kind = 7;
    play.handler = 0;
    play.set_screen(ctx, brains_of(w));
    EXPECT_FALSE(play.ended);
    EXPECT_EQ(play.memo[1], 2);
    EXPECT_EQ(play.memo[2], 1);
    ASSERT_NE(front<spots::CutMove>(w, 2), nullptr);
    const auto* run = front<picks::RunPick>(w, 0);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->screener, 2);
    EXPECT_EQ(run->focus, -1);
    EXPECT_TRUE(run->round);
    // The run point lies 27.25 ft out from the attacked hoop.
    EXPECT_NEAR(std::hypot(run->spot[0] - 36.75f, run->spot[1]), 27.25f, 1e-3f);
    ASSERT_NE(front<spots::PerimPlayer>(w, 1), nullptr);
    EXPECT_FALSE(w.ai.brains[0].pick_flag);
    EXPECT_FALSE(w.ai.brains[2].pick_flag);
  }
}

TEST(PlaySteps, TheCutterCutsByTheTableFrom20FtAndNearerOnlyOnTheFirstCall) {
  struct Case {
    const char* name;
    Spot cutter;
    bool first;
    std::optional<std::uint32_t> sector;  // none: no order
  };
  // The handler stands at the top (sector 2); the cutter's band picks the row.
  for (const Case& c : {
           Case{"20 ft straight out: band 2, column 2", {0, 16.75f, 0.0f}, false, 0},
           Case{"band 0 on the baseline side", {0, 30.0f, -25.0f}, false, 4},
           Case{"band 4 on the other side", {0, 30.0f, 25.0f}, false, 0},
           Case{"19.9 ft out, not the first call", {0, 16.85f, 0.0f}, false, std::nullopt},
           Case{"19.9 ft out, the first call: the far wing", {0, 16.85f, 0.5f}, true, 4},
       }) {
    SCOPED_TRACE(c.name);
    World w = half_court({{0, 6.0f, 0.0f}, c.cutter, {0, 14.0f, 18.0f}});
    View v(w);
    Ctx ctx = v.ctx();
    Play play;
    play.kind = 5;
    play.handler = 0;
    play.memo[0] = 1;
    play.memo[2] = 7;
    play.cutter_cut(ctx, brains_of(w), c.first);
    const auto* cut = front<spots::CutMove>(w, 1);
    if (!c.sector) {
      EXPECT_EQ(cut, nullptr);
      EXPECT_EQ(play.memo[2], 7);
      continue;
    }
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->sector, *c.sector);
    EXPECT_EQ(cut->cut, c.first ? spots::Cut::Straight : spots::Cut::Basket);
    EXPECT_EQ(play.memo[2], c.first ? 0 : 3);
  }
}

TEST(PlaySteps, TheKickOutNeverGoesToTheFeaturedHandlerAndThePullUpKeepsADriveGoing) {
  World w = half_court();
  rate(w, 0, 1, 80);
  View v(w);
  Ctx ctx = v.ctx();
  Play play;
  play.kind = 10;
  play.handler = 0;
  play.featured = 0;
  EXPECT_FALSE(play.kick_to_shooter(ctx, brains_of(w), 0));
  EXPECT_EQ(play.memo[1], 0);
  EXPECT_TRUE(empty_queues(w));

  // A good driver (rating 2 of 60) with a weak handle (rating 1 of 30) drives.
  rate(w, 0, 2, 60);
  rate(w, 0, 1, 30);
  View v2(w);
  Ctx c2 = v2.ctx();
  offence::Drive driving{};
  driving.range = 5.0f;
  w.ai.brains[0].push(driving);
  play.pull_up(c2, brains_of(w));
  EXPECT_EQ(play.memo[3], 1);
  ASSERT_NE(front<offence::Drive>(w, 0), nullptr);
  EXPECT_EQ(front<offence::Drive>(w, 0)->range, 5.0f);  // the same drive, left alone
  EXPECT_EQ(draws::between(w.generator, v2.draws), 0u);

  w.ai.brains[0].nodes.clear();
  w.ai.brains[0].push(offence::CarrierPause{});
  View v3(w);
  Ctx c3 = v3.ctx();
  play.pull_up(c3, brains_of(w));
  ASSERT_EQ(w.ai.brains[0].nodes.size(), 1u);
  ASSERT_NE(front<offence::Drive>(w, 0), nullptr);
  EXPECT_EQ(front<offence::Drive>(w, 0)->range, 0.0f);  // a fresh drive
  EXPECT_EQ(draws::between(w.generator, v3.draws), 1u);
}

// --- Court tests ------------------------------------------------------------------------------------------

TEST(PlaysCourtTests, PostingBehindTheCentreLineDoubleTeamsAndTheKindsNobodySuits) {
  // A mate 6 ft behind the centre line posts only near the holder lengthwise; then his defender
  // (slot 1, 0.2 ft taller and weaker) lets him.
  struct Case {
    float holder_x;
    bool expected;
  };
  for (const Case& c : {Case{8.0f, true}, Case{9.0f, false}}) {
    World w = half_court({{0, c.holder_x, 0.0f},
                          {0, -6.0f, -8.0f},
                          {0, 14.0f, 18.0f},
                          {1, 24.0f, 0.0f},
                          {1, -8.0f, -6.0f},
                          {1, 17.0f, 16.0f}});
    w.players[4].reach = w.players[1].reach + 0.2f * 1.5694f;
    rate(w, 1, 4, 60);
    rate(w, 4, 4, 40);
    View v(w);
    EXPECT_EQ(plays::can_post(v.ctx(), 0, 1), c.expected) << c.holder_x;
  }
  {
    World w = half_court();
    w.players[4].reach = w.players[1].reach + 0.2f * 1.5694f;
    rate(w, 1, 4, 40);
    rate(w, 4, 4, 60);
    View v(w);
    EXPECT_FALSE(plays::can_post(v.ctx(), 0, 1));  // taller and stronger
  }
  {
    // One opponent 4 ft away, the second 6 ft: no double team at margin 5.
    World w = half_court({{0, 20.0f, 0.0f}, {1, 24.0f, 0.0f}, {1, 20.0f, 6.0f}});
    View v(w);
    EXPECT_FALSE(plays::double_teamed(v.ctx(), 0, 5.0f));
    EXPECT_TRUE(plays::double_teamed(v.ctx(), 0, 6.5f));
  }
  {
    // Both well behind him (farther from the hoop by 4 ft): no double team.
    World w = half_court({{0, 30.0f, 0.0f}, {1, 26.0f, 2.0f}, {1, 26.0f, -2.0f}});
    View v(w);
    EXPECT_FALSE(plays::double_teamed(v.ctx(), 0, 5.0f));
  }
  World w = half_court();
  for (std::size_t p = 0; p < 3; ++p) {
    for (std::uint32_t k = 0; k < 10; ++k) rate(w, p, k, 99);
  }
  View v(w);
  const Ctx ctx = v.ctx();
  for (std::size_t p = 0; p < 3; ++p) {
    EXPECT_FALSE(plays::suits(ctx, 0, 14, p));
    EXPECT_FALSE(plays::suits(ctx, 0, 15, p));
    EXPECT_FALSE(plays::suits(ctx, 0, 10, p));
    EXPECT_TRUE(plays::suits(ctx, 0, 8, p));
    EXPECT_EQ(plays::suits(ctx, 0, 4, p), p == 0);
    EXPECT_EQ(plays::suits(ctx, 0, 12, p), p != 0);
  }
}

// --- The per-tick scripts ---------------------------------------------------------------------------------

// One update of the play on a fresh view of `w`; the world's generator takes the view's draws.
void step(World& w, Play& play, std::size_t team = 0) {
  View v(w);
  Ctx ctx = v.ctx();
  play.update(ctx, brains_of(w), team);
  w.generator = v.draws;
}

TEST(PlayUpdate, AFeedCutReceiverDrivesOutOfHisPauseByThe61stTickOrFromThe10thWithAnOpenLane) {
  struct Case {
    const char* name;
    std::int32_t kind;
    std::int32_t may_drive;  // memo[8]
    float defender_x;        // his defender in the lane at x 30, or far away
    std::int32_t drive_at;   // the pause tick of the drive
  };
  for (const Case& c :
       {Case{"kind 2, lane shut", 2, 0, 30.0f, 61}, Case{"kind 2, lane open", 2, 0, -30.0f, 10},
        Case{"kind 3 with the drive flag, lane open", 3, 1, -30.0f, 10}}) {
    SCOPED_TRACE(c.name);
    World w = half_court({{0, 0.0f, 10.0f},
                          {0, 25.0f, 0.0f},
                          {0, 10.0f, 20.0f},
                          {1, -30.0f, 20.0f},
                          {1, c.defender_x, 0.0f},
                          {1, -30.0f, -20.0f}});
    w.ball.state = ball::Held{1};
    w.ai.brains[1].push(offence::CarrierPause{});
    Play play;
    play.kind = c.kind;
    play.handler = 0;
    play.memo = {c.kind == 3 ? 1 : 0, 1, 0, 2, 1, 1, 3, 1, c.may_drive, 0};  // caught, spaced
    std::int32_t drove = 0;
    for (std::int32_t tick = 2; tick <= 70 && drove == 0; ++tick) {
      step(w, play);
      ASSERT_EQ(play.memo[7], tick);
      if (front<offence::Drive>(w, 1) != nullptr) drove = tick;
    }
    EXPECT_EQ(drove, c.drive_at);
  }
}

TEST(PlayUpdate, AFinishingReceiver31FtOutIsolatesOnThe10thPauseTick) {
  World w = half_court({{0, 0.0f, 10.0f},
                        {0, 5.75f, 0.0f},
                        {0, 10.0f, 20.0f},
                        {1, -30.0f, 20.0f},
                        {1, -30.0f, 0.0f},
                        {1, -30.0f, -20.0f}});
  w.ball.state = ball::Held{1};
  w.ai.brains[1].push(offence::CarrierPause{});
  Play play;
  play.kind = 3;
  play.handler = 0;
  play.memo = {1, 1, 0, 2, 1, 1, 3, 1, 0, 0};
  for (std::int32_t tick = 2; tick <= 9; ++tick) step(w, play);
  EXPECT_NE(front<offence::CarrierPause>(w, 1), nullptr);
  step(w, play);
  EXPECT_EQ(play.memo[7], 10);
  ASSERT_NE(front<offence::Iso>(w, 1), nullptr);
  EXPECT_EQ(front<offence::Iso>(w, 1)->defender, -1);
}

TEST(PlayUpdate, ACutterPlayPassesToTheFeaturedManInside32FtAfter177Ticks) {
  // The handler 41.75 ft out may always pass; the featured cutter stands 25 ft out.
  World w = half_court({{0, -5.0f, 0.0f},
                        {0, 11.75f, 0.0f},
                        {0, 10.0f, 20.0f},
                        {1, -30.0f, 20.0f},
                        {1, -30.0f, 0.0f},
                        {1, -30.0f, -20.0f}});
  Play play;
  play.kind = 5;
  play.handler = 0;
  play.featured = 1;
  play.memo[0] = 1;
  play.memo[1] = 2;
  play.age = 177;
  step(w, play);
  EXPECT_TRUE(w.ai.brains[0].nodes.empty());
  play.age = 178;
  step(w, play);
  ASSERT_NE(front<offence::Pass>(w, 0), nullptr);
  EXPECT_EQ(front<offence::Pass>(w, 0)->target, 1);
}

TEST(PlayUpdate, TheScreenIsSetWhenBothSticksRestedFor25TicksAwayFromTheirZones) {
  World w = half_court();
  Play play;
  play.kind = 6;
  play.handler = 0;
  play.memo = {0, 1, 2, -1, 0, 0, 1, 0, 0, 0};  // target zones where neither stands
  for (std::int32_t tick = 1; tick <= 24; ++tick) step(w, play);
  EXPECT_EQ(play.memo[7], 24);
  EXPECT_EQ(play.memo[4], 0);
  EXPECT_TRUE(w.ai.brains[1].nodes.empty());
  step(w, play);
  EXPECT_EQ(play.memo[4], 1);
  const auto* pick = front<picks::SetPick>(w, 1);
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(*pick, picks::SetPick::make(0, false));
  ASSERT_NE(front<spots::PerimPlayer>(w, 2), nullptr);
  EXPECT_FALSE(play.ended);
  // Once a pick is over the play ends.
  w.ai.brains[1].pick_flag = true;
  step(w, play);
  EXPECT_TRUE(play.ended);
}

TEST(PlayUpdate, TheKickOutWaitsByTheHandlersRatingsAndNotAtTheEndOfTheShotClock) {
  struct Case {
    const char* name;
    std::int32_t handle;                // rating 1
    std::int32_t shooting;              // rating 7
    std::optional<float> clock;         // the shot clock's seconds, none without one
    std::optional<std::int32_t> limit;  // none: no kick-out within 300 ticks
  };
  for (const Case& c : {Case{"both 50", 50, 50, std::nullopt, 240}, Case{"both 0", 0, 0, std::nullopt, 90},
                        Case{"rating 1 of 15", 15, 50, std::nullopt, 178},
                        Case{"three seconds on the shot clock", 50, 50, 3.0f, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    // The handler 26.75 ft out; both team-mates up-court and open for the kick.
    World w = half_court({{0, 10.0f, 0.0f},
                          {0, 20.0f, -20.0f},
                          {0, 20.0f, 20.0f},
                          {1, -30.0f, 20.0f},
                          {1, -30.0f, 0.0f},
                          {1, -30.0f, -20.0f}});
    rate(w, 0, 1, c.handle);
    rate(w, 0, 7, c.shooting);
    rate(w, 0, 2, 0);  // no driver: the pull-up isolates and the limit stays
    if (c.clock) {
      w.rules.shot_clock_on = 1;
      w.shot_clock = *c.clock;
    }
    Play play;
    play.kind = 10;
    play.handler = 0;
    play.post = 1;
    play.perim = 2;
    play.memo[0] = -1;
    std::optional<std::int32_t> kicked;
    for (std::int32_t tick = 1; tick <= 300 && !kicked; ++tick) {
      step(w, play);
      if (play.memo[1] != 0) kicked = play.memo[2] - 1;
    }
    EXPECT_EQ(kicked, c.limit);
    if (!c.limit) {
      EXPECT_EQ(front<offence::Pass>(w, 0), nullptr);
      continue;
    }
    ASSERT_NE(front<offence::Pass>(w, 0), nullptr);
    EXPECT_EQ(front<offence::Pass>(w, 0)->target, play.memo[0]);
  }
}

TEST(PlayUpdate, TheLobIsAbandonedByDrawFromFarOutOrWithTheThrowerDown) {
  struct Case {
    const char* name;
    float thrower_x;
    bool down;
    std::uint32_t remainder;  // of the one draw
    bool abandoned;
  };
  for (const Case& c : {Case{"30 ft out, remainder 9", 6.75f, false, 9, true},
                        Case{"30 ft out, remainder 10: thrown", 6.75f, false, 10, false},
                        Case{"the thrower down, remainder 89", 20.0f, true, 89, true}}) {
    SCOPED_TRACE(c.name);
    World w = half_court({{0, c.thrower_x, 0.0f},
                          {0, 30.0f, 5.0f},
                          {0, 10.0f, 20.0f},
                          {1, -30.0f, 20.0f},
                          {1, -30.0f, 0.0f},
                          {1, -30.0f, -20.0f}});
    if (c.down) w.players[0].action = body::player::Stumbling{};
    w.players[1].height = 6.0f;
    w.ai.brains[1].push(moves::Leaper{});
    const auto g = draws::seeded([&](rng::Rng& r) { return r.next_u32() % 100 == c.remainder; });
    ASSERT_TRUE(g);
    w.generator = *g;
    Play play;
    play.kind = 15;
    play.handler = 0;
    play.featured = 1;
    play.memo[1] = std::bit_cast<std::int32_t>(5.0f);
    step(w, play);
    EXPECT_EQ(play.ended, c.abandoned);
    EXPECT_EQ(play.memo[0], 1);
    if (c.abandoned) {
      EXPECT_EQ(draws::between(*g, w.generator), 1u);
      EXPECT_TRUE(w.ai.brains[0].nodes.empty());
      continue;
    }
    // No trick pass out here: a plain pass to the leaper, thrown once only.
    ASSERT_NE(front<offence::Pass>(w, 0), nullptr);
    EXPECT_EQ(front<offence::Pass>(w, 0)->target, 1);
    step(w, play);
    EXPECT_EQ(w.ai.brains[0].nodes.size(), 1u);
  }
  // A leaper who left his leap with no pass coming ends the play.
  World w = half_court();
  Play play;
  play.kind = 15;
  play.handler = 0;
  play.featured = 1;
  step(w, play);
  EXPECT_TRUE(play.ended);
}

}  // namespace
}  // namespace plays_test
}  // namespace kovo_sim::ai

// The pass row and catch row of a pass, the reach a row is judged on and the lead spot of a running
// receiver, over a small world: passer and receiver placed around each other, their motion,
// ratings and sticks, and the exact draws each choice makes.
#include <cmath>
#include <set>
#include <vector>

#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/step_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace pass_rows_test {
namespace {

using ball::passing::PassAim;
using body::player::Player;
namespace timing = body::timing;

// Six players; player 0 passes from the centre facing +z to his team-mate 1, 10 ft ahead of him.
// The others stand out of the way at the far side line. Live play.
World pass_world(std::uint32_t seed = 5) {
  std::vector<Player> ps;
  for (int i = 0; i < 6; ++i) {
    ps.emplace_back(static_cast<std::size_t>(i / 3), std::array<float, 2>{-30.0f + 6.0f * i, -30.0f}, 0.0f);
  }
  ps[0].position = {0.0f, 0.0f};
  ps[1].position = {0.0f, 10.0f};
  World w =
      World::from_generator(Hoop::native(), std::move(ps), rules::Rules{}, rng::Rng(seed * 0x9E3779B9u));
  w.restart = 0;
  w.shot_clock = 20.0f;
  return w;
}

PassAim at_player(const World& w, std::size_t n) {
  return {w.players[n].position[0], w.players[n].position[1], 0.0f, false};
}

input::Input with_buttons(std::uint16_t buttons, std::uint16_t move_word = 0) {
  input::Input in;
  in.buttons = buttons;
  in.move_word = move_word;
  return in;
}

std::uint16_t stick(int x, int y) {
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(x) & 0xFF) |
                                    ((static_cast<std::uint32_t>(y) & 0xFF) << 8));
}

rng::Rng after(rng::Rng g, int draws) {
  for (int i = 0; i < draws; ++i) (void)g.next_u32();
  return g;
}

std::vector<std::uint8_t> candidates_of(const timing::PassPress& press) {
  const auto rows = timing::pass_candidates(timing::pass_verdicts(press));
  return {rows.view().begin(), rows.view().end()};
}

bool contains(const std::vector<std::uint8_t>& rows, int row) {
  for (const std::uint8_t r : rows) {
    if (r == row) return true;
  }
  return false;
}

// A running player: course and heading `course`, `speed` feet per second.
void run(Player& p, float course, float speed) {
  p.course = course;
  p.heading = course;
  p.facing = course;
  p.speed = speed;
  p.locomotion = 2;
}

// --- The press --------------------------------------------------------------------------------------

TEST(PassPress, AStandingPressStraightAheadJudgedFromWhereTheBallGoes) {
  const World w = pass_world();
  const auto press = w.pass_press(0, 1, at_player(w, 1), with_buttons(0x0002));
  ASSERT_TRUE(press.has_value());
  EXPECT_EQ(press->sector, 4);
  EXPECT_EQ(press->distance, 10.0f);
  EXPECT_TRUE(press->standing);
  EXPECT_FALSE(press->moving || press->airborne || press->kick || press->computer || press->oop);
  EXPECT_FALSE(press->restart);
  EXPECT_EQ(press->hand, 2);
  EXPECT_EQ(press->rating, 50);
  // Behind and beside him the throw sector turns with the catch point.
  World around = pass_world();
  const std::pair<std::array<float, 2>, std::uint8_t> spots[] = {
      {{0.0f, -10.0f}, 0}, {{10.0f, 0.0f}, 2}, {{-10.0f, 0.0f}, 6}, {{7.0f, 7.0f}, 3}};
  for (const auto& [spot, sector] : spots) {
    around.players[1].position = spot;
    EXPECT_EQ(around.pass_press(0, 1, at_player(around, 1), with_buttons(0x0002))->sector, sector)
        << spot[0] << " " << spot[1];
  }
}

TEST(PassPress, RunningStandingAndTheEdgeOfTheCourt) {
  struct Case {
    const char* what;
    std::array<float, 2> at;
    float speed;
    std::uint16_t move_word;
    float height;
    bool moving, standing;
  };
  const Case cases[] = {
      {"running, stick full", {0.0f, 0.0f}, 15.0f, stick(0, 127), 0.0f, true, false},
      // Ten ticks from the side line a full run counts as a standing throw...
      {"running at the edge", {0.0f, 14.5f}, 15.0f, stick(0, 127), 0.0f, true, true},
      // ... a soft stick counts as standing away from it, and as running at it.
      {"soft stick", {0.0f, 0.0f}, 15.0f, stick(0, 70), 0.0f, true, true},
      {"soft stick at the edge", {0.0f, 14.5f}, 15.0f, stick(0, 70), 0.0f, true, false},
      {"stick below 16", {0.0f, 0.0f}, 15.0f, stick(0, 30), 0.0f, false, true},
      {"standing", {0.0f, 0.0f}, 0.0f, stick(0, 127), 0.0f, false, true},
      {"in the air", {0.0f, 0.0f}, 15.0f, stick(0, 127), 2.0f, true, true},
  };
  for (const Case& c : cases) {
    World w = pass_world();
    Player& p = w.players[0];
    p.position = c.at;
    run(p, 0.0f, c.speed);
    p.height = c.height;
    w.players[1].position = {c.at[0] + 20.0f, c.at[1]};
    const auto press = w.pass_press(0, 1, at_player(w, 1), with_buttons(0x0002, c.move_word));
    ASSERT_TRUE(press.has_value()) << c.what;
    EXPECT_EQ(press->moving, c.moving) << c.what;
    EXPECT_EQ(press->standing, c.standing) << c.what;
    EXPECT_EQ(press->airborne, c.height > 0.0f) << c.what;
  }
}

TEST(PassPress, TheHeaveNeedsTheFarHalfAndNineSeconds) {
  struct Case {
    std::size_t passer;
    float x, clock;
    bool heave;
  };
  // Team 0 attacks the hoop at +x, team 1 the one at -x.
  const Case cases[] = {{0, -1.0f, 9.0f, true},
                        {0, -1.0f, 8.99f, false},
                        {0, 1.0f, 20.0f, false},
                        {3, 0.0f, 9.5f, true},
                        {3, -0.5f, 20.0f, false}};
  for (const Case& c : cases) {
    World w = pass_world();
    w.players[c.passer].position = {c.x, 0.0f};
    w.shot_clock = c.clock;
    const std::size_t mate = c.passer == 0 ? 1 : 4;
    w.players[mate].position = {c.x, 12.0f};
    EXPECT_EQ(w.pass_press(c.passer, mate, at_player(w, mate), with_buttons(0x0002))->heave, c.heave)
        << c.passer << " at " << c.x << ", " << c.clock;
  }
}

// --- The pass row -----------------------------------------------------------------------------------

TEST(PassRow, WithinFiveFeetThereIsNoRowUnlessTheReceiverDunks) {
  World w = pass_world();
  w.players[1].position = {0.0f, 5.0f};
  const rng::Rng before = w.generator;
  EXPECT_FALSE(w.pass_press(0, 1, at_player(w, 1), with_buttons(0x0002)).has_value());
  EXPECT_EQ(w.pass_row(0, 1, at_player(w, 1), with_buttons(0x0002)), timing::PassRowChoice{});
  EXPECT_EQ(w.generator, before);

  w.players[1].position = {0.0f, 5.01f};
  EXPECT_TRUE(w.pass_row(0, 1, at_player(w, 1), with_buttons(0x0002)).ok);
  w.players[1].position = {0.0f, 3.0f};
  w.players[1].action = body::player::Dunking{};
  EXPECT_TRUE(w.pass_row(0, 1, at_player(w, 1), with_buttons(0x0002)).ok);
}

TEST(PassRow, OneDrawPicksAmongTheCandidatesWithTheirRelease) {
  std::set<int> rows;
  for (std::uint32_t seed = 0; seed < 60; ++seed) {
    World w = pass_world(seed);
    const auto aim = at_player(w, 1);
    const auto candidates = candidates_of(*w.pass_press(0, 1, aim, with_buttons(0x0002)));
    ASSERT_FALSE(candidates.empty());
    const rng::Rng before = w.generator;
    const std::uint32_t r = after(before, 0).next_u32();
    const auto got = w.pass_row(0, 1, aim, with_buttons(0x0002));
    const std::uint8_t want = candidates[r % candidates.size()];
    EXPECT_EQ(got, (timing::PassRowChoice{true, want, timing::pass_row_at(want).release}));
    EXPECT_EQ(w.generator, after(before, 1));
    rows.insert(got.row);
  }
  // Standing, 10 ft straight ahead: the two standing throws for 5..20 and 10..25 ft.
  EXPECT_EQ(rows, (std::set<int>{11, 60}));
}

TEST(PassRow, KickPressesUseOnlyTheKickRowsAndTheComputerMarkNone) {
  for (std::uint32_t seed = 0; seed < 30; ++seed) {
    World w = pass_world(seed);
    const auto got = w.pass_row(0, 1, at_player(w, 1), with_buttons(0x0102));
    EXPECT_TRUE(got.row == 6 || got.row == 7) << int{got.row};
    EXPECT_EQ(got.release, timing::pass_row_at(got.row).release);

    // The computer's kick finds no row: the fallback, without a draw.
    World c = pass_world(seed);
    const rng::Rng before = c.generator;
    EXPECT_EQ(c.pass_row(0, 1, at_player(c, 1), with_buttons(0x8102)), timing::kFallbackPass);
    EXPECT_EQ(c.generator, before);
  }
}

TEST(PassRow, AComputerPassUsesTheKickRowsFromRatingEighty) {
  struct Case {
    std::uint16_t buttons;
    float rating;
    bool kick_row;
  };
  const Case cases[] = {
      {0x8002, 0.81f, true}, {0x8002, 0.80f, false}, {0x0002, 0.81f, false}, {0x0002, 1.0f, false}};
  for (const Case& c : cases) {
    World w = pass_world();
    w.players[0].ratings[6] = c.rating;
    const auto rows = candidates_of(*w.pass_press(0, 1, at_player(w, 1), with_buttons(c.buttons)));
    // 10 ft straight ahead: the kick row for 8 to 20.5 ft.
    EXPECT_EQ(contains(rows, 7), c.kick_row) << c.buttons << " " << c.rating;
    EXPECT_FALSE(contains(rows, 6));
  }
}

TEST(PassRow, ARestartThrowsTheRestartRowAndNothingElse) {
  World w = pass_world();
  w.restart = 1;
  const auto press = w.pass_press(0, 1, at_player(w, 1), with_buttons(0x0002));
  EXPECT_TRUE(press->restart);
  EXPECT_EQ(candidates_of(*press), (std::vector<std::uint8_t>{10}));
  const rng::Rng before = w.generator;
  EXPECT_EQ(w.pass_row(0, 1, at_player(w, 1), with_buttons(0x0002)), (timing::PassRowChoice{true, 10, 18}));
  EXPECT_EQ(w.generator, after(before, 1));  // a candidate: drawn, unlike the fallback
  // The lesson hold, or fewer than six players, is no restart.
  w.restart_hold = true;
  EXPECT_FALSE(w.pass_press(0, 1, at_player(w, 1), with_buttons(0x0002))->restart);
  w.restart_hold = false;
  w.players.pop_back();
  EXPECT_FALSE(w.pass_press(0, 1, at_player(w, 1), with_buttons(0x0002))->restart);
}

TEST(PassRow, AReceiverInHisLeapGetsTheAlleyOopRows) {
  using namespace step_fixture;
  World w = pass_world();
  w.steps = tables({{{Table::Move, 94}, {sweep(10, 7), mark(0x80), sweep(20, 5), end()}}});
  body::player::Dunking dunk;
  dunk.row = 94;
  dunk.tick = 7;
  w.players[1].action = dunk;
  const auto press = w.pass_press(0, 1, at_player(w, 1), with_buttons(0x0002));
  EXPECT_TRUE(press->oop);
  EXPECT_EQ(candidates_of(*press), (std::vector<std::uint8_t>{58}));  // standing, from the floor
  EXPECT_EQ(w.pass_row(0, 1, at_player(w, 1), with_buttons(0x0002)), (timing::PassRowChoice{true, 58, 12}));
  // Past the leap's top he is no longer in the window.
  dunk.tick = 8;
  w.players[1].action = dunk;
  EXPECT_FALSE(w.pass_press(0, 1, at_player(w, 1), with_buttons(0x0002))->oop);
  // Without step tables nobody leaps.
  w.steps = nullptr;
  dunk.tick = 0;
  w.players[1].action = dunk;
  EXPECT_FALSE(w.pass_press(0, 1, at_player(w, 1), with_buttons(0x0002))->oop);
}

TEST(PassRow, NoPressEverThrowsTheLegendOrSpecialRows) {
  std::set<int> rows;
  for (int angle = 0; angle < 16; ++angle) {
    for (const float distance : {6.0f, 12.0f, 22.0f, 34.0f, 48.0f}) {
      for (const std::uint16_t buttons : {0x0002, 0x0102, 0x8002, 0x8102}) {
        for (int state = 0; state < 4; ++state) {
          World w = pass_world(static_cast<std::uint32_t>(angle * 97 + state * 7 + buttons));
          Player& p = w.players[0];
          p.position = {-5.0f, 0.0f};
          p.ratings[6] = 0.9f;
          p.gait.side = state % 2 == 0 ? 1 : 2;
          if (state >= 2) run(p, 0.7f, 14.0f);
          if (state == 3) p.height = 1.5f;
          const float a = static_cast<float>(angle) * 0.3926991f;
          w.players[1].position = {-5.0f + distance * std::sin(a), distance * std::cos(a)};
          const auto in = with_buttons(buttons, stick(0, 127));
          const auto press = w.pass_press(0, 1, at_player(w, 1), in);
          const rng::Rng before = w.generator;
          const auto got = w.pass_row(0, 1, at_player(w, 1), in);
          ASSERT_TRUE(press.has_value());
          const bool drawn = !candidates_of(*press).empty();
          EXPECT_EQ(w.generator, after(before, drawn ? 1 : 0));
          if (!drawn) {
            EXPECT_EQ(got, timing::kFallbackPass);
          }
          rows.insert(got.row);
        }
      }
    }
  }
  for (const int r : rows) {
    EXPECT_FALSE(r <= 5 || r >= 77) << r;
  }
  EXPECT_GT(rows.size(), 10u);
}

// --- The reach --------------------------------------------------------------------------------------

TEST(PassReach, ReleaseFlightAndCatchPoint) {
  World w = pass_world();
  w.players[1].position = {0.0f, 30.0f};
  const PassAim aim = at_player(w, 1);

  // Standing: released where he stands, 30 ft at 0.75196 ft per tick.
  auto r = w.pass_reach(0, 1, aim, {0.0f, 0.0f}, std::nullopt);
  EXPECT_EQ(r.release, (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_EQ(r.passer, r.release);
  EXPECT_EQ(r.catch_point, (std::array<float, 2>{0.0f, 30.0f}));
  EXPECT_FLOAT_EQ(r.ticks, 30.0f / 0.75196f);

  // A short pass still flies 20 ticks.
  EXPECT_EQ(w.pass_reach(0, 1, {0.0f, 5.0f, 0.0f, false}, {0.0f, 0.0f}, std::nullopt).ticks, 20.0f);

  // Bounced halfway, the second leg slower, then scaled.
  r = w.pass_reach(0, 1, aim, {0.0f, 0.0f}, timing::Bounce{{0.0f, 15.0f}, 0.5f});
  EXPECT_FLOAT_EQ(r.ticks, (15.0f / 0.75196f + 15.0f / 0.56397f) * 0.5f);

  // Moving at 6 ft/s along +z: released 15 ticks on, and carried on for the flight.
  r = w.pass_reach(0, 1, aim, {0.0f, 6.0f}, std::nullopt);
  EXPECT_FLOAT_EQ(r.release[1], 1.5f);
  EXPECT_FLOAT_EQ(r.ticks, 28.5f / 0.75196f);
  EXPECT_FLOAT_EQ(r.passer[1], 0.1f * r.ticks);
}

TEST(PassReach, ALedPassAimsAheadOfTheRunnerAndCatchesAtHisLeadSpot) {
  World w = pass_world();
  Player& n = w.players[1];
  n.position = {0.0f, 20.0f};
  run(n, angle::kHalfPi, 6.0f);  // along +x at 0.1 ft per tick
  const PassAim led{0.0f, 0.0f, 0.0f, true};
  const auto r = w.pass_reach(0, 1, led, {0.0f, 0.0f}, std::nullopt);
  // Aimed 25 ticks ahead of him: (2.5, 20).
  EXPECT_NEAR(r.ticks, std::sqrt(2.5f * 2.5f + 400.0f) / 0.75196f, 1e-4f);
  EXPECT_EQ(r.catch_point, w.lead_spot(1, static_cast<std::int32_t>(r.ticks)));
  EXPECT_NEAR(r.catch_point[0], 0.1f * 26.0f, 1e-4f);
  // A receiver walking nowhere (locomotion 0) is led where he stands.
  n.locomotion = 0;
  EXPECT_NEAR(w.pass_reach(0, 1, led, {0.0f, 0.0f}, std::nullopt).ticks, 20.0f / 0.75196f, 1e-4f);
}

TEST(LeadSpot, SlidesAlongTheEdgeOfTheBox) {
  struct Case {
    const char* what;
    std::array<float, 2> at;
    float course, speed;
    std::int32_t ticks;
    std::array<float, 2> want;
  };
  const float diagonal = 0.7853982f;  // (0.7071, 0.7071): 6 ft/s gives 0.0707 ft per tick each way
  const Case cases[] = {
      {"inside", {0.0f, 0.0f}, angle::kHalfPi, 6.0f, 30, {3.0f, 0.0f}},
      {"standing", {10.0f, -5.0f}, 0.0f, 0.0f, 600, {10.0f, -5.0f}},
      // Reaches x = 40.5 after 35.36 ticks, then slides 24.64 ticks at 0.1 ft per tick.
      {"over the end", {38.0f, 0.0f}, diagonal, 6.0f, 60, {40.5f, 2.5f + 2.4644f}},
      {"over the end, clamped", {38.0f, 20.0f}, diagonal, 6.0f, 600, {40.5f, 25.0f}},
      // Over the side line with no sideways speed: the slide is 0.
      {"over the side", {0.0f, 24.0f}, 0.0f, 6.0f, 30, {0.0f, 25.0f}},
      // Already past the end, running along it: k = 1, a plain slide.
      {"along the end", {41.0f, 0.0f}, 0.0f, 6.0f, 30, {40.5f, 3.0f}},
      // Over the other side line: 14.14 ticks to it, then 15.86 ticks of sliding along +x.
      {"over the far side", {0.0f, -24.0f}, 2.3561945f, 6.0f, 30, {1.0f + 1.5858f, -25.0f}},
  };
  for (const Case& c : cases) {
    World w = pass_world();
    Player& n = w.players[1];
    n.position = c.at;
    n.course = c.course;
    n.speed = c.speed;
    const auto got = w.lead_spot(1, c.ticks);
    EXPECT_NEAR(got[0], c.want[0], 1e-3f) << c.what;
    EXPECT_NEAR(got[1], c.want[1], 1e-3f) << c.what;
  }
}

// --- The catch row ----------------------------------------------------------------------------------

// The receiver 1 stands at the centre facing +z; the passer 0 throws from `from`.
World catch_world(std::array<float, 2> from, std::uint32_t seed = 9) {
  World w = pass_world(seed);
  w.players[1].position = {0.0f, 0.0f};
  w.players[0].position = from;
  return w;
}

std::set<int> catch_rows_over_seeds(std::array<float, 2> from, bool moving, std::int32_t flight,
                                    bool opening) {
  std::set<int> rows;
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    World w = catch_world(from, seed);
    if (moving) run(w.players[1], 0.0f, 10.0f);
    const rng::Rng before = w.generator;
    const auto got = w.catch_row(0, 1, w.players[1].position, flight, opening);
    EXPECT_EQ(w.generator, after(before, got.has_value() ? 1 : 0));
    if (got.has_value()) rows.insert(*got);
  }
  return rows;
}

TEST(CatchRow, FromAheadBehindAndAtTheOpeningToss) {
  EXPECT_EQ(catch_rows_over_seeds({0.0f, 20.0f}, false, 0, false), (std::set<int>{0, 6, 8}));
  EXPECT_EQ(catch_rows_over_seeds({0.0f, 20.0f}, true, 0, false), (std::set<int>{1, 7, 9}));
  EXPECT_EQ(catch_rows_over_seeds({0.0f, 20.0f}, false, 0, true), (std::set<int>{6, 8}));
  EXPECT_EQ(catch_rows_over_seeds({0.0f, 20.0f}, true, 0, true), (std::set<int>{}));
  // Straight from behind: sector 1 or 7 by the side of the throw.
  EXPECT_EQ(catch_rows_over_seeds({0.5f, -20.0f}, false, 0, false), (std::set<int>{17}));
  EXPECT_EQ(catch_rows_over_seeds({-0.5f, -20.0f}, false, 0, false), (std::set<int>{15}));
  EXPECT_EQ(catch_rows_over_seeds({0.5f, -20.0f}, true, 0, false), (std::set<int>{18}));
}

TEST(CatchRow, AReceiverInTheAirCatchesWithRowZeroWithoutADraw) {
  World w = catch_world({0.0f, -20.0f});
  w.players[1].height = 0.5f;
  const rng::Rng before = w.generator;
  EXPECT_EQ(w.catch_row(0, 1, {0.0f, 0.0f}, -1, true), std::optional<std::uint8_t>(0));
  EXPECT_EQ(w.generator, before);
}

TEST(CatchRow, APendingPassoutIsThrownFromItsPointWithThePassoutCatches) {
  World w = catch_world({30.0f, 0.0f});
  Passout out;
  out.passer = 0;
  out.point = {0.0f, 12.0f, 20.0f};
  w.passout = out;
  std::set<int> rows;
  for (int k = 0; k < 40; ++k) {
    const auto got = w.catch_row(0, 1, {0.0f, 0.0f}, 0, false);
    ASSERT_TRUE(got.has_value());
    rows.insert(*got);
  }
  EXPECT_EQ(rows, (std::set<int>{35, 36, 37, 38}));
  // Once launched: the ordinary catches, from the passer's own spot (sector 2 here).
  w.passout->released = true;
  const auto launched = w.catch_row(0, 1, {0.0f, 0.0f}, 0, false);
  ASSERT_TRUE(launched.has_value());
  EXPECT_LT(*launched, 35);
}

TEST(CatchRow, TheTimedCatchesNeedTheirFlight) {
  // From sector 5 the standing catches are rows 2, 21 and, with 20 ticks of flight, 10.
  const std::array<float, 2> from{-14.0f, 14.0f};
  EXPECT_EQ(catch_rows_over_seeds(from, false, 20, false), (std::set<int>{2, 10, 21}));
  EXPECT_EQ(catch_rows_over_seeds(from, false, -1, false), (std::set<int>{2, 21}));
}

}  // namespace
}  // namespace pass_rows_test
}  // namespace kovo_sim

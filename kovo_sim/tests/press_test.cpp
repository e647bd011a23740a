// The moves and jump shots a press starts, over a small world: where the presser stands around the
// hoop, his ratings, hand side and sticks, and the exact draws each choice makes.
#include <cmath>
#include <set>
#include <vector>

#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace press_test {
namespace {

using body::player::Player;
namespace timing = body::timing;
using timing::PressChoice;
using timing::PressMove;
using timing::PressShot;

// Six players, the first three of team 0 (attacking hoop 0 at x = +36.75), out of each other's
// way; player 0 is the presser.
World press_world(std::uint32_t seed = 11) {
  std::vector<Player> ps;
  for (int i = 0; i < 6; ++i) {
    ps.emplace_back(static_cast<std::size_t>(i / 3), std::array<float, 2>{-30.0f + 4.0f * i, -28.0f}, 0.0f);
  }
  World w = World::from_generator(Hoop::native(), std::move(ps), rules::Rules{}, rng::Rng(seed));
  w.restart = 0;
  return w;
}

rng::Rng after(rng::Rng g, int draws) {
  for (int i = 0; i < draws; ++i) (void)g.next_u32();
  return g;
}

// Seeds far apart: neighbouring seeds give draws with equal remainders by small divisors.
std::uint32_t spread(std::uint32_t seed) { return seed * 0x9E3779B9u; }

// The draw that follows `skipped` draws of g.
std::uint32_t draw_after(rng::Rng g, int skipped) { return after(g, skipped).next_u32(); }

// The facing whose reversed heading is `steps` (1024ths): what the shot tests turn a player by.
float heading_of(std::int32_t steps) {
  return angle::facing_of_steps(static_cast<std::uint32_t>(steps) & 0x3FFu);
}

// --- Dunk and lay-up presses ----------------------------------------------------------------------

TEST(PressMove, TwoAndThreeButtonChordsStartTheirDunkAfterTwoDraws) {
  struct Case {
    std::uint16_t buttons;
    std::uint8_t row;
  };
  const Case cases[] = {{0x30, 30}, {0x70, 31}, {0xC0, 52}, {0x31, 30}};
  for (const Case& c : cases) {
    for (const float x : {-40.0f, 0.0f, 28.0f, 36.0f, 45.0f}) {
      for (const float rating : {0.0f, 0.1f, 0.9f}) {
        World w = press_world();
        w.players[0].position = {x, 6.0f};
        w.players[0].ratings[2] = rating;
        const rng::Rng before = w.generator;
        EXPECT_EQ(w.press_move(0, c.buttons), (PressChoice{PressMove{c.row, false}}))
            << c.buttons << " at " << x;
        EXPECT_EQ(w.generator, after(before, 2));
        EXPECT_EQ(w.players[0].face_time, 120);
      }
    }
  }
}

TEST(PressMove, FourButtonsMakeTheDunkAdvancedFromEightAndAHalfFeet) {
  // Straight out from the hoop, rating 50 (showy: no gate draw), hand side 2.
  timing::PressSpot spot{4, 8.5f, 2, true, {false, false, true}};
  const auto kept = timing::press_candidates(spot);
  ASSERT_FALSE(kept.empty());
  for (const auto& [distance, advanced] :
       {std::pair{8.5f, true}, std::pair{8.4f, false}, std::pair{11.0f, true}}) {
    for (std::uint32_t seed = 0; seed < 10; ++seed) {
      World w = press_world(spread(seed));
      w.players[0].position = {36.75f - distance, 0.0f};
      const rng::Rng before = w.generator;
      const std::uint32_t r1 = draw_after(before, 2);
      EXPECT_EQ(w.press_move(0, 0xF0), (PressChoice{PressMove{kept.pick(r1), advanced}})) << distance;
      EXPECT_EQ(w.generator, after(before, 3));
    }
  }
}

TEST(PressMove, RatingGateDrawsBetweenTheFaceAndThePick) {
  // Rating 10 rolls the lay-up gate, rating 70 the dunk gate: one draw more than rating 40.
  struct Case {
    float rating;
    int draws;
  };
  for (const Case c :
       {Case{10.0f / 99.0f, 4}, Case{40.0f / 99.0f, 3}, Case{70.0f / 99.0f, 4}, Case{0.0f, 3}}) {
    World w = press_world(3);
    w.players[0].position = {30.0f, 0.0f};
    w.players[0].ratings[2] = c.rating;
    const rng::Rng before = w.generator;
    const PressChoice got = w.press_move(0, 0);
    ASSERT_TRUE(std::holds_alternative<PressMove>(got));
    EXPECT_EQ(w.generator, after(before, c.draws)) << c.rating;
  }
  // During a dunk lesson even a player who may not dunk gets a dunk row.
  for (std::uint32_t seed = 0; seed < 30; ++seed) {
    World w = press_world(spread(seed));
    w.players[0].position = {30.0f, 0.0f};
    w.players[0].ratings[2] = 0.0f;
    w.lesson = Lesson{true, 21, 0};
    const PressChoice got = w.press_move(0, 0);
    ASSERT_TRUE(std::holds_alternative<PressMove>(got));
    EXPECT_EQ(timing::ordinary_row(std::get<PressMove>(got).row).form, body::timing_tables::kDunk);
  }
}

TEST(PressMove, NoDunkRatingOffersOnlyTheLayUpClass) {
  std::set<int> rows;
  for (float x = 20.0f; x <= 46.0f; x += 2.0f) {
    for (float z = -20.0f; z <= 20.0f; z += 4.0f) {
      for (const std::uint16_t buttons : {0x00, 0x10}) {
        World w = press_world(static_cast<std::uint32_t>(x * 7 + z));
        w.players[0].position = {x, z};
        w.players[0].ratings[2] = 0.0f;
        const rng::Rng before = w.generator;
        const PressChoice got = w.press_move(0, buttons);
        ASSERT_TRUE(std::holds_alternative<PressMove>(got)) << x << " " << z;
        const auto row = std::get<PressMove>(got).row;
        rows.insert(row);
        EXPECT_NE(timing::ordinary_row(row).flags & body::timing_tables::kLayupClass, 0u) << int{row};
        EXPECT_EQ(w.generator, after(before, 3));
      }
    }
  }
  EXPECT_GT(rows.size(), 5u);
}

TEST(PressMove, SignatureAndLeapRowsNeverComeBack) {
  // Over the court, the ratings, hand sides and modifier holds that reach the table.
  for (float x = -46.0f; x <= 46.0f; x += 5.75f) {
    for (float z = -30.0f; z <= 30.0f; z += 7.5f) {
      for (const float rating : {0.0f, 0.15f, 0.4f, 0.8f, 1.0f}) {
        for (const std::uint8_t hand : {1, 2}) {
          for (const std::uint16_t buttons : {0x00, 0x20, 0xF0}) {
            // The seed wraps below zero, as a 64-bit conversion truncated to 32 bits does.
            World w = press_world(
                static_cast<std::uint32_t>(static_cast<std::int64_t>(x * 13 + z * 3 + rating * 100)));
            Player& p = w.players[0];
            p.position = {x, z};
            p.ratings[2] = rating;
            p.gait.side = hand;
            const PressChoice got = w.press_move(0, buttons);
            if (const auto* m = std::get_if<PressMove>(&got)) {
              EXPECT_GT(m->row, 13) << x << " " << z;
              EXPECT_LT(m->row, 94) << x << " " << z;
            }
          }
        }
      }
    }
  }
}

// --- Shot presses ---------------------------------------------------------------------------------

TEST(ShotScript, SpecialMoveShotsAndChordsTakeNoDraw) {
  struct Case {
    std::uint16_t buttons;
    bool long_range, brevanto;
    std::size_t script;
  };
  const Case cases[] = {
      {0x00, true, true, 34},  {0x30, false, true, 35}, {0x30, false, false, 4}, {0x50, false, false, 7},
      {0x90, false, false, 5}, {0x60, false, false, 6}, {0xA0, false, false, 3}, {0xC0, false, false, 1},
      {0x70, false, false, 4}, {0xE0, true, false, 6},  {0xF0, false, false, 4},
  };
  for (const Case& c : cases) {
    World w = press_world();
    w.players[0].position = {20.0f, 5.0f};
    const rng::Rng before = w.generator;
    EXPECT_EQ(w.shot_script(0, c.buttons, c.long_range, c.brevanto, true), c.script) << c.buttons;
    EXPECT_EQ(w.generator, before);
  }
}

TEST(ShotScript, TheHeaveIsForTheFarSideBeyondThirteenFeet) {
  World w = press_world();
  w.players[0].position = {-13.5f, 3.0f};
  const rng::Rng before = w.generator;
  EXPECT_EQ(w.shot_script(0, 0, true, false, false), 31u);
  EXPECT_EQ(w.generator, before);

  w.players[0].position = {-13.0f, 3.0f};
  const std::size_t s = w.shot_script(0, 0, true, false, false);
  EXPECT_NE(s, 31u);
  EXPECT_EQ(w.generator, after(before, 1));
  // Team 1 attacks the hoop at negative x: its far side is x > 13.
  w.players[3].position = {13.5f, 0.0f};
  EXPECT_EQ(w.shot_script(3, 0, true, false, false), 31u);
}

TEST(ShotScript, ShootersByFacingMotionHandAndRunner) {
  // A shooter 10 ft out in front of hoop 0: the direction from the hoop to him has the unmasked
  // angle -255, so a reversed heading of s steps measures D = s + 255 from the hoop.
  struct Case {
    const char* what;
    std::int32_t d;  // the wanted D
    bool moving;
    std::uint8_t hand;
    bool post;  // second body flag
    bool runner;
    std::vector<std::size_t> scripts;  // the possible results
    std::vector<int> draws;            // the possible draw counts, by result
  };
  const Case cases[] = {
      {"standing, facing the hoop", 0, false, 2, true, true, {18, 19, 20}, {1, 1, 1}},
      {"standing, facing away", 512, false, 2, true, true, {16}, {0}},
      {"standing, away, no flag", 512, false, 2, false, true, {18, 19, 20}, {1, 1, 1}},
      {"moving, away", 450, true, 2, true, false, {16}, {0}},
      {"moving, right side fade", 230, true, 1, false, false, {30}, {0}},
      {"moving, right side", 230, true, 2, false, false, {28, 8, 9, 10}, {1, 2, 2, 2}},
      {"moving, left side fade", 742, true, 2, false, false, {29}, {0}},
      {"moving, left side", 742, true, 1, false, false, {27, 8, 9, 10}, {1, 2, 2, 2}},
      {"moving at the hoop, runner", 50, true, 2, false, true, {17}, {0}},
      {"moving at the hoop, no runner", 50, true, 2, false, false, {18, 19, 20}, {1, 1, 1}},
      {"moving, off the runner's line", 120, true, 2, false, true, {18, 19, 20}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::set<std::size_t> seen;
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
      World w = press_world(spread(seed));
      Player& p = w.players[0];
      p.position = {26.75f, 0.0f};
      p.heading = heading_of(c.d - 255);
      p.speed = c.moving ? 12.0f : 0.0f;
      p.locomotion = c.moving ? 2 : 0;
      p.gait.side = c.hand;
      p.body_flags[1] = c.post ? 1 : 0;
      const rng::Rng before = w.generator;
      const std::size_t got = w.shot_script(0, 0, false, false, c.runner);
      seen.insert(got);
      bool found = false;
      for (std::size_t k = 0; k < c.scripts.size(); ++k) {
        if (c.scripts[k] != got) continue;
        found = true;
        EXPECT_EQ(w.generator, after(before, c.draws[k])) << c.what;
      }
      EXPECT_TRUE(found) << c.what << ": " << got;
    }
    EXPECT_EQ(seen, std::set<std::size_t>(c.scripts.begin(), c.scripts.end())) << c.what;
  }
}

TEST(ShotScript, TheFadeAwayNeedsTheFlagAndTwentyFiveFeetToTheAttackedHoop) {
  // Facing exactly away from the hoop: beside it at z = -20, heading -z (D = 512).
  for (const auto& [z, want] : {std::pair{-20.0f, 16u}, std::pair{-25.0f, 16u}, std::pair{-25.5f, 0u}}) {
    World w = press_world();
    Player& p = w.players[0];
    p.position = {36.75f, z};
    p.heading = 3.1415927f;
    p.body_flags[1] = 1;
    const rng::Rng before = w.generator;
    const std::size_t got = w.shot_script(0, 0, false, false, false);
    if (want == 16u) {
      EXPECT_EQ(got, 16u) << z;
      EXPECT_EQ(w.generator, before);
    } else {
      EXPECT_EQ(got, 18 + draw_after(before, 0) % 3) << z;
    }
  }
  // The flag's distance is to the hoop the offence attacks, whoever shoots.
  World w = press_world();
  w.possession = 1;
  w.players[0].position = {36.75f, -20.0f};
  w.players[0].heading = 3.1415927f;
  w.players[0].body_flags[1] = 1;
  EXPECT_NE(w.shot_script(0, 0, false, false, false), 16u);
}

TEST(FadesAway, TheStickPointsAwayFromTheTeamsHoop) {
  const auto word = [](int x, int y) {
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(x) & 0xFF) |
                                      ((static_cast<std::uint32_t>(y) & 0xFF) << 8));
  };
  struct Case {
    int x, y;
    bool want;
  };
  // From 10 ft in front of hoop 0 the direction from the hoop is (-1, 0).
  const Case cases[] = {
      {-127, 0, true}, {127, 0, false}, {-90, 90, true}, {-90, -90, true}, {-90, 100, false},
      {0, 127, false}, {-30, 0, false}, {-31, 0, true},  {0, 0, false},
  };
  World w = press_world();
  w.players[0].position = {26.75f, 0.0f};
  const rng::Rng before = w.generator;
  for (const Case& c : cases) {
    EXPECT_EQ(w.fades_away(0, word(c.x, c.y)), c.want) << c.x << " " << c.y;
  }
  EXPECT_EQ(w.generator, before);
  // Team 1's player measures from hoop 1.
  w.players[3].position = {-26.75f, 0.0f};
  EXPECT_TRUE(w.fades_away(3, word(127, 0)));
  EXPECT_FALSE(w.fades_away(3, word(-127, 0)));
}

}  // namespace
}  // namespace press_test
}  // namespace kovo_sim

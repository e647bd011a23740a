// Lay-ins, shots from behind the board and put-backs in a small world with the synthetic poses and
// step tables: player 0 of team 0 near hoop 0 (x = 36.75), team 0 on offence.
#include <cmath>
#include <optional>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/ball/putback_moves.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace putback_test {
namespace {

using body_world_fixture::Spot;

// Hoop 1 sits at the mirrored -kHoopX, which the behind-the-board cases use.
constexpr float kHoopX = 36.75f;

// Counts the draws that lead from one generator state to another by replaying them on the by-value
// copy, so the caller's generator stays as it is. A result of 1000 means the second state was not
// met within 999 draws.
std::size_t draws_between(rng::Rng before, const rng::Rng& after) {
  for (std::size_t n = 0; n < 1000; ++n) {
    // Compared before drawing, so two equal generators give 0.
    if (before == after) return n;
    (void)before.next_u32();
  }
  return 1000;
}

// Spots become players in order, so spots[k] is player k. Possession goes to team 0; a test that
// needs another situation changes the world after this call.
World court(std::vector<Spot> spots) {
  World w = body_world_fixture::posed_world(spots);
  w.restart = 0;
  w.phase.state = 4;
  w.possession = 0;
  return w;
}

// --- Lay-ins ---------------------------------------------------------------------------------

TEST(Blocker, NearestJumpingOpponentHighEnoughAndClose) {
  // The entries of others become players 1 and up, and heights runs parallel to them. An empty
  // blocker means nobody qualifies.
  struct Case {
    const char* name;
    std::vector<Spot> others;
    std::vector<float> heights;
    std::optional<std::size_t> blocker;
  };
  // The shooter stands at x = 30, so x = 33.4 is 3.4 ft away. The distance limit is exclusive (3.5
  // ft fails) and the height limit inclusive (1.2 ft passes, 1.19 fails). For the nearer of two,
  // (32, 2) is 2.83 ft away and (31, 0) is 1 ft away, so index 2 wins over the lower index; in the
  // tie both stand 1.41 ft away.
  const Case cases[] = {
      {"none", {}, {}, std::nullopt},
      {"at 3.4 ft, 1.2 ft up", {{1, 33.4f, 0.0f}}, {1.2f}, 1},
      {"at exactly 3.5 ft", {{1, 33.5f, 0.0f}}, {2.0f}, std::nullopt},
      {"below 1.2 ft", {{1, 32.0f, 0.0f}}, {1.19f}, std::nullopt},
      {"a team-mate", {{0, 32.0f, 0.0f}}, {2.0f}, std::nullopt},
      {"the nearer of two", {{1, 32.0f, 2.0f}, {1, 31.0f, 0.0f}}, {2.0f, 2.0f}, 2},
      {"a tie goes to the lower index", {{1, 31.0f, 1.0f}, {1, 31.0f, -1.0f}}, {2.0f, 2.0f}, 1},
  };
  for (const Case& c : cases) {
    std::vector<Spot> spots{{0, 30.0f, 0.0f}};
    spots.insert(spots.end(), c.others.begin(), c.others.end());
    World w = court(spots);
    // Player 0 is the shooter, hence k + 1. Everyone listed is put in a jump, so team, distance
    // and height alone decide the result.
    for (std::size_t k = 0; k < c.heights.size(); ++k) {
      w.players[k + 1].action = body::player::Jumping{};
      w.players[k + 1].height = c.heights[k];
    }
    EXPECT_EQ(w.blocker(0), c.blocker) << c.name;
  }
}

// The opponent stands 14 ft away on the floor, far beyond a blocker's reach, so this lay-in goes
// through to its launch.
TEST(LayIn, CountsTheAttemptAndLaunchesAtTheRim) {
  World w = court({{0, 34.0f, 1.0f}, {1, 20.0f, 0.0f}});
  const std::array<float, 3> release{35.0f, 9.0f, 1.0f};
  // Copied first because lay_in advances the world's generator.
  const rng::Rng before = w.generator;
  w.lay_in(0, 0, release);
  EXPECT_EQ(w.stats.rows[0][10], 1);
  EXPECT_EQ(w.stats.team(0, 10), 1);
  ASSERT_TRUE(w.ball.shot.has_value());
  EXPECT_TRUE(w.ball.shot->at_rim);
  EXPECT_EQ(w.ball.shot->points, 1u);
  // Whether the shot goes in depends on the draws, so only the agreement of the flight with the
  // ball's own record is checked.
  EXPECT_EQ(w.ball.shot->make, w.ball.last_shot_made);
  EXPECT_TRUE(std::holds_alternative<ball::Shot>(w.ball.state));
  EXPECT_GE(draws_between(before, w.generator), 2u);  // the call's draws and the launch's
}

// The blocker swats when the first draw's fraction falls below a limit set by his rating: 0.1 at
// rating 0 and 0.4 at rating 1. Each case looks for a seed whose first draw lands just on the
// wanted side of that limit.
TEST(LayIn, ABlockerDrawsOnceAndSwatsByHisRating) {
  struct Case {
    const char* name;
    float rating;
    float u;  // the 24-bit fraction of the draw
    bool swats;
  };
  const Case cases[] = {
      {"rating 1.0 below 0.4", 1.0f, 0.39f, true},
      {"rating 1.0 at 0.4", 1.0f, 0.41f, false},
      {"rating 0 below 0.1", 0.0f, 0.09f, true},
      {"rating 0 at 0.1", 0.0f, 0.11f, false},
  };
  for (const Case& c : cases) {
    // Without this flag a case that matched no seed would pass with nothing checked.
    bool found = false;
    // The accepted window is 0.01 wide, so about 50 of 5000 evenly spread seeds should fit; the
    // loop stops at the first.
    for (std::uint32_t k = 0; k < 5000 && !found; ++k) {
      // The product wraps modulo 2^32, and since the multiplier is odd, different k give different
      // seeds.
      const std::uint32_t seed = k * 2654435761u;
      rng::Rng probe(seed);
      // The top 24 bits fit a float exactly, so the fraction lies in [0, 1) and is never rounded
      // up to 1.
      const float u = static_cast<float>(probe.next_u32() >> 8) * 0x1p-24f;
      // The tolerance is half the 0.01 gap to the limit, so a match stays on its side: 0.39 admits
      // 0.385 to 0.395, and 0.41 admits 0.405 to 0.415.
      if (std::fabs(u - c.u) > 0.005f) continue;
      found = true;
      // One foot from the shooter, and 2 ft up once the next lines have run, he meets both limits
      // of the Blocker test.
      World w = court({{0, 34.0f, 1.0f}, {1, 35.0f, 1.0f}});
      w.players[1].action = body::player::Jumping{};
      w.players[1].height = 2.0f;
      w.players[1].ratings[4] = c.rating;
      // Set after the world is built, so the first draw inside lay_in is the one the probe saw.
      w.generator = rng::Rng(seed);
      // Taken with the seed in place: it is the base for the draw count and the start of the run
      // without a blocker.
      const World before = w;
      if (c.swats) {
        // Swatted from the release, away from the hoop: no shot call and no launch.
        w.lay_in(0, 0, {35.0f, 9.0f, 1.0f});
        EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state)) << c.name;
        EXPECT_FALSE(w.ball.shot.has_value()) << c.name;
        EXPECT_EQ(w.ball.position, (std::array<float, 3>{35.0f, 9.0f, 1.0f})) << c.name;
        // Hoop 0 lies toward +x, so a clearly negative x speed means the ball leaves away from it.
        EXPECT_LT(w.ball.velocity[0], -11.0f) << c.name;
        EXPECT_EQ(draws_between(before.generator, w.generator), 2u) << c.name;  // the swat's and the slap's
        // A swatted lay-in still counts as an attempt.
        EXPECT_EQ(w.stats.rows[0][10], 1) << c.name;
        // Calling back() on an empty vector is undefined, so the test has to stop here if no event
        // came.
        ASSERT_FALSE(w.events.empty()) << c.name;
        const auto* block = std::get_if<event::Block>(&w.events.back());
        ASSERT_NE(block, nullptr) << c.name;
        EXPECT_EQ(block->player, 1u) << c.name;
        EXPECT_EQ(block->shooter, 0u) << c.name;
      } else {
        w.lay_in(0, 0, {35.0f, 9.0f, 1.0f});
        EXPECT_TRUE(w.ball.shot.has_value()) << c.name;
        // The same lay-in without a blocker (the jumper too low), one draw later, flies the same.
        World low = before;
        // 1.0 ft is under the 1.2 ft a blocker needs, so lay_in makes no swat draw here. The draw
        // thrown away on the next line takes its place and lines the two generators up again.
        low.players[1].height = 1.0f;
        (void)low.generator.next_u32();
        low.lay_in(0, 0, {35.0f, 9.0f, 1.0f});
        // The whole ball is compared, so a blocker who misses may cost a draw but must not alter
        // the flight in any way.
        EXPECT_EQ(w.ball, low.ball) << c.name;
        EXPECT_EQ(w.generator, low.generator) << c.name;
        EXPECT_EQ(w.stats.rows[0][10], 1) << c.name;
      }
    }
    EXPECT_TRUE(found) << c.name;
  }
}

// --- Behind the board ------------------------------------------------------------------------

TEST(BehindBoardShot, SideFadesByHandAndTheLayupUnderTheBoard) {
  struct Case {
    const char* name;
    std::size_t hoop;
    float x, z;
    std::uint8_t side;
    std::optional<std::size_t> script;  // a side fade's jump-shot row; none: the lay-up
  };
  // A lateral offset of exactly 3.5 ft still counts as under the board. The fade row depends on
  // hoop, side of the court and hand together: a half turn of the court maps hoop 0 with z = -4
  // onto hoop 1 with z = 4, so those two pairs share rows 27 and 29.
  const Case cases[] = {
      {"|z| = 3.5 is under the board", 0, 38.5f, 3.5f, 2, std::nullopt},
      {"z = -3.5 too", 0, 38.5f, -3.5f, 1, std::nullopt},
      {"z = 4 at hoop 0, hand side 2", 0, 38.5f, 4.0f, 2, 28},
      {"z = 4 at hoop 0, hand side 1", 0, 38.5f, 4.0f, 1, 30},
      {"z = -4 at hoop 0, hand side 1", 0, 38.5f, -4.0f, 1, 27},
      {"z = -4 at hoop 0, hand side 2", 0, 38.5f, -4.0f, 2, 29},
      {"z = 4 at hoop 1, hand side 1", 1, -38.5f, 4.0f, 1, 27},
      {"z = 4 at hoop 1, hand side 2", 1, -38.5f, 4.0f, 2, 29},
  };
  for (const Case& c : cases) {
    // His team number equals the hoop number, so each team shoots at the hoop it attacks.
    World w = court({{c.hoop, c.x, c.z}});
    w.players[0].gait.side = c.side;
    const rng::Rng before = w.generator;
    w.behind_board_shot(0, c.hoop);
    // Neither the fade nor the lay-up may draw: the choice follows from position and hand alone.
    EXPECT_EQ(w.generator, before) << c.name;
    const body::player::Player& p = w.players[0];
    if (c.script) {
      const auto* shot = p.action.get_if<body::player::Shooting>();
      ASSERT_NE(shot, nullptr) << c.name;
      EXPECT_EQ(shot->script, *c.script) << c.name;
      EXPECT_EQ(shot->hoop, c.hoop) << c.name;
      EXPECT_EQ(shot->brevanto, 0) << c.name;
      // The remaining checks concern the lay-up action, which a fade does not have.
      continue;
    }
    const auto* layup = p.action.get_if<body::player::Layup>();
    ASSERT_NE(layup, nullptr) << c.name;
    EXPECT_EQ(layup->row, 101) << c.name;
    EXPECT_EQ(layup->release, 49) << c.name;
    EXPECT_EQ(layup->end, 62) << c.name;
    EXPECT_EQ(layup->from, (std::array<float, 2>{c.x, c.z})) << c.name;
    // 1.8 ft out from the hoop toward him.
    const float hx = c.hoop == 0 ? kHoopX : -kHoopX;
    // For (38.5, 3.5) at hoop 0 the offset is (1.75, 3.5) and d is 3.913, so the lay-up ends at x
    // = 36.75 + 1.8 * 1.75 / 3.913 = 37.555 and z = 1.610.
    const float d = std::hypot(c.x - hx, c.z);
    EXPECT_NEAR(layup->to[0], hx + 1.8f * (c.x - hx) / d, 1e-5f) << c.name;
    EXPECT_NEAR(layup->to[1], 1.8f * c.z / d, 1e-5f) << c.name;
    ASSERT_EQ(w.events.size(), 1u) << c.name;
    EXPECT_TRUE(w.events[0].get_if<event::Layup>() != nullptr) << c.name;
  }
}

// Standing exactly on the hoop point leaves a zero offset that cannot be scaled to 1.8 ft, so +x
// serves as the direction.
TEST(BehindBoardShot, OnTheHoopPointAimsAlongX) {
  World w = court({{0, kHoopX, 0.0f}});
  // A heading other than the expected one, so that the turn shows.
  w.players[0].heading = 0.25f;
  w.behind_board_shot(0, 0);
  const auto* layup = w.players[0].action.get_if<body::player::Layup>();
  ASSERT_NE(layup, nullptr);
  EXPECT_EQ(layup->to, (std::array<float, 2>{kHoopX + 1.8f, 0.0f}));
  EXPECT_NEAR(w.players[0].heading, 1.5707964f, 1e-6f);  // turned toward +x
  // Hoop 2 and, on the next line, player 1 do not exist in this world; a bad index must panic.
  EXPECT_THROW(w.behind_board_shot(0, 2), kovo_base::Panic);
  EXPECT_THROW(w.behind_board_shot(1, 0), kovo_base::Panic);
}

// --- Put-backs --------------------------------------------------------------------------------

// A put-back chance: the rebounder 6 ft out in front of hoop 0 facing it, a shot in the air.
World rebound_court(std::vector<Spot> others = {}) {
  std::vector<Spot> spots{{0, kHoopX - 6.0f, 0.0f}};
  spots.insert(spots.end(), others.begin(), others.end());
  World w = court(spots);
  w.players[0].heading = 1.5707964f;  // facing +x, the hoop
  // Well above the rating of 0.25 at which the candidate search starts.
  w.players[0].ratings[2] = 1.0f;
  // The state and the flight record belong together: the cases below that turn the ball loose also
  // reset the shot.
  w.ball.state = ball::Shot{};
  w.ball.shot = ball::ShotFlight{};
  return w;
}

// Sets bits 4 and 5. Both are needed: Gates shows that bit 4 alone (0x0010) is refused.
constexpr std::uint16_t kTwoTurbos = 0x0030;

// Each case changes one thing in a world where the put-back is allowed, so a refusal can be traced
// to that change.
TEST(PutbackAllowed, Gates) {
  struct Case {
    const char* name;
    std::function<void(World&)> change;
    bool allowed;
  };
  // The inner lambda captures by value because it is called after at has returned, when references
  // to x and z would dangle.
  const auto at = [](float x, float z) { return [=](World& w) { w.players[0].position = {x, z}; }; };
  // Both distance limits are inclusive, and 36.75 - 3 and 36.75 - 12.5 are exact in float, so
  // those rows test the very edge. The rebounder stands 6 ft out, so an opponent 1.5 ft from the
  // hoop is 4.5 ft in front of him. The one 10 ft out is nearer, at 4 ft, yet harmless because he
  // is behind.
  const Case cases[] = {
      {"the chance itself", [](World&) {}, true},
      {"a held ball", [](World& w) { w.ball.state = ball::Held{0}; }, false},
      {"a pass", [](World& w) { w.ball.state = ball::Pass{}; }, false},
      {"a special-move shot", [](World& w) { w.ball.shot->level = 1; }, false},
      {"a rebound",
       [](World& w) { w.ball.state = ball::Loose{}, w.ball.shot.reset(), w.ball.rebound = true; }, true},
      {"a loose ball that is no rebound", [](World& w) { w.ball.state = ball::Loose{}, w.ball.shot.reset(); },
       false},
      {"a rebound while the toss flies",
       [](World& w) {
         w.ball.state = ball::Loose{}, w.ball.shot.reset(), w.ball.rebound = true, w.toss.state = 2;
       },
       false},
      {"3 ft out", at(kHoopX - 3.0f, 0.0f), true},
      {"2.99 ft out", at(kHoopX - 2.99f, 0.0f), false},
      {"12.5 ft out", at(kHoopX - 12.5f, 0.0f), true},
      {"12.51 ft out", at(kHoopX - 12.51f, 0.0f), false},
      {"behind the hoop", at(kHoopX + 4.0f, 0.0f), false},
      {"a shooting team-mate", [](World& w) { w.players[1].action = body::player::Shooting{}; }, true},
      {"a laying-up team-mate", [](World& w) { w.players[1].action = body::player::Layup{}; }, false},
      {"a dunking team-mate", [](World& w) { w.players[1].action = body::player::Dunking{}; }, false},
      {"an opponent at 4.5 ft in front",
       [](World& w) {
         w.players[2].position = {kHoopX - 1.5f, 0.0f};
       },
       false},
      {"an opponent at 4.6 ft in front",
       [](World& w) {
         w.players[2].position = {kHoopX - 1.4f, 0.0f};
       },
       true},
      {"an opponent at 4 ft behind him",
       [](World& w) {
         w.players[2].position = {kHoopX - 10.0f, 0.0f};
       },
       true},
  };
  for (const Case& c : cases) {
    // Player 1 is a team-mate and player 2 an opponent, both far enough away not to matter until a
    // case moves them or changes their action.
    World w = rebound_court({{0, 10.0f, 10.0f}, {1, 0.0f, 0.0f}});
    c.change(w);
    // Taken after the case's own change, so the later comparison sees only what putback did.
    const World before = w;
    EXPECT_EQ(w.putback_allowed(0, kTwoTurbos), c.allowed) << c.name;
    EXPECT_FALSE(w.putback_allowed(0, 0x0010)) << c.name;
    if (!c.allowed) {
      // putback applies the gates itself: a caller who skips putback_allowed gets false and an
      // untouched world.
      EXPECT_FALSE(w.putback(0, kTwoTurbos)) << c.name;
      EXPECT_EQ(w, before) << c.name;  // nothing changed, nothing drawn
    }
  }
}

// A turn has 1024 steps, so 227 steps are about 79.8 degrees to either side, the edge included.
TEST(PutbackAllowed, FacingWithin227) {
  for (const std::int32_t gap : {-228, -227, 0, 227, 228}) {
    World w = rebound_court();
    const body::player::Player& p = w.players[0];
    // Direction from the hoop to him. The mask folds a negative step count into 0..1023, so -255
    // would become 769.
    const std::uint32_t phi = static_cast<std::uint32_t>(
                                  angle::unmasked_steps_of_direction(p.position[0] - kHoopX, p.position[1])) &
                              0x3FF;
    // Places his heading the wanted gap away from that direction, wrapping round the circle: from
    // 769 a gap of -228 gives 997 and a gap of 228 gives 541.
    const std::uint32_t e = static_cast<std::uint32_t>(static_cast<std::int32_t>(phi) - gap) & 0x3FF;
    w.players[0].heading = angle::facing_of_steps(e);
    // The limit is tested to a single step, so the heading must survive the trip through a float
    // angle without slipping to a neighbouring step.
    ASSERT_EQ(angle::steps_of_facing_wrapped(w.players[0].heading), e) << gap;
    EXPECT_EQ(w.putback_allowed(0, kTwoTurbos), std::abs(gap) <= 227) << gap;
  }
}

// A rebound that drops near the front of the rim when the put-back's hands come up: searched over
// a few starting heights, the first that gives the rebounder any candidate.
std::optional<World> reachable(float rating) {
  // Half feet are exact in float, so the loop does reach 30.0: 33 heights with three distances
  // each, the lowest height first.
  for (float y = 14.0f; y <= 30.0f; y += 0.5f) {
    for (const float x : {kHoopX - 1.2f, kHoopX - 1.6f, kHoopX - 2.0f}) {
      World w = rebound_court();
      w.players[0].ratings[2] = rating;
      w.ball.position = {x, y, 0.0f};
      w.ball.velocity = {0.0f, 0.0f, 0.0f};
      w.ball.airborne = true;
      if (!w.putback_candidates(0).empty()) return w;
    }
  }
  return std::nullopt;
}

// The ball and the positions stay as found and only the rating changes, so an empty list is due to
// the rating. Exactly 0.25 is still enough.
TEST(Putback, ARatingOf25StartsTheSearch) {
  const std::optional<World> found = reachable(1.0f);
  ASSERT_TRUE(found.has_value());
  for (const auto& [rating, any] :
       std::vector<std::pair<float, bool>>{{0.5f, true}, {0.25f, true}, {0.24f, false}, {0.2f, false}}) {
    World w = *found;
    w.players[0].ratings[2] = rating;
    EXPECT_EQ(!w.putback_candidates(0).empty(), any) << rating;
  }
}

TEST(Putback, OneDrawPicksACandidateAndTheDunkStarts) {
  std::optional<World> found = reachable(1.0f);
  ASSERT_TRUE(found.has_value());
  World& w = *found;
  // Gathered before putback runs, because the start replaces the rebounder's action.
  const World::PutbackCandidates list = w.putback_candidates(0);
  // Table order, side 0 before side 1 of a candidate.
  for (std::size_t k = 1; k < list.size(); ++k) {
    // Candidate and side fold into one number: candidate 3 side 1 is 7 and candidate 4 side 0 is
    // 8. A strict rise therefore rules out duplicates as well.
    EXPECT_LT(list[k - 1].candidate * 2 + list[k - 1].side, list[k].candidate * 2 + list[k].side);
  }
  const rng::Rng before = w.generator;
  // Drawing from a copy foretells the pick while the world's generator still waits for putback's
  // own draw.
  rng::Rng copy = before;
  const World::PutbackCandidate pick = list[copy.next_u32() % list.size()];
  ASSERT_TRUE(w.putback(0, kTwoTurbos));
  EXPECT_EQ(draws_between(before, w.generator), 1u);
  const auto* dunk = w.players[0].action.get_if<body::player::Dunking>();
  ASSERT_NE(dunk, nullptr);
  // The side selects which of the candidate's two move rows is played.
  const std::uint8_t row = ball::putback::candidates()[pick.candidate].rows[pick.side];
  EXPECT_EQ(dunk->row, row);
  EXPECT_EQ(dunk->style, body::player::DunkStyle::Putback);
  EXPECT_EQ(dunk->hoop, 0u);
  const auto* move = body::timing::move_row(row);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(dunk->release, move->release);
  EXPECT_EQ(dunk->end, move->end);
  EXPECT_NEAR(dunk->to[0], kHoopX - 1.2f, 1e-5f);  // 1.2 ft out toward him
  EXPECT_NEAR(dunk->to[1], 0.0f, 1e-5f);
  ASSERT_FALSE(w.events.empty());
  EXPECT_TRUE(w.events.back().get_if<event::Dunk>() != nullptr);
}

// One forecast of the longest reach can stand in for a separate one per candidate only if a point
// does not depend on how many ticks were asked for.
TEST(PutbackCandidates, OnePathServesEveryReach) {
  World w = rebound_court();
  w.ball.position = {kHoopX - 1.0f, 14.0f, 0.5f};
  w.ball.velocity = {-3.0f, 6.0f, 1.0f};
  w.ball.airborne = true;
  const std::uint32_t longest = ball::putback::longest_reach();
  EXPECT_EQ(longest, 57u);
  const auto whole = w.ball_path(longest);
  for (const ball::putback::Candidate& c : ball::putback::candidates()) {
    for (const std::uint8_t t : c.check) {
      // A check tick counts from the end of both lead-ins, so the ball is needed d ticks ahead.
      // Element 0 is the state after the first tick, hence d - 1.
      const std::size_t d = std::size_t{t} + c.lead[0] + c.lead[1];
      EXPECT_EQ(w.ball_path(d)[d - 1], whole[d - 1]) << d;
    }
  }
}

// Spot checks on stored constants, compared exactly because nothing is computed from them.
// Candidate 2 has the same row for both sides, which is allowed.
TEST(PutbackCandidates, TheTableAsStored) {
  const auto& table = ball::putback::candidates();
  const auto& hands = ball::putback::hand_sets();
  EXPECT_EQ(table[0].rows, (std::array<std::uint8_t, 2>{112, 113}));
  EXPECT_EQ(table[2].rows, (std::array<std::uint8_t, 2>{116, 116}));
  EXPECT_EQ(table[10].rows, (std::array<std::uint8_t, 2>{128, 129}));
  EXPECT_EQ(table[5].angle, 0u);
  EXPECT_EQ(table[5].hands, (std::array<std::uint8_t, 2>{3, 1}));
  EXPECT_EQ(table[4].start[0], -0.055341f);
  EXPECT_EQ(hands[10][2].second_e[2], -1.76795f);
  EXPECT_EQ(hands[0][0].first_c[0], -0.481305f);
  // Every put-back row is a move row 112..129.
  for (const auto& c : table) {
    for (const std::uint8_t r : c.rows) {
      EXPECT_GE(r, 112);
      EXPECT_LE(r, 129);
      EXPECT_NE(body::timing::move_row(r), nullptr);
    }
  }
}

}  // namespace
}  // namespace putback_test
}  // namespace kovo_sim

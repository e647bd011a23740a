/*
 * Follows a rebound jump from the forecast to the frame on show. ball_path supplies 30 points,
 * choose_rebound_jump sorts the moment into a situation, draws one of that situation's rows and
 * settles branch and facing, and start_rebound_jump stores the outcome as the player's action.
 * rebound_clock then turns the stored tick, meet, airtime and end into a clip frame. Draws are
 * foretold on a copied generator or world, so an extra or missing draw fails a test. Worlds come
 * from two_player_world without poses, and the tests of the starting pose add them.
 */
#include "kovo_sim/body/rebound.hpp"

#include <cstring>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/tests/pose_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

using kovo_sim::ball::kRadius;

namespace kovo_sim::body::rebound {
namespace rebound_test {
namespace {

using body::player::Player;

// One player for each team near hoop 0. Tests that need another set-up rearrange player 0 and
// leave player 1 where he is.
World two_player_world() {
  std::vector<Player> ps;
  ps.emplace_back(0, std::array<float, 2>{30.0f, 2.0f}, 0.0f);
  ps.emplace_back(1, std::array<float, 2>{32.0f, -2.0f}, 0.0f);
  rules::Rules rules;
  rules.target = 21;
  return World(Hoop::native(), std::move(ps), rules, 7);
}

// --- The clock -----------------------------------------------------------------------------------

Player jumper(std::uint8_t script, std::uint16_t tick, std::uint8_t meet, std::uint16_t airtime,
              std::uint16_t end) {
  // Builds a jump directly at the wanted tick instead of running it there, so the clock is tested
  // apart from the reaction to ticks.
  Player p(0, {0.0f, 0.0f}, 0.0f);
  body::player::ReboundJump j;
  j.script = script;
  j.tick = tick;
  j.meet = meet;
  j.airtime = airtime;
  // 65535 marks a jump whose end is not known yet, as while he is in the air.
  j.end = end;
  // A recognisable earlier pose, which the blend test expects to get back.
  j.from = body::ClipAt{65, 3.5f};
  p.action = j;
  return p;
}

struct FrameRow {
  std::uint16_t tick;
  float frame;
};

// One jump looked at on several ticks; every field but the tick stays fixed across frames.
struct ClockCase {
  const char* name;
  std::uint8_t script;
  std::uint8_t meet;
  std::uint16_t airtime;
  std::uint16_t end;
  std::vector<FrameRow> frames;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// ClockCase. Failures then show the name and not raw bytes.
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class ReboundClockFrames : public testing::TestWithParam<ClockCase> {};

TEST_P(ReboundClockFrames, FollowTheScriptSegments) {
  const ClockCase& c = GetParam();
  for (const FrameRow& row : c.frames) {
    // A fresh player for each row: the clock may depend only on the stored fields, not on an
    // earlier query.
    const std::vector<Player> ps{jumper(c.script, row.tick, c.meet, c.airtime, c.end)};
    const auto clock = World::rebound_clock(ps, 0);
    ASSERT_TRUE(clock.has_value());
    // The expected frames are rounded to four decimals, so an exact comparison would fail.
    EXPECT_NEAR(clock->frame, row.frame, 0.005f) << "tick " << row.tick;
    // The blend from the earlier pose covers ticks 0 to 3.
    EXPECT_EQ(clock->blending, row.tick <= 3) << "tick " << row.tick;
    // The weight is 0.25 at tick 0 and reaches 1 at tick 3. It is not clamped: tick 300 gives
    // 75.25, so it means something only while blending is set.
    EXPECT_EQ(clock->weight, static_cast<float>(row.tick + 1) * 0.25f);
  }
}

// In the air, row 0 goes from frame 9 to 22 over the 37 ticks 11 to 47; tick 29 is the 19th of
// them, giving 9 + 19 * 13 / 37 = 15.6757. Landed at tick 40, the same stretch has only 29 ticks,
// so tick 11 gives 9 + 13 / 29 = 9.4483, and frames 22 to 26 fill ticks 40 to 45. After the last
// segment the frame holds.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReboundClockFrames,
    testing::Values(
        // Row 0 in the air (meet 3, airtime 40): B = 4, D = 8, C = 37.
        ClockCase{"row0_in_the_air",
                  0,
                  3,
                  40,
                  65535,
                  {{0, 0.0f},
                   {3, 0.0f},
                   {4, 1.0f},
                   {5, 2.0f},
                   {6, 3.0f},
                   {7, 4.0f},
                   {8, 5.6667f},
                   {9, 7.3333f},
                   {10, 9.0f},
                   {11, 9.3514f},
                   {29, 15.6757f},
                   {47, 22.0f},
                   {48, 22.6667f},
                   {50, 24.0f},
                   {53, 26.0f},
                   {54, 26.0f},
                   {300, 26.0f}}},
        // Row 0 landed at tick 40 (end 46): the landing count comes from the touch-down tick.
        ClockCase{"row0_landed",
                  0,
                  3,
                  40,
                  46,
                  {{11, 9.4483f}, {39, 22.0f}, {40, 22.6667f}, {45, 26.0f}, {46, 26.0f}}},
        // Row 16, the standing catch: 0 to 31 over ticks 4..58 (B = 55), then 31.
        ClockCase{
            "row16_standing_catch",
            16,
            0,
            0,
            59,
            {{0, 0.0f}, {3, 0.0f}, {4, 0.5636f}, {30, 15.2182f}, {58, 31.0f}, {59, 31.0f}, {120, 31.0f}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Row 1 has a different clip for each branch, so flipping the flag alone must change the clip. At
// tick 2 the weight is (2 + 1) / 4.
TEST(ReboundClock, ShowsTheBranchClipAndBlendsFromTheEarlierPose) {
  std::vector<Player> ps{jumper(1, 2, 5, 30, 65535)};
  auto clock = World::rebound_clock(ps, 0);
  ASSERT_TRUE(clock.has_value());
  EXPECT_EQ(clock->clip, 414);
  EXPECT_TRUE(clock->blending);
  EXPECT_EQ(clock->from, (body::ClipRef{body::ClipAt{65, 3.5f}}));
  EXPECT_EQ(clock->weight, 0.75f);
  ps[0].action.get_if<body::player::ReboundJump>()->branch = true;
  EXPECT_EQ(World::rebound_clock(ps, 0)->clip, 415);
}

// Another action, even an ordinary jump, has no rebound clock and yields none, while a player or
// script index out of range panics.
TEST(ReboundClock, IsNoneOutsideARebound) {
  std::vector<Player> ps{Player(0, {0.0f, 0.0f}, 0.0f)};
  EXPECT_FALSE(World::rebound_clock(ps, 0).has_value());
  ps[0].action = body::player::Jumping{};
  EXPECT_FALSE(World::rebound_clock(ps, 0).has_value());
  EXPECT_THROW((void)World::rebound_clock(ps, 1), kovo_base::Panic);
  // The last row of the table is 16, so 17 is the first bad script.
  ps[0] = jumper(17, 5, 1, 1, 65535);
  EXPECT_THROW((void)World::rebound_clock(ps, 0), kovo_base::Panic);
}

// --- The table -----------------------------------------------------------------------------------

TEST(ReboundScripts, CandidatesStayInTheTableAndEqualClipRowsNeedNoBranch) {
  std::size_t total = 0;
  for (std::size_t s = 0; s < kSituations; ++s) {
    // The drawn row is used as an index into the table, so a list must not name a row past its
    // end.
    for (const std::uint8_t row : candidates(s)) EXPECT_LT(row, kReboundScripts.size());
    total += candidates(s).size();
  }
  // The table has 17 rows, so 19 entries mean that some row is listed more than once.
  EXPECT_EQ(total, 19u);
  // With a single row the draw cannot change the outcome, yet the choice still makes it, so the
  // generator moves on alike in each situation.
  EXPECT_EQ(candidates(7).size(), 1u);
  EXPECT_EQ(candidates(7)[0], 16);
  EXPECT_THROW((void)candidates(9), kovo_base::Panic);
  // Both clips are the same in these rows, so the branch flag makes no visible difference there.
  for (const std::uint8_t row : {0, 2, 8, 11}) {
    EXPECT_EQ(kReboundScripts[row].clips[0], kReboundScripts[row].clips[1]) << int(row);
  }
  // The same 59 that a started row 16 jump carries as its end.
  EXPECT_EQ(landing_ticks(16), 59);
  EXPECT_EQ(landing_ticks(3), 13);
  EXPECT_THROW((void)landing_ticks(17), kovo_base::Panic);
}

// --- The forecast --------------------------------------------------------------------------------

TEST(BallPath, ForecastsWithoutChangingTheWorld) {
  World w = two_player_world();
  w.ball.position = {30.0f, 14.0f, 0.5f};
  w.ball.velocity = {9.0f, 6.0f, -1.0f};
  w.ball.airborne = true;
  w.ball.spin = 0.1f;
  const World before = w;
  unsigned char ball_bytes[sizeof(ball::Ball)];
  // The raw bytes are kept as well because equality of floats treats 0.0 and -0.0 as the same.
  // Nothing may write to the ball between this copy and the memcmp.
  std::memcpy(ball_bytes, &w.ball, sizeof ball_bytes);

  const auto path = w.ball_path(40);
  EXPECT_TRUE(w == before);
  EXPECT_EQ(std::memcmp(ball_bytes, &w.ball, sizeof ball_bytes), 0);
  ASSERT_EQ(path.size(), 40u);

  // Each point is one forecast step of a copy, its velocity per tick.
  ball::Ball copy = w.ball;
  const std::array<std::array<float, 3>, 2> hoops{w.hoops[0].centre, w.hoops[1].centre};
  ball::StepOptions options;
  // The copy has to step in the forecast's own mode, or the exact comparisons below would not
  // hold.
  options.predict = true;
  for (const PathPoint& p : path) {
    // The copy keeps moving from point to point, so element k is the state after k + 1 steps.
    copy.step(hoops, options);
    EXPECT_EQ(p.position, copy.position);
    // Speeds are in feet a second and a tick is 1/60 s, so 9 ft/s is a step of 0.15 ft. The same
    // float product is formed on both sides, which allows the exact comparison.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.step[i], copy.velocity[i] * 0.016666668f);
  }
  EXPECT_TRUE(w.ball_path(0).empty());
}

TEST(BallPath, PendingStagedStartIgnoresTheRim) {
  World w = two_player_world();
  // Dropping onto the front of the rim of hoop 0.
  w.ball.position = {36.75f - 0.793225f, 13.0f, 0.0f};
  w.ball.velocity = {0.0f, -8.0f, 0.0f};
  w.ball.airborne = true;
  const auto bounced = w.ball_path(30);
  // ball_path leaves the world alone, so both forecasts start from the same ball and only the
  // pending start differs.
  w.staged.start = brevanto::Sequence{};
  const auto through = w.ball_path(30);
  // A ball that loses 19.575 ft/s in 29 ticks falls at about 40.5 ft/s^2. From 13 ft at 8 ft/s
  // downward, 30 free ticks would bring it to about 4 ft, so ending above 8 ft shows that it met
  // the rim.
  EXPECT_GT(bounced[29].position[1], 8.0f);
  EXPECT_LT(through[29].position[1], bounced[29].position[1]);
}

// --- The branch ----------------------------------------------------------------------------------

std::vector<PathPoint> path_ending_at(std::array<float, 3> at) {
  // Only the last point is filled in; the others stay zero, since the branch looks at tick 29
  // alone.
  std::vector<PathPoint> path(30);
  path[29].position = at;
  return path;
}

TEST(ReboundBranch, SecondClipWhenTheBallLiesAtOrLeftOfTheFacing) {
  // Ball at tick 29 straight along +z from the player: the direction from it to him is -pi,
  // which truncates toward zero to -511, that is 513.
  const auto path = path_ending_at({0.0f, 9.0f, 5.0f});
  // The branch is taken when the ball's direction minus the facing, wrapped, is zero or negative:
  // 513 - 513 = 0 and 513 - 520 = -7 take it, 513 - 512 = 1 does not.
  EXPECT_TRUE(branch_47({0.0f, 0.0f}, 513, path));
  EXPECT_TRUE(branch_47({0.0f, 0.0f}, 520, path));
  EXPECT_FALSE(branch_47({0.0f, 0.0f}, 512, path));
  // Wrapped differences: 513 - 1020 = -507; 513 - 0 = 513 folds to -511.
  EXPECT_TRUE(branch_47({0.0f, 0.0f}, 1020, path));
  EXPECT_TRUE(branch_47({0.0f, 0.0f}, 0, path));
  // Direction along +x is 256.
  const auto side = path_ending_at({-4.0f, 9.0f, 0.0f});
  // The ball lies at x = -4, so from it to him is +x. A facing of 250 leaves 256 - 250 = 6, which
  // is positive and keeps the first clip.
  EXPECT_TRUE(branch_47({0.0f, 0.0f}, 256, side));
  EXPECT_FALSE(branch_47({0.0f, 0.0f}, 250, side));
  // A path of 29 points has no tick 29, and that must panic rather than read past the end.
  EXPECT_THROW((void)branch_47({0.0f, 0.0f}, 0, std::vector<PathPoint>(29)), kovo_base::Panic);
}

// --- Choosing the jump ---------------------------------------------------------------------------

constexpr float kFaceX = 1.5707964f;  // facing along +x
constexpr float kFaceMinusX = -1.5707964f;

// Shared by two tests: one checks what is chosen, the other what the start installs for the same
// moment.
struct ChoiceCase {
  const char* name;
  std::array<float, 3> ball;  // where the ball starts (feet)
  float rise;                 // its upward speed (ft/s); 0 and on the floor: it rests
  bool under_rim;
  std::size_t team;         // the jumper's team (team 0 attacks)
  std::array<float, 2> at;  // the jumper
  float facing;
  float height;
  std::uint8_t situation;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ReboundChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ReboundChoice, SortsTheMomentAndDrawsOnce) {
  const ChoiceCase& c = GetParam();
  World w = two_player_world();
  w.possession = 0;
  w.ball.position = c.ball;
  w.ball.velocity = {0.0f, c.rise, 0.0f};
  // A ball lying on the floor has its centre exactly at its radius; with no rise it is at rest,
  // and anything else is in flight.
  w.ball.airborne = c.rise != 0.0f || c.ball[1] > w.ball.radius;
  w.ball.under_rim = c.under_rim;
  Player& p = w.players[0];
  // Possession is with team 0, so a jumper moved to team 1 defends. That alone separates situation
  // 6 from 4 in the two dropping_in cases.
  p.team = c.team;
  p.position = c.at;
  p.facing = c.facing;
  p.height = c.height;

  // The copy makes the draw first, which gives both the expected row and the expected generator
  // state.
  rng::Rng expected = w.generator;
  const std::uint32_t draw = expected.next_u32();
  const JumpChoice choice = w.choose_rebound_jump(0);
  EXPECT_EQ(w.generator, expected);  // exactly one draw
  EXPECT_EQ(choice.situation, c.situation);
  const auto rows = candidates(c.situation);
  // The draw modulo the length of the list picks the row, so the order within a list matters for
  // replays.
  EXPECT_EQ(choice.row, rows[draw % rows.size()]);
  EXPECT_EQ(choice.path.size(), 30u);
  // A block carries a block script in place of a facing: row 15 gives script 14 and the other rows
  // give 13.
  if (c.situation == 6) {
    EXPECT_EQ(choice.block_kind, choice.row == 15 ? 14 : 13);
  } else {
    EXPECT_LT(choice.word, 1024);
    EXPECT_GE(choice.word, 0);
  }
}

// A ball thrown up at 19.575 ft/s tops out at tick 29, 4.73 ft above where it started.
INSTANTIATE_TEST_SUITE_P(
    Situations, ReboundChoice,
    testing::Values(
        ChoiceCase{"high_ball_ahead", {0.0f, 8.0f, 0.0f}, 19.575f, true, 0, {-5.0f, 0.0f}, kFaceX, 0.0f, 0},
        ChoiceCase{
            "high_ball_behind", {0.0f, 8.0f, 0.0f}, 19.575f, true, 0, {-5.0f, 0.0f}, kFaceMinusX, 0.0f, 1},
        ChoiceCase{"low_ball_ahead", {5.0f, kRadius, 0.0f}, 0.0f, true, 0, {0.0f, 0.0f}, kFaceX, 0.0f, 2},
        ChoiceCase{
            "low_ball_behind", {5.0f, kRadius, 0.0f}, 0.0f, true, 0, {0.0f, 0.0f}, kFaceMinusX, 0.0f, 3},
        ChoiceCase{"high_ball_ahead_near_hoop",
                   {33.0f, 8.0f, 0.0f},
                   19.575f,
                   true,
                   0,
                   {28.0f, 0.0f},
                   kFaceX,
                   0.0f,
                   4},
        ChoiceCase{"high_ball_behind_near_hoop",
                   {33.0f, 8.0f, 0.0f},
                   19.575f,
                   true,
                   0,
                   {28.0f, 0.0f},
                   kFaceMinusX,
                   0.0f,
                   5},
        // Slow over the attacked hoop: a defender blocks it instead.
        ChoiceCase{"dropping_in", {36.75f, 9.0f, 0.0f}, 19.575f, false, 1, {30.0f, 0.0f}, kFaceX, 0.0f, 6},
        ChoiceCase{"dropping_in_for_an_attacker",
                   {36.75f, 9.0f, 0.0f},
                   19.575f,
                   false,
                   0,
                   {30.0f, 0.0f},
                   kFaceX,
                   0.0f,
                   4},
        // The ball tops out at tick 19 at his hand.
        ChoiceCase{"standing_catch", {1.62f, 6.83f, 0.0f}, 13.16f, true, 0, {0.0f, 0.0f}, kFaceX, 0.0f, 7},
        ChoiceCase{"in_the_air_no_standing_catch",
                   {1.62f, 6.83f, 0.0f},
                   13.16f,
                   true,
                   0,
                   {0.0f, 0.0f},
                   kFaceX,
                   0.25f,
                   2},
        ChoiceCase{"under_the_board", {0.0f, kRadius, 0.0f}, 0.0f, true, 0, {37.5f, 1.0f}, kFaceX, 0.0f, 8},
        ChoiceCase{
            "beside_the_board", {0.0f, 8.0f, 0.0f}, 19.575f, true, 0, {-38.5f, -9.0f}, kFaceX, 0.0f, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReboundFacing, FaceRowsTurnTowardTheBallOnlyByTenStepsOrMore) {
  World w = two_player_world();
  // A ball at rest keeps the same direction for both choices, so only his facing differs between
  // them.
  w.ball.position = {5.0f, kRadius, 0.0f};  // at rest: situation 2, row 8 (a face row)
  Player& p = w.players[0];
  p.position = {0.0f, 0.0f};
  // Facing +x his word is 768; the ball's direction (with the console's arctangent) is 769.
  p.facing = kFaceX;
  JumpChoice c = w.choose_rebound_jump(0);
  // The ten-step rule applies to face rows, so the checks below need this row to have been drawn.
  ASSERT_EQ(c.row, 8);
  EXPECT_FALSE(c.branch);
  // The ball is only 769 - 768 = 1 step off his facing, below ten, so he keeps his own word.
  EXPECT_EQ(c.word, 768);
  // Turned 0.2 rad (33 steps) away, he turns to the ball.
  p.facing = kFaceX + 0.2f;
  c = w.choose_rebound_jump(0);
  EXPECT_EQ(c.word, 769);
}

// --- Starting the jump ---------------------------------------------------------------------------

// The start makes the choice's one draw and installs what it drew, for every situation.
TEST_P(ReboundChoice, StartInstallsTheDrawnJump) {
  const ChoiceCase& c = GetParam();
  World w = two_player_world();
  w.possession = 0;
  w.ball.position = c.ball;
  w.ball.velocity = {0.0f, c.rise, 0.0f};
  w.ball.airborne = c.rise != 0.0f || c.ball[1] > w.ball.radius;
  w.ball.under_rim = c.under_rim;
  Player& p = w.players[0];
  p.team = c.team;
  p.position = c.at;
  p.facing = c.facing;
  p.height = c.height;
  // A known gait clip and phase, which the jump must take over as the pose it blends from.
  p.gait.clip = 65;
  p.gait.phase = 2.5f;

  // The copy holds the same generator, so its choice is the one the start will make; choosing on w
  // itself would use up that draw.
  World chooser = w;
  const JumpChoice choice = chooser.choose_rebound_jump(0);
  rng::Rng expected = w.generator;
  (void)expected.next_u32();
  w.start_rebound_jump(0);
  EXPECT_EQ(w.generator, expected);  // exactly one draw

  const auto& action = w.players[0].action;
  if (c.situation == 6) {
    const auto* jumping = action.get_if<body::player::Jumping>();
    ASSERT_NE(jumping, nullptr);
    ASSERT_TRUE(jumping->block.has_value());
    EXPECT_EQ(jumping->block->script, choice.row == 15 ? 14 : 13);
    EXPECT_EQ(jumping->block->tick, 0xFFFF);
    EXPECT_FALSE(jumping->block->turbo);
    EXPECT_EQ(jumping->elapsed, 0.0f);
    EXPECT_FALSE(jumping->high);
    // A block is stored as an ordinary jump with a block in it, so there is no ReboundJump to look
    // at.
    return;
  }
  const auto* jump = action.get_if<body::player::ReboundJump>();
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->script, choice.row);
  EXPECT_EQ(jump->branch, choice.branch);
  EXPECT_EQ(jump->word, choice.word);
  EXPECT_EQ(jump->tick, 0);
  // The standing catch has its length from the start, while the other rows begin with an open end.
  EXPECT_EQ(jump->end, choice.row == 16 ? 59 : 65535);
  // He starts as not yet risen, even in the case where he is already 0.25 ft above the floor.
  EXPECT_FALSE(jump->up);
  EXPECT_EQ(jump->vy, 0.0f);
  EXPECT_EQ(jump->airtime, 0);
  EXPECT_EQ(jump->from, (body::ClipRef{body::ClipAt{65, 2.5f}}));  // no poses: the frame as it is
}

// An empty record means that clock plays no clip; to_record is the clip of the second clock, the
// one being faded to.
struct FromCase {
  const char* name;
  bool stand;
  std::optional<std::uint16_t> record;  // the stand's first clock
  bool fading;                          // the stand's fade selects its second clock
  std::optional<std::uint16_t> to_record;
  body::ClipAt from;
};
void PrintTo(const FromCase& c, std::ostream* os) { *os << c.name; }

class ReboundFrom : public testing::TestWithParam<FromCase> {};

// The pose a jump starts from: the stand's playing clock, else the gait channel; the frame wrapped
// into the clip's frames when the poses know it (clip 1 has ten frames, clip 65 one).
TEST_P(ReboundFrom, ComesFromTheStandsPlayingClockOrTheGait) {
  const FromCase& c = GetParam();
  World w = two_player_world();
  auto b = pose_fixture::standard_builder();
  // Clip 65 has to be known to the poses, or its frame would be taken over without wrapping.
  b.play(65, pose_fixture::kStand);
  w.poses = std::make_shared<const body::pose::Poses>(b.build());
  w.ball.position = {5.0f, kRadius, 0.0f};  // at rest ahead of him: situation 2, row 8
  Player& p = w.players[0];
  p.position = {0.0f, 0.0f};
  p.facing = kFaceX;
  p.gait.clip = 65;
  // In a clip of one frame, 3.25 wraps to 0.25.
  p.gait.phase = 3.25f;
  if (c.stand) {
    body::player::Stand stand;
    stand.run.record = c.record;
    // In the ten frames of clip 1, 13.5 wraps to 3.5.
    stand.run.frame = 13.5f;
    // A second clock also gets a span when no fade is on, so that one case has a second clip which
    // is present but not selected.
    if (c.fading || c.to_record) {
      body::trick::Span span;
      span.blend = c.fading;
      // The frame of the second clock, seen as 4.0 when the fade selects it.
      span.to = 4;
      span.to_record = c.to_record;
      stand.run.span = span;
    }
    p.stand = stand;
  }
  w.start_rebound_jump(0);
  const auto* jump = w.players[0].action.get_if<body::player::ReboundJump>();
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->from, body::ClipRef{c.from});
}

// The fade decides which clock counts before its clip is looked up. A fade without a second clip
// therefore falls back to the gait and not to the first clock, although that one has a clip.
INSTANTIATE_TEST_SUITE_P(
    Sources, ReboundFrom,
    testing::Values(
        FromCase{"no_stand_gait", false, std::nullopt, false, std::nullopt, {65, 0.25f}},
        FromCase{"stand_first_clock", true, std::uint16_t{1}, false, std::nullopt, {1, 3.5f}},
        FromCase{"stand_without_clock", true, std::nullopt, false, std::nullopt, {65, 0.25f}},
        FromCase{"fading_second_clock", true, std::uint16_t{1}, true, std::uint16_t{2}, {2, 4.0f}},
        FromCase{"fading_without_second_clock", true, std::uint16_t{1}, true, std::nullopt, {65, 0.25f}},
        FromCase{"second_clock_not_selected", true, std::uint16_t{1}, false, std::uint16_t{2}, {1, 3.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rebound_test
}  // namespace kovo_sim::body::rebound

/*
 * Checks how a School lesson's match is set up, which user it counts for and how its world is
 * staged. Small builders make a disc and match set-ups whose starting values mostly differ from
 * what prepare writes, so a field it changed or left alone shows up. The user tests pass one
 * career Story through several calls, because what a call does depends on the selection the call
 * before it left there. The stage tests take a fresh six-player world for each call instead, since
 * staging writes into the world it is given.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/data/modes.hpp"
#include "kovo_game/data/school.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/tests/menu_support.hpp"
#include "kovo_sim/career/story.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace school_setup_test {
namespace {

namespace school = kovo_game::school;
using kovo_game::controls::Device;
using kovo_game::setup::Disc;
using kovo_game::setup::MatchSetup;
using kovo_sim::career::story::Story;

// A disc of `teams` teams, team t holding players 10 t, 10 t + 1, ... four long (`sizes`
// overrides a roster's length), and the courts named.
Disc school_disc(std::size_t teams, std::vector<std::pair<std::size_t, std::size_t>> sizes = {},
                 std::vector<std::string> courts = {"XCRT01", "XCRT02"}) {
  Disc disc = kovo_game_test::empty_disc();
  for (std::size_t t = 0; t < teams; ++t) {
    kovo_assets::db::Team team;
    team.index = t;
    std::size_t n = 4;
    // The pair {11, 2} leaves team 11 with players 110 and 111 only, one short of the three that a
    // side needs.
    for (const auto& [which, size] : sizes)
      if (which == t) n = size;
    for (std::size_t k = 0; k < n; ++k) team.players.push_back(10 * t + k);
    disc.teams.push_back(team);
  }
  for (const std::string& id : courts) {
    kovo_assets::db::Court c;
    c.archive = id;
    disc.courts.push_back(c);
  }
  return disc;
}

// The court, teams, target and difficulty here are not the School's, so prepare has to overwrite
// them for its test to pass, and a refusal that must keep them can be told from one that wrote
// them.
MatchSetup two_seat_setup() {
  MatchSetup s;
  s.court = "XOTHER";
  s.teams = {2, 3};
  s.seats = {{Device::keyboard(), 0}, {Device::keyboard(), 1}};
  s.rules.target = 11;
  s.rules.difficulty = kovo_sim::rules::Difficulty::Hard;
  return s;
}

// The rules that prepare leaves behind even when it refuses: the defaults with only the target and
// the difficulty changed. The shot clock therefore stays at the default, which the first test pins
// at 24 seconds.
kovo_sim::rules::Rules lesson_rules() {
  kovo_sim::rules::Rules r = kovo_game::default_rules();
  r.target = 99;
  r.difficulty = kovo_sim::rules::Difficulty::Medium;
  return r;
}

// --- The set-up ---

TEST(SchoolPrepare, TheSchoolsGamePlaysTeamSixteenAgainstElevenWithEverySeatAway) {
  // Seventeen teams is the smallest disc that has a team 16, as indices start at 0; a disc of
  // sixteen is refused in the next test.
  const Disc disc = school_disc(17);
  MatchSetup s = two_seat_setup();
  ASSERT_TRUE(school::prepare(disc, s));
  EXPECT_EQ(s.court, "XCRT01");
  EXPECT_EQ(s.teams, (std::array<std::size_t, 2>{16, 11}));
  // The first three of the roster's four players are taken: 10 x 16 gives 160, 161 and 162, and
  // 163 is left out.
  EXPECT_EQ(s.players[0], (std::array<std::size_t, 3>{160, 161, 162}));
  EXPECT_EQ(s.players[1], (std::array<std::size_t, 3>{110, 111, 112}));
  // Seat 0 started on side 0, so this proves it was moved; seat 1 was on side 1 already.
  for (const auto& seat : s.seats) EXPECT_EQ(seat.side, 1u);
  EXPECT_EQ(s.rules, lesson_rules());
  EXPECT_EQ(s.rules.shot_clock_seconds, 24.0f);
}

// The expected values pin the order of the work: the rules are written before the first check, the
// court before the teams are checked, and the teams, players and seats only once the checks have
// passed. That is why a refusal over teams holds XCRT01, while one over courts still holds XOTHER.
TEST(SchoolPrepare, RefusesAMissingCourtOrTeamAfterSettingTheRules) {
  struct Case {
    const char* what;
    Disc disc;
    const char* error;
    const char* court;  // the court the refused set-up holds
  };
  std::vector<Case> cases;
  cases.push_back({"sixteen teams", school_disc(16), "the School's teams are missing", "XCRT01"});
  cases.push_back({"team 11 of two", school_disc(17, {{11, 2}}), "the School's teams are missing", "XCRT01"});
  cases.push_back({"team 16 of two", school_disc(17, {{16, 2}}), "the School's teams are missing", "XCRT01"});
  cases.push_back({"no courts", school_disc(17, {}, {}), "the disc has no courts", "XOTHER"});
  for (const Case& c : cases) {
    MatchSetup s = two_seat_setup();
    const MatchSetup before = s;
    const auto done = school::prepare(c.disc, s);
    ASSERT_FALSE(done) << c.what;
    EXPECT_EQ(done.error().to_string(), c.error) << c.what;
    EXPECT_EQ(s.rules, lesson_rules()) << c.what;
    EXPECT_EQ(s.court, c.court) << c.what;
    EXPECT_EQ(s.teams, before.teams) << c.what;
    EXPECT_EQ(s.players, before.players) << c.what;
    EXPECT_EQ(s.seats, before.seats) << c.what;
  }
}

// --- The records user ---

struct Users {
  Story story;
  // ASSERT macros return from the enclosing function, which a constructor does not allow, so a
  // user that could not be added is reported here and the test goes on.
  Users() {
    EXPECT_TRUE(story.records.add_user("ANNA"));
    EXPECT_TRUE(story.records.add_user("BO"));
  }
  // The name list runs parallel to the seats, so one seat gets one entry; nullopt stands for a
  // seat whose player chose no user.
  static MatchSetup one_seat(std::optional<std::string> name) {
    MatchSetup s;
    s.seats = {{Device::keyboard(), 1}};
    s.user_names = {std::move(name)};
    return s;
  }
};

TEST(SchoolUser, BeginSelectsTheFirstSeatsUserOrNone) {
  Users u;
  // The lower-case name finds the stored user, and the selection takes the stored spelling, BO.
  school::begin_for_setup(u.story, Users::one_seat("bo"));
  EXPECT_TRUE(u.story.school_user_selected);
  EXPECT_EQ(u.story.school_user, std::optional<std::string>("BO"));
  // An unknown name must clear the selection; if BO stayed selected, the lesson would be credited
  // to the wrong user.
  school::begin_for_setup(u.story, Users::one_seat("NOBODY"));
  EXPECT_EQ(u.story.school_user, std::nullopt);
  school::begin_for_setup(u.story, Users::one_seat("ANNA"));
  EXPECT_EQ(u.story.school_user, std::optional<std::string>("ANNA"));
  school::begin_for_setup(u.story, Users::one_seat(std::nullopt));
  EXPECT_EQ(u.story.school_user, std::nullopt);
}

TEST(SchoolUser, OnlyAOneSeatOfflineMatchCountsAndTheSameUserIsNotSelectedAgain) {
  Users u;
  const MatchSetup s = Users::one_seat("ANNA");
  ASSERT_TRUE(school::bind_for_setup(u.story, s));
  EXPECT_EQ(u.story.school_user, std::optional<std::string>("ANNA"));
  // A second lesson by the same user keeps the live block as it stands.
  ASSERT_TRUE(u.story.start_school_lesson(4));
  // Taken after lesson 4 has started, so that a second bind which selected ANNA afresh and reset
  // the lesson's progress would differ from this copy.
  const Story after_first = u.story;
  EXPECT_TRUE(school::bind_for_setup(u.story, s));
  EXPECT_EQ(u.story, after_first);

  struct Refused {
    const char* what;
    MatchSetup setup;
  };
  // Each refused set-up names BO first while ANNA is selected, so a bind that went through by
  // mistake would change the story.
  MatchSetup two = two_seat_setup();
  two.user_names = {"BO", "ANNA"};
  MatchSetup online = Users::one_seat("BO");
  online.online = true;
  MatchSetup alone = Users::one_seat("BO");
  alone.computer_only = true;
  MatchSetup nobody = Users::one_seat("BO");
  // The user name is left in place, so the refusal has to come from the empty seat list.
  nobody.seats.clear();
  for (const Refused& r : {Refused{"two seats", two}, Refused{"online", online},
                           Refused{"computer only", alone}, Refused{"no seat", nobody}}) {
    EXPECT_FALSE(school::bind_for_setup(u.story, r.setup)) << r.what;
    EXPECT_EQ(u.story, after_first) << r.what;
    EXPECT_TRUE(school::completion_rewards_for_setup(u.story, r.setup).empty()) << r.what;
    EXPECT_EQ(u.story, after_first) << r.what;
  }
}

TEST(SchoolUser, TheCompletionRewardIsPaidOnceToACountingLesson) {
  Users u;
  const MatchSetup s = Users::one_seat("BO");
  ASSERT_TRUE(school::bind_for_setup(u.story, s));
  // The reward needs lessons 0 to 25 finished, and each has to be started before it can be
  // finished.
  for (std::size_t lesson = 0; lesson < 26; ++lesson) {
    ASSERT_TRUE(u.story.start_school_lesson(lesson));
    ASSERT_TRUE(u.story.finish_school_lesson(lesson, true));
  }
  EXPECT_FALSE(school::completion_rewards_for_setup(u.story, s).empty());
  // The set-up is the same constant as before, so what stops a second payment is recorded in the
  // story by the first call.
  EXPECT_TRUE(school::completion_rewards_for_setup(u.story, s).empty());
}

TEST(SchoolPagesSeen, EachPageByteCountsByItsBitThree) {
  Story story;
  // 0x08 is bit 3 alone, and seven such bytes give seven set bits, 0x7F. Its complement 0xF7 has
  // the other bits set and must count for nothing.
  story.school.pages.fill(0x08);
  EXPECT_EQ(school::pages_seen(story), 0x7F);
  story.school.pages.fill(0xF7);
  EXPECT_EQ(school::pages_seen(story), 0);
  // Page i sets bit i: page 2 gives 0x04 and page 6 gives 0x40, together 0x44. The extra bit in
  // 0x0C does not matter.
  story.school.pages[2] = 0x0C;
  story.school.pages[6] = 0x08;
  EXPECT_EQ(school::pages_seen(story), 0x44);
}

// --- The world ---

TEST(SchoolStage, TheDrillRunsForTheOtherTeamInTheDefenceLessons) {
  struct Case {
    std::uint8_t lesson;
    std::size_t player;
    std::size_t team;
  };
  // Players 0 to 2 are team 0 and players 3 to 5 are team 1. Lessons 7, 8, 11 and 16 give the
  // restart to the opponents, so player 4 in lesson 11 yields team 0; lessons 3 and 12 give it to
  // the player's own team.
  const Case cases[] = {{8, 0, 1}, {12, 0, 0}, {16, 1, 1}, {11, 4, 0}, {3, 5, 1}, {7, 3, 0}};
  for (const Case& c : cases) {
    kovo_sim::World world = kovo_game_test::six_player_world();
    school::stage_world(world, c.lesson, c.player, 0, {});
    EXPECT_TRUE(world.lesson.on) << int(c.lesson);
    EXPECT_EQ(world.lesson.kind, c.lesson);
    EXPECT_EQ(world.restart_team, c.team) << int(c.lesson) << " for player " << c.player;
  }
  kovo_sim::World world = kovo_game_test::six_player_world();
  // Player 6 is one past the last of the six, and it panics rather than being wrapped or clamped.
  EXPECT_THROW(school::stage_world(world, 3, 6, 0, {}), kovo_base::Panic);
}

TEST(SchoolStage, TheLessonsPageIsDueUnlessSeen) {
  kovo_sim::World world = kovo_game_test::six_player_world();
  school::stage_world(world, 3, 0, 0, {});
  EXPECT_EQ(world.lesson.value, 1);
  world = kovo_game_test::six_player_world();
  // Bit 0 of the mask marks lesson 3's page as seen. Lesson 0 below has no page due even with an
  // empty mask.
  school::stage_world(world, 3, 0, 0x01, {});
  EXPECT_EQ(world.lesson.value, 0);
  world = kovo_game_test::six_player_world();
  school::stage_world(world, 0, 0, 0, {});
  EXPECT_EQ(world.lesson.value, 0);
}

}  // namespace
}  // namespace school_setup_test

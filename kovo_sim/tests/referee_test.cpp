// The lesson referee against a small fake match: decisions and their wait, prompts, pages and the
// driver's requests.
#include <cmath>
#include <vector>

#include "kovo_sim/career/lesson_referee.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::career::school {
namespace referee_test {
namespace {

// Six players, three a side; player 0 (team 0) is the person.
struct Fake {
  // Indices into this vector are player numbers, and the other per-player vectors are sized to
  // match, so a test that adds a player has to grow each of them.
  std::vector<std::size_t> teams{0, 0, 0, 1, 1, 1};
  std::vector<bool> persons{true, false, false, false, false, false};
  std::uint64_t now = 100;
  bool inbound = false;
  bool staged_run = false;
  std::uint8_t phase = 0;
  std::int32_t in_possession = 0;
  std::optional<std::size_t> held;
  Flight fl;
  std::uint8_t native = 0;
  std::optional<float> clock = 20.0f;
  std::array<float, 2> meters{};
  std::array<float, 6> pools{};
  std::vector<Action> actions = std::vector<Action>(6);
  // All six start on one spot, 10 ft from the hoop at (0, 40). Until a test moves somebody,
  // between() gives 0 for every pair, so distance rules between players are met by default.
  std::vector<std::array<float, 2>> spots =
      std::vector<std::array<float, 2>>(6, std::array<float, 2>{0.0f, 30.0f});
  std::array<float, 2> hoop_at{0.0f, 40.0f};
  std::vector<bool> advanced = std::vector<bool>(6);
  std::vector<bool> dunks = std::vector<bool>(6);
  std::vector<Event> tick_events;
  std::vector<std::uint16_t> state_bits = std::vector<std::uint16_t>(6);
  std::vector<bool> downs = std::vector<bool>(6);
  std::uint32_t pad_word = 0;
  std::vector<std::uint8_t> fronts = std::vector<std::uint8_t>(6);

  std::uint8_t front_kind(std::size_t i) const { return fronts[i]; }
  std::uint32_t pad() const { return pad_word; }
  std::uint16_t bits(std::size_t i) const { return state_bits[i]; }
  bool down(std::size_t i) const { return downs[i]; }
  float hoop_dist(std::size_t i) const {
    return std::hypot(spots[i][0] - hoop_at[0], spots[i][1] - hoop_at[1]);
  }
  float between(std::size_t i, std::size_t j) const {
    return std::hypot(spots[i][0] - spots[j][0], spots[i][1] - spots[j][1]);
  }
  std::size_t player_count() const { return teams.size(); }
  bool person(std::size_t i) const { return persons[i]; }
  std::size_t team(std::size_t i) const { return teams[i]; }
  std::uint64_t tick() const { return now; }
  bool inbound_pending() const { return inbound; }
  bool staged() const { return staged_run; }
  std::uint8_t phase_state() const { return phase; }
  std::int32_t side() const { return in_possession; }
  std::optional<std::size_t> holder() const { return held; }
  Flight flight() const { return fl; }
  std::uint8_t native_ball_state() const { return native; }
  std::optional<float> shot_clock() const { return clock; }
  float meter(std::size_t t) const { return meters[t]; }
  float turbo(std::size_t i) const { return pools[i]; }
  Action action(std::size_t i) const { return actions[i]; }
  bool on_court(std::size_t) const { return true; }
  std::array<float, 2> at(std::size_t i) const { return spots[i]; }
  std::array<float, 2> hoop() const { return hoop_at; }
  bool advanced_move(std::size_t i) const { return advanced[i]; }
  bool can_dunk(std::size_t i) const { return dunks[i]; }
  // The span points into tick_events, so it holds only until that vector is next replaced or
  // cleared. call() does so at the start of each tick, before the referee reads it.
  std::span<const Event> events() const { return tick_events; }
};
// Fails the build here, with the concept's own message, if the fake no longer offers what the
// referee asks of a match.
static_assert(Match<Fake>);

// The referee's run; a test body's own Run is the test framework's.
using LessonRun = Run;

// One tick: the snapshot, the step (the clock and this tick's events), the referee.
std::uint8_t call(LessonRun& run, std::size_t lesson, Fake& f, std::vector<Event> events = {}) {
  // The snapshot has to come before the tick moves. Whatever a test changed between two calls is
  // already in it, so within one call only the tick number and the events differ between before
  // and f. A test that needs a change during the step must build the snapshot itself.
  const Before before(f);
  f.now += 1;
  // Replaces the last tick's events even when the list is empty, so an event is seen by one call
  // only.
  f.tick_events = std::move(events);
  return run.advance(lesson, before, f);
}

// Calls with no events until the referee answers; gives (answer, calls made).
std::pair<std::uint8_t, int> until_answer(LessonRun& run, std::size_t lesson, Fake& f, int most = 200) {
  for (int n = 1; n <= most; ++n) {
    const std::uint8_t r = call(run, lesson, f);
    // 2 means no answer yet, 1 a pass and 0 a fail. The count includes the answering call but not
    // calls the test made beforehand.
    if (r != 2) return {r, n};
  }
  // The limit keeps a run that never decides from looping for ever; a test can expect 2 to show
  // that nothing was decided.
  return {2, most};
}

// Kind 2 is a jumper, 3 a dunk and 4 a lay-up in the tests below; flag 1 marks a jumper as long,
// and level is the special move's level, 0 for an ordinary basket.
Event score(std::size_t team, std::uint8_t kind, std::uint8_t flags = 0, std::uint8_t level = 0) {
  return event::Score{team, 0, 2, rules::kovo::Basket{kind, flags, level}};
}

// The lesson side g: the other team for lessons 7, 8, 9, 10, 11 and 16.
std::int32_t lesson_side(std::size_t lesson) {
  return lesson == 7 || lesson == 8 || lesson == 9 || lesson == 10 || lesson == 11 || lesson == 16 ? 1 : 0;
}

TEST(Referee, ADecisionIsGivenBackOnThe53rdFollowingCallAndALaterOneReplacesIt) {
  Fake f;
  LessonRun run;
  EXPECT_EQ(call(run, 1, f, {score(0, 2)}), 2);  // a jumper, not long
  // The deciding call above answered 2 and is not counted here, so the answer comes on call 54 of
  // the run.
  EXPECT_EQ(until_answer(run, 1, f), (std::pair<std::uint8_t, int>{1, 53}));

  Fake g;
  LessonRun again;
  call(again, 1, g, {score(0, 2)});
  // These 19 calls use up part of the first wait. The violation on the next call turns the pass
  // into a fail and starts the wait again, so the answer is 0 after a full 53 more calls, not
  // after the 33 that were left.
  for (int n = 0; n < 19; ++n) EXPECT_EQ(call(again, 1, g), 2);
  EXPECT_EQ(call(again, 1, g, {event::ShotClockViolation{0}}), 2);
  EXPECT_EQ(until_answer(again, 1, g), (std::pair<std::uint8_t, int>{0, 53}));

  // Lesson 24 waits 89 calls.
  Fake h;
  LessonRun cancel;
  call(cancel, 24, h, {event::Cancel{1}});
  EXPECT_EQ(until_answer(cancel, 24, h), (std::pair<std::uint8_t, int>{1, 89}));
}

TEST(Referee, PocketAndCancelDecideEveryLesson) {
  for (std::size_t lesson = 0; lesson < kLessonCount; ++lesson) {
    for (const bool pocket : {true, false}) {
      Fake f;
      // -1 is neither team, so the possession check cannot fail the lesson first, whichever side
      // the lesson belongs to.
      f.in_possession = -1;
      LessonRun run;
      // Both branches are wrapped in Event because the two event types differ and the conditional
      // needs one common type.
      const Event e = pocket ? Event(event::Pocket{0}) : Event(event::Cancel{0});
      call(run, lesson, f, {e});
      const auto [answer, calls] = until_answer(run, lesson, f);
      // Each event passes one lesson and fails all the others, so a pocket in lesson 24 and a
      // cancel in lesson 23 both give 0.
      const bool passes = pocket ? lesson == 23 : lesson == 24;
      EXPECT_EQ(answer, passes ? 1 : 0) << lesson << (pocket ? " pocket" : " cancel");
      EXPECT_EQ(calls, lesson == 24 ? 89 : 53) << lesson;
    }
  }
}

TEST(Referee, ThePossessionOfTheOtherSideFailsEveryLessonButTwentyFive) {
  for (std::size_t lesson = 0; lesson < kLessonCount; ++lesson) {
    Fake f;
    // The sides are 0 and 1, so 1 minus the lesson's side is the opponent: lesson 8 has side 1 and
    // gets possession 0.
    f.in_possession = 1 - lesson_side(lesson);
    LessonRun run;
    // The limit must lie above the longest expected count, 91 calls for lesson 24, or a slow fail
    // would look like no decision. The deciding call is counted here: an event would give 1 + 53 =
    // 54, and the possession check gives 55.
    const auto [answer, calls] = until_answer(run, lesson, f, 120);
    if (lesson == 25) {
      EXPECT_EQ(answer, 2);
    } else {
      EXPECT_EQ(answer, 0) << lesson;
      // Decided on the first call by the possession check, which returns before the wait
      // starts counting: one call later than a decision by an event.
      EXPECT_EQ(calls, lesson == 24 ? 91 : 55) << lesson;
    }
  }
}

TEST(Referee, AResultWaitsForAStagedSequenceToEnd) {
  Fake f;
  LessonRun run;
  call(run, 3, f, {score(0, 3)});  // a dunk
  f.staged_run = true;
  // A hundred calls is well past the 53 of the normal wait, so only the staged sequence can be
  // holding the answer back.
  for (int n = 0; n < 100; ++n) ASSERT_EQ(call(run, 3, f), 2);
  // The countdown stops at 1 instead of running out, which is why the first call after the
  // sequence ends answers at once rather than starting a new wait.
  EXPECT_EQ(run.active->countdown, 1u);
  f.staged_run = false;
  EXPECT_EQ(call(run, 3, f), 1);
}

TEST(Referee, LessonTwentyFivePassesOnALevelTwoSpecialMoveWhenItsSequenceEnds) {
  Fake f;
  f.staged_run = true;
  LessonRun run;
  call(run, 25, f, {score(0, 0, 0, 2)});
  // The basket is only remembered while the sequence runs; the outcome stays undecided, so no wait
  // has begun.
  EXPECT_TRUE(run.active->staged_pass);
  EXPECT_EQ(run.active->outcome, 2);
  call(run, 25, f, {score(0, 0, 0, 1)});  // another level: nothing
  EXPECT_EQ(run.active->outcome, 2);
  // The sequence ends during this step.
  const Before before(f);
  // The snapshot above still says staged while the match no longer does. call() cannot produce
  // this pair because it takes its snapshot after the test's changes, so the step is written out
  // by hand.
  f.staged_run = false;
  f.now += 1;
  f.tick_events.clear();
  // The end of the sequence sets the outcome on this call, but the answer still has to sit out the
  // usual 53 calls.
  EXPECT_EQ(run.advance(25, before, f), 2);
  EXPECT_EQ(run.active->outcome, 1);
  EXPECT_EQ(until_answer(run, 25, f).second, 53);

  Fake g;
  LessonRun other;
  // No sequence is staged for this match, and an ordinary basket fails lesson 25 outright, where
  // most lessons would leave it undecided.
  call(other, 25, g, {score(0, 4)});  // a lay-up
  EXPECT_EQ(until_answer(other, 25, g).first, 0);
}

TEST(Referee, BasketsPassTheirLessons) {
  struct Case {
    std::size_t lesson;
    Event basket;
    bool passes;
  };
  // The flag moves a jumper between lessons: kind 2 without it passes lesson 1 and not 2, and with
  // flag 1 it passes 2 and not 1. Kind 1 passes lesson 2 without the flag. A basket by team 1 does
  // not pass lesson 1 even when its kind is right.
  const std::vector<Case> cases{
      {1, score(0, 2), true},   {1, score(0, 2, 1), false}, {1, score(0, 0), true},
      {1, score(0, 1), false},  {1, score(1, 2), false},    {2, score(0, 2, 1), true},
      {2, score(0, 1), true},   {2, score(0, 2), false},    {3, score(0, 3), true},
      {3, score(0, 5), true},   {3, score(0, 4), false},    {4, score(0, 0), true},
      {4, score(0, 4), false},  {5, score(0, 5), true},     {14, score(0, 1, 1, 2), true},
      {14, score(0, 2), false}, {21, score(0, 2), false},   {13, score(0, 2), false},
  };
  for (const Case& c : cases) {
    Fake f;
    LessonRun run;
    call(run, c.lesson, f, {c.basket});
    // A basket of the wrong kind leaves the outcome at 2, so the lesson goes on; it is not a fail.
    // The kind is widened to int because a std::uint8_t would be printed as a character.
    EXPECT_EQ(run.active->outcome, c.passes ? 1 : 2)
        << c.lesson << " " << int{c.basket.get_if<event::Score>()->basket.kind};
  }
  // A lay-up passes lesson 4 after a dunk press; lesson 13 needs a fadeaway.
  Fake f;
  LessonRun run;
  // The press and the basket share one tick, with the press first in the list. The table above
  // shows the same lay-up without the press leaving lesson 4 undecided.
  call(run, 4, f, {event::Dunk{0, 0}, score(0, 4)});
  EXPECT_EQ(run.active->outcome, 1);
  Fake g;
  LessonRun fade;
  g.actions[0].jump_shot = true;
  g.actions[0].jump_move = 16;
  call(fade, 13, g);
  // The action is blank again when the basket comes, so the pass depends on the run having kept
  // the fadeaway from the call before.
  g.actions[0] = Action{};
  call(fade, 13, g, {score(0, 2)});
  EXPECT_EQ(fade.active->outcome, 1);
}

TEST(Referee, LessonSevenPassesWhenControlSwitchesOnDefence) {
  Fake f;
  f.in_possession = 1;  // the lesson side
  LessonRun run;
  call(run, 7, f);  // shows the prompt
  call(run, 7, f);
  // Player 1 is on the same team, so the side does not change. The snapshot inside call() already
  // sees the new person, so the switch can only be found against what the run kept from earlier
  // calls.
  f.persons = {false, true, false, false, false, false};
  EXPECT_EQ(call(run, 7, f), 2);
  EXPECT_EQ(run.active->outcome, 1);
  EXPECT_EQ(until_answer(run, 7, f), (std::pair<std::uint8_t, int>{1, 53}));
}

TEST(Referee, CatchesAndPassesForThePassingLessons) {
  const Event pass_to_1 = event::Pass{0, 1, ball::passing::PassStyle::Normal};
  const Event kick_to_1 = event::Pass{0, 1, ball::passing::PassStyle::Kick};
  const Event self_pass = event::Pass{0, 0, ball::passing::PassStyle::Normal};
  struct Case {
    std::size_t lesson;
    Event pass;
    std::size_t catcher;
    bool passes;
  };
  // The catch must be made by the player the pass was meant for, who must not be the thrower: a
  // pass to 1 caught by 2 does not count, nor does a self-pass in lesson 0. Lesson 17 also wants
  // the Kick style.
  const std::vector<Case> cases{
      {0, pass_to_1, 1, true},  {0, self_pass, 0, false},  {0, pass_to_1, 2, false},
      {17, kick_to_1, 1, true}, {17, pass_to_1, 1, false},
  };
  for (const Case& c : cases) {
    Fake f;
    LessonRun run;
    // The pass and the catch fall in separate ticks, so the run has to carry the pass from one
    // call to the next.
    call(run, c.lesson, f, {c.pass});
    call(run, c.lesson, f, {event::Catch{c.catcher}});
    EXPECT_EQ(run.active->outcome, c.passes ? 1 : 2) << c.lesson << " " << c.catcher;
  }
  // A pass thrown in phase 6 never counts.
  Fake f;
  f.phase = 6;
  LessonRun run;
  call(run, 0, f, {pass_to_1});
  // The phase is put back before the catch, so what rules the pass out is the phase at the throw.
  f.phase = 0;
  call(run, 0, f, {event::Catch{1}});
  EXPECT_EQ(run.active->outcome, 2);
  // Lesson 21: a self-pass caught, then an advanced move that scores.
  Fake g;
  g.advanced[0] = true;
  LessonRun self;
  call(self, 21, g, {self_pass});
  // The catch stands before the basket in the same tick. Without the self-pass a basket leaves
  // lesson 21 undecided, as the basket table shows.
  call(self, 21, g, {event::Catch{0}, score(0, 3)});
  EXPECT_EQ(self.active->outcome, 1);
}

TEST(Referee, FollowUpPromptsForLessonsFourAndTwentyTwo) {
  Fake f;
  f.held = 0;
  f.spots[0] = {0.0f, 30.0f};  // 10 from the hoop
  LessonRun run;
  call(run, 4, f);
  EXPECT_EQ(run.posts, (std::vector<Post>{{Post::Tag::ShowPrompt, 0, 4}}));
  // The situation has not changed, but the prompt is already up. Posts hold what the latest call
  // raised, so an empty list means it was not raised again.
  call(run, 4, f);
  EXPECT_TRUE(run.posts.empty());
  call(run, 4, f, {event::Dunk{0, 0}});
  EXPECT_EQ(run.posts, (std::vector<Post>{{Post::Tag::ShowPrompt, 0, 1}}));
  call(run, 4, f);
  EXPECT_TRUE(run.posts.empty());

  Fake g;
  g.held = 0;
  LessonRun relay;
  int shown_at = 0;
  for (int n = 1; n <= 40 && shown_at == 0; ++n) {
    call(relay, 22, g);
    // Compares the whole list, so a call that posted the prompt along with something else would
    // not count as showing it.
    if (relay.posts == std::vector<Post>{{Post::Tag::ShowPrompt, 0, 22}}) shown_at = n;
  }
  EXPECT_EQ(shown_at, 30);  // ready once 30 ticks have passed since play went live
  // From here the relay goes out and back: the catch by player 1 changes the prompt to 0, and only
  // the return pass caught by player 0 passes the lesson.
  call(relay, 22, g, {event::Pass{0, 1, ball::passing::PassStyle::Normal}});
  call(relay, 22, g, {event::Catch{1}});
  EXPECT_EQ(relay.posts, (std::vector<Post>{{Post::Tag::ShowPrompt, 0, 0}}));
  call(relay, 22, g, {event::Pass{1, 0, ball::passing::PassStyle::Normal}});
  call(relay, 22, g, {event::Catch{0}});
  EXPECT_EQ(relay.active->outcome, 1);
}

TEST(Referee, TheShotClockPageIsRaisedOnceForItsLessons) {
  for (const std::size_t lesson : {1, 2, 3, 13, 21, 4, 0}) {
    Fake f;
    f.clock = 9.75f;
    LessonRun run;
    int raised = 0;
    // The fake's clock stands still at 9.75, so every one of the ten calls meets the page's
    // condition; a count of 1 shows that the run remembers having raised it.
    for (int n = 0; n < 10; ++n) {
      call(run, lesson, f);
      for (const Post& p : run.posts) {
        if (p.tag == Post::Tag::ShowPage) {
          EXPECT_EQ(p.page, 28);
          ++raised;
        }
        EXPECT_NE(p.tag, Post::Tag::ResetShotClock);  // this run raised it itself
      }
    }
    const bool clock_lesson = lesson != 4 && lesson != 0;
    EXPECT_EQ(raised, clock_lesson ? 1 : 0) << lesson;
    // The shot clock page is recorded as 4 and the opening page as 1, so an exact 4 also shows
    // that the opening page was not raised in a match that starts live.
    EXPECT_EQ(run.pages_seen, clock_lesson ? 4 : 0) << lesson;
  }
  // Without a shot clock it counts as 24; at 19 it is not due.
  for (const std::optional<float> clock : {std::optional<float>{}, std::optional<float>{19.0f}}) {
    Fake f;
    f.clock = clock;
    LessonRun run;
    for (int n = 0; n < 5; ++n) call(run, 1, f);
    EXPECT_EQ(run.pages_seen, 0);
  }
  // Seen already, with the lesson side team 1: every call resets the shot clock.
  Fake g;
  LessonRun run;
  run.pages_seen = 4;
  g.in_possession = 1;
  call(run, 8, g);
  // Looks at the first post only, since a prompt may follow it in the same call.
  EXPECT_EQ(run.posts.front(), (Post{Post::Tag::ResetShotClock, 0, 0}));
  call(run, 8, g);
  EXPECT_EQ(run.posts.front(), (Post{Post::Tag::ResetShotClock, 0, 0}));
}

TEST(Referee, TheOpeningPageComesBeforePlayGoesLive) {
  Fake f;
  // With an inbound pending the run is not live. The other tests leave this false, which is why an
  // event on their very first call can already decide a lesson.
  f.inbound = true;
  LessonRun run;
  call(run, 3, f);
  EXPECT_TRUE(run.posts.empty());
  call(run, 3, f);
  EXPECT_EQ(run.posts, (std::vector<Post>{{Post::Tag::ShowPage, 26, 0}}));
  EXPECT_EQ(run.pages_seen, 1);
  for (int n = 0; n < 5; ++n) {
    call(run, 3, f);
    EXPECT_TRUE(run.posts.empty());
  }
  EXPECT_FALSE(run.active->armed);
  call(run, 3, f, {score(0, 3)});  // before the inbound nothing is decided
  EXPECT_EQ(run.active->outcome, 2);
  f.inbound = false;
  // The pending flag is cleared and the event arrives in one call, after which the same dunk that
  // was ignored above passes the lesson.
  call(run, 3, f, {event::Inbound{0}});
  EXPECT_TRUE(run.active->live);
  call(run, 3, f, {score(0, 3)});
  EXPECT_EQ(run.active->outcome, 1);
}

TEST(Referee, AFullMeterIsEmptiedWhenTheResultComesBack) {
  Fake f;
  f.meters = {46000.0f, 50000.0f};
  LessonRun run;
  call(run, 14, f, {score(0, 0, 0, 1)});
  const auto [answer, calls] = until_answer(run, 14, f);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(calls, 53);
  // until_answer stops on the answering call, so these are that call's posts: one EmptyMeter and
  // nothing else.
  EXPECT_EQ(run.posts, (std::vector<Post>{{Post::Tag::EmptyMeter, 0, 0}}));
}

TEST(Referee, WithoutAPersonNothingHappens) {
  Fake f;
  f.persons.assign(6, false);
  LessonRun run;
  EXPECT_EQ(call(run, 3, f, {score(0, 3)}), 2);
  // Without a person the run does not even create its lesson state, so code that reads run.active
  // must allow for its being empty.
  EXPECT_FALSE(run.active);
  EXPECT_TRUE(run.posts.empty());
}

// Each event rule for the lessons it names and for lessons it does not; `call` runs one tick.
TEST(Referee, EventRulesDecideOnlyTheirLessons) {
  struct Case {
    std::size_t lesson;
    std::vector<Event> events;
    std::uint8_t outcome;
    // The default of -1 keeps the possession check out of the way; cases that need the ball on the
    // person's side set 0.
    std::int32_t side = -1;                 // the side in possession
    std::optional<Action> person_action{};  // player 0's action
  };
  Action blocking;
  blocking.code = 10;
  blocking.sub1 = 1;
  blocking.sub2 = 2;
  // Differs from blocking in sub2 alone, so the pair of lesson 11 cases shows that sub2 decides
  // whether the block counts.
  Action plain_block = blocking;
  plain_block.sub2 = 0;
  Action diving;
  diving.code = 13;
  const std::vector<Case> cases{
      {8, {event::RimOut{}}, 0},
      {25, {event::RimOut{}}, 0},
      {0, {event::RimOut{}}, 2},
      {9, {event::Block{0, 3}}, 1},
      {9, {event::Block{1, 3}}, 2},  // not the person's block
      {11, {event::Block{0, 3}}, 1, -1, blocking},
      {11, {event::Block{0, 3}}, 2, -1, plain_block},
      {3, {event::Block{0, 3}}, 2},
      {8, {event::Steal{0, 3, false}}, 1},
      {25, {event::Steal{0, 3, false}}, 0},
      {0, {event::Steal{0, 3, false}}, 2},
      {3, {event::ShotClockViolation{0}}, 0},
      {6, {event::Trick{0, 0, 7, 0}}, 1, 0},
      {6, {event::Trick{0, 0, 7, 0}}, 2, -1},  // only while his side has the ball
      {20, {event::Trick{0, 0, 21, 0}}, 1, 0},
      {20, {event::Trick{0, 0, 7, 0}}, 2, 0},
      {1, {event::Trick{0, 0, 5, 0}}, 2, 0},
      {8, {event::Counter{3, 0}}, 1},
      {10, {event::Counter{0, 3}}, 1},
      {10, {event::Counter{1, 3}}, 2},
      {25, {event::Counter{3, 0}}, 0},
      {0, {event::Counter{3, 0}}, 2},
      {14, {event::MeterDropped{0}}, 0},
      {23, {event::MeterDropped{0}}, 0},
      {24, {event::MeterDropped{0}}, 0},
      {25, {event::MeterDropped{0}}, 0},
      {3, {event::MeterDropped{0}}, 2},
      {12, {event::PumpFakeBite{4}}, 1, 0},
      {12, {event::PumpFakeBite{4}}, 2, -1},
      {13, {event::PumpFakeBite{4}}, 2, 0},
      {15, {event::Pick{1, 4}}, 1, 0},
      {14, {event::Pick{1, 4}}, 2, 0},
      {16, {event::Pickup{0}}, 1, -1, diving},
      {16, {event::Pickup{0}}, 2},
      {16, {event::Pickup{3}}, 2, -1, diving},  // an opponent's take
      {15, {event::Pickup{0}}, 2, 0, diving},
      {16, {event::Catch{0}}, 1, -1, diving},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    Fake f;
    f.in_possession = c.side;
    if (c.person_action) f.actions[0] = *c.person_action;
    LessonRun run;
    call(run, c.lesson, f, c.events);
    EXPECT_EQ(run.active->outcome, c.outcome) << "case " << k << " lesson " << c.lesson;
  }

  // Lesson 16: a take within 7 ticks of the person leaving the floor off the ball.
  for (const auto& [wait, passes] : {std::pair{5, true}, std::pair{7, false}}) {
    Fake f;
    f.in_possession = -1;
    LessonRun run;
    f.actions[0] = diving;
    call(run, 16, f);
    f.actions[0] = Action{};
    // The take arrives on call number wait after the dive ends. For 5 there are four empty calls
    // and then the pickup, which passes; for 7 there are six and the pickup is already too late.
    for (int n = 1; n < wait; ++n) call(run, 16, f);
    call(run, 16, f, {event::Pickup{0}});
    EXPECT_EQ(run.active->outcome, passes ? 1 : 2) << wait;
  }
}

// Page 28 is due when the running clock, cut to whole seconds and taken modulo 60, shows 9.
TEST(Referee, TheShotClockPageReadsTheClockInWholeSecondsModuloSixty) {
  // 9.99 is cut to 9 and 69.5 to 69, which leaves 9. For -51 the modulo must round down, giving 9;
  // the C++ remainder would keep -51. No clock counts as 24, so it is not due.
  const std::vector<std::pair<std::optional<float>, bool>> clocks{
      {9.99f, true}, {69.5f, true}, {-51.0f, true}, {10.0f, false}, {std::nullopt, false}};
  for (const auto& [clock, due] : clocks) {
    Fake f;
    f.clock = clock;
    Active a;
    a.live = true;
    a.kind = 2;
    EXPECT_EQ(a.page(f, 0), due ? std::optional<std::uint8_t>{28} : std::nullopt) << clock.value_or(-1.0f);
    EXPECT_EQ(a.clock_page, due);
  }
  // Seen already, a lesson without it, or a clean shot in the air: not due.
  Fake f;
  // The clock alone would make the page due here. Each check below adds one reason against it: the
  // seen value 4, then lesson 4, then ball state 5 in a lesson that does have the page.
  f.clock = 9.5f;
  Active a;
  a.live = true;
  a.kind = 2;
  EXPECT_EQ(a.page(f, 4), std::nullopt);
  a.kind = 4;
  EXPECT_EQ(a.page(f, 0), std::nullopt);
  a.kind = 13;
  f.native = 5;
  EXPECT_EQ(a.page(f, 0), std::nullopt);
}

// The person stands near the holder: not rebounding, within 10 ft and at most 85/1024 of a turn
// off the holder's heading from the attacked hoop, along the shorter arc.
TEST(LessonReady, NearTheHolderAroundTheHoop) {
  // A point `r` feet out from the hoop at the origin whose heading from it is `steps` 1024ths of a
  // turn: headings round half up, and a negative turn (past 512) cuts toward zero.
  const auto around = [](int steps, float r) {
    // The quarter step keeps float error away from the rounding edge. 100 becomes 100.25 and
    // rounds to 100; 1020 becomes -4.75, plus a half is -4.25, cut to -4, which is 1020 again.
    const float turn =
        steps > 512 ? static_cast<float>(steps - 1024) - 0.75f : static_cast<float>(steps) + 0.25f;
    const float a = turn * 6.2831855f / 1024.0f;
    return std::array<float, 2>{r * std::sin(a), r * std::cos(a)};
  };
  struct Case {
    int holder, person;
    bool near;
  };
  // The limit is met at 185 - 100 = 85 and broken at 86. Across the wrap, 81 - 1020 + 1024 is 85
  // and 82 gives 86, so a plain difference of the headings would get the last two wrong.
  const std::vector<Case> cases{{100, 185, true}, {100, 186, false}, {1020, 81, true}, {1020, 82, false}};
  for (const Case& c : cases) {
    Fake f;
    f.hoop_at = {0.0f, 0.0f};
    // At 12 and 9 ft out and about 30 degrees apart the two are some 6 ft from each other, so the
    // distance rule is met and the heading alone decides.
    f.spots[1] = around(c.holder, 12.0f);
    f.spots[0] = around(c.person, 9.0f);
    EXPECT_EQ(hoop_heading(f.spots[1][0], f.spots[1][1], 0.0f, 0.0f), static_cast<std::uint32_t>(c.holder));
    EXPECT_EQ(hoop_heading(f.spots[0][0], f.spots[0][1], 0.0f, 0.0f), static_cast<std::uint32_t>(c.person));
    ASSERT_LT(f.between(0, 1), 10.0f);
    EXPECT_EQ(near_holder(f, 1, 0), c.near) << c.holder << " " << c.person;
  }
  Fake f;
  f.spots[1] = {0.0f, 30.0f};
  f.spots[0] = {0.0f, 25.0f};
  EXPECT_TRUE(near_holder(f, 1, 0));
  f.state_bits[0] = 0x100;  // rebounding
  EXPECT_FALSE(near_holder(f, 1, 0));
  f.state_bits[0] = 0;
  // Exactly 10 ft is already too far, as the distance must be below the limit.
  f.spots[0] = {0.0f, 20.0f};  // 10 ft away
  EXPECT_FALSE(near_holder(f, 1, 0));
}

// Every opponent of team 0 far from the hoop and from everyone.
void opponents_away(Fake& f) {
  // Puts them 80 ft from the default hoop, so the one opponent a case moves back is the only one
  // that can meet or break its rule.
  for (std::size_t i = 3; i < 6; ++i) f.spots[i] = {0.0f, -40.0f};
}

TEST(LessonReady, EachLessonsSituation) {
  Fake base;
  base.held = 0;
  base.spots[0] = {0.0f, 30.0f};  // 10 from the hoop, |z| 30
  struct Case {
    std::size_t lesson;
    // A plain function pointer, so the case lambdas must not capture anything.
    void (*set)(Fake&);
    bool ready;
  };
  const std::vector<Case> cases{
      {1, [](Fake&) {}, false},  // |z| 30 counts as far
      {1,
       [](Fake& f) {
         // Moving the hoop as well keeps the player 10 ft from it, so only |z| differs from the
         // case before.
         f.spots[0] = {0.0f, 20.0f};
         f.hoop_at = {0.0f, 30.0f};
       },
       true},
      {1,
       [](Fake& f) {
         f.spots[0] = {0.0f, 20.0f};
         f.hoop_at = {0.0f, 30.0f};
         f.state_bits[0] = 0x10;
       },
       false},
      {2,
       [](Fake& f) {
         f.spots[0] = {0.0f, 10.0f};
       },
       true},  // 30 from the hoop
      {2,
       [](Fake& f) {
         f.spots[0] = {0.0f, 5.0f};
       },
       false},  // 35: too far
      {3, [](Fake&) {}, true},
      {3, [](Fake& f) { f.held.reset(); }, false},
      {5, [](Fake& f) { f.state_bits[2] = 0x8000; }, true},
      {5, [](Fake& f) { f.state_bits[3] = 0x8000; }, false},
      {6,
       [](Fake& f) {
         // A tick of 200 or more is the sign by which the loop at the end passes 30 elapsed ticks
         // instead of 29.
         f.now = 200;
         f.pools[3] = 0.5f;
       },
       true},  // ticks from a fresh start
      {6,
       [](Fake& f) {
         f.now = 200;
         f.pools[0] = 0.5f;
       },
       false},
      {7, [](Fake& f) { f.held.reset(); }, true},
      {7, [](Fake& f) { f.phase = 6; }, false},
      {13, [](Fake&) {}, true},
      {14, [](Fake& f) { f.meters[1] = 50000.0f; }, true},
      {14, [](Fake& f) { f.meters[1] = 49999.5f; }, false},
      {16,
       [](Fake& f) {
         f.held.reset();
         f.native = 1;
       },
       true},
      {21,
       [](Fake& f) {
         // About 5.8 ft from the hoop; the case after it stands about 8.5 ft away and is not
         // ready.
         f.spots[0] = {25.0f, 3.0f};
         f.hoop_at = {30.0f, 0.0f};
       },
       true},
      {21,
       [](Fake& f) {
         f.spots[0] = {22.0f, 3.0f};
         f.hoop_at = {30.0f, 0.0f};
       },
       false},
      {23,
       [](Fake& f) {
         f.meters[1] = 50000.0f;
         // Lesson 23 is passed by a pocket, so having kPocket down beforehand blocks it while
         // kCancel does not matter. Lesson 24 is the mirror image.
         f.pad_word = kCancel;
       },
       true},
      {23,
       [](Fake& f) {
         f.meters[1] = 50000.0f;
         f.pad_word = kPocket;
       },
       false},
      {24,
       [](Fake& f) {
         f.meters[1] = 50000.0f;
         f.pad_word = kPocket;
       },
       true},
      {24,
       [](Fake& f) {
         f.meters[1] = 50000.0f;
         f.pad_word = kCancel;
       },
       false},
      // Trick bits and the 30 ticks of lessons 0, 17 and 22; the 13 ft of lesson 4.
      {0, [](Fake& f) { f.now = 200; }, true},
      {17, [](Fake& f) { f.now = 200; }, true},
      {22,
       [](Fake& f) {
         f.now = 200;
         f.state_bits[0] = 0x400;
       },
       false},
      {0, [](Fake&) {}, false},  // 29 ticks
      {4, [](Fake&) {}, true},
      {4,
       [](Fake& f) {
         f.spots[0] = {0.0f, 20.0f};
       },
       false},
      // Defence lessons: the other side's player 3 holds the ball, the person is near him.
      {8,
       [](Fake& f) {
         f.held = 3;
         f.spots[0] = {0.0f, 25.0f};
       },
       true},
      {8,
       [](Fake& f) {
         f.held = 3;
         f.state_bits[3] = 0x400;
       },
       false},
      {10, [](Fake& f) { f.held = 3; }, true},
      {10,
       [](Fake& f) {
         f.held = 3;
         f.state_bits[3] = 0x10;  // busy
       },
       false},
      {9,
       [](Fake& f) {
         f.held = 3;
         f.state_bits[3] = 0x8;  // shooting
         // Between the shooter at 30 and the hoop at 40, 5 ft from each.
         f.spots[0] = {0.0f, 35.0f};
       },
       true},
      {11,
       [](Fake& f) {
         f.held = 3;
         f.state_bits[3] = 0x2008;
         f.spots[0] = {0.0f, 35.0f};
         f.downs[0] = true;
       },
       false},
      {11,
       [](Fake& f) {
         f.held = 3;
         f.spots[0] = {0.0f, 35.0f};
       },
       false},  // not shooting
      // Opponents away, then one placed: nearer the hoop within 8 for the dunk, 6 for lesson 18.
      {12,
       [](Fake& f) {
         opponents_away(f);
         f.dunks[0] = true;
         // 5 ft from the hoop against the holder's 10, so this opponent is nearer and inside the
         // limit of 8.
         f.spots[3] = {0.0f, 35.0f};
       },
       true},
      {12,
       [](Fake& f) {
         opponents_away(f);
         f.dunks[0] = true;
         f.spots[3] = {0.0f, 35.0f};
         f.actions[3].code = 13;
       },
       false},
      {12,
       [](Fake& f) {
         opponents_away(f);
         f.spots[3] = {0.0f, 35.0f};
       },
       false},  // no dunk from there
      {15,
       [](Fake& f) {
         f.spots[0] = {0.0f, 10.0f};
       },
       true},
      {15,
       [](Fake& f) {
         f.spots[0] = {0.0f, 10.0f};
         // The front kind is set on a teammate, not on the person, and is enough to make lesson 15
         // not ready.
         f.fronts[1] = 2;
       },
       false},
      {18,
       [](Fake& f) {
         opponents_away(f);
         f.spots[3] = {0.0f, 35.0f};
         f.pools[3] = 0.5f;
       },
       true},
      {18,
       [](Fake& f) {
         opponents_away(f);
         f.spots[3] = {0.0f, 25.0f};  // farther from the hoop than the holder
         f.pools[3] = 0.5f;
       },
       false},
      {18,
       [](Fake& f) {
         opponents_away(f);
         f.spots[3] = {0.0f, 35.0f};
         f.pools[3] = 0.3f;  // turbo must be above 0.3
       },
       false},
      {19,
       [](Fake& f) {
         opponents_away(f);
         // 15 ft from the hoop, farther than the holder, which lesson 19 accepts and lesson 18
         // refuses.
         f.spots[3] = {0.0f, 25.0f};
         f.pools[3] = 0.5f;
       },
       true},
      {19,
       [](Fake& f) {
         opponents_away(f);
         f.spots[3] = {0.0f, 20.0f};  // 10 ft off
         f.pools[3] = 0.5f;
       },
       false},
      {20,
       [](Fake& f) {
         f.now = 200;
         f.pools[3] = 0.5f;
       },
       true},
      {20,
       [](Fake& f) {
         f.now = 200;
         f.pools[0] = 0.5f;  // the other team's first pool
       },
       false},
      {26, [](Fake&) {}, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Each case changes its own copy, so nothing carries over to the next one.
    Fake f = base;
    cases[i].set(f);
    // 29 is one short of what lessons 0, 17 and 22 need, so a case that leaves the tick at 100
    // also tests the near side of that limit.
    const std::uint64_t ticks = f.now >= 200 ? 30 : 29;
    EXPECT_EQ(ready(cases[i].lesson, f, ticks), cases[i].ready)
        << "case " << i << " lesson " << cases[i].lesson;
  }
}

}  // namespace
}  // namespace referee_test
}  // namespace kovo_sim::career::school

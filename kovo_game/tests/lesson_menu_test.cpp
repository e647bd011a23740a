/*
 * Tests the lessons menu, its key mapping, the prompt and the instruction page in two layers. The
 * first tests drive plain values: a LessonMenu is opened on a lesson with a mask of passed lessons
 * and fed key kinds, and a Prompt and a Page are stepped tick by tick. The LessonMenuSystem and
 * LessonPageSystem tests run the game's systems on a world built by LessonMatch, one key press per
 * call, and read the resources afterwards. The mask has one bit per lesson number, and a test
 * hands the same mask to opening and to key presses.
 */
#include <cstdint>
#include <optional>
#include <vector>

#include "base/panic.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/school.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/hud/school_menu.hpp"
#include "kovo_game/match/hud/school_prompt.hpp"
#include "kovo_game/match/results.hpp"
#include "kovo_game/match/school.hpp"
#include "kovo_game/match/step.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace lesson_menu_test {
namespace {

namespace game = kovo_game::game;
using engine::KeyCode;
using kovo_game::school_menu::LessonMenu;
using kovo_game::school_prompt::Page;
using kovo_game::school_prompt::Prompt;

// Kinds taken by LessonMenu::key and carried by LessonCommand. Confirm and back go with a delta of
// 0, while kSwitch and kMove take a signed step.
constexpr std::uint32_t kConfirm = 0, kBack = 1, kSwitch = 2, kMove = 3;

// Lessons 1 (list 0 row 1) and 8 (list 1 row 1) passed.
constexpr std::uint32_t kDone = (1u << 1) | (1u << 8);

LessonMenu opened_on(std::uint64_t lesson) {
  LessonMenu m;
  m.open_on(lesson, kDone);
  return m;
}

// In this test key() returns a lesson number only on the press that starts the lesson. Other
// presses return nullopt and show their effect in mark.
TEST(LessonMenuKeys, AnUnpassedLessonStartsAtOnceAndAPassedOneAsksFirst) {
  LessonMenu m = opened_on(0);
  EXPECT_EQ(m.mark, 0);
  EXPECT_EQ(m.key(kConfirm, 0, kDone), std::optional<std::uint8_t>(0));

  m = opened_on(1);
  EXPECT_EQ(m.mark, LessonMenu::kPassed);
  EXPECT_EQ(m.key(kConfirm, 0, kDone), std::nullopt);
  EXPECT_EQ(m.mark, LessonMenu::kAsking);
  // While asking nothing but confirm and back counts.
  const LessonMenu asking = m;
  // The three presses are checked against a copy of the whole menu, so a stray change of list, row
  // or scroll would be caught as well as one of mark.
  EXPECT_EQ(m.key(kMove, 1, kDone), std::nullopt);
  EXPECT_EQ(m.key(kSwitch, 1, kDone), std::nullopt);
  EXPECT_EQ(m.key(kSwitch, -1, kDone), std::nullopt);
  EXPECT_EQ(m, asking);
  EXPECT_EQ(m.key(kBack, 0, kDone), std::nullopt);
  EXPECT_EQ(m.mark, LessonMenu::kPassed);
  // Backing out forgets the earlier confirm: it again takes one press to ask and one to start.
  EXPECT_EQ(m.key(kConfirm, 0, kDone), std::nullopt);
  EXPECT_EQ(m.key(kConfirm, 0, kDone), std::optional<std::uint8_t>(1));
}

TEST(LessonMenuKeys, MovesClampAndScrollAndSwitchesWrapToTheTop) {
  struct Case {
    std::uint64_t open_on;
    std::uint32_t kind;
    std::int32_t delta;
    std::uint64_t list, row, scroll;
    std::uint8_t mark;
  };
  // Three rows are visible and list 0 has eight, so its scroll ends at 5. Moving 5 down from row 0
  // gives scroll 5 - 2 = 3, with the cursor on the bottom visible row. Moving 3 up from row 7
  // gives row 4, which lies above a window starting at 5, so scroll follows to 4.
  const std::vector<Case> cases{
      {0, kMove, -1, 0, 0, 0, 0},                   // the first row stays
      {14, kMove, 1, 0, 7, 5, 0},                   // so does the last (lesson 14 is row 7)
      {14, kMove, -3, 0, 4, 4, 0},                  // scrolled up to the row
      {0, kMove, 1, 0, 1, 0, LessonMenu::kPassed},  // onto passed lesson 1
      {0, kMove, 5, 0, 5, 3, 0},                    // down past the three visible rows
      {0, kSwitch, -1, 2, 0, 0, 0},                 // previous from list 0 is list 2
      {14, kSwitch, 1, 1, 0, 0, 0},                 // row and scroll restart
      {7, kSwitch, 1, 2, 0, 0, 0},                  //
      {12, kSwitch, 1, 0, 0, 0, 0},                 // and list 2 wraps to 0
      {7, kMove, 1, 1, 1, 0, LessonMenu::kPassed},  // lesson 8
  };
  for (const Case& c : cases) {
    LessonMenu m = opened_on(c.open_on);
    EXPECT_EQ(m.key(c.kind, c.delta, kDone), std::nullopt);
    EXPECT_EQ(m.list, c.list) << c.open_on << " " << c.kind << " " << c.delta;
    EXPECT_EQ(m.row, c.row) << c.open_on << " " << c.kind << " " << c.delta;
    EXPECT_EQ(m.scroll, c.scroll) << c.open_on << " " << c.kind << " " << c.delta;
    EXPECT_EQ(m.mark, c.mark) << c.open_on << " " << c.kind << " " << c.delta;
  }
}

// The two list keys cancel each other and let the next pair be tried, whereas up simply wins over
// down. Pause held together with back swallows the press.
TEST(LessonMenuKeys, OnlyOneKeyCountsAndThePauseTakesEscape) {
  using Keys = game::LessonKeys;
  using Command = std::optional<game::LessonCommand>;
  struct Case {
    const char* what;
    Keys keys;
    Command command;
  };
  const auto cmd = [](std::uint32_t kind, std::int32_t delta) {
    return Command(game::LessonCommand{kind, delta});
  };
  const std::vector<Case> cases{
      {"nothing", {}, std::nullopt},
      {"confirm beats every other", {true, true, false, true, false, true, true}, cmd(kConfirm, 0)},
      {"Backspace is back", {.back = true}, cmd(kBack, 0)},
      {"Escape is back and pause: the pause's", {.back = true, .pause = true}, std::nullopt},
      {"P alone", {.pause = true}, std::nullopt},
      {"next list", {.next_list = true}, cmd(kSwitch, 1)},
      {"previous list", {.previous_list = true}, cmd(kSwitch, -1)},
      {"both lists let up through", {.next_list = true, .previous_list = true, .up = true}, cmd(kMove, -1)},
      {"up before down", {.up = true, .down = true}, cmd(kMove, -1)},
      {"down", {.down = true}, cmd(kMove, 1)},
  };
  for (const Case& c : cases) {
    const Command got = game::lesson_command(c.keys);
    // This must be an ASSERT: once both sides agree on having a value, the dereference of
    // c.command below is valid whenever got is set.
    ASSERT_EQ(got.has_value(), c.command.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(got->kind, c.command->kind) << c.what;
      EXPECT_EQ(got->delta, c.command->delta) << c.what;
    }
  }
}

// Player 1 gets side 0 and player 4 side 1 in an ordinary lesson, and the listed lessons swap the
// two. With no player the answer is the one for player 1.
TEST(LessonMenuKeys, DefenceLessonsAndTheDiveArePlayedForTheOtherSide) {
  const kovo_sim::World world = kovo_game_test::six_player_world();
  for (std::uint64_t lesson = 0; lesson < 26; ++lesson) {
    const bool other = (lesson >= 7 && lesson <= 11) || lesson == 16;
    EXPECT_EQ(game::lesson_side(lesson, 1, world), other ? 1u : 0u) << lesson;
    EXPECT_EQ(game::lesson_side(lesson, 4, world), other ? 0u : 1u) << lesson;
    EXPECT_EQ(game::lesson_side(lesson, std::nullopt, world), other ? 1u : 0u) << lesson;
  }
  // Six players have indices 0 to 5, so 6 is the first index that must panic.
  EXPECT_THROW((void)game::lesson_side(3, 6, world), kovo_base::Panic);
}

TEST(LessonPrompt, APickedLessonStartsHiddenWithItsLinesAndButton) {
  const Prompt first = game::lesson_prompt(0);
  EXPECT_EQ(first.goal_line, 0x5A79);
  EXPECT_EQ(first.hint_line, 0x5A6E);
  EXPECT_EQ(first.button, std::optional<std::uint64_t>(3));
  EXPECT_FALSE(first.second_button);
  EXPECT_FALSE(first.shown);
  EXPECT_FALSE(first.goal_shown);
  EXPECT_EQ(first.fade, 0);
  EXPECT_EQ(first.shows, 0u);
  EXPECT_FALSE(game::lesson_prompt(16).button);
}

TEST(LessonPrompt, TheFadeRunsA64TickCycle) {
  Prompt prompt;
  Page page;
  prompt.shown = true;
  prompt.fade = 255;
  // The fade loses 252 over 63 ticks, 4 a tick: 255 - 63 * 4 = 3. The 64th step goes back to 255
  // instead of below zero.
  for (int t = 1; t <= 63; ++t) kovo_game::school_prompt::step(prompt, page);
  EXPECT_EQ(prompt.fade, 3);
  kovo_game::school_prompt::step(prompt, page);
  EXPECT_EQ(prompt.fade, 255);
  prompt.shown = false;
  kovo_game::school_prompt::step(prompt, page);
  EXPECT_EQ(prompt.fade, 255);
  EXPECT_EQ(page, Page{});  // a hidden page keeps still
}

TEST(LessonPrompt, APageCountsDownThreeTwoOneThenGoesThenWaits) {
  Prompt prompt;
  Page page{0, 1, 3, true, 28};
  // The phase and count each tick shows, run-length coded.
  struct Run {
    std::uint8_t phase, countdown;
    int ticks;
  };
  std::vector<Run> runs;
  // The state is recorded before each step, so the starting state counts as a tick and the first
  // run is 61 long. The loop runs for the sum of the expected runs, 542 ticks, so the last run
  // ends at 60 because the loop stops there.
  for (int t = 0; t < 61 + 60 + 60 + 241 + 60 + 60; ++t) {
    if (runs.empty() || runs.back().phase != page.phase || runs.back().countdown != page.countdown) {
      runs.push_back({page.phase, page.countdown, 0});
    }
    ++runs.back().ticks;
    kovo_game::school_prompt::step(prompt, page);
  }
  ASSERT_EQ(runs.size(), 6u);
  const std::vector<std::array<int, 3>> want{{1, 3, 61},  {1, 2, 60}, {1, 1, 60},
                                             {2, 1, 241}, {0, 1, 60}, {1, 3, 60}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(runs[i].phase, want[i][0]) << i;
    EXPECT_EQ(runs[i].countdown, want[i][1]) << i;
    EXPECT_EQ(runs[i].ticks, want[i][2]) << i;
  }
}

// A lessons match on the six-player world: the keyboard's person on side 0, lesson `lesson`
// running.
struct LessonMatch {
  engine::World world;

  // The menu is opened last because open_school_menu works from the resources put in before it,
  // the running lesson and the save's mask among them. The inputs are sized to the six players so
  // that tests can write to inputs[1], the seat's player.
  explicit LessonMatch(std::uint8_t lesson, std::uint32_t done = 0) {
    world.insert_resource(engine::ButtonInput<KeyCode>{});
    auto& sim = world.insert_resource(game::Sim(kovo_game_test::six_player_world()));
    sim.inputs.assign(6, kovo_sim::input::Input{});
    world.insert_resource(kovo_game::story::Running{kovo_game::story::Lesson{lesson}});
    kovo_game::story::Save save;
    save.story.school_completed = done;
    world.insert_resource(std::move(save));
    world.insert_resource(game::Paused{});
    world.insert_resource(game::LessonPassed{});
    world.insert_resource(kovo_game::school::LessonRun{});
    world.insert_resource(Prompt{});
    world.insert_resource(Page{});
    kovo_game::controls::Control control;
    control.seats.push_back(kovo_game::controls::Seat{});
    control.seats.back().player = 1;
    world.insert_resource(std::move(control));
    game::open_school_menu(world);
  }
  LessonMenu& menu() { return world.resource<LessonMenu>(); }
  // One frame with `key` just pressed.
  void press(KeyCode key, void (*system)(engine::World&) = game::school_menu_keys) {
    // The key is released and the state cleared after the system has run, so each call is a fresh
    // press and the same key can be pressed twice in a row.
    auto& keys = world.resource<engine::ButtonInput<KeyCode>>();
    keys.press(key);
    system(world);
    keys.release_all();
    keys.clear();
  }
};

TEST(LessonMenuSystem, OpensOnTheRunningLessonAndOnlyInALessonMatch) {
  LessonMatch m(14, 1u << 14);
  EXPECT_TRUE(m.menu().open);
  EXPECT_EQ(m.menu().list, 0u);
  EXPECT_EQ(m.menu().row, 7u);
  EXPECT_EQ(m.menu().scroll, 5u);
  EXPECT_EQ(m.menu().mark, LessonMenu::kPassed);

  // With no context the match is not a lesson, and opening must replace the menu left from lesson
  // 14 with a default one.
  m.world.resource<kovo_game::story::Running>().context.reset();
  game::open_school_menu(m.world);
  EXPECT_EQ(m.menu(), LessonMenu{});
}

TEST(LessonMenuSystem, ConfirmStartsTheLessonInsideTheMatch) {
  LessonMatch m(3);
  m.press(KeyCode::ArrowDown);  // lesson 4
  EXPECT_EQ(m.menu().row, 4u);
  EXPECT_EQ(m.menu().ticks, 1u);
  // A result left from lesson 3, so that the monostate check below shows that starting a lesson
  // clears it.
  m.world.resource<game::LessonPassed>().outcome = game::LessonPassed::Failed{3};
  // The reference is read again after Enter, so the lesson has to start inside this Sim resource.
  auto& sim = m.world.resource<game::Sim>();
  sim.inputs[1].buttons = 0x10;  // held as the lesson starts
  m.press(KeyCode::Enter);

  EXPECT_FALSE(m.menu().open);
  EXPECT_EQ(m.world.resource<kovo_game::story::Running>().context,
            (std::optional<std::variant<kovo_game::story::CareerEvent, kovo_game::story::LeagueGame,
                                        kovo_game::story::Lesson>>(kovo_game::story::Lesson{4})));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(m.world.resource<game::LessonPassed>().outcome));
  EXPECT_TRUE(sim.world.lesson.on);
  EXPECT_EQ(sim.world.lesson.kind, 4);
  EXPECT_EQ(sim.world.last_inputs[1].buttons, 0x10);  // not a new press next tick
  EXPECT_EQ(m.world.resource<Prompt>(), game::lesson_prompt(4));
}

TEST(LessonMenuSystem, EscapeIsLeftToThePauseAndThePauseStopsTheKeys) {
  LessonMatch m(1, 1u << 1);
  m.press(KeyCode::Enter);
  EXPECT_EQ(m.menu().mark, LessonMenu::kAsking);
  m.press(KeyCode::Escape);
  EXPECT_EQ(m.menu().mark, LessonMenu::kAsking);
  m.press(KeyCode::Backspace);
  EXPECT_EQ(m.menu().mark, LessonMenu::kPassed);

  // While the pause is open the system must leave the whole menu alone, not just its mark.
  m.world.resource<game::Paused>().open = true;
  const LessonMenu before = m.menu();
  m.press(KeyCode::ArrowDown);
  m.press(KeyCode::KeyE);
  EXPECT_EQ(m.menu(), before);
}

// The context changes while the menu is open, so the Enter press has to close the menu and not
// start lesson 2.
TEST(LessonMenuSystem, AMatchThatIsNoLongerALessonClosesTheMenu) {
  LessonMatch m(2);
  m.world.resource<kovo_game::story::Running>().context = kovo_game::story::CareerEvent{3};
  m.press(KeyCode::Enter);
  EXPECT_FALSE(m.menu().open);
  EXPECT_EQ(m.menu().ticks, 0u);
}

TEST(LessonPageSystem, ConfirmPutsThePageAwayWithoutANewPressNextTick) {
  LessonMatch m(3);
  auto& page = m.world.resource<Page>();
  page = Page{5, 1, 3, true, 26};
  auto& sim = m.world.resource<game::Sim>();
  sim.inputs[1].buttons = 0x02;

  // The same confirm is tried under the pause first; the page must outlast it and also a key that
  // is no confirm. Only then does Space put it away and copy the held buttons into last_inputs.
  m.world.resource<game::Paused>().open = true;
  m.press(KeyCode::Enter, game::school_page_keys);
  EXPECT_TRUE(page.shown);
  m.world.resource<game::Paused>().open = false;
  m.press(KeyCode::KeyQ, game::school_page_keys);
  EXPECT_TRUE(page.shown);
  m.press(KeyCode::Space, game::school_page_keys);
  EXPECT_FALSE(page.shown);
  EXPECT_EQ(sim.world.last_inputs[1].buttons, 0x02);
}

}  // namespace
}  // namespace lesson_menu_test

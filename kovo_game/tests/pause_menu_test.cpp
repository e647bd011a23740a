/*
 * Checks how the pause menu answers key presses, first as bare state changes and then as a system
 * running over a world. The first group feeds key flags to pause::keys through Frames, which
 * carries cursor, context and settings from press to press, so every check depends on the presses
 * before it. Tests often write the cursor straight into the paused state to reach a row, after
 * opening, since opening puts it back on row 0. The second group sends real key codes through the
 * PauseSystem fixture and checks what the system does with the result: stopping virtual time,
 * storing settings and asking for the next screen.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/time.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/state.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/match/pause/pause.hpp"
#include "kovo_game/match/pause/rematch_rules.hpp"
#include "kovo_game/menu/flows/attract.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/pages/play/myrules.hpp"
#include "kovo_game/settings/trax.hpp"
#include "kovo_game/shell/run.hpp"

#include <gtest/gtest.h>

namespace pause_menu_test {
namespace {

namespace pause = kovo_game::pause;
using kovo_game::game::Paused;
using pause::Keys;
using pause::Kind;

// One physical key can raise two flags in the same frame. Escape carries back along with pause, so
// a page that gives back a meaning of its own has to look at pause first: on the controller page
// kBack flips vibration, while kPause returns to the list and leaves vibration alone.
constexpr Keys kNone{};
constexpr Keys kPause{.pause = true, .back = true};     // Escape
constexpr Keys kP{.pause = true};                       // P
constexpr Keys kStart{.pause = true, .confirm = true};  // a pad's Start
constexpr Keys kConfirm{.confirm = true};               // Enter
constexpr Keys kBack{.back = true};                     // Backspace
constexpr Keys kUp{.up = true};
constexpr Keys kDown{.down = true};
constexpr Keys kLeft{.left = true};
constexpr Keys kRight{.right = true};
constexpr Keys kBoth{.left = true, .right = true};

// A match as pause::keys sees it. The paused state and settings are changed in place and live on
// between presses; last holds the newest frame's actions, all holds the whole history. It is a
// plain value, so copying it forks the match at that point.
struct Frames {
  Paused paused;
  pause::Context context;
  pause::Settings settings;
  pause::Actions last;
  std::vector<pause::Actions> all;

  // Runs one frame with these keys and returns the same object, so that a chain reads as
  // consecutive frames. After a chain, last describes the final press alone.
  Frames& press(const Keys& keys) {
    last = pause::keys(paused, keys, context, settings);
    all.push_back(last);
    return *this;
  }
  // Searches the whole history, so a single leave keeps this true for all later checks on the same
  // Frames. Use last.leave to ask about the newest press.
  [[nodiscard]] bool left_match() const {
    for (const auto& a : all)
      if (a.leave) return true;
    return false;
  }
};

// Works out the hidden rows once, from the arguments. A test that changes the kind or the end of
// the match in the context afterwards would still run with the old hidden rows.
Frames match(Kind kind = Kind::Quick, std::size_t seats = 1, bool over = false, bool online = false) {
  Frames r;
  r.context.kind = kind;
  r.context.hidden = pause::hidden_rows(kind, seats, over);
  r.context.over = over;
  r.context.online = online;
  return r;
}

// --- Who may pause, and what is hidden ------------------------------------------------------------

TEST(PauseMenu, HiddenRowsByKindSeatsAndTheEnd) {
  struct Case {
    Kind kind;
    std::size_t seats;
    bool over;
    std::vector<std::size_t> hidden;
  };
  // Row 2 goes when there are too many seats for the kind: a quick match keeps it with 2 and loses
  // it with 3, a league game already loses it with 2, a career event keeps it with 4. A lesson
  // hides 1, 6 and 7 whatever its seats here, and the end of the match adds row 9, the quit row.
  const Case cases[] = {
      {Kind::Quick, 2, false, {}},       {Kind::Quick, 3, false, {2}},
      {Kind::League, 1, false, {}},      {Kind::League, 2, false, {2}},
      {Kind::CareerEvent, 4, false, {}}, {Kind::Lesson, 1, false, {1, 6, 7}},
      {Kind::Quick, 1, true, {9}},       {Kind::Lesson, 3, true, {1, 6, 7, 9}},
  };
  for (const Case& c : cases) {
    // Starts with no row hidden and is compared as a whole, so a row hidden by mistake fails just
    // like one that is missing.
    pause::Hidden want{};
    for (std::size_t r : c.hidden) want[r] = true;
    EXPECT_EQ(pause::hidden_rows(c.kind, c.seats, c.over), want) << int(c.kind) << " " << c.seats;
  }
  EXPECT_EQ(pause::quit_kind(Kind::Quick), 2);
  EXPECT_EQ(pause::quit_kind(Kind::CareerEvent), 5);
  EXPECT_EQ(pause::quit_kind(Kind::League), 4);
  EXPECT_EQ(pause::quit_kind(Kind::Lesson), 1);
  // Without a story context the match counts as a quick one; otherwise the type held in the
  // context decides the kind.
  kovo_game::story::Running running;
  EXPECT_EQ(pause::kind_of(running), Kind::Quick);
  running.context = kovo_game::story::LeagueGame{2, 1};
  EXPECT_EQ(pause::kind_of(running), Kind::League);
  running.context = kovo_game::story::Lesson{4};
  EXPECT_EQ(pause::kind_of(running), Kind::Lesson);
  running.context = kovo_game::story::CareerEvent{3};
  EXPECT_EQ(pause::kind_of(running), Kind::CareerEvent);
}

// seated also answers true where no challenger can exist, so the one false result needs a device
// without a seat, an offline quick match, no demo, and a device on every seat.
TEST(PauseMenu, OnlyAnUnseatedDeviceInAnOfflineQuickMatchIsAChallenger) {
  using kovo_game::controls::Device;
  const engine::Entity pad1{1, 0}, pad2{2, 0};
  kovo_game::controls::Control control;
  control.seats.resize(2);
  control.seats[0].device = Device::keyboard();
  control.seats[1].device = Device::of_pad(pad1);
  EXPECT_TRUE(pause::seated(Device::keyboard(), &control, false, Kind::Quick));
  EXPECT_TRUE(pause::seated(Device::of_pad(pad1), &control, false, Kind::Quick));
  EXPECT_FALSE(pause::seated(Device::of_pad(pad2), &control, false, Kind::Quick));
  EXPECT_TRUE(pause::seated(Device::of_pad(pad2), &control, true, Kind::Quick));         // online
  EXPECT_TRUE(pause::seated(Device::of_pad(pad2), &control, false, Kind::CareerEvent));  // not a quick match
  EXPECT_TRUE(pause::seated(std::nullopt, &control, false, Kind::Quick));
  control.demo = true;  // the computer plays everyone
  EXPECT_TRUE(pause::seated(Device::of_pad(pad2), &control, false, Kind::Quick));
  // The demo has to be off again here, or the next check would pass because of it and not because
  // of the seat without a device.
  control.demo = false;
  control.seats[0].device.reset();  // a seat every device drives
  EXPECT_TRUE(pause::seated(Device::of_pad(pad2), &control, false, Kind::Quick));
  // The controller page edits the first seat with a device of its own.
  EXPECT_EQ(pause::edited_seat(&control), 1u);
  control.seats[1].device.reset();
  EXPECT_EQ(pause::edited_seat(&control), 0u);
  // The sole device now sits at index 5, yet the answer is 3: the edited seat is capped there.
  control.seats.resize(6);
  control.seats[5].device = Device::keyboard();
  EXPECT_EQ(pause::edited_seat(&control), 3u);
  EXPECT_EQ(pause::edited_seat(nullptr), 0u);
}

// --- The key table -------------------------------------------------------------------------------

TEST(PauseMenu, OpeningAlwaysPutsTheCursorOnRowZeroAndFreezesOffline) {
  // Leaves values behind as if from an earlier pause, so that the checks after the first press
  // prove opening resets them. The frame count goes from 99 to 1, because the opening frame itself
  // is counted.
  Frames r = match();
  r.paused.row = 7;
  r.paused.page = 2;
  r.paused.frames = 99;
  r.paused.choice = 1;
  r.press(kP);
  EXPECT_TRUE(r.paused.open);
  EXPECT_EQ(r.paused.row, 0u);
  EXPECT_EQ(r.paused.page, 0u);
  EXPECT_EQ(r.paused.choice, 0u);
  EXPECT_EQ(r.paused.frames, 1u);  // counted at the end of the frame
  EXPECT_TRUE(r.paused.frozen);
  EXPECT_FALSE(r.last.closed);
  r.press(kNone).press(kNone);
  EXPECT_EQ(r.paused.frames, 3u);
  // The music page opens on its mode row, the controller page on its layout row.
  r.paused.row = 1;
  r.press(kConfirm);
  EXPECT_EQ(r.paused.page, 2u);
  EXPECT_EQ(r.paused.track_row, 0u);
  r.press(kPause);  // a pause key goes back to the list
  EXPECT_TRUE(r.paused.open);
  EXPECT_EQ(r.paused.page, 0u);
  r.paused.row = 0;
  // A leftover position on the controller page; entering the page must move it to row 1.
  r.paused.pad_row = 2;
  r.press(kConfirm);
  EXPECT_EQ(r.paused.page, 1u);
  EXPECT_EQ(r.paused.pad_row, 1u);
  r.press(kP).press(kP);  // back to the list, then closed
  EXPECT_FALSE(r.paused.open);
  EXPECT_FALSE(r.paused.frozen);
  EXPECT_TRUE(r.last.closed);
  EXPECT_FALSE(r.left_match());
}

// A lesson hides rows 1, 6 and 7, which gives the cursor a single hidden row to jump near the top
// and two in a row further down.
TEST(PauseMenu, TheListCursorSkipsHiddenRowsAndHiddenRowsDoNothing) {
  Frames r = match(Kind::Lesson);
  r.press(kP);
  r.press(kDown);
  EXPECT_EQ(r.paused.row, 2u);
  r.paused.row = 5;
  // From 5 the cursor passes 6 and 7 in one press and lands on 8; going up takes the same jump
  // back to 5.
  r.press(kDown);
  EXPECT_EQ(r.paused.row, 8u);
  r.press(kUp);
  EXPECT_EQ(r.paused.row, 5u);
  // Four presses for five rows: 5 to 4, 3, 2, then over hidden row 1 to 0.
  r.press(kUp).press(kUp).press(kUp).press(kUp);
  EXPECT_EQ(r.paused.row, 0u);
  r.press(kUp);
  EXPECT_EQ(r.paused.row, 9u);  // wraps
  // A cursor put on a hidden row can neither confirm nor step it.
  r.paused.row = 1;
  r.press(kConfirm);
  EXPECT_EQ(r.paused.page, 0u);
  r.paused.row = 6;
  // The whole options record is compared, so a change to any of its bytes would show.
  const auto before = r.settings.options;
  r.press(kRight);
  EXPECT_EQ(r.settings.options, before);
}

TEST(PauseMenu, ThreeSeatsDimTheCameraAndGiveTheQuitQuestionThreeAnswers) {
  Frames r = match(Kind::Quick, 3);
  r.press(kP);
  r.paused.row = 2;
  const std::uint8_t camera = r.settings.options.bytes[14];
  r.press(kRight).press(kLeft);
  EXPECT_EQ(r.settings.options.bytes[14], camera);
  r.paused.row = 9;
  r.press(kConfirm);
  EXPECT_TRUE(r.paused.quitting);
  // The question opens on answer 1, keep playing, so a second confirm by accident does not leave.
  // A quick match has three answers, and the steps below run 1, 2, 0 and then up from 0 to 2.
  EXPECT_EQ(r.paused.choice, 1u);
  r.press(kDown);
  EXPECT_EQ(r.paused.choice, 2u);
  r.press(kDown);
  EXPECT_EQ(r.paused.choice, 0u);
  r.press(kUp);
  EXPECT_EQ(r.paused.choice, 2u);
  // The third answer: the house-rules dialog, the question closed, the pause still up.
  r.press(kConfirm);
  EXPECT_TRUE(r.last.rules_dialog);
  EXPECT_FALSE(r.paused.quitting);
  EXPECT_TRUE(r.paused.open);
  EXPECT_FALSE(r.left_match());
}

TEST(PauseMenu, QuitQuestionAnswers) {
  // open and quitting are checked apart, because keeping on playing closes the question but leaves
  // the pause behind it up.
  struct Case {
    const char* name;
    Kind kind;
    std::vector<Keys> keys;  // after opening the question
    bool leave;
    bool open;
    bool quitting;
  };
  // The question opens on answer 1 in each case. With two answers a single step down or up wraps
  // to 0, which leaves, while two steps down run 1, 0, 1 and keep playing.
  const Case cases[] = {
      {"career: two answers, the first leaves", Kind::CareerEvent, {kDown, kConfirm}, true, false, false},
      {"career: up wraps on two", Kind::CareerEvent, {kUp, kConfirm}, true, false, false},
      {"quick: the second keeps playing", Kind::Quick, {kConfirm}, false, true, false},
      {"a back key closes the question only", Kind::League, {kBack}, false, true, false},
      {"Escape closes the question, not the pause", Kind::Quick, {kPause}, false, true, false},
      {"lesson: two answers", Kind::Lesson, {kDown, kDown, kConfirm}, false, true, false},
  };
  for (const Case& c : cases) {
    Frames r = match(c.kind);
    r.press(kP);
    r.paused.row = 9;
    r.press(kConfirm);
    // Stops the test here if the question is not up, since the case's keys would then act on the
    // list below and tell nothing about the answers.
    ASSERT_TRUE(r.paused.quitting) << c.name;
    for (const Keys& k : c.keys) r.press(k);
    EXPECT_EQ(r.left_match(), c.leave) << c.name;
    EXPECT_EQ(r.paused.open, c.open) << c.name;
    EXPECT_EQ(r.paused.quitting, c.quitting) << c.name;
  }
}

// The challenger question has no list behind it: keep playing or a back key closes the whole
// pause, where the quit question falls back to the list.
TEST(PauseMenu, AnUnseatedPadsStartAsksTheChallengerQuestion) {
  Frames r = match();
  r.context.seated = false;
  r.press(kStart);  // Start is a pause key and a confirm key: this press only asks
  EXPECT_TRUE(r.paused.open);
  EXPECT_TRUE(r.paused.challenger);
  EXPECT_EQ(r.paused.choice, 1u);
  EXPECT_FALSE(r.left_match());
  r.press(kStart);  // keep playing
  EXPECT_FALSE(r.paused.open);
  EXPECT_FALSE(r.paused.challenger);
  EXPECT_FALSE(r.left_match());

  // The question opens afresh on answer 1, one step down wraps to 0, and confirming that leaves
  // with join set. The join flag is what tells this apart from an ordinary quit.
  r.press(kStart).press(kDown).press(kConfirm);  // join
  EXPECT_TRUE(r.last.leave);
  EXPECT_TRUE(r.last.join);
  EXPECT_FALSE(r.paused.open);

  Frames b = match();
  b.context.seated = false;
  b.press(kStart).press(kBack);
  EXPECT_FALSE(b.paused.open);
  EXPECT_FALSE(b.left_match());
  // A seated device pauses as usual.
  b.context.seated = true;
  b.press(kStart);
  EXPECT_TRUE(b.paused.open);
  EXPECT_FALSE(b.paused.challenger);
}

// The notice starts on answer 0, which does nothing when confirmed, so it stays up through a pause
// key, Escape, a back key and a confirm. Leaving needs a deliberate step to answer 1 first.
TEST(PauseMenu, TheRemovedControllerNoticeLeavesOnlyOnItsSecondAnswer) {
  Frames r = match();
  r.paused.message = kovo_game::pads::kMissingPad;
  r.paused.open = true;
  r.press(kP).press(kPause).press(kBack).press(kConfirm);
  EXPECT_TRUE(r.paused.open);
  EXPECT_FALSE(r.left_match());
  EXPECT_TRUE(r.paused.frozen);
  r.press(kDown);
  EXPECT_EQ(r.paused.choice, 1u);
  // Forks the match with the cursor on answer 1, so both ways of confirming start from the same
  // state. No leave has been recorded yet, so left_match on the copy speaks for its own press.
  Frames b = r;
  b.press(Keys{.confirm = true, .back = true});  // a back key counts along with a confirm
  EXPECT_TRUE(b.left_match());
  r.press(kConfirm);
  EXPECT_TRUE(r.last.leave);
  EXPECT_FALSE(r.paused.open);
  // Leaving through the notice must not be taken for a challenger joining.
  EXPECT_FALSE(r.last.join);
}

// The answers stand the other way round from the quit question: online, 0 keeps playing and 1
// leaves. The question opens on 0, so a plain confirm keeps the match going.
TEST(PauseMenu, OnlineThePauseIsAQuestionAndNeverFreezes) {
  Frames r = match(Kind::Quick, 2, false, true);
  r.press(kP);
  EXPECT_TRUE(r.paused.open);
  EXPECT_FALSE(r.paused.frozen);
  const auto before = r.settings.options;
  r.press(kRight).press(kLeft);  // no list online
  EXPECT_EQ(r.settings.options, before);
  r.press(kConfirm);  // keep playing
  EXPECT_FALSE(r.paused.open);
  EXPECT_FALSE(r.left_match());
  // Three steps over two answers, starting from 0, end on 1.
  r.press(kP).press(kDown).press(kDown).press(kDown);
  EXPECT_EQ(r.paused.choice, 1u);
  r.press(kConfirm);
  EXPECT_TRUE(r.last.leave);

  // After the final whistle the pause keys no longer close it; a back key or keep playing do.
  Frames over = match(Kind::Quick, 2, true, true);
  // Set by hand, because after the final whistle a pause key can no longer open it, as the end of
  // this test shows.
  over.paused.open = true;
  over.press(kP);
  EXPECT_TRUE(over.paused.open);
  over.press(kBack);
  EXPECT_FALSE(over.paused.open);
  over.paused.open = true;
  // Start raises pause and confirm together. The pause half is ignored after the whistle, so the
  // confirm half acts on answer 0 and closes the question.
  over.press(kStart);  // confirms keep playing
  EXPECT_FALSE(over.paused.open);
  EXPECT_FALSE(over.left_match());
  // Nor can they open it then.
  over.press(kP);
  EXPECT_FALSE(over.paused.open);
}

TEST(PauseMenu, TheControllerPageEditsTheSeatsLayoutSideAndVibration) {
  Frames r = match();
  // The seat is also the index of the option byte the layout row writes, so the changes below must
  // land in byte 2 and leave byte 0 alone.
  r.context.seat = 2;
  r.press(kP).press(kConfirm);
  ASSERT_EQ(r.paused.page, 1u);
  r.press(kLeft);
  EXPECT_EQ(r.settings.options.bytes[2], 2u);  // 0 wraps to C
  // Layouts run from 0 to 2 and wrap both ways: left from 0 gave 2, right from 2 gives 0.
  r.press(kRight);
  EXPECT_EQ(r.settings.options.bytes[2], 0u);
  r.press(kBoth);
  EXPECT_EQ(r.settings.options.bytes[2], 0u);
  EXPECT_EQ(r.settings.options.bytes[0], 0u);
  r.press(kDown);
  EXPECT_EQ(r.paused.pad_row, 2u);
  r.press(kRight);
  EXPECT_TRUE(r.paused.defence);
  // Both directions do not cancel out on this row: the side goes from defence back to false,
  // whereas on the layout row the same press left the value as it was.
  r.press(kBoth);
  EXPECT_FALSE(r.paused.defence);
  r.press(kUp);
  EXPECT_EQ(r.paused.pad_row, 1u);
  // Backspace flips vibration; Escape returns to the list.
  r.press(kBack);
  EXPECT_FALSE(r.settings.pads.vibration);
  EXPECT_EQ(r.paused.page, 1u);
  // Escape carries a back flag too. Were it read as back, vibration would flip on again; the pause
  // flag wins and the page closes.
  r.press(kPause);
  EXPECT_FALSE(r.settings.pads.vibration);
  EXPECT_EQ(r.paused.page, 0u);
  EXPECT_TRUE(r.paused.open);
}

TEST(PauseMenu, TheMusicPageMovesOverItsRowsAndTogglesThroughTheSoundtrack) {
  Frames r = match();
  r.context.songs = 3;
  // Starts the switch at 1, so that the left press below shows as 0 and the right press as 1
  // again.
  r.settings.options.bytes[kovo_game::options::byte::SOUNDTRACK_FLAG_B] = 1;
  r.press(kP);
  r.paused.row = 1;
  r.press(kConfirm);
  r.press(kUp);
  EXPECT_EQ(r.paused.track_row, 3u);  // four rows: mode and three songs
  r.press(kDown);
  EXPECT_EQ(r.paused.track_row, 0u);
  // Taken in that order, row 0 wraps up to 3 and then down to 0 again.
  r.press(Keys{.up = true, .down = true});  // up first, then down
  EXPECT_EQ(r.paused.track_row, 0u);
  r.press(kLeft);  // the mode row flips the experience switch
  EXPECT_EQ(r.settings.options.bytes[kovo_game::options::byte::SOUNDTRACK_FLAG_B], 0u);
  r.press(kRight);
  EXPECT_EQ(r.settings.options.bytes[kovo_game::options::byte::SOUNDTRACK_FLAG_B], 1u);
  // Two steps down from the mode row reach row 2, the second song, whose bit is 0x2. The expected
  // mask is 0x800 ^ 0x2 = 0x802, so the rest of the mask has to stay as it was.
  r.press(kDown).press(kDown).press(kRight);  // song 2: its mask bit
  EXPECT_EQ(kovo_game::story::song_mask(r.settings.options), 0x800u ^ 0x2u);
  r.press(kBack);
  EXPECT_EQ(r.paused.page, 0u);
  EXPECT_TRUE(r.paused.open);
}

TEST(PauseMenu, TheListStepsValuesAndClosesOnBack) {
  Frames r = match();
  r.press(kP);
  r.paused.row = 3;
  r.press(kRight);
  EXPECT_EQ(r.settings.audio.speech, 10u);
  // One unit per press: 10, then 9, then 8.
  r.press(kLeft).press(kLeft);
  EXPECT_EQ(r.settings.audio.speech, 8u);
  r.press(kBoth);
  EXPECT_EQ(r.settings.audio.speech, 8u);
  r.paused.row = 7;
  r.press(kBoth);  // together: no direction, nothing flips
  EXPECT_EQ(r.settings.options.bytes[16], 1u);
  r.press(kRight);
  EXPECT_EQ(r.settings.options.bytes[16], 0u);
  // On the list itself a back key closes the pause; on the music page it went back to the list.
  r.press(kBack);
  EXPECT_FALSE(r.paused.open);
  EXPECT_TRUE(r.last.closed);
}

TEST(PauseMenu, AClosedPauseClearsItsQuestions) {
  // The pad-rebinding system closes the notice by itself: the challenger flag set under it must
  // not keep the next pause key from opening the menu.
  Frames r = match();
  r.context.seated = false;
  r.press(kStart);
  // The notice now lies over the open challenger question, so both are pending at once.
  r.paused.message = kovo_game::pads::kMissingPad;
  r.press(kNone);
  r.paused.message.reset();
  r.paused.open = false;
  // The pause is already closed when this frame runs. It has no keys, so the clearing of the
  // challenger flag must come from the closed state itself.
  r.press(kNone);
  EXPECT_FALSE(r.paused.challenger);
  r.context.seated = true;
  r.press(kP);
  EXPECT_TRUE(r.paused.open);
  EXPECT_EQ(r.paused.row, 0u);
}

// demo_frame takes whether a pause key is down, the time now and the wait. The first press stores
// its time in ending, and later frames compare against that.
TEST(PauseMenu, TheDemoEndsAMomentAfterAPauseKey) {
  kovo_game::attract::Before before;
  before.setup = kovo_game::setup::MatchSetup{};
  EXPECT_EQ(pause::demo_frame(before, false, 10.0, 0.3), pause::Demo::Plays);
  EXPECT_FALSE(before.ending);
  EXPECT_EQ(pause::demo_frame(before, true, 10.0, 0.3), pause::Demo::Ends);
  EXPECT_EQ(before.ending, 10.0);
  // 0.29 after the first press is still inside the wait of 0.3. At 10.3 the wait is over and the
  // demo leaves without another key.
  EXPECT_EQ(pause::demo_frame(before, true, 10.29, 0.3), pause::Demo::Ends);
  EXPECT_EQ(before.ending, 10.0);  // a later press does not start it again
  EXPECT_EQ(pause::demo_frame(before, false, 10.3, 0.3), pause::Demo::Leaves);
  EXPECT_EQ(pause::demo_wait(false), 0.3);
  EXPECT_EQ(pause::demo_wait(true), 0.97);
}

// --- The system over a world --------------------------------------------------------------------

class PauseSystem : public testing::Test {
 protected:
  // Built anew for each test, as gtest makes a fresh fixture object every time, so no settings or
  // pending screen carry over.
  engine::World world;
  // Lays out an offline career match. Online, Control and the demo's Before are left out on
  // purpose: tests insert them to switch that behaviour on, and tests that need a quick match
  // first reset the story context.
  void SetUp() override {
    world.insert_resource(Paused{});
    world.insert_resource(engine::ButtonInput<engine::KeyCode>{});
    world.insert_resource(engine::VirtualTime{});
    world.insert_resource(engine::RealTime{});
    world.insert_resource(engine::NextState<kovo_game::Screen>{});
    world.insert_resource(kovo_game::options::Options{});
    world.insert_resource(kovo_game::audio::AudioSettings{});
    world.insert_resource(kovo_game::pads::PadSettings{});
    world.insert_resource(kovo_game::story::Running{kovo_game::story::CareerEvent{4}});
    world.insert_resource(kovo_game::setup::MatchSetup{});
    world.insert_resource(kovo_game::menu::Menus{});
    world.insert_resource(kovo_game::game::Rematch{});
    world.insert_resource(kovo_game::rematch_rules::RematchRules{});
    world.insert_resource(kovo_game::story::Save{});
  }
  // Runs the system for one frame with these keys newly pressed. Everything is released
  // afterwards, so the same key in the next frame counts as a new press; the music test relies on
  // this when it sends ArrowLeft twice in a row.
  void frame(std::initializer_list<engine::KeyCode> keys = {}) {
    auto& input = world.resource<engine::ButtonInput<engine::KeyCode>>();
    input.clear();
    for (engine::KeyCode k : keys) input.press(k);
    kovo_game::game::pause(world);
    input.reset_all();
  }
  Paused& paused() { return world.resource<Paused>(); }
  // The screen asked for but not yet entered, empty when the pause wants no change.
  std::optional<kovo_game::Screen> next() {
    return world.resource<engine::NextState<kovo_game::Screen>>().pending();
  }
};

TEST_F(PauseSystem, PausingStopsVirtualTimeAndClosingStoresTheSettings) {
  frame({engine::KeyCode::Escape});
  EXPECT_TRUE(paused().open);
  EXPECT_TRUE(paused().frozen);
  EXPECT_TRUE(world.resource<engine::VirtualTime>().is_paused());
  // Nothing is stored while the pause is open; the settings appear in the save on closing.
  EXPECT_FALSE(world.resource<kovo_game::story::Save>().story.settings);
  // Music down twice on row 4, then closed: the save's settings take the live values.
  paused().row = 4;
  frame({engine::KeyCode::ArrowLeft});
  frame({engine::KeyCode::ArrowLeft});
  EXPECT_EQ(world.resource<kovo_game::audio::AudioSettings>().music, 8u);
  // Changed in the live resources and not through the menu, to show that closing gathers audio,
  // pads and match rules alike. Vibration off ends up as toggle 0 and Hard as level 2.
  world.resource_mut<kovo_game::pads::PadSettings>().vibration = false;
  world.resource_mut<kovo_game::setup::MatchSetup>().rules.difficulty = kovo_sim::rules::Difficulty::Hard;
  frame({engine::KeyCode::KeyP});
  EXPECT_FALSE(paused().open);
  EXPECT_FALSE(world.resource<engine::VirtualTime>().is_paused());
  const auto& settings = world.resource<kovo_game::story::Save>().story.settings;
  // The checks below read through the optional, so the test must stop if it is empty.
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->volumes[0], 8u);
  EXPECT_EQ(settings->toggle, 0u);
  EXPECT_EQ(settings->level, 2u);
  EXPECT_FALSE(next());
}

TEST_F(PauseSystem, OnlineClosingStoresNothingAndTimeRuns) {
  // The mere presence of this resource makes the match online, so the pause becomes the two-answer
  // question and time keeps running.
  world.insert_resource(kovo_game::online::Online{});
  frame({engine::KeyCode::Escape});
  EXPECT_TRUE(paused().open);
  EXPECT_FALSE(paused().frozen);
  EXPECT_FALSE(world.resource<engine::VirtualTime>().is_paused());
  // Confirms answer 0, keep playing. The close is a normal one, yet the save stays without
  // settings.
  frame({engine::KeyCode::Enter});
  EXPECT_FALSE(paused().open);
  EXPECT_FALSE(world.resource<kovo_game::story::Save>().story.settings);
}

TEST_F(PauseSystem, LeavingDropsTheStoryContextAndReturns) {
  frame({engine::KeyCode::Escape});
  // Has to come after the opening frame, which puts the cursor back on row 0. Row 9 asks the quit
  // question.
  paused().row = 9;
  frame({engine::KeyCode::Enter});
  ASSERT_TRUE(paused().quitting);
  // From answer 1 up to 0, the one that leaves.
  frame({engine::KeyCode::ArrowUp});
  frame({engine::KeyCode::Enter});
  EXPECT_FALSE(world.resource<kovo_game::story::Running>().context);
  EXPECT_EQ(next(), kovo_game::Screen::Returning);
  // A plain quit names no page to come back to; a joining challenger does.
  EXPECT_FALSE(world.resource<kovo_game::menu::Menus>().return_page);
}

TEST_F(PauseSystem, TheThirdQuitAnswerOpensTheHouseRulesDialogWhichOwnsTheFrames) {
  // Without the context this is a quick match, the kind whose quit question offers a third answer.
  world.resource_mut<kovo_game::story::Running>().context.reset();
  auto& rules_now = world.resource_mut<kovo_game::setup::MatchSetup>().rules;
  // Gives the running match a value of its own, so that finding 15 in the dialog proves it starts
  // from the match's rules and not from fresh ones.
  kovo_game::myrules::Edit edit = kovo_game::myrules::Edit::from_rules(rules_now);
  edit.play_to = 15;
  edit.apply(rules_now);
  frame({engine::KeyCode::Escape});
  paused().row = 9;
  frame({engine::KeyCode::Enter});
  // One step from answer 1 to 2, the house rules.
  frame({engine::KeyCode::ArrowDown});
  frame({engine::KeyCode::Enter});
  auto& rules = world.resource<kovo_game::rematch_rules::RematchRules>();
  ASSERT_TRUE(rules.dialog);
  EXPECT_EQ(rules.dialog->edit.play_to, 15u);
  // The dialog's frames: open and frozen; the first is not seen; accept on its last row.
  frame({engine::KeyCode::Escape});
  // Had the menu seen that Escape, it would have closed the pause. While the dialog is up it takes
  // the frame instead and holds the match frozen.
  EXPECT_TRUE(paused().open);
  EXPECT_TRUE(paused().frozen);
  frame({engine::KeyCode::Enter});
  EXPECT_FALSE(rules.dialog);
  EXPECT_FALSE(paused().open);
  EXPECT_TRUE(world.resource<kovo_game::game::Rematch>().rematch);
  EXPECT_EQ(next(), kovo_game::Screen::Loading);
  // The pause is closed but time stays stopped, since accepting goes on to loading the rematch and
  // not back into play.
  EXPECT_TRUE(world.resource<engine::VirtualTime>().is_paused());
}

TEST_F(PauseSystem, TheChallengersJoinAnswerOpensTheNameAndSeatPage) {
  world.resource_mut<kovo_game::story::Running>().context.reset();
  kovo_game::controls::Control control;
  // One seat, held by a pad. It needs a device of its own: a seat without one is driven by every
  // device, and the keyboard would then not be a challenger.
  control.seats.resize(1);
  control.seats[0].device = kovo_game::controls::Device::of_pad(engine::Entity{7, 0});
  world.insert_resource(std::move(control));
  frame({engine::KeyCode::KeyP});  // the keyboard plays no seat
  ASSERT_TRUE(paused().challenger);
  frame({engine::KeyCode::ArrowUp});
  frame({engine::KeyCode::Enter});
  // Joining returns to the same screen as quitting does, and this page is what sends the players
  // on to names and seats.
  EXPECT_EQ(world.resource<kovo_game::menu::Menus>().return_page,
            kovo_game::menu::Page(kovo_game::menu::PageKind::EnterNames));
  EXPECT_EQ(next(), kovo_game::Screen::Returning);
}

TEST_F(PauseSystem, ADemoNeverOpensThePause) {
  kovo_game::attract::Before before;
  before.setup = kovo_game::setup::MatchSetup{};
  world.insert_resource(std::move(before));
  // An idle frame first: a demo that nobody interrupts keeps running.
  frame();
  EXPECT_FALSE(world.resource<engine::VirtualTime>().is_paused());
  frame({engine::KeyCode::Escape});
  EXPECT_FALSE(paused().open);
  // The key stops the match at once but asks for no screen yet; the demo leaves after a short
  // wait.
  EXPECT_TRUE(world.resource<engine::VirtualTime>().is_paused());
  EXPECT_FALSE(next());
  // The wait is measured in real time, because virtual time is stopped by now and would never get
  // there. 0.31 is just past the wait of 0.3, and the next frame needs no key.
  world.resource_mut<engine::RealTime>().advance(engine::seconds(0.31));
  frame();
  EXPECT_EQ(next(), kovo_game::Screen::Returning);
}

// With the state gone the system must leave the world alone, so Escape does not stop time either.
TEST_F(PauseSystem, WithoutThePauseStateNothingHappens) {
  world.remove_resource<Paused>();
  frame({engine::KeyCode::Escape});
  EXPECT_FALSE(world.resource<engine::VirtualTime>().is_paused());
}

}  // namespace
}  // namespace pause_menu_test

// State transitions: order of exit and enter, one per frame, withdrawn requests, scoped entities.
#include <string>
#include <vector>

#include "engine/app/app.hpp"

#include <gtest/gtest.h>

namespace state_test {
namespace {

using namespace engine;

// Checks state changes by logging, for each enter and exit, the screen concerned and the value
// that State holds at that moment. TestApp registers these logging systems for all four screens
// and starts in Boot. A test queues a change through `request`, which just fills NextState; the
// next `update` carries it out between PreUpdate and Update. Most tests run one update first, so
// that the entry into Boot is over before the part under test.
enum class Screen : std::uint8_t { Boot, Menu, Loading, Playing };

struct Log {
  std::vector<std::string> lines;
};

struct TestApp : App {
  TestApp() {
    // With a zero delta the clocks stand still, so frames differ only by the state changes.
    insert_resource(TimeUpdate::manual(Nanos(0)));
    init_resource<Log>();
    init_state(Screen::Boot);
    for (Screen s : {Screen::Boot, Screen::Menu, Screen::Loading, Screen::Playing}) {
      // The log uses the enum's number: Boot is 0, Menu 1, Loading 2 and Playing 3.
      std::string n = std::to_string(static_cast<int>(s));
      add_systems(OnEnter(s), [n](ResMut<Log> log, Res<State<Screen>> st) {
        log->lines.push_back("enter " + n + " now " + std::to_string(static_cast<int>(st->get())));
      });
      add_systems(OnExit(s), [n](ResMut<Log> log, Res<State<Screen>> st) {
        log->lines.push_back("exit " + n + " now " + std::to_string(static_cast<int>(st->get())));
      });
    }
  }
  // A reference to the live log, so tests can clear it between frames as well as read it.
  std::vector<std::string>& lines() { return world().resource<Log>().lines; }
  void request(Screen s) { world().resource<NextState<Screen>>().set(s); }
};

// Startup systems run before the initial state is entered, and the second frame does not enter it
// again.
TEST(State, InitialValueIsEnteredInTheFirstFrame) {
  TestApp app;
  app.add_systems(Startup, [](ResMut<Log> log) { log->lines.push_back("startup"); });
  app.update();
  app.update();
  EXPECT_EQ(app.lines(), (std::vector<std::string>{"startup", "enter 0 now 0"}));
}

// State switches between the two steps: the exit system still reads 0, the enter system already
// reads 1.
TEST(State, ExitRunsBeforeEnterWithTheOldValueStillCurrent) {
  TestApp app;
  app.update();
  app.lines().clear();
  app.request(Screen::Menu);
  app.update();
  EXPECT_EQ(app.lines(), (std::vector<std::string>{"exit 0 now 0", "enter 1 now 1"}));
  EXPECT_EQ(app.world().resource<State<Screen>>().get(), Screen::Menu);
}

TEST(State, AtMostOneTransitionPerFrame) {
  TestApp app;
  // Entering Menu asks for Loading at once; that waits for the next frame.
  app.add_systems(OnEnter(Screen::Menu), [](ResMut<NextState<Screen>> next) { next->set(Screen::Loading); });
  app.update();
  app.request(Screen::Menu);
  app.update();
  EXPECT_EQ(app.world().resource<State<Screen>>().get(), Screen::Menu);
  app.update();
  EXPECT_EQ(app.world().resource<State<Screen>>().get(), Screen::Loading);
  // Nothing is pending any more, so a further frame stays in Loading.
  app.update();
  EXPECT_EQ(app.world().resource<State<Screen>>().get(), Screen::Loading);
}

// The change is handled before Update, so a request made in Update misses its own frame. The
// second frame leaves Boot, enters Menu and then logs "update in 1".
TEST(State, RequestSetInUpdateAppliesNextFrame) {
  TestApp app;
  app.add_systems(Update, [](Res<State<Screen>> st, ResMut<NextState<Screen>> next, ResMut<Log> log) {
    log->lines.push_back("update in " + std::to_string(static_cast<int>(st->get())));
    if (st->get() == Screen::Boot) next->set(Screen::Menu);
  });
  app.update();
  app.update();
  EXPECT_EQ(app.lines(), (std::vector<std::string>{"enter 0 now 0", "update in 0", "exit 0 now 0",
                                                   "enter 1 now 1", "update in 1"}));
}

TEST(State, WithdrawnRequestDoesNothing) {
  TestApp app;
  app.update();
  app.lines().clear();
  // PreUpdate comes before the point where requests are handled, so the reset removes this one in
  // time. A reset in Update would be too late.
  app.add_systems(PreUpdate, [](ResMut<NextState<Screen>> next) { next->reset(); });
  app.request(Screen::Playing);
  app.update();
  EXPECT_TRUE(app.lines().empty());
  EXPECT_EQ(app.world().resource<State<Screen>>().get(), Screen::Boot);
  app.update();  // and it does not come back later
  EXPECT_TRUE(app.lines().empty());
}

TEST(State, RequestForTheCurrentValueRunsNothing) {
  TestApp app;
  app.update();
  app.lines().clear();
  app.request(Screen::Boot);
  app.update();
  EXPECT_TRUE(app.lines().empty());
  // The request is used up even though no exit or enter runs; it must not linger into later
  // frames.
  EXPECT_FALSE(app.world().resource<NextState<Screen>>().pending().has_value());
}

struct Tag {
  int n;
};

TEST(State, ScopedEntitiesGoWhenTheirValueIsLeft) {
  TestApp app;
  app.update();
  World& w = app.world();
  Entity menu = w.spawn(Tag{1}, DespawnOnExit<Screen>{Screen::Boot});
  Entity child = w.spawn(Tag{2});
  // The child carries no scope of its own; it has to go because its parent does.
  w.set_parent(child, menu);
  Entity other = w.spawn(Tag{3}, DespawnOnExit<Screen>{Screen::Playing});
  Entity plain = w.spawn(Tag{4});
  // OnExit systems still see the leaving entities.
  app.add_systems(OnExit(Screen::Boot), [](Query<const Tag&> q, ResMut<Log> log) {
    log->lines.push_back("tags " + std::to_string(q.count()));
  });
  app.request(Screen::Menu);
  app.update();
  EXPECT_FALSE(w.alive(menu));
  EXPECT_FALSE(w.alive(child));
  EXPECT_TRUE(w.alive(other));
  EXPECT_TRUE(w.alive(plain));
  // All four tags are counted, so despawning happens after the OnExit systems have run. The search
  // is needed because the log also holds the exit and enter lines.
  EXPECT_NE(std::find(app.lines().begin(), app.lines().end(), "tags 4"), app.lines().end());
}

// The condition sees the new value in the frame of the change: "menu" follows "enter 1" directly,
// and the first frame, spent in Boot, logs none.
TEST(State, InStateGatesSystems) {
  TestApp app;
  app.add_systems(
      Update, system([](ResMut<Log> log) { log->lines.push_back("menu"); }).run_if(in_state(Screen::Menu)));
  app.update();
  app.request(Screen::Menu);
  app.update();
  EXPECT_EQ(app.lines(),
            (std::vector<std::string>{"enter 0 now 0", "exit 0 now 0", "enter 1 now 1", "menu"}));
}

}  // namespace
}  // namespace state_test

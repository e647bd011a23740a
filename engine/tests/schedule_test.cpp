// Frame order, system ordering, run conditions and deferred commands.
#include <string>
#include <vector>

#include "engine/app/app.hpp"

#include <gtest/gtest.h>

namespace schedule_test {
namespace {

using namespace engine;

// Drives small apps frame by frame and compares a log of strings with the exact sequence expected,
// so both which systems ran and in what order are checked. Systems made by `note` or written
// inline append to the one Log resource that TestApp sets up, and the tests read it back after
// `update`. Ordering, conditions and sets are declared before the update that exercises them. Two
// tests instead catch the panic an update raises, and one reads a schedule's listing without
// running a frame.
struct Log {
  std::vector<std::string> lines;
};
enum class Mode : std::uint8_t { A, B };

// An app whose every frame lasts exactly one fixed step.
struct TestApp : App {
  TestApp() {
    // The manual real delta equals the fixed timestep, so FixedUpdate runs once per frame and
    // "fixed" appears at a known place in the log. Another delta would give frames with no step or
    // several.
    insert_resource(TimeUpdate::manual(world().resource<FixedTime>().timestep()));
    init_resource<Log>();
  }
};

// The returned system holds its own copy of the text, so it stays valid for as long as the
// schedule keeps it.
auto note(std::string text) {
  return [text](ResMut<Log> log) { log->lines.push_back(text); };
}

// Two frames show what happens once and what repeats: "startup" and "enter A" are logged in the
// first frame alone. The initial state is entered after PreUpdate and before the fixed step.
TEST(Schedule, FrameRunsSchedulesInTheirOrder) {
  TestApp app;
  app.init_state(Mode::A);
  // Added in reverse of the order they must run in.
  app.add_systems(PostUpdate, note("post"));
  app.add_systems(Update, note("update"));
  app.add_systems(FixedUpdate, note("fixed"));
  app.add_systems(OnEnter(Mode::A), note("enter A"));
  app.add_systems(PreUpdate, note("pre"));
  app.add_systems(Startup, note("startup"));
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines,
            (std::vector<std::string>{"startup", "pre", "enter A", "fixed", "update", "post", "pre", "fixed",
                                      "update", "post"}));
}

// Shared by both plugins: one orders against it and the other puts its systems in it, so neither
// needs to know the other.
inline constexpr SystemSet kNavSystems{"test::NavSystems"};
void read_pads(ResMut<Log> log) { log->lines.push_back("read_pads"); }

struct LatePlugin {  // orders itself against a set and a function of a plugin added after it
  void build(App& app) {
    app.add_systems(Update, system(note("after nav")).after(kNavSystems));
    // Names the function itself as the target; `read_pads` is not registered until NavPlugin is
    // built.
    app.add_systems(Update, system(note("before read_pads")).before(read_pads));
  }
};
struct NavPlugin {
  void build(App& app) {
    app.add_systems(Update, group(note("nav 1"), note("nav 2")).in_set(kNavSystems));
    app.add_systems(Update, read_pads);
  }
};

// Among systems that are free to run, the one registered first goes first. "after nav" is
// registered first but waits for both nav systems; once "nav 2" is done it runs ahead of
// `read_pads`, which was registered later. The chain comes last for the same reason.
TEST(Schedule, BeforeAndAfterReachAcrossPlugins) {
  TestApp app;
  app.add_plugin(LatePlugin{});
  app.add_plugin(NavPlugin{});
  app.add_systems(Update, chain(note("c1"), note("c2"), note("c3")));
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines,
            (std::vector<std::string>{"before read_pads", "nav 1", "nav 2", "after nav", "read_pads", "c1",
                                      "c2", "c3"}));
}

TEST(Schedule, OrderAgainstAnAbsentSetIsIgnored) {
  TestApp app;
  constexpr SystemSet nobody{"test::Nobody"};
  // No system is in this set, so there is nothing to wait for: "x" still runs, and the update
  // raises no error.
  app.add_systems(Update, system(note("x")).after(nobody));
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines, (std::vector<std::string>{"x"}));
}

void cycle_a(ResMut<Log>) {}
void cycle_b(ResMut<Log>) {}

// Each system waits for the other, so no order exists. Registration sits outside the try block
// because the panic is expected from the first update, when the order is needed, and not from
// `add_systems`.
TEST(Schedule, CycleIsReportedWithTheSystemsOnIt) {
  TestApp app;
  app.add_systems(Update, system(cycle_a).after(cycle_b).named("cycle_a"));
  app.add_systems(Update, system(cycle_b).after(cycle_a).named("cycle_b"));
  try {
    app.update();
    FAIL() << "no panic";
  } catch (const kovo_base::Panic& p) {
    // The message must give the names set with `named`, side by side in this order.
    EXPECT_NE(std::string(p.what()).find("cycle_a, cycle_b"), std::string::npos) << p.what();
  }
}

struct Marker {
  int n = 0;
};

// The point where commands take effect depends on the grouping. In the chain the spawn is applied
// before the next system, giving 1. In the plain group the second spawn is still queued when its
// sibling counts, so that also gives 1. The end of Update applies it, and PostUpdate counts 2.
TEST(Schedule, CommandsApplyBetweenChainedSystemsAndAtScheduleEnd) {
  TestApp app;
  auto spawn = [](Commands c) { c.spawn(Marker{1}); };
  auto count = [](std::string who) {
    return [who](Query<const Marker&> q, ResMut<Log> log) {
      log->lines.push_back(who + " " + std::to_string(q.count()));
    };
  };
  app.add_systems(Update, chain(spawn, count("chained")));
  app.add_systems(Update, group(spawn, count("sibling")));
  app.add_systems(PostUpdate, count("post"));
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines,
            // The sibling sees only the chain's entity, not its own group's; PostUpdate sees both.
            (std::vector<std::string>{"chained 1", "sibling 1", "post 2"}));
}

// A system taking `World&` needs the queued commands applied first: "custom command" is logged
// before it, and its query already counts the spawned entity.
TEST(Schedule, ExclusiveSystemSeesCommandsQueuedBeforeIt) {
  TestApp app;
  app.add_systems(Update, [](Commands c) {
    c.spawn(Marker{});
    c.add([](World& w) { w.resource<Log>().lines.push_back("custom command"); });
  });
  app.add_systems(Update, [](World& w) {
    w.resource<Log>().lines.push_back(std::to_string(Query<const Marker&>(w).count()));
  });
  app.add_systems(Update, [](const World& w, Local<int> runs) {
    w.resource<Log>().lines.push_back("read-only " + std::to_string(++*runs));
  });
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines,
            (std::vector<std::string>{"custom command", "1", "read-only 1"}));
}

struct Paused {
  bool paused = false;
};
// Empty on purpose: the conditions test whether the resource exists, not what it holds.
struct Online {};
struct Evaluations {
  int n = 0;
};

TEST(Schedule, RunConditionsPerSystemAndCollective) {
  TestApp app;
  app.init_state(Mode::A);
  app.init_resource<Evaluations>();
  app.insert_resource(Paused{true});
  Condition not_paused = resource_matches<Paused>([](const Paused& p) { return !p.paused; });
  // A condition with a side effect: it holds each time and counts how often it was asked, which
  // shows whether a group's condition is evaluated per group or per member.
  Condition counted = [](ResMut<Evaluations> e) {
    ++e->n;
    return true;
  };
  app.add_systems(Update, system(note("online")).run_if(resource_exists<Online>()));
  app.add_systems(Update, system(note("offline")).run_if(!resource_exists<Online>()));
  app.add_systems(Update, system(note("running")).run_if(not_paused));
  // Conditions combine with `&&`, `||` and `!`. In the first frame the state is A and `not_paused`
  // is false, so this holds; once Paused becomes false it no longer does.
  app.add_systems(Update, system(note("in A and paused")).run_if(in_state(Mode::A) && !not_paused));
  app.add_systems(Update,
                  system(note("in B or online")).run_if(in_state(Mode::B) || resource_exists<Online>()));
  // Both `run_if` calls must hold for the chain to run; the second adds to the first and does not
  // replace it.
  app.add_systems(Update,
                  chain(note("g1"), note("g2"), note("g3")).run_if(counted).run_if(in_state(Mode::A)));
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines,
            (std::vector<std::string>{"offline", "in A and paused", "g1", "g2", "g3"}));
  EXPECT_EQ(app.world().resource<Evaluations>().n, 1);  // once for the whole group

  // Clearing the log leaves just the second frame to compare, after Online appears and Paused
  // turns false.
  app.world().resource<Log>().lines.clear();
  app.insert_resource(Online{});
  app.insert_resource(Paused{false});
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines,
            (std::vector<std::string>{"online", "running", "in B or online", "g1", "g2", "g3"}));
}

inline constexpr SystemSet kGated{"test::Gated"};

// The set's condition is configured before it has members, and it must reach a system added
// directly as well as one that joins through a group. Paused is true, so the condition fails and
// just the system outside the set runs.
TEST(Schedule, ConditionOfANamedSetGatesEveryMember) {
  TestApp app;
  app.insert_resource(Paused{true});
  app.configure_sets(
      Update, SetConfig(kGated).run_if(resource_matches<Paused>([](const Paused& p) { return !p.paused; })));
  app.add_systems(Update, system(note("member")).in_set(kGated));
  app.add_systems(Update, group(note("grouped member")).in_set(kGated));
  app.add_systems(Update, note("free"));
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines, (std::vector<std::string>{"free"}));
}

void count_runs(Local<int> runs, ResMut<Log> log) {
  ++*runs;
  log->lines.push_back(std::to_string(*runs));
}

// The same function registered twice keeps two counters. Over two frames that gives 1, 1, 2, 2;
// one shared counter would give 1, 2, 3, 4.
TEST(Schedule, LocalStateBelongsToEachRegistration) {
  TestApp app;
  app.add_systems(Update, count_runs);
  app.add_systems(PostUpdate, count_runs);
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines, (std::vector<std::string>{"1", "1", "2", "2"}));
}

// The missing resource is found when the system is due to run, so registering it is fine and the
// update panics.
TEST(Schedule, MissingResourceNamesTheType) {
  TestApp app;
  app.add_systems(Update, [](Res<Paused>) {});
  try {
    app.update();
    FAIL() << "no panic";
  } catch (const kovo_base::Panic& p) {
    EXPECT_NE(std::string(p.what()).find("Paused"), std::string::npos) << p.what();
  }
}

// Supplies the text for Mode values in condition names, so `in_state(Mode::A)` is listed as
// "in_state(A)".
std::string_view debug_name(Mode m) { return m == Mode::A ? "A" : "B"; }
enum class Level : std::uint8_t { Low, High };  // no debug name: listed by number

inline constexpr SystemSet kStep{"test::Step"};

// The listing gives each system in run order with the names of the conditions that gate it: the
// groups' and sets' (outermost first) apart from its own, and the named sets it is in.
TEST(Schedule, ListsEverySystemInRunOrderWithItsConditionsAndSets) {
  TestApp app;
  app.init_state(Mode::A);
  const Condition online = resource_exists<Online>().named("online");
  const Condition quiet = Condition([](const World&) { return true; }).named("quiet");
  app.configure_sets(Update, SetConfig(kStep).run_if(quiet));
  // Registered first but ordered after the set, so it is listed behind "net" yet ahead of "after",
  // which becomes free at the same moment but was registered later.
  app.add_systems(Update, system(note("late")).named("late").after(kStep));
  app.add_systems(Update, chain(system(note("inputs")).named("inputs").run_if(!online),
                                group(system(note("step")).named("step").run_if(!online),
                                      system(note("net")).named("net").run_if(online))
                                    .in_set(kStep),
                                system(note("after")).named("after"))
                              .run_if(in_state(Mode::A))
                              .run_if(in_state(Level::High)));
  app.add_systems(Update, system(note("plain")).named("plain").run_if(online || !online));
  // The order is worked out here without an update, so the conditions are listed by name and need
  // not hold.
  const std::vector<ListedSystem> listed = app.schedule(Update).listing();
  const std::vector<std::string> gate = {"in_state(A)", "in_state(1)"};
  // The set sits inside the chain, so the chain's two conditions come before the set's own.
  const std::vector<std::string> set_gate = {"in_state(A)", "in_state(1)", "quiet"};
  EXPECT_EQ(listed, (std::vector<ListedSystem>{
                        {"inputs", gate, {"!online"}, {}},
                        {"step", set_gate, {"!online"}, {"test::Step"}},
                        {"net", set_gate, {"online"}, {"test::Step"}},
                        {"late", {}, {}, {}},  // after the set, not in it
                        {"after", gate, {}, {}},
                        {"plain", {}, {"online || !online"}, {}},
                    }));
  EXPECT_EQ(app.schedule(PostUpdate).listing(), std::vector<ListedSystem>{});
}

// A chain keeps its order across an item that has no systems (a group whose members are not
// registered yet), so the systems on both sides of it still run one after the other.
void first_of_three(ResMut<Log> log) { log->lines.push_back("first"); }

// "second" waits for a function registered below it, so at the start `first_of_three` is the one
// system free to run. "third" must then wait for "second" although the group between them is
// empty.
TEST(Schedule, AnEmptyItemLeavesAChainUnbroken) {
  TestApp app;
  app.add_systems(Update,
                  chain(system(note("second")).after(first_of_three), group().in_set(kStep), note("third")));
  app.add_systems(Update, first_of_three);
  app.update();
  // Unchained, "third" would run first: it is free from the start and registered before "first".
  EXPECT_EQ(app.world().resource<Log>().lines, (std::vector<std::string>{"first", "second", "third"}));
}

}  // namespace
}  // namespace schedule_test

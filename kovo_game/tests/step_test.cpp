/*
 * Drives the fixed-step match system and the functions around it: when a step holds, what the
 * events log writes, the play-by-play and box score, and what a settled lesson does to save, menu,
 * prompt and page. StepApp registers step_sim alone, so one step() is one run of it over resources
 * the app owns. The other tests call the functions directly on a Sim, Stats or Save they build.
 * The log tests write into a temporary directory and read the file back while the log is still
 * open, so they see what has reached the file and not what waits in a buffer.
 */
#include "kovo_game/match/step.hpp"

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/schedule.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/lesson_view.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace kovo_game::game {
namespace step_test {
namespace {

namespace ev = kovo_sim::event;
using kovo_sim::Event;
using kovo_sim::ball::passing::PassStyle;
using kovo_sim::rules::kovo::Basket;

// Binary mode keeps the bytes as written, so sizes and offsets can be compared exactly. A file
// that cannot be opened also reads as "", which is why the tests assert that the log was created
// before they compare its text.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The player index picks the name: 0 is Ana, 1 is Bo, 4 is Ed. The expected lines further down
// depend on this order.
setup::PlayerNames six_names() { return {{"Ana", "Bo", "Cy", "Di", "Ed", "Flo"}}; }
// Team 0 shows as Hawks and team 1 as Owls. The expected lines use the second word of each pair;
// the city does not appear in them.
setup::TeamNames two_teams() { return {{{{"Home City", "Hawks"}, {"Away City", "Owls"}}}}; }

// Both lists get one entry for each of the six players, since they are indexed by player. With
// every input set to the computer, no seat or device is needed to run a step.
Sim toss_sim() {
  Sim sim{body_world_fixture::six_at_the_toss()};
  sim.inputs.assign(6, controls::kComputer);
  sim.pass_styles.assign(6, 0);
  return sim;
}

// An app with the step alone and every resource it reads, a six-player world at the opening toss.
struct StepApp {
  engine::App app;
  // The menu, page, tape, banner and events log are left out on purpose. The step runs without
  // them, and a test inserts the one it is about; the first step in the hold tests shows that the
  // world ticks when none is there.
  StepApp() {
    app.insert_resource(toss_sim());
    app.insert_resource(TickEvents{});
    app.insert_resource(Stats::make(6));
    app.insert_resource(story::Running{});
    app.insert_resource(story::Save{});
    app.insert_resource(LessonPassed{});
    app.insert_resource(school::LessonRun{});
    app.insert_resource(setup::MatchSetup{});
    app.insert_resource(six_names());
    app.insert_resource(two_teams());
    app.add_systems(engine::FixedUpdate, step_sim);
  }
  void step() { app.run_schedule(engine::FixedUpdate); }
  Sim& sim() { return app.world().resource_mut<Sim>(); }
  TickEvents& events() { return app.world().resource_mut<TickEvents>(); }
};

// --- When the step holds ---------------------------------------------------------------------------

struct HoldCase {
  const char* name;
  // Runs between the first and the second step. The lambdas below capture nothing, so they convert
  // to a plain function pointer.
  void (*arrange)(engine::App&);
  // The value TickEvents::replaying must have after the held step: true only for the two cases
  // that insert a tape.
  bool replaying;
};

class StepHolds : public testing::TestWithParam<HoldCase> {};

TEST_P(StepHolds, NeitherStepsTheWorldNorKeepsTheLastEvents) {
  StepApp s;
  s.step();
  const std::uint64_t tick = s.sim().world.tick;
  // A first step that does move the world, from tick 0 to 1, so that the unchanged tick at the end
  // can only come from the arranged hold.
  ASSERT_EQ(tick, 1u);
  // Planted by hand so that the list is not empty before the held step. Finding it empty
  // afterwards shows that a hold clears the last tick's events, so they are not handled a second
  // time.
  s.events().events = {Event{ev::RimOut{}}};
  GetParam().arrange(s.app);
  s.step();
  EXPECT_EQ(s.sim().world.tick, tick);
  EXPECT_TRUE(s.events().events.empty());
  EXPECT_EQ(s.events().replaying, GetParam().replaying);
}

INSTANTIATE_TEST_SUITE_P(Cases, StepHolds,
                         testing::Values(HoldCase{"MenuOpen",
                                                  [](engine::App& app) {
                                                    school_menu::LessonMenu menu;
                                                    menu.open = true;
                                                    app.insert_resource(menu);
                                                  },
                                                  false},
                                         HoldCase{"PageShown",
                                                  [](engine::App& app) {
                                                    school_prompt::Page page;
                                                    page.shown = true;
                                                    app.insert_resource(page);
                                                  },
                                                  false},
                                         HoldCase{"ReplayPlays",
                                                  [](engine::App& app) {
                                                    tape::Tape tape;
                                                    tape.manager.state = kovo_sim::replay::State::Playing;
                                                    app.insert_resource(std::move(tape));
                                                  },
                                                  true},
                                         HoldCase{"StagedSceneRerun",
                                                  [](engine::App& app) {
                                                    tape::Tape tape;
                                                    // A default rerun is not in its Finished phase, and
                                                    // that alone holds the match. The tape's manager is
                                                    // left as it was made.
                                                    tape.staged = kovo_sim::replay::StagedReplay{};
                                                    app.insert_resource(std::move(tape));
                                                  },
                                                  true},
                                         HoldCase{"BannerBurstBegins",
                                                  [](engine::App& app) {
                                                    // The banner holds only while the world has a staged
                                                    // sequence and the banner is of kind 4 before frame
                                                    // 32; frame 20 is inside that range. Leaving out
                                                    // either half would let the step run.
                                                    app.world().resource_mut<Sim>().world.staged.sequence =
                                                        kovo_sim::brevanto::Sequence{};
                                                    hud::HudState hud;
                                                    hud.banner.kind = 4;
                                                    hud.banner.frame = 20;
                                                    app.insert_resource(std::move(hud));
                                                  },
                                                  false}),
                         [](const testing::TestParamInfo<HoldCase>& info) { return info.param.name; });

TEST(StepHolds, ClosedMenuHiddenPageAndIdleTapeLetTheMatchRunAndClearReplaying) {
  StepApp s;
  s.app.insert_resource(school_menu::LessonMenu{});
  s.app.insert_resource(school_prompt::Page{});
  tape::Tape tape;
  tape.staged = kovo_sim::replay::StagedReplay{};
  // A finished rerun may stay in the tape without holding the match; the phase decides, not
  // whether the optional is filled.
  tape.staged->phase = kovo_sim::replay::StagedReplay::Phase::Finished;
  s.app.insert_resource(std::move(tape));
  // Raised by hand, so that finding it false later shows that a running step lowers the flag
  // itself.
  s.events().replaying = true;
  s.step();
  s.step();
  EXPECT_EQ(s.sim().world.tick, 2u);
  EXPECT_FALSE(s.events().replaying);
  // After a running step the resource holds the events of the latest tick, not a sum over both.
  EXPECT_EQ(s.events().events, s.sim().world.events);
}

// Checks each condition of the hold by itself: the frame, the banner's kind, the cheat words, a
// missing HUD and a missing staged sequence.
TEST(BannerHold, HoldsUntilFrame32UnlessPlayRunsThroughTheBanner) {
  kovo_sim::World world = body_world_fixture::six_at_the_toss();
  hud::HudState hud;
  hud.banner.kind = 4;
  setup::MatchCheats through;
  // Only the value 1 in word 10 lifts the hold. The second set of cheats has 2 in that word and 1
  // in the word before it, and must behave exactly as no cheats at all.
  through.words[10] = 1;
  setup::MatchCheats other;
  other.words[10] = 2;
  other.words[9] = 1;
  world.staged.sequence = kovo_sim::brevanto::Sequence{};
  // The border lies between 31 and 32: frame 31 still holds, and 32 and everything tried after it
  // does not. With the lifting cheat no frame holds, not even 0.
  for (const auto& [frame, holds] : std::vector<std::pair<std::uint32_t, bool>>{
           {0, true}, {12, true}, {13, true}, {31, true}, {32, false}, {33, false}, {500, false}}) {
    hud.banner.frame = frame;
    EXPECT_EQ(banner_holds(world, &hud, nullptr), holds) << frame;
    EXPECT_EQ(banner_holds(world, &hud, &other), holds) << frame;
    EXPECT_FALSE(banner_holds(world, &hud, &through)) << frame;
  }
  // Back to a frame that holds, so that each check below fails to hold for one reason only: first
  // the kind, then the null HUD, then the missing sequence.
  hud.banner.frame = 12;
  hud.banner.kind = 3;  // the title banner of a level-1 move never holds
  EXPECT_FALSE(banner_holds(world, &hud, nullptr));
  hud.banner.kind = 4;
  EXPECT_FALSE(banner_holds(world, nullptr, nullptr));
  world.staged.sequence.reset();
  EXPECT_FALSE(banner_holds(world, &hud, nullptr));
}

// --- The events log ------------------------------------------------------------------------------

TEST(EventsLog, ThreeTicksFromTheTossWriteTheBallEveryPlayerAndTheEvents) {
  // Declared before the app, so it is destroyed after it: the open log is gone before its
  // directory object is.
  const kovo_testkit::TempDir dir;
  StepApp s;
  auto log = EventLog::create(dir.path() / "events.txt");
  ASSERT_TRUE(log) << log.error().to_string();
  s.app.insert_resource(std::move(*log));
  std::vector<std::string> events;
  for (int i = 0; i < 3; ++i) {
    s.step();
    // The log numbers a tick one lower than the world does. After step i the world stands at tick
    // i + 1, and its lines begin with i.
    for (const Event& e : s.sim().world.events)
      events.push_back(fmt::format("{}\t{}", i, kovo_sim::to_string(e)));
  }
  // A new log remembers no ball state and no actions, so the first tick writes them all: the ball
  // first, then the players by index.
  std::string expected = "0\tball Loose\n";
  for (int p = 0; p < 6; ++p) expected += fmt::format("0\tplayer {} None\n", p);
  const std::string text = read_file(dir.path() / "events.txt");
  // Must stop the test on failure: a text shorter than the expected start would make the substr
  // call below throw out_of_range.
  ASSERT_EQ(text.substr(0, expected.size()), expected) << text;
  // Nothing else changes at the toss: the rest is the events in order, flushed every tick.
  std::string rest;
  for (const std::string& e : events) rest += e + "\n";
  EXPECT_EQ(text.substr(expected.size()), rest);
  // During the toss's countdown nothing moves and nothing happens: the three ticks' whole log.
  EXPECT_EQ(text,
            "0\tball Loose\n0\tplayer 0 None\n0\tplayer 1 None\n0\tplayer 2 None\n0\tplayer 3 None\n"
            "0\tplayer 4 None\n0\tplayer 5 None\n");
}

// Ball and actions are compared with what the log remembers, and written only on a change. Events
// have no such memory: each call writes all that the world holds.
TEST(EventsLog, ChangedBallAndActionsAreWrittenOnceAndTheListFollowsThePlayers) {
  const kovo_testkit::TempDir dir;
  auto created = EventLog::create(dir.path() / "log.txt");
  ASSERT_TRUE(created);
  EventLog log = std::move(*created);
  // Two more remembered actions than the world has players. They must be dropped without a line of
  // their own, which leaves six at the end.
  log.last_actions = {"None", "None", "None", "None", "None", "None", "stale", "stale"};
  kovo_sim::World world = body_world_fixture::six_at_the_toss();
  // Tick 8 is written as 7, and tick 9 further down as 8.
  world.tick = 8;
  world.ball.state = kovo_sim::ball::Held{2};
  // The log already knows this ball state, so the first call writes no ball line.
  log.last_ball = world.ball.state;
  kovo_sim::body::player::Dunking dunk;
  dunk.row = 40;
  dunk.style = kovo_sim::body::player::DunkStyle::Advanced;
  world.players[2].action = dunk;
  world.events = {Event{ev::Dunk{2, 0}}};
  log_tick(log, world);
  // The same tick again. The dunking action is now remembered and gives no second line, but the
  // Dunk event is written twice.
  log_tick(log, world);
  world.tick = 9;
  // A changed ball state with the events cleared: the third call writes the ball line and nothing
  // else.
  world.ball.state = kovo_sim::ball::Shot{};
  world.events.clear();
  log_tick(log, world);
  EXPECT_EQ(read_file(dir.path() / "log.txt"),
            "7\tplayer 2 Dunking row 40 Advanced\n"
            "7\tDunk { player: 2, hoop: 0 }\n"
            "7\tDunk { player: 2, hoop: 0 }\n"
            "8\tball Shot\n");
  EXPECT_EQ(log.last_actions.size(), 6u);
}

// Shooting, Layup, PumpFake and Passing add their numbers, and Shooting its fade as a word. The
// others give the bare name, even a steal whose swipe is set.
TEST(EventsLog, ActionTexts) {
  namespace p = kovo_sim::body::player;
  p::Shooting shot;
  shot.script = 7;
  shot.fade = true;
  p::Stealing steal;
  steal.swipe = kovo_sim::body::swipe::Swipe{};
  const std::vector<std::pair<p::Action, std::string>> cases{
      {p::Action{}, "None"},
      {shot, "Shooting script 7 fade true"},
      {p::Layup{.row = 3}, "Layup row 3"},
      {p::PumpFake{.script = 12}, "PumpFake script 12"},
      {p::Passing{.row = 255}, "Passing row 255"},
      {steal, "Stealing"},
      {p::Dive{1, 4}, "Dive"},
      {p::Trick{}, "Trick"},
  };
  for (const auto& [action, text] : cases) EXPECT_EQ(action_text(action), text);
}

TEST(EventsLog, FileIsCreatedReadableByAllBeforeTheUmaskAndEmptied) {
  const kovo_testkit::TempDir dir;
  const auto path = dir.path() / "e.txt";
  std::ofstream(path) << "old contents";
  // With the mask at 0 the file gets the very mode that create asks for; a usual mask of 022 would
  // turn 0666 into 0644. The mask belongs to the whole process, so it is put back before the first
  // assert can leave the test.
  const mode_t old = ::umask(0);
  auto log = EventLog::create(path);
  // The mode is checked on a new file because opening an existing one does not change its
  // permissions. The existing file shows the other half: its old contents are gone.
  auto fresh = EventLog::create(dir.path() / "fresh.txt");
  ::umask(old);
  ASSERT_TRUE(log && fresh);
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "fresh.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
  EXPECT_EQ(read_file(path), "");
  // Missing parent folders are not created. The system's error text comes back to the caller.
  auto missing = EventLog::create(dir.path() / "no" / "such" / "dir.txt");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("No such file"), std::string::npos) << missing.error().message();
}

TEST(EventsLog, AudioLinesAreFlushedAtOnceAndTheirErrorsReturned) {
  const kovo_testkit::TempDir dir;
  auto log = EventLog::create(dir.path() / "a.txt");
  ASSERT_TRUE(log);
  // The world is still at tick 0 here. The line is numbered 0, so the subtraction stops there and
  // does not wrap round; tick 41 gives 40.
  Sim sim = toss_sim();
  EXPECT_FALSE(log->audio(sim, "a line"));
  sim.world.tick = 41;
  EXPECT_FALSE(log->audio(sim, "commentary over clock 3"));
  // Read while the log is still open, so both lines must have been flushed by audio() itself. The
  // false results above mean an empty error code, which is success.
  EXPECT_EQ(read_file(dir.path() / "a.txt"), "0\ta line\n40\tcommentary over clock 3\n");

  // /dev/full opens like a file, but every write to it fails with "no space left on device". That
  // makes the flush inside audio() fail without filling a real disk. Where the device is missing,
  // the checks above have already run.
  auto full = EventLog::create("/dev/full");
  if (!full) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(full->audio(sim, "lost"), std::errc::no_space_on_device);
  // Unlike audio(), the tick log has no way to report a failed write; the call just has to return.
  log_tick(*full, sim.world);  // ignored
}

TEST(EventsLog, RecordsWaitInTheBufferUntilItFills) {
  const kovo_testkit::TempDir dir;
  auto log = EventLog::create(dir.path() / "b.txt");
  ASSERT_TRUE(log);
  const std::string record(99, 'x');  // "0\t" + 99 + "\n": 102 bytes a line
  // 80 lines of 102 bytes are 8160 bytes, which still fit in the buffer, so the file stays empty.
  for (int i = 0; i < 80; ++i) (void)log->line(0, record);
  EXPECT_EQ(read_file(dir.path() / "b.txt"), "");
  // The 81st line takes the total to 8262 bytes. The file then holds exactly one buffer's worth,
  // wherever that falls within a line, and the remainder waits for flush().
  for (int i = 0; i < 1; ++i) (void)log->line(0, record);
  EXPECT_EQ(read_file(dir.path() / "b.txt").size(), LogWriter::kBuffer);
  EXPECT_FALSE(log->writer.flush());
  EXPECT_EQ(read_file(dir.path() / "b.txt").size(), 81u * 102u);
}

// --- Play-by-play and the box score -----------------------------------------------------------------

struct LineCase {
  Event event;
  // No value means that the event gives no line, so the line shown before it stays.
  std::optional<std::string> line;
};

// In a Score the second number picks the scorer and the third is the points: player 1 with 3 gives
// "by Bo: 3". Plain dunks and jumpers share the "scores" wording. Among these passes only Zarozo
// and Glass give a line, and a Trick needs a beaten player. One index outside the names is enough
// to drop the line, even if the other is good.
TEST(PlayByPlay, EachEventsLine) {
  const std::vector<LineCase> cases{
      {ev::Score{0, 1, 3, Basket::brevanto(2, false, false)}, "LEVEL 2 BREVANTO by Bo: 3"},
      {ev::Score{1, 4, 2, Basket::brevanto(1, true, true)}, "LEVEL 1 BREVANTO by Ed: 2"},
      {ev::Score{0, 0, 1, Basket::dunk(true)}, "Ana with the monster jam!"},
      {ev::Score{0, 0, 1, Basket::dunk(false)}, "Ana scores 1"},
      {ev::Score{0, 2, 1, Basket::alley_oop(false)}, "ALLEY-OOP! Cy throws it down"},
      {ev::Score{1, 5, 2, Basket::jumper(true)}, "Flo scores 2"},
      {ev::Brevanto{3, 2}, "Di: LEVEL 2 BREVANTO!"},
      {ev::BrevantoReady{1}, "Owls: BREVANTO ready"},
      {ev::ShotClockViolation{0}, "Shot clock: Hawks lose it"},
      {ev::Cancel{1}, "Owls cancel the pocketed brevanto"},
      {ev::Pocket{0}, "Hawks pocket a brevanto"},
      {ev::GameOver{1}, "Owls win!"},
      {ev::Block{3, 0}, "Di blocks Ana"},
      {ev::Goaltend{4, 1}, "Ed rejects Bo at the rim!"},
      {ev::Counter{2, 5}, "Cy counters Flo"},
      {ev::Pick{1, 4}, "Bo picks off Ed"},
      {ev::Steal{5, 0, true}, "Flo steals it"},
      {ev::Fumble{2}, "Cy loses it"},
      {ev::Dive{0}, "Ana dives for it"},
      {ev::Combo{0, 4500, 3, {}, 0, 0}, "COMBO x3: 4500 trick points"},
      {ev::Pass{1, 2, PassStyle::Zarozo}, "Bo: OFF THE ZAROZO!"},
      {ev::Pass{1, 2, PassStyle::Glass}, "Bo: BACK 2 PAPA!"},
      {ev::Pass{1, 2, PassStyle::Kick}, std::nullopt},
      {ev::Trick{4, 2, 30, std::size_t{1}, 750}, "FAKEOUT! Ed breaks Bo"},
      {ev::Trick{4, 2, 30, std::nullopt, 750}, std::nullopt},
      {ev::Rebound{3}, std::nullopt},
      {ev::RimOut{}, std::nullopt},
      // Indexes outside the names give no line.
      {ev::Block{3, 6}, std::nullopt},
      {ev::Steal{9, 0, false}, std::nullopt},
      {ev::GameOver{2}, std::nullopt},
      {ev::Trick{4, 2, 30, std::size_t{7}, 750}, std::nullopt},
  };
  for (const LineCase& c : cases)
    EXPECT_EQ(play_by_play(c.event, six_names(), two_teams()), c.line) << to_string(c.event);
}

TEST(NoteEvents, MirrorsTheBoxScoreCountsPassesAndFakeoutsAndKeepsTheLastLine) {
  Sim sim = toss_sim();
  Stats stats = Stats::make(6);
  auto& rows = sim.world.stats.rows;
  // Rows are indexed by player, then by counter: 0 feeds the points, 4 the rebounds, 8 the
  // two-pointers and 13 the level 2 column. The columns are unsigned, so a negative counter has to
  // be raised to 0 before it is stored.
  rows[2][0] = -5;  // a negative counter shows as 0
  rows[1][4] = 7;
  rows[3][3] = 9;  // assists are not mirrored
  rows[4][13] = 2;
  rows[5][8] = 4;
  // Left over from before. It ends as 0, which shows that mirroring overwrites a column and does
  // not add to it.
  stats.points[2] = 12;
  const std::vector<Event> events{Event{ev::Pass{1, 2, PassStyle::Kick}},
                                  Event{ev::Pass{1, 2, PassStyle::Zarozo}},
                                  Event{ev::Pass{3, 4, PassStyle::Glass}},
                                  Event{ev::Pass{0, 1, PassStyle::GiveAndGo}},
                                  Event{ev::Trick{4, 2, 30, std::size_t{1}, 750}},
                                  Event{ev::Trick{5, 2, 30, std::nullopt, 750}},
                                  Event{ev::Pass{9, 1, PassStyle::Glass}},  // outside every column: skipped
                                  Event{ev::Rebound{1}}};
  note_events(sim, stats, events, six_names(), two_teams());
  EXPECT_EQ(stats.points, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(stats.rebounds, (std::vector<std::uint32_t>{0, 7, 0, 0, 0, 0}));
  EXPECT_EQ(stats.level2, (std::vector<std::uint32_t>{0, 0, 0, 0, 2, 0}));
  EXPECT_EQ(stats.two_pointers, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 4}));
  // Player 1 counts two, the Kick and the Zarozo, and player 3 one for the Glass. Player 0's
  // give-and-go is not a special pass.
  EXPECT_EQ(stats.special_passes, (std::vector<std::uint32_t>{0, 2, 0, 1, 0, 0}));
  EXPECT_EQ(stats.fakeouts, (std::vector<std::uint32_t>{0, 0, 0, 0, 1, 0}));
  // Each player keeps the style of his latest pass: player 1's Zarozo (3) replaces his Kick. The
  // give-and-go is kept here too, as 1, though it was not counted above.
  EXPECT_EQ(sim.pass_styles, (std::vector<std::uint8_t>{1, 3, 0, 4, 0, 0}));
  // The trick without a victim, the pass by player 9 and the rebound come later but give no line,
  // so they do not replace this one.
  EXPECT_EQ(sim.play_line, "FAKEOUT! Ed breaks Bo");

  // Columns shorter than the world's rows take what they hold.
  Stats short_stats = Stats::make(2);
  // An empty event list still mirrors the box score, cut to two columns, and leaves the last line
  // alone.
  note_events(sim, short_stats, {}, six_names(), two_teams());
  EXPECT_EQ(short_stats.rebounds, (std::vector<std::uint32_t>{0, 7}));
  EXPECT_EQ(sim.play_line, "FAKEOUT! Ed breaks Bo");
}

// --- The lesson referee ------------------------------------------------------------------------------

TEST(LessonPrompt, RowsIconsAndTheTwoSpecialLessons) {
  school_prompt::Prompt prompt;
  show_prompt(prompt, 9);
  EXPECT_EQ(prompt, (school_prompt::Prompt{2, std::nullopt, 1, 0x5A82, 0x5A6E, true, true, 255}));
  // Changed between two shows to see what a show touches: the fade of 17 survives, while shown
  // becomes true again.
  prompt.fade = 17;
  prompt.shown = false;
  show_prompt(prompt, 22);  // later shows keep the first goal line
  EXPECT_EQ(prompt, (school_prompt::Prompt{17, std::nullopt, 2, 0x5A82, 0x5A9E, true, true, 255}));
  // Lesson 16 has no button and 17 has two. All shows use the same prompt, so the empty second
  // button after lesson 24 proves that 17's is cleared and not left behind.
  show_prompt(prompt, 16);
  EXPECT_EQ(prompt.button, std::nullopt);
  EXPECT_EQ(prompt.second_button, std::nullopt);
  EXPECT_EQ(prompt.hint_line, 0x5A73);
  show_prompt(prompt, 17);
  EXPECT_EQ(prompt.button, 14u);
  EXPECT_EQ(prompt.second_button, 3u);
  EXPECT_EQ(prompt.hint_line, 0x5A6E);
  show_prompt(prompt, 24);
  EXPECT_EQ(prompt.button, 18u);
  EXPECT_EQ(prompt.second_button, std::nullopt);
  const school_prompt::Prompt before = prompt;
  // Lessons run from 0 to 25. Number 26 must leave every field as it was.
  show_prompt(prompt, 26);  // past the rows: ignored
  EXPECT_EQ(prompt, before);
}

struct LessonFixture : testing::Test {
  Sim sim = toss_sim();
  story::Save save;
  LessonPassed passed;
  setup::MatchSetup setup;
  school_menu::LessonMenu menu;
  school_prompt::Prompt prompt;
  school_prompt::Page page;
  LessonFixture() {
    setup.seats = {controls::Person{controls::Device::keyboard(), 1}};
    setup.user_names = {std::nullopt};
    sim.world.lesson = kovo_sim::Lesson{true, 25, 0};
    // Starts visible, so that a test can see settle_lesson take it down.
    prompt.shown = true;
  }
  void all_but_last_passed() {
    save.story.school_user_selected = true;
    // One bit for each of the 26 lessons: the first part sets bits 0 to 25, and the mask clears
    // 25, leaving only the last lesson open.
    save.story.school_completed = ((1u << 26) - 1) & ~(1u << 25);
  }
};

TEST_F(LessonFixture, TheLastLessonPassedFirstEndsTheLessonsEvenWithTheMenu) {
  all_but_last_passed();
  // This pass fills the last open bit while no payout has been made, so the lessons end: the
  // world's lesson is reset and the menu stays closed although one was given.
  settle_lesson(sim, 25, true, save, passed, setup, &menu, &prompt);
  EXPECT_EQ(sim.world.lesson, kovo_sim::Lesson{});
  EXPECT_FALSE(menu.open);
  EXPECT_FALSE(prompt.shown);
  // Has to stop the test on failure, since std::get throws when the variant holds another outcome.
  ASSERT_TRUE(std::holds_alternative<LessonPassed::Passed>(passed.outcome));
  EXPECT_EQ(std::get<LessonPassed::Passed>(passed.outcome).lesson, 25u);
  EXPECT_EQ(save.story.school_completed, (1u << 26) - 1);
}

TEST_F(LessonFixture, WithTheRewardPaidOrALessonFailedTheMenuReopensOnTheLesson) {
  all_but_last_passed();
  // The only difference from the test before: with the payout already made, the same pass goes
  // back to the menu and keeps the lesson mode on.
  save.story.school.payouts = 1;
  settle_lesson(sim, 25, true, save, passed, setup, &menu, &prompt);
  EXPECT_TRUE(sim.world.lesson.on);
  EXPECT_TRUE(menu.open);
  EXPECT_EQ(menu.list, 2u);
  // Lesson 25 is row 12 of list 2 and lesson 16, in the next test, is row 3, so that list begins
  // at lesson 13. In both cases the scroll is two less than the row. The mark is 2 after a pass
  // and 0 after a failure.
  EXPECT_EQ(menu.row, 12u);
  EXPECT_EQ(menu.scroll, 10u);
  EXPECT_EQ(menu.mark, 2);
}

TEST_F(LessonFixture, AFailedLessonIsRecordedAndReopensTheMenuOnIt) {
  settle_lesson(sim, 16, false, save, passed, setup, &menu, &prompt);
  ASSERT_TRUE(std::holds_alternative<LessonPassed::Failed>(passed.outcome));
  EXPECT_EQ(std::get<LessonPassed::Failed>(passed.outcome).lesson, 16u);
  EXPECT_EQ(save.story.school.lessons[16], 4);
  EXPECT_TRUE(sim.world.lesson.on);
  EXPECT_TRUE(menu.open);
  EXPECT_EQ(menu.list, 2u);
  EXPECT_EQ(menu.row, 3u);
  EXPECT_EQ(menu.scroll, 1u);
  EXPECT_EQ(menu.mark, 0);
  EXPECT_FALSE(prompt.shown);
}

TEST_F(LessonFixture, WithoutTheMenuAnyDecisionEndsTheLessonAndAnUnboundSetUpRecordsNothing) {
  // With a computer-only set-up there is no user to credit: the pass is still reported in the
  // outcome, but no bit is set in the save.
  setup.computer_only = true;
  // Menu and prompt may be null. With no menu to return to, the lesson mode ends even though other
  // lessons are still open.
  settle_lesson(sim, 3, true, save, passed, setup, nullptr, nullptr);
  EXPECT_EQ(sim.world.lesson, kovo_sim::Lesson{});
  EXPECT_EQ(save.story.school_completed, 0u);
  EXPECT_TRUE(std::holds_alternative<LessonPassed::Passed>(passed.outcome));
}

TEST_F(LessonFixture, PageRequestsMarkThePageSeenShowItAndResetShotClockAndMeter) {
  // A post has a tag and two numbers. ShowPage reads the first as the page; ShowPrompt reads the
  // second as the lesson, and EmptyMeter reads it as the meter's index. Page 27 lands in group 1
  // at position 3, so pages[1] gets 1 << 3 = 8, and the shown page carries the same 1 and 3.
  apply_lesson_post(kovo_sim::career::school::Post{kovo_sim::career::school::Post::Tag::ShowPage, 27, 0}, sim,
                    save.story, &prompt, &page);
  EXPECT_EQ(save.story.school.pages[1], 8);
  EXPECT_EQ(kovo_sim::career::story::pages_seen(save.story.school), 2);
  EXPECT_EQ(page, (school_prompt::Page{0, 1, 3, true, 27}));
  apply_lesson_post({kovo_sim::career::school::Post::Tag::HidePrompt, 0, 0}, sim, save.story, &prompt, &page);
  EXPECT_FALSE(prompt.shown);
  apply_lesson_post({kovo_sim::career::school::Post::Tag::ShowPrompt, 0, 5}, sim, save.story, &prompt, &page);
  EXPECT_TRUE(prompt.shown);
  EXPECT_EQ(prompt.goal_line, 0x5A7D);

  sim.world.rules.shot_clock_on = 1;
  // The reset takes its value from the rules, so 3.5 goes back to 24 and not to a fixed number.
  sim.world.rules.shot_clock_seconds = 24.0f;
  sim.world.shot_clock = 3.5f;
  apply_lesson_post({kovo_sim::career::school::Post::Tag::ResetShotClock, 0, 0}, sim, save.story, &prompt,
                    &page);
  EXPECT_EQ(sim.world.shot_clock, 24.0f);

  // Copied before the meter is filled, as a world to compare with. The check that follows proves
  // the meter really rose; without it an EmptyMeter that did nothing could pass.
  kovo_sim::World emptied = sim.world;
  sim.world.set_meter(1, 30000.0f);
  EXPECT_GT(kovo_sim::LessonView(sim.world).meter(1), kovo_sim::LessonView(emptied).meter(1));
  apply_lesson_post({kovo_sim::career::school::Post::Tag::EmptyMeter, 0, 1}, sim, save.story, &prompt, &page);
  // The copy is filled and emptied through set_meter, so both worlds have been through the same
  // changes when their meters are compared.
  emptied.set_meter(1, 30000.0f);
  emptied.set_meter(1, 0.0f);
  EXPECT_EQ(kovo_sim::LessonView(sim.world).meter(1), kovo_sim::LessonView(emptied).meter(1));
}

}  // namespace
}  // namespace step_test
}  // namespace kovo_game::game

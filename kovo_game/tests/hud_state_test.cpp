/*
 * Exercises the HUD's state logic without a window: hand-made events, worlds and input signals go
 * in, and the resulting HudState is checked field by field. Most of the tests go through a fixture
 * whose world, inputs and state live on from one step to the next, so a later check often depends
 * on the steps before it. The pop-up timeline and the combo text are tested by calling their
 * functions directly. The world's tick number has to move on between steps, because the events of
 * a given tick are applied just once. Teams and screen sides are crossed: team 0 is side 1 and
 * team 1 is side 0.
 */
#include <string>
#include <vector>

#include "kovo_game/look/gm.hpp"
#include "kovo_game/match/hud/state.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace hud_state_test {
namespace {

namespace ev = kovo_sim::event;
using kovo_game::hud::HudState;
using kovo_game::hud::Popup;
using kovo_game::hud::StepInputs;
using kovo_sim::Event;
using kovo_sim::rules::kovo::Basket;

// Overlays line n reads "Ln"; line 47 has an escaped line break.
kovo_game::boards::Gm overlays_gm() {
  kovo_game::boards::Gm gm;
  std::vector<std::string> lines;
  for (int n = 0; n < 60; ++n) lines.push_back("L" + std::to_string(n));
  // The doubled backslash puts a backslash and an n in the text, not a line break; the opponents
  // panel test expects the HUD to turn them into a real one.
  lines[47] = "Your\\nrivals";
  gm.texts["overlays.txt"] = lines;
  return gm;
}

kovo_game::hud::Names names() {
  // The lists are, in order, tricks, dunks, lay-ups, passes and alley-oops. Pass styles are not
  // plain indices here: style 4 gives "glass", the first entry, and style 3 gives "behind".
  kovo_game::hud::Names n;
  n.names.lists[0] = {"spin", "flip", "roll"};
  n.names.lists[1] = {"tomahawk", "windmill"};
  n.names.lists[2] = {"scoop"};
  n.names.lists[3] = {"glass", "behind"};
  n.names.lists[4] = {"oop"};
  return n;
}

// Holds one match between steps. The inputs point at the fixture's own texts and names, so a test
// can edit those lists in place and the next step sees the change. Signals set in the inputs stay
// set until the test clears them.
class HudStep : public testing::Test {
 protected:
  void SetUp() override {
    in.gm = &gm;
    in.names = &name_lists;
    in.seat_sides = {0};
    world.restart = 0;
    world.tick = 1;
  }
  // One step with `events` as the tick's events, on a fresh world tick.
  void tick(std::vector<Event> events = {}) {
    // Without a new tick number the step would take the events as already applied and ignore them.
    ++world.tick;
    in.events = events;
    kovo_game::hud::step(state, world, in);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) tick();
  }
  // Takes a screen side, not a team: a basket by team 0 is looked up with side 1.
  const Popup& slot(std::size_t side, std::size_t i) const { return state.popups[side][i]; }

  kovo_game::boards::Gm gm = overlays_gm();
  kovo_game::hud::Names name_lists = names();
  kovo_sim::World world = kovo_game_test::six_player_world();
  StepInputs in;
  HudState state;
};

TEST(HudPopups, EnterRestAndLeaveOnTheTimeline) {
  HudState s;
  kovo_game::hud::place_popup(s, 0, "x", 250, kovo_game::hud::kOrange);
  // Placed for team 0, so found on side 1. The reference stays good because the steps below change
  // the pop-up in place.
  const Popup& p = s.popups[1][0];
  ASSERT_EQ(p.name_ticks, 90);
  EXPECT_EQ(p.points, "250");
  EXPECT_TRUE(p.front);
  struct Row {
    int after;
    int name;
    int points;
  };
  // 15 steps entering, the points line up for 60 from 75 on, 15 name steps left after it.
  const Row rows[] = {{1, 89, 0},  {15, 75, 0}, {16, 74, 60}, {17, 73, 59},
                      {75, 15, 1}, {76, 14, 0}, {90, 0, 0},   {95, 0, 0}};
  int done = 0;
  // The step count carries on from row to row, so the rows must be in rising order of `after`. For
  // example, the row for 75 runs 58 more steps after the row for 17.
  for (const Row& r : rows) {
    for (; done < r.after; ++done) s.step_popups();
    EXPECT_EQ(p.name_ticks, r.name) << "after " << r.after;
    EXPECT_EQ(p.points_ticks, r.points) << "after " << r.after;
  }
}

TEST(HudPopups, AllButTheNewestAreHurried) {
  struct Case {
    std::int32_t older_name, older_points;
    std::int32_t want_name, want_points;  // after hurrying and one step
  };
  const Case cases[] = {
      {80, 0, 74, 60},   // still entering: hurried to 75, which then starts the points line
      {40, 35, 14, 14},  // resting: at most 15 left on both lines
      {10, 5, 9, 4},     // already leaving: untouched but for its step
      {60, 50, 14, 44},  // points line from 46 up: 45
  };
  for (const Case& c : cases) {
    HudState s;
    // The older pop-up is on the other side from the newest, which shows that hurrying works
    // across both sides. For 40 and 35 both lines are cut to 15 and the step then takes them to
    // 14.
    s.popups[0][0] = {"a", "1", {}, c.older_name, c.older_points, false};
    s.popups[1][0] = {"b", "2", {}, 90, 0, true};
    s.step_popups();
    EXPECT_EQ(s.popups[0][0].name_ticks, c.want_name) << c.older_name;
    EXPECT_EQ(s.popups[0][0].points_ticks, c.want_points) << c.older_name;
    EXPECT_EQ(s.popups[1][0].name_ticks, 89) << "the newest is never hurried";
  }
}

TEST(HudPopups, AThirdOnOneSideOverwritesSlotOne) {
  HudState s;
  kovo_game::hud::place_popup(s, 1, "first", 1, {});
  kovo_game::hud::place_popup(s, 1, "second", 2, {});
  // Any count above zero keeps the slot taken. The third pop-up replaces the second, even though
  // the first has the least time left.
  s.popups[0][0].name_ticks = 10;  // slot 0 older still busy
  kovo_game::hud::place_popup(s, 1, "third", 3, {});
  EXPECT_EQ(s.popups[0][0].text, "first");
  EXPECT_FALSE(s.popups[0][0].front);
  EXPECT_EQ(s.popups[0][1].text, "third");
  EXPECT_TRUE(s.popups[0][1].front);
}

TEST_F(HudStep, EventsGivePopupsOnTheScoringSide) {
  struct Case {
    Event event;
    std::size_t side;
    std::string text;
    std::string points;
  };
  // Players 0 to 2 belong to team 0 and 3 to 5 to team 1, so a block by player 4 lands on side 0.
  // A pump fake is credited to the opponents, which puts player 0's on side 0 as well.
  const std::vector<Case> cases = {
      {ev::Score{0, 1, 2, Basket::jumper(true)}, 1, "L19", "750"},
      {ev::Score{1, 4, 2, Basket::jumper(false)}, 0, "L20", "250"},
      {ev::Score{0, 1, 2, Basket::dunk(true)}, 1, "tomahawk", "5000"},
      {ev::Score{0, 1, 2, Basket::layup()}, 1, "scoop", "1000"},
      {ev::Score{1, 3, 2, Basket::alley_oop(false)}, 0, "oop", "3000"},
      // Line 3 followed by the level digit.
      {ev::Score{1, 3, 3, Basket::brevanto(0, false, false)}, 0, "L31", "25000"},
      {ev::Score{0, 0, 3, Basket::brevanto(2, true, true)}, 1, "L32", "50000"},
      {ev::Score{0, 0, 3, Basket{6, 0, 1}}, 1, "L31", "25000"},
      {ev::Block{4, 0}, 0, "L30", "2500"},
      {ev::Goaltend{1, 4}, 1, "L30", "2500"},
      {ev::Steal{2, 4, false}, 1, "L31", "1000"},
      {ev::Rebound{5}, 0, "L32", "500"},
      {ev::PumpFake{0}, 0, "L27", "500"},   // for the other team
      {ev::PumpFake{99}, 0, "L27", "500"},  // not a player: team 1
      {ev::Pass{4, 5, kovo_sim::ball::passing::PassStyle{4}}, 0, "glass", "3000"},
      {ev::Pass{1, 2, kovo_sim::ball::passing::PassStyle{3}}, 1, "behind", "3000"},
      {ev::Cancel{1}, 0, "L38", "5000"},
      {ev::Pocket{0}, 1, "L37", "0"},
  };
  for (const Case& c : cases) {
    // A fresh state empties the slots, so the case's pop-up is sure to land in slot 0.
    state = HudState{};
    tick({c.event});
    const Popup& p = slot(c.side, 0);
    // A pop-up starts at 90 and is already counted down once in the step that places it.
    EXPECT_EQ(p.name_ticks, 89) << kovo_sim::to_string(c.event);
    EXPECT_EQ(p.text, c.text) << kovo_sim::to_string(c.event);
    EXPECT_EQ(p.points, c.points) << kovo_sim::to_string(c.event);
  }
}

// A dunk's or a lay-up's pop-up takes its name from the move row of the player's action: the
// row's style is its place in the executable's dunk or lay-up names (row 0 "dunk_32" style 29,
// row 20 "dunk_24" style 17, row 101 "layup_3_bboard" style 5). A row past the table keeps the
// name the player had.
TEST_F(HudStep, DunksAndLayupsAreNamedByTheirMoveRowsStyle) {
  // The short lists are replaced so that a style as high as 29 has an entry, and the entry's
  // number shows which style was used.
  name_lists.names.lists[1].clear();
  name_lists.names.lists[2].clear();
  for (int i = 0; i < 60; ++i) name_lists.names.lists[1].push_back("dunk " + std::to_string(i));
  for (int i = 0; i < 28; ++i) name_lists.names.lists[2].push_back("layup " + std::to_string(i));
  namespace player = kovo_sim::body::player;
  struct Case {
    std::uint8_t row;
    bool layup;
    std::string text;
  };
  // The order matters: row 200 is past the table and expects style 17 from row 20 just before it,
  // and row 250 likewise keeps style 5 from row 101.
  const std::vector<Case> cases = {
      {0, false, "dunk 29"},  {20, false, "dunk 17"}, {200, false, "dunk 17"},
      {101, true, "layup 5"}, {250, true, "layup 5"},
  };
  for (const Case& c : cases) {
    if (c.layup) {
      player::Layup l;
      l.row = c.row;
      world.players[1].action = l;
    } else {
      player::Dunking d;
      d.row = c.row;
      world.players[1].action = d;
    }
    // Only the pop-ups are cleared, so that the new one takes slot 0 while the rest of the state
    // carries over between cases.
    state.popups = {};
    tick({ev::Score{0, 1, 2, c.layup ? Basket::layup() : Basket::dunk(false)}});
    EXPECT_EQ(slot(1, 0).text, c.text) << int{c.row};
  }
}

TEST_F(HudStep, TrickThenSlamNameTheTrick) {
  tick({ev::Trick{4, 0, 2, std::nullopt, 1234}});
  EXPECT_EQ(slot(0, 0).text, "*roll*");
  EXPECT_EQ(slot(0, 0).points, "1234");
  // Indexed by team, not side: player 4 is on team 1. The slam event carries no points, so the
  // 1234 it shows below comes from the trick before it.
  EXPECT_EQ(state.trick_points[1], 1234u);
  state.popups = {};
  tick({ev::Slam{4}});
  EXPECT_EQ(slot(0, 0).text, "roll");
  EXPECT_EQ(slot(0, 0).points, "1234");
  // Without the names there are no trick, slam or pass pop-ups.
  in.names = nullptr;
  state.popups = {};
  tick({ev::Slam{4}, ev::Pass{4, 5, kovo_sim::ball::passing::PassStyle{4}}});
  EXPECT_EQ(slot(0, 0).name_ticks, 0);
}

TEST_F(HudStep, ADunkWithTheComboShowsOnlyTheComboAndStillSnapsTheScores) {
  world.goal_scores = {7, 3};
  // The combo's 400 and 50 add up to the 450 shown. The dunk in the same tick gets no pop-up of
  // its own, hence the empty slot 1, but it still brings the read-outs up to date.
  tick({ev::Combo{0, 100, 2, {-1, -1, -1, 0, 1, 2}, 400, 50}, ev::Score{0, 1, 2, Basket::dunk(false)}});
  EXPECT_EQ(slot(1, 0).text, "L15");
  EXPECT_EQ(slot(1, 0).points, "450");
  EXPECT_EQ(slot(1, 1).name_ticks, 0);
  EXPECT_EQ(state.scores[1].shown, 7u);
  EXPECT_EQ(state.scores[0].shown, 3u);
  EXPECT_EQ(state.combo_line, "L16 + L17 + L18 L15");
}

TEST_F(HudStep, ASpecialBasketPulsesTheReadOutBeforeShowingIt) {
  world.goal_scores = {0, 0};
  // A first step with no basket settles the read-outs at 0, so the later change comes from the
  // basket alone.
  tick();
  world.goal_scores = {3, 0};
  tick({ev::Score{0, 1, 3, Basket::brevanto(0, false, false)}});
  EXPECT_EQ(state.scores[1].shown, 0u);
  EXPECT_FLOAT_EQ(state.scores[1].scale, 0.35f);
  // The basket's own step is the first of the 120, and these are the other 119; the step after
  // them shows the 3.
  steps(119);
  EXPECT_EQ(state.scores[1].shown, 0u) << "still pulsing after 120 uncovered steps";
  tick();
  EXPECT_EQ(state.scores[1].shown, 3u);
  EXPECT_FLOAT_EQ(state.scores[1].scale, 0.75f);
  // An ordinary basket shows at once.
  world.goal_scores = {5, 0};
  tick({ev::Score{0, 1, 2, Basket::jumper(false)}});
  EXPECT_EQ(state.scores[1].shown, 5u);
}

TEST_F(HudStep, ShotClockNumbersAndTheCountdownWarning) {
  world.rules.shot_clock_on = 1;
  struct Case {
    float left;
    std::uint32_t shown;
    bool warning;
  };
  // Counting down from 24: the number flashes only from 8 down.
  const Case cases[] = {{24.0f, 25, false}, {23.5f, 24, false}, {9.2f, 10, false}, {7.9f, 8, true},
                        {7.5f, 8, true},    {0.0f, 1, true},    {5.0f, 6, false}};
  // The cases share one state and their order counts. The number is the whole seconds left plus
  // one, so 23.5 gives 24 and 0.0 gives 1. The last case goes up from 0.0 to 5.0, which is not
  // counting down, so there is no warning although 6 is below 8.
  for (const Case& c : cases) {
    world.shot_clock = c.left;
    tick();
    EXPECT_EQ(state.clock_shown, c.shown) << c.left;
    EXPECT_EQ(state.clock_warning, c.warning) << c.left;
  }
  // A clock that is not a number must still give a usable figure, the same 1 as an expired clock.
  world.shot_clock = std::numeric_limits<float>::quiet_NaN();
  tick();
  EXPECT_EQ(state.clock_shown, 1u);
  world.restart = 1;
  tick();
  EXPECT_FALSE(state.clock_last.has_value());
  EXPECT_FALSE(state.clock_warning);
}

TEST(HudCombo, LinesOfEveryLength) {
  const kovo_game::boards::Gm gm = overlays_gm();
  struct Case {
    std::array<std::int8_t, 6> steps;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {{-1, -1, -1, 0, 1, 2}, "L16 + L17 + L18 L15"},
      {{-1, 7, 9, 10, 11, 12}, "L3 + L51 + L24 + \nL25 + L26 L15"},
      {{0, 1, 2, 3, 4, 5}, "L16 + L17 + L18 + L19 + \nL20 + L21 L12 L15"},
      {{-1, -1, -1, -1, 3, 19}, "L19 + L30 L14 L15"},
      {{-1, -1, -1, 0, 1, 22}, std::nullopt},
      {{-1, -1, 0, -1, 1, 2}, std::nullopt},
      {{-1, -1, -1, -1, -1, -1}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(kovo_game::hud::combo_line(c.steps, &gm), c.line);
}

TEST_F(HudStep, AnAbandonedComboLineStillGivesThePopup) {
  // Step 22 has no text, so the line is dropped but the pop-up stays. The negative second amount
  // is not subtracted: 10 and -5 show as 10.
  tick({ev::Combo{1, 0, 0, {-1, -1, -1, 0, 1, 22}, 10, -5}});
  EXPECT_EQ(slot(0, 0).text, "L15");
  EXPECT_EQ(slot(0, 0).points, "10");
  EXPECT_FALSE(state.combo_line);
}

TEST_F(HudStep, GaugePulseSizesAndTheDrainAfterACancel) {
  tick({ev::Pocket{1}});
  const auto& g = state.meters[0];
  ASSERT_EQ(g.pulse, 69);
  EXPECT_FLOAT_EQ(g.size[0], 113.0f * 1.01f);
  steps(19);  // pulse 50: the size has grown for 20 steps
  EXPECT_EQ(g.pulse, 50);
  float grown = 113.0f;
  // Multiplying step by step repeats the gauge's own float rounding.
  for (int i = 0; i < 20; ++i) grown *= 1.01f;
  EXPECT_FLOAT_EQ(g.size[0], grown);
  // One step more than the 50 left, as the pulse ends at -1 and not at 0; only then does the gauge
  // return to its resting 113 by 17.
  steps(51);
  EXPECT_EQ(g.pulse, -1);
  EXPECT_FLOAT_EQ(g.size[0], 113.0f);
  EXPECT_FLOAT_EQ(g.size[1], 17.0f);

  // A cancel drains the other side's gauge: bar first, then the ghost, 2 a step.
  state = HudState{};
  world.teams[1].meter = 25000;  // a target of 83.5 pixels
  // A short bar set by hand empties in five steps of 2, the first of them in the cancel's own
  // step.
  state.meters[0].shown = 10.0f;
  tick({ev::Cancel{0}});
  EXPECT_TRUE(state.meters[0].draining);
  EXPECT_FLOAT_EQ(state.meters[0].shown, 8.0f);
  steps(4);
  EXPECT_FLOAT_EQ(state.meters[0].shown, 0.0f);
  EXPECT_FLOAT_EQ(state.meters[0].ghost, 167.0f);
  steps(41);  // 167 -> 85 while the ghost stays more than 2 above the target
  EXPECT_FLOAT_EQ(state.meters[0].ghost, 85.0f);
  EXPECT_TRUE(state.meters[0].draining);
  // The ghost at 85 is just 1.5 above the 83.5 target, less than a full step, so the drain ends
  // and the bar takes the target.
  tick();
  EXPECT_FALSE(state.meters[0].draining);
  EXPECT_FLOAT_EQ(state.meters[0].shown, 83.5f);
}

TEST_F(HudStep, TheReplayBannerComesAndLeaves) {
  kovo_game::hud::TapeSignals tape;
  tape.started = true;
  in.tape = tape;
  tick();
  EXPECT_TRUE(state.covered);
  EXPECT_EQ(state.banner.kind, 1);
  EXPECT_EQ(state.banner.frame, 1u);
  // The start signal is cleared by hand, since the inputs persist between ticks; the banner then
  // runs on by itself, one frame a step.
  in.tape = kovo_game::hud::TapeSignals{};
  steps(5);
  EXPECT_EQ(state.banner.frame, 6u);
  in.tape->ended = true;
  tick();
  EXPECT_FALSE(state.covered);
  EXPECT_EQ(state.banner.kind, 2);
  in.tape->ended = false;
  // The step that saw the end was the first of the 12, so ten more leave the banner in its last
  // step.
  steps(10);
  EXPECT_EQ(state.banner.kind, 2);
  tick();
  EXPECT_EQ(state.banner.kind, 0) << "gone after 12 steps";
  // States 5 and 7 leave the HUD alone.
  in.tape = kovo_game::hud::TapeSignals{7, true, false, false};
  tick();
  EXPECT_EQ(state.banner.kind, 0);
}

TEST_F(HudStep, ReplayedEventsAreNeverAppliedAndATickIsAppliedOnce) {
  in.replayed = true;
  tick({ev::Steal{0, 3, false}});
  EXPECT_EQ(slot(1, 0).name_ticks, 0);
  in.replayed = false;
  std::vector<Event> events = {ev::Steal{0, 3, false}};
  in.events = events;
  ++world.tick;
  kovo_game::hud::step(state, world, in);
  kovo_game::hud::step(state, world, in);  // the same world tick again
  // Two steps ran, so the count is 88, but the empty second slot shows that the steal was applied
  // once.
  EXPECT_EQ(slot(1, 0).name_ticks, 88);
  EXPECT_EQ(slot(1, 1).name_ticks, 0);
}

TEST_F(HudStep, TheSpecialMoveCoversTheHudUntilItsTaskEnds) {
  world.brevanto_task = kovo_sim::BrevantoTask{0, 0, 1};
  tick({ev::Brevanto{4, 2}});
  EXPECT_TRUE(state.covered);
  EXPECT_EQ(state.banner.kind, 4);
  EXPECT_EQ(state.banner.variant, 1);
  EXPECT_TRUE(state.staged_seen);
  steps(20);
  EXPECT_TRUE(state.covered);
  // Removing the task is what uncovers the HUD and sends the banner away; the 20 steps before it
  // did not.
  world.brevanto_task.reset();
  tick();
  EXPECT_FALSE(state.covered);
  EXPECT_EQ(state.banner.kind, 2);
}

TEST_F(HudStep, TheOpponentsPanelAndASongQueuedBehindIt) {
  // The middle player has no name and is left out, so the panel has three lines: the heading and
  // two names.
  in.players[1] = {std::string("Ann Bee"), std::nullopt, std::string("Cy Dee")};
  in.intro = kovo_game::hud::IntroPart{5, 0};
  in.song.identity = "song1";
  in.song.title = "Title";
  in.song.first = "Artist";
  in.song.second = " skipped";
  world.tick = 0;
  // Called directly because the helper would move the world on from tick 0, where the opponents
  // panel opens.
  kovo_game::hud::step(state, world, in);
  EXPECT_TRUE(state.covered);
  EXPECT_EQ(state.place_card, 1u);
  ASSERT_TRUE(state.queued_lines) << "a song during the intro is queued";
  EXPECT_FALSE(state.panel);
  // The intro ends on tick 0: the opponents panel opens.
  in.intro.reset();
  kovo_game::hud::step(state, world, in);
  EXPECT_FALSE(state.covered);
  ASSERT_TRUE(state.panel);
  ASSERT_EQ(state.panel->lines.size(), 3u);
  EXPECT_EQ(state.panel->lines[0].first, "Your\nrivals");
  EXPECT_EQ(state.panel->lines[1].first, "Ann Bee");
  EXPECT_EQ(state.panel->lines[2].first, "Cy Dee");
  EXPECT_TRUE(state.panel->chains);
  EXPECT_FALSE(state.panel->right);
  // With the step that opened it, the panel has now been up for 180 steps. The next one swaps in
  // the queued song, also three lines long, so the text and not the size tells them apart.
  steps(179);
  EXPECT_EQ(state.panel->lines.size(), 3u);
  tick();
  ASSERT_EQ(state.panel->lines.size(), 3u);
  EXPECT_EQ(state.panel->lines[0].first, "Artist");
  EXPECT_EQ(state.panel->lines[1].first, "\"Title\"");
  EXPECT_EQ(state.panel->lines[2].first, "L50");
  EXPECT_FALSE(state.panel->chains);
  EXPECT_FALSE(state.queued_lines);
  // Then it leaves: 180 steps up, 11 leaving.
  steps(181);
  EXPECT_TRUE(state.panel->leaving);
  steps(11);
  EXPECT_FALSE(state.panel);
}

TEST_F(HudStep, NoPeopleMeansNoPanelsNoComboLineAndNoNotice) {
  in.no_people = true;
  in.song.identity = "song1";
  world.rules.goal = 0;
  world.rules.target = 21;
  // These scores, the song and the combo would each call for something on screen, so their absence
  // comes from the flag. Clearing it brings the notice up at the same scores.
  world.goal_scores = {20, 21};
  world.tick = 0;
  kovo_game::hud::step(state, world, in);
  tick({ev::Combo{0, 0, 0, {-1, -1, -1, 0, 1, 2}, 10, 0}});
  EXPECT_FALSE(state.panel);
  EXPECT_FALSE(state.queued_lines);
  EXPECT_FALSE(state.combo_line);
  EXPECT_FALSE(state.next_basket);
  in.no_people = false;
  tick();
  EXPECT_TRUE(state.next_basket);
  EXPECT_EQ(state.next_basket_alpha, 255);
  tick();
  // The notice starts opaque and loses 3 of its alpha in the next step.
  EXPECT_EQ(state.next_basket_alpha, 252);
  world.goal_scores = {19, 21};
  tick();
  EXPECT_FALSE(state.next_basket);
}

}  // namespace
}  // namespace hud_state_test

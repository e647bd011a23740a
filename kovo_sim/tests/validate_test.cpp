/*
 * Breaks a known-good world in one place at a time and compares the text that validate() gives
 * with the check expected to refuse it. Small builders make the action, staged, catch and pass-out
 * states that take more than one assignment, and each table row pairs an expected name with a
 * lambda that edits the world. The loop at the end builds a new baseline for each row, so rows
 * share no state and can be added or moved freely. Rows with an empty name are legal worlds, often
 * the last accepted value beside a refused one. Two further tests cover which of several faults is
 * reported and the refusal of a bad world read back from snapshot bytes.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace validate_test {
namespace {

using body::player::Player;

// Six players in two teams of three: i / 3 puts players 0 to 2 on team 0 and players 3 to 5 on
// team 1. The table leans on these sizes, using 6 as the first player index out of range, so
// changing the count here silently changes what many rows test.
World baseline() {
  std::vector<Player> ps;
  for (int i = 0; i < 6; ++i) {
    // The first coordinate runs from -2.5 to 2.5 in steps of 1, so no two players start on the
    // same spot.
    ps.emplace_back(static_cast<std::size_t>(i / 3), std::array<float, 2>{static_cast<float>(i) - 2.5f, 1.0f},
                    0.0f);
  }
  rules::Rules r;
  r.target = 21;
  // The generator gets a constant seed, so the starting world does not vary from row to row or run
  // to run through its seed.
  return World::from_generator(Hoop::native(), std::move(ps), r, rng::Rng(5));
}

// NaN makes every ordered comparison false, so a test such as x < lo || x > hi lets it through.
// That is why many fields have a NaN or infinity row beside their range row, often under a
// different name.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Infinity satisfies a one-sided test such as x > 0. A rim radius of 0 is expected as "positive
// rim radius", but an infinite one as "rim radius".
constexpr float kInf = std::numeric_limits<float>::infinity();

// A appears only in the return type, so callers must name the action kind while F is deduced. The
// callback edits a default-made A before it is converted to Action, so a row spells out just the
// members it breaks and the defaults of A have to be valid.
template <class A, class F>
body::player::Action act(F set) {
  A a;
  set(a);
  return a;
}

// A running staged sequence of `level`, shot by player 1 of team 0, in a match whose staged
// configuration holds no plans (as a world read back before install).
void run_staged(World& w, std::uint8_t level) {
  // The pointer has to be set even though the configuration is empty: the row that resets it after
  // calling this helper expects the same sequence to be refused as lacking its plan.
  w.staged_config = std::make_shared<brevanto::Config>();
  brevanto::Sequence s;
  // The shooter is also listed as the first actor. The sequence's team keeps its default, which is
  // what the shooter's own team is compared with in the "staged shooter team" row.
  s.shooter = 1;
  s.actors[0] = 1;
  s.level = level;
  w.staged.sequence = s;
}

// A complete trick set that the table accepts on player 4. Rows install it and then damage one
// member, so the refusal can be traced to that member.
std::array<body::player::TrickIdentity, 11> default_tricks() {
  const std::uint16_t scripts[] = {20, 17, 19, 22, 12, 16, 56, 57, 63, 66, 69};
  const std::uint8_t levels[] = {4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2};
  std::array<body::player::TrickIdentity, 11> t{};
  // Position, script and level are read from the same index, with no equipped row: entry 3 becomes
  // slot 3, script 22, level 3. The first member must equal the array index, since a set whose
  // entry 2 claims slot 3 is expected to fail on slot order.
  for (std::uint8_t k = 0; k < 11; ++k) t[k] = {k, scripts[k], levels[k], std::nullopt};
  return t;
}

// A steal that carries a swipe and leaves the counter flag at its default. For script 4 the table
// accepts tick 40 and refuses 41, so the pair marks the last tick allowed for that script.
body::player::Action stealing(std::uint8_t script, std::uint16_t tick) {
  body::player::Stealing s;
  // The swipe is an optional part and has to be created before its members are written through the
  // arrow.
  s.swipe = body::swipe::Swipe{};
  s.swipe->script = script;
  s.swipe->tick = tick;
  return s;
}

// A counter stance of script 0 facing `word`, with no swipe.
body::player::Action standing_counter(std::int32_t word) {
  body::player::Stealing s;
  // The flag and the stance go together: a steal with the flag set and no stance is expected to
  // fail as "counter stance". The facing word is legal up to 1023 and refused at 1024.
  s.counter = true;
  s.stance = body::counter::Stance{};
  s.stance->word = word;
  return s;
}

// A scoop whose run `set` changes: its program has 9 steps with or without the disc's tables.
body::player::Action scooping(const std::function<void(body::trick::Run&)>& set) {
  // The callback edits the run inside the default scoop. The step position may equal the step
  // count but not pass it, so with 9 steps pc 9 is accepted and pc 10 is refused.
  body::player::Scoop s;
  set(s.play.run);
  return s;
}

// Builds a latched trick without an equipped row. Slot 0 with script 20 and level 4 equals the
// first entry of default_tricks() and passes; the same script and level under slot 1 fail, because
// that entry holds script 17 and level 3. Slot 11 is past the eleven entries, while slot 255 is
// accepted with script 3, which is in none of them.
body::player::Action trick(std::uint8_t slot, std::uint16_t script, std::uint8_t level) {
  body::player::Trick t;
  t.id = {slot, script, level, std::nullopt};
  return t;
}

// Replaces any catch with a default one and returns a reference into the world, so a row can spoil
// one member in the same statement. The default must pass by itself, as the row that only sets the
// row number to 38 shows.
Catching& catching(World& w) {
  w.catching = Catching{};
  return *w.catching;
}

// A released pass-out of `kind` thrown by player 0; a head pass-out's defender is player 3.
Passout& passout(World& w, std::uint8_t kind) {
  w.passout = Passout{};
  w.passout->kind = kind;
  // Set because an unreleased pass-out of kind 2 is legal only in company with a matching pass
  // wind-up; rows that want that case clear the flag themselves.
  w.passout->released = true;
  // Player 3 is on team 1, opposite passer 0. Kind 2 needs such a target: leaving it empty, naming
  // player 6 or naming teammate 1 are all refused. Kind 1 is the reverse, and a target there is
  // refused as "board passout defender".
  if (kind == 2) w.passout->target = 3;
  return *w.passout;
}

// A stumble with a reaction that `set` changes.
body::player::Action reacting(const std::function<void(body::trick::Reacting&)>& set) {
  body::player::Stumbling s;
  // The reaction is created before the callback runs, because the callback receives a reference to
  // the dereferenced optional.
  s.reaction = body::trick::Reacting{};
  set(*s.reaction);
  return s;
}

// The name must be a string literal and not null, since the loop reads its first character to tell
// a passing row from a failing one.
struct Case {
  const char* name;  // the check's name; empty: the world passes
  std::function<void(World&)> change;
};

// Folds success into an empty string, so one comparison covers both outcomes and a mismatch prints
// the name of the check that did fire. The error is read only when the result holds one.
std::string message(const World& w) {
  const auto r = w.validate();
  return r ? std::string() : r.error().to_string();
}

// The table depends on this. If the baseline had a fault of its own, rows could report that fault
// instead of the one they introduce.
TEST(WorldValidateTest, ABaselineWorldPasses) { EXPECT_EQ(message(baseline()), ""); }

// The expected text is a fixed prefix plus the row's name, so renaming a check in validate()
// breaks the rows that use it. Names repeat where one check can be tripped in several ways.
TEST(WorldValidateTest, EachFaultNamesItsCheck) {
  const std::vector<Case> cases{
      {"story weight",
       [](World& w) {
         w.story_weight = {1, kNaN};
       }},
      {"",
       [](World& w) {
         // Negative zero compares equal to zero, so a lower bound of 0 has to accept it; a check
         // on the sign bit would not.
         w.story_weight = {1, -0.0f};
       }},
      {"update order", [](World& w) { w.update_order = {0, 1, 2, 3, 4, 4}; }},
      {"update order", [](World& w) { w.update_order = {0, 1, 2, 3, 4, 6}; }},
      {"turbo bars", [](World& w) { w.turbo_pools[2] = kInf; }},
      {"rim", [](World& w) { w.rims[1].hang = kNaN; }},
      {"rim rig", [](World& w) { w.rim_rigs[0].offsets[1][2] = 2000000.0f; }},
      {"rim rig", [](World& w) { w.rim_rigs[1].rotations[2] = {0.0f, 0.0f, 0.25f, 1.0f}; }},
      {"rim rig", [](World& w) { w.rim_rigs[0].rotations[0] = {0.0f, 0.0f, 0.0f, 0.0f}; }},
      {"", [](World& w) { w.rim_rigs[1].rotations[2] = {0.0f, 0.0f, 0.0f, 1.0004f}; }},
      {"staged start wait",
       [](World& w) {
         // The configuration is present so that the wait of 3 is the fault, not a missing plan.
         // The rows below use waits of 1 and 2 and expect to be refused for other reasons.
         w.staged_config = std::make_shared<brevanto::Config>();
         w.staged.start = brevanto::Sequence{};
         w.staged.wait = 3;
       }},
      {"staged start beside a sequence",
       [](World& w) {
         w.staged_config = std::make_shared<brevanto::Config>();
         w.staged.start = brevanto::Sequence{};
         w.staged.wait = 1;
         // Both members are sound alone; the fault is a start still pending while a sequence is
         // already running.
         w.staged.sequence = brevanto::Sequence{};
       }},
      {"staged start actor",
       [](World& w) {
         w.staged_config = std::make_shared<brevanto::Config>();
         w.staged.start = brevanto::Sequence{};
         w.staged.wait = 2;
         // Actors are player indices, and 6 is one past the last of the six players.
         w.staged.start->actors[3] = 6;
       }},
      {"brevanto task wait",
       [](World& w) {
         // The first value is the wait and the second the state. Here 61 is the bad wait beside a
         // legal state of 1; the next row keeps the wait at 0 and makes the state 2.
         w.brevanto_task = BrevantoTask{61, 1, 0};
       }},
      {"brevanto task state",
       [](World& w) {
         w.brevanto_task = BrevantoTask{0, 2, 0};
       }},
      {"turbo bar range", [](World& w) { w.turbo_pools[0] = 1.5f; }},
      {"turbo owners and people", [](World& w) { w.person.pop_back(); }},
      {"frozen receiver",
       [](World& w) {
         w.frozen_receiver = FrozenReceiver{6, 0, 0};
       }},
      {"last trick script", [](World& w) { w.last_trick_script = 76; }},
      {"", [](World& w) { w.last_trick_script = 255; }},
      {"spot run count", [](World& w) { w.spot_run.count = 3; }},
      {"spot run receiver", [](World& w) { w.spot_run.receiver = 6; }},
      {"held anchor player",
       [](World& w) {
         w.held_anchor = HeldAnchor{9, {}, 0};
       }},
      {"combo class", [](World& w) { w.combo.slots[2].kind = 64; }},
      {"combo span", [](World& w) { w.combo.slots[5].span = -1; }},
      {"combo row", [](World& w) { w.combo.pattern = 55; }},
      {"combo pass air", [](World& w) { w.combo.pass_air = 3; }},
      {"", [](World& w) { w.combo.pass_air = 2; }},
      {"pump fake watch", [](World& w) { w.pump_fake_watch.push_back(0); }},
      {"shot clock side", [](World& w) { w.shot_clock_side = 2; }},
      // The box-score writers index the rows by player: five rows for six players are refused.
      {"statistics per player", [](World& w) { w.stats.rows.pop_back(); }},
      {"staged variant flags", [](World& w) { w.staged.variety.masks[12] = 16; }},
      {"staged level", [](World& w) { run_staged(w, 1); }},
      {"staged shooter",
       [](World& w) {
         // Level 2 serves as the sound starting point for the staged rows, because the helper's
         // state with level 1 is itself refused by the row above.
         run_staged(w, 2);
         w.staged.sequence->shooter = 6;
       }},
      {"staged shooter team",
       [](World& w) {
         run_staged(w, 2);
         // Player 4 exists, so the index check passes, but 4 / 3 = 1 puts him on team 1 while the
         // sequence belongs to team 0.
         w.staged.sequence->shooter = 4;
       }},
      {"duplicate staged actor",
       [](World& w) {
         run_staged(w, 2);
         // Player 1 appears twice with an empty place between. The empty place must be skipped
         // without ending the scan, and comparing only neighbouring entries would miss the repeat.
         w.staged.sequence->actors = {1, std::nullopt, 1};
       }},
      {"staged sequence without its plan",
       [](World& w) {
         run_staged(w, 2);
         // Takes away the configuration that the helper installed and leaves the sequence running.
         w.staged_config.reset();
       }},
      {"team reference", [](World& w) { w.players[2].team = 2; }},
      {"player flight", [](World& w) { w.players[1].flight.third[2] = kInf; }},
      {"face time", [](World& w) { w.players[0].face_time = -1; }},
      {"box-out partners", [](World& w) { w.players[0].box_out[1] = 6; }},
      {"", [](World& w) { w.players[0].head_look.target = -1; }},
      {"head look", [](World& w) { w.players[0].head_look.target = -2; }},
      {"head look", [](World& w) { w.players[3].head_look.player = 6; }},
      {"head look",
       [](World& w) {
         // The second value of the aim is a player index: 6 is refused here and 5, the last
         // player, is accepted in the next row.
         w.players[3].head_look.aim = body::player::HeadLook::Aim{1, 6, {}};
       }},
      {"",
       [](World& w) {
         w.players[3].head_look.aim = body::player::HeadLook::Aim{1, 5, {}};
       }},
      {"player weight", [](World& w) { w.players[5].weight = 0; }},
      {"positive body scales",
       [](World& w) {
         // A single zero among the three scales is enough to be refused, so each one has to be
         // checked. A NaN scale is expected under the separate name "body scales".
         w.players[5].body_scales = std::array<float, 3>{1.0f, 0.0f, 1.0f};
       }},
      {"native dunk slots", [](World& w) { w.players[5].native_dunks = 2048; }},
      {"native trick slot level",
       [](World& w) {
         // Slot 3 normally has level 3. Level 2 is normal for slots 5 to 10, so this shows that
         // the level is tied to its slot and not just held within a range.
         w.players[4].native_tricks = default_tricks();
         (*w.players[4].native_tricks)[3].level = 2;
       }},
      {"", [](World& w) { w.players[4].native_tricks = default_tricks(); }},
      {"native trick equipped row",
       [](World& w) {
         // Slot 0 refuses equipped row 53, while a row further down gives the same slot 60 and
         // passes.
         w.players[4].native_tricks = default_tricks();
         (*w.players[4].native_tricks)[0].equipped_row = 53;
       }},
      {"", [](World& w) { w.players[2].ratings[4] = -0.0f; }},
      {"", [](World& w) { w.players[2].ratings[4] = 1.0f; }},
      {"ratings", [](World& w) { w.players[2].ratings[4] = 1.0000001f; }},
      {"positive reach", [](World& w) { w.players[2].reach = 0.0f; }},
      {"turbo range", [](World& w) { w.players[2].turbo = 1.5f; }},
      {"player movement/turbo", [](World& w) { w.players[2].height = kNaN; }},
      {"player gait channel frame step", [](World& w) { w.players[2].gait.frame_step = 0.0f; }},
      {"", [](World& w) { w.players[1].received_flight = 65535; }},
      {"player received flight", [](World& w) { w.players[1].received_flight = 65536; }},
      {"player received flight", [](World& w) { w.players[1].received_flight = -2; }},
      {"shooting script",
       [](World& w) { w.players[0].action = act<body::player::Shooting>([](auto& a) { a.script = 36; }); }},
      {"move row",
       [](World& w) { w.players[0].action = act<body::player::Dunking>([](auto& a) { a.row = 138; }); }},
      {"passing row",
       [](World& w) { w.players[0].action = act<body::player::Passing>([](auto& a) { a.row = 93; }); }},
      {"", [](World& w) { w.players[0].action = act<body::player::Passing>([](auto& a) { a.row = 255; }); }},
      {"counter stance",
       [](World& w) {
         w.players[0].action = act<body::player::Stealing>([](auto& a) { a.counter = true; });
       }},
      {"", [](World& w) { w.players[0].action = stealing(4, 40); }},
      {"counter stance facing", [](World& w) { w.players[0].action = standing_counter(1024); }},
      {"", [](World& w) { w.players[0].action = standing_counter(1023); }},
      {"swipe script and tick", [](World& w) { w.players[0].action = stealing(4, 41); }},
      {"script step",
       [](World& w) { w.players[0].action = scooping([](body::trick::Run& r) { r.pc = 10; }); }},
      {"", [](World& w) { w.players[0].action = scooping([](body::trick::Run& r) { r.pc = 9; }); }},
      {"script frame",
       [](World& w) { w.players[0].action = scooping([](body::trick::Run& r) { r.frame = kNaN; }); }},
      {"script span",
       [](World& w) {
         // This row and the next differ only in the span's third value: with 4 before it, 5 is
         // accepted and 6 is refused.
         w.players[0].action =
             scooping([](body::trick::Run& r) { r.span = body::trick::Span{false, 4, 6, 0.5f, 0, {}, 0}; });
       }},
      {"",
       [](World& w) {
         w.players[0].action =
             scooping([](body::trick::Run& r) { r.span = body::trick::Span{false, 4, 5, 0.5f, 0, {}, 0}; });
       }},
      {"script span rate",
       [](World& w) {
         // Keeps the accepted 4 and 5 so that the infinite rate is the only fault.
         w.players[0].action =
             scooping([](body::trick::Run& r) { r.span = body::trick::Span{false, 4, 5, kInf, 0, {}, 0}; });
       }},
      {"", [](World& w) { w.players[0].action = trick(255, 3, 1); }},
      {"", [](World& w) { w.players[0].action = trick(0, 20, 4); }},
      {"latched trick slot identity", [](World& w) { w.players[0].action = trick(11, 20, 4); }},
      {"latched trick slot identity", [](World& w) { w.players[0].action = trick(1, 20, 4); }},
      {"latched trick slot identity",
       [](World& w) {
         // The player's slot 0 carries equipped row 60, but the latched trick has none. Slot,
         // script and level all agree, so the refusal shows that the equipped row is part of the
         // identity.
         w.players[0].native_tricks = default_tricks();
         (*w.players[0].native_tricks)[0].equipped_row = 60;
         w.players[0].action = trick(0, 20, 4);
       }},
      {"",
       [](World& w) {
         w.players[0].native_tricks = default_tricks();
         (*w.players[0].native_tricks)[0].equipped_row = 60;
         body::player::Trick t;
         // The same setup with 60 in the latched identity as well, which makes the two agree. The
         // trick is built by hand because the trick() helper leaves the equipped row empty.
         t.id = {0, 20, 4, std::uint8_t{60}};
         w.players[0].action = t;
       }},
      // The defender a trick threw travels as one byte: he must be a player.
      {"trick victim",
       [](World& w) {
         body::player::Trick t;
         // Slot 255 with script 3 and level 1 already passes in an earlier row, which leaves the
         // victim, player 6, as the only fault.
         t.id = {255, 3, 1, std::nullopt};
         t.play.victim = 6;
         w.players[0].action = t;
       }},
      {"rebound jump facing",
       [](World& w) { w.players[0].action = act<body::player::ReboundJump>([](auto& a) { a.word = -1; }); }},
      {"",
       [](World& w) {
         // The upper end of the facing range, 0 to 1023, the same limit as a counter stance's
         // word; the row above tries -1.
         w.players[0].action = act<body::player::ReboundJump>([](auto& a) { a.word = 1023; });
       }},
      {"dive script",
       [](World& w) { w.players[0].action = act<body::player::Dive>([](auto& a) { a.script = 2; }); }},
      {"tick capacity", [](World& w) { w.tick = std::numeric_limits<std::uint64_t>::max() - 1023; }},
      {"", [](World& w) { w.tick = std::numeric_limits<std::uint64_t>::max() - 1024; }},
      {"per-player list lengths", [](World& w) { w.last_inputs.pop_back(); }},
      {"contact counts", [](World& w) { w.contacts.count[4] = -601; }},
      {"",
       [](World& w) {
         // The last accepted count, one above the -601 refused in the row before. The index of -1
         // is legal too, whereas 6 is refused in the next row.
         w.contacts.count[4] = -600;
         w.contacts.index[4] = -1;
       }},
      {"contact counts", [](World& w) { w.contacts.index[0] = 6; }},
      {"team reference", [](World& w) { w.possession = 2; }},
      {"positive rim radius", [](World& w) { w.hoops[1].radius = 0.0f; }},
      {"ball move", [](World& w) { w.ball.moved[0] = kNaN; }},
      {"rebound flag",
       [](World& w) {
         w.ball.rebound = true;
         // Holder 0 is a real player, so the fault is the rebound flag being set on a ball that is
         // held.
         w.ball.state = ball::Held{0};
       }},
      {"native ball radius", [](World& w) { w.ball.radius = 0.45f * 1.0001f; }},
      {"ball spin range", [](World& w) { w.ball.spin = -0.5f; }},
      // A peer's held ball names a holder past the list: refused before anything looks him up.
      {"player reference", [](World& w) { w.ball.state = ball::Held{9}; }},
      {"shot slam",
       [](World& w) {
         w.ball.state = ball::Shot{};
         // The shot state needs its flight record: a row below sets the state alone and is refused
         // as "ball state/flight payload". With both in place, the jumper stored as the slam is
         // what fails.
         w.ball.shot = ball::ShotFlight{};
         w.ball.shot->slam = rules::kovo::Basket::jumper(false);
       }},
      {"shot slam",
       [](World& w) {
         w.ball.state = ball::Shot{};
         w.ball.shot = ball::ShotFlight{};
         // The slam is now a dunk, and the fault moves to the level of 1 set beside it.
         w.ball.shot->slam = rules::kovo::Basket::dunk(false);
         w.ball.shot->level = 1;
       }},
      {"ball state/flight payload", [](World& w) { w.ball.state = ball::Shot{}; }},
      {"meter fraction range", [](World& w) { w.teams[1].meter_fraction = 1.0f; }},
      {"meter capacity", [](World& w) { w.teams[0].meter = 50001; }},
      {"recent trick key", [](World& w) { w.teams[0].recent_tricks[3] = 76; }},
      {"goal target", [](World& w) { w.rules.target = 0; }},
      {"goal brevanto level",
       [](World& w) {
         // With goal 2 the detail is checked as a level, and 3 is too high. The shooting action,
         // the ball's shot and the score event refuse 3 as a level in their own rows.
         w.rules.goal = 2;
         w.rules.goal_detail = 3;
       }},
      {"team reference",
       [](World& w) {
         w.restart = 1;
         w.restart_team = 2;
       }},
      {"opening toss wait",
       [](World& w) {
         w.toss = {1, 119};
       }},
      {"tip-off", [](World& w) { w.tip_off.winner = 2; }},
      {"pass windup row", [](World& w) { w.pass_windup = PassWindup{0, 1, {}, {}, 1, 93, 0, 0.0f}; }},
      {"pass windup", [](World& w) { w.pass_windup = PassWindup{0, 1, {}, {}, 0, 10, 0, 0.0f}; }},
      {"", [](World& w) { w.pass_windup = PassWindup{2, 2, {}, {}, 14, 85, 0, 0.0f}; }},
      {"pass windup", [](World& w) { w.pass_windup = PassWindup{2, 2, {}, {}, 15, 85, 0, 0.0f}; }},
      {"pass windup", [](World& w) { w.pass_windup = PassWindup{2, 3, {}, {}, 1, 85, 0, 0.0f}; }},
      {"catch start",
       [](World& w) {
         // The record's last value is the start tick, and 11 lies after the world's tick of 10.
         // Setting the tick first gives the row a fixed point to be later than.
         w.tick = 10;
         w.catch_ = CatchRecord{1, 138, 3, 0, 11};
       }},
      {"catch hold",
       [](World& w) {
         w.tick = 10;
         // Starting at the current tick is allowed, so 10 is sound here and the fault is the hold,
         // raised from the previous row's 138 to 139.
         w.catch_ = CatchRecord{1, 139, 3, 0, 10};
       }},
      {"player reference", [](World& w) { w.last_scorer = 6; }},
      {"event count", [](World& w) { w.events.assign(257, event::RimOut{}); }},
      {"", [](World& w) { w.events.assign(256, event::RimOut{}); }},
      {"player reference",
       [](World& w) {
         w.events = {event::Pass{0, 6, {}}};
       }},
      {"hoop reference",
       [](World& w) {
         // Events are checked against the world's own sizes: there are two hoops, so hoop 2 does
         // not exist, just as player 6 does not in the row before.
         w.events = {event::Slam{0, 2}};
       }},
      {"team reference", [](World& w) { w.events = {event::GameOver{2}}; }},
      {"basket brevanto level",
       [](World& w) {
         w.events = {event::Score{0, 1, 2, rules::kovo::Basket::brevanto(3, false, false)}};
       }},
      {"event trick level",
       [](World& w) {
         w.events = {event::Trick{0, 6, 2, 0}};
       }},
      {"event brevanto level",
       [](World& w) {
         // A brevanto event has a lower bound as well: level 0 is refused.
         w.events = {event::Brevanto{0, 0}};
       }},
      {"staged replay event",
       [](World& w) {
         w.events = {event::StagedRerun{1, false, 0, 301, 100, 0}};
       }},
      {"staged frame event",
       [](World& w) {
         w.events = {event::BrevantoFrame{70, 0, false}};
       }},
      // The catch in progress, the pass-out, the spot run and the held anchor.
      {"catching player", [](World& w) { catching(w).player = 6; }},
      {"catching row", [](World& w) { catching(w).row = 39; }},
      {"", [](World& w) { catching(w).row = 38; }},
      {"catching drift", [](World& w) { catching(w).drift[1] = kInf; }},
      {"catching clip frame", [](World& w) { catching(w).from = body::ClipAt{0, kNaN}; }},
      {"passout passer", [](World& w) { passout(w, 1).passer = 6; }},
      {"passout point", [](World& w) { passout(w, 1).point[0] = kNaN; }},
      {"passout hand", [](World& w) { passout(w, 1).hand = Passout::Hand{{kInf, 0.0f, 0.0f}, 0}; }},
      {"board passout defender", [](World& w) { passout(w, 1).target = 3; }},
      {"", [](World& w) { passout(w, 2); }},
      {"head passout lifecycle", [](World& w) { passout(w, 2).target.reset(); }},
      {"head passout lifecycle", [](World& w) { passout(w, 2).target = 6; }},
      {"head passout lifecycle", [](World& w) { passout(w, 2).target = 1; }},
      {"head passout lifecycle", [](World& w) { passout(w, 2).released = false; }},
      {"",
       [](World& w) {
         // The one unreleased case the table accepts: the pass is still in its wind-up, and that
         // wind-up has the Zarozo style.
         passout(w, 2).released = false;
         w.pass_windup = PassWindup{0, 1, ball::passing::PassStyle::Zarozo, {}, 1, 10, 0, 0.0f};
       }},
      {"head passout lifecycle",
       [](World& w) {
         passout(w, 2).released = false;
         // The same wind-up except for its style. Normal does not account for an unreleased head
         // pass-out, so the flag is refused again.
         w.pass_windup = PassWindup{0, 1, ball::passing::PassStyle::Normal, {}, 1, 10, 0, 0.0f};
       }},
      // A counting tail needs its passer in a head or board toss.
      {"head passout lifecycle", [](World& w) { passout(w, 2).countdown = 5; }},
      {"head passout lifecycle",
       [](World& w) {
         passout(w, 2).countdown = 5;
         // The passer is in a passing action, but row 82 is not one that fits a running countdown.
         // The next row changes it to 90 and passes, so the row number matters and not just the
         // kind of action.
         w.players[0].action = act<body::player::Passing>([](auto& a) { a.row = 82; });
       }},
      {"",
       [](World& w) {
         passout(w, 2).countdown = 5;
         w.players[0].action = act<body::player::Passing>([](auto& a) { a.row = 90; });
       }},
      {"spot run spot", [](World& w) { w.spot_run.spot[0] = kNaN; }},
      {"", [](World& w) { w.spot_run.steer = ai::SpotRun::Steer{5, 1023, 64}; }},
      {"spot run steer", [](World& w) { w.spot_run.steer = ai::SpotRun::Steer{5, 1024, 64}; }},
      {"spot run steer", [](World& w) { w.spot_run.steer = ai::SpotRun::Steer{5, 0, -1}; }},
      {"spot run steer", [](World& w) { w.spot_run.steer = ai::SpotRun::Steer{6, 0, 0}; }},
      {"held anchor", [](World& w) { w.held_anchor = HeldAnchor{0, {0.0f, kNaN, 0.0f}, 0}; }},
      {"control tables", [](World& w) { w.control_tables = ControlTables{{{}, {}, {}, {}, {}}, {}}; }},
      {"", [](World& w) { w.control_tables = ControlTables{std::vector<std::array<float, 2>>(6), {}}; }},
      {"control tables",
       [](World& w) {
         // Six entries, one for each player, are accepted in the row above, and five are refused
         // before that. The length is therefore right here and the infinity is the fault.
         w.control_tables = ControlTables{std::vector<std::array<float, 2>>(6), {0.0f, 0.0f, kInf}};
       }},
      // Combos, the assist, the gait configuration.
      {"combo extra", [](World& w) { w.combo.slots[0].extra = -2; }},
      {"combo side", [](World& w) { w.combo.side = 2; }},
      {"assister", [](World& w) { w.assister = Assister{6, 0}; }},
      {"", [](World& w) { w.gait = std::make_shared<body::gait_select::GaitConfig>(); }},
      {"gait profile count",
       [](World& w) {
         auto g = std::make_shared<body::gait_select::GaitConfig>();
         // Resizing adds default profiles, so it is their number, 65, that is refused. A default
         // configuration passes in the row above.
         g->profiles.resize(65);
         w.gait = g;
       }},
      {"live ball hand",
       [](World& w) {
         // The default gait configuration is legal by itself, so the refusal comes from player 4's
         // side value; the next row reaches the same check through the mark.
         w.gait = std::make_shared<body::gait_select::GaitConfig>();
         w.players[4].gait.side = 3;
       }},
      {"live ball hand",
       [](World& w) {
         w.gait = std::make_shared<body::gait_select::GaitConfig>();
         w.players[4].gait.mark = 2;
       }},
      // A running or pending staged scene (no plans: a world read back).
      {"staged start frame",
       [](World& w) {
         w.staged_config = std::make_shared<brevanto::Config>();
         w.staged.start = brevanto::Sequence{};
         w.staged.wait = 1;
         // A start that is still waiting may not have advanced: the wait of 1 is legal, and frame
         // 1 is refused.
         w.staged.start->frame = 1;
       }},
      {"staged start without its plan",
       [](World& w) {
         // Relies on the baseline having no staged configuration; setting one here would take away
         // the fault.
         w.staged.start = brevanto::Sequence{};
         w.staged.wait = 1;
       }},
      {"staged script",
       [](World& w) {
         run_staged(w, 2);
         w.staged.sequence->script = 70;
       }},
      {"staged team",
       [](World& w) {
         run_staged(w, 2);
         w.staged.sequence->team = 2;
       }},
      {"staged actor",
       [](World& w) {
         run_staged(w, 2);
         w.staged.sequence->actors[4] = 6;
       }},
      // The hoops and the shot clock.
      {"shot clock", [](World& w) { w.shot_clock = kNaN; }},
      {"hoop position", [](World& w) { w.hoops[0].centre[1] = 2000000.0f; }},
      {"rim radius", [](World& w) { w.hoops[1].radius = kInf; }},
      // A player's own fields.
      {"player rise", [](World& w) { w.players[1].rise = kNaN; }},
      {"player flight", [](World& w) { w.players[1].flight.velocity[0] = kInf; }},
      {"player aim point", [](World& w) { w.players[1].aim_point[2] = kNaN; }},
      {"channel start frame",
       [](World& w) { w.players[1].channel_start = body::player::ChannelStart{body::ClipAt{3, kInf}}; }},
      {"player course", [](World& w) { w.players[1].heading = kNaN; }},
      {"stand script",
       [](World& w) {
         w.players[1].stand = body::player::Stand{};
         w.players[1].stand->script = 59;
       }},
      {"script frame",
       [](World& w) {
         w.players[1].stand = body::player::Stand{};
         // A stand's run is held to the same frame check as a scoop's, and the expected name is
         // the same, so the message alone does not tell which of the two failed.
         w.players[1].stand->run.frame = kInf;
       }},
      {"body scales", [](World& w) { w.players[5].body_scales = std::array<float, 3>{1.0f, kNaN, 1.0f}; }},
      {"native trick slot order",
       [](World& w) {
         w.players[4].native_tricks = default_tricks();
         (*w.players[4].native_tricks)[2].slot = 3;
       }},
      {"native trick script",
       [](World& w) {
         w.players[4].native_tricks = default_tricks();
         (*w.players[4].native_tricks)[5].script = 75;
       }},
      {"reach", [](World& w) { w.players[2].reach = kInf; }},
      {"player position", [](World& w) { w.players[2].position[1] = kNaN; }},
      {"player gait channel", [](World& w) { w.players[2].gait.phase = kInf; }},
      {"player gait channel phase", [](World& w) { w.players[2].gait.phase = -0.5f; }},
      {"player gait channel blend counter", [](World& w) { w.players[2].gait.blend = -1; }},
      // Each action kind's own checks.
      {"action elapsed",
       [](World& w) { w.players[0].action = act<body::player::Shooting>([](auto& a) { a.elapsed = kInf; }); }},
      {"action elapsed range",
       [](World& w) { w.players[0].action = act<body::player::Shooting>([](auto& a) { a.elapsed = -1.0f; }); }},
      {"hoop reference",
       [](World& w) { w.players[0].action = act<body::player::Shooting>([](auto& a) { a.hoop = 2; }); }},
      {"shooting brevanto level",
       [](World& w) { w.players[0].action = act<body::player::Shooting>([](auto& a) { a.brevanto = 3; }); }},
      {"action origin",
       [](World& w) { w.players[0].action = act<body::player::Dunking>([](auto& a) { a.from[0] = kNaN; }); }},
      {"action target",
       [](World& w) { w.players[0].action = act<body::player::Layup>([](auto& a) { a.to[1] = kInf; }); }},
      {"pump fake script",
       [](World& w) { w.players[0].action = act<body::player::PumpFake>([](auto& a) { a.script = 36; }); }},
      {"counter stance script",
       [](World& w) {
         body::player::Stealing s;
         s.counter = true;
         s.stance = body::counter::Stance{};
         // The flag and the stance are both present here, unlike in the bare "counter stance" row,
         // so the script number is what fails.
         s.stance->script = 4;
         w.players[0].action = s;
       }},
      {"block jump script",
       [](World& w) {
         body::player::Jumping j;
         j.block = body::block::Jump{};
         j.block->script = 15;
         w.players[0].action = j;
       }},
      {"block jump",
       [](World& w) {
         body::player::Jumping j;
         j.block = body::block::Jump{};
         j.block->drift[1] = kNaN;
         w.players[0].action = j;
       }},
      {"trick script", [](World& w) { w.players[0].action = trick(255, 76, 1); }},
      {"trick value class", [](World& w) { w.players[0].action = trick(255, 3, 5); }},
      {"trick drift",
       [](World& w) {
         body::player::Trick t;
         t.id = {255, 3, 1, std::nullopt};
         // The identity is the accepted one with slot 255, which leaves the drift as the only
         // fault. The faked defender row below is built the same way.
         t.play.drift[0] = kNaN;
         w.players[0].action = t;
       }},
      {"faked defender",
       [](World& w) {
         body::player::Trick t;
         t.id = {255, 3, 1, std::nullopt};
         t.play.faked = 6;
         w.players[0].action = t;
       }},
      {"stumble duration",
       [](World& w) { w.players[0].action = act<body::player::Stumbling>([](auto& a) { a.duration = kNaN; }); }},
      {"stumble duration range",
       [](World& w) { w.players[0].action = act<body::player::Stumbling>([](auto& a) { a.duration = -1.0f; }); }},
      {"reaction script", [](World& w) { w.players[0].action = reacting([](auto& r) { r.script = 87; }); }},
      {"", [](World& w) { w.players[0].action = reacting([](auto& r) { r.script = 86; }); }},
      {"reaction drift", [](World& w) { w.players[0].action = reacting([](auto& r) { r.drift[0] = kInf; }); }},
      {"reaction rise", [](World& w) { w.players[0].action = reacting([](auto& r) { r.vy = kNaN; }); }},
      {"tip jump script",
       [](World& w) { w.players[0].action = act<body::player::TipJump>([](auto& a) { a.script = 3; }); }},
      {"tip jump", [](World& w) { w.players[0].action = act<body::player::TipJump>([](auto& a) { a.vy = kNaN; }); }},
      {"rebound jump script",
       [](World& w) { w.players[0].action = act<body::player::ReboundJump>([](auto& a) { a.script = 17; }); }},
      {"rebound jump",
       [](World& w) { w.players[0].action = act<body::player::ReboundJump>([](auto& a) { a.drift[1] = kInf; }); }},
      // The ball.
      {"court ceiling", [](World& w) { w.ball.ceiling = kNaN; }},
      {"touched flag", [](World& w) { w.ball.touched = true; }},
      {"ball position", [](World& w) { w.ball.position[1] = kInf; }},
      {"ball velocity", [](World& w) { w.ball.velocity[0] = kNaN; }},
      {"ball flight time", [](World& w) { w.ball.flight_time[2] = 2000000.0f; }},
      {"ball spin axis", [](World& w) { w.ball.spin_axis[0] = kNaN; }},
      {"ball spin", [](World& w) { w.ball.spin = kInf; }},
      {"shot brevanto level",
       [](World& w) {
         w.ball.state = ball::Shot{};
         w.ball.shot = ball::ShotFlight{};
         w.ball.shot->level = 3;
       }},
      {"pass release tick",
       [](World& w) {
         w.ball.state = ball::Pass{};
         w.ball.pass = ball::PassFlight{};
         // A pass cannot have been released after the present tick. Writing it as w.tick + 1 keeps
         // the row right whatever tick the baseline starts at.
         w.ball.pass->release_tick = w.tick + 1;
       }},
      // The rules, the team meters, the phase.
      {"rules shot clock",
       [](World& w) {
         w.rules.shot_clock_on = 1;
         // An infinite limit and a limit of 0 are expected under two names, so the finite check
         // and the range check can be told apart.
         w.rules.shot_clock_seconds = kInf;
       }},
      {"rules shot clock range",
       [](World& w) {
         w.rules.shot_clock_on = 1;
         w.rules.shot_clock_seconds = 0.0f;
       }},
      {"team meter scalars", [](World& w) { w.teams[0].fill_weight = kNaN; }},
      {"", [](World& w) { w.teams[0].meter_fraction = 0.0f; }},
      {"meter fill range", [](World& w) { w.teams[1].second_weight = -1.0f; }},
      {"meter hold range", [](World& w) { w.teams[1].hold = 1801; }},
      {"combo multiplier", [](World& w) { w.teams[1].combo_multiplier = 7; }},
      {"meter possession", [](World& w) { w.teams[0].meter_possession = 2; }},
      {"dead ball time",
       [](World& w) {
         w.restart = 1;
         // Team 0 is legal, so the row gets past the restart team and fails on the NaN clock. An
         // earlier row uses team 2 to fail on the team itself.
         w.restart_team = 0;
         w.restart_clock = kNaN;
       }},
      {"game phase", [](World& w) { w.phase.state = 7; }},
      // The pass wind-up and the catch.
      {"pass aim spot", [](World& w) { w.pass_windup = PassWindup{0, 1, {}, {kNaN, 0.0f}, 1, 10, 0, 0.0f}; }},
      {"catch row", [](World& w) { w.catch_ = CatchRecord{1, 0, 39, 0, 0}; }},
      // The tick's events.
      {"event trick script", [](World& w) { w.events = {event::Trick{0, 2, 76, {}}}; }},
      {"player reference", [](World& w) { w.events = {event::Trick{0, 2, 75, std::size_t{6}}}; }},
      {"", [](World& w) { w.events = {event::Trick{0, 2, 75, std::size_t{5}}}; }},
  };
  for (const Case& c : cases) {
    // Adds the row's name to any failure printed in this pass of the loop. Passing rows have an
    // empty name, so for those the trace shows only that the loop was running.
    SCOPED_TRACE(c.name);
    // A new world for each row; reusing one would carry the previous row's damage into the next
    // check.
    World w = baseline();
    c.change(w);
    // EXPECT rather than ASSERT, so one bad row does not hide the results of those after it.
    EXPECT_EQ(message(w), *c.name ? std::string("invalid world field: ") + c.name : std::string());
  }
}

// validate() reports one fault at a time, so a world with several gets the name of the check that
// runs first. Moving checks around can break this test even when each check still works.
TEST(WorldValidateTest, TheFirstFaultInOrderIsNamed) {
  World w = baseline();
  // 300 events is over the accepted 256, a fault that would be named as "event count" if it stood
  // alone. The bad update order set next must win over it.
  w.events.assign(300, event::RimOut{});
  w.update_order[0] = 9;
  EXPECT_EQ(message(w), "invalid world field: update order");
  // A second world, so the two faults above do not affect the player count case.
  World many = baseline();
  // 65 players with every per-player list sized to them: the count is the first check to fail.
  while (many.players.size() < 65) many.players.push_back(many.players[0]);
  const std::size_t n = many.players.size();
  many.person.resize(n);
  many.turbo_owner.resize(n);
  many.pump_fake_watch.resize(n);
  EXPECT_EQ(message(many), "invalid world field: player count");
}

// A snapshot's holder past the player list comes back as the check's failure, not an exception.
TEST(WorldValidateTest, APeersHolderPastTheListIsRefusedOnReading) {
  World w = baseline();
  // Player 5 is the last valid holder, so these bytes are the control: the same world with one
  // number different.
  w.ball.state = ball::Held{5};
  auto bytes = w.to_snapshot();
  w.ball.state = ball::Held{9};
  // Writing does not refuse the bad holder; the failure is expected when the bytes are read.
  const auto bad = w.to_snapshot();
  auto back = World::from_snapshot(bad);
  // ASSERT stops the test here if the read succeeds, because the next line asks for an error that
  // would not exist.
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error().to_string(), "invalid world field: player reference");
  // Shows that the refusal above comes from the holder and not from the snapshot round trip
  // itself.
  EXPECT_TRUE(World::from_snapshot(bytes));
}

}  // namespace
}  // namespace validate_test
}  // namespace kovo_sim

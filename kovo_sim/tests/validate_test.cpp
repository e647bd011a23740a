#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace {

using body::player::Player;

World baseline() {
  std::vector<Player> ps;
  for (int i = 0; i < 6; ++i) {
    ps.emplace_back(static_cast<std::size_t>(i / 3), std::array<float, 2>{static_cast<float>(i) - 2.5f, 1.0f},
                    0.0f);
  }
  rules::Rules r;
  r.target = 21;
  return World::from_generator(Hoop::native(), std::move(ps), r, rng::Rng(5));
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

template <class A, class F>
body::player::Action act(F set) {
  A a;
  set(a);
  return a;
}

// A running staged sequence of `level`, shot by player 1 of team 0, in a match whose staged
// configuration holds no plans (as a world read back before install).
void run_staged(World& w, std::uint8_t level) {
  w.staged_config = std::make_shared<brevanto::Config>();
  brevanto::Sequence s;
  s.shooter = 1;
  s.actors[0] = 1;
  s.level = level;
  w.staged.sequence = s;
}

std::array<body::player::TrickIdentity, 11> default_tricks() {
  const std::uint16_t scripts[] = {20, 17, 19, 22, 12, 16, 56, 57, 63, 66, 69};
  const std::uint8_t levels[] = {4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2};
  std::array<body::player::TrickIdentity, 11> t{};
  for (std::uint8_t k = 0; k < 11; ++k) t[k] = {k, scripts[k], levels[k], std::nullopt};
  return t;
}

body::player::Action stealing(std::uint8_t script, std::uint16_t tick) {
  body::player::Stealing s;
  s.swipe = body::swipe::Swipe{};
  s.swipe->script = script;
  s.swipe->tick = tick;
  return s;
}

// A counter stance of script 0 facing `word`, with no swipe.
body::player::Action standing_counter(std::int32_t word) {
  body::player::Stealing s;
  s.counter = true;
  s.stance = body::counter::Stance{};
  s.stance->word = word;
  return s;
}

// A scoop whose run `set` changes: its program has 9 steps with or without the disc's tables.
body::player::Action scooping(const std::function<void(body::trick::Run&)>& set) {
  body::player::Scoop s;
  set(s.play.run);
  return s;
}

body::player::Action trick(std::uint8_t slot, std::uint16_t script, std::uint8_t level) {
  body::player::Trick t;
  t.id = {slot, script, level, std::nullopt};
  return t;
}

struct Case {
  const char* name;  // the check's name; empty: the world passes
  std::function<void(World&)> change;
};

std::string message(const World& w) {
  const auto r = w.validate();
  return r ? std::string() : r.error().to_string();
}

TEST(WorldValidateTest, ABaselineWorldPasses) { EXPECT_EQ(message(baseline()), ""); }

TEST(WorldValidateTest, EachFaultNamesItsCheck) {
  const std::vector<Case> cases{
      {"story weight",
       [](World& w) {
         w.story_weight = {1, kNaN};
       }},
      {"",
       [](World& w) {
         w.story_weight = {1, -0.0f};
       }},
      {"update order", [](World& w) { w.update_order = {0, 1, 2, 3, 4, 4}; }},
      {"update order", [](World& w) { w.update_order = {0, 1, 2, 3, 4, 6}; }},
      {"turbo bars", [](World& w) { w.turbo_pools[2] = kInf; }},
      {"rim", [](World& w) { w.rims[1].hang = kNaN; }},
      {"rim rig", [](World& w) { w.rim_rigs[0].offsets[1][2] = 2000000.0f; }},
      {"staged start wait",
       [](World& w) {
         w.staged_config = std::make_shared<brevanto::Config>();
         w.staged.start = brevanto::Sequence{};
         w.staged.wait = 3;
       }},
      {"staged start beside a sequence",
       [](World& w) {
         w.staged_config = std::make_shared<brevanto::Config>();
         w.staged.start = brevanto::Sequence{};
         w.staged.wait = 1;
         w.staged.sequence = brevanto::Sequence{};
       }},
      {"staged start actor",
       [](World& w) {
         w.staged_config = std::make_shared<brevanto::Config>();
         w.staged.start = brevanto::Sequence{};
         w.staged.wait = 2;
         w.staged.start->actors[3] = 6;
       }},
      {"brevanto task wait",
       [](World& w) {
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
         run_staged(w, 2);
         w.staged.sequence->shooter = 6;
       }},
      {"staged shooter team",
       [](World& w) {
         run_staged(w, 2);
         w.staged.sequence->shooter = 4;
       }},
      {"duplicate staged actor",
       [](World& w) {
         run_staged(w, 2);
         w.staged.sequence->actors = {1, std::nullopt, 1};
       }},
      {"staged sequence without its plan",
       [](World& w) {
         run_staged(w, 2);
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
         w.players[3].head_look.aim = body::player::HeadLook::Aim{1, 6, {}};
       }},
      {"",
       [](World& w) {
         w.players[3].head_look.aim = body::player::HeadLook::Aim{1, 5, {}};
       }},
      {"player weight", [](World& w) { w.players[5].weight = 0; }},
      {"positive body scales",
       [](World& w) {
         w.players[5].body_scales = std::array<float, 3>{1.0f, 0.0f, 1.0f};
       }},
      {"native dunk slots", [](World& w) { w.players[5].native_dunks = 2048; }},
      {"native trick slot level",
       [](World& w) {
         w.players[4].native_tricks = default_tricks();
         (*w.players[4].native_tricks)[3].level = 2;
       }},
      {"", [](World& w) { w.players[4].native_tricks = default_tricks(); }},
      {"native trick equipped row",
       [](World& w) {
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
         w.players[0].action =
             scooping([](body::trick::Run& r) { r.span = body::trick::Span{false, 4, 5, kInf, 0, {}, 0}; });
       }},
      {"", [](World& w) { w.players[0].action = trick(255, 3, 1); }},
      {"", [](World& w) { w.players[0].action = trick(0, 20, 4); }},
      {"latched trick slot identity", [](World& w) { w.players[0].action = trick(11, 20, 4); }},
      {"latched trick slot identity", [](World& w) { w.players[0].action = trick(1, 20, 4); }},
      {"latched trick slot identity",
       [](World& w) {
         w.players[0].native_tricks = default_tricks();
         (*w.players[0].native_tricks)[0].equipped_row = 60;
         w.players[0].action = trick(0, 20, 4);
       }},
      {"",
       [](World& w) {
         w.players[0].native_tricks = default_tricks();
         (*w.players[0].native_tricks)[0].equipped_row = 60;
         body::player::Trick t;
         t.id = {0, 20, 4, std::uint8_t{60}};
         w.players[0].action = t;
       }},
      // The defender a trick threw travels as one byte: he must be a player.
      {"trick victim",
       [](World& w) {
         body::player::Trick t;
         t.id = {255, 3, 1, std::nullopt};
         t.play.victim = 6;
         w.players[0].action = t;
       }},
      {"rebound jump facing",
       [](World& w) { w.players[0].action = act<body::player::ReboundJump>([](auto& a) { a.word = -1; }); }},
      {"",
       [](World& w) {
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
         w.ball.state = ball::Held{0};
       }},
      {"native ball radius", [](World& w) { w.ball.radius = 0.45f * 1.0001f; }},
      {"ball spin range", [](World& w) { w.ball.spin = -0.5f; }},
      // A peer's held ball names a holder past the list: refused before anything looks him up.
      {"player reference", [](World& w) { w.ball.state = ball::Held{9}; }},
      {"shot slam",
       [](World& w) {
         w.ball.state = ball::Shot{};
         w.ball.shot = ball::ShotFlight{};
         w.ball.shot->slam = rules::kovo::Basket::jumper(false);
       }},
      {"shot slam",
       [](World& w) {
         w.ball.state = ball::Shot{};
         w.ball.shot = ball::ShotFlight{};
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
         w.tick = 10;
         w.catch_ = CatchRecord{1, 138, 3, 0, 11};
       }},
      {"catch hold",
       [](World& w) {
         w.tick = 10;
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = baseline();
    c.change(w);
    EXPECT_EQ(message(w), *c.name ? std::string("invalid world field: ") + c.name : std::string());
  }
}

TEST(WorldValidateTest, TheFirstFaultInOrderIsNamed) {
  World w = baseline();
  w.events.assign(300, event::RimOut{});
  w.update_order[0] = 9;
  EXPECT_EQ(message(w), "invalid world field: update order");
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
  w.ball.state = ball::Held{5};
  auto bytes = w.to_snapshot();
  w.ball.state = ball::Held{9};
  const auto bad = w.to_snapshot();
  auto back = World::from_snapshot(bad);
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error().to_string(), "invalid world field: player reference");
  EXPECT_TRUE(World::from_snapshot(bytes));
}

}  // namespace
}  // namespace kovo_sim

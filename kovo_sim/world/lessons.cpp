// Lessons, settled presses and the AI drive, and the world's answers to the lesson rules.
#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/career/school.hpp"
#include "kovo_sim/world/lesson_view.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

static_assert(career::school::Court<World>);

// --- Lessons --------------------------------------------------------------------------------------

void World::launch_lesson(std::uint8_t kind, std::size_t team, std::uint8_t value,
                          std::span<const input::Input> inputs) {
  if (team > 1) throw kovo_base::Panic(fmt::format("team index {} out of range (2 teams)", team));
  lesson = Lesson{true, kind, static_cast<std::uint8_t>(value != 0 ? 1 : 0)};

  if (!inputs.empty()) {
    for (std::size_t i = 0; i < players.size(); ++i) {
      person[i] = i >= inputs.size() || !inputs[i].is_computer() ? 1 : 0;
    }
    sync_turbo();
  }

  for (std::size_t t = 0; t < 2; ++t) {
    const auto slots = team_members(t);
    for (std::size_t k = 0; k < 3; ++k) ai.coaches[t].ai_seen[k] = k >= slots.size() || person[slots[k]] == 0;
  }

  start_restart(team);
  phase.post_basket = 0;
  snap_formation(team);

  shot_clock = rules.shot_clock_on != 0 ? rules.shot_clock_seconds : 0.0f;
  // The three expiry flags; the first flag belongs to the ball code.
  for (std::size_t k = 1; k < shot_clock_flags.size(); ++k) shot_clock_flags[k] = false;

  // The meter lessons: 14 and 23 start with nothing pocketed, 24 with the other team's special
  // move pocketed (to be cancelled), 25 with the lesson team's; each starts with a full meter.
  const std::size_t other = 1 - team;
  switch (kind) {
    case 14:
    case 23:
      teams[0].level = 0;
      teams[1].level = 0;
      break;
    case 24:
      teams[other].level = 1;
      teams[team].level = 0;
      break;
    case 25:
      teams[team].level = 1;
      break;
    default:
      teams[0].level = 0;
      teams[1].level = 0;
      return;
  }
  set_meter(team, 50000.0f);
}

// --- Settled presses ------------------------------------------------------------------------------

void World::settle_presses(std::span<const input::Input> inputs) {
  for (std::size_t i = 0; i < players.size(); ++i)
    last_inputs[i] = i < inputs.size() ? inputs[i] : input::Input{};
  const auto pads = side_pads_of(players, inputs);
  for (std::size_t t = 0; t < 2; ++t) side_pads[t] = pads[t].value_or(input::Input{});
}

// --- The world as the lessons see it --------------------------------------------------------------

std::uint8_t World::front_kind(std::size_t player) const {
  return player < players.size() ? static_cast<std::uint8_t>(ai.front_kind(player)) : 0;
}

std::uint32_t World::pad() const {
  for (std::size_t i = 0; i < person.size() && i < players.size(); ++i) {
    if (person[i] == 0) continue;
    if (i >= last_inputs.size()) return 0;
    const std::uint16_t held = last_inputs[i].buttons;
    if ((held & input::button::kPocket) == 0) return 0;
    return (held & input::button::kTurbos) != 0 ? career::school::kCancel : career::school::kPocket;
  }
  return 0;
}

std::uint16_t World::bits(std::size_t player) const {
  check_player(player);
  namespace d = career::school::doing;
  const body::player::Action& a = players[player].action;
  if (a.get_if<body::player::Shooting>() != nullptr) return d::kShooting;
  if (a.get_if<body::player::Layup>() != nullptr) return d::kLayup;
  if (a.get_if<body::player::Passing>() != nullptr) return d::kPassing;
  if (a.get_if<body::player::Jumping>() != nullptr) return d::kJumping;
  if (a.get_if<body::player::ReboundJump>() != nullptr) return d::kRebounding;
  if (const auto* t = a.get_if<body::player::Trick>())
    return t->id.script == 75 ? 0 : d::kTricking;  // 75: the clear-out
  if (const auto* s = a.get_if<body::player::Stealing>()) return s->swipe.has_value() ? d::kStealing : 0;
  if (const auto* dunk = a.get_if<body::player::Dunking>()) {
    const std::uint16_t base = dunk->layup ? d::kLayup : d::kDunking;
    return steps && body::leap::leaping(*steps, a) ? static_cast<std::uint16_t>(base | d::kLeaping) : base;
  }
  return 0;
}

bool World::down(std::size_t player) const {
  check_player(player);
  const body::player::Player& p = players[player];
  if (p.action.get_if<body::player::Stumbling>() != nullptr ||
      p.action.get_if<body::player::Dive>() != nullptr)
    return true;
  if (!p.stand.has_value()) return false;
  // The console keeps the stand's kind as a character: '1' and '2' are falls, '0' a stagger that
  // counts as down for its first 9 counts.
  switch (p.stand->script) {
    case '1':
    case '2':
      return true;
    case '0':
      return p.stand->run.tick < 9;
    default:
      return false;
  }
}

float World::hoop_dist(std::size_t player) const {
  check_player(player);
  const Hoop& h = hoops[target_hoop(possession)];
  return kovo_base::vec::planar_distance(players[player].position[0], players[player].position[1],
                                         h.centre[0], h.centre[2]);
}

float World::between(std::size_t a, std::size_t b) const {
  check_player(a);
  check_player(b);
  return kovo_base::vec::planar_distance(players[a].position, players[b].position);
}

// --- The referee's view -----------------------------------------------------------------------------
//
// The codes the lesson rules test by number, and the World field each comes from:
//
// | code                | values                                       | from                           |
// |---------------------|----------------------------------------------|--------------------------------|
// | action code         | 3 None 4 Shooting 5 Dunking 6 Layup          | the kind of `players[i].action`|
// |                     | 7 PumpFake 8 Passing 9 Stealing 10 Jumping   | (kActionCodes, in the order of |
// |                     | 11 Trick 12 Stumbling 13 Dive 14 Scoop       | player::ActionValue)           |
// |                     | 15 TipJump 16 ReboundJump                    |                                |
// | action 10, code 1   | 1 a block jump, 2 a plain hop                | `Jumping::block` there or not  |
// | action 10, code 2   | the block jump's kind 0..14 (2 the turbo     | `Jumping::block->script`       |
// |                     | block), 255 for a plain hop                  |                                |
// | jump-shot move      | 0..35; 15 and 16 are the two fadeaways       | `Shooting::script`             |
// | the shot's fade     | the fade-away flag                           | `Shooting::fade`               |
// | flight kind         | -1 no pass record; else the route: 0 to the  | `ball.pass`: the index of its  |
// |                     | receiver, 1 the glass, 2 a head pass-out's   | `target` (ball::PassTarget),   |
// |                     | toss, 3 a board pass-out's; the second leg   | with `thrower` and `receiver`  |
// |                     | of either keeps both players and is route 0  |                                |
// | native ball state   | 1 loose (not off a rebound), 5 a clean shot  | World::native_ball_state       |
// | inbound pending     | the restart countdown runs                   | `restart` == 1                 |
// | staged              | a special-move sequence runs                 | `staged.sequence`              |
// | trick id            | 5, 20, 21, 24 of the `Trick` event           | the trick's script row         |
// | front kind          | 1, 2                                         | World::front_kind (AI act kind)|
// | attacked hoop       | hoop 0 while team 0 has the ball, else 1     | `hoops[target_hoop(possession)]`|
//
// Every player in the World's list is on the court: the World keeps no benched players.

namespace {

namespace player = body::player;

// The action codes by the action's kind, in the order of player::ActionValue.
constexpr std::array<std::uint8_t, std::variant_size_v<player::ActionValue>> kActionCodes{
    3,   // None
    4,   // Shooting
    5,   // Dunking
    6,   // Layup
    7,   // PumpFake
    8,   // Passing
    9,   // Stealing
    10,  // Jumping
    11,  // Trick
    12,  // Stumbling
    13,  // Dive
    14,  // Scoop
    15,  // TipJump
    16,  // ReboundJump
};
constexpr std::uint8_t kBlockJump = 1;
constexpr std::uint8_t kPlainHop = 2;
constexpr std::uint8_t kNoJumpKind = 255;

}  // namespace

bool LessonView::person(std::size_t i) const {
  w_.check_player(i);
  return i < w_.person.size() && w_.person[i] != 0;
}

std::size_t LessonView::team(std::size_t i) const { return w_.player_at(i).team == 0 ? 0 : 1; }

bool LessonView::inbound_pending() const { return w_.restart == 1; }

std::uint8_t LessonView::phase_state() const {
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(w_.phase.state, 255));
}

career::school::Flight LessonView::flight() const {
  if (!w_.ball.pass) return career::school::Flight{};
  const ball::PassFlight& pass = *w_.ball.pass;
  return career::school::Flight{static_cast<std::int64_t>(pass.target.index()), pass.thrower, pass.receiver};
}

std::uint8_t LessonView::native_ball_state() const {
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(w_.native_ball_state(), 255));
}

std::optional<float> LessonView::shot_clock() const {
  if (w_.rules.shot_clock_on == 0) return std::nullopt;
  return w_.shot_clock;
}

float LessonView::meter(std::size_t team) const {
  const rules::kovo::TeamRecord& t = w_.teams[team == 0 ? 0 : 1];
  return static_cast<float>(t.meter) + t.meter_fraction;
}

float LessonView::turbo(std::size_t pool) const {
  if (pool >= w_.turbo_pools.size())
    throw kovo_base::Panic(fmt::format("turbo pool {} out of range (6 pools)", pool));
  return w_.turbo_pools[pool];
}

career::school::Action LessonView::action(std::size_t i) const {
  const player::Action& a = w_.player_at(i).action;
  career::school::Action out;
  out.code = kActionCodes[a.index()];
  if (const auto* jump = a.get_if<player::Jumping>()) {
    out.sub1 = jump->block ? kBlockJump : kPlainHop;
    out.sub2 = jump->block ? jump->block->script : kNoJumpKind;
  } else if (const auto* shot = a.get_if<player::Shooting>()) {
    out.jump_shot = true;
    out.fade = shot->fade;
    out.jump_move = shot->script;
  } else if (a.get_if<player::Dunking>() != nullptr) {
    out.dunk = true;
  }
  return out;
}

bool LessonView::on_court(std::size_t i) const {
  w_.check_player(i);
  return true;
}

std::array<float, 2> LessonView::at(std::size_t i) const { return w_.player_at(i).position; }

std::array<float, 2> LessonView::hoop() const {
  const Hoop& h = w_.hoops[target_hoop(w_.possession)];
  return {h.centre[0], h.centre[2]};
}

bool LessonView::advanced_move(std::size_t i) const { return w_.advanced_move(i).first; }

bool LessonView::can_dunk(std::size_t i) const { return w_.dunk_on(i, true) == 2; }

}  // namespace kovo_sim

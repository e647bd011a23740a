// The tick's small steps, those that belong to no phase of their own: the combo chain at the
// tick's start, the frozen receiver, the AI's frame, the fumble, the turbo double tap and the
// turbo owners, lesson 16's dive, the wind-up's resume, the set-up word's turbo and the assist.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <variant>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/rules/turbo.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim::tick {

namespace {

using body::player::Player;

std::size_t side_of(const Player& p) { return p.team == 0 ? 0 : 1; }

bool is_person(const World& w, std::size_t i) { return i < w.person.size() && w.person[i] != 0; }

// The turbo buttons in their order in `turbo_taps`.
constexpr std::array<std::uint16_t, 4> kTurboButtons{input::button::kTurbo1, input::button::kTurbo2,
                                                     input::button::kTurbo3, input::button::kTurbo4};
// A turbo button pressed again within this many ticks of its release is a double tap.
constexpr std::uint64_t kDoubleTap = 10;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

}  // namespace

// --- The tick's start -----------------------------------------------------------------------------

void combo_tick_start(World& w, const Tick& t) {
  std::uint32_t h = t.start_holder_bits;
  if (t.start_holder) {
    const auto* trick = w.player_at(*t.start_holder).action.get_if<body::player::Trick>();
    if (trick != nullptr && trick->id.script != 75) h |= 0x400;  // 75: the clear-out
  }
  const std::uint32_t s = t.start_situation;
  const bool staged = w.staged_running();
  body::combo::Chain& c = w.combo;
  body::combo::Slot& newest = c.slots[5];
  if (newest.kind >= 0) {
    const bool sparse = (w.tick & 0x11) != 0x11;
    if (staged || s == 5 || s == 6 || (h & 0x8088) != 0 || (sparse && (s == 4 || (h & 0x400) != 0))) {
      newest.span = kovo_base::wrapping_add(newest.span, 1);
    }
  }
  if (staged) return;
  c.pattern = -1;
  c.bonus = 0;
  if (c.clear) {
    c.clear = false;
    c.slots.fill(body::combo::Slot{-1, -1, 0, -1, 0});
  }
}

void freeze_receiver(World& w) {
  std::optional<std::size_t> receiver;
  if (w.pass_windup && w.ball.holder() == w.pass_windup->passer) {
    receiver = w.pass_windup->receiver;
  } else if (std::holds_alternative<ball::Pass>(w.ball.state) && w.ball.pass) {
    receiver = w.ball.pass->receiver;
  }
  if (!receiver) {
    w.frozen_receiver.reset();
    return;
  }
  if (w.frozen_receiver && w.frozen_receiver->player == *receiver) return;
  w.check_player(*receiver);
  const input::Input before = *receiver < w.last_inputs.size() ? w.last_inputs[*receiver] : input::Input{};
  w.frozen_receiver = FrozenReceiver{*receiver, before.move_word, before.aim_word};
}

void mark_players(World& w, Tick& t) {
  for (std::size_t i = 0; i < t.count; ++i) {
    t.computer[i] = t.inputs[i].is_computer();
    t.pad_off[i] = w.pad_off(i);
  }
}

bool ai_wanted(const World& w, const Tick& t) {
  if (w.restart == 1 && w.players.size() == 6 && !w.restart_hold) return true;
  for (std::size_t i = 0; i < t.count; ++i) {
    if (t.computer[i] || t.pad_off[i]) return true;
  }
  return false;
}

void visiting_order(const World& w, Tick& t) {
  for (std::size_t k = 0; k < t.count; ++k) {
    t.order[k] = t.count == 6 ? w.update_order[k] : static_cast<std::uint8_t>(t.count - 1 - k);
  }
}

void ai_frame(const World& w, Tick& t) {
  const std::size_t n = t.count;
  ai::Frame& f = t.frame;
  f.computer.resize(n);
  f.pad_off.resize(n);
  f.inputs.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    f.computer[i] = t.computer[i] ? 1 : 0;
    f.pad_off[i] = t.pad_off[i] ? 1 : 0;
    f.inputs[i] = t.inputs[i];
  }
  f.restart_drive = w.restart == 1 && n == 6 && !w.restart_hold;
  f.person_team = t.team_has_person;
  t.ai_ran = true;
}

// --- The player loop ------------------------------------------------------------------------------

bool fumble(World& w, std::size_t i) {
  w.check_player(i);
  Player& p = w.players[i];
  if (p.fumble_delay > 0) --p.fumble_delay;
  if (w.restart != 0) return false;
  if (side_of(p) != (w.possession != 0 ? 1u : 0u)) {
    p.fumble = false;
    return false;
  }
  if (!p.fumble || p.fumble_delay != 0) return false;
  p.fumble = false;
  if (w.ball.holder() != i) return false;

  // A player already falling out of his trick's move keeps that fall.
  const auto channel = w.channel(i);
  const std::optional<std::uint16_t> clip = channel ? channel->clip : std::nullopt;
  if (!(clip && ((*clip >= 262 && *clip <= 265) || *clip == 188 || *clip == 189))) {
    const std::uint32_t d = w.generator.next_u32() % 100;
    const std::uint8_t kind = d >= 75 ? 48 : d >= 50 ? 51 : d >= 25 ? 49 : 52;
    w.begin_reaction_by(i, kind, 0);
    w.reaction_tick(i);
  }

  const std::uint32_t d1 = w.generator.next_u32();
  const std::uint32_t d2 = w.generator.next_u32();
  const auto a =
      static_cast<std::uint32_t>(angle::unmasked_steps_of_radians(w.players[i].facing + angle::kPi)) -
      (d1 & 0xFF);
  ball::Ball& b = w.ball;
  b.state = ball::Loose{};
  b.shot.reset();
  b.pass.reset();
  b.rebound = false;
  b.touched = false;
  b.velocity = {angle::cos1024((a + 896) & 1023) * -0.35f * 60.0f, 7.5f,
                angle::cos1024((a + 128) & 1023) * -0.35f * 60.0f};
  b.flight_time = {};
  b.spin_axis = {0.0f, 1.0f, 0.0f};
  b.spin = angle::uniform(d2) * 0.075f + 0.075f;
  b.airborne = true;

  constexpr std::uint16_t kFumbleWait = 60;
  if (const auto o = w.nearest_opponent(i)) w.players[*o].catch_wait = kFumbleWait;
  w.players[i].catch_wait = kFumbleWait;
  return true;
}

void turbo_double_tap(World& w, Tick& t, std::size_t i) {
  w.check_player(i);
  if (i >= w.turbo_taps.size()) return;
  std::array<std::uint64_t, 4>& taps = w.turbo_taps[i];
  const std::uint16_t now = t.inputs[i].buttons;
  const std::uint16_t before = i < w.last_inputs.size() ? w.last_inputs[i].buttons : 0;
  if (t.inputs[i].is_computer()) return;
  for (std::size_t k = 0; k < kTurboButtons.size(); ++k) {
    const std::uint16_t b = kTurboButtons[k];
    if ((before & b) != 0 && (now & b) == 0) {
      taps[k] = w.tick;
    } else if ((t.presses[i] & b) != 0 && taps[k] != kNever && w.tick - taps[k] < kDoubleTap) {
      t.presses[i] |= input::button::kDive;
    }
  }
}

void turbo_owner(World& w, std::size_t i) {
  w.check_player(i);
  if (i >= w.turbo_owner.size()) return;
  const std::size_t side = side_of(w.players[i]);
  bool person_team = false;
  for (std::size_t k = 0; k < w.players.size(); ++k) {
    if (side_of(w.players[k]) == side && is_person(w, k)) person_team = true;
  }
  std::uint8_t& owner = w.turbo_owner[i];
  if (person_team) {
    owner = is_person(w, i) ? 1 : 0;
    return;
  }
  if (const auto h = w.ball.holder()) {
    const std::size_t possession = w.possession != 0 ? 1 : 0;
    if (side == possession) {
      owner = *h == i ? 1 : 0;
    } else {
      const Player& holder = w.player_at(*h);
      owner = side_of(holder) != side && w.place_in_team(*h) == w.place_in_team(i) ? 1 : 0;
    }
    return;
  }
  if (std::holds_alternative<ball::Pass>(w.ball.state) && w.ball.pass) {
    const ball::PassFlight& p = *w.ball.pass;
    const bool pass_out =
        std::holds_alternative<ball::ToPlayer>(p.target) || std::holds_alternative<ball::ToHoop>(p.target);
    if (pass_out && p.thrower == p.receiver) owner = 0;
  }
}

void turbo_tick(World& w, const Tick& t, std::size_t i) {
  if (i >= w.turbo_owner.size() || w.turbo_owner[i] == 0) return;
  rules::turbo::tick(w.turbo_pools, w.turbo_of(i).pool, t.inputs[i].buttons,
                     static_cast<std::int32_t>(w.phase.state));
  w.sync_turbo();
}

void lesson_dive(World& w, Tick& t, std::size_t i) {
  if (!w.lesson.on || w.lesson.kind != 16 || is_person(w, i)) return;
  if (std::holds_alternative<ball::Loose>(w.ball.state) && !w.ball.rebound && w.toss.state != 2) {
    t.presses[i] &= static_cast<std::uint32_t>(~input::button::kDive);
  }
}

// --- After the player loop ------------------------------------------------------------------------

void resume_windup(World& w) {
  if (!w.pass_windup) return;
  const PassWindup& wind = *w.pass_windup;
  w.check_player(wind.passer);
  Player& p = w.players[wind.passer];
  if (!p.action.is_none()) return;
  const std::uint8_t release = body::timing::pass_row_at(wind.row).release;
  const auto frame = static_cast<std::uint16_t>(std::int32_t{release} - std::int32_t{wind.tick} + 1);
  p.action = body::player::Passing{0.0f, wind.row, frame};
}

void setup_turbo(World& w) {
  if ((w.rules.setup_word & 0xFF) == 0) return;
  rules::turbo::refill(w.turbo_pools);
  w.sync_turbo();
}

void assist_tick(World& w) {
  if (std::holds_alternative<ball::Shot>(w.ball.state)) w.stats.shot_up = true;
  if (!w.ball.holder() || !w.assister) return;
  if (w.assister->timer < 2) {
    w.assister.reset();
  } else {
    --w.assister->timer;
  }
}

}  // namespace kovo_sim::tick

namespace kovo_sim {

// --- The tick --------------------------------------------------------------------------------------

namespace {

// Lends the world's AI frame lists to the tick and takes them back however the tick ends.
class FrameLoan {
 public:
  FrameLoan(World& w, tick::Tick& t) : w_(w), t_(t) { std::swap(t_.frame, w_.frame_store.frame); }
  FrameLoan(const FrameLoan&) = delete;
  FrameLoan& operator=(const FrameLoan&) = delete;
  ~FrameLoan() { std::swap(t_.frame, w_.frame_store.frame); }

 private:
  World& w_;
  tick::Tick& t_;
};

void keep_inputs(World& w, const tick::Tick& t, bool computer_as_zero) {
  for (std::size_t k = 0; k < w.last_inputs.size(); ++k) {
    const input::Input& in = k < t.count ? t.inputs[k] : input::Input{};
    w.last_inputs[k] = computer_as_zero && in.is_computer() ? input::Input{} : in;
  }
}

std::size_t side_of(const body::player::Player& p) { return p.team == 0 ? 0 : 1; }

// The tick's inputs copied in (the zero input past the list's end), and the ball's holder, his
// action bits and the ball situation at its start.
void open_tick(World& w, tick::Tick& t, std::span<const input::Input> inputs) {
  for (std::size_t k = 0; k < t.count; ++k) {
    t.has_input[k] = k < inputs.size();
    t.inputs[k] = t.has_input[k] ? inputs[k] : input::Input{};
  }
  t.start_holder = w.ball.holder();
  t.start_holder_bits = t.start_holder ? w.holder_bits_of(*t.start_holder) : 0;
  t.start_situation = w.ball_situation(false);
}

// A running staged special move replaces the tick: the hand-off of the game's players, the staged
// scene's tick and the special-move task; the inputs (a computer's as the zero input) and the
// pads kept, and the tick counter rises.
void staged_tick(World& w, tick::Tick& t) {
  w.game_hand_off(std::span(t.inputs).first(t.count));
  w.step_staged();
  w.step_brevanto_task();
  keep_inputs(w, t, true);
  w.side_pads = t.pads;
  ++w.tick;
}

// The game phase's start, who of the players a person steers, the turbo pools' copies, and the
// control switching of each side (outside live play only for the side the phase names not), the
// game's hand-off and the stick latches.
void control(World& w, tick::Tick& t, std::span<const input::Input> inputs) {
  w.start_phase();
  for (std::size_t i = 0; i < t.count && i < w.person.size(); ++i) {
    w.person[i] = i >= inputs.size() || !inputs[i].is_computer() ? 1 : 0;
  }
  w.sync_turbo();
  const std::span<input::Input> tick_inputs = std::span(t.inputs).first(t.count);
  const bool live = w.phase.state == 2 || w.phase.state == 3;
  if (!(w.phase.side == 0 && !live)) w.switch_side(0, tick_inputs);
  if (!(w.phase.side == 1 && !live)) w.switch_side(1, tick_inputs);
  w.game_hand_off(tick_inputs);
  w.update_stick_latches();
}

// The frozen receiver, the players marked computer or steered, the teams with a person, the AI's
// team step when it is wanted, and the order the players take their turns in.
void plan_turns(World& w, tick::Tick& t) {
  tick::freeze_receiver(w);
  tick::mark_players(w, t);
  for (std::size_t i = 0; i < t.count; ++i) {
    if (!t.computer[i]) t.team_has_person[side_of(w.players[i])] = true;
  }
  if (tick::ai_wanted(w, t)) {
    tick::ai_frame(w, t);
    w.ai_team_step(t.frame);
  }
  tick::visiting_order(w, t);
}

// The restart's countdown, or while the opening toss waits its inputs (the AI's where it drives)
// and pads kept; true when the toss's wait takes the whole tick (the tick counter rises).
bool restart_or_toss(World& w, tick::Tick& t) {
  if (w.restart == 1) {
    w.count_down_restart();
  } else if (w.restart == 0 && w.toss.state == 1) {
    if (t.ai_ran) {
      for (std::size_t k = 0; k < t.count; ++k) {
        if (const auto in = w.ai_player(t.frame, t.order[k])) t.inputs[t.order[k]] = *in;
      }
    }
    keep_inputs(w, t, false);
    w.side_pads = t.pads;
    if (w.toss_wait()) {
      ++w.tick;
      return true;
    }
  }
  return false;
}

// The players' and the ball's positions before anyone moves, in the control tables and the tick.
void note_start_positions(World& w, tick::Tick& t) {
  if (!w.control_tables) w.control_tables.emplace();
  w.control_tables->points.resize(t.count);
  for (std::size_t k = 0; k < t.count; ++k) {
    w.control_tables->points[k] = w.players[k].position;
    t.positions_at_start[k] = w.players[k].position;
  }
  w.control_tables->tail = w.ball.position;
  t.ball_at_start = w.ball.position;
}

// The phases of player i's turn after his buttons, in the tick's order.
void phases_of_turn(World& w, tick::Tick& t, std::size_t i) {
  tick::block_test(w, i, t);
  tick::turn_receiver(w, i, t);
  tick::start_catch(w, i, t);
  tick::free_ball(w, i, t);
  tick::continue_catch(w, i, t);
  tick::count_down_passout(w, i, t);
  tick::aloft(w, i, t);
  tick::before_legs(w, i, t);
  tick::legs(w, i, t);
  t.walking[i] = t.inputs[i];
  t.walking[i].move_word = t.stick[i];
  tick::trick_tick(w, i, t);  // ends with his reaction tick
  tick::stand_tick(w, i, t);
  tick::action_turn(w, i, t);
  tick::head_look(w, i, t);
}

// The turn of the k-th player in the visiting order: his input (the AI's where it drives him) and
// new presses, the wind-up, the toss, turbo, the orders to a computer holder, lesson 16's dive and
// the fumble; then his buttons (a restart's pass press in a six-player restart). A staged move his
// buttons started breaks out of the tick (false); otherwise the phases of his turn follow in
// order, and his input is kept.
bool player_turn(World& w, tick::Tick& t, std::size_t k) {
  const std::size_t i = t.order[k];
  tick::freeze_receiver(w);
  if (t.ai_ran) {
    if (const auto in = w.ai_player(t.frame, i)) t.inputs[i] = *in;
  }
  const std::uint16_t held_before = i < w.last_inputs.size() ? w.last_inputs[i].buttons : 0;
  t.presses[i] = t.inputs[i].buttons & static_cast<std::uint16_t>(~held_before);
  tick::release_windup(w, i, t);
  if (w.toss.state == 2 && std::holds_alternative<ball::Loose>(w.ball.state)) {
    w.toss_roll(i, static_cast<std::uint16_t>(t.presses[i]));
    w.toss_jump(i);
    if (const auto hand = w.tip_jump_tick(i)) (void)w.tip_pass(i, *hand);
  }
  tick::turbo_double_tap(w, t, i);
  tick::turbo_owner(w, i);
  tick::turbo_tick(w, t, i);
  tick::order_holder(w, i, t);
  tick::lesson_dive(w, t, i);
  const bool fumbled = tick::fumble(w, i);
  const bool pending = w.staged.start.has_value();
  if (!fumbled) {
    if (w.restart == 0) {
      w.buttons(i, t);
    } else if ((t.presses[i] & input::button::kPass) != 0 && w.restart == 1 && t.count == 6 &&
               !w.restart_hold && w.ball.holder() == i && w.players[i].action.is_none()) {
      w.pass_button(i, t.inputs[i], false, t.positions_at_start);
    }
    if (w.staged.sequence || (!pending && w.staged.start)) {
      tick::staged_break_out(w, t, i, k + 1);
      return false;
    }
  }
  phases_of_turn(w, t, i);
  w.last_inputs[i] = t.inputs[i];
  tick::end_turn_timers(w, i);
  return true;
}

// After the turns: the wind-up resumed, the rims, the contacts from where the players stood, the
// set-up word's turbo and the assist, the ball's step (its movement kept) and the special-move
// task.
void after_turns(World& w, tick::Tick& t,
                 const std::optional<std::pair<std::size_t, std::array<float, 3>>>& offset) {
  tick::resume_windup(w);
  w.rims[0].update();
  w.rims[1].update();
  (void)w.step_contacts(std::span(t.positions_at_start).first(t.count));
  tick::setup_turbo(w);
  tick::assist_tick(w);
  const std::array<float, 3> before = w.ball.position;
  w.step_ball(offset);
  for (std::size_t a = 0; a < 3; ++a) w.ball.moved[a] = w.ball.position[a] - before[a];
  w.step_brevanto_task();
}

}  // namespace

void World::step(std::span<const input::Input> inputs) {
  if (!poses) throw kovo_base::Panic("a match can't play without the disc's animations (World::install)");
  if (players.size() > tick::kMaxPlayers) {
    throw kovo_base::Panic(fmt::format("{} players, more than a world holds", players.size()));
  }
  events.clear();
  // Room for a busy tick's events made once (a copied world's list has none to spare), so that
  // a tick in a running match allocates nothing for them.
  constexpr std::size_t kEventsRoom = 32;
  if (events.capacity() < kEventsRoom) events.reserve(kEventsRoom);
  const bool over_at_start = restart == 2;
  tick::Tick t;
  t.count = players.size();
  FrameLoan loan(*this, t);
  open_tick(*this, t, inputs);
  tick::combo_tick_start(*this, t);
  t.pads = side_pads_of(players, inputs);
  promote_staged();
  if (staged.sequence) {
    staged_tick(*this, t);
    return;
  }
  control(*this, t, inputs);
  plan_turns(*this, t);
  if (restart_or_toss(*this, t)) return;
  note_start_positions(*this, t);
  const auto offset = held_offset();
  for (std::size_t k = 0; k < t.count; ++k) {
    if (!player_turn(*this, t, k)) return;
  }
  after_turns(*this, t, offset);
  bool basket = false;
  for (const Event& e : events) basket = basket || std::holds_alternative<event::Score>(e);
  const rules::game_phase::PhaseResult result = phase.update(phase_context(basket, over_at_start));
  tick::phase_results(*this, result);
  tick::tick_end(*this, t);
}

}  // namespace kovo_sim

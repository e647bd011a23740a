// Which player each person steers: the switch by the pass button on defence, the hand-off to the
// player who gets the ball on offence, the players the AI steers for a person this tick and the
// pads of the sides' only persons.
#include <cmath>
#include <variant>

#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

namespace {

std::size_t side_of(const body::player::Player& p) { return p.team == 0 ? 0 : 1; }

// The input a player keeps once his person has left him: a computer input doing nothing.
constexpr input::Input kNeutral{0, 0, input::button::kComputer, 0, 0};

// The sum of the person flags of a side's players (a flag of 2 counts twice).
std::uint32_t persons_of(const World& w, std::size_t side) {
  std::uint32_t sum = 0;
  for (std::size_t k = 0; k < w.players.size() && k < w.person.size(); ++k) {
    if (side_of(w.players[k]) == side) sum += w.person[k];
  }
  return sum;
}

bool is_person(const World& w, std::size_t i) { return i < w.person.size() && w.person[i] != 0; }

// The pass the ball is on, when it is in the air with its record.
const ball::PassFlight* pass_in_air(const ball::Ball& b) {
  return std::holds_alternative<ball::Pass>(b.state) && b.pass.has_value() ? &*b.pass : nullptr;
}

// A throw at a player's head or at the board (route codes 2 and 3): its receiver runs under it.
// The record keeps one receiver, so its receiver fields always agree.
bool pass_out(const ball::PassFlight& p) {
  return std::holds_alternative<ball::ToPlayer>(p.target) || std::holds_alternative<ball::ToHoop>(p.target);
}

// b takes a's input; a is left the neutral computer input.
void move_input(std::span<input::Input> inputs, std::size_t a, std::size_t b) {
  inputs[b] = inputs[a];
  inputs[a] = kNeutral;
}

}  // namespace

std::optional<std::size_t> World::person_on(std::size_t side) const {
  std::uint32_t sum = 0;
  std::optional<std::size_t> first;
  for (std::size_t k = 0; k < players.size() && k < person.size(); ++k) {
    if (players[k].team != side || person[k] == 0) continue;
    sum += person[k];
    if (!first) first = k;
  }
  if (sum != 1) return std::nullopt;
  return first;
}

std::array<std::optional<input::Input>, 2> World::side_pads_of(std::span<const body::player::Player> players,
                                                               std::span<const input::Input> inputs) {
  std::array<std::optional<input::Input>, 2> pads{};
  for (std::size_t t = 0; t < 2; ++t) {
    std::size_t count = 0;
    std::optional<std::size_t> only;
    for (std::size_t i = 0; i < players.size(); ++i) {
      if (side_of(players[i]) != t) continue;
      if (i < inputs.size() && inputs[i].is_computer()) continue;
      ++count;
      only = i;
    }
    if (count == 1 && *only < inputs.size()) pads[t] = inputs[*only];
  }
  return pads;
}

void World::move_control(std::size_t from, std::size_t to) {
  if (from == to) return;
  for (const std::size_t i : {from, to}) {
    if (i >= person.size()) {
      throw kovo_base::Panic(fmt::format("player index {} out of range ({} person flags)", i, person.size()));
    }
  }
  person[to] = person[from];
  person[from] = 0;
  sync_turbo();
}

std::optional<std::size_t> World::switch_target_seen(std::size_t i, std::uint8_t offscreen) const {
  check_player(i);
  const std::size_t n = players.size();
  const std::size_t side = side_of(players[i]);

  // Distances are taken where everybody stood when the tick began, while that record fits.
  const bool recorded = control_tables.has_value() && control_tables->points.size() == n;
  const auto at = [&](std::size_t k) -> std::array<float, 2> {
    check_player(k);
    return recorded ? control_tables->points[k] : players[k].position;
  };
  const std::array<float, 2> ball_point =
      recorded ? std::array<float, 2>{control_tables->tail[0], control_tables->tail[2]}
               : std::array<float, 2>{ball.position[0], ball.position[2]};

  bool hoop_mode = false;
  std::optional<std::size_t> target;
  constexpr std::uint32_t kAtTheRim = 0x2080;
  if (const auto h = ball.holder()) {
    hoop_mode = (actor_state_bits(*h) & kAtTheRim) != 0;
  } else if (std::holds_alternative<ball::Shot>(ball.state)) {
    hoop_mode = !ball.touched && (phase.side == static_cast<std::int32_t>(side) || ball.velocity[1] < 0.0f ||
                                  ball.position[1] > 8.0f);
  } else if (const ball::PassFlight* p = pass_in_air(ball)) {
    if (pass_out(*p)) {
      hoop_mode = (actor_state_bits(p->receiver) & kAtTheRim) != 0;
    } else {
      check_player(p->receiver);
      target = p->receiver;
    }
  }

  // Everybody by his distance to the ball. A player moves ahead of the one before him only while
  // that one is at least a whole foot farther, so this is an insertion sort and no other: the
  // order it leaves among near-equal distances is the console's.
  std::array<std::size_t, snapshot::kMaxPlayers> order{};
  std::array<float, snapshot::kMaxPlayers> distance{};
  const std::size_t m = std::min(n, order.size());
  for (std::size_t k = 0; k < m; ++k) {
    order[k] = k;
    distance[k] = kovo_base::vec::planar_distance(at(k), ball_point);
  }
  for (std::size_t k = 1; k < m; ++k) {
    for (std::size_t j = k; j > 0 && std::trunc(distance[order[j - 1]] - distance[order[j]]) >= 1.0f; --j) {
      std::swap(order[j - 1], order[j]);
    }
  }
  for (std::size_t k = 0; k < m; ++k) {
    if (side_of(players[order[k]]) != side) continue;
    if (order[k] == i) hoop_mode = true;
    break;
  }

  std::array<float, 2> reference = ball_point;
  if (target) {
    reference = at(*target);
  } else if (hoop_mode) {
    const auto& c = hoops[target_hoop(possession)].centre;
    reference = {c[0], c[2]};
  }

  std::optional<std::size_t> best;
  float best_score = 200.0f;
  for (std::size_t k = 0; k < n; ++k) {
    if (side_of(players[k]) != side || is_person(*this, k)) continue;
    float score = kovo_base::vec::planar_distance(at(k), reference);
    const body::player::Action& a = players[k].action;
    if (a.get_if<body::player::Stumbling>() != nullptr || a.get_if<body::player::Dive>() != nullptr)
      score += 3.0f;
    if (k <= 7 && ((offscreen >> k) & 1) != 0) score += 20.0f;
    if (score < best_score) {
      best_score = score;
      best = k;
    }
  }
  return best;
}

void World::switch_side(std::size_t side, std::span<input::Input> inputs) {
  const auto input_of = [&](std::size_t p) -> input::Input* {
    return p < inputs.size() ? &inputs[p] : nullptr;
  };
  // Before play and in the tip-off the pass button does nothing at all.
  if (phase.state == 0 || phase.state == 1) {
    for (std::size_t p = 0; p < players.size(); ++p) {
      if (side_of(players[p]) != side || !is_person(*this, p)) continue;
      if (input::Input* in = input_of(p)) in->buttons &= static_cast<std::uint16_t>(~input::button::kPass);
    }
    return;
  }
  for (std::size_t p = 0; p < players.size(); ++p) {
    if (side_of(players[p]) != side || !is_person(*this, p)) continue;
    input::Input* in = input_of(p);
    if (in == nullptr) continue;
    const bool alone = persons_of(*this, side) == 1;
    std::uint16_t before = 0;
    if (alone) {
      before = side_pads[side] ? side_pads[side]->buttons : 0;
    } else if (p < last_inputs.size()) {
      before = last_inputs[p].buttons;
    }
    const std::uint16_t pressed = in->buttons & static_cast<std::uint16_t>(~before);
    in->buttons &= static_cast<std::uint16_t>(~input::button::kPass);
    if ((pressed & input::button::kPass) == 0 || !alone || stick_latch[side]) continue;
    const auto t = switch_target_seen(p, in->offscreen);
    if (!t) continue;
    move_input(inputs, p, *t);
    move_control(p, *t);
  }
}

void World::game_hand_off(std::span<input::Input> inputs) {
  if (phase.state == 0 || (phase.side != 0 && phase.side != 1) || players.empty()) return;
  const auto s = static_cast<std::size_t>(phase.side);
  if (persons_of(*this, s) != 1 || stick_latch[s]) return;
  std::optional<std::size_t> receiver = ball.holder();
  if (!receiver) {
    if (const ball::PassFlight* p = pass_in_air(ball); p != nullptr && pass_out(*p)) receiver = p->receiver;
  }
  if (!receiver) return;
  check_player(*receiver);
  if (is_person(*this, *receiver) || side_of(players[*receiver]) != s) return;
  const auto q = person_on(s);
  if (!q) return;
  if (*q < inputs.size() && *receiver < inputs.size()) move_input(inputs, *q, *receiver);
  move_control(*q, *receiver);
}

bool World::pad_off(std::size_t i) const {
  check_player(i);
  if (i >= person.size() || person[i] != 1) return false;
  const std::array<float, 2>& at = players[i].position;
  if (std::abs(at[0]) > 40.5f || std::abs(at[1]) > 25.0f) return true;
  if (pass_windup && ball.holder() == pass_windup->passer) return pass_windup->receiver == i;
  if (const ball::PassFlight* p = pass_in_air(ball)) return p->receiver == i;
  return false;
}

void World::update_stick_latches() {
  for (std::size_t s = 0; s < 2; ++s) {
    if (persons_of(*this, s) != 1) stick_latch[s] = false;
  }
}

}  // namespace kovo_sim

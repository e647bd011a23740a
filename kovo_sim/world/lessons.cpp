// Lessons, settled presses and the AI drive, and the world's answers to the lesson rules.
#include <cmath>

#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/ai/drive.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/career/school.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

static_assert(career::school::Court<World>);

// --- Lessons --------------------------------------------------------------------------------------

void World::launch_lesson(std::uint8_t kind, std::size_t team, std::uint8_t value,
                          std::span<const input::Input> inputs) {
  if (team > 1) throw kovo_base::Panic(fmt::format("team index {} out of range (2 teams)", team));
  lesson = Lesson{true, kind, value};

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

}  // namespace kovo_sim

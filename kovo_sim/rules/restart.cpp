#include "kovo_sim/rules/restart.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <variant>

#include <fmt/format.h>

#include "base/vec.hpp"
#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_sim/ai/drive.hpp"
#include "kovo_sim/body/angle.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim::restart {

namespace {

struct Spot {
  float x;
  float z;
  float w;  // carried with the table; the spot geometry does not read it
};
using Row = std::array<Spot, 3>;

// As team 1 sees the court; team 0 mirrors x.
constexpr std::array<Row, 6> kOffence{{
    {{{47.0f, 16.0f, 1.0f}, {35.0f, 8.0f, 1.0f}, {32.0f, -10.0f, 15.0f}}},
    {{{47.0f, -16.0f, 1.0f}, {35.0f, -8.0f, 1.0f}, {32.0f, 10.0f, 15.0f}}},
    {{{12.0f, 31.5f, 1.0f}, {20.0f, 19.5f, 1.0f}, {13.0f, 0.0f, 20.0f}}},
    {{{-47.0f, 16.0f, 1.0f}, {-38.0f, 24.0f, 1.0f}, {-18.25f, 0.0f, 20.0f}}},
    {{{-47.0f, -16.0f, 1.0f}, {-38.0f, -24.0f, 1.0f}, {-18.25f, 0.0f, 20.0f}}},
    {{{-12.0f, 31.5f, 1.0f}, {-6.0f, 19.5f, 1.0f}, {-13.0f, 0.0f, 20.0f}}},
}};
constexpr std::array<Row, 6> kDefence{{
    {{{12.0f, 10.0f, 20.0f}, {22.0f, 12.0f, 1.0f}, {-13.0f, -10.0f, 30.0f}}},
    {{{12.0f, -10.0f, 20.0f}, {22.0f, -12.0f, 1.0f}, {-13.0f, 10.0f, 30.0f}}},
    {{{2.0f, 19.5f, 20.0f}, {6.0f, 12.5f, 1.0f}, {-7.0f, 0.0f, 30.0f}}},
    {{{-37.0f, 8.0f, 20.0f}, {-30.0f, 16.0f, 1.0f}, {-26.25f, 0.0f, 30.0f}}},
    {{{-37.0f, -8.0f, 20.0f}, {-30.0f, -16.0f, 1.0f}, {-26.25f, 0.0f, 30.0f}}},
    {{{-24.0f, 19.5f, 20.0f}, {-18.0f, 12.5f, 1.0f}, {-23.0f, 0.0f, 30.0f}}},
}};

constexpr float kFar = 100.0f;

float offence_sign(std::size_t team) { return team == 1 ? 1.0f : -1.0f; }

// A spot near an end line (else a side line) moves outward by a quarter of the height over 4 ft.
std::array<float, 2> nudge(float x, float z, float v) {
  v = kovo_base::min_number(kovo_base::max_number(v, 4.0f), 8.0f);
  const float a = (v - 4.0f) * 0.25f;
  if (std::fabs(x) > 42.0f) {
    x = x + std::copysign(a, x);
  } else if (std::fabs(z) > 26.5f) {
    z = z + std::copysign(a, z);
  }
  return {x, z};
}

float height_for(const Feet& feet, std::size_t team, const std::array<std::size_t, 3>& slots, std::size_t slot) {
  return feet[team][std::min<std::size_t>(slots[slot], 2)];
}

}  // namespace

RestartSpot spot_at(std::size_t kind, const std::array<std::size_t, 3>& slots, std::size_t restarting_team,
                    std::size_t team, std::size_t slot, const Feet& feet) {
  if (team > 1) throw kovo_base::Panic(fmt::format("team index {} out of range (2 teams)", team));
  if (slot > 2) throw kovo_base::Panic(fmt::format("restart slot {} out of range (3 slots)", slot));
  const std::size_t k = std::min<std::size_t>(kind, 5);
  const bool offence = team == restarting_team;
  const float off_sign = offence_sign(restarting_team);
  const float sign = offence ? off_sign : -off_sign;
  const Spot& own = (offence ? kOffence : kDefence)[k][slot];

  const auto at = nudge(sign * own.x, own.z, height_for(feet, team, slots, slot));
  std::array<float, 2> face{};
  if (offence) {
    const std::size_t other = slot == 0 ? 1 : 0;
    const Spot& o = kOffence[k][other];
    face = nudge(sign * o.x, o.z, height_for(feet, team, slots, other));
  } else {
    const Spot& first = kOffence[k][0];
    const Spot& same = kOffence[k][slot];
    const auto a = nudge(off_sign * first.x, first.z, height_for(feet, team, slots, 0));
    const auto b = nudge(off_sign * same.x, same.z, height_for(feet, team, slots, slot));
    face = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f};
  }

  RestartSpot s;
  s.position = {at[0], 0.0f, at[1], 1.0f};
  s.facing_point = {face[0], 0.0f, face[1], 1.0f};
  s.angle = angle::console_steps_of_direction(at[0] - face[0], at[1] - face[1]);
  return s;
}

RestartSpot spot(const Plan& plan, std::size_t restarting_team, std::size_t team, std::size_t player,
                 const Feet& feet) {
  std::size_t slot = player;
  for (std::size_t k = 0; k < 3; ++k) {
    if (plan.slots[k] == player) {
      slot = k;
      break;
    }
  }
  return spot_at(plan.kind, plan.slots, restarting_team, team, slot, feet);
}

PlanChoice plan(const PlanInput& in) {
  PlanChoice out;

  // The inbounder: the slot nearest the dead ball (slot 2 when nobody is within 100 ft).
  if (in.mode == 1) {
    out.inbounder = in.given;
  } else {
    out.inbounder = 2;
    float best = kFar;
    for (std::size_t k = 0; k < 3; ++k) {
      const float d = kovo_base::min_number(kovo_base::vec::planar_distance(in.candidates[k], in.reference), kFar);
      if (d < best) {
        out.inbounder = k;
        best = d;
      }
    }
  }

  const std::array<float, 2> reference{in.side == 0 ? -in.reference[0] : in.reference[0], in.reference[1]};

  // The kind whose inbound spot is nearest the dead ball; the end-line kinds 0 and 1 only on
  // request.
  out.kind = in.default_kind;
  float best = 10000.0f;
  for (std::size_t k = in.kind_by_nearest_spot ? 0 : 2; k < 6; ++k) {
    const float dx = kOffence[k][0].x - reference[0];
    const float dz = kOffence[k][0].z - reference[1];
    const float d2 = dx * dx + dz * dz;
    if (d2 < best) {
      out.kind = k;
      best = d2;
    }
  }
  if (in.inbounder_kind_two) out.kind = 2;

  const std::size_t a = out.inbounder;
  if (in.count < 2) {
    const Spot& s = kOffence[std::min<std::size_t>(out.kind, 5)][0];
    const float x = in.side == 0 ? -s.x : s.x;
    const auto target = nudge(x, s.z, in.heights[std::min<std::size_t>(in.slots[0], 2)]);
    out.receiver = 1;
    float near = kFar;
    for (std::size_t k = 0; k < 3; ++k) {
      if (k == a) continue;
      const float d = kovo_base::min_number(kovo_base::vec::planar_distance(in.candidates[k], target), kFar);
      if (d < near) {
        out.receiver = k;
        near = d;
      }
    }
  } else if (a == 0) {
    out.receiver = in.role_b ? 1 : 1 + (in.role_c ? 1 : 0);
  } else if (a == 1) {
    out.receiver = in.role_a ? 0 : 1 + (in.role_c ? 1 : 0);
  } else {
    out.receiver = in.role_a ? 0 : 1;
  }

  static constexpr std::array<std::array<std::size_t, 2>, 3> kOthers{{{1, 2}, {0, 2}, {0, 1}}};
  const auto& others = kOthers[std::min<std::size_t>(a, 2)];
  out.third = others[0] != out.receiver ? others[0] : others[1];
  return out;
}

}  // namespace kovo_sim::restart

namespace kovo_sim {

namespace {

constexpr float kGravity = 0.01125f;        // feet per tick per tick
constexpr float kTossApex = 20.0f;

// A player's place in his team, counted in player order from 0.
std::size_t place_in_team(const World& w, std::size_t player) {
  std::size_t place = 0;
  for (std::size_t i = 0; i < player; ++i) place += w.players[i].team == w.players[player].team ? 1 : 0;
  return place;
}

bool team_has_person(const World& w, std::size_t team) {
  for (std::size_t i = 0; i < w.players.size(); ++i) {
    if (w.players[i].team == team && i < w.person.size() && w.person[i] != 0) return true;
  }
  return false;
}

bool first_of_team(const World& w, std::size_t player) {
  const auto m = w.team_members(w.players[player].team);
  return !m.empty() && m.front() == player;
}

void stand_still(player::Player& p, std::array<float, 2> at, float facing) {
  p.position = at;
  p.facing = facing;
  p.course = facing;
  p.heading = facing;
  p.speed = 0.0f;
  p.height = 0.0f;
  p.action = player::None{};
}

pose::Scales body_scales(const player::Player& p) {
  if (p.body_scales.has_value()) return *p.body_scales;
  const float s = angle::body_scale(p.reach);
  return {s, s, 1.0f};
}

// The hand that reaches for the tip, by the clip's state bits: 4 the right hand, 8 the left, any
// other word midway between both.
pose::Vec3 tip_hand(const pose::WorldPose& pose, std::uint32_t state) {
  const pose::Vec3& right = pose.bones[19].position;
  const pose::Vec3& left = pose.bones[15].position;
  switch (state & 0xCu) {
    case 0x4:
      return right;
    case 0x8:
      return left;
    default:
      return kovo_base::vec::midpoint(right, left);
  }
}

struct TipRow {
  std::uint16_t clip;
  float start;
  float end;
};
// By tip kind: 0 the winner, 1 and 2 the losers.
constexpr std::array<TipRow, 3> kTipRows{{{380, 4.0f, 15.0f}, {384, 3.0f, 10.0f}, {382, 2.0f, 11.0f}}};

}  // namespace

// --- Restarts -----------------------------------------------------------------------------------

void World::start_restart(std::size_t team) {
  restart_hold = false;
  phase.state = 6;
  phase.side = static_cast<std::int32_t>(team);
  possession = team;

  restart = 1;
  restart_clock = players.size() == 6 ? 20.0f : 1.8f;
  restart_team = team;

  restart_ready = RestartReady{};
  restart_seen = 1;

  if (const auto holder = ball.holder(); holder.has_value() && players.at(*holder).team != team) {
    // The ball drops where it is; its position, velocity and holder record stay.
    ball.state = ball::Loose{};
    ball.shot.reset();
    ball.pass.reset();
    ball.rebound = false;
    ball.touched = false;
  }

  turbo::refill(turbo_pools);
  sync_turbo();
}

std::array<std::uint64_t, 4> World::restart_plan_values() const {
  static constexpr std::array<std::int32_t, 4> kTop{5, 2, 2, 2};
  std::array<std::uint64_t, 4> out{};
  for (std::size_t k = 0; k < 4; ++k) {
    out[k] = static_cast<std::uint64_t>(std::clamp(restart_plan[k], 0, kTop[k]));
  }
  return out;
}

void World::count_down_restart() {
  if (restart != 1) return;
  restart_clock += std::bit_cast<float>(std::uint32_t{0xBC888889});  // -1/60 as the console adds it
  if (restart_clock <= 0.0f) inbound(restart_team);
}

void World::finish_restart() {
  if (restart != 1) return;
  restart = 0;
  toss.state = 0;
  std::size_t who = 0;
  if (std::holds_alternative<ball::Pass>(ball.state) && ball.pass.has_value()) {
    who = ball.pass->thrower;
  } else {
    const std::uint64_t k = restart_plan_values()[1];
    const std::size_t place = k == 0 ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(k, 2));
    const auto team = team_members(restart_team);
    if (place < team.size()) who = team[place];
  }
  events.push_back(event::Inbound{who});
}

restart::Feet World::restart_feet() const {
  restart::Feet feet{};
  for (std::size_t t = 0; t < 2; ++t) {
    feet[t] = {4.0f, 4.0f, 4.0f};
    const auto team = team_members(t);
    for (std::size_t k = 0; k < team.size() && k < 3; ++k) {
      feet[t][k] = kovo_base::max_number(players[team[k]].reach / 1.5694f, 4.0f);
    }
  }
  return feet;
}

std::size_t World::place_formation(std::size_t team) {
  const std::array<std::vector<std::size_t>, 2> sides{team_members(0), team_members(1)};
  if (sides[0].size() >= 3 && sides[1].size() >= 3) {
    if (!(restart == 1 && restart_team == team)) start_restart(team);
    restart_hold = false;
    restart = 1;
    restart_clock = 20.0f;
    restart_team = team;
  }

  // The formation is set up on a fresh AI state; the match's own AI state is kept as it was.
  ai::State saved = std::move(ai);
  ai = ai::State{};
  ai::inbound::start_offence(*this, team);
  ai::inbound::start_defence(*this, team);
  ai = std::move(saved);

  const auto values = restart_plan_values();
  const restart::Plan plan{values[0], {values[1], values[2], values[3]}};
  const restart::Feet feet = restart_feet();
  for (std::size_t i = 0; i < players.size(); ++i) {
    const std::size_t side = players[i].team == 0 ? 0 : 1;
    const std::size_t place = std::min<std::size_t>(place_in_team(*this, i), 2);
    const restart::RestartSpot s = restart::spot(plan, restart_team, side, place, feet);
    stand_still(players[i], {s.position[0], s.position[2]}, angle::facing_of_steps(s.angle));
  }

  const auto& restarting = sides[restart_team == 0 ? 0 : 1];
  const std::size_t slot = plan.slots[0];
  if (slot < restarting.size()) return restarting[slot];
  return restarting.empty() ? 0 : restarting.front();
}

void World::snap_formation(std::size_t team) {
  if (players.size() != 6) {
    inbound(team);
    return;
  }
  const std::size_t inbounder = place_formation(team);
  take_ball(inbounder);
  sync_turbo();
}

// --- The opening toss ---------------------------------------------------------------------------

void World::start_opening_toss() {
  for (std::size_t i = 0; i < players.size(); ++i) {
    player::Player& p = players[i];
    const std::size_t place = place_in_team(*this, i);
    if (place < 3) {
      const float x = p.team == 1 ? -restart::kTossSpots[place][0] : restart::kTossSpots[place][0];
      const float z = restart::kTossSpots[place][1];
      stand_still(p, {x, z}, kovo_base::math::atan2(-x, -z));
    } else {
      p.speed = 0.0f;
      p.height = 0.0f;
      p.action = player::None{};
    }
  }

  // The referee holds the ball at centre court.
  ball.state = ball::Loose{};
  ball.shot.reset();
  ball.pass.reset();
  ball.position = {std::bit_cast<float>(std::uint32_t{0xBEA4B79A}), std::bit_cast<float>(std::uint32_t{0x40CBD176}),
                   std::bit_cast<float>(std::uint32_t{0xBF480B87})};
  ball.velocity = {};
  ball.flight_time = {};
  ball.spin_axis = {1.0f, 0.0f, 0.0f};
  ball.spin = 0.0f;
  ball.moved = {};
  ball.airborne = false;
  ball.in_net = false;
  ball.clean_bounce = false;
  ball.rebound = false;
  ball.touched = false;
  ball_delta = {};

  restart = 0;
  phase = game_phase::GamePhase{1, -1, 0, 0, 0, 0};
  possession = 0;
  shot_clock = rules.shot_clock_on != 0 ? rules.shot_clock_seconds : 0.0f;
  toss = Toss{1, 118};
  tip_off = TipOff{{-1, -1}, -1, {false, false}, true};
}

bool World::toss_wait() {
  if (toss.state != 1) return false;
  if (toss.countdown > 1) {
    --toss.countdown;
    return true;
  }
  throw_toss();
  toss.state = 2;
  return false;
}

void World::throw_toss() {
  const float h = ball.position[1];
  const float r = ball.radius;
  const float t_up = std::sqrt(2.0f * (kTossApex - h) / kGravity);
  const float t_down = std::sqrt(2.0f * (kTossApex - r) / kGravity);
  const float t = t_up + t_down;
  ball.velocity = {-ball.position[0] / t * 60.0f, t_up * kGravity * 60.0f, -ball.position[2] / t * 60.0f};

  std::array<float, 3> axis{};
  for (float& a : axis) {
    a = static_cast<float>(generator.next_u32() & 0x7FFFFFFFu) * 0x1p-31f - 0.5f;
  }
  const float len = kovo_base::vec::length(axis);
  ball.spin_axis = len > 0.0001f ? kovo_base::vec::divide(axis, len) : std::array<float, 3>{0.0f, 1.0f, 0.0f};
  ball.spin = std::bit_cast<float>(std::uint32_t{0x3D567751});  // pi / 60 per tick

  ball.state = ball::Loose{};
  ball.shot.reset();
  ball.pass.reset();
  ball.airborne = true;
}

void World::toss_roll(std::size_t player, std::uint16_t new_presses) {
  check_player(player);
  if (toss.state != 2 || !std::holds_alternative<ball::Loose>(ball.state) || tip_off.winner != -1) return;
  const std::size_t team = players[player].team == 0 ? 0 : 1;
  if (!first_of_team(*this, player) || !team_has_person(*this, team) || tip_off.rolls[team] != -1) return;
  if ((new_presses & input::button::shoot) == 0) return;

  const float y = ball.position[1];
  const float v = ball.velocity[1] / 60.0f;
  const float t = v / kGravity;
  const float apex = y + v * t - 0.005625f * t * t;
  const float low = 0.8f * apex;
  if (!(y >= low)) return;
  const float quality = (y - low) / (apex - low) * 20.0f;
  const std::int32_t roll = kovo_base::sat_cast<std::int32_t>(quality);
  tip_off.rolls[team] = std::clamp(roll >= 20 ? 20 : roll + 1, 1, 20);
}

void World::toss_jump(std::size_t player) {
  check_player(player);
  if (toss.state != 2 || !std::holds_alternative<ball::Loose>(ball.state)) return;
  const std::size_t team = players[player].team == 0 ? 0 : 1;
  if (!first_of_team(*this, player) || !(ball.velocity[1] < 0.0f)) return;
  const std::int32_t x = kovo_base::sat_cast<std::int32_t>(players[player].position[0]);
  if (x < -4 || x > 4 || tip_off.jumped[team]) return;

  if (tip_off.winner == -1) {
    for (std::size_t t = 0; t < 2; ++t) {
      if (tip_off.rolls[t] != -1) continue;
      tip_off.rolls[t] = team_has_person(*this, t) ? 1 : static_cast<std::int32_t>(generator.next_u32() % 20) + 1;
    }
    // Both teams are scored with the jumping skill and size of team 0's first player.
    std::int32_t jump = 0;
    std::int32_t reach = 0;
    const auto first = team_members(0);
    if (!first.empty()) {
      const player::Player& p = players[first.front()];
      jump = kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(99.0f * p.ratings[3]));
      reach = kovo_base::sat_cast<std::int32_t>(
          kovo_base::round_half_away(12.0f * kovo_base::max_number(p.reach / 1.5694f, 4.0f)));
    }
    const std::int64_t score0 = std::int64_t{tip_off.rolls[0]} * jump + reach;
    const std::int64_t score1 = std::int64_t{tip_off.rolls[1]} * jump + reach;
    tip_off.winner = score0 < score1 ? 3 : 0;
  }

  tip_off.jumped[team] = true;
  const std::size_t winning_team = tip_off.winner == 3 ? 1 : 0;
  const std::uint8_t kind = team == winning_team ? 0 : static_cast<std::uint8_t>((generator.next_u32() & 1u) + 1);
  if (players[player].action.is_none()) {
    player::TipJump jump;
    jump.script = kind;
    players[player].action = jump;
    events.push_back(event::Jump{player, false});
  }
}

std::optional<pose::Vec3> World::tip_jump_tick(std::size_t player) {
  check_player(player);
  player::Player& p = players[player];
  auto* jump = p.action.get_if<player::TipJump>();
  if (poses == nullptr || jump == nullptr || jump->script > 2) return std::nullopt;
  const TipRow& row = kTipRows[jump->script];
  const pose::Scales scales = body_scales(p);

  if (jump->tick == 8) {
    // Aim at where the ball will be 25 ticks from now.
    const auto& b = ball.position;
    const auto& v = ball.velocity;
    const pose::Vec3 ahead{b[0] + 25.0f * v[0] / 60.0f, b[1] + 25.0f * v[1] / 60.0f - 3.515625f,
                           b[2] + 25.0f * v[2] / 60.0f};
    const auto facing =
        static_cast<std::int32_t>(angle::console_steps_of_direction(p.position[0] - b[0], p.position[1] - b[2]));
    if (const auto local = poses->local(pose::clip_arg(row.clip, row.end, false))) {
      const pose::WorldPose placed =
          poses->place(*local, scales, pose::Placement{p.position[0], p.height, p.position[1], facing});
      const pose::Vec3 hand =
          tip_hand(placed, poses->state(row.clip, kovo_base::sat_cast<std::int32_t>(row.end)));
      jump->drift = {(ahead[0] - hand[0]) / 25.0f, (ahead[2] - hand[2]) / 25.0f};
      jump->vy = (ahead[1] - hand[1]) / 25.0f + 0.140625f;
      jump->up = true;
    }
  }

  const float f = static_cast<float>(jump->tick);
  float frame = 0.0f;
  if (jump->tick >= 8) {
    frame = kovo_base::min_number(row.start + (f - 8.0f) * (row.end - row.start) / 25.0f, row.end);
  } else if (jump->tick >= 3) {
    frame = row.start * (f - 3.0f) / 5.0f;
  }
  const auto facing = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(p.facing));
  const auto placed = poses->pose(pose::clip_arg(row.clip, frame, false), scales,
                                  pose::Placement{p.position[0], p.height, p.position[1], facing});
  if (!placed.has_value()) return std::nullopt;
  return tip_hand(*placed, poses->state(row.clip, kovo_base::sat_cast<std::int32_t>(frame)));
}

bool World::tip_pass(std::size_t player, const pose::Vec3& hand) {
  check_player(player);
  if (toss.state != 2 || !std::holds_alternative<ball::Loose>(ball.state) || tip_off.winner == -1) return false;
  const std::size_t team = players[player].team == 0 ? 0 : 1;
  if (team != (tip_off.winner == 3 ? 1u : 0u)) return false;
  const auto* jump = players[player].action.get_if<player::TipJump>();
  if (jump == nullptr || jump->script != 0) return false;
  const auto mates = team_members(team);
  if (mates.size() < 3) return false;
  if (!(kovo_base::vec::distance(hand, ball.position) <= 1.25f)) return false;

  take_ball(player);
  tip_pass_launch(player, mates[2]);
  events.push_back(event::Pass{player, mates[2], passing::PassStyle::Normal});
  return true;
}

}  // namespace kovo_sim

/*
 * Turns two tables of court spots into positions and facings for an inbound, and picks who
 * inbounds, who receives and from where. A plan maps a player to a slot, and kind and slot
 * together select the table entry for both the spot and its ready radius. Spots near the court's
 * edge shift outward with player height, and the points players face get the same shift. No state
 * is kept between calls.
 */
#include "kovo_sim/rules/restart.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/rules/restart_radius.hpp"

#include <fmt/format.h>

namespace kovo_sim::rules::restart {

namespace {

struct Spot {
  float x;
  float z;
  float w;  // the ready radius of the spot (the spot geometry does not read it)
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
// Rows and columns must line up with kOffence, because a defender is turned by the offence spot of
// the same kind and slot.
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
  // The clamp keeps the shift between 0 and 1 ft, so a height under 4 never pulls a spot inward.
  // At 6 ft the shift is 0.5: an x of -47 becomes -47.5, and z is then left alone.
  v = kovo_base::min_number(kovo_base::max_number(v, 4.0f), 8.0f);
  const float a = (v - 4.0f) * 0.25f;
  if (std::fabs(x) > 42.0f) {
    x = x + std::copysign(a, x);
  } else if (std::fabs(z) > 26.5f) {
    z = z + std::copysign(a, z);
  }
  return {x, z};
}

float height_for(const Feet& feet, std::size_t team, const std::array<std::size_t, 3>& slots,
                 std::size_t slot) {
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
    // The inbounder looks at the receiver; the receiver and the third man look at the inbounder.
    const std::size_t other = slot == 0 ? 1 : 0;
    const Spot& o = kOffence[k][other];
    face = nudge(sign * o.x, o.z, height_for(feet, team, slots, other));
  } else {
    const Spot& first = kOffence[k][0];
    const Spot& same = kOffence[k][slot];
    const auto a = nudge(off_sign * first.x, first.z, height_for(feet, team, slots, 0));
    const auto b = nudge(off_sign * same.x, same.z, height_for(feet, team, slots, slot));
    // A defender faces halfway between the inbound spot and the offence spot of his own slot: for
    // kind 2, slot 1, restarting team 1 and 4 ft heights, (12, 31.5) and (20, 19.5) give (16,
    // 25.5). In slot 0 both points are the inbound spot itself.
    face = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f};
  }

  RestartSpot s;
  s.position = {at[0], 0.0f, at[1], 1.0f};
  s.facing_point = {face[0], 0.0f, face[1], 1.0f};
  s.angle = angle::console_steps_of_direction(at[0] - face[0], at[1] - face[1]);
  return s;
}

float radius(std::size_t kind, bool offence, std::size_t slot) {
  if (slot > 2) throw kovo_base::Panic(fmt::format("restart slot {} out of range (3 slots)", slot));
  return (offence ? kOffence : kDefence)[std::min<std::size_t>(kind, 5)][slot].w;
}

RestartSpot spot(const Plan& plan, std::size_t restarting_team, std::size_t team, std::size_t player,
                 const Feet& feet) {
  std::size_t slot = player;
  for (std::size_t k = 0; k < 3; ++k) {
    // The first match wins: with slots {2, 0, 1}, player 0 gets slot 1.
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
      const float d =
          kovo_base::min_number(kovo_base::vec::planar_distance(in.candidates[k], in.reference), kFar);
      // Strictly nearer, so a tie keeps the lower slot and a distance capped at 100 never replaces
      // the default.
      if (d < best) {
        out.inbounder = k;
        best = d;
      }
    }
  }

  // The table is in team 1's view, so side 0 flips the dead ball's x before comparing.
  const std::array<float, 2> reference{in.side == 0 ? -in.reference[0] : in.reference[0], in.reference[1]};

  // The kind whose inbound spot is nearest the dead ball; the end-line kinds 0 and 1 only on
  // request.
  out.kind = in.default_kind;
  // Squared feet, so 10000 is the same 100 ft limit, and from there on default_kind stays. For
  // side 1, a dead ball at (10, 30) is 4 + 2.25 = 6.25 from kind 2's spot, which wins.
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
  // A count below 2 picks the receiver by distance to the inbound spot, so this must follow the
  // final choice of kind. The spot is flipped for side 0 because the candidates are not mirrored.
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
  // Takes the first remaining slot that is not the receiver: inbounder 0 with receiver 1 leaves 2.
  out.third = others[0] != out.receiver ? others[0] : others[1];
  return out;
}

}  // namespace kovo_sim::rules::restart

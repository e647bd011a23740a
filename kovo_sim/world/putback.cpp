// The three short ways of putting the ball up at the rim: the lay-in's release (a swat or the shot),
// the shot of a player behind or beside the board, and the put-back dunk of a rebound.
#include <array>
#include <bit>
#include <cmath>
#include <span>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/ball/putback_moves.hpp"
#include "kovo_sim/body/block.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

namespace {

// The most ticks of the ball's forecast a put-back reach test reads.
constexpr std::uint32_t kForecastTicks = 64;

using ball::putback::toward;
using kovo_base::vec::planar_distance;
using Vec3 = std::array<float, 3>;

void check_hoop(std::size_t h) {
  if (h > 1) throw kovo_base::Panic(fmt::format("hoop index {} out of range (2 hoops)", h));
}

// Turns an unknown id into a panic, so the callers can use the reference without a null test.
const body::timing_tables::MoveRow& row_at(std::uint8_t id) {
  const auto* row = body::timing::move_row(id);
  if (row == nullptr) throw kovo_base::Panic(fmt::format("move row {} out of range", id));
  return *row;
}

// Side 1 flips x only. Callers apply it before any rotation, so the flip is left for right in the
// move's own frame and not across the court.
Vec3 mirrored(const Vec3& v, std::size_t side) { return side == 1 ? Vec3{-v[0], v[1], v[2]} : v; }

Vec3 added(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

Vec3 midpoint(const Vec3& a, const Vec3& b) {
  return {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
}

}  // namespace

// Finds the nearest opponent in a Jumping action who is at least 1.2 off the floor and less than
// 3.5 away. Distance is planar, so his height counts only in the 1.2 test. On equal distances the
// lower index stays, because the comparison is strict. Empty when nobody qualifies.
std::optional<std::size_t> World::blocker(std::size_t i) const {
  const body::player::Player& p = player_at(i);
  std::optional<std::size_t> best;
  float nearest = 3.5f;
  for (std::size_t k = 0; k < players.size(); ++k) {
    const body::player::Player& o = players[k];
    if (o.team == p.team || o.action.get_if<body::player::Jumping>() == nullptr || !(o.height >= 1.2f))
      continue;
    const float d = planar_distance(p.position, o.position);
    if (d < nearest) {
      nearest = d;
      best = k;
    }
  }
  return best;
}

// Ends in exactly one of two ways, a swat by the blocker or a launched shot. The attempt is booked
// before that split, so both outcomes count it once.
void World::lay_in(std::size_t shooter, std::size_t hoop, const std::array<float, 3>& release) {
  check_player(shooter);
  check_hoop(hoop);
  const std::optional<std::size_t> b = blocker(shooter);
  stats.add_player(shooter, players[shooter].team, 10, 1);  // a swatted lay-in is still an attempt
  if (b) {
    // Keeps the top 24 bits of the draw, which a float holds exactly, giving a value from 0 up to
    // but not including 1. The draw happens only when there is a blocker, so moving it out of this
    // branch would shift the later random numbers of the match.
    const float u = static_cast<float>(generator.next_u32() >> 8) * 0x1p-24f;
    // The chance rises linearly with the rating from a floor of 0.1: a rating of 0.5 gives 0.25,
    // so a draw of 0.2 swats and a draw of 0.25 does not.
    if (players[*b].ratings[4] * 0.3f + 0.1f > u) {
      swat(*b, shooter, release, {hoops[hoop].centre[0], hoops[hoop].centre[2]});
      return;
    }
  }
  const ball::shooting::ShotCall call = shot_call(shooter, hoop, release, true, 0, false);
  ball::ShotFlight flight;
  flight.shooter = shooter;
  flight.hoop = hoop;
  flight.points = 1;
  flight.make = call.made;
  flight.at_rim = true;
  launch_shot(hoop, release, call, flight, 0, 0.0f);
}

// Chooses by how far he stands from the court's long axis: beyond 3.5 in z he takes a scripted
// jump shot, otherwise he starts a lay-up action. Both paths begin the script before they set the
// action.
void World::behind_board_shot(std::size_t player, std::size_t hoop) {
  check_player(player);
  check_hoop(hoop);
  body::player::Player& p = players[player];
  const float hx = hoops[hoop].centre[0];
  const float hz = hoops[hoop].centre[2];
  const float px = p.position[0];
  const float pz = p.position[1];
  if (std::fabs(pz) > 3.5f) {
    // A side-fading jump shot: fading right or left, with the hand his gait carries the ball in.
    const bool away = (hx < 0.0f) != (pz < 0.0f);
    // With the hoop at positive x and z = -5, away is true, so gait side 1 takes row 27 and any
    // other side row 29. With the hoop at negative x and the same z, away is false and side 2
    // takes row 28, any other side 30.
    const std::size_t row = away ? (p.gait.side == 1 ? 27 : 29) : (p.gait.side == 2 ? 28 : 30);
    begin_script(player, body::timing::shot_row(row).script);
    players[player].start_shot(hoop, {hx, hz}, 0, false, row);
    return;
  }
  // Under the board: a lay-up off it.
  constexpr std::uint8_t kRow = 101;
  begin_script(player, row_at(kRow).script);
  body::player::Player& q = players[player];
  q.begin_flight();
  const std::array<float, 2> target = toward(hx, hz, q.position, 1.8f);
  // When he already stands on the target there is no direction to take, so he keeps the heading he
  // has. The x difference goes first into atan2 because a heading of 0 points along positive z.
  if (planar_distance(target, q.position) > 0.001f) {
    q.heading = kovo_base::math::atan2(target[0] - px, target[1] - pz);
  }
  body::player::Layup layup;
  layup.hoop = hoop;
  layup.from = q.position;
  layup.to = target;
  layup.release = 49;
  layup.end = 62;
  layup.row = kRow;
  q.action = layup;
  events.push_back(event::Layup{player});
}

// Changes nothing and draws no random number; putback relies on it as its first gate. The
// conditions run from the buttons through team-mates and ball state to his place, facing and
// nearest opponent, and the first that fails refuses.
bool World::putback_allowed(std::size_t player, std::uint16_t buttons) const {
  check_player(player);
  // At least two of bits 4 to 7 must be down: 0x30 passes, 0x10 does not, and bits outside 0xF0
  // are ignored.
  if (std::popcount(static_cast<unsigned>(buttons & 0xF0)) < 2) return false;
  const body::player::Player& p = players[player];
  for (std::size_t k = 0; k < players.size(); ++k) {
    if (k == player || players[k].team != p.team) continue;
    const body::player::Action& a = players[k].action;
    if (a.is_none()) continue;
    // The tables are needed only once a team-mate is in some action, so with idle team-mates this
    // never panics.
    if (!steps) throw kovo_base::Panic("a match can't play without the disc's animations (World::install)");
    if ((body::block::holder_bits(*steps, a) & 0xE080) != 0) return false;
    // A team-mate still in his leap. (Every dunk has holder bits 0x0080 or 0x8000, so the test
    // above has already answered for him.)
    const auto* dunk = a.get_if<body::player::Dunking>();
    const auto* row = dunk != nullptr ? body::timing::move_row(dunk->row) : nullptr;
    if (row != nullptr && row->leaps() && body::leap::leaping(*steps, a)) return false;
  }
  if (ball.shot && ball.shot->level != 0) return false;
  if (std::holds_alternative<ball::Loose>(ball.state)) {
    // A loose ball qualifies only as a rebound and outside toss state 2. Apart from that only a
    // ball in its Shot state is accepted.
    if (toss.state == 2 || !ball.rebound) return false;
  } else if (!std::holds_alternative<ball::Shot>(ball.state)) {
    return false;
  }
  // Possession indexes the two hoops just below, so it must be checked first.
  if (possession > 1)
    throw kovo_base::Panic(fmt::format("offence team {} out of range (2 teams)", possession));
  const float ax = hoops[possession].centre[0];
  const float az = hoops[possession].centre[2];
  const std::uint32_t phi =
      static_cast<std::uint32_t>(angle::unmasked_steps_of_direction(p.position[0] - ax, p.position[1] - az)) &
      0x3FF;
  // On the court side of the hoop.
  if (p.position[0] > 0.0f) {
    // A direction of exactly 512 passes on both halves of the court, while a player at x = 0 is
    // refused whatever his direction.
    if (phi < 512) return false;
  } else if (p.position[0] < 0.0f) {
    if (phi > 512) return false;
  } else {
    return false;
  }
  const float dist = planar_distance(p.position[0], p.position[1], ax, az);
  // Both ends of the range are included. Written as a negated test, it also refuses a distance
  // that is not a number.
  if (!(dist >= 3.0f && dist <= 12.5f)) return false;
  // Facing the hoop.
  const auto facing = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(p.heading));
  const std::int32_t turn = angle::fold(static_cast<std::int32_t>(phi) - facing);
  // 227 of 1024 steps is about 80 degrees to either side, limits included.
  if (turn < -227 || turn > 227) return false;
  // No opponent close in front of him, the cone the wider the poorer a dunker he is.
  const std::int32_t rating = angle::rating_points(p.ratings[2]);
  if (const auto o = nearest_opponent(player)) {
    // A rating of 99 gives 100 and a rating of 0 gives 300.
    const auto half =
        kovo_base::sat_cast<std::uint32_t>((1.0f - static_cast<float>(rating) / 99.0f) * 200.0f + 100.0f);
    // The opponent must be both inside the cone and within 4.5 to stop the dunk. Only the nearest
    // one is tested, so a farther man in the cone does not count.
    if (in_cone(player, *o, half) && planar_distance(p.position, players[*o].position) <= 4.5f) return false;
  }
  return true;
}

// A false return leaves the player, the events and the random generator as they were, since the
// draw comes after both refusals.
bool World::putback(std::size_t player, std::uint16_t buttons) {
  if (!putback_allowed(player, buttons)) return false;
  const PutbackCandidates list = putback_candidates(player);
  if (list.empty()) return false;
  const PutbackCandidate pick = list[generator.next_u32() % list.size()];
  const std::uint8_t row = ball::putback::candidates()[pick.candidate].rows[pick.side];
  // Looked up before the script begins, so a bad row panics before the player is changed.
  const body::timing_tables::MoveRow& move = row_at(row);
  begin_script(player, move.script);
  const std::size_t hoop = target_hoop(players[player].team);
  const float hx = hoops[hoop].centre[0];
  const float hz = hoops[hoop].centre[2];
  players[player].start_dunk(hoop, toward(hx, hz, players[player].position, 1.2f),
                             body::player::DunkStyle::Putback, row, move.release, move.end);
  events.push_back(event::Dunk{player, hoop});
  return true;
}

// For each move and side it solves the launch velocity that carries the hand to its point at the
// rim in the move's airtime. It then compares the hand with the ball's forecast at two check ticks
// and keeps the pairs that touch the ball at either. An empty list makes putback refuse.
World::PutbackCandidates World::putback_candidates(std::size_t player) const {
  // The loop below adds at most one entry for each move and side, so this size is what keeps
  // out.count inside the array.
  static_assert(std::tuple_size_v<decltype(PutbackCandidates::items)> == 2 * ball::putback::kCandidates);
  const body::player::Player& p = player_at(player);
  PutbackCandidates out;
  if (angle::rating_points(p.ratings[2]) < 25) return out;
  if (possession > 1)
    throw kovo_base::Panic(fmt::format("offence team {} out of range (2 teams)", possession));

  const std::size_t hoop = target_hoop(p.team);
  const float hx = hoops[hoop].centre[0];
  const float hz = hoops[hoop].centre[2];
  const std::uint8_t sector = body::timing::sector(hx < 0.0f ? 768 : 256, {hx, hz}, p.position);
  const float ax = hoops[possession].centre[0];
  const float az = hoops[possession].centre[2];
  const std::int32_t phi = angle::unmasked_steps_of_direction(p.position[0] - ax, p.position[1] - az);
  const std::uint32_t phi10 = static_cast<std::uint32_t>(phi) & 0x3FF;
  // A quaternion holds half the turn angle. The division drops an odd step: 301 becomes 150, the
  // same turn as 300.
  const std::uint32_t half = phi10 / 2;
  const kovo_base::vec::Quat q{0.0f, input::native_sin_1024(half), 0.0f, angle::cos1024(half)};
  const auto turn = [&](const Vec3& v, std::size_t side) {
    return kovo_base::vec::rotate(q, mirrored(v, side));
  };

  float e = 0.0f;
  float c = 0.0f;
  if (p.body_scales) {
    e = (*p.body_scales)[0];
    c = kovo_base::max_number((*p.body_scales)[0], (*p.body_scales)[1]);
  } else {
    e = angle::body_scale(p.reach);
    c = e;
  }
  // Kind 1 is the second hand, kind 2 the first, and any other kind the point midway between them.
  // The result is an offset from the body, already mirrored and turned.
  const auto hand = [&](const ball::putback::HandSet& set, std::uint8_t kind, std::size_t side) {
    const Vec3 first =
        turn(added(kovo_base::vec::scale(set.first_c, c), kovo_base::vec::scale(set.first_e, e)), side);
    const Vec3 second =
        turn(added(kovo_base::vec::scale(set.second_c, c), kovo_base::vec::scale(set.second_e, e)), side);
    if (kind == 1) return second;
    if (kind == 2) return first;
    return midpoint(first, second);
  };

  // The forecast does not depend on its length: one path serves every reach test.
  std::array<body::rebound::PathPoint, kForecastTicks> forecast;
  const std::uint32_t reach = ball::putback::longest_reach();
  // The forecast buffer has a fixed size, so a longer reach in the move table must stop here and
  // not run past its end.
  if (reach > kForecastTicks) {
    throw kovo_base::Panic(
        fmt::format("put-back reach of {} ticks, more than the {} forecast", reach, kForecastTicks));
  }
  const std::span<const body::rebound::PathPoint> path(forecast.data(), reach);
  ball_path(std::span(forecast.data(), reach));
  const float touch = kovo_base::max_number(ball.radius, 1.5f);
  const Vec3 base{p.position[0], p.height, p.position[1]};
  const auto& table = ball::putback::candidates();
  const auto& sets = ball::putback::hand_sets();
  // Each move takes two neighbouring values of k: k = 5 is move 2, side 1.
  for (std::size_t k = 0; k < 2 * ball::putback::kCandidates; ++k) {
    const std::size_t j = k / 2;
    const std::size_t side = k % 2;
    const ball::putback::Candidate& cand = table[j];
    // The mask has one bit for each sector, so sector 3 needs bit 0x08. Moves that don't fit his
    // place are dropped before the costlier geometry.
    if (((cand.sectors[side] >> sector) & 1) == 0) continue;
    const Vec3 b = added(base, turn(kovo_base::vec::scale(cand.start, e), side));
    // The launch hand, and across the two hands for a two-handed move.
    const ball::putback::HandSet& launch = sets[j][2];
    const std::uint8_t launch_kind = cand.hands[1];
    const Vec3 l = hand(launch, launch_kind, side);
    const Vec3 first = hand(launch, 2, side);
    const Vec3 second = hand(launch, 1, side);
    const float dx = second[0] - first[0];
    const float dz = second[2] - first[2];
    // The mirrored side turns the other way. The unsigned wrap is harmless because the sum is
    // masked to 1024 steps: with phi 100 and an angle of 40, side 0 gives 652 and side 1 gives
    // 572.
    const std::uint32_t offset = side == 0 ? cand.angle : (0u - cand.angle);
    std::uint32_t heading = ((static_cast<std::uint32_t>(phi + 512) & 0x3FF) + offset) & 0x3FF;
    const bool two_handed = ((ball::putback::kTwoHanded >> j) & 1) != 0;
    // With both hands on the ball he must face square to the line between them. Of the two
    // perpendiculars the one nearer the planned heading wins, and a tie goes to left. With a = 100
    // they are 868 and 356, so a heading of 400 becomes 356.
    if (two_handed && launch_kind == 3) {
      const std::uint32_t a = angle::steps_of_direction(dx, dz);
      const std::uint32_t right = (a + 768) & 0x3FF;
      const std::uint32_t left = (a + 256) & 0x3FF;
      const auto gap = [&](std::uint32_t h) {
        return std::abs(angle::fold(static_cast<std::int32_t>(h) - static_cast<std::int32_t>(heading)));
      };
      heading = gap(right) < gap(left) ? right : left;
    }
    float rho = 1.018225f;
    float y = 11.66667f;
    if (two_handed) {
      y = 11.6f;
      const float half_span = launch_kind == 3 ? kovo_base::vec::planar_length(dx, dz) * 0.5f : 0.0f;
      // Puts each hand 0.893225 from the hoop's centre, the root of 0.7978509: a half span of 0.5
      // leaves the midpoint about 0.74 short of it. The first test keeps the root's argument from
      // going negative, and 0.158645 is the least distance.
      rho = half_span >= 0.893225f
                ? 0.158645f
                : kovo_base::max_number(std::sqrt(0.7978509f - half_span * half_span), 0.158645f);
    }
    const float t_air = static_cast<float>(cand.airtime);
    const float sin_p = input::native_sin_1024(heading);
    const float cos_p = angle::cos1024(heading);
    // Solves the flight for the launch velocity, so the airtime must not be zero. The extra term
    // in y makes up for the fall: a rise of 3 in 20 ticks needs 0.15 + 0.1125 = 0.2625, and 0.2625
    // * 20 - 0.005625 * 400 is 3 again.
    const Vec3 v{(hx - sin_p * rho - (b[0] + l[0])) / t_air, t_air * 0.005625f + (y - (b[1] + l[1])) / t_air,
                 (hz - cos_p * rho - (b[2] + l[2])) / t_air};
    const auto reaches = [&](std::size_t test) {
      const float t = static_cast<float>(cand.check[test]);
      const Vec3 h = hand(sets[j][test], cand.hands[test], side);
      Vec3 at{b[0] + v[0] * t + h[0], b[1] + v[1] * t + h[1], b[2] + v[2] * t + h[2]};
      at[1] -= 0.005625f * t * t;
      // The hand's flight counts from the launch but the forecast counts from now, so the two
      // leads are added. A check at 12 with leads of 4 and 3 reads path[18]. The floor of 1 keeps
      // d - 1 from wrapping below zero.
      const std::size_t d =
          std::max<std::size_t>(std::size_t{cand.check[test]} + cand.lead[0] + cand.lead[1], 1);
      const Vec3& ball_at = path[d - 1].position;
      return kovo_base::vec::distance(at, ball_at) < touch;
    };
    // A pair that passes both checks is still stored once, so it gets no extra weight in the
    // random pick.
    if (reaches(0) || reaches(1)) out.items[out.count++] = {j, side};
  }
  return out;
}

}  // namespace kovo_sim

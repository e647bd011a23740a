// The special passes: the glass pass off the backboard and the head pass-out off the guard's
// head, from the chord to the passer's throwing move.
#include <algorithm>
#include <cmath>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/pass_outs.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

using ball::passing::PassAim;
using ball::passing::PassStyle;
using kovo_base::vec::planar_distance;

constexpr float kHeadScale = 1.0526316f;
constexpr float kBoardScale = 0.8695652f;

// The board wedge's slope: sin 20 degrees over the root of cos squared 20 degrees.
float wedge_slope() { return 0.34202015f / std::sqrt(0.8830222f); }

// Inside the wedge in front of the board of the hoop at x = hx: nearer than 35 ft to mid-court
// on the hoop's half, and within the board's width or the 20-degree lines off its edges.
bool in_wedge(std::array<float, 2> p, float hx) {
  // Works on absolute values, so one test serves both ends and both sides. The slope is about
  // 0.364: at x = 30 and z = 20 the 8 ft to the board exceed 17 * 0.364 = 6.2, which is inside,
  // while z = 26 needs 8.4 and is outside.
  const float ax = std::fabs(p[0]);
  const float az = std::fabs(p[1]);
  const bool half = hx >= 0.0f ? p[0] >= 0.0f : p[0] < 0.0f;
  return ax < 35.0f && half && (az < 3.0f || 38.0f - ax >= (az - 3.0f) * wedge_slope());
}

// Turns a fractional rating into whole points from 0 to 99, so 0.855 becomes 85.
std::int32_t passing_rating(const body::player::Player& p) {
  return std::clamp(kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(p.ratings[6] * 99.0f)), 0,
                    99);
}

}  // namespace

// Collects the indices of the table rows that suit a throw to himself or to a mate over this
// distance. The list may be empty, and the caller must handle that.
ShortList<std::size_t, body::timing::kPassRowCount> World::passout_rows(float distance, bool self_pass) {
  const std::uint32_t bit =
      self_pass ? body::timing_tables::kPassOutToSelf : body::timing_tables::kPassOutToMate;
  ShortList<std::size_t, body::timing::kPassRowCount> rows;
  const auto table = body::timing::pass_rows();
  for (std::size_t r = 0; r < table.size(); ++r) {
    const body::timing_tables::PassRow& row = table[r];
    if ((row.flags & bit) == 0) continue;
    // A limit of 0 means no limit, and both limits are inclusive: a row with minimum 10 and
    // maximum 0 takes any distance from 10 up.
    if (row.min_distance > 0.0f && row.min_distance > distance) continue;
    if (row.max_distance > 0.0f && distance > row.max_distance) continue;
    rows.push_back(r);
  }
  return rows;
}

// Finds the mate nearest the attacked hoop who stands in the wedge on the other side of the
// court's long axis. On equal distances the lower index stays.
std::optional<std::size_t> World::glass_mate(std::size_t i) const {
  const body::player::Player& p = player_at(i);
  const std::array<float, 3>& h = hoops[target_hoop(p.team == 0 ? 0 : 1)].centre;
  const bool passer_positive = p.position[1] >= 0.0f;
  std::optional<std::size_t> best;
  float nearest = 200.0f;
  for (std::size_t j = 0; j < players.size(); ++j) {
    const body::player::Player& q = players[j];
    if (j == i || q.team != p.team) continue;
    // For a passer at z = 6 a mate at z = -5 qualifies, one at z = -2 is too near the axis and one
    // at z = 5 is on the passer's own side.
    if (std::fabs(q.position[1]) < 3.0f || (q.position[1] >= 0.0f) == passer_positive) continue;
    if (!in_wedge(q.position, p.team == 0 ? 1.0f : -1.0f)) continue;
    const float d = planar_distance(q.position[0], q.position[1], h[0], h[2]);
    if (d < nearest) {
      nearest = d;
      best = j;
    }
  }
  return best;
}

// Ends a refused special pass by either turning the player to the hoop or using up one draw. A
// shot with a nonzero brevanto is left alone, with neither the turn nor the draw.
void World::passout_failed(std::size_t i, bool face_hoop) {
  body::player::Player& p = players.at(i);
  check_player(i);
  if (const auto* s = p.action.get_if<body::player::Shooting>(); s != nullptr && s->brevanto != 0) return;
  // The number is thrown away, but the draw advances the shared generator, so removing it would
  // shift the rolls that follow.
  if (!face_hoop) {
    (void)generator.next_u32();
    return;
  }
  turn_to_hoop(i);
}

void World::turn_to_hoop(std::size_t i) {
  body::player::Player& p = players[i];
  const std::array<float, 3>& h = hoops[target_hoop(p.team == 0 ? 0 : 1)].centre;
  // Right at the hoop's centre there is no direction to turn to, so the old heading is kept.
  if (planar_distance(p.position[0], p.position[1], h[0], h[2]) > 0.001f)
    p.heading = kovo_base::math::atan2(h[0] - p.position[0], h[2] - p.position[1]);
}

// Checks turbo first, then takes the head pass-out when no_stick is set and the glass pass
// otherwise. Each branch settles a receiver and a bounce point and hands them to
// special_pass_press, which starts the throwing move.
void World::special_chord(std::size_t i, std::optional<std::size_t> leaper, bool no_stick, std::uint32_t d) {
  const body::player::Player& p = players[i];
  if (turbo_of(i).value < 0.2f) {
    passout_failed(i, false);
    events.push_back(event::NoTurbo{i});
    return;
  }
  // Called only after a branch has passed its checks, so a refused pass costs no turbo.
  const auto spend = [&] {
    if (!(turbo_of(i).value + 0.000001f < 0.2f)) drain_turbo(i, 0.2f);
    possession_changed = 0;
  };

  if (no_stick) {
    // The head pass-out, off the guard's head.
    const auto g = holder_defender(i);
    if (!g) {
      passout_failed(i, false);
      return;
    }
    const body::player::Player& q = players.at(*g);
    const float dx = p.position[0] - q.position[0];
    const float dy = p.height - q.height;
    const float dz = p.position[1] - q.position[1];
    // The distance includes the difference in height: 6 and 8 across with 5 up is about 11.2 and
    // passes, while 7 up makes about 12.2 and fails.
    if (kovo_base::vec::length(kovo_base::vec::Vec3{dx, dy, dz}) >= 12.0f) {
      passout_failed(i, false);
      return;
    }
    // Without a leaper the ball comes back to the passer himself.
    const std::size_t r = leaper.value_or(i);
    spend();
    const std::array<float, 3> point = head_point(*g);
    special_pass_press(i, r, point, ball::passout::Head{*g});
    return;
  }

  // The glass pass, at the board of the hoop his team attacks.
  const std::size_t team = p.team == 0 ? 0 : 1;
  const std::array<float, 3>& h = hoops[target_hoop(team)].centre;
  const auto bearing =
      static_cast<std::int32_t>(angle::steps_of_direction(p.position[0] - h[0], p.position[1] - h[2]));
  // The direction d must lie within 128 steps, an eighth of a turn, of the bearing from the hoop
  // to the passer.
  if (std::abs(angle::fold(bearing - static_cast<std::int32_t>(d))) > 128) {
    passout_failed(i, false);
    return;
  }
  // Outside the wedge he only turns to the hoop, and unlike the failures above no random number is
  // drawn.
  if (!in_wedge(p.position, team == 0 ? 1.0f : -1.0f)) {
    if (const auto* s = p.action.get_if<body::player::Shooting>(); s != nullptr && s->brevanto != 0) return;
    turn_to_hoop(i);
    return;
  }
  std::optional<std::size_t> m = leaper;
  if (!m) {
    // Near enough to the hoop and with no leaper he throws to himself off the board; from farther
    // out a mate has to be found.
    if (std::fabs(p.position[0]) < 29.0f && std::fabs(p.position[1]) < 8.0f) {
      m = i;
    } else {
      m = glass_mate(i);
    }
  }
  if (!m) {
    passout_failed(i, true);
    return;
  }
  const std::array<float, 2> mi = p.position;
  const std::array<float, 2> mm = players[*m].position;
  const float s = team == 0 ? 1.0f : -1.0f;
  const float rb = ball.radius;
  // The plane of the ball's centre as it touches the board, one radius in front of it.
  const float x = s * (38.0f - rb);
  const std::int32_t c = passing_rating(p);
  float y = 0.0f;
  float z = 0.0f;
  const std::uint32_t r1 = generator.next_u32();
  // A rating of 60 aims well in 60 of 80 cases, and 80 or more always does. A good aim uses two
  // draws in all and a poor one three, so the order of the draws is part of the result.
  if (static_cast<std::int32_t>(r1 % 80) < c) {
    // The mate is placed behind the board at 4/3 of his distance from it, and the line from the
    // passer to that point is cut at the board. With the plane at 38, the passer at (24, 6) and
    // the mate at (26, -6), x2 is 54, f is 14/30 and z is 0.4.
    const float x2 = mm[0] + 2.3333334f * (x - mm[0]);
    const float f = (x - mi[0]) / (x2 - mi[0]);
    z = kovo_base::clamp_number((1.0f - f) * mi[1] + f * mm[1], -3.0f, 3.0f);
    const std::uint32_t r2 = generator.next_u32();
    y = 15.0f - angle::uniform(r2) * 0.4f * 3.5f;
  } else {
    const std::uint32_t r2 = generator.next_u32();
    const std::uint32_t r3 = generator.next_u32();
    // A poor aim can land up to a ball's radius beyond the board's edges, and at most about 12.9
    // high, where a good one is between 13.6 and 15.
    z = (-3.0f - rb) + (3.0f + rb) * (2.0f * angle::uniform(r2));
    y = (11.5f - rb) + (rb + 1.4f) * angle::uniform(r3);
  }
  spend();
  special_pass_press(i, *m, {x, y, z}, ball::passout::Board{});
}

// Fixes the bounce point, picks a throwing row by the length of the path and leaves a windup
// record for the release. It checks no turbo or range; special_chord has done so before calling.
void World::special_pass_press(std::size_t i, std::size_t n, const std::array<float, 3>& point,
                               ball::passout::PassoutKind kind) {
  check_player(i);
  check_player(n);
  body::player::Player& p = players[i];
  const auto* head = std::get_if<ball::passout::Head>(&kind);
  if (head != nullptr) check_player(head->defender);
  // On the ground he stops to throw; in the air he keeps his speed, which then feeds the reach
  // computed below.
  if (p.height == 0.0f) p.speed = 0.0f;

  Passout out;
  out.passer = i;
  out.kind = head != nullptr ? 2 : 1;
  if (head != nullptr) out.target = head->defender;
  out.point = point;
  passout = out;

  const PassAim aim = n == i ? PassAim{p.position[0], p.position[1], 0.0f, true} : pass_aim(i, n);
  const float c = head != nullptr ? kHeadScale : kBoardScale;
  std::array<float, 2> v{};
  if (p.body_flags[1] == 0 && ((p.speed != 0.0f && p.locomotion != 0) || p.height > 0.0f))
    v = {kovo_base::math::sin(p.course) * p.speed, kovo_base::math::cos(p.course) * p.speed};
  const std::array<float, 2> b{point[0], point[2]};
  const body::timing::PassReach reach = pass_reach(i, n, aim, v, body::timing::Bounce{b, c});
  // The length of the path is both legs added together, from the release to the bounce and from
  // there to the catch.
  float distance = kovo_base::vec::planar_distance(reach.release, b) +
                   kovo_base::vec::planar_distance(b, reach.catch_point);
  // A short board pass still picks its row as if it were 25 long: legs of 12 and 9 count as 25,
  // not 21.
  if (head == nullptr) distance = kovo_base::max_number(distance, 25.0f);

  const auto rows = passout_rows(distance, n == i);
  // Row 10 stands in when no row fits, and then no random number is drawn.
  std::uint8_t row = 10;
  if (!rows.empty()) {
    const std::uint32_t r = generator.next_u32();
    row = static_cast<std::uint8_t>(rows[r % static_cast<std::uint32_t>(rows.size())]);
  }
  p.pass_kind = 4;
  begin_script(i, body::timing::pass_script(row));
  players[i].action = body::player::Passing{0.0f, row, 0};

  std::uint8_t release = 0;
  if (const body::timing::PassOutRow* out_row = body::timing::pass_out_row(row)) {
    release = out_row->release;
  } else {
    release = body::timing::pass_row_at(row).release;
    // An ordinary row with no release tick lets go at tick 1.
    if (release == 0) release = 1;
  }
  if (n != i) spot_at_press(i, n, {aim.x, aim.z}, aim.ticks);

  const PassStyle style = head != nullptr ? PassStyle::Zarozo : PassStyle::Glass;
  PassWindup w;
  w.passer = i;
  w.receiver = n;
  w.style = style;
  w.aim = {aim.x, aim.z};
  w.tick = release;
  w.row = row;
  w.lob = aim.lead ? 1 : 0;
  w.value = aim.ticks;
  pass_windup = w;

  possession_changed = 0;
  // Zero marks a pass from the ground; one from the air stores 1 plus the holder flag, so it is
  // never mistaken for a ground pass when that flag is 0.
  combo.pass_air = players[i].height > 0.0f ? 1u + holder_flag : 0u;
  player_pair.reset();
  events.push_back(event::Pass{i, n, style});
}

// Takes the hand's place from the clip being shown. Without poses, a clip or a hand result it
// falls back to a point 4 above the player's height at his position.
std::array<float, 3> World::toss_hand(std::size_t i, std::uint8_t toss_frame) const {
  const body::player::Player& p = player_at(i);
  if (poses != nullptr) {
    if (const auto c = channel(i); c && c->clip) {
      // A channel fading into its clip shows no travel of its own yet.
      const body::pose::Placement at = placement_of(p);
      const auto hand = ball::passout::hand_at(*poses, *c->clip, c->fading != 1, c->frame, toss_frame,
                                               {at.x, at.height, at.z}, at.facing, scales_of(p), ball.radius);
      if (hand) return *hand;
    }
  }
  return {p.position[0], p.height + 4.0f, p.position[1]};
}

}  // namespace kovo_sim

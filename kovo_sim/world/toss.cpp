// The opening toss: the set-up, the wait, the throw, the jump timing, the jump and the tip jump.
#include <algorithm>
#include <bit>
#include <cmath>
#include <variant>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/rules/restart.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

// Feet per second would use 0.01125 * 3600 = 40.5; the code below mixes both units, so
// ball.velocity (per second) is divided or multiplied by 60 wherever it meets this constant.
constexpr float kGravity = 0.01125f;  // feet per tick per tick
constexpr float kTossApex = 20.0f;

// A player with no entry in the person list counts the same as one whose entry is zero.
bool team_has_person(const World& w, std::size_t team) {
  for (std::size_t i = 0; i < w.players.size(); ++i) {
    if (w.players[i].team == team && i < w.person.size() && w.person[i] != 0) return true;
  }
  return false;
}

// Whether no player before `player` is on his team (looked up in place: the toss runs every tick).
bool first_of_team(const World& w, std::size_t player) {
  const std::size_t team = w.players[player].team;
  for (std::size_t i = 0; i < player; ++i) {
    if (w.players[i].team == team) return false;
  }
  return true;
}

// Scales already stored on the player win; otherwise one factor derived from his reach serves for
// the first two axes and the third stays 1.
body::pose::Scales body_scales(const body::player::Player& p) {
  if (p.body_scales.has_value()) return *p.body_scales;
  const float s = angle::body_scale(p.reach);
  return {s, s, 1.0f};
}

// The hand that reaches for the tip, by the clip's state bits: 0x4 the right hand, 0x8 the left, any
// other word midway between both. The staged hand tracks (kovo_matchdata/disc/staged.cpp chosen_point)
// and the state words everywhere else read 0x4 as the left hand; the two differ on purpose, each as
// the console does it.
body::pose::Vec3 tip_hand(const body::pose::WorldPose& pose, std::uint32_t state) {
  const body::pose::Vec3& right = pose.bones[19].position;
  const body::pose::Vec3& left = pose.bones[15].position;
  switch (state & 0xCu) {
    case 0x4:
      return right;
    case 0x8:
      return left;
    default:
      return kovo_base::vec::midpoint(right, left);
  }
}

// The frame the clip has reached at take-off and the frame it reaches when the hand should meet
// the ball; tip_jump_tick interpolates between them.
struct TipRow {
  std::uint16_t clip;
  float start;
  float end;
};
// By tip kind: 0 the winner, 1 and 2 the losers.
constexpr std::array<TipRow, 3> kTipRows{{{380, 4.0f, 15.0f}, {384, 3.0f, 10.0f}, {382, 2.0f, 11.0f}}};

}  // namespace

// --- The opening toss ---------------------------------------------------------------------------

void World::start_opening_toss() {
  // The first three of each team go to the toss spots, mirrored in x for team 1 and turned to face
  // the court's origin. Further players are only stopped and made idle, and keep their position.
  for (std::size_t i = 0; i < players.size(); ++i) {
    body::player::Player& p = players[i];
    const std::size_t place = place_in_team(i);
    if (place < 3) {
      const float x =
          p.team == 1 ? -rules::restart::kTossSpots[place][0] : rules::restart::kTossSpots[place][0];
      const float z = rules::restart::kTossSpots[place][1];
      p.stop_at({x, z}, kovo_base::math::atan2(-x, -z));
    } else {
      p.speed = 0.0f;
      p.height = 0.0f;
      p.action = body::player::None{};
    }
  }

  // The referee holds the ball at centre court.
  ball.state = ball::Loose{};
  ball.shot.reset();
  ball.pass.reset();
  ball.position = {std::bit_cast<float>(std::uint32_t{0xBEA4B79A}),
                   std::bit_cast<float>(std::uint32_t{0x40CBD176}),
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

  restart = 0;
  phase = rules::game_phase::GamePhase{1, -1, 0, 0, 0, 0};
  possession = 0;
  shot_clock = rules.shot_clock_on != 0 ? rules.shot_clock_seconds : 0.0f;
  // With toss_wait called once a tick, 118 gives 117 calls that only count down, and the 118th
  // throws the ball.
  toss = Toss{1, 118};
  // In rolls and winner, -1 means not settled yet. Both toss_roll and toss_jump test for it, so it
  // must be restored before each toss.
  tip_off = TipOff{{-1, -1}, -1, {false, false}};
  first_pass = true;  // the tip's pass flies 40 ticks
}

// True means the ball is still being held back; false means there is nothing to wait for,
// including on the very call that throws.
bool World::toss_wait() {
  if (toss.state != 1) return false;
  if (toss.countdown > 1) {
    --toss.countdown;
    return true;
  }
  throw_toss();
  toss = Toss{2, 0};  // the countdown means something only while the toss waits
  return false;
}

void World::throw_toss() {
  // Flight time is the climb from the ball's height to the apex plus the fall until its underside
  // touches the floor. Dividing the horizontal offset by that time brings the ball over the
  // court's origin as it lands. The ball must start below kTossApex, or the first square root has
  // no real value.
  const float h = ball.position[1];
  const float r = ball.radius;
  const float t_up = std::sqrt(2.0f * (kTossApex - h) / kGravity);
  const float t_down = std::sqrt(2.0f * (kTossApex - r) / kGravity);
  const float t = t_up + t_down;
  ball.velocity = {-ball.position[0] / t * 60.0f, t_up * kGravity * 60.0f, -ball.position[2] / t * 60.0f};

  ball.spin_axis = ball::random_spin_axis(generator);
  ball.spin = std::bit_cast<float>(std::uint32_t{0x3D567751});  // pi / 60 per tick

  ball.state = ball::Loose{};
  ball.shot.reset();
  ball.pass.reset();
  ball.airborne = true;
}

void World::toss_roll(std::size_t player, std::uint16_t new_presses) {
  check_player(player);
  // Once the first jump has settled a winner, a late press can no longer change the outcome.
  if (toss.state != 2 || !std::holds_alternative<ball::Loose>(ball.state) || tip_off.winner != -1) return;
  const std::size_t team = players[player].team == 0 ? 0 : 1;
  if (!first_of_team(*this, player) || !team_has_person(*this, team) || tip_off.rolls[team] != -1) return;
  if ((new_presses & input::button::kShoot) == 0) return;

  // The apex is worked out from the present height and speed, so it comes out the same whether the
  // ball is rising or falling (t is then negative). 0.005625 is half of kGravity.
  const float y = ball.position[1];
  const float v = ball.velocity[1] / 60.0f;
  const float t = v / kGravity;
  const float apex = y + v * t - 0.005625f * t * t;
  const float low = 0.8f * apex;
  // A press while the ball is below 80% of its apex leaves the roll at -1, so the team may press
  // again.
  if (!(y >= low)) return;
  const float quality = (y - low) / (apex - low) * 20.0f;
  const std::int32_t roll = kovo_base::sat_cast<std::int32_t>(quality);
  // Closer to the apex scores higher: with an apex of 20 and the ball at 18, low is 16, quality is
  // 2 / 4 * 20 = 10 and the roll is 11. At the apex itself it is 20.
  tip_off.rolls[team] = std::clamp(roll >= 20 ? 20 : roll + 1, 1, 20);
}

void World::toss_jump(std::size_t player) {
  check_player(player);
  if (toss.state != 2 || !std::holds_alternative<ball::Loose>(ball.state)) return;
  const std::size_t team = players[player].team == 0 ? 0 : 1;
  // Only a falling ball can be jumped for, and only by the first player of each team.
  if (!first_of_team(*this, player) || !(ball.velocity[1] < 0.0f)) return;
  const std::int32_t x = kovo_base::sat_cast<std::int32_t>(players[player].position[0]);
  if (x < -4 || x > 4 || tip_off.jumped[team]) return;

  // The first jump of either team settles the winner for both. A team with a person who never made
  // a valid press gets the lowest roll, 1, while a team without one draws 1 to 20.
  if (tip_off.winner == -1) {
    for (std::size_t t = 0; t < 2; ++t) {
      if (tip_off.rolls[t] != -1) continue;
      tip_off.rolls[t] =
          team_has_person(*this, t) ? 1 : static_cast<std::int32_t>(generator.next_u32() % 20) + 1;
    }
    // Both teams are scored with the jumping skill and size of team 0's first player.
    std::int32_t jump = 0;
    std::int32_t reach = 0;
    const auto first = team_members(0);
    if (!first.empty()) {
      const body::player::Player& p = players[first.front()];
      jump = kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(99.0f * p.ratings[3]));
      reach = kovo_base::sat_cast<std::int32_t>(
          kovo_base::round_half_away(12.0f * kovo_base::max_number(p.reach / 1.5694f, 4.0f)));
    }
    // Rolls of 11 and 12 with jump 50 and reach 80 give 630 against 680, so team 1 wins, recorded
    // as 3. Equal scores go to team 0.
    const std::int64_t score0 = std::int64_t{tip_off.rolls[0]} * jump + reach;
    const std::int64_t score1 = std::int64_t{tip_off.rolls[1]} * jump + reach;
    tip_off.winner = score0 < score1 ? 3 : 0;
  }

  // The team's one jump is spent here even when the player is busy with another action and no
  // TipJump starts.
  tip_off.jumped[team] = true;
  const std::size_t winning_team = tip_off.winner == 3 ? 1 : 0;
  const std::uint8_t kind =
      team == winning_team ? 0 : static_cast<std::uint8_t>((generator.next_u32() & 1u) + 1);
  if (players[player].action.is_none()) {
    body::player::TipJump jump;
    jump.script = kind;
    players[player].action = jump;
    events.push_back(event::Jump{player, false});
  }
}

// Returns where the reaching hand is this tick, the point tip_pass measures against the ball. It
// sets the jump's launch values but neither advances the tick nor moves the player.
std::optional<body::pose::Vec3> World::tip_jump_tick(std::size_t player) {
  check_player(player);
  body::player::Player& p = players[player];
  auto* jump = p.action.get_if<body::player::TipJump>();
  if (poses == nullptr || jump == nullptr || jump->script > 2) return std::nullopt;
  const TipRow& row = kTipRows[jump->script];
  const body::pose::Scales scales = body_scales(p);

  // Launch is computed once, on tick 8. The clip's end frame is posed where he stands, and the gap
  // from that hand to the predicted ball is spread over 25 ticks. If the clip yields no pose, the
  // jump is not marked as up.
  if (jump->tick == 8) {
    // Aim at where the ball will be 25 ticks from now.
    const auto& b = ball.position;
    const auto& v = ball.velocity;
    // 3.515625 is the ball's drop under gravity in 25 ticks: 0.005625 * 25 * 25.
    const body::pose::Vec3 ahead{b[0] + 25.0f * v[0] / 60.0f, b[1] + 25.0f * v[1] / 60.0f - 3.515625f,
                                 b[2] + 25.0f * v[2] / 60.0f};
    const auto facing = static_cast<std::int32_t>(
        angle::console_steps_of_direction(p.position[0] - b[0], p.position[1] - b[2]));
    if (const auto local = poses->local(body::pose::clip_arg(row.clip, row.end, false))) {
      const body::pose::WorldPose placed =
          poses->place(*local, scales, body::pose::Placement{p.position[0], p.height, p.position[1], facing});
      const body::pose::Vec3 hand =
          tip_hand(placed, poses->state(row.clip, kovo_base::sat_cast<std::int32_t>(row.end)));
      jump->drift = {(ahead[0] - hand[0]) / 25.0f, (ahead[2] - hand[2]) / 25.0f};
      // The added 0.140625 (0.005625 * 25) makes up for the height gravity takes from the body
      // over the same 25 ticks.
      jump->vy = (ahead[1] - hand[1]) / 25.0f + 0.140625f;
      jump->up = true;
    }
  }

  const float f = static_cast<float>(jump->tick);
  float frame = 0.0f;
  // Frame 0 holds through tick 2, then the clip runs to start by tick 8 and to end by tick 33. For
  // the winner's row, tick 5 shows frame 1.6, tick 8 frame 4 and tick 33 frame 15, where it stays.
  if (jump->tick >= 8) {
    frame = kovo_base::min_number(row.start + (f - 8.0f) * (row.end - row.start) / 25.0f, row.end);
  } else if (jump->tick >= 3) {
    frame = row.start * (f - 3.0f) / 5.0f;
  }
  const auto facing = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(p.facing));
  const auto placed = poses->pose(body::pose::clip_arg(row.clip, frame, false), scales,
                                  body::pose::Placement{p.position[0], p.height, p.position[1], facing});
  if (!placed.has_value()) return std::nullopt;
  return tip_hand(*placed, poses->state(row.clip, kovo_base::sat_cast<std::int32_t>(frame)));
}

bool World::tip_pass(std::size_t player, const body::pose::Vec3& hand) {
  check_player(player);
  // A tip needs a winner, so it cannot happen before toss_jump has run for someone.
  if (toss.state != 2 || !std::holds_alternative<ball::Loose>(ball.state) || tip_off.winner == -1)
    return false;
  const std::size_t team = players[player].team == 0 ? 0 : 1;
  if (team != (tip_off.winner == 3 ? 1u : 0u)) return false;
  const auto* jump = players[player].action.get_if<body::player::TipJump>();
  if (jump == nullptr || jump->script != 0) return false;
  const auto mates = team_members(team);
  // The pass goes to the third member of the winning team, so a smaller team cannot tip.
  if (mates.size() < 3) return false;
  // Written as a negated test so that a distance that is not a number also refuses the tip.
  if (!(kovo_base::vec::distance(hand, ball.position) <= 1.25f)) return false;

  take_ball(player);
  tip_pass_launch(player, mates[2]);
  events.push_back(event::Pass{player, mates[2], ball::passing::PassStyle::Normal});
  return true;
}

}  // namespace kovo_sim

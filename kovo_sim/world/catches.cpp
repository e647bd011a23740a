// How a body meets a ball in nobody's hands: the catch move of a pass receiver, the scoop of a slow
// loose ball, the reach of a pick-up, handing the ball over, the ball's path against a body, and
// keeping a player on the court.
#include <algorithm>
#include <cmath>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

namespace {

constexpr float kTick = 0.016666668f;

// A catch row's first step: the catcher follows the clip's root (a stand catch), or, for any other
// kind, he carries his own run into the catch as a drift.
constexpr std::uint8_t kFollowRoot = 4;

// Step flags of a catch: the ball is held, the hands are busy; the release flag lets go.
constexpr std::uint32_t kHeldFlag = 0x200;
constexpr std::uint32_t kBusyFlag = 0x800;
constexpr std::uint32_t kReleaseFlag = 0x2;

// The stand flag of busy hands (see stands.cpp for the two box-out flags).
constexpr std::size_t kHandsBusy = 1;

// Saturates at 32 bits but returns 64, so subtracting two results cannot overflow.
std::int64_t whole_ticks(float seconds) {
  return kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(seconds * 60.0f));
}

// The planar heading from a player to the ball, radians.
float toward_ball(const body::player::Player& p, const ball::Ball& b) {
  return kovo_base::math::atan2(b.position[0] - p.position[0], b.position[2] - p.position[1]);
}

}  // namespace

// Gives the ticks left in the ball's flight, held to 1..255. With duration and initial 1.0 and
// remaining 0.25, that is 60 - 45 = 15.
std::uint8_t World::catch_arrival_ticks() const {
  const std::array<float, 3>& t = ball.flight_time;  // remaining, duration, initial
  const std::int64_t n = whole_ticks(t[1]) - whole_ticks(t[2] - t[0]);
  if (n < 2) return 1;
  return static_cast<std::uint8_t>(std::min<std::int64_t>(n, 255));
}

// Advances a copy of the catch by one tick and stores it back at the end, or clears the catch once
// its run is done. Changes made to the stored catch during the step would be overwritten.
void World::catch_step(std::size_t receiver, Catching record) {
  check_player(receiver);
  if (!steps) throw kovo_base::Panic("the catch step needs the step tables");
  body::player::Player& p = players[receiver];
  const std::size_t row = std::min<std::size_t>(record.row, 38);
  const std::span<const body::trick::Step> program = steps->program(body::steps::Table::Catch, row);
  // An empty program counts as not following the root, so front() is never called on it.
  const bool follows_root = !program.empty() && program.front().kind == kFollowRoot;

  // A negative tick marks a run that has not begun. The drift is taken once, before the step below
  // advances the run, as movement per tick: a speed of 12 becomes 0.2.
  if (record.run.tick < 0 && !follows_root) {
    const std::array<float, 2> v = p.velocity();
    record.drift = {v[0] * kTick, v[1] * kTick};
  }

  // Kept from before the step because follow_root moves the player by the difference between the
  // two frames shown.
  const body::trick::Shown before = record.run.shown();
  const body::trick::RunStep out = record.run.step(program, p.height);
  if (record.lower) record.lower->frame += record.lower->weight;

  // A step without marks leaves both the held flag and the busy hands as they were; any other mark
  // resets the busy hands, even without the held flag.
  if ((out.marks & kHeldFlag) != 0) {
    record.flags[1] = true;
    p.body_flags[kHandsBusy] = (out.marks & kBusyFlag) != 0 ? 1 : 0;
  } else if (out.marks != 0) {
    p.body_flags[kHandsBusy] = (out.marks & kBusyFlag) != 0 ? 1 : 0;
  }
  // Comes after the held flag, so a step carrying both ends with the ball released.
  if ((out.marks2 & kReleaseFlag) != 0) record.flags[1] = false;

  // Turns him to where the ball is on this tick and keeps the same heading in 1024ths in the
  // record.
  if (out.flag5) {
    p.heading = toward_ball(p, ball);
    record.value = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(p.heading));
  }

  if (follows_root) follow_root(receiver, before, record.run.shown());

  if (record.run.done) {
    catching.reset();
  } else {
    catching = std::move(record);
  }
}

void World::follow_root(std::size_t i, const body::trick::Shown& before, const body::trick::Shown& after) {
  check_player(i);
  body::player::Player& p = players[i];
  std::array<float, 2> m{};
  // Root travel counts only within one clip and outside a blend, since the roots of two different
  // clips cannot be subtracted meaningfully. Otherwise the movement is zero, though the limits
  // below still apply.
  if (poses && before.record && after.record && *before.record == *after.record && !after.blend) {
    const auto a = poses->local(body::pose::clip_arg(*before.record, before.frame, false));
    const auto b = poses->local(body::pose::clip_arg(*after.record, after.frame, false));
    if (a && b) m = {b->root[0] - a->root[0], b->root[2] - a->root[2]};
  }
  const float w = scales_of(p)[0];
  m = {m[0] * w, m[1] * w};
  const auto f = angle::steps_of_facing_wrapped(p.facing);
  const float phi = static_cast<float>(f) * angle::kTwoPi / 1024.0f;
  const float c = kovo_base::math::cos(phi);
  const float s = kovo_base::math::sin(phi);
  // Turns the clip's own movement to the player's facing: at 256 steps, a quarter turn, a root
  // movement of (0, 2) becomes 2 along x.
  p.position[0] += m[0] * c + m[1] * s;
  p.position[1] += m[1] * c - m[0] * s;
  p.position[0] = kovo_base::clamp_number(p.position[0], -48.0f, 48.0f);
  p.position[1] = kovo_base::clamp_number(p.position[1], -32.5f, 32.5f);
}

void World::start_scoop(std::size_t i) {
  check_player(i);
  body::player::Player& p = players[i];
  // Sends the ball to the player's spot in 15 ticks, a quarter of a second: 3 away gives 3 / 15 *
  // 60 = 12 per second. The vertical speed is left as it is.
  ball.velocity[0] = (p.position[0] - ball.position[0]) / 15.0f * 60.0f;
  ball.velocity[2] = (p.position[1] - ball.position[2]) / 15.0f * 60.0f;
  const std::size_t team = p.team == 1 ? 1 : 0;
  ball.credit[team] = static_cast<std::uint8_t>(std::min<std::size_t>(i, 255));
  ball.long_range[team] = false;
  p.heading = toward_ball(p, ball);
  p.speed = 0.0f;

  body::player::Scoop scoop;
  if (const auto c = channel(i); c && c->clip) scoop.play.from = body::ClipAt{*c->clip, c->frame};
  // Reads the heading set towards the ball a few lines above, so it must follow that assignment.
  scoop.play.facing = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(players[i].heading));
  players[i].action = scoop;
}

// The ball must be low and moving up or down by no more than about 8.8 per second, and the player
// grounded and not already scooping. The negated comparisons also refuse NaN.
bool World::scoops(std::size_t i) const {
  const body::player::Player& p = player_at(i);
  if (!(ball.position[1] <= 2.5f)) return false;
  if (!(std::fabs(ball.velocity[1] / 60.0f) <= 0.14666666f)) return false;
  if (!(p.height <= 0.0f) || p.action.get_if<body::player::Scoop>() != nullptr) return false;
  // A stumbling player may scoop only when his reaction has no clip to blend from.
  if (const auto* s = p.action.get_if<body::player::Stumbling>()) return s->reaction && !s->reaction->from;
  return true;
}

// Reach is a cylinder: within 3 across the floor, and in height between the lowest and highest of
// a few bones, with 1 to spare at either end. With bones from 0.3 to 4.2, a ball at 5.0 is in
// reach and one at 5.3 is not.
bool World::pickup_reach(std::size_t i, const body::pose::WorldPose& pose) const {
  const body::player::Player& p = player_at(i);
  if (kovo_base::vec::planar_distance(p.position[0], p.position[1], ball.position[0], ball.position[2]) >
      3.0f)
    return false;
  const auto height = [&](std::size_t bone) { return pose.bones[bone].position[1]; };
  // When bone 8 has no valid height, bone 4 alone sets the lower end.
  const float low = std::isnan(height(8)) ? height(4) : std::min(height(4), height(8));
  float high = std::nanf("");
  for (const std::size_t bone : {15, 19, 21}) high = kovo_base::max_number(high, height(bone));
  const float y = ball.position[1];
  return (low <= y && y <= high) || std::fabs(y - high) <= 1.0f || std::fabs(y - low) <= 1.0f;
}

void World::give(std::size_t i) {
  check_player(i);
  // The receiver of a pass in flight completes it as a pass; anybody else, or a ball in another
  // state, makes it a pick-up with its own event.
  if (std::holds_alternative<ball::Pass>(ball.state) && ball.pass && ball.pass->receiver == i) {
    catching.reset();
    // Copied so that receive can work from it whatever becomes of ball.pass meanwhile.
    const ball::PassFlight pass = *ball.pass;
    receive(pass);
    return;
  }
  // Only this player's own catch is dropped; one belonging to somebody else stays.
  if (catching && catching->player == i) catching.reset();
  take_ball(i);
  events.push_back(event::Pickup{i});
}

void World::near_take(std::size_t i, std::uint16_t buttons) {
  check_player(i);
  if (scoops(i)) {
    start_scoop(i);
  } else {
    give(i);
  }
  if ((buttons & 0x200) == 0) return;
  for (body::player::Player& q : players) {
    // Replaces whatever wait an opponent had, even a longer one.
    if (q.team != players[i].team) q.catch_wait = 20;
  }
}

std::optional<body::pose::Contact> World::sweep(std::size_t i, const body::pose::WorldPose& pose) const {
  const body::player::Player& p = player_at(i);
  if (!poses) return std::nullopt;
  // Tests the whole way the ball moved, not just its end point, so a fast ball cannot pass through
  // a body between two ticks.
  const std::array<float, 3> from = kovo_base::vec::sub(ball.position, ball.moved);
  return body::pose::sweep(pose, from, ball.position, ball.radius, poses->reach(scales_of(p)));
}

// Keeps the player in bounds only while the given point is itself in bounds and no restart is
// under way.
void World::contain(std::size_t i, std::array<float, 2> point) {
  check_player(i);
  if (restart != 0) return;
  if (std::fabs(point[0]) > 40.5f || std::fabs(point[1]) > 25.0f) return;
  body::player::Player& p = players[i];
  // The limits widen by 0.4 for each unit of height, so at height 5 he may be at x = 42.5 and z =
  // 27.
  const float w = 0.4f * p.height;
  const float x_top = 40.5f + w;
  const float z_top = 25.0f + w;
  // std::clamp is undefined when its lower bound exceeds its upper one. A height below -62.5 would
  // cause that on z, and a NaN height fails the comparison too.
  if (!(-x_top <= x_top) || !(-z_top <= z_top)) {
    throw kovo_base::Panic(fmt::format("player {} cannot be kept on the court at height {}", i, p.height));
  }
  p.position[0] = std::clamp(p.position[0], -x_top, x_top);
  p.position[1] = std::clamp(p.position[1], -z_top, z_top);
}

}  // namespace kovo_sim

// Jumps in the air: a rebound or block jump keeps turning toward its aim, is aimed at the ball (or
// the holder) once at its take-off tick, and a block jump's clip carries its height and court
// position while it plays.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/ball/forecast_path.hpp"
#include "kovo_sim/body/block.hpp"
#include "kovo_sim/body/jump.hpp"
#include "kovo_sim/body/rebound.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/tick/touches.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim::tick {

namespace {

using angle::rating_points;
using body::player::Jumping;
using body::player::Player;
using body::player::ReboundJump;
using Vec3 = std::array<float, 3>;

constexpr float kGravity = 0.01125f;
constexpr float kHalfGravity = 0.005625f;
constexpr std::int32_t kMaxTurn = 46;
constexpr float kSlowest = 0.15f;           // the gentlest take-off a rebound jump aims with
constexpr float kSlowestBlock = 0.212132f;  // and a block jump
constexpr std::uint16_t kStandingCatch = 16;
// The longest forecast a jump reads: its highest take-off speed (6 ft of rise) lasts 33 ticks.
constexpr std::size_t kLongestForecast = 64;

// The ball's next `ticks` ticks written into `buffer`, without allocating.
std::span<const body::rebound::PathPoint> ball_ahead(
    const World& w, std::size_t ticks, std::array<body::rebound::PathPoint, kLongestForecast>& buffer) {
  if (ticks > buffer.size()) {
    throw kovo_base::Panic(
        fmt::format("a jump's forecast of {} ticks is longer than {}", ticks, buffer.size()));
  }
  const std::span<body::rebound::PathPoint> path(buffer.data(), ticks);
  ball::forecast_path(w.ball, {w.hoops[0].centre, w.hoops[1].centre}, w.staged.start.has_value(), path);
  return path;
}

// Turns his facing toward `word` (1024ths) by at most 46 steps, the shorter way.
void turn_toward(Player& p, std::int32_t word) {
  const auto u = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(p.facing));
  std::int32_t diff = angle::fold(word - u);
  if (diff == 0) return;
  diff = std::clamp(diff, -kMaxTurn, kMaxTurn);
  p.facing = angle::facing_of_steps(static_cast<std::uint32_t>((u + diff) & 1023));
}

// The point his hands reach at `frame` of `clip`, posed where he is facing `word`: the hand the
// pose state names, or between both hands; without a pose, straight above him at his reach.
Vec3 reach_point(const World& w, const Player& p, std::uint16_t clip, std::uint8_t frame, std::int32_t word) {
  const body::pose::Scales scales = World::scales_of(p);
  if (w.poses) {
    const float f = static_cast<float>(frame);
    if (const auto local = w.poses->local(body::pose::clip_arg(clip, f, false))) {
      const body::pose::WorldPose pose =
          w.poses->place(*local, scales, body::pose::Placement{p.position[0], p.height, p.position[1], word});
      const std::uint32_t s = w.poses->state(clip, frame);
      const auto hand = [&](std::uint8_t h) {
        return body::pose::hand_point(pose, clip, frame, h, scales, 0.0f, false);
      };
      if ((s & 0xC) != 0xC) return hand((s & 0x8) != 0 ? 1 : 2);
      const Vec3 a = hand(1);
      const Vec3 b = hand(2);
      return {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
    }
  }
  return {p.position[0], p.height + p.reach, p.position[1]};
}

// --- Rebound jumps ---------------------------------------------------------------------------------

struct Candidate {
  std::int32_t tick = 0;
  float v = 0.0f;
  std::array<float, 2> d{};
  float total = 0.0f;
};

// The take-off that meets the ball soonest on its way up within the budget, searched from the
// last forecast tick down; failing that the gentlest, or the first found.
struct ReboundAim {
  float v = 0.0f;
  std::array<float, 2> drift{};
  std::int32_t meet = 0;
};

ReboundAim search_rebound(std::span<const body::rebound::PathPoint> path, const Vec3& reach, float vmax) {
  std::optional<Candidate> best;
  bool good = false;
  const float drift_limit = 0.75f * vmax;
  for (auto t = static_cast<std::int32_t>(path.size()); t >= 1; --t) {
    const Vec3& ball = path[static_cast<std::size_t>(t - 1)].position;
    const auto tf = static_cast<float>(t);
    float by = ball[1];
    if (good) {
      if (by < reach[1]) continue;
    } else {
      by = kovo_base::max_number(by, reach[1]);
    }
    const float v = (by - reach[1]) / tf + kHalfGravity * tf;
    if (kGravity * tf > v && !(t == 1 && !best)) continue;  // he would already be falling
    const std::array<float, 2> d{(ball[0] - reach[0]) / tf, (ball[2] - reach[2]) / tf};
    const float planar = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    const Candidate here{t, v, d, std::sqrt(v * v + (d[0] * d[0] + d[1] * d[1]))};
    if (v < kSlowest || v > vmax) {
      if (!best) {
        best = here;
      } else if (!good && here.total < best->total) {
        best = here;
      }
      continue;
    }
    const bool within = planar <= drift_limit;
    if (!best) {
      best = here;
      good = within;
    } else if (!good) {
      if (within) {
        best = here;
        good = true;
      } else if (here.total < best->total) {
        best = here;
      }
    } else if (within && here.total < best->total) {
      best = here;
    }
  }

  ReboundAim out;
  if (!best) return out;  // an empty forecast: nothing to meet
  out.v = kovo_base::clamp_number(best->v, kSlowest, vmax);
  out.drift = best->d;
  const float len = std::sqrt(out.drift[0] * out.drift[0] + out.drift[1] * out.drift[1]);
  if (len > drift_limit) {
    out.drift[0] = out.drift[0] * drift_limit / len;
    out.drift[1] = out.drift[1] * drift_limit / len;
  }
  out.meet = good ? best->tick : kovo_base::sat_cast<std::int32_t>(out.v / kGravity);
  return out;
}

void reaim_rebound(World& w, std::size_t i) {
  Player& p = w.players[i];
  const auto& jump = *p.action.get_if<ReboundJump>();
  const body::rebound::ReboundScript& row = body::rebound::script(jump.script);
  const Vec3 reach = reach_point(w, p, row.clips[jump.branch ? 1 : 0], row.catch_frame, jump.word);

  // A rise of 2 to 6 ft by his rebounding.
  const float skill =
      kovo_base::clamp_number(static_cast<float>(rating_points(p.ratings[3])) / 99.0f, 0.0f, 1.0f);
  const float vmax = std::sqrt((4.0f * skill + 2.0f) * 2.0f * kGravity);
  const std::int32_t top = kovo_base::sat_cast<std::int32_t>(vmax / kGravity);
  std::array<body::rebound::PathPoint, kLongestForecast> buffer;
  const auto path = ball_ahead(w, static_cast<std::size_t>(std::max(top, 0)) + 1, buffer);
  const ReboundAim aim = search_rebound(path, reach, vmax);
  const std::uint8_t landing = body::timing::airtime(aim.v, p.height);

  if (auto* j = p.action.get_if<ReboundJump>()) {
    j->vy = aim.v;
    j->drift = aim.drift;
    j->up = true;
    j->meet = static_cast<std::uint8_t>(std::clamp(aim.meet, 0, 255));
    j->airtime = landing;
  }
  w.face(i, landing);
}

// --- Block jumps -----------------------------------------------------------------------------------

// The holder a block jump goes up against, as the aim sees him.
body::block::HolderView holder_view(const World& w, std::size_t h) {
  const Player& q = w.player_at(h);
  body::block::HolderView view;
  if (const auto* shot = q.action.get_if<body::player::Shooting>()) {
    view.release = std::int32_t{shot->release} - std::int32_t{shot->tick};
  } else if (q.action.get_if<body::player::Dunking>() != nullptr && body::jump::scripted(q.action)) {
    view.release = std::int32_t{q.flight.tail[0]};
  }
  view.bits = w.holder_bits_of(h);
  view.lift = kovo_base::max_number(q.reach / 1.5694f, 4.0f);
  view.ball = {q.position[0], q.height + view.lift, q.position[1]};
  if (const auto pose = w.actor_pose(h)) view.ball = body::pose::state_hand(*pose, w.shown_state(h));
  if (q.height > 0.0f && body::jump::scripted(q.action)) {
    view.velocity = {q.flight.velocity[0], q.rise, q.flight.velocity[2]};
  } else {
    const auto v = q.velocity();
    view.velocity = {v[0] / 60.0f, q.rise, v[1] / 60.0f};
  }
  view.height = q.height;
  view.holder = q.position;
  view.back = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(q.facing));
  view.passing = q.action.get_if<body::player::Passing>() != nullptr;
  return view;
}

void reaim_block(World& w, std::size_t i) {
  Player& p = w.players[i];
  const body::block::Jump jump = *p.action.get_if<Jumping>()->block;
  const body::block::BlockScript& row = body::block::script(jump.script);
  const Vec3 reach = reach_point(w, p, row.clips[jump.branch ? 1 : 0], row.resync_frame, jump.word);

  // How high he gets: 2.5 to 6 ft by his blocking, 5.44 to 9 ft against a leaping dunker.
  const float skill =
      kovo_base::clamp_number(static_cast<float>(rating_points(p.ratings[4])) / 99.0f, 0.0f, 1.0f);
  const float speed = std::sqrt((2.5f + 3.5f * skill) * 0.0225f);
  const float vmax = std::sqrt(0.0225f * (5.44f + 3.56f * skill));

  const std::uint32_t c = w.native_ball_state();
  body::block::BlockAimInput in;
  in.start = reach;
  in.min_speed = kSlowestBlock;
  body::block::BlockAim aim;
  if (const auto h = w.ball.holder()) {
    const Hoop& hoop = w.hoops[target_hoop(w.player_at(*h).team)];
    const body::block::BlockTarget target = body::block::holder_target(
        holder_view(w, *h), p.position, {hoop.centre[0], hoop.centre[2]}, speed, vmax);
    in.max_speed = target.speed;
    in.drift_limit = target.drift_limit;
    in.horizon = target.horizon;
    in.floor = target.floor;
    in.strict = target.strict;
    aim = body::block::aim(in, target);
  } else {
    std::int32_t horizon = kovo_base::sat_cast<std::int32_t>(speed / kGravity) + 1;
    if (c == 4 || c == 5) horizon = std::min(horizon, touches::rounded(w.ball.flight_time[0] * 60.0f) - 3);
    horizon = std::max(horizon, 1);
    in.max_speed = speed;
    in.drift_limit = 0.57f * speed;
    in.horizon = horizon;
    in.floor = 0.0f;
    in.strict = c == 5;
    std::array<body::rebound::PathPoint, kLongestForecast> buffer;
    aim = body::block::aim(in, ball_ahead(w, static_cast<std::size_t>(horizon), buffer));
  }
  const std::uint8_t landing = body::timing::airtime(aim.vy, p.height);

  (void)w.generator.next_u32();
  w.face(i, landing);
  if (auto* j = p.action.get_if<Jumping>(); j != nullptr && j->block) {
    j->block->vy = aim.vy;
    j->block->drift = {aim.drift_x, aim.drift_z};
    j->block->up = true;
    j->block->meet = static_cast<std::uint8_t>(std::clamp(aim.tick, 15, 255));
    j->block->airtime = landing;
    j->block->flown = 0;
  }

  // A holder faking a shot within 18 ft draws the jump: a bite.
  if (const auto h = w.ball.holder()) {
    const Player& q = w.player_at(*h);
    const bool faking =
        q.action.get_if<body::player::PumpFake>() != nullptr || (w.holder_bits_of(*h) & 0x8) != 0;
    if (faking && kovo_base::vec::distance(p.position, q.position) < 18.0f) {
      if (i >= w.pump_fake_watch.size()) {
        throw kovo_base::Panic(
            fmt::format("player index {} out of range ({} bite flags)", i, w.pump_fake_watch.size()));
      }
      w.pump_fake_watch[i] = 1;
    }
  }
}

// The block jump's clip carries him: up and down while it resyncs, across the court while it plays
// past its meet frame (except a court-side row after its take-off).
void follow_block_root(World& w, std::size_t i) {
  Player& p = w.players[i];
  const body::block::Jump jump = *p.action.get_if<Jumping>()->block;
  const body::block::BlockScript& row = body::block::script(jump.script);
  const std::size_t b = jump.branch ? 1 : 0;
  const std::uint16_t clip = row.clips[b];
  const std::uint16_t takeoff = body::block::takeoff(jump);

  body::block::Jump before = jump;
  before.tick = static_cast<std::uint16_t>(jump.tick - 1);
  before.up = jump.up && before.tick >= takeoff;
  const auto now = w.poses->local(body::pose::clip_arg(clip, jump.frame(), false));
  const auto then = w.poses->local(body::pose::clip_arg(clip, before.frame(), false));
  const float r = World::scales_of(p)[0];

  if (jump.resyncing() && now && then) {
    p.height = p.height - (now->root[1] - then->root[1]) * r;
    if (!(jump.vy > 0.0f)) p.height = kovo_base::max_number(p.height, 0.0f);
  }

  const bool court_side_up = row.flag != 0 && jump.tick >= takeoff;
  if (jump.tick != 0 && before.tick >= row.start[b] && !court_side_up && now && then) {
    const float da = (now->root[0] - then->root[0]) * r;
    const float dc = (now->root[2] - then->root[2]) * r;
    const float f = static_cast<float>(angle::steps_of_facing_wrapped(p.facing)) * 6.2831855f * 0.0009765625f;
    const float cf = kovo_base::math::cos(f);
    const float sf = kovo_base::math::sin(f);
    p.position[0] += cf * da + sf * dc;
    p.position[1] += cf * dc - sf * da;
  }
}

}  // namespace

void aloft(World& w, std::size_t i, Tick& t) {
  (void)t;
  w.check_player(i);
  Player& p = w.players[i];

  if (const auto* jump = p.action.get_if<ReboundJump>()) {
    if (jump->tick != 0) turn_toward(p, jump->word);
    const body::rebound::ReboundScript& row = body::rebound::script(jump->script);
    if (jump->script < kStandingCatch && !jump->up && jump->tick == row.takeoff_tick) reaim_rebound(w, i);
    return;
  }

  auto* jumping = p.action.get_if<Jumping>();
  if (jumping == nullptr || !jumping->block) return;
  body::block::Jump& jump = *jumping->block;
  jump.tick = static_cast<std::uint16_t>(jump.tick + 1);
  if (jump.tick != 0) turn_toward(p, jump.word);
  if (!jump.up && jump.script < 15 && jump.tick == body::block::takeoff(jump)) reaim_block(w, i);

  const auto* after = p.action.get_if<Jumping>();
  if (w.poses && after != nullptr && after->block) follow_block_root(w, i);
}

}  // namespace kovo_sim::tick

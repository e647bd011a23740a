// The world's side of rebound jumps: the forecast of the ball's path, the choice a rebound start
// makes, and what a running jump shows.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/ball/forecast_path.hpp"
#include "kovo_sim/body/rebound.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

std::vector<body::rebound::PathPoint> World::ball_path(std::size_t ticks) const {
  std::vector<body::rebound::PathPoint> path(ticks);
  ball_path(path);
  return path;
}

void World::ball_path(std::span<body::rebound::PathPoint> out) const {
  ball::forecast_path(ball, {hoops[0].centre, hoops[1].centre}, staged.start.has_value(), out);
}

// Sorts the moment into a situation from 0 to 8, using the forecast at indices 19 and 29, then
// draws one of that situation's rows. The generator advances once on each completed call,
// whichever situation comes out; the player himself is not changed.
body::rebound::JumpChoice World::choose_rebound_jump(std::size_t i) {
  check_player(i);
  body::rebound::JumpChoice out;
  ball_path(out.path);
  const auto& path = out.path;
  const body::player::Player& p = players[i];
  const float x = p.position[0];
  const float z = p.position[1];
  if (possession > 1) {
    throw kovo_base::Panic(fmt::format("offence team {} out of range (2 teams)", possession));
  }
  const auto& hoop = hoops[possession].centre;
  const float hx = hoop[0];
  const float hz = hoop[2];
  const float rad = ball.radius;
  const std::int32_t back = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(p.facing));

  std::size_t situation = 0;
  bool standing_catch = false;
  if (p.height == 0.0f) {
    // A standing player whose hand the ball reaches at tick 19 catches it where he stands.
    const float k = angle::body_scale(p.reach);
    const std::array<float, 3> hand{x + kovo_base::math::sin(p.facing) * 1.35186f * k,
                                    7.477089f * k + p.height,
                                    z + kovo_base::math::cos(p.facing) * 1.35186f * k};
    // The ball counts as reached within its own radius or 1.5, whichever is larger.
    standing_catch = kovo_base::max_number(rad, 1.5f) > kovo_base::vec::distance(hand, path[19].position);
  }
  if (standing_catch) {
    situation = 7;
  } else {
    const auto& y = path[29].position;
    // A reach of 7.847 gives 5 * 1.5 = 7.5. The floor of 4 means nobody's limit falls below 6.
    const float reach =
        kovo_base::max_number(p.reach / 1.5694f, 4.0f) * 1.2f * 1.25f;  // how high he can reach in a jump
    bool near_hoop = false;
    bool dropping_in = false;
    if (y[1] >= 12.0f && y[1] > reach) {
      const float f = kovo_base::vec::planar_distance(y[0], y[2], hx, hz);
      const float speed = kovo_base::vec::length(path[29].step);
      // Only a player of the team without possession can get this, and only for a slow ball close
      // over the hoop, no higher than 15 plus its radius.
      dropping_in =
          y[1] <= 15.0f + rad && f <= rad + 0.793225f && p.team != possession && speed <= 0.24444444f;
      near_hoop = f <= 4.0f || kovo_base::vec::planar_distance(x, z, hx, hz) <= 4.0f;
    }
    const float ax = std::fabs(x);
    const float az = std::fabs(z);
    // Tested before the dropping ball, so a player here never turns to the block. The strip is
    // narrow at first: x = 37.5 needs z within 2, while beyond 38 a z of up to 10 is enough.
    if ((ax > 37.0f && az <= 2.0f) || (ax > 38.0f && az <= 10.0f)) {
      situation = 8;  // under the board
    } else if (dropping_in) {
      situation = 6;
    } else {
      const std::int32_t dir = angle::unmasked_steps_of_direction(x - y[0], z - y[2]);
      // The ball at tick 29 lies more than 112.5 degrees from his facing.
      const bool behind = ((back - dir - 320) & 1023) < 384;
      // A ball within his jumping reach gives 2 or 3. One above it gives 0 or 1, or 4 or 5 when he
      // or the ball is near the hoop.
      if (reach >= y[1]) {
        situation = behind ? 3 : 2;
      } else if (behind) {
        situation = near_hoop ? 5 : 1;
      } else {
        situation = near_hoop ? 4 : 0;
      }
    }
  }

  const std::uint32_t r = generator.next_u32();
  const auto rows = body::rebound::candidates(situation);
  out.situation = static_cast<std::uint8_t>(situation);
  out.row = rows[r % rows.size()];
  // Returns before the branch and the facing word are worked out: the caller starts a block jump
  // from block_kind alone.
  if (situation == 6) {
    out.block_kind = out.row == 15 ? 14 : 13;
    return out;
  }

  const body::rebound::ReboundScript& row = body::rebound::kReboundScripts[out.row];
  const std::int32_t n = back & 1023;
  // The branch picks between the row's two clips, so it is left false when they are the same.
  out.branch = row.clips[0] != row.clips[1] && body::rebound::branch_47({x, z}, n, path);
  out.word = n;
  if ((row.face & 1) != 0) {
    // Turn toward the ball, unless the turn would be less than 10/1024 of a turn.
    const std::array<float, 3> aim = ball.holder().has_value() ? ball.position : path[19].position;
    const std::int32_t toward = angle::unmasked_console_steps_of_direction(x - aim[0], z - aim[2]);
    const std::int32_t t = (toward + row.turns[out.branch ? 1 : 0]) & 1023;
    // The fold measures the short way round: from 1020 to 5 is 9 steps, not 1015, so he keeps his
    // facing.
    if (std::abs(angle::fold(n - t)) >= 10) out.word = t;
  }
  return out;
}

// Replaces the player's action with either a block jump or a rebound jump. The index is checked
// inside the choice, before it is used here.
void World::start_rebound_jump(std::size_t i) {
  const body::rebound::JumpChoice choice = choose_rebound_jump(i);
  if (choice.situation == 6) {
    // A ball dropping into the hoop: he goes up to block it instead.
    body::player::Jumping jump;
    jump.block = new_block_jump(i, choice.block_kind, false);
    players[i].action = jump;
    return;
  }

  // The pose he jumps from: what his stand's playing clock shows, else his gait channel.
  auto [frame, clip] = gait_frame(i);
  if (poses != nullptr) {
    // The remainder keeps the sign of the frame, hence the added length: -3 in a clip of 20 frames
    // becomes 17. An empty clip is skipped, since a remainder by zero is not a number.
    if (const std::size_t n = poses->frame_count(clip); n > 0) {
      const auto length = static_cast<float>(n);
      frame = std::fmod(frame, length);
      if (frame < 0.0f) frame += length;
    }
  }

  body::player::ReboundJump jump;
  jump.script = choice.row;
  // 65535 means the end is not known yet, and rebound_clock tests for the same value. Row 16 has
  // its end fixed from the start.
  jump.end = choice.row == 16 ? std::uint16_t{body::rebound::kReboundScripts[16].landing_ticks} : 65535;
  jump.branch = choice.branch;
  jump.from = body::ClipAt{clip, frame};
  jump.word = choice.word;
  players[i].action = jump;
}

// Works out the shown frame afresh from the jump's tick and its row, keeping no state of its own.
// Empty when the player is not in a rebound jump.
std::optional<body::rebound::ReboundClock> World::rebound_clock(std::span<const body::player::Player> players,
                                                                std::size_t i) {
  check_player(players, i);
  const auto* jump = players[i].action.get_if<body::player::ReboundJump>();
  if (jump == nullptr) return std::nullopt;
  const body::rebound::ReboundScript& row = body::rebound::script(jump->script);
  const bool standing = jump->script == 16;
  const std::int32_t a = jump->tick;

  // The touch-down tick, once the body step has landed the jump.
  const bool known = jump->end != 65535 && !standing;
  std::int32_t touchdown = jump->end;
  if (known) touchdown = std::max(touchdown - std::int32_t{row.landing_ticks}, 0);

  // X to Y over L ticks from s0, at k = a - s0 + 1.
  auto run = [&](std::uint8_t x, std::uint8_t y, std::int32_t length, std::int32_t from) {
    // The added 1 makes the first tick already move and the last one land on y: from 10 to 18 over
    // 4 ticks from tick 4 gives 12 at tick 4 and 18 at tick 7.
    const float k = static_cast<float>(a - from + 1);
    const float fx = x;
    return ((static_cast<float>(y) - fx) * k) / static_cast<float>(length) + fx;
  };

  float frame = row.first_frame;
  // Ticks 0 to 3 hold the first frame while the old pose fades out, which is why 4 is taken off
  // the leads below.
  if (a > 3) {
    std::int32_t t = 0;
    std::int32_t lead = 0;
    std::int32_t air = 1;
    const std::int32_t land = std::max<std::int32_t>(row.landing_ticks, 1);
    if (standing) {
      lead = std::max<std::int32_t>(std::int32_t{row.landing_ticks} - 4, 1);
    } else {
      t = std::max<std::int32_t>(jump->meet, 1);
      lead = std::max<std::int32_t>(std::int32_t{row.takeoff_tick} - 4, 1);
      // Until the landing is known the remaining air time comes from the planned airtime;
      // afterwards the real touch-down replaces it. With take-off at 12, a meet of 10 and an
      // airtime of 30 it is 20, but a touch-down at 40 makes it 18.
      std::int32_t g = known ? touchdown - (t + row.takeoff_tick) : std::int32_t{jump->airtime} - t;
      g = std::max(g, 0);
      // At least one tick, because run divides by this length.
      air = std::max(g, 1);
    }
    const std::int32_t d = lead + 4;
    // The stretches follow one another without a gap, each starting where the last ended, so the
    // order of these tests matters. A standing catch has no flight and holds the take-off frame
    // once its lead is over.
    if (a < d) {
      frame = run(row.first_frame, row.takeoff_frame, lead, 4);
    } else if (standing) {
      frame = row.takeoff_frame;
    } else if (a < d + t) {
      frame = run(row.takeoff_frame, row.catch_frame, t, d);
    } else if (a < d + t + air) {
      frame = run(row.catch_frame, row.touchdown_frame, air, d + t);
    } else if (a < d + t + air + land) {
      frame = run(row.touchdown_frame, row.last_frame, land, d + t + air);
    } else {
      frame = row.last_frame;
    }
  }
  const auto next = static_cast<std::int16_t>(static_cast<std::uint16_t>(jump->tick + 1));
  // The fade weight uses the next tick, so it goes 0.25, 0.5, 0.75, 1 over ticks 0 to 3. Later it
  // passes 1, while the first field has turned false.
  return body::rebound::ReboundClock{a <= 3, jump->from, static_cast<float>(next) * 0.25f, frame,
                                     row.clips[jump->branch ? 1 : 0]};
}

}  // namespace kovo_sim

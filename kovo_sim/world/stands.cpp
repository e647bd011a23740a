// Stands and box-outs: starting a stand, ending a box-out, posing a stand, the stand programs'
// random source, when walking is held back, and how far a player reaches toward another.
#include <algorithm>
#include <cmath>

#include "base/console_math.hpp"
#include "base/math.hpp"
#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

using body::ClipAt;
using body::player::Player;

// Box-out links and flags: box_out[0] the player he boxes out, box_out[1] the player boxing him
// out; body_flags[0] set on the boxer (the seeker), body_flags[3] on the boxed player (held).
constexpr std::size_t kBoxing = 0, kBoxedBy = 1;
constexpr std::size_t kSeeker = 0, kHeld = 3;

bool post_up_row(std::uint16_t row) { return (row >= 704 && row <= 707) || row == 712 || row == 713; }
bool guard_row(std::uint16_t row) { return row == 718 || row == 719; }

// A stick's strength out of 64: |(x, y) / 127| x 64 rounded, saturating.
std::int32_t stick_strength(std::array<std::int8_t, 2> stick) {
  // Dividing by 127 makes a full push along one axis 64, but nothing caps the result: (127, 127)
  // gives 91 and (-128, 0) gives 65.
  const float x = static_cast<float>(stick[0]) / 127.0f;
  const float y = static_cast<float>(stick[1]) / 127.0f;
  return kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(std::sqrt(x * x + y * y) * 64.0f));
}

float stick_angle(std::array<std::int8_t, 2> stick) {
  // x goes in the first place, so it plays the part of the sine, as it does where a facing is
  // turned into a step on the floor.
  return kovo_base::console::atan2(static_cast<float>(stick[0]) / 127.0f,
                                   static_cast<float>(stick[1]) / 127.0f);
}

// The angle units of a seen from b.
std::uint32_t seen_from(const Player& a, const Player& b) {
  // The vector runs from b to a, so swapping the arguments reverses it.
  return angle::steps_of_direction(a.position[0] - b.position[0], a.position[1] - b.position[1]);
}

}  // namespace

void World::start_stand(std::size_t i, std::uint8_t kind) {
  check_player(i);
  // Any box-out he is in ends before the new stand is built. The two methods call each other, but
  // each link is cleared before the other player's stand starts, so the calls run out.
  release_box_out(i);
  const Player& p = players[i];

  body::ClipRef from;
  if (poses) {
    // What he shows now is read before his old stand is replaced, because gait_frame looks at that
    // stand first. stand_pose later blends from this clip and frame. The pair comes back frame
    // first, while ClipAt takes the clip first.
    const auto [frame, clip] = gait_frame(i);
    from = ClipAt{clip, frame};
  }

  bool mirror = false;
  if (kind == 34) {
    // The hoop follows from the side in possession, not from his own team.
    const Hoop& h = hoops[target_hoop(possession)];
    const auto f = static_cast<std::int32_t>(angle::steps_of_facing(p.facing));
    const auto a = static_cast<std::int32_t>(
        angle::steps_of_direction(p.position[0] - h.centre[0], p.position[1] - h.centre[2]));
    const std::int32_t d = angle::fold(f - a);
    // Within 256 units either way his gait side decides, beyond that the sign does: -300 mirrors,
    // 300 does not, and -100 mirrors only on side 1.
    mirror = std::abs(d) <= 256 ? p.gait.side == 1 : d < 0;
  } else if (kind == 40 || kind == 48) {
    const auto holder = ball.holder();
    const auto near = nearest_opponent(i);
    if (holder && near && *near == *holder) {
      mirror = players[*holder].gait.side == 1;
    } else {
      // With no holder as his nearest opponent, the floor position decides: (-5, 3) and (5, -3)
      // mirror, (5, 3) does not.
      mirror = p.position[1] >= 0.0f ? p.position[0] < 0.0f : p.position[0] >= 0.0f;
    }
  } else if (kind == 47) {
    if (const auto o = nearest_opponent(i)) {
      const std::uint32_t yaw = angle::steps_of_facing_wrapped(p.heading);
      // The unsigned difference may wrap below zero without harm, since only bit 0x200 is read:
      // 300 - 100 leaves it clear and mirrors, 100 - 300 sets it and does not.
      mirror = ((yaw - seen_from(p, players[*o])) & 0x200) == 0;
    }
  }

  body::player::Stand stand;
  stand.script = kind;
  stand.from = from;
  stand.run.handed = p.gait.side == 2;
  stand.run.side = p.gait.mark != 0;
  stand.run.left = mirror;
  // The plant is the one thing taken over from the old stand, so it must be copied before the
  // assignment below overwrites that stand.
  if (p.stand) stand.plant = p.stand->plant;
  players[i].stand = stand;
}

void World::release_box_out(std::size_t i) {
  check_player(i);
  Player& p = players[i];
  // The held side is tested first, so a player who is both held and a seeker has only his held
  // link released by this call.
  if (p.body_flags[kHeld] != 0) {
    const auto boxer = p.box_out[kBoxedBy];
    p.box_out[kBoxedBy].reset();
    if (boxer) {
      check_player(*boxer);
      players[*boxer].box_out[kBoxing].reset();
      // Both ends of the link are already cleared here. start_stand calls back into this method
      // for the boxer, which then finds no boxed player and just drops his seeker flag.
      start_stand(*boxer, 8);
    }
    players[i].body_flags[kHeld] = 0;
  } else if (p.body_flags[kSeeker] != 0) {
    const auto boxed = p.box_out[kBoxing];
    p.box_out[kBoxing].reset();
    if (boxed) {
      check_player(*boxed);
      players[*boxed].box_out[kBoxedBy].reset();
      // The boxed player gets a new stand only if he is still flagged as held; otherwise just the
      // links go.
      if (players[*boxed].body_flags[kHeld] != 0) {
        start_stand(*boxed, 4);
        players[*boxed].body_flags[kHeld] = 0;
      }
    }
    players[i].body_flags[kSeeker] = 0;
  }
}

std::pair<float, std::uint16_t> World::gait_frame(std::size_t i) const {
  check_player(i);
  const Player& p = players[i];
  if (p.stand) {
    const auto& run = p.stand->run;
    if (run.span && run.span->blend) {
      // During a blend the clip being blended to counts as shown. A blend without one falls
      // through to the gait, even if the run has a record.
      if (run.span->to_record) return {static_cast<float>(run.span->to), *run.span->to_record};
    } else if (run.record) {
      return {run.frame, *run.record};
    }
  }
  return {p.gait.phase, p.gait.clip};
}

std::tuple<float, float, float, std::uint32_t> World::place(std::size_t i) const {
  const Player& p = player_at(i);
  return {p.position[0], p.height, p.position[1], angle::steps_of_facing_wrapped(p.facing)};
}

std::uint32_t World::wanted_facing(std::size_t i, std::array<std::int8_t, 2> stick) const {
  const Player& p = player_at(i);
  // Below a strength of 16 the stick is ignored and he keeps his facing: (30, 0) rounds to 15 and
  // is ignored, (31, 0) rounds to 16 and turns him.
  const float angle = stick_strength(stick) > 15 ? stick_angle(stick) : p.facing;
  return angle::steps_of_facing_wrapped(angle);
}

bool World::locomotion_held(std::size_t i, std::array<std::int8_t, 2> stick) const {
  const Player& p = player_at(i);
  if (p.stand) {
    const std::uint8_t k = p.stand->script;
    const std::int32_t t = p.stand->run.tick;
    // These stands hold him whatever the stick does, except that script 34 lets go during ticks 10
    // to 16. A stand that does not hold him here still goes through the guarding test below.
    if (k >= 34 && k <= 39 && !(k == 34 && t >= 10 && t <= 16)) return true;
    if (k == 47 || k == 49 || k == 50) return true;
    if (k == 48 && t < 9) return true;
    if (k == 51 && t < 7) return true;
  }
  if (stick_strength(stick) < 16) return false;
  const std::uint32_t s = angle::steps_of_facing_wrapped(stick_angle(stick));
  const auto o = nearest_opponent(i);
  if (!o) return false;
  const std::int32_t man = ai.man(p.team, std::min<std::size_t>(place_in_team(i), 2));
  // The sign is tested before the cast, as a negative man would become a huge index. Walking is
  // held back only if his assigned man is also his nearest opponent.
  if (man < 0 || static_cast<std::size_t>(man) >= players.size() || static_cast<std::size_t>(man) != *o) {
    return false;
  }
  if (!guard_row(channel_row(i))) return false;
  if (!post_up_row(channel_row(*o)) && !players[*o].move_busy) return false;
  const std::int32_t d = angle::fold(static_cast<std::int32_t>(s) -
                                     static_cast<std::int32_t>(angle::steps_of_facing_wrapped(p.heading)));
  // The stick must point within 383 units of his heading; pushing further away from it leaves him
  // free to walk.
  if (std::abs(d) > 383) return false;
  return kovo_base::vec::planar_distance(p.position, players[*o].position) <= 5.0f;
}

std::optional<body::pose::WorldPose> World::stand_pose(std::size_t i) const {
  const Player& p = player_at(i);
  if (!poses || !p.stand) return std::nullopt;
  return stand_pose(*p.stand, scales_of(p), placement_of(p));
}

std::optional<body::pose::WorldPose> World::stand_pose(const body::player::Stand& s,
                                                       const body::pose::Scales& scales,
                                                       const body::pose::Placement& at) const {
  if (!poses) return std::nullopt;
  const auto arg = [](std::uint16_t clip, float frame) { return body::pose::clip_arg(clip, frame, false); };
  const auto& run = s.run;
  if (run.span && run.span->blend) {
    if (run.span->to_record) {
      // The length is raised to at least 1 so that an empty span cannot divide by zero. A counter
      // of 3 in a span of 12 gives a weight of 0.25.
      const float weight = static_cast<float>(run.span->counter) /
                           static_cast<float>(std::max<std::uint16_t>(run.span->length, 1));
      const auto target = arg(*run.span->to_record, static_cast<float>(run.span->to));
      const auto pose = s.from ? poses->blend(arg(s.from->clip, s.from->frame), target, scales, at, weight)
                               : poses->pose(target, scales, at);
      if (pose) return pose;
    }
  } else if (run.record) {
    if (auto pose = poses->pose(arg(*run.record, run.frame), scales, at)) return pose;
  }
  // This is also the fallback when a pose above could not be made, so the player keeps the clip he
  // started from rather than none.
  if (s.from) return poses->pose(arg(s.from->clip, s.from->frame), scales, at);
  return std::nullopt;
}

std::uint32_t World::stand_random() {
  // Each call advances the shared word, so one more or one fewer call changes every later draw.
  // The word keeps its top bit and only the result drops it: a word of 12345 returns 1406932606.
  libc_word = libc_word * 1103515245u + 12345u;
  return libc_word & 0x7FFFFFFFu;
}

body::pose::Bones World::reach_bones(std::size_t i, std::size_t j) const {
  check_player(i);
  check_player(j);
  const Player& a = players[i];
  const Player& b = players[j];
  // An empty set means no reach beyond the least, and it spares the caller from sampling a pose.
  if (phase.state == 1 || a.move_busy || post_up_row(channel_row(i))) return 0;
  if (b.move_busy && !post_up_row(channel_row(j)) && guard_row(channel_row(i))) return 0;
  // Facing away he reaches the least; the pose is asked for only when he faces b (sampling it is
  // most of a reach's cost).
  const std::int32_t d = angle::fold(static_cast<std::int32_t>(angle::steps_of_facing_wrapped(a.heading)) -
                                     static_cast<std::int32_t>(seen_from(a, b)));
  if (d < -256 || d > 256) return 0;
  return reach_points(i);
}

body::pose::Bones World::reach_points(std::size_t i) const {
  // The head, and a stealer's hands as well.
  if (const auto* steal = player_at(i).action.get_if<body::player::Stealing>()) {
    // The hands count before the swipe is set, or once the stance script is past 1; a swipe
    // without a stance leaves just the head.
    if (!steal->swipe || (steal->stance && steal->stance->script > 1))
      return body::pose::bones_of({0, 21, 19, 15});
  }
  return body::pose::bones_of({0, 21});
}

float World::reach(
    std::size_t i, std::size_t j, float limit,
    const std::function<const body::pose::WorldPose*(std::size_t, body::pose::Bones)>& pose_of) const {
  constexpr float kLeast = 1.25f;
  const body::pose::Bones bones = reach_bones(i, j);
  if (bones == 0) return kLeast;
  struct Point {
    std::uint8_t bone;
    float push;
  };
  // The head must stay first, since a count of 1 uses only that entry. A positive push moves the
  // point away from the root, a negative one draws it back.
  std::array<Point, 3> points{{{21, 0.5f}, {19, -0.5f}, {15, -0.5f}}};
  const std::size_t count = bones == body::pose::bones_of({0, 21}) ? 1 : 3;
  const body::pose::WorldPose* pose = pose_of(i, bones);
  // Without a pose he reaches the least.
  if (pose == nullptr) return kLeast;
  const Player& b = players[j];
  const body::pose::Vec3 root = pose->bones[0].position;
  float best = kLeast;
  for (std::size_t k = 0; k < count; ++k) {
    const body::pose::Vec3 bone = pose->bones[points[k].bone].position;
    const float vx = bone[0] - root[0];
    const float vy = bone[1] - root[1];
    const float vz = bone[2] - root[2];
    const float length = std::sqrt(vx * vx + vy * vy + vz * vz);
    // A bone lying on the root has no direction to push along, and dividing by its length would
    // give NaN.
    if (length == 0.0f) continue;
    const float px = bone[0] + (vx / length) * points[k].push;
    const float pz = bone[2] + (vz / length) * points[k].push;
    const float l = kovo_base::vec::planar_distance(root[0], root[2], px, pz);
    const float m = kovo_base::vec::planar_distance(px, pz, b.position[0], b.position[1]);
    // A point must reach further than the best and also come nearer to b than the limit, which
    // tightens each time. From a limit of 4, a head at reach 1.6 and distance 3 is taken; a hand
    // at 2.2 and 3.5 is then passed over, but at 2.5 it would win.
    if (l > best && m < limit) {
      best = l;
      limit = m;
    }
  }
  return best;
}

float World::reach_bound(std::size_t i, body::pose::Bones points) const {
  constexpr float kLeast = 1.25f;
  if (!poses) return kLeast;
  // A pushed point lies half a foot beyond its bone, which lies at most `farthest` from the root.
  return kovo_base::max_number(poses->farthest(scales_of(player_at(i)), points) + 0.5f, kLeast);
}

}  // namespace kovo_sim

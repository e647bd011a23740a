// Flights: a body in the air under its scripted move (jump shots, dunks, lay-ups, dives, passes
// thrown from the air). Each tick the move's program is replayed to the present, its marks of the
// tick steer the body, gravity and drag move it, a dunker may hang on the moving rim, and the move
// ends on landing.
//
// The flight record's generic fields, by role:
//   velocity  x, vertical, z in feet per tick      word      flags (below)
//   second    the last tick's motion               script    the script replayed last tick
//   value     its frames elapsed                   third     the plant point (x, height, z)
//   scalar    planar drag                          mark      tick counter since the last launch
//   bytes     the two plant bones                  counts[0] landing ticks
//   tail[0]   ticks to the release (the dunk countdown)      tail[1], tail[2] the step countdowns
//   tail[3]   hang flag (a grip on the rim)
// Flags: 0x2 and 0x10 the landing test, 0x400 aim at the target, 0x1000 taken off, 0x10000 the clip's
// root carries his height, 0x40000 planted vertically (no gravity), 0x80000 planted horizontally,
// bit 25 let go of the plant at the end of the tick. The player's frame limit (`script_limit`) is
// the record's too, and `flight_mark` says he hangs on the rim.
#include <algorithm>
#include <bit>
#include <cmath>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/dive.hpp"
#include "kovo_sim/body/dribble.hpp"
#include "kovo_sim/body/jump.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

using body::channel::MoveSteps;
using body::channel::PreviousShown;
using body::player::Flight;
using body::player::Player;
using body::trick::Step;

constexpr std::uint32_t kAimAtTarget = 0x400;
constexpr std::uint32_t kTakenOff = 0x1000;
constexpr std::uint32_t kRootHeight = 0x10000;
constexpr std::uint32_t kPlantUp = 0x40000;
constexpr std::uint32_t kPlantFlat = 0x80000;
constexpr std::uint32_t kPlants = kPlantUp | kPlantFlat;
constexpr std::uint32_t kLetGo = 1u << 25;
constexpr std::uint16_t kNoLimit = 0xFFFF;
constexpr std::size_t kHang = 3;  // tail byte of the hang flag

float facing_of(std::int32_t u) { return angle::facing_of_steps(static_cast<std::uint32_t>(u) & 0x3FF); }

// The bearing from q to p in 1024ths, unmasked.
std::int32_t bearing(std::array<float, 2> q, std::array<float, 2> p) {
  return angle::unmasked_steps_of_direction(p[0] - q[0], p[1] - q[1]);
}

std::array<float, 2> hoop_spot(const Hoop& h) { return {h.centre[0], h.centre[2]}; }

std::uint8_t byte_of(const Step& mark, int n) { return static_cast<std::uint8_t>(mark.d_bits() >> (8 * n)); }

std::size_t rim_of(float x) { return x > 0.0f ? 1 : 0; }

void recompute_landing(Flight& f, float height) {
  f.counts[0] = body::timing::airtime(f.velocity[1], height);
  f.mark = 0;
}

// A launch at `speed` along 1024ths `u`, rising at `rise`.
void launch_along(Flight& f, std::int32_t u, float speed, float rise) {
  f.velocity[0] = angle::cos1024(static_cast<std::uint32_t>(u + 768) & 0x3FF) * -speed;
  f.velocity[2] = angle::cos1024(static_cast<std::uint32_t>(u) & 0x3FF) * -speed;
  f.velocity[1] = rise;
}

// The root height of his shown clip's local pose at its frame; 0 without one.
float shown_root_height(const World& w, const MoveSteps& ms) {
  if (!w.poses || !ms.clip) return 0.0f;
  const auto local = w.poses->local(body::pose::clip_arg(*ms.clip, ms.frame, false));
  return local ? local->root[1] : 0.0f;
}

// The zone under the rim of his side's hoop, on the attacked half.
bool under_rim(const Player& p, std::size_t side) {
  const float x = std::fabs(p.position[0]);
  const float z = std::fabs(p.position[1]);
  const bool zone = (x > 37.0f && z <= 2.0f) || (x > 38.0f && z <= 10.0f);
  const bool attacked = side == 0 ? p.position[0] >= 0.0f : p.position[0] <= 0.0f;
  return zone && attacked;
}

// The move's flight given up: the record new, no frame limit, and a grip on the rim let go (the
// rim shaken loose as he drops).
void clear_flight(World& w, Player& p) {
  p.flight = Flight{};
  p.script_limit = kNoLimit;
  if (p.flight_mark == 0) return;
  p.flight_mark = 0;
  ball::rim::Rim& rim = w.rims[rim_of(p.position[0])];
  if (rim.held) {
    rim.shake_on = true;
    rim.held = false;
    rim.shake_start = 3.75f;
  }
}

// The landing limit from this tick's vertical speed, when the replay was synced and the limit asks
// for it: the frames so far and his airtime from the speed the tick's marks leave; the replay done
// again to a limit that changed.
void sync_landing_limit(World& w, std::size_t i, const Player& p, std::optional<MoveSteps>& ms) {
  if (!(ms->step.synced && (p.script_limit & 0x8000) != 0)) return;
  float vy = p.flight.velocity[1];
  for (const Step& m : ms->step.events) {
    if (m.kind == body::trick::kEmptyEvent) break;
    if (m.kind == 4) vy = 0.0f;
    if (m.kind == 17) vy = m.c_float();
    if (m.kind == 23) vy = m.c_float() * p.flight.second[1];
  }
  const std::int32_t before = std::min(std::max(static_cast<std::int32_t>(ms->frames) - 1, 0), 32767);
  const auto limit =
      static_cast<std::uint16_t>(std::min<std::int32_t>(before + body::timing::airtime(vy, p.height), 32767));
  if (limit != ms->limit) ms = w.move_steps(i, limit);
}

// Whether the replayed script is the one of last tick, and whether it has moved on since (another
// script or other frames).
struct ScriptPace {
  bool same_script = false;
  bool moved_on = false;
};

// The record's countdowns (the dunk's release, the two step countdowns, the landing counter), the
// step countdowns restarted by the cues of a script that moved on, and the script and frames kept.
ScriptPace count_down(Flight& f, const Player& p, const MoveSteps& ms) {
  if (p.action.get_if<body::player::Dunking>() != nullptr) {
    if (f.tail[0] > 0) --f.tail[0];
  } else {
    f.tail[0] = 0;
  }
  if (f.tail[1] > 0) --f.tail[1];
  if (f.tail[2] > 0) --f.tail[2];
  if (f.mark != -1) f.mark = static_cast<std::int16_t>(std::min<std::int32_t>(f.mark + 1, 32767));
  const bool same_script = ms.script == f.script;
  const bool moved_on = !same_script || static_cast<std::int32_t>(ms.frames) != f.value;
  if (moved_on) {
    if (ms.step.cue6) f.tail[1] = ms.step.cue6->first;
    if (ms.step.cue7) f.tail[2] = ms.step.cue7->first;
  }
  f.script = ms.script;
  f.value = static_cast<std::int32_t>(ms.frames);
  return ScriptPace{same_script, moved_on};
}

// Facing aids: the attacking side's flight aimed at its target turns him along the way from his
// hoop to it; a dive at its mark turns him toward the ball.
void aid_facing(const World& w, Player& p, const Flight& f, const MoveSteps& ms, const Hoop& hoop,
                std::array<float, 2> target) {
  if ((f.word & kAimAtTarget) != 0 && p.team == w.possession)
    p.heading = facing_of(bearing(hoop_spot(hoop), target));
  if (p.action.get_if<body::player::Dive>() != nullptr && ms.step.flag5) {
    p.heading = facing_of(bearing({w.ball.position[0], w.ball.position[2]}, p.position));
  }
}

// A script that moved on: the frame limit a synced replay sets, the root motion between last
// tick's frame and this one's and the marks of this tick (the root again over a fade), the grip on
// the rim his marks set or clear, and the rim shaken by his hit of his own shot.
void follow_script(World& w, std::size_t i, Player& p, Flight& f, const MoveSteps& ms, bool same_script,
                   std::size_t rim) {
  if (ms.step.synced && (p.script_limit & 0x8000) != 0) p.script_limit = ms.limit;
  std::optional<PreviousShown> previous;
  if (same_script) previous = ms.previous;
  const PreviousShown current{ms.fading, ms.weight, ms.clip, ms.frame};
  w.flight_root(i, f, previous, current, ms.from);
  w.apply_marks(i, f, ms);
  if (ms.fading != 0) w.flight_root(i, f, current, current, ms.from);

  if ((ms.step.marks & 0x40) != 0) f.tail[kHang] = 1;
  if ((ms.step.marks2 & 0x40) != 0) f.tail[kHang] = 0;
  if (ms.step.bit10 && w.ball.shot && w.ball.shot->shooter == i) {
    w.rims[rim].shake_on = true;
    w.rims[rim].shake_start = 3.0f;
  }
}

// Taking hold of the rim or letting go, as the record's hang flag changed: the rim is shaken and
// held while he hangs.
void grip_rim(World& w, Player& p, const Flight& f, std::size_t rim) {
  if (f.tail[kHang] == p.flight_mark) return;
  p.flight_mark = f.tail[kHang];
  if (p.flight_mark != 0 || w.rims[rim].held) {
    w.rims[rim].shake_on = true;
    w.rims[rim].held = p.flight_mark != 0;
    w.rims[rim].shake_start = 3.75f;
  }
}

// Motion under gravity (none while planted vertically) and planar drag from `start`, the floor
// stopping his fall; the tick's motion and his rise kept.
void move_through_air(Player& p, Flight& f, const std::array<float, 3>& start) {
  p.position[0] += f.velocity[0];
  p.position[1] += f.velocity[2];
  p.height += f.velocity[1];
  f.third[0] += f.velocity[0];
  f.third[2] += f.velocity[2];
  if ((f.word & kPlantUp) == 0) {
    p.height -= 0.005625f;
    f.velocity[1] -= 0.01125f;
  }
  if (p.height <= 0.0f && f.velocity[1] <= 0.0f) {
    p.height = 0.0f;
    f.velocity[1] = 0.0f;
  }
  if (f.scalar != 0.0f) {
    const float d = f.scalar;
    const float s = kovo_base::vec::planar_length(f.velocity[0], f.velocity[2]);
    if (s < 0.0001f || d > s) {
      f.velocity[0] = 0.0f;
      f.velocity[2] = 0.0f;
      f.scalar = 0.0f;
    } else {
      f.velocity[0] -= d * f.velocity[0] / s;
      f.velocity[2] -= d * f.velocity[2] / s;
    }
  }
  f.second = {p.position[0] - start[0], p.height - start[1], p.position[1] - start[2]};
  p.rise = f.velocity[1];
}

// The turn toward his body's heading: at most 46 steps a tick, 34 planted flat, 23 in a dunk or a
// lay-up.
void turn_aloft(Player& p, const Flight& f) {
  std::int32_t most = 46;
  if ((f.word & kPlantFlat) != 0) {
    most = 34;
  } else if (p.action.get_if<body::player::Dunking>() != nullptr ||
             p.action.get_if<body::player::Layup>() != nullptr) {
    most = 23;
  }
  const auto from = static_cast<std::int32_t>(angle::steps_of_facing(p.facing));
  const auto to = static_cast<std::int32_t>(angle::steps_of_facing(p.heading));
  const std::int32_t d = angle::fold(to - from);
  const std::int32_t turned = std::abs(d) <= most ? to : from + (d > 0 ? most : -most);
  if ((turned & 0x3FF) != from) p.facing = facing_of(turned);
}

// Hanging on the rim: his plant point (his hands) follows the rim's motion.
void follow_rim(const World& w, const Player& p, Flight& f, std::size_t rim) {
  if (!(f.tail[kHang] != 0 && p.flight_mark == 1)) return;
  const auto moves = w.rims[rim].moves(w.rim_rigs[rim]);
  const ball::rim::Move m = moves[4].to_court(rim);
  const auto off = kovo_base::vec::sub(p.aim_point, m.rest);
  f.third = kovo_base::vec::add(m.moved, kovo_base::vec::rotate(m.rotation, off));
}

// A plant holding him where his plant bones are, at the middle of the two, vertically or
// horizontally, from the pose his shown clip gives.
void hold_to_plant(const World& w, Player& p, const Flight& f, const MoveSteps& ms) {
  if (!((f.word & kPlants) != 0 && w.poses && ms.clip)) return;
  const auto scales = w.scales_of(p);
  const auto at = w.placement_of(p);
  const auto to = body::pose::clip_arg(*ms.clip, ms.frame, false);
  const auto pose = ms.fading != 0 && ms.from
                        ? w.poses->blend(body::pose::clip_arg(ms.from->clip, ms.from->frame, true), to,
                                         scales, at, ms.weight)
                        : w.poses->pose(to, scales, at);
  if (pose) {
    const auto& b1 = pose->bones[std::min<std::size_t>(f.bytes[0], body::pose::kBones - 1)].position;
    const auto& b2 = pose->bones[std::min<std::size_t>(f.bytes[1], body::pose::kBones - 1)].position;
    if ((f.word & kPlantUp) != 0) p.height += f.third[1] - (b1[1] + b2[1]) * 0.5f;
    if ((f.word & kPlantFlat) != 0) {
      p.position[0] += f.third[0] - (b1[0] + b2[0]) * 0.5f;
      p.position[1] += f.third[2] - (b1[2] + b2[2]) * 0.5f;
    }
  }
}

// Landing, once his script is done (a pass thrown from the air tests it as soon as it is not his
// own wind-up's and its landing flags allow): on the floor a passer keeps his speed, and a passer,
// a diver or a dunker who hung on the rim is back in no action.
void land(const World& w, std::size_t i, Player& p, const Flight& f, const MoveSteps& ms) {
  const auto* passing = p.action.get_if<body::player::Passing>();
  bool test = ms.done != 0;
  if (passing != nullptr && !(w.pass_windup && w.pass_windup->passer == i) &&
      !((f.word & 0x2) != 0 && (f.word & 0x10) == 0)) {
    test = true;
  }
  if (test && p.height <= 0.0f) {
    const auto* dunk = p.action.get_if<body::player::Dunking>();
    if (passing != nullptr) p.speed = kovo_base::vec::planar_length(f.velocity[0], f.velocity[2]) * 60.0f;
    if (passing != nullptr || p.action.get_if<body::player::Dive>() != nullptr ||
        (dunk != nullptr && dunk->hang == true)) {
      p.action = body::player::None{};
      p.height = 0.0f;
    }
  }
}

}  // namespace

void World::flight_root(std::size_t i, Flight& record, const std::optional<PreviousShown>& previous,
                        const PreviousShown& current, const body::ClipRef& fade_source) {
  check_player(i);
  if (!poses) return;
  Player& p = players[i];
  const float s = scales_of(p)[0];

  if ((record.word & kTakenOff) == 0 && previous && previous->clip && current.clip &&
      *previous->clip == *current.clip && current.fading == 0) {
    const auto a = poses->local(body::pose::clip_arg(*previous->clip, previous->frame, false));
    const auto b = poses->local(body::pose::clip_arg(*current.clip, current.frame, false));
    if (a && b) {
      const float dx = b->root[0] - a->root[0];
      const float dz = b->root[2] - a->root[2];
      const float angle = static_cast<float>(angle::steps_of_facing(p.facing)) * angle::kRadiansPerStep;
      const float sa = kovo_base::math::sin(angle);
      const float ca = kovo_base::math::cos(angle);
      p.position[0] += s * (dz * sa + dx * ca);
      p.position[1] += s * (dz * ca - dx * sa);
    }
  }

  if ((record.word & kRootHeight) != 0) {
    const auto [gait_frame_now, gait_clip] = gait_frame(i);
    const body::jump::GaitRoot gait{1, gait_clip, gait_frame_now};
    const auto root_of = [&](const PreviousShown& r) {
      const body::jump::ScriptRoot script{!r.clip ? 2u : (r.fading != 0 ? 1u : 0u), r.weight,
                                          static_cast<std::uint8_t>(r.clip ? 1 : 0), r.clip.value_or(0),
                                          r.frame};
      return body::jump::root_y(*poses, script, gait);
    };
    const auto now = root_of(current);
    std::optional<float> before;
    if (previous && previous->clip) {
      before = root_of(*previous);
    } else if (fade_source) {
      before = root_of(PreviousShown{0, 0.0f, fade_source->clip, fade_source->frame});
    }
    if (now && before) {
      p.height = p.height - s * (*now - *before);
      if (p.height < 0.0f && !(record.velocity[1] > 0.0f)) p.height = 0.0f;
    }
  }

  if (current.fading == 0) {
    const std::int32_t was = previous ? kovo_base::sat_cast<std::int32_t>(previous->frame) : -1;
    if (kovo_base::sat_cast<std::int32_t>(current.frame) != was) record.word &= ~kRootHeight;
  }
}

void World::flight_tick(std::size_t i, std::array<float, 2> target) {
  check_player(i);
  Player& p = players[i];
  // Only a move's own flight flies, and only while its script runs.
  if (!body::jump::scripted(p.action)) return clear_flight(*this, p);
  auto ms = move_steps(i, p.script_limit);
  if (!ms) return clear_flight(*this, p);
  const Hoop& hoop = hoops[target_hoop(p.team)];
  const std::size_t rim = rim_of(p.position[0]);
  // The hang decision, at the script's hang moment.
  if (ms->step.hang_asked) {
    decide_hang(i);
    ms = move_steps(i, p.script_limit);
  }
  sync_landing_limit(*this, i, p, ms);
  Flight f = p.flight;
  const ScriptPace pace = count_down(f, p, *ms);
  aid_facing(*this, p, f, *ms, hoop, target);
  const std::array<float, 3> start{p.position[0], p.height, p.position[1]};
  if (pace.moved_on) follow_script(*this, i, p, f, *ms, pace.same_script, rim);
  grip_rim(*this, p, f, rim);
  // A plant let go of.
  if ((f.word & kLetGo) != 0 && (f.word & kPlants) != 0) f.word &= ~(kPlants | kLetGo);
  move_through_air(p, f, start);
  turn_aloft(p, f);
  follow_rim(*this, p, f, rim);
  p.flight = f;
  hold_to_plant(*this, p, f, *ms);
  land(*this, i, p, f, *ms);
}

void World::decide_hang(std::size_t i) {
  Player& p = players[i];
  const std::size_t rim = rim_of(p.position[0]);
  bool hang = false;
  bool decided = restart == 2 || (rims[rim].hanging && !rims[rim].held);
  if (!decided && phase.state >= 2 && phase.state <= 5) {
    // The level of the basket pending in the air, else that of a holder's shot.
    std::uint8_t hint = 0;
    const auto h = ball.holder();
    if (ball.shot && ball.shot->slam && ball.shot->slam->level != 0) {
      hint = ball.shot->slam->level;
    } else if (h && player_at(*h).action.get_if<body::player::Shooting>() != nullptr) {
      hint = players[*h].action.get_if<body::player::Shooting>()->brevanto;
    }
    if (basket_would_win(p.team, 2, hint)) decided = true;
  }
  if (!decided) {
    const std::uint32_t r = generator.next_u32();
    bool mate_hangs = false;
    for (std::size_t k = 0; k < players.size(); ++k) {
      const Player& o = players[k];
      const auto* d = o.action.get_if<body::player::Dunking>();
      if (o.team == p.team && d != nullptr && d->hang == true && (o.flight.word & kPlantUp) != 0)
        mate_hangs = true;
    }
    if (!mate_hangs) {
      const std::uint32_t pct = r % 100;
      const bool holds = ball.holder() == std::optional<std::size_t>(i);
      if ((ball.shot && ball.shot->shooter == i) || (!ball.shot && holds)) {
        hang = ball.shot && ball.shot->make ? pct >= 2 : pct >= 50;
      } else if (!ball.shot && !ball.holder()) {
        hang = std::holds_alternative<ball::Shot>(ball.state) && ball.touched ? false : pct >= 90;
      }
    }
  }
  if (auto* d = p.action.get_if<body::player::Dunking>()) {
    d->hang = hang;
    if (hang) d->end = 255;
  }
}

void World::apply_marks(std::size_t i, Flight& f, const MoveSteps& ms) {
  Player& p = players[i];
  const std::size_t side = p.team;
  const Hoop& hoop = hoops[target_hoop(p.team)];
  const std::int32_t from_hoop = bearing(hoop_spot(hoop), p.position);

  // A plant samples his pose once, before the marks.
  std::optional<body::pose::WorldPose> sampled;
  const bool plants =
      std::any_of(ms.step.events.begin(), ms.step.events.end(), [](const Step& m) { return m.kind == 25; });
  if (plants && poses && ms.clip) {
    const body::trick::Shown shown{ms.fading != 0, ms.weight, ms.clip, ms.frame};
    sampled = body::trick::pose(*poses, shown, ms.fading != 0 ? ms.from : body::ClipRef{}, scales_of(p),
                                placement_of(p));
  }

  std::size_t applied = 0;
  for (const Step& m : ms.step.events) {
    if (m.kind == body::trick::kEmptyEvent || applied == 8) break;
    ++applied;
    switch (m.kind) {
      case 4:
        f.velocity = {};
        break;
      case 12:
        launch_along(f, static_cast<std::int32_t>(angle::steps_of_facing(p.heading)) + m.b, m.c_float(), m.d);
        recompute_landing(f, p.height);
        break;
      case 13:
        if (m.a == 18) {
          f.velocity =
              body::jump::side_fade(ms.clip.value_or(0), static_cast<std::uint32_t>(from_hoop) & 0x3FF,
                                    under_rim(p, side), hoop.centre[0]);
        }
        break;
      case 16:
        f.word = (f.word & 0xFFFF0000u) | static_cast<std::uint32_t>(m.c);
        break;
      case 17:
        f.velocity[1] = m.c_float();
        recompute_landing(f, p.height);
        break;
      case 18:
        launch_along(f, from_hoop + m.b, m.c_float(), m.d);
        recompute_landing(f, p.height);
        break;
      case 19: {
        const auto plan = body::dive::dive_hop({p.position[0], p.height, p.position[1]}, ball.position,
                                               kovo_base::vec::scale(ball.velocity, 0.016666668f),
                                               ms.clip == std::optional<std::uint16_t>(71), m.c_float(), m.d,
                                               shown_root_height(*this, ms), ball.radius, scales_of(p)[0]);
        f.velocity = plan.velocity;
        p.heading = facing_of(static_cast<std::int32_t>(plan.heading));
        recompute_landing(f, p.height);
        break;
      }
      case 20:
        f.scalar = m.c_float() < 0.0f ? 0.5f : m.c_float();
        break;
      case 21:
        take_off(i, f, m, ms);
        break;
      case 22:
        reach_rim(i, f, m, ms);
        break;
      case 23:
        f.velocity = kovo_base::vec::scale(f.second, m.c_float());
        break;
      case 24:
        p.heading = facing_of(from_hoop + m.b);
        break;
      case 25: {
        const bool odd = (m.a & 1) != 0;
        if (sampled) {
          const std::uint64_t value = std::uint64_t{m.a} | (std::uint64_t{m.b} << 8) |
                                      (std::uint64_t{static_cast<std::uint32_t>(m.c) & 0xFFFF} << 24);
          const std::uint32_t previous =
              (f.word & kPlants) != 0 && (f.word & kLetGo) == 0
                  ? 1u | (std::uint32_t{f.bytes[0]} << 8) | (std::uint32_t{f.bytes[1]} << 16)
                  : 0u;
          const Plant plant = plant_point(i, value, *sampled, true, ms.clip.value_or(0), previous);
          f.bytes = {plant.bone1, plant.bone2};
          f.third[0] = plant.point[0];
          f.third[2] = plant.point[2];
          if (odd) f.third[1] = plant.point[1];
        }
        f.word &= ~(kLetGo | kPlants);
        f.word |= kPlantFlat;
        if (odd) f.word |= kPlantUp;
        break;
      }
      case 26:
        f.word |= kLetGo;
        break;
      default:
        break;
    }
  }
}

void World::take_off(std::size_t i, Flight& f, const Step& m, const MoveSteps& ms) {
  Player& p = players[i];
  const Hoop& hoop = hoops[target_hoop(p.team)];
  f.word |= kTakenOff;
  const std::uint8_t countdown = byte_of(m, 0);
  f.tail[0] = countdown;

  const body::jump::PosedHands hands(m.a, shown_root_height(*this, ms), poses.get(), p);
  body::jump::AimRequest request;
  request.clips = {m.e[0], m.e[1]};
  request.side = static_cast<std::int8_t>(static_cast<std::int16_t>(m.e[2]));
  request.turn = static_cast<std::uint8_t>(m.e[3]);
  request.ticks = static_cast<std::uint8_t>(m.e[4]);
  request.frame = static_cast<std::uint8_t>(m.e[5]);
  request.forearm = m.e[6] != 0;
  request.both = m.e[7] != 0;
  const float hoop_x = hoop.centre[0];
  const float side_x = p.position[0] < 0.0f ? -std::fabs(hoop_x) : std::fabs(hoop_x);
  const auto plan = body::jump::aim(hands, request, ms.clip.value_or(0), angle::steps_of_facing(p.heading),
                                    side_x, hoop_x, ball.radius, holder_bits_of(i));
  f.velocity = plan.velocity;
  p.aim_point = plan.target;
  p.heading = facing_of(static_cast<std::int32_t>(plan.facing));
  (void)generator.next_u32();
  face(i, countdown);

  if (p.height == 0.0f) {
    event::TakeOff e;
    e.player = i;
    e.finish = static_cast<std::uint8_t>(std::popcount(static_cast<std::uint32_t>(p.action_buttons & 0xF0)));
    if (const auto* d = p.action.get_if<body::player::Dunking>()) {
      if (const auto* row = body::timing::move_row(d->row)) {
        e.dunk = row->dunk_code();
        const auto end = steps ? steps->leap_end(d->row) : std::nullopt;
        e.leap = row->leaps() && end && *end >= d->tick && row->dunk_code() != 30;
      }
    }
    events.push_back(e);
  }
  recompute_landing(f, p.height);
}

void World::reach_rim(std::size_t i, Flight& f, const Step& m, const MoveSteps& ms) {
  Player& p = players[i];
  const Hoop& hoop = hoops[target_hoop(p.team)];
  const std::int32_t t = f.counts[0] < 2 ? 1 : f.counts[0];
  const float scale = scales_of(p)[0];

  std::array<float, 3> h{p.position[0], p.height + p.reach, p.position[1]};
  if (poses && ms.clip) {
    const std::uint8_t frame = byte_of(m, 1);
    const auto pose = body::jump::aim_pose(*poses, *ms.clip, frame, scales_of(p), placement_of(p), 0.0f, 0);
    if (pose) {
      h = body::dribble::in_hand(*pose, *ms.clip, frame, poses->state(*ms.clip, frame), scales_of(p),
                                 ball.radius);
    }
  }
  const float planar = kovo_base::vec::planar_length(f.velocity[0], f.velocity[2]);
  if ((byte_of(m, 2) & 1) != 0 && planar > 0.0f) {
    const float to_hoop =
        kovo_base::vec::planar_length(hoop.centre[0] - p.position[0], hoop.centre[2] - p.position[1]);
    const float cap = (to_hoop - 0.793225f - 0.043225f) / static_cast<float>(t);
    if (planar > cap) {
      f.velocity[0] = f.velocity[0] / planar * cap;
      f.velocity[2] = f.velocity[2] / planar * cap;
    }
  }
  const std::uint8_t k = byte_of(m, 0);
  const float sign = p.position[0] >= 0.0f ? 1.0f : -1.0f;
  const float kf = static_cast<float>(k);
  const float ahead_x = h[0] + f.velocity[0] * kf + sign * (scale * m.c_float() + ball.radius);
  const float ahead_z = h[2] + f.velocity[2] * kf;
  const float target = std::fabs(ahead_z) <= ball.radius + 0.83645f ? sign * 35.913551f : sign * 38.0f;
  const float c = target - ahead_x;
  if ((sign > 0.0f && c < 0.0f) || (sign < 0.0f && c >= 0.0f))
    f.velocity[0] += c / static_cast<float>(std::max<int>(k, 1));
  recompute_landing(f, p.height);
}

}  // namespace kovo_sim

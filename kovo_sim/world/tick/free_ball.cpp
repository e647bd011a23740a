// The free ball in a player's turn: the stick a pass receiver runs by, a diver's contact with the
// ball, and the touches of a ball nobody holds (taking it at the hands, picking it up, scooping it,
// catching or knocking a pass, deflecting it late in its flight).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/block.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/tick/touches.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim::tick {

namespace {

using body::player::Player;

constexpr std::uint32_t kRightHand = 0x8;
constexpr std::uint32_t kLeftHand = 0x4;
constexpr std::uint16_t kLeapingTake = 0x8000;
constexpr std::uint16_t kDunkTake = 0x80;
constexpr std::uint16_t kHeldTake = 0x200;

// The ball is a released pass to player i, or is held while a pass to him winds up.
bool aimed_at(const World& w, std::size_t i) {
  if (std::holds_alternative<ball::Pass>(w.ball.state) && w.ball.pass) return w.ball.pass->receiver == i;
  return w.ball.holder().has_value() && w.pass_windup && w.pass_windup->receiver == i;
}

bool released_pass(const World& w) { return std::holds_alternative<ball::Pass>(w.ball.state) && w.ball.pass; }

// A catch of player i has started and is not waiting for the ball.
bool catching_now(const World& w, std::size_t i) {
  return w.catching && w.catching->player == i && !w.catching->flags[0];
}

// A released pass whose passer is also its receiver, and that passer is i.
bool self_toss_of(const World& w, std::size_t i) {
  return released_pass(w) && w.ball.pass->thrower == i && w.ball.pass->receiver == i;
}

// A self toss of i that is a pass-out throw (off the board or a head), not a trick's toss.
bool passout_throw_of(const World& w, std::size_t i) {
  return self_toss_of(w, i) && w.passout && w.passout->passer == i && w.passout->released;
}

// The stick word a steer record asks for: its direction at min(strength, 64) of a full push.
std::uint16_t steered(const ai::SpotRun::Steer& steer) {
  const auto a = static_cast<std::uint32_t>(steer.direction) & 1023u;
  const float m = static_cast<float>(std::min(steer.magnitude, 64)) / 64.0f;
  const auto axis = [m](float trig) {
    const float v = kovo_base::clamp_number(-trig * m, -1.0f, 1.0f) * 127.0f;
    return std::clamp(touches::rounded(v), -128, 127);
  };
  const std::int32_t x = axis(angle::sin1024(a));
  const std::int32_t y = axis(angle::cos1024(a));
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(x) & 0xFFu) |
                                    ((static_cast<std::uint32_t>(y) & 0xFFu) << 8));
}

// 1. The stick the rest of his turn walks by.
std::uint16_t effective_stick(World& w, std::size_t i, std::uint16_t stick) {
  if (w.spot_run.steer && w.spot_run.steer->player == i) {
    if (aimed_at(w, i)) {
      stick = steered(*w.spot_run.steer);
    } else {
      w.spot_run.steer.reset();
    }
  }
  if (released_pass(w) && w.ball.pass->receiver == i && catching_now(w, i)) return 0;
  if (w.spot_run.receiver && *w.spot_run.receiver == i) {
    if (!aimed_at(w, i) || catching_now(w, i)) {
      w.spot_run.receiver.reset();
    } else {
      return 0;
    }
  }
  return stick;
}

// 2. A diver's contact with the ball; true when his body met it.
bool dive_contact(World& w, std::size_t i) {
  Player& p = w.players[i];
  if (p.action.get_if<body::player::Dive>() == nullptr || w.restart != 0 || p.catch_wait != 0) return false;
  const auto pose = w.actor_pose(i);
  if (!pose) return false;
  const auto contact = w.sweep(i, *pose);
  if (!contact) return false;

  const bool body_only = contact->bones[0] < 9 && contact->bones[1] < 9;
  if (const auto holder = w.ball.holder()) {
    if (body_only) return true;
    const bool holder_dives = w.player_at(*holder).action.get_if<body::player::Dive>() != nullptr;
    if (p.height > 0.0f && !holder_dives) {
      const std::uint32_t r = w.generator.next_u32();
      if (r % 100 < 11) {
        w.take_ball(i);
        w.events.push_back(event::Steal{i, *holder, false});
      } else {
        p.catch_wait = 30;
      }
    }
    return true;
  }
  if (body_only) {
    w.body_knock(i, touches::body_contact(*contact));
  } else {
    if (w.catching && w.catching->player == i) w.catching.reset();
    w.take_ball(i);
    w.events.push_back(event::Pickup{i});
  }
  return true;
}

// Whether his action lets him touch a free ball at all.
bool free_hands(const World& w, std::size_t i) {
  const Player& p = w.players[i];
  const auto& a = p.action;
  using namespace body::player;
  if (a.is_none() || a.get_if<Passing>() || a.get_if<Stealing>() || a.get_if<Trick>()) return true;
  if (const auto* j = a.get_if<Jumping>()) return j->block.has_value() && p.height <= 0.0f;
  if (const auto* d = a.get_if<Dunking>()) return w.leaps(i) || !d->layup;
  return false;
}

bool may_touch(const World& w, std::size_t i) {
  const Player& p = w.players[i];
  const bool live =
      w.restart == 0 || (w.restart == 1 && w.players.size() == 6 && !w.restart_hold &&
                         std::holds_alternative<ball::Loose>(w.ball.state) && p.team == w.possession);
  if (!live || w.ball.holder()) return false;
  if (!(w.toss.state == 0 || (w.toss.state == 2 && std::holds_alternative<ball::Pass>(w.ball.state))))
    return false;
  return p.catch_wait == 0 && free_hands(w, i);
}

// 3a. A player of the side with the ball takes it at his hands; true when it ends his touches.
bool take_at_hands(World& w, std::size_t i, const body::pose::WorldPose& pose, bool spent) {
  const Player& p = w.players[i];
  std::uint16_t flags = 0;
  if (w.leaps(i)) {
    flags = kLeapingTake;
  } else if (const auto* d = p.action.get_if<body::player::Dunking>(); d != nullptr && !d->layup) {
    flags = kDunkTake;
  }
  const bool held_catch =
      w.catching && w.catching->player == i && w.catching->flags[1] && !w.catching->flags[0];
  const bool armed_passout = w.passout && w.passout->passer == i && w.passout->released &&
                             !w.passout->countdown && self_toss_of(w, i);
  if (held_catch || armed_passout) flags |= kHeldTake;
  if (flags == 0) return false;

  const bool self = self_toss_of(w, i);
  const auto near = [&](std::size_t bone) {
    return kovo_base::vec::distance(pose.bones[bone].position, w.ball.position) <= 1.0f;
  };
  bool hit = false;
  if ((self && (flags & body::block::kAnyDunk) != 0) || (!self && (flags & kDunkTake) != 0)) {
    const std::uint32_t s = w.shown_state(i);
    hit = ((s & kRightHand) != 0 && near(19)) || ((s & kLeftHand) != 0 && near(15));
  } else {
    hit = near(0) || near(19) || near(15);
  }
  if (hit) {
    w.near_take(i, flags);
    return true;
  }
  const touches::FlightTicks flown = touches::flight_ticks(w.ball);
  return std::holds_alternative<ball::Pass>(w.ball.state) && (spent || flown.elapsed < flown.total);
}

// The ball's path met his body: caught at the hand by its receiver, gathered off the floor, or
// knocked away.
void sweep_touch(World& w, std::size_t i, const body::pose::WorldPose& pose, std::uint32_t situation) {
  const auto contact = w.sweep(i, pose);
  if (!contact) return;
  const Player& p = w.players[i];
  if (p.height <= 0.0f && situation == 0) {
    w.give(i);
    return;
  }
  if (p.team == w.possession && situation == 4 && released_pass(w) && w.ball.pass->receiver == i) {
    const std::uint32_t s = w.shown_state(i);
    const std::uint8_t bone = contact->bones[1];
    if ((bone == 19 && (s & kRightHand) != 0) || (bone == 15 && (s & kLeftHand) != 0)) {
      w.catching.reset();
      const ball::PassFlight pass = *w.ball.pass;
      w.receive(pass);
      return;
    }
    if (bone == 21 && w.ball.pass->thrower == i) return;
  }
  w.body_knock(i, touches::body_contact(*contact));
}

// The side with the ball gathers it when he can reach it standing, else it meets his body.
void claim(World& w, std::size_t i, const body::pose::WorldPose& pose, std::uint32_t situation) {
  const Player& p = w.players[i];
  const bool held_catch = w.catching && w.catching->player == i && w.catching->flags[1];
  if (!held_catch && p.action.get_if<body::player::Jumping>() == nullptr && !w.leaps(i) &&
      w.pickup_reach(i, pose)) {
    w.give(i);
    return;
  }
  sweep_touch(w, i, pose, situation);
}

// 3b. The touch rules by the ball's situation.
void touch_rules(World& w, std::size_t i, const body::pose::WorldPose& pose, std::uint32_t situation) {
  const Player& p = w.players[i];
  const bool offence = p.team == w.possession;
  switch (situation) {
    case 1:
      if (p.height <= 0.0f && w.pickup_reach(i, pose)) {
        if (w.scoops(i)) {
          w.start_scoop(i);
        } else {
          w.give(i);
        }
      }
      return;
    case 6:
      return;
    case 2:
    case 3:
    case 7:
      if (p.cooldown == 0) return;
      situation = 0;
      [[fallthrough]];
    case 0:
    case 5:
      if (offence) {
        claim(w, i, pose, situation);
      } else {
        sweep_touch(w, i, pose, situation);
      }
      return;
    case 4:
      break;
    default:
      return;
  }

  // A pass in the air.
  if (!released_pass(w)) return;
  if (offence) {
    const ball::PassFlight& pass = *w.ball.pass;
    if (pass.thrower == i && pass.receiver != i && p.cooldown == 0) return;
    if (passout_throw_of(w, i)) return;
    claim(w, i, pose, situation);
    return;
  }
  // A defender gets a hand to it only over the last quarter of its flight.
  const touches::FlightTicks flown = touches::flight_ticks(w.ball);
  if (!(static_cast<float>(flown.elapsed) / static_cast<float>(flown.length()) > 0.75f)) return;
  const std::int32_t points = angle::rating_points(p.ratings[5]);
  const std::uint32_t r = w.generator.next_u32();
  const auto chance = kovo_base::sat_cast<std::int32_t>(static_cast<float>(points) / 99.0f * 15.0f);
  if (static_cast<std::int32_t>(r % 100) >= chance) return;
  if (const auto contact = w.sweep(i, pose)) w.body_knock(i, touches::body_contact(*contact));
}

}  // namespace

void free_ball(World& w, std::size_t i, Tick& t) {
  w.check_player(i);
  if (i >= t.count) throw kovo_base::Panic(fmt::format("player {} past the tick's {} players", i, t.count));
  t.stick[i] = effective_stick(w, i, t.inputs[i].move_word);

  if (dive_contact(w, i)) return;
  if (!may_touch(w, i)) return;
  const auto pose = w.actor_pose(i);
  if (!pose) return;

  const Player& p = w.players[i];
  const auto* dunk = p.action.get_if<body::player::Dunking>();
  const bool spent = dunk != nullptr && !w.leaps(i);
  const std::uint32_t situation = w.native_ball_state();
  if (p.team == w.possession && take_at_hands(w, i, *pose, spent)) return;
  if (spent) return;
  touch_rules(w, i, *pose, situation);
}

}  // namespace kovo_sim::tick

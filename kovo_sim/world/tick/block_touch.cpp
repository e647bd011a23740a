// The block test of a player's turn: whether a blocker's hands reach the ball this tick, and what
// the block does when they do (a catch, a knock away from the shooter, holder or passer, or a
// glance off the arm).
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

using angle::rating_points;
using body::player::Jumping;
using body::player::Player;

constexpr std::uint16_t kNotStarted = 0xFFFF;
constexpr std::uint32_t kHands = 0xC;
constexpr std::uint32_t kRightHand = 0x8;
constexpr std::uint32_t kLeftHand = 0x4;
constexpr std::uint32_t kReach = 0x240;
// Planar distance from the hoop's centre inside which a shot over the rim cannot be blocked.
constexpr float kOverTheRim = 0.7932249903678894f;

std::size_t side_of(std::size_t team) {
  if (team > 1) throw kovo_base::Panic(fmt::format("team {} out of range (2 teams)", team));
  return team;
}

// The refusals before the test: a ball above the lane seen from behind the baseline, a special
// shot coming down or finishing at the rim, and the blocker under his own rim.
bool refused(World& w, Player& p) {
  const auto& b = w.ball.position;
  const auto& at = p.position;
  if (b[1] > 10.5f && std::fabs(b[0]) < 38.0f && std::fabs(b[2]) < 3.0f && std::fabs(at[0]) > 38.0f)
    return true;

  const auto& shot = w.ball.shot;
  if (shot && shot->level != 0 && (shot->at_rim || w.ball.velocity[1] < 0.0f)) {
    p.catch_wait = 1;
    return true;
  }

  const Hoop& h = w.hoops[w.possession == 0 ? 0 : 1];
  const bool own_side = (w.hoops[target_hoop(p.team)].centre[0] > 0.0f) == (at[0] >= 0.0f);
  const float ax = std::fabs(at[0]);
  const float az = std::fabs(at[1]);
  if (own_side && ((ax > 37.0f && az <= 2.0f) || (ax > 38.0f && az <= 10.0f)) &&
      kovo_base::vec::planar_distance(at[0], at[1], h.centre[0], h.centre[2]) <= 4.5f) {
    p.catch_wait = 1;
    return true;
  }
  return false;
}

// How far from the ball a hand may be and still touch it: wider for a side whose meter is its own
// (a pass-out toss or a lob to a leaper wider still), narrower against one.
float reach_distance(const World& w, const Player& p) {
  if (w.rules.setup_byte != 0) return 1.0f;
  const std::size_t t = side_of(p.team);
  if (w.teams[t].own == 1) {
    if (std::holds_alternative<ball::Pass>(w.ball.state) && w.ball.pass) {
      const ball::PassFlight& pass = *w.ball.pass;
      if (pass.thrower == pass.receiver) return 2.5f;
      if ((w.holder_bits_of(pass.thrower) & body::block::kAnyDunk) == 0 && w.leaps(pass.receiver))
        return 2.5f;
    }
    return 2.0f;
  }
  if (w.teams[1 - t].own == 1) return 0.5f;
  return 1.0f;
}

// The blocker's chance out of 100 against a shot already over the rim: 5..90 from his ratings.
std::int32_t block_chance(const Player& p) {
  const auto& r = p.ratings;
  std::int32_t q =
      (2 * rating_points(r[3]) + rating_points(r[4]) + rating_points(r[7]) + rating_points(r[8])) / 5;
  if (q < 6) q = 5;
  if (q >= 90) q = 90;
  return q;
}

}  // namespace

void block_test(World& w, std::size_t i, Tick& t) {
  (void)t;
  w.check_player(i);
  Player& p = w.players[i];
  const auto* jumping = p.action.get_if<Jumping>();
  if (jumping == nullptr || !jumping->block || jumping->block->tick == kNotStarted) return;
  if (w.restart != 0 || w.toss.state != 0) return;
  if (p.catch_wait != 0) return;
  if (refused(w, p)) return;
  if (!w.poses) return;

  // What he shows: the row's clip from its meet frame on, before it the clip he jumped from.
  const body::block::Jump jump = *jumping->block;
  const body::block::BlockScript& row = body::block::script(jump.script);
  const std::size_t b = jump.branch ? 1 : 0;
  std::uint16_t clip = 0;
  std::int32_t frame = 0;
  if (jump.tick >= row.start[b]) {
    clip = row.clips[b];
    frame = kovo_base::sat_cast<std::int32_t>(jump.frame());
  } else if (jump.from) {
    clip = jump.from->clip;
    frame = kovo_base::sat_cast<std::int32_t>(jump.from->frame);
  } else {
    return;
  }
  const std::uint32_t s = w.poses->state(clip, frame);
  if ((s & kHands) == 0 || (s & kReach) == 0) return;

  const float threshold = kovo_base::max_number(w.ball.radius, reach_distance(w, p));
  const body::pose::Scales scales = World::scales_of(p);
  const auto pose = jump.pose(*w.poses, scales, World::placement_of(p));
  if (!pose) return;

  // The hands the pose state names, then the sweep of the ball's last tick against the body.
  bool clean = false;
  const auto hand_hits = [&](std::uint8_t hand) {
    const auto point = body::pose::hand_point(*pose, clip, frame, hand, scales, 0.0f, false);
    return kovo_base::vec::distance(point, w.ball.position) <= threshold;
  };
  if ((s & kHands) == kHands) {
    clean = hand_hits(1) || hand_hits(2);
  } else {
    clean = hand_hits((s & kRightHand) != 0 ? 1 : 2);
  }
  const auto contact = w.sweep(i, *pose);
  if (!clean && contact) {
    const auto in = [&](std::uint8_t a, std::uint8_t c) {
      return (contact->bones[0] == a || contact->bones[0] == c) &&
             (contact->bones[1] == a || contact->bones[1] == c);
    };
    clean = (in(18, 19) && (s & kRightHand) != 0) || (in(14, 15) && (s & kLeftHand) != 0);
  }

  const std::optional<std::size_t> holder = w.ball.holder();
  const bool released = std::holds_alternative<ball::Pass>(w.ball.state) && w.ball.pass.has_value();
  const bool knock = holder.has_value() || w.ball.shot.has_value() || released;
  std::optional<std::size_t> target;
  if (holder) {
    target = holder;
  } else if (w.ball.shot) {
    target = w.ball.shot->shooter;
  } else if (w.ball.pass) {
    target = w.ball.pass->thrower;
  }

  if (!clean) {
    const std::optional<ball::BodyContact> glance =
        contact ? std::optional<ball::BodyContact>(touches::body_contact(*contact)) : std::nullopt;
    w.block_deflect(i, glance, holder.has_value(), holder.value_or(0), knock ? target : std::nullopt);
    return;
  }

  // A clean hit: a shot over the rim may get past him, a late block on a rising shot may miss.
  const std::uint32_t c = w.native_ball_state();
  bool catches = row.flag != 0;
  bool fails = false;
  if (c == 6) {
    const Hoop& h = w.hoops[w.possession == 0 ? 0 : 1];
    if (kovo_base::vec::planar_distance(w.ball.position[0], w.ball.position[2], h.centre[0], h.centre[2]) <=
        kOverTheRim)
      return;
    const std::uint32_t r = w.generator.next_u32();
    fails = block_chance(p) < static_cast<std::int32_t>(r % 100);
  } else if (c == 5 && !holder && !catches) {
    const touches::FlightTicks flown = touches::flight_ticks(w.ball);
    const float part = static_cast<float>(flown.elapsed) / static_cast<float>(flown.length());
    if (part >= 0.7f) {
      const std::uint32_t r = w.generator.next_u32();
      const std::int32_t a = w.rules.setup_byte == 0 && w.teams[side_of(p.team)].own != 0 ? -20 : 0;
      fails =
          kovo_base::sat_cast<std::int32_t>((part - 0.5f) * 200.0f) + a >= static_cast<std::int32_t>(r % 100);
    }
  }
  if (fails) {
    const std::int32_t left = std::int32_t{jump.airtime} - std::int32_t{jump.flown};
    p.catch_wait = static_cast<std::uint16_t>(left > 0 ? left : 0);
    return;
  }
  if (w.ball.shot && w.ball.shot->level != 0 && w.ball.velocity[1] < 0.0f) return;

  // The block.
  if (auto* j = p.action.get_if<Jumping>(); j != nullptr && j->block) j->block->vy *= 0.5f;
  w.face(i, 120);
  if (knock && target) {
    (void)w.generator.next_u32();
    w.face(*target, 120);
  }
  if (catches || (clip == 437 && jump.turbo) || clip == 462 || clip == 463) {
    w.take_ball(i);
    w.events.push_back(event::Pickup{i});
  } else {
    w.block_knock(i, clip, holder, knock ? target : std::nullopt);
  }
}

}  // namespace kovo_sim::tick

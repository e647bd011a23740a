// The held ball and the hands: where a holder's pose puts the ball, the held anchor that keeps it
// steady while a move fades in, dribble bounces, and the hand shapes, state bits and motion the
// view and the camera read.
#include <algorithm>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/dribble.hpp"
#include "kovo_sim/body/held.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

// One sixtieth of a second. Flight velocity is kept per tick and speed per second, so this factor
// converts between them in both directions.
constexpr float kTick = 0.016666668f;
// Both hand bits of a clip's state word, 0x4 and 0x8 together.
constexpr std::uint32_t kHands = 0xC;

using body::player::Player;

// The ball is a released pass to player i.
bool pass_to(const ball::Ball& b, std::size_t i) {
  return std::holds_alternative<ball::Pass>(b.state) && b.pass && b.pass->receiver == i;
}

// Actions whose motion is their flight's: the scripted shots, lay-ups, dives, dunks with a move
// row and passes that are not pass-outs.
bool flies(const body::player::Action& a) {
  using namespace body::player;
  if (a.get_if<Shooting>() || a.get_if<Layup>() || a.get_if<Dive>()) return true;
  if (const auto* d = a.get_if<Dunking>()) return body::timing::move_row(d->row) != nullptr;
  // Rows 82, 91 and 92 fly, while 83 to 90 and anything from 93 up move by course and speed
  // instead.
  if (const auto* p = a.get_if<Passing>()) return p->row < 93 && !(p->row >= 83 && p->row <= 90);
  return false;
}

}  // namespace

// Measures the ball in the holder's own turned frame, as {side, height, forward}. Players keep
// height apart from their two ground coordinates, hence the mixed indices. The facing is rounded
// to 1024 steps, the same steps place_held turns the offset back with. At step 256, a quarter
// turn, a ball 1 along the first axis comes out as about {0, 0, 1}.
std::optional<std::pair<std::size_t, std::array<float, 3>>> World::held_offset() const {
  const auto holder = ball.holder();
  if (!holder) return std::nullopt;
  const Player& h = player_at(*holder);
  const float dx = ball.position[0] - h.position[0];
  const float dz = ball.position[1] - h.height;
  const float dy = ball.position[2] - h.position[1];
  const float a = static_cast<float>(angle::steps_of_facing_wrapped(h.facing)) * angle::kTwoPi / 1024.0f;
  const float c = kovo_base::math::cos(a);
  const float s = kovo_base::math::sin(a);
  return std::pair{*holder, std::array<float, 3>{dx * c - dy * s, dz, dx * s + dy * c}};
}

// Puts the ball where player i's current clip and frame hold it. Each false return comes before
// the first write here, so on failure the ball, the anchor and the gait side stay as they were.
bool World::place_held(std::size_t i,
                       const std::optional<std::pair<std::size_t, std::array<float, 3>>>& offset) {
  check_player(i);
  if (!poses) return false;
  const auto ch = channel(i);
  if (!ch || !ch->clip) return false;
  const Player& p = players[i];
  const body::pose::Scales scales = scales_of(p);
  const body::pose::Placement at = placement_of(p);
  const std::uint16_t c = *ch->clip;
  const float f = ch->frame;
  const std::uint8_t hand = body::dribble::live_hand(*poses, c, p.gait.side, f);
  const bool fading = ch->fading != 0;

  body::pose::Vec3 placed{};
  std::optional<body::dribble::BallPlace> bounce;
  std::uint32_t s = 0;
  if (!fading) {
    bounce = body::dribble::ball_place(*poses, c, scales, at, f, ball.radius);
    if (!bounce) return false;
    placed = bounce->point;
  } else {
    s = poses->state(c, kovo_base::sat_cast<std::int32_t>(f));
    // Only whether the clip has a release frame matters, not which one. In such a clip, a frame
    // with neither hand bit set takes the ball's place from the clip, even during a fade;
    // otherwise the ball is fitted to the hands of the blended pose.
    std::optional<std::size_t> release;
    const std::size_t frames = poses->frame_count(c);
    for (std::size_t k = 0; k < frames; ++k) {
      if ((poses->state(c, static_cast<std::int32_t>(k)) & body::dribble::kReleaseBit) != 0) {
        release = k;
        break;
      }
    }
    if (release && (s & kHands) == 0) {
      const auto b = body::dribble::ball_place(*poses, c, scales, at, f, ball.radius);
      if (!b) return false;
      placed = b->point;
    } else {
      const auto to = body::pose::clip_arg(c, f, false);
      const std::int32_t frame = kovo_base::sat_cast<std::int32_t>(f);
      const body::pose::Bones hands = body::dribble::in_hand_bones(c, frame, s);
      const auto pose = ch->from ? poses->blend(body::pose::clip_arg(ch->from->clip, ch->from->frame, true),
                                                to, scales, at, ch->weight, hands)
                                 : poses->pose(to, scales, at, hands);
      if (!pose) return false;
      placed = body::dribble::in_hand(*pose, c, frame, s, scales, ball.radius);
    }
  }

  // The held anchor.
  // The anchor this player's ball had: its point and hand bits, kept apart from the optional so
  // that nothing is read from an anchor that was not there.
  const bool had_anchor = held_anchor && held_anchor->player == i;
  const std::array<float, 3> old_point = had_anchor ? held_anchor->point : std::array<float, 3>{};
  const std::uint32_t old_bits = had_anchor ? held_anchor->bits : 0;
  // Dropped by default: an anchor lives on only if the fade below stores it again, so it ends with
  // the fade, or when another player's ball is placed.
  held_anchor.reset();
  if (fading && ch->fade) {
    std::optional<std::array<float, 3>> o;
    std::uint32_t bits = 0;
    const bool own = offset && offset->first == i;
    // The first two ticks of a fade may take a fresh offset; from tick 2 on only the stored one is
    // reused, so the anchor stays fixed in the player's frame.
    if (ch->fade->tick >= 2) {
      if (had_anchor) {
        o = old_point;
        bits = old_bits;
      }
    } else {
      const std::uint32_t fb =
          ch->from ? poses->state(ch->from->clip, kovo_base::sat_cast<std::int32_t>(ch->from->frame)) & kHands
                   : 0;
      const std::uint32_t cs = s & kHands;
      // If the two clips share no hand bit, the player's own offset is enough. If they share one,
      // there must also be an anchor already, or the new clip must use both hands where the old
      // did not: 0xC after 0x4 anchors, 0x4 after 0x4 does not. Both branches require own, which
      // guards the read of offset.
      if ((cs & fb) == 0 ? own : own && (had_anchor || (cs == kHands && fb != kHands))) o = offset->second;
      bits = fb;
    }
    if (o) {
      // Turned by the current facing and added to the current position, so the anchor follows a
      // player who moves or turns during the fade.
      const body::pose::Vec3 turned = kovo_base::vec::rotate(
          body::held::yaw(static_cast<std::int32_t>(angle::steps_of_facing_wrapped(p.facing))), *o);
      const body::pose::Vec3 anchored{p.position[0] + turned[0], p.height + turned[1],
                                      p.position[1] + turned[2]};
      // The pull of the anchor fades out linearly: at tick 2 of 8, the ball is three quarters
      // anchor and one quarter pose.
      const float t = static_cast<float>(ch->fade->tick) / static_cast<float>(ch->fade->length);
      for (std::size_t k = 0; k < 3; ++k) placed[k] = anchored[k] * (1.0f - t) + placed[k] * t;
      held_anchor = HeldAnchor{i, *o, bits};
    }
  }

  // A dribble's bounce: one report per fall, once the ball no longer falls and is or was low.
  if (bounce && (bounce->mode == 0 || bounce->mode == 1)) {
    // Must be read before ball.position is overwritten below, as it is the last placed height.
    const float before = ball.position[1];
    const float after = placed[1];
    // A drop from 3.0 to 1.5 in mode 1 sets the flag. A following rise to 1.8 with fall below
    // progress clears it and reports one bounce; further rising finds the flag clear and reports
    // nothing. While both heights are 2.0 or more, the flag stays set.
    if (bounce->mode == 1 && (bounce->fall >= bounce->progress || before > after)) {
      dribble_falling = 1;
    } else if (dribble_falling != 0 && (after < 2.0f || before < 2.0f)) {
      dribble_falling = 0;
      events.emplace_back(event::Dribble{i});
    }
  }

  Player& q = players[i];
  q.gait.side = hand;
  ball.position = placed;
  const float m = q.course;
  ball.velocity = {kovo_base::math::sin(m) * q.speed, q.flight.velocity[1] / kTick,
                   kovo_base::math::cos(m) * q.speed};
  return true;
}

// Later rules override earlier ones, so their order matters. The first value stays within 0 to 5
// and the second within 6 to 11.
std::pair<std::uint8_t, std::uint8_t> World::hand_shapes(std::size_t i) const {
  const Player& p = player_at(i);
  std::uint16_t c = 0;
  float f = 0.0f;
  if (const auto ch = channel(i)) {
    c = ch->clip.value_or(0);
    f = ch->frame;
  } else {
    std::tie(f, c) = gait_frame(i);
  }
  const std::uint32_t hb = poses ? poses->state(c, kovo_base::sat_cast<std::int32_t>(f)) & kHands : 0;
  const std::uint16_t g = bits(i);

  std::uint8_t a = 3;
  std::uint8_t b = 9;
  if ((g & 0x8) != 0 && hb != kHands) {
    if (hb == 0x4) a = 1;
    if (hb == 0x8) b = 7;
  }
  const bool catcher_holds = catching && catching->player == i && !catching->flags[0] && catching->flags[1];
  if ((g & 0x1140) != 0 || p.action.get_if<body::player::Dive>() != nullptr || catcher_holds || p.move_busy ||
      pass_to(ball, i)) {
    a = 5;
    b = 11;
  }
  const auto* dunk = p.action.get_if<body::player::Dunking>();
  const bool hanging = dunk != nullptr && dunk->hang == true && (p.flight.word & 0x40000) != 0 &&
                       (c == 847 || c == 848 || c == 921 || c == 922);
  // The hanging clips skip these clip rules but still reach the holder rule below.
  if (!hanging) {
    const bool wide = c == 996 || c == 997;
    if (hb == 0x4) {
      if (wide) {
        a = 3;
        b = 10;
      } else {
        a = 4;
      }
    } else if (hb == 0x8) {
      if (wide) return {4, 9};
      b = 10;
    } else if (hb == kHands) {
      if (wide) return {4, 9};
      a = 4;
      b = 10;
    }
    // Low clips reset both shapes, whatever was chosen above. Clips from 958 up return here, so
    // the holder rule never touches them.
    if (c < 40 || c == 957) {
      a = 0;
      b = 6;
    } else if (c >= 958) {
      return {a, b};
    }
  }
  // The holder's gait side changes one shape and leaves the other: clip 10 gives {0, 6}, and side
  // 1 turns that into {0, 9}.
  if (ball.holder() == i) {
    if (p.gait.side == 1) {
      b = 9;
    } else {
      a = 3;
    }
  }
  if (c == 650 || c == 651 || c == 652 || c == 64) return {0, 6};
  return {a, b};
}

// Packs the player's action into flags, with a swipe's script number from bit 16 up: script 3 adds
// 0x30000. An index out of range gives 0.
std::uint32_t World::actor_state_bits(std::size_t i) const {
  if (i >= players.size()) return 0;
  using namespace body::player;
  const Player& p = players[i];
  const Action& a = p.action;
  std::uint32_t bits = 0;
  if (a.get_if<Shooting>()) bits |= 0x8;
  if (a.get_if<Layup>()) bits |= 0x8 | 0x2000;
  if (const auto* d = a.get_if<Dunking>()) {
    bits |= d->layup ? 0x8 | 0x2000 : 0x80;
    if (steps && body::leap::leaping(*steps, a)) bits |= 0x8000;
  }
  if (a.get_if<Passing>()) bits |= 0x10;
  if (a.get_if<ReboundJump>()) bits |= 0x100;
  if (const auto* t = a.get_if<Trick>(); t != nullptr && t->id.script != 75) bits |= 0x400;
  if (a.get_if<Jumping>()) bits |= 0x1000;
  if (const auto* s = a.get_if<Stealing>(); s != nullptr && s->swipe)
    bits |= std::uint32_t{s->swipe->script} << 16;

  const bool waiting = catching && catching->player == i && catching->flags[0];
  const bool receiving = pass_to(ball, i) && !waiting;
  // A finished catch keeps the receiving bit while the holder has no action, up to but not
  // including tick hold_until.
  const bool holding = !std::holds_alternative<ball::Pass>(ball.state) && a.is_none() && ball.holder() == i &&
                       catch_ && catch_->player == i && tick < catch_->hold_until;
  if (receiving || holding) bits |= 0x200;
  return bits;
}

// Motion per tick. Flights already store it that way; otherwise course and speed are scaled, so
// speed 6 gives about 0.1 along the course. Tricks, and stumbles with a reaction, report none.
std::array<float, 3> World::actor_motion(std::size_t i) const {
  if (i >= players.size()) return {};
  const Player& p = players[i];
  if (flies(p.action)) return p.flight.velocity;
  if (p.action.get_if<body::player::Trick>() != nullptr) return {};
  if (const auto* s = p.action.get_if<body::player::Stumbling>(); s != nullptr && s->reaction) return {};
  return {kovo_base::math::sin(p.course) * p.speed * kTick, 0.0f,
          kovo_base::math::cos(p.course) * p.speed * kTick};
}

}  // namespace kovo_sim

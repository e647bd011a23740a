// A player on his feet: what happens before his legs move (a celebration on landing, the trick note,
// a post-up defender's circling, the stands his buttons ask for) and what his legs do (guarding
// requests, dribble moves, the gait that shows his request, the stands of a player who stops, the
// face timer and the stick his walking uses).
//
// Angles are 1024ths of a turn. The units of a direction (dx, dz) are angle's steps of that
// direction; the facing units of a facing are its steps, its angle wrapped first. A stick's strength
// is out of 64, its direction the console's own arctangent of its two bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/console_math.hpp"
#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/body/guard.hpp"
#include "kovo_sim/body/speed_class.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim::tick {

namespace {

using body::player::Player;

// The player's flags kept in `body_flags`: the box-out seeker (on a boxer), the walk flag of a
// restart (a running stick does not make him run) and the box-out held flag (on the boxed player).
constexpr std::size_t kSeeker = 0, kRestartWalk = 2, kBoxedHeld = 3;
// `lock_state`: since when he is placed between the holder and the hoop, since when he is not
// (both -1 for none), the last tick he backed off a moving holder, and the last tick the placement
// step ran without backing off.
constexpr std::size_t kPlaced = 0, kLeft = 1, kRetreat = 2, kMark = 3;
// `hold_state` as the gait sees it: 1 once a request with the ball picked a new gait, 255 once the
// holder's stick is to be ignored.
constexpr std::uint8_t kBallGait = 1, kStickIgnored = 255;
// The idle bit of a player's attribute byte.
constexpr std::uint8_t kIdle = 0x8;

// Locomotion requests.
constexpr std::uint32_t kAway = 0x2040, kRetreating = 0x2080, kDribbleGait = 0x2100, kRestartHolder = 513;

constexpr std::uint16_t kTurbos = input::button::kTurbos;

bool post_up_row(std::uint16_t r) { return (r >= 704 && r <= 707) || r == 712 || r == 713; }
bool post_up_turn_row(std::uint16_t r) { return r >= 704 && r <= 707; }
bool guard_row(std::uint16_t r) { return r == 718 || r == 719; }

std::array<float, 2> hoop_at(const World& w, std::size_t hoop) {
  return {w.hoops[hoop].centre[0], w.hoops[hoop].centre[2]};
}
// The hoop the side in possession attacks.
std::array<float, 2> attacked(const World& w) { return hoop_at(w, target_hoop(w.possession)); }

std::int32_t units(std::array<float, 2> to, std::array<float, 2> from) {
  return static_cast<std::int32_t>(angle::steps_of_direction(to[0] - from[0], to[1] - from[1]));
}
std::int32_t facing_units(float f) { return static_cast<std::int32_t>(angle::steps_of_facing_wrapped(f)); }
bool within(std::int32_t a, std::int32_t b, std::int32_t limit) {
  return std::abs(angle::fold(a - b)) <= limit;
}
float distance(std::array<float, 2> a, std::array<float, 2> b) {
  return kovo_base::vec::planar_distance(a, b);
}

bool holds(const World& w, std::size_t i) { return w.ball.holder() == std::optional<std::size_t>(i); }
// The catcher of a catch that has started (it no longer waits for the ball).
bool catching_now(const World& w, std::size_t i) {
  return w.catching && w.catching->player == i && !w.catching->flags[0];
}
// A live reaction; an inert one (nothing to play) does not count.
bool reacting(const Player& p) {
  const auto* s = p.action.get_if<body::player::Stumbling>();
  return s != nullptr && s->reaction.has_value();
}
bool posting_up(const World& w, std::size_t j) {
  return w.players[j].clip704_gait != 0 || post_up_row(w.channel_row(j));
}
// A stand fading into its next clip.
bool fading(const body::player::Stand& s) { return s.run.span && s.run.span->blend; }

std::array<std::int8_t, 2> stick_of(std::uint16_t word) {
  const input::StickBytes b = input::stick_bytes(word);
  return {b.first, b.second};
}
std::int32_t strength(std::array<std::int8_t, 2> s) {
  const float len =
      kovo_base::vec::planar_length(static_cast<float>(s[0]) / 127.0f, static_cast<float>(s[1]) / 127.0f);
  return kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(64.0f * len));
}
float stick_angle(std::array<std::int8_t, 2> s) {
  return kovo_base::console::atan2(static_cast<float>(s[0]) / 127.0f, static_cast<float>(s[1]) / 127.0f);
}

// --- Before the legs ---------------------------------------------------------------------------

// A defender in his post-up stance keeps between the holder backing into him and the hoop: he turns
// about the holder, at most 14 units a tick, toward the line from the hoop to the holder.
void circle_post_up(World& w, std::size_t i) {
  Player& me = w.players[i];
  if (me.team == w.possession || !guard_row(w.channel_row(i))) return;
  const auto h = w.ball.holder();
  if (!h) return;
  w.check_player(*h);
  const Player& holder = w.players[*h];
  if (holder.stand && fading(*holder.stand)) return;
  if (w.nearest_opponent(i) != h || !posting_up(w, *h)) return;

  const std::int32_t a = units(holder.position, attacked(w));
  const std::int32_t d0 = units(holder.position, me.position);
  const std::int32_t d = angle::fold(a - d0);
  const std::int32_t phi = std::abs(d) <= 14 ? a : ((d > 14 ? d0 + 14 : d0 - 14) & 0x3FF);
  const float r = distance(me.position, holder.position);
  const auto u = static_cast<std::uint32_t>(phi);
  me.position = {holder.position[0] - angle::sin1024(u) * r, holder.position[1] - angle::cos1024(u) * r};
}

// Stand 47 (a cut toward the hoop) on the steal button of an attacker without the ball, or the end
// of a post-up gait that has turned into its stance; stand 51 on a computer's stand request, or
// stand 4 out of the standing row.
void button_stands(World& w, std::size_t i, std::uint16_t buttons) {
  if (catching_now(w, i)) return;
  const bool holder = holds(w, i);
  Player& p = w.players[i];
  if ((buttons & input::button::kSteal) != 0) {
    if (p.team == w.possession && !holder && std::fabs(p.position[1]) < 22.5f && p.action.is_none() &&
        distance(p.position, hoop_at(w, target_hoop(p.team))) < 23.75f && p.height == 0.0f &&
        w.phase.state != 6 && p.clip704_gait == 0 && !(p.stand && p.stand->script == 47)) {
      w.start_stand(i, 47);
    }
  } else if (p.clip704_gait == 1) {
    const std::uint16_t row = w.channel_row(i);
    if (row == 728 || row == 729) {
      p.clip704_gait = 0;
      w.start_stand(i, 4);
    }
  }
  if ((buttons & input::button::kStand) != 0) {
    if ((buttons & input::button::kComputer) != 0 && p.action.is_none() && !holder && p.height == 0.0f &&
        w.phase.state != 6 && p.clip704_gait == 0) {
      w.start_stand(i, 51);
    }
  } else if (w.channel_row(i) == 64) {
    w.start_stand(i, 4);
  }
}

// --- The legs ----------------------------------------------------------------------------------

// A defender guarding the holder: a guarding request by where his stick points, seen from the
// holder, while he stands between the holder and the hoop (and for 36 ticks after he first did),
// none for 36 ticks once he has left that place. Only for a player in action None.
std::optional<std::uint32_t> placement(World& w, std::size_t i, const Tick& t, std::int32_t m,
                                       std::int32_t s) {
  Player& p = w.players[i];
  auto& placed = p.lock_state[kPlaced];
  auto& left = p.lock_state[kLeft];
  auto& mark = p.lock_state[kMark];
  const auto now = static_cast<std::int64_t>(w.tick);
  if (m < 16) {
    placed = -1;
    left = -1;
    mark = now;
    return std::nullopt;
  }
  const auto h = w.ball.holder();
  if (h) w.check_player(*h);
  const std::uint32_t state = w.phase.state;
  const bool guarding = h && w.players[*h].team != p.team && p.team != w.possession && state != 0 &&
                        state != 1 && state != 6 && (t.inputs[i].buttons & kTurbos) == 0;
  const auto lost = [&] {
    placed = -1;
    if (left == -1) left = now;
    mark = now;
    return std::nullopt;
  };
  if (!guarding) return lost();
  const Player& holder = w.players[*h];
  const auto sign = [](std::size_t team) { return team == 0 ? 1.0f : -1.0f; };
  const std::array<float, 2> me_at = t.positions_at_start[i];
  const std::array<float, 2> holder_at = t.positions_at_start[*h];
  const bool between = body::guard::placed(me_at, holder_at, angle::steps_of_facing_wrapped(holder.heading),
                                           {sign(holder.team), sign(p.team), sign(w.possession)});
  if (left != -1 && now - left < 36) {
    placed = -1;
    mark = now;
    return std::nullopt;
  }
  if (!between && !(placed != -1 && now - placed < 36)) return lost();

  left = -1;
  if (placed == -1) placed = now;
  const std::int32_t d = (s - units(me_at, holder_at)) & 0x3FF;
  std::array<float, 2> motion = holder.velocity();
  if (const auto* trick = holder.action.get_if<body::player::Trick>()) motion = trick->play.drift;
  const bool still = motion[0] == 0.0f && motion[1] == 0.0f;
  std::uint32_t request = 0x2020;
  if (d >= 98 && d <= 414) {
    request = 0x2008;
  } else if (d >= 610 && d <= 926) {
    request = 0x2010;
  } else if (d >= 415 && d <= 609) {
    const std::int64_t since = mark - p.lock_state[kRetreat];
    if (!still && !(since > 0 && since < 24)) {
      p.lock_state[kRetreat] = now;
      return kRetreating;
    }
    request = kAway;
  } else if (!still && now - placed >= 36) {
    placed = -1;
    left = now;
    mark = now;
    return std::nullopt;
  }
  mark = now;
  return request;
}

// The holder's automatic dribble moves, ahead of his gait: with a post-up gait a spin off his
// defender by where the stick turns him (stands 38, 39, 34), else the blow-by past a defender
// standing just ahead of him on his way to the hoop (stand 34). Gives whether a stand started; the
// request may become the dribble gait.
bool dribble_move(World& w, std::size_t i, std::uint32_t& request, std::int32_t s, std::uint16_t buttons) {
  const auto o = w.nearest_opponent(i);
  if (!o) return false;
  Player& p = w.players[i];
  const Player& them = w.players[*o];
  const bool turning = post_up_turn_row(w.channel_row(i));
  if (p.clip704_gait != 0) {
    if (turning) {
      request = kDribbleGait;
      return false;
    }
    const std::int32_t e = angle::fold((facing_units(p.heading) ^ 512) - s);
    if (std::abs(e) > 384) return false;
    w.start_stand(i, e < -128 ? 38 : e > 128 ? 39 : 34);
    return true;
  }

  if (them.action.get_if<body::player::Stumbling>() != nullptr ||
      them.action.get_if<body::player::Dive>() != nullptr)
    return false;
  if (them.stand) {
    const std::uint8_t k = them.stand->script;
    if (k == 49 || k == 50 || (k == 48 && them.stand->run.tick < 9)) return false;
  }
  const std::array<float, 2> hoop = attacked(w);
  if (!within(s, units(p.position, hoop_at(w, target_hoop(p.team))), 250)) return false;
  if (!within(facing_units(p.heading), units(p.position, them.position), 250)) return false;
  const float a = distance(p.position, hoop);
  const float b = distance(them.position, hoop);
  if (!(b < a - 2.1f) || a < 15.0f || a > 18.0f || distance(p.position, them.position) > 6.0f) return false;
  if (w.phase.state == 6 || (buttons & kTurbos) != 0) return false;
  const float dx = hoop[0] - p.position[0];
  const float dz = hoop[1] - p.position[1];
  if (dx == 0.0f && dz == 0.0f) return false;
  const float off =
      std::fabs(dx * (them.position[1] - p.position[1]) - dz * (them.position[0] - p.position[0])) /
      kovo_base::vec::planar_length(dx, dz);
  if (off > 2.5f) return false;
  if (turning) {
    request = kDribbleGait;
    return false;
  }
  w.start_stand(i, 34);
  return true;
}

// The holder's turn out of a post-up: stand 35 when there is nobody to turn on or the stick points
// him away, a drop step past his defender (36 or 37 by his ball hand and the stick's side), or the
// dribble gait when the stick stays in front of him. Gives whether a stand started.
bool post_up_turn(World& w, std::size_t i, std::uint32_t& request, std::int32_t s) {
  const Player& p = w.players[i];
  const std::int32_t e = angle::fold((facing_units(p.heading) ^ 512) - s);
  const auto o = w.nearest_opponent(i);
  const std::array<float, 2> hoop = attacked(w);
  std::uint8_t kind = 35;
  if (o && std::abs(e) <= 384 && holds(w, i) &&
      within(units(p.position, hoop), units(w.players[*o].position, hoop), 250) &&
      !(distance(p.position, hoop) < distance(w.players[*o].position, hoop))) {
    if (e >= -128 && e <= 128) {
      request = kDribbleGait;
      return false;
    }
    const std::uint8_t hand = e < -128 ? 1 : 2;
    kind = p.gait.side == hand ? 36 : 37;
  }
  w.start_stand(i, kind);
  return true;
}

// The gait record that shows the request, drawn from the match generator by the gait table.
void choose_gait(World& w, std::size_t i, std::uint32_t request) {
  if (!w.gait) return;
  const body::gait_select::GaitConfig& table = *w.gait;
  Player& p = w.players[i];
  if (w.phase.state == 6 && holds(w, i)) request = kRestartHolder;
  const bool active = p.gait.record.has_value();
  const std::uint16_t current = active ? p.gait.clips[p.gait.side == 2 ? 1 : 0] : 0;
  const body::gait_select::GaitProfile profile =
      i < table.profiles.size() ? table.profiles[i] : body::gait_select::GaitProfile{};
  const std::size_t pick =
      body::gait_select::select_drawing(table.records, active, current, request, profile, w.generator);
  if (pick >= table.records.size()) return;
  const body::gait_select::GaitRecord& r = table.records[pick];
  if (!active || *p.gait.record != pick) {
    p.clip704_gait = r.clips[0] == 704 ? 1 : 0;
    if ((request & 0x102) != 0) p.hold_state = kBallGait;
  }
  p.gait.record = static_cast<std::uint16_t>(pick);
  p.gait.clips = r.clips;
  p.gait.stride = r.stride;
  p.gait.low = r.low;
  p.gait.high = r.high;
}

// A player moving by stick: his request (walk, jog or run; with or without the ball; a defender's
// guarding request), the holder's dribble move or post-up turn, and the gait that shows it.
void move_by_stick(World& w, std::size_t i, std::array<std::int8_t, 2> stick,
                   std::optional<std::uint32_t> guarding, std::uint16_t buttons) {
  const Player& p = w.players[i];
  const auto* trick = p.action.get_if<body::player::Trick>();
  const bool free = p.action.is_none() || p.action.get_if<body::player::Passing>() != nullptr ||
                    p.action.get_if<body::player::Stealing>() != nullptr ||
                    (trick != nullptr && trick->play.word < 0);
  const std::int32_t m = strength(stick);
  if (!free || m < 16 || w.locomotion_held(i, stick)) return;
  const bool holder = holds(w, i);
  std::uint32_t request = guarding.value_or(
      1u + (holder ? 1u : 0u) + static_cast<std::uint32_t>(body::speed_class::of(p.gait.class_bits, m)));
  if (holder) {
    const auto s = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(stick_angle(stick)));
    if (dribble_move(w, i, request, s, buttons)) return;
    if (post_up_turn_row(w.channel_row(i)) && post_up_turn(w, i, request, s)) return;
  }
  choose_gait(w, i, request);
}

// --- Stands of a player who stops --------------------------------------------------------------

// Compiled-in picks of idle stands: an attacker without the ball, an idle holder, a holder facing
// his defender in a post-up, and a defender by index.
constexpr std::array<std::uint8_t, 15> kOffence{0, 1, 2, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5};
constexpr std::array<std::uint8_t, 6> kHolderIdle{11, 12, 9, 10, 13, 14};
constexpr std::array<std::uint8_t, 5> kHolderFacing{42, 43, 44, 45, 46};
constexpr std::array<std::uint8_t, 4> kDefence{0, 6, 40, 7};

bool in_range(std::uint16_t r, std::uint16_t lo, std::uint16_t hi) { return r >= lo && r <= hi; }

// The holder who stops: a post-up stance or turn, a stand after a new dribbling gait, a post-up
// hold, the restart stand, or an idle stand.
void holder_stand(World& w, std::size_t i, std::uint16_t r, std::int32_t m,
                  std::array<std::int8_t, 2> stick) {
  Player& p = w.players[i];
  const std::array<float, 2> hoop = attacked(w);
  if (p.hold_state == kBallGait && p.clip704_gait != 0) {
    const auto o = w.nearest_opponent(i);
    if (!(o && w.in_cone(i, *o, 250) &&
          distance(p.position, hoop) > distance(w.players[*o].position, hoop))) {
      w.start_stand(i, 35);
      return;
    }
  }
  if (p.hold_state == kBallGait) {
    if (r == 46 || r == 47 || in_range(r, 74, 77) || r == 141 || in_range(r, 174, 177) ||
        in_range(r, 666, 681) || r == 706 || r == 707)
      return;
    if (r == 704 || r == 705) {
      w.start_stand(i, 15);
      return;
    }
    const std::int32_t points = angle::rating_points(p.ratings[6]);
    const std::uint32_t d = w.generator.next_u32();
    w.start_stand(i, static_cast<std::uint8_t>(16 + (points <= 29 ? d & 1 : d % 11)));
    return;
  }
  if (p.clip704_gait == 1) {
    const auto o = w.nearest_opponent(i);
    if (!o || !w.in_cone(i, *o, 0)) {
      if (r != 720 && r != 721) w.start_stand(i, 41);
      return;
    }
    if (in_range(r, 722, 727) || r == 732 || r == 733) return;
    w.start_stand(i, kHolderFacing[w.generator.next_u32() % 5]);
    return;
  }
  if (w.phase.state == 6) {
    if (r != 656 && r != 665) {
      // The console draws here once the inbound is ready, and throws the value away.
      if (w.phase.post_basket == 0 && !w.restart_hold && w.ai.game.restart.all_ready())
        (void)w.generator.next_u32();
      w.start_stand(i, 9);
    }
  } else if (!(r == 656 || r == 657 || in_range(r, 659, 665))) {
    if ((p.attributes & kIdle) != 0) {
      w.start_stand(i, 10);
    } else {
      w.start_stand(i, kHolderIdle[w.generator.next_u32() % 6]);
    }
  }
  if (m != 0) w.players[i].heading = stick_angle(stick);
}

// A box-out seeker whose rebound is gone lets go: he and the player he boxed out stand again.
void let_go(World& w, std::size_t i) {
  w.players[i].body_flags[kSeeker] = 0;
  w.start_stand(i, 4);
  const auto b = w.players[i].box_out[0];
  w.players[i].box_out[0].reset();
  if (!b) return;
  w.check_player(*b);
  Player& boxed = w.players[*b];
  boxed.box_out[1].reset();
  if (boxed.body_flags[kBoxedHeld] == 1) w.start_stand(*b, 4);
  w.players[*b].body_flags[kBoxedHeld] = 0;
}

// A player without the ball who stops: box-out release and box-out stand on a rebound, else an
// attacker's idle stand, or a defender's stance by whether he faces the holder, guards a post-up, or
// has held his post-up stance for more than 6 ticks; in a restart a stance facing the holder.
void free_stand(World& w, std::size_t i, std::uint16_t r) {
  if (w.toss.state != 0) return;
  const std::array<float, 2> hoop = attacked(w);
  const bool rebound_ball = std::holds_alternative<ball::Shot>(w.ball.state) ||
                            (std::holds_alternative<ball::Loose>(w.ball.state) && w.ball.rebound);
  const float d_ball = distance({w.ball.position[0], w.ball.position[2]}, hoop);
  const float d_me = distance(w.players[i].position, hoop);
  if (w.players[i].body_flags[kSeeker] == 1 && !(rebound_ball && d_ball <= d_me)) let_go(w, i);
  const auto h = w.ball.holder();
  Player& p = w.players[i];
  if (!h && rebound_ball && d_ball <= d_me && d_me <= 14.0f && p.body_flags[kSeeker] == 0 &&
      p.body_flags[kBoxedHeld] == 0) {
    w.start_stand(i, 8);
    return;
  }
  const std::uint32_t d = w.generator.next_u32();
  if (p.team == w.possession) {
    if (!(r == 50 || in_range(r, 52, 63) || r == 65 || r == 67 || r == 68 || r == 728 || r == 729))
      w.start_stand(i, kOffence[d % 15]);
    return;
  }

  std::size_t k = 3 * (d & 1);
  if (h) {
    w.check_player(*h);
    const Player& holder = w.players[*h];
    if (within(facing_units(holder.heading), units(holder.position, hoop_at(w, target_hoop(holder.team))),
               300) &&
        within(facing_units(p.facing), units(p.position, holder.position), 200))
      k = 1;
  }
  const bool guarding = guard_row(r);
  const auto o = w.nearest_opponent(i);
  if (o && posting_up(w, *o) &&
      within(units(w.players[*o].position, p.position), units(w.players[*o].position, hoop), 199) &&
      distance(p.position, w.players[*o].position) <= (guarding ? 7.0f : 5.0f) && w.in_cone(*o, i, 0)) {
    if (!guarding) {
      w.start_stand(i, 40);
      k = 2;
      if (const auto q = w.nearest_opponent(i)) {
        w.players[i].heading = angle::facing_of_steps(
            static_cast<std::uint32_t>(units(w.players[i].position, w.players[*q].position)));
      }
    }
    w.players[i].timer = 0;
  } else if (guarding) {
    w.players[i].timer = static_cast<std::uint16_t>(std::min<std::uint32_t>(w.players[i].timer + 1u, 0xFFFF));
  } else {
    w.players[i].timer = 0;
  }
  if (w.players[i].timer > 6 ||
      !(in_range(r, 54, 63) || r == 65 || r == 69 || r == 70 || guarding || in_range(r, 950, 956)))
    w.start_stand(i, kDefence[k]);

  if (h && w.nearest_opponent(*h) == std::optional<std::size_t>(i) &&
      (w.players[i].speed == 0.0f || w.players[i].locomotion == 0) && w.phase.state == 6 &&
      !in_range(r, 950, 956)) {
    w.start_stand(i, static_cast<std::uint8_t>(52 + w.generator.next_u32() % 7));
  }
}

// The stand a player keeps, loses or gets this tick.
void stand_upkeep(World& w, std::size_t i, std::array<std::int8_t, 2> stick) {
  const std::uint16_t r = w.channel_row(i);
  const bool catching = catching_now(w, i);
  if (!catching && w.locomotion_held(i, stick)) return;
  Player& p = w.players[i];
  const bool holder = holds(w, i);
  const bool targeted =
      std::holds_alternative<ball::Pass>(w.ball.state) && w.ball.pass && w.ball.pass->receiver == i;
  const bool standing = p.action.is_none() && p.height == 0.0f && !catching && !targeted;
  const std::int32_t m = strength(stick);
  if (!standing || (m >= 16 && !(holder && p.hold_state == kStickIgnored))) {
    p.stand.reset();
    p.body_flags[kSeeker] = 0;
    p.body_flags[kBoxedHeld] = 0;
    return;
  }
  if (holder) {
    holder_stand(w, i, r, m, stick);
  } else {
    free_stand(w, i, r);
  }
}

}  // namespace

void before_legs(World& w, std::size_t i, Tick& t) {
  w.check_player(i);
  Player& p = w.players[i];
  if (p.tick_flag == 1 && w.phase.state == 6 && p.height == 0.0f && !reacting(p)) {
    p.tick_flag = 0;
    w.celebrate(i);
  }
  t.trick_note[i].reset();
  if (!w.players[i].action.is_none()) {
    if (const auto* trick = w.players[i].action.get_if<body::player::Trick>())
      t.trick_note[i] = trick->id.script;
    w.players[i].clip704_gait = 0;
  }
  circle_post_up(w, i);
  button_stands(w, i, t.inputs[i].buttons);
  w.players[i].body_flags[kRestartWalk] = w.phase.state == 6 ? 1 : 0;
}

void legs(World& w, std::size_t i, Tick& t) {
  w.check_player(i);
  const std::uint16_t effective = t.stick[i];
  const std::array<std::int8_t, 2> stick = stick_of(effective);
  const std::int32_t m = strength(stick);

  std::optional<std::uint32_t> guarding;
  if (w.players[i].action.is_none()) {
    const auto s = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(stick_angle(stick)));
    guarding = placement(w, i, t, m, s);
  }
  const bool ignored = holds(w, i) && w.players[i].hold_state == kStickIgnored;
  const std::array<std::int8_t, 2> moving = ignored ? std::array<std::int8_t, 2>{} : stick;
  move_by_stick(w, i, moving, guarding, t.inputs[i].buttons);
  stand_upkeep(w, i, stick);

  Player& p = w.players[i];
  p.face_time = std::max(p.face_time - 1, 0);
  if (p.face_time == 0) w.face(i, static_cast<std::int32_t>(w.generator.next_u32() % 60 + 60));

  if (ignored || w.locomotion_held(i, stick)) t.stick[i] = 0;
}

}  // namespace kovo_sim::tick

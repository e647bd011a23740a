// A player's turn with a pass: the wind-up that lets the ball go at the move's release frame (a pass
// to the receiver, or a pass-out tossed off the guard's head or the backboard), the receiver who
// turns to the ball and starts his catch, and the thrower held in his pass-out move until the toss
// has played out.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <variant>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/pass_outs.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim::tick {

namespace {

using body::player::Passing;
using body::player::Player;
using body::timing::is_pass_out_row;
using body::timing::pass_out_row;

// A head pass-out flies at the pass speeds scaled by the first, a board pass-out by the second.
constexpr float kHeadScale = 1.0526316f;
constexpr float kBoardScale = 0.8695652f;
// Above this height the board point makes the guard look up at the glass.
constexpr float kHighBoard = 13.25f;
// A toss to oneself: opponents cannot pick it off in the air.
constexpr std::uint8_t kNoSteal = 255;
// The passout record's form of a toss off a head (the other, 1, is off the board).
constexpr std::uint8_t kHeadForm = 2;
constexpr std::uint8_t kBoardForm = 1;
// What a thrower shows while his pass-out toss is under way.
constexpr std::uint32_t kPassOutKind = 4;

// The second body flag: he walks his post-up gait (clip 704).
constexpr std::size_t kPostUpGait = 1;
// A receiver already showing his catch (a pass in flight) or his stance (a wind-up) is not turned.
constexpr std::uint16_t kCatchClip = 565;
constexpr std::uint16_t kStanceClip = 65;

std::uint16_t clamp_ticks(std::int32_t n) { return static_cast<std::uint16_t>(std::clamp(n, 0, 65535)); }

bool released_pass(const ball::Ball& b) { return std::holds_alternative<ball::Pass>(b.state) && b.pass; }

// The ball's flight in whole ticks: those gone and the whole flight.
struct FlightTicks {
  std::int32_t elapsed = 0;
  std::int32_t total = 0;
};
FlightTicks flight_ticks(const ball::Ball& b) {
  const std::array<float, 3>& t = b.flight_time;  // remaining, duration, initial
  return {kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away((t[2] - t[0]) * 60.0f)),
          kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(t[1] * 60.0f))};
}

// The facing of steps u as the receiver's turn takes it: u x 0.0061359233 + pi, less 2pi above pi.
float facing_of(std::uint32_t u) {
  const float f = static_cast<float>(u) * angle::kRadiansPerStep + angle::kPi;
  return f > angle::kPi ? f - angle::kTwoPi : f;
}

// The pass-out toss of player i to himself at the release of pass row `row`, off the guard's head
// (the record's defender) or off the board point. The ball flies the first leg now; the record
// keeps the hand it comes back to and the whole toss's ticks, and his team keeps off the ball for
// that long.
void toss_passout(World& w, std::size_t i, std::uint8_t row) {
  Passout& out = *w.passout;
  const body::timing::PassOutRow* values = pass_out_row(row);
  const std::array<float, 3> hand = w.toss_hand(i, values != nullptr ? values->toss_frame : 0);
  const std::array<float, 3> from = w.ball.position;

  const bool head = out.kind == kHeadForm;
  std::array<float, 3> point = out.point;
  float scale = kBoardScale;
  if (head) {
    if (!out.target) throw kovo_base::Panic(fmt::format("player {}'s head pass-out has no defender", i));
    w.check_player(*out.target);
    point = w.head_point(*out.target);
    scale = kHeadScale;
  } else if (out.point[1] > kHighBoard) {
    w.board_look(i, i);
  }
  const float d1 = kovo_base::vec::distance(point, from) / body::timing::kPassSpeed;
  const float d2 = kovo_base::vec::distance(hand, point) / body::timing::kBounceSpeed;
  const auto first = kovo_base::sat_cast<std::int32_t>(kovo_base::max_number(d1 * scale, 2.0f));
  const auto whole = kovo_base::sat_cast<std::int32_t>(kovo_base::max_number(d1 + d2, 20.0f) * scale);

  Player& p = w.players[i];
  if (head) p.pass_kind = kPassOutKind;
  out.kind = head ? kHeadForm : kBoardForm;
  out.passer = i;
  out.hand = Passout::Hand{hand, whole};
  out.point = point;
  out.countdown.reset();
  out.released = true;

  const ball::PassTarget target = head ? ball::PassTarget{ball::ToPlayer{*out.target}}
                                       : ball::PassTarget{ball::ToHoop{p.team == 1 ? 1u : 0u}};
  w.ball.throw_(from, point, ball::PassFlight{target, i, i, w.tick, kNoSteal, 255},
                static_cast<float>(first) / 60.0f);

  const std::size_t team = p.team;
  for (Player& q : w.players) {
    if (q.team == team) q.catch_wait = clamp_ticks(whole);
  }
}

// Whether the catch record of player i still holds: the ball is a released pass to him and he
// stands in action None. When it does not, the record goes, and a catch that never started leaves
// him no lead.
bool keep_catch(World& w, std::size_t i) {
  Player& p = w.players[i];
  if (released_pass(w.ball) && w.ball.pass->receiver == i && p.action.is_none()) return true;
  if (w.catching->flags[0]) p.received_flight = -1;
  w.catching.reset();
  return false;
}

bool catch_of(const World& w, std::size_t i) { return w.catching && w.catching->player == i; }

}  // namespace

void release_windup(World& w, std::size_t i, Tick&) {
  w.check_player(i);
  if (!w.pass_windup || w.pass_windup->passer != i) return;
  if (w.ball.holder() != i) {
    w.pass_windup.reset();
    return;
  }
  const std::int32_t t = w.pass_windup->tick;
  const std::uint8_t r = w.pass_windup->row;
  const bool as_pass = w.pass_windup->receiver != i || !is_pass_out_row(r);
  const std::int32_t f = as_pass ? body::timing::pass_row_at(r).release : pass_out_row(r)->release;

  Player& p = w.players[i];
  if (p.action.is_none()) p.action = Passing{0.0f, r, static_cast<std::uint16_t>(std::max(f - t, 0))};
  if (t >= 2) {
    w.pass_windup->tick = static_cast<std::uint8_t>(t - 1);
    return;
  }

  const PassWindup windup = *w.pass_windup;
  w.pass_windup.reset();
  // He keeps the frame he reached in his throwing move; a passer caught in another action shows the
  // release frame.
  Passing kept{0.0f, r, static_cast<std::uint16_t>(f)};
  if (const auto* now = p.action.get_if<Passing>()) kept = Passing{now->elapsed, r, now->tick};

  if (as_pass || !w.passout || w.passout->passer != i) {
    std::array<std::array<float, 2>, kMaxPlayers> at{};
    const std::size_t n = std::min(w.players.size(), kMaxPlayers);
    for (std::size_t k = 0; k < n; ++k) at[k] = w.players[k].position;
    ball::passing::PassAim aim{windup.aim[0], windup.aim[1], windup.value, windup.lob != 0};
    w.launch(i, windup.receiver, static_cast<std::uint8_t>(windup.style), aim,
             std::span<const std::array<float, 2>>(at.data(), n), PassRelease{});
  } else {
    toss_passout(w, i, r);
  }
  w.players[i].action = kept;
}

void turn_receiver(World& w, std::size_t i, Tick&) {
  w.check_player(i);
  const bool in_flight = released_pass(w.ball) && w.ball.pass->receiver == i && w.ball.pass->thrower != i;
  const bool winding =
      !in_flight && w.pass_windup && w.pass_windup->receiver == i && w.pass_windup->passer != i;
  if (!in_flight && !winding) return;

  Player& p = w.players[i];
  if (w.leaps(i) || p.body_flags[kPostUpGait] != 0) return;
  const FlightTicks f = flight_ticks(w.ball);
  if (in_flight && f.elapsed > f.total) return;
  const bool stop = in_flight ? w.edges_and_spot(i, false, 4.0f) : w.edges_and_spot(i, true, 0.0f);
  if (!stop) return;
  if (catch_of(w, i) && !w.catching->flags[0] && w.catching->flags[1]) return;

  const std::uint32_t u =
      angle::steps_of_direction(p.position[0] - w.ball.position[0], p.position[1] - w.ball.position[2]);
  p.speed = 0.0f;
  p.heading = facing_of(u);
  if (catch_of(w, i)) {
    w.catching->from.reset();
    w.catching->lower.reset();
  }
  w.spot_run.count = 0;
  if (const auto c = w.channel(i); c && c->clip == (in_flight ? kCatchClip : kStanceClip)) return;

  if (winding) {
    w.spot_run.receiver = i;
    return;
  }
  Catching record;
  record.player = i;
  record.flags[0] = true;
  record.on_floor = p.height <= 0.0f;
  w.catching = record;
  p.received_flight = std::clamp(f.total - f.elapsed, 0, 65535);
  w.ball.pass->no_steal = 0;
}

void start_catch(World& w, std::size_t i, Tick& t) {
  w.check_player(i);
  if (i < kMaxPlayers) t.catch_stepped[i] = false;
  if (!catch_of(w, i) || !keep_catch(w, i)) return;
  if (!w.catching->flags[0]) return;

  Player& p = w.players[i];
  const FlightTicks f = flight_ticks(w.ball);
  if (!(f.total - f.elapsed <= p.received_flight && p.height <= 0.0f)) return;

  Catching record = *w.catching;
  record.flags[0] = false;
  p.received_flight = -1;
  w.begin_script(i, body::timing::catch_row_at(record.row).script);
  w.face(i, 120);
  const auto [frame, clip] = w.gait_frame(i);
  record.from = body::ClipAt{clip, frame};
  const Player& q = w.players[i];
  if (record.on_floor && q.speed != 0.0f && q.locomotion != 0) {
    record.lower = Catching::LowerClip{clip, frame, q.gait.frame_step};
  }
  if (i < kMaxPlayers) t.catch_stepped[i] = true;
  w.catch_step(i, record);
}

void continue_catch(World& w, std::size_t i, Tick& t) {
  w.check_player(i);
  if (i < kMaxPlayers && t.catch_stepped[i]) return;
  if (!catch_of(w, i) || !keep_catch(w, i)) return;
  if (w.catching->flags[0]) return;
  w.catch_step(i, *w.catching);
}

void count_down_passout(World& w, std::size_t i, Tick&) {
  w.check_player(i);
  if (!w.passout || w.passout->passer != i) return;
  if (w.pass_windup && w.pass_windup->passer == i) return;
  Player& p = w.players[i];
  const auto* passing = p.action.get_if<Passing>();
  const body::timing::PassOutRow* row = passing != nullptr ? pass_out_row(passing->row) : nullptr;
  const bool from_i = released_pass(w.ball) && w.ball.pass->thrower == i;
  const bool own_toss = from_i && w.ball.pass->receiver == i;

  Passout& out = *w.passout;
  if (!out.released) {
    w.passout.reset();
    if (row != nullptr && !own_toss) p.action = body::player::None{};
    return;
  }
  if (from_i && !own_toss) return;
  if (row == nullptr) {
    w.passout.reset();
    return;
  }
  if (own_toss) return;
  if (!out.countdown) {
    out.countdown = static_cast<std::uint8_t>(row->hold - 1);
  } else if (*out.countdown > 0) {
    --*out.countdown;
  } else {
    w.passout.reset();
    p.action = body::player::None{};
  }
}

}  // namespace kovo_sim::tick

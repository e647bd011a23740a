// A pass from the press to the throw: who gets it, where it is aimed, the wind-up and the launch
// with its lead, catch row, flight, catch waits and the hand-over of control.
#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <limits>
#include <span>
#include <vector>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/held.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

namespace {

// Where every player stands now: the positions a pass launched at once reads.
struct Standing {
  std::array<std::array<float, 2>, kMaxPlayers> at{};
  std::size_t count = 0;
  operator std::span<const std::array<float, 2>>() const { return {at.data(), count}; }
};

Standing standing_positions(const std::vector<body::player::Player>& players) {
  if (players.size() > kMaxPlayers) {
    throw kovo_base::Panic(fmt::format("{} players, more than a world holds", players.size()));
  }
  Standing out;
  for (const body::player::Player& q : players) out.at[out.count++] = q.position;
  return out;
}

using angle::facing_of_steps;
using angle::fold;
using angle::steps_of_direction;
using angle::steps_of_facing_wrapped;
using ball::passing::PassAim;
using ball::passing::PassStyle;
using kovo_base::vec::planar_distance;

// Per style: the start height of a pass not thrown from the hand, and the passer's pass kind.
struct StyleRow {
  float height;
  std::uint32_t kind;
};
constexpr std::array<StyleRow, 6> kStyles{{{4.2f, 2}, {4.2f, 2}, {1.6f, 5}, {4.0f, 4}, {4.0f, 4}, {4.5f, 0}}};

const StyleRow& style_row(std::uint8_t style) {
  if (style >= kStyles.size())
    throw kovo_base::Panic(fmt::format("pass style {} out of range (0 to 5)", style));
  return kStyles[style];
}

constexpr float kPassSpeed = body::timing::kPassSpeed;
constexpr float kBounceSpeed = body::timing::kBounceSpeed;
constexpr float kHeadScale = 1.0526316f;
constexpr float kBoardScale = 0.8695652f;

float dist(std::array<float, 2> a, std::array<float, 2> b) { return planar_distance(a, b); }

// The catch rows caught with the left hand, and with both.
bool left_hand_row(std::uint8_t r) {
  constexpr std::array<std::uint8_t, 15> kRows{4, 5, 8, 9, 12, 13, 21, 22, 25, 26, 30, 32, 34, 35, 37};
  return std::find(kRows.begin(), kRows.end(), r) != kRows.end();
}
bool two_hand_row(std::uint8_t r) {
  constexpr std::array<std::uint8_t, 8> kRows{0, 1, 14, 15, 16, 17, 18, 27};
  return std::find(kRows.begin(), kRows.end(), r) != kRows.end();
}

bool in(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

// More subtractions of a clip's length than any frame of a flight needs.
constexpr std::uint32_t kMaxFrameWraps = 65536;

// --- The launch's steps ---

// Where player k stood when the pass was pressed (the positions given), else where he stands.
std::array<float, 2> position_at(const World& w, std::span<const std::array<float, 2>> positions,
                                 std::size_t k) {
  return k < positions.size() ? positions[k] : w.players[k].position;
}

// The pass's start point: 0.8 ft before the passer at the style's height, the ball in his hand
// where poses place it there, or the release point the caller gives.
std::array<float, 3> start_point(const World& w, std::size_t i, float h0, const PassRelease& release) {
  const body::player::Player& passer = w.players[i];
  std::array<float, 3> start{passer.position[0] + 0.8f * kovo_base::math::sin(passer.facing), h0,
                             passer.position[1] + 0.8f * kovo_base::math::cos(passer.facing)};
  if (w.poses != nullptr && w.ball.holder() == std::optional<std::size_t>(i)) start = w.ball.position;
  if (release.flag != 0) start = {release.x, release.y, release.z};
  return start;
}

// A pending pass-out's bounce point in the plane and its flight scale (none: 1).
struct Bounce {
  std::array<float, 2> point{};
  float scale = 1.0f;
};

// The flight's whole ticks `g`, and where it goes: the receiver's run spot `t`, or for an
// alley-oop the point ahead in his leap it meets him at.
struct Aimed {
  std::int32_t g = 0;
  std::array<float, 2> t{};
  std::array<float, 3> oop_target{};
};

// Flight time and target: the pass's length at the pass speed (by way of the bounce point at its
// speed and scale for a pass-out), at least 20 ticks; an alley-oop meets the receiver where his
// leap takes him in that time, any other pass decides its lead and finds the receiver's spot.
Aimed aim_flight(World& w, std::size_t i, std::size_t n, bool oop, bool pending, const Bounce& bounce,
                 PassAim& aim, std::span<const std::array<float, 2>> positions) {
  const auto at = [&](std::size_t k) { return position_at(w, positions, k); };
  const body::player::Player& passer = w.players[i];
  const body::player::Player& r = w.players[n];
  Aimed out;
  if (oop) {
    float f = 0.0f;
    if (pending) {
      f = kovo_base::max_number(dist(passer.position, bounce.point) / kPassSpeed +
                                    dist(bounce.point, r.position) / kBounceSpeed,
                                20.0f) *
          bounce.scale;
    } else {
      f = kovo_base::max_number(dist(at(i), at(n)) / kPassSpeed, 20.0f);
    }
    std::array<float, 3> a0{r.position[0], r.height + r.reach, r.position[1]};
    float floor = 12.5f;
    w.oop_scripted_aim(n, pending, f, floor, a0);
    const std::array<float, 3>& v = r.flight.velocity;
    out.oop_target = {a0[0] + v[0] * f, kovo_base::max_number(a0[1] + v[1] * f - 0.005625f * f * f, floor),
                      a0[2] + v[2] * f};
    out.g = kovo_base::sat_cast<std::int32_t>(f);
  } else {
    const std::array<float, 2> aim_point{aim.x, aim.z};
    const std::array<float, 2> q = aim.lead ? at(n) : aim_point;
    float f = 0.0f;
    if (pending) {
      const std::array<float, 2> e = aim.lead ? r.position : aim_point;
      f = kovo_base::max_number(
              dist(passer.position, bounce.point) / kPassSpeed + dist(bounce.point, e) / kBounceSpeed,
              20.0f) *
          bounce.scale;
    } else {
      f = kovo_base::max_number(dist(at(i), q) / kPassSpeed, 20.0f);
    }
    if (!aim.lead) w.lead_decision(i, n, aim, f);
    out.g = w.first_pass ? 40 : kovo_base::sat_cast<std::int32_t>(f);
    out.t = w.run_spot_at_launch(i, n, aim, out.g, pending, bounce.point);
  }
  return out;
}

// The catch row of a pass that is no alley-oop: row 0 for a spot run's receiver on the floor
// (after a discarded draw), else the chooser's; the first pass is made. A row with a minimum flight
// starts its catch that many ticks before the ball arrives.
std::optional<std::uint8_t> choose_catch_row(World& w, std::size_t i, std::size_t n, const Aimed& aimed) {
  body::player::Player& r = w.players[n];
  std::optional<std::uint8_t> row;
  if (w.spot_run.count != 0 && r.height <= 0.0f) {
    (void)w.generator.next_u32();
    w.first_pass = false;
    row = 0;
  } else {
    row = w.catch_row(i, n, aimed.t, w.players[i].received_flight, w.first_pass);
    w.first_pass = false;
  }
  const std::int16_t early = row ? body::timing::catch_row_at(*row).min_flight : std::int16_t{-1};
  r.received_flight = early > 0 ? early : aimed.g;
  return row;
}

// The throw from `start` to the receiving point `point` in g ticks; a pending pass-out flies to its
// bounce point first (the guard's head, or the board, where a high one draws the board look) for
// its share of the flight, and is released.
void throw_pass(World& w, std::size_t i, std::size_t n, bool pending, const std::array<float, 3>& start,
                const std::array<float, 3>& point, std::int32_t g, std::optional<std::uint8_t> row) {
  const float seconds = static_cast<float>(g) / 60.0f;
  const std::uint8_t catch_row_byte = row.value_or(255);
  if (!pending) {
    w.ball.throw_(start, point, ball::PassFlight{ball::ToReceiver{}, i, n, w.tick, 0, catch_row_byte},
                  seconds);
    return;
  }
  Passout& passout = *w.passout;
  const bool head = passout.kind == 2 && passout.target.has_value();
  std::array<float, 3> pb = passout.point;
  float c = kBoardScale;
  if (head) {
    pb = w.head_point(*passout.target);
    c = kHeadScale;
  } else if (passout.kind == 1 && passout.point[1] > 13.25f) {
    w.board_look(i, n);
  }
  const float d1 = kovo_base::vec::distance(pb, start);
  const float d2 = kovo_base::vec::distance(point, pb);
  const std::int32_t whole = kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(60.0f * seconds));
  const float share = kovo_base::max_number(d1 / kPassSpeed * c, 2.0f) * static_cast<float>(whole) /
                      (kovo_base::max_number(d1 / kPassSpeed + d2 / kBounceSpeed, 20.0f) * c);
  const std::int32_t first = kovo_base::sat_cast<std::int32_t>(share);
  passout.point = pb;
  passout.hand = Passout::Hand{point, whole};
  passout.released = true;
  ball::PassTarget target = head ? ball::PassTarget{ball::ToPlayer{*passout.target}}
                                 : ball::PassTarget{ball::ToHoop{w.players[i].team != 0 ? 1u : 0u}};
  w.ball.throw_(start, pb, ball::PassFlight{target, i, n, w.tick, 0, catch_row_byte},
                static_cast<float>(first) / 60.0f);
}

// The catching record of a pass that is no alley-oop: the receiver's ball hand from a one-handed
// row, and (with poses, outside a spot run) his catch waiting for the ball.
void note_catching(World& w, std::size_t n, std::optional<std::uint8_t> row) {
  body::player::Player& r = w.players[n];
  if (row && !two_hand_row(*row)) r.gait.side = left_hand_row(*row) ? 2 : 1;
  if (row && w.spot_run.count == 0 && w.poses != nullptr) {
    Catching c;
    c.player = n;
    c.row = *row;
    c.flags[0] = true;  // waiting for the ball
    c.on_floor = r.height <= 0.0f;
    w.catching = c;
  } else {
    w.catching.reset();
  }
}

// Catch waits: the passer's team-mates keep off the ball for the flight, and opponents for a third
// of a long pass from the floor.
void hold_off_catchers(World& w, std::size_t i, std::size_t n, std::int32_t g) {
  if (w.poses == nullptr) return;
  std::vector<body::player::Player>& players = w.players;
  const auto wait = static_cast<std::uint16_t>(std::clamp(g, 0, 65535));
  for (std::size_t k = 0; k < players.size(); ++k) {
    if (players[k].team == players[i].team) players[k].catch_wait = k == n ? 0 : wait;
  }
  if (!w.leaps(n) && players[i].height <= 0.0f && dist(players[i].position, players[n].position) >= 15.0f) {
    const auto opp = kovo_base::sat_cast<std::uint16_t>(
        kovo_base::clamp_number(static_cast<float>(g) * 0.35f, 0.0f, 65535.0f));
    for (body::player::Player& q : players) {
      if (q.team != players[i].team) q.catch_wait = opp;
    }
  }
}

}  // namespace

// --- Where a pass is aimed ------------------------------------------------------------------------

PassAim World::pass_aim(std::size_t i, std::size_t n) const {
  const body::player::Player& passer = player_at(i);
  const body::player::Player& r = player_at(n);
  std::array<float, 2> a = r.position;
  const bool outstanding = passout && passout->passer == i && !passout->released;
  if (n != i && !leaps(n) && r.height <= 0.0f && !outstanding) {
    // What the receiver's brain wants; a receiver without one wants where he stands.
    const std::array<float, 3>& h = hoops[target_hoop(possession)].centre;
    std::array<float, 2> w = ai.front_pass_target(n, r.position, {h[0], h[2]}).value_or(r.position);
    w = {kovo_base::clamp_number(w[0], -40.0f, 40.0f), kovo_base::clamp_number(w[1], -24.5f, 24.5f)};
    a = dist(w, r.position) < 1.5f ? r.position : w;
  }
  const float per_tick = r.speed / 60.0f;
  float ticks = 0.0f;
  if (per_tick == 0.0f) {
    ticks = std::copysign(std::numeric_limits<float>::max(), per_tick);
  } else {
    ticks = dist(a, r.position) / per_tick;
  }
  const bool lead = ticks + 7.0f > 30.0f || dist(r.position, a) >= dist(passer.position, a);
  return PassAim{a[0], a[1], ticks, lead};
}

// --- The wind-up ----------------------------------------------------------------------------------

void World::wind_up(std::size_t i, std::size_t n, std::uint8_t style, const input::Input& input) {
  check_player(i);
  check_player(n);
  PassAim aim = pass_aim(i, n);
  spot_at_press(i, n, {aim.x, aim.z}, aim.ticks);
  const body::timing::PassRowChoice v = pass_row(i, n, aim, input);

  if (const auto* dunk = players[n].action.get_if<body::player::Dunking>()) {
    const auto* row = body::timing::move_row(dunk->row);
    const auto end = steps != nullptr ? body::leap::leap_end(*steps, dunk->row) : std::nullopt;
    if (row != nullptr && (row->flags & 0x10) != 0 && end && *end >= dunk->tick)
      style = static_cast<std::uint8_t>(PassStyle::Oop);
  }

  if (v.ok && v.release != 0) {
    body::player::Player& p = players[i];
    p.pass_kind = style_row(style).kind;
    const std::uint32_t script = body::timing::pass_script(v.row);
    begin_script(i, script);
    (void)generator.next_u32();
    face(i, 120);
    p.action = body::player::Passing{0.0f, v.row, 0};
    if (!in(v.row, 61, 79) && !in(v.row, 83, 90)) {
      std::int32_t m = body::timing::stick_magnitude(input.move_word);
      if (input.is_computer()) {
        if (const auto pad = ai.pad_magnitude(i))
          m = static_cast<std::int32_t>(std::min<std::uint32_t>(*pad, 64));
      }
      p.flight = body::player::Flight{};
      if (m >= 16) {
        p.flight.velocity = {kovo_base::math::sin(p.course) * p.speed * 0.016666668f, 0.0f,
                             kovo_base::math::cos(p.course) * p.speed * 0.016666668f};
      }
      p.flight.script = script;
    }
    PassWindup w;
    w.passer = i;
    w.receiver = n;
    w.style = static_cast<PassStyle>(style);
    w.aim = {aim.x, aim.z};
    w.tick = v.release;
    w.row = v.row;
    w.lob = aim.lead ? 1 : 0;
    w.value = aim.ticks;
    pass_windup = w;
  } else {
    style = launch(i, n, style, aim, standing_positions(players), PassRelease{});
  }

  combo.pass_air = players[i].height > 0.0f ? 1u + holder_flag : 0u;
  if (style == static_cast<std::uint8_t>(PassStyle::GiveAndGo)) {
    player_pair = std::array<std::size_t, 2>{i, n};
  } else {
    player_pair.reset();
  }
  events.push_back(event::Pass{i, n, static_cast<PassStyle>(style)});
}

// --- The launch -----------------------------------------------------------------------------------

std::uint8_t World::launch(std::size_t i, std::size_t n, std::uint8_t style, PassAim& aim,
                           std::span<const std::array<float, 2>> positions, const PassRelease& release) {
  check_player(i);
  check_player(n);
  const bool pending = passout && passout->passer == i && !passout->released;
  if (pending) check_player(passout->passer);

  // The style: an alley-oop to a receiver in his leap, unless it is a pass-out.
  const bool oop = leaps(n) && players[n].height > 0.0f;
  std::uint8_t s = style;
  if (!pending && oop) s = static_cast<std::uint8_t>(PassStyle::Oop);
  const float h0 = style_row(s).height;
  const std::uint32_t kind = style_row(s).kind;

  // The event, with the passer's pass kind before this launch.
  if (ball.holder()) events.push_back(event::Launched{i, n, players[i].pass_kind == 5, leaps(n)});

  const std::array<float, 3> start = start_point(*this, i, h0, release);
  Bounce bounce;
  if (pending) {
    bounce.point = {passout->point[0], passout->point[2]};
    bounce.scale = passout->kind == 1 ? kBoardScale : kHeadScale;
  }
  const Aimed aimed = aim_flight(*this, i, n, oop, pending, bounce, aim, positions);

  // The passer's pass kind and his short walk after the pass.
  players[i].pass_kind = kind;
  if (release.flag == 0) players[i].action = body::player::Passing{0.0f, 255, 0};

  const std::optional<std::uint8_t> row = oop ? std::nullopt : choose_catch_row(*this, i, n, aimed);
  // The receiving point: the hand of his catch row where poses place it.
  std::array<float, 3> point = oop ? aimed.oop_target : std::array<float, 3>{aimed.t[0], h0, aimed.t[1]};
  if (row && poses != nullptr) {
    if (const auto hand = catch_hand(n, *row, aimed.t, aimed.g)) point = *hand;
  }
  throw_pass(*this, i, n, pending, start, point, aimed.g, row);
  if (!oop) note_catching(*this, n, row);
  hold_off_catchers(*this, i, n, aimed.g);
  // Control moves to the receiver with the pass, unless an aim-stick pass kept it.
  if (release.flag == 0) hand_over_control(i, n);
  return s;
}

std::optional<std::array<float, 3>> World::catch_hand(std::size_t n, std::uint8_t row, std::array<float, 2> t,
                                                      std::int32_t g) const {
  const body::player::Player& r = players[n];
  const std::uint32_t f =
      spot_run.count != 0 || row == 0 || row >= 27
          ? steps_of_direction(r.position[0] - ball.position[0], r.position[1] - ball.position[2])
          : steps_of_facing_wrapped(r.heading);
  const body::timing_tables::CatchRow& c = body::timing::catch_row_at(row);
  const auto frame = static_cast<float>(c.catch_frame);
  const auto local = poses->local(body::pose::clip_arg(c.clip, frame, false));
  if (!local) return std::nullopt;
  const body::pose::Scales scales = scales_of(r);
  // A receiver who runs onto the ball catches where he runs, without the clip's own travel.
  const bool no_travel = spot_run.count == 0 && r.height <= 0.0f && r.speed != 0.0f && r.locomotion != 0;
  std::array<float, 3> offset{};
  if (!no_travel) {
    offset = kovo_base::vec::rotate(body::held::yaw(static_cast<std::int32_t>(f)),
                                    {local->root[0] * scales[0], 0.0f, local->root[2] * scales[0]});
  }
  const body::pose::Placement at{t[0] + offset[0], 0.0f, t[1] + offset[2], static_cast<std::int32_t>(f)};
  std::optional<body::pose::WorldPose> pose;
  const body::player::GaitChannel& gait = r.gait;
  if (no_travel && (gait.blend > 0 || poses->entry(gait.clip))) {
    float gait_frame = 0.0f;
    if (gait.blend <= 0) {
      const auto count = static_cast<float>(poses->frame_count(gait.clip));
      gait_frame = static_cast<float>(gait.frame) + static_cast<float>(g) * gait.frame_step;
      if (count > 0.0f && std::isfinite(gait_frame)) gait_frame = kovo_base::rem_euclid(gait_frame, count);
    }
    pose = poses->overlay(body::pose::clip_arg(gait.clip, gait_frame, true),
                          body::pose::clip_arg(c.clip, frame, false), std::nullopt, 9, scales, at);
  } else {
    pose = poses->place(*local, scales, at);
  }
  if (!pose) return std::nullopt;
  if (left_hand_row(row)) return pose->bones[15].position;
  if (two_hand_row(row)) return kovo_base::vec::midpoint(pose->bones[15].position, pose->bones[19].position);
  return pose->bones[19].position;
}

void World::oop_scripted_aim(std::size_t n, bool pending, float& flight, float& floor,
                             std::array<float, 3>& aim) const {
  const auto run = script_run(n);
  if (!run) return;
  // The move's clip clock, and the frame sweep it runs toward its next frame.
  const std::optional<std::uint16_t>& clip = run->record;
  const std::optional<body::trick::Span>& sweep = run->span;
  if (clip && sweep && !pending) {
    const auto left = static_cast<float>(std::int32_t{sweep->length} - std::int32_t{sweep->counter} - 5);
    if (left > flight) floor = 8.0f;
    flight = kovo_base::max_number(left, flight);
  }
  if (!clip || poses == nullptr) return;
  const float rate = sweep ? sweep->rate : 0.0f;
  float frame = rate * flight + kovo_base::max_number(run->frame, 0.0f);
  if (poses->entry(*clip)) {
    const auto count = static_cast<float>(poses->frame_count(*clip));
    // The frame is brought below the clip's length one length at a time. A clip without frames,
    // a frame that is not finite or one too far out for the subtraction to bring down would loop
    // for ever: those have no pose, and the aim stays.
    if (!(count > 0.0f) || !std::isfinite(frame)) return;
    for (std::uint32_t k = 0; frame >= count; ++k) {
      if (k == kMaxFrameWraps) return;
      frame -= count;
    }
  }
  const body::player::Player& r = players[n];
  const body::pose::Placement at{r.position[0], r.height, r.position[1],
                                 static_cast<std::int32_t>(steps_of_facing_wrapped(r.heading))};
  const auto pose = poses->pose(body::pose::clip_arg(*clip, frame, false), scales_of(r), at);
  if (!pose) return;
  aim = body::pose::state_hand(*pose, poses->state(*clip, kovo_base::sat_cast<std::int32_t>(frame)));
}

void World::lead_decision(std::size_t i, std::size_t n, PassAim& aim, float& f) const {
  const body::player::Player& p = players[i];
  const body::player::Player& r = players[n];
  const std::array<float, 2> aim_point{aim.x, aim.z};
  const auto heading_test = [&] {
    const auto hb = static_cast<std::int32_t>(steps_of_facing_wrapped(r.heading));
    const auto to =
        static_cast<std::int32_t>(steps_of_direction(r.position[0] - aim.x, r.position[1] - aim.z));
    if (std::abs(fold(hb - to)) >= 51) aim.lead = true;
  };
  if (r.speed == 0.0f) {
    heading_test();
    return;
  }
  const bool attack_half =
      (p.position[0] >= 0.0f) == (hoops[target_hoop(p.team == 0 ? 0 : 1)].centre[0] >= 0.0f);
  const float hx = r.team == 0 ? 36.75f : -36.75f;
  const float dx = aim.x - hx;
  if (attack_half && dx * dx + aim.z * aim.z < 144.0f) {
    if (aim.ticks >= f) {
      aim.lead = true;
    } else {
      heading_test();
    }
    return;
  }
  const float t = dist(r.position, aim_point) / (r.speed / 60.0f) + 7.0f;
  if (t < f) {
    heading_test();
    return;
  }
  const bool halves_differ = (p.position[0] >= 0.0f) != (r.position[0] >= 0.0f);
  if (!attack_half || halves_differ || std::fabs(r.position[0]) <= std::fabs(aim.x) ||
      std::fabs(aim.x) >= 13.0f || t > f + 5.0f) {
    aim.lead = true;
    return;
  }
  f = f + 5.0f;
  heading_test();
}

std::array<float, 2> World::run_spot_at_launch(std::size_t i, std::size_t n, const PassAim& aim,
                                               std::int32_t g, bool pending, std::array<float, 2> bounce) {
  body::player::Player& r = players[n];
  const std::array<float, 2> aim_point{aim.x, aim.z};
  spot_run.count = 0;
  if (!aim.lead) {
    spot_run.count = 1;
    const float d = pending ? dist(players[i].position, bounce) + dist(bounce, aim_point)
                            : dist(players[i].position, aim_point);
    if (d <= 1.5f) {
      spot_run.spot = r.position;
      return r.position;
    }
    return aim_point;
  }
  const std::array<float, 2> lead = lead_spot(n, g);
  const std::array<float, 2> v{kovo_base::math::sin(r.course) * r.speed / 60.0f,
                               kovo_base::math::cos(r.course) * r.speed / 60.0f};
  const bool moving = v[0] != 0.0f || v[1] != 0.0f;
  const auto gf = static_cast<float>(g);
  const std::array<float, 2> end{r.position[0] + gf * v[0], r.position[1] + gf * v[1]};
  const bool out_z = moving && std::fabs(end[1]) >= 25.0f;
  const bool out_x = moving && std::fabs(end[0]) >= 40.5f;
  const auto hb = static_cast<std::int32_t>(steps_of_facing_wrapped(r.heading));
  if (out_x && out_z) {
    spot_run.count = 1;
    spot_run.spot = r.position;
    const float turn = facing_of_steps(
        steps_of_direction(r.position[0] - ball.position[0], r.position[1] - ball.position[2]));
    r.facing = turn;
    r.heading = turn;
    return r.position;
  }
  std::array<float, 2> t = lead;
  float e = -1.0f;
  bool spot_mode = false;
  if (out_x) {
    e = (std::fabs(spot_run.spot[0]) - std::fabs(r.position[0])) / std::fabs(v[0]);
    if (in(hb, 170, 342) || in(hb, 682, 854)) {
      spot_run.count = 1;
      spot_mode = true;
      t = spot_run.spot;
    }
  }
  if (out_z) {
    e = (std::fabs(spot_run.spot[1]) - std::fabs(r.position[1])) / std::fabs(v[1]);
    if (in(hb, 0, 86) || in(hb, 426, 598) || in(hb, 938, 1023)) {
      spot_run.count = 1;
      spot_mode = true;
      t = spot_run.spot;
    }
  }
  if (out_x || out_z) {
    if (moving) {
      const float turn = facing_of_steps(steps_of_direction(r.position[0] - t[0], r.position[1] - t[1]));
      r.facing = turn;
      r.heading = turn;
      r.course = turn;
    }
    if (dist(r.position, t) <= 1.5f) {
      spot_run.count = 1;
      spot_mode = true;
    }
  }
  if (spot_mode && e <= 1.5f) t = r.position;
  return t;
}

void World::hand_over_control(std::size_t i, std::size_t n) {
  const auto person_of = [&](std::size_t k) { return k < person.size() ? person[k] : std::uint8_t{0}; };
  const std::size_t team = players[i].team == 0 ? 0 : 1;
  const auto persons = [&] {
    std::size_t count = 0;
    for (std::size_t k = 0; k < players.size(); ++k) {
      if ((players[k].team == 0 ? 0u : 1u) == team && person_of(k) != 0) ++count;
    }
    return count;
  };
  if (persons() == 1 && !stick_latch[team] && n != i && person_of(n) == 0 && n < person.size() &&
      i < person.size()) {
    person[n] = person[i];
    person[i] = 0;
    sync_turbo();
  }
  if (person_of(i) == 0 && persons() == 1) stick_latch[team] = false;
}

void World::board_look(std::size_t i, std::size_t a) {
  check_player(i);
  const auto d = holder_defender(a);
  if (!d) return;
  const body::player::Player& g = players.at(*d);
  const body::player::Action& act = g.action;
  if (act.get_if<body::player::Stealing>() != nullptr || act.get_if<body::player::Jumping>() != nullptr ||
      act.get_if<body::player::Stumbling>() != nullptr || act.get_if<body::player::Dive>() != nullptr)
    return;
  if (g.stand &&
      (g.stand->script == 49 || g.stand->script == 50 || (g.stand->script == 48 && g.stand->run.pc < 9)))
    return;
  if (g.height != 0.0f || !in_cone(a, *d, 0)) return;
  const std::int32_t c = std::clamp(
      kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(players[i].ratings[6] * 99.0f)), 0, 99);
  const std::uint32_t r = generator.next_u32();
  const auto share = kovo_base::sat_cast<std::int32_t>(static_cast<float>(c) / 99.0f * 35.0f);
  if (static_cast<std::int32_t>(r % 100) <= 40 + share) react(*d, 44);
}

// The tip-off's pass: aimed at the receiver and thrown at once from where everyone stands.
void World::tip_pass_launch(std::size_t passer, std::size_t receiver) {
  PassAim aim = pass_aim(passer, receiver);
  (void)launch(passer, receiver, static_cast<std::uint8_t>(PassStyle::Normal), aim,
               standing_positions(players), PassRelease{});
}

// --- The pass press -------------------------------------------------------------------------------

Players World::lined_up(std::size_t team, std::span<const std::array<float, 2>> positions) const {
  const auto at = [&](std::size_t k) { return k < positions.size() ? positions[k] : players[k].position; };
  const std::array<float, 3>& h = hoops[target_hoop(possession)].centre;
  const auto distance = [&](std::size_t k) { return planar_distance(at(k)[0], at(k)[1], h[0], h[2]); };
  Players order = team_members(team);
  // An insertion sort: equal distances keep the world's order.
  std::uint8_t* list = order.begin();
  for (std::size_t n = 1; n < order.size(); ++n) {
    const std::uint8_t k = list[n];
    const float d = distance(k);
    std::size_t m = n;
    for (; m > 0 && std::strong_order(d, distance(list[m - 1])) < 0; --m) list[m] = list[m - 1];
    list[m] = k;
  }
  return order;
}

std::optional<std::size_t> World::leaper_target(std::size_t i, std::int32_t margin) const {
  const std::size_t team = players[i].team;
  const Players mates = team_members(team);
  Players leapers;
  for (const std::size_t j : mates) {
    if (j != i && leaps(j) && players[j].height > 0.0f) leapers.push_back(j);
  }
  const auto dist3 = [&](std::size_t a, std::size_t b) {
    const body::player::Player& p = players[a];
    const body::player::Player& q = players[b];
    const float dx = p.position[0] - q.position[0];
    const float dy = p.height - q.height;
    const float dz = p.position[1] - q.position[1];
    return kovo_base::vec::length(kovo_base::vec::Vec3{dx, dy, dz});
  };
  const auto left = [&](std::size_t j) { return static_cast<std::int32_t>(players[j].flight.tail[0]); };
  const auto m = [&](std::size_t j) {
    const auto flight =
        kovo_base::sat_cast<std::int32_t>(kovo_base::max_number(dist3(i, j) / kPassSpeed, 20.0f));
    return margin + left(j) - flight;
  };
  if (leapers.size() == 1) {
    const std::size_t l = leapers[0];
    std::size_t target = l;
    const body::player::Player& p = players[l];
    if (m(l) <= -7 && p.height <= 6.5f && p.flight.velocity[1] < 0.0f) {
      for (const std::size_t k : mates) {
        if (k != i && k != l && !leaps(k)) target = k;
      }
    }
    return target;
  }
  if (leapers.size() == 2) {
    const auto grace = [&](std::size_t j) {
      const auto* dunk = players[j].action.get_if<body::player::Dunking>();
      if (dunk == nullptr) return 0;
      const auto* row = body::timing::move_row(dunk->row);
      if (row == nullptr) return 0;
      return row->script == 0x447900 ? 9 : 7;
    };
    const auto tick_of = [&](std::size_t j) {
      const auto* dunk = players[j].action.get_if<body::player::Dunking>();
      return dunk != nullptr ? dunk->tick : std::uint16_t{0};
    };
    const std::size_t l1 = leapers[0];
    const std::size_t l2 = leapers[1];
    const bool on1 = m(l1) >= grace(l1);
    const bool on2 = m(l2) >= grace(l2);
    if (on1 && on2) return tick_of(l1) >= tick_of(l2) ? l1 : l2;
    if (on1) return l1;
    if (on2) return l2;
    return left(l2) > left(l1) ? l2 : l1;
  }
  return std::nullopt;
}

void World::pass_button(std::size_t i, const input::Input& input, bool aim_flick,
                        std::span<const std::array<float, 2>> positions) {
  check_player(i);
  const auto at = [&](std::size_t k) { return k < positions.size() ? positions[k] : players[k].position; };
  const std::size_t team = players[i].team == 0 ? 0 : 1;
  const auto person_of = [&](std::size_t k) { return k < person.size() ? person[k] : std::uint8_t{0}; };

  // 1. An aim-stick pass by his team's only person keeps the control with him.
  if (aim_flick && person_of(i) != 0) {
    std::size_t count = 0;
    for (std::size_t k = 0; k < players.size(); ++k) {
      if ((players[k].team == 0 ? 0u : 1u) == team && person_of(k) != 0) ++count;
    }
    if (count == 1) stick_latch[team] = true;
  }

  // 2. The style.
  std::uint8_t k = 0;
  if (aim_flick) {
    k = static_cast<std::uint8_t>(PassStyle::GiveAndGo);
  } else if ((input.buttons & input::button::kKick) != 0) {
    k = static_cast<std::uint8_t>(PassStyle::Kick);
  }

  // 3. A computer player's aimed press names its target.
  if (input.is_computer()) {
    if (const auto t = ai.pad_aim_at(i);
        t && *t >= 0 && static_cast<std::size_t>(*t) < players.size() && static_cast<std::size_t>(*t) != i) {
      possession_changed = 0;
      pass_on(i, static_cast<std::size_t>(*t), k, input);
      return;
    }
  }

  // 4. The press direction; F: no stick.
  std::uint32_t d = 0;
  bool no_stick = true;
  if (aim_flick) {
    const input::StickBytes a = input::stick_bytes(input.aim_word);
    d = steps_of_direction(-(static_cast<float>(a.first) / 127.0f), -(static_cast<float>(a.second) / 127.0f));
  } else {
    const input::StickBytes m = input::stick_bytes(input.move_word);
    if (body::timing::stick_magnitude(input.move_word) > 15) {
      d = steps_of_direction(-(static_cast<float>(m.first) / 127.0f),
                             -(static_cast<float>(m.second) / 127.0f));
      no_stick = false;
    } else {
      d = steps_of_facing_wrapped(players[i].heading) + input.yaw;
    }
  }
  d &= 0x3FF;

  // 5, 6. The alley-oop leapers.
  const std::int32_t margin =
      ((holder_bits_of(i) & body::block::kAnyDunk) != 0 || players[i].height > 0.0f) ? -19 : -11;
  const std::optional<std::size_t> leaper = leaper_target(i, margin);

  // 7. The special-pass chord.
  if (!aim_flick && std::popcount(static_cast<unsigned>(input.buttons & input::button::kTurbos)) >= 2 &&
      players[i].height == 0.0f) {
    special_chord(i, leaper, no_stick, d);
    return;
  }

  // 8. The ordinary target.
  std::size_t target = 0;
  if (leaper) {
    target = *leaper;
  } else {
    const std::array<float, 3>& h = hoops[target_hoop(possession)].centre;
    const Players line = lined_up(players[i].team, positions);
    std::optional<std::size_t> nearest_hoop;
    if (!line.empty())
      nearest_hoop = line[0] != i ? line[0] : (line.size() > 1 ? std::optional(line[1]) : std::nullopt);
    std::optional<std::size_t> by_angle;
    std::optional<std::size_t> by_distance;
    std::int32_t best_s = 1024;
    float best_sd = 1224.0f;
    for (const std::size_t j : team_members(players[i].team)) {
      if (j == i) continue;
      const std::array<float, 2> pj = at(j);
      const std::array<float, 2> pi = at(i);
      std::int32_t s =
          std::abs(fold(static_cast<std::int32_t>(d) -
                        static_cast<std::int32_t>(steps_of_direction(pi[0] - pj[0], pi[1] - pj[1]))));
      if (players[j].body_flags[1] != 0) {
        s -= 9;
      } else if (planar_distance(pj[0], pj[1], h[0], h[2]) < 14.0f && lane_open(j)) {
        s -= 9;
      }
      if (const auto g = holder_defender(j)) {
        const body::player::Player& gp = players.at(*g);
        const bool loose = dist(pj, at(*g)) > 15.0f ||
                           gp.action.get_if<body::player::Stumbling>() != nullptr ||
                           gp.action.get_if<body::player::Dive>() != nullptr ||
                           (gp.stand && (gp.stand->script == 49 || gp.stand->script == 50 ||
                                         (gp.stand->script == 48 && gp.stand->run.pc < 9)));
        if (loose) s -= 9;
      }
      if (const auto o = nearest_opponent(j); o && dist(pj, at(*o)) > 15.0f) s -= 11;
      if (nearest_hoop == j) s -= 9;
      if (s < best_s) {
        best_s = s;
        by_angle = j;
      }
      const float sd = static_cast<float>(s) + dist(pi, pj);
      if (sd < best_sd) {
        best_sd = sd;
        by_distance = j;
      }
    }
    if (!by_angle && !by_distance) return;
    target = best_s >= 228 && by_distance ? *by_distance : by_angle.value_or(*by_distance);
  }

  // 9. The pass.
  possession_changed = 0;
  pass_on(i, target, k, input);
}

void World::pass_on(std::size_t i, std::size_t target, std::uint8_t k, const input::Input& input) {
  if (k == 0 && player_pair && (*player_pair)[0] == target && (*player_pair)[1] == i) {
    wind_up(i, target, static_cast<std::uint8_t>(PassStyle::GiveAndGo), input);
    player_pair.reset();
    return;
  }
  wind_up(i, target, k, input);
}

}  // namespace kovo_sim

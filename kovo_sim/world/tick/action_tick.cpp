// The part of a player's turn around his action step: his counter stance, scoop, catch move and
// steal swipe; the action step with what it releases (jump shots, dunks, lay-ups, the empty-handed
// swipe), keeping him on the court and the clear-out after a rebound; then his catch turn, rebound
// catch, ball hand, shot gate and flight.
//
// Every draw of the match generator is made here in the order the peers make it: a dunk release
// draws once whatever its odds, a steal contact and a shown or hidden swipe once whatever their
// reach.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/body/pose.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/body/swipe.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim::tick {

namespace {

using body::player::Player;
using body::player::StepOutcome;

// Box-score counters of a release.
constexpr std::size_t kLongShots = 9;
constexpr std::size_t kShots = 10;
constexpr std::size_t kDunks = 14;

// The point a dunk is thrown down through: just below the rim's centre.
constexpr float kDunkCentreHeight = 11.956775f;
constexpr float kRimReach = 0.75f;
constexpr float kDunkFloor = 12.0f;
// The ball's speed out of a dunker's hands, feet per tick.
constexpr float kSlowDunk = 0.24444444f;
constexpr float kFastDunk = 0.4888889f;
// The move row's dunk code of the fast-ball dunk.
constexpr std::uint8_t kFastBallCode = 21;

// The lesson kinds in which every dunk is thrown with full skill.
constexpr std::uint8_t kDunkLesson = 3;
constexpr std::uint8_t kDunkLessonLate = 21;

// An empty-handed swipe reaches 4 ft ahead and 3 ft up, and strikes within 1.5 ft of the ball.
constexpr float kSwipeAhead = 4.0f;
constexpr float kSwipeUp = 3.0f;
constexpr float kSwipeReach = 1.5f;

// Rebound jumps of these kinds are tips, which start no clear-out.
constexpr std::uint8_t kTipKindLow = 14;
constexpr std::uint8_t kTipKindHigh = 15;
constexpr float kClearOutCrowd = 5.0f;

// A swipe is hard while its swiper moves: his speed and his gait byte (0 standing) not 0.
bool moving(const Player& p) { return p.speed != 0.0f && p.locomotion != 0; }

bool holds(const World& w, std::size_t i) { return w.ball.holder() == i; }

void release_shot(World& w, std::size_t i, std::size_t hoop) {
  if (!holds(w, i)) return;
  const Player& p = w.players[i];
  const std::array<float, 3> release = w.ball.position;
  const bool long_range = w.is_long_range(p.position, hoop);
  if (long_range) w.stats.add_player(i, p.team, kLongShots, 1);
  w.stats.add_player(i, p.team, kShots, 1);
  const auto* shooting = p.action.get_if<body::player::Shooting>();
  const std::uint8_t level = shooting != nullptr ? shooting->brevanto : 0;
  const ball::shooting::ShotCall call = w.shot_call(i, hoop, release, false, level, long_range);

  ball::ShotFlight flight;
  flight.shooter = i;
  flight.hoop = hoop;
  flight.points = long_range ? 2 : 1;
  flight.level = level;
  flight.make = call.made;
  w.launch_shot(hoop, release, call, flight, 0, 0.0f);
  w.events.push_back(event::Shot{i, hoop, flight.points});
}

// Where a dunk leaves the hands: the ball pulled to within the rim's reach of the point under the
// rim's centre, and never lower than a ball resting on the rim.
std::array<float, 3> dunk_point(const World& w, std::size_t hoop) {
  const Hoop& h = w.hoops[hoop];
  const std::array<float, 3> c{h.centre[0], kDunkCentreHeight, h.centre[2]};
  const float r = w.ball.radius;
  std::array<float, 3> point = w.ball.position;
  const std::array<float, 3> off = kovo_base::vec::sub(point, c);
  const float d = kovo_base::vec::length(off);
  if (d > 1e-4f) {
    const float k = kovo_base::min_number(d, kRimReach - r) / d;
    point = {c[0] + off[0] * k, c[1] + off[1] * k, c[2] + off[2] * k};
  }
  point[1] = kovo_base::max_number(point[1], kDunkFloor + r);
  return point;
}

void release_dunk(World& w, std::size_t i, std::size_t hoop) {
  if (!holds(w, i)) return;
  if (hoop > 1) throw kovo_base::Panic(fmt::format("hoop index {} out of range (2 hoops)", hoop));
  const Player& p = w.players[i];
  const auto* dunking = p.action.get_if<body::player::Dunking>();
  if (dunking != nullptr && dunking->layup) {
    std::array<float, 3> at = w.hoops[hoop].centre;
    at[1] -= 0.3f;
    w.lay_in(i, hoop, at);
    return;
  }
  const body::timing_tables::MoveRow* row =
      dunking != nullptr ? body::timing::move_row(dunking->row) : nullptr;
  const bool leap = row != nullptr && row->leaps();
  const std::size_t team = p.team;
  w.stats.add_player(i, team, kShots, 1);

  // The odds: skill, the finger chord the dunk was pressed with, the catch-up bonus, the teams'
  // own flags, the difficulty and the side of the court.
  const bool lesson = w.lesson.on && (w.lesson.kind == kDunkLesson || w.lesson.kind == kDunkLessonLate);
  const std::int32_t skill = lesson ? 99 : angle::rating_points(p.ratings[2]);
  const bool advanced = dunking != nullptr && dunking->style == body::player::DunkStyle::Advanced;
  // A player with his own dunk set judges the chord against it (World::advanced_move); any other
  // counts his fingers only on an advanced dunk.
  const bool own_set = p.native_dunks.has_value();
  const bool chord_allowed = w.advanced_move(i).first;
  const bool finger = own_set ? chord_allowed : advanced;
  const std::uint32_t group = (p.action_buttons >> 4) & 0xFu;
  const std::int32_t fingers = finger ? std::popcount(group) : 0;
  const std::int32_t bonus =
      ball::shooting::catch_up_bonus(w.catch_up_cell(static_cast<std::uint32_t>(team)));
  const float hx = w.hoops[hoop].centre[0];
  const bool same_side = (p.position[0] >= 0.0f) == (hx >= 0.0f);
  const std::int32_t percent =
      ball::shooting::dunk_percent(skill, finger, fingers, bonus, w.person_flag(team),
                                   static_cast<std::uint8_t>(w.rules.difficulty), same_side, false);

  const std::uint32_t r = w.generator.next_u32();
  const bool made = std::int64_t{r % 100} < percent;
  w.ball.last_shot_made = made;
  w.events.push_back(event::Slam{i, hoop});
  w.stats.add_player(i, team, kDunks, 1);

  const bool style = leap ? own_set && chord_allowed : advanced;
  const rules::kovo::Basket basket{leap ? rules::kovo::Basket::kAlleyOop : rules::kovo::Basket::kDunk,
                                   static_cast<std::uint8_t>(style ? 1 : 0), 0};
  const std::array<float, 3> point = dunk_point(w, hoop);
  const bool fast = dunking != nullptr && (dunking->style == body::player::DunkStyle::Putback ||
                                           (row != nullptr && row->dunk_code() == kFastBallCode));
  const float speed =
      fast ? kFastDunk : kovo_base::clamp_number(kovo_base::vec::length(w.ball.moved), kSlowDunk, kFastDunk);

  ball::shooting::ShotCall call;
  call.kind = made ? 0 : 3;
  call.made = made;
  ball::ShotFlight flight;
  flight.shooter = i;
  flight.hoop = hoop;
  flight.points = 1;
  flight.slam = basket;
  flight.make = made;
  flight.at_rim = true;
  w.launch_shot(hoop, point, call, flight, 1, speed);
}

void release_layup(World& w, std::size_t i, std::size_t hoop) {
  if (!holds(w, i)) return;
  w.lay_in(i, hoop, w.ball.position);
}

void steal_contact(World& w, std::size_t i) {
  const Player& p = w.players[i];
  if (p.action.get_if<body::player::Stealing>() == nullptr) return;
  const std::optional<std::size_t> holder = w.ball.holder();
  if (!holder) return;
  w.check_player(*holder);
  if (w.players[*holder].team == p.team) return;
  const std::uint32_t r = w.generator.next_u32();
  const float reach_x = p.position[0] + kSwipeAhead * kovo_base::math::sin(p.facing);
  const float reach_z = p.position[1] + kSwipeAhead * kovo_base::math::cos(p.facing);
  const float reach_y = p.height + kSwipeUp;
  const float planar =
      kovo_base::vec::planar_distance(reach_x, reach_z, w.ball.position[0], w.ball.position[2]);
  const float dh = reach_y - w.ball.position[1];
  const float d = std::sqrt(planar * planar + dh * dh);
  if (d <= kSwipeReach) w.swipe_lands(i, *holder, r % 100, moving(p));
}

// Whether the rebounder now holding the ball has two or more opponents within 5 ft, where each
// stood when the tick began.
bool crowded(const World& w, std::size_t i) {
  const auto at = [&](std::size_t k) {
    const auto& start = w.control_tables;
    return start && k < start->points.size() ? start->points[k] : w.players[k].position;
  };
  const std::array<float, 2> me = at(i);
  std::size_t near = 0;
  for (std::size_t k = 0; k < w.players.size(); ++k) {
    if (w.players[k].team == w.players[i].team) continue;
    if (kovo_base::vec::planar_distance(me, at(k)) <= kClearOutCrowd) ++near;
  }
  return near >= 2;
}

// --- Before the action step ---------------------------------------------------------------------

// A turn toward a wanted facing is at most 46 steps a tick.
constexpr std::int32_t kMaxTurn = 46;

std::int32_t steps_of(float facing) {
  return static_cast<std::int32_t>(angle::steps_of_facing_wrapped(facing));
}
float facing_of(std::int32_t steps) {
  return angle::facing_of_steps(static_cast<std::uint32_t>(steps) & 0x3FFu);
}

// The facing `from` turned toward `to` (both in steps) by at most 46 steps.
float turned(std::int32_t from, std::int32_t to) {
  const std::int32_t d = std::clamp(angle::fold(to - from), -kMaxTurn, kMaxTurn);
  return facing_of(from + d);
}

void clamp_court(std::array<float, 2>& at) {
  at[0] = kovo_base::clamp_number(at[0], -48.0f, 48.0f);
  at[1] = kovo_base::clamp_number(at[1], -32.5f, 32.5f);
}

// The scoop's program marks the ball within reach with this bit.
constexpr std::uint32_t kScoopReach = 0x40;

void scoop_tick(World& w, std::size_t i) {
  Player& p = w.players[i];
  auto* scoop = p.action.get_if<body::player::Scoop>();
  if (scoop == nullptr) return;
  body::touch::Scooping& play = scoop->play;
  const body::trick::RunStep out = play.run.step(w.steps->program(body::steps::Table::Scoop, 0), p.height);
  p.speed = 0.0f;
  p.facing = turned(steps_of(p.facing), play.facing);
  p.heading = facing_of(play.facing);
  if (play.run.done) p.action = body::player::None{};

  if ((out.marks & kScoopReach) == 0 || w.ball.holder()) return;
  const bool restart_drive =
      w.restart == 1 && w.players.size() == 6 && !w.restart_hold && w.players[i].team == w.possession;
  if (w.restart == 0 || restart_drive) w.give(i);
}

// The open catch of player i: his catch has started and does not hold the ball yet.
const Catching* open_catch(const World& w, std::size_t i) {
  const auto& c = w.catching;
  if (!c || c->player != i || c->flags[0] || c->flags[1]) return nullptr;
  return &*c;
}

void catch_move(World& w, std::size_t i) {
  const Catching* c = open_catch(w, i);
  if (c == nullptr) return;
  Player& p = w.players[i];
  p.speed = 0.0f;
  p.position = {p.position[0] + c->drift[0], p.position[1] + c->drift[1]};
  clamp_court(p.position);
}

// A swipe of a steal that is not a counter stance.
body::swipe::Swipe* swipe_of(Player& p) {
  auto* s = p.action.get_if<body::player::Stealing>();
  return s != nullptr && !s->counter && s->swipe ? &*s->swipe : nullptr;
}

// Under his own basket, a swipe never reaches: near the baseline beside the rim, within 4.5 ft of
// the attacked rim; nor while his stand throws him back (kinds 49 and 50, 48 for its first 9 ticks).
// The console tests the swiper's end of the court against the hoop it numbers by his side, which is
// the hoop his side defends; by this world's numbering (team t attacks hoop t) that is the other
// team's hoop. Read with our numbering the test could never hold beside the distance to the
// attacked rim, and the rule would be lost.
bool swipe_barred(const World& w, const Player& p) {
  const float x = p.position[0];
  const float z = p.position[1];
  const std::size_t defended = p.team == 1 ? 0 : 1;
  const std::size_t attacked = w.possession == 1 ? 1 : 0;
  const bool own_end = (x >= 0.0f) == (w.hoops[defended].centre[0] >= 0.0f);
  const float ax = std::fabs(x);
  const float az = std::fabs(z);
  const bool zone = (ax > 37.0f && az <= 2.0f) || (ax > 38.0f && az <= 10.0f);
  const Hoop& h = w.hoops[attacked];
  if (own_end && zone && kovo_base::vec::planar_distance(x, z, h.centre[0], h.centre[2]) <= 4.5f) return true;
  if (!p.stand) return false;
  const std::uint8_t kind = p.stand->script;
  return kind == 49 || kind == 50 || (kind == 48 && p.stand->run.tick < 9);
}

// The clips of the two-handed swipe, whose hand reaches only a twentieth as far.
constexpr std::uint16_t kLongSwipe = 398;
constexpr std::uint16_t kLongSwipeOther = 399;

void swipe_reach(World& w, std::size_t i) {
  Player& p = w.players[i];
  const body::swipe::Swipe* swipe = swipe_of(p);
  if (swipe == nullptr || swipe->tick == 0 || swipe->tested || p.catch_wait != 0) return;
  if (swipe_barred(w, p)) return;
  const std::optional<std::size_t> holder = w.ball.holder();
  if (!holder) return;
  w.check_player(*holder);
  if (w.players[*holder].team == p.team || !w.poses) return;

  // The swipe as it stood before this tick's frame.
  body::swipe::Swipe was = *swipe;
  was.tick = static_cast<std::uint16_t>(was.tick - 1);
  const body::pose::Scales scales = World::scales_of(p);
  const std::optional<body::pose::WorldPose> pose =
      w.poses->pose(was.recipe(), scales, World::placement_of(p));
  if (!pose) return;
  const auto shown = was.shown();
  const std::uint32_t flags = shown ? w.poses->state(shown->first, shown->second) : 0;
  const float d = body::swipe::distance(*pose, shown, flags, scales, w.ball.position, 0.0f);

  const std::uint32_t r = w.generator.next_u32();
  const bool hard = moving(p);
  float reach = hard ? 0.75f : 1.5f;
  if (shown && (shown->first == kLongSwipe || shown->first == kLongSwipeOther)) reach *= 0.05f;
  if (!(d <= reach)) return;
  w.swipe_lands(i, *holder, r % 100, hard);
  if (body::swipe::Swipe* still = swipe_of(w.players[i])) still->tested = true;
}

void swipe_motion(World& w, std::size_t i) {
  Player& p = w.players[i];
  body::swipe::Swipe* swipe = swipe_of(p);
  if (swipe == nullptr) return;
  const std::int32_t f = steps_of(p.facing);
  if (angle::fold(steps_of(p.heading) - f) != 0) p.facing = turned(f, steps_of(p.heading));

  // The clip's root motion: nothing while the swipe fades in over frames 1 to 4, then the clip's
  // travel from one played frame to the next.
  const std::uint16_t n = swipe->tick;
  if (n >= 5) {
    const body::swipe::Row& row = body::swipe::row(swipe->script);
    const auto at = [&](std::int32_t m) {
      const float count = static_cast<float>(row.ticks);
      return static_cast<float>(std::min<std::int32_t>(m, row.ticks)) * row.span / count;
    };
    const float from = n == 5 ? 0.0f : at(n - 5);
    const float to = n == 5 ? at(1) : at(n - 4);
    body::trick::Shown before;
    before.record = swipe->record;
    before.frame = from;
    body::trick::Shown after = before;
    after.frame = to;
    w.follow_root(i, before, after);
  }
  if (body::swipe::Swipe* still = swipe_of(w.players[i]))
    still->tick = static_cast<std::uint16_t>(still->tick + 1);
}

// --- After the action step -----------------------------------------------------------------------

void catch_turn(World& w, std::size_t i, float facing_before) {
  const Catching* c = open_catch(w, i);
  if (c == nullptr || !c->value) return;
  Player& p = w.players[i];
  p.facing = turned(steps_of(facing_before), *c->value);
  p.heading = facing_of(*c->value);
}

// A rebound is not caught high over the rim from behind the baseline.
bool over_the_rim(const World& w, const Player& p) {
  const auto& b = w.ball.position;
  return b[1] > 10.5f && std::fabs(b[0]) < 38.0f && std::fabs(b[2]) < 3.0f &&
         std::fabs(p.position[0]) > 38.0f;
}

// The rebound jump kind that never leaves the floor.
constexpr std::uint8_t kStandingCatch = 16;

// Where player i's hands are for a rebound catch: both hands when the clip holds the ball in both,
// else the one it names; without a pose a point over his head.
std::size_t rebound_hands(const World& w, std::size_t i, std::array<body::pose::Vec3, 2>& out) {
  const Player& p = w.players[i];
  const auto clock = World::rebound_clock(w.players, i);
  if (clock && w.poses) {
    const body::pose::Scales scales = World::scales_of(p);
    const body::pose::Placement at = World::placement_of(p);
    const body::pose::ClipArg shown = body::pose::clip_arg(clock->clip, clock->frame, false);
    std::optional<body::pose::WorldPose> pose;
    if (clock->blending && clock->from) {
      pose = w.poses->blend(body::pose::clip_arg(clock->from->clip, clock->from->frame, false), shown, scales,
                            at, clock->weight);
    } else {
      pose = w.poses->pose(shown, scales, at);
    }
    if (pose) {
      const std::int32_t frame = kovo_base::sat_cast<std::int32_t>(clock->frame);
      const std::uint32_t state = w.poses->state(clock->clip, frame);
      const auto hand = [&](std::uint8_t h) {
        return body::pose::hand_point(*pose, clock->clip, frame, h, scales, 0.0f, false);
      };
      if ((state & 0xCu) == 0xCu) {
        out = {hand(1), hand(2)};
        return 2;
      }
      out[0] = hand((state & 0x8u) != 0 ? 1 : 2);
      return 1;
    }
  }
  const auto* jump = p.action.get_if<body::player::ReboundJump>();
  if (jump != nullptr && jump->script == kStandingCatch) {
    // Measured from his reach alone, a custom body scale or not.
    const float k = angle::body_scale(p.reach);
    out[0] = {p.position[0] + 1.35186f * k * kovo_base::math::sin(p.facing), p.height + 7.477089f * k,
              p.position[1] + 1.35186f * k * kovo_base::math::cos(p.facing)};
  } else {
    out[0] = {p.position[0], p.height + p.reach, p.position[1]};
  }
  return 1;
}

// The rebounder's hands on a touched shot: twice his rebounding plus three more ratings, a fifth
// of it in percent, 5 to 90.
std::int32_t rebound_chance(const Player& p) {
  const auto r = [&](std::size_t k) { return angle::rating_points(p.ratings[k]); };
  const std::int32_t total = 2 * r(3) + r(4) + r(7) + r(8);
  const std::int32_t chance = total / 5;
  return chance < 6 ? 5 : std::min(chance, 90);
}

void rebound_catch(World& w, std::size_t i) {
  Player& p = w.players[i];
  auto* jump = p.action.get_if<body::player::ReboundJump>();
  if (jump == nullptr || jump->barred || !(jump->script == kStandingCatch || jump->up)) return;
  if (w.restart != 0 || w.toss.state != 0) return;
  const bool shot = std::holds_alternative<ball::Shot>(w.ball.state);
  if (!shot && !std::holds_alternative<ball::Loose>(w.ball.state)) return;
  if (over_the_rim(w, p)) return;

  const float radius = kovo_base::max_number(w.ball.radius, 1.5f);
  std::array<body::pose::Vec3, 2> hands{};
  const std::size_t n = rebound_hands(w, i, hands);
  for (std::size_t k = 0; k < n; ++k) {
    if (!(kovo_base::vec::distance(hands[k], w.ball.position) <= radius)) continue;
    if (shot && w.ball.touched) {
      const Hoop& h = w.hoops[w.possession == 1 ? 1 : 0];
      if (kovo_base::vec::planar_distance(w.ball.position[0], w.ball.position[2], h.centre[0], h.centre[2]) <=
          0.793225f)
        return;
      const std::uint32_t r = w.generator.next_u32();
      if (static_cast<std::int32_t>(r % 100) > rebound_chance(p)) {
        jump->barred = true;
        return;
      }
    }
    w.take_ball(i);
    w.face(i, 120);
    w.events.push_back(event::Pickup{i});
    return;
  }
}

// The hand a hand byte puts the ball in: 1 moves it to the second hand, 2 to the first.
void apply_hand(Player& p, std::uint8_t hand) {
  if (hand == 1) p.gait.side = 2;
  if (hand == 2) p.gait.side = 1;
}

std::optional<std::uint8_t> hand_at(std::span<const std::uint8_t> hands, std::int32_t frame) {
  if (hands.empty()) return std::nullopt;
  return hands[static_cast<std::size_t>(std::max(frame, 0)) % hands.size()];
}

// A trick's hand bytes run with its clip and stop on the last one once the frame passes the end.
// The trick programs carry no follow link, so a trick reads the first of its row's two lists.
std::optional<std::uint8_t> trick_hand(const body::gait_select::GaitConfig& g, std::uint16_t id,
                                       float frame) {
  for (const body::gait_select::RowHands& r : g.row_hands) {
    if (r.row != id) continue;
    const std::vector<std::uint8_t>& hands = r.hands[0];
    if (hands.empty()) return std::nullopt;
    const auto at = static_cast<std::size_t>(std::max(kovo_base::sat_cast<std::int32_t>(frame), 0));
    return hands[std::min(at, hands.size() - 1)];
  }
  return std::nullopt;
}

void ball_hand(World& w, std::size_t i, const Tick& t) {
  Player& p = w.players[i];
  if (!p.gait.moving || p.gait.class_bits == 0) p.gait.holding = 0;
  if (!w.gait || !holds(w, i)) return;
  const body::gait_select::GaitConfig& g = *w.gait;
  std::optional<std::uint8_t> hand;
  const auto* trick = p.action.get_if<body::player::Trick>();
  if (t.trick_note[i] && trick == nullptr) {
    hand = trick_hand(g, *t.trick_note[i], t.trick_frame[i]);
  } else if (trick != nullptr) {
    hand = trick_hand(g, trick->id.script, trick->play.run.shown().frame);
  } else if (!p.action.is_none()) {
    return;
  } else if (p.gait.moving) {
    if (p.gait.holding == 0) return;
    const std::uint16_t clip = p.gait.clips[p.gait.side == 2 ? 1 : 0];
    for (const body::gait_select::RecordHands& r : g.record_hands) {
      if (r.clip == clip) {
        hand = hand_at(r.hands, p.gait.frame);
        break;
      }
    }
  } else {
    hand = hand_at(g.flair_hands, p.gait.frame);
  }
  if (hand) apply_hand(p, *hand);
}

// The fade-away jump shot a gated shot turns into, and its frames after the gate.
constexpr std::uint8_t kFadeAway = 15;

void shot_gate(World& w, std::size_t i, const input::Input& input) {
  Player& p = w.players[i];
  auto* s = p.action.get_if<body::player::Shooting>();
  if (s == nullptr || s->brevanto != 0 || s->gate == 0) return;
  if (std::int32_t{s->tick} - 1 - std::int32_t{s->stall} != std::int32_t{s->gate}) return;
  if (body::timing::shot_row(s->script).fade && w.fades_away(i, input.move_word)) {
    const std::uint8_t g = s->gate;
    s->fade = true;
    s->script = kFadeAway;
    s->release = static_cast<std::uint8_t>(g + 19);
    s->end = static_cast<std::uint8_t>(g + 35);
    s->gate = static_cast<std::uint8_t>(g + 15);
    s->latest = static_cast<std::uint8_t>(g + 30);
    return;
  }
  if ((input.buttons & input::button::kShoot) != 0) return;
  if (p.hold_state == 1) p.hold_state = 255;
  body::player::PumpFake fake;
  fake.script = s->script;
  fake.tick = s->tick;
  p.action = fake;
  p.height = 0.0f;
  // What a defender's bite on the fake earns: a play in the combo chain, both teams' bonus flags
  // (the team record's `changed` slot) and the award to the holder, settled at the tick's end.
  w.combo.pump_fake = true;
  w.teams[0].changed = true;
  w.teams[1].changed = true;
  w.stats.fake_pending = true;
  w.events.push_back(event::PumpFake{i});
}

// Where a flight aims the body: a dunk's or lay-up's target, else where he is.
std::array<float, 2> flight_target(const Player& p) {
  if (const auto* d = p.action.get_if<body::player::Dunking>()) return d->to;
  if (const auto* l = p.action.get_if<body::player::Layup>()) return l->to;
  return p.position;
}

}  // namespace

void action_step(World& w, std::size_t i, Tick& t) {
  w.check_player(i);
  if (!w.steps) throw kovo_base::Panic("the action step needs the step tables");
  Player& p = w.players[i];
  const auto* rebound = p.action.get_if<body::player::ReboundJump>();
  const bool after_rebound =
      rebound != nullptr && rebound->script != kTipKindLow && rebound->script != kTipKindHigh;
  const std::array<float, 2> from = p.position;
  // He walks by the move stick of his turn (a pass receiver's is steered or held); the rest of
  // the input is his tick input.
  input::Input input = t.inputs[i];
  input.move_word = t.stick[i];

  const StepOutcome out = p.step(*w.steps, input, holds(w, i), body::player::FaceLock{});
  switch (out.kind) {
    case StepOutcome::Kind::ShotReleased:
      release_shot(w, i, out.hoop);
      break;
    case StepOutcome::Kind::DunkReleased:
      release_dunk(w, i, out.hoop);
      break;
    case StepOutcome::Kind::LayupReleased:
      release_layup(w, i, out.hoop);
      break;
    case StepOutcome::Kind::SwipeStrike:
      steal_contact(w, i);
      break;
    case StepOutcome::Kind::Nothing:
      break;
  }

  w.contain(i, from);
  if (after_rebound && w.players[i].action.is_none() && holds(w, i) && crowded(w, i)) w.start_clearout(i);
}

void action_turn(World& w, std::size_t i, Tick& t) {
  w.check_player(i);
  if (!w.steps) throw kovo_base::Panic("the action step needs the step tables");
  w.counter_tick(i);
  scoop_tick(w, i);
  catch_move(w, i);
  const float facing = w.players[i].facing;
  swipe_reach(w, i);
  swipe_motion(w, i);
  action_step(w, i, t);
  catch_turn(w, i, facing);
  rebound_catch(w, i);
  ball_hand(w, i, t);
  shot_gate(w, i, t.inputs[i]);
  const std::array<float, 2> from = w.players[i].position;
  w.flight_tick(i, flight_target(w.players[i]));
  w.contain(i, from);
}

}  // namespace kovo_sim::tick

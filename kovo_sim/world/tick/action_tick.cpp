// A player's action step and what it releases (jump shots, dunks, lay-ups, the empty-handed steal
// swipe), keeping him on the court and the clear-out after a rebound.
//
// Every draw of the match generator is made here in the order the peers make it: a dunk release
// draws once whatever its odds, a steal contact once whatever its reach.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/angle.hpp"
#include "kovo_sim/body/timing.hpp"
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

// A dunker's hard swipe and the steal contact read his gait byte: 0 standing.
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
  const std::int32_t skill = lesson ? 99 : body::angle::rating_points(p.ratings[2]);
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
      fast ? kFastDunk : kovo_base::clamp_number(kovo_base::vec::length(w.ball_delta), kSlowDunk, kFastDunk);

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
    const auto& start = w.positions_at_tick_start;
    return start && k < start->size() ? (*start)[k] : w.players[k].position;
  };
  const std::array<float, 2> me = at(i);
  std::size_t near = 0;
  for (std::size_t k = 0; k < w.players.size(); ++k) {
    if (w.players[k].team == w.players[i].team) continue;
    if (kovo_base::vec::planar_distance(me, at(k)) <= kClearOutCrowd) ++near;
  }
  return near >= 2;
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
  const input::Input& input = t.inputs[i];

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

}  // namespace kovo_sim::tick

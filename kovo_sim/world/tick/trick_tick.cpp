// A trick in play, one tick at a time: its steps, the trickster's drift or walk, his turn toward the
// trick's facing, the clip's root motion, the end of the trick, the self toss of the tricks that
// throw the ball up to themselves, and the trick's score.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_sim/ball/self_toss.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim::tick {

namespace {

using body::player::Player;
using body::trick::Play;
using body::trick::Shown;

// The tricks that toss the ball up to themselves: the hand code the ball flies to and whether it
// bounces once on the way. The toss flies as long as the trick is in the air (trick::flight_ticks).
struct Toss {
  std::uint16_t trick = 0;
  std::uint8_t hand = 0;
  bool bounce = false;
};
constexpr std::array<Toss, 6> kTosses{
    {{21, 70, false}, {23, 30, true}, {36, 32, false}, {60, 50, false}, {61, 34, false}, {69, 21, false}}};

constexpr std::uint16_t kClearout = 75;  // the clear-out never scores
constexpr std::int32_t kMaxTurn = 46;
constexpr float kGravity = 0.01125f;  // feet per tick per tick
constexpr float kBounce = 0.8f;

const body::steps::StepTables& tables_of(const World& w) {
  if (!w.steps) throw kovo_base::Panic("a trick needs the disc's step tables (World::install)");
  return *w.steps;
}

// His facing turns toward `word` (1024ths) by at most 46 a tick, the shorter way.
void turn_toward(Player& p, std::int32_t word) {
  const auto u = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(p.facing));
  const std::int32_t d = angle::fold((word & 0x3FF) - u);
  if (d == 0) return;
  p.facing =
      angle::facing_of_steps(static_cast<std::uint32_t>(u + std::clamp(d, -kMaxTurn, kMaxTurn)) & 0x3FF);
}

// Without poses a trick moves by its own root offsets (across, along), spread evenly over its
// length, scaled by his body width and turned by his facing.
void offset_motion(const body::steps::StepTables& tables, Player& p, const Play& play, std::uint16_t id) {
  const std::array<float, 2>& pair = tables.trick_columns(id).offsets[play.run.left ? 1 : 0];
  const auto n = static_cast<float>(std::max<std::int16_t>(tables.trick_length(id), 1));
  const float r = World::scales_of(p)[0];
  const float across = pair[0] / n * r;
  const float along = pair[1] / n * r;
  const float f =
      static_cast<float>(angle::steps_of_facing_wrapped(p.facing)) * angle::kTwoPi * 0.0009765625f;
  const float c = kovo_base::math::cos(f);
  const float s = kovo_base::math::sin(f);
  p.position[0] += c * across + s * along;
  p.position[1] += c * along - s * across;
}

// His facing from the pose the run shows: the root's yaw turned half a turn.
void face_pose(const World& w, Player& p, const Play& play) {
  const auto pose =
      body::trick::pose(*w.poses, play.run.shown(), play.from, World::scales_of(p), World::placement_of(p));
  if (!pose) return;
  const body::pose::Vec3 axis = body::pose::root_axis(*pose);
  p.facing = angle::facing_of_steps((angle::steps_of_direction(axis[0], axis[2]) + 512) & 0x3FF);
}

// The hand a self toss flies to: his tossing hand posed, else the trick's toss offsets forward, up
// and to the side of his body.
std::array<float, 3> toss_hand(const World& w, std::size_t i, std::uint16_t id, std::uint8_t hand) {
  if (w.poses) return w.toss_hand(i, hand);
  const Player& p = w.players[i];
  const auto [forward, up, side] = tables_of(w).toss_offsets(id);
  const float s = kovo_base::math::sin(p.facing);
  const float c = kovo_base::math::cos(p.facing);
  return {p.position[0] + c * side + s * forward, p.height + up, p.position[1] - s * side + c * forward};
}

// Player i, holding the ball, tosses it up to himself for trick `id`: a pass to himself that
// reaches his hand when the trick comes down, straight or off the floor. A bounce that would come
// too late (or never) tosses nothing.
void self_toss(World& w, std::size_t i, std::uint16_t id) {
  const auto* toss =
      std::find_if(kTosses.begin(), kTosses.end(), [&](const Toss& t) { return t.trick == id; });
  if (toss == kTosses.end() || w.ball.holder() != i) return;
  const std::array<float, 3> hand = toss_hand(w, i, id, toss->hand);
  ball::Ball& b = w.ball;
  const std::uint8_t ticks = body::trick::flight_ticks(id);
  const float time = static_cast<float>(ticks) / 60.0f;
  std::array<float, 3> v{(hand[0] - b.position[0]) / time, 0.0f, (hand[2] - b.position[2]) / time};
  if (toss->bounce) {
    const auto tb = ball::self_toss::solve_bounce_time(b.position[1], b.radius, hand[1],
                                                       static_cast<float>(ticks), kGravity, kBounce);
    if (!tb || !(*tb > 0.0f) || !(*tb < static_cast<float>(ticks))) return;
    const float at = *tb / 60.0f;
    v[1] = 20.25f * at - (b.position[1] - b.radius) / at;  // the ball's centre meets the floor at tb
  } else {
    v[1] = (hand[1] - b.position[1]) / time + 20.25f * time;
  }
  const std::array<float, 3> from = b.position;
  b.throw_with_velocity(from, v, ball::PassFlight{ball::ToReceiver{}, i, i, w.tick, 0, 255}, time);
  if (toss->bounce) {
    // A bounced toss spins the other way, so that it kicks up off the floor toward the hand.
    b.clean_bounce = true;
    if (b.spin != 0.0f) b.spin_axis = {-b.spin_axis[0], -b.spin_axis[1], -b.spin_axis[2]};
  }
}

// A finished trick scores while the trickster holds the ball in live play: full value when it threw
// a defender (and his team's streak of such tricks grows), half value otherwise.
void score(World& w, std::size_t i, const body::player::Trick& trick) {
  const std::uint32_t state = w.phase.state;
  if (trick.id.script == kClearout || state < 2 || state > 5 || w.ball.holder() != i) return;
  const std::size_t team = w.players[i].team;
  if (team > 1) throw kovo_base::Panic(fmt::format("team index {} out of range (2 teams)", team));
  const auto level = static_cast<std::uint8_t>(std::min<std::uint8_t>(trick.id.level, 4));
  const std::int32_t id = trick.id.script;
  std::optional<std::size_t> fakeout;
  if (trick.play.landed && trick.play.victim) {
    World::check_player(w.players, *trick.play.victim);
    fakeout = *trick.play.victim;
  }
  const std::int32_t points = w.post_trick(i, level, id, fakeout.has_value());
  rules::kovo::TeamRecord& record = w.teams[team];
  if (fakeout) record.combo_multiplier = std::min<std::uint32_t>(record.combo_multiplier + 1, 6);
  record.combo_points += static_cast<std::uint32_t>(points);
  record.combo_count += 1;
  w.events.push_back(event::Trick{i, static_cast<std::uint8_t>(trick.id.level + 1), trick.id.script, fakeout,
                                  static_cast<std::uint32_t>(points)});
}

// One tick of a trick: everything but the reaction tick that follows it.
bool run(World& w, std::size_t i, Tick& t, body::player::Trick trick) {
  const body::steps::StepTables& tables = tables_of(w);
  Player& p = w.players[i];
  const std::uint16_t id = trick.id.script;
  Play& play = trick.play;
  if (play.window > 0) --play.window;

  // The clip and frame shown before the step: the run's own, which is also the clip a fade leaves.
  const Shown before{false, 0.0f, play.run.record, play.run.frame};
  const body::trick::RunStep out = play.run.step(tables.trick_program(id), p.height);

  if (out.flag27) {
    if (out.flag7) play.drift = {};
    p.position[0] += play.drift[0];
    p.position[1] += play.drift[1];
  } else {
    const float facing = p.facing;
    p.walk(t.walking[i], w.ball.holder() == i, body::player::FaceLock{}, 1.0f);
    p.facing = facing;
    const std::array<float, 2> v = p.velocity();  // feet per second
    play.drift = {v[0] / 60.0f, v[1] / 60.0f};
  }
  p.speed = 0.0f;
  p.height = 0.0f;
  turn_toward(p, play.word);

  // Root motion and the court's bounds.
  if (w.poses) {
    w.follow_root(i, before, play.run.shown());
  } else {
    if (!play.run.done && !play.run.shown().blend) offset_motion(tables, p, play, id);
    p.position[0] = kovo_base::clamp_number(p.position[0], -48.0f, 48.0f);
    p.position[1] = kovo_base::clamp_number(p.position[1], -32.5f, 32.5f);
  }
  if (out.flag16 && w.poses) face_pose(w, p, play);

  const bool done = play.run.done;
  if (done) {
    t.trick_frame[i] = play.run.shown().frame;
    p.action = body::player::None{};
  } else {
    p.action = trick;
  }
  if (out.cue4) self_toss(w, i, id);
  if (done) score(w, i, trick);
  return done;
}

}  // namespace

void trick_tick(World& w, std::size_t i, Tick& t) {
  w.check_player(i);
  bool finished = false;
  if (const auto* trick = w.players[i].action.get_if<body::player::Trick>()) finished = run(w, i, t, *trick);
  // What his locomotion noted of his trick lasts only when the trick finished now.
  if (!finished) t.trick_note[i].reset();
  w.reaction_tick(i);
}

}  // namespace kovo_sim::tick

// The staged special move in the world: its start, the poses of the bound players, the
// special-move task and which special-move ball is in play.
#include <algorithm>
#include <limits>
#include <variant>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/ball/self_toss.hpp"
#include "kovo_sim/body/held.hpp"
#include "kovo_sim/body/jump.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

// Whether every pass and shot cue names bound roles wherever it names a player's role (0..5).
bool cues_bound(const brevanto::SequencePlan& plan, const brevanto::Sequence& sequence) {
  const auto bound = [&](std::int16_t role) {
    return role < 0 || role > 5 || sequence.actors[static_cast<std::size_t>(role)].has_value();
  };
  return std::all_of(plan.ball_cues.begin(), plan.ball_cues.end(), [&](const brevanto::BallCue& cue) {
    const std::uint16_t kind = cue.kind();
    return (kind != 0 && kind != 2) || (bound(cue.source()) && bound(cue.target()));
  });
}

}  // namespace

bool World::request_staged(std::size_t trigger) {
  check_player(trigger);
  if (!staged_config) return false;
  brevanto::Variety scratch = staged.variety;
  const std::uint32_t draw = generator.next_u32();
  std::optional<brevanto::Sequence> sequence = staged_config->start(players, trigger, 2, scratch, draw);
  if (!sequence) return false;
  const brevanto::SequencePlan* plan = staged_config->plan(sequence->script);
  if (plan == nullptr || !cues_bound(*plan, *sequence)) return false;
  for (const std::optional<std::size_t>& p : sequence->actors) {
    if (p) check_player(*p);
  }
  staged.start = std::move(sequence);
  staged.wait = 2;
  staged.variety = scratch;
  return true;
}

void World::promote_staged() {
  if (!staged.start) return;
  if (staged.wait > 1) {
    --staged.wait;
    return;
  }
  staged.sequence = std::move(staged.start);
  staged.start.reset();
  staged.wait = 0;
  for (const std::optional<std::size_t>& p : staged.sequence->actors) {
    if (!p) continue;
    check_player(*p);
    players[*p].action = body::player::None{};
    players[*p].speed = 0.0f;
  }
  step_staged_pose();
}

void World::step_staged_pose() {
  if (!staged_config || !staged.sequence) return;
  const brevanto::Sequence& sequence = *staged.sequence;
  const brevanto::SequencePlan* plan = staged_config->plan(sequence.script);
  if (plan == nullptr) return;
  for (const std::optional<std::size_t>& p : sequence.actors) {
    if (p) check_player(*p);
  }
  (void)plan->apply(sequence, players);
  const std::optional<std::size_t> holder = ball.holder();
  if (!holder) return;
  const auto role = std::find(sequence.actors.begin(), sequence.actors.end(), holder);
  if (role == sequence.actors.end()) return;
  const auto r = static_cast<std::size_t>(role - sequence.actors.begin());
  if (((sequence.finishing >> r) & 1u) != 0) return;
  const auto at = staged_config->hand_position(*plan, sequence, r, static_cast<float>(sequence.pose_frame()));
  if (!at) return;
  ball.position = *at;
  ball.velocity = {0.0f, 0.0f, 0.0f};
}

void World::step_brevanto_task() {
  if (!brevanto_task) return;
  BrevantoTask& task = *brevanto_task;
  const std::optional<std::size_t> holder = ball.holder();
  const bool dunking = holder && player_at(*holder).action.get_if<body::player::Dunking>() != nullptr;
  const std::uint32_t base = dunking ? 40 : 60;
  bool ends = false;
  if (task.mode == 0) {
    if (task.state == 0) {
      task.state = 1;
    } else {
      ends = !staged.sequence && !staged.start;
    }
  } else if (task.mode == 1) {
    switch (task.state) {
      case 0:
        task.wait = base;
        task.state = 1;
        break;
      case 1:
        if (task.wait > 0) --task.wait;
        if (task.wait == 0) task.state = 2;
        break;
      case 2:
        task.state = 3;
        break;
      default:
        ends = true;
        break;
    }
  } else {
    ends = true;
  }
  if (!ends) return;
  // The task's end spends the meter of the side that started the special move.
  for (rules::kovo::TeamRecord& team : teams) {
    if (team.starter == 0) continue;
    team.starter = 0;
    team.hold = 0;
    team.meter = 0;
    team.meter_fraction = 0.0f;
  }
  brevanto_task.reset();
}

std::uint8_t World::brevanto_ball() const {
  if (ball.shot && ball.shot->level != 0) return ball.shot->level;
  if (const std::optional<std::size_t> holder = ball.holder()) {
    if (const auto* shooting = player_at(*holder).action.get_if<body::player::Shooting>())
      return shooting->brevanto;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// One tick of the running scene.

namespace {

constexpr float kTick = 0.016666668f;
using brevanto::BallCue;
using brevanto::FinishTrack;
using brevanto::SequencePlan;

constexpr float kRimHeight = 11.956775f;  // the rim tube's centre circle
constexpr std::uint16_t kFlightCue = 0;
constexpr std::uint16_t kShotCue = 2;
constexpr std::int16_t kLastRole = 6;  // the role no player is bound to

bool plays_native(const SequencePlan& plan) {
  return std::any_of(plan.actors.begin(), plan.actors.end(),
                     [](const brevanto::ActorTrack& a) { return a.native.has_value(); });
}

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t sum = std::uint64_t{a} + b;
  return sum > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                         : static_cast<std::uint32_t>(sum);
}

// The flight cue that started last before `frame` (on a tie the later in the list), and whether it
// or the one started before it aims at the hoop.
struct FlightInProgress {
  const BallCue* cue = nullptr;
  bool at_hoop = false;
};

FlightInProgress flight_in_progress(const SequencePlan& plan, std::uint32_t frame) {
  const BallCue* last = nullptr;
  const BallCue* before = nullptr;
  for (const BallCue& c : plan.ball_cues) {
    if (c.kind() != kFlightCue || c.start >= frame) continue;
    if (last == nullptr || c.start >= last->start) {
      before = last;
      last = &c;
    } else if (before == nullptr || c.start >= before->start) {
      before = &c;
    }
  }
  const auto hoop = [](const BallCue* c) { return c != nullptr && c->target_mode() == 1; };
  return {last, hoop(last) || hoop(before)};
}

// A finisher flies by the tick's own flight step, his body aimed at his move's target.
void finisher_flight(World& w, std::size_t i) {
  const body::player::Player& p = w.player_at(i);
  std::array<float, 2> target = p.position;
  if (const auto* d = p.action.get_if<body::player::Dunking>()) target = d->to;
  if (const auto* l = p.action.get_if<body::player::Layup>()) target = l->to;
  w.flight_tick(i, target);
}

using HeldOffset = std::optional<std::pair<std::size_t, std::array<float, 3>>>;

// The native actors' clocks, and the plan's hold: at its frame the scene freezes for its ticks,
// then its native actors resume and show their poses. True when the hold takes the whole tick.
bool native_hold(World& w, const SequencePlan& plan, const brevanto::Config& config) {
  brevanto::Sequence& s = *w.staged.sequence;
  if (s.resume || !plan.hold || s.frame != plan.hold->frame) {
    s.update_native_clocks(plan, config.scales);
    s.resume = false;
    return false;
  }
  if (s.freeze < plan.hold->ticks) {
    ++s.freeze;
    return true;
  }
  s.resume_native_actors(plan);
  s.resume = true;
  w.step_staged_pose();
  return true;
}

// Finishers leave the scene into their moves once their track starts.
void start_finishers(World& w, const SequencePlan& plan) {
  for (const FinishTrack& f : plan.finishers) {
    const brevanto::Sequence& s = *w.staged.sequence;
    if (f.role > kLastRole || !s.actors[f.role] || ((s.finishing >> f.role) & 1u) != 0 || f.start > s.frame ||
        !f.move_row)
      continue;
    const body::timing_tables::MoveRow* row = body::timing::move_row(*f.move_row);
    if (row == nullptr) continue;
    w.start_finish(f.role, f, *row);
  }
}

// Finishers play their moves: the body step (on the zero input), the flight and the held ball;
// nothing more once the scene has ended.
void play_finishers(World& w, const HeldOffset& offset) {
  for (std::size_t role = 0; role <= static_cast<std::size_t>(kLastRole); ++role) {
    if (!w.staged.sequence) return;
    const brevanto::Sequence& s = *w.staged.sequence;
    if (((s.finishing >> role) & 1u) == 0 || !s.actors[role]) continue;
    const std::size_t i = *s.actors[role];
    if (w.steps) {
      const bool holding = w.restart == 0 && w.ball.holder() == i;
      (void)w.players[i].step(*w.steps, input::Input{}, holding, body::player::FaceLock{});
    }
    finisher_flight(w, i);
    if (w.ball.holder() == i && !w.place_held(i, offset)) w.ball.carry(w.players[i]);
  }
}

// The ball in the flight in progress: a pass flies to its cue's end (or its arrival), where a
// catcher bound to the cue's target takes it; a loose ball or a shot steps as ever.
void fly_staged_ball(World& w, const SequencePlan& plan, const brevanto::Config& config,
                     const HeldOffset& offset) {
  ball::Ball& ball = w.ball;
  const brevanto::Sequence& s = *w.staged.sequence;
  const FlightInProgress flight = flight_in_progress(plan, s.frame);
  if (std::holds_alternative<ball::Pass>(ball.state)) {
    bool arrived = false;
    if (ball.flight_time[0] > 0.0f)
      arrived = ball.fly_pass_with(flight.at_hoop ? 1 : 0, s.team == 0 ? 1.0f : -1.0f);
    const bool due =
        flight.cue != nullptr && s.frame >= saturating_add(flight.cue->start, flight.cue->duration);
    if (due || arrived) {
      ball.flight_time = {};
      const std::int16_t to = flight.cue != nullptr ? flight.cue->target() : -1;
      if (flight.cue != nullptr && to >= 0 && to <= kLastRole && flight.cue->target_mode() == 0 &&
          s.actors[static_cast<std::size_t>(to)]) {
        const auto role = static_cast<std::size_t>(to);
        const std::size_t catcher = *s.actors[role];
        ball.state = ball::Held{catcher};
        ball.pass.reset();
        ball.shot.reset();
        ball.velocity = {};
        if (((s.finishing >> role) & 1u) != 0) {
          if (!w.place_held(catcher, offset)) ball.carry(w.players[catcher]);
        } else if (const auto hand = config.hand_position(plan, s, role, static_cast<float>(s.frame))) {
          ball.position = *hand;
        }
        w.events.push_back(event::Catch{catcher});
      }
    }
  } else if (std::holds_alternative<ball::Loose>(ball.state) ||
             std::holds_alternative<ball::Shot>(ball.state)) {
    w.step_ball(offset);
  }
}

// The ball cues of this frame, while the scene runs in live play: a flight cue's pass, a shot
// cue's shot, which always goes in (a clean make at its arc, or a finish over the rim at its
// speed).
void play_cues(World& w, const SequencePlan& plan) {
  for (const BallCue& cue : plan.ball_cues) {
    if (!w.staged.sequence || w.restart != 0) break;
    const brevanto::Sequence& s = *w.staged.sequence;
    if (cue.start != s.frame || cue.source() == kLastRole || cue.target() == kLastRole) continue;
    if (cue.kind() == kFlightCue) {
      w.staged_pass(cue);
    } else if (cue.kind() == kShotCue) {
      if (const auto shot = w.staged_shot(cue)) {
        ball::shooting::ShotCall call;
        call.angle = shot->arc;
        call.kind = shot->kind;
        call.made = true;
        ball::ShotFlight flight;
        flight.shooter = shot->shooter;
        flight.hoop = shot->hoop;
        flight.points = shot->points;
        flight.level = 2;
        flight.make = true;
        flight.at_rim = shot->rim;
        w.launch_shot(shot->hoop, shot->release, call, flight, shot->rim ? 1 : 0, shot->speed);
        w.events.push_back(event::Shot{shot->shooter, shot->hoop, shot->points});
      }
    }
  }
}

// A dunk through the rim: the ball, held by the scene's team in live play, came down through the
// rim's circle from above it this tick (it was at `before`); it drops and scores as a special move.
void dunk_through_rim(World& w, const std::array<float, 3>& before) {
  ball::Ball& ball = w.ball;
  if (const auto holder = ball.holder();
      holder && w.restart == 0 && w.players[*holder].team == w.staged.sequence->team) {
    const Hoop& h = w.hoops[target_hoop(w.staged.sequence->team)];
    const float off =
        kovo_base::vec::planar_distance(ball.position[0], ball.position[2], h.centre[0], h.centre[2]);
    if (before[1] >= kRimHeight && ball.position[1] < kRimHeight && off < h.radius) {
      ball.state = ball::Loose{};
      ball.velocity = {0.0f, -8.0f, 0.0f};
      w.score_basket(*holder, rules::kovo::Basket::brevanto(2, false, true));
    }
  }
}

// The end of the tick: a scene without native actors holds at the plan's hold frame for its
// ticks; otherwise the next frame, and past the plan's end the scene ends (its re-run announced
// when it closes the plan), the players land and a loose ball in live play is no pass any more.
void end_frame(World& w, const SequencePlan& plan, bool native) {
  brevanto::Sequence& s = *w.staged.sequence;
  if (!native && plan.hold && s.frame == plan.hold->frame && s.freeze < plan.hold->ticks) {
    ++s.freeze;
    return;
  }
  s.freeze = 0;
  s.frame = saturating_add(s.frame, 1);
  if (s.frame < plan.length()) return;
  const std::uint32_t last = s.frame - 1;
  if (plan.rerun && plan.rerun->to == last) {
    const brevanto::Rerun& r = *plan.rerun;
    w.events.push_back(event::StagedRerun{s.script, s.team == 0, r.from, r.to - r.from, r.speed, r.camera});
  }
  w.staged.sequence.reset();
  for (body::player::Player& p : w.players) {
    p.height = 0.0f;
    p.speed = 0.0f;
  }
  if (w.restart == 0 && std::holds_alternative<ball::Loose>(w.ball.state)) w.ball.pass.reset();
}

}  // namespace

const brevanto::FinishTrack* World::started_finish(std::size_t role) const {
  if (!staged_config || !staged.sequence) return nullptr;
  const SequencePlan* plan = staged_config->plan(staged.sequence->script);
  if (plan == nullptr) return nullptr;
  const FinishTrack* found = nullptr;
  for (const FinishTrack& f : plan->finishers) {
    if (f.role == role && f.start <= staged.sequence->frame && (found == nullptr || f.start >= found->start))
      found = &f;
  }
  return found;
}

std::optional<World::StagedShot> World::staged_shot(const brevanto::BallCue& cue) const {
  if (!staged_config || !staged.sequence) return std::nullopt;
  const brevanto::Sequence& s = *staged.sequence;
  const SequencePlan* plan = staged_config->plan(s.script);
  const std::int16_t role = cue.source();
  if (plan == nullptr || role < 0 || role > kLastRole) return std::nullopt;
  const auto r = static_cast<std::size_t>(role);
  if (!s.actors[r]) return std::nullopt;
  const std::size_t shooter = *s.actors[r];
  check_player(shooter);

  StagedShot shot;
  shot.shooter = shooter;
  shot.hoop = target_hoop(s.team);
  const bool finishing = ((s.finishing >> r) & 1u) != 0;
  if (finishing && ball.holder() == shooter) {
    shot.release = ball.position;
  } else if (const auto hand = staged_config->hand_position(*plan, s, r, static_cast<float>(s.frame))) {
    shot.release = *hand;
  } else {
    return std::nullopt;
  }
  // A plan offered in the regions nearest the hoop scores as a long shot.
  shot.points = 1;
  for (std::size_t region = 1; region <= 4; ++region) {
    for (const auto& id : staged_config->variants[region]) {
      if (id && *id == plan->id) shot.points = 2;
    }
  }
  const Hoop& h = hoops[shot.hoop];
  const body::player::Player& p = players[shooter];
  if (cue.target_mode() == 1) {
    shot.arc = 1.1780972f;
  } else {
    const float d = kovo_base::vec::planar_distance(p.position[0], p.position[1], h.centre[0], h.centre[2]);
    shot.arc = 0.7853982f + 0.39269906f * kovo_base::max_number((20.0f - d) / 20.0f, 0.0f);
  }
  const FinishTrack* finish = started_finish(r);
  if (finish != nullptr && (finish->flags & 0x8080u) != 0) {
    // A finish at the rim: the ball goes in from just over the rim.
    shot.rim = true;
    const float most = 0.75f - ball.radius;
    float dx = shot.release[0] - h.centre[0];
    float dz = shot.release[2] - h.centre[2];
    const float off = kovo_base::vec::planar_length(dx, dz);
    if (off > most) {
      dx = dx * most / off;
      dz = dz * most / off;
    }
    shot.release = {h.centre[0] + dx, kovo_base::max_number(shot.release[1], 12.0f + ball.radius),
                    h.centre[2] + dz};
    const bool word =
        cue.payload[8] != 0 || cue.payload[9] != 0 || cue.payload[10] != 0 || cue.payload[11] != 0;
    shot.kind = word ? 3 : 0;
    shot.speed = kovo_base::clamp_number(kovo_base::vec::length(ball.moved), 0.24444444f, 0.4888889f);
  } else {
    const std::uint32_t kind = cue.shot_kind();
    shot.kind = kind <= 5 ? static_cast<std::uint8_t>(kind) : 0;
  }
  return shot;
}

void World::start_finish(std::size_t role, const brevanto::FinishTrack& finish,
                         const body::timing_tables::MoveRow& row) {
  brevanto::Sequence& s = *staged.sequence;
  const std::size_t i = *s.actors[role];
  s.finishing = static_cast<std::uint8_t>(s.finishing | (1u << role));
  begin_script(i, row.script);
  body::player::Player& p = players[i];
  const std::array<float, 2> ahead{p.position[0] + kovo_base::math::sin(p.facing),
                                   p.position[1] + kovo_base::math::cos(p.facing)};
  p.start_dunk(target_hoop(s.team), ahead, body::player::DunkStyle::Normal, *finish.move_row, row.release,
               row.end);
  // He leaves the scene at the speed he was posed with, along his new heading.
  p.flight.velocity = {kovo_base::math::sin(p.heading) * p.speed * kTick, p.rise,
                       kovo_base::math::cos(p.heading) * p.speed * kTick};
  p.script_limit = 0xFFFF;
  p.move_busy = false;
  // His body goes on with the clip the scene showed him in.
  const std::uint32_t before = s.pose_frame() > 0 ? s.pose_frame() - 1 : 0;
  const float t = static_cast<float>(before);
  const brevanto::Poses poses = staged_config->plan(s.script)->pose_at(t);
  if (const auto& shown = poses[role]) {
    const auto display = staged_config->plan(s.script)->display_phase_at(role, t);
    p.gait.continue_clip =
        body::player::GaitChannel::Continue{shown->animation, display ? display->phase : shown->phase};
  }
}

void World::staged_pass(const brevanto::BallCue& cue) {
  const brevanto::Sequence& s = *staged.sequence;
  const SequencePlan& plan = *staged_config->plan(s.script);
  const auto bound = [&](std::int16_t role) -> std::optional<std::size_t> {
    if (role < 0 || role > kLastRole) return std::nullopt;
    return s.actors[static_cast<std::size_t>(role)];
  };
  std::optional<std::size_t> thrower = bound(cue.source());
  if (!thrower) thrower = ball.pass ? std::optional<std::size_t>(ball.pass->thrower) : ball.holder();
  if (!thrower) return;
  check_player(*thrower);

  const float r = ball.radius;
  const float side = s.team == 0 ? 1.0f : -1.0f;  // team 0 plays mirrored, toward +x
  const std::uint32_t end = saturating_add(cue.start, cue.duration);
  std::array<float, 3> target{};
  switch (cue.target_mode()) {
    case 2: {
      target = cue.point();
      if (s.team == 0) target[0] = -target[0];
      break;
    }
    case 1:
      target = {side * (38.0f - r), 15.0f - r, 0.0f};
      break;
    default: {
      const std::int16_t to = cue.target();
      if (to < 0 || to > kLastRole) return;
      const auto role = static_cast<std::size_t>(to);
      const auto hand = staged_config->hand_position(plan, s, role, static_cast<float>(end));
      if (!hand) return;
      target = *hand;
      if (s.actors[role] && ((s.finishing >> role) & 1u) != 0) {
        if (const auto lob = lob_endpoint(*s.actors[role], cue.duration)) target = *lob;
      }
      break;
    }
  }

  std::optional<std::size_t> receiver = bound(cue.target());
  if (!receiver) {
    for (const BallCue& next : plan.ball_cues) {
      if (next.kind() == kFlightCue && next.start >= end) {
        receiver = bound(next.source());
        break;
      }
    }
  }
  if (!receiver) receiver = thrower;
  check_player(*receiver);

  ball::PassFlight pass;
  pass.target = ball::ToReceiver{};
  pass.thrower = *thrower;
  pass.receiver = *receiver;
  pass.release_tick = tick;
  const float ticks = static_cast<float>(std::max<std::uint32_t>(cue.duration, 1));
  const float T = ticks / 60.0f;
  const std::array<float, 3>& at = ball.position;
  std::optional<float> bounce;
  if (cue.shot_kind() == 1) {
    bounce = ball::self_toss::solve_bounce_time(at[1], r, target[1], static_cast<float>(cue.duration),
                                                0.01125f, 0.8f);
    if (bounce && !(*bounce > 0.0f && *bounce < static_cast<float>(cue.duration))) bounce.reset();
  }
  if (bounce) {
    const float b = *bounce / 60.0f;
    const std::array<float, 3> v{(target[0] - at[0]) / T, b * 20.25f - (at[1] - r) / b,
                                 (target[2] - at[2]) / T};
    ball.throw_with_velocity(at, v, pass, T);
  } else {
    ball.state = ball::Pass{};
    ball.flight_time = {T, T, T};
    ball.velocity = {(target[0] - at[0]) / T, T * 20.25f + (target[1] - at[1]) / T, (target[2] - at[2]) / T};
    ball.pass = pass;
  }
  events.push_back(event::Pass{*thrower, *receiver, ball::passing::PassStyle::Normal});
}

void World::step_staged() {
  if (!staged_config || !staged.sequence) return;
  // Held here: the plan stays alive whatever the steps below do to the world's configuration.
  const std::shared_ptr<const brevanto::Config> config = staged_config;
  const SequencePlan* found = config->plan(staged.sequence->script);
  if (found == nullptr) {
    staged.sequence.reset();
    return;
  }
  const SequencePlan& plan = *found;
  for (const std::optional<std::size_t>& p : staged.sequence->actors) {
    if (p) check_player(*p);
  }
  const bool native = plays_native(plan);
  if (native && native_hold(*this, plan, *config)) return;

  const std::array<float, 3> before = ball.position;
  const auto offset = held_offset();
  step_staged_pose();
  start_finishers(*this, plan);
  play_finishers(*this, offset);
  if (!staged.sequence) return;
  {
    const brevanto::Sequence& s = *staged.sequence;
    if (s.freeze == 0 || native) events.push_back(event::BrevantoFrame{s.script, s.frame, s.team == 0});
  }
  fly_staged_ball(*this, plan, *config, offset);
  if (!staged.sequence) return;
  play_cues(*this, plan);
  if (!staged.sequence) return;
  dunk_through_rim(*this, before);
  ball.moved = kovo_base::vec::sub(ball.position, before);
  if (!staged.sequence) return;
  end_frame(*this, plan, native);
}

std::optional<std::array<float, 3>> World::lob_endpoint(std::size_t player, std::uint32_t ticks) const {
  check_player(player);
  if (!poses || !steps) return std::nullopt;
  const body::player::Player& p = players[player];
  const auto held = body::held::scripted(*steps, p.action);
  if (!held) return std::nullopt;
  // His move run on from where it stands now.
  body::held::ReplayStart start;
  const bool entry = p.channel_start && p.channel_start->script == held->script;
  start.left =
      entry ? p.channel_start->mirror != 0 : (p.team != 0 ? p.position[1] > 0.0f : p.position[1] < 0.0f);
  start.handed = entry ? p.channel_start->hand != 0 : p.gait.side == 2;
  start.side = p.gait.mark != 0;
  start.land_at = p.script_limit == 0xFFFF ? std::int16_t{-1} : static_cast<std::int16_t>(p.script_limit);
  start.hang = held->hang;
  const std::int64_t ahead = std::int64_t{held->tick} + ticks;
  const auto [run, last] = body::held::replay(
      held->steps, static_cast<std::int32_t>(std::clamp<std::int64_t>(ahead, 0, 600)), start);
  const body::trick::Shown shown = run.shown();
  if (!shown.record) return std::nullopt;
  const auto frame = kovo_base::sat_cast<std::uint8_t>(shown.frame);
  const auto posed =
      body::jump::aim_pose(*poses, *shown.record, frame, scales_of(p), placement_of(p), 0.0f, 0);
  if (!posed) return std::nullopt;
  const std::array<float, 3> hand = body::pose::state_hand(*posed, poses->state(*shown.record, frame));
  const auto a = static_cast<float>(ticks);
  const std::array<float, 3>& v = p.flight.velocity;
  return std::array<float, 3>{hand[0] + a * v[0],
                              kovo_base::max_number(hand[1] + a * v[1] - 0.005625f * a * a, 12.5f),
                              hand[2] + a * v[2]};
}

}  // namespace kovo_sim

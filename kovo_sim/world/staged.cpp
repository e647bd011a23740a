// The staged special move in the world: its start, the poses of the bound players, the
// special-move task and which special-move ball is in play.
#include <algorithm>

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

}  // namespace kovo_sim

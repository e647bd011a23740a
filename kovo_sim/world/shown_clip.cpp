// Which clip each player shows on a tick, and the bookkeeping of scripted moves: the entry pose a
// move fades in from, and the replay of a move's program up to the present tick.
#include <algorithm>

#include "base/num.hpp"
#include "kovo_sim/body/block.hpp"
#include "kovo_sim/body/channel.hpp"
#include "kovo_sim/body/held.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

using body::ClipAt;
using body::ClipRef;
using body::channel::Channel;
using body::channel::Fade;
using body::player::Player;

constexpr std::int32_t kMaxReplay = 600;
constexpr std::uint16_t kNoLimit = 0xFFFF;

// A move plays mirrored for a player standing on his side's mirror half: z above 0 for team 1,
// below 0 for team 0.
bool mirror_side(const Player& p) { return p.team != 0 ? p.position[1] > 0.0f : p.position[1] < 0.0f; }

// What a run shows, as a channel record: the fade's clip at its byte frame while it fades, else
// the run's clip at its frame.
Channel of_run(const body::trick::Run& run, const ClipRef& from) {
  Channel c;
  c.from = from;
  const body::trick::Shown shown = run.shown();
  if (shown.blend) {
    c.fading = 1;
    c.weight = shown.weight;
    c.fade = Fade{run.span->counter, std::max<std::uint16_t>(run.span->length, 1)};
  }
  c.clip = shown.record;
  c.frame = shown.frame;
  return c;
}

// The base clip `b` (his gait's clip at its frame) as a channel record, with the locomotion's
// cross-fade from the clip shown before the last clip change while the gait's blend runs (6 ticks).
Channel base_clip(const Player& p, ClipAt b) {
  Channel c;
  c.clip = b.clip;
  c.frame = b.frame;
  c.gait = true;
  if (p.gait.blend >= 1 && p.gait.blend <= 6 && p.gait.previous) {
    c.fading = 1;
    c.weight = static_cast<float>(p.gait.blend ^ 7) / 6.0f;
    c.from = ClipAt{p.gait.previous->clip, p.gait.previous->phase};
    c.fade = Fade{static_cast<std::uint16_t>(p.gait.blend), 6};
  }
  return c;
}

// The catch record's flags, as the catch code keeps them.
bool catch_waiting(const Catching& c) { return c.flags[0]; }

// The entry of a scripted move as the channel uses it: whether it counts for the running script,
// and the hand and mirror flags the replay starts with.
struct EntryUse {
  bool counts = false;
  bool hand = false;
  bool mirror = false;
  std::optional<std::uint8_t> shot;  // the entry's script as a jump-shot kind
};

EntryUse entry_use(const Player& p, const body::held::HeldScript& held, bool follow_on_takes_entry) {
  EntryUse u;
  const auto& e = p.channel_start;
  const bool follow_on = held.fake.has_value();
  if (e) u.shot = body::channel::shot_of_script(e->script);
  if (follow_on_takes_entry) {
    u.counts = e.has_value() && (follow_on || e->script == held.script);
  } else {
    u.counts = (follow_on && u.shot) || (e.has_value() && e->script == held.script);
  }
  u.hand = u.counts ? e->hand != 0 : p.gait.side == 2;
  u.mirror = u.counts ? e->mirror != 0 : mirror_side(p);
  return u;
}

body::held::ReplayStart replay_start(const Player& p, const EntryUse& u, std::uint16_t limit,
                                     std::optional<bool> hang) {
  body::held::ReplayStart s;
  s.left = u.mirror;
  s.handed = u.hand;
  s.side = p.gait.mark != 0;
  s.land_at = limit == kNoLimit ? std::int16_t{-1} : static_cast<std::int16_t>(limit);
  s.hang = hang;
  return s;
}

// What a scripted move fades in from: for a pump fake, its jump shot as shown at the fake's tick
// (or the script entry's pose while that shot blends); otherwise the entry's pose where the entry
// counts; else `from` as the caller has it.
ClipRef entry_from(const World& w, const Player& p, const EntryUse& use, const body::held::HeldScript& held,
                   ClipRef from) {
  const bool entry_pose = p.channel_start && p.channel_start->from;
  if (held.fake && use.shot) {
    const auto shot_steps = w.steps->program(body::steps::Table::JumpShot, *use.shot);
    const auto lead = w.replays.run(w.steps, shot_steps, static_cast<std::int32_t>(*held.fake),
                                    replay_start(p, use, kNoLimit, std::nullopt));
    const body::trick::Shown shown = lead.shown();
    if (shown.record && !shown.blend) return ClipAt{*shown.record, shown.frame};
    if (shown.record && entry_pose) return p.channel_start->from;
  } else if (use.counts && entry_pose) {
    return p.channel_start->from;
  }
  return from;
}

}  // namespace

std::optional<Channel> World::channel(std::size_t i) const {
  check_player(i);
  if (!poses) return std::nullopt;
  const Player& p = players[i];
  const auto base = [&] {
    const auto [frame, clip] = gait_frame(i);
    return ClipAt{clip, frame};
  };

  // 1. The action's own clip.
  if (const auto* jump = p.action.get_if<body::player::Jumping>(); jump != nullptr && jump->block) {
    const body::block::Jump& j = *jump->block;
    const body::block::BlockScript& row = body::block::script(j.script);
    const std::size_t variant = j.branch ? 1 : 0;
    Channel c;
    c.clip = row.clips[variant];
    c.frame = j.frame();
    const std::uint16_t length = row.start[variant];
    if (j.tick < length) {
      c.fading = 1;
      c.weight = static_cast<float>(j.tick + 1) / static_cast<float>(length);
      c.from = j.from;
      c.fade = Fade{static_cast<std::uint16_t>(j.tick + 1), length};
    }
    return c;
  }
  if (const auto* t = p.action.get_if<body::player::Trick>()) return of_run(t->play.run, t->play.from);
  if (const auto* s = p.action.get_if<body::player::Scoop>()) return of_run(s->play.run, s->play.from);
  if (const auto* s = p.action.get_if<body::player::Stumbling>(); s != nullptr && s->reaction) {
    return of_run(s->reaction->run, s->reaction->from);
  }
  if (p.action.get_if<body::player::ReboundJump>() != nullptr) {
    const auto clock = rebound_clock(players, i);
    if (!clock) return std::nullopt;
    const auto& jump = *p.action.get_if<body::player::ReboundJump>();
    Channel c;
    c.clip = clock->clip;
    c.frame = clock->frame;
    if (clock->blending) {
      c.fading = 1;
      c.weight = clock->weight;
      c.from = clock->from;
      c.fade = Fade{static_cast<std::uint16_t>(jump.tick + 1), 4};
    }
    return c;
  }

  // 2. A started catch.
  if (catching && catching->player == i && !catch_waiting(*catching))
    return of_run(catching->run, catching->from);

  // 3. A scripted move, replayed to this tick.
  if (steps) {
    if (const auto held = body::held::scripted(*steps, p.action)) {
      const EntryUse use = entry_use(p, *held, false);
      const auto start = replay_start(p, use, p.script_limit, held->hang);
      const auto run = replays.run(steps, held->steps, held->tick, start);
      if (!run.done) {
        return of_run(run, entry_from(*this, p, use, *held, base()));
      }
      // Handed back to locomotion: the base clip.
      return base_clip(p, base());
    }

    // 4. A catch hold.
    if (catch_ && catch_->player == i && tick < catch_->hold_until && catch_->row < 39) {
      const auto program = steps->program(body::steps::Table::Catch, catch_->row);
      const std::int64_t elapsed =
          static_cast<std::int64_t>(tick) - static_cast<std::int64_t>(catch_->start) + 1;
      const auto frames = static_cast<std::int32_t>(std::clamp<std::int64_t>(elapsed, 0, kMaxReplay));
      // The entry counts only when it was begun for this row's catching move; otherwise the hold
      // plays unmirrored with the first hand, from the base clip.
      const auto& e = p.channel_start;
      EntryUse use;
      use.counts = e.has_value() && e->script == body::timing::catch_row_at(catch_->row).script;
      use.hand = use.counts && e->hand != 0;
      use.mirror = use.counts && e->mirror != 0;
      const auto run = replays.run(steps, program, frames, replay_start(p, use, kNoLimit, std::nullopt),
                                   std::int32_t{catch_->flight});
      if (!run.done) return of_run(run, use.counts && e->from ? e->from : ClipRef{base()});
    }
  }

  // 5. The base clip, with the locomotion's cross-fade.
  return base_clip(p, base());
}

void World::begin_script(std::size_t i, std::uint32_t script) {
  check_player(i);
  release_box_out(i);
  const auto c = channel(i);
  ClipRef from;
  if (c && c->fading != 0) {
    from = c->from;
  } else if (c && c->clip) {
    from = ClipAt{*c->clip, c->frame};
  }
  Player& p = players[i];
  p.channel_start =
      body::player::ChannelStart{from, script, static_cast<std::uint8_t>(p.gait.side == 2 ? 1 : 0),
                                 static_cast<std::uint8_t>(mirror_side(p) ? 1 : 0)};
}

std::optional<body::channel::MoveSteps> World::move_steps(std::size_t i, std::uint16_t limit) const {
  check_player(i);
  if (!steps) return std::nullopt;
  const Player& p = players[i];
  const auto held = body::held::scripted(*steps, p.action);
  if (!held) return std::nullopt;
  const EntryUse use = entry_use(p, *held, true);

  const std::int32_t elapsed = std::max(held->tick, 0);
  std::uint16_t used = limit;
  if ((limit & 0x8000) != 0) {
    const std::int32_t before = elapsed > 0 ? std::min(elapsed - 1, 32767) : -1;
    const std::int32_t landing = body::timing::airtime(p.flight.velocity[1], p.height);
    used = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::min(before + landing, 32767)));
  }

  body::channel::MoveSteps m;
  const auto start = replay_start(p, use, used, held->hang);
  const auto [run, last] = replays.replay(steps, held->steps, elapsed, start);
  m.run = run;
  if (run.tick + 1 == elapsed) m.step = last;
  const Channel now = of_run(run, {});
  m.fading = now.fading;
  m.weight = now.weight;
  m.clip = now.clip;
  m.frame = now.frame;
  if (elapsed >= 2) {
    const Channel before = of_run(replays.run(steps, held->steps, elapsed - 1, start), {});
    m.previous = body::channel::PreviousShown{before.fading, before.weight, before.clip, before.frame};
  }

  const auto [frame, clip] = gait_frame(i);
  m.from = entry_from(*this, p, use, *held, ClipAt{clip, frame});
  m.script = held->script;
  m.frames = static_cast<std::uint32_t>(elapsed);
  m.limit = used;
  m.done = run.done ? 1 : 0;
  return m;
}

std::optional<body::trick::Run> World::script_run(std::size_t i) const {
  check_player(i);
  if (!steps) return std::nullopt;
  const Player& p = players[i];
  const auto held = body::held::scripted(*steps, p.action);
  if (!held) return std::nullopt;
  const EntryUse use = entry_use(p, *held, false);
  return replays.run(steps, held->steps, held->tick, replay_start(p, use, p.script_limit, held->hang));
}

std::uint16_t World::channel_row(std::size_t i) const {
  check_player(i);
  const Player& p = players[i];
  if (p.stand) {
    const auto& run = p.stand->run;
    if (run.span && run.span->blend && run.span->to_record) return *run.span->to_record;
    if (run.record) return *run.record;
  }
  if (p.gait.holding != 0) return p.gait.clips[p.gait.side == 2 ? 1 : 0];
  return p.gait.clip;
}

std::uint32_t World::shown_state(std::size_t i) const {
  check_player(i);
  if (!poses) return 0;
  std::optional<std::uint16_t> clip;
  float frame = 0.0f;
  if (catching && catching->player == i && !catch_waiting(*catching)) {
    if (catching->lower) {
      clip = catching->lower->clip;
      frame = catching->lower->frame;
    } else {
      const body::trick::Shown shown = catching->run.shown();
      clip = shown.record;
      frame = shown.frame;
    }
    if (!clip) return 0;
  } else {
    const auto c = channel(i);
    if (c && c->clip && !c->gait) {
      clip = c->clip;
      frame = c->frame;
    } else {
      const auto [f, k] = gait_frame(i);
      clip = k;
      frame = f;
    }
  }
  return poses->state(*clip, kovo_base::sat_cast<std::int32_t>(frame));
}

}  // namespace kovo_sim

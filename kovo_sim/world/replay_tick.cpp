// The instant replays' tick against the world: the director reading the tick's events, the
// brevanto replay task, the staged re-run and the world put back at a replay's end.
#include <algorithm>
#include <variant>

#include "base/console_float.hpp"
#include "base/num.hpp"
#include "kovo_sim/snapshot/replay.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim::replay {

namespace {

constexpr std::uint32_t kFullMeter = rules::kovo::kMeterCapacity;

bool meter_full(const World& w) { return w.teams[0].meter >= kFullMeter || w.teams[1].meter >= kFullMeter; }

bool in_shot(const World& w) { return std::holds_alternative<ball::Shot>(w.ball.state); }

// min(n, t - start + 90), 0 when that is negative; a start of -1 is before every tick.
std::uint32_t reach(std::uint64_t t, std::int64_t start, std::size_t n) {
  std::uint64_t d = 0;
  // Adding 1 before the negation keeps the lowest int64 from overflowing. A start of -1 gives t +
  // 91, then the cap at n.
  if (start < 0) {
    d = t + 90 + static_cast<std::uint64_t>(-(start + 1)) + 1;
  } else {
    const auto s = static_cast<std::uint64_t>(start);
    // The subtraction below is unsigned and would wrap for a start past t + 90. With t 1000 and
    // start 940 the reach is 150, if the ring holds that many.
    if (s > t + 90) return 0;
    d = t + 90 - s;
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(d, n));
}

// The world's staged special move stands at its plan's freeze frame and waits there.
bool at_freeze(const World& w) {
  if (!w.staged.sequence || !w.staged_config) return false;
  const brevanto::Sequence& s = *w.staged.sequence;
  const brevanto::SequencePlan* plan = w.staged_config->plan(s.script);
  return plan != nullptr && s.freeze != 0 && !s.resume && plan->hold && plan->hold->frame == s.frame;
}

// These poses are what update writes back into the world when a replay ends, so a field added here
// needs its counterpart there.
Objects capture(const World& w) {
  Objects o;
  o.players.reserve(w.players.size());
  for (const body::player::Player& p : w.players) {
    o.players.push_back({p.position[0], p.position[1], p.facing, p.height});
  }
  o.ball = w.ball.position;
  return o;
}

}  // namespace

// --- The director ------------------------------------------------------------------------------

void Director::observe(const World& w, const std::vector<Event>& events, Manager& m, bool quiet,
                       bool task_active, bool suppress) {
  const std::uint64_t t = w.tick;
  for (std::size_t i = 0; i < w.players.size(); ++i) {
    // Heights come from the last observed tick. A player without an entry counts as on the floor,
    // so one first seen in the air is taken as leaving it now.
    const float before = i < heights.size() ? heights[i] : 0.0f;
    if (before == 0.0f && w.players[i].height > 0.0f) {
      takeoff_tick = t;
      focus = i;
    }
  }
  // Only the first tick of a shot passes, since was_shot is refreshed at the end of each call.
  if (in_shot(w) && w.ball.shot && !was_shot) {
    shot_tick = t;
    focus = w.ball.shot->shooter;
  }
  for (std::size_t k = 0; k < events.size(); ++k) {
    const Event& e = events[k];
    if (e.get_if<event::Brevanto>() != nullptr) {
      brevanto = t;
    } else if (const auto* slam = e.get_if<event::Slam>()) {
      // Both ticks are set alike on purpose: scored tells a slam from another shot by their being
      // equal, and a later shot breaks the equality.
      slam_tick = t;
      shot_tick = t;
      focus = slam->player;
    } else if (const auto* pass = e.get_if<event::Pass>()) {
      pass_tick = t;
      const bool leap = pass->from == pass->to || (pass->to < w.players.size() && w.leaps(pass->to));
      if (leap) {
        leap_tick = t;
        focus = pass->to;
      }
    } else if (e.get_if<event::Inbound>() != nullptr) {
      if (m.mode == 2) {
        m.offer.reset();
        m.pending = Command::Stop;
        m.armed = false;
      }
    } else if (e.get_if<event::Score>() != nullptr) {
      scored(w, events, k, m, quiet, task_active, suppress);
    }
  }
  heights.clear();
  for (const body::player::Player& p : w.players) heights.push_back(p.height);
  was_shot = in_shot(w);
}

void Director::scored(const World& w, const std::vector<Event>& events, std::size_t at, Manager& m,
                      bool quiet, bool task_active, bool suppress) {
  const auto& score = *events[at].get_if<event::Score>();
  const std::uint64_t t = w.tick;
  const std::size_t n = m.ring.size();

  // The draw belonging to this basket lies after its Score event and before the next one. Without
  // it no automatic replay starts, though the restart 2 and mode 2 branches do not need it.
  std::optional<std::uint32_t> draw;
  for (std::size_t k = at + 1; k < events.size(); ++k) {
    if (events[k].get_if<event::Score>() != nullptr) break;
    if (const auto* roll = events[k].get_if<event::ReplayRoll>()) {
      draw = roll->draw % 100;
      break;
    }
  }
  // Set even for a basket worth nothing, because update checks the presses of rivals against it.
  team = static_cast<std::uint8_t>(score.team);
  if (score.points == 0) return;

  const bool same = shot_tick == slam_tick;
  const rules::kovo::Basket& basket = score.basket;
  const bool brevanto_basket =
      basket.kind == rules::kovo::Basket::kBrevanto || basket.kind == rules::kovo::Basket::kLongBrevanto;
  std::uint8_t mark = 1;
  bool eager = false;
  bool oop = false;
  if (basket.kind == rules::kovo::Basket::kAlleyOop && !basket.flag_set()) {
    mark = 2;
    eager = true;
    oop = same;
  } else if (basket.kind == rules::kovo::Basket::kDunk || basket.kind == rules::kovo::Basket::kAlleyOop) {
    eager = true;
  } else {
    eager = w.rules.game_flags[0] == 0;  // not dunks only
  }
  kind = same ? mark : 0;
  focus = score.player;

  if (w.restart == 2) {
    if (task_active || suppress || quiet || brevanto_basket) {
      kind.reset();
      return;
    }
    m.reason = 2;
    m.speed = kScoreSpeed;
    m.target = kScoreSpeed;
    // A shot_tick above INT64_MAX would turn negative in the cast and read as before every tick;
    // clamped, it lies in the future and reach gives 0.
    const std::uint32_t back =
        reach(t, static_cast<std::int64_t>(std::min<std::uint64_t>(shot_tick, INT64_MAX)), n);
    // The second number is the first plus the reach, less one: a reach of 200 gives 144 and 343.
    // The Delay at the end of this method is built the same way from 54.
    m.delay = Delay{144, back + 143};
    m.shown.reset();
    return;
  }

  // The combo the scoring team completed this tick: its `Combo` event, the chain's oldest play.
  std::optional<std::uint32_t> combo_points;
  for (const Event& e : events) {
    const auto* c = e.get_if<event::Combo>();
    if (c != nullptr && c->team == score.team) {
      combo_points = c->points;
      break;
    }
  }
  std::uint32_t reason = 0;
  std::uint32_t threshold = 0;
  std::int64_t start = 0;
  if (combo_points) {
    reason = 1;
    // Twice the combo's points as a percentage, at most 35: 12 points give 24, 20 points give 35.
    // The doubling is done in 64 bits so it cannot wrap.
    threshold = std::min<std::uint64_t>(2 * std::uint64_t{*combo_points}, 35);
    // If the world's combo no longer belongs to the scoring team, -1 makes the replay reach back
    // as far as the ring allows.
    start = w.combo.side == score.team && w.combo.pattern >= 0 ? w.combo.first_tick : -1;
  } else if (oop) {
    reason = 3;
    threshold = 30;
    start = static_cast<std::int64_t>(std::min<std::uint64_t>(pass_tick, INT64_MAX));
  } else {
    reason = 2;
    // A threshold of 0 can never exceed a draw, so such a basket is replayed unasked only in mode
    // 0.
    threshold = same ? 10 : 0;
    start = same ? static_cast<std::int64_t>(std::min<std::uint64_t>(shot_tick, INT64_MAX)) : 0;
  }
  if (w.rules.goal == 1)
    threshold = combo_points ? std::min<std::uint64_t>(2 * std::uint64_t{*combo_points}, 35) : 0;

  // In mode 2 the replay is only offered: it is held and armed with guard 0, so a press in update
  // can start it at once. The draw plays no part.
  if (m.mode == 2 && !meter_full(w) && !brevanto_basket) {
    if (quiet || suppress) return;
    m.length = reach(t, start, n);
    m.post = 54;
    m.guard = 0;
    m.offer = score.team;
    m.pending = Command::Hold;
    m.armed = true;
    return;
  }

  // Mode 0 takes any basket that has a draw. The other modes need an eager basket and a draw below
  // the threshold: with threshold 10, a draw of 7 plays and 10 does not.
  const bool wanted = draw && (m.mode == 0 || (eager && *draw < threshold));
  if (!wanted) return;
  // The order test comes first because the tick difference is unsigned. The 540 ticks are nine
  // seconds.
  const bool recent_brevanto = brevanto && t >= *brevanto && t - *brevanto < 540;
  if (task_active || suppress || quiet || brevanto_basket || meter_full(w) || recent_brevanto) {
    kind.reset();
    return;
  }
  m.length = reach(t, start, n);
  m.post = 54;
  // Requests are accepted only at guard 0, so this holds them back at first.
  m.guard = 54;
  m.armed = true;
  m.reason = reason;
  m.speed = kScoreSpeed;
  m.target = kScoreSpeed;
  m.delay = Delay{54, m.length + 53};
  m.shown.reset();
}

// --- The brevanto replay task ----------------------------------------------------------------

void BrevantoTask::update(const World& w, const std::vector<Event>& events, bool stepped, Manager& m,
                          bool quiet) {
  // done lasts for a single update, the one in which the second showing is found to have ended.
  done = false;
  if (!events.empty()) {
    const bool staging = w.staged.sequence.has_value() || w.staged.start.has_value();
    for (const Event& e : events) {
      const auto* b = e.get_if<event::Brevanto>();
      // A running task ignores further events, and a level 2 event is left out while a staged move
      // is running or about to start.
      if (b == nullptr || phase != Phase::Idle || (staging && b->level == 2)) continue;
      bool dunking = false;
      if (const auto* held = std::get_if<ball::Held>(&w.ball.state);
          held != nullptr && held->holder < w.players.size())
        dunking = w.players[held->holder].action.get_if<body::player::Dunking>() != nullptr;
      phase = Phase::Waiting;
      wait = dunking ? 40 : 60;
      // The countdown begins with the next stepped update. From 60, that takes 59 decrements and
      // arms the replay on the 60th.
      return;
    }
  }
  switch (phase) {
    case Phase::Idle:
      return;
    case Phase::Waiting:
      if (!stepped) return;
      if (wait > 1) {
        --wait;
        return;
      }
      m.reason = 5;
      if (!quiet) {
        m.speed = kRequestSpeed;
        m.target = kRequestSpeed;
      }
      m.arm(90);
      phase = Phase::First;
      wait = 0;  // held only while Waiting, as the byte form keeps it
      return;
    case Phase::First:
      // The first showing must leave Playing before the second is armed, or it would be cut short.
      if (m.state == State::Playing) return;
      m.reason = 5;
      if (!quiet) {
        m.speed = kSlowSpeed;
        m.target = kSlowSpeed;
      }
      m.arm(90);
      phase = Phase::Second;
      return;
    case Phase::Second:
      if (m.state == State::Playing) return;
      phase = Phase::Idle;
      done = true;
      return;
  }
}

// --- One tick ------------------------------------------------------------------------------------

void update(Manager& m, Director& d, BrevantoTask& task, std::optional<StagedReplay>& staged, World& w,
            std::vector<Event>& events, bool stepped, std::span<const Press> presses, std::uint8_t mode,
            bool suppress) {
  const bool staged_running = w.staged.sequence.has_value();
  bool quiet = staged_running;
  if (staged) {
    quiet = true;
  } else if (m.state == State::Playing && !m.ring.empty()) {
    // The position is clamped to the ring, so a negative one reads slot 0 and one past the end
    // reads the last slot. The emptiness test above keeps size() - 1 from wrapping.
    quiet = m.ring[std::min(m.ring.size() - 1, static_cast<std::size_t>(std::max<std::int64_t>(
                                                   0, kovo_base::sat_cast<std::int64_t>(m.position))))]
                .staged;
  }
  const bool task_active = task.phase != BrevantoTask::Phase::Idle || w.brevanto_task.has_value();
  // Taken before task.update runs below, so the formation snap sees the task as it stood when the
  // tick began.
  const bool task_was_idle = task.phase == BrevantoTask::Phase::Idle;

  const std::uint8_t previous_mode = std::exchange(m.mode, mode);
  if (previous_mode == 2 && mode != 2) {
    m.offer.reset();
    m.pending = Command::Stop;
    m.armed = false;
  }

  for (const Press& p : presses) {
    // A press marked rival counts only when it comes from the side of the latest Score event.
    const bool side_ok = !p.rival || p.side == d.team;
    if (!task_active && (p.pressed & kRequestBit) != 0 && m.armed && m.guard == 0 && side_ok) {
      m.reason = 2;
      if (!quiet) {
        m.speed = kRequestSpeed;
        m.target = kRequestSpeed;
      }
      m.arm(m.length);
      m.guard = 60;
      m.offer.reset();
    }
    if ((p.pressed & kSkipBit) != 0 && m.state == State::Playing && !quiet && m.armed && side_ok) {
      m.offer.reset();
      m.pending = Command::Stop;
      m.armed = false;
    }
  }

  // Presses are handled first, so they act on what earlier ticks armed and not on this tick's
  // basket.
  if (stepped) d.observe(w, events, m, quiet, task_active, suppress);

  if (staged && staged->phase == StagedReplay::Phase::Running) {
    if (m.state == State::Playing) {
      staged->previous_clock = staged->clock;
      // The clock moves by speed percent of a frame each tick: at 50 it takes two ticks to reach
      // the next whole frame.
      staged->clock = kovo_base::console_add(staged->clock, static_cast<float>(staged->speed) / 100.0f,
                                             kovo_base::ConsoleOverflow::infinity);
      staged->frame = kovo_base::sat_cast<std::uint32_t>(staged->clock);
    }
  } else if (staged) {
    // A finished re-run is dropped one update after its end; until then its presence keeps quiet
    // set.
    staged.reset();
  } else if (m.state != State::Playing) {
    for (const Event& e : events) {
      const auto* r = e.get_if<event::StagedRerun>();
      if (r == nullptr || r->frames > kRingSlots) continue;
      StagedReplay s;
      s.script = r->script;
      s.clock = static_cast<float>(r->from);
      s.previous_clock = s.clock;
      s.frame = r->from;
      s.camera = std::min<std::uint8_t>(r->camera, 9);
      // A speed outside 25 to 150 falls back to 100 instead of the nearest bound, so 20 and 160
      // both play at 100.
      s.speed = r->speed >= 25 && r->speed <= 150 ? r->speed : 100;
      s.mirrored = r->mirrored;
      staged = s;
      m.reason = 7;
      m.speed = static_cast<float>(s.speed) / 100.0f;
      m.target = m.speed;
      m.arm(r->frames);
      break;
    }
  }

  // While the staged move waits, nothing is recorded or played and the task's countdown stands
  // still. The one-tick flags are cleared so that those of the last update are not read again.
  if (at_freeze(w)) {
    m.recorded = false;
    m.started = false;
    m.ended = false;
    m.slowed = false;
    task.done = false;
    return;
  }

  // These comparisons rely on observe having run earlier in this tick, as it writes the ticks
  // being compared.
  Slot tags;
  tags.focus = d.focus;
  tags.shot = d.shot_tick == w.tick;
  tags.leap = d.leap_tick == w.tick;
  tags.takeoff = d.takeoff_tick == w.tick;
  tags.tick = w.tick;
  tags.staged = staged_running;
  m.update(
      tags, [&w] { return capture(w); }, d, quiet, task_active);

  if (m.ended) {
    if (m.objects) {
      // The smaller count guards both lists if the number of players differs. Speeds and actions
      // are not restored, only the poses and the ball's position.
      const std::size_t count = std::min(m.objects->players.size(), w.players.size());
      for (std::size_t i = 0; i < count; ++i) {
        const ObjectPose& o = m.objects->players[i];
        w.players[i].position = {o.x, o.z};
        w.players[i].facing = o.facing;
        w.players[i].height = o.height;
      }
      w.ball.position = m.objects->ball;
    }
    d.kind.reset();
    if (w.restart == 1 && task_was_idle && m.reason != 6 && m.reason != 7) {
      // Cleared first so that the caller's list ends up with just the events of the snap. The
      // director has already read the old ones.
      w.events.clear();
      w.snap_formation(w.restart_team);
      events = w.events;
    }
    if (m.reason == 7 && staged && staged->phase == StagedReplay::Phase::Running)
      staged->phase = StagedReplay::Phase::Finished;
  }

  // Runs last so that it reads the playback state this tick's m.update left behind.
  task.update(w, events, stepped, m, quiet);
}

}  // namespace kovo_sim::replay

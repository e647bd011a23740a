/*
 * Turns a player's simulated action into the clip, frame, mirroring and fade to draw, and writes
 * that onto his animator. On one route `scripted` makes a program key from the action and `shown`
 * evaluates the keyed program at its frame; on the other, `block_shown`, `swipe_shown`,
 * `script_or_stand_shown` and `sim_shown` read a clip record from simulation state. Both routes
 * find the loaded clip through `resolve` and yield a Shown for `apply`. No state is kept here
 * between calls: `apply` tells a new start from a continuation by comparing with what the animator
 * already holds.
 */
#include "kovo_game/match/court/shown_clips.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/num.hpp"
#include "kovo_game/data/channel_programs.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_sim/body/held.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::channel {

namespace {

namespace player = kovo_sim::body::player;
namespace timing = kovo_sim::body::timing;
using Pose = kovo_sim::body::ClipRef;

// A pass or catch row of 255 means there is none; `scripted` then goes on to its later sources
// instead of stopping.
constexpr std::uint32_t kNoPassRow = 255;

// Leaves the flight empty; only `catching` fills it in afterwards. Together with the script, the
// kind picks the program in `shown`.
ProgramKey key(std::uint32_t script, std::int32_t frame, std::uint8_t kind,
               std::optional<std::uint32_t> landing = std::nullopt) {
  return ProgramKey{std::nullopt, landing, script, frame, kind};
}

// Ticks count from 1 and frames from 0, so tick 1 is frame 0. Widening before the subtraction
// makes tick 0 give -1 instead of wrapping to a huge frame.
std::int32_t tick_frame(std::uint16_t tick) { return std::int32_t{tick} - 1; }

// The frame a body in the air lands at: its airtime from now plus the frame it is at, taken in 64
// bits and never below 0 (the console's unsigned sum wrapped there on a first tick).
std::uint32_t landing_frame(float vy, float height, std::uint16_t tick) {
  // An airtime of 30 at tick 5 lands at frame 34; no airtime at tick 0 would give -1 and is raised
  // to 0.
  const std::int64_t frame = std::int64_t{timing::airtime(vy, height)} + std::int64_t{tick} - 1;
  return static_cast<std::uint32_t>(std::max<std::int64_t>(frame, 0));
}

// The catch path: the program of the catch this player is making, when he is making one.
std::optional<ProgramKey> catching(const kovo_sim::World& w, std::size_t i) {
  std::uint8_t row = 0;
  std::uint64_t start = 0;
  std::uint32_t flight = 0;
  const auto* held = std::get_if<kovo_sim::ball::Held>(&w.ball.state);
  // The catch record counts only while this same player holds the ball and the hold lasts; at
  // `hold_until` itself it is already over.
  if (held != nullptr && held->holder == i && w.catch_ && w.catch_->player == i &&
      w.tick < w.catch_->hold_until) {
    row = w.catch_->row;
    start = w.catch_->start;
    flight = w.catch_->flight;
  } else if (std::holds_alternative<kovo_sim::ball::Pass>(w.ball.state) && w.ball.pass &&
             w.ball.pass->receiver == i && w.ball.pass->catch_row != kNoPassRow) {
    // While the pass is still in the air the receiver's program already runs, counted from the
    // release tick.
    row = w.ball.pass->catch_row;
    start = w.ball.pass->release_tick;
    // Seconds become frames at 60 a second: a flight of 0.5 s is 30. The saturating cast keeps a
    // value out of range from being converted directly, which would be undefined.
    flight = kovo_base::sat_cast<std::uint32_t>(std::round(w.ball.flight_time[1] * 60.0f));
  } else {
    return std::nullopt;
  }
  // Checked for both sources at once, before the row indexes the catch table below.
  if (row >= timing::kCatchRowCount) return std::nullopt;
  constexpr std::uint64_t kLast = std::numeric_limits<std::int32_t>::max();
  // The first tick after the start is frame 0: with start 100, tick 101 gives 0 and tick 110 gives
  // 9. A tick at or before the start also gives 0, so the unsigned subtraction never wraps.
  const std::uint64_t elapsed = w.tick > start ? w.tick - start - 1 : 0;
  ProgramKey k =
      key(timing::catch_rows()[row].script, static_cast<std::int32_t>(std::min(elapsed, kLast)), 0);
  k.flight = flight;
  return k;
}

// Whether the simulation's channel shows player i from a move script: a scripted move replayed to
// this tick, or a catch hold. The channel tries its own sources first (a block jump, a trick,
// scoop or reaction, a rebound jump, a started catch); those are not scripted.
bool script_driven(const kovo_sim::World& w, std::size_t i) {
  const player::Player& p = w.players[i];
  const player::Action& a = p.action;
  if (const auto* j = a.get_if<player::Jumping>(); j != nullptr && j->block) return false;
  if (a.get_if<player::Trick>() != nullptr || a.get_if<player::Scoop>() != nullptr ||
      a.get_if<player::ReboundJump>() != nullptr)
    return false;
  // A stumble without a reaction is not ruled out here and goes on to the checks below.
  if (const auto* s = a.get_if<player::Stumbling>(); s != nullptr && s->reaction) return false;
  // A started catch rules the script out only while its first flag is clear; once that is set, the
  // steps and the hold below decide.
  if (w.catching && w.catching->player == i && !w.catching->flags[0]) return false;
  if (w.steps && kovo_sim::body::held::scripted(*w.steps, a)) return true;
  return w.catch_ && w.catch_->player == i && w.tick < w.catch_->hold_until &&
         w.catch_->row < timing::kCatchRowCount;
}

// An empty `from`, or one whose clip does not resolve, still yields a blend with its progress;
// `apply` then keeps the starting pose that the animator's own restart set up.
std::optional<ShownBlend> blend_from(const setup::GameClips& clips, const Pose& from, float progress) {
  ShownBlend b;
  b.progress = progress;
  if (from) {
    b.from = resolve(clips, from->clip);
    b.from_frame = from->frame;
  }
  return b;
}

}  // namespace

// None for an index past the table, a record without a name or a name with no loaded clip, so
// callers need only one check. The record's `linked` flag becomes the entry's mirroring.
std::optional<ClipEntry> resolve(const setup::GameClips& clips, std::uint32_t index) {
  if (index > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  const auto& list = clips.bank.animations;
  if (index >= list.size() || !list[index].name) return std::nullopt;
  ClipRef found = clips.find(*list[index].name);
  if (!found) return std::nullopt;
  return ClipEntry{std::move(found), list[index].linked};
}

std::optional<std::uint32_t> ClipClock::frames(std::uint32_t clip) const {
  const auto entry = resolve(*clips_, clip);
  if (!entry) return std::nullopt;
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(entry->clip->frame_count(), std::numeric_limits<std::uint32_t>::max()));
}

// The action is tried first and a catch last. A script or row outside its table ends the search
// with none rather than falling through to the catch.
std::optional<ProgramKey> scripted(const kovo_sim::World& w, std::size_t i) {
  if (i >= w.players.size()) return std::nullopt;
  const player::Player& p = w.players[i];
  const player::Action& a = p.action;
  if (const auto* s = a.get_if<player::Shooting>()) {
    if (s->script >= timing::kShotRowCount) return std::nullopt;
    // Stalled ticks hold the shot's frame back, and a fade also subtracts its check: tick 20 with
    // stall 3 is frame 16, and with a fade whose check is 4 it is frame 12.
    std::int32_t frame = tick_frame(s->tick) - std::int32_t{s->stall};
    if (s->fade) frame -= std::int32_t{s->check};
    return key(timing::shot_row(s->script).script, frame, 0);
  }
  if (const auto* d = a.get_if<player::Dunking>()) {
    const auto* row = timing::move_row(d->row);
    if (row == nullptr) return std::nullopt;
    return key(row->script, tick_frame(d->tick), d->hang == true ? 2 : 0);
  }
  if (const auto* l = a.get_if<player::Layup>()) {
    const auto* row = timing::move_row(l->row);
    if (row == nullptr) return std::nullopt;
    return key(row->script, tick_frame(l->tick), 0);
  }
  if (const auto* f = a.get_if<player::PumpFake>()) {
    if (f->script >= timing::kShotRowCount) return std::nullopt;
    return key(timing::shot_row(f->script).script, tick_frame(f->tick), 1);
  }
  if (const auto* s = a.get_if<player::Passing>(); s != nullptr && s->row != kNoPassRow) {
    if (s->row >= timing::kPassRowCount) return std::nullopt;
    return key(timing::pass_rows()[s->row].script, tick_frame(s->tick), 0);
  }
  if (const auto* d = a.get_if<player::Dive>()) {
    if (d->script >= kovo_sim::body::held::kDiveScripts.size()) return std::nullopt;
    return key(kovo_sim::body::held::kDiveScripts[d->script], tick_frame(d->tick), 0);
  }
  if (const auto* t = a.get_if<player::TipJump>()) {
    if (t->script >= kTipJumpScripts.size()) return std::nullopt;
    std::optional<std::uint32_t> landing;
    // Only a jump on its way up or flagged `up` carries a landing frame; without the flag the
    // key's landing stays empty.
    if (t->up) landing = landing_frame(t->vy, p.height, t->tick);
    return key(kTipJumpScripts[t->script], tick_frame(t->tick), 0, landing);
  }
  // Stops here so that a rebounding player is not given a catch program.
  if (a.get_if<player::ReboundJump>() != nullptr) return std::nullopt;
  return catching(w, i);
}

// `Ended` is told apart from `NoProgram`: the first means the program has run out at this frame,
// the second that there is no program, no clip in its pose or no loaded clip for it. The end is
// tested first, so a finished pose without a clip still counts as ended.
ProgramShown shown(const setup::GameClips& clips, const ProgramKey& key, bool left_hand) {
  const kovo_assets::playback::Program* program = clips.programs.find(key.kind, key.script);
  if (program == nullptr) return NoProgram{};
  const ClipClock clock(key.flight, key.landing, clips, left_hand);
  kovo_assets::playback::ChannelPose pose = kovo_assets::playback::pose_at(*program, key.frame, clock);
  if (pose.done) return Ended{};
  if (!pose.clip) return NoProgram{};
  auto entry = resolve(clips, *pose.clip);
  if (!entry) return NoProgram{};

  Shown out;
  out.events = std::move(pose.markers);
  out.clip = std::move(entry->clip);
  out.frame = pose.frame;
  out.mirrored = entry->mirrored;
  if (pose.fade_from) {
    ShownBlend b;
    b.progress = pose.weight;
    b.from_frame = pose.fade_from->frame;
    // The fade keeps its weight and frame even when its source has no clip to resolve.
    if (pose.fade_from->clip) b.from = resolve(clips, *pose.fade_from->clip);
    out.blend = std::move(b);
  }
  return out;
}

std::optional<Shown> block_shown(const setup::GameClips& clips, const kovo_sim::body::block::Jump& jump) {
  const kovo_sim::body::block::BlockScript& row = kovo_sim::body::block::script(jump.script);
  const std::size_t branch = jump.branch ? 1 : 0;
  auto entry = resolve(clips, row.clips[branch]);
  if (!entry) return std::nullopt;
  Shown out;
  out.clip = std::move(entry->clip);
  out.mirrored = entry->mirrored;
  out.frame = jump.frame();
  const std::uint16_t length = row.start[branch];
  // With a length of 5, ticks 0 to 4 give progress 0.2 to 1.0, and from tick 5 there is no blend.
  // A length of 0 never enters, so nothing is divided by zero.
  if (jump.tick < length) {
    out.blend = blend_from(clips, jump.from, static_cast<float>(jump.tick + 1) / static_cast<float>(length));
  }
  return out;
}

std::optional<Shown> swipe_shown(const setup::GameClips& clips, const kovo_sim::body::swipe::Swipe& swipe) {
  (void)kovo_sim::body::swipe::row(swipe.script);  // a kind past the table is a bug
  auto entry = resolve(clips, swipe.record);
  if (!entry) return std::nullopt;
  Shown out;
  out.clip = std::move(entry->clip);
  out.mirrored = entry->mirrored;
  // Ticks 0 to 4 hold the first frame while progress climbs from 0.2 to 1.0; the clip starts to
  // move at tick 5.
  if (swipe.tick <= 4) {
    out.frame = 0.0f;  // the wind-up
    out.blend = blend_from(clips, swipe.from, static_cast<float>(swipe.tick + 1) / 5.0f);
  } else {
    out.frame = swipe.clip_frame();
  }
  return out;
}

// The stand is read only when there is no action at all; an action without a run of its own gives
// none. `run` and `from` point into the arguments and are set as a pair, so a non-null `run` means
// `from` can be dereferenced too.
std::optional<Shown> script_or_stand_shown(const setup::GameClips& clips, const player::Action& action,
                                           const std::optional<player::Stand>& stand) {
  const kovo_sim::body::trick::Run* run = nullptr;
  const Pose* from = nullptr;
  if (action.is_none()) {
    if (stand) run = &stand->run, from = &stand->from;
  } else if (const auto* s = action.get_if<player::Stealing>()) {
    if (s->stance) run = &s->stance->run, from = &s->stance->from;
  } else if (const auto* t = action.get_if<player::Trick>()) {
    run = &t->play.run, from = &t->play.from;
  } else if (const auto* s = action.get_if<player::Scoop>()) {
    run = &s->play.run, from = &s->play.from;
  } else if (const auto* s = action.get_if<player::Stumbling>()) {
    if (s->reaction) run = &s->reaction->run, from = &s->reaction->from;
  }
  if (run == nullptr) return std::nullopt;

  const kovo_sim::body::trick::Shown now = run->shown();
  if (!now.record) return std::nullopt;
  auto entry = resolve(clips, *now.record);
  if (!entry) return std::nullopt;
  Shown out;
  out.clip = std::move(entry->clip);
  out.mirrored = entry->mirrored;
  out.frame = now.frame;
  if (now.blend) out.blend = blend_from(clips, *from, now.weight);
  return out;
}

// Gives way with none when the channel shows a gait or has no clip, or when `script_driven` says a
// move script drives the player.
std::optional<Shown> sim_shown(const setup::GameClips& clips, const kovo_sim::World& world, std::size_t i) {
  if (i >= world.players.size()) return std::nullopt;
  const auto channel = world.channel(i);
  if (!channel || channel->gait || !channel->clip || script_driven(world, i)) return std::nullopt;
  auto entry = resolve(clips, *channel->clip);
  if (!entry) return std::nullopt;
  Shown out;
  out.clip = std::move(entry->clip);
  out.mirrored = entry->mirrored;
  out.frame = channel->frame;
  // Any other `fading` value shows the clip without a blend.
  if (channel->fading == 1) out.blend = blend_from(clips, channel->from, channel->weight);
  return out;
}

// Called again with the same clip and mirroring, it moves only the time and the fade progress and
// does not restart. A progress of 1 counts as no fade, so the last step of a blend drops it.
void apply(kovo_render::animation::Animator& animator, const Shown& shown, float heading) {
  const bool fading = shown.blend && shown.blend->progress < 1.0f;
  const auto restart = [&](float fade_seconds) {
    animator.play_with_mirror_and_heading_restart(shown.clip, false, true, shown.mirrored, heading,
                                                  fade_seconds, true);
  };
  // A fade the blend drives: restarted with an endless length, from the blend's own pose when it
  // has one, at the blend's progress.
  const auto fade_in = [&] {
    restart(kDrivenFade);
    // Replaces the fade's source with the blend's pose, which need not be what the animator was
    // last showing.
    if (shown.blend->from && animator.fade) {
      kovo_render::animation::Fade& f = *animator.fade;
      f.clip = shown.blend->from->clip;
      f.mirror = shown.blend->from->mirrored;
      f.time = shown.blend->from_frame;
      f.looping = false;
      f.in_place = true;
    }
    animator.set_fade_progress(shown.blend->progress);
  };

  if (animator.clip != shown.clip) {
    if (fading) {
      fade_in();
    } else {
      // The shortest fade is started and cleared at once, so the new clip cuts in without
      // blending.
      restart(kovo_render::animation::kMinFadeSeconds);
      animator.clear_fade();
    }
  } else if (!fading) {
    // The same clip with the other mirroring has to be restarted even though no fade is due.
    if (animator.mirror != shown.mirrored) restart(kovo_render::animation::kMinFadeSeconds);
    animator.clear_fade();
  } else if (animator.mirror != shown.mirrored || !animator.fade) {
    fade_in();
  } else {
    // A fade already running keeps the source it was started with; only its progress follows the
    // simulation.
    animator.set_fade_progress(shown.blend->progress);
  }

  // The simulation alone moves the frame.
  animator.looping = false;
  animator.in_place = true;
  // Written on every call, whichever branch ran. With both speeds at zero, neither the clip nor
  // the pose it fades from advances by itself between calls.
  animator.time = shown.frame;
  animator.speed = 0.0f;
  if (animator.fade) animator.fade->speed = 0.0f;
}

}  // namespace kovo_game::channel

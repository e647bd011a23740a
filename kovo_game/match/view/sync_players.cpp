/*
 * Turns simulation state into what the figures show. sync_players gathers the entities that carry
 * a SimPlayer and an Animator, then either gives them all to the replay tape or works through them
 * singly, where the first source with an answer writes the Animator and ends that figure's turn.
 * The functions that choose names, rates and times only read the world; sync_players and the
 * helpers it calls write Transform, Visibility and Animator. Staged poses, gait cycles and the
 * tape set the clip time themselves and hold the speed at 0, while action clips run at a rate from
 * action_rate.
 */
#include "kovo_game/match/view/sync_players.hpp"

#include <array>
#include <cmath>
#include <variant>

#include "base/num.hpp"
#include "engine/app/log.hpp"
#include "engine/draw/transform.hpp"
#include "kovo_game/data/clip.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/match_load.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/court/shown_clips.hpp"
#include "kovo_game/match/view/indicators.hpp"
#include "kovo_game/match/view/replay_frames.hpp"
#include "kovo_game/match/view/staging.hpp"
#include "kovo_matchdata/disc/gait.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::view {

namespace {

namespace player = kovo_sim::body::player;
using ClipRef = std::shared_ptr<const kovo_assets::clip::Clip>;

constexpr float kPi = 3.14159265f;
constexpr float kFade = 0.1f;
constexpr float kOutroFade = 0.3f;
constexpr float kRestartWindow = 0.02f;  // seconds: an action this young starts its clip afresh

// Indexed by a player's pass style, so the order carries meaning. action_clip checks the style
// against this size before indexing.
constexpr std::array<std::string_view, 6> kPasses{"jogpass_2handchest",
                                                  "relaxpass_2handchest",
                                                  "KICKPASS01_3_R",
                                                  "PASSOUT_OFFDEFENDER_NODRIBBLE_5_R",
                                                  "PASSOUT_OFFBACKBOARD_NODRIBBLE_7_R",
                                                  "postpass_2handlob_l"};
// Indexed by the swipe's script; action_clip adds 5 and divides by 60 to get seconds, so script 2
// lasts (25 + 5) / 60 = 0.5 s.
constexpr std::array<std::uint32_t, 5> kSwipeFrames{22, 27, 25, 27, 35};
// Indexed by trick level 0 to 4; a higher level takes the last entry.
constexpr std::array<std::string_view, 5> kTrickFallbacks{
    "jogdribxover02_fin_r_switch", "jogdribbehindback_l", "standdrib360spinthrulegs_l",
    "STANDDRIB_KICKTHRULEGS_4_R", "standdrib360spinthrulegs_l"};
constexpr std::array<std::string_view, 4> kReactions{"react_brokenankles", "react_stumbleback",
                                                     "react_sidestumble_r", "standfallbackward_notrans"};
constexpr std::string_view kSwipe = "swipe_in_mid_l_1";
constexpr float kStealSeconds = 0.5333334f;
constexpr float kJumpSeconds = 0.8f;

// Leaves `fallback` empty, which tells sync_players to fetch the name through fetch_fixed and to
// report it when it is missing.
ActionClip fixed(std::string_view name, float max_rate, std::optional<float> seconds = std::nullopt) {
  return ActionClip{std::string(name), false, max_rate, seconds, std::nullopt};
}

// The stored index is checked against the player list, so callers may index w.players with the
// result. A ball that nobody holds gives none.
std::optional<std::size_t> holder_of(const kovo_sim::World& w) {
  const auto* held = std::get_if<kovo_sim::ball::Held>(&w.ball.state);
  if (held == nullptr || held->holder >= w.players.size()) return std::nullopt;
  return held->holder;
}

// A fixed clip, or null with one warning per missing name.
ClipRef fetch_fixed(engine::World& world, const setup::GameClips& clips, std::string_view name) {
  ClipRef c = clips.find(name);
  if (!c) {
    // The set is a world resource, so it outlasts the call, and its transparent comparison looks
    // up a string_view without building a string. One is built only on the first miss.
    auto& missing = world.init_resource<MissingClips>().names;
    if (missing.find(name) == missing.end()) {
      missing.emplace(name);
      engine::log::warn("view", "clip {} is not on the disc", name);
    }
  }
  return c;
}

// What the channel mappings show for player i, in their order: his swipe, his block jump, his
// running trick or stand, the simulation's channel, then his scripted move's program, which may
// also answer that it has ended (the player's locomotion shows) or that it does not apply.
channel::ProgramShown shown_by_channel(const kovo_sim::World& w, std::size_t i,
                                       const setup::GameClips& clips) {
  // Each later mapping is tried only while `s` is still empty, so a swipe or block with nothing to
  // show falls through to the next one. The scripted program comes last because its answer may
  // also be Ended, which the caller must tell apart from NoProgram.
  const player::Player& p = w.players[i];
  std::optional<channel::Shown> s;
  if (const auto* steal = p.action.get_if<player::Stealing>(); steal != nullptr && steal->swipe)
    s = channel::swipe_shown(clips, *steal->swipe);
  if (const auto* jump = p.action.get_if<player::Jumping>(); !s && jump != nullptr && jump->block)
    s = channel::block_shown(clips, *jump->block);
  if (!s) s = channel::script_or_stand_shown(clips, p.action, p.stand);
  if (!s) s = channel::sim_shown(clips, w, i);
  if (s) return std::move(*s);
  if (const auto key = channel::scripted(w, i)) return channel::shown(clips, *key, p.gait.mark == 1);
  return channel::NoProgram{};
}

// Inserts the component only when it is absent or different, so a figure whose visibility stays
// the same is not written on every call.
void show(engine::World& world, engine::Entity e, engine::Visibility v) {
  if (const auto* now = world.get<engine::Visibility>(e); now == nullptr || *now != v) world.insert(e, v);
}

// Every figure whose player the first frame recorded takes the recorded pose, blended toward
// the second frame's (the first's where the second has none). The tape, not the engine's clock,
// moves the clips during a replay.
void pose_from_tape(engine::World& world, const std::vector<std::pair<engine::Entity, std::size_t>>& figures,
                    const ShownFrames& shown) {
  const float s = shown.fraction;
  for (const auto& [e, i] : figures) {
    const auto& firsts = shown.first->poses;
    const auto& seconds = shown.second->poses;
    // A figure the first frame did not record is skipped whole: it keeps its visibility, place and
    // clip.
    if (i >= firsts.size() || !firsts[i]) continue;
    const tape::Pose& a = *firsts[i];
    // Standing in the first pose for a missing second makes both ends of the blend equal, so the
    // figure holds still whatever `s` is.
    const tape::Pose& b = i < seconds.size() && seconds[i] ? *seconds[i] : a;
    show(world, e, engine::Visibility::Inherited);
    if (engine::Transform* t = world.get_mut<engine::Transform>(e)) {
      t->translation = (1.0f - s) * a.root_translation + s * b.root_translation;
      t->rotation = kovo_render::animation::blend(a.root_rotation, b.root_rotation, s);
    }
    if (!a.animator) continue;
    auto& animator = *world.get_mut<kovo_render::animation::Animator>(e);
    // The recorded animator replaces the live one entirely, fade included. The time is then
    // overwritten and both speeds are zeroed, so that playback cannot add its own advance to the
    // tape's.
    animator = *a.animator;
    animator.time = replay_clip_time(*a.animator, b.animator ? &*b.animator : nullptr, s);
    animator.speed = 0.0f;
    if (animator.fade) animator.fade->speed = 0.0f;
  }
}

// The Euclidean remainder brings negative times into the cycle too: -1 in a 30-frame clip becomes
// 29. Zero frames gives 0 and avoids a division by zero.
float wrapped(float time, std::size_t frames) {
  if (frames == 0) return 0.0f;
  return kovo_base::rem_euclid(time, static_cast<float>(frames));
}

}  // namespace

// Tests the action against one type after another and returns at the first match. `i` must be a
// valid player index, since w.players is read unchecked; only pass_styles may be shorter. A clip
// given `seconds` is later sped up by action_rate within its max_rate.
std::optional<ActionClip> action_clip(const kovo_sim::World& w, std::size_t i,
                                      const std::vector<std::uint8_t>& pass_styles,
                                      const setup::GameClips& clips, const clip::PlayerMoves* moves,
                                      const setup::Disc* disc) {
  const player::Player& p = w.players[i];
  const player::Action& a = p.action;
  // The clip of the player's own move slot, with the fixed clip behind it. The move row (or the
  // shot's row) varies the pick between a script's clips, the same for the whole move.
  const auto own_move = [&](std::uint8_t kind, std::uint32_t variety, std::string_view fallback) {
    // The player's own pick is returned with the fixed clip as fallback, so a name that cannot be
    // found still shows something. Without moves, disc or a pick, the fixed clip is used directly.
    if (moves != nullptr && disc != nullptr) {
      if (const auto pick = clip::move_selection(clips, *moves, *disc, i, kind, p.action_buttons, variety))
        return ActionClip{std::string(pick->name), pick->mirrored, 1.0f, std::nullopt, std::string(fallback)};
    }
    return fixed(fallback, 1.0f);
  };
  if (const auto* s = a.get_if<player::Shooting>()) {
    if (s->brevanto == 0)
      return s->fade ? fixed("jumpshot_fade_r_2", 1.0f) : own_move(0, s->script, "jumpshot_r_3");
    if (s->brevanto == 1) {
      return fixed(
          w.is_long_range(p.position, s->hoop) ? "BVSHOTLVL1_LONG_RANGE_5_R" : "BVSHOTLVL1_SHORT_RANGE_3_R",
          1.0f);
    }
    return fixed("BVSHOT_PRAYER_01_8_R", 1.0f);
  }
  if (const auto* d = a.get_if<player::Dunking>()) {
    if (d->style == player::DunkStyle::Putback) return fixed("DNK_PUTBACK_ONEHAND_01_4_R", 1.5f, 1.1f);
    return own_move(1, d->row, "dunk_1hnd_r_1");
  }
  if (a.get_if<player::Layup>() != nullptr) return fixed("1footjoglayup01_notrans_l", 1.0f);
  if (a.get_if<player::PumpFake>() != nullptr) return fixed("STANDDRIB_FAKEPULLUP_2_L", 1.0f);
  if (a.get_if<player::Passing>() != nullptr) {
    const std::uint8_t style = i < pass_styles.size() && pass_styles[i] < kPasses.size() ? pass_styles[i] : 0;
    return fixed(kPasses[style], 2.5f, 0.35f);
  }
  if (const auto* s = a.get_if<player::Stealing>()) {
    if (s->counter) return fixed("STEALCOUNTER_1_2", 2.5f, kStealSeconds);
    if (!s->swipe) return fixed(kSwipe, 2.5f, kStealSeconds);
    // A script past the table uses the last entry: script 9 reads index 4, giving (35 + 5) / 60,
    // about 0.67 s.
    const std::uint32_t frames =
        kSwipeFrames[std::min<std::size_t>(s->swipe->script, kSwipeFrames.size() - 1)];
    const float seconds = static_cast<float>(frames + 5) / 60.0f;
    if (const setup::ClipName* n = clips.name_of(s->swipe->record)) {
      return ActionClip{n->name, n->mirror, 2.5f, seconds, std::string(kSwipe)};
    }
    return fixed(kSwipe, 2.5f, seconds);
  }
  // The high hop is tested first because it must win whatever state the ball is in. Of the other
  // jumps, one made while the ball is loose shows as a rebound and the rest as a block.
  if (const auto* j = a.get_if<player::Jumping>()) {
    // The high hop of a goaltend, up at the rim for a ball that is falling in.
    if (j->high) return fixed("standblock08_goaltend_notrans", 1.5f, kJumpSeconds);
    if (std::holds_alternative<kovo_sim::ball::Loose>(w.ball.state))
      return fixed("rebound_l_1", 2.5f, kJumpSeconds);
    return fixed("STANDBLOCK_FREESTYLE01_2_R", 2.5f, kJumpSeconds);
  }
  if (a.get_if<player::TipJump>() != nullptr || a.get_if<player::ReboundJump>() != nullptr) {
    return fixed("rebound_l_1", 2.5f, kJumpSeconds);
  }
  if (const auto* t = a.get_if<player::Trick>()) {
    // Stays empty without step data, and action_rate then plays the clip at rate 1.
    std::optional<float> seconds;
    if (w.steps) seconds = player::trick_seconds(*w.steps, t->play.word);
    // The script id is the upper half of the word: 0x01230045 gives 0x0123.
    const auto id = static_cast<std::uint16_t>(static_cast<std::uint32_t>(t->play.word) >> 16);
    const auto* target =
        kovo_matchdata::disc::gait::trick_target(clips.move_scripts, clips.clips, id, p.gait.mark == 1);
    const std::string_view fallback = kTrickFallbacks[std::min<std::size_t>(t->id.level, 4)];
    if (target != nullptr && target->name) {
      return ActionClip{*target->name, target->linked, 2.0f, seconds, std::string(fallback)};
    }
    // The target has no name here, but its mirror flag still applies. This ActionClip carries no
    // fallback, so sync_players keeps that flag, whereas switching to a fallback clip resets it.
    ActionClip c = fixed(fallback, 2.0f, seconds);
    if (target != nullptr) c.mirror = target->linked;
    return c;
  }
  if (const auto* s = a.get_if<player::Stumbling>())
    return fixed(kReactions[i % kReactions.size()], 1.5f, s->duration);
  if (a.get_if<player::Dive>() != nullptr) return fixed("diveforball_notrans", 1.0f);
  return std::nullopt;  // None and Scoop: the locomotion decides
}

// An empty holder equals no index, so with a loose ball everyone gets the no-ball clips. The
// faced-up defensive stand needs a holder on the other team; the default branch also takes any
// locomotion value outside 1 to 3.
std::string_view locomotion_clip(const kovo_sim::World& w, std::size_t i) {
  const auto holder = holder_of(w);
  const bool holds = holder == i;
  switch (w.players[i].locomotion) {
    case 1:
      return holds ? "WALK_CYCLE_WBALL_01_3_R" : "WALK_CYCLE_NOBALL_01_3";
    case 2:
      return holds ? "RUN_CYCLE_WBALL_01_4_R" : "RUN_CYCLE_NOBALL_01_2";
    case 3:
      return holds ? "RUN_CYCLE_WBALL_06_1_R" : "RUN_CYCLE_NOBALL_06_1";
    default:
      if (holds) return "dribble_stand_flair_5_r";
      if (holder && w.players[*holder].team != w.players[i].team) return "defensivestand02_faceup";
      return "STANDRELAX_ANTICIPATION_01_2";
  }
}

std::string_view outro_clip(std::size_t i) {
  using kovo_assets::clip::kOutros;
  return kOutros[i % kOutros.size()];
}

float action_rate(std::size_t frames, const ActionClip& clip) {
  if (!clip.seconds) return 1.0f;
  // Rate 1 means 30 frames a second. A 60-frame clip to fit into 1.1 s asks for 2 / 1.1 = 1.82 and
  // is cut to a max_rate of 1.5; a 15-frame one asks for 0.45 and is raised to 1, so it ends
  // early.
  return kovo_base::clamp_number(static_cast<float>(frames) / 30.0f / *clip.seconds, 1.0f, clip.max_rate);
}

float replay_clip_time(const kovo_render::animation::Animator& first,
                       const kovo_render::animation::Animator* second, float s) {
  const float ta = first.time;
  if (second == nullptr || second->clip != first.clip || second->mirror != first.mirror) return ta;
  float tb = second->time;
  // In a looping 40-frame clip recorded at 38 and then at 2, the second time counts as 42, so s =
  // 0.5 gives 40. Without this the clip would run backwards through 20.
  if (first.looping && tb < ta) {
    const std::size_t frames = first.clip ? first.clip->frame_count() : 0;
    tb += static_cast<float>(std::max<std::size_t>(frames, 1));
  }
  return ta + (tb - ta) * s;
}

glm::quat facing_rotation(float facing) { return glm::angleAxis(facing + kPi, glm::vec3(0, 1, 0)); }

void sync_players(engine::World& world) {
  // The simulation and the clips are required, and without either nothing is touched. The moves,
  // disc, tape and intro may be null and are passed on as such.
  const auto* sim = world.find_resource<game::Sim>();
  const auto* clips = world.find_resource<setup::GameClips>();
  if (sim == nullptr || clips == nullptr) return;
  const kovo_sim::World& w = sim->world;
  const auto* moves = world.find_resource<clip::PlayerMoves>();
  const auto* disc = world.find_resource<setup::Disc>();
  const auto* tape = world.find_resource<tape::Tape>();

  // Collected first so that the Visibility inserts below happen after the query has finished
  // iterating.
  std::vector<std::pair<engine::Entity, std::size_t>> figures;
  engine::Query<engine::Entity, const SimPlayer&, engine::With<kovo_render::animation::Animator>>(world).each(
      [&](engine::Entity e, const SimPlayer& s) { figures.emplace_back(e, s.index); });
  if (const auto shown = shown_frames(tape)) return pose_from_tape(world, figures, *shown);

  const std::optional<Staging> staged = staging(w, world.find_resource<intro::MatchIntro>());
  const bool hide = hidden_after_match(w, tape);

  for (const auto& [e, i] : figures) {
    if (i >= w.players.size()) continue;
    const player::Player& p = w.players[i];
    const std::optional<StagingPose> pose = staged ? staged->pose(i, clips->bank) : std::nullopt;

    // Hiding does not end the figure's turn: its transform and clip are still updated below, so it
    // is current when it is shown again.
    const bool hidden = hide || (staged && staged->hide_others && !pose);
    show(world, e, hidden ? engine::Visibility::Hidden : engine::Visibility::Inherited);

    engine::Transform* t = world.get_mut<engine::Transform>(e);
    auto& animator = *world.get_mut<kovo_render::animation::Animator>(e);
    // The two court coordinates become world x and z, and the player's height becomes y. A staged
    // pose overwrites this below.
    if (t != nullptr) t->translation = glm::vec3(p.position[0], p.height, p.position[1]);

    if (pose) {
      if (t != nullptr) {
        t->translation = glm::vec3(pose->position[0], pose->position[1], pose->position[2]);
        t->rotation = facing_rotation(pose->heading);
      }
      const ClipRef clip = clips->find(pose->clip);
      // The figure has already been moved to the staged place; without the clip it keeps its
      // animation and does not fall through to the live sources.
      if (!clip) continue;
      const bool loops = pose->loop == StagingPose::kLoops;
      animator.play_with_mirror_and_heading(clip, loops, true, pose->mirror != 0, pose->heading, kFade);
      animator.looping = loops;
      const std::size_t frames = clip->frame_count();
      // A one-shot pose holds its last frame, while the others wrap: at time 75 in a 60-frame clip
      // the first shows frame 59 and the others frame 15.
      if (pose->loop == StagingPose::kOnce) {
        const float last = frames == 0 ? 0.0f : static_cast<float>(frames - 1);
        animator.time = kovo_base::clamp_number(pose->time, 0.0f, last);
      } else {
        animator.time = wrapped(pose->time, std::max<std::size_t>(frames, 1));
      }
      animator.speed = 0.0f;
      continue;
    }
    if (t != nullptr) t->rotation = facing_rotation(p.facing);

    // The channel mappings, the first that shows a clip.
    const channel::ProgramShown mapped = shown_by_channel(w, i, *clips);
    if (const auto* shown = std::get_if<channel::Shown>(&mapped)) {
      channel::apply(animator, *shown, p.facing);
      continue;
    }
    // An ended program skips the action table even if the action itself is still set, which leads
    // straight to locomotion.
    const bool ended = std::holds_alternative<channel::Ended>(mapped);
    // A fade the channel drove ends with it, even when frames skipped past its last tick.
    if (animator.fade && animator.fade_seconds == channel::kDrivenFade) animator.clear_fade();

    if (const auto a = ended ? std::nullopt : action_clip(w, i, sim->pass_styles, *clips, moves, disc)) {
      bool mirror = a->mirror;
      // A name that has a fallback is looked up without a warning, since its absence is provided
      // for; only the fixed clip behind it is reported when missing.
      ClipRef clip = a->fallback ? clips->find(a->name) : fetch_fixed(world, *clips, a->name);
      if (!clip && a->fallback) {
        clip = fetch_fixed(world, *clips, *a->fallback);
        // The mirror flag belonged to the clip that was not found.
        mirror = false;
      }
      if (!clip) continue;  // the figure keeps what it plays
      // Limited to the action's first moments: a second action using the same clip starts it over,
      // while later calls during that action let it run on.
      const bool restart = !p.action.is_none() && p.action.elapsed() <= kRestartWindow;
      animator.play_with_mirror_and_heading_restart(clip, false, true, mirror, p.facing, kFade, restart);
      animator.speed = action_rate(clip->frame_count(), *a);
      continue;
    }

    // Locomotion.
    if (w.restart == 2 && p.team == w.restart_team && p.locomotion == 0) {
      if (const ClipRef clip = fetch_fixed(world, *clips, outro_clip(i))) {
        animator.play_with_mirror_and_heading(clip, false, false, false, p.facing, kOutroFade);
      }
      continue;
    }
    // Locomotion 0 is a stand; any other value is a cycle timed by the gait phase.
    const bool cycle = p.locomotion != 0;
    ClipRef clip;
    bool mirror = false;
    if (cycle && p.gait.record) {
      const std::uint16_t id = p.gait.side == 2 ? p.gait.clips[1] : p.gait.clips[0];
      if (const setup::ClipName* n = clips->name_of(id)) {
        // The mirror flag is taken only once the clip is found, so the named clip used in its
        // place below stays unmirrored.
        if ((clip = clips->find(n->name))) mirror = n->mirror;
      }
    }
    // Six ticks after a change of cycle the new one fades in over the one shown before, as the
    // simulation blends them.
    if (clip && p.gait.blend >= 1 && p.gait.blend <= 6 && p.gait.previous) {
      const setup::ClipName* before = clips->name_of(p.gait.previous->clip);
      // If the earlier clip is missing, control drops to the plain cycle below with its ordinary
      // fade. A non-null `from` also proves `before` non-null.
      if (const ClipRef from = before != nullptr ? clips->find(before->name) : nullptr) {
        channel::Shown s;
        s.clip = clip;
        s.mirrored = mirror;
        s.frame = wrapped(p.gait.phase, clip->frame_count());
        // Each phase is wrapped by its own clip's length, as the two cycles may differ. The last
        // value falls from 6/6 at blend 1 to 1/6 at blend 6, after which the plain path takes
        // over.
        s.blend = channel::ShownBlend{channel::ClipEntry{from, before->mirror},
                                      wrapped(p.gait.previous->phase, from->frame_count()),
                                      static_cast<float>(7 - p.gait.blend) / 6.0f};
        channel::apply(animator, s, p.facing);
        // Set after apply, so that these values stand whatever it wrote to the animator.
        animator.looping = true;
        animator.in_place = false;
        continue;
      }
    }
    if (!clip) clip = fetch_fixed(world, *clips, locomotion_clip(w, i));
    if (!clip) continue;
    animator.play_with_mirror_and_heading(clip, true, false, mirror, p.facing, kFade);
    if (cycle) {
      // The stride follows the simulation's gait phase.
      if (clip->frame_count() != 0) animator.time = wrapped(p.gait.phase, clip->frame_count());
      animator.speed = 0.0f;
    } else {
      // The speed must be restored here, because a cycle or a staged pose leaves it at 0 and the
      // stand would freeze.
      animator.speed = 1.0f;
    }
  }
}

}  // namespace kovo_game::view

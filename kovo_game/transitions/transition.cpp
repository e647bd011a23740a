/*
 * Carries one screen change through its phases: the old page moves out, a reel of clips is chosen
 * and waited for, the clips play, and the new page settles and moves in. `begin` starts the
 * change, `advance` calls `update` once per run, and `update` hands the phase to the handler for
 * it, which either puts a phase back or lets the machine fall idle. The handlers reach nodes,
 * sounds and the disc only through `Stage`, which `EngineStage` implements on the world. Before
 * that, `queue_presses` swallows, holds or replays input by phase and may leave a skip in the
 * shared `Transition` for the next update to take. The tables in the middle map screen numbers to
 * clips, times and cues.
 */
#include "kovo_game/transitions/transition.hpp"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>

#include "base/num.hpp"
#include "engine/app/time.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/state.hpp"
#include "engine/platform/audio.hpp"
#include "kovo_game/data/misses.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/sound/menu_music.hpp"
#include "kovo_game/sound/sfx.hpp"
#include "kovo_game/sound/sources.hpp"
#include "kovo_game/sound/volume.hpp"

namespace kovo_game::transition {

namespace {

// Two frames at 59.94 Hz: a clip's last frame stays up that long.
constexpr double kLastFrame = 0.03336666666666667;
// A clip that has shown nothing this long after its start counts as absent.
constexpr double kFramelessLimit = 2.0;
// This and the next two are in seconds, added to the clock; `kLeaveMs` and the times inside
// `Motion` are milliseconds counted from a phase's start.
constexpr double kNextClipGap = 0.127;
constexpr double kCutShortAfter = 0.09;
constexpr double kTitleSkipAfter = 0.3;
// Shorter than the 333.33 ms at which `kSlideOut` ends: at 2.4 units per ms the page covers 640
// units in this time, and a wider page is cut off before it has gone its whole width.
constexpr float kLeaveMs = 266.66666f;
// 16 below the largest int32, which leaves a few layers for anything that must lie over a clip.
constexpr std::int32_t kClipZ = 2147483631;
constexpr std::string_view kTitleLast = "xmt0015.nfx";

// Start ms, end ms, speed in units per ms, kind. The fades have speed 0 because `apply_motion`
// works them out from start and end alone.
constexpr Motion kSlideOut{0.0f, 333.33334f, 2.4f, Motion::SlideOut};
constexpr Motion kFadeOut{0.0f, 166.66667f, 0.0f, Motion::FadeOut};
constexpr Motion kSlideIn{0.0f, 266.66666f, 2.4f, Motion::SlideIn};
constexpr Motion kFadeIn{0.0f, 166.66667f, 0.0f, Motion::FadeIn};

bool in(std::uint16_t s, std::initializer_list<std::uint16_t> set) {
  return std::find(set.begin(), set.end(), s) != set.end();
}
bool between(std::uint16_t s, std::uint16_t lo, std::uint16_t hi) { return s >= lo && s <= hi; }

// The pages whose page group slides instead of fading. `leave`, `arrive` and `arrival_ms` all ask
// here, so a page added to the set gets its movement and its time together.
bool slides_page(std::uint16_t s) { return s == 5 || s == 6 || between(s, 102, 105); }

// A forward change to the title page that lets the table choose its clips.
bool title_change(const ScreenChange& c) { return c.to == 99 && !c.back && !c.clips; }

// Subtracts as doubles and narrows only the small difference; a float clock would lose
// milliseconds after a long run.
float ms_since(double started, double now) { return static_cast<float>((now - started) * 1000.0); }

// The pairs (to, reported from) whose change plays no clip going back.
bool quiet_back(std::uint16_t to, std::uint16_t from) {
  switch (to) {
    case 3:
      return in(from, {5, 6, 102});
    case 5:
      return from == 105;
    case 102:
      return from == 103 || from == 104;
    case 104:
      return from == 102;
    case 105:
      return from == 5;
    default:
      return false;
  }
}

// The pairs (to, reported from) on which the film room's movie plays on through the change.
bool film_plays_on(std::uint16_t to, std::uint16_t from) {
  switch (to) {
    case 3:
      return in(from, {5, 6, 102});
    case 5:
      return from == 3 || from == 105;
    case 6:
      return from == 3;
    case 102:
      return in(from, {103, 104, 3});
    case 103:
      return from == 102;
    case 104:
      return from == 102 || from == 3;
    case 105:
      return from == 5;
    default:
      return false;
  }
}

// The first rule that matches wins. `to` is the raw screen number but `from` is the reported one,
// so a `from` of 11 stands for screens 12 to 19 too, and 26 for 27 and 28. Screens without a rule
// get the blur clip at the bottom; an empty list means the change plays nothing.
std::vector<std::string_view> forward_clips(const ScreenChange& c) {
  const std::uint16_t to = c.to;
  const std::uint16_t from = reported(c.from);
  if (to == 3) {
    if (from == 53) return {"xmtfblur.nfx"};
    if (from == 77) return {"xmt0013.nfx"};
    return {"xmt0000.nfx"};
  }
  if (in(to, {5, 6, 7, 59, 74, 75, 76, 77}) || between(to, 102, 105)) return {};
  if (to == 8) return {"xnufx.nfx"};
  if (between(to, 12, 19)) return {"xmt0001.nfx"};
  if (to == 20) return {"xmtblur3.nfx"};
  if (to == 25) return {"xmt0019.nfx"};
  if (to == 27 || to == 28) return {"xmt0002.nfx"};
  if (to == 29) return {c.alt_clip ? "xmtfblur.nfx" : "xmt0003.nfx"};
  if (to == 33 || to == 87) {
    if (from == 29 || from == 43) return {"xmt0004.nfx"};
    if (from == 26) return {"xmtblur.nfx"};
    return {};
  }
  if (to == 39) return {"xmt0005.nfx"};
  if (to == 41) return {from == 11 ? "xmtfblur.nfx" : "xmt0020.nfx"};
  if (to == 43) return {"xmt0010.nfx"};
  if (in(to, {44, 45, 47})) {
    switch (from) {
      case 29:
        return {"xmtfblur.nfx"};
      case 33:
        return {"xmt0008.nfx"};
      case 39:
        return {"xmt0006.nfx"};
      case 43:
        return {"xmt0011.nfx"};
      default:
        return {};
    }
  }
  if (to == 53 || to == 98) return {from == 6 ? "xmt0007.nfx" : "xmtfblur.nfx"};
  return {"xmtfblur.nfx"};
}

// The first frame a step took: the clip counts as started from then on; until then each step
// starts it again at `now`.
bool step_clip(movie::TransitionClip& clip, double now, Stage& stage) {
  // Keeps picture 0 due at this very moment until one has been shown, so a slow first decode
  // delays the clip instead of skipping its opening pictures.
  if (!clip.shown) clip.playing.start = now;
  const bool took = stage.step(clip, now);
  const bool first = took && !clip.shown;
  if (took) clip.shown = true;
  return first;
}

// The console leaves a clip that ends without a frame, or never gives one, waiting for ever and
// the front end with it; such a clip counts as absent here.
bool frameless(const movie::TransitionClip& clip, const Reel& reel, double now) {
  // Measured from `reel.start`, because `step_clip` keeps moving the clip's own start while
  // nothing has shown.
  return !clip.shown && (clip.playing.ended || now - reel.start >= kFramelessLimit);
}

// None both past the end of the reel and when the clip could not be opened; callers tell the two
// apart by the index.
std::optional<movie::TransitionClip> open_at(const Reel& reel, std::size_t i, Stage& stage) {
  if (i >= reel.names.size()) return std::nullopt;
  return stage.open(reel.names[i]);
}

// Entering the arrival: the next Screen, the film room, the title flag, the node to remove.
void enter_arrival(Transition& t, ScreenChange change, std::optional<engine::Entity> node, double now,
                   Stage& stage) {
  // Runs once per change, whichever way the reel ended. `title_seen` is set here and not earlier,
  // so `leave` still sees the old value when it picks the title's clips. The node is only noted
  // down: the next `update` removes it, so the last picture stays up for one more step.
  if (change.next_screen) stage.request(*change.next_screen);
  if (!film_plays_on(change.to, reported(change.from))) stage.stop_film_room();
  if (title_change(change)) t.title_seen = true;
  t.title_return = false;
  t.node_to_remove = node;
  t.phase = phase::Arriving{now, std::move(change)};
}

void leave(Transition& t, phase::Leaving p, double now, Stage& stage) {
  const ScreenChange& c = p.change;
  const float elapsed = ms_since(p.started, now);
  const bool animated = slides_page(c.from) || (c.from == 3 && !c.back);
  const float length = animated ? kLeaveMs : 0.0f;
  if (animated) {
    // The motion is worked out from the phase's start each time, so it needs the unmoved pieces;
    // applying it to `t.kept` itself would add up from step to step.
    std::vector<look::Piece> copies = t.kept;
    apply_motion(copies, kSlideOut, kFadeOut, elapsed);
    stage.draw_leave(copies);
  }
  // Strictly longer: even a change without a leaving motion (length 0) stays here until the clock
  // has moved past its start.
  if (!(elapsed > length)) {
    t.phase = std::move(p);
    return;
  }
  // The first two clips open now, while the start delay below still runs, so their decoding can
  // get ahead of their showing.
  Reel reel;
  reel.names = c.clips ? *c.clips : clips_for(c, t.title_seen);
  reel.current = open_at(reel, 0, stage);
  reel.next = open_at(reel, 1, stage);
  // Also drops a chime from `begin` that has not sounded yet; the first clip's cue takes its
  // place. Cue frames are sixtieths of a second: 2 frames sound about 33 ms from now.
  t.sound.reset();
  if (!reel.names.empty()) {
    if (const auto cue = cue_of(reel.names[0]))
      t.sound = PendingSound{now + static_cast<double>(cue->frames) / 60.0, cue->param};
  }
  // Milliseconds from now to the first clip, or to the arrival when there is none. Going to 44
  // from 29 with no added delay waits 220 + 380 = 600 ms; a change without clips or extras waits
  // 33 ms.
  const float base = reel.names.empty() ? 33.0f : 220.0f;
  const float extra = c.to == 40 ? 90.0f : in(c.to, {44, 45, 47}) ? 380.0f : 0.0f;
  reel.start = now + static_cast<double>(base + extra + c.delay_ms) / 1000.0;
  reel.first_title = title_change(c) && !t.title_seen;
  // `c` refers into `p.change`, so this move has to come after its last use.
  t.phase = phase::Queued{std::move(reel), std::move(p.change)};
}

void queued(Transition& t, phase::Queued p, double now, Stage& stage) {
  Reel& reel = p.reel;
  if (t.skip != kNoSkip) {
    const std::uint8_t kind = std::exchange(t.skip, kNoSkip);
    // Nothing is on screen yet, so a cut drops the whole reel and the arrival follows 90 ms after
    // the press. The title skip swaps in its own reel instead.
    if (kind == kCutShort) {
      reel.names.clear();
      reel.start = now + kCutShortAfter;
    } else {
      take_skip(kind, reel, now, stage);
    }
  }
  if (now < reel.start) {
    t.phase = std::move(p);
    return;
  }
  // A first clip that did not open ends the whole reel; the names after it are not tried.
  if (reel.index >= reel.names.size() || !reel.current) {
    enter_arrival(t, std::move(p.change), std::nullopt, now, stage);
    return;
  }
  movie::TransitionClip& clip = *reel.current;
  // The node is spawned only once the image holds a real picture, and the sound starts on the same
  // step, so picture and track begin together.
  if (step_clip(clip, now, stage)) {
    stage.play_track(clip, reel.names[reel.index]);
    const engine::Entity node = stage.show(clip);
    t.phase = phase::Playing{std::move(p.reel), std::move(p.change), node};
    return;
  }
  if (frameless(clip, reel, now)) {
    enter_arrival(t, std::move(p.change), std::nullopt, now, stage);
    return;
  }
  t.phase = std::move(p);
}

void playing(Transition& t, phase::Playing p, double now, Stage& stage) {
  Reel& reel = p.reel;
  if (t.skip != kNoSkip) {
    // A title skip leaves a new clip whose start lies ahead, so the block below waits and the node
    // keeps its old picture until `reshow`. The skipped clip's track must end now, or it would
    // sound on through that wait.
    take_skip(std::exchange(t.skip, kNoSkip), reel, now, stage);
    stage.stop_tracks();
  }
  // False during the gap before a following clip; the node then still shows the one before.
  if (now >= reel.start) {
    if (reel.current) {
      movie::TransitionClip& clip = *reel.current;
      if (step_clip(clip, now, stage)) {
        // The reel keeps a single node and only changes its image, so the page beneath does not
        // flash through between clips.
        stage.reshow(p.node, clip);
        stage.play_track(clip, reel.names[std::min(reel.index, reel.names.size() - 1)]);
      } else if (frameless(clip, reel, now) && !clip.playing.ended) {
        reel.current.reset();  // an ended one is over by the rule below
      }
    }
    // Dated back by the last-frame time, since a clip that is not there has no last picture to
    // hold up.
    if (!reel.current && !reel.clip_ended) reel.clip_ended = now - kLastFrame;
    // Written only while unset, so later steps do not push the end on, and a time already set by a
    // cut stays.
    if (reel.current && reel.current->playing.ended && !reel.clip_ended) reel.clip_ended = now;
  }
  // `clip_ended` may lie in the future after a cut, so this also waits out the cut's 90 ms. It
  // stands outside the start test because a cut can come during a gap.
  if (reel.clip_ended && now - *reel.clip_ended >= kLastFrame) {
    stage.stop_tracks();
    ++reel.index;
    if (reel.index < reel.names.size()) {
      // Without a clip opened ahead the name is tried again here; if that fails too, the rule
      // above steps past it once its start has come.
      reel.current = reel.next ? std::move(reel.next) : stage.open(reel.names[reel.index]);
      reel.next = open_at(reel, reel.index + 1, stage);
      reel.start = now + kNextClipGap;
      // Left set, it would end the new clip on the next step.
      reel.clip_ended.reset();
      t.phase = std::move(p);
      return;
    }
    enter_arrival(t, std::move(p.change), p.node, now, stage);
    return;
  }
  t.phase = std::move(p);
}

// Takes the phase by value and stores it back only while time is left. To screen 3 from 5 that is
// 30 + 166.67, about 197 ms; to 102 from 102 it is 300 + 266.67 ms.
void arriving(Transition& t, phase::Arriving p, double now) {
  const float elapsed = ms_since(p.started, now);
  if (elapsed >= settling_ms(p.change.to, p.change.from) + arrival_ms(p.change.to)) return;  // Idle
  t.phase = std::move(p);
}

// The skip a press may ask for now: 1 on the way to screens 102 to 104, 0 on the title's intro at
// its third clip or on a return to the seen title page.
std::optional<std::uint8_t> skip_permission(const Transition& t) {
  const Reel* reel = nullptr;
  const ScreenChange* change = nullptr;
  if (const auto* q = std::get_if<phase::Queued>(&t.phase)) {
    reel = &q->reel;
    change = &q->change;
  } else if (const auto* p = std::get_if<phase::Playing>(&t.phase)) {
    reel = &p->reel;
    change = &p->change;
  }
  if (reel == nullptr) return std::nullopt;
  // Holds in both Queued and Playing; `queued` and `take_skip` each have their own way of cutting.
  if (between(change->to, 102, 104)) return kCutShort;
  if (title_change(*change)) {
    // Neither case can hold again in the same change: `take_skip` sets the index back to 0 in a
    // reel of one clip, and `queue_presses_on` clears `title_return` when it accepts the press.
    if ((reel->first_title && reel->index == 2) || (!reel->first_title && t.title_return))
      return kSkipToTitle;
  }
  return std::nullopt;
}

// Null when the pad is gone or has no buttons. A held press can outlive its pad, so callers check.
engine::ButtonInput<engine::GamepadButton>* pad_of(std::span<const PadButtons> pads, engine::Entity e) {
  for (const PadButtons& p : pads)
    if (p.entity == e) return p.buttons;
  return nullptr;
}

void release(const Press& press, engine::ButtonInput<engine::KeyCode>& keys,
             std::span<const PadButtons> pads) {
  if (const auto* k = std::get_if<Press::Key>(&press.what)) {
    keys.release(k->code);
  } else if (const auto* b = std::get_if<Press::Pad>(&press.what)) {
    if (auto* buttons = pad_of(pads, b->gamepad)) buttons->release(b->button);
  }
}

// Releases first so that the press starts from an up button, even if the player is still holding
// it.
template <class T>
void replay_on(engine::ButtonInput<T>& input, T button) {
  input.release(button);
  input.clear_just_released(button);  // a replay is a press, not a release and a press
  input.press(button);
}

void replay(const Press& press, engine::ButtonInput<engine::KeyCode>& keys,
            std::span<const PadButtons> pads) {
  if (const auto* k = std::get_if<Press::Key>(&press.what)) {
    replay_on(keys, k->code);
  } else if (const auto* b = std::get_if<Press::Pad>(&press.what)) {
    if (auto* buttons = pad_of(pads, b->gamepad)) replay_on(*buttons, b->button);
  }
}

// Only these ask for a skip; other presses during the clips are swallowed without effect.
bool confirms(const Press& press) {
  if (const auto* k = std::get_if<Press::Key>(&press.what)) return k->code == engine::KeyCode::Enter;
  return std::get<Press::Pad>(press.what).button == engine::GamepadButton::Start;
}

}  // namespace

// -- Transition -------------------------------------------------------------------------------

void Transition::begin(ScreenChange change, double now) {
  // Presses held for the page of an earlier change must not be replayed on this one. `replayed` is
  // left alone, because those buttons still have to be released.
  held.clear();
  skip = kNoSkip;
  if (change.chime) sound = PendingSound{now, 0};
  starts.push_back(now);
  title_return = title_change(change) && title_seen;
  // The clips close with the reel. A clip node still up would stay over every page for good:
  // it goes at the next update.
  if (const auto* p = std::get_if<phase::Playing>(&phase); p != nullptr && !node_to_remove)
    node_to_remove = p->node;
  phase = phase::Leaving{now, std::move(change)};
}

// Replaces the earlier set with a copy. `leave` draws from it over several updates, long after the
// caller's span may be gone.
void Transition::keep(std::span<const look::Piece> pieces) { kept.assign(pieces.begin(), pieces.end()); }

// Moves the new page's pieces to where they belong at `now`; outside Playing and Arriving they
// stay as given. Progress is -1 under the clips and while settling, which puts a sliding page a
// full width to the left and makes a fading one transparent. To 5 from 3 settles for 30 ms, so 130
// ms into the arrival the progress is 100 and the page has come 240 units.
void Transition::arrive(std::span<look::Piece> pieces, double now) const {
  const ScreenChange* change = nullptr;
  float progress = -1.0f;
  if (const auto* p = std::get_if<phase::Playing>(&phase)) {
    change = &p->change;
  } else if (const auto* a = std::get_if<phase::Arriving>(&phase)) {
    change = &a->change;
    progress =
        kovo_base::max_number(ms_since(a->started, now) - settling_ms(a->change.to, a->change.from), -1.0f);
  }
  if (change == nullptr) return;
  const std::uint16_t to = change->to;
  // These pages fade as a whole, so both groups get the same motion. Screens 41, 88, 89 and 94
  // have an arrival time in `arrival_ms` but no motion here.
  if (in(to, {3, 25, 27, 28, 29, 33, 43, 77, 96})) {
    apply_motion(pieces, kFadeIn, kFadeIn, progress);
  } else if (slides_page(to)) {
    apply_motion(pieces, kSlideIn, kFadeIn, progress);
  }
}

// -- Tables -----------------------------------------------------------------------------------

std::uint16_t reported(std::uint16_t s) {
  // Apply it once, to a raw number: 74 gives 61, but 61 itself gives 54, so a second pass would
  // change the answer.
  if (s == 7 || s == 8) return 7;
  if (between(s, 12, 19)) return 11;
  if (s == 27 || s == 28) return 26;
  if (in(s, {44, 45, 47})) return 44;
  if (s == 53 || s == 98) return 53;
  if (s == 54 || s == 61) return 54;
  if (in(s, {74, 75, 76})) return 61;
  if (between(s, 79, 85) || s == 101) return 79;
  return s;
}

// How long the arrival waits before the page starts to move. Takes raw numbers: the 102 to 104
// rule compares the two screens themselves, and the rule for 3 folds `from` on its own.
float settling_ms(std::uint16_t to, std::uint16_t from) {
  if (to == 99) return 130.0f;
  if (between(to, 102, 104) && to == from) return 300.0f;
  if (to == 3) return in(reported(from), {5, 6, 102}) ? 30.0f : 140.0f;
  if (in(to, {25, 27, 28, 77})) return 130.0f;
  if (in(to, {29, 33, 43})) return 120.0f;
  if (between(to, 12, 19)) return 170.0f;
  return 30.0f;
}

// The time of the movement itself, added to the settling time; 0 ends the arrival as soon as it
// has settled.
float arrival_ms(std::uint16_t to) {
  if (slides_page(to)) return 266.66666f;
  if (to == 3) return 166.66667f;
  if (in(to, {25, 27, 28, 29, 33, 41, 43, 77, 88, 89, 94, 96})) return 167.0f;
  return 0.0f;
}

// The change's own clips win, even an empty list. Then come the title, screen 4, going back, and
// last the forward table. Forward to 8 gives "xnufx.nfx" then "xmtfblur.nfx", while forward to 7
// gives only the second, because both report as 7.
std::vector<std::string_view> clips_for(const ScreenChange& c, bool title_seen) {
  if (c.clips) return *c.clips;
  if (c.to == 99 && !c.back) {
    if (title_seen) return {"xmt0018.nfx", "xmt0015.nfx"};
    return {"xmt0017.nfx", "xmt0016.nfx", "xmt0018.nfx", "xmt0015.nfx"};
  }
  if (reported(c.to) == 4) return {};
  if (c.back) {
    if (quiet_back(c.to, reported(c.from))) return {};
    return {"xmtblur.nfx"};
  }
  std::vector<std::string_view> names = forward_clips(c);
  if (reported(c.to) == 7) names.push_back("xmtfblur.nfx");
  return names;
}

// Reads characters 3 to 6, hence the length test. A 'b' at 3 or 4 catches "xmtblur" and
// "xmtfblur"; otherwise the last two of the four digits decide. "xmt0013" gives 1 frame and
// parameter 4, "xmt0020" gives 2 and 1, and "xmt0018" has no cue.
std::optional<Cue> cue_of(std::string_view name) {
  if (name.size() < 7 || !name.starts_with("xmt")) return std::nullopt;
  if (name[3] == 'b' || name[4] == 'b') return Cue{0, 4};
  const char sixth = name[5];
  const char seventh = name[6];
  if (sixth == '1') {
    switch (seventh) {
      case '0':
      case '2':
      case '3':
      case '4':
      case '9':
        return Cue{1, 4};
      case '1':
        return Cue{2, 1};
      default:
        return std::nullopt;  // 5 to 8, and anything that is not a digit
    }
  }
  if (sixth == '2') return seventh == '0' ? std::optional<Cue>(Cue{2, 1}) : std::nullopt;
  if (seventh == '0' || seventh == '7' || seventh == '8') return Cue{2, 1};
  return Cue{1, 4};
}

// The two named clips play at full volume whatever the music setting; the others take the music
// gain as it stands when their track starts.
TrackSound sound_of(std::string_view name, const audio::AudioSettings& settings) {
  if (name == "xnufx.nfx" || name == "xmt0017.nfx") return TrackSound{1.0f, std::nullopt};
  return TrackSound{audio::gain(settings.music), audio::Part::Music};
}

// Changes the pieces in place: the page group by `slide`, the title group by `fade`, other groups
// not at all. If the page's right edge is at 634 the width is 640; 100 ms into a slide the
// distance is 240, so sliding out moves by -240 and sliding in stands at -400.
void apply_motion(std::span<look::Piece> pieces, const Motion& slide, const Motion& fade, float p) {
  // Not a number until a page piece is found, which relies on `max_number` giving the other
  // operand. Without page pieces the width stays that way, but then no piece takes the slide
  // either.
  float right = std::numeric_limits<float>::quiet_NaN();
  for (const look::Piece& piece : pieces)
    if (piece.group == look::kPageGroup) right = kovo_base::max_number(right, piece.rect.max_x);
  const float width = 6.0f + right;
  for (look::Piece& piece : pieces) {
    const Motion* m = piece.group == look::kPageGroup    ? &slide
                      : piece.group == look::kTitleGroup ? &fade
                                                         : nullptr;
    if (m == nullptr) continue;
    switch (m->kind) {
      case Motion::FadeIn:
      case Motion::FadeOut: {
        const float r = kovo_base::clamp_number((p - m->start_ms) / (m->end_ms - m->start_ms), 0.0f, 1.0f);
        piece.tint.a *= m->kind == Motion::FadeIn ? r : 1.0f - r;
        break;
      }
      case Motion::SlideIn:
      case Motion::SlideOut: {
        // From the end time on the distance is the full width, even if the speed has not covered
        // it, so a page sliding in ends exactly on its place.
        const float d = p >= m->end_ms ? width
                                       : kovo_base::min_number(
                                             kovo_base::max_number(p - m->start_ms, 0.0f) * m->speed, width);
        const float move = m->kind == Motion::SlideOut ? -d : d - width;
        piece.rect.min_x += move;
        piece.rect.max_x += move;
        break;
      }
      default:
        break;
    }
  }
}

// True from the wait for the first clip to the end of the reel, also when the reel is empty,
// except while its current name is the title's last clip.
bool holds_music(const Transition& t) {
  const Reel* reel = nullptr;
  if (const auto* q = std::get_if<phase::Queued>(&t.phase)) reel = &q->reel;
  if (const auto* p = std::get_if<phase::Playing>(&t.phase)) reel = &p->reel;
  if (reel == nullptr) return false;
  return !(reel->index < reel->names.size() && reel->names[reel->index] == kTitleLast);
}

// -- The phase machine ------------------------------------------------------------------------

void take_skip(std::uint8_t kind, Reel& reel, double now, Stage& stage) {
  if (kind == kCutShort) {
    // Keeps the current clip and drops those after it. The end is set so that `playing` adds its
    // last-frame wait and moves on exactly 90 ms after the press.
    reel.names.resize(std::min(reel.names.size(), reel.index + 1));
    reel.next.reset();
    reel.clip_ended = now + kCutShortAfter - kLastFrame;
    return;
  }
  if (kind != kSkipToTitle) return;
  reel.names = {kTitleLast};
  reel.index = 0;
  reel.next.reset();
  reel.current.reset();  // closed before the next one opens
  reel.current = stage.open(kTitleLast);
  reel.start = now + kTitleSkipAfter;
  // An end already noted for the old clip would otherwise count against the new one.
  reel.clip_ended.reset();
}

void update(Transition& t, double now, double delta, Stage& stage) {
  if (std::holds_alternative<phase::Idle>(t.phase)) t.idle_seconds += delta;
  // Done before the phase runs, so a node handed over by an arrival goes one update later.
  if (t.node_to_remove) stage.remove(*std::exchange(t.node_to_remove, std::nullopt));
  // A chime that cannot be played yet stays pending and is tried again at the next update.
  if (t.sound && t.sound->at <= now && stage.chime(t.sound->param)) t.sound.reset();
  // The machine is idle unless the handler stores a phase, so each early return in a handler has
  // to put its phase back first, unless the change is over. Only one handler runs per update.
  Phase taken = std::exchange(t.phase, phase::Idle{});
  if (auto* p = std::get_if<phase::Leaving>(&taken)) {
    leave(t, std::move(*p), now, stage);
  } else if (auto* q = std::get_if<phase::Queued>(&taken)) {
    queued(t, std::move(*q), now, stage);
  } else if (auto* pl = std::get_if<phase::Playing>(&taken)) {
    playing(t, std::move(*pl), now, stage);
  } else if (auto* a = std::get_if<phase::Arriving>(&taken)) {
    arriving(t, std::move(*a), now);
  }
}

// Decides what the rest of the frame sees of new presses. Leaving lets them through, Queued and
// Playing swallow them except for a permitted skip, Arriving swallows and holds them, and Idle
// gives the held ones back one per call, oldest first.
void queue_presses_on(Transition& t, engine::ButtonInput<engine::KeyCode>& keys,
                      std::span<const PadButtons> pads) {
  // A replayed press stays down for one call only; without this the button would seem held for
  // good.
  for (const Press& press : t.replayed) release(press, keys, pads);
  t.replayed.clear();
  const std::optional<std::uint8_t> allowed = skip_permission(t);

  const bool idle = std::holds_alternative<phase::Idle>(t.phase);
  const bool leaving = std::holds_alternative<phase::Leaving>(t.phase);
  if (!idle && !leaving) {
    // One device's simultaneous presses: keys by code, then each pad's buttons by number.
    std::vector<Press> presses;
    std::vector<engine::KeyCode> down = keys.get_just_pressed();
    std::sort(down.begin(), down.end());
    for (engine::KeyCode k : down) presses.push_back(Press{Press::Key{k}});
    // One entry per pad, left empty for a pad without buttons, so the clearing loop below does not
    // touch its null pointer.
    std::vector<std::vector<engine::GamepadButton>> taken(pads.size());
    for (std::size_t i = 0; i < pads.size(); ++i) {
      if (pads[i].buttons == nullptr) continue;
      taken[i] = pads[i].buttons->get_just_pressed();
      std::sort(taken[i].begin(), taken[i].end());
      for (engine::GamepadButton b : taken[i]) presses.push_back(Press{Press::Pad{b, pads[i].entity}});
    }
    if (std::holds_alternative<phase::Arriving>(t.phase)) {
      for (const Press& press : presses)
        if (t.held.size() < kHeldPresses) t.held.push_back(press);
    } else if (allowed) {
      const bool enter = std::any_of(presses.begin(), presses.end(), confirms);
      // A skip still waiting for `update` is not replaced by a second press.
      if (enter && t.skip == kNoSkip) {
        t.skip = *allowed;
        if (*allowed == kSkipToTitle) t.title_return = false;
      }
    }
    keys.clear();
    for (std::size_t i = 0; i < pads.size(); ++i)
      for (engine::GamepadButton b : taken[i]) pads[i].buttons->clear_just_pressed(b);
    return;
  }
  if (idle && !t.held.empty()) {
    // A copy, since the erase would leave a reference pointing at the wrong press.
    const Press press = t.held.front();
    t.held.erase(t.held.begin());
    replay(press, keys, pads);
    t.replayed.push_back(press);
  }
}

// -- Engine side ------------------------------------------------------------------------------

namespace {

// The machine's stage in the engine: commands for nodes and sounds, the disc for clips.
class EngineStage final : public Stage {
 public:
  explicit EngineStage(engine::World& world) : world_(world), commands_(world) {}

  std::optional<movie::TransitionClip> open(std::string_view name) override {
    auto* disc = world_.find_resource<setup::Disc>();
    auto* images = world_.find_resource<engine::Assets<engine::Image>>();
    if (disc == nullptr || images == nullptr) return std::nullopt;
    return movie::TransitionClip::open(name, *disc, *images, world_.find_resource<misses::Misses>());
  }
  bool step(movie::TransitionClip& clip, double now) override {
    auto* images = world_.find_resource<engine::Assets<engine::Image>>();
    if (images == nullptr) return false;
    return movie::step(clip.playing, *images, now);
  }
  engine::Entity show(const movie::TransitionClip& clip) override {
    return commands_.spawn(engine::Node::full(), engine::ImageNode(clip.playing.image),
                           engine::GlobalZIndex{kClipZ});
  }
  void reshow(engine::Entity node, const movie::TransitionClip& clip) override {
    // The handle is copied into the command, which may run when the clip is gone; the node is
    // looked up again for the same reason.
    commands_.add([node, image = clip.playing.image](engine::World& w) {
      if (auto* n = w.get_mut<engine::ImageNode>(node)) n->image = image;
    });
  }
  void remove(engine::Entity node) override { commands_.despawn(node); }
  void play_track(movie::TransitionClip& clip, std::string_view name) override {
    auto* clips = world_.find_resource<engine::Assets<audio::Pcm>>();
    const auto* settings = world_.find_resource<audio::AudioSettings>();
    if (clips == nullptr || settings == nullptr || !clip.sound) return;
    kovo_audio::Clip track = std::move(*clip.sound);
    // Moving out of an optional leaves it engaged, so it is reset to mark the sound as used.
    clip.sound.reset();
    if (track.samples.empty()) return;
    audio::Pcm pcm;
    pcm.samples = std::make_shared<const std::vector<std::int16_t>>(std::move(track.samples));
    pcm.sample_rate = track.rate;
    pcm.channels = track.channels;
    const TrackSound how = sound_of(name, *settings);
    engine::AudioPlayer<audio::Pcm> player{clips->add(std::move(pcm)),
                                           engine::PlaybackSettings::despawn().with_volume(how.volume)};
    if (how.part) {
      commands_.spawn(std::move(player), TransitionSound{}, *how.part);
    } else {
      commands_.spawn(std::move(player), TransitionSound{});
    }
  }
  void stop_tracks() override {
    // Collected first, so nothing is despawned while the query is being walked.
    std::vector<engine::Entity> tracks;
    engine::Query<engine::Entity, engine::With<TransitionSound>>(world_).each(
        [&](engine::Entity e) { tracks.push_back(e); });
    for (engine::Entity e : tracks) commands_.despawn(e);
  }
  bool chime(std::uint32_t param) override {
    auto* sfx = world_.find_resource<sfx::MenuSfx>();
    if (sfx == nullptr) return false;
    sfx->effects.fire({2, static_cast<std::int32_t>(param)});
    return true;
  }
  void draw_leave(std::span<const look::Piece> pieces) override {
    const auto* screen = world_.find_resource<engine::State<Screen>>();
    look::SlotNodes slots(world_);
    look::show(commands_, slots, pieces, screen != nullptr ? screen->get() : Screen::Menu);
  }
  void request(Screen next) override {
    if (auto* state = world_.find_resource<engine::NextState<Screen>>()) state->set(next);
  }
  void stop_film_room() override {
    // Drops the playing movie but leaves `wanted`. Dropping it joins the decoding thread, which
    // can wait for the picture in hand.
    if (auto* room = world_.find_resource<movie::FilmRoom>()) room->current.reset();
  }

 private:
  engine::World& world_;
  engine::Commands commands_;
};

const Transition* find(const engine::World& world) { return world.find_resource<Transition>(); }

}  // namespace

void queue_presses(engine::ResMut<Transition> transition,
                   engine::ResMut<engine::ButtonInput<engine::KeyCode>> keys,
                   engine::Query<engine::Entity, engine::Gamepad&> pads) {
  // The list points into the pads and lives for this call only; held presses keep the entity and
  // look the pad up again.
  std::vector<PadButtons> list;
  pads.each([&](engine::Entity e, engine::Gamepad& pad) { list.push_back(PadButtons{e, &pad.buttons}); });
  queue_presses_on(*transition, *keys, list);
}

void advance(engine::World& world) {
  const auto& real = world.resource<engine::RealTime>();
  const double now = real.elapsed_secs_f64();
  const double delta = real.delta_secs_f64();
  EngineStage stage(world);
  update(world.resource_mut<Transition>(), now, delta, stage);
}

// Each phase except Idle must have a `change`; a new one without it does not compile here.
std::optional<std::uint16_t> changing_to(const Transition& transition) {
  return std::visit(
      [](const auto& phase) -> std::optional<std::uint16_t> {
        if constexpr (std::is_same_v<std::decay_t<decltype(phase)>, phase::Idle>)
          return std::nullopt;
        else
          return phase.change.to;
      },
      transition.phase);
}

bool idle(const engine::World& world) {
  const Transition* t = find(world);
  return t == nullptr || std::holds_alternative<phase::Idle>(t->phase);
}

// False while `draw_leave` puts up the old page's pieces and while the reel waits. Under the clips
// the new page is drawn already, kept hidden by `arrive` if it has a motion.
bool draws(const engine::World& world) {
  const Transition* t = find(world);
  return t == nullptr || !(std::holds_alternative<phase::Leaving>(t->phase) ||
                           std::holds_alternative<phase::Queued>(t->phase));
}

bool loop_runs(const engine::World& world) {
  const Transition* t = find(world);
  return t == nullptr || !(std::holds_alternative<phase::Queued>(t->phase) ||
                           std::holds_alternative<phase::Playing>(t->phase));
}

void TransitionPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(Transition{});
  // Between reading the input and the menu navigation: any later, and a page would act on presses
  // meant to be swallowed, or miss the replayed ones.
  app.add_systems(engine::PreUpdate,
                  engine::system(queue_presses).after(engine::InputSystems).before(pads::NavSystems));
  app.add_systems(engine::Update, engine::system(advance).in_set(TransitionSystems));
}

}  // namespace kovo_game::transition

kovo_game::audio::ChangeHold engine::SystemParam<kovo_game::audio::ChangeHold>::fetch(State&,
                                                                                      SystemContext& c) {
  // Without a transition resource nothing is held.
  const auto* change = c.world.find_resource<kovo_game::transition::Transition>();
  return kovo_game::audio::ChangeHold{change != nullptr && kovo_game::transition::holds_music(*change)};
}

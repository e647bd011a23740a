// transitions/: the changes from one front-end page to the next, and the disc's movies.
//
// Screen transitions: one change of front-end page carried from start to end. The leaving page
// slides or fades away, the console's short full-screen clips from /MOVIES/ cover the change with
// their own sound, and the arriving page settles, then slides or fades in. Presses made while a
// page arrives are held back and replayed one a frame afterwards; Enter or Start may cut some
// clips short.
//
// Screens are the console front end's screen numbers: 99 the title page, 4 the boot screen.
//
// The phase machine (`update`, `queue_presses_on`) works on plain values: the real clock's time,
// and a `Stage` that opens and steps clips, shows them, plays their sound and draws the leaving
// page. The engine systems `advance` and `queue_presses` hand it the engine's world.
//
// Phases, one way round: Idle -> (begin) Leaving -> (leave over) Queued -> (start time, first
// frame) Playing -> (last clip over) Arriving -> (settled and animated in) Idle. Queued goes
// straight to Arriving when there is no clip to play.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/schedule.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/transitions/movie.hpp"

namespace kovo_game::transition {

// -- Records ----------------------------------------------------------------------------------

// One screen change as its caller describes it.
struct ScreenChange {
  // Clips to play instead of the table's choice: none = the table chooses, empty = no clip.
  std::optional<std::vector<std::string_view>> clips;
  float delay_ms = 0.0f;  // before the first clip starts
  std::uint16_t from = 0;
  std::uint16_t to = 0;
  std::optional<Screen> next_screen;  // entered when the arriving phase begins
  bool back = false;                  // back up the page stack
  bool alt_clip = false;              // only changes the clip of screen 29
  bool chime = false;                 // the transition sound with parameter 0 at once
};

// One held key or gamepad button.
struct Press {
  struct Key {
    engine::KeyCode code = engine::KeyCode::Unidentified;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Pad {
    engine::GamepadButton button = engine::GamepadButton::South;
    engine::Entity gamepad;
    friend bool operator==(const Pad&, const Pad&) = default;
  };
  std::variant<Key, Pad> what;
  friend bool operator==(const Press&, const Press&) = default;
};

// The clips of one change.
struct Reel {
  std::optional<double> clip_ended;  // real seconds at which the current clip ended (or counts as ended)
  std::vector<std::string_view> names;
  std::optional<movie::TransitionClip> current;
  std::optional<movie::TransitionClip> next;  // opened ahead of time
  std::size_t index = 0;                      // of `current` in `names`
  double start = 0.0;                         // real seconds at which `current` may start
  bool first_title = false;                   // the long intro of the first arrival at the title page
};

namespace phase {
struct Idle {};
struct Leaving {
  double started = 0.0;
  ScreenChange change;
};
struct Queued {
  Reel reel;
  ScreenChange change;
};
struct Playing {
  Reel reel;
  ScreenChange change;
  engine::Entity node;  // the full-window image node showing the clip
};
struct Arriving {
  double started = 0.0;
  ScreenChange change;
};
}  // namespace phase
using Phase = std::variant<phase::Idle, phase::Leaving, phase::Queued, phase::Playing, phase::Arriving>;

// How one group of pieces moves: times in milliseconds, speed in 640 x 480 units a millisecond.
struct Motion {
  enum Kind : std::uint8_t { FadeIn = 0, FadeOut = 1, SlideIn = 2, SlideOut = 3 };
  float start_ms = 0.0f;
  float end_ms = 0.0f;
  float speed = 0.0f;
  std::uint8_t kind = FadeIn;
};

// A pending front-end transition sound.
struct PendingSound {
  double at = 0.0;
  std::uint32_t param = 0;
  friend bool operator==(const PendingSound&, const PendingSound&) = default;
};

// Skip requests (`Transition::skip`).
inline constexpr std::uint8_t kSkipToTitle = 0;  // jump to the title's last clip
inline constexpr std::uint8_t kCutShort = 1;     // cut the current clip short
inline constexpr std::uint8_t kNoSkip = 2;

// At most this many presses are held while a page arrives.
inline constexpr std::size_t kHeldPresses = 8;

// The engine resource.
struct Transition {
  std::optional<PendingSound> sound;
  Phase phase;
  std::vector<look::Piece> kept;  // the last page the menus drew
  std::vector<Press> held;        // held back while a page arrives
  std::vector<Press> replayed;    // replayed in the last update, released in this one
  std::vector<double> starts;     // real start time of every change begun, in order
  std::optional<engine::Entity> node_to_remove;
  double idle_seconds = 0.0;  // real seconds spent Idle
  bool title_seen = false;    // the title page was reached by a forward change
  bool title_return = false;  // this change is a forward return to the seen title page
  std::uint8_t skip = kNoSkip;

  // Starts a change at real time `now`, replacing any change in progress (its clips are closed).
  void begin(ScreenChange change, double now);
  // Replaces the kept page with copies of `pieces`. The menus call it after `arrive`, every draw.
  void keep(std::span<const look::Piece> pieces);
  // Moves and fades the arriving page's pieces in place; nothing unless Playing or Arriving.
  void arrive(std::span<look::Piece> pieces, double now) const;
};

// -- Tables -----------------------------------------------------------------------------------

// Screens that count as one (7 and 8 as 7, 12 to 19 as 11, ...); any other screen is itself.
[[nodiscard]] std::uint16_t reported(std::uint16_t screen);
// Milliseconds the arriving page waits before its effect starts.
[[nodiscard]] float settling_ms(std::uint16_t to, std::uint16_t from);
// Milliseconds the arriving page's effect lasts after settling.
[[nodiscard]] float arrival_ms(std::uint16_t to);
// The clips a change plays when it names none of its own (`title_seen` as the change leaves).
[[nodiscard]] std::vector<std::string_view> clips_for(const ScreenChange& change, bool title_seen);

// The front-end transition sound a reel starting with clip `name` schedules: its parameter and
// its delay in frames of 1/60 s; none for names that give none.
struct Cue {
  std::uint32_t param = 0;
  std::uint32_t frames = 0;
  friend bool operator==(const Cue&, const Cue&) = default;
};
[[nodiscard]] std::optional<Cue> cue_of(std::string_view name);

// How a clip's own sound track plays: its volume, and the volume group later volume changes
// reach (none for the two clips that always play at full volume).
struct TrackSound {
  float volume = 1.0f;
  std::optional<audio::Part> part;
};
[[nodiscard]] TrackSound sound_of(std::string_view name, const audio::AudioSettings& settings);

// Moves the pieces at progress `p` ms: group 1 by `slide`, group 0 by `fade`, others untouched.
void apply_motion(std::span<look::Piece> pieces, const Motion& slide, const Motion& fade, float p);

// Whether the music waits for the change: a clip is loading or playing, other than the title's
// last clip "xmt0015.nfx".
[[nodiscard]] bool holds_music(const Transition& transition);

// -- The phase machine ------------------------------------------------------------------------

// What the machine needs from the world around it.
class Stage {
 public:
  virtual ~Stage() = default;
  // The clip of that name; none when it is absent (no disc, a missing or unusable file).
  virtual std::optional<movie::TransitionClip> open(std::string_view name) = 0;
  // Advances the clip to the frame due at `now`: true when it took a new frame. Sets the clip's
  // ended flag once its last frame was reached or its decoder stopped.
  virtual bool step(movie::TransitionClip& clip, double now) = 0;
  // A node showing the clip's frame over the whole window, above every page.
  virtual engine::Entity show(const movie::TransitionClip& clip) = 0;
  virtual void reshow(engine::Entity node, const movie::TransitionClip& clip) = 0;
  virtual void remove(engine::Entity node) = 0;
  // Starts the clip's own sound track (taking it from the clip), or plays nothing.
  virtual void play_track(movie::TransitionClip& clip, std::string_view name) = 0;
  // Stops every clip sound track playing.
  virtual void stop_tracks() = 0;
  // Fires the front-end transition sound; false when there are no front-end sound effects.
  virtual bool chime(std::uint32_t param) = 0;
  // Draws the leaving page's animated copies.
  virtual void draw_leave(std::span<const look::Piece> pieces) = 0;
  // Requests the next Screen state.
  virtual void request(Screen next) = 0;
  // Stops the film room's movie (nothing when there is none).
  virtual void stop_film_room() = 0;
};

// One update at real time `now`, `delta` real seconds after the last.
void update(Transition& transition, double now, double delta, Stage& stage);

// Kind 0 jumps to the title's last clip, kind 1 cuts the current clip short.
void take_skip(std::uint8_t kind, Reel& reel, double now, Stage& stage);

// One gamepad as the press queue sees it.
struct PadButtons {
  engine::Entity entity;
  engine::ButtonInput<engine::GamepadButton>* buttons = nullptr;
};
// Holds, swallows and replays this frame's presses; `pads` in entity order.
void queue_presses_on(Transition& transition, engine::ButtonInput<engine::KeyCode>& keys,
                      std::span<const PadButtons> pads);

// -- Engine side ------------------------------------------------------------------------------

// Marks every entity playing a clip's sound track.
struct TransitionSound {};

// Holds `advance`; systems that must see this update's change are ordered after it.
inline constexpr engine::SystemSet TransitionSystems{"transition::TransitionSystems"};

// PreUpdate, after the engine's input step and before the pads' navigation.
void queue_presses(engine::ResMut<Transition> transition,
                   engine::ResMut<engine::ButtonInput<engine::KeyCode>> keys,
                   engine::Query<engine::Entity, engine::Gamepad&> pads);
// Update, in TransitionSystems.
void advance(engine::World& world);

// The screen the change in progress goes to (the phase's change, whatever the phase but Idle);
// none while idle. The menus hide their cursor while a sliding page changes.
[[nodiscard]] std::optional<std::uint16_t> changing_to(const Transition& transition);

// Run conditions; without the resource every one holds.
[[nodiscard]] bool idle(const engine::World& world);       // Idle
[[nodiscard]] bool draws(const engine::World& world);      // neither Leaving nor Queued
[[nodiscard]] bool loop_runs(const engine::World& world);  // no reel: Idle, Leaving or Arriving

// Inserts Transition when absent; queue_presses and advance at their places.
struct TransitionPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::transition

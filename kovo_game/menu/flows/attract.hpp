// The attract loop: when the title page or the main page stands untouched for the demo delay
// (90 s, or the disc's "demo_delay" in "/CSCRIPTS/AUTOEXEC.CFG", or --demo-delay) and then four
// more seconds, the front end sets up a match of two computer teams on a random court and plays
// it; the next time it replays the title sequence instead, and the two take turns for as long as
// nobody touches the controls. The player's own match set-up is put aside while a demo runs and
// comes back whole when the menus are entered again.
//
// All times are the engine's real clock in seconds. `step` is the loop over plain values, so it
// runs on a scripted clock without the engine; `idle` adapts it to the menu frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/sound/menu_music.hpp"
#include "kovo_game/transitions/transition.hpp"

namespace kovo_game::attract {

// The screen numbers of the two idle pages.
inline constexpr std::uint16_t kTitlePage = 99;
inline constexpr std::uint16_t kMainPage = 3;
inline constexpr double kDefaultDelay = 90.0;
inline constexpr double kCountdown = 4.0;
// The screen the demo's change goes to.
inline constexpr std::uint16_t kDemoScreen = 44;
// Draws of a court or a home team before giving up on finding another.
inline constexpr std::uint32_t kDraws = 10'000;

// A clock that stands still while paused.
struct PausableClock {
  bool paused = false;
  double paused_at = 0.0;    // at the last pause
  double start = 0.0;        // at the last start or resume
  double accumulated = 0.0;  // counted before the last pause
  std::uint16_t page = 0;    // the idle page it belongs to (99 or 3)

  [[nodiscard]] static PausableClock started(double now, std::uint16_t page);
  [[nodiscard]] double elapsed(double now) const;
  void pause(double now);
  void resume(double now);
  friend bool operator==(const PausableClock&, const PausableClock&) = default;
};

// The loop's state (an engine resource).
struct Idle {
  std::optional<std::uint32_t> last_court;  // 0..9, of the last demo
  std::optional<PausableClock> idle_clock;  // how long the idle page has stood untouched
  std::optional<PausableClock> countdown;   // the four seconds after the delay
  double delay = kDefaultDelay;
  bool demo_shown = false;  // the last countdown started a demo: the next replays the title
};

// The player's set-up put aside by a demo, and when the demo's end began (written by the match
// flow). An engine resource.
struct Before {
  std::optional<double> ending;
  std::optional<setup::MatchSetup> setup;
};

// --demo-delay's seconds, which replace the disc's (an engine resource, present only when given).
struct DelayOverride {
  double seconds = kDefaultDelay;
};

// The delay a configuration file gives: its last line whose first word is exactly
// "demo_delay" and whose second word reads as a finite decimal number of 0 or more; text from
// "//" on is a comment. None when no line counts.
[[nodiscard]] std::optional<double> delay_of(std::string_view config);

// Whether court `c` (0..9) may be played: the rewards' open-court rule.
[[nodiscard]] bool court_open(const setup::Disc& disc, const story::Story& story, std::uint32_t c);

// What starting a demo changes besides the loop's own state.
struct TurnParams {
  setup::MatchSetup& setup;
  const setup::Disc& disc;
  const story::Save& save;
  story::Running& running;
  Before& before;
  audio::MenuSongCue& cue;
  session::Session* session = nullptr;  // the run's dice, when there are any
};

// What the menus show and do this frame.
struct Frame {
  double now = 0.0;
  bool any_press = false;  // any key or pad button just pressed
  bool held = false;       // the menus are busy, a save dialog runs, or a typing entry is open or just closed
};

// What a frame of the loop did.
enum class Turn : std::uint8_t { None, Demo, Title };

// One frame of the loop while the Screen is Menu.
Turn step(Idle& idle, menu::Menus& menus, transition::Transition& change, const Frame& frame,
          TurnParams& turn);

// The demo's set-up and start: the player's set-up kept (an older one not yet restored wins),
// the demo's rules, court and teams drawn, the story context dropped, the menus back at the
// title and the change to the loading screen begun at `now` from `from`.
void start_demo(Idle& idle, menu::Menus& menus, transition::Transition& change, std::uint16_t from,
                double now, TurnParams& turn);

// -- Engine side ------------------------------------------------------------------------------

// Startup: the delay from --demo-delay, else from the disc's configuration, else 90 s.
void read_delay(engine::ResMut<setup::Disc> disc, engine::ResMut<Idle> idle,
                engine::OptRes<DelayOverride> given);
// Every menu frame, among the menus' systems.
void idle(menu::MenuInput input, engine::Res<engine::RealTime> real, engine::OptResMut<Idle> idle,
          engine::OptResMut<menu::Menus> menus, engine::OptResMut<transition::Transition> change,
          engine::OptRes<card::Card> card, engine::OptRes<typing::Typing> typing,
          engine::OptResMut<setup::MatchSetup> setup, engine::OptRes<setup::Disc> disc,
          engine::OptRes<story::Save> save, engine::OptResMut<story::Running> running,
          engine::OptResMut<Before> before, engine::OptResMut<audio::MenuSongCue> cue,
          engine::OptResMut<session::Session> session);
// On entering the menus: the set-up a demo put aside comes back whole.
void restore(engine::OptResMut<Before> before, engine::OptResMut<setup::MatchSetup> setup);
// The idle page (kTitlePage or kMainPage) whose countdown runs towards the demo (the last countdown
// replayed the title, so this one starts the demo); none otherwise. The menus draw the title page's
// loading prompt, and hide the main page's cursor behind its loading line, while it holds.
[[nodiscard]] std::optional<std::uint16_t> demo_coming(const Idle& idle);
// The menus take presses unless the main page's countdown runs.
[[nodiscard]] bool takes_presses(const engine::World& world);
[[nodiscard]] bool takes_presses(const Idle& idle);

struct AttractPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::attract

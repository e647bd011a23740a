// The screens on the way into a match and back: the Loading state shows the loading screen, loads
// the match once the picture has been up for a few frames, may wait for a press (and show the
// controller pages and the lesson page), then enters Playing, or Lobby online; a failed load goes
// back to the menus with its message. The Returning state shows a picture on the way back, offers
// the save where something changed, and hands over to the menus through a page transition.
//
// Times are the real clock's: loads wait 0.3 s (1.2 s with the console's load times), the return
// holds 0.6 s (3.27 s).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/pages/page.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::game {

// ---- Rules --------------------------------------------------------------------------------------
// The load kind (loading::Mode): a career event 4, a league game 3, a lesson 1; without a story
// context 0 for the attract demo's match, else 2.
[[nodiscard]] std::uint8_t load_mode(const story::Running* running, const setup::MatchSetup& setup);
// The My Rules game mode (0 to 7) whose rules the set-up plays; 0 when none matches.
[[nodiscard]] std::uint8_t game_mode_of(const kovo_sim::rules::Rules& rules);
// The least time the loading screen is up before the load, and the return screen's hold.
[[nodiscard]] double loading_wait(bool original);
[[nodiscard]] double return_hold(bool original);
// The loading screen's frames counted before the load.
inline constexpr std::uint32_t kFramesBeforeLoad = 3;

// The unlocked picture cards for the way back: bit k for each card of the table's group 5 whose
// third column k is below 20 and that is free (unlock column 0) or owned by the story.
[[nodiscard]] std::uint32_t unlocked_cards(std::span<const kovo_assets::db::Card> cards,
                                           const kovo_sim::career::story::Story& story);
// The story's progress as LoadingCards::back reads it.
[[nodiscard]] std::uint64_t story_progress(const kovo_sim::career::story::Story& story);
// Whether the way back offers the save. Never online; a lesson (mode 1) always, the demo (mode 0)
// never; otherwise not when returning to the Update Team or Congratulations page, or to a
// tournament page whose bracket in the save is won or out, and else when the options differ from
// the match's start or something in the match asked for a save.
[[nodiscard]] bool offers_save(bool online, std::uint8_t mode, const std::optional<menu::Page>& page,
                               const kovo_sim::career::story::Story* story, bool options_changed,
                               bool save_needed);

// ---- Loading ------------------------------------------------------------------------------------
// On entering Loading: the screen's camera and its LoadingScreen (a blank one for a rematch), the
// load kind, the picture card and the caption lines.
void spawn_loading(engine::World& world);

// The frames and the start time load_after_a_frame counts.
struct LoadClock {
  std::uint32_t frames = 0;
  std::optional<double> start;
};
// Every frame of Loading until the match is loaded: waits the frames and the time (not for a
// rematch), loads, and on failure logs it, leaves "Could not load the match: <error>" in
// menu::Message and asks for Menu. On success it asks for Lobby online, else for Playing, unless
// the screen waits for a press (never online, for the demo or a rematch): then stage 1.
void load_after_a_frame(engine::World& world, engine::Local<LoadClock> clock);

// A confirming press this frame: Enter, Space or J, or any gamepad's South button.
[[nodiscard]] bool loading_press(engine::World& world);
// After the load, each press moves the screen on (the controller pages with on-screen help, the
// lesson page for a lesson) and the last one asks for Playing.
void loading_keys(engine::World& world);

// The loading screen's pieces on the front-end layer; nothing while a rematch loads.
void draw_loading(engine::World& world);

// ---- Returning ----------------------------------------------------------------------------------
// On entering Returning: the camera, whether the save is offered, and the return picture.
void spawn_return(engine::World& world);
// Once the return screen has been up its hold: the save card when offered, run to its end, then
// a request for Menu.
void return_after_the_load(engine::World& world);
// Turns the request for Menu into a page transition to the page's screen when it has one.
void leave_return(engine::World& world);

// ---- Leaving Playing ----------------------------------------------------------------------------
// Un-pauses the virtual clock and hands the world's generator back to the run's dice.
void leave(engine::World& world);

}  // namespace kovo_game::game

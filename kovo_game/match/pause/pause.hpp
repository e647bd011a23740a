// match/pause/: the pause menu, its screen and the rematch rules dialog.
//
// The pause menu of a match: its keys (the ten-row list, the controller and music pages, the quit
// question, the challenger question when an unseated pad presses Start, the notice of a removed
// controller and the short pause of an online match), the frames the rematch house-rules dialog
// owns, the end of the attract demo on a pause key, and the drawing of all of it.
//
// Both systems run in Update while Playing, `game::draw_pause` after `game::pause`. Their state
// is game::Paused; its `frozen` flag (the pause open in an offline match) is what stops the
// fixed step, the camera, the HUD step, the screen effects and the crowd. Online the match never
// freezes.
//
// The key handling is `pause::keys`, a pure function of the pause state, the frame's presses and
// the match's context, so the key tables run without the app.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/match/pause/screen.hpp"
#include "kovo_game/menu/flows/attract.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/settings/volumes.hpp"

namespace kovo_game::pause {

// What the match counts for.
enum class Kind : std::uint8_t { Quick, CareerEvent, League, Lesson };
[[nodiscard]] Kind kind_of(const story::Running& running);
// The kind's number for the quit question's rows: 2 quick match, 5 career event, 4 league game,
// 1 lesson.
[[nodiscard]] std::uint8_t quit_kind(Kind kind);

// The list rows that are dimmed and skipped: row 2 in a quick match of more than two seats or a
// league game of more than one; rows 1, 6 and 7 in a lesson; row 9 once the match is over.
[[nodiscard]] Hidden hidden_rows(Kind kind, std::size_t seats, bool over);

// Whether the device that pressed pause plays here. Only an offline quick match with people in
// it asks: there a device counts when a seat takes any device or that one.
[[nodiscard]] bool seated(const std::optional<controls::Device>& presser, const controls::Control* control,
                          bool online, Kind kind);

// The seat the controller page edits: the first seat with a device of its own (its position, at
// most 3), else 0.
[[nodiscard]] std::size_t edited_seat(const controls::Control* control);

// The presses of one frame.
struct Keys {
  bool pause = false;    // Escape, P; Start
  bool confirm = false;  // Enter, Space, J; South, Start
  bool back = false;     // Escape, Backspace; East, North
  bool up = false;
  bool down = false;
  bool left = false;
  bool right = false;
};
[[nodiscard]] Keys keys_of(const menu::MenuInput& input);

// What the keys see of the match.
struct Context {
  Kind kind = Kind::Quick;
  Hidden hidden{};
  bool over = false;
  bool online = false;
  bool seated = true;     // the presser of pause plays here
  std::size_t songs = 0;  // path songs, at most 20
  std::size_t seat = 0;   // the seat the controller page edits
};

// The settings the pause edits.
struct Settings {
  options::Options options;
  audio::AudioSettings audio;
  pads::PadSettings pads;
};

// What a frame asks of the rest of the match.
struct Actions {
  bool leave = false;         // the story context dropped, back to the menus
  bool join = false;          // with leave: the front end opens on the name and seat page
  bool rules_dialog = false;  // the rematch house-rules dialog opens
  bool closed = false;        // the pause was open when the frame began and is closed now
};

// One frame of the pause keys once the rematch dialog and the demo have had their turn: opens,
// closes and moves through the pause, steps the settings, answers the questions, and ends the
// frame's bookkeeping (`frames`, `page`, `quitting`, `frozen`).
[[nodiscard]] Actions keys(game::Paused& paused, const Keys& keys, const Context& context,
                           Settings& settings);

// The attract demo's frame: with no end begun, a pause key begins it at `now` (and answers
// Ends); once begun, the demo leaves when `now` is `wait` seconds past it.
enum class Demo : std::uint8_t { Plays, Ends, Leaves };
[[nodiscard]] Demo demo_frame(attract::Before& before, bool pause_key, double now, double wait);
// The wait after the pause key: 0.3 s, 0.97 s with the console's load times.
[[nodiscard]] double demo_wait(bool original);

}  // namespace kovo_game::pause

namespace kovo_game::game {

// The rows of the pause menu's quit question for a match kind (1 lesson, 2 quick match, 4 league
// game, 5 career event): game texts 2 and 3, and for a quick match (kind & 6 == 2) the third row
// of pause.txt line 14. A missing text is an empty row.
[[nodiscard]] std::vector<std::string> quit_rows(const boards::Gm& gm, std::uint8_t kind);

// Update while Playing: the pause's keys and their effects on the match. Nothing without
// game::Paused.
void pause(engine::World& world);
// Update while Playing, after `pause`: the pause screen's pieces on the pause nodes; every node
// hidden without the look, the game texts or the pause state.
void draw_pause(engine::World& world, engine::Local<boards::Panels> panels);

}  // namespace kovo_game::game

// The lessons menu inside a lessons match and the instruction pages the lesson referee puts up:
// opening the menu when the match starts, its keys (a picked lesson restarts play inside the
// match), the key that puts a page away, and the fixed-tick animation of the prompt and the page.
// With the pause open neither key system acts.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_game/data/school.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/match/hud/school_menu.hpp"
#include "kovo_game/match/hud/school_prompt.hpp"

namespace kovo_game::game {

// The menu keys of one frame, the first that counts: confirm (Enter, Space, J, the pad's South),
// back (Backspace, the pad's East or North; Escape belongs to the pause), one list key alone
// (E or the right shoulder +1, Q or the left shoulder -1), up, down.
struct LessonKeys {
  bool confirm = false;
  bool back = false;
  bool pause = false;
  bool next_list = false;
  bool previous_list = false;
  bool up = false;
  bool down = false;
};
struct LessonCommand {
  std::uint32_t kind = 0;  // as LessonMenu::key takes it
  std::int32_t delta = 0;
};
[[nodiscard]] std::optional<LessonCommand> lesson_command(const LessonKeys& keys);

// The side a picked lesson is played for (data/school.hpp).
using school::lesson_side;

// The prompt a picked lesson starts with: its goal and hint lines and its button, hidden.
[[nodiscard]] school_prompt::Prompt lesson_prompt(std::uint64_t lesson);

// On entering Playing: the menu closed and reset, then opened on the running lesson.
void open_school_menu(engine::World& world);
// Update, before the pause: the open menu's keys; a picked lesson starts at once.
void school_menu_keys(engine::World& world);
// Update, before the pause: confirm puts a shown page away, its press settled in the world.
void school_page_keys(engine::World& world);
// FixedUpdate beside the HUD's step: school_prompt::step.
void school_prompt_step(engine::World& world);

// The page art an instruction page draws: the away team's HUD badge (by the HUD picture number of
// its team record), the HUD sheet and the target marker's three on-screen pictures.
[[nodiscard]] school_prompt::PageArt page_art(const engine::World& world);
// Update, after the pause: with the pause closed, the shown instruction page, else the open
// lessons menu; nothing without the look or the game texts. The menu's nodes show what was drawn
// (an empty list hides them).
void draw_school_menu(engine::World& world, engine::Local<boards::Panels> panels);

}  // namespace kovo_game::game

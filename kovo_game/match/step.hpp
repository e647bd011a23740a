// The offline match driver: once per fixed tick `step_sim` steps the client's world, publishes the
// tick's events, keeps the client's box score, writes the --events log, referees a running lesson
// and turns the events into play-by-play lines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/ecs/system.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/school.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/hud/school_menu.hpp"
#include "kovo_game/match/hud/school_prompt.hpp"
#include "kovo_game/match/hud/state.hpp"
#include "kovo_game/match/results.hpp"
#include "kovo_sim/events/event.hpp"

namespace kovo_game::game {

// --- The lesson prompt's texts -------------------------------------------------------------------

// One lesson's prompt: the game-text ids of its hint (line 2) and goal (line 1) and its button
// selector (school_prompt::button_glyph gives its glyph); none for a lesson without an icon.
struct PromptRow {
  std::uint16_t body = 0;
  std::uint16_t title = 0;
  std::optional<std::uint8_t> icon;
};
inline constexpr std::array<PromptRow, 26> kPromptRows{{
    {0x5A6E, 0x5A79, 0},
    {0x5A6E, 0x5A7A, 1},
    {0x5A6E, 0x5A7B, 1},
    {0x5A6F, 0x5A7C, 1},
    {0x5A6F, 0x5A84, 1},
    {0x5A6E, 0x5A7D, 0},
    {0x5A6E, 0x5A7E, 2},
    {0x5A6E, 0x5A80, 0},
    {0x5A6E, 0x5A81, 2},
    {0x5A6E, 0x5A82, 3},
    {0x5A71, 0x5A9A, 2},
    {0x5A71, 0x5A83, 3},
    {0x5A70, 0x5A89, 1},
    {0x5A72, 0x5A8A, 1},
    {0x5A71, 0x5A8B, 1},
    {0x5A6E, 0x5A8D, 6},
    {0x5A73, 0x5A8E, std::nullopt},
    {0x5A6E, 0x5A85, 0},
    {0x5A71, 0x5A9B, 0},
    {0x5A75, 0x5A9C, 0},
    {0x5A74, 0x5A8F, 2},
    {0x5A74, 0x5A90, 1},
    {0x5A9E, 0x5A9D, 7},
    {0x5A6E, 0x5A1C, 4},
    {0x5A6F, 0x5A1A, 5},
    {0x5A71, 0x5A1B, 1},
}};

// The prompt of lesson row `lesson` (0..25; a larger one changes nothing) asked for once more: one
// more show (the goal line taken on the first), the hint line and the button glyphs (lesson 16
// none; lesson 17 glyph 14, a "+" and glyph 3), shown with its goal line at full opacity.
void show_prompt(school_prompt::Prompt& prompt, std::uint64_t lesson);

// Carries out one request of the lesson referee: show the prompt of a lesson row (kovo_game's
// show_prompt), hide it, show an instruction page (26..32 marked seen in the story, trophy rewards
// settled, held buttons settled in the world), reset the shot clock to the rules' length, or empty
// a team's meter. Absent prompt or page resources are skipped.
void apply_lesson_post(const kovo_sim::career::school::Post& post, Sim& sim,
                       kovo_sim::career::story::Story& story, school_prompt::Prompt* prompt,
                       school_prompt::Page* page);

// A lesson the referee decided: recorded in the story when the set-up binds a lessons user, the
// save's rewards settled, `outcome` set and the prompt hidden. The menu reopens on the lesson
// unless it is absent or this pass completed all 26 lessons with the completion reward still to
// come; then the world leaves lesson mode.
void settle_lesson(Sim& sim, std::uint8_t lesson, bool passed, story::Save& save, LessonPassed& outcome,
                   const setup::MatchSetup& setup, school_menu::LessonMenu* menu,
                   school_prompt::Prompt* prompt);

// --- Events ------------------------------------------------------------------------------------

// A player's action as the events log writes it: "Shooting script 3 fade true", "Dunking row 40
// Advanced", "Layup row 2", "PumpFake script 5", "Passing row 12", else the bare variant name.
[[nodiscard]] std::string action_text(const kovo_sim::body::player::Action& action);

// The play-by-play line of one event (none for an event that has none, or one naming a player or
// a team that `players` or `teams` does not hold). Team names are the sides' nicknames.
[[nodiscard]] std::optional<std::string> play_by_play(const kovo_sim::Event& event,
                                                      const setup::PlayerNames& players,
                                                      const setup::TeamNames& teams);

// After a tick: mirrors the world's box score into `stats` (a negative counter shown as 0), counts
// special passes and fakeouts, keeps each passer's pass style, and for every event with a line logs
// it and makes it the sim's `play_line`. Players or columns outside the lists are skipped.
void note_events(Sim& sim, Stats& stats, std::span<const kovo_sim::Event> events,
                 const setup::PlayerNames& players, const setup::TeamNames& teams);

// The tick's records in the events log: the ball state when it changed, each player's action text
// when it changed, every event; then the buffer is written out. Write errors are ignored.
void log_tick(EventLog& log, const kovo_sim::World& world);

// Whether the big special-move banner holds the match this tick: a staged special move runs, the
// HUD shows the banner with the burst, and its burst has not begun to clear (frame 32 on), unless
// the cheat that lets play run through the banner (word 10) is on.
[[nodiscard]] bool banner_holds(const kovo_sim::World& world, const hud::HudState* hud,
                                const setup::MatchCheats* cheats);

// --- The fixed step ------------------------------------------------------------------------------

// FixedUpdate, in the set SimStep after the controls have written the inputs.
void step_sim(engine::ResMut<Sim> sim, engine::ResMut<TickEvents> tick_events, engine::ResMut<Stats> stats,
              engine::Res<story::Running> running, engine::ResMut<story::Save> save,
              engine::ResMut<LessonPassed> lesson_passed, engine::ResMut<school::LessonRun> lesson_run,
              engine::Res<setup::MatchSetup> setup, engine::Res<setup::PlayerNames> player_names,
              engine::Res<setup::TeamNames> team_names, engine::OptRes<tape::Tape> tape,
              engine::OptResMut<EventLog> log, engine::OptResMut<school_menu::LessonMenu> menu,
              engine::OptResMut<school_prompt::Prompt> prompt, engine::OptResMut<school_prompt::Page> page,
              engine::OptResMut<setup::Level2At> level2_at, engine::OptRes<hud::HudState> hud,
              engine::OptRes<setup::MatchCheats> cheats);

}  // namespace kovo_game::game

// shell/: the program assembled from above: the start-up, the command line and the scripted runs.
//
// The client's start-up: everything that can fail with a message happens before the window opens;
// then the engine application is assembled and run until the window closes.
//
// The start-up's steps, in order:
//   1, 2   the disc image (--iso, else the search) checked, then opened: one that is not the
//          game's disc in good order ends the start with the check's lines (game_disc.hpp)
//   3      --roster-db / KOVO_ROSTER_DB: the roster-mod override, "roster: tables from <folder>"
//   4      --v3, --v1 / KOVO_V3_GC, KOVO_V1_GC: each GameCube disc registered ("gamecube: v3gc
//          (<n> characters) from <path>"), or a warning; the start goes on
//   5      --roster / KOVO_ROSTER: the roster file installed
//   6      --hires / KOVO_HIRES: the HD texture pack installed ("hires: <n> of the pack's <m> images
//          used"), or a warning; the start goes on. The pack's later warnings are written each
//          frame they arise
//   7      the disc's tables, texts and ball
//   8      the save's place; at the default place an earlier save is brought over ("save: copied
//          <from> to <save>"), and the save's folder is made
//   9      --convert-save needs --import-save; --import-save imports the console save into a new
//          save at the save's place ("save import: <line>", "Imported save written to <save>"),
//          and --convert-save then ends the run
//   10     the motion data: the executable's scripts, gaits and idle programs, the staged
//          scripts, every clip, the match's disc data and the channel programs
//   11     the random names of the created-player screens
//   12     the save loaded; a new save gets the console's default record tables
//   13     the save's created players into the roster file's places, its notes ("roster: <note>")
//   14, 15 the story repaired against the tables ("save: dropped <n> entries that point past the
//          disc's tables"), its created players and teams written into them
//   16, 17 the original roster and the host check ("roster: not for hosting online: <why>")
//   18-20  the two teams, the match set-up (difficulty from the save's options, easy without
//          them), the run's dice; the loading cards take its first draw
//   21     --level2-at: the match set-up turned into the School's game (its rules, its court
//          and its two teams)
//   22     --host, --create, --join: hosting or proposing with a roster the host check refused
//          ends the start with that refusal (a disc without the netplay data ends it too); else
//          the online session (the server bound when hosting, the join address resolved), the
//          match marked online, its seats left to the lobby and people playing it whatever
//          --demo says
//   23-25  the first Screen, the application (the render plugin beside the engine's default
//          plugins; the client's plugins from the credits to the online front end, see
//          add_client_plugins; the court sun and the front end's readers at Startup; the
//          run's aids of the command line and its scripted run), the run
#pragma once

#include <memory>
#include <optional>

#include "base/error.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/shell/args.hpp"
#include "kovo_sim/career/records.hpp"

namespace engine {
class App;
}

namespace kovo_game {

// The first Screen: online, Loading when this client proposes the match (hosting or --create)
// and Lobby for a plain join; else Loading when a match was picked; else, in a --keys run, Boot
// only with --intro; else Boot with --intro, Menu with --no-intro, and without either Menu for a
// --screenshot run and Boot otherwise.
[[nodiscard]] Screen initial_screen(const GameArgs& args);

// Whether a match plays its intro before the toss: as --intro or --no-intro says, else only for a
// run that is not scripted.
[[nodiscard]] bool intro_enabled(const GameArgs& args);

namespace session {
struct Session;
}
namespace setup {
struct Disc;
struct MatchSetup;
}  // namespace setup

// The run's dice (step 20): --seed, else 2002 for a scripted run or one with --events, else the
// wall clock.
[[nodiscard]] session::Session dice_for(const GameArgs& args);
// The next match's set-up (steps 18, 19): the teams of --teams (else the first two of the table
// with three players), the court of --court (else the table's first), the command line's rules,
// the difficulty of --difficulty, else of the saved options (easy without them), the seed of
// --seed or 2002, the demo flags of --demo.
[[nodiscard]] kovo_base::Result<setup::MatchSetup> match_setup_for(
    const GameArgs& args, const setup::Disc& disc,
    const std::optional<kovo_sim::career::records::Settings>& saved = std::nullopt);

// The clear colour of the window.
inline constexpr float kClearR = 0.53f, kClearG = 0.70f, kClearB = 0.86f;

// The client's subsystems in the start-up's order (step 24: the credits first, then the boot
// screen, the menus, the attract loop and the screen transitions before the rest) and the
// front end's start-up readers. The caller has inserted the resources and the first Screen.
void add_client_plugins(engine::App& app);
// Steps 1 to 24: the application ready to run, or none when the run ends before its window
// (--convert-save); a failure is the text to show after "error: ".
[[nodiscard]] kovo_base::Result<std::unique_ptr<engine::App>> assemble(const GameArgs& args);

// Runs the application's frames until it exits and gives its exit code. A broken rule of our own
// (kovo_base::Panic) in any system ends the run instead, as a failure that names the rule and,
// while a match is played, the ticks it had stepped: "the match stopped after tick <n>: <rule>".
// Nothing runs after it, so the save stays as it was last written.
[[nodiscard]] kovo_base::Result<int> run_frames(engine::App& app);

// Starts the game and returns once its window has closed; a failure is the text to show after
// "error: ".
[[nodiscard]] kovo_base::Result<void> run(const GameArgs& args);

}  // namespace kovo_game

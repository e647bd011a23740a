// The usage text of --help and of an unknown argument.
#include <string>
#include <string_view>
#include <vector>

#include "kovo_game/shell/args.hpp"

namespace kovo_game {

namespace {

// One option: its name and its help, lines separated by "\n". The help starts in column 17;
// continuation lines are indented by 16 spaces.
struct Entry {
  // The text as printed, dashes included. Nothing here parses it, so one entry may cover two
  // options, as "--v3, --v1" does.
  std::string_view name;
  // Both members are views that own nothing, so the text behind them has to last until
  // append_entries has copied it into the output. String literals do. Lines are never wrapped
  // here, so a long help text carries its own breaks.
  std::string_view help;
};

// Both the padding after a name and the indent of continuation lines come from this value, so
// changing it moves them together. The synopsis and the controls table are spaced by hand inside
// their literals and would stay where they are.
constexpr std::size_t kHelpColumn = 16;  // spaces before the help

// Appends to what is already in the output and ends each row it writes with a newline, so a
// section can follow directly. Entries are printed in list order. Only the first row of an entry
// carries the name; the rest are indented to the help column.
void append_entries(std::string& out, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    std::string line = "  " + std::string(e.name);
    // The + 1 keeps at least two spaces between name and help on this branch. With the two leading
    // spaces, "--difficulty" gives 14 characters, 15 < 16 holds, and the line is padded to 16. A
    // 13-character name gives 15 and falls to the other branch.
    if (line.size() + 1 < kHelpColumn) {
      line.resize(kHelpColumn, ' ');
    } else {
      // "--import-save" makes a line of exactly 15 characters, so one space still lands the help
      // in its column. A longer name gets two spaces and pushes its first help line to the right:
      // "--convert-save" makes 16, so its help starts after 18 characters. Continuation lines keep
      // the normal indent even then.
      line += line.size() + 1 == kHelpColumn ? " " : "  ";
    }
    std::string_view help = e.help;
    bool first = true;
    // An entry with empty help never enters the loop, so not even its name is printed. That is
    // also what a forgotten comma after a name leads to: the adjacent literals join into one long
    // name and the help stays empty.
    while (!help.empty()) {
      const std::size_t lf = help.find('\n');
      // Without a further line break lf is npos, and substr then takes everything that is left.
      const std::string_view part = help.substr(0, lf);
      // The parentheses matter: with braces the string would hold two characters, the one with
      // code 16 and a space, instead of sixteen spaces.
      out += first ? line : std::string(kHelpColumn, ' ');
      out += part;
      out += '\n';
      first = false;
      // The npos case needs its own branch because npos + 1 wraps to 0: substr(0) would return the
      // same text again and the loop would never end. A break at the very end of a help text
      // leaves an empty view, so it adds no blank row, while two breaks in a row inside the text
      // give a row of spaces only.
      help = lf == std::string_view::npos ? std::string_view() : help.substr(lf + 1);
    }
  }
}

// Builds the text from top to bottom in the order it is shown: synopsis, general options, roster
// options, online options, then the rules and controls. Defaults and ranges quoted in it, such as
// 2002 for the seed or 21 points, are plain text and do not follow the code that applies them, so
// a change there has to be repeated here.
std::string make_usage() {
  std::string out =
      "usage: kovo-game [--iso <path>] [--court <ID>] [--teams <home>,<away>] [--seed <n>]\n"
      "                 [--demo] [--speed <x>] [--screenshot <out.png> [--at <secs>]]\n"
      "                 [--quick] [--keys <secs:key,...>]\n"
      "\n";
  // The temporary list lives until the call returns, which is long enough because every row is
  // copied into the output. In each entry the comma after the name separates the two fields, while
  // the help's lines are adjacent literals that the compiler joins, so each line but the last
  // needs its own "\n".
  append_entries(
      out, {
               {"--iso",
                "the console game's disc image (USA release); default $KOVO_ISO, else game.iso,\n"
                "else any .iso that is the game's disc, in this folder, the program's folder\n"
                "or a folder above them"},
               {"--save",
                "the game data's file on the PC, written where the console game saves to its\n"
                "memory card, with \"saving to PC\" messages; default kovo_save.dat in the\n"
                "user folder (Documents/Zentho Marlo; a save beside the disc comes along the\n"
                "first time)"},
               {"--import-save",
                "a console save (PS2 .max, extracted game data, or GameCube .gci); existing\n"
                "saves are protected and the original bytes are kept beside the import"},
               {"--convert-save", "write that import and exit without opening the game"},
               {"--menu", "start at the title screen even with match options given"},
               {"--quick",
                "start a match straight away with the options given (or the defaults); any\n"
                "option that picks a match does this too"},
               {"--no-intro", "skip the boot movies (logos, notice, intro) and the matches' staged intros"},
               {"--intro", "play them, even in --keys and --screenshot runs, which skip them"},
               {"--original-load-times",
                "hold the loading screens and the save's waits as long as the console\n"
                "game (13.6 s boot screen, 3.3 s back to the menus, 2 to 4.4 s saves)"},
               {"--court",
                "the court's archive id, e.g. PIER01, ROOF02 or DOCKS3; default the first\n"
                "court of the disc's court table"},
               {"--teams",
                "home,away: the home team (yours, in its home uniform) and the visitors, by\n"
                "nickname, city or full name, e.g. Gulls,Owls or \"Harbor Gulls,Summit Owls\";\n"
                "the first three on each roster play; default the first two teams of the\n"
                "disc's team table with three players"},
               {"--seed",
                "the seed of the game's dice, one stream for the whole run; from the clock\n"
                "without it, except in scripted runs (--keys, --screenshot, --events), which\n"
                "use 2002"},
               {"--mode",
                "normal (Normal), trick (Trick Point Challenge), dunks (Dunks Only), no\n"
                "(No Brevantos), league (League Scoring), old (Old School Scoring),\n"
                "brevanto (Brevanto Wins), back (Back To Basics), or any beginning of a\n"
                "mode's name, the first in this order; default normal"},
               {"--play-to",
                "points to win (trick points in a Trick Point Challenge, the special-move\n"
                "level, 1 or 2, in Brevanto Wins); default 21"},
               {"--shot-clock", "off, 12, 24 or 48 seconds; default 24"},
               {"--difficulty", "easy, medium or hard; default the saved option"},
               {"--unlimited-turbo", "the Unlimited Turbo cheat"},
               {"--full-meters", "the home team starts with a Level 2 special move ready"},
               {"--level1", "the same with Level 1"},
               {"--level2-at",
                "x,z in court units: the School's game (its court and its two teams), where\n"
                "one team's meter fills to a Level 2 and its ball holder fires it from there\n"
                "once he has the ball"},
               {"--level2-script", "the plan it fires, 0..15"},
               {"--play-by-play", "a line naming the latest play across the top of the match"},
               {"--demo", "the computer plays your team too"},
               {"--speed", "run the game this many times faster (0 or more)"},
               {"--widescreen", "off, on or wide for this run over the saved option; nothing is saved"},
               {"--screenshot", "save one frame to this PNG file and exit"},
               {"--at", "when, in game seconds; default 10"},
               {"--at-real", "--at counts real seconds from the start"},
               {"--at-transition",
                "with --at-real or --keys: --at counts from the start of that screen\n"
                "transition (1 the first)"},
               {"--every",
                "seconds between the frames of a series, named <name>-000.png, <name>-001.png\n"
                "and so on after the --screenshot path"},
               {"--count", "how many frames the series has; default 1"},
               {"--demo-delay",
                "seconds the title and Main stand untouched before the demo; default the\n"
                "disc's demo_delay, 120"},
               {"--events", "write the match's events to this file, one line each"},
               {"--keys",
                "timed key presses, secs:key or secs:key*hold, separated by commas, e.g.\n"
                "\"1:enter,1.5:down,3:k*0.2\"; keys: up down left right enter esc space shift\n"
                "and the letters a to z; seconds of the menus' idle clock"},
               {"--keys-real", "key times in real seconds"},
           });
  // The leading break makes the blank line between sections, since the entries before it already
  // ended their last row. The closing one is needed because append_entries starts writing at once.
  out += "\nroster editor (docs/roster-editor.md):\n";
  append_entries(out, {
                          {"--roster-db",
                           "a roster mod's tables, xdbplyr.adf and xdbteam.adf, in place of the disc's;\n"
                           "default $KOVO_ROSTER_DB"},
                          {"--roster",
                           "the roster builder's roster.json on top: edits, replaced and added players,\n"
                           "models and animation sources; default $KOVO_ROSTER"},
                          {"--hires",
                           "an HD texture pack in the GameCube emulator layout (Textures/GQ8E69);\n"
                           "default $KOVO_HIRES"},
                          {"--v3, --v1",
                           "GameCube disc images of the two sibling titles, whose characters roster\n"
                           "players can use; defaults $KOVO_V3_GC, $KOVO_V1_GC"},
                      });
  out += "\nonline (Options -> Adjust Screen -> Online does the same):\n";
  // The help of --local is the only one in these lists that is a named constant instead of a
  // literal; it is split at its line breaks like the others.
  append_entries(out, {
                          {"--host", "host a match (UDP port 7375)"},
                          {"--port", "the port to host on"},
                          {"--join", "host[:port] or a join code: join that match"},
                          {"--create", "host[:port]: join and propose the match"},
                          {"--match", "the match's name; default kovo"},
                          {"--name", "your name online; default your user name"},
                          {"--side", "home, away or any (the host defaults to home)"},
                          {"--ready", "start the lobby ready"},
                          {"--bot", "the computer plays your seats"},
                          {"--local", kLocalHelp},
                          {"--players", "2 or 6; default 6 (the computer plays the empty seats)"},
                      });
  // This part bypasses append_entries because its columns are different: the controls start after
  // 19 characters, aligned by spaces in the literals. A new row has to be padded by hand to match.
  out +=
      "\n"
      "Three on three, full court, to 21, win by 2. Inside the arc is 1 point,\n"
      "beyond it 2. You attack the basket on the left of the screen.\n"
      "\n"
      "controls (PS2 / Xbox / keyboard):\n"
      "  move             left stick / left stick / WASD or arrows\n"
      "  turbo (four)     L1 R1 L2 R2 / LB RB LT RT / Shift Q E R\n"
      "  shoot            Circle / B / J or Space\n"
      "  pass, switch     Cross / A / K\n"
      "  steal            Square / X / L\n"
      "  block, rebound   Triangle / Y / I\n"
      "  trick move       Square with the ball / X with the ball / L\n"
      "  special move     two turbos + Circle / two turbos + B / two turbos + J\n"
      "  pocket, cancel   Select / View / P\n"
      "  cheat entry      hold L1 / LB / Q and press four face buttons (J K L I)\n"
      "  strategy         R3 / right stick click / O\n"
      "  quit             Start / Menu / Esc\n"
      "\n"
      "Up to four people play: each presses a button on his pad (or a key) to join and picks\n"
      "a side; a person with no pad of his own listens to the keyboard and every pad.\n"
      "Pads steer the menus and, where a name is typed, an on-screen keyboard; a pad that is\n"
      "plugged in during a match takes over from one that was pulled.\n"
      "Further moves: shoot with a turbo held near the basket dunks; on defence, pass\n"
      "switches to a team-mate.\n";
  // The text already ends in a newline, so whoever prints it needs to add none.
  return out;
}

}  // namespace

// Gives out a reference to one shared string, so repeated calls cost nothing more and callers may
// keep the reference while the program runs.
const std::string& usage() {
  // Built on the first call and not at program start, so a run that never asks for the text does
  // not pay for it. The language guarantees that the initialisation happens once even if two
  // threads arrive together.
  static const std::string text = make_usage();
  return text;
}

}  // namespace kovo_game

/*
 * Replaces chosen lines of a loaded text list with wording for a PC, using a fixed table of line
 * numbers and texts. Each entry carries its own line number, so the order of the table does not
 * matter, but a number must stay with the text that belongs to that string id. Nothing is kept
 * between calls, and a second call on the same list changes nothing more.
 */
#include "kovo_game/card.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace kovo_game::card {

namespace {

// The memory-card lines (0, 19, 20, 23 to 25, 32 to 43 and 53 to 58) as this client words them;
// "%2d" stays for the dialog to fill in.
constexpr std::array<std::pair<std::size_t, std::string_view>, 24> kPcWording = {{
    {0, "Do not close the game\nwhile it saves."},
    {19, "Checking for saved data\non this PC..."},
    {20, "Saving to PC..."},
    {23, "Loading from PC..."},
    {24, "Deleting from PC..."},
    {25, "Preparing saved data\non this PC..."},
    {32,
     "No saved game data\nfound on this PC.\n\nAt least %2d KB is needed\nto save game data.\nDo you want to "
     "start?"},
    {33, "Saved game data could not\nbe read on this PC.\n\nDo you want to retry?"},
    {34, "The saved game data\non this PC is not ready."},
    {35, "No game data\nfound on this PC."},
    {36, "There is not enough\nfree space on this PC.\n\nRequired: %2dKB\n\nDo you want to start?"},
    {37, "There is not enough\nfree space on this PC.\n\nRequired: %2dKB\n\nDo you want to try again?"},
    {38, "Saved game data could not\nbe read on this PC.\n\nDo you want to retry?"},
    {39, "Save game data\nto this PC?"},
    {40, "Load game data\nfrom this PC?\nAll unsaved data will\nbe overwritten."},
    {41, "The saved game data\non this PC is not ready.\n\nWould you like to prepare it?"},
    {42, "Create a new file for\nsaved game data\non this PC?\n\nFile size: %2dKB"},
    {43, "Overwrite the existing\ngame data\non this PC?"},
    {53, "This PC cannot save\nany more user names.\n(Maximum allowed: %2d)\n\nWould you like to try again?"},
    {54, "There are no created ballers\nsaved on this PC."},
    {55, "game data\ncannot be saved on this PC.\n\nDo you want to continue\nthe game without saving?"},
    {56, "There is not enough\nfree space on this PC.\n\nRequired: %2dKB\n\nDo you want to start?"},
    {57, "There is not enough\nfree space on this PC.\n\nRequired: %2dKB\n\nDo you want to try again?"},
    {58, "Create a new file for\nsaved game data\non this PC?\n\nFile size: %2dKB"},
}};

}  // namespace

void to_pc(std::vector<std::string>& lines) {
  for (const auto& [line, text] : kPcWording) {
    // A short list is allowed: with 30 lines, entries 0, 19, 20, 23, 24 and 25 are written and
    // those from 32 on are skipped.
    if (line < lines.size()) lines[line] = text;
  }
}

}  // namespace kovo_game::card

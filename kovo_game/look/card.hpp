// The save dialogs: the console's fixed series of memory-card message boxes, kept for the one
// save file and worded for a PC. `Flow` is the state machine of one running dialog, carried by the
// `Card` resource; its owner (boot, the return from a match, the menu) opens it, performs the save
// or load it asks for through `action`, and closes it when it finishes. Also the texts: the
// placeholders' values and the disc's "memcard_ps2.txt" rewritten in PC wording.
//
// Owners: to open a dialog set `task`, `holds` (Holds::of), `auto_save`, clear `saved` and
// `loaded`, set `cursor` 0, `elapsed` 0, `action` kNoAction and `state` kRunning, and `show` the
// first step (`Checking` for tasks 0 and 3 and task 1 with auto_save; `SaveAsk` for task 2 and task
// 1 without; `Deleted` for task 4). Each frame while running: `keys`, then take `action` (setting it
// back): kWrite: write, and on success set `saved`, `holds` Readable and show `Saved`, else show
// `SaveFailed`; kRead: check again with Holds::of, and when Readable read it, set `loaded` and show
// `Loaded`, else set `holds` Unreadable and show `LoadFailed`; kNewStory: replace the running story
// with a new one. When `state` is kFinished close it (kClosed).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"

namespace kovo_game::card {

// What the save file holds.
enum class Holds : std::uint8_t { Readable = 0, Missing = 1, Unreadable = 2 };
// Reads the whole file: Readable when it reads as a story save, Missing when it does not exist,
// Unreadable otherwise.
[[nodiscard]] Holds holds_of(const std::filesystem::path& path);

// The step on screen. Timed: Checking, Saving, Loading, NoData, Saved, Loaded, Deleted; the rest
// are questions.
enum class Shows : std::uint8_t {
  Checking = 0,
  Saving = 1,
  Loading = 2,
  NoData = 3,
  Saved = 4,
  Loaded = 5,
  CreateFile = 6,
  SaveAgain = 7,
  LoadAsk = 8,
  Overwrite = 9,
  SaveAsk = 10,
  SaveFailed = 11,
  LoadFailed = 12,
  Deleted = 13,
};
[[nodiscard]] std::string_view name(Shows s);
// The console's dialog number of a step (the debug line names it).
[[nodiscard]] std::uint32_t dialog_number(Shows s);
[[nodiscard]] bool is_question(Shows s);

// Tasks.
inline constexpr std::uint8_t kLoadAtBoot = 0, kSave = 1, kSaveAsking = 2, kLoadFromMenu = 3,
                              kReportDeletion = 4;
// Requests to the owner.
inline constexpr std::uint8_t kNoAction = 255, kWrite = 0, kRead = 1, kNewStory = 2;
// States.
inline constexpr std::uint8_t kRunning = 0, kFinished = 1, kClosed = 2;

// What the dialog reads of a frame's menu input.
struct Presses {
  bool up = false;
  bool down = false;
  bool confirm = false;  // Enter, Space, J, or the pad's South or Start
};

struct Flow {
  std::uint64_t cursor = 0;  // a question's answer row: 0 YES, 1 NO
  double elapsed = 0.0;      // seconds in the current step
  double hold = 0.0;         // seconds a timed step stays
  Shows shows = Shows::Checking;
  std::uint8_t task = kLoadAtBoot;
  std::uint8_t action = kNoAction;
  Holds holds = Holds::Missing;
  bool auto_save = false;
  bool saved = false;
  bool loaded = false;
  std::uint8_t state = kClosed;

  // Enters a step: its hold time (the console's with the original load times), the cursor on YES
  // for SaveAgain and SaveAsk and on NO elsewhere, and a debug line.
  void show(Shows s);
  // The step after Checking.
  [[nodiscard]] Shows checked() const;
  // Advances the running dialog by one frame of `dt` seconds.
  void keys(const Presses& presses, double dt);
};

// The resource that carries the dialog; closed until an owner opens one.
struct Card {
  Flow flow;
  bool closed_this_frame = false;  // the owner closed a finished dialog in this frame
};

// The message of a step: the disc's line where the step has one and the look holds it, else the
// dialog's own text (line breaks written as backslash and n); the answer rows YES and NO likewise.
[[nodiscard]] std::string message(Shows s, const look::Look* look);
[[nodiscard]] std::array<std::string, 2> answers(const look::Look* look);
// The second line Checking, Saving and Loading show under their message.
inline constexpr std::string_view kDoNotClose = "Do not close the game\nwhile it saves.";

// The placeholders: "%1s" and "%2s" become "1", "%2d" the save's size 103 and "%3d" 8,000.
[[nodiscard]] std::string fill(std::string_view text);
// n in decimal with a comma before every group of three digits from the right.
[[nodiscard]] std::string thousands(std::uint32_t n);

// --- The message box ---

// The message box of the current step: the step's message with its placeholders filled, the
// "do not close" line under Checking, Saving and Loading, and the answer rows of a question.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look& look, const boards::Gm& gm,
                                              look::Labels& labels, engine::Assets<engine::Image>& images,
                                              boards::Panels& panels, float fade, const Flow& flow,
                                              std::uint64_t frame);
// The fade of the menus' message boxes (the save dialog, the delete and save questions): a black
// layer of alpha 1 - 0.39^2.2 under the box.
inline constexpr float kMenuFade = 0.61f;

// The front end's message box, in font 2 centred on the screen: when `fade` is above 0 a black
// layer over the whole screen first, then the inked panel, the message lines, the second
// message's lines and the answer rows (at most two; the row `cursor` selected). The box is 100
// units wider than the widest line and at least 4:3. Lines break at backslash and n and at line
// feeds. Nothing with fewer than three fonts.
[[nodiscard]] std::vector<look::Piece> box_pieces(const look::Look& look, const boards::Gm& gm,
                                                  look::Labels& labels, engine::Assets<engine::Image>& images,
                                                  boards::Panels& panels, std::string_view message,
                                                  std::optional<std::string_view> second,
                                                  const std::vector<std::string>& rows, std::uint64_t cursor,
                                                  float fade, std::uint64_t frame);

// Rewrites, in place, the lines of "memcard_ps2.txt" (line i = string id i) that speak of the
// memory card with their PC wording; every other line keeps the disc's text, and lines past the
// list's end are not added.
void to_pc(std::vector<std::string>& lines);

}  // namespace kovo_game::card

// The loading screen: its record, the pictures of its spinner and dial (cut from the front end's
// common sheets at start-up), its caption lines and the pieces of each stage.
//
// Stages 0 and 1 draw the picture, the spinner, the dial, the tip card (heading and tip) or a
// pick-up or return picture's feature texts and button combinations, and the caption; stage 1
// adds the confirming button and "Continue". Stage 2, the controller page, draws the art picture,
// the side's heading between two ornaments, the pad picture, the controls chart and the mode and
// second caption lines; stage 3, the school introduction, the art picture, the welcome label, the
// school's programme line and its instructor. Both end with the confirming button and "Continue".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"

namespace kovo_game::loading_view {

// Whether loads wait as the console's did (an engine resource): set unless the run starts
// straight into a match.
struct Waits {
  bool wait = true;
};

// The spinner's and the dial's pictures, cut at start-up with the rest of the front end's art.
using LoadingArt = art::LoadingArt;

// What the loading screen shows and how far it has got (an engine resource), filled by the match
// flow as a load starts.
struct LoadingScreen {
  std::string mode_text;    // the controller page's first caption line: the game mode
  std::string second_text;  // its second: the difficulty, or a lesson's instructor
  std::optional<engine::Handle<engine::Image>> picture;  // the full-screen picture of stages 0 and 1
  double shown_at = 0.0;                                 // real seconds at which the screen was filled
  bool pair = false;          // the picture is a pick-up or return picture, of slot `slot`
  std::uint8_t slot = 0;      // 0 to 3 pick-up (entry 26 + slot), 4 to 7 return
  bool tip = false;           // a tip card shows
  std::uint8_t tip_card = 0;  // 0 to 19
  std::uint8_t stage = 0;     // 0 loading, 1 loaded and waiting, 2 controller page, 3 school introduction
  bool defence = false;       // the controller page shows its second side
  bool school = false;        // a school introduction follows the controller page
  bool demo = false;          // the attract demo's load
  std::uint8_t layout = 0;    // the controller layout shown
};

// The screen layout class of the loading screen.
inline constexpr std::int32_t kLayoutClass = 44;

// "Game Mode : ..." for the story context and the match's game mode (0 to 7).
[[nodiscard]] std::string mode_line(const look::Look& look, const story::Running& running,
                                    std::uint8_t game_mode);
// "Difficulty Level : ..." for the set-up's difficulty byte (its line is difficulty + 21 in 8 bits).
[[nodiscard]] std::string difficulty_line(const look::Look& look, std::uint8_t difficulty);
// A lesson's second caption line: "setchallenge.txt" line 56, else "Instructor : " and the name
// of "load.txt" line 7 on one line, else "Instructor : Head Coach".
[[nodiscard]] std::string instructor_line(const look::Look& look);
// The instructor's name of the school introduction (element 20): "load.txt" line 7, else
// "Head\nCoach"; backslash-n pairs become line breaks.
[[nodiscard]] std::string instructor_name(const look::Look& look);

// What a confirming press does in a stage: the stage that follows, or none when the match starts.
struct NextStage {
  std::uint8_t stage = 0;
  bool defence = false;
};
[[nodiscard]] std::optional<NextStage> next_stage(const LoadingScreen& screen, bool help_on);

// The texts over the picture of stages 0 and 1: for a tip card the heading and the card's line of
// "kovotips.txt" wrapped in element 27's box; for a pick-up or return picture its feature texts
// of "whatsnew.txt" (a slot past 7 counts as 7). Missing lines draw nothing.
void tip_pieces(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
                engine::Assets<engine::Image>& images, const LoadingScreen& screen);

// The art picture of the controller and school pages from the front-end art's card pictures:
// picture 30 for the school introduction (stage 3), else picture 34; the first picture when the
// list is shorter, none when it is empty.
[[nodiscard]] std::optional<engine::Handle<engine::Image>> art_picture(
    const std::vector<engine::Handle<engine::Image>>& cards, std::uint8_t stage);

// The pieces of the screen's current stage appended to `pieces`. `art_picture` is the art's
// picture for stages 2 and 3; `elapsed` the milliseconds since `shown_at`.
void pieces(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
            engine::Assets<engine::Image>& images, const LoadingArt* art,
            const std::optional<engine::Handle<engine::Image>>& art_picture, double elapsed,
            const LoadingScreen& screen);

}  // namespace kovo_game::loading_view

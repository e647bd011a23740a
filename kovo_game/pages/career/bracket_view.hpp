// The tournament bracket page of the career and the helpers all career pages share.
//
// A bracket is drawn in two steps: `plan` reads a `bracket::Bracket` into plain data (every name
// slot with its colour and plate, the result marks, the lit path of the user, the round headings
// and the champion) and `page_pieces` draws that plan over the bracket's front-end layout: 88 for
// the single knock-outs, 89 for the double knock-out, 94 for the best-of-three shapes.
//
// The pictures the page needs and the look does not carry (the screen sheet's pictures by number,
// the slot plates, the stood-up city markers, the map picture...) are cut once at start-up by
// `start` into the `ScreenArt` resource.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/pages/page.hpp"
#include "kovo_sim/career/bracket.hpp"

namespace kovo_game::bracket_view {

using Bracket = kovo_sim::career::bracket::Bracket;
using Entrant = kovo_sim::career::bracket::Entrant;
using ImageHandle = look::ImageHandle;

// --- The plan ----------------------------------------------------------------------------------

// Colours (red in the lowest byte).
inline constexpr std::uint32_t kUserColour = 0xFF0671F8;
inline constexpr std::uint32_t kWinnerColour = 0xFF99463E;
inline constexpr std::uint32_t kLoserColour = 0xFF5D201A;
inline constexpr std::uint32_t kPlayingColour = 0xFF3FD0FF;   // the user in the game to play
inline constexpr std::uint32_t kOpponentColour = 0xFFB7A388;  // the user's opponent in it

// A round heading's state.
enum class Heading : std::uint8_t { Ahead = 0, Current = 1, Done = 2 };

// One side of one game slot.
struct SlotPlan {
  Entrant entrant;
  std::uint32_t element = 0;  // the name element; its plate is element + 1000
  bool lit = false;           // shows its own colour and plate
  std::uint32_t colour = 0;
  std::uint8_t state = 0;  // the plate: 0 winner, 1 current opponent, 2 loser, 3 the user in a
                           // decided game, 4 the user in the game to play
  friend bool operator==(const SlotPlan&, const SlotPlan&) = default;
};

struct Plan {
  std::vector<SlotPlan> slots;                              // both sides of every slot, round by round
  std::vector<std::pair<std::uint32_t, bool>> marks;        // (element, lost)
  std::vector<std::pair<std::uint32_t, Heading>> headings;  // the champion's heading last
  std::vector<std::uint32_t> lit;                           // path pieces, ascending, no repeats
  std::optional<Entrant> champion;                          // none while the place is open
  std::uint32_t layout = 88;
  friend bool operator==(const Plan&, const Plan&) = default;
};

// The layout of a bracket shape: 88 for shapes 0 and 1, 89 for 2, 94 above.
[[nodiscard]] std::uint32_t layout_of(std::uint8_t shape);

[[nodiscard]] Plan plan(const Bracket& bracket);

// --- The page ----------------------------------------------------------------------------------

// A path stroke of layout 89, in screen units.
struct PathLine {
  std::uint32_t piece = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// A path picture of layouts 88 and 94: a rectangle of image 2 (pixels) and its screen corner.
struct PathPicture {
  std::uint32_t piece = 0;
  float sx = 0, sy = 0, w = 0, h = 0;
  float x = 0, y = 0;
};

inline constexpr std::array<PathLine, 28> PATH_LINES{{
    {3334, 370, 156, 390, 156}, {3335, 391, 155, 391, 188}, {3336, 419, 187, 390, 187},
    {3337, 521, 185, 554, 185}, {3338, 555, 184, 555, 310}, {3339, 553, 310, 410, 310},
    {3340, 375, 358, 410, 358}, {3341, 410, 358, 410, 384}, {3342, 410, 308, 410, 348},
    {3343, 375, 384, 445, 384}, {3344, 520, 190, 553, 190}, {3345, 554, 188, 554, 318},
    {3346, 375, 318, 554, 318}, {3347, 410, 384, 445, 384}, {3348, 250, 325, 222, 325},
    {3349, 254, 318, 241, 318}, {3350, 241, 315, 241, 385}, {3351, 241, 384, 254, 384},
    {3352, 378, 348, 410, 348}, {3353, 254, 297, 241, 297}, {3354, 241, 296, 241, 384},
    {3355, 241, 384, 254, 384}, {3356, 235, 156, 255, 156}, {3357, 237, 154, 237, 190},
    {3358, 236, 190, 219, 190}, {3359, 85, 190, 95, 190},   {3360, 85, 188, 85, 286},
    {3361, 85, 285, 254, 285},
}};

inline constexpr std::array<PathPicture, 5> PATH_PICTURES{{
    {3334, 74, 43, 9, 22, 190, 152},
    {3335, 90, 43, 8, 53, 319, 186},
    {3336, 102, 44, 6, 4, 447, 262},
    {3339, 4, 43, 55, 76, 205, 163},
    {3340, 208, 7, 41, 33, 383, 236},
}};

struct ScreenArt;

// The pieces of a career page: the tournament bracket page of the page's event, the career map
// (map_view::map) or the page's city (map_view::city); any other page gives none. `cursor` is the
// page's row. A bracket page is empty without its layout or with fewer than three numbered
// pictures.
[[nodiscard]] std::vector<look::Piece> page_pieces(const menu::Page& page, std::uint64_t cursor,
                                                   const look::Look& look, look::Labels& labels,
                                                   engine::Assets<engine::Image>& images,
                                                   const ScreenArt& art, const story::Story& story,
                                                   const setup::Disc& disc);

// --- Helpers of the career pages ---------------------------------------------------------------

// The bracket a city event's page shows: the running career's stored bracket of that event as it
// stands (finished or not), else the story's fresh one. kovo_base::Panic for an event past 16.
[[nodiscard]] Bracket shown(const story::Story& story, std::size_t event);

// Appends at most one label: `text` in font `font` and `colour` at (x, y), centred on x when flags
// bit 0 is set (else starting at x), lifted by half the font's line height when bit 2 is set (no
// other bit is read). With `squeeze`, a text wider than `max_width` is narrowed to it about x.
// Nothing for a blank text or a font the look lacks.
void text(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
          engine::Assets<engine::Image>& images, std::size_t font, std::string_view text, float x, float y,
          float max_width, std::uint32_t colour, std::optional<look::Shadow> shadow, std::uint8_t flags,
          bool squeeze);

// Line `line` of the look's text file `file`, each written line break ("\" then "n") made one
// space; none without the file or line.
[[nodiscard]] std::optional<std::string> text_of(const look::Look& look, std::string_view file,
                                                 std::uint8_t line);

// The rectangle (x, y, w, h) of a picture, cut to the part inside it (0 wide or high when the
// corner lies outside). Keeps the name; no palette indices.
[[nodiscard]] kovo_assets::ssh::Texture crop(const kovo_assets::ssh::Texture& texture, std::uint32_t x,
                                             std::uint32_t y, std::uint32_t w, std::uint32_t h);
// The picture turned a quarter anticlockwise: W x H becomes H x W, the pixel at column c, row r
// landing at column r, row W - 1 - c. Keeps the name; no palette indices. A picture whose pixels
// fall short of its size gives an empty one.
[[nodiscard]] kovo_assets::ssh::Texture stand_up(const kovo_assets::ssh::Texture& texture);

// --- Screen art --------------------------------------------------------------------------------

// The slot plates are cut from picture 0002 at (4, 6), 125 x 32; its pixels of this colour take
// each of the recolours in turn (alpha kept).
inline constexpr std::array<std::uint8_t, 3> kPlateKey{66, 74, 156};
inline constexpr std::array<std::array<std::uint8_t, 3>, 4> kPlateColours{{
    {140, 165, 181},
    {25, 33, 91},
    {255, 115, 0},
    {255, 214, 58},
}};

// Every picture may be missing; the pages leave out what needs a missing one.
struct ScreenArt {
  // Picture n of the screen sheet ("/FE/XAFESCRN.BIN", sheet 0) is the texture named n in four
  // lower-case hex digits ("000c"); an empty handle (the engine's default) where there is none.
  std::vector<ImageHandle> numbered;
  // Five slot plates by the plan's state: the cut as it is, then its four recolours.
  std::vector<ImageHandle> plates;
  // The city-2 markers, unselected and selected, stood upright (33 x 136 and 33 x 137).
  std::vector<ImageHandle> banners;
  std::optional<ImageHandle> common;  // "/FE/XACOMMON.BIN" sheet 0 picture 1: the stars
  ImageHandle white;                  // one opaque white pixel
  // The map: "/FE/XAFEBGEX.BIN" sheet 7 picture 0 with its first frame's rectangle.
  std::optional<std::pair<ImageHandle, engine::PixelRect>> backdrop;
  // The reputation frame: frame 34 of picture 0007 (in its pixels).
  std::optional<engine::PixelRect> mark;
};

inline constexpr std::string_view kLogTarget = "bracket art";

// Cuts the screen art and inserts it; without the screen sheet it logs why and inserts nothing.
// Runs once in Startup.
void start(engine::Commands commands, engine::ResMut<setup::Disc> disc,
           engine::ResMut<engine::Assets<engine::Image>> images);
// The same, answering the art instead of inserting it.
[[nodiscard]] std::optional<ScreenArt> make(kovo_assets::iso::Iso& iso,
                                            engine::Assets<engine::Image>& images);

}  // namespace kovo_game::bracket_view

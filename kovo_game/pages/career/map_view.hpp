// The career map and the city pages, both over front-end layout 56: the map of six cities with
// their landmarks or locks, the city page listing a city's events in rows of one or two, and the
// career readout (name, win-loss, progress, reputation) and legend both pages end with.
//
// Every drawer here is a pure function of the look, the screen art, the story and the disc tables:
// it appends `look::Piece` values in drawing order (later ones on top) and keeps no state. A
// missing layout element, picture or disc text leaves out only the piece that needs it; a disc
// text has an English fallback where the page names one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/pages/career/bracket_view.hpp"

namespace kovo_game::map_view {

// The map's cursor rows 0..5 stand for these cities (row 1 is Chicago, row 2 Philly).
inline constexpr std::array<std::uint8_t, 6> ROW_CITIES{0, 2, 1, 3, 4, 5};

// One row of a city page: its city and its left and right event slots.
struct Row {
  std::uint8_t city = 0;
  std::optional<std::uint8_t> left;
  std::optional<std::uint8_t> right;
};

// The city table, in page order; every one of the 17 events sits in exactly one slot.
inline constexpr std::array<Row, 10> ROWS{{
    {0, 0, std::nullopt},
    {0, 2, 12},
    {0, 4, std::nullopt},
    {0, 6, std::nullopt},
    {0, 9, 10},
    {1, 1, 11},
    {2, 3, 13},
    {3, 5, 14},
    {4, 8, 16},
    {5, 7, 15},
}};

// The layout both pages are drawn over.
inline constexpr std::int32_t kLayout = 56;

// The cities' names, the fallbacks of "mapscreen.txt" lines 28 to 33.
inline constexpr std::array<std::string_view, 6> kCityNames{"New York", "Philly",  "Chicago",
                                                            "Seattle",  "Oakland", "Los Angeles"};

// A rectangle (x, y, w, h) in the pixels of a numbered picture, and an offset from an anchor.
struct Cut {
  float x = 0, y = 0, w = 0, h = 0;
};
struct Offset {
  float dx = 0, dy = 0;
};
// A picture of a landmark: the numbered picture, its cuts and offsets at 1 x and at 1.5 x.
struct LandmarkPart {
  std::size_t image = 0;
  Cut normal;
  Offset normal_at;
  Cut big;
  Offset big_at;
};
struct Marker {
  std::size_t image = 0;
  Cut unselected;
  Cut selected;
  Offset normal_at;
  Offset big_at;
  bool stood_up = false;  // drawn from the screen art's upright cuts, width and height exchanged
};
struct Pointer {
  std::size_t image = 0;
  Cut cut;
  Offset normal_at;
  Offset big_at;
};
struct Landmark {
  std::optional<LandmarkPart> picture;  // New York and Chicago only
  Marker marker;
  Pointer pointer;
};

// One landmark per city.
inline constexpr std::array<Landmark, 6> LANDMARKS{{
    {LandmarkPart{15, {198, 78, 38, 27}, {20, 2}, {188, 9, 60, 63}, {-3, -89}},
     {15, {59, 9, 25, 108}, {94, 12, 24, 107}, {0, -80}, {-18, -155}, false},
     {15, {136, 65, 21, 19}, {2, -87}, {-15, -169}}},
    {std::nullopt,
     {15, {2, 2, 45, 56}, {2, 66, 45, 56}, {-23, -35}, {-30, -85}, false},
     {15, {136, 65, 21, 19}, {-13, -44}, {-14, -100}}},
    {LandmarkPart{12, {13, 78, 69, 43}, {25, -7}, {153, 2, 73, 84}, {19, -127}},
     {12, {13, 2, 136, 33}, {11, 37, 137, 33}, {-64, -43}, {-107, -105}, true},
     {15, {133, 36, 26, 23}, {-8, -103}, {-23, -195}}},
    {std::nullopt,
     {14, {120, 4, 62, 68}, {55, 4, 60, 68}, {-27, -48}, {-39, -100}, false},
     {15, {135, 8, 19, 21}, {-11, -60}, {-14, -116}}},
    {std::nullopt,
     {13, {165, 47, 88, 80}, {74, 47, 91, 80}, {-30, -33}, {-55, -95}, false},
     {15, {133, 94, 33, 27}, {-16, -43}, {-35, -110}}},
    {std::nullopt,
     {13, {5, 75, 40, 39}, {5, 75, 40, 39}, {-6, -3}, {-40, -62}, false},
     {13, {3, 3, 83, 59}, {-6, -18}, {-40, -85}}},
}};

using Slots = std::pair<std::optional<std::uint8_t>, std::optional<std::uint8_t>>;

// The (left, right) slots of the city's rows in table order; empty past city 5.
[[nodiscard]] std::vector<Slots> rows(std::size_t city);

// --- The map page ------------------------------------------------------------------------------

// The whole map page. `cursor` 0..5 selects a row (its city gets the big landmark, its pointer and
// its description); any other value selects none. Empty without layout 56.
[[nodiscard]] std::vector<look::Piece> map(const look::Look& look, look::Labels& labels,
                                           engine::Assets<engine::Image>& images,
                                           const bracket_view::ScreenArt& art, const story::Story& story,
                                           const setup::Disc& disc, std::uint64_t cursor);

// Appends one city's landmark for the anchor (x, y): its picture (New York and Chicago), its
// marker and, when selected, its pointer; `big` draws at 1.5 x with the big offsets. A city past
// 5 is a caller's bug: kovo_base::Panic.
void landmark(std::vector<look::Piece>& pieces, const bracket_view::ScreenArt& art, std::size_t city,
              bool selected, bool big, float x, float y);

// Whether the map row can be chosen: false past row 5, else whether some event of the row's city
// is both shown and open.
[[nodiscard]] bool row_available(const story::Story& story, std::size_t row);

// The city page's cursor (an index into the city's event list) after a move: dx switches to the
// right (dx > 0) or left column, dy moves one row and stops at the first and last; a move into a
// row with one event lands on it. None when the index lies past the list or the city has no rows.
[[nodiscard]] std::optional<std::size_t> city_step(std::size_t city, std::size_t index, std::int32_t dx,
                                                   std::int32_t dy);

// --- The city page -----------------------------------------------------------------------------

// The whole page of city 0..5 with the cursor on its event list; a city past 5 draws only the
// boxes, the readout and the legend. Empty without layout 56.
[[nodiscard]] std::vector<look::Piece> city(const look::Look& look, look::Labels& labels,
                                            engine::Assets<engine::Image>& images,
                                            const bracket_view::ScreenArt& art, const story::Story& story,
                                            const setup::Disc& disc, std::size_t city, std::uint64_t cursor);

// --- The readout and legend of both pages ------------------------------------------------------

// Appends the running career's readout over `elements` (layout 56's): the crew leader's names,
// the win-loss line, the progress line, two dimmed stars and the reputation with its five stars,
// frame and bar.
void readout(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
             engine::Assets<engine::Image>& images, const bracket_view::ScreenArt& art,
             std::span<const kovo_assets::font::Element> elements, const story::Story& story,
             std::span<const kovo_assets::db::Player> players);

// Appends the legend: the page's title, the prompt line and the button icons of the layout's
// elements of kind 29.
void prompts(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
             engine::Assets<engine::Image>& images, std::span<const kovo_assets::font::Element> elements,
             std::string_view title);

}  // namespace kovo_game::map_view

// The screen layout builder: one front-end screen described by a `Page` becomes the flat list of
// pieces it shows this frame. The common frame of every menu page, the online lobby (layout 11)
// and the lobby's status table: the capped bars of the page's disc layout, the page title, the
// body (the start screen, the rows of a disc layout, or a scrolling text table), the help block,
// the footer line and the row bullets. It keeps no state: callers build a fresh list each frame
// and hand it to `show`. Only the label cache lasts: its pictures, and its frame counter, which
// every build advances.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"

#include <glm/vec2.hpp>

namespace kovo_game::look {

// What the page's body is.
namespace kind {
// The start screen: the blinking prompt between two stars, and a second line.
struct TitleScreen {
  bool loading_demo = false;
};
// The layout at `index` of the look's layouts: rows at evenly spaced entry spots.
struct Indexed {
  std::size_t index = 0;
};
// The layout whose number this is: its row table, its legends, or rows at its row elements.
struct Numbered {
  std::uint32_t number = 0;
};
// A scrolling text table with a cursor row and a bullet on every row.
struct List {};
// A scrolling text table whose last row is the only choice.
struct Notice {};
}  // namespace kind

using Kind = std::variant<kind::TitleScreen, kind::Indexed, kind::Numbered, kind::List, kind::Notice>;

inline constexpr std::size_t kNoCursor = std::numeric_limits<std::size_t>::max();

// Built by the caller each frame; it borrows the caller's texts.
struct Page {
  Kind kind = kind::List{};
  std::string_view title;             // also the page name of the legends; empty: no title
  std::span<const std::string> rows;  // for List and Notice each row is split into columns
  std::string_view help;              // lines separated by line feeds; empty: none
  std::string_view footer;            // empty: none
  std::size_t cursor = kNoCursor;     // a value not below the row count selects no row
  std::uint64_t pulse = 0;            // frames since the page appeared, 60 a second
  float indent = 0.0f;                // List and Notice: the table's left edge
  bool alt_title = false;             // the second pair of default title colours
};

// Colours (red in the lowest byte).
inline constexpr std::uint32_t kTitleThin = 0xFF350704;
inline constexpr std::uint32_t kTitleThick = 0xFF9E493E;
inline constexpr std::uint32_t kAltTitleThin = 0xFF040A97;
inline constexpr std::uint32_t kAltTitleThick = 0xFF0379CD;
inline constexpr std::uint32_t kPromptColour = 0xFF00ACFB;
inline constexpr std::uint32_t kSecondLineColour = 0xFFA0A0A0;
inline constexpr std::uint32_t kListRowColour = 0xFFBBDCDC;
inline constexpr std::uint32_t kNoticeColour = 0xFFA8B0B0;  // Notice rows, the "..." marks, the notes
inline constexpr std::uint32_t kMarkedRowColour = 0xFFFFFFFF;
inline constexpr std::uint32_t kHelpColour = 0xFF0D9BC9;
inline constexpr std::uint32_t kFooterColour = 0xFFB9A898;

// The program's version, as the PC settings page's about lines give it.
inline constexpr std::string_view kProgramVersion = "0.1";

// The pieces of one screen, in drawing order (later pieces on top). Without fonts: none.
[[nodiscard]] std::vector<Piece> build(const Page& page, const Look& look, Labels& labels,
                                       engine::Assets<engine::Image>& images);

// The about lines the PC settings page shows below its rows: four lines of our own, in font 1 (font
// 0 with fewer than two fonts), from (92, 330) down.
[[nodiscard]] std::vector<Piece> notes(Labels& labels, const Look& look,
                                       engine::Assets<engine::Image>& images);

// Where `rows` rows of an `Indexed` layout go: at the layout's registered row elements, or at all
// its row text elements by height, spaced evenly and kept above 414 less font 4's line advance;
// without any, at (92, 108) and every 30 units below.
[[nodiscard]] std::vector<glm::vec2> entry_spots(const kovo_assets::font::Layout& layout, const Look& look,
                                                 std::size_t rows);

// A column holding a slider: the byte 0x01, a value, "/" and a maximum, each a decimal of 0 to
// 255 with an optional leading "+".
struct SliderCode {
  std::uint8_t value = 0;
  std::uint8_t maximum = 0;
  friend bool operator==(const SliderCode&, const SliderCode&) = default;
};
[[nodiscard]] std::optional<SliderCode> slider_code(std::string_view column);

// Where the columns of a table start in `font` (the first at 0): a column starts 1.5 widths of
// "0" after the widest text of the column before it. `width` is the whole table's.
struct TableMeasure {
  std::vector<float> starts;
  float width = 0.0f;
};
[[nodiscard]] TableMeasure measure_table(const std::vector<std::vector<std::string>>& rows,
                                         const kovo_assets::font::Font& font);

}  // namespace kovo_game::look

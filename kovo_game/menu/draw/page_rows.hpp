// The page table: how each page kind is drawn, a row per kind in the kinds' order. A row says the
// disc line of the page's title, its backdrop, its key hint, the layout class the look lays it out
// with, whether the look draws its rows, where the loop movie and the wide indent show, the page's
// own drawing, its help line, for a page that drives itself its keys, its three screens and the
// disc's help lines of its rows. The drawing asks the row; a value that follows what the page shows
// (a completion, a bracket, the card being viewed) is the row's function of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/page.hpp"

namespace kovo_game::setup {
struct Disc;
}
namespace kovo_game::look {
struct Look;
}

namespace kovo_game::menu {

struct HelpSources;
struct Nav;
struct PageSources;

// A line of one of the disc's front-end text files.
struct DiscLine {
  std::string_view file;
  std::size_t line = 0;
};

// The lines of a text file that name a page's first labels, in row order.
struct LabelLines {
  std::string_view file;
  std::span<const std::size_t> lines;
};

// The layout request of the look: kind 0 the title page, 2 a layout class, 3 none, 4 Controls.
struct Layout {
  std::uint8_t kind = 3;
  std::uint16_t number = 0;  // the class of kind 2
};

// The key hint a page shows: none, the menu keys, or the menu keys with the change key.
enum class Hint : std::uint8_t { None, Menu, Change };

// Who lays out a page's rows: the look, the page's own drawing, or its own drawing only while the
// map and bracket pictures are loaded; the house rules' question shows the rules' rows and the
// game-data pages the save's rows.
enum class Rows : std::uint8_t { Look, Own, OwnWithCareerArt, Rules, GameData };

// A page's screens: the layout's, by which the disc's front-end data is keyed (screen_of); the help
// page's held over it (screen_class); and the layout's its list step follows (list_layout_screen).
// None: the page has no such screen; kChosenScreen: the page chooses it from what it shows.
inline constexpr std::uint16_t kChosenScreen = 0xFFFF;
struct Screens {
  std::optional<std::uint16_t> layout;
  std::optional<std::uint16_t> help;
  std::optional<std::uint16_t> list;
};

// The disc's help line of each of a page's rows, in row order: lines of one front-end text file.
struct HelpLines {
  std::string_view file;
  std::span<const std::uint32_t> lines;
};

// A row of a list page that opens another page on a confirm and does nothing else.
struct Opens {
  std::uint64_t row;
  PageKind kind;
};

// A page's own drawing, appended to the pieces the look laid out; `top` is the page on top and
// `base` the page under a dialog (the top page itself when it is no dialog).
using Blocks = void (*)(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                        const PageSources& from);
// A page's help line; none lets the row's disc line (else our own) speak.
using Help = std::optional<std::string> (*)(const Entry& top, const Entry& base, const HelpSources& from);
// The keys of a page that drives itself, read once a frame while it is on top.
using Keys = void (*)(Nav& nav, const Page& page);

struct PageRow {
  PageKind kind;
  std::optional<DiscLine> title{};  // the disc's title line
  // The title's disc line chosen from the page's data; set where `title` cannot say it.
  std::optional<DiscLine> (*title_of)(const Page& page) = nullptr;
  bool title_beneath = false;  // the page beneath gives the disc title
  // The title drawn without the look; null: the kind's own English title.
  std::string (*plain_title)(const Page& page, const Menus& menus, const setup::Disc& disc) = nullptr;
  // The title with the look too is the plain title (no disc line, nor the disc's text id).
  bool plain_title_only = false;
  // The title with the look chosen from the page's data; null: `title`, else the plain title.
  std::optional<std::string> (*disc_title)(const Page& page, const look::Look& look) = nullptr;
  std::optional<LabelLines> labels{};  // the disc's names of the first labels
  std::size_t backdrop = 0;            // an index into the art's backdrops
  std::size_t (*backdrop_of)(const Page& page, const Menus& menus, const story::Story& story) = nullptr;
  Hint hint = Hint::None;
  Layout layout{};  // as the page under a dialog
  Layout (*layout_of)(const Page& base, const story::Story& story, bool career_art) = nullptr;
  Rows rows = Rows::Look;
  bool movie = true;           // the loop movie of its screen plays under it
  bool wide_indent = false;    // as the page under a dialog: rows indented 352 units, else 92
  bool alt_title = false;      // the look's other title style
  bool demo_page = false;      // the attract demo loads from it, its help line saying so
  bool last_row_only = false;  // plain drawing: only the last row, its one choice, is marked
  bool names_game = false;     // plain drawing: the game's name heads the rows
  Blocks blocks = nullptr;     // the page's own drawing
  bool beneath = false;        // its own drawing also shows under a dialog over it
  Help help = nullptr;
  Keys keys = nullptr;  // its own key handler; none: the navigation's steps move and confirm it
  Screens screens{};
  // The disc help lines of a plain list; the other pages' help is chosen row by row (game_help).
  std::optional<HelpLines> help_lines{};
  // Its rows that only open another page: the navigation opens them on a confirm, before the
  // page's own confirm, so such a row needs no key handling of its own.
  std::span<const Opens> opens{};
};

// The row of a page kind (throws kovo_base::Panic for a value past the kinds).
[[nodiscard]] const PageRow& page_row(PageKind kind);

}  // namespace kovo_game::menu

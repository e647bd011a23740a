// What single pages add to the look's frame: the crew's rating bars on YourTeam, the options
// list with its values, arrows and volume sliders, the court confirmation's picture and rows, the
// team panels of ChooseTeam and LeagueTeam, the player pickers of ChoosePlayers and the crew and
// candidates of UpdateTeam (its question box is drawn with the other dialogs) and the crew teams of
// JoinTeam with the player asking to join.
//
// The career map, city and tournament pages (while the map and bracket pictures are loaded), the
// career and created-baller slot lists and the League Challenge's region pages are drawn by their
// career views.
//
// The side choice and the name entry draw the seat columns at their four fixed places.
//
// The two team builders (the crew page and the create-a-team wizard) draw their player-picking page
// and, over it, the panel or question of the wizard's step; the created-team editor shows the
// edited team's logo.
//
// The controller page shows the pad diagram of the layout player's button layout.
//
// The court picker draws its tiles and shown court (under its confirmation box too), the house rules
// their values under the names of each side's people, and the question that drops the rules'
// changes dims the page and asks in a box of its own.
//
// The created-baller pages (the premade browser, the creation wizard and the baller editor) fill
// their layout screens with the edited or browsed baller's values under the header; their
// questions (create this premade or this new baller, and the pending baller question) are boxes
// over them. The move editor's pages and the move catalogue show their lists on layout screen 85
// with the film room's frame in the film window, and the pending move question over them.
//
// The reward cards page shows its tab title, points and counter and the enlarged card with its
// flip; the buy question and the development-points recipient page are boxes over it.
//
// The career and created-baller slot dialogs, the Update Team offer's two questions, the game data
// page's deletion list and question, and the questions that drop the options' and the
// soundtrack's changes are boxes over their pages. The records page shows its category's title,
// shoulder tabs and cells; an event's intro page its court and texts; the credits roll its lines
// over the credits picture.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/app/asset.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/pages/baller/panel.hpp"
#include "kovo_game/pages/career/bracket_view.hpp"
#include "kovo_game/pages/play/choose.hpp"
#include "kovo_game/pages/play/chooseteam.hpp"
#include "kovo_game/pages/rewards/rewards_view.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/settings/volumes.hpp"

namespace kovo_game::menu {

// Colours, red in the lowest byte.
inline constexpr std::uint32_t kNameColour = 0xFFBEA088;  // 136, 160, 190
// The highlight (251, 172, 0) at the pulse's alpha for `shown` frames.
[[nodiscard]] std::uint32_t highlight(std::uint64_t shown);

// A rating as lit pips out of ten: (clamp(r, 0, 99) + 5) / 10.
[[nodiscard]] std::uint8_t bar_level(std::int16_t rating);
// The seven skill bars of crew member `row` (none past the crew or the player table).
[[nodiscard]] std::vector<look::BarItem> crew_bars(const story::Story& story, const setup::Disc& disc,
                                                   const look::Look* look, std::uint64_t row);

// The options list's rows shown from `scroll`: at most eight, each at a pair of the options
// layout's row nodes.
struct OptionRow {
  std::size_t row = 0;
  kovo_assets::font::Position label;
  kovo_assets::font::Position value;
};
[[nodiscard]] std::vector<OptionRow> option_rows(const look::Look& look, std::uint64_t scroll);

struct PageSources {
  const look::Look& look;
  look::Labels& labels;
  engine::Assets<engine::Image>& images;
  const art::Art* art = nullptr;
  const Menus& menus;
  const setup::Disc& disc;
  const setup::MatchSetup& setup;
  const story::Story& story;
  const options::Options& options;
  const audio::AudioSettings& volumes;
  std::uint64_t shown = 0;
  portraits::Portraits* portraits = nullptr;            // the player portraits, when read
  look::ImageHandle white;                              // a plain white picture for shades; empty: none
  const bracket_view::ScreenArt* career_art = nullptr;  // the map and bracket pictures, when cut
  const boards::Gm* gm = nullptr;                       // the dialog panels' art, when read
  boards::Panels* panels = nullptr;                     // the inked panels' cache
  const typing::Typing* typing = nullptr;               // the on-screen keyboard's cursor
  const teams::TeamEditing* team_editing = nullptr;     // the created team being edited
  const story::Save* save = nullptr;                    // the users' records of the seat pages
  const ballers::Editing* editing = nullptr;            // the created baller being edited
  const cab_view::CabArt* cab_art = nullptr;            // the created-baller pages' art, when cut
  look::ImageHandle film{};                             // the film room's current frame; empty: none
  bool vibration = true;                                // the pads' vibration switch
  const rewards_view::BigCard* big_card = nullptr;      // the enlarged reward card, when cut
  const rewards_view::Turn* turn = nullptr;             // its flip
  std::span<const std::string> top_labels{};            // the top page's item labels
};

// The set-up seat a device plays: the first seat of that device (the keyboard's is the first
// keyboard seat), 0 when it has none.
[[nodiscard]] std::uint64_t device_seat(const setup::MatchSetup& setup, const controls::Device& device);
// The choose-players page's two sides: picker 0 (the away side) on the left. A side's persons are
// its seats' set-up seats (a seat the navigation has not filled in is its device's seat); the owner
// is the person whose turn it is, none for a computer side.
[[nodiscard]] std::array<choose::Side, 2> player_sides(const Menus& menus, const setup::MatchSetup& setup);
// The choose-team page's two sides, home first, while set-up side `picking` chooses on `grid`:
// the choosing side on its cursor and scroll row. The other side follows its stored pick when it
// has one: a finished pick is ready on its cell; an unfinished one is still choosing, on the cell
// of the set-up's team in the pick's own grid. Without a stored pick a side before the choosing
// one is ready and a side after it waits, on its team's cell of `grid`. A side placed on a cell
// shows the grid from the cell's row less one (from the first row for the first two rows). Each
// side shows the set-up's team and is owned by its first seat (none while waiting).
[[nodiscard]] std::array<chooseteam::Side, 2> team_sides(std::uint64_t picking, std::uint64_t cursor,
                                                         const Menus& menus, const setup::MatchSetup& setup,
                                                         std::span<const chooseteam::Cell> grid);

// The page table's drawings of the pages (PageRow::blocks), each of the page it is named for.
namespace blocks {
void user_setup(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void controller_layout(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                       const PageSources& from);
void your_team(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void options_list(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                  const PageSources& from);
void about_lines(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void choose_court(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                  const PageSources& from);
void court_confirm(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                   const PageSources& from);
void my_rules(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void rules_cancel_ask(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                      const PageSources& from);
void choose_team(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void league_team(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void choose_players(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                    const PageSources& from);
void update_team(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void career_page(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void city_event(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void slot_list(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void slot_dialog(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void baller_wizard(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                   const PageSources& from);
void wizard_ask(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void premade_baller(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                    const PageSources& from);
void premade_ask(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void baller_editor(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                   const PageSources& from);
void baller_ask(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void move_pages(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void move_ask(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void league_region(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                   const PageSources& from);
void soundtrack(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void trax_ask(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void options_ask(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void delete_list(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void delete_ask(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void high_scores(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void congratulations(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                     const PageSources& from);
void team_builder(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                  const PageSources& from);
void team_editor(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void join_team(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void reward_cards(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                  const PageSources& from);
void reward_ask(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);
void development_ask(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                     const PageSources& from);
void credits_roll(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                  const PageSources& from);
}  // namespace blocks

// Appends the page beneath a dialog's drawing where it keeps it under one, then the top page's own,
// as their rows say.
void page_blocks(std::vector<look::Piece>& out, const Entry& top, const Entry& base, const PageSources& from);

}  // namespace kovo_game::menu

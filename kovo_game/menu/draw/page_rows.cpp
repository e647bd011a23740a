/*
 * Holds the constant table that describes how a page kind is drawn, and hands out a row of it by
 * kind. Fixed values sit in the row itself, while values that depend on the page, the menus or the
 * story are pointers to the small functions ahead of the table, which the reader of the row calls
 * with that data. A compile-time check ties each row's position to its kind's value, so page_row
 * can index the table directly after a range check. The table and the line lists it points into
 * are constants, so lookups change no state and need no set-up first.
 */
#include "kovo_game/menu/draw/page_rows.hpp"

#include <array>

#include "base/panic.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/menu/draw/draw.hpp"
#include "kovo_game/menu/draw/draw_pages.hpp"
#include "kovo_game/menu/draw/screens.hpp"
#include "kovo_game/menu/keys/handlers.hpp"
#include "kovo_game/pages/career/bracket_view.hpp"
#include "kovo_game/pages/career/rows.hpp"

#include <fmt/format.h>

namespace kovo_game::menu {

namespace {

using K = PageKind;
namespace career = kovo_sim::career::story;

// -- What the rows choose from the page's data ---------------------------------------------------

// The completion's closing page: the story's end or the legend's.
std::optional<DiscLine> congratulations_title(const Page& page) {
  return page.first == 0 ? DiscLine{"qvdtcend.txt", 0} : DiscLine{"bealegendend.txt", 10};
}
// The menus and the story go unused, but the signature has to match PageRow::backdrop_of. The test
// on page.first is the same as in the title and layout functions, so the three must change
// together or a page would mix both endings.
std::size_t congratulations_backdrop(const Page& page, const Menus&, const story::Story&) {
  return page.first == 0 ? 20 : 16;
}
Layout congratulations_layout(const Page& base, const story::Story&, bool) {
  // Kind 2 asks for a layout class, and 59 and 60 are also the numbers screen_of returns for this
  // page and screen_loop has movies for. Keep the three in step: page.first 0 gives 59 here and in
  // screen_of, and screen_loop(59) then finds the matching movie.
  return {2, static_cast<std::uint16_t>(base.first == 0 ? 59 : 60)};
}

// The reward cards: the viewed card's backdrop, and no title while a card is shown large.
std::size_t rewards_backdrop(const Page&, const Menus& menus, const story::Story&) {
  // The choice follows menus.rewards rather than the page, so the two question pages that share
  // this function, RewardAsk and DevelopmentAsk, keep the backdrop of the cards beneath them.
  return menus.rewards.viewing ? 22 : 21;
}
std::string rewards_title(const Page& page, const Menus& menus, const setup::Disc&) {
  // The rows that use this function also set plain_title_only, so this answer holds with the look
  // as well, and no disc line takes its place while a card is large.
  if (menus.rewards.viewing) return "";
  // The title is looked up by the page's own kind because three kinds share this function, and a
  // fixed text would give them all the same heading.
  return std::string(own_title(page.kind));
}

// The tournament follows its bracket's shape; without the map and bracket pictures it has no class.
std::size_t tournament_backdrop(const Page& page, const Menus&, const story::Story& story) {
  const std::uint8_t shape = tournament_shape(story, page.first);
  // Shapes 0 and 1 share a backdrop, 2 has its own and all higher ones share the last.
  // bracket_screen in screens.cpp splits the shapes at the same points, so a new shape needs a
  // decision in both places.
  return shape <= 1 ? 24 : shape == 2 ? 11 : 1;
}
Layout tournament_layout(const Page& base, const story::Story& story, bool career_art) {
  // Kind 3 requests no layout. The row's OwnWithCareerArt setting hangs on the same pictures, so
  // without them the page neither asks for a class nor lays out its own rows.
  if (!career_art) return {3, 0};
  // The story is read again through tournament_shape on each call, so the class follows the
  // bracket as it stands now. The cast narrows the result to the 16 bits of Layout::number.
  return {2, static_cast<std::uint16_t>(bracket_view::layout_of(tournament_shape(story, base.first)))};
}

// A city event: its intro's title, the disc's text of its kind (the eleventh event's its own), and
// the layout of its kind.
std::string city_event_title(const Page& page, const Menus&, const setup::Disc& disc) {
  // This is the title for drawing without the look; with the look, the row's disc_title function
  // is asked for a text id instead.
  return story::intro_title(disc, static_cast<std::size_t>(page.first));
}
std::optional<std::string> city_event_disc_title(const Page& page, const look::Look& look) {
  // An event past the table gives no title instead of a panic, since the return type can say
  // "none". city_event_layout has no such answer and throws for the same index.
  if (page.first >= career::EVENTS.size()) return std::nullopt;
  const auto kind = static_cast<std::uint8_t>(career::EVENTS[page.first].kind);
  // Kinds 0 and 1 have ids of their own, and every other kind falls to 0x1500, so a kind added to
  // the event table would silently take that text until a case is added here.
  std::uint16_t id = kind == 0 ? 0x1300 : kind == 1 ? 0x1400 : 0x1500;
  // The index counts from 0, so 10 is the eleventh event. It moves to 0x1501 only if its kind
  // already led to 0x1500; with kind 0 or 1 it would keep that kind's id.
  if (id == 0x1500 && page.first == 10) id += 1;
  return look.text_id(id);
}
Layout city_event_layout(const Page& base, const story::Story&, bool) {
  // The check has to come before the table is indexed, because EVENTS[base.first] past the end is
  // undefined behaviour.
  if (base.first >= career::EVENTS.size()) throw kovo_base::Panic("city event index out of range");
  // The classes for the kinds run on from 49: kind 0 gives 49 and kind 2 gives 51. screen_of and
  // screen_class add the same 49 for this page, so renumbering the classes means changing all
  // three.
  return {2, static_cast<std::uint16_t>(49 + static_cast<std::uint8_t>(career::EVENTS[base.first].kind))};
}

// The City row also carries a disc line for its title, so these English names serve the drawing
// without the look.
std::string city_title(const Page& page, const Menus&, const setup::Disc&) {
  static constexpr std::array<std::string_view, 6> kCities{"New York", "Philly",  "Chicago",
                                                           "Seattle",  "Oakland", "Los Angeles"};
  // The name's position is the city's index, so the order of the list matters: 0 is New York, 5 is
  // Los Angeles, and 6 or more panics before the array is read.
  if (page.first >= kCities.size()) throw kovo_base::Panic("city index out of range");
  return std::string(kCities[page.first]);
}

// Only the LeagueRegion row uses this. LeagueChallenge shares its backdrop, layout class and
// drawing but sets no plain title, so it shows its kind's own English title when drawn without the
// look.
std::string region_title(const Page& page, const Menus&, const setup::Disc&) {
  static constexpr std::array<std::string_view, 5> kRegions{"North West", "Central", "South West",
                                                            "North East", "South East"};
  // Five regions make 0 to 4 the valid range; 5 already throws. Adding a name to the list widens
  // the range by itself, since the test uses the list's size.
  if (page.first >= kRegions.size()) throw kovo_base::Panic("league region out of range");
  return std::string(kRegions[page.first]);
}

std::string high_scores_title(const Page&, const Menus&, const setup::Disc& disc) {
  // Reading entry 12 needs at least 13 lines, so a shorter or empty score text falls back to the
  // English words. The lines after it, from 13 on, are the ones game_help gives for this page's
  // rows.
  return disc.pages.score.size() > 12 ? disc.pages.score[12] : std::string("High Scores");
}

// -- The disc's names of the first labels --------------------------------------------------------

constexpr std::array<std::size_t, 6> kMainMenuLabels{1, 2, 3, 4, 5, 6};
constexpr std::array<std::size_t, 4> kPlayItLabels{2, 3, 4, 1};
constexpr std::array<std::size_t, 3> kDifficultyLabels{3, 2, 1};
constexpr std::array<std::size_t, 2> kMyTeamLabels{1, 2};
// Reordering these rows also means reordering kExtrasHelp and the row numbers in kExtrasOpens,
// which refer to positions in this list and not to line numbers.
constexpr std::array<std::size_t, 5> kExtrasLabels{1, 3, 5, 2, 4};
// This page has no help list in the table; game_help chooses its lines in a case of its own, which
// covers exactly these five rows.
constexpr std::array<std::size_t, 5> kWhatsNewLabels{7, 2, 4, 5, 8};
constexpr std::array<std::size_t, 2> kSpotlightLabels{1, 2};

// -- The disc's help lines of the rows -----------------------------------------------------------

constexpr std::array<std::uint32_t, 4> kPlayItHelp{10, 11, 12, 9};
// Each entry is the label's line plus 3: row 0 has label 3 and help 6, row 2 has label 1 and help
// 4. Both lists point into the same text file.
constexpr std::array<std::uint32_t, 3> kDifficultyHelp{6, 5, 4};
constexpr std::array<std::uint32_t, 5> kExtrasHelp{6, 8, 10, 7, 9};
constexpr std::array<Opens, 2> kExtrasOpens{{{0, PageKind::WhatsNew}, {2, PageKind::Spotlight}}};
constexpr std::array<std::uint32_t, 2> kSpotlightHelp{5, 6};
constexpr std::array<std::uint32_t, 15> kOptionsHelp{30, 43, 42, 29, 36, 34, 35, 33,
                                                     32, 38, 41, 39, 40, 37, 44};

// Means that the page has no such screen, which callers receive as an empty optional. It is not
// the same as kChosen, which promises that code will pick one.
constexpr std::optional<std::uint16_t> kNone = std::nullopt;
// A row with this in its first or second screen needs a case in screen_of or screen_class
// respectively, or the lookup panics at run time. It must not be used for the third, because
// list_layout_screen hands that value out unchanged.
constexpr std::uint16_t kChosen = kChosenScreen;

// The rows below name only what differs from the defaults in PageRow: CareerSlot gives no layout
// and so keeps kind 3, none. The named fields have to follow the order in which PageRow declares
// them, so moving a member there means reordering it in the rows too.
constexpr DiscLine line(std::string_view file, std::size_t at) { return DiscLine{file, at}; }

// -- The table ----------------------------------------------------------------------------------

// clang-format off
constexpr std::array<PageRow, kPageKinds> kPageRows{{
    {.kind = K::Title, .backdrop = 27, .layout = {0, 0}, .alt_title = true, .names_game = true,
     .screens = {99, kNone, kNone}},
    {.kind = K::MainMenu, .title = line("mainmenu.txt", 0),
     .labels = LabelLines{"mainmenu.txt", kMainMenuLabels},
     .backdrop = 18, .hint = Hint::Menu, .layout = {2, 3}, .alt_title = true, .demo_page = true,
     .screens = {3, 3, 3}},
    {.kind = K::PlayIt, .title = line("playit.txt", 0), .labels = LabelLines{"playit.txt", kPlayItLabels},
     .backdrop = 18, .hint = Hint::Menu, .layout = {2, 5}, .screens = {5, 5, 5},
     .help_lines = HelpLines{"main_help.txt", kPlayItHelp}},
    {.kind = K::Difficulty, .title = line("difficulty.txt", 0),
     .labels = LabelLines{"difficulty.txt", kDifficultyLabels}, .backdrop = 18, .hint = Hint::Menu,
     .layout = {2, 105}, .screens = {105, 105, 105},
     .help_lines = HelpLines{"difficulty.txt", kDifficultyHelp}},
    {.kind = K::ChooseSides, .title = line("entername.txt", 0), .backdrop = 13, .layout = {2, 11},
     .rows = Rows::Own, .blocks = blocks::user_setup, .help = help::names, .screens = {13, 11, kNone}},
    {.kind = K::ChooseTeam, .title = line("common_fe.txt", 0), .backdrop = 7, .layout = {2, 26}, .rows = Rows::Own,
     .blocks = blocks::choose_team, .screens = {27, 26, kNone}},
    {.kind = K::ChoosePlayers, .title = line("common.txt", 21), .backdrop = 5, .hint = Hint::Menu,
     .layout = {2, 29}, .rows = Rows::Own, .blocks = blocks::choose_players, .screens = {kChosen, 29, kNone}},
    {.kind = K::ChooseCourt, .title = line("choosecrt.txt", 0), .backdrop = 4, .layout = {2, 33}, .rows = Rows::Own,
     .blocks = blocks::choose_court, .beneath = true, .screens = {33, 33, 33}},
    {.kind = K::CourtConfirm, .title = line("choosecrt.txt", 0), .backdrop = 4, .layout = {2, 33},
     .rows = Rows::Own, .blocks = blocks::court_confirm, .screens = {33, kNone, kNone}},
    {.kind = K::MyRules, .title = line("setchallenge.txt", 0), .backdrop = 25, .layout = {2, 39},
     .blocks = blocks::my_rules, .beneath = true, .help = help::house_rules, .screens = {39, 39, 39}},
    {.kind = K::RulesCancelAsk, .title = line("setchallenge.txt", 0), .backdrop = 25, .layout = {2, 39},
     .rows = Rows::Rules, .blocks = blocks::rules_cancel_ask, .help = help::house_rules,
     .screens = {39, kNone, kNone}},
    {.kind = K::ChooseBaller, .title = line("storymainmenu.txt", 0), .backdrop = 2, .layout = {2, 54},
     .rows = Rows::Own, .blocks = blocks::slot_list, .beneath = true, .help = help::career_slots,
     .screens = {54, 54, kNone}},
    {.kind = K::CareerSlot, .title = line("storymainmenu.txt", 0), .backdrop = 2, .rows = Rows::Own,
     .blocks = blocks::slot_dialog, .help = help::career_slots, .screens = {54, kNone, kNone}},
    {.kind = K::PremadeBaller, .backdrop = 3, .layout = {2, 61}, .rows = Rows::Own, .blocks = blocks::premade_baller,
     .beneath = true, .screens = {76, 63, kNone}},
    {.kind = K::PremadeAsk, .backdrop = 3, .layout = {2, 61}, .rows = Rows::Own,
     .blocks = blocks::premade_ask, .screens = {76, kNone, kNone}},
    {.kind = K::CityMap, .title = line("mapscreen.txt", 0), .backdrop = 19, .layout = {2, 56},
     .rows = Rows::OwnWithCareerArt, .blocks = blocks::career_page, .help = help::city_map,
     .screens = {56, 56, 56}},
    {.kind = K::City, .title = line("mapscreen.txt", 1), .plain_title = city_title, .backdrop = 19,
     .layout = {2, 56}, .rows = Rows::OwnWithCareerArt, .blocks = blocks::career_page, .help = help::city,
     .screens = {56, 57, 56}},
    {.kind = K::CityEvent, .plain_title = city_event_title, .disc_title = city_event_disc_title, .backdrop = 14,
     .layout_of = city_event_layout, .blocks = blocks::city_event, .help = help::none,
     .screens = {kChosen, kChosen, kNone}},
    {.kind = K::CareerTeam, .title = line("createteam.txt", 0), .backdrop = 9, .hint = Hint::Menu,
     .layout = {2, 53}, .rows = Rows::Own, .blocks = blocks::team_builder, .help = help::team_builder,
     .screens = {98, 77, kNone}},
    {.kind = K::YourTeam, .backdrop = 5, .hint = Hint::Menu, .blocks = blocks::your_team,
     .screens = {kNone, kNone, kNone}},
    {.kind = K::UpdateTeam, .title = line("updateteam.txt", 0), .backdrop = 5, .hint = Hint::Menu,
     .layout = {2, 96}, .rows = Rows::Own, .blocks = blocks::update_team, .screens = {96, 96, kNone}},
    {.kind = K::Rewards, .plain_title = rewards_title, .plain_title_only = true, .backdrop_of = rewards_backdrop,
     .layout = {2, 20}, .rows = Rows::Own, .movie = false, .alt_title = true, .blocks = blocks::reward_cards,
     .beneath = true, .help = help::rewards, .keys = handlers::rewards, .screens = {20, kChosen, kNone}},
    {.kind = K::RewardAsk, .plain_title = rewards_title, .plain_title_only = true, .backdrop_of = rewards_backdrop,
     .rows = Rows::Own, .movie = false, .alt_title = true, .blocks = blocks::reward_ask,
     .help = help::rewards, .keys = handlers::rewards, .screens = {20, kNone, kNone}},
    {.kind = K::Congratulations, .title_of = congratulations_title, .backdrop_of = congratulations_backdrop,
     .layout_of = congratulations_layout, .rows = Rows::Own, .blocks = blocks::congratulations,
     .screens = {kChosen, kNone, kNone}},
    {.kind = K::JoinTeam, .title = line("common_fe.txt", 19), .backdrop = 15, .layout = {2, 77}, .rows = Rows::Own,
     .blocks = blocks::join_team, .screens = {77, 77, kNone}},
    {.kind = K::School, .backdrop = 28, .hint = Hint::Menu, .screens = {kNone, kNone, kNone}},
    {.kind = K::LeagueChallenge, .title = line("choosergn.txt", 0), .backdrop = 6, .hint = Hint::Menu,
     .layout = {2, 41}, .rows = Rows::Own, .blocks = blocks::league_region, .help = help::league_challenge,
     .screens = {41, 41, kNone}},
    {.kind = K::LeagueTeam, .title = line("common_fe.txt", 0), .backdrop = 0, .layout = {2, 26}, .rows = Rows::Own,
     .blocks = blocks::league_team, .screens = {25, 25, kNone}},
    {.kind = K::DevelopmentAsk, .plain_title = rewards_title, .plain_title_only = true,
     .backdrop_of = rewards_backdrop, .rows = Rows::Own, .movie = false, .alt_title = true,
     .blocks = blocks::development_ask, .help = help::rewards, .screens = {20, kNone, kNone}},
    {.kind = K::LeagueRegion, .title = line("choosergn.txt", 0), .plain_title = region_title, .backdrop = 6,
     .hint = Hint::Menu, .layout = {2, 41}, .rows = Rows::Own, .blocks = blocks::league_region,
     .help = help::league_region, .screens = {41, 41, kNone}},
    {.kind = K::MyTeam, .title = line("myteam.txt", 0), .labels = LabelLines{"myteam.txt", kMyTeamLabels},
     .backdrop = 18, .hint = Hint::Menu, .layout = {2, 6}, .screens = {6, 6, 6}},
    {.kind = K::CreateABaller, .title = line("myteam.txt", 1), .backdrop = 2, .hint = Hint::Menu,
     .layout = {2, 54}, .blocks = blocks::slot_list, .beneath = true, .help = help::baller_slots,
     .screens = {61, 61, kNone}},
    {.kind = K::BallerSlot, .title = line("myteam.txt", 1), .backdrop = 2, .rows = Rows::Own,
     .blocks = blocks::slot_dialog, .screens = {61, kNone, kNone}},
    {.kind = K::BallerEditor, .title = line("editplyr.txt", 12), .backdrop = 3, .layout = {2, 79},
     .rows = Rows::Own, .blocks = blocks::baller_editor, .beneath = true, .help = help::none,
     .keys = handlers::baller_editor, .screens = {79, kChosen, kNone}},
    {.kind = K::BallerWizard, .title = line("createplyr.txt", 3), .backdrop = 3, .layout = {2, 61},
     .rows = Rows::Own, .blocks = blocks::baller_wizard, .beneath = true, .keys = handlers::baller_wizard,
     .screens = {74, kChosen, kNone}},
    {.kind = K::BallerWizardAsk, .title = line("createplyr.txt", 3), .backdrop = 3, .rows = Rows::Own,
     .blocks = blocks::wizard_ask, .screens = {74, kNone, kNone}},
    {.kind = K::BallerAsk, .title_beneath = true, .backdrop = 3, .blocks = blocks::baller_ask,
     .keys = handlers::baller_ask, .screens = {74, kNone, kNone}},
    {.kind = K::EditMoves, .title = line("editplyr_moves.txt", 0), .backdrop = 12, .layout = {2, 79},
     .rows = Rows::Own, .movie = false, .blocks = blocks::move_pages, .beneath = true, .help = help::none,
     .keys = handlers::moves, .screens = {85, 85, kNone}},
    {.kind = K::MoveList, .title = line("editplyr_moves.txt", 0), .backdrop = 12, .layout = {2, 79},
     .rows = Rows::Own, .movie = false, .blocks = blocks::move_pages, .beneath = true, .help = help::none,
     .keys = handlers::moves, .screens = {85, 86, kNone}},
    {.kind = K::MoveAsk, .title = line("editplyr_moves.txt", 0), .backdrop = 12, .rows = Rows::Own,
     .movie = false, .blocks = blocks::move_ask, .help = help::none, .keys = handlers::moves,
     .screens = {85, kNone, kNone}},
    {.kind = K::OptionsCancelAsk, .title = line("options.txt", 0), .backdrop = 28, .rows = Rows::Own,
     .blocks = blocks::options_ask, .keys = handlers::options, .screens = {40, kNone, kNone}},
    {.kind = K::PcSettings, .backdrop = 28, .hint = Hint::Change, .blocks = blocks::about_lines,
     .screens = {40, kNone, kNone}},
    {.kind = K::Tournament, .backdrop_of = tournament_backdrop, .layout_of = tournament_layout,
     .rows = Rows::OwnWithCareerArt, .blocks = blocks::career_page, .help = help::tournament,
     .screens = {kChosen, kChosen, kNone}},
    {.kind = K::GameData, .backdrop = 28, .layout = {2, 97}, .rows = Rows::GameData, .screens = {97, 97, 97}},
    {.kind = K::DeleteList, .backdrop = 28, .blocks = blocks::delete_list, .help = help::beneath,
     .screens = {97, kNone, kNone}},
    {.kind = K::DeleteAsk, .backdrop = 28, .blocks = blocks::delete_ask, .help = help::beneath,
     .screens = {97, kNone, kNone}},
    {.kind = K::Extras, .title = line("dvdcontent.txt", 0),
     .labels = LabelLines{"dvdcontent.txt", kExtrasLabels},
     .backdrop = 18, .hint = Hint::Menu, .layout = {2, 102}, .wide_indent = true, .screens = {102, 102, 102},
     .help_lines = HelpLines{"dvdcontent.txt", kExtrasHelp}, .opens = kExtrasOpens},
    {.kind = K::WhatsNew, .title = line("dvdnewin2.txt", 0),
     .labels = LabelLines{"dvdnewin2.txt", kWhatsNewLabels},
     .backdrop = 18, .hint = Hint::Menu, .layout = {2, 103}, .wide_indent = true, .screens = {103, 103, 103}},
    {.kind = K::Spotlight, .title = line("dvdpelundo.txt", 0),
     .labels = LabelLines{"dvdpelundo.txt", kSpotlightLabels}, .backdrop = 18, .hint = Hint::Menu,
     .layout = {2, 104}, .wide_indent = true, .screens = {104, 104, 104},
     .help_lines = HelpLines{"dvdpelundo.txt", kSpotlightHelp}},
    {.kind = K::MoveGallery, .title = line("editplyr_moves.txt", 14), .backdrop = 12, .layout = {2, 79},
     .movie = false, .blocks = blocks::move_pages, .beneath = true, .keys = handlers::moves,
     .screens = {101, 101, kNone}},
    {.kind = K::HighScores, .plain_title = high_scores_title, .backdrop = 23, .layout = {2, 10}, .rows = Rows::Own,
     .blocks = blocks::high_scores, .screens = {10, 10, kNone}},
    {.kind = K::EnterNames, .title = line("entername.txt", 0), .backdrop = 13, .layout = {2, 11},
     .rows = Rows::Own, .blocks = blocks::user_setup, .help = help::names, .screens = {13, 12, kNone}},
    {.kind = K::CreatedTeams, .title = line("createteam.txt", 0), .backdrop = 9, .hint = Hint::Menu,
     .screens = {53, kNone, kNone}},
    {.kind = K::TeamWizard, .title = line("createteam.txt", 0), .backdrop = 9, .hint = Hint::Menu,
     .layout = {2, 53}, .rows = Rows::Own, .blocks = blocks::team_builder, .help = help::team_wizard,
     .screens = {53, 53, kNone}},
    {.kind = K::TeamEditor, .title = line("createteam.txt", 0), .backdrop = 9, .hint = Hint::Change,
     .blocks = blocks::team_editor, .screens = {53, 53, kNone}},
    {.kind = K::ChooseAPlayer, .backdrop = 9, .hint = Hint::Menu, .screens = {53, kNone, kNone}},
    {.kind = K::Options, .title = line("options.txt", 0), .backdrop = 28, .layout = {2, 40}, .rows = Rows::Own,
     .blocks = blocks::options_list, .beneath = true, .keys = handlers::options, .screens = {40, 40, kNone},
     .help_lines = HelpLines{"options.txt", kOptionsHelp}},
    {.kind = K::Trax, .title = line("bigradio.txt", 0), .backdrop = 28, .layout = {2, 48}, .rows = Rows::Own,
     .blocks = blocks::soundtrack, .beneath = true, .help = help::soundtrack, .keys = handlers::trax,
     .screens = {48, 48, kNone}},
    {.kind = K::TraxAsk, .backdrop = 28, .rows = Rows::Own, .blocks = blocks::trax_ask,
     .help = help::soundtrack, .keys = handlers::trax, .screens = {48, kNone, kNone}},
    {.kind = K::ControllerLayout, .title = line("controlconfig.txt", 0), .backdrop = 10, .hint = Hint::Change,
     .layout = {2, 55}, .rows = Rows::Own, .blocks = blocks::controller_layout,
     .help = help::controller_layout, .screens = {55, 55, 55}},
    {.kind = K::OnlineMenu, .backdrop = 18, .hint = Hint::Menu, .layout = {2, 3}, .help = help::online,
     .screens = {kNone, 3, 3}},
    {.kind = K::Matches, .backdrop = 28, .hint = Hint::Menu, .screens = {kNone, kNone, kNone}},
    {.kind = K::Controls, .backdrop = 10, .hint = Hint::Menu, .layout = {4, 0}, .last_row_only = true,
     .screens = {kNone, kNone, kNone}},
    {.kind = K::Credits, .backdrop = 31, .layout = {2, 9}, .last_row_only = true, .keys = handlers::credits,
     .screens = {9, kNone, kNone}},
    {.kind = K::CreditsRoll, .backdrop = 8, .layout = {2, 7}, .blocks = blocks::credits_roll,
     .keys = handlers::credits, .screens = {kChosen, kNone, kNone}},
}};
// clang-format on

constexpr bool in_kind_order() {
  // This also catches a missing row. The array always has kPageKinds elements, so one row too few
  // leaves the last element zeroed, and its kind of 0 does not match its index.
  for (std::size_t i = 0; i < kPageRows.size(); ++i)
    if (static_cast<std::size_t>(kPageRows[i].kind) != i) return false;
  return true;
}
// Without this, a kind inserted in the middle of the enum would shift the lookups and draw the
// following pages with their neighbours' rows. With it, the build stops until the table matches.
static_assert(in_kind_order(), "the page table has a row per page kind, in the kinds' order");

}  // namespace

// The reference points into a constant that lives as long as the program, so callers may keep it
// or, as screens_of does, the address of a member.
const PageRow& page_row(PageKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  // A PageKind may come from a cast of a raw number, so the range is checked even though the type
  // is an enum. Callers that want a quiet "none" instead of a panic compare with kPageKinds first.
  if (index >= kPageRows.size()) throw kovo_base::Panic(fmt::format("no page kind {}", index));
  return kPageRows[index];
}

}  // namespace kovo_game::menu

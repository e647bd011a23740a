#include "kovo_game/menu/draw/page_rows.hpp"

#include <array>

#include "base/panic.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/menu/draw/draw.hpp"
#include "kovo_game/menu/draw/draw_pages.hpp"
#include "kovo_game/menu/keys/handlers.hpp"
#include "kovo_game/menu/stack/screens.hpp"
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
std::size_t congratulations_backdrop(const Page& page, const Menus&, const story::Story&) {
  return page.first == 0 ? 20 : 16;
}
Layout congratulations_layout(const Page& base, const story::Story&, bool) {
  return {2, static_cast<std::uint16_t>(base.first == 0 ? 59 : 60)};
}

// The reward cards: the viewed card's backdrop, and no title while a card is shown large.
std::size_t rewards_backdrop(const Page&, const Menus& menus, const story::Story&) {
  return menus.rewards.viewing ? 22 : 21;
}
std::string rewards_title(const Page& page, const Menus& menus, const setup::Disc&) {
  if (menus.rewards.viewing) return "";
  return std::string(own_title(page.kind));
}

// The tournament follows its bracket's shape; without the map and bracket pictures it has no class.
std::size_t tournament_backdrop(const Page& page, const Menus&, const story::Story& story) {
  const std::uint8_t shape = tournament_shape(story, page.first);
  return shape <= 1 ? 24 : shape == 2 ? 11 : 1;
}
Layout tournament_layout(const Page& base, const story::Story& story, bool career_art) {
  if (!career_art) return {3, 0};
  return {2, static_cast<std::uint16_t>(bracket_view::layout_of(tournament_shape(story, base.first)))};
}

// A city event: its intro's title, the disc's text of its kind (the eleventh event's its own), and
// the layout of its kind.
std::string city_event_title(const Page& page, const Menus&, const setup::Disc& disc) {
  return story::intro_title(disc, static_cast<std::size_t>(page.first));
}
std::optional<std::string> city_event_disc_title(const Page& page, const look::Look& look) {
  if (page.first >= career::EVENTS.size()) return std::nullopt;
  const auto kind = static_cast<std::uint8_t>(career::EVENTS[page.first].kind);
  std::uint16_t id = kind == 0 ? 0x1300 : kind == 1 ? 0x1400 : 0x1500;
  if (id == 0x1500 && page.first == 10) id += 1;
  return look.text_id(id);
}
Layout city_event_layout(const Page& base, const story::Story&, bool) {
  if (base.first >= career::EVENTS.size()) throw kovo_base::Panic("city event index out of range");
  return {2, static_cast<std::uint16_t>(49 + static_cast<std::uint8_t>(career::EVENTS[base.first].kind))};
}

std::string city_title(const Page& page, const Menus&, const setup::Disc&) {
  static constexpr std::array<std::string_view, 6> kCities{"New York", "Philly",  "Chicago",
                                                           "Seattle",  "Oakland", "Los Angeles"};
  if (page.first >= kCities.size()) throw kovo_base::Panic("city index out of range");
  return std::string(kCities[page.first]);
}

std::string region_title(const Page& page, const Menus&, const setup::Disc&) {
  static constexpr std::array<std::string_view, 5> kRegions{"North West", "Central", "South West",
                                                            "North East", "South East"};
  if (page.first >= kRegions.size()) throw kovo_base::Panic("league region out of range");
  return std::string(kRegions[page.first]);
}

std::string high_scores_title(const Page&, const Menus&, const setup::Disc& disc) {
  return disc.pages.score.size() > 12 ? disc.pages.score[12] : std::string("High Scores");
}

// -- The disc's names of the first labels --------------------------------------------------------

constexpr std::array<std::size_t, 6> kMainMenuLabels{1, 2, 3, 4, 5, 6};
constexpr std::array<std::size_t, 4> kPlayItLabels{2, 3, 4, 1};
constexpr std::array<std::size_t, 3> kDifficultyLabels{3, 2, 1};
constexpr std::array<std::size_t, 2> kMyTeamLabels{1, 2};
constexpr std::array<std::size_t, 5> kExtrasLabels{1, 3, 5, 2, 4};
constexpr std::array<std::size_t, 5> kWhatsNewLabels{7, 2, 4, 5, 8};
constexpr std::array<std::size_t, 2> kSpotlightLabels{1, 2};

constexpr DiscLine line(std::string_view file, std::size_t at) { return DiscLine{file, at}; }

// -- The table ----------------------------------------------------------------------------------

// clang-format off
const std::array<PageRow, kPageKinds> kPageRows{{
    {.kind = K::Title, .backdrop = 27, .layout = {0, 0}, .alt_title = true, .names_game = true},
    {.kind = K::MainMenu, .title = line("mainmenu.txt", 0),
     .labels = LabelLines{"mainmenu.txt", kMainMenuLabels},
     .backdrop = 18, .hint = Hint::Menu, .layout = {2, 3}, .alt_title = true, .demo_page = true},
    {.kind = K::PlayIt, .title = line("playit.txt", 0), .labels = LabelLines{"playit.txt", kPlayItLabels},
     .backdrop = 18, .hint = Hint::Menu, .layout = {2, 5}},
    {.kind = K::Difficulty, .title = line("difficulty.txt", 0),
     .labels = LabelLines{"difficulty.txt", kDifficultyLabels}, .backdrop = 18, .hint = Hint::Menu,
     .layout = {2, 105}},
    {.kind = K::ChooseSides, .title = line("entername.txt", 0), .backdrop = 13, .layout = {2, 11},
     .rows = Rows::Own, .blocks = blocks::user_setup, .help = help::names},
    {.kind = K::ChooseTeam, .title = line("common_fe.txt", 0), .backdrop = 7, .layout = {2, 26}, .rows = Rows::Own,
     .blocks = blocks::choose_team},
    {.kind = K::ChoosePlayers, .title = line("common.txt", 21), .backdrop = 5, .hint = Hint::Menu,
     .layout = {2, 29}, .rows = Rows::Own, .blocks = blocks::choose_players},
    {.kind = K::ChooseCourt, .title = line("choosecrt.txt", 0), .backdrop = 4, .layout = {2, 33}, .rows = Rows::Own,
     .blocks = blocks::choose_court, .beneath = true},
    {.kind = K::CourtConfirm, .title = line("choosecrt.txt", 0), .backdrop = 4, .layout = {2, 33},
     .rows = Rows::Own, .blocks = blocks::court_confirm},
    {.kind = K::MyRules, .title = line("setchallenge.txt", 0), .backdrop = 25, .layout = {2, 39},
     .blocks = blocks::my_rules, .beneath = true, .help = help::house_rules},
    {.kind = K::RulesCancelAsk, .title = line("setchallenge.txt", 0), .backdrop = 25, .layout = {2, 39},
     .rows = Rows::Rules, .blocks = blocks::rules_cancel_ask, .help = help::house_rules},
    {.kind = K::ChooseBaller, .title = line("storymainmenu.txt", 0), .backdrop = 2, .layout = {2, 54},
     .rows = Rows::Own, .blocks = blocks::slot_list, .beneath = true, .help = help::career_slots},
    {.kind = K::CareerSlot, .title = line("storymainmenu.txt", 0), .backdrop = 2, .rows = Rows::Own,
     .blocks = blocks::slot_dialog, .help = help::career_slots},
    {.kind = K::PremadeBaller, .backdrop = 3, .layout = {2, 61}, .rows = Rows::Own, .blocks = blocks::premade_baller,
     .beneath = true},
    {.kind = K::PremadeAsk, .backdrop = 3, .layout = {2, 61}, .rows = Rows::Own,
     .blocks = blocks::premade_ask},
    {.kind = K::CityMap, .title = line("mapscreen.txt", 0), .backdrop = 19, .layout = {2, 56},
     .rows = Rows::OwnWithCareerArt, .blocks = blocks::career_page, .help = help::city_map},
    {.kind = K::City, .title = line("mapscreen.txt", 1), .plain_title = city_title, .backdrop = 19,
     .layout = {2, 56}, .rows = Rows::OwnWithCareerArt, .blocks = blocks::career_page, .help = help::city},
    {.kind = K::CityEvent, .plain_title = city_event_title, .disc_title = city_event_disc_title, .backdrop = 14,
     .layout_of = city_event_layout, .blocks = blocks::city_event, .help = help::none},
    {.kind = K::CareerTeam, .title = line("createteam.txt", 0), .backdrop = 9, .hint = Hint::Menu,
     .layout = {2, 53}, .rows = Rows::Own, .blocks = blocks::team_builder, .help = help::team_builder},
    {.kind = K::YourTeam, .backdrop = 5, .hint = Hint::Menu, .blocks = blocks::your_team},
    {.kind = K::UpdateTeam, .title = line("updateteam.txt", 0), .backdrop = 5, .hint = Hint::Menu,
     .layout = {2, 96}, .rows = Rows::Own, .blocks = blocks::update_team},
    {.kind = K::Rewards, .plain_title = rewards_title, .plain_title_only = true, .backdrop_of = rewards_backdrop,
     .layout = {2, 20}, .rows = Rows::Own, .movie = false, .alt_title = true, .blocks = blocks::reward_cards,
     .beneath = true, .help = help::rewards, .keys = handlers::rewards},
    {.kind = K::RewardAsk, .plain_title = rewards_title, .plain_title_only = true, .backdrop_of = rewards_backdrop,
     .rows = Rows::Own, .movie = false, .alt_title = true, .blocks = blocks::reward_ask,
     .help = help::rewards, .keys = handlers::rewards},
    {.kind = K::Congratulations, .title_of = congratulations_title, .backdrop_of = congratulations_backdrop,
     .layout_of = congratulations_layout, .rows = Rows::Own, .blocks = blocks::congratulations},
    {.kind = K::JoinTeam, .title = line("common_fe.txt", 19), .backdrop = 15, .layout = {2, 77}, .rows = Rows::Own,
     .blocks = blocks::join_team},
    {.kind = K::School, .backdrop = 28, .hint = Hint::Menu},
    {.kind = K::LeagueChallenge, .title = line("choosergn.txt", 0), .backdrop = 6, .hint = Hint::Menu,
     .layout = {2, 41}, .rows = Rows::Own, .blocks = blocks::league_region, .help = help::league_challenge},
    {.kind = K::LeagueTeam, .title = line("common_fe.txt", 0), .backdrop = 0, .layout = {2, 26}, .rows = Rows::Own,
     .blocks = blocks::league_team},
    {.kind = K::DevelopmentAsk, .plain_title = rewards_title, .plain_title_only = true,
     .backdrop_of = rewards_backdrop, .rows = Rows::Own, .movie = false, .alt_title = true,
     .blocks = blocks::development_ask, .help = help::rewards},
    {.kind = K::LeagueRegion, .title = line("choosergn.txt", 0), .plain_title = region_title, .backdrop = 6,
     .hint = Hint::Menu, .layout = {2, 41}, .rows = Rows::Own, .blocks = blocks::league_region,
     .help = help::league_region},
    {.kind = K::MyTeam, .title = line("myteam.txt", 0), .labels = LabelLines{"myteam.txt", kMyTeamLabels},
     .backdrop = 18, .hint = Hint::Menu, .layout = {2, 6}},
    {.kind = K::CreateABaller, .title = line("myteam.txt", 1), .backdrop = 2, .hint = Hint::Menu,
     .layout = {2, 54}, .blocks = blocks::slot_list, .beneath = true, .help = help::baller_slots},
    {.kind = K::BallerSlot, .title = line("myteam.txt", 1), .backdrop = 2, .rows = Rows::Own,
     .blocks = blocks::slot_dialog},
    {.kind = K::BallerEditor, .title = line("editplyr.txt", 12), .backdrop = 3, .layout = {2, 79},
     .rows = Rows::Own, .blocks = blocks::baller_editor, .beneath = true, .help = help::none,
     .keys = handlers::baller_editor},
    {.kind = K::BallerWizard, .title = line("createplyr.txt", 3), .backdrop = 3, .layout = {2, 61},
     .rows = Rows::Own, .blocks = blocks::baller_wizard, .beneath = true, .keys = handlers::baller_wizard},
    {.kind = K::BallerWizardAsk, .title = line("createplyr.txt", 3), .backdrop = 3, .rows = Rows::Own,
     .blocks = blocks::wizard_ask},
    {.kind = K::BallerAsk, .title_beneath = true, .backdrop = 3, .blocks = blocks::baller_ask,
     .keys = handlers::baller_ask},
    {.kind = K::EditMoves, .title = line("editplyr_moves.txt", 0), .backdrop = 12, .layout = {2, 79},
     .rows = Rows::Own, .movie = false, .blocks = blocks::move_pages, .beneath = true, .help = help::none,
     .keys = handlers::moves},
    {.kind = K::MoveList, .title = line("editplyr_moves.txt", 0), .backdrop = 12, .layout = {2, 79},
     .rows = Rows::Own, .movie = false, .blocks = blocks::move_pages, .beneath = true, .help = help::none,
     .keys = handlers::moves},
    {.kind = K::MoveAsk, .title = line("editplyr_moves.txt", 0), .backdrop = 12, .rows = Rows::Own,
     .movie = false, .blocks = blocks::move_ask, .help = help::none, .keys = handlers::moves},
    {.kind = K::OptionsCancelAsk, .title = line("options.txt", 0), .backdrop = 28, .rows = Rows::Own,
     .blocks = blocks::options_ask, .keys = handlers::options},
    {.kind = K::PcSettings, .backdrop = 28, .hint = Hint::Change, .blocks = blocks::about_lines},
    {.kind = K::Tournament, .backdrop_of = tournament_backdrop, .layout_of = tournament_layout,
     .rows = Rows::OwnWithCareerArt, .blocks = blocks::career_page, .help = help::tournament},
    {.kind = K::GameData, .backdrop = 28, .layout = {2, 97}, .rows = Rows::GameData},
    {.kind = K::DeleteList, .backdrop = 28, .blocks = blocks::delete_list, .help = help::beneath},
    {.kind = K::DeleteAsk, .backdrop = 28, .blocks = blocks::delete_ask, .help = help::beneath},
    {.kind = K::Extras, .title = line("dvdcontent.txt", 0),
     .labels = LabelLines{"dvdcontent.txt", kExtrasLabels},
     .backdrop = 18, .hint = Hint::Menu, .layout = {2, 102}, .wide_indent = true},
    {.kind = K::WhatsNew, .title = line("dvdnewin2.txt", 0),
     .labels = LabelLines{"dvdnewin2.txt", kWhatsNewLabels},
     .backdrop = 18, .hint = Hint::Menu, .layout = {2, 103}, .wide_indent = true},
    {.kind = K::Spotlight, .title = line("dvdpelundo.txt", 0),
     .labels = LabelLines{"dvdpelundo.txt", kSpotlightLabels}, .backdrop = 18, .hint = Hint::Menu,
     .layout = {2, 104}, .wide_indent = true},
    {.kind = K::MoveGallery, .title = line("editplyr_moves.txt", 14), .backdrop = 12, .layout = {2, 79},
     .movie = false, .blocks = blocks::move_pages, .beneath = true, .keys = handlers::moves},
    {.kind = K::HighScores, .plain_title = high_scores_title, .backdrop = 23, .layout = {2, 10}, .rows = Rows::Own,
     .blocks = blocks::high_scores},
    {.kind = K::EnterNames, .title = line("entername.txt", 0), .backdrop = 13, .layout = {2, 11},
     .rows = Rows::Own, .blocks = blocks::user_setup, .help = help::names},
    {.kind = K::CreatedTeams, .title = line("createteam.txt", 0), .backdrop = 9, .hint = Hint::Menu},
    {.kind = K::TeamWizard, .title = line("createteam.txt", 0), .backdrop = 9, .hint = Hint::Menu,
     .layout = {2, 53}, .rows = Rows::Own, .blocks = blocks::team_builder, .help = help::team_wizard},
    {.kind = K::TeamEditor, .title = line("createteam.txt", 0), .backdrop = 9, .hint = Hint::Change,
     .blocks = blocks::team_editor},
    {.kind = K::ChooseAPlayer, .backdrop = 9, .hint = Hint::Menu},
    {.kind = K::Options, .title = line("options.txt", 0), .backdrop = 28, .layout = {2, 40}, .rows = Rows::Own,
     .blocks = blocks::options_list, .beneath = true, .keys = handlers::options},
    {.kind = K::Trax, .title = line("bigradio.txt", 0), .backdrop = 28, .layout = {2, 48}, .rows = Rows::Own,
     .blocks = blocks::soundtrack, .beneath = true, .help = help::soundtrack, .keys = handlers::trax},
    {.kind = K::TraxAsk, .backdrop = 28, .rows = Rows::Own, .blocks = blocks::trax_ask,
     .help = help::soundtrack, .keys = handlers::trax},
    {.kind = K::ControllerLayout, .title = line("controlconfig.txt", 0), .backdrop = 10, .hint = Hint::Change,
     .layout = {2, 55}, .rows = Rows::Own, .blocks = blocks::controller_layout,
     .help = help::controller_layout},
    {.kind = K::OnlineMenu, .backdrop = 18, .hint = Hint::Menu, .layout = {2, 3}, .help = help::online},
    {.kind = K::Matches, .backdrop = 28, .hint = Hint::Menu},
    {.kind = K::Controls, .backdrop = 10, .hint = Hint::Menu, .layout = {4, 0}, .last_row_only = true},
    {.kind = K::Credits, .backdrop = 31, .layout = {2, 9}, .last_row_only = true, .keys = handlers::credits},
    {.kind = K::CreditsRoll, .backdrop = 8, .layout = {2, 7}, .blocks = blocks::credits_roll,
     .keys = handlers::credits},
}};
// clang-format on

bool in_kind_order() {
  for (std::size_t i = 0; i < kPageRows.size(); ++i)
    if (static_cast<std::size_t>(kPageRows[i].kind) != i) return false;
  return true;
}

}  // namespace

const PageRow& page_row(PageKind kind) {
  static const bool ordered = in_kind_order();
  if (!ordered) throw kovo_base::Panic("the page table has a row per page kind, in the kinds' order");
  const auto index = static_cast<std::size_t>(kind);
  if (index >= kPageRows.size()) throw kovo_base::Panic(fmt::format("no page kind {}", index));
  return kPageRows[index];
}

}  // namespace kovo_game::menu

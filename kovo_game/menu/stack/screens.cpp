/*
 * Turns a menu page and the state it shows into the disc's screen numbers, and finds the movie
 * loop or help words that go with them. A single table answers for pages whose screen is fixed,
 * while a kChosen cell sends screen_of or screen_class on to a switch that reads the page, the
 * menus or the story. screen_loop starts from a screen number, but game_help and own_help go by
 * page tag and row: the first names a line of a disc text file, the second returns words held
 * here. Nothing in this code keeps state between calls.
 */
#include "kovo_game/menu/stack/screens.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "base/panic.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/career/bracket_view.hpp"

#include <fmt/format.h>

namespace kovo_game::menu {

namespace {

using K = PageKind;
namespace career = kovo_sim::career::story;

// An index past the event table throws with the number in its message rather than reading outside
// the table. Callers add the returned kind to 49 to get the event's screen.
std::uint8_t event_kind(std::uint64_t event) {
  if (event >= career::EVENTS.size())
    throw kovo_base::Panic("city event index out of range: " + std::to_string(event));
  return static_cast<std::uint8_t>(career::EVENTS[event].kind);
}

// Shapes 0 and 1 share screen 88, shape 2 has 89, and anything from 3 up falls to 94, so no shape
// is refused.
std::uint16_t bracket_screen(std::uint8_t shape) {
  if (shape <= 1) return 88;
  return shape == 2 ? 89 : 94;
}

// The cards that can be viewed full size, in table order: kinds 0 to 4 that are free, or priced
// and owned.
std::optional<kovo_assets::db::Card> viewable_at(std::span<const kovo_assets::db::Card> cards,
                                                 const story::Story& story, std::uint64_t index) {
  // Counts only the cards that pass both tests below, so the index is a position among viewable
  // cards and not in the table. With free cards of groups 0, 7 and 2, index 1 gives the third
  // card, because the group 7 card is never counted.
  std::uint64_t seen = 0;
  for (const auto& card : cards) {
    if (card.group < 0 || card.group > 4) continue;
    const bool owned = std::find(story.owned_cards.begin(), story.owned_cards.end(),
                                 static_cast<std::uint16_t>(card.id)) != story.owned_cards.end();
    // A card whose unlock is negative fails both halves and stays hidden even when its id is among
    // the owned cards.
    if (!(card.unlock == 0 || (card.unlock > 0 && owned))) continue;
    if (seen++ == index) return card;
  }
  // Reached when the index is at or past the number of viewable cards, which includes an empty
  // table.
  return std::nullopt;
}

// The page-to-screen table, a row per page kind in the kinds' order: the screen of the layout a
// page is drawn with, by which the disc's front-end data is keyed (screen_of); the screen of the
// help page held over it (screen_class); and the screen of the layout its list step follows
// (list_layout_screen). kNone: the page has no such screen; kChosen: the page chooses it from what
// it shows, as screen_of and screen_class say.
struct PageScreens {
  // Read only by the order check below; lookups go by the row's position, so a row in the wrong
  // place would answer for another page.
  PageKind kind;
  std::optional<std::uint16_t> layout;
  std::optional<std::uint16_t> help;
  std::optional<std::uint16_t> list;
};
constexpr std::optional<std::uint16_t> kNone = std::nullopt;
// A marker to compare with, not a screen: a cell holding it must have a case in the matching
// switch, or that switch throws.
constexpr std::uint16_t kChosen = 0xFFFF;

// clang-format off
constexpr std::array<PageScreens, kPageKinds> kPageScreens{{
    // kind                   layout    help      list
    {K::Title,                99,       kNone,    kNone},
    {K::MainMenu,             3,        3,        3},
    {K::PlayIt,               5,        5,        5},
    {K::Difficulty,           105,      105,      105},
    {K::ChooseSides,          13,       11,       kNone},
    {K::ChooseTeam,           27,       26,       kNone},
    {K::ChoosePlayers,        kChosen,  29,       kNone},
    {K::ChooseCourt,          33,       33,       33},
    {K::CourtConfirm,         33,       kNone,    kNone},
    {K::MyRules,              39,       39,       39},
    {K::RulesCancelAsk,       39,       kNone,    kNone},
    {K::ChooseBaller,         54,       54,       kNone},
    {K::CareerSlot,           54,       kNone,    kNone},
    {K::PremadeBaller,        76,       63,       kNone},
    {K::PremadeAsk,           76,       kNone,    kNone},
    {K::CityMap,              56,       56,       56},
    {K::City,                 56,       57,       56},
    {K::CityEvent,            kChosen,  kChosen,  kNone},
    {K::CareerTeam,           98,       77,       kNone},
    {K::YourTeam,             kNone,    kNone,    kNone},
    {K::UpdateTeam,           96,       96,       kNone},
    {K::Rewards,              20,       kChosen,  kNone},
    {K::RewardAsk,            20,       kNone,    kNone},
    {K::Congratulations,      kChosen,  kNone,    kNone},
    {K::JoinTeam,             77,       77,       kNone},
    {K::School,               kNone,    kNone,    kNone},
    {K::LeagueChallenge,      41,       41,       kNone},
    {K::LeagueTeam,           25,       25,       kNone},
    {K::DevelopmentAsk,       20,       kNone,    kNone},
    {K::LeagueRegion,         41,       41,       kNone},
    {K::MyTeam,               6,        6,        6},
    {K::CreateABaller,        61,       61,       kNone},
    {K::BallerSlot,           61,       kNone,    kNone},
    {K::BallerEditor,         79,       kChosen,  kNone},
    {K::BallerWizard,         74,       kChosen,  kNone},
    {K::BallerWizardAsk,      74,       kNone,    kNone},
    {K::BallerAsk,            74,       kNone,    kNone},
    {K::EditMoves,            85,       85,       kNone},
    {K::MoveList,             85,       86,       kNone},
    {K::MoveAsk,              85,       kNone,    kNone},
    {K::OptionsCancelAsk,     40,       kNone,    kNone},
    {K::PcSettings,           40,       kNone,    kNone},
    {K::Tournament,           kChosen,  kChosen,  kNone},
    {K::GameData,             97,       97,       97},
    {K::DeleteList,           97,       kNone,    kNone},
    {K::DeleteAsk,            97,       kNone,    kNone},
    {K::Extras,               102,      102,      102},
    {K::WhatsNew,             103,      103,      103},
    {K::Spotlight,            104,      104,      104},
    {K::MoveGallery,          101,      101,      kNone},
    {K::HighScores,           10,       10,       kNone},
    {K::EnterNames,           13,       12,       kNone},
    {K::CreatedTeams,         53,       kNone,    kNone},
    {K::TeamWizard,           53,       53,       kNone},
    {K::TeamEditor,           53,       53,       kNone},
    {K::ChooseAPlayer,        53,       kNone,    kNone},
    {K::Options,              40,       40,       kNone},
    {K::Trax,                 48,       48,       kNone},
    {K::TraxAsk,              48,       kNone,    kNone},
    {K::ControllerLayout,     55,       55,       55},
    {K::OnlineMenu,           kNone,    3,        3},
    {K::Matches,              kNone,    kNone,    kNone},
    {K::Controls,             kNone,    kNone,    kNone},
    {K::Credits,              9,        kNone,    kNone},
    {K::CreditsRoll,          kChosen,  kNone,    kNone},
}};
// clang-format on

constexpr bool in_kind_order() {
  // A row left off the end would still compile as a zero-filled one, but its kind of 0 would not
  // match its index, so this check catches missing rows as well as swapped ones.
  for (std::size_t i = 0; i < kPageScreens.size(); ++i)
    if (static_cast<std::size_t>(kPageScreens[i].kind) != i) return false;
  return true;
}
static_assert(in_kind_order(), "the page-to-screen table has a row per page kind, in the kinds' order");

// The row of a page kind; none for a value past the kinds.
const PageScreens* screens_of(PageKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kPageScreens.size() ? &kPageScreens[index] : nullptr;
}

}  // namespace

// Both the layout and the help screen of a tournament page go through this shape, so the two agree
// for the same story and event.
std::uint8_t tournament_shape(const story::Story& story, std::uint64_t event) {
  return bracket_view::shown(story, static_cast<std::size_t>(event)).shape;
}

// pick_kind matters only to ChoosePlayers and the story only to Tournament; other pages are
// settled by the table or by the page's own fields.
std::optional<std::uint16_t> screen_of(const Page& page, std::uint8_t pick_kind, const story::Story& story) {
  const PageScreens* row = screens_of(page.kind);
  // An empty cell also differs from kChosen, so a page without a layout screen returns here as
  // nothing and never reaches the switch.
  if (row == nullptr || row->layout != kChosen) return row != nullptr ? row->layout : std::nullopt;
  switch (page.kind) {
    case K::ChoosePlayers:
      return pick_kind == 1 ? 43 : 29;
    case K::CityEvent:
      // An event of kind 3 gives 49 + 3 = screen 52. screen_class uses the same sum, so an event's
      // layout and help numbers match.
      return static_cast<std::uint16_t>(49 + event_kind(page.first));
    case K::Congratulations:
      return page.first == 0 ? 59 : 60;
    case K::Tournament:
      return bracket_screen(tournament_shape(story, page.first));
    case K::CreditsRoll:
      // A zero byte gives screen 8 and any other byte gives 7.
      return static_cast<std::uint16_t>(8 - (page.byte() != 0 ? 1 : 0));
    default:
      // Reached when a row's layout cell is kChosen but the page kind has no case above, so the
      // table and this switch must change together.
      throw kovo_base::Panic(
          fmt::format("page kind {} chooses no layout screen", static_cast<int>(page.kind)));
  }
}

// Follows the same path as screen_of but on the help column. The two columns choose independently:
// Rewards has the fixed layout 20 and a chosen help screen, while ChoosePlayers is the reverse.
std::optional<std::uint16_t> screen_class(const Page& page, const Menus& menus, const story::Story& story,
                                          std::span<const kovo_assets::db::Card> reward_cards) {
  const PageScreens* row = screens_of(page.kind);
  if (row == nullptr || row->help != kChosen) return row != nullptr ? row->help : std::nullopt;
  switch (page.kind) {
    case K::CityEvent:
      return static_cast<std::uint16_t>(49 + event_kind(page.first));
    case K::Rewards: {
      // The tab counts only while no card is being viewed; once one is, the card's group decides.
      if (!menus.rewards.viewing) return menus.rewards.tab == 5 ? 24 : 20;
      // menus.rewards.card is a position among viewable cards, so reward_cards has to be in the
      // order the page shows them for the right group to be found.
      const auto card = viewable_at(reward_cards, story, menus.rewards.card);
      // A position with no card gets 21, the same screen as groups 2 and 3; groups 0 and 1 get 22
      // and group 4 gets 23.
      if (!card) return 21;
      if (card->group < 2) return 22;
      return card->group == 4 ? 23 : 21;
    }
    case K::BallerEditor:
      // Tabs 0 to 4 map to 80 to 84, and a larger tab is held at 84. The minimum is taken in 64
      // bits, before narrowing, so a huge tab cannot wrap to a small one.
      return static_cast<std::uint16_t>(80 + std::min<std::uint64_t>(menus.editor_tab, 4));
    case K::BallerWizard: {
      // A list rather than a sum because the numbers skip 66: step 0 gives 65 and step 1 gives 67.
      // Steps past 6 stay on 72.
      static constexpr std::array<std::uint16_t, 7> kSteps{65, 67, 68, 69, 70, 71, 72};
      return kSteps[std::min<std::uint64_t>(page.second, 6)];
    }
    case K::Tournament:
      return bracket_screen(tournament_shape(story, page.first));
    default:
      throw kovo_base::Panic(fmt::format("page kind {} chooses no help screen", static_cast<int>(page.kind)));
  }
}

// The list column has no kChosen cell, so there is no switch here; one added to the table would
// come back as screen 65535.
std::optional<std::uint16_t> list_layout_screen(const Page& page) {
  const PageScreens* row = screens_of(page.kind);
  return row != nullptr ? row->list : std::nullopt;
}

// The number matters, not the page: ChooseTeam's layout screen 27 has a loop, while its help
// screen 26 has none.
std::optional<Loop> screen_loop(std::uint16_t screen) {
  constexpr std::string_view kMenus = "/MOVIES/XLP0005.NFX";
  // The range tests run before the switch, so each screen from 102 up shares the main menu's loop,
  // Difficulty's 105 among them.
  if (screen >= 102) return Loop{kMenus, {265, 240, 320, 240}};
  if (screen >= 12 && screen <= 19) return Loop{"/MOVIES/XLP0004.NFX", {464, 277, 176, 96}};
  switch (screen) {
    case 3:
    case 5:
    case 6:
      return Loop{kMenus, {265, 240, 320, 240}};
    case 25:
      return Loop{"/MOVIES/XLP0011.NFX", {0, 0, 336, 192}};
    case 27:
    case 28:
      return Loop{"/MOVIES/XLP0003.NFX", {0, 0, 336, 192}};
    case 29:
    case 43:
      return Loop{"/MOVIES/XLP0002.NFX", {480, 1, 160, 416}};
    case 33:
      return Loop{"/MOVIES/XLP0001.NFX", {19, 0, 176, 288}};
    case 39:
      return Loop{"/MOVIES/XLP0010.NFX", {17, 0, 176, 288}};
    case 59:
      return Loop{"/MOVIES/XLP0006.NFX", {100, 146, 160, 208}};
    case 60:
      return Loop{"/MOVIES/XLP0016.NFX", {69, 141, 192, 208}};
    default:
      return std::nullopt;
  }
}

// Only UpdateTeam reads page_byte; the other pages go by row or give one line for every row.
// Nothing is returned for a tag or row without a line.
std::optional<DiscText> game_help(std::uint8_t page_tag, std::uint8_t page_byte, std::uint64_t row) {
  // The row indexes the list directly, so the list order must follow the page's rows; a row past
  // its end gets no line.
  auto pick = [&](std::initializer_list<std::uint32_t> lines,
                  std::string_view file) -> std::optional<DiscText> {
    if (row >= lines.size()) return std::nullopt;
    return DiscText{file, *(lines.begin() + row)};
  };
  switch (static_cast<K>(page_tag)) {
    case K::MainMenu:
      if (row <= 3) return DiscText{"main_help.txt", static_cast<std::uint32_t>(row)};
      if (row == 4) return DiscText{"main_help.txt", 5};
      if (row == 5) return DiscText{"mainmenu.txt", 7};
      return std::nullopt;
    case K::PlayIt:
      return pick({10, 11, 12, 9}, "main_help.txt");
    case K::Difficulty:
      return pick({6, 5, 4}, "difficulty.txt");
    case K::ChooseTeam:
    case K::LeagueTeam:
      return DiscText{"common_fe.txt", 9};
    case K::ChoosePlayers:
      return DiscText{"chooseplyr.txt", 2};
    case K::ChooseCourt:
    case K::CourtConfirm:
      return DiscText{"choosecrt.txt", row == 11 ? 9u : 4u};
    case K::CityMap:
      if (row >= 2) return DiscText{"mapscreen.txt", 10};
      return std::nullopt;
    case K::CareerTeam:
      return DiscText{"createteam.txt", 9};
    case K::UpdateTeam: {
      static constexpr std::array<std::uint32_t, 5> kStages{4, 5, 6, 2, 1};
      if (page_byte >= kStages.size()) return std::nullopt;
      return DiscText{"updateteam.txt", kStages[page_byte]};
    }
    case K::JoinTeam:
      return DiscText{"jointeam.txt", 0};
    case K::MyTeam:
      return DiscText{"main_help.txt", row == 0 ? 8u : 7u};
    case K::CreateABaller:
      return DiscText{"main_help.txt", 8};
    case K::GameData:
      return DiscText{"gamedata.txt", static_cast<std::uint32_t>(row <= 5 ? 6 + row : 11)};
    case K::Extras:
      return pick({6, 8, 10, 7, 9}, "dvdcontent.txt");
    case K::WhatsNew:
      if (row == 0) return DiscText{"dvdnewin2.txt", 16};
      if (row <= 4) return DiscText{"dvdnewin2.txt", 9};
      return std::nullopt;
    case K::Spotlight:
      return pick({5, 6}, "dvdpelundo.txt");
    case K::HighScores:
      if (row <= 9) return DiscText{"score.txt", static_cast<std::uint32_t>(13 + row)};
      return std::nullopt;
    case K::EnterNames:
      return DiscText{"main_help.txt", 14};
    case K::CreatedTeams:
      return DiscText{"main_help.txt", 7};
    case K::TeamWizard:
    case K::ChooseAPlayer:
      return DiscText{"createteam.txt", 8};
    case K::TeamEditor:
      // Rows 8 and 9 get no disc line; own_help has the words for them.
      if (row <= 2) return pick({16, 17, 11}, "createteam.txt");
      if (row <= 7) return DiscText{"createteam.txt", 8};
      return std::nullopt;
    case K::Options:
      return pick({30, 43, 42, 29, 36, 34, 35, 33, 32, 38, 41, 39, 40, 37, 44}, "options.txt");
    case K::Credits:
      return DiscText{"creditsintro.txt", 3};
    default:
      return std::nullopt;
  }
}

// The returned views point at string literals, so callers may keep them for as long as they like.
std::string_view own_help(std::uint8_t page_tag, std::uint64_t row) {
  constexpr std::string_view kNameRow = "Left/Right for a name, or Enter to type one.";
  switch (static_cast<K>(page_tag)) {
    case K::MainMenu:
      return row == 6 ? "Play people over the network." : "";
    case K::ChooseSides:
      return "Each controller: Left to Away, Right to Home. Nobody: the computer plays.";
    case K::YourTeam:
      return "The first three start. Cross/Enter moves a player between the starters and the bench.";
    case K::BallerEditor:
      if (row <= 1) return kNameRow;
      return row == 15 ? "Choose the baller's dunks, tricks and shots." : "";
    case K::PcSettings: {
      static constexpr std::array<std::string_view, 8> kRows{
          "Play in a window or full screen.",
          "With Widescreen on, show the whole 4:3 picture and more at the sides.",
          "Turn controller vibration on or off.",
          "On screens over 60 Hz, draw the court between the game's updates.",
          "Host or join a match over the network.",
          "Watch the computer play both sides.",
          "Edit or delete a created team.",
          "Return to Options.",
      };
      // Rows past the end are held at the last entry, so the final row's words also answer for any
      // larger number.
      return kRows[std::min<std::uint64_t>(row, kRows.size() - 1)];
    }
    case K::TeamEditor:
      if (row <= 1) return kNameRow;
      if (row == 8) return "Save the team for Pick Up games.";
      return row == 9 ? "Delete this team." : "";
    case K::Controls:
      return "Plug in an Xbox or PlayStation controller at any time.";
    default:
      return "";
  }
}

}  // namespace kovo_game::menu

/*
 * Answers which screen numbers, loop movie and help text belong to a page in its current state.
 * The screen lookups read the page's row in the page table and return its number as it stands,
 * unless the row holds the marker for a chosen screen; then a switch works it out from the page,
 * the menus or the story. A screen number can in turn be given to screen_loop to find its movie.
 * Help comes from two functions keyed by page tag and row: game_help names a line of a disc file,
 * and own_help has built-in English text. Nothing here changes the state it reads.
 */
#include "kovo_game/menu/draw/screens.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "base/panic.hpp"
#include "kovo_game/menu/draw/page_rows.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/career/bracket_view.hpp"

#include <fmt/format.h>

namespace kovo_game::menu {

namespace {

using K = PageKind;
namespace career = kovo_sim::career::story;

std::uint8_t event_kind(std::uint64_t event) {
  // The same index check as in city_event_layout, made before the table is read, so a bad event
  // stops with its number in the message.
  if (event >= career::EVENTS.size())
    throw kovo_base::Panic("city event index out of range: " + std::to_string(event));
  return static_cast<std::uint8_t>(career::EVENTS[event].kind);
}

std::uint16_t bracket_screen(std::uint8_t shape) {
  if (shape <= 1) return 88;
  return shape == 2 ? 89 : 94;
}

// The cards that can be viewed full size, in table order: kinds 0 to 4 that are free, or priced
// and owned.
std::optional<kovo_assets::db::Card> viewable_at(std::span<const kovo_assets::db::Card> cards,
                                                 const story::Story& story, std::uint64_t index) {
  // The index counts viewable cards only, not table positions. If the second of three cards is
  // locked, index 1 finds the third.
  std::uint64_t seen = 0;
  for (const auto& card : cards) {
    if (card.group < 0 || card.group > 4) continue;
    const bool owned = std::find(story.owned_cards.begin(), story.owned_cards.end(),
                                 static_cast<std::uint16_t>(card.id)) != story.owned_cards.end();
    // A negative unlock value fails both halves, so such a card is passed over even when it is
    // owned.
    if (!(card.unlock == 0 || (card.unlock > 0 && owned))) continue;
    // The counter moves on for each viewable card whether or not it matches, so this test must
    // stay after the filters above.
    if (seen++ == index) return card;
  }
  return std::nullopt;
}

constexpr std::uint16_t kChosen = kChosenScreen;

// The screens of a page kind's row; none for a value past the kinds.
const Screens* screens_of(PageKind kind) {
  // Testing the range first keeps page_row from panicking, so the lookups below can answer "none"
  // for an unknown kind.
  return static_cast<std::size_t>(kind) < kPageKinds ? &page_row(kind).screens : nullptr;
}

}  // namespace

// Shared with the page table, so that the backdrop, layout class and screens of a tournament all
// rest on the same shape.
std::uint8_t tournament_shape(const story::Story& story, std::uint64_t event) {
  return bracket_view::shown(story, static_cast<std::size_t>(event)).shape;
}

std::optional<std::uint16_t> screen_of(const Page& page, std::uint8_t pick_kind, const story::Story& story) {
  const Screens* row = screens_of(page.kind);
  // An empty optional compares unequal to the marker, so a page without a layout screen also
  // leaves here, with an empty result, and never reaches the switch.
  if (row == nullptr || row->layout != kChosen) return row != nullptr ? row->layout : std::nullopt;
  switch (page.kind) {
    case K::ChoosePlayers:
      return pick_kind == 1 ? 43 : 29;
    case K::CityEvent:
      return static_cast<std::uint16_t>(49 + event_kind(page.first));
    case K::Congratulations:
      return page.first == 0 ? 59 : 60;
    case K::Tournament:
      return bracket_screen(tournament_shape(story, page.first));
    case K::CreditsRoll:
      // A zero byte gives 8 and any other value 7, however large.
      return static_cast<std::uint16_t>(8 - (page.byte() != 0 ? 1 : 0));
    default:
      // Reached when a row is given kChosen without a case here, so the mismatch shows up at once
      // instead of yielding a wrong number.
      throw kovo_base::Panic(
          fmt::format("page kind {} chooses no layout screen", static_cast<int>(page.kind)));
  }
}

std::optional<std::uint16_t> screen_class(const Page& page, const Menus& menus, const story::Story& story,
                                          std::span<const kovo_assets::db::Card> reward_cards) {
  const Screens* row = screens_of(page.kind);
  if (row == nullptr || row->help != kChosen) return row != nullptr ? row->help : std::nullopt;
  switch (page.kind) {
    case K::CityEvent:
      return static_cast<std::uint16_t>(49 + event_kind(page.first));
    case K::Rewards: {
      // The tab matters only while no card is shown large; with one open, the card's group
      // decides.
      if (!menus.rewards.viewing) return menus.rewards.tab == 5 ? 24 : 20;
      const auto card = viewable_at(reward_cards, story, menus.rewards.card);
      if (!card) return 21;
      if (card->group < 2) return 22;
      // Groups 0 and 1 have already returned 22, so 21 is left for groups 2 and 3. An index past
      // the viewable cards gets 21 as well.
      return card->group == 4 ? 23 : 21;
    }
    case K::BallerEditor:
      // Tabs 0 to 4 give 80 to 84, and the cap keeps a higher tab at 84.
      return static_cast<std::uint16_t>(80 + std::min<std::uint64_t>(menus.editor_tab, 4));
    case K::BallerWizard: {
      static constexpr std::array<std::uint16_t, 7> kSteps{65, 67, 68, 69, 70, 71, 72};
      // The table is needed because the numbers skip 66: step 0 is 65 and step 1 is 67. Steps past
      // 6 stay on 72.
      return kSteps[std::min<std::uint64_t>(page.second, 6)];
    }
    case K::Tournament:
      return bracket_screen(tournament_shape(story, page.first));
    default:
      throw kovo_base::Panic(fmt::format("page kind {} chooses no help screen", static_cast<int>(page.kind)));
  }
}

std::optional<std::uint16_t> list_layout_screen(const Page& page) {
  const Screens* row = screens_of(page.kind);
  return row != nullptr ? row->list : std::nullopt;
}

std::optional<Loop> screen_loop(std::uint16_t screen) {
  constexpr std::string_view kMenus = "/MOVIES/XLP0005.NFX";
  // The range tests come before the switch, so a case added there for 12 to 19, or for 102 and up,
  // would never be reached.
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

std::optional<DiscText> game_help(std::uint8_t page_tag, std::uint8_t page_byte, std::uint64_t row) {
  auto pick = [&](std::initializer_list<std::uint32_t> lines,
                  std::string_view file) -> std::optional<DiscText> {
    // A row past the list gives no text, which also guards the pointer arithmetic on the next
    // line.
    if (row >= lines.size()) return std::nullopt;
    return DiscText{file, *(lines.begin() + row)};
  };
  switch (static_cast<K>(page_tag)) {
    case K::MainMenu:
      if (row <= 3) return DiscText{"main_help.txt", static_cast<std::uint32_t>(row)};
      if (row == 4) return DiscText{"main_help.txt", 5};
      if (row == 5) return DiscText{"mainmenu.txt", 7};
      return std::nullopt;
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
    case K::WhatsNew:
      if (row == 0) return DiscText{"dvdnewin2.txt", 16};
      if (row <= 4) return DiscText{"dvdnewin2.txt", 9};
      return std::nullopt;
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
      if (row <= 2) return pick({16, 17, 11}, "createteam.txt");
      if (row <= 7) return DiscText{"createteam.txt", 8};
      return std::nullopt;
    case K::Credits:
      return DiscText{"creditsintro.txt", 3};
    default: {
      // The tag is a raw byte, so it is checked before page_row, which would panic on an unknown
      // one.
      if (page_tag >= kPageKinds) return std::nullopt;
      const std::optional<HelpLines>& lines = page_row(static_cast<K>(page_tag)).help_lines;
      if (!lines || row >= lines->lines.size()) return std::nullopt;
      return DiscText{lines->file, lines->lines[row]};
    }
  }
}

// The views point at string literals, so a caller may keep the result without copying it.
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
      // The last text doubles as the answer for any row past the eighth, so a new row's text must
      // go in before it and in row order.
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

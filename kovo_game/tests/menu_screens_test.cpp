/*
 * Pins down, case by case, the lookups that give a menu page its numbers and texts: screen_of for
 * the console screen, screen_class for the help class, screen_loop for the movie of a screen, and
 * game_help and own_help for the help line of a row. The two numbers often agree but are separate
 * tables: ChooseSides is screen 13 and class 11. Some results also depend on the Story, the Menus
 * or the card list passed in, so tests change those between calls.
 */
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/menu/draw/screens.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace menu_screens_test {
namespace {

using namespace kovo_game::menu;
using kovo_game_test::plain;
using K = PageKind;

// One expected row for either screen_of or screen_class. nullopt is an answer of its own: the page
// has no number in that table.
struct ScreenCase {
  Page page;
  std::optional<std::uint16_t> screen;
};

// Questions carry the number of the page they belong to, so opening one keeps the screen number:
// RewardAsk has 20 like Rewards, TraxAsk 48 like Trax. A page's argument can matter too:
// congratulations(0) is 59, congratulations(3) is 60.
TEST(MenuScreens, EveryPageHasItsConsoleScreen) {
  const kovo_game::story::Story story;
  // Event 0 is a pick-up (kind 0), so its intro is screen 49.
  const std::vector<ScreenCase> cases{
      {plain(K::MainMenu), 3},
      {plain(K::PlayIt), 5},
      {plain(K::MyTeam), 6},
      {plain(K::Credits), 9},
      {Page::credits_roll(0), 8},
      {Page::credits_roll(1), 7},
      {plain(K::HighScores), 10},
      {plain(K::ChooseSides), 13},
      {plain(K::EnterNames), 13},
      {plain(K::Rewards), 20},
      {plain(K::RewardAsk), 20},
      {Page::development_ask(5), 20},
      {plain(K::LeagueTeam), 25},
      {Page::choose_team(0), 27},
      {plain(K::ChoosePlayers), 29},
      {plain(K::ChooseCourt), 33},
      {plain(K::CourtConfirm), 33},
      {plain(K::MyRules), 39},
      {plain(K::RulesCancelAsk), 39},
      {plain(K::OptionsCancelAsk), 40},
      {plain(K::PcSettings), 40},
      {plain(K::Options), 40},
      {plain(K::LeagueChallenge), 41},
      {Page::league_region(2), 41},
      {plain(K::Trax), 48},
      {plain(K::TraxAsk), 48},
      {Page::city_event(0), 49},
      {plain(K::CreatedTeams), 53},
      {plain(K::TeamWizard), 53},
      {Page::team_editor(1), 53},
      {plain(K::ChooseAPlayer), 53},
      {plain(K::ChooseBaller), 54},
      {Page::career_slot(3), 54},
      {plain(K::ControllerLayout), 55},
      {plain(K::CityMap), 56},
      {Page::city(2), 56},
      {Page::congratulations(0), 59},
      {Page::congratulations(3), 60},
      {plain(K::CreateABaller), 61},
      {Page::baller_slot(1), 61},
      {Page::baller_wizard(1, 4), 74},
      {Page::baller_wizard_ask(1), 74},
      {Page::baller_ask(0), 74},
      {Page::premade_baller(0), 76},
      {Page::premade_ask(0), 76},
      {plain(K::JoinTeam), 77},
      {Page::baller_editor(2), 79},
      {Page::edit_moves(1), 85},
      {Page::move_list(1, 2), 85},
      {Page::move_ask(1, 2), 85},
      {Page::update_team(2), 96},
      {plain(K::GameData), 97},
      {Page::delete_list(1), 97},
      {plain(K::DeleteAsk), 97},
      {plain(K::CareerTeam), 98},
      {plain(K::Title), 99},
      {Page::move_gallery(0), 101},
      {plain(K::Extras), 102},
      {plain(K::WhatsNew), 103},
      {plain(K::Spotlight), 104},
      {plain(K::Difficulty), 105},
      {plain(K::YourTeam), std::nullopt},
      {plain(K::School), std::nullopt},
      {plain(K::OnlineMenu), std::nullopt},
      {plain(K::Matches), std::nullopt},
      {plain(K::Controls), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(screen_of(c.page, 0, story), c.screen) << name(c.page.kind);
  // The second argument matters for ChoosePlayers: 0 and 2 give 29, 1 gives 43.
  EXPECT_EQ(screen_of(plain(K::ChoosePlayers), 1, story), 43);
  EXPECT_EQ(screen_of(plain(K::ChoosePlayers), 2, story), 29);
  // Events run from 0 to 16, so 17 is the first index past the end; it must panic rather than
  // yield a number.
  EXPECT_THROW((void)screen_of(Page::city_event(17), 0, story), kovo_base::Panic);
}

TEST(MenuScreens, CityEventsAndTournamentsFollowTheStory) {
  namespace career = kovo_sim::career::story;
  kovo_game::story::Story story;
  // The screen is 49 plus the event's kind, read from the career table itself, so the check
  // follows that table: kind 0 gives 49, kind 2 would give 51.
  for (std::uint64_t e = 0; e < 17; ++e) {
    const auto kind = static_cast<std::uint16_t>(career::EVENTS[e].kind);
    EXPECT_EQ(screen_of(Page::city_event(e), 0, story), 49 + kind) << e;
  }
  // The bracket the story plays now decides: a running one while it is undecided.
  story.brackets.push_back(career::EventBracket{2, kovo_sim::career::bracket::Bracket(2, false, 40, 1)});
  // Shape to expected screen: 0 and 1 share 88, 2 has 89, 3 and 4 share 94, so the number cannot
  // be had by adding the shape to a base.
  const std::vector<std::pair<std::uint8_t, std::uint16_t>> shapes{
      {0, 88}, {1, 88}, {2, 89}, {3, 94}, {4, 94}};
  for (auto [shape, screen] : shapes) {
    // Swaps the bracket inside the one entry instead of adding another, so event 2 has a single
    // running bracket. The assertion then makes sure the story reports this shape before its
    // screen is compared.
    story.brackets[0].bracket = kovo_sim::career::bracket::Bracket(shape, false, 40, 1);
    ASSERT_EQ(story.tournament(2).shape, shape);
    EXPECT_EQ(screen_of(Page::tournament(2), 0, story), screen) << int{shape};
  }
  EXPECT_EQ(tournament_shape(story, 3), story.tournament(3).shape);
  EXPECT_THROW((void)tournament_shape(story, 17), kovo_base::Panic);
}

// The class differs from the screen for several pages: EnterNames is screen 13 but class 12, a
// city 56 but 57, a move list 85 but 86. CourtConfirm and Title have a screen and yet no class, so
// a caller has to expect nullopt even for pages with a screen number.
TEST(MenuScreens, HelpClassesFollowTheirTable) {
  const kovo_game::story::Story story;
  const Menus menus;
  const std::vector<ScreenCase> cases{
      {plain(K::MainMenu), 3},
      {plain(K::OnlineMenu), 3},
      {plain(K::PlayIt), 5},
      {plain(K::MyTeam), 6},
      {plain(K::HighScores), 10},
      {plain(K::ChooseSides), 11},
      {plain(K::EnterNames), 12},
      {plain(K::LeagueTeam), 25},
      {Page::choose_team(1), 26},
      {plain(K::ChoosePlayers), 29},
      {plain(K::ChooseCourt), 33},
      {plain(K::MyRules), 39},
      {plain(K::Options), 40},
      {plain(K::LeagueChallenge), 41},
      {Page::league_region(0), 41},
      {plain(K::Trax), 48},
      {Page::city_event(0), 49},
      {plain(K::TeamWizard), 53},
      {Page::team_editor(0), 53},
      {plain(K::ChooseBaller), 54},
      {plain(K::ControllerLayout), 55},
      {plain(K::CityMap), 56},
      {Page::city(0), 57},
      {plain(K::CreateABaller), 61},
      {Page::premade_baller(0), 63},
      {plain(K::CareerTeam), 77},
      {plain(K::JoinTeam), 77},
      {Page::baller_editor(0), 80},
      {Page::edit_moves(0), 85},
      {Page::move_list(0, 0), 86},
      {Page::update_team(0), 96},
      {plain(K::GameData), 97},
      {Page::move_gallery(0), 101},
      {plain(K::Extras), 102},
      {plain(K::WhatsNew), 103},
      {plain(K::Spotlight), 104},
      {plain(K::Difficulty), 105},
      {plain(K::Rewards), 20},
      {plain(K::CourtConfirm), std::nullopt},
      {plain(K::Title), std::nullopt},
      {plain(K::Controls), std::nullopt},
      {Page::move_ask(0, 0), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(screen_class(c.page, menus, story, {}), c.screen) << name(c.page.kind);
  // Indexed by wizard step: step 0 gives 65, 66 does not occur, and steps 6, 7 and 8 share 72.
  // screen_of, in contrast, gives 74 for the wizard at step 4.
  const std::vector<std::uint16_t> steps{65, 67, 68, 69, 70, 71, 72, 72, 72};
  for (std::uint64_t s = 0; s < steps.size(); ++s)
    EXPECT_EQ(screen_class(Page::baller_wizard(0, s), menus, story, {}), steps[s]) << s;
  Menus editor;
  // Tabs 0 to 3 have classes of their own, 80 to 83, and the later ones share 84: tab 6 gives 80 +
  // min(6, 4) = 84. The tab is read from Menus, not from the page.
  for (std::uint64_t tab = 0; tab < 7; ++tab) {
    editor.editor_tab = tab;
    EXPECT_EQ(screen_class(Page::baller_editor(0), editor, story, {}), 80 + std::min<std::uint64_t>(tab, 4));
  }
}

TEST(MenuScreens, RewardHelpClassFollowsTheViewedCard) {
  kovo_game::story::Story story;
  story.owned_cards = {12};
  using Card = kovo_assets::db::Card;
  // Viewable: kinds 0..4 that are free or owned. Card 11 is priced and not owned, card 13's kind
  // is 6, so the viewable list is 10 (kind 1), 12 (kind 4), 14 (kind 2).
  const std::vector<Card> cards{{10, 1, 0, 0, 0, 0},
                                {11, 2, 0, 50, 0, 0},
                                {12, 4, 0, 30, 0, 0},
                                {13, 6, 0, 0, 0, 0},
                                {14, 2, 0, 0, 0, 0}};
  Menus m;
  EXPECT_EQ(screen_class(plain(K::Rewards), m, story, cards), 20);
  m.rewards.tab = 5;
  EXPECT_EQ(screen_class(plain(K::Rewards), m, story, cards), 24);
  m.rewards.viewing = true;
  // While viewing, the card's kind decides and the tab, still 5, no longer counts. The index runs
  // over the viewable cards, not over the whole list: 0 is card 10 (kind 1, class 22), 1 is card
  // 12 (kind 4, class 23), 2 is card 14 (kind 2, class 21). Index 3 is past the end and falls back
  // to 21 instead of panicking.
  const std::vector<std::pair<std::uint64_t, std::uint16_t>> viewed{{0, 22}, {1, 23}, {2, 21}, {3, 21}};
  for (auto [index, screen] : viewed) {
    m.rewards.card = index;
    EXPECT_EQ(screen_class(plain(K::Rewards), m, story, cards), screen) << index;
  }
}

TEST(MenuScreens, LoopMoviesCoverTheirScreensAndRanges) {
  const Loop menus{"/MOVIES/XLP0005.NFX", {265, 240, 320, 240}};
  // The cases probe range edges as well as single screens. 4 has no loop although 3 and 5 do; 12
  // and 19 give the same loop while 20 gives none; 101 has none, but 102 and 65535, the largest
  // 16-bit number, both give the menus' loop.
  const std::vector<std::pair<std::uint16_t, std::optional<Loop>>> cases{
      {3, menus},
      {5, menus},
      {6, menus},
      {4, std::nullopt},
      {12, Loop{"/MOVIES/XLP0004.NFX", {464, 277, 176, 96}}},
      {19, Loop{"/MOVIES/XLP0004.NFX", {464, 277, 176, 96}}},
      {20, std::nullopt},
      {25, Loop{"/MOVIES/XLP0011.NFX", {0, 0, 336, 192}}},
      {27, Loop{"/MOVIES/XLP0003.NFX", {0, 0, 336, 192}}},
      {28, Loop{"/MOVIES/XLP0003.NFX", {0, 0, 336, 192}}},
      {29, Loop{"/MOVIES/XLP0002.NFX", {480, 1, 160, 416}}},
      {43, Loop{"/MOVIES/XLP0002.NFX", {480, 1, 160, 416}}},
      {33, Loop{"/MOVIES/XLP0001.NFX", {19, 0, 176, 288}}},
      {39, Loop{"/MOVIES/XLP0010.NFX", {17, 0, 176, 288}}},
      {59, Loop{"/MOVIES/XLP0006.NFX", {100, 146, 160, 208}}},
      {60, Loop{"/MOVIES/XLP0016.NFX", {69, 141, 192, 208}}},
      {61, std::nullopt},
      {101, std::nullopt},
      {102, menus},
      {65535, menus},
      {0, std::nullopt},
  };
  for (const auto& [screen, loop] : cases) EXPECT_EQ(screen_loop(screen), loop) << screen;
  for (const auto& [screen, loop] : cases)
    if (loop) {
      // 8 characters for the folder with its slashes, 7 for the name and 4 for the extension make
      // 19.
      EXPECT_EQ(loop->path.size(), 19u);
    }
}

// byte is a further input beside the row. For UpdateTeam at row 0 it picks the line: 0 gives 4, 3
// gives 2, 4 gives 1 and 5 gives none.
struct HelpCase {
  K page;
  std::uint8_t byte;
  std::uint64_t row;
  std::optional<DiscText> text;
};

TEST(MenuHelp, DiscHelpLinesByPageAndRow) {
  // Rows do not map to line numbers by one rule. Options adds 30, so row 14 gives 44, and row 15
  // gives nothing. MainMenu keeps rows 0 and 3 as they are, then jumps: row 4 gives 5 and row 5
  // reads from mainmenu.txt. GameData gives 11 for rows 5 and 9 alike.
  const std::vector<HelpCase> cases{
      {K::MainMenu, 0, 0, DiscText{"main_help.txt", 0}},
      {K::MainMenu, 0, 3, DiscText{"main_help.txt", 3}},
      {K::MainMenu, 0, 4, DiscText{"main_help.txt", 5}},
      {K::MainMenu, 0, 5, DiscText{"mainmenu.txt", 7}},
      {K::MainMenu, 0, 6, std::nullopt},
      {K::PlayIt, 0, 0, DiscText{"main_help.txt", 10}},
      {K::PlayIt, 0, 3, DiscText{"main_help.txt", 9}},
      {K::PlayIt, 0, 4, std::nullopt},
      {K::Difficulty, 0, 0, DiscText{"difficulty.txt", 6}},
      {K::Difficulty, 0, 2, DiscText{"difficulty.txt", 4}},
      {K::ChooseTeam, 0, 40, DiscText{"common_fe.txt", 9}},
      {K::LeagueTeam, 0, 2, DiscText{"common_fe.txt", 9}},
      {K::ChoosePlayers, 0, 1, DiscText{"chooseplyr.txt", 2}},
      {K::ChooseCourt, 0, 11, DiscText{"choosecrt.txt", 9}},
      {K::CourtConfirm, 0, 1, DiscText{"choosecrt.txt", 4}},
      {K::CityMap, 0, 1, std::nullopt},
      {K::CityMap, 0, 2, DiscText{"mapscreen.txt", 10}},
      {K::CareerTeam, 0, 0, DiscText{"createteam.txt", 9}},
      {K::UpdateTeam, 0, 0, DiscText{"updateteam.txt", 4}},
      {K::UpdateTeam, 3, 0, DiscText{"updateteam.txt", 2}},
      {K::UpdateTeam, 4, 0, DiscText{"updateteam.txt", 1}},
      {K::UpdateTeam, 5, 0, std::nullopt},
      {K::JoinTeam, 0, 3, DiscText{"jointeam.txt", 0}},
      {K::MyTeam, 0, 0, DiscText{"main_help.txt", 8}},
      {K::MyTeam, 0, 11, DiscText{"main_help.txt", 7}},
      {K::CreateABaller, 0, 11, DiscText{"main_help.txt", 8}},
      {K::GameData, 0, 0, DiscText{"gamedata.txt", 6}},
      {K::GameData, 0, 5, DiscText{"gamedata.txt", 11}},
      {K::GameData, 0, 9, DiscText{"gamedata.txt", 11}},
      {K::Extras, 0, 2, DiscText{"dvdcontent.txt", 10}},
      {K::Extras, 0, 4, DiscText{"dvdcontent.txt", 9}},
      {K::WhatsNew, 0, 0, DiscText{"dvdnewin2.txt", 16}},
      {K::WhatsNew, 0, 4, DiscText{"dvdnewin2.txt", 9}},
      {K::WhatsNew, 0, 5, std::nullopt},
      {K::Spotlight, 0, 1, DiscText{"dvdpelundo.txt", 6}},
      {K::HighScores, 0, 9, DiscText{"score.txt", 22}},
      {K::HighScores, 0, 10, std::nullopt},
      {K::EnterNames, 0, 2, DiscText{"main_help.txt", 14}},
      {K::CreatedTeams, 0, 11, DiscText{"main_help.txt", 7}},
      {K::TeamWizard, 0, 0, DiscText{"createteam.txt", 8}},
      {K::TeamEditor, 0, 2, DiscText{"createteam.txt", 11}},
      {K::TeamEditor, 0, 7, DiscText{"createteam.txt", 8}},
      {K::TeamEditor, 0, 8, std::nullopt},
      {K::ChooseAPlayer, 0, 11, DiscText{"createteam.txt", 8}},
      {K::Options, 0, 0, DiscText{"options.txt", 30}},
      {K::Options, 0, 14, DiscText{"options.txt", 44}},
      {K::Options, 0, 15, std::nullopt},
      {K::Credits, 0, 0, DiscText{"creditsintro.txt", 3}},
      {K::Trax, 0, 0, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(game_help(static_cast<std::uint8_t>(c.page), c.byte, c.row), c.text)
        << name(c.page) << " " << c.row;
}

TEST(MenuHelp, OwnHelpLinesWhereTheDiscHasNone) {
  // Here an empty text, not nullopt, means there is no own line. MainMenu shows how the two
  // sources fit together: row 0 has a disc line and an empty own one, row 6 has no disc line and
  // an own one.
  struct Own {
    K page;
    std::uint64_t row;
    std::string_view text;
  };
  const std::vector<Own> cases{
      {K::MainMenu, 6, "Play people over the network."},
      {K::MainMenu, 0, ""},
      {K::ChooseSides, 3, "Each controller: Left to Away, Right to Home. Nobody: the computer plays."},
      {K::YourTeam, 0,
       "The first three start. Cross/Enter moves a player between the starters and the bench."},
      {K::BallerEditor, 1, "Left/Right for a name, or Enter to type one."},
      {K::BallerEditor, 15, "Choose the baller's dunks, tricks and shots."},
      {K::BallerEditor, 2, ""},
      {K::PcSettings, 0, "Play in a window or full screen."},
      {K::PcSettings, 3, "On screens over 60 Hz, draw the court between the game's updates."},
      {K::PcSettings, 6, "Edit or delete a created team."},
      {K::PcSettings, 9, "Return to Options."},
      {K::TeamEditor, 0, "Left/Right for a name, or Enter to type one."},
      {K::TeamEditor, 8, "Save the team for Pick Up games."},
      {K::TeamEditor, 9, "Delete this team."},
      {K::TeamEditor, 5, ""},
      {K::Controls, 2, "Plug in an Xbox or PlayStation controller at any time."},
      {K::Options, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(own_help(static_cast<std::uint8_t>(c.page), c.row), c.text) << name(c.page);
}

}  // namespace
}  // namespace menu_screens_test

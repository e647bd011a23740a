/*
 * Checks how a menu page turns into what is drawn, at two levels. The first tests call the text
 * and lookup functions directly: plain bodies, help lines, titles, backdrops, key hints, layouts
 * and the page timer. The later ones run the draw systems in an app whose world holds the
 * resources they use, then query the nodes and compare text, picture handles and colours. Which
 * drawing is used depends on the resources present: without a Look the pages are plain text, with
 * one they are made of picture slots. Data therefore goes into the world before the update that
 * should show it.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/draw/ui.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/menu/draw/draw.hpp"
#include "kovo_game/menu/flows/attract.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/frame/plugin.hpp"
#include "kovo_game/pages/career/bracket_view.hpp"
#include "kovo_game/pages/career/rows.hpp"
#include "kovo_game/pages/play/online_form.hpp"
#include "kovo_game/tests/look_support.hpp"
#include "kovo_game/tests/menu_support.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_game/transitions/transition.hpp"

#include <gtest/gtest.h>

namespace menu_draw_test {
namespace {

using namespace kovo_game::menu;
using K = PageKind;
using kovo_game_test::plain;
using Labels = std::vector<std::string>;

// Labels count from zero and spell their index, so the text a test expects can be built from row
// numbers alone by rows().
Labels numbered(std::size_t n) {
  Labels out;
  for (std::size_t i = 0; i < n; ++i) out.push_back("row " + std::to_string(i));
  return out;
}

// Builds the expected body for the rows first to last, both included. A cursor outside that range
// marks nothing, which is how a test asks for a list without a pointer.
std::string rows(std::size_t first, std::size_t last, std::size_t cursor) {
  std::string out;
  for (std::size_t i = first; i <= last; ++i) {
    if (i > first) out += '\n';
    out += (i == cursor ? "> row " : "  row ") + std::to_string(i);
  }
  return out;
}

// Once the list scrolls, the cursor keeps seven rows above it: cursor 10 of 20 starts at 10 - 7 =
// 3 and ends at 16. Near the ends the window is held inside the list, so cursor 3 starts at 0, and
// cursor 19 starts at 20 - 14 = 6, not at 12. Shorter lists are shown whole and an empty one gives
// an empty body.
TEST(MenuPlain, FourteenRowsShowAroundTheCursor) {
  const Labels twenty = numbered(20);
  EXPECT_EQ(plain_body(Entry{plain(K::Options), 19}, twenty, "", std::nullopt), rows(6, 19, 19));
  EXPECT_EQ(plain_body(Entry{plain(K::Options), 3}, twenty, "", std::nullopt), rows(0, 13, 3));
  EXPECT_EQ(plain_body(Entry{plain(K::Options), 10}, twenty, "", std::nullopt), rows(3, 16, 10));
  EXPECT_EQ(plain_body(Entry{plain(K::Options), 1}, numbered(3), "", std::nullopt), rows(0, 2, 1));
  EXPECT_EQ(plain_body(Entry{plain(K::Options), 0}, Labels{}, "", std::nullopt), "");
}

TEST(MenuPlain, ControlsAndCreditsMarkOnlyTheirLastRow) {
  for (const K kind : {K::Controls, K::Credits}) {
    // 99 lies past the three rows, so no row is expected to carry the mark.
    EXPECT_EQ(plain_body(Entry{plain(kind), 0}, numbered(3), "", std::nullopt), rows(0, 2, 99));
    EXPECT_EQ(plain_body(Entry{plain(kind), 2}, numbered(3), "", std::nullopt), rows(0, 2, 2));
  }
}

// Blocks are separated by one blank line and come in a fixed order: rows, notice, question. An
// empty notice and an absent answer add nothing, not even their blank line. The answer 1 marks
// "No".
TEST(MenuPlain, TheTitleNoticeAndExitQuestionFollowTheRows) {
  EXPECT_EQ(plain_body(Entry{plain(K::Title), 0}, Labels{"Press Start"}, "", std::nullopt),
            "Zentho Marlo\n\n> Press Start");
  EXPECT_EQ(plain_body(Entry{plain(K::MainMenu), 0}, Labels{"Play It"}, "Saved.", 1),
            "> Play It\n\nSaved.\n\nExit to Main Menu?\n  Yes\n> No");
}

// The disc's text writes a break as a backslash and an "n", and a space after it is swallowed so
// the next line does not start indented. With two backslashes before the "n", just the second
// belongs to the break; the first stays in the text.
TEST(MenuDrawHelp, DiscBreaksBecomeOneLineBreak) {
  EXPECT_EQ(line_breaks("one\\n two\\nthree"), "one\ntwo\nthree");
  EXPECT_EQ(line_breaks("end\\n"), "end\n");
  EXPECT_EQ(line_breaks("a\\\\n b"), "a\\\nb");
}

// Help lines without the disc's texts: the look passed in is null, so the lines have to come from
// the menu's own wording.
struct HelpRig {
  Menus menus;
  kovo_game::setup::MatchSetup setup;
  kovo_game::options::Options options;
  std::string help(const Entry& top, std::string_view message = "") {
    // A dialog is explained by the page it lies over. With no dialog open there is nothing under
    // it, and the entry counts as its own base.
    const Entry base = under_dialog(menus.stack).value_or(top);
    return help_line(top, base, HelpSources{menus, setup, options, nullptr, message});
  }
};

TEST(MenuDrawHelp, AMessageWinsAndOurOwnLinesFillIn) {
  HelpRig rig;
  EXPECT_EQ(rig.help(Entry{plain(K::MainMenu), 6}, "Welcome, ANN"), "Welcome, ANN");
  EXPECT_EQ(rig.help(Entry{plain(K::MainMenu), 6}), "Play people over the network.");
  EXPECT_EQ(rig.help(Entry{plain(K::CityMap), 0}), "Select City.");
  EXPECT_EQ(rig.help(Entry{plain(K::ChooseSides), 0}),
            "Each controller: Left to Away, Right to Home. Nobody: the computer plays.");
  EXPECT_EQ(rig.help(Entry{Page::edit_moves(0), 0}), "");
  // The expected line comes from layout_help itself, so the test checks which layout is chosen and
  // not the wording.
  EXPECT_EQ(rig.help(Entry{plain(K::ControllerLayout), 0}),
            kovo_game::options::layout_help(0, kovo_game::pads::ButtonStyle::Keyboard));
  rig.options.bytes[0] = 9;  // a layout past the last reads as the last
  EXPECT_EQ(rig.help(Entry{plain(K::ControllerLayout), 0}),
            kovo_game::options::layout_help(2, kovo_game::pads::ButtonStyle::Keyboard));
}

// The pages whose help line is their view's: the demo's loading line, the team wizard back at its
// roster, the soundtrack's rows, the reward cards, a city's events, the slot lists, the league
// pages, the online form and the house rules.
TEST(MenuDrawHelp, ThePagesViewsGiveTheirHelpLines) {
  HelpRig rig;
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  // Teams and courts must exist before the league and event lines are asked for, since those look
  // up disc entries by number.
  disc.teams.resize(40);
  disc.teams[7].city = "Oslo";
  disc.teams[7].nickname = "Elks";
  disc.courts.resize(12);
  kovo_game::story::Story story;
  kovo_game::look::Look look;
  // Sized to 46 so that 45, the highest line used here, is valid. The other lines stay empty, so a
  // wrong index shows up as an empty help line.
  look.texts["bigradio.txt"] = std::vector<std::string>(46, "");
  look.texts["bigradio.txt"][40] = "PICK HOW THE MUSIC PLAYS";
  look.texts["bigradio.txt"][45] = "BACK TO THE OPTIONS";
  look.texts["poster.txt"] = std::vector<std::string>(40, "");
  look.texts["poster.txt"][37] = "WIN EVERY LESSON";
  look.texts["setchallenge.txt"] = std::vector<std::string>(40, "");
  // Each line gets its own number, so a rule that picks the wrong text cannot match by chance.
  for (std::size_t i = 0; i < 40; ++i) look.texts["setchallenge.txt"][i] = "RULE " + std::to_string(i);
  kovo_game::typing::Typing typing;
  kovo_game::online::OnlineForm form;
  form.text = "ab-cd";
  form.name = "Bo";
  // Captures by reference and builds the sources anew on each call, so changes made further down
  // to the story, the typing or the stack are seen by the next call.
  const auto help = [&](const Entry& top, std::string_view message = "", bool demo = false) {
    const Entry base = under_dialog(rig.menus.stack).value_or(top);
    HelpSources from{rig.menus, rig.setup, rig.options, &look, message};
    from.story = &story;
    from.disc = &disc;
    from.typing = &typing;
    from.online_form = &form;
    from.demo_coming = demo;
    return help_line(top, base, from);
  };
  // The coming demo outranks even a waiting message; without it the same message is shown.
  EXPECT_EQ(help(Entry{plain(K::MainMenu), 0}, "Saved.", true), "Loading Demo...");
  EXPECT_EQ(help(Entry{plain(K::MainMenu), 0}, "Saved."), "Saved.");
  rig.menus.roster_return = true;
  rig.menus.wizard_step = 1;
  EXPECT_EQ(help(Entry{plain(K::TeamWizard), 0}), "");
  rig.menus.roster_return = false;
  EXPECT_EQ(help(Entry{plain(K::Trax), 0}), "PICK HOW THE MUSIC PLAYS");
  EXPECT_EQ(help(Entry{plain(K::Trax), 17}), "BACK TO THE OPTIONS");  // the experience's songs, then exit
  EXPECT_EQ(help(Entry{plain(K::Trax), 18}), "");
  // The question's own cursor is 1, but the help is still that of row 0 of the soundtrack page,
  // because the entry under the dialog decides.
  rig.menus.stack = {Entry{plain(K::Trax), 0}, Entry{plain(K::TraxAsk), 1}};
  EXPECT_EQ(help(rig.menus.stack.back()), "PICK HOW THE MUSIC PLAYS");
  rig.menus.stack = {Entry{plain(K::Title), 0}};
  rig.menus.rewards.tab = 5;
  EXPECT_EQ(help(Entry{plain(K::Rewards), 0}), "WIN EVERY LESSON");
  const std::vector<std::uint8_t> events = kovo_game::story::city_rows(0);
  EXPECT_EQ(help(Entry{Page::city(0), 1}),
            kovo_game::story::event_help(story, disc, events[1], [](std::size_t) { return std::nullopt; }));
  // The row after the last event has no event behind it, so the line is empty; looking up events
  // at that index would read past the end.
  EXPECT_EQ(help(Entry{Page::city(0), events.size()}), "");
  EXPECT_EQ(help(Entry{plain(K::ChooseBaller), 0}), "Create New Baller.");
  // Slot 1 must hold a career before its dialog is asked for; an empty slot would not offer to
  // continue one.
  ASSERT_TRUE(story.start_career(1, 234));
  rig.menus.stack = {Entry{plain(K::ChooseBaller), 1}, Entry{Page::career_slot(1), 0}};
  EXPECT_EQ(help(rig.menus.stack.back()), "Enter Ru D Uverid Mode with .");  // nobody named leads it
  rig.menus.stack = {Entry{plain(K::Title), 0}};
  EXPECT_EQ(help(Entry{plain(K::CreateABaller), 3}), "Create New Baller.");
  // Slots are 0 to 9, so 10 is the row after them and has no line.
  EXPECT_EQ(help(Entry{plain(K::CreateABaller), 10}), "");
  EXPECT_EQ(help(Entry{plain(K::LeagueChallenge), 2}), "Select a region in which to play.");
  // Row 0 of region 0 is team 7, the one team given a name above.
  EXPECT_EQ(help(Entry{Page::league_region(0), 0}), "Play against the Oslo Elks.");
  EXPECT_EQ(help(Entry{plain(K::OnlineMenu), 3}), form.help(3));
  // While something is being typed, the line shows the text so far with an underscore as the
  // caret. The code is shown in capitals though it is stored as "ab-cd"; the name keeps its own
  // letters.
  typing.kind = 4;
  EXPECT_EQ(help(Entry{plain(K::OnlineMenu), 3}), "Code: AB-CD_   Enter to join.");
  typing.kind = 5;
  EXPECT_EQ(help(Entry{plain(K::OnlineMenu), 3}), "Name: Bo_");
  // Ends the entry, so the rules page below is asked with nothing being typed.
  typing.kind = kovo_game::typing::kNoEntry;
  const std::uint16_t id = rig.menus.rules_edit.help_id(2);
  EXPECT_EQ(help(Entry{plain(K::MyRules), 2}), *look.text_id(id));
  // The question's cursor is 0 and the page's is 2; the line must still be that of rule 2.
  rig.menus.stack = {Entry{plain(K::MyRules), 2}, Entry{plain(K::RulesCancelAsk), 0}};
  EXPECT_EQ(help(rig.menus.stack.back()), *look.text_id(id));
}

// Titles without a look. Where the disc's pages carry a title it replaces the fixed one, so
// several pages are asked twice, before and after their text is filled in.
TEST(MenuDrawTitles, OwnTitlesByPageAndItsIndex) {
  Menus menus;
  auto disc = kovo_game_test::empty_disc();
  EXPECT_EQ(plain_title(plain(K::Title), menus, disc), "");
  EXPECT_EQ(plain_title(plain(K::MainMenu), menus, disc), "Main Menu");
  EXPECT_EQ(plain_title(Page::city(2), menus, disc), "Chicago");
  EXPECT_EQ(plain_title(Page::league_region(4), menus, disc), "South East");
  // An event's title is its intro page's; without the intro texts its kind's name.
  EXPECT_EQ(plain_title(Page::city_event(0), menus, disc), "Pick Up Game");
  EXPECT_EQ(plain_title(Page::city_event(2), menus, disc), "Tournament");
  disc.pages.tourneyintro = {"THE BIG ONE"};
  EXPECT_EQ(plain_title(Page::city_event(2), menus, disc), "THE BIG ONE");
  EXPECT_EQ(plain_title(plain(K::HighScores), menus, disc), "High Scores");
  disc.pages.score = std::vector<std::string>(13, "x");
  disc.pages.score[12] = "Top Ballers";
  EXPECT_EQ(plain_title(plain(K::HighScores), menus, disc), "Top Ballers");
  EXPECT_EQ(plain_title(plain(K::Rewards), menus, disc), "Rewards");
  menus.rewards.viewing = true;
  // While a reward is being viewed the page gives no title of its own.
  EXPECT_EQ(plain_title(plain(K::Rewards), menus, disc), "");
  // Cities run from 0 to 5. A number past them is a programming error and panics instead of giving
  // an empty title.
  EXPECT_THROW((void)plain_title(Page::city(6), menus, disc), kovo_base::Panic);
}

// The first argument is the page on top and the second the page under it. A question over the
// wizard takes the wizard's title from the disc; when it is its own base it falls back to the
// fixed wording.
TEST(MenuDrawTitles, TheDiscsTitleReplacesOursAndAQuestionTakesItsPages) {
  Menus menus;
  const auto disc = kovo_game_test::empty_disc();
  kovo_game::look::Look look;
  look.texts["mainmenu.txt"] = {"MAIN MENU", "PLAY IT!"};
  look.texts["createplyr.txt"] = {"a", "b", "c", "NEW BALLER"};
  EXPECT_EQ(disc_title(plain(K::MainMenu), plain(K::MainMenu), menus, disc, look), "MAIN MENU");
  EXPECT_EQ(disc_title(plain(K::PlayIt), plain(K::PlayIt), menus, disc, look), "Play It");  // no playit.txt
  EXPECT_EQ(disc_title(Page::baller_ask(0), Page::baller_wizard(0, 2), menus, disc, look), "NEW BALLER");
  EXPECT_EQ(disc_title(Page::baller_ask(0), Page::baller_ask(0), menus, disc, look), "Create Baller");
  Labels labels{"Play It", "My Team"};
  disc_labels(plain(K::MainMenu), look, labels);
  EXPECT_EQ(labels, (Labels{"PLAY IT!", "My Team"}));
}

// Lookups that need no app. The congratulations page shows why a page's data counts as well as its
// kind: 0 and 1 have different backdrops.
TEST(MenuDrawPages, BackdropsHintsAndLayoutsByPage) {
  Menus menus;
  const kovo_game::story::Story story;
  EXPECT_EQ(backdrop_of(plain(K::Title), menus, story), 27u);
  EXPECT_EQ(backdrop_of(plain(K::MainMenu), menus, story), 18u);
  EXPECT_EQ(backdrop_of(Page::congratulations(0), menus, story), 20u);
  EXPECT_EQ(backdrop_of(Page::congratulations(1), menus, story), 16u);
  EXPECT_EQ(backdrop_of(plain(K::Options), menus, story), 28u);
  EXPECT_EQ(backdrop_of(plain(K::Rewards), menus, story), 21u);
  menus.rewards.viewing = true;
  EXPECT_EQ(backdrop_of(plain(K::Rewards), menus, story), 22u);
  EXPECT_EQ(backdrop_of(plain(K::YourTeam), menus, story), 5u);

  // The last argument selects the button style: 0 keyboard, 1 Xbox, 2 PlayStation. The flag before
  // it says that a name is being typed, which replaces the page's usual keys.
  EXPECT_EQ(key_hint(plain(K::Options), false, 0), "");
  EXPECT_EQ(key_hint(plain(K::MainMenu), false, 1),
            kovo_game::pads::menu_keys(kovo_game::pads::ButtonStyle::Xbox, false));
  EXPECT_EQ(key_hint(plain(K::PcSettings), false, 0),
            kovo_game::pads::menu_keys(kovo_game::pads::ButtonStyle::Keyboard, true));
  EXPECT_EQ(key_hint(plain(K::MainMenu), true, 0), "Type the name   Backspace delete   Enter done");
  EXPECT_EQ(key_hint(plain(K::MainMenu), true, 2),
            kovo_game::typing::pad_keys(kovo_game::pads::ButtonStyle::PlayStation));

  const std::vector<std::pair<Page, Layout>> layouts{
      {plain(K::Title), {0, 0}},        {plain(K::Controls), {4, 0}},
      {plain(K::MainMenu), {2, 3}},     {plain(K::ChooseSides), {2, 11}},
      {Page::city_event(0), {2, 49}},   {Page::congratulations(2), {2, 60}},
      {plain(K::YourTeam), {3, 0}},     {Page::baller_editor(0), {2, 79}},
      {plain(K::Difficulty), {2, 105}},
  };
  for (const auto& [page, layout] : layouts) {
    const Layout got = layout_of(page, story);
    // Kind and number are compared apart, with the page's name in the output, because one loop
    // covers the whole table.
    EXPECT_EQ(got.kind, layout.kind) << name(page.kind);
    EXPECT_EQ(got.number, layout.number) << name(page.kind);
  }
  EXPECT_TRUE(look_draws_rows(plain(K::MainMenu)));
  EXPECT_FALSE(look_draws_rows(plain(K::Options)));
}

// The extra flag says that the career pictures are loaded. With it these pages leave the look's
// row drawing, and their layouts change too.
TEST(MenuDrawPages, TheCareerPagesDrawTheirOwnRowsWhileTheirPicturesAreLoaded) {
  kovo_game::story::Story story;
  for (const Page& page : {plain(K::CityMap), Page::city(2), Page::tournament(3)}) {
    EXPECT_TRUE(look_draws_rows(page)) << name(page.kind);
    EXPECT_FALSE(look_draws_rows(page, true)) << name(page.kind);
  }
  // The tournament's class follows the shown bracket's shape.
  story.brackets = {{3, kovo_sim::career::bracket::Bracket(2, false, 0, 9)}};
  // Without the pictures the tournament has layout kind 3; with them it has kind 2 and a number
  // that depends on the bracket, 89 for a first argument of 2 and 94 for 4.
  EXPECT_EQ(layout_of(Page::tournament(3), story).kind, 3);
  const Layout with_art = layout_of(Page::tournament(3), story, true);
  EXPECT_EQ(with_art.kind, 2);
  EXPECT_EQ(with_art.number, 89);
  // Replaces the list instead of adding to it, so event 3 has one bracket and the lookup cannot
  // find the earlier one.
  story.brackets = {{3, kovo_sim::career::bracket::Bracket(4, false, 0, 9)}};
  EXPECT_EQ(layout_of(Page::tournament(3), story, true).number, 94);
  EXPECT_EQ(layout_of(plain(K::CityMap), story, true).number, 56);
}

// Time is counted at 60 frames a second from the moment the page was first seen: half a second
// gives 30. City 3 has the same kind as city 2 but other data, so it starts again at 11.0, and
// 12.0 gives 60, not 120.
TEST(MenuDrawTimer, AnotherPageOrItsDataRestartsTheCount) {
  PageTimer timer;
  EXPECT_EQ(timer.frames(Page::city(2), 10.0), 0u);
  EXPECT_EQ(timer.frames(Page::city(2), 10.5), 30u);
  EXPECT_EQ(timer.frames(Page::city(3), 11.0), 0u);
  EXPECT_EQ(timer.frames(Page::city(3), 12.0), 60u);
  EXPECT_EQ(timer.frames(Page::city(3), 5.0), 0u);  // a clock behind the start counts as none
}

// The draw system in plain mode over a world with the menu's nodes.
struct DrawRig {
  engine::App app;
  DrawRig() {
    // The resources go in before the state and the systems, so they are present when the first
    // update enters the menu and draws. No Look is added, which keeps the drawing in plain mode.
    kovo_game_test::core_app(app, 0.01);
    app.insert_resource(Menus{});
    app.insert_resource(kovo_game_test::empty_disc());
    app.insert_resource(kovo_game::setup::MatchSetup{});
    app.insert_resource(kovo_game::story::Save{});
    app.insert_resource(engine::Assets<engine::Image>{});
    app.insert_resource(kovo_game::look::Labels{});
    app.init_state(kovo_game::Screen::Menu);
    app.add_systems(engine::OnEnter(kovo_game::Screen::Menu), spawn_menu);
    // Chained, so the backdrop is handled before the text in every update.
    app.add_systems(engine::Update, engine::chain(menu_bg, draw));
  }
  // Finds a text node by its marker type. The text is copied out, so it stays valid after later
  // updates; with no such node the result is empty, and with several the last one visited wins.
  template <class Marker>
  std::string text() {
    std::string out;
    engine::Query<const engine::TextNode&, engine::With<Marker>>(app.world())
        .each([&](const engine::TextNode& node) { out = node.text; });
    return out;
  }
};

TEST(MenuDrawSystem, PlainModeWritesTheTextNodes) {
  DrawRig rig;
  auto& menus = rig.app.world().resource_mut<Menus>();
  // Goes over the title page already on the stack; the draw follows the top entry.
  menus.stack.push_back(Entry{plain(K::MainMenu), 1});
  rig.app.update();
  EXPECT_EQ(rig.text<TitleText>(), "Main Menu");
  EXPECT_EQ(rig.text<BodyText>(),
            "  Play It\n> My Team\n  Rewards\n  Options\n  High Scores\n  Inside Vexo. 2");
  EXPECT_EQ(rig.text<HintText>(), kovo_game::pads::menu_keys(kovo_game::pads::ButtonStyle::Keyboard, false));
}

// Twenty pictures cover numbers 0 to 19. The title's 27 is outside them and falls back to picture
// 0, while the main menu's 18 is inside.
TEST(MenuDrawSystem, TheBackdropFollowsThePageAndFallsBackToPictureZero) {
  DrawRig rig;
  kovo_game::art::Art art;
  auto& images = rig.app.world().resource_mut<engine::Assets<engine::Image>>();
  for (int i = 0; i < 20; ++i)
    art.backdrops.push_back(images.add(engine::Image::filled(1, 1, static_cast<std::uint8_t>(i), 0, 0, 255)));
  // Copied before the art is moved into the world; afterwards the local one can no longer be
  // relied on for the comparison.
  const auto backdrops = art.backdrops;
  rig.app.world().insert_resource(std::move(art));
  // Returns a copy of the node, or nothing when no backdrop node exists, so a missing node fails
  // the assertion instead of looking like a wrong picture.
  auto bg = [&] {
    std::optional<engine::ImageNode> out;
    engine::Query<const engine::ImageNode&, engine::With<MenuBg>>(rig.app.world())
        .each([&](const engine::ImageNode& node) { out = node; });
    return out;
  };
  rig.app.update();  // the title page: backdrop 27 is past the set
  rig.app.update();
  ASSERT_TRUE(bg());
  EXPECT_EQ(bg()->image, backdrops[0]);
  EXPECT_EQ(bg()->color, engine::Color::srgba(0.55f, 0.55f, 0.62f, 0.5f));
  rig.app.world().resource_mut<Menus>().stack.push_back(Entry{plain(K::MainMenu), 0});
  rig.app.update();
  EXPECT_EQ(bg()->image, backdrops[18]);
}

// With the look and the screen art, the map and city pages are the career page drawer's pieces:
// the shown nodes carry its pictures (a lock for every city but New York, New York's landmark).
TEST(MenuDrawSystem, TheCareerMapAndCityPagesShowTheScreenArt) {
  DrawRig rig;
  auto& world = rig.app.world();
  auto& images = world.resource_mut<engine::Assets<engine::Image>>();
  kovo_game::bracket_view::ScreenArt art;
  // Sixteen separate handles. The pictures look alike, but each has its own handle, and the
  // handles are what the counts below compare.
  for (int n = 0; n < 16; ++n) art.numbered.push_back(images.add(engine::Image::filled(1, 1, 255, 255, 255)));
  art.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
  // Taken before the move below, and by value for the same reason.
  const auto lock = art.numbered[14], new_york = art.numbered[15];
  world.insert_resource(std::move(art));
  kovo_game::look::Look look;
  look.fonts.assign(3, kovo_game_test::eight_wide_font());
  kovo_assets::font::Layout layout;
  // 56 is the layout number the city map has while its pictures are loaded; another number would
  // leave the drawer without its elements.
  layout.class_ = 56;
  for (std::uint32_t c = 0; c < 6; ++c) {
    kovo_assets::font::Element e;
    e.id = static_cast<std::int32_t>(c + 1);
    e.kind = 2;
    // Two 16-bit halves in one word: the low one runs 100, 160 and so on up to 400 for the sixth
    // element, the high one is 300. The shift binds before the "or", so the halves do not overlap.
    e.props[3] = (100 + 60 * c) | 300u << 16;
    layout.elements.push_back(e);
  }
  look.layouts = {layout};
  world.insert_resource(std::move(look));
  // Counts the slots that show a given picture. Slots are also kept hidden, so visibility has to
  // be checked or leftover pictures would be counted.
  const auto shown = [&](const engine::Handle<engine::Image>& image) {
    std::size_t n = 0;
    engine::Query<const kovo_game::look::Slot&, const engine::ImageNode&, const engine::Visibility&>(world)
        .each([&](const kovo_game::look::Slot&, const engine::ImageNode& node, const engine::Visibility& v) {
          if (v != engine::Visibility::Hidden && node.image == image) ++n;
        });
    return n;
  };
  world.resource_mut<Menus>().stack.push_back(Entry{plain(K::CityMap), 0});
  rig.app.update();
  rig.app.update();
  // Six cities less New York.
  EXPECT_EQ(shown(lock), 5u);
  EXPECT_EQ(shown(new_york), 3u);  // the picture, the marker and the pointer
  world.resource_mut<Menus>().stack.push_back(Entry{Page::city(0), 0});
  rig.app.update();
  rig.app.update();
  // The locks of the map page must be gone, not just covered, once the city page is on top.
  EXPECT_EQ(shown(lock), 0u);
  EXPECT_EQ(shown(new_york), 3u);  // the big landmark
}

// The cursor is hidden for the listed screen changes and not for others, such as 44. A coming demo
// hides it just on the page the demo starts from: a countdown on the main page hides it on
// MainMenu but not on PlayIt, and one on the title page leaves MainMenu alone.
TEST(MenuDrawPages, TheCursorHidesWhileAMenuSlidesAndBeforeTheDemo) {
  EXPECT_TRUE(cursor_shown(plain(K::MainMenu), std::nullopt, std::nullopt));
  for (const std::uint16_t sliding : {3, 5, 6, 102, 103, 104, 105})
    EXPECT_FALSE(cursor_shown(plain(K::Options), sliding, std::nullopt)) << sliding;
  EXPECT_TRUE(cursor_shown(plain(K::Options), 44, std::nullopt));
  EXPECT_FALSE(cursor_shown(plain(K::MainMenu), std::nullopt, kovo_game::attract::kMainPage));
  EXPECT_TRUE(cursor_shown(plain(K::PlayIt), std::nullopt, kovo_game::attract::kMainPage));
  EXPECT_TRUE(cursor_shown(plain(K::MainMenu), std::nullopt, kovo_game::attract::kTitlePage));
}

// The draw system with a look of fonts only, the dialog panels' art and the screen changes.
struct LookRig : DrawRig {
  LookRig() {
    auto& world = app.world();
    kovo_game::look::Look look;
    look.fonts.assign(3, kovo_game_test::eight_wide_font());
    world.insert_resource(std::move(look));
    kovo_game::boards::Gm gm;
    gm.white =
        world.resource_mut<engine::Assets<engine::Image>>().add(engine::Image::filled(1, 1, 255, 255, 255));
    world.insert_resource(std::move(gm));
    world.insert_resource(kovo_game::boards::Panels{});
    world.insert_resource(kovo_game::transition::Transition{});
    world.insert_resource(kovo_game::card::Card{});
  }
  // The texts of the shown pieces.
  std::vector<std::string> shown() {
    // Drawn words are pictures, so the text is found backwards: a shown slot's picture is looked
    // up in the label cache, whose key holds the words. Slots with other pictures, such as the
    // dark layer, add nothing.
    auto& world = app.world();
    std::vector<std::string> out;
    engine::Query<const kovo_game::look::Slot&, const engine::ImageNode&, const engine::Visibility&>(world)
        .each([&](const kovo_game::look::Slot&, const engine::ImageNode& node, const engine::Visibility& v) {
          if (v == engine::Visibility::Hidden) return;
          for (const auto& [key, drawn] : world.resource<kovo_game::look::Labels>().cache)
            if (drawn.image == node.image) out.push_back(key.text);
        });
    return out;
  }
  // The same lookup over the pieces that a screen change holds on to, which tells whether a text
  // belongs to the page being changed.
  bool kept(const std::string& text) {
    auto& world = app.world();
    for (const auto& piece : world.resource<kovo_game::transition::Transition>().kept)
      for (const auto& [key, drawn] : world.resource<kovo_game::look::Labels>().cache)
        if (drawn.image == piece.image && key.text == text) return true;
    return false;
  }
};

// The title page shows its loading prompt while the attract demo is about to start from it.
TEST(MenuDrawSystem, TheTitlePageSaysTheDemoIsLoading) {
  LookRig rig;
  rig.app.update();
  // Asks the world afresh on each call, so the same check works before and after the update in
  // between.
  const auto has = [&](const std::string& text) {
    const auto all = rig.shown();
    return std::find(all.begin(), all.end(), text) != all.end();
  };
  EXPECT_TRUE(has("Press START button"));
  kovo_game::attract::Idle idle;
  // The countdown has to name the title page; the prompt belongs to the page the demo will start
  // from.
  idle.countdown = kovo_game::attract::PausableClock::started(0.0, kovo_game::attract::kTitlePage);
  rig.app.world().insert_resource(idle);
  rig.app.update();
  EXPECT_TRUE(has("Loading Demo..."));
  EXPECT_FALSE(has("Press START button"));
}

// The save dialog is drawn over the page outside the screen change: a change keeps the page, not
// the dialog. The page under it is darkened as under the menus' questions: a black layer over the
// whole screen at alpha 1 - 0.39^2.2.
TEST(MenuDrawSystem, TheSaveDialogDarkensThePageAndStaysOutOfTheScreenChange) {
  LookRig rig;
  auto& world = rig.app.world();
  world.resource_mut<Menus>().stack.push_back(Entry{plain(K::Options), 0});
  auto& card = world.resource_mut<kovo_game::card::Card>();
  // The dialog is drawn from the card's flow, not from the page stack, so the stack still has
  // Options on top.
  card.flow.state = kovo_game::card::kRunning;
  card.flow.show(kovo_game::card::Shows::SaveAsk);
  rig.app.update();
  // The expected word is taken from the same function with the same look, so the test does not
  // depend on the wording.
  const std::string yes = kovo_game::card::answers(&world.resource<kovo_game::look::Look>())[0];
  const auto all = rig.shown();
  EXPECT_NE(std::find(all.begin(), all.end(), yes), all.end());
  EXPECT_FALSE(rig.kept(yes));
  EXPECT_TRUE(rig.kept("Options"));
  // The dark layer is the plain white picture tinted by its node colour, so it is found by that
  // handle and judged by its colour.
  const auto& white = world.resource<kovo_game::boards::Gm>().white;
  std::vector<engine::Color> layers;
  engine::Query<const kovo_game::look::Slot&, const engine::ImageNode&, const engine::Visibility&>(world)
      .each([&](const kovo_game::look::Slot&, const engine::ImageNode& node, const engine::Visibility& v) {
        if (v != engine::Visibility::Hidden && node.image == white) layers.push_back(node.color);
      });
  // Exactly one: a second layer would darken the page twice.
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].r + layers[0].g + layers[0].b, 0.0f);
  // 0.39^2.2 is about 0.126, so the alpha is about 0.874 and roughly an eighth of the page's light
  // comes through.
  EXPECT_NEAR(layers[0].a, 1.0 - std::pow(0.39, 2.2), 1e-5);
}

}  // namespace
}  // namespace menu_draw_test

// The created-baller and move pages' own drawing through page_blocks: the premade browser and its
// question, the creation wizard's question, the baller editor's sections, the pending baller
// question, and the move editor's pages with their film window, legends and question.
#include <algorithm>
#include <string>
#include <vector>

#include "kovo_game/menu/draw/draw_pages.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "kovo_game/tests/choose_support.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace menu_baller_blocks_test {
namespace {

using namespace kovo_game::menu;
using kovo_game_test::element;
using kovo_game_test::with;
using Strings = std::vector<std::string>;

constexpr std::uint8_t kText = 4, kSpot = 10, kCaption = 5, kLegend = 34;

// A look of the created-baller layout screens: the premade page ('?') with its first-name text and
// name spot, the wizard's last screen ('H'), the editor's five sections ('P' to 'T') whose total
// text sits 10 units further right on each, the move pages ('U') with their caption, and the editor
// header's legend (text ids 19 and 18 of common.txt are its two entries).
struct BallerBlocks : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::setup::MatchSetup setup;
  kovo_game::story::Story story;
  kovo_game::options::Options options;
  kovo_game::audio::AudioSettings volumes;
  kovo_game::boards::Gm gm;
  kovo_game::boards::Panels panels;
  kovo_game::cab_view::CabArt art;
  kovo_game::ballers::Editing editing;
  kovo_game::look::ImageHandle film;
  Menus menus;

  void SetUp() override {
    fonts();
    gm.white = named("white");
    kovo_game::look::PanelBullets bullets;
    for (int k = 0; k < 4; ++k) bullets.bullets[k] = named("bullet" + std::to_string(k));
    look.panel_bullets = bullets;
    look.buttons = kovo_game::look::ButtonAtlas{named("buttons"), {}};
    look.buttons->icons.assign(20, engine::PixelRect{{0, 0}, {10, 10}});

    disc.players.resize(236);
    disc.players[235].firstName = "Kai";
    disc.players[235].lastName = "Voss";

    const auto layout = [](std::int32_t number, std::vector<kovo_assets::font::Element> elements) {
      kovo_assets::font::Layout l;
      l.class_ = number;
      l.elements = std::move(elements);
      return l;
    };
    look.layouts.push_back(layout('?', {element(8, 100, 50, {}, kText), element(21, 320, 20, {}, kSpot)}));
    look.layouts.push_back(layout('H', {element(8, 100, 50, {}, kText)}));
    for (std::int16_t s = 0; s < 5; ++s)
      look.layouts.push_back(
          layout('P' + s, {element(3, static_cast<std::int16_t>(100 + 10 * s), 60, {}, kText),
                           element(19, 100, 80, {}, kText)}));
    look.layouts.push_back(layout('U', {element(1, 60, 400, {}, kCaption)}));
    look.layouts.push_back(
        layout(79, {element(16, 500, 440, {{56, 2}, {60, 0}, {57, 18}, {61, 1}}, kLegend)}));
    look.texts["common.txt"].resize(21);
    look.texts["common.txt"][5] = "PICK";
    look.texts["common.txt"][19] = "MOVES";
    look.texts["common.txt"][18] = "BACK";
    look.texts["common.txt"][2] = "YES";
    look.texts["common.txt"][3] = "NO";
    look.texts["common.txt"][20] = "CONTINUE";

    kovo_game::ballers::CreatedBaller b;
    b.first_name = " jo";
    b.last_name = "doe  ";
    editing.baller = b;
    editing.budget = 900;  // totals below a thousand print without a comma
  }

  Strings drawn(Entry top, Entry base, bool dialogs = true) {
    std::vector<kovo_game::look::Piece> out;
    PageSources from{look,  labels,  images,  nullptr, menus,   disc,    setup,
                     story, options, volumes, 0,       nullptr, gm.white};
    if (dialogs) {
      from.gm = &gm;
      from.panels = &panels;
    }
    from.editing = &editing;
    from.cab_art = &art;
    from.film = film;
    page_blocks(out, top, base, from);
    return dump(out);
  }
  Strings drawn(Entry page) { return drawn(page, page); }
};

bool shows(const Strings& all, const std::string& text) { return !with(all, "\"" + text + "\"").empty(); }

TEST_F(BallerBlocks, ThePremadeBrowserShowsTheCursorsPremadeAndAsksToCreateHim) {
  // The cursor goes round the six premades: 7 is premade 1, record 235.
  const Entry browser{Page::premade_baller(0), 7};
  Strings all = drawn(browser);
  EXPECT_TRUE(shows(all, "Kai"));
  EXPECT_EQ(with(all, "\"KAI VOSS\"").size(), 1u);  // the header's name, upper-cased
  EXPECT_FALSE(shows(all, "CREATE"));

  all = drawn(Entry{Page::premade_ask(0), 1}, browser);
  EXPECT_TRUE(shows(all, "Kai"));  // the page stays under the box
  for (const char* text : {"CREATE", "KAI VOSS?", "YES", "EDIT", "CANCEL"})
    EXPECT_TRUE(shows(all, text)) << text;
  // The disc's own question takes the name in place of %1S.
  look.texts["createplyr.txt"].resize(15);
  look.texts["createplyr.txt"][14] = "MAKE %1S?";
  EXPECT_TRUE(shows(drawn(Entry{Page::premade_ask(0), 1}, browser), "MAKE KAI VOSS?"));
  // Without the inked panels the question is not drawn; the page is.
  all = drawn(Entry{Page::premade_ask(0), 1}, browser, false);
  EXPECT_TRUE(shows(all, "Kai"));
  EXPECT_FALSE(shows(all, "MAKE KAI VOSS?"));

  // A premade past the player table shows neither values nor a name.
  all = drawn(Entry{Page::premade_baller(0), 4});
  EXPECT_FALSE(shows(all, "Kai"));
  EXPECT_FALSE(shows(all, "KAI VOSS"));
}

TEST_F(BallerBlocks, TheWizardsQuestionNamesTheTypedBallerTrimmedAndUpperCased) {
  const Entry step8{Page::baller_wizard(0, 8), 0};
  Strings all = drawn(Entry{Page::baller_wizard_ask(0), 2}, step8);
  EXPECT_TRUE(shows(all, " jo"));  // the wizard's page under the box
  EXPECT_TRUE(shows(all, "JO DOE?"));
  EXPECT_TRUE(shows(all, "CANCEL"));
  EXPECT_FALSE(shows(drawn(step8), "JO DOE?"));
  editing.baller.reset();
  EXPECT_TRUE(drawn(Entry{Page::baller_wizard_ask(0), 2}, step8).empty());
}

TEST_F(BallerBlocks, TheEditorShowsItsSectionsScreenWithTheWornItemsPriceAndTheTotalBeforeIt) {
  // A pair of shoes that costs something.
  kovo_game::ballers::CreatedBaller& b = *editing.baller;
  for (std::uint8_t shoe = 1; shoe < 20 && kovo_game::ballers::shoe_cost(b) == 0; ++shoe) b.shoes = shoe;
  const std::int64_t shoes = kovo_game::ballers::shoe_cost(b);
  ASSERT_GT(shoes, 0);
  // What is left counts the worn shoes as bought; the total shows what there is before them.
  const std::int64_t left = kovo_game::ballers::points_left(editing, story);

  const Entry editor{Page::baller_editor(0), 0};
  menus.editor_tab = 1;
  Strings all = drawn(editor);
  EXPECT_EQ(with(all, fmt::format("\"Item: {} DP\"", shoes)).size(), 1u);
  const Strings total = with(all, fmt::format("\"Total: {} DP\"", left + shoes));
  ASSERT_EQ(total.size(), 1u);
  EXPECT_NE(total[0].find(" 110,60"), std::string::npos) << total[0];

  // The skills section prices no item: its total is what is left. A section past the last is the
  // last.
  editing.skills_spent = 300;
  for (const std::uint64_t tab : {4u, 9u}) {
    menus.editor_tab = tab;
    all = drawn(editor);
    EXPECT_EQ(with(all, "\"Item: 0 DP\"").size(), 1u) << tab;
    const Strings total = with(all, fmt::format("\"Total: {} DP\"", left - 300));
    ASSERT_EQ(total.size(), 1u) << tab;
    EXPECT_NE(total[0].find(" 140,60"), std::string::npos) << total[0];
  }
  // The editor's own legend replaces the first entry with "MOVES" on the fourth button.
  EXPECT_TRUE(shows(all, "MOVES"));
  EXPECT_TRUE(shows(all, "BACK"));

  editing.baller.reset();
  EXPECT_TRUE(drawn(editor).empty());
}

TEST_F(BallerBlocks, ThePendingBallerQuestionIsWrappedToItsOwnWidth) {
  const Entry editor{Page::baller_editor(0), 0};
  look.texts["editplyr.txt"].resize(6);
  look.texts["editplyr.txt"][5] = "YOU CANNOT UNLOCK %2s NOW";
  menus.baller_ask = kovo_game::cab_view::CabAsk{kovo_game::cab_view::CabAsk::CannotAffordItem{"RED KICKS"}};
  Strings all = drawn(Entry{Page::baller_ask(0), 0}, editor);
  EXPECT_FALSE(with(all, "\"Total: ").empty());  // the editor under the box
  // 200 units hold 25 letters of eight.
  EXPECT_TRUE(shows(all, "YOU CANNOT UNLOCK RED"));
  EXPECT_TRUE(shows(all, "KICKS NOW"));
  EXPECT_TRUE(shows(all, "CONTINUE"));

  // The yes-or-no questions keep their own line breaks.
  menus.baller_ask = kovo_game::cab_view::CabAsk{kovo_game::cab_view::CabAsk::Leave{true}};
  all = drawn(Entry{Page::baller_ask(0), 1}, Entry{Page::premade_baller(0), 1});
  EXPECT_TRUE(shows(all, "KAI VOSS"));
  EXPECT_TRUE(shows(all, "to back up?"));
  EXPECT_TRUE(shows(all, "YES"));
  EXPECT_TRUE(shows(all, "NO"));

  EXPECT_FALSE(shows(drawn(Entry{Page::baller_ask(0), 1}, Entry{Page::premade_baller(0), 1}, false), "YES"));
  menus.baller_ask.reset();
  EXPECT_FALSE(shows(drawn(Entry{Page::baller_ask(0), 1}, Entry{Page::premade_baller(0), 1}), "YES"));
}

TEST_F(BallerBlocks, TheMovePagesShowTheirCaptionFilmAndLegends) {
  struct Case {
    Entry page;
    std::string caption;
    Strings legend;  // the legend entries shown
  };
  const std::vector<Case> cases{
      {{Page::edit_moves(0), 1}, "Step 1:  Pick a move to replace.", {"MOVES", "BACK"}},
      {{Page::move_list(0, 1), 0}, "Step 2:  Pick a new move.", {"PICK", "BACK"}},
      {{Page::move_gallery(9), 0}, "Preview the highlighted move.", {"MOVES"}},
  };
  for (const Case& c : cases) {
    film = {};
    Strings all = drawn(c.page);
    EXPECT_TRUE(shows(all, c.caption)) << c.caption;
    for (const char* entry : {"MOVES", "PICK", "BACK"}) {
      const bool wanted = std::find(c.legend.begin(), c.legend.end(), entry) != c.legend.end();
      EXPECT_EQ(shows(all, entry), wanted) << c.caption << ": " << entry;
    }
    EXPECT_TRUE(with(all, "film").empty());
    // The film room's frame fills the film window, under the panel.
    film = named("film");
    all = drawn(c.page);
    const Strings frames = with(all, "film");
    ASSERT_EQ(frames.size(), 1u) << c.caption;
    EXPECT_EQ(frames[0], "film 350,110 574,254");
    const auto caption = std::find_if(all.begin(), all.end(), [&](const std::string& s) {
      return s.rfind("\"" + c.caption + "\"", 0) == 0;
    });
    EXPECT_LT(std::find(all.begin(), all.end(), frames[0]), caption) << c.caption;
  }
  // The editor's two steps need an edited baller; the catalogue does not.
  editing.baller.reset();
  EXPECT_TRUE(drawn(Entry{Page::edit_moves(0), 0}).empty());
  EXPECT_TRUE(drawn(Entry{Page::move_list(0, 1), 0}).empty());
  EXPECT_TRUE(shows(drawn(Entry{Page::move_gallery(0), 0}), "Preview the highlighted move."));
}

TEST_F(BallerBlocks, ThePendingMoveQuestionShowsOverThePickList) {
  look.texts["editplyr.txt"].resize(23);
  look.texts["editplyr.txt"][6] = "TOO FEW POINTS FOR %2S";
  look.texts["editplyr.txt"][22] = "LOCKED";
  const Entry list{Page::move_list(0, 1), 0};
  const Entry ask{Page::move_ask(0, 1), 0};
  MovesState& state = menus.moves_state;
  state.answer = 1;  // too few points
  state.answer_move = 200;
  Strings all = drawn(ask, list);
  EXPECT_TRUE(shows(all, "Step 2:  Pick a new move."));
  EXPECT_FALSE(with(all, "\"TOO FEW POINTS FOR").empty());
  EXPECT_TRUE(shows(all, "CONTINUE"));
  state.answer = 2;
  EXPECT_TRUE(shows(drawn(ask, list), "LOCKED"));
  // No question pending, or an answer no question has: the list alone.
  for (const std::uint8_t answer : {std::uint8_t{255}, std::uint8_t{7}}) {
    state.answer = answer;
    all = drawn(ask, list);
    EXPECT_TRUE(shows(all, "Step 2:  Pick a new move.")) << int{answer};
    EXPECT_FALSE(shows(all, "CONTINUE")) << int{answer};
    EXPECT_FALSE(shows(all, "LOCKED")) << int{answer};
  }
}

}  // namespace
}  // namespace menu_baller_blocks_test

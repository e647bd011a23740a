/*
 * Checks text entry at three levels: the step that applies one frame of keys and pad buttons to a
 * text, the system that runs that step on whichever resource owns the text, and the system that
 * draws the on-screen keyboard. A numeric kind names the open entry and decides its length limit,
 * letter case, fallback text and owner. The first tests call the step directly, while the later
 * ones put Typing into an app, run an update and read the resources or panel nodes. Typing carries
 * the kind, the cursor and the finished flag between frames, and kNoEntry means that nothing is
 * open.
 */
#include "kovo_game/menu/flows/typing.hpp"

#include <string>
#include <vector>

#include "kovo_game/data/ballers.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/pages/play/online_form.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace typing_test {
namespace {

using namespace kovo_game::typing;
using engine::GamepadButton;
using kovo_game::pads::Direction;

// The key code stays Unidentified, so an edit can only come from the logical key's text. One event
// may carry several characters, as "gulls" does below.
engine::KeyboardInput typed(std::string text) {
  return engine::KeyboardInput{engine::KeyCode::Unidentified,
                               engine::Key::character(std::move(text)),
                               engine::ButtonState::Pressed,
                               false,
                               {}};
}
engine::KeyboardInput named(engine::NamedKey k, engine::ButtonState state = engine::ButtonState::Pressed) {
  return engine::KeyboardInput{engine::KeyCode::Unidentified, engine::Key::of(k), state, false, {}};
}

// Holds what one entry needs between frames. Each call to keys or pad is one frame: edit changes
// text through its pointer and moves the kind, cursor and press count inside typing, so later
// calls continue from where the earlier ones stopped.
struct Entry {
  Typing typing;
  std::string text;
  RandomNames names;
  bool female = false;

  // Only the kind is set; the cursor keeps its default place at row 0, column 0.
  explicit Entry(std::uint8_t kind, std::string start = "") : text(std::move(start)) { typing.kind = kind; }
  Step keys(std::vector<engine::KeyboardInput> keys) {
    return edit(typing, {&text, female, &names}, {{}, {}, keys});
  }
  // The direction's second part is positive for up: {0, 1} goes from row 4 to row 3. Its first
  // part is negative for left.
  Step pad(std::vector<GamepadButton> buttons, Direction d = {}) {
    return edit(typing, {&text, female, &names}, {d, std::move(buttons), {}});
  }
};

// Kind 0 stops at sixteen characters and upper-cases what is typed, kind 2 keeps the case as
// typed, and kind 4 refuses spaces and control characters but takes up to 64.
TEST(Typing, KeepsSixteenCharactersUpperCasedByKind) {
  Entry first(0);
  // Twenty letters arrive one per frame; a to p fill the sixteen places and the last four are
  // dropped.
  for (char c : std::string("abcdefghijklmnopqrst")) first.keys({typed(std::string(1, c))});
  EXPECT_EQ(first.text, "ABCDEFGHIJKLMNOP");
  Entry team(2);
  team.keys({typed("gulls"), named(engine::NamedKey::Space), typed("\xC3\xA9\xC3\xA9")});
  EXPECT_EQ(team.text, "gulls \xC3\xA9\xC3\xA9");
  Entry join(4);
  // The space is refused both inside a character event and as a named key, and the tab and delete
  // codes are filtered out of their event, which leaves "ab" plus "c".
  join.keys({typed("a b"), named(engine::NamedKey::Space), typed("\t\x7F"), typed("c")});
  EXPECT_EQ(join.text, "abc");  // no spaces, no control characters
  std::string long_text;
  for (int k = 0; k < 70; ++k) long_text += 'x';
  // The text already holds three characters, so 61 of the 70 are taken. An event that is too long
  // is cut at the limit, not refused whole.
  join.keys({typed(long_text)});
  EXPECT_EQ(join.text.size(), 64u);
}

// Trimming comes before the test for emptiness, so three spaces under kind 5 count as empty and
// become "Player". Kinds 4, 6 and 10 have no fallback here and finish with an empty text. "Crew"
// keeps its small letters under kind 8 because upper-casing applies to characters as they are
// typed, not to the text at the end.
TEST(Typing, DoneTrimsAndFillsAnEmptyResultByKind) {
  struct Case {
    std::uint8_t kind;
    std::string text, result;
  };
  for (const Case& c : std::vector<Case>{{5, "   ", "Player"},
                                         {0, "", "BALLER"},
                                         {4, "", ""},
                                         {6, " ", ""},
                                         {8, "  Crew ", "Crew"},
                                         {10, "", ""}}) {
    Entry e(c.kind, c.text);
    // The "z" follows Enter in the same frame and must not reach the text: the entry is over at
    // Enter, and the remaining keys are dropped.
    const Step s = e.keys({named(engine::NamedKey::Enter), typed("z")});
    EXPECT_EQ(s.outcome, Outcome::Done) << int{c.kind};
    EXPECT_EQ(e.text, c.result) << int{c.kind};
    EXPECT_EQ(e.typing.kind, kNoEntry) << int{c.kind};
    EXPECT_EQ(e.typing.finished, 1) << int{c.kind};
  }
}

// Escape under kind 6 ends the entry as Enter would. Under kinds 9 and 10 it cancels: 10 steps
// back to 9, and 9 closes the entry. Enter on 9 opens 10, so the two kinds form a chain that can
// be walked in both directions.
TEST(Typing, EscapeCancelsTheRandomNamesAndFinishesTheRest) {
  Entry user(6, "AL");
  EXPECT_EQ(user.keys({named(engine::NamedKey::Escape)}).outcome, Outcome::Done);
  Entry last(10, "RO");
  const Step s = last.keys({named(engine::NamedKey::Escape), typed("q")});
  EXPECT_EQ(s.outcome, Outcome::Cancelled);
  // The cancel leaves the text as it was, and the "q" after Escape is dropped like any key behind
  // the end of an entry.
  EXPECT_EQ(last.text, "RO");
  EXPECT_EQ(last.typing.kind, 9);  // back to the first name
  EXPECT_EQ(last.typing.row, 5u);
  Entry first(9, "LU");
  EXPECT_EQ(first.keys({named(engine::NamedKey::Escape)}).outcome, Outcome::Cancelled);
  EXPECT_EQ(first.typing.kind, kNoEntry);
  Entry done(9, "LU");
  done.keys({named(engine::NamedKey::Enter)});
  EXPECT_EQ(done.typing.kind, 10);  // the last name follows at once
  EXPECT_EQ(done.typing.row, 5u);
}

// Moving between rows of different lengths keeps the cursor's relative place, measured from the
// middle of the key. Column 2 of 3 lies at 2.5 / 3, which on ten keys is 8.33, so column 8; column
// 0 lies at 0.5 / 3, which gives 1.67, so column 1.
TEST(Typing, TheCursorWrapsAndKeepsItsPlaceAlongRowsOfOtherLengths) {
  Entry e(0);
  e.typing.row = 4;
  e.typing.col = 2;  // DONE
  e.pad({}, {0, 1});
  EXPECT_EQ(e.typing.row, 3u);
  EXPECT_EQ(e.typing.col, 8u);  // trunc(10 x 2.5 / 3)
  e.typing.row = 4;
  e.typing.col = 0;
  // Down from the last row wraps to row 0.
  e.pad({}, {0, -1});
  EXPECT_EQ(e.typing.row, 0u);
  EXPECT_EQ(e.typing.col, 1u);  // trunc(10 x 0.5 / 3)
  e.pad({}, {-1, 0});
  // The first step left goes from column 1 to 0, and this second one wraps to 9, the end of a
  // ten-key row.
  e.pad({}, {-1, 0});
  EXPECT_EQ(e.typing.col, 9u);
}

// A frame acts on one pad button at most, delete ahead of type. With West and South together "AL"
// becomes "A"; if both acted, the L under the cursor would be typed again.
TEST(Typing, PadButtonsTypeDeleteAndFinishOnePerFrame) {
  Entry e(0, "A");
  e.typing.row = 1;
  e.typing.col = 1;  // L
  e.pad({GamepadButton::South});
  EXPECT_EQ(e.text, "AL");
  e.pad({GamepadButton::West, GamepadButton::South});  // delete comes first
  EXPECT_EQ(e.text, "A");
  e.typing.row = 4;
  e.typing.col = 0;  // SPACE
  e.pad({GamepadButton::South});
  EXPECT_EQ(e.text, "A ");
  // A pad that finishes drops the frame's keys.
  const Step s = edit(e.typing, {&e.text, false, nullptr}, {{}, {GamepadButton::Start}, {typed("x")}});
  EXPECT_EQ(s.outcome, Outcome::Done);
  // Start finishes through the same trimming as Enter, so the space typed just before is removed.
  EXPECT_EQ(e.text, "A");
}

// Deletion goes by character, not by byte: the accented letter takes two bytes, and removing only
// one would leave broken UTF-8 behind.
TEST(Typing, DeletingRemovesAWholeCharacterAndNothingFromEmpty) {
  Entry e(2, "a\xC3\xA9");
  e.keys({named(engine::NamedKey::Backspace)});
  EXPECT_EQ(e.text, "a");
  // Both deletes act within one frame; the first empties the text and the second finds nothing to
  // remove.
  e.keys({named(engine::NamedKey::Backspace), named(engine::NamedKey::Backspace)});
  EXPECT_EQ(e.text, "");
  e.keys({named(engine::NamedKey::Backspace, engine::ButtonState::Released), typed("b")});
  EXPECT_EQ(e.text, "b");
}

// The pick depends on the current text and on the press count, which goes up with each press.
// Clearing the text between presses leaves the count as the only difference, so the second name
// differs because of the count alone.
TEST(Typing, RandomGivesAnotherNameEachPressAndCutsAtACharacter) {
  Entry e(9);
  e.names.first = {"amon", "bo", "cyd", "dex", "eli", "fox", "gus"};
  e.names.first_female = {"ana"};
  e.typing.row = 6;  // RANDOM
  e.pad({GamepadButton::South});
  const std::string once = e.text;
  e.text = "";
  e.pad({GamepadButton::South});
  EXPECT_NE(e.text, once);
  EXPECT_EQ(e.typing.count, 2u);
  // The same text and count give the same name.
  e.typing.count = 0;
  e.text = "";
  e.pad({GamepadButton::South});
  EXPECT_EQ(e.text, once);
  // The flag switches the pick to the other list. With a single name in it the result is certain,
  // and the pick replaces the old text and is upper-cased.
  e.female = true;
  e.pad({GamepadButton::South});
  EXPECT_EQ(e.text, "ANA");
  // Fifteen letters and a two-byte character: sixteen bytes would split it.
  e.names.first_female = {"abcdefghijklmno\xC3\xA9z"};
  e.pad({GamepadButton::South});
  // The limit of sixteen falls between the two bytes of the accented character, so the cut moves
  // back to fifteen.
  EXPECT_EQ(e.text, "ABCDEFGHIJKLMNO");
  Entry without(9, "KEEP");
  without.typing.row = 6;
  // Without name lists the press changes nothing, so a null pointer is valid input here.
  edit(without.typing, {&without.text, false, nullptr}, {{}, {GamepadButton::South}, {}});
  EXPECT_EQ(without.text, "KEEP");
}

// Each key is padded by a space on both sides, and the cursor turns that padding into brackets, so
// the rows keep their width as it moves. Row 4, column 3 of this layout is the delete key.
TEST(Typing, TheKeyboardTextMarksTheCursorKey) {
  EXPECT_EQ(
      keyboard_text(keyboard('C'), 4, 3),
      " A   B   C   D   E   F \n G   H   I   J   K   L \n M   N   O   P   Q   R \n S   T   U   V   W   X \n"
      " Y   Z   SPC  [DEL]\n DONE ");
  EXPECT_EQ(keyboard('A').size(), 5u);
  EXPECT_EQ(keyboard('B').size(), 7u);
  EXPECT_EQ(pad_keys(kovo_game::pads::ButtonStyle::PlayStation),
            "Pick a key   Cross type   Square delete   Start done");
  EXPECT_EQ(pad_keys(kovo_game::pads::ButtonStyle::Keyboard), "Pick a key   A type   X delete   Menu done");
}

// No resource in this app holds the text of kind 5, so the system closes the entry. The finished
// flag stays 0, which tells a dropped entry from a completed one.
TEST(TypeText, DropsEveryEntryWhileNoScreenOwnsItsText) {
  engine::App app;
  kovo_game_test::core_app(app, 0.01);
  app.insert_resource(kovo_game::pads::PadNav{});
  app.insert_resource(Typing{});
  app.add_systems(engine::Update, type_text);
  app.world().resource<Typing>().kind = 5;
  app.update();
  EXPECT_EQ(app.world().resource<Typing>().kind, kNoEntry);
  EXPECT_EQ(app.world().resource<Typing>().finished, 0);
}

// Kinds 6, 7 and 8 write to the menus' user name, crew hometown and crew name; kinds 2 and 3 write
// to the edited team's city and name.
TEST(TypeText, TheMenusOwnTheUserNameAndTheCrewTextsAndTheTeamEditorItsTeamsNames) {
  engine::App app;
  kovo_game_test::core_app(app, 0.01);
  app.insert_resource(kovo_game::pads::PadNav{});
  app.insert_resource(Typing{});
  app.insert_resource(kovo_game::menu::Menus{});
  kovo_game::teams::TeamEditing editing;
  editing.team = kovo_sim::career::story::CreatedTeam{"New York", "Ballers", {}, 41};
  app.insert_resource(editing);
  app.add_systems(engine::Update, type_text);
  // Writes the whole word and Enter before a single update, so one frame types and finishes the
  // entry. The flag still reads 1 after five entries, so it doesn't count them.
  auto type = [&](std::uint8_t kind, const char* text) {
    app.world().resource_mut<Typing>().kind = kind;
    auto& messages = app.world().resource_mut<engine::Messages<engine::KeyboardInput>>();
    for (const char* c = text; *c != 0; ++c) {
      engine::KeyboardInput k;
      k.logical_key = engine::Key::character(std::string(1, *c));
      messages.write(k);
    }
    engine::KeyboardInput enter;
    enter.logical_key = engine::Key::of(engine::NamedKey::Enter);
    messages.write(enter);
    app.update();
    EXPECT_EQ(app.world().resource<Typing>().finished, 1);
  };
  type(6, "ann");
  type(7, "rome");
  type(8, "lions");
  // The team's texts start from what the team holds; these keep their case.
  type(2, "!");
  type(3, "s");
  const auto& menus = app.world().resource<kovo_game::menu::Menus>();
  EXPECT_EQ(menus.typed_name, "ANN");
  EXPECT_EQ(menus.crew_hometown, "ROME");
  EXPECT_EQ(menus.crew_name, "LIONS");
  // This refers to the team inside the optional, so it must be read before the reset below.
  const auto& team = *app.world().resource<kovo_game::teams::TeamEditing>().team;
  EXPECT_EQ(team.city, "New York!");
  EXPECT_EQ(team.name, "Ballerss");
  // With no team under edit a team entry is dropped.
  app.world().resource<kovo_game::teams::TeamEditing>().team.reset();
  app.world().resource<Typing>().kind = 2;
  app.update();
  EXPECT_EQ(app.world().resource<Typing>().kind, kNoEntry);
}

// The wizard's name steps: the first name chains into the last, each end moves the wizard on,
// a cancel of the last name goes back to the first and one of the first back to the skills.
TEST(TypeText, TheWizardsNamesEditTheBallerAndMoveItsSteps) {
  using kovo_game::menu::Page;
  engine::App app;
  kovo_game_test::core_app(app, 0.01);
  app.insert_resource(kovo_game::pads::PadNav{});
  app.insert_resource(Typing{});
  kovo_game::menu::Menus menus;
  menus.stack.push_back({Page::baller_wizard(3, 6), 0});
  app.insert_resource(std::move(menus));
  kovo_game::ballers::Editing editing;
  editing.baller = kovo_sim::career::story::CreatedBaller{};
  editing.baller->first_name = "PLAYER";
  app.insert_resource(std::move(editing));
  app.add_systems(engine::Update, type_text);
  // Plays a short script in one update: a newline stands for Enter, a caret for Escape, and any
  // other character types itself.
  const auto press = [&](std::string_view keys) {
    auto& messages = app.world().resource_mut<engine::Messages<engine::KeyboardInput>>();
    for (const char c : keys) {
      engine::KeyboardInput k;
      k.logical_key = c == '\n'  ? engine::Key::of(engine::NamedKey::Enter)
                      : c == '^' ? engine::Key::of(engine::NamedKey::Escape)
                                 : engine::Key::character(std::string(1, c));
      messages.write(k);
    }
    app.update();
  };
  const auto step = [&] { return app.world().resource<kovo_game::menu::Menus>().top().page; };
  const auto& baller = *app.world().resource<kovo_game::ballers::Editing>().baller;
  app.world().resource_mut<Typing>().kind = 9;
  // The entry continues the name the baller already holds, so one letter turns "PLAYER" into
  // "PLAYERX".
  press("x\n");
  EXPECT_EQ(baller.first_name, "PLAYERX");
  EXPECT_EQ(app.world().resource<Typing>().kind, 10);
  EXPECT_EQ(step(), Page::baller_wizard(3, 7));
  press("^");  // back to the first name
  EXPECT_EQ(app.world().resource<Typing>().kind, 9);
  EXPECT_EQ(step(), Page::baller_wizard(3, 6));
  // Accepts the first name unchanged. The last name needs an update of its own, since keys behind
  // Enter in the same frame are dropped.
  press("\n");
  press("ace\n");
  EXPECT_EQ(baller.last_name, "ACE");
  EXPECT_EQ(app.world().resource<Typing>().kind, kNoEntry);
  EXPECT_EQ(step(), Page::baller_wizard(3, 8));
  // The page and the kind are separate state, so both must be set to put the wizard back on its
  // first name.
  app.world().resource_mut<kovo_game::menu::Menus>().top().page = Page::baller_wizard(3, 6);
  app.world().resource_mut<Typing>().kind = 9;
  press("^");
  EXPECT_EQ(step(), Page::baller_wizard(3, 5));
  // With no baller under edit his entries are dropped.
  app.world().resource_mut<kovo_game::ballers::Editing>().baller.reset();
  app.world().resource_mut<Typing>().kind = 0;
  app.update();
  EXPECT_EQ(app.world().resource<Typing>().kind, kNoEntry);
}

// The join code typed to its end asks the online front end to join with it at once, as the Code
// row's confirm does; an empty code finishes without a request, and the name's entry never asks.
TEST(TypeText, AJoinCodeTypedToItsEndJoins) {
  engine::App app;
  kovo_game_test::core_app(app, 0.01);
  app.insert_resource(kovo_game::pads::PadNav{});
  app.insert_resource(Typing{});
  app.insert_resource(kovo_game::menu::Menus{});
  kovo_game::online::OnlineForm form;
  form.text = "abc-def";
  app.insert_resource(form);
  app.add_systems(engine::Update, type_text);
  auto& typing = app.world().resource_mut<Typing>();
  const auto finish = [&](std::uint8_t kind) {
    typing.kind = kind;
    engine::KeyboardInput enter;
    enter.logical_key = engine::Key::of(engine::NamedKey::Enter);
    app.world().resource_mut<engine::Messages<engine::KeyboardInput>>().write(enter);
    app.update();
  };
  finish(4);
  EXPECT_EQ(typing.kind, kNoEntry);
  const auto& menus = app.world().resource<kovo_game::menu::Menus>();
  ASSERT_TRUE(menus.online_start.has_value());
  // The local form is a copy that kept "abc-def", so equal arguments show that finishing left the
  // code unaltered.
  EXPECT_EQ(*menus.online_start, form.args(false));
  EXPECT_TRUE(menus.online_setup);

  // Clears the first request, which would otherwise make the checks for no request fail.
  app.world().resource_mut<kovo_game::menu::Menus>() = kovo_game::menu::Menus{};
  // Three spaces trim to an empty code, and kind 4 has no fallback to fill it.
  app.world().resource_mut<kovo_game::online::OnlineForm>().text = "   ";
  finish(4);
  EXPECT_EQ(app.world().resource<kovo_game::online::OnlineForm>().text, "");
  EXPECT_FALSE(app.world().resource<kovo_game::menu::Menus>().online_start.has_value());
  finish(5);
  EXPECT_FALSE(app.world().resource<kovo_game::menu::Menus>().online_start.has_value());
}

// The panel follows the state on each update: it appears, changes its text and goes away without a
// separate call to open or close it.
TEST(ShowKeyboard, ShowsWhileAnEntryIsOpenAndAPadWasUsedLast) {
  engine::App app;
  kovo_game_test::core_app(app, 0.01);
  app.insert_resource(kovo_game::pads::PadNav{});
  app.insert_resource(Typing{});
  app.add_systems(engine::Update, show_keyboard);
  // Collects the text of each panel, so comparing with a list of one also shows that a cursor move
  // leaves no second panel behind.
  auto panels = [&] {
    std::vector<std::string> out;
    engine::Query<const engine::TextNode&, engine::With<KeyboardPanel>>(app.world())
        .each([&](const engine::TextNode& n) { out.push_back(n.text); });
    return out;
  };
  app.world().resource<Typing>().kind = 7;
  app.update();
  EXPECT_TRUE(panels().empty());  // the keyboard was used last
  app.world().resource<kovo_game::pads::PadNav>().style = kovo_game::pads::ButtonStyle::Xbox;
  app.update();
  ASSERT_EQ(panels().size(), 1u);
  EXPECT_EQ(panels()[0], keyboard_text(keyboard('C'), 0, 0));
  app.world().resource<Typing>().col = 1;
  app.update();
  EXPECT_EQ(panels(), (std::vector<std::string>{keyboard_text(keyboard('C'), 0, 1)}));
  // With the front-end look the menus draw their own keyboard for the user, crew and baller
  // names (kinds 6 to 10); the online form's entries keep the panel.
  app.insert_resource(kovo_game::look::Look{});
  app.update();
  EXPECT_TRUE(panels().empty());
  app.world().resource<Typing>().kind = 10;
  app.update();
  EXPECT_TRUE(panels().empty());
  app.world().resource<Typing>().kind = 4;
  app.update();
  // The cursor stays at column 1 from the earlier step, as changing the kind by hand doesn't reset
  // it.
  EXPECT_EQ(panels(), (std::vector<std::string>{keyboard_text(keyboard('A'), 0, 1)}));
  app.world().resource<Typing>().kind = kNoEntry;
  app.update();
  EXPECT_TRUE(panels().empty());
}

}  // namespace
}  // namespace typing_test

#include "kovo_game/menu/frame/navigate.hpp"

#include <algorithm>

#include "base/panic.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/menu/draw/help_view.hpp"
#include "kovo_game/menu/draw/page_rows.hpp"
#include "kovo_game/menu/draw/screens.hpp"
#include "kovo_game/menu/keys/builders.hpp"
#include "kovo_game/menu/keys/career_pages.hpp"
#include "kovo_game/menu/keys/my_team_pages.hpp"
#include "kovo_game/menu/keys/page_keys.hpp"
#include "kovo_game/menu/keys/pickers.hpp"
#include "kovo_game/menu/keys/play_pages.hpp"
#include "kovo_game/menu/keys/questions.hpp"
#include "kovo_game/menu/keys/starts.hpp"
#include "kovo_game/menu/stack/items.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "kovo_game/pages/career/map_view.hpp"
#include "kovo_game/pages/career/region_view.hpp"
#include "kovo_game/pages/play/choosecourt.hpp"

namespace kovo_game::menu {

namespace {

using K = PageKind;
using engine::GamepadButton;
using engine::KeyCode;

constexpr std::array<KeyCode, 1> kHelpKey{KeyCode::KeyL};
constexpr std::array<GamepadButton, 1> kHelpPad{GamepadButton::West};
constexpr std::array<KeyCode, 3> kAskConfirm{KeyCode::Enter, KeyCode::Space, KeyCode::KeyJ};
constexpr std::array<GamepadButton, 1> kAskConfirmPad{GamepadButton::South};
constexpr std::array<KeyCode, 1> kTitleKeys{KeyCode::Enter};
constexpr std::array<GamepadButton, 1> kTitlePad{GamepadButton::Start};
constexpr std::array<GamepadButton, 1> kSecondPad{GamepadButton::East};

bool in(std::uint16_t v, std::initializer_list<std::uint16_t> set) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

bool before(engine::Entity a, engine::Entity b) {
  return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}

void pop(Menus& menus) {
  if (menus.stack.size() > 1) menus.stack.pop_back();
}

// Step 3 and 4: the devices of this frame, and the seats of pads that are gone.
void refresh_devices(Nav& nav) {
  std::vector<engine::Entity> pads = nav.input.pad_entities();
  std::sort(pads.begin(), pads.end(), before);
  nav.menus.devices.assign(1, controls::Device::keyboard());
  for (const engine::Entity pad : pads) nav.menus.devices.push_back(controls::Device::of_pad(pad));
  if (nav.pad_nav != nullptr) nav.menus.button_style = static_cast<std::uint8_t>(nav.pad_nav->style);
  auto& seats = nav.setup.seats;
  auto& names = nav.setup.user_names;
  for (std::size_t i = seats.size(); i-- > 0;) {
    const auto& devices = nav.menus.devices;
    if (std::find(devices.begin(), devices.end(), seats[i].device) != devices.end()) continue;
    seats.erase(seats.begin() + static_cast<std::ptrdiff_t>(i));
    // The names follow their seats, so the others keep theirs.
    if (i < names.size()) names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < nav.menus.name_entries.size())
      nav.menus.name_entries.erase(nav.menus.name_entries.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Step 7: the open exit question; always ends the frame.
void ask_dialog(Nav& nav) {
  Menus& menus = nav.menus;
  const bool down = nav.input.down();
  const bool up = nav.input.up();
  if (down) {
    menus.ask_dialog = 1;
  } else if (up) {
    menus.ask_dialog = 0;
  }
  if (nav.input.any(kAskConfirm, kAskConfirmPad)) {
    const std::uint64_t row = *menus.ask_dialog;
    menus.ask_dialog.reset();
    if (row == 0) {
      if (auto ask = select_asks(menus.top().page, menus, nav.save.story, nav.setup.seats, false,
                                 controls::Device::keyboard())) {
        nav.message.text.clear();
        exit_to_main(*ask, menus, nav.save, nav.options, nav.volumes, nav.setup.rules.difficulty, nav.editing,
                     nav.running, nav.cheats, nav.message);
      }
    }
  }
  menus.help_held = false;
}

// Step 8: whether help is held open over the top page.
bool help_held(Nav& nav) {
  const MenuInput& in = nav.input;
  const auto& lock = in.lock();
  bool held = false;
  bool q_held = false;
  if (!lock || !lock->is_pad()) {
    held = in.key_held(kHelpKey);
    q_held = in.key_held(keys::kPageLeft);
  }
  for (const controls::Device& d : nav.menus.devices) {
    if (!d.is_pad()) continue;
    held = held || in.held_on(d, {}, kHelpPad);
    q_held = q_held || in.held_on(d, {}, keys::kPageLeftPad);
  }
  bool on = held && !q_held;
  if (on) {
    const auto screen = screen_class(nav.menus.top().page, nav.menus, nav.save.story, nav.disc.cards);
    on = screen && !help_view::rows(*screen).empty();
  }
  nav.menus.help_held = on;
  return on;
}

// Step 17: the back rules.
void back_rules(Nav& nav) {
  Menus& menus = nav.menus;
  const Entry top = menus.top();
  const Page& page = top.page;
  switch (page.kind) {
    case K::Congratulations:
      if (page.first == 0) {
        nav.save.story.restart_league();
        nav.save.store();
      }
      pop(menus);
      menus.save_to_card();
      return;
    case K::Tournament:
      if (tournament_over(nav.save.story.brackets, page.first)) {
        leave_bracket(menus);
        return;
      }
      break;
    case K::PcSettings:
      keep_options(nav.save, nav.options, nav.volumes, nav.pads, nav.setup.rules.difficulty);
      break;
    case K::PremadeBaller:
      nav.editing.baller.reset();
      menus.premade_for_my_team = false;
      break;
    case K::TeamEditor:
      nav.team_editing.team.reset();
      break;
    case K::Matches:
      leave_matches(nav);
      return;
    case K::GameData:
      if (menus.game_data_stored) {
        menus.game_data_stored = false;
        pop(menus);
        menus.save_to_card();
        return;
      }
      break;
    case K::MyRules:
      menus.stack.push_back(Entry{Page(K::RulesCancelAsk), 1});
      return;
    case K::UpdateTeam:
      switch (page.byte()) {
        case 0:
          menus.update.reset();
          pop(menus);
          break;
        case 1:
          menus.top() = Entry{Page::update_team(4), 1};
          break;
        case 2:
          menus.top() = Entry{Page::update_team(1), 0};
          break;
        case 3:
          menus.top() = Entry{Page::update_team(2), menus.update ? menus.update->position : 1};
          break;
        default:
          pop(menus);
          break;
      }
      nav.message.text.clear();
      return;
    default:
      break;
  }
  if (menus.stack.size() > 1) {
    menus.stack.pop_back();
  } else if (nav.exit != nullptr) {
    nav.exit->write(engine::AppExit::success());
  }
}

// The pages whose cursor moves over a grid of their own rather than the list step.
bool own_grid(const Page& page) {
  switch (page.kind) {
    case K::ChooseTeam:
    case K::ChooseBaller:
    case K::City:
    case K::LeagueTeam:
    case K::CreateABaller:
    case K::PremadeBaller:  // the shoulders step it; up and down do nothing
      return true;
    case K::UpdateTeam:
      return page.byte() == 1 || page.byte() == 2;
    default:
      return false;
  }
}

// The pages whose cursor walks the rows of their item list (each of those rows one the cursor
// may stand on); the others move it over grids, steps or seats of their own.
bool walks_its_list(const Page& page) {
  if (own_grid(page)) return false;
  switch (page.kind) {
    case K::JoinTeam:
    case K::School:
    case K::EnterNames:
    case K::ChooseSides:
    case K::ChoosePlayers:
    case K::CareerTeam:
    case K::TeamWizard:
    case K::LeagueChallenge:
    case K::LeagueRegion:
      return false;
    default:
      return true;
  }
}

// Whether the cursor may stand on row `row` of the top page's `count` rows: a row of the list
// and, on Choose Court, a court of the disc's table or Random Select, not a slot the table
// leaves empty (a cursor there would show no court and lead nowhere).
bool row_exists(const Nav& nav, std::uint64_t row, std::size_t count) {
  if (row >= count) return false;
  if (nav.menus.top().page.is(K::ChooseCourt)) return choosecourt::row_holds(nav.disc.courts.size(), row);
  return true;
}

// The top page's cursor on a row that exists among its `count` rows: where it stands on none (a
// page opened on a row its list lacks), on the first that does.
void settle_cursor(Nav& nav, std::size_t count) {
  if (!walks_its_list(nav.menus.top().page)) return;
  Entry& top = nav.menus.top();
  if (count == 0 || row_exists(nav, top.cursor, count)) return;
  for (std::uint64_t row = 0; row < count; ++row) {
    if (row_exists(nav, row, count)) {
      top.cursor = row;
      return;
    }
  }
}

// Step 18's cursor move: up and down are both worked out from the cursor the frame began with,
// and down's answer wins (the console read up, then down from where up had left it). A step
// that lands on a row that does not exist goes on in its direction to the next that does.
void list_step(Nav& nav, std::size_t count, bool up, bool down) {
  if (count == 0 || (!up && !down)) return;
  Entry& top = nav.menus.top();
  const std::uint64_t from = top.cursor;
  const auto screen = list_layout_screen(top.page);
  const auto step_from = [&](std::uint64_t at, int direction) -> std::uint64_t {
    if (screen) {
      if (auto to = layout_step(nav.look, *screen, at, count, direction)) return *to;
    }
    const std::uint64_t c = at % count;
    return direction == look::kStepUp ? (c + count - 1) % count : (c + 1) % count;
  };
  const auto step = [&](int direction) -> std::uint64_t {
    std::uint64_t to = step_from(from, direction);
    for (std::size_t k = 0; k < count && !row_exists(nav, to, count); ++k) to = step_from(to, direction);
    return row_exists(nav, to, count) ? to : from;
  };
  std::uint64_t to = from;
  if (up) to = step(look::kStepUp);
  if (down) to = step(look::kStepDown);
  top.cursor = to;
}

// CityMap's left and right follow the map's layout, admitting only the cities open so far.
void city_map_left_right(Nav& nav, int direction) {
  if (nav.look == nullptr) return;
  const auto& layouts = nav.look->layouts;
  const auto layout =
      std::find_if(layouts.begin(), layouts.end(), [](const auto& l) { return l.class_ == 56; });
  if (layout == layouts.end()) return;
  Entry& top = nav.menus.top();
  const story::Story& story = nav.save.story;
  const auto to = look::screen_step_filtered(*layout, top.cursor, 6, direction, [&story](std::uint64_t row) {
    return map_view::row_available(story, row);
  });
  if (to) top.cursor = *to;
}

// What the career and My Team pages ask of the actions that live beside them, over this frame's
// resources.

bool career_frame(Nav& nav) {
  return career_pages(nav.input, nav.menus, nav.save, nav.disc, nav.running, nav.editing, nav.message,
                      nav.setup, nav.session);
}

bool my_team_frame(Nav& nav) {
  return my_team_pages(nav.input, nav.menus, nav.save, nav.disc, nav.setup, nav.options, nav.pads,
                       nav.editing, nav.team_editing, nav.typing, nav.message, nav.volumes);
}

// Steps 7 to 9, before the page's own keys: the exit question open over the page, the held help
// page, and a select that asks to leave. True when one of them took the frame.
bool questions_first(Nav& nav, const Page& page) {
  Menus& menus = nav.menus;
  // Step 7.
  if (menus.ask_dialog) {
    ask_dialog(nav);
    return true;
  }
  // Step 8.
  if (help_held(nav)) return true;
  // Step 9.
  if (auto device = nav.input.selected_by()) {
    if (select_asks(page, menus, nav.save.story, nav.setup.seats, true, *device)) {
      menus.ask_dialog = 1;
      menus.ask_dialog_kind = {1, 3};
      return true;
    }
  }
  return false;
}

// Step 10: the pages that take the whole frame, or a key of it, before any cursor moves: select on
// the main menu opens the online menu, the join question, the lessons' start, a cheat on the name
// page, the sides page and the two team builders. True when the page took the frame.
bool whole_frame_pages(Nav& nav, const Page& page) {
  Menus& menus = nav.menus;
  const MenuInput& in = nav.input;
  switch (page.kind) {
    case K::MainMenu:
      if (in.selected_by()) {
        menus.stack.push_back(Entry{Page(K::OnlineMenu), 0});
        return true;
      }
      return false;
    case K::JoinTeam:
      join_keys(in, menus, nav.save);
      return true;
    case K::School:
      pop(menus);
      start_school(nav.disc, nav.setup, nav.running, nav.message);
      if (nav.running.lesson()) {
        if (nav.session != nullptr) nav.session->team_set(nav.setup, 1);
        nav.next.set(Screen::Loading);
      }
      return true;
    case K::EnterNames:
      return !menus.devices.empty() && cheat_entry(nav);
    case K::ChooseSides:
      sides_frame(nav);
      return true;
    case K::CareerTeam:
      crew_navigate(in, menus, nav.save, nav.typing, nav.look);
      return true;
    case K::TeamWizard:
      team_navigate(in, menus, nav.team_editing, nav.save, nav.disc, nav.typing, nav.look);
      return true;
    default:
      return false;
  }
}

// Step 11: the frame's arrows, as one step across (right less left) and one down (down less up).
struct Moves {
  bool right = false, left = false, down = false, up = false;
  int h = 0, v = 0;
};
Moves moves_of(const MenuInput& in) {
  Moves m{in.right(), in.left(), in.down(), in.up()};
  m.h = int{m.right} - int{m.left};
  m.v = int{m.down} - int{m.up};
  return m;
}

// The two league pages step their cursors themselves, and up and down go no further: the
// challenge steps round its five regions, a region over its games. True when the cursor moved.
bool league_steps(Nav& nav, const Page& page, Moves& m) {
  if (!page.is(K::LeagueChallenge) && !page.is(K::LeagueRegion)) return false;
  m.up = m.down = false;
  Entry& top = nav.menus.top();
  if (page.is(K::LeagueChallenge)) {
    if (m.h == 0) return false;
    top.cursor = m.h > 0 ? (top.cursor + 1) % 5 : (top.cursor + 4) % 5;
    return true;
  }
  if (m.h == 0 && m.v == 0) return false;
  top.cursor = region_view::step(top.cursor, m.h, m.v, league_games(page.first) - 1);
  return true;
}

// Step 12: the players' pick; back leaves it (and the career's context), done starts the career's
// match, waits for the online court or goes on to the court. True when the pick took the frame.
bool pick_players(Nav& nav, const Page& page) {
  if (!page.is(K::ChoosePlayers)) return false;
  Menus& menus = nav.menus;
  switch (players_navigate(nav.input, menus, nav.setup, menus.devices)) {
    case PickResult::Nothing:
      return true;
    case PickResult::Back:
      if (menus.career_pick != 0) nav.running.context.reset();
      pop(menus);
      return true;
    case PickResult::Done:
      if (menus.career_pick != 0) {
        if (nav.running.context) nav.next.set(Screen::Loading);
        return true;
      }
      if (menus.online_sides && menus.online_sides->court == 0) {
        menus.pick_finished = true;
      } else {
        menus.random_court.reset();
        menus.stack.push_back(Entry{Page(K::ChooseCourt), choosecourt::first_row(nav.disc.courts.size())});
      }
      return true;
  }
  return false;
}

// Step 15: the pages' extra keys, after the cursor stands on a row: the star's editor and the
// line-up from the map and a city, the bindings from the controller layout, the premade browser's
// shoulders, the high scores' own keys and the deletion question. True when one took the frame.
bool extra_keys(Nav& nav, const Page& page) {
  Menus& menus = nav.menus;
  const MenuInput& in = nav.input;
  switch (page.kind) {
    case K::CityMap:
    case K::City:
      if (in.any(keys::kSecond, kSecondPad)) {
        edit_star(nav.editing, nav.save.story, nav.disc.players, menus, nav.message);
        return true;
      }
      // Nothing opened the line-up page: E or the right shoulder does, unused here.
      if (in.any(keys::kPageRight, keys::kPageRightPad)) {
        menus.stack.push_back(Entry{Page(K::YourTeam), 0});
        return true;
      }
      return false;
    case K::ControllerLayout:
      // Nothing opened the bindings page: the page's second action does, as on Options and Credits.
      if (in.any(keys::kSecond, kSecondPad)) {
        menus.stack.push_back(Entry{Page(K::Controls), 0});
        return true;
      }
      return false;
    case K::PremadeBaller:
      if (in.shoulder() != 0) {
        career_frame(nav);
        return true;
      }
      return false;
    case K::HighScores:
      return high_scores(nav);
    case K::DeleteAsk:
      // Its rows, back and confirm are all the question's own.
      my_team_frame(nav);
      return true;
    default:
      return false;
  }
}

// Step 18: every frame's play-page work, then the cursor: a list's step, or the career and My
// Team grids' move; left and right step the map or the play pages.
void move_cursor(Nav& nav, const Page& page, const Moves& m, std::size_t count) {
  play_every_frame(nav);
  if (!own_grid(page)) {
    list_step(nav, count, m.up, m.down);
  } else {
    // The career and My Team grids are moved by their pages below.
    (void)team_grid_move(nav, m.h, m.v);
  }
  if (m.left != m.right) {
    if (page.is(K::CityMap)) {
      city_map_left_right(nav, m.right ? look::kStepRight : look::kStepLeft);
    } else {
      play_left_right(nav, m.right ? 1 : -1);
    }
  }
}

// A confirm on a row that only opens another page (its page row's `opens`) opens it. True when it
// took the frame.
bool opens_row(Nav& nav, const Page& page) {
  const std::span<const Opens> opens = page_row(page.kind).opens;
  const std::uint64_t cursor = nav.menus.top().cursor;
  const auto row = std::find_if(opens.begin(), opens.end(), [&](const Opens& o) { return o.row == cursor; });
  if (row == opens.end() || !nav.input.confirm()) return false;
  nav.message.text.clear();
  nav.menus.stack.push_back(Entry{Page(row->kind), 0});
  return true;
}

// Step 19: the title page's keys open the main menu; the career and My Team pages, which also move
// their own grids and take left and right every frame, are called whether or not confirm was
// pressed; any other page acts on a confirm.
void confirm_step(Nav& nav, const Page& page) {
  if (opens_row(nav, page)) return;
  if (page.is(K::Title)) {
    if (nav.input.any(kTitleKeys, kTitlePad)) {
      nav.message.text.clear();
      nav.menus.stack.push_back(Entry{Page(K::MainMenu), 0});
    }
    return;
  }
  if (is_career_page(page.kind)) {
    career_frame(nav);
    return;
  }
  if (is_my_team_page(page.kind)) {
    my_team_frame(nav);
    return;
  }
  const auto device = nav.input.confirmed_by();
  if (!device) return;
  nav.message.text.clear();
  (void)play_confirm(nav, *device);
}

}  // namespace

void navigate_frame(Nav& nav, const card::Card& card) {
  (void)card;
  // Steps 2 to 5: the stack as the frame found it, the devices, and the page they act on.
  nav.menus.frame_start_stack = nav.menus.stack;
  refresh_devices(nav);
  const Page page = nav.menus.top().page;
  if (questions_first(nav, page)) return;    // steps 7 to 9
  if (whole_frame_pages(nav, page)) return;  // step 10
  Moves moves = moves_of(nav.input);         // step 11
  if (league_steps(nav, page, moves)) return;
  if (pick_players(nav, page)) return;  // step 12
  // Step 13.
  if (page.is(K::EnterNames)) {
    users_navigate(nav.input, nav.menus, nav.setup, nav.save, nav.disc, nav.typing, nav.cheats);
    return;
  }
  // Step 14: the cursor first put on a row that exists.
  const std::size_t count = item_count(nav);
  settle_cursor(nav, count);
  if (extra_keys(nav, page)) return;  // step 15
  // Step 16: the pages with key handlers of their own.
  if (const Keys keys = page_row(page.kind).keys) {
    keys(nav, page);
    return;
  }
  // Step 17.
  if (nav.input.back()) {
    back_rules(nav);
    return;
  }
  move_cursor(nav, page, moves, count);  // step 18
  confirm_step(nav, page);               // step 19
}

void navigate(MenuInput input, engine::ResMut<Menus> menus, engine::ResMut<setup::MatchSetup> setup,
              engine::Res<setup::Disc> disc, engine::ResMut<story::Save> save,
              engine::ResMut<story::Running> running, engine::ResMut<Message> message,
              engine::ResMut<engine::NextState<Screen>> next, engine::MessageWriter<engine::AppExit> exit,
              SettingsGroup settings, EditingGroup editing, CheatGroup cheats, TypingGroup typing,
              engine::OptRes<look::Look> look, engine::Res<card::Card> card,
              engine::OptRes<pads::PadNav> pad_nav) {
  // Step 1: nothing while a name is typed or the save dialog runs.
  const typing::Typing& t = typing.typing.bypass_change_detection();
  if (t.kind != typing::kNoEntry || t.finished != 0) return;
  if (card->flow.state != card::kClosed) return;
  // Step 6: the lock, before anything is read.
  const Menus& m = menus.bypass_change_detection();
  const Page& page = top(m.stack).page;
  const auto& seats = setup.bypass_change_detection().seats;
  if ((page.is(K::LeagueChallenge) || page.is(K::LeagueRegion)) && !seats.empty()) {
    input.set_lock(seats.front().device);
  } else {
    input.set_lock(std::nullopt);
  }
  Nav nav{input,
          *menus,
          *setup,
          *disc,
          *save,
          *running,
          *message,
          *next,
          &exit,
          *settings.volumes,
          *settings.pads,
          *settings.options,
          *editing.ballers,
          *editing.teams,
          *settings.preview,
          *cheats.entries,
          *cheats.cheats,
          *typing.typing,
          &typing.commands,
          typing.session ? typing.session.get() : nullptr,
          look ? look.get() : nullptr,
          pad_nav ? pad_nav.get() : nullptr,
          settings.sounds ? settings.sounds.get() : nullptr,
          typing.online_form ? typing.online_form.get() : nullptr,
          typing.outside ? typing.outside.get() : nullptr};
  navigate_frame(nav, *card);
  // A page the frame opened is drawn this frame: its cursor on a row that exists first.
  if (walks_its_list(nav.menus.top().page)) settle_cursor(nav, item_count(nav));
}

// -- The exit question ------------------------------------------------------------------------------

std::optional<ExitAsk> select_asks(const Page& top, const Menus& menus, const story::Story& story,
                                   std::span<const controls::Person> seats, bool offer,
                                   const controls::Device& device) {
  if (top.is_dialog() && menus.stack.size() > 1) return std::nullopt;
  if (top.is(K::PcSettings)) return std::nullopt;
  if (top.is(K::Tournament) && tournament_over(story.brackets, top.first)) return std::nullopt;
  if (top.is(K::CityEvent) && top.first >= 17) return std::nullopt;
  const auto screen_or = screen_of(top, menus.career_pick, story);
  if (!screen_or) return std::nullopt;
  const std::uint16_t s = *screen_or;
  if (offer && !seats.empty()) {
    const bool seated = std::any_of(seats.begin(), seats.end(),
                                    [&](const controls::Person& p) { return p.device == device; });
    if ((s >= 12 && s <= 19) || in(s, {29, 33, 39, 43})) {
      if (!seated) return std::nullopt;
    }
    if (in(s, {41, 56, 88, 89, 94}) && seats.front().device != device) return std::nullopt;
  }
  if (s == 40) return ExitAsk{2, s};
  if (s == 48) return ExitAsk{1, s};
  if (s >= 12 && s <= 19) return ExitAsk{3, s};
  if ((s >= 79 && s <= 85) || s == 101) return ExitAsk{4, s};
  if (in(s, {5, 6, 9, 10, 20, 25, 27, 28, 29, 33, 39, 41, 43, 54, 55, 56, 61, 74, 75, 76, 88, 89, 94, 97}) ||
      s >= 102)
    return ExitAsk{0, s};
  return std::nullopt;
}

void exit_to_main(const ExitAsk& ask, Menus& menus, story::Save& save, options::Options& options,
                  audio::AudioSettings& volumes, kovo_sim::rules::Difficulty& difficulty,
                  ballers::Editing& editing, story::Running& running, cheats::Settings& cheats,
                  Message& message) {
  switch (ask.kind) {
    case 2:
      if (menus.options_snapshot) {
        // The options page's changes are undone as its cancel question does: every byte but the
        // vibration, wide-picture and display bytes, the three volumes and the difficulty.
        const auto& was = menus.options_snapshot->bytes;
        for (std::size_t i = 0; i < was.size(); ++i) {
          if (i == options::byte::VIBRATION || i == options::byte::WIDE_PICTURE ||
              i == options::byte::DISPLAY)
            continue;
          options.bytes[i] = was[i];
        }
        volumes.music = was[options::byte::kMusic];
        volumes.effects = was[options::byte::kEffects];
        volumes.speech = was[options::byte::kSpeech];
        difficulty = static_cast<kovo_sim::rules::Difficulty>(
            std::min<std::uint8_t>(was[options::byte::kDifficulty], 2));
      }
      break;
    case 3:
      cheats.words.fill(0);
      break;
    case 4:
      if (editing.baller) {
        auto committed = ballers::commit(editing, save.story);
        if (committed) {
          (void)save.story.trophy_rewards();
        } else {
          // The console dropped a refused commit without a word, losing the edits unexplained.
          message.text = committed.error();
        }
      }
      break;
    default:
      break;
  }
  running.context.reset();
  editing.baller.reset();
  editing.budget.reset();
  menus.pending_career_slot.reset();
  menus.premade_for_my_team = false;
  menus.baller_ask.reset();
  menus.moves_state.preview = false;
  menus.options_snapshot.reset();
  menus.options_scroll = 0;
  menus.trax_snapshot.reset();
  menus.trax_scroll = 0;
  menus.game_data_stored = false;
  menus.rewards_bought = false;
  menus.transition_delay = ask.screen == 48 ? 300.0f : (ask.screen >= 74 && ask.screen <= 76) ? 410.0f : 0.0f;
  menus.linked_override = ask.screen == 102;
  const auto home = std::find_if(menus.stack.begin(), menus.stack.end(),
                                 [](const Entry& e) { return e.page.is(K::MainMenu); });
  if (home == menus.stack.end()) {
    menus.stack = {Entry{Page(K::Title), 0}, Entry{Page(K::MainMenu), 0}};
  } else {
    menus.stack.erase(home + 1, menus.stack.end());
  }
}

}  // namespace kovo_game::menu

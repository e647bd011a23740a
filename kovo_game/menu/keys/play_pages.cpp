/*
 * Turns input on the play pages into set-up changes and page moves, all through the shared Nav.
 * play_confirm looks up the top page in a table and calls its handler, which edits the set-up or
 * save and pushes or replaces pages, from the main menu down to the court question that starts the
 * game. Other functions handle the grids, left and right, per-frame counters, joining a side and
 * cheat entry. Handlers depend on what earlier pages left behind, such as the Play It row under
 * the difficulty page or the online sides that change where a game starts.
 */
#include "kovo_game/menu/keys/play_pages.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/panic.hpp"
#include "base/text.hpp"
#include "kovo_game/data/prepare.hpp"
#include "kovo_game/data/rewards.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/menu/keys/pickers.hpp"
#include "kovo_game/menu/keys/starts.hpp"
#include "kovo_game/pages/play/choosecourt.hpp"
#include "kovo_game/pages/play/chooseteam.hpp"

namespace kovo_game::menu {

namespace {

using K = PageKind;
using engine::GamepadButton;
using engine::KeyCode;
using Difficulty = kovo_sim::rules::Difficulty;

// A grid cell with this team number stands for a draw: team_confirm swaps it for a real team
// before anything is stored.
constexpr std::uint64_t kRandomTeam = 48;
// The range of the team draw, so random_team gives 0 to 28.
constexpr std::uint64_t kLeagueTeams = 29;
// An odd multiplier, so modulo 2^32 different words always give different products.
constexpr std::uint32_t kGolden = 2654435761u;

// A word for the menus' random choices: the run's dice when they exist, else the set-up's seed.
std::uint32_t random_word(Nav& nav) { return nav.session != nullptr ? nav.session->draw() : nav.setup.seed; }

// ChooseTeam's confirm on a team cell.
void team_chosen(Nav& nav, std::uint64_t side, std::uint64_t team) {
  Menus& menus = nav.menus;
  // The set-up gets the team first, because the session and the computer's three are then worked
  // out from that set-up.
  nav.setup.teams[side] = team;
  if (nav.session != nullptr) nav.session->team_set(nav.setup, side);
  computer_three(nav.session, nav.setup, side, nav.disc, nav.save.story);
  if (menus.online_sides) {
    const auto& sides = menus.online_sides->sides;
    // Online, the sides choose in the order of this list. With sides 1 then 0, confirming side 1
    // opens the grid for side 0, and confirming side 0 goes on to the players.
    const auto at = std::find(sides.begin(), sides.end(), side);
    if (at != sides.end() && at + 1 != sides.end()) {
      const std::uint64_t next = *(at + 1) == 0 ? 0 : 1;
      push_choose_team(menus, nav.disc, nav.save.story, nav.setup.teams[next], next);
      return;
    }
    begin_players(menus, nav.disc, nav.setup, nav.save.story);
    menus.stack.push_back(Entry{Page(K::ChoosePlayers), 0});
    return;
  }
  // Offline, the home side chooses first and the away side second.
  if (side == 0) {
    push_choose_team(menus, nav.disc, nav.save.story, nav.setup.teams[1], 1);
    return;
  }
  // The pickers are built from both teams, so this waits until the second one is set, and it comes
  // before the page that shows them.
  begin_players(menus, nav.disc, nav.setup, nav.save.story);
  menus.stack.push_back(Entry{Page(K::ChoosePlayers), 0});
}

// The cells of the grid on top (ChooseTeam or LeagueTeam).
std::vector<chooseteam::Cell> grid_of(const Nav& nav, const Page& page) {
  if (page.is(K::LeagueTeam)) return chooseteam::league_grid(nav.disc, nav.save.story.owned_cards);
  return chooseteam::grid(nav.disc, nav.save.story);
}

void court_played(Nav& nav) {
  Menus& menus = nav.menus;
  const std::uint64_t cursor = menus.top().cursor;
  std::optional<std::size_t> row;
  // The random row plays the court that play_every_frame drew last; nothing new is drawn on
  // confirm.
  if (cursor == choosecourt::kRandomRow) {
    row = menus.random_court;
  } else if (cursor < choosecourt::kRandomRow) {
    row = cursor;
  }
  // A row without a court, or with a court the story has not opened, ignores the confirm.
  if (!row || *row >= nav.disc.courts.size()) return;
  if (!choosecourt::open(nav.save.story, nav.disc, *row)) return;
  nav.setup.court = nav.disc.courts[*row].archive;
  menus.stack.push_back(Entry{Page(K::CourtConfirm), 0});
}

void play_game(Nav& nav) {
  // An online pick only reports that it is finished; the change to the loading screen is made here
  // for local games alone.
  if (nav.menus.online_sides) {
    nav.menus.pick_finished = true;
  } else {
    nav.next.set(Screen::Loading);
  }
}

}  // namespace

// The product wraps at 32 bits before it is mixed with the cursor, so the same cell and word
// always give the same team. With word 0 the product is 0, and cursor 30 gives 30 % 29 = 1.
std::uint64_t random_team(std::uint64_t cursor, std::uint32_t word) {
  const std::uint64_t mixed = static_cast<std::uint32_t>(word * kGolden);
  return (cursor ^ mixed) % kLeagueTeams;
}

// The counter keeps draws apart even when the word stays the same, as it does when random_word
// falls back to the set-up's seed. Only the low 32 bits of the product are used.
std::uint32_t random_court_seed(std::uint64_t counter, std::uint32_t word) {
  return static_cast<std::uint32_t>(counter * kGolden) ^ word;
}

std::uint64_t league_games(std::uint64_t region) {
  namespace career = kovo_sim::career::story;
  // The check comes before the table is indexed, so a bad region throws instead of reading past
  // the end.
  if (region >= career::kRegions) throw kovo_base::Panic("a league region is 0 to 4");
  // A region has one game more than its table length: a length of 4 gives 5 games, rows 0 to 4.
  return std::uint64_t{career::REGIONS[region].length} + 1;
}

// The rows run opposite to the difficulty values: row 0 gives 2, row 1 gives 1, and row 2 or
// beyond gives 0.
std::uint8_t difficulty_of_row(std::uint64_t row) {
  return static_cast<std::uint8_t>(2 - std::min<std::uint64_t>(row, 2));
}
// The inverse of difficulty_of_row for 0 to 2; a larger difficulty counts as 2 and lands on row 0.
std::uint64_t row_of_difficulty(std::uint8_t difficulty) { return 2 - std::min<std::uint8_t>(difficulty, 2); }

// A device has to join with a confirm before its steps count. Joined devices then step between the
// away side, no seat and the home side, and user_names is kept in line with the seats by index.
void sides_frame(Nav& nav) {
  Menus& menus = nav.menus;
  auto& seats = nav.setup.seats;
  bool joined_now = false;
  for (const controls::Device& device : menus.devices) {
    const bool joined = std::find(menus.joined_devices.begin(), menus.joined_devices.end(), device) !=
                        menus.joined_devices.end();
    if (!joined) {
      if (nav.input.confirm_of(device)) {
        menus.joined_devices.push_back(device);
        // Remembered so that the press that joins a device does not also move the page on below.
        joined_now = true;
      }
      continue;
    }
    const pads::Direction d = nav.input.step_of(device);
    // Opposing parts cancel: right and up together give 1 - 1 = 0 and do nothing.
    const int step = d.x - d.y;  // right minus left, plus down minus up (up is positive y)
    if (step == 0) continue;
    const int s = step > 0 ? 1 : -1;
    const auto seat = std::find_if(seats.begin(), seats.end(),
                                   [&](const controls::Person& p) { return p.device == device; });
    if (seat == seats.end()) {
      // Four seats at most; a fifth device stays joined but without a seat.
      if (seats.size() < 4) {
        // Left or up takes side 1, right or down takes side 0. The names grow with the seats.
        seats.push_back(controls::Person{device, s < 0 ? 1u : 0u});
        nav.setup.user_names.resize(seats.size());
      }
      continue;
    }
    // Side 0 counts as 1 and the other side as -1, with no seat at 0. A step back towards 0 gives
    // the seat up and a step further out does nothing, so changing sides takes two steps.
    const int position = seat->side == 0 ? 1 : -1;
    if (position + s == 0) {
      // The index is taken before the erase, which makes the iterator invalid, and it then removes
      // the name belonging to the same seat.
      const auto i = seat - seats.begin();
      seats.erase(seat);
      if (static_cast<std::size_t>(i) < nav.setup.user_names.size())
        nav.setup.user_names.erase(nav.setup.user_names.begin() + i);
    }
  }
  // Any confirm goes on to the names once somebody is seated.
  if (!joined_now && nav.input.confirm() && !seats.empty()) {
    begin_names(menus, nav.setup);
    return;
  }
  if (nav.input.back() && menus.stack.size() > 1) menus.stack.pop_back();
}

bool cheat_entry(Nav& nav) {
  using Action = cheats::EntryState::Action;
  using cheats::Button;
  // The mode is 1 in a demo and 2 otherwise.
  const std::uint8_t mode = static_cast<std::uint8_t>(2 - (nav.setup.demo ? 1 : 0));
  static constexpr std::array<KeyCode, 1> kHold{KeyCode::KeyQ};
  static constexpr std::array<GamepadButton, 1> kHoldPad{GamepadButton::LeftShoulder};
  struct Face {
    KeyCode key;
    GamepadButton button;
    Button face;
  };
  // J Circle (right face), L Square (left face), I Triangle (top face), K Cross (bottom face).
  static constexpr std::array<Face, 4> kFaces{{{KeyCode::KeyJ, GamepadButton::East, Button::Circle},
                                               {KeyCode::KeyL, GamepadButton::West, Button::Square},
                                               {KeyCode::KeyI, GamepadButton::North, Button::Triangle},
                                               {KeyCode::KeyK, GamepadButton::South, Button::Cross}}};
  bool taken = false;
  for (const controls::Device& device : nav.menus.devices) {
    // Each device has its own entry state, so two players cannot mix their buttons into one code.
    cheats::EntryState& state = nav.cheat_entries.of(device);
    std::vector<std::pair<Action, Button>> actions;
    const bool held = nav.input.held_on(device, kHold, kHoldPad);
    // Compares the held button with the stored state, so an action is sent only when it goes down
    // or up and not on each frame it is held.
    if (held != (state.active != 0))
      actions.emplace_back(held ? Action::L1Down : Action::L1Up, Button::Circle);
    // Faces are queued after the hold change, so a hold and a face pressed in the same frame
    // arrive in that order.
    for (const Face& f : kFaces) {
      const std::array<KeyCode, 1> k{f.key};
      const std::array<GamepadButton, 1> b{f.button};
      if (nav.input.pressed_on(device, k, b)) actions.emplace_back(Action::Face, f.face);
    }
    for (const auto& [action, button] : actions) {
      const auto [took, outcome] = state.handle_action(mode, action, button);
      // Once any action was taken the result stays true, whichever device it came from.
      taken = taken || took;
      if (outcome == cheats::kNothing) continue;
      if (outcome == cheats::kInvalid) {
        nav.message.text = "Invalid code";
        continue;
      }
      // Outcomes above 16 that are neither of the two cases above do nothing.
      if (outcome <= 16) {
        nav.cheats.switch_on(outcome);
        // The grant changes the story, so it has to come before the save is stored.
        rewards::grant_cheat(nav.save.story, nav.disc, outcome);
        nav.save.store();
        nav.message.text = cheats::name_of(outcome, nav.disc.players) + " activated";
      }
    }
  }
  return taken;
}

// Returns false only when the top page is not a team grid. On a grid it returns true even when the
// cursor could not move.
bool team_grid_move(Nav& nav, int h, int v) {
  Menus& menus = nav.menus;
  const Page page = menus.top().page;
  if (!page.is(K::ChooseTeam) && !page.is(K::LeagueTeam)) return false;
  if (h == 0 && v == 0) return true;
  // The league grid shares scroll slot 0 with the home side, and clamping keeps the index within
  // the two slots.
  const std::uint64_t side = page.is(K::ChooseTeam) ? std::min<std::uint64_t>(page.first, 1) : 0;
  const std::vector<chooseteam::Cell> cells = grid_of(nav, page);
  Entry& top = menus.top();
  const auto n = static_cast<std::int64_t>(cells.size());
  auto at = static_cast<std::int64_t>(top.cursor);
  const std::int64_t row_cells = static_cast<std::int64_t>(chooseteam::kRowCells);
  // One direction at a time: the horizontal one when both are pressed.
  const std::int64_t dx = h != 0 ? h : 0;
  const std::int64_t dy = h != 0 ? 0 : v;
  std::int64_t to = at;
  // Keeps stepping until it lands on a team. The cursor is written only after the loop, so running
  // into an edge leaves it unmoved; each round goes the same way, so the loop always ends.
  for (;;) {
    if (dx != 0) {
      // A sideways move stays in its row: leaving the first or last column ends the move instead
      // of going on in the next row.
      const std::int64_t col = to % row_cells + dx;
      if (col < 0 || col >= row_cells) return true;
      to += dx;
    } else {
      to += dy * row_cells;
    }
    // Has to come before the cell is read, since the index may be outside the grid by now.
    if (to < 0 || to >= n) return true;
    // A gap is passed over in the same direction.
    if (cells[static_cast<std::size_t>(to)].is_team()) break;
  }
  top.cursor = static_cast<std::uint64_t>(to);
  const std::uint64_t row = top.cursor / chooseteam::kRowCells;
  std::uint64_t& scroll = menus.team_scroll[side];
  // Two rows are in view, scroll and scroll + 1. With scroll 0, moving to row 3 gives scroll 2 and
  // shows rows 2 and 3.
  if (row < scroll) {
    scroll = row;
  } else if (row > scroll + 1) {
    scroll = row - 1;
  }
  return true;
}

void play_every_frame(Nav& nav) {
  Menus& menus = nav.menus;
  const Entry& top = menus.top();
  if (top.page.is(K::ChooseCourt)) {
    ++menus.random_court_counter;
    // The random court changes every fifteenth frame, and only while the cursor rests on its row.
    // The counter runs on the whole page, so the first change after arriving there can come sooner
    // than fifteen frames.
    if (menus.random_court_counter % 15 == 0 && top.cursor == choosecourt::kRandomRow) {
      const std::uint32_t seed = random_court_seed(menus.random_court_counter, random_word(nav));
      menus.random_court = choosecourt::random_court(nav.save.story, nav.disc, menus.random_court, seed);
    }
  } else if (top.page.is(K::MyRules)) {
    // The flashes run down to -1 and rest there: a value of 2 goes 1, 0, -1 over three frames and
    // then stays.
    if (menus.rules_edit.flash_left >= 0) --menus.rules_edit.flash_left;
    if (menus.rules_edit.flash_right >= 0) --menus.rules_edit.flash_right;
  }
}

void play_left_right(Nav& nav, int direction) {
  Menus& menus = nav.menus;
  Entry& top = menus.top();
  if (top.page.is(K::ChooseCourt)) {
    // A step onto a slot the court table leaves empty goes on in its direction.
    const std::size_t count = item_count(nav);
    const int way = direction > 0 ? look::kStepRight : look::kStepLeft;
    std::optional<std::uint64_t> to = layout_step(nav.look, 33, top.cursor, count, way);
    // The walk takes at most one step per item, so a layout that leads round in a circle of empty
    // slots cannot hang the frame.
    for (std::size_t k = 0; k < count && to && !choosecourt::row_holds(nav.disc.courts.size(), *to); ++k)
      to = layout_step(nav.look, 33, *to, count, way);
    // The walk may also end on an empty slot or nowhere, and then the cursor stays.
    if (to && choosecourt::row_holds(nav.disc.courts.size(), *to)) top.cursor = *to;
  } else if (top.page.is(K::OnlineMenu)) {
    online_left_right(nav, direction);
  } else if (top.page.is(K::MyRules)) {
    // Clamped before narrowing, since a plain cast would turn a cursor of 2^32 into row 0.
    const auto row = static_cast<std::uint32_t>(std::min<std::uint64_t>(top.cursor, 0xFFFFFFFFu));
    if (direction > 0) {
      menus.rules_edit.right(row);
    } else {
      menus.rules_edit.left(row);
    }
  }
}

void online_left_right(Nav& nav, int direction) {
  if (nav.online_form == nullptr) return;
  const auto row = static_cast<std::size_t>(std::min<std::uint64_t>(nav.menus.top().cursor, 64));
  // The code row has no values to step: left or right types the code again.
  if (nav.online_form->row(row).kind == online::Row::Kind::Code) {
    nav.typing = typing::Typing{};
    nav.typing.kind = kTypeJoinText;
    return;
  }
  // Rows other than the code step their own value in the form.
  nav.online_form->step(row, direction);
}

// Acts on one row of the online form. Rows that begin a game set online_start and first clear the
// seats, their names and computer_only, so nothing from a local set-up is carried into the online
// one.
void online_confirm(Nav& nav, std::uint64_t cursor) {
  if (nav.online_form == nullptr) return;
  online::OnlineForm& form = *nav.online_form;
  const std::size_t row_index = static_cast<std::size_t>(std::min<std::uint64_t>(cursor, 64));
  const online::Row row = form.row(row_index);
  Menus& menus = nav.menus;
  switch (row.kind) {
    case online::Row::Kind::Host:
      menus.online_setup = true;
      nav.setup.seats.clear();
      nav.setup.user_names.clear();
      nav.setup.computer_only = false;
      // The row's player count goes into the form before the arguments are made from it.
      form.players = static_cast<std::uint8_t>(row.value);
      menus.online_start = form.args(true);
      return;
    case online::Row::Kind::Lan:
      // When the row gives no arguments the confirm does nothing, and the local set-up keeps its
      // seats.
      if (auto args = form.args_lan(row.value)) {
        menus.online_setup = true;
        nav.setup.seats.clear();
        nav.setup.user_names.clear();
        nav.setup.computer_only = false;
        menus.online_start = std::move(*args);
      }
      return;
    case online::Row::Kind::Code:
      // A typed code joins at once; an empty one opens the typing first.
      if (!kovo_base::trim(form.text).empty()) {
        menus.online_setup = true;
        nav.setup.seats.clear();
        nav.setup.user_names.clear();
        nav.setup.computer_only = false;
        menus.online_start = form.args(false);
        return;
      }
      nav.typing = typing::Typing{};
      nav.typing.kind = kTypeJoinText;
      return;
    case online::Row::Kind::Name:
      nav.typing = typing::Typing{};
      nav.typing.kind = kTypeOnlineName;
      return;
    case online::Row::Kind::Watch:
      // Confirm acts like one step to the right on this row.
      form.step(row_index, 1);
      return;
    case online::Row::Kind::Servers: {
      // The server's address comes from the same text field as the join code, trimmed of
      // surrounding space; an empty one is refused with a notice.
      const std::string address(kovo_base::trim(form.text));
      if (address.empty()) {
        nav.message.text = "Type the server's address under Join With Code first.";
        return;
      }
      auto browser = online::MatchBrowser::make(
          address, nav.outside != nullptr ? *nav.outside : online::Outside::product());
      // A browser that cannot be made leaves its reason as the notice, and the player stays on
      // this page.
      if (!browser) {
        nav.message.text = browser.error();
        return;
      }
      if (nav.commands != nullptr) nav.commands->insert_resource(std::move(*browser));
      // What an earlier server listed is dropped, so the matches page opens without old rows.
      form.servers.clear();
      form.answered = false;
      menus.matches.clear();
      menus.no_matches = false;
      menus.stack.push_back(Entry{Page(K::Matches), 0});
      return;
    }
  }
}

void leave_matches(Nav& nav) {
  // The browser's socket goes with the page.
  if (nav.commands != nullptr) nav.commands->remove_resource<online::MatchBrowser>();
  if (nav.menus.stack.size() > 1) nav.menus.stack.pop_back();
}

// Returns true when it used the input and false when there was none for it. A change of table is
// handled first, so a confirm or back in the same frame is ignored.
bool high_scores(Nav& nav) {
  Menus& menus = nav.menus;
  // Shoulders and left or right add up, so opposite presses cancel out.
  const int step = nav.input.shoulder() + int{nav.input.right()} - int{nav.input.left()};
  if (step != 0) {
    Entry& top = menus.top();
    // Wraps over ten tables: from 0, a step left gives (0 + 9) % 10 = 9. A sum of 2 still moves by
    // one table.
    top.cursor = step > 0 ? (top.cursor + 1) % 10 : (top.cursor + 9) % 10;
    return true;
  }
  if (nav.input.confirm() || nav.input.back()) {
    if (menus.stack.size() > 1) menus.stack.pop_back();
    return true;
  }
  return false;
}

namespace {

void push(Menus& menus, Page page, std::uint64_t cursor = 0) { menus.stack.push_back(Entry{page, cursor}); }

// Opens the difficulty page with the cursor on the difficulty already set.
std::uint64_t difficulty_row(const Nav& nav) {
  return row_of_difficulty(static_cast<std::uint8_t>(nav.setup.rules.difficulty));
}

// The main menu's rows: Play It, My Team, the rewards (browsed afresh), the options, the high
// scores (on their second table) and the extras.
void main_menu_confirm(Nav& nav, const Entry& top, const controls::Device&) {
  Menus& menus = nav.menus;
  switch (top.cursor) {
    case 0:
      push(menus, Page(K::PlayIt));
      break;
    case 1:
      push(menus, Page(K::MyTeam));
      break;
    case 2:
      menus.rewards = RewardsView{};
      push(menus, Page(K::Rewards));
      break;
    case 3:
      push(menus, Page(K::Options));
      break;
    case 4:
      push(menus, Page(K::HighScores), 1);
      break;
    case 5:
      push(menus, Page(K::Extras));
      break;
    default:
      break;
  }
}

// Play It's rows: a pick-up game (seating the confirming device first), the league and the career
// through the difficulty, and the School through the names.
void play_it_confirm(Nav& nav, const Entry& top, const controls::Device& device) {
  Menus& menus = nav.menus;
  switch (top.cursor) {
    case 0:
      // Both flags must be off here, otherwise leave_names would send the pick-up game to the
      // league or the School.
      menus.league_after_names = false;
      menus.school_after_names = false;
      menus.online_setup = false;
      nav.setup.computer_only = false;
      if (nav.setup.seats.empty()) nav.setup.seats.push_back(controls::Person{device, 0});
      push(menus, Page(K::Difficulty), difficulty_row(nav));
      break;
    // League and career open the same page; difficulty_confirm tells them apart by the cursor left
    // on this entry beneath it.
    case 1:
    case 2:
      push(menus, Page(K::Difficulty), difficulty_row(nav));
      break;
    case 3:
      seat_league_user(nav.setup, device);
      // leave_names reads this flag once every seat is ready.
      menus.school_after_names = true;
      menus.league_after_names = false;
      begin_names(menus, nav.setup);
      break;
    default:
      break;
  }
}

// The difficulty chosen, then on by the Play It row beneath: the league's names, the career's
// baller, or the pick-up game's sides.
void difficulty_confirm(Nav& nav, const Entry& top, const controls::Device& device) {
  Menus& menus = nav.menus;
  nav.setup.rules.difficulty = static_cast<Difficulty>(difficulty_of_row(top.cursor));
  // A copy of the entry below, empty when the difficulty page stands alone, in which case the
  // pick-up route is taken.
  const auto under =
      menus.stack.size() >= 2 ? std::optional<Entry>(menus.stack[menus.stack.size() - 2]) : std::nullopt;
  if (under && under->page.is(K::PlayIt) && under->cursor == 1) {
    seat_league_user(nav.setup, device);
    menus.league_after_names = true;
    menus.school_after_names = false;
    begin_names(menus, nav.setup);
  } else if (under && under->page.is(K::PlayIt) && under->cursor == 2) {
    push(menus, Page(K::ChooseBaller));
  } else {
    // The sides start without seats, so the seat given on the Play It page is dropped and the
    // player has to choose a side. Only the confirming device counts as joined; others must
    // confirm in sides_frame first.
    nav.setup.seats.clear();
    nav.setup.user_names.clear();
    menus.joined_devices = {device};
    push(menus, Page(K::ChooseSides));
  }
}

// A team cell of the team grids (a random cell draws one): the side's team of a pick-up game, or
// the league's held team, stored, and on to the league challenge.
void team_confirm(Nav& nav, const Entry& top, const controls::Device&) {
  const std::vector<chooseteam::Cell> cells = grid_of(nav, top.page);
  // Gaps in the grid and a cursor past its end ignore the confirm.
  if (top.cursor >= cells.size() || !cells[top.cursor].is_team()) return;
  std::uint64_t team = cells[top.cursor].team;
  // Drawn before the two routes part, so neither the set-up nor the save ever receives the random
  // cell's number.
  if (team == kRandomTeam) team = random_team(top.cursor, random_word(nav));
  if (top.page.is(K::ChooseTeam)) {
    team_chosen(nav, std::min<std::uint64_t>(top.page.first, 1), team);
    return;
  }
  nav.save.story.league_held = static_cast<std::uint16_t>(team);
  // The league user is brought in line with the new team before the store, so the save is written
  // with both changes.
  nav.save.story.sync_league_user();
  nav.save.store();
  // Replaces the grid, so backing out of the challenge does not lead back to choosing a team.
  nav.menus.top() = Entry{Page(K::LeagueChallenge), 0};
}

void court_confirm(Nav& nav, const Entry&, const controls::Device&) { court_played(nav); }

// The court's question: play, or set the house rules first (kept to put back on a cancel).
void court_question_confirm(Nav& nav, const Entry& top, const controls::Device&) {
  Menus& menus = nav.menus;
  if (top.cursor == 0) {
    play_game(nav);
  } else if (top.cursor == 1) {
    // The backup has to be taken before the rules can change. The page edits a separate copy,
    // which rules_confirm applies.
    menus.rules_backup = nav.setup.rules;
    menus.rules_edit = myrules::Edit::from_rules(nav.setup.rules);
    push(menus, Page(K::MyRules));
  }
}

// The house rules' last row plays with them.
void rules_confirm(Nav& nav, const Entry& top, const controls::Device&) {
  // Confirm does nothing on the rows above; their values change with left and right in
  // play_left_right.
  if (top.cursor == 4) {
    nav.menus.rules_edit.apply(nav.setup.rules);
    play_game(nav);
  }
}

// The rules' cancel question: yes puts the kept rules back and leaves both pages; no leaves the
// question.
void rules_cancel_confirm(Nav& nav, const Entry& top, const controls::Device&) {
  Menus& menus = nav.menus;
  if (top.cursor == 0) {
    // Taking the backup also empties it, so the same rules cannot be put back a second time.
    if (menus.rules_backup) nav.setup.rules = *std::exchange(menus.rules_backup, std::nullopt);
    // The first pop removes the question and the second the rules page. Each is guarded on its
    // own, so the last entry always stays.
    if (menus.stack.size() > 1) menus.stack.pop_back();
    if (menus.stack.size() > 1) menus.stack.pop_back();
  } else {
    if (menus.stack.size() > 1) menus.stack.pop_back();
  }
}

void league_challenge_confirm(Nav& nav, const Entry& top, const controls::Device&) {
  // Rows 0 to 4 open their region, which keeps the number within what league_games accepts; other
  // rows do nothing.
  if (top.cursor < 5) push(nav.menus, Page::league_region(top.cursor));
}

// A region's game: one won says so; else the league match starts, with its players' pick when
// the match has a context.
void league_region_confirm(Nav& nav, const Entry& top, const controls::Device&) {
  const std::uint64_t region = top.page.first;
  // Checked first, so league_done is asked only about games the region has.
  if (top.cursor >= league_games(region)) return;
  if (nav.save.story.league_done(region, top.cursor)) {
    nav.message.text = "Won. On to the next";
    return;
  }
  start_league_match(region, top.cursor, nav.save, nav.disc, nav.setup, nav.running, nav.message);
  // The user plays the away side in the league, so the session is told about side 1, once the
  // match start has had its turn with the set-up.
  if (nav.session != nullptr) nav.session->team_set(nav.setup, 1);
  // Without a context no match was set up, so the region page stays on top.
  if (nav.running.context) {
    begin_story_players(nav.menus, nav.disc.teams, nav.setup, nav.save.story.crew, 1);
    push(nav.menus, Page(K::ChoosePlayers));
  }
}

void controls_confirm(Nav& nav, const Entry&, const controls::Device&) {
  if (nav.menus.stack.size() > 1) nav.menus.stack.pop_back();
}

// The last row leaves the list; a listed match is joined on the server being browsed.
void matches_confirm(Nav& nav, const Entry& top, const controls::Device&) {
  Menus& menus = nav.menus;
  // Adding one to the cursor avoids subtracting from a count of 0, and a cursor past the end
  // leaves as well.
  if (top.cursor + 1 >= item_count(nav)) {
    leave_matches(nav);
  } else if (top.cursor < menus.matches.size() && nav.online_form != nullptr) {
    // The form supplies the usual join arguments, and the name of the chosen match is added to
    // them. Without a form the confirm does nothing.
    online::OnlineArgs args = nav.online_form->args(false);
    args.match_name = menus.matches[top.cursor].name;
    menus.online_start = std::move(args);
  }
}

void online_menu_confirm(Nav& nav, const Entry& top, const controls::Device&) {
  online_confirm(nav, top.cursor);
}

// The play pages' confirms, by the page they confirm.
using Confirm = void (*)(Nav& nav, const Entry& top, const controls::Device& device);
// The size must match the number of rows: a larger one would still compile and fill the rest with
// null handlers. A page kind listed twice would only reach its first handler.
constexpr std::array<std::pair<PageKind, Confirm>, 14> kConfirms{{
    {K::MainMenu, main_menu_confirm},
    {K::PlayIt, play_it_confirm},
    {K::Difficulty, difficulty_confirm},
    {K::ChooseTeam, team_confirm},
    {K::LeagueTeam, team_confirm},
    {K::ChooseCourt, court_confirm},
    {K::CourtConfirm, court_question_confirm},
    {K::MyRules, rules_confirm},
    {K::RulesCancelAsk, rules_cancel_confirm},
    {K::LeagueChallenge, league_challenge_confirm},
    {K::LeagueRegion, league_region_confirm},
    {K::Controls, controls_confirm},
    {K::Matches, matches_confirm},
    {K::OnlineMenu, online_menu_confirm},
}};

}  // namespace

bool play_confirm(Nav& nav, const controls::Device& device) {
  // A copy, because handlers push, pop and replace stack entries while still reading the page and
  // cursor they were called for.
  const Entry top = nav.menus.top();
  for (const auto& [kind, confirm] : kConfirms) {
    if (kind != top.page.kind) continue;
    confirm(nav, top, device);
    // True means the page has a handler, not that anything changed; false leaves the confirm to
    // the caller.
    return true;
  }
  return false;
}

}  // namespace kovo_game::menu

/*
 * Carries out the changes to the front end's state that other code may ask for: queuing card jobs,
 * starting an online team pick, mirroring the other client's choice and returning to the title.
 * Requests are only recorded here, for later systems to act on. Both `top` overloads check the
 * stack before reading it. The online start and the mirrored pick meet in the shared pickers and
 * set-up.
 */
#include "kovo_game/menu/stack/menus.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/pages/play/choosecourt.hpp"

namespace kovo_game::menu {

namespace {

// Calling `back()` on an empty vector is undefined, so the readers of the top entry pass through
// this check first.
void never_empty(const Stack& stack) {
  if (stack.empty()) throw kovo_base::Panic("never empty");
}

}  // namespace

const Entry& top(const Stack& stack) {
  never_empty(stack);
  return stack.back();
}

Entry& top(Stack& stack) {
  never_empty(stack);
  return stack.back();
}

std::optional<Entry> under_dialog(const Stack& stack) {
  // `top` throws on an empty stack before the size is tested. The result is a copy, so changing it
  // does not change the stack.
  if (!top(stack).page.is_dialog() || stack.size() < 2) return std::nullopt;
  return stack[stack.size() - 2];
}

cheats::EntryState& CheatEntries::of(const controls::Device& device) {
  for (auto& [d, state] : entries)
    if (d == device) return state;
  // Adding a device may move the list's storage, so a reference from an earlier call must not be
  // kept across a call for a new device.
  return entries.emplace_back(device, cheats::EntryState{}).second;
}

void Menus::save_to_card() { card_job = CardJob{job::kSaveChanges, frame_start_stack}; }

void Menus::card_work(std::uint8_t kind) { card_job = CardJob{kind, stack}; }

void Menus::offer_update(std::uint64_t event, std::vector<std::uint16_t> players) {
  update = UpdateTeam{std::move(players), event, 0, std::nullopt, 0};
  return_page = Page::update_team(0);
}

void Menus::begin_online_pick(OnlineSides sides, const setup::MatchSetup& setup, const setup::Disc& disc,
                              const story::Save& save) {
  stack = {Entry{Page(PageKind::Title), 0}, Entry{Page(PageKind::MainMenu), 0},
           Entry{Page(PageKind::OnlineMenu), 0}};
  // Both values are taken before `sides` is moved from below.
  const bool none_here = sides.sides.empty();
  const std::uint64_t first = none_here ? 0 : sides.sides.front();
  stored_picks = {};
  remote_pickers = {};
  online_sides = std::move(sides);
  if (!none_here) {
    if (first > 1) throw kovo_base::Panic("online pick side out of range: " + std::to_string(first));
    // The grid opens on the side's current team.
    push_choose_team(*this, disc, save.story, setup.teams[first], first);
  } else {
    random_court.reset();
    stack.push_back(Entry{Page(PageKind::ChooseCourt), choosecourt::first_row(disc.courts.size())});
  }
}

void Menus::mirror_side(const RemoteChoice& choice, setup::MatchSetup& setup, const setup::Disc& disc,
                        const story::Story& story) {
  // The lobby asks only for sides 0 and 1: another is our own broken rule.
  if (choice.side > 1) throw kovo_base::Panic("mirrored side out of range: " + std::to_string(choice.side));
  const std::size_t side = static_cast<std::size_t>(choice.side);
  setup.teams[side] = choice.team;
  // The picks are replaced whole: a place the choice leaves out holds no player.
  auto& three = setup.players[side];
  // With picks {12, 40} the places become 12, 40 and 0, so no player of an earlier choice remains.
  for (std::size_t i = 0; i < three.size(); ++i) three[i] = i < choice.picks.size() ? choice.picks[i] : 0;
  if (!top().page.is(PageKind::ChoosePlayers)) return;

  // The picker shows the other game's choice as made: its tiles, the picked tiles and the cursor on
  // the last of them, done.
  const std::vector<std::size_t> roster =
      choice.team < disc.teams.size() ? disc.teams[choice.team].players : std::vector<std::size_t>{};
  const choose::LockedTest locked = [&](std::uint64_t player) { return mirror_locked(story, player); };
  choose::Picker picker;
  picker.tiles = choose::tiles(choice.team, roster, {three[0], three[1], three[2]}, true, 0, locked);
  // Picks are player ids, while the picker stores tile indexes. The first filled tile with the id
  // is taken, and a pick without a tile is left out.
  for (const std::uint64_t id : choice.picks) {
    for (std::size_t t = 0; t < picker.tiles.size(); ++t) {
      const choose::Tile& tile = picker.tiles[t];
      if (tile.state != choose::Tile::State::Empty && tile.player == id) {
        picker.picks.push_back(t);
        break;
      }
    }
  }
  picker.cursor = picker.picks.empty() ? 0 : picker.picks.back();
  // Tiles lie two to a row, so cursor 9 is on row 4 and the scroll becomes 2, showing it as the
  // third row. Below 6 the cursor is within the first three rows, and the subtraction would go
  // below zero for the lowest.
  picker.scroll = picker.cursor >= 6 ? picker.cursor / 2 - 2 : 0;
  picker.confirmed = true;
  picker.done = true;
  // The away picker comes first, so side 0 is stored in slot 1.
  pickers[1 - side] = std::move(picker);
}

// Only the fields named here change; a queued card job or return page stays.
void Menus::reset_to_title() {
  stack = {Entry{Page(PageKind::Title), 0}};
  ask_dialog.reset();
  help_held = false;
  moves_state.answer = MovesState::kNoAnswer;
  random_court_counter = 0;
}

void push_choose_team(Menus& menus, const setup::Disc& disc, const story::Story& story, std::uint64_t team,
                      std::uint64_t side) {
  if (side > 1) throw kovo_base::Panic("a team grid's side is 0 or 1");
  const std::vector<chooseteam::Cell> cells = chooseteam::grid(disc, story);
  const auto first_of = [&](std::uint64_t t) -> std::optional<std::uint64_t> {
    for (std::size_t i = 0; i < cells.size(); ++i)
      if (cells[i].is_team() && cells[i].team == t) return i;
    return std::nullopt;
  };
  // A team missing from the grid falls back to team 0's first cell, then to cell 0.
  const std::uint64_t cursor = first_of(team).value_or(first_of(0).value_or(0));
  // With four cells to a row, cursor 22 is on row 5 and the scroll is 4. Cursors below 8 lie in
  // the first two rows and need no scrolling.
  menus.team_scroll[side] = cursor < 8 ? 0 : cursor / 4 - 1;
  menus.stack.push_back(Entry{Page::choose_team(side), cursor});
}

bool mirror_locked(const story::Story& story, std::uint64_t player) {
  if (player < 158 || player > 183) return false;
  // The binary search relies on `unlocked_players` being sorted in ascending order. The cast loses
  // nothing, as the id is already within 158 to 183.
  return !std::binary_search(story.unlocked_players.begin(), story.unlocked_players.end(),
                             static_cast<std::uint16_t>(player));
}

}  // namespace kovo_game::menu

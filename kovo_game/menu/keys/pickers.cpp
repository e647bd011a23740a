/*
 * Runs the two player pickers and the name seats. begin_players or begin_story_players fills
 * Menus::pickers and career_pick, and players_navigate then reads both each frame, moving cursors,
 * picking and undoing until it can copy the picks into the set-up. begin_names must come before
 * users_navigate, which walks each seat's NameEntry from choosing to ready. Once every seat is
 * ready, leave_names reads the two after_names flags in Menus to decide which page comes next.
 */
#include "kovo_game/menu/keys/pickers.hpp"

#include <algorithm>
#include <array>

#include "kovo_game/data/lineup.hpp"
#include "kovo_game/data/prepare.hpp"
#include "kovo_game/data/school.hpp"
#include "kovo_game/menu/keys/starts.hpp"
#include "kovo_game/menu/stack/items.hpp"

namespace kovo_game::menu {

namespace {

using K = PageKind;
using kovo_game::choose::Picker;
using kovo_game::choose::Tile;

// Extra player numbers that valid_for accepts for team 39. They are looked up with a linear find,
// so their order carries no rule.
constexpr std::array<std::uint64_t, 25> kSelectionValid{
    5, 15, 20, 21, 22, 32, 40, 42, 45, 50, 55, 56, 60, 75, 80, 82, 86, 95, 100, 105, 115, 116, 120, 130, 141};
constexpr std::uint8_t kTypedName = 6;  // the typing target of the user name kept in Menus

// A team number past the table gives an empty roster instead of reading out of range.
std::vector<std::size_t> roster_of(std::span<const kovo_assets::db::Team> teams, std::uint64_t team) {
  if (team >= teams.size()) return {};
  return teams[team].players;
}

// The roster counts first; teams 38 and 39 also accept players from outside it. Player 160 is
// valid for team 38 even when its roster lacks him, but for team 39 only when the roster has him,
// since the list above does not.
bool valid_for(std::uint64_t team, std::span<const std::size_t> roster, std::uint64_t player) {
  if (std::find(roster.begin(), roster.end(), player) != roster.end()) return true;
  if (team == 38 && player >= 158 && player <= 183) return true;
  if (team == 39 &&
      std::find(kSelectionValid.begin(), kSelectionValid.end(), player) != kSelectionValid.end())
    return true;
  return false;
}

std::array<std::uint64_t, 3> three_of(const std::array<std::size_t, 3>& players) {
  return {players[0], players[1], players[2]};
}

// Builds a picker that no device drives: its device list stays empty, so owned_by never returns it
// and its picks cannot be undone by a player.
Picker computer_picker(std::vector<Tile> tiles, std::span<const std::size_t> three) {
  Picker p;
  p.tiles = std::move(tiles);
  p.picks = p.computer(three);
  p.cursor = p.picks.empty() ? 0 : p.picks.back();
  // Tiles stand two to a row with three rows in view, so this puts the cursor's row at the bottom.
  // Cursor 9 is in row 4, which gives scroll 2 and shows rows 2 to 4.
  p.scroll = p.cursor < 6 ? 0 : p.cursor / 2 - 2;
  p.confirmed = true;
  p.done = true;
  return p;
}

// The picker a device drives this frame: a picker still picking belongs to the device whose turn
// it is, a finished one (and the one user's story pick) to every device it lists.
Picker* owned_by(Menus& menus, const controls::Device& device, bool story_pick) {
  // Slots are searched in order, so a device listed in both pickers gets the away one first.
  for (Picker& p : menus.pickers) {
    if (p.devices.empty()) continue;
    if (p.confirmed || p.done || story_pick) {
      if (std::find(p.devices.begin(), p.devices.end(), device) != p.devices.end()) return &p;
      continue;
    }
    // The turn is clamped to the device list, and a lone device is always on turn whatever the
    // stored value says.
    const std::size_t turn = p.devices.size() > 1 ? std::min<std::size_t>(p.turn, p.devices.size() - 1) : 0;
    if (p.devices[turn] == device) return &p;
  }
  return nullptr;
}

// Moves over a grid of two columns numbered row by row. A sideways step wins over an up or down
// step, and a target past the last tile leaves the cursor where it was.
void step_cursor(Picker& p, int h, int v) {
  const std::uint64_t pos = p.cursor;
  const std::uint64_t row = pos / 2;
  std::optional<std::uint64_t> to;
  if (h < 0) {
    // From the left column, left goes to the end of the row above, but only when that row is in
    // view. The pos > 0 test keeps the unsigned cursor from wrapping below zero.
    if (pos % 2 == 1 || (pos > 0 && row != p.scroll)) to = pos - 1;
  } else if (h > 0) {
    if (pos % 2 == 0) {
      // From the right column, right goes to the start of the next row only when that row is in
      // view. With scroll 1, cursor 5 (row 2) moves to 6, while cursor 7 (row 3, the last in view)
      // stays.
      to = pos + 1;
    } else if (row + 1 < p.scroll + 3) {
      to = pos + 1;
    }
  } else if (v > 0) {
    to = pos + 2;
  } else if (v < 0) {
    if (pos >= 2) to = pos - 2;
  }
  if (!to || *to >= p.tiles.size()) return;
  p.cursor = *to;
  // Sideways steps stay inside the rows in view, so only up and down can change the scroll.
  if (h == 0) p.scroll = choose::scrolled(p.scroll, *to);
}

}  // namespace

// The binary search needs unlocked_players sorted ascending. The range test runs first, so the
// narrowing to 16 bits never cuts a number.
bool pickup_locked(const story::Story& story, std::uint64_t player) {
  if (player < 158 || player > 183) return false;
  return !std::binary_search(story.unlocked_players.begin(), story.unlocked_players.end(),
                             static_cast<std::uint16_t>(player));
}

void begin_players(Menus& menus, const setup::Disc& disc, setup::MatchSetup& setup,
                   const story::Story& story) {
  const choose::LockedTest locked = [&](std::uint64_t player) { return pickup_locked(story, player); };
  // Both pickers are built here and moved into the menus together at the end.
  std::array<Picker, 2> pickers{};
  for (const std::uint64_t side : {0u, 1u}) {
    const std::uint64_t team = setup.teams[side];
    const std::vector<std::size_t> roster = roster_of(disc.teams, team);
    std::vector<controls::Device> devices;
    std::vector<std::optional<std::uint32_t>> seats;
    // With computer_only set, both device lists stay empty and both sides become computer pickers.
    if (!setup.computer_only) {
      // At most two seats drive a side; later seats on the same side get no part in the pick.
      for (std::size_t i = 0; i < setup.seats.size() && devices.size() < 2; ++i) {
        if ((setup.seats[i].side == 0 ? 0u : 1u) != side) continue;
        devices.push_back(setup.seats[i].device);
        seats.push_back(static_cast<std::uint32_t>(i));
      }
      // With nobody seated, the keyboard drives the home side without a seat number and the away
      // side falls to the computer. players_navigate relies on this when it treats every
      // controller as the keyboard.
      if (setup.seats.empty() && side == 0) {
        devices.push_back(controls::Device::keyboard());
        seats.push_back(std::nullopt);
      }
    }
    const bool human = !devices.empty();
    if (!human) {
      const auto& three = setup.players[side];
      const bool keep =
          std::all_of(three.begin(), three.end(), [&](std::size_t p) { return valid_for(team, roster, p); });
      // One player who does not fit the team is enough to replace the whole three.
      if (!keep) {
        const lineup::Book book = lineup::Book::of(disc);
        const lineup::Pool pool =
            lineup::PickUp{[&](std::size_t player) { return lineup::unlocked(disc.players, story, player); }};
        // The choice works on a copy of the seed, so the set-up's own seed keeps its value.
        std::uint32_t seed = setup.seed;
        setup.players[side] = lineup::choose(book, pool, team, lineup::KeepOut{}, std::nullopt, seed);
      }
    }
    // The tiles are built from the side's three, so this has to follow the choice above.
    std::vector<Tile> tiles = choose::tiles(team, roster, three_of(setup.players[side]), human, 0, locked);
    Picker p;
    if (human) {
      p.tiles = std::move(tiles);
      p.devices = std::move(devices);
      p.seats = std::move(seats);
    } else {
      p = computer_picker(std::move(tiles), setup.players[side]);
    }
    pickers[1 - side] = std::move(p);
  }
  menus.pickers = std::move(pickers);
  // Zero marks a pick-up game: players_navigate then lets two devices take turns and allows every
  // pick to be undone.
  menus.career_pick = 0;
}

void begin_story_players(Menus& menus, std::span<const kovo_assets::db::Team> teams,
                         const setup::MatchSetup& setup, std::span<const std::uint16_t> crew,
                         std::uint8_t kind) {
  // Nothing is locked in a story pick.
  const choose::LockedTest none = [](std::uint64_t) { return false; };
  std::vector<std::size_t> roster;
  if (kind == 1) {
    const std::uint64_t away = setup.teams[1];
    // A team number outside the table falls back to the three already in the set-up, so the user
    // still has players to choose from.
    if (away < teams.size()) {
      roster = teams[away].players;
    } else {
      roster.assign(setup.players[1].begin(), setup.players[1].end());
    }
  } else {
    roster.assign(crew.begin(), crew.end());
  }
  Picker user;
  user.tiles = choose::tiles(setup.teams[1], roster, three_of(setup.players[1]), true, kind, none);
  // The keyboard drives the story pick; a pad that confirmed the match is seated too, and may pick
  // as well (the console listed only the keyboard, which left a pad-only player stuck here).
  user.devices.push_back(controls::Device::keyboard());
  // The keyboard stands for seat 0 when someone is seated, and for no seat otherwise.
  user.seats.push_back(setup.seats.empty() ? std::nullopt : std::optional<std::uint32_t>(0));
  if (!setup.seats.empty() && setup.seats.front().device.is_pad()) {
    user.devices.push_back(setup.seats.front().device);
    user.seats.push_back(0);
  }
  // In kind 2 the first tile is picked at once if it is available. players_navigate never undoes
  // this first pick.
  if (kind == 2 && !user.tiles.empty() && user.tiles.front().state == Tile::State::Available) {
    (void)user.pick(true);
  }
  // Both devices act for the one user: the turn never passes between them.
  user.turn = 0;
  // The opponent has no roster of its own here, only its three, and starts finished, so the page
  // waits for the user alone.
  Picker opponent = computer_picker(
      choose::tiles(setup.teams[0], {}, three_of(setup.players[0]), false, kind, none), setup.players[0]);
  menus.pickers = {std::move(user), std::move(opponent)};
  menus.career_pick = kind;
}

PickResult players_navigate(const MenuInput& input, Menus& menus, setup::MatchSetup& setup,
                            std::span<const controls::Device> devices) {
  // The number of picks that back cannot take away. In kind 2, back with two picks removes the
  // second, while back with one pick leaves the page.
  const std::size_t stay = menus.career_pick == 2 ? 1 : 0;
  const bool story_pick = menus.career_pick != 0;
  bool backed_out = false;
  bool confirmed = false;
  for (const controls::Device& real : devices) {
    // With nobody seated every controller acts as the keyboard.
    const controls::Device device = setup.seats.empty() ? controls::Device::keyboard() : real;
    const pads::Direction d = input.step_of(real);
    const bool confirm = input.confirm_of(real);
    const bool back =
        real.is_pad() ? input.pressed_on(real, {}, keys::kBackPad) : input.pressed_on(real, keys::kBack, {});
    // The owner is looked up again for each device, so a turn passed by one device already counts
    // for the next one in the same frame.
    Picker* p = owned_by(menus, device, story_pick);
    if (p == nullptr) continue;
    // In a story pick the keyboard and the seated pad are one user: no turns between them.
    const bool shared = p->devices.size() > 1 && !story_pick;
    // step_cursor counts down as positive while the input counts up as positive, hence the sign
    // change.
    if (!p->confirmed && !p->done && (d.x != 0 || d.y != 0)) step_cursor(*p, d.x, -d.y);
    if (confirm) {
      confirmed = true;
      (void)p->pick(story_pick);
      if (story_pick) p->turn = 0;
    } else if (back) {
      if (p->picks.size() > stay) {
        // Read before the flags below are cleared, because only a picker that was still picking
        // hands its turn back.
        const bool was_picking = !p->confirmed && !p->done;
        const std::uint64_t tile = p->picks.back();
        p->picks.pop_back();
        if (was_picking && shared) p->turn ^= 1u;
        p->confirmed = false;
        p->done = false;
        // The cursor returns to the tile whose pick was just undone.
        p->move_to(tile);
      } else {
        backed_out = true;
      }
    }
  }
  // Leaving wins over finishing when different devices ask for both in one frame.
  if (backed_out) return PickResult::Back;
  // Two finished pickers are not enough: some owned picker must also have been confirmed in this
  // very frame.
  if (!confirmed || !menus.pickers[0].done || !menus.pickers[1].done) return PickResult::Nothing;
  // A side's picks become its three only when all three name players.
  const auto ids = [](const Picker& p) -> std::optional<std::array<std::size_t, 3>> {
    const std::vector<std::uint64_t> three = p.lineup();
    if (p.picks.size() != 3 || three.size() != 3) return std::nullopt;
    return std::array<std::size_t, 3>{three[0], three[1], three[2]};
  };
  // Slot 1 is the home side and slot 0 the away side. A side whose picks do not name three players
  // keeps the three it had.
  if (auto home = ids(menus.pickers[1])) setup.players[0] = *home;
  if (auto away = ids(menus.pickers[0])) setup.players[1] = *away;
  return PickResult::Done;
}

// Names already given to the seats survive the resize, while their entry states all start over.
void begin_names(Menus& menus, setup::MatchSetup& setup) {
  setup.user_names.resize(setup.seats.size());
  menus.name_entries.assign(setup.seats.size(), NameEntry{});
  menus.stack.push_back(Entry{Page(K::EnterNames), 0});
}

namespace {

// Sends what is typed to this seat and marks it as typing; users_navigate then ignores the seat's
// confirm and back until its state changes.
void start_typing(Menus& menus, typing::Typing& typing, std::size_t seat) {
  menus.typing_seat = seat;
  menus.typed_name.clear();
  typing.kind = kTypedName;
  typing.row = 0;
  typing.col = 0;
  menus.name_entries[seat].state = NameEntry::kTyping;
}

void reset_entry(NameEntry& e) {
  e.state = NameEntry::kChoosing;
  // Row 1 is the row for taking a name and row 0 the one for playing without, so the cursor starts
  // on taking a name.
  e.row = 1;
  e.list_cursor = 0;
  e.list_scroll = 0;
}

// The school flag is tested before the league flag. Both story routes replace EnterNames on the
// stack, and each clears its flag so that a later pick-up game is not sent the same way.
void leave_names(Menus& menus, setup::MatchSetup& setup, story::Save& save, const setup::Disc& disc) {
  if (menus.school_after_names) {
    menus.school_after_names = false;
    school::begin_for_setup(save.story, setup);
    menus.top() = Entry{Page(K::School), 0};
    return;
  }
  if (menus.league_after_names) {
    menus.league_after_names = false;
    menus.school_after_names = false;
    story::begin_league_for_setup(save.story, setup);
    // The league's team grid uses the scroll of side 0, so it is put back to the top here.
    menus.team_scroll[0] = 0;
    menus.top() = Entry{Page(K::LeagueTeam), 0};
    return;
  }
  setup.computer_only = false;
  push_choose_team(menus, disc, save.story, setup.teams[0], 0);
}

}  // namespace

void users_navigate(const MenuInput& input, Menus& menus, setup::MatchSetup& setup, story::Save& save,
                    const setup::Disc& disc, typing::Typing& typing, cheats::Settings& cheats) {
  const std::size_t seats = setup.seats.size();
  // The lists only grow here, so they may be longer than the seats; later loops stop at the seat
  // count.
  if (setup.user_names.size() < seats) setup.user_names.resize(seats);
  if (menus.name_entries.size() < seats) menus.name_entries.resize(seats);
  const bool back = input.back();
  if (seats == 0) {
    if (back && menus.stack.size() > 1) menus.stack.pop_back();
    return;
  }
  Entry& top = menus.top();
  top.cursor = std::min<std::uint64_t>(top.cursor, seats - 1);
  const bool left = input.left();
  const bool right = input.right();
  if (seats > 1 && left != right) {
    // Wraps at both ends: with three seats, left from seat 0 gives (0 + 2) % 3 = 2. The frame ends
    // here, so the newly shown seat does not react to the same input.
    top.cursor = right ? (top.cursor + 1) % seats : (top.cursor + seats - 1) % seats;
    return;
  }
  const std::size_t seat = top.cursor;
  NameEntry& e = menus.name_entries[seat];
  const bool up = input.up();
  const bool down = input.down();
  const bool confirm = input.confirm();
  const std::vector<std::string> names = saved_names(save, setup, seat);
  switch (e.state) {
    case NameEntry::kChoosing:
      if (up != down) {
        e.row = e.row == 1 ? 0 : 1;
      } else if (confirm) {
        if (e.row == 1) {
          // Without any saved name there is nothing to browse, so typing starts directly.
          if (!names.empty()) {
            e.state = NameEntry::kBrowsing;
            e.list_cursor = 0;
            e.list_scroll = 0;
          } else {
            start_typing(menus, typing, seat);
          }
        } else {
          setup.user_names[seat].reset();
          e.state = NameEntry::kNoName;
        }
      } else if (back) {
        // Backing out drops the cheat words and both routes, so the next visit to this page starts
        // with none of them.
        cheats.words.fill(0);
        menus.league_after_names = false;
        menus.school_after_names = false;
        if (menus.stack.size() > 1) menus.stack.pop_back();
      }
      return;
    case NameEntry::kBrowsing: {
      if (up && !down) {
        if (e.list_cursor > 0) --e.list_cursor;
      } else if (down && !up) {
        // The list has one row more than there are names: row 0 types a new one and row i is
        // names[i - 1]. With three names the cursor runs from 0 to 3.
        if (e.list_cursor < names.size()) ++e.list_cursor;
      } else if (confirm) {
        if (e.list_cursor == 0) {
          start_typing(menus, typing, seat);
        } else if (e.list_cursor <= names.size()) {
          setup.user_names[seat] = names[e.list_cursor - 1];
          e.state = NameEntry::kNamed;
        }
        return;
      } else if (back) {
        reset_entry(e);
        return;
      }
      // Five rows are in view. Moving to row 7 gives scroll 3, which shows rows 3 to 7.
      if (e.list_cursor < e.list_scroll) {
        e.list_scroll = e.list_cursor;
      } else if (e.list_cursor >= e.list_scroll + 5) {
        e.list_scroll = e.list_cursor - 4;
      }
      return;
    }
    case NameEntry::kTyping:
      return;
    case NameEntry::kNamed:
    case NameEntry::kNoName:
      if (confirm) {
        e.state = NameEntry::kReady;
        // The cursor jumps to the first seat that is not ready; when all are ready it stays, and
        // leaving takes one more confirm.
        for (std::size_t i = 0; i < seats; ++i) {
          if (menus.name_entries[i].state != NameEntry::kReady) {
            top.cursor = i;
            break;
          }
        }
      } else if (back) {
        setup.user_names[seat].reset();
        reset_entry(e);
      }
      return;
    case NameEntry::kReady:
    default:
      if (back) {
        // Back from ready keeps the seat's choice; a second back, in the named or nameless state,
        // drops it.
        e.state = setup.user_names[seat] ? NameEntry::kNamed : NameEntry::kNoName;
        return;
      }
      if (confirm && std::all_of(menus.name_entries.begin(), menus.name_entries.begin() + seats,
                                 [](const NameEntry& n) { return n.state == NameEntry::kReady; })) {
        leave_names(menus, setup, save, disc);
      }
      return;
  }
}

}  // namespace kovo_game::menu

/*
 * Runs the career crew builder and the created-team builder, two step machines that share one set
 * of menu fields. wizard_step drives both: 1 picks players, 2 and 3 pass through the typed
 * hometown and name, 4 chooses the logo and 5 asks whether to leave; the team builder adds 6, the
 * card question. begin_crew or reset_team_wizard has to run before its builder's first frame,
 * because picks, grid and logo would otherwise carry over. Picks, names and logo gather in Menus
 * and reach the story only at the end, followed by a request to save to the card.
 */
#include "kovo_game/menu/keys/builders.hpp"

#include <algorithm>

#include "base/num.hpp"
#include "kovo_game/menu/keys/questions.hpp"

namespace kovo_game::menu {

namespace {

using K = PageKind;

constexpr std::uint64_t kRowPlayers = 5;
constexpr std::uint64_t kColumns = 5;
// With the career player these make the crew of three that crew_navigate insists on before
// storing.
constexpr std::size_t kMates = 2;
constexpr std::size_t kTeamPlayers = 5;
// Values for typing.kind: setting one hands the next input to the text entry.
constexpr std::uint8_t kTypeHometown = 7, kTypeName = 8;

// The two builders read different lines of the text file, 19 for the career crew and 20 for a
// team, with the same fallback when there is no look.
std::string default_hometown(const look::Look* look, bool career) {
  const std::string_view fallback = "NEW YORK";
  return look ? look->text_or("createteam.txt", career ? 19 : 20, fallback) : std::string(fallback);
}
std::string default_name(const look::Look* look) {
  return look ? look->text_or("createteam.txt", 21, "BALLERS") : std::string("BALLERS");
}

// Ten logos follow kFirstLogo, so the choice is capped at 9 to stay among them.
std::uint8_t logo_of(std::uint64_t choice) {
  return static_cast<std::uint8_t>(kFirstLogo + std::min<std::uint64_t>(choice, 9));
}

// Scroll counts whole rows, not players: scroll 2, row 1, column 3 is (2 + 1) * 5 + 3 = 18.
std::uint64_t position(const BuilderGrid& g) { return (g.scroll + g.row) * kRowPlayers + g.column; }

struct Keys {
  int h = 0;
  int v = 0;
  bool confirm = false;
  bool back = false;
};

// Opposite directions held together cancel to 0, so neither axis moves.
Keys read(const MenuInput& input) {
  Keys k;
  k.h = (input.right() ? 1 : 0) - (input.left() ? 1 : 0);
  k.v = (input.down() ? 1 : 0) - (input.up() ? 1 : 0);
  k.confirm = input.confirm();
  k.back = input.back();
  return k;
}

// The logo choice over two rows of five.
void logo_move(std::uint64_t& choice, int h, int v) {
  // The column stops at the edges instead of running on to the other row: right from 4 stays on 4.
  const std::int64_t column =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(choice % kColumns) + h, 0, 4);
  // The sum is compared with 0 as a whole, which pins the row to 0 or 1. Down from choice 3 gives
  // row 1 and choice 8; down again stays on 8.
  const std::int64_t row =
      static_cast<std::int64_t>(std::min<std::uint64_t>(choice / kColumns, 1)) + v > 0 ? 1 : 0;
  choice = static_cast<std::uint64_t>(row) * kColumns + static_cast<std::uint64_t>(column);
}

// The bottom page is never removed, so the stack cannot become empty here.
void pop(Menus& menus) {
  if (menus.stack.size() > 1) menus.stack.pop_back();
}

// A pick from `list` at the grid's place: none past the list, of a player already picked, or
// over `most`. Gives whether the player was added.
bool pick(std::vector<std::uint64_t>& picks, std::span<const std::uint64_t> list, const BuilderGrid& grid,
          std::size_t most) {
  const std::uint64_t at = position(grid);
  if (at >= list.size() || picks.size() >= most) return false;
  const std::uint64_t player = list[at];
  if (std::find(picks.begin(), picks.end(), player) != picks.end()) return false;
  picks.push_back(player);
  return true;
}

// The picking step both builders share: the grid moves over `pool`; a confirm picks and, with
// `count` picked, goes on to the hometown; a back takes the last pick back or, with none, asks
// whether to leave.
void picking_step(Menus& menus, typing::Typing& typing, const look::Look* look, const Keys& k,
                  std::vector<std::uint64_t>& picks, std::span<const std::uint64_t> pool, BuilderGrid& grid,
                  std::size_t count, bool career) {
  // The grid moves before the confirm is looked at, so a direction and a confirm in one frame pick
  // the player moved to.
  builder_grid_move(grid, pool.size(), k.h, k.v);
  if (k.confirm) {
    // Goes on only when this very press added the last player; a refused pick, such as a
    // duplicate, leaves the step as it is.
    if (pick(picks, pool, grid, count) && picks.size() == count) {
      menus.wizard_step = 2;
      menus.crew_hometown = default_hometown(look, career);
      typing.kind = kTypeHometown;
    }
  } else if (k.back) {
    if (!picks.empty()) {
      picks.pop_back();
    } else {
      // Back with nothing picked opens the leave question on No, so an extra press of confirm
      // keeps the builder open.
      menus.wizard_step = 5;
      menus.question_row = kNo;
    }
  }
}

// Steps 2 and 3 of both builders: once the hometown is typed the name is, then the logo is chosen.
void naming_step(Menus& menus, typing::Typing& typing, const look::Look* look, std::uint8_t step) {
  // Each step is passed through as soon as control comes back from the text entry. The default
  // name is filled in only on the way from the hometown; going back from the logo reopens the name
  // as typed.
  if (step == 2) {
    menus.wizard_step = 3;
    menus.crew_name = default_name(look);
    typing.kind = kTypeName;
  } else {
    menus.wizard_step = 4;
  }
}

}  // namespace

// Moves the cursor in a window of two rows of five over `count` players. Everything is worked out
// in locals and written at the end, so a move that leads nowhere leaves the grid untouched, its
// sideways part included.
void builder_grid_move(BuilderGrid& grid, std::size_t count, int horizontal, int vertical) {
  if ((horizontal == 0 && vertical == 0) || count == 0) return;
  const std::uint64_t column = static_cast<std::uint64_t>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(grid.column) + horizontal, 0, 4));
  std::uint64_t scroll = grid.scroll;
  std::uint64_t row = grid.row;
  const std::int64_t moved = static_cast<std::int64_t>(grid.row) + vertical;
  if (moved < 0) {
    if (scroll == 0) return;
    --scroll;
    row = 0;
  } else if (moved > 1) {
    // Scrolls only while players remain below the window. With 12 players and scroll 0, 10 is
    // below 12, so scroll becomes 1; at scroll 1, 15 is not, and the move is dropped.
    if (scroll * kRowPlayers + 2 * kRowPlayers >= count) return;
    ++scroll;
    row = 1;
  } else {
    row = static_cast<std::uint64_t>(moved);
  }
  const std::uint64_t first = (scroll + row) * kRowPlayers;
  // The second row may not exist: with five players or fewer, moving down to it is refused.
  if (first >= count) return;
  grid.scroll = scroll;
  grid.row = row;
  // A short last row pulls the column in: with 12 players and a row starting at 10, only columns 0
  // and 1 are allowed. The check above keeps count - first at 1 or more, so the subtraction cannot
  // wrap.
  grid.column = std::min<std::uint64_t>(column, std::min<std::uint64_t>(kColumns, count - first) - 1);
}

void begin_crew(Menus& menus, const setup::Disc& disc, std::span<const std::uint16_t> crew,
                const session::Session* session) {
  // The pool is drawn only when empty, leaving out players already in the crew; a filled one is
  // kept as it is.
  if (menus.local_pool.empty()) {
    std::uint32_t seed = session != nullptr ? session->seed : 0;  // a copy: the dice stay as they are
    menus.local_pool = create_team::locals(disc, seed, [&](std::uint64_t player) {
      return std::find(crew.begin(), crew.end(), player) != crew.end();
    });
  }
  // Only the crew's first member is shown to begin with; the mates are to be picked again.
  menus.page_crew.clear();
  if (!crew.empty()) menus.page_crew.push_back(crew.front());
  menus.crew_picks.clear();
  menus.wizard_step = 0;
  menus.logo_choice = 0;
  menus.crew_grid = BuilderGrid{};
}

void crew_navigate(const MenuInput& input, Menus& menus, story::Save& save, typing::Typing& typing,
                   const look::Look* look) {
  // Step 6 is the team builder's card question and has no place here, so it is read as step 3,
  // which leads on to the logo.
  const std::uint8_t step = menus.wizard_step == 6 ? 3 : menus.wizard_step;
  if (step == 5) {
    const auto answer = question_keys(input, menus.question_row);
    if (!answer) return;
    // Set for both answers: No returns to the picking, while Yes pops the builder and also the
    // city map when that lies directly beneath.
    menus.wizard_step = 1;
    if (*answer == kYes) {
      pop(menus);
      if (menus.top().page.is(K::CityMap)) pop(menus);
    }
    return;
  }
  const Keys k = read(input);
  switch (step) {
    case 0:
      if (k.confirm) menus.wizard_step = 1;
      return;
    case 1:
      picking_step(menus, typing, look, k, menus.crew_picks, menus.local_pool, menus.crew_grid, kMates, true);
      return;
    case 2:
    case 3:
      naming_step(menus, typing, look, step);
      return;
    case 4: {
      // Not exclusive with the confirm below: a direction and a confirm in one frame store the
      // logo moved to.
      if (k.h != 0 || k.v != 0) logo_move(menus.logo_choice, k.h, k.v);
      if (k.confirm) {
        story::Story& story = save.story;
        std::vector<std::uint16_t> crew;
        if (!story.crew.empty()) crew.push_back(story.crew.front());
        // Picks are kept as 64-bit numbers and narrowed to the story's 16-bit player numbers here.
        for (std::uint64_t p : menus.crew_picks) crew.push_back(static_cast<std::uint16_t>(p));
        if (crew.size() != 3) return;  // a story without its career player stores no crew
        story.crew = crew;
        story.crew_team = kovo_sim::career::story::CrewTeam{menus.crew_hometown, menus.crew_name,
                                                            logo_of(menus.logo_choice)};
        (void)story.trophy_rewards();
        menus.page_crew = crew;
        pop(menus);
        menus.save_to_card();
      } else if (k.back) {
        menus.wizard_step = 3;
        typing.kind = kTypeName;
      }
      return;
    }
    default:
      return;
  }
}

// Gathers the pickable players by category, from the disc, the story's unlocked players and its
// created ballers. It is worked out anew from the story at each call, so nothing here has to be
// invalidated.
std::vector<create_team::Category> team_categories(const setup::Disc& disc, const story::Story& story) {
  std::vector<std::uint64_t> created;
  for (const auto& b : story.ballers)
    created.push_back(kovo_sim::career::story::kFirstCreatedPlayer + b.slot);
  // Ordered by player number, whatever order the story stores the ballers in.
  std::sort(created.begin(), created.end());
  const auto& unlocked = story.unlocked_players;
  return create_team::categories(
      disc,
      [&](std::uint64_t id) { return std::find(unlocked.begin(), unlocked.end(), id) != unlocked.end(); },
      created);
}

// The hometown and name are not cleared, since the steps leading to their text entry fill in
// defaults. Step 0 is read as the picking step by team_navigate.
void reset_team_wizard(Menus& menus) {
  menus.team_picks.clear();
  menus.category = 0;
  menus.team_grid = BuilderGrid{};
  menus.logo_choice = 0;
  menus.question_row = 0;
  menus.card_ask = create_team::CardAsk{};
  menus.wizard_step = 0;
  menus.roster_return = false;
}

namespace {

// Stores the wizard's team: replacing the team at `index` when it exists, else appending.
void store_team(Menus& menus, teams::TeamEditing& editing, story::Save& save,
                std::optional<std::size_t> index) {
  kovo_sim::career::story::CreatedTeam team;
  team.city = menus.crew_hometown;
  team.name = menus.crew_name;
  // Bounded by both lengths; roster places beyond the picks keep the value CreatedTeam starts
  // with.
  for (std::size_t i = 0; i < team.roster.size() && i < menus.team_picks.size(); ++i)
    team.roster[i] = static_cast<std::uint16_t>(menus.team_picks[i]);
  team.logo = logo_of(menus.logo_choice);
  auto& created = save.story.created_teams;
  if (index && *index < created.size()) {
    // The old team is copied into the record before being overwritten. An appended team records no
    // predecessor, and its index is the list's size before the push.
    menus.committed_team = CommittedTeam{*index, created[*index]};
    created[*index] = team;
  } else {
    menus.committed_team = CommittedTeam{created.size(), std::nullopt};
    created.push_back(team);
  }
  editing.apply_pending = true;
  // The story must hold the new team by now, as store is called on the save that contains it; the
  // card save is asked for last, after the page is popped.
  save.store();
  editing.team.reset();
  menus.wizard_step = 1;
  menus.post_commit = true;
  pop(menus);
  menus.save_to_card();
}

}  // namespace

void team_navigate(const MenuInput& input, Menus& menus, teams::TeamEditing& editing, story::Save& save,
                   const setup::Disc& disc, typing::Typing& typing, const look::Look* look) {
  const std::uint8_t step = menus.wizard_step == 0 ? 1 : menus.wizard_step;
  if (step == 5) {
    const auto answer = question_keys(input, menus.question_row);
    if (!answer) return;
    if (*answer == kNo) {
      menus.wizard_step = 1;
    } else {
      editing.team.reset();
      pop(menus);
    }
    return;
  }
  const Keys k = read(input);
  switch (step) {
    case 1: {
      // Needed on every picking frame, as both the shoulder step and the grid work on these lists.
      const std::vector<create_team::Category> cats = team_categories(disc, save.story);
      const int shoulder = input.shoulder();
      if (shoulder != 0 && !cats.empty()) {
        // Steps past empty categories, at most once round; with every other one empty it stays.
        const auto n = static_cast<std::int64_t>(cats.size());
        const std::int64_t start =
            static_cast<std::int64_t>(std::min<std::uint64_t>(menus.category, cats.size() - 1));
        std::int64_t c = start;
        for (std::int64_t i = 0; i < n; ++i) {
          // With the second of four categories empty, right from 0 passes 1 and settles on 2, and
          // left from 0 wraps to 3.
          c = kovo_base::rem_euclid<std::int64_t>(c + shoulder, n);
          if (c == start) break;
          if (!cats[static_cast<std::size_t>(c)].players.empty()) {
            menus.category = static_cast<std::uint64_t>(c);
            // Back to the top left, since the old place may lie past the end of the new category's
            // list.
            menus.team_grid = BuilderGrid{};
            break;
          }
        }
      }
      if (menus.category >= cats.size()) return;
      picking_step(menus, typing, look, k, menus.team_picks, cats[menus.category].players, menus.team_grid,
                   kTeamPlayers, false);
      return;
    }
    case 2:
    case 3:
      naming_step(menus, typing, look, step);
      return;
    case 4:
      // Exclusive, unlike the crew builder: a frame with a direction moves the logo and ignores
      // the confirm.
      if (k.h != 0 || k.v != 0) {
        logo_move(menus.logo_choice, k.h, k.v);
      } else if (k.confirm) {
        menus.wizard_step = 6;
        menus.card_ask = create_team::CardAsk{};
        menus.question_row = 0;
      } else if (k.back) {
        menus.roster_return = false;
        menus.wizard_step = 3;
        typing.kind = kTypeName;
      }
      return;
    case 6: {
      // The Full question has a single row, the others two, so the cursor is held to 0 or to 0 and
      // 1.
      const std::uint64_t last = menus.card_ask.kind == create_team::CardAsk::Kind::Full ? 0 : 1;
      if (k.v != 0) {
        menus.question_row = k.v < 0 ? (menus.question_row > 0 ? menus.question_row - 1 : 0)
                                     : std::min<std::uint64_t>(menus.question_row + 1, last);
        return;
      }
      // Back does nothing on the card question; only its own answers lead out of it.
      if (!k.confirm) return;
      const std::string full = menus.crew_hometown + " " + menus.crew_name;
      // The answer is one of three things: go back to the roster, store at an optional index, or
      // ask a further question.
      const auto outcome =
          menus.card_ask.answer(std::min(menus.question_row, last), save.story.created_teams, full);
      if (std::holds_alternative<create_team::CardAsk::Back>(outcome)) {
        // One pick is dropped because the picking step moves on only when a press adds the fifth
        // player; with all five kept, each pick would be refused.
        if (!menus.team_picks.empty()) menus.team_picks.pop_back();
        menus.wizard_step = 1;
        menus.roster_return = true;
      } else if (const auto* store = std::get_if<create_team::CardAsk::Store>(&outcome)) {
        // The same test store_team makes, so a stale index counts as an append here too and is
        // held to the limit on created teams.
        const bool replaces = store->index && *store->index < save.story.created_teams.size();
        if (!replaces && save.story.created_teams.size() >= kovo_sim::career::story::kMostCreatedTeams) {
          // The team it was to replace has gone and there is no room for another.
          menus.card_ask = create_team::CardAsk{create_team::CardAsk::Kind::Full, 0};
          menus.question_row = 0;
          return;
        }
        store_team(menus, editing, save, store->index);
      } else {
        menus.card_ask = std::get<create_team::CardAsk>(outcome);
        // An overwrite question opens on its second row; the others open on the first.
        menus.question_row = menus.card_ask.kind == create_team::CardAsk::Kind::Overwrite ? 1 : 0;
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace kovo_game::menu

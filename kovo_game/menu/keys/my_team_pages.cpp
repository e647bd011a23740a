/*
 * Carries out a frame of input on the top page when that page is one of its own. my_team_pages
 * bundles the caller's resources into a Work, serves the delete question and the two settings
 * pages first, and sends the others to their page function on confirm. Page functions that take an
 * entry get a copy, which stays valid while they push and pop. Edited teams live in TeamEditing
 * until teams::commit hands them to the story; storing the save and asking for a card save are
 * separate steps after that.
 */
#include "kovo_game/menu/keys/my_team_pages.hpp"

#include <algorithm>

#include "base/num.hpp"
#include "kovo_game/data/rewards.hpp"
#include "kovo_game/menu/keys/builders.hpp"
#include "kovo_game/menu/keys/page_keys.hpp"
#include "kovo_game/menu/keys/questions.hpp"
#include "kovo_game/menu/keys/starts.hpp"
#include "kovo_game/pages/career/rows.hpp"
#include "kovo_game/pages/my_team/create_team.hpp"

namespace kovo_game::menu {

namespace {

using K = PageKind;
using kovo_sim::career::story::kFirstCreatedPlayer;
using kovo_sim::career::story::kMostCreatedTeams;

// CreateABaller's cursor runs over rows 0 to 9, but confirm opens a slot on rows 0 to 5 alone.
constexpr std::uint64_t kBallerRows = 10;
constexpr std::uint64_t kBallerSlots = 6;
constexpr std::uint8_t kTypeTeamCity = 2, kTypeTeamName = 3;

struct Work {
  Menus& menus;
  story::Save& save;
  const setup::Disc& disc;
  setup::MatchSetup& setup;
  options::Options& options;
  pads::PadSettings& pads;
  ballers::Editing& editing;
  teams::TeamEditing& teams;
  typing::Typing& typing;
  Message& message;
  const audio::AudioSettings& volumes;

  story::Story& story() { return save.story; }
  void push(Page page, std::uint64_t cursor = 0) { menus.stack.push_back(Entry{page, cursor}); }
  void pop() {
    if (menus.stack.size() > 1) menus.stack.pop_back();
  }
  void queue(std::uint64_t start, std::uint64_t length) { menus.movie_queue = MovieRun{start, length}; }
};

// The city and name choices of the edited team, from the disc's own teams.
void refresh_presets(Work& w) {
  teams::Presets presets = teams::presets(w.disc);
  w.teams.cities = std::move(presets.cities);
  w.teams.names = std::move(presets.names);
}

// A new created team to edit, at the end of the list, and the wizard from its start.
void new_team(Work& w) {
  refresh_presets(w);
  w.teams.team = teams::new_team(w.disc.players, w.story(), "New York", "Ballers");
  // One past the last stored team, so no stored team is meant: with three teams the slot is 3.
  w.teams.slot = w.story().created_teams.size();
  reset_team_wizard(w.menus);
  w.push(Page(K::TeamWizard));
}

void baller_slot(Work& w, const Entry& entry) {
  const std::uint64_t slot = entry.page.first;
  const std::uint64_t row = entry.cursor;
  // The chooser closes before anything is opened, so the wizard, the premade list or the editor
  // does not return to it when it closes.
  w.pop();
  const auto& ballers = w.story().ballers;
  // Matched by the baller's own slot number, since the position in the list need not equal it: a
  // baller in slot 4 may stand first.
  const bool used =
      std::any_of(ballers.begin(), ballers.end(), [&](const auto& b) { return b.slot == slot; });
  if (!used) {
    if (row == 0 || row == 1) {
      start_wizard(slot, row == 1, w.editing, w.disc.players, w.menus);
      w.menus.pending_career_slot.reset();
    } else if (row == 2) {
      show_premade(w.editing, w.disc.players, 0);
      w.menus.premade_for_my_team = true;
      w.push(Page::premade_baller(slot));
    }
    return;
  }
  if (row > 1) return;
  (void)open_baller(slot, w.editing, w.story(), w.disc.players, w.menus);
  // The moves open only over an editor that really came up. The true flag makes leaving the slots
  // commit the baller and close that editor as well.
  if (row == 1 && w.menus.top().page.is(K::BallerEditor)) open_moves(w.menus, true);
}

void created_teams(Work& w, const Entry& entry) {
  const auto& created = w.story().created_teams;
  // With three teams, rows 0 to 2 edit them, row 3 starts a new one while the limit allows it, and
  // a later row leaves. At the limit there is no new-team row, and row created.size() leaves.
  const std::uint64_t row = entry.cursor;
  if (row < created.size()) {
    // The editor works on a copy, which row 8 hands to teams::commit together with the slot.
    w.teams.team = created[row];
    w.teams.slot = row;
    refresh_presets(w);
    w.push(Page::team_editor(row));
  } else if (row == created.size() && created.size() < kMostCreatedTeams) {
    new_team(w);
  } else {
    w.pop();
  }
}

void team_editor(Work& w, const Entry& entry) {
  const std::uint64_t row = entry.cursor;
  // Row 2 has no confirm action; left and right have already gone to teams::adjust in
  // my_team_pages.
  switch (row) {
    case 0:
      w.typing.kind = kTypeTeamCity;
      return;
    case 1:
      w.typing.kind = kTypeTeamName;
      return;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: {
      // Rows 3 to 7 are the roster places 0 to 4, so row 5 is place 2. pick_slot keeps the place
      // until ChooseAPlayer confirms.
      const std::size_t slot = row - 3;
      w.teams.pick_slot = slot;
      const std::vector<std::uint16_t> pool = teams::everyone(w.disc.players, w.story());
      std::uint64_t cursor = 0;
      if (w.teams.team) {
        // The list opens on the player now in that place, or on row 0 when the pool lacks that
        // player. ChooseAPlayer must build the same pool for the cursor to mean the same player.
        const auto at = std::find(pool.begin(), pool.end(), w.teams.team->roster[slot]);
        if (at != pool.end()) cursor = static_cast<std::uint64_t>(at - pool.begin());
      }
      w.push(Page(K::ChooseAPlayer), cursor);
      return;
    }
    case 8: {
      if (const std::optional<std::string> refused = teams::commit(w.teams, w.story())) {
        w.message.text = *refused;
        return;
      }
      w.save.store();
      w.teams.apply_pending = true;
      w.pop();
      // Onto the card too, as the wizard's stored teams go: the file would otherwise keep the
      // team only if something else asked for a save before the game was left.
      w.menus.save_to_card();
      w.message.text = "Team saved";
      return;
    }
    case 9: {
      auto& created = w.story().created_teams;
      const std::uint64_t index = entry.page.first;
      // A team not stored yet stands at the end of the list, past it: there is nothing to remove.
      if (index >= created.size()) {
        w.teams.team.reset();
        w.pop();
        return;
      }
      // The teams after it move down one index. The bounds check above must come first, as erasing
      // at or past the end is undefined.
      created.erase(created.begin() + static_cast<std::ptrdiff_t>(index));
      w.teams.apply_pending = true;
      w.save.store();
      w.teams.team.reset();
      w.pop();
      w.menus.save_to_card();
      w.message.text = "Team deleted";
      return;
    }
    default:
      return;
  }
}

void development_ask(Work& w, const Entry& entry) {
  const std::vector<std::uint16_t> recipients = rewards::development_recipients(w.story());
  if (entry.cursor >= recipients.size()) return;
  const std::uint16_t baller = recipients[entry.cursor];
  const auto card = std::find_if(w.disc.cards.begin(), w.disc.cards.end(), [&](const auto& c) {
    // The id goes through 16 bits first, so a negative one compares as its unsigned pattern: -1
    // gives 65535, not the 64-bit maximum.
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(c.id)) == entry.page.first;
  });
  if (card != w.disc.cards.end() && rewards::buy_development(w.story(), *card, baller)) {
    w.save.store();
    w.menus.rewards_bought = true;
    w.message.text =
        "+" + std::to_string(rewards::value(*card)) + " DP for " + story::player_name(w.disc.players, baller);
  } else {
    w.message.text = "Not enough Reward Points.";
  }
  w.pop();
}

void game_data_page(Work& w, const Entry& entry) {
  switch (entry.cursor) {
    case 0:
      return w.menus.card_work(job::kSave);
    case 1:
      return w.menus.card_work(job::kLoad);
    case 2:
    case 3:
    case 4:
      return w.push(Page::delete_list(entry.cursor - 2));
    case 5:
      w.pop();
      // A deletion sets the flag; reading and clearing it in one go asks for this card save once,
      // on the way out.
      if (std::exchange(w.menus.game_data_stored, false)) w.menus.save_to_card();
      return;
    default:
      return;
  }
}

std::string baller_name(const kovo_sim::career::story::CreatedBaller& b) {
  // Joined with a space, then trimmed: an empty first name and the last name "Ace" give " Ace",
  // where first is 1 and the length 3 - 1 + 1 = 3 yields "Ace". Two empty names leave a lone
  // space, which becomes an empty string.
  std::string name = b.first_name + " " + b.last_name;
  const auto first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

void delete_list(Work& w, const Entry& entry) {
  const std::uint64_t kind = entry.page.first;
  const std::uint64_t row = entry.cursor;
  const story::Story& story = w.story();
  // Stays empty for a row past the end of its list, which then works as the way back.
  std::optional<game_data::Ask> ask;
  if (kind == kDeleteUser && row < story.records.users.size()) {
    ask = game_data::Ask{game_data::Ask::Confirmation{story.records.users[row].name, 0}};
  } else if (kind == kDeleteTeam && row < story.created_teams.size()) {
    ask = game_data::Ask{game_data::Ask::Confirmation{create_team::full_name(story.created_teams[row]), 1}};
  } else if (kind == kDeleteBaller && row < story.ballers.size()) {
    const auto& b = story.ballers[row];
    // Rosters name a created baller by player number, kFirstCreatedPlayer plus the slot, not by
    // the row in this list.
    std::vector<std::string> on = holders(story, static_cast<std::uint16_t>(kFirstCreatedPlayer + b.slot));
    if (on.empty()) {
      ask = game_data::Ask{game_data::Ask::Confirmation{baller_name(b), 2}};
    } else {
      ask = game_data::Ask{game_data::Ask::OnTeam{baller_name(b), std::move(on)}};
    }
  }
  if (!ask) return w.pop();
  const bool two = !std::holds_alternative<game_data::Ask::Refusal>(ask->question);
  w.menus.delete_ask = std::move(ask);
  w.push(Page(K::DeleteAsk), two ? kNo : 0);  // a question that can lose work opens on "No"
}

// DeleteAsk's keys: up and down over its rows, back, confirm.
void delete_ask(Work& w, const MenuInput& input) {
  Entry& top = w.menus.top();
  // Worked out up front because the confirm path below empties delete_ask before it needs the
  // answer.
  const bool two =
      w.menus.delete_ask && !std::holds_alternative<game_data::Ask::Refusal>(w.menus.delete_ask->question);
  if (input.up() != input.down()) {
    top.cursor = two && input.down() ? 1 : 0;
    return;
  }
  if (input.back()) {
    w.menus.delete_ask.reset();
    return w.pop();
  }
  if (!input.confirm()) return;
  w.message.text.clear();
  const std::optional<game_data::Ask> ask = std::exchange(w.menus.delete_ask, std::nullopt);
  const bool agreed = ask && two && top.cursor == kYes;
  // Read before the pop, like top.cursor above: afterwards the dialog's entry is gone and the list
  // itself is the top page.
  const std::optional<Entry> list = under_dialog(w.menus.stack);
  w.pop();
  if (!agreed || !list || !list->page.is(K::DeleteList)) return;
  const std::uint64_t kind = list->page.first;
  std::uint64_t index = list->cursor;
  if (kind == kDeleteTeam) {
    // A team is looked up by the name the question showed rather than by its row; if no team has
    // it, nothing is deleted. The other kinds go by the row.
    const auto* c = std::get_if<game_data::Ask::Confirmation>(&ask->question);
    const auto found = c != nullptr ? team_by_name(w.story(), c->name) : std::nullopt;
    if (!found) return;
    index = *found;
  }
  if (const auto player = delete_entry(kind, index, w.save, w.teams)) w.menus.restore_player = *player;
  w.menus.game_data_stored = true;
  w.save.store();
  w.pop();  // the list as it was is gone; back to the game data page
  w.menus.card_work(job::kSaveAfterDelete);
}

void pc_settings(Work& w, const Entry& entry, int direction, bool confirm) {
  const std::uint64_t row = entry.cursor;
  if (row <= 3) {
    // pc_step gets no direction, so left, right and confirm all do the same step.
    if (direction != 0 || confirm) options::pc_step(row, w.options, w.pads.vibration);
    return;
  }
  if (!confirm) return;
  switch (row) {
    case 4:
      return w.push(Page(K::OnlineMenu));
    case 5:
      w.menus.online_setup = false;
      // Seats and user names of an earlier setup are cleared before the team choice opens, so that
      // none of them carry over into a computer-only match.
      w.setup.seats.clear();
      w.setup.user_names.clear();
      w.setup.computer_only = true;
      push_choose_team(w.menus, w.disc, w.story(), w.setup.teams[0], 0);
      return;
    case 6:
      return w.push(Page(K::CreatedTeams));
    case 7:
      keep_options(w.save, w.options, w.volumes, w.pads, w.setup.rules.difficulty);
      return w.pop();
    default:
      return;
  }
}

void controller_layout(Work& w, const Entry& entry, int direction, bool confirm) {
  if (confirm && entry.cursor == 4) {
    w.pop();
    w.menus.save_to_card();
    return;
  }
  // Confirm counts as a step to the right; left or right wins when pressed with it.
  const int step = direction != 0 ? direction : (confirm ? 1 : 0);
  if (step == 0) return;
  switch (entry.cursor) {
    case 0:
      // Wraps within four players by masking: 3 + 1 = 4 gives 0, and 0 - 1 turns into all ones as
      // an unsigned number, whose low two bits are 3.
      w.menus.layout_player =
          static_cast<std::uint64_t>(static_cast<std::int64_t>(w.menus.layout_player) + step) & 3;
      return;
    case 1: {
      const std::size_t player = std::min<std::uint64_t>(w.menus.layout_player, 3);
      // The first four option bytes hold one layout per player, and the step wraps within 0 to 2:
      // layout 0 stepped left gives rem_euclid(-1, 3) = 2.
      auto& layout = w.options.bytes[player];
      layout = static_cast<std::uint8_t>(kovo_base::rem_euclid<int>(layout + step, 3));
      return;
    }
    case 2:
      w.menus.layout_focus =
          static_cast<std::uint8_t>(kovo_base::rem_euclid<int>(w.menus.layout_focus + step, 3));
      return;
    case 3:
      w.pads.vibration = !w.pads.vibration;
      return;
    default:
      return;
  }
}

}  // namespace

// The gate for my_team_pages: a kind added to its switch but not here is turned away before the
// switch is reached.
bool is_my_team_page(PageKind kind) {
  switch (kind) {
    case K::MyTeam:
    case K::CreateABaller:
    case K::BallerSlot:
    case K::CreatedTeams:
    case K::TeamEditor:
    case K::ChooseAPlayer:
    case K::DevelopmentAsk:
    case K::GameData:
    case K::DeleteList:
    case K::DeleteAsk:
    case K::Extras:
    case K::WhatsNew:
    case K::Spotlight:
    case K::PcSettings:
    case K::ControllerLayout:
      return true;
    default:
      return false;
  }
}

// An empty result lets delete_list ask a plain confirmation; otherwise the names go into the
// question. A team appears once even if its roster repeats the player.
std::vector<std::string> holders(const story::Story& story, std::uint16_t player) {
  std::vector<std::string> names;
  for (const auto& t : story.created_teams)
    if (std::find(t.roster.begin(), t.roster.end(), player) != t.roster.end())
      names.push_back(create_team::full_name(t));
  return names;
}

std::optional<std::size_t> team_by_name(const story::Story& story, const std::string& name) {
  const auto& created = story.created_teams;
  for (std::size_t i = 0; i < created.size(); ++i)
    if (create_team::full_name(created[i]) == name) return i;
  return std::nullopt;
}

bool my_team_pages(const MenuInput& input, Menus& menus, story::Save& save, const setup::Disc& disc,
                   setup::MatchSetup& setup, options::Options& options, pads::PadSettings& pads,
                   ballers::Editing& editing, teams::TeamEditing& team_editing, typing::Typing& typing,
                   Message& message, const audio::AudioSettings& volumes) {
  const Entry entry = menus.top();
  if (!is_my_team_page(entry.page.kind)) return false;
  Work w{menus, save, disc, setup, options, pads, editing, team_editing, typing, message, volumes};
  if (entry.page.is(K::DeleteAsk)) {
    delete_ask(w, input);
    return true;
  }
  const bool left = input.left(), right = input.right();
  const int direction = left == right ? 0 : (right ? 1 : -1);
  const bool confirm = input.confirm();
  if (entry.page.is(K::CreateABaller)) {
    Entry& top = menus.top();
    if (input.up() && top.cursor > 0) --top.cursor;
    if (input.down() && top.cursor + 1 < kBallerRows) ++top.cursor;
  }
  if (entry.page.is(K::TeamEditor) && direction != 0)
    teams::adjust(team_editing, entry.cursor, direction, disc.players, save.story);
  if (entry.page.is(K::PcSettings) || entry.page.is(K::ControllerLayout)) {
    if (confirm) message.text.clear();
    if (entry.page.is(K::PcSettings)) {
      pc_settings(w, entry, direction, confirm);
    } else {
      controller_layout(w, entry, direction, confirm);
    }
    return true;
  }
  if (!confirm) return true;
  message.text.clear();
  // Read again because CreateABaller may have moved its cursor above; entry still holds the old
  // row.
  const Entry now = menus.top();
  switch (now.page.kind) {
    case K::MyTeam:
      if (now.cursor == 0) w.push(Page(K::CreateABaller));
      if (now.cursor == 1) new_team(w);
      break;
    case K::CreateABaller:
      if (now.cursor < kBallerSlots) w.push(Page::baller_slot(now.cursor));
      break;
    case K::BallerSlot:
      baller_slot(w, now);
      break;
    case K::CreatedTeams:
      created_teams(w, now);
      break;
    case K::TeamEditor:
      team_editor(w, now);
      break;
    case K::ChooseAPlayer: {
      const std::vector<std::uint16_t> pool = teams::everyone(disc.players, save.story);
      if (now.cursor < pool.size() && team_editing.team)
        teams::pick(team_editing.team->roster, team_editing.pick_slot, pool[now.cursor]);
      w.pop();
      break;
    }
    case K::DevelopmentAsk:
      development_ask(w, now);
      break;
    case K::GameData:
      game_data_page(w, now);
      break;
    case K::DeleteList:
      delete_list(w, now);
      break;
    case K::Extras:
      switch (now.cursor) {
        case 0:
        case 2:
          break;  // What's New and the Spotlight open through the page table's row
        case 1:
          menus.moves_state = MovesState{};
          w.push(Page::move_gallery(0));
          break;
        case 3:
        case 4:
          w.queue(now.cursor - 3, 1);  // "xmt0018.nfx", "xmt0023.nfx"
          break;
        default:
          w.pop();
      }
      break;
    case K::WhatsNew:
      if (now.cursor == 0) {
        w.queue(2, 4);  // "Play All": "xmt0024.nfx" to "xmt0027.nfx"
      } else if (now.cursor <= 4) {
        // Rows 1 to 4 queue movies 2 to 5, one each.
        w.queue(now.cursor + 1, 1);
      } else {
        w.pop();
      }
      break;
    case K::Spotlight:
      if (now.cursor <= 1) {
        w.queue(6 + now.cursor, 1);  // "xmt0022.nfx", "xmt0021.nfx"
      } else {
        w.pop();
      }
      break;
    default:
      break;
  }
  return true;
}

}  // namespace kovo_game::menu

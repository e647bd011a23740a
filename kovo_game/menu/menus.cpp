/*
 * Works on the page stack and the menu state kept beside it. Readers reach the current page
 * through top(), which throws on an empty stack rather than read past its end. Card jobs record a
 * stack along with their kind, and the online pick and the reset to the title replace the whole
 * stack instead of popping their way back.
 */
#include "kovo_game/menu/menus.hpp"

#include <algorithm>

#include "base/panic.hpp"
#include "engine/log.hpp"

namespace kovo_game::menu {

namespace {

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

// Gives a copy of the entry beneath a dialog, or nothing when the top is no dialog or has nothing
// under it.
std::optional<Entry> under_dialog(const Stack& stack) {
  if (!top(stack).page.is_dialog() || stack.size() < 2) return std::nullopt;
  return stack[stack.size() - 2];
}

cheats::EntryState& CheatEntries::of(const controls::Device& device) {
  for (auto& [d, state] : entries)
    if (d == device) return state;
  // A device's first use adds a blank state; later calls find that same one.
  return entries.emplace_back(device, cheats::EntryState{}).second;
}

// Records the stack from the frame's start, so callers may pop before or after this call.
void Menus::save_to_card() { card_job = CardJob{job::kSaveChanges, frame_start_stack}; }

// Records the stack as it is now, so here a push or pop beforehand does count.
void Menus::card_work(std::uint8_t kind) { card_job = CardJob{kind, stack}; }

void Menus::offer_update(std::uint64_t event, std::vector<std::uint16_t> players) {
  update = UpdateTeam{std::move(players), event, 0, std::nullopt, 0};
  return_page = Page::update_team(0);
}

void Menus::begin_online_pick(OnlineSides sides, const setup::MatchSetup& setup, const setup::Disc& disc,
                              const story::Save& save) {
  (void)disc;
  (void)save;
  stack = {Entry{Page(PageKind::Title), 0}, Entry{Page(PageKind::MainMenu), 0},
           Entry{Page(PageKind::OnlineMenu), 0}};
  // Read before sides is moved into online_sides below.
  const std::optional<std::uint64_t> first =
      sides.sides.empty() ? std::nullopt : std::optional<std::uint64_t>(sides.sides.front());
  stored_picks = {};
  online_sides = std::move(sides);
  if (first) {
    if (*first > 1) throw kovo_base::Panic("online pick side out of range: " + std::to_string(*first));
    // The team grid's cell of the side's team is the grid's own business; until it exists the
    // pick opens on the first cell.
    (void)setup;
    stack.push_back(Entry{Page::choose_team(*first), 0});
  } else {
    // Without a side to pick for, the flow goes straight to the court.
    random_court.reset();
    stack.push_back(Entry{Page(PageKind::ChooseCourt), 6});
  }
}

void Menus::mirror_side(const RemoteChoice& choice, setup::MatchSetup& setup, const setup::Disc& disc,
                        const story::Story& story) {
  // The console stopped on a side it could not place; a peer's datagram must not stop us.
  if (choice.side > 1) {
    engine::log::warn("menu", "the other player's team choice names side {}; ignored", choice.side);
    return;
  }
  (void)disc;
  (void)story;
  setup.teams[choice.side] = choice.team;
  auto& three = setup.players[choice.side];
  // A short list changes only the first places: one pick replaces player 0 and leaves 1 and 2.
  for (std::size_t i = 0; i < three.size(); ++i)
    three[i] = i < choice.picks.size() ? choice.picks[i] : three[i];
}

// Other state, such as a pending card job or update offer, is kept.
void Menus::reset_to_title() {
  stack = {Entry{Page(PageKind::Title), 0}};
  ask_dialog.reset();
  help_held = false;
  moves_state.answer = MovesState::kNoAnswer;
  random_court_counter = 0;
}

bool mirror_locked(const story::Story& story, std::uint64_t player) {
  // Only players 158..183 can be locked here. The binary search needs unlocked_players in
  // ascending order.
  if (player < 158 || player > 183) return false;
  return !std::binary_search(story.unlocked_players.begin(), story.unlocked_players.end(),
                             static_cast<std::uint16_t>(player));
}

}  // namespace kovo_game::menu

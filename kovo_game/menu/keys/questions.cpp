#include "kovo_game/menu/keys/questions.hpp"

#include <algorithm>
#include <array>

namespace kovo_game::menu {

namespace {

using engine::GamepadButton;
using engine::KeyCode;

constexpr std::uint64_t kJoinColumns = 4;
constexpr std::uint64_t kJoinWindow = 2;  // rows shown at a time

// The credits pages' keys: the pad's right face button is their second action, Start nothing.
constexpr std::array<KeyCode, 3> kCreditsConfirm{KeyCode::Enter, KeyCode::Space, KeyCode::KeyJ};
constexpr std::array<GamepadButton, 1> kCreditsConfirmPad{GamepadButton::South};
constexpr std::array<GamepadButton, 1> kCreditsBackPad{GamepadButton::North};

// The cell one step from `cursor`, stepping over the empty cells in the same direction; none when
// the step leaves the grid first.
std::optional<std::uint64_t> join_step(std::uint64_t cursor, int h, int v) {
  std::int64_t column = static_cast<std::int64_t>(cursor % kJoinColumns);
  std::int64_t row = static_cast<std::int64_t>(cursor / kJoinColumns);
  for (std::uint64_t tries = 0; tries < kJoinCells; ++tries) {
    column += h;
    row += v;
    if (column < 0 || column >= static_cast<std::int64_t>(kJoinColumns) || row < 0) return std::nullopt;
    const std::uint64_t cell =
        static_cast<std::uint64_t>(row) * kJoinColumns + static_cast<std::uint64_t>(column);
    if (cell >= kJoinCells) return std::nullopt;
    if (cell < kJoinFilled) return cell;
  }
  return std::nullopt;
}

// Pops the credits pages on top, keeping one entry.
void leave_credits(Menus& menus) {
  while (menus.stack.size() > 1 &&
         (menus.top().page.is(PageKind::Credits) || menus.top().page.is(PageKind::CreditsRoll)))
    menus.stack.pop_back();
}

}  // namespace

std::optional<std::uint64_t> question_keys(const MenuInput& input, std::uint64_t& row) {
  const bool up = input.up();
  const bool down = input.down();
  if (up != down) {
    // row + down - up, held within the two rows.
    row = (row + (down ? 1 : 0) > (up ? 1u : 0u)) ? kNo : kYes;
    return std::nullopt;
  }
  if (input.confirm()) return row;
  if (input.back()) return kNo;
  return std::nullopt;
}

void join_keys(const MenuInput& input, Menus& menus, story::Save& save) {
  JoinState& join = menus.join;
  if (join.notice) {
    if (input.confirm()) join.notice = false;
    return;
  }
  if (join.question) {
    const std::optional<std::uint64_t> answer = question_keys(input, *join.question);
    if (!answer) return;
    join.question.reset();
    if (*answer == kNo) return;  // the same player is still waiting
    if (join.cursor < kJoinFilled && join.position < join.players.size()) {
      const std::uint32_t player = join.players[join.position];
      // A player number that no roster could hold joins nobody.
      if (player <= 0xFFFF) {
        save.story.join_team(static_cast<std::uint16_t>(join.cursor), static_cast<std::uint16_t>(player));
        save.store();
        join.joined = true;
      }
    }
    ++join.position;
    if (join.position >= join.players.size()) {
      if (menus.stack.size() > 2) menus.stack.resize(2);
      menus.save_to_card();
    }
    return;
  }
  const int h = (input.right() ? 1 : 0) - (input.left() ? 1 : 0);
  const int v = (input.down() ? 1 : 0) - (input.up() ? 1 : 0);
  if (h != 0 || v != 0) {
    if (const auto cell = join_step(join.cursor, h, v)) join.cursor = *cell;
    const std::uint64_t row = join.cursor / kJoinColumns;
    if (row < join.first_row) join.first_row = row;
    if (row >= join.first_row + kJoinWindow) join.first_row = row - (kJoinWindow - 1);
    return;
  }
  if (input.confirm() && join.cursor < kJoinFilled) join.question = kNo;
}

void credits_keys(const MenuInput& input, Menus& menus) {
  const Page page = menus.top().page;
  const bool confirm = input.any(kCreditsConfirm, kCreditsConfirmPad);
  const bool back = input.any(keys::kBack, kCreditsBackPad);
  if (page.is(PageKind::Credits)) {
    if (confirm) {
      menus.credits.reset();
      menus.stack.push_back(Entry{Page::credits_roll(0), 0});
    } else if (input.any(keys::kSecond, keys::kSecondPad)) {
      menus.credits.reset();
      menus.stack.push_back(Entry{Page::credits_roll(1), 0});
    } else if (back && menus.stack.size() > 1) {
      menus.stack.pop_back();
    }
    return;
  }
  if (page.is(PageKind::CreditsRoll)) {
    // The first steps of the roll cannot be skipped.
    if (!menus.credits || menus.credits->ticks <= 18) return;
    if (confirm || back) {
      leave_credits(menus);
      menus.credits.reset();
    }
  }
}

std::optional<std::uint64_t> delete_entry(std::uint64_t kind, std::uint64_t index, story::Save& save,
                                          teams::TeamEditing& editing) {
  story::Story& story = save.story;
  if (kind == kDeleteUser) {
    auto& users = story.records.users;
    if (index >= users.size()) return std::nullopt;
    const std::string name = users[index].name;
    const bool league = story.league_user == name;
    const bool school = story.school_user == name;
    story.records.delete_user(index);
    // The console made user 0 the mode's user even when the last user was gone; with nobody left
    // the mode goes back to no user at all.
    const std::optional<std::size_t> next = users.empty() ? std::nullopt : std::optional<std::size_t>(0);
    if (league) (void)story.select_league_user(next);
    if (school) (void)story.select_school_user(next);
    return std::nullopt;
  }
  if (kind == kDeleteTeam) {
    auto& created = story.created_teams;
    if (index >= created.size()) return std::nullopt;
    created.erase(created.begin() + static_cast<std::ptrdiff_t>(index));
    editing.apply_pending = true;
    return std::nullopt;
  }
  if (kind == kDeleteBaller) {
    auto& ballers = story.ballers;
    if (index >= ballers.size()) return std::nullopt;
    const std::uint16_t player =
        static_cast<std::uint16_t>(kovo_sim::career::story::kFirstCreatedPlayer + ballers[index].slot);
    const bool on_team = std::any_of(
        story.created_teams.begin(), story.created_teams.end(),
        [&](const auto& t) { return std::find(t.roster.begin(), t.roster.end(), player) != t.roster.end(); });
    if (on_team) return std::nullopt;
    ballers.erase(ballers.begin() + static_cast<std::ptrdiff_t>(index));
    story.leave_team(player);
    return player;
  }
  return std::nullopt;
}

}  // namespace kovo_game::menu

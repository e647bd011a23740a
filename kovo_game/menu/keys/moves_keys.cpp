// The move editor's pages: the slots of a group (EditMoves), the moves that may replace a slot
// (MoveList), the buy question (MoveAsk) and the catalogue of all moves (MoveGallery).
#include <array>
#include <vector>

#include "base/num.hpp"
#include "kovo_game/data/clip.hpp"
#include "kovo_game/menu/keys/page_keys.hpp"
#include "kovo_game/pages/baller/edit_moves.hpp"
#include "kovo_game/pages/baller/prices.hpp"

namespace kovo_game::menu {

namespace {

// Signed because stepped_group adds a possibly negative step before it wraps.
constexpr std::int64_t kGroups = 7;
constexpr std::uint64_t kSlotWindow = 3;
constexpr std::uint64_t kListWindow = 7;

// Confirm without the pad's Start button, which leaves the slots and never selects a move.
constexpr std::array kConfirmNoStartPad{engine::GamepadButton::South};
// Leaving the slots: Escape or Start (Backspace and the top face button do nothing there).
constexpr std::array kLeaveSlotsKey{engine::KeyCode::Escape};
constexpr std::array kLeaveSlotsPad{engine::GamepadButton::Start};

// What one frame of the move pages works on, built anew by moves_keys. The members are references,
// so edits reach the caller's objects. The pages other than the gallery dereference
// editing.baller, which moves_keys has checked before it calls them.
struct Moves {
  Menus& menus;
  ballers::Editing& editing;
  story::Save& save;
  const setup::Disc& disc;
  Message& message;
};

// An out-of-range group is pulled to 6 first, then the step wraps both ways: 6 + 1 = 7 becomes 0,
// and 0 - 1 = -1 becomes 6, where a plain % would give -1.
std::uint64_t stepped_group(std::uint64_t group, int by) {
  const auto from = static_cast<std::int64_t>(std::min<std::uint64_t>(group, kGroups - 1));
  return static_cast<std::uint64_t>(kovo_base::rem_euclid<std::int64_t>(from + by, kGroups));
}

void preview_off(Menus& menus) { menus.moves_state.preview = false; }
void preview(Menus& menus, std::uint8_t move) {
  menus.moves_state.preview = true;
  menus.moves_state.preview_move = move;
}

// Up or down over a list of `count` rows with a scroll window; true when either was pressed.
bool move_in_list(const MenuInput& input, Entry& top, std::uint64_t count, std::uint64_t& scroll,
                  std::uint64_t window, Menus& menus) {
  const int d = detail::only_one(input.up(), input.down());
  if (d == 0) return false;
  const std::uint64_t last = count == 0 ? 0 : count - 1;
  // The stored cursor may lie past the end of a list that has become shorter, so it is clamped
  // before it moves: with 5 rows and a cursor of 9, down gives 4.
  std::uint64_t cursor = std::min(top.cursor, last);
  if (d < 0 && cursor > 0) --cursor;
  if (d > 0 && cursor < last) ++cursor;
  // Compared with the stored cursor, not the clamped one, so a correction by the clamp also moves
  // the window and ends the preview. When neither changes the row, the preview stays.
  if (cursor != top.cursor) {
    top.cursor = cursor;
    scroll = detail::window_scroll(scroll, cursor, count, window);
    preview_off(menus);
  }
  // True even when the cursor stayed at an end: the callers then skip their other keys for this
  // frame.
  return true;
}

// Leaving the slots: with commit-on-leave and the baller editor beneath, the baller is committed
// and the editor closed as well.
void leave_slots(const Moves& m) {
  preview_off(m.menus);
  detail::pop(m.menus.stack);
  if (!m.menus.moves_state.commit_on_leave || !m.menus.top().page.is(PageKind::BallerEditor)) return;
  // Copied before commit may change the list; comparing with it below keeps an unchanged baller
  // from starting a card save.
  const std::vector<ballers::CreatedBaller> before = m.save.story.ballers;
  if (auto done = ballers::commit(m.editing, m.save.story); !done) {
    m.message.text = done.error();
    return;
  }
  m.save.store();
  detail::pop(m.menus.stack);
  if (m.save.story.ballers != before) m.menus.save_to_card();
}

void slots_page(const MenuInput& input, const Moves& m) {
  Entry& top = m.menus.top();
  const edit_moves::Group& group = edit_moves::group(top.page.first);
  if (const int s = input.shoulder(); s != 0) {
    // The group changes in place, without a push, so leaving still takes one pop. The cursor and
    // scroll belonged to the old group's slots.
    top.page = Page::edit_moves(stepped_group(top.page.first, s));
    top.cursor = 0;
    m.menus.moves_state.slot_scroll = 0;
    preview_off(m.menus);
    return;
  }
  if (move_in_list(input, top, group.slots(), m.menus.moves_state.slot_scroll, kSlotWindow, m.menus)) return;
  if (input.any(keys::kSecond, keys::kSecondPad)) {
    const std::vector<std::uint8_t> slots = edit_moves::slot_moves(m.disc, *m.editing.baller, group);
    if (top.cursor < slots.size() && slots[top.cursor] != clip::kEmptySlot) {
      preview(m.menus, slots[top.cursor]);
    } else {
      preview_off(m.menus);
    }
    return;
  }
  // Tested before confirm, since Start also counts as a confirm and would otherwise open the move
  // list.
  if (input.any(kLeaveSlotsKey, kLeaveSlotsPad)) {
    leave_slots(m);
    return;
  }
  if (input.confirm()) {
    m.menus.moves_state.list_scroll = 0;
    preview_off(m.menus);
    // The new page carries the clamped group in first and the slot to fill in second; pick_page
    // and ask_page read both from there.
    detail::push(m.menus.stack,
                 Page::move_list(std::min<std::uint64_t>(top.page.first, kGroups - 1), top.cursor));
  }
}

void pick_page(const MenuInput& input, const Moves& m) {
  Entry& top = m.menus.top();
  const edit_moves::Group& group = edit_moves::group(top.page.first);
  const std::vector<std::uint8_t> list =
      edit_moves::pick_list(m.disc, m.save.story, *m.editing.baller, group);
  if (move_in_list(input, top, list.size(), m.menus.moves_state.list_scroll, kListWindow, m.menus)) return;
  const bool on_move = top.cursor < list.size();
  if (input.any(keys::kSecond, keys::kSecondPad)) {
    if (on_move && edit_moves::standing(m.disc, m.save.story, *m.editing.baller, list[top.cursor]).kind !=
                       edit_moves::Standing::Kind::Unavailable) {
      preview(m.menus, list[top.cursor]);
    } else {
      preview_off(m.menus);
    }
    return;
  }
  if (input.back()) {
    preview_off(m.menus);
    detail::pop(m.menus.stack);
    return;
  }
  if (!on_move || !input.any(keys::kConfirm, kConfirmNoStartPad)) return;
  const std::optional<edit_moves::Ask> question =
      edit_moves::select(m.disc, m.save.story, m.editing, group, top.page.second, list[top.cursor]);
  if (!question) {
    preview_off(m.menus);
    detail::pop(m.menus.stack);
    return;
  }
  MovesState& state = m.menus.moves_state;
  // The question travels in moves_state, not in the page, because ask_page needs its kind and move
  // on a later frame.
  state.answer = static_cast<std::uint8_t>(question->kind);
  state.answer_move = question->move;
  state.answer_price = question->price;
  const bool may_buy = question->kind == edit_moves::Ask::Kind::Unlock;
  // A question that can buy opens on row 1, which declines, so a repeated confirm buys nothing.
  // Other kinds have row 0 alone.
  detail::push(m.menus.stack, Page::move_ask(top.page.first, top.page.second), may_buy ? 1 : 0);
}

void ask_page(const MenuInput& input, const Moves& m) {
  MovesState& state = m.menus.moves_state;
  if (state.answer == MovesState::kNoAnswer) {
    detail::pop(m.menus.stack);
    return;
  }
  Entry& top = m.menus.top();
  const bool may_buy = state.answer == static_cast<std::uint8_t>(edit_moves::Ask::Kind::Unlock);
  if (const int d = detail::only_one(input.up(), input.down()); d != 0) {
    top.cursor = may_buy ? (d < 0 ? 0 : 1) : 0;
    return;
  }
  const bool back = input.back();
  if (!back && !input.confirm()) return;
  // Back wins when it is pressed together with confirm, so buying takes a confirm on row 0 without
  // it.
  const bool yes = may_buy && top.cursor == 0 && !back;
  // Copied because top refers to the entry that the pop below removes.
  const Page page = top.page;
  const auto move = static_cast<std::uint8_t>(state.answer_move);
  detail::pop(m.menus.stack);
  state.answer = MovesState::kNoAnswer;
  if (!yes) return;
  // A purchase closes the move list too, after the question popped above. A refused one leaves the
  // list open.
  if (edit_moves::buy(m.disc, m.save.story, m.editing, edit_moves::group(page.first), page.second, move)) {
    preview_off(m.menus);
    detail::pop(m.menus.stack);  // back to the slots
  }
}

void gallery_page(const MenuInput& input, const Moves& m) {
  Entry& top = m.menus.top();
  if (const int s = input.shoulder(); s != 0) {
    top.page = Page::move_gallery(stepped_group(top.page.first, s));
    top.cursor = 0;
    m.menus.moves_state.list_scroll = 0;
    preview_off(m.menus);
    return;
  }
  const std::vector<std::uint8_t> list = edit_moves::browse_list(edit_moves::group(top.page.first));
  if (move_in_list(input, top, list.size(), m.menus.moves_state.list_scroll, kListWindow, m.menus)) return;
  if (input.back()) {
    m.menus.moves_state = MovesState{};
    detail::pop(m.menus.stack);
    return;
  }
  if (!input.confirm()) return;
  if (top.cursor < list.size() && !edit_moves::browse_locked(m.disc, m.save.story, list[top.cursor])) {
    preview(m.menus, list[top.cursor]);
  } else {
    preview_off(m.menus);
  }
}

}  // namespace

// Clears the state left by an earlier visit before setting the flag; in the other order the reset
// would wipe commit_on_leave, which leave_slots reads.
void open_moves(Menus& menus, bool commit_on_leave) {
  menus.moves_state = MovesState{};
  menus.moves_state.commit_on_leave = commit_on_leave;
  detail::push(menus.stack, Page::edit_moves(0));
}

void moves_keys(const MenuInput& input, Menus& menus, ballers::Editing& editing, story::Save& save,
                const setup::Disc& disc, Message& message) {
  const Moves m{menus, editing, save, disc, message};
  const PageKind kind = menus.top().page.kind;
  // Handled before the baller check because the gallery browses without an edited baller.
  if (kind == PageKind::MoveGallery) {
    gallery_page(input, m);
    return;
  }
  if (kind != PageKind::EditMoves && kind != PageKind::MoveList && kind != PageKind::MoveAsk) return;
  // The three pages below dereference the baller. Without one, a single page closes per frame, so
  // a MoveAsk above a MoveList above the slots takes three frames to unwind.
  if (!editing.baller) {
    detail::pop(menus.stack);
    return;
  }
  if (kind == PageKind::EditMoves) {
    slots_page(input, m);
  } else if (kind == PageKind::MoveList) {
    pick_page(input, m);
  } else {
    ask_page(input, m);
  }
}

}  // namespace kovo_game::menu

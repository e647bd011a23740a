// The reward cards page (six tabs, a two-row grid, a full-size view) and its buy question.
#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "base/num.hpp"
#include "kovo_game/data/rewards.hpp"
#include "kovo_game/menu/keys/page_keys.hpp"
#include "kovo_game/pages/career/rows.hpp"
#include "kovo_game/pages/rewards/rewards_view.hpp"

namespace kovo_game::menu {

namespace {

using kovo_assets::db::Card;

// Shoulder presses wrap the tab number modulo this, so tabs run 0..5.
constexpr std::int64_t kTabs = 6;
// The trophy tab's info position runs 0..3 and stops at both ends instead of wrapping.
constexpr std::uint64_t kLastInfo = 3;
constexpr std::string_view kNoRecipient = "Create a baller or start a career first.";

// The grid's keys: confirm without Start, leave with Start but without the pad's face buttons.
constexpr std::array kGridConfirmPad{engine::GamepadButton::South};
constexpr std::array kGridLeavePad{engine::GamepadButton::Start};

bool development(const Card& card) {
  return rewards::kind(card) == static_cast<std::int16_t>(rewards::CardKind::DevelopmentPoints);
}

// A development-points card goes to a baller chosen on DevelopmentAsk; without one nobody could
// receive it.
void ask_recipient(Menus& menus, const story::Story& story, const Card& card, Message& message) {
  if (rewards::development_recipients(story).empty()) {
    // The stack stays as it is, so the player remains on the page that asked and only the message
    // line changes.
    message.text = kNoRecipient;
    return;
  }
  detail::push(menus.stack, Page::development_ask(static_cast<std::uint16_t>(card.id)));
}

// Ids are compared cut to 16 bits, the width used for the story's owned cards too. The result
// points into disc.cards, so it must not outlive that list; an unknown id gives null.
const Card* card_by_id(const setup::Disc& disc, std::uint16_t id) {
  for (const Card& c : disc.cards)
    if (static_cast<std::uint16_t>(c.id) == id) return &c;
  return nullptr;
}

// Answers the question on top of the stack. Back and confirm both clear menus.reward_ask and pop
// the page, so no answered question stays behind. A movement press uses up the frame, so a confirm
// in the same frame is ignored.
void reward_ask(const MenuInput& input, Menus& menus, story::Save& save, const setup::Disc& disc,
                Message& message) {
  Entry& top = menus.top();
  const bool buying = menus.reward_ask && menus.reward_ask->kind == rewards_view::Ask::Kind::Buy;
  if (const int d = detail::only_one(input.up(), input.down()); d != 0) {
    // Row 0 is yes and row 1 is no, without wrapping. A question of another kind than Buy has one
    // answer, so its cursor stays on 0.
    top.cursor = buying ? (d < 0 ? 0 : 1) : 0;
    return;
  }
  if (input.back()) {
    menus.reward_ask.reset();
    detail::pop(menus.stack);
    return;
  }
  if (!input.confirm()) return;
  // Moving out of an optional leaves it holding a moved-from value, so the reset below is what
  // really clears the pending question.
  const std::optional<rewards_view::Ask> question = std::move(menus.reward_ask);
  menus.reward_ask.reset();
  // Read before the pop, because top refers to the very entry that the pop takes off the stack.
  const bool yes = top.cursor == 0;
  detail::pop(menus.stack);
  if (!question || question->kind != rewards_view::Ask::Kind::Buy || !yes) return;
  const Card* card = card_by_id(disc, question->card);
  if (card == nullptr) return;
  // A development card is not bought here. The question is already popped, so the recipient page
  // lands directly on the rewards page.
  if (development(*card)) {
    ask_recipient(menus, save.story, *card, message);
    return;
  }
  const std::size_t tab = static_cast<std::size_t>(std::min<std::uint64_t>(menus.rewards.tab, 255));
  // The purchase names its card by tab and by a position counted from 1: cursor index 4 is sent as
  // 5. This matches the card that was asked about because grid() does not run, and so cannot move
  // the cursor, while the question is on top.
  const story::RewardBuy bought = story::reward_buy(save.story, disc, static_cast<rewards::CardKind>(tab),
                                                    rewards_view::cursor_index(menus.rewards) + 1);
  if (!bought.bought) {
    message.text = bought.text;
    return;
  }
  save.store();
  // Tells grid() to start a card save when the player leaves the page; the store above has already
  // run by then.
  menus.rewards_bought = true;
}

// Handles the full-size view. view.card is an index into the viewable list, not into a tab's
// cards, and the list is built afresh on each call. An index past its end gives a null card, which
// can still be left with back or confirm.
void viewing(const MenuInput& input, Menus& menus, const story::Story& story, const setup::Disc& disc,
             Message& message) {
  RewardsView& view = menus.rewards;
  const std::vector<Card> shown = rewards_view::viewable(disc.cards, story);
  const Card* card = view.card < shown.size() ? &shown[view.card] : nullptr;
  if (const int d = detail::only_one(input.left(), input.right()); d != 0) {
    // A single card has nowhere to turn to, and an empty list must not reach the remainder below
    // with n = 0.
    if (shown.size() >= 2) {
      const auto n = static_cast<std::int64_t>(shown.size());
      const std::int64_t at = static_cast<std::int64_t>(std::min<std::uint64_t>(view.card, shown.size()));
      // Wraps at both ends: with 5 cards, right from 4 gives 5, which becomes 0, and left from 0
      // gives -1, which becomes 4.
      view.card = static_cast<std::uint64_t>(kovo_base::rem_euclid<std::int64_t>(at + d, n));
      // The next card starts on its front even if the last one was turned over.
      view.back = false;
    }
    return;
  }
  if (input.any(keys::kSecond, keys::kSecondPad)) {
    if (card != nullptr && rewards_view::has_back(*card)) view.back = true;
    return;
  }
  if (input.back()) {
    view.viewing = false;
    return;
  }
  if (!input.confirm()) return;
  // For a development card, confirm asks who receives it and leaves the view open; for others it
  // closes the view just as back does.
  if (card != nullptr && development(*card)) {
    ask_recipient(menus, story, *card, message);
  } else {
    view.viewing = false;
  }
}

// Moves the grid cursor to card `to` of a tab of `columns` columns, keeping it in the two-row
// window.
void move_to(RewardsView& view, std::uint64_t to, std::uint64_t columns) {
  // Example with 5 columns and first_row 0: card 12 is in row 2, below the window's rows 0 and 1,
  // so first_row becomes 1, the row inside the window 1 and the column 2. columns must not be 0.
  const std::uint64_t row = to / columns;
  if (row > view.first_row + 1) view.first_row = row - 1;
  if (row < view.first_row) view.first_row = row;
  view.row = row - view.first_row;
  view.column = to % columns;
}

void grid(const MenuInput& input, Menus& menus, const story::Story& story, const setup::Disc& disc,
          const look::Look* look) {
  RewardsView& view = menus.rewards;
  if (const int s = input.shoulder(); s != 0) {
    // Wraps over the tabs: right from 5 gives 0 and left from 0 gives 5. The view is then replaced
    // whole, so the new tab starts without the old cursor, scroll or info position; the tab is
    // worked out first because it reads the old view.
    const std::uint64_t tab = static_cast<std::uint64_t>(kovo_base::rem_euclid<std::int64_t>(
        static_cast<std::int64_t>(std::min<std::uint64_t>(view.tab, 5)) + s, kTabs));
    view = RewardsView{};
    view.tab = tab;
    return;
  }
  const int v = detail::only_one(input.up(), input.down());
  const int h = detail::only_one(input.left(), input.right());
  if (view.tab == rewards_view::kTrophyTab) {
    if (v != 0) {
      if (v < 0 && view.info > 0) --view.info;
      if (v > 0 && view.info < kLastInfo) ++view.info;
      return;
    }
  } else if (view.tab < rewards_view::kTrophyTab && (v != 0 || h != 0)) {
    const std::vector<Card> cards = rewards_view::cards(disc.cards, view.tab);
    const auto columns = static_cast<std::int64_t>(rewards_view::per_row(view.tab));
    const auto count = static_cast<std::int64_t>(cards.size());
    // The cap keeps the signed sum below far from overflow.
    const auto at =
        static_cast<std::int64_t>(std::min<std::size_t>(rewards_view::cursor_index(view), 1u << 30));
    // The cards count as one flat run, so with 5 columns, left from card 5 goes to card 4, the end
    // of the row above.
    std::int64_t to = at + v * columns + h;
    if (to < 0) return;
    // With 5 columns and 12 cards, down from 8 gives 13, in the same row as the last card 11, so
    // the cursor takes 11. Down from 10 gives 15, a row that does not exist, and right from 11 has
    // no downward part; both are ignored.
    if (to >= count) {
      // Down into the last, partly filled row takes its last card.
      if (v <= 0 || count == 0 || to / columns != (count - 1) / columns) return;
      to = count - 1;
    }
    if (to != at) move_to(view, static_cast<std::uint64_t>(to), static_cast<std::uint64_t>(columns));
    return;
  }
  if (input.any(keys::kConfirm, kGridConfirmPad)) {
    const std::vector<Card> cards = rewards_view::cards(disc.cards, view.tab);
    const std::size_t at = rewards_view::cursor_index(view);
    // The cursor may stand where the tab has no card, for instance in an empty tab.
    if (at >= cards.size()) return;
    const Card& card = cards[at];
    const bool owned = std::find(story.owned_cards.begin(), story.owned_cards.end(),
                                 static_cast<std::uint16_t>(card.id)) != story.owned_cards.end();
    // Free and owned cards open at full size; any other card leads to a question.
    if (rewards::price(card) == 0 || owned) {
      const std::vector<Card> shown = rewards_view::viewable(disc.cards, story);
      // The view counts in the viewable list, so the card's place there must be looked up. A card
      // missing from that list leaves the grid as it is.
      const auto found = std::find(shown.begin(), shown.end(), card);
      if (found != shown.end()) {
        view.viewing = true;
        view.card = static_cast<std::uint64_t>(found - shown.begin());
      }
      return;
    }
    if (look == nullptr) return;
    if (std::optional<rewards_view::Ask> question = rewards_view::ask(*look, story, disc, view)) {
      // The question is stored along with its page, since reward_ask() drops a confirm that finds
      // no stored question. The page opens on cursor 0, which is yes.
      menus.reward_ask = std::move(*question);
      detail::push(menus.stack, Page(PageKind::RewardAsk), 0);
    }
    return;
  }
  if (input.any(keys::kBack, kGridLeavePad)) {
    detail::pop(menus.stack);
    // The exchange clears the flag as it reads it, so several purchases lead to one save on
    // leaving, and a later visit without a purchase to none.
    if (std::exchange(menus.rewards_bought, false)) menus.save_to_card();
  }
}

}  // namespace

void rewards_keys(const MenuInput& input, Menus& menus, story::Save& save, const setup::Disc& disc,
                  const look::Look* look, Message& message) {
  const PageKind kind = menus.top().page.kind;
  if (kind == PageKind::RewardAsk) {
    reward_ask(input, menus, save, disc, message);
  } else if (kind == PageKind::Rewards) {
    if (menus.rewards.viewing) {
      viewing(input, menus, save.story, disc, message);
    } else {
      grid(input, menus, save.story, disc, look);
    }
  }
}

}  // namespace kovo_game::menu

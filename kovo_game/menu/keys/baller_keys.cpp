// The created-baller pages: the editor's five tabs, the creation wizard's nine steps, the question
// page over them, and opening a baller for editing.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/num.hpp"
#include "kovo_game/menu/keys/page_keys.hpp"
#include "kovo_game/pages/baller/lists.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "kovo_game/pages/baller/rows.hpp"
#include "kovo_sim/career/cab.hpp"

namespace kovo_game::menu {

namespace {

using ballers::CreatedBaller;

// The tabs wrap round, so this is also the modulus of the shoulder-button step in editor_keys.
constexpr std::int64_t kTabs = 5;
constexpr std::uint64_t kClothes = 0, kShoes = 1, kFacialHair = 3;
// The row kind each editor tab steps (ballers::wizard_move); the shoes have their own table.
constexpr std::array<std::uint8_t, 5> kTabKinds{4, 0, 2, 3, 5};
// Rows and choices of the shoe table share this count: both run from 0 to 19, in different orders
// that cab::shoe_row links.
constexpr std::uint32_t kShoeRows = 20;
// The console screen whose layout sizes each wizard step's list, and the editor's first.
constexpr std::array<std::uint32_t, 9> kStepScreens{65, 67, 68, 69, 70, 71, 72, 72, 72};
// The tab's index is added to this, so the clothes are sized by screen 80, the shoes by 81 and the
// last tab by 84.
constexpr std::uint32_t kEditorScreen = 80;
// Used only when the look has no layout for the screen.
constexpr std::uint64_t kDefaultWindow = 5;
constexpr std::uint64_t kIcons = 7, kIconWindow = 3;
constexpr std::uint8_t kLastStep = 8;
constexpr std::uint64_t kCancelRow = 2;  // "CANCEL" of the wizard's final question
constexpr std::string_view kPickCrew = "Pick your crew first";

// The number of item spots (elements of kind 10 in item group 20) of the layout of `screen`;
// none without that layout.
std::optional<std::uint64_t> item_spots(const look::Look& look, std::uint32_t screen) {
  // A missing layout gives nullopt and not 0, so that follow_list can tell "no layout" from "a
  // layout without spots" and fall back only for the first.
  const auto layout = std::find_if(look.layouts.begin(), look.layouts.end(), [&](const auto& l) {
    return l.class_ == static_cast<std::int32_t>(screen);
  });
  if (layout == look.layouts.end()) return std::nullopt;
  std::uint64_t spots = 0;
  for (const kovo_assets::font::Element& e : layout->elements) {
    // Property 33 carries the item group. An element without it is not counted, whatever its kind.
    const auto group = e.props.find(33);
    if (e.kind == 10 && group != e.props.end() && group->second == 20) ++spots;
  }
  return spots;
}

// The editor list's scroll after a change: the current choice kept inside the layout's window.
void follow_list(Menus& menus, const look::Look& look, const cab_view::Options& list, std::uint32_t screen) {
  const std::uint64_t window = item_spots(look, screen).value_or(kDefaultWindow);
  menus.editor_scroll = detail::window_scroll(menus.editor_scroll, list.current, list.names.size(), window);
}

// The shoe of a shoe-table row: the choice whose row it is (row 0 is shoe 0).
std::uint8_t shoe_of_row(std::uint32_t row) {
  // cab::shoe_row maps a choice to its row, so the way back is a search over the choices. It may
  // start at 1 because the fall-through result, 0, is already the answer for row 0.
  for (std::uint32_t choice = 1; choice < kShoeRows; ++choice)
    if (kovo_sim::career::cab::shoe_row(static_cast<std::uint8_t>(choice)) == row)
      return static_cast<std::uint8_t>(choice);
  return 0;
}

// The baller stores the shoe choice, while the player moves through table rows, so the step
// converts choice to row, moves, and converts back. The ends hold instead of wrapping: down on row
// 19 stays on row 19.
void step_shoes(CreatedBaller& baller, int vertical) {
  const auto row = static_cast<std::int64_t>(kovo_sim::career::cab::shoe_row(baller.shoes));
  const std::int64_t moved = std::clamp<std::int64_t>(row + vertical, 0, kShoeRows - 1);
  baller.shoes = shoe_of_row(static_cast<std::uint32_t>(moved));
}

// Needs a baller being edited and a tab below 5: it dereferences the one and indexes kTabKinds
// with the other without a check, so callers test and clamp first.
cab_view::Options tab_list(const look::Look& look, const ballers::Editing& editing, std::uint64_t tab) {
  if (tab == kShoes) return cab_view::shoe_list(look, *editing.baller);
  return cab_view::list(look, *editing.baller, kTabKinds[tab], editing.extras);
}

bool stack_has(const Stack& stack, PageKind kind) {
  return std::any_of(stack.begin(), stack.end(), [&](const Entry& e) { return e.page.is(kind); });
}

// Commits the edited baller: on success stores the save, leaves the page on top and asks for a
// save when the story's ballers changed; on refusal shows why and stays.
void commit_and_leave(Menus& menus, ballers::Editing& editing, story::Save& save, Message& message) {
  // Copied before the commit because commit writes into the same story; comparing afterwards is
  // what tells a real change from an edit that changed nothing.
  const std::vector<CreatedBaller> before = save.story.ballers;
  // A refusal returns before anything is stored or popped, so the editor stays open with the edits
  // still in it.
  if (auto done = ballers::commit(editing, save.story); !done) {
    message.text = done.error();
    return;
  }
  save.store();
  message.text.clear();
  detail::pop(menus.stack);
  // The save is stored either way, but the card is asked for only when the list of ballers differs
  // from the copy.
  if (save.story.ballers != before) menus.save_to_card();
}

}  // namespace

// Puts a question page over the current one. A two-choice question opens on row 1, the refusing
// row, since cab_ask_keys takes only row 0 as yes; a confirm pressed straight away therefore
// declines. The choice count is read before the question is moved into the menus.
void ask(Menus& menus, std::uint64_t word, cab_view::CabAsk question) {
  const std::uint64_t cursor = question.two_choices() ? 1 : 0;
  menus.baller_ask = std::move(question);
  detail::push(menus.stack, Page::baller_ask(word), cursor);
}

// Gives false, with no page pushed, when the baller cannot be opened. Identities above 255 are
// refused first because the cast to eight bits would wrap them: 256 would open baller 0.
bool open_baller(std::uint64_t identity, ballers::Editing& editing, const story::Story& story,
                 std::span<const kovo_assets::db::Player> players, Menus& menus) {
  if (identity > 255) return false;
  if (!ballers::open_editor(editing, story, players, static_cast<std::uint8_t>(identity))) return false;
  menus.editor_tab = 0;
  menus.editor_scroll = 0;
  detail::push(menus.stack, Page::baller_editor(identity));
  return true;
}

// Opens the crew's first member in the editor when that member is a created baller, which is a
// player number from ballers::kFirstRecord up. The number less that base is the baller's identity.
void edit_star(ballers::Editing& editing, const story::Story& story,
               std::span<const kovo_assets::db::Player> players, Menus& menus, Message& message) {
  if (!story.crew.empty() && story.crew.front() >= ballers::kFirstRecord) {
    const std::uint64_t identity = story.crew.front() - ballers::kFirstRecord;
    const bool stored = std::any_of(story.ballers.begin(), story.ballers.end(),
                                    [&](const CreatedBaller& b) { return b.slot == identity; });
    // Identities 0 to 5 may be opened without a stored record; from 6 up the story must hold one,
    // or the message is shown instead.
    if (identity < 6 || stored) {
      (void)open_baller(identity, editing, story, players, menus);
      return;
    }
  }
  message.text = kPickCrew;
}

// The first of the ten identities that a new career star can take: neither stored among the
// story's ballers nor leading the crew of a saved career. Slots 6 to 9 are tried before 0 to 5, so
// with 6 stored and 7 leading a career the result is 8. With all ten taken there is none.
std::optional<std::uint8_t> career_star_slot(const story::Story& story) {
  constexpr std::array<std::uint8_t, 10> kOrder{6, 7, 8, 9, 0, 1, 2, 3, 4, 5};
  std::vector<std::uint16_t> stars;
  // Only the first member of each career's crew is collected; a created baller further down a crew
  // does not block its identity here.
  for (std::size_t slot = 0; slot < kovo_sim::career::story::kCareerSlots; ++slot) {
    if (const auto career = story.career_at(slot); career && !career->crew.empty())
      stars.push_back(career->crew.front());
  }
  for (std::uint8_t identity : kOrder) {
    const bool stored = std::any_of(story.ballers.begin(), story.ballers.end(),
                                    [&](const CreatedBaller& b) { return b.slot == identity; });
    const auto player = static_cast<std::uint16_t>(ballers::kFirstRecord + identity);
    if (!stored && std::find(stars.begin(), stars.end(), player) == stars.end()) return identity;
  }
  return std::nullopt;
}

// Handles one kind of input a frame, in the order shoulder, direction, moves, leave, buy; each
// branch returns, so a tab change and a purchase cannot happen together. Leaving and buying only
// raise a question here, and cab_ask_keys carries out the answer.
void editor_keys(const MenuInput& input, Menus& menus, ballers::Editing& editing, story::Save& save,
                 Message& message, const look::Look* look) {
  if (!editing.baller) return;
  const Entry& top = menus.top();
  const bool female = editing.baller->female;
  if (const int s = input.shoulder(); s != 0) {
    // The stored tab is clamped before stepping, and the Euclidean remainder wraps below zero:
    // from tab 0 a step of -1 gives 4.
    const auto from = static_cast<std::int64_t>(std::min<std::uint64_t>(menus.editor_tab, kTabs - 1));
    std::uint64_t tab = static_cast<std::uint64_t>(kovo_base::rem_euclid<std::int64_t>(from + s, kTabs));
    // A female baller has no facial hair tab, so landing on 3 goes one further in the direction of
    // travel: from 4 back to 2, from 2 on to 4.
    if (tab == kFacialHair && female) tab = s < 0 ? 2 : 4;
    menus.editor_tab = tab;
    menus.editor_scroll = 0;
    message.text.clear();
    return;
  }
  const int vertical = int{input.down()} - int{input.up()};
  const int horizontal = int{input.right()} - int{input.left()};
  const std::uint64_t tab = std::min<std::uint64_t>(menus.editor_tab, kTabs - 1);
  if (vertical != 0 || horizontal != 0) {
    if (tab == kShoes) {
      // Left and right change nothing on the shoes.
      if (vertical != 0) step_shoes(*editing.baller, vertical);
    } else {
      ballers::wizard_move(editing, kTabKinds[tab], vertical, horizontal);
    }
    // The list is built after the move, so the scroll follows the new choice. Without a look the
    // choice still changes and only the scroll is left alone.
    if (look != nullptr && editing.baller)
      follow_list(menus, *look, tab_list(*look, editing, tab),
                  kEditorScreen + static_cast<std::uint32_t>(tab));
    return;
  }
  if (input.any(keys::kSecond, keys::kSecondPad)) {
    open_moves(menus, false);
    return;
  }
  // Leaving has its own keys, Enter and Start, because Space, J and South buy on this page.
  if (input.any(std::array{engine::KeyCode::Enter}, std::array{engine::GamepadButton::Start})) {
    message.text.clear();
    ask(menus, top.page.first, cab_view::CabAsk{cab_view::CabAsk::LeaveEdit{}});
    return;
  }
  const bool buy = input.any(std::array{engine::KeyCode::Space, engine::KeyCode::KeyJ},
                             std::array{engine::GamepadButton::South});
  // Only clothes and shoes are sold, and the look is needed to name the item in the question.
  if (!buy || look == nullptr || (tab != kClothes && tab != kShoes)) return;
  const std::int64_t price = ballers::edit_price(editing, static_cast<std::uint8_t>(tab));
  if (price <= 0) return;
  const cab_view::Options list = tab_list(*look, editing, tab);
  std::string item = list.current < list.names.size() ? list.names[list.current] : std::string();
  // The test is for a negative balance, not a comparison with the price, so a baller left with
  // exactly 0 points can still buy.
  if (ballers::points_left(editing, save.story) < 0) {
    ask(menus, top.page.first, cab_view::CabAsk{cab_view::CabAsk::CannotAffordItem{std::move(item)}});
  } else {
    // The question holds 32 bits, so a larger price is shown as the largest value that fits
    // instead of wrapping to a small one.
    const auto shown = static_cast<std::uint32_t>(std::min<std::int64_t>(price, 4294967295));
    ask(menus, top.page.first, cab_view::CabAsk{cab_view::CabAsk::Buy{std::move(item), shown}});
  }
}

void cab_ask_keys(const MenuInput& input, Menus& menus, ballers::Editing& editing, story::Save& save,
                  std::span<const kovo_assets::db::Player> players, Message& message) {
  // A question page with no question to show removes itself.
  if (!menus.baller_ask) {
    detail::pop(menus.stack);
    return;
  }
  Entry& top = menus.top();
  const bool two = menus.baller_ask->two_choices();
  if (const int d = detail::only_one(input.up(), input.down()); d != 0) {
    // The cursor does not wrap: up picks row 0 and down row 1, and a single-choice question stays
    // on row 0.
    top.cursor = two ? (d < 0 ? 0 : 1) : 0;
    return;
  }
  const bool confirmed = input.confirm();
  if (!confirmed && !input.back()) return;
  // Moved out first, so the stored question can be cleared and the page popped while the answer is
  // still acted on below.
  const cab_view::CabAsk question = std::move(*menus.baller_ask);
  menus.baller_ask.reset();
  // Read before the pop, since `top` refers to the entry being removed. Back, the second row and a
  // one-choice notice all count as no and just close the question.
  const bool yes = confirmed && two && top.cursor == 0;
  detail::pop(menus.stack);
  if (!yes) return;
  if (const auto* leave = std::get_if<cab_view::CabAsk::Leave>(&question.ask)) {
    editing.budget.reset();
    menus.pending_career_slot.reset();
    // The question is already gone, so this second pop removes the wizard page beneath it. The
    // page then on top decides what baller is shown.
    detail::pop(menus.stack);
    const Entry& under = menus.top();
    if (leave->back_up && under.page.is(PageKind::PremadeBaller)) {
      // Back on the premade browser: the baller under its cursor is shown again.
      if (under.cursor > 255 ||
          !ballers::open_premade(editing, players, static_cast<std::uint8_t>(under.cursor)))
        editing.baller.reset();
    } else {
      editing.baller.reset();
    }
  } else if (std::holds_alternative<cab_view::CabAsk::Buy>(question.ask)) {
    (void)ballers::edit_buy(editing,
                            static_cast<std::uint8_t>(std::min<std::uint64_t>(menus.editor_tab, 255)));
  } else if (std::holds_alternative<cab_view::CabAsk::LeaveEdit>(question.ask)) {
    // The editor is now on top again, which commit_and_leave relies on: it pops that page on
    // success and leaves it there on refusal.
    commit_and_leave(menus, editing, save, message);
  }
}

// One frame of the creation wizard at `step`. Steps replace the page in place rather than stacking
// up, so the stack holds one wizard page throughout and leaving takes a single pop.
void wizard_keys(const MenuInput& input, Menus& menus, ballers::Editing& editing, const story::Story& story,
                 typing::Typing& typing, Message& message, const look::Look* look, std::uint64_t slot,
                 std::uint8_t step) {
  if (!editing.baller) return;
  step = std::min(step, kLastStep);
  // The two name steps hand over to the text entry, which moves the wizard on or back itself.
  if (step == 6 || step == 7) {
    // The placeholder first name is swapped before the text entry opens, so typing starts from
    // PLAYER; other names are kept.
    if (step == 6 && editing.baller->first_name == "NAME") editing.baller->first_name = "PLAYER";
    typing.kind = step == 6 ? 9 : 10;
    typing.row = 0;
    typing.col = 0;
    return;
  }
  const int vertical = int{input.down()} - int{input.up()};
  const int horizontal = int{input.right()} - int{input.left()};
  if (vertical != 0 || horizontal != 0) {
    ballers::wizard_move(editing, step, vertical, horizontal);
    if (look != nullptr && editing.baller)
      follow_list(menus, *look, cab_view::list(*look, *editing.baller, step, editing.extras),
                  kStepScreens[step]);
    if (step == kLastStep && editing.baller) {
      const std::uint64_t icon = std::min<std::uint64_t>(editing.baller->icon, kIcons - 1);
      // The icon row shows three of seven and keeps a scroll of its own, apart from editor_scroll.
      menus.step8_scroll = detail::window_scroll(menus.step8_scroll, icon, kIcons, kIconWindow);
    }
    return;
  }
  const bool female = editing.baller->female;
  const int shoulder = input.shoulder();
  std::optional<std::uint8_t> next;
  if (input.confirm() || shoulder > 0) {
    // Only going forward from steps 0 and 4 is checked against the points; going back is allowed
    // while overspent.
    if ((step == 0 || step == 4) && ballers::points_left(editing, story) < 0) {
      ask(menus, menus.top().page.first, cab_view::CabAsk{cab_view::CabAsk::CannotAfford{}});
      return;
    }
    message.text.clear();
    if (step == kLastStep) {
      // Finishing takes a real confirm; the shoulder button stops at the last step. The question
      // opens on CANCEL, so a repeated press does not choose one of the rows above it.
      if (input.confirm()) detail::push(menus.stack, Page::baller_wizard_ask(slot), kCancelRow);
      return;
    }
    // Step 3 is left out for a female baller both ways: 2 goes on to 4 here, and 4 goes back to 2
    // below.
    next = static_cast<std::uint8_t>(step == 2 && female ? 4 : step + 1);
  } else if (input.back() || shoulder < 0) {
    message.text.clear();
    if (step == 0) {
      // On the first step only the back key asks to leave, not the shoulder. The question
      // remembers whether the premade browser is in the stack, so that a yes can show its baller
      // again.
      if (input.back())
        ask(menus, menus.top().page.first,
            cab_view::CabAsk{cab_view::CabAsk::Leave{stack_has(menus.stack, PageKind::PremadeBaller)}});
      return;
    }
    next = static_cast<std::uint8_t>(step == 4 && female ? 2 : step - 1);
  }
  if (!next) return;
  Entry& top = menus.top();
  top.page = Page::baller_wizard(slot, *next);
  top.cursor = 0;
  menus.editor_scroll = 0;
}

}  // namespace kovo_game::menu

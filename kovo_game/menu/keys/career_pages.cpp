/*
 * Runs one frame of the career page on top of the menu stack. The entry point bundles its
 * arguments into a Work and the input into a Frame, lets the cursor move first, and then hands a
 * confirm to the handler for that page kind, with a copy of the top entry because handlers pop or
 * replace it. Handlers steer by pushing, popping and replacing entries, and store the save after
 * changing the story. Making a career spans several pages: the career slot rides in the page, or
 * in the menus' pending slot while the wizard is open, until a handler starts the career and opens
 * the map.
 */
#include "kovo_game/menu/keys/career_pages.hpp"

#include <algorithm>
#include <array>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_game/menu/keys/builders.hpp"
#include "kovo_game/menu/keys/page_keys.hpp"
#include "kovo_game/menu/keys/pickers.hpp"
#include "kovo_game/menu/keys/starts.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "kovo_game/pages/career/join_view.hpp"
#include "kovo_game/pages/career/map_view.hpp"
#include "kovo_game/pages/career/rows.hpp"
#include "kovo_game/pages/career/update_view.hpp"

namespace kovo_game::menu {

namespace {

using K = PageKind;
using kovo_sim::career::story::kFirstCreatedPlayer;

// Bounds the ChooseBaller cursor to 0 to 9; the row confirmed there becomes the career slot.
constexpr std::uint64_t kCareerRows = 10;
// The browser's cursor wraps at this count, and premade n is read from player record
// kFirstCreatedPlayer + n.
constexpr std::uint64_t kPremades = 6;
constexpr std::array<std::uint64_t, 6> kMapCities{0, 2, 1, 3, 4, 5};
// The events played by a crew of three.
constexpr std::array<std::uint64_t, 6> kCrewEvents{2, 3, 5, 7, 8, 9};

// The frame's input, read once.
struct Frame {
  int h = 0;  // right - left
  int v = 0;  // down - up
  int shoulder = 0;
  bool confirm = false;
  // Empty when no device confirmed; starting an event then falls back to the keyboard.
  std::optional<controls::Device> device;
};

// Opposite directions pressed in the same frame cancel out: left and right together give h = 1 - 1
// = 0.
Frame read(const MenuInput& input) {
  Frame f;
  f.h = (input.right() ? 1 : 0) - (input.left() ? 1 : 0);
  f.v = (input.down() ? 1 : 0) - (input.up() ? 1 : 0);
  f.shoulder = input.shoulder();
  f.confirm = input.confirm();
  f.device = input.confirmed_by();
  return f;
}

// Borrowed references for a single call of career_pages, so it must not be kept beyond that call.
// The session may be null and is passed on as it is.
struct Work {
  Menus& menus;
  story::Save& save;
  const setup::Disc& disc;
  story::Running& running;
  ballers::Editing& editing;
  Message& message;
  setup::MatchSetup& setup;
  session::Session* session;

  story::Story& story() { return save.story; }
  void refuse(std::string text) { message.text = std::move(text); }
  void push(Page page, std::uint64_t cursor = 0) { menus.stack.push_back(Entry{page, cursor}); }
  // The bottom entry stays, so top() has an entry to return after any number of pops.
  void pop() {
    if (menus.stack.size() > 1) menus.stack.pop_back();
  }
  // Keeps the depth of the stack, so a page that changes stage this way is still left with one
  // pop.
  void replace_top(Page page, std::uint64_t cursor) { menus.top() = Entry{page, cursor}; }
  void drop_offer_and_pop() {
    menus.update.reset();
    pop();
  }
};

// Empty when no slot is left for another created baller, which the callers turn into a refusal.
std::optional<std::uint64_t> star_slot(const Work& w) {
  if (const auto slot = career_star_slot(w.save.story)) return *slot;
  return std::nullopt;
}

// The map with the crew page over it when the crew is short: the crew is picked first.
void open_career(Work& w) {
  // The map goes in first so that it lies under the crew page and shows once that page is popped.
  w.push(Page(K::CityMap));
  if (w.story().crew.size() <= 2) {
    begin_crew(w.menus, w.disc, w.story().crew, w.session);
    w.push(Page(K::CareerTeam));
  }
}

// After a city event or a tournament game was prepared: the story pick opens.
void after_event_start(Work& w) {
  // No running context means that no game was prepared, so the stack stays as it is and any
  // message from the start remains on the page.
  if (!w.running.context) return;
  begin_story_players(w.menus, w.disc.teams, w.setup, w.story().crew, 2);
  w.push(Page(K::ChoosePlayers));
}

// The inner call needs its menu:: prefix: unqualified, the name would find this three-argument
// function first and hide the one being called.
void start_event(Work& w, std::uint64_t event, const Frame& f) {
  menu::start_event(event, f.device.value_or(controls::Device::keyboard()), w.save, w.disc, w.session,
                    w.setup, w.running, w.message);
  after_event_start(w);
}

// Puts a baller into the story's created ballers, kept in slot order, replacing his slot's.
void keep_baller(story::Story& story, const kovo_sim::career::story::CreatedBaller& baller) {
  // The old entry goes before the place is searched, since erasing invalidates iterators. With
  // slots 0, 2, 3 and a new baller for 2, the list becomes 0, 3, the first greater slot is 3, and
  // he lands before it: 0, 2, 3. With no greater slot he is appended.
  auto& ballers = story.ballers;
  std::erase_if(ballers, [&](const auto& b) { return b.slot == baller.slot; });
  const auto at =
      std::find_if(ballers.begin(), ballers.end(), [&](const auto& b) { return b.slot > baller.slot; });
  ballers.insert(at, baller);
}

// --- The pages ----------------------------------------------------------------------------------

void career_slot(Work& w, const Entry& entry) {
  const std::uint64_t slot = entry.page.first;
  const std::uint64_t row = entry.cursor;
  // The question closes before its answer is carried out, so a refusal shows on the page beneath
  // and new pages do not stack on top of the question.
  w.pop();
  const bool used = w.story().career_at(slot).has_value();
  // In an empty slot rows 0 and 1 open the wizard, row 1 for a female baller, and row 2 opens the
  // premade browser. A further row just closes the question.
  if (!used) {
    if (row == 0 || row == 1) {
      const auto star = star_slot(w);
      if (!star) return w.refuse("No room for another baller.");
      start_wizard(*star, row == 1, w.editing, w.disc.players, w.menus);
      // The wizard runs over many frames, so the career slot waits here until wizard_ask takes it.
      // The wizard's own slot is the baller's, a different number.
      w.menus.pending_career_slot = slot;
    } else if (row == 2) {
      show_premade(w.editing, w.disc.players, 0);
      w.push(Page::premade_baller(slot));
    }
    return;
  }
  // In a used slot row 0 plays the career, row 1 edits its baller and row 2 goes on to his moves.
  // Later rows close the question without switching careers.
  if (row > 2) return;
  (void)w.story().switch_career(slot);
  w.save.store();
  if (row == 0) return open_career(w);
  edit_star(w.editing, w.story(), w.disc.players, w.menus, w.message);
  // The editor may not have opened, so the moves page is added only when the editor is really on
  // top.
  if (row == 2 && w.menus.top().page.is(K::BallerEditor)) open_moves(w.menus, true);
}

// The page's slot has two meanings: a created baller's slot when the premade is for my team,
// otherwise a career slot, in which case the baller's slot is looked up separately.
void premade_ask(Work& w, const Entry& entry) {
  const std::uint64_t slot = entry.page.first;
  const std::uint64_t row = entry.cursor;
  // Must come before the cursor is read below, because it brings the browser back to the top.
  w.pop();
  if (row != 0 && row != 1) return;  // "CANCEL"
  // The premade shown is the cursor of the browser under the question.
  const std::uint64_t premade =
      w.menus.top().page.is(K::PremadeBaller) ? w.menus.top().cursor % kPremades : 0;
  const std::uint64_t record = kFirstCreatedPlayer + premade;
  std::optional<std::uint64_t> identity =
      w.menus.premade_for_my_team ? std::optional<std::uint64_t>(slot) : star_slot(w);
  if (!identity) return w.refuse("No room for another baller.");
  // A player table too short to hold this premade ends here, with the question closed and nothing
  // created.
  if (record >= w.disc.players.size()) return;
  auto baller = ballers::make(static_cast<std::uint8_t>(*identity), w.disc.players[record]);
  baller.wardrobe = baller.worn_wardrobe();

  if (row == 1) {  // "EDIT": the wizard on that baller
    // start_wizard works on the same editing state, so the premade is put in afterwards to be the
    // baller the wizard goes on with.
    start_wizard(*identity, baller.female, w.editing, w.disc.players, w.menus);
    w.editing.baller = baller;
    if (!w.menus.premade_for_my_team) w.menus.pending_career_slot = slot;
    return;
  }
  if (w.menus.premade_for_my_team) {
    // Committed as a new baller is: from the fixed budget, nothing spent yet.
    w.editing = ballers::Editing{};
    w.editing.budget = kPremadeBudget;
    w.editing.baller = baller;
    // A failed commit shows its error and returns before the save is stored.
    if (auto done = ballers::commit(w.editing, w.story()); !done) return w.refuse(done.error());
    w.save.store();
    w.message.text = "Baller created";
    w.menus.save_to_card();
    return;
  }
  // Created baller n is player kFirstCreatedPlayer + n; the career, the credit and the spending
  // below must use this same id.
  const auto id = static_cast<std::uint16_t>(kFirstCreatedPlayer + *identity);
  keep_baller(w.story(), baller);
  w.editing.to_apply = baller;
  w.editing.baller.reset();
  (void)w.story().start_career(slot, id);
  // He is given the budget a new baller has, less what the premade already holds.
  const std::int64_t charges = std::max<std::int64_t>(0, ballers::preset_charges(baller));
  // Credited before spending, because the amount spent is capped by the points held. Charges of
  // 400 take 400 of these 1500, while charges of 1700 are cut to 1500.
  w.story().credit_baller(id, kPremadeBudget);
  const auto spend = static_cast<std::uint32_t>(
      std::min<std::int64_t>({charges, kPremadeBudget, std::int64_t{w.story().points_for(id)}}));
  (void)w.story().spend_baller(id, spend);
  w.save.store();
  open_career(w);
}

// Row 0 commits the baller, row 1 returns to the wizard, and another row only closes the question.
void wizard_ask(Work& w, const Entry& entry) {
  const std::uint64_t slot = entry.page.first;
  const std::uint64_t row = entry.cursor;
  w.pop();
  if (row == 1) {  // "EDIT"
    w.menus.step8_scroll = 0;
    return;
  }
  if (row != 0) return;
  // On failure this returns before the pending career slot is taken, so the wizard keeps it for
  // another try.
  if (auto done = ballers::commit(w.editing, w.story()); !done) return w.refuse(done.error());
  // Reading and clearing in one step keeps a later wizard for a plain baller from starting a
  // career in this slot.
  const std::optional<std::uint64_t> career = std::exchange(w.menus.pending_career_slot, std::nullopt);
  // The wizard leaves the stack before open_career pushes the map, otherwise it would lie under
  // the map.
  if (w.menus.top().page.is(K::BallerWizard)) w.pop();
  if (career) {
    (void)w.story().start_career(*career, static_cast<std::uint16_t>(kFirstCreatedPlayer + slot));
    w.save.store();
    open_career(w);
  } else {
    w.save.store();
    w.message.text = "Baller created";
  }
  w.menus.save_to_card();
}

void city_event(Work& w, const Entry& entry, const Frame& f) {
  const std::uint64_t event = entry.page.first;
  if (event >= kovo_sim::career::story::kEventsCount)
    throw kovo_base::Panic("city event out of range: " + std::to_string(event));
  // Event 5 with a crew of two is refused, while event 4 is not in the list and goes on whatever
  // the crew's size.
  const bool needs_crew = std::find(kCrewEvents.begin(), kCrewEvents.end(), event) != kCrewEvents.end();
  if (needs_crew && w.story().crew.size() < 3) return w.refuse("Pick a crew of three first");
  start_event(w, event, f);
}

void your_team(Work& w, const Entry& entry) {
  const auto& crew = w.story().crew;
  const std::uint64_t row = entry.cursor;
  // A crew of three fills rows 0 to 2 and row 3 leaves. Testing this first also lets row 0 leave
  // when the crew is empty.
  if (row >= crew.size()) return w.pop();  // "Back"
  if (row == 0) return w.refuse("Your baller always starts.");
  // With three or fewer there is no bench player to swap in.
  if (crew.size() < 4) return w.refuse("Win games to add players to your bench (Update Team).");
  w.story().toggle_starter(row);
  w.save.store();
}

// The page carries the stage: 0 the offer, 1 choosing a player, 2 choosing his place, 3 the
// confirmation, 4 the question about giving up. The choices themselves live in menus.update, so
// going back a stage keeps them until the offer is dropped.
void update_team(Work& w, const Entry& entry) {
  const std::uint8_t stage = entry.page.byte();
  const std::uint64_t row = entry.cursor;
  auto& offer = w.menus.update;
  const auto& crew = w.story().crew;
  switch (stage) {
    case 0:
      if (row == 0) return w.replace_top(Page::update_team(1), 0);
      return w.drop_offer_and_pop();
    case 1: {
      // A row past the offered players, or a lost offer, leads to the give-up question with the
      // cursor on row 1, which drops the offer.
      if (!offer || row >= offer->players.size()) return w.replace_top(Page::update_team(4), 1);
      const std::uint16_t player = offer->players[row];
      if (std::find(crew.begin(), crew.end(), player) != crew.end()) return w.refuse("Already on your team.");
      offer->player = player;
      return w.replace_top(Page::update_team(2), 0);
    }
    case 2:
      if (row == 0) return;  // the user's own baller stays
      // Row 0 has returned above, so the position is at least 1. It is capped one past the last
      // member: row 6 with a crew of four gives 4.
      if (offer) offer->position = std::min<std::uint64_t>(row, crew.size());
      // The cursor starts on row 1, so confirming again at once returns to the places instead of
      // changing the team.
      return w.replace_top(Page::update_team(3), 1);
    case 3:
      if (row == 0) {
        // The story is stored only when it accepts the change. The offer is dropped last either
        // way, since the message still reads the player from it.
        if (offer && offer->player && w.story().update_team(offer->position, *offer->player)) {
          w.save.store();
          w.message.text = story::player_name(w.disc.players, *offer->player) + " joins your team.";
          w.menus.save_to_card();
        }
        return w.drop_offer_and_pop();
      }
      // Puts the cursor back on the place chosen before, or on row 1 without an offer.
      return w.replace_top(Page::update_team(2), offer ? offer->position : 1);
    case 4:
      if (row == 0) return w.replace_top(Page::update_team(1), 0);
      return w.drop_offer_and_pop();
    default:
      return;
  }
}

void congratulations(Work& w, const Entry& entry) {
  if (entry.page.first == 0) {
    // Worked out from the story before the league restarts, because the restart changes that
    // story.
    const std::vector<std::size_t> joiners = join_view::joiners(w.disc.teams, w.story());
    w.story().restart_league();
    w.save.store();
    if (!joiners.empty()) {
      w.menus.join = JoinState{};
      for (std::size_t p : joiners) w.menus.join.players.push_back(static_cast<std::uint32_t>(p));
      w.replace_top(Page(K::JoinTeam), 0);
      return;
    }
  }
  // Returns to the second entry from the bottom, however deep the page was opened: five entries
  // become two. A shorter stack is left alone.
  if (w.menus.stack.size() > 2) w.menus.stack.resize(2);
  w.menus.save_to_card();
}

void tournament(Work& w, const Entry& entry, const Frame& f) {
  const std::uint64_t event = entry.page.first;
  // Once the tournament is decided, any confirm leaves the bracket, so its rows can no longer
  // start or forfeit a game.
  if (tournament_over(w.story().brackets, event)) return leave_bracket(w.menus);
  switch (entry.cursor) {
    case 0:
      return start_event(w, event, f);
    case 1:
      w.story().forfeit(event);
      w.save.store();
      w.message.text = "Tournament forfeited";
      return w.pop();
    case 2:
      return w.pop();
    default:
      return;
  }
}

// --- Moves --------------------------------------------------------------------------------------

// The pages with their own grid; the premade browser's shoulders. True when the frame was spent.
bool move(Work& w, const Frame& f) {
  // Nothing in this function pushes or pops, so the reference stays valid throughout.
  Entry& top = w.menus.top();
  switch (top.page.kind) {
    case K::ChooseBaller:
      // The cursor stops at both ends instead of wrapping. The false returned lets a confirm in
      // the same frame act on the row just reached.
      if (f.v < 0 && top.cursor > 0) --top.cursor;
      if (f.v > 0 && top.cursor + 1 < kCareerRows) ++top.cursor;
      return false;
    case K::City:
      if (f.h != 0 || f.v != 0) {
        // When there is no neighbour in that direction the cursor stays where it is.
        if (const auto next = map_view::city_step(top.page.first, top.cursor, f.h, f.v)) top.cursor = *next;
      }
      return false;
    case K::UpdateTeam: {
      const std::uint8_t stage = top.page.byte();
      if (stage != 1 && stage != 2) return false;
      const auto& offer = w.menus.update;
      const std::vector<std::uint16_t> none;
      const auto count = story::update_items(stage, offer ? offer->players : none,
                                             offer ? offer->player : std::nullopt, w.story(), w.disc)
                             .size();
      top.cursor = update_view::step(top.cursor, f.h, f.v, count);
      return false;
    }
    case K::PremadeBaller:
      if (f.shoulder != 0) {
        // Wraps both ways: from premade 0 a step of -1 gives 5, and from 5 a step of +1 gives 0. A
        // plain remainder would leave -1 negative.
        top.cursor = kovo_base::rem_euclid<std::int64_t>(
            static_cast<std::int64_t>(top.cursor % kPremades) + f.shoulder,
            static_cast<std::int64_t>(kPremades));
        show_premade(w.editing, w.disc.players, top.cursor);
        // Spends the frame, so a confirm pressed together with a shoulder does not open the
        // question for a premade that has only just appeared.
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

// Must agree with the switch in career_pages: a kind handled there but absent here would never
// reach its handler.
bool is_career_page(PageKind kind) {
  switch (kind) {
    case K::ChooseBaller:
    case K::CareerSlot:
    case K::PremadeBaller:
    case K::PremadeAsk:
    case K::BallerWizardAsk:
    case K::CityMap:
    case K::City:
    case K::CityEvent:
    case K::YourTeam:
    case K::UpdateTeam:
    case K::Congratulations:
    case K::Tournament:
      return true;
    default:
      return false;
  }
}

// Rows past the last are clamped, so row 8 gives city 5 instead of reading outside the table.
std::uint64_t map_city(std::uint64_t row) { return kMapCities[std::min<std::uint64_t>(row, 5)]; }

bool career_pages(const MenuInput& input, Menus& menus, story::Save& save, const setup::Disc& disc,
                  story::Running& running, ballers::Editing& editing, Message& message,
                  setup::MatchSetup& setup, session::Session* session) {
  if (!is_career_page(menus.top().page.kind)) return false;
  Work w{menus, save, disc, running, editing, message, setup, session};
  const Frame f = read(input);
  // Still true without a confirm: the result says that the page belongs here, not that something
  // happened.
  if (move(w, f) || !f.confirm) return true;
  message.text.clear();
  // A copy, because handlers pop or replace the top and go on reading the page and cursor they
  // were confirmed on.
  const Entry entry = menus.top();
  switch (entry.page.kind) {
    case K::ChooseBaller:
      if (entry.cursor < kCareerRows) w.push(Page::career_slot(entry.cursor));
      break;
    case K::CareerSlot:
      career_slot(w, entry);
      break;
    case K::PremadeBaller:
      // Opens on row 2, the cancel row, so a second quick confirm creates nothing.
      w.push(Page::premade_ask(entry.page.first), 2);
      break;
    case K::PremadeAsk:
      premade_ask(w, entry);
      break;
    case K::BallerWizardAsk:
      wizard_ask(w, entry);
      break;
    case K::CityMap:
      if (map_view::row_available(save.story, entry.cursor)) w.push(Page::city(map_city(entry.cursor)));
      break;
    case K::City: {
      const std::vector<std::uint8_t> events = story::city_rows(entry.page.first);
      if (entry.cursor >= events.size()) break;
      const std::uint8_t event = events[entry.cursor];
      if (save.story.open(event)) {
        w.push(Page::city_event(event));
      } else {
        // A closed event explains itself in the message instead of opening; the callback answers
        // every index with no value.
        message.text = story::event_help(save.story, disc, event, [](std::size_t) { return std::nullopt; });
      }
      break;
    }
    case K::CityEvent:
      city_event(w, entry, f);
      break;
    case K::YourTeam:
      your_team(w, entry);
      break;
    case K::UpdateTeam:
      update_team(w, entry);
      break;
    case K::Congratulations:
      congratulations(w, entry);
      break;
    case K::Tournament:
      tournament(w, entry, f);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace kovo_game::menu

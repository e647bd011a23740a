/*
 * Turns a press on a play page into a prepared match and handles a few moves between menu pages.
 * Each start adjusts the set-up, runs the matching preparation and writes running.context last, so
 * a preparation that fails changes the message but not the context. Where dice are needed, the
 * run's session is used if there is one, else a temporary session made from the set-up's seed. The
 * remaining functions choose the computer's three, leave a bracket and open the baller editor on
 * the menu state they are given.
 */
#include "kovo_game/menu/keys/starts.hpp"

#include <algorithm>

#include "base/panic.hpp"
#include "kovo_game/data/lineup.hpp"
#include "kovo_game/data/prepare.hpp"
#include "kovo_game/data/school.hpp"

namespace kovo_game::menu {

namespace {

using K = PageKind;

// Side 0 is home and any other seat value counts as side 1, so each seat belongs to exactly one
// side.
bool side_has_person(const setup::MatchSetup& setup, std::uint64_t side) {
  return std::any_of(setup.seats.begin(), setup.seats.end(),
                     [&](const controls::Person& p) { return (p.side == 0 ? 0u : 1u) == side; });
}

}  // namespace

void seat_league_user(setup::MatchSetup& setup, const controls::Device& device) {
  std::optional<std::string> name;
  for (std::size_t i = 0; i < setup.seats.size(); ++i) {
    if (setup.seats[i].device != device) continue;
    // The name must be taken before the seats and names are replaced below. The names list may be
    // shorter than the seats; then, or when the device had no seat, the new seat has no name.
    if (i < setup.user_names.size()) name = setup.user_names[i];
    break;
  }
  setup.seats = {controls::Person{device, 1}};
  setup.user_names = {std::move(name)};
  setup.online = false;
  setup.computer_only = setup.demo;
}

void start_event(std::uint64_t event, const controls::Device& device, story::Save& save,
                 const setup::Disc& disc, session::Session* session, setup::MatchSetup& setup,
                 story::Running& running, Message& message) {
  // A player without a full crew hears about the crew before the lock.
  if (save.story.crew.size() < 3) {
    message.text = "Pick a crew of three first";
    return;
  }
  if (!save.story.open(event)) {
    message.text = "Locked. Earn more progress points first";
    return;
  }
  // The set-up is reseated only after both checks pass, so a short crew or a locked event leaves
  // it alone.
  seat_league_user(setup, device);
  session::Session fixed = session::Session::fixed(setup.seed);
  // With a session, the preparation works on the run's own dice; without one, the temporary dice
  // are gone when the function returns.
  session::Session& dice = session != nullptr ? *session : fixed;
  auto prepared = story::prepare(event, save.story, disc, setup, dice);
  if (!prepared) {
    message.text = prepared.error().message();
    return;
  }
  running.context = story::CareerEvent{static_cast<std::uint8_t>(event)};
}

void start_league_match(std::uint64_t region, std::uint64_t game, story::Save& save, const setup::Disc& disc,
                        setup::MatchSetup& setup, story::Running& running, Message& message) {
  // Unlike start_event, this touches neither the seats nor the names: they stay as the caller left
  // them.
  setup.computer_only = setup.demo;
  save.story.start_league_region(region);
  auto prepared = story::prepare_league(region, game, save.story, disc, setup);
  if (!prepared) {
    message.text = prepared.error().message();
    return;
  }
  running.context = story::LeagueGame{static_cast<std::uint8_t>(region), static_cast<std::uint8_t>(game)};
}

void start_school(const setup::Disc& disc, setup::MatchSetup& setup, story::Running& running,
                  Message& message) {
  setup.computer_only = setup.demo;
  auto prepared = school::prepare(disc, setup);
  if (!prepared) {
    message.text = prepared.error().message();
    return;
  }
  running.context = story::Lesson{};
}

void computer_three(session::Session* session, setup::MatchSetup& setup, std::uint64_t side,
                    const setup::Disc& disc, const story::Story& story) {
  if (side > 1) throw kovo_base::Panic("a team grid's side is 0 or 1");
  if (setup.online) return;
  // A side with a person on it is left alone, and so is home when nobody is seated. A
  // computer-only game skips this test, so there both sides can be filled.
  if (!setup.computer_only && (side_has_person(setup, side) || (setup.seats.empty() && side == 0))) return;
  session::Session fixed = session::Session::fixed(setup.seed);
  session::Session& dice = session != nullptr ? *session : fixed;
  // Must come before the seed is copied below, or the choice would start from the seed of before.
  dice.team_set(setup, side);
  const std::uint64_t other = 1 - side;
  lineup::KeepOut keep_out{};
  if (setup.computer_only || (!setup.seats.empty() && !side_has_person(setup, other))) {
    // The other side's current three are handed to the choice as the players to keep out.
    for (std::size_t i = 0; i < 3; ++i) keep_out[i] = setup.players[other][i];
  }
  const lineup::Book book = lineup::Book::of(disc);
  const lineup::Pool pool =
      lineup::PickUp{[&](std::size_t player) { return lineup::unlocked(disc.players, story, player); }};
  // The choice advances the seed it is handed: a copy, so a fixed seed always picks the same three.
  std::uint32_t seed = dice.seed;
  setup.players[side] = lineup::choose(book, pool, setup.teams[side], keep_out, std::nullopt, seed);
}

bool tournament_over(std::span<const kovo_sim::career::story::EventBracket> brackets, std::uint64_t event) {
  // One decided bracket of the event is enough; an event without a bracket gives false.
  return std::any_of(brackets.begin(), brackets.end(),
                     [&](const auto& b) { return b.event == event && (b.bracket.won() || b.bracket.out()); });
}

void leave_bracket(Menus& menus) {
  if (menus.update) {
    // The offer takes the place of the top entry instead of going above it, so the bracket is no
    // longer underneath. Nothing is saved on this path.
    menus.top() = Entry{Page::update_team(0), 0};
    return;
  }
  // The last entry is never popped, because menus.top() needs one.
  if (menus.stack.size() > 1) menus.stack.pop_back();
  menus.save_to_card();
}

void start_wizard(std::uint64_t slot, bool female, ballers::Editing& editing,
                  std::span<const kovo_assets::db::Player> players, Menus& menus) {
  // Capped rather than cut: slot 256 becomes 255, where a plain cast would give 0. The page below
  // still gets the full slot.
  const auto identity = static_cast<std::uint8_t>(std::min<std::uint64_t>(slot, 255));
  if (!ballers::open_wizard(editing, players, identity, female)) return;
  menus.editor_scroll = 0;
  menus.step8_scroll = 0;
  menus.stack.push_back(Entry{Page::baller_wizard(slot, 0), 0});
}

void show_premade(ballers::Editing& editing, std::span<const kovo_assets::db::Player> players,
                  std::uint64_t premade) {
  // The range is checked first, so the cast cannot turn 258 into 2. On failure the edited baller
  // is cleared, so the one shown before does not stay.
  if (premade > 5 || !ballers::open_premade(editing, players, static_cast<std::uint8_t>(premade)))
    editing.baller.reset();
}

}  // namespace kovo_game::menu

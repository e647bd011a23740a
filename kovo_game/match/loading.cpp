/*
 * Runs the two screens around a match: it loads the match behind a picture on the way in, and
 * holds a card and perhaps a save prompt on the way back to the menu. On the way in,
 * `spawn_loading` fills `LoadingScreen`, `load_after_a_frame` loads while its stage is 0, and
 * `loading_keys` steps through the later stages until play starts. On the way back, `spawn_return`
 * chooses the card and decides on the save offer, `return_after_the_load` runs the prompt and asks
 * for the menu, and `leave_return` may turn that request into an animated transition. The load
 * mode stored on the way in is read again on the way back, so the two halves depend on each other.
 */
#include "kovo_game/match/loading.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/log.hpp"
#include "engine/app/time.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/match_load.hpp"
#include "kovo_game/data/modes.hpp"
#include "kovo_game/data/school.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/match/loading_cards.hpp"
#include "kovo_game/match/loading_view.hpp"
#include "kovo_game/menu/draw/screens.hpp"
#include "kovo_game/menu/flows/boot.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/settings/pace.hpp"
#include "kovo_game/transitions/transition.hpp"

namespace kovo_game::game {

namespace {

using menu::PageKind;

constexpr std::size_t kUnlockArt = 26;         // the art's card picture of a newly unlocked card
constexpr std::uint16_t kReturnScreen = 47;    // the return screen's own screen number
constexpr std::int16_t kPictureCardGroup = 5;  // the card table's loading pictures
// Also the width of the mask built by `unlocked_cards`, so it must stay at 32 or below.
constexpr std::int16_t kPictureCards = 20;

// `shown_at` and the waits measured against it all use this one clock, so they can be subtracted
// from each other.
double now(const engine::World& world) { return world.resource<engine::RealTime>().elapsed_secs_f64(); }

void spawn_camera(engine::World& world, Screen screen) {
  engine::Commands(world).spawn(engine::Camera{}, engine::Camera2d{}, engine::DespawnOnExit<Screen>{screen});
}

// This only sets the pending state; `leave_return` inspects that pending value and can withdraw
// it.
void request(engine::World& world, Screen screen) { world.resource<engine::NextState<Screen>>().set(screen); }

// Gives the existing resource, or inserts a default one first, so systems here need not rely on an
// earlier one having created it.
template <class T>
T& resource_or_default(engine::World& world) {
  if (auto* r = world.find_resource<T>()) return *r;
  return world.insert_resource(T{});
}

// The menu page the front end opens when it comes back: the one the match asked for, else the
// page the match was started from.
std::optional<menu::Page> return_page(const engine::World& world) {
  // None means there are no menus to go back to; callers must handle that case.
  const auto* menus = world.find_resource<menu::Menus>();
  if (menus == nullptr) return std::nullopt;
  if (menus->return_page) return menus->return_page;
  return menus->top().page;
}

// A lesson's match starts on its lesson, for the first seat's player, with the pages already seen.
void stage_lesson(engine::World& world) {
  const auto* running = world.find_resource<story::Running>();
  auto* sim = world.find_resource<Sim>();
  // `std::get` below throws if the context is not a lesson, so this test must come first. Outside
  // a lesson the freshly loaded world is left alone.
  if (running == nullptr || !running->lesson() || sim == nullptr) return;
  const auto* control = world.find_resource<controls::Control>();
  const std::size_t player =
      control != nullptr && !control->seats.empty() ? control->seats.front().player : 0;
  const auto* save = world.find_resource<story::Save>();
  const std::uint8_t seen = save != nullptr ? school::pages_seen(save->story) : 0;
  // Works on the simulated world itself, so it has to run after the match is loaded. Without a
  // seat the lesson goes to player 0, and without a save no pages count as seen.
  school::stage_world(sim->world, std::get<story::Lesson>(*running->context).lesson, player, seen, {});
}

}  // namespace

// ---- Rules --------------------------------------------------------------------------------------

std::uint8_t load_mode(const story::Running* running, const setup::MatchSetup& setup) {
  // A story context outranks the demo flag. A context that is neither a career event nor a league
  // game counts as school.
  if (running != nullptr && running->context) {
    if (std::holds_alternative<story::CareerEvent>(*running->context)) return loading::Mode::kLegend;
    if (std::holds_alternative<story::LeagueGame>(*running->context)) return loading::Mode::kLeague;
    return loading::Mode::kSchool;
  }
  return setup.demo ? loading::Mode::kDemo : loading::Mode::kPickUp;
}

// Finds the mode by trial: applying a mode to rules that already follow it changes nothing, so the
// first mode that leaves them equal is the answer. Rules that fit no mode give 0, the same value
// as a match on the first mode.
std::uint8_t game_mode_of(const kovo_sim::rules::Rules& rules) {
  for (std::size_t m = 0; m < kModeNames.size(); ++m) {
    kovo_sim::rules::Rules moded = with_mode(rules, m);
    moded.setup_word = rules.setup_word;  // the mode clears unlimited turbo, which is no part of it
    if (moded == rules) return static_cast<std::uint8_t>(m);
  }
  return 0;
}

// Both values are in seconds; the longer one goes with the original pace.
double loading_wait(bool original) { return original ? 1.2 : 0.3; }
double return_hold(bool original) { return original ? 3.27 : 0.6; }

// Bit n of the result stands for the loading picture whose `column2` is n; a usable card with
// `column2` 3 sets 0x8. Several cards naming the same picture simply set the same bit.
std::uint32_t unlocked_cards(std::span<const kovo_assets::db::Card> cards,
                             const kovo_sim::career::story::Story& story) {
  std::uint32_t bits = 0;
  for (const auto& card : cards) {
    // The range test also protects the shift below: a negative or large `column2` would make it
    // undefined.
    if (card.group != kPictureCardGroup || card.column2 < 0 || card.column2 >= kPictureCards) continue;
    const bool owned = std::find(story.owned_cards.begin(), story.owned_cards.end(),
                                 static_cast<std::uint16_t>(card.id)) != story.owned_cards.end();
    // A card with `unlock` 0 is available from the start, whether or not the story lists it as
    // owned.
    if (card.unlock == 0 || owned) bits |= 1u << card.column2;
  }
  return bits;
}

// Packs the progress into one number: the overall points in the low bits, a flag at bit 32 with
// the level from bit 40 up, and a separate flag at bit 48. With 120 points and `cleared(3)` true,
// the result is 0x501'0000'0078; `cleared(10)` would add bit 48.
std::uint64_t story_progress(const kovo_sim::career::story::Story& story) {
  std::uint64_t progress = story.overall_points();
  std::optional<std::uint64_t> level;
  // The higher level is tested first, so a story that has cleared both 2 and 3 gets 5. With
  // neither cleared, bit 32 and the level bits are not set here.
  if (story.cleared(3)) {
    level = 5;
  } else if (story.cleared(2)) {
    level = 4;
  }
  if (level) progress |= (std::uint64_t{1} << 32) | (*level << 40);
  if (story.cleared(10)) progress |= std::uint64_t{1} << 48;
  return progress;
}

// The tests run from strongest to weakest. Online play never offers a save, and school offers one
// even if nothing changed. Demos and certain return pages refuse it even when a save is needed;
// otherwise a changed option or a needed save decides.
bool offers_save(bool online, std::uint8_t mode, const std::optional<menu::Page>& page,
                 const kovo_sim::career::story::Story* story, bool options_changed, bool save_needed) {
  if (online) return false;
  if (mode == loading::Mode::kSchool) return true;
  if (mode == loading::Mode::kDemo) return false;
  if (page) {
    if (page->is(PageKind::UpdateTeam) || page->is(PageKind::Congratulations)) return false;
    if (page->is(PageKind::Tournament) && story != nullptr) {
      // A tournament page refuses the offer only when the bracket of that very event is over, by a
      // win or by elimination. Brackets of other events do not count.
      for (const auto& running : story->brackets) {
        if (running.event == page->first && (running.bracket.won() || running.bracket.out())) return false;
      }
    }
  }
  return options_changed || save_needed;
}

// ---- Loading ------------------------------------------------------------------------------------

void spawn_loading(engine::World& world) {
  spawn_camera(world, Screen::Loading);
  auto& screen = resource_or_default<loading_view::LoadingScreen>(world);

  // A rematch loads behind a blank screen: no picture, no lines.
  if (const auto* rematch = world.find_resource<Rematch>(); rematch != nullptr && rematch->rematch) {
    // The mode resource is not touched on this path, so `spawn_return` still sees the mode of the
    // match being replayed. The rematch flag also stays set, since drawing and loading both read
    // it afterwards.
    screen = loading_view::LoadingScreen{};
    screen.shown_at = now(world);
    return;
  }

  const auto& setup = world.resource<setup::MatchSetup>();
  const auto* running = world.find_resource<story::Running>();
  const std::uint8_t mode = load_mode(running, setup);
  // Kept as a resource because `spawn_return` needs the mode once the match is over.
  resource_or_default<loading::Mode>(world).value = mode;
  const std::uint32_t entry = resource_or_default<loading::LoadingCards>(world).match_entry(mode);

  loading_view::LoadingScreen next;
  const bool lesson = running != nullptr && running->lesson();
  if (const auto* look = world.find_resource<look::Look>()) {
    // `game_mode_of` recovers the mode from the rules, as the set-up is only asked for its rules
    // here.
    next.mode_text = loading_view::mode_line(*look, running != nullptr ? *running : story::Running{},
                                             game_mode_of(setup.rules));
    next.second_text =
        lesson ? loading_view::instructor_line(*look)
               : loading_view::difficulty_line(*look, static_cast<std::uint8_t>(setup.rules.difficulty));
  }
  if (auto* disc = world.find_resource<setup::Disc>()) {
    next.picture = loading::picture(disc->iso, world.resource<engine::Assets<engine::Image>>(), entry);
  }
  next.shown_at = now(world);
  // Entries 26 to 29 are the paired pictures, and the slot is the offset from 26: entry 28 gives
  // slot 2. `spawn_return` does the reverse, adding 26 to a slot, so the two must change together.
  next.pair = entry >= 26 && entry <= 29;
  next.slot = next.pair ? static_cast<std::uint8_t>(entry - 26) : 0;
  // Stage 0 means not loaded yet: it lets `load_after_a_frame` work and makes `loading_keys`
  // ignore presses.
  next.stage = 0;
  next.school = lesson;
  next.demo = mode == loading::Mode::kDemo;
  if (const auto* options = world.find_resource<options::Options>()) next.layout = options->layout(0);
  // Looks the resource up again, as others may have been inserted since `screen` was taken.
  world.resource<loading_view::LoadingScreen>() = std::move(next);
}

void load_after_a_frame(engine::World& world, engine::Local<LoadClock> clock) {
  auto& screen = world.resource<loading_view::LoadingScreen>();
  // Once the stage has moved on, the match is loaded and waiting for a press; loading again would
  // replace it.
  if (screen.stage != 0) return;

  const double t = now(world);
  ++clock->frames;
  if (!clock->start) clock->start = t;
  auto* rematch = world.find_resource<Rematch>();
  const bool again = rematch != nullptr && rematch->rematch;
  // Both conditions must hold: enough frames, so the picture has a chance to appear before the
  // load runs inside this call, and enough time. At the shorter pace a load that reaches its frame
  // count after 0.1 s still waits until 0.3 s. A rematch skips both, having no picture to show.
  if (!again && (clock->frames < kFramesBeforeLoad || t - *clock->start < loading_wait(pace::ORIGINAL)))
    return;
  *clock = LoadClock{};

  // A failed load leaves the error as the menu's message and goes back there, before anything
  // below can use a match that was not loaded.
  if (auto loaded = setup::load_match(world); !loaded) {
    const std::string error = loaded.error().to_string();
    engine::log::error("game", "could not load the match: {}", error);
    resource_or_default<menu::Message>(world).text = "Could not load the match: " + error;
    request(world, Screen::Menu);
    return;
  }

  stage_lesson(world);

  // The online front end records what was loaded; an online match waits in the lobby.
  const bool marked = online::mark_loaded(world);
  const auto& setup = world.resource<setup::MatchSetup>();
  const bool online = marked || setup.online;
  const Screen next = online ? Screen::Lobby : Screen::Playing;
  const auto* waits = world.find_resource<loading_view::Waits>();
  // Demos, online matches and rematches go on without a press. `again` was read earlier, so
  // clearing the rematch flag below does not affect it.
  const bool wait = waits != nullptr && waits->wait && !setup.demo && !online && !again;
  if (rematch != nullptr) rematch->rematch = false;
  if (wait) {
    // Stage 1 hands control to `loading_keys`, and this function does nothing more for this match.
    world.resource<loading_view::LoadingScreen>().stage = 1;
    return;
  }
  request(world, next);
}

// True if one of the three keys, or the south button of any connected pad, went down this frame;
// holding a button does not count, so one press moves one stage.
bool loading_press(engine::World& world) {
  if (const auto* keys = world.find_resource<engine::ButtonInput<engine::KeyCode>>()) {
    for (const engine::KeyCode k : {engine::KeyCode::Enter, engine::KeyCode::Space, engine::KeyCode::KeyJ})
      if (keys->just_pressed(k)) return true;
  }
  bool pad = false;
  engine::Query<const engine::Gamepad&>(world).each([&](const engine::Gamepad& g) {
    if (g.just_pressed(engine::GamepadButton::South)) pad = true;
  });
  return pad;
}

void loading_keys(engine::World& world) {
  auto& screen = world.resource<loading_view::LoadingScreen>();
  if (screen.stage == 0 || !loading_press(world)) return;
  const auto* options = world.find_resource<options::Options>();
  // Missing options mean no help here, whereas the match HUD treats them as help on.
  const bool help = options != nullptr && options->on(options::byte::HELP);
  // While `next_stage` gives another stage, a press only turns the page; when it gives none, the
  // match begins.
  if (const auto next = loading_view::next_stage(screen, help)) {
    screen.stage = next->stage;
    screen.defence = next->defence;
    return;
  }
  request(world, Screen::Playing);
}

void draw_loading(engine::World& world) {
  std::vector<look::Piece> pieces;
  const auto* rematch = world.find_resource<Rematch>();
  const auto* look = world.find_resource<look::Look>();
  auto* labels = world.find_resource<look::Labels>();
  const auto* screen = world.find_resource<loading_view::LoadingScreen>();
  const Screen state = world.resource<engine::State<Screen>>().get();
  // When this fails, `pieces` stays empty and is still shown below, which clears the screen for a
  // rematch.
  if ((rematch == nullptr || !rematch->rematch) && look != nullptr && labels != nullptr &&
      screen != nullptr) {
    const auto* art = world.find_resource<art::Art>();
    const loading_view::LoadingArt* spinner = art != nullptr && art->loading ? &*art->loading : nullptr;
    const auto art_picture =
        art != nullptr ? loading_view::art_picture(art->cards, screen->stage) : std::nullopt;
    const double elapsed_ms = (now(world) - screen->shown_at) * 1000.0;
    loading_view::pieces(pieces, *look, *labels, world.resource<engine::Assets<engine::Image>>(), spinner,
                         art_picture, elapsed_ms, *screen);
  }
  engine::Commands commands(world);
  look::SlotNodes slots(world);
  // Uses the current screen instead of a fixed one, so the drawing is not tied to `Loading`.
  look::show(commands, slots, pieces, state);
}

// ---- Returning ----------------------------------------------------------------------------------

void spawn_return(engine::World& world) {
  spawn_camera(world, Screen::Returning);
  const std::uint8_t mode = resource_or_default<loading::Mode>(world).value;
  const auto* save = world.find_resource<story::Save>();
  const auto* setup = world.find_resource<setup::MatchSetup>();
  const auto* options = world.find_resource<options::Options>();
  auto& after = resource_or_default<AfterGame>(world);
  // Compares the option bytes now with those kept in `AfterGame`, so a switch flipped and flipped
  // back does not count as a change.
  const bool changed = options != nullptr && options->bytes != after.options;
  after.offer_save = offers_save(setup != nullptr && setup->online, mode, return_page(world),
                                 save != nullptr ? &save->story : nullptr, changed, after.save_needed);

  // An empty story stands in when there is no save; being a named local, it lives as long as the
  // reference to it.
  const kovo_sim::career::story::Story fresh;
  const auto& story = save != nullptr ? save->story : fresh;
  const auto* disc = world.find_resource<setup::Disc>();
  const std::uint32_t unlocked = disc != nullptr ? unlocked_cards(disc->cards, story) : 0;
  // The answer is one of several kinds of card, and the branches below fill the screen for
  // whichever it holds. A kind not handled there leaves a screen without a picture.
  const loading::ReturnCard card =
      resource_or_default<loading::LoadingCards>(world).back(mode, unlocked, story_progress(story));

  loading_view::LoadingScreen next;
  next.shown_at = now(world);
  auto& images = world.resource<engine::Assets<engine::Image>>();
  if (const auto* picture = std::get_if<loading::ReturnCard::Picture>(&card.what)) {
    if (auto* d = world.find_resource<setup::Disc>())
      next.picture = loading::picture(d->iso, images, picture->entry);
  } else if (const auto* pair = std::get_if<loading::ReturnCard::Pair>(&card.what)) {
    next.pair = true;
    next.slot = pair->slot;
    if (auto* d = world.find_resource<setup::Disc>())
      next.picture = loading::picture(d->iso, images, pair->slot + 26u);
  } else if (const auto* unlock = std::get_if<loading::ReturnCard::Unlocked>(&card.what)) {
    // The drawn value is discarded and only the draw itself matters; removing the call as unused
    // would alter the session's later draws.
    if (auto* dice = world.find_resource<session::Session>()) (void)dice->draw();
    next.tip = true;
    next.tip_card = unlock->card;
    // Checks the list's length first, as index 26 may lie beyond the cards that were loaded.
    if (const auto* art = world.find_resource<art::Art>(); art != nullptr && art->cards.size() > kUnlockArt)
      next.picture = art->cards[kUnlockArt];
  }
  resource_or_default<loading_view::LoadingScreen>(world) = std::move(next);
}

void return_after_the_load(engine::World& world) {
  const auto& screen = resource_or_default<loading_view::LoadingScreen>(world);
  // Runs every frame, so nothing below happens until the card has been up for the full hold, 3.27
  // or 0.6 seconds.
  if (now(world) - screen.shown_at < return_hold(pace::ORIGINAL)) return;

  auto& after = resource_or_default<AfterGame>(world);
  auto& card = resource_or_default<card::Card>(world);
  auto* save = world.find_resource<story::Save>();
  if (after.offer_save && save != nullptr) {
    // Cleared as the flow begins, so later frames continue the flow held in `card` instead of
    // starting a new one.
    after.offer_save = false;
    const auto* options = world.find_resource<options::Options>();
    card::Flow flow;
    flow.task = card::kSave;
    flow.holds = card::holds_of(save->path);
    // Missing options count as auto-save on, which opens on the checking card; with it off, the
    // player is asked first.
    flow.auto_save = options == nullptr || options->on(options::byte::AUTOSAVE);
    flow.state = card::kRunning;
    flow.show(flow.auto_save ? card::Shows::Checking : card::Shows::SaveAsk);
    card.flow = flow;
  }
  // Drops the offer also when there was no save to write, so it cannot linger into a later return.
  after.offer_save = false;
  card.closed_this_frame = false;
  if (card.flow.state != card::kClosed && save != nullptr) {
    menu::MenuInput::Lock lock;
    const pads::PadNav* nav = world.find_resource<pads::PadNav>();
    const pads::PadNav none{};
    const auto* keys = world.find_resource<engine::ButtonInput<engine::KeyCode>>();
    // Empty inputs replace missing resources, so the flow still gets its time step and can advance
    // without a press.
    const engine::ButtonInput<engine::KeyCode> no_keys;
    const menu::MenuInput input(keys != nullptr ? *keys : no_keys, menu::MenuInput::Pads(world),
                                nav != nullptr ? *nav : none, lock);
    card.flow.keys(card::Presses{input.up(), input.down(), input.confirm()},
                   world.resource<engine::RealTime>().delta_secs_f64());
    // Until the flow has settled, this returns each frame without asking for the menu, which keeps
    // the return screen up.
    if (!boot::settle(card, *save)) return;
  }
  request(world, Screen::Menu);
}

void leave_return(engine::World& world) {
  auto& next = world.resource<engine::NextState<Screen>>();
  // Acts only on a pending change to the menu, and only when no transition is under way, so a
  // running one is not restarted.
  if (next.pending() != std::optional<Screen>(Screen::Menu) || !transition::idle(world)) return;
  const auto page = return_page(world);
  const auto* menus = world.find_resource<menu::Menus>();
  const auto* save = world.find_resource<story::Save>();
  // Here and at the screen lookup below, giving up leaves the pending request in place, so the
  // menu still opens, just without the animation.
  if (!page || menus == nullptr) return;
  const kovo_sim::career::story::Story fresh;
  const auto screen = menu::screen_of(*page, menus->career_pick, save != nullptr ? save->story : fresh);
  if (!screen) return;
  // Withdraws the direct change, as the transition now carries the menu as its own next screen;
  // leaving it pending would switch screens before the animation.
  next.reset();
  transition::ScreenChange change;
  change.from = kReturnScreen;
  change.to = *screen;
  change.next_screen = Screen::Menu;
  // For these three screens the clip list is set but empty, which differs from leaving it unset as
  // for the others.
  if (*screen == 59 || *screen == 60 || *screen == 96) change.clips = std::vector<std::string_view>{};
  resource_or_default<transition::Transition>(world).begin(change, now(world));
}

// ---- Leaving Playing ----------------------------------------------------------------------------

void leave(engine::World& world) {
  // A match can be left while paused; without this the virtual clock would stay stopped on the
  // screens that follow.
  if (auto* time = world.find_resource<engine::VirtualTime>()) time->unpause();
  const auto* sim = world.find_resource<Sim>();
  auto* dice = world.find_resource<session::Session>();
  // Carries the match's random generator back into the session, so later draws go on from where
  // the match ended instead of repeating the sequence from before it.
  if (sim != nullptr && dice != nullptr) dice->rng = sim->world.generator;
}

}  // namespace kovo_game::game

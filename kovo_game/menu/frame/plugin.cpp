/*
 * Surrounds menu navigation with the work each visit and each frame of the menu needs. On entry
 * the page stack is rebuilt so that the player lands back where a match or career step left off,
 * and the text nodes and camera are spawned. Each frame one ordered chain takes in typed names,
 * lets navigation change the stack, then derives from that stack the film to play, the reward card
 * to show and the page transition to start. The systems share the Menus resource, and several
 * values in it are one-shot: whoever acts on them takes them out. Resources are compared through
 * the change-detection bypass before being written, so an idle frame marks nothing as changed.
 */
#include "kovo_game/menu/frame/plugin.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "engine/app/log.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_assets/art/fe.hpp"
#include "kovo_game/data/highscores.hpp"
#include "kovo_game/data/rewards.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/picture.hpp"
#include "kovo_game/menu/draw/baller_preview.hpp"
#include "kovo_game/menu/draw/draw.hpp"
#include "kovo_game/menu/draw/screens.hpp"
#include "kovo_game/menu/flows/attract.hpp"
#include "kovo_game/menu/flows/save_data.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/frame/navigate.hpp"
#include "kovo_game/menu/keys/my_team_pages.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "kovo_game/pages/baller/rows.hpp"
#include "kovo_game/pages/rewards/rewards_view.hpp"
#include "kovo_game/transitions/transition.hpp"
#include "kovo_render/picture/convert.hpp"

#include <fmt/format.h>

namespace kovo_game::menu {

namespace {

using K = PageKind;
namespace career = kovo_sim::career::story;

// The events whose way back passes through a Tournament page. For the others entered_stack puts
// UpdateTeam directly on the City page.
bool is_tournament_event(std::uint64_t event) {
  return event == 2 || event == 3 || event == 5 || event == 7 || event == 8 || event == 9;
}

}  // namespace

// Rebuilds the trail of pages under the return page, so that backing out walks through the pages
// the player would have come by. With Title and MainMenu at the bottom, an UpdateTeam return for
// event 5 becomes Title, MainMenu, PlayIt, Difficulty, ChooseBaller, CityMap, City, Tournament,
// UpdateTeam.
Stack entered_stack(Stack stack, std::optional<Page> return_page, const std::optional<UpdateTeam>& update,
                    bool online_pick) {
  // These two entries use the stack exactly as it was left. spawn_menu tests the same two
  // conditions to hold on to the return page, so the two tests must change together.
  if (top(stack).page.is(K::Title) || online_pick) return stack;
  // At most the two lowest entries survive; deeper pages from the last visit would otherwise pile
  // up under the new trail.
  if (stack.size() > 2) stack.resize(2);
  if (!return_page) return stack;
  const Page r = *return_page;
  auto push = [&](Page page, std::uint64_t cursor) { stack.push_back(Entry{page, cursor}); };

  // Only UpdateTeam and Tournament name an event. A City return leaves this empty, so the block
  // below does not push a second City under it.
  std::optional<std::uint64_t> event;
  if (r.is(K::UpdateTeam) && update) event = update->event;
  if (r.is(K::Tournament)) event = r.first;
  const bool congratulated_career = r.is(K::Congratulations) && r.first == 1;
  if (r.is(K::CityMap) || r.is(K::City) || r.is(K::UpdateTeam) || r.is(K::Tournament) ||
      congratulated_career) {
    push(Page(K::PlayIt), 2);
    push(Page(K::Difficulty), 2);
    push(Page(K::ChooseBaller), 0);
    if (!r.is(K::CityMap)) push(Page(K::CityMap), 0);
  }
  if (r.is(K::Congratulations) && r.first == 0) push(Page(K::LeagueChallenge), 0);
  // The range check comes before city_of, so an event number past the table only loses its City
  // and Tournament pages.
  if (event && *event < career::EVENTS.size()) {
    const std::uint8_t city = career::city_of(*event);
    const std::vector<std::uint8_t> events = career::city_events(city);
    // The City cursor is the event's position in that city's list, not its number: in a list of 4,
    // 7, 8 event 7 gives row 1. An event missing from the list gives row 0.
    const auto at = std::find(events.begin(), events.end(), static_cast<std::uint8_t>(*event));
    push(Page::city(city), at == events.end() ? 0 : static_cast<std::uint64_t>(at - events.begin()));
    if (r.is(K::UpdateTeam) && is_tournament_event(*event)) push(Page::tournament(*event), 0);
  }
  push(r, r.is(K::PlayIt) ? 3 : 0);
  return stack;
}

// Chooses the movie the top page wants beside it; no value means none. It only reads state, so
// moves_panel can ask every frame and compare the answer with what is already wanted.
std::optional<std::string> film_room_path(const Menus& menus, const setup::Disc& disc,
                                          const story::Story& story) {
  const Page& page = menus.top().page;
  switch (page.kind) {
    case K::EditMoves:
    case K::MoveList:
    case K::MoveAsk:
    case K::MoveGallery: {
      const MovesState& m = menus.moves_state;
      // preview_move may lie past the disc's move list, so it is checked before it indexes the
      // list.
      if (!m.preview || m.preview_move >= disc.moves.size()) return std::nullopt;
      // The move record's movie number; a negative one plays the film room's stand-in.
      const std::int16_t n = disc.moves[m.preview_move].column2;
      if (n < 0) return std::string("/MOVIES/FILMROOM/TEMP.NFX");
      // The number is padded to at least two digits: 7 gives XMT0007.NFX and 12 gives XMT0012.NFX.
      return fmt::format("/MOVIES/FILMROOM/XMT00{:02}.NFX", n);
    }
    case K::Rewards:
    case K::RewardAsk:
    case K::DevelopmentAsk: {
      static constexpr std::array<std::string_view, 4> kTrophies{
          "/MOVIES/XLP0012.NFX", "/MOVIES/XLP0014.NFX", "/MOVIES/XLP0013.NFX", "/MOVIES/XLP0015.NFX"};
      const std::uint32_t trophies = story.trophies();
      // The trophies word holds one byte for each of four trophies, lowest byte first. With info 2
      // and a word of 0x00020000, the shift by 16 leaves 2, so the third path plays. Info is
      // capped at 3, which keeps both the shift and the table index in range.
      if (menus.rewards.tab == 5) {
        const std::uint64_t i = std::min<std::uint64_t>(menus.rewards.info, 3);
        if (((trophies >> (8 * i)) & 0xFF) == 0) return std::nullopt;
        return std::string(kTrophies[i]);
      }
      // Outside tab 5 only the lowest bit of each byte counts. The word 0x00020000 therefore plays
      // a film on tab 5 but none here.
      if ((trophies & 0x01010101u) != 0) return std::string("/MOVIES/XLP0009.NFX");
      return std::nullopt;
    }
    default: {
      const auto screen = screen_of(page, menus.career_pick, story);
      if (!screen) return std::nullopt;
      const auto loop = screen_loop(*screen);
      if (!loop) return std::nullopt;
      return std::string(loop->path);
    }
  }
}

// Runs on each entry to the Menu screen. The return page is taken out first, so it is used for one
// entry only, unless the stack is one that entered_stack leaves alone.
void spawn_menu(engine::Commands commands, engine::ResMut<Menus> menus) {
  std::optional<Page> back = std::exchange(menus->return_page, std::nullopt);
  if (top(menus->stack).page.is(K::Title) || menus->online_sides) {
    menus->return_page = back;  // kept for an entry that takes it
  }
  menus->stack = entered_stack(std::move(menus->stack), back, menus->update, menus->online_sides.has_value());

  // Every entity spawned here carries this, so leaving the menu removes them all and the next
  // entry does not double them.
  const engine::DespawnOnExit<Screen> on_exit{Screen::Menu};
  engine::Camera camera;
  camera.clear =
      engine::ClearConfig::custom(engine::Color::srgb(kMenuClear[0], kMenuClear[1], kMenuClear[2]));
  commands.spawn(camera, engine::Camera2d{}, on_exit);
  // The plain texts, 40 pixels in from the window's edges: the title, the body under it with a
  // 24 pixel gap, and the key hint.
  engine::TextNode title;
  title.size = 44.0f;
  title.color = engine::Color::srgb(1.0f, 0.82f, 0.25f);
  commands.spawn(engine::Node{engine::Val::px(40), engine::Val::px(40), engine::Val::automatic(),
                              engine::Val::automatic()},
                 title, TitleText{}, on_exit);
  engine::TextNode body;
  body.size = 24.0f;
  commands.spawn(engine::Node{engine::Val::px(40), engine::Val::px(108), engine::Val::automatic(),
                              engine::Val::automatic()},
                 body, BodyText{}, on_exit);
  engine::TextNode hint;
  hint.size = 18.0f;
  hint.color = engine::Color::srgb(0.6f, 0.6f, 0.65f);
  // The hint is placed by a share of the window's height, so it stays near the bottom at any size.
  commands.spawn(engine::Node{engine::Val::px(40), engine::Val::percent(90), engine::Val::automatic(),
                              engine::Val::automatic()},
                 hint, HintText{}, on_exit);
}

// Runs every frame but spawns once per visit: it waits until the art resource exists, then finds
// its own node and stops.
void menu_bg(engine::Commands commands, engine::OptRes<art::Art> art,
             engine::Query<engine::Entity, engine::With<MenuBg>> bg) {
  if (!art || !bg.empty()) return;
  const auto& set = art->backdrops;
  // Index 18 is used only when the set has at least 19 pictures; a shorter set falls back to its
  // first one.
  engine::Handle<engine::Image> image = set.size() >= 19 ? set[18]
                                        : !set.empty()   ? set[0]
                                                         : engine::Handle<engine::Image>{};
  // Under every other node: it comes after the plain texts, which it would otherwise cover.
  commands.spawn(engine::Node::full(),
                 engine::ImageNode(
                     image, engine::Color::srgba(kPlainTint[0], kPlainTint[1], kPlainTint[2], kPlainTint[3])),
                 engine::GlobalZIndex{-1}, MenuBg{}, engine::DespawnOnExit<Screen>{Screen::Menu});
}

// The pattern's "%1d" is replaced by the seat counted from 1, so seat 0 becomes PLAYER1 with the
// built-in pattern. A text without that mark is returned unchanged, the same for each seat.
std::string default_user_name(const look::Look* look, std::size_t seat) {
  std::string name = look != nullptr ? look->text("entername.txt", 45).value_or("PLAYER%1d") : "PLAYER%1d";
  const std::size_t at = name.find("%1d");
  if (at != std::string::npos) name.replace(at, 3, std::to_string(seat + 1));
  return name;
}

// Turns finished typing into a seat's name. It must come after type_text in the chain.
void commit_name(engine::Res<typing::Typing> typing, engine::OptRes<look::Look> look,
                 engine::ResMut<Menus> menus, engine::ResMut<story::Save> save,
                 engine::ResMut<setup::MatchSetup> setup, engine::ResMut<Message> message) {
  // typing_seat tells that the typing was for a seat's name; without it the finished text is not
  // touched here.
  if (typing->finished == 0 || !menus.bypass_change_detection().typing_seat) return;
  // Taking the seat out makes the commit happen once, and clearing typed_name keeps this text out
  // of the next entry.
  const std::size_t seat = *std::exchange(menus->typing_seat, std::nullopt);
  std::string text = std::exchange(menus->typed_name, std::string());
  // Spaces alone count as no name. The text itself is passed on untrimmed; trimming here serves
  // only the test.
  if (kovo_base::trim(text).empty()) text = default_user_name(look ? look.get() : nullptr, seat);
  std::uint8_t state = NameEntry::kNamed;
  // A returned text is the reason for refusal. It is shown as the message and the seat goes back
  // to choosing instead of being named.
  if (auto refused = highscores::name_seat(save->story, *setup, seat, text)) {
    message->text = *refused;
    state = NameEntry::kChoosing;
  } else {
    (void)save->story.trophy_rewards();
    message->text = "Welcome, " + std::string(kovo_base::trim(text));
  }
  if (seat < menus->name_entries.size()) {
    NameEntry entry;
    entry.state = state;
    menus->name_entries[seat] = entry;
  }
}

// Clears the cheat words on arrival at the main menu, not on every frame spent there. The
// remembered flag starts false, so the first frame at home also clears them.
void reset_cheats_at_home(engine::Res<Menus> menus, engine::ResMut<cheats::Settings> cheats,
                          engine::Local<bool> was_home) {
  const bool at_home = top(menus->stack).page.is(K::MainMenu);
  if (at_home && !*was_home) cheats->words.fill(0);
  *was_home = at_home;
}

// Passes the top page's film to the film room. Running after navigate, it sees the page chosen in
// this same frame.
void moves_panel(engine::Res<Menus> menus, engine::Res<setup::Disc> disc, engine::Res<story::Save> save,
                 engine::ResMut<movie::FilmRoom> room, engine::OptResMut<ballers::Preview> preview) {
  std::optional<std::string> path = film_room_path(*menus, *disc, save->story);
  // An unchanged page leaves the movie playing.
  if (room.bypass_change_detection().wanted != path) room->wanted = std::move(path);
  // The move pages show their film where the baller stands, so his model steps aside there.
  if (!preview) return;
  const Page& top = menus->top().page;
  // MoveGallery also has a film but is not in this list, so the model is not hidden there.
  const bool film = top.is(K::EditMoves) || top.is(K::MoveList) || top.is(K::MoveAsk);
  const engine::Visibility wanted = film ? engine::Visibility::Hidden : engine::Visibility::Inherited;
  if (preview.bypass_change_detection()->image_visibility != wanted) preview->image_visibility = wanted;
}

namespace {

bool on_reward_page(const Page& page) {
  return page.is(K::Rewards) || page.is(K::RewardAsk) || page.is(K::DevelopmentAsk);
}

// Resets the whole turn, including the back picture stored in it, so a caller must clear before it
// stores a new back.
void clear_big_card(Menus& menus, rewards_view::BigCard& big, rewards_view::Turn& turn) {
  turn = rewards_view::Turn{};
  menus.rewards.back = false;
  big.card.reset();
}

// Frame 0 of sheet `number`'s first picture as an engine image; none past the list or without one.
std::optional<rewards_view::CardPicture> cut_card(
    const std::optional<std::vector<kovo_assets::ssh::Sheet>>& sheets, std::size_t number,
    engine::Assets<engine::Image>& images) {
  // An unread sheet list and a number past its end are treated alike: no picture.
  if (!sheets || number >= sheets->size()) return std::nullopt;
  const auto picture = look::sprite_crop((*sheets)[number], 0, 0);
  if (!picture) return std::nullopt;
  rewards_view::CardPicture out;
  out.image = images.add(kovo_render::convert::image(*picture));
  out.width = static_cast<float>(picture->width);
  out.height = static_cast<float>(picture->height);
  out.picture = number;
  return out;
}

// A sheet file that cannot be read leaves its cards unshown; it is warned of once and not read
// again (the disc's misses), however often the page asks for a card.
void read_sheets(std::optional<std::vector<kovo_assets::ssh::Sheet>>& cache, setup::Disc& disc,
                 misses::Misses* misses, std::string_view path) {
  if (cache) return;
  cache = misses::read_once(misses, "menu", "reward cards", path,
                            [&] { return kovo_assets::fe::read(disc.iso, path); });
}

}  // namespace

// Keeps the enlarged reward card in step with the one being viewed. The sheets stay loaded while a
// reward page is on top, and `made` remembers the front picture last cut, so images are made only
// when the card changes.
void reward_card_picture(engine::ResMut<Menus> menus, engine::ResMut<setup::Disc> disc,
                         engine::Res<story::Save> save, engine::Res<engine::RealTime> time,
                         engine::ResMut<engine::Assets<engine::Image>> images,
                         engine::ResMut<rewards_view::BigCard> big, engine::ResMut<rewards_view::Turn> turn,
                         engine::Local<CardSheets> sheets, engine::OptResMut<misses::Misses> misses) {
  // Read through the bypass first, so that an unchanged frame marks nothing changed.
  const Menus& seen = menus.bypass_change_detection();
  const Page& page = seen.top().page;
  if (on_reward_page(page)) {
    std::optional<kovo_assets::db::Card> card;
    if (seen.rewards.viewing) {
      const auto viewable = rewards_view::viewable(disc.bypass_change_detection().cards, save->story);
      // A card number past the viewable list leaves no card, which clears the picture below just
      // as closing the view does.
      if (seen.rewards.card < viewable.size()) card = viewable[static_cast<std::size_t>(seen.rewards.card)];
    }
    if (card) {
      const std::size_t front = rewards_view::front_picture(*card);
      if (sheets->made != front) {
        // This has to precede the cutting: it resets the turn, and would wipe a back picture
        // stored before it.
        clear_big_card(*menus, *big, *turn);
        misses::Misses* missed = misses ? misses.get() : nullptr;
        read_sheets(sheets->fronts, *disc, missed, kCardFronts);
        read_sheets(sheets->backs, *disc, missed, kCardBacks);
        big->card = cut_card(sheets->fronts, front, *images);
        if (const auto back = rewards_view::back_picture(*card))
          turn->back = cut_card(sheets->backs, *back, *images);
        // Set even when a picture could not be cut, so a card without one is not tried again each
        // frame.
        sheets->made = front;
      }
    } else {
      // Forgetting the number makes viewing the same card again cut it anew, since its picture is
      // cleared here.
      sheets->made.reset();
      if (big.bypass_change_detection().card) clear_big_card(*menus, *big, *turn);
    }
  } else {
    // Off the reward pages the sheets are dropped as well, and are read again on the next visit.
    sheets->fronts.reset();
    sheets->backs.reset();
    sheets->made.reset();
    if (big.bypass_change_detection().card) clear_big_card(*menus, *big, *turn);
  }
  // The flip, whatever the page; written only while something moves or was asked for.
  rewards_view::Turn next = turn.bypass_change_detection();
  bool back = seen.rewards.back;
  // The step works on copies, and the results are compared with the stored values before anything
  // is written back.
  rewards_view::step_turn(next, back, time->elapsed_secs_f64());
  const rewards_view::Turn& before = turn.bypass_change_detection();
  if (next.turning != before.turning || next.started != before.started || next.squash != before.squash ||
      next.up != before.up || next.shown != before.shown)
    *turn = std::move(next);
  if (back != seen.rewards.back) menus->rewards.back = back;
}

// Question and slot pages stand for the page they lie over, so opening one starts no page
// transition. Only one level is looked through.
const Page& screen_page(const Stack& stack) {
  const Entry& top_entry = top(stack);
  if (stack.size() < 2) return top_entry.page;
  static constexpr std::array kAsks{
      K::CourtConfirm,     K::RulesCancelAsk, K::CareerSlot,      K::PremadeAsk, K::RewardAsk,
      K::DevelopmentAsk,   K::BallerSlot,     K::BallerWizardAsk, K::BallerAsk,  K::MoveAsk,
      K::OptionsCancelAsk, K::DeleteList,     K::DeleteAsk,       K::TraxAsk};
  for (const K ask : kAsks)
    if (top_entry.page.is(ask)) return stack[stack.size() - 2].page;
  return top_entry.page;
}

// The pairs are stored in the forward direction and turned round when going back. Going back from
// 5 to 3 matches the pair 3, 5; going from 5 to 3 as a forward step does not.
bool linked_screens(std::uint16_t from, std::uint16_t to, bool back) {
  static constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 6> kLinked{
      {{3, 5}, {3, 6}, {3, 102}, {5, 105}, {102, 103}, {102, 104}}};
  if (back) std::swap(from, to);
  return std::find(kLinked.begin(), kLinked.end(), std::pair{from, to}) != kLinked.end();
}

// Compares the screen on show with the one recorded last frame and starts at most one transition.
// A pending load goes first, then queued movies, then an ordinary change of screen.
void watch_screens(Menus& menus, const story::Story& story, ScreenRecord& record,
                   transition::Transition& transition, engine::NextState<Screen>& next, double now) {
  const Page page = screen_page(menus.stack);
  const std::optional<std::uint16_t> n = screen_of(page, menus.career_pick, story);
  // Copied before the record is overwritten, because the comparisons below need last frame's
  // screen and stack length.
  const ScreenRecord before = record;
  if (n) {
    // Arriving afresh at the main menu or My Team puts the cursor on the first row.
    const bool fresh = !before.seen || before.screen != *n;
    if (fresh && ((*n == 6 && page.is(K::MyTeam)) || (*n == 3 && page.is(K::MainMenu))))
      menus.stack.back().cursor = 0;
    // Written before the idle test, so a change made while a transition runs is recorded and does
    // not start a late one afterwards. A page without a screen number skips this, and the next
    // numbered page is compared with the last numbered one.
    record = ScreenRecord{true, *n, menus.stack.size()};
  }
  if (!std::holds_alternative<transition::phase::Idle>(transition.phase)) return;
  if (n && *n == 99) transition.title_seen = true;

  transition::ScreenChange change;
  change.alt_clip = menus.career_pick == 2;
  // The request to load is withdrawn and handed to the transition as its next screen; left
  // pending, it would switch screens without the transition.
  if (n && next.pending() == Screen::Loading) {
    next.reset();
    change.from = *n;
    change.to = 44;
    change.next_screen = Screen::Loading;
    transition.begin(std::move(change), now);
    return;
  }
  // The queue is taken out even when no screen is found to play it over, so it never waits for a
  // later page.
  if (const std::optional<MovieRun> queue = std::exchange(menus.movie_queue, std::nullopt)) {
    if (!n) return;  // no screen to play them over
    menus.stack.back().cursor = 0;
    std::vector<std::string_view> clips;
    // The run is cut at the end of the film list: a run of 5 starting two before the end gives 2
    // clips.
    for (std::uint64_t i = 0; i < queue->length && queue->start + i < kFilmRoom.size(); ++i)
      clips.push_back(kFilmRoom[static_cast<std::size_t>(queue->start + i)]);
    change.clips = std::move(clips);
    change.from = *n;
    change.to = *n;
    transition.begin(std::move(change), now);
    return;
  }
  // The first screen after entering the menu has nothing before it and so appears without a
  // transition.
  if (!n || !before.seen || before.screen == *n) return;
  change.from = before.screen;
  change.to = *n;
  // A shorter stack means going back. Replacing the top page keeps the length and counts as
  // forward.
  change.back = menus.stack.size() < before.stack_length;
  // The delay and the link override serve one change. They are taken only here, so the returns
  // above leave them waiting for it.
  change.delay_ms = std::exchange(menus.transition_delay, 0.0f);
  const std::optional<bool> linked = std::exchange(menus.linked_override, std::nullopt);
  // An override wins in both directions: false silences a linked pair, true chimes for an unlisted
  // one.
  change.chime = linked.value_or(linked_screens(change.from, change.to, change.back));
  transition.begin(std::move(change), now);
}

void watch(engine::ResMut<Menus> menus, engine::Res<story::Save> save, engine::Res<engine::RealTime> time,
           engine::ResMut<ScreenRecord> record, engine::ResMut<transition::Transition> transition,
           engine::ResMut<engine::NextState<Screen>> next) {
  watch_screens(*menus, save->story, *record, *transition, *next, time->elapsed_secs_f64());
}

// Run on leaving the menu; otherwise the next entry would be compared with the last visit's screen
// and could start a transition.
void forget_screen(engine::ResMut<ScreenRecord> record) { *record = ScreenRecord{}; }

// Each resource is inserted only if absent, so values put in before this plugin is built are kept.
void MenuPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(Menus{});
  app.insert_resource_if_absent(card::Card{});
  app.insert_resource_if_absent(CheatEntries{});
  app.insert_resource_if_absent(cheats::Settings{});
  app.insert_resource_if_absent(Message{});
  app.insert_resource_if_absent(typing::Typing{});
  app.insert_resource_if_absent(look::Labels{});
  app.insert_resource_if_absent(movie::FilmRoom{});
  app.insert_resource_if_absent(rewards_view::BigCard{});
  app.insert_resource_if_absent(misses::Misses{});
  app.insert_resource_if_absent(rewards_view::Turn{});
  app.insert_resource_if_absent(ScreenRecord{});
  app.insert_resource_if_absent(transition::Transition{});
  app.init_asset<engine::Image>();
  app.insert_resource_if_absent(teams::TeamEditing{});
  // What navigation edits; the start-up's own values, inserted before, stay.
  app.insert_resource_if_absent(ballers::Editing{});
  app.insert_resource_if_absent(ballers::Preview{});
  app.insert_resource_if_absent(story::Running{});
  app.insert_resource_if_absent(setup::MatchSetup{});
  app.insert_resource_if_absent(audio::AudioSettings{});
  app.insert_resource_if_absent(audio::Preview{});
  app.insert_resource_if_absent(pads::PadSettings{});
  app.insert_resource_if_absent(options::Options{});
  app.add_systems(engine::OnEnter(Screen::Menu), spawn_menu);
  app.add_systems(engine::OnExit(Screen::Menu), forget_screen);
  app.add_systems(engine::Startup, apply_settings);
  // Any screen: it waits for the disc, then repairs the save's legend cards once.
  app.add_systems(engine::Update, rewards::repair_card_unlocks);
  // Any screen: the reward outfits offered follow the save while a baller is edited.
  app.add_systems(engine::Update, ballers::refresh_outfit_extras);
  // The order carries data within one frame: typing ends before its name is committed, both come
  // before navigation, and the film, the card and the screen watch follow it to see the new stack.
  // Drawing comes after the watch, so its run condition can take account of a transition just
  // begun. The whole chain runs before the transition systems, which can then pick up that
  // transition in the same frame.
  app.add_systems(
      engine::Update,
      engine::chain(menu_bg, typing::type_text, commit_name, typing::show_keyboard, reset_cheats_at_home,
                    card_menu, attract::idle,
                    engine::system(navigate)
                        .run_if(transition::idle)
                        .run_if(static_cast<bool (*)(const engine::World&)>(attract::takes_presses)),
                    card_hold, reload_data, ballers::apply_commit, restore_records, teams::apply_commit,
                    moves_panel, reward_card_picture, watch, engine::system(draw).run_if(transition::draws),
                    ballers::preview)
          .before(transition::TransitionSystems)
          .run_if(engine::in_state(Screen::Menu)));
}

}  // namespace kovo_game::menu

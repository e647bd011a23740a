// The menu plugin: owns the front end while the Screen is Menu.
//
// It creates the menu resources (each only when absent, so whatever the start-up inserted
// stays), builds the menu's camera and plain text nodes on entering the Menu screen (rebuilding
// the stack for the page a finished match returns to), puts the saved settings into the live
// resources once after start-up, and runs the menu chain in Update while the Screen is Menu, in
// this order:
//   menu_bg, typing::type_text, commit_name, typing::show_keyboard, reset_cheats_at_home, card_menu,
//   attract::idle, navigate (while no transition plays and the demo lets presses through),
//   card_hold, reload_data, ballers::apply_commit, restore_records, teams::apply_commit,
//   moves_panel, reward_card_picture, watch, draw (while the transition lets the menus draw),
//   ballers::preview
// ahead of the page transitions; leaving the Menu screen forgets the watcher's screen. On every
// screen it keeps the edited baller's reward outfits up to date (ballers::refresh_outfit_extras).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/asset.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_game/data/cheats.hpp"
#include "kovo_game/data/misses.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/menu/draw/draw.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/rewards/rewards_view.hpp"
#include "kovo_game/transitions/movie.hpp"
#include "kovo_game/transitions/transition.hpp"

namespace kovo_game::ballers {
struct Preview;
}

namespace kovo_game::menu {

// The stack on entering the Menu screen: kept while the title page is on top or an online pick
// runs; otherwise cut to its first two entries and, when a finished match left a page to return
// to, rebuilt as the road to it.
[[nodiscard]] Stack entered_stack(Stack stack, std::optional<Page> return_page,
                                  const std::optional<UpdateTeam>& update, bool online_pick);

// The film-room movie the top page plays: a move's clip on the move pages while a preview is
// asked for, a trophy's clip or the rewards loop on the reward pages, else the loop movie of the
// page's screen.
[[nodiscard]] std::optional<std::string> film_room_path(const Menus& menus, const setup::Disc& disc,
                                                        const story::Story& story);

// -- The systems ------------------------------------------------------------------------------
void spawn_menu(engine::Commands commands, engine::ResMut<Menus> menus);
void menu_bg(engine::Commands commands, engine::OptRes<art::Art> art,
             engine::Query<engine::Entity, engine::With<MenuBg>> bg);
// The user name of a seat typed empty: the disc's name template, else "PLAYER%1d", with the seat
// number + 1.
[[nodiscard]] std::string default_user_name(const look::Look* look, std::size_t seat);
// In the frame a typed user name was finished: the name (or the seat's default for an empty one)
// joins the save's users and takes the seat, with "Welcome, " and the name on the message line;
// a refused one leaves its text there and the seat choosing again.
void commit_name(engine::Res<typing::Typing> typing, engine::OptRes<look::Look> look,
                 engine::ResMut<Menus> menus, engine::ResMut<story::Save> save,
                 engine::ResMut<setup::MatchSetup> setup, engine::ResMut<Message> message);
// Every cheat off when the main menu comes on top (once per arrival).
void reset_cheats_at_home(engine::Res<Menus> menus, engine::ResMut<cheats::Settings> cheats,
                          engine::Local<bool> was_home);
// The film-room movie the top page wants (written only when it changes) and, when the baller
// preview exists, its picture hidden on the move pages that show the film in its place.
void moves_panel(engine::Res<Menus> menus, engine::Res<setup::Disc> disc, engine::Res<story::Save> save,
                 engine::ResMut<movie::FilmRoom> room, engine::OptResMut<ballers::Preview> preview);

// The screen the menus showed last, as the screen watcher recorded it: whether one was recorded,
// its screen number and the page stack's length then. Leaving the Menu screen clears it, so the
// next visit's first screen starts no change from this visit's last.
struct ScreenRecord {
  bool seen = false;
  std::uint16_t screen = 0;
  std::size_t stack_length = 0;
  friend bool operator==(const ScreenRecord&, const ScreenRecord&) = default;
};

// The reward card sheets the enlarged card is cut from, each read on first use while a reward
// page is on top and dropped when another page comes on top.
struct CardSheets {
  std::optional<std::vector<kovo_assets::ssh::Sheet>> fronts;
  std::optional<std::vector<kovo_assets::ssh::Sheet>> backs;
  // The front picture last made into the big card, shown or not: a card whose picture cannot be
  // had is not remade every frame.
  std::optional<std::size_t> made;
};
inline constexpr std::string_view kCardFronts = "/FE/XAFERWD.BIN";
inline constexpr std::string_view kCardBacks = "/FE/XARWDBK.BIN";

// The enlarged reward card of the reward pages: remade from the sheets when the viewed card
// changes, dropped when no card is viewed or another page is on top; then its flip steps.
void reward_card_picture(engine::ResMut<Menus> menus, engine::ResMut<setup::Disc> disc,
                         engine::Res<story::Save> save, engine::Res<engine::RealTime> time,
                         engine::ResMut<engine::Assets<engine::Image>> images,
                         engine::ResMut<rewards_view::BigCard> big, engine::ResMut<rewards_view::Turn> turn,
                         engine::Local<CardSheets> sheets, engine::OptResMut<misses::Misses> misses);

// The page whose screen counts for changes: the top page, or the page under a question box.
[[nodiscard]] const Page& screen_page(const Stack& stack);
// Whether a change between two screens is linked (one clip runs on into the other): the pairs
// (3, 5), (3, 6), (3, 102), (5, 105), (102, 103) and (102, 104) forwards, or the other way round
// going back.
[[nodiscard]] bool linked_screens(std::uint16_t from, std::uint16_t to, bool back);
// One frame of the screen watcher over plain values: records the screen on show, then, while no
// change plays, begins the change its pages asked for: a pending switch to Loading (cancelled
// here and made the change's end), the queued film-room movies, or a change of screen.
void watch_screens(Menus& menus, const story::Story& story, ScreenRecord& record,
                   transition::Transition& transition, engine::NextState<Screen>& next, double now);
void watch(engine::ResMut<Menus> menus, engine::Res<story::Save> save, engine::Res<engine::RealTime> time,
           engine::ResMut<ScreenRecord> record, engine::ResMut<transition::Transition> transition,
           engine::ResMut<engine::NextState<Screen>> next);
// On leaving the Menu screen.
void forget_screen(engine::ResMut<ScreenRecord> record);

struct MenuPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::menu

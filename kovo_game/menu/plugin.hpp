// The menu plugin: owns the front end while the Screen is Menu.
//
// It creates the menu resources (each only when absent, so whatever the start-up inserted
// stays), builds the menu's camera and plain text nodes on entering the Menu screen (rebuilding
// the stack for the page a finished match returns to), puts the saved settings into the live
// resources once after start-up, and runs the menu chain in Update while the Screen is Menu, in
// this order:
//   menu_bg, typing::type_text, commit_name, typing::show_keyboard, reset_cheats_at_home, card_menu,
//   attract::idle, navigate (while no transition plays and the demo lets presses through),
//   card_hold, reload_data, ballers::apply_commit, restore_records, teams::apply_commit, moves_panel,
//   draw, ballers::preview
// ahead of the page transitions, and keeps the edited baller's outfit extras up to date
// (ballers::refresh_outfit_extras, in Update). The chain's other places (the reward card and the
// screen watcher) belong to the screens that own them and join it as those are built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/app.hpp"
#include "engine/ecs.hpp"
#include "engine/query.hpp"
#include "engine/system.hpp"
#include "kovo_game/art.hpp"
#include "kovo_game/cheats.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/menu/menus.hpp"
#include "kovo_game/movie.hpp"
#include "kovo_game/setup.hpp"
#include "kovo_game/story/save.hpp"
#include "kovo_game/typing.hpp"

namespace kovo_game::menu {

// Markers: the full-screen background picture and the three plain text nodes.
struct MenuBg {};
struct TitleText {};
struct BodyText {};
struct HintText {};

// The clear colour of the menu camera and the plain nodes' look.
inline constexpr float kMenuClear[3] = {0.04f, 0.04f, 0.07f};
// The background's tint in plain mode, as the art loads it.
inline constexpr float kPlainTint[4] = {0.55f, 0.55f, 0.62f, 0.5f};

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
void moves_panel(engine::Res<Menus> menus, engine::Res<setup::Disc> disc, engine::Res<story::Save> save,
                 engine::ResMut<movie::FilmRoom> room);

struct MenuPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::menu

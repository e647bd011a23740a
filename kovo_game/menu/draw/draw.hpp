// Drawing the top page every frame while the Screen is Menu.
//
// With the disc's front-end look loaded, the page is laid out by the look (look::build) from the
// page's layout class, title, rows, help line and key hint; the loop movie's current frame goes
// under everything, and the save dialog over everything while it runs. Without the look the page
// is plain text in the three text nodes of the menu plugin: the title, the rows (at most 14, the
// cursor's marked "> ") with the notice line and the exit question, and the key hint. Either way
// the background node shows the page's backdrop, full strength with the look and dimmed without.
//
// `draw` reads the menus and never changes them; it writes only display nodes, the label cache,
// the image store and its own page timer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/ecs.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/build.hpp"
#include "kovo_game/look/dialog.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/menu/draw/page_rows.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/play/online_form.hpp"

namespace kovo_game::menu {

// Markers of the nodes drawn into, which the menu plugin spawns on entering the Menu screen: the
// full-screen background picture and the three plain text nodes.
struct MenuBg {};
struct TitleText {};
struct BodyText {};
struct HintText {};

// The clear colour of the menu camera and the plain nodes' look.
inline constexpr float kMenuClear[3] = {0.04f, 0.04f, 0.07f};
// The background's tint in plain mode, as the art loads it.
inline constexpr float kPlainTint[4] = {0.55f, 0.55f, 0.62f, 0.5f};

// The backdrop number of a page (an index into the art's backdrops).
[[nodiscard]] std::size_t backdrop_of(const Page& page, const Menus& menus, const story::Story& story);
// The key hint of a top page; empty for the pages that show none.
[[nodiscard]] std::string key_hint(const Page& page, bool typing, std::uint8_t style);
// The page's title as drawn without the look (City and LeagueRegion by their index, CityEvent by
// its intro page, HighScores from score.txt's line 12 when the disc has it; emptied while a reward
// card is shown large).
[[nodiscard]] std::string plain_title(const Page& page, const Menus& menus, const setup::Disc& disc);
// The title with the look: the disc's text for the page when it has one, else the plain title.
// `base` is the page under a dialog (BallerAsk takes its title).
[[nodiscard]] std::string disc_title(const Page& page, const Page& base, const Menus& menus,
                                     const setup::Disc& disc, const look::Look& look);
// The first labels of the pages whose labels the disc names, replaced where it has the text.
void disc_labels(const Page& page, const look::Look& look, std::vector<std::string>& labels);
// A help text from the disc: a backslash and n followed by a space, and then any other backslash
// and n, become one line break.
[[nodiscard]] std::string line_breaks(std::string_view text);

// What the help line says. Without the story and the disc the career pages' lines are left out.
struct HelpSources {
  const Menus& menus;
  const setup::MatchSetup& setup;
  const options::Options& options;
  const look::Look* look = nullptr;  // none: only our own texts
  std::string_view message;
  bool career_art = false;                          // the map and bracket pictures are loaded
  const story::Story* story = nullptr;              // the career, rewards and league pages
  const setup::Disc* disc = nullptr;                // the same
  const typing::Typing* typing = nullptr;           // the online form's typing
  const online::OnlineForm* online_form = nullptr;  // the online form's rows
  bool demo_coming = false;                         // the attract demo is about to load from MainMenu
};
// The first rule that holds: the demo's loading line on MainMenu, the notice, nothing on the team
// builders past their picking step, on the tournament drawn with its pictures and on the team
// wizard back at its roster, the controller layout's line, the soundtrack row's line, nothing on
// the move editor, the rewards page's line, the map's line, the side and name pages' prompt,
// nothing on an event intro or the baller editor, the city event's line, the career and
// created-baller slot's line, the league pages' lines, the online form's typing or row line, the
// house rule's line; else the row's disc help line or our own. A disc line that is missing lets
// the next rule speak.
[[nodiscard]] std::string help_line(const Entry& top, const Entry& base, const HelpSources& from);

// The help lines of the page table's rows: nothing, nothing on the team builders past their
// picking step (and on the team wizard back at its roster), nothing on the tournament drawn with
// its pictures, the controller layout's line, the soundtrack row's line, the rewards page's line,
// the map's line, the side and name pages' prompt, the city's event line, the career and
// created-baller slot lines, the league pages' lines, the online form's typing or row line, the
// house rule's line, and the row line of the page beneath. None: the row's own line speaks.
namespace help {
std::optional<std::string> none(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> team_builder(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> team_wizard(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> tournament(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> controller_layout(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> soundtrack(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> rewards(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> city_map(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> names(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> city(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> career_slots(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> baller_slots(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> league_challenge(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> league_region(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> online(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> house_rules(const Entry& top, const Entry& base, const HelpSources& from);
std::optional<std::string> beneath(const Entry& top, const Entry& base, const HelpSources& from);
}  // namespace help

// The layout request of the page under a dialog. `career_art`: the map and bracket pictures are
// loaded (the tournament's class needs them).
[[nodiscard]] Layout layout_of(const Page& base, const story::Story& story, bool career_art = false);
// Whether the look marks the cursor's row: not while a change slides a menu page (screens 3, 5, 6,
// 102 to 105) in or out (`changing_to`, the screen the change in progress goes to), nor on the
// main page while the attract demo is about to load from it (`demo`, the page the demo's
// countdown runs on).
[[nodiscard]] bool cursor_shown(const Page& top, std::optional<std::uint16_t> changing_to,
                                std::optional<std::uint16_t> demo);
// Whether the look lays the top page's rows out itself (pages that draw their own take none; the
// career map, city and tournament pages draw their own while the map and bracket pictures are
// loaded).
[[nodiscard]] bool look_draws_rows(const Page& top, bool career_art = false);

// The plain text body: the rows in a window of 14 around the cursor, the title page's name line,
// the notice and the exit question.
[[nodiscard]] std::string plain_body(const Entry& top, std::span<const std::string> labels,
                                     std::string_view message, std::optional<std::uint64_t> exit_question);

// JoinTeam's box: the open join question for the player being answered and the team under the
// grid cursor (wrapped to 350 units, "Yes" and "No"), or "Continue" while the answered question's
// notice shows; none otherwise.
[[nodiscard]] std::optional<pause::Dialog> join_question(const look::Look& look, const setup::Disc& disc,
                                                         const story::Story& story, const JoinState& join,
                                                         std::uint64_t shown);

// When the top page first showed; frames since then at 60 a second.
struct PageTimer {
  std::optional<Page> page;
  double since = 0.0;
  // Restarts on another page (another page's data counts); gives the frames shown.
  std::uint64_t frames(const Page& top, double now);
};

// The system.
void draw(engine::World& world, engine::Local<PageTimer> timer);

}  // namespace kovo_game::menu

/*
 * Turns the page on top of the menu stack into a list of pieces and hands it to look::show. draw
 * first gathers the row labels, key hint, notice and frame count, then takes one of two paths:
 * without a look resource three plain text nodes carry the page, with one a request is built, the
 * page's own blocks, the menu change and the overlays are applied in that order, and the plain
 * nodes are emptied. Differences between pages come from the page_row table, where a function, if
 * set, takes the place of the row's fixed value. The functions in help may return no value, which
 * lets the ordinary row line through, or an empty string, which leaves the help line blank.
 */
#include "kovo_game/menu/draw/draw.hpp"

#include <algorithm>
#include <array>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/text.hpp"
#include "engine/app/asset.hpp"
#include "engine/app/time.hpp"
#include "engine/draw/ui.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/look/portraits.hpp"
#include "kovo_game/menu/draw/draw_pages.hpp"
#include "kovo_game/menu/draw/exit_ask.hpp"
#include "kovo_game/menu/draw/help_view.hpp"
#include "kovo_game/menu/draw/page_rows.hpp"
#include "kovo_game/menu/draw/screens.hpp"
#include "kovo_game/menu/flows/attract.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/keys/play_pages.hpp"
#include "kovo_game/menu/stack/items.hpp"
#include "kovo_game/pages/career/bracket_view.hpp"
#include "kovo_game/pages/career/careers.hpp"
#include "kovo_game/pages/career/join_view.hpp"
#include "kovo_game/pages/career/region_view.hpp"
#include "kovo_game/pages/career/rows.hpp"
#include "kovo_game/pages/my_team/game_data.hpp"
#include "kovo_game/pages/options/trax_view.hpp"
#include "kovo_game/pages/rewards/rewards_view.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/transitions/movie.hpp"
#include "kovo_game/transitions/transition.hpp"

#include <fmt/format.h>

namespace kovo_game::menu {

namespace {

using K = PageKind;

// A missing look gives no value instead of a failure, so callers can chain their own fallback with
// value_or or a plain test.
std::optional<std::string> text_of(const look::Look* look, std::string_view file, std::size_t line) {
  if (look == nullptr) return std::nullopt;
  return look->text(file, line);
}

std::optional<std::string> text_id_of(const look::Look* look, std::uint16_t id) {
  if (look == nullptr) return std::nullopt;
  return look->text_id(id);
}

// Clamps before the cast, so a stored byte of 7 is read as style 2 and never becomes a value
// outside the range 0 to 2.
pads::ButtonStyle style_of(std::uint8_t style) {
  return static_cast<pads::ButtonStyle>(std::min<std::uint8_t>(style, 2));
}

bool one_of_screen(std::uint16_t screen, std::initializer_list<std::uint16_t> screens) {
  return std::find(screens.begin(), screens.end(), screen) != screens.end();
}

// Layout kinds 0, 2 and 4 have a class of their own; every other number is drawn as a list.
// loading_demo matters to kind 0 alone, and layout.number to kind 2 alone.
look::Kind look_kind(const Layout& layout, bool loading_demo) {
  switch (layout.kind) {
    case 0:
      return look::kind::TitleScreen{loading_demo};
    case 2:
      return look::kind::Numbered{layout.number};
    case 4:
      return look::kind::Notice{};
    default:
      return look::kind::List{};
  }
}

// The row's disc help line of an entry, line breaks made, else our own.
std::string row_line(const Entry& e, const HelpSources& from) {
  // Two things can be absent here: a disc line for this page and row, or the text behind that
  // line. Either way the code drops to own_help, so a page without disc text still gets its
  // built-in line.
  if (const auto line = game_help(e.page.tag(), e.page.byte(), e.cursor))
    if (auto t = text_of(from.look, line->file, line->line)) return line_breaks(*t);
  return std::string(own_help(e.page.tag(), e.cursor));
}

// The career helpers dereference look, story and disc without further tests, so this check has to
// come first in each help function that uses them together.
bool career_sources(const HelpSources& from) {
  return from.look != nullptr && from.story != nullptr && from.disc != nullptr;
}

// The career and created-baller slot lists' line for the slot under `cursor`; none past the last.
std::string slot_help(const HelpSources& from, bool ballers, std::uint64_t cursor) {
  // Dereferences story and disc directly; callers must have passed career_sources. The slots are
  // listed anew on each call, so the names follow the current save.
  const std::vector<careers::Slot> slots =
      ballers ? careers::baller_slots(*from.story, from.disc->players) : careers::slots(*from.story);
  if (cursor >= slots.size()) return "";
  return careers::help(*from.look, slots[static_cast<std::size_t>(cursor)].name, ballers);
}

}  // namespace

// The result is only an index and may lie past the loaded backdrops; set_background deals with
// that.
std::size_t backdrop_of(const Page& page, const Menus& menus, const story::Story& story) {
  const PageRow& row = page_row(page.kind);
  return row.backdrop_of != nullptr ? row.backdrop_of(page, menus, story) : row.backdrop;
}

// A page whose hint is None shows no keys even while a name is being typed, since that test comes
// first. During typing, style 0 gets the keyboard wording and the other styles get the pad's keys.
std::string key_hint(const Page& page, bool typing, std::uint8_t style) {
  const Hint hint = page_row(page.kind).hint;
  if (hint == Hint::None) return "";
  if (typing)
    return style == 0 ? "Type the name   Backspace delete   Enter done" : typing::pad_keys(style_of(style));
  return pads::menu_keys(style_of(style), hint == Hint::Change);
}

std::string plain_title(const Page& page, const Menus& menus, const setup::Disc& disc) {
  const PageRow& row = page_row(page.kind);
  if (row.plain_title != nullptr) return row.plain_title(page, menus, disc);
  return std::string(own_title(page.kind));
}

// Tries sources in a fixed order: a row marked plain_title_only stops at the plain title, a
// disc_title function comes next, then the disc line of the row. With title_beneath the line is
// that of the page under the dialog, but the fallback title is still the top page's own.
std::string disc_title(const Page& page, const Page& base, const Menus& menus, const setup::Disc& disc,
                       const look::Look& look) {
  const PageRow& row = page_row(page.kind);
  std::string title = plain_title(page, menus, disc);
  if (row.plain_title_only) return title;
  if (row.disc_title != nullptr) return row.disc_title(page, look).value_or(title);
  const Page& titled = row.title_beneath ? base : page;
  const PageRow& titled_row = page_row(titled.kind);
  const std::optional<DiscLine> line =
      titled_row.title_of != nullptr ? titled_row.title_of(titled) : titled_row.title;
  if (line) {
    if (auto t = look.text(line->file, line->line)) return *t;
    // The Update Team texts are stored as "updateTeam.txt"; either spelling is read.
    if (line->file == "updateteam.txt")
      if (auto t = look.text("updateTeam.txt", line->line)) return *t;
  }
  return title;
}

// Renames labels in place and never adds or removes one. With 3 source lines and 5 labels, the
// first 3 may change and the last 2 stay; a line with no text leaves its label as it was.
void disc_labels(const Page& page, const look::Look& look, std::vector<std::string>& labels) {
  const std::optional<LabelLines>& source = page_row(page.kind).labels;
  if (!source) return;
  for (std::size_t i = 0; i < source->lines.size() && i < labels.size(); ++i)
    if (auto t = look.text(source->file, source->lines[i])) labels[i] = *t;
}

// Turns the two characters backslash and n into a real line break, in two passes. The first takes
// the form followed by a space and swallows that space, so the new line does not start with a
// blank; the second takes what is left. "One\n Two\nThree", with the breaks spelled out as
// characters, becomes the three lines One, Two and Three.
std::string line_breaks(std::string_view text) {
  std::string once;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == 'n' && text[i + 2] == ' ') {
      once += '\n';
      // Together with the loop's own step this passes all three characters: backslash, n and
      // space.
      i += 2;
    } else {
      once += text[i];
    }
  }
  std::string out;
  for (std::size_t i = 0; i < once.size(); ++i) {
    if (once[i] == '\\' && i + 1 < once.size() && once[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += once[i];
    }
  }
  return out;
}

namespace help {

// The empty string counts as an answer, so help_line stops here. Returning no value would bring
// the row's ordinary line back.
std::optional<std::string> none(const Entry&, const Entry&, const HelpSources&) { return std::string(); }

// From wizard step 2 on the line is blank; at steps 0 and 1 the ordinary row line is used.
std::optional<std::string> team_builder(const Entry&, const Entry&, const HelpSources& from) {
  if (from.menus.wizard_step >= 2) return std::string();
  return std::nullopt;
}

// Unlike team_builder, this also blanks the line at the early steps when roster_return is set.
std::optional<std::string> team_wizard(const Entry&, const Entry&, const HelpSources& from) {
  if (from.menus.wizard_step >= 2 || from.menus.roster_return) return std::string();
  return std::nullopt;
}

std::optional<std::string> tournament(const Entry&, const Entry&, const HelpSources& from) {
  if (from.career_art) return std::string();
  return std::nullopt;
}

// The first four option bytes are read as the players' layouts. Both the player index and the
// layout are clamped: layout_player 6 reads byte 3, and a stored layout of 9 is described as
// layout 2.
std::optional<std::string> controller_layout(const Entry&, const Entry&, const HelpSources& from) {
  const std::uint8_t layout = from.options.bytes[std::min<std::uint64_t>(from.menus.layout_player, 3)];
  return options::layout_help(std::min<std::uint8_t>(layout, 2), style_of(from.menus.button_style));
}

// Uses the cursor of the page beneath, so a dialog opened over the list does not change the
// described row. The row list is built from option byte 25, the same flag that decides which rows
// exist, and a cursor past its end gives a blank line. Without a look the result has no value and
// help_line falls back to the row's line.
std::optional<std::string> soundtrack(const Entry&, const Entry& base, const HelpSources& from) {
  const bool experience = from.options.bytes[25] != 0;
  const std::vector<trax_view::Row> rows = trax_view::rows(experience);
  if (base.cursor >= rows.size()) return std::string();
  using Kind = trax_view::Row::Kind;
  std::size_t line = 45;
  switch (rows[static_cast<std::size_t>(base.cursor)].kind) {
    case Kind::Experience:
      line = 40;
      break;
    case Kind::Song:
      line = 39;
      break;
    case Kind::Rotation:
      line = 41;
      break;
    case Kind::Exit:
      line = 45;
      break;
  }
  return text_of(from.look, "bigradio.txt", line);
}

std::optional<std::string> rewards(const Entry&, const Entry&, const HelpSources& from) {
  if (!career_sources(from)) return std::nullopt;
  return rewards_view::help(*from.look, *from.story, *from.disc, from.menus.rewards);
}

// Always gives a line of its own, so the row's ordinary help is never reached for a page using
// this function.
std::optional<std::string> city_map(const Entry&, const Entry&, const HelpSources& from) {
  if (from.look != nullptr)
    if (auto t = from.look->text_id(0x1C0A)) return *t;
  return "Select City.";
}

std::optional<std::string> names(const Entry& top, const Entry&, const HelpSources& from) {
  const auto& entries = from.menus.name_entries;
  // The size test must stand before all_of, because the range runs to begin plus the number of
  // seats and would pass the end of a shorter list. Extra entries are ignored: with 2 seats and 3
  // entries only the first 2 need to be ready. With no seats the range is empty and counts as all
  // named.
  const bool all_named =
      top.page.is(K::EnterNames) && entries.size() >= from.setup.seats.size() &&
      std::all_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(from.setup.seats.size()),
                  [](const NameEntry& e) { return e.state == NameEntry::kReady; });
  std::optional<std::string> text;
  if (all_named) {
    text = text_of(from.look, "entername.txt", 44);
  } else {
    text = text_of(from.look, "main_help.txt",
                   from.menus.league_after_names || from.menus.school_after_names ? 13 : 14);
  }
  return text ? *text : std::string(own_help(top.page.tag(), top.cursor));
}

std::optional<std::string> city(const Entry& top, const Entry&, const HelpSources& from) {
  if (!career_sources(from)) return std::nullopt;
  // The page's first value picks the city and the cursor picks an event in that city's row list,
  // so the index is checked against the list before use.
  const std::vector<std::uint8_t> events = story::city_rows(static_cast<std::size_t>(top.page.first));
  if (top.cursor >= events.size()) return std::string();
  const look::Look& look = *from.look;
  return story::event_help(*from.story, *from.disc, events[static_cast<std::size_t>(top.cursor)],
                           [&look](std::size_t line) { return look.text("mapscreen.txt", line); });
}

// Takes the cursor from the base page, while baller_slots takes it from the top one; with a dialog
// open this list still describes the slot beneath it.
std::optional<std::string> career_slots(const Entry&, const Entry& base, const HelpSources& from) {
  if (!career_sources(from)) return std::nullopt;
  return slot_help(from, false, base.cursor);
}

std::optional<std::string> baller_slots(const Entry& top, const Entry&, const HelpSources& from) {
  if (!career_sources(from)) return std::nullopt;
  return slot_help(from, true, top.cursor);
}

// No opponent is chosen on this page, so region_view::help gets an empty one; league_region passes
// the opponent under the cursor. The story is not needed here, hence the shorter null check.
std::optional<std::string> league_challenge(const Entry&, const Entry&, const HelpSources& from) {
  if (from.look == nullptr || from.disc == nullptr) return std::nullopt;
  return region_view::help(*from.look, *from.disc, std::nullopt);
}

std::optional<std::string> league_region(const Entry& top, const Entry&, const HelpSources& from) {
  if (!career_sources(from)) return std::nullopt;
  return region_view::help(*from.look, *from.disc,
                           from.story->league_opponent(static_cast<std::size_t>(top.page.first),
                                                       static_cast<std::size_t>(top.cursor)));
}

// While text is being entered the help line doubles as the input field, with an underscore as its
// caret. The join text is put in capitals for display only; the form keeps what was typed. A
// missing typing resource counts as no entry, and the line then describes the row under the
// cursor.
std::optional<std::string> online(const Entry& top, const Entry&, const HelpSources& from) {
  if (from.online_form == nullptr) return std::nullopt;
  const std::uint8_t kind = from.typing != nullptr ? from.typing->kind : typing::kNoEntry;
  if (kind == kTypeJoinText)
    return "Code: " + kovo_base::ascii_upper(from.online_form->text) + "_   Enter to join.";
  if (kind == kTypeOnlineName) return "Name: " + from.online_form->name + "_";
  return from.online_form->help(static_cast<std::size_t>(std::min<std::uint64_t>(top.cursor, 64)));
}

// A dialog has a cursor of its own, so the rule is then taken from the page beneath. The row is
// capped at 64 before it is narrowed to 32 bits, since a huge cursor could otherwise wrap round to
// a valid row. A missing text gives a blank line, not the row's ordinary help.
std::optional<std::string> house_rules(const Entry& top, const Entry& base, const HelpSources& from) {
  const std::uint64_t row = top.page.is_dialog() ? base.cursor : top.cursor;
  const std::uint16_t id =
      from.menus.rules_edit.help_id(static_cast<std::uint32_t>(std::min<std::uint64_t>(row, 64)));
  return text_id_of(from.look, id).value_or("");
}

std::optional<std::string> beneath(const Entry&, const Entry& base, const HelpSources& from) {
  return row_line(base, from);
}

}  // namespace help

// The first source that answers wins: the coming demo on a page that shows it, then the notice,
// then the page's own function, then the row line. A notice therefore hides the page's help for as
// long as its text is not empty.
std::string help_line(const Entry& top, const Entry& base, const HelpSources& from) {
  const PageRow& row = page_row(top.page.kind);
  if (row.demo_page && from.demo_coming)
    return text_of(from.look, "main_help.txt", 6).value_or("Loading Demo...");
  if (!from.message.empty()) return std::string(from.message);
  if (row.help != nullptr)
    if (auto line = row.help(top, base, from)) return *line;
  return row_line(top, from);
}

Layout layout_of(const Page& base, const story::Story& story, bool career_art) {
  const PageRow& row = page_row(base.kind);
  return row.layout_of != nullptr ? row.layout_of(base, story, career_art) : row.layout;
}

// False means the page lays out its own rows. OwnWithCareerArt does so only when the career art is
// loaded and otherwise leaves the rows to the look.
bool look_draws_rows(const Page& top, bool career_art) {
  const Rows rows = page_row(top.kind).rows;
  return rows != Rows::Own && !(career_art && rows == Rows::OwnWithCareerArt);
}

std::string plain_body(const Entry& top, std::span<const std::string> labels, std::string_view message,
                       std::optional<std::uint64_t> exit_question) {
  constexpr std::size_t kWindow = 14;
  const PageRow& row = page_row(top.page.kind);
  const std::size_t count = labels.size();
  const std::uint64_t cursor = top.cursor;
  // Keeps the cursor on the eighth line of a 14-row window, except near the ends of the list. With
  // 20 labels, cursor 10 gives min(3, 6) = 3, so rows 3 to 16 are shown; cursor 19 gives min(12,
  // 6) = 6, so the window stops at the last row. Both subtractions are guarded, as the values are
  // unsigned.
  const std::size_t first = static_cast<std::size_t>(
      std::min<std::uint64_t>(cursor > 7 ? cursor - 7 : 0, count > kWindow ? count - kWindow : 0));
  std::vector<std::string> lines;
  // The newline inside this entry and the one added when the lines are joined leave an empty line
  // under the heading.
  if (row.names_game) lines.emplace_back("Zentho Marlo\n");
  for (std::size_t i = first; i < count && i < first + kWindow; ++i) {
    // On pages marked last_row_only the marker appears only when the cursor stands on the final
    // label; on the rows above it nothing is marked.
    const bool marked = i == cursor && (!row.last_row_only || i + 1 == count);
    lines.push_back((marked ? "> " : "  ") + labels[i]);
  }
  if (!message.empty()) {
    lines.emplace_back();
    lines.emplace_back(message);
  }
  // Answer 0 marks Yes and 1 marks No; another value would leave both unmarked. The question is
  // added below the rows, which stay in view.
  if (exit_question) {
    lines.emplace_back();
    lines.emplace_back("Exit to Main Menu?");
    lines.push_back(std::string(*exit_question == 0 ? ">" : " ") + " Yes");
    lines.push_back(std::string(*exit_question == 1 ? ">" : " ") + " No");
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// Hides the cursor in two cases: a menu change is heading for one of the listed screens, or the
// main page's demo is about to start on a page that announces it. A change to a screen not in the
// list leaves the cursor visible.
bool cursor_shown(const Page& top, std::optional<std::uint16_t> changing_to,
                  std::optional<std::uint16_t> demo) {
  if (changing_to && one_of_screen(*changing_to, {3, 5, 6, 102, 103, 104, 105})) return false;
  return !(page_row(top.kind).demo_page && demo == attract::kMainPage);
}

// Counts sixtieths of a second since the page appeared, not calls, so animation speed does not
// depend on how often the menus are drawn: half a second gives 30. A different page restarts the
// count at 0. The comparison is on Page, and the cursor belongs to Entry, so moving the cursor
// does not restart it. A clock behind the start time gives 0 instead of a negative number.
std::uint64_t PageTimer::frames(const Page& top, double now) {
  if (page != top) {
    page = top;
    since = now;
    return 0;
  }
  return kovo_base::sat_cast<std::uint64_t>(std::max(0.0, now - since) * 60.0);
}

namespace {

// The loop movie's current frame under the page, in its screen's rectangle.
std::optional<look::Piece> movie_frame(const Menus& menus, const story::Story& story,
                                       const movie::FilmRoom* room) {
  if (room == nullptr || !room->current) return std::nullopt;
  const Page& top = menus.top().page;
  // A film that is still current in the room is not drawn on a page whose row has no movie flag.
  if (!page_row(top.kind).movie) return std::nullopt;
  const auto screen = screen_of(top, menus.career_pick, story);
  if (!screen) return std::nullopt;
  const auto loop = screen_loop(*screen);
  if (!loop) return std::nullopt;
  const auto [x, y, w, h] = loop->rect;
  look::Piece frame;
  // The loop's width or height may be negative, so the corners are put in order: x 100 with width
  // -40 becomes the span 60 to 100.
  frame.rect = look::Rect{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
  frame.image = room->current->second.image;
  return frame;
}

template <class Marker>
void write_text(engine::World& world, const std::string& text) {
  // Nodes are collected during the query and changed only after it has ended, so nothing is
  // modified while it is being iterated. Nodes that already hold the text are left out and stay
  // untouched.
  std::vector<engine::Entity> nodes;
  engine::Query<engine::Entity, const engine::TextNode&, engine::With<Marker>>(world).each(
      [&](engine::Entity e, const engine::TextNode& node) {
        if (node.text != text) nodes.push_back(e);
      });
  for (engine::Entity e : nodes) world.get_mut<engine::TextNode>(e)->text = text;
}

void set_background(engine::World& world, const Page& top, const Menus& menus, const story::Story& story,
                    bool look) {
  const auto* art = world.find_resource<art::Art>();
  if (art == nullptr) return;
  const std::size_t n = backdrop_of(top, menus, story);
  const auto& set = art->backdrops;
  // An index past the end falls back to the first backdrop, and an empty set gives a default
  // handle, so set[n] is never read out of range.
  const engine::Handle<engine::Image> image = set.empty()      ? engine::Handle<engine::Image>{}
                                              : n < set.size() ? set[n]
                                                               : set[0];
  const engine::Color tint =
      look ? engine::Color::white()
           : engine::Color::srgba(kPlainTint[0], kPlainTint[1], kPlainTint[2], kPlainTint[3]);
  // Same two steps as in write_text: find the nodes whose image or tint differs, then write to
  // those alone. Comparing both matters, because the tint changes when the look appears even if
  // the backdrop stays the same.
  std::vector<engine::Entity> changed;
  engine::Query<engine::Entity, const engine::ImageNode&, engine::With<MenuBg>>(world).each(
      [&](engine::Entity e, const engine::ImageNode& node) {
        if (!(node.image == image) || !(node.color == tint)) changed.push_back(e);
      });
  for (engine::Entity e : changed) {
    auto* node = world.get_mut<engine::ImageNode>(e);
    node->image = image;
    node->color = tint;
  }
}

}  // namespace

// Builds one of two boxes, or none. A pending notice comes first and has the single row Continue;
// otherwise an open question about the player at join.position gets Yes and No. No value means
// there is nothing to draw, which over_page relies on.
std::optional<pause::Dialog> join_question(const look::Look& look, const setup::Disc& disc,
                                           const story::Story& story, const JoinState& join,
                                           std::uint64_t shown) {
  pause::Dialog box;
  box.frames = shown;
  box.min_width = 350.0f;
  if (join.notice) {
    // The answered question: its box says so until confirm clears it.
    box.rows = {look.text_or("common.txt", 20, "Continue")};
    return box;
  }
  // The position is checked here because players is indexed with it just below; once it has run
  // past the last player there is no box.
  if (!join.question || join.position >= join.players.size()) return std::nullopt;
  const std::string text =
      join_view::question(look, disc.teams, disc.players, story, join.players[join.position], join.cursor);
  if (text.empty()) return std::nullopt;
  box.title = pause::wrap(look, text, 350.0f);
  box.rows = {look.text_or("common.txt", 2, "Yes"), look.text_or("common.txt", 3, "No")};
  // Any stored answer above 1 selects No, the last of the two rows.
  box.selected = static_cast<std::size_t>(std::min<std::uint64_t>(*join.question, 1));
  return box;
}

namespace {

// The records the page's items read, from the world (defaults for the options and volumes it
// lacks, the vibration on without the pads' settings).
ItemSources item_sources(engine::World& world) {
  // Static, so that whatever ItemSources refers to still exists after this function has returned.
  static const options::Options kNoOptions;
  static const audio::AudioSettings kNoVolumes;
  const auto* options = world.find_resource<options::Options>();
  const auto* volumes = world.find_resource<audio::AudioSettings>();
  const auto* pad_settings = world.find_resource<pads::PadSettings>();
  return ItemSources{world.resource<Menus>(),
                     world.resource<setup::Disc>(),
                     world.resource<setup::MatchSetup>(),
                     world.resource<story::Save>(),
                     options != nullptr ? *options : kNoOptions,
                     volumes != nullptr ? *volumes : kNoVolumes,
                     pad_settings == nullptr || pad_settings->vibration,
                     world.find_resource<ballers::Editing>(),
                     world.find_resource<teams::TeamEditing>(),
                     world.find_resource<online::OnlineForm>()};
}

// What this frame's page shows besides its rows: the key hint, the notice, the frames shown and
// the attract demo's countdown.
struct Shown {
  const typing::Typing* typing = nullptr;
  std::string hint;
  // A view into the Message resource's text, not a copy: that text must not change until the frame
  // has been built.
  std::string_view notice;
  double now = 0.0;
  std::uint64_t frames = 0;
};

// The page without the look: the plain nodes' title, body and hint.
void draw_plain(engine::World& world, engine::Commands& commands, look::SlotNodes& slots, const Entry& top,
                std::span<const std::string> labels, const Shown& shown) {
  const Menus& menus = world.resource<Menus>();
  // Shows an empty list of pieces, because the plain path puts everything into the three text
  // nodes.
  std::vector<look::Piece> drawn;
  look::show(commands, slots, drawn, Screen::Menu);
  write_text<TitleText>(world, plain_title(top.page, menus, world.resource<setup::Disc>()));
  write_text<BodyText>(world, plain_body(top, labels, shown.notice, menus.ask_dialog));
  write_text<HintText>(world, shown.hint);
}

// The rows the look lays out: the house rules' under their cancel question, the save's on the
// game-data pages, else the labels where the look draws the page's rows.
std::vector<std::string> look_rows(const Entry& top, const Entry& base, const ItemSources& sources,
                                   const look::Look& look, std::span<const std::string> labels,
                                   bool career_art) {
  // The rules test looks at the top page, so the rules stay listed under their cancel question;
  // the game-data test looks at the page beneath. The order matters, since the first match
  // decides. An empty result means that the page's own drawing supplies its rows.
  if (page_row(top.page.kind).rows == Rows::Rules) return items(Page(K::MyRules), sources);
  if (page_row(base.page.kind).rows == Rows::GameData) return game_data::rows(look);
  if (look_draws_rows(top.page, career_art)) return {labels.begin(), labels.end()};
  return {};
}

// The look's request for the page: its layout class, title, rows, help line and key hint, the
// cursor (hidden while a menu change slides or the demo is coming), its pulse, indent and title
// style. Its title, rows and help are kept in `texts`, which outlives the request.
struct PageTexts {
  std::string title;
  std::vector<std::string> rows;
  std::string help;
};
look::Page page_request(engine::World& world, const Entry& top, const Entry& base, const ItemSources& sources,
                        const look::Look& look, std::vector<std::string>& labels, const Shown& shown,
                        PageTexts& texts) {
  const Menus& menus = sources.menus;
  texts.title = disc_title(top.page, base.page, menus, sources.disc, look);
  // Must run before look_rows, which copies the labels. The change is made in the caller's vector,
  // so page_sources later receives the renamed labels too.
  disc_labels(top.page, look, labels);
  const auto* career_art = world.find_resource<bracket_view::ScreenArt>();
  const auto* idle = world.find_resource<attract::Idle>();
  const std::optional<std::uint16_t> demo = idle != nullptr ? attract::demo_coming(*idle) : std::nullopt;
  HelpSources help_from{menus, sources.setup, sources.options, &look, shown.notice, career_art != nullptr};
  help_from.story = &sources.save.story;
  help_from.disc = &sources.disc;
  help_from.typing = shown.typing;
  help_from.online_form = sources.online_form;
  // The coming demo is split by its target: the main page's affects the help line and the cursor,
  // while the title page's only sets the loading flag of the title layout.
  help_from.demo_coming = demo == attract::kMainPage;
  look::Page request;
  request.kind =
      look_kind(layout_of(base.page, sources.save.story, career_art != nullptr), demo == attract::kTitlePage);
  request.title = texts.title;
  texts.rows = look_rows(top, base, sources, look, labels, career_art != nullptr);
  request.rows = texts.rows;
  texts.help = help_line(top, base, help_from);
  request.help = texts.help;
  request.footer = shown.hint;
  const auto* change = world.find_resource<transition::Transition>();
  // The position comes from the page beneath, so its row stays marked while a dialog is open. The
  // cap keeps a very large cursor from being cut to some valid row by the cast.
  request.cursor =
      cursor_shown(top.page, change != nullptr ? transition::changing_to(*change) : std::nullopt, demo)
          ? static_cast<std::size_t>(std::min<std::uint64_t>(base.cursor, look::kNoCursor))
          : look::kNoCursor;
  request.pulse = shown.frames;
  request.indent = page_row(base.page.kind).wide_indent ? 352.0f : 92.0f;
  request.alt_title = page_row(top.page.kind).alt_title;
  return request;
}

// The records the page's own drawing reads.
PageSources page_sources(engine::World& world, const ItemSources& sources, const look::Look& look,
                         std::span<const std::string> labels, std::uint64_t frames) {
  const auto* gm = world.find_resource<boards::Gm>();
  // Resources fetched with find_resource may be null and are passed on as such; only the white
  // image is unpacked here, with an empty handle when gm is missing.
  PageSources from{look,
                   world.resource<look::Labels>(),
                   world.resource<engine::Assets<engine::Image>>(),
                   world.find_resource<art::Art>(),
                   sources.menus,
                   sources.disc,
                   sources.setup,
                   sources.save.story,
                   sources.options,
                   sources.volumes,
                   frames,
                   world.find_resource<portraits::Portraits>(),
                   gm != nullptr ? gm->white : look::ImageHandle{},
                   world.find_resource<bracket_view::ScreenArt>()};
  from.gm = gm;
  from.panels = world.find_resource<boards::Panels>();
  from.typing = world.find_resource<typing::Typing>();
  from.team_editing = sources.team_editing;
  from.save = &sources.save;
  from.editing = world.find_resource<ballers::Editing>();
  from.cab_art = world.find_resource<cab_view::CabArt>();
  if (const auto* room = world.find_resource<movie::FilmRoom>(); room != nullptr && room->current)
    from.film = room->current->second.image;
  from.vibration = sources.vibration;
  from.big_card = world.find_resource<rewards_view::BigCard>();
  from.turn = world.find_resource<rewards_view::Turn>();
  from.top_labels = labels;
  return from;
}

// What goes over the page, outside any change: the join question, the exit question, the held
// help page and the save dialog.
void over_page(engine::World& world, std::vector<look::Piece>& drawn, const look::Look& look,
               const Entry& top, std::uint64_t frames) {
  const auto* gm = world.find_resource<boards::Gm>();
  auto* panels = world.find_resource<boards::Panels>();
  // Every overlay needs both gm and the panels, so without either of them none is drawn, the save
  // dialog included.
  if (gm == nullptr || panels == nullptr) return;
  const Menus& menus = world.resource<Menus>();
  const auto& disc = world.resource<setup::Disc>();
  const auto& save = world.resource<story::Save>();
  auto& labels = world.resource<look::Labels>();
  auto& images = world.resource<engine::Assets<engine::Image>>();
  const auto append = [&drawn](const std::vector<look::Piece>& more) {
    drawn.insert(drawn.end(), more.begin(), more.end());
  };
  // Overlays are appended in a fixed order and several can be present in one frame: the join
  // question, then the exit question, the help page and last the save dialog.
  if (top.page.is(K::JoinTeam)) {
    if (auto box = join_question(look, disc, save.story, menus.join, frames))
      append(pause::dialog(look, *gm, labels, images, *panels, *box));
  }
  if (menus.ask_dialog)
    append(exit_ask::pieces(look, *gm, labels, images, *panels, static_cast<std::size_t>(*menus.ask_dialog),
                            frames));
  if (menus.help_held) {
    if (const auto help = screen_class(top.page, menus, save.story, disc.cards))
      append(help_view::pieces(look, *gm, labels, images, *panels, *help));
  }
  const auto* card = world.find_resource<card::Card>();
  // The card resource may exist while idle; its pieces are added only while its flow is running.
  if (card != nullptr && card->flow.state == card::kRunning)
    append(card::pieces(look, *gm, labels, images, *panels, card::kMenuFade, card->flow, frames));
}

}  // namespace

void draw(engine::World& world, engine::Local<PageTimer> timer) {
  const Menus& menus = world.resource<Menus>();
  const Entry& top = menus.top();
  // Without a dialog, base is simply the top entry, so the helpers can read the page beneath
  // without a special case.
  const Entry base = under_dialog(menus.stack).value_or(top);
  const ItemSources sources = item_sources(world);
  // Not const, because page_request replaces labels with the disc's texts in this same vector.
  std::vector<std::string> labels = items(top.page, sources);
  const auto* look = world.find_resource<look::Look>();
  set_background(world, top.page, menus, sources.save.story, look != nullptr);

  Shown shown;
  shown.typing = world.find_resource<typing::Typing>();
  shown.hint = key_hint(top.page, shown.typing != nullptr && shown.typing->kind != typing::kNoEntry,
                        menus.button_style);
  const auto* message = world.find_resource<Message>();
  shown.notice = message != nullptr ? std::string_view(message->text) : std::string_view();
  shown.now = world.resource<engine::RealTime>().elapsed_secs_f64();
  // Called before the look is tested, so the page's age is kept on both paths and does not restart
  // if the look turns up while the page is open.
  shown.frames = timer->frames(top.page, shown.now);
  engine::Commands commands(world);
  look::SlotNodes slots(world);
  if (look == nullptr) {
    draw_plain(world, commands, slots, top, labels, shown);
    return;
  }

  // Declared ahead of the request, which uses its strings and rows; it has to stay alive until
  // look::build has run.
  PageTexts texts;
  const look::Page request = page_request(world, top, base, sources, *look, labels, shown, texts);
  std::vector<look::Piece> drawn = look::build(request, *look, world.resource<look::Labels>(),
                                               world.resource<engine::Assets<engine::Image>>());
  // Goes to the front of the list so that it lies under the pieces already built; page blocks and
  // overlays follow behind it.
  if (auto frame = movie_frame(menus, sources.save.story, world.find_resource<movie::FilmRoom>()))
    drawn.insert(drawn.begin(), *frame);
  page_blocks(drawn, top, base, page_sources(world, sources, *look, labels, shown.frames));
  // The arriving page settles and moves in; the page as drawn is what a change slides away.
  if (auto* moving_change = world.find_resource<transition::Transition>()) {
    moving_change->arrive(drawn, shown.now);
    moving_change->keep(drawn);
  }
  // Comes after arrive and keep on purpose: questions, help and the save dialog neither move in
  // with the page nor become part of the picture that a change slides away.
  over_page(world, drawn, *look, top, shown.frames);
  look::show(commands, slots, drawn, Screen::Menu);
  // Empties the plain nodes, which would otherwise keep their text from a frame drawn before the
  // look was there. Once they are empty, write_text finds nothing to change.
  write_text<TitleText>(world, "");
  write_text<BodyText>(world, "");
  write_text<HintText>(world, "");
}

}  // namespace kovo_game::menu

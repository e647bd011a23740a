#include "kovo_game/menu/draw/draw_pages.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "base/panic.hpp"
#include "base/text.hpp"
#include "kovo_game/data/rewards.hpp"
#include "kovo_game/look/build.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/dialog.hpp"
#include "kovo_game/look/place.hpp"
#include "kovo_game/look/tabs.hpp"
#include "kovo_game/look/text.hpp"
#include "kovo_game/menu/draw/page_rows.hpp"
#include "kovo_game/menu/keys/builders.hpp"
#include "kovo_game/menu/stack/items.hpp"
#include "kovo_game/pages/baller/edit_moves.hpp"
#include "kovo_game/pages/baller/header.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "kovo_game/pages/baller/values.hpp"
#include "kovo_game/pages/career/careers.hpp"
#include "kovo_game/pages/career/completed_view.hpp"
#include "kovo_game/pages/career/event_intro.hpp"
#include "kovo_game/pages/career/join_view.hpp"
#include "kovo_game/pages/career/region_view.hpp"
#include "kovo_game/pages/career/score_view.hpp"
#include "kovo_game/pages/career/update_view.hpp"
#include "kovo_game/pages/my_team/create_team.hpp"
#include "kovo_game/pages/options/diagram.hpp"
#include "kovo_game/pages/options/options_view.hpp"
#include "kovo_game/pages/options/trax_view.hpp"
#include "kovo_game/pages/play/choosecourt.hpp"
#include "kovo_game/pages/play/myrules.hpp"
#include "kovo_game/pages/play/users.hpp"
#include "kovo_game/settings/trax.hpp"

namespace kovo_game::menu {

namespace {

using K = PageKind;

// The seven skills with their ratings' places.
constexpr std::array<std::pair<std::string_view, std::size_t>, 7> kSkills{{{"Shots", 0},
                                                                           {"Dunks", 2},
                                                                           {"Power", 4},
                                                                           {"Blocks", 5},
                                                                           {"Steals", 6},
                                                                           {"Handles", 7},
                                                                           {"Rebounds", 3}}};

// options.txt's label line of each option row.
constexpr std::array<std::size_t, 15> kOptionLines{6, 18, 17, 5, 11, 9, 10, 8, 7, 13, 16, 14, 15, 12, 19};
constexpr std::size_t kOptionRows = 15, kOptionsShown = 8;
constexpr std::uint16_t kOptionsLayout = 40;
// The soundtrack switches' bytes of the options.
constexpr std::size_t kRotationByte = 23, kExperienceByte = 25;

void push(std::vector<look::Piece>& out, std::optional<look::Piece> p) {
  if (p) out.push_back(std::move(*p));
}

// A picture of `size` centred on (x, y).
look::Piece centred(const look::ImageHandle& image, glm::vec2 size, float x, float y) {
  look::Piece p;
  p.image = image;
  p.rect = look::Rect{x - size.x / 2, y - size.y / 2, x + size.x / 2, y + size.y / 2};
  return p;
}

// The question boxes the menus draw themselves: the page dimmed, then a light frame round a dark
// panel; question lines 30 units apart.
constexpr look::Rect kConfirmDim{-10.0f, -10.0f, 650.0f, 490.0f};
constexpr look::Rect kConfirmOuter{156.0f, 94.0f, 488.0f, 364.0f};
constexpr look::Rect kConfirmInner{159.0f, 97.0f, 485.0f, 361.0f};
constexpr float kConfirmLineStep = 30.0f;

void confirm_box(std::vector<look::Piece>& out, const look::ImageHandle& white) {
  if (!white) return;
  auto filled = [&](look::Rect r, engine::Color tint) {
    look::Piece p;
    p.image = white;
    p.rect = r;
    p.tint = tint;
    out.push_back(p);
  };
  filled(kConfirmDim, engine::Color::srgba(0.0f, 0.0f, 0.0f, 0.5f));
  filled(kConfirmOuter, engine::Color::srgba(0.86f, 0.86f, 0.73f, 1.0f));
  filled(kConfirmInner, engine::Color::srgba(0.05f, 0.06f, 0.1f, 0.94f));
}

// A question box of the pages (pause::dialog) in `font` over a 0.55 darkening, the cursor's row
// highlighted; only while the inked panels are there to draw it.
void question_box(std::vector<look::Piece>& out, const PageSources& from, std::string title,
                  std::vector<std::string> rows, std::uint64_t cursor, float min_width = 0.0f,
                  std::size_t font = 2) {
  if (from.gm == nullptr || from.panels == nullptr) return;
  pause::Dialog d;
  d.title = std::move(title);
  d.rows = std::move(rows);
  d.font = font;
  d.selected = static_cast<std::size_t>(std::min<std::uint64_t>(cursor, d.rows.size()));
  d.frames = from.shown;
  d.dim = 0.55f;
  d.min_width = min_width;
  const std::vector<look::Piece> box =
      pause::dialog(from.look, *from.gm, from.labels, from.images, *from.panels, d);
  out.insert(out.end(), box.begin(), box.end());
}

// "Yes" and "No" of the common texts.
std::vector<std::string> yes_no(const look::Look& look) {
  return {look.text_or("common.txt", 2, "Yes"), look.text_or("common.txt", 3, "No")};
}

std::optional<std::uint64_t> first_seat_on(const setup::MatchSetup& setup, std::size_t side) {
  for (std::size_t i = 0; i < setup.seats.size(); ++i)
    if (setup.seats[i].side == side) return i;
  return std::nullopt;
}

// The plain white picture the created-baller panels tint their solid boxes from.
look::ImageHandle plain_of(const PageSources& from) {
  return from.white != look::ImageHandle{} || from.career_art == nullptr ? from.white
                                                                         : from.career_art->white;
}

// "CREATE\n%1S?" with the name put in, and the three answers of the create questions.
std::string create_question(const look::Look& look, std::string_view name) {
  return look::replace_all(look.text_or("createplyr.txt", 14, "CREATE\\n%1S?"), "%1S", name);
}
std::vector<std::string> create_answers(const look::Look& look) {
  return {look.text_or("createplyr.txt", 12, "YES"), look.text_or("createplyr.txt", 11, "EDIT"),
          look.text_or("createplyr.txt", 13, "CANCEL")};
}

// The premade browser's baller: the cursor's premade (record 234 + cursor, the cursor taken round
// the six premades as the browser steps it). Its name is upper-cased, empty without the record.
constexpr std::size_t kFirstPremade = 234, kPremades = 6;
constexpr std::int32_t kPremadeLayout = '?';

std::string premade_name(const PageSources& from, std::uint64_t cursor) {
  const std::size_t record = kFirstPremade + static_cast<std::size_t>(cursor % kPremades);
  return record < from.disc.players.size() ? kovo_base::ascii_upper(from.disc.players[record].name())
                                           : std::string();
}

// The baller being edited on a layout screen's panel, as the editor and the creation wizard show
// him: `view`'s step and prices with the baller, his extras, skill prices, scroll and skill row
// filled in, its values over the screen's elements and the panel under them.
std::vector<look::Piece> baller_panel(const PageSources& from, const kovo_assets::font::Layout& layout,
                                      cab_view::WizardView view) {
  const ballers::Editing& editing = *from.editing;
  view.baller = *editing.baller;
  view.extras = editing.extras;
  view.skill_prices = ballers::skill_prices(*editing.baller);
  view.top = from.menus.editor_scroll;
  view.skill_row = editing.skill_row;
  portraits::Portraits none;
  portraits::Portraits& portraits = from.portraits != nullptr ? *from.portraits : none;
  const cab_view::Values values =
      cab_view::wizard_values(from.look, layout.elements, view, portraits, from.images);
  return cab_view::panel_pieces(from.look, from.labels, from.images, *from.cab_art, plain_of(from),
                                layout.elements, values);
}

// The move pages' layout screen (85) and the film room's window on it.
constexpr std::int32_t kMovesLayout = 'U';
constexpr look::Rect kFilmWindow{350, 110, 574, 254};

// The completion page: the league's (page number 0) or the career's closing words.
struct Closing {
  std::int32_t layout;
  std::string_view file;
};
constexpr Closing kLeagueClosing{59, "qvdtcend.txt"}, kCareerClosing{60, "bealegendend.txt"};
constexpr std::uint8_t kTextElement = 4;
constexpr std::uint32_t kCityEvents = 16;  // events 0 to 16 but the special event 10
constexpr std::size_t kSpecialEvent = 10, kLastEvent = 16;

std::uint8_t text_file_number(std::string_view file) {
  const auto at = std::find(look::kTextFiles.begin(), look::kTextFiles.end(), file);
  return static_cast<std::uint8_t>(at - look::kTextFiles.begin());
}

// A form's "%1d" and "%2d" replaced by the numbers.
std::string numbered(std::string_view form, std::uint64_t first, std::uint64_t second = 0) {
  return look::replace_all(look::replace_all(form, "%1d", std::to_string(first)), "%2d",
                           std::to_string(second));
}

// The view of a team builder's player-picking page: the crew page's local players with the career
// player first, or the wizard's category under its shoulders (none past the categories).
std::optional<create_team::TeamView> builder_view(const Page& page, const PageSources& from) {
  const Menus& menus = from.menus;
  create_team::TeamView view;
  const BuilderGrid* grid = nullptr;
  if (page.is(K::CareerTeam)) {
    view.category.players = menus.local_pool;
    view.category.title_line = 6;
    if (!from.story.crew.empty()) view.fixed = from.story.crew.front();
    view.picks = menus.crew_picks;
    view.crew = true;
    grid = &menus.crew_grid;
  } else {
    std::vector<create_team::Category> categories = team_categories(from.disc, from.story);
    if (menus.category >= categories.size()) return std::nullopt;
    view.category = std::move(categories[menus.category]);
    view.picks = menus.team_picks;
    grid = &menus.team_grid;
  }
  view.scroll = grid->scroll;
  view.column = grid->column;
  view.row = grid->row;
  return view;
}

// The panel of the builder's step over its page, drawn only with the dialog panels' art.
void builder_panel(std::vector<look::Piece>& out, const Page& page, const PageSources& from) {
  if (from.gm == nullptr || from.panels == nullptr) return;
  const look::Look& look = from.look;
  const boards::Gm& gm = *from.gm;
  const Menus& menus = from.menus;
  const std::uint32_t row = from.typing != nullptr ? from.typing->row : 0;
  const std::uint32_t column = from.typing != nullptr ? from.typing->col : 0;
  std::vector<look::Piece> panel;
  switch (menus.wizard_step) {
    case 0:
      // The welcome greets a new crew only: the team wizard starts on its picking step, which
      // its keys already take step 0 for.
      if (page.is(K::CareerTeam))
        panel = create_team::welcome_pieces(look, gm, from.labels, from.images, *from.panels, from.shown);
      break;
    case 2:
      panel = create_team::keyboard_pieces(look, gm, from.labels, from.images, *from.panels,
                                           look.text_or("createteam.txt", 16, "Where's Your Team From?"),
                                           menus.crew_hometown, row, column);
      break;
    case 3:
      panel = create_team::keyboard_pieces(look, gm, from.labels, from.images, *from.panels,
                                           look.text_or("createteam.txt", 17, "What's Your Team's Name?"),
                                           menus.crew_name, row, column);
      break;
    case 4:
      if (from.art != nullptr)
        panel = create_team::logo_pieces(look, gm, from.labels, from.images, *from.panels, *from.art,
                                         menus.logo_choice, from.shown);
      break;
    case 5:
      if (const auto question = create_team::question(&look, 5, page.is(K::CareerTeam))) {
        pause::Dialog d;
        d.title = question->text;
        d.rows = question->rows;
        d.font = 2;
        d.selected = static_cast<std::size_t>(menus.question_row);
        d.frames = from.shown;
        d.dim = 0.55f;
        panel = pause::dialog(look, gm, from.labels, from.images, *from.panels, d);
      }
      break;
    case 6: {
      const std::string name = menus.crew_hometown + " " + menus.crew_name;
      panel = card::box_pieces(look, gm, from.labels, from.images, *from.panels,
                               menus.card_ask.words(&look, name), std::nullopt, menus.card_ask.rows(&look),
                               menus.question_row, card::kMenuFade, from.shown);
      break;
    }
    default:
      break;
  }
  out.insert(out.end(), panel.begin(), panel.end());
}

// The question of leaving a changed page: the soundtrack's (bigradio.txt line 47) or the
// options' (options.txt line 46).
void cancel_changes(std::vector<look::Piece>& out, const Entry& top, const PageSources& from,
                    std::string_view file, std::size_t line) {
  question_box(out, from, from.look.text_or(file, line, "Do you want to cancel\\nyour changes?"),
               yes_no(from.look), top.cursor);
}

}  // namespace

std::uint64_t device_seat(const setup::MatchSetup& setup, const controls::Device& device) {
  for (std::size_t i = 0; i < setup.seats.size(); ++i) {
    const controls::Device& d = setup.seats[i].device;
    if (device.is_pad() ? d == device : !d.is_pad()) return i;
  }
  return 0;
}

std::array<choose::Side, 2> player_sides(const Menus& menus, const setup::MatchSetup& setup) {
  std::array<choose::Side, 2> out;
  for (std::size_t k = 0; k < 2; ++k) {
    const choose::Picker& picker = menus.pickers[k];
    choose::Side& side = out[k];
    side.picker = &picker;
    for (std::size_t i = 0; i < picker.devices.size(); ++i) {
      const bool seated = i < picker.seats.size() && picker.seats[i].has_value();
      side.persons.push_back(seated ? *picker.seats[i] : device_seat(setup, picker.devices[i]));
    }
    if (!side.persons.empty()) side.owner = side.persons[picker.turn < side.persons.size() ? picker.turn : 0];
  }
  return out;
}

std::array<chooseteam::Side, 2> team_sides(std::uint64_t picking, std::uint64_t cursor, const Menus& menus,
                                           const setup::MatchSetup& setup,
                                           std::span<const chooseteam::Cell> grid) {
  // The cell of the side's team in `cells`, else the first empty cell (0 when neither), and the
  // grid row shown first with it: the cell's row less one from the third row on.
  const auto place = [](chooseteam::Side& side, std::span<const chooseteam::Cell> cells) {
    const auto at = [&](auto&& match) -> std::optional<std::uint64_t> {
      for (std::size_t i = 0; i < cells.size(); ++i)
        if (match(cells[i])) return i;
      return std::nullopt;
    };
    const std::uint64_t team = side.team;
    side.cursor = at([&](const chooseteam::Cell& c) {
                    return c.is_team() && c.team == team;
                  }).value_or(at([](const chooseteam::Cell& c) { return !c.is_team(); }).value_or(0));
    side.top = side.cursor >= 2 * chooseteam::kRowCells ? side.cursor / chooseteam::kRowCells - 1 : 0;
  };
  std::array<chooseteam::Side, 2> out;
  for (std::size_t s = 0; s < 2; ++s) {
    chooseteam::Side& side = out[s];
    side.team = setup.teams[s];
    side.owner = first_seat_on(setup, s);
    const std::optional<TeamPick>& stored = menus.stored_picks[s];
    if (s == picking) {
      side.state = chooseteam::Side::State::Picking;
      side.cursor = cursor;
      side.top = menus.team_scroll[s];
    } else if (stored && stored->finished) {
      side.state = chooseteam::Side::State::Ready;
      side.cursor = stored->cell;
    } else if (stored) {
      side.state = chooseteam::Side::State::Picking;
      place(side, stored->cells);
    } else if (s < picking) {
      side.state = chooseteam::Side::State::Ready;
    } else {
      side.state = chooseteam::Side::State::Waiting;
      side.owner.reset();
      place(side, grid);
    }
  }
  return out;
}

std::uint32_t highlight(std::uint64_t shown) { return look::pulse_alpha(shown) << 24 | 172u << 8 | 251u; }

std::uint8_t bar_level(std::int16_t rating) {
  return static_cast<std::uint8_t>((std::clamp<int>(rating, 0, 99) + 5) / 10);
}

std::vector<look::BarItem> crew_bars(const story::Story& story, const setup::Disc& disc,
                                     const look::Look* look, std::uint64_t row) {
  if (row >= story.crew.size()) return {};
  const std::uint16_t player = story.crew[row];
  if (player >= disc.players.size()) return {};
  const auto& ratings = disc.players[player].ratings;
  std::vector<look::BarItem> out;
  for (std::size_t i = 0; i < kSkills.size(); ++i) {
    std::optional<std::string> label = look != nullptr ? look->text("common.txt", 10 + i) : std::nullopt;
    out.push_back({label.value_or(std::string(kSkills[i].first)), bar_level(ratings[kSkills[i].second])});
  }
  return out;
}

std::vector<OptionRow> option_rows(const look::Look& look, std::uint64_t scroll) {
  const auto layout = kovo_assets::font::find_class(look.layouts, kOptionsLayout);
  if (layout == nullptr) return {};
  auto nodes = options_view::nodes(layout->elements);
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<OptionRow> out;
  for (std::uint64_t r = scroll; r < kOptionRows && r - scroll < kOptionsShown; ++r) {
    const std::uint64_t pair = r - scroll;
    if (2 * pair + 1 >= nodes.size()) break;
    out.push_back({static_cast<std::size_t>(r), nodes[2 * pair].second, nodes[2 * pair + 1].second});
  }
  return out;
}

namespace blocks {

// The seat columns of ChooseSides and EnterNames, the column under the cursor focused; a column
// typing a name shows the keyboard's cursor.
void user_setup(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  if (from.save == nullptr) return;
  std::array<users::Column, 4> columns = user_columns(from.menus, from.setup, *from.save);
  if (from.typing != nullptr)
    for (users::Column& c : columns)
      if (c.kind == users::Column::Kind::Typing) c.keys = {from.typing->row, from.typing->col};
  static constexpr std::array<std::uint64_t, 4> kSeats{0, 1, 2, 3};
  const std::vector<users::Place> places = users::places(kSeats);
  users::pieces_in(out, from.look, from.labels, from.images, users::art_of(from.look, from.white), columns,
                   places, from.save->story.records.users, true, top.cursor, from.shown);
}

// The layout byte comes from the save unchecked: one past the last layout shows the last.
void controller_layout(std::vector<look::Piece>& out, const Entry& top, const Entry&,
                       const PageSources& from) {
  const std::uint64_t player = from.menus.layout_player;
  if (player > 3) throw kovo_base::Panic("controller layout player out of range");
  const std::uint8_t layout = std::min<std::uint8_t>(from.options.layout(player), 2);
  std::vector<look::Piece> diagram = diagram::pieces(from.look, from.labels, from.images, layout, player,
                                                     from.menus.layout_focus, top.cursor, from.vibration);
  out.insert(out.end(), diagram.begin(), diagram.end());
}

void your_team(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  const auto items = crew_bars(from.story, from.disc, &from.look, top.cursor);
  if (items.empty()) return;
  std::vector<look::Piece> bars =
      look::bars(from.look, from.labels, from.images, items, 362.0f, 100.0f, 190.0f);
  out.insert(out.end(), bars.begin(), bars.end());
}

void options_list(std::vector<look::Piece>& out, const Entry&, const Entry& base, const PageSources& from) {
  const look::Look& look = from.look;
  const std::uint64_t cursor = base.cursor;
  const float half = look.fonts.size() >= 3 ? static_cast<float>(look.fonts[2].text_height) / 2.0f : 14.0f;
  for (const OptionRow& r : option_rows(look, from.menus.options_scroll)) {
    const bool selected = r.row == cursor;
    const std::uint32_t colour = selected ? highlight(from.shown) : kNameColour;
    const std::string label = look.text_or("options.txt", kOptionLines[r.row], "Option");
    push(out, from.labels.text(look, from.images, 2, label, r.label.x, r.label.y, colour, std::nullopt, 0));
    const auto value = options::value(r.row, from.options, from.volumes,
                                      static_cast<std::uint8_t>(from.setup.rules.difficulty));
    if (!value) continue;
    const float vx = r.value.x, vy = r.value.y;
    if (const auto* level = std::get_if<std::uint8_t>(&*value)) {
      if (!look.slider) continue;
      const look::NativeSlider& s = *look.slider;
      const bool lit = selected && s.sprites23.has_value();
      const engine::PixelRect& end = lit ? s.sprites23->first : s.sprite0;
      const engine::PixelRect& middle = lit ? s.sprites23->second : s.sprite1;
      const glm::vec2 box = s.sprite4.max - s.sprite4.min;
      look::native_slider_in(out, s, *level, 10, end, middle, vx - box.x / 2, vy + 10 - box.y / 2);
      continue;  // a slider has no arrows
    }
    const auto& text = std::get<options::Text>(*value);
    const std::string shown = look.text_or("options.txt", text.line, text.english);
    push(out, from.labels.text(look, from.images, 2, shown, vx, vy, colour, std::nullopt, 1));
    if (selected && look.arrows) {
      out.push_back(centred(look.arrows->left, look.arrows->size, vx - 117, vy + half));
      out.push_back(centred(look.arrows->right, look.arrows->size, vx + 117, vy + half));
    }
  }
  // The marks of rows above and below those shown; the up mark is the down mark turned over.
  if (!look.arrows || kovo_assets::font::find_class(look.layouts, kOptionsLayout) == nullptr) return;
  const look::Picture& more = look.arrows->more_below;
  const std::uint64_t scroll = from.menus.options_scroll;
  if (scroll > 0) {
    look::Piece up = centred(more.image, more.size, 80.0f, 101.0f);
    up.flip_y = true;
    out.push_back(up);
  }
  if (scroll + kOptionsShown < kOptionRows) out.push_back(centred(more.image, more.size, 80.0f, 363.0f));
}

// The PC settings page has no block of its own but the about lines: the program's version and
// where the game's content comes from, in our own words (the disc has no text for them).
void about_lines(std::vector<look::Piece>& out, const Entry&, const Entry&, const PageSources& from) {
  std::vector<look::Piece> lines = look::notes(from.labels, from.look, from.images);
  out.insert(out.end(), lines.begin(), lines.end());
}

// The court picker under its cursor, with the random court it shows.
void choose_court(std::vector<look::Piece>& out, const Entry&, const Entry& base, const PageSources& from) {
  if (from.art == nullptr) return;
  // The look holds no title rule picture, so the court's title is drawn without one.
  const choosecourt::Drawing drawing{from.images, from.white, std::nullopt};
  std::optional<std::size_t> random;
  if (from.menus.random_court) random = static_cast<std::size_t>(*from.menus.random_court);
  const auto drawn =
      choosecourt::pieces(&from.look, from.labels, drawing, from.art->courts, from.disc,
                          static_cast<std::size_t>(base.cursor), random, from.story, from.shown);
  out.insert(out.end(), drawn.begin(), drawn.end());
}

void court_confirm(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  if (from.art != nullptr && from.art->dialog_piece) {
    const auto& picture = *from.art->dialog_piece;
    look::Piece p;
    p.image = picture.image;
    p.rect = look::Rect{112, 94, 112 + picture.size.x * 1.85f, 94 + picture.size.y * 1.85f};
    out.push_back(p);
  }
  const std::array<std::pair<std::uint16_t, std::string_view>, 2> rows{
      {{0x0D06, "Play Game"}, {0x0D03, "My Rules"}}};
  std::vector<look::Piece> marks;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string text = from.look.text_id(rows[i].first).value_or(std::string(rows[i].second));
    const look::RowSpot spot{{402.0f, i == 0 ? 298.0f : 332.0f}, 2, 1, 1};
    look::screen_row(out, marks, from.labels, from.look, from.images, spot, text, top.cursor == i, false,
                     from.shown);
  }
  out.insert(out.end(), marks.begin(), marks.end());
}

// The house rules' values and arrows, headed by the names of the people on each side.
void my_rules(std::vector<look::Piece>& out, const Entry&, const Entry& base, const PageSources& from) {
  const auto people = myrules::seated(from.setup.user_names, from.setup.seats.size());
  const std::string away = myrules::side_names(from.look, people, 0, from.setup.seats);
  const std::string home = myrules::side_names(from.look, people, 1, from.setup.seats);
  const auto drawn =
      myrules::pieces(&from.look, from.labels, from.images, from.menus.rules_edit, away, home,
                      static_cast<std::uint32_t>(std::min<std::uint64_t>(base.cursor, 0xFFFFFFFFu)));
  out.insert(out.end(), drawn.begin(), drawn.end());
}

// Leaving the house rules: whether to drop the changes and go back to the court picker.
void rules_cancel_ask(std::vector<look::Piece>& out, const Entry& top, const Entry&,
                      const PageSources& from) {
  confirm_box(out, from.white);
  const std::string question =
      from.look.text_id(0x0E14).value_or(std::string("Cancel Changes and\\nReturn to Choose Court?"));
  std::vector<look::Piece> marks;
  float y = 180.0f;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = question.find("\\n", start);
    const std::string_view line =
        std::string_view(question).substr(start, cut == std::string::npos ? cut : cut - start);
    look::screen_row(out, marks, from.labels, from.look, from.images, look::RowSpot{{322.0f, y}, 2, 0, 1},
                     line, false, false, from.shown);
    if (cut == std::string::npos) break;
    start = cut + 2;
    y += kConfirmLineStep;
  }
  const std::array<std::string, 2> answers{from.look.text_or("common.txt", 2, "Yes"),
                                           from.look.text_or("common.txt", 3, "No")};
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const look::RowSpot spot{{322.0f, i == 0 ? 246.0f : 276.0f}, 2, 0, 1};
    look::screen_row(out, marks, from.labels, from.look, from.images, spot, answers[i], top.cursor == i,
                     false, from.shown);
  }
  out.insert(out.end(), marks.begin(), marks.end());
}

void choose_team(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  if (from.art == nullptr) return;
  const auto grid = chooseteam::grid(from.disc, from.story);
  const auto sides = team_sides(top.page.first, top.cursor, from.menus, from.setup, grid);
  const chooseteam::Context c{from.look, from.labels, from.images, *from.art, from.disc, from.white};
  // The home side's panel on the right, the away side's on the left.
  chooseteam::panel(out, c, grid, 1, from.look.text_or("chooseteam.txt", 1, "HOME"), sides[0], from.shown);
  chooseteam::panel(out, c, grid, 0, from.look.text_or("chooseteam.txt", 0, "AWAY"), sides[1], from.shown);
}

void league_team(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  if (from.art == nullptr) return;
  const auto grid = chooseteam::league_grid(from.disc, from.story.owned_cards);
  chooseteam::Side side;
  side.state = chooseteam::Side::State::Picking;
  side.owner = 0;
  side.cursor = top.cursor;
  side.top = from.menus.team_scroll[0];
  side.team = from.story.league_held.value_or(0);
  const chooseteam::Context c{from.look, from.labels, from.images, *from.art, from.disc, from.white};
  chooseteam::panel(out, c, grid, 0, from.look.text_or("chooseteam.txt", 0, "AWAY"), side, from.shown);
}

void choose_players(std::vector<look::Piece>& out, const Entry&, const Entry&, const PageSources& from) {
  const auto drawn =
      choose::pieces(from.look, from.labels, from.images, from.portraits, from.disc,
                     player_sides(from.menus, from.setup), from.menus.career_pick != 0, from.shown);
  out.insert(out.end(), drawn.begin(), drawn.end());
}

// The Update Team page at its stage, then the offer's questions: take the player on (stage 0) or
// keep the crew (stage 3).
void update_team(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  static const std::vector<std::uint16_t> kNone;
  const auto& offer = from.menus.update;
  const update_view::View view{from.story.crew, offer ? offer->players : kNone,
                               offer ? offer->player : std::nullopt, top.page.byte(), top.cursor};
  const auto drawn =
      update_view::pieces(from.look, from.labels, from.images, from.portraits, from.disc, view, from.shown);
  out.insert(out.end(), drawn.begin(), drawn.end());
  const std::uint8_t stage = top.page.byte();
  if (stage != 0 && stage != 3) return;
  const std::size_t line = stage == 0 ? 4 : 2;
  // The file is stored as "updateTeam.txt" in the text table; either spelling is read.
  std::string text =
      from.look.text("updateteam.txt", line).value_or(from.look.text_or("updateTeam.txt", line, ""));
  text.erase(std::find_if(text.rbegin(), text.rend(), [](char c) { return c != ' '; }).base(), text.end());
  question_box(out, from, std::move(text), yes_no(from.look), top.cursor);
}

void career_page(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  if (from.career_art == nullptr) return;
  const auto drawn = bracket_view::page_pieces(top.page, top.cursor, from.look, from.labels, from.images,
                                               *from.career_art, from.story, from.disc);
  out.insert(out.end(), drawn.begin(), drawn.end());
}

void city_event(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  if (from.art == nullptr) return;
  const auto drawn = event_intro::pieces(from.look, from.labels, from.images, *from.art, from.disc,
                                         from.story, static_cast<std::size_t>(top.page.first));
  out.insert(out.end(), drawn.begin(), drawn.end());
}

// The career slots for ChooseBaller, the created-baller slots for CreateABaller, with the base
// page's cursor; an empty slot shows the picture the pre-match pages show for a player not there.
void slot_list(std::vector<look::Piece>& out, const Entry&, const Entry& base, const PageSources& from) {
  const auto slots = base.page.is(K::CreateABaller) ? careers::baller_slots(from.story, from.disc.players)
                                                    : careers::slots(from.story);
  std::optional<look::Picture> empty;
  if (from.look.prematch && from.look.prematch->screen0_t1_f5.size.x > 0.0f &&
      from.look.prematch->screen0_t1_f5.size.y > 0.0f)
    empty = from.look.prematch->screen0_t1_f5;
  const auto drawn =
      careers::pieces(from.look, from.labels, from.images, slots, base.cursor, from.shown, empty);
  out.insert(out.end(), drawn.begin(), drawn.end());
}

// A chosen slot's dialog over the slot list: the career's or created baller's name and what can be
// done with it, in font 3 for an empty slot.
void slot_dialog(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  const bool ballers = top.page.is(K::BallerSlot);
  const std::vector<careers::Slot> slots =
      ballers ? careers::baller_slots(from.story, from.disc.players) : careers::slots(from.story);
  if (top.page.first >= slots.size()) return;
  const std::size_t slot = static_cast<std::size_t>(top.page.first);
  const careers::Dialog dialog = careers::dialog_rows(from.look, slots[slot].name, ballers);
  const bool empty = ballers ? !slots[slot].name.has_value() : !from.story.career_at(slot).has_value();
  question_box(out, from, dialog.title, dialog.rows, top.cursor, 0.0f, empty ? 3 : 2);
}

// The creation wizard's step (the base page's second number, at most 8) while a baller is being
// made: the step's values over its layout screen's elements, the panel, the header with the
// shoulder tabs and, on the two name steps, the keyboard titled with the name being typed.
void baller_wizard(std::vector<look::Piece>& out, const Entry&, const Entry& base, const PageSources& from) {
  if (from.editing == nullptr || !from.editing->baller || from.cab_art == nullptr) return;
  const ballers::Editing& editing = *from.editing;
  const auto step = static_cast<std::uint8_t>(std::min<std::uint64_t>(base.page.second, 8));
  const auto* layout = kovo_assets::font::find_class(
      from.look.layouts, static_cast<std::int32_t>(cab_view::kWizardLayouts[step]));
  if (layout == nullptr) return;
  cab_view::WizardView view;
  view.item_price = ballers::item_price(editing, step);
  view.total = ballers::points_left(editing, from.story);
  view.icon_top = from.menus.step8_scroll;
  view.step = step;
  std::vector<look::Piece> drawn = baller_panel(from, *layout, view);
  const auto [back, on] = cab_view::wizard_tabs(step);
  cab_view::header(drawn, from.look, from.labels, from.images, layout->elements, std::nullopt, back, on,
                   cab_view::kWizardHeader, {});
  if (step == 6 || step == 7) {
    const std::string& name = step == 6 ? editing.baller->first_name : editing.baller->last_name;
    const std::pair<std::uint32_t, std::uint32_t> cursor =
        from.typing != nullptr ? std::pair{from.typing->row, from.typing->col} : std::pair{0u, 0u};
    cab_view::keyboard(drawn, from.labels, from.images, from.look, layout->elements, name, cursor);
  }
  out.insert(out.end(), drawn.begin(), drawn.end());
}

// The wizard's last question names the new baller as typed: first and last name, trimmed and
// upper-cased.
void wizard_ask(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  if (from.editing == nullptr || !from.editing->baller) return;
  const ballers::CreatedBaller& b = *from.editing->baller;
  const std::string name = kovo_base::ascii_upper(kovo_base::trim(b.first_name + " " + b.last_name));
  question_box(out, from, create_question(from.look, name), create_answers(from.look), top.cursor);
}

void premade_baller(std::vector<look::Piece>& out, const Entry&, const Entry& base, const PageSources& from) {
  if (from.cab_art == nullptr) return;
  const auto* layout = kovo_assets::font::find_class(from.look.layouts, kPremadeLayout);
  if (layout == nullptr) return;
  const std::size_t record = kFirstPremade + static_cast<std::size_t>(base.cursor % kPremades);
  const cab_view::Values values = cab_view::premade_values(from.look, from.disc.players, record);
  std::vector<look::Piece> drawn = cab_view::panel_pieces(from.look, from.labels, from.images, *from.cab_art,
                                                          plain_of(from), layout->elements, values);
  const std::string name = premade_name(from, base.cursor);
  cab_view::header(drawn, from.look, from.labels, from.images, layout->elements, name, true, true,
                   cab_view::kWizardHeader, {});
  out.insert(out.end(), drawn.begin(), drawn.end());
}

void premade_ask(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                 const PageSources& from) {
  question_box(out, from, create_question(from.look, premade_name(from, base.cursor)),
               create_answers(from.look), top.cursor);
}

// The baller editor's section (clothes, shoes, hair, facial hair, skills; at most 4) on layout
// screen 80 + section. The clothes and shoes show what the worn choice costs, and the total what
// is left before paying for it.
void baller_editor(std::vector<look::Piece>& out, const Entry&, const Entry&, const PageSources& from) {
  if (from.editing == nullptr || !from.editing->baller || from.cab_art == nullptr) return;
  static constexpr std::array<std::uint8_t, 5> kSectionKinds{4, 4, 2, 3, 5};
  const ballers::Editing& editing = *from.editing;
  const auto section = static_cast<std::uint8_t>(std::min<std::uint64_t>(from.menus.editor_tab, 4));
  const auto* layout = kovo_assets::font::find_class(from.look.layouts, 'P' + section);
  if (layout == nullptr) return;
  cab_view::WizardView view;
  view.item_price = section < 2 ? std::max<std::int64_t>(0, ballers::edit_price(editing, section)) : 0;
  view.total = ballers::points_left(editing, from.story) + view.item_price;
  view.section = section;
  view.step = kSectionKinds[section];
  std::vector<look::Piece> drawn = baller_panel(from, *layout, view);
  cab_view::header(drawn, from.look, from.labels, from.images, layout->elements, std::nullopt, true, true,
                   cab_view::kEditorHeader, cab_view::kEditorLegends);
  out.insert(out.end(), drawn.begin(), drawn.end());
}

// The pending baller question, wrapped to its own width, which is also the box's least width.
void baller_ask(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  if (!from.menus.baller_ask) return;
  const auto [text, width] = from.menus.baller_ask->words(from.look);
  question_box(out, from, pause::wrap(from.look, text, width), from.menus.baller_ask->rows(from.look),
               top.cursor, width);
}

// The move editor's two steps (while a baller is being edited) and the move catalogue, on layout
// screen 85: the side pieces under and over the panel, the film room's frame in the film window,
// and the header with the page's legends.
void move_pages(std::vector<look::Piece>& out, const Entry&, const Entry& base, const PageSources& from) {
  const bool gallery = base.page.is(K::MoveGallery);
  const bool edited = from.editing != nullptr && from.editing->baller;
  if ((!gallery && !edited) || from.cab_art == nullptr) return;
  const auto* layout = kovo_assets::font::find_class(from.look.layouts, kMovesLayout);
  if (layout == nullptr) return;
  static const ballers::CreatedBaller kNobody;
  const MovesState& state = from.menus.moves_state;
  const std::array<std::uint64_t, 2> scroll{state.slot_scroll, state.list_scroll};
  const bool list = base.page.is(K::MoveList);
  const std::uint64_t row = gallery ? 0 : list ? base.page.second : base.cursor;
  const std::int64_t points = from.editing != nullptr ? ballers::points_left(*from.editing, from.story) : 0;
  const edit_moves::View view{list || gallery, base.cursor, edit_moves::group(base.page.first),
                              from.disc,       from.story,  edited ? *from.editing->baller : kNobody,
                              scroll,          row,         points,
                              gallery};
  const cab_view::Values values = edit_moves::values(from.look, view);
  const look::ImageHandle plain = plain_of(from);
  auto [under, over] = edit_moves::extra(from.look, from.labels, from.images, plain, layout->elements, view);
  out.insert(out.end(), under.begin(), under.end());
  if (from.film != look::ImageHandle{}) {
    look::Piece film;
    film.image = from.film;
    film.rect = kFilmWindow;
    out.push_back(film);
  }
  std::vector<look::Piece> drawn = cab_view::panel_pieces(from.look, from.labels, from.images, *from.cab_art,
                                                          plain, layout->elements, values);
  drawn.insert(drawn.end(), over.begin(), over.end());
  using Legends = std::span<const cab_view::LegendOverride>;
  const Legends legends = gallery ? Legends(cab_view::kCatalogueLegends)
                          : list  ? Legends(cab_view::kMovesStep2Legends)
                                  : Legends(cab_view::kMovesStep1Legends);
  cab_view::header(drawn, from.look, from.labels, from.images, layout->elements, std::nullopt, false, false,
                   cab_view::kEditorHeader, legends);
  out.insert(out.end(), drawn.begin(), drawn.end());
}

// The pending move question: buy the move, too few points, or locked. An answer the question
// kinds do not hold shows no box.
void move_ask(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  const MovesState& state = from.menus.moves_state;
  if (state.answer > static_cast<std::uint8_t>(edit_moves::Ask::Kind::Locked)) return;
  const edit_moves::Ask ask{static_cast<edit_moves::Ask::Kind>(state.answer),
                            static_cast<std::uint8_t>(state.answer_move), state.answer_price};
  const auto [text, width] = edit_moves::Ask::words(ask, from.look, from.disc);
  question_box(out, from, pause::wrap(from.look, text, width), edit_moves::Ask::rows(ask.kind, from.look),
               top.cursor, width);
}

// LeagueChallenge shows the region under its cursor (at most 4) with no game selected;
// LeagueRegion its own region with the cursor on a game.
void league_region(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  if (from.art == nullptr) return;
  const bool games = top.page.is(K::LeagueRegion);
  const auto info = region_view::info(from.story, games, games ? top.page.first : top.cursor, top.cursor);
  const auto drawn =
      region_view::pieces(from.look, from.labels, from.images, *from.art, from.disc, info, from.shown);
  out.insert(out.end(), drawn.begin(), drawn.end());
}

// The soundtrack list: five rows from the scroll, each a label (a block of lines centred on the
// row), a value on the right with arrows on the cursor's row, and the scroll marks.
void soundtrack(std::vector<look::Piece>& out, const Entry&, const Entry& base, const PageSources& from) {
  using Kind = trax_view::Row::Kind;
  constexpr std::size_t kFont = 2, kShown = 5;
  const look::Look& look = from.look;
  const bool experience = from.options.bytes[kExperienceByte] != 0;
  const bool rotation = from.options.bytes[kRotationByte] != 0;
  const std::uint32_t mask = story::song_mask(from.options);
  const std::vector<trax_view::Row> rows = trax_view::rows(experience);
  const std::uint64_t scroll = from.menus.trax_scroll;
  const bool fonts = look.fonts.size() > kFont;
  const float line = fonts ? static_cast<float>(look.fonts[kFont].line_height) : 0.0f;
  const float half = fonts ? static_cast<float>(look.fonts[kFont].text_height) / 2.0f : 0.0f;
  for (std::uint64_t r = scroll; r < rows.size() && r < scroll + kShown; ++r) {
    const trax_view::Row& row = rows[r];
    const float y = 128.0f + 52.0f * static_cast<float>(r - scroll);
    const bool selected = r == base.cursor;
    const std::uint32_t colour = selected ? highlight(from.shown) : kNameColour;
    std::string label;
    std::optional<std::pair<std::string, std::string>> values;  // (shown, the other)
    switch (row.kind) {
      case Kind::Experience: {
        label = look.text_or("bigradio.txt", 2, "Music Experience");
        std::string playlist = look.text_or("bigradio.txt", 8, "Playlist");
        std::string interactive = look.text_or("bigradio.txt", 9, "Interactive");
        values = experience ? std::pair{interactive, playlist} : std::pair{playlist, interactive};
        break;
      }
      case Kind::Song: {
        label = look.text_or("bigradio.txt", row.label, "Song");
        std::string on = look.text_or("common.txt", 17, "On"), off = look.text_or("common.txt", 18, "Off");
        values = ((mask >> row.bit) & 1u) != 0 ? std::pair{off, on} : std::pair{on, off};
        break;
      }
      case Kind::Rotation: {
        label = look.text_or("bigradio.txt", 3, "Song Rotation");
        std::string sequential = look.text_or("bigradio.txt", 7, "Sequential");
        std::string random = look.text_or("bigradio.txt", 6, "Random");
        values = rotation ? std::pair{sequential, random} : std::pair{random, sequential};
        break;
      }
      case Kind::Exit:
        label = look.text_or("common.txt", 19, "Exit");
        break;
    }
    if (!fonts) continue;
    std::vector<std::string_view> lines;
    for (std::string_view rest = label;;) {
      const std::size_t cut = rest.find("\\n");
      lines.push_back(rest.substr(0, cut));
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 2);
    }
    const float middle = static_cast<float>(lines.size() - 1) / 2.0f;
    for (std::size_t k = 0; k < lines.size(); ++k)
      push(out,
           from.labels.text(look, from.images, kFont, lines[k], 92.0f,
                            y + (static_cast<float>(k) - middle) * line - half, colour, std::nullopt, 0));
    if (!values) continue;
    push(out, from.labels.text(look, from.images, kFont, values->first, 510.0f, y - half, colour,
                               std::nullopt, 2));
    if (selected && look.arrows) {
      const auto& font = look.fonts[kFont];
      const float w = static_cast<float>(
          std::max({std::int32_t{0}, font.measure(values->first), font.measure(values->second)}));
      out.push_back(centred(look.arrows->left, look.arrows->size, 510.0f - w - 18.0f, y));
      out.push_back(centred(look.arrows->right, look.arrows->size, 530.0f, y));
    }
  }
  if (!look.arrows) return;
  // The up mark is the down mark turned over.
  const look::Picture& more = look.arrows->more_below;
  if (scroll > 0) {
    look::Piece up = centred(more.image, more.size, 78.0f, 105.0f);
    up.flip_y = true;
    out.push_back(up);
  }
  if (scroll + kShown < rows.size()) out.push_back(centred(more.image, more.size, 78.0f, 366.0f));
}

void trax_ask(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  menu::cancel_changes(out, top, from, "bigradio.txt", 47);
}

void options_ask(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  menu::cancel_changes(out, top, from, "options.txt", 46);
}

// The game data page's deletion list of a kind (0 user names, 1 created teams, 2 created ballers).
void delete_list(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  const std::uint64_t kind = top.page.first;
  const std::string title = kind == 0   ? from.look.text_or("delete.txt", 0, "Delete Name")
                            : kind == 1 ? from.look.text_or("delete.txt", 2, "Delete Team")
                                        : from.look.text_or("delete.txt", 1, "Delete Baller");
  question_box(out, from, title, {from.top_labels.begin(), from.top_labels.end()}, top.cursor);
}

// The pending deletion question in the save dialog's box.
void delete_ask(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  if (from.gm == nullptr || from.panels == nullptr || !from.menus.delete_ask) return;
  const game_data::Ask& ask = *from.menus.delete_ask;
  const auto drawn =
      card::box_pieces(from.look, *from.gm, from.labels, from.images, *from.panels, ask.words(from.look),
                       std::nullopt, ask.rows(from.look), top.cursor, card::kMenuFade, from.shown);
  out.insert(out.end(), drawn.begin(), drawn.end());
}

// The records page: the category's title in the pulsing highlight at the title field of layout
// 10, the shoulder tabs, and the category's cells in font 1.
void high_scores(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  constexpr std::int32_t kRecordsLayout = 10;
  const look::Look& look = from.look;
  const auto* layout = kovo_assets::font::find_class(look.layouts, kRecordsLayout);
  if (layout == nullptr) return;
  const std::size_t category = static_cast<std::size_t>(std::min<std::uint64_t>(top.cursor, 10));
  if (category < score_view::kCategories) {
    const auto field = std::find_if(layout->elements.begin(), layout->elements.end(), [](const auto& e) {
      constexpr std::uint16_t kFieldRole = 33;
      return e.kind != 0 && look::property(e, kFieldRole) == 1u && e.position();
    });
    if (field != layout->elements.end()) {
      const auto at = *field->position();
      look::place(out, from.labels, look, from.images, 1,
                  look.text_or("score.txt", score_view::title_line(category), "High Scores"), float(at.x),
                  float(at.y), highlight(from.shown), 1 | 1 << 2);
    }
  }
  look::shoulder_tabs(out, look, *layout, 3, 5, 4, 6);
  for (const score_view::Cell& c : score_view::table(look, from.story.records, category))
    look::place(out, from.labels, look, from.images, 1, c.text, c.x, c.y, c.colour, c.align);
}

// The layout's fixed words come from the closing text; a text element whose words are a value's
// form ("%1d Reward Points") shows that value instead. The text elements without words of their
// own show, in table order, the crew leader's first and last names and, after a career, the name
// of his reputation. Every element of kinds 2 and 3 holds a star.
void congratulations(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  const bool league = top.page.first == 0;
  const Closing closing = league ? kLeagueClosing : kCareerClosing;
  const look::Look& look = from.look;
  const auto* layout = kovo_assets::font::find_class(look.layouts, closing.layout);
  if (layout == nullptr) return;
  const story::Story& story = from.story;

  std::vector<std::pair<std::uint8_t, std::string>> values;  // (line of the form, the text)
  std::vector<std::string> names(2);
  if (!story.crew.empty() && story.crew.front() < from.disc.players.size()) {
    const auto& leader = from.disc.players[story.crew.front()];
    names = {leader.firstName, leader.lastName};
  }
  if (league) {
    const auto difficulty =
        std::min<std::uint64_t>(static_cast<std::uint8_t>(from.setup.rules.difficulty), 2);
    values.emplace_back(
        2, numbered(look.text_or(closing.file, 2, "%1d Reward Points"), 1000 + 500 * difficulty));
  } else {
    std::uint64_t cleared = 0;
    for (std::size_t event = 0; event <= kLastEvent; ++event)
      if (event != kSpecialEvent && story.cleared(event)) ++cleared;
    values.emplace_back(7, numbered(look.text_or(closing.file, 7, "%1d - %2d"), story.wins, story.losses));
    values.emplace_back(9,
                        numbered(look.text_or(closing.file, 9, "%1d / %2d COMPLETE"), cleared, kCityEvents));
    const std::size_t level = std::clamp<std::size_t>(story.reputation_level(), 1, 5);
    names.push_back(look.text_or("reputation.txt", level, "ROOKIE"));
  }

  const std::uint8_t file_number = text_file_number(closing.file);
  std::vector<kovo_assets::font::Element> fixed;
  std::vector<std::pair<const kovo_assets::font::Element*, const std::string*>> written;
  std::vector<const kovo_assets::font::Element*> starred;
  std::size_t next_name = 0;
  for (const auto& e : layout->elements) {
    if (e.kind == 2 || e.kind == 3) starred.push_back(&e);
    if (e.kind != kTextElement) continue;
    const std::vector<std::uint16_t> ids = e.texts();
    if (ids.empty()) {
      if (next_name < names.size()) written.emplace_back(&e, &names[next_name++]);
      continue;
    }
    const auto value = std::find_if(values.begin(), values.end(), [&](const auto& v) {
      return ids.front() == (std::uint16_t{file_number} << 8 | v.first);
    });
    if (value == values.end())
      fixed.push_back(e);
    else
      written.emplace_back(&e, &value->second);
  }
  completed_view::static_words(out, from.labels, look, from.images, fixed, closing.file, file_number);
  for (const auto& [e, text] : written) completed_view::write(out, from.labels, look, from.images, *e, *text);
  for (const auto* e : starred)
    if (const auto at = e->position()) completed_view::star(out, look, float(at->x), float(at->y));
}

void team_builder(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  const auto view = builder_view(top.page, from);
  if (!view) return;
  const auto drawn =
      create_team::pieces(from.look, from.labels, from.images, from.portraits, from.disc, *view, from.shown);
  out.insert(out.end(), drawn.begin(), drawn.end());
  builder_panel(out, top.page, from);
}

// The edited team's logo beside the editor's rows.
void team_editor(std::vector<look::Piece>& out, const Entry&, const Entry&, const PageSources& from) {
  if (from.team_editing == nullptr || !from.team_editing->team || from.art == nullptr) return;
  const std::size_t logo = from.team_editing->team->logo;
  if (logo >= from.art->logos.size() || !from.art->logos[logo]) return;
  look::Piece p;
  p.image = from.art->logos[logo];
  p.rect = look::Rect{456, 120, 566, 226};
  out.push_back(p);
}

// The join page: the crew teams' grid with the team under the grid cursor and the player whose
// turn it is to be answered.
void join_team(std::vector<look::Piece>& out, const Entry&, const Entry&, const PageSources& from) {
  if (from.art == nullptr) return;
  const JoinState& join = from.menus.join;
  const std::optional<std::size_t> joiner = join.position < join.players.size()
                                                ? std::optional<std::size_t>(join.players[join.position])
                                                : std::nullopt;
  const chooseteam::Context c{from.look, from.labels, from.images, *from.art, from.disc, from.white};
  std::vector<look::Piece> pieces = join_view::pieces(c, joiner, join.cursor, from.shown);
  out.insert(out.end(), pieces.begin(), pieces.end());
}

// The reward cards page under its questions: drawn with the front-end art, over the rewards layout.
void reward_cards(std::vector<look::Piece>& out, const Entry&, const Entry&, const PageSources& from) {
  constexpr std::int32_t kRewardsLayout = 20;
  const auto* layout = kovo_assets::font::find_class(from.look.layouts, kRewardsLayout);
  if (layout == nullptr || from.art == nullptr) return;
  static const rewards_view::Turn kStill;
  rewards_view::Context context;
  context.art = from.art;
  context.film = from.film;
  if (from.big_card != nullptr)
    context.card = rewards_view::shown_card(*from.big_card, from.turn != nullptr ? *from.turn : kStill);
  const auto drawn = rewards_view::pieces(from.look, from.labels, from.images, *layout, from.story, from.disc,
                                          from.menus.rewards, context, from.shown);
  out.insert(out.end(), drawn.begin(), drawn.end());
}

// The buy question over the cards page, while one is pending: its text wrapped to 265 units in a box
// at least that wide.
void reward_ask(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  constexpr float kWidth = 265.0f;
  if (from.gm == nullptr || from.panels == nullptr || !from.menus.reward_ask) return;
  pause::Dialog d;
  d.title = pause::wrap(from.look, from.menus.reward_ask->text, kWidth);
  d.rows = from.menus.reward_ask->rows(from.look);
  d.font = 2;
  d.selected = static_cast<std::size_t>(top.cursor);
  d.frames = from.shown;
  d.dim = 0.55f;
  d.min_width = kWidth;
  const auto drawn = pause::dialog(from.look, *from.gm, from.labels, from.images, *from.panels, d);
  out.insert(out.end(), drawn.begin(), drawn.end());
}

// The question of which created baller gets bought development points. The recipients come from
// the story and their names from the disc's player table, which holds every created baller's
// record once the story is applied: a number past it is our own broken rule.
void development_ask(std::vector<look::Piece>& out, const Entry& top, const Entry&, const PageSources& from) {
  if (from.gm == nullptr || from.panels == nullptr) return;
  std::vector<std::string> names;
  for (const std::uint16_t player : rewards::development_recipients(from.story)) {
    if (player >= from.disc.players.size())
      throw kovo_base::Panic("development points recipient " + std::to_string(player) + " past the players");
    names.push_back(from.disc.players[player].name());
  }
  const auto drawn =
      rewards_view::recipient_pieces(from.look, *from.gm, from.labels, from.images, *from.panels, names,
                                     static_cast<std::size_t>(top.cursor), from.shown);
  out.insert(out.end(), drawn.begin(), drawn.end());
}

// The credits roll over the credits pages' picture fading in underneath it.
void credits_roll(std::vector<look::Piece>& out, const Entry&, const Entry&, const PageSources& from) {
  constexpr std::size_t kCreditsPicture = 31;  // the Credits page's own backdrop
  if (!from.menus.credits) return;
  std::optional<look::ImageHandle> picture;
  if (from.art != nullptr && kCreditsPicture < from.art->backdrops.size())
    picture = from.art->backdrops[kCreditsPicture];
  const auto drawn = from.menus.credits->pieces(from.labels, from.look, from.images, picture);
  out.insert(out.end(), drawn.begin(), drawn.end());
}

}  // namespace blocks

void page_blocks(std::vector<look::Piece>& out, const Entry& top, const Entry& base,
                 const PageSources& from) {
  // The page beneath a dialog shows its own drawing first where it keeps it under one; then the
  // top page's own.
  const PageRow& beneath = page_row(base.page.kind);
  if (beneath.blocks != nullptr && beneath.beneath) beneath.blocks(out, top, base, from);
  const PageRow& own = page_row(top.page.kind);
  if (own.blocks != nullptr && !own.beneath) own.blocks(out, top, base, from);
}

}  // namespace kovo_game::menu

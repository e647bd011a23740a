/*
 * Builds the grids a side picks its team from, rates a team on three meters and turns one side's
 * state into the pieces of its panel. A grid is a flat list of cells cut into rows of kRowCells,
 * and the side's cursor is an index into that list, so the panel must be given the grid the cursor
 * was moved over. The panel draws the frame, the shown team and its meters, then a two-row window
 * of the grid, and last whatever the side's state adds on top.
 */
#include "kovo_game/pages/play/chooseteam.hpp"

#include <algorithm>
#include <string>

#include "base/num.hpp"
#include "kovo_game/look/place.hpp"
#include "kovo_game/pages/play/choose.hpp"

namespace kovo_game::chooseteam {

namespace {

constexpr std::uint64_t kPoolTeam = 38, kSelectionTeam = 39, kTeam47 = 47, kRandomTeam = 48;
constexpr std::size_t kFirstCreated = 49;
constexpr std::uint64_t kDiscTeams = 29;

// Panel places, side 0 then side 1.
struct Places {
  // These are x positions, apart from top_width; the heights are written in panel. The edges must
  // meet: on side 0 the top runs to 53 + 262 = 315, and the right edge, 4 wide from 311, ends
  // there too.
  float left, top, top_width, right, bottom, tab, corner, title, logo;
  std::array<float, 3> meter, meter_label;
  // Cell centres by grid column. The grid loop indexes this with col, so kRowCells must not exceed
  // four.
  std::array<float, 4> column;
  float arrow, ready, shade, waiting;
};
constexpr std::array<Places, 2> kPlaces{{
    {53,
     53,
     262,
     311,
     72,
     52,
     218,
     276,
     183,
     {70, 157, 237},
     {96, 182, 263},
     {110, 165, 220, 275},
     69,
     192,
     53,
     53},
    {324,
     324,
     261,
     581,
     342,
     323,
     323,
     379,
     454,
     {341, 428, 508},
     {367, 453, 534},
     {362, 417, 472, 527},
     567,
     443,
     323,
     323},
}};
constexpr std::array<float, 2> kWindowRows{321, 373};

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kTitle = 0xFFD7F4F6;
constexpr std::uint32_t kLight = 0xFFBBDCDC;
constexpr std::uint32_t kMeterLabel = 0xFFDF9483;

std::uint8_t rounded(float v) {
  // Halves go away from zero, so 1.5 gives 2. Clamping comes before the narrowing, so a large
  // value stops at 255 instead of wrapping.
  return static_cast<std::uint8_t>(
      std::clamp(kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(v)), 0, 255));
}

using choose::add;
using choose::centred;

float half_height(const look::Look& look, std::size_t font, float absent) {
  return font < look.fonts.size() ? static_cast<float>(look.fonts[font].text_height) / 2 : absent;
}

void label(std::vector<look::Piece>& pieces, const Context& c, std::size_t font, std::string_view text,
           float x, float y, std::uint32_t colour) {
  if (auto p = c.labels.text(c.look, c.images, font, text, x, y, colour, std::nullopt, 1))
    pieces.push_back(std::move(*p));
}

std::optional<std::int16_t> logo_of(const setup::Disc& disc, std::uint64_t team) {
  // A negative column10 means no logo. Callers turn the result into an array index, so it must not
  // get through as a negative number.
  if (team >= disc.teams.size() || disc.teams[team].column10 < 0) return std::nullopt;
  return disc.teams[team].column10;
}

}  // namespace

// --- Grids -----------------------------------------------------------------------------------

bool team47_open(const setup::Disc& disc, std::span<const std::uint16_t> owned_cards) {
  if (disc.cards.size() < 3) return false;
  const auto& card = disc.cards[2];
  // An unlock of 0 or less opens the team without owning the card; otherwise the id is cut to 16
  // bits to compare with the owned ones.
  return card.unlock <= 0 || std::find(owned_cards.begin(), owned_cards.end(),
                                       static_cast<std::uint16_t>(card.id)) != owned_cards.end();
}

// Appends to what the caller has put in cells, so a grid can place a row of its own ahead of these
// teams.
void teams(const setup::Disc& disc, bool allow47, std::vector<Cell>& cells) {
  for (std::size_t t = kFirstCreated; t < disc.teams.size(); ++t)
    if (disc.teams[t].players.size() > 2) cells.push_back(Cell::of(t));
  if (allow47 && disc.teams.size() > kTeam47 && disc.teams[kTeam47].players.size() >= 3)
    cells.push_back(Cell::of(kTeam47));
  for (std::uint64_t t = 0; t < kDiscTeams; ++t) cells.push_back(Cell::of(t));
  // The padding below counts the caller's cells too. With four to a row, 29 disc teams and the
  // random one make 30 cells, filled up to 32. Whole rows matter because window_row divides the
  // cell count rounding down.
  cells.push_back(Cell::of(kRandomTeam));
  while (cells.size() % kRowCells != 0) cells.push_back(Cell::empty());
}

std::vector<Cell> grid(const setup::Disc& disc, const kovo_sim::career::story::Story& story) {
  // The empty outer cells leave room for the two wide badges, which grid_window shifts outward
  // over them.
  std::vector<Cell> cells{Cell::empty(), Cell::of(kSelectionTeam, 0), Cell::of(kPoolTeam, 0), Cell::empty()};
  teams(disc, team47_open(disc, story.owned_cards), cells);
  return cells;
}

std::vector<Cell> league_grid(const setup::Disc& disc, std::span<const std::uint16_t> owned_cards) {
  std::vector<Cell> cells;
  teams(disc, team47_open(disc, owned_cards), cells);
  return cells;
}

std::vector<Cell> join_grid() {
  std::vector<Cell> cells;
  for (std::uint64_t t = 0; t < kDiscTeams; ++t) cells.push_back(Cell::of(t));
  cells.resize(32, Cell::empty());
  return cells;
}

// --- Meters ----------------------------------------------------------------------------------

std::array<std::uint8_t, 3> meters(const setup::Disc& disc, std::uint64_t team) {
  // Answered before the table lookup, so the pools show full meters whatever their rosters hold.
  // Level 6 comes only from here; other teams stop at 5.
  if (team == kPoolTeam || team == kSelectionTeam) return {6, 6, 6};
  if (team >= disc.teams.size()) return {0, 0, 0};
  std::uint32_t n = 0, so = 0, sd = 0;
  for (const std::size_t id : disc.teams[team].players) {
    // A player id past the table is left out of n as well, so it does not pull the average down.
    if (id >= disc.players.size()) continue;
    const auto& r = disc.players[id].ratings;
    // Shots reads its own bounds; Dunks, Handles, Blocks and Steals the common ones.
    const float offence = float(choose::level(0, r[0]) + choose::level(1, r[2]) + choose::level(1, r[7]));
    const float defence = float(choose::level(1, r[5]) + choose::level(1, r[6]));
    // The added half tips some sums upward: levels 1, 1 and 2 give (4 + 0.5) / 3 = 1.5, which
    // rounds to 2, where a plain third would give 1.
    so += rounded((offence + 0.5f) / 3.0f);
    sd += rounded((defence + 0.5f) / 2.0f);
    ++n;
  }
  if (n == 0) return {0, 0, 0};
  const float count = float(n);
  // Lands above the plain average: five players at 3 each give (15 + 5 - 0.5) / 5 = 3.9, so 4. A
  // team with at least one counted player therefore never falls below 1, and the cap holds the top
  // at 5.
  const std::uint8_t off = std::min<std::uint8_t>(5, rounded((float(so) + count - 0.5f) / count));
  const std::uint8_t def = std::min<std::uint8_t>(5, rounded((float(sd) + count - 0.5f) / count));
  // An odd sum goes up: 4 and 3 give 7.5 / 2 = 3.75, so 4.
  const std::uint8_t all = std::min<std::uint8_t>(5, rounded((float(off) + float(def) + 0.5f) / 2.0f));
  return {off, def, all};
}

// --- Panel -----------------------------------------------------------------------------------

namespace {

// The first grid row the window shows.
std::uint64_t window_row(std::span<const Cell> cells, const Side& side) {
  const std::uint64_t rows = cells.size() / kRowCells;
  std::uint64_t wanted = side.top;
  // A side that is not picking ignores its scroll position and shows the row of its chosen team,
  // or failing that the row of team 0, or the top.
  if (side.state != Side::State::Picking) {
    const auto row_of = [&](std::uint64_t team) -> std::optional<std::uint64_t> {
      for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].is_team() && cells[i].team == team) return i / kRowCells;
      return std::nullopt;
    };
    wanted = row_of(side.team).value_or(row_of(0).value_or(0));
  }
  // Keeps two full rows in view: with 8 rows the window starts at row 6 at the latest. The test on
  // rows stops the unsigned subtraction from wrapping for a grid of one row or none.
  return std::min(wanted, rows >= 2 ? rows - 2 : 0);
}

void grid_window(std::vector<look::Piece>& pieces, const Context& c, const choose::Art& art, const Places& at,
                 std::span<const Cell> cells, const Side& side, std::uint64_t tick, std::uint64_t first) {
  const bool picking = side.state == Side::State::Picking;
  // Held back until the loops end, so that logos drawn later cannot cover the cursor frame.
  std::optional<look::Piece> cursor;
  for (std::uint64_t j = 0; j < 2; ++j) {
    for (std::uint64_t col = 0; col < kRowCells; ++col) {
      const std::uint64_t i = (first + j) * kRowCells + col;
      if (i >= cells.size() || !cells[i].is_team()) continue;
      const Cell& cell = cells[i];
      const auto logo = logo_of(c.disc, cell.team);
      if (!logo) continue;
      const std::size_t n = static_cast<std::size_t>(*logo);
      // The cursor counts cells of the whole grid, not of the window, so one scrolled out of view
      // marks nothing.
      const bool under = picking && i == side.cursor;
      // While picking, cells away from the cursor are darkened to 159 of 255; in the other states
      // the whole grid is drawn half transparent.
      const engine::Color tint =
          picking ? engine::Color::srgba(under ? 1.0f : 159.0f / 255.0f, under ? 1.0f : 159.0f / 255.0f,
                                         under ? 1.0f : 159.0f / 255.0f, 1.0f)
                  : engine::Color::srgba(1, 1, 1, 0.5f);
      float x = at.column[col];
      const float y = kWindowRows[j];
      bool drawn = false;
      if (cell.badge) {
        // Moves a wide badge to about midway between its own column and the outer one: on side 0,
        // 165 - 28 = 137 lies between 110 and 165. The cursor below uses the shifted x and so
        // follows the badge.
        x += cell.team == kSelectionTeam ? -28.0f : 28.0f;
        if (n < c.art.team_pair.size() && c.art.team_pair[n]) {
          const art::Pair& badge = *c.art.team_pair[n];
          centred(pieces, badge.images[*cell.badge == 0 ? 0 : 1], badge.size, x, y, tint);
          drawn = true;
        }
      } else if (n < c.art.logos.size()) {
        centred(pieces, c.art.logos[n], {55.0f, 53.0f}, x, y, tint);
        drawn = true;
      }
      // A cell whose picture is missing gets no cursor either.
      if (under && drawn) {
        const bool wide = cell.badge.has_value();
        look::Piece p;
        p.image = wide ? art.wide_cursor.image : art.cursor;
        const glm::vec2 size = wide ? art.wide_cursor.size : art.team_cursor_size;
        p.rect = {x - size.x / 2, y - size.y / 2, x + size.x / 2, y + size.y / 2};
        p.tint = engine::Color::srgba(1, 1, 1, look::pulse(tick));
        if (p.image) cursor = std::move(p);
      }
    }
  }
  if (cursor) pieces.push_back(std::move(*cursor));
}

}  // namespace

void panel(std::vector<look::Piece>& pieces, const Context& c, std::span<const Cell> cells,
           std::uint64_t side, std::string_view title, const Side& state, std::uint64_t tick) {
  if (!c.look.prematch) return;
  const choose::Art art = choose::art_of(*c.look.prematch);
  // Any side number other than 0 takes the second set of places.
  const Places& at = kPlaces[side == 0 ? 0 : 1];
  // A waiting side is drawn in the ownerless family 0 even if it has an owner. The result indexes
  // arrays of five, which side_colour's range of 0 to 4 fits.
  const std::uint64_t colour = state.state == Side::State::Waiting ? 0 : choose::side_colour(state.owner);

  const look::ImageHandle& line = art.panels[colour];
  add(pieces, line, at.left, 93, at.left + 4, 399);
  add(pieces, line, at.top, 93, at.top + at.top_width, 97);
  add(pieces, line, at.right, 93, at.right + 4, 417);
  add(pieces, line, at.bottom, 413, at.bottom + 240, 417);
  add(pieces, art.tabs[colour], at.tab, 396, at.tab + art.tab_size.x, 396 + art.tab_size.y);
  add(pieces, art.corners[colour], at.corner, 74, at.corner + art.corner_size.x, 74 + art.corner_size.y);

  const bool person_one = state.state != Side::State::Waiting && state.owner == 1u;
  label(pieces, c, 0, title, at.title, 78, person_one ? kBlack : kTitle);

  // While picking, the team under the cursor is previewed in place of the side's own; on an empty
  // cell the side's own team stays. Logo, name and meters all follow this value.
  std::uint64_t shown = state.team;
  if (state.state == Side::State::Picking && state.cursor < cells.size() && cells[state.cursor].is_team())
    shown = cells[state.cursor].team;
  if (shown < c.disc.teams.size()) {
    const auto& team = c.disc.teams[shown];
    if (team.column10 >= 0) {
      const auto n = static_cast<std::size_t>(team.column10);
      if (n < c.art.team_piece.size() && c.art.team_piece[n]) {
        const look::Picture& big = *c.art.team_piece[n];
        centred(pieces, big.image, big.size * 0.9f, at.logo, 149);
      }
    }
    // The name is drawn at full size and shrunk to nine tenths about its point.
    if (auto p =
            c.labels.text(c.look, c.images, 2, team.full_name(), at.logo, 196, kLight, std::nullopt, 1)) {
      // Pulls each edge a tenth of the way towards the anchor: with the anchor at 183, an edge at
      // 203 moves to 201. The anchor itself stays put, so the name does not drift.
      const auto shrink = [](float v, float about) { return about + (v - about) * 0.9f; };
      p->rect = {shrink(p->rect.min_x, at.logo), shrink(p->rect.min_y, 196), shrink(p->rect.max_x, at.logo),
                 shrink(p->rect.max_y, 196)};
      pieces.push_back(std::move(*p));
    }
  }

  const auto levels = meters(c.disc, shown);
  static constexpr std::array<std::size_t, 3> kLines{1, 3, 2};
  static constexpr std::array<std::string_view, 3> kNames{"Offense", "Defense", "Overall"};
  const float h1 = half_height(c.look, 1, 9.0f);
  for (std::size_t k = 0; k < 3; ++k) {
    choose::bar(pieces, art, levels[k], at.meter[k], 231);
    label(pieces, c, 1, c.look.text_or("common_fe.txt", kLines[k], kNames[k]), at.meter_label[k], 266 - h1,
          kMeterLabel);
  }

  const std::uint64_t first = window_row(cells, state);
  grid_window(pieces, c, art, at, cells, state, tick, first);

  switch (state.state) {
    case Side::State::Picking: {
      // Each arrow shows only when rows remain that way. With 8 rows the down arrow lasts until
      // first is 5; at 6, 6 + 2 is no longer below 8.
      const std::uint64_t rows = (cells.size() + kRowCells - 1) / kRowCells;
      if (first > 0) centred(pieces, art.arrow_up, art.arrow_size, at.arrow, 304);
      if (first + 2 < rows) centred(pieces, art.arrow_down, art.arrow_size, at.arrow, 387);
      break;
    }
    case Side::State::Ready:
      label(pieces, c, 6, c.look.text_or("common_fe.txt", 10, "Ready"), at.ready,
            345 - half_height(c.look, 6, 15.0f), kLight);
      break;
    case Side::State::Waiting:
      // Pushed after the grid and the meters so that it darkens them. It starts at y 97, below the
      // title, and the waiting sign follows so that it stays bright.
      add(pieces, c.white, at.shade, 97, at.shade + 263, 418, engine::Color::srgba(0, 0, 0, 0.78048f));
      add(pieces, art.waiting.image, at.waiting, 401, at.waiting + art.waiting.size.x,
          401 + art.waiting.size.y);
      break;
  }
}

}  // namespace kovo_game::chooseteam

/*
 * Turns disc data and the caller's builder state into player lists, dialog answers and flat lists
 * of pieces to draw. The ids from `categories` or `locals` come back inside a TeamView, and
 * `pieces` draws that view as the picking page; the wizard's panels are separate lists that open
 * with a veil, meant to go on top of it. CardAsk works as a small state machine: the caller shows
 * its words and rows, passes the chosen row to `answer`, and acts on the question, store or return
 * it gets. No state is kept between calls, so the shuffle seed, label store and panel store belong
 * to the caller. Pieces are appended back to front, which makes the order of the drawing calls
 * matter.
 */
#include "kovo_game/pages/my_team/create_team.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "kovo_game/look/build.hpp"
#include "kovo_game/look/place.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/look/writer.hpp"
#include "kovo_game/pages/play/choose.hpp"
#include "kovo_game/pages/play/users.hpp"

#include <fmt/format.h>

namespace kovo_game::create_team {

namespace {

constexpr std::size_t kLeagueTeams = 29;
// Both the roster cut per team and the width of the grid. A team that supplies five players fills
// one row, which is what keeps `row_names[r]` beside the players of row r.
constexpr std::size_t kRowPlayers = 5;
// Two grid rows of five, so a full pool fits the page without scrolling.
constexpr std::size_t kPoolSize = 10;

// The fallback serves two cases, a null look and a look whose `text` returns nothing, so callers
// can pass either without a check of their own.
std::string text_or(const look::Look* look, std::string_view file, std::size_t line,
                    std::string_view fallback) {
  if (look != nullptr) {
    if (auto text = look->text(file, line)) return *text;
  }
  return std::string(fallback);
}

// The C library's linear congruential step; the draw is the low 31 bits.
std::uint32_t draw(std::uint32_t& seed) {
  // The step relies on unsigned 32-bit wrap-around. The whole word is kept as the next seed and
  // the mask touches just the returned value: seed 0 becomes 12345 and draws 12345.
  seed = seed * 1103515245u + 12345u;
  return seed & 0x7FFFFFFFu;
}

// A forward Fisher-Yates shuffle: entry i - 1 swaps with one of the first i entries, itself
// included. It uses size - 1 draws, and none for a list of zero or one, so the list's length
// decides how far the seed moves. A draw of 12345 at i = 2 gives j = 1, which leaves the pair as
// it was.
void shuffle(std::vector<std::uint64_t>& list, std::uint32_t& seed) {
  if (list.size() < 2) return;
  for (std::size_t i = 2; i <= list.size(); ++i) {
    const std::size_t j = draw(seed) % i;
    std::swap(list[i - 1], list[j]);
  }
}

// Takes from the back, which costs no shifting and is as random as any other end once the list is
// shuffled. An empty list gives nullopt, the caller's cue to try the other list.
std::optional<std::uint64_t> take_last(std::vector<std::uint64_t>& list) {
  if (list.empty()) return std::nullopt;
  const std::uint64_t p = list.back();
  list.pop_back();
  return p;
}

}  // namespace

// The order of the result is league, 145..157, 158..183, created; it differs from the order of the
// title lines (2, 4, 3, 5), so a category's title must be read from its `title_line` and not from
// its position.
std::vector<Category> categories(const setup::Disc& disc, const PlayerTest& unlocked,
                                 std::span<const std::uint64_t> created) {
  Category league{{}, {}, 2};
  for (std::size_t t = 0; t < disc.teams.size() && t < kLeagueTeams; ++t) {
    const auto& roster = disc.teams[t].players;
    // Longer rosters are cut after five, so 29 full teams give 145 players in 29 rows.
    for (std::size_t i = 0; i < roster.size() && i < kRowPlayers; ++i) league.players.push_back(roster[i]);
    league.row_names.push_back(disc.teams[t].full_name());
  }
  // Both ends are included: 145..157 offers up to 13 ids and 158..183 up to 26. The ids are not
  // compared with the disc's player table here; `pieces` checks that before it reads a player.
  auto range = [&](std::uint64_t first, std::uint64_t last, std::uint64_t line) {
    Category c{{}, {}, line};
    // The test itself is checked before it is called, because calling an empty std::function
    // throws. Without a test the category stays empty.
    for (std::uint64_t id = first; id <= last; ++id)
      if (unlocked && unlocked(id)) c.players.push_back(id);
    return c;
  };
  Category mine{std::vector<std::uint64_t>(created.begin(), created.end()), {}, 5};
  return {std::move(league), range(145, 157, 4), range(158, 183, 3), std::move(mine)};
}

// The same seed, table and exclusions give the same pool, since the draws run in a fixed order:
// men, women, the slots, then the pool. Adding, dropping or moving a draw changes what follows it
// and the seed handed back.
std::vector<std::uint64_t> locals(const setup::Disc& disc, std::uint32_t& seed, const PlayerTest& excluded) {
  std::vector<std::uint64_t> men, women;
  // The second bound keeps `disc.players[id]` inside a short table; such a table just yields fewer
  // candidates.
  for (std::uint64_t id = 184; id <= 233 && id < disc.players.size(); ++id) {
    // An empty `excluded` keeps everyone.
    if (excluded && excluded(id)) continue;
    (disc.players[id].female ? women : men).push_back(id);
  }
  shuffle(men, seed);
  shuffle(women, seed);
  std::vector<std::uint64_t> pool;
  for (std::size_t k = 0; k < kPoolSize; ++k) {
    // The last two of the ten slots ask for a woman without using a draw. The first eight ask for
    // one when the draw divides by 12: 24 picks a woman, 25 a man.
    bool woman = true;
    if (k < 8) woman = draw(seed) % 12 == 0;
    auto& first = woman ? women : men;
    auto& other = woman ? men : women;
    // An exhausted list is replaced by the other one, so the pool falls short of ten only when
    // both have run out. Popping also keeps a player from being picked twice.
    std::optional<std::uint64_t> p = take_last(first);
    if (!p) p = take_last(other);
    if (p) pool.push_back(*p);
  }
  // Mixes the slots again; otherwise the two reserved for women would stay at the end of the grid.
  shuffle(pool, seed);
  return pool;
}

// `career_team` changes just the destination named in the text. The rows are the same for both
// builders, with "Yes" as row 0.
std::optional<Question> question(const look::Look* look, std::uint8_t step, bool career_team) {
  if (step != 5) return std::nullopt;
  Question q;
  q.rows = {text_or(look, "common.txt", 2, "Yes"), text_or(look, "common.txt", 3, "No")};
  q.text = career_team ? text_or(look, "createteam.txt", 22, "Cancel and Return\\nto Choose Baller?")
                       : text_or(look, "createteam.txt", 23, "Cancel and Return\\nto My Team?");
  return q;
}

// The row order is tied to `answer`, which reads row 0 as yes. A full list offers a single row,
// and `answer` ignores the row there.
std::vector<std::string> CardAsk::rows(const look::Look* look) const {
  if (kind == Kind::Full) return {text_or(look, "common.txt", 20, "Continue")};
  return {text_or(look, "memcard_ps2.txt", 5, "YES"), text_or(look, "memcard_ps2.txt", 6, "NO")};
}

// Picks the text of the current kind, then puts the name in place of the marker. The text for a
// full list has no marker in its fallback and passes through unchanged.
std::string CardAsk::words(const look::Look* look, const std::string& name) const {
  std::string t;
  switch (kind) {
    case Kind::Create:
      t = text_or(look, "delete.txt", 10, "Create team\\n%1s?");
      break;
    case Kind::Overwrite:
      t = text_or(look, "delete.txt", 11, "Overwrite existing\\ncreated team\\n%1s?");
      break;
    case Kind::Full:
      t = text_or(
          look, "delete.txt", 3,
          "Only 10 teams can be created.\\nPlease delete a created team\\nto make room for the new one.");
      break;
  }
  // One pass, so a name holding the marker stays as typed.
  std::string out;
  for (std::size_t i = 0; i < t.size();) {
    // Near the end of the text `compare` sees fewer than three characters, which cannot equal the
    // marker, so the tail is copied as it is.
    if (t.compare(i, 3, "%1s") == 0) {
      out += name;
      i += 3;
    } else {
      out += t[i++];
    }
  }
  return out;
}

// Create leads to Overwrite, Full, a store or back; Overwrite leads to a store or back to Create;
// Full leads back to picking. The ask itself is not changed: the caller replaces it with the
// returned one.
CardAsk::Outcome CardAsk::answer(std::uint64_t row,
                                 std::span<const kovo_sim::career::story::CreatedTeam> teams,
                                 const std::string& name) const {
  switch (kind) {
    case Kind::Create:
      if (row != 0) return Back{};
      // The name is looked up before the list's size is tested, because replacing a team needs no
      // new place. With ten teams saved, a matching name still leads to Overwrite; testing the
      // size first would refuse it. The first match supplies the index.
      for (std::size_t i = 0; i < teams.size(); ++i)
        if (full_name(teams[i]) == name) return CardAsk{Kind::Overwrite, i};
      // Nine saved teams leave room for a tenth; ten lead to the Full question.
      if (teams.size() > 9) return CardAsk{Kind::Full, 0};
      return Store{std::nullopt};
    case Kind::Overwrite:
      if (row == 0) return Store{index};
      // Declining the overwrite returns to the Create question and not to the picks, so leaving
      // from here takes a second "NO".
      return CardAsk{Kind::Create, 0};
    case Kind::Full:
      return Back{};
  }
  // Reached just for a kind outside the three enumerators, which a cast could produce.
  return Back{};
}

// The joined text is what `answer` compares, so the split between the two fields is lost: "New
// York" + "Kings" and "New" + "York Kings" count as the same team.
std::string full_name(const kovo_sim::career::story::CreatedTeam& team) {
  return team.city + " " + team.name;
}

// --- The player-picking page -------------------------------------------------------------------

namespace {

using kovo_assets::font::Element;

constexpr std::int32_t kPageLayout = 53;
constexpr std::size_t kGridTiles = 10;
constexpr std::size_t kRosterSlots = 5;
constexpr std::size_t kCrewMates = 2;

// Elements of layout 53.
constexpr std::uint32_t kTitleAt = 34, kLeftTab = 6, kRightTab = 26, kLeftIcon = 7, kRightIcon = 28;
constexpr std::array<std::uint32_t, 2> kRowNames{32, 33};
// The first of two runs of consecutive ids: grid slot k uses 10 + k (10..19) and roster slot j
// uses 20 + j (20..24). The loops rely on these runs having no gaps.
constexpr std::uint32_t kFirstTile = 10, kFirstSlot = 20, kUpArrow = 35, kDownArrow = 1;
constexpr std::uint32_t kNameAt = 9, kSizeAt = 30;
// The meters of Shots, Dunks, Power, Blocks, Steals, Handles and Rebounds.
constexpr std::array<std::uint32_t, 7> kMeters{29, 2, 25, 0, 31, 3, 27};
constexpr std::uint8_t kTextKind = 4;
constexpr std::uint32_t kFixedText = 0xFFFF;

// Colours, red in the lowest byte.
constexpr std::uint32_t kCrewTitle = 0xFFBEA088;   // 136, 160, 190
constexpr std::uint32_t kOrange = 0xFF00ACFB;      // 251, 172, 0
constexpr std::uint32_t kRowName = 0xFFBBDCDC;     // 220, 220, 187
constexpr std::uint32_t kFixedWords = 0xFFB9A898;  // 152, 168, 185
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr float kDimmed = 127.0f / 255.0f;

// `element` points into the look's layout and is not owned, so a Spot must not outlive that
// layout. One returned by `spot` has a non-null element.
struct Spot {
  const Element* element = nullptr;
  glm::vec2 at{0.0f};
};

// Folds a missing element and an element without a position into one empty result, so callers skip
// the piece with a single test.
std::optional<Spot> spot(std::span<const Element> elements, std::uint32_t id) {
  const Element* e = look::element(elements, id);
  if (e == nullptr) return std::nullopt;
  const auto at = look::position(*e);
  if (!at) return std::nullopt;
  return Spot{e, *at};
}

// Property 13 is used as the font index. The result is not compared with the number of fonts, so
// code that indexes `look.fonts` with it has to check first.
std::size_t font_of(const Element& e, std::size_t absent) {
  return look::property(e, 13).value_or(static_cast<std::uint32_t>(absent));
}

// Takes two corners, not a corner and a size. The white tint leaves the picture's colours alone
// and `alpha` fades it.
look::Piece picture(const look::ImageHandle& image, float x0, float y0, float x1, float y1,
                    float alpha = 1.0f) {
  look::Piece p;
  p.image = image;
  p.rect = {x0, y0, x1, y1};
  p.tint = engine::Color::srgba(1, 1, 1, alpha);
  return p;
}

void centred(std::vector<look::Piece>& out, const look::ImageHandle& image, glm::vec2 size, glm::vec2 at,
             float alpha = 1.0f) {
  if (!image) return;
  out.push_back(
      picture(image, at.x - size.x / 2, at.y - size.y / 2, at.x + size.x / 2, at.y + size.y / 2, alpha));
}

void push(std::vector<look::Piece>& out, std::optional<look::Piece> p) {
  if (p) out.push_back(std::move(*p));
}

// `absent` is returned as given, not halved, so pass the half height wanted without the font.
float half_glyph(const look::Look& look, std::size_t font, float absent) {
  return font < look.fonts.size() ? static_cast<float>(look.fonts[font].text_height) / 2.0f : absent;
}

bool picked(const TeamView& view, std::uint64_t player) {
  return std::find(view.picks.begin(), view.picks.end(), player) != view.picks.end();
}

// Reads `look.prematch` unchecked: call it after the test at the top of `pieces`. The tabs go in
// before the icons so that the icons lie on them.
void shoulder_hints(std::vector<look::Piece>& out, const look::Look& look,
                    std::span<const Element> elements) {
  const look::Mirrored& tab = look.prematch->common0_t0_f1;
  if (const auto s = spot(elements, kLeftTab)) centred(out, tab.image, tab.size, s->at);
  if (const auto s = spot(elements, kRightTab)) centred(out, tab.mirrored, tab.size, s->at);
  if (!look.buttons) return;
  const std::array<std::pair<std::uint32_t, std::size_t>, 2> icons{{{kLeftIcon, 5}, {kRightIcon, 6}}};
  for (const auto& [id, frame] : icons) {
    if (look.buttons->icons.size() <= frame) continue;
    const auto s = spot(elements, id);
    if (!s) continue;
    const engine::PixelRect& source = look.buttons->icons[frame];
    // The icon is drawn at the size of its frame in the button sheet, one screen unit per pixel.
    const glm::vec2 size = source.max - source.min;
    centred(out, look.buttons->image, size, s->at);
    out.back().source = source;
  }
}

// The roster strip: the fixed player dimmed, then the picks (two on the crew page, five on the
// wizard) with empty slots for the picks to come, then dimmed empty slots up to five.
void roster_strip(std::vector<look::Piece>& out, engine::Assets<engine::Image>& images,
                  portraits::Portraits* portraits, const choose::Art& art, const setup::Disc& disc,
                  std::span<const Element> elements, const TeamView& view) {
  struct Entry {
    choose::Tile tile;
    float alpha = 1.0f;
  };
  std::vector<Entry> entries;
  if (view.fixed) entries.push_back({choose::Tile::available(*view.fixed), kDimmed});
  // A crew page with a fixed player and one pick gives: fixed dimmed, the pick, one empty slot at
  // full strength, then two dimmed empty slots. The undimmed empties are the places still to fill.
  const std::size_t open = view.crew ? kCrewMates : kRosterSlots;
  // The second condition caps the strip at its five elements; a fixed player uses up one of them.
  for (std::size_t j = 0; j < open && entries.size() < kRosterSlots; ++j)
    entries.push_back(
        {j < view.picks.size() ? choose::Tile::available(view.picks[j]) : choose::Tile::empty(), 1.0f});
  while (entries.size() < kRosterSlots) entries.push_back({choose::Tile::empty(), kDimmed});
  for (std::size_t j = 0; j < entries.size(); ++j) {
    const auto s = spot(elements, kFirstSlot + static_cast<std::uint32_t>(j));
    if (!s) continue;
    choose::tile_pieces(out, images, portraits, art, disc, entries[j].tile, false, s->at.x, s->at.y, 1.0f,
                        entries[j].alpha);
  }
}

// The seven meters of the player's ratings (all at level 0 without a player).
void meters(std::vector<look::Piece>& out, const choose::Art& art, std::span<const Element> elements,
            const kovo_assets::db::Player* player) {
  // k indexes the meters, the skill ratings and the rule in `choose::level` alike, so the order of
  // `kMeters` has to follow that of `choose::kSkillRatings`.
  for (std::size_t k = 0; k < kMeters.size(); ++k) {
    const auto s = spot(elements, kMeters[k]);
    if (!s) continue;
    const std::uint8_t level =
        player != nullptr ? choose::level(k, player->ratings[choose::kSkillRatings[k]]) : std::uint8_t{0};
    const auto size = s->element->size();
    // Half the element's height is taken off y: height 12 at y 200 puts the bar at 194. An element
    // without a size leaves y as it is.
    const float h = size ? static_cast<float>(size->height) : 0.0f;
    choose::bar(out, art, level, s->at.x, s->at.y - h / 2);
  }
}

void fixed_texts(std::vector<look::Piece>& out, const look::Look& look, look::Labels& labels,
                 engine::Assets<engine::Image>& images, std::span<const Element> elements) {
  for (const Element& e : elements) {
    // Texts the page fills in itself are found by their own ids; this id marks those whose words
    // come from the layout, through the text id in property 14. Drawing the others here as well
    // would print them twice.
    if (e.kind != kTextKind || static_cast<std::uint32_t>(e.id) != kFixedText) continue;
    const auto id = look::property(e, 14);
    const auto at = look::position(e);
    if (!id || !at) continue;
    const auto text = look.text_id(static_cast<std::uint16_t>(*id));
    if (!text) continue;
    look::place(out, labels, look, images, font_of(e, 0), *text, at->x, at->y,
                e.colour().value_or(kFixedWords), e.align);
  }
}

}  // namespace

// Quotient and remainder by 12, with zero inches still written: 72 reads 6'0".
std::string height_line(std::int16_t inches) { return fmt::format("{}'{}\"", inches / 12, inches % 12); }

std::string weight_line(std::int16_t pounds) { return fmt::format("{} lbs", pounds); }

void place_lines(std::vector<look::Piece>& pieces, look::Labels& labels, const look::Look& look,
                 engine::Assets<engine::Image>& images, std::size_t font, std::span<const std::string> lines,
                 float x, float y, std::uint32_t colour, std::uint8_t align) {
  // The step depends on the line's index, so an empty line still takes up its height. A player
  // without a first name keeps the last name on the second line.
  const float step = font < look.fonts.size() ? static_cast<float>(look.fonts[font].line_height) : 20.0f;
  for (std::size_t i = 0; i < lines.size(); ++i)
    push(pieces, labels.text(look, images, font, lines[i], x, y + static_cast<float>(i) * step, colour,
                             std::nullopt, align));
}

std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                engine::Assets<engine::Image>& images, portraits::Portraits* portraits,
                                const setup::Disc& disc, const TeamView& view, std::uint64_t shown) {
  std::vector<look::Piece> out;
  const auto* layout = kovo_assets::font::find_class(look.layouts, kPageLayout);
  // The art is dereferenced from here on, also inside `shoulder_hints`, so this test has to stay
  // ahead of those calls.
  if (layout == nullptr || !look.prematch) return out;
  const std::span<const Element> elements = layout->elements;
  const choose::Art art = choose::art_of(*look.prematch);
  const auto& players = view.category.players;

  if (const auto s = spot(elements, kTitleAt)) {
    const std::string title = look.text("createteam.txt", view.category.title_line).value_or("");
    push(out, labels.text(look, images, 2, title, s->at.x, s->at.y + 13 - half_glyph(look, 2, 10),
                          view.crew ? kCrewTitle : kOrange, std::nullopt, 1));
  }
  if (!view.crew) shoulder_hints(out, look, elements);
  for (std::size_t r = 0; r < kRowNames.size(); ++r) {
    const std::uint64_t name = view.scroll + r;
    // A category without row names takes this path for both rows and draws none.
    if (name >= view.category.row_names.size()) continue;
    if (const auto s = spot(elements, kRowNames[r]))
      push(out, labels.text(look, images, 2, view.category.row_names[name], s->at.x, s->at.y,
                            s->element->colour().value_or(kRowName), std::nullopt, 0));
  }

  // `scroll` counts rows, not players. With scroll 3, row 1 and column 2 the grid starts at player
  // 15 and the cursor is on player 22, which is slot 7 and element 17.
  const std::uint64_t first = view.scroll * kRowPlayers;
  const std::uint64_t cursor = (view.scroll + view.row) * kRowPlayers + view.column;
  // Remembered in the loop and drawn after it, so that later tiles cannot cover the cursor. It
  // stays empty when the cursor is past the last player, and then no cursor is drawn.
  std::optional<glm::vec2> cursor_at;
  for (std::size_t k = 0; k < kGridTiles; ++k) {
    const std::uint64_t index = first + k;
    // Players are contiguous, so the first index past the end means the remaining slots are empty
    // too.
    if (index >= players.size()) break;
    const auto s = spot(elements, kFirstTile + static_cast<std::uint32_t>(k));
    if (!s) continue;
    const std::uint64_t player = players[index];
    choose::tile_pieces(out, images, portraits, art, disc, choose::Tile::available(player), true, s->at.x,
                        s->at.y, 1.0f, picked(view, player) ? kDimmed : 1.0f);
    if (index == cursor) cursor_at = s->at;
  }
  if (cursor_at) centred(out, art.cursor, art.team_cursor_size, *cursor_at, look::pulse(shown));
  if (view.scroll > 0)
    if (const auto s = spot(elements, kUpArrow)) centred(out, art.arrow_up, art.arrow_size, s->at);
  // True while a player lies below the two visible rows. Of 145 players, scroll 26 shows up to
  // index 139 and gets the arrow; scroll 27 shows the last one and does not.
  if (first + kGridTiles < players.size())
    if (const auto s = spot(elements, kDownArrow)) centred(out, art.arrow_down, art.arrow_size, s->at);
  roster_strip(out, images, portraits, art, disc, elements, view);

  // Stays null when the cursor is past the category or the id is outside the disc's table. The
  // name and size are then left out, while the meters are still drawn, at level 0.
  const kovo_assets::db::Player* player = nullptr;
  if (cursor < players.size() && players[cursor] < disc.players.size())
    player = &disc.players[players[cursor]];
  if (player != nullptr) {
    if (const auto s = spot(elements, kNameAt)) {
      const std::array<std::string, 2> names{player->firstName, player->lastName};
      place_lines(out, labels, look, images, font_of(*s->element, 2), names, s->at.x, s->at.y, kOrange, 0);
    }
    if (const auto s = spot(elements, kSizeAt)) {
      const std::array<std::string, 2> size{height_line(player->heightIn), weight_line(player->weightLb)};
      place_lines(out, labels, look, images, font_of(*s->element, 0), size, s->at.x, s->at.y, kOrange, 2);
    }
  }
  meters(out, art, elements, player);
  fixed_texts(out, look, labels, images, elements);
  return out;
}

// --- The wizard's panels -----------------------------------------------------------------------

namespace {

constexpr float kVeilAlpha = 0.7823623f;
constexpr std::size_t kPanelFont = 2, kTitleFont = 6;
constexpr float kWelcomeWidth = 420.0f;
// Two colours in one word: the thick one in the upper 32 bits, the thin one in the lower. The cast
// comes before the shift because shifting a 32-bit value by 32 is undefined.
constexpr std::uint64_t kTitleColours = std::uint64_t{look::kTitleThick} << 32 | look::kTitleThin;
constexpr std::uint32_t kTitleAlign = 8;
constexpr std::uint32_t kPrompt = 0xFFBBDCDC;  // 220, 220, 187

// Stretches the plain picture over the screen and tints it black. The panels append to this list,
// so the veil lies beneath their content.
std::vector<look::Piece> veiled(const boards::Gm& gm) {
  look::Piece veil = picture(gm.white, 0, 0, 640, 480);
  veil.tint = engine::Color::srgba(0, 0, 0, kVeilAlpha);
  return {veil};
}

// Takes four edges and passes on a corner and a size: left 70 and right 570 become a width of 500.
void inked(std::vector<look::Piece>& out, const boards::Gm& gm, engine::Assets<engine::Image>& images,
           boards::Panels& panels, float left, float top, float right, float bottom) {
  out.push_back(
      panels.get_inked({left, top, right - left, bottom - top}, 255, boards::kCommonInk, gm, images));
}

// A 4-unit bar from y, centred on the screen and 16 narrower than the panel.
void divider(std::vector<look::Piece>& out, const boards::Gm& gm, float panel_width, float y) {
  // A panel 300 wide gets a bar of 284, from x 178 to 462.
  const float w = panel_width - 16.0f;
  look::Piece bar = picture(gm.white, 320.0f - w / 2, y, 320.0f + w / 2, y + 4.0f);
  bar.tint = engine::Color::srgba(66.0f / 255.0f, 74.0f / 255.0f, 156.0f / 255.0f, 1.0f);
  out.push_back(bar);
}

void panel_title(std::vector<look::Piece>& out, const look::Look& look, look::Labels& labels,
                 engine::Assets<engine::Image>& images, std::string_view text, float x, float y) {
  hud::Writer writer{labels, look, images};
  look::title(out, writer, kTitleFont, text, x, y, kTitleColours, kTitleAlign);
}

// Words joined by single spaces while the line measures at most `width`; a word wider than that
// stands on a line of its own.
std::vector<std::string> wrapped(const kovo_assets::font::Font& font, std::string_view text, float width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (at < text.size()) {
    while (at < text.size() && blank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !blank(text[end])) ++end;
    // Reached when just blanks were left, so trailing blanks add no empty word.
    if (end == at) break;
    const std::string_view word = text.substr(at, end - at);
    at = end;
    std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
    // The line is measured with the new word already joined, so the space counts too. The
    // empty-line test lets an overlong word start a line; without it an empty line would be pushed
    // before such a word.
    if (static_cast<float>(font.measure(candidate)) > width && !line.empty()) {
      lines.push_back(std::move(line));
      line = std::string(word);
    } else {
      line = std::move(candidate);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

std::vector<look::Piece> welcome_pieces(const look::Look& look, const boards::Gm& gm, look::Labels& labels,
                                        engine::Assets<engine::Image>& images, boards::Panels& panels,
                                        std::uint64_t shown) {
  std::vector<look::Piece> out = veiled(gm);
  if (look.fonts.size() <= kPanelFont) return out;
  const kovo_assets::font::Font& font = look.fonts[kPanelFont];
  const std::string text =
      look.text_or("createteam.txt", 24,
                   "Pick a couple of the local ballers to be your teammates and head to the "
                   "Rec Center for your first game. Your legend starts now.");
  const std::vector<std::string> lines = wrapped(font, text, kWelcomeWidth);
  const float lh = static_cast<float>(font.line_height), gh = static_cast<float>(font.text_height);
  // n lines span n - 1 advances plus one text height; the test for no lines keeps the unsigned
  // subtraction from wrapping. Three lines with advance 24 and height 20 make 68, so `top` is 201,
  // `row` 279, and the panel runs from 161 to 339, centred on 250.
  const float block = static_cast<float>(lines.empty() ? 0 : lines.size() - 1) * lh + gh;
  const float top = 250.0f - (block + gh + 10.0f) / 2.0f;
  const float row = top + block + 10.0f;
  const float panel_top = top - 40.0f;
  inked(out, gm, images, panels, 70.0f, panel_top, 570.0f, row + gh + 40.0f);
  for (std::size_t i = 0; i < lines.size(); ++i)
    push(out, labels.text(look, images, kPanelFont, lines[i], 110.0f, top + static_cast<float>(i) * lh,
                          kWhite, std::nullopt, 0));
  // The row's marks are collected apart and appended after its text, which puts them on top.
  std::vector<look::Piece> marks;
  const look::RowSpot spot{{320.0f, row}, kPanelFont, 0, 1};
  look::screen_row(out, marks, labels, look, images, spot, look.text_or("common.txt", 20, "Continue"), true,
                   true, shown);
  out.insert(out.end(), marks.begin(), marks.end());
  panel_title(out, look, labels, images, look.text_or("createteam.txt", 25, "Welcome"), 70.0f,
              panel_top - 15.0f);
  return out;
}

std::vector<look::Piece> keyboard_pieces(const look::Look& look, const boards::Gm& gm, look::Labels& labels,
                                         engine::Assets<engine::Image>& images, boards::Panels& panels,
                                         std::string_view prompt, std::string_view typed, std::uint32_t row,
                                         std::uint32_t column) {
  std::vector<look::Piece> out = veiled(gm);
  if (look.fonts.size() <= kPanelFont) return out;
  const kovo_assets::font::Font& font = look.fonts[kPanelFont];
  const float gh = static_cast<float>(font.text_height);
  const float pw = static_cast<float>(font.measure(prompt));
  // The positions below build on this one. With a text height of 20, the prompt is at 151.5, the
  // divider at 181.5 and the keys at 200.5, and the panel runs from 133.5 to 368.5.
  const float py = 240.0f - (157.0f + gh) / 2.0f;
  const float bar = py + gh + 10.0f;
  const float keys = bar + 4.0f + 15.0f;
  // The panel grows once the prompt is wider than 264: a prompt of 200 keeps 170 to 470, one of
  // 340 gives 132 to 508. The keys stay where they are.
  const float left = std::min(320.0f - pw / 2.0f - 18.0f, 170.0f);
  const float right = std::max(320.0f + pw / 2.0f + 18.0f, 470.0f);
  const float top = std::min({py - 18.0f, bar - 8.0f, keys - 40.0f});
  const float bottom = std::max({py + gh + 18.0f, bar + 12.0f, keys + 168.0f});
  inked(out, gm, images, panels, left, top, right, bottom);
  divider(out, gm, right - left, bar);
  push(out, labels.text(look, images, kPanelFont, prompt, 320.0f, py, kPrompt, std::nullopt, 1));
  users::keyboard(out, labels, images, look, typed, 262.0f, keys, row, column);
  return out;
}

std::vector<look::Piece> logo_pieces(const look::Look& look, const boards::Gm& gm, look::Labels& labels,
                                     engine::Assets<engine::Image>& images, boards::Panels& panels,
                                     const art::Art& art, std::uint64_t choice, std::uint64_t shown) {
  constexpr std::size_t kFirstLogo = 29, kCells = 10, kColumns = 5;
  std::vector<look::Piece> out = veiled(gm);
  if (!look.prematch) return out;
  const choose::Art tiles = choose::art_of(*look.prematch);
  // The cells are as large as the cursor frame that rings a team logo.
  const glm::vec2 cell = tiles.team_cursor_size;
  const float cy = look.fonts.size() > kTitleFont ? 240.0f + half_glyph(look, kTitleFont, 0) : 260.0f;

  // A choice past 9 shows the large logo of the last cell, entry 38, while the test further down
  // draws no cursor for it.
  const std::size_t large_entry = kFirstLogo + static_cast<std::size_t>(std::min<std::uint64_t>(choice, 9));
  const std::optional<look::Picture>* large =
      large_entry < art.team_piece.size() && art.team_piece[large_entry] ? &art.team_piece[large_entry]
                                                                         : nullptr;
  const glm::vec2 logo = large != nullptr ? (*large)->size : glm::vec2{200.0f, 80.0f};
  // The 34 is the sum of the gaps used below: 10 from logo to divider, 14 from divider to the
  // first row, 10 between the rows. Change one of them and this has to follow, or the block is no
  // longer centred on `cy`.
  const float top = cy - (logo.y + 2.0f * cell.y + 34.0f) / 2.0f;
  const float divider_at = top + logo.y + 10.0f;

  std::array<look::Rect, kCells> cells;
  for (std::size_t i = 0; i < kCells; ++i) {
    // Columns 0 to 4 become offsets -2 to 2 around the middle. Cells 60 wide have their centres at
    // 180, 250, 320, 390 and 460.
    const float cx = 320.0f + (static_cast<float>(i % kColumns) - 2.0f) * (cell.x + 10.0f);
    const float y0 = i < kColumns ? divider_at + 14.0f : divider_at + 24.0f + cell.y;
    cells[i] = {cx - cell.x / 2.0f, y0, cx + cell.x / 2.0f, y0 + cell.y};
  }
  // Cells 0 and 4 are the ends of the first row, so they bound the grid's width; a wider large
  // logo takes over.
  const float leftmost = std::min(320.0f - logo.x / 2.0f, cells[0].min_x);
  const float rightmost = std::max(320.0f + logo.x / 2.0f, cells[kColumns - 1].max_x);
  const float left = std::min(leftmost - 40.0f, 138.0f);
  const float right = std::max(rightmost + 40.0f, 502.0f);
  const float panel_top = std::min(top, cells[0].min_y) - 30.0f;
  const float panel_bottom = std::max(top + logo.y, cells[kCells - 1].max_y) + 30.0f;

  inked(out, gm, images, panels, left, panel_top, right, panel_bottom);
  if (large != nullptr)
    out.push_back(
        picture((*large)->image, 320.0f - logo.x / 2.0f, top, 320.0f + logo.x / 2.0f, top + logo.y));
  divider(out, gm, right - left, divider_at);
  for (std::size_t i = 0; i < kCells; ++i) {
    const std::size_t entry = kFirstLogo + i;
    // A missing small logo leaves its cell empty without moving the others, and the cursor can
    // still ring it.
    if (entry >= art.logos.size() || !art.logos[entry]) continue;
    const look::Rect& c = cells[i];
    centred(out, art.logos[entry], {55.0f, 53.0f}, {(c.min_x + c.max_x) / 2.0f, (c.min_y + c.max_y) / 2.0f});
  }
  // Drawn after the logos so that the ring lies over the chosen one.
  if (choice < kCells && tiles.cursor) {
    const look::Rect& c = cells[choice];
    out.push_back(picture(tiles.cursor, c.min_x, c.min_y, c.max_x, c.max_y, look::pulse(shown)));
  }
  panel_title(out, look, labels, images, look.text_or("chooselogo.txt", 0, "Choose Logo"), left,
              panel_top + 10.0f);
  return out;
}

}  // namespace kovo_game::create_team

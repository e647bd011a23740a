// pages/my_team/: the team builders and the game-data page.
//
// The model behind the two team builders (the career crew page and the create-a-team wizard):
// the wizard's player categories, the crew page's shuffled pool of local players, the cancel
// question and the created-team save question with its answers. Pure functions; the seed word of
// the local shuffle is the caller's.
//
// Disc texts are (text file, line) pairs read through the look, with the built-in fallback when
// the look is absent or lacks the line. "\n" in a text is the two characters backslash and n, as
// the disc's text files write a line break.
//
// The drawing of both builders: the player-picking page, laid out by the disc's create-team screen
// (layout 53), and the panels of the wizard's other steps drawn over it (the welcome, the naming
// keyboard and the logo chooser). All in 640 x 480 screen units; pieces come in drawing order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::portraits {
struct Portraits;
}

namespace kovo_game::create_team {

// One page of players offered for picking, five to a grid row.
struct Category {
  std::vector<std::uint64_t> players;
  std::vector<std::string> row_names;  // one per grid row; empty for categories without them
  std::uint64_t title_line = 0;        // the line of "createteam.txt" that titles it
  friend bool operator==(const Category&, const Category&) = default;
};

using PlayerTest = std::function<bool(std::uint64_t player)>;

// The wizard's four categories: the first five of each of the first 29 teams' rosters (line 2),
// the unlocked ids 145..157 (line 4) and 158..183 (line 3), and the created ballers (line 5).
[[nodiscard]] std::vector<Category> categories(const setup::Disc& disc, const PlayerTest& unlocked,
                                               std::span<const std::uint64_t> created);

// The crew page's local pool: at most ten of the players 184..233 inside the table that
// `excluded` lets through, drawn from the men and the women by the C library's random step over
// `seed`, which is written back.
[[nodiscard]] std::vector<std::uint64_t> locals(const setup::Disc& disc, std::uint32_t& seed,
                                                const PlayerTest& excluded);

// The cancel question of wizard step 5 (none for any other step): its text and answer rows.
struct Question {
  std::string text;
  std::vector<std::string> rows;
};
[[nodiscard]] std::optional<Question> question(const look::Look* look, std::uint8_t step, bool career_team);

// The created-team save question in progress.
struct CardAsk {
  enum class Kind : std::uint8_t { Create = 0, Overwrite = 1, Full = 2 };
  Kind kind = Kind::Create;
  std::size_t index = 0;  // Overwrite: the created team of the same full name

  // What an answer leads to: another question, storing (replacing the team at the index when
  // given, else appending), or back to picking players.
  struct Store {
    std::optional<std::size_t> index;
    friend bool operator==(const Store&, const Store&) = default;
  };
  struct Back {
    friend bool operator==(const Back&, const Back&) = default;
  };
  using Outcome = std::variant<CardAsk, Store, Back>;

  [[nodiscard]] std::vector<std::string> rows(const look::Look* look) const;
  [[nodiscard]] std::string words(const look::Look* look, const std::string& full_name) const;
  // `row` 0 is the first row ("YES" or "Continue"). Full names compare byte for byte.
  [[nodiscard]] Outcome answer(std::uint64_t row, std::span<const kovo_sim::career::story::CreatedTeam> teams,
                               const std::string& full_name) const;
  friend bool operator==(const CardAsk&, const CardAsk&) = default;
};

// A created team's full name: the hometown, one space, the team name.
[[nodiscard]] std::string full_name(const kovo_sim::career::story::CreatedTeam& team);

// --- The player-picking page -----------------------------------------------------------------

// What the page shows. The grid's visible slot k (0..9, two rows of five) holds the category's
// player at scroll x 5 + k; the cursor is on the player at (scroll + row) x 5 + column.
struct TeamView {
  std::optional<std::uint64_t> fixed;  // the crew page's career player, shown dimmed first
  Category category;
  std::vector<std::uint64_t> picks;  // player ids in pick order
  std::uint64_t scroll = 0;
  std::uint64_t column = 0;
  std::uint64_t row = 0;
  bool crew = false;  // the crew page: two mates to pick and no shoulder hints
};

// The page from the elements of layout 53: the category title, the shoulder hints (not on the crew
// page), the two visible rows' names, the ten grid tiles (a picked player dimmed), the pulsing
// cursor, the scroll arrows, the roster strip, and the name, size and seven skill meters of the
// player under the cursor, then the layout's own fixed texts. `shown` (the page's age in 1/60 s)
// pulses the cursor. Empty without layout 53 or the pre-match art; a missing element leaves out
// its piece.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                              engine::Assets<engine::Image>& images,
                                              portraits::Portraits* portraits, const setup::Disc& disc,
                                              const TeamView& view, std::uint64_t shown);

// Line i of `lines` in `font` at (x, y + i x the font's line advance, 20 without the font); `align`
// 0 starts each line at x, 1 centres it, 2 ends it there. An empty line adds no piece.
void place_lines(std::vector<look::Piece>& pieces, look::Labels& labels, const look::Look& look,
                 engine::Assets<engine::Image>& images, std::size_t font, std::span<const std::string> lines,
                 float x, float y, std::uint32_t colour, std::uint8_t align);

// The size line of a height in inches: feet, an apostrophe, inches and a double quote (74 reads
// 6'2"); and the weight line ("210 lbs").
[[nodiscard]] std::string height_line(std::int16_t inches);
[[nodiscard]] std::string weight_line(std::int16_t pounds);

// --- The wizard's panels -----------------------------------------------------------------------
// Each starts with a veil darkening the whole page, then an inked panel with its content. `gm`
// gives the plain picture of the veil and the dividers, and what the panels are inked from. A look
// of fewer than three fonts (the logo chooser: without the pre-match art) gives the veil alone.

// The first step of a new crew: the welcome text wrapped at 420 units, "Continue" and "Welcome".
[[nodiscard]] std::vector<look::Piece> welcome_pieces(const look::Look& look, const boards::Gm& gm,
                                                      look::Labels& labels,
                                                      engine::Assets<engine::Image>& images,
                                                      boards::Panels& panels, std::uint64_t shown);

// The hometown and team name steps: the prompt over a divider and the on-screen name keyboard with
// the text typed so far and the keyboard's cursor (row, column). The panel is at least 170 to 470
// wide and grows with a wider prompt.
[[nodiscard]] std::vector<look::Piece> keyboard_pieces(const look::Look& look, const boards::Gm& gm,
                                                       look::Labels& labels,
                                                       engine::Assets<engine::Image>& images,
                                                       boards::Panels& panels, std::string_view prompt,
                                                       std::string_view typed, std::uint32_t row,
                                                       std::uint32_t column);

// The logo step: the large logo of the choice (0..9, team logo 29 + choice) over a divider and ten
// cells of the small logos 29 to 38, two rows of five, the pulsing cursor over cell `choice`. A
// missing large logo keeps the room of one 200 x 80.
[[nodiscard]] std::vector<look::Piece> logo_pieces(const look::Look& look, const boards::Gm& gm,
                                                   look::Labels& labels,
                                                   engine::Assets<engine::Image>& images,
                                                   boards::Panels& panels, const art::Art& art,
                                                   std::uint64_t choice, std::uint64_t shown);

}  // namespace kovo_game::create_team

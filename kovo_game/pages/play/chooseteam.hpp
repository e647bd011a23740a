// The choose-team page's pieces: the team grids (the page's own, the league match's and the online
// join page's), a team's three meters and one side's panel: its title, the team under its cursor
// with logo, name and meters, a two-row window onto the grid and its scroll arrows, "Ready" or
// the shade of a side still waiting. Grids are read four cells to a row.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::chooseteam {

struct Cell {
  enum class Kind : std::uint8_t { Empty, Team };
  Kind kind = Kind::Empty;
  std::uint64_t team = 0;
  // A team shown as a wide badge (the two pools): 0 its first picture, any other value its second.
  std::optional<std::uint64_t> badge;
  friend bool operator==(const Cell&, const Cell&) = default;

  static Cell empty() { return {}; }
  static Cell of(std::uint64_t team, std::optional<std::uint64_t> badge = std::nullopt) {
    return {Kind::Team, team, badge};
  }
  [[nodiscard]] bool is_team() const { return kind == Kind::Team; }
};

// One side as its panel shows it.
struct Side {
  enum class State : std::uint8_t {
    Picking,  // choosing: `owner` is the person choosing, `cursor` the cell, `top` the first row
    Ready,    // chosen
    Waiting,  // its turn has not come
  };
  State state = State::Waiting;
  std::optional<std::uint64_t> owner;  // none while waiting
  std::uint64_t cursor = 0;
  std::uint64_t top = 0;
  std::uint64_t team = 0;
  friend bool operator==(const Side&, const Side&) = default;
};

inline constexpr std::size_t kRowCells = 4;

// Whether team 47 is offered: the card table's third card is free or owned.
[[nodiscard]] bool team47_open(const setup::Disc& disc, std::span<const std::uint16_t> owned_cards);
// The team cells: created teams (index 49 on, more than two players), team 47 when `allow47` and
// it has three players, teams 0 to 28, team 48 (the random choice), padded to whole rows.
void teams(const setup::Disc& disc, bool allow47, std::vector<Cell>& cells);
// The page's grid: a first row of the two pools as badges, then `teams`.
[[nodiscard]] std::vector<Cell> grid(const setup::Disc& disc, const kovo_sim::career::story::Story& story);
// The league match's grid: `teams` alone.
[[nodiscard]] std::vector<Cell> league_grid(const setup::Disc& disc,
                                            std::span<const std::uint16_t> owned_cards);
// The online join page's grid: teams 0 to 28 and three empty cells.
[[nodiscard]] std::vector<Cell> join_grid();

// Offense, Defense and Overall, each 0 to 5 from the valid roster players' skill levels; the pools
// show 6 in all three, a team past the table or without valid players 0.
[[nodiscard]] std::array<std::uint8_t, 3> meters(const setup::Disc& disc, std::uint64_t team);

// What a panel draws with. `white` is a plain white picture for the waiting shade; empty: no shade.
struct Context {
  const look::Look& look;
  look::Labels& labels;
  engine::Assets<engine::Image>& images;
  const art::Art& art;
  const setup::Disc& disc;
  look::ImageHandle white;
};

// One side's panel (side 0 on the left, 1 on the right); nothing without the pre-match art.
// `tick` is the page's age in sixtieths of a second.
void panel(std::vector<look::Piece>& pieces, const Context& context, std::span<const Cell> cells,
           std::uint64_t side, std::string_view title, const Side& state, std::uint64_t tick);

}  // namespace kovo_game::chooseteam

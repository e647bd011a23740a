// What the post-match boards say: the pages a finished match gets (`plan`), the hook-ups list cut
// into pages (`paginate`), and the pieces of the board on screen (`board_pieces`), rebuilt every
// frame from the match as it stands.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/art/font.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/match/boards/painter.hpp"
#include "kovo_game/match/boards/post_game.hpp"

namespace kovo_game::art {
struct Art;
}
namespace kovo_game::portraits {
struct Portraits;
}
namespace kovo_game::game {
struct Sim;
struct Stats;
}  // namespace kovo_game::game

namespace kovo_game::boards {

// Events whose class is a tournament's (2, 3, 5, 7, 8 and 9): their reward board says so.
inline constexpr std::uint32_t kTournamentEvents = 0x3AC;
// A board of free lines holds at most this many.
inline constexpr std::size_t kLinesPerBoard = 8;

// The boards of a finished match, in display order: by mode, the result boards and the hook-ups
// pages; then one board per milestone reached (a number once), the nickname earned and the extra
// lines eight to a board. None without the fonts or `gm`.
[[nodiscard]] std::vector<Board> plan(const Report& report, const setup::Disc& disc,
                                      const std::vector<kovo_assets::font::Font>* fonts, const Gm* gm);

// The hook-ups list in pages of style 0 (layout screen 34) or 1 (36): an entry joins the page
// above while the page's entries fit the screen's room, else it opens a page of its own.
[[nodiscard]] std::vector<Board> paginate(std::span<const kovo_assets::font::Font> fonts, const Gm& gm,
                                          std::uint8_t style, std::vector<Item> items);

// The name of a reward card on the milestone board (the rewards' card names); none: empty.
using CardName = std::function<std::string(const kovo_assets::db::Card&)>;

// Paints `board` with `painter`: fills the elements of its game-side layout screen from the match
// (`sim`, `stats`, `setup`, `names`) and the disc's tables, and adds its own pieces. `art` and
// `portraits` may be absent: their pictures are then left out.
void board_pieces(Painter& painter, const Board& board, const game::Sim& sim, const game::Stats& stats,
                  const setup::MatchSetup& setup, const setup::TeamNames& names, const setup::Disc& disc,
                  const art::Art* art, portraits::Portraits* portraits, Panels& panels,
                  const CardName& card_name);

}  // namespace kovo_game::boards

// The court picker of a pick-up game: twelve tiles, the eleven courts and Random Select. A court
// sold as a reward card plays once the story owns its card; Random Select rolls an open court.
//
// Rows 0..10 are the courts: row r shows court picture r and court record r of the disc's court
// table; row 11 is Random Select. Court pictures 0..10 are the courts, 12 the Random Select
// picture and 13 row 10's while that court is locked.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"

namespace kovo_game::choosecourt {

inline constexpr std::size_t kCourtRows = 11;
inline constexpr std::size_t kRandomRow = 11;

// Whether the cursor may stand on `row` with `courts` rows in the disc's court table: a court's
// row, or Random Select (not a slot the table leaves empty).
[[nodiscard]] constexpr bool row_holds(std::size_t courts, std::uint64_t row) {
  return row == kRandomRow || row < std::min(courts, kCourtRows);
}
// The row the page opens on. The console opened it on row 6 whatever its table held; a table of
// fewer courts would leave the cursor on an empty slot, where Enter does nothing: the first
// court then.
[[nodiscard]] constexpr std::uint64_t first_row(std::size_t courts) { return row_holds(courts, 6) ? 6 : 0; }

// Whether the court of a row may be played (the rewards' open-court rule); Random Select always.
[[nodiscard]] bool open(const story::Story& story, const setup::Disc& disc, std::size_t row);

// A random open court row other than `avoid` (the court shown already): the open rows in order,
// the `random`-th modulo their count; when `avoid` is the only open one, it again; none when no
// court is open.
[[nodiscard]] std::optional<std::size_t> random_court(const story::Story& story, const setup::Disc& disc,
                                                      std::optional<std::size_t> avoid, std::uint32_t random);

// What the page draws with besides the look.
struct Drawing {
  engine::Assets<engine::Image>& images;
  look::ImageHandle white;            // a plain white picture, for the preview's frame
  std::optional<look::Picture> rule;  // the title's rule; none draws no rule
};

// The page's pieces: the tiles with their lock marks, the pulsing cursor, the shown court's
// title, second line and preview in its frame, greyed with a "Locked" mark while locked.
// `frames` counts the frames the page has shown. Nothing without a look.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look* look, look::Labels& labels,
                                              const Drawing& drawing,
                                              std::span<const std::optional<art::CourtArt>> courts,
                                              const setup::Disc& disc, std::size_t cursor,
                                              std::optional<std::size_t> random, const story::Story& story,
                                              std::uint64_t frames);

}  // namespace kovo_game::choosecourt

// The Update Team offer's page: the crew on one side, the candidates on the other, each side a
// grid of two columns of up to five tiles.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"

namespace kovo_game::portraits {
struct Portraits;
}

namespace kovo_game::update_view {

// The cursor after a move on a side of `count` entries: right adds 1, left takes 1 away (not
// below 0), up takes 2 away (not from the first row), down adds 2; a diagonal or no move keeps
// it, and so does a result outside the first min(count, 5) cells. Nothing wraps around.
[[nodiscard]] std::uint64_t step(std::uint64_t cursor, std::int32_t dx, std::int32_t dy, std::uint64_t count);

// What the page shows: the crew (the first side, the user's own baller first) and the candidates
// (the second side), at most five of each; `focus` 2 puts the cursor on the crew, 1 on the
// candidates, anything else on neither. The candidates' readout shows `chosen` when the cursor
// is not theirs.
struct View {
  std::span<const std::uint16_t> crew;
  std::span<const std::uint16_t> candidates;
  std::optional<std::uint16_t> chosen;
  std::uint8_t focus = 0;
  std::uint64_t cursor = 0;
};

// The page's pieces over layout 96: each side's frame, readout and tiles, the cursor on the
// focused side, the cancel text and the back button. Empty without that layout or the pre-match
// art. `tick` is the page's age in sixtieths of a second.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                              engine::Assets<engine::Image>& images,
                                              portraits::Portraits* portraits, const setup::Disc& disc,
                                              const View& view, std::uint64_t tick);

}  // namespace kovo_game::update_view

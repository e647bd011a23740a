// The League Challenge's region pages over layout 41: the region list, where the cursor picks one
// of the five regions, and a region's games page, where it picks an opponent or the boss after
// the last. Both show the region's court, its description, its opponents with a check on every
// game won, the boss (hidden until beaten) and a panel of one team with its three meters; the
// list page dims the panel, the games page dims the court and frames the game under the cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/asset.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"

namespace kovo_game::region_view {

inline constexpr std::int32_t kLayout = 41;

// What the page shows.
struct RegionInfo {
  bool games_page = false;
  std::uint64_t cursor = 0;              // games page: the game (the boss after the last opponent)
  std::vector<bool> done;                // per game, the boss game last
  std::vector<std::uint16_t> opponents;  // in game order
  std::uint64_t region = 0;              // 0..4
  std::uint16_t court = 0;
  std::uint16_t boss = 0;
};

// The record of region `region` (clamped to 4) from the league table and the story's results.
[[nodiscard]] RegionInfo info(const story::Story& story, bool games_page, std::uint64_t region,
                              std::uint64_t cursor);

// The page's pieces; `ticks` is how long the page has been shown, in sixtieths of a second.
// Empty without layout 41 or the look's pre-match art.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                              engine::Assets<engine::Image>& images, const art::Art& art,
                                              const setup::Disc& disc, const RegionInfo& info,
                                              std::uint64_t ticks);

// The games page's help line: "Play against the %1S %2S." with the opponent's two names, or the
// region prompt without a valid opponent.
[[nodiscard]] std::string help(const look::Look& look, const setup::Disc& disc,
                               std::optional<std::uint16_t> opponent);

// The region list's cursor after a move on its grid three wide whose last index is `last`: left
// goes back (0 wraps to the last), right forward, up three back from the second row, down three
// forward from the first row only to a target below the last; on the last entry only left moves.
// Anything else (no move, a diagonal) keeps the cursor.
[[nodiscard]] std::uint64_t step(std::uint64_t cursor, std::int32_t dx, std::int32_t dy, std::uint64_t last);

}  // namespace kovo_game::region_view

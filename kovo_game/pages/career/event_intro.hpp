// The intro page of a city event, shown before it is played: the court's picture, the court's
// name between two bullets, the line under it, for the later challenges one more line, the
// progress or completion line and the event's description, on layout 49 + the event's kind
// (pick-up, tournament, challenge).
//
// Texts by front-end text id (file x 256 + line):
//   kind  layout  progress line                                      body
//   0     49      0x1301                                             0x1302 + court
//   1     50      0x1401; events 11..16: 0x1402 not won, 0x1403 won  0x1404 + court
//   2     51      0x1504; events 11..16: 0x1503 not won, 0x1502 won  0x1505 + court
// and, for events 10..16, element 5's line 0x1510 + court. A missing progress line has its English
// text; a missing body or extra line (or "n/a") is left out.
//
// Elements: 0 the title, 1 the body (its width property, 250 without), 2 the picture's centre,
// 3 the progress line, 4 the court's second line, 5 the extra line. Only elements of kind 3, 4 or
// 11 with a position are drawn in; positions are signed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/text.hpp"

namespace kovo_game::event_intro {

inline constexpr std::uint32_t kFirstLayout = 49;

// The page's pieces in drawing order; none for an event above 16 or without the kind's layout.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                              engine::Assets<engine::Image>& images, const art::Art& art,
                                              const setup::Disc& disc, const story::Story& story,
                                              std::size_t event);

// The description's wrap (look/text.hpp).
using look::wrap;

}  // namespace kovo_game::event_intro

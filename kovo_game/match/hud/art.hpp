// The HUD's own art, prepared once when the client starts: the pop-ups' move names, one pair of
// team pictures per team sheet, two ornaments cut from the common front-end sheet and the replay
// banner art. Everything else the HUD draws is the front end's shared art (`art::Art`,
// `look::Look`).
//
// Nothing here fails the program: a missing or malformed input leaves its art absent, and the
// drawing skips what is absent. Only the move names and the replay art log a warning.
//
// A "cut" is the rectangle of one sprite frame of one sheet picture copied out into its own
// engine image (through `convert::image`, so the HD pack may replace it); the size kept beside
// its handle is the frame's width and height.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/hud/banner.hpp"
#include "kovo_game/match/hud/state.hpp"

namespace kovo_game::hud {

inline constexpr std::string_view kLogTarget = "kovo_game::hud";

struct HudArt {
  // Per sheet of "/FE/XATEAMS.BIN", in file order: picture 2 and picture 3, frame 0 each. The
  // scoreboard draws the second.
  std::vector<std::array<std::optional<look::Picture>, 2>> teams;
  std::optional<banner::ReplayArt> replay;
  std::optional<look::Picture> panel_back;  // "/FE/XACOMMON.BIN" sheet 0, picture 5, frame 1
  std::optional<look::Picture> ornament;    // the same picture, frame 2
};

// The cut of frame `frame` of picture `picture`; none when the rectangle has a negative corner
// or size, is empty, or reaches past the picture. The frame's corners come from the disc, so
// their sums are taken in 64 bits.
[[nodiscard]] std::optional<look::Picture> cut(const kovo_assets::ssh::Sheet& sheet, std::size_t picture,
                                               std::size_t frame, engine::Assets<engine::Image>& images);

// The move names and the HUD art read from the disc, as `start` inserts them.
struct Started {
  Names names;
  HudArt art;
};
[[nodiscard]] Started make(kovo_assets::iso::Iso& iso, engine::Assets<engine::Image>& images);

// Startup: inserts `Names` and `HudArt`.
void start(engine::Commands commands, engine::ResMut<setup::Disc> disc,
           engine::ResMut<engine::Assets<engine::Image>> images);

}  // namespace kovo_game::hud

// The game side's front-end data, read once at start-up: the in-game layout screens, the game
// locale's texts and a few pictures of the common and screen sheets that the boards, the pause
// and loading screens, the HUD, the lessons and the front end's message boxes draw with.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_game/data/setup.hpp"

namespace kovo_game::boards {

using ImageHandle = engine::Handle<engine::Image>;

inline constexpr std::string_view kLogTarget = "kovo_game::boards";

struct Gm {
  std::vector<kovo_assets::font::Layout> layouts;             // of "/FE/XLAY_GM.BIN"
  std::map<std::string, std::vector<std::string>> texts;      // by file name
  std::optional<kovo_assets::ssh::Texture> ornament_texture;  // "0001" of the common sheet
  std::optional<kovo_assets::ssh::Texture> body_texture;      // "0003" of the common sheet
  ImageHandle white;                                          // 1 x 1, opaque white: the fill picture
  std::optional<ImageHandle> marker;                          // "0001"
  std::optional<ImageHandle> band;                            // "0006"
  std::optional<ImageHandle> portrait_backdrop;               // "0004" of the screen sheet
  std::optional<ImageHandle> portrait_frame;                  // "0005" of the screen sheet

  // A game text by id: the high byte picks the file (0x00 "common.txt", 0x57 to 0x64 the game's
  // own), the low byte the line. Empty for an id naming no file, a file not read or a line past
  // its end.
  [[nodiscard]] std::string text(std::uint16_t id) const;
};

// Reads the game side's data and inserts `Gm`; without the in-game layouts it logs a warning and
// inserts nothing. Runs once in Startup.
void start(engine::Commands commands, engine::ResMut<setup::Disc> disc,
           engine::ResMut<engine::Assets<engine::Image>> images);
// The same, answering the data instead of inserting it.
[[nodiscard]] std::optional<Gm> make(kovo_assets::iso::Iso& iso, engine::Assets<engine::Image>& images);

}  // namespace kovo_game::boards

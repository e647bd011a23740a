// The front end's and the HUD's fixed disc pictures that no screen layout names: the full-screen
// backdrops, team logos and pieces, the player badges, the HUD sheet and its recoloured copies,
// reward cards, court, dialog and on-screen pictures and the pieces of the loading view, the
// lessons menu and the reward boards. `start` reads them once and keeps their engine images in
// `Art`; every piece is optional, and a screen whose piece is missing draws its plain look.
//
// Every picture is converted with `convert::image`, so an installed HD pack's replacement is
// shown; a size kept beside a handle is the disc picture's, in pixels.
//
// The pixel operations beside it (`crop`, `hue_shift`, `people_badge`) work on disc pictures
// before they become images, and are used by the HUD's start-up too.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/look.hpp"

namespace kovo_game::art {

using ImageHandle = look::ImageHandle;
using look::Picture;

// Two pictures and the size of the first.
struct Pair {
  std::array<ImageHandle, 2> images;
  glm::vec2 size{0.0f};
};

struct CourtArt {
  std::optional<ImageHandle> large;  // the first frame at least 101 pixels wide
  ImageHandle small;                 // the first frame narrower than that
};

// The reward board's pieces, in this order: XAFESCRN sheet 0 picture 8 frame 2, the same turned a
// quarter, picture 8 frame 0, picture 10 frame 0; XACOMMON sheet 0 picture 1 frames 7 and 1;
// XAFESCRN sheet 0 picture 17 frame 0.
struct RewardArt {
  std::array<Picture, 7> pieces;
};

// The loading screen's spinner frames (`sheet3`), the dial dot not yet reached (`common0_t1_f6`)
// and the one reached (`common0_t1_f5`).
struct LoadingArt {
  std::vector<Picture> sheet3;  // frame 0 of every picture of sheet 3 that has one
  Picture common0_t1_f6;        // sheet 0, picture 1, frame 6
  Picture common0_t1_f5;        // sheet 0, picture 1, frame 5
};

// The lessons menu's row box and passed mark.
struct SchoolArt {
  Picture common0_t6_f4;  // sheet 0, picture 6, frame 4: the row box
  Picture common0_t6_f5;  // sheet 0, picture 6, frame 5: the passed mark
};

struct Art {
  std::vector<ImageHandle> backdrops;              // one per group of three sheets of XAFEBG
  std::vector<ImageHandle> logos;                  // one per team sheet with a picture
  std::vector<std::optional<Picture>> team_piece;  // per team sheet
  std::vector<std::optional<Pair>> team_pair;      // per team sheet
  std::vector<ImageHandle> badges;                 // players 1 to 4 from the disc, then 5 and 6
  std::optional<ImageHandle> hud;
  std::vector<ImageHandle> hud_tints;               // the HUD picture turned by 48, then by 22 degrees
  std::vector<ImageHandle> cards;                   // every picture of XAFESCRN sheet 2, whole
  std::vector<std::optional<CourtArt>> courts;      // per court sheet
  std::optional<Picture> dialog_piece;              // trimmed to its non-transparent pixels
  std::vector<ImageHandle> screen_tiles;            // four 108 x 80 cuts
  std::vector<std::optional<Picture>> card_frames;  // per picture of XAFESCRN sheet 2: frame 0
  std::optional<RewardArt> reward;
  std::vector<Picture> dialog_pictures;     // picture 0 of XAFEBGEX sheets 8 to 11, where present
  std::optional<ImageHandle> dialog_panel;  // at most 320 pixels wide
  std::optional<LoadingArt> loading;
  std::optional<SchoolArt> school;
  std::optional<std::array<Picture, 3>> onscreen;  // pictures 0, 2 and 3 of "onscr2.ssh"
  // The reward grid's cursor over a card for sale (and past the tab's cards) and over an open card:
  // XAFESCRN sheet 0 picture 9, frames 17 and 18.
  std::optional<std::array<Picture, 2>> reward_cursor;
};

inline constexpr std::string_view kLogTarget = "art";

// The badge strip of "/FE/OFFIND.SSH": four badges of 38 x 40 at x = 2 + 41 n, y = 1.
inline constexpr std::uint32_t kBadgeWidth = 38;
inline constexpr std::uint32_t kBadgeHeight = 40;
// The HUD's and the made badges' hue turns: badge 5 is badge 2 turned by 48 degrees, badge 6
// badge 0 turned by 22.
inline constexpr float kHueTurn5 = 48.0f;
inline constexpr float kHueTurn6 = 22.0f;

// --- Building ---

// Reads the art and inserts it. Never fails: a file that cannot be read logs one warning and
// leaves its fields empty.
void start(engine::Commands commands, engine::ResMut<setup::Disc> disc,
           engine::ResMut<engine::Assets<engine::Image>> images);
// The same, answering the art instead of inserting it.
[[nodiscard]] Art make(kovo_assets::iso::Iso& iso, engine::Assets<engine::Image>& images);

// The backdrops of the sheets of "/FE/XAFEBG.BIN": one 320 x 240 picture per group of three
// sheets, or the HD pack's join of the group's pictures when it has one.
[[nodiscard]] std::vector<kovo_assets::ssh::Texture> backdrops(
    const std::vector<kovo_assets::ssh::Sheet>& sheets);

// --- Pixel operations ---

// The rectangle (x, y, width, height) of a picture, its width cut to the picture's width - x and
// its height to the picture's height - y (each at least 0), so a rectangle starting outside gives
// an empty picture. Keeps the name; no palette indices. A picture whose pixel data is shorter
// than its size gives an empty picture of 0 x 0.
[[nodiscard]] kovo_assets::ssh::Texture crop(const kovo_assets::ssh::Texture& picture, std::uint32_t x,
                                             std::uint32_t y, std::uint32_t width, std::uint32_t height);

// A copy with the hue of every coloured pixel turned by `degrees`; greys and near-greys (the
// channels less than 0.08 apart) and alpha stay. No palette indices.
[[nodiscard]] kovo_assets::ssh::Texture hue_shift(const kovo_assets::ssh::Texture& picture, float degrees);

// A player badge made the badge of player `number`: its hue turned by `degrees`, its light grey
// number cleared to dark and, with a font, `number` drawn in its place, scaled to the cleared
// box's height and centred on it.
[[nodiscard]] kovo_assets::ssh::Texture people_badge(const kovo_assets::ssh::Texture& badge,
                                                     const kovo_assets::font::Font* font,
                                                     std::uint32_t number, float degrees);

}  // namespace kovo_game::art

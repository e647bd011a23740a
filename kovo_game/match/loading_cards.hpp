// Loading cards and loading pictures: the full-screen picture of every load, a card before a match
// and a picture on the way back to the menus, chosen so that consecutive loads differ.
//
// The pictures are the entries of the BIG archive /FE/XAFELOAD.BIN, each a texture sheet whose
// first ten textures are tiles of 128 x 256 laid five to a row on a 640 x 512 canvas:
//   0 to 24   match cards             30 to 33  return pictures
//   25        never chosen            34        the plain picture
//   26 to 29  pick-up pictures        35 to 46  story progress pictures
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/disc/iso.hpp"

namespace kovo_game::loading {

// The kind of load in progress (an engine resource), set by the match flow as a match load starts.
struct Mode {
  static constexpr std::uint8_t kDemo = 0;    // the attract demo, no story context
  static constexpr std::uint8_t kSchool = 1;  // a lesson
  static constexpr std::uint8_t kPickUp = 2;  // no story context
  static constexpr std::uint8_t kLeague = 3;  // a league challenge match
  static constexpr std::uint8_t kLegend = 4;  // a story event
  std::uint8_t value = kDemo;
};

// The picture for the way back to the menus.
struct ReturnCard {
  struct Picture {
    std::uint32_t entry = 0;  // of the archive
    friend bool operator==(const Picture&, const Picture&) = default;
  };
  struct Pair {
    std::uint8_t slot = 4;  // 4 to 7, shown as entry slot + 26
    friend bool operator==(const Pair&, const Pair&) = default;
  };
  struct Unlocked {
    std::uint8_t card = 0;  // 0 to 19, drawn from the front-end art
    friend bool operator==(const Unlocked&, const Unlocked&) = default;
  };
  std::variant<Picture, Pair, Unlocked> what;
  friend bool operator==(const ReturnCard&, const ReturnCard&) = default;
};

// Which pictures were shown (an engine resource).
struct LoadingCards {
  std::uint32_t cycle = 0;           // bits 0 to 24: cards shown this pass
  std::uint32_t unlocks_shown = 0;   // bits 0 to 19: unlocked cards shown on the way back
  std::uint32_t unlocks = 0;         // bits 0 to 19: every card reported unlocked so far
  std::uint16_t progress_shown = 0;  // bits 0 to 11: progress pictures 35 to 46 shown this pass
  std::uint8_t pairs = 0;    // bits 0 to 3 pick-up pictures 26 to 29, bits 4 to 7 return pictures 30 to 33
  std::uint8_t level = 255;  // the progress level remembered for the story pictures; 255 none
  bool pickup_turn = false;  // the next pick-up load shows a pick-up picture
  bool pair_next = false;    // the next return shows a return picture
  bool pair_toggle = false;  // what pair_next takes after the next unlocked card

  // The start-up value: the first card of the run is card d mod 25.
  [[nodiscard]] static LoadingCards start(std::uint32_t d);

  // The next match card, 0 to 24; a full pass starts again at card 0.
  std::uint32_t card();
  // The archive entry of a match load of kind `mode`: the plain picture for the demo, pick-up
  // pictures between the cards of pick-up matches, else the next card.
  std::uint32_t match_entry(std::uint8_t mode);
  // The picture of a return. `unlocked`: bit k for each unlocked card k below 20. `progress`: the
  // story's points in bits 0 to 31, bit 32 set when a cleared level is given in bits 40 to 47,
  // bit 48 set when the last event is cleared.
  ReturnCard back(std::uint8_t mode, std::uint32_t unlocked, std::uint64_t progress);
};

// The archive's path on the disc.
inline constexpr std::string_view kArchive = "/FE/XAFELOAD.BIN";
// The canvas the tiles are laid on.
inline constexpr std::uint32_t kCanvasWidth = 640;
inline constexpr std::uint32_t kCanvasHeight = 512;

// The first ten textures of a sheet laid on a zero-filled 640 x 512 canvas, texture i at
// ((i mod 5) x 128, (i div 5) x 256), each clipped to the canvas.
[[nodiscard]] kovo_assets::ssh::Texture compose(const kovo_assets::ssh::Sheet& sheet);
// The top 15/16 of a picture as an image (480 rows of 512); none for a picture whose pixels do
// not match its size or that has no rows left.
[[nodiscard]] std::optional<engine::Image> top(const kovo_assets::ssh::Texture& picture);
// Entry `entry` of the archive composed, swapped for the HD pack's picture when it has one, cut
// by `top` and added to the images. None, silently, for any failure: no archive, no such entry,
// a read error, a sheet that does not parse.
[[nodiscard]] std::optional<engine::Handle<engine::Image>> picture(kovo_assets::iso::Iso& disc,
                                                                   engine::Assets<engine::Image>& images,
                                                                   std::size_t entry);

}  // namespace kovo_game::loading

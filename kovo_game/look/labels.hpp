// Text labels: a text drawn once with a disc font into an engine image, kept in a cache keyed by
// everything that changes the picture, and handed out as a screen piece placed and aligned at a
// point. The text primitive of every front-end page, the boards, the pause and loading pages and
// the HUD's text writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"

#include <glm/vec2.hpp>

namespace kovo_game::look {

using Shadow = std::pair<std::uint32_t, std::uint32_t>;  // the drop shadow's two colours

struct Key {
  std::string text;  // exactly as asked for, not trimmed
  std::size_t font = 0;
  std::uint32_t colour = 0;  // red in the lowest byte
  std::optional<Shadow> shadow;
  friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
  std::size_t operator()(const Key& key) const noexcept;
};

struct Drawn {
  ImageHandle image;  // empty: the text was too wide to draw, and stays left out
  glm::vec2 size{0.0f};
  glm::vec2 origin{0.0f};  // where the pen started inside the picture
  std::uint64_t last_used = 0;
};

// Texts wider than this are refused: the screen is 640 wide, and rendering costs width x height
// x 4 bytes.
inline constexpr std::int32_t kWidestText = 4096;

// A cache picture is dropped once the cache holds more than this many...
inline constexpr std::size_t kCacheKept = 160;
// ...and the picture has not been asked for during this many frames.
inline constexpr std::uint64_t kCacheFrames = 30;

// An engine resource, made empty at start-up and kept for the whole run.
struct Labels {
  std::unordered_map<Key, Drawn, KeyHash> cache;
  std::uint64_t frame = 0;

  // The text in font `font` of the look, in `colour` (both of the renderer's colours), with the
  // optional drop shadow 3 pixels down and right. `align`: 0 the text starts at x, 1 it is
  // centred on x, any other value it ends at x; y is the line's top. The piece shows the whole
  // picture untinted. None for a font out of range, a blank text or a text too wide to draw.
  [[nodiscard]] std::optional<Piece> text(const Look& look, engine::Assets<engine::Image>& images,
                                          std::size_t font, std::string_view text, float x, float y,
                                          std::uint32_t colour, std::optional<Shadow> shadow,
                                          std::uint8_t align);

  // Once per drawn frame: advances the frame and, when the cache holds more than `kCacheKept`
  // pictures, drops those not asked for during the last `kCacheFrames` frames.
  void tidy();
};

}  // namespace kovo_game::look

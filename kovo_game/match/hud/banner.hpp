// The full-screen banner the HUD plays when an instant replay starts or ends and when a special
// move is launched: letterbox bands slide in, two picture stripes sweep across, a burst of logos
// converges on the centre over a fan of coloured wedges, a title zooms, a logo lands with a
// bounce and a caption is shown.
//
// Its art is cut once at start-up from the first picture of "/FE/REPLAY.SSH" (`ReplayArt::make`);
// the animation is a pure function of the banner's frame counter and kind (`Banner::draw`), and
// `burst` replays the burst's schedule from frame 0 on every call, so a frame number always gives
// the same picture. The match step asks `burst` whether a kind-4 banner still holds play.
//
// Positions are 640 x 480 screen units; the banner's own layout keeps the console's 640 x 448
// frame and adds 16 to y where the code says so.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/ui.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_game/look/layers.hpp"

namespace kovo_game::hud {
struct Writer;
}

namespace kovo_game::banner {

using ImageHandle = engine::Handle<engine::Image>;

// Part of the HUD's state, advanced by the HUD's fixed step.
struct Banner {
  std::uint32_t frame = 0;  // steps since the kind was last set; 0 draws nothing
  std::uint8_t kind =
      0;  // 0 none, 1 replay start, 2 leaving, 3 special-move title, 4 the higher level's, with burst
  std::uint8_t variant = 0;  // non-zero: the second pair of band pictures
  friend bool operator==(const Banner&, const Banner&) = default;

  // Appends the banner's pieces for its frame; nothing for kind or frame 0. `caption` is the
  // disc's replay caption, drawn between the look's two caption caps (the first cap's picture at
  // both ends); `demo` hides the logo and the caption.
  void draw(std::vector<look::Piece>& pieces, const struct ReplayArt& art, bool demo, hud::Writer& writer,
            std::string_view caption) const;
};

// The twelve points on the screen's edge the wedges fan out to, in order.
inline constexpr std::array<std::array<float, 2>, 12> kRing = {{{310, 0},
                                                                {480, 0},
                                                                {700, 100},
                                                                {640, 320},
                                                                {640, 480},
                                                                {400, 480},
                                                                {250, 480},
                                                                {60, 480},
                                                                {0, 400},
                                                                {0, 240},
                                                                {0, 65},
                                                                {115, 0}}};

// One wedge's picture: RGBA bytes, three pixels per screen unit over `box`.
struct WedgePixels {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;   // pixels: 3 x the box's width
  std::uint32_t height = 0;  // pixels: 3 x the box's height
  look::Rect box;            // screen units, whole numbers
};

// Wedge `k` (0..11): the triangle from the screen centre to ring points k and k + 1, four
// samples a pixel; gold for even k, amber for odd, the alpha the inside samples' share.
[[nodiscard]] WedgePixels wedge(std::uint32_t k);

// The burst at step `n`: the first live wedge `lo`, the wedge end `hi` and the active logo slots
// (slot 0..11, progress 0..1).
struct Burst {
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;
  std::vector<std::pair<std::uint32_t, float>> slots;
};
// Replays the schedule from step 0; n < 0 gives lo = hi = 0 and no slots.
[[nodiscard]] Burst burst(std::int32_t n);

// A rectangle of the sheet in its pixels (fractional).
struct SheetRect {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

struct Wedge {
  ImageHandle image;
  look::Rect box;
};

struct ReplayArt {
  std::array<Wedge, 12> wedges;
  ImageHandle sheet;
  std::array<ImageHandle, 2> bands;      // top, bottom: 1 x 78 each
  std::array<ImageHandle, 2> alt_bands;  // top 4 x 77, bottom 4 x 75
  ImageHandle stripe;                    // 118 x 163
  ImageHandle flank;                     // 157 x 147
  static constexpr SheetRect kBurstRect{429.0f, 176.0f, 509.0f, 249.0f};
  static constexpr SheetRect kLogoRect{0.0f, 142.6f, 173.4f, 256.0f};
  static constexpr SheetRect kTitleRect{174.3f, 211.8f, 251.5f, 251.0f};
  static constexpr SheetRect kTitleRectAlt{277.6f, 211.8f, 361.7f, 251.0f};

  // The art of the sheet's first picture; none when the sheet has no picture, or when that
  // picture has no pixel to sample (a width or height of 0, or fewer bytes than its size).
  [[nodiscard]] static std::optional<ReplayArt> make(const kovo_assets::ssh::Sheet& sheet,
                                                     engine::Assets<engine::Image>& images);
};

namespace detail {
// The picture whose pixel (x, y) is the sheet's pixel `at(x, y)`, each read clamped to the
// sheet's last column and row. The sheet must have at least one pixel.
template <class At>
[[nodiscard]] engine::Image resample(const kovo_assets::ssh::Texture& sheet, std::uint32_t width,
                                     std::uint32_t height, At at);
}  // namespace detail

}  // namespace kovo_game::banner

// Pieces of character assembly shared by both titles' assemblers: the bone map of a model part's
// skeleton onto the character's, the third title's main-skeleton rule, and the alpha-over
// composition of layered texture groups with its guards.
//
// Composition: the canvas is W = max(x + width) by H = max(y + height) pixels of transparent
// black; layers are drawn in order, each pixel blended in single precision with a = source alpha
// / 255 and b = destination alpha / 255:
//   colour  d x (1 - a) + s x a          alpha  (b x (1 - a) + a) x 255
// rounded half away from zero and limited to 0..255. Colours are not premultiplied.
//
// Guards: a picture position of up to 4095 and a size of up to 4096 could make a tiny sheet ask
// for a canvas of 268 MB. A group whose canvas is wider or taller than 4096 pixels gives no picture, and
// so does one that would take the character's composed canvases past 4096 x 4096 pixels in all,
// or the pixels drawn for it past four times that; each leaves the note "texture {} is {}x{}"
// (group, W, H). No real character comes near either.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/gamecube/gc_character/character.hpp"
#include "kovo_assets/gamecube/gc_character/records.hpp"
#include "kovo_assets/models/qwml/bone.hpp"

namespace kovo_assets::gc_character {

inline constexpr std::uint32_t kMaxCanvasSide = 4096;
inline constexpr std::uint64_t kMaxComposedPixels = std::uint64_t{kMaxCanvasSide} * kMaxCanvasSide;
inline constexpr std::uint64_t kMaxDrawnPixels = 4 * kMaxComposedPixels;

// For each bone of a part's skeleton, in order: the first main bone of the same name (ASCII case
// ignored, equal lengths); failing that its own index when both skeletons have as many bones
// (and it is below their count); else 0.
[[nodiscard]] std::vector<std::uint16_t> bone_map(std::span<const qwml::Bone> part,
                                                  std::span<const qwml::Bone> main);

// The skeleton of the first part that is not shorts and names one; "skeleton" when none does.
[[nodiscard]] std::string main_skeleton_name(std::span<const SlotModel> models);

// A picture placed on a canvas.
struct Placed {
  const ssh::Texture* picture = nullptr;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

// The canvas size of a group, in 32-bit arithmetic.
struct CanvasSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
[[nodiscard]] CanvasSize canvas_size(std::span<const Placed> layers);

// The composed picture of a group (the caller has checked the size against the guards).
[[nodiscard]] character::Texture compose(std::string name, std::span<const Placed> layers);

// What one character's compositions have used, for the guards above.
class CompositionBudget {
 public:
  // Whether a group of this canvas and these layers may be composed; takes its share when so.
  [[nodiscard]] bool take(CanvasSize canvas, std::span<const Placed> layers);

 private:
  std::uint64_t composed_ = 0;
  std::uint64_t drawn_ = 0;
};

}  // namespace kovo_assets::gc_character

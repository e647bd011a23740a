// The created baller's 3-D preview: while a baller is created or edited (and on the premade
// page) the front end shows him as an animated model in a window of the page. The model is
// dressed from his roster record, drawn alone on its own render layer by a camera of its own into
// a 398 x 544 picture cleared to transparent black, and that picture is shown by a UI image node
// over the rectangle (66, 134)-(265, 406) of the 640 x 480 front end.
//
// Each run the framing follows the page on top of the menu stack (a dialog's page beneath decides
// for it): the head close-up on the wizard's face, hair and facial hair steps and the editor's hair
// and facial hair sections, the upper body on the premade page, the full body elsewhere. The model
// is rebuilt only when the baller's look changes (his move lists do not count); framing changes
// only move the camera and restart the idle clip.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_render/figures/player.hpp"

#include <glm/vec3.hpp>

namespace kovo_game::ballers {

inline constexpr std::uint32_t kPreviewWidth = 398;
inline constexpr std::uint32_t kPreviewHeight = 544;
inline constexpr unsigned kPreviewLayer = 5;
inline constexpr std::size_t kHeadJoint = 21;
inline constexpr std::string_view kLookClip = "createplayer_look";
inline constexpr std::string_view kStandClip = "createplayer_stand";

// What the preview was built from (an engine resource, made with its defaults by the menus).
struct Preview {
  std::optional<CreatedBaller> shown;  // his move lists emptied; none: nothing built
  std::optional<engine::Handle<engine::Image>> target;
  bool spawned = false;
  float hip_height = 0.0f;
  float head_offset = 0.0f;  // the head joint's height above the hips at rest
  // Copied onto the image node every run; the menus hide it while a move film shows.
  engine::Visibility image_visibility = engine::Visibility::Inherited;
  // The edited baller's looks of this frame, kept so that the per-frame comparison reuses its
  // space instead of allocating.
  CreatedBaller key;
};

// On every entity of the preview: its camera, its model (every part of it) and its image node.
struct PreviewPart {};
struct PreviewCamera {};
struct PreviewImage {};

// How the model is loaded; the disc's figure loader unless a test puts another in.
struct PreviewLoader {
  std::function<kovo_assets::Result<kovo_render::player::PlayerAssets>(kovo_assets::iso::Iso&,
                                                                       const kovo_render::player::Choice&)>
      load;
};

enum class Framing : std::uint8_t { Full, Upper, Head };

// The framing of the page on top of `stack` (the page beneath a dialog, one level), with the
// editor's open section `editor_tab`.
[[nodiscard]] Framing framing(const menu::Stack& stack, std::uint64_t editor_tab);
// Where the camera stands for a framing; `head` is the head's height for the close-up.
[[nodiscard]] glm::vec3 camera_position(Framing framing, float head);
[[nodiscard]] std::string_view idle_clip(Framing framing);

// The preview system (the menus' Update). Reads `Editing`, `menu::Menus`, `setup::Disc` and
// `setup::GameClips`; without the menus or the disc it does nothing.
void preview(engine::World& world);

}  // namespace kovo_game::ballers

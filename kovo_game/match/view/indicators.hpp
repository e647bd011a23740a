// Hands, the people's rings and badges, the scenery that would block the camera, and the text
// gauge of the plain HUD.
//
// The view chain in Update runs sync_hands second, sync_indicator fifth and cull_scenery last
// (after the camera follows its pose); hide_near_side runs once on entering Playing, after the
// scene is spawned. Visibilities of scenery and hands are written only where they change; rings
// and badges every frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app/asset.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"
#include "engine/platform/window.hpp"
#include "kovo_game/data/view_markers.hpp"

namespace kovo_sim {
class World;
}
namespace kovo_game {
namespace game {
struct Sim;
}
namespace controls {
struct Control;
}
namespace options {
struct Options;
struct PictureOverride;
}  // namespace options
namespace intro {
struct MatchIntro;
}
namespace tape {
struct Tape;
}
}  // namespace kovo_game
namespace kovo_render::court {
struct DrawGroup;
}
namespace kovo_render::crowd {
struct CrowdRig;
}

namespace kovo_game::view {

inline constexpr std::size_t kPeople = 6;

// The ring on the floor under the player person `person` (0..5) steers.
struct Indicator {
  std::size_t person = 0;
};
// One of the six badge picture nodes of the HUD (25 x 26 pixels): person `person`'s number over
// his player's head while two or more people play.
struct Badge {
  std::size_t person = 0;
};
inline constexpr float kBadgeWidth = 25.0f;
inline constexpr float kBadgeHeight = 26.0f;

// The people's colours (sRGB), drawn at alpha 0.85.
inline constexpr std::array<std::array<float, 3>, kPeople> kIndicatorColours{{
    {0.86f, 0.14f, 0.12f},
    {0.93f, 0.76f, 0.12f},
    {0.22f, 0.28f, 0.9f},
    {0.55f, 0.8f, 0.14f},
    {0.58f, 0.2f, 0.88f},
    {0.94f, 0.5f, 0.1f},
}};
inline constexpr float kIndicatorAlpha = 0.85f;
inline constexpr float kRingInner = 1.3f;
inline constexpr float kRingOuter = 1.7f;
inline constexpr float kRingHeight = 0.05f;
inline constexpr float kBadgeHeightFeet = 10.5f;

// --- Pure parts ----------------------------------------------------------------------------------
// The sides a scenery name stands on: "clef" 1, "crit" 2, "ctop" 4, "cbot" 8, each found anywhere.
[[nodiscard]] std::uint32_t scenery_mask(std::string_view name);
// The sides the camera hides: past x = +-44.1 the left (1) or right (2) end; past z = +-27.825 the
// top (4) or bottom (8) side. While the opening toss frames the court the bottom side is always
// hidden. Nothing while the staged camera shows.
[[nodiscard]] std::uint32_t hidden_sides(float eye_x, float eye_z, bool toss_active, bool staged_active);
// "[" n x "#", (width - n) x "-" "]", n the nearest whole number to clamp(fill, 0, 1) x width;
// NaN counts as 0.
[[nodiscard]] std::string bar(float fill, std::size_t width);
// The logical pixels the badges move left by: the side bar of a 16:9 picture on a window wider
// than twice its height, else 0.
[[nodiscard]] float badge_margin(std::uint32_t width, std::uint32_t height, float scale_factor, bool wide);
// Whether the picture is wide: the override alone when present, else the options' wide switch.
[[nodiscard]] bool wide_picture(const options::Options* options, const options::PictureOverride* picture);

// The figures, ball and rings vanish once the match is over, unless the tape plays a replay or
// has one asked to start. (Without a replay tape, simply when the match is over.)
[[nodiscard]] bool hidden_after_match(const kovo_sim::World& world, const tape::Tape* tape);
// Rings and badges show outside a special move and the intro's staged parts, while not hidden
// after the match.
[[nodiscard]] bool people_shown(const kovo_sim::World& world, const intro::MatchIntro* intro,
                                const tape::Tape* tape);

// --- Systems -------------------------------------------------------------------------------------
// Every figure shows the two hand shapes the world gives its player: the live world's, or during
// a replay the world of the first frame shown.
void sync_hands(engine::World& world);

// The six rings, hidden, lying flat (turned -90 degrees about +x), each with its own unlit,
// alpha-blended material; they go when the screen leaves Playing.
void spawn_indicator(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                     engine::Assets<engine::StandardMaterial>& materials);

// Ring k under person k's player; badge k above his head, projected through the sideline camera.
void sync_indicator(engine::World& world);

// The court's bottom side ("cbot") starts hidden.
void hide_near_side(engine::World& world);

}  // namespace kovo_game::view

// The match's screen effects, game side: which full-screen colour layers and which frame-copy
// values apply at each fixed step (`ScreenFx`, advanced by `step`), and `show`, which puts them
// on the cameras each rendered frame. The render side's camera components
// (`kovo_render::screen_fx::ScreenLayers`, `ScreenCopy`) draw them.
//
// Three sources make the layers: a running staged special move's timeline (up to four layers
// directly), the glow (a tint while a team's meter is full, queued and faded in and out) and the
// flash (white, fading out over one second). The copy darkens and dithers every frame slightly
// and, during a special move, leaves the trail.
//
// Counts are fixed steps of 1/60 s; colours are red, green, blue, alpha on the console's 0..255
// scale.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_render/picture/screen_fx.hpp"
#include "kovo_sim/events/event.hpp"

namespace kovo_sim {
class World;
}

namespace kovo_game::screen_fx {

using Colour = std::array<float, 4>;
using kovo_render::screen_fx::ScreenCopy;
using kovo_render::screen_fx::ScreenLayers;

// One queued change of the glow.
struct Request {
  Colour colour{};
  std::uint32_t ticks = 0;
  std::uint8_t mode = 0;  // the layer's blend mode while this request runs
  bool clears = false;    // the layer turns off when the colour is reached
  friend bool operator==(const Request&, const Request&) = default;
};

// A layer moving linearly toward a target.
struct FadeLayer {
  std::array<std::int32_t, 4> shown{};  // drawn at the next step
  Colour current{};
  Colour per_tick{};
  Colour target{};
  std::uint32_t ticks_left = 0;
  std::uint8_t mode = 0;  // 1, 2 or 3 draw; other modes count down undrawn
  bool active = false;
  bool clears = false;
  friend bool operator==(const FadeLayer&, const FadeLayer&) = default;

  // One step: the colour drawn this step (before the step) and the layer moved on.
  Colour advance();
};

inline constexpr ScreenCopy kPlainCopy{127, 127, 1, 0};
inline constexpr ScreenCopy kTrailCopy{48, 160, 1, 0};
inline constexpr ScreenCopy kHeldTrailCopy{48, 160, 1, 1};

// The glow of a full meter (level 0) and of a full meter with a pocketed level (1).
struct GlowRow {
  std::uint8_t mode = 0;
  std::array<std::int32_t, 4> colour{};
};
inline constexpr std::array<GlowRow, 2> kGlow = {{{2, {40, 60, 200, 100}}, {3, {0, 25, 80, 255}}}};
// The colour a glow level fades to: its row's values halved.
[[nodiscard]] Colour glow_colour(std::size_t level);
// A team's glow level: -1 below a full meter, else 1 with a pocketed level and 0 without.
[[nodiscard]] std::int32_t glow_level(const kovo_sim::World& world, std::size_t team);

struct TimelineLayer {
  std::array<std::int32_t, 4> colour{};
  std::uint8_t mode = 0;
  friend bool operator==(const TimelineLayer&, const TimelineLayer&) = default;
};

struct ScreenFx {
  std::optional<std::uint64_t> staged_timeline;  // the plan whose timeline's layers are followed
  std::deque<Request> requests;                  // oldest first
  std::array<std::optional<TimelineLayer>, 4> timeline_layers{};
  ScreenCopy copy = kPlainCopy;
  ScreenLayers layers{};
  std::uint8_t last_mode = 0;  // of the last glow request built from the table or the special tint
  FadeLayer glow;
  FadeLayer flash;
  std::array<std::int32_t, 2> glow_levels{-1, -1};
  std::uint64_t steps = 0;
  std::uint32_t trail_delay = 0;
  bool flash_after_staged = false;
  bool trail_on = false;
  bool task_seen = false;

  void push(Request r);
  void start_flash();
  // Takes the glow levels over from the world again and queues the fades they call for.
  void repick(const kovo_sim::World& world);
  // Applies one tick's events, then the end of the world's special-move task.
  void hear(const kovo_sim::World& world, std::span<const kovo_sim::Event> events);
  // One fixed step. `timelines` are the staged timelines by plan id; replayed events are not heard.
  void step(const kovo_sim::World& world, std::span<const kovo_sim::Event> events, bool replayed,
            std::span<const kovo_assets::timeline::Timeline> timelines);
};

// The camera that gets the frame copy: of the active cameras drawing to the window, the greatest
// order, then the greatest entity.
struct CameraView {
  engine::Entity entity;
  std::int32_t order = 0;
  bool active = true;
  bool to_image = false;
};
[[nodiscard]] std::optional<engine::Entity> chosen(std::span<const CameraView> cameras);
// The copy the chosen camera wants: the match camera takes `fx.copy`, held on a frame after no
// new step while it is the trail copy; any other camera the plain copy.
[[nodiscard]] ScreenCopy wanted_copy(const ScreenFx& fx, bool match_camera, std::uint64_t last_steps);

// The systems: `step` in FixedUpdate after the tape's step, while Playing and not paused;
// `show` in Update in every state.
void step(engine::World& world);
void show(engine::World& world, engine::Local<std::uint64_t> last_steps);

}  // namespace kovo_game::screen_fx

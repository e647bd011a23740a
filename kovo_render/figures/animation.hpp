// Skeletal animation of figures: which clip a figure plays (`Animator`), the bone entities it
// poses (`Rig`), and the system that poses them every frame.
//
// A figure is a root entity with a Rig (and usually an Animator) and one child entity per
// skeleton bone. Clips are shared read-only between figures and play at 30 frames a second of
// engine time; a clip's time is counted in frames and grows without bound (sampling wraps or
// clamps it).
//
// Cross-fades: every clip switch keeps the outgoing clip playing in a fade record while the new
// clip's weight (`progress`) grows from 0 to 1 over `fade_seconds`; a fade running at a switch is
// dropped, so at most two clips are ever blended. The replay tape drives fades itself: it writes
// the fade record's fields and then sets the progress.
//
// Order: pose_skeletons runs in PostUpdate before the engine's transform propagation, so posed
// bones reach the skinned meshes in the same frame. It overwrites every bone rotation its clips
// provide (and the root bone's translation): systems that turn bones themselves run after it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "engine/app/time.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/motion/clip.hpp"

#include <glm/gtc/quaternion.hpp>

namespace kovo_render::animation {

using ClipRef = std::shared_ptr<const kovo_assets::clip::Clip>;

// The 1024ths of a turn a heading change must reach, either way, to turn the outgoing pose.
inline constexpr int kMinTurn = 23;
inline constexpr float kTurnStep = 0.0061359233f;  // radians per 1024th of a turn
inline constexpr float kMinFadeSeconds = 0.001f;

// The clip that is fading out, advanced further each frame while it fades.
struct Fade {
  ClipRef clip;
  float time = 0.0f;
  float speed = 1.0f;
  bool looping = true;
  bool in_place = false;
  bool mirror = false;
  // The weight of the new clip, 0 (all old) to 1 (all new).
  float progress = 0.0f;
  // Applied to the outgoing pose's root: present when the heading changed enough at the switch.
  std::optional<glm::quat> turn;
};

struct Animator {
  ClipRef clip;
  float time = 0.0f;  // in clip frames
  float speed = 1.0f;
  bool looping = true;
  bool in_place = false;  // the root keeps the clip's first-frame horizontal position
  bool mirror = false;
  float fade_seconds = 0.0f;
  float heading = 0.0f;  // radians, of the last heading-aware play
  std::optional<Fade> fade;

  Animator() = default;
  // The first clip at time 0, speed 1, looping, not in place, not mirrored, no fade.
  explicit Animator(ClipRef first) : clip(std::move(first)) {}

  // Nothing when `next` already plays unmirrored; otherwise it starts (looping as given, not in
  // place, not mirrored, no turn) and the current clip fades out.
  void play(ClipRef next, bool looping, float fade_seconds);
  void play_with_mirror_and_heading(ClipRef next, bool looping, bool in_place, bool mirror,
                                    std::optional<float> heading, float fade_seconds);
  // Without `restart`, the same clip with the same mirror only takes the new heading. Otherwise
  // the clip starts, and a heading that differs from the stored one by 23 to 1001 1024ths of a
  // turn turns the outgoing pose's root by that difference.
  void play_with_mirror_and_heading_restart(ClipRef next, bool looping, bool in_place, bool mirror,
                                            std::optional<float> heading, float fade_seconds, bool restart);
  // The fade's progress, clamped to 0..1; nothing without a fade.
  void set_fade_progress(float p);
  // Releases the fading-out clip.
  void clear_fade();

 private:
  void start(ClipRef next, bool looping, bool in_place, bool mirror, std::optional<glm::quat> turn,
             float fade_seconds);
};

// On a figure's root: its bone entities in skeleton order, each bone's left/right counterpart
// (itself for centre bones), and whether the skeleton begins with the 22 standard player bones.
struct Rig {
  std::vector<engine::Entity> bones;
  std::vector<std::size_t> mirror;
  bool standard = false;
};

// A heading in 1024ths of a turn: taken modulo 2 pi into 0..2 pi, rounded half away from zero,
// saturating; NaN gives 0.
[[nodiscard]] std::int64_t heading_steps(float radians);
// The turn of the outgoing pose for a switch from heading `old_heading` to `new_heading`.
[[nodiscard]] std::optional<glm::quat> turn_between(float old_heading, float new_heading);
// A clip rotation played mirrored at bone position `bone`.
[[nodiscard]] glm::quat reflect(glm::quat q, std::size_t bone, bool standard);
// Shortest-path spherical interpolation from `from` to `to` by `t`; normalised linear when the two
// are nearly equal.
[[nodiscard]] glm::quat blend(glm::quat from, glm::quat to, float t);

// Advances one figure by `dt` seconds and writes its bones' local transforms through `bone`
// (a callable giving an engine::Transform* for a bone entity, or nullptr to skip it).
template <class BoneAccess>
void pose(Animator& animator, const Rig& rig, float dt, BoneAccess&& bone);

// The system (PostUpdate, before transform propagation).
void pose_skeletons(engine::Res<engine::VirtualTime> time, engine::Query<Animator&, const Rig&> figures,
                    engine::Query<engine::Transform&> bones);

// --- Implementation ------------------------------------------------------------------------------

namespace detail {
// Advances the clocks and ends a finished fade.
void advance(Animator& animator, float dt);
struct Sample {
  std::optional<glm::quat> rotation;
  std::optional<glm::vec3> translation;
};
// The pose of bone position `i` from the current clip and any fade.
Sample sample(const Animator& animator, const Rig& rig, std::size_t i);
}  // namespace detail

template <class BoneAccess>
void pose(Animator& animator, const Rig& rig, float dt, BoneAccess&& bone) {
  detail::advance(animator, dt);
  for (std::size_t i = 0; i < rig.bones.size(); ++i) {
    engine::Transform* t = bone(rig.bones[i]);
    if (t == nullptr) continue;
    const detail::Sample s = detail::sample(animator, rig, i);
    if (s.rotation) t->rotation = *s.rotation;
    if (i == 0 && s.translation) t->translation = *s.translation;
  }
}

}  // namespace kovo_render::animation

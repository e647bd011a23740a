/*
 * Works out each bone's pose from a figure's current clip and its fade record. The play calls end
 * in start(), which moves the running clip with its clock and flags into the fade; each frame
 * advance() moves the clocks and the weight, then sample() reads both clips for one bone and
 * blends them. Missing clips or tracks travel as empty optionals, so a bone that neither clip
 * drives keeps its transform. Mirroring is applied while a clip is read, before blending, so a
 * mirrored and an unmirrored clip can be mixed.
 */
#include "kovo_render/figures/animation.hpp"

#include <cmath>
#include <numbers>

#include "base/num.hpp"

namespace kovo_render::animation {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

glm::quat to_glm(const kovo_assets::clip::Quat& q) { return engine::quat_xyzw(q[0], q[1], q[2], q[3]); }

// The rotation of bone position `i` played from `clip` with the given flags, reflected when
// mirrored.
std::optional<glm::quat> rotation_of(const kovo_assets::clip::Clip* clip, const Rig& rig, std::size_t i,
                                     bool looping, bool mirror, float time) {
  if (clip == nullptr) return std::nullopt;
  // The counterpart's track is read, but the reflection goes by the bone being posed, `i`. A bone
  // past the end of the mirror list reads its own track.
  const std::size_t j = mirror && i < rig.mirror.size() ? rig.mirror[i] : i;
  const auto r = clip->rotation(j, looping, time);
  if (!r) return std::nullopt;
  const glm::quat q = to_glm(*r);
  return mirror ? reflect(q, i, rig.standard) : q;
}

std::optional<glm::vec3> root_of(const kovo_assets::clip::Clip* clip, bool looping, bool in_place,
                                 bool mirror, float time) {
  if (clip == nullptr) return std::nullopt;
  const auto t = clip->root(looping, in_place, time);
  if (!t) return std::nullopt;
  glm::vec3 v((*t)[0], (*t)[1], (*t)[2]);
  if (mirror) v.x = -v.x;
  return v;
}

}  // namespace

// An angle just under a full turn rounds up to 1024, not 0; turn_between() wraps the difference,
// so both ends count as one heading.
std::int64_t heading_steps(float radians) {
  const float a = kovo_base::rem_euclid(radians, kTwoPi);
  return kovo_base::sat_cast<std::int64_t>(std::round(a * (1024.0f / kTwoPi)));
}

std::optional<glm::quat> turn_between(float old_heading, float new_heading) {
  // Old minus new, wrapped to 0..1023. From heading 0 to a quarter turn (256 steps) d is 0 - 256 =
  // 768, or 270 degrees about y, the same as 90 degrees back. On a figure already standing at the
  // new heading, this leaves the outgoing pose facing the old way.
  const std::int64_t d = kovo_base::rem_euclid<std::int64_t>(
      kovo_base::wrapping_sub(heading_steps(old_heading), heading_steps(new_heading)), 1024);
  if (d < kMinTurn || d > 1024 - kMinTurn) return std::nullopt;
  const float a = static_cast<float>(d) * kTurnStep;
  return engine::quat_xyzw(0.0f, std::sin(a / 2.0f), 0.0f, std::cos(a / 2.0f));
}

glm::quat reflect(glm::quat q, std::size_t bone, bool standard) {
  if (!standard) return engine::quat_xyzw(q.x, -q.y, -q.z, q.w);
  // This is the x mirror of the line above followed by a half turn about the bone's own y axis.
  // The bones below hang in that turned frame, so their mirror negates z instead of x: (x, y, -z,
  // -w) is the same rotation as (-x, -y, z, w).
  if (bone == 0) return engine::quat_xyzw(q.z, q.w, q.x, q.y);
  if (bone <= 21) return engine::quat_xyzw(q.x, q.y, -q.z, -q.w);
  return q;
}

glm::quat blend(glm::quat from, glm::quat to, float t) {
  float dot = glm::dot(from, to);
  // q and -q are the same rotation; the sign with the non-negative dot gives the shorter path.
  if (dot < 0.0f) {
    to = -to;
    dot = -dot;
  }
  // Near 1 the sine below approaches 0, and rounding can push dot past 1, where acos gives NaN;
  // the linear mix avoids both.
  if (dot > 0.9999999f) return glm::normalize(from * (1.0f - t) + to * t);
  const float theta = std::acos(dot);
  const float s = std::sin(theta);
  return (from * std::sin((1.0f - t) * theta) + to * std::sin(t * theta)) / s;
}

void Animator::start(ClipRef next, bool looping_, bool in_place_, bool mirror_, std::optional<glm::quat> turn,
                     float fade_seconds_) {
  Fade outgoing;
  // The old clip has to move out before `clip` takes the new one. If there was none, the record
  // holds a null clip and sample() shows the new clip at full weight at once.
  outgoing.clip = std::move(clip);
  outgoing.time = time;
  outgoing.speed = speed;
  outgoing.looping = looping;
  outgoing.in_place = in_place;
  outgoing.mirror = mirror;
  outgoing.progress = 0.0f;
  outgoing.turn = turn;
  fade = std::move(outgoing);  // a fade running until now is dropped with its clip
  clip = std::move(next);
  time = 0.0f;
  speed = 1.0f;
  looping = looping_;
  in_place = in_place_;
  mirror = mirror_;
  fade_seconds = kovo_base::max_number(fade_seconds_, kMinFadeSeconds);
}

void Animator::play(ClipRef next, bool looping_, float fade_seconds_) {
  // The same clip playing mirrored does start again, unmirrored. On this early return the looping
  // and fade arguments are ignored.
  if (next == clip && !mirror) return;
  start(std::move(next), looping_, false, false, std::nullopt, fade_seconds_);
}

void Animator::play_with_mirror_and_heading(ClipRef next, bool looping_, bool in_place_, bool mirror_,
                                            std::optional<float> heading_, float fade_seconds_) {
  play_with_mirror_and_heading_restart(std::move(next), looping_, in_place_, mirror_, heading_, fade_seconds_,
                                       false);
}

void Animator::play_with_mirror_and_heading_restart(ClipRef next, bool looping_, bool in_place_, bool mirror_,
                                                    std::optional<float> heading_, float fade_seconds_,
                                                    bool restart) {
  if (!restart && next == clip && mirror_ == mirror) {
    if (heading_) heading = *heading_;
    return;
  }
  std::optional<glm::quat> turn;
  if (heading_) {
    // Needs the stored heading, so it comes before the overwrite below.
    turn = turn_between(heading, *heading_);
    heading = *heading_;
  }
  start(std::move(next), looping_, in_place_, mirror_, turn, fade_seconds_);
}

void Animator::set_fade_progress(float p) {
  // A progress of 1 keeps the record and its clip until the next advance().
  if (fade) fade->progress = kovo_base::clamp_number(p, 0.0f, 1.0f);
}

void Animator::clear_fade() { fade.reset(); }

namespace detail {

void advance(Animator& animator, float dt) {
  // At speed 1 a dt of 1/60 s adds half a frame. The fade weight below ignores speed: with a 0.2 s
  // fade the same dt adds 1/12.
  animator.time += animator.speed * dt * 30.0f;
  if (!animator.fade) return;
  Fade& fade = *animator.fade;
  fade.time += fade.speed * dt * 30.0f;
  // play() never stores a length under the floor, but the replay tape writes fades into fresh
  // animators whose length is still 0: a still frame there must not make 0 / 0.
  fade.progress += dt / kovo_base::max_number(animator.fade_seconds, kMinFadeSeconds);
  if (fade.progress >= 1.0f) animator.fade.reset();
}

Sample sample(const Animator& animator, const Rig& rig, std::size_t i) {
  Sample s;
  const kovo_assets::clip::Clip* clip = animator.clip.get();
  s.rotation = rotation_of(clip, rig, i, animator.looping, animator.mirror, animator.time);
  if (i == 0)
    s.translation = root_of(clip, animator.looping, animator.in_place, animator.mirror, animator.time);
  if (!animator.fade) return s;

  const Fade& fade = *animator.fade;
  const kovo_assets::clip::Clip* old = fade.clip.get();
  std::optional<glm::quat> from = rotation_of(old, rig, i, fade.looping, fade.mirror, fade.time);
  // Multiplying from the left turns the pose about the parent's y axis, not the root bone's own.
  if (from && i == 0 && fade.turn) from = *fade.turn * *from;
  if (from && s.rotation) {
    s.rotation = blend(*from, *s.rotation, fade.progress);
  } else if (from) {
    s.rotation = from;
  }
  if (i == 0) {
    const auto old_root = root_of(old, fade.looping, fade.in_place, fade.mirror, fade.time);
    if (old_root && s.translation) {
      s.translation = *old_root + (*s.translation - *old_root) * fade.progress;
    } else if (old_root) {
      s.translation = old_root;
    }
  }
  return s;
}

}  // namespace detail

void pose_skeletons(engine::Res<engine::VirtualTime> time, engine::Query<Animator&, const Rig&> figures,
                    engine::Query<engine::Transform&> bones) {
  const float dt = time->delta_secs();
  figures.each([&](Animator& animator, const Rig& rig) {
    pose(animator, rig, dt, [&](engine::Entity e) -> engine::Transform* {
      auto t = bones.get(e);
      return t ? &std::get<0>(*t) : nullptr;
    });
  });
}

}  // namespace kovo_render::animation

/*
 * Works out the camera's pose for several kinds of helper and moves between them without a jump. A
 * shot is chosen by setting `helper` along with the state that helper reads, and helper_pose turns
 * that state into a pose. brevanto_off either picks a fresh courtside shot or captures the present
 * pose and starts a blend from it to the row camera, which Blend::step then advances tick by tick.
 */
#include "kovo_game/view/camera_manager.hpp"

namespace kovo_game::view {

namespace {

Pose row_pose(const NativeCameraState& r) { return {{r.x, r.y, r.z}, r.pitch, r.yaw, r.lens}; }

// The weight belongs to `from`: 1 gives `from`, 0 gives `to`.
float mix(float from, float to, float w) { return w * from + (1.0f - w) * to; }

}  // namespace

const Pose& Blend::step(const Pose& from_now, const Pose& to_now) {
  if (ticks_left == 0) return current;
  const Pose& a = frozen ? from : from_now;
  // Counted down before the weight is taken: with a total of 30, the first step weighs the start
  // by 29/30 and the thirtieth by 0, which lands on `to_now`.
  --ticks_left;
  const float w = static_cast<float>(ticks_left) / total;
  current = {
      {mix(a.eye[0], to_now.eye[0], w), mix(a.eye[1], to_now.eye[1], w), mix(a.eye[2], to_now.eye[2], w)},
      mix(a.pitch, to_now.pitch, w),
      mix(a.yaw, to_now.yaw, w),
      mix(a.lens, to_now.lens, w)};
  return current;
}

void CameraManager::select_courtside(bool court_found, std::uint8_t court_kind, const Focus& focus) {
  helper = CameraHelperKind::Positioned;
  blend.reset();
  const float c = courtside_variant == 0 ? 3.5f : 2.0f;
  const float width = courtside_variant == 0 ? 72.0f : 46.0f;
  frame_height = random.unit() * 3.0f + c;
  const float f = random.unit();
  const float g = random.unit();
  const float h = random.unit();
  // `eye` still holds the previous position here and must not be assigned before the side test.
  // Width 72 and f 0.75 give x = 18, which becomes -18 if eye[0] was positive.
  float x = width * (f - 0.5f);
  // Consecutive courtside shots switch sides of centre court.
  if ((x > 0.0f && eye[0] > 0.0f) || (x < 0.0f && eye[0] < 0.0f)) x = -x;
  const bool flat_end = court_found && (court_kind == 0 || court_kind == 6);
  eye = {x, g * 6.0f + 0.8f, flat_end ? -35.0f : -35.0f - 9.0f * h};
  positioned_focus = focus;
  reset = true;
}

std::optional<Pose> CameraManager::helper_pose(CameraHelperKind kind) const {
  switch (kind) {
    case CameraHelperKind::Row:
      return row_pose(row);
    case CameraHelperKind::Positioned:
      return Pose{eye, pitch, yaw, lens};
    case CameraHelperKind::Blend:
      if (!blend) return std::nullopt;
      return blend->current;
    case CameraHelperKind::Staged:
    default: {
      if (!staged) return std::nullopt;
      const Vec3& e = staged->eye;
      const Heading aim =
          heading({staged->target[0] - e[0], staged->target[1] - e[1], staged->target[2] - e[2]});
      return Pose{e, aim.pitch, aim.yaw, staged->lens};
    }
  }
}

void CameraManager::brevanto_off(bool no_people, bool court_found, std::uint8_t court_kind) {
  courtside_variant = 0;
  if (no_people) {
    select_courtside(court_found, court_kind, DefaultFocus{});
    return;
  }
  row.initialised = false;
  // Read before `blend` is replaced, since the active helper may be the running blend itself; the
  // new blend then holds this pose frozen as its start.
  const Pose pose = helper_pose(helper).value_or(row_pose(row));
  blend = Blend{helper == CameraHelperKind::Blend, pose, 30, 30.0f, pose, helper, CameraHelperKind::Row};
  helper = CameraHelperKind::Blend;
}

}  // namespace kovo_game::view

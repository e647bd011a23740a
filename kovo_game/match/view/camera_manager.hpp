// The camera manager: every camera helper of the match camera and the one pose each tick gives.
// The camera system chooses the active helper; the manager keeps their states:
//
//   Staged      the special-move camera read from the disc's staged timelines
//   Row         the row camera (row_camera.hpp)
//   Positioned  a camera standing at a fixed spot that turns and zooms to keep its target framed
//   Blend       a 30-tick cross-fade from one helper's pose to another's
//
// Here: the choice of a random courtside spot, the pose of any helper without stepping it, leaving
// the special-move camera, and the blend's tick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "kovo_game/match/view/camera_context.hpp"
#include "kovo_game/match/view/console_math.hpp"
#include "kovo_game/match/view/row_camera.hpp"

namespace kovo_game::view {

// Eye, angles (positive pitch looks down, yaw 0 along +z) and lens scale.
struct Pose {
  Vec3 eye{};
  float pitch = 0.0f;
  float yaw = 0.0f;
  float lens = 0.0f;
  bool operator==(const Pose&) const = default;
};

enum class CameraHelperKind : std::uint8_t { Staged, Row, Positioned, Blend };

struct Blend {
  bool frozen = false;  // the from pose is a stored pose rather than a live helper's
  Pose from;
  std::uint32_t ticks_left = 0;
  float total = 0.0f;
  Pose current;
  CameraHelperKind from_kind = CameraHelperKind::Row;
  CameraHelperKind to_kind = CameraHelperKind::Row;

  // One tick with the two helpers' poses of this tick (`from_now` is not read while frozen): the
  // linear mix of every component, angles unwrapped, weighted by the ticks left. After the last
  // tick the current pose stays.
  const Pose& step(const Pose& from_now, const Pose& to_now);
  bool operator==(const Blend&) const = default;
};

// The staged camera's last pose: its eye, the point it looks at and its lens.
struct StagedPose {
  Vec3 eye{};
  Vec3 target{};
  float lens = 0.0f;
  bool operator==(const StagedPose&) const = default;
};

struct CameraManager {
  // The positioned camera.
  Focus positioned_focus = DefaultFocus{};
  Vec3 eye{};
  float lens = 0.0f;
  float frame_height = 0.0f;  // feet the lens frames at the target's distance
  float lens_goal = 0.0f;
  Vec3 target{};
  float pitch = 0.0f;
  float yaw = 0.0f;
  float v_pitch = 0.0f;
  float v_yaw = 0.0f;
  float lead = 0.0f;  // pixels
  float lead_speed = 0.0f;
  bool reset = false;           // the next positioned tick aims straight at the target
  std::uint8_t correcting = 0;  // 0 at rest, 1 tracking, 2 steering back from a hard zone
  CameraSourceState source{.bounce_watch = false};
  SourceKey source_key;  // the positioned source's previous sample

  std::optional<Blend> blend;
  NativeCameraState row;
  Focus row_focus = DefaultFocus{};  // what the row camera frames
  CameraSourceState row_source;      // its smoothed focus, watching for bounces
  SourceKey row_key;
  NativeWideRandom random;
  std::uint8_t courtside_variant = 0;  // 0 wide, 1 tight
  std::optional<StagedPose> staged;
  CameraHelperKind helper = CameraHelperKind::Row;

  // One tick of the row camera in row `row_option` for a side attacking along `direction` (+1, -1,
  // or 0 without a side): the focus sampled and smoothed, the frame input built from the world
  // (`release_distance` the camera's), the row's height and lens, and the frame; a row state not
  // yet placed is placed and stepped to rest first. Returns the row camera's pose.
  Pose step_row(const CameraContext& context, std::uint32_t row_option, float direction,
                float release_distance);
  // One tick of the positioned camera: the focus sampled and smoothed, the framed point raised
  // by the body points, the lead, the lens toward the frame height and the turn that keeps the
  // target inside its bands. A reset tick aims straight at the target with the lens it wants.
  Pose step_positioned(const CameraContext& context);

  // A new courtside shot on the positioned camera: a frame height and a spot along the near side
  // line from four draws, on the other side of centre court from the last one; on a court of kind
  // 0 or 6 it stands at z = -35.
  void select_courtside(bool court_found, std::uint8_t court_kind, const Focus& focus);
  // A helper's pose as it stands; none for a blend that is not on or a staged camera with no pose.
  [[nodiscard]] std::optional<Pose> helper_pose(CameraHelperKind kind) const;
  // Leaves the special-move camera: a courtside shot when nobody plays, else a 30-tick blend from
  // the pose now shown back to a row camera placed afresh.
  void brevanto_off(bool no_people, bool court_found, std::uint8_t court_kind);

  bool operator==(const CameraManager&) const = default;
};

}  // namespace kovo_game::view

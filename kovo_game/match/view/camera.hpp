// match/view/: the match view, compiled without fused multiply-adds: camera, figures, indicators.
//
// The match camera's record and the systems around the shot direction: the camera entities a
// match spawns, the staged camera record read from the disc's timelines, and the copy of the
// chosen pose onto the sideline camera every frame.
//
// ActiveCamera lives from a match's scene spawn until the next spawn replaces it; its default
// value is the state a new match starts from, so two matches started alike frame alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"
#include "kovo_game/match/view/camera_context.hpp"
#include "kovo_game/match/view/camera_manager.hpp"
#include "kovo_game/match/view/console_math.hpp"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace kovo_assets::timeline {
struct StagedCamera;
}
namespace kovo_game::options {
struct Options;
struct PictureOverride;
}  // namespace kovo_game::options
namespace kovo_game::intro {
struct MatchIntro;
}
namespace kovo_game::tape {
struct Tape;
}

namespace kovo_game::view {

// The tangent of half the vertical field of view, or the vertical field of view in radians.
struct CameraLens {
  enum class Kind : std::uint8_t { Scalar, Fov };
  Kind kind = Kind::Scalar;
  float value = 0.33f;
  static CameraLens scalar(float e) { return {Kind::Scalar, e}; }
  static CameraLens fov(float v) { return {Kind::Fov, v}; }
  bool operator==(const CameraLens&) const = default;
};

// The world as the camera saw it on the last tick.
struct CameraSummary {
  std::uint64_t held = 2;  // 0 not held, 1 held, 2 not yet recorded
  std::size_t holder = 0;
  std::uint8_t ball_state = 0;
  std::uint32_t ball_word = 0;
  std::uint64_t tick = 0;
  std::uint32_t toss = 0;
  float holder_height = 0.0f;
  bool staged_shown = false;
  bool intro_active = false;
  bool replay_showing = false;
  [[nodiscard]] bool recorded() const { return held != 2; }
  bool operator==(const CameraSummary&) const = default;
};

struct ActiveCamera {
  CameraManager manager = fresh_manager();
  CameraSummary last;
  std::array<std::uint32_t, 4> restart_plan{};
  std::uint8_t inbound_watch = 0;
  bool inbounder_held = false;
  bool inbound_reacted = false;
  std::uint64_t row_option = 0;
  std::uint64_t pending_watch = 0;  // 0 none, 1 ball released, n + 3 player n
  std::uint8_t watch_kind = 0;
  Focus stored_focus = DefaultFocus{};
  std::uint32_t shot_timer = 0;
  float release_distance = 0.0f;
  std::uint8_t shot_pending = 0;
  std::uint8_t scorer_watch = 0;
  std::uint8_t special_cut = 0;
  std::uint8_t courtside_variant = 0;
  std::uint8_t variant_bits = 0;
  std::uint8_t opening_pending = 1;
  std::uint8_t opening_shown = 0;
  bool opening_timer_running = false;
  std::uint32_t opening_timer = 0;
  bool toss_active = false;
  std::uint32_t dice = 1;
  std::optional<StagedPose> staged_pose;
  float staged_roll = 0.0f;
  CameraHelperKind helper = CameraHelperKind::Row;
  CameraLens lens = CameraLens::scalar(0.33f);
  Vec3 eye{0.0f, 16.0f, -38.0f};
  Vec3 target{0.0f, 0.0f, 0.0f};
  float roll = 0.0f;

  // The camera manager of a new match: the row camera at height 12, 30 ft back, lens 0.33.
  [[nodiscard]] static CameraManager fresh_manager();
  // The 32-bit dice: seed x 1103515245 + 12345.
  std::uint32_t roll_dice();
  bool operator==(const ActiveCamera&) const = default;
};

// --- The staged camera record ----------------------------------------------------------------------
// Values 0..2 the eye, 3..5 the target, 6 the field of view in degrees, 7 the roll in degrees
// (180 upright); the u16 at 32 read signed is the attachment slot (below 0 the ball). The attached
// flag and the bone choice are taken as the bytes at 35 and 37 of the record.
[[nodiscard]] Vec3 staged_eye(const kovo_assets::timeline::StagedCamera& c);
[[nodiscard]] Vec3 staged_target(const kovo_assets::timeline::StagedCamera& c);
[[nodiscard]] float staged_fov_degrees(const kovo_assets::timeline::StagedCamera& c);
[[nodiscard]] float staged_roll_degrees(const kovo_assets::timeline::StagedCamera& c);
[[nodiscard]] std::int16_t staged_slot(const kovo_assets::timeline::StagedCamera& c);
[[nodiscard]] bool staged_attached(const kovo_assets::timeline::StagedCamera& c);
[[nodiscard]] std::uint8_t staged_bone(const kovo_assets::timeline::StagedCamera& c);

// The target of a camera attached at point `at`: the record's target turned about the eye so that
// its sideways offset t.x / 10 of the distance keeps framing `at`, raised by at's height. An eye
// straight above `at` (no horizontal distance) turns nothing, and the sine's argument is kept in
// -1..1, so the result is finite whenever the inputs are.
[[nodiscard]] Vec3 attached_target(const Vec3& eye, const Vec3& t, const Vec3& at);
// Where this tick's staged camera is read: the timeline (a staged plan id), the time in frames, the
// camera choice and the mirror flag, with the players bound to the plan's actor roles.
struct StagedSource {
  std::uint64_t timeline = 0;
  float time = 0.0f;
  std::uint8_t camera = 0;
  bool mirrored = false;
  std::array<std::optional<std::size_t>, 7> actors{};
  bool operator==(const StagedSource&) const = default;
};
// While the tape re-runs a recorded special move, its replay clock (script, clock, camera,
// mirror), the roles bound as the shown world's staging binds them; otherwise the staging of the
// world and the intro; none outside both.
[[nodiscard]] std::optional<StagedSource> staged_source(const tape::Tape* tape, const kovo_sim::World& world,
                                                        const intro::MatchIntro* intro);
// Field of view 0 gives 1; 1..180 degrees the tangent of its half; anything else keeps `last`.
[[nodiscard]] float staged_lens(float fov_degrees, float last);
// Degrees with 180 upright, as radians with 0 upright.
[[nodiscard]] float staged_roll_radians(float roll_degrees);

// --- Following the pose ---------------------------------------------------------------------------
// 0 the 4:3 picture, 1 the 16:9 crop of it, 2 the 16:9 picture with the 4:3 height kept.
[[nodiscard]] std::uint8_t picture_mode(const options::Options* options,
                                        const options::PictureOverride* picture);
// The vertical field of view (radians) the sideline camera shows for a lens in a picture mode.
[[nodiscard]] float vertical_fov(const CameraLens& lens, std::uint8_t mode);
// The camera's rotation looking from eye to target with +y up, turned by `roll` about its viewing
// axis; `current` is kept when eye and target coincide.
[[nodiscard]] glm::quat follow_rotation(const glm::vec3& eye, const glm::vec3& target, float roll,
                                        const glm::quat& current);

// --- Directing the shot ---------------------------------------------------------------------------
// One fixed tick of the match camera: the world as it changed since the last tick, the inbound
// watch, the staged camera coming and going, the tick's events, the opening toss, replays and the
// watches on shooters and dunkers, the opening shot, the delayed courtside shot and a new row
// decide the helper; the helper then gives the pose, published only while it is finite (the last
// eye, target, lens and roll stay otherwise). Every random choice comes from the camera's own
// generators, so two cameras fed alike choose the same shots.
void direct_shot(ActiveCamera& camera, const CameraContext& context);
// The row for the options' camera byte: 1, 2, 3, 4, 5 give rows 1, 2, 3, 0, 5; anything else (and
// no options) row 0; a league game with at least two seats is always row 5.
[[nodiscard]] std::uint64_t camera_row(const options::Options* options, bool league_game, std::size_t seats);
// The match cheat word the camera's cheat branches test: which of the words it is, is not known,
// so none is read and those branches stay off.
inline constexpr std::optional<std::size_t> kCameraCheatWord = std::nullopt;

// --- Systems ---------------------------------------------------------------------------------------
// A fresh ActiveCamera, the sideline camera (vertical field of view pi/4, near 0.5, far 5000, at
// (0, 24, -52) looking along (0, -21, 52)) and the HUD's flat camera below it; both go when the
// screen leaves Playing. Returns the flat camera.
engine::Entity spawn_camera(engine::Commands& commands);
// Builds the tick's camera context from the match (the world, its events, the court, the figures'
// bones, the seats, the staged camera) and directs the shot; nothing without a match world or an
// ActiveCamera.
void step_camera(engine::World& world);
// Copies the pose of a finite ActiveCamera onto the sideline camera.
void follow_camera(engine::World& world);
// Hides the scenery on the side the camera stands (and the crowd's parts named for it).
void cull_scenery(engine::World& world);

}  // namespace kovo_game::view

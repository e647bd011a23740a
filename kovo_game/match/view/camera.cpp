/*
 * Carries the pose chosen for the shot from ActiveCamera to the entities that are drawn. Staged
 * records are decoded into eye, target, lens and roll, and a lens becomes a vertical field of view
 * for the current picture mode. spawn_camera has to run first, because it inserts the ActiveCamera
 * that follow_camera and cull_scenery read; without it both return at once. Each call of those two
 * works from the pose as it stands, so the pose should be settled before they run.
 */
#include "kovo_game/match/view/camera.hpp"

#include <bit>
#include <cmath>
#include <vector>

#include "base/num.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/view/indicators.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_render/court/court.hpp"
#include "kovo_render/court/crowd.hpp"

namespace kovo_game::view {

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kFourThirds = 1.3333334f;
constexpr float kSixteenNinths = 1.7777778f;

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Writes only on a change; an entity with no Visibility yet is given one.
void set_visibility(engine::World& world, engine::Entity e, engine::Visibility v) {
  const auto* now = world.get<engine::Visibility>(e);
  if (now != nullptr && *now == v) return;
  world.insert(e, v);
}

}  // namespace

CameraManager ActiveCamera::fresh_manager() {
  CameraManager m;
  m.row.y = 12.0f;
  m.row.z = -30.0f;
  m.row.lens = 0.33f;
  return m;
}

// Unsigned arithmetic wraps at 32 bits. From the starting dice of 1 the first roll is 1103527590.
// Multiplier and increment are both odd, so the lowest bit simply alternates and makes a poor coin
// toss.
std::uint32_t ActiveCamera::roll_dice() {
  dice = dice * 1103515245u + 12345u;
  return dice;
}

// --- The staged camera record ----------------------------------------------------------------------
Vec3 staged_eye(const kovo_assets::timeline::StagedCamera& c) {
  return {c.values[0], c.values[1], c.values[2]};
}
Vec3 staged_target(const kovo_assets::timeline::StagedCamera& c) {
  return {c.values[3], c.values[4], c.values[5]};
}
float staged_fov_degrees(const kovo_assets::timeline::StagedCamera& c) { return c.values[6]; }
float staged_roll_degrees(const kovo_assets::timeline::StagedCamera& c) { return c.values[7]; }
std::int16_t staged_slot(const kovo_assets::timeline::StagedCamera& c) {
  return std::bit_cast<std::int16_t>(c.word_32);
}
bool staged_attached(const kovo_assets::timeline::StagedCamera& c) { return c.byte_35 != 0; }
std::uint8_t staged_bone(const kovo_assets::timeline::StagedCamera& c) { return c.bytes_37[0]; }

// Headings run from +z toward +x, hence sine for x and cosine for z. With t.x = 0, an eye at the
// origin and `at` at (3, 6, 4), d and r are 5 and the result lands on x 3, z 4, at height t.y + 6.
// With t.x = 5 the heading turns back by asin(0.5), 30 degrees, and r grows to about 7.07. t.z is
// not used.
Vec3 attached_target(const Vec3& eye, const Vec3& t, const Vec3& at) {
  const float dx = at[0] - eye[0], dz = at[2] - eye[2];
  const float d = std::sqrt(dx * dx + dz * dz);
  const float r = std::sqrt(d * d + t[0] * t[0]);
  const float h = std::atan2(dx, dz);
  // The console divides by d: an eye straight above the point and a sideways offset past ten
  // tenths of the distance gave it no angle at all. Here the first turns nothing and the second
  // turns a quarter.
  const float a = d == 0.0f ? 0.0f : std::asin(kovo_base::clamp_number((t[0] * d / 10.0f) / d, -1.0f, 1.0f));
  return {eye[0] + r * std::sin(h - a), t[1] + at[1], eye[2] + r * std::cos(h - a)};
}

// 90 degrees gives tan(45) = 1, the same as an unset 0. Values such as 0.5 or NaN fail both tests
// and keep `last`.
float staged_lens(float fov_degrees, float last) {
  if (fov_degrees == 0.0f) return 1.0f;
  if (fov_degrees >= 1.0f && fov_degrees <= 180.0f) return std::tan((fov_degrees * kDegree) * 0.5f);
  return last;
}

float staged_roll_radians(float roll_degrees) { return (roll_degrees - 180.0f) * kDegree; }

// --- Following the pose ---------------------------------------------------------------------------
std::uint8_t picture_mode(const options::Options* options, const options::PictureOverride* picture) {
  // An override wins even when there are no options. Otherwise WIDE_PICTURE counts only while
  // WIDESCREEN is on.
  if (picture != nullptr) return picture->mode;
  if (options == nullptr || !options->on(options::byte::WIDESCREEN)) return 0;
  return options->on(options::byte::WIDE_PICTURE) ? 2 : 1;
}

// A Fov lens ignores the mode. A scalar goes through the horizontal angle of a 4:3 picture: 0.33 x
// 4/3 = 0.44, about 47.5 degrees across. Mode 0 turns that back into about 36.5 degrees of height,
// mode 1 into about 27.8.
float vertical_fov(const CameraLens& lens, std::uint8_t mode) {
  if (lens.kind == CameraLens::Kind::Fov) return lens.value;
  const float h = native_camera_atan(mul(lens.value, kFourThirds));
  const float degrees = mul(2.0f * h, 57.2957763671875f);
  // Takes degrees but returns radians, so callers must not convert the result again.
  auto vertical = [](float horizontal_degrees, float aspect) {
    return 2.0f * std::atan(std::tan(mul(mul(horizontal_degrees, 0.5f), 0.0174532942f)) / aspect);
  };
  switch (mode) {
    case 0:
      return vertical(degrees, kFourThirds);
    case 1:
      return vertical(degrees, kSixteenNinths);
    default: {
      // Widening the half-width tangent by 4/3 cancels the step from 4:3 to 16:9, so 0.33 shows
      // the same height as in mode 0.
      const float wide = 2.0f * std::atan(mul(std::tan(mul(mul(degrees, 0.0174532924f), 0.5f)), kFourThirds));
      return vertical(wide * 57.2957763671875f, kSixteenNinths);
    }
  }
}

glm::quat follow_rotation(const glm::vec3& eye, const glm::vec3& target, float roll,
                          const glm::quat& current) {
  engine::Transform t = engine::Transform::from_translation(eye);
  t.rotation = current;
  const glm::vec3 d = target - eye;
  // Written as a negation so that a NaN distance also keeps the current rotation.
  if (!(glm::dot(d, d) > 0.0f)) return current;
  // look_at keeps the rotation for a vanishing direction and takes another up axis for a view
  // straight down.
  t.look_at(target, glm::vec3(0, 1, 0));
  // Multiplying on the right applies the roll in the camera's own axes, before the look rotation.
  return t.rotation * glm::angleAxis(-roll, glm::vec3(0, 0, 1));
}

// --- Systems ---------------------------------------------------------------------------------------
engine::Entity spawn_camera(engine::Commands& commands) {
  commands.insert_resource(ActiveCamera{});
  engine::PerspectiveProjection p;
  p.fov = 3.14159265f / 4.0f;
  p.aspect_ratio = 1.0f;
  p.near = 0.5f;
  p.far = 5000.0f;
  engine::Transform at = engine::Transform::from_translation(glm::vec3(0, 24, -52));
  // look_at takes a point, so the direction is added to the position: the camera looks at (0, 3,
  // 0).
  at.look_at(glm::vec3(0, 24, -52) + glm::vec3(0, -21, 52), glm::vec3(0, 1, 0));
  commands.spawn(engine::Camera(0), engine::Camera3d{}, engine::Projection(p), at, engine::GlobalTransform{},
                 SidelineCamera{}, engine::DespawnOnExit<Screen>{Screen::Playing});
  // The frame plan draws the UI after every camera's scene whatever the orders, so the flat camera
  // stands below the sideline camera: the top-ordered window camera stays the 3-D one, which the
  // screen effects' frame copy applies to.
  engine::Camera flat(-1);
  // Clearing here would wipe what is already drawn beneath the flat picture.
  flat.clear = engine::ClearConfig::none();
  return commands.spawn(flat, engine::Camera2d{}, engine::Transform{}, engine::GlobalTransform{},
                        engine::DespawnOnExit<Screen>{Screen::Playing});
}

void follow_camera(engine::World& world) {
  const auto* active = world.find_resource<ActiveCamera>();
  if (active == nullptr) return;
  // A pose that is not finite leaves the camera where it last stood. The lens is not tested here:
  // a bad one only skips the field of view below, and the camera still moves.
  if (!finite(active->eye) || !finite(active->target) || !std::isfinite(active->roll)) return;
  const std::uint8_t mode =
      picture_mode(world.find_resource<options::Options>(), world.find_resource<options::PictureOverride>());
  const float fov = vertical_fov(active->lens, mode);
  const glm::vec3 eye(active->eye[0], active->eye[1], active->eye[2]);
  const glm::vec3 target(active->target[0], active->target[1], active->target[2]);
  std::vector<engine::Entity> cameras;
  engine::Query<engine::Entity, engine::With<SidelineCamera>>(world).each(
      [&](engine::Entity e) { cameras.push_back(e); });
  for (engine::Entity e : cameras) {
    if (auto* projection = world.get_mut<engine::Projection>(e)) {
      if (auto* p = projection->perspective(); p != nullptr && std::isfinite(fov)) p->fov = fov;
    }
    if (auto* t = world.get_mut<engine::Transform>(e)) {
      t->translation = eye;
      t->rotation = follow_rotation(eye, target, active->roll, t->rotation);
      t->scale = glm::vec3(1.0f);
    }
  }
}

void cull_scenery(engine::World& world) {
  const auto* active = world.find_resource<ActiveCamera>();
  if (active == nullptr) return;
  const bool staged = active->last.recorded() && active->last.staged_shown;
  const std::uint32_t hidden = hidden_sides(active->eye[0], active->eye[2], active->toss_active, staged);
  // Inherited rather than Visible lets a hidden parent keep its children hidden.
  auto want = [&](std::uint32_t mask) {
    return (hidden & mask) != 0 ? engine::Visibility::Hidden : engine::Visibility::Inherited;
  };
  // Collected first because set_visibility may insert a component, which must not happen while a
  // query is walking the entities.
  std::vector<std::pair<engine::Entity, std::uint32_t>> changes;
  engine::Query<engine::Entity, const kovo_render::court::DrawGroup&>(world).each(
      [&](engine::Entity e, const kovo_render::court::DrawGroup& g) {
        if (const std::uint32_t m = scenery_mask(g.name)) changes.emplace_back(e, m);
      });
  // Crowd parts are matched by their own name, and only directly under a CrowdRig. Leaving out
  // DrawGroup keeps an entity from being listed twice.
  engine::Query<engine::Entity, const engine::Name&, const engine::Parent&,
                engine::Without<kovo_render::court::DrawGroup>>(world)
      .each([&](engine::Entity e, const engine::Name& n, const engine::Parent& p) {
        if (!world.has<kovo_render::crowd::CrowdRig>(p.entity)) return;
        if (const std::uint32_t m = scenery_mask(n.name)) changes.emplace_back(e, m);
      });
  // Applies both answers, so scenery comes back once the camera leaves its side.
  for (const auto& [e, m] : changes) set_visibility(world, e, want(m));
}

}  // namespace kovo_game::view

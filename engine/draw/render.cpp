/*
 * Fills images and turns cameras into matrices and viewport sizes. On each run, update_cameras
 * finds every camera's target size, fits its projection to the viewport's shape and stores the
 * result in Camera::computed. The viewport and projection queries on Camera work from that stored
 * state, so they give nothing while no target size is known, and a changed window or projection
 * shows in them after the next update.
 */
#include "engine/draw/render.hpp"

#include <algorithm>
#include <cmath>

#include "engine/app/app.hpp"
#include "engine/platform/window.hpp"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

Image Image::filled(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                    std::uint8_t a) {
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
  Image img{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = r;
    img.rgba[i + 1] = g;
    img.rgba[i + 2] = b;
    img.rgba[i + 3] = a;
  }
  return img;
}

Image Image::render_target(std::uint32_t w, std::uint32_t h) {
  Image img = filled(w, h, 0, 0, 0, 0);
  img.is_render_target = true;
  return img;
}

Viewport camera_viewport(const Camera& camera, std::uint32_t target_width, std::uint32_t target_height) {
  if (!camera.viewport) return Viewport{{0, 0}, {target_width, target_height}};
  Viewport v = *camera.viewport;
  // The position is clamped before the size because both are unsigned: on an 800-wide target,
  // position 900 and size 200 become 800 and 0, where 800 - 900 would wrap to a huge width.
  // Position 700 leaves size 100.
  v.physical_position.x = std::min(v.physical_position.x, target_width);
  v.physical_position.y = std::min(v.physical_position.y, target_height);
  v.physical_size.x = std::min(v.physical_size.x, target_width - v.physical_position.x);
  v.physical_size.y = std::min(v.physical_size.y, target_height - v.physical_position.y);
  return v;
}

glm::mat4 PerspectiveProjection::matrix() const { return glm::perspective(fov, aspect_ratio, near, far); }

glm::mat4 OrthographicProjection::matrix() const {
  // An 800 x 600 area at scale 2 gives half sizes 800 and 600, so a larger scale shows more of the
  // world.
  glm::vec2 half = area * scale * 0.5f;
  return glm::ortho(-half.x, half.x, -half.y, half.y, near, far);
}

glm::mat4 Projection::matrix() const {
  return std::visit([](const auto& p) { return p.matrix(); }, value);
}

// Returns whether the projection changed, which update_cameras uses to decide on writing it back.
// A zero, negative or NaN size leaves it as it was; the negated tests are what catch NaN.
bool Projection::fit(glm::vec2 size) {
  if (!(size.x > 0.0f) || !(size.y > 0.0f)) return false;
  if (auto* p = perspective()) {
    float aspect = size.x / size.y;
    if (p->aspect_ratio == aspect) return false;
    p->aspect_ratio = aspect;
    return true;
  }
  auto* o = orthographic();
  if (o->area == size) return false;
  o->area = size;
  return true;
}

std::optional<Viewport> Camera::physical_viewport() const {
  if (!computed.target_size) return std::nullopt;
  return camera_viewport(*this, computed.target_size->x, computed.target_size->y);
}

std::optional<glm::vec2> Camera::logical_viewport_size() const {
  auto v = physical_viewport();
  if (!v) return std::nullopt;
  float scale = computed.scale_factor > 0.0f ? computed.scale_factor : 1.0f;
  return glm::vec2(v->physical_size) / scale;
}

// The result is in logical units from the viewport's own top left, as the viewport's position is
// not added. Points off its sides still get an answer, unlike those outside the depth range. In an
// 800 x 600 viewport, ndc (0, 0.5) lands on (400, 150).
std::optional<glm::vec2> Camera::world_to_viewport(const GlobalTransform& camera_transform,
                                                   glm::vec3 point) const {
  auto size = logical_viewport_size();
  if (!size) return std::nullopt;
  glm::vec4 clip = computed.clip_from_view * glm::inverse(camera_transform.matrix) * glm::vec4(point, 1.0f);
  if (!(clip.w > 0.0f)) return std::nullopt;  // behind the eye, or not a number
  glm::vec3 ndc = glm::vec3(clip) / clip.w;
  if (!std::isfinite(ndc.x) || !std::isfinite(ndc.y) || !std::isfinite(ndc.z)) return std::nullopt;
  if (ndc.z < -1.0f || ndc.z > 1.0f) return std::nullopt;  // nearer than the near plane, past the far one
  glm::vec2 at((ndc.x + 1.0f) * 0.5f * size->x, (1.0f - ndc.y) * 0.5f * size->y);
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return std::nullopt;
  return at;
}

void update_cameras(World& world) {
  std::optional<glm::uvec2> window_size;
  float window_scale = 1.0f;
  for (const Window& w : Query<const Window&, With<PrimaryWindow>>(world)) {
    window_size = glm::uvec2(w.physical_width(), w.physical_height());
    window_scale = w.scale_factor();
    break;
  }
  const auto* images = world.find_resource<Assets<Image>>();
  struct Fit {
    Entity entity;
    Camera::Computed computed;
    std::optional<Projection> projection;  // when it changed
  };
  // Results are gathered here and written after the loop, so the query reads const components and
  // nothing changes under it.
  std::vector<Fit> fits;
  Query<Entity, const Camera&, const Projection*, const Camera3d*> cameras(world);
  cameras.each([&](Entity e, const Camera& camera, const Projection* projection, const Camera3d* is_3d) {
    Camera::Computed c;
    if (camera.target.is_window()) {
      c.target_size = window_size;
      c.scale_factor = window_scale;
    } else if (const Image* image = images ? images->get(camera.target.target) : nullptr) {
      c.target_size = glm::uvec2(image->width, image->height);
    }
    // A camera without a Projection gets a default one to compute its matrix; it is made and
    // fitted afresh on each run and not stored on the entity.
    Projection p = projection ? *projection
                   : is_3d    ? Projection(PerspectiveProjection{})
                              : Projection(OrthographicProjection{});
    bool fitted = false;
    if (c.target_size) {
      Viewport v = camera_viewport(camera, c.target_size->x, c.target_size->y);
      // Fits to the logical size, so 1600 pixels at scale 2 make an orthographic area 800 wide.
      fitted = p.fit(glm::vec2(v.physical_size) / (c.scale_factor > 0.0f ? c.scale_factor : 1.0f));
    }
    c.clip_from_view = p.matrix();
    Fit f{e, c, std::nullopt};
    if (fitted && projection != nullptr) f.projection = p;
    if (!(c == camera.computed) || f.projection) fits.push_back(std::move(f));
  });
  // Written only where something changed, so that readers of Changed<Camera> see real changes.
  for (Fit& f : fits) {
    if (auto* cam = world.get_mut<Camera>(f.entity)) cam->computed = f.computed;
    if (f.projection) *world.get_mut<Projection>(f.entity) = *f.projection;
  }
}

namespace {
struct CameraPluginAdded {};
}  // namespace

void CameraPlugin::build(App& app) {
  // A second build would add update_cameras to the schedule again.
  if (app.world().has_resource<CameraPluginAdded>()) return;
  app.insert_resource(CameraPluginAdded{});
  app.init_resource<ClearColor>();
  app.init_resource<AmbientLight>();
  app.init_asset<Image>();
  // Systems that run after CameraUpdate find both inputs of world_to_viewport current: the
  // propagated transforms and the stored matrix.
  app.add_systems(
      PostUpdate,
      system(update_cameras).in_set(CameraUpdate).after(TransformPropagate).named("engine::update_cameras"));
}

}  // namespace engine

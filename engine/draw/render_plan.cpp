#include "engine/draw/render_plan.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/app/app.hpp"
#include "engine/platform/window.hpp"

#include <fmt/format.h>

namespace engine {

namespace detail {
std::uint64_t material_key(std::size_t type, std::uint32_t index, std::uint32_t generation) {
  // 16 bits of type, 24 of index and 24 of generation: distinct for every material asset alive.
  return (std::uint64_t(type & 0xFFFF) << 48) | (std::uint64_t(index & 0xFFFFFF) << 24) |
         (generation & 0xFFFFFF);
}
}  // namespace detail

PipelineState StandardMaterial::pipeline() const {
  PipelineState p;
  p.blend = alpha_mode == AlphaMode::Blend ? PipelineState::Blend::Alpha
            : alpha_mode == AlphaMode::Add ? PipelineState::Blend::Additive
                                           : PipelineState::Blend::None;
  p.depth_write = !transparent();
  p.cull = cull_mode;
  p.depth_bias = depth_bias;
  return p;
}

namespace {

// The scratch the plan keeps between frames.
struct PlanScratch {
  struct Item {
    std::uint32_t renderable;
    float depth;             // distance in front of the camera
    std::uint64_t pipeline;  // pipeline_key of the renderable
  };
  std::vector<Renderable> renderables;
  std::vector<std::int32_t> palette_of;  // per renderable
  std::vector<std::uint32_t> joints_of;
  std::vector<std::optional<Aabb>> bounds;  // per renderable, in the mesh's space
  std::vector<Item> opaque, transparent;
};

struct Frustum {
  glm::vec4 planes[6];
  explicit Frustum(const glm::mat4& m) {
    glm::vec4 rows[4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                         {m[0][1], m[1][1], m[2][1], m[3][1]},
                         {m[0][2], m[1][2], m[2][2], m[3][2]},
                         {m[0][3], m[1][3], m[2][3], m[3][3]}};
    for (int i = 0; i < 3; ++i) {
      planes[2 * i] = rows[3] + rows[i];
      planes[2 * i + 1] = rows[3] - rows[i];
    }
  }
  // Whether the box (local bounds under `model`, its centre `c` in world space) reaches inside.
  bool touches(const Aabb& box, const glm::mat4& model, glm::vec3 c) const {
    glm::vec3 h = box.half_extents();
    float e[3];
    for (int k = 0; k < 3; ++k)
      e[k] = std::abs(model[0][k]) * h.x + std::abs(model[1][k]) * h.y + std::abs(model[2][k]) * h.z;
    for (const glm::vec4& p : planes) {
      float distance = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
      float reach = std::abs(p.x) * e[0] + std::abs(p.y) * e[1] + std::abs(p.z) * e[2];
      if (distance + reach < 0.0f) return false;
    }
    return true;
  }
};

// m * (p, 1), written out: the planner does it for every entity and camera.
glm::vec3 transform_point(const glm::mat4& m, glm::vec3 p) {
  return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
          m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
          m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

std::uint64_t pipeline_key(const PipelineState& p, bool skinned) {
  return (std::uint64_t(std::bit_cast<std::uint32_t>(p.depth_bias)) << 16) | (std::uint64_t(p.blend) << 8) |
         (std::uint64_t(p.depth_write) << 2) | (std::uint64_t(p.cull) << 1) | std::uint64_t(skinned);
}

bool same_draw(const Renderable& a, bool a_skinned, const Renderable& b, bool b_skinned) {
  return a.material == b.material && a.mesh == b.mesh && a.pipeline == b.pipeline && a_skinned == b_skinned;
}

// Appends the batches of `items` (already in drawing order) to the plan; returns how many.
std::uint32_t batch(RenderPlan& plan, const PlanScratch& s, const std::vector<PlanScratch::Item>& items) {
  std::uint32_t made = 0;
  for (std::size_t i = 0; i < items.size();) {
    const Renderable& first = s.renderables[items[i].renderable];
    bool skinned = s.palette_of[items[i].renderable] >= 0;
    DrawBatch b;
    b.mesh = first.mesh;
    b.material = first.material;
    b.standard = *first.standard;
    b.pipeline = first.pipeline;
    b.skinned = skinned;
    b.first_instance = static_cast<std::uint32_t>(plan.instances.size());
    std::size_t j = i;
    for (; j < items.size(); ++j) {
      std::uint32_t r = items[j].renderable;
      if (!same_draw(first, skinned, s.renderables[r], s.palette_of[r] >= 0)) break;
      plan.instances.push_back(
          PlannedInstance{s.renderables[r].entity, s.renderables[r].model, s.palette_of[r], s.joints_of[r]});
    }
    b.instance_count = static_cast<std::uint32_t>(j - i);
    plan.batches.push_back(b);
    ++made;
    i = j;
  }
  return made;
}

void collect(World& world, RenderPlan& plan, PlanScratch& s) {
  s.renderables.clear();
  if (const auto* types = world.find_resource<MaterialTypes>()) {
    for (const auto& c : types->collectors) c(world, s.renderables);
  }
  const auto* meshes = world.find_resource<Assets<Mesh>>();
  const auto* binds = world.find_resource<Assets<SkinnedMeshInverseBindposes>>();
  // Renderables whose mesh is missing go; the others get their bounds and joint palettes.
  std::erase_if(s.renderables,
                [&](const Renderable& r) { return meshes == nullptr || !meshes->contains(r.mesh); });
  auto by_creation = [](const Renderable& a, const Renderable& b) { return a.serial < b.serial; };
  if (!std::is_sorted(s.renderables.begin(), s.renderables.end(), by_creation))  // several material types
    std::stable_sort(s.renderables.begin(), s.renderables.end(), by_creation);
  s.palette_of.assign(s.renderables.size(), -1);
  s.joints_of.assign(s.renderables.size(), 0);
  s.bounds.assign(s.renderables.size(), std::nullopt);
  for (std::size_t i = 0; i < s.renderables.size(); ++i) {
    const Renderable& r = s.renderables[i];
    const Mesh& mesh = *meshes->get(r.mesh);
    s.bounds[i] = mesh.aabb();
    if (r.skin == nullptr || !mesh.skinned()) continue;
    const SkinnedMeshInverseBindposes* inverse = binds ? binds->get(r.skin->inverse_bindposes) : nullptr;
    std::size_t n = std::min(r.skin->joints.size(), kMaxJoints);
    s.palette_of[i] = static_cast<std::int32_t>(plan.palettes.size());
    s.joints_of[i] = static_cast<std::uint32_t>(n);
    for (std::size_t j = 0; j < n; ++j) {
      const auto* joint = world.get<GlobalTransform>(r.skin->joints[j]);
      glm::mat4 m = joint ? joint->matrix : glm::mat4(1.0f);
      if (inverse != nullptr && j < inverse->matrices.size()) m = m * inverse->matrices[j];
      plan.palettes.push_back(m);
    }
  }
}

void plan_scene(RenderPlan& plan, PlanScratch& s, PlannedView& view, RenderLayers layers) {
  Frustum frustum(view.clip_from_view * view.view);
  s.opaque.clear();
  s.transparent.clear();
  for (std::uint32_t i = 0; i < s.renderables.size(); ++i) {
    const Renderable& r = s.renderables[i];
    if (!r.layers.intersects(layers)) continue;
    const std::optional<Aabb>& box = s.bounds[i];
    glm::vec3 centre = transform_point(r.model, box ? box->center() : glm::vec3(0.0f));
    if (r.cull && box && !frustum.touches(*box, r.model, centre)) {
      ++view.culled;
      continue;
    }
    if (r.standard->transparent()) {
      float depth = -transform_point(view.view, centre).z;
      s.transparent.push_back({i, depth, 0});
    } else {
      s.opaque.push_back({i, 0.0f, pipeline_key(r.pipeline, s.palette_of[i] >= 0)});
    }
  }
  // Draws of one material and mesh stand together, so that they batch.
  auto by_material_and_mesh = [&](const PlanScratch::Item& a, const PlanScratch::Item& b) {
    const Renderable& x = s.renderables[a.renderable];
    const Renderable& y = s.renderables[b.renderable];
    if (x.material != y.material) return x.material < y.material;
    return x.mesh < y.mesh;
  };
  std::stable_sort(s.opaque.begin(), s.opaque.end(),
                   [&](const PlanScratch::Item& a, const PlanScratch::Item& b) {
                     if (a.pipeline != b.pipeline) return a.pipeline < b.pipeline;
                     return by_material_and_mesh(a, b);
                   });
  std::stable_sort(s.transparent.begin(), s.transparent.end(),
                   [](const PlanScratch::Item& a, const PlanScratch::Item& b) { return a.depth > b.depth; });
  // Additive draws that write no depth add up to the same sum in any order: each run of them
  // between other transparent draws is grouped by material and mesh, so that they batch.
  auto order_free = [&](const PlanScratch::Item& i) {
    const PipelineState& p = s.renderables[i.renderable].pipeline;
    return p.blend == PipelineState::Blend::Additive && !p.depth_write;
  };
  for (auto run = s.transparent.begin(); run != s.transparent.end();) {
    if (!order_free(*run)) {
      ++run;
      continue;
    }
    auto end = std::find_if_not(run, s.transparent.end(), order_free);
    std::stable_sort(run, end, by_material_and_mesh);
    run = end;
  }
  view.first_batch = static_cast<std::uint32_t>(plan.batches.size());
  view.opaque_batches = batch(plan, s, s.opaque);
  view.transparent_batches = batch(plan, s, s.transparent);
  plan.culled += view.culled;
}

}  // namespace

RenderPlan& build_render_plan(World& world) {
  RenderPlan& plan = world.resource<RenderPlan>();
  auto& s = world.init_resource<PlanScratch>();
  plan.steps.clear();
  plan.views.clear();
  plan.batches.clear();
  plan.instances.clear();
  plan.palettes.clear();
  plan.lights.clear();
  plan.culled = 0;

  plan.window_size = glm::uvec2(0);
  plan.scale_factor = 1.0f;
  for (const Window& w : Query<const Window&, With<PrimaryWindow>>(world)) {
    plan.window_size = glm::uvec2(w.physical_width(), w.physical_height());
    plan.scale_factor = w.scale_factor();
    break;
  }
  plan.clear = world.has_resource<ClearColor>() ? world.resource<ClearColor>().color : Color::black();
  AmbientLight ambient = world.has_resource<AmbientLight>() ? world.resource<AmbientLight>() : AmbientLight{};
  LinearColor a = LinearColor::from(ambient.color);
  plan.ambient = glm::vec3(a.r, a.g, a.b) * ambient.brightness;
  Query<const DirectionalLight&, const GlobalTransform*, const InheritedVisibility*> lights(world);
  lights.each([&](const DirectionalLight& l, const GlobalTransform* g, const InheritedVisibility* v) {
    if (v != nullptr && !v->visible) return;
    glm::vec3 forward = g ? -glm::vec3(g->matrix[2]) : glm::vec3(0, 0, -1);
    if (!(glm::dot(forward, forward) > 0.0f)) return;
    LinearColor c = LinearColor::from(l.color);
    plan.lights.push_back({glm::normalize(forward), glm::vec3(c.r, c.g, c.b) * l.illuminance});
  });

  collect(world, plan, s);

  // Cameras by order, ties in creation order (the query's).
  struct Cam {
    Entity entity;
    const Camera* camera;
    bool is_3d;
    glm::mat4 transform;
    RenderLayers layers;
  };
  std::vector<Cam> cams;
  Query<Entity, const Camera&, const Camera3d*, const GlobalTransform*, const RenderLayers*> cameras(world);
  cameras.each([&](Entity e, const Camera& c, const Camera3d* is_3d, const GlobalTransform* g,
                   const RenderLayers* l) {
    if (!c.is_active || !c.computed.target_size) return;
    cams.push_back(Cam{e, &c, is_3d != nullptr, g ? g->matrix : glm::mat4(1.0f), l ? *l : RenderLayers{}});
  });
  std::stable_sort(cams.begin(), cams.end(),
                   [](const Cam& a, const Cam& b) { return a.camera->order < b.camera->order; });

  const auto* passes = world.find_resource<ViewPassList>();
  auto add_passes = [&](ViewSlot slot, std::uint32_t view) {
    if (passes == nullptr) return;
    for (std::uint32_t p = 0; p < passes->passes.size(); ++p) {
      const auto& entry = passes->passes[p];
      if (entry.slot == slot && entry.gate && entry.gate(world, plan.views[view].camera))
        plan.steps.push_back({RenderStep::Kind::ViewPass, view, p});
    }
  };

  plan.steps.push_back({RenderStep::Kind::ClearWindow});
  const Cam* ui = nullptr;
  std::optional<std::uint32_t> ui_view;
  for (const Cam& c : cams) {
    PlannedView v;
    v.camera = c.entity;
    v.order = c.camera->order;
    v.target = c.camera->target.kind;
    if (!c.camera->target.is_window()) v.image = c.camera->target.target.id();
    v.target_size = *c.camera->computed.target_size;
    v.viewport = camera_viewport(*c.camera, v.target_size.x, v.target_size.y);
    if (c.camera->clear.kind == ClearConfig::Kind::Default) v.clear = plan.clear;
    if (c.camera->clear.kind == ClearConfig::Kind::Custom) v.clear = c.camera->clear.color;
    v.is_3d = c.is_3d;
    v.view = glm::inverse(c.transform);
    v.clip_from_view = c.camera->computed.clip_from_view;
    auto index = static_cast<std::uint32_t>(plan.views.size());
    plan.views.push_back(v);
    if (v.clear) plan.steps.push_back({RenderStep::Kind::ClearView, index});
    if (v.is_3d) {
      plan_scene(plan, s, plan.views.back(), c.layers);
      plan.steps.push_back({RenderStep::Kind::Opaque, index});
      plan.steps.push_back({RenderStep::Kind::Transparent, index});
      add_passes(ViewSlot::AfterScene, index);
    }
    if (v.target == RenderTarget::Kind::PrimaryWindow) {
      bool flat = !c.is_3d && world.has<Camera2d>(c.entity);
      bool ui_flat = ui != nullptr && !ui->is_3d && world.has<Camera2d>(ui->entity);
      if (flat || ui == nullptr || !ui_flat) {
        ui = &c;
        ui_view = index;
      }
    }
  }
  plan.ui_viewport = ui_view ? plan.views[*ui_view].viewport : Viewport{{0, 0}, plan.window_size};
  plan.steps.push_back({RenderStep::Kind::Ui});
  for (std::uint32_t v = 0; v < plan.views.size(); ++v) add_passes(ViewSlot::AfterUi, v);
  plan.steps.push_back({RenderStep::Kind::Present});
  return plan;
}

std::vector<std::string> RenderPlan::describe(const World& world) const {
  auto name = [&](std::uint32_t view) {
    Entity e = views[view].camera;
    if (const auto* n = world.get<Name>(e)) return n->name;
    return fmt::format("camera {}", e.index);
  };
  const auto* passes = world.find_resource<ViewPassList>();
  std::vector<std::string> out;
  for (const RenderStep& s : steps) {
    switch (s.kind) {
      case RenderStep::Kind::ClearWindow:
        out.push_back("clear window");
        break;
      case RenderStep::Kind::ClearView:
        out.push_back("clear " + name(s.view));
        break;
      case RenderStep::Kind::Opaque:
        out.push_back(fmt::format("opaque {} {} draws", name(s.view), views[s.view].opaque_batches));
        break;
      case RenderStep::Kind::Transparent:
        out.push_back(
            fmt::format("transparent {} {} draws", name(s.view), views[s.view].transparent_batches));
        break;
      case RenderStep::Kind::ViewPass:
        out.push_back(fmt::format("pass {} {}", passes ? passes->passes[s.pass].name : "?", name(s.view)));
        break;
      case RenderStep::Kind::Ui:
        out.push_back("ui");
        break;
      case RenderStep::Kind::Present:
        out.push_back("present");
        break;
    }
  }
  return out;
}

namespace {
struct ScenePluginAdded {};
}  // namespace

void ScenePlugin::build(App& app) {
  if (app.world().has_resource<ScenePluginAdded>()) return;
  app.insert_resource(ScenePluginAdded{});
  app.add_plugin(CameraPlugin{});
  app.init_asset<Mesh>();
  app.init_asset<SkinnedMeshInverseBindposes>();
  app.add_plugin(MaterialPlugin<StandardMaterial>{});
  app.init_resource<RenderPlan>();
  app.init_resource<RenderStats>();
}

}  // namespace engine

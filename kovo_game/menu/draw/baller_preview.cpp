/*
 * Shows the baller being edited as a 3D model inside the menu: a camera on a separate render layer
 * draws the model into an image, and a UI node displays that image. Each call of preview first
 * adjusts the visibility, camera and idle clip of what already exists, then compares the edited
 * baller with the one last shown and rebuilds everything if they differ. The Preview resource
 * carries the comparison key, the render target and the measured heights between calls.
 * PreviewPart marks what a rebuild must remove.
 */
#include "kovo_game/menu/draw/baller_preview.hpp"

#include <vector>

#include "engine/app/log.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/ballers.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_render/figures/animation.hpp"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace kovo_game::ballers {

namespace {

using menu::PageKind;

// camera_position repeats this x of 1000, so the two must change together or the model leaves the
// middle of the picture.
constexpr glm::vec3 kModelAt{1000.0f, 0.0f, 0.0f};
constexpr float kFieldOfView = 0.11921315f;
// Near and far must enclose the camera distances in camera_position, which run from 26.7402 to
// 76.1291.
constexpr float kNear = 10.0f;
constexpr float kFar = 300.0f;

engine::DespawnOnExit<Screen> scoped() { return engine::DespawnOnExit<Screen>{Screen::Menu}; }

// Every entity of a spawned figure, the root first.
std::vector<engine::Entity> family(const engine::World& world, engine::Entity root) {
  // The list is both the result and the work queue: children are appended while the index moves
  // on, so parents come before their children. An index is used because growing the vector would
  // invalidate iterators.
  std::vector<engine::Entity> out{root};
  for (std::size_t i = 0; i < out.size(); ++i)
    for (const engine::Entity c : world.children(out[i])) out.push_back(c);
  return out;
}

// The world height of joint 21 of the first skinned mesh of the preview that has it.
std::optional<float> head_height(engine::World& world) {
  std::optional<float> found;
  engine::Query<const engine::SkinnedMesh&, const engine::Parent&>(world).each(
      [&](const engine::SkinnedMesh& mesh, const engine::Parent& parent) {
        // Requiring a parent marked PreviewPart keeps other skinned figures in the world from
        // supplying the height.
        if (found || mesh.joints.size() <= kHeadJoint || !world.has<PreviewPart>(parent.entity)) return;
        if (const auto* g = world.get<engine::GlobalTransform>(mesh.joints[kHeadJoint]))
          found = g->translation().y;
      });
  return found;
}

void follow_framing(engine::World& world, Preview& state, Framing framing) {
  if (!state.spawned) return;
  // The live joint height makes the head framing follow the animation; the rest-pose sum stands in
  // when no such joint can be read.
  const float head = head_height(world).value_or(state.hip_height + state.head_offset);
  const glm::vec3 eye = camera_position(framing, head);
  engine::Query<engine::Entity, const engine::Transform&, engine::With<PreviewCamera>>(world).each(
      [&](engine::Entity e, const engine::Transform& t) {
        if (t.translation != eye) world.get_mut<engine::Transform>(e)->translation = eye;
      });
  const auto* clips = world.find_resource<setup::GameClips>();
  if (!clips) return;
  const auto clip = clips->get(idle_clip(framing));
  engine::Query<engine::Entity, const kovo_render::animation::Animator&, engine::With<PreviewPart>>(world)
      .each([&](engine::Entity e, const kovo_render::animation::Animator& a) {
        // The clip is compared first, because calling play every time would interfere with the
        // running idle. The zero fade switches at once.
        if (a.clip != clip) world.get_mut<kovo_render::animation::Animator>(e)->play(clip, true, 0.0f);
      });
}

void show_visibility(engine::World& world, engine::Visibility wanted) {
  engine::Query<engine::Entity, const engine::Visibility&, engine::With<PreviewImage>>(world).each(
      [&](engine::Entity e, const engine::Visibility& v) {
        if (v != wanted) *world.get_mut<engine::Visibility>(e) = wanted;
      });
}

void despawn_all(engine::World& world) {
  // Collected before despawning, so that entities are not removed while the query is iterating
  // over them.
  std::vector<engine::Entity> parts;
  engine::Query<engine::Entity, engine::With<PreviewPart>>(world).each(
      [&](engine::Entity e) { parts.push_back(e); });
  for (const engine::Entity e : parts) world.despawn(e);
}

// Builds the model, camera and image node for `baller`.
void build(engine::World& world, Preview& state, const CreatedBaller& baller, const OutfitExtras& extras,
           Framing framing) {
  auto* disc = world.find_resource<setup::Disc>();
  if (!disc) return;
  // A slot past the end of the disc's players borrows the first record of the range; if even that
  // is missing, nothing is built.
  std::size_t record = kFirstRecord + baller.slot;
  if (record >= disc->players.size()) {
    if (disc->players.size() <= kFirstRecord) return;
    record = kFirstRecord;
  }
  kovo_render::player::Choice choice;
  choice.record = disc->players[record];
  apply(choice.record, baller);
  if (baller.clothing == 80 && extras.team_jersey) choice.kit_team = *extras.team_jersey;
  const auto* loader = world.find_resource<PreviewLoader>();
  auto assets = loader && loader->load ? loader->load(disc->iso, choice)
                                       : kovo_render::player::PlayerAssets::load(disc->iso, choice);
  // A failed load leaves the preview empty. As the caller has already stored the key as shown,
  // neither the load nor the warning repeats until the baller changes.
  if (!assets) {
    engine::log::warn("menu", "baller preview: {}", assets.error().message());
    return;
  }
  auto& images = world.resource<engine::Assets<engine::Image>>();
  // Created once and kept in the state, so rebuilds draw into the same image and do not add a new
  // one each time.
  if (!state.target) state.target = images.add(engine::Image::render_target(kPreviewWidth, kPreviewHeight));

  const engine::RenderLayers layer = engine::RenderLayers::layer(kPreviewLayer);
  engine::Transform placement = engine::Transform::from_translation(kModelAt);
  placement.rotation = glm::quat(-4.371139e-8f, 0.0f, 1.0f, 0.0f);  // half a turn about y
  engine::Commands commands(world);
  const kovo_render::player::Stores stores{
      world.resource<engine::Assets<engine::Mesh>>(),
      world.resource<engine::Assets<engine::StandardMaterial>>(), images,
      world.resource<engine::Assets<engine::SkinnedMeshInverseBindposes>>()};
  const engine::Entity root = kovo_render::player::spawn(commands, *assets, placement, stores);
  const auto* clips = world.find_resource<setup::GameClips>();
  commands.insert(root, clips ? kovo_render::animation::Animator(clips->get(idle_clip(framing)))
                              : kovo_render::animation::Animator());
  // The spawn is only queued until this flush; family needs the real entities and their child
  // links.
  world.flush();
  // The model is drawn on the preview's layer only.
  for (const engine::Entity e : family(world, root)) {
    world.insert(e, PreviewPart{});
    world.insert(e, scoped());
    world.insert(e, layer);
  }

  state.hip_height = assets->hip_height();
  state.head_offset = 0.8f * state.hip_height;
  if (assets->skeleton.size() > kHeadJoint) {
    // Inverting the inverse bind matrix gives the joint's rest transform. Matrices are
    // column-major, so [3][1] is its y translation, which the model's scale brings to world size.
    // The 0.8 estimate above remains for skeletons too short to have this joint.
    const glm::mat4 rest = glm::inverse(glm::make_mat4(assets->skeleton[kHeadJoint].inverse_bind.data()));
    state.head_offset = rest[3][1] * assets->scale;
  }
  state.spawned = true;

  engine::Camera camera(-1);
  // Zero alpha keeps the area around the model transparent, so the page behind the image node
  // stays visible.
  camera.clear = engine::ClearConfig::custom(engine::Color::srgba(0.0f, 0.0f, 0.0f, 0.0f));
  camera.target = engine::RenderTarget::image(*state.target);
  engine::PerspectiveProjection projection;
  projection.fov = kFieldOfView;
  projection.aspect_ratio = static_cast<float>(kPreviewWidth) / static_cast<float>(kPreviewHeight);
  projection.near = kNear;
  projection.far = kFar;
  world.spawn(
      camera, engine::Camera3d{}, engine::Projection(projection),
      engine::Transform::from_translation(camera_position(framing, state.hip_height + state.head_offset)),
      engine::GlobalTransform{}, layer, PreviewPart{}, PreviewCamera{}, scoped());
  // The node starts with the wanted visibility, because show_visibility has already run in this
  // call and would correct it only on the next.
  world.spawn(engine::Node::frame(66.0f, 134.0f, 265.0f, 406.0f), engine::ImageNode(*state.target),
              state.image_visibility, PreviewPart{}, PreviewImage{}, scoped());
}

}  // namespace

Framing framing(const menu::Stack& stack, std::uint64_t editor_tab) {
  if (stack.empty()) return Framing::Full;
  const menu::Page* page = &stack.back().page;
  // A dialog keeps the framing of the page beneath it, so opening one does not move the camera. A
  // dialog alone on the stack is judged by itself.
  if (page->is_dialog() && stack.size() >= 2) page = &stack[stack.size() - 2].page;
  if (page->is(PageKind::BallerWizard) && page->second >= 1 && page->second <= 3) return Framing::Head;
  if (page->is(PageKind::BallerEditor) && (editor_tab == 2 || editor_tab == 3)) return Framing::Head;
  if (page->is(PageKind::PremadeBaller)) return Framing::Upper;
  return Framing::Full;
}

// Only the head framing uses `head`; the other two look from fixed heights, whatever the model's
// size.
glm::vec3 camera_position(Framing framing, float head) {
  switch (framing) {
    case Framing::Head:
      return {1000.0f, head, 26.7402f};
    case Framing::Upper:
      return {1000.0f, 6.1833f, 36.7f};
    case Framing::Full:
      break;
  }
  return {1000.0f, 4.2932f, 76.1291f};
}

std::string_view idle_clip(Framing framing) { return framing == Framing::Head ? kLookClip : kStandClip; }

void preview(engine::World& world) {
  auto* state = world.find_resource<Preview>();
  const auto* menus = world.find_resource<menu::Menus>();
  const auto* editing = world.find_resource<Editing>();
  if (!state || !menus || !editing) return;
  show_visibility(world, state->image_visibility);
  const Framing now = framing(menus->stack, menus->editor_tab);
  follow_framing(world, *state, now);

  if (editing->baller) {
    state->key = *editing->baller;  // assigned over the last frame's, so its space is reused
    // These lists are left out of the comparison, so editing only layups, dunks or tricks does not
    // reload the model.
    state->key.layups.clear();
    state->key.dunks.clear();
    state->key.tricks.clear();
    if (state->shown == state->key) return;
  } else if (!state->shown) {
    return;
  }
  // The old parts go before the new ones are built, and `spawned` is cleared so that a build that
  // stops early leaves follow_framing idle.
  despawn_all(world);
  state->spawned = false;
  if (!editing->baller) {
    state->shown.reset();
    return;
  }
  state->shown = state->key;
  build(world, *state, state->key, editing->extras, now);
}

}  // namespace kovo_game::ballers

// The created baller's preview: its framing by page, and the model rebuilt only when his looks
// change, with the camera and idle clip following the page.
#include "kovo_game/menu/draw/baller_preview.hpp"

#include <memory>
#include <string>

#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/query.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_render/tests/clips.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <gtest/gtest.h>

namespace kovo_game::ballers {
namespace baller_preview_test {
namespace {

using menu::Page;

// The last page in the list ends up on top, as framing() and the tests read the stack from its
// back.
menu::Stack stack_of(std::initializer_list<Page> pages) {
  menu::Stack s;
  for (const Page& p : pages) s.push_back({p, 0});
  return s;
}

TEST(BallerPreview, FramingFollowsThePageOrTheOneBelowADialog) {
  struct Case {
    menu::Stack stack;
    std::uint64_t tab;
    Framing framing;
  };
  // Wizard steps 1 to 3 show the head and steps 0 and 4 the whole body. A dialog on top takes the
  // framing of the page beneath it. The tab counts only in the editor: tab 2 gives Head there, but
  // the main menu with tab 2 stays Full.
  const Case cases[] = {
      {stack_of({Page::baller_wizard(0, 0)}), 0, Framing::Full},
      {stack_of({Page::baller_wizard(0, 1)}), 0, Framing::Head},
      {stack_of({Page::baller_wizard(0, 3)}), 0, Framing::Head},
      {stack_of({Page::baller_wizard(0, 4)}), 0, Framing::Full},
      {stack_of({Page::baller_wizard(0, 2), Page::baller_wizard_ask(0)}), 0, Framing::Head},
      {stack_of({Page::baller_editor(0)}), 2, Framing::Head},
      {stack_of({Page::baller_editor(0)}), 1, Framing::Full},
      {stack_of({Page::premade_baller(1)}), 0, Framing::Upper},
      {stack_of({Page::premade_baller(1), Page::premade_ask(1)}), 0, Framing::Upper},
      {stack_of({Page(menu::PageKind::MainMenu)}), 2, Framing::Full},
  };
  for (const Case& c : cases) EXPECT_EQ(framing(c.stack, c.tab), c.framing) << int(c.stack.back().page.kind);
  // Both calls pass the same height of 6.5. Head uses it directly as the camera's y, while Full
  // answers 4.2932, the same y that the scene test below finds with its own figure.
  EXPECT_EQ(camera_position(Framing::Head, 6.5f), glm::vec3(1000.0f, 6.5f, 26.7402f));
  EXPECT_EQ(camera_position(Framing::Full, 6.5f), glm::vec3(1000.0f, 4.2932f, 76.1291f));
}

// A world holding the resources that preview() works with, plus a loader that counts its calls.
// The loader captures this, so a Scene has to stay where it was built and must not be copied or
// moved.
struct Scene {
  engine::World world;
  int loads = 0;
  // The scene keeps its own pointers to both clips, so that a test can tell by address which one
  // an animator is playing.
  std::shared_ptr<kovo_assets::clip::Clip> stand = std::make_shared<kovo_assets::clip::Clip>();
  std::shared_ptr<kovo_assets::clip::Clip> look = std::make_shared<kovo_assets::clip::Clip>();

  explicit Scene(std::size_t records) {
    world.insert_resource(engine::Assets<engine::Image>{});
    world.insert_resource(engine::Assets<engine::Mesh>{});
    world.insert_resource(engine::Assets<engine::StandardMaterial>{});
    world.insert_resource(engine::Assets<engine::SkinnedMeshInverseBindposes>{});
    // Only the opened image and the number of player records matter here; the other tables stay
    // empty.
    setup::Disc disc{kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}};
    disc.players.resize(records);
    world.insert_resource(std::move(disc));
    setup::GameClips clips;
    // The clips have no content. Their names are what mark them as the standing clip and the look
    // clip.
    stand->name = std::string(kStandClip);
    look->name = std::string(kLookClip);
    clips.clips.insert(stand);
    clips.clips.insert(look);
    world.insert_resource(std::move(clips));
    world.insert_resource(menu::Menus{});
    world.insert_resource(Editing{});
    world.insert_resource(Preview{});
    // This stands in for loading a figure from the disc. One empty model is enough to give the
    // preview something to spawn, and the counter shows how often a rebuild was asked for.
    world.insert_resource(PreviewLoader{[this](kovo_assets::iso::Iso&, const kovo_render::player::Choice&) {
      ++loads;
      kovo_render::player::PlayerAssets a;
      a.models.emplace_back();
      return kovo_assets::Result<kovo_render::player::PlayerAssets>(std::move(a));
    }});
  }

  // The flush applies spawns and removals that are still queued. Without it the counts taken
  // afterwards could describe the state before the run.
  void run() {
    preview(world);
    world.flush();
  }
  // Counts everything tagged as belonging to the preview, so the camera and the image node are
  // included and not just the model.
  std::size_t parts() {
    std::size_t n = 0;
    engine::Query<engine::Entity, engine::With<PreviewPart>>(world).each([&](engine::Entity) { ++n; });
    return n;
  }
  // Gives the zero vector when there is no preview camera, which matches none of the expected
  // positions, so a missing camera fails the comparison.
  glm::vec3 camera() {
    glm::vec3 at{0.0f};
    engine::Query<const engine::Transform&, engine::With<PreviewCamera>>(world).each(
        [&](const engine::Transform& t) { at = t.translation; });
    return at;
  }
  // The pointers are borrowed. They stay valid because the scene holds both clips for as long as
  // it lives.
  std::vector<const kovo_assets::clip::Clip*> playing() {
    std::vector<const kovo_assets::clip::Clip*> out;
    engine::Query<const kovo_render::animation::Animator&, engine::With<PreviewPart>>(world).each(
        [&](const kovo_render::animation::Animator& a) { out.push_back(a.clip.get()); });
    return out;
  }
};

// Slot 2 corresponds to record 236, so the size of the player table decides whether a figure can
// be dressed. The layups are filled in so that a test can change them without touching his looks.
CreatedBaller baller() {
  CreatedBaller b;
  b.slot = 2;
  b.layups = {0, 1};
  return b;
}

TEST(BallerPreview, RebuildsOnlyWhenTheLooksChange) {
  Scene scene(240);
  scene.world.resource<menu::Menus>().stack = stack_of({Page::baller_wizard(2, 0)});
  // A wizard page is open but no baller is being edited, so nothing may be loaded or spawned.
  scene.run();
  EXPECT_EQ(scene.loads, 0);
  EXPECT_EQ(scene.parts(), 0u);

  scene.world.resource<Editing>().baller = baller();
  scene.run();
  EXPECT_EQ(scene.loads, 1);
  // This refers to the resource inside the world, so the checks on the target after later runs
  // read its current state and not a snapshot.
  const Preview& p = scene.world.resource<Preview>();
  EXPECT_TRUE(p.spawned);
  ASSERT_TRUE(p.target);
  const auto* target = scene.world.resource<engine::Assets<engine::Image>>().get(*p.target);
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->is_render_target);
  EXPECT_EQ(target->width, kPreviewWidth);
  EXPECT_EQ(target->height, kPreviewHeight);
  // The count is kept as a baseline: a later rebuild must end with the same number, which shows
  // that the old parts were removed.
  const std::size_t parts = scene.parts();
  EXPECT_GE(parts, 3u);  // the model, the camera, the image node
  EXPECT_EQ(scene.camera(), glm::vec3(1000.0f, 4.2932f, 76.1291f));
  // The camera draws the preview's layer only, and so does every part of the model.
  engine::Query<const engine::RenderLayers&, engine::With<PreviewPart>>(scene.world)
      .each([](const engine::RenderLayers& l) { EXPECT_EQ(l, engine::RenderLayers::layer(kPreviewLayer)); });

  // Moves do not change his looks.
  scene.world.resource<Editing>().baller->layups = {7};
  scene.run();
  EXPECT_EQ(scene.loads, 1);
  EXPECT_EQ(scene.parts(), parts);

  // Face step: the close-up and the look clip, with no new model.
  scene.world.resource<menu::Menus>().stack = stack_of({Page::baller_wizard(2, 1)});
  EXPECT_EQ(scene.playing(), (std::vector<const kovo_assets::clip::Clip*>{scene.stand.get()}));
  // Until this run the animator still has the standing clip, as the check just before shows:
  // changing the page has no effect by itself. The run then switches the clip and camera on the
  // existing model, so the load count stays at 1.
  scene.run();
  EXPECT_EQ(scene.loads, 1);
  EXPECT_EQ(scene.playing(), (std::vector<const kovo_assets::clip::Clip*>{scene.look.get()}));
  // Only the distance is compared, because in the head framing y depends on the height given to
  // camera_position().
  EXPECT_EQ(scene.camera().z, 26.7402f);

  // A new look rebuilds, keeping the target; closing the edit removes everything.
  const auto first_target = p.target->id();
  // The look is part of what decides a rebuild, unlike the layups changed earlier. The render
  // target's id must survive, so that whatever shows the image keeps a valid handle.
  scene.world.resource<Editing>().baller->look = 4;
  scene.run();
  EXPECT_EQ(scene.loads, 2);
  EXPECT_EQ(scene.parts(), parts);
  EXPECT_EQ(p.target->id(), first_target);
  // An empty edit is the signal to tear the preview down, and the spawned flag has to go back with
  // it.
  scene.world.resource<Editing>().baller.reset();
  scene.run();
  EXPECT_EQ(scene.parts(), 0u);
  EXPECT_FALSE(scene.world.resource<Preview>().spawned);
}

TEST(BallerPreview, ATableOf234RecordsShowsNothing) {
  // The table ends at record 233, so neither record 236 for slot 2 nor the fallback 234 exists.
  // One record more, as in the second scene, makes the fallback available.
  Scene scene(234);
  scene.world.resource<Editing>().baller = baller();
  scene.run();
  EXPECT_EQ(scene.loads, 0);
  EXPECT_EQ(scene.parts(), 0u);
  // Without record 236 but with 234, record 234 is dressed.
  Scene short_table(235);
  short_table.world.resource<Editing>().baller = baller();
  short_table.run();
  EXPECT_EQ(short_table.loads, 1);
}

// A white square around the hips (model space y 3 to 5), bound to the root bone of the standard
// skeleton; listed so that it faces the camera once the model is turned half a turn.
kovo_render::player::PlayerAssets square_figure() {
  kovo_render::player::PlayerAssets a;
  a.name = "square";
  a.skeleton = kovo_render_test::standard_skeleton();
  kovo_assets::qwml::Mesh m;
  m.positions = {{1, 3, 0}, {-1, 3, 0}, {-1, 5, 0}, {1, 5, 0}};
  m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m.colours.assign(4, {0x80, 0x80, 0x80, 0x80});
  // Each of the two triangles is listed in both windings, so the square is drawn from the front
  // and from behind even when back faces are culled.
  m.indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
  m.joints.assign(4, {0, 0, 0, 0});
  // All the weight is on the first joint, so the square follows the root bone alone and the other
  // three joint entries have no effect.
  m.weights.assign(4, {1, 0, 0, 0});
  // The name has to match the key in the texture map below, since that is the link between mesh
  // and texture.
  m.texture = "skin";
  kovo_assets::qwml::Model model;
  model.name = "body";
  model.meshes = {m};
  a.models = {model};
  kovo_assets::ssh::Texture skin;
  skin.name = "skin";
  skin.width = 2;
  skin.height = 2;
  // Four opaque white texels, one per pixel of the 2 by 2 texture, so the texture adds no tint of
  // its own.
  for (int i = 0; i < 4; ++i) skin.rgba.insert(skin.rgba.end(), {255, 255, 255, 255});
  a.textures = {{"skin", skin}};
  return a;
}

TEST(BallerPreviewPixels, TheImageShowsTheModelOnATransparentBackground) {
  engine::App app;
  engine_sdl_test::add_devices(app, 640, 480);
  // The window is cleared to pure red, which has no green or blue. Any green or blue in the
  // picture must therefore come from the model.
  app.insert_resource(engine::ClearColor{engine::Color::srgb(1.0f, 0.0f, 0.0f)});
  app.insert_resource(engine::AmbientLight{engine::Color::white(), 400.0f});
  engine::World& world = app.world();
  setup::Disc disc{kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}};
  disc.players.resize(240);
  world.insert_resource(std::move(disc));
  setup::GameClips clips;
  // Both names are registered, so the preview finds its clip whichever framing it picks.
  for (const std::string_view name : {kStandClip, kLookClip}) {
    auto clip = std::make_shared<kovo_assets::clip::Clip>();
    clip->name = std::string(name);
    clips.clips.insert(std::move(clip));
  }
  world.insert_resource(std::move(clips));
  world.insert_resource(menu::Menus{});
  Editing editing;
  editing.baller = baller();
  world.insert_resource(std::move(editing));
  world.insert_resource(Preview{});
  world.insert_resource(PreviewLoader{[](kovo_assets::iso::Iso&, const kovo_render::player::Choice&) {
    return kovo_assets::Result<kovo_render::player::PlayerAssets>(square_figure());
  }});
  app.add_systems(engine::Update, preview);
  // The first update lets the preview build its parts before a screenshot is asked for.
  app.update();
  auto picture = std::make_shared<engine::Image>();
  // The picture arrives through a callback during a later update, which is why two more follow.
  // The shared pointer gives the callback and the test the same image to fill and read.
  world.spawn(engine::Screenshot::primary_window().then(
      [picture](engine::World&, const engine::Image& s) { *picture = s; }));
  app.update();
  app.update();
  ASSERT_TRUE(picture->valid());
  ASSERT_EQ(picture->width, 640u);
  // The node covers (66, 134)-(265, 406); inside its corner the window's red shows through.
  const std::uint8_t* corner = picture->pixel(70, 138);
  EXPECT_EQ(corner[0], 255);
  EXPECT_EQ(corner[1], 0);
  EXPECT_EQ(corner[2], 0);
  // The square lies at the middle of the picture, lit and opaque.
  const std::uint8_t* model = picture->pixel(165, 270);
  // Green and blue are tested, since the red background would satisfy a test on red by itself. The
  // limit is a loose one because the brightness depends on lighting.
  EXPECT_GT(model[1], 60);
  EXPECT_GT(model[2], 60);
  // Outside the node the window is red too, and no model is drawn there.
  const std::uint8_t* outside = picture->pixel(400, 270);
  EXPECT_EQ(outside[1], 0);
}

}  // namespace
}  // namespace baller_preview_test
}  // namespace kovo_game::ballers

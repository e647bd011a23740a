/*
 * Runs the drawing of the post-match boards in three stages and checks what each leaves behind.
 * First the list of pieces for one frame is computed from a PostGame and compared directly. Then a
 * small system hands piece lists of chosen lengths to the node code, and the UI nodes in the world
 * are counted after an update. Last, the star player's scene is driven by changing
 * PostGame::current and updating the app. In the app tests a resource has to be set before
 * app.update(), because the systems read it during that update.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/draw/ui.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/match/boards/draw.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/tests/look_support.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_render/figures/animation.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace boards_draw_test {
namespace {

using namespace kovo_game::boards;
using kovo_game::Screen;
using kovo_game::look::Piece;

// --- The frame's pieces ---

class BoardFrame : public testing::Test, protected kovo_game_test::InMatchDrawing {
 protected:
  void SetUp() override {
    look.fonts.assign(3, kovo_game_test::eight_wide_font());
    gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    // Twelve lines, so that index 11, the one holding the end menu's title, exists.
    std::vector<std::string> common(12, "");
    common[11] = "WHAT NEXT";
    gm.texts["common_gm.txt"] = common;
  }
  // Passes the fixture's own labels, images and state, so label pictures made by one call can be
  // looked up afterwards and state carries over to the next call.
  std::vector<Piece> frame(const PostGame& post) {
    return frame_pieces(post, &look, &gm, labels, images, Match{}, state);
  }
  // Whether one of the pieces shows the label of `text`.
  bool shows(const std::vector<Piece>& pieces, const std::string& text) const {
    // A piece carries a picture but no text, so the text is found backwards: a cached label with
    // this text must have the same picture as one of the pieces.
    for (const Piece& p : pieces)
      for (const auto& [key, drawn] : labels.cache)
        if (key.text == text && drawn.image == p.image) return true;
    return false;
  }
  // Shared by the frame() calls of one test, which is why three menu frames add up to a count of
  // 3.
  DrawState state;
};

// The veil has to come first, since later pieces are drawn over it. It is the one-pixel white
// picture stretched over 640 x 480 and tinted translucent black.
TEST_F(BoardFrame, ABoardLiesOverTheVeil) {
  PostGame post;
  post.boards = {board::Teams{}};
  const auto pieces = frame(post);
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces[0].rect, (kovo_game::look::Rect{0, 0, 640, 480}));
  EXPECT_EQ(pieces[0].image, gm.white);
  EXPECT_EQ(pieces[0].tint, engine::Color::srgba(0, 0, 0, 0.8860791f));
}

TEST_F(BoardFrame, NothingWithoutTheLookTheGameDataOrBoards) {
  PostGame post;
  post.menu = {"CONTINUE"};
  EXPECT_TRUE(frame(post).empty());  // no boards: not even the menu
  post.boards = {board::Teams{}, board::Teams{}, board::Teams{}};
  EXPECT_TRUE(frame_pieces(post, nullptr, &gm, labels, images, Match{}, state).empty());
  EXPECT_TRUE(frame_pieces(post, &look, nullptr, labels, images, Match{}, state).empty());
  // Past the last board with no menu rows: the veil goes and nothing is drawn.
  post.current = 3;
  // Three boards have the indices 0 to 2, so current = 3 is the end menu's place; with its rows
  // cleared as well, the list is empty.
  post.menu.clear();
  EXPECT_TRUE(frame(post).empty());
}

TEST_F(BoardFrame, TheEndMenusTitle) {
  struct Case {
    std::vector<std::string> rows;
    bool waiting;
    std::optional<std::string> title;
  };
  // Four rows give the title from the game's texts, a lone CONTINUE gives none, and waiting
  // replaces the title even though two rows are listed.
  const std::vector<Case> cases{
      {{"REMATCH", "QUIT TO CHOOSE TEAM", "QUIT TO MAIN MENU", "QUIT TO REWARDS"}, false, "WHAT NEXT"},
      {{"CONTINUE"}, false, std::nullopt},
      {{"CONTINUE", "REMATCH"}, true, std::string(kWaitingTitle)},
  };
  for (const Case& c : cases) {
    PostGame post;
    post.boards = {board::Teams{}};
    // One board, so index 1 is already past the last board and the menu is drawn instead.
    post.current = 1;
    post.menu = c.rows;
    post.waiting = c.waiting;
    const auto pieces = frame(post);
    EXPECT_TRUE(shows(pieces, c.rows.back())) << c.rows.size();
    EXPECT_EQ(shows(pieces, "WHAT NEXT"), c.title == "WHAT NEXT") << c.rows.size();
    if (c.title) {
      EXPECT_TRUE(shows(pieces, *c.title)) << c.rows.size();
    }
    EXPECT_NE(pieces.front().tint, engine::Color::srgba(0, 0, 0, kVeil));  // the menu has no veil
  }
  EXPECT_EQ(state.frames, 3u);  // one a menu frame
}

// --- The nodes ---

struct Wanted {
  // How many pieces show_wanted hands over in the next update.
  std::size_t pieces = 0;
};

// Calls show in each update, also with an empty list, so that nodes left from a longer list get
// hidden.
void show_wanted(engine::Commands commands, engine::Res<Wanted> wanted,
                 engine::Res<kovo_game_test::InMatchDrawing> d, BoardNodes nodes) {
  std::vector<Piece> pieces(wanted->pieces);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    pieces[i].rect = {static_cast<float>(i), 0, 64, 48};
    pieces[i].image = d->gm.white;
  }
  show(commands, nodes, pieces);
}

class BoardNodesApp : public testing::Test {
 protected:
  // The drawing data is moved into a resource because show_wanted reads the white picture's handle
  // from it.
  void SetUp() override {
    kovo_game_test::core_app(app, 1.0 / 60);
    app.init_state(Screen::Playing);
    kovo_game_test::InMatchDrawing d;
    d.gm.white = d.images.add(engine::Image::filled(1, 1, 255, 255, 255));
    app.insert_resource(std::move(d));
    app.insert_resource(Wanted{});
    app.add_systems(engine::Update, engine::system(show_wanted));
  }
  // Slot -> (shown, stacking), in slot order.
  std::map<std::uint32_t, std::pair<bool, std::int32_t>> nodes(std::size_t pieces) {
    // Set before the update, so the system already sees the new count when it runs.
    app.world().resource<Wanted>().pieces = pieces;
    app.update();
    std::map<std::uint32_t, std::pair<bool, std::int32_t>> out;
    engine::Query<const BoardSlot&, const engine::Visibility&, const engine::GlobalZIndex&>(app.world())
        .each([&](const BoardSlot& s, const engine::Visibility& v, const engine::GlobalZIndex& z) {
          // The map would silently overwrite a repeated slot, so a second node with the same index
          // is reported here.
          EXPECT_EQ(out.count(s.index), 0u) << "slot " << s.index << " twice";
          out[s.index] = {v != engine::Visibility::Hidden, z.value};
        });
    return out;
  }
  engine::App app;
};

TEST_F(BoardNodesApp, NodesAreKeptHiddenAndReused) {
  auto n = nodes(20);
  ASSERT_EQ(n.size(), 20u);
  // Slot 0 stacks at 200 and slot i from 1 on at 201 + i, so slot 19 is at 220. The skipped 201
  // leaves a level between the veil and the texts.
  EXPECT_EQ(n[0], std::make_pair(true, 200));  // the veil's slot under the star
  EXPECT_EQ(n[1], std::make_pair(true, 202));  // the texts over it
  EXPECT_EQ(n[19], std::make_pair(true, 220));
  // A shorter list despawns nothing: slots 12 to 19 stay in the world but hidden. The longer list
  // after it shows all 20 again and adds five.
  n = nodes(12);
  ASSERT_EQ(n.size(), 20u);
  for (std::uint32_t i = 0; i < 20; ++i) EXPECT_EQ(n[i].first, i < 12) << i;
  n = nodes(25);
  ASSERT_EQ(n.size(), 25u);
  for (std::uint32_t i = 0; i < 25; ++i) EXPECT_TRUE(n[i].first) << i;
  // Leaving the match removes them.
  app.world().resource<engine::NextState<Screen>>().set(Screen::Menu);
  // This call runs the update that follows the state change; asking for zero pieces keeps show
  // from adding nodes again.
  EXPECT_TRUE(nodes(0).empty());
}

// --- The star player ---

TEST(StarSlot, ThePlayerBoardsPlayerOrSlotZero) {
  kovo_game::setup::MatchSetup setup;
  // Slots count through the first side and then the second, three players each: id 14 is the
  // second player of the second side, so 3 + 1 = 4.
  setup.players = {{{10, 11, 12}, {13, 14, 15}}};
  PostGame post;
  post.boards = {board::Teams{}, board::Player{14}, board::Player{99}, board::Player{}};
  // Board 0 has no star, 14 is slot 4, the unknown 99 and a default Player fall back to slot 0,
  // and index 4 is past the last board.
  const std::vector<std::optional<std::size_t>> want{std::nullopt, 4, 0, 0, std::nullopt};
  for (std::size_t current = 0; current < want.size(); ++current) {
    post.current = current;
    EXPECT_EQ(star_slot(post, setup), want[current]) << current;
  }
}

// For a height of 10 the eye is at y 10.5 and z 44 and looks at y 9.8 and z 0, so the view drops
// 0.7 over a distance of 44.
TEST(StarCamera, StandsBeforeTheFigureLookingAtItsHips) {
  const engine::Transform at = star_camera(10.0f);
  EXPECT_FLOAT_EQ(at.translation.x, 3000.0f);
  EXPECT_FLOAT_EQ(at.translation.y, 10.5f);
  EXPECT_FLOAT_EQ(at.translation.z, 44.0f);
  // A camera looks along its local -Z, so turning that axis by the rotation gives the view
  // direction.
  const glm::vec3 forward = at.rotation * glm::vec3(0, 0, -1);
  const glm::vec3 want = glm::normalize(glm::vec3(3000.0f, 9.8f, 0.0f) - at.translation);
  EXPECT_NEAR(glm::distance(forward, want), 0.0f, 1e-5f);
  // The direction alone would also accept a camera rolled about its view axis; the up vector rules
  // that out.
  const glm::vec3 up = at.rotation * glm::vec3(0, 1, 0);
  EXPECT_GT(up.y, 0.99f);
  // Without a height it looks along -Z.
  const engine::Transform flat = star_camera(0.0f);
  EXPECT_EQ(flat.translation, glm::vec3(3000.0f, 0.0f, 0.0f));
  EXPECT_NEAR(glm::distance(flat.rotation * glm::vec3(0, 0, -1), glm::vec3(0, 0, -1)), 0.0f, 1e-6f);
}

class StarApp : public testing::Test {
 protected:
  void SetUp() override {
    kovo_game_test::core_app(app, 1.0 / 60);
    app.init_state(Screen::Playing);
    app.insert_resource(engine::Assets<engine::Image>{});
    app.insert_resource(engine::Assets<engine::Mesh>{});
    app.insert_resource(engine::Assets<engine::StandardMaterial>{});
    app.insert_resource(engine::Assets<engine::SkinnedMeshInverseBindposes>{});
    kovo_game::setup::MatchSetup setup;
    setup.players = {{{10, 11, 12}, {13, 14, 15}}};
    app.insert_resource(setup);
    kovo_game::setup::Scene scene;
    kovo_render::player::PlayerAssets figure;
    figure.models.resize(1);
    // The lowest y is -10, which gives the height of 10 behind the camera's y of 10.5 checked in
    // on().
    figure.models[0].bbox = std::array<float, 6>{-1, -10, -1, 1, 8, 1};  // hips 10 up
    for (int i = 0; i < 6; ++i) {
      // Each figure is named after its slot, so the name of the spawned model tells which slot was
      // chosen.
      figure.name = "P" + std::to_string(i);
      scene.players.push_back(figure);
    }
    app.insert_resource(std::move(scene));
    kovo_game::setup::GameClips clips;
    auto stand = std::make_shared<kovo_assets::clip::Clip>();
    // The clip needs this name to be found; its rotations have four frames.
    stand->name = std::string(kStarClip);
    stand->rotations.frames.resize(4);
    clips.clips.insert(stand);
    app.insert_resource(std::move(clips));
    PostGame post;
    post.boards = {board::Teams{}, board::Player{14}, board::Player{99}, board::Lines{}};
    app.insert_resource(post);
    app.add_systems(engine::Update, engine::system(star));
  }
  struct Seen {
    std::vector<std::string> models;  // by name, with their clip
    std::size_t cameras = 0;
    std::size_t nodes = 0;
    std::size_t parts = 0;
  };
  // Selects a board, runs one update and sorts the StarPart entities by the component they carry:
  // an animator for the figure, a camera, or an image node.
  Seen on(std::uint64_t current) {
    app.world().resource<PostGame>().current = current;
    app.update();
    Seen s;
    auto& world = app.world();
    engine::Query<engine::Entity, engine::With<StarPart>>(world).each([&](engine::Entity e) {
      ++s.parts;
      if (const auto* animator = world.get<kovo_render::animation::Animator>(e)) {
        s.models.push_back(world.get<engine::Name>(e)->name + " " + animator->clip->name);
        const auto* t = world.get<engine::Transform>(e);
        EXPECT_EQ(t->translation, glm::vec3(3000, 0, 0));
        // A turn by a about Y has y = sin(a/2) and w = cos(a/2); these values belong to a = pi -
        // 0.3, about 163 degrees.
        EXPECT_FLOAT_EQ(t->rotation.y, 0.9887711f);
        EXPECT_FLOAT_EQ(t->rotation.w, 0.1494381f);
      }
      if (const auto* camera = world.get<engine::Camera>(e)) {
        ++s.cameras;
        EXPECT_EQ(camera->order, -1);
        EXPECT_EQ(camera->clear.kind, engine::ClearConfig::Kind::Custom);
        EXPECT_EQ(camera->clear.color, engine::Color::none());
        EXPECT_FALSE(camera->target.is_window());
        const engine::Image* picture =
            world.resource<engine::Assets<engine::Image>>().get(camera->target.target);
        // Leaves only this lambda when it fails, not the test, and keeps the null picture from
        // being read below.
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->is_render_target);
        // 352 x 664 is twice 176 x 332, the differences 254 - 78 and 424 - 92 of the node's frame.
        EXPECT_EQ(picture->width, 352u);
        EXPECT_EQ(picture->height, 664u);
        EXPECT_FLOAT_EQ(world.get<engine::Transform>(e)->translation.y, 10.5f);
      }
      if (world.get<engine::ImageNode>(e) != nullptr) {
        ++s.nodes;
        EXPECT_EQ(world.get<engine::GlobalZIndex>(e)->value, kStarStack);
        const engine::Node& node = *world.get<engine::Node>(e);
        const engine::Node want = engine::Node::frame(78, 92, 254, 424);
        EXPECT_TRUE(node.left == want.left && node.top == want.top && node.width == want.width &&
                    node.height == want.height);
      }
    });
    return s;
  }
  engine::App app;
};

TEST_F(StarApp, OneSceneWhileAPlayerBoardShows) {
  EXPECT_EQ(on(0).parts, 0u);
  Seen player = on(1);
  EXPECT_EQ(player.models, (std::vector<std::string>{"P4 createplayer_stand"}));
  EXPECT_EQ(player.cameras, 1u);
  EXPECT_EQ(player.nodes, 1u);
  const std::size_t parts = player.parts;
  EXPECT_EQ(on(1).parts, parts);  // built once, not every frame
  EXPECT_EQ(on(2).models, (std::vector<std::string>{"P0 createplayer_stand"}));  // an unknown id: slot 0
  EXPECT_EQ(on(3).parts, 0u);
  EXPECT_EQ(on(4).parts, 0u);  // the end menu
  // Builds the scene again, so that leaving the match has something to remove.
  on(1);
  app.world().resource<engine::NextState<Screen>>().set(Screen::Menu);
  app.update();
  using Parts = engine::Query<engine::Entity, engine::With<StarPart>>;
  EXPECT_EQ(Parts(app.world()).count(), 0u);
}

TEST_F(StarApp, NoSceneForASlotPastTheFiguresButTheOldOneGoes) {
  app.world().resource<kovo_game::setup::Scene>().players.resize(2);
  // Slot 0 is built first, so the next step has to remove an existing scene and not merely build
  // none.
  EXPECT_EQ(on(2).models, (std::vector<std::string>{"P0 createplayer_stand"}));
  EXPECT_EQ(on(1).parts, 0u);  // slot 4: past the two figures
  // Board 2 showed slot 0 a moment ago; without the Scene resource the same board gives no parts,
  // and the system still runs.
  app.world().remove_resource<kovo_game::setup::Scene>();
  EXPECT_EQ(on(2).parts, 0u);
}

}  // namespace
}  // namespace boards_draw_test

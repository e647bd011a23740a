/*
 * Checks the view's small pure functions by tables of cases, and its ring, badge and hand syncs on
 * a hand-built world with no app or renderer. The ring and badge tests share People, which sets up
 * the simulation, the seats, a camera and the badges; a test then changes that world, calls
 * sync_indicator itself and reads back visibility and position. No schedule runs between those
 * calls, so one world can be taken through several stages.
 */
#include <cmath>
#include <limits>
#include <string>

#include "engine/ecs/state.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/view/indicators.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_render/court/court.hpp"
#include "kovo_render/figures/player.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "support.hpp"

namespace view_indicators_test {
namespace {

using namespace kovo_game::view;

// --- The text gauge ------------------------------------------------------------------------------
TEST(ViewBar, FillsByTheNearestWholeShareOfTheWidth) {
  struct Case {
    float fill;
    std::size_t width;
    std::string text;
  };
  // The share is clamped to 0..1 before it is counted in cells: 0.5 of 12 gives 6, 1.5 fills all
  // 4, and not-a-number counts as empty.
  const Case cases[] = {
      {0.5f, 12, "[######------]"},
      {1.5f, 4, "[####]"},
      {-1.0f, 3, "[---]"},
      {std::numeric_limits<float>::quiet_NaN(), 5, "[-----]"},
      {0.25f, 2, "[#-]"},  // 0.5 rounds away from zero
      {0.2f, 2, "[--]"},   // 0.4 rounds down
      {1.0f, 0, "[]"},
      {std::numeric_limits<float>::infinity(), 3, "[###]"},
  };
  for (const Case& c : cases) EXPECT_EQ(bar(c.fill, c.width), c.text) << c.fill << " " << c.width;
}

// --- Scenery sides -------------------------------------------------------------------------------
TEST(ViewScenery, NamesCarryEveryTagTheyHoldAnywhere) {
  // Each tag has its own bit, 1 for clef and 8 for cbot, so a name with both gives 1 + 8 = 9.
  EXPECT_EQ(scenery_mask("aclefb"), 1u);
  EXPECT_EQ(scenery_mask("xcbot"), 8u);
  EXPECT_EQ(scenery_mask("seatscbotrow"), 8u);
  EXPECT_EQ(scenery_mask("clefcbot"), 9u);
  EXPECT_EQ(scenery_mask("critctop"), 6u);
  EXPECT_EQ(scenery_mask("floor"), 0u);
  EXPECT_EQ(scenery_mask("CLEF"), 0u);  // the tags are lower case
}

// Sides use the same bits as scenery_mask. Far enough out, x sets 1 or 2 and z sets 4 or 8; a
// camera at exactly 44.1 and 27.825 still hides nothing. The toss adds 8 whatever the position, so
// z 30 gives 4 + 8 = 12, and staged gives 0 even for a camera far out.
TEST(ViewScenery, TheCameraHidesTheSideItStandsOn) {
  struct Case {
    float x, z;
    bool toss, staged;
    std::uint32_t sides;
  };
  const Case cases[] = {
      {50, 0, false, false, 1},  {-50, 0, false, false, 2},   {0, 30, false, false, 4},
      {0, -30, false, false, 8}, {0, 0, false, false, 0},     {44.1f, 27.825f, false, false, 0},
      {50, 30, false, false, 5}, {0, 0, true, false, 8},      {0, 30, true, false, 12},
      {0, -30, true, false, 8},  {-50, -30, true, false, 10}, {50, 30, false, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hidden_sides(c.x, c.z, c.toss, c.staged), c.sides) << c.x << " " << c.z << " " << c.toss;
  }
  // A name with two tags goes when either side is hidden.
  EXPECT_NE(hidden_sides(50, 0, false, false) & scenery_mask("clefcbot"), 0u);
  EXPECT_NE(hidden_sides(0, -30, false, false) & scenery_mask("clefcbot"), 0u);
  // This corner gives 2 + 4 = 6, which shares no bit with the name's 9.
  EXPECT_EQ(hidden_sides(-50, 30, false, false) & scenery_mask("clefcbot"), 0u);
}

TEST(ViewScenery, TheNearSideStartsHidden) {
  engine::World w;
  // The groups are spawned without a Visibility, so finding one afterwards shows that
  // hide_near_side inserted it.
  const engine::Entity near = w.spawn(kovo_render::court::DrawGroup{"standscbot"});
  const engine::Entity far = w.spawn(kovo_render::court::DrawGroup{"standsctop"});
  const engine::Entity inside = w.spawn(kovo_render::court::DrawGroup{"cbotstands"});
  hide_near_side(w);
  ASSERT_NE(w.get<engine::Visibility>(near), nullptr);
  EXPECT_EQ(*w.get<engine::Visibility>(near), engine::Visibility::Hidden);
  EXPECT_EQ(w.get<engine::Visibility>(far), nullptr);
  EXPECT_EQ(w.get<engine::Visibility>(inside), nullptr);  // only a name ending with the tag
}

// --- Badge margin --------------------------------------------------------------------------------
TEST(ViewBadges, TheWidePictureMovesBadgesByItsSideBar) {
  EXPECT_EQ(badge_margin(2560, 1080, 1.0f, true), 320.0f);  // 16 x 1080 / 9 = 1920
  EXPECT_EQ(badge_margin(2560, 1080, 2.0f, true), 160.0f);
  EXPECT_EQ(badge_margin(1920, 1080, 1.0f, true), 0.0f);  // not wider than twice the height
  EXPECT_EQ(badge_margin(2560, 1080, 1.0f, false), 0.0f);
  // One pixel over twice the height, 2 x 1080 = 2160, is enough to turn the margin on; the odd 241
  // loses its half.
  EXPECT_EQ(badge_margin(2161, 1080, 1.0f, true), 120.0f);  // (2161 - 1920) / 2 in whole pixels
  kovo_game::options::Options o;
  EXPECT_FALSE(wide_picture(&o, nullptr));
  o.bytes[kovo_game::options::byte::WIDESCREEN] = 1;
  EXPECT_TRUE(wide_picture(&o, nullptr));
  // An override that is present wins over the options, here switching off what the byte switched
  // on.
  const kovo_game::options::PictureOverride flat{0};
  EXPECT_FALSE(wide_picture(&o, &flat));
  EXPECT_FALSE(wide_picture(nullptr, nullptr));
}

// --- Rings and badges ----------------------------------------------------------------------------
struct People {
  engine::World w;
  // Kept beside the world, because the rings hold only handles and a test looks the materials up
  // here.
  engine::Assets<engine::Mesh> meshes;
  engine::Assets<engine::StandardMaterial> materials;
  engine::Entity camera;
  std::vector<engine::Entity> badges;

  // Entry n becomes person n's seat, and a number past the six players is allowed on purpose. The
  // seats, rings, window, camera and badges are all in place when the constructor ends.
  explicit People(std::vector<std::size_t> players) {
    w.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
    kovo_game::controls::Control control;
    for (std::size_t n = 0; n < players.size(); ++n) {
      kovo_game::controls::Seat s;
      s.person = n;
      s.player = players[n];
      // Three players to a side: 2 / 3 = 0 and 4 / 3 = 1.
      s.side = players[n] / 3;
      control.seats.push_back(s);
    }
    w.insert_resource(std::move(control));
    engine::Commands commands(w);
    spawn_indicator(commands, meshes, materials);
    w.flush();
    w.spawn(engine::Window{}, engine::PrimaryWindow{});
    engine::Camera cam;
    // No camera system runs here, so the computed fields are written by hand; the projection's
    // aspect has to match this size.
    cam.computed.target_size = glm::uvec2(640, 480);
    cam.computed.clip_from_view = glm::perspective(0.8f, 640.0f / 480.0f, 0.1f, 1000.0f);
    engine::GlobalTransform at;
    // lookAt maps world to view, and the entity's transform must map view to world, hence the
    // inverse.
    at.matrix = glm::inverse(glm::lookAt(glm::vec3(0, 20, -60), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0)));
    camera = w.spawn(cam, at, SidelineCamera{});
    for (std::size_t k = 0; k < kPeople; ++k) {
      // Spawned as Inherited, so a badge found Hidden was hidden by the sync.
      badges.push_back(w.spawn(engine::Node{}, engine::Visibility::Inherited, Badge{k}));
    }
  }
  kovo_sim::World& world() { return w.resource<kovo_game::game::Sim>().world; }
  // Finds a ring by its person, since the fixture keeps no entity from spawn_indicator. With no
  // match the default entity comes back.
  engine::Entity ring(std::size_t k) {
    engine::Entity found;
    engine::Query<engine::Entity, const Indicator&>(w).each([&](engine::Entity e, const Indicator& i) {
      if (i.person == k) found = e;
    });
    return found;
  }
  engine::Visibility shown(engine::Entity e) { return *w.get<engine::Visibility>(e); }
};

TEST(ViewIndicators, SpawnsSixFlatUnlitRingsInThePeoplesColours) {
  People p({0});
  // Counted because a query with no match would run none of the checks inside.
  std::size_t n = 0;
  engine::Query<const Indicator&, const engine::Transform&,
                const engine::DrawMaterial<engine::StandardMaterial>&, const engine::Visibility&,
                const engine::DespawnOnExit<kovo_game::Screen>&>(p.w)
      .each([&](const Indicator& i, const engine::Transform& t,
                const engine::DrawMaterial<engine::StandardMaterial>& d, const engine::Visibility& v,
                const engine::DespawnOnExit<kovo_game::Screen>&) {
        ++n;
        const engine::StandardMaterial& m = *p.materials.get(d.material);
        EXPECT_TRUE(m.unlit);
        EXPECT_EQ(m.alpha_mode, engine::AlphaMode::Blend);
        EXPECT_EQ(m.cull_mode, engine::CullMode::Back);
        EXPECT_FALSE(m.double_sided);
        EXPECT_EQ(m.base_color, engine::LinearColor::from_srgb(kIndicatorColours[i.person][0],
                                                               kIndicatorColours[i.person][1],
                                                               kIndicatorColours[i.person][2], 0.85f));
        EXPECT_EQ(v, engine::Visibility::Hidden);
        EXPECT_EQ(t.translation, glm::vec3(0.0f));
        EXPECT_EQ(t.scale, glm::vec3(1.0f));
        // The ring's own plane turned to lie on the floor: its +z axis now points up.
        const glm::vec3 up = t.rotation * glm::vec3(0, 0, 1);
        EXPECT_NEAR(up.y, 1.0f, 1e-6f);
      });
  EXPECT_EQ(n, kPeople);
}

// A badge needs a second person: with a single seat all of them stay hidden, while the ring is
// shown.
TEST(ViewIndicators, OnePersonGetsHisRingAndNoBadge) {
  People p({2});
  sync_indicator(p.w);
  const auto& player = p.world().players[2];
  const engine::Entity r0 = p.ring(0);
  EXPECT_EQ(p.shown(r0), engine::Visibility::Visible);
  // The floor position goes to x and z, and y is a fixed 0.05 that lifts the ring off the floor.
  EXPECT_EQ(p.w.get<engine::Transform>(r0)->translation,
            glm::vec3(player.position[0], 0.05f, player.position[1]));
  for (std::size_t k = 1; k < kPeople; ++k) EXPECT_EQ(p.shown(p.ring(k)), engine::Visibility::Hidden) << k;
  for (engine::Entity b : p.badges) EXPECT_EQ(p.shown(b), engine::Visibility::Hidden);
}

// A seat naming a player past the world's list gets neither ring nor badge; the others keep theirs.
TEST(ViewIndicators, APersonOnAPlayerPastTheListGetsNoRingNorBadge) {
  // There are six players, so 9 names none of them, yet its seat still counts as a second person,
  // and that is why badge 0 shows.
  People p({1, 9});
  sync_indicator(p.w);
  EXPECT_EQ(p.shown(p.ring(0)), engine::Visibility::Visible);
  EXPECT_EQ(p.shown(p.badges[0]), engine::Visibility::Visible);
  EXPECT_EQ(p.shown(p.ring(1)), engine::Visibility::Hidden);
  EXPECT_EQ(p.shown(p.badges[1]), engine::Visibility::Hidden);
}

TEST(ViewIndicators, TwoPeopleGetBadgesStandingOnTheProjectedHeadPoint) {
  People p({1, 4});
  sync_indicator(p.w);
  const engine::Camera& cam = *p.w.get<engine::Camera>(p.camera);
  const engine::GlobalTransform& at = *p.w.get<engine::GlobalTransform>(p.camera);
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& player = p.world().players[k == 0 ? 1 : 4];
    // The badge hangs on a point 10.5 above the floor, and the expected place is worked out with
    // the same projection.
    const auto point = cam.world_to_viewport(at, glm::vec3(player.position[0], 10.5f, player.position[1]));
    ASSERT_TRUE(point);
    EXPECT_EQ(p.shown(p.badges[k]), engine::Visibility::Visible);
    const engine::Node& n = *p.w.get<engine::Node>(p.badges[k]);
    // The node's corner lies 12.5 left of the point and 26 above it; no options are in this world,
    // so no side bar margin is added.
    EXPECT_EQ(n.left, engine::Val::px(point->x - 12.5f));
    EXPECT_EQ(n.top, engine::Val::px(point->y - 26.0f));
  }
  for (std::size_t k = 2; k < kPeople; ++k) EXPECT_EQ(p.shown(p.badges[k]), engine::Visibility::Hidden);

  // A second sideline camera leaves the badges without a camera; the rings stay.
  engine::Camera other = *p.w.get<engine::Camera>(p.camera);
  p.w.spawn(other, engine::GlobalTransform{}, SidelineCamera{});
  sync_indicator(p.w);
  EXPECT_EQ(p.shown(p.badges[0]), engine::Visibility::Hidden);
  EXPECT_EQ(p.shown(p.ring(0)), engine::Visibility::Visible);
}

// One world goes through four stages, play, intro, play again and match over, with a sync after
// each change. The rings coming back in the third show that hiding is decided afresh by each sync.
TEST(ViewIndicators, RingsGoDuringTheIntroAndAfterTheMatch) {
  People p({0, 3});
  sync_indicator(p.w);
  EXPECT_EQ(p.shown(p.ring(0)), engine::Visibility::Visible);

  kovo_game::intro::MatchIntro intro;
  intro.current.emplace();
  p.w.insert_resource(intro);
  sync_indicator(p.w);
  EXPECT_EQ(p.shown(p.ring(0)), engine::Visibility::Hidden);
  EXPECT_EQ(p.shown(p.badges[0]), engine::Visibility::Hidden);
  p.w.resource<kovo_game::intro::MatchIntro>().current.reset();  // the intro is over
  sync_indicator(p.w);
  EXPECT_EQ(p.shown(p.ring(1)), engine::Visibility::Visible);

  p.world().restart = 2;  // match over
  sync_indicator(p.w);
  EXPECT_EQ(p.shown(p.ring(0)), engine::Visibility::Hidden);
  EXPECT_EQ(p.shown(p.ring(1)), engine::Visibility::Hidden);
  EXPECT_EQ(p.shown(p.badges[1]), engine::Visibility::Hidden);
}

// --- Hands ---------------------------------------------------------------------------------------
TEST(ViewHands, EveryFigureShowsTheWorldsTwoShapes) {
  engine::World w;
  w.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
  const auto [a, b] = w.resource<kovo_game::game::Sim>().world.hand_shapes(3);
  const engine::Entity figure = w.spawn(SimPlayer{3});
  const engine::Entity stray = w.spawn(SimPlayer{9});  // past the players: left alone
  std::vector<std::pair<engine::Entity, kovo_render::player::HandPose>> hands;
  // Both figures get all twelve poses as children, so under player 3 each pose not named by the
  // world has to be hidden.
  for (std::uint8_t s = 0; s < 12; ++s) {
    const auto pose = static_cast<kovo_render::player::HandPose>(s);
    const engine::Entity h = w.spawn(pose, engine::Visibility::Inherited);
    w.set_parent(h, figure);
    hands.emplace_back(h, pose);
    const engine::Entity other = w.spawn(pose, engine::Visibility::Inherited);
    w.set_parent(other, stray);
  }
  sync_hands(w);
  for (const auto& [h, pose] : hands) {
    const auto s = static_cast<std::uint8_t>(pose);
    // If both hands have the same shape, a single pose is shown.
    const bool shown = s == a || s == b;
    EXPECT_EQ(*w.get<engine::Visibility>(h),
              shown ? engine::Visibility::Inherited : engine::Visibility::Hidden)
        << int(s);
  }
  for (engine::Entity other : w.children(stray)) {
    EXPECT_EQ(*w.get<engine::Visibility>(other), engine::Visibility::Inherited);
  }
}

}  // namespace
}  // namespace view_indicators_test

// The match scene: the crowd's reactions to a tick's events and how loud they are, the hoops and
// nets following the rims, and what entering Playing spawns from a loaded match of the match
// disc (and removes again on leaving it).
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/log.hpp"
#include "engine/draw/transform.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/match_load.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/court/toss_referee.hpp"
#include "kovo_game/match/scene.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_matchdata/disc/disc.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_render/figures/shadow.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace match_scene_test {
namespace {

namespace game = kovo_game::game;
namespace setup = kovo_game::setup;
namespace event = kovo_sim::event;
using kovo_game::Screen;
using kovo_render::crowd::Reaction;
using kovo_sim::Event;
using kovo_sim::rules::kovo::Basket;

// ---- Intensity ----------------------------------------------------------------------------------

TEST(CrowdIntensity, GrowsWithTheLeadersScoreTowardsTheTarget) {
  // `goal` picks which score counts: 0 takes `points`, 1 takes `tricks`, and any other value
  // leaves the crowd at the base 0.5. The expected value is 0.5 plus half the leader's share of
  // the target, capped at 1.
  struct Case {
    const char* name;
    std::uint8_t goal;
    std::int32_t target;
    std::array<std::uint32_t, 2> points, tricks;
    float want;
  };
  // Worked through for 2-7 of 11: the larger score is 7, 7/11 is about 0.636, half of that is
  // 0.318, and the base brings it to about 0.818. At 25 of 21 the same sum would pass 1, so the
  // cap shows.
  for (const Case& c : std::vector<Case>{
           {"0-0 of 21", 0, 21, {0, 0}, {0, 0}, 0.5f},
           {"21 of 21", 0, 21, {21, 4}, {0, 0}, 1.0f},
           {"past the target", 0, 21, {3, 25}, {0, 0}, 1.0f},
           {"half way by the larger score", 0, 11, {2, 7}, {0, 0}, 7.0f / 11.0f * 0.5f + 0.5f},
           {"a target of 0 counts as 21", 0, 0, {0, 7}, {0, 0}, 7.0f / 21.0f * 0.5f + 0.5f},
           {"trick points in a score-target game", 1, 21, {20, 20}, {14, 3}, 14.0f / 21.0f * 0.5f + 0.5f},
           {"any other scoring kind", 2, 21, {20, 20}, {20, 20}, 0.5f},
       }) {
    // A fresh world for each case keeps one row's scores and rules from leaking into the next.
    auto world = kovo_game_test::six_player_world();
    world.rules.goal = c.goal;
    world.rules.target = c.target;
    // Both kinds of score are filled in so that reading the wrong one shows. In the trick-point
    // row the basket scores would give 20/21 * 0.5 + 0.5, about 0.976, where 14/21 gives about
    // 0.833.
    world.goal_scores = c.points;
    world.teams[0].trick_points = c.tricks[0];
    world.teams[1].trick_points = c.tricks[1];
    EXPECT_FLOAT_EQ(game::crowd_intensity(world), c.want) << c.name;
  }
}

// ---- Reactions ----------------------------------------------------------------------------------

TEST(CrowdReactions, EachEventAsksForItsCheers) {
  // One event with the number of reactions it must add. `toss` matters to the pass rows: the same
  // pass earns a cheer at state 2 and nothing at 0 or 1.
  struct Case {
    const char* name;
    Event event;
    std::uint16_t toss = 0;
    std::size_t count = 0;
    std::uint8_t kind = 1;  // 1 a cheer, 0 a quiet reaction
  };
  const event::Score brevanto{0, 1, 3, Basket::brevanto(2, true, true)};
  // Special-move baskets earn three cheers, dunks and alley-oops two, and other baskets one. The
  // plain and advanced variants sit side by side because the variant must not change the count.
  for (const Case& c : std::vector<Case>{
           {"a special-move basket", brevanto, 0, 3},
           {"a level-1 special move", event::Score{1, 4, 2, Basket::brevanto(1, false, false)}, 0, 3},
           {"a dunk", event::Score{0, 0, 2, Basket::dunk(false)}, 0, 2},
           {"an advanced dunk", event::Score{0, 0, 2, Basket::dunk(true)}, 0, 2},
           {"an alley-oop", event::Score{1, 3, 2, Basket::alley_oop(false)}, 0, 2},
           {"a jumper", event::Score{1, 3, 1, Basket::jumper(true)}, 0, 1},
           {"a lay-up", event::Score{1, 3, 1, Basket::layup()}, 0, 1},
           {"a block", event::Block{2, 4}, 0, 1},
           {"a rebound", event::Rebound{2}, 0, 1},
           {"a counter", event::Counter{2, 5}, 0, 1},
           {"a goaltend", event::Goaltend{2, 4}, 0, 1},
           {"the tip's pass", event::Pass{0, 1, {}}, 2, 1},
           {"a pass in play", event::Pass{0, 1, {}}, 0, 0},
           {"a pass while the toss counts down", event::Pass{0, 1, {}}, 1, 0},
           {"a steal from the holder", event::Steal{3, 0, false}, 0, 1},
           {"an intercepted pass", event::Steal{3, 0, true}, 0, 0},
           {"a trick", event::Trick{0, 1, 7, std::nullopt, 50}, 0, 1, 0},
           {"a trick that broke a defender", event::Trick{0, 1, 7, 4, 50}, 0, 1, 0},
           {"a shot", event::Shot{0, 1, 1}, 0, 0},
           {"a catch", event::Catch{1}, 0, 0},
       }) {
    auto world = kovo_game_test::six_player_world();
    world.toss.state = c.toss;
    std::vector<Reaction> out;
    const std::vector<Event> events{c.event};
    game::reactions(events, world, out);
    // Stops the whole test at the first wrong count. The loop below would pass on an empty list,
    // so the count has to hold before the contents mean anything.
    ASSERT_EQ(out.size(), c.count) << c.name;
    for (const Reaction& r : out) {
      EXPECT_EQ(r.kind, c.kind) << c.name;
      // Nobody has scored in this world, so each reaction carries the base intensity of 0.5,
      // whatever the event is.
      EXPECT_EQ(r.share, 0.5f) << c.name;
    }
  }
}

// The crowd-reaction system in a small app, with the tick's events and the world.
struct CrowdApp {
  engine::App app;
  CrowdApp(std::vector<Event> events, bool replaying) {
    auto world = kovo_game_test::six_player_world();
    // 21 points bring the intensity to its cap, so reactions added by the system carry a share of
    // 1.0 and stand apart from the one queued below at 0.6.
    world.goal_scores = {21, 0};
    app.insert_resource(game::Sim(std::move(world)));
    app.insert_resource(game::TickEvents{std::move(events), replaying});
    // One reaction is already waiting before the system runs. It shows whether the system appends,
    // replaces the queue or clears it.
    app.insert_resource(kovo_render::crowd::CrowdReactions{{Reaction{0.6f, 0}}});
    app.add_systems(engine::Update, game::crowd_reactions);
  }
  // Returns a reference into the app's own resource, so it reflects the latest update and must not
  // outlive this CrowdApp.
  const std::vector<Reaction>& queue() {
    return app.world().resource<kovo_render::crowd::CrowdReactions>().queue;
  }
};

TEST(CrowdReactions, TheSystemAppendsInEventOrderAtTheScoresIntensity) {
  // The trick should add one quiet reaction and the dunk two cheers, which makes four entries with
  // the one already queued. The trick comes first so that a swapped order would show in the kinds.
  CrowdApp a({event::Trick{0, 1, 7, std::nullopt, 50}, event::Score{0, 0, 2, Basket::dunk(false)}}, false);
  a.app.update();
  // The reaction queued before stays first: the list is only appended to.
  EXPECT_EQ(a.queue(), (std::vector<Reaction>{{0.6f, 0}, {1.0f, 0}, {1.0f, 1}, {1.0f, 1}}));
}

TEST(CrowdReactions, AReplayingTickOrATickWithoutEventsAddsNothing) {
  // Outside a replay these two events would add three cheers, two for the dunk and one for the
  // block. The replaying flag alone has to hold them back.
  CrowdApp replay({event::Score{0, 0, 2, Basket::dunk(false)}, event::Block{1, 4}}, true);
  replay.app.update();
  EXPECT_EQ(replay.queue(), (std::vector<Reaction>{{0.6f, 0}}));
  CrowdApp quiet({}, false);
  quiet.app.update();
  EXPECT_EQ(quiet.queue(), (std::vector<Reaction>{{0.6f, 0}}));
}

// ---- Rims ---------------------------------------------------------------------------------------

TEST(ShowRims, SkinsTakeTheirHoopsMovesAndNetsHangFromTheirSidesRim) {
  engine::App app;
  app.init_asset<engine::Mesh>();
  auto world = kovo_game_test::six_player_world();
  world.rim_rigs = {setup::built_in_rim_rig(), setup::built_in_rim_rig()};
  // Just one rim is bent, so the two hoops have different moves and a skin or net that follows the
  // wrong hoop fails the checks below.
  world.rims[1].finish();  // hoop 1's rim bent right down
  world.rims[1].update();
  // Taken before the world is moved into the Sim resource, because `world` must not be read after
  // that.
  const auto moves1 = world.rims[1].moves(world.rim_rigs[1]);
  const auto moves0 = world.rims[0].moves(world.rim_rigs[0]);
  // If both rims had the same moves, the later comparisons could not tell one hoop from the other,
  // so the test stops here.
  ASSERT_NE(moves1, moves0);
  app.insert_resource(game::Sim(std::move(world)));

  auto& meshes = app.world().resource<engine::Assets<engine::Mesh>>();
  // Builds a skin with a single vertex bound wholly to joint 4. Its posed position is then simply
  // move 4 of its hoop applied to (1, 2, 3), with no blending to work out.
  const auto skin = [&](std::size_t hoop) {
    kovo_render::court::HoopSkin s;
    s.hoop = hoop;
    s.positions = {glm::vec3(1.0f, 2.0f, 3.0f)};
    s.joints = {{{4, 4, 4, 4}}};
    // The full weight sits on the first joint slot, so the other three slots add nothing.
    s.weights = {glm::vec4(1.0f, 0.0f, 0.0f, 0.0f)};
    engine::Mesh m;
    // The mesh starts at the same rest position as the skin, so a changed position afterwards
    // comes from the posing.
    m.set_positions({glm::vec3(1.0f, 2.0f, 3.0f)});
    s.mesh = meshes.add(std::move(m));
    return app.world().spawn(std::move(s));
  };
  // The world has two rims, 0 and 1. The stray skin names hoop 7 to cover an index beyond them: it
  // must be passed over and keep its default moves.
  const engine::Entity skin0 = skin(0), skin1 = skin(1), stray = skin(7);
  // Left at its defaults to cover the boundary of the side test: the check below expects it at
  // hoop 1, since an x of 0 counts as that side.
  const engine::Entity near = app.world().spawn(kovo_render::net::Net{});
  kovo_render::net::Net far_net;
  // Well inside the positive side, at x 36, as the plain case for hoop 1.
  far_net.points[0] = glm::vec3(36.0f, 10.0f, 0.0f);
  const engine::Entity far = app.world().spawn(std::move(far_net));
  app.add_systems(engine::Update, game::show_rims);
  app.update();

  const auto& w = app.world();
  EXPECT_EQ(w.get<kovo_render::court::HoopSkin>(skin0)->moves, moves0);
  EXPECT_EQ(w.get<kovo_render::court::HoopSkin>(skin1)->moves, moves1);
  EXPECT_EQ(w.get<kovo_render::court::HoopSkin>(stray)->moves, kovo_render::court::RimMoves{});
  // The bent rim's last node moved the vertex it carries.
  const auto* posed = meshes.get(w.get<kovo_render::court::HoopSkin>(skin1)->mesh);
  EXPECT_EQ(posed->positions()[0], kovo_render::court::apply(moves1[4], glm::vec3(1.0f, 2.0f, 3.0f)));
  // A net whose first point sits at x 0 or more hangs from hoop 1, any other from hoop 0.
  EXPECT_EQ(w.get<kovo_render::net::Net>(near)->rim, moves1[4].to_court(1));
  EXPECT_EQ(w.get<kovo_render::net::Net>(far)->rim, moves1[4].to_court(1));
  // Moves the first net across the middle and runs the system again. Its rim has to change to hoop
  // 0, so the side is worked out from the point on each update and not remembered from the first.
  auto& back = app.world().get_mut<kovo_render::net::Net>(near)->points[0];
  back.x = -0.5f;
  app.update();
  EXPECT_EQ(w.get<kovo_render::net::Net>(near)->rim, moves0[4].to_court(0));
}

// ---- The scene ----------------------------------------------------------------------------------

// The match disc with one more stock player, so that six players with figures can play.
struct SceneDisc {
  // Must stay declared above `data`: members are initialised in declaration order, and the
  // initialiser of `data` opens this sample.
  kovo_testkit::SamplePrimaryDisc sample = [] {
    auto s = kovo_testkit::MatchDisc::make();
    s.add_stock_player("Ana", "Pell", 0);
    return s;
  }();
  std::shared_ptr<const kovo_matchdata::disc::Disc> data = [this] {
    auto iso = sample.open();
    auto d = kovo_matchdata::disc::Disc::read(iso);
    // Throws because gtest's ASSERT macros need a function that returns void, and this initialiser
    // returns a value.
    if (!d) throw std::runtime_error(d.error().to_string());
    return std::make_shared<const kovo_matchdata::disc::Disc>(std::move(*d));
  }();
};

// Built on first use and then shared by the tests in this program, so the disc is made and read
// through once. It is const because a change made by one test would reach the others. If building
// it throws, the next call tries again.
const SceneDisc& scene_disc() {
  static const SceneDisc disc;
  return disc;
}

// Makes a clip that has a name and otherwise default contents. That is enough here, since the
// tests compare clips by name.
std::shared_ptr<const kovo_assets::clip::Clip> named_clip(std::string name) {
  auto clip = std::make_shared<kovo_assets::clip::Clip>();
  clip->name = std::move(name);
  return clip;
}

// A loaded match of three stock players a side in an app in Loading, with the scene systems on
// entering Playing. `referee`: the scene gets a referee (the first player's figure stands in);
// `cradle`: the clip table has the referee's first clip.
struct SceneApp {
  engine::App app;
  SceneApp(bool referee, bool cradle) {
    // The tests look up materials and images in these stores after the scene has spawned, so the
    // stores are set up before anything is loaded.
    app.init_asset<engine::Mesh>();
    app.init_asset<engine::StandardMaterial>();
    app.init_asset<engine::Image>();
    app.init_asset<engine::SkinnedMeshInverseBindposes>();
    auto& world = app.world();
    auto disc = setup::Disc::read(scene_disc().sample.open());
    if (!disc) throw std::runtime_error(disc.error().to_string());
    // Reads the teams out of `disc`, so it has to come before the disc is moved into the world
    // below.
    auto s = setup::MatchSetup::make(disc->teams, 0, 2, "pier01");
    s.players = {{{0, 2, 7}, {4, 5, 6}}};
    world.insert_resource(std::move(*disc));
    world.insert_resource(std::move(s));
    // Loads from the disc and setup resources inserted just above, so they must be in the world
    // first. The raw clip pointer stays valid because scene_disc() is a static that lives until
    // the program ends.
    const auto loaded = setup::load_match(world, setup::ClipData{scene_disc().data.get(), nullptr, nullptr});
    if (!loaded) throw std::runtime_error(loaded.error().to_string());
    // The scene is there once load_match has succeeded. What follows overwrites parts of it, so
    // these edits cannot move above the load.
    auto& scene = world.resource<setup::Scene>();
    if (referee) scene.referee = scene.players[0];
    // The two net pictures differ in width, 4 against 2, so a test can tell from the width alone
    // which one a net wears. The byte counts follow the sizes at four bytes a pixel: 32 for the
    // first and 16 for the second.
    kovo_assets::ssh::Texture net;
    net.width = 4;
    net.height = 2;
    net.rgba.assign(4 * 2 * 4, 200);
    scene.court.textures["net1"] = net;
    kovo_assets::ssh::Texture other = net;
    other.width = 2;
    other.rgba.resize(2 * 2 * 4);
    scene.court.textures["net2"] = other;

    // Holds the players' start clip and, with `cradle`, the referee's. Leaving that one out is how
    // a test gets a referee whose clip cannot be found.
    setup::GameClips clips;
    clips.clips.insert(named_clip(std::string(game::kPlayerStartClip)));
    if (cradle) clips.clips.insert(named_clip(std::string(game::kRefereeStartClip)));
    world.insert_resource(std::move(clips));

    // From here to the BrevantoTask, each record gets values that differ from a fresh one, as if a
    // match had just been played. Otherwise the reset checks would pass even if entering Playing
    // reset nothing.
    game::Paused paused;
    paused.open = true;
    paused.frozen = true;
    world.insert_resource(paused);
    world.insert_resource(game::Finished{3.5f});
    world.insert_resource(game::Replay{true, 2});
    world.insert_resource(game::LessonPassed{game::LessonPassed::Passed{4}});
    kovo_game::referee::Referee referee_state;
    referee_state.active = true;
    referee_state.stepped_tick = 40;
    world.insert_resource(referee_state);
    // The last match's tape, mid-replay.
    kovo_game::tape::Tape tape;
    // A recorded frame, a stashed world, a playing manager and a staged replay together cover the
    // parts of the tape that must be emptied.
    tape.frames.push_back(kovo_game::tape::Frame{kovo_game_test::six_player_world(), {}});
    tape.stash = kovo_game_test::six_player_world();
    tape.manager.state = kovo_sim::replay::State::Playing;
    tape.staged = kovo_sim::replay::StagedReplay{};
    world.insert_resource(std::move(tape));
    kovo_game::tape::Director director;
    director.director.focus = 3;
    director.director.shot_tick = 500;
    world.insert_resource(director);
    world.insert_resource(kovo_game::tape::BrevantoTask{kovo_sim::replay::BrevantoTask{}});

    app.init_state(Screen::Loading);
    // Chained so that spawn_overlays runs after spawn_scene whenever Playing is entered.
    app.add_systems(engine::OnEnter(Screen::Playing), engine::chain(game::spawn_scene, game::spawn_overlays));
    // Runs one update in Loading, so the scene systems have not run when the constructor returns.
    // A test can still change the loaded scene before it calls go().
    app.update();
  }
  // Requests the state and runs one update, in which the change and its enter and exit systems
  // take place. Callers can check the result as soon as this returns.
  void go(Screen s) {
    app.world().resource<engine::NextState<Screen>>().set(s);
    app.update();
  }
  // Collects the entities that carry all the given components, in the order the query visits them.
  // The copy in a vector lets callers index them and read components once the query is done.
  template <class... T>
  std::vector<engine::Entity> with() {
    std::vector<engine::Entity> found;
    engine::Query<engine::Entity, const T&...>(app.world()).each([&](engine::Entity e, const T&...) {
      found.push_back(e);
    });
    return found;
  }
};

// Uses the full fixture, with referee and clip present, and follows the scene through its whole
// life: stale records in, a fresh scene in Playing, and nothing left after Returning.
TEST(SpawnScene, ResetsTheMatchRecordsAndSpawnsEveryFigure) {
  SceneApp s(true, true);
  s.go(Screen::Playing);
  const auto& w = s.app.world();

  const auto& paused = w.resource<game::Paused>();
  EXPECT_FALSE(paused.open);
  EXPECT_FALSE(paused.frozen);
  EXPECT_EQ(w.resource<game::Finished>().seconds, 0.0f);
  EXPECT_FALSE(w.resource<game::Replay>().playing);
  EXPECT_EQ(w.resource<game::Replay>().mode, 0u);
  // The fixture stored a passed lesson, so an empty outcome here means the old result was dropped.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(w.resource<game::LessonPassed>().outcome));
  EXPECT_TRUE(w.has_resource<kovo_game::school::LessonRun>());
  EXPECT_EQ(w.resource<kovo_game::referee::Referee>(), kovo_game::referee::Referee{});
  const auto& tape = w.resource<kovo_game::tape::Tape>();
  EXPECT_TRUE(tape.frames.empty());
  EXPECT_FALSE(tape.stash);
  EXPECT_FALSE(tape.staged);
  EXPECT_EQ(tape.manager, kovo_sim::replay::Manager{});
  EXPECT_EQ(w.resource<kovo_game::tape::Director>().director, kovo_sim::replay::Director{});
  EXPECT_FALSE(w.resource<kovo_game::tape::BrevantoTask>().task);

  // Six players in world order, each on the start clip from its first frame.
  std::vector<std::size_t> order;
  // The query needs both components, so a player spawned without an Animator would be missing from
  // `order` and fail the comparison below.
  engine::Query<const kovo_game::view::SimPlayer&, const kovo_render::animation::Animator&>(s.app.world())
      .each([&](const kovo_game::view::SimPlayer& p, const kovo_render::animation::Animator& a) {
        order.push_back(p.index);
        // Inside a lambda a failed ASSERT leaves just that call: it guards the clip access on the
        // next line, while the query goes on to the next player.
        ASSERT_TRUE(a.clip);
        EXPECT_EQ(a.clip->name, game::kPlayerStartClip);
        EXPECT_EQ(a.time, 0.0f);
        EXPECT_EQ(a.speed, 1.0f);
      });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));

  // The referee is there but hidden, on his first clip.
  const auto referees = s.with<kovo_game::referee::RefereeView>();
  // The lines below index the first entry, so the count is asserted and not merely expected.
  ASSERT_EQ(referees.size(), 1u);
  EXPECT_EQ(*w.get<engine::Visibility>(referees[0]), engine::Visibility::Hidden);
  ASSERT_TRUE(w.get<kovo_render::animation::Animator>(referees[0])->clip);
  EXPECT_EQ(w.get<kovo_render::animation::Animator>(referees[0])->clip->name, game::kRefereeStartClip);

  // The ball: scaled from its model's 0.375 to the world's radius, pushing the nets with it.
  const auto balls = s.with<kovo_game::view::BallView>();
  ASSERT_EQ(balls.size(), 1u);
  const float r = w.resource<game::Sim>().world.ball.radius;
  EXPECT_EQ(r, kovo_sim::ball::kRadius);
  // The scale is the ratio of the two radii: a world radius of 0.75 would double the model, since
  // 0.75 / 0.375 is 2. Ball and collider both take the world's radius, so what is drawn matches
  // what pushes the nets.
  EXPECT_EQ(w.get<engine::Transform>(balls[0])->scale, glm::vec3(r / 0.375f));
  EXPECT_EQ(w.get<engine::Transform>(balls[0])->translation, glm::vec3(0.0f));
  EXPECT_EQ(w.get<kovo_render::net::NetCollider>(balls[0])->radius, r);
  // Asserted first because the next line dereferences the component.
  ASSERT_NE(w.get<kovo_render::shadow::ShadowSource>(balls[0]), nullptr);
  EXPECT_TRUE(w.get<kovo_render::shadow::ShadowSource>(balls[0])->is_rigid);

  // A net at each hoop, both wearing "net1".
  const auto nets = s.with<kovo_render::net::Net>();
  ASSERT_EQ(nets.size(), 2u);
  const auto& hoops = w.resource<game::Sim>().world.hoops;
  const auto& materials = w.resource<engine::Assets<engine::StandardMaterial>>();
  const auto& images = w.resource<engine::Assets<engine::Image>>();
  // Pairs the nets with the hoops by index, so the net of hoop 0 has to come before that of hoop 1
  // in the query's order.
  for (std::size_t h = 0; h < 2; ++h) {
    const auto& net = *w.get<kovo_render::net::Net>(nets[h]);
    EXPECT_EQ(net.rest, kovo_render::net::rest_points(
                            glm::vec3(hoops[h].centre[0], hoops[h].centre[1], hoops[h].centre[2])))
        << h;
    const auto* material =
        materials.get(w.get<engine::DrawMaterial<engine::StandardMaterial>>(nets[h])->material);
    ASSERT_TRUE(material && material->base_color_texture) << h;
    // A width of 4 identifies "net1"; the fixture's "net2" is 2 wide.
    EXPECT_EQ(images.get(material->base_color_texture)->width, 4u) << h;
  }

  // The results panel, hidden until the results write it.
  const auto panels = s.with<game::ResultsText>();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(*w.get<engine::Visibility>(panels[0]), engine::Visibility::Hidden);
  const auto& text = *w.get<engine::TextNode>(panels[0]);
  EXPECT_EQ(text.text, "");
  EXPECT_EQ(text.size, 20.0f);
  EXPECT_EQ(text.padding, 20.0f);
  EXPECT_EQ(text.background, engine::Color::srgba(0.0f, 0.0f, 0.0f, 0.75f));
  const auto& node = *w.get<engine::Node>(panels[0]);
  EXPECT_EQ(node.left, engine::Val::percent(4.0f));
  EXPECT_EQ(node.top, engine::Val::percent(14.0f));
  EXPECT_EQ(node.width, engine::Val::percent(92.0f));

  // Everything spawned goes with the match.
  EXPECT_FALSE(s.with<kovo_game::view::SidelineCamera>().empty());
  s.go(Screen::Returning);
  EXPECT_TRUE(s.with<kovo_game::view::SimPlayer>().empty());
  EXPECT_TRUE(s.with<kovo_game::referee::RefereeView>().empty());
  EXPECT_TRUE(s.with<kovo_game::view::BallView>().empty());
  EXPECT_TRUE(s.with<kovo_render::net::Net>().empty());
  EXPECT_TRUE(s.with<kovo_render::court::HoopSkin>().empty());
  EXPECT_TRUE(s.with<game::ResultsText>().empty());
  EXPECT_TRUE(s.with<kovo_game::view::SidelineCamera>().empty());
  // Catches what the component checks above cannot see, such as an entity that carries none of the
  // listed components.
  EXPECT_EQ(s.app.world().entity_count(), 0u);
}

TEST(SpawnScene, ARefereeWithoutHisClipSpawnsWithoutOneAndWarnsOnce) {
  std::ostringstream log;
  // Installed before the app is built, so the captured text covers loading as well as the entry
  // into Playing.
  engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
  SceneApp s(true, false);
  s.go(Screen::Playing);
  // The sink writes to `log` by reference, so it is taken out again before that local stream goes
  // away.
  engine::log::set_sink(nullptr);
  const auto referees = s.with<kovo_game::referee::RefereeView>();
  ASSERT_EQ(referees.size(), 1u);
  // The Animator must still be there, with no clip in it: a missing clip does not cost the scene
  // its referee.
  EXPECT_FALSE(s.app.world().get<kovo_render::animation::Animator>(referees[0])->clip);
  EXPECT_EQ(*s.app.world().get<engine::Visibility>(referees[0]), engine::Visibility::Hidden);
  const std::string text = log.str();
  const std::string line = "referee: no clip \"stndrlx_cradle\" on this disc";
  ASSERT_NE(text.find(line), std::string::npos) << text;
  // Searches again from one character past the first match. Finding nothing there means the
  // warning was written exactly once.
  EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << text;
}

TEST(SpawnScene, ASceneWithoutRefereeOrNetPictureSpawnsNoRefereeAndGreyNets) {
  SceneApp s(false, false);
  // Has to happen between the fixture's load and go(), because the pictures are used on entering
  // Playing. "net2" stays in the table, so the test also shows that it is not taken in place of
  // "net1".
  s.app.world().resource<setup::Scene>().court.textures.erase("net1");
  s.go(Screen::Playing);
  EXPECT_TRUE(s.with<kovo_game::referee::RefereeView>().empty());
  EXPECT_EQ(s.with<kovo_game::view::SimPlayer>().size(), 6u);
  const auto nets = s.with<kovo_render::net::Net>();
  ASSERT_EQ(nets.size(), 2u);
  const auto& materials = s.app.world().resource<engine::Assets<engine::StandardMaterial>>();
  for (const engine::Entity e : nets) {
    const auto* m =
        materials.get(s.app.world().get<engine::DrawMaterial<engine::StandardMaterial>>(e)->material);
    // The net still gets a material of its own without a picture; just the texture is left out.
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->base_color_texture);
  }
}

}  // namespace
}  // namespace match_scene_test

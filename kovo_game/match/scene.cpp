/*
 * Builds the entities of a match when Playing begins, then keeps part of them in step with the
 * simulation. Spawning first replaces the match-side resources, then creates the court, figures,
 * ball and nets with a tag that removes them when the screen ends. Two fixed-step systems follow:
 * one turns the tick's events into entries on the crowd's queue, the other reads the rims and
 * poses the hoops and nets. Both read the simulation without changing it, so data runs one way,
 * from Sim to the drawn scene.
 */
#include "kovo_game/match/scene.hpp"

#include <vector>

#include "engine/app/log.hpp"
#include "engine/draw/transform.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/court/toss_referee.hpp"
#include "kovo_game/match/view/camera.hpp"
#include "kovo_game/match/view/indicators.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_game/sound/floor_contacts.hpp"
#include "kovo_render/court/props.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_render/figures/player.hpp"
#include "kovo_render/figures/shadow.hpp"

namespace kovo_game::game {

namespace {

namespace event = kovo_sim::event;
using kovo_render::crowd::Reaction;
using kovo_sim::rules::kovo::Basket;

engine::DespawnOnExit<Screen> scoped() { return engine::DespawnOnExit<Screen>{Screen::Playing}; }

// Takes the list a spawn call returns and tags every entity in it; a root entity left untagged
// would remain after Playing ends.
void scope_all(engine::Commands& commands, const std::vector<engine::Entity>& entities) {
  for (const engine::Entity e : entities) commands.insert(e, scoped());
}

// How many cheers a basket is worth.
std::size_t cheers_for(const Basket& basket) {
  if (basket.kind == Basket::kBrevanto || basket.kind == Basket::kLongBrevanto) return 3;
  if (basket.kind == Basket::kDunk || basket.kind == Basket::kAlleyOop) return 2;
  // Reached by every kind not named above, so a basket kind added to the rules gets one cheer
  // until it is listed here.
  return 1;
}

// The opening toss's state while its ball is up, until someone takes it: a pass then is the tip.
constexpr std::uint16_t kTossInTheAir = 2;

}  // namespace

// ---- Entering Playing ---------------------------------------------------------------------------

void spawn_scene(engine::Commands commands, engine::Res<setup::Scene> scene, engine::Res<setup::Disc> disc,
                 engine::Res<setup::GameClips> clips, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                 engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                 engine::ResMut<engine::Assets<engine::Image>> images,
                 engine::ResMut<engine::Assets<engine::SkinnedMeshInverseBindposes>> inverse_bindposes,
                 engine::Res<Sim> sim) {
  // 1. Every match starts unpaused, unfinished, with an empty tape and no replay under way, and
  // without a lesson outcome.
  commands.insert_resource(Paused{});
  // Inserting replaces a resource that already exists. The DespawnOnExit tag covers entities
  // alone, so a resource missed in this list would carry the last match's value into the new one.
  commands.insert_resource(Finished{});
  commands.insert_resource(Replay{});
  commands.insert_resource(tape::Tape{});
  commands.insert_resource(tape::BrevantoTask{});
  commands.insert_resource(tape::Director{});
  commands.insert_resource(referee::Referee{});
  commands.insert_resource(LessonPassed{});
  commands.insert_resource(school::LessonRun{});

  // 2. The court.
  scope_all(commands, kovo_render::court::spawn(commands, scene->court, *meshes, *materials, *images));

  // 3. The players, in world player order.
  const kovo_render::player::Stores stores{*meshes, *materials, *images, *inverse_bindposes};
  // One lookup serves all the players. The result is used without a test, unlike the referee's
  // below, because this clip is required and his may be absent.
  const auto start = clips->get(kPlayerStartClip);
  for (std::size_t i = 0; i < scene->players.size(); ++i) {
    const engine::Entity e =
        kovo_render::player::spawn(commands, scene->players[i], engine::Transform{}, stores);
    // The index is the figure's link to its simulated player, so scene->players must keep the
    // world's order; a swapped pair would show each other's movements.
    commands.insert(e, view::SimPlayer{i});
    commands.insert(e, kovo_render::animation::Animator(start));
    commands.insert(e, scoped());
  }

  // 4. The referee, hidden until the referee's own systems show him.
  if (scene->referee) {
    const engine::Entity e =
        kovo_render::player::spawn(commands, *scene->referee, engine::Transform{}, stores);
    auto first = clips->find(kRefereeStartClip);
    if (!first) engine::log::warn("game", "referee: no clip \"{}\" on this disc", kRefereeStartClip);
    commands.insert(e, referee::RefereeView{});
    // The test on `first` is made before either branch runs, so the move empties it after it has
    // been read. With no clip the Animator starts empty and the referee is still spawned.
    commands.insert(
        e, first ? kovo_render::animation::Animator(std::move(first)) : kovo_render::animation::Animator());
    commands.insert(e, engine::Visibility::Hidden);
    commands.insert(e, scoped());
  }

  // 5. The ball, its model scaled from the radius it was built at to the world's.
  const float r = sim->world.ball.radius;
  engine::Transform placement;
  // The scale is the ratio of the two radii, equal on the three axes: a world radius of 0.375
  // gives 1, and 0.75 would give 2.
  placement.scale = glm::vec3(r / kBallModelRadius);
  const auto& [ball_model, ball_textures] = disc->ball;
  const engine::Entity ball =
      kovo_render::props::spawn(commands, ball_model, ball_textures, placement, *meshes, *materials, *images);
  // The pointers refer to meshes inside the disc resource, since `ball_model` is bound by
  // reference; binding a copy would leave them pointing at a local that ends with this function.
  std::vector<const kovo_assets::qwml::Mesh*> ball_meshes;
  ball_meshes.reserve(ball_model.meshes.size());
  for (const auto& m : ball_model.meshes) ball_meshes.push_back(&m);
  commands.insert(ball, view::BallView{});
  commands.insert(ball, kovo_render::shadow::ShadowSource::rigid(ball_meshes));
  // The collider takes the world's radius itself, not the scale above, so the nets meet a ball of
  // the size the simulation uses.
  commands.insert(ball, kovo_render::net::NetCollider{r});
  commands.insert(ball, scoped());

  // 6. The crowd.
  if (scene->crowd) {
    commands.insert(kovo_render::crowd::spawn(commands, *scene->crowd, {*meshes, *materials, *images}),
                    scoped());
  }

  // 7. A net under each rim, both in the court's one net picture.
  const auto net = scene->court.textures.find(std::string(kNetTexture));
  // Null when the court has no such texture; the nets are spawned all the same.
  const kovo_assets::ssh::Texture* net_picture = net == scene->court.textures.end() ? nullptr : &net->second;
  for (const auto& hoop : sim->world.hoops) {
    const glm::vec3 centre(hoop.centre[0], hoop.centre[1], hoop.centre[2]);
    commands.insert(kovo_render::net::spawn(commands, centre, net_picture, *meshes, *materials, *images),
                    scoped());
  }

  // 8. The indicator and the camera.
  view::spawn_indicator(commands, *meshes, *materials);
  view::spawn_camera(commands);
}

void spawn_overlays(engine::Commands commands) {
  engine::TextNode text;
  text.size = 20.0f;
  text.padding = 20.0f;
  text.background = engine::Color::srgba(0.0f, 0.0f, 0.0f, 0.75f);
  const engine::Node node{engine::Val::percent(4.0f), engine::Val::percent(14.0f),
                          engine::Val::percent(92.0f), engine::Val::automatic()};
  // The ResultsText marker is what tells this node from other text nodes when the results are
  // written.
  commands.spawn(node, std::move(text), engine::Visibility::Hidden, scoped(), ResultsText{});
}

// ---- The fixed step -----------------------------------------------------------------------------

float crowd_intensity(const kovo_sim::World& world) {
  // The floor contacts' crowd reactions grow with the score by the same rule.
  return sfx::contact_intensity(world);
}

void reactions(std::span<const kovo_sim::Event> events, const kovo_sim::World& world,
               std::vector<Reaction>& out) {
  // Read once, so all reactions of one call share the same intensity, even when the events hold
  // several baskets.
  const float c = crowd_intensity(world);
  const auto add = [&](std::size_t n, bool cheer) {
    // Adds n separate entries rather than one stronger one: a dunk pushes two, both with flag 1.
    for (std::size_t k = 0; k < n; ++k) out.push_back(Reaction{c, static_cast<std::uint8_t>(cheer ? 1 : 0)});
  };
  for (const kovo_sim::Event& e : events) {
    if (const auto* score = e.get_if<event::Score>()) {
      add(cheers_for(score->basket), true);
    } else if (e.get_if<event::Block>() || e.get_if<event::Rebound>() || e.get_if<event::Counter>() ||
               e.get_if<event::Goaltend>()) {
      add(1, true);
    } else if (e.get_if<event::Pass>()) {
      // The tip is recognised from the world's toss state, not from the event; a pass in any other
      // state adds nothing.
      if (world.toss.state == kTossInTheAir) add(1, true);
    } else if (const auto* steal = e.get_if<event::Steal>()) {
      // A steal that intercepted a pass still ends the chain here, and adds nothing.
      if (!steal->intercepted_pass) add(1, true);
    } else if (e.get_if<event::Trick>()) {
      add(1, false);
    }
  }
}

void crowd_reactions(engine::Res<TickEvents> events, engine::Res<Sim> sim,
                     engine::ResMut<kovo_render::crowd::CrowdReactions> crowd) {
  if (events->replaying || events->events.empty()) return;
  reactions(events->events, sim->world, crowd->queue);
}

void show_rims(engine::Res<Sim> sim, engine::Query<kovo_render::court::HoopSkin&> skins,
               engine::Query<kovo_render::net::Net&> nets,
               engine::ResMut<engine::Assets<engine::Mesh>> meshes) {
  const auto& world = sim->world;
  // Both rims are worked out once before the loops, so a hoop's skin and its net follow the same
  // values within a tick.
  const std::array<kovo_render::court::RimMoves, 2> moves{world.rims[0].moves(world.rim_rigs[0]),
                                                          world.rims[1].moves(world.rim_rigs[1])};
  for (kovo_render::court::HoopSkin& skin : skins) {
    // The render side makes skins of hoops 0 and 1 only; anything else is not ours to pose.
    if (skin.hoop > 1) continue;
    skin.pose(moves[skin.hoop], *meshes);
  }
  for (kovo_render::net::Net& net : nets) {
    // The side comes from the x of the net's first point: -12 gives hoop 0, while 12 and exactly 0
    // give hoop 1. This relies on that point staying on its own half of the court.
    const std::size_t hoop = net.points[0].x >= 0.0f ? 1 : 0;
    // Index 4 is the last of the five moves. The hoop number goes in again because the conversion
    // to court space needs the side.
    net.rim = moves[hoop][4].to_court(hoop);
  }
}

}  // namespace kovo_game::game

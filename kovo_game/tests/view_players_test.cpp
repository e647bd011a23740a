/*
 * Checks which clip each figure shows and how it plays, first through the lookup functions
 * action_clip, action_rate and locomotion_clip, then through sync_players as a whole. Figures
 * builds a world with six players, a library of empty clips and six figure entities; a test
 * changes a player's state, runs the sync and reads the figure's Animator, Transform and
 * Visibility. No animation system runs here, so a time a test writes by hand stays until a sync
 * replaces it.
 */
#include <cmath>
#include <memory>

#include "kovo_game/data/clip.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/match_load.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/view/sync_players.hpp"
#include "kovo_render/figures/animation.hpp"

#include <gtest/gtest.h>

#include "menu_support.hpp"
#include "support.hpp"

namespace view_players_test {
namespace {

using namespace kovo_game::view;
namespace player = kovo_sim::body::player;

// The frames are empty; only their count matters, as play rates and the wrapping of phases are
// worked out from it.
std::shared_ptr<const kovo_assets::clip::Clip> clip_of(std::string name, std::size_t frames) {
  auto c = std::make_shared<kovo_assets::clip::Clip>();
  c->name = std::move(name);
  c->rotations.frames.resize(frames);
  return c;
}

// The clips loaded at 30 frames each. A clip left out matters as well: the layup's must not be
// added, because AMissingClipKeepsTheAnimator needs it to be absent.
const char* const kFixed[] = {"jumpshot_r_3",
                              "dunk_1hnd_r_1",
                              "DNK_PUTBACK_ONEHAND_01_4_R",
                              "jogpass_2handchest",
                              "KICKPASS01_3_R",
                              "swipe_in_mid_l_1",
                              "react_stumbleback",
                              "OUTRO_GENERIC_1_1_L",
                              "OUTRO_GENERIC_2_1_L",
                              "dribble_stand_flair_5_r",
                              "defensivestand02_faceup",
                              "STANDRELAX_ANTICIPATION_01_2",
                              "WALK_CYCLE_NOBALL_01_3",
                              "RUN_CYCLE_NOBALL_01_2",
                              "RUN_CYCLE_WBALL_01_4_R",
                              "standdrib360spinthrulegs_l"};

// World, figures and clips for the tests below. Figure i shows player i, and world and clips hand
// out references into the resources, so a change made through them is seen by the next sync.
struct Figures {
  engine::World w;
  std::vector<engine::Entity> figures;

  Figures() {
    w.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
    kovo_game::setup::GameClips clips;
    for (const char* name : kFixed) clips.clips.insert(clip_of(name, 30));
    clips.clips.insert(clip_of("swipe_low_r", 40));
    // Room for the record numbers the tests fill in, 120 to 131; entries left untouched count as
    // having no clip.
    clips.names.resize(200);
    clips.names[120] = kovo_game::setup::ClipName{"swipe_low_r", true};
    // A name in the table with no clip loaded for it, to test the fallback.
    clips.names[121] = kovo_game::setup::ClipName{"not_on_disc", true};
    clips.bank.animations.resize(kovo_assets::timeline::kAnimations);
    w.insert_resource(std::move(clips));
    for (std::size_t i = 0; i < 6; ++i) {
      figures.push_back(w.spawn(kovo_game::view::SimPlayer{i}, engine::Transform{},
                                engine::Visibility::Inherited, kovo_render::animation::Animator{}));
    }
  }
  kovo_sim::World& world() { return w.resource<kovo_game::game::Sim>().world; }
  kovo_game::setup::GameClips& clips() { return w.resource<kovo_game::setup::GameClips>(); }
  const kovo_render::animation::Animator& animator(std::size_t i) {
    return *w.get<kovo_render::animation::Animator>(figures[i]);
  }
  // Empty while the figure has no clip.
  std::string playing(std::size_t i) { return animator(i).clip ? animator(i).clip->name : ""; }
  engine::Visibility shown(std::size_t i) { return *w.get<engine::Visibility>(figures[i]); }
};

TEST(ViewPlayersTable, SpeedsAnActionClipUpToItsDuration) {
  ActionClip putback{"DNK_PUTBACK_ONEHAND_01_4_R", false, 1.5f, 1.1f, std::nullopt};
  // 45 frames at 30 a second last 1.5 s; fitted into 1.1 s that is a rate of 1.3636.
  EXPECT_FLOAT_EQ(action_rate(45, putback), 45.0f / 30.0f / 1.1f);
  EXPECT_NEAR(action_rate(45, putback), 1.3636f, 1e-4f);
  // 20 frames would give 0.61, but a clip is not slowed below 1.
  EXPECT_EQ(action_rate(20, putback), 1.0f);
  // 90 frames would need 2.73, so the clip's own top rate of 1.5 holds.
  EXPECT_EQ(action_rate(90, putback), 1.5f);
  ActionClip stumble{"react_stumbleback", false, 1.5f, 0.0f, std::nullopt};
  EXPECT_EQ(action_rate(30, stumble), 1.5f);  // a stumble of no length plays at the top rate
  ActionClip plain{"jumpshot_r_3", false, 1.0f, std::nullopt, std::nullopt};
  // Without a duration the clip plays at 1, however long it is.
  EXPECT_EQ(action_rate(300, plain), 1.0f);
}

TEST(ViewPlayersTable, ActionsChooseTheirClips) {
  Figures f;
  auto& w = f.world();
  const auto& clips = f.clips();
  // Sets the action on player i before asking for its clip; the pass styles are indexed by player.
  auto clip = [&](std::size_t i, player::Action a, std::vector<std::uint8_t> styles = {}) {
    w.players[i].action = std::move(a);
    return action_clip(w, i, styles, clips);
  };
  EXPECT_FALSE(clip(0, player::None{}));
  EXPECT_EQ(clip(0, player::Shooting{})->name, "jumpshot_r_3");
  player::Shooting fade;
  fade.fade = true;
  EXPECT_EQ(clip(0, fade)->name, "jumpshot_fade_r_2");
  player::Shooting prayer;
  prayer.brevanto = 2;
  EXPECT_EQ(clip(0, prayer)->name, "BVSHOT_PRAYER_01_8_R");
  player::Dunking putback;
  putback.style = player::DunkStyle::Putback;
  const auto p = clip(0, putback);
  EXPECT_EQ(p->name, "DNK_PUTBACK_ONEHAND_01_4_R");
  EXPECT_EQ(p->max_rate, 1.5f);
  EXPECT_EQ(*p->seconds, 1.1f);
  EXPECT_EQ(clip(0, player::Passing{}, {2})->name, "KICKPASS01_3_R");
  EXPECT_EQ(clip(0, player::Passing{}, {9})->name, "jogpass_2handchest");  // a style past the six
  EXPECT_EQ(clip(3, player::Passing{}, {2})->name, "jogpass_2handchest");  // a player past the styles
  EXPECT_EQ(*clip(0, player::Passing{})->seconds, 0.35f);

  player::Stealing counter;
  counter.counter = true;
  EXPECT_EQ(clip(0, counter)->name, "STEALCOUNTER_1_2");
  player::Stealing swipe;
  swipe.swipe.emplace();
  swipe.swipe->script = 4;
  swipe.swipe->record = 120;
  // Record 120 has an entry in the name table, which gives both the clip and its mirroring.
  const auto s = clip(0, swipe);
  EXPECT_EQ(s->name, "swipe_low_r");
  EXPECT_TRUE(s->mirror);
  // A clip from the table lasts its own 40 frames at 60 a second.
  EXPECT_FLOAT_EQ(*s->seconds, 40.0f / 60.0f);
  swipe.swipe->script = 0;
  swipe.swipe->record = 7;  // no entry
  EXPECT_EQ(clip(0, swipe)->name, "swipe_in_mid_l_1");
  EXPECT_FLOAT_EQ(*clip(0, swipe)->seconds, 0.45f);

  // A jump is a rebound while the ball is loose and a block while another player holds it;
  // ReboundJump gives the rebound clip even with the ball held.
  w.ball.state = kovo_sim::ball::Loose{};
  EXPECT_EQ(clip(0, player::Jumping{})->name, "rebound_l_1");
  w.ball.state = kovo_sim::ball::Held{1};
  EXPECT_EQ(clip(0, player::Jumping{})->name, "STANDBLOCK_FREESTYLE01_2_R");
  EXPECT_EQ(clip(0, player::ReboundJump{})->name, "rebound_l_1");

  player::Trick trick;
  trick.id.level = 9;
  EXPECT_EQ(clip(0, trick)->name, "standdrib360spinthrulegs_l");  // capped at level 4
  trick.id.level = 1;
  EXPECT_EQ(clip(0, trick)->name, "jogdribbehindback_l");

  player::Stumbling stumble;
  // A stumble carries its own duration, and a 0 is passed on, which action_rate turns into the top
  // rate.
  stumble.duration = 0.0f;
  EXPECT_EQ(clip(5, stumble)->name, "react_stumbleback");  // 5 modulo 4
  EXPECT_EQ(*clip(5, stumble)->seconds, 0.0f);
  EXPECT_EQ(clip(0, player::Dive{})->name, "diveforball_notrans");
  EXPECT_EQ(outro_clip(5), "OUTRO_GENERIC_1_1_L");
}

TEST(ViewPlayersTable, StandsFollowTheHoldersTeam) {
  Figures f;
  auto& w = f.world();
  // Player 1 holds the ball, so 0 is a teammate and 4 an opponent: players 0 to 2 are one team, 3
  // to 5 the other.
  w.ball.state = kovo_sim::ball::Held{1};
  EXPECT_EQ(locomotion_clip(w, 1), "dribble_stand_flair_5_r");
  EXPECT_EQ(locomotion_clip(w, 0), "STANDRELAX_ANTICIPATION_01_2");
  EXPECT_EQ(locomotion_clip(w, 4), "defensivestand02_faceup");
  w.ball.state = kovo_sim::ball::Loose{};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(locomotion_clip(w, i), "STANDRELAX_ANTICIPATION_01_2");
  w.players[2].locomotion = 3;
  EXPECT_EQ(locomotion_clip(w, 2), "RUN_CYCLE_NOBALL_06_1");
}

TEST(ViewPlayers, PlacesEachFigureAndKeepsACycleInStepWithTheGait) {
  Figures f;
  auto& w = f.world();
  w.ball.state = kovo_sim::ball::Loose{};
  w.players[2].locomotion = 2;
  // A phase past the clip's 30 frames wraps: 47.5 - 30 = 17.5.
  w.players[2].gait.phase = 47.5f;
  w.players[2].height = 1.5f;
  w.players[2].facing = 0.25f;
  sync_players(f.w);
  const auto& t = *f.w.get<engine::Transform>(f.figures[2]);
  EXPECT_EQ(t.translation, glm::vec3(w.players[2].position[0], 1.5f, w.players[2].position[1]));
  EXPECT_EQ(t.rotation, facing_rotation(0.25f));
  EXPECT_EQ(f.playing(2), "RUN_CYCLE_NOBALL_01_2");
  EXPECT_EQ(f.animator(2).time, 17.5f);
  // The phase sets the time at each sync, so the animator must not advance on its own; the stand
  // of player 0 does run by itself.
  EXPECT_EQ(f.animator(2).speed, 0.0f);
  EXPECT_TRUE(f.animator(2).looping);
  EXPECT_EQ(f.playing(0), "STANDRELAX_ANTICIPATION_01_2");
  EXPECT_EQ(f.animator(0).speed, 1.0f);
  EXPECT_NEAR(facing_rotation(0.0f).y, 1.0f, 1e-6f);  // facing 0 turns the figure half round

  // A figure past the players keeps everything.
  const engine::Entity stray =
      f.w.spawn(kovo_game::view::SimPlayer{6}, engine::Transform::from_translation({1, 2, 3}),
                engine::Visibility::Hidden, kovo_render::animation::Animator{});
  sync_players(f.w);
  EXPECT_EQ(f.w.get<engine::Transform>(stray)->translation, glm::vec3(1, 2, 3));
  EXPECT_EQ(*f.w.get<engine::Visibility>(stray), engine::Visibility::Hidden);
  EXPECT_FALSE(f.w.get<kovo_render::animation::Animator>(stray)->clip);
}

TEST(ViewPlayers, ACycleTakesTheGaitChannelsClipFromTheTable) {
  Figures f;
  auto& w = f.world();
  f.clips().names[130] = kovo_game::setup::ClipName{"RUN_CYCLE_WBALL_01_4_R", true};
  auto& p = w.players[2];
  p.locomotion = 2;
  p.gait.record = 1;
  // One clip number for each hand, the first for side 1 and the second for side 2.
  p.gait.clips = {65, 130};
  p.gait.side = 2;  // the second hand's clip
  sync_players(f.w);
  EXPECT_EQ(f.playing(2), "RUN_CYCLE_WBALL_01_4_R");
  EXPECT_TRUE(f.animator(2).mirror);
  p.gait.side = 1;  // clip 65 has no entry: the table's plain cycle
  sync_players(f.w);
  EXPECT_EQ(f.playing(2), "RUN_CYCLE_NOBALL_01_2");
  // The mirroring from the clip before must not linger.
  EXPECT_FALSE(f.animator(2).mirror);
  p.gait.side = 2;
  p.locomotion = 0;  // stands never use the table
  w.ball.state = kovo_sim::ball::Loose{};
  sync_players(f.w);
  EXPECT_EQ(f.playing(2), "STANDRELAX_ANTICIPATION_01_2");
}

TEST(ViewPlayers, ANewCycleFadesInOverTheCycleShownBefore) {
  Figures f;
  auto& w = f.world();
  f.clips().names[130] = kovo_game::setup::ClipName{"RUN_CYCLE_WBALL_01_4_R", true};
  f.clips().names[131] = kovo_game::setup::ClipName{"WALK_CYCLE_NOBALL_01_3", false};
  auto& p = w.players[2];
  p.locomotion = 2;
  p.gait.record = 1;
  p.gait.clips = {130, 130};
  p.gait.phase = 33.0f;
  // By (7 - blend) / 6 the share of the new cycle is 0.5 here and reaches 1 at a blend of 1.
  p.gait.blend = 4;
  // The old cycle keeps its own phase, wrapped in the same way: 31.5 - 30 = 1.5.
  p.gait.previous = kovo_sim::body::player::GaitChannel::Previous{131, 31.5f};
  sync_players(f.w);
  const auto& a = f.animator(2);
  EXPECT_EQ(f.playing(2), "RUN_CYCLE_WBALL_01_4_R");
  EXPECT_TRUE(a.mirror);
  EXPECT_EQ(a.time, 3.0f);  // the phase wrapped into the 30 frames
  EXPECT_EQ(a.speed, 0.0f);
  EXPECT_TRUE(a.looping);
  EXPECT_FALSE(a.in_place);
  ASSERT_TRUE(a.fade);
  EXPECT_EQ(a.fade->clip->name, "WALK_CYCLE_NOBALL_01_3");
  EXPECT_FALSE(a.fade->mirror);
  EXPECT_EQ(a.fade->time, 1.5f);
  EXPECT_EQ(a.fade->progress, 0.5f);  // (7 - 4) / 6

  p.gait.blend = 0;  // the fade is over, though no frame saw its last tick: the plain cycle
  sync_players(f.w);
  EXPECT_EQ(f.playing(2), "RUN_CYCLE_WBALL_01_4_R");
  EXPECT_EQ(f.animator(2).speed, 0.0f);
  // previous is still set, so blend alone decides that nothing fades.
  EXPECT_FALSE(f.animator(2).fade);
}

TEST(ViewPlayers, AnActionClipRestartsOnlyWhileTheActionIsNew) {
  Figures f;
  auto& w = f.world();
  player::Dunking putback;
  putback.style = player::DunkStyle::Putback;
  w.players[1].action = putback;
  sync_players(f.w);
  EXPECT_EQ(f.playing(1), "DNK_PUTBACK_ONEHAND_01_4_R");
  EXPECT_FALSE(f.animator(1).looping);
  EXPECT_TRUE(f.animator(1).in_place);
  EXPECT_EQ(f.animator(1).speed, 1.0f);  // 30 frames in 1.1 s: never slowed
  // A mark to tell a restart by: the sync either sets it to 0 or leaves it.
  f.w.get_mut<kovo_render::animation::Animator>(f.figures[1])->time = 12.0f;
  sync_players(f.w);
  EXPECT_EQ(f.animator(1).time, 0.0f);  // elapsed 0: started afresh
  // The action is no longer new, so the same clip plays on from where it is.
  putback.elapsed = 0.5f;
  w.players[1].action = putback;
  f.w.get_mut<kovo_render::animation::Animator>(f.figures[1])->time = 12.0f;
  sync_players(f.w);
  EXPECT_EQ(f.animator(1).time, 12.0f);
}

TEST(ViewPlayers, AMissingClipKeepsTheAnimator) {
  Figures f;
  auto& w = f.world();
  w.players[0].action = player::Layup{};  // its clip is not loaded
  sync_players(f.w);
  EXPECT_FALSE(f.animator(0).clip);
  // The name asked for is noted, while the figure keeps its empty animator.
  EXPECT_TRUE(f.w.resource<MissingClips>().names.contains("1footjoglayup01_notrans_l"));

  // A swipe whose table clip is missing shows the plain swipe.
  player::Stealing swipe;
  swipe.swipe.emplace();
  // Entry 121 names not_on_disc, which is not loaded. The fallback is the plain swipe, without the
  // entry's mirroring.
  swipe.swipe->record = 121;
  w.players[1].action = swipe;
  sync_players(f.w);
  EXPECT_EQ(f.playing(1), "swipe_in_mid_l_1");
  EXPECT_FALSE(f.animator(1).mirror);
}

TEST(ViewPlayers, AfterTheMatchEveryoneIsHiddenAndTheStandingWinnersGetTheirOutros) {
  Figures f;
  auto& w = f.world();
  w.restart = 2;
  // Team 1, players 3 to 5, has won. Their clips are chosen although all figures are hidden.
  w.restart_team = 1;
  w.ball.state = kovo_sim::ball::Loose{};
  sync_players(f.w);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(f.shown(i), engine::Visibility::Hidden) << i;
  EXPECT_EQ(f.playing(5), "OUTRO_GENERIC_1_1_L");
  EXPECT_FALSE(f.animator(5).looping);
  EXPECT_EQ(f.playing(0), "STANDRELAX_ANTICIPATION_01_2");  // the losers stand
}

TEST(ViewPlayers, AnIntroPartHidesThePlayersItDoesNotPose) {
  Figures f;
  auto& clips = f.clips();
  // An actor names its clip by number in this bank, and the name found must be in the library.
  clips.bank.animations[3].name = "dribble_stand_flair_5_r";
  kovo_game::intro::MatchIntro intro;
  intro.current.emplace();
  // The actor's role 0 is played by player 4; the plan speaks of roles, not of players.
  intro.current->binding[0] = 4;
  kovo_sim::brevanto::ActorTrack a;
  a.role = 0;
  a.x = 2.0f;
  a.z = -3.0f;
  a.phase = 40.0f;  // past the clip's 30 frames: an unset loop wraps
  a.animation = 3;
  intro.current->plan.frames = 100;
  intro.current->plan.actors.push_back(a);
  f.w.insert_resource(intro);
  sync_players(f.w);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(f.shown(i), i == 4 ? engine::Visibility::Inherited : engine::Visibility::Hidden) << i;
  }
  EXPECT_EQ(f.w.get<engine::Transform>(f.figures[4])->translation, glm::vec3(2, 0, -3));
  EXPECT_EQ(f.playing(4), "dribble_stand_flair_5_r");
  // 40 - 30 = 10, set by the plan's phase, and the speed of 0 keeps it there.
  EXPECT_EQ(f.animator(4).time, 10.0f);
  EXPECT_EQ(f.animator(4).speed, 0.0f);
  EXPECT_TRUE(f.animator(4).in_place);
}

// The channel mappings come before the action table: a swipe whose clip the list names shows
// at the swipe's frame, driven only by the simulation; a scripted move whose program has ended
// shows the player's locomotion, not his action's clip.
TEST(ViewPlayers, ChannelMappingsComeFirstAndAnEndedProgramGoesToLocomotion) {
  Figures f;
  auto& w = f.world();
  w.ball.state = kovo_sim::ball::Loose{};
  auto& clips = f.clips();
  // Taken from the simulation's own swipe table rather than written as a number, so the test holds
  // if the table changes.
  const std::uint16_t record = kovo_sim::body::swipe::kRows[0].records[0];
  clips.bank.animations[record] = {"swipe_low_r", true};
  player::Stealing steal;
  steal.swipe.emplace();
  steal.swipe->script = 0;
  steal.swipe->record = record;
  steal.swipe->tick = 7;
  // The action is stored as a copy; steal keeps the same values for the clip_frame check below.
  w.players[0].action = steal;

  const std::uint32_t shot = kovo_sim::body::timing::shot_row(0).script;
  // A program made of nothing but its end has ended by any tick, so the shot at tick 5 finds no
  // clip in it.
  clips.programs.kinds[0][shot] = kovo_assets::playback::Program{{kovo_assets::playback::End{}}, shot};
  player::Shooting shooting;
  shooting.tick = 5;
  w.players[1].action = shooting;

  sync_players(f.w);
  EXPECT_EQ(f.playing(0), "swipe_low_r");
  EXPECT_TRUE(f.animator(0).mirror);
  EXPECT_EQ(f.animator(0).time, steal.swipe->clip_frame());
  EXPECT_EQ(f.animator(0).speed, 0.0f);
  EXPECT_FALSE(f.animator(0).looping);
  EXPECT_EQ(f.playing(1), "STANDRELAX_ANTICIPATION_01_2");

  clips.programs.kinds[0].clear();  // no program: the action table's clip
  sync_players(f.w);
  EXPECT_EQ(f.playing(1), "jumpshot_r_3");
}

// With the match's move lists and the disc, a plain jump shot and a dunk show the player's own
// move's clip, with the fixed clip behind it.
TEST(ViewPlayersTable, AShotAndADunkShowThePlayersOwnMove) {
  Figures f;
  auto& w = f.world();
  auto& clips = f.clips();
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::clip::PlayerMoves moves;
  moves.players.assign(6, {});
  auto& scripts = clips.move_scripts;
  // With all slots at 0 the lookups land on the first layup and the first dunk entry set up below.
  scripts.slots[0].assign(6, 0);
  scripts.slots[1].assign(11, 0);
  scripts.layups.resize(1);
  // The jump shot finds its clip in the layups list, whatever the name suggests.
  scripts.layups[0].animations = {"own_shot"};
  scripts.dunks.resize(1);
  scripts.dunks[0].resize(1);
  scripts.dunks[0][0].animations = {"own_dunk"};
  clips.clips.insert(clip_of("own_shot", 30));
  clips.clips.insert(clip_of("own_dunk", 30));

  w.players[0].action = player::Shooting{};
  const auto shot = action_clip(w, 0, {}, clips, &moves, &disc);
  EXPECT_EQ(shot->name, "own_shot");
  EXPECT_EQ(shot->fallback, "jumpshot_r_3");
  player::Dunking dunk;
  dunk.row = 3;
  w.players[0].action = dunk;
  const auto own = action_clip(w, 0, {}, clips, &moves, &disc);
  EXPECT_EQ(own->name, "own_dunk");
  EXPECT_EQ(own->fallback, "dunk_1hnd_r_1");
  EXPECT_EQ(action_clip(w, 0, {}, clips)->name, "dunk_1hnd_r_1");  // without the move lists
  // A move's clip that is not loaded is passed over at once: the fixed clip becomes the name, not
  // just the fallback.
  scripts.dunks[0][0].animations = {"not_on_disc"};
  EXPECT_EQ(action_clip(w, 0, {}, clips, &moves, &disc)->name, "dunk_1hnd_r_1");
  player::Shooting fade;
  // A shot with fade set is not a plain one, so the player's own move does not apply though the
  // lists are given.
  fade.fade = true;
  w.players[0].action = fade;
  EXPECT_EQ(action_clip(w, 0, {}, clips, &moves, &disc)->name, "jumpshot_fade_r_2");
}

}  // namespace
}  // namespace view_players_test

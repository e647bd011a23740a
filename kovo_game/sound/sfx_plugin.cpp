/*
 * Sets up and steps two sets of sound scripts: the front end's, loaded once at start-up, and a
 * match's, loaded on entering Playing and dropped on leaving it. Each is an `Effects` tied to a
 * voice bus, and an `SfxBus` player spawned for the current screen turns that bus into sound. In a
 * match, simulation events and floor contacts are fed to the `Effects`, and `run_scripts` gives
 * the scripts their time. A failed load leaves the resource out, and the systems that need it
 * return early, so the game goes on without those sounds.
 */
#include "kovo_game/sound/sfx_plugin.hpp"

#include "engine/app/log.hpp"
#include "engine/draw/transform.hpp"
#include "kovo_audio/speech/requests.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/match_intro.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/sound/floor_contacts.hpp"
#include "kovo_game/sound/match_events.hpp"
#include "kovo_game/sound/menu_music.hpp"
#include "kovo_game/sound/sound_ids.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::sfx {

// The crowd name gets both extensions, so position 3 gives SFX_SOUL.ABK, CRD_SOUL.ABK and
// CRD_SOUL.AST. An empty position returns ahead of the log line, so only a position that was given
// but has no row is reported.
CourtSounds court_sounds(std::optional<std::size_t> position) {
  static constexpr std::string_view kDefaultBank = "/SFX/SFX_REC_.ABK";
  static constexpr std::string_view kDefaultCrowd = "/SFX/CRD_VOKR";
  const auto row = [](std::string_view bank, std::string_view crowd) {
    return CourtSounds{std::string(bank), std::string(crowd) + ".ABK", std::string(crowd) + ".AST"};
  };
  if (!position) return row(kDefaultBank, kDefaultCrowd);
  switch (*position) {
    case 0:
      return row("/SFX/SFX_REC_.ABK", "/SFX/CRD_RECK");
    case 2:
      return row("/SFX/SFX_FOST.ABK", "/SFX/CRD_FOS");
    case 3:
      return row("/SFX/SFX_SOUL.ABK", "/SFX/CRD_SOUL");
    case 4:
      return row("/SFX/SFX_4TH_.ABK", "/SFX/CRD_CAGE");
    case 5:
      return row("/SFX/SFX_MOSS.ABK", "/SFX/CRD_MOSW");
    case 6:
      return row("/SFX/SFX_ROOF.ABK", "/SFX/CRD_PARK");
    case 7:
      return row("/SFX/SFX_SEAT.ABK", "/SFX/CRD_SEAT");
    case 8:
      return row("/SFX/SFX_INDO.ABK", "/SFX/CRD_IND");
    default:
      break;
  }
  // Positions 1, 9 and beyond have no row here: they play the default court's bank and crowd
  // (SFX_REC_ and CRD_VOKR), and an information line says so.
  engine::log::info("sfx",
                    "the sound banks of court position {} are not known; it plays the default court's sounds",
                    *position);
  return row(kDefaultBank, kDefaultCrowd);
}

// Positions in the list matter: the shared banks take slots 0 to 5, the court 6, the crowd 7 and
// the speech 8, so a bank added anywhere but at the end renumbers those behind it.
std::vector<BankFiles> match_banks(const CourtSounds& court) {
  std::vector<BankFiles> banks;
  for (const char* path : {"/SFX/SFX_COUR.ABK", "/SFX/SFX_EXER.ABK", "/SFX/SFX_SIGN.ABK", "/SFX/SFX_SWEE.ABK",
                           "/SFX/SFX_HUD_.ABK", "/SFX/SFX_TRAN.ABK"}) {
    banks.push_back(BankFiles{path, std::nullopt});
  }
  banks.push_back(BankFiles{court.bank, std::nullopt});
  banks.push_back(BankFiles{court.crowd, court.crowd_stream});
  banks.push_back(BankFiles{"/SPEECH/SPCH_PLY.ABK", std::string("/SPEECH/SPCH_PLY.AST")});
  return banks;
}

// Walks side 0's three players, then side 1's, so entry side * 3 + place belongs to the same
// player in all three lists. A record past the table still adds an entry (build 0, no voice, no
// signature bits), which keeps the lists aligned.
PlayerSounds player_sounds(const std::vector<kovo_assets::db::Player>& table,
                           const std::array<std::array<std::size_t, 3>, 2>& players) {
  PlayerSounds out;
  std::vector<std::uint16_t> taken;  // the voices earlier players of the match speak with
  for (const auto& side : players) {
    for (const std::size_t record : side) {
      std::int32_t build = 0;
      std::uint8_t signature = 0;
      if (record < table.size()) {
        const auto& r = table[record];
        // The flag wins over the weight; without it 200 lb gives 0 and 201 lb gives 1.
        build = r.female ? 2 : static_cast<std::uint16_t>(r.weightLb) >= 201 ? 1 : 0;
        switch (static_cast<std::uint16_t>(r.id)) {
          case 145:
            signature = 0x10;
            break;
          case 146:
            signature = 0x02;
            break;
          case 147:
            signature = 0x01;
            break;
          case 148:
            signature = 0x04;
            break;
          case 149:
            signature = 0x20;
            break;
          case 151:
            signature = 0x08;
            break;
          default:
            break;
        }
      }
      out.builds.push_back(build);
      std::optional<std::uint16_t> voice;
      if (record < table.size()) {
        // The result depends on the voices already taken, so the order of players decides who gets
        // a contested one. `voice` is the number marked as taken, `bank_voice` the one stored for
        // the effects. With no free voice the player stays without one and `taken` is unchanged.
        const kovo_audio::speech::Voice v = kovo_audio::speech::player_voice(table[record].cells, taken);
        if (v.free) {
          taken.push_back(v.voice);
          voice = v.bank_voice;
        }
      }
      out.voices.push_back(voice);
      out.signatures.push_back(signature);
    }
  }
  return out;
}

namespace {

using Cameras = engine::Query<const engine::GlobalTransform&, engine::With<view::SidelineCamera>>;

// The sideline camera's global matrix when exactly one exists.
std::optional<glm::mat4> sideline_camera(Cameras& cameras) {
  std::optional<glm::mat4> found;
  std::size_t n = 0;
  cameras.each([&](const engine::GlobalTransform& t) {
    ++n;
    found = t.matrix;
  });
  // With no camera or several, `fire_events_system` skips its tick, while `floor_contacts_system`
  // goes on with a null camera.
  if (n != 1) return std::nullopt;
  return found;
}

audio::AudioSettings settings_or_default(const engine::OptRes<audio::AudioSettings>& settings) {
  return settings ? *settings : audio::AudioSettings{};
}

// Spawns a player of a new bus asset, removed when the screen `scope` is left.
void spawn_bus_player(engine::Commands& commands, engine::Assets<SfxBus>& buses, SharedBus bus,
                      Screen scope) {
  const engine::Handle<SfxBus> handle = buses.add(SfxBus{std::move(bus)});
  commands.spawn(
      engine::AudioPlayer<SfxBus>{handle, engine::PlaybackSettings{}.with_volume(1.0f).with_speed(1.0f)},
      audio::Part::Bus, engine::VolumeGroup{static_cast<std::uint8_t>(audio::Part::Bus)},
      engine::DespawnOnExit<Screen>{scope});
}

// Passes the fixed seed 1 where a match passes its own. The resource exists only after a
// successful load, which is why the other menu systems take it as optional.
void load_menu_sfx(engine::Commands commands, engine::ResMut<setup::Disc> disc,
                   engine::OptRes<audio::AudioSettings> settings) {
  const audio::AudioSettings s = settings_or_default(settings);
  const std::array<BankFiles, 1> banks{BankFiles{"/SFX/FE_MOD.ABK", std::nullopt}};
  auto made = Effects::with_banks(disc->iso, "/SFX/FE_EVT.AEM", banks, 1, s.effects, s.speech, kMenuBases);
  if (!made) return;
  commands.insert_resource(MenuSfx{std::move(made->first), std::move(made->second)});
}

// Each entry to Menu or Returning spawns a new player on the same bus, since the previous one went
// with its screen; the scripts' state stays in `MenuSfx`.
void menu_sfx_player(engine::Commands& commands, const engine::OptRes<MenuSfx>& menu,
                     engine::Assets<SfxBus>& buses, Screen screen) {
  if (!menu) return;
  spawn_bus_player(commands, buses, menu->bus, screen);
}
void start_menu_sfx(engine::Commands commands, engine::OptRes<MenuSfx> menu,
                    engine::ResMut<engine::Assets<SfxBus>> buses) {
  menu_sfx_player(commands, menu, *buses, Screen::Menu);
}
void start_return_sfx(engine::Commands commands, engine::OptRes<MenuSfx> menu,
                      engine::ResMut<engine::Assets<SfxBus>> buses) {
  menu_sfx_player(commands, menu, *buses, Screen::Returning);
}

void run_menu_sfx(engine::OptResMut<MenuSfx> menu, engine::OptRes<audio::AudioSettings> settings,
                  engine::Res<engine::RealTime> real) {
  if (!menu) return;
  if (settings && settings.is_changed()) menu->effects.set_volumes(settings->effects, settings->speech);
  // Scripts are stepped in milliseconds of real time: a frame of 1/50 s gives 20.
  menu->effects.run(real->delta_secs_f64() * 1000.0);
}

// `fx` refers into `made`, so the player data, the opening event and the crowd loop are all set
// before it is moved into the resource. The audio player gets the returned bus; `Effects` has its
// own `bus` member, through which `end_match` reaches the voices.
void start_match(engine::Commands commands, engine::ResMut<setup::Disc> disc,
                 engine::ResMut<engine::Assets<SfxBus>> buses, engine::Res<setup::MatchSetup> setup,
                 engine::OptRes<story::Running> running, engine::OptRes<audio::AudioSettings> settings) {
  // A running lesson plays the default court's sounds, whatever court it is on.
  const std::optional<std::size_t> position =
      running && running->lesson() ? std::nullopt : audio::court_position(disc->courts, setup->court);
  const audio::AudioSettings s = settings_or_default(settings);
  const std::vector<BankFiles> banks = match_banks(court_sounds(position));
  auto made = Effects::with_banks(disc->iso, "/SFX/GAME_EVT.AEM", banks, setup->seed, s.effects, s.speech,
                                  kMatchBases);
  if (!made) return;  // the match plays without sound effects
  Effects& fx = made->first;
  PlayerSounds players = player_sounds(disc->players, setup->players);
  fx.builds = std::move(players.builds);
  fx.voices = std::move(players.voices);
  fx.signatures = std::move(players.signatures);
  fx.fire({id::kMatchStart, 500});
  const std::array<std::int32_t, 1> crowd{id::kPreMatchCrowd};
  fx.start_loop(crowd);
  fx.fresh = true;
  spawn_bus_player(commands, *buses, std::move(made->second), Screen::Playing);
  commands.insert_resource(std::move(fx));
  // Inserted only together with the effects, so the early return in `end_match` leaves nothing
  // behind.
  commands.insert_resource(FloorContacts{});
}

void end_match(engine::Commands commands, engine::OptResMut<Effects> fx) {
  if (!fx) return;
  {
    // The audio thread takes its commands from this bus, so posting needs the lock. The inner
    // block releases it before the removal of the resource that holds the bus is requested.
    std::lock_guard lock(fx->bus->mutex);
    fx->bus->bus.cmds.emplace_back(cmd::StopAll{});
  }
  commands.remove_resource<Effects>();
  commands.remove_resource<FloorContacts>();
}

// Gathers one tick's state into a `MatchView`. Effects, simulation and camera are required; the
// other inputs fall back to an empty span, false, 0, null or no intro. The view holds pointers
// into resources, so it is meant for this one call.
void fire_events_system(engine::OptResMut<Effects> fx, engine::OptRes<game::Sim> sim,
                        engine::OptRes<game::TickEvents> events, engine::OptRes<game::Replay> replay,
                        engine::OptRes<setup::GameClips> clips, engine::OptRes<intro::MatchIntro> intro,
                        Cameras cameras, engine::OptResMut<audio::SpeechManager> speech) {
  if (!fx || !sim) return;
  const auto camera = sideline_camera(cameras);
  if (!camera) return;
  std::optional<IntroView> intro_view;
  if (intro) intro_view = IntroView{intro->playing(), intro->phase};
  const MatchView view{
      sim->world,
      events ? std::span<const kovo_sim::Event>(events->events) : std::span<const kovo_sim::Event>(),
      events && events->replaying,
      replay && replay->playing,
      replay ? replay->mode : 0,
      clips ? &clips->bank.timelines : nullptr,
      intro_view,
      *camera,
      speech ? &*speech : nullptr};
  fire_events(*fx, view);
}

using Models = engine::Query<const view::SimPlayer&, const kovo_render::animation::Rig&>;
using Bones = engine::Query<const engine::GlobalTransform&>;

void floor_contacts_system(engine::OptResMut<Effects> fx, engine::OptResMut<FloorContacts> state,
                           engine::OptRes<game::Sim> sim, engine::OptRes<game::Replay> replay,
                           engine::OptRes<game::TickEvents> events, engine::OptRes<game::Paused> paused,
                           engine::OptRes<intro::MatchIntro> intro, Models models, Bones bones,
                           Cameras cameras, engine::OptResMut<kovo_render::crowd::CrowdReactions> crowd) {
  if (!fx || !state || !sim) return;
  const kovo_sim::World& w = sim->world;
  // Contacts are live only in running play: a replay, a frozen game, the intro or a staged
  // sequence clears the flag. `floor_contacts` is still called then, with the flag false and the
  // current heights.
  const bool active = !(replay && replay->playing) && !(events && events->replaying) &&
                      !(paused && paused->frozen) && !(intro && intro->playing()) && !w.staged.sequence;
  const auto camera = sideline_camera(cameras);
  // Each model's contact bone, as high as its global transform stands after this frame's pose.
  std::vector<ModelBone> heights;
  models.each([&](const view::SimPlayer& player, const kovo_render::animation::Rig& rig) {
    ModelBone bone{player.index, std::nullopt};
    // A rig with too few bones, or a bone without a global transform, still adds its player, with
    // no height.
    if (kContactBone < rig.bones.size()) {
      if (const auto g = bones.get(rig.bones[kContactBone])) bone.height = std::get<0>(*g).translation().y;
    }
    heights.push_back(bone);
  });
  const ContactView view{w, active, camera ? &*camera : nullptr, heights, crowd ? &crowd->queue : nullptr};
  floor_contacts(*fx, *state, view);
}

void run_scripts(engine::OptResMut<Effects> fx, engine::OptRes<game::Paused> paused,
                 engine::Res<engine::RealTime> real, engine::OptRes<audio::AudioSettings> settings) {
  if (!fx) return;
  // Stands ahead of the pause test so that a volume changed while the game is frozen is still
  // passed on. Comparing the step also catches a level that differs although the settings are not
  // flagged as changed.
  if (settings && (settings->effects != fx->effects_step || settings.is_changed()))
    fx->set_volumes(settings->effects, settings->speech);
  if (paused && paused->frozen) return;  // no script time passes while the game is paused
  fx->run(real->delta_secs_f64() * 1000.0);
}

}  // namespace

// The ordering carries the data: match events are read after the simulation step that produces
// them, and floor contacts wait for transform propagation because they use the bones' global
// heights. The menu scripts get time only in Menu and Returning, so they stand still during a
// match.
void SfxPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(audio::AudioSettings{});
  app.add_audio_source<SfxBus>();
  app.add_systems(engine::Startup, engine::system(load_menu_sfx).after(audio::load_front_end));
  app.add_systems(engine::OnEnter(Screen::Menu), start_menu_sfx);
  app.add_systems(engine::OnEnter(Screen::Returning), start_return_sfx);
  app.add_systems(engine::Update,
                  engine::system(run_menu_sfx)
                      .run_if(engine::in_state(Screen::Menu) || engine::in_state(Screen::Returning)));
  app.add_systems(engine::OnEnter(Screen::Playing), start_match);
  app.add_systems(engine::OnExit(Screen::Playing), end_match);
  app.add_systems(engine::FixedUpdate, engine::system(fire_events_system)
                                           .in_set(MatchEvents)
                                           .after(game::SimStep)
                                           .run_if(engine::in_state(Screen::Playing)));
  app.add_systems(engine::PostUpdate, engine::system(floor_contacts_system)
                                          .after(engine::TransformPropagate)
                                          .run_if(engine::in_state(Screen::Playing)));
  app.add_systems(engine::Update, engine::system(run_scripts).run_if(engine::in_state(Screen::Playing)));
}

}  // namespace kovo_game::sfx

/*
 * Ties the sound systems to the screens and to the match step. Entering Menu or Playing starts
 * that screen's music, and while Playing the fixed-step systems follow game::SimStep in a set
 * order, so each reads what the step and the systems before it have just produced. The pause
 * system runs on its own in Update and reaches the commentary through the SpeechManager that
 * match_audio resets.
 */
#include "kovo_game/sound/plugin.hpp"

#include <vector>

#include "engine/ecs/state.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/sound/commentary.hpp"
#include "kovo_game/sound/commentary_cues.hpp"
#include "kovo_game/sound/match_events.hpp"
#include "kovo_game/sound/menu_music.hpp"
#include "kovo_game/sound/next_song.hpp"
#include "kovo_game/sound/song_cues.hpp"

namespace kovo_game::audio {

namespace {

// A system under its qualified name, as the schedules' listings show it.
template <class F>
engine::Systems named(F f, const char* name) {
  return engine::system(f).named(name);
}

}  // namespace

void match_audio(engine::Commands commands, engine::ResMut<setup::Disc> disc, engine::ResMut<Sounds> sounds,
                 engine::ResMut<SpeechManager> manager,
                 engine::ResMut<engine::Assets<Streamed>> streamed_songs,
                 engine::ResMut<engine::Assets<song::PathSong>> path_songs,
                 engine::OptRes<AudioSettings> settings, engine::Res<setup::MatchSetup> setup) {
  manager->init(disc->iso, sounds->commentary ? &*sounds->commentary : nullptr);
  // A finished link left from an earlier match would make next_song choose a song at once. The
  // removal is queued ahead of start_song, so it does not hit a link the new song brings.
  commands.remove_resource<song::MusicLink>();
  const std::optional<std::size_t> court = court_position(disc->courts, setup->court);
  start_song(commands, *disc, *sounds, *streamed_songs, *path_songs,
             settings ? settings->music : AudioSettings{}.music, court);
}

void pause_audio(
    engine::Commands commands, engine::OptRes<game::Paused> paused,
    engine::Query<engine::Entity, const engine::AudioSink&, const Part&, const CommentaryVoice*> sinks,
    engine::Res<Sounds> sounds, engine::OptRes<game::Sim> sim, engine::ResMut<SpeechManager> manager,
    engine::Local<bool> was_paused) {
  if (!paused) return;
  const bool p = paused->frozen;
  // Only a switch acts, so the muting, clearing and despawning below happen once per pause or
  // resume, not every frame.
  if (p == *was_paused) return;
  *was_paused = p;
  bool mute = false, drop = false;
  SpeechManager& m = *manager;
  if (m.loaded) {
    if (p) {
      // With path music off, a pause leaves commentary alone: nothing is held, and the voice
      // branch below returns before the sink would be paused.
      if (sounds->path_music) {
        mute = true;
        m.middleware.clear();
        m.held = true;
      }
    } else {
      bool keep = false;
      if (sim) {
        const kovo_sim::World& w = sim->world;
        // A meter counts as full from 50000. In these cases the lines, the queue and the held flag
        // stay as they are; without a Sim nothing is kept and the resume drops the lines.
        keep = w.staged.sequence.has_value() || w.teams[0].meter > 49999 || w.teams[1].meter > 49999;
      }
      if (!keep) {
        drop = true;
        m.middleware.clear();
        m.held = false;
      }
    }
  }
  std::vector<engine::Entity> dropped;
  sinks.each(
      [&](engine::Entity e, const engine::AudioSink& sink, const Part& part, const CommentaryVoice* voice) {
        if (part == Part::Music) return;  // the music plays on under the pause menu
        if (voice != nullptr) {
          // Commentary is silenced rather than paused, so its sink is not stopped here as the
          // other sounds are.
          if (mute) sink.set_volume(0.0f);
          if (drop) dropped.push_back(e);
          return;
        }
        if (p) {
          sink.pause();
        } else {
          sink.play();
        }
      });
  for (const engine::Entity e : dropped) commands.despawn(e);
}

void AudioPlugin::build(engine::App& app) {
  app.add_audio_source<Pcm>();
  app.add_audio_source<Streamed>();
  app.add_audio_source<song::PathSong>();
  // A resource the app inserted before this plugin is kept; the defaults only fill gaps, which
  // lets settings or a substitute loader be put in first.
  app.insert_resource_if_absent(AudioSettings{});
  app.insert_resource_if_absent(Sounds{});
  app.insert_resource_if_absent(SpeechManager{});
  app.insert_resource_if_absent(MusicDuck{});
  app.insert_resource_if_absent(MenuSongCue{});
  app.insert_resource_if_absent(SongLoader{});
  app.add_systems(engine::Startup, named(load_front_end, "audio::load_front_end"));
  // This has no run condition, unlike the match systems below, so the clock also runs in fixed
  // steps outside Playing.
  app.add_systems(engine::FixedUpdate, named(speech_clock, "audio::speech_clock").before(game::SimStep));
  app.add_systems(engine::OnEnter(Screen::Menu), named(first_menu_song, "audio::first_menu_song"));
  const auto menu = engine::in_state(Screen::Menu);
  if (key_sounds != nullptr) key_sounds(app);
  app.add_systems(engine::Update, named(rotate_menu_music, "audio::rotate_menu_music").run_if(menu));
  app.insert_resource_if_absent(Preview{});
  app.add_systems(engine::Update, named(preview_menu_song, "audio::preview_menu_song").run_if(menu));
  app.add_systems(engine::OnEnter(Screen::Playing), named(match_audio, "audio::match_audio"));
  const auto playing = engine::in_state(Screen::Playing);
  // Placed before sfx::MatchEvents, with speech_service after it, so the commentary service runs
  // once both the match sounds and the events are done.
  app.add_systems(engine::FixedUpdate, named(match_sounds, "audio::match_sounds")
                                           .after(game::SimStep)
                                           .before(sfx::MatchEvents)
                                           .run_if(playing));
  app.add_systems(engine::FixedUpdate, named(speech_service, "audio::speech_service")
                                           .after(game::SimStep)
                                           .after(sfx::MatchEvents)
                                           .run_if(playing));
  app.add_systems(engine::FixedUpdate, named(song::cues, "song::cues").after(game::SimStep).run_if(playing));
  // Running after the cues lets a song they mark finished be replaced from the same step on,
  // instead of one step later.
  app.add_systems(
      engine::FixedUpdate,
      named(next_song, "audio::next_song").after(game::SimStep).after(song::cues).run_if(playing));
  // Last in the music chain, so next_song has dealt with a finished path song before this checks
  // whether the match still has the right kind of music.
  app.add_systems(
      engine::FixedUpdate,
      named(playlist_music, "audio::playlist_music").after(game::SimStep).after(next_song).run_if(playing));
  // Not tied to Playing: the system itself returns early when there is no Paused resource, and its
  // remembered state then stays unchanged.
  app.add_systems(engine::Update, named(pause_audio, "audio::pause_audio"));
  app.add_systems(engine::Update, named(apply_volumes, "audio::apply_volumes"));
  app.add_systems(engine::Update, named(duck_music, "audio::duck_music").run_if(playing));
}

}  // namespace kovo_game::audio

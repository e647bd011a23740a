// sound/: music, commentary, sound effects and shoe squeaks, with their sources and volumes.
//
// The music and commentary plugin: the three sound asset types, the audio resources and every
// system of the music, the commentary and the volumes with its schedule and order; and the two
// systems of its own, the start of a match's audio and the pause of every sound.
//
// One fixed step of a match runs the speech clock before the match step, then, after it, the
// match's sound events and the commentary service, and the music's rotation and playlist.
#pragma once

#include "engine/app/app.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"
#include "engine/platform/audio.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/sound/song.hpp"
#include "kovo_game/sound/sources.hpp"
#include "kovo_game/sound/speech_manager.hpp"
#include "kovo_game/sound/volume.hpp"

namespace kovo_game::audio {

// On entering Playing: the speech manager's per-match reset, then the match's music for its court.
void match_audio(engine::Commands commands, engine::ResMut<setup::Disc> disc, engine::ResMut<Sounds> sounds,
                 engine::ResMut<SpeechManager> manager,
                 engine::ResMut<engine::Assets<Streamed>> streamed_songs,
                 engine::ResMut<engine::Assets<song::PathSong>> path_songs,
                 engine::OptRes<AudioSettings> settings, engine::Res<setup::MatchSetup> setup);

// Update: when the match's pause switches, every sound but the music pauses or plays on; a
// commentary line is muted by a pause (with path music on) and dropped by the resume, unless a
// staged special move plays or a meter is full.
void pause_audio(
    engine::Commands commands, engine::OptRes<game::Paused> paused,
    engine::Query<engine::Entity, const engine::AudioSink&, const Part&, const CommentaryVoice*> sinks,
    engine::Res<Sounds> sounds, engine::OptRes<game::Sim> sim, engine::ResMut<SpeechManager> manager,
    engine::Local<bool> was_paused);

struct AudioPlugin {
  // The front end's key sounds, the menus' own (menu/flows/menu_sounds): the client hands in the
  // call that adds their system, which the plugin makes in its place among the menu music's
  // systems; none adds no key sounds.
  void (*key_sounds)(engine::App& app) = nullptr;
  void build(engine::App& app);
};

}  // namespace kovo_game::audio

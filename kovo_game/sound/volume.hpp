// Sink volumes of the audio front end: the gain of a volume step, the volume of each group and
// the ducking of match music under commentary.
//
// A volume step s (0..10, larger steps count as 10) has the gain g(s) = (min(s, 10) / 10)^2 in
// single precision. Music plays at g(music), and at 55 per cent of it while a match plays; match
// music is further multiplied by the duck level. Effects clips play at g(effects), commentary at
// g(speech), and the sound-effects bus at 1 (it applies its own volumes).
#pragma once

#include <cstdint>

#include "engine/app/time.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "engine/ecs/system.hpp"
#include "engine/platform/audio.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/settings/volumes.hpp"

namespace kovo_game::audio {

// Match music plays at this share of the music gain.
inline constexpr float kMatchMusicShare = 0.55f;

// The gain of a volume step.
[[nodiscard]] float gain(std::uint8_t step);

// Markers of sound entities.
struct MenuSong {};         // a front-end song or a preview of one
struct MatchSong {};        // the running match's music
struct PlaylistSong {};     // beside MatchSong when the match plays a front-end song from the list
struct CommentaryVoice {};  // a commentary line

// The multiplier of match music while commentary speaks: `level` moves towards `target` at
// `rate` multiplier units per second.
struct MusicDuck {
  float level = 1.0f;
  float target = 1.0f;
  float rate = 0.0f;
  friend bool operator==(const MusicDuck&, const MusicDuck&) = default;
};

// The volume of a sink in group `part`: its group's base (the music base at 55 per cent while
// `playing`) times `duck` for match music while `playing`, else times 1.
[[nodiscard]] float volume_of(Part part, const AudioSettings& settings, bool playing, bool match_song,
                              float duck);

// Moves the duck one frame of `delta_secs` towards its target; true when the level changed. A
// new match song (`new_song`) first resets the duck to 1 without a move.
bool step_duck(MusicDuck& duck, float delta_secs, bool new_song);

// Update: sets every sink with a volume group from the settings, only when they changed since
// the system's last run.
void apply_volumes(engine::OptRes<AudioSettings> settings, engine::Res<engine::State<Screen>> screen,
                   engine::OptRes<MusicDuck> duck,
                   engine::Query<const engine::AudioSink&, const Part&, const MatchSong*> sinks);

// Update while Playing: moves the duck by the frame time and sets the match music's sinks.
void duck_music(engine::Res<engine::RealTime> time, engine::ResMut<MusicDuck> duck,
                engine::OptRes<AudioSettings> settings,
                engine::Query<const engine::AudioSink&, engine::With<MatchSong>> songs,
                engine::Query<engine::Entity, engine::Added<MatchSong>> started);

}  // namespace kovo_game::audio

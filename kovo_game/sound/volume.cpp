/*
 * Turns settings, screen and duck level into sink volumes along two paths. `apply_volumes`
 * rewrites all grouped sinks after a settings change, while `duck_music` rewrites only the match
 * music when the duck level moves. Both must reach the same number for match music, or its volume
 * would jump whenever the other path runs.
 */
#include "kovo_game/sound/volume.hpp"

#include <algorithm>
#include <cmath>

namespace kovo_game::audio {

// Squaring makes low steps quieter than a straight line would: step 5 gives 0.25, not 0.5.
float gain(std::uint8_t step) {
  const float s = static_cast<float>(std::min<std::uint8_t>(step, 10)) / 10.0f;
  return s * s;
}

float volume_of(Part part, const AudioSettings& settings, bool playing, bool match_song, float duck) {
  switch (part) {
    case Part::Music: {
      const float base = playing ? gain(settings.music) * kMatchMusicShare : gain(settings.music);
      return playing && match_song ? base * duck : base;
    }
    case Part::Effects:
      return gain(settings.effects);
    case Part::Speech:
      return gain(settings.speech);
    case Part::Bus:
      break;
  }
  return 1.0f;
}

bool step_duck(MusicDuck& duck, float delta_secs, bool new_song) {
  // The reset makes level and target equal, so the next line returns false and no sink is written
  // for the new song.
  if (new_song) duck = MusicDuck{};
  if (duck.level == duck.target) return false;
  const float step = delta_secs * duck.rate;
  // Landing exactly on the target avoids overshoot and lets the equality test above end the move
  // in the next frame.
  if (std::fabs(duck.target - duck.level) <= step) {
    duck.level = duck.target;
  } else if (duck.target > duck.level) {
    duck.level += step;
  } else {
    duck.level -= step;
  }
  return true;
}

void apply_volumes(engine::OptRes<AudioSettings> settings, engine::Res<engine::State<Screen>> screen,
                   engine::OptRes<MusicDuck> duck,
                   engine::Query<const engine::AudioSink&, const Part&, const MatchSong*> sinks) {
  if (!settings || !settings.is_changed()) return;
  const bool playing = screen->get() == Screen::Playing;
  const float level = duck ? duck->level : 1.0f;
  sinks.each([&](const engine::AudioSink& sink, const Part& part, const MatchSong* match) {
    sink.set_volume(volume_of(part, *settings, playing, match != nullptr, level));
  });
}

void duck_music(engine::Res<engine::RealTime> time, engine::ResMut<MusicDuck> duck,
                engine::OptRes<AudioSettings> settings,
                engine::Query<const engine::AudioSink&, engine::With<MatchSong>> songs,
                engine::Query<engine::Entity, engine::Added<MatchSong>> started) {
  bool new_song = false;
  started.each([&](engine::Entity) { new_song = true; });
  MusicDuck& d = *duck;
  if (!step_duck(d, time->delta_secs(), new_song)) return;
  // The same product as `volume_of` for match music while playing; change the two together.
  const float volume = gain(settings ? settings->music : AudioSettings{}.music) * kMatchMusicShare * d.level;
  songs.each([&](const engine::AudioSink& sink) { sink.set_volume(volume); });
}

}  // namespace kovo_game::audio

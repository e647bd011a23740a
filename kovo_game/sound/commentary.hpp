// The commentary service: each fixed step of a match it takes at most one player request and one
// commentary request from the speech queue, chooses a line for each, hands a player's line to the
// sound effects and plays a commentary line itself, one at a time, on the speech volume: the
// bank's data file is read on the first line of that bank and kept for the run, the music ducks
// under the line and comes back within 0.1 s of its end, and the events log gets a line for each.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/app/asset.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/sound/sfx.hpp"
#include "kovo_game/sound/sources.hpp"
#include "kovo_game/sound/speech_manager.hpp"
#include "kovo_game/sound/volume.hpp"

namespace kovo_game::audio {

// The archive of the commentary banks' data files.
inline constexpr std::string_view kSpeechData = "/SPEECH/SPCHDATS.BIG";

// The music's duck target under commentary for music step m: 1 at step 0, else D / L with
// L = m x 980 / 100 and D = L x 65 / 100 in whole numbers.
[[nodiscard]] float duck_target(std::uint8_t music_step);

// A line of the events log: the simulation's update count less one (0 at 0), a tab and `text`,
// flushed. An output error is the stream's; nothing is thrown.
void log_audio(game::EventLog& log, const game::Sim& sim, std::string_view text);

using CommentaryVoices = engine::Query<engine::Entity, engine::With<CommentaryVoice>>;

// What the service and `play_commentary` work with.
struct CommentaryContext {
  engine::Commands& commands;
  kovo_assets::iso::Iso& disc;
  Sounds& sounds;
  SpeechManager& manager;
  engine::Assets<Pcm>& clips;
  AudioSettings settings;
  sfx::Effects* effects = nullptr;
  MusicDuck* duck = nullptr;
  bool lesson = false;
  game::EventLog* log = nullptr;
  const game::Sim* sim = nullptr;
};

// Plays the chosen commentary line for event `event`, cutting any playing line; false when it
// plays nothing (its data file is not in the archive, speech is held or at step 0, a line plays
// that may not be cut, the bank does not read, or no stream starts at the line).
bool play_commentary(CommentaryContext& c, const kovo_audio::speech::CommentaryChoice& choice,
                     std::uint16_t event, CommentaryVoices& voices);

// FixedUpdate while Playing, after the match cues and the match's sound events.
void speech_service(engine::Commands commands, engine::ResMut<setup::Disc> disc,
                    engine::ResMut<Sounds> sounds, engine::ResMut<SpeechManager> manager,
                    engine::ResMut<engine::Assets<Pcm>> clips, engine::OptRes<AudioSettings> settings,
                    CommentaryVoices voices, engine::OptResMut<sfx::Effects> effects,
                    engine::OptResMut<MusicDuck> duck, engine::OptRes<story::Running> running,
                    engine::OptResMut<game::EventLog> log, engine::OptRes<game::Sim> sim);

}  // namespace kovo_game::audio

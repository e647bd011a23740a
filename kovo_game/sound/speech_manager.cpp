/*
 * Reads the speech data once per run, readies the manager for each match and keeps the speech
 * clock. The first `init` builds what later calls only partition anew.
 */
#include "kovo_game/sound/speech_manager.hpp"

#include "engine/app/log.hpp"
#include "kovo_audio/speech/speech_lookup.hpp"

namespace kovo_game::audio {

void SpeechManager::init(kovo_assets::iso::Iso& disc, kovo_audio::speech::Commentary* commentary) {
  if (!loaded) {
    middleware = kovo_audio::speech::SpeechMiddleware(counter);
    auto speech = kovo_audio::speech::PlayerSpeech::load(disc);
    if (speech) {
      player_speech = std::move(*speech);
    } else {
      engine::log::warn("audio", "player speech: {}", speech.error().to_string());
    }
    engine::log::info("audio",
                      "player speech: {} of {} line-table rows known; players' own lines stay silent",
                      kovo_audio::speech_lookup::known_rows(), kovo_audio::speech_lookup::kTableRows);
    // Set after a failed load too, so the files are not tried again in this run.
    loaded = true;
  }
  player_speech.headers.partition(counter);
  if (commentary != nullptr) commentary->partition(counter);
  // Moves on only after the partitions above, so the players' lines and the commentary get the
  // same share.
  ++counter;
  player_target.reset();
  open = true;
  playing = false;
  may_interrupt = true;
  held = false;
  last_shot_kind = 255;
  last_basket_code = 2;
  opened = 0;
  few_named = false;
}

void speech_clock(engine::ResMut<SpeechManager> manager) {
  SpeechManager& m = *manager;
  ++m.ticks;
  // Worked out from the full count, so rounding never adds up: ticks 1, 2 and 3 give 1, 3 and 5.
  m.clock = static_cast<std::uint32_t>(m.ticks * 100 / 60);
}

}  // namespace kovo_game::audio

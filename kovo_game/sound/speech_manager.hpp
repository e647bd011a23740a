// The match's speech in one resource: the request queue with its selector, the players' speech
// tables, the speech clock, the switches that open, hold and interrupt speech, and what the match
// sound cues remember between events.
//
// Channel 0 of the queue carries the players' lines, channel 1 the commentary. The speech files
// are read once per run, at the first `init`; every `init` (one at start-up, one per match)
// moves the once-only lines to the next share and resets the per-match fields. The counts, the
// last shooter, the rebound counter and the clock run on for the whole run.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/ecs/system.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_audio/speech/banks.hpp"
#include "kovo_audio/speech/requests.hpp"

namespace kovo_game::audio {

// The player who speaks next and the two words passed on when his line plays.
struct PlayerTarget {
  std::uint64_t player = 0;
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  friend bool operator==(const PlayerTarget&, const PlayerTarget&) = default;
};

struct SpeechManager {
  kovo_audio::speech::SpeechMiddleware middleware{0};
  std::optional<PlayerTarget> player_target;
  kovo_audio::speech::PlayerSpeech player_speech;
  std::uint64_t last_shooter = 0;
  std::uint8_t last_shot_kind = 255;  // 0 shot, 1 layup, 2 slam, 3 slam in a leap, 255 none
  std::uint64_t ticks = 0;            // fixed steps counted by `speech_clock`
  std::uint32_t counter = 0;          // the selector's seed and the once-only lines' share
  std::uint32_t steal_count = 0;
  std::uint32_t violation_count = 0;
  std::uint32_t rebound_counter = 0;
  std::uint32_t clock = 0;  // 1/100 s: ticks x 100 / 60
  std::uint32_t basket_count = 0;
  std::uint32_t last_basket_code = 2;
  std::uint32_t opened = 0;  // 1 once the match's opening line was asked for
  bool loaded = false;       // the disc's player speech files were read
  bool open = false;         // requests are accepted
  bool playing = false;      // a commentary line is playing
  bool may_interrupt = false;
  bool held = false;
  bool few_named = false;  // fewer than two of the six players are named by the dunker words

  // The first call makes the middleware from the counter and reads the players' speech (a
  // failure is one warning, "player speech: {error}", and silent players for the run). Every
  // call partitions the once-only lines of the players' banks and of `commentary` by the counter,
  // advances it, clears the player target, opens requests and resets the match's flags.
  void init(kovo_assets::iso::Iso& disc, kovo_audio::speech::Commentary* commentary);
};

// FixedUpdate, before the match step, always: one more step on the speech clock.
void speech_clock(engine::ResMut<SpeechManager> manager);

}  // namespace kovo_game::audio

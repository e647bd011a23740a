// The sound settings as they stand: the live volume levels, the volume group of each playing sound
// and the mono switch.
#pragma once

#include <atomic>
#include <cstdint>

namespace kovo_game::audio {

// The live volume levels, 0..10 each.
struct AudioSettings {
  std::uint8_t music = 10;
  std::uint8_t effects = 10;
  std::uint8_t speech = 10;
  friend bool operator==(const AudioSettings&, const AudioSettings&) = default;
};

// The volume group of a playing sound entity.
enum class Part : std::uint8_t {
  Music = 0,    // the music step's gain (55 per cent of it while a match plays)
  Effects = 1,  // the effects step's gain
  Speech = 2,   // the speech step's gain
  Bus = 3,      // always 1: the sound-effects bus applies its own volumes
};

// While set, every two-channel sound plays as the average of its channels.
inline std::atomic<bool> MONO{false};

}  // namespace kovo_game::audio

// The audio front end's records that the shell writes: the live volumes, the mono switch and the
// soundtrack settings copied from the options.
#pragma once

#include <array>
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

// The soundtrack settings word (options bytes 4..7) and two soundtrack flags (bytes 23 and 25).
struct Sounds {
  std::array<std::uint8_t, 4> soundtrack{};
  std::uint8_t soundtrack_flag_a = 0;
  std::uint8_t soundtrack_flag_b = 0;
  friend bool operator==(const Sounds&, const Sounds&) = default;
};

}  // namespace kovo_game::audio

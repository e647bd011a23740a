// The staged special move's running records: the sequence, its per-role native clocks and the
// match's variant memory. Plans, the configuration, playback and the encodings are built on these
// records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kovo_sim::brevanto {

// The staged special-move configuration: plans, region map, varieties, hand tracks. Shared and
// read only inside a world.
struct Config;

// Plays one role's disc animation the way the console's own animation player does.
struct NativeClock {
  float phase = 0.0f;          // the phase the role shows
  float shown = 0.0f;          // the phase last shown while active
  float rate = 1.0f;           // frames per tick
  float next_rate = 1.0f;      // the rate of the incoming track
  float final_phase = -1.0f;   // held when the clock runs out; -1 none
  float next_phase = 0.0f;     // start phase of the incoming track
  std::int32_t duration_counter = 0;  // ticks counted against the track's limit, -1..10001
  std::uint32_t manager_tick = 0;     // sequence frame of the last update, at most 10000
  std::array<float, 3> position{};
  std::array<float, 3> last_position{};
  std::uint16_t incoming_track = 0;   // below 1024
  std::uint16_t current_track = 0;    // below 1024
  std::uint8_t blend = 0;             // 0..6: the hand-over from current to incoming track
  std::uint8_t delay = 0;             // 0..7: ticks before a delayed playback takes its phase
  bool active = false;
  bool operator==(const NativeClock&) const = default;
};

// One running (or waiting) staged special move.
struct Sequence {
  std::array<std::optional<std::size_t>, 7> actors{};  // role -> bound player; role 6 never bound
  std::array<std::optional<NativeClock>, 7> clocks{};
  std::uint32_t script = 0;    // the running plan's id, 0..69
  std::size_t shooter = 0;     // who cashed the meter
  std::size_t team = 0;        // team 0 plays the plan mirrored (x and facing negated)
  std::uint32_t frame = 0;
  std::uint32_t freeze = 0;    // ticks already waited at the hold frame
  bool resume = false;
  std::uint8_t level = 2;
  std::uint8_t finishing = 0;  // bit r: role r's player left the plan for a finish move
  bool operator==(const Sequence&) const = default;
};

// Per region, a 4-bit mask of the variant slots already played (values 0..15).
struct Variety {
  std::array<std::uint8_t, 13> masks{};
  bool operator==(const Variety&) const = default;
};

}  // namespace kovo_sim::brevanto

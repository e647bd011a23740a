// What a player's body shows on a tick: the clip and frame of his running move, catch, stand or
// locomotion, and whether it is fading in over an earlier pose. The world answers it
// (World::channel); the contacts, the held ball, the AI and the client's view all read the same
// record, so the screen never shows another clip than the one the match was played with.
#pragma once

#include <cstdint>
#include <optional>

#include "kovo_sim/body/clip_ref.hpp"
#include "kovo_sim/body/trick.hpp"

namespace kovo_sim::body::channel {

// A fade in progress: the tick reached and its length, both in ticks.
struct Fade {
  std::uint16_t tick = 0;
  std::uint16_t length = 0;
  bool operator==(const Fade&) const = default;
};

struct Channel {
  std::uint32_t fading = 0;           // 1 while `clip` fades in over `from`
  float weight = 0.0f;                // share of `clip` while fading, 0..1
  std::optional<std::uint16_t> clip;  // the clip shown
  float frame = 0.0f;                 // its frame
  ClipRef from;                       // the earlier pose being faded out
  std::optional<Fade> fade;
  bool gait = false;  // the player's base clip (stand or locomotion): the view drives it itself
  bool operator==(const Channel&) const = default;
};

// What a replayed script showed on the tick before (fading 2: fewer than two frames had elapsed,
// there is no tick before).
struct PreviousShown {
  std::uint32_t fading = 2;
  float weight = 0.0f;
  std::optional<std::uint16_t> clip;
  float frame = 0.0f;
  bool operator==(const PreviousShown&) const = default;
};

// The full replay of a player's scripted move (World::move_steps), for the flight tick.
struct MoveSteps {
  std::uint32_t fading = 0;
  float weight = 0.0f;
  std::optional<std::uint16_t> clip;
  float frame = 0.0f;
  trick::Run run;  // the replay's whole state
  ClipRef from;    // the fade source
  PreviousShown previous;
  std::uint32_t script = 0;  // native address of the script replayed
  std::uint32_t frames = 0;  // frames elapsed
  std::uint16_t limit = 0;   // the frame limit used (0xFFFF none)
  std::uint8_t done = 0;     // the script handed back to locomotion
  // What the replay's step of this tick reported (its marks and flags); empty when the replay
  // ended on an earlier tick.
  trick::RunStep step;
  bool operator==(const MoveSteps&) const = default;
};

// The jump-shot kind whose script has this native address: the first kind in table order, so
// kinds 24..26, which repeat the scripts of 8..10, are never found. None for other addresses.
[[nodiscard]] std::optional<std::uint8_t> shot_of_script(std::uint32_t script);

}  // namespace kovo_sim::body::channel

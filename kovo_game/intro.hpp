// The match intro: the staged parts played before the opening toss. Here the records as the match
// view reads them; the intro's start and step fill them in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "kovo_sim/brevanto/brevanto.hpp"

namespace kovo_game::intro {

// One staged sequence to play.
struct Part {
  std::array<std::optional<std::size_t>, kovo_sim::brevanto::kRoleCount> binding{};  // role -> player
  kovo_sim::brevanto::SequencePlan plan;
  std::size_t timeline = 0;  // the staged timeline of the bank
  std::size_t hoop = 0;      // always 0 for the intro
  bool mirrored = false;     // always false for the intro
  bool from_intro = true;    // the players outside the part are hidden while it shows
};

// Replaced at every match start; `current` none once the intro is over (or never started).
struct MatchIntro {
  std::optional<Part> current;
  std::deque<Part> queue;
  std::uint32_t phase = 0;  // 0 playing, 1 holding, 2 slow replay
  float phase_time = 0.0f;  // frames: within the hold, or the slow replay's position
  float clock = 0.0f;       // frames: the playing position within the current part
  bool held = false;        // the current part's hold has been played
  bool slowed = false;      // the current part's slow replay has been played
};

}  // namespace kovo_game::intro

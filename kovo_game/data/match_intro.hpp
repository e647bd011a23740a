// The match intro as the rest of the match reads it: the staged parts it plays before the opening
// toss and where it stands in the current one. The intro's choice of parts and its clock are
// match/court/intro_scenes.hpp; the view poses the bound players from the current part, the HUD covers
// itself while one plays, and the sounds play the slowed stretch over the replay loop.
//
// Times count frames at 60 a second.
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
  friend bool operator==(const Part&, const Part&) = default;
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
  friend bool operator==(const MatchIntro&, const MatchIntro&) = default;

  // A part is playing (the world waits for it).
  [[nodiscard]] bool playing() const { return current.has_value(); }
  // A part is playing its slowed stretch again.
  [[nodiscard]] bool slowed_stretch() const { return current.has_value() && phase == 2; }
};

}  // namespace kovo_game::intro

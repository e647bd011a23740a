// What is being staged now: a running special move of the world or the intro's staged part, seen
// one way by the player sync, the ball sync and the camera. Built afresh whenever asked for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kovo_sim/brevanto/brevanto.hpp"

namespace kovo_assets::timeline {
struct ScriptBank;
}
namespace kovo_sim {
class World;
}
namespace kovo_game::intro {
struct MatchIntro;
}

namespace kovo_game::view {

// One actor's pose as the plan shows it. The figure turns about +y by heading + pi.
struct StagingPose {
  static constexpr std::uint8_t kOnce = 0, kLoops = 1, kUnset = 2;
  std::string clip;                 // disc animation name
  std::array<float, 3> position{};  // court feet (x, height, z)
  float heading = 0.0f;             // radians
  float time = 0.0f;                // clip frames
  std::uint8_t mirror = 0;          // nonzero: the clip plays mirrored
  std::uint8_t loop = kUnset;
};

// The plan and the sequence are the world's or the intro's: use a Staging only while those live
// unchanged (within one system run).
struct Staging {
  std::array<std::optional<std::size_t>, kovo_sim::brevanto::kRoleCount> actors{};  // role -> player
  const kovo_sim::brevanto::SequencePlan* plan = nullptr;                           // never null
  const kovo_sim::brevanto::Sequence* sequence = nullptr;  // the world's, or null for the intro
  std::uint64_t timeline = 0;                              // the plan id
  std::uint64_t hoop = 0;                                  // the hoop the staged side attacks
  std::uint8_t camera = 0;   // 0, or the finish's camera byte once the plan runs past its end
  float camera_time = 0.0f;  // frames, for the staged camera
  float pose_time = 0.0f;    // frames: poses, ball cues and display phases
  bool mirrored = false;     // court x and headings negated
  bool hide_others = false;  // players without a role are hidden

  // Player i's pose; none when he has no role, his role was released back to play, the plan
  // poses no one in it now or the bank names no clip for it.
  [[nodiscard]] std::optional<StagingPose> pose(std::size_t i,
                                                const kovo_assets::timeline::ScriptBank& bank) const;
};

// The world's running special move first, else the intro's staged part; none outside both.
[[nodiscard]] std::optional<Staging> staging(const kovo_sim::World& world, const intro::MatchIntro* intro);

}  // namespace kovo_game::view

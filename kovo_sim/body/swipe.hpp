// Steal swipes: a short scripted arm swipe at the ball. The world starts one with a swipe script
// chosen by the height class of `by_height` and asks each tick what the swiping body shows, its
// pose and how far the swiping hand is from the ball.
//
// The swipe script table:
//
//   row  native script  records    S (frames)  F (ticks)
//   0    0x457524       389, 388   23.0        22
//   1    0x457577       393, 392   23.0        27
//   2    0x4575C9       387, 386   23.0        25
//   3    0x45761B       391, 390   23.0        27
//   4    0x45766D       399, 398   30.0        35
//
// The first four ticks blend from what showed before into frame 0 of the swipe's record; from
// tick 5 the clip's S frames play over F ticks (frame min(t - 4, F) x S / F) and hold the last.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "kovo_sim/body/clip_ref.hpp"
#include "kovo_sim/body/pose.hpp"
#include "kovo_sim/core/rng.hpp"

namespace kovo_sim::body::swipe {

struct Row {
  std::uint32_t script = 0;
  std::array<std::uint16_t, 2> records{};
  float span = 0.0f;        // S: the clip's frames played
  std::uint16_t ticks = 0;  // F: over this many ticks
};

inline constexpr std::array<Row, 5> kRows{{
    {0x457524, {389, 388}, 23.0f, 22},
    {0x457577, {393, 392}, 23.0f, 27},
    {0x4575C9, {387, 386}, 23.0f, 25},
    {0x45761B, {391, 390}, 23.0f, 27},
    {0x45766D, {399, 398}, 30.0f, 35},
}};

// The row of a swipe script; a script above 4 is a broken invariant.
[[nodiscard]] const Row& row(std::uint8_t script);
// The length in ticks of a swipe script (F).
[[nodiscard]] std::uint16_t script_length(std::uint8_t script);

struct Swipe {
  std::uint8_t script = 0;  // swipe kind 0..4
  std::uint16_t record = 0;
  ClipRef from;            // what showed before the swipe began
  std::uint16_t tick = 0;  // ticks since the swipe started
  bool tested = false;     // the steal test has been made
  bool operator==(const Swipe&) const = default;

  // The clip frame at this tick once the swipe shows its own record (tick 5 and later).
  [[nodiscard]] float clip_frame() const;
  // The record and whole frame shown: `from` (its frame truncated, saturating) during ticks 0..4,
  // none then without `from`; afterwards the swipe's record at its clip frame truncated.
  [[nodiscard]] std::optional<std::pair<std::uint16_t, std::int32_t>> shown() const;
  // How the body pose is sampled: after tick 4 the record at its clip frame; until then a blend
  // from `from` into frame 0 with weight (tick + 1) / 5, or frame 0 alone without `from`. A record
  // the poses do not hold does not sample.
  [[nodiscard]] pose::Recipe recipe() const;
};

// The height class of a swipe from the two heights the swipe start compares: 3 when b is within
// 1.5 ft of a, 2 when it is above that, no draw either way; otherwise one draw, 0 for an odd one
// and 1 for an even one.
[[nodiscard]] std::uint8_t by_height(rng::Rng& generator, float a, float b);

// How far the swiping hand is from the ball: the hand point of the shown record and frame (record
// 0xFFFFFFFF when nothing shows), hand 1 when `flags` has 0x8 and hand 2 otherwise, without the
// extra offset; the straight distance to the ball in feet.
[[nodiscard]] float distance(const pose::WorldPose& pose,
                             const std::optional<std::pair<std::uint16_t, std::int32_t>>& shown,
                             std::uint32_t flags, const pose::Scales& scales, const pose::Vec3& ball,
                             float extra);

}  // namespace kovo_sim::body::swipe

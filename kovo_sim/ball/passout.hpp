// The kinds of special pass: the glass pass, played off the backboard, and the head pass-out,
// thrown off the head of the passer's guard.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "kovo_sim/body/pose.hpp"

namespace kovo_sim::ball::passout {

struct Board {
  bool operator==(const Board&) const = default;
};
struct Head {
  std::size_t defender = 0;
  bool operator==(const Head&) const = default;
};
using PassoutKind = std::variant<Board, Head>;

// Where the hand of a pass-out toss holds the ball at `toss_frame` of `clip`: the clip's pose at
// that frame placed at `base` (x, height, z), moved by the clip's own travel on the floor since
// `start_frame` when `root_motion` is set and both frames pose, turned to `facing` (1024ths) and
// sized by `scales`; the hand is the first when the frame's state word has bit 8, else the
// second, and the point sits `radius` out from it. None when the clip has no pose at `toss_frame`.
[[nodiscard]] std::optional<std::array<float, 3>> hand_at(const body::pose::Poses& poses, std::uint16_t clip,
                                                          bool root_motion, float start_frame,
                                                          std::uint8_t toss_frame,
                                                          const std::array<float, 3>& base,
                                                          std::int32_t facing,
                                                          const body::pose::Scales& scales, float radius);

}  // namespace kovo_sim::ball::passout

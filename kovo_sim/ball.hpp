// The ball record the world holds. Its physics (flight, bounce, rim and board contacts) and its
// life each tick are built on this record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "kovo_sim/kovo.hpp"

namespace kovo_sim::ball {

// Who has the ball: Held 0 (with the holder's player index), Shot 1, Pass 2, Loose 3.
struct Held {
  std::size_t holder = 0;
  bool operator==(const Held&) const = default;
};
struct Shot {
  bool operator==(const Shot&) const = default;
};
struct Pass {
  bool operator==(const Pass&) const = default;
};
struct Loose {
  bool operator==(const Loose&) const = default;
};
using BallState = std::variant<Held, Shot, Pass, Loose>;

// The shot record, written by the shot launch and copied whole into the ball.
struct ShotFlight {
  std::size_t shooter = 0;
  std::size_t hoop = 0;
  std::uint32_t points = 1;     // 1 or 2; 2 is a long-range shot
  std::uint8_t level = 0;       // special-move level of the shot, 0..2
  std::uint8_t swatters = 0;    // bit min(i, 7) for player i; carried and saved only
  std::optional<kovo::Basket> slam;  // the basket to score for a dunk or alley-oop
  bool make = false;            // the odds said this shot goes in
  bool at_rim = false;          // a lay-in or dunk; required when `slam` is set
  bool operator==(const ShotFlight&) const = default;
};

// Where a pass goes: Receiver 0, Glass 1, Player 2 (a toss to that player), Hoop 3 (a toss at a hoop).
struct ToReceiver {
  bool operator==(const ToReceiver&) const = default;
};
struct ToGlass {
  bool operator==(const ToGlass&) const = default;
};
struct ToPlayer {
  std::size_t player = 0;
  bool operator==(const ToPlayer&) const = default;
};
struct ToHoop {
  std::size_t hoop = 0;
  bool operator==(const ToHoop&) const = default;
};
using PassTarget = std::variant<ToReceiver, ToGlass, ToPlayer, ToHoop>;

// The pass record, written by the pass launch and the pass-outs.
struct PassFlight {
  PassTarget target;
  std::size_t thrower = 0;
  std::size_t receiver = 0;       // equals `thrower` for a toss to oneself
  std::uint64_t release_tick = 0;
  std::uint8_t no_steal = 0;      // 255: opponents cannot intercept (pass-outs)
  std::uint8_t catch_row = 255;   // 255 none
  bool operator==(const PassFlight&) const = default;
};

inline constexpr float kRadius = 0.46875f;

struct Ball {
  float radius = kRadius;
  std::array<float, 3> position{0.0f, kRadius, 0.0f};  // centre (x, height, z), feet
  std::array<float, 3> velocity{};                     // feet per second
  BallState state = Loose{};
  std::optional<ShotFlight> shot;
  std::optional<PassFlight> pass;
  // Seconds: remaining flight time, planned flight time, flight time at launch.
  std::array<float, 3> flight_time{};
  std::array<float, 3> spin_axis{1.0f, 0.0f, 0.0f};
  float spin = 0.0f;              // radians per tick, never negative
  bool airborne = false;
  bool in_net = false;
  bool clean_bounce = false;
  bool under_rim = true;
  float ceiling = -1.0f;          // negative: no ceiling
  bool soft_net = false;
  bool rebound = false;           // only while Loose: off a missed shot that touched the hoop
  bool touched = false;           // only while Shot: the shot touched rim, bracket or board
  std::array<float, 3> moved{};   // displacement over the last tick
  std::array<std::optional<std::uint8_t>, 2> credit{};  // per team: credited when a loose ball drops
  std::array<bool, 2> long_range{true, true};           // per team: a dropping loose ball counts long
  std::optional<std::uint8_t> last_shooter;
  bool last_shot_made = false;
  bool operator==(const Ball&) const = default;

  // The holder's index while the ball is held.
  [[nodiscard]] std::optional<std::size_t> holder() const {
    if (const auto* h = std::get_if<Held>(&state)) return h->holder;
    return std::nullopt;
  }
};

}  // namespace kovo_sim::ball

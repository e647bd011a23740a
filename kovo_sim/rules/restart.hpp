// Restart geometry: where each player stands for an inbound, which way he faces, and how the
// restarting team picks its restart kind and its inbounder, receiver and third man.
//
// Six restart kinds, each a row of three spots for the offence (the restarting team) and three
// for the defence, stored as team 1 sees the court (team 0 mirrors x): kinds 0 and 1 the far end
// line, 2 and 5 the side lines, 3 and 4 the near end line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kovo_sim::rules::restart {

// Per team, three heights in feet (each player's reach / 1.5694, at least 4), team 0 first.
using Feet = std::array<std::array<float, 3>, 2>;

// A spot: position (x, 0, z, 1), the point it faces (x, 0, z, 1) and the facing in 1024ths.
struct RestartSpot {
  std::array<float, 4> position{};
  std::array<float, 4> facing_point{};
  std::uint32_t angle = 0;
  bool operator==(const RestartSpot&) const = default;
};

// The spot of one slot. `kind` above 5 plays as 5; `slots` are the plan's three slot values (a
// player's place in his team, 0..2; larger values count as 2); `team` must be 0 or 1 and `slot`
// 0..2 (a broken invariant otherwise). Spots beyond |x| 42 (else |z| 26.5) move outward by a
// quarter of the player's height over 4 ft, up to 1 ft.
[[nodiscard]] RestartSpot spot_at(std::size_t kind, const std::array<std::size_t, 3>& slots,
                                  std::size_t restarting_team, std::size_t team, std::size_t slot,
                                  const Feet& feet);

// A restart plan: the kind and the three slot values (inbounder, receiver, third man).
struct Plan {
  std::size_t kind = 0;
  std::array<std::size_t, 3> slots{};
  bool operator==(const Plan&) const = default;
};

// The spot of `player` (his place in his team): the plan slot that names him, or his own place
// when none does.
[[nodiscard]] RestartSpot spot(const Plan& plan, std::size_t restarting_team, std::size_t team,
                               std::size_t player, const Feet& feet);

// What the AI's inbound gives the plan.
struct PlanInput {
  std::uint32_t mode = 0;  // 1: the inbounder is `given`
  std::size_t given = 0;
  std::uint32_t side = 0;                            // 0 mirrors x
  std::array<std::array<float, 2>, 3> candidates{};  // the three slots' positions (x, z)
  std::array<float, 2> reference{};                  // where the ball went dead (x, z)
  std::size_t default_kind = 0;
  std::array<std::size_t, 3> slots{};
  std::uint32_t count = 0;
  std::array<float, 3> heights{4.0f, 4.0f, 4.0f};
  bool kind_by_nearest_spot = false;
  bool role_a = false;
  bool role_b = false;
  bool role_c = false;
  bool inbounder_kind_two = false;
};

struct PlanChoice {
  std::size_t kind = 0;
  std::size_t inbounder = 0;
  std::size_t receiver = 0;
  std::size_t third = 0;
  bool operator==(const PlanChoice&) const = default;
};

// The restart kind and the roles of the restarting team's three slots.
[[nodiscard]] PlanChoice plan(const PlanInput& input);

// The opening-toss spots of a team's first, second and third player (team 1 mirrors x).
inline constexpr std::array<std::array<float, 2>, 3> kTossSpots{
    {{-3.25f, 0.0f}, {3.25f, 7.0f}, {-7.0f, 0.0f}}};

}  // namespace kovo_sim::rules::restart

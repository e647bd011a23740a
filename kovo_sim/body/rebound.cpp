/*
 * Looks up rows of the rebound script table, lists the candidate numbers for each situation, and
 * settles one branch by comparing a direction with a facing. The functions keep no state between
 * calls. A bad row, situation or path length throws a Panic instead of being clamped.
 */
#include "kovo_sim/body/rebound.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/core/angle.hpp"

#include <fmt/format.h>

namespace kovo_sim::body::rebound {

namespace {

constexpr std::array<std::uint8_t, 1> kSituation0{0};
constexpr std::array<std::uint8_t, 7> kSituation1{1, 2, 3, 4, 5, 6, 7};
constexpr std::array<std::uint8_t, 1> kSituation2{8};
constexpr std::array<std::uint8_t, 1> kSituation3{9};
// Sets may overlap: 12 is also in situation 5, and 11 is also situation 8's sole candidate.
constexpr std::array<std::uint8_t, 3> kSituation4{10, 11, 12};
constexpr std::array<std::uint8_t, 2> kSituation5{12, 13};
constexpr std::array<std::uint8_t, 2> kSituation6{14, 15};
constexpr std::array<std::uint8_t, 1> kSituation7{16};
constexpr std::array<std::uint8_t, 1> kSituation8{11};

}  // namespace

const ReboundScript& script(std::uint8_t s) {
  if (s >= kReboundScripts.size()) {
    // The row count in this text is a literal, so it must change with the table.
    throw kovo_base::Panic(fmt::format("rebound script {} out of range (17 rows)", s));
  }
  return kReboundScripts[s];
}

std::uint16_t landing_ticks(std::uint8_t s) { return script(s).landing_ticks; }

// The spans view static arrays, so they stay valid after the call.
std::span<const std::uint8_t> candidates(std::size_t situation) {
  switch (situation) {
    case 0:
      return kSituation0;
    case 1:
      return kSituation1;
    case 2:
      return kSituation2;
    case 3:
      return kSituation3;
    case 4:
      return kSituation4;
    case 5:
      return kSituation5;
    case 6:
      return kSituation6;
    case 7:
      return kSituation7;
    case 8:
      return kSituation8;
    default:
      throw kovo_base::Panic(fmt::format("rebound situation {} out of range (9 situations)", situation));
  }
}

bool branch_47(std::array<float, 2> position, std::int32_t facing, std::span<const PathPoint> path) {
  if (path.size() < 30) {
    throw kovo_base::Panic(fmt::format("rebound branch needs 30 path points, got {}", path.size()));
  }
  // Index 29 is the thirtieth point, hence the size check above.
  const auto& y = path[29].position;
  // The direction runs from the path point to `position`, whose second element is z and so pairs
  // with y[2].
  const auto steps =
      static_cast<std::int32_t>(angle::console_steps_of_direction(position[0] - y[0], position[1] - y[2]));
  // A folded difference of exactly zero takes the branch.
  return angle::fold(steps - facing) <= 0;
}

}  // namespace kovo_sim::body::rebound

#include "kovo_sim/body/timing.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_sim/body/angle.hpp"
#include "kovo_sim/not_built.hpp"

namespace kovo_sim::body::timing {

namespace {
// release, check, end, gate, latest of the 36 jump-shot script rows. Rows 24 to 26 repeat the
// scripts of 8 to 10.
constexpr std::array<ShotTiming, 36> kShotTiming{{
    {30, 15, 40, 26, 47}, {41, 0, 49, 35, 41}, {41, 0, 50, 35, 43}, {34, 14, 46, 30, 44},
    {42, 28, 49, 38, 54}, {37, 12, 50, 33, 45}, {38, 15, 54, 33, 41}, {31, 15, 42, 26, 40},
    {32, 0, 46, 0, 0},    {27, 0, 40, 0, 0},    {29, 0, 42, 0, 0},    {30, 0, 37, 0, 0},
    {32, 0, 41, 0, 0},    {32, 0, 41, 0, 0},    {32, 0, 41, 0, 0},    {19, 0, 35, 15, 30},
    {44, 24, 59, 41, 69}, {24, 0, 31, 20, 40},  {34, 14, 45, 30, 44}, {34, 13, 49, 32, 46},
    {33, 12, 50, 31, 45}, {15, 12, 26, 0, 0},   {28, 0, 43, 0, 0},    {28, 11, 41, 24, 47},
    {32, 0, 46, 0, 0},    {27, 0, 40, 0, 0},    {29, 0, 42, 0, 0},    {39, 0, 58, 33, 45},
    {39, 0, 58, 33, 45},  {32, 0, 49, 28, 50},  {32, 0, 49, 28, 50},  {19, 8, 70, 0, 0},
    {48, 0, 98, 0, 0},    {24, 0, 40, 0, 0},    {33, 0, 46, 29, 49},  {33, 0, 44, 29, 49},
}};
}  // namespace

const timing_tables::MoveRow* move_row(std::uint8_t id) {
  if (!has_move_row(id)) return nullptr;
  throw kovo_base::Panic("the move rows are not built in this version of the simulation");
}

std::optional<std::uint8_t> finish_row(std::uint32_t script) noexcept {
  // The eight staged finishes, rows 130 to 137 in script order.
  constexpr std::array<std::uint32_t, 8> kFinishScripts{0x44B4C2, 0x44B57E, 0x44B62A, 0x44B6DC,
                                                        0x44B798, 0x44B82B, 0x44B8D7, 0x44B988};
  for (std::size_t i = 0; i < kFinishScripts.size(); ++i) {
    if (kFinishScripts[i] == script) return static_cast<std::uint8_t>(130 + i);
  }
  return std::nullopt;
}

ShotTiming shot_timing(std::size_t script) {
  if (script >= kShotTiming.size()) {
    throw kovo_base::Panic(fmt::format("jump-shot script {} out of range (36 rows)", script));
  }
  return kShotTiming[script];
}

std::uint8_t airtime(float vy, float h) noexcept {
  const float s = vy * vy + 0.0225f * h;
  const float e = s >= 0.0001f ? std::sqrt(s) : 0.0f;
  const float t1 = (vy - e) / 0.01125f;
  const float t2 = (vy + e) / 0.01125f;
  std::int32_t n = 1;
  if (t1 > 1.0f) n = kovo_base::sat_cast<std::int32_t>(std::ceil(t1));
  if (t2 > 1.0f && t2 > t1) n = kovo_base::sat_cast<std::int32_t>(std::ceil(t2));
  return static_cast<std::uint8_t>(std::clamp<std::int32_t>(n, 0, 255));
}

std::uint32_t sector_word(std::uint32_t facing, std::array<float, 2> p, std::array<float, 2> q) noexcept {
  const auto theta = static_cast<std::uint32_t>(angle::unmasked_steps_of_direction(p[0] - q[0], p[1] - q[1]));
  return (facing - theta) ^ 512u;
}

std::uint8_t sector(std::uint32_t facing, std::array<float, 2> p, std::array<float, 2> q) noexcept {
  return static_cast<std::uint8_t>(((sector_word(facing, p, q) + 64u) >> 7) & 7u);
}

// Built with the compiled pass table.
std::uint32_t pass_script(std::uint8_t) { not_built("the pass rows"); }

}  // namespace kovo_sim::body::timing

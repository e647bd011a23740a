#include "kovo_sim/body/block.hpp"

#include <algorithm>

#include "base/panic.hpp"

#include <fmt/format.h>

namespace kovo_sim::body::block {

namespace {

constexpr JumpSegment seg(std::uint8_t kind, std::int8_t value, std::uint8_t end) {
  return {kind, value, end};
}

// first segment; further segments; native script; clips by branch; lead-in by branch; initial
// frame; resync frame; flag.
const std::array<BlockScript, 15> kScripts{{
    {seg(0, 3, 2), {seg(1, 0, 13), seg(2, 0, 19)}, 2, 0x441A7D, {440, 441}, {4, 4}, 0, 13, 0},
    {seg(0, 2, 1), {seg(1, 0, 13), seg(2, 0, 19)}, 2, 0x441B29, {442, 443}, {4, 4}, 0, 13, 0},
    {seg(0, 6, 4), {seg(1, 0, 10), seg(2, 0, 22)}, 2, 0x441BD5, {437, 437}, {4, 4}, 0, 10, 0},
    {seg(0, 3, 2), {seg(1, 0, 9), seg(2, 0, 23)}, 2, 0x441C58, {438, 439}, {4, 4}, 0, 9, 0},
    {seg(0, 3, 2), {seg(1, 0, 10), seg(2, 0, 24)}, 2, 0x441D04, {444, 445}, {4, 4}, 0, 10, 0},
    {seg(0, 4, 4),
     {seg(1, -10, 16), seg(0, 16, 32), seg(2, 0, 41)},
     3,
     0x441DB0,
     {446, 447},
     {4, 4},
     0,
     26,
     0},
    {seg(0, 5, 4), {seg(1, 0, 15), seg(2, 0, 20)}, 2, 0x441E60, {457, 456}, {4, 4}, 0, 15, 0},
    {seg(0, 4, 5), {seg(1, 0, 12), seg(0, 8, 14), seg(2, 0, 21)}, 3, 0x44206C, {453, 452}, {4, 4}, 0, 12, 0},
    {seg(0, 4, 4), {seg(1, -4, 9), seg(0, 8, 13), seg(2, 0, 23)}, 3, 0x44211C, {455, 454}, {4, 4}, 0, 11, 0},
    {seg(0, 5, 5), {seg(1, 0, 13), seg(2, 0, 23)}, 2, 0x4421CC, {463, 462}, {4, 4}, 0, 13, 0},
    {seg(0, 5, 5), {seg(0, 20, 15), seg(2, 0, 25)}, 2, 0x442273, {460, 461}, {4, 4}, 1, 15, 1},
    {seg(0, 5, 5),
     {seg(0, 20, 11), seg(0, 10, 15), seg(2, 0, 23)},
     3,
     0x4422FA,
     {465, 464},
     {4, 4},
     1,
     11,
     1},
    {seg(0, 4, 4), {seg(1, -3, 12), seg(0, 9, 18), seg(2, 0, 24)}, 3, 0x44239B, {459, 458}, {4, 6}, 0, 14, 0},
    {seg(0, 6, 5), {seg(1, -4, 11), seg(0, 8, 15), seg(2, 0, 24)}, 3, 0x441F0C, {449, 448}, {4, 4}, 0, 13, 0},
    {seg(0, 4, 5), {seg(1, -4, 12), seg(0, 8, 16), seg(2, 0, 24)}, 3, 0x441FBC, {451, 450}, {4, 4}, 2, 14, 0},
}};

}  // namespace

const BlockScript& script(std::uint8_t script) {
  if (script >= kScripts.size()) {
    throw kovo_base::Panic(fmt::format("block jump script {} out of range (15 rows)", script));
  }
  return kScripts[script];
}

std::uint32_t length(const Jump& jump) {
  const BlockScript& row = script(jump.script);
  const std::uint16_t start = row.start[jump.branch ? 1 : 0];
  const std::uint16_t takeoff =
      row.first.kind == 0 ? static_cast<std::uint16_t>(start + static_cast<std::uint8_t>(row.first.value))
                          : start;

  // How long a segment beginning at tick e lasts.
  const auto duration = [&](const JumpSegment& s, std::uint16_t e) -> std::uint16_t {
    if (s.kind == 0) return static_cast<std::uint8_t>(s.value);
    if (s.kind == 1) return static_cast<std::uint16_t>(std::max<std::int32_t>(s.value + jump.meet, 1));
    const std::int32_t flown_before = std::max<std::int32_t>(e - takeoff, 0);
    const std::int32_t rest = std::max<std::int32_t>(jump.airtime - flown_before, 0);
    return static_cast<std::uint16_t>(std::max<std::int32_t>(rest, 1));
  };

  std::uint16_t e = start;
  e = static_cast<std::uint16_t>(e + duration(row.first, e));
  for (std::uint8_t k = 0; k < row.further_count; ++k)
    e = static_cast<std::uint16_t>(e + duration(row.further[k], e));
  return e;
}

}  // namespace kovo_sim::body::block

// The compiled move, pass and shot tables as the body step reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kovo_sim::timing {

// The native script address of pass row `row` (0..92). Comes with the pass and catch rows.
[[nodiscard]] std::uint32_t pass_script(std::uint8_t row);

// The timing bytes of a jump-shot script row that starting a shot copies into the action.
struct ShotTiming {
  std::uint8_t release = 0;
  std::uint8_t check = 0;
  std::uint8_t end = 0;
  std::uint8_t gate = 0;
  std::uint8_t latest = 0;
};

// Jump-shot script rows 0..35; a row past the table is a broken invariant.
[[nodiscard]] ShotTiming shot_timing(std::size_t script);

}  // namespace kovo_sim::timing

// Any bytes as the console executable, read for its move scripts (layups, dunks, tricks, the
// fallbacks and the slot tables); every selector then runs over what was read.
#include "kovo_assets/anim_scripts/move_scripts.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets::scripts;
  auto scripts = MoveScripts::from_executable({data, size});
  if (!scripts) return 0;
  for (std::uint8_t category = 0; category < 3; ++category) {
    for (std::size_t row = 0; row < 100; ++row) (void)scripts->playback_script(category, row);
    for (std::size_t column = 0; column < 8; ++column) {
      for (std::uint32_t record : {0u, 7u, 1000u}) {
        (void)scripts->slot_script(category, record, std::nullopt, column, std::nullopt);
        (void)scripts->slot_script(category, record, std::uint16_t{3}, column, std::size_t{record});
      }
    }
  }
  return 0;
}

// Held moves (pump fakes and the other scripted moves a holder runs in place).
#pragma once

#include <cstdint>
#include <optional>

namespace kovo_sim::body::held {

// The tick at which pump-fake script `script` (0..35) is done, none for an empty script or one
// that never ends. Built once from the pump-fake step lists with the step-list runner and shared
// by every world.
[[nodiscard]] std::optional<std::uint16_t> fake_end(std::uint8_t script);

}  // namespace kovo_sim::body::held

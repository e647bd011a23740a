// Whether a defender stands between his man and the basket.
#pragma once

#include <array>
#include <cstdint>

namespace kovo_sim::body::guard {

// `back` is the man's back heading (his heading + pi, in 0..2pi) in 1024ths; `signs` three signs of
// +1 or -1 the world gives: the side of the point the man must face toward, the side the defender
// must not stand on, and the side of the basket. False when the man faces more than 483/1024 of a
// turn away from the point (36.75 x signs[0], 0), when the two are more than 15 ft apart, when the
// defender stands on the refused side (signs[1] > 0 and x >= 0, or signs[1] <= 0 and x < 0), or
// when the two headings from the basket (36.75 x signs[2], 0) differ by more than 100/1024;
// otherwise true when the man is at least as far from the basket as the defender.
[[nodiscard]] bool placed(std::array<float, 2> defender, std::array<float, 2> man, std::uint32_t back,
                          std::array<float, 3> signs) noexcept;

}  // namespace kovo_sim::body::guard

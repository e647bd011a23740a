// Prints the hash of the portable math library over its fixed grid (see ../math_grid.hpp), so that
// scripts/fmath-hash-check.sh can compare builds by different compilers and optimisation levels.
#include <cinttypes>
#include <cstdio>

#include "kovo_sim/tests/math_grid.hpp"

int main() {
  std::printf("%016" PRIx64 "\n", kovo_sim::math_grid::hash());
  return 0;
}

// Prints the hashes of the float functions over their fixed grid (see ../math_grid.hpp), so that
// scripts/fmath-hash-check.sh can compare builds by different compilers and optimisation levels.
#include <cinttypes>
#include <cstdio>

#include "base/tests/math_grid.hpp"

int main() {
  std::printf("%016" PRIx64 " %016" PRIx64 "\n", kovo_base::math_grid::hash(),
              kovo_base::math_grid::hash_more());
  return 0;
}

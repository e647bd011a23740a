// Any bytes as a disc image held in memory: the descriptor and the whole directory walk, then
// every file found, whole and by range.
#include "kovo_assets/disc/iso.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets;
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(std::vector<std::uint8_t>(data, data + size)));
  if (!iso) return 0;
  const auto files = iso->files();  // reads never change the map; a copy keeps this honest
  for (const auto& [path, listed] : files) {
    // Reads look up the canonical form of the path; a record with an empty name gives a path
    // ("//X") whose canonical form is another entry's, or none.
    const auto entry = iso->stat(path);
    if (iso::normalise(path) == path && (!entry || *entry != listed)) __builtin_trap();
    auto whole = iso->read(path);
    if (!entry) {
      if (whole) __builtin_trap();
      continue;
    }
    const iso::IsoFile file = *entry;
    if (whole && whole->size() != file.size) __builtin_trap();
    const std::uint32_t half = file.size / 2;
    auto tail = iso->read_range(path, half, file.size - half);
    if (whole && (!tail || !std::equal(tail->begin(), tail->end(), whole->begin() + half))) __builtin_trap();
    if (iso->read_range(path, half, file.size - half + 1)) __builtin_trap();  // one byte too many
  }
  return 0;
}

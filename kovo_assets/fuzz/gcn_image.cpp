// Reads arbitrary bytes as a GameCube disc image in any container: opens it, reads every file
// whole while they add up to at most 16 MiB (the first MiB of each past that), asks for each file
// whole once more when it is declared larger than that (an image may declare a whole disc: the
// reader must refuse within its budget), reads past each file's end, takes every file's BIG index
// and the main executable.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kovo_assets/disc/gcdisc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets;
  constexpr std::uint64_t kWhole = std::uint64_t{16} << 20;
  auto image = gcn::Image::from_bytes(std::vector<std::uint8_t>(data, data + size));
  if (!image) return 0;
  auto disc = gcdisc::GcDisc::open(std::move(*image));
  if (!disc) return 0;
  std::uint64_t left = kWhole;
  bool asked_large = false;
  for (const std::string& path : disc->files()) {
    const auto stat = disc->stat(path);
    if (!stat) __builtin_trap();
    if (stat->size <= left) {
      left -= stat->size;
      auto bytes = disc->read(path);
      if (bytes && bytes->size() != stat->size) __builtin_trap();
    } else {
      const std::uint64_t n = std::min<std::uint64_t>({stat->size, std::uint64_t{1} << 20, left});
      left -= n;
      auto bytes = disc->read_range(path, 0, n);
      if (bytes && bytes->size() != n) __builtin_trap();
      if (stat->size > kWhole && !asked_large) {
        asked_large = true;
        (void)disc->read(path);
      }
    }
    if (disc->read_range(path, stat->size, 1)) __builtin_trap();
    if (auto index = disc->big_index(path)) {
      for (const big::BigEntry& e : *index) {
        if (std::uint64_t{e.offset} + e.size > stat->size) __builtin_trap();
      }
    }
  }
  auto dol = disc->main_dol();
  if (dol && dol->size() < 0x100) __builtin_trap();
  return 0;
}

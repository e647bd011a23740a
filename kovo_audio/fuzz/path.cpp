// Any bytes as a music map: a parsed map's nodes, routers and lists stay within what the header
// and file declare, and a player over it answers every event and next-node call.
#include "kovo_audio/music/path.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_audio::path;
  auto map = Map::parse(std::span<const std::uint8_t>(data, size));
  if (!map) return 0;
  if (map->nodes.size() != std::size_t{data[18]} + 256u * data[19]) __builtin_trap();
  if (map->routers.size() != data[16] || map->transitions.size() > size) __builtin_trap();
  const std::size_t tracks = map->tracks;
  Player player(std::move(*map), size);
  for (std::uint32_t e = 0; e < 64; ++e) {
    player.value = static_cast<std::uint8_t>(e * 2);
    player.event(e);
    for (std::size_t t = 0; t < tracks && t < 8; ++t) {
      const auto node = player.next(t);
      if (node && *node >= player.map.nodes.size()) __builtin_trap();
    }
  }
  player.stop_all();
  return 0;
}

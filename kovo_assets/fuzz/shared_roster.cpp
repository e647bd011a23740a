// Any bytes as a shared roster ("RSTR" version 2), rebuilt over a player and team table of the
// disc's shape. Property: what reads back encodes to bytes that read to the same value.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kovo_assets/roster/roster_share.hpp"

namespace {

using namespace kovo_assets;

const std::vector<db::Player>& players() {
  static const std::vector<db::Player> out = [] {
    std::vector<db::Player> list;
    for (std::size_t r = 0; r < 244; ++r) list.push_back(roster_share::blank(r));
    return list;
  }();
  return out;
}

const std::vector<db::Team>& teams() {
  static const std::vector<db::Team> out = [] {
    std::vector<db::Team> list(40);
    for (std::size_t k = 0; k < list.size(); ++k) list[k].index = k;
    return list;
  }();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  roster_share::Reader r(std::span<const std::uint8_t>(data, size));
  auto shared = roster_share::SharedRoster::read(r);
  if (!shared) return 0;
  const std::vector<std::uint8_t> bytes = shared->encode();
  roster_share::Reader again(bytes);
  auto back = roster_share::SharedRoster::read(again);
  if (!back || !(*back == *shared) || again.left() != 0) __builtin_trap();
  (void)shared->rebuild_players(players());
  (void)shared->rebuild_teams(teams());
  (void)roster_share::created_moves(*shared);
  return 0;
}

// What an online match takes from its peers in place of this machine's own: the created players
// the match plays with, each side's names as received, and the match's cheat words. The host
// sends them as one blob inside the match set-up; every peer, the host included, decodes it.
//
// Blob (little-endian):
//   offset  size   content
//   0       4      "LOOK"
//   4       1      version, 3
//   5       140    the 35 cheat words
//   145     2 + n  home city: u16 byte length n, n bytes of UTF-8 (at most 256)
//   ...     2 + n  home nickname, away city, away nickname, the same way
//   ...     rest   a story save ("SVST" on) whose created ballers are the match's
// An empty blob stands for no looks; otherwise 145 to 16384 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_game/data/setup.hpp"
#include "kovo_sim/career/story.hpp"

#include <tl/expected.hpp>

namespace kovo_game::net_looks {

struct NetLooks {
  std::vector<kovo_sim::career::story::CreatedBaller> players;
  setup::OnlineSides sides;  // (city, nickname), home first
  std::array<std::uint32_t, 35> cheats{};

  // Names keep their first 64 characters. Never fails, never checks the size.
  [[nodiscard]] std::vector<std::uint8_t> encode() const;
  // Every value checked against what the editors and cheats can make; any refusal is kInvalid.
  [[nodiscard]] static tl::expected<NetLooks, std::string> decode(std::span<const std::uint8_t> bytes);
  // The first rule of decode that these looks break, in words; none when they pass. The creating
  // game asks before it proposes, so that it refuses with a reason instead of every peer failing.
  [[nodiscard]] std::optional<std::string> broken_rule() const;

  friend bool operator==(const NetLooks&, const NetLooks&) = default;
};

inline constexpr const char* kInvalid = "The match has invalid created-player data.";
inline constexpr std::size_t kMaxBlob = 16384;

}  // namespace kovo_game::net_looks

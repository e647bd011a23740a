// What online play is asked to do: the arguments of hosting or joining, as the command line or the
// Online menu leave them (a plain value).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kovo_game::online {

inline constexpr std::uint16_t kDefaultPort = 7375;

struct OnlineArgs {
  std::string match_name = "kovo";
  std::string name;                   // the player's name online
  std::optional<std::string> join;    // join code, host or host:port of the server
  std::optional<std::uint16_t> host;  // host a match on this UDP port
  std::optional<std::uint8_t> side;   // 0 home, 1 away; none: no preference
  bool create = false;                // this joiner proposes the match set-up
  bool ready = false;
  bool bot = false;
  bool watch = false;
  // Hosting for this network or this machine alone: the router (UPnP) and the STUN server are
  // not asked (as with `bot`).
  bool local = false;
  std::uint8_t players = 6;  // 2 (one a side) or 6

  // The defaults: the player's name from USERNAME, else USER (unset, empty or not UTF-8 counts
  // as missing), else "Player".
  [[nodiscard]] static OnlineArgs make();

  friend bool operator==(const OnlineArgs&, const OnlineArgs&) = default;
};

}  // namespace kovo_game::online

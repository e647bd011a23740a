// The Online page's form: host for two or six, join a LAN match, type a code or an address, list
// a server's matches, change the name online, watch only. Kept inside the menus; a plain value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kovo_game/online/link/args.hpp"
#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/lan.hpp"
#include "kovo_net/netplay/protocol.hpp"

namespace kovo_game::online {

// One row of the form.
struct Row {
  enum class Kind : std::uint8_t { Host, Lan, Code, Servers, Name, Watch };
  Kind kind = Kind::Host;
  std::size_t value = 2;  // Host: players; Lan: the index into the LAN list
  friend bool operator==(const Row&, const Row&) = default;
};

struct OnlineForm {
  std::string text;  // the typed join code or server address
  std::string name = OnlineArgs::make().name;
  std::string match_name = "kovo";
  std::vector<kovo_net::netplay::protocol::MatchInfo> servers;
  std::vector<std::pair<kovo_net::netplay::Address, kovo_net::netplay::lan::Beacon>> lan;
  std::size_t lan_index = 0;
  std::optional<std::uint8_t> side;
  bool hosting = false;  // a Host row was chosen; the player picks the match next
  bool watch = false;
  bool local = false;     // hosting for this network alone (OnlineArgs::local)
  bool answered = false;  // the match browser has answered
  std::uint8_t players = 6;

  // The page shows six rows: Host 2, Host 6, the chosen LAN match when there is one, Code,
  // Servers, Name, Watch (the last falls off while a LAN match is listed).
  [[nodiscard]] static std::vector<Row> row_list(std::size_t lan_count, std::size_t lan_index);
  [[nodiscard]] std::vector<std::string> rows() const;
  // Past the end: Host with 2 players.
  [[nodiscard]] Row row(std::size_t i) const;
  [[nodiscard]] std::string help(std::size_t i) const;
  // Left and right step by -1 and +1: the LAN row walks the list round, the watch row flips, and
  // either Host row flips hosting for this network alone ("Host 1 vs 1: This Network").
  void step(std::size_t i, int delta);
  [[nodiscard]] OnlineArgs args(bool hosting) const;
  // Joining LAN entry i; none past the end of the list.
  [[nodiscard]] std::optional<OnlineArgs> args_lan(std::size_t i) const;
};

}  // namespace kovo_game::online

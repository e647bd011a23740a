// The dedicated server's start-up, from the command line to the serving loop.
//
// In order, each failure ending the program with exit code 1 and its line on standard error
// (before anything is sent on the network):
//   1. the command line (command/options.hpp): a problem prints "kovo-server: " + the message and the
//      usage; help prints the usage alone and exits 0;
//   2. no `--vexo2`: the missing-disc message;
//   3. the disc: examined first (game_disc::examine): one that is not the game's disc in good
//      order prints "kovo-server: " + game_disc::first_line and, when the finding has one,
//      "kovo-server: " + its detail; then the image opened, disc::Disc::read, the player then the
//      team table read, the image closed ("kovo-server: --vexo2 PATH: " + the error's text);
//   4. the socket bound on the listen address and port ("kovo-server: cannot listen on
//      ADDR:PORT: " + the system's reason); the start instant is taken here;
//   5. each `--roster-db` folder in order: its database folder, its mod id, its tables over the
//      disc's ("kovo-server: --roster-db DIR: no xdbplyr.adf there or in its database folders",
//      or "kovo-server: --roster-db DIR: " + the error's text).
// Then, on standard output without a time: one "accepting rosters built on roster mod {id}" per
// mod and "refereeing on the disc at {path} (data {digest})"; with the time: "kovo-server
// listening on udp {address}"; then the serving loop (serve.hpp) until SIGINT or SIGTERM, and
// exit code 0.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "kovo_matchdata/disc/disc.hpp"
#include "kovo_net/netplay/world.hpp"

namespace kovo_server {

// The program: the arguments after its name; gives the exit code.
[[nodiscard]] int main(std::span<const std::string_view> args);

// The disc data the server referees on, as the netplay library reads it: the simulation's
// worlds installed with `disc`.
[[nodiscard]] std::shared_ptr<const kovo_net::netplay::DiscData> match_disc(
    std::shared_ptr<const kovo_matchdata::disc::Disc> disc);

}  // namespace kovo_server

// The online lobby, run every frame while the Lobby screen shows: it makes the netplay client
// (creating the match on the server when this game is the creator), turns the client's events
// into notices, walks an interactive game through choosing a side and its picks (the creator then
// composes everyone's picks, loads that match and proposes it), installs the set-up the server
// agreed on (loading the match here when it differs from the one loaded), handles the ready flag
// and leaving, moves on to the match once the server starts it, and draws the lobby's screen.
//
// Leaving with a notice writes the notice, asks for the Menu screen and ends the frame there;
// going offline happens on entering the menus. Backing out leaves with an empty notice.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/ecs/ecs.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/online/link/pick.hpp"

namespace kovo_game::online {

// The client settings of the front end: time-out 10 s, resends every 250 ms, pings every 500 ms,
// a checksum every 30 ticks, input delay 2, lead at most 120, target lead 2.
[[nodiscard]] netplay::client::ClientSettings client_settings();

// The notice of a refusal; a missing roster mod is named by this game's mod digest ("same"
// when it runs none).
[[nodiscard]] std::string refusal_notice(netplay::protocol::Refusal refusal,
                                         const roster::Original* original);

// The datagrams a message really takes on the wire.
[[nodiscard]] std::size_t datagram_count(const netplay::protocol::Message& message);

// The keys the lobby reads this frame.
struct LobbyKeys {
  bool up = false;
  bool down = false;
  bool confirm = false;
  bool back = false;
  std::optional<controls::Device> confirmed_by;
};
[[nodiscard]] LobbyKeys lobby_keys(engine::World& world);

// The device that confirmed this game's side, which plays the side it picks (a lobby resource).
struct SideDevice {
  std::optional<controls::Device> device;
};

// The lobby system (Update, Lobby screen, after online::pump).
void lobby(engine::World& world);
// The same with the keys given (lobby reads them from the menu input).
void lobby_with(engine::World& world, const LobbyKeys& keys);

// The other game's picker of `side` in the lobby list: none when no seat holds the side; else the
// side's lowest seat key (the first on a tie) and the first pick of the side that any seat's pick
// blob holds, in list order (none when there is none yet).
struct SidePicker {
  std::uint8_t seat = 0;
  std::optional<lobby::SidePick> pick;
};
[[nodiscard]] std::optional<SidePicker> side_picker(std::span<const netplay::protocol::SeatEntry> seats,
                                                    std::uint8_t side);

// Back from the menus' online pick (Update, Menu screen, while the stage is Picking): for each side
// this game does not pick, records the other game's picker in the menus (none without a seat on
// the side) and mirrors its pick into the menus when it differs from the set-up; returns to the
// lobby once the pick is done or backed out.
void back_to_lobby(engine::World& world);

}  // namespace kovo_game::online

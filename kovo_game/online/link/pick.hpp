// The lobby's pick blob: what each game tells the others, beside its seats, about how far it has
// come choosing sides, teams and players. The server stores and forwards it unread.
//
// Blob (little-endian):
//   offset  size  field
//   0       1     stage: the sender's lobby stage through 00 01 02 03 03 03
//   1       1     count of records (read as at most 2)
//   2+9k    1     side: 0 home, 1 away (a record with another side is skipped)
//   3+9k    2     team, an index into the disc team table
//   5+9k    2     player 1, an index into the disc player table
//   7+9k    2     player 2
//   9+9k    2     player 3
// Readers take the stage as a threshold: 0 no side yet, 1 side chosen, 2 picking, 3 picks final.
// A seat whose game sent no blob has an empty one, which reads as stage 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kovo_net/netplay/protocol.hpp"

namespace kovo_game::lobby {

enum class LobbyStage : std::uint8_t {
  ChoosingSide = 0,
  SideChosen = 1,
  Picking = 2,
  Picked = 3,
  LoadingMatch = 4,
  Proposed = 5,
};

struct SidePick {
  std::size_t side = 0;  // 0 or 1
  std::size_t team = 0;
  std::array<std::size_t, 3> players{};
  friend bool operator==(const SidePick&, const SidePick&) = default;
};

struct PickBlob {
  std::uint8_t stage = 0;
  std::vector<SidePick> picks;
  friend bool operator==(const PickBlob&, const PickBlob&) = default;
};

// The sides this game picks for (ascending) and whether it also chooses the rest of the match.
struct Duties {
  std::vector<std::uint8_t> sides;
  bool creator = false;
  friend bool operator==(const Duties&, const Duties&) = default;
};

using Seats = std::span<const kovo_net::netplay::protocol::SeatEntry>;
using Teams = std::array<std::size_t, 2>;
using Players = std::array<std::array<std::size_t, 3>, 2>;

// Team and player indexes keep their low 16 bits.
[[nodiscard]] std::vector<std::uint8_t> encode(LobbyStage stage, std::span<const SidePick> picks);
// Reads as far as the bytes go; never fails.
[[nodiscard]] PickBlob decode(std::span<const std::uint8_t> bytes);
// Every seat's blob at `stage` or beyond; false for no seats.
[[nodiscard]] bool everyone_at(Seats seats, std::uint8_t stage);
// A side with people is picked by the game holding its lowest seat number, an empty side by the
// creator.
[[nodiscard]] Duties duties(Seats seats, std::span<const std::uint8_t> mine, bool creator);
// Once every seat's picks are final: `base` with every pick laid over it in list order (a later
// seat's pick of a side wins); none before.
[[nodiscard]] std::optional<std::pair<Teams, Players>> compose(Seats seats, const Teams& base_teams,
                                                               const Players& base_players);

}  // namespace kovo_game::lobby

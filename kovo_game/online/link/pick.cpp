/*
 * Packs a game's lobby stage and picks into bytes, and works out from all the seats' bytes who
 * picks for which side and what match results. The other functions read seats through decode, so
 * its leniency towards short or odd input applies to them too. Nothing is kept between calls.
 */
#include "kovo_game/online/link/pick.hpp"

#include <algorithm>

namespace kovo_game::lobby {

namespace {

// Loading and proposing also travel as 3, so a game that has moved on still counts as having final
// picks.
constexpr std::array<std::uint8_t, 6> kBlobStage{0, 1, 2, 3, 3, 3};
// One byte of side, two of team and three times two of players.
constexpr std::size_t kRecord = 9;
constexpr std::size_t kMaxRecords = 2;

void put16(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

std::size_t get16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::size_t{bytes[at]} | (std::size_t{bytes[at + 1]} << 8);
}

}  // namespace

// Picking with side 1, team 258 and players 1, 2, 3 becomes 02 01 01 02 01 01 00 02 00 03 00.
std::vector<std::uint8_t> encode(LobbyStage stage, std::span<const SidePick> picks) {
  std::vector<std::uint8_t> out;
  out.reserve(2 + kRecord * picks.size());
  out.push_back(kBlobStage[std::min<std::size_t>(static_cast<std::size_t>(stage), kBlobStage.size() - 1)]);
  out.push_back(static_cast<std::uint8_t>(picks.size() & 0xFF));
  for (const SidePick& pick : picks) {
    out.push_back(static_cast<std::uint8_t>(pick.side & 0xFF));
    put16(out, pick.team);
    for (const std::size_t player : pick.players) put16(out, player);
  }
  return out;
}

PickBlob decode(std::span<const std::uint8_t> bytes) {
  PickBlob blob;
  if (bytes.empty()) return blob;
  blob.stage = bytes[0];
  if (bytes.size() < 2) return blob;
  const std::size_t count = std::min<std::size_t>(bytes[1], kMaxRecords);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = 2 + kRecord * k;
    // A record cut short ends the reading: 15 bytes claiming two records yield only the first, as
    // the second would need 20. This check also keeps get16 within the bytes.
    if (at + kRecord > bytes.size()) break;
    if (bytes[at] > 1) continue;  // not a side: skipped, but it used up its place
    blob.picks.push_back(SidePick{
        bytes[at], get16(bytes, at + 1), {get16(bytes, at + 3), get16(bytes, at + 5), get16(bytes, at + 7)}});
  }
  return blob;
}

bool everyone_at(Seats seats, std::uint8_t stage) {
  // all_of is true for an empty range, so no seats must be ruled out explicitly.
  if (seats.empty()) return false;
  return std::all_of(seats.begin(), seats.end(),
                     [&](const auto& seat) { return decode(seat.pick).stage >= stage; });
}

Duties duties(Seats seats, std::span<const std::uint8_t> mine, bool creator) {
  Duties out;
  out.creator = creator;
  for (std::uint8_t side = 0; side < 2; ++side) {
    std::optional<std::uint8_t> lowest;
    for (const auto& seat : seats) {
      if (seat.team == side && (!lowest || seat.seat < *lowest)) lowest = seat.seat;
    }
    // If seats 0 and 2 share a side, the game holding 0 picks and the one holding only 2 does not.
    const bool mine_to_pick = lowest ? std::find(mine.begin(), mine.end(), *lowest) != mine.end() : creator;
    if (mine_to_pick) out.sides.push_back(side);
  }
  return out;
}

std::optional<std::pair<Teams, Players>> compose(Seats seats, const Teams& base_teams,
                                                 const Players& base_players) {
  if (!everyone_at(seats, 3)) return std::nullopt;
  std::pair<Teams, Players> out{base_teams, base_players};
  for (const auto& seat : seats) {
    for (const SidePick& pick : decode(seat.pick).picks) {
      // decode passes only sides 0 and 1, which keeps these indexes in range. A side nobody picked
      // keeps its base values.
      out.first[pick.side] = pick.team;
      out.second[pick.side] = pick.players;
    }
  }
  return out;
}

}  // namespace kovo_game::lobby

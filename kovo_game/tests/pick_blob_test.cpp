/*
 * Checks the byte form of a seat's pick and the lobby rules that rest on it: whether all seats
 * have reached a stage, which sides a player answers for, and which teams and players the picks
 * add up to. A pick is a stage byte, a count byte and then nine-byte records. The helpers lay
 * these bytes out by hand, so decode is also held against input that encode did not write, such as
 * cut-off records.
 */
#include <vector>

#include "kovo_game/online/link/pick.hpp"

#include <gtest/gtest.h>

namespace pick_blob_test {
namespace {

using namespace kovo_game::lobby;
using kovo_net::netplay::protocol::SeatEntry;
using Bytes = std::vector<std::uint8_t>;

// With no pick given the blob is empty, which decode reads as stage 0 without records.
SeatEntry seat(std::uint8_t number, std::uint8_t side, Bytes pick = {}) {
  SeatEntry e;
  e.seat = number;
  e.team = side;
  e.pick = kovo_net::netplay::protocol::Blob(pick.begin(), pick.end());
  return e;
}

// Record bytes: side, team and three players, little-endian.
Bytes record(std::uint8_t side, std::uint16_t team, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  // record(1, 7, 5, 2, 0xFFFF) gives 1, 7, 0, 5, 0, 2, 0, 255, 255.
  return {side,
          static_cast<std::uint8_t>(team),
          static_cast<std::uint8_t>(team >> 8),
          static_cast<std::uint8_t>(a),
          static_cast<std::uint8_t>(a >> 8),
          static_cast<std::uint8_t>(b),
          static_cast<std::uint8_t>(b >> 8),
          static_cast<std::uint8_t>(c),
          static_cast<std::uint8_t>(c >> 8)};
}

// An inner list such as {3, 1} becomes the two bytes 3 and 1, not three bytes of value 1, because
// braces prefer vector's initializer_list constructor.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(PickBlob, EncodesTheStageThroughItsTableAndKeepsLow16Bits) {
  EXPECT_EQ(encode(LobbyStage::Proposed, {}), (Bytes{3, 0}));
  EXPECT_EQ(encode(LobbyStage::ChoosingSide, {}), (Bytes{0, 0}));
  // 0x1'0007 is written as 7 and 65536 + 5 as 5, so decoding returns the shortened numbers.
  const std::vector<SidePick> picks{{1, 0x1'0007, {65536 + 5, 2, 0xFFFF}}};
  const Bytes bytes = encode(LobbyStage::Picking, picks);
  EXPECT_EQ(bytes, cat({{2, 1}, record(1, 7, 5, 2, 0xFFFF)}));
  EXPECT_EQ(decode(bytes), (PickBlob{2, {{1, 7, {5, 2, 0xFFFF}}}}));
}

// At most two records are read whatever the count says. A record of 8 bytes is dropped, and one
// with side 2 is skipped but still uses up one of the two places.
TEST(PickBlob, DecodesAsFarAsTheBytesGo) {
  const Bytes a = record(0, 10, 1, 2, 3);
  const Bytes b = record(1, 11, 4, 5, 6);
  const Bytes c = record(0, 12, 7, 8, 9);
  const SidePick pa{0, 10, {1, 2, 3}}, pb{1, 11, {4, 5, 6}};
  struct Case {
    const char* what;
    Bytes bytes;
    PickBlob want;
  } cases[] = {
      {"empty", {}, {0, {}}},
      {"stage only", {3}, {3, {}}},
      {"count 5 with three records", cat({{3, 5}, a, b, c}), {3, {pa, pb}}},
      {"a short record", cat({{3, 1}, Bytes(a.begin(), a.begin() + 8)}), {3, {}}},
      {"side 2 first of two", cat({{3, 2}, record(2, 1, 1, 1, 1), b}), {3, {pb}}},
      {"side 2 first, a third not read", cat({{3, 3}, record(2, 1, 1, 1, 1), b, c}), {3, {pb}}},
      {"count 0", {1, 0}, {1, {}}},
  };
  for (const Case& k : cases) EXPECT_EQ(decode(k.bytes), k.want) << k.what;
}

TEST(PickBlob, EveryoneAtNeedsSeatsAndEveryStage) {
  EXPECT_FALSE(everyone_at({}, 0));
  EXPECT_FALSE(everyone_at({}, 3));
  // Seat 0 is at stage 3 and still passes for stage 0, so a later stage counts too. Seat 1's empty
  // pick fails stage 1.
  const std::vector<SeatEntry> seats{seat(0, 0, {3, 0}), seat(1, 1)};
  EXPECT_TRUE(everyone_at(seats, 0));
  EXPECT_FALSE(everyone_at(seats, 1));
}

TEST(PickBlob, DutiesGoToTheLowestSeatOfEachSideAndEmptySidesToTheCreator) {
  // Side 0 has seats 1 and 4, so a player holding only seat 4 has no duty.
  const std::vector<SeatEntry> seats{seat(1, 0), seat(4, 0), seat(2, 1)};
  struct Case {
    Bytes mine;
    bool creator;
    std::vector<std::uint8_t> want;
  } cases[] = {
      {{4}, false, {}},
      {{1}, false, {0}},
      {{2}, false, {1}},
      {{1, 2}, true, {0, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(duties(seats, c.mine, c.creator), (Duties{c.want, c.creator})) << int(c.mine[0]);

  // Nobody sits on side 1 here: only the creator takes it over.
  const std::vector<SeatEntry> home_only{seat(0, 0), seat(3, 0)};
  EXPECT_EQ(duties(home_only, Bytes{0}, true).sides, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(duties(home_only, Bytes{0}, false).sides, (std::vector<std::uint8_t>{0}));
  EXPECT_EQ(duties(home_only, Bytes{3}, false).sides, (std::vector<std::uint8_t>{}));
}

TEST(PickBlob, ComposeWaitsForFinalPicksAndLaysThemInListOrder) {
  const Teams teams{3, 4};
  const Players players{{{1, 2, 3}, {4, 5, 6}}};
  // One seat still at stage 2 holds back the whole result.
  const std::vector<SeatEntry> waiting{seat(0, 0, {3, 0}), seat(1, 1, {2, 0})};
  EXPECT_EQ(compose(waiting, teams, players), std::nullopt);
  EXPECT_EQ(compose({}, teams, players), std::nullopt);

  const std::vector<SeatEntry> bare{seat(0, 0, {3, 0}), seat(1, 1, {3, 0})};
  EXPECT_EQ(compose(bare, teams, players), std::make_pair(teams, players));

  // Seat 1 also names side 0, and as the later seat its team 11 replaces seat 0's team 9.
  const std::vector<SeatEntry> picked{
      seat(0, 0, cat({{3, 1}, record(0, 9, 7, 8, 9)})),
      seat(1, 1, cat({{3, 2}, record(1, 10, 1, 1, 1), record(0, 11, 2, 2, 2)}))};
  const Players want{{{2, 2, 2}, {1, 1, 1}}};
  EXPECT_EQ(compose(picked, teams, players), std::make_pair(Teams{11, 10}, want));
}

}  // namespace
}  // namespace pick_blob_test

/*
 * Pins down the text and drawing of the online lobby. Small seat lists and probe results go into
 * functions that return columns, status lines or pages, and the results are compared with exact
 * strings or dumped drawings. The seat helper builds the entries that the column, status and page
 * tests share. The last test draws the lobby page and compares it with the user page's own column
 * drawing appended to a bare layout.
 */
#include <chrono>
#include <vector>

#include "kovo_game/online/link/online.hpp"
#include "kovo_game/online/link/pick.hpp"
#include "kovo_game/online/screens.hpp"
#include "kovo_game/pages/play/users.hpp"
#include "kovo_game/tests/choose_support.hpp"
#include "kovo_net/netplay/code.hpp"

#include <gtest/gtest.h>

namespace online_screens_test {
namespace {

namespace online = kovo_game::online;
namespace reach = kovo_game::reach;
using kovo_game::lobby::LobbyStage;
using kovo_net::netplay::Address;
using kovo_net::netplay::protocol::SeatEntry;
using namespace std::chrono_literals;

// Stage 0xFF means no pick was sent: the blob stays empty. Any other number is cast to a
// LobbyStage and encoded into it.
SeatEntry seat(std::uint8_t n, std::uint8_t team, std::string name, std::uint8_t stage, bool ready = false) {
  SeatEntry s;
  s.seat = n;
  s.team = team;
  s.name = std::move(name);
  s.ready = ready;
  if (stage != 0xFF) s.pick = kovo_game::lobby::encode(static_cast<LobbyStage>(stage), {});
  return s;
}

TEST(LobbyScreens, TheRoundTripShowsWholeMilliseconds) {
  // The fraction is cut, not rounded: 1,042,500,000 ns is 1042.5 ms and shows as 1042.
  EXPECT_EQ(online::rtt_ms(std::chrono::nanoseconds(1'042'500'000)), 1042u);
  EXPECT_EQ(online::rtt_ms(0ns), 0u);
  EXPECT_EQ(online::rtt_ms(999'999ns), 0u);
}

TEST(LobbyScreens, SeatColumnsSortBySeatAndAnEmptyBlobIsStillChoosing) {
  // Given in the order 3, 0, 1, so the columns are right only if seat_columns sorts them to 0, 1,
  // 3.
  const std::vector<SeatEntry> seats{seat(3, 1, "C", 1), seat(0, 0, "A", 0xFF), seat(1, 0, "B", 2)};
  const auto columns = online::seat_columns(seats);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].kind, kovo_game::users::Column::Kind::Joined);  // seat 0, empty blob
  EXPECT_EQ(columns[1].kind, kovo_game::users::Column::Kind::Ready);
  // One seat still choosing, here seat 0, keeps all_ready false even for columns that are ready
  // themselves.
  EXPECT_FALSE(columns[1].all_ready);
  // The third column is seat 3, whose team is 1.
  EXPECT_EQ(columns[2].side, 1u);
  // Stages 1 and 3 are both past choosing, so all_ready turns true although the stages differ.
  const std::vector<SeatEntry> chosen{seat(0, 0, "A", 1), seat(1, 1, "B", 3)};
  EXPECT_TRUE(online::seat_columns(chosen)[0].all_ready);
  EXPECT_TRUE(online::seat_columns({}).empty());
}

TEST(LobbyScreens, TheSeatStatusFollowsTheStageAndNamesWhoPicks) {
  online::Online o;
  // Bo comes first in the list but the expected text is "Ana, Bo picking...", so names follow seat
  // order. Stage 2 marks a seat as picking; the stage 3 entry in none is not named, which leaves
  // the general waiting line.
  const std::vector<SeatEntry> two{seat(1, 1, "Bo", 2), seat(0, 0, "Ana", 2)};
  const std::vector<SeatEntry> none{seat(0, 0, "Ana", 3)};
  // The ready flag outranks the stage: ChoosingSide with ready set gives the ready line, not the
  // prompt to choose. Proposed gives the loading text for version 0 and version 2 alike.
  struct Case {
    LobbyStage stage;
    const std::vector<SeatEntry>* seats;
    std::uint32_t version;
    bool ready;
    std::string want;
  } cases[] = {
      {LobbyStage::ChoosingSide, &none, 0, false,
       "Choose a side: up for AWAY, down for HOME. Cross when set."},
      {LobbyStage::SideChosen, &none, 0, false, "Waiting for everyone to choose a side."},
      {LobbyStage::Picking, &two, 0, false, "Ana, Bo picking..."},
      {LobbyStage::Picked, &none, 0, false, "Waiting for the other side's picks."},
      {LobbyStage::Picking, &none, 0, false, "Waiting for the other side's picks."},
      {LobbyStage::LoadingMatch, &none, 0, false, "Loading the match..."},
      {LobbyStage::Proposed, &none, 0, false, "Loading the match..."},
      {LobbyStage::Proposed, &none, 2, false, "Loading the match..."},
      {LobbyStage::ChoosingSide, &none, 2, true, "Ready. Waiting for everyone else."},
  };
  for (const auto& c : cases) {
    // One Online serves all cases, so both fields must be set anew each time or a value from the
    // previous case would leak in.
    o.stage = c.stage;
    o.ready = c.ready;
    EXPECT_EQ(online::seat_status(o, *c.seats, c.version), c.want);
  }
}

TEST(LobbyScreens, TheHostsCodeLineAndStatusFollowTheProbe) {
  const std::string code = kovo_net::netplay::code::encode({81, 2, 69, 160}, 7400);
  const auto at = Address::v4({81, 2, 69, 160}, 7400);
  // No probe at all, which must read differently from a probe that has no outcome yet.
  const online::ProbeView none;
  // Built in place, so the view is present but holds no outcome: the probe is still running.
  const online::ProbeView waiting{std::in_place};
  const online::ProbeView open{reach::Outcome{reach::Open{at}}};
  // The router stayed closed but the outside address is known, so a code can still be given, with
  // the port to forward taken from that address.
  const online::ProbeView closed_at{reach::Outcome{reach::Closed{at}}};
  const online::ProbeView closed{reach::Outcome{reach::Closed{}}};
  const online::ProbeView shared{reach::Outcome{reach::Shared{}}};
  // The port is 0 because the network line prints the address alone.
  const std::optional<Address> local = Address::v4({192, 168, 1, 20}, 0);
  struct Case {
    const online::ProbeView* probe;
    std::string line;    // with no local address
    std::string status;  // installed, not ready
  } cases[] = {
      {&none, "No join code: only your own network can join", "Press Cross / A / Enter when ready."},
      {&waiting, "Getting your join code...", "Opening your router for friends online..."},
      {&open, "Join code " + code,
       "Friends type the code under Online, Join With Code. Press Enter when ready."},
      {&closed_at, "Join code " + code + " (forward UDP 7400 on your router)",
       "Your router would not open the game (UPnP). Online friends need UDP 7400 forwarded."},
      {&closed, "No join code: only your own network can join",
       "Only your own network can join this match. Let a friend host instead."},
      {&shared, "No join code: only your own network can join",
       "Only your own network can join this match. Let a friend host instead."},
  };
  for (const auto& c : cases) {
    // Without a local address the line still ends in the Network label, with nothing after it.
    EXPECT_EQ(online::code_line(*c.probe, std::nullopt), c.line + "    Network ");
    EXPECT_EQ(online::code_line(*c.probe, local), c.line + "    Network 192.168.1.20");
    // The three flags are joining, installed and ready, in that order, as the checks below show by
    // setting them in turn.
    EXPECT_EQ(online::text_status(*c.probe, false, true, false, 7400), c.status);
    // Joining and loading come first, whatever the probe says.
    EXPECT_EQ(online::text_status(*c.probe, true, false, false, 7400), "Joining...");
    // Ready is already true here, yet a match that is not installed still reads as loading.
    EXPECT_EQ(online::text_status(*c.probe, false, false, true, 7400), "Loading the match...");
  }
  EXPECT_EQ(online::text_status(open, false, true, true, 7400), "Ready. Waiting for everyone else.");
  // Being ready does not hide a running probe: the router text stays until there is an outcome,
  // while an open or absent probe gives way to the ready line.
  EXPECT_EQ(online::text_status(waiting, false, true, true, 7400),
            "Opening your router for friends online...");
  EXPECT_EQ(online::text_status(none, false, true, true, 7400), "Ready. Waiting for everyone else.");
  // A code exists when the outcome carries an address, whether open or closed; without one the
  // result is nullopt.
  EXPECT_EQ(online::join_code(open), code);
  EXPECT_EQ(online::join_code(closed_at), code);
  EXPECT_EQ(online::join_code(closed), std::nullopt);
  EXPECT_EQ(online::join_code(waiting), std::nullopt);
}

TEST(LobbyScreens, TheTextPageCountsSeatsAndNamesTheRealHostingPort) {
  online::Online o;
  o.host_port = 7400;
  o.players = 6;
  // With a null second argument the page counts 0 seats joined and its status is "Joining...". The
  // sides come from players: 6 gives 3 vs 3.
  auto page = online::text_page(o, nullptr);
  EXPECT_EQ(page.title, "Hosting");
  ASSERT_EQ(page.body.size(), 1u);
  EXPECT_EQ(page.body[0], "3 vs 3: 0 of 6 joined, the computer plays the rest");
  EXPECT_EQ(page.status, "Joining...");
  EXPECT_EQ(page.hint, "Enter: ready    Esc: leave");
  o.players = 2;
  EXPECT_EQ(online::text_page(o, nullptr).body[0], "1 vs 1: 0 of 2 joined, the computer plays the rest");

  // No host_port marks a game that joined: the title changes and the line with the seat count is
  // left out.
  online::Online j;
  EXPECT_EQ(online::text_page(j, nullptr).title, "Online Match");
  EXPECT_TRUE(online::text_page(j, nullptr).body.empty());
}

// The seat page is the layout of the user page with its status, then the user page's own seat
// columns: one per seat in seat order, in the places of those seats, this game's first seat focused.
TEST(LobbyScreens, TheSeatPageAddsTheUserPageColumnsAfterItsLayout) {
  kovo_game_test::PickerDrawing d;
  d.fonts();
  d.look.fonts.push_back(kovo_game_test::eight_wide_font());
  d.prematch();
  const auto plain = d.named("plain");
  online::Online o;
  o.stage = LobbyStage::ChoosingSide;
  // With no seats the page is the layout alone. This dump is the prefix that the later pages must
  // begin with.
  const auto layout = d.dump(online::lobby_page(o, {}, {}, d.look, d.labels, d.images, plain));
  ASSERT_FALSE(layout.empty());

  const std::vector<SeatEntry> seats{seat(3, 1, "Cy", 1), seat(0, 0, "Ana", 0xFF), seat(1, 0, "Bo", 2)};
  // The seat numbers in ascending order, matching the order of the columns, so that column i is
  // drawn in place i.
  const std::vector<std::uint64_t> sorted_numbers{0, 1, 3};
  const auto columns = online::seat_columns(seats);
  const auto places = kovo_game::users::places(sorted_numbers);
  // Focus is an index into the sorted columns, not a seat number. For own seats 3 and 1 the
  // lowest, seat 1, is focused at index 1; seat 3 alone sits at index 2. Seat 5 is not in the
  // list, so it counts like having no seat: inactive, focus 0.
  struct Case {
    std::vector<std::uint8_t> mine;
    bool active;
    std::uint64_t focus;
  } cases[] = {{{3, 1}, true, 1}, {{3}, true, 2}, {{5}, false, 0}, {{}, false, 0}};
  for (const auto& c : cases) {
    std::vector<kovo_game::look::Piece> want;
    kovo_game::users::pieces_in(want, d.look, d.labels, d.images, kovo_game::users::art_of(d.look, plain),
                                columns, places, {}, c.active, c.focus, 0);
    ASSERT_FALSE(want.empty());
    // Copied for each case, since the column pieces are appended to it. The comparison covers
    // order too, so columns drawn before the layout would fail.
    auto expected = layout;
    for (const auto& line : d.dump(want)) expected.push_back(line);
    EXPECT_EQ(d.dump(online::lobby_page(o, seats, c.mine, d.look, d.labels, d.images, plain)), expected)
        << "own seats " << c.mine.size();
  }
  // The columns read the seats' sides: the chosen away seat shows AWAY, the seat still choosing
  // both sides.
  const auto drawn =
      kovo_game_test::with(d.dump(online::lobby_page(o, seats, {}, d.look, d.labels, d.images, plain)), "\"");
  // Two at the least: one from Cy, who chose team 1, and one from Ana, who has not chosen.
  EXPECT_GE(std::count_if(drawn.begin(), drawn.end(), [](const auto& l) { return l.starts_with("\"AWAY"); }),
            2);
  // Here the two are Bo, on team 0, and Ana again.
  EXPECT_GE(std::count_if(drawn.begin(), drawn.end(), [](const auto& l) { return l.starts_with("\"HOME"); }),
            2);
}

}  // namespace
}  // namespace online_screens_test

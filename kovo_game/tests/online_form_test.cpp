/*
 * Checks the online play form as plain data: each test fills an OnlineForm by hand, then compares
 * its row labels, its help lines or the launch arguments built from it. Found matches sit in the
 * form's lan list as pairs of sender address and beacon. Rows are addressed by position, so a list
 * with an entry shifts the rows after the two Host rows down by one.
 */
#include "kovo_game/pages/play/online_form.hpp"

#include <string>
#include <vector>

#include "kovo_net/netplay/code.hpp"

#include <gtest/gtest.h>

namespace online_form_test {
namespace {

using kovo_game::online::OnlineForm;
using kovo_game::online::Row;
using kovo_net::netplay::Address;
using kovo_net::netplay::lan::Beacon;
using Labels = std::vector<std::string>;

Beacon beacon(std::string host, std::uint8_t people, std::uint8_t capacity, std::string code = "") {
  Beacon b;
  b.version = 24;
  b.port = 7375;
  // Built before host is moved from on the next line; after the move the name could come out
  // empty.
  b.match_name = host + "'s match";
  b.host = std::move(host);
  b.people = people;
  b.capacity = capacity;
  b.code = std::move(code);
  return b;
}

// Entry k has an address ending in 10 + k and k + 1 of 6 people, so entry 2 is host2, ending in
// 12, with 3 in.
OnlineForm with_lan(std::size_t n) {
  OnlineForm f;
  f.name = "Ada";
  for (std::size_t k = 0; k < n; ++k)
    f.lan.emplace_back(Address::v4({192, 168, 1, static_cast<std::uint8_t>(10 + k)}, 7375),
                       beacon("host" + std::to_string(k), static_cast<std::uint8_t>(k + 1), 6));
  return f;
}

TEST(OnlineForm, ListsSixRowsWithOrWithoutALanMatch) {
  EXPECT_EQ(with_lan(0).rows(), (Labels{"Host 1 vs 1", "Host 3 vs 3", "Join With Code", "Server Matches",
                                        "Change Name", "Watch Only: Off"}));
  // The network row takes a place and Watch Only drops off the end, which keeps the count at six.
  EXPECT_EQ(with_lan(1).rows(), (Labels{"Host 1 vs 1", "Host 3 vs 3", "Join On Network", "Join With Code",
                                        "Server Matches", "Change Name"}));
  OnlineForm f = with_lan(0);
  f.step(5, 1);
  EXPECT_EQ(f.rows().back(), "Watch Only: On");
  f.step(5, -1);
  EXPECT_EQ(f.rows().back(), "Watch Only: Off");
}

TEST(OnlineForm, TheLanRowShowsTheChosenEntryAndWalksRound) {
  OnlineForm f = with_lan(3);
  // An index past the end, here 5 with three entries, still shows entry 2. Its "3 vs 3" is half
  // the capacity of 6.
  f.lan_index = 5;
  EXPECT_EQ(f.row(2), (Row{Row::Kind::Lan, 2}));
  EXPECT_EQ(f.help(2), "host2's 3 vs 3, 3 of 6 in. Left/Right for others.");
  f.lan_index = 2;
  f.step(2, 1);
  EXPECT_EQ(f.lan_index, 0u);
  f.step(2, -1);
  EXPECT_EQ(f.lan_index, 2u);
  f.step(0, 1);  // a Host row flips hosting for this network alone, and only that
  EXPECT_TRUE(f.local);
  EXPECT_EQ(f.rows()[0], "Host 1 vs 1: This Network");
  EXPECT_EQ(f.rows()[1], "Host 3 vs 3: This Network");
  EXPECT_TRUE(f.args(true).local);
  f.step(1, -1);
  EXPECT_FALSE(f.local);
  EXPECT_EQ(f.rows()[0], "Host 1 vs 1");
  EXPECT_FALSE(f.args(true).local);
  // Row 99 reads as the first Host row, yet stepping it must not flip local as stepping row 0
  // does.
  f.step(99, 1);
  EXPECT_EQ(f.lan_index, 2u);
  EXPECT_FALSE(f.local);
}

TEST(OnlineForm, HelpLines) {
  OnlineForm one;
  one.name = "Ada";
  one.lan.emplace_back(Address::v4({192, 168, 1, 9}, 7375), beacon("Bo", 1, 2));
  // A single entry has nothing to step to, so the Left/Right hint is absent.
  EXPECT_EQ(one.help(2), "Bo's 1 vs 1, 1 of 2 in.");
  one.text = "  6B01-RGE6TR \t";
  EXPECT_EQ(one.help(3), "Join 6B01-RGE6TR.");
  one.text = " ";
  EXPECT_EQ(one.help(3), "Type the code the host sees to join.");
  EXPECT_EQ(one.help(4), "The matches on the server typed under Join With Code.");
  EXPECT_EQ(one.help(5), "Your name online: Ada.");
  const OnlineForm none;
  EXPECT_EQ(none.help(0), "Play one other person online. Left/Right: this network alone.");
  EXPECT_EQ(none.help(1), "Up to six people, three a side. Left/Right: this network alone.");
  OnlineForm local;
  local.local = true;
  EXPECT_EQ(local.help(0), "Play one other person on this network. Left/Right: online.");
  EXPECT_EQ(local.help(1), "Up to six on this network, three a side. Left/Right: online.");
  // With no network entry, position 5 is Watch Only; in the form above, which has one, it is
  // Change Name.
  EXPECT_EQ(none.help(5), "Join to watch the match without playing.");
  EXPECT_EQ(none.row(99), (Row{Row::Kind::Host, 2}));
  EXPECT_EQ(none.help(99), "Play one other person online. Left/Right: this network alone.");
}

TEST(OnlineForm, ATypedCodeOfALanHostJoinsTheAddressItWasHeardFrom) {
  OnlineForm f = with_lan(2);
  const std::string code = kovo_net::netplay::code::encode({81, 2, 69, 160}, 7375);
  // The code encodes a different address from the one the beacon came from, so the expected join
  // shows that the beacon's sender wins.
  f.lan[1].second.code = code;
  f.text = " " + code + " ";
  f.side = 1;
  f.watch = true;
  const auto args = f.args(false);
  EXPECT_EQ(args.join, "192.168.1.11:7375");
  EXPECT_EQ(args.side, 1);
  EXPECT_TRUE(args.watch);
  EXPECT_FALSE(args.host);
  // With no beacon carrying the code, the typed text itself is passed on, trimmed.
  f.lan[1].second.code.clear();
  EXPECT_EQ(f.args(false).join, code);
  // Joining with no text still sets join, to an empty string; hosting leaves it unset.
  f.text = "";
  EXPECT_EQ(f.args(false).join, "");
}

TEST(OnlineForm, HostingCarriesASideAndNoTarget) {
  OnlineForm f = with_lan(0);
  // Text and watch are left over from joining, and hosting must drop both while keeping players,
  // name and side.
  f.text = "somewhere";
  f.watch = true;
  f.players = 2;
  auto args = f.args(true);
  EXPECT_FALSE(args.join);
  EXPECT_EQ(args.host, 7375);
  EXPECT_EQ(args.side, 0);
  EXPECT_FALSE(args.watch);
  EXPECT_EQ(args.players, 2);
  EXPECT_EQ(args.name, "Ada");
  f.side = 1;
  EXPECT_EQ(f.args(true).side, 1);
}

TEST(OnlineForm, JoiningALanEntryTakesItsAddressAndMatch) {
  OnlineForm f = with_lan(2);
  // Differs from the beacon's capacity of 6, so the check on players below shows that the entry's
  // value replaces the form's.
  f.players = 2;
  // Two entries end at index 1, so index 2 yields no arguments.
  EXPECT_FALSE(f.args_lan(2));
  const auto args = f.args_lan(1);
  ASSERT_TRUE(args);
  EXPECT_EQ(args->join, "192.168.1.11:7375");
  EXPECT_EQ(args->match_name, "host1's match");
  EXPECT_EQ(args->name, "Ada");
  EXPECT_EQ(args->players, 6);
  EXPECT_FALSE(args->host);
}

}  // namespace
}  // namespace online_form_test

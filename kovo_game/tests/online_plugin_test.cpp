/*
 * Runs the online systems by hand on small worlds that hold just the resources each one needs,
 * then checks what they leave there: the pending screen, the menu message, the online state and
 * the set-up's flags. Input goes in as resource values, such as queued client events, a page on
 * the menu stack or a start request, and results are read back from the same world. Where a test
 * asks whether online play exists, it flushes the world first, so that changes the call queued
 * have been applied. The exit test differs in driving a whole app frame by frame, with its clients
 * on a simulated network.
 */
#include <thread>
#include <vector>

#include "engine/ecs/ecs.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/roster.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/online/lobby.hpp"
#include "kovo_game/online/plugin.hpp"
#include "kovo_game/pages/play/online_form.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_net/netplay/code.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/netsim.hpp"
#include "testkit/net/sim_match.hpp"

#include <gtest/gtest.h>

namespace online_plugin_test {
namespace {

namespace online = kovo_game::online;
namespace client = kovo_net::netplay::client;
using kovo_game::Screen;
using kovo_net::netplay::Address;
using kovo_net::netplay::protocol::CloseReason;

// The least that online::watch is run on here. No menu message is inserted, so a notice read later
// was put there by the call under test.
struct WatchWorld {
  engine::World world;
  WatchWorld() {
    world.insert_resource(engine::NextState<Screen>{});
    world.insert_resource(online::Online{});
  }
  // Reads the requested screen, not the current one: nothing here applies the transition, so the
  // request stays pending and can be compared.
  std::optional<Screen> next() const { return world.resource<engine::NextState<Screen>>().pending(); }
  // A missing message and an empty one both read as an empty string, so a test expecting no notice
  // accepts either.
  std::string notice() const {
    const auto* m = world.find_resource<kovo_game::menu::Message>();
    return m ? m->text : "";
  }
};

TEST(OnlineWatch, TheLastClosingNoticeStandsAndSendsToTheMenus) {
  WatchWorld w;
  // Two closings arrive in one batch. Each has its own text, so finding the Fault text shows that
  // the later event replaced the Shutdown one.
  w.world.resource_mut<online::Online>().events = {client::Closed{CloseReason::Shutdown},
                                                   client::Closed{CloseReason::Fault}};
  online::watch(w.world);
  EXPECT_EQ(w.notice(), "This match stopped because of an internal error. Other matches remain available.");
  EXPECT_EQ(w.next(), Screen::Menu);
  // The events must be used up, or the next frame would handle the same closings again.
  EXPECT_TRUE(w.world.resource<online::Online>().events.empty());

  // A second world, so the notice left by the first cannot satisfy this check.
  WatchWorld t;
  t.world.resource_mut<online::Online>().events = {client::TimedOut{}};
  online::watch(t.world);
  EXPECT_EQ(t.notice(), "Lost the connection to the server.");
  EXPECT_EQ(online::close_notice(CloseReason::Over), "The match is over.");
  EXPECT_EQ(online::close_notice(CloseReason::TimedOut), "The server stopped hearing from this game.");
  // Asked for directly, because in the batch above this text was overwritten before it could be
  // read.
  EXPECT_EQ(online::close_notice(CloseReason::Shutdown), "The server shut down.");
}

TEST(OnlineWatch, ARestartGoesBackToTheLobbyWithItsFlagsCleared) {
  WatchWorld w;
  auto& o = w.world.resource_mut<online::Online>();
  // Both flags start out set, so the checks below can tell clearing them from never having touched
  // them.
  o.installed = true;
  o.rematch_requested = 1;
  o.events = {client::Resynced{12}, client::Restarted{2}};
  online::watch(w.world);
  EXPECT_EQ(w.next(), Screen::Lobby);
  EXPECT_FALSE(w.world.resource<online::Online>().installed);
  EXPECT_EQ(w.world.resource<online::Online>().rematch_requested, 0);
  // Neither the resync nor the restart is reported to the player as a notice.
  EXPECT_EQ(w.notice(), "");
}

TEST(OnlineLan, ListsOnlyMatchesOfThisVersionWithRoom) {
  const auto beacon = [](std::uint8_t version, std::uint8_t people, std::uint8_t capacity) {
    kovo_net::netplay::lan::Beacon b;
    b.version = version;
    b.people = people;
    b.capacity = capacity;
    return b;
  };
  const std::uint8_t v = kovo_net::netplay::protocol::kVersion;
  // By port: 1 has one of two places taken and stays; 2 is full at two of two and goes; 3 has room
  // but speaks version 23, so the test relies on kVersion being another number; 4 has five of six
  // taken and stays. The survivors keep their order, 1 then 4.
  std::vector<std::pair<Address, kovo_net::netplay::lan::Beacon>> heard{
      {Address::loopback_v4(1), beacon(v, 1, 2)},
      {Address::loopback_v4(2), beacon(v, 2, 2)},
      {Address::loopback_v4(3), beacon(23, 1, 6)},
      {Address::loopback_v4(4), beacon(v, 5, 6)},
  };
  const auto kept = online::joinable(heard);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].first.port(), 1);
  EXPECT_EQ(kept[1].first.port(), 4);
}

TEST(OnlineLan, TheBeaconNamesSomeoneAndCarriesACodeOnlyOnceTheProbeAnswered) {
  online::Online o;
  o.join.name = "kovo";
  o.host_port = 7400;
  o.players = 2;
  auto b = online::beacon_of(o);
  // The host name comes from the joiners, not from join.name: with no joiners it falls back to
  // "Someone", and once Ada is added below it is hers.
  EXPECT_EQ(b.host, "Someone");
  EXPECT_EQ(b.code, "");
  EXPECT_EQ(b.port, 7400);
  EXPECT_EQ(b.capacity, 2);
  EXPECT_EQ(b.version, kovo_net::netplay::protocol::kVersion);
  o.join.joiners.push_back({"Ada", std::nullopt});
  EXPECT_EQ(online::beacon_of(o).host, "Ada");
}

TEST(OnlineLan, LeavingTheOnlinePageFreesTheFindersPort) {
  engine::World world;
  online::Outside outside;
  outside.beacon_port = 0;  // the system's choice, on this machine only
  world.insert_resource(outside);
  world.insert_resource(online::LanFinder{});
  world.insert_resource(online::OnlineForm{});
  kovo_game::menu::Menus menus;
  menus.stack = {{kovo_game::menu::Page(kovo_game::menu::PageKind::OnlineMenu), 0}};
  world.insert_resource(std::move(menus));
  online::find_lan(world);
  ASSERT_TRUE(world.resource<online::LanFinder>().finder);
  // Kept now, because the second find_lan call drops the finder that knows it.
  const std::uint16_t port = world.resource<online::LanFinder>().finder->port();
  world.resource_mut<kovo_game::menu::Menus>().stack = {
      {kovo_game::menu::Page(kovo_game::menu::PageKind::Title), 0}};
  online::find_lan(world);
  EXPECT_FALSE(world.resource<online::LanFinder>().finder);
  // Binds the same port number again, which a socket still held by the dropped finder could block.
  EXPECT_TRUE(kovo_net::netplay::lan::Finder::make(port));
}

// The Online page's request, taken once: refused by the host check or without the motion data,
// or online play started for people, whatever a league match or a lesson left in the set-up.
TEST(OnlineStart, FromTheMenusStartsForPeopleOrNamesWhyNot) {
  engine::World world;
  world.insert_resource(engine::NextState<Screen>{});
  online::Outside outside;
  // Gives loopback for whatever host is asked and passes the port through, so the 9000 checked at
  // the end must have come from the join text.
  outside.lookup = [](const std::string&,
                      std::uint16_t port) -> tl::expected<std::vector<Address>, std::string> {
    return std::vector<Address>{Address::loopback_v4(port)};
  };
  world.insert_resource(outside);
  kovo_game::setup::MatchSetup setup;
  setup.computer_only = true;
  setup.demo = true;
  setup.seats.push_back({kovo_game::controls::Device::keyboard(), 0});
  world.insert_resource(setup);
  world.insert_resource(kovo_game::menu::Menus{});
  // Puts one request in the menus, runs the start once and applies what it queued.
  const auto ask = [&](online::OnlineArgs args) {
    world.resource_mut<kovo_game::menu::Menus>().online_start = std::move(args);
    online::start_from_menu(world);
    world.flush();
    EXPECT_FALSE(world.resource<kovo_game::menu::Menus>().online_start);  // used up
  };
  const auto notice = [&] {
    const auto* m = world.find_resource<kovo_game::menu::Message>();
    return m != nullptr ? m->text : std::string();
  };
  online::OnlineArgs joining;
  joining.join = "127.0.0.1:9000";
  online::OnlineArgs hosting;
  hosting.host = 0;

  world.insert_resource(kovo_game::roster::HostCheck{std::string("too few players")});
  ask(hosting);
  EXPECT_EQ(notice(), "too few players");
  // The failed host check is still in the world, so a different notice shows that joining passed
  // it by.
  ask(joining);  // a joiner is not checked, but cannot play without the motion data
  EXPECT_EQ(notice(), "The disc's animations are not loaded.");
  EXPECT_FALSE(online::is_online(world));
  EXPECT_FALSE(world.resource<kovo_game::setup::MatchSetup>().online);

  kovo_game::setup::GameClips clips;
  const auto sim = kovo_testkit::sample_sim_disc();
  // Points at the disc inside sim while sharing ownership of sim itself, so the disc stays valid
  // for as long as the clips hold it.
  clips.disc = std::shared_ptr<const kovo_matchdata::disc::Disc>(sim, &sim->disc());
  world.insert_resource(std::move(clips));
  ask(joining);
  ASSERT_TRUE(online::is_online(world));
  EXPECT_EQ(world.resource<online::Online>().server_addr, Address::loopback_v4(9000));
  EXPECT_EQ(world.resource<engine::NextState<Screen>>().pending(), Screen::Lobby);
  const auto& now = world.resource<kovo_game::setup::MatchSetup>();
  EXPECT_TRUE(now.online);
  EXPECT_TRUE(now.seats.empty());
  EXPECT_FALSE(now.computer_only);
  EXPECT_TRUE(now.demo);  // the run's own choice stays for the matches after
}

// Entering the menus ends online play, or was never in it; only the lobby's picks in the menus
// keep it.
TEST(OnlineOffline, EnteringTheMenusClearsTheOnlineFlagsUnlessTheLobbyIsPicking) {
  engine::World world;
  kovo_game::setup::MatchSetup setup;
  setup.online = true;
  world.insert_resource(setup);
  online::OnlineForm form;
  form.hosting = true;
  world.insert_resource(form);
  online::go_offline(world);  // no online play at all
  EXPECT_FALSE(world.resource<kovo_game::setup::MatchSetup>().online);
  EXPECT_FALSE(world.resource<online::OnlineForm>().hosting);

  // Set again because the call above cleared it; otherwise the check after Picking would have
  // nothing to preserve.
  world.resource_mut<kovo_game::setup::MatchSetup>().online = true;
  online::Online picking;
  picking.stage = kovo_game::lobby::LobbyStage::Picking;
  world.insert_resource(std::move(picking));
  online::go_offline(world);
  world.flush();
  EXPECT_TRUE(online::is_online(world));
  EXPECT_TRUE(world.resource<kovo_game::setup::MatchSetup>().online);

  // Only the stage changes from the case before, so the stage alone decides whether online play
  // ends.
  world.resource_mut<online::Online>().stage = kovo_game::lobby::LobbyStage::SideChosen;
  online::go_offline(world);
  world.flush();
  EXPECT_FALSE(online::is_online(world));
  EXPECT_FALSE(world.resource<kovo_game::setup::MatchSetup>().online);
}

// The exit is taken the frame it comes: the match is left once, and a client made afterwards stays
// in its match in the next frame.
TEST(OnlineExit, AnExitLeavesTheMatchOnce) {
  kovo_testkit::netsim::Network net{3};
  auto disc = std::make_shared<kovo_testkit::TinyDisc>();
  const auto make_client = [&](std::uint16_t port) {
    kovo_net::netplay::protocol::Join join;
    join.name = "kovo";
    join.joiners = {{"Bo", 0}};
    join.disc = disc->fingerprint();
    auto made = client::Client::make(net.endpoint(Address::loopback_v4(port)), Address::loopback_v4(7375),
                                     join, online::client_settings(), disc);
    EXPECT_TRUE(made);
    return std::make_shared<client::Client>(std::move(*made));
  };
  engine::App app;
  online::Online o;
  o.client = make_client(42001);
  app.insert_resource(std::move(o));
  app.add_systems(engine::Last, online::leave_on_exit);
  // Looks the client up on each call, so after the swap below it reports the new client and not
  // the ended one.
  const auto state = [&] { return app.world().resource<online::Online>().client->state(); };
  // A frame without an exit, to show that the system alone does not end the client.
  app.update();
  EXPECT_NE(state(), client::ClientState::Ended);
  app.world().resource_mut<engine::Messages<engine::AppExit>>().write(engine::AppExit::success());
  app.update();
  EXPECT_EQ(state(), client::ClientState::Ended);
  // Takes the ended client's place with a fresh one on its own port. Two more frames follow with
  // no new exit written, so acting again on the old one would end this client too.
  app.world().resource_mut<online::Online>().client = make_client(42002);
  app.update();
  app.update();
  EXPECT_NE(state(), client::ClientState::Ended);
}

}  // namespace
}  // namespace online_plugin_test

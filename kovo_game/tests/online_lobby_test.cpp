// The lobby against a real netplay server and a second game on the in-process network: every
// datagram goes between endpoints at 127.0.0.1 addresses, on a virtual clock, in bounded loops.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/match_load.hpp"
#include "kovo_game/data/net_looks.hpp"
#include "kovo_game/data/roster.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/online/creation.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/online/lobby.hpp"
#include "kovo_game/online/screens.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/tests/look_support.hpp"
#include "kovo_game/tests/menu_support.hpp"
#include "kovo_matchdata/disc/disc.hpp"
#include "kovo_net/netplay/client.hpp"
#include "kovo_net/netplay/server.hpp"
#include "kovo_net/netplay/sim_world.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/netsim.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace online_lobby_test {
namespace {

namespace online = kovo_game::online;
namespace np = kovo_net::netplay;
namespace client = np::client;
using kovo_game::Screen;
using kovo_game::lobby::LobbyStage;
using np::Address;
using namespace std::chrono_literals;

const Address kServer = Address::loopback_v4(7375);

online::LobbyKeys keys(bool up, bool down, bool confirm, bool back) {
  online::LobbyKeys k;
  k.up = up;
  k.down = down;
  k.confirm = confirm;
  k.back = back;
  return k;
}

struct Rig {
  kovo_testkit::netsim::Network net{11};
  std::shared_ptr<kovo_testkit::TinyDisc> disc = std::make_shared<kovo_testkit::TinyDisc>();
  std::optional<np::server::Server> server;
  std::optional<client::Client> creator;  // another game that created the match "kovo"
  engine::World world;                    // this game
  std::uint16_t next_port = 42100;
  bool bind_fails = false;

  explicit Rig(bool with_creator = true, std::vector<np::protocol::Joiner> joiners = {{"Cy", 0}}) {
    server.emplace(net.endpoint(kServer), np::server::ServerConfig{}, disc);
    if (with_creator) {
      np::protocol::Join join;
      join.name = "kovo";
      join.joiners = std::move(joiners);
      join.create = kovo_testkit::tiny_setup(5);
      join.disc = disc->fingerprint();
      auto made = client::Client::make(net.endpoint(Address::loopback_v4(42000)), kServer, join,
                                       online::client_settings(), disc);
      EXPECT_TRUE(made);
      creator.emplace(std::move(*made));
    }
    world.insert_resource(engine::NextState<Screen>{});
    online::Outside outside;
    outside.bind = [this](std::string_view, std::uint16_t) -> kovo_base::Result<online::Bound> {
      if (bind_fails) return kovo_base::fail(kovo_base::error::Error::text("no sockets left"));
      const std::uint16_t port = next_port++;
      return online::Bound{net.endpoint(Address::loopback_v4(port)), port};
    };
    world.insert_resource(std::move(outside));
    kovo_game::setup::Disc tables = kovo_game_test::empty_disc();
    tables.teams.resize(10);
    tables.teams[3].city = "Oslo";
    tables.teams[3].nickname = "Elks";
    tables.teams[8].city = "Rome";
    tables.teams[8].nickname = "Lions";
    tables.players.resize(20);
    tables.courts.resize(1);
    tables.courts[0].archive = "PIER";
    tables.courts[0].name = "The Pier";
    world.insert_resource(std::move(tables));
    world.insert_resource(kovo_game::setup::MatchSetup{});
    world.insert_resource(kovo_game::menu::Menus{});
  }

  // A joiner of "kovo" on side 1: the ready switch, or the interactive picks.
  void join_as(const std::string& name, bool ready_switch, std::string match = "kovo") {
    online::Online o;
    o.join.name = std::move(match);
    o.join.joiners = {{name, std::uint8_t{1}}};
    o.join.disc = disc->fingerprint();
    o.server_addr = kServer;
    o.disc = disc;
    o.ready_switch = ready_switch;
    o.picks = !ready_switch;
    world.insert_resource(std::move(o));
  }

  online::Online& game() { return world.resource_mut<online::Online>(); }
  std::optional<Screen> next() const { return world.resource<engine::NextState<Screen>>().pending(); }
  std::optional<std::string> notice() const {
    const auto* m = world.find_resource<kovo_game::menu::Message>();
    return m != nullptr ? std::optional(m->text) : std::nullopt;
  }

  // One frame of 1 ms: the server and the other game, then this game's pump and lobby.
  void frame(const online::LobbyKeys& keys = {}) {
    net.advance(1ms);
    (void)server->update(net.now());
    if (creator) {
      (void)creator->update(net.now());
      if (creator->state() == client::ClientState::InLobby && !creator->ready()) creator->set_ready(true);
    }
    if (auto* o = world.find_resource<online::Online>(); o != nullptr && o->client) {
      for (auto& e : o->client->update(net.now())) o->events.push_back(std::move(e));
    }
    online::lobby_with(world, keys);
    world.flush();
  }
  // Frames until `done` holds or 3000 frames (3 s of virtual time) have gone.
  template <class F>
  bool until(F done, const online::LobbyKeys& pressed = {}) {
    for (int k = 0; k < 3000; ++k) {
      if (done()) return true;
      frame(pressed);
    }
    return done();
  }
};

TEST(OnlineLobby, AJoinerWithTheReadySwitchLoadsTheServersMatch) {
  Rig rig;
  rig.join_as("Bo", true);
  rig.frame();
  ASSERT_TRUE(rig.game().client);  // the first frame makes the client and ends there
  EXPECT_EQ(rig.game().client->state(), client::ClientState::Joining);
  // The server sends the lobby's seats at most every 100 ms: the joiner's come within that.
  ASSERT_TRUE(
      rig.until([&] { return rig.next() == Screen::Loading && rig.game().client->lobby().size() == 2; }));
  // The set-up differs from what this game loaded: the match loader gets the server's match.
  const auto& m = rig.world.resource<kovo_game::setup::MatchSetup>();
  EXPECT_EQ(m.court, "Pier");
  EXPECT_EQ(m.teams, (std::array<std::size_t, 2>{3, 8}));
  EXPECT_EQ(m.players[0], (std::array<std::size_t, 3>{10, 11, 12}));
  EXPECT_EQ(m.players[1], (std::array<std::size_t, 3>{13, 14, 15}));
  EXPECT_EQ(m.seed, 5u);
  EXPECT_TRUE(m.online);
  EXPECT_TRUE(m.seats.empty());
  EXPECT_FALSE(rig.game().installed);
  EXPECT_FALSE(rig.notice());

  // The text page of a joiner lists the match and both seats.
  const auto page = online::text_page(rig.game(), &rig.world.resource<kovo_game::setup::Disc>());
  EXPECT_EQ(page.title, "Online Match");
  ASSERT_EQ(page.body.size(), 3u);
  EXPECT_EQ(page.body[0], "Oslo Elks vs Rome Lions at The Pier");  // the court id "Pier" in other case
  const auto mine = std::find_if(page.body.begin(), page.body.end(), [](const std::string& line) {
    return line.ends_with("P  Away  Bo (you)  ...");
  });
  EXPECT_NE(mine, page.body.end());
  const auto theirs = std::find_if(page.body.begin(), page.body.end(), [](const std::string& line) {
    return line.ends_with("P  Home  Cy  READY");
  });
  EXPECT_NE(theirs, page.body.end());
  EXPECT_EQ(page.status, "Loading the match...");
}

// The lobby's screen needs the front-end look: without it the lobby shows nothing, with it the
// seat page appears, and once the look is gone again the page's nodes are hidden.
TEST(OnlineLobby, TheLobbyScreenShowsNothingWithoutTheLook) {
  Rig rig;
  rig.world.insert_resource(kovo_game::look::Labels{});
  rig.world.insert_resource(engine::Assets<engine::Image>{});
  const auto shown = [&] {
    std::size_t n = 0;
    engine::Query<const kovo_game::look::Slot&, const engine::Visibility&>(rig.world).each(
        [&](const kovo_game::look::Slot& slot, const engine::Visibility& v) {
          if (slot.layer == 3 && v != engine::Visibility::Hidden) ++n;
        });
    return n;
  };
  rig.join_as("Bo", false);
  ASSERT_TRUE(rig.until(
      [&] { return rig.game().client && rig.game().client->state() == client::ClientState::InLobby; }));
  rig.frame();
  EXPECT_EQ(shown(), 0u);

  kovo_game::look::Look look;
  look.fonts.assign(8, kovo_game_test::eight_wide_font());
  rig.world.insert_resource(std::move(look));
  rig.frame();
  EXPECT_GT(shown(), 0u);

  rig.world.remove_resource<kovo_game::look::Look>();
  rig.frame();
  EXPECT_EQ(shown(), 0u);
  if (auto t = rig.game().shut()) t->join();
}

TEST(OnlineLobby, RefusalsAndClosingsLeaveWithTheirNotices) {
  {
    Rig rig;
    rig.join_as("Bo", true, "nope");
    ASSERT_TRUE(rig.until([&] { return rig.next() == Screen::Menu; }));
    EXPECT_EQ(rig.notice(), "The server has no match by that name.");
  }
  {
    Rig rig;
    rig.join_as("Bo", true);
    rig.game().join.disc.fill(0x01);
    rig.game().disc = std::make_shared<kovo_testkit::TinyDisc>(0x01);
    ASSERT_TRUE(rig.until([&] { return rig.next() == Screen::Menu; }));
    EXPECT_EQ(
        rig.notice(),
        "This disc's data differs from the server's (another region's disc, or a modded one): every player "
        "in a match plays the same disc.");
  }
  {
    Rig rig;
    rig.join_as("Bo", true);
    ASSERT_TRUE(rig.until(
        [&] { return rig.game().client && rig.game().client->state() == client::ClientState::InLobby; }));
    rig.server->shutdown();
    ASSERT_TRUE(rig.until([&] { return rig.next() == Screen::Menu; }));
    EXPECT_EQ(rig.notice(), "The server shut down.");
  }
  {
    Rig rig;
    rig.join_as("Bo", true);
    rig.bind_fails = true;
    rig.frame();
    EXPECT_EQ(rig.next(), Screen::Menu);
    EXPECT_EQ(rig.notice(), "Cannot go online: no sockets left");
    EXPECT_FALSE(rig.game().client);
  }
}

TEST(OnlineLobby, ASetupThenARefusalInOneFrameClearsInstalledAndLeaves) {
  Rig rig(false);
  rig.join_as("Bo", true);
  rig.frame();
  auto& o = rig.game();
  o.installed = true;
  o.events = {client::Setup{3}, client::Refused{np::protocol::Refusal::RosterMod}, client::Closed{}};
  rig.frame();
  EXPECT_FALSE(rig.game().installed);
  EXPECT_EQ(rig.notice(),
            "This server doesn't have the same roster mod this match is built on (its operator adds it with "
            "kovo-server --roster-db).");
  EXPECT_EQ(rig.next(), Screen::Menu);
  EXPECT_TRUE(rig.game().events.empty());
}

TEST(OnlineLobby, ChoosingASideSendsItAndConfirmNeedsASeat) {
  Rig rig;
  rig.join_as("Bo", false);
  rig.frame();
  // Before the server seats this game, confirm does nothing; up and down still choose.
  rig.frame(keys(true, false, true, false));
  EXPECT_EQ(rig.game().stage, LobbyStage::ChoosingSide);
  ASSERT_TRUE(rig.until([&] { return !rig.game().client->seats().empty(); }));
  ASSERT_TRUE(rig.until([&] {
    const auto& seats = rig.game().client->lobby();
    return std::any_of(seats.begin(), seats.end(), [](const auto& s) { return s.name == "Bo"; });
  }));
  rig.frame(keys(false, true, false, false));  // down: home
  ASSERT_TRUE(rig.until([&] {
    const auto& seats = rig.game().client->lobby();
    return std::any_of(seats.begin(), seats.end(),
                       [](const auto& s) { return s.name == "Bo" && s.team == 0; });
  }));
  // Up and down in one frame: away.
  rig.frame(keys(true, true, false, false));
  ASSERT_TRUE(rig.until([&] {
    const auto& seats = rig.game().client->lobby();
    return std::any_of(seats.begin(), seats.end(),
                       [](const auto& s) { return s.name == "Bo" && s.team == 1; });
  }));
  rig.frame(keys(false, false, true, false));
  EXPECT_EQ(rig.game().stage, LobbyStage::SideChosen);
  rig.frame(keys(false, false, false, true));
  EXPECT_EQ(rig.game().stage, LobbyStage::ChoosingSide);
  EXPECT_FALSE(rig.next());
  // Back while choosing leaves with an empty notice.
  rig.frame(keys(false, false, false, true));
  EXPECT_EQ(rig.next(), Screen::Menu);
  EXPECT_EQ(rig.notice(), "");
}

// The other game's blob says its sides are chosen.
void other_chose(Rig& rig) { rig.creator->set_pick(kovo_game::lobby::encode(LobbyStage::SideChosen, {})); }

bool blob_of(Rig& rig, const std::string& name, std::uint8_t stage) {
  const auto& seats = rig.game().client->lobby();
  return std::any_of(seats.begin(), seats.end(), [&](const auto& s) {
    return s.name == name && kovo_game::lobby::decode(s.pick).stage == stage;
  });
}

TEST(OnlineLobby, AGameWithNothingToPickGoesStraightToPicked) {
  // The other game holds the away side's lowest seat too: this game picks nothing.
  Rig rig(true, {{"Cy", 0}, {"Di", 1}});
  rig.join_as("Bo", false);
  ASSERT_TRUE(rig.until([&] { return rig.game().client && rig.game().client->lobby().size() == 3; }));
  other_chose(rig);
  rig.frame(keys(false, false, true, false));
  EXPECT_EQ(rig.game().stage, LobbyStage::SideChosen);
  ASSERT_TRUE(rig.until([&] { return rig.game().stage == LobbyStage::Picked; }));
  EXPECT_TRUE(rig.game().duties.sides.empty());
  EXPECT_FALSE(rig.next());  // no visit to the menus
  ASSERT_TRUE(rig.until([&] { return blob_of(rig, "Bo", 3); }));
}

TEST(OnlineLobby, APickingGameOpensTheMenusAndPublishesItsPicksOnceDone) {
  Rig rig;
  rig.join_as("Bo", false);
  ASSERT_TRUE(rig.until([&] { return rig.game().client && rig.game().client->lobby().size() == 2; }));
  other_chose(rig);
  rig.frame(keys(false, false, true, false));
  ASSERT_TRUE(rig.until([&] { return rig.game().stage == LobbyStage::Picking; }));
  EXPECT_EQ(rig.game().duties.sides, (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(rig.next(), Screen::Menu);
  const auto& setup = rig.world.resource<kovo_game::setup::MatchSetup>();
  ASSERT_EQ(setup.seats.size(), 1u);
  EXPECT_EQ(setup.seats[0].side, 1u);
  auto& menus = rig.world.resource_mut<kovo_game::menu::Menus>();
  EXPECT_TRUE(menus.online_sides);

  // The menus' pick ends: back to the lobby, which publishes the away side's picks.
  rig.world.resource_mut<kovo_game::setup::MatchSetup>().teams[1] = 4;
  rig.world.resource_mut<kovo_game::setup::MatchSetup>().players[1] = {16, 17, 18};
  menus.pick_finished = true;
  rig.world.resource_mut<engine::NextState<Screen>>() = engine::NextState<Screen>{};
  online::back_to_lobby(rig.world);
  EXPECT_EQ(rig.next(), Screen::Lobby);
  rig.frame();
  EXPECT_EQ(rig.game().stage, LobbyStage::Picked);
  EXPECT_FALSE(menus.pick_finished);
  EXPECT_FALSE(menus.online_sides);
  ASSERT_TRUE(rig.until([&] {
    const auto& seats = rig.game().client->lobby();
    return std::any_of(seats.begin(), seats.end(), [](const auto& s) {
      const auto blob = kovo_game::lobby::decode(s.pick);
      return s.name == "Bo" && blob.stage == 3 && blob.picks.size() == 1 && blob.picks[0].side == 1 &&
             blob.picks[0].team == 4 && blob.picks[0].players == std::array<std::size_t, 3>{16, 17, 18};
    });
  }));
  // Back in Picked does nothing.
  rig.frame(keys(false, false, false, true));
  EXPECT_EQ(rig.game().stage, LobbyStage::Picked);
  EXPECT_NE(rig.next(), Screen::Menu);
}

// The other game's picker of a side: its lowest seat (the first of two equal keys) and the first
// pick of the side in any seat's blob; none when no seat holds the side.
TEST(OnlineLobbyPick, TheOtherGamesPickerIsTheSidesLowestSeat) {
  namespace lobby = kovo_game::lobby;
  const auto seat = [](std::uint8_t key, std::uint8_t side, std::vector<lobby::SidePick> picks) {
    np::protocol::SeatEntry e;
    e.seat = key;
    e.team = side;
    e.name = "S" + std::to_string(key);
    e.pick = lobby::encode(LobbyStage::Picked, picks);
    return e;
  };
  const lobby::SidePick home{0, 3, {10, 11, 12}};
  const std::vector<np::protocol::SeatEntry> seats{seat(4, 1, {}), seat(2, 0, {}), seat(5, 0, {home}),
                                                   seat(2, 0, {}), seat(3, 1, {})};
  const auto h = online::side_picker(seats, 0);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->seat, 2);
  ASSERT_TRUE(h->pick);  // found in another seat's blob
  EXPECT_EQ(*h->pick, home);
  const auto a = online::side_picker(seats, 1);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->seat, 3);
  EXPECT_FALSE(a->pick);
  EXPECT_FALSE(online::side_picker(std::span(seats).first(1), 0));
}

// While this game picks in the menus, the other game's pick of its side is mirrored into the set-up
// and its picker recorded; this game's own side has none.
TEST(OnlineLobby, BackToTheLobbyRecordsTheOtherGamesPicker) {
  Rig rig;
  rig.join_as("Bo", false);
  ASSERT_TRUE(rig.until([&] { return rig.game().client && rig.game().client->lobby().size() == 2; }));
  other_chose(rig);
  rig.frame(keys(false, false, true, false));
  ASSERT_TRUE(rig.until([&] { return rig.game().stage == LobbyStage::Picking; }));
  auto& menus = rig.world.resource_mut<kovo_game::menu::Menus>();
  const auto cy = [&] {
    const auto& seats = rig.game().client->lobby();
    return std::find_if(seats.begin(), seats.end(), [](const auto& s) { return s.name == "Cy"; })->seat;
  };
  online::back_to_lobby(rig.world);
  EXPECT_EQ(menus.remote_pickers[0], (kovo_game::menu::RemotePicker{cy(), false}));
  EXPECT_FALSE(menus.remote_pickers[1]);
  const std::vector<kovo_game::lobby::SidePick> home{{0, 3, {10, 11, 12}}};
  rig.creator->set_pick(kovo_game::lobby::encode(LobbyStage::Picked, home));
  ASSERT_TRUE(rig.until([&] { return blob_of(rig, "Cy", static_cast<std::uint8_t>(LobbyStage::Picked)); }));
  online::back_to_lobby(rig.world);
  EXPECT_EQ(menus.remote_pickers[0], (kovo_game::menu::RemotePicker{cy(), true}));
  const auto& setup = rig.world.resource<kovo_game::setup::MatchSetup>();
  EXPECT_EQ(setup.teams[0], 3u);
  EXPECT_EQ(setup.players[0], (std::array<std::size_t, 3>{10, 11, 12}));
}

TEST(OnlineLobby, BackInTheAgreedPhaseLeavesEvenWhileReady) {
  Rig rig;
  rig.join_as("Bo", true);
  ASSERT_TRUE(rig.until([&] { return rig.next() == Screen::Loading; }));
  rig.world.resource_mut<engine::NextState<Screen>>() = engine::NextState<Screen>{};
  // Loaded here already; without the match world nothing is installed, and the lobby goes on.
  rig.game().loaded = online::Loaded{"PIER", {3, 8}, {{{10, 11, 12}, {13, 14, 15}}}};
  rig.game().ready = true;
  rig.frame(keys(false, false, false, true));
  EXPECT_EQ(rig.next(), Screen::Menu);
  EXPECT_EQ(rig.notice(), "");
}

TEST(OnlineLobby, RefusalNoticesNameEachRefusal) {
  using R = np::protocol::Refusal;
  EXPECT_EQ(online::refusal_notice(R::Version, nullptr), "The server runs another version of the game.");
  EXPECT_EQ(online::refusal_notice(R::Full, nullptr), "That side is full.");
  EXPECT_EQ(online::refusal_notice(R::Busy, nullptr), "The server is hosting as many matches as it will.");
  EXPECT_EQ(online::refusal_notice(R::Invalid, nullptr), "The server turned the match down.");
  kovo_game::roster::Original original;
  auto known = std::make_shared<kovo_game::roster::Known>();
  known->mods.emplace_back();
  known->mods.back().id.fill(0xAB);
  original.known = known;
  std::string digest;
  for (int k = 0; k < 32; ++k) digest += "ab";
  EXPECT_EQ(online::refusal_notice(R::RosterMod, &original),
            "This server doesn't have the " + digest +
                " roster mod this match is built on (its operator adds it with kovo-server --roster-db).");
}

}  // namespace
}  // namespace online_lobby_test

// ---- A hosting creator on the real simulation ---------------------------------------------------

namespace online_lobby_test {
namespace {

struct HostDisc {
  kovo_testkit::SamplePrimaryDisc sample = [] {
    auto s = kovo_testkit::MatchDisc::make();
    s.add_stock_player("Ana", "Pell", 0);
    return s;
  }();
  std::shared_ptr<const kovo_matchdata::disc::Disc> data = [this] {
    auto iso = sample.open();
    auto d = kovo_matchdata::disc::Disc::read(iso);
    if (!d) throw std::runtime_error(d.error().to_string());
    return std::make_shared<const kovo_matchdata::disc::Disc>(std::move(*d));
  }();
};

const HostDisc& host_disc() {
  static const HostDisc disc;
  return disc;
}

struct HostRig {
  kovo_testkit::netsim::Network net{13};
  std::shared_ptr<const np::DiscData> disc = std::make_shared<np::SimDisc>(host_disc().data);
  engine::World world;
  std::optional<client::Client> friend_;  // a second game, joining the away side
  std::uint16_t next_port = 42200;

  explicit HostRig(bool ready_switch = true) {
    world.insert_resource(engine::NextState<Screen>{});
    online::Outside outside;
    outside.beacon_to = Address::loopback_v4(1);
    outside.public_probe = Address::loopback_v4(80);
    outside.bind = [this](std::string_view, std::uint16_t port) -> kovo_base::Result<online::Bound> {
      const std::uint16_t p = port != 0 ? port : next_port++;
      return online::Bound{net.endpoint(Address::loopback_v4(p)), p};
    };
    world.insert_resource(outside);
    auto tables = kovo_game::setup::Disc::read(host_disc().sample.open());
    if (!tables) throw std::runtime_error(tables.error().to_string());
    auto s = kovo_game::setup::MatchSetup::make(tables->teams, 0, 2, "pier01");
    s.players = {{{0, 2, 7}, {4, 5, 6}}};
    world.insert_resource(std::move(*tables));
    world.insert_resource(std::move(s));
    // The match disc's roster may not host online (too few records): this game plays the disc's
    // own tables unchecked, and the server checks the world alone.
    world.insert_resource(kovo_game::roster::Original{});
    world.insert_resource(kovo_game::menu::Menus{});

    online::OnlineArgs args;
    args.name = "Ada";
    args.host = 7375;
    args.side = 0;
    args.ready = ready_switch;
    args.bot = true;
    auto made = online::Online::make(args, &world.resource<kovo_game::roster::Original>(), disc, outside);
    if (!made) throw std::runtime_error(made.error());
    world.insert_resource(std::move(*made));
    world.resource_mut<kovo_game::setup::MatchSetup>().online = true;
    // The match loader ran on the way into the lobby.
    const auto loaded = kovo_game::setup::load_match(
        world, kovo_game::setup::ClipData{host_disc().data.get(), nullptr, nullptr});
    if (!loaded) throw std::runtime_error(loaded.error().to_string());
    world.flush();
    EXPECT_TRUE(online::mark_loaded(world));
  }

  online::Online& game() { return world.resource_mut<online::Online>(); }
  std::optional<Screen> next() const { return world.resource<engine::NextState<Screen>>().pending(); }

  void join_friend() {
    np::protocol::Join join;
    join.name = "kovo";
    join.joiners = {{"Bo", std::uint8_t{1}}};
    join.disc = disc->fingerprint();
    auto made = client::Client::make(net.endpoint(Address::loopback_v4(42001)), Address::loopback_v4(7375),
                                     join, online::client_settings(), disc);
    ASSERT_TRUE(made);
    friend_.emplace(std::move(*made));
  }

  void frame(const online::LobbyKeys& pressed = {}) {
    net.advance(1ms);
    auto& o = game();
    (void)o.server->update(net.now());
    if (friend_) {
      (void)friend_->update(net.now());
      if (friend_->state() == client::ClientState::InLobby && friend_->setup() && !friend_->ready())
        friend_->set_ready(true);
    }
    if (o.client) {
      for (auto& e : o.client->update(net.now())) o.events.push_back(std::move(e));
    }
    online::lobby_with(world, pressed);
    world.flush();
  }
  template <class F>
  bool until(F done, int frames = 3000) {
    for (int k = 0; k < frames; ++k) {
      if (done()) return true;
      frame();
    }
    return done();
  }
};

TEST(OnlineLobbyHost, CreatesInstallsWithoutReloadingAndStartsOnceAFriendIsReady) {
  HostRig rig;
  rig.frame();
  const auto* notice = rig.world.find_resource<kovo_game::menu::Message>();
  ASSERT_TRUE(rig.game().client) << (notice != nullptr ? "notice " + notice->text : "no notice") << " next "
                                 << static_cast<int>(rig.next().value_or(Screen::Boot)) << " proposal "
                                 << rig.game().proposal.has_value() << " sim "
                                 << rig.world.has_resource<kovo_game::game::Sim>();
  ASSERT_TRUE(rig.game().proposal);
  const auto& proposal = *rig.game().proposal;
  EXPECT_EQ(proposal.court, "pier01");
  EXPECT_EQ(proposal.players, (std::vector<std::uint16_t>{0, 2, 7, 4, 5, 6}));
  EXPECT_EQ(proposal.teams, (std::array<std::uint16_t, 2>{0, 2}));
  EXPECT_EQ(proposal.seat_teams, online::kSeatTeams);

  // The server takes the match; the set-up equals what this game loaded, so no Loading screen.
  ASSERT_TRUE(rig.until([&] { return rig.game().installed; }));
  EXPECT_FALSE(rig.next());
  EXPECT_TRUE(rig.world.has_resource<kovo_game::net_looks::NetLooks>());
  const auto& control = rig.world.resource<kovo_game::controls::Control>();
  ASSERT_EQ(control.seats.size(), 1u);
  EXPECT_EQ(control.seats[0].side, 0u);
  // The match world is the set-up's, as every peer builds it.
  EXPECT_EQ(rig.world.resource<kovo_game::game::Sim>().world.to_snapshot(),
            rig.game().proposal->world->world_bytes());

  // Alone in the lobby the creator with the ready switch stays unready.
  for (int k = 0; k < 50; ++k) rig.frame();
  EXPECT_FALSE(rig.game().ready);
  // The text page names the real hosting port when hosting.
  EXPECT_EQ(online::text_page(rig.game(), nullptr).title, "Hosting");

  rig.join_friend();
  ASSERT_TRUE(rig.until([&] { return rig.game().ready; }));
  ASSERT_TRUE(rig.until([&] { return rig.next() == Screen::Playing; }));
  EXPECT_EQ(rig.game().client->state(), client::ClientState::Playing);
  ASSERT_TRUE(rig.friend_);
  if (auto t = rig.game().shut()) t->join();
}

TEST(OnlineLobbyHost, APickingCreatorComposesLoadsProposesAndPlays) {
  HostRig rig(false);
  rig.frame();
  ASSERT_TRUE(rig.game().client);
  ASSERT_TRUE(rig.until([&] { return rig.game().client->state() == client::ClientState::InLobby; }));
  rig.frame(keys(false, true, true, false));  // home, confirmed
  EXPECT_EQ(rig.game().stage, LobbyStage::SideChosen);
  // Alone, this game picks its own side and, as the creator, the empty one.
  ASSERT_TRUE(rig.until([&] { return rig.game().stage == LobbyStage::Picking; }));
  EXPECT_EQ(rig.game().duties.sides, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_TRUE(rig.game().duties.creator);
  EXPECT_EQ(rig.next(), Screen::Menu);

  // The menus pick another away line-up and finish.
  rig.world.resource_mut<kovo_game::setup::MatchSetup>().players[1] = {6, 5, 4};
  rig.world.resource_mut<kovo_game::menu::Menus>().pick_finished = true;
  rig.world.resource_mut<engine::NextState<Screen>>() = engine::NextState<Screen>{};
  online::back_to_lobby(rig.world);
  EXPECT_EQ(rig.next(), Screen::Lobby);
  rig.world.resource_mut<engine::NextState<Screen>>() = engine::NextState<Screen>{};

  // Once the server lists this game's final picks, the creator composes and loads the match.
  ASSERT_TRUE(rig.until([&] { return rig.game().stage == LobbyStage::LoadingMatch; }));
  EXPECT_EQ(rig.next(), Screen::Loading);
  const auto& setup = rig.world.resource<kovo_game::setup::MatchSetup>();
  EXPECT_EQ(setup.players[1], (std::array<std::size_t, 3>{6, 5, 4}));
  EXPECT_TRUE(setup.seats.empty());
  rig.frame();
  EXPECT_EQ(rig.game().stage, LobbyStage::LoadingMatch);  // waits for the load

  // The match loader runs and comes back to the lobby.
  const auto loaded = kovo_game::setup::load_match(
      rig.world, kovo_game::setup::ClipData{host_disc().data.get(), nullptr, nullptr});
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  rig.world.flush();
  ASSERT_TRUE(online::mark_loaded(rig.world));
  rig.world.resource_mut<engine::NextState<Screen>>() = engine::NextState<Screen>{};
  rig.frame();
  EXPECT_EQ(rig.game().stage, LobbyStage::Proposed);
  ASSERT_TRUE(rig.game().proposal);
  EXPECT_EQ(rig.game().proposal->players, (std::vector<std::uint16_t>{0, 2, 7, 6, 5, 4}));

  // The server takes the proposal: installed here without another load, ready, and playing.
  ASSERT_TRUE(rig.until([&] { return rig.game().installed; }));
  EXPECT_NE(rig.next(), Screen::Loading);
  EXPECT_TRUE(rig.game().ready);
  ASSERT_TRUE(rig.until([&] { return rig.next() == Screen::Playing; }));
  if (auto t = rig.game().shut()) t->join();
}

}  // namespace
}  // namespace online_lobby_test

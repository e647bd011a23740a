// Two games in one process, each the client's own app (headless, on a manual clock of one fixed
// tick a frame), playing one online match against each other over UDP sockets on 127.0.0.1: the
// first hosts (the server runs inside it) and loads its match, the second joins by address and
// loads the match the server hands it. Both play with the computer's neutral input and the ready
// switch, so no router probe runs. Every loop is bounded in frames and in wall time.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/draw/transform.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_assets/roster/roster_share.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/net_looks.hpp"
#include "kovo_game/data/roster.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/loading_view.hpp"
#include "kovo_game/match/plugin.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/online/plugin.hpp"
#include "kovo_game/shell/args.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_net/netplay/lan.hpp"
#include "kovo_net/netplay/sim_world.hpp"
#include "kovo_net/netplay/transport.hpp"
#include "kovo_render/app/plugin.hpp"
#include "testkit/meter/sanitized.hpp"
#include "testkit/samples/online_roster.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace online_loop_test {
namespace {

namespace online = kovo_game::online;
namespace setup = kovo_game::setup;
namespace np = kovo_net::netplay;
using kovo_game::Screen;
using np::Address;
using Steady = std::chrono::steady_clock;

constexpr auto kTick = std::chrono::microseconds(16667);

// A match disc and the motion data the start-up reads from it.
struct LoopDisc {
  kovo_testkit::SamplePrimaryDisc sample;
  setup::GameClips clips;

  explicit LoopDisc(kovo_testkit::SamplePrimaryDisc disc)
      : sample(std::move(disc)), clips(clips_of(sample)) {}
  static setup::GameClips clips_of(const kovo_testkit::SamplePrimaryDisc& sample) {
    auto iso = sample.open();
    auto c = setup::load_clips(iso);
    if (!c) throw std::runtime_error(c.error().to_string());
    return std::move(*c);
  }
};

// The match disc with one more stock player (record 1 has no body model, so the home side plays
// records 0, 2 and 7), its player table padded as the online roster rules want it.
const LoopDisc& loop_disc() {
  static const LoopDisc disc([] {
    auto s = kovo_testkit::MatchDisc::make();
    const std::size_t ana = s.add_stock_player("Ana", "Pell", 0);
    // Her model as tall as she is shown, as the server's check of the match world wants it.
    s.database.players.cell(ana, 10, 77);
    return kovo_testkit::pad_for_online(s);
  }());
  return disc;
}

// The disc the two-process run plays on.
const LoopDisc& program_disc() {
  static const LoopDisc disc(kovo_testkit::online_match_disc());
  return disc;
}

// The host's match: home team 0 against team 2 at pier01, the first basket winning, so that a
// whole match and its rematch fit in a test.
setup::MatchSetup first_basket(const setup::Disc& tables) {
  auto s = setup::MatchSetup::make(tables.teams, 0, 2, "pier01");
  s.players = {{{0, 2, 7}, {4, 5, 6}}};
  s.rules.target = 1;
  s.rules.margin = 1;
  return s;
}

// The one clock both games keep online time by; the test moves it one tick a frame.
struct SharedClock {
  Steady::time_point now = Steady::now();
};

// Every socket on 127.0.0.1, the beacon aimed at `beacon`, the local-address step's connect
// target on loopback (it sends nothing) and online time from `clock`.
online::Outside loopback(const std::shared_ptr<SharedClock>& clock, const Address& beacon) {
  online::Outside outside;
  outside.beacon_to = beacon;
  outside.public_probe = Address::loopback_v4(80);
  outside.bind = [](std::string_view, std::uint16_t port) -> kovo_base::Result<online::Bound> {
    auto t = np::transport::UdpTransport::bind("127.0.0.1", port);
    if (!t) return tl::unexpected(t.error());
    const std::uint16_t bound = (*t)->local().port();
    return online::Bound{std::move(*t), bound};
  };
  outside.lookup = [](const std::string& host,
                      std::uint16_t port) -> tl::expected<std::vector<Address>, std::string> {
    if (host != "127.0.0.1") return tl::unexpected(std::string("not on this machine"));
    return std::vector<Address>{Address::loopback_v4(port)};
  };
  outside.clock = [clock] { return clock->now; };
  return outside;
}

// One game: the client's match and online plugins on the match disc, with the start-up's
// resources; it starts online play as the start-up does for `args`.
struct Game {
  engine::App app;

  using MakeSetup = std::function<setup::MatchSetup(const setup::Disc&)>;

  Game(const online::OnlineArgs& args, const online::Outside& outside, const LoopDisc& disc = loop_disc(),
       const MakeSetup& make_setup = first_basket) {
    kovo_game_test::core_app(app, 1.0 / 60.0);
    app.insert_resource(engine::FixedTime::from_hz(60.0));
    app.add_plugin(engine::TransformPlugin{});
    app.add_plugin(kovo_render::KovoRenderPlugin{});
    app.init_asset<engine::Image>();
    app.init_asset<engine::Mesh>();
    app.init_asset<engine::StandardMaterial>();
    app.init_asset<engine::SkinnedMeshInverseBindposes>();
    auto tables = setup::Disc::read(disc.sample.open());
    if (!tables) throw std::runtime_error(tables.error().to_string());
    auto s = make_setup(*tables);
    s.online = true;
    // The roster the start-up reads, which may host: the server and the creation check the
    // match's roster against it.
    auto original = kovo_game::roster::Original::read(*tables);
    if (!original) throw std::runtime_error(original.error().to_string());
    if (const auto refusal = kovo_game::roster::host_check(*tables, *original))
      throw std::runtime_error("the padded disc may not host: " + *refusal);
    app.insert_resource(std::move(*tables));
    app.insert_resource(std::move(s));
    app.insert_resource(setup::GameClips(disc.clips));
    app.insert_resource(kovo_game::loading_view::Waits{false});
    app.insert_resource(kovo_game::intro::Enabled{false});
    app.insert_resource(kovo_game::session::Session::fixed(9));
    app.insert_resource(kovo_game::story::Running{});
    app.insert_resource(kovo_game::story::Save{});
    kovo_game::menu::Menus menus;
    menus.stack = {{kovo_game::menu::Page(kovo_game::menu::PageKind::MainMenu), 0}};
    app.insert_resource(std::move(menus));
    app.insert_resource(outside);
    auto made =
        online::Online::make(args, &*original, std::make_shared<np::SimDisc>(disc.clips.disc), outside);
    if (!made) throw std::runtime_error(made.error());
    app.insert_resource(std::move(*original));
    const Screen first = made->creator ? Screen::Loading : Screen::Lobby;
    app.insert_resource(std::move(*made));
    app.init_state(first);
    app.add_plugin(kovo_game::game::GamePlugin{});
    app.add_plugin(online::OnlinePlugin{});
  }

  engine::World& world() { return app.world(); }
  Screen screen() { return world().resource<engine::State<Screen>>().get(); }
  online::Online* online() { return world().find_resource<online::Online>(); }
  const np::session::Session* session() {
    const auto* o = online();
    return o != nullptr && o->client ? o->client->session() : nullptr;
  }
  const kovo_sim::replay::Replays* replays() {
    const auto* s = session();
    if (s == nullptr) return nullptr;
    const auto* sim = dynamic_cast<const np::SimWorld*>(&s->predicted.world());
    return sim != nullptr ? &sim->replays() : nullptr;
  }
};

// Both games, and what each confirmed: the match's checksum at every confirmed tick seen.
struct Loop {
  std::shared_ptr<SharedClock> clock = std::make_shared<SharedClock>();
  std::optional<np::lan::Finder> lan;
  std::optional<Game> host, joiner;
  std::map<std::uint64_t, std::uint64_t> host_sums, joiner_sums, referee_sums;
  std::size_t frames = 0;
  std::size_t tape_checked = 0, tape_differs = 0;
  // A sanitized build on a busy machine draws a few frames a second: the deadline bounds a hung
  // loop, not a slow one.
#if defined(KOVO_TESTKIT_SANITIZED)
  Steady::time_point deadline = Steady::now() + std::chrono::minutes(10);
#else
  Steady::time_point deadline = Steady::now() + std::chrono::minutes(3);
#endif

  const LoopDisc* disc = &loop_disc();
  Game::MakeSetup make_setup = first_basket;

  explicit Loop(const LoopDisc& d = loop_disc(), Game::MakeSetup make = first_basket)
      : disc(&d), make_setup(std::move(make)) {
    auto finder = np::lan::Finder::make(0);
    if (!finder) throw std::runtime_error(finder.error().to_string());
    lan.emplace(std::move(*finder));
    const online::Outside outside = loopback(clock, Address::loopback_v4(lan->port()));

    online::OnlineArgs hosting = online::OnlineArgs::make();
    hosting.name = "Ada";
    hosting.host = 0;  // a free port, which the system picks
    hosting.side = 0;
    hosting.ready = true;
    hosting.bot = true;
    host.emplace(hosting, outside, *disc, make_setup);
    outside_ = outside;
  }

  // The games leave the online match's roster installed process-wide: a test that stops early
  // must not hand it to the tests after it.
  ~Loop() {
    joiner.reset();
    host.reset();
    kovo_assets::roster_edits::set_shared(std::nullopt);
  }
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  // The joiner starts once the host's match exists: a join before it is refused (NoMatch).
  void join() {
    online::OnlineArgs joining = online::OnlineArgs::make();
    joining.name = "Bo";
    joining.join = "127.0.0.1:" + std::to_string(*host->online()->host_port);
    joining.side = 1;
    joining.ready = true;
    joining.bot = true;
    joiner.emplace(joining, outside_, *disc, make_setup);
  }
  online::Outside outside_;

  static void confirmed(Game& g, std::map<std::uint64_t, std::uint64_t>& sums) {
    if (const auto* s = g.session()) sums.emplace(s->confirmed.tick(), s->confirmed.checksum());
  }

  // The tape of a game playing online takes the netplay match's replay state as it stands.
  void check_tape(Game& g) {
    if (g.screen() != Screen::Playing) return;
    const auto* replays = g.replays();
    if (replays == nullptr) return;
    ++tape_checked;
    if (!(g.world().resource<kovo_game::tape::Tape>().manager == replays->manager)) ++tape_differs;
  }

  void frame() {
    ++frames;
    clock->now += kTick;
    host->app.update();
    confirmed(*host, host_sums);
    if (auto* o = host->online(); o != nullptr && o->server) {
      for (const auto& [name, h] : o->server->hosts())
        if (h.game.tick() > 0) referee_sums.emplace(h.game.tick(), h.game.checksum());
    }
    check_tape(*host);
    if (!joiner) return;
    joiner->app.update();
    confirmed(*joiner, joiner_sums);
    check_tape(*joiner);
  }

  // Frames until `done` holds, at most `limit` frames and never past the deadline.
  template <class F>
  bool until(F done, std::size_t limit) {
    for (std::size_t k = 0; k < limit && Steady::now() < deadline; ++k) {
      if (done()) return true;
      frame();
    }
    return done();
  }

  // Checksums of the ticks both games confirmed: the first one that differs, if any, and how
  // many were compared.
  static std::pair<std::optional<std::uint64_t>, std::size_t> first_difference(
      const std::map<std::uint64_t, std::uint64_t>& a, const std::map<std::uint64_t, std::uint64_t>& b) {
    std::size_t compared = 0;
    for (const auto& [tick, sum] : a) {
      const auto other = b.find(tick);
      if (other == b.end()) continue;
      ++compared;
      if (other->second != sum) return {tick, compared};
    }
    return {std::nullopt, compared};
  }
};

TEST(OnlineLoop, AHostAndAJoinerPlayTheSameMatchTickByTickAndRestartItTogether) {
  Loop loop;
  Game& host = *loop.host;
  ASSERT_EQ(host.screen(), Screen::Loading);
  ASSERT_NE(*host.online()->host_port, 0);  // the port the system chose, not 0
  const auto notice = [](Game& g) {
    const auto* m = g.world().find_resource<kovo_game::menu::Message>();
    return m != nullptr ? m->text : std::string();
  };
  // The host loads its match and creates it on its own server.
  ASSERT_TRUE(loop.until(
      [&] {
        const auto* o = host.online();
        return o != nullptr && o->client && o->client->state() == np::client::ClientState::InLobby;
      },
      600))
      << kovo_game::debug_name(host.screen()) << ": " << notice(host);
  loop.join();
  Game& joiner = *loop.joiner;
  ASSERT_EQ(joiner.screen(), Screen::Lobby);

  // Both load the match and meet in the lobby; the server starts it once both are ready.
  ASSERT_TRUE(loop.until(
      [&] { return host.screen() == Screen::Playing && joiner.screen() == Screen::Playing; }, 3000))
      << "host " << kovo_game::debug_name(host.screen()) << " (" << notice(host) << "), joiner "
      << kovo_game::debug_name(joiner.screen()) << " (" << notice(joiner) << ") after " << loop.frames
      << " frames";
  // The joiner loaded the server's match: the host's set-up, its looks and the seat it was given.
  const auto& hs = host.world().resource<setup::MatchSetup>();
  const auto& js = joiner.world().resource<setup::MatchSetup>();
  EXPECT_EQ(js.court, hs.court);
  EXPECT_EQ(js.teams, hs.teams);
  EXPECT_EQ(js.players, hs.players);
  EXPECT_TRUE(js.online);
  EXPECT_FALSE(js.computer_only);
  EXPECT_TRUE(joiner.world().has_resource<kovo_game::net_looks::NetLooks>());
  const auto& host_seats = host.world().resource<kovo_game::controls::Control>().seats;
  const auto& joiner_seats = joiner.world().resource<kovo_game::controls::Control>().seats;
  ASSERT_EQ(host_seats.size(), 1u);
  ASSERT_EQ(joiner_seats.size(), 1u);
  EXPECT_EQ(host_seats[0].side, 0u);
  EXPECT_EQ(joiner_seats[0].side, 1u);

  // The host's beacon reached the listener on this machine, naming its player, match and port.
  loop.lan->update(host.online()->now());
  const auto heard = online::joinable(loop.lan->matches());
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].second.host, "Ada");
  EXPECT_EQ(heard[0].second.match_name, "kovo");
  EXPECT_EQ(heard[0].second.port, *host.online()->host_port);

  // The match plays to its end; both games and the referee agree at every tick they confirmed.
  const auto over = [](Game& g) {
    const auto* s = g.session();
    return s != nullptr && s->confirmed.world().game_over();
  };
  ASSERT_TRUE(loop.until([&] { return over(host) && over(joiner); }, 12000))
      << "the match did not end in " << loop.frames << " frames";
  const std::uint64_t last = std::min(host.session()->confirmed.tick(), joiner.session()->confirmed.tick());
  EXPECT_GT(last, 60u);
  for (const auto* other : {&loop.joiner_sums, &loop.referee_sums}) {
    const auto [differs, compared] = Loop::first_difference(loop.host_sums, *other);
    EXPECT_FALSE(differs) << "the checksums first differ at tick " << *differs;
    // Nearly every tick was seen by both: at most a few confirmed in one frame.
    EXPECT_GT(compared, last * 3 / 4);
  }
  // Each game steers its own seat's player and knows the other game's seat.
  for (Game* g : {&host, &joiner}) {
    const auto& control = g->world().resource<kovo_game::controls::Control>();
    ASSERT_EQ(control.remotes.size(), 1u);
    EXPECT_NE(control.remotes[0].side, control.seats[0].side);
  }
  EXPECT_EQ(host.session()->resyncs, 0u);
  EXPECT_EQ(joiner.session()->resyncs, 0u);
  // The sounds, HUD and box score read the match the client plays: the world on screen is the
  // predicted one, and the box score follows the confirmed ticks.
  EXPECT_EQ(host.world().resource<kovo_game::game::Sim>().world.tick,
            dynamic_cast<const np::SimWorld&>(host.session()->predicted.world()).world().tick);
  // The replay tape followed the netplay match's replays on every frame of the match.
  EXPECT_GT(loop.tape_checked, 100u);
  EXPECT_EQ(loop.tape_differs, 0u);
  EXPECT_FALSE(host.world().resource<kovo_game::tape::Tape>().frames.empty());
  EXPECT_FALSE(joiner.world().resource<kovo_game::tape::Tape>().frames.empty());

  // Both ask for a rematch: the server restarts the match, and both games go back to the lobby.
  ASSERT_TRUE(host.online()->client->request_rematch());
  ASSERT_TRUE(joiner.online()->client->request_rematch());
  ASSERT_TRUE(
      loop.until([&] { return host.screen() == Screen::Lobby && joiner.screen() == Screen::Lobby; }, 600))
      << "host " << kovo_game::debug_name(host.screen()) << ", joiner "
      << kovo_game::debug_name(joiner.screen());
  EXPECT_EQ(host.online()->client->round(), 1u);
  EXPECT_EQ(joiner.online()->client->round(), 1u);

  // Leaving: the joiner's client says so, and the host's server lets every peer know.
  if (auto removal = joiner.online()->shut()) removal->join();
  if (auto removal = host.online()->shut()) removal->join();
}

// The match the program plays when started with --host and nothing else: the disc's first two
// full teams at its first court, first to 21, seed 2002. Its opening once threw a hanging dunker
// far below the floor; both games now play well past it and agree on every confirmed tick.
TEST(OnlineLoop, TheProgramsDefaultMatchPlaysOnTogether) {
  Loop loop(program_disc(), [](const setup::Disc& tables) {
    auto s = kovo_game::match_setup_for(kovo_game::GameArgs{}, tables);
    if (!s) throw std::runtime_error(s.error().to_string());
    return std::move(*s);
  });
  Game& host = *loop.host;
  const auto& rules = host.world().resource<setup::MatchSetup>().rules;
  ASSERT_EQ(host.world().resource<setup::MatchSetup>().seed, 2002u);
  ASSERT_EQ(rules.target, 21);
  ASSERT_TRUE(loop.until(
      [&] {
        const auto* o = host.online();
        return o != nullptr && o->client && o->client->state() == np::client::ClientState::InLobby;
      },
      600));
  loop.join();
  Game& joiner = *loop.joiner;
  ASSERT_TRUE(loop.until(
      [&] { return host.screen() == Screen::Playing && joiner.screen() == Screen::Playing; }, 3000));
  const auto reached = [](Game& g, std::uint64_t tick) {
    const auto* s = g.session();
    return s != nullptr && s->confirmed.tick() >= tick;
  };
  const std::uint64_t start = host.session()->confirmed.tick();
  ASSERT_TRUE(loop.until([&] { return reached(host, start + 1500) && reached(joiner, start + 1500); }, 2500))
      << "host " << kovo_game::debug_name(host.screen()) << ", joiner "
      << kovo_game::debug_name(joiner.screen()) << " after " << loop.frames << " frames";
  EXPECT_EQ(host.screen(), Screen::Playing);
  EXPECT_EQ(joiner.screen(), Screen::Playing);
  EXPECT_FALSE(host.session()->confirmed.world().game_over());
  for (const auto* other : {&loop.joiner_sums, &loop.referee_sums}) {
    const auto [differs, compared] = Loop::first_difference(loop.host_sums, *other);
    EXPECT_FALSE(differs) << "the checksums first differ at tick " << *differs;
    EXPECT_GT(compared, 1000u);
  }
  if (auto removal = joiner.online()->shut()) removal->join();
  if (auto removal = host.online()->shut()) removal->join();
}

}  // namespace
}  // namespace online_loop_test

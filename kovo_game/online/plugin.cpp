/*
 * Runs online play as a set of systems that share one Online resource. start_from_menu builds that
 * resource from the request the menus leave, and each frame pump polls the router probe, the
 * announcer, the embedded server and the client, queueing the client's events on it. During play
 * watch empties the queue and turns the events into notices and screen changes. Entering the menus
 * runs go_offline, which shuts the match down and removes the resource, except while the lobby has
 * only sent the player there to pick. browse and find_lan work beside this in the menus and fill
 * the form with matches to join.
 */
#include "kovo_game/online/plugin.hpp"

#include <chrono>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/app/log.hpp"
#include "engine/ecs/message.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/net_looks.hpp"
#include "kovo_game/data/roster.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/online/lobby.hpp"
#include "kovo_game/pages/play/online_form.hpp"
#include "kovo_net/netplay/code.hpp"
#include "kovo_net/netplay/sim_world.hpp"

#include <fmt/format.h>

namespace kovo_game::online {

namespace {

namespace client = netplay::client;

// Gives a function its system name in one step; the result still takes run conditions, which build
// adds after it.
template <class F>
engine::Systems named(F f, const char* name) {
  return engine::system(f).named(name);
}

// Guards the systems that take Online without looking whether it is there: pump, watch and
// leave_on_exit.
engine::Condition online_on() { return engine::Condition(is_online).named("online::is_online"); }

// Only asks for the screen; a world without the screen state ignores the request.
void request(engine::World& world, Screen screen) {
  if (auto* next = world.find_resource<engine::NextState<Screen>>()) next->set(screen);
}

// Overwrites the text of a message already there, so of two notices in a row the later one is left
// standing.
void notice(engine::World& world, std::string text) {
  if (auto* message = world.find_resource<menu::Message>())
    message->text = std::move(text);
  else
    world.insert_resource(menu::Message{std::move(text)});
}

// An Outside put into the world takes the place of the product's own. It is returned by value, so
// the caller keeps nothing that points into the world.
Outside outside_of(const engine::World& world) {
  if (const auto* outside = world.find_resource<Outside>()) return *outside;
  return Outside::product();
}

// Whether the match is decided: a basket has ended it in the live world, the client's prediction,
// which is what the results wait on. game::Sim is no witness while a replay plays: it shows a
// recorded tick, maybe one before the deciding basket, and a prediction stalled at its lead by a
// silent server holds such a tick until the time-out.
bool decided(const engine::World& world) {
  if (const auto* online = world.find_resource<Online>(); online != nullptr && online->client) {
    if (const auto* session = online->client->session()) return session->predicted.world().game_over();
  }
  // Reached without a client, or with a client that has no session yet. A world with no Sim counts
  // as undecided.
  const auto* sim = world.find_resource<game::Sim>();
  return sim != nullptr && sim->world.restart == 2;
}

// A connection that ends once the match is decided leaves the results in charge: no rematch can
// follow, so none is waited for.
void ended_after_the_match(engine::World& world, std::string_view how) {
  // Neither a notice nor a screen is asked for here, and Online stays in the world until
  // go_offline takes it down on the way back to the menus.
  engine::log::info("online", "{} once the match was decided: its results stand", how);
  world.resource_mut<Online>().rematch_requested = 0;
}

// Gathers the call operators of several lambdas in one object, so that std::visit picks the lambda
// by the event's type.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets the braces deduce the lambda types, which have no names to write out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// There is no catch-all lambda, so a new kind of client event does not compile until it gets its
// line here. Doubled braces print as single ones: a welcome with 4 seats reads "Welcome { seats: 4
// }".
std::string debug(const client::ClientEvent& event) {
  return std::visit(
      Overloaded{
          [](const client::Welcome& e) { return fmt::format("Welcome {{ seats: {} }}", e.seats.size()); },
          [](const client::Setup& e) { return fmt::format("Setup {{ version: {} }}", e.version); },
          [](const client::Lobby& e) { return fmt::format("Lobby {{ seats: {} }}", e.seats.size()); },
          [](const client::Started& e) { return fmt::format("Started {{ tick: {} }}", e.tick); },
          [](const client::Resynced& e) { return fmt::format("Resynced {{ tick: {} }}", e.tick); },
          [](const client::Rematch& e) { return fmt::format("Rematch {{ round: {} }}", e.round); },
          [](const client::Restarted& e) { return fmt::format("Restarted {{ round: {} }}", e.round); },
          [](const client::Refused& e) {
            // fmt prints no scoped enum by itself, so the log carries the number of the refusal,
            // and likewise of the close reason below.
            return fmt::format("Refused {{ refusal: {} }}", static_cast<int>(e.refusal));
          },
          [](const client::Closed& e) {
            return fmt::format("Closed {{ reason: {} }}", static_cast<int>(e.reason));
          },
          [](const client::TimedOut&) { return std::string("TimedOut"); },
      },
      event);
}

// The server's counterpart, just as strict about new kinds. Names are printed with {:?}, which
// quotes and escapes them, so a line break inside a name cannot split the log line.
std::string debug(const netplay::server::ServerEvent& event) {
  namespace server = netplay::server;
  return std::visit(
      Overloaded{
          [](const server::Created& e) { return fmt::format("Created {{ name: {:?} }}", e.name); },
          [](const server::Joined& e) {
            return fmt::format("Joined {{ name: {:?}, addr: {} }}", e.name, e.addr.to_string());
          },
          [](const server::Left& e) {
            return fmt::format("Left {{ name: {:?}, addr: {}, timed_out: {} }}", e.name, e.addr.to_string(),
                               e.timed_out);
          },
          [](const server::Started& e) { return fmt::format("Started {{ name: {:?} }}", e.name); },
          [](const server::Reconfigured& e) { return fmt::format("Reconfigured {{ name: {:?} }}", e.name); },
          [](const server::Resynced& e) {
            return fmt::format("Resynced {{ name: {:?}, tick: {} }}", e.name, e.tick);
          },
          [](const server::Closed& e) { return fmt::format("Closed {{ name: {:?} }}", e.name); },
          [](const server::Faulted& e) {
            return fmt::format("Faulted {{ name: {:?}, reason: {:?} }}", e.name, e.reason);
          },
          [](const server::Refused& e) {
            return fmt::format("Refused {{ name: {:?}, reasons: {} }}", e.name, e.reasons.size());
          },
          [](const server::Expelled& e) {
            return fmt::format("Expelled {{ name: {:?}, addr: {}, changes: {} }}", e.name, e.addr.to_string(),
                               e.changes);
          },
      },
      event);
}

}  // namespace

std::string close_notice(netplay::protocol::CloseReason reason) {
  switch (reason) {
    case netplay::protocol::CloseReason::Over:
      return "The match is over.";
    case netplay::protocol::CloseReason::TimedOut:
      return "The server stopped hearing from this game.";
    case netplay::protocol::CloseReason::Shutdown:
      return "The server shut down.";
    case netplay::protocol::CloseReason::Fault:
      return "This match stopped because of an internal error. Other matches remain available.";
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, which lets
  // a compiler warn when a new reason is added without its text.
  return "The match is over.";
}

std::vector<std::pair<Address, netplay::lan::Beacon>> joinable(
    std::vector<std::pair<Address, netplay::lan::Beacon>> matches) {
  // A match with 3 of 4 people stays and one with 4 of 4 goes. Whether it has started plays no
  // part, and the order of the rest is kept, which lets find_lan compare whole lists.
  std::erase_if(matches, [](const auto& m) {
    return m.second.version != netplay::protocol::kVersion || m.second.people >= m.second.capacity;
  });
  return matches;
}

// Put together anew from the current state whenever pump updates the announcer, so joins, the
// start and the router's answer show up without anyone reporting them.
netplay::lan::Beacon beacon_of(const Online& online) {
  netplay::lan::Beacon b;
  b.host = online.join.joiners.empty() ? std::string("Someone") : online.join.joiners.front().name;
  b.match_name = online.join.name;
  b.port = online.host_port.value_or(0);
  // The beacon names the datagram protocol the announcing game speaks, so the finder lists only
  // games it can join: this build's, 25 since every datagram ends in its connection's token (a game
  // of 24 could not join).
  b.version = netplay::protocol::kVersion;
  // The code stays unset while the probe still runs and when there is no probe. Both outcomes read
  // here can supply the address, since a friend may also come in through a port forwarded by hand.
  if (online.reach && online.reach->outcome()) {
    std::optional<Address> seen;
    if (const auto* open = std::get_if<reach::Open>(&*online.reach->outcome())) seen = open->public_;
    if (const auto* closed = std::get_if<reach::Closed>(&*online.reach->outcome())) seen = closed->public_;
    // A join code is made from four address bytes and a port, so an IPv6 address gives none.
    if (seen && seen->family() == Address::Family::V4) {
      const auto& bytes = seen->bytes();
      b.code = netplay::code::encode({bytes[0], bytes[1], bytes[2], bytes[3]}, seen->port());
    }
  }
  // The count travels in one byte. Without a client nobody is counted.
  b.people = online.client ? static_cast<std::uint8_t>(online.client->lobby().size() & 0xFF) : 0;
  b.capacity = online.players;
  b.started = online.client && online.client->state() == client::ClientState::Playing;
  return b;
}

void start_from_menu(engine::World& world) {
  auto* menus = world.find_resource<menu::Menus>();
  if (menus == nullptr || !menus->online_start) return;
  // The request is taken out before anything can fail, so a refused start is reported once and not
  // tried again every frame.
  const OnlineArgs args = *std::exchange(menus->online_start, std::nullopt);
  // Only a game that hosts or creates a match has to pass the roster check; one that joins goes on
  // without it.
  if (args.host || args.create) {
    if (const auto* check = world.find_resource<roster::HostCheck>(); check != nullptr && check->refusal) {
      notice(world, *check->refusal);
      return;
    }
  }
  const auto* clips = world.find_resource<setup::GameClips>();
  if (clips == nullptr || !clips->disc) {
    notice(world, "The disc's animations are not loaded.");
    return;
  }
  // Everything so far leaves the match set-up alone, so a failure here returns to the menus with
  // only the notice changed.
  auto made = Online::make(args, world.find_resource<roster::Original>(),
                           std::make_shared<netplay::SimDisc>(clips->disc), outside_of(world));
  if (!made) {
    notice(world, made.error());
    return;
  }
  // The creator passes through Loading first, the others go straight to the lobby. This reads the
  // new object and so has to come before the next line moves it away.
  request(world, made->creator ? Screen::Loading : Screen::Lobby);
  engine::Commands(world).insert_resource(std::move(*made));
  if (auto* setup = world.find_resource<setup::MatchSetup>()) {
    setup->online = true;
    setup->seats.clear();
    // A league match or a lesson left the computer playing every seat; online people play.
    setup->computer_only = false;
  }
}

// Runs on entering the Lobby screen. The camera comes first and does not depend on the art, so
// without art the screen still gets its clear colour; leaving the screen despawns it.
void spawn_lobby(engine::World& world) {
  engine::Camera camera;
  camera.clear = engine::ClearConfig::custom(engine::Color::srgb(0.04f, 0.04f, 0.07f));
  engine::Commands commands(world);
  commands.spawn(std::move(camera), engine::Camera2d{}, engine::DespawnOnExit<Screen>{Screen::Lobby});
  const auto* art = world.find_resource<art::Art>();
  if (art == nullptr) return;
  // The seat page's backdrop for a game that picks, the plain one otherwise.
  const auto* online = world.find_resource<Online>();
  const std::size_t wanted = online != nullptr && online->picks ? 13 : 28;
  look::Piece backdrop;
  backdrop.rect = {0.0f, 0.0f, 640.0f, 480.0f};
  // An index past the end falls back to the first backdrop: with 20 loaded, 28 becomes 0 while 13
  // stands. With none loaded the piece keeps its default image.
  if (!art->backdrops.empty()) backdrop.image = art->backdrops[wanted < art->backdrops.size() ? wanted : 0];
  const std::vector<look::Piece> pieces{backdrop};
  look::SlotNodes slots(world);
  look::show(commands, slots, pieces, Screen::Lobby, 0);
}

// The clock is read once, so announcer, server and client all work with the same time in a frame.
// The embedded server goes before the client, so what it sends now can already be there when the
// client looks.
void pump(engine::World& world) {
  auto& online = world.resource_mut<Online>();
  const netplay::Time now = online.now();
  // The outcome is read without a check, relying on poll to return true only once there is one.
  if (online.reach && online.reach->poll())
    engine::log::info("online", "router: {}", reach::debug(*online.reach->outcome()));
  if (online.host_port && online.announcer) online.announcer->update(now, beacon_of(online));
  if (online.server) {
    for (const auto& event : online.server->update(now))
      engine::log::info("online", "server: {}", debug(event));
  }
  if (online.client) {
    for (auto& event : online.client->update(now)) {
      if (std::holds_alternative<client::TimedOut>(event)) {
        // A server gone silent ends online play unasked: a warning, so that it shows at the usual level.
        engine::log::warn(
            "online", "no answer from the server at {} for {} s: the connection is lost",
            online.server_addr.to_string(),
            std::chrono::duration_cast<std::chrono::seconds>(client_settings().timeout).count());
      } else {
        engine::log::info("online", "{}", debug(event));
      }
      // Moved last, after the log has read it. Events are added to those still waiting, because on
      // a screen such as Loading neither lobby nor watch runs to take them.
      online.events.push_back(std::move(event));
    }
  }
}

// Takes the whole queue before handling it. Kinds without a branch here are dropped, as pump has
// already logged them.
void watch(engine::World& world) {
  auto events = std::move(world.resource_mut<Online>().events);
  // A moved-from vector is valid but its contents are unspecified; clearing it makes sure no event
  // is handled twice.
  world.resource_mut<Online>().events.clear();
  for (const auto& event : events) {
    if (const auto* restarted = std::get_if<client::Restarted>(&event)) {
      engine::log::info("online", "the match restarts, round {}", restarted->round);
      // Forgets the rematch request and marks the set-up as not installed, so that the lobby goes
      // through installing it again for the new round.
      auto& online = world.resource_mut<Online>();
      online.rematch_requested = 0;
      online.installed = false;
      request(world, Screen::Lobby);
    } else if (const auto* resynced = std::get_if<client::Resynced>(&event)) {
      engine::log::warn("online", "resynced with the server at tick {}", resynced->tick);
    } else if (const auto* closed = std::get_if<client::Closed>(&event)) {
      // Once the match is decided, a lost connection must not pull the player off the results, so
      // both the notice and the Menu request are skipped. The timed-out branch does the same.
      if (decided(world)) {
        ended_after_the_match(world, "the server closed the connection");
        continue;
      }
      notice(world, close_notice(closed->reason));
      // The connection is not taken down here; entering the Menu screen runs go_offline, which
      // does that.
      request(world, Screen::Menu);
    } else if (std::holds_alternative<client::TimedOut>(event)) {
      if (decided(world)) {
        ended_after_the_match(world, "the connection to the server was lost");
        continue;
      }
      notice(world, "Lost the connection to the server.");
      request(world, Screen::Menu);
    }
  }
}

void go_offline(engine::World& world) {
  auto* online = world.find_resource<Online>();
  // While picking, the menus are only a detour from the lobby. Going on would shut the connection
  // that back_to_lobby has to return to.
  if (online != nullptr && online->stage == lobby::LobbyStage::Picking) return;
  if (auto* setup = world.find_resource<setup::MatchSetup>()) setup->online = false;
  if (auto* form = world.find_resource<OnlineForm>()) form->hosting = false;
  auto* disc = world.find_resource<setup::Disc>();
  const auto* save = world.find_resource<story::Save>();
  if (disc != nullptr) {
    // With no save the roster is restored against an empty story. A failure is only logged, and
    // the match is still taken down below.
    const auto story = save != nullptr ? save->story : kovo_sim::career::story::Story{};
    if (auto left = roster::leave_shared(*disc, story); !left)
      engine::log::warn("online", "roster: back to this game's own: {}", left.error().to_string());
  }
  // The steps above run on every other way into the menus, with or without a match; the rest needs
  // one.
  if (online == nullptr) return;
  // The router's mapping is removed on a thread of its own; the menus do not wait for it, the
  // game's exit does.
  if (auto removal = online->shut())
    world.resource_mut<MappingRemovals>().threads.push_back(std::move(*removal));
  engine::Commands(world).remove_resource<Online>();
  engine::Commands(world).remove_resource<net_looks::NetLooks>();
}

void browse(engine::World& world) {
  auto* browser = world.find_resource<MatchBrowser>();
  auto* form = world.find_resource<OnlineForm>();
  if (browser == nullptr || !browser->browser) return;
  // The browser is given the time since its own start on the steady clock, so changes to the
  // system clock do not disturb it. It is updated even when there is no form to fill.
  browser->browser->update(
      std::chrono::duration_cast<netplay::Time>(std::chrono::steady_clock::now() - browser->started));
  if (form == nullptr) return;
  form->servers = browser->browser->list();
  form->answered = browser->browser->answered();
  // The Matches page lists what the server answered.
  if (auto* menus = world.find_resource<menu::Menus>()) {
    // Assigned only when the list differs, so an unchanged answer leaves the menus' copy alone.
    if (menus->matches != form->servers) menus->matches = form->servers;
    // An empty list means "no matches" only after the server has answered; before that the page is
    // still waiting.
    menus->no_matches = form->answered && form->servers.empty();
  }
}

void find_lan(engine::World& world) {
  auto* menus = world.find_resource<menu::Menus>();
  auto* lan = world.find_resource<LanFinder>();
  auto* form = world.find_resource<OnlineForm>();
  if (menus == nullptr || lan == nullptr || form == nullptr) return;
  // The finder lives only while the Online page is on top, so the port is not held elsewhere. The
  // empty test has to come before top is asked for.
  if (menus->stack.empty() || menus->top().page.kind != menu::PageKind::OnlineMenu) {
    lan->finder.reset();  // the socket goes with it
    return;
  }
  if (!lan->finder) {
    auto finder = netplay::lan::Finder::make(outside_of(world).beacon_port);
    if (!finder) {
      engine::log::warn("online", "not listening for matches on this network: {}", finder.error().message());
      return;
    }
    lan->finder = std::make_shared<netplay::lan::Finder>(std::move(*finder));
  }
  lan->finder->update(
      std::chrono::duration_cast<netplay::Time>(std::chrono::steady_clock::now() - lan->started));
  // The filtered list is compared, so a change in a match that cannot be joined causes neither a
  // log line nor a new list for the page.
  auto kept = joinable(lan->finder->matches());
  if (kept != form->lan) {
    std::string list;
    for (const auto& [address, beacon] : kept)
      list += fmt::format("{}{} {:?}", list.empty() ? "" : ", ", address.to_string(), beacon.match_name);
    engine::log::info("online", "on this network: [{}]", list);
    form->lan = std::move(kept);
  }
}

void leave_on_exit(engine::MessageReader<engine::AppExit> exits, engine::ResMut<Online> online) {
  // Each exit is taken once: the leave and the probe's removal happen the frame it is asked for.
  if (exits.read().empty()) return;
  // Unlike go_offline, which hands the thread to MappingRemovals and carries on, this waits at
  // once, because the game is ending.
  if (auto removal = online->shut()) removal->join();
}

// Destroying a std::thread that is still joinable terminates the program, so each one is joined
// first. The move constructor leaves its source without threads, so destroying the source waits
// for nothing.
MappingRemovals::~MappingRemovals() {
  for (std::thread& t : threads)
    if (t.joinable()) t.join();
}

void OnlinePlugin::build(engine::App& app) {
  // Resources already in the world are kept, so they can be put there before the plugin is built.
  app.world().insert_resource_if_absent(MappingRemovals{});
  app.world().insert_resource_if_absent(LanFinder{});
  app.world().insert_resource_if_absent(OnlineForm{});
  const auto menu = engine::in_state(Screen::Menu);
  app.add_systems(engine::OnEnter(Screen::Menu), named(go_offline, "online::go_offline"));
  app.add_systems(engine::OnEnter(Screen::Lobby), named(spawn_lobby, "online::spawn_lobby"));
  app.add_systems(
      engine::Update,
      engine::group(named(browse, "online::browse"), named(find_lan, "online::find_lan")).run_if(menu));
  app.add_systems(engine::Update, named(start_from_menu, "online::start_from_menu").run_if(menu));
  app.add_systems(engine::Update, named(back_to_lobby, "online::back_to_lobby").run_if(menu));
  app.add_systems(engine::Last, named(leave_on_exit, "online::leave_on_exit").run_if(online_on()));
  // The chain fixes the order: pump queues this frame's events before lobby or watch reads them.
  // The screen decides which of the two runs, so they never compete for the queue. lobby carries
  // no online condition and must cope with a world without Online.
  app.add_systems(
      engine::Update,
      engine::chain(
          named(pump, "online::pump").run_if(online_on()),
          named(lobby, "online::lobby").run_if(engine::in_state(Screen::Lobby)),
          named(watch, "online::watch").run_if(engine::in_state(Screen::Playing)).run_if(online_on())));
}

}  // namespace kovo_game::online

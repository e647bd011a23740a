// online/: the online front end: the plugin, the lobby and its screens, and match creation.
//
// The online front end's plugin: starts online play from the Online page, polls the embedded
// server, the client, the LAN announcer and the router probe every frame, turns the client's
// events into screens and notices, keeps the Online page's LAN and server lists, and takes it all
// down back in the menus or at exit. The Online page's form is a resource of its own.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "kovo_game/online/link/online.hpp"

namespace kovo_game::online {

struct OnlinePlugin {
  void build(engine::App& app);
};

// The threads that remove the router's mapping after hosting ends: the menus go on without them,
// and they are waited for when the game ends (with this resource).
struct MappingRemovals {
  std::vector<std::thread> threads;

  MappingRemovals() = default;
  MappingRemovals(MappingRemovals&&) = default;
  MappingRemovals& operator=(MappingRemovals&&) = delete;
  ~MappingRemovals();
};

// The notice of a Closed event.
[[nodiscard]] std::string close_notice(netplay::protocol::CloseReason reason);
// The LAN matches the page lists: this protocol's version and room left.
[[nodiscard]] std::vector<std::pair<Address, netplay::lan::Beacon>> joinable(
    std::vector<std::pair<Address, netplay::lan::Beacon>> matches);
// The beacon a hosting game announces now.
[[nodiscard]] netplay::lan::Beacon beacon_of(const Online& online);

// The systems (see build for their schedules).
void start_from_menu(engine::World& world);
void spawn_lobby(engine::World& world);
void pump(engine::World& world);
void watch(engine::World& world);
void go_offline(engine::World& world);
void browse(engine::World& world);
void find_lan(engine::World& world);
// Takes the exit messages not yet seen; with one, leaves the match and waits for the router
// mapping's removal.
void leave_on_exit(engine::MessageReader<engine::AppExit> exits, engine::ResMut<Online> online);

}  // namespace kovo_game::online

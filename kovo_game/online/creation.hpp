// Match creation: the game that creates an online match sends the finished match, never its menu
// choices. Its locally loaded world (ratings and settings brought to what every peer computes),
// the created players' looks, the match roster and the numbers every peer needs to build the same
// match from its own disc become the set-up it proposes; the server's roster check runs here first
// so that a roster it would refuse is refused at home with a readable reason.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/cheats.hpp"
#include "kovo_game/data/net_looks.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "kovo_sim/career/story.hpp"
#include "kovo_sim/world/world.hpp"

#include <tl/expected.hpp>

namespace kovo_game::roster {
struct Original;
}

namespace kovo_game::online {

// Seats 0, 2 and 4 play home, 1, 3 and 5 away.
inline constexpr std::array<std::uint8_t, 6> kSeatTeams{0, 1, 0, 1, 0, 1};

// A team number as it travels: a disc team (below `disc_teams`) as it is; a team added after the
// disc's tables (a created team) as its record's team field, kept to 0..disc_teams - 1.
[[nodiscard]] std::uint16_t wire_team(std::size_t team, const std::vector<kovo_assets::db::Team>& teams,
                                      std::size_t disc_teams);
// A gait profile's handling number from rating meter 6: meter x 99 rounded half away from zero,
// saturated to 32 bits (not-a-number gives 0).
[[nodiscard]] std::int32_t gait_number(float meter);

// What creation sends of the created players: those among the six match players (record
// 234 + slot) in save order, the home and away teams' two names, and every cheat word.
[[nodiscard]] net_looks::NetLooks match_looks(const setup::MatchSetup& setup, const setup::Disc& disc,
                                              std::span<const kovo_sim::career::story::CreatedBaller> ballers,
                                              const cheats::Settings& cheats);

// The loaded world as every peer plays it: each player's eleven meters from his record alone
// (with the two cheat overrides of the local loader), the gait numbers from meter 6, and the
// replays setting of the options (1 without options).
[[nodiscard]] kovo_sim::World net_world(const kovo_sim::World& loaded,
                                        std::span<const kovo_assets::db::Player> records,
                                        const cheats::Settings& cheats, const options::Options* options);

// The set-up record of a match: the world, court, six players (low 16 bits), looks, roster,
// wire teams, seed and the fixed seat teams.
[[nodiscard]] kovo_net::netplay::protocol::MatchSetup net_setup(const setup::MatchSetup& setup,
                                                                const kovo_sim::World& world,
                                                                std::vector<std::uint8_t> looks,
                                                                std::vector<std::uint8_t> roster,
                                                                const std::array<std::uint16_t, 2>& teams);

// The whole creation. Errors, shown as they are: "Cannot go online: " and the match roster's
// text, or the looks' broken rule; the roster check's refusal (roster::refusal).
[[nodiscard]] tl::expected<kovo_net::netplay::protocol::MatchSetup, std::string> creation(
    const setup::MatchSetup& setup, const kovo_sim::World& loaded, setup::Disc& disc,
    const roster::Original& original, std::span<const kovo_sim::career::story::CreatedBaller> ballers,
    const cheats::Settings& cheats, const options::Options* options);

}  // namespace kovo_game::online

/*
 * Builds the set-up that an online match is created from, or gives the reason it cannot be.
 * creation is the entry point: it gathers and checks the looks, turns team indices into wire
 * numbers, collects the players' records, packs the roster, and then has net_world and net_setup
 * assemble the result. The order of six_players ties the parts together, since record i supplies
 * the ratings of world player i.
 */
#include "kovo_game/online/creation.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/num.hpp"
#include "kovo_game/data/match_load.hpp"
#include "kovo_game/data/roster.hpp"
#include "kovo_net/netplay/roster.hpp"
#include "kovo_net/netplay/sim_world.hpp"
#include "kovo_sim/body/gait_select.hpp"

namespace kovo_game::online {

namespace {

namespace protocol = kovo_net::netplay::protocol;
namespace db = kovo_assets::db;

// Player numbers from here up stand for created ballers by slot, so slot 2 is player 236.
constexpr std::size_t kCreatedBase = 234;

std::vector<std::size_t> six_players(const setup::MatchSetup& setup) {
  std::vector<std::size_t> out;
  for (const auto& side : setup.players) out.insert(out.end(), side.begin(), side.end());
  return out;
}

}  // namespace

// A team appended after the disc's own is sent as its column10, held within the disc's range: with
// 30 disc teams, a value of 45 becomes 29. The test for zero disc teams also keeps the clamp's
// upper bound from falling below its lower one.
std::uint16_t wire_team(std::size_t team, const std::vector<db::Team>& teams, std::size_t disc_teams) {
  if (team < disc_teams || disc_teams == 0 || team >= teams.size())
    return static_cast<std::uint16_t>(team & 0xFFFF);
  const std::int64_t field = teams[team].column10;
  return static_cast<std::uint16_t>(
      std::clamp<std::int64_t>(field, 0, static_cast<std::int64_t>(disc_teams) - 1));
}

// A meter of 0.5 gives 49.5, which rounds away from zero to 50.
std::int32_t gait_number(float meter) {
  return kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(meter * 99.0f));
}

net_looks::NetLooks match_looks(const setup::MatchSetup& setup, const setup::Disc& disc,
                                std::span<const kovo_sim::career::story::CreatedBaller> ballers,
                                const cheats::Settings& cheats) {
  net_looks::NetLooks looks;
  const auto players = six_players(setup);
  for (const auto& baller : ballers) {
    // Only ballers that play in this match are sent, not the whole saved list.
    if (std::find(players.begin(), players.end(), kCreatedBase + baller.slot) != players.end())
      looks.players.push_back(baller);
  }
  for (std::size_t side = 0; side < 2; ++side) {
    const std::size_t t = setup.teams[side];
    // A team index past the table leaves that side's names at their defaults.
    if (t < disc.teams.size()) looks.sides[side] = {disc.teams[t].city, disc.teams[t].nickname};
  }
  looks.cheats = cheats.words;
  return looks;
}

// Works on a copy, so the loaded world keeps its own ratings and gait.
kovo_sim::World net_world(const kovo_sim::World& loaded, std::span<const db::Player> records,
                          const cheats::Settings& cheats, const options::Options* options) {
  kovo_sim::World world = loaded;
  const std::size_t n = std::min({std::size_t{6}, world.players.size(), records.size()});
  for (std::size_t i = 0; i < n; ++i) {
    // The meters from the record alone: local rating boosts never reach an online match.
    const auto meters = setup::match_meters(records[i], kovo_matchdata::setup::Bonuses{}, cheats.words);
    auto& player = world.players[i];
    std::copy_n(meters.begin(), player.ratings.size(), player.ratings.begin());
    player.reach = meters[10];
  }
  // The copied world still shares its gait config with the loaded one, so the config is cloned
  // before being changed. This must follow the loop above, because handles is worked out from the
  // ratings just written.
  if (world.gait) {
    auto gait = std::make_shared<kovo_sim::body::gait_select::GaitConfig>(*world.gait);
    const std::size_t m = std::min(world.players.size(), gait->profiles.size());
    for (std::size_t i = 0; i < m; ++i) gait->profiles[i].handles = gait_number(world.players[i].ratings[6]);
    world.gait = std::move(gait);
  }
  // Without options the byte is 1.
  world.state_byte = options != nullptr ? options->bytes[options::byte::REPLAYS] : std::uint8_t{1};
  return world;
}

protocol::MatchSetup net_setup(const setup::MatchSetup& setup, const kovo_sim::World& world,
                               std::vector<std::uint8_t> looks, std::vector<std::uint8_t> roster,
                               const std::array<std::uint16_t, 2>& teams) {
  protocol::MatchSetup out;
  out.world = kovo_net::netplay::OwnedWorld(std::make_unique<kovo_net::netplay::SimWorld>(world));
  out.court = setup.court;
  for (const std::size_t p : six_players(setup))
    out.players.push_back(static_cast<std::uint16_t>(p & 0xFFFF));
  out.looks = std::move(looks);
  out.roster = std::move(roster);
  out.teams = teams;
  out.seed = setup.seed;
  out.seat_teams = kSeatTeams;
  return out;
}

tl::expected<protocol::MatchSetup, std::string> creation(
    const setup::MatchSetup& setup, const kovo_sim::World& loaded, setup::Disc& disc,
    const roster::Original& original, std::span<const kovo_sim::career::story::CreatedBaller> ballers,
    const cheats::Settings& cheats, const options::Options* options) {
  // 1. Looks, checked by the rules every peer's decoder applies, so that a look the editors
  // should not have made is refused here with its reason instead of failing every peer.
  const auto looks = match_looks(setup, disc, ballers, cheats);
  if (auto broken = looks.broken_rule()) return tl::unexpected("Cannot go online: " + *broken);
  auto looks_bytes = looks.encode();

  // 2. Wire team numbers.
  // The teams of the table as read from the disc or the roster mod, before the save's created
  // teams were appended.
  std::size_t disc_teams = disc.teams.size();
  // When no original is known, the count stays at the whole table, so wire_team passes every index
  // through unchanged.
  if (original.known && !original.known->mods.empty())
    disc_teams = original.known->mods.front().teams.size();
  else if (original.known && original.known->disc)
    disc_teams = original.known->disc->teams.size();
  const std::array<std::uint16_t, 2> teams{wire_team(setup.teams[0], disc.teams, disc_teams),
                                           wire_team(setup.teams[1], disc.teams, disc_teams)};

  // 3. The match players' records.
  std::vector<db::Player> records;
  for (const std::size_t p : six_players(setup)) {
    // The index is checked before the read, and one missing player refuses the whole match.
    if (p >= disc.players.size())
      return tl::unexpected(std::string("Cannot go online: the match has a player this disc does not"));
    records.push_back(disc.players[p]);
  }

  // 4. Roster.
  // Without an unedited roster read (nothing to share) the match plays the disc's own tables.
  std::vector<std::uint8_t> roster_bytes;
  // With no original known, the roster bytes stay empty and the check at the end is skipped too.
  if (original.known) {
    auto packed = roster::match_roster(disc, original, records);
    if (!packed) return tl::unexpected("Cannot go online: " + packed.error().to_string());
    roster_bytes = std::move(*packed);
  }

  // 5.-8. World and set-up.
  auto out = net_setup(setup, net_world(loaded, records, cheats, options), std::move(looks_bytes),
                       std::move(roster_bytes), teams);

  // 9. The server's own roster check, run here first.
  if (original.known) {
    // Needs the finished set-up, so it can only come last; a refusal here discards everything
    // built above.
    const auto checked = kovo_net::netplay::roster::check_setup(out, *original.known);
    if (!checked) return tl::unexpected(roster::refusal(checked.error().reasons()));
  }
  return out;
}

}  // namespace kovo_game::online

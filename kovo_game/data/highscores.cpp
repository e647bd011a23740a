/*
 * Turns a finished match into records for its named seats, and gives a seat its name. The two
 * functions meet in the set-up's seat names: name_seat stores the records user's name there, and
 * record_match looks that name up again to find the user. Statistics are kept per player, so they
 * are first summed per side, and two seats on one side are each credited with the side's full
 * totals.
 */
#include "kovo_game/data/highscores.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace kovo_game::highscores {

namespace {

namespace records = kovo_sim::career::records;

// A side's sum of a per-player column, saturating at 32 bits.
std::uint32_t side_sum(const kovo_sim::World& world, const std::vector<std::uint32_t>& column,
                       std::size_t side) {
  // Adding in 64 bits keeps the true total for the clamp: 4294967295 plus 5 returns 4294967295,
  // where a 32-bit sum would wrap to 4.
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < world.players.size() && i < column.size(); ++i) {
    if (world.players[i].team == side) sum += column[i];
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

void record_match(story::Story& story, const kovo_sim::World& world, const game::Stats& stats,
                  const setup::MatchSetup& setup, std::uint8_t winner) {
  if (setup.demo || setup.seats.empty()) return;
  records::Records& recs = story.records;
  for (std::size_t seat = 0; seat < setup.seats.size(); ++seat) {
    if (seat >= setup.user_names.size() || !setup.user_names[seat]) continue;
    const std::optional<std::size_t> user = recs.user(*setup.user_names[seat]);
    if (!user) continue;
    const std::size_t side = setup.seats[seat].side;
    // The set-up only ever seats sides 0 and 1; anything else is not counted.
    if (side > 1) continue;

    const std::uint32_t tricks = world.teams[side].trick_points;
    const std::uint32_t level1 = side_sum(world, stats.level1, side);
    const std::uint32_t level2 = side_sum(world, stats.level2, side);
    const std::uint32_t dunks = side_sum(world, stats.dunks, side);
    const std::uint32_t steals = side_sum(world, stats.steals, side);
    const std::uint32_t blocks = side_sum(world, stats.blocks, side);
    // Comparing against the room that level2 leaves avoids the addition that could wrap.
    const std::uint32_t specials = level1 > std::numeric_limits<std::uint32_t>::max() - level2
                                       ? std::numeric_limits<std::uint32_t>::max()
                                       : level1 + level2;
    recs.played(*user, side == winner, {world.goal_scores[side], tricks, dunks, steals, blocks, specials});

    const std::string name = recs.users[*user].name;
    // The counters are read only after played has been given this match.
    recs.offer_win(name, recs.users[*user].wins, recs.users[*user].losses);
    // Indexed by table number, so the entries must stay in that order whatever order the loop
    // below offers them in.
    const std::array<std::uint32_t, records::kTables> values{
        tricks,
        level1,
        level2,
        steals,
        blocks,
        side_sum(world, stats.alley_oops, side),
        side_sum(world, stats.two_pointers, side),
        dunks,
        side_sum(world, stats.special_passes, side),
    };
    for (const std::size_t table : {0, 1, 2, 5, 4, 3, 6, 7, 8})
      recs.offer(table, records::Row{name, name, values[table]});
  }
}

std::optional<std::string> name_seat(story::Story& story, setup::MatchSetup& setup, std::size_t seat,
                                     std::string_view name) {
  // The name is added before the set-up is touched, so a refusal leaves the seat names as they
  // were.
  const auto added = story.records.add_user(name);
  if (!added) {
    if (added.error() == records::AddUserError::Empty) return "No name entered.";
    if (added.error() == records::AddUserError::Taken) return "The name already exists.";
    return "Maximum number of names has been reached.";
  }
  if (setup.user_names.size() < setup.seats.size()) setup.user_names.resize(setup.seats.size());
  // Binds the name as the records hold it, which is what record_match searches for later.
  if (seat < setup.user_names.size()) setup.user_names[seat] = story.records.users[*added].name;
  return std::nullopt;
}

}  // namespace kovo_game::highscores

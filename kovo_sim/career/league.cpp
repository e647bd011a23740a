// The league challenge: five regions of disc teams to beat, each closed by a boss game, played
// with a disc team of the user's choice and three players. Progress is the story's own (the
// guest's) or a records user's, copied between the two when the league user changes.
#include <algorithm>
#include <limits>
#include <string>

#include "base/panic.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_sim::career::story {

// teams in game order, games before the boss, boss team, boss court
const std::array<Region, kRegions> REGIONS{{
    {{7, 22, 23, 25, 27, 5}, 6, 31, 7},
    {{2, 3, 6, 9, 14, 15}, 6, 32, 2},
    {{4, 8, 10, 11, 21, 24}, 6, 33, 8},
    {{16, 1, 28, 18, 26, 20}, 6, 34, 4},
    {{19, 13, 12, 17, 0, 0}, 5, 35, 1},
}};

// The length test comes first so that the indexing never reads past a short span; the ids
// themselves are not checked against a range.
bool is_league_roster(std::span<const std::uint16_t> ids) {
  return ids.size() == 3 && ids[0] != ids[1] && ids[0] != ids[2] && ids[1] != ids[2];
}

namespace {

constexpr std::array<std::uint32_t, 3> kWinPoints{100, 200, 300};
constexpr std::array<std::uint32_t, 3> kCompletionPoints{1000, 1500, 2000};
// The league_region word keeps the region in its low six bits, 63 meaning none, then the two flags
// below. Its high byte is carried through every update here unchanged.
constexpr std::uint16_t kNoRegion = 63;
constexpr std::uint16_t kStarted = 0x40;
constexpr std::uint16_t kLocked = 0x80;
constexpr std::uint16_t kFirstMilestone = 5;  // region r's clean boss win is milestone r + 5
constexpr std::uint16_t kDiscTeams = 29;

// Unsigned overflow wraps to a sum smaller than either operand, which is the test: 4294967290 +
// 100 wraps to 94, so the maximum is returned.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

// Each region owns eight bits of league_wins, so region 2, game 3 is bit 19. Region 4 reaches past
// bit 31, hence the 64-bit one. Boss wins are kept in regions_cleared instead.
std::uint64_t win_bit(std::size_t region, std::size_t game) {
  return std::uint64_t{1} << (region * 8 + game);
}

void check_region(std::size_t region) {
  if (region >= kRegions)
    throw kovo_base::Panic("league region " + std::to_string(region) + " past region 4");
}

}  // namespace

std::optional<std::uint16_t> Story::league_opponent(std::size_t region, std::size_t game) const {
  if (region >= kRegions) return std::nullopt;
  const Region& r = REGIONS[region];
  if (game < r.length) return r.teams[game];
  // The boss follows the last regular game: game 6 in the first four regions, game 5 in the last,
  // whose padding zeros are therefore never returned as teams.
  if (game == r.length) return r.boss;
  return std::nullopt;
}

// Panics on a bad region, unlike the other queries, which answer false or nothing.
bool Story::league_done(std::size_t region, std::size_t game) const {
  check_region(region);
  const Region& r = REGIONS[region];
  if (game == r.length) return ((regions_cleared >> region) & 1u) != 0;
  if (game > r.length) return false;
  // The held team cannot be its own opponent, so its game reads as won even before a bit is
  // stored.
  if (league_held && *league_held == r.teams[game]) return true;
  return (league_wins & win_bit(region, game)) != 0;
}

bool Story::league_boss_open(std::size_t region) const {
  if (region >= kRegions) return false;
  const Region& r = REGIONS[region];
  for (std::size_t g = 0; g < r.length; ++g) {
    const bool held = league_held && *league_held == r.teams[g];
    if (!held && (league_wins & win_bit(region, g)) == 0) return false;
  }
  return true;
}

bool Story::complete_league() const {
  for (std::size_t r = 0; r < kRegions; ++r) {
    if (((regions_cleared >> r) & 1u) == 0 || !league_boss_open(r)) return false;
  }
  return true;
}

// Does nothing while the word is locked, which lasts from the first regular win or any loss until
// a boss win or a restart.
void Story::start_league_region(std::size_t region) {
  if (region >= kRegions) return;
  const std::uint16_t word = league_region.value_or(kNoRegion);
  if ((word & kLocked) != 0) return;
  // Replaces the whole low byte: with no region chosen yet, starting region 2 gives 0x42.
  league_region = static_cast<std::uint16_t>((word & 0xFF00) | region | kStarted);
  // A set bit in regions_done records a loss in that region, so a fresh start clears it.
  regions_done = static_cast<std::uint8_t>(regions_done & ~(1u << region));
  sync_league_user();
}

std::vector<Notice> Story::play_league(std::size_t region, std::size_t game, const Outcome& outcome) {
  if (region >= kRegions) return {};
  const Region& r = REGIONS[region];
  if (game > r.length) return {};
  const bool boss = game == r.length;
  if (boss && !league_boss_open(region)) return {};
  // Taken before any bit changes, so the completion reward below is paid only by the game that
  // turns an incomplete league into a complete one.
  const bool was = complete_league();
  // Both point tables have three entries; a higher difficulty is paid as the hardest.
  const std::size_t difficulty = std::min<std::size_t>(outcome.difficulty, 2);
  std::vector<Notice> notices;

  // The team the user plays as counts its own game as won.
  if (league_held && *league_held < kDiscTeams && (!boss || outcome.won)) {
    // Stored as a real win, so the game still counts after the held team changes. A regular game
    // stores it even when lost, a boss game only when won.
    const auto games = r.games();
    const auto at = std::find(games.begin(), games.end(), *league_held);
    if (at != games.end()) league_wins |= win_bit(region, static_cast<std::size_t>(at - games.begin()));
  }
  if (outcome.won) {
    if (!boss) league_wins |= win_bit(region, game);
    reward_points = saturating_add(reward_points, kWinPoints[difficulty]);
    notices.emplace_back(notice::RewardPoints{kWinPoints[difficulty]});
  } else {
    regions_done = static_cast<std::uint8_t>(regions_done | (1u << region));
  }
  // Replaying a beaten boss still pays win points but skips the unlocks.
  if (boss && outcome.won && ((regions_cleared >> region) & 1u) == 0) {
    regions_cleared = static_cast<std::uint8_t>(regions_cleared | (1u << region));
    const std::uint32_t milestone = kFirstMilestone + region;
    // The milestone needs a region without a recorded loss and is granted once, even across league
    // restarts.
    if (((regions_done >> region) & 1u) == 0 && (milestones & (1u << milestone)) == 0) {
      milestones |= 1u << milestone;
      notices.emplace_back(notice::Milestone{static_cast<std::uint8_t>(milestone)});
    }
    notices.emplace_back(notice::CourtUnlocked{r.court});
    if (std::find(unlocked_teams.begin(), unlocked_teams.end(), r.boss) == unlocked_teams.end()) {
      unlocked_teams.push_back(r.boss);
      std::stable_sort(unlocked_teams.begin(), unlocked_teams.end());  // kept sorted
      notices.emplace_back(notice::TeamUnlocked{r.boss});
    }
  }
  if (league_region) {
    // For region 2 started as 0x42, a regular win gives 0xC2, a loss 0x82 with the started flag
    // dropped, and a boss win from 0xC2 gives 0x7F, unlocked and with no region.
    std::uint16_t& word = *league_region;
    if (boss && outcome.won) {
      word = static_cast<std::uint16_t>((word & 0xFF40) | kNoRegion);
    } else if (outcome.won) {
      word = static_cast<std::uint16_t>(word | kLocked);
    } else {
      word = static_cast<std::uint16_t>((word & 0xFF3F) | kLocked);
    }
  }
  if (!was && complete_league()) {
    league_complete = true;
    reward_points = saturating_add(reward_points, kCompletionPoints[difficulty]);
    notices.emplace_back(notice::RewardPoints{kCompletionPoints[difficulty]});
  }
  sync_league_user();
  return notices;
}

// Only a complete league can be restarted. The roster, held team, unlocked teams and milestones
// stay.
void Story::restart_league() {
  if (!complete_league()) return;
  league_wins = 0;
  regions_cleared = 0;
  regions_done = 0;
  if (league_region) league_region = static_cast<std::uint16_t>((*league_region & 0xFF40) | kNoRegion);
  sync_league_user();
}

bool Story::select_league_roster(std::span<const std::uint16_t> ids) {
  if (!is_league_roster(ids)) return false;
  league_roster.assign(ids.begin(), ids.end());
  sync_league_user();
  return true;
}

// Copies the live fields into the selected user's record, found by name on each call; without a
// user, or when the name is not found, nothing is written. Every method that changes these fields
// must end with it.
void Story::sync_league_user() {
  if (!league_user) return;
  const auto i = records.user(*league_user);
  if (!i) return;
  records::User& u = records.users[*i];
  u.league_roster = league_roster;
  u.league_wins = league_wins;
  u.league_held = league_held;
  u.league_region = league_region;
  u.regions_cleared = regions_cleared;
  u.regions_done = regions_done;
}

bool Story::select_league_user(std::optional<std::size_t> user) {
  if (user && *user >= records.users.size()) return false;
  // Must run before the live fields are overwritten, or the outgoing user's latest progress is
  // lost; it also makes selecting the same user again harmless.
  sync_league_user();
  // Until the first selection the live fields are the guest's; later they belong to a user or are
  // blank, so the guest's copy is taken only once.
  if (!league_user_selected) {
    guest_league =
        LeagueProgress{league_roster, league_wins, league_held, league_region, regions_cleared, regions_done};
  }
  if (user) {
    const records::User& u = records.users[*user];
    league_roster = u.league_roster;
    league_wins = u.league_wins;
    league_held = u.league_held;
    league_region = u.league_region;
    regions_cleared = u.regions_cleared;
    regions_done = u.regions_done;
    league_user = u.name;
  } else {
    league_roster.clear();
    league_wins = 0;
    league_held.reset();
    league_region.reset();
    regions_cleared = 0;
    regions_done = 0;
    league_user.reset();
  }
  league_user_selected = true;
  return true;
}

}  // namespace kovo_sim::career::story

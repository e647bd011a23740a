// Development and reward points, purchases in the rewards shop and unlocks.
#include <algorithm>
#include <limits>

#include "kovo_sim/career/story.hpp"
#include "kovo_sim/career/unlocks.hpp"

namespace kovo_sim::career::story {

namespace {

// Unsigned addition wraps, so a sum below one operand means it overflowed: 0xFFFFFFFF + 1 gives 0,
// which is returned as 0xFFFFFFFF.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

// The pointer aims into the vector, so it is good only until the next push_back or sort of
// `credits`.
Credit* credit_of(std::vector<Credit>& credits, std::uint16_t player) {
  for (Credit& c : credits) {
    if (c.player == player) return &c;
  }
  return nullptr;
}

constexpr std::array<std::uint32_t, 3> kPickupReward{50, 100, 150};
constexpr std::uint16_t kFirstUnlockedTeam = 29;
// Court 10's card switches one soundtrack song off.
constexpr std::uint32_t kSongSwitchBit = 0x800;

}  // namespace

// The shared pool counts toward whichever player is asked about but is not moved here;
// credit_baller does the moving. With 30 in the pool and credits of 100 and 50, the answers are
// 130 and 80.
std::uint32_t Story::points_for(std::uint16_t player) const {
  for (const Credit& c : credits) {
    if (c.player == player) return saturating_add(c.points, development_points);
  }
  return development_points;
}

std::uint32_t Story::star_points() const { return crew.empty() ? development_points : points_for(crew[0]); }

// Whoever is credited first takes the whole shared pool, which drops to 0, so an amount of 0 still
// moves the pool. A player without a credit gets a new one, and the sort keeps the list in player
// order.
void Story::credit_baller(std::uint16_t player, std::uint32_t amount) {
  const std::uint32_t pool = development_points;
  development_points = 0;
  if (Credit* c = credit_of(credits, player)) {
    c->points = saturating_add(saturating_add(c->points, pool), amount);
    return;
  }
  credits.push_back(Credit{player, saturating_add(pool, amount)});
  std::stable_sort(credits.begin(), credits.end(),
                   [](const Credit& a, const Credit& b) { return a.player < b.player; });
}

void Story::credit_star(std::uint32_t amount) {
  if (crew.empty()) {
    development_points = saturating_add(development_points, amount);
  } else {
    credit_baller(crew[0], amount);
  }
}

bool Story::spend_baller(std::uint16_t player, std::uint32_t amount) {
  if (points_for(player) < amount) return false;
  // Crediting 0 folds the pool into the player's own credit and creates that credit if it was
  // absent. The lookup below therefore finds one, holding the same total the check above saw, and
  // the subtraction cannot go below 0.
  credit_baller(player, 0);
  credit_of(credits, player)->points -= amount;
  return true;
}

bool Story::spend_reward_points(std::uint32_t cost, std::uint32_t development) {
  if (reward_points < cost) return false;
  reward_points -= cost;
  credit_star(development);
  return true;
}

bool Story::spend_reward_points_for(std::uint16_t player, std::uint32_t cost, std::uint32_t development) {
  if (reward_points < cost) return false;
  reward_points -= cost;
  credit_baller(player, development);
  return true;
}

bool Story::buy(std::uint16_t card, std::uint32_t price, std::uint16_t kind, std::uint16_t id) {
  // Both refusals come before any change, so a failed purchase costs nothing and a card is not
  // paid for twice.
  if (std::find(owned_cards.begin(), owned_cards.end(), card) != owned_cards.end()) return false;
  if (reward_points < price) return false;
  reward_points -= price;
  owned_cards.push_back(card);
  // Other kinds and ids have no further effect here: the card is just paid for and recorded as
  // owned.
  if (kind == 0) {
    unlock_player(id);
  } else if (kind == 1 && id == 10) {
    open_court_ten(*this);
  }
  return true;
}

void open_court_ten(Story& story) {
  // Settings may be absent, so defaults are put in first. Their song_bits is 0x800, exactly the
  // bit cleared next, which leaves 0.
  if (!story.settings) story.settings = records::Settings{};
  story.settings->song_bits &= ~kSongSwitchBit;
  story.story_flags |= kSongSwitchBit;
}

void Story::unlock_player(std::uint16_t player) {
  // A save's list is taken as it is, so presence is looked up in full rather than by halving.
  if (std::find(unlocked_players.begin(), unlocked_players.end(), player) == unlocked_players.end()) {
    unlocked_players.insert(std::lower_bound(unlocked_players.begin(), unlocked_players.end(), player),
                            player);
  }
  if (std::find(unlocked_teams.begin(), unlocked_teams.end(), kFirstUnlockedTeam) == unlocked_teams.end()) {
    unlocked_teams.push_back(kFirstUnlockedTeam);  // appended, not sorted
  }
}

std::uint32_t Story::win_pickup(std::uint8_t difficulty) {
  // Difficulties above 2 earn the top reward: 0 gives 50, 1 gives 100, and 2 or 7 gives 150.
  const std::uint32_t points = kPickupReward[std::min<std::uint8_t>(difficulty, 2)];
  // The console added these without a cap and let the pool wrap; we saturate like every other
  // point addition.
  reward_points = saturating_add(reward_points, points);
  pickup_wins = saturating_add(pickup_wins, 1);
  return points;
}

}  // namespace kovo_sim::career::story

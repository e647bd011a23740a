/*
 * Keeps the match counters: a player's play is added to his own row and his team's together, while
 * team-only counters sit in a second array behind indices 16 to 39. basket sends its additions
 * through add_player, then raises the biggest leads from the new scores; star_weights only reads.
 * A bad counter index throws before any counter changes.
 */
#include "kovo_sim/rules/stats.hpp"

#include <algorithm>

#include "base/num.hpp"
#include "base/panic.hpp"

#include <fmt/format.h>

namespace kovo_sim::rules::stats {

namespace {
std::size_t team_index(std::size_t side) { return side == 0 ? 0 : 1; }

void add(std::int32_t& counter, std::int32_t amount) { counter = kovo_base::wrapping_add(counter, amount); }

// (counter 10 + counter 0 + counter 0) of a row, added as floats in that order.
float rate_sum(const Row& row) {
  // Converting each counter first keeps the sum clear of 32-bit integer overflow. With 8 shots
  // attempted and 12 points it gives 8 + 12 + 12 = 32.
  return static_cast<float>(row[10]) + static_cast<float>(row[0]) + static_cast<float>(row[0]);
}
}  // namespace

Stats::Stats(std::size_t players) : rows(players, Row{}), ticks(players, 0) {}

std::int32_t Stats::team(std::size_t side, std::size_t k) const {
  const std::size_t t = team_index(side);
  if (k < kRowCounters) return team_rows[t][k];
  if (k >= 16 && k < 16 + kTeamExtra) return team_extra[t][k - 16];
  throw kovo_base::Panic(fmt::format("team counter {} out of range (0 to 14 and 16 to 39)", k));
}

void Stats::add_team(std::size_t side, std::size_t k, std::int32_t amount) {
  const std::size_t t = team_index(side);
  if (k < kRowCounters) {
    add(team_rows[t][k], amount);
  } else if (k >= 16 && k < 16 + kTeamExtra) {
    add(team_extra[t][k - 16], amount);
  } else {
    throw kovo_base::Panic(fmt::format("team counter {} out of range (0 to 14 and 16 to 39)", k));
  }
}

void Stats::add_player(std::size_t player, std::size_t side, std::size_t k, std::int32_t amount) {
  if (k >= kRowCounters) throw kovo_base::Panic(fmt::format("player counter {} out of range (0 to 14)", k));
  // A player without a row still counts for his team, so a team row can differ from the sum of its
  // players' rows.
  if (player < rows.size()) add(rows[player][k], amount);
  add(team_rows[team_index(side)][k], amount);
}

void Stats::basket(std::size_t player, std::size_t side, std::int32_t points, std::int32_t take,
                   std::uint8_t cls, bool long_range, std::uint8_t level, std::int32_t extra) {
  const std::size_t t = team_index(side);
  const auto both = [&](std::size_t k, std::int32_t amount) { add_player(player, t, k, amount); };

  if (long_range) both(8, 1);
  both(0, points);
  // The deduction touches the other team's row only; no player loses points. It must come before
  // the lead is taken: at 10 to 9, a basket of 3 that takes 2 leaves 13 to 7, a lead of 6.
  std::int32_t& other = team_rows[1 - t][0];
  const std::int32_t left = kovo_base::wrapping_sub(other, take);
  other = left > 0 ? left : 0;

  const std::int32_t d = kovo_base::wrapping_sub(team_rows[0][0], team_rows[1][0]);
  const std::int32_t neg_d = kovo_base::wrapping_neg(d);
  if (team_extra[0][21 - 16] < d) team_extra[0][21 - 16] = d;
  if (team_extra[1][21 - 16] < neg_d) team_extra[1][21 - 16] = neg_d;

  both(7, 1);
  if (cls == 3) both(2, 1);
  if (cls == 4) both(1, 1);
  if (level == 1) {
    both(12, 1);
  } else if (level != 0) {
    both(13, 1);
  }
  if (extra != 0) both(11, extra);
}

ShortList<float, kMaxPlayers> Stats::star_weights(std::size_t side, std::span<const std::size_t> players,
                                                  std::span<const std::int32_t> weights) const {
  float total = 0.0f;
  for (std::int32_t w : weights) total += static_cast<float>(w);
  std::uint32_t minutes = 0;
  for (std::size_t p : players) {
    // Each player's ticks are cut to whole minutes before summing: two players with 90 ticks each
    // give 2 minutes, not 3.
    if (p < ticks.size()) minutes += ticks[p] / 60;
  }
  const Row& team_row = team_rows[team_index(side)];
  const float side_rate = minutes == 0 ? 0.0f : rate_sum(team_row) / static_cast<float>(minutes);

  // The total and the minutes above cover the full lists, including entries past the shorter one.
  const std::size_t n = std::min(players.size(), weights.size());
  ShortList<float, kMaxPlayers> out;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = players[i];
    const float base = static_cast<float>(weights[i]) / total;
    float result = base;
    if (p < ticks.size() && ticks[p] >= 60) {
      const float own = p < rows.size() ? rate_sum(rows[p]) : 0.0f;
      const float r = own / static_cast<float>(ticks[p] / 60);
      // A player who scores faster than his side gets a smaller weight: base 0.5, side rate 4 and
      // own rate 8 give 0.25. A zero rate keeps the base, which also avoids dividing by zero. The
      // results need not add up to 1.
      if (r != 0.0f && side_rate != 0.0f) result = base * side_rate / r;
    }
    out.push_back(result);
  }
  return out;
}

}  // namespace kovo_sim::rules::stats

/*
 * Keeps the users' totals and the ranked lists in memory. The score tables, the legends and new
 * win rows share one path: rank_position finds the slot in a list held high to low, and
 * insert_ranked puts the row there and cuts the list to its limit. Legends and win rows are ranked
 * by win_ratio rather than by a stored value, while a win row whose name is already known is
 * replaced in place and the table sorted again. Users are addressed by their index in the list,
 * which shifts when an earlier user is deleted.
 */
#include "kovo_sim/career/records.hpp"

#include <limits>
#include <string>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/text.hpp"

namespace kovo_sim::career::records {

namespace {

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

// Win-table names match on their first 8 bytes.
bool same_win_name(std::string_view a, std::string_view b) { return a.substr(0, 8) == b.substr(0, 8); }

// The position before the first element whose rank is at most `rank` (a newcomer ranks above
// equals), or none when every element ranks higher and the list already holds `limit`.
template <class T, class Rank>
std::optional<std::size_t> rank_position(const std::vector<T>& list, std::size_t limit, Rank rank_of,
                                         decltype(rank_of(list.front())) rank) {
  // The scan stops at the first rank not above the newcomer's, so the list must already run high
  // to low. Offering 50 to 90, 50, 20 gives position 1, ahead of the old 50.
  std::size_t pos = 0;
  while (pos < list.size() && rank_of(list[pos]) > rank) ++pos;
  if (pos >= limit) return std::nullopt;
  return pos;
}

template <class T>
Placed insert_ranked(std::vector<T>& list, std::size_t limit, std::optional<std::size_t> pos, T row) {
  if (!pos) return {false, list.size()};
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(*pos), std::move(row));
  // The list can be longer than the limit by more than one, since decode accepts up to 50 legends
  // while 5 are kept here; resize drops the whole tail.
  if (list.size() > limit) list.resize(limit);
  return {true, *pos};
}

}  // namespace

std::uint32_t SchoolProgress::completed() const {
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < kLessons; ++i) {
    // Bit 3 alone decides, so bytes 8 and 12 both count as passed. Passing lessons 0 and 2 gives
    // mask 5.
    if ((lessons[i] & 8) != 0) mask |= 1u << i;
  }
  return mask;
}

bool SchoolProgress::failed() const {
  for (const std::uint8_t b : lessons) {
    // A lesson passed after a failure still counts: byte 12 has bit 2 set beside the passed bit.
    if ((b & 7) != 0) return true;
  }
  return false;
}

std::int32_t win_ratio(std::uint32_t wins, std::uint32_t losses) {
  const std::uint32_t total = wins + losses;
  // The total can also be 0 with wins present, when the sum wraps (1 win and 0xFFFFFFFF losses).
  // This test keeps the division below from dividing by 0; an ordinary 3 wins and 1 loss gives
  // 750.
  if (total == 0) return wins == 0 ? std::numeric_limits<std::int32_t>::max() : 0;
  const float per_game = static_cast<float>(wins) / static_cast<float>(total);
  return kovo_base::sat_cast<std::int32_t>(per_game * 1000.0f);
}

std::optional<std::size_t> Records::user(std::string_view name) const {
  // The argument alone is trimmed here, as add_user stores names already trimmed.
  const std::string_view wanted = kovo_base::trim(name);
  for (std::size_t i = 0; i < users.size(); ++i) {
    if (kovo_base::equal_ignoring_ascii_case(users[i].name, wanted)) return i;
  }
  return std::nullopt;
}

tl::expected<std::size_t, AddUserError> Records::add_user(std::string_view name) {
  const std::string_view trimmed = kovo_base::trim(name);
  if (trimmed.empty()) return tl::unexpected(AddUserError::Empty);
  // The order of the checks decides the error: a known name offered to a full list is reported as
  // Taken, not Full.
  if (user(trimmed)) return tl::unexpected(AddUserError::Taken);
  if (users.size() >= kMostUsers) return tl::unexpected(AddUserError::Full);
  User u;
  u.name = std::string(trimmed);
  users.push_back(std::move(u));
  return users.size() - 1;
}

void Records::delete_user(std::size_t index) {
  if (index < users.size()) users.erase(users.begin() + static_cast<std::ptrdiff_t>(index));
}

void Records::played(std::size_t index, bool won, const std::array<std::uint32_t, 6>& totals) {
  if (index >= users.size()) return;
  User& u = users[index];
  if (won) {
    u.wins = saturating_add(u.wins, 1);
  } else {
    u.losses = saturating_add(u.losses, 1);
  }
  for (std::size_t i = 0; i < totals.size(); ++i) u.totals[i] = saturating_add(u.totals[i], totals[i]);
}

Placed Records::offer(std::size_t table, Row row) {
  if (table >= kTables) throw kovo_base::Panic("high-score table " + std::to_string(table) + " past table 8");
  auto& rows = tables[table];
  // The position is worked out before the row is moved into the table, because its value is needed
  // for the ranking.
  const auto pos = rank_position(
      rows, kTableRows, [](const Row& r) { return r.value; }, row.value);
  return insert_ranked(rows, kTableRows, pos, std::move(row));
}

Placed Records::legend(Legend row) {
  auto rank = [](const Legend& l) { return win_ratio(l.wins, l.losses); };
  const auto pos = rank_position(legends, kMostLegendsKept, rank, rank(row));
  return insert_ranked(legends, kMostLegendsKept, pos, std::move(row));
}

std::span<const Legend> Records::first_legends() const {
  // The span looks straight into `legends`, so it must not be kept across a change to that list.
  return std::span<const Legend>(legends).first(std::min(kMostLegendsKept, legends.size()));
}

Placed Records::offer_win(std::string_view name, std::uint32_t wins, std::uint32_t losses) {
  const bool qualifies = saturating_add(wins, losses) > 9;
  for (std::size_t i = 0; i < win_rows.size(); ++i) {
    WinRow& row = win_rows[i];
    if (!same_win_name(row.name, name)) continue;
    // With ten games or more the row is replaced even if its wins fall; below that, its wins must
    // grow. A row of 5 wins is kept against an offer of 5 wins and 2 losses, but 6 wins and 2
    // losses replace it.
    if (!qualifies && row.wins >= wins) return {false, i};
    row = WinRow{std::string(name), wins, losses};
    c_qsort(std::span<WinRow>(win_rows), [](const WinRow& x, const WinRow& y) {
      // Subtracting x's ratio from y's gives a negative result when x's is higher, which sorts
      // high ratios first.
      return kovo_base::wrapping_sub(win_ratio(y.wins, y.losses), win_ratio(x.wins, x.losses));
    });
    return {true, i};
  }
  if (!qualifies) return {false, win_rows.size()};
  auto rank = [](const WinRow& r) { return win_ratio(r.wins, r.losses); };
  const auto pos = rank_position(win_rows, kWinRows, rank, win_ratio(wins, losses));
  return insert_ranked(win_rows, kWinRows, pos, WinRow{std::string(name), wins, losses});
}

}  // namespace kovo_sim::career::records

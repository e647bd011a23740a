// Making a loaded story fit the roster in use, so that no later code indexes past a table. The
// save may come from another roster mod, an older roster file or an imported console save.
#include <algorithm>
#include <bitset>

#include "kovo_sim/career/story.hpp"

namespace kovo_sim::career::story {

namespace {

// Removes each element that keep rejects and returns how many went, so callers can add the result
// to their count or ignore it.
template <class T, class Keep>
std::size_t keep_only(std::vector<T>& list, Keep keep) {
  const std::size_t before = list.size();
  std::erase_if(list, [&](const T& x) { return !keep(x); });
  return before - list.size();
}

}  // namespace

std::size_t Story::sanitize(std::size_t player_count, std::size_t team_count, std::size_t move_count) {
  std::size_t dropped = 0;

  // Ballers: the first of each slot 0..9.
  std::bitset<kBallerSlots> slots;
  // The predicate marks a slot as it keeps a baller, so a second baller with that slot is dropped.
  // This has to come first, because created() reads these bits for all the id checks below.
  dropped += keep_only(ballers, [&](const CreatedBaller& b) {
    if (b.slot >= kBallerSlots || slots[b.slot]) return false;
    slots[b.slot] = true;
    return true;
  });
  // Created players are numbered from kFirstCreatedPlayer by slot: kFirstCreatedPlayer + 3 passes
  // only if a baller with slot 3 was kept. The range tests come first because they guard the
  // subtraction and the index.
  auto created = [&](std::uint16_t id) {
    return id >= kFirstCreatedPlayer && id < kFirstCreatedPlayer + kBallerSlots &&
           slots[id - kFirstCreatedPlayer];
  };
  auto valid = [&](std::uint16_t id) { return id < player_count || created(id); };

  // A sixth man must be a created player; an id from the roster table does not pass. These
  // removals are not added to the count.
  keep_only(sixth_men, [&](const SixthMan& m) { return m.team <= 28 && created(m.player); });
  for (auto& c : careers) {
    if (!c) continue;
    keep_only(c->crew, valid);
    if (c->crew.size() > kCrewKept) c->crew.resize(kCrewKept);
  }

  const std::size_t crew_before = crew.size();
  // Keeps the first appearance of each id in the stored order, so 5, 9, 5, 7 becomes 5, 9, 7.
  // Repeats and ids past kCrewKept count as dropped.
  std::vector<std::uint16_t> kept;
  for (const std::uint16_t id : crew) {
    if (valid(id) && std::find(kept.begin(), kept.end(), id) == kept.end()) kept.push_back(id);
  }
  if (kept.size() > kCrewKept) kept.resize(kCrewKept);
  crew = std::move(kept);
  dropped += crew_before - crew.size();

  dropped += keep_only(unlocked_players, valid);
  // All or nothing: a roster with one bad id is emptied, not shortened.
  if (league_roster.size() != 3 || !std::all_of(league_roster.begin(), league_roster.end(), valid)) {
    league_roster.clear();
  }
  for (records::User& u : records.users) {
    if (!is_league_roster(u.league_roster) ||
        !std::all_of(u.league_roster.begin(), u.league_roster.end(), valid)) {
      u.league_roster.clear();
    }
  }
  keep_only(credits, [&](const Credit& c) { return valid(c.player); });
  dropped += keep_only(unlocked_teams, [&](std::uint16_t t) { return t < team_count; });

  for (CreatedBaller& b : ballers) {
    keep_only(b.unlocked_moves, [&](std::uint8_t m) { return m < move_count; });
    std::vector<std::uint8_t>* lists[] = {&b.layups, &b.dunks, &b.tricks};
    for (std::size_t l = 0; l < 3; ++l) {
      for (std::uint8_t& m : *lists[l]) {
        if (m != kEmptyMove && m >= move_count) {
          // A bad move is overwritten, not erased, so the moves after it keep their positions in
          // the list.
          m = kEmptyMove;
          ++dropped;
        }
      }
      if (lists[l]->size() > kMoveListSizes[l]) {
        dropped += lists[l]->size() - kMoveListSizes[l];
        lists[l]->resize(kMoveListSizes[l]);
      }
    }
  }

  // One invalid player drops the whole team. This runs before the limit below, so invalid teams
  // take no place from valid ones.
  dropped += keep_only(created_teams, [&](const CreatedTeam& t) {
    return std::all_of(t.roster.begin(), t.roster.end(), valid);
  });
  if (created_teams.size() > kMostCreatedTeams) {
    dropped += created_teams.size() - kMostCreatedTeams;
    created_teams.resize(kMostCreatedTeams);
  }
  return dropped;
}

}  // namespace kovo_sim::career::story

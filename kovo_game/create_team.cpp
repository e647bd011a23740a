/*
 * Builds the player lists for the team builders and the questions asked around saving or
 * cancelling a team. Question texts go through text_or, which prefers the disc's line to the
 * built-in one. The local pool depends on the caller's seed and on the exact order of draws. The
 * save question is a small state machine: answer returns the next CardAsk, a Store or a Back, and
 * stores nothing itself.
 */
#include "kovo_game/create_team.hpp"

#include <utility>

namespace kovo_game::create_team {

namespace {

constexpr std::size_t kLeagueTeams = 29;
constexpr std::size_t kRowPlayers = 5;
constexpr std::size_t kPoolSize = 10;

std::string text_or(const look::Look* look, std::string_view file, std::size_t line,
                    std::string_view fallback) {
  if (look != nullptr) {
    if (auto text = look->text(file, line)) return *text;
  }
  return std::string(fallback);
}

// The C library's linear congruential step; the draw is the low 31 bits.
std::uint32_t draw(std::uint32_t& seed) {
  // The seed keeps all 32 bits, wrapping on overflow, while the result drops the top one. Seed 0
  // becomes 12345 and draws 12345.
  seed = seed * 1103515245u + 12345u;
  return seed & 0x7FFFFFFFu;
}

// Swaps each entry from the second on with a drawn one at or before its place, so n entries cost n
// - 1 draws; lists shorter than two cost none and leave the seed alone.
void shuffle(std::vector<std::uint64_t>& list, std::uint32_t& seed) {
  if (list.size() < 2) return;
  for (std::size_t i = 2; i <= list.size(); ++i) {
    const std::size_t j = draw(seed) % i;
    std::swap(list[i - 1], list[j]);
  }
}

std::optional<std::uint64_t> take_last(std::vector<std::uint64_t>& list) {
  if (list.empty()) return std::nullopt;
  const std::uint64_t p = list.back();
  list.pop_back();
  return p;
}

}  // namespace

std::vector<Category> categories(const setup::Disc& disc, const PlayerTest& unlocked,
                                 std::span<const std::uint64_t> created) {
  Category league{{}, {}, 2};
  for (std::size_t t = 0; t < disc.teams.size() && t < kLeagueTeams; ++t) {
    const auto& roster = disc.teams[t].players;
    for (std::size_t i = 0; i < roster.size() && i < kRowPlayers; ++i) league.players.push_back(roster[i]);
    league.row_names.push_back(disc.teams[t].full_name());
  }
  // Both ends are included. Without an unlocked test the category comes out empty.
  auto range = [&](std::uint64_t first, std::uint64_t last, std::uint64_t line) {
    Category c{{}, {}, line};
    for (std::uint64_t id = first; id <= last; ++id)
      if (unlocked && unlocked(id)) c.players.push_back(id);
    return c;
  };
  Category mine{std::vector<std::uint64_t>(created.begin(), created.end()), {}, 5};
  return {std::move(league), range(145, 157, 4), range(158, 183, 3), std::move(mine)};
}

std::vector<std::uint64_t> locals(const setup::Disc& disc, std::uint32_t& seed, const PlayerTest& excluded) {
  std::vector<std::uint64_t> men, women;
  for (std::uint64_t id = 184; id <= 233 && id < disc.players.size(); ++id) {
    if (excluded && excluded(id)) continue;
    (disc.players[id].female ? women : men).push_back(id);
  }
  // Men before women: both shuffles use the same seed, so swapping them changes the pool a seed
  // gives.
  shuffle(men, seed);
  shuffle(women, seed);
  std::vector<std::uint64_t> pool;
  for (std::size_t k = 0; k < kPoolSize; ++k) {
    bool woman = true;
    // The first eight places take a woman when the draw divides by 12; the last two ask for a
    // woman without spending a draw. An empty list falls back to the other, and with both empty
    // the pool stays short.
    if (k < 8) woman = draw(seed) % 12 == 0;
    auto& first = woman ? women : men;
    auto& other = woman ? men : women;
    std::optional<std::uint64_t> p = take_last(first);
    if (!p) p = take_last(other);
    if (p) pool.push_back(*p);
  }
  // Mixes the two places set aside for women in with the rest.
  shuffle(pool, seed);
  return pool;
}

std::optional<Question> question(const look::Look* look, std::uint8_t step, bool career_team) {
  if (step != 5) return std::nullopt;
  Question q;
  q.rows = {text_or(look, "common.txt", 2, "Yes"), text_or(look, "common.txt", 3, "No")};
  q.text = career_team ? text_or(look, "createteam.txt", 22, "Cancel and Return\\nto Choose Baller?")
                       : text_or(look, "createteam.txt", 23, "Cancel and Return\\nto My Team?");
  return q;
}

std::vector<std::string> CardAsk::rows(const look::Look* look) const {
  if (kind == Kind::Full) return {text_or(look, "common.txt", 20, "Continue")};
  return {text_or(look, "memcard_ps2.txt", 5, "YES"), text_or(look, "memcard_ps2.txt", 6, "NO")};
}

std::string CardAsk::words(const look::Look* look, const std::string& name) const {
  std::string t;
  switch (kind) {
    case Kind::Create:
      t = text_or(look, "delete.txt", 10, "Create team\\n%1s?");
      break;
    case Kind::Overwrite:
      t = text_or(look, "delete.txt", 11, "Overwrite existing\\ncreated team\\n%1s?");
      break;
    case Kind::Full:
      t = text_or(
          look, "delete.txt", 3,
          "Only 10 teams can be created.\\nPlease delete a created team\\nto make room for the new one.");
      break;
  }
  // One pass, so a name holding the marker stays as typed.
  std::string out;
  // compare cuts its length at the end of the text, so a tail shorter than the marker is copied as
  // it is.
  for (std::size_t i = 0; i < t.size();) {
    if (t.compare(i, 3, "%1s") == 0) {
      out += name;
      i += 3;
    } else {
      out += t[i++];
    }
  }
  return out;
}

CardAsk::Outcome CardAsk::answer(std::uint64_t row,
                                 std::span<const kovo_sim::career::story::CreatedTeam> teams,
                                 const std::string& name) const {
  switch (kind) {
    case Kind::Create:
      if (row != 0) return Back{};
      // The name is looked up before the limit, so with ten teams stored a team of the same name
      // can still be replaced.
      for (std::size_t i = 0; i < teams.size(); ++i)
        if (full_name(teams[i]) == name) return CardAsk{Kind::Overwrite, i};
      if (teams.size() > 9) return CardAsk{Kind::Full, 0};
      return Store{std::nullopt};
    case Kind::Overwrite:
      // The index was found when Create was answered, so the team list must not change in between.
      // Refusing returns to the Create question, not to picking players.
      if (row == 0) return Store{index};
      return CardAsk{Kind::Create, 0};
    case Kind::Full:
      return Back{};
  }
  return Back{};
}

// The name given to answer has to be put together the same way, or an existing team is not found
// and a second one is appended.
std::string full_name(const kovo_sim::career::story::CreatedTeam& team) {
  return team.city + " " + team.name;
}

}  // namespace kovo_game::create_team

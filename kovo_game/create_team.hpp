// The model behind the two team builders (the career crew page and the create-a-team wizard):
// the wizard's player categories, the crew page's shuffled pool of local players, the cancel
// question and the created-team save question with its answers. Pure functions; the seed word of
// the local shuffle is the caller's.
//
// Disc texts are (text file, line) pairs read through the look, with the built-in fallback when
// the look is absent or lacks the line. "\n" in a text is the two characters backslash and n, as
// the disc's text files write a line break.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kovo_game/look/look.hpp"
#include "kovo_game/setup.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::create_team {

// One page of players offered for picking, five to a grid row.
struct Category {
  std::vector<std::uint64_t> players;
  std::vector<std::string> row_names;  // one per grid row; empty for categories without them
  std::uint64_t title_line = 0;        // the line of "createteam.txt" that titles it
  friend bool operator==(const Category&, const Category&) = default;
};

using PlayerTest = std::function<bool(std::uint64_t player)>;

// The wizard's four categories: the first five of each of the first 29 teams' rosters (line 2),
// the unlocked ids 145..157 (line 4) and 158..183 (line 3), and the created ballers (line 5).
[[nodiscard]] std::vector<Category> categories(const setup::Disc& disc, const PlayerTest& unlocked,
                                               std::span<const std::uint64_t> created);

// The crew page's local pool: at most ten of the players 184..233 inside the table that
// `excluded` lets through, drawn from the men and the women by the C library's random step over
// `seed`, which is written back.
[[nodiscard]] std::vector<std::uint64_t> locals(const setup::Disc& disc, std::uint32_t& seed,
                                                const PlayerTest& excluded);

// The cancel question of wizard step 5 (none for any other step): its text and answer rows.
struct Question {
  std::string text;
  std::vector<std::string> rows;
};
[[nodiscard]] std::optional<Question> question(const look::Look* look, std::uint8_t step, bool career_team);

// The created-team save question in progress.
struct CardAsk {
  enum class Kind : std::uint8_t { Create = 0, Overwrite = 1, Full = 2 };
  Kind kind = Kind::Create;
  std::size_t index = 0;  // Overwrite: the created team of the same full name

  // What an answer leads to: another question, storing (replacing the team at the index when
  // given, else appending), or back to picking players.
  struct Store {
    std::optional<std::size_t> index;
    friend bool operator==(const Store&, const Store&) = default;
  };
  struct Back {
    friend bool operator==(const Back&, const Back&) = default;
  };
  using Outcome = std::variant<CardAsk, Store, Back>;

  [[nodiscard]] std::vector<std::string> rows(const look::Look* look) const;
  [[nodiscard]] std::string words(const look::Look* look, const std::string& full_name) const;
  // `row` 0 is the first row ("YES" or "Continue"). Full names compare byte for byte.
  [[nodiscard]] Outcome answer(std::uint64_t row, std::span<const kovo_sim::career::story::CreatedTeam> teams,
                               const std::string& full_name) const;
  friend bool operator==(const CardAsk&, const CardAsk&) = default;
};

// A created team's full name: the hometown, one space, the team name.
[[nodiscard]] std::string full_name(const kovo_sim::career::story::CreatedTeam& team);

}  // namespace kovo_game::create_team

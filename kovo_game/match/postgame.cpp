/*
 * Turns the score, the per-player stat columns and the names of a match into pages of plain text
 * lines. postgame_pages checks the winning side, builds one shared heading and gives a copy of it
 * to each of three page builders, then adds a rewards page when there are notice lines. Columns
 * line up by padding with spaces, so the layout holds only in a fixed-width font. describe_notice
 * separately words a single career notice, with stage_name and reputation_name supplying its
 * tables. Nothing here keeps state between calls.
 */
#include "kovo_game/match/postgame.hpp"

#include <array>
#include <variant>

#include "base/latin1.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/text.hpp"

#include <fmt/format.h>

namespace kovo_game::game {

namespace {

using Column = std::vector<std::uint32_t>;
using Page = std::vector<std::string>;

// The characters of a text; a bad UTF-8 sequence counts as the one U+FFFD it decodes to.
std::size_t characters(std::string_view text) {
  // A length of 0 from utf8_scalar marks a bad sequence, which is then skipped whole and counted
  // once, so i still moves on to the next character.
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) {
    std::uint32_t cp = 0;
    const std::size_t len = kovo_base::detail::utf8_scalar(text, i, cp);
    i += len != 0 ? len : kovo_base::detail::utf8_maximal_invalid(text, i);
  }
  return n;
}

// A column shorter than the player list reads as 0 for the players it lacks, so callers can loop
// over the world's player count without checking each column.
std::uint32_t at(const Column& column, std::size_t i) { return i < column.size() ? column[i] : 0; }

// The view points into the caller's strings and must not outlive them; a player without a name
// gets an empty one.
std::string_view name_at(std::span<const std::string> names, std::size_t i) {
  return i < names.size() ? std::string_view(names[i]) : std::string_view();
}

std::string left(std::string_view text, std::size_t width) { return pad(text, width, true); }
std::string right(std::string_view text, std::size_t width) { return pad(text, width, false); }
std::string right(std::uint32_t n, std::size_t width) { return pad(fmt::format("{}", n), width, false); }

// The winner indexes the sides unchecked here, so it must already be 0 or 1. The empty third line
// separates the heading from the title that each page builder appends.
Page head(const kovo_sim::World& world, const setup::TeamNames& sides, std::uint8_t winner) {
  const auto& [home, away] = sides.sides;
  return {
      kovo_base::latin1_upper(sides.sides[winner].second) + " WIN",
      fmt::format("{} {}  -  {} {}", home.second, world.goal_scores[0], world.goal_scores[1], away.second),
      ""};
}

// The pointer to member lets one loop in top_ballers read a different Stats column for each row.
struct Category {
  std::string_view label;
  const Column Stats::*column;
};

constexpr std::array<Category, 6> kTopBallers{{
    {"POINTS", &Stats::points},
    {"DUNKS", &Stats::dunks},
    {"BLOCKS", &Stats::blocks},
    {"STEALS", &Stats::steals},
    {"REBOUNDS", &Stats::rebounds},
    {"TRICK POINTS", &Stats::trick_points},
}};

// Takes the page by value, so the added lines go to this copy and the shared heading stays as it
// was.
Page top_ballers(Page page, std::size_t n, const Stats& stats, std::span<const std::string> names) {
  page.emplace_back("TOP BALLERS");
  // With no players the page stops at its title; otherwise the loop below would print player 0,
  // who does not exist.
  if (n == 0) return page;
  for (const Category& c : kTopBallers) {
    const Column& column = stats.*c.column;
    std::size_t best = 0;
    for (std::size_t i = 1; i < n; ++i) {
      // With points 12, 20, 20 best moves from 0 to 1 and then to 2. If everyone has 0, the last
      // player is listed.
      if (at(column, i) >= at(column, best)) best = i;  // a tie goes to the later player
    }
    page.push_back(left(c.label, 13) + " " + left(name_at(names, best), 22) + " " +
                   right(at(column, best), 8));
  }
  return page;
}

// The column titles and the player rows both pass through here, which keeps them aligned: 20
// characters of name, then six right-aligned columns, 58 characters in all unless a text overflows
// its width.
std::string breakdown_line(std::string_view name, const std::array<std::string, 6>& columns) {
  static constexpr std::array<std::size_t, 6> kWidths{4, 5, 5, 5, 5, 8};
  std::string line = left(name, 20);
  for (std::size_t k = 0; k < columns.size(); ++k) line += " " + right(columns[k], kWidths[k]);
  return line;
}

Page breakdown(Page page, std::size_t n, const Stats& stats, std::span<const std::string> names) {
  page.emplace_back("BALLER BREAKDOWN");
  page.push_back(breakdown_line("", {"PTS", "DNK", "BLK", "STL", "REB", "TRICKS"}));
  for (std::size_t i = 0; i < n; ++i) {
    // A blank line splits the list in half by index, before player 3 of 6. It does not look at the
    // players' team, so it parts the two sides only if the players are listed side after side.
    if (i == n / 2) page.emplace_back();
    const auto num = [&](const Column& c) { return fmt::format("{}", at(c, i)); };
    page.push_back(
        breakdown_line(name_at(names, i), {num(stats.points), num(stats.dunks), num(stats.blocks),
                                           num(stats.steals), num(stats.rebounds), num(stats.trick_points)}));
  }
  return page;
}

// Trick points come from the world's team totals, while the other rows are summed from the
// per-player columns.
Page rundown(Page page, const kovo_sim::World& world, const Stats& stats, const setup::TeamNames& sides) {
  const auto row = [](std::string_view label, std::string_view home, std::string_view away) {
    return left(label, 22) + " " + right(home, 10) + " " + right(away, 10);
  };
  // Sums per side in 32-bit wrapping arithmetic; a player of neither side counts for none.
  const auto sums = [&](const Column& column) {
    std::array<std::uint32_t, 2> s{};
    for (std::size_t i = 0; i < world.players.size(); ++i) {
      const std::size_t side = world.players[i].team;
      // The bound protects the two-element array from any other team value.
      if (side < 2) s[side] += at(column, i);
    }
    return s;
  };
  const auto numbers = [&](std::string_view label, std::array<std::uint32_t, 2> v) {
    return row(label, fmt::format("{}", v[0]), fmt::format("{}", v[1]));
  };
  page.emplace_back("THE RUNDOWN");
  page.push_back(row("", sides.sides[0].second, sides.sides[1].second));
  page.push_back(numbers("TRICK POINTS", {world.teams[0].trick_points, world.teams[1].trick_points}));
  page.push_back(numbers("LEVEL 1 BREVANTOS", sums(stats.level1)));
  page.push_back(numbers("LEVEL 2 BREVANTOS", sums(stats.level2)));
  page.push_back(numbers("2 POINTERS", sums(stats.two_pointers)));
  page.push_back(numbers("DUNKS", sums(stats.dunks)));
  page.push_back(numbers("REBOUNDS", sums(stats.rebounds)));
  return page;
}

std::string_view reputation_name(std::uint8_t level) {
  static constexpr std::array<std::string_view, 6> kNames{"None",     "Rookie",    "Baller",
                                                          "All Star", "Superstar", "Legend"};
  // Levels past the table take its last name, so 9 reads as Legend.
  return kNames[std::min<std::size_t>(level, kNames.size() - 1)];
}

}  // namespace

// The width counts characters, not bytes, so accented names still line up. Text that is already
// wide enough comes back whole, never cut, which also keeps width - n from wrapping below zero.
// "DUNKS" at width 13 gets 8 spaces, after it when left is true and before it otherwise.
std::string pad(std::string_view text, std::size_t width, bool left) {
  const std::size_t n = characters(text);
  if (n >= width) return std::string(text);
  const std::string fill(width - n, ' ');
  return left ? std::string(text) + fill : fill + std::string(text);
}

std::vector<std::vector<std::string>> postgame_pages(const kovo_sim::World& world, const Stats& stats,
                                                     std::span<const std::string> player_names,
                                                     const setup::TeamNames& sides, std::uint8_t winner,
                                                     std::span<const std::string> notice_lines) {
  // Must come before head, which uses the winner as an index.
  if (winner > 1) throw kovo_base::Panic(fmt::format("the winning side {} is neither 0 nor 1", winner));
  const std::size_t n = world.players.size();
  const Page top = head(world, sides, winner);
  std::vector<Page> pages{top_ballers(top, n, stats, player_names), breakdown(top, n, stats, player_names),
                          rundown(top, world, stats, sides)};
  // The rewards page comes last, carries its own title instead of the score heading, and is left
  // out when there is nothing to list.
  if (!notice_lines.empty()) {
    Page rewards{"REWARDS", ""};
    rewards.insert(rewards.end(), notice_lines.begin(), notice_lines.end());
    pages.push_back(std::move(rewards));
  }
  return pages;
}

// An unknown shape gives an empty view. The table is static, so the returned views stay valid
// after the call.
std::string_view stage_name(std::uint8_t shape, std::uint8_t stage) {
  using Names = std::array<std::string_view, 5>;  // stages 0 to 3, then every later stage
  static constexpr std::array<Names, 5> kStages{{
      {"Quarters", "Semis", "Finals", "Finals", "Finals"},
      {"Round 1", "Quarters", "Semis", "Finals", "Finals"},
      {"Round 1", "Winner's and Loser's Brackets", "Loser's Bracket Final", "Finals",
       "Loser's Bracket Final"},
      {"Final Series", "Final Series", "Final Series", "Final Series", "Final Series"},
      {"Series 1", "Final Series", "Final Series", "Final Series", "Final Series"},
  }};
  if (shape >= kStages.size()) return {};
  // Stage 9 of shape 1 is clamped to entry 4, "Finals".
  return kStages[shape][std::min<std::size_t>(stage, 4)];
}

std::string describe_notice(const kovo_sim::career::story::Notice& notice,
                            const kovo_sim::career::story::Story& story) {
  namespace n = kovo_sim::career::story::notice;
  // The visitor is compiled once per notice type, and if constexpr keeps only the branch whose
  // fields that type has.
  return std::visit(
      [&](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, n::RewardPoints>) return fmt::format("Reward Points: {}", v.points);
        if constexpr (std::is_same_v<T, n::TeamUnlocked>)
          return fmt::format("Team unlocked in Pick Up: {}", v.team);
        if constexpr (std::is_same_v<T, n::CourtUnlocked>) return "Court unlocked";
        if constexpr (std::is_same_v<T, n::RivalJoins>) return "A rival asked to join your crew";
        if constexpr (std::is_same_v<T, n::JerseyCard>)
          return fmt::format("Jersey unlocked: card {}", v.card);
        if constexpr (std::is_same_v<T, n::CardUnlocked>) return fmt::format("Card unlocked: {}", v.card);
        if constexpr (std::is_same_v<T, n::ChampJersey>) return "Kovo Champ jersey";
        if constexpr (std::is_same_v<T, n::BossMove>) return fmt::format("Boss move unlocked: {}", v.move);
        if constexpr (std::is_same_v<T, n::ProgressPoints>)
          return fmt::format("+{} progress points", v.points);
        // The level comes from the notice but the points from the story passed in: level 2 with a
        // reputation of 25 reads "Baller (3 of 11 points)".
        if constexpr (std::is_same_v<T, n::Reputation>) {
          // The remainder keeps the reputation's sign: -3 stays -3.
          return fmt::format("Reputation: {} ({} of {} points)", reputation_name(v.level),
                             story.reputation % 11, 11);
        }
        if constexpr (std::is_same_v<T, n::Nickname>) return "A new nickname";
        // The gain is the notice's own, while the total is whatever the given story holds at the
        // time of the call.
        if constexpr (std::is_same_v<T, n::DevelopmentPoints>)
          return fmt::format("+{} development points ({} total)", v.points, story.star_points());
        if constexpr (std::is_same_v<T, n::NextRound>)
          return fmt::format("On to the {}", stage_name(v.shape, v.round));
        if constexpr (std::is_same_v<T, n::KnockedOut>) return "Knocked out of the tournament";
        if constexpr (std::is_same_v<T, n::Breakdown>) {
          return fmt::format(
              "Trick Points: {}   Level 1 Brevantos: {}   Level 2 Brevantos: {}   Completed Court: {}   Win "
              "/ Loss "
              "Bonus: {}",
              v.parts[0], v.parts[1], v.parts[2], v.parts[3], v.parts[4]);
        }
        // Numbers count from 0 and are shown from 1. The sum is an int, and the cast brings it
        // back to a byte.
        if constexpr (std::is_same_v<T, n::Milestone>)
          return fmt::format("Kovo Milestone #{}", static_cast<std::uint8_t>(v.number + 1));
        if constexpr (std::is_same_v<T, n::EventUnlocked>) return fmt::format("Event {} unlocked", v.event);
      },
      notice);
}

}  // namespace kovo_game::game

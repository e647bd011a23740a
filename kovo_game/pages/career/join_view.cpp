/*
 * Works out which players of the beaten team want to join, words the question that confirms a
 * join, and draws the page on which a crew team is picked. joiners yields player record numbers,
 * the same kind of number that question and pieces take. The cursor of pieces is a cell of the
 * join grid, while question takes a team number, so the two must not be mixed up. The functions
 * only read the story and leave the join itself to the caller.
 */
#include "kovo_game/pages/career/join_view.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "kovo_game/look/text.hpp"
#include "kovo_game/pages/career/score_view.hpp"

namespace kovo_game::join_view {

namespace {

// Crew teams are the disc teams 0 to 28.
constexpr std::uint64_t kLastCrewTeam = 28;
constexpr std::size_t kFirstCreatedPlayer = 234;

std::string without_trailing_space(std::string text) {
  // The view points into `text`, so the end is worked out before the resize. Leading space stays:
  // " AB " keeps its first three characters.
  const std::string_view kept = kovo_base::trim(text);
  const std::size_t end = static_cast<std::size_t>(kept.data() - text.data()) + kept.size();
  text.resize(kept.empty() ? 0 : end);
  return text;
}

}  // namespace

std::vector<std::size_t> joiners(const std::vector<kovo_assets::db::Team>& teams, const story::Story& story) {
  std::vector<std::size_t> out;
  // The order matters: the league team is read only once it is known to be set, and is checked
  // against the table before it indexes it.
  if (!story.league_held || *story.league_held >= teams.size()) return out;
  for (std::size_t player : teams[*story.league_held].players) {
    const bool created = std::any_of(story.ballers.begin(), story.ballers.end(), [&](const auto& baller) {
      return kFirstCreatedPlayer + baller.slot == player;
    });
    if (created) out.push_back(player);
  }
  return out;
}

std::string question(const look::Look& look, const std::vector<kovo_assets::db::Team>& teams,
                     const std::vector<kovo_assets::db::Player>& players, const story::Story& story,
                     std::size_t player, std::uint64_t slot) {
  if (slot > kLastCrewTeam || slot >= teams.size()) return {};
  const std::string team(kovo_base::trim(teams[slot].full_name()));
  const std::string name = player < players.size() ? players[player].name() : std::string();
  std::string text;
  // The two templates number their markers differently: %1S is the team in the replacement
  // question but the player in the join question. The pairs have to be swapped along with the
  // line.
  if (story.sixth_man(static_cast<std::uint16_t>(slot))) {
    text = score_view::fill(
        look.text("common_fe.txt", 21)
            .value_or("%1S already contains a 6th Man. Would you like %2S to make a replacement?\n"),
        {{"%1S", team}, {"%2S", name}});
  } else {
    text = score_view::fill(
        look.text("common_fe.txt", 20).value_or("Are you sure you would like \n%1S\n to join %2S? "),
        {{"%1S", name}, {"%2S", team}});
  }
  // Unescaping comes first, because a closing backslash-n pair counts as white space only once it
  // is a real line break.
  return without_trailing_space(look::unescape(text));
}

namespace {
constexpr std::uint32_t kNameColour = 0xFF00ACFB;
constexpr std::uint32_t kLabelColour = 0xFFBBDCDC;
constexpr std::size_t kFont = 2;
constexpr std::size_t kShownMembers = 5;
}  // namespace

std::vector<look::Piece> pieces(const chooseteam::Context& c, std::optional<std::size_t> joiner,
                                std::uint64_t cursor, std::uint64_t tick) {
  std::vector<look::Piece> out;
  const auto cells = chooseteam::join_grid();
  std::optional<std::uint64_t> team;
  if (cursor < cells.size() && cells[cursor].is_team()) team = cells[cursor].team;

  chooseteam::Side side;
  side.state = chooseteam::Side::State::Picking;
  side.owner = 0;
  side.cursor = cursor;
  // Scrolls so that the row above the cursor's is the top one: a cursor in row 3 gives top 2, and
  // rows 0 and 1 both give 0.
  const std::uint64_t row = cursor / chooseteam::kRowCells;
  side.top = row > 0 ? row - 1 : 0;
  // The panel needs some team number, so a cell without a team passes 0. `team` itself stays
  // empty, which keeps the member list below blank.
  side.team = team.value_or(0);
  chooseteam::panel(out, c, cells, 1, "", side, tick);

  const auto text = [&](std::string_view words, float x, float y, std::uint32_t colour) {
    if (auto p = c.labels.text(c.look, c.images, kFont, words, x, y, colour, std::nullopt, 0))
      out.push_back(std::move(*p));
  };
  if (joiner && *joiner < c.disc.players.size()) {
    const auto& p = c.disc.players[*joiner];
    const bool one_name = kovo_base::trim(p.lastName).empty();
    const std::array<std::string_view, 3> lines =
        one_name ? std::array<std::string_view, 3>{"", p.firstName, ""}
                 : std::array<std::string_view, 3>{p.firstName, p.lastName, ""};
    // Lines sit at 110, 131 and 152; a single name takes the middle one.
    for (std::size_t i = 0; i < lines.size(); ++i) text(lines[i], 66, 110.0f + 21.0f * float(i), kNameColour);
  }
  text(c.look.text("common_fe.txt", 22).value_or("Joins:"), 67, 204, kLabelColour);
  if (team && *team < c.disc.teams.size()) {
    const float spacing = c.look.fonts.size() >= 3 ? float(c.look.fonts[2].line_height) : 27.0f;
    std::size_t shown = 0;
    for (const std::size_t id : c.disc.teams[*team].players) {
      // Counts drawn members and not roster places, so an id past the player table neither uses up
      // one of the five lines nor leaves a gap.
      if (shown == kShownMembers) break;
      if (id >= c.disc.players.size()) continue;
      text(c.disc.players[id].name(), 67, 231 + float(shown) * spacing, kNameColour);
      ++shown;
    }
  }
  return out;
}

}  // namespace kovo_game::join_view

/*
 * Builds the strings of the game-data page and of its delete questions, looking each text up by
 * file and line number with an English fallback. An Ask holds one of three alternatives, and both
 * of its methods branch on the one held, so the answers offered always fit the wording.
 */
#include "kovo_game/pages/my_team/game_data.hpp"

#include <array>
#include <string_view>

#include "kovo_game/pages/career/score_view.hpp"

namespace kovo_game::game_data {

namespace {

// Gathers the call operators of several lambdas in one object for std::visit; an alternative of
// Ask::question that none of them accepts fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::vector<std::string> rows(const look::Look& look) {
  static constexpr std::array<std::string_view, 5> kRows{"Save", "Load", "Delete Name", "Delete Created Team",
                                                         "Delete Created Baller"};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kRows.size(); ++i) out.push_back(look.text_or("gamedata.txt", i + 1, kRows[i]));
  out.push_back(look.text_or("common.txt", 19, "Exit"));
  return out;
}

std::vector<std::string> Ask::rows(const look::Look& look) const {
  if (std::holds_alternative<Refusal>(question)) return {look.text_or("memcard_ps2.txt", 7, "OK")};
  return {look.text_or("memcard_ps2.txt", 5, "YES"), look.text_or("memcard_ps2.txt", 6, "NO")};
}

std::string Ask::words(const look::Look& look) const {
  return std::visit(
      Overloaded{
          [&](const Refusal& r) {
            const std::size_t line = r.kind < 2 ? 15u + r.kind : 17u;
            return look.text_or("delete.txt", line,
                                "You have to\ncreate a new\nuser name before\none can be\ndeleted.");
          },
          [&](const Confirmation& c) {
            // The lines don't follow the order of the kinds: 0 gives 12, 1 gives 14, the rest 13.
            const std::size_t line = c.kind == 0 ? 12u : c.kind == 1 ? 14u : 13u;
            return score_view::fill(look.text_or("delete.txt", line, "Are you sure?"), {{"%1s", c.name}});
          },
          [&](const OnTeam& t) {
            // Teams A and B join as " A, B"; the leading space is why the template has none before
            // its markers.
            std::string joined;
            for (std::size_t i = 0; i < t.teams.size(); ++i) {
              if (i > 0) joined += ',';
              joined += ' ' + t.teams[i];
            }
            return score_view::fill(
                look.text_or(
                    "delete.txt", 18,
                    "%1s\nis on the Created Team%2s.\nThe Created Team must be deleted first.\n\nDo you "
                    "want to delete%3s?"),
                {{"%1s", t.name}, {"%2s", joined}, {"%3s", joined}});
          },
      },
      question);
}

}  // namespace kovo_game::game_data

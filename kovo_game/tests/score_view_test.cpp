// The records pages' win-loss cells and the one-pass filling of the front end's templates.
#include "kovo_game/pages/career/score_view.hpp"

#include <gtest/gtest.h>

namespace score_view_test {
namespace {

using kovo_game::score_view::cells;
using kovo_game::score_view::fill;

TEST(ScoreCells, RecordAndPercentageFromTheBuiltInTemplates) {
  // A look without texts makes cells fall back to its built-in templates.
  const auto c = cells(kovo_game::look::Look{});
  EXPECT_EQ(c.record(12, 3), "12W-3L");
  struct Case {
    std::uint32_t wins, losses;
    const char* text;
  };
  // No games at all gives .000 rather than a division by zero, and 1999 of 2000 is .9995, which
  // rounds up to 1.000. The last pair's total does not fit in 32 bits, so .500 needs a wider sum.
  for (const Case& k :
       {Case{2, 1, ".667 W%"}, Case{0, 0, ".000 W%"}, Case{5, 0, "1.000 W%"}, Case{0, 4, ".000 W%"},
        Case{1999, 1, "1.000 W%"}, Case{1, 7, ".125 W%"}, Case{4294967295u, 4294967295u, ".500 W%"}}) {
    EXPECT_EQ(c.percentage(k.wins, k.losses), k.text) << k.wins << "-" << k.losses;
  }
}

TEST(ScoreCells, TheDiscsTemplatesReplaceTheBuiltInOnes) {
  kovo_game::look::Look look;
  std::vector<std::string> lines(26);
  // The number in a marker picks the value, not its position: 3 wins and 4 losses print as 4L/3W.
  lines[24] = "%2dL/%1dW";
  // Four percent signs come out as one; trailing blanks are trimmed and leading ones kept.
  lines[25] = "  W%%%%: %1S \t";
  look.texts["score.txt"] = lines;
  const auto c = cells(look);
  EXPECT_EQ(c.record(3, 4), "4L/3W");
  EXPECT_EQ(c.percentage(3, 1), "  W%: .750");
}

TEST(TemplateFill, ReplacesEveryMarkerInOnePass) {
  // A name holding a marker is not filled again.
  EXPECT_EQ(fill("%1s\nis on the Created Team%2s.", {{"%1s", "Big %2S"}, {"%2s", " Owls"}}),
            "Big %2S\nis on the Created Team Owls.");
  EXPECT_EQ(fill("%1S joins %2S", {{"%1S", "%2S"}, {"%2S", "Kai"}}), "%2S joins Kai");
  EXPECT_EQ(fill("no markers", {{"%1S", "x"}}), "no markers");
  EXPECT_EQ(fill("%1S%1S", {{"%1S", "ab"}}), "abab");
}

}  // namespace
}  // namespace score_view_test

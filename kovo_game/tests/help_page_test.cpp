// The options table of docs/game.md against the usage text of --help: the same options, each
// once, so that neither lists an option the other lacks, and the same defaults.
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_game/shell/args.hpp"
#include "testkit/host/doc_page.hpp"

#include <gtest/gtest.h>

namespace help_page_test {
namespace {

namespace doc = kovo_testkit::doc_page;

// The usage's entries: the option names of each line that begins one ("  --iso  the console
// game's ...", "  --v3, --v1  ..."), without the help beside them.
std::vector<std::string> entries(const std::string& usage) {
  std::vector<std::string> out;
  std::istringstream in(usage);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("  --")) continue;
    for (const std::string& o : doc::option_names(line.substr(2, line.find("  ", 2) - 2))) out.push_back(o);
  }
  return out;
}

TEST(HelpPage, TheGamesPageListsEveryOptionOfItsHelpOnce) {
  const std::string& usage = kovo_game::usage();
  const std::vector<std::string> listed = entries(usage);
  ASSERT_GE(listed.size(), 40u) << usage;
  const std::set<std::string> once(listed.begin(), listed.end());
  EXPECT_EQ(once.size(), listed.size()) << "an option the usage lists twice";
  // Every option the usage names, in its first lines or in another's help, is one of its entries.
  for (const std::string& o : doc::option_names(usage)) EXPECT_TRUE(once.contains(o)) << o;

  const std::string page = doc::read("docs/game.md");
  EXPECT_EQ(doc::disagreement(listed, doc::table_options(page, "## Options")), "");
  EXPECT_EQ(doc::default_disagreement(doc::usage_entries(usage), doc::table_entries(page, "## Options")), "");
}

// The text with every run of white space made one space.
std::string one_line(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Hosting for this network alone is said in the same words by --help, by the options table of
// docs/game.md and by docs/online.md.
TEST(HelpPage, TheLocalSwitchIsSaidWordForWordByTheHelpAndBothPages) {
  const std::string help = one_line(kovo_game::kLocalHelp);
  ASSERT_FALSE(help.empty());
  EXPECT_NE(kovo_game::usage().find("  --local       "), std::string::npos) << kovo_game::usage();
  EXPECT_NE(one_line(kovo_game::usage()).find("--local " + help), std::string::npos) << kovo_game::usage();
  EXPECT_NE(doc::read("docs/game.md").find("| `--local` | " + help + " |"), std::string::npos);
  EXPECT_NE(one_line(doc::read("docs/online.md")).find("host with `--local`: " + help + "."),
            std::string::npos);
}

}  // namespace
}  // namespace help_page_test
